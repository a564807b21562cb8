// LEGACY_MATH_SEMANTICS through kernel requests: the function contracts and
// their lookup by name, range propagation and the branch decisions built on
// it, the transform contracts, the Fourier-series process and the series
// builders, each as a table of requests with their exact answers or failure
// texts; then the depth limits of every answer that copies request values.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "kernel_harness.h"

namespace {

using quorlin::testing::expect_kernel;
using quorlin::testing::kernel_request;
using quorlin::testing::KernelCase;
using quorlin::testing::repeat;
using quorlin::testing::run_kernel;

constexpr std::string_view kOperation = "LEGACY_MATH_SEMANTICS";
constexpr std::string_view kRefused = "invalid semantic document: ";

std::string refused(std::string_view text) { return std::string(kRefused) + std::string(text); }

void expect_cases(std::initializer_list<KernelCase> cases) {
  for (const KernelCase& c : cases) expect_kernel("F", kOperation, c);
}

// The result's compact text, or the last error when the call was refused.
std::string result_of(const std::string& members) {
  const auto outcome = run_kernel(kernel_request("F", kOperation, members).c_str());
  if (outcome.response.empty()) return outcome.error;
  const std::string prefix = R"({"kernel":"F","operation":"LEGACY_MATH_SEMANTICS","result":)";
  EXPECT_TRUE(outcome.response.starts_with(prefix)) << outcome.response.substr(0, 100);
  return outcome.response.substr(prefix.size(), outcome.response.size() - prefix.size() - 24);
}

// The contracts of the table, whole.
const std::string kExp =
    R"({"certified_range":{"evidence":"CONTRACT_VERIFIED","lower":0,"proof_reference":null,"upper":"+inf"},)"
    R"("codomain":{"constraints":[],"description":"PositiveReal"},"domain":{"constraints":[],"description":"Real"},)"
    R"("evidence":{"positive":"CONTRACT_VERIFIED"},"name":"exp","periods":[],)"
    R"("properties":{"positive":true,"strictly_monotone":true}})";
const std::string kLog =
    R"({"certified_range":null,"codomain":{"constraints":[],"description":"Real"},)"
    R"("domain":{"constraints":["x > 0"],"description":"PositiveReal"},"evidence":{"domain":"CONTRACT_VERIFIED"},)"
    R"("name":"log","periods":[],"properties":{"strictly_monotone":true}})";
const std::string kSin =
    R"({"certified_range":{"evidence":"CONTRACT_VERIFIED","lower":-1,"proof_reference":null,"upper":1},)"
    R"("codomain":{"constraints":[],"description":"Real"},"domain":{"constraints":[],"description":"Real"},)"
    R"("evidence":{"period":"CONTRACT_VERIFIED","range":"CONTRACT_VERIFIED"},"name":"sin","periods":["2*pi"],)"
    R"("properties":{"odd":true}})";
const std::string kCos =
    R"({"certified_range":{"evidence":"CONTRACT_VERIFIED","lower":-1,"proof_reference":null,"upper":1},)"
    R"("codomain":{"constraints":[],"description":"Real"},"domain":{"constraints":[],"description":"Real"},)"
    R"("evidence":{"period":"CONTRACT_VERIFIED","range":"CONTRACT_VERIFIED"},"name":"cos","periods":["2*pi"],)"
    R"("properties":{"even":true}})";
const std::string kAbs =
    R"({"certified_range":{"evidence":"CONTRACT_VERIFIED","lower":0,"proof_reference":null,"upper":"+inf"},)"
    R"("codomain":{"constraints":[],"description":"NonnegativeReal"},"domain":{"constraints":[],"description":"Real"},)"
    R"("evidence":{"range":"CONTRACT_VERIFIED"},"name":"abs","periods":[],"properties":{"nonnegative":true}})";
const std::string kSqrt =
    R"({"certified_range":{"evidence":"CONTRACT_VERIFIED","lower":0,"proof_reference":null,"upper":"+inf"},)"
    R"("codomain":{"constraints":[],"description":"NonnegativeReal"},)"
    R"("domain":{"constraints":["x >= 0"],"description":"NonnegativeReal"},"evidence":{"domain":"CONTRACT_VERIFIED"},)"
    R"("name":"sqrt","periods":[],"properties":{"monotone":true,"nonnegative":true}})";
const std::string kSquare =
    R"({"certified_range":{"evidence":"DERIVED","lower":0,"proof_reference":null,"upper":"+inf"},)"
    R"("codomain":{"constraints":[],"description":"NonnegativeReal"},"domain":{"constraints":[],"description":"Real"},)"
    R"("evidence":{"range":"DERIVED"},"name":"square","periods":[],"properties":{"nonnegative":true}})";

// A contract that vouches for nothing, named `name` (JSON text) with the
// evidence `why` ("contract" for an unknown function, "propagation" for a
// node that cannot be bounded).
std::string nothing_vouched(std::string_view name, std::string_view why) {
  return R"({"certified_range":null,"codomain":null,"domain":null,"evidence":{")" + std::string(why) +
         R"(":"UNRESOLVED"},"name":)" + std::string(name) + R"(,"periods":[],"properties":{}})";
}
std::string unknown_function(std::string_view name) { return nothing_vouched(name, "contract"); }
std::string unresolved_node(std::string_view name) { return nothing_vouched(name, "propagation"); }

std::string sum_contract(std::string_view lower, std::string_view upper) {
  return R"({"certified_range":{"evidence":"DERIVED","lower":)" + std::string(lower) +
         R"(,"proof_reference":null,"upper":)" + std::string(upper) +
         R"(},"codomain":null,"domain":null,"evidence":{"range":"DERIVED"},"name":"sum","periods":[],"properties":{}})";
}

std::string call(std::string_view name) { return R"({"op":"FunctionCall","name":")" + std::string(name) + R"("})"; }
std::string add(std::string_view args) { return R"({"op":"Add","args":[)" + std::string(args) + "]}"; }
std::string propagate(std::string_view expression) {
  return R"("action":"PROPAGATE","expression":)" + std::string(expression);
}
std::string properties(std::string_view name) {
  return R"("action":"FUNCTION_PROPERTIES","name":)" + std::string(name);
}

TEST(LegacyMathSemantics, DispatchRefusesUnknownActionsAndActionsNotServed) {
  const std::string unsupported = refused("UNSUPPORTED_LEGACY_MATH_SEMANTICS_ACTION:");
  expect_cases({
      {"", "", unsupported},
      {R"("action":7)", "", unsupported},
      {R"("action":null)", "", unsupported},
      {R"("action":"convolution")", "", unsupported + "convolution"},
      {R"("action":"propagate","expression":{"op":"FunctionCall","name":"sin"})", "", unsupported + "propagate"},
      {R"("action":"PROPAGATE ")", "", unsupported + "PROPAGATE "},
  });
  // Actions of the operation this build does not serve are refused as such,
  // never answered.
  for (const char* action : {"TAIL", "ANALYZE_CONVERGENCE", "SOLVE_TRUNCATION", "TAYLOR_PROCESS", "SERIES_CANDIDATES",
                             "CONVOLUTION", "INVERSE_MAPPING", "DISCRETE_LAYERS", "USABLE_PROPERTIES", "LOCALIZE",
                             "ORIGIN_MERGE"}) {
    expect_kernel("F", kOperation,
                  {R"("action":")" + std::string(action) + R"(")", "",
                   "unsupported native component: LEGACY_MATH_SEMANTICS action " + std::string(action)});
  }
}

TEST(LegacyMathSemantics, FunctionPropertiesByLowerCasedNameAfterTheLastDot) {
  expect_cases({
      // The six contracts whole.
      {properties(R"("exp")"), kExp, ""},
      {properties(R"("log")"), kLog, ""},
      {properties(R"("sin")"), kSin, ""},
      {properties(R"("cos")"), kCos, ""},
      {properties(R"("abs")"), kAbs, ""},
      {properties(R"("sqrt")"), kSqrt, ""},
      // Found after lower-casing the whole name and taking what follows the
      // last point; named by the table's key.
      {properties(R"("SQRT")"), kSqrt, ""},
      {properties(R"("np.sqrt")"), kSqrt, ""},
      {properties(R"("math.Sqrt")"), kSqrt, ""},
      {properties(R"("torch.special.SIN")"), kSin, ""},
      {properties(R"("numpy.EXP")"), kExp, ""},
      {properties(R"("a.b.c.Cos")"), kCos, ""},
      // A name beyond ASCII lowers through the Unicode mapping.
      {properties(R"("ΣΥΝ.EXP")"), kExp, ""},
      {properties(R"("ÄBS.Abs")"), kAbs, ""},
      // Unknown names keep their spelling and prefix.
      {properties(R"("ln")"), unknown_function(R"("ln")"), ""},
      {properties(R"("log10")"), unknown_function(R"("log10")"), ""},
      {properties(R"("tan")"), unknown_function(R"("tan")"), ""},
      {properties(R"("Foo.Bar")"), unknown_function(R"("Foo.Bar")"), ""},
      {properties(R"("sin.")"), unknown_function(R"("sin.")"), ""},
      {properties(R"(" sin")"), unknown_function(R"(" sin")"), ""},
      {properties(R"("sinh")"), unknown_function(R"("sinh")"), ""},
      {properties(R"("")"), unknown_function(R"("")"), ""},
      // The full mapping lowers U+0130 to "i" and a combining dot above, so
      // "SİN" is not sin (the simple mapping would have found it).
      {properties(R"("SİN")"), unknown_function(R"("SİN")"), ""},
      {properties(R"("np.SİN")"), unknown_function(R"("np.SİN")"), ""},
      // A name that is no text counts as the empty one.
      {R"("action":"FUNCTION_PROPERTIES")", unknown_function(R"("")"), ""},
      {properties("null"), unknown_function(R"("")"), ""},
      {properties("3"), unknown_function(R"("")"), ""},
      {properties(R"(["sin"])"), unknown_function(R"("")"), ""},
      {properties(R"({"name":"sin"})"), unknown_function(R"("")"), ""},
  });
}

TEST(LegacyMathSemantics, PropagateSumsSinAndCosRangesAndNamesWhatItCannotBound) {
  const std::string sin = call("sin");
  const std::string cos = call("cos");
  const std::string two = R"({"op":"Constant","value":2})";
  expect_cases({
      // A call is the function's own contract, arguments unseen.
      {propagate(R"({"op":"FunctionCall","name":"numpy.cos","args":[{"op":"FunctionCall","name":"exp"}]})"), kCos, ""},
      {propagate(call("exp")), kExp, ""},
      {propagate(R"({"op":"FunctionCall"})"), unknown_function(R"("")"), ""},
      {propagate(R"({"op":"FunctionCall","name":"Foo.Bar"})"), unknown_function(R"("Foo.Bar")"), ""},
      // Sums of sin and cos ranges, as doubles.
      {propagate(add(sin)), sum_contract("-1.0", "1.0"), ""},
      {propagate(add(sin + "," + cos)), sum_contract("-2.0", "2.0"), ""},
      {propagate(add(sin + "," + add(cos + "," + cos))), sum_contract("-3.0", "3.0"), ""},
      {propagate(add(add(add(sin)) + "," + add(cos + "," + call("np.SIN")))), sum_contract("-3.0", "3.0"), ""},
      // One operand without two numeric bounds leaves the sum unresolved.
      {propagate(add("")), unresolved_node(R"("Add")"), ""},
      {propagate(R"({"op":"Add"})"), unresolved_node(R"("Add")"), ""},
      {propagate(R"({"op":"Add","args":{"0":)" + sin + "}}"), unresolved_node(R"("Add")"), ""},
      {propagate(add(sin + "," + two)), unresolved_node(R"("Add")"), ""},
      {propagate(add(sin + "," + call("exp"))), unresolved_node(R"("Add")"), ""},
      {propagate(add(sin + "," + call("log"))), unresolved_node(R"("Add")"), ""},
      {propagate(add(sin + "," + call("tan"))), unresolved_node(R"("Add")"), ""},
      {propagate(add(sin + "," + add(""))), unresolved_node(R"("Add")"), ""},
      {propagate(add(sin + R"(,{"op":"Power","args":[1,)" + two + "]}")), unresolved_node(R"("Add")"), ""},
      {propagate(add(sin + ",1")), unresolved_node(R"("Add")"), ""},
      // The square contract for the integer exponent 2 only.
      {propagate(R"({"op":"Power","args":[{"op":"FreeVariable","name":"x"},)" + two + "]}"), kSquare, ""},
      {propagate(R"({"op":"Power","args":["anything",)" + two + ",3]}"), kSquare, ""},
      {propagate(R"({"op":"Power","args":[1,{"op":"Constant","value":2.0}]})"), unresolved_node(R"("Power")"), ""},
      {propagate(R"({"op":"Power","args":[1,{"op":"Constant","value":3}]})"), unresolved_node(R"("Power")"), ""},
      {propagate(R"({"op":"Power","args":[1,{"op":"Constant","value":"2"}]})"), unresolved_node(R"("Power")"), ""},
      {propagate(R"({"op":"Power","args":[1,{"op":"Constant"}]})"), unresolved_node(R"("Power")"), ""},
      {propagate(R"({"op":"Power","args":[1,2]})"), unresolved_node(R"("Power")"), ""},
      {propagate(R"({"op":"Power","args":[)" + two + "]}"), unresolved_node(R"("Power")"), ""},
      {propagate(R"({"op":"Power"})"), unresolved_node(R"("Power")"), ""},
      // Everything else is named by its op, or by the empty text.
      {propagate(two), unresolved_node(R"("Constant")"), ""},
      {propagate(R"({"op":"Subtract","args":[)" + sin + "," + cos + "]}"), unresolved_node(R"("Subtract")"), ""},
      {propagate(R"({"op":"add","args":[)" + sin + "]}"), unresolved_node(R"("add")"), ""},
      {propagate(R"({"op":3})"), unresolved_node(R"("")"), ""},
      {propagate(R"({"args":[]})"), unresolved_node(R"("")"), ""},
      {propagate("[]"), unresolved_node(R"("")"), ""},
      {propagate("null"), unresolved_node(R"("")"), ""},
      {R"("action":"PROPAGATE")", unresolved_node(R"("")"), ""},
  });
}

std::string range_status(std::string_view comparison, std::string_view left, std::string_view threshold) {
  return R"("action":"RANGE_STATUS","condition":{"op":"Compare","comparison":")" + std::string(comparison) +
         R"(","args":[)" + std::string(left) + R"(,{"op":"Constant","value":)" + std::string(threshold) + "}]}";
}

TEST(LegacyMathSemantics, RangeStatusDecidesFromTheLeftLowerBoundAlone) {
  const std::string exp = call("exp");
  const std::string sum = add(call("sin") + "," + call("cos"));
  const std::string square = R"({"op":"Power","args":[{"op":"FreeVariable","name":"x"},{"op":"Constant","value":2}]})";
  const std::string then_dead = R"("THEN_BRANCH_PROVABLY_UNREACHABLE")";
  const std::string else_dead = R"("ELSE_BRANCH_PROVABLY_UNREACHABLE")";
  const std::string open = R"("RANGE_BRANCH_UNRESOLVED")";
  expect_cases({
      {range_status("LessThan", exp, "0"), then_dead, ""},
      {range_status("GreaterEqual", exp, "0"), else_dead, ""},
      {range_status("GreaterThan", exp, "0"), open, ""},
      {range_status("LessEqual", exp, "0"), open, ""},
      {range_status("Equal", exp, "-1"), open, ""},
      // Lower 0 against the threshold 1 decides nothing; equal decides.
      {range_status("LessThan", exp, "1"), open, ""},
      {range_status("GreaterEqual", exp, "1"), open, ""},
      {range_status("GreaterEqual", exp, "0.0"), else_dead, ""},
      {range_status("GreaterEqual", exp, "-0.0"), else_dead, ""},
      {range_status("LessThan", exp, "1e-300"), open, ""},
      {range_status("LessThan", exp, "-9223372036854775808"), then_dead, ""},
      {range_status("LessThan", exp, "18446744073709551615"), open, ""},
      // Derived ranges decide too: a sum's lower -2.0, a square's 0.
      {range_status("LessThan", sum, "-2"), then_dead, ""},
      {range_status("GreaterEqual", sum, "-2.5"), else_dead, ""},
      {range_status("GreaterEqual", sum, "-1.5"), open, ""},
      {range_status("LessThan", square, "0"), then_dead, ""},
      // sin's contract range is [-1, 1].
      {range_status("GreaterEqual", call("np.sin"), "-1"), else_dead, ""},
      {range_status("LessThan", call("sin"), "0"), open, ""},
      // No range to read: a constant, a variable, log, an unbounded sum.
      {range_status("LessThan", R"({"op":"Constant","value":5})", "0"), open, ""},
      {range_status("LessThan", R"({"op":"FreeVariable","name":"x"})", "0"), open, ""},
      {range_status("LessThan", call("log"), "0"), open, ""},
      {range_status("LessThan", add(call("sin") + "," + exp), "-5"), open, ""},
      // A threshold that is no number.
      {range_status("LessThan", exp, R"("0")"), open, ""},
      {range_status("LessThan", exp, "null"), open, ""},
      {R"("action":"RANGE_STATUS","condition":{"op":"Compare","comparison":"LessThan","args":[)" + exp +
           R"(,{"op":"FreeVariable","name":"t"}]})",
       open, ""},
      {R"("action":"RANGE_STATUS","condition":{"op":"Compare","comparison":"LessThan","args":[)" + exp + ",0]}",
       open, ""},
      // The node must be a "Compare" with exactly two operands.
      {R"("action":"RANGE_STATUS","condition":{"op":"Compare","comparison":"LessThan","args":[)" + exp +
           R"(,{"op":"Constant","value":0},{"op":"Constant","value":0}]})",
       open, ""},
      {R"("action":"RANGE_STATUS","condition":{"op":"Compare","comparison":"LessThan","args":[)" + exp + "]}",
       open, ""},
      {R"("action":"RANGE_STATUS","condition":{"op":"compare","comparison":"LessThan","args":[)" + exp +
           R"(,{"op":"Constant","value":0}]})",
       open, ""},
      {R"("action":"RANGE_STATUS","condition":{"comparison":"LessThan","args":[)" + exp +
           R"(,{"op":"Constant","value":0}]})",
       open, ""},
      {R"("action":"RANGE_STATUS","condition":[])", open, ""},
      {R"("action":"RANGE_STATUS")", open, ""},
  });
}

const std::string kFourierKernel =
    R"({"args":[{"args":[{"op":"Constant","value":"-i"},{"args":[{"name":"omega","op":"FreeVariable"},)"
    R"({"name":"t","op":"FreeVariable"}],"op":"Multiply"}],"op":"Multiply"}],"name":"exp","op":"FunctionCall"})";
const std::string kLaplaceKernel =
    R"({"args":[{"args":[{"args":[{"name":"s","op":"FreeVariable"},{"name":"t","op":"FreeVariable"}],)"
    R"("op":"Multiply"}],"op":"Negate"}],"name":"exp","op":"FunctionCall"})";

std::string fourier_contract(std::string_view function) {
  return R"({"domain":{"constraints":[],"description":"IntegrableFunctions"},"frequency":"omega","function":)" +
         std::string(function) + R"(,"inverse":"InverseFourierTransform","kernel":)" + kFourierKernel +
         R"(,"op":"FourierTransform","region_of_convergence":[],"status":"TRANSFORM_CONTRACT_RESOLVED","variable":"t"})";
}

std::string laplace_contract(std::string_view function) {
  return R"({"domain":{"constraints":[],"description":"ExponentialOrderFunctions"},"frequency":"s","function":)" +
         std::string(function) + R"(,"inverse":"InverseLaplaceTransform","kernel":)" + kLaplaceKernel +
         R"(,"op":"LaplaceTransform","region_of_convergence":["Re(s) > growth_bound"],)"
         R"("status":"TRANSFORM_CONTRACT_RESOLVED","variable":"t"})";
}

std::string unresolved_transform(std::string_view name, std::string_view function) {
  return R"({"function":)" + std::string(function) + R"(,"name":)" + std::string(name) +
         R"(,"op":"IntegralTransform","status":"TRANSFORM_SEMANTICS_UNRESOLVED"})";
}

std::string transform(std::string_view name, std::string_view function) {
  std::string members = R"("action":"INTEGRAL_TRANSFORM")";
  if (!name.empty()) members += R"(,"name":)" + std::string(name);
  if (!function.empty()) members += R"(,"function":)" + std::string(function);
  return members;
}

TEST(LegacyMathSemantics, IntegralTransformContractsAndTheUnresolvedForm) {
  const std::string node = R"({"name":"f","op":"FunctionSymbol"})";
  expect_cases({
      {transform(R"("fourier")", node), fourier_contract(node), ""},
      {transform(R"("FOURIER")", "3"), fourier_contract("3"), ""},
      {transform(R"("Fourier")", ""), fourier_contract("null"), ""},
      {transform(R"("laplace")", "[1,2.5]"), laplace_contract("[1,2.5]"), ""},
      {transform(R"("LaPlAcE")", R"("g")"), laplace_contract(R"("g")"), ""},
      // Any other name, as received: no splitting at points, no trimming.
      {transform(R"("FourierTransform")", "3"), unresolved_transform(R"("FourierTransform")", "3"), ""},
      {transform(R"("fourier_transform")", ""), unresolved_transform(R"("fourier_transform")", "null"), ""},
      {transform(R"("scipy.fourier")", ""), unresolved_transform(R"("scipy.fourier")", "null"), ""},
      {transform(R"(" laplace")", ""), unresolved_transform(R"(" laplace")", "null"), ""},
      {transform(R"("inverse fourier")", ""), unresolved_transform(R"("inverse fourier")", "null"), ""},
      {transform(R"("FOURİER")", ""), unresolved_transform(R"("FOURİER")", "null"), ""},
      {transform("", node), unresolved_transform(R"("")", node), ""},
      {transform("7", "{}"), unresolved_transform(R"("")", "{}"), ""},
  });
}

std::string fourier_process(std::string_view variable, std::string_view function) {
  return R"({"convergence":{"conditions":["periodic","Fourier convergence conditions"],"evidence":"DECLARED",)"
         R"("kind":"REPRESENTS_UNDER_FOURIER_CONDITIONS","left":{"op":"FourierSeries"},"right":{"name":)" +
         std::string(function) +
         R"(,"op":"FunctionSymbol"}},"kind":"BilateralInfiniteSeries","origins":{"origins":[]},"rate":null,)"
         R"("sequence":{"index":"n","lower":"-inf","term":{"args":[{"indices":[{"name":"n","op":"BoundVariable"}],)"
         R"("name":"c","op":"IndexedValue"},{"args":[{"args":[{"op":"Constant","value":"i"},{"args":[{"name":"n",)"
         R"("op":"BoundVariable"},{"name":)" +
         std::string(variable) + R"(,"op":"FreeVariable"}],"op":"Multiply"}],"op":"Multiply"}],"name":"exp",)"
         R"("op":"FunctionCall"}],"op":"Multiply"}}})";
}

TEST(LegacyMathSemantics, FourierProcessWhole) {
  expect_cases({
      {R"("action":"FOURIER_PROCESS","series":{"function":"f","variable":"x"})", fourier_process(R"("x")", R"("f")"),
       ""},
      {R"("action":"FOURIER_PROCESS","series":{"function":{"op":"F"},"variable":[1,{"a":null}],"other":1})",
       fourier_process(R"([1,{"a":null}])", R"({"op":"F"})"), ""},
      {R"("action":"FOURIER_PROCESS")", fourier_process("null", "null"), ""},
      {R"("action":"FOURIER_PROCESS","series":"f")", fourier_process("null", "null"), ""},
      {R"("action":"FOURIER_PROCESS","series":{"variable":"x"})", fourier_process(R"("x")", "null"), ""},
  });
}

const std::string kBilateral = R"({"kind":"BilateralInfiniteSeries","sequence":{"index":"k","lower":"-inf","term":"T"}})";

std::string symmetric(std::string_view radius) {
  std::string members = R"("action":"PARTIAL_SYMMETRIC","process":)" + kBilateral;
  if (!radius.empty()) members += R"(,"radius":)" + std::string(radius);
  return members;
}

std::string window(std::string_view lower, std::string_view upper_exclusive) {
  return R"({"body":"T","bound_index":"k","index_domain":{"lower":{"op":"Constant","value":)" + std::string(lower) +
         R"(},"upper_exclusive":{"op":"Constant","value":)" + std::string(upper_exclusive) +
         R"(}},"lowered_from":"BilateralInfiniteSeries","op":"FiniteSum",)"
         R"("truncation_convention":"symmetric_frequency_window"})";
}

TEST(LegacyMathSemantics, PartialSumsAndProducts) {
  const std::string not_bilateral = refused("NOT_A_BILATERAL_SERIES");
  const std::string needs_both = refused("BILATERAL_SERIES_REQUIRES_EXPLICIT_LOWER_AND_UPPER_TRUNCATION");
  const std::string series = R"({"kind":"InfiniteSeries","sequence":{"index":"k","lower":0,"term":"T"}})";
  expect_cases({
      {symmetric("2"), window("-2", "3"), ""},
      {symmetric("-3"), window("3", "-2"), ""},
      {symmetric("0"), window("0", "1"), ""},
      {symmetric("-0"), window("0", "1"), ""},
      {symmetric("2.0"), window("0", "1"), ""},
      {symmetric(""), window("0", "1"), ""},
      {symmetric(R"("2")"), window("0", "1"), ""},
      {symmetric("18446744073709551615"), window("0", "1"), ""},
      {symmetric("9223372036854775808"), window("0", "1"), ""},
      // The extreme radii write their ends exactly, 2^63 as a non-negative
      // integer.
      {symmetric("-9223372036854775808"), window("9223372036854775808", "-9223372036854775807"), ""},
      {symmetric("9223372036854775807"), window("-9223372036854775807", "9223372036854775808"), ""},
      {symmetric("-9223372036854775807"), window("9223372036854775807", "-9223372036854775806"), ""},
      // Missing sequence parts are null.
      {R"("action":"PARTIAL_SYMMETRIC","radius":1,"process":{"kind":"BilateralInfiniteSeries"})",
       R"({"body":null,"bound_index":null,"index_domain":{"lower":{"op":"Constant","value":-1},)"
       R"("upper_exclusive":{"op":"Constant","value":2}},"lowered_from":"BilateralInfiniteSeries","op":"FiniteSum",)"
       R"("truncation_convention":"symmetric_frequency_window"})",
       ""},
      {R"("action":"PARTIAL_SYMMETRIC","radius":1,"process":)" + series, "", not_bilateral},
      {R"("action":"PARTIAL_SYMMETRIC","radius":1)", "", not_bilateral},
      {R"("action":"PARTIAL_SYMMETRIC","process":{"kind":"bilateralinfiniteseries"})", "", not_bilateral},
      // One-sided truncation.
      {R"("action":"PARTIAL","stop":10,"process":)" + series,
       R"({"body":"T","bound_index":"k","index_domain":{"lower":{"op":"Constant","value":0},"upper_exclusive":10},)"
       R"("lowered_from":"InfiniteSeries","op":"FiniteSum"})",
       ""},
      {R"("action":"PARTIAL","stop":{"op":"FreeVariable","name":"N"},"process":{"kind":"InfiniteProduct",)"
       R"("sequence":{"index":"j","lower":1.5,"term":{"op":"BoundVariable","name":"j"}}})",
       R"({"body":{"name":"j","op":"BoundVariable"},"bound_index":"j","index_domain":{"lower":{"op":"Constant",)"
       R"("value":1.5},"upper_exclusive":{"name":"N","op":"FreeVariable"}},"lowered_from":"InfiniteProduct",)"
       R"("op":"FiniteProduct"})",
       ""},
      {R"("action":"PARTIAL","process":{"kind":"Other","sequence":[]})",
       R"({"body":null,"bound_index":null,"index_domain":{"lower":{"op":"Constant","value":null},)"
       R"("upper_exclusive":null},"lowered_from":"Other","op":"FiniteSum"})",
       ""},
      {R"("action":"PARTIAL","stop":null,"process":{"kind":5})",
       R"({"body":null,"bound_index":null,"index_domain":{"lower":{"op":"Constant","value":null},)"
       R"("upper_exclusive":null},"lowered_from":"","op":"FiniteSum"})",
       ""},
      {R"("action":"PARTIAL","stop":3)",
       R"({"body":null,"bound_index":null,"index_domain":{"lower":{"op":"Constant","value":null},)"
       R"("upper_exclusive":3},"lowered_from":"","op":"FiniteSum"})",
       ""},
      {R"("action":"PARTIAL","stop":10,"process":)" + kBilateral, "", needs_both},
  });
  // The Fourier process is bilateral: truncated one-sidedly it is refused,
  // symmetrically it keeps its index and term.
  const std::string process = result_of(R"("action":"FOURIER_PROCESS","series":{"function":"f","variable":"x"})");
  EXPECT_EQ(result_of(R"("action":"PARTIAL","stop":4,"process":)" + process), needs_both);
  const std::string truncated = result_of(R"("action":"PARTIAL_SYMMETRIC","radius":4,"process":)" + process);
  const std::size_t term = process.find(R"("term":)");
  ASSERT_NE(term, std::string::npos);
  EXPECT_EQ(truncated, R"({"body":)" + process.substr(term + 7, process.size() - term - 7 - 2) +
                           R"(,"bound_index":"n","index_domain":{"lower":{"op":"Constant","value":-4},)"
                           R"("upper_exclusive":{"op":"Constant","value":5}},"lowered_from":"BilateralInfiniteSeries",)"
                           R"("op":"FiniteSum","truncation_convention":"symmetric_frequency_window"})");
}

std::string power_term(std::string_view coefficient, std::string_view variable, std::string_view center,
                       std::string_view index) {
  return R"({"args":[)" + std::string(coefficient) + R"(,{"args":[{"args":[{"name":)" + std::string(variable) +
         R"(,"op":"FreeVariable"},{"op":"Constant","value":)" + std::string(center) +
         R"(}],"op":"Subtract"},{"name":)" + std::string(index) + R"(,"op":"BoundVariable"}],"op":"Power"}],)"
         R"("op":"Multiply"})";
}

TEST(LegacyMathSemantics, PowerTermCopiesItsFourParts) {
  const std::string a = R"({"op":"IndexedValue","name":"a","indices":[{"op":"BoundVariable","name":"k"}]})";
  const std::string a_written = R"({"indices":[{"name":"k","op":"BoundVariable"}],"name":"a","op":"IndexedValue"})";
  expect_cases({
      {R"("action":"POWER_TERM","series":{"coefficient":)" + a + R"(,"variable":"x","center":0,"index":"k"})",
       power_term(a_written, R"("x")", "0", R"("k")"), ""},
      {R"("action":"POWER_TERM","series":{"coefficient":"A","variable":3,"center":-0.0,"index":[true]})",
       power_term(R"("A")", "3", "-0.0", "[true]"), ""},
      {R"("action":"POWER_TERM","series":{"variable":"x"})", power_term("null", R"("x")", "null", "null"), ""},
      {R"("action":"POWER_TERM")", power_term("null", "null", "null", "null"), ""},
      {R"("action":"POWER_TERM","series":[1,2,3,4])", power_term("null", "null", "null", "null"), ""},
  });
}

// A response read back as a request: it gets as far as the refusal of a
// request without "action".
void expect_reads_back(const std::string& result) {
  const std::string request = R"({"kernel":"F","operation":"LEGACY_MATH_SEMANTICS","result":)" + result + "}";
  EXPECT_EQ(run_kernel(request.c_str()).error, refused("UNSUPPORTED_LEGACY_MATH_SEMANTICS_ACTION:"));
}

std::string nested_arrays(std::size_t depth) { return repeat("[", depth) + repeat("]", depth); }

TEST(LegacyMathSemanticsHostile, AnswersNestingPastTheResponseLimitAreRefused) {
  const std::string too_deep = refused("math semantics result nests deeper than 126 levels");
  // Each copied value with the deepest one answered: the answer reads back,
  // one level more is refused.
  struct DepthCase {
    std::string before;
    std::string after;
    std::size_t deepest_answered;
  };
  const DepthCase cases[] = {
      {R"("action":"FOURIER_PROCESS","series":{"variable":)", "}", 115},
      {R"("action":"FOURIER_PROCESS","series":{"function":)", "}", 123},
      {R"("action":"POWER_TERM","series":{"variable":)", "}", 119},
      {R"("action":"POWER_TERM","series":{"center":)", "}", 119},
      {R"("action":"POWER_TERM","series":{"index":)", "}", 121},
      {R"("action":"POWER_TERM","series":{"coefficient":)", "}", 124},
      {R"("action":"PARTIAL","stop":)", "", 124},
      {R"("action":"PARTIAL","process":{"sequence":{"lower":)", "}}", 123},
      {R"("action":"INTEGRAL_TRANSFORM","name":"fourier","function":)", "", 125},
      {R"("action":"INTEGRAL_TRANSFORM","name":"other","function":)", "", 125},
  };
  for (const DepthCase& c : cases) {
    const std::string answered = result_of(c.before + nested_arrays(c.deepest_answered) + c.after);
    ASSERT_FALSE(answered.starts_with(kRefused)) << c.before << answered.substr(0, 100);
    expect_reads_back(answered);
    EXPECT_EQ(result_of(c.before + nested_arrays(c.deepest_answered + 1) + c.after), too_deep) << c.before;
  }
  // Index and body sit one level down: as deep as a request holds them, they
  // are answered.
  const std::string deep = nested_arrays(124);
  for (const char* member : {"index", "term"}) {
    const std::string answered = result_of(R"("action":"PARTIAL_SYMMETRIC","process":{"kind":"BilateralInfiniteSeries",)"
                                           R"("sequence":{")" + std::string(member) + R"(":)" + deep + "}}");
    ASSERT_FALSE(answered.starts_with(kRefused)) << member;
    expect_reads_back(answered);
  }
}

TEST(LegacyMathSemanticsHostile, AdditionsAsDeepAsARequestHolds) {
  // A left-deep chain of 62 additions, each adding one sin call, the deepest
  // a request holds: two levels for each addition's object and "args" and
  // one for the innermost call make 125 levels under the request.
  auto chain_of = [](int additions) {
    std::string chain = add(call("sin"));
    for (int level = 1; level < additions; ++level) chain = add(chain + "," + call("sin"));
    return chain;
  };
  const std::string chain = chain_of(62);
  EXPECT_EQ(result_of(propagate(chain)), sum_contract("-62.0", "62.0"));
  // A comparison holds its operands two levels further down.
  EXPECT_EQ(result_of(range_status("GreaterEqual", chain_of(61), "-61")), R"("ELSE_BRANCH_PROVABLY_UNREACHABLE")");
  // One level more is refused by the reader.
  EXPECT_EQ(result_of(propagate(add(chain))).find("recursion limit exceeded") != std::string::npos, true);
  // A wide sum and a deep one with an unbounded operand at the bottom.
  std::string wide;
  for (int term = 0; term < 5000; ++term) wide += (term ? "," : "") + call(term % 2 ? "cos" : "SIN");
  EXPECT_EQ(result_of(propagate(add(wide))), sum_contract("-5000.0", "5000.0"));
  std::string unbounded = add(call("exp"));
  for (int level = 1; level < 62; ++level) unbounded = add(unbounded + "," + call("sin"));
  EXPECT_EQ(result_of(propagate(unbounded)), unresolved_node(R"("Add")"));
}

}  // namespace
