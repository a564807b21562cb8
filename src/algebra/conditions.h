// The conditions a proof rests on: where a divisor is not zero, or an
// operand positive or not negative. A condition that the signs of a
// polynomial's terms prove at every real point is not listed; the others
// are, each once, in the order met.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "algebra/atoms.h"
#include "algebra/budget.h"
#include "algebra/fraction.h"
#include "algebra/polynomial.h"

namespace quorlin::algebra {

class Conditions {
 public:
  Conditions(Atoms& atoms, Budget& budget) : atoms_(atoms), budget_(budget) {}

  // Written with its leading coefficient 1: 2·a ≠ 0 is a ≠ 0.
  void require_nonzero(const Polynomial& divisor);
  void require_positive(const Fraction& value);
  void require_nonnegative(const Fraction& value);

  // Each "CONDITION: " and the condition.
  const std::vector<std::string>& listed() const { return conditions_; }

 private:
  // What the signs of a polynomial's terms prove of it at every real point.
  struct Definiteness {
    bool nonzero = false;
    bool positive = false;
    bool nonnegative = false;
  };
  Definiteness definiteness(const Polynomial& p);
  void list(std::string text);

  Atoms& atoms_;
  Budget& budget_;
  std::vector<std::string> conditions_;
  std::set<std::string, std::less<>> texts_;
};

}  // namespace quorlin::algebra
