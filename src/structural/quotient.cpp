#include "structural/quotient.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "canonical/canonical.h"
#include "canonical/compact_order.h"
#include "ir/vocabulary.h"
#include "structural/path.h"

namespace quorlin::structural {

namespace {

constexpr std::string_view kStructurallyIdentical = "STRUCTURALLY_IDENTICAL";
constexpr std::string_view kQuotientNormalized = "QUOTIENT_NORMALIZED";

constexpr std::string_view kStatus = "status";
constexpr std::string_view kRepresentative = "representative";
constexpr std::string_view kWitness = "witness";

constexpr std::string_view kBoundNamePrefix = "#b";
constexpr std::string_view kAssociativeFact = "associative:";
constexpr std::string_view kCommutativeFact = "commutative:";

// Members that only record how or where a node was written down; they are
// left out of every normalized object except a bound occurrence, which is
// copied as it stands.
constexpr std::array<std::string_view, 18> kRepresentationMembers = {
    "source",          "origin",         "origins",          "node_id",         "source_span",
    "source_spans",    "temporary_id",   "literal_text",     "operator_span",   "callable_span",
    "keyword_spans",   "provenance_id",  "expression_id",    "original_text",   "argument_spans",
    "condition_span",  "source_node_ids", "numeral_representation",
};

// Operations on which "variable" names the bound variable when there is no
// "bound_index".
constexpr std::array<std::string_view, 3> kVariableBinders = {
    ir::op::Lambda, ir::op::Derivative, ir::op::Integral,
};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// The string value of a member, or nothing.
const std::string* string_member(const json::Object& node, std::string_view key) {
  const json::Value* value = node.find(key);
  return value ? value->if_string() : nullptr;
}

json::Value* args_array(std::vector<json::Member>& members) {
  for (json::Member& member : members) {
    if (member.key == ir::member::args) return member.value.is_array() ? &member.value : nullptr;
  }
  return nullptr;
}

// One normalization: the walk's position, the binders in scope and the
// witness being filled. The path is one buffer, extended on the way down and
// cut back on the way up.
class QuotientNormalizer {
 public:
  QuotientNormalizer(const StructuralFacts& facts, IsomorphismWitness& witness)
      : facts_(facts), witness_(witness) {}

  json::Value normalize(const json::Value& value) {
    switch (value.kind()) {
      case json::Kind::Number: return json::Value(canonical_number(value.as_number()));
      case json::Kind::Array: return normalize_array(value.as_array());
      case json::Kind::Object: return normalize_object(value.as_object());
      default: return value;
    }
  }

 private:
  json::Value normalize_array(const json::Array& array) {
    json::Array elements;
    elements.reserve(array.size());
    for (std::size_t i = 0; i < array.size(); ++i) {
      PathStep step(path_, i);
      elements.push_back(normalize(array[i]));
    }
    return elements;
  }

  json::Value normalize_object(const json::Object& node) {
    const std::string* op = string_member(node, ir::member::op);
    const std::string* name = string_member(node, ir::member::name);
    if (op && *op == ir::op::BoundVariable && name) {
      if (const std::string* renamed = bound_name(*name)) return bound_occurrence(node, *name, *renamed);
    }
    const std::string_view operation = op ? std::string_view(*op) : std::string_view();

    std::string_view binder_key;
    if (node.contains(ir::member::bound_index)) {
      binder_key = ir::member::bound_index;
    } else if (listed(kVariableBinders, operation) && node.contains(ir::member::variable)) {
      binder_key = ir::member::variable;
    }

    // The binder is numbered before any of its members is visited, so an
    // outer binder gets a smaller number than the binders inside it, and its
    // new name is in force for every member.
    const std::string* declared = binder_key.empty() ? nullptr : string_member(node, binder_key);
    std::string positional_name;
    if (declared) {
      positional_name = std::string(kBoundNamePrefix) + std::to_string(counter_++);
      scope_[*declared].push_back(positional_name);
      witness_.binder_mapping.insert_or_assign(*declared, positional_name);
    }

    std::vector<json::Member> members;
    members.reserve(node.size());
    for (const json::Member& member : node) {
      if (listed(kRepresentationMembers, member.key)) {
        witness_.ignored_representation_metadata.insert(member.key);
      } else if (!binder_key.empty() && member.key == binder_key) {
        members.push_back({member.key, json::Value(positional_name)});
      } else {
        PathStep step(path_, member.key);
        members.push_back({member.key, normalize(member.value)});
      }
    }

    if (declared) {
      auto binding = scope_.find(*declared);
      binding->second.pop_back();
      if (binding->second.empty()) scope_.erase(binding);
    }

    if (json::Value* args = args_array(members)) {
      if (facts_.associative_operators.contains(operation)) flatten(operation, args->as_array());
      if (facts_.commutative_operators.contains(operation)) order_operands(operation, args->as_array());
    }
    // Members were visited in ascending key order, so they stay sorted.
    return json::Object::from_unsorted(std::move(members));
  }

  // A BoundVariable whose name an enclosing binder declares: only the name
  // changes; everything else, representation members included, is copied.
  json::Value bound_occurrence(const json::Object& node, const std::string& name,
                               const std::string& renamed) {
    witness_.index_mapping.insert_or_assign(name, renamed);
    json::Object copy = node;
    copy.insert_or_assign(std::string(ir::member::name), json::Value(renamed));
    return copy;
  }

  const std::string* bound_name(const std::string& name) const {
    auto binding = scope_.find(name);
    return binding == scope_.end() ? nullptr : &binding->second.back();
  }

  // Splices into the operand list the operands of each operand that applies
  // the same operation. One level is enough: operands were normalized first,
  // so they are already flat. A change of length is what the witness records,
  // so an application with one operand is spliced silently.
  void flatten(std::string_view operation, json::Array& args) {
    json::Array flat;
    flat.reserve(args.size());
    for (json::Value& operand : args) {
      json::Object* inner = operand.if_object();
      const std::string* inner_op = inner ? string_member(*inner, ir::member::op) : nullptr;
      json::Value* inner_args = inner_op && *inner_op == operation ? inner->find(ir::member::args) : nullptr;
      if (inner_args && inner_args->is_array()) {
        for (json::Value& spliced : inner_args->as_array()) flat.push_back(std::move(spliced));
      } else {
        flat.push_back(std::move(operand));
      }
    }
    if (flat.size() != args.size()) {
      witness_.association_changes.push_back(path_);
      witness_.required_facts.insert(std::string(kAssociativeFact) + std::string(operation));
    }
    args = std::move(flat);
  }

  // Puts the operands in the order of their compact texts, stably, and
  // records the permutation when anything moved.
  void order_operands(std::string_view operation, json::Array& args) {
    if (args.size() < 2) return;
    std::vector<std::uint64_t> order(args.size());
    std::iota(order.begin(), order.end(), std::uint64_t{0});
    std::stable_sort(order.begin(), order.end(), [&args](std::uint64_t a, std::uint64_t b) {
      return compare_compact_text(args[a], args[b]) < 0;
    });
    if (std::is_sorted(order.begin(), order.end())) return;

    json::Array sorted;
    sorted.reserve(args.size());
    for (std::uint64_t position : order) sorted.push_back(std::move(args[position]));
    args = std::move(sorted);

    std::vector<std::uint64_t> original(order.size());
    std::iota(original.begin(), original.end(), std::uint64_t{0});
    witness_.operand_permutations.push_back(OperandPermutation{path_, std::move(original), std::move(order)});
    witness_.required_facts.insert(std::string(kCommutativeFact) + std::string(operation));
  }

  const StructuralFacts& facts_;
  IsomorphismWitness& witness_;
  // Shared by the whole walk: each binder takes the next number.
  std::uint64_t counter_ = 0;
  std::string path_;
  // Each bound name as written, with the positional names the enclosing
  // binders gave it, innermost last.
  NameMap<std::vector<std::string>> scope_;
};

}  // namespace

std::string_view normalization_status_name(NormalizationStatus status) {
  return status == NormalizationStatus::StructurallyIdentical ? kStructurallyIdentical : kQuotientNormalized;
}

QuotientNormalizationResult quotient_normalize(const json::Value& expression, const StructuralFacts& facts) {
  QuotientNormalizationResult result;
  result.witness = IsomorphismWitness::comparison_aid();
  result.representative = QuotientNormalizer(facts, result.witness).normalize(expression);
  // JSON equality: an integer never equals a double, so 2.0 made 2 counts.
  result.status = result.representative == expression ? NormalizationStatus::StructurallyIdentical
                                                       : NormalizationStatus::QuotientNormalized;
  return result;
}

json::Value to_json(QuotientNormalizationResult result) {
  std::vector<json::Member> members;
  members.push_back({std::string(kRepresentative), std::move(result.representative)});
  members.push_back({std::string(kStatus), json::Value(normalization_status_name(result.status))});
  members.push_back({std::string(kWitness), to_json(std::move(result.witness))});
  return json::Object::from_unsorted(std::move(members));
}

}  // namespace quorlin::structural
