/*
 * Puts one verification result through the C interface's readers and then seals it as an audit
 * bundle along two roads. The small helpers consume the handles a result hands out, while the main
 * check keeps the result's JSON text, since that text later feeds the kernel request and is what
 * the caller gets back. The bundle exported from the handle and the one the kernel builds from the
 * text must then carry equal digests.
 */
#include "result_checks.h"

#include "checks.h"

namespace quorlin::fuzz {

namespace {

// Takes ownership of the object and frees it after reading. NULL passes, because a result may lack
// that side.
void check_semantic_object(QZ_SemanticObject* object) {
  if (!object) return;
  take_json(qz_semantic_object_to_json(object), "qz_semantic_object_to_json");
  take_string(qz_semantic_object_to_tex(object), "qz_semantic_object_to_tex");
  qz_semantic_object_free(object);
}

// Takes ownership as well. NULL is an ordinary answer here, for example from a result whose error
// member holds no bound expression.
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

  // A result sealed with its default sections always makes a bundle. A
  // formula is never deeper than every text around it can carry, so the
  // result, its bundle and the kernel's bundle of the result text all read
  // back through the library's own reader, under one digest.
  QZ_Context* context = qz_context_create();
  char* returned = qz_result_to_audit_bundle_json(context, result, nullptr, nullptr, nullptr);
  // The failure text lives in the context, so it has to be checked before the context is freed.
  if (!returned) require_failure_text(context, "qz_result_to_audit_bundle_json failure text");
  const std::string bundle = take_json(returned, "qz_result_to_audit_bundle_json");
  qz_context_free(context);
  const std::optional<json::Value> sealed = read_back(bundle);
  require(read_back(text).has_value(), "the result text reads back", text);
  require(sealed.has_value(), "the audit bundle reads back", bundle);

  // The result text is spliced in unquoted, as a JSON value: a text {"status":...} gives
  // "result":{"status":...}.
  const std::string request = R"({"kernel":"F","operation":"AUDIT_BUNDLE","result":)" + text + "}";
  // A successful call never clears the last error, so a new context ensures that a text found
  // there comes from this call.
  context = qz_context_create();
  char* response = qz_kernel_execute_json(context, request.c_str());
  if (!response) require_failure_text(context, "AUDIT_BUNDLE of a result text failure text");
  const std::string answer = take_json(response, "AUDIT_BUNDLE of a result text");
  qz_context_free(context);
  const std::optional<json::Value> envelope = read_back(answer);
  require(envelope.has_value(), "the kernel's bundle of a result reads back", answer);
  // The kernel wraps its bundle in a response envelope, so its digest sits one level deeper than
  // in the exported bundle.
  const json::Value* kernel_bundle = envelope->get("result");
  require(kernel_bundle != nullptr && kernel_bundle->get("payload_hash") != nullptr &&
              *kernel_bundle->get("payload_hash") == *sealed->get("payload_hash"),
          "the kernel and the export seal a result under the same digest", bundle + "\n" + answer);
  return text;
}

}  // namespace quorlin::fuzz
