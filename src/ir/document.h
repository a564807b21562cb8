// Semantic documents and the small records that travel with IR.
//
// A SemanticDocument is the envelope in which a formula's IR enters the
// library. SourceOrigin and SourceSpan say where an IR node came from; Shape
// and FunctionType are the signature of a mathematical function object.
// Members are declared in the order of their array form and of the text
// writers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ir/domain.h"
#include "json/record.h"
#include "json/value.h"

namespace quorlin {

struct SourceSpan {
  std::string path;
  std::uint32_t start_line = 0;
  std::uint32_t start_column = 0;
  std::optional<std::uint32_t> end_line;
  std::optional<std::uint32_t> end_column;

  friend bool operator==(const SourceSpan&, const SourceSpan&) = default;
};

struct SourceOrigin {
  std::string producer;
  std::optional<SourceSpan> span;
  std::vector<std::string> semantic_path;

  friend bool operator==(const SourceOrigin&, const SourceOrigin&) = default;
};

struct Shape {
  // An extent that is not known is none.
  std::vector<std::optional<std::uint64_t>> extents;
  std::vector<std::string> named_dimensions;

  friend bool operator==(const Shape&, const Shape&) = default;
};

struct FunctionType {
  NumericDomain domain = NumericDomain::Unknown;
  NumericDomain codomain = NumericDomain::Unknown;
  std::optional<Shape> input_shape;
  std::optional<Shape> output_shape;
  std::vector<std::string> units;

  friend bool operator==(const FunctionType&, const FunctionType&) = default;
};

// The kind of a document parsed from TeX, and of a JSON value wrapped whole.
inline constexpr std::string_view kMathematicalIrKind = "MATHEMATICAL_IR";
inline constexpr std::string_view kSchemaDocumentKind = "SCHEMA_DOCUMENT";
// The schema version of a wrapped value that has no string "schema_version".
inline constexpr std::string_view kUnversioned = "unversioned";

struct SemanticDocument {
  std::string schema_version;
  std::string kind;
  json::Value payload;  // normally an IR node; null is a valid payload
  std::vector<SourceOrigin> origins;

  // The document in a JSON text. Text that is not JSON fails with InvalidJson
  // (the reader's message and position); any JSON value becomes a document.
  static SemanticDocument from_json(std::string_view text);

  // The value read as a document when it is one (object or array form);
  // otherwise the whole value wrapped as the payload of a "SCHEMA_DOCUMENT"
  // whose schema_version is the value's own string "schema_version" member,
  // else "unversioned". Never fails.
  static SemanticDocument from_value(json::Value value);
};

// Writers. SourceSpan and SourceOrigin as JSON values write every member, an
// absent one as null; the text writers keep declared member order.
json::Value to_json_value(const SourceSpan& span);
json::Value to_json_value(const SourceOrigin& origin);
json::Value to_json_value(const Shape& shape);
json::Value to_json_value(const FunctionType& type);
void write_json_text(std::string& out, const SourceSpan& span);
void write_json_text(std::string& out, const SourceOrigin& origin);
void write_json_text(std::string& out, const Shape& shape);
void write_json_text(std::string& out, const FunctionType& type);
std::string to_json_text(const SourceSpan& span);
std::string to_json_text(const SourceOrigin& origin);
std::string to_json_text(const Shape& shape);
std::string to_json_text(const FunctionType& type);

namespace json {

template <>
struct Codec<SourceSpan> : RecordCodec<SourceSpan> {
  static RecordSchema<SourceSpan> describe();
};
template <>
struct Codec<SourceOrigin> : RecordCodec<SourceOrigin> {
  static RecordSchema<SourceOrigin> describe();
};
template <>
struct Codec<Shape> : RecordCodec<Shape> {
  static RecordSchema<Shape> describe();
};
template <>
struct Codec<FunctionType> : RecordCodec<FunctionType> {
  static RecordSchema<FunctionType> describe();
};
template <>
struct Codec<SemanticDocument> : RecordCodec<SemanticDocument> {
  static RecordSchema<SemanticDocument> describe();
};

}  // namespace json
}  // namespace quorlin
