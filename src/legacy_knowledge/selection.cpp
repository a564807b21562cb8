/*
 * Narrows an array of knowledge entries to those a request asks for and puts them in a fixed
 * order. The request is read once into a SelectionCriteria, which is then tested against each
 * entry in turn. Entries that pass are held as pointers beside their sort keys, so sorting moves
 * small records and the entries themselves are copied into the answer only at the end.
 */
#include "legacy_knowledge/selection.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "legacy_knowledge/knowledge_entry.h"
#include "operation/kernel_operation.h"

namespace quorlin::legacy_knowledge {

namespace {

constexpr std::int64_t kDefaultPriority = 100;

using TextSet = std::set<std::string, std::less<>>;

TextSet string_set(const json::Value* array) {
  std::vector<std::string> texts = operation::string_elements(array);
  return TextSet(std::make_move_iterator(texts.begin()), std::make_move_iterator(texts.end()));
}

// Whether a string element of the entry's list `name` is in `wanted`.
bool meets(const json::Value& entry, std::string_view name, const TextSet& wanted) {
  const json::Value* list = entry.get(name);
  const json::Array* elements = list ? list->if_array() : nullptr;
  // An empty `wanted` matches nothing, so a request naming neither motifs nor hints keeps only
  // entries without text tags while motif filtering is on.
  if (!elements || wanted.empty()) return false;
  return std::any_of(elements->begin(), elements->end(), [&](const json::Value& element) {
    const json::String* text = element.if_string();
    return text && wanted.count(std::string_view(*text));
  });
}

// Only text elements count as tags: an entry whose list is [] or [7] passes the motif filter as
// untagged.
bool has_motif_tags(const json::Value& entry) {
  const json::Value* tags = entry.get("motif_tags");
  const json::Array* elements = tags ? tags->if_array() : nullptr;
  return elements && std::any_of(elements->begin(), elements->end(),
                                 [](const json::Value& tag) { return tag.is_string(); });
}

}  // namespace

SelectionCriteria read_selection_criteria(const json::Value& request) {
  SelectionCriteria criteria;
  if (const json::String* category = operation::string_member(request, "category")) criteria.category = category->str();
  criteria.exact_only = operation::flag(request, "exact_only", false);
  const json::Value* authorized = request.get("authorized_ids");
  // An absent or non-array member leaves the optional unset and restricts nothing, whereas an
  // empty array sets an empty set, which rejects every entry.
  if (authorized && authorized->is_array()) criteria.authorized_ids = string_set(authorized);
  criteria.filter_motifs = operation::flag(request, "filter_motifs", true);
  criteria.motifs = string_set(request.get("motifs"));
  criteria.provider_hints = string_set(request.get("provider_hints"));
  return criteria;
}

bool selected(const json::Value& entry, const SelectionCriteria& criteria) {
  if (criteria.category) {
    const json::String* category = operation::string_member(entry, "category");
    if (!category || *category != *criteria.category) return false;
  }
  if (criteria.exact_only && !is_exact(entry)) return false;
  // An entry without a text identifier is looked up as "", so it passes only when the list holds
  // "".
  if (criteria.authorized_ids && !criteria.authorized_ids->count(knowledge_id(entry))) return false;
  // Provider hints are consulted only for tagged entries; they never exclude an untagged one.
  if (criteria.filter_motifs && has_motif_tags(entry)) {
    return meets(entry, "motif_tags", criteria.motifs) || meets(entry, "provider_hints", criteria.provider_hints);
  }
  return true;
}

json::Value select_entries(const json::Value* entries, const SelectionCriteria& criteria) {
  // `id` and `entry` borrow from the input array, which must stay unchanged until the result is
  // built.
  struct Kept {
    std::int64_t priority;
    std::string_view id;
    const json::Value* entry;
  };
  std::vector<Kept> kept;
  if (const json::Array* all = entries ? entries->if_array() : nullptr) {
    for (const json::Value& entry : *all) {
      if (!selected(entry, criteria)) continue;
      kept.push_back({json::signed_64(entry.get("priority")).value_or(kDefaultPriority), knowledge_id(entry), &entry});
    }
  }
  // Keys are read once per entry; string_view compares bytes as unsigned
  // and puts a proper prefix first.
  std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
    // Lower numbers come first: priorities 200, absent and 5 come out as 5, absent (100), 200.
    if (a.priority != b.priority) return a.priority < b.priority;
    return a.id < b.id;
  });
  json::Array result;
  result.reserve(kept.size());
  for (const Kept& entry : kept) result.push_back(*entry.entry);
  return result;
}

}  // namespace quorlin::legacy_knowledge
