// The bound of code's floating-point error on the classic benchmarks of the
// field (FPBench's rigid-body, turbine, Doppler, Verhulst, predator-prey,
// jet-engine and carbon-gas formulas over their published input boxes),
// through BUILD_ERROR_ANALYSIS's "ranges": the time of one bound, the bound,
// the largest error seen at 20,000 random points of the box and its corners
// (the code in binary64 against the formula in MPFR at 512 bits), and their
// ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "interval/elementary.h"
#include "json/text.h"
#include "kernel/dispatcher.h"
#include "rounding_reference.h"

namespace {

using namespace quorlin;
using namespace quorlin::testing::rounding_reference;

std::string var(const std::string& name) { return R"({"op":"FreeVariable","name":")" + name + "\"}"; }
// A literal no double holds, as Python reads it: the double and its text.
std::string decimal(const std::string& text) {
  return R"({"op":"Constant","value":)" + json::to_compact(json::Value(std::stod(text))) + R"(,"literal_text":")" +
         text + "\"}";
}
std::string add(const std::string& a, const std::string& b) { return node("Add", a, b); }
std::string sub(const std::string& a, const std::string& b) { return node("Subtract", a, b); }
std::string mul(const std::string& a, const std::string& b) { return node("Multiply", a, b); }
std::string dvd(const std::string& a, const std::string& b) { return node("Divide", a, b); }
std::string neg(const std::string& a) { return R"({"op":"Negate","args":[)" + a + "]}"; }

struct Variable {
  std::string name;
  double lower;
  double upper;
};

struct Formula {
  const char* name;
  std::string ir;
  std::vector<Variable> box;
};

std::vector<Formula> formulas() {
  const std::string x1 = var("x1"), x2 = var("x2"), x3 = var("x3");
  const std::vector<Variable> rigid = {{"x1", -15, 15}, {"x2", -15, 15}, {"x3", -15, 15}};
  // -x1*x2 - 2*x2*x3 - x1 - x3
  const std::string rigid1 = sub(sub(sub(mul(neg(x1), x2), mul(mul(constant("2"), x2), x3)), x1), x3);
  // 2*x1*x2*x3 + 3*x3*x3 - x2*x1*x2*x3 + 3*x3*x3 - x2
  const std::string rigid2 =
      sub(add(sub(add(mul(mul(mul(constant("2"), x1), x2), x3), mul(mul(constant("3"), x3), x3)),
                  mul(mul(mul(x2, x1), x2), x3)),
              mul(mul(constant("3"), x3), x3)),
          x2);
  const std::string v = var("v"), w = var("w"), r = var("r");
  const std::vector<Variable> turbine = {{"v", -4.5, -0.3}, {"w", 0.4, 0.9}, {"r", 3.8, 7.8}};
  const std::string wwrr = mul(mul(mul(w, w), r), r);
  // 3 + 2/(r*r) - 0.125*(3 - 2*v)*(w*w*r*r)/(1 - v) - 4.5
  const std::string turbine1 =
      sub(sub(add(constant("3"), dvd(constant("2"), mul(r, r))),
              dvd(mul(mul(constant("0.125"), sub(constant("3"), mul(constant("2"), v))), wwrr),
                  sub(constant("1"), v))),
          constant("4.5"));
  // 6*v - 0.5*v*(w*w*r*r)/(1 - v) - 2.5
  const std::string turbine2 =
      sub(sub(mul(constant("6"), v), dvd(mul(mul(constant("0.5"), v), wwrr), sub(constant("1"), v))),
          constant("2.5"));
  // 3 - 2/(r*r) - 0.125*(1 + 2*v)*(w*w*r*r)/(1 - v) - 0.5
  const std::string turbine3 =
      sub(sub(sub(constant("3"), dvd(constant("2"), mul(r, r))),
              dvd(mul(mul(constant("0.125"), add(constant("1"), mul(constant("2"), v))), wwrr),
                  sub(constant("1"), v))),
          constant("0.5"));
  const std::string u = var("u"), t = var("T");
  // t1 = 331.4 + 0.6*T; (-t1*v) / ((t1 + u)*(t1 + u))
  const std::string t1 = add(decimal("331.4"), mul(decimal("0.6"), t));
  const std::string doppler = dvd(mul(neg(t1), v), mul(add(t1, u), add(t1, u)));
  const std::string x = var("x");
  // r*x / (1 + x/K), r = 4, K = 1.11
  const std::string verhulst = dvd(mul(constant("4.0"), x), add(constant("1"), dvd(x, decimal("1.11"))));
  // r*x*x / (1 + (x/K)*(x/K))
  const std::string predator = dvd(mul(mul(constant("4.0"), x), x),
                                   add(constant("1"), mul(dvd(x, decimal("1.11")), dvd(x, decimal("1.11")))));
  // The jet engine, its temporaries inlined as the extraction inlines them.
  const std::string x1x1 = mul(x1, x1);
  const std::string tt = sub(add(mul(mul(constant("3"), x1), x1), mul(constant("2"), x2)), x1);
  const std::string ts = sub(sub(mul(mul(constant("3"), x1), x1), mul(constant("2"), x2)), x1);
  const std::string d = add(x1x1, constant("1"));
  const std::string s = dvd(tt, d);
  const std::string ss = dvd(ts, d);
  const std::string inner = add(mul(mul(mul(constant("2"), x1), s), sub(s, constant("3"))),
                                mul(x1x1, sub(mul(constant("4"), s), constant("6"))));
  const std::string jet =
      add(x1, add(add(add(add(mul(inner, d), mul(mul(mul(constant("3"), x1), x1), s)), mul(mul(x1, x1), x1)), x1),
                  mul(constant("3"), ss)));
  // (p + a*(n/v)*(n/v))*(v - n*b) - k*n*t with p = 3.5e7, a = 0.401,
  // b = 42.7e-6, t = 300, n = 1000, k = 1.3806503e-23.
  const std::string nv = dvd(constant("1000"), v);
  const std::string carbon =
      sub(mul(add(constant("35000000.0"), mul(mul(decimal("0.401"), nv), nv)),
              sub(v, mul(constant("1000"), decimal("42.7e-6")))),
          mul(mul(decimal("1.3806503e-23"), constant("1000")), constant("300")));
  return {
      {"rigidBody1", rigid1, rigid},
      {"rigidBody2", rigid2, rigid},
      {"turbine1", turbine1, turbine},
      {"turbine2", turbine2, turbine},
      {"turbine3", turbine3, turbine},
      {"doppler1", doppler, {{"u", -100, 100}, {"v", 20, 20000}, {"T", -30, 50}}},
      {"doppler2", doppler, {{"u", -125, 125}, {"v", 15, 25000}, {"T", -40, 60}}},
      {"doppler3", doppler, {{"u", -30, 120}, {"v", 320, 20300}, {"T", -50, 30}}},
      {"verhulst", verhulst, {{"x", 0.1, 0.3}}},
      {"predatorPrey", predator, {{"x", 0.1, 0.3}}},
      {"jetEngine", jet, {{"x1", -5, 5}, {"x2", -20, 5}}},
      {"carbonGas", carbon, {{"v", 0.1, 0.5}}},
  };
}

std::string request(const Formula& formula) {
  std::string ranges = "{";
  for (const Variable& v : formula.box) {
    if (ranges.size() > 1) ranges += ",";
    ranges += "\"" + v.name + "\":[" + json::to_compact(json::Value(v.lower)) + "," +
              json::to_compact(json::Value(v.upper)) + "]";
  }
  ranges += "}";
  return R"({"kernel":"C","operation":"BUILD_ERROR_ANALYSIS","output":"u","theory_ir":)" + formula.ir +
         R"(,"implementation_ir":)" + formula.ir +
         R"(,"comparison_relation":"EXACT_EQUAL","comparison":{"match":true},"ranges":)" + ranges + "}";
}

// The largest error seen at the box's corners and 20,000 random points.
double largest_error_seen(const Formula& formula) {
  const json::Value ir = json::parse(formula.ir);
  std::mt19937_64 random(20261217);
  const std::size_t dimensions = formula.box.size();
  double largest = 0;
  const std::size_t corners = std::size_t{1} << dimensions;
  for (std::size_t sample = 0; sample < corners + 20000; ++sample) {
    Point point;
    for (std::size_t d = 0; d < dimensions; ++d) {
      const Variable& v = formula.box[d];
      if (sample < corners) {
        point.scalars[v.name] = (sample >> d) & 1 ? v.upper : v.lower;
      } else {
        std::uniform_real_distribution<double> uniform(v.lower, v.upper);
        point.scalars[v.name] = uniform(random);
      }
    }
    largest = std::max(largest, error_at(ir, point, Order::LeftFold));
  }
  return largest;
}

void BM_RoundingErrorBound(benchmark::State& state) {
  const Formula formula = formulas()[static_cast<std::size_t>(state.range(0))];
  const json::Value parsed = json::parse(request(formula));
  double bound = 0;
  for (auto _ : state) {
    interval::MpfrCallScope scope;
    const json::Value response = kernel::execute_kernel(parsed);
    bound = response.get("result")->get("floating_point_error")->get("parameters")->get("absolute_bound")
                ->as_number().to_double();
    benchmark::DoNotOptimize(bound);
  }
  const double seen = largest_error_seen(formula);
  state.SetLabel(formula.name);
  state.counters["bound"] = bound;
  state.counters["largest_seen"] = seen;
  state.counters["ratio"] = seen > 0 ? bound / seen : 0;
}
BENCHMARK(BM_RoundingErrorBound)->DenseRange(0, 11)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
