// The rows of trigonometric and hyperbolic functions: sine and cosine are
// atoms that the reduction brings to one form modulo sin^2 + cos^2 = 1
// (reduce_powers), the tangent their quotient, and the hyperbolic functions
// exponentials.
#include "algebra/normalizer.h"

namespace quorlin::algebra {

Fraction Normalizer::sine(const Fraction& operand) {
  return atom("fn:sin", {operand}, around_operand("\\sin(", ")"), VariableKind::Sin);
}

Fraction Normalizer::cosine(const Fraction& operand) {
  return atom("fn:cos", {operand}, around_operand("\\cos(", ")"), VariableKind::Cos);
}

Fraction Normalizer::hyperbolic(Operation operation, const Fraction& operand) {
  use(IdentityKind::HyperbolicAsExp);
  const Fraction up = exponential(operand);
  const Fraction down = exponential(fractions_.negate(operand));
  const Fraction half = fractions_.constant(rational(1, 2));
  const Fraction sinh = fractions_.multiply(half, fractions_.add(up, fractions_.negate(down)));
  const Fraction cosh = fractions_.multiply(half, fractions_.add(up, down));
  switch (operation) {
    case Operation::Sinh: return sinh;
    case Operation::Cosh: return cosh;
    // cosh is never 0.
    default: return divide(sinh, cosh, false);
  }
}

}  // namespace quorlin::algebra
