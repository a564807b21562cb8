// Choosing the knowledge entries that fit a request, and their order.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "json/value.h"

namespace quorlin::legacy_knowledge {

// What a request asks of the entries it selects, read from its members
// "category", "exact_only", "authorized_ids", "filter_motifs", "motifs" and
// "provider_hints" (ill-typed members take the defaults below).
struct SelectionCriteria {
  std::optional<std::string> category;  // none: every category
  bool exact_only = false;
  std::optional<std::set<std::string, std::less<>>> authorized_ids;  // none: every identifier
  bool filter_motifs = true;
  std::set<std::string, std::less<>> motifs;
  std::set<std::string, std::less<>> provider_hints;
};

SelectionCriteria read_selection_criteria(const json::Value& request);

// Whether the entry takes part in a selection: its category equals the one
// asked for, it is exact when only exact entries are asked for, its
// identifier is authorized, and, when motifs filter, it has no motif tags or
// one of its tags is a requested motif or one of its provider hints a
// requested hint.
bool selected(const json::Value& entry, const SelectionCriteria& criteria);

// The selected entries of `entries` (an array, else none), sorted stably by
// ("priority" as a signed 64-bit integer, 100 by default; "knowledge_id").
json::Value select_entries(const json::Value* entries, const SelectionCriteria& criteria);

}  // namespace quorlin::legacy_knowledge
