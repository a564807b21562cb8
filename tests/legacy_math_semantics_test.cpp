// LEGACY_MATH_SEMANTICS through kernel requests: the function contracts and
// their lookup by name, range propagation and the branch decisions built on
// it, the transform contracts, the Fourier-series process and the series
// builders, each as a table of requests with their exact answers or failure
// texts; convergence verdicts and the truncations that read them back, the
// series constructions and the declarative actions; property tests of the
// truncation count against exact arithmetic and of the origin merge against
// a quadratic reference; then the depth limits of every answer that copies
// request values.
#include <gtest/gtest.h>

#include <boost/multiprecision/cpp_bin_float.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "exact_rational.h"
#include "json/text.h"
#include "json/value.h"
#include "kernel_harness.h"
#include "legacy_math_semantics/function_contracts.h"
#include "record_harness.h"

namespace {

using quorlin::testing::Dyadic;
using quorlin::testing::dyadic;
using quorlin::testing::expect_kernel;
using quorlin::testing::kInvalidDocument;
using quorlin::testing::KernelCase;
using quorlin::testing::one_minus;
using quorlin::testing::power;
using quorlin::testing::refused;
using quorlin::testing::result_or_error;
using quorlin::testing::repeat;
using quorlin::testing::run_kernel;

// Joined with kernel "F" in the requests that expect_cases and result_of send. expect_reads_back
// writes the same word inside a literal request of its own, so a renamed operation has to be
// changed in both places.
constexpr std::string_view kOperation = "LEGACY_MATH_SEMANTICS";

// A case is three texts in order: the members put into the request beside kernel and operation,
// the expected answer, and the expected error. In the tables below one of the last two is left
// empty, so a row that is answered ends in "" and a row that is refused has "" in the middle.
void expect_cases(std::initializer_list<KernelCase> cases) {
  for (const KernelCase& c : cases) expect_kernel("F", kOperation, c);
}

// The result's compact text, or the last error when the call was refused.
std::string result_of(const std::string& members) { return result_or_error("F", kOperation, members); }

// The contracts of the table, whole.
const std::string kExp =
    R"({"certified_range":{"evidence":"CONTRACT_VERIFIED","lower":0,"proof_reference":null,"upper":"+inf"},)"
    R"("codomain":{"constraints":[],"description":"PositiveReal"},"domain":{"constraints":[],"description":"Real"},)"
    R"("evidence":{"positive":"CONTRACT_VERIFIED"},"name":"exp","periods":[],)"
    R"("properties":{"positive":true,"strictly_monotone":true}})";
// The null certified_range has effects further down: a sum with log among its operands stays
// unresolved, and a comparison with log on its left decides no branch, because there is no lower
// bound to read. The condition x > 0 restricts the argument and says nothing about the values log
// takes.
const std::string kLog =
    R"({"certified_range":null,"codomain":{"constraints":[],"description":"Real"},)"
    R"("domain":{"constraints":["x > 0"],"description":"PositiveReal"},"evidence":{"domain":"CONTRACT_VERIFIED"},)"
    R"("name":"log","periods":[],"properties":{"strictly_monotone":true}})";
// The bounds are the integers -1 and 1, and a lone call answers them in that spelling. As soon as
// an Add surrounds the call the bounds are summed as doubles, so Add of one sin answers -1.0 and
// 1.0; the two spellings must not be exchanged in the expected texts.
const std::string kSin =
    R"({"certified_range":{"evidence":"CONTRACT_VERIFIED","lower":-1,"proof_reference":null,"upper":1},)"
    R"("codomain":{"constraints":[],"description":"Real"},"domain":{"constraints":[],"description":"Real"},)"
    R"("evidence":{"period":"CONTRACT_VERIFIED","range":"CONTRACT_VERIFIED"},"name":"sin","periods":["2*pi"],)"
    R"("properties":{"odd":true}})";
// Apart from the name and the even property this is the text of sin. The equal ranges are why sums
// may mix the two freely: n operands drawn from sin and cos give -n to n.
const std::string kCos =
    R"({"certified_range":{"evidence":"CONTRACT_VERIFIED","lower":-1,"proof_reference":null,"upper":1},)"
    R"("codomain":{"constraints":[],"description":"Real"},"domain":{"constraints":[],"description":"Real"},)"
    R"("evidence":{"period":"CONTRACT_VERIFIED","range":"CONTRACT_VERIFIED"},"name":"cos","periods":["2*pi"],)"
    R"("properties":{"even":true}})";
// The upper bound is the text "+inf", since JSON has no number for infinity, while the lower bound
// is the number 0. exp, sqrt and square have ranges of the same shape. For exp the tables show
// what follows: a comparison can read its lower bound, but a sum, which needs two numeric bounds
// from each operand, stays unresolved.
const std::string kAbs =
    R"({"certified_range":{"evidence":"CONTRACT_VERIFIED","lower":0,"proof_reference":null,"upper":"+inf"},)"
    R"("codomain":{"constraints":[],"description":"NonnegativeReal"},"domain":{"constraints":[],"description":"Real"},)"
    R"("evidence":{"range":"CONTRACT_VERIFIED"},"name":"abs","periods":[],"properties":{"nonnegative":true}})";
// The property here is plain monotone, where exp and log carry strictly_monotone. The evidence
// member vouches for the domain x >= 0; the range carries its own evidence word inside
// certified_range.
const std::string kSqrt =
    R"({"certified_range":{"evidence":"CONTRACT_VERIFIED","lower":0,"proof_reference":null,"upper":"+inf"},)"
    R"("codomain":{"constraints":[],"description":"NonnegativeReal"},)"
    R"("domain":{"constraints":["x >= 0"],"description":"NonnegativeReal"},"evidence":{"domain":"CONTRACT_VERIFIED"},)"
    R"("name":"sqrt","periods":[],"properties":{"monotone":true,"nonnegative":true}})";
// The tests reach this contract by propagation alone, through a Power whose exponent is the
// integer constant 2. Its evidence is therefore DERIVED in both places, where the contracts looked
// up by name say CONTRACT_VERIFIED.
const std::string kSquare =
    R"({"certified_range":{"evidence":"DERIVED","lower":0,"proof_reference":null,"upper":"+inf"},)"
    R"("codomain":{"constraints":[],"description":"NonnegativeReal"},"domain":{"constraints":[],"description":"Real"},)"
    R"("evidence":{"range":"DERIVED"},"name":"square","periods":[],"properties":{"nonnegative":true}})";

// A contract that vouches for nothing, named `name` (JSON text) with the
// evidence `why` ("contract" for an unknown function, "propagation" for a
// node that cannot be bounded).
std::string nothing_vouched(std::string_view name, std::string_view why) {
  // The keys stand in alphabetical order, as they do in the other expected answers here. The
  // comparison is made on text, so a member added to an answer has to be inserted at its sorted
  // place and not at the end.
  return R"({"certified_range":null,"codomain":null,"domain":null,"evidence":{")" + std::string(why) +
         R"(":"UNRESOLVED"},"name":)" + std::string(name) + R"(,"periods":[],"properties":{}})";
}
// The name is spliced in as JSON text and must bring its own quotes, as in R"("ln")". The evidence
// key is the only difference from unresolved_node, and it tells a failed lookup by name from a
// node that propagation could not bound.
std::string unknown_function(std::string_view name) { return nothing_vouched(name, "contract"); }
// The name is the op of the node that was asked about, not that of the operand that failed: an Add
// over sin and tan answers with "Add", although tan is the part without a range.
std::string unresolved_node(std::string_view name) { return nothing_vouched(name, "propagation"); }

// The bounds are passed as text because their spelling is part of the answer. For sin + cos the
// lower bounds give -1 + -1 and the upper ones 1 + 1, written -2.0 and 2.0. Domain and codomain
// are null, since a sum derives a range and nothing else.
std::string sum_contract(std::string_view lower, std::string_view upper) {
  return R"({"certified_range":{"evidence":"DERIVED","lower":)" + std::string(lower) +
         R"(,"proof_reference":null,"upper":)" + std::string(upper) +
         R"(},"codomain":null,"domain":null,"evidence":{"range":"DERIVED"},"name":"sum","periods":[],"properties":{}})";
}

// The name is placed between quotes without escaping, so it has to be a plain word. There is no
// "args" member; propagation answers a call from its name alone, so the calls built here need
// none.
std::string call(std::string_view name) { return R"({"op":"FunctionCall","name":")" + std::string(name) + R"("})"; }
// The argument is the inside of the array: operands already joined by commas, or the empty text
// for an Add without operands. Because the result is itself an operand, calls nest, as in add(sin
// + "," + add(cos + "," + cos)).
std::string add(std::string_view args) { return R"({"op":"Add","args":[)" + std::string(args) + "]}"; }
// The expression is raw JSON, which lets the tables send null or [] where a node belongs. A
// request with no expression at all cannot be built here and is written out in its row.
std::string propagate(std::string_view expression) {
  return R"("action":"PROPAGATE","expression":)" + std::string(expression);
}
// The name is raw JSON, so a text needs its quotes. That is what allows the rows in which the name
// is null, 3, an array or an object.
std::string properties(std::string_view name) {
  return R"("action":"FUNCTION_PROPERTIES","name":)" + std::string(name);
}

// This test looks at the enum itself and sends no kernel request of its own. KERNEL_VERIFIED
// occurs in no expected answer elsewhere in this file, so its spelling is pinned here and nowhere
// else below.
TEST(LegacyMathSemantics, EvidenceWordsReadBackAsTheirValues) {
  using quorlin::legacy_math_semantics::Evidence;
  quorlin::testing::expect_enum_words<Evidence>({
      {Evidence::ContractVerified, "CONTRACT_VERIFIED"},
      {Evidence::KernelVerified, "KERNEL_VERIFIED"},
      {Evidence::Derived, "DERIVED"},
      {Evidence::Declared, "DECLARED"},
      {Evidence::Unresolved, "UNRESOLVED"},
  });
}

// The action is matched byte for byte: "propagate" in lower case and "PROPAGATE " with a trailing
// blank are refused, the former even with a valid expression beside it. An action that is text is
// repeated after the colon; an absent one, a number and null leave the text after the colon empty.
TEST(LegacyMathSemantics, DispatchRefusesUnknownActions) {
  // The prefix ends in the colon, so a row appends the received action directly. The bare prefix,
  // the answer to a request without "action", is also what expect_reads_back waits for at the end
  // of the file.
  const std::string unsupported = refused("UNSUPPORTED_LEGACY_MATH_SEMANTICS_ACTION:");
  expect_cases({
      {"", "", unsupported},
      {R"("action":7)", "", unsupported},
      {R"("action":null)", "", unsupported},
      {R"("action":"convolution")", "", unsupported + "convolution"},
      {R"("action":"propagate","expression":{"op":"FunctionCall","name":"sin"})", "", unsupported + "propagate"},
      {R"("action":"PROPAGATE ")", "", unsupported + "PROPAGATE "},
  });
}

// The order of the two steps shows in the rows: "torch.special.SIN" becomes "torch.special.sin"
// and then "sin". "sin." leaves the empty text after its last point and is unknown, and " sin" is
// not trimmed. A hit answers with the table's own key, a miss with the name exactly as it was
// received.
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

// A nested sum is bounded from the inside out. For sin + (cos + cos) the inner Add gives -2.0 to
// 2.0, and adding sin's -1 to 1 gives -3.0 to 3.0. One operand without numeric bounds makes the
// whole sum unresolved; no partial range is answered, and the operand at fault is not named.
TEST(LegacyMathSemantics, PropagateSumsSinAndCosRangesAndNamesWhatItCannotBound) {
  const std::string sin = call("sin");
  const std::string cos = call("cos");
  // One text in two roles. As the exponent of a Power it selects the square contract, which needs
  // the integer 2 and refuses 2.0, 3 and "2". As a summand it has no range, since a Constant is
  // not treated as the interval from 2 to 2, so sin + 2 stays unresolved.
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

// The left side is a whole expression, while the threshold is only the value and gets its Constant
// node here. Being raw JSON, the threshold may also be "0" in quotes or null. Rows with another
// shape on the right, or with a wrong number of operands, spell out their request.
std::string range_status(std::string_view comparison, std::string_view left, std::string_view threshold) {
  return R"("action":"RANGE_STATUS","condition":{"op":"Compare","comparison":")" + std::string(comparison) +
         R"(","args":[)" + std::string(left) + R"(,{"op":"Constant","value":)" + std::string(threshold) + "}]}";
}

// The rule rests on left >= lower. When lower >= threshold, left < threshold cannot hold, so the
// then branch is dead, and left >= threshold must hold, so the else branch is dead. For exp, with
// lower 0 and threshold 0, GreaterThan and LessEqual stay open, because a lower bound equal to the
// threshold does not exclude equality of the two sides.
TEST(LegacyMathSemantics, RangeStatusDecidesFromTheLeftLowerBoundAlone) {
  const std::string exp = call("exp");
  // The range of this sum is derived as -2.0 to 2.0. Against -2 and -2.5 the lower bound is at or
  // above the threshold and decides; against -1.5 it is below and decides nothing.
  const std::string sum = add(call("sin") + "," + call("cos"));
  // x itself has no range, but its square gets the derived lower bound 0. That is enough to rule
  // out x^2 < 0 although nothing is known about x.
  const std::string square = R"({"op":"Power","args":[{"op":"FreeVariable","name":"x"},{"op":"Constant","value":2}]})";
  // The answer is a bare JSON text and not an object, so the quotes belong to the expected value.
  // The same holds for the two constants that follow.
  const std::string then_dead = R"("THEN_BRANCH_PROVABLY_UNREACHABLE")";
  const std::string else_dead = R"("ELSE_BRANCH_PROVABLY_UNREACHABLE")";
  // One answer stands for every reason not to decide: a comparison that is not handled, a missing
  // range, a threshold that is no number, or a node of the wrong shape. Malformed conditions are
  // answered in this way too and are not refused.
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

// The tree of exp(-i * (omega * t)). The factor -i is a Constant holding the text "-i", and the
// product nests as two Multiply nodes, not as one with three operands. The variable names match
// the "frequency" and "variable" members of the contract around it.
const std::string kFourierKernel =
    R"({"args":[{"args":[{"op":"Constant","value":"-i"},{"args":[{"name":"omega","op":"FreeVariable"},)"
    R"({"name":"t","op":"FreeVariable"}],"op":"Multiply"}],"op":"Multiply"}],"name":"exp","op":"FunctionCall"})";
// The tree of exp(-(s * t)). The sign is a Negate node around the product here, where the Fourier
// kernel has a constant factor in front.
const std::string kLaplaceKernel =
    R"({"args":[{"args":[{"args":[{"name":"s","op":"FreeVariable"},{"name":"t","op":"FreeVariable"}],)"
    R"("op":"Multiply"}],"op":"Negate"}],"name":"exp","op":"FunctionCall"})";

// The function is inserted as compact JSON with its keys already sorted, and "null" is passed
// where the request had none. The region_of_convergence is empty, so this transform brings no
// conditions for an inverse to check.
std::string fourier_contract(std::string_view function) {
  return R"({"domain":{"constraints":[],"description":"IntegrableFunctions"},"frequency":"omega","function":)" +
         std::string(function) + R"(,"inverse":"InverseFourierTransform","kernel":)" + kFourierKernel +
         R"(,"op":"FourierTransform","region_of_convergence":[],"status":"TRANSFORM_CONTRACT_RESOLVED","variable":"t"})";
}

// The region_of_convergence holds one condition, the text that the INVERSE_MAPPING rows further
// down use both as a requirement and as an assumption.
std::string laplace_contract(std::string_view function) {
  return R"({"domain":{"constraints":[],"description":"ExponentialOrderFunctions"},"frequency":"s","function":)" +
         std::string(function) + R"(,"inverse":"InverseLaplaceTransform","kernel":)" + kLaplaceKernel +
         R"(,"op":"LaplaceTransform","region_of_convergence":["Re(s) > growth_bound"],)"
         R"("status":"TRANSFORM_CONTRACT_RESOLVED","variable":"t"})";
}

// The unresolved form keeps only name and function, with neither kernel nor inverse. The name is
// repeated in its received spelling, but one that is not text, such as 7, comes back as the empty
// text.
std::string unresolved_transform(std::string_view name, std::string_view function) {
  return R"({"function":)" + std::string(function) + R"(,"name":)" + std::string(name) +
         R"(,"op":"IntegralTransform","status":"TRANSFORM_SEMANTICS_UNRESOLVED"})";
}

// An empty argument leaves its member out of the request, which is different from sending the JSON
// text "", written R"("")". Rows with an absent function expect null in the answer.
std::string transform(std::string_view name, std::string_view function) {
  std::string members = R"("action":"INTEGRAL_TRANSFORM")";
  if (!name.empty()) members += R"(,"name":)" + std::string(name);
  if (!function.empty()) members += R"(,"function":)" + std::string(function);
  return members;
}

// The whole name is compared without regard to case, so "LaPlAcE" is found. Unlike the function
// lookup there is no cut at the last point, and "scipy.fourier" stays unresolved. The function may
// be anything: a node, 3 or [1,2.5] is copied into the answer and not examined.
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

// The expected process is the sum over n of c_n * exp(i * (n * variable)), with the lower end
// given as the text "-inf". The variable comes first among the parameters although the function
// stands earlier in the text, so take care with the order in calls. Both are raw JSON and land in
// a "name" member even when they are arrays or objects.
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

// Only the members "function" and "variable" of the series are read; "other" leaves no trace. A
// series that is absent or merely a text gives the same process with null in both places, so this
// action refuses none of these inputs.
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

// The smallest process that counts as bilateral. The text "T" stands for the term, so a copied
// body is easy to recognise. Its lower end "-inf" appears in no window; there both ends come from
// the radius.
const std::string kBilateral = R"({"kind":"BilateralInfiniteSeries","sequence":{"index":"k","lower":"-inf","term":"T"}})";

// With an empty argument the radius member is left out, which the table expects to behave like
// radius 0. The value is raw JSON, so 2.0 and "2" can be sent as well as integers.
std::string symmetric(std::string_view radius) {
  std::string members = R"("action":"PARTIAL_SYMMETRIC","process":)" + kBilateral;
  if (!radius.empty()) members += R"(,"radius":)" + std::string(radius);
  return members;
}

// Builds the expected finite sum over the process kBilateral, hence the fixed body "T" and index
// "k". The upper end is exclusive, so the window for radius 2 runs from -2 to 3 and covers -2, -1,
// 0, 1, 2.
std::string window(std::string_view lower, std::string_view upper_exclusive) {
  return R"({"body":"T","bound_index":"k","index_domain":{"lower":{"op":"Constant","value":)" + std::string(lower) +
         R"(},"upper_exclusive":{"op":"Constant","value":)" + std::string(upper_exclusive) +
         R"(}},"lowered_from":"BilateralInfiniteSeries","op":"FiniteSum",)"
         R"("truncation_convention":"symmetric_frequency_window"})";
}

// A radius R gives lower -R and exclusive upper R + 1. A negative radius is not refused: -3 gives
// 3 to -2. Anything that is no signed 64-bit integer, such as 2.0 or 2^63, counts as 0 and leaves
// the window 0 to 1. For R = -2^63 the lower end 2^63 no longer fits a signed 64-bit integer, and
// for R = 2^63 - 1 the upper end does not.
TEST(LegacyMathSemantics, PartialSumsAndProducts) {
  const std::string not_bilateral = refused("NOT_A_BILATERAL_SERIES");
  // A bilateral process has no single lower end to start from, so PARTIAL with one stop is
  // refused. Only the kind decides this; other kinds, unknown ones included, are truncated without
  // question.
  const std::string needs_both = refused("BILATERAL_SERIES_REQUIRES_EXPLICIT_LOWER_AND_UPPER_TRUNCATION");
  // The one-sided counterpart of kBilateral. It serves both ways: PARTIAL_SYMMETRIC has to refuse
  // it, and PARTIAL has to turn its lower 0 into a Constant while copying the stop as it was
  // given.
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
  // The process is the kernel's own answer, handed back unchanged. This ties the kind that
  // FOURIER_PROCESS writes to the kind that the truncations look for; a new spelling on one side
  // alone would fail here.
  EXPECT_EQ(result_of(R"("action":"PARTIAL","stop":4,"process":)" + process), needs_both);
  const std::string truncated = result_of(R"("action":"PARTIAL_SYMMETRIC","radius":4,"process":)" + process);
  // The first occurrence is the right one because nothing before the sequence has a member called
  // "term".
  const std::size_t term = process.find(R"("term":)");
  // Needed before the arithmetic that follows: with npos the offset term + 7 would wrap round to a
  // small number, and the comparison would go on with a meaningless piece of the text.
  ASSERT_NE(term, std::string::npos);
  // The term is cut out of the process text. The 7 skips the characters of "term": and the 2 drops
  // the closing braces of the sequence and of the process. This works because "term" is the last
  // key of the sequence and "sequence" the last key of the process.
  EXPECT_EQ(truncated, R"({"body":)" + process.substr(term + 7, process.size() - term - 7 - 2) +
                           R"(,"bound_index":"n","index_domain":{"lower":{"op":"Constant","value":-4},)"
                           R"("upper_exclusive":{"op":"Constant","value":5}},"lowered_from":"BilateralInfiniteSeries",)"
                           R"("op":"FiniteSum","truncation_convention":"symmetric_frequency_window"})");
}

// The tree of coefficient * (variable - center)^index. The four parts are raw JSON: the
// coefficient is inserted as it is, the center becomes the value of a Constant, and the other two
// become names, the variable as a FreeVariable and the index as a BoundVariable. taylor_term
// builds on this with a quotient as its coefficient.
std::string power_term(std::string_view coefficient, std::string_view variable, std::string_view center,
                       std::string_view index) {
  return R"({"args":[)" + std::string(coefficient) + R"(,{"args":[{"args":[{"name":)" + std::string(variable) +
         R"(,"op":"FreeVariable"},{"op":"Constant","value":)" + std::string(center) +
         R"(}],"op":"Subtract"},{"name":)" + std::string(index) + R"(,"op":"BoundVariable"}],"op":"Power"}],)"
         R"("op":"Multiply"})";
}

// Parts are copied without a look at their type, so a variable 3 or an index [true] ends up as a
// name, and -0.0 keeps its sign. A missing part becomes null, and a series that is an array counts
// as one in which every part is missing.
TEST(LegacyMathSemantics, PowerTermCopiesItsFourParts) {
  const std::string a = R"({"op":"IndexedValue","name":"a","indices":[{"op":"BoundVariable","name":"k"}]})";
  // The same value as the line above with the keys sorted. Requests may order members freely, but
  // the answer writes them in alphabetical order, so the two spellings cannot stand in for each
  // other.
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

// A convergence verdict's compact text.
std::string verdict(std::string_view status, std::string_view test, std::string_view conditions,
                    std::string_view evidence, std::string_view tail_bound) {
  // The conditions are the inside of an array, quoted texts joined by commas, and the tail bound
  // is raw JSON, so "null" there is a JSON null. Status, test and evidence come as bare words and
  // get their quotes here.
  return R"({"conditions":[)" + std::string(conditions) + R"(],"evidence":")" + std::string(evidence) +
         R"(","status":")" + std::string(status) + R"(","tail_bound":)" + std::string(tail_bound) + R"(,"test":")" +
         std::string(test) + R"("})";
}

// An empty term leaves out the whole process, not only the term, and empty assumptions leave out
// that member. The assumptions are raw JSON, which allows the rows where they are a single text or
// an object and therefore grant nothing.
std::string convergence(std::string_view term, std::string_view assumptions) {
  std::string members = R"("action":"ANALYZE_CONVERGENCE")";
  if (!term.empty()) members += R"(,"process":{"sequence":{"term":)" + std::string(term) + "}}";
  if (!assumptions.empty()) members += R"(,"assumptions":)" + std::string(assumptions);
  return members;
}

// abs(R)^N / (1 - abs(R)), R given as compact text.
std::string geometric_bound(std::string_view ratio) {
  // The abs call occurs twice in the bound, as the base of the power and in the denominator, so
  // the ratio is copied twice. For R = 0.5 and N = 4 the bound is 0.0625 / 0.5 = 0.125.
  const std::string abs = R"({"args":[)" + std::string(ratio) + R"(],"name":"abs","op":"FunctionCall"})";
  return R"({"args":[{"args":[)" + abs + R"(,{"name":"N","op":"FreeVariable"}],"op":"Power"},)"
         R"({"args":[{"op":"Constant","value":1},)" + abs + R"(],"op":"Subtract"}],"op":"Divide"})";
}

// The tree of N^(1 - p) / (p - 1), which bounds what remains of the sum of 1/n^p after N terms
// when p > 1. For p = 2 and N = 10 it is 10^-1 / 1 = 0.1, while the remainder itself is about
// 0.095.
const std::string kPSeriesBound =
    R"({"args":[{"args":[{"name":"N","op":"FreeVariable"},{"args":[{"op":"Constant","value":1},)"
    R"({"name":"p","op":"FreeVariable"}],"op":"Subtract"}],"op":"Power"},{"args":[{"name":"p","op":"FreeVariable"},)"
    R"({"op":"Constant","value":1}],"op":"Subtract"}],"op":"Divide"})";
// For an alternating series whose terms shrink to zero the remainder is at most the size of the
// next term. The bound names that rule in a node of its own and spells out no formula, since the
// terms are not known here.
const std::string kLeibnizBound = R"({"index":"N","op":"NextTermMagnitude"})";

// Contradictory assumptions are settled by the order of the checks: the geometric family looks for
// convergence first, the p-series for divergence. Without a usable assumption both families answer
// unresolved under their own name. An alternating term without both of its assumptions instead
// falls through to the constant-term test, as the rows with value 2 show.
TEST(LegacyMathSemanticsSeries, ConvergenceTakesTheFirstRuleThatApplies) {
  const std::string geometric = R"({"family_id":"geometric"})";
  const std::string alternating = R"({"family_id":"alternating"})";
  const std::string p_series = R"({"family_id":"p_series"})";
  // The ratio put into the bound when the term has no "ratio" member. An explicit null is
  // different: it counts as given and is copied into the bound as null.
  const std::string r_variable = R"({"name":"r","op":"FreeVariable"})";
  const std::string converges = "CONVERGENCE_CERTIFIED";
  const std::string diverges = "DIVERGENCE_CERTIFIED";
  const std::string open = "CONVERGENCE_UNRESOLVED";
  // The word held here is CONTRACT_VERIFIED. It marks verdicts that rest on a granted assumption,
  // in contrast to DERIVED for the term test, which reads the constant itself.
  const std::string declared = "CONTRACT_VERIFIED";
  // The answer for an unknown family as well as for a process with nothing to read. A constant 0
  // also ends here, because terms that tend to zero do not prove convergence.
  const std::string no_test = verdict(open, "NO_APPLICABLE_SAFE_TEST", "", "UNRESOLVED", "null");
  const std::string term_test = verdict(diverges, "TERM_TEST", R"("term does not tend to zero")", "DERIVED", "null");
  const std::string leibniz =
      verdict(converges, "LEIBNIZ", R"("terms_nonincreasing","terms_tend_to_zero")", declared, kLeibnizBound);
  // Listed in the opposite order to the conditions of the expected verdict. A match therefore
  // shows that the answer writes its conditions in its own fixed order and does not copy the
  // request's.
  const std::string both_leibniz = R"(["terms_tend_to_zero","terms_nonincreasing"])";
  expect_cases({
      // Geometric: convergence wins over divergence; R is the ratio as given,
      // in both places.
      {convergence(geometric, R"(["abs(r) < 1"])"),
       verdict(converges, "GEOMETRIC_SERIES", R"("abs(r) < 1")", declared, geometric_bound(r_variable)), ""},
      {convergence(R"({"family_id":"geometric","ratio":{"op":"Constant","value":-0.5}})", R"(["abs(r) < 1"])"),
       verdict(converges, "GEOMETRIC_SERIES", R"("abs(r) < 1")", declared,
               geometric_bound(R"({"op":"Constant","value":-0.5})")),
       ""},
      {convergence(R"({"family_id":"geometric","ratio":null})", R"(["abs(r) < 1"])"),
       verdict(converges, "GEOMETRIC_SERIES", R"("abs(r) < 1")", declared, geometric_bound("null")), ""},
      {convergence(geometric, R"(["abs(r) >= 1","abs(r) < 1"])"),
       verdict(converges, "GEOMETRIC_SERIES", R"("abs(r) < 1")", declared, geometric_bound(r_variable)), ""},
      {convergence(geometric, R"(["abs(r) >= 1"])"),
       verdict(diverges, "GEOMETRIC_TERM_TEST", R"("abs(r) >= 1")", declared, "null"), ""},
      {convergence(geometric, R"(["abs(r)<1","ABS(r) < 1"])"),
       verdict(open, "GEOMETRIC_SERIES", R"("abs(r) < 1")", "UNRESOLVED", "null"), ""},
      {convergence(geometric, ""), verdict(open, "GEOMETRIC_SERIES", R"("abs(r) < 1")", "UNRESOLVED", "null"), ""},
      // The family is compared byte for byte.
      {convergence(R"({"family_id":"Geometric"})", R"(["abs(r) < 1"])"), no_test, ""},
      {convergence(R"({"family_id":["geometric"]})", R"(["abs(r) < 1"])"), no_test, ""},
      // Leibniz needs both assumptions; otherwise the term test decides.
      {convergence(alternating, both_leibniz), leibniz, ""},
      {convergence(alternating, R"(["terms_tend_to_zero"])"), no_test, ""},
      {convergence(alternating, R"(["terms_nonincreasing"])"), no_test, ""},
      {convergence(R"({"family_id":"alternating","op":"Constant","value":2})", both_leibniz), leibniz, ""},
      {convergence(R"({"family_id":"alternating","op":"Constant","value":2})", R"(["terms_nonincreasing"])"),
       term_test, ""},
      // p-series: divergence wins; the conditions are named when not granted.
      {convergence(p_series, R"(["p > 1"])"),
       verdict(converges, "P_SERIES", R"("p > 1")", declared, kPSeriesBound), ""},
      {convergence(p_series, R"(["p > 1","p <= 1"])"),
       verdict(diverges, "P_SERIES", R"("p <= 1")", declared, "null"), ""},
      {convergence(p_series, ""), verdict(open, "P_SERIES", R"("p > 1")", "UNRESOLVED", "null"), ""},
      {convergence(p_series, R"(["p>1","P > 1","p > 1 "])"),
       verdict(open, "P_SERIES", R"("p > 1")", "UNRESOLVED", "null"), ""},
      {convergence(p_series, R"([1,null,"p > 1"])"),
       verdict(converges, "P_SERIES", R"("p > 1")", declared, kPSeriesBound), ""},
      {convergence(p_series, R"("p > 1")"), verdict(open, "P_SERIES", R"("p > 1")", "UNRESOLVED", "null"), ""},
      {convergence(p_series, R"({"p > 1":true})"), verdict(open, "P_SERIES", R"("p > 1")", "UNRESOLVED", "null"), ""},
      // The constant-term test: a numeric value other than 0, 0.0 or -0.0
      // diverges.
      {convergence(R"({"op":"Constant","value":2})", ""), term_test, ""},
      {convergence(R"({"op":"Constant","value":-1})", ""), term_test, ""},
      {convergence(R"({"op":"Constant","value":1e-300})", ""), term_test, ""},
      {convergence(R"({"op":"Constant","value":18446744073709551615})", ""), term_test, ""},
      // A constant whose value is unknown (absent, null, or a text even when
      // it reads "0") proves nothing about the term's size: no test applies.
      {convergence(R"({"op":"Constant"})", ""), no_test, ""},
      {convergence(R"({"op":"Constant","value":null})", ""), no_test, ""},
      {convergence(R"({"op":"Constant","value":"0"})", ""), no_test, ""},
      {convergence(R"({"op":"Constant","value":"2"})", ""), no_test, ""},
      {convergence(R"({"op":"Constant","value":[2]})", ""), no_test, ""},
      {convergence(R"({"op":"Constant","value":0})", ""), no_test, ""},
      {convergence(R"({"op":"Constant","value":0.0})", ""), no_test, ""},
      {convergence(R"({"op":"Constant","value":-0.0})", ""), no_test, ""},
      {convergence(R"({"op":"constant","value":2})", ""), no_test, ""},
      {convergence(R"({"op":"FreeVariable","name":"x"})", R"(["p > 1"])"), no_test, ""},
      // Nothing to read.
      {convergence("", ""), no_test, ""},
      {convergence("[]", R"(["abs(r) < 1"])"), no_test, ""},
      {R"("action":"ANALYZE_CONVERGENCE","process":{"sequence":[{"family_id":"geometric"}]})", no_test, ""},
  });
}

// Both the count and the remainder bound are raw JSON. The bound is either null or a JSON text, so
// a caller brings its quotes along, usually through json_text.
std::string truncation(std::string_view status, std::string_view minimum_terms, std::string_view remainder_bound) {
  return R"({"distinction":"CERTIFIED_REMAINDER_NOT_TERM_MAGNITUDE","minimum_terms":)" + std::string(minimum_terms) +
         R"(,"remainder_bound":)" + std::string(remainder_bound) + R"(,"status":")" + std::string(status) + R"("})";
}

// Each empty argument leaves its member out. The parameters come last with a default because a
// ratio is taken from them only when the requirement has no uniform domain.
std::string solve(std::string_view verdict_text, std::string_view requirement, std::string_view parameters = "") {
  std::string members = R"("action":"SOLVE_TRUNCATION")";
  if (!verdict_text.empty()) members += R"(,"convergence":)" + std::string(verdict_text);
  if (!requirement.empty()) members += R"(,"requirement":)" + std::string(requirement);
  if (!parameters.empty()) members += R"(,"parameters":)" + std::string(parameters);
  return members;
}

// Adds quotes and escapes nothing, so the content has to be escaped already, as in the row whose
// bound contains \"a\". as_json_string below is the variant that does the escaping.
std::string json_text(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The order of the checks decides which answer wins. Tolerance 0 with an unresolved verdict
// reports the tolerance. A verdict without any evidence still gets the symbolic answer for the
// domain [1.5], so its refusal takes effect only once a ratio between 0 and 1 has been found. The
// ratio is the largest absolute value in the domain: [-0.5,0.25] gives 0.5.
TEST(LegacyMathSemanticsSeries, SolveTruncationChecksToleranceEvidenceTestThenRatio) {
  const std::string geometric =
      R"({"evidence":"CONTRACT_VERIFIED","test":"GEOMETRIC_SERIES","status":"CONVERGENCE_CERTIFIED","tail_bound":"B"})";
  // This verdict names the geometric test but says that its evidence is UNRESOLVED. It comes back
  // with a null count and a null bound even for the ratio 0.5, which the verdict above certifies.
  const std::string open_verdict = R"({"evidence":"UNRESOLVED","test":"GEOMETRIC_SERIES"})";
  const std::string positive = json_text("tolerance must be positive");
  // The tail bound is written as compact JSON and that text is put inside a JSON text. The bound
  // "B" therefore appears with its own quotes escaped, and an absent bound appears as the four
  // letters null within quotes.
  const std::string symbolic_b = truncation("TRUNCATION_REQUIRES_SYMBOLIC_SOLVER", "null", R"("\"B\"")");
  // The tolerance is the text expected in the message, not the one sent. The message writes plain
  // decimals: 1e-7 is sent and 0.0000001 expected, 2.0 is sent and 2 expected.
  auto certified = [](std::string_view terms, std::string_view tolerance) {
    return truncation("TRUNCATION_CERTIFIED", terms, json_text("|r|^N/(1-|r|) <= " + std::string(tolerance)));
  };
  // Sends a tolerance together with a domain, raw JSON both. A domain of null counts as no domain,
  // so the parameters are read; an empty array is a domain and hides them.
  auto uniform = [](std::string_view tolerance, std::string_view domain) {
    return R"({"tolerance":)" + std::string(tolerance) + R"(,"uniform_domain":)" + std::string(domain) + "}";
  };
  auto tolerance = [](std::string_view value) { return R"({"tolerance":)" + std::string(value) + "}"; };
  // For r = 0.5 a count N holds when 0.5^N <= 0.5 * tolerance. Tolerance 0.25 asks for 0.5^N <=
  // 0.125, hence 3; tolerance 10 gives ln(5) / ln(0.5) = -2.3, which is raised to 0. The subnormal
  // 1e-320 is about 2^-1063.02, so half of it is 2^-1064.02 and the count is 1065.
  expect_cases({
      // The tolerance first, before the verdict is looked at.
      {solve(open_verdict, tolerance("0")), truncation("TRUNCATION_UNRESOLVED", "null", positive), ""},
      {solve(geometric, uniform("-1", "[0.5]")), truncation("TRUNCATION_UNRESOLVED", "null", positive), ""},
      {solve(geometric, uniform("-0.0", "[0.5]")), truncation("TRUNCATION_UNRESOLVED", "null", positive), ""},
      {solve(geometric, uniform(R"("0.1")", "[0.5]")), truncation("TRUNCATION_UNRESOLVED", "null", positive), ""},
      {solve(geometric, uniform("null", "[0.5]")), truncation("TRUNCATION_UNRESOLVED", "null", positive), ""},
      {solve(geometric, ""), truncation("TRUNCATION_UNRESOLVED", "null", positive), ""},
      {solve(geometric, "[0.001]"), truncation("TRUNCATION_UNRESOLVED", "null", positive), ""},
      // Then the evidence.
      {solve(open_verdict, uniform("0.001", "[0.5]")), truncation("TRUNCATION_UNRESOLVED", "null", "null"), ""},
      // r = 0.5: x = ln(0.0005) / ln(0.5) = 10.97.
      {solve(geometric, uniform("0.001", "[-0.5,0.25]")), certified("11", "0.001"), ""},
      {solve(geometric, uniform("10", "[-0.5,0.25]")), certified("0", "10"), ""},
      {solve(geometric, uniform("1e-7", "[0.5]")), certified("25", "0.0000001"), ""},
      {solve(geometric, uniform("2", "[0.5]")), certified("0", "2"), ""},
      {solve(geometric, uniform("2.0", "[0.5]")), certified("0", "2"), ""},
      {solve(geometric, uniform("0.25", "[0.5]")), certified("3", "0.25"), ""},
      // A count whose remainder exceeds the tolerance is raised until it
      // holds: 0.5^4/0.5 = 0.125 is above 0.12499999999999999, where the
      // logarithms give 4. Counts that hold are kept, even above the least
      // (2^-30 keeps 32, where 31 suffice).
      {solve(geometric, uniform("0.12499999999999999", "[0.5]")), certified("5", "0.12499999999999999"), ""},
      {solve(geometric, uniform("0.125", "[0.5]")), certified("4", "0.125"), ""},
      {solve(geometric, uniform("9.313225746154785e-10", "[0.5]")), certified("32", "0.0000000009313225746154785"),
       ""},
      // A verdict without evidence certifies nothing.
      {solve(R"({"test":"GEOMETRIC_SERIES"})", uniform("0.12499999999999999", "[0.5]")),
       truncation("TRUNCATION_UNRESOLVED", "null", "null"), ""},
      {solve(R"({"evidence":null,"test":"GEOMETRIC_SERIES","tail_bound":"B"})", uniform("0.001", "[0.5]")),
       truncation("TRUNCATION_UNRESOLVED", "null", "null"), ""},
      {solve(R"({"test":"GEOMETRIC_SERIES","tail_bound":"B"})", uniform("0.001", "[1.5]")), symbolic_b, ""},
      // Only numbers of the domain count; integers are converted.
      {solve(geometric, uniform("0.001", R"(["x",null,-0.5,[0.9],0])")), certified("11", "0.001"), ""},
      // Subnormal tolerances: (1 - r) tol underflows, to 0 at the smallest,
      // and the count is still the least: 0.5^1075 = 2^-1074 * 0.5, and
      // 0.9^7088 is the first power of 0.9 within 2^-1074 * 0.1.
      {solve(geometric, uniform("5e-324", "[0.5]")), certified("1075", "0." + repeat("0", 323) + "5"), ""},
      {solve(geometric, uniform("5e-324", "[0.9]")), certified("7088", "0." + repeat("0", 323) + "5"), ""},
      {solve(geometric, uniform("1e-320", "[0.5]")), certified("1065", "0." + repeat("0", 319) + "1"), ""},
      // A domain shadows the parameters, even when it gives r = 0.
      {solve(geometric, uniform("0.001", "[]"), R"({"r":0.5})"), symbolic_b, ""},
      {solve(geometric, uniform("0.001", R"(["0.5"])"), R"({"r":0.5})"), symbolic_b, ""},
      {solve(geometric, uniform("0.001", "[1.5]"), R"({"r":0.5})"), symbolic_b, ""},
      {solve(geometric, uniform("0.001", "[1]")), symbolic_b, ""},
      {solve(geometric, uniform("0.001", "null"), R"({"r":-0.5})"), certified("11", "0.001"), ""},
      {solve(geometric, tolerance("0.001"), R"({"r":-0.5})"), certified("11", "0.001"), ""},
      {solve(geometric, tolerance("0.001"), R"({"r":1})"), symbolic_b, ""},
      {solve(geometric, tolerance("0.001"), R"({"r":0})"), symbolic_b, ""},
      {solve(geometric, tolerance("0.001"), R"({"r":"0.5"})"), symbolic_b, ""},
      {solve(geometric, tolerance("0.001"), "[0.5]"), symbolic_b, ""},
      {solve(geometric, tolerance("0.001")), symbolic_b, ""},
      // Another test, or none, reaches the symbolic answer whatever the status.
      {solve(R"({"evidence":"CONTRACT_VERIFIED","test":"GEOMETRIC_TERM_TEST","status":"DIVERGENCE_CERTIFIED"})",
             uniform("0.001", "[0.5]")),
       truncation("TRUNCATION_REQUIRES_SYMBOLIC_SOLVER", "null", json_text("null")), ""},
      {solve(R"({"test":"geometric_series","tail_bound":[1,{"b":2,"a":1}]})", uniform("0.001", "[0.5]")),
       truncation("TRUNCATION_REQUIRES_SYMBOLIC_SOLVER", "null", json_text(R"([1,{\"a\":1,\"b\":2}])")), ""},
      {solve("", tolerance("1")), truncation("TRUNCATION_REQUIRES_SYMBOLIC_SOLVER", "null", json_text("null")), ""},
  });
}

// The compact text of a value as the writer escapes it inside a JSON string.
std::string as_json_string(std::string_view compact) {
  std::string text = "\"";
  for (char c : compact) {
    // Only quotes are escaped, so the input must contain no backslash and no control character.
    // The bounds passed in this test contain neither.
    if (c == '"') text += '\\';
    text += c;
  }
  return text + "\"";
}

// The verdicts here come from ANALYZE_CONVERGENCE itself and not from handwritten text. A change
// to the words or members that one action writes and the other reads fails here even when the
// separate tables still pass.
TEST(LegacyMathSemanticsSeries, VerdictsFeedTheTruncation) {
  // A p-series verdict reaches the symbolic answer with its bound's text.
  const std::string p_verdict = result_of(convergence(R"({"family_id":"p_series"})", R"(["p > 1"])"));
  // The domain [0.5] would suffice for a geometric verdict. It has no effect here, because the
  // test named in the verdict is looked at before any ratio.
  EXPECT_EQ(result_of(solve(p_verdict, R"({"tolerance":0.001,"uniform_domain":[0.5]})")),
            truncation("TRUNCATION_REQUIRES_SYMBOLIC_SOLVER", "null", as_json_string(kPSeriesBound)));
  // A geometric verdict certifies with a ratio bound, and without one names
  // its tail bound, which raises |R| to N: for R = -0.5 and odd N the
  // remainder's magnitude stays bounded by a positive number.
  const std::string ratio = R"({"op":"Constant","value":-0.5})";
  // The ratio -0.5 is written into the verdict's tail bound only. The two checks that follow show
  // that SOLVE_TRUNCATION does not take its r from there.
  const std::string g_verdict =
      result_of(convergence(R"({"family_id":"geometric","ratio":)" + ratio + "}", R"(["abs(r) < 1"])"));
  // The count uses r = -0.5 from the parameters, with its absolute value: 0.5^11 is about 0.00049
  // and within 0.001 * 0.5, while 0.5^10 is about 0.00098 and is not.
  EXPECT_EQ(result_of(solve(g_verdict, R"({"tolerance":0.001})", R"({"r":-0.5})")),
            truncation("TRUNCATION_CERTIFIED", "11", json_text("|r|^N/(1-|r|) <= 0.001")));
  EXPECT_EQ(result_of(solve(g_verdict, R"({"tolerance":0.001})")),
            truncation("TRUNCATION_REQUIRES_SYMBOLIC_SOLVER", "null", as_json_string(geometric_bound(ratio))));
  // Follows the nesting from Divide to Power to abs and so pins that the numerator raises abs(R),
  // not R itself.
  EXPECT_NE(g_verdict.find(R"({"args":[{"args":[{"args":[{"op":"Constant","value":-0.5}],"name":"abs")"),
            std::string::npos);
  // Unresolved and divergent verdicts never certify a count.
  const std::string open = result_of(convergence(R"({"family_id":"geometric"})", ""));
  // A geometric family without a granted assumption has evidence UNRESOLVED. The usable ratio 0.5
  // in the domain does not help it past that check.
  EXPECT_EQ(result_of(solve(open, R"({"tolerance":0.001,"uniform_domain":[0.5]})")),
            truncation("TRUNCATION_UNRESOLVED", "null", "null"));
  // This verdict comes from the term test. Its evidence is DERIVED, so it passes the evidence
  // check, but its test is not the geometric one and its tail bound is null. The answer is
  // therefore the symbolic one with the text null.
  const std::string divergent = result_of(convergence(R"({"op":"Constant","value":1})", ""));
  EXPECT_EQ(result_of(solve(divergent, R"({"tolerance":0.001,"uniform_domain":[0.5]})")),
            truncation("TRUNCATION_REQUIRES_SYMBOLIC_SOLVER", "null", json_text("null")));
}

// The tree of f^(index)(center) / index! * (variable - center)^index. The index goes in three
// times, as the order of the derivative, in the factorial and as the exponent; variable and center
// go in twice. An expected text that misses one of these places would not match.
std::string taylor_term(std::string_view function, std::string_view variable, std::string_view center,
                        std::string_view index) {
  const std::string derivative = R"({"at":{"op":"Constant","value":)" + std::string(center) + R"(},"function":)" +
                                 std::string(function) + R"(,"op":"Derivative","order":{"name":)" +
                                 std::string(index) + R"(,"op":"BoundVariable"},"variable":)" +
                                 std::string(variable) + "}";
  const std::string factorial =
      R"({"args":[{"name":)" + std::string(index) + R"(,"op":"BoundVariable"}],"op":"Factorial"})";
  // The quotient is handed to power_term as the coefficient, so a Taylor term has the same outer
  // shape as the answer of POWER_TERM.
  return power_term(R"({"args":[)" + derivative + "," + factorial + R"(],"op":"Divide"})", variable, center, index);
}

// The lower end is the integer 0 and the kind InfiniteSeries, which makes the process one-sided
// for PARTIAL and SERIES_CANDIDATES. Convergence is null, where the Fourier process declares its
// conditions.
std::string taylor_process(std::string_view function, std::string_view variable, std::string_view center,
                           std::string_view index) {
  return R"({"convergence":null,"kind":"InfiniteSeries","origins":{"origins":[]},"rate":null,"sequence":{"index":)" +
         std::string(index) + R"(,"lower":0,"term":)" + taylor_term(function, variable, center, index) + "}}";
}

// Two candidates in a fixed order. The direct one carries a whole finite sum; the recurrence
// carries only the term and names the relation that would have to be shown. Both are marked as not
// verified, so neither may be read as proven equal to the series.
std::string candidates(std::string_view direct, std::string_view term) {
  return R"([{"algorithm":)" + std::string(direct) +
         R"(,"status":"CANDIDATE_NOT_VERIFIED","strategy":"DIRECT_TERM"},{"algorithm":{"op":"RecurrencePartialSum",)"
         R"("term":)" + std::string(term) +
         R"(},"required_relation":"RECURRENCE_GENERATES_SAME_TERMS","status":"CANDIDATE_NOT_VERIFIED",)"
         R"("strategy":"RECURRENCE"}])";
}

// The direct sum of a process that is not bilateral, with the free variable N as its open upper
// end. The kind and the op come as bare words and get their quotes here, while lower, index and
// term are raw JSON. Only the InfiniteProduct row passes another op.
std::string up_to_n(std::string_view lower, std::string_view index, std::string_view term, std::string_view kind,
                    std::string_view op = "FiniteSum") {
  return R"({"body":)" + std::string(term) + R"(,"bound_index":)" + std::string(index) +
         R"(,"index_domain":{"lower":{"op":"Constant","value":)" + std::string(lower) +
         R"(},"upper_exclusive":{"name":"N","op":"FreeVariable"}},"lowered_from":")" + std::string(kind) +
         R"(","op":")" + std::string(op) + R"("})";
}

// TAIL copies the kind as it is, so 7 stays 7 and an absent process gives null. PARTIAL and
// SERIES_CANDIDATES write the kind as text and give the empty text when there is none. Take care
// not to carry an expected value from one action over to another.
TEST(LegacyMathSemanticsSeries, TailTaylorAndCandidatesWhole) {
  // The term is sent with "op" first and expected with its keys sorted, as term_written holds it.
  // Its N is a bound index, not the free variable N that up_to_n sets as the upper end.
  const std::string term = R"({"op":"Power","args":[{"op":"FreeVariable","name":"r"},{"op":"BoundVariable","name":"N"}]})";
  const std::string term_written =
      R"({"args":[{"name":"r","op":"FreeVariable"},{"name":"N","op":"BoundVariable"}],"op":"Power"})";
  expect_cases({
      {R"("action":"TAIL","start":5,"process":{"kind":"InfiniteSeries","sequence":{"index":"N","term":)" + term + "}}",
       R"({"body":)" + term_written + R"(,"bound_index":"N","op":"Tail","process":"InfiniteSeries","start":5})", ""},
      {R"("action":"TAIL","start":[1.5],"process":{"kind":7,"sequence":{"lower":0}})",
       R"({"body":null,"bound_index":null,"op":"Tail","process":7,"start":[1.5]})", ""},
      {R"("action":"TAIL")", R"({"body":null,"bound_index":null,"op":"Tail","process":null,"start":null})", ""},
      {R"("action":"TAIL","process":"InfiniteSeries","start":null)",
       R"({"body":null,"bound_index":null,"op":"Tail","process":null,"start":null})", ""},
      // The Taylor series f^(n)(a)/n! (x - a)^n, whole.
      {R"("action":"TAYLOR_PROCESS","series":{"function":"f","variable":"x","center":0,"index":"n"})",
       taylor_process(R"("f")", R"("x")", "0", R"("n")"), ""},
      {R"("action":"TAYLOR_PROCESS","series":{"function":{"op":"FunctionSymbol","name":"g"},"variable":"t",)"
       R"("center":1.5,"index":"k","other":1})",
       taylor_process(R"({"name":"g","op":"FunctionSymbol"})", R"("t")", "1.5", R"("k")"), ""},
      {R"("action":"TAYLOR_PROCESS")", taylor_process("null", "null", "null", "null"), ""},
      {R"("action":"TAYLOR_PROCESS","series":["f","x",0,"n"])", taylor_process("null", "null", "null", "null"), ""},
      // The direct sum: symmetric -5..5 for a bilateral series, else up to N.
      {R"("action":"SERIES_CANDIDATES","process":)" + kBilateral, candidates(window("-5", "6"), R"("T")"), ""},
      {R"("action":"SERIES_CANDIDATES","process":{"kind":"InfiniteSeries","sequence":{"index":"k","lower":1,)"
       R"("term":)" + term + "}}",
       candidates(up_to_n("1", R"("k")", term_written, "InfiniteSeries"), term_written), ""},
      {R"("action":"SERIES_CANDIDATES","process":{"kind":"InfiniteProduct","sequence":{"index":"j","term":"T"}})",
       candidates(up_to_n("null", R"("j")", R"("T")", "InfiniteProduct", "FiniteProduct"), R"("T")"), ""},
      {R"("action":"SERIES_CANDIDATES","process":{"kind":"bilateralinfiniteseries"})",
       candidates(up_to_n("null", "null", "null", "bilateralinfiniteseries"), "null"), ""},
      {R"("action":"SERIES_CANDIDATES")", candidates(up_to_n("null", "null", "null", ""), "null"), ""},
  });
  // A Taylor process is one-sided: it truncates up to a stop and its
  // candidates sum up to N.
  const std::string process =
      result_of(R"("action":"TAYLOR_PROCESS","series":{"function":"f","variable":"x","center":0,"index":"n"})");
  const std::string written_term = taylor_term(R"("f")", R"("x")", "0", R"("n")");
  // The lower end 0 is taken over from the process, and the term appears twice in the answer, in
  // the body of the direct sum and in the recurrence.
  EXPECT_EQ(result_of(R"("action":"SERIES_CANDIDATES","process":)" + process),
            candidates(up_to_n("0", R"("n")", written_term, "InfiniteSeries"), written_term));
}

// A single member without braces, to be placed after a comma inside an object. It is the same for
// all CONVOLUTION answers here, whatever the operands, and its evidence is DECLARED, since the
// existence of the transform is not examined.
const std::string kTransformRelation =
    R"("transform_relation":{"conditions":["transform exists"],"evidence":"DECLARED",)"
    R"("kind":"TRANSFORM_OF_CONVOLUTION_IS_PRODUCT"})";

// The parameters follow the reading order kind, left, right, while the text is sorted by key. Only
// kind and evidence get quotes here; the other three are raw JSON.
std::string inverse(std::string_view kind, std::string_view left, std::string_view right, std::string_view conditions,
                    std::string_view evidence) {
  return R"({"conditions":)" + std::string(conditions) + R"(,"evidence":")" + std::string(evidence) +
         R"(","kind":")" + std::string(kind) + R"(","left":)" + std::string(left) + R"(,"right":)" +
         std::string(right) + "}";
}

// Reordering is true for the FFT alone, as the direct sum is evaluated as it stands. Apart from
// that flag and the algorithm's name the two answers are identical.
std::string layers(std::string_view algorithm, bool reordering) {
  return R"({"algorithm":{"exact_relation":"COMPUTES_DFT","op":")" + std::string(algorithm) +
         R"("},"error":{"status":"REQUIRES_NUMERIC_TYPE_AND_LENGTH"},"execution":{"reordering":)" +
         (reordering ? "true" : "false") +
         R"(,"rounding":"IEEE754"},"mathematics":{"op":"DiscreteFourierTransform"}})";
}

// Status comes first among the parameters but last in the text. Path, spans and origins are raw
// JSON arrays, and "[]" is passed where the request had none or had something that is no array.
std::string localization(std::string_view status, std::string_view path, std::string_view spans,
                         std::string_view origins) {
  return R"({"origins":)" + std::string(origins) + R"(,"semantic_path":)" + std::string(path) +
         R"(,"source_spans":)" + std::string(spans) + R"(,"status":")" + std::string(status) + R"("})";
}

// An answer may be a lone true or false or an array, not only an object. Input of the wrong shape
// mostly counts as empty: a region_of_convergence that is a text sets no conditions, so the
// inverse holds, and evidence that is an array contains no DECLARED fact, so the answer is true.
TEST(LegacyMathSemantics, DeclarativeActionsAnswerBareValues) {
  // Only two members of the Laplace contract, since INVERSE_MAPPING looks at just these. The whole
  // transform is copied into the answer on the right.
  const std::string laplace = R"({"inverse":"InverseLaplaceTransform","region_of_convergence":["Re(s) > growth_bound"]})";
  const std::string roc = R"(["Re(s) > growth_bound"])";
  // Leaves out each member whose argument is empty. Granted assumptions are compared with the
  // conditions as JSON values: 1.0 does not grant 1, but 0.0 grants -0.0, and the order of an
  // object's keys does not matter.
  auto mapping = [](std::string_view transform, std::string_view assumptions) {
    std::string members = R"("action":"INVERSE_MAPPING")";
    if (!transform.empty()) members += R"(,"transform":)" + std::string(transform);
    if (!assumptions.empty()) members += R"(,"assumptions":)" + std::string(assumptions);
    return members;
  };
  // A transform with the inverse "I" and freely chosen conditions. The conditions are raw JSON, so
  // numbers, objects or a single text can be tried as well.
  auto needing = [](std::string_view conditions) {
    return R"({"inverse":"I","region_of_convergence":)" + std::string(conditions) + "}";
  };
  const std::string by_i = R"({"op":"I"})";
  // The number of spans that are not null decides the status: one gives an exact span, two give a
  // set even when they are equal as here, none gives an unresolved source. An origin list that is
  // empty or no array leaves the localization itself unresolved.
  const std::string span = R"({"path":"a.py","start_line":3})";
  expect_cases({
      {R"("action":"CONVOLUTION")", R"({"domain":null,"left":null,"op":"Convolution","right":null,)" +
                                        kTransformRelation + "}",
       ""},
      {R"("action":"CONVOLUTION","left":"f","right":{"op":"FunctionSymbol","name":"g"},"domain":[0,1.5])",
       R"({"domain":[0,1.5],"left":"f","op":"Convolution","right":{"name":"g","op":"FunctionSymbol"},)" +
           kTransformRelation + "}",
       ""},
      // The inverse holds when every condition is granted, by JSON equality.
      {mapping(laplace, roc), inverse("INVERSE_OF", R"({"op":"InverseLaplaceTransform"})", laplace, roc,
                                      "CONTRACT_VERIFIED"),
       ""},
      {mapping(laplace, ""), inverse("INVERSE_CONDITIONS_UNRESOLVED", R"({"op":"InverseLaplaceTransform"})", laplace,
                                     roc, "UNRESOLVED"),
       ""},
      {mapping(laplace, R"(["re(s) > growth_bound","Re(s) > growth_bound "])"),
       inverse("INVERSE_CONDITIONS_UNRESOLVED", R"({"op":"InverseLaplaceTransform"})", laplace, roc, "UNRESOLVED"),
       ""},
      {mapping(needing("[1]"), "[1.0]"), inverse("INVERSE_CONDITIONS_UNRESOLVED", by_i, needing("[1]"), "[1]",
                                                 "UNRESOLVED"),
       ""},
      {mapping(needing("[1,-0.0]"), "[0.0,2,1]"),
       inverse("INVERSE_OF", by_i, needing("[1,-0.0]"), "[1,-0.0]", "CONTRACT_VERIFIED"), ""},
      {mapping(needing(R"([{"b":[2],"a":1}])"), R"([{"a":1,"b":[2]}])"),
       inverse("INVERSE_OF", by_i, needing(R"([{"a":1,"b":[2]}])"), R"([{"a":1,"b":[2]}])", "CONTRACT_VERIFIED"), ""},
      {mapping(needing(R"([{"a":1}])"), R"([{"a":1,"b":2}])"),
       inverse("INVERSE_CONDITIONS_UNRESOLVED", by_i, needing(R"([{"a":1}])"), R"([{"a":1}])", "UNRESOLVED"), ""},
      {mapping(needing("[]"), R"("x")"), inverse("INVERSE_OF", by_i, needing("[]"), "[]", "CONTRACT_VERIFIED"), ""},
      {mapping(needing(R"("Re(s) > 0")"), ""),
       inverse("INVERSE_OF", by_i, needing(R"("Re(s) > 0")"), "[]", "CONTRACT_VERIFIED"), ""},
      {mapping(R"({"inverse":[7]})", ""), inverse("INVERSE_OF", R"({"op":[7]})", R"({"inverse":[7]})", "[]",
                                                  "CONTRACT_VERIFIED"),
       ""},
      // Without an inverse the transform stands on the left.
      {mapping(R"({"inverse":null,"region_of_convergence":["x"]})", R"(["x"])"),
       inverse("INVERSE_UNRESOLVED", R"({"inverse":null,"region_of_convergence":["x"]})", "null", "[]",
               "UNRESOLVED"),
       ""},
      {mapping(R"("InverseLaplaceTransform")", ""),
       inverse("INVERSE_UNRESOLVED", R"("InverseLaplaceTransform")", "null", "[]", "UNRESOLVED"), ""},
      {mapping("", ""), inverse("INVERSE_UNRESOLVED", "null", "null", "[]", "UNRESOLVED"), ""},
      // fft in any ASCII case, and nothing else, is an FFT.
      {R"("action":"DISCRETE_LAYERS","kind":"FFT")", layers("FFT", true), ""},
      {R"("action":"DISCRETE_LAYERS","kind":"fFt")", layers("FFT", true), ""},
      {R"("action":"DISCRETE_LAYERS","kind":"fft")", layers("FFT", true), ""},
      {R"("action":"DISCRETE_LAYERS","kind":"fft2")", layers("DIRECT_DFT", false), ""},
      {R"("action":"DISCRETE_LAYERS","kind":"fft ")", layers("DIRECT_DFT", false), ""},
      {R"("action":"DISCRETE_LAYERS","kind":"ffts")", layers("DIRECT_DFT", false), ""},
      {R"("action":"DISCRETE_LAYERS","kind":"ff")", layers("DIRECT_DFT", false), ""},
      {R"("action":"DISCRETE_LAYERS","kind":"FFΤ")", layers("DIRECT_DFT", false), ""},
      {R"("action":"DISCRETE_LAYERS","kind":3)", layers("DIRECT_DFT", false), ""},
      {R"("action":"DISCRETE_LAYERS")", layers("DIRECT_DFT", false), ""},
      // Usable unless a fact is only declared or unresolved.
      {R"("action":"USABLE_PROPERTIES","evidence":{"positive":"CONTRACT_VERIFIED","strictly_monotone":"DECLARED"})",
       "false", ""},
      {R"("action":"USABLE_PROPERTIES","evidence":{"range":"UNRESOLVED"})", "false", ""},
      {R"("action":"USABLE_PROPERTIES","evidence":{"positive":"CONTRACT_VERIFIED"})", "true", ""},
      {R"("action":"USABLE_PROPERTIES","evidence":{"a":"declared","b":"DECLARED ","c":null,"d":1,)"
       R"("e":{"x":"DECLARED"},"f":["UNRESOLVED"]})",
       "true", ""},
      {R"("action":"USABLE_PROPERTIES","evidence":{})", "true", ""},
      {R"("action":"USABLE_PROPERTIES","evidence":["DECLARED"])", "true", ""},
      {R"("action":"USABLE_PROPERTIES","evidence":"UNRESOLVED")", "true", ""},
      {R"("action":"USABLE_PROPERTIES")", "true", ""},
      // Spans as given, never merged.
      {R"("action":"LOCALIZE","origins":[{"span":)" + span + R"(}],"path":["payload"])",
       localization("EXACT_SOURCE_SPAN", R"(["payload"])", "[" + span + "]", R"([{"span":)" + span + "}]"), ""},
      {R"("action":"LOCALIZE","origins":[{"span":)" + span + R"(},{"producer":"p"},{"span":)" + span + "}]",
       localization("SOURCE_SPAN_SET", "[]", "[" + span + "," + span + "]",
                    R"([{"span":)" + span + R"(},{"producer":"p"},{"span":)" + span + "}]"),
       ""},
      {R"("action":"LOCALIZE","origins":[{"span":null},{"span":7},"span",[{"span":1}]],"path":"x")",
       localization("EXACT_SOURCE_SPAN", "[]", "[7]", R"([{"span":null},{"span":7},"span",[{"span":1}]])"), ""},
      {R"("action":"LOCALIZE","origins":[{"span":null}],"path":[0])",
       localization("CORRECT_SEMANTIC_NODE_SOURCE_UNRESOLVED", "[0]", "[]", R"([{"span":null}])"), ""},
      {R"("action":"LOCALIZE","origins":{"span":1},"path":[])",
       localization("LOCALIZATION_UNRESOLVED", "[]", "[]", "[]"), ""},
      {R"("action":"LOCALIZE")", localization("LOCALIZATION_UNRESOLVED", "[]", "[]", "[]"), ""},
      // Each distinct origin once, where it first occurs.
      {R"("action":"ORIGIN_MERGE","groups":[["a","b"],["b","c"],"x",[]])", R"(["a","b","c"])", ""},
      {R"("action":"ORIGIN_MERGE","groups":[[1,0.0],[1.0,-0.0,1],[[1],[1.0]],[{"b":1,"a":2},{"a":2,"b":1}]])",
       R"([1,0.0,1.0,[1],[1.0],{"a":2,"b":1}])", ""},
      {R"("action":"ORIGIN_MERGE","groups":[[-0.0,0.0,0,-0,null,false,"0"]])", R"([-0.0,0,null,false,"0"])", ""},
      {R"("action":"ORIGIN_MERGE","groups":[[18446744073709551615,1.8446744073709552e19,-9223372036854775808,)"
       R"(-9.223372036854776e18]])",
       R"([18446744073709551615,1.8446744073709552e+19,-9223372036854775808,-9.223372036854776e+18])", ""},
      {R"("action":"ORIGIN_MERGE","groups":{"a":["x"]})", "[]", ""},
      {R"("action":"ORIGIN_MERGE")", "[]", ""},
  });
}

// The "minimum_terms" of SOLVE_TRUNCATION for a geometric verdict with
// evidence, the ratio and tolerance given as JSON texts; none when the answer
// certifies no count.
std::optional<std::int64_t> certified_count(const std::string& r, const std::string& tolerance) {
  // The ratio goes in through the parameters, without a uniform domain. The verdict has only the
  // two members that certification depends on, so the property tests below do not hang on the rest
  // of a verdict's layout.
  const quorlin::json::Value parsed =
      quorlin::json::parse(result_of(solve(R"({"evidence":"CONTRACT_VERIFIED","test":"GEOMETRIC_SERIES"})",
                                           R"({"tolerance":)" + tolerance + "}", R"({"r":)" + r + "}")));
  // Where no count is certified the answer holds null, which is no signed integer and so gives the
  // empty optional. The callers assert on it before they use the count.
  return quorlin::json::signed_64(parsed.get("minimum_terms"));
}

// The neighbour above in the order of doubles, so negative values move towards zero.
double next_up(double value) { return std::nextafter(value, std::numeric_limits<double>::infinity()); }

// The largest double d with d * factor <= value (first) and the next double
// above it, starting from a guess within a few units.
std::pair<double, double> doubles_around(double guess, const Dyadic& factor, const Dyadic& value) {
  // The first loop walks down from a guess that is too high, the second walks up from one that is
  // too low. The comparisons are exact, so a rounded guess costs steps but not correctness. The
  // factor has to be positive and the value not negative: the downward walk then stops at 0 at the
  // latest, and the upward walk comes to an end.
  double below = guess;
  while (!(dyadic(below) * factor <= value)) below = std::nextafter(below, 0.0);
  while (dyadic(next_up(below)) * factor <= value) below = next_up(below);
  return {below, next_up(below)};
}

// Over random ratios and tolerances, subnormal ones and the tolerances one
// unit either side of r^k/(1-r) (where the least count steps from k+1 to k)
// and of r^k(1-r) among them, a certified count's remainder r^N/(1-r) is
// within the tolerance in exact arithmetic, and N - 2 terms would not do:
// never short, never more than one above the least sufficient count.
TEST(LegacyMathSemanticsProperty, CertifiedTermCountsAreNeitherShortNorBeyondTheLeastByMoreThanOne) {
  // A fixed seed makes the rounds repeatable. Each draw shifts the ones after it, so an added or
  // reordered draw changes all later cases. The standard distributions may also map the same
  // engine output differently in another library.
  std::mt19937_64 random(20261215);
  std::uniform_real_distribution<double> ratio(0.01, 0.95);
  std::uniform_real_distribution<double> near_one(0.95, 0.999);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> decade(-12, 1);
  std::uniform_int_distribution<int> exponent(0, 300);
  // Starts at 1 and ends at 255, so byte / 256 stays strictly between 0 and 1 and has at most
  // eight significant bits.
  std::uniform_int_distribution<int> byte(1, 255);
  int cases = 0;
  // Counts the cases in which the plain logarithm formula gives too few terms. Without such cases
  // the test could pass while the raising of counts was not exercised at all.
  int formula_short = 0;
  auto check = [&](double r, double tolerance) {
    ++cases;
    // Ratio and tolerance travel as text, but the checks below use the doubles themselves. The
    // comparison is meaningful only because the text reads back as the same double.
    const std::string r_text = quorlin::json::format_double(r);
    const std::string tolerance_text = quorlin::json::format_double(tolerance);
    const std::optional<std::int64_t> certified = certified_count(r_text, tolerance_text);
    // A failed assertion leaves only this lambda, so the trial loop carries on with its next
    // tolerance.
    ASSERT_TRUE(certified) << "r=" << r_text << " tol=" << tolerance_text;
    const std::int64_t terms = *certified;
    const Dyadic exact_r = dyadic(r);
    // The condition r^N / (1 - r) <= tolerance is multiplied by 1 - r, which is positive. That
    // avoids a division, whose result need not be a finite binary fraction, and leaves products
    // that can be compared exactly.
    const Dyadic allowed = dyadic(tolerance) * one_minus(exact_r);
    auto remainder_within = [&](std::int64_t n) { return power(exact_r, n) <= allowed; };
    EXPECT_TRUE(remainder_within(terms)) << "short: r=" << r_text << " tol=" << tolerance_text << " N=" << terms;
    // The remainder shrinks as terms are added, so if N - 2 terms do not suffice, the least count
    // is N - 1 or N. The test on terms < 2 keeps negative exponents away from power.
    EXPECT_TRUE(terms < 2 || !remainder_within(terms - 2))
        << "beyond the least: r=" << r_text << " tol=" << tolerance_text << " N=" << terms;
    // The logarithms' count, to show that raised counts are exercised.
    const double formula = std::max(0.0, std::ceil(std::log((1.0 - r) * tolerance) / std::log(r)));
    // The bound 2^62 guards the conversion to an integer. When (1 - r) * tolerance underflows to
    // 0, its logarithm is minus infinity and the formula gives plus infinity, which cannot be
    // converted.
    if (formula < 0x1p62 && !remainder_within(static_cast<std::int64_t>(formula))) ++formula_short;
  };
  for (int trial = 0; trial < quorlin::testing::property_rounds(300); ++trial) {
    // Ratios exact in few bits (0.5 among them), anywhere in (0, 1), or
    // near 1.
    const double r = trial % 10 == 0   ? 0.5
                     : trial % 10 == 1 ? byte(random) / 256.0
                     : trial % 10 == 2 ? near_one(random)
                                       : ratio(random);
    // The mantissa is below 10 and the exponent lies between -1040 and -1073, so the tolerance is
    // below 2^-1036 and thus subnormal, but at least 2^-1073 and thus not 0. This check is
    // additional; the trial goes on with its usual tolerance afterwards.
    if (trial % 10 == 1) {
      // A subnormal tolerance, where (1 - r) tol loses its bits to underflow:
      // r of eight bits keeps the exact powers short.
      check(r, std::ldexp(mantissa(random), -1040 - static_cast<int>(random() % 34)));
    }
    // Every third trial takes a tolerance without regard to r. The other two thirds place it right
    // beside a value where a rounding error would change the count.
    if (trial % 3 == 0) {
      // A trial divisible by 30 is also divisible by 10, so r is 0.5 there, and the tolerance is
      // 2^0, 2^-30, 2^-20 or 2^-10. Here the logarithms are near whole numbers: 2^-10 asks for
      // 0.5^N <= 2^-11, so 11 terms are just enough.
      const double tolerance =
          trial % 30 == 0 ? std::ldexp(1.0, -(trial % 40)) : mantissa(random) * std::pow(10.0, decade(random));
      check(r, tolerance);
      continue;
    }
    // k small enough that r^k stays far above the smallest double.
    const int k = std::min(exponent(random), static_cast<int>(600.0 / -std::log(r)));
    // The cap above keeps r^k at or above e^-600, about 1e-261. For r = 0.1 it limits k to 260.
    // The guesses made with std::pow below therefore stay normal doubles, near enough to the exact
    // boundary for the walk in doubles_around.
    const Dyadic exact_r = dyadic(r);
    const Dyadic r_to_k = power(exact_r, k);
    // Tolerances around r^k/(1-r), the d with d(1-r) <= r^k, or around
    // r^k(1-r).
    const auto [below, above] =
        trial % 3 == 1 ? doubles_around(std::pow(r, k) / (1.0 - r), one_minus(exact_r), r_to_k)
                       : doubles_around(std::pow(r, k) * (1.0 - r), dyadic(1.0), r_to_k * one_minus(exact_r));
    // Four neighbouring doubles across the boundary. In the case of r^k / (1 - r), k terms suffice
    // at the upper pair, while at the lower pair they do so only if the boundary is hit exactly. A
    // count that is off by a rounding error would show between them.
    for (double tolerance : {std::nextafter(below, 0.0), below, above, next_up(above)}) check(r, tolerance);
  }
  // With a reduced number of rounds a raised count may not turn up at all, so the demand below is
  // made only when every round has run.
  if (!quorlin::testing::every_round_runs()) return;
  EXPECT_GT(formula_short, 0);
  // Recorded in the test report for comparison between runs; neither number is checked here.
  RecordProperty("cases", cases);
  RecordProperty("logarithm_counts_one_short", formula_short);
}

// Ratios within 2^-20 of 1 down to 1 - 2^-53 need up to 2^63 terms, too
// many for exact powers; r^n <= tol (1 - r) is compared as n ln r <= ln(tol
// (1 - r)) with 50 digits, whose error is far below the ln r between two
// counts. A certified count holds; one that the logarithms' count had to
// raise is at most one above the least, and so is every count for ratios
// no nearer 1 than 2^-40, subnormal tolerances included.
TEST(LegacyMathSemanticsProperty, CertifiedTermCountsHoldForRatiosNearOne) {
  using Reference = boost::multiprecision::cpp_bin_float_50;
  // As above the seed makes the run repeatable. The number of trials is fixed here and does not
  // depend on property_rounds.
  std::mt19937_64 random(63);
  std::uniform_int_distribution<int> closeness(20, 53);
  std::uniform_real_distribution<double> mantissa(1.0, 2.0);
  std::uniform_int_distribution<int> decade(-300, 1);
  int raised = 0;
  for (int trial = 0; trial < 200; ++trial) {
    const int distance = closeness(random);
    // Near 1 the doubles below it are 2^-53 apart. At distance 53 the subtraction therefore rounds
    // to 1 - 2^-53 or 1 - 2^-52 and never reaches 1, where the logarithm of r would be 0.
    const double r = 1.0 - std::min(std::ldexp(mantissa(random), -distance), 0.5);
    // Every twentieth trial takes the smallest positive double, 2^-1074. In the worst case, with 1
    // - r = 2^-53, the logarithm is -1127 * ln 2, about -781, and dividing by -2^-53 gives about
    // 7.0e18 terms. That is still below 2^63, so the count fits a signed 64-bit integer.
    const double tolerance = trial % 20 == 0 ? 5e-324 : mantissa(random) * std::pow(10.0, decade(random));
    const std::string r_text = quorlin::json::format_double(r);
    const std::string tolerance_text = quorlin::json::format_double(tolerance);
    const std::optional<std::int64_t> certified = certified_count(r_text, tolerance_text);
    ASSERT_TRUE(certified) << "r=" << r_text << " tol=" << tolerance_text;
    const std::int64_t terms = *certified;
    // 1 - r is a double here, so both sides are exact before the logarithms.
    const Reference log_r = boost::multiprecision::log(Reference(r));
    // Two factors of 53 bits need at most 106 bits for their product, and 50 digits hold about
    // 166. In double arithmetic 5e-324 * (1 - r) would already be 0 and its logarithm infinite.
    const Reference log_allowed = boost::multiprecision::log(Reference(tolerance) * Reference(1.0 - r));
    // Both logarithms are negative here, so a larger n makes the left side smaller. Once a count
    // satisfies the comparison, all larger counts do too.
    auto remainder_within = [&](std::int64_t n) { return Reference(n) * log_r <= log_allowed; };
    EXPECT_TRUE(remainder_within(terms)) << "short: r=" << r_text << " tol=" << tolerance_text << " N=" << terms;
    const double formula = std::ceil(std::log((1.0 - r) * tolerance) / std::log(r));
    // A formula that came out infinite or too large for a count is left out. The comparison is
    // made in doubles, which are 1024 apart between 2^62 and 2^63, so a raise smaller than that
    // spacing can go unnoticed for the largest counts.
    const bool was_raised = formula >= 0 && formula < 9.2e18 && static_cast<double>(terms) != formula;
    if (was_raised) ++raised;
    // For ratios closer to 1 than 2^-40 the rounding of the logarithms can shift the count by more
    // than one. There an unraised count is checked only for not being short.
    if (was_raised || distance <= 40) {
      // No guard against small counts is needed. Even with 1 - r near 2^-19 and a tolerance near
      // 20 the count is over five million, so terms - 2 stays positive.
      EXPECT_FALSE(remainder_within(terms - 2))
          << "beyond the least: r=" << r_text << " tol=" << tolerance_text << " N=" << terms;
    }
  }
  // The number is only reported. Unlike the test before this one, nothing here demands that raised
  // counts occur.
  RecordProperty("raised_counts", raised);
}

// Random origins from a pool that holds values equal under JSON equality but
// written apart (0.0 and -0.0, reordered members) and values written alike
// but unequal (1 and 1.0).
TEST(LegacyMathSemanticsProperty, OriginMergeAgreesWithAQuadraticReference) {
  const char* pool[] = {"1",          "1.0",      "0",        "0.0",           "-0.0",     "-1",
                        "\"a\"",      "\"A\"",    "null",     "true",          "false",    "[]",
                        "[1]",        "[1.0]",    "{}",       "{\"a\":1,\"b\":2}", "{\"b\":2,\"a\":1}",
                        "{\"a\":1.0,\"b\":2}", "[-0.0,{\"z\":0.0}]", "[0.0,{\"z\":-0.0}]", "1e300",
                        "18446744073709551615", "-9223372036854775808", "{\"a\":[]}", "[[]]"};
  constexpr std::size_t kPool = sizeof(pool) / sizeof(pool[0]);
  std::mt19937_64 random(7);
  for (int trial = 0; trial < 300; ++trial) {
    std::string groups = "[";
    // Between 0 and 5 groups, so the empty list is among the cases and has to give an empty
    // answer.
    const int group_count = static_cast<int>(random() % 6);
    for (int g = 0; g < group_count; ++g) {
      if (g) groups += ',';
      // About one group in seven is a text. The merge has to pass over it, as the reference does
      // with its check for an array.
      if (random() % 7 == 0) {
        groups += "\"not a group\"";
        continue;
      }
      groups += '[';
      const int size = static_cast<int>(random() % 8);
      // Up to seven origins drawn with repetition, so duplicates occur inside a group and across
      // groups. A group may also be empty.
      for (int k = 0; k < size; ++k) groups += std::string(k ? "," : "") + pool[random() % kPool];
      groups += ']';
    }
    groups += ']';
    quorlin::json::Array reference;
    const quorlin::json::Value parsed = quorlin::json::parse(groups);
    for (const quorlin::json::Value& group : parsed.as_array()) {
      if (!group.is_array()) continue;
      for (const quorlin::json::Value& origin : group.as_array()) {
        bool seen = false;
        // A plain scan over everything kept so far, with the equality of JSON values and nothing
        // else. It uses neither hashing nor sorting, which makes it independent of any key by
        // which the merge might find its duplicates.
        for (const quorlin::json::Value& kept : reference) seen = seen || kept == origin;
        // The first spelling is kept: if -0.0 comes before 0.0, then -0.0 stays in the answer, and
        // the other way round.
        if (!seen) reference.push_back(origin);
      }
    }
    // The comparison of compact texts is stricter than equality of values. It covers the order of
    // the origins and also which of two equal spellings was kept.
    EXPECT_EQ(result_of(R"("action":"ORIGIN_MERGE","groups":)" + groups),
              quorlin::json::to_compact(quorlin::json::Value(std::move(reference))))
        << groups;
  }
}

// A response read back as a request: it gets as far as the refusal of a
// request without "action".
void expect_reads_back(const std::string& result) {
  // The request object adds one level, so an answer of 126 levels is read at level 127. An answer
  // any deeper could come out of the kernel and yet not be accepted inside a request again.
  const std::string request = R"({"kernel":"F","operation":"LEGACY_MATH_SEMANTICS","result":)" + result + "}";
  EXPECT_EQ(run_kernel(request.c_str()).error, refused("UNSUPPORTED_LEGACY_MATH_SEMANTICS_ACTION:"));
}

// The depth counts the brackets, so 1 gives []. A depth of 0 would give the empty text, which is
// no JSON value.
std::string nested_arrays(std::size_t depth) { return repeat("[", depth) + repeat("]", depth); }

// The figures follow from where the answer places the copied value. TAIL puts the start directly
// into its object: 1 + 125 = 126 levels. The Fourier variable lies below eleven levels of objects
// and arrays, which leaves 115. Whoever wraps an answer in a further node has to lower the figures
// affected by one or two.
TEST(LegacyMathSemanticsHostile, AnswersNestingPastTheResponseLimitAreRefused) {
  const std::string too_deep = refused("math semantics result nests deeper than 126 levels");
  // Each copied value with the deepest one answered: the answer reads back,
  // one level more is refused.
  struct DepthCase {
    // The request members up to the place of the copied value. Together with "after" it must give
    // complete members once the nested arrays stand in between.
    std::string before;
    std::string after;
    // The arrays that still fit. Where a value is copied to several places the deepest one counts:
    // the Taylor index has 117 because of its place in the factorial, although it lies less deep
    // as the order of the derivative.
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
      {R"("action":"ANALYZE_CONVERGENCE","assumptions":["abs(r) < 1"],)"
       R"("process":{"sequence":{"term":{"family_id":"geometric","ratio":)",
       "}}}", 119},
      {R"("action":"TAIL","start":)", "", 125},
      {R"("action":"TAYLOR_PROCESS","series":{"function":)", "}", 119},
      {R"("action":"TAYLOR_PROCESS","series":{"variable":)", "}", 117},
      {R"("action":"TAYLOR_PROCESS","series":{"center":)", "}", 117},
      {R"("action":"TAYLOR_PROCESS","series":{"index":)", "}", 117},
      {R"("action":"SERIES_CANDIDATES","process":{"sequence":{"term":)", "}}", 123},
      {R"("action":"SERIES_CANDIDATES","process":{"kind":"BilateralInfiniteSeries","sequence":{"term":)", "}}", 123},
      {R"("action":"CONVOLUTION","domain":)", "", 125},
      {R"("action":"INVERSE_MAPPING","transform":)", "", 125},
      {R"("action":"INVERSE_MAPPING","transform":{"inverse":)", "}", 124},
      {R"("action":"LOCALIZE","path":)", "", 125},
      {R"("action":"LOCALIZE","origins":)", "", 125},
  };
  for (const DepthCase& c : cases) {
    const std::string answered = result_of(c.before + nested_arrays(c.deepest_answered) + c.after);
    // An error about an invalid document would mean that the reader turned the request away before
    // the action ran. The row would then say nothing about the depth of the answer.
    ASSERT_FALSE(answered.starts_with(kInvalidDocument)) << c.before << answered.substr(0, 100);
    expect_reads_back(answered);
    // One level more must still pass the reader, so that the refusal comes from the limit on
    // answers. For PARTIAL with a lower end this means 124 arrays below three levels of request,
    // 127 in all.
    EXPECT_EQ(result_of(c.before + nested_arrays(c.deepest_answered + 1) + c.after), too_deep) << c.before;
  }
  // Index and body sit one level down: as deep as a request holds them, they
  // are answered.
  const std::string deep = nested_arrays(124);
  // 124 arrays below the request, the process and the sequence make 127 levels, as many as the
  // reader takes. In the answer they sit directly in the object and make only 125, so for these
  // two members the limit on answers is out of reach.
  for (const char* member : {"index", "term"}) {
    const std::string answered = result_of(R"("action":"PARTIAL_SYMMETRIC","process":{"kind":"BilateralInfiniteSeries",)"
                                           R"("sequence":{")" + std::string(member) + R"(":)" + deep + "}}");
    ASSERT_FALSE(answered.starts_with(kInvalidDocument)) << member;
    expect_reads_back(answered);
  }
}

// Propagation has to get through the deepest expression that can arrive and also through a very
// wide one. In both, each operand adds exactly -1 and 1, so the expected bounds are simply the
// number of calls.
TEST(LegacyMathSemanticsHostile, AdditionsAsDeepAsARequestHolds) {
  // A left-deep chain of 62 additions, each adding one sin call, the deepest
  // a request holds: two levels for each addition's object and "args" and
  // one for the innermost call make 125 levels under the request.
  auto chain_of = [](int additions) {
    // The innermost Add holds one call and already counts as the first addition, so the loop
    // starts at 1. The chain for 62 therefore contains 62 sin calls and is bounded by -62.0 and
    // 62.0.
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
  // Even positions call "SIN" and odd ones "cos", so each second lookup also goes through the
  // lower-casing. All partial sums are small whole numbers, which doubles hold exactly, and the
  // bounds come out as 5000.0 without any rounding.
  for (int term = 0; term < 5000; ++term) wide += (term ? "," : "") + call(term % 2 ? "cos" : "SIN");
  EXPECT_EQ(result_of(propagate(add(wide))), sum_contract("-5000.0", "5000.0"));
  // exp has the text "+inf" as its upper bound, so the innermost Add is unresolved already. The 61
  // additions around it each add a bounded sin, and none of them may turn the missing range into a
  // number on the way up.
  std::string unbounded = add(call("exp"));
  for (int level = 1; level < 62; ++level) unbounded = add(unbounded + "," + call("sin"));
  EXPECT_EQ(result_of(propagate(unbounded)), unresolved_node(R"("Add")"));
}

}  // namespace
