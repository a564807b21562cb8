/*
 * Answers a request about the numeric type of a value, choosing a handler by the text under
 * "action". The handlers here pull dtype, container, shape and flags out of the request, put
 * defaults in place of several missing ones, and leave the typing itself to execution_type and
 * promote. BINARY_RESULT goes through the same operand check and promotion as PROMOTE, then
 * adjusts the answer for true division. Call results and analysis summaries are handed on whole,
 * and no state is kept between requests.
 */
#include "legacy_numeric_types/numeric_types.h"

#include <string>
#include <string_view>
#include <utility>

#include "error/error.h"
#include "legacy_numeric_types/call_result.h"
#include "legacy_numeric_types/numeric_type.h"
#include "operation/kernel_operation.h"

namespace quorlin::legacy_numeric_types {

namespace {

using operation::is_true;
using operation::member_or_null;
using operation::present;
using operation::string_member_or;

constexpr std::string_view kUnsupportedAction = "UNSUPPORTED_LEGACY_NUMERIC_TYPES_ACTION:";

// Left is checked before right, so a request lacking both is refused with LEFT_TYPE_REQUIRED.
json::Value promote_operands(const json::Value& request) {
  const json::Value& left = present(request, "left", "LEFT_TYPE_REQUIRED");
  const json::Value& right = present(request, "right", "RIGHT_TYPE_REQUIRED");
  return promote(left, right);
}

// True division of two integers gives a float: a Python float for Python
// scalars, float64 for arrays. The promoted operand type stays on record.
json::Value binary_result(const json::Value& request) {
  json::Value result = promote_operands(request);
  json::Object& promotion = result.as_object();
  // A copy, not a reference: the object gains a key on the next line and may have "type" itself
  // replaced below.
  const json::Value type = *promotion.find("type");
  promotion.insert_or_assign("promotion_type", type);
  const bool resolved = *promotion.find("status") == json::Value("RESOLVED");
  const bool true_division = string_member_or(request, "operator") == "Div";
  // An unresolved promotion passes through with its own "type", which "promotion_type" then
  // repeats.
  if (resolved && true_division && kind(type) == "integer") {
    const std::string container(string_member_or(type, "container", kPythonScalar));
    // "python.scalar", also the default when the container is missing, leads to python.float;
    // "numpy.ndarray" leads to float64.
    const bool python = container.size() >= 6 && container.starts_with("python");
    promotion.insert_or_assign("type", to_json(execution_type(python ? "python.float" : "float64", container,
                                                              member_or_null(type, "shape"),
                                                              member_or_null(type, "dimensions"), "true division")));
  }
  return result;
}

json::Value infer_value(const json::Value& request) {
  const json::Value& profile = present(request, "profile", "VALUE_PROFILE_REQUIRED");
  std::string_view inferred = kUnknownDtype;
  // The order is the precedence: one complex element outweighs floats, and all_bool is tested
  // ahead of all_int, so a profile with both set reads as bool. With no flag set the dtype stays
  // "unknown".
  if (is_true(profile, "has_complex")) {
    inferred = "python.complex";
  } else if (is_true(profile, "has_float")) {
    inferred = "python.float";
  } else if (is_true(profile, "all_bool")) {
    inferred = "bool";
  } else if (is_true(profile, "all_int")) {
    inferred = "python.int";
  }
  return to_json(execution_type(inferred, std::string(string_member_or(profile, "container", kPythonScalar)),
                                member_or_null(profile, "shape"), {}, "runtime value inference"));
}

json::Value declared_type(const json::Value& request) {
  return to_json(execution_type(string_member_or(request, "dtype", kUnknownDtype),
                                std::string(string_member_or(request, "container", kPythonScalar)),
                                member_or_null(request, "shape"), member_or_null(request, "dimensions"),
                                std::string(string_member_or(request, "provenance", "declared"))));
}

// Operand types are not consulted; "vectorized" alone decides between array and scalar container.
json::Value boolean_result(const json::Value& request) {
  return to_json(execution_type("bool", is_true(request, "vectorized") ? "numpy.ndarray" : std::string(kPythonScalar),
                                {}, {}, "boolean operation"));
}

}  // namespace

json::Value legacy_numeric_types_operation(const json::Value& request) {
  const std::string_view action = string_member_or(request, "action");
  if (action == "PROMOTE") return promote_operands(request);
  if (action == "BINARY_RESULT") return binary_result(request);
  if (action == "INFER_VALUE") return infer_value(request);
  if (action == "CALL_RESULT") return call_result(request);
  if (action == "EXECUTION_TYPE") return declared_type(request);
  if (action == "BOOLEAN_RESULT") return boolean_result(request);
  if (action == "ANALYSIS_SUMMARY") return analysis_summary(request);
  // Has to throw, since no value is returned after it.
  operation::refuse(kUnsupportedAction, action);
}

}  // namespace quorlin::legacy_numeric_types
