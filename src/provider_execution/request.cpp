#include "provider_execution/request.h"

#include <string>

#include "error/error.h"

namespace quorlin::provider_execution {

namespace {

constexpr std::string_view kMissingMember = "provider request missing ";

}  // namespace

// Returns a reference into the request, so the request must outlive it. An explicit null is
// returned, not refused.
const json::Value& required_member(const json::Value& request, std::string_view name) {
  const json::Value* member = request.get(name);
  if (!member) throw QuorlinError::invalid_semantic_document(std::string(kMissingMember) + std::string(name));
  return *member;
}

// Folds absent and null into one null pointer, so callers need a single test.
const json::Value* given_member(const json::Value& request, std::string_view name) {
  const json::Value* member = request.get(name);
  return member && !member->is_null() ? member : nullptr;
}

}  // namespace quorlin::provider_execution
