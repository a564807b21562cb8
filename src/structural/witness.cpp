#include "structural/witness.h"

#include <utility>

namespace quorlin::structural {

namespace {

constexpr std::string_view kCommutativeOperators = "commutative_operators";
constexpr std::string_view kAssociativeOperators = "associative_operators";
constexpr std::string_view kSymbolTypes = "symbol_types";
constexpr std::string_view kExplicitSymbolMapping = "explicit_symbol_mapping";

constexpr std::string_view kPath = "path";
constexpr std::string_view kOriginalOrder = "original_order";
constexpr std::string_view kNormalizedOrder = "normalized_order";

constexpr std::string_view kMapping = "mapping";
constexpr std::string_view kBinderMapping = "binder_mapping";
constexpr std::string_view kIndexMapping = "index_mapping";
constexpr std::string_view kNodeMapping = "node_mapping";
constexpr std::string_view kOperandPermutations = "operand_permutations";
constexpr std::string_view kAssociationChanges = "association_changes";
constexpr std::string_view kIgnoredRepresentationMetadata = "ignored_representation_metadata";
constexpr std::string_view kRequiredFacts = "required_facts";
constexpr std::string_view kRequiredAssumptions = "required_assumptions";
constexpr std::string_view kBlockedReasons = "blocked_reasons";
constexpr std::string_view kProvenance = "provenance";
constexpr std::string_view kEvidenceLevel = "evidence_level";
constexpr std::string_view kProofAuthority = "proof_authority";

constexpr std::string_view kComparisonAidProvenance = "quorlin-core:typed-structural-isomorphism-v1";
constexpr std::string_view kComparisonAid = "COMPARISON_AID";

json::Value string_array(const NameSet& names) { return json::Array(names.begin(), names.end()); }

json::Value string_array(std::vector<std::string> items) {
  json::Array array;
  array.reserve(items.size());
  for (std::string& item : items) array.emplace_back(std::move(item));
  return array;
}

json::Value order_array(const std::vector<std::uint64_t>& order) {
  json::Array array;
  array.reserve(order.size());
  for (std::uint64_t position : order) array.emplace_back(json::Number::from_unsigned(position));
  return array;
}

template <class T>
json::Value name_object(NameMap<T> map) {
  std::vector<json::Member> members;
  members.reserve(map.size());
  while (!map.empty()) {
    auto node = map.extract(map.begin());
    members.push_back({std::move(node.key()), json::Value(std::move(node.mapped()))});
  }
  return json::Object::from_unsorted(std::move(members));
}

json::Value member_object(std::vector<json::Member> members) {
  return json::Object::from_unsorted(std::move(members));
}

}  // namespace

json::Value to_json(const StructuralFacts& facts) {
  return member_object({
      {std::string(kAssociativeOperators), string_array(facts.associative_operators)},
      {std::string(kCommutativeOperators), string_array(facts.commutative_operators)},
      {std::string(kExplicitSymbolMapping), name_object(facts.explicit_symbol_mapping)},
      {std::string(kSymbolTypes), name_object(facts.symbol_types)},
  });
}

json::Value to_json(const OperandPermutation& permutation) {
  return member_object({
      {std::string(kNormalizedOrder), order_array(permutation.normalized_order)},
      {std::string(kOriginalOrder), order_array(permutation.original_order)},
      {std::string(kPath), permutation.path},
  });
}

IsomorphismWitness IsomorphismWitness::comparison_aid() {
  IsomorphismWitness witness;
  witness.provenance.emplace_back(kComparisonAidProvenance);
  witness.evidence_level = std::string(kComparisonAid);
  witness.proof_authority = false;
  return witness;
}

void IsomorphismWitness::absorb(IsomorphismWitness other) {
  for (auto& [name, renamed] : other.binder_mapping) {
    binder_mapping.insert_or_assign(name, std::move(renamed));
  }
  for (auto& [name, renamed] : other.index_mapping) {
    index_mapping.insert_or_assign(name, std::move(renamed));
  }
  for (OperandPermutation& permutation : other.operand_permutations) {
    operand_permutations.push_back(std::move(permutation));
  }
  for (std::string& path : other.association_changes) association_changes.push_back(std::move(path));
  ignored_representation_metadata.merge(other.ignored_representation_metadata);
  required_facts.merge(other.required_facts);
  required_assumptions.merge(other.required_assumptions);
  blocked_reasons.merge(other.blocked_reasons);
}

json::Value to_json(IsomorphismWitness witness) {
  json::Array permutations;
  permutations.reserve(witness.operand_permutations.size());
  for (const OperandPermutation& permutation : witness.operand_permutations) {
    permutations.push_back(to_json(permutation));
  }
  // Listed in ascending key order, the order the object keeps them in.
  return member_object({
      {std::string(kAssociationChanges), string_array(std::move(witness.association_changes))},
      {std::string(kBinderMapping), name_object(std::move(witness.binder_mapping))},
      {std::string(kBlockedReasons), string_array(witness.blocked_reasons)},
      {std::string(kEvidenceLevel), std::move(witness.evidence_level)},
      {std::string(kIgnoredRepresentationMetadata), string_array(witness.ignored_representation_metadata)},
      {std::string(kIndexMapping), name_object(std::move(witness.index_mapping))},
      {std::string(kMapping), name_object(std::move(witness.mapping))},
      {std::string(kNodeMapping), name_object(std::move(witness.node_mapping))},
      {std::string(kOperandPermutations), std::move(permutations)},
      {std::string(kProofAuthority), witness.proof_authority},
      {std::string(kProvenance), string_array(std::move(witness.provenance))},
      {std::string(kRequiredAssumptions), string_array(witness.required_assumptions)},
      {std::string(kRequiredFacts), string_array(witness.required_facts)},
  });
}

}  // namespace quorlin::structural

namespace quorlin::json {

using structural::IsomorphismWitness;
using structural::NameMap;
using structural::NameSet;
using structural::OperandPermutation;
using structural::StructuralFacts;

namespace {

// A set is read from a sequence of strings; repeated entries collapse.
template <class Record>
FieldSpec<Record> name_set(std::string_view name, NameSet Record::*member) {
  auto read = [member](Record& record, const Value& value, Decoder& decoder) {
    std::vector<std::string> names = decode<std::vector<std::string>>(value, decoder);
    record.*member = NameSet(std::make_move_iterator(names.begin()), std::make_move_iterator(names.end()));
  };
  return field<Record>(name, Presence::Defaulted, read);
}

template <class Record, class T>
FieldSpec<Record> name_map(std::string_view name, NameMap<T> Record::*member) {
  auto read = [member](Record& record, const Value& value, Decoder& decoder) {
    std::map<std::string, T> entries = decode<std::map<std::string, T>>(value, decoder);
    record.*member =
        NameMap<T>(std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
  };
  return field<Record>(name, Presence::Defaulted, read);
}

}  // namespace

StructuralFacts Codec<StructuralFacts>::read(const Value& value, Decoder& decoder) {
  using F = StructuralFacts;
  static const RecordSchema<F> schema(
      "StructuralFacts", {
                             name_set(structural::kCommutativeOperators, &F::commutative_operators),
                             name_set(structural::kAssociativeOperators, &F::associative_operators),
                             name_map(structural::kSymbolTypes, &F::symbol_types),
                             name_map(structural::kExplicitSymbolMapping, &F::explicit_symbol_mapping),
                         });
  return schema.read(value, decoder);
}

OperandPermutation Codec<OperandPermutation>::read(const Value& value, Decoder& decoder) {
  static const RecordSchema<OperandPermutation> schema(
      "OperandPermutation", {
                                required(structural::kPath, &OperandPermutation::path),
                                required(structural::kOriginalOrder, &OperandPermutation::original_order),
                                required(structural::kNormalizedOrder, &OperandPermutation::normalized_order),
                            });
  return schema.read(value, decoder);
}

IsomorphismWitness Codec<IsomorphismWitness>::read(const Value& value, Decoder& decoder) {
  using W = IsomorphismWitness;
  static const RecordSchema<W> schema(
      "IsomorphismWitness",
      {
          name_map(structural::kMapping, &W::mapping),
          name_map(structural::kBinderMapping, &W::binder_mapping),
          name_map(structural::kIndexMapping, &W::index_mapping),
          name_map(structural::kNodeMapping, &W::node_mapping),
          defaulted(structural::kOperandPermutations, &W::operand_permutations),
          defaulted(structural::kAssociationChanges, &W::association_changes),
          name_set(structural::kIgnoredRepresentationMetadata, &W::ignored_representation_metadata),
          name_set(structural::kRequiredFacts, &W::required_facts),
          name_set(structural::kRequiredAssumptions, &W::required_assumptions),
          name_set(structural::kBlockedReasons, &W::blocked_reasons),
          defaulted(structural::kProvenance, &W::provenance),
          required(structural::kEvidenceLevel, &W::evidence_level),
          required(structural::kProofAuthority, &W::proof_authority),
      });
  return schema.read(value, decoder);
}

}  // namespace quorlin::json
