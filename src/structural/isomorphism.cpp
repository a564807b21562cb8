#include "structural/isomorphism.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ir/vocabulary.h"
#include "operation/kernel_operation.h"
#include "structural/path.h"
#include "structural/quotient.h"

namespace quorlin::structural {

namespace {


constexpr std::string_view kStatus = "status";
constexpr std::string_view kLeftRepresentative = "left_representative";
constexpr std::string_view kRightRepresentative = "right_representative";
constexpr std::string_view kWitness = "witness";
constexpr std::string_view kComparisonMayProceed = "comparison_may_proceed";
constexpr std::string_view kEstablishesMathematicalEquality = "establishes_mathematical_equality";

// Justifications and blocked reasons, each followed by "{left}:{right}".
constexpr std::string_view kExplicitJustification = "explicit_symbol_mapping:";
constexpr std::string_view kTypedJustification = "typed_symbol_correspondence:";
constexpr std::string_view kTypeUnresolved = "SYMBOL_TYPE_UNRESOLVED:";

constexpr std::string_view kOperation = "structural isomorphism";

enum class Outcome { Isomorphic, NotIsomorphic, Unresolved };

std::string pair_text(std::string_view prefix, const std::string& left, const std::string& right) {
  std::string text(prefix);
  text += left;
  text += ':';
  text += right;
  return text;
}

// The nodes whose "name" is a symbol that may correspond to another.
bool is_symbol_operation(std::string_view operation) {
  return operation == ir::op::FreeVariable || operation == ir::op::IndexedValue;
}

// A symbol's name: the string value of "name", else the empty text.
std::string symbol_name(const json::Object& node) {
  return std::string(operation::string_member_or(node, ir::member::name));
}

bool same_member_names(const json::Object& left, const json::Object& right) {
  if (left.size() != right.size()) return false;
  for (auto l = left.begin(), r = right.begin(); l != left.end(); ++l, ++r) {
    if (l->key != r->key) return false;
  }
  return true;
}

// One comparison of two representatives. The path is one buffer, extended on
// the way down and cut back on the way up.
class Comparison {
 public:
  Comparison(const StructuralFacts& facts, IsomorphismWitness& witness, json::ResultBudget& budget)
      : facts_(facts), witness_(witness), budget_(budget) {}

  // Compares two representatives from the root and records the positions
  // found to correspond in the witness's node mapping.
  Outcome run(const json::Value& left, const json::Value& right) {
    Outcome outcome = compare(left, right);
    // Sorted once and inserted in ascending order, each entry costs no search
    // of the growing map. Every position has one path, so they are distinct.
    std::sort(corresponding_.begin(), corresponding_.end());
    for (std::string& path : corresponding_) {
      std::string same = path;
      witness_.node_mapping.emplace_hint(witness_.node_mapping.end(), std::move(path), std::move(same));
    }
    corresponding_.clear();
    return outcome;
  }

 private:
  // Visits array elements by index and object members by ascending name, a
  // node's symbol before its other members; the first position that is not
  // isomorphic decides, and what was recorded before it stays.
  Outcome compare(const json::Value& left, const json::Value& right) {
    if (left == right) {
      Outcome outcome = hold_identical_symbols(left);
      if (outcome == Outcome::Isomorphic) correspond();
      return outcome;
    }
    if (const json::Array* left_elements = left.if_array()) {
      const json::Array* right_elements = right.if_array();
      if (!right_elements || right_elements->size() != left_elements->size()) return Outcome::NotIsomorphic;
      for (std::size_t i = 0; i < left_elements->size(); ++i) {
        PathStep step(path_, i);
        Outcome outcome = compare((*left_elements)[i], (*right_elements)[i]);
        if (outcome != Outcome::Isomorphic) return outcome;
      }
      return Outcome::Isomorphic;
    }
    const json::Object* left_node = left.if_object();
    const json::Object* right_node = right.if_object();
    if (left_node && right_node) return compare_nodes(*left_node, *right_node);
    return Outcome::NotIsomorphic;
  }

  Outcome compare_nodes(const json::Object& left, const json::Object& right) {
    // Two non-string "op" values count as no operation here and are compared
    // below as ordinary members.
    const json::String* left_op = left.find_string(ir::member::op);
    const json::String* right_op = right.find_string(ir::member::op);
    if (right_op ? !left_op || *left_op != *right_op : left_op != nullptr) return Outcome::NotIsomorphic;

    const bool symbol = right_op && is_symbol_operation(*right_op);
    if (symbol) {
      Outcome outcome = typed_symbol_correspondence(symbol_name(left), symbol_name(right));
      if (outcome != Outcome::Isomorphic) return outcome;
    }
    if (!same_member_names(left, right)) return Outcome::NotIsomorphic;
    for (auto l = left.begin(), r = right.begin(); l != left.end(); ++l, ++r) {
      if (symbol && l->key == ir::member::name) continue;
      PathStep step(path_, l->key);
      Outcome outcome = compare(l->value, r->value);
      if (outcome != Outcome::Isomorphic) return outcome;
    }
    correspond();
    return Outcome::Isomorphic;
  }

  // Records the current position as corresponding. The node mapping holds
  // its path twice, and paths below deeply nested long member names are long,
  // so each entry is paid for from the budget.
  void correspond() {
    budget_.spend(2 * (path_.size() + 1));
    corresponding_.push_back(path_);
  }

  enum class Pairing { Known, New, Conflict };

  // Whether the left symbol `a` may stand where the right symbol `b` stands.
  Outcome typed_symbol_correspondence(const std::string& a, const std::string& b) {
    // A symbol meeting itself needs no justification, but it still holds both
    // names: otherwise Add(x, y) against Add(x, x) would let y map to the x
    // that x already stands for.
    if (a == b) return hold(a, b);

    std::string justification;
    auto declared = facts_.explicit_symbol_mapping.find(a);
    if (declared != facts_.explicit_symbol_mapping.end()) {
      if (declared->second != b) return Outcome::NotIsomorphic;
      justification = pair_text(kExplicitJustification, a, b);
    } else {
      auto left_type = facts_.symbol_types.find(a);
      auto right_type = facts_.symbol_types.find(b);
      if (left_type == facts_.symbol_types.end() || right_type == facts_.symbol_types.end()) {
        witness_.blocked_reasons.insert(pair_text(kTypeUnresolved, a, b));
        return Outcome::Unresolved;
      }
      if (!(left_type->second == right_type->second)) return Outcome::NotIsomorphic;
      justification = pair_text(kTypedJustification, a, b);
    }

    switch (pair_symbols(a, b)) {
      case Pairing::Known: return Outcome::Isomorphic;
      case Pairing::Conflict: return Outcome::NotIsomorphic;
      case Pairing::New: break;
    }
    witness_.mapping.insert_or_assign(a, b);
    witness_.required_facts.insert(std::move(justification));
    return Outcome::Isomorphic;
  }

  // Holds the identity pair a = b. Identity pairs rely on no fact, so the
  // witness's mapping and required facts do not list them.
  Outcome hold(const std::string& a, const std::string& b) {
    return pair_symbols(a, b) == Pairing::Conflict ? Outcome::NotIsomorphic : Outcome::Isomorphic;
  }

  // Checks a pair against every earlier correspondence of this comparison: a
  // left symbol corresponds to one right symbol only, and a right symbol to
  // one left symbol only. A new pair is entered.
  Pairing pair_symbols(const std::string& a, const std::string& b) {
    auto earlier = partner_.find(a);
    if (earlier != partner_.end()) return earlier->second == b ? Pairing::Known : Pairing::Conflict;
    if (taken_.contains(b)) return Pairing::Conflict;
    partner_.emplace(a, b);
    taken_.insert(b);
    return Pairing::New;
  }

  // Two equal values correspond position by position without a closer look,
  // but each symbol inside them meets itself: every one is held, in the order
  // a member-by-member comparison would have met them.
  Outcome hold_identical_symbols(const json::Value& value) {
    if (const json::Array* elements = value.if_array()) {
      for (const json::Value& element : *elements) {
        if (hold_identical_symbols(element) != Outcome::Isomorphic) return Outcome::NotIsomorphic;
      }
      return Outcome::Isomorphic;
    }
    const json::Object* node = value.if_object();
    if (!node) return Outcome::Isomorphic;
    const json::String* op = node->find_string(ir::member::op);
    const bool symbol = op && is_symbol_operation(*op);
    if (symbol) {
      std::string name = symbol_name(*node);
      if (hold(name, name) != Outcome::Isomorphic) return Outcome::NotIsomorphic;
    }
    for (const json::Member& member : *node) {
      if (symbol && member.key == ir::member::name) continue;
      if (hold_identical_symbols(member.value) != Outcome::Isomorphic) return Outcome::NotIsomorphic;
    }
    return Outcome::Isomorphic;
  }

  const StructuralFacts& facts_;
  IsomorphismWitness& witness_;
  json::ResultBudget& budget_;
  std::string path_;
  // Paths of the positions found to correspond, in the order found; they go
  // into the witness's node mapping once the comparison is over.
  std::vector<std::string> corresponding_;
  // Every correspondence accepted so far, identity pairs included: left
  // symbol to right symbol, and the right symbols already spoken for.
  NameMap<std::string> partner_;
  NameSet taken_;
};

}  // namespace

std::string_view isomorphism_status_name(IsomorphismStatus status) { return json::enum_name(status); }

StructuralIsomorphismResult structural_isomorphism(const json::Value& left, const json::Value& right,
                                                   const StructuralFacts& facts) {
  // One budget for both normalizations and the comparison.
  json::ResultBudget budget(kOperation);
  // Each side is numbered on its own, so binders met in the same order on the
  // two sides get the same names.
  QuotientNormalizationResult normal_left = quotient_normalize(left, facts, budget);
  QuotientNormalizationResult normal_right = quotient_normalize(right, facts, budget);

  StructuralIsomorphismResult result;
  result.witness = IsomorphismWitness::comparison_aid();
  result.witness.absorb(std::move(normal_left.witness));
  result.witness.absorb(std::move(normal_right.witness));
  result.left_representative = std::move(normal_left.representative);
  result.right_representative = std::move(normal_right.representative);

  Comparison comparison(facts, result.witness, budget);
  Outcome outcome = comparison.run(result.left_representative, result.right_representative);
  switch (outcome) {
    case Outcome::Isomorphic:
      // Identity is judged on the inputs, before normalization, and wins
      // over any fact normalization relied on.
      if (left == right) {
        result.status = IsomorphismStatus::StructurallyIdentical;
      } else if (!result.witness.required_facts.empty()) {
        result.status = IsomorphismStatus::StructurallyIsomorphicUnderFacts;
      } else {
        result.status = IsomorphismStatus::StructurallyIsomorphic;
      }
      break;
    case Outcome::NotIsomorphic: result.status = IsomorphismStatus::NotStructurallyIsomorphic; break;
    case Outcome::Unresolved: result.status = IsomorphismStatus::IsomorphismUnresolved; break;
  }
  result.comparison_may_proceed = outcome == Outcome::Isomorphic;
  result.establishes_mathematical_equality = false;
  return result;
}

json::Value to_json(StructuralIsomorphismResult result) {
  json::Members members;
  members.push_back({std::string(kComparisonMayProceed), result.comparison_may_proceed});
  members.push_back(
      {std::string(kEstablishesMathematicalEquality), result.establishes_mathematical_equality});
  members.push_back({std::string(kLeftRepresentative), std::move(result.left_representative)});
  members.push_back({std::string(kRightRepresentative), std::move(result.right_representative)});
  members.push_back({std::string(kStatus), json::Value(isomorphism_status_name(result.status))});
  members.push_back({std::string(kWitness), to_json(std::move(result.witness))});
  return json::Object::from_unsorted(std::move(members));
}

}  // namespace quorlin::structural

namespace quorlin::json {

EnumSchema<structural::IsomorphismStatus> Codec<structural::IsomorphismStatus>::describe() {
  using S = structural::IsomorphismStatus;
  return {
      {S::StructurallyIdentical, "STRUCTURALLY_IDENTICAL"},
      {S::StructurallyIsomorphicUnderFacts, "STRUCTURALLY_ISOMORPHIC_UNDER_FACTS"},
      {S::StructurallyIsomorphic, "STRUCTURALLY_ISOMORPHIC"},
      {S::NotStructurallyIsomorphic, "NOT_STRUCTURALLY_ISOMORPHIC"},
      {S::IsomorphismUnresolved, "ISOMORPHISM_UNRESOLVED"},
  };
}

}  // namespace quorlin::json
