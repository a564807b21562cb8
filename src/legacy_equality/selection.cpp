/*
 * Answers selection questions about lists a request carries: which candidate to extract, which
 * rules and packs to use, and which conditions of a rule no fact establishes. Each function
 * depends on its request alone, reading members leniently so that a list that is no array counts
 * as empty. Rules and packs are filtered first, then held as a sort key and a pointer into the
 * request, and copied only once their order is settled. Keys and pointers view the request's own
 * texts and elements, so the request must stay unchanged until the answer is built.
 */
#include "legacy_equality/selection.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "json/text.h"
#include "operation/kernel_operation.h"

namespace quorlin::legacy_equality {

using operation::string_member_or;

namespace {

using TextSet = std::set<std::string, std::less<>>;

// The relation kinds under which a rewrite keeps exact equality; only rules
// of these kinds may run.
constexpr std::string_view kExactRelationKinds[] = {
    "EXACT", "ALGEBRAIC_EQUIVALENCE", "EXACT_UNDER_ASSUMPTIONS", "IDENTITY_UNDER_ASSUMPTIONS"};

// These stand in when a member gives no signed 64-bit integer. A candidate without a cost
// therefore beats one of cost 1, while a rule without a cost ties with it.
constexpr std::int64_t kDefaultCandidateCost = 0;
constexpr std::int64_t kDefaultRuleCost = 1;
constexpr std::int64_t kDefaultRulePriority = 100;

// The lists of a rule that name its conditions, in the order they are listed.
constexpr std::string_view kConditionLists[] = {"preconditions", "domain_constraints", "type_constraints",
                                                "shape_constraints", "assumptions"};

constexpr std::string_view kGlobalSubject = "global";

// Has static lifetime so that elements_of can return a reference even when the request has no such
// array.
const json::Array kNoElements;

const json::Array& elements_of(const json::Value& request, std::string_view name) {
  const json::Value* member = request.get(name);
  const json::Array* array = member ? member->if_array() : nullptr;
  return array ? *array : kNoElements;
}

// Duplicates collapse, and the set's transparent comparison lets callers look up a string_view
// without building a string.
TextSet text_set(const json::Value& value, std::string_view name) {
  std::vector<std::string> texts = operation::string_elements(value, name);
  return TextSet(std::make_move_iterator(texts.begin()), std::make_move_iterator(texts.end()));
}

// Whether some text element of the value's array member `name` is in `set`.
bool meets(const json::Value& value, std::string_view name, const TextSet& set) {
  const json::Value* member = value.get(name);
  const json::Array* array = member ? member->if_array() : nullptr;
  if (!array) return false;
  return std::any_of(array->begin(), array->end(), [&set](const json::Value& element) {
    const json::String* text = element.if_string();
    return text && set.contains(text->view());
  });
}

std::int64_t integer_or(const json::Value& value, std::string_view name, std::int64_t fallback) {
  return json::signed_64(value.get(name)).value_or(fallback);
}

// The stable order of kept elements by a key; each element answered as given.
template <class Key>
json::Value ordered(std::vector<std::pair<Key, const json::Value*>> keyed) {
  // Only the keys are compared, so elements with equal keys keep their request order; comparing
  // whole pairs would order them by address.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  json::Array answer;
  answer.reserve(keyed.size());
  for (const auto& entry : keyed) answer.push_back(*entry.second);
  return json::Value(std::move(answer));
}

}  // namespace

// Picks the smallest key in one pass: cost, then byte length of the expression's compact JSON,
// then expression id. At equal cost the text "x" (3 bytes with its quotes) wins over "x+y" (5
// bytes), whatever their ids.
json::Value extract(const json::Value& request) {
  using ExtractionKey = std::tuple<std::int64_t, std::size_t, std::string_view>;
  const json::Value* cheapest = nullptr;
  ExtractionKey cheapest_key;
  for (const json::Value& candidate : elements_of(request, "candidates")) {
    const json::Value* expression = candidate.get("expression");
    const ExtractionKey key(integer_or(candidate, "cost", kDefaultCandidateCost),
                            json::to_compact(operation::copy_or(expression)).size(),
                            string_member_or(candidate, "expression_id"));
    // Strictly smaller only: the first of equal keys wins, as a stable sort
    // would put it first.
    if (!cheapest || key < cheapest_key) {
      cheapest = &candidate;
      cheapest_key = key;
    }
  }
  // An empty candidate list and a winner without an expression both end as nullptr here and give
  // the same answer.
  const json::Value* expression = cheapest ? cheapest->get("expression") : nullptr;
  return operation::copy_or(expression);
}

// Keeps authorized rules of an exact relation kind and sorts them by cost, priority and id,
// smaller first: (1, 50) comes before (1, 100), and both before (2, 1).
json::Value select_rules(const json::Value& request) {
  const TextSet authorized = text_set(request, "authorized");
  const TextSet eligible = text_set(request, "eligible");
  using RuleKey = std::tuple<std::int64_t, std::int64_t, std::string_view>;
  std::vector<std::pair<RuleKey, const json::Value*>> kept;
  for (const json::Value& rule : elements_of(request, "rules")) {
    const std::string_view rule_id = string_member_or(rule, "rule_id");
    if (!authorized.contains(rule_id)) continue;
    const json::String* kind = operation::string_member(rule, "relation_kind");
    if (!kind || std::find(std::begin(kExactRelationKinds), std::end(kExactRelationKinds), kind->view()) ==
                     std::end(kExactRelationKinds)) {
      continue;
    }
    // An empty eligible set restricts nothing, whereas an empty authorized set lets no rule
    // through.
    if (!eligible.empty() && !eligible.contains(rule_id)) continue;
    kept.push_back({RuleKey(integer_or(rule, "cost", kDefaultRuleCost),
                            integer_or(rule, "priority", kDefaultRulePriority), rule_id),
                    &rule});
  }
  return ordered(std::move(kept));
}

json::Value select_packs(const json::Value& request) {
  const TextSet motifs = text_set(request, "motifs");
  const TextSet useful = text_set(request, "useful_rewrites");
  std::vector<std::pair<std::string_view, const json::Value*>> kept;
  for (const json::Value& pack : elements_of(request, "packs")) {
    // One shared text in either pair of lists is enough; when both request sets are empty, no pack
    // is kept.
    if (meets(pack, "motifs", motifs) || meets(pack, "rule_ids", useful)) {
      kept.push_back({string_member_or(pack, "pack_id"), &pack});
    }
  }
  return ordered(std::move(kept));
}

json::Value missing_conditions(const json::Value& request) {
  // The keys `knows` finds for the subject "global", gathered once so that
  // each condition costs one lookup: a fact counts only with the text subject
  // "global", a text key and the value true.
  TextSet known;
  for (const json::Value& fact : elements_of(request, "facts")) {
    const json::String* subject = operation::string_member(fact, "subject");
    const json::String* key = operation::string_member(fact, "key");
    if (subject && *subject == kGlobalSubject && key && operation::is_true(fact, "value")) known.insert(key->str());
  }

  const json::Value* rule = request.get("rule");
  json::Array missing;
  for (std::string_view list : kConditionLists) {
    // Conditions keep list order, and one named in two lists is reported twice. With "x > 0"
    // known, preconditions ["x > 0"] and assumptions ["n_natural"] leave ["n_natural"]; without a
    // rule nothing is missing.
    for (std::string& condition : operation::string_elements(rule ? rule->get(list) : nullptr)) {
      if (!known.contains(condition)) missing.push_back(json::Value(std::move(condition)));
    }
  }
  json::Object answer;
  answer.insert_or_assign("missing", json::Value(std::move(missing)));
  return json::Value(std::move(answer));
}

}  // namespace quorlin::legacy_equality
