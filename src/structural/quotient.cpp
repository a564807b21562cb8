#include "structural/quotient.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "canonical/compact_order.h"
#include "ir/literal.h"
#include "ir/node.h"
#include "ir/vocabulary.h"
#include "json/text.h"
#include "structural/path.h"

namespace quorlin::structural {

namespace {


constexpr std::string_view kStatus = "status";
constexpr std::string_view kRepresentative = "representative";
constexpr std::string_view kWitness = "witness";

constexpr std::string_view kBoundNamePrefix = "#b";
constexpr char kBoundNameMark = '#';
constexpr std::string_view kAssociativeFact = "associative:";
constexpr std::string_view kCommutativeFact = "commutative:";

constexpr std::string_view kOperation = "quotient normalization";

// Members that only record how or where a node was written down; they are
// left out of every normalized object except a bound occurrence, which is
// copied as it stands.
constexpr std::array<std::string_view, 18> kRepresentationMembers = {
    "source",          "origin",         "origins",          "node_id",         "source_span",
    "source_spans",    "temporary_id",   "literal_text",     "operator_span",   "callable_span",
    "keyword_spans",   "provenance_id",  "expression_id",    "original_text",   "argument_spans",
    "condition_span",  "source_node_ids", "numeral_representation",
};

// Whether the member is a Constant's text writing an integer its value is
// not (one beyond 64 bits beside the double nearest it): the Constant stands
// for that integer, so the text is kept as its canonical form keeps it.
bool writes_integer_meant(const json::Object& node, std::string_view operation, const json::Member& member) {
  return member.key == ir::member::literal_text && operation == ir::op::Constant &&
         ir::integer_text_beyond_value(node) != nullptr;
}

// Run starts of a list in which each operand is a run of its own.
std::vector<std::size_t> one_run_each(std::size_t operands) {
  std::vector<std::size_t> runs(operands);
  std::iota(runs.begin(), runs.end(), std::size_t{0});
  return runs;
}

json::Value* args_array(json::Members& members) {
  for (json::Member& member : members) {
    if (member.key == ir::member::args) return member.value.is_array() ? &member.value : nullptr;
  }
  return nullptr;
}

static_assert(std::ranges::all_of(ir::kScopingMembers,
                                  [](std::string_view key) { return key.front() == 'b' || key.front() == 'v'; }),
              "the scan for members naming variables skips keys by their first byte");

// What a BoundVariable of one spelling refers to, innermost binder last.
using Meanings = std::vector<std::string>;

// The variables one node brings into scope, in force while its body is
// normalized and out of force while its bounds and starting value are. Nodes below have left
// by the time the node moves on to another member, so its own meanings are
// the last of each spelling's whenever it changes them. Most nodes bind
// nothing, so an empty one costs next to nothing to make.
class Bindings {
 public:
  // `positional_name` is the renamed variable's new name, which must outlive
  // the bindings; nullptr for a variable that keeps its spelling.
  void add(Meanings& meanings, const std::string* positional_name) {
    entries_[count_++] = {&meanings, positional_name};
  }

  bool any() const { return count_ > 0; }

  void put_in_force(bool in_force) {
    if (in_force_ == in_force) return;
    in_force_ = in_force;
    for (std::size_t i = 0; i < count_; ++i) {
      if (!in_force) {
        entries_[i].meanings->pop_back();
      } else if (entries_[i].positional_name) {
        entries_[i].meanings->push_back(*entries_[i].positional_name);
      } else {
        entries_[i].meanings->emplace_back();
      }
    }
  }

 private:
  struct Entry {
    Meanings* meanings;
    const std::string* positional_name;
  };
  std::array<Entry, ir::kScopingMembers.size()> entries_;
  std::size_t count_ = 0;
  bool in_force_ = false;
};

// One normalization: the walk's position, the binders in scope and the
// witness being filled. The path is one buffer, extended on the way down and
// cut back on the way up.
class QuotientNormalizer {
 public:
  QuotientNormalizer(const StructuralFacts& facts, IsomorphismWitness& witness, json::ResultBudget& budget)
      : facts_(facts), witness_(witness), budget_(budget) {}

  json::Value normalize(const json::Value& value) {
    switch (value.kind()) {
      case json::Kind::Number: return json::Value(ir::integral_number(value.as_number()));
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
    const std::string_view operation = ir::operation_of(node);
    const json::String* name = node.find_string(ir::member::name);
    if (operation == ir::op::BoundVariable && name) {
      if (const std::string* renamed = bound_name(*name)) return bound_occurrence(node, *name, *renamed);
    }

    // The members naming variables, in the order of ir::kScopingMembers,
    // found in one pass. Their names begin with "b" or "v", which settles
    // most members at their first byte.
    std::array<const json::Member*, ir::kScopingMembers.size()> naming{};
    for (const json::Member& member : node) {
      const std::string_view key = member.key.view();
      if (key.empty() || (key.front() != 'b' && key.front() != 'v')) continue;
      for (std::size_t i = 0; i < naming.size(); ++i) {
        if (key == ir::kScopingMembers[i]) naming[i] = &member;
      }
    }
    const std::string_view binder_key = ir::binder_member(operation, naming[0] != nullptr, naming[1] != nullptr);

    // The binder is numbered before any of its members is visited, so an
    // outer binder gets a smaller number than the binders inside it. Every
    // variable the node names is in force in its body: the renamed one under
    // its positional name, the others (a parsed integral's "bound_variable")
    // under their own spelling, shadowing any enclosing binder's. Its bounds,
    // index domain and the value a fold or reduction starts from are read in
    // the enclosing scope (ir::read_outside_binder_scope).
    std::string positional_name;
    Bindings bindings;
    const json::String* declared = nullptr;
    for (const json::Member* member : naming) {
      if (!member) continue;
      if (member->key == binder_key) {
        declared = member->value.if_string();
      } else if (const json::String* spelling = member->value.if_string()) {
        bindings.add(scope_[*spelling], nullptr);
      }
    }
    if (declared) {
      positional_name = std::string(kBoundNamePrefix) + std::to_string(counter_++);
      bindings.add(scope_[*declared], &positional_name);
      witness_.binder_mapping.insert_or_assign(*declared, positional_name);
    }

    json::Members members;
    members.reserve(node.size());
    for (const json::Member& member : node) {
      if (std::ranges::find(kRepresentationMembers, member.key.view()) != kRepresentationMembers.end() &&
          !writes_integer_meant(node, operation, member)) {
        witness_.ignored_representation_metadata.insert(member.key);
      } else if (!binder_key.empty() && member.key == binder_key) {
        members.push_back({member.key, json::Value(positional_name)});
      } else if (operation == ir::op::BoundVariable && name && member.key == ir::member::name) {
        // Bound by no renamed binder: the spelling stays, kept apart from
        // the positional names.
        members.push_back({member.key, json::Value(ir::unrenamed_bound_name(*name, kBoundNameMark))});
      } else {
        if (bindings.any() && (member.value.is_object() || member.value.is_array())) {
          bindings.put_in_force(!ir::read_outside_binder_scope(operation, member.key));
        }
        PathStep step(path_, member.key);
        members.push_back({member.key, normalize(member.value)});
      }
    }
    bindings.put_in_force(false);

    if (json::Value* args = args_array(members)) {
      json::Array& operands = args->as_array();
      const bool commutative = facts_.commutative_operators.contains(operation);
      // Each operand starts a run of operands known to be in order, unless
      // flattening splices in a run that was ordered below.
      std::vector<std::size_t> runs;
      if (facts_.associative_operators.contains(operation)) {
        runs = flatten(operation, operands);
      } else if (commutative) {
        runs = one_run_each(operands.size());
      }
      if (commutative) order_operands(operation, operands, runs);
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

  // The positional name of a bound variable, or nullptr when no binder
  // encloses it or the innermost one of its spelling is not renamed.
  const std::string* bound_name(const std::string& name) const {
    auto binding = scope_.find(name);
    if (binding == scope_.end() || binding->second.empty() || binding->second.back().empty()) return nullptr;
    return &binding->second.back();
  }

  // Splices into the operand list the operands of each operand that applies
  // the same operation. One level is enough: operands were normalized first,
  // so they are already flat. A change of length is what the witness records,
  // so an application with one operand is spliced silently. Returns where
  // each run of the new list starts: a spliced operand list is one run, any
  // other operand a run of its own.
  std::vector<std::size_t> flatten(std::string_view operation, json::Array& args) {
    // The operand list of each operand that applies the same operation.
    std::vector<json::Array*> spliced(args.size(), nullptr);
    std::size_t flat_size = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
      json::Object* inner = args[i].if_object();
      const json::String* inner_op = inner ? inner->find_string(ir::member::op) : nullptr;
      json::Value* inner_args = inner_op && *inner_op == operation ? inner->find(ir::member::args) : nullptr;
      if (inner_args && inner_args->is_array()) spliced[i] = &inner_args->as_array();
      flat_size += spliced[i] ? spliced[i]->size() : 1;
    }
    // A chain nested through its first operand, as a + b + c parses, hands
    // its whole list up: taking it over costs nothing per operand beneath.
    json::Array flat;
    std::vector<std::size_t> runs;
    runs.reserve(args.size());
    std::size_t first = 0;
    if (!args.empty() && spliced[0]) {
      flat = std::move(*spliced[0]);
      if (!flat.empty()) runs.push_back(0);
      first = 1;
    }
    flat.reserve(flat_size);
    for (std::size_t i = first; i < args.size(); ++i) {
      if (!spliced[i]) {
        runs.push_back(flat.size());
        flat.push_back(std::move(args[i]));
      } else if (!spliced[i]->empty()) {
        // An application without operands adds nothing, so no run.
        runs.push_back(flat.size());
        for (json::Value& operand : *spliced[i]) flat.push_back(std::move(operand));
      }
    }
    if (flat.size() != args.size()) {
      budget_.spend(path_.size() + 1);
      witness_.association_changes.push_back(path_);
      witness_.required_facts.insert(std::string(kAssociativeFact) + std::string(operation));
    }
    args = std::move(flat);
    // A spliced list is in order when this operation is commutative too: it
    // was ordered when its own node was normalized. A bound occurrence is
    // copied without normalizing, so for that operation nothing is known.
    if (operation == ir::op::BoundVariable) return one_run_each(args.size());
    return runs;
  }

  // Puts the operands in the order of their compact texts, stably, and
  // records the permutation when anything moved. `runs` are the starts of
  // runs already in that order; in a flattened chain most of the list is one
  // such run, so the runs are merged rather than the whole list re-sorted.
  void order_operands(std::string_view operation, json::Array& args, const std::vector<std::size_t>& runs) {
    if (args.size() < 2) return;
    // In order when every run ends at or below the start of the next.
    bool ordered = true;
    for (std::size_t i = 1; i < runs.size() && ordered; ++i) {
      ordered = canonical::compare_compact_text(args[runs[i] - 1], args[runs[i]]) <= 0;
    }
    if (ordered) return;

    // Something moves, so the witness lists both orders: paid for before the
    // texts are written and the runs merged.
    budget_.spend(path_.size() + 2 * args.size() + 1);
    std::vector<std::string> texts(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) json::write_compact(texts[i], args[i]);
    std::vector<std::uint64_t> order(args.size());
    std::iota(order.begin(), order.end(), std::uint64_t{0});
    merge_runs(order, runs, texts);

    json::Array sorted;
    sorted.reserve(args.size());
    for (std::uint64_t position : order) sorted.push_back(std::move(args[position]));
    args = std::move(sorted);

    std::vector<std::uint64_t> original(order.size());
    std::iota(original.begin(), original.end(), std::uint64_t{0});
    witness_.operand_permutations.push_back(OperandPermutation{path_, std::move(original), std::move(order)});
    witness_.required_facts.insert(std::string(kCommutativeFact) + std::string(operation));
  }

  // Merges neighbouring runs pairwise until one is left. Merging is stable
  // and takes the earlier run's operand first among equal texts, so the
  // result is the stable sort of the whole list by text.
  static void merge_runs(std::vector<std::uint64_t>& order, std::vector<std::size_t> runs,
                         const std::vector<std::string>& texts) {
    auto by_text = [&texts](std::uint64_t a, std::uint64_t b) { return texts[a] < texts[b]; };
    auto at = [&order](std::size_t position) { return order.begin() + static_cast<std::ptrdiff_t>(position); };
    while (runs.size() > 1) {
      std::vector<std::size_t> merged;
      merged.reserve(runs.size() / 2 + 1);
      for (std::size_t i = 0; i < runs.size(); i += 2) {
        merged.push_back(runs[i]);
        if (i + 1 == runs.size()) break;
        std::size_t end = i + 2 < runs.size() ? runs[i + 2] : order.size();
        std::inplace_merge(at(runs[i]), at(runs[i + 1]), at(end), by_text);
      }
      runs = std::move(merged);
    }
  }

  const StructuralFacts& facts_;
  IsomorphismWitness& witness_;
  json::ResultBudget& budget_;
  // Shared by the whole walk: each binder takes the next number.
  std::uint64_t counter_ = 0;
  std::string path_;
  // Each bound name as written, with the positional names the enclosing
  // binders gave it, innermost last; an empty name where a binder that is not
  // renamed shadows it. Entries stay when they empty, so the addresses a
  // binder holds stay valid.
  NameMap<Meanings> scope_;
};

}  // namespace

std::string_view normalization_status_name(NormalizationStatus status) { return json::enum_name(status); }

QuotientNormalizationResult quotient_normalize(const json::Value& expression, const StructuralFacts& facts) {
  json::ResultBudget budget(kOperation);
  return quotient_normalize(expression, facts, budget);
}

QuotientNormalizationResult quotient_normalize(const json::Value& expression, const StructuralFacts& facts,
                                               json::ResultBudget& budget) {
  QuotientNormalizationResult result;
  result.witness = IsomorphismWitness::comparison_aid();
  result.representative = QuotientNormalizer(facts, result.witness, budget).normalize(expression);
  // JSON equality: an integer never equals a double, so 2.0 made 2 counts.
  result.status = result.representative == expression ? NormalizationStatus::StructurallyIdentical
                                                       : NormalizationStatus::QuotientNormalized;
  return result;
}

json::Value to_json(QuotientNormalizationResult result) {
  json::Members members;
  members.push_back({std::string(kRepresentative), std::move(result.representative)});
  members.push_back({std::string(kStatus), json::Value(normalization_status_name(result.status))});
  members.push_back({std::string(kWitness), to_json(std::move(result.witness))});
  return json::Object::from_unsorted(std::move(members));
}

}  // namespace quorlin::structural

namespace quorlin::json {

EnumSchema<structural::NormalizationStatus> Codec<structural::NormalizationStatus>::describe() {
  using S = structural::NormalizationStatus;
  return {
      {S::StructurallyIdentical, "STRUCTURALLY_IDENTICAL"},
      {S::QuotientNormalized, "QUOTIENT_NORMALIZED"},
  };
}

}  // namespace quorlin::json
