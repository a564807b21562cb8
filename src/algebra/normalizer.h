// The reading of both sides of one comparison into their normal forms, in
// one ring: each node read into a quotient of polynomials, the identity
// table's rows applied as the nodes they rewrite are met. The arithmetic of
// quotients, the variables met and the conditions listed are each kept by
// their own part (fraction.h, atoms.h, conditions.h); the rows are written
// one family a file: exponentials and logarithms (exponentials.cpp), square
// roots (roots.cpp) and finite sums (sums.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "algebra/atoms.h"
#include "algebra/budget.h"
#include "algebra/conditions.h"
#include "algebra/fraction.h"
#include "algebra/identities.h"
#include "algebra/polynomial.h"
#include "canonical/canonical.h"
#include "function/operations.h"
#include "json/value.h"

namespace quorlin::algebra {

// The denominators D of exp(m/D) per monomial m, over both sides.
using ExpScales = std::map<std::string, std::string>;

// The index of an enclosing finite sum: the name written, and the value it
// stands for once the sum is shifted to start at 0 (j + lower).
struct IndexFrame {
  std::string_view name;
  Fraction value;
};

class Normalizer {
 public:
  Normalizer(const Ring& ring, Budget& budget, const canonical::FreeNameTable& renaming, const ExpScales& scales)
      : ring_(ring),
        budget_(budget),
        renaming_(renaming),
        scales_(scales),
        fractions_(ring, budget),
        atoms_(ring, budget),
        conditions_(atoms_, budget) {}

  Fraction normalize(const json::Value& value);

  // a·d' - b·d: zero exactly when a/d = b/d'.
  Polynomial difference(const Fraction& a, const Fraction& b) { return fractions_.difference(a, b); }

  // Replaces sqrt(u)^2 by u wherever a square root's degree reaches 2, the
  // quotient's denominator cleared by a power of it; the result is zero
  // exactly when the polynomial is, at every point where sqrt(u) is real.
  Polynomial reduce_square_roots(Polynomial p);

  // The names of the rows used, in table order.
  std::vector<std::string> identities() const;
  const std::vector<std::string>& conditions() const { return conditions_.listed(); }
  const ExpScales& scales_needed() const { return scales_needed_; }
  bool rescaling_needed() const { return rescaling_needed_; }

 private:
  using Operation = function::evaluation::Operation;

  void use(IdentityKind kind) { used_[static_cast<std::size_t>(kind)] = true; }

  Fraction of_variable(long index) const { return fractions_.of_variable(index); }
  Fraction one() const { return fractions_.constant(rational(1)); }
  // An atom over normalized operands.
  Fraction atom(std::string_view head, const std::vector<Fraction>& operands, Shown display,
                VariableKind kind = VariableKind::Other);

  // a / b, which needs b's numerator not to be zero: a condition unless it
  // holds everywhere (`listed` false where a stronger one is listed).
  Fraction divide(const Fraction& a, const Fraction& b, bool listed = true);
  Fraction power(const Fraction& base, long exponent, bool listed = true);

  // ---- Nodes (normalizer.cpp)
  const json::Array& operands(const json::Object& node, std::size_t least, std::size_t most);
  std::pair<Fraction, Fraction> normalize_operands(const json::Object& node);
  Fraction normalize_node(const json::Object& node, const json::Value& value);
  Fraction constant_node(const json::Object& node);
  Fraction index_named(const json::Object& node, bool bound);
  Fraction indexed_value(const json::Object& node, const json::Value& value);
  Fraction opaque(const json::Value& value);
  Fraction power_node(const json::Object& node, const json::Value& value);
  Fraction function_call(const json::Object& node, const json::Value& value);
  Fraction named_function(const json::Object& node, const json::Value& value, Operation operation,
                          std::string_view name);

  // ---- Exponentials and logarithms (exponentials.cpp)
  Fraction exponential(const Fraction& argument);
  std::optional<Fraction> exp_of_log(const Rational& c, const std::vector<std::uint64_t>& exponents,
                                     const Fraction& argument);
  Rational denominator_scale(const std::string& base, const Rational& c);
  Fraction logarithm(const Fraction& operand);

  // ---- Square roots (roots.cpp)
  Fraction square_root(const Fraction& radicand);

  // ---- Finite sums (sums.cpp)
  Fraction finite_sum(const json::Object& node, const json::Value& value);

  const Ring& ring_;
  Budget& budget_;
  const canonical::FreeNameTable& renaming_;
  const ExpScales& scales_;
  Fractions fractions_;
  Atoms atoms_;
  Conditions conditions_;
  ExpScales scales_needed_;
  bool rescaling_needed_ = false;
  std::vector<IndexFrame> frames_;
  std::array<bool, kIdentityCount> used_{};
};

}  // namespace quorlin::algebra
