/*
 * Builds, merges and serializes the witness records. Each to_json goes through the type's Codec,
 * whose describe() schema pairs JSON keys with struct members and marks which may be absent. A
 * witness begins in comparison_aid(), and absorb() then folds the normalization records of another
 * into it. Since absorb() leaves evidence level and proof authority alone, merging cannot raise
 * either.
 */
#include "structural/witness.h"

#include <utility>

namespace quorlin::structural {

namespace {

constexpr std::string_view kComparisonAidProvenance = "quorlin-core:typed-structural-isomorphism-v1";
constexpr std::string_view kComparisonAid = "COMPARISON_AID";

}  // namespace

json::Value to_json(const StructuralFacts& facts) { return json::Codec<StructuralFacts>::to_value(facts); }

json::Value to_json(const OperandPermutation& permutation) {
  return json::Codec<OperandPermutation>::to_value(permutation);
}

// Not the same as a default-constructed witness, whose provenance and evidence level are empty.
IsomorphismWitness IsomorphismWitness::comparison_aid() {
  IsomorphismWitness witness;
  witness.provenance.emplace_back(kComparisonAidProvenance);
  witness.evidence_level = std::string(kComparisonAid);
  witness.proof_authority = false;
  return witness;
}

// Taking `other` by value lets its strings be moved out, and a witness can even absorb itself,
// working from a copy.
void IsomorphismWitness::absorb(IsomorphismWitness other) {
  // Map keys are const, so the name is copied and only its value moves. With x to #b0 here and x
  // to #b1 in `other`, x ends as #b1.
  for (auto& [name, renamed] : other.binder_mapping) {
    binder_mapping.insert_or_assign(name, std::move(renamed));
  }
  for (auto& [name, renamed] : other.index_mapping) {
    index_mapping.insert_or_assign(name, std::move(renamed));
  }
  // Appended without removing duplicates, so a path present on both sides is listed twice.
  for (OperandPermutation& permutation : other.operand_permutations) {
    operand_permutations.push_back(std::move(permutation));
  }
  for (std::string& path : other.association_changes) association_changes.push_back(std::move(path));
  // merge() relinks set nodes instead of copying strings; names already held here stay behind in
  // `other` and die with it.
  ignored_representation_metadata.merge(other.ignored_representation_metadata);
  required_facts.merge(other.required_facts);
  required_assumptions.merge(other.required_assumptions);
  blocked_reasons.merge(other.blocked_reasons);
}

json::Value to_json(const IsomorphismWitness& witness) { return json::Codec<IsomorphismWitness>::to_value(witness); }

}  // namespace quorlin::structural

namespace quorlin::json {

using structural::IsomorphismWitness;
using structural::OperandPermutation;
using structural::StructuralFacts;

RecordSchema<StructuralFacts> Codec<StructuralFacts>::describe() {
  using F = StructuralFacts;
  return {"StructuralFacts", {
      defaulted("commutative_operators", &F::commutative_operators),
      defaulted("associative_operators", &F::associative_operators),
      defaulted("symbol_types", &F::symbol_types),
      defaulted("explicit_symbol_mapping", &F::explicit_symbol_mapping),
  }};
}

RecordSchema<OperandPermutation> Codec<OperandPermutation>::describe() {
  using P = OperandPermutation;
  // Operands with texts c, a, b are sorted to a, b, c and give original_order [0,1,2] and
  // normalized_order [1,2,0].
  return {"OperandPermutation", {
      required("path", &P::path),
      required("original_order", &P::original_order),
      required("normalized_order", &P::normalized_order),
  }};
}

RecordSchema<IsomorphismWitness> Codec<IsomorphismWitness>::describe() {
  using W = IsomorphismWitness;
  // A new witness member needs a line here to reach the JSON, and one in absorb() to survive
  // merging.
  return {"IsomorphismWitness", {
      defaulted("mapping", &W::mapping),
      defaulted("binder_mapping", &W::binder_mapping),
      defaulted("index_mapping", &W::index_mapping),
      defaulted("node_mapping", &W::node_mapping),
      defaulted("operand_permutations", &W::operand_permutations),
      defaulted("association_changes", &W::association_changes),
      defaulted("ignored_representation_metadata", &W::ignored_representation_metadata),
      defaulted("required_facts", &W::required_facts),
      defaulted("required_assumptions", &W::required_assumptions),
      defaulted("blocked_reasons", &W::blocked_reasons),
      defaulted("provenance", &W::provenance),
      required("evidence_level", &W::evidence_level),
      required("proof_authority", &W::proof_authority),
  }};
}

}  // namespace quorlin::json
