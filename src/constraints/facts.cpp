#include "constraints/facts.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace quorlin::constraints {

namespace {

// In the order of the type.
constexpr std::array<std::string_view, 3> kStatusNames = {"PROVEN_TRUE", "PROVEN_FALSE", "UNRESOLVED"};

using S = AlgebraicStructure;

// The structure that defines each domain's arithmetic, in domain order; the
// domain carries it and everything it implies. UNKNOWN has none: nothing is
// known about it either way. The table is deliberately conservative: INTEGER
// is credited only with the commutative ring structures, not INTEGRAL_DOMAIN.
constexpr std::array<std::optional<AlgebraicStructure>, 10> kDefiningStructure = {
    S::CommutativeSemiring,  // NATURAL
    S::CommutativeRing,      // INTEGER
    S::Field,                // RATIONAL
    S::Field,                // REAL
    S::Field,                // COMPLEX
    S::ModularRing,          // MODULAR_INTEGER
    S::FiniteField,          // FINITE_FIELD
    S::BooleanAlgebra,       // BOOLEAN
    S::BitvectorAlgebra,     // BITVECTOR
    std::nullopt,            // UNKNOWN
};

// For each domain, the structures it carries, built once from the defining
// structures and the implication table.
const std::array<std::vector<AlgebraicStructure>, 10>& carried_structures() {
  static const std::array<std::vector<AlgebraicStructure>, 10> table = [] {
    std::array<std::vector<AlgebraicStructure>, 10> rows;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (kDefiningStructure[i]) rows[i] = closure({*kDefiningStructure[i]});
    }
    return rows;
  }();
  return table;
}

// Built while the library is loaded, as every process-wide table is (see
// json::RecordCodec): a child of a fork never finds it half built.
[[maybe_unused]] const bool kTableBuiltAtLoad = (carried_structures(), true);

}  // namespace

std::string_view truth_status_name(TruthStatus status) {
  return kStatusNames[static_cast<std::size_t>(status)];
}

json::Value to_json(TruthStatus status) { return json::Value(truth_status_name(status)); }

TruthStatus FactEngine::assert_fact(Fact fact) {
  Key key{fact.subject, fact.predicate};
  auto stored = facts_.find(key);
  if (stored != facts_.end() && stored->second.value != fact.value) {
    conflicts_.insert(std::move(key));
    return TruthStatus::Unresolved;
  }
  if (stored != facts_.end()) {
    stored->second = std::move(fact);
  } else {
    facts_.emplace(key, std::move(fact));
  }
  // An equal value is accepted even after a conflict; the key stays in
  // conflict, so queries still answer UNRESOLVED.
  return TruthStatus::ProvenTrue;
}

TruthStatus FactEngine::query(const std::string& subject, const std::string& predicate,
                              const json::Value& expected) const {
  Key key{subject, predicate};
  if (conflicts_.count(key)) return TruthStatus::Unresolved;
  auto stored = facts_.find(key);
  if (stored == facts_.end()) return TruthStatus::Unresolved;
  return stored->second.value == expected ? TruthStatus::ProvenTrue : TruthStatus::ProvenFalse;
}

TruthStatus FactEngine::supports_structure(NumericDomain domain, AlgebraicStructure structure) const {
  if (domain == NumericDomain::Unknown) return TruthStatus::Unresolved;
  const std::vector<AlgebraicStructure>& carried = carried_structures()[static_cast<std::size_t>(domain)];
  bool found = std::find(carried.begin(), carried.end(), structure) != carried.end();
  return found ? TruthStatus::ProvenTrue : TruthStatus::ProvenFalse;
}

}  // namespace quorlin::constraints

namespace quorlin::json {

using constraints::Fact;

RecordSchema<Fact> Codec<Fact>::describe() {
  return {"Fact", {
      required("subject", &Fact::subject),
      required("predicate", &Fact::predicate),
      required("value", &Fact::value),
      required("evidence", &Fact::evidence),
  }};
}

}  // namespace quorlin::json
