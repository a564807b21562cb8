#include "legacy_knowledge/application.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "canonical/compact_order.h"
#include "error/error.h"
#include "json/limits.h"
#include "operation/kernel_operation.h"
#include "unify/pattern_match.h"
#include "unify/template_instance.h"

namespace quorlin::legacy_knowledge {

namespace {

constexpr std::string_view kBindingMissing = "KNOWLEDGE_PATTERN_BINDING_MISSING";
constexpr std::string_view kResultTooDeep = "KNOWLEDGE_RESULT_TOO_DEEP";
constexpr std::string_view kBudgetOperation = "knowledge application";
// Entry sides are instantiated as they stand, operand members unfolded.
constexpr unify::TemplateRules kTemplateRules{kBindingMissing, false};

// The answer wraps every rewritten node in its array, and the response wraps
// the answer once more: a node may nest one level less than a wrapped value.
constexpr std::size_t kDeepestRewrite = json::kMaxWrappedDepth - 1;

// What a place of the node holds, recorded in pre-order (a value before its
// elements or members, these in order): the number of values in it, itself
// included; how deep it nests; and what a copy of it costs in result-budget
// units (json::result_units).
struct Place {
  std::uint32_t size;
  std::uint32_t depth;
  std::uint64_t units;
};

const Place& record_places(const json::Value& value, std::vector<Place>& places) {
  const std::size_t at = places.size();
  places.push_back({1, 0, 1});
  Place place{1, 0, 1};
  if (const json::String* text = value.if_string()) {
    place.units += text->size();
  } else if (const json::Array* elements = value.if_array()) {
    place.depth = 1;
    for (const json::Value& element : *elements) {
      const Place& part = record_places(element, places);
      place.depth = std::max(place.depth, part.depth + 1);
      place.units += part.units;
    }
  } else if (const json::Object* members = value.if_object()) {
    place.depth = 1;
    for (const json::Member& member : *members) {
      const Place& part = record_places(member.value, places);
      place.depth = std::max(place.depth, part.depth + 1);
      place.units += member.key.size() + part.units;
    }
  }
  place.size = static_cast<std::uint32_t>(places.size() - at);
  return places[at] = place;
}

// The deepest and second deepest of the depths of a container's parts (the
// second equals the first when two parts share it), 0 for missing parts.
struct DeepestParts {
  std::uint32_t first = 0;
  std::uint32_t second = 0;

  void add(std::uint32_t depth) {
    if (depth > first) {
      second = first;
      first = depth;
    } else if (depth > second) {
      second = depth;
    }
  }
  // The deepest of the other parts than one of depth `depth`.
  std::uint32_t besides(std::uint32_t depth) const { return depth == first ? second : first; }
};

// One application run over one node, shared by the forward and the reverse
// rewrite so that both spend from one budget.
class Application {
 public:
  explicit Application(const json::Value& node) : node_(node) { record_places(node, places_); }

  // Appends the rewrites of every place of the node by `from` -> `to`.
  void run(const json::Value& from, const json::Value& to, std::vector<json::Value>& results) {
    from_ = &from;
    to_ = &to;
    apply_at(node_, 0, 0, 0, results);
  }

 private:
  // `level` counts the containers above `place`; `outside` is how deep the
  // node nests apart from `place`, so a rewrite R of the place makes a node
  // max(outside, level + depth(R)) deep.
  void apply_at(const json::Value& place, std::size_t index, std::size_t level, std::size_t outside,
                std::vector<json::Value>& results) {
    unify::PatternBindings bindings;
    if (unify::match_pattern(*from_, place, bindings)) rewrite_here(place, bindings, level, outside, results);

    if (const json::Array* elements = place.if_array()) {
      const DeepestParts deepest = deepest_parts(index, elements->size());
      std::size_t part = index + 1;
      for (std::size_t i = 0; i < elements->size(); ++i) {
        std::vector<json::Value> inner;
        apply_at((*elements)[i], part, level + 1, part_outside(deepest, part, level, outside), inner);
        for (json::Value& rewrite : inner) {
          budget_.spend(copy_units(index, part));
          results.push_back(with_element(*elements, i, std::move(rewrite)));
        }
        part += places_[part].size;
      }
    } else if (const json::Object* members = place.if_object()) {
      const DeepestParts deepest = deepest_parts(index, members->size());
      std::size_t part = index + 1;
      std::size_t i = 0;
      for (const json::Member& member : *members) {
        std::vector<json::Value> inner;
        apply_at(member.value, part, level + 1, part_outside(deepest, part, level, outside), inner);
        for (json::Value& rewrite : inner) {
          budget_.spend(copy_units(index, part));
          results.push_back(with_member(*members, i, std::move(rewrite)));
        }
        part += places_[part].size;
        ++i;
      }
    }
  }

  // What a copy of the container at `index` costs without its part at
  // `part`, whose replacement is paid for already.
  std::size_t copy_units(std::size_t index, std::size_t part) const {
    return static_cast<std::size_t>(places_[index].units - places_[part].units);
  }

  DeepestParts deepest_parts(std::size_t index, std::size_t count) const {
    DeepestParts deepest;
    std::size_t part = index + 1;
    for (std::size_t i = 0; i < count; ++i) {
      deepest.add(places_[part].depth);
      part += places_[part].size;
    }
    return deepest;
  }

  // How deep the node nests apart from the part at `part` of a container
  // standing at `level`: the container itself and its other parts count.
  std::size_t part_outside(const DeepestParts& deepest, std::size_t part, std::size_t level,
                           std::size_t outside) const {
    return std::max<std::size_t>(outside, level + 1 + deepest.besides(places_[part].depth));
  }

  void rewrite_here(const json::Value& place, const unify::PatternBindings& bindings, std::size_t level,
                    std::size_t outside, std::vector<json::Value>& results) {
    // A rewrite that reproduces the place is dropped before anything is
    // built, so identity-like rules cost no budget.
    if (reproduces(*to_, bindings, place)) return;
    if (std::max(outside, level + unify::instantiated_depth(*to_, bindings, kTemplateRules)) > kDeepestRewrite) {
      throw QuorlinError::invalid_semantic_document(std::string(kResultTooDeep));
    }
    results.push_back(unify::instantiate_template(*to_, bindings, kTemplateRules, budget_));
  }

  static const json::Value& bound_value(const json::Value& variable, const unify::PatternBindings& bindings) {
    return unify::bound_value(variable, bindings, kBindingMissing);
  }

  // Whether instantiating `templ` would give a value equal to `value`, found
  // without building it. Reaching an unbound variable fails as instantiating
  // would.
  static bool reproduces(const json::Value& templ, const unify::PatternBindings& bindings, const json::Value& value) {
    if (unify::is_pattern_variable(templ)) {
      // A variable put back where it was bound reproduces it without a look.
      const json::Value& bound = bound_value(templ, bindings);
      return &bound == &value || bound == value;
    }
    if (const json::Array* elements = templ.if_array()) {
      const json::Array* others = value.if_array();
      if (!others || others->size() != elements->size()) return false;
      for (std::size_t i = 0; i < elements->size(); ++i) {
        if (!reproduces((*elements)[i], bindings, (*others)[i])) return false;
      }
      return true;
    }
    if (const json::Object* members = templ.if_object()) {
      const json::Object* others = value.if_object();
      if (!others || others->size() != members->size()) return false;
      auto other = others->begin();
      for (const json::Member& member : *members) {
        if (member.key != other->key || !reproduces(member.value, bindings, other->value)) return false;
        ++other;
      }
      return true;
    }
    return templ == value;
  }

  // A copy of the array with element i replaced by `replacement`.
  static json::Value with_element(const json::Array& elements, std::size_t i, json::Value replacement) {
    json::Array copy;
    copy.reserve(elements.size());
    for (std::size_t j = 0; j < elements.size(); ++j) {
      if (j == i) {
        copy.push_back(std::move(replacement));
      } else {
        copy.push_back(elements[j]);
      }
    }
    return copy;
  }

  // A copy of the object with its i-th member's value replaced.
  static json::Value with_member(const json::Object& members, std::size_t i, json::Value replacement) {
    json::Members copy;
    copy.reserve(members.size());
    std::size_t j = 0;
    for (const json::Member& member : members) {
      if (j++ == i) {
        copy.push_back({member.key, std::move(replacement)});
      } else {
        copy.push_back(member);
      }
    }
    return json::Object::from_unsorted(std::move(copy));
  }

  const json::Value& node_;
  std::vector<Place> places_;
  json::ResultBudget budget_{kBudgetOperation};
  const json::Value* from_ = nullptr;
  const json::Value* to_ = nullptr;
};

// The results in ascending order of their compact texts, each text written
// once, with every result equal to the one before it dropped.
json::Value distinct_in_compact_order(std::vector<json::Value> results) {
  json::Array distinct;
  distinct.reserve(results.size());
  for (std::size_t i : canonical::compact_text_order(results)) {
    if (!distinct.empty() && distinct.back() == results[i]) continue;
    distinct.push_back(std::move(results[i]));
  }
  return distinct;
}

}  // namespace

json::Value apply_once(const json::Value& entry, const json::Value& node) {
  // A missing side is null.
  const json::Value& left = operation::member_or_null(entry, "lhs");
  const json::Value& right = operation::member_or_null(entry, "rhs");
  const bool forward = operation::flag(entry, "forward_enabled", true);
  const bool reverse = operation::is_true(entry, "reverse_enabled");

  std::vector<json::Value> results;
  if (forward || reverse) {
    Application application(node);
    if (forward) application.run(left, right, results);
    if (reverse) application.run(right, left, results);
  }
  return distinct_in_compact_order(std::move(results));
}

}  // namespace quorlin::legacy_knowledge
