#include "ir/document.h"

#include "json/text.h"

namespace quorlin {

namespace {

// Record names, as failure texts name them ("expected struct SourceSpan").
constexpr std::string_view kSourceSpanRecord = "SourceSpan";
constexpr std::string_view kSourceOriginRecord = "SourceOrigin";
constexpr std::string_view kShapeRecord = "Shape";
constexpr std::string_view kFunctionTypeRecord = "FunctionType";
constexpr std::string_view kSemanticDocumentRecord = "SemanticDocument";

// Member names.
constexpr std::string_view kPath = "path";
constexpr std::string_view kStartLine = "start_line";
constexpr std::string_view kStartColumn = "start_column";
constexpr std::string_view kEndLine = "end_line";
constexpr std::string_view kEndColumn = "end_column";
constexpr std::string_view kProducer = "producer";
constexpr std::string_view kSpan = "span";
constexpr std::string_view kSemanticPath = "semantic_path";
constexpr std::string_view kExtents = "extents";
constexpr std::string_view kNamedDimensions = "named_dimensions";
constexpr std::string_view kDomain = "domain";
constexpr std::string_view kCodomain = "codomain";
constexpr std::string_view kInputShape = "input_shape";
constexpr std::string_view kOutputShape = "output_shape";
constexpr std::string_view kUnits = "units";
constexpr std::string_view kSchemaVersion = "schema_version";
constexpr std::string_view kKind = "kind";
constexpr std::string_view kPayload = "payload";
constexpr std::string_view kOrigins = "origins";

template <class T>
json::Value optional_value(const std::optional<T>& member) {
  if (!member) return json::Value();
  return json::Value(*member);
}

json::Value strings_value(const std::vector<std::string>& strings) {
  json::Array array;
  array.reserve(strings.size());
  for (const std::string& text : strings) array.emplace_back(text);
  return json::Value(std::move(array));
}

json::Value extents_value(const std::vector<std::optional<std::uint64_t>>& extents) {
  json::Array array;
  array.reserve(extents.size());
  for (const auto& extent : extents) array.push_back(optional_value(extent));
  return json::Value(std::move(array));
}

template <class Record>
void write_optional_record(std::string& out, const std::optional<Record>& record) {
  if (record) {
    write_json_text(out, *record);
  } else {
    out += "null";
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Writers.

json::Value to_json_value(const SourceSpan& span) {
  json::Object object;
  object.insert_or_assign(std::string(kPath), span.path);
  object.insert_or_assign(std::string(kStartLine), span.start_line);
  object.insert_or_assign(std::string(kStartColumn), span.start_column);
  object.insert_or_assign(std::string(kEndLine), optional_value(span.end_line));
  object.insert_or_assign(std::string(kEndColumn), optional_value(span.end_column));
  return json::Value(std::move(object));
}

json::Value to_json_value(const SourceOrigin& origin) {
  json::Object object;
  object.insert_or_assign(std::string(kProducer), origin.producer);
  object.insert_or_assign(std::string(kSpan), origin.span ? to_json_value(*origin.span) : json::Value());
  object.insert_or_assign(std::string(kSemanticPath), strings_value(origin.semantic_path));
  return json::Value(std::move(object));
}

json::Value to_json_value(const Shape& shape) {
  json::Object object;
  object.insert_or_assign(std::string(kExtents), extents_value(shape.extents));
  object.insert_or_assign(std::string(kNamedDimensions), strings_value(shape.named_dimensions));
  return json::Value(std::move(object));
}

json::Value to_json_value(const FunctionType& type) {
  json::Object object;
  object.insert_or_assign(std::string(kDomain), to_json_value(type.domain));
  object.insert_or_assign(std::string(kCodomain), to_json_value(type.codomain));
  object.insert_or_assign(std::string(kInputShape),
                          type.input_shape ? to_json_value(*type.input_shape) : json::Value());
  object.insert_or_assign(std::string(kOutputShape),
                          type.output_shape ? to_json_value(*type.output_shape) : json::Value());
  object.insert_or_assign(std::string(kUnits), strings_value(type.units));
  return json::Value(std::move(object));
}

void write_json_text(std::string& out, const SourceSpan& span) {
  json::RecordTextWriter writer(out);
  writer.member(kPath, span.path);
  writer.member(kStartLine, span.start_line);
  writer.member(kStartColumn, span.start_column);
  writer.member(kEndLine, optional_value(span.end_line));
  writer.member(kEndColumn, optional_value(span.end_column));
  writer.finish();
}

void write_json_text(std::string& out, const SourceOrigin& origin) {
  json::RecordTextWriter writer(out);
  writer.member(kProducer, origin.producer);
  write_optional_record(writer.member(kSpan), origin.span);
  writer.member(kSemanticPath, strings_value(origin.semantic_path));
  writer.finish();
}

void write_json_text(std::string& out, const Shape& shape) {
  json::RecordTextWriter writer(out);
  writer.member(kExtents, extents_value(shape.extents));
  writer.member(kNamedDimensions, strings_value(shape.named_dimensions));
  writer.finish();
}

void write_json_text(std::string& out, const FunctionType& type) {
  json::RecordTextWriter writer(out);
  writer.member(kDomain) += to_json_text(type.domain);
  writer.member(kCodomain) += to_json_text(type.codomain);
  write_optional_record(writer.member(kInputShape), type.input_shape);
  write_optional_record(writer.member(kOutputShape), type.output_shape);
  writer.member(kUnits, strings_value(type.units));
  writer.finish();
}

std::string to_json_text(const SourceSpan& span) {
  std::string out;
  write_json_text(out, span);
  return out;
}

std::string to_json_text(const SourceOrigin& origin) {
  std::string out;
  write_json_text(out, origin);
  return out;
}

std::string to_json_text(const Shape& shape) {
  std::string out;
  write_json_text(out, shape);
  return out;
}

std::string to_json_text(const FunctionType& type) {
  std::string out;
  write_json_text(out, type);
  return out;
}

// ---------------------------------------------------------------------------
// Documents.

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
  const json::Value* version = value.get(kSchemaVersion);
  document.schema_version = version && version->is_string() ? version->as_string() : std::string(kUnversioned);
  document.kind = std::string(kSchemaDocumentKind);
  document.payload = std::move(value);
  return document;
}

// ---------------------------------------------------------------------------
// Readers.

namespace json {

SourceSpan Codec<SourceSpan>::read(const Value& value, Decoder& decoder) {
  static const RecordSchema<SourceSpan> schema(kSourceSpanRecord, {
      required(kPath, &SourceSpan::path),
      required(kStartLine, &SourceSpan::start_line),
      required(kStartColumn, &SourceSpan::start_column),
      optional(kEndLine, &SourceSpan::end_line),
      optional(kEndColumn, &SourceSpan::end_column),
  });
  return schema.read(value, decoder);
}

SourceOrigin Codec<SourceOrigin>::read(const Value& value, Decoder& decoder) {
  static const RecordSchema<SourceOrigin> schema(kSourceOriginRecord, {
      required(kProducer, &SourceOrigin::producer),
      optional(kSpan, &SourceOrigin::span),
      defaulted(kSemanticPath, &SourceOrigin::semantic_path),
  });
  return schema.read(value, decoder);
}

Shape Codec<Shape>::read(const Value& value, Decoder& decoder) {
  static const RecordSchema<Shape> schema(kShapeRecord, {
      defaulted(kExtents, &Shape::extents),
      defaulted(kNamedDimensions, &Shape::named_dimensions),
  });
  return schema.read(value, decoder);
}

FunctionType Codec<FunctionType>::read(const Value& value, Decoder& decoder) {
  static const RecordSchema<FunctionType> schema(kFunctionTypeRecord, {
      required(kDomain, &FunctionType::domain),
      required(kCodomain, &FunctionType::codomain),
      optional(kInputShape, &FunctionType::input_shape),
      optional(kOutputShape, &FunctionType::output_shape),
      defaulted(kUnits, &FunctionType::units),
  });
  return schema.read(value, decoder);
}

SemanticDocument Codec<SemanticDocument>::read(const Value& value, Decoder& decoder) {
  static const RecordSchema<SemanticDocument> schema(kSemanticDocumentRecord, {
      required(kSchemaVersion, &SemanticDocument::schema_version),
      required(kKind, &SemanticDocument::kind),
      required(kPayload, &SemanticDocument::payload),
      defaulted(kOrigins, &SemanticDocument::origins),
  });
  return schema.read(value, decoder);
}

}  // namespace json
}  // namespace quorlin
