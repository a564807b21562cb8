#include "canonical/canonical.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "canonical/compact_order.h"
#include "digest/digest.h"
#include "ir/node.h"
#include "ir/vocabulary.h"
#include "json/text.h"

namespace quorlin {

namespace {

// Members naming where something came from.
constexpr std::array<std::string_view, 17> kSourceLocationKeys = {
    "line",          "source",         "origin",         "column",          "origins",
    "location",      "provenance",     "source_span",    "source_spans",    "operator_span",
    "callable_span", "keyword_spans",  "source_origin",  "argument_spans",  "condition_span",
    "source_node_ids", "source_correspondence",
};

// Members naming how something was written.
constexpr std::array<std::string_view, 10> kRepresentationKeys = {
    "radix",          "literal_text",          "lowered_from",          "original_text",
    "reduction_order", "resolution_trace",     "shape_constraints",     "mathematical_semantic",
    "alignment_constraints", "numeral_representation",
};

// Operations whose operands are reordered; no other operation's are.
constexpr std::array<std::string_view, 7> kCommutativeOperations = {
    ir::op::Add,      ir::op::BitOr,     ir::op::BitAnd,    ir::op::BitXor,
    ir::op::Multiply, ir::op::LogicalOr, ir::op::LogicalAnd,
};

constexpr std::string_view kBoundPrefix = "_b";
constexpr std::string_view kFreePrefix = "_v";

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view key) {
  return std::find(list.begin(), list.end(), key) != list.end();
}

// Walks the value depth first with an explicit stack rather than by
// recursion, so values nested deeper than the call stack could hold (built in
// code, such as a long sum parsed from TeX) are canonicalized all the same.
class Canonicalizer {
 public:
  explicit Canonicalizer(const CanonicalOptions& options) : options_(options) {}

  json::Value walk(const json::Value& root) {
    std::optional<json::Value> result;
    if (!open(root, result)) return std::move(*result);
    while (true) {
      Frame& frame = stack_.back();
      if (const json::Value* child = next_child(frame)) {
        std::optional<json::Value> leaf;
        if (!open(*child, leaf)) stack_.back().add(std::move(*leaf));
        continue;
      }
      json::Value built = close(frame);
      stack_.pop_back();
      if (stack_.empty()) return built;
      stack_.back().add(std::move(built));
    }
  }

 private:
  // What a node is and what it binds, fixed on entry.
  struct NodeFacts {
    std::string_view op;
    std::string_view binder_key;              // empty: binds nothing
    const std::string* bound_name = nullptr;  // the bound name as written, when renamed
    std::uint64_t bound_number = 0;
    // A BoundVariable's new name, as the scope the node received maps it.
    std::optional<std::string> bound_variable_name;
  };

  // An array or object being built.
  struct Frame {
    explicit Frame(const json::Value& value) : input(&value) {}

    const json::Value* input;
    std::size_t next = 0;  // the next element or member to visit
    NodeFacts facts;
    json::Array elements;
    json::Members members;  // the last one waits for its value while it is walked

    void add(json::Value value) {
      if (input->is_array()) {
        elements.push_back(std::move(value));
      } else {
        members.back().value = std::move(value);
      }
    }
  };

  // Canonicalizes a scalar into `leaf` and returns false, or enters an array
  // or object by pushing its frame and returns true.
  bool open(const json::Value& value, std::optional<json::Value>& leaf) {
    switch (value.kind()) {
      case json::Kind::Number: leaf = json::Value(ir::integral_number(value.as_number())); return false;
      case json::Kind::Array:
        stack_.emplace_back(value);
        stack_.back().elements.reserve(value.as_array().size());
        return true;
      case json::Kind::Object:
        stack_.emplace_back(value);
        stack_.back().members.reserve(value.as_object().size());
        stack_.back().facts = enter(value.as_object());
        return true;
      default: leaf = value; return false;
    }
  }

  // The next element or member value to walk, or nullptr when the frame is
  // complete. Object members are visited in ascending key order; stripped
  // members are skipped unvisited, so nothing inside them takes a number, and
  // renamed names are settled here without a walk.
  const json::Value* next_child(Frame& frame) {
    if (const json::Array* array = frame.input->if_array()) {
      return frame.next < array->size() ? &(*array)[frame.next++] : nullptr;
    }
    const json::Object& object = frame.input->as_object();
    while (frame.next < object.size()) {
      const json::Member& member = *(object.begin() + static_cast<std::ptrdiff_t>(frame.next++));
      if (stripped(member.key)) continue;
      if (std::optional<json::Value> renamed = rename(frame.facts, member)) {
        frame.members.push_back({member.key, std::move(*renamed)});
        continue;
      }
      frame.members.push_back({member.key, json::Value()});
      return &member.value;
    }
    return nullptr;
  }

  json::Value close(Frame& frame) {
    if (frame.input->is_array()) return json::Value(std::move(frame.elements));
    leave(frame.facts);
    if (options_.sort_commutative_arguments && listed(kCommutativeOperations, frame.facts.op)) {
      sort_operands(frame.members);
    }
    // Members were visited in ascending key order, so they stay sorted.
    return json::Value(json::Object::from_unsorted(std::move(frame.members)));
  }

  bool stripped(std::string_view key) const {
    return (options_.strip_source_locations && listed(kSourceLocationKeys, key)) ||
           (options_.strip_representation_details && listed(kRepresentationKeys, key));
  }

  // Reads the node's operation and binder. A binder is numbered here, on
  // entry, before any of its members, and its new name is in force for all of
  // them: body, bounds and index domain alike.
  NodeFacts enter(const json::Object& node) {
    NodeFacts facts;
    facts.op = ir::operation_of(node);
    facts.binder_key = ir::binder_member(node, facts.op);
    if (!options_.rename_variables) return facts;

    // Looked up before this node's own binding: a BoundVariable's name means
    // what the enclosing binders made of it.
    const std::string* name = node.find_string(ir::member::name);
    if (facts.op == ir::op::BoundVariable && name) facts.bound_variable_name = bound_name(*name);
    if (!facts.binder_key.empty()) {
      facts.bound_name = node.find_string(facts.binder_key);
      if (facts.bound_name) {
        facts.bound_number = bound_counter_++;
        bound_scope_[*facts.bound_name].push_back(numbered(kBoundPrefix, facts.bound_number));
      }
    }
    return facts;
  }

  void leave(const NodeFacts& facts) {
    if (!facts.bound_name) return;
    auto scope = bound_scope_.find(*facts.bound_name);
    scope->second.pop_back();
    if (scope->second.empty()) bound_scope_.erase(scope);
  }

  // The member's new value when it names a variable that is renamed.
  std::optional<json::Value> rename(const NodeFacts& facts, const json::Member& member) {
    if (!options_.rename_variables) return std::nullopt;
    if (facts.bound_name && member.key == facts.binder_key) {
      return json::Value(numbered(kBoundPrefix, facts.bound_number));
    }
    if (member.key != ir::member::name || !member.value.is_string()) return std::nullopt;
    if (facts.bound_variable_name) return json::Value(*facts.bound_variable_name);
    if ((facts.op == ir::op::FreeVariable || facts.op == ir::op::IndexedValue) && !options_.keep_free_names) {
      // Numbered when reached, so the walk order fixes the numbers.
      return json::Value(free_name(member.value.as_string()));
    }
    return std::nullopt;
  }

  static std::string numbered(std::string_view prefix, std::uint64_t number) {
    return std::string(prefix) + std::to_string(number);
  }

  std::string free_name(const std::string& name) {
    auto found = free_names_.find(name);
    if (found != free_names_.end()) return found->second;
    std::string renamed = numbered(kFreePrefix, free_counter_++);
    free_names_.emplace(name, renamed);
    return renamed;
  }

  // The new name of a bound variable in the current scope, or the name
  // unchanged when no enclosing binder maps it.
  std::string bound_name(const std::string& name) const {
    auto found = bound_scope_.find(name);
    if (found == bound_scope_.end()) return name;
    return found->second.back();
  }

  // Operands ordered by their (already canonical) compact texts; stable, so
  // operands with equal texts keep their order.
  static void sort_operands(json::Members& members) {
    for (json::Member& member : members) {
      if (member.key != ir::member::args || !member.value.is_array()) continue;
      sort_by_compact_text(member.value.as_array());
    }
  }

  const CanonicalOptions& options_;
  std::vector<Frame> stack_;
  // Each bound name as written, with the new names given by the binders that
  // enclose the current node and bind it, innermost last.
  std::map<std::string, std::vector<std::string>, std::less<>> bound_scope_;
  // Free names as written and their new names, one table for the whole walk.
  std::map<std::string, std::string, std::less<>> free_names_;
  std::uint64_t bound_counter_ = 0;
  std::uint64_t free_counter_ = 0;
};

}  // namespace

json::Value canonicalize(const json::Value& value, const CanonicalOptions& options) {
  return Canonicalizer(options).walk(value);
}

std::string semantic_hash(const json::Value& value, const CanonicalOptions& options) {
  return sha256_hex(json::to_compact(canonicalize(value, options)));
}

bool semantic_equal(const json::Value& a, const json::Value& b) {
  return canonicalize(a) == canonicalize(b);
}

bool semantic_equal_keeping_free_names(const json::Value& a, const json::Value& b) {
  CanonicalOptions options;
  options.keep_free_names = true;
  return canonicalize(a, options) == canonicalize(b, options);
}

}  // namespace quorlin
