/*
 * Turns JSON into semantic documents and gives the small IR records their JSON form. Text is
 * parsed, then from_value either decodes the value as a document or wraps it whole as the payload
 * of a new one. The describe functions at the end hold the member tables for the codecs, and the
 * writers at the top only forward to the json layer, so a change of member names belongs in those
 * tables.
 */
#include "ir/document.h"

namespace quorlin {

json::Value to_json_value(const SourceSpan& span) { return json::Codec<SourceSpan>::to_value(span); }
json::Value to_json_value(const SourceOrigin& origin) { return json::Codec<SourceOrigin>::to_value(origin); }
json::Value to_json_value(const Shape& shape) { return json::Codec<Shape>::to_value(shape); }
json::Value to_json_value(const FunctionType& type) { return json::Codec<FunctionType>::to_value(type); }
void write_json_text(std::string& out, const SourceSpan& span) { json::Codec<SourceSpan>::write(out, span); }
void write_json_text(std::string& out, const SourceOrigin& origin) { json::Codec<SourceOrigin>::write(out, origin); }
void write_json_text(std::string& out, const Shape& shape) { json::Codec<Shape>::write(out, shape); }
void write_json_text(std::string& out, const FunctionType& type) { json::Codec<FunctionType>::write(out, type); }
std::string to_json_text(const SourceSpan& span) { return json::to_text(span); }
std::string to_json_text(const SourceOrigin& origin) { return json::to_text(origin); }
std::string to_json_text(const Shape& shape) { return json::to_text(shape); }
std::string to_json_text(const FunctionType& type) { return json::to_text(type); }

SemanticDocument SemanticDocument::from_json(std::string_view text) {
  // The parse runs before from_value is entered, so its error reaches the caller instead of being
  // caught there and turned into a wrapped document.
  return from_value(json::parse(text));
}

namespace {

// Whether the value has the shape of a document (an object with the required
// members, or the array form) and so is worth reading as one. Bare IR, the
// common input, is wrapped without raising and dropping an exception.
bool may_be_document(const json::Value& value) {
  // No length or element check here: an array that does not decode costs one caught exception and
  // is then wrapped.
  if (value.is_array()) return true;
  const json::Object* object = value.if_object();
  // Only the presence of the keys is tested, so a null payload passes and a member of the wrong
  // type is left to the decoder.
  return object && object->contains("schema_version") && object->contains("kind") && object->contains("payload");
}

}  // namespace

SemanticDocument SemanticDocument::from_value(json::Value value) {
  if (may_be_document(value)) {
    try {
      // Passed without a move, because the wrapping below still needs the whole value if decoding
      // throws.
      return json::decode<SemanticDocument>(value);
    } catch (const QuorlinError&) {
      // Not a document: the reader's error is dropped and the value wrapped whole.
    }
  }
  SemanticDocument document;
  // This points into value, so the version text is copied out before value is moved into the
  // payload. For example, {"schema_version": "2", "op": "x"} gives version "2" and keeps both
  // members in the payload; a numeric version gives "unversioned".
  const json::Value* version = value.get("schema_version");
  document.schema_version = version && version->is_string() ? version->as_string().str() : std::string(kUnversioned);
  document.kind = std::string(kSchemaDocumentKind);
  document.payload = std::move(value);
  return document;
}

namespace json {

// Rows follow the declared member order, which is also the array form's order, so moving one
// changes what an array position means.
RecordSchema<SourceSpan> Codec<SourceSpan>::describe() {
  return {"SourceSpan", {
      required("path", &SourceSpan::path),
      required("start_line", &SourceSpan::start_line),
      required("start_column", &SourceSpan::start_column),
      optional("end_line", &SourceSpan::end_line),
      optional("end_column", &SourceSpan::end_column),
  }};
}

RecordSchema<SourceOrigin> Codec<SourceOrigin>::describe() {
  return {"SourceOrigin", {
      required("producer", &SourceOrigin::producer),
      optional("span", &SourceOrigin::span),
      defaulted("semantic_path", &SourceOrigin::semantic_path),
  }};
}

RecordSchema<Shape> Codec<Shape>::describe() {
  return {"Shape", {
      defaulted("extents", &Shape::extents),
      defaulted("named_dimensions", &Shape::named_dimensions),
  }};
}

RecordSchema<FunctionType> Codec<FunctionType>::describe() {
  return {"FunctionType", {
      required("domain", &FunctionType::domain),
      required("codomain", &FunctionType::codomain),
      optional("input_shape", &FunctionType::input_shape),
      optional("output_shape", &FunctionType::output_shape),
      defaulted("units", &FunctionType::units),
  }};
}

// The three required rows are the keys may_be_document looks for. If one became optional here
// alone, objects without it would still be wrapped rather than decoded.
RecordSchema<SemanticDocument> Codec<SemanticDocument>::describe() {
  return {"SemanticDocument", {
      required("schema_version", &SemanticDocument::schema_version),
      required("kind", &SemanticDocument::kind),
      required("payload", &SemanticDocument::payload),
      defaulted("origins", &SemanticDocument::origins),
  }};
}

}  // namespace json
}  // namespace quorlin
