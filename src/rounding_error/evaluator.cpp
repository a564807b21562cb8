#include "rounding_error/evaluator.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "interval/directed_rounding.h"

namespace quorlin::rounding_error {

namespace {

using interval::add;
using interval::add_up;
using interval::apply;
using interval::contains_zero;
using interval::divide;
using interval::divide_up;
using interval::first_derivative;
using interval::Function;
using interval::hull;
using interval::integer_power;
using interval::invalid_interval;
using interval::is_valid;
using interval::magnitude;
using interval::mignitude;
using interval::multiply;
using interval::multiply_up;
using interval::negate;
using interval::point;
using interval::second_derivative;
using interval::square;
using interval::sqrt_up;
using interval::square_root;
using interval::subtract;
using interval::symmetric;

constexpr double kLargestDouble = std::numeric_limits<double>::max();
// From this magnitude up, unit·2^E is a normal double for every unit at or
// above 2^-53, so scaling the unit by 2^E is exact.
constexpr double kHalfUlpsNormal = 0x1p-969;
// The smallest normal double: a rounding of a value at or above it in
// magnitude errs by at most unit·|value|, with no absolute part.
constexpr double kSmallestNormal = 0x1p-1022;
// How far below the Taylor form the forward enclosure must lie to be taken.
constexpr double kForwardMargin = 1.01;

// An error held relative to the value it is the error of: the computed
// value is exact·(1 + r) + t, r within `relative`, |t| at most `absolute`.
struct Form {
  Interval relative;
  double absolute = 0;
};

// (1 + a)(1 + b) - 1, written a + b + ab so that no 1 is added and taken
// away again: the ends stay as close as the relative errors are small.
Interval compose(const Interval& a, const Interval& b) { return add(add(a, b), multiply(a, b)); }

Interval one_plus(const Interval& r) { return add(point(1), r); }

// (1 + r)(1 + [-ρ, ρ]) - 1 within r ± ρ(1 + |r|): a rounding composed with
// an error, in two roundings up rather than an interval product.
Interval compose_rounding(const Interval& r, double rho) {
  return add(r, symmetric(multiply_up(rho, interval::add_up(1.0, magnitude(r)))));
}

// value·f for a factor f above 0, its ends the products of like ends.
Interval scale(const Interval& value, const Interval& f) {
  if (!(f.lower > 0)) return multiply(value, f);
  return {interval::multiply_down(value.lower, value.lower >= 0 ? f.lower : f.upper),
          multiply_up(value.upper, value.upper >= 0 ? f.upper : f.lower)};
}

// The common part of two enclosures of one set. Both hold it, so they
// meet; should rounding ever leave them apart, the first stands.
Interval intersect(const Interval& a, const Interval& b) {
  if (!is_valid(b)) return a;
  const Interval meet{std::max(a.lower, b.lower), std::min(a.upper, b.upper)};
  return meet.lower <= meet.upper ? meet : a;
}

class Pass {
 public:
  Pass(const Program& program, const std::vector<Name>& names, const std::vector<int>& dimension_of,
       const std::vector<std::vector<Copy>>& repeated, int exact = -1)
      : program_(program), names_(names), dimension_of_(dimension_of), repeated_(repeated), exact_(exact),
        forms_(std::any_of(program.nodes.begin(), program.nodes.end(), carries_forms)) {}

  std::size_t cost() const {
    std::size_t units = 0;
    for (const Node& node : program_.nodes) {
      switch (node.kind) {
        // exp(p·log x): two elementary functions MPFR evaluates.
        case Kind::RealPower: units += 2 * kFunctionUnits; break;
        case Kind::Function: units += kFunctionUnits; break;
        // x^y, its derivatives and second derivatives over the hull: a few
        // logarithms and exponentials.
        case Kind::Power: units += 8 * kFunctionUnits; break;
        // One multiplication of the enclosure for each bit of the exponent.
        case Kind::IntegerPower:
          units += 1 + static_cast<std::size_t>(std::bit_width(static_cast<unsigned long long>(
                           node.exponent < 0 ? -node.exponent : node.exponent)));
          break;
        default: units += 1; break;
      }
    }
    return units;
  }

  void evaluate(const std::vector<Interval>& box, Evaluation& out) const {
    const std::size_t n = program_.nodes.size();
    out.failure.reset();
    out.first_order = 0;
    out.total = 0;
    out.value.assign(n, point(0));
    out.error.assign(n, point(0));
    out.remainder.assign(n, point(0));
    out.sensitivity.assign(n, point(0));
    out.left_derivative.assign(n, point(0));
    out.right_derivative.assign(n, point(0));
    out.rounding.assign(n, 0);
    out.multiplicity.assign(n, 0);
    out.term.assign(n, 0);
    out.summation.assign(n, 0);
    out.count.assign(n, 0);
    out.terms_magnitude.assign(n, 0);
    out.evaluated.assign(n, false);
    out.relative.assign(n, point(0));
    out.absolute.assign(n, 0);
    out.computed.assign(n, invalid_interval());
    out.grain.assign(n, 0);
    out.subnormal = false;
    out.index.assign(static_cast<std::size_t>(program_.index_slots), point(0));
    if (!forward(program_.root, box, out)) return;
    backward(out);
    share_repeated_roundings(out);
    double first = 0;
    for (std::size_t k = 0; k < n; ++k) first = add_up(first, out.term[k]);
    out.first_order = first;
    out.taylor = add_up(first, magnitude(out.remainder[program_.root]));
    // The forward enclosure of the result's error bounds it as well. It is
    // taken where it lies more than 1% below the Taylor form, or where the
    // Taylor form's weights cannot be enclosed finitely; elsewhere the
    // Taylor form stands, whose terms say where the error comes from.
    out.forward = magnitude(out.error[program_.root]);
    out.forward_taken = !std::isfinite(out.taylor) || multiply_up(out.forward, kForwardMargin) < out.taylor;
    out.total = out.forward_taken ? out.forward : out.taylor;
  }

 private:
  bool fail(Evaluation& out, const Node& node, const std::string& what) const {
    out.failure = place(node) + " " + what;
    return false;
  }

  // The most rounding a value within `before` to nearest errs by: half an
  // ulp of the largest binade `before` reaches, unit·2^E where 2^E is the
  // largest power of 2 at or below its magnitude (a library function's ulps
  // likewise of its result's binade), which is never above unit·|value|, the
  // bound relative to the value; a value among the subnormals errs by at
  // most `underflow`, below any such half ulp. Near the subnormals, where
  // unit·2^E would itself fall among them, unit·|value| + underflow, rounded
  // up.
  static double rounding_bound(const Node& node, const Interval& before) {
    const double largest = magnitude(before);
    if (largest < kHalfUlpsNormal) return add_up(multiply_up(largest, node.unit), node.underflow);
    return std::ldexp(node.unit, std::ilogb(largest));
  }

  // Rounds the value before rounding (v + pre) to the node's result: its
  // error and higher-order part, and the overflow check. Rounding to nearest
  // overflows only from a value at or beyond 2^1024 - 2^970, above the
  // largest double: an enclosure of v + pre whose ends are doubles, rounded
  // outward, proves it does not. The rounding's own error δ, at most
  // rounding_bound over that enclosure, is a first-order term of its own,
  // weighted by the result's sensitivity to the node.
  //
  // Where the operation's error is also held relative to its value
  // (pre_form), the error before rounding is the meet of the two
  // enclosures, and the rounding's δ is carried into the relative form:
  // fl(v) = v·(1 + ρ) + η, |ρ| at most the unit (at most the rounding bound
  // over the smallest |v| where every v is normal, with η = 0), |η| at most
  // the underflow. Where the higher-order part cannot be enclosed finitely
  // (a weight that passes the doubles), the operands' error passes whole
  // into it, as the forward form bounds it, and no weight below the node.
  bool round(int k, const Interval& pre, const Interval& propagated, const Interval& second, Evaluation& out) const {
    const Node& node = program_.nodes[k];
    if (node.integer) {
      if (!is_valid(add(out.value[k], pre))) return fail(out, node, "may overflow on the box");
      if (magnitude(out.value[k]) > kExactIntegers) return fail(out, node, "may pass 2^53, beyond exact integers");
      settle(k, std::nullopt, out);
      return true;
    }
    const std::optional<Form> form = pre_form(k, out);
    const Interval own = form ? intersect(pre, form_error(out.value[k], *form)) : pre;
    const Interval before = add(out.value[k], own);
    if (!is_valid(before)) {
      return fail(out, node, "may overflow on the box");
    }
    // Taken away, a rounding errs by nothing; what its operation keeps of
    // the computed double stays kept.
    const double rounding = arithmetic(node) ? arithmetic_rounding(k, before, out) : rounding_bound(node, before);
    out.rounding[k] = k == exact_ ? 0.0 : rounding;
    out.error[k] = add(own, symmetric(out.rounding[k]));
    out.remainder[k] = add(propagated, second);
    if (!is_valid(out.remainder[k]) && form && is_valid(own)) {
      out.remainder[k] = own;
      out.left_derivative[k] = point(0);
      out.right_derivative[k] = point(0);
    }
    if (!is_valid(out.error[k]) || !is_valid(out.remainder[k])) return fail(out, node, "may overflow on the box");
    std::optional<Form> rounded;
    if (form) {
      const double smallest = mignitude(before);
      const bool normal = smallest >= kSmallestNormal;
      double rho = normal ? std::min(node.unit, divide_up(out.rounding[k], smallest)) : node.unit;
      double eta = normal ? 0.0 : node.underflow;
      if (k == exact_) rho = eta = 0;
      rounded = Form{compose_rounding(form->relative, rho),
                     add_up(multiply_up(form->absolute, add_up(1.0, rho)), eta)};
    }
    settle(k, rounded, out);
    return true;
  }

  // Within ±(|value|·|r| + t): the error a form allows over the value's
  // enclosure.
  static Interval form_error(const Interval& value, const Form& form) {
    return symmetric(add_up(multiply_up(magnitude(value), magnitude(form.relative)), form.absolute));
  }

  // The node's error as a purely relative one, where its value is away from
  // 0: t/exact within ±t/(smallest |exact|).
  std::optional<Interval> pure_relative(int j, const Evaluation& out) const {
    if (out.absolute[j] == 0) return out.relative[j];
    const double smallest = mignitude(out.value[j]);
    if (!(smallest > 0)) return std::nullopt;
    const Interval r = add(out.relative[j], symmetric(divide_up(out.absolute[j], smallest)));
    if (!is_valid(r)) return std::nullopt;
    return r;
  }

  // The form of the node's error before its own rounding, from its
  // operands' forms, where one is known:
  // - a sum or difference of operands of one sign: their relative errors'
  //   hull (the result a weighted mean of them), their absolute parts added;
  // - a product: (1 + ra)(1 + rb) - 1, and what each absolute part times
  //   the other computed operand adds;
  // - a quotient: (ra - rb)/(1 + rb), the divisor's error made relative;
  // - x^k and x^p: (1 + r)^k - 1; exp(x + e) = exp(x)·exp(e): expm1(e);
  //   log(x(1 + r)) = log x + log1p(r), an absolute error;
  //   log1p(x + e) = log1p(x) + log1p(e/(1 + x)); sqrt(x(1 + r) + t) within
  //   sqrt(x)·(sqrt(1 + r) - 1) ± sqrt(t) for x ≥ 0, since sqrt is
  //   subadditive.
  std::optional<Form> pre_form(int k, const Evaluation& out) const {
    if (!forms_) return std::nullopt;
    const Node& node = program_.nodes[k];
    const int l = node.left, r = node.right;
    const auto valid = [](Form form) -> std::optional<Form> {
      if (!is_valid(form.relative) || !std::isfinite(form.absolute)) return std::nullopt;
      return form;
    };
    // Operands whose forms are their errors' enclosures alone give a sum,
    // difference, product or quotient no form the enclosure does not.
    const bool arithmetic = node.kind == Kind::Add || node.kind == Kind::Subtract || node.kind == Kind::Multiply ||
                            node.kind == Kind::Divide;
    if (arithmetic && !relative_or_exact(l, out) && !relative_or_exact(r, out)) return std::nullopt;
    switch (node.kind) {
      case Kind::Add:
      case Kind::Subtract: {
        const Interval a = out.value[l];
        const Interval b = node.kind == Kind::Add ? out.value[r] : negate(out.value[r]);
        const bool one_sign = (a.lower >= 0 && b.lower >= 0) || (a.upper <= 0 && b.upper <= 0);
        if (!one_sign) return std::nullopt;
        return valid({hull(out.relative[l], out.relative[r]), add_up(out.absolute[l], out.absolute[r])});
      }
      case Kind::Multiply: {
        const double a = multiply_up(magnitude(out.value[l]), magnitude(one_plus(out.relative[l])));
        const double b = multiply_up(magnitude(out.value[r]), magnitude(one_plus(out.relative[r])));
        const double t = add_up(add_up(multiply_up(a, out.absolute[r]), multiply_up(b, out.absolute[l])),
                                multiply_up(out.absolute[l], out.absolute[r]));
        return valid({compose(out.relative[l], out.relative[r]), t});
      }
      case Kind::Divide: {
        const std::optional<Interval> rb = pure_relative(r, out);
        if (!rb || one_plus(*rb).lower <= 0) return std::nullopt;
        double t = 0;
        if (out.absolute[l] > 0) {
          const double smallest = mignitude(multiply(out.value[r], one_plus(*rb)));
          if (!(smallest > 0)) return std::nullopt;
          t = divide_up(out.absolute[l], smallest);
        }
        return valid({divide(subtract(out.relative[l], *rb), one_plus(*rb)), t});
      }
      case Kind::IntegerPower:
      case Kind::RealPower: {
        const std::optional<Interval> ra = pure_relative(l, out);
        if (!ra || one_plus(*ra).lower <= 0) return std::nullopt;
        if (node.kind == Kind::IntegerPower && node.exponent == 2) {
          return valid({add(multiply(point(2), *ra), square(*ra)), 0});
        }
        if (node.kind == Kind::IntegerPower) {
          return valid({subtract(integer_power(one_plus(*ra), node.exponent), point(1)), 0});
        }
        return valid({apply(Function::Expm1, multiply(point(node.real_exponent), apply(Function::Log1p, *ra))), 0});
      }
      case Kind::Function: break;
      default: return std::nullopt;
    }
    switch (node.function) {
      case Function::Exp: return valid({apply(Function::Expm1, out.error[l]), 0});
      case Function::Log: {
        const std::optional<Interval> ra = pure_relative(l, out);
        if (!ra || one_plus(*ra).lower <= 0) return std::nullopt;
        return valid({point(0), magnitude(apply(Function::Log1p, *ra))});
      }
      case Function::Log1p: {
        const Interval shifted = one_plus(out.value[l]);
        if (shifted.lower <= 0) return std::nullopt;
        const Interval e = divide(out.error[l], shifted);
        if (!is_valid(e) || e.lower <= -1) return std::nullopt;
        return valid({point(0), magnitude(apply(Function::Log1p, e))});
      }
      case Function::Sqrt: {
        const Interval ra = out.relative[l];
        if (out.value[l].lower < 0 || one_plus(ra).lower < 0) return std::nullopt;
        // sqrt(1 + r) - 1 = r/(1 + sqrt(1 + r)).
        return valid({divide(ra, add(point(1), square_root(one_plus(ra)))), sqrt_up(out.absolute[l])});
      }
      default: return std::nullopt;
    }
  }

  // Errors are carried relative to their values in code that sums over an
  // array, divides, or calls a function or a power of no positive integer
  // exponent: where a divisor or an operand may seem to leave its domain,
  // or terms tie to their sum. A polynomial's Taylor form, which weighs
  // each rounding exactly to first order, needs none of it.
  static bool carries_forms(const Node& node) {
    switch (node.kind) {
      case Kind::Sum:
      case Kind::Divide:
      case Kind::Function:
      case Kind::RealPower:
      case Kind::Power: return true;
      case Kind::IntegerPower: return node.exponent < 0;
      default: return false;
    }
  }

  // Sets the node's form (none known: its whole error as the absolute
  // part), meets its error with what the form allows, and meets the
  // enclosure of its computed double (what its rounding kept, where it
  // kept one) with value·(1 + r) ± t, and with [0, ∞) where rounding keeps
  // it there (computes_nonnegative).
  void settle(int k, const std::optional<Form>& form, Evaluation& out) const {
    if (form) {
      out.relative[k] = form->relative;
      out.absolute[k] = form->absolute;
      out.error[k] = intersect(out.error[k], form_error(out.value[k], *form));
    } else {
      // The whole error as the absolute part allows no more than the
      // error's own enclosure.
      out.relative[k] = point(0);
      out.absolute[k] = magnitude(out.error[k]);
    }
    if (!forms_) return;
    Interval kept = computed(k, out);
    if (form) {
      kept = intersect(kept, add(scale(out.value[k], one_plus(out.relative[k])), symmetric(out.absolute[k])));
    }
    if (computes_nonnegative(k, out)) kept.lower = std::max(kept.lower, 0.0);
    out.computed[k] = kept;
  }

  // Whether the node's computed value is never below 0, whatever its
  // error: rounding to nearest, correctly rounded, keeps a value not below
  // 0 not below 0, so a square, a sum, product or quotient of values never
  // below 0, a square root and an absolute value are none.
  bool computes_nonnegative(int k, const Evaluation& out) const {
    const Node& node = program_.nodes[k];
    const auto nonnegative = [&](int j) { return computed(j, out).lower >= 0; };
    switch (node.kind) {
      case Kind::Multiply: return node.squares || (nonnegative(node.left) && nonnegative(node.right));
      case Kind::Add:
      case Kind::Divide: return nonnegative(node.left) && nonnegative(node.right);
      case Kind::Sum: return nonnegative(node.body);
      case Kind::Abs: return true;
      case Kind::Function: return node.function == Function::Sqrt;
      default: return false;
    }
  }

  // Whether the node's form says more than its error's enclosure: an
  // error held relative to the value, or none at all.
  static bool relative_or_exact(int j, const Evaluation& out) {
    return !zero(out.relative[j]) || out.absolute[j] == 0;
  }

  // The form of a node that does not round: an input's (exact), a
  // literal's, or its operand's.
  void settle_exact(int k, Evaluation& out) const {
    const Node& node = program_.nodes[k];
    std::optional<Form> form;
    if (!forms_) return settle(k, form, out);
    switch (node.kind) {
      case Kind::Variable:
      case Kind::Element: form = Form{point(0), 0}; break;
      case Kind::Literal: {
        const double smallest = mignitude(node.value);
        const double literal_error = k == exact_ ? 0.0 : node.literal_error;
        if (smallest > 0) {
          form = Form{symmetric(divide_up(literal_error, smallest)), 0};
        } else {
          form = Form{point(0), literal_error};
        }
        break;
      }
      case Kind::Negate: form = Form{out.relative[node.left], out.absolute[node.left]}; break;
      // |x(1 + r) + t| = |x|(1 + r) ± t where 1 + r ≥ 0.
      case Kind::Abs:
        if (one_plus(out.relative[node.left]).lower >= 0) {
          form = Form{out.relative[node.left], out.absolute[node.left]};
        }
        break;
      default: break;
    }
    settle(k, form, out);
  }


  static bool zero(const Interval& x) { return x.lower == 0 && x.upper == 0; }

  // +, −, × and ÷, which IEEE 754 rounds correctly: the double computed is
  // the exact result on the computed operands rounded to nearest.
  static bool arithmetic(const Node& node) {
    return node.kind == Kind::Add || node.kind == Kind::Subtract || node.kind == Kind::Multiply ||
           node.kind == Kind::Divide;
  }

  // An enclosure of the double the code computes at node k: its value plus
  // its error, within what its rounding to nearest kept, where it kept one.
  static Interval computed(int k, const Evaluation& out) {
    const Interval sum = add(out.value[k], out.error[k]);
    const Interval& kept = out.computed[k];
    if (!is_valid(kept)) return sum;
    const Interval both{std::max(sum.lower, kept.lower), std::min(sum.upper, kept.upper)};
    return both.lower <= both.upper ? both : kept;
  }

  // The largest power of 2 every double of `c` is a multiple of, as far as
  // the enclosure tells: for a single double, its lowest bit; else the
  // spacing of the doubles at the binade of its smallest magnitude (2^-1074
  // where that reaches the subnormals); 0 itself is a multiple of anything.
  static double grain(const Interval& c) {
    if (zero(c)) return std::numeric_limits<double>::infinity();
    const double smallest = mignitude(c);
    if (smallest < 0x1p-1022) return 0x1p-1074;
    const int binade = std::ilogb(smallest);
    if (c.lower != c.upper) return std::ldexp(1.0, binade - 52);
    // The 53-bit integer significand's trailing zeros.
    const auto significand = static_cast<unsigned long long>(std::ldexp(std::fabs(c.lower), 52 - binade));
    return std::ldexp(1.0, binade - 52 + std::countr_zero(significand));
  }

  // The exponent p where `c` is the single double ±2^p.
  static std::optional<int> power_of_two(const Interval& c) {
    if (c.lower != c.upper || c.lower == 0 || !std::isfinite(c.lower)) return std::nullopt;
    const double magnitude = std::fabs(c.lower);
    const int p = std::ilogb(magnitude);
    if (std::ldexp(1.0, p) != magnitude) return std::nullopt;
    return p;
  }

  // Whether x·2^p is a double for every double x of `x`: always for p ≥ 0
  // (an overflow is refused before), and for p < 0 where x is a multiple of
  // 2^(-1074 - p), so that no bit falls below the subnormals.
  static bool scales_exactly(int p, double grain_x) { return p >= 0 || grain_x >= std::ldexp(1.0, -1074 - p); }

  // The largest power of 2 node k's computed double is proven a multiple
  // of: what its operation proved (the grain kept), or what its enclosure
  // tells.
  static double grain_of(int k, const Evaluation& out) { return std::max(out.grain[k], grain(computed(k, out))); }

  // The power of 2 a product of multiples of `ga` and `gb` is a multiple
  // of: their product, where it is no finer than the subnormals' spacing
  // (infinite where an operand is 0); none (0) below it.
  static double product_grain(double ga, double gb) {
    if (std::isinf(ga) || std::isinf(gb)) return std::numeric_limits<double>::infinity();
    if (std::ilogb(ga) + std::ilogb(gb) < -1074) return 0;
    return std::ldexp(1.0, std::ilogb(ga) + std::ilogb(gb));
  }

  // Whether the exact result, within `before`, of the node's operation on
  // operands within `a` and `b`, multiples of `ga` and `gb`, is a double, so
  // that rounding leaves it as it is: a single double; a sum, difference or
  // product that is a multiple of a power of 2 no finer than the spacing of
  // the doubles at the largest binade the result reaches (an integer below
  // 2^53 times that power: Sterbenz's subtraction of values within a factor
  // of 2 of each other is one); a product or quotient by a power of 2 that
  // scales exactly.
  static bool exact_result(const Node& node, const Interval& a, const Interval& b, double ga, double gb,
                           const Interval& before) {
    if (before.lower == before.upper) return true;
    const double spacing = std::ldexp(1.0, std::max(std::ilogb(magnitude(before)), -1022) - 52);
    switch (node.kind) {
      case Kind::Add:
      case Kind::Subtract: return spacing <= std::min(ga, gb);
      case Kind::Multiply: {
        const std::optional<int> pa = power_of_two(a), pb = power_of_two(b);
        return (pa && scales_exactly(*pa, gb)) || (pb && scales_exactly(*pb, ga)) || spacing <= product_grain(ga, gb);
      }
      case Kind::Divide: {
        const std::optional<int> pb = power_of_two(b);
        return pb && scales_exactly(-*pb, ga);
      }
      default: return false;
    }
  }

  // The most a correctly rounded operation errs by on the sub-box. The
  // exact result on the computed operands lies within `before` (its value
  // plus the error so far) and within the operation over the operands'
  // computed enclosures, which the rounding to nearest keeps the result in:
  // both narrow `before`, and the double computed lies within what is
  // left. No error where that result is a double (exact_result); half an
  // ulp of the binade below where its largest magnitude is a power of 2,
  // which only that power itself reaches, and it rounds to itself; else
  // half an ulp of the largest binade it reaches (rounding_bound).
  double arithmetic_rounding(int k, Interval before, Evaluation& out) const {
    const Node& node = program_.nodes[k];
    const Interval a = computed(node.left, out), b = computed(node.right, out);
    Interval on_computed = invalid_interval();
    switch (node.kind) {
      case Kind::Add: on_computed = add(a, b); break;
      case Kind::Subtract: on_computed = subtract(a, b); break;
      case Kind::Multiply: on_computed = multiply(a, b); break;
      default: on_computed = contains_zero(b) ? invalid_interval() : divide(a, b); break;
    }
    if (is_valid(on_computed)) {
      const Interval both{std::max(before.lower, on_computed.lower), std::min(before.upper, on_computed.upper)};
      if (both.lower <= both.upper) before = both;
    }
    const double ga = grain_of(node.left, out), gb = grain_of(node.right, out);
    if (!zero(before) && mignitude(before) < 0x1p-1022) out.subnormal = true;
    // A sum the code may add in another order (fold_start) keeps no
    // enclosure or grain of its own. Rounding to nearest keeps a multiple
    // of a power of 2 no finer than the doubles' spacing where it lands (it
    // is exact, or lands on a multiple of that coarser spacing), so a sum
    // of multiples of g, or a product of multiples of ga and gb, stays one.
    if (program_.nodes[node.right].kind != Kind::Sum) {
      out.computed[k] = before;
      if (node.kind == Kind::Add || node.kind == Kind::Subtract) out.grain[k] = std::min(ga, gb);
      if (node.kind == Kind::Multiply) out.grain[k] = product_grain(ga, gb);
    }
    if (exact_result(node, a, b, ga, gb, before)) return 0;
    const double largest = magnitude(before);
    if (largest >= 2 * kHalfUlpsNormal && std::ldexp(1.0, std::ilogb(largest)) == largest) {
      return std::ldexp(node.unit, std::ilogb(largest) - 1);
    }
    return rounding_bound(node, before);
  }

  // Code that computes one expression in several places computes the same
  // double in each, or its negation (repeated_computations): each copy's
  // rounding errs by one and the same δ, negated with it (rounding to
  // nearest is symmetric), so its first-order terms add up as one,
  // |Σ ±s_k|·bound rather than Σ |s_k|·bound, and weights of opposite signs
  // cancel (a temporary in a numerator and its denominator). The copies
  // lie outside every sum's body and branch, where each sensitivity is the
  // result's derivative by that copy's value; the terms are taken together
  // only where every copy was evaluated once with the same bound.
  void share_repeated_roundings(Evaluation& out) const {
    for (const std::vector<Copy>& copies : repeated_) {
      if (copies.front().scaled && out.subnormal) continue;
      const int first = copies.front().node;
      Interval weight = point(0);
      bool alike = true;
      for (const Copy& copy : copies) {
        const int k = copy.node;
        alike = alike && out.evaluated[k] && out.multiplicity[k] == 1 &&
                out.rounding[k] == std::ldexp(out.rounding[first], copy.exponent);
        const Interval factor = point(copy.negated ? -std::ldexp(1.0, copy.exponent) : std::ldexp(1.0, copy.exponent));
        if (alike) weight = add(weight, multiply(factor, out.sensitivity[k]));
      }
      if (!alike || !is_valid(weight)) continue;
      for (const Copy& copy : copies) out.term[copy.node] = 0;
      out.term[first] = multiply_up(magnitude(weight), out.rounding[first]);
    }
  }

  bool forward(int k, const std::vector<Interval>& box, Evaluation& out) const {
    const Node& node = program_.nodes[k];
    out.evaluated[k] = true;
    switch (node.kind) {
      case Kind::Variable:
        out.value[k] = node.slot < 0 ? out.index[-1 - node.slot] : box[dimension_of_[node.slot]];
        settle_exact(k, out);
        return true;
      case Kind::Element:
        // The largest or smallest element, of a count that must hold one.
        if (node.left >= 0) {
          if (!forward(node.left, box, out) || !forward(node.right, box, out)) return false;
          const double end = out.value[node.right].lower + (node.upper_inclusive ? 1 : 0);
          if (!(end - out.value[node.left].upper >= 1)) return fail(out, node, "may be taken over no elements on the box");
        }
        out.value[k] = names_[node.slot].range;
        settle_exact(k, out);
        return true;
      case Kind::Literal:
        out.value[k] = node.value;
        out.error[k] = symmetric(k == exact_ ? 0.0 : node.literal_error);
        settle_exact(k, out);
        return true;
      case Kind::Sum: return forward_sum(k, box, out);
      case Kind::Compare: return forward(node.left, box, out) && forward(node.right, box, out);
      case Kind::Select: return forward_select(k, box, out);
      default: break;
    }
    if (node.folded) return forward_fold(k, box, out);
    if (!forward(node.left, box, out)) return false;
    if (node.right >= 0 && !forward(node.right, box, out)) return false;
    return forward_operation(k, out);
  }

  // The links of a sum or product of many operands, each the addition or
  // multiplication of the next operand to the links before it, from the
  // first link out, so that no recursion grows with the count of operands.
  bool forward_fold(int k, const std::vector<Interval>& box, Evaluation& out) const {
    const std::vector<Node>& nodes = program_.nodes;
    std::vector<int> links;
    int first = k;
    while (nodes[first].folded) {
      links.push_back(first);
      first = nodes[first].left;
    }
    if (!forward(first, box, out)) return false;
    for (auto link = links.rbegin(); link != links.rend(); ++link) {
      out.evaluated[*link] = true;
      if (!forward(nodes[*link].right, box, out) || !forward_operation(*link, out)) return false;
    }
    return true;
  }

  // The node's own operation, its operands evaluated.
  bool forward_operation(int k, Evaluation& out) const {
    const Node& node = program_.nodes[k];
    const Interval a = out.value[node.left];
    const Interval ea = out.error[node.left];
    const Interval ra = out.remainder[node.left];
    const Interval b = node.right >= 0 ? out.value[node.right] : point(0);
    const Interval eb = node.right >= 0 ? out.error[node.right] : point(0);
    const Interval rb = node.right >= 0 ? out.remainder[node.right] : point(0);
    Interval& da = out.left_derivative[k];
    Interval& db = out.right_derivative[k];
    switch (node.kind) {
      case Kind::Add:
      case Kind::Subtract: {
        const bool plus = node.kind == Kind::Add;
        out.value[k] = plus ? add(a, b) : subtract(a, b);
        da = point(1);
        db = point(plus ? 1 : -1);
        // x_i − x̄ squared in a sum over the same elements: the first-order
        // effect of x̄'s error e on that sum is −2e·Σ(x_i − x̄)·(the sum's
        // weight) = 0, its whole error's as much; the square's second-order
        // part e_d² takes the deviation's error whole. Neither weight nor
        // higher-order part passes to x̄.
        Interval pa = ra, pb = rb;
        if (node.centered == node.left) {
          da = point(0);
          pa = point(0);
        }
        if (node.centered == node.right) {
          db = point(0);
          pb = point(0);
        }
        if (!is_valid(out.value[k])) return fail(out, node, "may overflow on the box");
        if (!round(k, plus ? add(ea, eb) : subtract(ea, eb), plus ? add(pa, pb) : subtract(pa, pb), point(0), out)) {
          return false;
        }
        return fold_start(k, out);
      }
      case Kind::Multiply: {
        // A value times itself: its square, its error's square.
        out.value[k] = node.squares ? square(a) : multiply(a, b);
        da = b;
        db = a;
        if (!is_valid(out.value[k])) return fail(out, node, "may overflow on the box");
        const Interval second = node.squares ? square(ea) : multiply(ea, eb);
        const Interval pre = add(add(multiply(b, ea), multiply(a, eb)), second);
        return round(k, pre, add(multiply(b, ra), multiply(a, rb)), second, out);
      }
      case Kind::Divide: {
        if (contains_zero(b)) return fail(out, node, "may divide by zero on the box");
        Interval q = divide(a, b);
        // A term over the sum of terms none of which is below 0 lies within
        // [0, 1]; the two enclosures apart would not see it.
        if (node.term_over_sum && out.value[program_.nodes[node.right].body].lower >= 0) {
          q = intersect(q, Interval{0, 1});
        }
        // |Σ a_i·b_i| ≤ sqrt(Σ a_i²)·sqrt(Σ b_i²).
        if (node.cauchy_schwarz) q = intersect(q, Interval{-1, 1});
        out.value[k] = q;
        if (!is_valid(q)) return fail(out, node, "may overflow on the box");
        da = divide(point(1), b);
        db = negate(divide(q, b));
        const Interval computed_divisor = computed(node.right, out);
        if (!is_valid(computed_divisor) || contains_zero(computed_divisor)) {
          return fail(out, node, "may divide by zero on the box (its divisor as computed)");
        }
        // (a + ea)/(b + eb) - a/b - ea/b + q·eb/b = -(ea - q·eb)·eb / (b·(b + eb)).
        const Interval second =
            zero(eb) ? point(0)
                     : negate(divide(multiply(subtract(ea, multiply(q, eb)), eb), multiply(b, computed_divisor)));
        const Interval pre = add(add(multiply(da, ea), multiply(db, eb)), second);
        return round(k, pre, add(multiply(da, ra), multiply(db, rb)), second, out);
      }
      case Kind::Negate:
        out.value[k] = negate(a);
        out.error[k] = negate(ea);
        out.remainder[k] = negate(ra);
        out.computed[k] = negate(computed(node.left, out));
        out.grain[k] = out.grain[node.left];
        da = point(-1);
        settle_exact(k, out);
        return true;
      case Kind::Abs: {
        if (!contains_zero(a) || (zero(ea) && zero(ra))) {
          const double sign = a.lower >= 0 ? 1.0 : -1.0;
          out.value[k] = contains_zero(a) ? Interval{0, magnitude(a)} : (sign > 0 ? a : negate(a));
          out.error[k] = sign > 0 ? ea : negate(ea);
          out.remainder[k] = sign > 0 ? ra : negate(ra);
          da = point(sign);
          settle_exact(k, out);
          return true;
        }
        // Across 0 the error of |x| is at most that of x, taken whole as
        // higher-order: nothing of the operand's first-order form passes.
        out.value[k] = {0, magnitude(a)};
        out.error[k] = symmetric(magnitude(ea));
        out.remainder[k] = out.error[k];
        da = point(0);
        settle_exact(k, out);
        return true;
      }
      case Kind::Function:
      case Kind::IntegerPower:
      case Kind::RealPower: return forward_function(k, a, ea, ra, out);
      case Kind::Power: return forward_power(k, out);
      default: break;
    }
    return fail(out, node, "is not read");
  }

  // f(a), f'(a) and f''(a) for the node's function of one operand.
  Interval function_value(const Node& node, const Interval& x, int order) const {
    switch (node.kind) {
      case Kind::Function:
        return order == 0 ? apply(node.function, x)
                          : (order == 1 ? first_derivative(node.function, x) : second_derivative(node.function, x));
      case Kind::IntegerPower: {
        const long long k = node.exponent;
        if (order == 0) return integer_power(x, k);
        if (order == 1) return multiply(point(static_cast<double>(k)), integer_power(x, k - 1));
        // k(k - 1) is past the exact integers for large k: its enclosure.
        return multiply(multiply(point(static_cast<double>(k)), point(static_cast<double>(k - 1))),
                        integer_power(x, k - 2));
      }
      default: {
        // x^p = exp(p·log x) for x > 0.
        const double p = node.real_exponent - order;
        const Interval raised = apply(Function::Exp, multiply(point(p), apply(Function::Log, x)));
        if (order == 0) return raised;
        if (order == 1) return multiply(point(node.real_exponent), raised);
        return multiply(multiply(point(node.real_exponent), point(node.real_exponent - 1)), raised);
      }
    }
  }

  // Whether the operand's enclosure reaches the edge of the domain where the
  // node's function and its derivatives are finite: 0 for log, sqrt and a
  // real power, -1 for log1p, 0 inside it for a negative integer power. An
  // enclosure that fails elsewhere has overflowed, which is no domain's
  // edge.
  static bool reaches_edge(const Node& node, const Interval& x) {
    if (!is_valid(x)) return false;
    switch (node.kind) {
      case Kind::RealPower: return x.lower <= 0;
      case Kind::IntegerPower: return node.exponent < 0 && contains_zero(x);
      case Kind::Function:
        switch (node.function) {
          case Function::Log:
          case Function::Sqrt: return x.lower <= 0;
          case Function::Log1p: return x.lower <= -1;
          default: return false;
        }
      default: return false;
    }
  }

  // Fails at an enclosure of the node's function over `x` that cannot be
  // given: the domain's edge where `x` reaches it, else an overflow.
  bool fail_at(Evaluation& out, const Node& node, const Interval& x, std::string_view which) const {
    const std::string_view what = reaches_edge(node, x) ? "may leave its domain on the box" : "may overflow on the box";
    return fail(out, node, std::string(what) + std::string(which));
  }

  // The second-order term f''(y)·ea²/2 written over ea/y, for an operand y
  // so large that f''(y) or ea² alone passes the largest double or falls
  // below the smallest while the term does not (a logarithm, a square root
  // or a power of a value near the largest double): -(ea/y)²/2 for log,
  // -(ea/(1 + y))²/2 for log1p, -(ea/y)²·sqrt(y)/8 for sqrt and
  // k(k - 1)·(ea/y)²·y^k/2 for y^k. Invalid for the other functions.
  static Interval relative_second_order(const Node& node, const Interval& y, const Interval& ea) {
    if (contains_zero(y)) return invalid_interval();
    if (node.kind == Kind::IntegerPower) {
      const double k = static_cast<double>(node.exponent);
      const Interval half_k_k1 = multiply(point(0.5 * k), point(k - 1));
      return multiply(multiply(half_k_k1, square(divide(ea, y))), integer_power(y, node.exponent));
    }
    if (node.kind != Kind::Function) return invalid_interval();
    switch (node.function) {
      case Function::Log: return multiply(point(-0.5), square(divide(ea, y)));
      case Function::Log1p: {
        const Interval shifted = add(point(1), y);
        if (contains_zero(shifted)) return invalid_interval();
        return multiply(point(-0.5), square(divide(ea, shifted)));
      }
      case Function::Sqrt:
        return multiply(multiply(point(-0.125), square(divide(ea, y))), square_root(y));
      default: return invalid_interval();
    }
  }

  bool forward_function(int k, const Interval& a, const Interval& ea, const Interval& ra, Evaluation& out) const {
    const Node& node = program_.nodes[k];
    if (node.kind == Kind::RealPower && a.lower <= 0) return fail(out, node, "may raise a value not above 0 on the box");
    out.value[k] = function_value(node, a, 0);
    if (!is_valid(out.value[k])) return fail_at(out, node, a, "");
    if (zero(ea) && zero(ra)) {
      return round(k, point(0), point(0), point(0), out);
    }
    const Interval operand = computed(node.left, out);
    if (!is_valid(function_value(node, operand, 0)) || (node.kind == Kind::RealPower && operand.lower <= 0)) {
      return fail_at(out, node, operand, " (its operand as computed)");
    }
    // Where the Taylor form's derivatives cannot be enclosed (a square root
    // at 0), the error the forward form allows passes whole into the
    // higher-order part.
    const auto forward_only = [&]() -> std::optional<bool> {
      const std::optional<Form> form = pre_form(k, out);
      if (!form) return std::nullopt;
      const Interval pre = form_error(out.value[k], *form);
      if (!is_valid(pre)) return std::nullopt;
      out.left_derivative[k] = point(0);
      return round(k, pre, pre, point(0), out);
    };
    const Interval derivative = function_value(node, a, 1);
    out.left_derivative[k] = derivative;
    if (!is_valid(derivative)) {
      if (const std::optional<bool> done = forward_only()) return *done;
      return fail_at(out, node, a, "");
    }
    const Interval reached = hull(a, operand);
    Interval second = multiply(multiply(point(0.5), function_value(node, reached, 2)), square(ea));
    if (!is_valid(second)) second = relative_second_order(node, reached, ea);
    if (!is_valid(second)) {
      if (const std::optional<bool> done = forward_only()) return *done;
      return fail_at(out, node, reached, reaches_edge(node, reached) ? " (its operand as computed)" : "");
    }
    const Interval pre = add(multiply(derivative, ea), second);
    return round(k, pre, multiply(derivative, ra), second, out);
  }

  // Whether `left relation right` holds for every pair of values of the two
  // enclosures (true), for none (false), or is not decided by them.
  static std::optional<bool> decide(Relation relation, const Interval& left, const Interval& right) {
    switch (relation) {
      case Relation::Less:
        if (left.upper < right.lower) return true;
        if (left.lower >= right.upper) return false;
        return std::nullopt;
      case Relation::LessEqual:
        if (left.upper <= right.lower) return true;
        if (left.lower > right.upper) return false;
        return std::nullopt;
      case Relation::Greater: {
        const std::optional<bool> at_most = decide(Relation::LessEqual, left, right);
        if (at_most) return !*at_most;
        return std::nullopt;
      }
      case Relation::GreaterEqual: {
        const std::optional<bool> below = decide(Relation::Less, left, right);
        if (below) return !*below;
        return std::nullopt;
      }
      case Relation::Equal:
      case Relation::NotEqual: {
        std::optional<bool> equal;
        if (left.lower == left.upper && right.lower == right.upper && left.lower == right.lower) equal = true;
        if (left.upper < right.lower || right.upper < left.lower) equal = false;
        if (equal && relation == Relation::NotEqual) return !*equal;
        return equal;
      }
    }
    return std::nullopt;
  }

  // A branch by a comparison, cell by cell. Where the comparison of the
  // exact operands and that of the computed ones (operand plus its error)
  // are both decided on the sub-box, and alike, the branch taken is the
  // exact one's and the node is that branch. Elsewhere both branches are
  // evaluated: the exact result is one, the computed result one, and where
  // they differ, at a point where the two comparisons disagree, the error
  // is the computed branch's error plus A - B between the exact branches.
  // That difference is 0 where the comparison's operands are exact (the
  // computed comparison is the exact one); where the branches are the
  // operands compared, a disagreement puts left - right between 0 and
  // e_right - e_left, so the result errs between the two operands' errors
  // (the branches agree at the edge); else it is at most the largest
  // |A - B| over the sub-box. Each branch's first-order terms are weighted
  // as the branch's own; the hull of the branches' higher-order parts and
  // the difference are the higher-order part.
  bool forward_select(int k, const std::vector<Interval>& box, Evaluation& out) const {
    const Node& node = program_.nodes[k];
    const Node& test = program_.nodes[node.body];
    out.evaluated[node.body] = true;
    if (!forward(node.body, box, out)) return false;
    const Interval& l = out.value[test.left];
    const Interval& r = out.value[test.right];
    const Interval& el = out.error[test.left];
    const Interval& er = out.error[test.right];
    const Interval computed_left = add(l, el);
    const Interval computed_right = add(r, er);
    if (!is_valid(computed_left) || !is_valid(computed_right)) return fail(out, node, "may overflow on the box");
    const std::optional<bool> exact = decide(test.relation, l, r);
    const std::optional<bool> computed = decide(test.relation, computed_left, computed_right);
    Interval& da = out.left_derivative[k];
    Interval& db = out.right_derivative[k];
    // A branch that is an operand compared (min, max) is evaluated with the
    // comparison already, and is not evaluated again: a chain of them would
    // otherwise evaluate its first links twice per link.
    const auto branch = [&](int b) { return b == test.left || b == test.right || forward(b, box, out); };
    if (exact && computed && *exact == *computed) {
      const int taken = *exact ? node.left : node.right;
      if (!branch(taken)) return false;
      out.value[k] = out.value[taken];
      out.error[k] = out.error[taken];
      out.remainder[k] = out.remainder[taken];
      out.relative[k] = out.relative[taken];
      out.absolute[k] = out.absolute[taken];
      out.computed[k] = out.computed[taken];
      da = point(*exact ? 1 : 0);
      db = point(*exact ? 0 : 1);
      return true;
    }
    if (!branch(node.left) || !branch(node.right)) return false;
    const Interval& a = out.value[node.left];
    const Interval& b = out.value[node.right];
    out.value[k] = hull(a, b);
    da = point(1);
    db = point(1);
    const bool exact_test = zero(el) && zero(er) && zero(out.remainder[test.left]) && zero(out.remainder[test.right]);
    const bool operands_are_branches = (node.left == test.left && node.right == test.right) ||
                                       (node.left == test.right && node.right == test.left);
    double other_way = 0;
    if (!exact_test && !operands_are_branches) {
      other_way = magnitude(subtract(a, b));
      if (!std::isfinite(other_way)) return fail(out, node, "may overflow on the box");
    }
    out.error[k] = add(hull(out.error[node.left], out.error[node.right]), symmetric(other_way));
    out.remainder[k] = add(hull(out.remainder[node.left], out.remainder[node.right]), symmetric(other_way));
    if (!is_valid(out.error[k]) || !is_valid(out.remainder[k])) return fail(out, node, "may overflow on the box");
    settle(k, std::nullopt, out);
    return true;
  }

  // x^p = exp(p·log x) for x > 0.
  static Interval raise(const Interval& log_x, const Interval& p) { return apply(Function::Exp, multiply(p, log_x)); }

  // x^y of a base proven above 0 and any exponent. The computed operands
  // are x + ex and y + ey; to first order the error passes through
  // ∂/∂x = y·x^(y-1) and ∂/∂y = x^y·log x, and what is left is the
  // second-order Taylor remainder, exact at some point of the segment from
  // (x, y) to (x + ex, y + ey) and so enclosed by the second derivatives
  // over the hull of both: (f_xx·ex² + 2·f_xy·ex·ey + f_yy·ey²)/2 with
  // f_xx = y(y-1)·x^(y-2), f_xy = x^(y-1)·(1 + y·log x), f_yy = x^y·log²x.
  bool forward_power(int k, Evaluation& out) const {
    const Node& node = program_.nodes[k];
    const Interval x = out.value[node.left];
    const Interval y = out.value[node.right];
    const Interval ex = out.error[node.left];
    const Interval ey = out.error[node.right];
    const Interval rx = out.remainder[node.left];
    const Interval ry = out.remainder[node.right];
    if (x.lower <= 0) return fail(out, node, "may raise a value not above 0 on the box");
    const Interval log_x = apply(Function::Log, x);
    out.value[k] = raise(log_x, y);
    if (!is_valid(out.value[k])) return fail(out, node, "may overflow on the box");
    Interval& dx = out.left_derivative[k];
    Interval& dy = out.right_derivative[k];
    dx = multiply(y, raise(log_x, subtract(y, point(1))));
    dy = multiply(out.value[k], log_x);
    if (!is_valid(dx) || !is_valid(dy)) return fail(out, node, "may overflow on the box");
    if (zero(ex) && zero(rx) && zero(ey) && zero(ry)) return round(k, point(0), point(0), point(0), out);
    const Interval computed = add(x, ex);
    if (!is_valid(computed) || computed.lower <= 0) {
      return fail(out, node, "may raise a value not above 0 on the box (its base as computed)");
    }
    const Interval xs = hull(x, computed);
    const Interval ys = hull(y, add(y, ey));
    const Interval log_xs = apply(Function::Log, xs);
    // An operand computed exactly contributes no term (its derivatives may
    // not be finite where the term is 0).
    const bool base_rounds = !zero(ex);
    const bool exponent_rounds = !zero(ey);
    Interval second = point(0);
    if (base_rounds) {
      const Interval f_xx = multiply(multiply(ys, subtract(ys, point(1))), raise(log_xs, subtract(ys, point(2))));
      second = add(second, multiply(point(0.5), multiply(f_xx, square(ex))));
    }
    if (base_rounds && exponent_rounds) {
      const Interval f_xy = multiply(raise(log_xs, subtract(ys, point(1))), add(point(1), multiply(ys, log_xs)));
      second = add(second, multiply(f_xy, multiply(ex, ey)));
    }
    if (exponent_rounds) {
      const Interval f_yy = multiply(raise(log_xs, ys), square(log_xs));
      second = add(second, multiply(point(0.5), multiply(f_yy, square(ey))));
    }
    if (!is_valid(second)) return fail(out, node, "may overflow on the box");
    const Interval pre = add(add(multiply(dx, ex), multiply(dy, ey)), second);
    return round(k, pre, add(multiply(dx, rx), multiply(dy, ry)), second, out);
  }

  // γ(m) = m·u / (1 - m·u), rounded up: the relative error of m additions in
  // any order.
  static double gamma(double additions) {
    const double rounding = multiply_up(additions, kUnitRoundoff);
    return divide_up(rounding, interval::add_down(1.0, -rounding));
  }

  // γ(m) - γ(m-1) = u / ((1 - m·u)(1 - (m-1)·u)), at most u / (1 - m·u)^2,
  // rounded up.
  static double gamma_step(double additions) {
    const double rest = interval::add_down(1.0, -multiply_up(additions, kUnitRoundoff));
    return divide_up(kUnitRoundoff, interval::multiply_down(rest, rest));
  }

  // A sum added to (or subtracted from) a value on its left, the start a
  // fold of its terms may have begun from: a loop from a nonzero start
  // (s = a; s += t_i), which the code's reading writes a + Σ t_i, and
  // sum(terms, a) alike. Then the additions round n + 1 values in some
  // order, within γ(n)·(|a| + Σ|terms|), while the sum and the addition
  // modelled apart account for γ(n-1)·Σ|terms| and the addition's own
  // rounding. What γ(n) asks beyond the first is added to this node's
  // higher-order part, so the bound holds whichever of the two the code
  // computes.
  bool fold_start(int k, Evaluation& out) const {
    const Node& node = program_.nodes[k];
    if (program_.nodes[node.right].kind != Kind::Sum || out.count[node.right] == 0) return true;
    const double most = out.count[node.right];
    const double start_magnitude = magnitude(add(out.value[node.left], out.error[node.left]));
    const double extra = add_up(multiply_up(gamma(most), start_magnitude),
                                multiply_up(gamma_step(most), out.terms_magnitude[node.right]));
    if (extra == 0 || k == exact_) return true;
    if (!std::isfinite(extra)) return fail(out, node, "may overflow on the box");
    out.error[k] = add(out.error[k], symmetric(extra));
    out.remainder[k] = add(out.remainder[k], symmetric(extra));
    out.absolute[k] = add_up(out.absolute[k], extra);
    // What the sum's folding into the start adds, the double computed may
    // stray by too.
    if (is_valid(out.computed[k])) {
      out.computed[k] = add(out.computed[k], symmetric(extra));
      if (computes_nonnegative(k, out)) out.computed[k].lower = std::max(out.computed[k].lower, 0.0);
    }
    return true;
  }

  bool forward_sum(int k, const std::vector<Interval>& box, Evaluation& out) const {
    const Node& node = program_.nodes[k];
    if (!forward(node.left, box, out) || !forward(node.right, box, out)) return false;
    const Interval low = out.value[node.left];
    Interval high = out.value[node.right];
    if (node.upper_inclusive) high = add(high, point(1));
    // The count of terms, and the indices they run over.
    const double fewest = std::max(0.0, std::ceil(high.lower - low.upper));
    const double most = std::max(0.0, std::floor(high.upper - low.lower));
    if (!(most < 0x1p50)) return fail(out, node, "may hold more terms than the bound reads");
    if (most == 0) {
      settle(k, Form{point(0), 0}, out);
      return true;
    }
    out.index[node.slot] = {low.lower, high.upper - 1};
    if (!forward(node.body, box, out)) return false;
    const Interval count{fewest, most};
    const Interval term = out.value[node.body];
    const Interval term_error = out.error[node.body];
    out.value[k] = multiply(count, term);
    // Any order of the most - 1 additions errs by at most
    // γ(most - 1)·Σ|computed terms|.
    const double terms_magnitude = multiply_up(most, magnitude(add(term, term_error)));
    const double sigma = k == exact_ ? 0.0 : multiply_up(gamma(most - 1), terms_magnitude);
    out.summation[k] = sigma;
    out.count[k] = most;
    out.terms_magnitude[k] = terms_magnitude;
    if (!std::isfinite(sigma) || add_up(terms_magnitude, sigma) >= kLargestDouble / 2) {
      return fail(out, node, "may overflow on the box");
    }
    out.error[k] = add(multiply(count, term_error), symmetric(sigma));
    out.remainder[k] = add(multiply(count, out.remainder[node.body]), symmetric(sigma));
    if (!is_valid(out.value[k]) || !is_valid(out.error[k]) || !is_valid(out.remainder[k])) {
      return fail(out, node, "may overflow on the box");
    }
    // Terms of one sign: the computed sum is Σ t_i(1 + r_i)(1 + θ_i) plus
    // the terms' absolute parts, |θ_i| ≤ γ(most - 1) in any order, and so
    // the exact sum times a weighted mean of the (1 + r_i)(1 + θ_i).
    std::optional<Form> form;
    if (term.lower >= 0 || term.upper <= 0) {
      const double g = k == exact_ ? 0.0 : gamma(most - 1);
      form = Form{compose(out.relative[node.body], symmetric(g)),
                  multiply_up(multiply_up(most, out.absolute[node.body]), add_up(1.0, g))};
      if (!is_valid(form->relative) || !std::isfinite(form->absolute)) form.reset();
    }
    settle(k, form, out);
    return true;
  }

  void backward(Evaluation& out) const {
    const std::vector<Node>& nodes = program_.nodes;
    const int root = program_.root;
    out.sensitivity[root] = point(1);
    out.multiplicity[root] = 1;
    for (int k = root; k >= 0; --k) {
      const Node& node = nodes[k];
      if (!out.evaluated[k] || node.exact) continue;
      const Interval s = out.sensitivity[k];
      const double m = out.multiplicity[k];
      if (node.kind == Kind::Literal) {
        out.term[k] = multiply_up(m, multiply_up(magnitude(s), node.literal_error));
        continue;
      }
      if (node.kind == Kind::Sum) {
        const double count = std::max(0.0, std::floor(add(out.value[node.right], point(node.upper_inclusive ? 1 : 0)).upper -
                                                      out.value[node.left].lower));
        if (count == 0) continue;
        out.sensitivity[node.body] = s;
        out.multiplicity[node.body] = multiply_up(m, count);
        continue;
      }
      if (out.rounding[k] > 0 && !node.integer) {
        out.term[k] = multiply_up(m, multiply_up(magnitude(s), out.rounding[k]));
      }
      if (node.left >= 0 && !nodes[node.left].exact) {
        out.sensitivity[node.left] = multiply(s, out.left_derivative[k]);
        out.multiplicity[node.left] = m;
      }
      if (node.right >= 0 && !nodes[node.right].exact) {
        out.sensitivity[node.right] = multiply(s, out.right_derivative[k]);
        out.multiplicity[node.right] = m;
      }
    }
  }

  const Program& program_;
  const std::vector<Name>& names_;
  const std::vector<int>& dimension_of_;
  const std::vector<std::vector<Copy>>& repeated_;
  // A node taken not to round (none: -1), to tell what its rounding adds.
  int exact_;
  // Whether errors are carried relative to their values (carries_forms).
  bool forms_;
};

}  // namespace

// The nodes that compute one expression in several places, outside every
// sum's body and every branch (see share_repeated_roundings), in groups of
// two or more: a temporary the reading inlined, a subexpression written
// twice, or written once negated or scaled by a power of 2 (-3·u beside
// 3·u, 6·u beside 3·u). A node computes, as a double, its class's value
// times ±2^e: a literal ±m·2^e for m in [1, 2), an input its value; an
// operation of the same kind on operands of the same classes (either order
// for + and ×), where the factors the operands carry agree up to what
// rounding to nearest passes through (−a·b is −(a·b), a − b is a + (−b),
// 2a·b is 2(a·b) above the subnormals); a library function, a power or |x|
// only of operands that carry the same factors. An array's element and a
// sum's index stand apart.
std::vector<std::vector<Copy>> repeated_computations(const Program& program) {
  const std::vector<Node>& nodes = program.nodes;
  const int n = static_cast<int>(nodes.size());
  // Operands come before the nodes that read them, so one pass from the
  // root down marks everything under a branch or a sum's body.
  std::vector<bool> apart(nodes.size(), false);
  for (int k = n - 1; k >= 0; --k) {
    const Node& node = nodes[k];
    const bool below = apart[k] || node.kind == Kind::Select || node.kind == Kind::Sum;
    if (!below) continue;
    for (int child : {node.left, node.right, node.body}) {
      if (child >= 0) apart[child] = true;
    }
  }
  auto number = [](double x) {
    char text[32];
    std::snprintf(text, sizeof text, "%a,", x);
    return std::string(text);
  };
  // A node's factor against the first node of its class, which computes the
  // class's value: its sign and power of 2; and whether a factor other than
  // ±1 relates any node at or below it to its class.
  struct Factor {
    bool negative = false;
    int exponent = 0;
  };
  // Past this power of 2 either way a factor is not followed.
  constexpr int kLargestFactor = 900;
  std::vector<int> same(nodes.size(), -1);
  std::vector<Factor> factor(nodes.size()), own(nodes.size());
  std::vector<bool> scaled(nodes.size(), false);
  std::map<std::string, int> first_of;
  std::map<int, std::vector<Copy>> groups;
  for (int k = 0; k < n; ++k) {
    const Node& node = nodes[k];
    // The operands' classes and factors, and the node's factor against the
    // value its key names.
    int a = node.left >= 0 ? same[node.left] : -1, b = node.right >= 0 ? same[node.right] : -1;
    Factor fa = node.left >= 0 ? factor[node.left] : Factor{}, fb = node.right >= 0 ? factor[node.right] : Factor{};
    bool below = (node.left >= 0 && scaled[node.left]) || (node.right >= 0 && scaled[node.right]);
    Factor f;
    std::string key;
    // A literal ±m·2^e, m in [1, 2): its class is m's.
    const auto literal = [&](double d) {
      if (d == 0) return std::string("l0");
      f = {d < 0, std::ilogb(d)};
      return "l" + number(std::ldexp(std::fabs(d), -f.exponent));
    };
    switch (node.kind) {
      case Kind::Variable:
        key = node.slot < 0 ? "#" + std::to_string(k) : "v" + std::to_string(node.slot);
        break;
      case Kind::Literal:
        // A literal no double holds exactly computes the double its text
        // rounds to, the one inside its enclosure; an integer past 2^53 is
        // read as a double it does not tell, and stands apart.
        if (node.value.lower == node.value.upper) {
          key = literal(node.value.lower);
        } else if (node.literal_error > 0 && !node.integer &&
                   std::nextafter(std::nextafter(node.value.lower, INFINITY), INFINITY) == node.value.upper) {
          key = literal(std::nextafter(node.value.lower, INFINITY));
        } else {
          key = "#" + std::to_string(k);
        }
        break;
      case Kind::Negate:
        same[k] = a;
        factor[k] = {!fa.negative, fa.exponent};
        scaled[k] = below;
        continue;
      case Kind::Add:
      case Kind::Subtract: {
        if (node.kind == Kind::Subtract) fb.negative = !fb.negative;
        if (std::make_tuple(a, fa.negative, fa.exponent) > std::make_tuple(b, fb.negative, fb.exponent)) {
          std::swap(a, b);
          std::swap(fa, fb);
        }
        // ±2^e·(A ± 2^d·B).
        f = fa;
        key = "+" + std::to_string(a) + "," + std::to_string(b) + "," + (fa.negative != fb.negative ? "-" : "+") +
              std::to_string(fb.exponent - fa.exponent);
        break;
      }
      case Kind::Multiply:
        if (a > b) std::swap(a, b);
        f = {fa.negative != fb.negative, fa.exponent + fb.exponent};
        key = "*" + std::to_string(a) + "," + std::to_string(b);
        break;
      case Kind::Divide:
        f = {fa.negative != fb.negative, fa.exponent - fb.exponent};
        key = "/" + std::to_string(a) + "," + std::to_string(b);
        break;
      case Kind::Element:
      case Kind::Compare:
      case Kind::Select:
      case Kind::Sum: key = "#" + std::to_string(k); break;
      default:
        key = std::to_string(static_cast<int>(node.kind)) + "," + std::to_string(a) + (fa.negative ? "-" : "+") +
              std::to_string(fa.exponent) + "," + std::to_string(b) + (fb.negative ? "-" : "+") +
              std::to_string(fb.exponent) + "," + std::to_string(static_cast<int>(node.function)) + "," +
              std::to_string(node.exponent) + "," + number(node.real_exponent);
        break;
    }
    if (std::abs(f.exponent) > kLargestFactor) key = "#" + std::to_string(k);
    key += "|" + number(node.unit) + number(node.underflow) + (node.integer ? "i|" : "f|") +
           (node.callee ? *node.callee : std::string());
    const auto [at, inserted] = first_of.emplace(std::move(key), k);
    same[k] = at->second;
    own[k] = f;
    factor[k] = {f.negative != own[at->second].negative, f.exponent - own[at->second].exponent};
    scaled[k] = below || factor[k].exponent != 0;
    const bool rounds = node.kind != Kind::Literal && node.kind != Kind::Variable && node.kind != Kind::Abs &&
                        node.kind != Kind::Element && node.kind != Kind::Compare && node.kind != Kind::Select &&
                        node.kind != Kind::Sum;
    if (!inserted && rounds && !apart[k] && !apart[at->second]) {
      std::vector<Copy>& group = groups[at->second];
      if (group.empty()) group.push_back({at->second, false, 0, scaled[at->second]});
      group.push_back({k, factor[k].negative, factor[k].exponent, scaled[k]});
    }
  }
  std::vector<std::vector<Copy>> out;
  for (auto& [first, group] : groups) {
    // Where any copy is related to its class through a power of 2 other
    // than 1, the group holds only above the subnormals.
    const bool any = std::any_of(group.begin(), group.end(), [](const Copy& c) { return c.scaled; });
    for (Copy& copy : group) copy.scaled = any;
    out.push_back(std::move(group));
  }
  return out;
}

std::size_t Evaluator::cost() const { return Pass(program_, names_, dimension_of_, repeated_).cost(); }

Evaluation Evaluator::evaluate(const std::vector<Interval>& box) const {
  Evaluation out;
  evaluate(box, out);
  return out;
}

void Evaluator::evaluate(const std::vector<Interval>& box, Evaluation& out) const {
  Pass(program_, names_, dimension_of_, repeated_).evaluate(box, out);
}

Evaluation Evaluator::evaluate_without(const std::vector<Interval>& box, int exact) const {
  Evaluation out;
  Pass(program_, names_, dimension_of_, repeated_, exact).evaluate(box, out);
  return out;
}

}  // namespace quorlin::rounding_error
