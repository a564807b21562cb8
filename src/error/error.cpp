/*
 * Builds QuorlinError values and renders them as text. Each factory fixes a kind and stores one
 * payload string; display later puts that kind's prefix in front, so a caller passes only the
 * detail. A JSON failure is flattened to text when the error is made, after which its line and
 * column exist only as words in the payload.
 */
#include "error/error.h"

namespace quorlin {

std::string JsonError::text() const {
  // A position is written only when both halves are present; a lone line or column is dropped.
  if (!line || !column) return message;
  return message + " at line " + std::to_string(*line) + " column " + std::to_string(*column);
}

QuorlinError QuorlinError::invalid_json(JsonError error) {
  return QuorlinError(Kind::InvalidJson, error.text());
}

QuorlinError QuorlinError::unsupported_native_component(std::string_view component) {
  return QuorlinError(Kind::UnsupportedNativeComponent, std::string(component));
}

QuorlinError QuorlinError::invalid_semantic_document(std::string text) {
  return QuorlinError(Kind::InvalidSemanticDocument, std::move(text));
}

QuorlinError QuorlinError::constraint_unresolved(std::string text) {
  return QuorlinError(Kind::ConstraintUnresolved, std::move(text));
}

QuorlinError QuorlinError::non_exact_merge(std::string text) {
  return QuorlinError(Kind::NonExactMerge, std::move(text));
}

QuorlinError QuorlinError::invalid_bit_vector_operation(std::string text) {
  return QuorlinError(Kind::InvalidBitVectorOperation, std::move(text));
}

QuorlinError QuorlinError::invalid_pack(std::string text) {
  return QuorlinError(Kind::InvalidPack, std::move(text));
}

std::string QuorlinError::display() const {
  std::string_view prefix;
  // There is no default case: a kind added without a prefix here would display its bare payload.
  switch (kind_) {
    case Kind::InvalidJson: prefix = "invalid JSON: "; break;
    case Kind::UnsupportedNativeComponent: prefix = "unsupported native component: "; break;
    case Kind::InvalidSemanticDocument: prefix = "invalid semantic document: "; break;
    case Kind::ConstraintUnresolved: prefix = "constraint unresolved: "; break;
    case Kind::NonExactMerge: prefix = "non-exact relation cannot merge an exact e-class: "; break;
    case Kind::InvalidBitVectorOperation: prefix = "invalid bit-vector operation: "; break;
    case Kind::InvalidPack: prefix = "invalid pack: "; break;
  }
  std::string text(prefix);
  text += payload_;
  return text;
}

}  // namespace quorlin
