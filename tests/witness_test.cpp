// The witness search of qz_verify_pair through the C interface: sums and
// indexed values evaluated at counts and sequences, points tried until both
// sides have a value, the diagnostics that say why no point told a pair
// apart, and the special functions the evaluator computes. Every witness is
// checked against an evaluation of its own at 100 digits.
#include <gtest/gtest.h>

#include <boost/math/constants/constants.hpp>
#include <boost/multiprecision/cpp_bin_float.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "exact_rational.h"
#include "harness.h"
#include "json/text.h"
#include "quorlin.h"

namespace {

namespace json = quorlin::json;
using quorlin::testing::Context;
using quorlin::testing::Formula;
using quorlin::testing::Function;
using quorlin::testing::last_error;
using quorlin::testing::Result;
using quorlin::testing::take;
using Reference = boost::multiprecision::cpp_bin_float_100;

// ---- Reading and verifying pairs -------------------------------------------

// A side is TeX after "tex:", else JSON IR.
struct Verdict {
  QZ_Status status = QZ_STATUS_OK;
  json::Value result;
  std::string text;
};

Verdict verify(const std::string& theory, const std::string& implementation) {
  Context context(qz_context_create());
  const auto read = [&](const std::string& side) {
    return side.starts_with("tex:") ? qz_formula_from_tex(context.get(), side.substr(4).c_str())
                                    : qz_formula_from_json(context.get(), side.c_str());
  };
  Formula left(read(theory));
  Formula right(read(implementation));
  Verdict verdict;
  if (!left || !right) {
    ADD_FAILURE() << theory << " | " << implementation << ": " << last_error(context.get());
    return verdict;
  }
  Result result(qz_verify_pair(context.get(), left.get(), right.get()));
  verdict.status = qz_result_status(result.get());
  verdict.text = take(qz_result_to_json(result.get()));
  verdict.result = json::parse(verdict.text);
  return verdict;
}

const json::Value& witness_of(const Verdict& verdict) { return verdict.result.get("evidence")->as_array().at(1); }

std::string diagnostic_of(const Verdict& verdict) {
  const json::Array& diagnostics = verdict.result.get("diagnostics")->as_array();
  if (diagnostics.size() == 1) return std::string(diagnostics.front().as_string());
  return "<" + json::to_compact(*verdict.result.get("diagnostics")) + ">";
}

// ---- An evaluation of its own, at 100 digits ---------------------------------

Reference reference_of(const json::Number& number) {
  const quorlin::testing::Rational exact = quorlin::testing::exact(number);
  return Reference(boost::multiprecision::numerator(exact)) / Reference(boost::multiprecision::denominator(exact));
}

bool is_integer(const Reference& x) { return boost::multiprecision::trunc(x) == x; }

// The value of an IR expression at a witness's point, as the formula
// denotes it: the literal's text where one is kept, sums over their integer
// ranges, x_k the k-th number of x's array. None where it has no real value.
class ReferenceEvaluation {
 public:
  explicit ReferenceEvaluation(const json::Value& point) : point_(point) {}

  std::optional<Reference> value(const json::Value& e) {
    const json::Object& node = e.as_object();
    const std::string op = node.find_string("op") ? std::string(*node.find_string("op")) : "";
    const auto operand = [&](std::size_t n) { return value(node.find("args")->as_array().at(n)); };
    if (op == "Constant") {
      const json::Value& constant = *node.find("value");
      if (constant.is_string()) return boost::math::constants::pi<Reference>();
      if (const json::String* text = node.find_string("literal_text")) return Reference(std::string(*text));
      return reference_of(constant.as_number());
    }
    if (op == "FreeVariable" || op == "BoundVariable") {
      const std::string name(*node.find_string("name"));
      if (auto found = indices_.find(name); found != indices_.end() && !found->second.empty()) return found->second.back();
      return reference_of(point_.get(name)->as_number());
    }
    if (op == "IndexedValue") {
      const std::optional<Reference> k = value(node.find("indices")->as_array().at(0));
      return reference_of(point_.get(*node.find_string("name"))->as_array().at(k->convert_to<std::size_t>()).as_number());
    }
    if (op == "FiniteSum" || op == "FiniteProduct") {
      const json::Value& domain = *node.find("index_domain");
      const std::optional<Reference> lower = value(*domain.get("lower"));
      const std::optional<Reference> end = value(*domain.get("upper_exclusive"));
      if (!lower || !end || !is_integer(*lower) || !is_integer(*end)) return std::nullopt;
      const bool sum = op == "FiniteSum";
      Reference total = sum ? 0 : 1;
      std::vector<Reference>& index = indices_[std::string(*node.find_string("bound_index"))];
      for (Reference k = *lower; k < *end; k += 1) {
        index.push_back(k);
        const std::optional<Reference> term = value(*node.find("body"));
        index.pop_back();
        if (!term) return std::nullopt;
        total = sum ? total + *term : total * *term;
      }
      return total;
    }
    if (op == "Negate") {
      const std::optional<Reference> x = operand(0);
      return x ? std::optional<Reference>(-*x) : std::nullopt;
    }
    if (op == "FunctionCall") return function(std::string(*node.find_string("name")), operand(0));
    if (op == "IfThenElse") {
      const std::optional<bool> taken = condition(*node.find("condition"));
      if (!taken) return std::nullopt;
      return value(*node.find(*taken ? "then" : "else"));
    }
    if (op == "Abs") {
      const std::optional<Reference> x = operand(0);
      return x ? std::optional<Reference>(abs(*x)) : std::nullopt;
    }
    const std::optional<Reference> x = operand(0);
    const std::optional<Reference> y = operand(1);
    if (!x || !y) return std::nullopt;
    if (op == "Add") return *x + *y;
    if (op == "Subtract") return *x - *y;
    if (op == "Multiply") return *x * *y;
    if (op == "Divide") return *y == 0 ? std::nullopt : std::optional<Reference>(*x / *y);
    if (op == "Minimum") return *x < *y ? *x : *y;
    if (op == "Maximum") return *x > *y ? *x : *y;
    if (op == "Power") {
      if (is_integer(*y) && (*x != 0 || *y >= 0)) return Reference(boost::multiprecision::pow(*x, *y));
      if (*x > 0) return Reference(boost::multiprecision::pow(*x, *y));
      if (*x == 0 && *y > 0) return Reference(0);
      return std::nullopt;
    }
    ADD_FAILURE() << "no reference for " << op;
    return std::nullopt;
  }

  // Whether a branch's condition holds: a comparison, or a connective of
  // comparisons.
  std::optional<bool> condition(const json::Value& e) {
    const json::Object& node = e.as_object();
    const std::string op(*node.find_string("op"));
    const json::Array& args = node.find("args")->as_array();
    if (op == "LogicalAnd" || op == "LogicalOr" || op == "LogicalNot") {
      std::vector<bool> operands;
      for (const json::Value& arg : args) {
        const std::optional<bool> holds = condition(arg);
        if (!holds) return std::nullopt;
        operands.push_back(*holds);
      }
      if (op == "LogicalNot") return !operands.at(0);
      const bool all = std::all_of(operands.begin(), operands.end(), [](bool b) { return b; });
      const bool any = std::any_of(operands.begin(), operands.end(), [](bool b) { return b; });
      return op == "LogicalAnd" ? all : any;
    }
    EXPECT_EQ(op, "Compare");
    const std::optional<Reference> x = value(args.at(0));
    const std::optional<Reference> y = value(args.at(1));
    if (!x || !y) return std::nullopt;
    const std::string comparison(*node.find_string("comparison"));
    if (comparison == "LessThan") return *x < *y;
    if (comparison == "LessEqual") return *x <= *y;
    if (comparison == "GreaterThan") return *x > *y;
    if (comparison == "GreaterEqual") return *x >= *y;
    if (comparison == "Equal") return *x == *y;
    return *x != *y;
  }

 private:
  static std::optional<Reference> function(const std::string& name, const std::optional<Reference>& x) {
    if (!x) return std::nullopt;
    const bool pole = *x <= 0 && is_integer(*x);
    if (name == "sqrt") return *x < 0 ? std::nullopt : std::optional<Reference>(sqrt(*x));
    if (name == "log") return *x <= 0 ? std::nullopt : std::optional<Reference>(log(*x));
    if (name == "exp") return Reference(exp(*x));
    if (name == "sin") return Reference(sin(*x));
    if (name == "cos") return Reference(cos(*x));
    if (name == "tanh") return Reference(tanh(*x));
    if (name == "abs") return Reference(abs(*x));
    if (name == "floor") return Reference(floor(*x));
    if (name == "log1p") return *x <= -1 ? std::nullopt : std::optional<Reference>(log1p(*x));
    if (name == "expm1") return Reference(expm1(*x));
    if (name == "erf") return Reference(erf(*x));
    if (name == "erfc") return Reference(erfc(*x));
    if (name == "gamma") return pole ? std::nullopt : std::optional<Reference>(tgamma(*x));
    if (name == "lgamma") return pole ? std::nullopt : std::optional<Reference>(lgamma(*x));
    ADD_FAILURE() << "no reference for " << name;
    return std::nullopt;
  }

  const json::Value& point_;
  std::map<std::string, std::vector<Reference>> indices_;
};

// The IR a side was read into.
json::Value ir_of(const Verdict& verdict, const char* side) { return *verdict.result.get(side)->get("ir"); }

// Whether a witness's value holds the reference: between its bounds (with
// room for the reference's own last digits), equal to its "exact" rational
// when it has one.
bool holds(const json::Value& written, const Reference& value) {
  const Reference room = Reference("1e-80") * (1 + abs(value));
  if (const json::Value* exact = written.get("exact")) {
    const std::string text = exact->as_string();
    const std::size_t slash = text.find('/');
    const Reference rational = slash == std::string::npos
                                   ? Reference(text)
                                   : Reference(text.substr(0, slash)) / Reference(text.substr(slash + 1));
    if (abs(rational - value) > room) return false;
  }
  return reference_of(written.get("lower")->as_number()) <= value + room &&
         value - room <= reference_of(written.get("upper")->as_number());
}

// A DIVERGED verdict's witness holds: both sides have the values it names
// at its point, and those differ.
void expect_witness_holds(const Verdict& verdict, const std::string& why) {
  ASSERT_EQ(verdict.status, QZ_STATUS_DIVERGED) << why << "\n" << verdict.text;
  const json::Value& witness = witness_of(verdict);
  EXPECT_EQ(witness.get("kind")->as_string(), "POINT_EVALUATION_WITNESS");
  ReferenceEvaluation evaluation(*witness.get("point"));
  const std::optional<Reference> theory = evaluation.value(ir_of(verdict, "theory"));
  const std::optional<Reference> implementation = evaluation.value(ir_of(verdict, "implementation"));
  ASSERT_TRUE(theory && implementation) << why << "\n" << verdict.text;
  EXPECT_TRUE(holds(*witness.get("theory_value"), *theory)) << why << ": " << *theory << "\n" << verdict.text;
  EXPECT_TRUE(holds(*witness.get("implementation_value"), *implementation))
      << why << ": " << *implementation << "\n" << verdict.text;
  EXPECT_GT(abs(*theory - *implementation), Reference("1e-60")) << why << "\n" << verdict.text;
}

// ---- Sums and indexed values --------------------------------------------------

constexpr const char* kNoWitness = "canonical forms differ and no point evaluated told the formulas apart";

std::string constant(const std::string& value) { return R"({"op":"Constant","value":)" + value + "}"; }
std::string call(const std::string& name, const std::string& operand) {
  return R"({"op":"FunctionCall","name":")" + name + R"(","args":[)" + operand + "]}";
}

// A sum over lower <= i < upper of body, in JSON IR.
std::string json_sum(const std::string& lower, const std::string& upper, const std::string& body) {
  return R"({"op":"FiniteSum","bound_index":"i","index_domain":{"lower":)" + lower + R"(,"upper_exclusive":)" + upper +
         R"(},"body":)" + body + "}";
}
const std::string kN = R"({"op":"FreeVariable","name":"n"})";
const std::string kOne = R"({"op":"Constant","value":1})";
const std::string kI = R"({"op":"BoundVariable","name":"i"})";
const std::string kXi = R"({"op":"IndexedValue","name":"x","indices":[)" + kI + "]}";
std::string json_node(const std::string& op, const std::string& left, const std::string& right) {
  return R"({"op":")" + op + R"(","args":[)" + left + "," + right + "]}";
}
// x_{i+1}, which the TeX reader does not read.
const std::string kXNext = R"({"op":"IndexedValue","name":"x","indices":[)" + json_node("Add", kI, kOne) + "]}";

TEST(WitnessSearch, SumPairsDivergeWithAWitnessNamingTheCountAndTheValues) {
  const std::string sum_to_n = json_sum(kOne, json_node("Add", kN, kOne), kXi);
  struct Row {
    const char* why;
    std::string theory;
    std::string implementation;
  };
  const Row rows[] = {
      {"a sum from 1 against one from 0", R"(tex:\sum_{i=1}^{n} x_i)", R"(tex:\sum_{i=0}^{n} x_i)"},
      {"a squared body", R"(tex:\sum_{i=1}^{n} x_i^2)", R"(tex:\sum_{i=1}^{n} x_i)"},
      {"a dropped term", R"(tex:\sum_{i=1}^{n} x_i)", R"(tex:\sum_{i=1}^{n-1} x_i)"},
      {"a mean over n against one over n - 1", R"(tex:\sum_{i=1}^{n} \frac{x_i}{n})",
       R"(tex:\sum_{i=1}^{n} \frac{x_i}{n-1})"},
      {"the sum divided by n against by n - 1, outside the sum", json_node("Divide", sum_to_n, kN),
       json_node("Divide", sum_to_n, json_node("Subtract", kN, kOne))},
      {"a variance about a free mean m", R"(tex:\sum_{i=1}^{n} \frac{(x_i - m)^2}{n})",
       R"(tex:\sum_{i=1}^{n} \frac{(x_i - m)^2}{n-1})"},
      {"x_i y_i against x_i x_i", R"(tex:\sum_{i=1}^{n} x_i·y_i)", R"(tex:\sum_{i=1}^{n} x_i·x_i)"},
      {"a shifted index", sum_to_n, json_sum(kOne, json_node("Add", kN, kOne), kXNext)},
      {"a product from 1 against one from 0", R"(tex:\prod_{i=1}^{n} x_i)", R"(tex:\prod_{i=0}^{n} x_i)"},
      {"a sum of the index against its closed form with a slip", R"(tex:\sum_{i=1}^{n} i)",
       R"(tex:\frac{n·(n-1)}{2})"},
      {"nested sums over a triangle", R"(tex:\sum_{i=1}^{n} \sum_{j=1}^{i} x_j)",
       R"(tex:\sum_{i=1}^{n} \sum_{j=1}^{n} x_j)"},
  };
  for (const Row& row : rows) {
    const Verdict verdict = verify(row.theory, row.implementation);
    expect_witness_holds(verdict, row.why);
    if (verdict.status != QZ_STATUS_DIVERGED) continue;
    const json::Value& point = *witness_of(verdict).get("point");
    // The count is an integer; each indexed name is the array of its
    // numbers from index 0, exact dyadic values, so the sums are exact.
    EXPECT_TRUE(point.get("n") && point.get("n")->as_number().is_integer()) << row.why << "\n" << verdict.text;
    if (const json::Value* x = point.get("x")) {
      EXPECT_FALSE(x->as_array().empty()) << row.why;
    }
    EXPECT_NE(witness_of(verdict).get("theory_value")->get("exact"), nullptr) << row.why << "\n" << verdict.text;
  }
  // The first point: n = 3, and x_0 to x_3 as the two sides read them.
  const Verdict first = verify(R"(tex:\sum_{i=1}^{n} x_i)", R"(tex:\sum_{i=0}^{n} x_i)");
  const json::Value& point = *witness_of(first).get("point");
  EXPECT_EQ(json::to_compact(*point.get("n")), "3");
  EXPECT_EQ(point.get("x")->as_array().size(), 4u);
}

TEST(WitnessSearch, SumPairsThatAgreeAtEveryPointClaimNothing) {
  const std::string pairs[][2] = {
      // Sums against closed forms beyond the algebra's table, and a product
      // of a trigonometric identity: equal, by identities the algebra does
      // not use.
      {R"(tex:\sum_{i=1}^{n} i^4)", R"(tex:\frac{n·(n+1)·(2·n+1)·(3·n^2+3·n-1)}{30})"},
      {R"(tex:\sum_{i=1}^{n} i^5)", R"(tex:\frac{n^2·(n+1)^2·(2·n^2+2·n-1)}{12})"},
      {R"(tex:\prod_{i=1}^{n} \sin(2·x_i))", R"(tex:\prod_{i=1}^{n} 2·\sin(x_i)·\cos(x_i))"},
  };
  for (const auto& pair : pairs) {
    const Verdict verdict = verify(pair[0], pair[1]);
    EXPECT_EQ(verdict.status, QZ_STATUS_UNRESOLVED) << pair[0] << "\n" << verdict.text;
    EXPECT_EQ(diagnostic_of(verdict), kNoWitness) << pair[0];
  }
}

// ---- Branches: every cell and every edge ------------------------------------

std::string if_then_else(const std::string& condition, const std::string& then, const std::string& otherwise) {
  return R"({"op":"IfThenElse","condition":)" + condition + R"(,"then":)" + then + R"(,"else":)" + otherwise + "}";
}
std::string compare(const std::string& comparison, const std::string& left, const std::string& right) {
  return R"({"op":"Compare","comparison":")" + comparison + R"(","args":[)" + left + "," + right + "]}";
}
const std::string kX = R"({"op":"FreeVariable","name":"x"})";

// A three-row tax schedule, 25 % to 10,000, 50 % to 40,000 and 75 % above,
// with the rates and the base amounts of each row given (numbers a double
// holds, so the rows meet exactly at the edges).
struct Schedule {
  std::string rates[3] = {"0.25", "0.5", "0.75"};
  std::string bases[2] = {"2500", "17500"};
  std::string first_edge = "LessEqual";

  std::string row(int n) const {
    if (n == 0) return json_node("Multiply", constant(rates[0]), kX);
    const std::string above = json_node("Subtract", kX, constant(n == 1 ? "10000" : "40000"));
    return json_node("Add", constant(bases[n - 1]), json_node("Multiply", constant(rates[n]), above));
  }
  // if x ≤ 10000 ... elif x ≤ 40000 ... else ...
  std::string chained() const {
    return if_then_else(compare(first_edge, kX, constant("10000")), row(0),
                        if_then_else(compare("LessEqual", kX, constant("40000")), row(1), row(2)));
  }
  // if x ≤ 40000: (if x ≤ 10000 ... else ...) else ...
  std::string nested() const {
    return if_then_else(compare("LessEqual", kX, constant("40000")),
                        if_then_else(compare(first_edge, kX, constant("10000")), row(0), row(1)), row(2));
  }
};

TEST(WitnessSearch, BranchesAreProvenCellByCellAndASlipInAnyRowOrAtAnEdgeDiverges) {
  const Schedule paper;
  // A schedule with a jump at 10,000, so that the edge is where the rows
  // differ.
  Schedule jump;
  jump.bases[0] = "3000";
  Schedule jump_strict = jump;
  jump_strict.first_edge = "LessThan";
  Schedule rows[3] = {paper, paper, paper};
  rows[0].rates[0] = "0.375";
  rows[1].rates[1] = "0.625";
  rows[2].rates[2] = "0.875";
  // clip(x, -4, 0) as the paper writes it, -4 if x < -4, x if -4 ≤ x ≤ 0,
  // else 0; and with ≤ and ≥ edges the other way round.
  const std::string minus_four = json_node("Subtract", constant("0"), constant("4"));
  const std::string between = R"({"op":"LogicalAnd","args":[)" + compare("LessEqual", minus_four, kX) + "," +
                              compare("LessEqual", kX, constant("0")) + "]}";
  const std::string clip_paper =
      if_then_else(compare("LessThan", kX, minus_four), minus_four, if_then_else(between, kX, constant("0")));
  const std::string clip_closed = if_then_else(compare("LessEqual", kX, minus_four), minus_four,
                                               if_then_else(compare("GreaterEqual", kX, constant("0")),
                                                            constant("0"), kX));
  const auto clip_code = [&](const char* upper) {
    return json_node("Minimum", json_node("Maximum", kX, minus_four), constant(upper));
  };
  const auto step = [&](const char* comparison, const std::string& edge) {
    return if_then_else(compare(comparison, json_node("Multiply", constant("2"), kX), edge), constant("1"),
                        constant("2"));
  };
  constexpr double kAnywhere = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    const char* why;
    std::string theory;
    std::string implementation;
    QZ_Status status;
    // For a witness, the x it is at (NaN: anywhere the row's slip shows).
    double at;
  };
  const Row table[] = {
      {"the schedule against its nested ifs", paper.chained(), paper.nested(), QZ_STATUS_ALGEBRAIC_EQUALITY, kAnywhere},
      {"the nested ifs against the schedule", paper.nested(), paper.chained(), QZ_STATUS_ALGEBRAIC_EQUALITY, kAnywhere},
      {"a schedule without a jump, < against ≤ at its first edge", paper.chained(), [] {
         Schedule strict;
         strict.first_edge = "LessThan";
         return strict.chained();
       }(), QZ_STATUS_ALGEBRAIC_EQUALITY, kAnywhere},
      {"a slip in the first row", paper.chained(), rows[0].chained(), QZ_STATUS_DIVERGED, kAnywhere},
      {"a slip in the middle row", paper.chained(), rows[1].chained(), QZ_STATUS_DIVERGED, kAnywhere},
      {"a slip in the last row", paper.chained(), rows[2].chained(), QZ_STATUS_DIVERGED, kAnywhere},
      {"a slip in the last row, nested", paper.nested(), rows[2].nested(), QZ_STATUS_DIVERGED, kAnywhere},
      {"< against ≤ where the rows jump", jump.chained(), jump_strict.chained(), QZ_STATUS_DIVERGED, 10000},
      {"x < 0 against x ≤ 0", if_then_else(compare("LessThan", kX, constant("0")), constant("1"), constant("2")),
       if_then_else(compare("LessEqual", kX, constant("0")), constant("1"), constant("2")), QZ_STATUS_DIVERGED, 0},
      {"2x < 5 against 2x ≤ 5, an edge at a fraction", step("LessThan", constant("5")),
       step("LessEqual", constant("5")), QZ_STATUS_DIVERGED, 2.5},
      {"clip against min(max(x, -4), 0)", clip_paper, clip_code("0"), QZ_STATUS_ALGEBRAIC_EQUALITY, kAnywhere},
      {"clip with ≤ and ≥ edges against min(max(x, -4), 0)", clip_closed, clip_code("0"),
       QZ_STATUS_ALGEBRAIC_EQUALITY, kAnywhere},
      {"clip against min(max(x, -4), 1)", clip_paper, clip_code("1"), QZ_STATUS_DIVERGED, kAnywhere},
      {"max(x, 0) against x if x > 0 else 0", json_node("Maximum", kX, constant("0")),
       if_then_else(compare("GreaterThan", kX, constant("0")), kX, constant("0")), QZ_STATUS_ALGEBRAIC_EQUALITY, kAnywhere},
  };
  for (const Row& row : table) {
    const Verdict verdict = verify(row.theory, row.implementation);
    if (row.status != QZ_STATUS_DIVERGED) {
      EXPECT_EQ(verdict.status, row.status) << row.why << "\n" << verdict.text;
      continue;
    }
    expect_witness_holds(verdict, row.why);
    if (verdict.status != QZ_STATUS_DIVERGED) continue;
    const json::Value& x = *witness_of(verdict).get("point")->get("x");
    if (!std::isnan(row.at)) EXPECT_EQ(x.as_number().to_double(), row.at) << row.why << "\n" << verdict.text;
  }
  // An edge in two variables: x < y against x ≤ y differ only where x = y,
  // which no two names take at the other points.
  const std::string kY = R"({"op":"FreeVariable","name":"y"})";
  const Verdict joint = verify(if_then_else(compare("LessThan", kX, kY), constant("1"), constant("2")),
                               if_then_else(compare("LessEqual", kX, kY), constant("1"), constant("2")));
  expect_witness_holds(joint, "x < y against x ≤ y");
  if (joint.status == QZ_STATUS_DIVERGED) {
    const json::Value& point = *witness_of(joint).get("point");
    EXPECT_EQ(json::to_compact(*point.get("x")), json::to_compact(*point.get("y"))) << joint.text;
  }
  // The last row's slip shows only above the greatest edge.
  const Verdict last = verify(paper.chained(), rows[2].chained());
  ASSERT_EQ(last.status, QZ_STATUS_DIVERGED) << last.text;
  EXPECT_GT(witness_of(last).get("point")->get("x")->as_number().to_double(), 40000) << last.text;
}

TEST(WitnessSearch, AnEdgeNoDoubleHoldsIsMetFromEitherSideAndClaimsNothing) {
  // 3x < 1 against 3x ≤ 1 differ only at x = 1/3, which no point can be:
  // the search tries the doubles around it, and calls nothing unequal.
  const auto step = [&](const char* comparison) {
    return if_then_else(compare(comparison, json_node("Multiply", constant("3"), kX), constant("1")),
                        constant("1"), constant("2"));
  };
  const Verdict verdict = verify(step("LessThan"), step("LessEqual"));
  EXPECT_EQ(verdict.status, QZ_STATUS_UNRESOLVED) << verdict.text;
  EXPECT_EQ(diagnostic_of(verdict), kNoWitness);
  // The same sides with a slip past the edge diverge there.
  const std::string slip = if_then_else(compare("LessEqual", json_node("Multiply", constant("3"), kX), constant("1")),
                                        constant("1"), constant("3"));
  expect_witness_holds(verify(step("LessThan"), slip), "a slip past an edge at 1/3");
}

TEST(WitnessSearch, ABranchOverAValueOfNoLinearFormIsTriedWithoutEdgesFromIt) {
  // max(x^2/2, x) + N(x) against x: no point evaluates the theory (N is no
  // function the evaluator computes), so the cells of the maximum are
  // planned, and a constant times x^2 gives the edges no linear form.
  const std::string half_square = json_node("Multiply", constant("0.5"), json_node("Power", kX, constant("2")));
  for (const std::string& branch : {json_node("Maximum", half_square, kX), json_node("Minimum", kX, half_square)}) {
    const Verdict verdict = verify(json_node("Add", branch, call("N", kX)), kX);
    EXPECT_EQ(verdict.status, QZ_STATUS_UNRESOLVED) << verdict.text;
    EXPECT_EQ(diagnostic_of(verdict), "canonical forms differ and no point could be evaluated: the theory holds "
                                      "\"N\", which the evaluator does not compute");
  }
}

TEST(WitnessSearch, ABranchOrAnEmptySumThatAvoidsAnUnknownCallIsEvaluatedThere) {
  // f is no function the evaluator computes; where the theory does not call
  // it, the point evaluates the pair.
  const std::string kY = R"({"op":"FreeVariable","name":"y"})";
  expect_witness_holds(
      verify(json_sum(kOne, json_node("Subtract", kN, constant("2")), json_node("Add", kX, call("f", kX))), kY),
      "a sum empty where n is 3 or less");
  expect_witness_holds(verify(if_then_else(compare("GreaterThan", kX, constant("2")), kX, call("f", kX)),
                              json_node("Add", kX, constant("1"))),
                       "a branch that avoids the call");
}

// ---- Points where both sides have a value ----------------------------------

TEST(WitnessSearch, QuadraticFormulaSlipsDivergeWhereTheDiscriminantIsPositive) {
  const std::string root = R"(tex:\frac{-b + \sqrt{b^2 - 4·a·c}}{2·a})";
  const char* slips[] = {
      R"(\frac{-b + \sqrt{b^2 - 4·a·c}}{a})",        // the 2 dropped
      R"(\frac{-b - \sqrt{b^2 - 4·a·c}}{2·a})",      // the other root
      R"(\frac{b + \sqrt{b^2 - 4·a·c}}{2·a})",       // the sign of b
      R"(\frac{-b + \sqrt{b^2 - 2·a·c}}{2·a})",      // 2 for 4
      R"(\frac{-b + \sqrt{b^2 + 4·a·c}}{2·a})",      // the sign under the root
      R"(-b + \frac{\sqrt{b^2 - 4·a·c}}{2·a})",      // the bracket
  };
  for (const char* slip : slips) {
    const Verdict verdict = verify(root, std::string("tex:") + slip);
    expect_witness_holds(verdict, slip);
    if (verdict.status != QZ_STATUS_DIVERGED) continue;
    const json::Value& point = *witness_of(verdict).get("point");
    const Reference a = reference_of(point.get("a")->as_number());
    const Reference b = reference_of(point.get("b")->as_number());
    const Reference c = reference_of(point.get("c")->as_number());
    EXPECT_GE(b * b - 4 * a * c, 0) << slip;
  }
  // The first four points, where the discriminant is negative, are tried
  // first; the correct formula against itself plus sin(2b) - 2 sin(b) cos(b),
  // which the algebra does not reduce, agrees wherever both have a value.
  const Verdict same =
      verify(root, R"(tex:\frac{-b + \sqrt{b^2 - 4·a·c}}{2·a} + \sin(2·b) - 2·\sin(b)·\cos(b))");
  EXPECT_EQ(same.status, QZ_STATUS_UNRESOLVED) << same.text;
  EXPECT_EQ(diagnostic_of(same), kNoWitness);
}

// ---- Why no point told a pair apart ----------------------------------------

TEST(WitnessSearch, TheDiagnosticSaysWhyNoPointToldThePairApart) {
  const std::string not_evaluated = "canonical forms differ and no point could be evaluated: ";
  const std::string holds_f = not_evaluated + R"(the theory holds "f", which the evaluator does not compute)";
  // Balanced sums of many x: sides of more than 2^16 nodes together.
  std::function<std::string(int)> many = [&](int leaves) -> std::string {
    if (leaves == 1) return R"({"op":"FreeVariable","name":"x"})";
    return json_node("Add", many(leaves / 2), many(leaves - leaves / 2));
  };
  // The square root of -1 - x^2; the decimal 0.1 as written in TeX (every
  // real between the doubles around it) and as a JSON double.
  const std::string no_real_value =
      call("sqrt", json_node("Subtract", constant("-1"),
                             json_node("Power", R"({"op":"FreeVariable","name":"x"})", constant("2"))));
  struct Row {
    const char* why;
    std::string theory;
    std::string implementation;
    std::string diagnostic;
  };
  const Row rows[] = {
      {"values agreed at every point evaluated", R"(tex:\sin(2·x))", R"(tex:2·\sin(x)·\cos(x))", kNoWitness},
      {"no real value anywhere", R"(tex:\sqrt{-1 - x^2})", "tex:x",
       not_evaluated + "a side has no real value at any point tried"},
      {"a pole of gamma", R"(tex:\operatorname{gamma}(x - x - 3))", "tex:1",
       not_evaluated + "a side has no real value at any point tried"},
      {"log1p at -1", R"(tex:\operatorname{log1p}(x - x - 1))", "tex:1",
       not_evaluated + "a side has no real value at any point tried"},
      {"a function the evaluator does not compute, in the theory", R"(tex:\operatorname{erfcx}(x))", "tex:x",
       not_evaluated + R"(the theory holds "erfcx", which the evaluator does not compute)"},
      {"in the implementation", "tex:x", R"(tex:\operatorname{besselj}(x))",
       not_evaluated + R"(the implementation holds "besselj", which the evaluator does not compute)"},
      // f reached at every point, or a failure before it at some.
      {"f in a sum never empty", json_sum(kOne, kN, json_node("Add", kX, call("f", kX))), "tex:y", holds_f},
      {"f in a maximum, which has no value where empty",
       R"({"op":"FiniteMaximum","bound_index":"i","index_domain":{"lower":)" + kOne + R"(,"upper":)" +
           json_node("Subtract", kN, constant("3")) + R"(},"body":)" + call("f", kX) + "}",
       "tex:x", holds_f},
      {"f after a square root with no value at some points",
       json_node("Add", call("sqrt", json_node("Subtract", kX, constant("2"))), call("f", kX)), "tex:x", holds_f},
      {"f after a value past the doubles at some points",
       json_node("Add", json_node("Power", json_node("Multiply", constant("1e38"), kX), constant("8")), call("f", kX)),
       "tex:x", holds_f},
      {"f after a value past the doubles at every point",
       json_node("Add", json_node("Power", json_node("Multiply", constant("1e300"), kX), constant("8")), call("f", kX)),
       "tex:x", not_evaluated + "a side's value could not be bounded closely enough at any point tried"},
      {"f in a branch's condition", if_then_else(compare("GreaterThan", call("f", kX), constant("2")), kX,
                                                    R"({"op":"FreeVariable","name":"y"})"),
       "tex:x", holds_f},
      {"an operation the evaluator does not compute", R"(tex:\int_{0}^{1} x\,dx)", "tex:x",
       not_evaluated + R"(the theory holds "DefiniteIntegral", which the evaluator does not compute)"},
      {"a logarithm to a base", R"(tex:\log(x, 2))", "tex:x",
       not_evaluated + R"(the theory holds "log" with more operands than it reads)"},
      {"a sum of too many terms", R"(tex:\sum_{i=1}^{2000} i^4)", "tex:6408002666666600",
       not_evaluated + "the theory holds a sum or product of more than 1024 terms"},
      {"a constant that is not a number", R"({"op":"Constant","value":"e"})", "tex:x",
       not_evaluated + "the theory holds a constant that is not a number"},
      // 0.1 is every real between the doubles around it, so the logarithm's
      // operand reaches 0.
      {"bounds that cannot decide", R"(tex:\log(0.1 - \frac{1}{10}) + x)", "tex:x",
       not_evaluated + "a side's value could not be bounded closely enough at any point tried"},
      {"both", R"(tex:\sqrt{x}·\log(0.1 - \frac{1}{10}))", "tex:x",
       not_evaluated + "at each point tried a side has no real value or one that could not be bounded closely enough"},
      {"the budget spent", many(40000), R"({"op":"FreeVariable","name":"x"})",
       "canonical forms differ and the point evaluation budget was spent before a point told the formulas apart"},
      // Canonical forms that agree, on a literal read otherwise.
      {"as written, no real value", json_node("Add", no_real_value, R"({"op":"Constant","value":0.1,"literal_text":"0.1"})"),
       json_node("Add", no_real_value, constant("0.1")),
       "canonical forms agree, the formulas differ as written, and no point could be evaluated: "
       "a side has no real value at any point tried"},
  };
  for (const Row& row : rows) {
    const Verdict verdict = verify(row.theory, row.implementation);
    EXPECT_EQ(verdict.status, QZ_STATUS_UNRESOLVED) << row.why << "\n" << verdict.text.substr(0, 2000);
    EXPECT_EQ(diagnostic_of(verdict), row.diagnostic) << row.why;
    EXPECT_EQ(verdict.result.get("evidence")->as_array().size(), 1u) << row.why;
  }
}

// ---- The special functions -------------------------------------------------------


// At a double, a function's value in the witness is that double when MPFR
// says it is exact, else the two adjacent doubles around it.
TEST(WitnessSearch, SpecialFunctionsAreEnclosedByAdjacentDoublesOrKnownExactly) {
  struct Row {
    const char* function;
    const char* argument;
    const char* exact;  // the exact value when there is one, else nullptr
  };
  const Row rows[] = {
      {"log1p", "1e-10", nullptr},   {"log1p", "-0.5", nullptr},   {"log1p", "1e10", nullptr},
      {"log1p", "0", "0"},           {"expm1", "1e-10", nullptr},  {"expm1", "-20", nullptr},
      {"expm1", "0", "0"},           {"erf", "0.5", nullptr},      {"erf", "-3", nullptr},
      {"erf", "0", "0"},             {"erfc", "5", nullptr},       {"erfc", "-1", nullptr},
      {"erfc", "0", "1"},            {"gamma", "0.5", nullptr},    {"gamma", "-1.5", nullptr},
      {"gamma", "-170.5", nullptr},  {"gamma", "100.25", nullptr}, {"gamma", "5", "24"},
      {"gamma", "30", "8841761993739701954543616000000"},          {"lgamma", "0.5", nullptr},
      {"lgamma", "-2.5", nullptr},   {"lgamma", "100000", nullptr}, {"lgamma", "1", "0"},
      {"lgamma", "2", "0"},          {"lgamma", "1e-300", nullptr},
  };
  for (const Row& row : rows) {
    const std::string why = std::string(row.function) + "(" + row.argument + ")";
    // Against a value no function here takes.
    const Verdict verdict = verify(call(row.function, constant(row.argument)), constant("1e300"));
    expect_witness_holds(verdict, why);
    if (verdict.status != QZ_STATUS_DIVERGED) continue;
    const json::Value& value = *witness_of(verdict).get("theory_value");
    const double lower = value.get("lower")->as_number().to_double();
    const double upper = value.get("upper")->as_number().to_double();
    if (row.exact) {
      ASSERT_NE(value.get("exact"), nullptr) << why;
      EXPECT_EQ(value.get("exact")->as_string(), row.exact) << why;
    } else {
      EXPECT_EQ(value.get("exact"), nullptr) << why;
      EXPECT_EQ(upper, std::nextafter(lower, std::numeric_limits<double>::infinity())) << why;
    }
  }
}

TEST(WitnessSearch, SpecialFunctionsAreEnclosedOverBoundsAndHaveNoValueAtPoles) {
  // At x = 1.25 (the first point): 5/12 and -17/12 lie between two doubles,
  // where gamma and lgamma rise or fall as the digamma function says.
  const std::string x = R"({"op":"FreeVariable","name":"x"})";
  const std::string fifth_of_x = json_node("Divide", x, constant("3"));
  const std::string negative = json_node("Subtract", constant("-1"), fifth_of_x);
  for (const std::string f : {"gamma", "lgamma", "erf", "erfc", "log1p", "expm1"}) {
    expect_witness_holds(verify(call(f, fifth_of_x), x), f + "(x/3)");
    if (f != "log1p") expect_witness_holds(verify(call(f, negative), x), f + "(-1 - x/3)");
  }
  // A literal around the least point of Γ on the positive reals: its bounds
  // hold that point, where the least value bounds the function from below.
  const Verdict least = verify(R"(tex:\operatorname{gamma}(1.46163214496836234126))", "tex:0");
  expect_witness_holds(least, "gamma at its least point");
  EXPECT_EQ(json::to_compact(*witness_of(least).get("theory_value")->get("lower")), "0.8856031944108886");
  // TeX and IR name the same function.
  EXPECT_EQ(verify(R"(tex:\operatorname{erf}(x))", call("erf", x)).status, QZ_STATUS_EXACT_EQUALITY);
}

// The function evaluator computes them in doubles with the C library, and
// refuses their poles.
TEST(WitnessSearch, FunctionObjectsEvaluateTheSpecialFunctions) {
  struct Row {
    const char* function;
    double x;
    double value;  // NaN: refused
  };
  const double refused = std::numeric_limits<double>::quiet_NaN();
  const Row rows[] = {
      {"log1p", 1e-20, 1e-20},   {"log1p", -0.5, -0.6931471805599453}, {"log1p", -1, refused},
      {"expm1", 1e-20, 1e-20},   {"expm1", 1, 1.718281828459045},      {"erf", 1, 0.8427007929497149},
      {"erfc", 2, 0.004677734981047266}, {"gamma", 5, 24},             {"gamma", 0.5, 1.772453850905516},
      {"gamma", -2, refused},    {"gamma", 0, refused},                {"lgamma", -2.5, -0.05624371649767405},
      {"lgamma", 1, 0},          {"lgamma", 0, refused},
  };
  for (const Row& row : rows) {
    Context context(qz_context_create());
    Function function(qz_function_from_ir_json(
        context.get(), call(row.function, R"({"op":"FreeVariable","name":"x"})").c_str(), nullptr));
    ASSERT_TRUE(function) << last_error(context.get());
    const std::string bindings = R"({"x":)" + json::to_compact(json::Value(json::Number::from_double(row.x))) + "}";
    char* value = qz_function_evaluate_json(context.get(), function.get(), bindings.c_str());
    const std::string why = std::string(row.function) + "(" + std::to_string(row.x) + ")";
    if (std::isnan(row.value)) {
      EXPECT_EQ(value, nullptr) << why;
      EXPECT_EQ(last_error(context.get()), "QZ_STATUS_UNRESOLVED") << why;
      continue;
    }
    ASSERT_NE(value, nullptr) << why;
    const double got = json::parse(take(value)).as_number().to_double();
    EXPECT_NEAR(got, row.value, 4e-16 * std::fabs(row.value)) << why;
  }
}

// ---- Every witness holds -------------------------------------------------------

// Random IR over the evaluated functions, sums of sequences and literals.
class RandomIr {
 public:
  explicit RandomIr(unsigned seed) : random_(seed) {}

  std::string formula(int depth) {
    if (depth == 0 || pick(4) == 0) return leaf();
    switch (pick(10)) {
      case 0:
      case 1:
      case 2:
      case 3:
      case 4: {
        static const char* kOps[] = {"Add", "Subtract", "Multiply", "Divide", "Power", "Minimum", "Maximum"};
        const char* op = kOps[pick(std::size(kOps))];
        if (std::string(op) == "Power") return json_node(op, formula(depth - 1), constant(std::to_string(pick(4))));
        return json_node(op, formula(depth - 1), formula(depth - 1));
      }
      case 5:
      case 6:
      case 7: {
        static const char* kFunctions[] = {"sqrt", "exp",  "log",   "sin",  "abs",    "erf",
                                           "erfc", "gamma", "lgamma", "log1p", "expm1", "tanh"};
        return call(kFunctions[pick(std::size(kFunctions))], formula(depth - 1));
      }
      case 8: return R"({"op":"Negate","args":[)" + formula(depth - 1) + "]}";
      default:
        return json_sum(constant(std::to_string(pick(2))), kN, json_node("Add", kXi, formula(depth - 1)));
    }
  }

  std::string leaf() {
    static const char* kLeaves[] = {R"({"op":"FreeVariable","name":"x"})", R"({"op":"FreeVariable","name":"y"})",
                                    R"({"op":"FreeVariable","name":"n"})", "2", "0.5", "-1", "3", "0.1", "-2.5"};
    const std::string chosen = kLeaves[pick(std::size(kLeaves))];
    return chosen.starts_with("{") ? chosen : constant(chosen);
  }

  unsigned pick(std::size_t n) { return static_cast<unsigned>(random_() % n); }

 private:
  std::mt19937 random_;
};

TEST(WitnessSearch, EveryWitnessHoldsOverRandomPairs) {
  RandomIr random(20261217);
  int diverged = 0;
  for (int round = 0; round < quorlin::testing::property_rounds(400); ++round) {
    const std::string theory = random.formula(3);
    const std::string implementation = random.pick(2) == 0 ? random.formula(3) : theory;
    const std::string tweaked = implementation == theory ? json_node("Add", theory, constant("1e-3")) : implementation;
    const Verdict verdict = verify(theory, tweaked);
    if (verdict.status != QZ_STATUS_DIVERGED) continue;
    ++diverged;
    expect_witness_holds(verdict, theory + " | " + tweaked);
    if (::testing::Test::HasFailure()) break;
  }
  if (!quorlin::testing::every_round_runs()) return;
  EXPECT_GT(diverged, 150);
}

}  // namespace
