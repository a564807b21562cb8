#include "structural/semantic_diff.h"

#include <string>
#include <utility>
#include <vector>

#include "canonical/canonical.h"
#include "json/limits.h"
#include "operation/kernel_operation.h"

namespace quorlin::structural {

namespace {

constexpr std::string_view kChanges = "changes";
constexpr std::string_view kStatus = "status";
constexpr std::string_view kAfter = "after";
constexpr std::string_view kBefore = "before";
constexpr std::string_view kPath = "path";
constexpr std::string_view kSemanticallyEqual = "SEMANTICALLY_EQUAL";
constexpr std::string_view kSemanticDivergence = "SEMANTIC_DIVERGENCE";
constexpr std::string_view kOperation = "semantic diff";

// A change repeats its whole path, so a diff of deeply nested objects with
// long keys can list far more text than its inputs hold: every change is paid
// for from the budget before it is built.
json::Value change(const json::Value* before, const json::Value* after, const std::string& path,
                   json::ResultBudget& budget) {
  budget.spend(path.size() + 1);
  if (before) budget.spend_on_copy(*before);
  if (after) budget.spend_on_copy(*after);
  json::Members members;
  members.push_back({std::string(kAfter), operation::copy_or(after)});
  members.push_back({std::string(kBefore), operation::copy_or(before)});
  members.push_back({std::string(kPath), path});
  return json::Object::from_unsorted(std::move(members));
}

// Records the places where `before` and `after` differ; either may be missing
// (nullptr). Two objects are entered member by member, the keys of both in
// ascending byte order; anything else that differs is one change.
void walk(std::string& path, const json::Value* before, const json::Value* after, json::Array& changes,
          json::ResultBudget& budget) {
  if (before && after && *before == *after) return;
  const json::Object* left = before ? before->if_object() : nullptr;
  const json::Object* right = after ? after->if_object() : nullptr;
  if (!left || !right) {
    changes.push_back(change(before, after, path, budget));
    return;
  }
  // Both member lists are sorted by key: merge them.
  auto l = left->begin();
  auto r = right->begin();
  while (l != left->end() || r != right->end()) {
    const json::Value* left_member = nullptr;
    const json::Value* right_member = nullptr;
    const json::String* key = nullptr;
    if (r == right->end() || (l != left->end() && l->key < r->key)) {
      key = &l->key;
      left_member = &(l++)->value;
    } else if (l == left->end() || r->key < l->key) {
      key = &r->key;
      right_member = &(r++)->value;
    } else {
      key = &l->key;
      left_member = &(l++)->value;
      right_member = &(r++)->value;
    }
    const std::size_t saved = path.size();
    path += '/';
    path += *key;
    walk(path, left_member, right_member, changes, budget);
    path.resize(saved);
  }
}

}  // namespace

json::Value semantic_diff(const json::Value& left, const json::Value& right) {
  const json::Value before = canonical::canonicalize(left, canonical::CanonicalOptions{});
  const json::Value after = canonical::canonicalize(right, canonical::CanonicalOptions{});
  json::Array changes;
  if (!(before == after)) {
    std::string path;
    json::ResultBudget budget(kOperation);
    walk(path, &before, &after, changes, budget);
  }
  json::Members members;
  members.push_back({std::string(kChanges), std::move(changes)});
  const std::string_view status = before == after ? kSemanticallyEqual : kSemanticDivergence;
  members.push_back({std::string(kStatus), json::Value(status)});
  return json::Object::from_unsorted(std::move(members));
}

}  // namespace quorlin::structural
