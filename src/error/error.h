// QuorlinError: the one error type of every fallible operation.
//
// Operations report failures by throwing a QuorlinError; the C boundary
// catches it and stores its display text as the context's last error.
// Nothing else is thrown on purpose: any other exception reaching the
// boundary is an internal failure.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorlin {

// A JSON reader failure: the message and, when it arose while reading JSON
// text, the position (line and column counted from 1; column 0 only for the
// empty text).
struct JsonError {
  std::string message;
  std::optional<std::size_t> line;
  std::optional<std::size_t> column;

  // "{message}" or "{message} at line {line} column {column}".
  std::string text() const;
};

class QuorlinError {
 public:
  // Numbered 0 to 6 in this order.
  enum class Kind {
    InvalidJson,
    UnsupportedNativeComponent,
    InvalidSemanticDocument,
    ConstraintUnresolved,
    NonExactMerge,
    InvalidBitVectorOperation,
    InvalidPack,
  };

  static QuorlinError invalid_json(JsonError error);
  // Payload: a constant naming the missing component, e.g. "semantic kernel operation".
  static QuorlinError unsupported_native_component(std::string_view component);
  static QuorlinError invalid_semantic_document(std::string text);
  static QuorlinError constraint_unresolved(std::string text);
  static QuorlinError non_exact_merge(std::string text);
  static QuorlinError invalid_bit_vector_operation(std::string text);
  static QuorlinError invalid_pack(std::string text);

  Kind kind() const { return kind_; }
  // The payload's own text: for InvalidJson the reader's error text.
  const std::string& payload() const { return payload_; }
  // The kind's prefix followed directly by the payload.
  std::string display() const;

 private:
  QuorlinError(Kind kind, std::string payload) : kind_(kind), payload_(std::move(payload)) {}

  Kind kind_;
  std::string payload_;
};

}  // namespace quorlin
