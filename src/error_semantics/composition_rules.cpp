#include "error_semantics/composition_rules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <utility>

#include "error_semantics/bound_expression.h"
#include "error_semantics/composition.h"
#include "error_semantics/present_or.h"
#include "operation/kernel_operation.h"

namespace quorlin::error_semantics {

using operation::refuse;

namespace {

constexpr std::string_view kTheoremPrefix = "Kestrune.ErrorComposition.";
constexpr std::string_view kL1 = "L1";
constexpr std::string_view kLinf = "LINF";

std::string theorem(std::string_view name) { return std::string(kTheoremPrefix) + std::string(name); }

void raise(RuleState& state, const char* kind, const char* description) {
  state.obligations.push_back(obligation(kind, description, state.request.error_operation));
}

void assume(RuleState& state, const char* assumption) { state.request.assumptions.emplace_back(assumption); }

json::Array known_expressions(const RuleState& state) {
  json::Array out;
  out.reserve(state.known.size());
  for (const ErrorComponent& c : state.known) out.push_back(bound_expression_ref(c));
  return out;
}

// A value range ("x_abs", "y_abs"); one that evaluates to a negative number
// bounds no magnitude and counts as absent.
const json::Value* value_bound(const RuleState& state, std::string_view name) {
  const json::Value* bound = state.request.value_bounds.find(name);
  return bound && !is_negative(*bound) ? bound : nullptr;
}

// ---- exact sums of binary64 values ----------------------------------------

// a + b = s + e exactly (Knuth's two-sum), for finite a, b and s.
std::pair<double, double> two_sum(double a, double b) {
  double s = a + b;
  double bv = s - a;
  double av = s - bv;
  return {s, (a - av) + (b - bv)};
}

// The exact sum of `values` as a nonoverlapping expansion (Shewchuk's
// grow-expansion with zeros dropped), or nothing when an intermediate sum
// leaves the finite range.
std::optional<std::vector<double>> exact_expansion(const std::vector<double>& values) {
  std::vector<double> expansion;
  for (double v : values) {
    // In place: entry j is written only after entry i >= j has been read.
    double q = v;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < expansion.size(); ++i) {
      auto [s, err] = two_sum(q, expansion[i]);
      if (!std::isfinite(s)) return std::nullopt;
      if (err != 0.0) expansion[kept++] = err;
      q = s;
    }
    expansion.resize(kept);
    if (q != 0.0) expansion.push_back(q);
  }
  return expansion;
}

// The sign of an expansion's exact value: that of its largest component.
int expansion_sign(const std::vector<double>& expansion) {
  if (expansion.empty()) return 0;
  return expansion.back() > 0 ? 1 : -1;
}

// The magnitude of the exact sum of `values`, rounded upward to a double
// (infinity when it overflows); zero exactly when the exact sum is zero.
double exact_abs_sum_upward(const std::vector<double>& values) {
  std::optional<std::vector<double>> expansion = exact_expansion(values);
  if (!expansion) return INFINITY;
  int sign = expansion_sign(*expansion);
  if (sign == 0) return 0.0;
  double approx = 0.0;
  for (double e : *expansion) approx += e;  // smallest first: within a few ulps
  // Move the approximation outward until it reaches past the exact value.
  for (;;) {
    std::vector<double> residual = *expansion;
    residual.push_back(-approx);
    std::optional<std::vector<double>> r = exact_expansion(residual);
    if (!r || expansion_sign(*r) != sign) break;
    approx = std::nextafter(approx, sign > 0 ? INFINITY : -INFINITY);
    if (!std::isfinite(approx)) break;
  }
  return std::fabs(approx);
}

// ---- stated bounds of one cause ----------------------------------------------

// The largest of the bounds that the members of one cause group state, when
// they state more than one: "MaxBounds" of the distinct ones in request
// order, or its value (its upper end) when numbers alone make it. Nothing
// when every member states the same bound.
std::optional<json::Value> largest_of_distinct(const std::vector<ErrorComponent>& components,
                                               const std::vector<std::size_t>& members) {
  json::Array distinct;
  for (std::size_t i : members) {
    const json::Value& e = bound_expression_ref(components[i]);
    auto states_e = [&](const json::Value& d) { return same_bound(d, e); };
    if (std::none_of(distinct.begin(), distinct.end(), states_e)) distinct.push_back(e);
  }
  if (distinct.size() < 2) return std::nullopt;
  json::Object node;
  node.insert_or_assign("args", std::move(distinct));
  node.insert_or_assign("op", json::Value(kMaxBoundsOp));
  json::Value largest(std::move(node));
  const ExactReading value = read_exact_value(largest);
  if (value.range && std::isfinite(value.range->upper)) return number(value.range->upper);
  return largest;
}

// ---- the rules --------------------------------------------------------------

void sum_rule(RuleState& state) {
  const json::Array& c = state.coefficients;
  if (c.size() == 2 && c[0] == json::Value(1) && c[1] == json::Value(-1)) {
    state.rule = "SUB";
    state.theorem = theorem("sub_error_bound");
  } else {
    state.theorem = theorem("add_error_bound");
  }
  // Known components by cause, in request order within each group; one
  // charged apart is a group of its own, after its cause's shared group.
  std::map<std::pair<std::string_view, std::size_t>, std::vector<std::size_t>> groups;
  const std::vector<ErrorComponent>& all = state.request.components;
  const std::vector<bool>& apart = state.request.charged_apart;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (is_known(all[i])) groups[{all[i].semantic_cause_id, i < apart.size() && apart[i] ? i + 1 : 0}].push_back(i);
  }
  json::Array terms;
  terms.reserve(groups.size());
  bool cancelled = false;
  for (const auto& [key, members] : groups) {
    // Components that share a cause share one error only when they state
    // one bound for it; otherwise they are charged apart, each coefficient
    // by the largest bound stated.
    std::optional<json::Value> largest = largest_of_distinct(all, members);
    // Each coefficient exactly, as a double and (for an integer binary64
    // cannot hold) the integer remainder, so the factor is the exact sum
    // rounded up.
    const bool signed_sum = members.size() > 1 && state.request.allow_exact_cancellation && !largest &&
                            !state.request.causes_never_cancelled.contains(std::string(key.first));
    std::vector<double> values;
    values.reserve(2 * members.size());
    for (std::size_t i : members) {
      auto [high, low] = *exact_parts(c[i]);
      const double sign = !signed_sum && high < 0 ? -1.0 : 1.0;
      values.push_back(sign * high);
      if (low != 0.0) values.push_back(sign * low);
    }
    double factor;
    if (values.size() == 1) {
      factor = values.front();
    } else {
      factor = exact_abs_sum_upward(values);
      if (signed_sum && factor == 0.0) {
        cancelled = true;
        continue;
      }
    }
    terms.push_back(mul(number(factor), largest ? std::move(*largest) : bound_expression_ref(all[members.front()])));
  }
  state.expression = add(std::move(terms));
  if (cancelled) {
    state.rule = "SAFE_EXACT_CANCELLATION";
    state.theorem = theorem("safe_exact_cancellation");
  }
}

void max_rule(RuleState& state) {
  state.rule = "CONSERVATIVE_MAXIMUM";
  if (state.known.empty()) return;
  json::Object node;
  node.insert_or_assign("args", json::Array(known_expressions(state)));
  node.insert_or_assign("op", json::Value(kMaxBoundsOp));
  state.expression = std::move(node);
}

void rss_rule(RuleState& state) {
  state.rule = "RSS_UNDER_PROVEN_INDEPENDENCE";
  json::Array squares;
  squares.reserve(state.known.size());
  for (const ErrorComponent& c : state.known) squares.push_back(power(bound_expression_ref(c), 2));
  json::Object node;
  node.insert_or_assign("args", std::move(squares));
  node.insert_or_assign("op", json::Value(kRootSumSquaresOp));
  state.expression = std::move(node);
  assume(state, "INPUTS_INDEPENDENT");
}

void norm_rule(RuleState& state) {
  const char* unresolved = "No verified conversion exists for these metrics";
  if (state.metric != kL1) return raise(state, "NORM_CONVERSION_UNRESOLVED", unresolved);
  std::set<std::string_view> metrics;
  for (const ErrorComponent& c : state.request.components) metrics.insert(c.metric);
  if (metrics == std::set<std::string_view>{kLinf}) {
    const CompositionRequest& r = state.request;
    if (!r.dimension) return raise(state, "NORM_DIMENSION_REQUIRED", "Linf to L1 conversion requires vector length");
    if (*r.dimension < 0) refuse("INVALID_NORM_DIMENSION");
    if (r.vector_length && *r.vector_length != *r.dimension) refuse("WRONG_NORM_FACTOR");
    // Each component bounds its own part of the vector's largest entry; the
    // L1 norm of their sum is at most the dimension times the sum of all.
    if (state.known.empty()) return;
    state.expression = mul(json::Value(*r.dimension), add(known_expressions(state)));
    assume(state, "VECTOR_DIMENSION_RESOLVED");
    state.theorem = theorem("linf_to_l1_bound");
    return;
  }
  if (metrics == std::set<std::string_view>{kL1}) {
    state.expression = add(known_expressions(state));
    return;
  }
  raise(state, "NORM_CONVERSION_UNRESOLVED", unresolved);
}

void custom_rule(RuleState& state) {
  raise(state, "CUSTOM_COMPOSITION_CONTRACT_REQUIRED", "Custom propagation needs a formal contract");
}

// |n|(X + e)^(|n|-1) e bounds |(x+d)^n - x^n| for |x| <= X, |d| <= e and
// n >= 0 only; a negative power needs |x| bounded away from zero.
void power_rule(RuleState& state) {
  const CompositionRequest& r = state.request;
  if (!r.exponent) return raise(state, "INTEGER_EXPONENT_REQUIRED", "Only integer powers are supported");
  const json::Value* x = value_bound(state, "x_abs");
  if (r.components.size() != 1 || !x) {
    return raise(state, "INPUT_RANGE_REQUIRED", "Power propagation requires an input range");
  }
  const std::int64_t n = *r.exponent;
  if (n < 0) return raise(state, "INPUT_RANGE_REQUIRED", "Negative powers require a lower bound on |x|");
  if (state.known.empty()) return;
  const std::int64_t k = n == 0 ? 0 : n - 1;
  // The error appears twice in the formula, so it is copied twice.
  const json::Value& e = bound_expression_ref(state.known.front());
  json::Value base = add({*x, e});
  state.expression = mul(json::Value(n), mul(power(std::move(base), k), e));
  assume(state, "INTEGER_POWER_DOMAIN_RESOLVED");
}

void product_rule(RuleState& state) {
  const CompositionRequest& r = state.request;
  if (r.components.size() != 2) refuse("PRODUCT_PROPAGATION_REQUIRES_TWO_INPUTS");
  state.theorem = theorem("mul_error_bound");
  const json::Value* x = value_bound(state, "x_abs");
  const json::Value* y = value_bound(state, "y_abs");
  if (!x || !y) {
    state.rule = "PRODUCT_BOUND_UNRESOLVED";
    return raise(state, "INPUT_RANGE_REQUIRED", "Product propagation requires |x| and |y| bounds");
  }
  if (state.known.size() != 2) return;
  const json::Value& ex = bound_expression_ref(state.known[0]);
  const json::Value& ey = bound_expression_ref(state.known[1]);
  json::Array terms;
  terms.reserve(3);
  terms.push_back(mul(*y, ex));
  terms.push_back(mul(*x, ey));
  terms.push_back(mul(ex, ey));
  state.expression = add(std::move(terms));
  assume(state, "NOMINAL_INPUT_RANGES_BOUND");
}

void quotient_rule(RuleState& state) {
  const CompositionRequest& r = state.request;
  if (r.components.size() != 2) refuse("QUOTIENT_PROPAGATION_REQUIRES_TWO_INPUTS");
  const std::optional<double> d = r.denominator_lower_bound;
  // The denominator's exact error, when it is stated, at its largest
  // magnitude (an error of -3 moves y by 3). One the reader cannot evaluate,
  // or with a part whose size cannot be told (a divisor that underflows to 0,
  // an overflow), may reach d.
  std::optional<double> v;
  bool size_untold = false;
  if (const json::Value* stated = r.components[1].bound.stated_exact_value()) {
    const ExactReading exact = read_exact_value(*stated);
    if (exact.range) v = magnitude_upward(*exact.range);
    size_untold = !exact.range;
  }
  // A known error bound with such a part may reach d as well. One that
  // numbers make is compared with d where the quotient is built; one that
  // symbols help make, by its extent, each symbol any magnitude. The bound
  // is built from e_y and holds only while e_y < d, so one certainly at or
  // above d is refused below whatever exact value is stated. One that only
  // may reach d leaves that an obligation, unless a readable exact value
  // below d keeps the denominator away from zero: the bound then holds under
  // the assumption of a denominator separated from zero, which it states.
  bool symbolic_at_or_above_d = false;
  if (state.known.size() == 2) {
    const json::Value& ey = bound_expression_ref(state.known[1]);
    size_untold = size_untold || holds_unenclosed_part(ey);
    if (!evaluate(ey) && d) {
      const std::optional<NumericRange> range = extent(ey);
      symbolic_at_or_above_d = range && range->lower >= *d;
      size_untold = size_untold || (!v && range && range->upper >= *d && !symbolic_at_or_above_d);
    }
  }
  const json::Value* x = value_bound(state, "x_abs");
  const json::Value* y = value_bound(state, "y_abs");
  if (!d) {
    raise(state, "DENOMINATOR_LOWER_BOUND_REQUIRED", "A positive lower bound on |y| is required");
  } else if (!(*d > 0) || (v && *v >= *d) || size_untold) {
    raise(state, "DENOMINATOR_MAY_CROSS_ZERO", "The perturbed denominator may cross zero");
  } else if (state.known.size() == 2 && x && y) {
    const json::Value& ex = bound_expression_ref(state.known[0]);
    const json::Value& ey = bound_expression_ref(state.known[1]);
    // An error whose range may reach d, in whatever form numbers write it,
    // makes d - e_y non-positive: no bound.
    std::optional<NumericRange> ey_value = evaluate(ey);
    if ((ey_value && ey_value->upper >= *d) || symbolic_at_or_above_d) refuse(kDenominatorMayCrossZero);
    json::Value numerator = add({mul(*y, ex), mul(*x, ey)});
    // The denominator is positive, so rounding it down makes the quotient larger.
    json::Value difference = add({number(*d), mul(json::Value(-1), ey, Rounding::Downward)}, Rounding::Downward);
    json::Value denominator = mul(number(*d), std::move(difference), Rounding::Downward);
    state.expression = divide(std::move(numerator), std::move(denominator));
    assume(state, "DENOMINATOR_SEPARATED_FROM_ZERO");
    return;
  } else {
    raise(state, "INPUT_RANGE_REQUIRED", "Quotient propagation requires numerator and denominator ranges");
  }
  state.rule = "QUOTIENT_BOUND_UNRESOLVED";
}

void function_rule(RuleState& state) {
  const CompositionRequest& r = state.request;
  // A negative Lipschitz bound bounds nothing: no sensitivity is known.
  if (!r.sensitivity || is_negative(r.sensitivity->lipschitz_bound)) {
    return raise(state, "FUNCTION_SENSITIVITY_UNRESOLVED", "A derivative or Lipschitz bound is required");
  }
  if (r.sensitivity->metric != state.metric) refuse("INCOMPATIBLE_ERROR_METRICS");
  if (state.known.size() != 1) return;
  state.expression = mul(r.sensitivity->lipschitz_bound, bound_expression_ref(state.known.front()));
  for (const std::string& a : r.sensitivity->assumptions) state.request.assumptions.push_back(a);
  state.theorem = r.sensitivity->theorem_reference;
  state.rule = "LIPSCHITZ_FUNCTION_PROPAGATION";
}

void scalar_rule(RuleState& state) {
  if (state.request.components.size() != 1) refuse("SCALAR_PROPAGATION_REQUIRES_ONE_INPUT");
  if (!state.known.empty()) {
    const double c = magnitude_upward(*numeric_range(state.coefficients.front()));
    state.expression = mul(number(c), bound_expression_ref(state.known.front()));
  }
  state.rule = "EXACT_SCALAR_MULTIPLICATION";
  state.theorem = theorem("scale_error_bound");
}

void reduction_rule(RuleState& state) {
  state.theorem = theorem("sum_error_bound");
  const std::optional<std::int64_t> count = state.request.count;
  if (present_or(count, std::int64_t{1}) < 1) {
    return raise(state, "POSITIVE_REDUCTION_COUNT_REQUIRED", "Mean requires n > 0");
  }
  json::Value sum = add(known_expressions(state));
  if (!count) {
    state.expression = std::move(sum);
    return;
  }
  state.expression = divide(std::move(sum), json::Value(*count));
  assume(state, "0 < n");
  state.theorem = theorem("mean_error_bound");
}

void linear_map_rule(RuleState& state) {
  const CompositionRequest& r = state.request;
  if (!r.operator_norm || is_negative(*r.operator_norm)) {
    return raise(state, "OPERATOR_NORM_REQUIRED", "Linear-map propagation requires a compatible operator norm");
  }
  if (state.metric != kL1 && state.metric != kLinf && state.metric != "COMPONENTWISE") {
    refuse("LINEAR_MAP_METRIC_UNSUPPORTED");
  }
  if (state.known.size() != 1) return;
  state.expression = mul(*r.operator_norm, bound_expression_ref(state.known.front()));
  assume(state, "COMPATIBLE_OPERATOR_NORM_BOUND");
  state.theorem = theorem("linear_map_error_bound");
}

using Rule = void (*)(RuleState&);

constexpr std::array<std::pair<std::string_view, Rule>, 13> kRules = {{
    {"SUM", &sum_rule},
    {"MAX", &max_rule},
    {"RSS", &rss_rule},
    {"NORM", &norm_rule},
    {"CUSTOM", &custom_rule},
    {"UNRESOLVED", &custom_rule},
    {"POWER_PROPAGATION", &power_rule},
    {"PRODUCT_PROPAGATION", &product_rule},
    {"QUOTIENT_PROPAGATION", &quotient_rule},
    {"FUNCTION_PROPAGATION", &function_rule},
    {"SCALAR_MULTIPLICATION", &scalar_rule},
    {"REDUCTION_PROPAGATION", &reduction_rule},
    {"LINEAR_MAP_PROPAGATION", &linear_map_rule},
}};

const std::pair<std::string_view, Rule>* find_rule(std::string_view operation) {
  return std::find_if(kRules.begin(), kRules.end(), [&](const auto& row) { return row.first == operation; });
}

}  // namespace

bool is_composition_operation(std::string_view operation) {
  return find_rule(operation) != kRules.end();
}

bool is_known_status(std::string_view status) {
  std::optional<BoundStatus> word = json::parse_enum<BoundStatus>(status);
  return !word || (*word != BoundStatus::BoundInvalid && *word != BoundStatus::BoundUnresolved &&
                   *word != BoundStatus::BoundNotEvaluated);
}

bool is_known(const ErrorComponent& component) {
  return is_known_status(component.bound.status) && component.bound.states_magnitude();
}

bool same_bound(const json::Value& a, const json::Value& b) {
  if (a == b) return true;
  const ExactReading x = read_exact_value(a);
  const ExactReading y = read_exact_value(b);
  return x.range && y.range && x.range->lower == x.range->upper && y.range->lower == y.range->upper &&
         x.range->lower == y.range->lower;
}

void apply_composition_rule(RuleState& state) {
  const auto* found = find_rule(state.request.error_operation);
  if (found != kRules.end()) found->second(state);
}

}  // namespace quorlin::error_semantics
