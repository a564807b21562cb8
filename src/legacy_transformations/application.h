// Rule applications: the record that one transformation rule was applied to
// a source expression to give a target. The record states the claim and what
// is still owed for it; it does not check that the target follows from the
// source, so its status speaks only of the rule's kind, its conditions and
// its approximation obligation.
#pragma once

#include <string_view>

#include "json/limits.h"
#include "json/value.h"

namespace quorlin::legacy_transformations {

// A request "provenance" that is neither an object nor null: it cannot take
// the members of the application's reference.
inline constexpr std::string_view kProvenanceInvalid = "APPLICATION_PROVENANCE_INVALID";

// The rule application {"assumptions", "authorization_status",
// "discharged_obligations", "hard_constraints", "parameters", "reference",
// "remaining_obligations", "rule_id", "rule_kind", "source_expression_id",
// "status", "target_expression_id"} of `rule` from `source` to `target`.
// Each condition text of the rule (index i over the texts only) becomes an
// obligation "obligation-{16 digits}" over [id, i, condition], discharged
// when it is one of the texts of `assumptions`; an "APPROXIMATION" rule
// (kind upper-cased by the full Unicode mapping, default "EXACT") without an
// error theorem owes one more, over [id, "approximation_error"]. The status,
// the first that applies: "APPROXIMATION_ERROR_NOT_YET_PROVEN" for an
// "APPROXIMATION" rule that owes anything, "TRANSFORMATION_OBLIGATION_REMAINING"
// for any other rule that does, "APPROXIMATION_RECOGNIZED" for a knowledge
// relation kind that is not exact (legacy_knowledge::KnowledgeRelation; the
// transformation is recorded as the approximation it is, as FINALIZE's
// verdict has it),
// "EXACT_TRANSFORMATION_VERIFIED_UNDER_ASSUMPTIONS" for
// "EXACT_UNDER_ASSUMPTIONS", else "EXACT_TRANSFORMATION_VERIFIED". `checks`
// is copied as "hard_constraints". Throws InvalidSemanticDocument
// kProvenanceInvalid for a `provenance` that is neither an object nor null,
// kResultTooDeep (result_depth.h) when a copied value would nest the
// answer too deep, and the result-budget refusal of "rule application" when
// the answer would build more than the budget (json/limits.h).
json::Value application(const json::Value& rule, const json::Value& source, const json::Value& target,
                        const json::Value& checks, const json::Value& assumptions, const json::Value& provenance);

// The application's "parameters": for each text of the rule's "parameters"
// that the provenance's "parameters" object has as a member, that member,
// copied; names repeat once, and a provenance without such an object gives
// none. Each copy is paid for from `budget` before it is made.
json::Object selected_parameters(const json::Value& rule, const json::Value& provenance, json::ResultBudget& budget);

}  // namespace quorlin::legacy_transformations
