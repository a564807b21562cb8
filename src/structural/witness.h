// The records of structural comparison: the facts a caller grants about its
// operations and symbols, and the witness that lists what a quotient
// normalization or an isomorphism check relied on.
//
// A witness is a comparison aid, never a proof: it is created with evidence
// level "COMPARISON_AID" and no proof authority, and nothing here raises
// either.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.h"
#include "json/value.h"

namespace quorlin::structural {

// Ordered sets and maps keyed by text, in ascending byte order, searchable by
// string_view.
using NameSet = std::set<std::string, std::less<>>;
template <class T>
using NameMap = std::map<std::string, T, std::less<>>;

// What a caller grants. Every member may be empty.
struct StructuralFacts {
  // Operations whose operands may be put in any order.
  NameSet commutative_operators;
  // Operations whose nested applications may be flattened into one.
  NameSet associative_operators;
  // The type of each symbol; two symbols may correspond when their types are
  // equal JSON values.
  NameMap<json::Value> symbol_types;
  // Left symbol to right symbol, declared by the caller.
  NameMap<std::string> explicit_symbol_mapping;
};

// {"associative_operators", "commutative_operators", "explicit_symbol_mapping",
// "symbol_types"}.
json::Value to_json(const StructuralFacts& facts);

// The operands of one commutative node put in order: the node's path, the
// positions 0..n-1, and for each new position the position the operand had
// before.
struct OperandPermutation {
  std::string path;
  std::vector<std::uint64_t> original_order;
  std::vector<std::uint64_t> normalized_order;
};

// {"normalized_order", "original_order", "path"}.
json::Value to_json(const OperandPermutation& permutation);

struct IsomorphismWitness {
  // Comparison: left symbol to the right symbol it was found to correspond to.
  NameMap<std::string> mapping;
  // Normalization: a name declared by a binder to its positional name.
  NameMap<std::string> binder_mapping;
  // Normalization: a name used by a bound occurrence to its positional name.
  NameMap<std::string> index_mapping;
  // Comparison: path to path of each position found to correspond.
  NameMap<std::string> node_mapping;
  // Normalization: one entry per commutative node whose operands moved.
  std::vector<OperandPermutation> operand_permutations;
  // Normalization: the path of each node whose operands were flattened.
  std::vector<std::string> association_changes;
  NameSet ignored_representation_metadata;
  // The facts the result depends on ("commutative:Add", ...).
  NameSet required_facts;
  NameSet required_assumptions;
  // Comparison: why a correspondence stays undecided.
  NameSet blocked_reasons;
  std::vector<std::string> provenance;
  std::string evidence_level;
  bool proof_authority = false;

  // The witness every normalization and comparison starts from: empty, with
  // the comparison-aid provenance and evidence level and no proof authority.
  static IsomorphismWitness comparison_aid();

  // Merges the normalization records of `other` into this witness: binder and
  // index mappings (other's value wins on a shared key), permutations and
  // association changes appended in order, the four sets united. Other's
  // mapping, node mapping, provenance, evidence level and proof authority are
  // dropped.
  void absorb(IsomorphismWitness other);
};

// All thirteen members, keys in ascending byte order; maps as objects, sets as
// arrays in ascending byte order, lists in their order.
json::Value to_json(const IsomorphismWitness& witness);

}  // namespace quorlin::structural

namespace quorlin::json {

// StructuralFacts: members may be absent (empty) but not null; set elements
// and mapped symbols must be strings. IsomorphismWitness: the collections may
// be absent (empty); "evidence_level" and "proof_authority" are required.
template <>
struct Codec<structural::StructuralFacts> : RecordCodec<structural::StructuralFacts> {
  static RecordSchema<structural::StructuralFacts> describe();
};

template <>
struct Codec<structural::OperandPermutation> : RecordCodec<structural::OperandPermutation> {
  static RecordSchema<structural::OperandPermutation> describe();
};

template <>
struct Codec<structural::IsomorphismWitness> : RecordCodec<structural::IsomorphismWitness> {
  static RecordSchema<structural::IsomorphismWitness> describe();
};

}  // namespace quorlin::json
