/*
 * Adapts kernel requests to the unify module's functions and lists the adapters as routing rows.
 * Each handler pulls its operands out of the request object, passes them on and returns the
 * outcome as JSON. The handlers share no state, so requests are independent of one another.
 */
#include "unify/kernel_operations.h"

#include "operation/kernel_operation.h"
#include "unify/generalization.h"
#include "unify/unify.h"

namespace quorlin::unify {

namespace {

json::Value typed_unify_operation(const json::Value& request) {
  const json::Value& pattern = operation::required(request, "pattern");
  const json::Value& candidate = operation::required(request, "candidate");
  return to_json(typed_unify(pattern, candidate));
}

// The mapping is read before "expression" is looked at, so a mapping that is
// no object fails even when the expression is missing.
json::Value substitute_operation(const json::Value& request) {
  json::Object mapping = operation::decode<json::Object>(operation::required(request, "mapping"));
  const json::Value& expression = operation::required(request, "expression");
  return substitute(expression, mapping);
}

// A pair that cannot be generalized is still an ordinary result, with a rejected status. For "x"
// and "y" the pattern is "$g0", which the left substitution maps to "x" and the right to "y".
json::Value anti_unify_operation(const json::Value& request) {
  const json::Value& left = operation::required(request, "left");
  const json::Value& right = operation::required(request, "right");
  return anti_unify_expression(left, right);
}

json::Value generalize_operation(const json::Value& request) {
  const json::Value& expression = operation::required(request, "expression");
  // Optional: without a declarations object, each free name gets a default record.
  const json::Value* declarations = request.get("declarations");
  return generalize_expression(expression, operation::copy_or(declarations));
}

// The members each operation reads as formulas.
constexpr std::string_view kPatternAndCandidate[] = {"/pattern", "/candidate"};
constexpr std::string_view kMappingAndExpression[] = {"/mapping", "/expression"};
constexpr std::string_view kLeftAndRight[] = {"/left", "/right"};
// The handler reads "declarations" too, but it maps source names to records and is no formula.
constexpr std::string_view kExpression[] = {"/expression"};

}  // namespace

std::vector<operation::KernelOperation> unify_kernel_operations() {
  return {
      {'B', "TYPED_UNIFY", &typed_unify_operation, {}, {}, kPatternAndCandidate},
      {'B', "SUBSTITUTE", &substitute_operation, {}, {}, kMappingAndExpression},
      {'B', "ANTI_UNIFY", &anti_unify_operation, {}, {}, kLeftAndRight},
      {'B', "GENERALIZE", &generalize_operation, {}, {}, kExpression},
  };
}

}  // namespace quorlin::unify
