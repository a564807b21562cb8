// The identity table of the algebraic comparison: one row for each rewrite
// the normal form applies, with the text a proof's evidence names it by and
// the condition it needs. docs/expressions.md shows this table as it stands
// here, and a test holds the two together.
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

namespace quorlin::algebra {

// One entry for each row of kIdentities, spelled as the row's name is in
// CamelCase: IdentityKind::ExpOfSum is the row "EXP_OF_SUM".
enum class IdentityKind : std::size_t {
  // The entries count up from 0 and each value is used as an index into kIdentities, so a new
  // entry and its row go in at the same place in both lists.
  ExpOfSum,
  // With exp(u/2) on one side and exp(u/3) on the other, D is 6 and they become exp(u/6)^3 and
  // exp(u/6)^2. D is known only once both sides are read, which is why compare_once may read them
  // a second time.
  ExpOfMultiple,
  LogOfExp,
  ExpOfLog,
  SqrtSquared,
  IntegerPowers,
  Log1p,
  Expm1,
  SumLinearity,
  SumConstantFactor,
  SumIndexShift,
  LogOfProduct,
  LogOfQuotient,
  LogOfPower,
  PowerThroughLog,
  RootPowers,
  RootOfProduct,
  // The absolute value matters for negative u: with u = -3, sqrt(u^2) is 3, not -3.
  RootOfSquare,
  RootOfConstant,
  AbsOfProduct,
  AbsSquared,
  HyperbolicAsExp,
  Pythagorean,
  TanAsQuotient,
  SumTermByTerm,
  // For N = 4 the sums of j, j^2 and j^3 are 6, 14 and 36. N = -1 shows why N ≥ 0 is needed:
  // N(N-1)/2 would be 1 where the empty sum is 0. The last form divides by r - 1, hence r ≠ 1.
  SumClosedForm,
  // The condition guards the empty range: at N = -1 the product is 1, while c^N would be 1/c.
  ProductOfFactors,
  // Tried by compare_once only after reading products by their factors has proven nothing.
  ProductThroughLog,
  SumRangeSplit,
  // compare_in_cells starts from one cell without conditions and splits it in two whenever a
  // branch needs a sign that the cell leaves open.
  BranchCells,
};

// The texts are views that own nothing, so a row must point at text that outlives it, as the
// string literals below do.
struct Identity {
  IdentityKind kind;
  // The name a proof's evidence lists.
  std::string_view name;
  // Letters have their meaning within one row only: a is a rational exponent in EXP_OF_LOG, an
  // exponent that is not rational in POWER_THROUGH_LOG and a lower bound in SUM_INDEX_SHIFT.
  std::string_view rewrite;
  // What the rewrite needs, "none" where it holds at every real point.
  std::string_view condition;
};

// Row order also shows in the evidence: the proofs of several cells are joined by walking this
// table and matching names, so the names must be distinct.
inline constexpr Identity kIdentities[] = {
    {IdentityKind::ExpOfSum, "EXP_OF_SUM", "exp(u)·exp(v) = exp(u + v)", "none"},
    {IdentityKind::ExpOfMultiple, "EXP_OF_MULTIPLE",
     "exp(c·u) = exp(u/D)^(c·D), c rational, D the common denominator of c over both sides", "none"},
    {IdentityKind::LogOfExp, "LOG_OF_EXP", "log(exp(u)) = u", "none"},
    {IdentityKind::ExpOfLog, "EXP_OF_LOG", "exp(a·log(u)) = u^a, a rational (u^(p/q) is root_q(u)^p)", "u > 0"},
    {IdentityKind::SqrtSquared, "SQRT_SQUARED", "sqrt(u)·sqrt(u) = u", "u ≥ 0"},
    {IdentityKind::IntegerPowers, "INTEGER_POWERS", "x^m·x^n = x^(m+n), m and n integers",
     "x ≠ 0 when one is negative"},
    {IdentityKind::Log1p, "LOG1P", "log1p(u) = log(1 + u)", "none"},
    {IdentityKind::Expm1, "EXPM1", "expm1(u) = exp(u) - 1", "none"},
    {IdentityKind::SumLinearity, "SUM_LINEARITY", "Σ (f + g) = Σ f + Σ g", "none"},
    {IdentityKind::SumConstantFactor, "SUM_CONSTANT_FACTOR", "Σ c·f = c·Σ f, c not using the index", "none"},
    {IdentityKind::SumIndexShift, "SUM_INDEX_SHIFT", "Σ_{i=a}^{b} f(i) = Σ_{j=0}^{b-a} f(j+a)", "none"},
    {IdentityKind::LogOfProduct, "LOG_OF_PRODUCT",
     "log(u·v) = log(u) + log(v), and log(c) of a rational c > 0 is the sum over its primes", "u > 0, v > 0"},
    {IdentityKind::LogOfQuotient, "LOG_OF_QUOTIENT", "log(u/v) = log(u) - log(v)", "u > 0, v > 0"},
    {IdentityKind::LogOfPower, "LOG_OF_POWER", "log(u^a) = a·log(u)", "u > 0"},
    {IdentityKind::PowerThroughLog, "POWER_THROUGH_LOG",
     "u^a = exp(a·log(u)) for an exponent a that is not a rational number: so u^a·u^b = u^(a+b), (u^a)^b = u^(a·b) "
     "and (u·v)^a = u^a·v^a",
     "u > 0"},
    {IdentityKind::RootPowers, "ROOT_POWERS", "u^(p/q) = root_q(u)^p, and root_k(u)^k = u", "u ≥ 0"},
    {IdentityKind::RootOfProduct, "ROOT_OF_PRODUCT",
     "root_k(u·v) = root_k(u)·root_k(v), sqrt(u·v) = sqrt(u)·sqrt(v)", "u ≥ 0, v ≥ 0"},
    {IdentityKind::RootOfSquare, "ROOT_OF_SQUARE", "root_k(u^k) = |u|, sqrt(u^2) = |u|", "none"},
    {IdentityKind::RootOfConstant, "ROOT_OF_CONSTANT",
     "root_k(c) for a rational c > 0 is a rational times roots of primes: sqrt(8) = 2·sqrt(2), sqrt(4) = 2", "none"},
    {IdentityKind::AbsOfProduct, "ABS_OF_PRODUCT", "|u·v| = |u|·|v|, |u/v| = |u|/|v|", "none"},
    {IdentityKind::AbsSquared, "ABS_SQUARED", "|u|^2 = u^2", "none"},
    {IdentityKind::HyperbolicAsExp, "HYPERBOLIC_AS_EXP",
     "sinh(u) = (exp(u) - exp(-u))/2, cosh(u) = (exp(u) + exp(-u))/2, tanh(u) = sinh(u)/cosh(u)", "none"},
    {IdentityKind::Pythagorean, "PYTHAGOREAN", "cos(u)^2 = 1 - sin(u)^2, wherever both sin(u) and cos(u) are met",
     "none"},
    {IdentityKind::TanAsQuotient, "TAN_AS_QUOTIENT", "tan(u) = sin(u)/cos(u)", "cos(u) ≠ 0"},
    {IdentityKind::SumTermByTerm, "SUM_TERM_BY_TERM",
     "Σ_{i=a}^{b} f(i) = f(a) + ... + f(b) for a known count b - a + 1 of at most 32; 0 when it is 0 or less",
     "none"},
    {IdentityKind::SumClosedForm, "SUM_CLOSED_FORM",
     "Σ_{j=0}^{N-1} of 1, j, j^2, j^3 and r^j: N, N(N-1)/2, N(N-1)(2N-1)/6, (N(N-1)/2)^2 and (r^N - 1)/(r - 1)",
     "N ≥ 0 (an integer N ≥ a - 1 for Σ_{i=a}^{N}), r ≠ 1"},
    {IdentityKind::ProductOfFactors, "PRODUCT_OF_FACTORS",
     "Π_{j=0}^{N-1} c·f(j)^a·u^b = c^N·(Π f(j))^a·u^(N·b), a and b integers, u not using the index",
     "N ≥ 0 when c ≠ 1 or some u is met"},
    {IdentityKind::ProductThroughLog, "PRODUCT_THROUGH_LOG", "Π f(i) = exp(Σ log(f(i)))", "f(i) > 0 for each i"},
    {IdentityKind::SumRangeSplit, "SUM_RANGE_SPLIT",
     "Σ_{i=a}^{b+c} f(i) = Σ_{i=a}^{b} f(i) + f(b+1) + ... + f(b+c), and Σ_{i=a+c}^{b} f(i) = Σ_{i=a}^{b} f(i) - "
     "f(a) - ... - f(a+c-1) against a sum of the same body from a met before it (its index read shifted or not), "
     "for a constant c of at most 32 (the terms the other way for a negative c); likewise for products",
     "b ≥ a - 1 and b + c ≥ a - 1 (b - a + 1 ≥ 0 for the shorter range), none when each term split off is 0 (1 in a "
     "product)"},
    {IdentityKind::BranchCells, "BRANCH_CELLS",
     "a side holding a conditional, |u|, max(u, v) or min(u, v) is read in each cell of the signs their conditions "
     "take (at most 32 cells, which together cover every point): where u ≥ 0, |u| = u and max(u, 0) = u, and "
     "(a if c else b) = a where c holds",
     "none"},
};

// Counted from the table and not from the enum, so the check below sees rows only: an entry added
// at the end of IdentityKind needs its row added with it.
inline constexpr std::size_t kIdentityCount = std::size(kIdentities);

// Each row stands at its kind's place, so that a kind finds its row at once.
constexpr bool rows_at_their_kinds() {
  for (std::size_t row = 0; row < kIdentityCount; ++row) {
    // If the rows of LogOfExp (2) and ExpOfLog (3) were swapped, row 2 would hold kind 3 and the
    // check would return false.
    if (static_cast<std::size_t>(kIdentities[row].kind) != row) return false;
  }
  return true;
}
// Evaluated while compiling, so a misplaced row stops the build instead of giving a proof the
// wrong name.
static_assert(rows_at_their_kinds(), "each row of kIdentities stands at the place of its IdentityKind");

// Indexes without a search or a range check, relying on the assertion above. The reference stays
// valid for the whole program, since the table is static.
constexpr const Identity& identity(IdentityKind kind) { return kIdentities[static_cast<std::size_t>(kind)]; }

}  // namespace quorlin::algebra
