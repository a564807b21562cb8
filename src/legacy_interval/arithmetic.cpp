/*
 * Computes bounds for the basic operations on interval records, going from the most exact method
 * to the least: 64-bit integers, then doubles widened outward, then symbolic nodes for ends that
 * are not numbers. Each operation turns away unresolved operands before reading their ends, then
 * hands the new ends, a rule name, the operands and the closed flags to combine, which yields the
 * record. Subtraction and division have no end arithmetic of that layered kind: one adds a
 * negation, the other multiplies by a reciprocal record it builds itself. No state is kept between
 * calls.
 */
#include "legacy_interval/arithmetic.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "operation/kernel_operation.h"

namespace quorlin::legacy_interval {

using operation::member_or_null;

namespace {

// The one signed 64-bit value that cannot be negated: 2^63 is one more than the largest value, so
// code that negates integers tests for this first.
constexpr std::int64_t kMinInteger = std::numeric_limits<std::int64_t>::min();

// The operand check every action makes first: the first operand that may not
// be propagated ends the computation.
bool all_resolved(std::initializer_list<const json::Value*> operands) {
  for (const json::Value* operand : operands) {
    if (!resolved(*operand)) return false;
  }
  return true;
}

IntervalRecord input_unresolved() { return unresolved(kInputUnresolved, json::Value()); }

json::Value integer_value(std::int64_t value) { return json::Value(static_cast<long long>(value)); }

// The magnitude of an integer other than -2^63, as an integer.
std::uint64_t magnitude(std::int64_t value) {
  // The minus is applied while the value is still signed, before the cast, so -2^63 would overflow
  // here; absolute excludes it before calling.
  return value < 0 ? static_cast<std::uint64_t>(-value) : static_cast<std::uint64_t>(value);
}

// The negation of an endpoint that bounded the operand on `side`: an exact
// integer where it is one, else the double read outward on that side with its
// sign flipped (which bounds the negation on the other side), else a
// "Negate" node.
json::Value negate_endpoint(const json::Value& endpoint, Side side) {
  const std::optional<std::int64_t> integer = integer_endpoint(endpoint);
  // -2^63 falls through to the double below, which holds 2^63 exactly.
  if (integer && *integer != kMinInteger) return integer_value(-*integer);
  // Flipping the sign of a double loses nothing, so no further outward step is needed.
  if (const std::optional<double> number = outward_double(endpoint, side)) return json::Value(-*number);
  json::Array args;
  args.push_back(endpoint);
  return json::Object{{"args", json::Value(std::move(args))}, {"op", json::Value("Negate")}};
}

json::Value node(std::string_view op, json::Array args) {
  return json::Object{{"args", json::Value(std::move(args))}, {"op", json::Value(op)}};
}

json::Value abs_node(const json::Value& endpoint) {
  json::Array args;
  args.push_back(endpoint);
  return node("Abs", std::move(args));
}

}  // namespace

// Adds like ends: [1, 2] + [3, 5] gives [4, 7]. A side is closed when both operands are closed
// there, since the sum reaches its end just when both terms reach theirs.
IntervalRecord add(const json::Value& left, const json::Value& right) {
  if (!all_resolved({&left, &right})) return input_unresolved();
  json::Value lower = endpoint(member_or_null(left, "lower"), member_or_null(right, "lower"), Side::Lower);
  json::Value upper = endpoint(member_or_null(left, "upper"), member_or_null(right, "upper"), Side::Upper);
  return combine(std::move(lower), std::move(upper), kRuleAdd, {&left, &right},
                 closed_flag(left, "lower_closed") && closed_flag(right, "lower_closed"),
                 closed_flag(left, "upper_closed") && closed_flag(right, "upper_closed"));
}

// For [1, 4] - [2, 3] the negation is [-3, -2] and the sum [-2, 2], so the smallest result pairs
// left's lower end with right's upper.
IntervalRecord subtract(const json::Value& left, const json::Value& right) {
  return add(left, to_json(neg(right)));
}

IntervalRecord neg(const json::Value& value) {
  if (!all_resolved({&value})) return input_unresolved();
  // Negation reverses order, so the ends and their flags trade places: [2, 5] becomes [-5, -2].
  // Each end is read on the side it bounded before the swap; an upper end rounded up and then
  // negated is rounded down, as a lower end has to be.
  return combine(negate_endpoint(member_or_null(value, "upper"), Side::Upper),
                 negate_endpoint(member_or_null(value, "lower"), Side::Lower), kRuleNeg, {&value},
                 closed_flag(value, "upper_closed"), closed_flag(value, "lower_closed"));
}

// The extremes of a product over a box lie at its corners, so four products suffice: [-2, 3] times
// [4, 5] gives -8, -10, 12 and 15, hence [-10, 15].
IntervalRecord mul(const json::Value& left, const json::Value& right) {
  if (!all_resolved({&left, &right})) return input_unresolved();
  const json::Value& ll = member_or_null(left, "lower");
  const json::Value& lu = member_or_null(left, "upper");
  const json::Value& rl = member_or_null(right, "lower");
  const json::Value& ru = member_or_null(right, "upper");
  const std::vector<const json::Value*> inputs{&left, &right};

  const std::optional<std::int64_t> a = integer_endpoint(ll), b = integer_endpoint(lu);
  const std::optional<std::int64_t> c = integer_endpoint(rl), d = integer_endpoint(ru);
  if (a && b && c && d) {
    std::array<std::int64_t, 4> products{};
    // The chain stops at the first overflow and leaves later products uncomputed, so the array may
    // be read just when no overflow was reported.
    const bool overflow = __builtin_mul_overflow(*a, *c, &products[0]) ||
                          __builtin_mul_overflow(*a, *d, &products[1]) ||
                          __builtin_mul_overflow(*b, *c, &products[2]) ||
                          __builtin_mul_overflow(*b, *d, &products[3]);
    if (!overflow) {
      const auto [lowest, highest] = std::minmax_element(products.begin(), products.end());
      // Closed whatever the operands' flags say: including an end that is not reached still
      // encloses every product.
      return combine(integer_value(*lowest), integer_value(*highest), kRuleMul, inputs, true, true);
    }
  }

  // Each operand widened to doubles outward, so the box of double ends holds
  // the operands' box and its extreme products bound every product.
  const std::optional<double> w = outward_double(ll, Side::Lower), x = outward_double(lu, Side::Upper);
  const std::optional<double> y = outward_double(rl, Side::Lower), z = outward_double(ru, Side::Upper);
  if (w && x && y && z) {
    const std::array<double, 4> products{*w * *y, *w * *z, *x * *y, *x * *z};
    double lowest = products[0], highest = products[0];
    for (double product : products) {
      if (product < lowest) lowest = product;
      if (product > highest) highest = product;
    }
    // Either extreme may come from any pairing of ends, so a single open end among the four leaves
    // both sides of the result open.
    const bool closed = closed_flag(left, "lower_closed") && closed_flag(left, "upper_closed") &&
                        closed_flag(right, "lower_closed") && closed_flag(right, "upper_closed");
    // A product rounded to nearest can fall on the wrong side of the exact one, so each extreme is
    // moved one double outward to enclose it again.
    return combine(double_endpoint(step_outward(lowest, Side::Lower)),
                   double_endpoint(step_outward(highest, Side::Upper)), kRuleMul, inputs, closed, closed);
  }

  json::Array products;
  const std::array<std::pair<const json::Value*, const json::Value*>, 4> factors{
      {{&ll, &rl}, {&ll, &ru}, {&lu, &rl}, {&lu, &ru}}};
  for (const auto& [factor, other] : factors) products.push_back(expr("Multiply", *factor, *other));
  // The products are copied into "Min" and then moved into "Max"; swapping these two lines would
  // leave "Min" with a moved-from array.
  json::Value minimum = node("Min", products);
  json::Value maximum = node("Max", std::move(products));
  return combine(std::move(minimum), std::move(maximum), kRuleMul, inputs, true, true);
}

// Turns [6, 8] / [2, 4] into [6, 8] times roughly [0.25, 0.5], giving bounds just outside [1.5,
// 4]. The division rule is named on the intermediate record; the final combine runs under the
// multiplication rule.
IntervalRecord divide(const json::Value& left, const json::Value& right) {
  if (!all_resolved({&left, &right})) return input_unresolved();
  const std::optional<double> low = outward_double(member_or_null(right, "lower"), Side::Lower);
  const std::optional<double> high = outward_double(member_or_null(right, "upper"), Side::Upper);
  // Zero as an end is refused as well: [0, 4] fails because its lower end is not above 0. The test
  // also keeps the two reciprocals below from dividing by zero, and an end that is not a number is
  // answered the same way.
  if (!low || !high || !(*low > 0 || *high < 0)) return unresolved(kDivisionCrossesZero, right);

  // The reciprocal of the denominator, an intermediate record. It holds under
  // the denominator's assumptions, so it carries them on to the quotient.
  json::Array assumptions;
  for (std::string& text : operation::string_elements(right, "assumptions")) assumptions.push_back(json::Value(text));
  // On either side of zero 1/x falls as x grows, so the ends and flags swap: [-4, -2] gives about
  // [-0.5, -0.25]. The step outward makes up for the rounding of each division.
  json::Object reciprocal{
      {"assumptions", json::Value(std::move(assumptions))},
      {"dimensions", json::Value(json::Array{})},
      {"lower", double_endpoint(step_outward(1.0 / *high, Side::Lower))},
      {"lower_closed", member_or_null(right, "upper_closed")},
      {"numeric_domain", json::Value(kMathematicalRange)},
      {"proof_status", json::Value(kPropagationSymbolic)},
      {"provenance", json::Object{{"rule", json::Value(kRuleDivPositiveDenominator)}}},
      {"status", json::Value(kArithmeticVerified)},
      {"upper", double_endpoint(step_outward(1.0 / *low, Side::Upper))},
      {"upper_closed", member_or_null(right, "lower_closed")},
  };
  return mul(left, json::Value(std::move(reciprocal)));
}

IntervalRecord absolute(const json::Value& value) {
  if (!all_resolved({&value})) return input_unresolved();
  const json::Value& l = member_or_null(value, "lower");
  const json::Value& u = member_or_null(value, "upper");
  const std::vector<const json::Value*> inputs{&value};

  // -2^63 has no signed 64-bit magnitude; its operand takes the double path,
  // where 2^63 is exact.
  const std::optional<std::int64_t> a = integer_endpoint(l), b = integer_endpoint(u);
  if (a && b && *a != kMinInteger && *b != kMinInteger) {
    // A range that contains or touches zero has smallest magnitude 0, so [-3, 2] gives [0, 3];
    // otherwise the nearer end supplies it, and [-5, -2] gives [2, 5].
    const std::uint64_t lower = (*a <= 0 && *b >= 0) ? 0 : std::min(magnitude(*a), magnitude(*b));
    const std::uint64_t upper = std::max(magnitude(*a), magnitude(*b));
    return combine(json::Value(static_cast<unsigned long long>(lower)),
                   json::Value(static_cast<unsigned long long>(upper)), kRuleAbs, inputs, true, true);
  }

  const std::optional<double> x = outward_double(l, Side::Lower), y = outward_double(u, Side::Upper);
  if (x && y) {
    // The same choice with the test turned round: a range lying wholly on one side of zero takes
    // its nearer end, any other takes 0.0.
    const double lower = (*x > 0 || *y < 0) ? std::min(std::fabs(*x), std::fabs(*y)) : 0.0;
    return combine(json::Value(lower), json::Value(std::max(std::fabs(*x), std::fabs(*y))), kRuleAbs, inputs,
                   true, true);
  }

  json::Array magnitudes;
  magnitudes.push_back(abs_node(l));
  magnitudes.push_back(abs_node(u));
  // Zero is a valid lower bound for any magnitude, so nothing need be known about the signs; the
  // largest magnitude lies at one of the ends, which "Max" expresses.
  return combine(json::Value(0), node("Max", std::move(magnitudes)), kRuleAbs, inputs, true, true);
}

}  // namespace quorlin::legacy_interval
