/*
 * Checks a foundation pack's rules, decides whether one of its theorems or realizations may be
 * used, and describes how its records are read from JSON. Both decisions take the same path: find
 * the entry by identifier, subtract the proven facts from its conditions, and report what is left
 * with a status. They do not validate the pack themselves, so a caller that depends on unique
 * identifiers runs validate first, as the kernel operation does.
 */
#include "packs/foundation_pack.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>

#include "error/error.h"
#include "operation/kernel_operation.h"

namespace quorlin::packs {

using operation::refuse;

namespace {

constexpr std::string_view kPackIdentityRequired = "foundation pack requires schema_version and pack_id";
constexpr std::string_view kDefinitionIdsUnique = "foundation definition IDs must be non-empty and unique";
constexpr std::string_view kTheoremIdsUnique = "foundation theorem IDs must be non-empty and unique";
constexpr std::string_view kConditionalExactNeedsConditions = "conditional exact theorem requires conditions";
constexpr std::string_view kKernelVerifiedNeedsLean = "kernel-verified theorem requires Lean theorem evidence";
constexpr std::string_view kRealizationIdsUnique = "foundation realization IDs must be non-empty and unique";
constexpr std::string_view kExactRealizationCarriesEvidence = "exact realization cannot carry approximation evidence";
// This prefix and the next end in a colon and a space because the identifier asked for follows
// them in the message.
constexpr std::string_view kUnknownTheorem = "unknown foundation theorem: ";
constexpr std::string_view kUnknownRealization = "unknown foundation realization: ";

// Each decision picks one text of its pair by whether any obligation remains. The relation does
// not affect the status, only the separate permission flag.
constexpr std::string_view kTheoremApplicable = "THEOREM_APPLICABLE";
constexpr std::string_view kTheoremConditionsUnresolved = "THEOREM_CONDITIONS_UNRESOLVED";
constexpr std::string_view kRealizationAdmissible = "REALIZATION_ADMISSIBLE";
constexpr std::string_view kRealizationObligationsUnresolved = "REALIZATION_OBLIGATIONS_UNRESOLVED";

// Adds `id` to the pack's one identifier set; false when it is empty or
// already names an entry of any kind.
bool claim_identifier(FactSet& identifiers, const std::string& id) {
  // Emptiness is tested first, so an empty identifier never enters the set. The insertion itself
  // reports a duplicate, which saves a second lookup.
  return !id.empty() && identifiers.insert(id).second;
}

// The conditions not yet proved, each once, in ascending byte order.
std::vector<std::string> remaining_obligations(std::initializer_list<const std::vector<std::string>*> condition_lists,
                                               const FactSet& proven_facts) {
  // Collecting into a set merges a condition named in several lists and sorts the result. Lists
  // [b, a] and [a, c] with the proven fact a leave [b, c].
  FactSet conditions;
  for (const std::vector<std::string>* list : condition_lists) conditions.insert(list->begin(), list->end());
  std::vector<std::string> remaining;
  // set_difference needs both ranges sorted by the same order, which holds because both are a
  // FactSet. A proven fact that matches no condition is ignored.
  std::set_difference(conditions.begin(), conditions.end(), proven_facts.begin(), proven_facts.end(),
                      std::back_inserter(remaining));
  return remaining;
}

json::Value texts_value(const std::vector<std::string>& texts) { return json::sequence_value(texts); }

// A linear search that returns the first match, or nullptr. The member pointer lets theorems and
// realizations share it. The result points into the pack's own list, so it holds only while that
// list is unchanged.
template <class Entry>
const Entry* find_entry(const std::vector<Entry>& entries, std::string Entry::*id_member, std::string_view id) {
  for (const Entry& entry : entries) {
    if (entry.*id_member == id) return &entry;
  }
  return nullptr;
}

}  // namespace

void ScientificFoundationPack::validate() const {
  if (schema_version.empty() || pack_id.empty()) refuse(kPackIdentityRequired, QuorlinError::invalid_pack);
  // Shared by the three loops below. A theorem reusing a definition's identifier is therefore
  // refused with the theorem message, because the definition claimed it first.
  FactSet identifiers;
  for (const ScientificDefinition& definition : definitions) {
    if (!claim_identifier(identifiers, definition.definition_id))
      refuse(kDefinitionIdsUnique, QuorlinError::invalid_pack);
  }
  // All checks of one theorem run before the next theorem's, so the first
  // faulty theorem in pack order reports its own fault.
  for (const ScientificTheorem& theorem : theorems) {
    if (!claim_identifier(identifiers, theorem.theorem_id)) refuse(kTheoremIdsUnique, QuorlinError::invalid_pack);
    // One entry in any of the three lists is enough. With all of them empty, theorem_decision
    // would find nothing left to prove and report the theorem applicable at once.
    if (theorem.relation == relation::RelationKind::ExactUnderAssumptions && theorem.assumptions.empty() &&
        theorem.domain_conditions.empty() && theorem.shape_conditions.empty()) {
      refuse(kConditionalExactNeedsConditions, QuorlinError::invalid_pack);
    }
    if (theorem.formalization_level == FormalizationLevel::LeanKernelVerified &&
        (!theorem.lean_theorem || theorem.lean_theorem->empty())) {
      refuse(kKernelVerifiedNeedsLean, QuorlinError::invalid_pack);
    }
  }
  for (const ScientificRealization& realization : realizations) {
    if (!claim_identifier(identifiers, realization.realization_id))
      refuse(kRealizationIdsUnique, QuorlinError::invalid_pack);
    // Assumptions may qualify an exact realization; obligations and error
    // evidence belong to approximations only.
    if (relation::is_exact(realization.relation) &&
        (!realization.proof_obligations.empty() || realization.error_evidence)) {
      refuse(kExactRealizationCarriesEvidence, QuorlinError::invalid_pack);
    }
  }
}

// With conditions [p, q] and only p proven, the answer lists q as remaining, the status is
// unresolved and no rewrite is authorized. Once q is proven too the theorem is applicable, but the
// rewrite still needs an exact relation. A theorem without conditions is applicable from the
// start.
json::Value ScientificFoundationPack::theorem_decision(std::string_view theorem_id, const FactSet& proven_facts) const {
  const ScientificTheorem* theorem = find_entry(theorems, &ScientificTheorem::theorem_id, theorem_id);
  // The lines below dereference the pointer, so they depend on refuse throwing.
  if (!theorem) refuse(kUnknownTheorem, theorem_id, QuorlinError::invalid_pack);
  const std::vector<std::string> remaining = remaining_obligations(
      {&theorem->assumptions, &theorem->domain_conditions, &theorem->shape_conditions}, proven_facts);
  // The formalization level and the Lean theorem are reported, but only the
  // conditions and the relation decide.
  return json::Object{
      {"formalization_level", json::Codec<FormalizationLevel>::to_value(theorem->formalization_level)},
      {"lean_theorem", json::Codec<std::optional<std::string>>::to_value(theorem->lean_theorem)},
      {"relation", relation::to_json(theorem->relation)},
      {"remaining_obligations", texts_value(remaining)},
      {"rewrite_authorized", remaining.empty() && relation::is_exact(theorem->relation)},
      {"status", remaining.empty() ? kTheoremApplicable : kTheoremConditionsUnresolved},
      {"theorem_id", theorem->theorem_id},
  };
}

// Works like theorem_decision, with assumptions and proof obligations as the conditions. Error
// evidence is passed through to the answer and changes neither the status nor the merge flag, so
// an approximation can be admissible while its merge stays disallowed.
json::Value ScientificFoundationPack::realization_decision(std::string_view realization_id,
                                                           const FactSet& proven_facts) const {
  const ScientificRealization* realization =
      find_entry(realizations, &ScientificRealization::realization_id, realization_id);
  if (!realization) refuse(kUnknownRealization, realization_id, QuorlinError::invalid_pack);
  const std::vector<std::string> remaining =
      remaining_obligations({&realization->assumptions, &realization->proof_obligations}, proven_facts);
  return json::Object{
      {"error_evidence", json::Codec<std::optional<json::Value>>::to_value(realization->error_evidence)},
      {"exact_eclass_merge_allowed", remaining.empty() && relation::is_exact(realization->relation)},
      {"languages", texts_value(realization->languages)},
      {"realization_id", realization->realization_id},
      {"relation", relation::to_json(realization->relation)},
      {"remaining_obligations", texts_value(remaining)},
      {"status", remaining.empty() ? kRealizationAdmissible : kRealizationObligationsUnresolved},
  };
}

}  // namespace quorlin::packs

namespace quorlin::json {

using namespace packs;

// These texts are the JSON form of the levels, and theorem_decision reports the level through the
// same table, so changing one alters both what packs may contain and what callers receive.
EnumSchema<FormalizationLevel> Codec<FormalizationLevel>::describe() {
  using L = FormalizationLevel;
  return {
      {L::Defined, "DEFINED"},
      {L::TheoremRegistered, "THEOREM_REGISTERED"},
      {L::LeanStatementGenerated, "LEAN_STATEMENT_GENERATED"},
      {L::LeanProved, "LEAN_PROVED"},
      {L::LeanKernelVerified, "LEAN_KERNEL_VERIFIED"},
  };
}

// The order of the rows matters, because a record may also arrive as an array of its members: the
// expression is then the third element and the expansion the fourth.
RecordSchema<ScientificDefinition> Codec<ScientificDefinition>::describe() {
  using D = ScientificDefinition;
  return {"ScientificDefinition", {
      required("definition_id", &D::definition_id),
      required("name", &D::name),
      required("expression", &D::expression),
      required("expansion", &D::expansion),
      defaulted("assumptions", &D::assumptions),
      defaulted("references", &D::references),
  }};
}

// The condition lists may be left out, yet validate still demands a condition when the relation is
// ExactUnderAssumptions. Likewise the Lean theorem is optional here but required at the
// kernel-verified level.
RecordSchema<ScientificTheorem> Codec<ScientificTheorem>::describe() {
  using T = ScientificTheorem;
  return {"ScientificTheorem", {
      required("theorem_id", &T::theorem_id),
      required("name", &T::name),
      required("lhs", &T::lhs),
      required("rhs", &T::rhs),
      required("relation", &T::relation),
      defaulted("assumptions", &T::assumptions),
      defaulted("domain_conditions", &T::domain_conditions),
      defaulted("shape_conditions", &T::shape_conditions),
      required("formalization_level", &T::formalization_level),
      optional("lean_theorem", &T::lean_theorem),
      defaulted("references", &T::references),
  }};
}

// The member names "target" and "implementation" also appear in the formula paths of the kernel
// routing table, so renaming either means changing both places.
RecordSchema<ScientificRealization> Codec<ScientificRealization>::describe() {
  using R = ScientificRealization;
  return {"ScientificRealization", {
      required("realization_id", &R::realization_id),
      required("target", &R::target),
      required("implementation", &R::implementation),
      required("relation", &R::relation),
      defaulted("assumptions", &R::assumptions),
      defaulted("proof_obligations", &R::proof_obligations),
      optional("error_evidence", &R::error_evidence),
      defaulted("languages", &R::languages),
      defaulted("references", &R::references),
  }};
}

// A pack with only its version and identifier can be read and passes validate, provided both are
// non-empty, since all three lists may be left out.
RecordSchema<ScientificFoundationPack> Codec<ScientificFoundationPack>::describe() {
  using P = ScientificFoundationPack;
  return {"ScientificFoundationPack", {
      required("schema_version", &P::schema_version),
      required("pack_id", &P::pack_id),
      defaulted("definitions", &P::definitions),
      defaulted("theorems", &P::theorems),
      defaulted("realizations", &P::realizations),
  }};
}

}  // namespace quorlin::json
