#include "api/formula.h"

#include "canonical/canonical.h"
#include "json/limits.h"
#include "json/text.h"
#include "render/tex.h"
#include "surface/tex_parser.h"

namespace quorlin {

namespace {

// Member names of the two records, shared by the writers and the readers.
namespace field {
constexpr const char* schema_version = "schema_version";
constexpr const char* status = "status";
constexpr const char* relation = "relation";
constexpr const char* theory_hash = "theory_hash";
constexpr const char* implementation_hash = "implementation_hash";
constexpr const char* theory = "theory";
constexpr const char* implementation = "implementation";
constexpr const char* assumptions = "assumptions";
constexpr const char* diagnostics = "diagnostics";
constexpr const char* evidence = "evidence";
constexpr const char* error = "error";
constexpr const char* range = "range";
constexpr const char* provenance = "provenance";
constexpr const char* debugger = "debugger";
constexpr const char* reconstruction = "reconstruction";
constexpr const char* tex = "tex";
constexpr const char* ir = "ir";
constexpr const char* semantic_hash = "semantic_hash";
}  // namespace field

// Hashes that cannot be computed are left absent rather than failing the call.
std::optional<std::string> hash_or_none(const json::Value& payload) {
  try {
    return semantic_hash(payload);
  } catch (const QuorlinError&) {
    return std::nullopt;
  }
}

json::Value comparison_evidence() {
  json::Object record;
  record.insert_or_assign("kernel_verified", false);
  record.insert_or_assign("kind", "NATIVE_SEMANTIC_COMPARISON");
  record.insert_or_assign("level", "FORMALLY_DERIVED");
  return record;
}

template <class T>
json::Value optional_value(const std::optional<T>& member) {
  if (!member) return json::Value();
  return json::Value(*member);
}

json::Value string_list(const std::vector<std::string>& items) {
  json::Array array;
  array.reserve(items.size());
  for (const std::string& item : items) array.emplace_back(item);
  return array;
}

void write_optional_text(std::string& out, const std::optional<std::string>& member) {
  if (member) {
    json::write_string(out, *member);
  } else {
    out += "null";
  }
}

void write_optional_value(std::string& out, const std::optional<json::Value>& member) {
  if (member) {
    json::write_compact(out, *member);
  } else {
    out += "null";
  }
}

}  // namespace

SemanticObject SemanticObject::from_document(const SemanticDocument& document) {
  return SemanticObject{document.schema_version, document.payload, hash_or_none(document.payload)};
}

std::string SemanticObject::to_tex() const { return quorlin::to_tex(ir); }

MathematicalFunction SemanticObject::as_function(std::vector<std::string> assumptions,
                                                 std::vector<json::Value> evidence,
                                                 std::optional<json::Value> provenance) const {
  return MathematicalFunction::from_expression(ir, std::move(assumptions), std::move(evidence),
                                               std::move(provenance));
}

MathematicalFunction result_function(const VerificationResult& result, const SemanticObject& side) {
  return side.as_function(result.assumptions, result.evidence, result.provenance);
}

namespace {

// A formula deeper than json::kMaxFormulaDepth would make result and bundle
// texts that the reader refuses back.
constexpr std::string_view kFormulaTooDeep = "formula nests deeper than 123 levels";
static_assert(json::kMaxFormulaDepth == 123, "the depth named in the refusal text");

}  // namespace

Formula Formula::from_json(std::string_view text) {
  SemanticDocument document = SemanticDocument::from_json(text);
  if (json::nesting_depth(document.payload) > json::kMaxFormulaDepth) {
    throw QuorlinError::invalid_json(JsonError{std::string(kFormulaTooDeep), std::nullopt, std::nullopt});
  }
  return Formula(std::move(document));
}

Formula Formula::from_tex(std::string_view text) {
  SemanticDocument document;
  document.schema_version = "1.0";
  document.kind = kMathematicalIrKind;
  document.payload = surface::parse_tex(text);
  return Formula(std::move(document));
}

VerificationResult Formula::verify_against(const Formula& theory, const Formula& implementation) {
  const json::Value& theory_payload = theory.document().payload;
  const json::Value& implementation_payload = implementation.document().payload;
  bool equal = semantic_equal(theory_payload, implementation_payload);

  VerificationResult result;
  result.schema_version = "1.0";
  result.status = equal ? kStatusExactEquality : kStatusDiverged;
  result.relation = equal ? kStatusExactEquality : kRelationNotEqual;
  result.theory = SemanticObject::from_document(theory.document());
  result.implementation = SemanticObject::from_document(implementation.document());
  // The hashes use the same canonical switches as the comparison, so an exact
  // equality always carries two equal hashes.
  result.theory_hash = result.theory->semantic_hash;
  result.implementation_hash = result.implementation->semantic_hash;
  result.evidence.push_back(comparison_evidence());
  // The TeX shown is always the implementation's.
  result.tex = result.implementation->to_tex();
  return result;
}

VerificationResult unresolved_result(std::string message, std::string tex) {
  VerificationResult result;
  result.schema_version = "1.0";
  result.status = kStatusUnresolved;
  result.relation = kStatusUnresolved;
  result.diagnostics.push_back(std::move(message));
  result.tex = std::move(tex);
  return result;
}

void write_json_text(std::string& out, const SemanticObject& object) {
  json::RecordTextWriter writer(out);
  writer.member(field::schema_version, json::Value(object.schema_version));
  writer.member(field::ir, object.ir);
  write_optional_text(writer.member(field::semantic_hash), object.semantic_hash);
  writer.finish();
}

void write_json_text(std::string& out, const VerificationResult& result) {
  json::RecordTextWriter writer(out);
  writer.member(field::schema_version, json::Value(result.schema_version));
  writer.member(field::status, json::Value(result.status));
  writer.member(field::relation, json::Value(result.relation));
  write_optional_text(writer.member(field::theory_hash), result.theory_hash);
  write_optional_text(writer.member(field::implementation_hash), result.implementation_hash);
  std::string& theory = writer.member(field::theory);
  if (result.theory) {
    write_json_text(theory, *result.theory);
  } else {
    theory += "null";
  }
  std::string& implementation = writer.member(field::implementation);
  if (result.implementation) {
    write_json_text(implementation, *result.implementation);
  } else {
    implementation += "null";
  }
  writer.member(field::assumptions, string_list(result.assumptions));
  writer.member(field::diagnostics, string_list(result.diagnostics));
  writer.member(field::evidence, json::Value(json::Array(result.evidence)));
  write_optional_value(writer.member(field::error), result.error);
  write_optional_value(writer.member(field::range), result.range);
  write_optional_value(writer.member(field::provenance), result.provenance);
  write_optional_value(writer.member(field::debugger), result.debugger);
  std::string& record_text = writer.member(field::reconstruction);
  if (result.reconstruction) {
    reconstruction::write_json_text(record_text, *result.reconstruction);
  } else {
    record_text += "null";
  }
  writer.member(field::tex, json::Value(result.tex));
  writer.finish();
}

std::string to_json_text(const SemanticObject& object) {
  std::string out;
  write_json_text(out, object);
  return out;
}

std::string to_json_text(const VerificationResult& result) {
  std::string out;
  write_json_text(out, result);
  return out;
}

json::Value to_json_value(const SemanticObject& object) {
  json::Object value;
  value.insert_or_assign(field::schema_version, object.schema_version);
  value.insert_or_assign(field::ir, object.ir);
  value.insert_or_assign(field::semantic_hash, optional_value(object.semantic_hash));
  return value;
}

json::Value to_json_value(const VerificationResult& result) {
  json::Object value;
  value.insert_or_assign(field::schema_version, result.schema_version);
  value.insert_or_assign(field::status, result.status);
  value.insert_or_assign(field::relation, result.relation);
  value.insert_or_assign(field::theory_hash, optional_value(result.theory_hash));
  value.insert_or_assign(field::implementation_hash, optional_value(result.implementation_hash));
  value.insert_or_assign(field::theory, result.theory ? to_json_value(*result.theory) : json::Value());
  value.insert_or_assign(field::implementation,
                         result.implementation ? to_json_value(*result.implementation) : json::Value());
  value.insert_or_assign(field::assumptions, string_list(result.assumptions));
  value.insert_or_assign(field::diagnostics, string_list(result.diagnostics));
  value.insert_or_assign(field::evidence, json::Array(result.evidence));
  value.insert_or_assign(field::error, optional_value(result.error));
  value.insert_or_assign(field::range, optional_value(result.range));
  value.insert_or_assign(field::provenance, optional_value(result.provenance));
  value.insert_or_assign(field::debugger, optional_value(result.debugger));
  value.insert_or_assign(field::reconstruction, result.reconstruction
                                              ? reconstruction::to_json_value(*result.reconstruction)
                                              : json::Value());
  value.insert_or_assign(field::tex, result.tex);
  return value;
}

}  // namespace quorlin

namespace quorlin::json {

SemanticObject Codec<SemanticObject>::read(const Value& value, Decoder& decoder) {
  static const RecordSchema<SemanticObject> schema(
      "SemanticObject", {
                            required(field::schema_version, &SemanticObject::schema_version),
                            required(field::ir, &SemanticObject::ir),
                            optional(field::semantic_hash, &SemanticObject::semantic_hash),
                        });
  return schema.read(value, decoder);
}

// The four list-like members may be left off the end of the array form; the
// other optional members must be present there, null allowed.
VerificationResult Codec<VerificationResult>::read(const Value& value, Decoder& decoder) {
  static const RecordSchema<VerificationResult> schema(
      "VerificationResult", {
                                required(field::schema_version, &VerificationResult::schema_version),
                                required(field::status, &VerificationResult::status),
                                required(field::relation, &VerificationResult::relation),
                                optional(field::theory_hash, &VerificationResult::theory_hash),
                                optional(field::implementation_hash, &VerificationResult::implementation_hash),
                                optional(field::theory, &VerificationResult::theory),
                                optional(field::implementation, &VerificationResult::implementation),
                                defaulted(field::assumptions, &VerificationResult::assumptions),
                                defaulted(field::diagnostics, &VerificationResult::diagnostics),
                                defaulted(field::evidence, &VerificationResult::evidence),
                                optional(field::error, &VerificationResult::error),
                                optional(field::range, &VerificationResult::range),
                                optional(field::provenance, &VerificationResult::provenance),
                                optional(field::debugger, &VerificationResult::debugger),
                                optional_omittable(field::reconstruction, &VerificationResult::reconstruction),
                                required(field::tex, &VerificationResult::tex),
                            });
  return schema.read(value, decoder);
}

}  // namespace quorlin::json
