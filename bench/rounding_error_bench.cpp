// The bound of code's floating-point error on the 22 classic benchmarks of
// the field (FPBench's rigid-body, turbine, Doppler, Verhulst,
// predator-prey, jet-engine, carbon-gas, sine, square-root, Kepler,
// Himmelblau and B-spline formulas over their published input boxes),
// through BUILD_ERROR_ANALYSIS's "ranges": the time of one bound, the bound,
// the largest error seen at 20,000 random points of the box and its corners
// then raised by a hill-climb from the worst of them (the code in binary64
// against the formula in MPFR at 512 bits), their ratio, and, where Gappa is
// installed, Gappa's bound without hints for the same code and formula
// (every operation rounded to nearest binary64, decimal literals read as
// their doubles) and the bound's ratio to it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>
#include <utility>

#include "interval/elementary.h"
#include "json/text.h"
#include "kernel/dispatcher.h"

#include "classic_benchmarks.h"
#include "rounding_reference.h"

namespace {

using namespace quorlin;
using namespace quorlin::testing::rounding_reference;
using namespace quorlin::testing::classic_benchmarks;

std::string request(const std::string& ir, const std::string& ranges) {
  return R"({"kernel":"C","operation":"BUILD_ERROR_ANALYSIS","output":"u","theory_ir":)" + ir +
         R"(,"implementation_ir":)" + ir +
         R"(,"comparison_relation":"EXACT_EQUAL","comparison":{"match":true},"ranges":)" + ranges + "}";
}

std::string request(const Formula& formula) {
  std::string ranges = "{";
  for (const Variable& v : formula.box) {
    if (ranges.size() > 1) ranges += ",";
    ranges += "\"" + v.name + "\":[" + json::to_compact(json::Value(v.lower)) + "," +
              json::to_compact(json::Value(v.upper)) + "]";
  }
  ranges += "}";
  return request(formula.ir, ranges);
}

// What one bound's record says: the bound, and of its search the sub-boxes,
// whether it converged and the largest enclosure at a point.
struct Answer {
  double bound = 0;
  double boxes = 0;
  double at_a_point = 0;
  bool complete = false;
};

Answer bound_once(const json::Value& parsed) {
  interval::MpfrCallScope scope;
  const json::Value response = kernel::execute_kernel(parsed);
  const json::Value* parameters = response.get("result")->get("floating_point_error")->get("parameters");
  const json::Value* search = parameters->get("search");
  return {parameters->get("absolute_bound")->as_number().to_double(),
          search->get("boxes")->as_number().to_double(),
          search->get("largest_at_a_point")->as_number().to_double(), search->get("complete")->as_bool()};
}

// The largest error seen at the box's corners and 20,000 random points,
// then raised by a hill-climb from the worst of them: each step moves one
// point by a random amount of a random scale, from a tenth of the box's
// width down to a few ulps, and keeps the move where the error grows.
double largest_error_seen(const Formula& formula) {
  const json::Value ir = json::parse(formula.ir);
  std::mt19937_64 random(20261217);
  const std::size_t dimensions = formula.box.size();
  std::vector<std::pair<double, Point>> seen;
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
    const double error = error_at(ir, point, Order::LeftFold);
    seen.emplace_back(error, std::move(point));
  }
  constexpr std::size_t kClimbs = 8;
  constexpr int kSteps = 400;
  std::partial_sort(seen.begin(), seen.begin() + kClimbs, seen.end(),
                    [](const auto& a, const auto& b) { return a.first > b.first; });
  double largest = seen.front().first;
  std::uniform_int_distribution<int> scale(4, 50);
  for (std::size_t climb = 0; climb < kClimbs; ++climb) {
    auto [error, point] = seen[climb];
    for (int step = 0; step < kSteps; ++step) {
      Point moved = point;
      const Variable& v = formula.box[random() % dimensions];
      const double width = std::ldexp(v.upper - v.lower, -scale(random));
      std::uniform_real_distribution<double> offset(-width, width);
      moved.scalars[v.name] = std::clamp(point.scalars[v.name] + offset(random), v.lower, v.upper);
      const double moved_error = error_at(ir, moved, Order::LeftFold);
      if (moved_error > error) {
        error = moved_error;
        point = std::move(moved);
      }
    }
    largest = std::max(largest, error);
  }
  return largest;
}

// The formula as Gappa reads it, every operation written in parentheses: a
// decimal literal as its text, rounded to its double where `rounded` (the
// code's), exact otherwise (the formula's).
std::string gappa_expression(const json::Value& ir, bool rounded) {
  const std::string op = op_of(ir);
  if (op == "FreeVariable") return std::string(ir.get("name")->as_string().view());
  if (op == "Constant") {
    if (const json::Value* text = ir.get("literal_text")) {
      const std::string written(text->as_string().view());
      return rounded ? "rnd(" + written + ")" : "(" + written + ")";
    }
    char printed[40];
    std::snprintf(printed, sizeof printed, "%.17g", ir.get("value")->as_number().to_double());
    return std::string("(") + printed + ")";
  }
  if (op == "Negate") return "(-" + gappa_expression(arg(ir, 0), rounded) + ")";
  const char* sign = op == "Add" ? " + " : op == "Subtract" ? " - " : op == "Multiply" ? " * " : " / ";
  return "(" + gappa_expression(arg(ir, 0), rounded) + sign + gappa_expression(arg(ir, 1), rounded) + ")";
}

// Gappa's bound of |code - formula| without hints, or 0 where Gappa is not
// installed or gives none.
double gappa_bound(const Formula& formula) {
  const json::Value ir = json::parse(formula.ir);
  std::string script = "@rnd = float<ieee_64, ne>;\n";
  std::string box;
  for (const Variable& v : formula.box) {
    script += v.name + " = rnd(" + v.name + "_);\n";
    if (!box.empty()) box += " /\\ ";
    char range[96];
    std::snprintf(range, sizeof range, " in [%.17g, %.17g]", v.lower, v.upper);
    box += v.name + range;
  }
  script += "z rnd= " + gappa_expression(ir, true) + ";\n";
  script += "Mz = " + gappa_expression(ir, false) + ";\n";
  script += "{ " + box + " -> |z - Mz| in ? }\n";
  char path[] = "/tmp/rounding_error_bench_XXXXXX";
  const int descriptor = mkstemp(path);
  if (descriptor < 0) return 0;
  close(descriptor);
  std::ofstream(path) << script;
  std::string output;
  if (FILE* run = popen(("gappa < " + std::string(path) + " 2>&1").c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, run)) output += buffer;
    pclose(run);
  }
  std::remove(path);
  // "|z - Mz| in [0, 15b-46 {2.13163e-13, 2^(-42.0931)}]": the upper end's
  // decimal, six digits, rounded up by one in its last place.
  const std::size_t found = output.find("|z - Mz| in [");
  const std::size_t brace = output.find('{', found);
  if (found == std::string::npos || brace == std::string::npos) return 0;
  const double upper = std::strtod(output.c_str() + brace + 1, nullptr);
  return upper * (1 + 1e-5);
}

void BM_RoundingErrorBound(benchmark::State& state) {
  const Formula formula = formulas()[static_cast<std::size_t>(state.range(0))];
  const json::Value parsed = json::parse(request(formula));
  Answer answer;
  for (auto _ : state) {
    answer = bound_once(parsed);
    benchmark::DoNotOptimize(answer);
  }
  const double seen = largest_error_seen(formula);
  const double gappa = gappa_bound(formula);
  state.SetLabel(formula.name);
  state.counters["bound"] = answer.bound;
  state.counters["largest_seen"] = seen;
  state.counters["ratio"] = seen > 0 ? answer.bound / seen : 0;
  state.counters["gappa"] = gappa;
  state.counters["to_gappa"] = gappa > 0 ? answer.bound / gappa : 0;
  state.counters["boxes"] = answer.boxes;
  state.counters["complete"] = answer.complete ? 1 : 0;
  state.counters["point_ratio"] = seen > 0 ? answer.at_a_point / seen : 0;
}
BENCHMARK(BM_RoundingErrorBound)->DenseRange(0, 21)->Unit(benchmark::kMillisecond)->Iterations(1);

// Code whose search the work budget ends, one kind of operation each, so
// that the budget's cost in time shows for each: a polynomial of about 400
// operations in three variables, a sum of 80 sines and exponentials, 40
// powers x^y of a computed exponent, and compound interest P·(1 + r/12)^360.
std::vector<std::pair<std::string, std::string>> budget_cases() {
  const std::string x = var("x1"), y = var("x2"), z = var("x3");
  std::vector<std::string> terms;
  for (int k = 0; k < 100; ++k) {
    const std::string c = constant(std::to_string(k % 7 + 1));
    terms.push_back(mul(mul(mul(c, k % 2 ? x : y), k % 3 ? y : z), k % 5 ? z : x));
  }
  std::vector<std::string> functions;
  for (int k = 0; k < 40; ++k) {
    functions.push_back(call("sin", mul(constant(std::to_string(k + 1)), x)));
    functions.push_back(call("exp", mul(constant("0.5"), add(y, constant(std::to_string(k))))));
  }
  std::vector<std::string> powers;
  for (int k = 0; k < 40; ++k) powers.push_back(node("Power", add(x, constant(std::to_string(k + 1))), y));
  const std::string interest =
      mul(var("P"), node("Power", add(constant("1"), dvd(var("r"), constant("12"))), constant("360")));
  const std::string cube = R"({"x1":[-2,2],"x2":[-2,2],"x3":[-2,2]})";
  return {{many("Add", terms), cube},
          {many("Add", functions), R"({"x1":[-3,3],"x2":[-1,1]})"},
          {many("Add", powers), R"({"x1":[0.5,2],"x2":[-2,2]})"},
          {interest, R"({"P":[1,1e6],"r":[0.001,0.2]})"}};
}

void BM_RoundingErrorBudget(benchmark::State& state) {
  const auto [ir, ranges] = budget_cases()[static_cast<std::size_t>(state.range(0))];
  const json::Value parsed = json::parse(request(ir, ranges));
  Answer answer;
  for (auto _ : state) {
    answer = bound_once(parsed);
    benchmark::DoNotOptimize(answer);
  }
  state.counters["bound"] = answer.bound;
  state.counters["boxes"] = answer.boxes;
  state.counters["complete"] = answer.complete ? 1 : 0;
}
BENCHMARK(BM_RoundingErrorBudget)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
