/*
 * Answers three kernel requests by unpacking a JSON request, calling the matching structural
 * function and handing its result back as JSON. The handlers keep no state between calls; the
 * table at the end ties each one to its operation name.
 */
#include "structural/kernel_operations.h"

#include "structural/isomorphism.h"
#include "structural/quotient.h"
#include "structural/semantic_diff.h"

namespace quorlin::structural {

namespace {

// "facts", when present (null included), read as StructuralFacts; absent, no
// facts at all.
StructuralFacts request_facts(const json::Value& request) {
  const json::Value* facts = request.get("facts");
  return facts ? operation::decode<StructuralFacts>(*facts) : StructuralFacts{};
}

// The overload called here opens a result budget of its own, so each request starts with a full
// one.
json::Value quotient_normalize_operation(const json::Value& request) {
  StructuralFacts facts = request_facts(request);
  const json::Value& expression = operation::required(request, "expression");
  return to_json(quotient_normalize(expression, facts));
}

// Both sides are normalized under the same facts. An undecided comparison is still an ordinary
// answer, with status ISOMORPHISM_UNRESOLVED.
json::Value structural_isomorphism_operation(const json::Value& request) {
  StructuralFacts facts = request_facts(request);
  const json::Value& left = operation::required(request, "left");
  const json::Value& right = operation::required(request, "right");
  return to_json(structural_isomorphism(left, right, facts));
}

// Takes no facts: a "facts" member in the request is never looked at here.
json::Value semantic_diff_operation(const json::Value& request) {
  const json::Value& left = operation::required(request, "left");
  const json::Value& right = operation::required(request, "right");
  return semantic_diff(left, right);
}

// The members each operation reads as formulas.
constexpr std::string_view kExpression[] = {"/expression"};
// "facts" is not listed, as it is decoded into StructuralFacts instead.
constexpr std::string_view kLeftAndRight[] = {"/left", "/right"};

}  // namespace

std::vector<operation::KernelOperation> structural_kernel_operations() {
  return {
      {'B', "QUOTIENT_NORMALIZE", &quotient_normalize_operation, "quotient normalization", {}, kExpression},
      {'B', "STRUCTURAL_ISOMORPHISM", &structural_isomorphism_operation, {}, {}, kLeftAndRight},
      {'E', "SEMANTIC_DIFF", &semantic_diff_operation, {}, {}, kLeftAndRight},
  };
}

}  // namespace quorlin::structural
