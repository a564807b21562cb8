// Formula, verification, result and semantic-object exports.
#include "boundary.h"
#include "handles.h"
#include "json/text.h"
#include "render/tex.h"

using namespace quorlin;
using namespace quorlin::c_api;

namespace {

// Reads a formula from JSON text, storing the export's failure texts.
QZ_Formula* read_formula(QZ_Context* context, const char* json) {
  return guarded<QZ_Formula*>(context, [&]() -> QZ_Formula* {
    std::optional<std::string_view> text = argument_text(json);
    if (!text) {
      set_error(context, kStatusInvalidArgument);
      return nullptr;
    }
    try {
      return new QZ_Formula{Formula::from_json(*text)};
    } catch (const QuorlinError&) {
      // The reader's message is dropped: this export reports the status name only.
      set_error(context, kStatusInvalidJson);
      return nullptr;
    }
  });
}

QZ_Result* unresolved_for(const Formula& formula, std::string_view message) {
  std::string tex = to_tex(formula.document().payload);
  return new QZ_Result{unresolved_result(std::string(message), std::move(tex)), QZ_STATUS_UNRESOLVED};
}

QZ_Result* audit(QZ_Context* context, const char* json) {
  QZ_Formula* formula = read_formula(context, json);
  if (!formula) return nullptr;
  QZ_Result* result = contained<QZ_Result*>([&] { return unresolved_for(formula->formula, kDiagnosticAuditOnly); });
  delete formula;
  return result;
}

char* json_array_text(const std::vector<std::string>& items) {
  return contained<char*>([&] {
    json::Array array(items.begin(), items.end());
    return string_result(json::to_compact(array));
  });
}

char* optional_value_text(const std::optional<json::Value>& member) {
  return contained<char*>([&] { return string_result(member ? json::to_compact(*member) : "null"); });
}

QZ_SemanticObject* object_copy(const std::optional<SemanticObject>& side) {
  if (!side) return nullptr;
  return contained<QZ_SemanticObject*>([&] { return new QZ_SemanticObject{*side}; });
}

}  // namespace

extern "C" {

QZ_API QZ_Formula* qz_formula_from_json(QZ_Context* context, const char* json) {
  return read_formula(context, json);
}

QZ_API QZ_Formula* qz_formula_from_tex(QZ_Context* context, const char* tex) {
  return guarded<QZ_Formula*>(context, [&]() -> QZ_Formula* {
    std::optional<std::string_view> text = argument_text(tex);
    if (!text) {
      set_error(context, kStatusInvalidArgument);
      return nullptr;
    }
    try {
      return new QZ_Formula{Formula::from_tex(*text)};
    } catch (const QuorlinError& error) {
      set_error(context, error.display());
      return nullptr;
    }
  });
}

QZ_API void qz_formula_free(QZ_Formula* formula) { delete formula; }

QZ_API QZ_Result* qz_verify(QZ_Context*, const QZ_Formula* formula) {
  if (!formula) return nullptr;
  return contained<QZ_Result*>([&] { return unresolved_for(formula->formula, kDiagnosticSingleFormula); });
}

QZ_API QZ_Result* qz_verify_pair(QZ_Context*, const QZ_Formula* theory, const QZ_Formula* implementation) {
  if (!theory || !implementation) return nullptr;
  return contained<QZ_Result*>([&] {
    VerificationResult result = Formula::verify_against(theory->formula, implementation->formula);
    QZ_Status status = result.status == kStatusExactEquality ? QZ_STATUS_EXACT_EQUALITY : QZ_STATUS_DIVERGED;
    return new QZ_Result{std::move(result), status};
  });
}

QZ_API QZ_Result* qz_audit_ir_json(QZ_Context* context, const char* json) { return audit(context, json); }

QZ_API QZ_Result* qz_audit_project_ir_json(QZ_Context* context, const char* json) {
  return audit(context, json);
}

QZ_API QZ_Status qz_result_status(const QZ_Result* result) {
  return result ? result->status : QZ_STATUS_INVALID_ARGUMENT;
}

QZ_API char* qz_result_to_json(const QZ_Result* result) {
  if (!result) return nullptr;
  char* text = contained<char*>([&] { return string_result(to_json_text(result->result)); });
  return text ? text : string_result("{\"status\":\"UNRESOLVED\"}");
}

QZ_API char* qz_result_assumptions_json(const QZ_Result* result) {
  if (!result) return nullptr;
  char* text = json_array_text(result->result.assumptions);
  return text ? text : string_result("");
}

QZ_API char* qz_result_diagnostics_json(const QZ_Result* result) {
  if (!result) return nullptr;
  char* text = json_array_text(result->result.diagnostics);
  return text ? text : string_result("");
}

QZ_API char* qz_result_evidence_json(const QZ_Result* result) {
  if (!result) return nullptr;
  char* text = contained<char*>([&] {
    return string_result(json::to_compact(json::Array(result->result.evidence)));
  });
  return text ? text : string_result("");
}

QZ_API char* qz_result_error_json(const QZ_Result* result) {
  if (!result) return nullptr;
  char* text = optional_value_text(result->result.error);
  return text ? text : string_result("");
}

QZ_API char* qz_result_range_json(const QZ_Result* result) {
  if (!result) return nullptr;
  char* text = optional_value_text(result->result.range);
  return text ? text : string_result("");
}

QZ_API QZ_SemanticObject* qz_result_theory(const QZ_Result* result) {
  return result ? object_copy(result->result.theory) : nullptr;
}

QZ_API QZ_SemanticObject* qz_result_implementation(const QZ_Result* result) {
  return result ? object_copy(result->result.implementation) : nullptr;
}

QZ_API char* qz_result_to_tex(const QZ_Result* result) {
  if (!result) return nullptr;
  return contained<char*>([&] { return string_result(result->result.to_tex()); });
}

QZ_API void qz_result_free(QZ_Result* result) { delete result; }

QZ_API char* qz_semantic_object_to_json(const QZ_SemanticObject* object) {
  if (!object) return nullptr;
  char* text = contained<char*>([&] { return string_result(to_json_text(object->object)); });
  return text ? text : string_result("");
}

QZ_API char* qz_semantic_object_to_tex(const QZ_SemanticObject* object) {
  if (!object) return nullptr;
  return contained<char*>([&] { return string_result(object->object.to_tex()); });
}

QZ_API void qz_semantic_object_free(QZ_SemanticObject* object) { delete object; }

}  // extern "C"
