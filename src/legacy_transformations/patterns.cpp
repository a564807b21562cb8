/*
 * Matches patterns against JSON values, fills templates from bindings, and offers the identifier
 * and tree-search helpers used with them. Matching and instantiation themselves are done by the
 * unify functions; the code here turns their results into JSON answers and keeps those within the
 * depth and size limits. Bindings hold pointers into the input while work is under way and become
 * copies only when an answer is built, so the inputs must stay alive and unchanged until then.
 */
#include "legacy_transformations/patterns.h"

#include <cstddef>
#include <utility>
#include <variant>
#include <vector>

#include "digest/digest.h"
#include "ir/vocabulary.h"
#include "json/limits.h"
#include "legacy_transformations/result_depth.h"
#include "unify/pattern_match.h"
#include "unify/template_instance.h"

namespace quorlin::legacy_transformations {

namespace {

constexpr std::string_view kBindingMissing = "TRANSFORMATION_PATTERN_BINDING_MISSING";
constexpr std::string_view kTemplateBudget = "template instantiation";
constexpr std::string_view kMatchBudget = "match listing";
constexpr std::string_view kIdSeparator = "-";
// Shared by both identifier functions, so an id made from a value and one made from a ready digest
// keep the same separator and digit count.
constexpr std::size_t kIdDigits = 16;

constexpr std::string_view kBindings = "bindings";
constexpr std::string_view kMatch = "match";
constexpr std::string_view kPath = "path";

// Transformation templates fold the operands of divisions and powers.
constexpr unify::TemplateRules kTemplateRules{kBindingMissing, true};

// The bindings as an object of copies of the bound values.
json::Value bindings_value(const unify::PatternBindings& bindings) {
  json::Members members;
  members.reserve(bindings.size());
  for (const auto& [name, bound] : bindings) members.push_back({json::String(name), *bound});
  return json::Object::from_unsorted(std::move(members));
}

// The members of the request's bindings object, referred to in place.
unify::PatternBindings request_bindings(const json::Value& bindings) {
  unify::PatternBindings named;
  if (const json::Object* members = bindings.if_object()) {
    // Only the names are copied; each entry points at the value inside the request, which must
    // therefore outlive the returned bindings.
    for (const json::Member& member : *members) named.emplace(std::string(member.key), &member.value);
  }
  return named;
}

// One pre-order search for the places a pattern matches, collecting match
// records as it goes. Every record is paid for before it is built.
class MatchSearch {
 public:
  // The unit spent here pays for the answer's outer array, which exists even when nothing matches.
  explicit MatchSearch(const json::Value& pattern) : pattern_(pattern) { budget_.spend(1); }

  void search(const json::Value& value) {
    // Fresh bindings for each place keep one attempt from constraining the next. A match doesn't
    // stop the descent, so an outer match is recorded before those inside it.
    unify::PatternBindings bindings;
    if (unify::match_pattern(pattern_, value, bindings)) record(bindings);
    if (const json::Array* elements = value.if_array()) {
      for (std::size_t i = 0; i < elements->size(); ++i) {
        // The path always names the place being visited, so each push is undone once its subtree
        // is finished. A match on the 1 in {"a": [5, 1]} is recorded with the path ["a", 1].
        path_.emplace_back(i);
        search((*elements)[i]);
        path_.pop_back();
      }
    } else if (const json::Object* members = value.if_object()) {
      for (const json::Member& member : *members) {
        path_.emplace_back(&member.key);
        search(member.value);
        path_.pop_back();
      }
    }
  }

  // Moves the records out, so it is to be called once, after the search has finished.
  json::Value take_records() { return std::move(records_); }

 private:
  using Step = std::variant<std::size_t, const json::String*>;

  void record(const unify::PatternBindings& bindings) {
    // The record object, its two member names and the bindings object.
    budget_.spend(1 + kBindings.size() + kPath.size() + 1);
    for (const auto& [name, bound] : bindings) {
      budget_.spend(name.size());
      // Nested matches can bind overlapping parts of the value, and each record copies its own, so
      // the copies together can far exceed the input. Paying for each one keeps that growth
      // bounded.
      budget_.spend_on_copy(*bound);
      // [{"bindings": {name: bound}}]: the bound value sits three levels down.
      require_answer_depth(3, json::nesting_depth(*bound));
    }
    budget_.spend(1);
    json::Array path;
    path.reserve(path_.size());
    for (const Step& step : path_) {
      if (const std::size_t* index = std::get_if<std::size_t>(&step)) {
        budget_.spend(1);
        path.push_back(json::Value(static_cast<unsigned long long>(*index)));
      } else {
        const json::String& key = *std::get<const json::String*>(step);
        budget_.spend(1 + key.size());
        path.push_back(key);
      }
    }
    records_.push_back(json::Object{{json::String(kBindings), bindings_value(bindings)},
                                    {json::String(kPath), std::move(path)}});
  }

  const json::Value& pattern_;
  json::ResultBudget budget_{kMatchBudget};
  // Keys are held as pointers into the searched value and copied only when a record is made, so
  // places without a match cost no string copies.
  std::vector<Step> path_;
  json::Array records_;
};

}  // namespace

json::Value pattern_match(const json::Value& pattern, const json::Value& value) {
  unify::PatternBindings bindings;
  // The bindings are returned as the matcher left them, even when "match" is false, so a caller
  // should read "match" before using them.
  const bool match = unify::match_pattern(pattern, value, bindings);
  // {"bindings": {name: bound}}: a bound value sits two levels down. Distinct
  // variables bind disjoint parts of the value, so measuring costs one walk.
  for (const auto& [name, bound] : bindings) require_answer_depth(2, json::nesting_depth(*bound));
  return json::Object{{json::String(kBindings), bindings_value(bindings)}, {json::String(kMatch), match}};
}

json::Value instantiate(const json::Value& templ, const json::Value& bindings) {
  const unify::PatternBindings named = request_bindings(bindings);
  // The depth is worked out from the template and bindings before anything is built, so an answer
  // that is too deep is refused without constructing it. Both calls must get the same rules, or
  // the measured depth could differ from that of the result.
  require_answer_depth(0, unify::instantiated_depth(templ, named, kTemplateRules));
  json::ResultBudget budget(kTemplateBudget);
  return unify::instantiate_template(templ, named, kTemplateRules, budget);
}

json::Value find_matches(const json::Value& pattern, const json::Value& value) {
  MatchSearch search(pattern);
  search.search(value);
  return search.take_records();
}

std::string stable_id(std::string_view prefix, const json::Value& value) {
  return quorlin::digest::stable_id(prefix, kIdSeparator, value, kIdDigits);
}

std::string stable_id_of_digest(std::string_view prefix, std::string_view hex_digest) {
  std::string id(prefix);
  id += kIdSeparator;
  // Takes the leading 16 digits, or the whole digest if it is shorter: prefix "rule" with a digest
  // starting "0123456789abcdef" gives "rule-0123456789abcdef".
  id += hex_digest.substr(0, kIdDigits);
  return id;
}

bool contains_op(const json::Value& value, std::string_view op) {
  if (const json::Array* elements = value.if_array()) {
    for (const json::Value& element : *elements) {
      if (contains_op(element, op)) return true;
    }
  } else if (const json::Object* members = value.if_object()) {
    const json::String* operation = members->find_string(ir::member::op);
    if (operation && *operation == op) return true;
    // Every member is searched, not just operands, so an operation nested anywhere below counts.
    // Scalars contain none.
    for (const json::Member& member : *members) {
      if (contains_op(member.value, op)) return true;
    }
  }
  return false;
}

bool contains_derivative(const json::Value& value, const json::Value& order) {
  if (const json::Array* elements = value.if_array()) {
    for (const json::Value& element : *elements) {
      if (contains_derivative(element, order)) return true;
    }
  } else if (const json::Object* members = value.if_object()) {
    const json::String* operation = members->find_string(ir::member::op);
    const json::Value* node_order = members->find(ir::member::order);
    // Operation and order must sit on the same node, and orders aren't added up: a first-order
    // Derivative inside another doesn't count as order 2.
    if (operation && *operation == ir::op::Derivative && node_order && *node_order == order) return true;
    for (const json::Member& member : *members) {
      if (contains_derivative(member.value, order)) return true;
    }
  }
  return false;
}

}  // namespace quorlin::legacy_transformations
