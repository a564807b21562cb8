// A reference for bounds of floating-point error: the code that an IR
// expression states, evaluated in binary64 as CPython evaluates it, and the
// formula it states, evaluated in MPFR at 512 bits, so that the error seen at
// a point is |code − formula| rounded up. Shared by the rounding-error tests
// and the benchmark that compares its bounds with the errors seen.
#pragma once

#include <mpfr.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "json/text.h"
#include "json/value.h"

namespace quorlin::testing::rounding_reference {

inline constexpr mpfr_prec_t kExactBits = 512;

// One input point: scalars, arrays (indexed from 1) and the indices of the
// sums being evaluated.
struct Point {
  std::map<std::string, double> scalars;
  std::map<std::string, std::vector<double>> arrays;
  std::map<std::string, long> indices;
};

class Exact {
 public:
  Exact() { mpfr_init2(value, kExactBits); }
  ~Exact() { mpfr_clear(value); }
  Exact(const Exact&) = delete;
  Exact& operator=(const Exact&) = delete;
  mpfr_t value;
};

inline const json::Value& arg(const json::Value& ir, std::size_t i) { return ir.get("args")->as_array()[i]; }
inline std::string op_of(const json::Value& ir) { return std::string(ir.get("op")->as_string().view()); }

inline long integer_of(const json::Value& ir, Point& point);

// The sum's bounds: first index, one past the last.
inline std::pair<long, long> sum_bounds(const json::Value& ir, Point& point) {
  const json::Value* domain = ir.get("index_domain");
  const long low = integer_of(*domain->get("lower"), point);
  if (const json::Value* upper = domain->get("upper_exclusive")) return {low, integer_of(*upper, point)};
  return {low, integer_of(*domain->get("upper"), point) + 1};
}

inline long integer_of(const json::Value& ir, Point& point) {
  const std::string op = op_of(ir);
  if (op == "Constant") return static_cast<long>(ir.get("value")->as_number().to_double());
  if (op == "FreeVariable" || op == "BoundVariable") {
    const std::string name(ir.get("name")->as_string().view());
    if (point.indices.count(name)) return point.indices[name];
    return static_cast<long>(point.scalars.at(name));
  }
  const long a = integer_of(arg(ir, 0), point), b = integer_of(arg(ir, 1), point);
  if (op == "Add") return a + b;
  if (op == "Subtract") return a - b;
  return a * b;
}

inline double variable(const json::Value& ir, Point& point) {
  const std::string name(ir.get("name")->as_string().view());
  if (point.indices.count(name)) return static_cast<double>(point.indices[name]);
  return point.scalars.at(name);
}

inline double element(const json::Value& ir, Point& point) {
  const long i = integer_of(ir.get("indices")->as_array()[0], point);
  return point.arrays.at(std::string(ir.get("name")->as_string().view())).at(static_cast<std::size_t>(i - 1));
}

inline double pairwise(const std::vector<double>& terms, std::size_t from, std::size_t to) {
  if (to - from == 1) return terms[from];
  const std::size_t mid = from + (to - from) / 2;
  return pairwise(terms, from, mid) + pairwise(terms, mid, to);
}

// How the code adds a sum's terms: folded left, pairwise, or folded left
// from the value written before it (a + Σ t_i as the loop s = a; s += t_i
// computes it).
enum class Order { LeftFold, Pairwise, FoldFromStart };

inline double fold(const json::Value& sum, double start, Point& point);

// Whether a Compare's relation holds of `sign`, the sign of left − right
// (-1, 0 or 1).
inline bool relation_holds(const json::Value& compare, int sign) {
  const std::string word(compare.get("comparison")->as_string().view());
  if (word == "LessThan") return sign < 0;
  if (word == "LessEqual") return sign <= 0;
  if (word == "GreaterThan") return sign > 0;
  if (word == "GreaterEqual") return sign >= 0;
  if (word == "Equal") return sign == 0;
  return sign != 0;
}

inline const json::Value& condition_of(const json::Value& ir) {
  const json::Value& condition = *ir.get("condition");
  const json::Value* wrapped = condition.get("expression");
  return wrapped ? *wrapped : condition;
}

// The code: each operation in binary64 as CPython computes it (x ** k by
// the C library's pow), a sum added in the given order.
inline double code_value(const json::Value& ir, Point& point, Order order) {
  const std::string op = op_of(ir);
  if (op == "Constant") return ir.get("value")->as_number().to_double();
  if (op == "FreeVariable" || op == "BoundVariable") return variable(ir, point);
  if (op == "IndexedValue") return element(ir, point);
  if (op == "FiniteSum") {
    const auto [low, high] = sum_bounds(ir, point);
    const std::string index(ir.get("bound_index")->as_string().view());
    std::vector<double> terms;
    for (long i = low; i < high; ++i) {
      point.indices[index] = i;
      terms.push_back(code_value(*ir.get("body"), point, order));
    }
    point.indices.erase(index);
    if (terms.empty()) return 0.0;
    if (order == Order::Pairwise) return pairwise(terms, 0, terms.size());
    double s = terms[0];
    for (std::size_t i = 1; i < terms.size(); ++i) s += terms[i];
    return s;
  }
  if (op == "Negate") return -code_value(arg(ir, 0), point, order);
  if (op == "IfThenElse") {
    const json::Value& compare = condition_of(ir);
    const double l = code_value(arg(compare, 0), point, order), r = code_value(arg(compare, 1), point, order);
    const bool holds = relation_holds(compare, l < r ? -1 : (l > r ? 1 : 0));
    return code_value(*ir.get(holds ? "then" : "else"), point, order);
  }
  if (op == "Maximum" || op == "Minimum") {
    // Python's max(a, b, ...) keeps the first unless a later one is larger;
    // min alike.
    double kept = code_value(arg(ir, 0), point, order);
    for (const json::Value& operand : ir.get("args")->as_array()) {
      const double b = code_value(operand, point, order);
      kept = op == "Maximum" ? (b > kept ? b : kept) : (b < kept ? b : kept);
    }
    return kept;
  }
  if (op == "FunctionCall") {
    const std::string name(ir.get("name")->as_string().view());
    const double x = code_value(arg(ir, 0), point, order);
    if (name == "log") return std::log(x);
    if (name == "log1p") return std::log1p(x);
    if (name == "exp") return std::exp(x);
    if (name == "cos") return std::cos(x);
    if (name == "sin") return std::sin(x);
    if (name == "abs") return std::fabs(x);
    return std::sqrt(x);
  }
  const json::Array& operands = ir.get("args")->as_array();
  if (operands.size() > 2) {
    // A sum or product of many terms written as one node: left to right,
    // as the code wrote it, whatever the order asked of sums over arrays.
    double s = code_value(operands[0], point, order);
    for (std::size_t i = 1; i < operands.size(); ++i) {
      const double t = code_value(operands[i], point, order);
      s = op == "Add" ? s + t : s * t;
    }
    return s;
  }
  const double a = code_value(arg(ir, 0), point, order);
  if (order == Order::FoldFromStart && op == "Add" && op_of(arg(ir, 1)) == "FiniteSum") {
    return fold(arg(ir, 1), a, point);
  }
  const double b = code_value(arg(ir, 1), point, order);
  if (op == "Add") return a + b;
  if (op == "Subtract") return a - b;
  if (op == "Multiply") return a * b;
  if (op == "Divide") return a / b;
  return std::pow(a, b);
}

// The terms of `sum` added one by one to `start`.
inline double fold(const json::Value& sum, double start, Point& point) {
  const auto [low, high] = sum_bounds(sum, point);
  const std::string index(sum.get("bound_index")->as_string().view());
  double s = start;
  for (long i = low; i < high; ++i) {
    point.indices[index] = i;
    s += code_value(*sum.get("body"), point, Order::FoldFromStart);
  }
  point.indices.erase(index);
  return s;
}

// The formula over the reals: literals as their texts say, every operation
// in MPFR at 512 bits.
inline void exact_value(mpfr_t out, const json::Value& ir, Point& point) {
  const std::string op = op_of(ir);
  if (op == "Constant") {
    if (const json::Value* text = ir.get("literal_text")) {
      mpfr_set_str(out, std::string(text->as_string().view()).c_str(), 10, MPFR_RNDN);
    } else {
      mpfr_set_d(out, ir.get("value")->as_number().to_double(), MPFR_RNDN);
    }
    return;
  }
  if (op == "FreeVariable" || op == "BoundVariable") return void(mpfr_set_d(out, variable(ir, point), MPFR_RNDN));
  if (op == "IndexedValue") return void(mpfr_set_d(out, element(ir, point), MPFR_RNDN));
  if (op == "FiniteSum") {
    const auto [low, high] = sum_bounds(ir, point);
    const std::string index(ir.get("bound_index")->as_string().view());
    Exact term;
    mpfr_set_zero(out, 1);
    for (long i = low; i < high; ++i) {
      point.indices[index] = i;
      exact_value(term.value, *ir.get("body"), point);
      mpfr_add(out, out, term.value, MPFR_RNDN);
    }
    point.indices.erase(index);
    return;
  }
  if (op == "IfThenElse") {
    const json::Value& compare = condition_of(ir);
    Exact l, r;
    exact_value(l.value, arg(compare, 0), point);
    exact_value(r.value, arg(compare, 1), point);
    const int sign = mpfr_cmp(l.value, r.value);
    return exact_value(out, *ir.get(relation_holds(compare, sign < 0 ? -1 : (sign > 0 ? 1 : 0)) ? "then" : "else"),
                       point);
  }
  Exact a;
  exact_value(a.value, arg(ir, 0), point);
  if (op == "Maximum" || op == "Minimum") {
    Exact b;
    mpfr_set(out, a.value, MPFR_RNDN);
    for (const json::Value& operand : ir.get("args")->as_array()) {
      exact_value(b.value, operand, point);
      const int sign = mpfr_cmp(b.value, out);
      if (op == "Maximum" ? sign > 0 : sign < 0) mpfr_set(out, b.value, MPFR_RNDN);
    }
    return;
  }
  if (const json::Array& operands = ir.get("args")->as_array(); operands.size() > 2) {
    Exact term;
    mpfr_set(out, a.value, MPFR_RNDN);
    for (std::size_t i = 1; i < operands.size(); ++i) {
      exact_value(term.value, operands[i], point);
      if (op == "Add") {
        mpfr_add(out, out, term.value, MPFR_RNDN);
      } else {
        mpfr_mul(out, out, term.value, MPFR_RNDN);
      }
    }
    return;
  }
  if (op == "Negate") return void(mpfr_neg(out, a.value, MPFR_RNDN));
  if (op == "FunctionCall") {
    const std::string name(ir.get("name")->as_string().view());
    if (name == "log") return void(mpfr_log(out, a.value, MPFR_RNDN));
    if (name == "log1p") return void(mpfr_log1p(out, a.value, MPFR_RNDN));
    if (name == "exp") return void(mpfr_exp(out, a.value, MPFR_RNDN));
    if (name == "cos") return void(mpfr_cos(out, a.value, MPFR_RNDN));
    if (name == "sin") return void(mpfr_sin(out, a.value, MPFR_RNDN));
    if (name == "abs") return void(mpfr_abs(out, a.value, MPFR_RNDN));
    return void(mpfr_sqrt(out, a.value, MPFR_RNDN));
  }
  Exact b;
  exact_value(b.value, arg(ir, 1), point);
  if (op == "Add") return void(mpfr_add(out, a.value, b.value, MPFR_RNDN));
  if (op == "Subtract") return void(mpfr_sub(out, a.value, b.value, MPFR_RNDN));
  if (op == "Multiply") return void(mpfr_mul(out, a.value, b.value, MPFR_RNDN));
  if (op == "Divide") return void(mpfr_div(out, a.value, b.value, MPFR_RNDN));
  mpfr_pow(out, a.value, b.value, MPFR_RNDN);
}

// |code − formula| at the point, rounded up.
inline double error_at(const json::Value& ir, Point& point, Order order) {
  Exact exact, computed;
  exact_value(exact.value, ir, point);
  mpfr_set_d(computed.value, code_value(ir, point, order), MPFR_RNDN);
  mpfr_sub(computed.value, computed.value, exact.value, MPFR_RNDN);
  mpfr_abs(computed.value, computed.value, MPFR_RNDN);
  return mpfr_get_d(computed.value, MPFR_RNDU);
}

// |code − formula| / |formula| at the point, rounded up (infinite where the
// formula is 0).
inline double relative_error_at(const json::Value& ir, Point& point, Order order) {
  Exact exact, computed;
  exact_value(exact.value, ir, point);
  mpfr_set_d(computed.value, code_value(ir, point, order), MPFR_RNDN);
  mpfr_sub(computed.value, computed.value, exact.value, MPFR_RNDN);
  mpfr_div(computed.value, computed.value, exact.value, MPFR_RNDN);
  mpfr_abs(computed.value, computed.value, MPFR_RNDN);
  return mpfr_get_d(computed.value, MPFR_RNDU);
}

// Builders of the IR the tables write.
inline const std::string kX = R"({"op":"FreeVariable","name":"x"})";
inline const std::string kXi = R"({"op":"IndexedValue","name":"x","indices":[{"op":"BoundVariable","name":"i"}]})";

inline std::string node(const std::string& op, const std::string& a, const std::string& b) {
  return R"({"op":")" + op + R"(","args":[)" + a + "," + b + "]}";
}
// An operation of any number of operands, written as one node.
inline std::string many(const std::string& op, const std::vector<std::string>& operands) {
  std::string out = R"({"op":")" + op + R"(","args":[)";
  for (std::size_t i = 0; i < operands.size(); ++i) out += (i > 0 ? "," : "") + operands[i];
  return out + "]}";
}
inline std::string call(const std::string& name, const std::string& a) {
  return R"({"op":"FunctionCall","name":")" + name + R"(","args":[)" + a + "]}";
}
inline std::string constant(const std::string& value) { return R"({"op":"Constant","value":)" + value + "}"; }
inline std::string sum(const std::string& body) {
  return R"({"op":"FiniteSum","bound_index":"i","index_domain":{"lower":{"op":"Constant","value":1},)"
         R"("upper_exclusive":{"op":"Add","args":[{"op":"FreeVariable","name":"n"},{"op":"Constant","value":1}]}},)"
         R"("body":)" + body + "}";
}
inline const std::string kN = R"({"op":"FreeVariable","name":"n"})";


}  // namespace quorlin::testing::rounding_reference
