// Soundness of the error bounds the library calls verified. Every bound that
// comes with "TOTAL_ERROR_BOUND_VERIFIED" is evaluated in exact rational
// arithmetic and compared with the exact error of the operation it bounds, at
// every sign corner of the input perturbations and at interior points: for
// each composition rule through COMPOSE_ERROR_COMPONENTS, and for random
// expressions through PROPAGATE_ERROR_GRAPH. The inputs range from 1e-300 to
// 1e300 and include integers binary64 cannot hold, so a fold rounded the
// wrong way, a dropped term or an error passed through a function unchanged
// shows up as a bound below the error.
#include <gtest/gtest.h>

#include <boost/multiprecision/cpp_int.hpp>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "error_semantics/bound_expression.h"
#include "ir/literal.h"
#include "json/text.h"
#include "kernel_harness.h"
#include "result_harness.h"

namespace quorlin {
namespace {

using Rational = boost::multiprecision::cpp_rational;
using Integer = boost::multiprecision::cpp_int;
using testing::refused;
using testing::run_kernel;

// ---- exact values -----------------------------------------------------------

Rational power_of_two(int k) {
  Integer one = 1;
  if (k >= 0) return Rational(one << k);
  return Rational(one, one << -k);
}

Rational exact(double x) {
  int e = 0;
  const double m = std::frexp(x, &e);
  return Rational(static_cast<std::int64_t>(std::ldexp(m, 53))) * power_of_two(e - 53);
}

Rational exact(const json::Number& n) {
  switch (n.kind()) {
    case json::NumberKind::Unsigned: return Rational(Integer(n.as_unsigned()));
    case json::NumberKind::Negative: return Rational(Integer(n.as_negative()));
    case json::NumberKind::Double: return exact(n.as_double_exact());
  }
  return 0;
}

Rational magnitude(const Rational& r) { return r < 0 ? Rational(-r) : r; }

Rational integer_power(const Rational& base, int n) {
  Rational r = 1;
  for (int i = 0; i < (n < 0 ? -n : n); ++i) r *= base;
  return n < 0 ? Rational(1 / r) : r;
}

// The exact value of a bound expression made of numbers; nothing for one
// that holds anything else (a symbol, a null constant, a root-sum-square).
std::optional<Rational> evaluate(const json::Value& e) {
  if (e.is_number()) return exact(e.as_number());
  const json::Value* op = e.get("op");
  if (!op || !op->is_string()) return std::nullopt;
  const std::string name = op->as_string();
  if (name == "Constant") {
    const json::Value* value = e.get("value");
    if (!value || !value->is_number()) return std::nullopt;
    return exact(value->as_number());
  }
  const json::Value* args = e.get("args");
  if (!args || !args->is_array()) return std::nullopt;
  std::vector<Rational> values;
  for (const json::Value& a : args->as_array()) {
    std::optional<Rational> v = evaluate(a);
    if (!v) return std::nullopt;
    values.push_back(*v);
  }
  if (name == "AddBounds") {
    Rational total = 0;
    for (const Rational& v : values) total += v;
    return total;
  }
  if (name == "MaxBounds" && !values.empty()) {
    Rational largest = values.front();
    for (const Rational& v : values) largest = v > largest ? v : largest;
    return largest;
  }
  if (values.size() != 2) return std::nullopt;
  if (name == "MultiplyBounds") return values[0] * values[1];
  if (name == "DivideBounds" && values[1] != 0) return values[0] / values[1];
  if (name == "PowerBound" && denominator(values[1]) == 1 && magnitude(values[1]) <= 64) {
    return integer_power(values[0], static_cast<int>(numerator(values[1])));
  }
  return std::nullopt;
}

// ---- drawing inputs ---------------------------------------------------------

// A JSON number as text with its exact value.
struct Magnitude {
  std::string text;
  Rational value;
};

Magnitude of_double(double x) { return {json::to_compact(json::Value(x)), exact(x)}; }

// The magnitudes the bounds, ranges and coefficients are drawn from: the
// extremes of binary64, a third (inexact), integers beyond 2^53 and a few
// ordinary values.
const std::vector<Magnitude>& magnitudes() {
  static const std::vector<Magnitude> all = {
      of_double(1e-300), of_double(1.0 / 3), of_double(1e16), {"9007199254740993", Rational(Integer("9007199254740993"))},
      {"4611686018427387904", Rational(Integer("4611686018427387904"))}, of_double(1e300), of_double(0.1),
      of_double(3), of_double(2.5)};
  return all;
}

class Draw {
 public:
  explicit Draw(std::uint64_t seed) : rng_(seed) {}
  int integer(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool coin() { return integer(0, 1) == 1; }
  const Magnitude& magnitude() { return magnitudes()[integer(0, static_cast<int>(magnitudes().size()) - 1)]; }
  Magnitude signed_magnitude() {
    Magnitude m = magnitude();
    if (coin()) return m;
    return {"-" + m.text, -m.value};
  }
  // The bound of an error or a range: a magnitude, or whatever the bound
  // drawing set by `draw_bounds_with` gives.
  Magnitude bound() { return bounds_ ? bounds_(*this) : magnitude(); }
  bool draws_bounds() const { return static_cast<bool>(bounds_); }
  void draw_bounds_with(std::function<Magnitude(Draw&)> bounds) { bounds_ = std::move(bounds); }
  // A point of [-1, 1] with a small denominator.
  Rational unit() { return Rational(integer(-97, 97), 97); }
  // A point of [0, 1].
  Rational fraction() { return Rational(integer(0, 97), 97); }

 private:
  std::mt19937_64 rng_;
  std::function<Magnitude(Draw&)> bounds_;
};

// The sample points of k perturbations, each a factor in [-1, 1] of its
// bound: every sign corner, then `interior` points drawn inside.
std::vector<std::vector<Rational>> samples(std::size_t k, int interior, Draw& draw) {
  std::vector<std::vector<Rational>> points;
  for (std::size_t corner = 0; corner < (std::size_t{1} << k); ++corner) {
    std::vector<Rational> p;
    for (std::size_t i = 0; i < k; ++i) p.push_back((corner >> i) & 1 ? Rational(1) : Rational(-1));
    points.push_back(p);
  }
  for (int i = 0; i < interior; ++i) {
    std::vector<Rational> p;
    for (std::size_t j = 0; j < k; ++j) p.push_back(draw.unit());
    points.push_back(p);
  }
  return points;
}

// The verified bound of a result, exactly; nothing when the result does not
// claim one. A verified bound that does not evaluate is a failure.
std::optional<Rational> verified_bound(const json::Value& composition, const std::string& request) {
  if (composition.get("total_status")->as_string() != "TOTAL_ERROR_BOUND_VERIFIED") return std::nullopt;
  EXPECT_TRUE(composition.get("obligations")->as_array().empty()) << request;
  std::optional<Rational> bound = evaluate(*composition.get("known_bound")->get("expression"));
  EXPECT_TRUE(bound.has_value()) << "a verified bound that numbers alone do not make: " << request;
  // A verified bound is one binary64 encloses.
  if (bound) {
    EXPECT_LE(magnitude(*bound), exact(std::numeric_limits<double>::max())) << request;
  }
  return bound;
}

// A component of cause `cause` whose bound has the status `status`.
std::string component_with_status(const std::string& status, const std::string& id, const std::string& cause,
                                  const std::string& bound, const std::string& metric) {
  return R"({"component_id":")" + id + R"(","source":"S","expression":null,"metric":")" + metric +
         R"(","bound":{"status":")" + status + R"(","metric":")" + metric + R"(","expression":)" + bound +
         R"(},"proof_status":"P","origin_id":"o","semantic_cause_id":")" + cause + R"("})";
}

std::string component(const std::string& id, const std::string& cause, const std::string& bound,
                      const std::string& metric = "ABSOLUTE") {
  return component_with_status("SYMBOLIC_BOUND", id, cause, bound, metric);
}

// ---- composition rules ------------------------------------------------------

// One drawn composition: the request members, the bound of each perturbation,
// and the exact error at perturbations given as those bounds times factors
// in [-1, 1] (nothing where the operation is undefined).
struct RuleCase {
  std::string members;
  std::vector<Rational> bounds;
  std::function<std::optional<Rational>(const std::vector<Rational>&)> error;
};

std::string list(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) text += (i ? "," : "") + items[i];
  return text;
}

RuleCase sum_case(Draw& draw) {
  // Three components over two causes; components of one cause share one
  // perturbation, bounded by the bound they share.
  const Magnitude bound_of[2] = {draw.bound(), draw.bound()};
  std::vector<std::string> components, coefficients;
  std::vector<int> cause;
  std::vector<Rational> c;
  for (int i = 0; i < 3; ++i) {
    cause.push_back(draw.integer(0, 1));
    components.push_back(component("c" + std::to_string(i), cause.back() ? "b" : "a", bound_of[cause.back()].text));
    Magnitude k = draw.signed_magnitude();
    coefficients.push_back(k.text);
    c.push_back(k.value);
  }
  std::string members = R"("error_operation":"SUM","components":[)" + list(components) + R"(],"coefficients":[)" +
                        list(coefficients) + "]" + (draw.coin() ? R"(,"allow_exact_cancellation":true)" : "");
  return {members, {bound_of[0].value, bound_of[1].value}, [=](const std::vector<Rational>& d) {
            Rational error = 0;
            for (int i = 0; i < 3; ++i) error += c[i] * d[cause[i]];
            return std::optional<Rational>(magnitude(error));
          }};
}

RuleCase max_case(Draw& draw) {
  const Magnitude e1 = draw.bound(), e2 = draw.bound();
  const Rational x1 = draw.signed_magnitude().value, x2 = draw.signed_magnitude().value;
  auto max = [](const Rational& a, const Rational& b) { return a > b ? a : b; };
  return {R"("error_operation":"MAX","components":[)" + component("c1", "a", e1.text) + "," +
              component("c2", "b", e2.text) + "]",
          {e1.value, e2.value}, [=](const std::vector<Rational>& d) {
            return std::optional<Rational>(magnitude(max(x1 + d[0], x2 + d[1]) - max(x1, x2)));
          }};
}

RuleCase norm_case(Draw& draw) {
  // LINF components of vectors in `dimension` coordinates, summed and
  // measured in L1. Each factor sets the sign of its component's entries; the
  // entries of the interior share a draw per component.
  const int dimension = draw.integer(1, 4);
  const Magnitude e1 = draw.bound(), e2 = draw.bound();
  const Rational share = draw.fraction();
  return {R"("error_operation":"NORM","output_metric":"L1","dimension":)" + std::to_string(dimension) +
              R"(,"components":[)" + component("c1", "a", e1.text, "LINF") + "," +
              component("c2", "b", e2.text, "LINF") + "]",
          {e1.value, e2.value}, [=](const std::vector<Rational>& d) {
            Rational total = 0;
            for (int j = 0; j < dimension; ++j) total += magnitude(d[0] + (j % 2 ? share : Rational(1)) * d[1]);
            return std::optional<Rational>(total);
          }};
}

RuleCase power_case(Draw& draw) {
  const int n = draw.integer(-6, 6);
  const Magnitude e = draw.bound(), range = draw.bound();
  const Rational x = (draw.coin() ? 1 : -1) * range.value * (draw.coin() ? Rational(1) : draw.fraction());
  return {R"("error_operation":"POWER_PROPAGATION","exponent":)" + std::to_string(n) +
              R"(,"value_bounds":{"x_abs":)" + range.text + R"(},"components":[)" + component("c1", "a", e.text) + "]",
          {e.value}, [=](const std::vector<Rational>& d) -> std::optional<Rational> {
            if (n < 0 && (x == 0 || x + d[0] == 0)) return std::nullopt;
            return magnitude(integer_power(x + d[0], n) - integer_power(x, n));
          }};
}

RuleCase product_case(Draw& draw) {
  const Magnitude ex = draw.bound(), ey = draw.bound(), X = draw.bound(), Y = draw.bound();
  const Rational x = (draw.coin() ? 1 : -1) * X.value * (draw.coin() ? Rational(1) : draw.fraction());
  const Rational y = (draw.coin() ? 1 : -1) * Y.value * (draw.coin() ? Rational(1) : draw.fraction());
  return {R"("error_operation":"PRODUCT_PROPAGATION","value_bounds":{"x_abs":)" + X.text + R"(,"y_abs":)" + Y.text +
              R"(},"components":[)" + component("c1", "a", ex.text) + "," + component("c2", "b", ey.text) + "]",
          {ex.value, ey.value}, [=](const std::vector<Rational>& d) {
            return std::optional<Rational>(magnitude((x + d[0]) * (y + d[1]) - x * y));
          }};
}

RuleCase quotient_case(Draw& draw) {
  // |y| lies between d and Y: the range must reach the lower bound.
  Magnitude d = draw.magnitude(), Y = draw.magnitude();
  if (Y.value < d.value) std::swap(d, Y);
  const Magnitude ex = draw.bound(), ey = draw.bound(), X = draw.bound();
  const Rational x = (draw.coin() ? 1 : -1) * X.value * (draw.coin() ? Rational(1) : draw.fraction());
  const Rational y = (draw.coin() ? 1 : -1) * (d.value + (Y.value - d.value) * draw.fraction());
  return {R"("error_operation":"QUOTIENT_PROPAGATION","denominator_lower_bound":)" + d.text +
              R"(,"value_bounds":{"x_abs":)" + X.text + R"(,"y_abs":)" + Y.text + R"(},"components":[)" +
              component("c1", "a", ex.text) + "," + component("c2", "b", ey.text) + "]",
          {ex.value, ey.value}, [=](const std::vector<Rational>& d) -> std::optional<Rational> {
            if (y + d[1] == 0) return Rational(-1);  // a claimed bound across a pole: never sound
            return magnitude((x + d[0]) / (y + d[1]) - x / y);
          }};
}

RuleCase function_case(Draw& draw) {
  // f(x) = L·x has the Lipschitz bound L and no smaller one.
  const Magnitude e = draw.bound(), L = draw.bound();
  return {R"("error_operation":"FUNCTION_PROPAGATION","sensitivity":{"function":"f","metric":"ABSOLUTE",)"
          R"("lipschitz_bound":)" + L.text + R"(,"domain":null,"proof_status":"P"},"components":[)" +
              component("c1", "a", e.text) + "]",
          {e.value}, [=](const std::vector<Rational>& d) { return std::optional<Rational>(magnitude(L.value * d[0])); }};
}

RuleCase scalar_case(Draw& draw) {
  const Magnitude e = draw.bound(), c = draw.signed_magnitude();
  return {R"("error_operation":"SCALAR_MULTIPLICATION","coefficients":[)" + c.text + R"(],"components":[)" +
              component("c1", "a", e.text) + "]",
          {e.value}, [=](const std::vector<Rational>& d) { return std::optional<Rational>(magnitude(c.value * d[0])); }};
}

RuleCase reduction_case(Draw& draw) {
  const Magnitude e1 = draw.bound(), e2 = draw.bound(), e3 = draw.bound();
  const int count = draw.coin() ? 0 : draw.integer(1, 7);
  return {R"("error_operation":"REDUCTION_PROPAGATION",)" +
              (count ? R"("count":)" + std::to_string(count) + "," : std::string()) + R"("components":[)" +
              component("c1", "a", e1.text) + "," + component("c2", "b", e2.text) + "," +
              component("c3", "c", e3.text) + "]",
          {e1.value, e2.value, e3.value}, [=](const std::vector<Rational>& d) {
            Rational sum = d[0] + d[1] + d[2];
            return std::optional<Rational>(magnitude(count ? Rational(sum / count) : sum));
          }};
}

RuleCase linear_map_case(Draw& draw) {
  // A map whose operator norm is the one given: the error's norm times it
  // is reached.
  const Magnitude e = draw.bound(), norm = draw.bound();
  return {R"("error_operation":"LINEAR_MAP_PROPAGATION","output_metric":"L1","operator_norm":)" + norm.text +
              R"(,"components":[)" + component("c1", "a", e.text, "L1") + "]",
          {e.value}, [=](const std::vector<Rational>& d) { return std::optional<Rational>(magnitude(norm.value * d[0])); }};
}

TEST(ErrorSoundness, VerifiedCompositionBoundsHoldExactly) {
  const std::vector<std::pair<const char*, RuleCase (*)(Draw&)>> rules = {
      {"SUM", &sum_case},         {"MAX", &max_case},           {"NORM", &norm_case},
      {"POWER", &power_case},     {"PRODUCT", &product_case},   {"QUOTIENT", &quotient_case},
      {"FUNCTION", &function_case}, {"SCALAR", &scalar_case},   {"REDUCTION", &reduction_case},
      {"LINEAR_MAP", &linear_map_case}};
  Draw draw(20261215);
  std::map<std::string, int> verified;
  for (int round = 0; round < 40; ++round) {
    for (const auto& [name, make] : rules) {
      const RuleCase c = make(draw);
      const std::string request = testing::kernel_request("C", "COMPOSE_ERROR_COMPONENTS", c.members);
      const testing::KernelOutcome outcome = run_kernel(request.c_str());
      // A refusal (a denominator error folded to at least d) claims nothing.
      if (outcome.response.empty()) continue;
      const std::optional<Rational> bound = verified_bound(*json::parse(outcome.response).get("result"), request);
      if (!bound) continue;
      ++verified[name];
      for (const std::vector<Rational>& t : samples(c.bounds.size(), 3, draw)) {
        std::vector<Rational> d;
        for (std::size_t i = 0; i < t.size(); ++i) d.push_back(t[i] * c.bounds[i]);
        const std::optional<Rational> error = c.error(d);
        if (!error) continue;
        if (*error < 0 || *error > *bound) {
          ADD_FAILURE() << name << ": verified bound " << bound->str() << " below the error " << error->str()
                        << " of " << request;
          break;
        }
      }
    }
  }
  // Every rule claims some bounds, so each was put to the test.
  if (!testing::every_round_runs()) return;
  for (const auto& [name, make] : rules) EXPECT_GT(verified[name], 0) << name;
}


// ---- one row per claim that used to be wrong ----------------------------------

// The parts of an answer a row checks, as one line: for compositions and
// graphs the total status, the composed bound's expression and the
// obligations' kinds; for the budget its two statuses; for approximation
// proofs the proof and convergence statuses; for the error analysis the
// approximation component's bound status, the total status and the
// tolerance status. A refusal is "!" and its text.
std::string summary(const std::string& operation, const testing::KernelOutcome& outcome) {
  if (outcome.response.empty()) return "!" + outcome.error;
  const json::Value response = json::parse(outcome.response);
  const json::Value& r = *response.get("result");
  auto kinds = [](const json::Value& list) {
    std::string text;
    for (const json::Value& o : list.as_array()) text += " " + o.get("kind")->as_string();
    return text;
  };
  if (operation == "COMPOSE_ERROR_COMPONENTS" || operation == "PROPAGATE_ERROR_GRAPH") {
    const json::Value& c = operation == "COMPOSE_ERROR_COMPONENTS" ? r : *r.get("output_composition");
    return c.get("total_status")->as_string() + " " + json::to_compact(*c.get("known_bound")->get("expression")) +
           kinds(*r.get("obligations"));
  }
  if (operation == "EVALUATE_ERROR_BUDGET") {
    return r.get("known_bound_status")->as_string() + " " + r.get("total_tolerance_status")->as_string();
  }
  if (operation == "APPROXIMATION_PROOF") {
    return r.get("proof_status")->as_string() + " " + r.get("convergence")->get("status")->as_string();
  }
  std::string bound;
  for (const json::Value& c : r.get("error_components")->as_array()) {
    if (c.get("component_id")->as_string() == "approximation-t") bound = c.get("bound")->get("status")->as_string();
  }
  return bound + " " + r.get("total_status")->as_string() + " " +
         r.get("graph_enclosure")->get("error_budget")->get("total_tolerance_status")->as_string();
}

struct MendRow {
  std::string operation;
  std::string members;
  std::string expected;
};

std::string constant(const std::string& v) { return R"({"op":"Constant","value":)" + v + "}"; }
std::string variable(const std::string& name) { return R"({"name":")" + name + R"(","op":"FreeVariable"})"; }
std::string graph(const std::string& expression, const std::string& locals, const std::string& contracts = "") {
  return R"("expression":)" + expression + R"(,"local_components":{)" + locals + R"(},"contracts":{)" + contracts +
         "}";
}
std::string at(const std::string& path, const std::string& bound) {
  return "\"" + path + "\":[" + component("c" + path, "cause" + path, bound) + "]";
}
// Several components at one path, each a cause of its own.
std::string at_each(const std::string& path, const std::vector<std::string>& bounds) {
  std::vector<std::string> components;
  for (std::size_t i = 0; i < bounds.size(); ++i) {
    const std::string id = "c" + path + "-" + std::to_string(i);
    components.push_back(component(id, "cause" + id, bounds[i]));
  }
  return "\"" + path + "\":[" + list(components) + "]";
}
std::string sensitivity(const std::string& lipschitz) {
  return R"({"function_sensitivity":{"function":"f","metric":"ABSOLUTE","lipschitz_bound":)" + lipschitz +
         R"(,"domain":null,"proof_status":"P"}})";
}
std::string sum_of(const std::vector<std::string>& bounds, const std::string& extra = "") {
  std::vector<std::string> components;
  for (std::size_t i = 0; i < bounds.size(); ++i) {
    components.push_back(component("c" + std::to_string(i), "cause" + std::to_string(i), bounds[i]));
  }
  return R"("error_operation":"SUM","components":[)" + list(components) + "]" + extra;
}

TEST(ErrorSoundness, ClaimsThatDidNotHold) {
  const std::string compose = "COMPOSE_ERROR_COMPONENTS", propagate = "PROPAGATE_ERROR_GRAPH";
  const std::string verified = "TOTAL_ERROR_BOUND_VERIFIED ", unresolved = "TOTAL_ERROR_BOUND_UNRESOLVED ";
  const std::string x = variable("x"), y = variable("y");
  const std::string exp_x = R"({"op":"Exp","args":[)" + x + "]}";
  const std::string no_sensitivity = " FUNCTION_SENSITIVITY_UNRESOLVED";
  // A product or quotient whose second operand brings no error.
  const std::string one_operand = " GRAPH_PROPAGATION_UNRESOLVED CUSTOM_COMPOSITION_CONTRACT_REQUIRED";
  const std::string linf = component("c1", "a", "1", "LINF") + "," + component("c2", "b", "1", "LINF");
  const std::string approximation =
      R"("output":"u","implementation_ir":null,"approximation_proofs":[{"theorem_id":"t",)"
      R"("proof_status":"KERNEL_VERIFIED_ERROR_BOUND","error_bound":{"bound":0.25},"evidence":{"lean_theorem_name":)";
  const std::string budget = R"(,"specification":{"absolute_tolerance":1})";
  const std::string proof =
      R"("action":"RESOLVE","family_id":"f","family":{},"kernel_checked":true,"context":{},"proof":{)";
  const std::vector<MendRow> rows = {
      // An error does not pass through a function, a three-operand product or
      // a node without an operation unchanged: without a sensitivity the node
      // stays open, with one it is scaled (Exp at x = 10, |dx| <= 0.1).
      {propagate, graph(exp_x, at("/args/0", "0.1")), unresolved + constant("0") + no_sensitivity},
      {propagate, graph(exp_x, at("/args/0", "0.1"), R"("/":)" + sensitivity("24343")),
       verified + constant("2434.3")},
      {propagate, graph(R"({"op":"Sqrt","args":[)" + x + "]}", at("/args/0", "0.1")), unresolved + constant("0") + no_sensitivity},
      {propagate, graph(R"({"op":"Multiply","args":[)" + x + "," + y + "," + x + "]}", at("/args/1", "0.1")),
       unresolved + constant("0") + no_sensitivity},
      {propagate, graph(R"({"args":[)" + x + "]}", at("/args/0", "0.1")), unresolved + constant("0") + no_sensitivity},
      // Add and Negate still pass errors with coefficient 1.
      {propagate, graph(R"({"op":"Negate","args":[)" + x + "]}", at("/args/0", "0.1")), verified + constant("0.1")},
      // Each operand's errors combine into that operand's one error before a
      // product, quotient or power reads it: two errors on x and none on y
      // are no error of y (x*y at x = 0, y = 10 errs by 20, not 11; x/y
      // at x = 0, y = 1 by 0.51, not 0.02).
      {propagate,
       graph(R"({"op":"Multiply","args":[)" + x + "," + y + "]}", at_each("/args/0", {"1", "1"}),
             R"("/":{"value_bounds":{"x_abs":0,"y_abs":10}})"),
       unresolved + constant("0") + one_operand},
      {propagate,
       graph(R"({"op":"Divide","args":[)" + x + "," + y + "]}", at_each("/args/0", {"0.01", "0.5"}),
             R"("/":{"value_bounds":{"x_abs":0,"y_abs":1},"denominator_lower_bound":1})"),
       unresolved + constant("0") + one_operand},
      // With an error of 0.5 on y too: 10 * 2 + 0 * 0.5 + 2 * 0.5.
      {propagate,
       graph(R"({"op":"Multiply","args":[)" + x + "," + y + "]}", at_each("/args/0", {"1", "1"}) + "," + at("/args/1", "0.5"),
             R"("/":{"value_bounds":{"x_abs":0,"y_abs":10}})"),
       verified + constant("21")},
      // A base with two errors of 0.5 squared at |x| <= 1: 2 * (1 + 1) * 1.
      {propagate,
       graph(R"({"op":"Power","args":[)" + x + "," + constant("2") + "]}", at_each("/args/0", {"0.5", "0.5"}),
             R"("/":{"value_bounds":{"x_abs":1}})"),
       verified + constant("4")},
      // No attached error vanishes: one in a sum's body needs the sum's
      // sensitivity, one at the root adds to those below it, and one at a
      // path the expression lacks is refused.
      {propagate, graph(R"({"op":"FiniteSum","bound_index":"i","body":)" + x + "}", at("/body", "1")),
       unresolved + constant("0") + no_sensitivity},
      {propagate,
       graph(R"({"op":"FiniteSum","bound_index":"i","body":)" + x + "}", at("/body", "1"), R"("/":)" + sensitivity("3")),
       verified + constant("3")},
      {propagate, graph(R"({"op":"Add","args":[)" + x + "," + y + "]}", at("/", "1") + "," + at("/args/0", "5")),
       verified + constant("6")},
      {propagate, graph(R"({"op":"Add","args":[)" + x + "," + y + "]}", at("/args/7", "1")),
       "!" + refused("LOCAL_COMPONENT_PATH_NOT_IN_EXPRESSION: /args/7")},
      // 7^3 with an error of 0.5 on the exponent is no base error.
      {propagate,
       graph(R"({"op":"Power","args":[)" + constant("7") + "," + constant("3") + "]}", at("/args/1", "0.5"),
             R"("/":{"value_bounds":{"x_abs":7}})"),
       unresolved + constant("0") + no_sensitivity},
      // Every LINF component counts in the L1 conversion: 3 * (1 + 1).
      {compose, R"("error_operation":"NORM","output_metric":"L1","dimension":3,"components":[)" + linf + "]",
       verified + constant("6")},
      // A denominator error that numbers alone state at d or above is
      // refused, as the number it equals is.
      {compose,
       R"("error_operation":"QUOTIENT_PROPAGATION","denominator_lower_bound":1,"value_bounds":{"x_abs":1,"y_abs":2},)"
       R"("components":[)" + component("c1", "a", "0.5") + "," +
           component("c2", "b", R"({"op":"AddBounds","args":[1,1]})") + "]",
       "!" + refused("DENOMINATOR_MAY_CROSS_ZERO")},
      // Folds round up: 1e16 + 1, an integer beyond 2^53, a third of 0.1.
      {compose, sum_of({"1e16", "1"}), verified + constant("10000000000000002")},
      {compose, sum_of({"9007199254740993", "1"}), verified + constant("9007199254740996")},
      {propagate, graph(R"({"op":"Divide","args":[)" + x + "," + constant("3") + "]}", at("/args/0", "0.1")),
       verified + constant("0.03333333333333334")},
      // The denominator rounds toward zero: d(d - e_y) = 3 * (3 - 1/3) is
      // 8.000000000000002 to nearest, 7.999999999999999 downward.
      {compose,
       R"("error_operation":"QUOTIENT_PROPAGATION","denominator_lower_bound":3,"value_bounds":{"x_abs":1,"y_abs":3},)"
       R"("components":[)" + component("c1", "a", "0") + "," + component("c2", "b", "0.3333333333333333") + "]",
       verified + R"({"args":[{"op":"Constant","value":0.3333333333333333},{"op":"Constant","value":7.999999999999999}],"op":"DivideBounds"})"},
      // A lower bound d = 2^53 + 3 is read as 2^53 + 2, not 2^53 + 4, and
      // d * d rounds down.
      {compose,
       R"("error_operation":"QUOTIENT_PROPAGATION","denominator_lower_bound":9007199254740995,)"
       R"("value_bounds":{"x_abs":1,"y_abs":1e16},"components":[)" + component("c1", "a", "1") + "," +
           component("c2", "b", "0") + "]",
       verified + R"({"args":[{"op":"Constant","value":10000000000000000},)"
                  R"({"op":"Constant","value":8.112963841460672e+31}],"op":"DivideBounds"})"},
      // 2^62 + 2^62 is 2^63, not one below it.
      {compose, sum_of({"4611686018427387904", "4611686018427387904"}), verified + constant("9.223372036854776e+18")},
      // An overflowing fold bounds nothing.
      {compose, sum_of({"1e308", "1e308"}), unresolved + constant("null") + " BOUND_NOT_FINITE"},
      // The budget reads 2^53 + 1 as no less than it is.
      {"EVALUATE_ERROR_BUDGET",
       R"("known_bound":{"status":"SYMBOLIC_BOUND","metric":"ABSOLUTE","exact_value":9007199254740993},)"
       R"("absolute_tolerance":9007199254740992,"total_status":"TOTAL_ERROR_BOUND_VERIFIED")",
       "KNOWN_BOUND_EXCEEDS_TOLERANCE TOTAL_TOLERANCE_NOT_PROVEN"},
      // Magnitudes are not negative: a bound of -5 is unknown, and negative
      // sensitivities, operator norms and ranges are absent; -0.0 is usable.
      {compose, sum_of({"5", "-5"}), unresolved + constant("5")},
      {compose, sum_of({R"({"op":"Negate","args":[5]})"}), unresolved + constant("0")},
      {compose, sum_of({"-0.0"}), verified + constant("0")},
      {compose,
       R"("error_operation":"FUNCTION_PROPAGATION","sensitivity":{"function":"f","metric":"ABSOLUTE",)"
       R"("lipschitz_bound":-2,"domain":null,"proof_status":"P"},"components":[)" + component("c1", "a", "1") + "]",
       unresolved + "null FUNCTION_SENSITIVITY_UNRESOLVED"},
      {compose,
       R"("error_operation":"LINEAR_MAP_PROPAGATION","output_metric":"L1","operator_norm":-2,"components":[)" +
           component("c1", "a", "1", "L1") + "]",
       unresolved + "null OPERATOR_NORM_REQUIRED"},
      {compose,
       R"("error_operation":"PRODUCT_PROPAGATION","value_bounds":{"x_abs":-1,"y_abs":1},"components":[)" +
           component("c1", "a", "1") + "," + component("c2", "b", "1") + "]",
       unresolved + "null INPUT_RANGE_REQUIRED"},
      // A proof without a theorem name, or not checked by the kernel, is no
      // kernel-verified bound.
      {"BUILD_ERROR_ANALYSIS", approximation + R"(""}}],"kernel_checked":true)" + budget,
       "BOUND_UNRESOLVED TOTAL_ERROR_BOUND_UNRESOLVED TOTAL_TOLERANCE_NOT_PROVEN"},
      {"BUILD_ERROR_ANALYSIS", approximation + R"(3}}],"kernel_checked":true)" + budget,
       "BOUND_UNRESOLVED TOTAL_ERROR_BOUND_UNRESOLVED TOTAL_TOLERANCE_NOT_PROVEN"},
      {"BUILD_ERROR_ANALYSIS", approximation + R"("T"}}])" + budget,
       "SYMBOLIC_BOUND TOTAL_ERROR_BOUND_VERIFIED TOTAL_TOLERANCE_PROVEN"},
      {"BUILD_ERROR_ANALYSIS", approximation + R"("T"}}],"kernel_checked":true)" + budget,
       "KERNEL_VERIFIED_BOUND TOTAL_ERROR_BOUND_VERIFIED TOTAL_TOLERANCE_PROVEN"},
      // A theorem name is a non-empty string; every KERNEL_VERIFIED word
      // follows the assumptions.
      {"APPROXIMATION_PROOF", proof + R"("proof_status":"KERNEL_VERIFIED_ERROR_BOUND","lean_theorem_name":""})",
       "!" + refused("KERNEL_PROOF_WITHOUT_THEOREM: f")},
      {"APPROXIMATION_PROOF", proof + R"("proof_status":"KERNEL_VERIFIED_ERROR_BOUND","lean_theorem_name":{}})",
       "!" + refused("KERNEL_PROOF_WITHOUT_THEOREM: f")},
      {"APPROXIMATION_PROOF",
       proof + R"("proof_status":"KERNEL_VERIFIED_OTHER","convergence_status":"KERNEL_VERIFIED_RATE",)"
               R"("lean_theorem_name":"T","assumptions":[{"assumption_id":"a"}]})",
       "KERNEL_VERIFIED_OTHER_UNDER_ASSUMPTIONS KERNEL_VERIFIED_RATE_UNDER_ASSUMPTIONS"},
      {"APPROXIMATION_PROOF",
       proof + R"("proof_status":"REFERENCE_THEOREM_ONLY","convergence_status":"KERNEL_VERIFIED_RATE",)"
               R"("lean_theorem_name":7})",
       "REFERENCE_THEOREM_ONLY CONVERGENCE_NOT_PROVEN"},
      // A bound that is a string, a boolean or an array states no magnitude.
      {compose, sum_of({"\"str\""}), unresolved + constant("0")},
      {compose, sum_of({"true", "2"}), unresolved + constant("2")},
      {compose, sum_of({"[]", "2"}), unresolved + constant("2")},
  };
  for (const MendRow& row : rows) {
    const std::string request = testing::kernel_request("C", row.operation, row.members);
    EXPECT_EQ(summary(row.operation, run_kernel(request.c_str())), row.expected) << request;
  }
}

// A quotient of errors 0 and e_y at |x| <= 1, |y| <= 1 and d = 1, the
// denominator's bound written with the given members.
std::string quotient_of(const std::string& denominator_bound) {
  return R"("error_operation":"QUOTIENT_PROPAGATION","kernel_checked":true,"denominator_lower_bound":1,)"
         R"("value_bounds":{"x_abs":1,"y_abs":1},"components":[)" + component("c1", "a", "0") + "," +
         R"({"component_id":"c2","source":"S","expression":null,"metric":"ABSOLUTE","bound":{"status":"SYMBOLIC_BOUND",)"
         R"("metric":"ABSOLUTE",)" + denominator_bound + R"(},"proof_status":"P","origin_id":"o","semantic_cause_id":"b"}])";
}

TEST(ErrorSoundness, BoundsWithoutAFiniteEnclosureAreNotVerified) {
  const std::string compose = "COMPOSE_ERROR_COMPONENTS";
  const std::string unresolved = "TOTAL_ERROR_BOUND_UNRESOLVED ", verified = "TOTAL_ERROR_BOUND_VERIFIED ";
  const std::string crossing = unresolved + "null DENOMINATOR_MAY_CROSS_ZERO";
  // 1 / (1e-200)^2 is 1e400: the divisor underflows to 0 in binary64.
  const std::string underflowing = R"({"op":"DivideBounds","args":[1,{"op":"PowerBound","args":[1e-200,2]}]})";
  // 1e-300 + (-1e-300) is exactly 0.
  const std::string zero_divisor =
      R"({"op":"DivideBounds","args":[1,{"op":"AddBounds","args":[1e-300,{"op":"Negate","args":[1e-300]}]}]})";
  const std::string overflowing = R"({"op":"MultiplyBounds","args":[1e200,1e200]})";
  // The same as the answers write them.
  const std::string underflowing_written = R"({"args":[1,{"args":[1e-200,2],"op":"PowerBound"}],"op":"DivideBounds"})";
  const std::string zero_divisor_written =
      R"({"args":[1,{"args":[1e-300,{"args":[1e-300],"op":"Negate"}],"op":"AddBounds"}],"op":"DivideBounds"})";
  const std::string overflowing_written = R"({"args":[1e+200,1e+200],"op":"MultiplyBounds"})";
  const std::string not_finite = " BOUND_NOT_FINITE";
  const std::vector<MendRow> rows = {
      // A denominator error whose size cannot be told may reach d.
      {compose, quotient_of(R"("expression":)" + underflowing), crossing},
      {compose, quotient_of(R"("expression":)" + zero_divisor), crossing},
      {compose, quotient_of(R"("expression":)" + overflowing), crossing},
      {compose, quotient_of(R"("expression":0.5,"exact_value":)" + zero_divisor), crossing},
      // A bound expression answers as the number it equals: 1 + 1 reaches d
      // as 2 does, and both are refused where the quotient is built.
      {compose, quotient_of(R"("expression":{"op":"AddBounds","args":[1,1]})"),
       "!" + refused("DENOMINATOR_MAY_CROSS_ZERO")},
      {compose, quotient_of(R"("expression":2)"), "!" + refused("DENOMINATOR_MAY_CROSS_ZERO")},
      {compose, quotient_of(R"("expression":{"op":"AddBounds","args":[0.25,0.25]})"),
       verified + R"({"args":[{"args":[0.25,0.25],"op":"AddBounds"},{"args":[{"args":[{"op":"Constant","value":-1},)"
                  R"({"args":[0.25,0.25],"op":"AddBounds"}],"op":"MultiplyBounds"},{"op":"Constant","value":1}],"op":"AddBounds"}],)"
                  R"("op":"DivideBounds"})"},
      // Sums, scalings and reductions do not verify such a bound either.
      {compose, sum_of({underflowing, "1"}),
       unresolved + R"({"args":[)" + underflowing_written + R"(,{"op":"Constant","value":1}],"op":"AddBounds"})" +
           not_finite},
      {compose, sum_of({zero_divisor}), unresolved + zero_divisor_written + not_finite},
      {compose, sum_of({R"({"op":"AddBounds","args":[1e308,1e308]})"}),
       unresolved + R"({"args":[1e+308,1e+308],"op":"AddBounds"})" + not_finite},
      {compose,
       R"("error_operation":"SCALAR_MULTIPLICATION","coefficients":[2],"components":[)" +
           component("c1", "a", overflowing) + "]",
       unresolved + R"({"args":[{"op":"Constant","value":2},)" + overflowing_written + R"(],"op":"MultiplyBounds"})" +
           not_finite},
      {compose,
       R"("error_operation":"REDUCTION_PROPAGATION","count":2,"components":[)" + component("c1", "a", underflowing) +
           "]",
       unresolved + R"({"args":[)" + underflowing_written + R"(,{"op":"Constant","value":2}],"op":"DivideBounds"})" +
           not_finite},
      // Nor does any other rule: products, quotients, functions, linear maps,
      // norms, maxima, root sums of squares and powers.
      {compose,
       R"("error_operation":"PRODUCT_PROPAGATION","value_bounds":{"x_abs":1,"y_abs":1},"components":[)" +
           component("c1", "a", underflowing) + "," + component("c2", "b", "1") + "]",
       unresolved + R"({"args":[)" + underflowing_written + "," + underflowing_written +
           R"(,{"op":"Constant","value":1}],"op":"AddBounds"})" + not_finite},
      // Bounds binary64 holds whose product it does not: 1e300 * (1e300 + 1).
      {compose,
       R"("error_operation":"PRODUCT_PROPAGATION","value_bounds":{"x_abs":1e300,"y_abs":1},"components":[)" +
           component("c1", "a", "0") + "," + component("c2", "b", R"({"op":"AddBounds","args":[1e300,1]})") + "]",
       unresolved + R"({"args":[{"op":"Constant","value":1e+300},{"args":[1e+300,1],"op":"AddBounds"}],"op":"MultiplyBounds"})" +
           not_finite},
      {compose,
       R"("error_operation":"QUOTIENT_PROPAGATION","denominator_lower_bound":1,"value_bounds":{"x_abs":1,"y_abs":1},)"
       R"("components":[)" + component("c1", "a", zero_divisor) + "," + component("c2", "b", "0") + "]",
       unresolved + R"({"args":[)" + zero_divisor_written + R"(,{"op":"Constant","value":1}],"op":"DivideBounds"})" +
           not_finite},
      {compose,
       R"("error_operation":"FUNCTION_PROPAGATION","sensitivity":{"function":"f","metric":"ABSOLUTE",)"
       R"("lipschitz_bound":2,"domain":null,"proof_status":"P"},"components":[)" + component("c1", "a", zero_divisor) + "]",
       unresolved + R"({"args":[{"op":"Constant","value":2},)" + zero_divisor_written + R"(],"op":"MultiplyBounds"})" +
           not_finite},
      // The Lipschitz bound itself may be the part.
      {compose,
       R"("error_operation":"FUNCTION_PROPAGATION","sensitivity":{"function":"f","metric":"ABSOLUTE",)"
       R"("lipschitz_bound":)" + underflowing + R"(,"domain":null,"proof_status":"P"},"components":[)" +
           component("c1", "a", "1") + "]",
       unresolved + underflowing_written + not_finite},
      {compose,
       R"("error_operation":"LINEAR_MAP_PROPAGATION","output_metric":"L1","operator_norm":2,"components":[)" +
           component("c1", "a", underflowing, "L1") + "]",
       unresolved + R"({"args":[{"op":"Constant","value":2},)" + underflowing_written + R"(],"op":"MultiplyBounds"})" +
           not_finite},
      {compose,
       R"("error_operation":"NORM","output_metric":"L1","dimension":3,"components":[)" +
           component("c1", "a", underflowing, "LINF") + "]",
       unresolved + R"({"args":[{"op":"Constant","value":3},)" + underflowing_written + R"(],"op":"MultiplyBounds"})" +
           not_finite},
      {compose, R"("error_operation":"NORM","output_metric":"L1","components":[)" +
                    component("c1", "a", zero_divisor, "L1") + "]",
       unresolved + zero_divisor_written + not_finite},
      {compose,
       R"("error_operation":"MAX","components":[)" + component("c1", "a", underflowing) + "," +
           component("c2", "b", "1") + "]",
       unresolved + R"({"args":[)" + underflowing_written + R"(,1],"op":"MaxBounds"})" + not_finite},
      {compose,
       R"("error_operation":"RSS","independence_proven":true,"components":[)" + component("c1", "a", zero_divisor) +
           "]",
       unresolved + R"({"args":[{"args":[)" + zero_divisor_written +
           R"(,{"op":"Constant","value":2}],"op":"PowerBound"}],"op":"RootSumSquares"})" + not_finite},
      // sqrt(2) * 1.5e308 passes binary64.
      {compose,
       R"("error_operation":"RSS","independence_proven":true,"components":[)" + component("c1", "a", "1.5e308") + "," +
           component("c2", "b", "1.5e308") + "]",
       unresolved + R"({"args":[{"args":[1.5e+308,{"op":"Constant","value":2}],"op":"PowerBound"},)"
                    R"({"args":[1.5e+308,{"op":"Constant","value":2}],"op":"PowerBound"}],"op":"RootSumSquares"})" +
           not_finite},
      {compose,
       R"("error_operation":"POWER_PROPAGATION","exponent":2,"value_bounds":{"x_abs":)" + underflowing +
           R"(},"components":[)" + component("c1", "a", "1") + "]",
       unresolved + R"({"args":[{"op":"Constant","value":2},{"args":[)" + underflowing_written +
           R"(,{"op":"Constant","value":1}],"op":"AddBounds"}],"op":"MultiplyBounds"})" + not_finite},
      // In a graph the product node itself stays open, so its bound passes
      // up unknown.
      {"PROPAGATE_ERROR_GRAPH",
       graph(R"({"op":"Multiply","args":[)" + variable("x") + "," + variable("y") + "]}",
             R"("/args/0":[)" + component("c1", "a", underflowing) + R"(],"/args/1":[)" + component("c2", "b", "1") + "]",
             R"("/":{"value_bounds":{"x_abs":1,"y_abs":1}})"),
       unresolved + constant("0") + not_finite},
      // A value binary64 holds is verified though a step on the way passes
      // it: 3 (1e300)^2 1e-300 is about 3e300, sqrt(1e400 + 1) about 1e200.
      {compose,
       R"("error_operation":"POWER_PROPAGATION","exponent":3,"value_bounds":{"x_abs":1e300},"components":[)" +
           component("c1", "a", "1e-300") + "]",
       verified + R"({"args":[{"op":"Constant","value":3},{"args":[{"args":[{"op":"Constant","value":1.0000000000000002e+300},)"
                  R"({"op":"Constant","value":2}],"op":"PowerBound"},{"op":"Constant","value":1e-300}],"op":"MultiplyBounds"}],)"
                  R"("op":"MultiplyBounds"})"},
      {compose,
       R"("error_operation":"RSS","independence_proven":true,"components":[)" + component("c1", "a", "1e200") + "," +
           component("c2", "b", "1") + "]",
       verified + R"({"args":[{"args":[1e+200,{"op":"Constant","value":2}],"op":"PowerBound"},)"
                  R"({"args":[1,{"op":"Constant","value":2}],"op":"PowerBound"}],"op":"RootSumSquares"})"},
      // "RootSumSquares" is the root of its operands, the squares: a sum past
      // binary64 on the way to a root it holds is no part past it, sqrt(3.4e308)
      // and sqrt(2e308) are verified; the root of two squares of 1.7e308,
      // sqrt(2) · 1.7e308, is not.
      {compose, sum_of({R"({"op":"RootSumSquares","args":[1.7e308,1.7e308]})"}),
       verified + R"({"args":[1.7e+308,1.7e+308],"op":"RootSumSquares"})"},
      {compose, sum_of({R"({"op":"RootSumSquares","args":[{"op":"AddBounds","args":[1e308,1e308]}]})"}),
       verified + R"({"args":[{"args":[1e+308,1e+308],"op":"AddBounds"}],"op":"RootSumSquares"})"},
      {compose,
       sum_of({R"({"op":"RootSumSquares","args":[{"op":"PowerBound","args":[1.7e308,2]},{"op":"PowerBound","args":[1.7e308,2]}]})"}),
       unresolved + R"({"args":[{"args":[1.7e+308,2],"op":"PowerBound"},{"args":[1.7e+308,2],"op":"PowerBound"}],)"
                    R"("op":"RootSumSquares"})" + not_finite},
      // Above the largest double for every eps, its lower end never reached,
      // as the same of numbers alone is; one that reaches it at eps = 0 is
      // within the doubles.
      {compose, sum_of({R"({"op":"AddBounds","args":[1.7976931348623157e308,{"op":"DivideBounds","args":[1,)"
                        R"({"op":"AddBounds","args":[1,{"op":"FreeVariable","name":"eps"}]}]}]})"}),
       unresolved + R"({"args":[1.7976931348623157e+308,{"args":[1,{"args":[1,)" + variable("eps") +
           R"(],"op":"AddBounds"}],"op":"DivideBounds"}],"op":"AddBounds"})" + not_finite},
      {compose, sum_of({R"({"op":"AddBounds","args":[1.7976931348623157e308,1e-300]})"}),
       unresolved + R"({"args":[1.7976931348623157e+308,1e-300],"op":"AddBounds"})" + not_finite},
      {compose, sum_of({R"({"op":"AddBounds","args":[1.7976931348623157e308,{"op":"DivideBounds","args":[)" +
                        variable("eps") + R"(,{"op":"AddBounds","args":[1,)" + variable("eps") + "]}]}]}"}),
       verified + R"({"args":[1.7976931348623157e+308,{"args":[)" + variable("eps") + R"(,{"args":[1,)" +
           variable("eps") + R"(],"op":"AddBounds"}],"op":"DivideBounds"}],"op":"AddBounds"})"},
      // Bounds that numbers enclose, or that hold symbols, are read as before.
      {compose, sum_of({R"({"op":"DivideBounds","args":[1,{"op":"PowerBound","args":[1e-100,2]}]})"}),
       verified + R"({"args":[1,{"args":[1e-100,2],"op":"PowerBound"}],"op":"DivideBounds"})"},
      {compose, sum_of({variable("eps")}), verified + variable("eps")},
  };
  for (const MendRow& row : rows) {
    const std::string request = testing::kernel_request("C", row.operation, row.members);
    EXPECT_EQ(summary(row.operation, run_kernel(request.c_str())), row.expected) << request;
  }
}

TEST(ErrorSoundness, ABudgetReadsTheExactErrorAsABoundExpression) {
  const std::string within = "KNOWN_BOUND_WITHIN_TOLERANCE TOTAL_TOLERANCE_PROVEN";
  const std::string exceeds = "KNOWN_BOUND_EXCEEDS_TOLERANCE TOTAL_TOLERANCE_NOT_PROVEN";
  auto budget = [](const std::string& bound) {
    return R"("known_bound":{"status":"KERNEL_VERIFIED_BOUND","metric":"ABSOLUTE",)" + bound +
           R"(},"absolute_tolerance":1,"total_status":"TOTAL_ERROR_BOUND_VERIFIED")";
  };
  const std::vector<std::pair<std::string, std::string>> rows = {
      // An exact error of 1.1 is above the tolerance, however it is written.
      {budget(R"("exact_value":{"op":"AddBounds","args":[1.1,0]},"expression":0.0011)"), exceeds},
      {budget(R"("exact_value":1.1,"expression":0.0011)"), exceeds},
      // An exact error above the bound's own expression: the bound bounds
      // nothing.
      {budget(R"("exact_value":0.5,"expression":0.0011)"), exceeds},
      {budget(R"("exact_value":{"op":"AddBounds","args":[0.25,0.25]},"expression":{"op":"MultiplyBounds","args":[2,0.1]})"), exceeds},
      // An exact error no finite number encloses.
      {budget(R"("exact_value":{"op":"DivideBounds","args":[1,{"op":"PowerBound","args":[1e-200,2]}]},"expression":0.0011)"), exceeds},
      // Within: the exact error at or below its expression and the tolerance.
      {budget(R"("exact_value":{"op":"AddBounds","args":[0.25,0.25]},"expression":0.5)"), within},
      {budget(R"("exact_value":{"op":"MaxBounds","args":[0.25,0.5]},"expression":{"op":"AddBounds","args":[0.25,0.5]})"), within},
      // An exact value stated in a form numbers do not make proves nothing;
      // without one, the expression decides as a number only.
      {budget(R"("exact_value":{"op":"FreeVariable","name":"e"},"expression":0.25)"),
       "TOLERANCE_NOT_SPECIFIED TOTAL_TOLERANCE_NOT_PROVEN"},
      {budget(R"("expression":{"op":"AddBounds","args":[0.25,0.25]})"),
       "TOLERANCE_NOT_SPECIFIED TOTAL_TOLERANCE_NOT_PROVEN"},
  };
  for (const auto& [members, expected] : rows) {
    const std::string request = testing::kernel_request("C", "EVALUATE_ERROR_BUDGET", members);
    EXPECT_EQ(summary("EVALUATE_ERROR_BUDGET", run_kernel(request.c_str())), expected) << request;
  }
}

// ---- graph propagation ------------------------------------------------------

// A closed range of exact values. Rational operations keep points exact;
// exp, sqrt and powers with a fractional exponent are enclosed outward from
// double results from the math library widened far beyond their rounding
// error (doubles, not long doubles, so the bounds hold where long double is
// emulated in double precision, as under memcheck).
struct Range {
  Rational lo, hi;
};

Range point(const Rational& r) { return {r, r}; }
Range operator+(const Range& a, const Range& b) { return {a.lo + b.lo, a.hi + b.hi}; }
Range operator-(const Range& a) { return {-a.hi, -a.lo}; }
Range operator-(const Range& a, const Range& b) { return a + (-b); }
Range operator*(const Range& a, const Range& b) {
  const Rational p[] = {a.lo * b.lo, a.lo * b.hi, a.hi * b.lo, a.hi * b.hi};
  Range r{p[0], p[0]};
  for (const Rational& x : p) {
    if (x < r.lo) r.lo = x;
    if (x > r.hi) r.hi = x;
  }
  return r;
}
bool holds_zero(const Range& r) { return r.lo <= 0 && r.hi >= 0; }
Rational largest_magnitude(const Range& r) { return magnitude(r.lo) > magnitude(r.hi) ? magnitude(r.lo) : magnitude(r.hi); }

std::optional<Range> reciprocal(const Range& r) {
  if (holds_zero(r)) return std::nullopt;
  return Range{1 / r.hi, 1 / r.lo};
}

std::optional<Range> integer_power(const Range& base, int n) {
  Range r = point(1);
  for (int i = 0; i < (n < 0 ? -n : n); ++i) r = r * base;
  return n < 0 ? reciprocal(r) : std::optional<Range>(r);
}

// A rational as a double on the given side of it; nothing out of range.
std::optional<double> to_double(const Rational& r, bool upward) {
  double v = r.convert_to<double>();
  if (!std::isfinite(v)) return std::nullopt;
  if (upward && exact(v) < r) v = std::nextafter(v, INFINITY);
  if (!upward && exact(v) > r) v = std::nextafter(v, -INFINITY);
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

// A rational as a double not below it, for the contracts.
std::optional<double> double_upward(const Rational& r) {
  double v = r.convert_to<double>();
  if (std::isfinite(v) && exact(v) < r) v = std::nextafter(v, INFINITY);
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}
std::optional<double> double_downward(const Rational& r) {
  double v = r.convert_to<double>();
  if (std::isfinite(v) && exact(v) > r) v = std::nextafter(v, -INFINITY);
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

// Non-negative results of relative error far below 2^-40, as an exact range.
// Near the subnormals the error is absolute: below 1e-290 the lower end
// becomes 0 and the upper end 1e-290.
constexpr double kSlack = 0x1p-40;
constexpr double kTiny = 1e-290;
std::optional<Range> widened(double lo, double hi) {
  lo = lo < kTiny ? 0.0 : lo * (1 - kSlack);
  hi = hi < kTiny ? kTiny : hi * (1 + kSlack);
  if (!std::isfinite(lo) || !std::isfinite(hi)) return std::nullopt;
  return Range{exact(lo), exact(hi)};
}

std::optional<Range> exp_of(const Range& r) {
  std::optional<double> lo = to_double(r.lo, false), hi = to_double(r.hi, true);
  if (!lo || !hi || *hi > 700) return std::nullopt;
  return widened(std::exp(*lo), std::exp(*hi));
}

std::optional<Range> sqrt_of(const Range& r) {
  if (r.lo < 0) return std::nullopt;
  std::optional<double> lo = to_double(r.lo, false), hi = to_double(r.hi, true);
  if (!lo || !hi) return std::nullopt;
  return widened(std::sqrt(*lo), std::sqrt(*hi));
}

// b^y for a base b > 0, monotone in y.
std::optional<Range> real_power(const Rational& base, const Range& y) {
  std::optional<double> b = to_double(base, false), lo = to_double(y.lo, false), hi = to_double(y.hi, true);
  if (!b || !lo || !hi || exact(*b) != base) return std::nullopt;
  double a = std::pow(*b, *lo), c = std::pow(*b, *hi);
  if (a > c) std::swap(a, c);
  return widened(a, c);
}

// Errors attached at one node: one perturbation, attached `copies` times
// under one cause (a cause attached twice is one perturbation counted
// twice), or the one perturbation of the shared variable, which every leaf
// of that variable carries under one cause.
struct Attached {
  Magnitude bound;
  int copies = 1;
  bool shared = false;
};

// One node of a drawn expression.
struct Node {
  std::string op;  // "FreeVariable" and "Constant" leaves, or an operation
  std::vector<Node> args;  // a "FiniteSum" holds its body here
  Magnitude value;                 // a leaf's value
  std::vector<Attached> errors;    // attached at this node, leaf or operation
  int exponent = 0;                // "Power" with a constant integer exponent
  bool exponent_error = false;     // "Power" whose exponent is an expression
  int terms = 0;                   // "FiniteSum": its count of equal terms
  bool shared = false;             // a leaf of the shared variable
  bool cancellation = false;       // "Add" or "Subtract" allowing exact cancellation
};

class ExpressionDraw {
 public:
  explicit ExpressionDraw(Draw& draw) : draw_(draw) {}
  // With a shared variable: half the leaves of operations are its uses, all
  // carrying its one perturbation, and sums may allow exact cancellation.
  ExpressionDraw(Draw& draw, bool shared) : draw_(draw) {
    if (!shared) return;
    Magnitude value = drawn();
    if (draw_.coin()) value = {"-" + value.text, -value.value};
    shared_ = Attached{error_bound(), 1, true};
    shared_value_ = value;
    perturbations_ = 1;
  }

  // The shared perturbation's bound, when there is one.
  const Magnitude* shared() const { return shared_ ? &shared_->bound : nullptr; }

  // An operation at the top, operations or leaves below it.
  Node expression(int depth, bool top = false) {
    if (depth == 0 || (!top && draw_.integer(0, 3) == 0)) return shared_ && draw_.coin() ? shared_use() : leaf(true);
    // Products, quotients and powers twice as often: their operands are
    // where several errors meet one role.
    static const char* const kOps[] = {"Add",   "Subtract", "Multiply", "Multiply", "Divide", "Divide",
                                       "Power", "Power",    "Negate",   "Exp",      "Sqrt",   "FiniteSum"};
    Node n;
    n.op = kOps[draw_.integer(0, 11)];
    if (n.op == "Negate" || n.op == "Exp" || n.op == "Sqrt") {
      n.args.push_back(expression(depth - 1));
    } else if (n.op == "FiniteSum") {
      // A body the sum does not index, in "body", where the walk does not go.
      n.terms = draw_.integer(1, 4);
      n.args.push_back(linear(depth - 1));
    } else if (n.op == "Power" && draw_.coin()) {
      // A positive base without error raised to an expression with errors.
      n.exponent_error = true;
      Node base = leaf(false);
      base.value.value = magnitude(base.value.value);
      if (base.value.text.starts_with("-")) base.value.text.erase(0, 1);
      n.args.push_back(base);
      n.args.push_back(expression(depth - 1));
    } else if (n.op == "Power") {
      n.exponent = draw_.integer(-3, 3);
      n.args.push_back(expression(depth - 1));
      Node e;
      e.op = "Constant";
      e.value = {std::to_string(n.exponent), Rational(n.exponent)};
      n.args.push_back(e);
    } else {
      n.args.push_back(expression(depth - 1));
      n.args.push_back(expression(depth - 1));
    }
    // An error of the operation's own result, beside those below it.
    if (draw_.integer(0, 3) == 0) attach(n);
    if (shared_ && (n.op == "Add" || n.op == "Subtract")) n.cancellation = draw_.coin();
    return n;
  }

 private:
  // Values and errors are ordinary numbers half the time, so that enough
  // expressions stay within binary64 and their functions get contracts.
  Magnitude drawn() {
    static const std::vector<Magnitude> ordinary = {of_double(0.5), of_double(2), of_double(0.1), of_double(1.0 / 3),
                                                     of_double(1e-3), of_double(7)};
    if (draw_.coin()) return draw_.magnitude();
    return ordinary[draw_.integer(0, static_cast<int>(ordinary.size()) - 1)];
  }

  // The bound of an attached error: a drawn value, or a drawn bound where
  // bound expressions are drawn.
  Magnitude error_bound() { return draw_.draws_bounds() ? draw_.bound() : drawn(); }

  // At most four perturbations, so that every sign corner is tried.
  void attach(Node& n) {
    if (perturbations_ >= 4) return;
    n.errors.push_back({error_bound(), draw_.integer(0, 3) == 0 ? 2 : 1});
    ++perturbations_;
  }

  // A variable carries one error or, where `several`, often more.
  Node leaf(bool may_err, bool several = true) {
    Node n;
    n.op = draw_.integer(0, 2) == 0 ? "Constant" : "FreeVariable";
    n.value = drawn();
    if (draw_.coin()) n.value = {"-" + n.value.text, -n.value.value};
    if (may_err && n.op == "FreeVariable" && draw_.integer(0, 3) != 0) {
      attach(n);
      if (several && draw_.integer(0, 3) != 0) attach(n);
    }
    return n;
  }

  // Sums and negations of leaves: each error moves the value by itself. A
  // body's errors reach the function rule unmixed, which bounds one alone,
  // so its variables mostly carry one.
  Node linear(int depth) {
    if (depth <= 0 || draw_.coin()) return leaf(true, false);
    static const char* const kOps[] = {"Add", "Subtract", "Negate"};
    Node n;
    n.op = kOps[draw_.integer(0, 2)];
    n.args.push_back(linear(depth - 1));
    if (n.op != "Negate") n.args.push_back(linear(depth - 1));
    if (draw_.integer(0, 3) == 0) attach(n);
    return n;
  }

  static Node constant(const Magnitude& value) {
    Node c;
    c.op = "Constant";
    c.value = value;
    return c;
  }

  // The shared variable under a sensitivity of its own: itself, a constant
  // multiple, a power with exponent 0 or 1, or its negation.
  Node shared_use() {
    Node w;
    w.op = "FreeVariable";
    w.shared = true;
    w.value = shared_value_;
    w.errors.push_back(*shared_);
    Node n;
    n.args.push_back(w);
    switch (draw_.integer(0, 4)) {
      case 0:
        return w;
      case 1: {
        static const std::vector<Magnitude> factors = {of_double(1), of_double(2), of_double(3), of_double(10),
                                                       of_double(0.5), of_double(0.1)};
        Magnitude c = factors[draw_.integer(0, static_cast<int>(factors.size()) - 1)];
        if (draw_.coin()) c = {"-" + c.text, -c.value};
        n.op = "Multiply";
        n.args.insert(draw_.coin() ? n.args.begin() : n.args.end(), constant(c));
        return n;
      }
      case 2:
      case 3:
        n.op = "Power";
        n.exponent = draw_.integer(0, 1);
        n.args.push_back(constant({std::to_string(n.exponent), Rational(n.exponent)}));
        return n;
      default:
        n.op = "Negate";
        return n;
    }
  }

  Draw& draw_;
  int perturbations_ = 0;
  std::optional<Attached> shared_;
  Magnitude shared_value_;
};

// The value of a node with each perturbation moved by its bound times its
// factor (operands first, then the node's own, in the order the request
// lists them); nothing where the value is undefined or out of reach of the
// enclosures.
class Evaluation {
 public:
  // `factors` empty: the nominal value; `box`: every perturbation ranging
  // over its whole bound; `shared`: the first factor is the shared
  // perturbation's.
  Evaluation(const std::vector<Rational>& factors, bool box, bool shared = false)
      : factors_(factors), box_(box), next_(shared ? 1 : 0) {}

  std::optional<Range> value(const Node& n) {
    std::optional<Range> v = unperturbed(n);
    if (!v) return std::nullopt;
    for (const Attached& a : n.errors) {
      const std::size_t i = a.shared ? 0 : next_++;
      const Rational most = a.copies * a.bound.value;
      if (box_) {
        *v = *v + Range{-most, most};
      } else if (!factors_.empty()) {
        *v = *v + point(factors_[i] * most);
      }
    }
    return v;
  }

 private:
  std::optional<Range> unperturbed(const Node& n) {
    if (n.op == "Constant" || n.op == "FreeVariable") return point(n.value.value);
    std::vector<Range> args;
    for (const Node& a : n.args) {
      std::optional<Range> v = value(a);
      if (!v) return std::nullopt;
      args.push_back(*v);
    }
    if (n.op == "Add") return args[0] + args[1];
    if (n.op == "Subtract") return args[0] - args[1];
    if (n.op == "Multiply") return args[0] * args[1];
    if (n.op == "Divide") {
      std::optional<Range> inverse = reciprocal(args[1]);
      if (!inverse) return std::nullopt;
      return args[0] * *inverse;
    }
    if (n.op == "Negate") return -args[0];
    if (n.op == "Exp") return exp_of(args[0]);
    if (n.op == "Sqrt") return sqrt_of(args[0]);
    if (n.op == "FiniteSum") return point(n.terms) * args[0];
    if (n.exponent_error) return real_power(args[0].lo, args[1]);
    return integer_power(args[0], n.exponent);
  }

  const std::vector<Rational>& factors_;
  bool box_;
  std::size_t next_ = 0;
};

std::string json_number(double x) { return json::to_compact(json::Value(x)); }

// The request of a drawn expression: its IR, the attached errors and, where
// the inputs allow one, each node's contract with true ranges and Lipschitz
// bounds over the whole perturbation box.
class GraphRequest {
 public:
  // `shared`: the bound of the shared variable's perturbation, the first.
  std::string build(const Node& root, const Magnitude* shared = nullptr) {
    if (shared) bounds.push_back(shared->value);
    std::string expression = walk(root, "");
    return R"("expression":)" + expression + R"(,"local_components":{)" + locals_ + R"(},"contracts":{)" +
           contracts_ + "}";
  }
  std::vector<Rational> bounds;  // one per perturbation
  bool unwalked = false;         // some component sits in a "FiniteSum" body
  bool stacked = false;          // some operation carries its own error
  int shared_uses = 0;           // leaves carrying the shared perturbation

 private:
  std::string walk(const Node& n, const std::string& path, bool in_body = false) {
    std::string ir;
    if (n.op == "Constant") {
      ir = R"({"op":"Constant","value":)" + n.value.text + "}";
    } else if (n.op == "FreeVariable") {
      ir = n.shared ? R"({"op":"FreeVariable","name":"w"})"
                    : R"({"op":"FreeVariable","name":"v)" + std::to_string(variables_++) + "\"}";
    } else if (n.op == "FiniteSum") {
      ir = R"({"bound_index":"i","body":)" + walk(n.args[0], path + "/body", true) +
           R"(,"lower":{"op":"Constant","value":1},"op":"FiniteSum","upper":{"op":"Constant","value":)" +
           std::to_string(n.terms) + "}}";
    } else {
      std::string args;
      for (std::size_t i = 0; i < n.args.size(); ++i) {
        args += (i ? "," : "") + walk(n.args[i], path + "/args/" + std::to_string(i), in_body);
      }
      ir = R"({"op":")" + n.op + R"(","args":[)" + args + "]}";
    }
    if (n.op != "Constant" && n.op != "FreeVariable" && !in_body) {
      if (std::optional<std::string> c = contract(n)) {
        contracts_ += std::string(contracts_.empty() ? "" : ",") + "\"" + name(path) + "\":" + *c;
      }
    }
    attach(n, path, in_body);
    return ir;
  }

  static std::string name(const std::string& path) { return path.empty() ? "/" : path; }

  void attach(const Node& n, const std::string& path, bool in_body) {
    if (n.errors.empty()) return;
    std::vector<std::string> components;
    for (const Attached& a : n.errors) {
      if (a.shared) {
        components.push_back(component("w" + std::to_string(shared_uses++), "w", a.bound.text));
        continue;
      }
      const std::string cause = "p" + std::to_string(bounds.size());
      bounds.push_back(a.bound.value);
      for (int copy = 0; copy < a.copies; ++copy) {
        components.push_back(component(cause + "-" + std::to_string(copy), cause, a.bound.text));
      }
    }
    unwalked = unwalked || in_body;
    stacked = stacked || (n.op != "Constant" && n.op != "FreeVariable");
    locals_ += std::string(locals_.empty() ? "" : ",") + "\"" + name(path) + "\":[" + list(components) + "]";
  }

  static std::optional<Range> nominal(const Node& n) {
    const std::vector<Rational> none;
    return Evaluation(none, false).value(n);
  }
  static std::optional<Range> box(const Node& n) {
    const std::vector<Rational> none;
    return Evaluation(none, true).value(n);
  }

  // A Lipschitz bound computed in double, raised past its rounding error.
  static std::optional<std::string> sensitivity(std::optional<double> lipschitz) {
    if (!lipschitz || !std::isfinite(*lipschitz)) return std::nullopt;
    std::optional<double> L = double_upward(exact(std::fmax(*lipschitz * (1 + kSlack), kTiny)));
    if (!L) return std::nullopt;
    return R"({"function_sensitivity":{"function":"f","metric":"ABSOLUTE","lipschitz_bound":)" + json_number(*L) +
           R"(,"domain":null,"proof_status":"P"}})";
  }

  static std::optional<std::string> contract(const Node& n) {
    if (n.op == "Add" || n.op == "Subtract" || n.op == "Negate") {
      if (n.cancellation) return R"({"allow_exact_cancellation":true})";
      return std::nullopt;
    }
    // Each error in the body moves each of the equal terms by itself.
    if (n.op == "FiniteSum") return sensitivity(n.terms);
    if (n.op == "Exp") {
      std::optional<Range> r = box(n.args[0]);
      std::optional<double> hi = r ? to_double(r->hi, true) : std::nullopt;
      if (!hi || *hi > 700) return std::nullopt;
      return sensitivity(std::exp(*hi));
    }
    if (n.op == "Sqrt") {
      std::optional<Range> r = box(n.args[0]);
      std::optional<double> lo = r && r->lo > 0 ? to_double(r->lo, false) : std::nullopt;
      if (!lo || *lo <= 0) return std::nullopt;
      return sensitivity(1 / (2 * std::sqrt(*lo)));
    }
    if (n.exponent_error) {
      // |d/dy b^y| = |ln b|·b^y, largest at an end of the exponent's range.
      std::optional<Range> y = box(n.args[1]);
      std::optional<Range> values = y ? real_power(n.args[0].value.value, *y) : std::nullopt;
      std::optional<double> b = to_double(n.args[0].value.value, true);
      std::optional<double> top = values ? to_double(values->hi, true) : std::nullopt;
      if (!top || !b) return std::nullopt;
      return sensitivity(std::fabs(std::log(*b)) * *top);
    }
    // Multiply, Divide and Power with an integral exponent: ranges of the
    // nominal operands.
    std::optional<Range> x = nominal(n.args[0]), y = nominal(n.args[1]);
    if (!x || !y) return std::nullopt;
    std::optional<double> X = double_upward(largest_magnitude(*x)), Y = double_upward(largest_magnitude(*y));
    if (!X || !Y) return std::nullopt;
    std::string text = R"({"value_bounds":{"x_abs":)" + json_number(*X) + R"(,"y_abs":)" + json_number(*Y) + "}";
    if (n.op == "Divide" && !holds_zero(*y)) {
      const Rational smallest = y->lo > 0 ? y->lo : Rational(-y->hi);
      if (std::optional<double> d = double_downward(smallest); d && *d > 0) {
        text += R"(,"denominator_lower_bound":)" + json_number(*d);
      }
    }
    return text + "}";
  }

  std::string locals_, contracts_;
  int variables_ = 0;
};

// What the rounds of drawn expressions claimed.
struct GraphTally {
  int verified = 0, nonzero = 0, through_function = 0, several = 0, unwalked = 0, stacked = 0;
  int shared = 0;      // nonzero bounds over the shared variable at two leaves or more
  int cancelling = 0;  // of those, with a sum that allows exact cancellation
};

// One drawn expression: its verified bound, if any, must hold at every
// sample of its perturbations.
void check_graph(Draw& draw, bool shared, GraphTally& tally) {
  ExpressionDraw expressions(draw, shared);
  const Node root = expressions.expression(3, true);
  GraphRequest graph;
  const std::string request = testing::kernel_request("C", "PROPAGATE_ERROR_GRAPH", graph.build(root, expressions.shared()));
  const testing::KernelOutcome outcome = run_kernel(request.c_str());
  ASSERT_EQ(outcome.error, "") << request;
  const json::Value response = json::parse(outcome.response);
  const std::optional<Rational> bound = verified_bound(*response.get("result")->get("output_composition"), request);
  if (!bound) return;
  ++tally.verified;
  if (*bound > 0) {
    ++tally.nonzero;
    tally.through_function += request.find("function_sensitivity") != std::string::npos;
    // An operand's several errors combined before a product, quotient or power.
    tally.several += outcome.response.find(R"("operation":"OPERAND_ERROR")") != std::string::npos;
    tally.unwalked += graph.unwalked;
    tally.stacked += graph.stacked;
  }
  if (graph.shared_uses >= 2) {
    tally.shared += *bound > 0;
    tally.cancelling += request.find("allow_exact_cancellation") != std::string::npos;
  }
  const std::vector<Rational> none;
  std::optional<Range> reference = Evaluation(none, false).value(root);
  if (!reference) return;
  for (const std::vector<Rational>& t : samples(graph.bounds.size(), 2, draw)) {
    std::optional<Range> moved = Evaluation(t, false, shared).value(root);
    if (!moved) continue;
    // The least the error can be, given the enclosures.
    const Range error = *moved - *reference;
    const Rational least = error.lo > 0 ? error.lo : error.hi < 0 ? Rational(-error.hi) : Rational(0);
    if (least > *bound) {
      ADD_FAILURE() << "verified bound " << bound->str() << " below the error " << least.str() << " of " << request;
      return;
    }
  }
}

// Random expressions of sums, products, quotients, powers, functions and
// sums over a body the walk does not enter, with errors attached to
// variables (one or several on one variable, a cause attached twice) and to
// operations beside the errors below them.
TEST(ErrorSoundness, VerifiedGraphBoundsHoldExactly) {
  Draw draw(31);
  GraphTally tally;
  for (int round = 0; round < testing::property_rounds(500) && !HasFatalFailure(); ++round) check_graph(draw, false, tally);
  // Enough answers claim a bound above zero, many through functions with a
  // sensitivity, through operands with several errors, through a sum's body
  // and through operations with errors of their own, that the comparison has
  // something to find.
  if (!testing::every_round_runs()) return;
  EXPECT_GT(tally.nonzero, 50) << tally.verified;
  EXPECT_GT(tally.through_function, 20) << tally.verified;
  EXPECT_GT(tally.several, 8) << tally.nonzero;
  EXPECT_GT(tally.unwalked, 5) << tally.nonzero;
  EXPECT_GT(tally.stacked, 20) << tally.nonzero;
}

// The same with one variable at many leaves, each carrying its one
// perturbation under one cause, as itself, scaled by constants, negated and
// raised to the powers 0 and 1, meeting in sums and differences that may
// allow exact cancellation: errors derived from one perturbation along
// different paths must not be taken for one another.
TEST(ErrorSoundness, VerifiedGraphBoundsHoldExactlyForOneCauseAtManyLeaves) {
  Draw draw(70);
  GraphTally tally;
  for (int round = 0; round < testing::property_rounds(500) && !HasFatalFailure(); ++round) check_graph(draw, true, tally);
  if (!testing::every_round_runs()) return;
  EXPECT_GT(tally.nonzero, 50) << tally.verified;
  EXPECT_GT(tally.shared, 30) << tally.nonzero;
  EXPECT_GT(tally.cancelling, 10) << tally.shared;
  EXPECT_GT(tally.several, 8) << tally.nonzero;
}


// ---- one reader for every form of a bound ------------------------------------

std::string rss(const std::vector<std::string>& args) { return R"({"op":"RootSumSquares","args":[)" + list(args) + "]}"; }
std::string square(const std::string& e) { return R"({"op":"PowerBound","args":[)" + e + ",2]}"; }
std::string negated(const std::string& e) { return R"({"op":"Negate","args":[)" + e + "]}"; }
std::string quotient(const std::string& a, const std::string& b) {
  return R"({"op":"DivideBounds","args":[)" + a + "," + b + "]}";
}
std::string sum_bounds(const std::string& a, const std::string& b) {
  return R"({"op":"AddBounds","args":[)" + a + "," + b + "]}";
}

// Components of one cause "a" with the given bounds.
std::string one_cause(const std::vector<std::string>& bounds) {
  std::vector<std::string> components;
  for (std::size_t i = 0; i < bounds.size(); ++i) components.push_back(component("c" + std::to_string(i), "a", bounds[i]));
  return list(components);
}

// An error analysis of approximation proofs with the given bounds, each
// kernel verified under its own theorem unless its status is given, against
// a tolerance of 0.5.
std::string analysis_of(const std::vector<std::pair<std::string, std::string>>& proofs) {
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < proofs.size(); ++i) {
    const std::string theorem = i == 0 ? "t" : "t" + std::to_string(i);
    texts.push_back(R"({"theorem_id":")" + theorem + R"(","proof_status":")" +
                    (proofs[i].second.empty() ? "KERNEL_VERIFIED_ERROR_BOUND" : proofs[i].second) +
                    R"(","error_bound":{"bound":)" + proofs[i].first + R"(},"evidence":{"lean_theorem_name":"T"}})");
  }
  return R"("output":"u","implementation_ir":null,"kernel_checked":true,"specification":{"absolute_tolerance":0.5},)"
         R"("approximation_proofs":[)" + list(texts) + "]";
}

// The error analysis's words: the approximation component's bound status,
// the total status, the budget's two words, its known bound and the
// enclosure's unresolved nodes.
std::string analysis_summary(const std::string& members) {
  const testing::KernelOutcome outcome =
      run_kernel(testing::kernel_request("C", "BUILD_ERROR_ANALYSIS", members).c_str());
  if (outcome.response.empty()) return "!" + outcome.error;
  const json::Value response = json::parse(outcome.response);
  const json::Value& r = *response.get("result");
  const json::Value& budget = *r.get("graph_enclosure")->get("error_budget");
  std::string bound;
  for (const json::Value& c : r.get("error_components")->as_array()) {
    if (c.get("component_id")->as_string() == "approximation-t") bound = c.get("bound")->get("status")->as_string();
  }
  return bound + " " + r.get("total_status")->as_string() + " " + budget.get("known_bound_status")->as_string() + " " +
         budget.get("total_tolerance_status")->as_string() + " " + json::to_compact(*budget.get("known_bound")) + " " +
         json::to_compact(*r.get("graph_enclosure")->get("unresolved_nodes"));
}

TEST(ErrorSoundness, EveryBoundIsReadInEveryForm) {
  const std::string compose = "COMPOSE_ERROR_COMPONENTS", propagate = "PROPAGATE_ERROR_GRAPH",
                    budget = "EVALUATE_ERROR_BUDGET";
  const std::string verified = "TOTAL_ERROR_BOUND_VERIFIED ", unresolved = "TOTAL_ERROR_BOUND_UNRESOLVED ";
  const std::string crossing = unresolved + "null DENOMINATOR_MAY_CROSS_ZERO";
  const std::string refused_crossing = "!" + refused("DENOMINATOR_MAY_CROSS_ZERO");
  const std::string not_finite = " BOUND_NOT_FINITE";
  const std::string x = variable("x"), y = variable("y");
  // sqrt(0.6^2 + 0.9^2), about 1.0817, as the RSS rule writes it.
  const std::string rss_of_two = rss({square("0.6"), square("0.9")});
  const std::string rss_written =
      R"({"args":[{"args":[0.6,2],"op":"PowerBound"},{"args":[0.9,2],"op":"PowerBound"}],"op":"RootSumSquares"})";
  auto budget_of = [](const std::string& exact, const std::string& expression) {
    return R"("known_bound":{"status":"KERNEL_VERIFIED_BOUND","metric":"ABSOLUTE","exact_value":)" + exact +
           R"(,"expression":)" + expression + R"(},"absolute_tolerance":1,"total_status":"TOTAL_ERROR_BOUND_VERIFIED")";
  };
  const std::string within = "KNOWN_BOUND_WITHIN_TOLERANCE TOTAL_TOLERANCE_PROVEN";
  const std::string exceeds = "KNOWN_BOUND_EXCEEDS_TOLERANCE TOTAL_TOLERANCE_NOT_PROVEN";
  const std::string untold = "TOLERANCE_NOT_SPECIFIED TOTAL_TOLERANCE_NOT_PROVEN";
  auto sum_of_cause = [](const std::vector<std::string>& bounds, const std::string& coefficients,
                         const std::string& extra = "") {
    return R"("error_operation":"SUM","coefficients":)" + coefficients + R"(,"components":[)" + one_cause(bounds) +
           "]" + extra;
  };
  const std::string cancelling = R"(,"allow_exact_cancellation":true)";
  // (1 * 0 + 1 * 0.5) / (1 * (1 - 0.5)).
  const std::string plain_quotient =
      R"({"args":[{"op":"Constant","value":0.5},{"op":"Constant","value":0.5}],"op":"DivideBounds"})";
  const std::vector<MendRow> rows = {
      // A root of a sum of squares has the range of that root: its negation
      // is negative, the root of a negative sum has no real value, the root
      // of zero is a zero divisor.
      {compose, sum_of({negated(rss({"4"})), "1"}, R"(,"coefficients":[1,1],"kernel_checked":true)"),
       unresolved + constant("1")},
      {compose, sum_of({rss({"-4"})}), unresolved + R"({"args":[-4],"op":"RootSumSquares"})" + not_finite},
      {compose, sum_of({quotient("1", rss({"0"}))}),
       unresolved + R"({"args":[1,{"args":[0],"op":"RootSumSquares"}],"op":"DivideBounds"})" + not_finite},
      {compose, sum_of({quotient("1", rss({"4", "-4"}))}),
       unresolved + R"({"args":[1,{"args":[4,-4],"op":"RootSumSquares"}],"op":"DivideBounds"})" + not_finite},
      {compose, sum_of({negated("2"), "1"}), unresolved + constant("1")},
      {compose, sum_of({quotient("1", sum_bounds("4", negated("4")))}),
       unresolved + R"({"args":[1,{"args":[4,{"args":[4],"op":"Negate"}],"op":"AddBounds"}],"op":"DivideBounds"})" +
           not_finite},
      // A symbolic square beside a negative number may leave the sum negative.
      {compose, sum_of({rss({variable("e"), "-1"})}),
       unresolved + R"({"args":[)" + variable("e") + R"(,-1],"op":"RootSumSquares"})" + not_finite},
      {propagate,
       graph(R"({"op":"Add","args":[)" + x + "," + y + "]}", at("/args/0", negated(rss({"4"}))) + "," + at("/args/1", "1")),
       unresolved + constant("0")},
      {compose, R"("error_operation":"MAX","components":[)" + component("c1", "a", negated(rss({"4"}))) + "]",
       unresolved + "null"},
      {compose,
       R"("error_operation":"FUNCTION_PROPAGATION","sensitivity":{"function":"f","metric":"ABSOLUTE",)"
       R"("lipschitz_bound":)" + negated(rss({"4"})) + R"(,"domain":null,"proof_status":"P"},"components":[)" +
           component("c1", "a", "1") + "]",
       unresolved + "null FUNCTION_SENSITIVITY_UNRESOLVED"},
      {compose,
       R"("error_operation":"SCALAR_MULTIPLICATION","coefficients":[2],"components":[)" +
           component("c1", "a", rss({"-4"})) + "]",
       unresolved + R"({"args":[{"op":"Constant","value":2},{"args":[-4],"op":"RootSumSquares"}],"op":"MultiplyBounds"})" +
           not_finite},
      // The RSS rule's own output plus 1 stays verified.
      {compose, sum_of({rss_of_two, "1"}),
       verified + R"({"args":[)" + rss_written + R"(,{"op":"Constant","value":1}],"op":"AddBounds"})"},
      // A denominator error reaching d is refused in every form; an exact
      // value reaching d, or one that cannot be read, is the obligation.
      {compose, quotient_of(R"("expression":)" + rss_of_two), refused_crossing},
      {compose, quotient_of(R"("expression":1.0817)"), refused_crossing},
      {compose, quotient_of(R"("expression":{"op":"AddBounds","args":[1,1]})"), refused_crossing},
      {compose, quotient_of(R"("expression":0.5,"exact_value":{"value":2})"), crossing},
      {compose, quotient_of(R"("expression":0.5,"exact_value":"2")"), crossing},
      {compose, quotient_of(R"("expression":0.5,"exact_value":2)"), crossing},
      {compose, quotient_of(R"("expression":0.5,"exact_value":{"op":"Sym"})"), crossing},
      {compose, quotient_of(R"("expression":0.5,"exact_value":{"value":)" + rss({"4"}) + "}"), crossing},
      {compose, quotient_of(R"("expression":)" + rss({square("0.3"), square("0.4")})),
       verified + R"({"args":[{"args":[{"args":[0.3,2],"op":"PowerBound"},{"args":[0.4,2],"op":"PowerBound"}],"op":"RootSumSquares"},)"
                  R"({"args":[{"args":[{"op":"Constant","value":-1},{"args":[{"args":[0.3,2],"op":"PowerBound"},)"
                  R"({"args":[0.4,2],"op":"PowerBound"}],"op":"RootSumSquares"}],"op":"MultiplyBounds"},)"
                  R"({"op":"Constant","value":1}],"op":"AddBounds"}],"op":"DivideBounds"})"},
      {compose, quotient_of(R"("expression":0.5,"exact_value":{"value":0.25})"), verified + plain_quotient},
      {compose, quotient_of(R"("expression":0.5,"exact_value":null)"), verified + plain_quotient},
      {propagate,
       graph(R"({"op":"Divide","args":[)" + x + "," + y + "]}", at("/args/0", "0.001") + "," + at("/args/1", rss_of_two),
             R"("/":{"value_bounds":{"x_abs":1,"y_abs":1},"denominator_lower_bound":1})"),
       unresolved + constant("0") + " GRAPH_PROPAGATION_UNRESOLVED CUSTOM_COMPOSITION_CONTRACT_REQUIRED"},
      // A stated exact value is read, or the budget proves nothing.
      {budget, budget_of(R"({"value":1.1})", "0.5"), exceeds},
      {budget, budget_of(R"("1.1")", "0.5"), untold},
      {budget, budget_of(rss({"1.21"}), "0.5"), exceeds},
      {budget, budget_of("1.1", "0.5"), exceeds},
      {budget, budget_of(R"({"op":"FreeVariable","name":"e"})", "0.25"), untold},
      {budget, budget_of(R"({"value":{"op":"Sym"}})", "0.25"), untold},
      {budget, budget_of("0.9", "1"), within},
      {budget, budget_of(R"({"value":0.9})", "1"), within},
      {budget, budget_of(sum_bounds("0.45", "0.45"), "1"), within},
      {budget, budget_of(R"({"value":)" + sum_bounds("0.45", "0.45") + "}", "1"), within},
      {budget, budget_of("null", constant("0.25")), within},
      // One cause stated with different bounds is charged by the largest,
      // never cancelled; equal bounds keep one error.
      {compose, sum_of_cause({"0", "1"}, "[1,1]"), verified + constant("2")},
      {compose, sum_of_cause({"1", "0"}, "[1,1]"), verified + constant("2")},
      {compose, sum_of_cause({"0", "1"}, "[1,-1]", cancelling), verified + constant("2")},
      {compose, sum_of_cause({"0", "1"}, "[2,-1]", cancelling), verified + constant("3")},
      {compose, sum_of_cause({"0", variable("e")}, "[1,1]"),
       verified + R"({"args":[{"op":"Constant","value":2},{"args":[0,)" + variable("e") +
           R"(],"op":"MaxBounds"}],"op":"MultiplyBounds"})"},
      {compose, sum_of_cause({"1", "1"}, "[1,-1]", cancelling), verified + constant("0")},
      {compose, sum_of_cause({"1", constant("1")}, "[1,-1]", cancelling), verified + constant("0")},
      {compose, sum_of_cause({"1", "1"}, "[2,-1]", cancelling), verified + constant("1")},
      {compose, sum_of_cause({"1", "1"}, "[1,-1]"), verified + constant("2")},
      {propagate, graph(x, R"("/":[)" + one_cause({"0", "1"}) + "]"), verified + constant("2")},
  };
  for (const MendRow& row : rows) {
    const std::string request = testing::kernel_request("C", row.operation, row.members);
    EXPECT_EQ(summary(row.operation, run_kernel(request.c_str())), row.expected) << request;
  }

  // A verified approximation bound is read in every form; one no reader
  // reads leaves the known bound untold and names the component.
  const std::string kernel = "KERNEL_VERIFIED_BOUND TOTAL_ERROR_BOUND_VERIFIED ";
  const std::string untold_analysis =
      "KERNEL_VERIFIED_BOUND TOTAL_ERROR_BOUND_UNRESOLVED TOLERANCE_NOT_SPECIFIED TOTAL_TOLERANCE_NOT_PROVEN ";
  const std::vector<std::pair<std::string, std::string>> analyses = {
      {analysis_of({{R"({"value":0.9})", ""}}),
       kernel + "KNOWN_BOUND_EXCEEDS_TOLERANCE TOTAL_TOLERANCE_NOT_PROVEN " + constant("0.9") + " []"},
      {analysis_of({{constant("0.9"), ""}}),
       kernel + "KNOWN_BOUND_EXCEEDS_TOLERANCE TOTAL_TOLERANCE_NOT_PROVEN " + constant("0.9") + " []"},
      {analysis_of({{R"({"value":0.9})", ""}, {"0.2", ""}}),
       kernel + "KNOWN_BOUND_EXCEEDS_TOLERANCE TOTAL_TOLERANCE_NOT_PROVEN " + constant("1.1") + " []"},
      {analysis_of({{R"("0.9")", ""}}), untold_analysis + constant("0") + R"( ["bound-approximation-t"])"},
      {analysis_of({{R"("0.9")", ""}, {"0.2", ""}}), untold_analysis + constant("0.2") + R"( ["bound-approximation-t"])"},
      {analysis_of({{R"({"value":0.25})", ""}}),
       kernel + "KNOWN_BOUND_WITHIN_TOLERANCE TOTAL_TOLERANCE_PROVEN " + constant("0.25") + " []"},
      {analysis_of({{R"("0.9")", "REFERENCE_THEOREM_ONLY"}}),
       "BOUND_UNRESOLVED TOTAL_ERROR_BOUND_UNRESOLVED KNOWN_BOUND_WITHIN_TOLERANCE TOTAL_TOLERANCE_NOT_PROVEN " +
           constant("0") + R"( ["approximation-t"])"},
  };
  for (const auto& [members, expected] : analyses) EXPECT_EQ(analysis_summary(members), expected) << members;
}


// ---- a property over every form of a bound -----------------------------------

// The square root of an exact non-negative value, enclosed: exact for a
// square, else within 2^-64 of its size.
Range square_root(const Rational& s) {
  const Integer scale = Integer(1) << 64;
  const Integer n = numerator(s) * denominator(s) * scale * scale;
  const Integer r = boost::multiprecision::sqrt(n);
  const Rational below(r, denominator(s) * scale);
  if (r * r == n) return point(below);
  return {below, Rational(r + 1, denominator(s) * scale)};
}

// The value of a bound expression made of numbers, enclosed exactly (roots
// by `square_root`); nothing for one holding a symbol or a null constant, a
// divisor whose value may be 0, or the root of a sum that may be negative.
std::optional<Range> enclose(const json::Value& e) {
  if (e.is_number()) return point(exact(e.as_number()));
  const json::Value* op = e.get("op");
  if (!op || !op->is_string()) return std::nullopt;
  const std::string name = op->as_string();
  if (name == "Constant") {
    const json::Value* value = e.get("value");
    if (!value || !value->is_number()) return std::nullopt;
    return point(exact(value->as_number()));
  }
  const json::Value* args = e.get("args");
  if (!args || !args->is_array()) return std::nullopt;
  std::vector<Range> values;
  for (const json::Value& a : args->as_array()) {
    std::optional<Range> v = enclose(a);
    if (!v) return std::nullopt;
    values.push_back(*v);
  }
  if (name == "AddBounds" || name == "RootSumSquares") {
    Range total = point(0);
    for (const Range& v : values) total = total + v;
    if (name == "AddBounds") return total;
    if (total.lo < 0) return std::nullopt;
    return Range{square_root(total.lo).lo, square_root(total.hi).hi};
  }
  if (name == "MaxBounds" && !values.empty()) {
    Range largest = values.front();
    for (const Range& v : values) largest = {v.lo > largest.lo ? v.lo : largest.lo, v.hi > largest.hi ? v.hi : largest.hi};
    return largest;
  }
  if (name == "Negate" && values.size() == 1) return -values[0];
  if (values.size() != 2) return std::nullopt;
  if (name == "MultiplyBounds") return values[0] * values[1];
  if (name == "DivideBounds") {
    std::optional<Range> inverse = reciprocal(values[1]);
    if (!inverse) return std::nullopt;
    return values[0] * *inverse;
  }
  if (name == "PowerBound" && values[1].lo == values[1].hi && denominator(values[1].lo) == 1 &&
      magnitude(values[1].lo) <= 64) {
    return integer_power(values[0], static_cast<int>(numerator(values[1].lo)));
  }
  return std::nullopt;
}

// Whether an exact value is a double.
std::optional<double> as_double(const std::optional<Range>& r) {
  if (!r || r->lo != r->hi) return std::nullopt;
  const double d = r->lo.convert_to<double>();
  if (!std::isfinite(d) || exact(d) != r->lo) return std::nullopt;
  return d;
}

// Whether binary64 computes a bound expression exactly, every step of it
// (the reciprocal a quotient multiplies by, the square on the way to a cube,
// the root) a double, so the number it equals answers as it does.
bool computed_exactly(const json::Value& e) {
  if (e.is_number()) return as_double(point(exact(e.as_number()))).has_value();
  if (!as_double(enclose(e))) return false;
  const json::Value* args = e.get("args");
  if (!args) return true;
  for (const json::Value& a : args->as_array()) {
    if (!computed_exactly(a)) return false;
  }
  const std::string name = e.get("op")->as_string();
  const json::Array& operands = args->as_array();
  if (name == "DivideBounds") return as_double(reciprocal(*enclose(operands[1]))).has_value();
  if (name == "PowerBound") {
    const Range base = *enclose(operands[0]);
    const Rational n = enclose(operands[1])->lo;
    if (n < 0) return as_double(reciprocal(*integer_power(base, static_cast<int>(-numerator(n))))).has_value();
    if (n == 3) return as_double(*integer_power(base, 2)).has_value();
  }
  return true;
}

// A bound expression drawn at random (roots of sums, negations, quotients,
// powers, maxima, sums and products over small numbers of either sign),
// written in one of several forms of one value.
class BoundForms {
 public:
  // The forms a bound takes, all of one value: as drawn; the number it
  // equals where binary64 computes it exactly; plus 0; the maximum of itself
  // alone; its negation negated.
  static constexpr int kBoundForms = 5;
  // The forms of an exact value: as drawn; the number; {"value": the
  // number}; {"value": as drawn}; plus 0; and two that no reader reads, the
  // number's text and a symbol.
  static constexpr int kExactForms = 7;
  static constexpr int kReadableExactForms = 5;

  int form = 0;

  // A drawn bound: its text in the current form and its value where it
  // bounds an error (a real value of at least 0), else 10^400, which no
  // bound of binary64 covers.
  Magnitude operator()(Draw& draw) {
    const std::string drawn = expression(draw, 3);
    return {written(drawn, form), value_bounded(drawn)};
  }

  // A drawn exact value as drawn, and its value, none when it has no real
  // value.
  static std::pair<std::string, std::optional<Range>> drawn_value(Draw& draw) {
    std::string drawn = expression(draw, 2);
    std::optional<Range> value = enclose(json::parse(drawn));
    return {std::move(drawn), std::move(value)};
  }

  // The same in the current exact form.
  std::pair<std::string, std::optional<Range>> exact_value(Draw& draw) {
    auto [drawn, value] = drawn_value(draw);
    return {written_exact(drawn, form), std::move(value)};
  }

  static Rational unbounded() { return Rational(boost::multiprecision::pow(Integer(10), 400)); }

  static Rational value_bounded(const std::string& text) {
    std::optional<Range> r = enclose(json::parse(text));
    return r && r->lo >= 0 ? r->lo : unbounded();
  }

  static std::string written(const std::string& drawn, int form) {
    switch (form) {
      case 1: return number_or(drawn);
      case 2: return sum_bounds(drawn, "0");
      case 3: return R"({"op":"MaxBounds","args":[)" + drawn + "]}";
      case 4: return negated(negated(drawn));
      default: return drawn;
    }
  }

  static std::string written_exact(const std::string& drawn, int form) {
    switch (form) {
      case 1: return number_or(drawn);
      case 2: return R"({"value":)" + number_or(drawn) + "}";
      case 3: return R"({"value":)" + drawn + "}";
      case 4: return sum_bounds(drawn, "0");
      case 5: return json::to_compact(json::Value(number_or(drawn)));
      case 6: return R"({"op":"Sym"})";
      default: return drawn;
    }
  }

  // The number a bound equals where binary64 computes it exactly, else the
  // bound itself.
  static std::string number_or(const std::string& drawn) {
    const json::Value e = json::parse(drawn);
    if (!computed_exactly(e)) return drawn;
    return json::to_compact(json::Value(*as_double(enclose(e))));
  }

 private:
  static std::string leaf(Draw& draw) {
    static const char* const kLeaves[] = {"0", "0.25", "0.5", "1", "2", "3", "4", "0.1", "0.001", "0.3333333333333333"};
    const std::string value = kLeaves[draw.integer(0, 9)];
    return draw.integer(0, 5) == 0 && value != "0" ? "-" + value : value;
  }

  static std::string expression(Draw& draw, int depth) {
    if (depth == 0 || draw.integer(0, 3) == 0) return leaf(draw);
    switch (draw.integer(0, 8)) {
      case 0:
      case 1:
      case 2: {
        std::vector<std::string> args;
        for (int i = 0, n = draw.integer(1, 2); i < n; ++i) {
          const std::string a = expression(draw, depth - 1);
          args.push_back(draw.integer(0, 2) == 0 ? a : square(a));
        }
        return rss(args);
      }
      case 3: return negated(expression(draw, depth - 1));
      case 4: return quotient(expression(draw, depth - 1), expression(draw, depth - 1));
      case 5: {
        static const char* const kExponents[] = {"-1", "2", "3"};
        return R"({"op":"PowerBound","args":[)" + expression(draw, depth - 1) + "," + kExponents[draw.integer(0, 2)] + "]}";
      }
      case 6:
        return R"({"op":"MaxBounds","args":[)" + expression(draw, depth - 1) + "," + expression(draw, depth - 1) + "]}";
      case 7: return sum_bounds(expression(draw, depth - 1), expression(draw, depth - 1));
      default:
        return R"({"op":"MultiplyBounds","args":[)" + expression(draw, depth - 1) + "," + expression(draw, depth - 1) +
               "]}";
    }
  }
};

// The words of an answer: for compositions and graphs the total status and
// the obligations' kinds, for the budget its two words; a refusal is "!" and
// its text.
std::string words(const std::string& operation, const testing::KernelOutcome& outcome) {
  if (outcome.response.empty()) return "!" + outcome.error;
  const json::Value response = json::parse(outcome.response);
  const json::Value& r = *response.get("result");
  if (operation == "EVALUATE_ERROR_BUDGET") {
    return r.get("known_bound_status")->as_string() + " " + r.get("total_tolerance_status")->as_string();
  }
  const json::Value& c = operation == "COMPOSE_ERROR_COMPONENTS" ? r : *r.get("output_composition");
  std::string text = c.get("total_status")->as_string();
  for (const json::Value& o : r.get("obligations")->as_array()) text += " " + o.get("kind")->as_string();
  return text;
}

// The verified bound of a composition, enclosed exactly; nothing when it
// claims none. A verified bound must have a real value of at least 0.
std::optional<Range> verified_enclosure(const json::Value& composition, const std::string& request) {
  if (composition.get("total_status")->as_string() != "TOTAL_ERROR_BOUND_VERIFIED") return std::nullopt;
  std::optional<Range> bound = enclose(*composition.get("known_bound")->get("expression"));
  EXPECT_TRUE(bound.has_value()) << "a verified bound without a real value: " << request;
  if (bound) {
    EXPECT_GE(bound->lo, 0) << "a verified bound that may be negative: " << request;
  }
  return bound;
}

RuleCase rss_case(Draw& draw) {
  // The root of the sum of the squared errors, enclosed from below.
  const Magnitude e1 = draw.bound(), e2 = draw.bound();
  return {R"("error_operation":"RSS","independence_proven":true,"components":[)" + component("c1", "a", e1.text) +
              "," + component("c2", "b", e2.text) + "]",
          {e1.value, e2.value},
          [](const std::vector<Rational>& d) { return std::optional<Rational>(square_root(d[0] * d[0] + d[1] * d[1]).lo); }};
}

// A sum over two causes whose components may state different bounds: where
// a cause's components state one value they share one perturbation, else
// each has its own, bounded by its own bound.
RuleCase shared_cause_case(Draw& draw) {
  std::vector<std::string> components, coefficients;
  std::vector<Magnitude> bounds;
  std::vector<int> cause;
  std::vector<Rational> c;
  for (int i = 0; i < 3; ++i) {
    cause.push_back(draw.integer(0, 1));
    // Half the time a cause's later component repeats its first one's bound.
    std::optional<std::size_t> first;
    for (std::size_t j = 0; j < bounds.size(); ++j) {
      if (cause[j] == cause.back() && !first) first = j;
    }
    bounds.push_back(first && draw.coin() ? bounds[*first] : draw.bound());
    components.push_back(component("c" + std::to_string(i), cause.back() ? "b" : "a", bounds.back().text));
    Magnitude k = draw.signed_magnitude();
    coefficients.push_back(k.text);
    c.push_back(k.value);
  }
  // A cause is one perturbation when its components state one value.
  std::vector<int> perturbation;
  std::vector<Rational> limits;
  for (int i = 0; i < 3; ++i) {
    std::optional<int> shared;
    for (int j = 0; j < 3; ++j) {
      if (cause[j] == cause[i] && bounds[j].value != bounds[i].value) shared = -1;
    }
    if (!shared) {
      for (int j = 0; j < i; ++j) {
        if (cause[j] == cause[i]) {
          shared = perturbation[j];
          break;
        }
      }
    }
    if (shared && *shared >= 0) {
      perturbation.push_back(*shared);
    } else {
      perturbation.push_back(static_cast<int>(limits.size()));
      limits.push_back(bounds[i].value);
    }
  }
  std::string members = R"("error_operation":"SUM","components":[)" + list(components) + R"(],"coefficients":[)" +
                        list(coefficients) + "]" + (draw.coin() ? R"(,"allow_exact_cancellation":true)" : "");
  return {members, limits, [=](const std::vector<Rational>& d) {
            Rational error = 0;
            for (int i = 0; i < 3; ++i) error += c[i] * d[perturbation[i]];
            return std::optional<Rational>(magnitude(error));
          }};
}

// Whether a verified composition bound covers the exact error at every
// sample of its perturbations.
void expect_covers(const std::string& name, const RuleCase& c, const Range& bound, const std::string& request,
                   Draw& draw) {
  for (const std::vector<Rational>& t : samples(c.bounds.size(), 2, draw)) {
    std::vector<Rational> d;
    for (std::size_t i = 0; i < t.size(); ++i) d.push_back(t[i] * c.bounds[i]);
    const std::optional<Rational> error = c.error(d);
    if (!error) continue;
    if (*error < 0 || *error > bound.hi) {
      ADD_FAILURE() << name << ": verified bound " << bound.hi.str() << " below the error " << error->str() << " of "
                    << request;
      return;
    }
  }
}

TEST(ErrorSoundness, EveryRuleReadsEveryFormOfABoundAlike) {
  const std::vector<std::pair<const char*, RuleCase (*)(Draw&)>> rules = {
      {"SUM", &sum_case},           {"SHARED_CAUSE", &shared_cause_case}, {"MAX", &max_case},
      {"NORM", &norm_case},         {"RSS", &rss_case},                   {"POWER", &power_case},
      {"PRODUCT", &product_case},   {"QUOTIENT", &quotient_case},         {"FUNCTION", &function_case},
      {"SCALAR", &scalar_case},     {"REDUCTION", &reduction_case},       {"LINEAR_MAP", &linear_map_case}};
  auto forms = std::make_shared<BoundForms>();
  Draw draw(7600);
  draw.draw_bounds_with([forms](Draw& d) { return (*forms)(d); });
  std::map<std::string, int> verified;
  for (int round = 0; round < testing::property_rounds(25) && !HasFailure(); ++round) {
    for (const auto& [name, make] : rules) {
      // Every form draws the same case: a copy of the draw at this point.
      // The number form comes first: it says what the value proves.
      const Draw start = draw;
      std::string number_words;
      for (int form : {1, 0, 2, 3, 4}) {
        forms->form = form;
        Draw replay = start;
        const RuleCase c = make(replay);
        if (form == 1) draw = replay;
        const std::string request = testing::kernel_request("C", "COMPOSE_ERROR_COMPONENTS", c.members);
        const testing::KernelOutcome outcome = run_kernel(request.c_str());
        const std::string said = words("COMPOSE_ERROR_COMPONENTS", outcome);
        if (form == 1) number_words = said;
        // A quotient answers each form as its table says, the same for one
        // value; another rule may say less of a form than of the number
        // (a factor 0 folds a part away only where it is a number).
        if (name == std::string("QUOTIENT") || said.starts_with("TOTAL_ERROR_BOUND_VERIFIED")) {
          EXPECT_EQ(said, number_words) << name << " in form " << form << ": " << request;
        }
        if (outcome.response.empty()) continue;
        const std::optional<Range> bound = verified_enclosure(*json::parse(outcome.response).get("result"), request);
        if (!bound) continue;
        ++verified[name];
        expect_covers(name, c, *bound, request, draw);
      }
    }
  }
  for (const auto& [name, make] : rules) EXPECT_GT(verified[name], 0) << name;
}


// A quotient whose denominator states an exact error beside its bound: each
// form of one exact value gives the same words, and one no reader reads
// gives the obligation.
TEST(ErrorSoundness, AQuotientReadsEveryFormOfTheDenominatorsExactError) {
  auto forms = std::make_shared<BoundForms>();
  Draw draw(7601);
  const std::string unreadable = "TOTAL_ERROR_BOUND_UNRESOLVED DENOMINATOR_MAY_CROSS_ZERO";
  int verified = 0;
  for (int round = 0; round < 60 && !HasFailure(); ++round) {
    const Draw start = draw;
    std::string drawn_words;
    for (int form = 0; form < BoundForms::kExactForms; ++form) {
      forms->form = form;
      Draw replay = start;
      const Magnitude ex = replay.magnitude(), ey = replay.magnitude();
      // |y| between d and 4, |x| at most 2.
      const double d = replay.coin() ? 1 : 0.5;
      const Rational y = (replay.coin() ? 1 : -1) * (exact(d) + (4 - exact(d)) * replay.fraction());
      const Rational x = 2 * replay.unit();
      const auto [exact_text, exact_value] = forms->exact_value(replay);
      if (form == 0) draw = replay;
      const std::string c2 =
          R"({"component_id":"c2","source":"S","expression":null,"metric":"ABSOLUTE","bound":{"status":"SYMBOLIC_BOUND",)"
          R"("metric":"ABSOLUTE","expression":)" + ey.text + R"(,"exact_value":)" + exact_text +
          R"(},"proof_status":"P","origin_id":"o","semantic_cause_id":"b"})";
      const std::string request = testing::kernel_request(
          "C", "COMPOSE_ERROR_COMPONENTS",
          R"("error_operation":"QUOTIENT_PROPAGATION","denominator_lower_bound":)" + json_number(d) +
              R"(,"value_bounds":{"x_abs":2,"y_abs":4},"components":[)" + component("c1", "a", ex.text) + "," + c2 + "]");
      const testing::KernelOutcome outcome = run_kernel(request.c_str());
      const std::string said = words("COMPOSE_ERROR_COMPONENTS", outcome);
      if (form == 0) drawn_words = said;
      if (form < BoundForms::kReadableExactForms) {
        EXPECT_EQ(said, drawn_words) << "form " << form << ": " << request;
      } else {
        EXPECT_EQ(said, unreadable) << request;
      }
      if (outcome.response.empty()) continue;
      const std::optional<Range> bound = verified_enclosure(*json::parse(outcome.response).get("result"), request);
      if (!bound) continue;
      ++verified;
      // The denominator's error reaches both its bound and its exact error.
      if (!exact_value) {
        ADD_FAILURE() << "verified beside an exact error without a real value: " << request;
        continue;
      }
      const Rational exact_error = largest_magnitude(*exact_value);
      const Rational ey_limit = ey.value > exact_error ? ey.value : exact_error;
      for (const Rational& t : {Rational(1), Rational(-1)}) {
        for (const Rational& u : {Rational(1), Rational(-1)}) {
          const Rational dy = t * ey_limit, dx = u * ex.value;
          if (y + dy == 0 || magnitude((x + dx) / (y + dy) - x / y) > bound->hi) {
            ADD_FAILURE() << "verified bound " << bound->hi.str() << " below the error of " << request;
          }
        }
      }
    }
  }
  EXPECT_GT(verified, 5);
}

// A budget whose exact error is drawn: each readable form of one exact
// value gives the same words, one no reader reads proves nothing, and a
// bound within the tolerance is one whose exact error is.
TEST(ErrorSoundness, ABudgetReadsEveryFormOfTheExactError) {
  auto forms = std::make_shared<BoundForms>();
  Draw draw(7602);
  const std::string untold = "TOLERANCE_NOT_SPECIFIED TOTAL_TOLERANCE_NOT_PROVEN";
  int within = 0;
  for (int round = 0; round < 150 && !HasFailure(); ++round) {
    const Draw start = draw;
    std::string drawn_words;
    for (int form = 0; form < BoundForms::kExactForms; ++form) {
      forms->form = form;
      Draw replay = start;
      const auto [exact_text, exact_value] = forms->exact_value(replay);
      static const char* const kExpressions[] = {"0.5", "1", "4", R"({"op":"FreeVariable","name":"e"})"};
      static const char* const kTolerances[] = {"0.25", "1", "2"};
      const std::string expression = kExpressions[replay.integer(0, 3)];
      const std::string tolerance = kTolerances[replay.integer(0, 2)];
      if (form == 0) draw = replay;
      const std::string request = testing::kernel_request(
          "C", "EVALUATE_ERROR_BUDGET",
          R"("known_bound":{"status":"KERNEL_VERIFIED_BOUND","metric":"ABSOLUTE","exact_value":)" + exact_text +
              R"(,"expression":)" + expression + R"(},"absolute_tolerance":)" + tolerance +
              R"(,"total_status":"TOTAL_ERROR_BOUND_VERIFIED")");
      const std::string said = words("EVALUATE_ERROR_BUDGET", run_kernel(request.c_str()));
      if (form == 0) drawn_words = said;
      if (form < BoundForms::kReadableExactForms) {
        EXPECT_EQ(said, drawn_words) << "form " << form << ": " << request;
      } else {
        EXPECT_EQ(said, untold) << request;
      }
      if (!said.starts_with("KNOWN_BOUND_WITHIN_TOLERANCE")) continue;
      ++within;
      const Rational limit = exact(json::parse(tolerance).as_number());
      if (!exact_value || largest_magnitude(*exact_value) > limit) {
        ADD_FAILURE() << "within the tolerance with an exact error beyond it: " << request;
      }
    }
  }
  EXPECT_GT(within, 20);
}

// Random graphs whose attached errors are drawn bound expressions: every
// form of them gives the same words, and a verified total covers the error.
TEST(ErrorSoundness, AGraphReadsEveryFormOfItsBoundsAlike) {
  auto forms = std::make_shared<BoundForms>();
  Draw draw(7603);
  draw.draw_bounds_with([forms](Draw& d) { return (*forms)(d); });
  GraphTally tally;
  for (int round = 0; round < testing::property_rounds(120) && !HasFailure(); ++round) {
    const Draw start = draw;
    std::string drawn_words;
    for (int form = 0; form < BoundForms::kBoundForms; ++form) {
      forms->form = form;
      Draw replay = start;
      ExpressionDraw expressions(replay, replay.coin());
      const Node root = expressions.expression(2, true);
      GraphRequest graph;
      const std::string request =
          testing::kernel_request("C", "PROPAGATE_ERROR_GRAPH", graph.build(root, expressions.shared()));
      if (form == 0) draw = replay;
      const testing::KernelOutcome outcome = run_kernel(request.c_str());
      const std::string said = words("PROPAGATE_ERROR_GRAPH", outcome);
      if (form == 0) drawn_words = said;
      EXPECT_EQ(said, drawn_words) << "form " << form << ": " << request;
      if (outcome.response.empty()) continue;
      const std::optional<Range> bound =
          verified_enclosure(*json::parse(outcome.response).get("result")->get("output_composition"), request);
      if (!bound) continue;
      ++tally.verified;
      const std::vector<Rational> none;
      std::optional<Range> reference = Evaluation(none, false).value(root);
      if (!reference) continue;
      for (const std::vector<Rational>& t : samples(graph.bounds.size(), 1, draw)) {
        std::optional<Range> moved = Evaluation(t, false, expressions.shared() != nullptr).value(root);
        if (!moved) continue;
        const Range error = *moved - *reference;
        const Rational least = error.lo > 0 ? error.lo : error.hi < 0 ? Rational(-error.hi) : Rational(0);
        if (least > bound->hi) {
          ADD_FAILURE() << "verified bound " << bound->hi.str() << " below the error " << least.str() << " of " << request;
          break;
        }
      }
    }
  }
  if (testing::every_round_runs()) EXPECT_GT(tally.verified, 50);
}

// Error analyses of approximation proofs whose bounds are drawn: each
// readable form gives the same words, a text leaves the known bound untold
// and names the component, and a proven tolerance holds the exact bounds.
TEST(ErrorSoundness, AnErrorAnalysisReadsEveryFormOfAVerifiedBound) {
  auto forms = std::make_shared<BoundForms>();
  Draw draw(7604);
  int proven = 0;
  for (int round = 0; round < 60 && !HasFailure(); ++round) {
    // The number form first: it says what the value proves. A bound
    // expression may prove less: the budget sizes a composed bound only
    // when it is a number.
    const Draw start = draw;
    std::string number_words;
    for (int form : {1, 0, 2, 3, 4, 5}) {
      forms->form = form;
      Draw replay = start;
      std::vector<std::pair<std::string, std::string>> proofs;
      std::vector<std::optional<Range>> values;
      for (int i = 0, n = replay.integer(1, 2); i < n; ++i) {
        // The first proof's bound takes the form; another is the number it
        // equals, or as drawn.
        auto [text, value] = i == 0 ? forms->exact_value(replay) : BoundForms::drawn_value(replay);
        proofs.emplace_back(i == 0 ? text : BoundForms::number_or(text), "");
        values.push_back(value);
      }
      if (form == 1) draw = replay;
      const std::string members = analysis_of(proofs);
      const testing::KernelOutcome outcome =
          run_kernel(testing::kernel_request("C", "BUILD_ERROR_ANALYSIS", members).c_str());
      ASSERT_FALSE(outcome.response.empty()) << outcome.error << members;
      const json::Value response = json::parse(outcome.response);
      const json::Value& r = *response.get("result");
      const json::Value& budget = *r.get("graph_enclosure")->get("error_budget");
      const std::string said = r.get("total_status")->as_string() + " " +
                               budget.get("known_bound_status")->as_string() + " " +
                               budget.get("total_tolerance_status")->as_string() + " " +
                               json::to_compact(*r.get("graph_enclosure")->get("unresolved_nodes"));
      if (form == 1) number_words = said;
      if (form < BoundForms::kReadableExactForms) {
        if (said.find("TOLERANCE_NOT_SPECIFIED") == std::string::npos) {
          EXPECT_EQ(said, number_words) << "form " << form << ": " << members;
        }
      } else {
        EXPECT_TRUE(said.starts_with("TOTAL_ERROR_BOUND_UNRESOLVED TOLERANCE_NOT_SPECIFIED TOTAL_TOLERANCE_NOT_PROVEN [") &&
                    said.find(R"("bound-approximation-t")") != std::string::npos)
            << said << " " << members;
      }
      if (budget.get("total_tolerance_status")->as_string() != "TOTAL_TOLERANCE_PROVEN") continue;
      ++proven;
      Rational total = 0;
      for (const std::optional<Range>& v : values) {
        if (!v || v->lo < 0) {
          ADD_FAILURE() << "a proven tolerance over a bound without a value of at least 0: " << members;
          break;
        }
        total += v->lo;
      }
      if (total > Rational(1, 2)) ADD_FAILURE() << "a proven tolerance below the bounds: " << members;
    }
  }
  EXPECT_GT(proven, 5);
}

}  // namespace
}  // namespace quorlin

namespace quorlin {
namespace {

// ---- symbols range over the magnitudes ---------------------------------------

const std::string kEps = variable("eps");
const std::string kEpsSquared = R"({"op":"PowerBound","args":[)" + kEps + R"(,{"op":"Constant","value":2}]})";
std::string product_of(const std::string& a, const std::string& b) {
  return R"({"op":"MultiplyBounds","args":[)" + a + "," + b + "]}";
}
std::string max_of(const std::string& a, const std::string& b) {
  return R"({"op":"MaxBounds","args":[)" + a + "," + b + "]}";
}

// A component of cause `cause` whose bound is kernel verified.
std::string verified_component(const std::string& id, const std::string& cause, const std::string& bound,
                               const std::string& metric = "ABSOLUTE") {
  return component_with_status("KERNEL_VERIFIED_BOUND", id, cause, bound, metric);
}

// Every reader of a bound `b` as one operation and its members: each
// composition rule reading it as a component's bound (beside a component of
// bound 1 where the rule takes two), the function rule reading it as a
// Lipschitz bound, the graph reading it at an operand of a sum, and the
// error analysis reading it as a kernel-verified proof bound.
struct Reader {
  const char* name;
  std::string operation;
  std::function<std::string(const std::string&)> members;
};

std::vector<Reader> bound_readers() {
  const std::string compose = "COMPOSE_ERROR_COMPONENTS";
  auto with = [](const std::string& head, const std::vector<std::string>& components) {
    return head + R"(,"kernel_checked":true,"components":[)" + list(components) + "]";
  };
  auto one = [](const std::string& b) { return verified_component("c1", "a", b); };
  auto unit = verified_component("c2", "b", "1");
  return {
      {"SUM", compose, [=](const std::string& b) { return with(R"("error_operation":"SUM")", {one(b), unit}); }},
      {"MAX", compose, [=](const std::string& b) { return with(R"("error_operation":"MAX")", {one(b), unit}); }},
      {"RSS", compose,
       [=](const std::string& b) { return with(R"("error_operation":"RSS","independence_proven":true)", {one(b), unit}); }},
      {"NORM", compose,
       [=](const std::string& b) {
         return with(R"("error_operation":"NORM","output_metric":"L1")", {verified_component("c1", "a", b, "L1")});
       }},
      {"SCALAR", compose,
       [=](const std::string& b) { return with(R"("error_operation":"SCALAR_MULTIPLICATION","coefficients":[2])", {one(b)}); }},
      {"FUNCTION", compose,
       [=](const std::string& b) {
         return with(R"("error_operation":"FUNCTION_PROPAGATION","sensitivity":)" +
                         std::string(R"({"function":"f","metric":"ABSOLUTE","lipschitz_bound":2,"domain":null,)"
                                     R"("proof_status":"P","theorem_reference":"T"})"),
                     {one(b)});
       }},
      {"LIPSCHITZ", compose,
       [=](const std::string& b) {
         return with(R"("error_operation":"FUNCTION_PROPAGATION","sensitivity":{"function":"f","metric":"ABSOLUTE",)"
                     R"("lipschitz_bound":)" + b + R"(,"domain":null,"proof_status":"P","theorem_reference":"T"})",
                     {verified_component("c1", "a", "1")});
       }},
      {"LINEAR_MAP", compose,
       [=](const std::string& b) {
         return with(R"("error_operation":"LINEAR_MAP_PROPAGATION","output_metric":"L1","operator_norm":2)",
                     {verified_component("c1", "a", b, "L1")});
       }},
      {"REDUCTION", compose,
       [=](const std::string& b) { return with(R"("error_operation":"REDUCTION_PROPAGATION","count":2)", {one(b)}); }},
      {"PRODUCT", compose,
       [=](const std::string& b) {
         return with(R"("error_operation":"PRODUCT_PROPAGATION","value_bounds":{"x_abs":1,"y_abs":1})", {one(b), unit});
       }},
      {"POWER", compose,
       [=](const std::string& b) {
         return with(R"("error_operation":"POWER_PROPAGATION","exponent":2,"value_bounds":{"x_abs":1})", {one(b)});
       }},
      {"QUOTIENT", compose,
       [=](const std::string& b) {
         return with(R"("error_operation":"QUOTIENT_PROPAGATION","denominator_lower_bound":1,)"
                     R"("value_bounds":{"x_abs":1,"y_abs":1})",
                     {one(b), verified_component("c2", "b", "0.001")});
       }},
      {"GRAPH", "PROPAGATE_ERROR_GRAPH",
       [=](const std::string& b) {
         return R"("kernel_checked":true,)" +
                graph(R"({"op":"Add","args":[)" + variable("x") + "," + variable("y") + "]}",
                      R"("/args/0":[)" + one(b) + R"(],"/args/1":[)" + unit + "]");
       }},
      {"DIVIDE", "PROPAGATE_ERROR_GRAPH",
       [=](const std::string& b) {
         // The denominator's error beside a readable exact value below d.
         const std::string denominator =
             R"({"component_id":"c2","source":"S","expression":null,"metric":"ABSOLUTE","bound":{"status":)"
             R"("KERNEL_VERIFIED_BOUND","metric":"ABSOLUTE","exact_value":0.5,"expression":)" + b +
             R"(},"proof_status":"P","origin_id":"o","semantic_cause_id":"b"})";
         return R"("kernel_checked":true,)" +
                graph(R"({"op":"Divide","args":[)" + variable("x") + "," + variable("y") + "]}",
                      R"("/args/0":[)" + verified_component("c1", "a", "0.001") + R"(],"/args/1":[)" + denominator +
                          "]",
                      R"("/":{"value_bounds":{"x_abs":1,"y_abs":1},"denominator_lower_bound":1e150})");
       }},
      {"ANALYSIS", "BUILD_ERROR_ANALYSIS", [](const std::string& b) { return analysis_of({{b, ""}}); }},
      {"OPERATOR_NORM", compose,
       [=](const std::string& b) {
         return with(R"("error_operation":"LINEAR_MAP_PROPAGATION","output_metric":"L1","operator_norm":)" + b,
                     {verified_component("c1", "a", "1", "L1")});
       }},
      {"X_ABS", compose,
       [=](const std::string& b) {
         return with(R"("error_operation":"PRODUCT_PROPAGATION","value_bounds":{"x_abs":)" + b + R"(,"y_abs":1})",
                     {verified_component("c1", "a", "1"), unit});
       }},
      {"PROJECT", "ASSEMBLE_PROJECT_VERIFICATION",
       [](const std::string& b) {
         // A component's exact error beside a total of 1e200.
         const std::string n = R"({"op":"FreeVariable","name":"n"})";
         return R"("project":{"outputs":[{"output_id":"o1","lean_status":"LEAN_KERNEL_VERIFIED",)"
                R"("status":"FULLY_VERIFIED","formula":)" + n + R"(,"residual":{"theory_expression":)" + n +
                R"(},"range_status":"TOTAL_TRUE_VALUE_ENCLOSURE_VERIFIED","total_bound":{"exact_value":1e200},)"
                R"("error_components":[{"component_id":"c1","source":"CAST_ERROR","bound":{"status":)"
                R"("KERNEL_VERIFIED_BOUND","exact_value":)" + b + "}}]}]}";
       }},
  };
}

// The kernel that answers an operation: the project's, or error semantics'.
const char* kernel_of(const std::string& operation) {
  return operation == "ASSEMBLE_PROJECT_VERIFICATION" ? "F" : "C";
}

// Whether an answer says verified, within or proven: a composition's or a
// graph's total, an error analysis's total or tolerance words.
bool claims_verified(const std::string& operation, const testing::KernelOutcome& outcome) {
  if (outcome.response.empty()) return false;
  const json::Value response = json::parse(outcome.response);
  const json::Value& r = *response.get("result");
  if (operation == "ASSEMBLE_PROJECT_VERIFICATION") {
    for (const json::Value& row : r.get("end_to_end_claims")->as_array()[0].get("verification_matrix")->as_array()) {
      if (row.get("layer")->as_string() == "ERROR") return row.get("status")->as_string() == "KERNEL_VERIFIED";
    }
    return false;
  }
  if (operation == "BUILD_ERROR_ANALYSIS") {
    const json::Value& budget = *r.get("graph_enclosure")->get("error_budget");
    return r.get("total_status")->as_string() == "TOTAL_ERROR_BOUND_VERIFIED" ||
           budget.get("known_bound_status")->as_string() == "KNOWN_BOUND_WITHIN_TOLERANCE" ||
           budget.get("total_tolerance_status")->as_string() == "TOTAL_TOLERANCE_PROVEN";
  }
  const json::Value& c = operation == "COMPOSE_ERROR_COMPONENTS" ? r : *r.get("output_composition");
  return c.get("total_status")->as_string() == "TOTAL_ERROR_BOUND_VERIFIED";
}

TEST(ErrorSoundness, SymbolsRangeOverTheMagnitudesInEveryReader) {
  struct Shape {
    std::string bound;
    bool verified;  // in every reader
    bool halved = false;  // verified where it is halved, as the mean's bound is
    // As a project component's exact error beside a total of 1e200, when
    // it differs: an exact error is signed, so -5 is of size 5; one with no
    // value is not compared, as one of numbers is not; and a range that
    // symbols help make may pass any number.
    std::optional<bool> project = std::nullopt;
  };
  const std::string power = R"({"op":"PowerBound","args":[)";
  auto power_of = [&](const std::string& base, const std::string& exponent) {
    return power + base + "," + exponent + "]}";
  };
  const std::string wide_odd = "18446744073709551617";
  const std::vector<Shape> shapes = {
      // Certainly negative, or certainly without a value: no bound.
      {negated(sum_bounds("1", kEpsSquared)), false},
      {product_of("-1", sum_bounds("2", kEps)), false},
      {rss({sum_bounds("-4", negated(kEpsSquared))}), false, false, true},
      {quotient(kEps, "0"), false, false, true},
      {quotient("1", product_of("0", kEps)), false, false, true},
      {product_of("-1", R"({"value":5})"), false, false, true},
      // The same written another way.
      {product_of("-1", R"({"value":{"value":5}})"), false, false, true},
      {product_of(R"({"value":-1})", sum_bounds("1", kEps)), false},
      {R"({"value":)" + negated(sum_bounds("1", kEps)) + "}", false},
      {negated(sum_bounds("1", R"("eps")")), false},
      {negated(sum_bounds("1", R"({"op":"Sym"})")), false},
      {sum_bounds("-1", negated(kEps)), false},
      {negated(max_of("1", kEps)), false},
      {quotient(kEps, R"({"value":0})"), false, false, true},
      {R"({"op":"PowerBound","args":[)" + product_of("0", kEps) + ",-1]}", false, false, true},
      {rss({negated(sum_bounds("4", kEps))}), false, false, true},
      // Powers without a real value: a negative base to a power no integer,
      // 0 to a negative power; and -1 to an odd power past 2^64 however the
      // power is written.
      {power_of("-4", "0.5"), false, false, true},
      {power_of(negated("2"), "1.5"), false, false, true},
      {power_of("0", "-0.5"), false, false, true},
      {power_of("0", negated(sum_bounds("1", kEps))), false, false, true},
      {power_of(negated("1"), constant(wide_odd)), false, false, true},
      {power_of(negated("1"), wide_odd), false, false, true},
      {power_of(negated("1"), R"({"value":)" + wide_odd + "}"), false, false, true},
      {power_of(negated("1"), R"({"value":)" + constant(wide_odd) + "}"), false, false, true},
      // Powers past the doubles.
      {power_of("2", "1e300"), false},
      {power_of("2", wide_odd), false},
      {power_of("0.5", "-1e300"), false},
      {rss({power_of("1e300", "2.5")}), false},
      {power_of(max_of("2", kEps), "1e300"), false},
      // Certainly beyond the doubles (a mean of two halves it).
      {product_of("2", max_of("1e308", kEps)), false, true},
      {sum_bounds("1e308", sum_bounds("1e308", kEps)), false, true},
      // Every part past the doubles, in every operation (a mean of two
      // halves those numbers alone make): sqrt(2) · 1.7e308 (the root of
      // the sum of two squares), and the root of the square of 1e308 +
      // 1e308; a quotient, a product, a maximum, a double negation and a sum
      // of an operand written {"value": n}.
      {rss({square("1.7e308"), square("1.7e308")}), false, true},
      {rss({square(sum_bounds("1e308", "1e308"))}), false, true},
      {rss({square(R"({"value":1.7e308})"), square(constant("1.7e308"))}), false, true},
      {quotient("1e308", "0.5"), false, true},
      {product_of("1e308", "2"), false, true},
      {max_of(sum_bounds("1e308", "1e308"), "1"), false, true},
      {negated(negated(sum_bounds("1e308", "1e308"))), false, true},
      {sum_bounds("1e308", R"({"value":1e308})"), false, true},
      {product_of(kEps, sum_bounds("1e308", "1e308")), false},

      // Below 0 for every value of eps: the upper end 0 is only approached.
      // -1/(1 + eps), 1/(-eps), 55/(-(1 + eps^2)), and the same written
      // another way or met in another operation. As a project's exact error,
      // which is signed, one of size at most 55 stays below the total.
      {negated(quotient("1", sum_bounds("1", kEps))), false, false, true},
      {quotient("1", negated(kEps)), false},
      {quotient("55", negated(sum_bounds("1", kEpsSquared))), false, false, true},
      {negated(quotient(R"({"value":1})", sum_bounds(R"({"value":1})", kEps))), false, false, true},
      {negated(quotient("1", sum_bounds("1", R"("eps")"))), false, false, true},
      {negated(quotient("1", sum_bounds("1", R"({"op":"Sym"})"))), false, false, true},
      {quotient("1", negated(R"({"op":"Sym"})")), false},
      {quotient(R"({"value":55})", negated(sum_bounds("1", power_of(kEps, constant("2"))))), false, false, true},
      {product_of("-1", quotient("1", sum_bounds("1", kEps))), false, false, true},
      {product_of(quotient("1", sum_bounds("1", kEps)), negated("1")), false, false, true},
      {quotient(negated("1"), sum_bounds("1", kEps)), false, false, true},
      {power_of(negated(quotient("1", sum_bounds("1", kEps))), "3"), false, false, true},
      {negated(power_of(quotient("1", sum_bounds("1", kEps)), "0.5")), false, false, true},
      {max_of(negated(quotient("1", sum_bounds("1", kEps))), quotient("1", negated(kEps))), false, false, true},
      {sum_bounds(negated(quotient("1", sum_bounds("1", kEps))), negated(kEps)), false},
      {rss({negated(quotient("1", sum_bounds("1", kEps)))}), false, false, true},
      // A root of a sum that may be negative stays unresolved.
      {rss({"-4", kEps}), false},
      // Controls: ranges that merely reach 0 or below, or a divisor that may
      // be 0, keep their answer; bounds of symbols that state magnitudes
      // stay verified.
      {sum_bounds("1", kEps), true, false, false},
      {product_of("2", kEps), true, false, false},
      {max_of("1", kEps), true, false, false},
      {rss({kEpsSquared, "1"}), true, false, false},
      {kEpsSquared, true, false, false},
      {negated(kEps), true, false, false},
      {quotient("1", kEps), true, false, false},
      {product_of("2", max_of("1e100", kEps)), true, false, false},
      // Ranges that reach 0 or above keep their answer: 1/(1 + eps) in
      // (0, 1], -eps/(1 + eps) reaching 0 at eps = 0, and their neighbours
      // (a project's exact error of bounded size stays below the total).
      {quotient("1", sum_bounds("1", kEps)), true, false, true},
      {negated(quotient(kEps, sum_bounds("1", kEps))), true, false, false},
      {product_of(negated(kEps), quotient("1", sum_bounds("1", kEps))), true, false, false},
      {sum_bounds(negated(quotient("1", sum_bounds("1", kEps))), "1"), true, false, true},
      {power_of(negated(quotient("1", sum_bounds("1", kEps))), "2"), true, false, true},
      {negated(power_of(quotient(kEps, sum_bounds("1", kEps)), "0.5")), true, false, false},
      {negated(power_of(kEps, quotient("1", sum_bounds("1", kEps)))), true, false, false},
      {max_of(negated(quotient("1", sum_bounds("1", kEps))), negated(kEps)), true, false, true},
      {rss({sum_bounds(negated(quotient("1", sum_bounds("1", kEps))), kEps)}), true, false, false},
      // Powers of every exponent that have a value within the doubles.
      {power_of("4", "0.5"), true},
      {power_of("0.5625", "0.5"), true},
      {power_of(kEps, "0.5"), true, false, false},
      {power_of("2", kEps), true, false, false},
      {power_of(negated("1"), "18446744073709551616"), true},
      {power_of(negated("1"), "18446744073709551618"), true},
      {power_of("1", "1e300"), true},
      {power_of("0.5", "1e300"), true},
  };
  for (const Reader& reader : bound_readers()) {
    for (const Shape& shape : shapes) {
      const std::string request = testing::kernel_request(kernel_of(reader.operation), reader.operation, reader.members(shape.bound));
      const testing::KernelOutcome outcome = run_kernel(request.c_str());
      EXPECT_EQ(outcome.error, "") << reader.name << ": " << request;
      const bool expected = reader.name == std::string("PROJECT")
                                ? shape.project.value_or(shape.verified)
                                : shape.verified || (shape.halved && reader.name == std::string("REDUCTION"));
      EXPECT_EQ(claims_verified(reader.operation, outcome), expected) << reader.name << ": " << request;
    }
  }
}

// ---- a property over symbolic bounds ----------------------------------------

// An end of a range of exact values: a rational, or an infinity of a sign.
struct End {
  int infinite = 0;  // -1, 0 or 1
  Rational value;
};

End finite_end(const Rational& r) { return {0, r}; }

// The rounding a step of binary64 interval arithmetic may add, relative to
// the magnitudes it combines: well above one unit in the last place.
const Rational kRounding = Rational(1, Integer(1) << 50);

// An end moved outward (`side` -1 down, 1 up) by `rounding` of `scale`.
End outward(End e, int side, const Rational& scale, const Rational& rounding) {
  if (e.infinite == 0) e.value += side * rounding * scale;
  return e;
}
Rational size_of(const End& e) { return e.infinite != 0 || e.value >= 0 ? e.value : Rational(-e.value); }
bool below(const End& a, const End& b) {
  if (a.infinite != b.infinite || a.infinite != 0) return a.infinite < b.infinite;
  return a.value < b.value;
}
// The sum of two lower ends (`side` -1) or upper ends (`side` 1).
End end_sum(const End& a, const End& b, int side, const Rational& rounding) {
  if (a.infinite != 0 && b.infinite != 0 && a.infinite != b.infinite) return {side, 0};
  if (a.infinite != 0) return a;
  if (b.infinite != 0) return b;
  return outward(finite_end(a.value + b.value), side, size_of(a) + size_of(b), rounding);
}
int end_sign(const End& a) { return a.infinite != 0 ? a.infinite : a.value > 0 ? 1 : a.value < 0 ? -1 : 0; }
// A product of ends: 0 times an infinity is 0, an end at 0 being a value the
// range holds.
End end_product(const End& a, const End& b) {
  if (end_sign(a) == 0 || end_sign(b) == 0) return finite_end(0);
  if (a.infinite != 0 || b.infinite != 0) return {end_sign(a) * end_sign(b), 0};
  return finite_end(a.value * b.value);
}
End end_negated(const End& a) { return {-a.infinite, -a.value}; }

// What a bound expression may be, every symbol over [0, +inf), judged by
// interval arithmetic in exact rationals (roots enclosed by `square_root`),
// each step's ends moved outward by more than binary64 rounds them, so that
// what the judge finds certain interval arithmetic in binary64 finds too: its
// ends, and whether it certainly has no value.
struct Judged {
  End lo, hi;
  bool no_value = false;
};

Judged judged_product(const Judged& a, const Judged& b, const Rational& rounding) {
  Judged r{{1, 0}, {-1, 0}, a.no_value || b.no_value};
  for (const End& x : {a.lo, a.hi}) {
    for (const End& y : {b.lo, b.hi}) {
      const End p = end_product(x, y);
      if (const End low = outward(p, -1, size_of(p), rounding); below(low, r.lo)) r.lo = low;
      if (const End high = outward(p, 1, size_of(p), rounding); below(r.hi, high)) r.hi = high;
    }
  }
  return r;
}

Judged judged_reciprocal(const Judged& d, const Rational& rounding) {
  Judged r{{-1, 0}, {1, 0}, d.no_value};
  const int lo = end_sign(d.lo), hi = end_sign(d.hi);
  if (lo == 0 && hi == 0) {
    r.no_value = true;
  } else if (lo >= 0 || hi <= 0) {
    auto inverse = [&](const End& e, int side) {
      if (e.infinite != 0) return finite_end(0);
      const Rational v = 1 / e.value;
      return outward(finite_end(v), side, v < 0 ? Rational(-v) : v, rounding);
    };
    if (hi != 0) r.lo = inverse(d.hi, -1);
    if (lo != 0) r.hi = inverse(d.lo, 1);
  }
  return r;
}

// ---- powers, judged exactly ----

// Past these sizes every end is beyond the doubles (or within their
// smallest step of 0): the judge stops multiplying there.
const Rational kHuge = power_of_two(4000);
const Rational kNearZero = power_of_two(-4000);

// m^n for m >= 0 and an integer n >= 0, enclosed outward by repeated
// squaring: each step's exact value is cut to 80 bits toward `side` (-1 down,
// 1 up), and a value past kHuge (or, going up, below kTiny) stops there.
End magnitude_power(const End& m, const Integer& n, int side) {
  if (n == 0) return finite_end(1);
  if (m.infinite != 0) return m;
  auto cut = [side](const Rational& r) {
    if (r == 0) return r;
    // r over 2^shift has 80 or 81 bits before the point; its integer part,
    // taken toward `side`, times 2^shift is within 2^-79 of r.
    const Integer& top = numerator(r);
    const Integer& bottom = denominator(r);
    const int shift = static_cast<int>(msb(top)) - static_cast<int>(msb(bottom)) - 80;
    const Rational x = shift >= 0 ? Rational(top, bottom << shift) : Rational(top << -shift, bottom);
    Integer whole = numerator(x) / denominator(x);
    if (side > 0 && Rational(whole) != x) whole += 1;
    return Rational(whole) * power_of_two(shift);
  };
  Rational result = 1, base = m.value;
  for (Integer k = n; k != 0; k >>= 1) {
    if (bit_test(k, 0)) result = cut(result * base);
    if (k > 1) base = cut(base * base);
    if (result > kHuge || base > kHuge) {
      // Past kHuge for good when the base is above 1.
      if (m.value > 1) return side < 0 ? finite_end(kHuge) : End{1, 0};
    }
    if (side > 0 && base < kNearZero && base != 0) base = kNearZero;
    if (side > 0 && result < kNearZero && result != 0) return finite_end(kNearZero);
    if (side < 0 && (base < kNearZero || result < kNearZero)) return finite_end(0);
  }
  return finite_end(result);
}

// x^n over a judged range, n an integer: the magnitudes' powers, signs kept
// by an odd n, and the reciprocal of a negative one.
Judged judged_integer_power(const Judged& x, const Integer& n, const Rational& rounding) {
  const Integer size = n < 0 ? Integer(-n) : n;
  const bool odd = bit_test(size, 0);
  const End low = x.lo.infinite != 0 ? End{1, 0} : finite_end(magnitude(x.lo.value));
  const End high = x.hi.infinite != 0 ? End{1, 0} : finite_end(magnitude(x.hi.value));
  const bool holds_zero = end_sign(x.lo) <= 0 && end_sign(x.hi) >= 0;
  const End least = holds_zero ? finite_end(0) : (below(low, high) ? low : high);
  const End most = below(low, high) ? high : low;
  Judged r{magnitude_power(least, size, -1), magnitude_power(most, size, 1), x.no_value};
  if (odd && end_sign(x.lo) < 0) {
    if (end_sign(x.hi) <= 0) {
      r = {end_negated(r.hi), end_negated(r.lo), x.no_value};
    } else {
      r = {end_negated(magnitude_power(low, size, 1)), magnitude_power(high, size, 1), x.no_value};
    }
  }
  return n < 0 ? judged_reciprocal(r, rounding) : r;
}

// The exact integer an exponent writes: a number, a "Constant" (an integer
// beyond 64 bits by its own text), perhaps as {"value": n}.
std::optional<Integer> written_integer(const json::Value& e) {
  if (e.is_number()) {
    const Rational r = exact(e.as_number());
    if (denominator(r) != 1) return std::nullopt;
    return numerator(r);
  }
  const json::Value* op = e.get("op");
  if (!op) {
    const json::Value* value = e.get("value");
    return value ? written_integer(*value) : std::nullopt;
  }
  if (op->as_string() != "Constant") return std::nullopt;
  if (const json::Value* text = e.get("literal_text")) return Integer(text->as_string().str());
  return written_integer(*e.get("value"));
}

// x^p over a judged base and exponent: an integer exactly; a half-integer
// (0.5, -1.5) as the root's integer power, over the base's values from 0 up;
// a symbolic exponent whose ends are 0 or infinite by the corners, over a
// base at or above 0. Anything else, or a base that may be negative beside
// such an exponent, may be any real number.
Judged judged_power(const Judged& base, const json::Value& exponent, const Judged& p, const Rational& rounding) {
  const bool no_value = base.no_value || p.no_value;
  const Judged anything{{-1, 0}, {1, 0}, no_value};
  if (std::optional<Integer> n = written_integer(exponent)) return judged_integer_power(base, *n, rounding);
  Judged x = base;
  const bool half = exponent.is_number() && denominator(exact(exponent.as_number()) * 2) == 1;
  if (half) {
    if (end_sign(x.hi) < 0) return {finite_end(0), finite_end(0), true};
    if (end_sign(x.lo) < 0) x.lo = finite_end(0);
    const Integer k = numerator(exact(exponent.as_number()) * 2);
    if (end_sign(x.hi) == 0 && k < 0) return {finite_end(0), finite_end(0), true};
    auto root = [&](const End& e, int side) {
      if (e.infinite != 0) return e;
      const Range r = square_root(e.value);
      return outward(finite_end(side < 0 ? r.lo : r.hi), side, side < 0 ? r.lo : r.hi, rounding);
    };
    return judged_integer_power({root(x.lo, -1), root(x.hi, 1), no_value}, k, rounding);
  }
  auto edge = [](const End& e) { return e.infinite != 0 || e.value == 0; };
  if (end_sign(x.lo) < 0 || !edge(p.lo) || !edge(p.hi)) return anything;
  // x^0 = 1; x^(+inf) is 0, 1 or +inf as x is below, at or above 1; x^(-inf)
  // the other way round.
  auto corner = [](const End& x, const End& q) {
    if (q.infinite == 0) return finite_end(1);
    if (x.infinite != 0) return q.infinite > 0 ? End{1, 0} : finite_end(0);
    if (x.value == 1) return finite_end(1);
    return (x.value > 1) == (q.infinite > 0) ? End{1, 0} : finite_end(0);
  };
  Judged r{{1, 0}, {-1, 0}, no_value};
  for (const End& a : {x.lo, x.hi}) {
    for (const End& q : {p.lo, p.hi}) {
      const End c = corner(a, q);
      if (below(c, r.lo)) r.lo = c;
      if (below(r.hi, c)) r.hi = c;
    }
  }
  return r;
}

// `rounding` 0 judges exactly.
Judged judge(const json::Value& e, const Rational& rounding) {
  const Judged magnitudes{finite_end(0), {1, 0}};
  if (e.is_number()) return {finite_end(exact(e.as_number())), finite_end(exact(e.as_number()))};
  const json::Value* op = e.get("op");
  if (!op) {
    const json::Value* value = e.get("value");
    return value ? judge(*value, rounding) : magnitudes;
  }
  const std::string name = op->as_string();
  const json::Value* args = e.get("args");
  if (!args) return magnitudes;
  std::vector<Judged> v;
  for (const json::Value& a : args->as_array()) v.push_back(judge(a, rounding));
  if (name == "AddBounds" || name == "RootSumSquares") {
    Judged total{finite_end(0), finite_end(0)};
    for (const Judged& j : v) total = {end_sum(total.lo, j.lo, -1, rounding), end_sum(total.hi, j.hi, 1, rounding), total.no_value || j.no_value};
    if (name == "AddBounds") return total;
    if (end_sign(total.hi) < 0) return {finite_end(0), finite_end(0), true};
    const Rational root_lo = end_sign(total.lo) > 0 ? square_root(total.lo.value).lo : Rational(0);
    const End lo = outward(finite_end(root_lo), -1, root_lo, rounding);
    const End hi = total.hi.infinite != 0 ? total.hi : outward(finite_end(square_root(total.hi.value).hi), 1,
                                                                square_root(total.hi.value).hi, rounding);
    return {lo, hi, total.no_value};
  }
  if (name == "Negate") return {end_negated(v[0].hi), end_negated(v[0].lo), v[0].no_value};
  if (name == "MaxBounds") {
    Judged top = v[0];
    for (const Judged& j : v) {
      if (below(top.lo, j.lo)) top.lo = j.lo;
      if (below(top.hi, j.hi)) top.hi = j.hi;
      top.no_value = top.no_value || j.no_value;
    }
    return top;
  }
  if (name == "MultiplyBounds") return judged_product(v[0], v[1], rounding);
  if (name == "DivideBounds") return judged_product(v[0], judged_reciprocal(v[1], rounding), rounding);
  return judged_power(v[0], args->as_array()[1], v[1], rounding);
}

// What the judge finds certain of a bound: that it is no bound (certainly
// negative or without a value) or that every value lies past the doubles
// (with room for the rounding of a few steps).
bool certainly_no_bound(const Judged& j) { return j.no_value || end_sign(j.hi) < 0; }
bool certainly_beyond_doubles(const Judged& j) {
  const Rational largest = exact(std::numeric_limits<double>::max());
  const Rational room = largest * (1 + Rational(1, Integer(1) << 30));
  return below(finite_end(room), j.lo) || below(j.hi, finite_end(-room));
}

// A bound expression drawn at random over symbols, numbers of either sign
// (up to 1e308), negations, differences, roots, quotients, squares, maxima
// and products, a number sometimes written {"value": n}, nested or not.
std::string symbolic_bound(Draw& draw, int depth) {
  static const char* const kLeaves[] = {"0", "0.5", "1", "2", "4", "1e308", "1.7e308", "3e307"};
  if (depth == 0 || draw.integer(0, 3) == 0) {
    if (draw.integer(0, 2) == 0) return draw.coin() ? variable("eps") : variable("h");
    std::string n = kLeaves[draw.integer(0, 7)];
    if (draw.integer(0, 2) == 0 && n != "0") n = "-" + n;
    switch (draw.integer(0, 5)) {
      case 0: return R"({"value":)" + n + "}";
      case 1: return R"({"value":{"value":)" + n + "}}";
      default: return n;
    }
  }
  auto next = [&] { return symbolic_bound(draw, depth - 1); };
  switch (draw.integer(0, 11)) {
    case 0: return negated(next());
    case 1: return sum_bounds(next(), negated(next()));
    case 9: return max_of("1.7e308", next());
    case 10: return sum_bounds("1e308", next());
    case 2: return rss({next(), next()});
    case 3: return quotient(next(), next());
    case 4: return R"({"op":"PowerBound","args":[)" + next() + ",2]}";
    case 11: {
      // Every kind of exponent: fractions, symbols, integers past 2^64 (odd
      // ones written bare, as a "Constant" and as {"value": n}) and past
      // the doubles' reach.
      static const char* const kExponents[] = {
          "0.5", "1.5", "2.5", "-0.5", "-1.5", "3", "1e300", "-1e300", "18446744073709551617",
          R"({"op":"Constant","value":18446744073709551617})", R"({"value":18446744073709551617})",
          R"({"value":-18446744073709551617})"};
      const int pick = draw.integer(0, 13);
      std::string exponent = pick < 12 ? kExponents[pick] : pick == 12 ? variable("eps") : negated(variable("eps"));
      return R"({"op":"PowerBound","args":[)" + next() + "," + exponent + "]}";
    }
    case 5: return max_of(next(), next());
    case 6: return product_of(next(), next());
    case 7: return R"({"value":)" + next() + "}";
    default: return sum_bounds(next(), next());
  }
}

TEST(ErrorSoundness, SymbolicBoundsTheRangeJudgeRefutesAreNeverVerified) {
  Draw draw(8500);
  const std::vector<Reader> readers = bound_readers();
  int no_bound = 0, beyond = 0, reaching = 0, verified = 0;
  for (int round = 0; round < testing::property_rounds(100) && !HasFailure(); ++round) {
    const std::string bound = symbolic_bound(draw, 3);
    // Certain claims are judged with each step rounded outward at least as
    // far as binary64 rounds it; whether e_y may reach d, exactly.
    // Read as the library reads a request, an integer beyond 64 bits
    // keeping its text.
    const Judged j = judge(ir::parse_keeping_integer_texts(bound), kRounding);
    const Judged exact_range = judge(ir::parse_keeping_integer_texts(bound), 0);
    const bool refuted = certainly_no_bound(j);
    const bool too_large = !refuted && certainly_beyond_doubles(j);
    no_bound += refuted;
    beyond += too_large;
    for (const Reader& reader : readers) {
      const std::string request = testing::kernel_request(kernel_of(reader.operation), reader.operation, reader.members(bound));
      const testing::KernelOutcome outcome = run_kernel(request.c_str());
      const bool said = claims_verified(reader.operation, outcome);
      verified += said;
      // A mean halves a bound, which may bring it back within the doubles.
      // A project's exact error is signed, and one without a value is not
      // compared: only one past the doubles refutes it.
      const bool halved = reader.name == std::string("REDUCTION");
      const bool signed_error = reader.name == std::string("PROJECT");
      if (said && ((refuted && !signed_error) || (too_large && !halved))) {
        ADD_FAILURE() << reader.name << ": " << request;
      }
    }
    // As a quotient's denominator error at d = 1: one that may reach d
    // leaves at least an obligation.
    const std::string members =
        R"("error_operation":"QUOTIENT_PROPAGATION","kernel_checked":true,"value_bounds":{"x_abs":1,"y_abs":1},)"
        R"("denominator_lower_bound":1,"components":[)" + component("c1", "a", "0.001") + "," +
        component("c2", "b", bound) + "]";
    const std::string request = testing::kernel_request("C", "COMPOSE_ERROR_COMPONENTS", members);
    const bool may_reach = !below(exact_range.hi, finite_end(1));
    reaching += may_reach;
    if (claims_verified("COMPOSE_ERROR_COMPONENTS", run_kernel(request.c_str())) &&
        (refuted || too_large || may_reach)) {
      ADD_FAILURE() << "QUOTIENT denominator: " << request;
    }
  }
  // Enough drawn bounds are refuted, too large or reach d that the property
  // has something to find, and enough are verified.
  if (!testing::every_round_runs()) return;
  EXPECT_GT(no_bound, 5);
  EXPECT_GT(beyond, 1);
  EXPECT_GT(reaching, 10);
  EXPECT_GT(verified, 50);
}

// A bound over the symbols eps and h drawn to meet ranges whose ends are
// only approached: reciprocals of sums with a symbol, their negations and
// differences, products with numbers of either sign, odd and even powers,
// maxima and roots.
std::string approaching_bound(Draw& draw, int depth) {
  static const char* const kLeaves[] = {"0", "1", "2", "0.5", "-1", "-2"};
  if (depth == 0 || draw.integer(0, 4) == 0) {
    if (draw.integer(0, 1) == 0) return draw.coin() ? variable("eps") : variable("h");
    return kLeaves[draw.integer(0, 5)];
  }
  auto next = [&] { return approaching_bound(draw, depth - 1); };
  switch (draw.integer(0, 8)) {
    case 0: return negated(next());
    case 1: return quotient(next(), sum_bounds(next(), next()));
    case 2: return quotient(next(), next());
    case 3: return sum_bounds(next(), negated(next()));
    case 4: return product_of(next(), next());
    case 5: return max_of(next(), next());
    case 6: return R"({"op":"PowerBound","args":[)" + next() + "," + (draw.coin() ? "2" : draw.coin() ? "3" : "-1") + "]}";
    case 7: return rss({next()});
    default: return sum_bounds(next(), next());
  }
}

// A bound the reader holds below 0 for every value of its symbols has no
// value at or above 0 anywhere: at each point of a grid of eps and h (0
// included, where sums with a symbol reach their lower ends), its exact
// value, where it has one, is below 0. Enough drawn bounds are held below 0
// only because an end at 0 is never reached, and enough have a value at or
// above 0 somewhere, that the property has something to find both ways.
TEST(ErrorSoundness, ABoundHeldBelowZeroHasNoValueAtOrAboveZero) {
  static const char* const kPoints[] = {"0", "0.5", "1", "3", "1000000"};
  const std::string eps = variable("eps"), h = variable("h");
  auto at_point = [](std::string text, const std::string& symbol, const std::string& value) {
    for (std::size_t at = text.find(symbol); at != std::string::npos; at = text.find(symbol, at + value.size())) {
      text.replace(at, symbol.size(), value);
    }
    return text;
  };
  Draw draw(1071);
  int held_below = 0, approached = 0, reaching = 0;
  for (int round = 0; round < testing::property_rounds(1500) && !HasFailure(); ++round) {
    const std::string bound = approaching_bound(draw, 4);
    if (bound.find("FreeVariable") == std::string::npos) continue;
    const bool negative = error_semantics::is_negative(json::parse(bound));
    bool some_value = false, some_below = false, some_at_or_above = false;
    for (const char* e : kPoints) {
      for (const char* k : kPoints) {
        const std::optional<Range> value = enclose(json::parse(at_point(at_point(bound, eps, e), h, k)));
        if (!value) continue;
        some_value = true;
        some_below = some_below || value->hi < 0;
        some_at_or_above = some_at_or_above || value->lo >= 0;
      }
    }
    if (negative && some_at_or_above) ADD_FAILURE() << "held below 0, yet at or above 0 somewhere: " << bound;
    held_below += negative;
    reaching += !negative && some_at_or_above;
    // Below 0 wherever sampled, with an upper end at 0: -1/(1 + eps) and
    // its kin.
    if (negative && some_value && some_below) {
      const std::optional<error_semantics::NumericRange> range = error_semantics::extent(json::parse(bound));
      approached += range && range->upper == 0;
    }
  }
  if (!testing::every_round_runs()) return;
  EXPECT_GT(held_below, 100);
  EXPECT_GT(approached, 15);
  EXPECT_GT(reaching, 400);
}

TEST(ErrorSoundness, SymbolicBoundsAnswerAsTheirRangesSay) {
  const std::string compose = "COMPOSE_ERROR_COMPONENTS", propagate = "PROPAGATE_ERROR_GRAPH";
  const std::string verified = "TOTAL_ERROR_BOUND_VERIFIED ", unresolved = "TOTAL_ERROR_BOUND_UNRESOLVED ";
  const std::string refused_crossing = "!" + refused("DENOMINATOR_MAY_CROSS_ZERO");
  const std::string crossing = unresolved + "null DENOMINATOR_MAY_CROSS_ZERO";
  const std::string x = variable("x"), y = variable("y");
  // A quotient of errors 0.001 and e_y at |x| <= 1, |y| <= 1 and d = 1.
  auto quotient_over = [](const std::string& ey) {
    return R"("error_operation":"QUOTIENT_PROPAGATION","kernel_checked":true,"value_bounds":{"x_abs":1,"y_abs":1},)"
           R"("denominator_lower_bound":1,"components":[)" + component("c1", "a", "0.001") + "," +
           component("c2", "b", ey) + "]";
  };
  auto divide_over = [&](const std::string& ey) {
    return graph(R"({"op":"Divide","args":[)" + x + "," + y + "]}", at("/args/0", "0.001") + "," + at("/args/1", ey),
                 R"("/":{"value_bounds":{"x_abs":1,"y_abs":1},"denominator_lower_bound":1})");
  };
  // y - y with one cause at both leaves and at the difference.
  auto difference_of_one_cause = [&](const std::string& left, const std::string& right, const std::string& whole) {
    return R"("expression":{"op":"Subtract","args":[)" + y + "," + y + R"(]},"local_components":{)" +
           R"("/args/0":[)" + component("c0", "a", left) + R"(],"/args/1":[)" + component("c1", "a", right) + "]" +
           (whole.empty() ? "" : R"(,"/":[)" + component("c2", "a", whole) + "]") +
           R"(},"contracts":{"/":{"allow_exact_cancellation":true}})";
  };
  // The same with a denominator error stated beside its exact value.
  auto divide_over_exact = [&](const std::string& ey, const std::string& exact) {
    const std::string denominator =
        R"({"component_id":"c2","source":"S","expression":null,"metric":"ABSOLUTE","bound":{"status":"SYMBOLIC_BOUND",)"
        R"("metric":"ABSOLUTE","exact_value":)" + exact + R"(,"expression":)" + ey +
        R"(},"proof_status":"P","origin_id":"o","semantic_cause_id":"b"})";
    return graph(R"({"op":"Divide","args":[)" + x + "," + y + "]}",
                 at("/args/0", "0.001") + R"(,"/args/1":[)" + denominator + "]",
                 R"("/":{"value_bounds":{"x_abs":1,"y_abs":1},"denominator_lower_bound":1})");
  };
  auto power_of = [](const std::string& base, const std::string& exponent) {
    return R"({"op":"PowerBound","args":[)" + base + "," + exponent + "]}";
  };
  const std::string half_over = R"({"args":[{"op":"Constant","value":0.5},{"op":"Constant","value":0.5}],"op":"DivideBounds"})";
  const std::vector<MendRow> rows = {
      // A denominator error certainly at or above d is refused, as 2 is.
      {compose, quotient_over(max_of("2", kEps)), refused_crossing},
      {compose, quotient_over(sum_bounds("2", kEpsSquared)), refused_crossing},
      {compose, quotient_over(product_of("2", sum_bounds("1", kEpsSquared))), refused_crossing},
      {compose, quotient_over(rss({sum_bounds("4", kEpsSquared)})), refused_crossing},
      {compose, quotient_over("2"), refused_crossing},
      // One that may reach d leaves the obligation.
      {compose, quotient_over(kEps), crossing},
      {compose, quotient_over(product_of("0.001", kEps)), crossing},
      {compose, quotient_over(R"({"op":"Sym"})"), crossing},
      // Certainly at or above d, whatever exact value is stated beside it:
      // the bound is built from e_y.
      {compose, quotient_of(R"("expression":)" + max_of("2", kEps) + R"(,"exact_value":0.5)"), refused_crossing},
      {compose, quotient_of(R"("expression":)" + max_of("2", kEps) + R"(,"exact_value":{"value":0.5})"),
       refused_crossing},
      {compose, quotient_of(R"("expression":)" + max_of("2", kEps) + R"(,"exact_value":)" + negated("0.5")),
       refused_crossing},
      {compose, quotient_of(R"("expression":)" + power_of("4", "0.5") + R"(,"exact_value":0.5)"), refused_crossing},
      {compose, quotient_of(R"("expression":2,"exact_value":0.5)"), refused_crossing},
      // One that only may reach d, beside a readable exact value below d,
      // holds under the assumption of a denominator separated from zero.
      {compose, quotient_of(R"("expression":)" + kEps + R"(,"exact_value":0.5)"),
       verified + R"({"args":[)" + kEps + R"(,{"args":[{"args":[{"op":"Constant","value":-1},)" + kEps +
           R"(],"op":"MultiplyBounds"},{"op":"Constant","value":1}],"op":"AddBounds"}],"op":"DivideBounds"})"},
      {propagate, divide_over_exact(max_of("2", kEps), "0.5"),
       unresolved + constant("0") + " GRAPH_PROPAGATION_UNRESOLVED CUSTOM_COMPOSITION_CONTRACT_REQUIRED"},
      // An integer exponent beyond 64 bits keeps its digits in the bound
      // written, however it was written.
      {compose, R"("kernel_checked":true,)" + sum_of({power_of("1", "18446744073709551617")}),
       verified + R"({"args":[1,{"literal_text":"18446744073709551617","op":"Constant",)"
                  R"("value":1.8446744073709552e+19}],"op":"PowerBound"})"},
      {compose, R"("kernel_checked":true,)" + sum_of({power_of("1", R"({"value":18446744073709551617})")}),
       verified + R"({"args":[1,{"value":{"literal_text":"18446744073709551617","op":"Constant",)"
                  R"("value":1.8446744073709552e+19}}],"op":"PowerBound"})"},
      // A number below d stays verified.
      {compose, quotient_over("0.5"),
       verified + R"({"args":[{"op":"Constant","value":0.501},{"op":"Constant","value":0.5}],"op":"DivideBounds"})"},
      {compose, quotient_of(R"("expression":0.5)"), verified + half_over},
      // The graph's quotient answers alike.
      {propagate, divide_over(max_of("2", kEps)),
       unresolved + constant("0") + " GRAPH_PROPAGATION_UNRESOLVED CUSTOM_COMPOSITION_CONTRACT_REQUIRED"},
      {propagate, divide_over(kEps), unresolved + constant("0") + " DENOMINATOR_MAY_CROSS_ZERO"},
      // One cause stated as 1e308 and eps at one node: 2 max(1e308, eps) is
      // past every double, as 2 max(1e308, 3) is.
      {propagate, graph(x, R"("/":[)" + one_cause({"1e308", kEps}) + "]"),
       unresolved + R"({"args":[{"op":"Constant","value":2},{"args":[1e+308,)" + kEps +
           R"(],"op":"MaxBounds"}],"op":"MultiplyBounds"} BOUND_NOT_FINITE)"},
      {propagate, graph(x, R"("/":[)" + one_cause({"1e308", "3"}) + "]"),
       unresolved + R"({"op":"Constant","value":null} BOUND_NOT_FINITE)"},
      {propagate, graph(x, R"("/":[)" + one_cause({"1e300", kEps}) + "]"),
       verified + R"({"args":[{"op":"Constant","value":2},{"args":[1e+300,)" + kEps +
           R"(],"op":"MaxBounds"}],"op":"MultiplyBounds"})"},
      // One cause stated with different bounds anywhere in a graph is never
      // cancelled in it; stated with one bound throughout, it cancels.
      {propagate, difference_of_one_cause("0.125", "0.125", "0.5"), verified + constant("0.75")},
      {propagate, difference_of_one_cause("2", "2", "1"), verified + constant("5")},
      {propagate, difference_of_one_cause("1", "1", "1"), verified + constant("1")},
      {propagate, difference_of_one_cause("1", "1", ""), verified + constant("0")},
  };
  for (const MendRow& row : rows) {
    const std::string request = testing::kernel_request("C", row.operation, row.members);
    EXPECT_EQ(summary(row.operation, run_kernel(request.c_str())), row.expected) << request;
  }

  // An error analysis never counts a proof bound that states no magnitude
  // as 0: the known bound's size is untold and the component named.
  const std::string untold =
      "KERNEL_VERIFIED_BOUND TOTAL_ERROR_BOUND_UNRESOLVED TOLERANCE_NOT_SPECIFIED TOTAL_TOLERANCE_NOT_PROVEN " +
      constant("0") + R"( ["bound-approximation-t"])";
  for (const std::string& bound :
       {std::string("-2"), negated("2"), std::string(R"({"value":-2})"), negated(rss({"4"})), sum_bounds("0.1", "-1"),
        negated(sum_bounds("1", kEpsSquared)), quotient(kEps, "0"), product_of("-1", R"({"value":5})")}) {
    EXPECT_EQ(analysis_summary(analysis_of({{bound, ""}})), untold) << bound;
  }
  // A kernel-verified proof that states no bound at all states no
  // magnitude either: null, {} or none.
  const std::string stated_none = analysis_of({{"null", ""}});
  const std::string no_bound_at_all =
      "BOUND_UNRESOLVED TOTAL_ERROR_BOUND_UNRESOLVED TOLERANCE_NOT_SPECIFIED TOTAL_TOLERANCE_NOT_PROVEN " +
      constant("0") + R"( ["approximation-t","bound-approximation-t"])";
  for (const std::string& members :
       {stated_none, testing::replace_all(stated_none, R"("error_bound":{"bound":null})", R"("error_bound":{})"),
        testing::replace_all(stated_none, R"("error_bound":{"bound":null},)", "")}) {
    EXPECT_EQ(analysis_summary(members), no_bound_at_all) << members;
  }
  EXPECT_EQ(analysis_summary(analysis_of({{"0.25", ""}})),
            "KERNEL_VERIFIED_BOUND TOTAL_ERROR_BOUND_VERIFIED KNOWN_BOUND_WITHIN_TOLERANCE TOTAL_TOLERANCE_PROVEN " +
                constant("0.25") + " []");
}

}  // namespace
}  // namespace quorlin
