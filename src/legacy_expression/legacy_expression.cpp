#include "legacy_expression/legacy_expression.h"

#include <string>
#include <string_view>

#include "error/error.h"
#include "json/limits.h"
#include "legacy_expression/exact_normalization.h"
#include "legacy_expression/transformation_selection.h"
#include "operation/kernel_operation.h"

namespace quorlin::legacy_expression {

using operation::present;

namespace {

constexpr std::string_view kUnsupportedAction = "UNSUPPORTED_LEGACY_EXPRESSION_ACTION:";
constexpr std::string_view kExpressionRequired = "EXPRESSION_REQUIRED";
constexpr std::string_view kLeftRequired = "LEFT_EXPRESSION_REQUIRED";
constexpr std::string_view kRightRequired = "RIGHT_EXPRESSION_REQUIRED";
constexpr std::string_view kNoAllowedApproximation = "NO_ALLOWED_APPROXIMATION_FOUND";

bool traced(const json::Value& normalization) {
  const json::Value* trace = normalization.get("rewrite_trace");
  return trace && trace->is_array() && !trace->as_array().empty();
}

// The implementation ("left") against the human form ("right"): both sides
// are looked up before either is normalized, so a missing side is reported
// before a malformed one.
json::Value compare_exact(const json::Value& request) {
  const json::Value& left = present(request, "left", kLeftRequired);
  const json::Value& right = present(request, "right", kRightRequired);
  json::Value implementation = normalize_exact(left);
  json::Value human = normalize_exact(right);
  const json::Value none;
  const json::Value* left_form = implementation.get("canonical_expression");
  const json::Value* right_form = human.get("canonical_expression");
  const bool match = (left_form ? *left_form : none) == (right_form ? *right_form : none);
  const std::string_view status = !match                                    ? kNoAllowedApproximation
                                  : traced(implementation) || traced(human) ? kEquivalentByExactTransformations
                                                                            : kExactCanonicalMatch;
  json::Object result;
  result.insert_or_assign("human", std::move(human));
  result.insert_or_assign("implementation", std::move(implementation));
  result.insert_or_assign("match", match);
  result.insert_or_assign("status", status);
  return result;
}

json::Value run_action(const json::Value& request) {
  const std::string_view action = operation::string_member_or(request, "action");
  if (action == "NORMALIZE_EXACT") return normalize_exact(present(request, "expression", kExpressionRequired));
  if (action == "COMPARE_EXACT") return compare_exact(request);
  if (action == "SELECT_TRANSFORMATION") return select_transformation(request);
  throw QuorlinError::invalid_semantic_document(std::string(kUnsupportedAction) + std::string(action));
}

}  // namespace

json::Value legacy_expression_operation(const json::Value& request) {
  // Normalized outputs sit two levels below the result (three in a
  // comparison) and may have grown deeper than they came; the kernel refuses
  // a result its response could not carry ("expression result nests deeper
  // than 126 levels").
  return run_action(request);
}

}  // namespace quorlin::legacy_expression
