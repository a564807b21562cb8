// Error semantics: bound expressions and their builders, stable identifiers,
// error bounds and their normalization, components and sensitivity contracts,
// composition requests and results, and the error budget, which callers reach
// through the EVALUATE_ERROR_BUDGET kernel operation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "error_semantics/bound_expression.h"
#include "error_semantics/composition_records.h"
#include "error_semantics/error_bound.h"
#include "error_semantics/error_budget.h"
#include "error_semantics/error_component.h"
#include "json/text.h"
#include "kernel_harness.h"
#include "record_harness.h"

namespace quorlin::error_semantics {
namespace {

using testing::expect_kernel;
using testing::KernelCase;
using testing::refused;

// Cases are stated as JSON text and parsed here, so the spelling of a literal decides its kind: 1
// arrives as an integer and 1.0 as a double. Many expectations below depend on that difference.
json::Value v(const std::string& text) { return json::parse(text); }
// The compact form has no spaces and writes object members in ascending name order. An expected
// string must therefore spell its members sorted ("args" before "op", "name" before "op"), or a
// correct result will not match.
std::string text(const json::Value& value) { return json::to_compact(value); }

// The display text of the failure `work` throws, or "<no failure>".
template <class Work>
std::string failure(Work work) {
  // Only QuorlinError is turned into text. Any other exception leaves this helper and is reported
  // by the test framework as a failed test, so it cannot be mistaken for an expected refusal.
  try {
    work();
  } catch (const QuorlinError& error) {
    return error.display();
  }
  return "<no failure>";
}

// A record read from JSON text and written back, or the reader's failure text.
template <class Record>
std::string read_and_write(const std::string& input) {
  // Parsing, decoding and writing all happen inside the try block, so one string carries either
  // outcome and a table can mix accepted and refused inputs in a single column. The record is
  // written as decoded, without normalization.
  try {
    return text(to_json(json::decode<Record>(v(input))));
  } catch (const QuorlinError& error) {
    return error.display();
  }
}

// An absent value becomes the word "none", which keeps it apart from a value of zero. Doubles are
// printed with a fraction or an exponent, so an input of 7 is expected as "7.0".
std::string describe(std::optional<double> value) { return value ? json::format_double(*value) : "none"; }

// Both variables are spelled with their members already sorted, which lets the same constant serve
// as input and as the expected output.
constexpr const char* kX = R"({"name":"x","op":"FreeVariable"})";
constexpr const char* kY = R"({"name":"y","op":"FreeVariable"})";

// The value is passed as text and inserted without quotes. Expectations can then fix the exact
// digits, tell "2" from "2.0", or ask for a null value.
std::string constant_text(const std::string& value) { return R"({"op":"Constant","value":)" + value + "}"; }

// ---------------------------------------------------------------------------
// Status words.

TEST(ErrorStatusWords, ReadBackAsTheirValues) {
  using testing::expect_enum_words;
  expect_enum_words<BoundStatus>({
      {BoundStatus::KernelVerifiedBound, "KERNEL_VERIFIED_BOUND"},
      {BoundStatus::KernelVerifiedBoundUnderAssumptions, "KERNEL_VERIFIED_BOUND_UNDER_ASSUMPTIONS"},
      {BoundStatus::ExactZeroBound, "EXACT_ZERO_BOUND"},
      {BoundStatus::IntervalBound, "INTERVAL_BOUND"},
      {BoundStatus::ReferenceContractBound, "REFERENCE_CONTRACT_BOUND"},
      {BoundStatus::ComposedBound, "COMPOSED_BOUND"},
      {BoundStatus::SymbolicBound, "SYMBOLIC_BOUND"},
      {BoundStatus::BoundUnresolved, "BOUND_UNRESOLVED"},
      {BoundStatus::BoundInvalid, "BOUND_INVALID"},
      {BoundStatus::BoundNotEvaluated, "BOUND_NOT_EVALUATED"},
  });
  // The words do not follow mechanically from the enumerator names: Verified is written
  // TOTAL_ERROR_BOUND_VERIFIED, yet ExactZeroVerified is EXACT_ZERO_BOUND_VERIFIED. The first of
  // these is the word the budget tests at the end compare byte for byte.
  expect_enum_words<TotalErrorBoundStatus>({
      {TotalErrorBoundStatus::Verified, "TOTAL_ERROR_BOUND_VERIFIED"},
      {TotalErrorBoundStatus::Unresolved, "TOTAL_ERROR_BOUND_UNRESOLVED"},
      {TotalErrorBoundStatus::ExactZeroVerified, "EXACT_ZERO_BOUND_VERIFIED"},
      {TotalErrorBoundStatus::FiniteEnclosureInvalidated, "FINITE_ERROR_ENCLOSURE_INVALIDATED"},
  });
  // One budget answer carries two of these words. The TOTAL_TOLERANCE pair appears as
  // total_tolerance_status, while the other three appear as known_bound_status.
  expect_enum_words<ToleranceStatus>({
      {ToleranceStatus::TotalToleranceProven, "TOTAL_TOLERANCE_PROVEN"},
      {ToleranceStatus::TotalToleranceNotProven, "TOTAL_TOLERANCE_NOT_PROVEN"},
      {ToleranceStatus::KnownBoundWithinTolerance, "KNOWN_BOUND_WITHIN_TOLERANCE"},
      {ToleranceStatus::KnownBoundExceedsTolerance, "KNOWN_BOUND_EXCEEDS_TOLERANCE"},
      {ToleranceStatus::ToleranceNotSpecified, "TOLERANCE_NOT_SPECIFIED"},
  });
  expect_enum_words<ErrorSource>({
      {ErrorSource::CastError, "CAST_ERROR"},
      {ErrorSource::RoundingError, "ROUNDING_ERROR"},
      {ErrorSource::OverflowError, "OVERFLOW_ERROR"},
      {ErrorSource::UnderflowError, "UNDERFLOW_ERROR"},
      {ErrorSource::InputUncertainty, "INPUT_UNCERTAINTY"},
      {ErrorSource::StatisticalError, "STATISTICAL_ERROR"},
      {ErrorSource::ApproximationError, "APPROXIMATION_ERROR"},
      {ErrorSource::SerializationError, "SERIALIZATION_ERROR"},
      {ErrorSource::DiscretizationError, "DISCRETIZATION_ERROR"},
      {ErrorSource::ParallelOrderError, "PARALLEL_ORDER_ERROR"},
      {ErrorSource::FfiConversionError, "FFI_CONVERSION_ERROR"},
      {ErrorSource::LibraryContractError, "LIBRARY_CONTRACT_ERROR"},
      {ErrorSource::ModelError, "MODEL_ERROR"},
      {ErrorSource::UnknownErrorSource, "UNKNOWN_ERROR_SOURCE"},
  });
  // Thirteen sources are known; the word for an unnamed one is not.
  int known = 0;
  // The loop relies on the enumerators being consecutive from zero with UnknownErrorSource last. A
  // known source inserted before it raises the count to 14 and fails the test, but one added after
  // it would not be visited at all.
  for (int i = 0; i <= static_cast<int>(ErrorSource::UnknownErrorSource); ++i) {
    known += is_known(static_cast<ErrorSource>(i)) ? 1 : 0;
  }
  EXPECT_EQ(known, 13);
  EXPECT_FALSE(is_known(ErrorSource::UnknownErrorSource));
}

// ---------------------------------------------------------------------------
// Numbers and constants.

TEST(BoundExpression, NumberTakesTheIntegralFormWithinTwoTo63) {
  // The value 2^63 is a power of two and so exactly representable as a double, but it is one more
  // than the largest signed 64-bit integer. Its negative is the smallest such integer and does
  // fit, which is why the two signs have different expectations below.
  const double two_to_63 = 9223372036854775808.0;
  const struct {
    double input;
    const char* expected;
  } cases[] = {
      {3.0, "3"},
      {-3.0, "-3"},
      {3.5, "3.5"},
      {-0.0, "0"},
      {1e16, "10000000000000000"},
      // 2^63 itself is no signed integer: clamping it would write a value
      // one below the bound, so it stays a double.
      {two_to_63, "9.223372036854776e+18"},
      {-two_to_63, "-9223372036854775808"},
      {2 * two_to_63, "1.8446744073709552e+19"},
      {1e300, "1e+300"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  // A whole value in range is written as an integer, and negative zero loses its sign on the way.
  // NaN and both infinities have no JSON number and come out as null.
  for (const auto& c : cases) EXPECT_EQ(text(number(c.input)), c.expected) << c.input;
  EXPECT_TRUE(number(3.0).is_integer());
  // 1e300 has no fraction either, but it lies far outside the signed 64-bit range. The integer
  // form thus depends on the range as well as on being whole.
  EXPECT_TRUE(number(1e300).is_double());
}

// The two readers differ on a bare number: numeric accepts it, constant_value gives none because
// it reads only a Constant node. Strings and booleans are not converted, and an object with a
// value but no op is no constant. The result is a double and may be rounded: 18446744073709551615,
// which is 2^64 - 1, reads as 2^64.
TEST(BoundExpression, NumericReadsNumbersAndConstantNodesOnly) {
  const struct {
    const char* input;
    const char* numeric;
    const char* constant_value;
  } cases[] = {
      {"7", "7.0", "none"},
      {"0.5", "0.5", "none"},
      {"-9223372036854775808", "-9.223372036854776e+18", "none"},
      {"18446744073709551615", "1.8446744073709552e+19", "none"},
      {R"("1")", "none", "none"},
      {"true", "none", "none"},
      {"null", "none", "none"},
      {"[1]", "none", "none"},
      {R"({"op":"Constant","value":2})", "2.0", "2.0"},
      {R"({"op":"Constant","value":-0.5})", "-0.5", "-0.5"},
      {R"({"op":"Constant","value":"2"})", "none", "none"},
      {R"({"op":"Constant","value":null})", "none", "none"},
      {R"({"op":"Constant"})", "none", "none"},
      {R"({"op":"FreeVariable","name":"x"})", "none", "none"},
      {R"({"value":2})", "none", "none"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(describe(numeric(v(c.input))), c.numeric) << c.input;
    EXPECT_EQ(describe(constant_value(v(c.input))), c.constant_value) << c.input;
  }
}

// An infinite input still yields a Constant node, with null as its value. As the test above shows,
// numeric reads such a node as none, so later folds treat it like a symbol and not like a number.
TEST(BoundExpression, ConstantWritesItsNumberByTheNumberRule) {
  EXPECT_EQ(text(constant(2.0)), constant_text("2"));
  EXPECT_EQ(text(constant(0.5)), constant_text("0.5"));
  EXPECT_EQ(text(constant(std::numeric_limits<double>::infinity())), constant_text("null"));
}

// ---------------------------------------------------------------------------
// Builders.

TEST(BoundExpression, AddFoldsNumbersIntoOneConstantPlacedLast) {
  // Held as a std::string so that it can be joined to the raw literals with +, which two plain
  // character pointers do not allow.
  const std::string x = kX;
  // Numbers among the top-level terms are summed and the total is written after the remaining
  // terms. In [1, x, null, 2] the null is dropped and 1 + 2 becomes a single Constant 3 after x. A
  // total of zero is left out when another term remains, but written when none does, so an empty
  // sum is Constant 0. A lone remaining term is returned without an AddBounds node around it.
  const struct {
    std::string terms;
    std::string expected;
  } cases[] = {
      {"[]", constant_text("0")},
      {"[null]", constant_text("0")},
      {"[2,3.5]", constant_text("5.5")},
      {"[0.5,0.5]", constant_text("1")},
      {"[-0.0]", constant_text("0")},
      {"[" + x + "]", x},
      {"[" + x + R"(,{"op":"Constant","value":0}])", x},
      {"[" + x + ",-0.0]", x},
      {"[" + x + ",1,2]", R"({"args":[)" + x + "," + constant_text("3") + R"(],"op":"AddBounds"})"},
      {"[1," + x + ",null,2]", R"({"args":[)" + x + "," + constant_text("3") + R"(],"op":"AddBounds"})"},
      {"[" + x + "," + kY + "]", R"({"args":[)" + x + "," + kY + R"(],"op":"AddBounds"})"},
      // One level of nested sums is spliced in as it is: its numbers stay.
      {R"([{"op":"AddBounds","args":[)" + x + ",2]},3]",
       R"({"args":[)" + x + ",2," + constant_text("3") + R"(],"op":"AddBounds"})"},
      {R"([{"op":"AddBounds","args":[)" + x + "]}]", x},
      {R"([{"op":"AddBounds"}])", constant_text("0")},
      {R"([{"op":"AddBounds","args":5},)" + x + "]", x},
      // Overflow folds to a constant whose value is null, kept like any total.
      {"[1e308,1e308]", constant_text("null")},
      {"[" + x + ",1e308,1e308]", R"({"args":[)" + x + "," + constant_text("null") + R"(],"op":"AddBounds"})"},
      {R"([{"op":"Constant","value":null},1])",
       R"({"args":[)" + constant_text("null") + "," + constant_text("1") + R"(],"op":"AddBounds"})"},
  };
  for (const auto& c : cases) {
    // The array is held by value because the parsed document is a temporary that ends with this
    // statement.
    json::Array terms = v(c.terms).as_array();
    EXPECT_EQ(text(add(json::Array(terms.begin(), terms.end()))), c.expected) << c.terms;
  }
}

// Zero is checked before the other factor is looked at, so 0 times null is Constant 0. A factor of
// one returns the other as it is, even null. Two numbers fold into their product; otherwise a
// number is wrapped as a Constant and the factors keep their order. Unlike add, mul keeps a null
// factor: 2 times null stays a MultiplyBounds node.
TEST(BoundExpression, MulFoldsZeroUnitAndNumericFactors) {
  const std::string x = kX;
  const std::string y = kY;
  const struct {
    std::string a, b, expected;
  } cases[] = {
      {"0", x, constant_text("0")},
      {x, constant_text("0"), constant_text("0")},
      {"-0.0", x, constant_text("0")},
      {"0", "null", constant_text("0")},
      {"1", x, x},
      {x, constant_text("1.0"), x},
      {"2", "3", constant_text("6")},
      {"0.5", "4", constant_text("2")},
      {"2", x, R"({"args":[)" + constant_text("2") + "," + x + R"(],"op":"MultiplyBounds"})"},
      {x, "2", R"({"args":[)" + x + "," + constant_text("2") + R"(],"op":"MultiplyBounds"})"},
      {x, y, R"({"args":[)" + x + "," + y + R"(],"op":"MultiplyBounds"})"},
      {"2", "null", R"({"args":[)" + constant_text("2") + R"(,null],"op":"MultiplyBounds"})"},
      {"1", "null", "null"},
      {"1e308", "1e308", constant_text("null")},
  };
  for (const auto& c : cases) EXPECT_EQ(text(mul(v(c.a), v(c.b))), c.expected) << c.a << " * " << c.b;
}

// Folds round toward the larger bound, and downward where asked (a
// denominator); exact folds are unchanged.
TEST(BoundExpression, FoldsRoundInTheDirectionAsked) {
  // Rounding applies to the operands as well as to the result. With Upward, 9007199254740993 is
  // first read as 9007199254740994; adding 1 gives ...995, which no double holds, so the sum
  // becomes 9007199254740996. With Downward and a factor of -1, the other factor has to be read
  // upward, giving -9007199254740994, because a lower bound on the product must not lie above the
  // true value. Multiplying by 1 keeps the integer's exact digits.
  const struct {
    std::string a, b;
    Rounding rounding;
    std::string sum, product;
  } cases[] = {
      {"2", "3", Rounding::Upward, constant_text("5"), constant_text("6")},
      {"2", "3", Rounding::Downward, constant_text("5"), constant_text("6")},
      {"1e16", "1", Rounding::Upward, constant_text("10000000000000002"), constant_text("10000000000000000")},
      {"1e16", "1", Rounding::Downward, constant_text("10000000000000000"), constant_text("10000000000000000")},
      {"0.1", "0.2", Rounding::Upward, constant_text("0.30000000000000004"), constant_text("0.020000000000000004")},
      {"0.1", "0.2", Rounding::Downward, constant_text("0.3"), constant_text("0.02")},
      // 2^53 + 1 lies between two doubles: each direction takes its side.
      {"9007199254740993", "0", Rounding::Upward, constant_text("9007199254740994"), constant_text("0")},
      {"9007199254740993", "0", Rounding::Downward, constant_text("9007199254740992"), constant_text("0")},
      {"9007199254740993", "1", Rounding::Upward, constant_text("9007199254740996"), constant_text("9007199254740993")},
      {"-1", "9007199254740993", Rounding::Downward, constant_text("9007199254740991"),
       constant_text("-9007199254740994")},
      {"1e308", "1e308", Rounding::Upward, constant_text("null"), constant_text("null")},
  };
  // Each pair goes through both add and mul with the same direction, so a row fixes the two folds
  // together. For 1e16 and 1 the sum depends on the direction, as doubles there are 2 apart, while
  // the product is exact both ways.
  for (const auto& c : cases) {
    EXPECT_EQ(text(add({v(c.a), v(c.b)}, c.rounding)), c.sum) << c.a << " + " << c.b;
    EXPECT_EQ(text(mul(v(c.a), v(c.b), c.rounding)), c.product) << c.a << " * " << c.b;
  }
}

// A bound built of numbers alone evaluates to a range around its value; a
// symbol, an unknown node or a denominator that may be zero gives none.
TEST(BoundExpression, EvaluateEnclosesNumericBoundsOutward) {
  // The two ends are printed as doubles with a space between them. An end that is no finite double
  // prints as null: 2 to the power 1e300 has the largest finite double as its lower end and null
  // as its upper one.
  const auto range = [](const std::string& expression) {
    std::optional<NumericRange> r = evaluate(v(expression));
    return r ? json::format_double(r->lower) + " " + json::format_double(r->upper) : std::string("none");
  };
  // A number that fits no double gets the two neighbours around it, and an exact one gets equal
  // ends. Where a Constant has literal_text, that text decides and not its rounded value:
  // 18446744073709551617 is odd, so -1 raised to it is -1, although the double beside it is the
  // even 2^64. For the roots the arguments are added first: 3^2 + 16 = 25 gives 5, and 4 - 5 = -1
  // gives none.
  const struct {
    std::string expression, expected;
  } cases[] = {
      {"3", "3.0 3.0"},
      {"9007199254740993", "9007199254740992.0 9007199254740994.0"},
      {"18446744073709551615", "1.844674407370955e+19 1.8446744073709552e+19"},
      {"-9223372036854775808", "-9.223372036854776e+18 -9.223372036854776e+18"},
      {R"({"op":"AddBounds","args":[0.1,0.2]})", "0.3 0.30000000000000004"},
      {R"({"op":"AddBounds","args":[1,{"op":"Negate","args":[2]}]})", "-1.0 -1.0"},
      {R"({"op":"DivideBounds","args":[1,3]})", "0.3333333333333333 0.33333333333333337"},
      {R"({"op":"DivideBounds","args":[1,{"op":"AddBounds","args":[1,-1]}]})", "none"},
      {R"({"op":"PowerBound","args":[-2,{"op":"Constant","value":3}]})", "-8.0 -8.0"},
      {R"({"op":"PowerBound","args":[2,{"op":"Constant","value":-2}]})", "0.25 0.25"},
      // A power of any exponent, each end rounded outward from MPFR's power.
      {R"({"op":"PowerBound","args":[2,{"op":"Constant","value":0.5}]})", "1.414213562373095 1.4142135623730951"},
      {R"({"op":"PowerBound","args":[0.5625,0.5]})", "0.75 0.75"},
      {R"({"op":"PowerBound","args":[-4,0.5]})", "none"},
      {R"({"op":"PowerBound","args":[-1,{"op":"Constant","value":1.8446744073709552e+19,"literal_text":"18446744073709551617"}]})",
       "-1.0 -1.0"},
      {R"({"op":"PowerBound","args":[{"op":"Constant","value":1.8446744073709552e+19,"literal_text":"18446744073709551617"},1]})",
       "1.8446744073709552e+19 1.8446744073709556e+19"},
      {R"({"op":"PowerBound","args":[2,1e300]})", "1.7976931348623157e+308 null"},
      {R"({"op":"MaxBounds","args":[1,{"op":"Negate","args":[5]}]})", "1.0 1.0"},
      {R"({"op":"MultiplyBounds","args":[2,)" + std::string(kX) + "]}", "none"},
      // A root of a sum of squares is the root of its sum, which must not be
      // negative.
      {R"({"op":"RootSumSquares","args":[4]})", "2.0 2.0"},
      {R"({"op":"RootSumSquares","args":[{"op":"PowerBound","args":[3,2]},16]})", "5.0 5.0"},
      {R"({"op":"RootSumSquares","args":[2]})", "1.414213562373095 1.4142135623730951"},
      {R"({"op":"RootSumSquares","args":[]})", "0.0 0.0"},
      {R"({"op":"Negate","args":[{"op":"RootSumSquares","args":[4]}]})", "-2.0 -2.0"},
      {R"({"op":"RootSumSquares","args":[-4]})", "none"},
      {R"({"op":"RootSumSquares","args":[4,-5]})", "none"},
      {R"({"op":"DivideBounds","args":[1,{"op":"RootSumSquares","args":[4,-4]}]})", "none"},
  };
  for (const auto& c : cases) EXPECT_EQ(range(c.expression), c.expected) << c.expression;
}

// Unlike mul, divide keeps the quotient even when the denominator is one or the numerator is zero.
// A denominator that reads as zero is refused, bare or as a Constant and with either sign. A
// symbolic denominator is accepted here, since its value is not known yet.
TEST(BoundExpression, DivideNeverFoldsAndRefusesAZeroDenominator) {
  const std::string x = kX;
  const struct {
    std::string a, b, expected;
  } cases[] = {
      {"6", "3", R"({"args":[)" + constant_text("6") + "," + constant_text("3") + R"(],"op":"DivideBounds"})"},
      {x, "1", R"({"args":[)" + x + "," + constant_text("1") + R"(],"op":"DivideBounds"})"},
      {"0", x, R"({"args":[)" + constant_text("0") + "," + x + R"(],"op":"DivideBounds"})"},
      {x, "0", refused("DENOMINATOR_MAY_CROSS_ZERO")},
      {x, constant_text("-0.0"), refused("DENOMINATOR_MAY_CROSS_ZERO")},
  };
  for (const auto& c : cases) {
    // The string stays empty if divide throws, and a written expression is never empty. The
    // emptiness test below can therefore choose between the result and the failure text, so both
    // kinds of row share one column.
    std::string got;
    std::string error = failure([&] { got = text(divide(v(c.a), v(c.b))); });
    EXPECT_EQ(got.empty() ? error : got, c.expected) << c.a << " / " << c.b;
  }
}

// Exponent 0 gives Constant 1 even for a symbolic base, and exponent 1 returns the base with no
// node around it. A numeric base is neither folded nor wrapped: 3 squared keeps the bare 3 and
// does not become 9. The two extreme exponents show that the integer is not passed through a
// double, which would turn 9223372036854775807 into 9223372036854775808.
TEST(BoundExpression, PowerKeepsItsBaseAndWritesTheExponentAsAConstant) {
  const std::string x = kX;
  const struct {
    std::string base;
    std::int64_t n;
    std::string expected;
  } cases[] = {
      {x, 0, constant_text("1")},
      {x, 1, x},
      {x, -2, R"({"args":[)" + x + "," + constant_text("-2") + R"(],"op":"PowerBound"})"},
      {"3", 2, R"({"args":[3,)" + constant_text("2") + R"(],"op":"PowerBound"})"},
      {x, std::numeric_limits<std::int64_t>::min(),
       R"({"args":[)" + x + "," + constant_text("-9223372036854775808") + R"(],"op":"PowerBound"})"},
      {x, std::numeric_limits<std::int64_t>::max(),
       R"({"args":[)" + x + "," + constant_text("9223372036854775807") + R"(],"op":"PowerBound"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(text(power(v(c.base), c.n)), c.expected) << c.base << "^" << c.n;
}

// The component is filled step by step. With neither expression set the answer is null, which add
// drops as it does any null term, leaving Constant 0. The plain expression is used next, until a
// symbolic one is present.
TEST(BoundExpression, BoundExpressionPrefersTheSymbolicExpression) {
  ErrorComponent component;
  EXPECT_EQ(text(bound_expression(component)), "null");
  EXPECT_EQ(text(add({bound_expression(component)})), constant_text("0"));
  component.bound.expression = v(kX);
  EXPECT_EQ(text(bound_expression(component)), kX);
  // Both members are set from here on, so the result shows which of them wins and not merely which
  // one exists.
  component.bound.symbolic_expression = v(kY);
  EXPECT_EQ(text(bound_expression(component)), kY);
}

// ---------------------------------------------------------------------------
// Stable identifiers: the expected digits are the first 12 hexadecimal digits
// of `printf '%s' TEXT | sha256sum` over the compact sorted text shown.

TEST(StableId, TwelveDigitsOfTheDigestOfTheCompactSortedText) {
  // The digest covers the value's text alone, so the same variable under "theory" and
  // "implementation" ends in the same digits and only the prefix differs. Parsing followed by
  // sorted writing removes spacing and member order, which is why both spellings of the two-member
  // object agree.
  const struct {
    const char* prefix;
    const char* value;
    const char* expected;
  } cases[] = {
      // ["SYMBOLIC_BOUND","ABSOLUTE",null,null]
      {"bound", R"(["SYMBOLIC_BOUND","ABSOLUTE",null,null])", "bound-c4206c17aa96"},
      // "composition:SUM:INPUT_RANGE_REQUIRED", quotes included
      {"obligation", R"("composition:SUM:INPUT_RANGE_REQUIRED")", "obligation-2cea2f1adcea"},
      // {"name":"x","op":"FreeVariable"}: the prefix is not hashed
      {"theory", R"({"op":"FreeVariable","name":"x"})", "theory-32396ba6d476"},
      {"implementation", R"({"name":"x","op":"FreeVariable"})", "implementation-32396ba6d476"},
      // {"a":2,"b":1}, whatever order the members were written in
      {"x", R"({"b":1,"a":2})", "x-d3626ac30a87"},
      {"x", R"({ "a" : 2, "b" : 1 })", "x-d3626ac30a87"},
      // ["SUM",["a","b"],"SUM"]
      {"composition", R"(["SUM",["a","b"],"SUM"])", "composition-6746d897bb86"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stable_id(c.prefix, v(c.value)), c.expected) << c.value;
    // A second call on a freshly parsed value must give the same identifier, so the result cannot
    // depend on an address, a counter or a random draw.
    EXPECT_EQ(stable_id(c.prefix, v(c.value)), stable_id(c.prefix, v(c.value)));
  }
  // An object built in code, with "b" inserted before "a", must get the identifier of the same
  // object read from text. Callers that assemble a value and callers that parse it then agree on
  // its name.
  json::Object built;
  built.insert_or_assign("b", 1);
  built.insert_or_assign("a", 2);
  EXPECT_EQ(stable_id("x", built), "x-d3626ac30a87");
}

// ---------------------------------------------------------------------------
// Error bounds.

// The fourteen members written for a bound with only a status and a metric.
std::string plain_bound(const std::string& bound_id) {
  // The identifier is the one part that varies: empty for a bound that was read but not
  // normalized, and a digest afterwards. The members that normalization derives are null here
  // because such a bound has neither an expression nor an exact value to derive them from.
  return R"({"assumptions":[],"bound_id":")" + bound_id +
         R"(","domain":null,"exact_value":null,"expression":null,"lower_bound":null,"metric":"ABSOLUTE",)"
         R"("parameters":null,"proof_evidence":null,"status":"SYMBOLIC_BOUND","symbolic_expression":null,)"
         R"("symmetric_bound":null,"theorem_reference":null,"upper_bound":null})";
}

TEST(ErrorBound, ReadsObjectsAndArraysAndWritesAllFourteenMembers) {
  // The first fourteen elements are all of an accepted kind, so the extra one is the sole reason
  // for the refusal.
  const std::string fifteen = R"(["S","A",null,null,null,[],"",null,null,null,null,null,null,null,null])";
  // The array form follows a fixed order of members, seen in the row from "X" to the empty list.
  // It may stop early, but not before the third place: ["S","A"] is refused although an object
  // with just these two members is accepted. When several members are bad, names decide the
  // report: with status 1 and metric 2 the failure quotes 2, since "metric" sorts before "status".
  // A null is accepted for domain but refused for assumptions and bound_id.
  const struct {
    std::string input, expected;
  } cases[] = {
      {R"({"status":"SYMBOLIC_BOUND","metric":"ABSOLUTE"})", plain_bound("")},
      // Unknown members are skipped and not written back.
      {R"({"status":"SYMBOLIC_BOUND","metric":"ABSOLUTE","unknown":[1,{}],"kernel":"C"})", plain_bound("")},
      {R"(["SYMBOLIC_BOUND","ABSOLUTE",null])", plain_bound("")},
      {R"({"status":"SYMBOLIC_BOUND","metric":"ABSOLUTE","parameters":null,"domain":null})", plain_bound("")},
      {R"({"status":"X","metric":"Y","expression":1,"exact_value":1.0,"theorem_reference":"T",)"
       R"("assumptions":["a"],"bound_id":"b","lower_bound":2,"upper_bound":3,"symmetric_bound":4,)"
       R"("symbolic_expression":5,"parameters":{"p":1},"domain":"D","proof_evidence":[]})",
       R"({"assumptions":["a"],"bound_id":"b","domain":"D","exact_value":1.0,"expression":1,"lower_bound":2,)"
       R"("metric":"Y","parameters":{"p":1},"proof_evidence":[],"status":"X","symbolic_expression":5,)"
       R"("symmetric_bound":4,"theorem_reference":"T","upper_bound":3})"},
      {R"(["X","Y",1,1.0,"T",["a"],"b",2,3,4,5,{"p":1},"D",[]])",
       R"({"assumptions":["a"],"bound_id":"b","domain":"D","exact_value":1.0,"expression":1,"lower_bound":2,)"
       R"("metric":"Y","parameters":{"p":1},"proof_evidence":[],"status":"X","symbolic_expression":5,)"
       R"("symmetric_bound":4,"theorem_reference":"T","upper_bound":3})"},
      // Failures: a member of the wrong kind, first in ascending name order,
      // before any missing member.
      {"{}", "invalid JSON: missing field `status`"},
      {R"({"status":"S"})", "invalid JSON: missing field `metric`"},
      {R"({"metric":"A"})", "invalid JSON: missing field `status`"},
      {R"({"status":1})", "invalid JSON: invalid type: integer `1`, expected a string"},
      {R"({"status":1,"metric":2})", "invalid JSON: invalid type: integer `2`, expected a string"},
      {R"({"status":1,"assumptions":5})", "invalid JSON: invalid type: integer `5`, expected a sequence"},
      {R"({"status":"S","metric":"A","assumptions":null})",
       "invalid JSON: invalid type: null, expected a sequence"},
      {R"({"status":"S","metric":"A","bound_id":null})", "invalid JSON: invalid type: null, expected a string"},
      {R"({"status":"S","metric":"A","theorem_reference":5})",
       "invalid JSON: invalid type: integer `5`, expected a string"},
      {R"({"status":null,"metric":"A"})", "invalid JSON: invalid type: null, expected a string"},
      {R"(["S","A"])", "invalid JSON: invalid length 2, expected struct ErrorBound with 14 elements"},
      {"[]", "invalid JSON: invalid length 0, expected struct ErrorBound with 14 elements"},
      {fifteen, "invalid JSON: invalid length 15, expected fewer elements in array"},
      {R"("x")", "invalid JSON: invalid type: string \"x\", expected struct ErrorBound"},
      {"null", "invalid JSON: invalid type: null, expected struct ErrorBound"},
      {"2.5", "invalid JSON: invalid type: floating point `2.5`, expected struct ErrorBound"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_and_write<ErrorBound>(c.input), c.expected) << c.input;
}

// The derived members of a bound read from text and normalized.
std::string derived(const std::string& input) {
  // Five members are picked out of the fourteen, so a row need not repeat the identifier or the
  // members it was given.
  json::Value written = to_json(ErrorBound::normalize(json::decode<ErrorBound>(v(input))));
  json::Object members;
  for (const char* name : {"lower_bound", "proof_evidence", "symbolic_expression", "symmetric_bound", "upper_bound"}) {
    // The member is used without a check because the writer puts out all fourteen members, with
    // null for the ones that are absent.
    members.insert_or_assign(name, *written.get(name));
  }
  return text(members);
}

// An expression e supplies the upper, symmetric and symbolic members as e and the lower one as its
// Negate. An exact value of numeric zero, including -0.0, sets lower and upper to 0 instead, while
// symmetric and symbolic still take e. The string "0" is no number and 0.5 is not zero, so both
// leave the ends to e. A member that already holds a value is kept.
TEST(ErrorBound, NormalizeFillsOnlyTheDerivedMembersStillEmpty) {
  const std::string e = kX;
  const std::string negate_e = R"({"args":[)" + e + R"(],"op":"Negate"})";
  auto with = [](const std::string& members) { return R"({"status":"S","metric":"A",)" + members + "}"; };
  // The parameters follow the sorted order of the written names, with the evidence in second
  // place. The arguments are all strings, so swapping two of them compiles and shows up only as a
  // wrong expectation.
  auto expected = [](const std::string& lower, const std::string& evidence, const std::string& symbolic,
                     const std::string& symmetric, const std::string& upper) {
    return R"({"lower_bound":)" + lower + R"(,"proof_evidence":)" + evidence + R"(,"symbolic_expression":)" +
           symbolic + R"(,"symmetric_bound":)" + symmetric + R"(,"upper_bound":)" + upper + "}";
  };
  // With a theorem named, this record replaces evidence that is missing, an empty object, or not
  // an object, such as 5. An object with any member is kept, even one whose value is null. Without
  // a theorem an empty object stays as it is.
  const std::string lean_t = R"({"kind":"LEAN_THEOREM_REFERENCE","theorem":"T"})";
  const struct {
    std::string input, expected;
  } cases[] = {
      {with(R"("parameters":1)"), expected("null", "null", "null", "null", "null")},
      {with(R"("expression":)" + e + R"(,"exact_value":0)"), expected("0", "null", e, e, "0")},
      {with(R"("expression":)" + e + R"(,"exact_value":0.5)"), expected(negate_e, "null", e, e, e)},
      {with(R"("expression":)" + e + R"(,"exact_value":-0.0)"), expected("0", "null", e, e, "0")},
      {with(R"("expression":)" + e + R"(,"exact_value":"0")"), expected(negate_e, "null", e, e, e)},
      {with(R"("expression":)" + e), expected(negate_e, "null", e, e, e)},
      {with(R"("exact_value":0.0)"), expected("0", "null", "null", "null", "0")},
      {with(R"("expression":)" + e + R"(,"exact_value":0,"lower_bound":"L")"), expected(R"("L")", "null", e, e, "0")},
      {with(R"("expression":)" + e + R"(,"upper_bound":"U","symmetric_bound":"B","symbolic_expression":"Z")"),
       expected(negate_e, "null", R"("Z")", R"("B")", R"("U")")},
      {with(R"("theorem_reference":"T","proof_evidence":{})"), expected("null", lean_t, "null", "null", "null")},
      {with(R"("theorem_reference":"T","proof_evidence":5)"), expected("null", lean_t, "null", "null", "null")},
      {with(R"("theorem_reference":"T")"), expected("null", lean_t, "null", "null", "null")},
      {with(R"("theorem_reference":"T","proof_evidence":{"any":null})"),
       expected("null", R"({"any":null})", "null", "null", "null")},
      {with(R"("proof_evidence":{})"), expected("null", "{}", "null", "null", "null")},
  };
  for (const auto& c : cases) EXPECT_EQ(derived(c.input), c.expected) << c.input;
}

TEST(ErrorBound, NormalizeNamesTheBoundByStatusMetricExpressionAndTheorem) {
  // Returns only the identifier after normalization. It is a digest of status, metric, expression
  // and theorem reference in that order, with null for an absent one.
  auto id = [](const std::string& input) {
    return ErrorBound::normalize(json::decode<ErrorBound>(v(input))).bound_id;
  };
  // Digests of ["SYMBOLIC_BOUND","ABSOLUTE",null,null], ["SYMBOLIC_BOUND","ABSOLUTE",0.5,null] and
  // ["KERNEL_VERIFIED_BOUND","ABSOLUTE",{"name":"eps","op":"FreeVariable"},
  //  "Kestrune.ErrorComposition.add_error_bound"].
  EXPECT_EQ(id(R"({"status":"SYMBOLIC_BOUND","metric":"ABSOLUTE"})"), "bound-c4206c17aa96");
  // The exact value and the domain take no part in the digest, so this bound shares its identifier
  // with the plain one above. Equal identifiers therefore do not mean equal bounds.
  EXPECT_EQ(id(R"({"status":"SYMBOLIC_BOUND","metric":"ABSOLUTE","exact_value":3,"domain":1})"),
            "bound-c4206c17aa96");
  EXPECT_EQ(id(R"({"status":"SYMBOLIC_BOUND","metric":"ABSOLUTE","expression":0.5})"), "bound-74fdb8e52268");
  EXPECT_EQ(id(R"({"status":"KERNEL_VERIFIED_BOUND","metric":"ABSOLUTE",)"
               R"("expression":{"op":"FreeVariable","name":"eps"},)"
               R"("theorem_reference":"Kestrune.ErrorComposition.add_error_bound"})"),
            "bound-7b82046512a2");
  // A given identifier is kept even when it no longer fits.
  EXPECT_EQ(id(R"({"status":"SYMBOLIC_BOUND","metric":"ABSOLUTE","bound_id":"bound-given"})"), "bound-given");
  // Comparing the whole text shows that the identifier is the only member normalization adds to a
  // bound with nothing to derive from.
  EXPECT_EQ(text(to_json(ErrorBound::normalize(json::decode<ErrorBound>(
                v(R"({"status":"SYMBOLIC_BOUND","metric":"ABSOLUTE"})"))))),
            plain_bound("bound-c4206c17aa96"));
}

// Values are compared by kind as well as by amount, so 1 differs from 1.0, though 0.0 equals -0.0.
// A null member equals an absent one and differs from 0. Assumptions count repetitions, so ["a"]
// is not ["a","a"]. Neither the order of an object's members nor the choice between object and
// array form matters.
TEST(ErrorBound, EqualityTellsIntegersFromDoubles) {
  auto read = [](const std::string& input) { return json::decode<ErrorBound>(v(input)); };
  EXPECT_FALSE(read(R"({"status":"S","metric":"A","exact_value":1})") ==
               read(R"({"status":"S","metric":"A","exact_value":1.0})"));
  EXPECT_TRUE(read(R"({"status":"S","metric":"A","exact_value":0.0})") ==
              read(R"({"status":"S","metric":"A","exact_value":-0.0})"));
  EXPECT_FALSE(read(R"({"status":"S","metric":"A","exact_value":null})") ==
               read(R"({"status":"S","metric":"A","exact_value":0})"));
  EXPECT_FALSE(read(R"({"status":"S","metric":"A","assumptions":["a"]})") ==
               read(R"({"status":"S","metric":"A","assumptions":["a","a"]})"));
  EXPECT_TRUE(read(R"({"status":"S","metric":"A","expression":{"b":1,"a":[2]}})") ==
              read(R"(["S","A",{"a":[2],"b":1}])"));
}

// Generated values for the laws below: small JSON trees mixing integers and
// doubles of equal value, so that equality has something to tell apart.
class BoundGenerator {
 public:
  // The seed fixes the engine's sequence, so a failing bound turns up again at the same step when
  // the same build is rerun. How draws map to ranges is left to the standard library, so another
  // library may generate other bounds.
  explicit BoundGenerator(std::uint32_t seed) : random_(seed) {}

  // At depth 0 the draw covers just the first five cases, which are plain values. Constants,
  // variables and nested operations need a positive depth, and the nested case recurses with depth
  // - 1, so the tree always ends.
  json::Value value(int depth) {
    switch (pick(depth > 0 ? 8 : 5)) {
      case 0: return json::Value();
      // The cast comes before the subtraction because the draw is unsigned: 0 - 1 would otherwise
      // wrap to a huge number. This case gives -1, 0 or 1, and the next one gives the same amounts
      // as doubles.
      case 1: return json::Value(static_cast<std::int64_t>(pick(3)) - 1);
      case 2: return json::Value(static_cast<double>(pick(3)) - 1.0);
      // The string "0" looks like zero but is not a number, so it tests that normalization does
      // not treat it as an exact zero.
      case 3: return json::Value(pick(2) ? "0" : "eps");
      case 4: return json::Value(pick(2) == 1);
      case 5: return constant(static_cast<double>(pick(4)) * 0.5);
      case 6: {
        json::Array args;
        // The count is drawn once, in the loop's initialiser; a draw in the condition would change
        // the limit on each pass. It ranges from 0 to 2, so a Negate may get no argument or two,
        // and the trees need not be meaningful bounds.
        for (std::size_t i = 0, n = pick(3); i < n; ++i) args.push_back(value(depth - 1));
        return json::Object{{"op", pick(2) ? "AddBounds" : "Negate"}, {"args", std::move(args)}};
      }
      default: return json::Object{{"op", "FreeVariable"}, {"name", pick(2) ? "x" : "y"}};
    }
  }

  std::optional<json::Value> maybe(int depth) {
    // One draw in three gives no value straight away, and a generated null is turned into none as
    // well. Without that second step the round trip below would compare a present null with the
    // absent member it reads back as, and fail.
    if (pick(3) == 0) return std::nullopt;
    json::Value made = value(depth);
    if (made.is_null()) return std::nullopt;  // a null member reads as none
    return made;
  }

  // Each field draws from very few choices, so the combinations that matter come up often. The
  // identifier and the derived members are set in about one bound in four, which exercises both
  // the filling of empty members and the keeping of given ones. Half of the evidence values set
  // here are empty objects, the form that normalization replaces when a theorem is named.
  ErrorBound bound() {
    ErrorBound b;
    b.status = pick(2) ? "SYMBOLIC_BOUND" : "KERNEL_VERIFIED_BOUND";
    b.metric = pick(2) ? "ABSOLUTE" : "L1";
    b.expression = maybe(3);
    b.exact_value = maybe(1);
    if (pick(2)) b.theorem_reference = pick(2) ? "T" : "U";
    for (std::size_t i = 0, n = pick(3); i < n; ++i) b.assumptions.push_back(pick(2) ? "a" : "b");
    if (pick(4) == 0) b.bound_id = "bound-given";
    if (pick(4) == 0) b.lower_bound = maybe(2);
    if (pick(4) == 0) b.upper_bound = maybe(2);
    if (pick(4) == 0) b.symmetric_bound = maybe(2);
    if (pick(4) == 0) b.symbolic_expression = maybe(2);
    b.parameters = value(1);
    b.domain = maybe(1);
    if (pick(2)) b.proof_evidence = pick(2) ? json::Value(json::Object{}) : value(2);
    return b;
  }

 private:
  // Gives a number from 0 to n - 1. n must be at least 1: with 0 the upper limit would wrap to the
  // largest std::size_t. The calls in this class pass constants from 2 to 8.
  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

  // All draws share this one engine, and each advances it. Adding, removing or reordering a draw
  // therefore changes the rest of the current bound and those generated after it.
  std::mt19937 random_;
};

TEST(ErrorBound, NormalizeIsIdempotentAndBoundsRoundTripThroughJson) {
  BoundGenerator generate(20240611);
  // The checks inside are ASSERT ones, so the test stops at the first bound that breaks a law and
  // prints that bound as JSON.
  for (int i = 0; i < 2000; ++i) {
    ErrorBound bound = generate.bound();
    ErrorBound once = ErrorBound::normalize(bound);
    ErrorBound twice = ErrorBound::normalize(once);
    // The second pass finds the derived members already filled and has to leave them alone. If it
    // rebuilt them, or hashed its own results into the identifier, the two would differ.
    ASSERT_TRUE(once == twice) << text(to_json(bound));
    // The bound is checked both as generated and after normalization, because the second form
    // holds the derived nodes and the identifier, which the first mostly lacks.
    ASSERT_TRUE(json::decode<ErrorBound>(to_json(bound)) == bound) << text(to_json(bound));
    ASSERT_TRUE(json::decode<ErrorBound>(to_json(once)) == once) << text(to_json(once));
    // The identifier is the one the stable-id scheme gives, unless one was given.
    if (bound.bound_id.empty()) {
      // The list is rebuilt here from the bound before normalization, so the check does not lean
      // on the members normalize filled in. An absent expression or theorem must enter as null:
      // leaving it out would shorten the list and change the digest.
      json::Array identity{bound.status, bound.metric, bound.expression.value_or(json::Value()),
                           bound.theorem_reference ? json::Value(*bound.theorem_reference) : json::Value()};
      ASSERT_EQ(once.bound_id, stable_id("bound", identity));
    }
    // Members normalization never touches.
    ASSERT_EQ(once.status, bound.status);
    ASSERT_TRUE(once.expression == bound.expression);
    ASSERT_TRUE(once.exact_value == bound.exact_value);
    ASSERT_TRUE(once.parameters == bound.parameters);
    ASSERT_TRUE(once.domain == bound.domain);
    // An exact value of 1 and of 1.0 make different bounds, normalized or not.
    ErrorBound integer = bound;
    ErrorBound floating = bound;
    integer.exact_value = json::Value(1);
    floating.exact_value = json::Value(1.0);
    ASSERT_FALSE(integer == floating);
    // Exact values are not part of the identifier, so these two normalized bounds carry the same
    // one. The inequality has to come from the exact value itself.
    ASSERT_FALSE(ErrorBound::normalize(integer) == ErrorBound::normalize(floating));
  }
}

TEST(ErrorBound, ExpressionsAsDeepAsTheReaderAcceptsNormalizeAndWriteOnASmallStack) {
  // The bound object and its expression member take two of the reader's levels.
  std::string expression;
  // Written as i + 2 < limit so that no unsigned subtraction is needed. For a limit of 10 it runs
  // for i from 0 to 7 and adds eight brackets. The closing loop must use the same condition, or
  // the text is unbalanced.
  for (std::size_t i = 0; i + 2 < json::kMaxDepth; ++i) expression += "[";
  expression += "1";
  for (std::size_t i = 0; i + 2 < json::kMaxDepth; ++i) expression += "]";
  const std::string input = R"({"status":"S","metric":"A","expression":)" + expression + "}";
  // Decoding, normalizing and writing a value this deep all run inside the callback, so a step
  // that used much stack for each nested level would exhaust the small stack here.
  testing::run_on_small_stack([&] {
    ErrorBound bound = ErrorBound::normalize(json::decode<ErrorBound>(json::parse(input)));
    // No exact value is given, so the upper bound is the expression itself, and the comparison
    // checks it down to the innermost element.
    EXPECT_EQ(text(*bound.upper_bound), expression);
    // The deepest path runs through the bound object, the Negate object, its args array and then
    // the kMaxDepth - 2 brackets: 1 + 1 + 1 + (kMaxDepth - 2) = kMaxDepth + 1. The writer thus has
    // to handle one level more than the limit.
    EXPECT_EQ(json::nesting_depth(to_json(bound)), json::kMaxDepth + 1);  // inside "lower_bound"'s Negate
  });
}

// ---------------------------------------------------------------------------
// Components and contracts.

constexpr const char* kBound = R"({"status":"SYMBOLIC_BOUND","metric":"ABSOLUTE"})";

// The extra text must start with a comma, since it is pasted before the closing brace. It may
// repeat a member already present: the later one wins, which is how cases below replace "bound"
// without spelling out the whole component again.
std::string component(const std::string& extra) {
  return R"({"component_id":"c","source":"ROUNDING","expression":null,"metric":"ABSOLUTE","bound":)" +
         std::string(kBound) + R"(,"proof_status":"P","origin_id":"o","semantic_cause_id":"s")" + extra + "}";
}

// Builds the array form cut off after the given number of elements. There are twelve elements for
// eleven members, the last being one too many on purpose, so the length must not exceed 12. The
// null in seventh place is the optional provenance, which stands between required members.
std::string component_array(std::size_t length) {
  const std::string elements[] = {R"("c")", R"("ROUNDING")", "null", R"("ABSOLUTE")", kBound, R"("P")",
                                  "null", R"("o")", R"("s")", "[]", "[]", "[]"};
  std::string out = "[";
  for (std::size_t i = 0; i < length; ++i) out += (i ? "," : "") + elements[i];
  return out + "]";
}

TEST(ErrorComponent, ReadsWithDefaultsAndWritesAllElevenMembers) {
  // The nested bound is expected with an empty identifier, because reading a component does not
  // normalize the bound inside it.
  const std::string written =
      R"({"assumptions":[],"bound":)" + plain_bound("") + R"(,"component_id":"c","dependencies":[],)"
      R"("expression":null,"metric":"ABSOLUTE","origin_id":"o","proof_status":"P","provenance":null,)"
      R"("semantic_cause_id":"s","source":"ROUNDING"})";
  // Nine array elements are enough, as the two lists after them default to empty. Six elements are
  // reported as length 7: place seven has a default and is passed over, and the count is taken
  // where origin_id is missed. In the object form expression may be null but must be present, and
  // a member of the wrong kind, such as dependencies 7, is reported before a missing one.
  const struct {
    std::string input, expected;
  } cases[] = {
      {component(""), written},
      {component(R"(,"provenance":null,"schema_version":"1.0","operation":"X")"), written},
      {component_array(9), written},
      {component_array(11), written},
      {component(R"(,"bound":{"status":"S"})"), "invalid JSON: missing field `metric`"},
      {component(R"(,"bound":5)"), "invalid JSON: invalid type: integer `5`, expected struct ErrorBound"},
      {component(R"(,"assumptions":null)"), "invalid JSON: invalid type: null, expected a sequence"},
      {R"({"component_id":"c","source":"R","metric":"A","bound":{"status":"S","metric":"A"},)"
       R"("proof_status":"P","origin_id":"o","semantic_cause_id":"s"})",
       "invalid JSON: missing field `expression`"},
      {R"({"component_id":"c","dependencies":7})", "invalid JSON: invalid type: integer `7`, expected a sequence"},
      {"{}", "invalid JSON: missing field `component_id`"},
      {component_array(5), "invalid JSON: invalid length 5, expected struct ErrorComponent with 11 elements"},
      // The defaulted provenance at place 7 is passed over before the next required member is missed.
      {component_array(6), "invalid JSON: invalid length 7, expected struct ErrorComponent with 11 elements"},
      {component_array(7), "invalid JSON: invalid length 7, expected struct ErrorComponent with 11 elements"},
      {component_array(8), "invalid JSON: invalid length 8, expected struct ErrorComponent with 11 elements"},
      {component_array(12), "invalid JSON: invalid length 12, expected fewer elements in array"},
      {"5", "invalid JSON: invalid type: integer `5`, expected struct ErrorComponent"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_and_write<ErrorComponent>(c.input), c.expected) << c.input;
}

TEST(ErrorComponent, EqualityComparesTheBoundAsJson) {
  auto read = [](const std::string& input) { return json::decode<ErrorComponent>(v(input)); };
  // These two texts differ only in the spelling of the exact value, 1 against 1.0, inside a bound
  // that replaces the helper's own. Component equality has to look into the bound as deeply as
  // bound equality does.
  const std::string one = component(R"(,"bound":{"status":"S","metric":"A","exact_value":1})");
  const std::string one_point_zero = component(R"(,"bound":{"status":"S","metric":"A","exact_value":1.0})");
  EXPECT_FALSE(read(one) == read(one_point_zero));
  EXPECT_TRUE(read(one) == read(one));
  EXPECT_FALSE(read(component("")) == read(component(R"(,"dependencies":["s"])")));
}

std::string contract_text(const std::string& input) {
  try {
    FunctionSensitivityContract contract = json::decode<FunctionSensitivityContract>(v(input));
    // Summarizes the contract in one line: function, domain, theorem and number of assumptions.
    // The metric, the Lipschitz bound and the proof status are not shown, so an error in how these
    // are read would not be noticed here.
    return contract.function + " " + text(contract.domain) + " " + contract.theorem_reference.value_or("<none>") +
           " " + std::to_string(contract.assumptions.size());
  } catch (const QuorlinError& error) {
    return error.display();
  }
}

TEST(FunctionSensitivityContract, DomainIsRequiredThoughItMayBeNull) {
  const std::string base = R"("function":"exp","metric":"ABSOLUTE","lipschitz_bound":2,"proof_status":"P")";
  // An object without a domain is refused, while a null domain is accepted and printed as null. In
  // the array form three elements stop at the required domain and are reported as length 3. With
  // four, the assumptions in fifth place have a default and are passed over, so the missing proof
  // status is reported as length 5. Six elements are enough.
  const struct {
    std::string input, expected;
  } cases[] = {
      {"{" + base + R"(,"domain":null})", "exp null <none> 0"},
      {"{" + base + R"(,"domain":[0,1],"theorem_reference":null})", "exp [0,1] <none> 0"},
      {"{" + base + R"(,"domain":1,"theorem_reference":"T","assumptions":["a"]})", "exp 1 T 1"},
      {"{" + base + "}", "invalid JSON: missing field `domain`"},
      {"{" + base + R"(,"domain":1,"assumptions":null})", "invalid JSON: invalid type: null, expected a sequence"},
      {R"(["exp","ABSOLUTE",2,null,[],"P"])", "exp null <none> 0"},
      {R"(["exp","ABSOLUTE",2,null,[],"P","T",null])", "exp null T 0"},
      {R"(["exp","ABSOLUTE",2])",
       "invalid JSON: invalid length 3, expected struct FunctionSensitivityContract with 8 elements"},
      {R"(["exp","ABSOLUTE",2,null])",
       "invalid JSON: invalid length 5, expected struct FunctionSensitivityContract with 8 elements"},
      {R"(["exp","ABSOLUTE",2,null,[],"P","T",null,1])",
       "invalid JSON: invalid length 9, expected fewer elements in array"},
      {"true", "invalid JSON: invalid type: boolean `true`, expected struct FunctionSensitivityContract"},
  };
  for (const auto& c : cases) EXPECT_EQ(contract_text(c.input), c.expected) << c.input;
}

// ---------------------------------------------------------------------------
// Composition requests and results.

std::string request_failure(const std::string& input) {
  // The decoded request is discarded. An input that is wrongly accepted shows up as "<no
  // failure>", which matches none of the expected messages.
  return failure([&] { json::decode<CompositionRequest>(v(input)); });
}

TEST(CompositionRequest, AnEmptyObjectOrABareEnvelopeIsTheDefaultRequest) {
  const CompositionRequest defaults{};
  EXPECT_EQ(defaults.error_operation, "SUM");
  EXPECT_EQ(defaults.dependence, "DEPENDENCE_UNKNOWN");
  EXPECT_TRUE(json::decode<CompositionRequest>(v("{}")) == defaults);
  // An empty array is accepted here, unlike for bounds and components, because each member of a
  // request has a default.
  EXPECT_TRUE(json::decode<CompositionRequest>(v("[]")) == defaults);
  // The envelope's "operation" names the kernel operation and is skipped by this reader. The
  // composition rule has its own member, error_operation, which therefore keeps its default of
  // SUM.
  EXPECT_TRUE(json::decode<CompositionRequest>(
                  v(R"({"schema_version":"1.0","kernel":"C","operation":"COMPOSE_ERROR_COMPONENTS"})")) == defaults);
  // For these four members null means absent. That is not the rule for the whole record: the
  // refusal test below shows that components, value_bounds and kernel_checked do not accept null.
  EXPECT_TRUE(json::decode<CompositionRequest>(
                  v(R"({"exponent":null,"coefficients":null,"sensitivity":null,"operator_norm":null})")) == defaults);
}

TEST(CompositionRequest, ReadsItsMembers) {
  // The members are deliberately out of name order, and the dimension is the smallest signed
  // 64-bit integer, which has to be read without loss.
  CompositionRequest request = json::decode<CompositionRequest>(v(
      R"({"exponent":2,"denominator_lower_bound":1,"value_bounds":{"x_abs":2},"error_operation":"sum",)"
      R"("dimension":-9223372036854775808,"components":[)" +
      component("") + R"(],"coefficients":[1,{"op":"Constant","value":2}],"kernel_checked":true})"));
  EXPECT_EQ(request.exponent, 2);
  EXPECT_EQ(request.dimension, std::numeric_limits<std::int64_t>::min());
  ASSERT_TRUE(request.denominator_lower_bound.has_value());
  // The text gives the integer 1 and the field holds a double. That widening is allowed, whereas
  // the integer field exponent refuses 2.0 in the next test.
  EXPECT_EQ(*request.denominator_lower_bound, 1.0);
  EXPECT_EQ(text(request.value_bounds), R"({"x_abs":2})");
  // The rule's name is kept in the letter case it was given; reading neither corrects nor checks
  // it.
  EXPECT_EQ(request.error_operation, "sum");
  ASSERT_EQ(request.components.size(), 1u);
  EXPECT_EQ(request.components[0].component_id, "c");
  ASSERT_TRUE(request.coefficients.has_value());
  // The coefficients are gathered into one array so that a single text shows them all. A bare
  // number stays bare, and a Constant node stays a node.
  EXPECT_EQ(text(json::Array(request.coefficients->begin(), request.coefficients->end())),
            R"([1,{"op":"Constant","value":2}])");
  EXPECT_TRUE(request.kernel_checked);
  EXPECT_FALSE(request.independence_proven);
  // In the array form the components come first and the rule second, and the places after them may
  // be left out.
  EXPECT_EQ(json::decode<CompositionRequest>(v(R"([[],"RSS"])")).error_operation, "RSS");
}

TEST(CompositionRequest, RefusesMembersOfTheWrongKindInNameOrder) {
  // Messages separate a wrong type from a value out of range: 2.0 is the wrong type for an integer
  // field, while 9223372036854775808 is an integer but one above the largest allowed. With both
  // value_bounds and assumptions bad, assumptions is reported since its name sorts first. A
  // failure inside a nested component or contract comes out with the same text as when that record
  // is read alone. The long array has 19 elements, one more than the record's 18 members.
  const struct {
    std::string input, expected;
  } cases[] = {
      {R"({"exponent":2.0})", "invalid JSON: invalid type: floating point `2.0`, expected i64"},
      {R"({"exponent":9223372036854775808})",
       "invalid JSON: invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"count":"3"})", "invalid JSON: invalid type: string \"3\", expected i64"},
      {R"({"denominator_lower_bound":"1"})", "invalid JSON: invalid type: string \"1\", expected f64"},
      {R"({"kernel_checked":null})", "invalid JSON: invalid type: null, expected a boolean"},
      {R"({"value_bounds":null})", "invalid JSON: invalid type: null, expected a map"},
      {R"({"error_operation":null})", "invalid JSON: invalid type: null, expected a string"},
      {R"({"components":null})", "invalid JSON: invalid type: null, expected a sequence"},
      {R"({"value_bounds":null,"assumptions":5})", "invalid JSON: invalid type: integer `5`, expected a sequence"},
      {R"({"sensitivity":{"function":"f"}})", "invalid JSON: missing field `metric`"},
      {R"({"sensitivity":"f"})",
       "invalid JSON: invalid type: string \"f\", expected struct FunctionSensitivityContract"},
      {R"({"components":[5]})", "invalid JSON: invalid type: integer `5`, expected struct ErrorComponent"},
      {R"({"components":[)" + component(R"(,"bound":{"metric":"A"})") + "]}",
       "invalid JSON: missing field `status`"},
      {R"(["x"])", "invalid JSON: invalid type: string \"x\", expected a sequence"},
      {"[[],\"SUM\",null,null,{},null,null,null,null,null,null,[],null,null,false,\"D\",false,false,1]",
       "invalid JSON: invalid length 19, expected fewer elements in array"},
      {R"("x")", "invalid JSON: invalid type: string \"x\", expected struct CompositionRequest"},
  };
  for (const auto& c : cases) EXPECT_EQ(request_failure(c.input), c.expected) << c.input;
}

TEST(CompositionRecords, WritersWriteAbsentMembersAsNull) {
  // The component_id and source_component are left unset on purpose and must appear as null.
  // Dropping them from the output would change the set of members a reader sees.
  ProofObligation obligation;
  obligation.obligation_id = "obligation-x";
  obligation.kind = "K";
  obligation.description = "D";
  obligation.status = "UNRESOLVED";
  obligation.required_evidence = {"K"};
  obligation.origin_id = "SUM";
  obligation.semantic_cause_id = "composition:SUM:K";
  EXPECT_EQ(text(to_json(obligation)),
            R"({"component_id":null,"description":"D","kind":"K","obligation_id":"obligation-x","origin_id":"SUM",)"
            R"("required_evidence":["K"],"semantic_cause_id":"composition:SUM:K","source_component":null,)"
            R"("status":"UNRESOLVED"})");

  // Most fields are left at their defaults to show the two ways of being empty: a plain string
  // such as composition_id or kind is written as "", an optional one such as output_metric or
  // proof_rule as null. The input bound is decoded but not normalized, so its identifier stays
  // empty too.
  ErrorComposition composition;
  composition.rule = "SUM";
  composition.component_ids = {"c"};
  composition.input_bounds = {json::decode<ErrorBound>(v(R"({"status":"SYMBOLIC_BOUND","metric":"ABSOLUTE"})"))};
  const std::string composition_text =
      R"({"assumptions":[],"cancellation_assumed":false,"component_ids":["c"],"composition_id":"",)"
      R"("dependency_status":"","input_bounds":[)" + plain_bound("") +
      R"(],"input_components":[],"kind":"","operation":"","output_bound":null,"output_metric":null,)"
      R"("proof_evidence":null,"proof_rule":null,"provenance":null,"rule":"SUM","status":""})";
  EXPECT_EQ(text(to_json(composition)), composition_text);

  // The composition and the obligation are reused from above, so this expectation can be put
  // together from texts already checked and covers just the members the result adds. A trace entry
  // may be any JSON value; here it is the number 1.
  CompositionResult result;
  result.composition = composition;
  result.known_bound = composition.input_bounds[0];
  result.obligations = {obligation};
  result.propagation_trace = {json::Value(1)};
  result.invalidated = true;
  EXPECT_EQ(text(to_json(result)), R"({"composition":)" + composition_text + R"(,"invalidated":true,"known_bound":)" +
                                       plain_bound("") + R"(,"obligations":[)" + text(to_json(obligation)) +
                                       R"(],"propagation_trace":[1],"total_status":""})");
}

// ---------------------------------------------------------------------------
// The error budget, through the kernel.

std::string budget(const std::string& tolerance, const std::string& known_bound, const std::string& bound_status,
                   const std::string& total_status) {
  // The tolerance and the bound are inserted as raw JSON, the two statuses as quoted words. The
  // answer's known_bound is the bound's expression and not the whole bound record, so it is null
  // for a bound that has only an exact value.
  return R"({"absolute_tolerance":)" + tolerance + R"(,"known_bound":)" + known_bound +
         R"(,"known_bound_status":")" + bound_status + R"(","total_tolerance_status":")" + total_status + R"("})";
}

// Yields a request member and not a complete object, so cases join it to others with commas. The
// extra members must start with a comma, as they follow the metric directly.
std::string bound_with(const std::string& members) {
  return R"("known_bound":{"status":"KERNEL_VERIFIED_BOUND","metric":"ABSOLUTE")" + members + "}";
}

constexpr const char* kVerified = R"("total_status":"TOTAL_ERROR_BOUND_VERIFIED")";

TEST(EvaluateErrorBudget, ComparesTheBoundsValueWithTheTolerance) {
  const std::string within = "KNOWN_BOUND_WITHIN_TOLERANCE";
  const std::string exceeds = "KNOWN_BOUND_EXCEEDS_TOLERANCE";
  const std::string unspecified = "TOLERANCE_NOT_SPECIFIED";
  const std::string proven = "TOTAL_TOLERANCE_PROVEN";
  const std::string not_proven = "TOTAL_TOLERANCE_NOT_PROVEN";
  const std::string quarter = constant_text("0.25");
  // The variable makes this sum impossible to evaluate, so it has no value to compare. The answer
  // still has to repeat it unchanged as the known bound.
  const std::string sum = R"({"args":[)" + std::string(kX) + R"(,0.5],"op":"AddBounds"})";
  // This local string hides the parsing helper of the same name, so the table below cannot call
  // that helper.
  const std::string v = kVerified;
  // Each case holds the request's members, the expected answer and the expected failure, which is
  // empty on success. An exact value takes precedence over the expression: 2 against a tolerance
  // of 1 exceeds it, although the expression 0.25 would be within. The total is proven only if the
  // bound is within the tolerance and the total status is the verified word. A tolerance that is
  // not a number, such as "0.5", counts as unspecified and is written as null.
  const KernelCase cases[] = {
      // Equality is within.
      {bound_with(R"(,"exact_value":0.5)") + R"(,"absolute_tolerance":0.5,)" + v,
       budget("0.5", "null", within, proven), ""},
      {bound_with(R"(,"exact_value":0.6)") + R"(,"absolute_tolerance":0.5,)" + v,
       budget("0.5", "null", exceeds, not_proven), ""},
      // The expression decides when there is no exact value, or a null one;
      // the tolerance is written as a double. An exact value stated in a
      // form no reader reads proves nothing.
      {bound_with(R"(,"expression":{"op":"Constant","value":0.25})") + R"(,"absolute_tolerance":1,)" + v,
       budget("1.0", quarter, within, proven), ""},
      {bound_with(R"(,"exact_value":null,"expression":0.25)") + R"(,"absolute_tolerance":1,)" + v,
       budget("1.0", "0.25", within, proven), ""},
      {bound_with(R"(,"exact_value":"0.1","expression":0.25)") + R"(,"absolute_tolerance":1,)" + v,
       budget("1.0", "0.25", unspecified, not_proven), ""},
      {bound_with(R"(,"exact_value":2,"expression":0.25)") + R"(,"absolute_tolerance":1,)" + v,
       budget("1.0", "0.25", exceeds, not_proven), ""},
      // A bound without an expression is written as null; its exact value still decides.
      {bound_with(R"(,"exact_value":2)") + R"(,"absolute_tolerance":2,)" + v, budget("2.0", "null", within, proven),
       ""},
      // A composed expression has no value.
      {bound_with(R"(,"expression":)" + sum) + R"(,"absolute_tolerance":1,)" + v,
       budget("1.0", sum, unspecified, not_proven), ""},
      {bound_with(R"(,"exact_value":0.5)") + "," + v, budget("null", "null", unspecified, not_proven), ""},
      {bound_with(R"(,"exact_value":0.5)") + R"(,"absolute_tolerance":null,)" + v,
       budget("null", "null", unspecified, not_proven), ""},
      {bound_with(R"(,"exact_value":0.5)") + R"(,"absolute_tolerance":"0.5",)" + v,
       budget("null", "null", unspecified, not_proven), ""},
      // Only the verified total, byte for byte, proves the total.
      {bound_with(R"(,"exact_value":0.5)") + R"(,"absolute_tolerance":1,"total_status":"TOTAL_ERROR_BOUND_UNRESOLVED")",
       budget("1.0", "null", within, not_proven), ""},
      {bound_with(R"(,"exact_value":0.5)") + R"(,"absolute_tolerance":1,"total_status":"total_error_bound_verified")",
       budget("1.0", "null", within, not_proven), ""},
      // A negative tolerance is exceeded by every value.
      {bound_with(R"(,"exact_value":0)") + R"(,"absolute_tolerance":-1,)" + v,
       budget("-1.0", "null", exceeds, not_proven), ""},
      // The bound's other members take no part.
      {R"("known_bound":["BOUND_UNRESOLVED","L1",0.25,null,null,[],"",5,-5,7])" + std::string(R"(,"absolute_tolerance":0.25,)") +
           v,
       budget("0.25", "0.25", within, proven), ""},
  };
  for (const KernelCase& c : cases) expect_kernel("C", "EVALUATE_ERROR_BUDGET", c);
}

TEST(EvaluateErrorBudget, ComparesTheMagnitudeOfANegativeError) {
  const std::string v = kVerified;
  // Compared with its sign, -5 would pass any positive tolerance, so the comparison uses 5. The
  // smallest 64-bit integer is included because its magnitude, 2^63, does not fit the signed type:
  // it has to be taken after conversion to a double. At the edge, -0.5 against 0.5 is within, and
  // so is negative zero against 0.
  const KernelCase cases[] = {
      // An exact error of -5 is not within a tolerance of 1.
      {bound_with(R"(,"exact_value":-5)") + R"(,"absolute_tolerance":1,)" + v,
       budget("1.0", "null", "KNOWN_BOUND_EXCEEDS_TOLERANCE", "TOTAL_TOLERANCE_NOT_PROVEN"), ""},
      {bound_with(R"(,"expression":{"op":"Constant","value":-5})") + R"(,"absolute_tolerance":1,)" + v,
       budget("1.0", constant_text("-5"), "KNOWN_BOUND_EXCEEDS_TOLERANCE", "TOTAL_TOLERANCE_NOT_PROVEN"), ""},
      {bound_with(R"(,"exact_value":-9223372036854775808)") + R"(,"absolute_tolerance":1e300,)" + v,
       budget("1e+300", "null", "KNOWN_BOUND_WITHIN_TOLERANCE", "TOTAL_TOLERANCE_PROVEN"), ""},
      {bound_with(R"(,"exact_value":-0.5)") + R"(,"absolute_tolerance":0.5,)" + v,
       budget("0.5", "null", "KNOWN_BOUND_WITHIN_TOLERANCE", "TOTAL_TOLERANCE_PROVEN"), ""},
      {bound_with(R"(,"exact_value":-0.0)") + R"(,"absolute_tolerance":0,)" + v,
       budget("0.0", "null", "KNOWN_BOUND_WITHIN_TOLERANCE", "TOTAL_TOLERANCE_PROVEN"), ""},
  };
  for (const KernelCase& c : cases) expect_kernel("C", "EVALUATE_ERROR_BUDGET", c);
}

TEST(EvaluateErrorBudget, RefusesAMissingBoundOrStatusInReadingOrder) {
  // The bound is found and decoded before the total status is looked at, so a bound without a
  // metric is reported even when the status is missing too. A null bound counts as present but of
  // the wrong type, with a different message from an absent one. The tolerance causes no refusal:
  // an empty object there is passed over and the bad total status is reported.
  const KernelCase cases[] = {
      {"", "", refused("kernel request missing known_bound")},
      {kVerified, "", refused("kernel request missing known_bound")},
      {R"("known_bound":{"status":"S"})", "", "invalid JSON: missing field `metric`"},
      {R"("known_bound":{"status":1},)" + std::string(kVerified), "",
       "invalid JSON: invalid type: integer `1`, expected a string"},
      {R"("known_bound":null,)" + std::string(kVerified), "",
       "invalid JSON: invalid type: null, expected struct ErrorBound"},
      {R"("known_bound":["S"],)" + std::string(kVerified), "",
       "invalid JSON: invalid length 1, expected struct ErrorBound with 14 elements"},
      {bound_with(""), "", refused("kernel request missing total_status")},
      {bound_with("") + R"(,"absolute_tolerance":{},"total_status":1)", "", refused("total_status must be a string")},
      {bound_with("") + R"(,"total_status":null)", "", refused("total_status must be a string")},
  };
  for (const KernelCase& c : cases) expect_kernel("C", "EVALUATE_ERROR_BUDGET", c);
}

TEST(EvaluateErrorBudget, EchoesAnExpressionAsDeepAsTheReaderAccepts) {
  // The request object, "known_bound" and "expression" take three levels.
  std::string expression;
  // The loop adds kMaxDepth - 3 brackets, again without an unsigned subtraction. The innermost
  // array is left empty, so nothing but the brackets has to be repeated in the answer.
  for (std::size_t i = 0; i + 3 < json::kMaxDepth; ++i) expression += "[";
  for (std::size_t i = 0; i + 3 < json::kMaxDepth; ++i) expression += "]";
  // The request is handled and the answer compared inside the callback, so both run on the small
  // stack. No tolerance is given, hence the unspecified and unproven statuses, and the expression
  // must still come back whole.
  testing::run_on_small_stack([&] {
    expect_kernel("C", "EVALUATE_ERROR_BUDGET",
                  {bound_with(R"(,"expression":)" + expression) + "," + kVerified,
                   budget("null", expression, "TOLERANCE_NOT_SPECIFIED", "TOTAL_TOLERANCE_NOT_PROVEN"), ""});
  });
}

}  // namespace
}  // namespace quorlin::error_semantics
