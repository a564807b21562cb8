// Choosing one approximation rule out of candidates: every rule is judged
// against a transformation set (allowed and forbidden rule ids, required
// observables, a largest selection error), and the feasible ones are ranked
// by the key vector that a selection profile picks from their cost figures.
#pragma once

#include <array>
#include <string_view>

#include "json/record.h"
#include "json/value.h"

namespace quorlin::legacy_expression {

// How a selection ends: one rule selected, several tied for the smallest key
// vector (the user must choose), or none feasible.
enum class SelectionStatus {
  AllowedApproximationMatch,
  TieRequiresUser,
  NoFeasibleTransformation,
};

// The key vector of a candidate (or rule) under a profile: four cost figures
// in the profile's order, each a number as a double; an absent or
// non-numeric figure is plus infinity, except "transformation_path_length",
// which is then 1. "selection_error_estimate" is read from the object itself,
// the others from its "cost" object. A name that is no profile ranks as
// "minimum_cost".
std::array<double, 4> rank(const json::Value& candidate, std::string_view profile);

// SELECT_TRANSFORMATION over the request's "transformation_set", "rules",
// "selection_profile" (default "minimum_cost") and "required_observables":
//   {"candidates": one per rule, in order, "selected": the candidate whose key
//    vector is the unique smallest, or null, "selection_reason" (only with a
//    selection), "status": "ALLOWED_APPROXIMATION_MATCH",
//    "SELECTION_TIE_REQUIRES_USER" or "NO_FEASIBLE_TRANSFORMATION"}.
// Throws InvalidSemanticDocument, tested in this order:
// "TRANSFORMATION_SET_REQUIRED" (no object), "TRANSFORMATION_RULES_REQUIRED"
// (no array), "unknown selection profile: {name}",
// "TRANSFORMATION_RULE_ID_REQUIRED" (a rule without a string "id"); and the
// result budget's refusal ("transformation selection") when the candidates,
// each repeating the missing observables, would pass it.
json::Value select_transformation(const json::Value& request);

}  // namespace quorlin::legacy_expression

namespace quorlin::json {

template <>
struct Codec<legacy_expression::SelectionStatus> : EnumCodec<legacy_expression::SelectionStatus> {
  static EnumSchema<legacy_expression::SelectionStatus> describe();
};

}  // namespace quorlin::json
