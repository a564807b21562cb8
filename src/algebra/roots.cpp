// The rows of square roots.
#include <utility>

#include "algebra/normalizer.h"

namespace quorlin::algebra {

Fraction Normalizer::square_root(const Fraction& radicand) {
  return atom("sqrt", {radicand}, around_operand("\\sqrt{", "}"), VariableKind::Sqrt);
}

Polynomial Normalizer::reduce_square_roots(Polynomial p) {
  for (std::size_t v = atoms_.size(); v-- > 0;) {
    const Variable& root = atoms_[v];
    if (root.kind != VariableKind::Sqrt || p.is_zero()) continue;
    const long degree = p.degree_in(static_cast<long>(v));
    if (degree < 2) continue;
    use(IdentityKind::SqrtSquared);
    conditions_.require_nonnegative(*root.operand);
    const long most = degree / 2;
    std::vector<Polynomial> numerator_powers{Polynomial::one(ring_)};
    std::vector<Polynomial> denominator_powers{Polynomial::one(ring_)};
    for (long k = 1; k <= most; ++k) {
      numerator_powers.push_back(budget_.multiply(numerator_powers.back(), root.operand->numerator));
      denominator_powers.push_back(budget_.multiply(denominator_powers.back(), root.operand->denominator));
    }
    Polynomial reduced(ring_);
    for (std::size_t term = 0; term < p.length(); ++term) {
      budget_.charge(static_cast<double>(ring_.variables()));
      std::vector<std::uint64_t> exponents = p.exponents(term);
      const auto half = static_cast<long>(exponents[v] / 2);
      exponents[v] %= 2;
      Polynomial piece = Polynomial::monomial(ring_, p.coefficient(term), exponents);
      piece = budget_.multiply(piece, numerator_powers[static_cast<std::size_t>(half)]);
      piece = budget_.multiply(piece, denominator_powers[static_cast<std::size_t>(most - half)]);
      reduced = budget_.add(reduced, piece);
    }
    p = std::move(reduced);
  }
  return p;
}

}  // namespace quorlin::algebra
