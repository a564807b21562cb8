#include "lineage/schema_comparison.h"

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "json/text.h"
#include "operation/kernel_operation.h"

namespace quorlin::lineage {

namespace {

constexpr std::string_view kFieldMissing = "FIELD_MISSING";
constexpr std::string_view kFieldAdded = "FIELD_ADDED";
constexpr std::string_view kDimensionChanged = "DIMENSION_CHANGED";
constexpr std::string_view kDimensionOrderChanged = "DIMENSION_ORDER_CHANGED";
constexpr std::string_view kEncodingChanged = "SERIALIZATION_ENCODING_CHANGED";

struct MemberChange {
  std::string_view member;
  std::string_view kind;
};

// The members compared after the dimensions, in the order their records come.
constexpr MemberChange kMemberChanges[] = {
    {"dtype", "DTYPE_CHANGED"},
    {"shape", "SHAPE_CHANGED"},
    {"unit", "UNIT_CHANGED"},
    {"missing_value_semantics", "MISSING_VALUE_SEMANTICS_CHANGED"},
    {"encoding", kEncodingChanged},
};

// Fields by name in ascending byte order; of two fields named alike the later
// one counts. Elements that are not objects or lack a string "name" are skipped.
using Fields = std::map<std::string_view, const json::Value*>;

Fields fields_of(const json::Value* schema) {
  Fields fields;
  const json::Array* items = schema ? operation::array_member(*schema, "fields") : nullptr;
  if (items == nullptr) return fields;
  for (const json::Value& field : *items) {
    if (const json::String* name = operation::string_member(field, "name")) fields[name->view()] = &field;
  }
  return fields;
}

json::Value added_or_missing(std::string_view name, std::string_view kind) {
  json::Object record;
  record.insert_or_assign("field", name);
  record.insert_or_assign("kind", kind);
  return record;
}

json::Value change(json::Value before, json::Value after, json::Value field, std::string_view kind) {
  json::Object record;
  record.insert_or_assign("after", std::move(after));
  record.insert_or_assign("before", std::move(before));
  record.insert_or_assign("field", std::move(field));
  record.insert_or_assign("kind", kind);
  return record;
}

// Present on one side only (null counts as present), or unequal JSON values:
// 1 and 1.0 differ, 0.0 and -0.0 do not, members compare in any order.
bool differ(const json::Value* before, const json::Value* after) {
  if ((before == nullptr) != (after == nullptr)) return true;
  return before != nullptr && !(*before == *after);
}

// Appends the change of `member` between two fields or schemas when it differs.
void compare_member(const json::Value* before, const json::Value* after, std::string_view member,
                    json::Value field, std::string_view kind, json::Array& changes) {
  const json::Value* b = before ? before->get(member) : nullptr;
  const json::Value* a = after ? after->get(member) : nullptr;
  if (!differ(b, a)) return;
  changes.push_back(change(operation::copy_or(b), operation::copy_or(a), std::move(field), kind));
}

// The field's "dimensions" array, or `none` when it has none.
const json::Array& dimensions_of(const json::Value& field, const json::Array& none) {
  const json::Array* items = operation::array_member(field, "dimensions");
  return items ? *items : none;
}

std::set<std::string> entry_texts(const json::Array& dimensions) {
  std::set<std::string> texts;
  for (const json::Value& entry : dimensions) texts.insert(json::to_compact(entry));
  return texts;
}

// Entries compare by compact text as sets (so "1" and 1 are different
// entries); with the same set, another order or count is a reordering.
void compare_dimensions(const json::Value& before, const json::Value& after, std::string_view name,
                        json::Array& changes) {
  const json::Array none;
  const json::Array& b = dimensions_of(before, none);
  const json::Array& a = dimensions_of(after, none);
  std::string_view kind;
  if (entry_texts(b) != entry_texts(a)) {
    kind = kDimensionChanged;
  } else if (!(b == a)) {
    kind = kDimensionOrderChanged;
  } else {
    return;
  }
  changes.push_back(change(json::Value(b), json::Value(a), name, kind));
}

}  // namespace

json::Value compare_dataset_schemas(const json::Value& request) {
  const json::Value* before_schema = request.get("before");
  const json::Value* after_schema = request.get("after");
  const Fields before = fields_of(before_schema);
  const Fields after = fields_of(after_schema);

  json::Array changes;
  for (const auto& [name, field] : before) {
    if (!after.contains(name)) changes.push_back(added_or_missing(name, kFieldMissing));
  }
  for (const auto& [name, field] : after) {
    if (!before.contains(name)) changes.push_back(added_or_missing(name, kFieldAdded));
  }
  for (const auto& [name, b] : before) {
    const auto a = after.find(name);
    if (a == after.end()) continue;
    compare_dimensions(*b, *a->second, name, changes);
    for (const MemberChange& row : kMemberChanges) {
      compare_member(b, a->second, row.member, name, row.kind, changes);
    }
  }
  // The schemas' own encoding; a schema that is no object has none.
  compare_member(before_schema, after_schema, "encoding", nullptr, kEncodingChanged, changes);
  return changes;
}

}  // namespace quorlin::lineage
