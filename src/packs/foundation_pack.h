// Scientific foundation packs: a caller's body of domain knowledge
// (definitions, theorems relating two expressions under conditions, and
// realizations of a mathematical target by an implementation), the rules a
// pack must satisfy, and the decisions whether a theorem may be applied or a
// realization admitted given the facts the caller has proved.
//
// The records are read by the library's record rules (object by member name,
// unknown names skipped, or an array of the members in declared order). The
// expressions they carry are kept as read and never interpreted here.
// Validation and lookup failures are InvalidPack.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.h"
#include "json/value.h"
#include "relation/relation.h"

namespace quorlin::packs {

// How far a theorem is formalized, up to a Lean theorem checked by the Lean
// kernel. Only the last level carries a rule of its own.
enum class FormalizationLevel {
  Defined,
  TheoremRegistered,
  LeanStatementGenerated,
  LeanProved,
  LeanKernelVerified,
};

struct ScientificDefinition {
  std::string definition_id;
  std::string name;
  json::Value expression;
  json::Value expansion;
  std::vector<std::string> assumptions;
  std::vector<std::string> references;
};

// lhs stands to rhs in `relation` when every condition holds.
struct ScientificTheorem {
  std::string theorem_id;
  std::string name;
  json::Value lhs;
  json::Value rhs;
  relation::RelationKind relation = relation::RelationKind::ExactEquality;
  std::vector<std::string> assumptions;
  std::vector<std::string> domain_conditions;
  std::vector<std::string> shape_conditions;
  FormalizationLevel formalization_level = FormalizationLevel::Defined;
  std::optional<std::string> lean_theorem;
  std::vector<std::string> references;
};

// The implementation stands to the target in `relation`, once the proof
// obligations are discharged.
struct ScientificRealization {
  std::string realization_id;
  json::Value target;
  json::Value implementation;
  relation::RelationKind relation = relation::RelationKind::ExactEquality;
  std::vector<std::string> assumptions;
  std::vector<std::string> proof_obligations;
  std::optional<json::Value> error_evidence;
  std::vector<std::string> languages;
  std::vector<std::string> references;
};

// Facts and conditions are opaque texts compared byte for byte.
using FactSet = std::set<std::string>;

struct ScientificFoundationPack {
  std::string schema_version;
  std::string pack_id;
  std::vector<ScientificDefinition> definitions;
  std::vector<ScientificTheorem> theorems;
  std::vector<ScientificRealization> realizations;

  // Throws InvalidPack with the first rule the pack breaks, walking
  // definitions, then theorems, then realizations in order. One identifier
  // set serves all three, so no identifier may name two entries of any kind.
  void validate() const;

  // Whether the theorem named `theorem_id` applies given `proven_facts`:
  // {"formalization_level", "lean_theorem", "relation",
  // "remaining_obligations", "rewrite_authorized", "status", "theorem_id"}.
  // Throws InvalidPack "unknown foundation theorem: {id}" for an id the pack
  // lacks.
  json::Value theorem_decision(std::string_view theorem_id, const FactSet& proven_facts) const;

  // Whether the realization named `realization_id` is admissible given
  // `proven_facts`: {"error_evidence", "exact_eclass_merge_allowed",
  // "languages", "realization_id", "relation", "remaining_obligations",
  // "status"}. Throws InvalidPack "unknown foundation realization: {id}".
  json::Value realization_decision(std::string_view realization_id, const FactSet& proven_facts) const;
};

}  // namespace quorlin::packs

namespace quorlin::json {

template <>
struct Codec<packs::FormalizationLevel> : EnumCodec<packs::FormalizationLevel> {
  static EnumSchema<packs::FormalizationLevel> describe();
};
template <>
struct Codec<packs::ScientificDefinition> : RecordCodec<packs::ScientificDefinition> {
  static RecordSchema<packs::ScientificDefinition> describe();
};
template <>
struct Codec<packs::ScientificTheorem> : RecordCodec<packs::ScientificTheorem> {
  static RecordSchema<packs::ScientificTheorem> describe();
};
template <>
struct Codec<packs::ScientificRealization> : RecordCodec<packs::ScientificRealization> {
  static RecordSchema<packs::ScientificRealization> describe();
};
template <>
struct Codec<packs::ScientificFoundationPack> : RecordCodec<packs::ScientificFoundationPack> {
  static RecordSchema<packs::ScientificFoundationPack> describe();
};

}  // namespace quorlin::json
