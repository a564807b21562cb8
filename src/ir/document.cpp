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
  return from_value(json::parse(text));
}

SemanticDocument SemanticDocument::from_value(json::Value value) {
  try {
    return json::decode<SemanticDocument>(value);
  } catch (const QuorlinError&) {
    // Not a document: the reader's error is dropped and the value wrapped whole.
  }
  SemanticDocument document;
  const json::Value* version = value.get("schema_version");
  document.schema_version = version && version->is_string() ? version->as_string() : std::string(kUnversioned);
  document.kind = std::string(kSchemaDocumentKind);
  document.payload = std::move(value);
  return document;
}

namespace json {

const RecordSchema<SourceSpan>& Codec<SourceSpan>::schema() {
  static const RecordSchema<SourceSpan> schema("SourceSpan", {
      required("path", &SourceSpan::path),
      required("start_line", &SourceSpan::start_line),
      required("start_column", &SourceSpan::start_column),
      optional("end_line", &SourceSpan::end_line),
      optional("end_column", &SourceSpan::end_column),
  });
  return schema;
}

const RecordSchema<SourceOrigin>& Codec<SourceOrigin>::schema() {
  static const RecordSchema<SourceOrigin> schema("SourceOrigin", {
      required("producer", &SourceOrigin::producer),
      optional("span", &SourceOrigin::span),
      defaulted("semantic_path", &SourceOrigin::semantic_path),
  });
  return schema;
}

const RecordSchema<Shape>& Codec<Shape>::schema() {
  static const RecordSchema<Shape> schema("Shape", {
      defaulted("extents", &Shape::extents),
      defaulted("named_dimensions", &Shape::named_dimensions),
  });
  return schema;
}

const RecordSchema<FunctionType>& Codec<FunctionType>::schema() {
  static const RecordSchema<FunctionType> schema("FunctionType", {
      required("domain", &FunctionType::domain),
      required("codomain", &FunctionType::codomain),
      optional("input_shape", &FunctionType::input_shape),
      optional("output_shape", &FunctionType::output_shape),
      defaulted("units", &FunctionType::units),
  });
  return schema;
}

const RecordSchema<SemanticDocument>& Codec<SemanticDocument>::schema() {
  static const RecordSchema<SemanticDocument> schema("SemanticDocument", {
      required("schema_version", &SemanticDocument::schema_version),
      required("kind", &SemanticDocument::kind),
      required("payload", &SemanticDocument::payload),
      defaulted("origins", &SemanticDocument::origins),
  });
  return schema;
}

}  // namespace json
}  // namespace quorlin
