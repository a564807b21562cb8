#include "api/formula.h"

#include "canonical/canonical.h"
#include "json/text.h"
#include "render/tex.h"
#include "surface/tex_parser.h"

namespace quorlin {

namespace {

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

Formula Formula::from_json(std::string_view text) {
  return Formula(SemanticDocument::from_json(text));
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
  writer.member("schema_version", json::Value(object.schema_version));
  writer.member("ir", object.ir);
  write_optional_text(writer.member("semantic_hash"), object.semantic_hash);
  writer.finish();
}

void write_json_text(std::string& out, const VerificationResult& result) {
  json::RecordTextWriter writer(out);
  writer.member("schema_version", json::Value(result.schema_version));
  writer.member("status", json::Value(result.status));
  writer.member("relation", json::Value(result.relation));
  write_optional_text(writer.member("theory_hash"), result.theory_hash);
  write_optional_text(writer.member("implementation_hash"), result.implementation_hash);
  std::string& theory = writer.member("theory");
  if (result.theory) {
    write_json_text(theory, *result.theory);
  } else {
    theory += "null";
  }
  std::string& implementation = writer.member("implementation");
  if (result.implementation) {
    write_json_text(implementation, *result.implementation);
  } else {
    implementation += "null";
  }
  writer.member("assumptions", string_list(result.assumptions));
  writer.member("diagnostics", string_list(result.diagnostics));
  writer.member("evidence", json::Value(json::Array(result.evidence)));
  write_optional_value(writer.member("error"), result.error);
  write_optional_value(writer.member("range"), result.range);
  write_optional_value(writer.member("provenance"), result.provenance);
  write_optional_value(writer.member("debugger"), result.debugger);
  write_optional_value(writer.member("reconstruction"), result.reconstruction);
  writer.member("tex", json::Value(result.tex));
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
  value.insert_or_assign("schema_version", object.schema_version);
  value.insert_or_assign("ir", object.ir);
  value.insert_or_assign("semantic_hash", optional_value(object.semantic_hash));
  return value;
}

json::Value to_json_value(const VerificationResult& result) {
  json::Object value;
  value.insert_or_assign("schema_version", result.schema_version);
  value.insert_or_assign("status", result.status);
  value.insert_or_assign("relation", result.relation);
  value.insert_or_assign("theory_hash", optional_value(result.theory_hash));
  value.insert_or_assign("implementation_hash", optional_value(result.implementation_hash));
  value.insert_or_assign("theory", result.theory ? to_json_value(*result.theory) : json::Value());
  value.insert_or_assign("implementation",
                         result.implementation ? to_json_value(*result.implementation) : json::Value());
  value.insert_or_assign("assumptions", string_list(result.assumptions));
  value.insert_or_assign("diagnostics", string_list(result.diagnostics));
  value.insert_or_assign("evidence", json::Array(result.evidence));
  value.insert_or_assign("error", optional_value(result.error));
  value.insert_or_assign("range", optional_value(result.range));
  value.insert_or_assign("provenance", optional_value(result.provenance));
  value.insert_or_assign("debugger", optional_value(result.debugger));
  value.insert_or_assign("reconstruction", optional_value(result.reconstruction));
  value.insert_or_assign("tex", result.tex);
  return value;
}

}  // namespace quorlin
