#include "legacy_knowledge/legacy_knowledge.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.h"
#include "json/limits.h"
#include "legacy_knowledge/application.h"
#include "legacy_knowledge/knowledge_entry.h"
#include "legacy_knowledge/selection.h"
#include "operation/kernel_operation.h"

namespace quorlin::legacy_knowledge {

using operation::member_or_null;
using operation::string_member_or;

namespace {

constexpr std::string_view kUnsupportedAction = "UNSUPPORTED_LEGACY_KNOWLEDGE_ACTION:";
constexpr std::string_view kValidationBudget = "knowledge validation";

// The request's "entries" when it is an array, else none.
const json::Array* entries_of(const json::Value& request) {
  const json::Value* entries = request.get("entries");
  return entries ? entries->if_array() : nullptr;
}

json::Value texts_value(const std::vector<std::string>& texts) {
  json::Array array;
  array.reserve(texts.size());
  for (const std::string& text : texts) array.push_back(text);
  return array;
}

// Counts by a string member; a missing or non-string member counts under "".
class Tally {
 public:
  explicit Tally(std::string_view member) : member_(member) {}
  void count(const json::Value& entry) { ++counts_[string_member_or(entry, member_)]; }
  json::Value value() const {
    json::Members members;
    members.reserve(counts_.size());
    for (const auto& [key, count] : counts_) members.push_back({json::String(key), json::Value(count)});
    return json::Object::from_unsorted(std::move(members));
  }

 private:
  std::string_view member_;
  // Keys in ascending byte order, as the object lists them.
  std::map<std::string_view, std::uint64_t> counts_;
};

json::Value metrics(const json::Value& request) {
  Tally categories("category"), relations("relation_kind"), evidence("evidence_kind");
  std::uint64_t entries = 0, exact = 0, conditional = 0;
  if (const json::Array* all = entries_of(request)) {
    for (const json::Value& entry : *all) {
      ++entries;
      categories.count(entry);
      relations.count(entry);
      evidence.count(entry);
      if (is_exact(entry)) ++exact;
      if (!conditions(entry).empty()) ++conditional;
    }
  }
  return json::Object{
      {"categories", categories.value()},     {"conditional_entries", conditional},
      {"entries", entries},                   {"evidence", evidence.value()},
      {"exact_entries", exact},               {"relations", relations.value()},
  };
}

// Every entry may give several diagnostics of some thirty bytes each, so a
// list of tiny entries (a megabyte of "7,") would answer fifty times its size:
// what the answer holds is paid for from the result budget as it is added.
json::Value validate(const json::Value& request) {
  json::ResultBudget budget(kValidationBudget);
  json::Array diagnostics;
  if (const json::Array* all = entries_of(request)) {
    for (const json::Value& entry : *all) {
      for (std::string& found : validate_entry(entry)) {
        budget.spend(1 + found.size());
        diagnostics.push_back(found);
      }
    }
  }
  return json::Object{{"diagnostics", std::move(diagnostics)}};
}

json::Value entry_properties(const json::Value& entry) {
  return json::Object{
      {"all_conditions", texts_value(conditions(entry))},
      {"descriptor", rewrite_rule_view(entry)},
      {"is_exact", is_exact(entry)},
  };
}

}  // namespace

json::Value legacy_knowledge_operation(const json::Value& request) {
  const std::string_view action = string_member_or(request, "action");
  if (action == "SELECT") return select_entries(request.get("entries"), read_selection_criteria(request));
  if (action == "METRICS") return metrics(request);
  if (action == "VALIDATE") return validate(request);
  if (action == "VALIDATE_ENTRY") {
    return json::Object{{"diagnostics", texts_value(validate_entry(member_or_null(request, "entry")))}};
  }
  if (action == "ENTRY_PROPERTIES") return entry_properties(member_or_null(request, "entry"));
  if (action == "APPLY_ONCE") {
    return apply_once(member_or_null(request, "entry"), member_or_null(request, "node"));
  }
  throw QuorlinError::invalid_semantic_document(std::string(kUnsupportedAction) + std::string(action));
}

}  // namespace quorlin::legacy_knowledge
