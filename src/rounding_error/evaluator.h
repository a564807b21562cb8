// One evaluation of a program over a sub-box of the inputs' ranges, in
// interval arithmetic rounded outward: each node's value, its error so far
// and the higher-order part of that error, forward; the sensitivity of the
// result to each node, backward; and the first-order terms, each node's ε
// weighted by the result's sensitivity to it, whose sum with the
// higher-order part bounds the error on the sub-box. Each error is also
// carried relative to its value and met with that form; the forward
// enclosure of the result's error bounds it too.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "rounding_error/program.h"

namespace quorlin::rounding_error {

// One evaluation over a sub-box: values, errors and their higher-order part,
// forward; sensitivities backward; the first-order terms.
struct Evaluation {
  std::vector<Interval> value, error, remainder, sensitivity, left_derivative, right_derivative;
  // Per node that rounds: the most its rounding errs by on the sub-box.
  std::vector<double> rounding;
  // Per sum: the most terms it may hold and the bound of Σ|computed terms|.
  std::vector<double> multiplicity, term, summation, count, terms_magnitude;
  std::vector<bool> evaluated;
  // Per node: an enclosure of the double it computes (no interval where
  // none is kept; every node's is kept where errors are carried relative to
  // their values).
  std::vector<Interval> computed;
  // Per node that rounds to nearest: a power of 2 the double it computes is
  // proven a multiple of (0 where none is).
  std::vector<double> grain;
  // Whether the exact result of a +, −, × or ÷ may be nonzero below 2^-1022
  // on the sub-box.
  bool subnormal = false;
  std::vector<Interval> index;
  // Per node, its error relative to its value: the computed value is
  // exact·(1 + r) + t with r within `relative` and |t| at most `absolute`.
  std::vector<Interval> relative;
  std::vector<double> absolute;
  double first_order = 0;
  // The bound on the sub-box by the Taylor form (its first-order terms and
  // higher-order part) and by the forward enclosure of the result's error;
  // `total` is the smaller.
  double taylor = 0;
  double forward = 0;
  bool forward_taken = false;
  double total = 0;
  std::optional<std::string> failure;
};

// The work units an evaluation spends per node, more for a library
// function, which MPFR evaluates.
inline constexpr std::size_t kFunctionUnits = 16;

// A node among those that compute one expression in several places, and
// the factor ±2^exponent it computes that expression times; `scaled` where
// a factor other than ±1 relates the group's copies or their operands, so
// that they round alike only above the subnormals.
struct Copy {
  int node = -1;
  bool negated = false;
  int exponent = 0;
  bool scaled = false;
};

// The nodes that compute one expression in several places, in groups whose
// roundings err alike up to their signs (evaluator.cpp says which).
std::vector<std::vector<Copy>> repeated_computations(const Program& program);

class Evaluator {
 public:
  Evaluator(const Program& program, const std::vector<Name>& names, const std::vector<int>& dimension_of)
      : program_(program), names_(names), dimension_of_(dimension_of), repeated_(repeated_computations(program)) {}

  // The work units one evaluation spends.
  std::size_t cost() const;
  Evaluation evaluate(const std::vector<Interval>& box) const;
  // The same with the node `exact` taken not to round (a literal exact, a
  // sum's additions exact): what its rounding adds is the difference.
  Evaluation evaluate_without(const std::vector<Interval>& box, int exact) const;
  // The same into `out`, whose storage is reused from one sub-box to the
  // next.
  void evaluate(const std::vector<Interval>& box, Evaluation& out) const;

 private:
  const Program& program_;
  const std::vector<Name>& names_;
  const std::vector<int>& dimension_of_;
  std::vector<std::vector<Copy>> repeated_;
};

}  // namespace quorlin::rounding_error
