// Formula, verification, result and semantic-object exports.
#include "api/caller_parts.h"
#include "boundary.h"
#include "handles.h"
#include "json/text.h"
#include "render/tex.h"

using namespace quorlin;
using namespace quorlin::c_api;

namespace {

// Reads a formula from JSON text, storing the export's failure texts.
std::optional<api::Formula> read_formula(QZ_Context* context, const char* json) {
  std::optional<std::string_view> text = argument_text(json);
  if (!text) {
    set_error(context, kStatusInvalidArgument);
    return std::nullopt;
  }
  try {
    return api::Formula::from_json(*text);
  } catch (const QuorlinError&) {
    // The reader's message is dropped: this export reports the status name only.
    set_error(context, kStatusInvalidJson);
    return std::nullopt;
  }
}

QZ_Result* unresolved_for(const api::Formula& formula, std::string_view message) {
  std::string tex = render::to_tex(formula.document().payload);
  return new QZ_Result{.result = api::unresolved_result(std::string(message), std::move(tex)),
                       .status = QZ_STATUS_UNRESOLVED};
}

QZ_Result* audit(QZ_Context* context, const char* json) {
  return guarded_reporting<QZ_Result*>(context, [&]() -> QZ_Result* {
    memory::CallScope scope(context_memory(context), memory::Binding::scratch);
    std::optional<api::Formula> formula = read_formula(context, json);
    return formula ? unresolved_for(*formula, api::kDiagnosticAuditOnly) : nullptr;
  });
}

std::string json_array_text(const std::vector<std::string>& items) {
  json::Array array(items.begin(), items.end());
  return json::to_compact(array);
}

std::string optional_value_text(const std::optional<json::Value>& member) {
  return member ? json::to_compact(*member) : "null";
}

QZ_SemanticObject* object_copy(const QZ_Result* result, ResultSide side) {
  if (!is_valid_handle(result)) return nullptr;
  const std::optional<api::SemanticObject>& object = result->result.*side;
  if (!object) return nullptr;
  return guarded_silent<QZ_SemanticObject*>([&] { return new QZ_SemanticObject{.object = *object}; });
}

}  // namespace

// The exports that take a context run their scratch on its memory; the
// formulas and results they return are built on the heap, so they outlive
// the call and the context (memory/context_memory.h).
extern "C" {

QZ_API QZ_Formula* qz_formula_from_json(QZ_Context* context, const char* json) {
  return guarded_reporting<QZ_Formula*>(context, [&]() -> QZ_Formula* {
    memory::CallScope scope(context_memory(context), memory::Binding::scratch);
    std::optional<api::Formula> formula = read_formula(context, json);
    return formula ? new QZ_Formula{.formula = std::move(*formula)} : nullptr;
  });
}

QZ_API QZ_Formula* qz_formula_from_tex(QZ_Context* context, const char* tex) {
  return guarded_reporting<QZ_Formula*>(context, [&]() -> QZ_Formula* {
    memory::CallScope scope(context_memory(context), memory::Binding::scratch);
    std::optional<std::string_view> text = argument_text(tex);
    if (!text) {
      set_error(context, kStatusInvalidArgument);
      return nullptr;
    }
    try {
      return new QZ_Formula{.formula = api::Formula::from_tex(*text)};
    } catch (const QuorlinError& error) {
      set_error(context, error.display());
      return nullptr;
    }
  });
}

QZ_API void qz_formula_free(QZ_Formula* formula) { release(formula); }

// The two verification exports store nothing in their context (a missing
// formula and an internal failure alike give NULL); they only run their
// scratch on its memory.
QZ_API QZ_Result* qz_verify(QZ_Context* context, const QZ_Formula* formula) {
  if (!is_valid_handle(formula)) return nullptr;
  return guarded_silent<QZ_Result*>([&] {
    memory::CallScope scope(context_memory(context), memory::Binding::scratch);
    return unresolved_for(formula->formula, api::kDiagnosticSingleFormula);
  });
}

QZ_API QZ_Result* qz_verify_pair(QZ_Context* context, const QZ_Formula* theory, const QZ_Formula* implementation) {
  if (!is_valid_handle(theory) || !is_valid_handle(implementation)) return nullptr;
  return guarded_silent<QZ_Result*>([&] {
    memory::CallScope scope(context_memory(context), memory::Binding::scratch);
    // The result is built in its handle, not moved there; nothing after the
    // handle is made can fail.
    auto* handle = new QZ_Result{.result = api::Formula::verify_against(theory->formula, implementation->formula),
                                 .status = QZ_STATUS_UNRESOLVED};
    const std::string& status = handle->result.status;
    if (status == api::kStatusExactEquality) handle->status = QZ_STATUS_EXACT_EQUALITY;
    if (status == api::kStatusDiverged) handle->status = QZ_STATUS_DIVERGED;
    if (status == api::kStatusAlgebraicEquality) handle->status = QZ_STATUS_ALGEBRAIC_EQUALITY;
    return handle;
  });
}

QZ_API QZ_Result* qz_audit_ir_json(QZ_Context* context, const char* json) { return audit(context, json); }

QZ_API QZ_Result* qz_audit_project_ir_json(QZ_Context* context, const char* json) {
  return audit(context, json);
}

QZ_API QZ_Status qz_result_status(const QZ_Result* result) {
  return is_valid_handle(result) ? result->status : QZ_STATUS_INVALID_ARGUMENT;
}

// The readers below have no context. Where writing a text can fail, the
// interface fixes what is returned instead: {"status":"UNRESOLVED"} for the
// whole result, "" for the list and member texts; the certificate and the
// semantic-object copies have no such text and give NULL.

QZ_API char* qz_result_to_json(const QZ_Result* result) {
  if (!is_valid_handle(result)) return nullptr;
  return text_or_fallback(R"({"status":"UNRESOLVED"})", [&] { return to_json_text(result->result); });
}

QZ_API char* qz_result_assumptions_json(const QZ_Result* result) {
  if (!is_valid_handle(result)) return nullptr;
  return text_or_fallback("", [&] { return json_array_text(result->result.assumptions); });
}

QZ_API char* qz_result_diagnostics_json(const QZ_Result* result) {
  if (!is_valid_handle(result)) return nullptr;
  return text_or_fallback("", [&] { return json_array_text(result->result.diagnostics); });
}

QZ_API char* qz_result_evidence_json(const QZ_Result* result) {
  if (!is_valid_handle(result)) return nullptr;
  return text_or_fallback("", [&] { return json::to_compact(json::Array(result->result.evidence)); });
}

QZ_API char* qz_result_error_json(const QZ_Result* result) {
  if (!is_valid_handle(result)) return nullptr;
  return text_or_fallback("", [&] { return optional_value_text(result->result.error); });
}

QZ_API char* qz_result_range_json(const QZ_Result* result) {
  if (!is_valid_handle(result)) return nullptr;
  return text_or_fallback("", [&] { return optional_value_text(result->result.range); });
}

QZ_API QZ_SemanticObject* qz_result_theory(const QZ_Result* result) {
  return object_copy(result, &api::VerificationResult::theory);
}

QZ_API QZ_SemanticObject* qz_result_implementation(const QZ_Result* result) {
  return object_copy(result, &api::VerificationResult::implementation);
}

QZ_API char* qz_result_to_tex(const QZ_Result* result) {
  if (!is_valid_handle(result)) return nullptr;
  return guarded_silent<char*>([&] { return string_result(result->result.to_tex()); });
}

QZ_API void qz_result_free(QZ_Result* result) { release(result); }

QZ_API QZ_Result* qz_result_with_caller_parts(QZ_Context* context, const QZ_Result* result, const char* parts_json) {
  return guarded_reporting<QZ_Result*>(context, [&]() -> QZ_Result* {
    memory::CallScope scope(context_memory(context), memory::Binding::scratch);
    std::optional<std::string_view> text = argument_text(parts_json);
    if (!is_valid_handle(result) || !text) {
      set_error(context, kStatusInvalidArgument);
      return nullptr;
    }
    try {
      api::VerificationResult with_parts =
          api::with_caller_parts(result->result, api::read_caller_parts(*text));
      // A reason to leave the verdict unresolved lowers the status with it;
      // a witness found with arbitrary functions' values raises it.
      QZ_Status status = with_parts.status == result->result.status ? result->status
                         : with_parts.status == api::kStatusDiverged ? QZ_STATUS_DIVERGED
                                                                     : QZ_STATUS_UNRESOLVED;
      return new QZ_Result{.result = std::move(with_parts), .status = status};
    } catch (const QuorlinError& error) {
      // Parts that are no JSON object are reported by the status name alone;
      // a refused member by its own text.
      if (error.kind() == QuorlinError::Kind::InvalidJson) {
        set_error(context, kStatusInvalidJson);
      } else {
        set_error(context, error.display());
      }
      return nullptr;
    }
  });
}

// The semantic-object text falls back to "" when writing fails; its TeX has
// no fallback and gives NULL.
QZ_API char* qz_semantic_object_to_json(const QZ_SemanticObject* object) {
  if (!is_valid_handle(object)) return nullptr;
  return text_or_fallback("", [&] { return to_json_text(object->object); });
}

QZ_API char* qz_semantic_object_to_tex(const QZ_SemanticObject* object) {
  if (!is_valid_handle(object)) return nullptr;
  return guarded_silent<char*>([&] { return string_result(object->object.to_tex()); });
}

QZ_API void qz_semantic_object_free(QZ_SemanticObject* object) { release(object); }

}  // extern "C"
