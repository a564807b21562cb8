#include "result_checks.h"

#include "checks.h"

namespace quorlin::fuzz {

namespace {

void check_semantic_object(QZ_SemanticObject* object) {
  if (!object) return;
  take_json(qz_semantic_object_to_json(object), "qz_semantic_object_to_json");
  take_string(qz_semantic_object_to_tex(object), "qz_semantic_object_to_tex");
  qz_semantic_object_free(object);
}

void check_function(QZ_Function* function) {
  if (!function) return;
  take_json(qz_function_to_json(function), "qz_function_to_json of a result side");
  take_string(qz_function_to_tex(function), "qz_function_to_tex of a result side");
  qz_function_free(function);
}

}  // namespace

std::string check_result_readers(const QZ_Result* result) {
  require(result != nullptr, "a result handle is returned");
  std::string text = take_json(qz_result_to_json(result), "qz_result_to_json");
  take_json(qz_result_assumptions_json(result), "qz_result_assumptions_json");
  take_json(qz_result_diagnostics_json(result), "qz_result_diagnostics_json");
  take_json(qz_result_evidence_json(result), "qz_result_evidence_json");
  take_json(qz_result_error_json(result), "qz_result_error_json");
  take_json(qz_result_range_json(result), "qz_result_range_json");
  check_semantic_object(qz_result_theory(result));
  check_semantic_object(qz_result_implementation(result));
  check_function(qz_result_theory_function(result));
  check_function(qz_result_implementation_function(result));
  check_function(qz_result_error_function(result));
  check_function(qz_result_range_lower_function(result));
  check_function(qz_result_range_upper_function(result));
  take_string(qz_result_to_tex(result), "qz_result_to_tex");

  // A result sealed with its default sections always makes a bundle.
  QZ_Context* context = qz_context_create();
  char* bundle = qz_result_to_audit_bundle_json(context, result, nullptr, nullptr, nullptr);
  if (!bundle) require_failure_text(context, "qz_result_to_audit_bundle_json failure text");
  take_json(bundle, "qz_result_to_audit_bundle_json");
  qz_context_free(context);
  return text;
}

}  // namespace quorlin::fuzz
