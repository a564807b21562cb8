// The exact algebraic comparison of two formulas.
//
// Both sides are brought to one normal form: a quotient of two polynomials
// with rational coefficients (FLINT's fmpq_mpoly) over the free names, and
// the two quotients are compared by cross-multiplication. A node that is not
// a rational operation (an elementary function, a power whose exponent is
// neither an integer nor a half-integer, a finite sum, an indexed value, any
// other operation) is an atom: one more variable of the polynomials, keyed
// by the normal forms of its operands, so that sin((a+b)/2) and
// sin(a/2+b/2) are one atom. A few identities of the elementary functions
// (kIdentities) bring atoms together; what they cannot bring to one atom
// stays apart, which may leave an equality unproven but never proves a false
// one.
//
// Constants are the numbers the witness search reads them as: a JSON integer
// or double is its exact value; a Constant that keeps its literal's text (a
// TeX decimal such as 0.1) is the decimal the text writes; "pi" is an atom.
//
// A proof lists the rows of the table it used and the conditions it rests on
// that do not hold at every real point, each a domain condition of a side
// (a divisor is not zero; a logarithm's or square root's operand is positive
// or not negative): the sides are equal wherever both are defined.
//
// A side holding a conditional, an absolute value, a maximum or a minimum
// that this comparison does not prove is compared again branch by branch, in
// cells of the signs its conditions take (cells.h): each cell proven gives
// the proof.
//
// The work is bounded (kAlgebraWork and the limits of budget.h): every
// product and power is estimated, from its operands' terms, degrees and
// coefficient sizes, before it is computed, and the comparison stops before
// the budget rather than after.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "algebra/identities.h"
#include "canonical/canonical.h"
#include "json/value.h"

namespace quorlin::algebra {

// The kind of the evidence record of a proof, and its members.
inline constexpr std::string_view kEvidenceKind = "ALGEBRAIC_NORMAL_FORM";
// The prefix of each condition a proof lists: "CONDITION: x - 1 ≠ 0".
inline constexpr std::string_view kConditionPrefix = "CONDITION: ";

enum class AlgebraEnd {
  // The normal forms agree: the sides are equal wherever both are defined.
  Proven,
  // They differ, or a side holds what the normal form does not read.
  NotProven,
  // The budget was spent first.
  Spent,
};

// The proof of one cell of a comparison read branch by branch (cells.h):
// the cell's own conditions ("x ≥ 0"), and the rows its proof used.
struct CellProof {
  std::vector<std::string> cell;
  std::vector<std::string> identities;
};

struct AlgebraicComparison {
  AlgebraEnd end = AlgebraEnd::NotProven;
  // For a proof: the names of the table's rows it used, in table order, and
  // its conditions, each "CONDITION: " and the condition, in the order met.
  // A proof made cell by cell lists a condition that not every cell's proof
  // needs with the conditions of the cell that needs it: "CONDITION: x ≠ 0
  // where x ≥ 0, x - y ≥ 0".
  std::vector<std::string> identities;
  std::vector<std::string> conditions;
  // For a proof made cell by cell: each cell's, in the order the cells were
  // made.
  std::vector<CellProof> cells;
};

// Compares the two sides; names that `renaming` maps to one new name are one
// variable. Never fails.
AlgebraicComparison compare_normal_forms(const json::Value& theory, const json::Value& implementation,
                                         const canonical::FreeNameTable& renaming);

// The evidence record of a proof: {"identities": [names], "kind":
// "ALGEBRAIC_NORMAL_FORM"}, and for a proof made cell by cell first "cells":
// [{"conditions": [the cell's], "identities": [names]}, ...].
json::Value proof_evidence(const AlgebraicComparison& comparison);

}  // namespace quorlin::algebra
