// Exact unit conversion and dimension algebra through UNITS kernel requests:
// tables of requests with their exact answers or failure texts, physical
// conversions that must come out exact, and a differential test of CONVERT
// and ADD against Boost.Multiprecision's exact rationals, overflow included.
#include <gtest/gtest.h>

#include <boost/multiprecision/cpp_int.hpp>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <variant>

#include "kernel_harness.h"

namespace {

using quorlin::testing::expect_kernel;
using quorlin::testing::KernelCase;
using quorlin::testing::refused;

// Runs one case as a UNITS request. The rows therefore hold just the members, starting with
// "action", then the expected answer and the expected failure text, which may be left out when an
// answer is expected.
void expect_units(const KernelCase& c) { expect_kernel("A", "UNITS", c); }

// This text covers two situations: a numerator or denominator that cannot be read, and arithmetic
// that leaves the 128-bit range. A row expecting it does not show by itself which of the two
// occurred.
const std::string kInvalid = refused("UNIT_RATIONAL_INVALID");
const std::string kZeroDenominator = refused("UNIT_RATIONAL_ZERO_DENOMINATOR");
// Also the answer when the value is not an object at all, such as 5, null or the text "5/4",
// because no numerator can be found in it.
const std::string kNumeratorRequired = refused("UNIT_RATIONAL_FIELD_REQUIRED:numerator");
const std::string kDenominatorRequired = refused("UNIT_RATIONAL_FIELD_REQUIRED:denominator");
// Reported when a unit has no "dimension" member, including a unit that is null or a number. A
// dimension that is present but has the wrong shape gets one of the texts below instead.
const std::string kDimensionRequired = refused("UNIT_DIMENSION_REQUIRED");
const std::string kMismatch = refused("UNIT_DIMENSION_MISMATCH");
const std::string kMustBeArray = refused("UNIT_DIMENSION_MUST_BE_ARRAY");
// The entry is not a list of exactly two elements. The name and the exponent are looked at after
// this test, so a malformed entry is reported this way whatever it contains.
const std::string kEntryInvalid = refused("UNIT_DIMENSION_ENTRY_INVALID");
const std::string kNameInvalid = refused("UNIT_DIMENSION_NAME_INVALID");
// Used for an exponent that is not a signed 64-bit integer, and also for a computed exponent that
// falls outside that range.
const std::string kExponentInvalid = refused("UNIT_DIMENSION_EXPONENT_INVALID");

// 2^127 - 1, the largest magnitude of a numerator or denominator.
const std::string kMax = "170141183460469231731687303715884105727";

// A rational in reading form from the members' JSON texts.
std::string rational(std::string_view numerator, std::string_view denominator) {
  // Both arguments are pasted in unquoted, so the caller chooses the JSON kind: "5" gives the
  // number 5, while R"("5")" gives the text "5". Nothing is checked here, which lets the tests
  // build malformed rationals as easily as valid ones.
  return R"({"numerator":)" + std::string(numerator) + R"(,"denominator":)" + std::string(denominator) + "}";
}

// A unit from its dimension's JSON text and its scale and offset as
// rationals' JSON texts.
std::string unit(std::string_view dimension, std::string_view scale, std::string_view offset) {
  // A value in this unit stands for value * scale + offset in the base unit. With scale 5/9 and
  // offset 45967/180, the value 32 gives 3200/180 + 45967/180 = 49167/180, which is 273.15.
  return R"({"dimension":)" + std::string(dimension) + R"(,"scale":)" + std::string(scale) + R"(,"offset":)" +
         std::string(offset) + "}";
}

// These definitions have to stay in this order. Strings at namespace scope are initialized from
// top to bottom within a file, so kPlain, which is built from kOne and kZero, would otherwise read
// them before they exist.
const std::string kZero = rational("0", "1");
const std::string kOne = rational("1", "1");
const std::string kPlain = unit("[]", kOne, kZero);

// The answer {"value": n/d}.
std::string value(std::string_view numerator, std::string_view denominator) {
  // Answers carry both parts as JSON texts, even small ones, with "denominator" written before
  // "numerator". For example, value("-3", "2") is {"value":{"denominator":"2","numerator":"-3"}}.
  // The expected parts must be given reduced, with any minus sign on the numerator.
  return R"({"value":{"denominator":")" + std::string(denominator) + R"(","numerator":")" + std::string(numerator) +
         R"("}})";
}

// The arguments may be any JSON text, so a test can put 5 or null where a unit belongs. The outer
// braces are left out, as in all the request builders here.
std::string convert(std::string_view amount, std::string_view source, std::string_view target) {
  return R"("action":"CONVERT","value":)" + std::string(amount) + R"(,"source":)" + std::string(source) +
         R"(,"target":)" + std::string(target);
}

// CONVERT between two plain units: the answer is the value as read.
std::string read_back(std::string_view amount) { return convert(amount, kPlain, kPlain); }

// The arguments are listed left first for readability, but the kernel reads the right value and
// both units before the left value. This matters when a row contains more than one mistake.
std::string add(std::string_view left, std::string_view left_unit, std::string_view right,
                std::string_view right_unit) {
  return R"("action":"ADD","left_value":)" + std::string(left) + R"(,"left_unit":)" + std::string(left_unit) +
         R"(,"right_value":)" + std::string(right) + R"(,"right_unit":)" + std::string(right_unit);
}

// Converting between two plain units multiplies by 1, adds and subtracts 0 and divides by 1, so
// nothing but reading and writing can change the value. Writing reduces it and moves the sign to
// the top: 6/-4 becomes -3/2, and "007" over "+0021" becomes 7/21 = 1/3.
TEST(Units, RationalsAreReadFromSigned64BitIntegersOrDecimalTextsAndWrittenReduced) {
  // The range is symmetric: -(2^127) is refused although a signed 128-bit integer could hold it,
  // so each accepted value can also be negated. The row with -9223372036854775808 below the line
  // needs the wider type as well, because moving the sign leaves 9223372036854775808 as the
  // denominator, one more than a signed 64-bit integer can hold.
  const KernelCase cases[] = {
      {read_back(rational(R"("6")", R"("-4")")), value("-3", "2")},
      {read_back(rational("0", "-7")), value("0", "1")},
      {read_back(rational("-12", "-18")), value("2", "3")},
      {read_back(rational(R"("+7")", "1")), value("7", "1")},
      {read_back(rational(R"("-0")", R"("5")")), value("0", "1")},
      {read_back(rational(R"("007")", R"("+0021")")), value("1", "3")},
      {read_back(rational(R"("2")", R"("1000")")), value("1", "500")},
      // The JSON reader keeps the number -0 as the double -0.0, which no
      // member accepts.
      {read_back(rational("-0", "3")), "", kInvalid},
      {read_back(rational("9223372036854775807", "-9223372036854775808")),
       value("-9223372036854775807", "9223372036854775808")},
      // A text may hold any value below 2^127 in magnitude; a JSON integer
      // only the signed 64-bit range.
      {read_back(rational(R"("18446744073709551615")", "1")), value("18446744073709551615", "1")},
      {read_back(rational("18446744073709551615", "1")), "", kInvalid},
      {read_back(rational("9223372036854775808", "1")), "", kInvalid},
      {read_back(rational("1", "18446744073709551615")), "", kInvalid},
      {read_back(rational("\"" + kMax + "\"", "\"-" + kMax + "\"")), value("-1", "1")},
      {read_back(rational("\"-" + kMax + "\"", "\"2\"")), value("-" + kMax, "2")},
      {read_back(rational(R"("170141183460469231731687303715884105728")", "1")), "", kInvalid},
      {read_back(rational(R"("-170141183460469231731687303715884105728")", "1")), "", kInvalid},
      {read_back(rational("1", R"("-170141183460469231731687303715884105728")")), "", kInvalid},
      {read_back(rational(R"("99999999999999999999999999999999999999999")", "1")), "", kInvalid},
      // Only an optional sign and decimal digits make a text.
      {read_back(rational(R"("")", "1")), "", kInvalid},
      {read_back(rational(R"("+")", "1")), "", kInvalid},
      {read_back(rational(R"("-")", "1")), "", kInvalid},
      {read_back(rational(R"(" 7")", "1")), "", kInvalid},
      {read_back(rational(R"("7 ")", "1")), "", kInvalid},
      {read_back(rational(R"("7.0")", "1")), "", kInvalid},
      {read_back(rational(R"("1e3")", "1")), "", kInvalid},
      {read_back(rational(R"("0x10")", "1")), "", kInvalid},
      {read_back(rational(R"("+-7")", "1")), "", kInvalid},
      {read_back(rational(R"("٣")", "1")), "", kInvalid},
      {read_back(rational("1", R"("2.0")")), "", kInvalid},
      {read_back(rational("1", R"("1e3")")), "", kInvalid},
      // JSON numbers with a fraction or an exponent, and other kinds.
      {read_back(rational("2.0", "1")), "", kInvalid},
      {read_back(rational("1e3", "1")), "", kInvalid},
      {read_back(rational("1", "2.0")), "", kInvalid},
      {read_back(rational("null", "1")), "", kInvalid},
      {read_back(rational("true", "1")), "", kInvalid},
      {read_back(rational("[1]", "1")), "", kInvalid},
      {read_back(rational(R"({"value":1})", "1")), "", kInvalid},
      // Zero denominators, even under a zero numerator; the numerator is read first.
      {read_back(rational("0", "0")), "", kZeroDenominator},
      {read_back(rational("5", R"("0")")), "", kZeroDenominator},
      {read_back(rational("5", R"("-000")")), "", kZeroDenominator},
      {read_back(rational(R"("x")", "0")), "", kInvalid},
      {read_back("5"), "", kNumeratorRequired},
      {read_back(R"({"numerator":5})"), "", kDenominatorRequired},
      {read_back(R"({"denominator":0})"), "", kNumeratorRequired},
      {read_back(R"({"numerator":"x"})"), "", kInvalid},
      {read_back(R"("5/4")"), "", kNumeratorRequired},
      {read_back("null"), "", kNumeratorRequired},
  };
  for (const KernelCase& c : cases) expect_units(c);
}

TEST(Units, ConvertGoesThroughTheBaseUnitExactly) {
  const std::string kelvin = R"([["K",1]])";
  // The offset is 273.15 - 32 * 5/9, the kelvin value of zero Fahrenheit, written as the exact
  // fraction 45967/180.
  const std::string fahrenheit = unit(kelvin, rational("5", "9"), rational("45967", "180"));
  const std::string celsius = unit(kelvin, kOne, rational("27315", "100"));
  // Both lengths are exact decimals scaled to integers, 1609.344 and 0.3048 metres, so one mile is
  // exactly 5280 feet and a third of a foot is 1/15840 of a mile.
  const std::string mile = unit(R"([["m",1]])", rational("1609344", "1000"), kZero);
  const std::string foot = unit(R"([["m",1]])", rational("3048", "10000"), kZero);
  const std::string speed = R"([["m",1],["s",-1]])";
  // The dimensions are compared before the division by the target scale, so a target with both a
  // different dimension and a zero scale reports the mismatch. A zero scale is an error in the
  // target alone: as a source scale it turns 7 into 7 * 0 + 1/2 = 1/2. The comparison of names is
  // case-sensitive, so m and M are different dimensions.
  const KernelCase cases[] = {
      {convert(rational("3", "2"), unit("[]", rational("1000", "1"), kZero), kPlain), value("1500", "1")},
      {convert(kZero, unit("[]", kOne, rational("10", "8")), kPlain), value("5", "4")},
      {convert(rational("5", "4"), kPlain, unit("[]", kOne, rational("10", "8"))), value("0", "1")},
      // Body temperature, the crossing of the two scales, and boiling water.
      {convert(rational("986", "10"), fahrenheit, celsius), value("37", "1")},
      {convert(rational("-40", "1"), fahrenheit, celsius), value("-40", "1")},
      {convert(rational("100", "1"), celsius, fahrenheit), value("212", "1")},
      {convert(kZero, celsius, unit(kelvin, kOne, kZero)), value("5463", "20")},
      {convert(kOne, mile, foot), value("5280", "1")},
      {convert(rational("1", "3"), foot, mile), value("1", "15840")},
      // Entries' order and zero entries do not change a dimension.
      {convert(kOne, unit(speed, kOne, kZero), unit(R"([["s",-1],["kg",0],["m",1]])", kOne, kZero)), value("1", "1")},
      {convert(kOne, unit(R"([["m",1]])", kOne, kZero), unit(R"([["m",2]])", kOne, kZero)), "", kMismatch},
      {convert(kOne, unit(R"([["m",1]])", kOne, kZero), unit("[]", kOne, kZero)), "", kMismatch},
      {convert(kOne, unit(R"([["m",1]])", kOne, kZero), unit(R"([["M",1]])", kOne, kZero)), "", kMismatch},
      // A zero target scale is refused once the dimensions agree.
      {convert(kOne, kPlain, unit("[]", kZero, kZero)), "", kZeroDenominator},
      {convert(kOne, kPlain, unit(R"([["m",1]])", kZero, kZero)), "", kMismatch},
      {convert(kZero, kPlain, unit("[]", rational("0", "-3"), kOne)), "", kZeroDenominator},
      // A zero source scale is a constant unit: every value is its offset.
      {convert(rational("7", "1"), unit("[]", kZero, rational("1", "2")), kPlain), value("1", "2")},
      {convert(kOne, unit("[]", rational("-1", "1"), kZero), unit("[]", rational("1", "-2"), kZero)), value("2", "1")},
  };
  for (const KernelCase& c : cases) expect_units(c);
}

// The value is read first, and then "source" and "target" must both be present before either unit
// is read: a source of 5 with no target reports the target. After that come the source unit, the
// target unit, and finally the entries of the two dimensions. A change to this order changes the
// failure text for requests with several mistakes.
TEST(Units, ConvertChecksItsMembersInOrder) {
  // These three units each lack one member. Used in pairs, they show which unit is read first:
  // with no_scale as source and no_dimension as target, the missing scale is reported, so the
  // source is finished before the target is started.
  const std::string no_scale = R"({"dimension":[],"offset":)" + kZero + "}";
  const std::string no_offset = R"({"dimension":[],"scale":)" + kOne + "}";
  const std::string no_dimension = R"({"scale":)" + kOne + R"(,"offset":)" + kZero + "}";
  const KernelCase cases[] = {
      {R"("action":"CONVERT")", "", refused("UNIT_VALUE_REQUIRED")},
      {R"("action":"CONVERT","source":5,"target":5)", "", refused("UNIT_VALUE_REQUIRED")},
      {R"("action":"CONVERT","value":null)", "", kNumeratorRequired},
      {R"("action":"CONVERT","value":{"numerator":1.5})", "", kInvalid},
      {R"("action":"CONVERT","value":)" + kOne, "", refused("UNIT_SOURCE_REQUIRED")},
      {R"("action":"CONVERT","value":)" + kOne + R"(,"target":)" + kPlain, "", refused("UNIT_SOURCE_REQUIRED")},
      {R"("action":"CONVERT","value":)" + kOne + R"(,"source":5)", "", refused("UNIT_TARGET_REQUIRED")},
      // Each unit is read whole, source first: dimension presence, scale, offset.
      {convert(kOne, "5", "5"), "", kDimensionRequired},
      {convert(kOne, "null", kPlain), "", kDimensionRequired},
      {convert(kOne, no_dimension, no_scale), "", kDimensionRequired},
      {convert(kOne, no_scale, no_dimension), "", refused("UNIT_SCALE_REQUIRED")},
      {convert(kOne, no_offset, no_dimension), "", refused("UNIT_OFFSET_REQUIRED")},
      {convert(kOne, kPlain, no_dimension), "", kDimensionRequired},
      {convert(kOne, kPlain, no_offset), "", refused("UNIT_OFFSET_REQUIRED")},
      {convert(kOne, unit("[]", "null", "null"), kPlain), "", kNumeratorRequired},
      {convert(kOne, unit("[]", kOne, rational("1", "0")), kPlain), "", kZeroDenominator},
      {convert(kOne, unit("[]", rational("1", "0"), "7"), kPlain), "", kZeroDenominator},
      // The dimension members are read only after both units, source first.
      {convert(kOne, unit("7", kOne, kZero), no_offset), "", refused("UNIT_OFFSET_REQUIRED")},
      {convert(kOne, unit("7", kOne, kZero), unit("[[1,1]]", kOne, kZero)), "", kMustBeArray},
      {convert(kOne, unit("[[1,1]]", kOne, kZero), unit("7", kOne, kZero)), "", kNameInvalid},
      {convert(kOne, unit("[]", kOne, kZero), unit(R"([["m",1.0]])", kOne, kZero)), "", kExponentInvalid},
      {convert(kOne, unit(R"([["m"]])", kOne, kZero), unit("[]", kOne, kZero)), "", kEntryInvalid},
      {convert(rational("1", "0"), "5", "5"), "", kZeroDenominator},
  };
  for (const KernelCase& c : cases) expect_units(c);
}

// The right value is converted into the left unit and the left value is added unchanged, so the
// answer is in the left unit. Offsets apply in full: 212 Fahrenheit becomes 100 Celsius and adding
// 1 gives 101. Likewise 1/3 of a kilo unit is 1000/3, and 1/2 more makes 2003/6.
TEST(Units, AddConvertsTheRightValueIntoTheLeftUnitFirst) {
  const std::string kilo = unit("[]", rational("1000", "1"), kZero);
  const std::string kelvin = R"([["K",1]])";
  const std::string fahrenheit = unit(kelvin, rational("5", "9"), rational("45967", "180"));
  const std::string celsius = unit(kelvin, kOne, rational("27315", "100"));
  // A missing "right_value" or unit has no text of its own, unlike in CONVERT; it fails as a
  // rational without a numerator or a unit without a dimension. "left_value" does have its own
  // text, but it is reached last, after a dimension mismatch or a zero left scale has already been
  // refused.
  const KernelCase cases[] = {
      {add(rational("1", "2"), kPlain, rational("1", "3"), kPlain), value("5", "6")},
      {add(rational("1", "2"), kPlain, rational("1", "3"), kilo), value("2003", "6")},
      {add(rational("1", "1"), celsius, rational("212", "1"), fahrenheit), value("101", "1")},
      {add(rational("-40", "1"), fahrenheit, rational("-40", "1"), celsius), value("-80", "1")},
      {add(kOne, celsius, kOne, unit(R"([["m",1]])", kOne, kZero)), "", kMismatch},
      // The right value and both units come before "left_value".
      {R"("action":"ADD")", "", kNumeratorRequired},
      {R"("action":"ADD","right_value":5,"right_unit":5,"left_unit":5)", "", kNumeratorRequired},
      {R"("action":"ADD","right_value":{"numerator":"x","denominator":1})", "", kInvalid},
      {R"("action":"ADD","right_value":)" + kOne, "", kDimensionRequired},
      {R"("action":"ADD","right_value":)" + kOne + R"(,"right_unit":)" + kPlain, "", kDimensionRequired},
      {R"("action":"ADD","right_value":)" + kOne + R"(,"left_unit":)" + kPlain, "", kDimensionRequired},
      {R"("action":"ADD","right_value":)" + kOne + R"(,"right_unit":)" + kPlain + R"(,"left_unit":)" +
           unit(R"([["m",1]])", kOne, kZero),
       "", kMismatch},
      {R"("action":"ADD","right_value":)" + kOne + R"(,"right_unit":)" + kPlain + R"(,"left_unit":)" +
           unit(R"({"m":1})", kOne, kZero),
       "", kMustBeArray},
      {R"("action":"ADD","right_value":)" + kOne + R"(,"right_unit":)" + kPlain + R"(,"left_unit":)" +
           unit("[]", kZero, kZero),
       "", kZeroDenominator},
      {R"("action":"ADD","right_value":)" + kOne + R"(,"right_unit":)" + kPlain + R"(,"left_unit":)" + kPlain, "",
       refused("UNIT_LEFT_VALUE_REQUIRED")},
      {add("5", kPlain, kOne, kPlain), "", kNumeratorRequired},
      {add(rational("1", "0"), kPlain, kOne, kPlain), "", kZeroDenominator},
      {add("null", kPlain, kOne, kPlain), "", kNumeratorRequired},
      // The left value is never read as a conversion's "value".
      {R"("action":"ADD","value":)" + kOne + R"(,"right_value":)" + kOne + R"(,"right_unit":)" + kPlain +
           R"(,"left_unit":)" + kPlain,
       "", refused("UNIT_LEFT_VALUE_REQUIRED")},
  };
  for (const KernelCase& c : cases) expect_units(c);
}

// Nothing leaves the signed 128-bit range quietly: every cross product,
// denominator product, sum and result of magnitude 2^127 or more is refused.
TEST(Units, ArithmeticOutsideThe128BitRangeIsRefusedNeverWrapped) {
  // The value has to be quoted, because a bare JSON number beyond the signed 64-bit range would be
  // refused while reading and the arithmetic would not be reached.
  const std::string max = "\"" + kMax + "\"";
  const std::string minus_max = "\"-" + kMax + "\"";
  // The intermediate products decide, not the final value. Taking 2^127 - 1 through scale 1/2 and
  // back has an in-range answer, yet it is refused because the numerator product 2 * (2^127 - 1)
  // is not. Adding (2^127 - 1)/2 to itself fails in the same way, on its cross products.
  // Cancelling common factors before multiplying would make such requests succeed and break these
  // rows.
  const KernelCase cases[] = {
      // t2 = -(2^127 - 1) + (-1) is -2^127.
      {convert(rational(minus_max, "1"), unit("[]", kOne, rational("-1", "1")), kPlain), "", kInvalid},
      {convert(rational(minus_max, "1"), unit("[]", kOne, rational("1", "1")), kPlain),
       value("-170141183460469231731687303715884105726", "1")},
      {convert(rational(max, "1"), unit("[]", rational("2", "1"), kZero), kPlain), "", kInvalid},
      {convert(rational(max, "1"), unit("[]", rational("1", "2"), kZero), kPlain), value(kMax, "2")},
      // Back through the target scale 1/2 the numerator product is 2 * (2^127 - 1).
      {convert(rational(max, "1"), unit("[]", rational("1", "2"), kZero), unit("[]", rational("1", "2"), kZero)), "",
       kInvalid},
      // The denominator product alone leaves the range.
      {convert(rational("1", max), unit("[]", rational("1", "2"), kZero), kPlain), "", kInvalid},
      // A sum whose numerator leaves the range.
      {convert(rational("1", max), unit("[]", kOne, rational("1", "2")), kPlain), "", kInvalid},
      {convert(rational(max, "1"), kPlain, unit("[]", kOne, rational("1", "1"))),
       value("170141183460469231731687303715884105726", "1")},
      {convert(rational(minus_max, "1"), kPlain, unit("[]", kOne, rational("1", "1"))), "", kInvalid},
      // A zero divisor is named as such even when the dividend's product would overflow.
      {convert(rational(max, "1"), kPlain, unit("[]", rational("0", max), kZero)), "", kZeroDenominator},
      {add(rational(max, "1"), kPlain, kOne, kPlain), "", kInvalid},
      {add(rational(minus_max, "1"), kPlain, rational("-1", "1"), kPlain), "", kInvalid},
      {add(rational(max, "1"), kPlain, rational("-1", "1"), kPlain),
       value("170141183460469231731687303715884105726", "1")},
      {add(rational(max, "2"), kPlain, rational(max, "2"), kPlain), "", kInvalid},
  };
  for (const KernelCase& c : cases) expect_units(c);
}

// Builds the two actions that take "left" and "right". The vectors are pasted in as JSON text, so
// an invalid one can be passed too.
std::string binary(std::string_view action, std::string_view left, std::string_view right) {
  return R"("action":")" + std::string(action) + R"(","left":)" + std::string(left) + R"(,"right":)" +
         std::string(right);
}

// Serves gradient, divergence, derivative and Laplacian, which share their member names. The
// integral has different ones, so its requests are written out in full.
std::string of_function(std::string_view action, std::string_view function, std::string_view variable) {
  return R"("action":")" + std::string(action) + R"(","function_dimension":)" + std::string(function) +
         R"(,"variable_dimension":)" + std::string(variable);
}

// The four function actions and the integral repeat their name as "operator" in the answer, while
// multiply, divide and the mapping action do not. Leaving out the second argument therefore leaves
// out the member. The entries must be given in byte order of their names and without zeros, as the
// kernel writes them.
std::string exponents(std::string_view entries, std::string_view action = "") {
  std::string text = R"({"exponents":)" + std::string(entries);
  if (!action.empty()) text += R"(,"operator":")" + std::string(action) + "\"";
  return text + "}";
}

TEST(Units, DimensionVectorsAreReadEntryByEntry) {
  // Multiplying by the empty vector adds nothing to any exponent, so the answer is the left vector
  // as the kernel read it, sorted and without zero entries.
  auto multiply_by_nothing = [](std::string_view left) { return binary("DIMENSION_MULTIPLY", left, "[]"); };
  // A repeated name replaces the earlier exponent instead of adding to it: m with 2 and then 1
  // gives 1, not 3. A zero entry is dropped before it is stored, so m with 1 and then 0 stays 1.
  // Within an entry the shape is tested first, then the name, then the exponent, which is why
  // [1,1.5] reports the name.
  const KernelCase cases[] = {
      {multiply_by_nothing("[]"), exponents("[]")},
      {multiply_by_nothing(R"([["m",1],["m",0]])"), exponents(R"([["m",1]])")},
      {multiply_by_nothing(R"([["m",0],["m",1]])"), exponents(R"([["m",1]])")},
      {multiply_by_nothing(R"([["m",2],["m",1]])"), exponents(R"([["m",1]])")},
      {multiply_by_nothing(R"([["m",0]])"), exponents("[]")},
      // Byte order of names: upper case before lower case, multi-byte last.
      {multiply_by_nothing(R"([["é",1],["s",-2],["",3],["V",1],["kg",1]])"),
       exponents(R"([["",3],["V",1],["kg",1],["s",-2],["é",1]])")},
      {multiply_by_nothing(R"([["m",-9223372036854775808],["s",9223372036854775807]])"),
       exponents(R"([["m",-9223372036854775808],["s",9223372036854775807]])")},
      {multiply_by_nothing(R"({"m":1})"), "", kMustBeArray},
      {multiply_by_nothing(R"("m")"), "", kMustBeArray},
      {multiply_by_nothing("null"), "", kMustBeArray},
      {multiply_by_nothing(R"([["m"]])"), "", kEntryInvalid},
      {multiply_by_nothing(R"([["m",1,2]])"), "", kEntryInvalid},
      {multiply_by_nothing(R"([["m",1],"m"])"), "", kEntryInvalid},
      {multiply_by_nothing(R"([{"m":1}])"), "", kEntryInvalid},
      {multiply_by_nothing(R"([[1,1]])"), "", kNameInvalid},
      {multiply_by_nothing(R"([[1,1.5]])"), "", kNameInvalid},
      {multiply_by_nothing(R"([[null,"x"]])"), "", kNameInvalid},
      {multiply_by_nothing(R"([["m",1.0]])"), "", kExponentInvalid},
      {multiply_by_nothing(R"([["m","1"]])"), "", kExponentInvalid},
      {multiply_by_nothing(R"([["m",true]])"), "", kExponentInvalid},
      {multiply_by_nothing(R"([["m",9223372036854775808]])"), "", kExponentInvalid},
      // The first failing entry is reported, whatever follows it.
      {multiply_by_nothing(R"([["m",1],["s"],["kg",0.5]])"), "", kEntryInvalid},
      {multiply_by_nothing(R"([["m",0.5],[1,1]])"), "", kExponentInvalid},
  };
  for (const KernelCase& c : cases) expect_units(c);
}

// Multiplying adds exponents name by name and dividing subtracts them. Gradient, divergence and
// derivative divide the function's dimension by the variable's, the integral multiplies by the
// measure, and the Laplacian divides twice: K with variable m gives K^1 m^-2. Names whose exponent
// reaches zero vanish, so m^2 under the Laplacian leaves an empty vector.
TEST(Units, DimensionActionsAnswerExponentsAndTheirOperator) {
  // The rows at the limits need an intermediate wider than 64 bits. For the Laplacian with
  // exponent 2^62, the doubled value 2^63 does not fit, but the answer -2^63 does. With 2^62 + 1
  // the answer would be -2^63 - 2, which is refused. Dividing m^-1 by m^(-2^63) gives 2^63 - 1,
  // although negating -2^63 by itself would overflow.
  const KernelCase cases[] = {
      {binary("DIMENSION_DIVIDE", R"([["m",1],["s",-1]])", R"([["s",-1]])"), exponents(R"([["m",1]])")},
      {binary("DIMENSION_MULTIPLY", R"([["s",1]])", R"([["s",-1]])"), exponents("[]")},
      {binary("DIMENSION_MULTIPLY", R"([["m",1],["s",-1]])", R"([["kg",1],["s",-1],["z",2]])"),
       exponents(R"([["kg",1],["m",1],["s",-2],["z",2]])")},
      {binary("DIMENSION_DIVIDE", "[]", R"([["kg",1],["s",-2]])"), exponents(R"([["kg",-1],["s",2]])")},
      {of_function("DIMENSION_GRADIENT", R"([["V",1]])", R"([["m",1]])"),
       exponents(R"([["V",1],["m",-1]])", "DIMENSION_GRADIENT")},
      {of_function("DIMENSION_DIVERGENCE", R"([["m",1],["s",-1]])", R"([["m",1]])"),
       exponents(R"([["s",-1]])", "DIMENSION_DIVERGENCE")},
      {of_function("DIMENSION_DERIVATIVE", R"([["m",1]])", R"([["s",1]])"),
       exponents(R"([["m",1],["s",-1]])", "DIMENSION_DERIVATIVE")},
      {of_function("DIMENSION_LAPLACIAN", R"([["K",1]])", R"([["m",1]])"),
       exponents(R"([["K",1],["m",-2]])", "DIMENSION_LAPLACIAN")},
      {of_function("DIMENSION_LAPLACIAN", R"([["m",2]])", R"([["m",1]])"), exponents("[]", "DIMENSION_LAPLACIAN")},
      {R"("action":"DIMENSION_INTEGRAL","integrand_dimension":[["kg",1],["m",-3]],"measure_dimension":[["m",3]])",
       exponents(R"([["kg",1]])", "DIMENSION_INTEGRAL")},
      {R"("action":"DIMENSION_FROM_MAPPING","values":{"s":-2,"m":1,"kg":0})", exponents(R"([["m",1],["s",-2]])")},
      {R"("action":"DIMENSION_FROM_MAPPING","values":{})", exponents("[]")},
      {R"("action":"DIMENSION_FROM_MAPPING","values":{"m":-9223372036854775808})",
       exponents(R"([["m",-9223372036854775808]])")},
      {R"("action":"DIMENSION_FROM_MAPPING","values":[["m",1]])", "", refused("UNIT_DIMENSION_MAPPING_REQUIRED")},
      {R"("action":"DIMENSION_FROM_MAPPING","values":null)", "", refused("UNIT_DIMENSION_MAPPING_REQUIRED")},
      {R"("action":"DIMENSION_FROM_MAPPING")", "", refused("UNIT_DIMENSION_MAPPING_REQUIRED")},
      {R"("action":"DIMENSION_FROM_MAPPING","values":{"m":"1"})", "", kExponentInvalid},
      {R"("action":"DIMENSION_FROM_MAPPING","values":{"m":1,"s":1.0})", "", kExponentInvalid},
      {R"("action":"DIMENSION_FROM_MAPPING","values":{"m":9223372036854775808})", "", kExponentInvalid},
      // Exponents are exact: a value in the signed 64-bit range is answered
      // even when a step towards it is not, and one outside it is refused.
      {of_function("DIMENSION_LAPLACIAN", "[]", R"([["m",4611686018427387904]])"),
       exponents(R"([["m",-9223372036854775808]])", "DIMENSION_LAPLACIAN")},
      {of_function("DIMENSION_LAPLACIAN", "[]", R"([["m",4611686018427387905]])"), "", kExponentInvalid},
      {of_function("DIMENSION_LAPLACIAN", R"([["m",9223372036854775807]])", R"([["m",9223372036854775807]])"),
       exponents(R"([["m",-9223372036854775807]])", "DIMENSION_LAPLACIAN")},
      {binary("DIMENSION_DIVIDE", R"([["m",-1]])", R"([["m",-9223372036854775808]])"),
       exponents(R"([["m",9223372036854775807]])")},
      {binary("DIMENSION_DIVIDE", R"([["m",1]])", R"([["m",-9223372036854775808]])"), "", kExponentInvalid},
      {binary("DIMENSION_MULTIPLY", R"([["m",9223372036854775807]])", R"([["m",1]])"), "", kExponentInvalid},
      {binary("DIMENSION_MULTIPLY", R"([["m",-9223372036854775808]])", R"([["m",-1]])"), "", kExponentInvalid},
      {R"("action":"DIMENSION_INTEGRAL","integrand_dimension":[["m",9223372036854775807]],"measure_dimension":[["m",-9223372036854775808]])",
       exponents(R"([["m",-1]])", "DIMENSION_INTEGRAL")},
  };
  for (const KernelCase& c : cases) expect_units(c);
}

// The first vector is read completely, entries included, before the second is even looked for: a
// left vector with a bad entry and no right one reports the entry. This differs from CONVERT,
// which requires both units to be present before reading either. Members belonging to another
// action do not help, so a Laplacian given "left" and "right" still lacks its variable.
TEST(Units, DimensionActionsReadTheFirstMemberBeforeTheSecond) {
  const KernelCase cases[] = {
      {R"("action":"DIMENSION_MULTIPLY")", "", refused("UNIT_LEFT_REQUIRED")},
      {R"("action":"DIMENSION_MULTIPLY","right":[])", "", refused("UNIT_LEFT_REQUIRED")},
      {R"("action":"DIMENSION_MULTIPLY","left":[])", "", refused("UNIT_RIGHT_REQUIRED")},
      {R"("action":"DIMENSION_MULTIPLY","left":[["m"]])", "", kEntryInvalid},
      {R"("action":"DIMENSION_DIVIDE","left":null)", "", kMustBeArray},
      {R"("action":"DIMENSION_DIVIDE","left":[],"right":7)", "", kMustBeArray},
      {R"("action":"DIMENSION_DIVIDE","left":[[1,1]],"right":7)", "", kNameInvalid},
      {R"("action":"DIMENSION_DIVIDE","right":[])", "", refused("UNIT_LEFT_REQUIRED")},
      {R"("action":"DIMENSION_GRADIENT")", "", refused("UNIT_FUNCTION_DIMENSION_REQUIRED")},
      {R"("action":"DIMENSION_DIVERGENCE","function_dimension":[])", "", refused("UNIT_VARIABLE_DIMENSION_REQUIRED")},
      {R"("action":"DIMENSION_DERIVATIVE","variable_dimension":[])", "", refused("UNIT_FUNCTION_DIMENSION_REQUIRED")},
      {R"("action":"DIMENSION_LAPLACIAN","function_dimension":[],"left":[],"right":[])", "",
       refused("UNIT_VARIABLE_DIMENSION_REQUIRED")},
      {R"("action":"DIMENSION_INTEGRAL","function_dimension":[],"variable_dimension":[])", "",
       refused("UNIT_INTEGRAND_DIMENSION_REQUIRED")},
      {R"("action":"DIMENSION_INTEGRAL","integrand_dimension":[])", "", refused("UNIT_MEASURE_DIMENSION_REQUIRED")},
      {R"("action":"DIMENSION_INTEGRAL","integrand_dimension":{},"measure_dimension":[])", "", kMustBeArray},
  };
  for (const KernelCase& c : cases) expect_units(c);
}

// The action must match a name exactly, with no change of case and no trimming, and the refused
// name is repeated in the text with its trailing blank. An action that is absent or not a text is
// reported with an empty name, the same as the action "".
TEST(Units, OnlyTheTenActionNamesAreServed) {
  const KernelCase cases[] = {
      {R"("action":"convert")", "", refused("UNSUPPORTED_UNIT_ACTION:convert")},
      {R"("action":"DIMENSION_multiply")", "", refused("UNSUPPORTED_UNIT_ACTION:DIMENSION_multiply")},
      {R"("action":"DIMENSION_")", "", refused("UNSUPPORTED_UNIT_ACTION:DIMENSION_")},
      {R"("action":"ADD ")", "", refused("UNSUPPORTED_UNIT_ACTION:ADD ")},
      {R"("action":"")", "", refused("UNSUPPORTED_UNIT_ACTION:")},
      {R"("action":5)", "", refused("UNSUPPORTED_UNIT_ACTION:")},
      {"", "", refused("UNSUPPORTED_UNIT_ACTION:")},
  };
  for (const KernelCase& c : cases) expect_units(c);
}

// Wide vectors: every name of both operands, shared or not, lands in order
// with its exact exponent, and cancelled names disappear.
TEST(Units, WideDimensionVectorsCombineNameByName) {
  // Large enough that the merge of the two vectors runs over many shared and unshared names. Names
  // are padded to five digits, so kNames must not exceed 100000.
  constexpr int kNames = 3000;
  // Zero padding makes byte order equal to numeric order: 7 becomes d00007 and 12 becomes d00012,
  // while unpadded d12 would sort before d7. The expected vector can then be built simply by
  // counting up. A number of six digits would make the unsigned subtraction wrap round.
  auto name = [](int i) {
    std::string text = std::to_string(i);
    return "d" + std::string(5 - text.size(), '0') + text;
  };
  // Left holds the even names with exponent 1, right every name divisible by
  // three with exponent -1, given in descending order.
  std::string left = "[";
  std::string right = "[";
  // One loop fills both vectors, the left one counting up and the right one counting down through
  // j. The right names arrive in reverse order, so the answer is correct only if the kernel sorts
  // them.
  for (int i = 0; i < kNames; ++i) {
    // A size above 1 means an entry already follows the opening bracket, so a comma is needed. The
    // other lists below are joined in the same way.
    if (i % 2 == 0) left += (left.size() > 1 ? ",[\"" : "[\"") + name(i) + "\",1]";
    const int j = kNames - 1 - i;
    if (j % 3 == 0) right += (right.size() > 1 ? ",[\"" : "[\"") + name(j) + "\",-1]";
  }
  left += "]";
  right += "]";
  std::string expected = "[";
  for (int i = 0; i < kNames; ++i) {
    // The expected exponent is the sum of what the two vectors hold. Name 2 gives 1, name 3 gives
    // -1, name 1 is in neither vector, and name 6 is in both and cancels to 0.
    const int power = (i % 2 == 0 ? 1 : 0) - (i % 3 == 0 ? 1 : 0);
    // Multiples of six cancel and the remaining zeros were never present; the kernel lists
    // neither, so both are skipped here.
    if (power == 0) continue;
    expected += (expected.size() > 1 ? ",[\"" : "[\"") + name(i) + "\"," + std::to_string(power) + "]";
  }
  expected += "]";
  expect_units({binary("DIMENSION_MULTIPLY", left, right), exponents(expected)});
  // The same names as a mapping read back as the left vector.
  std::string mapping = "{";
  // The members are written in descending order, while the expected answer is the ascending left
  // vector. That text can be reused as it stands, because it is already sorted and has no zero
  // exponents.
  for (int i = kNames - 1; i >= 0; --i) {
    if (i % 2 == 0) mapping += (mapping.size() > 1 ? ",\"" : "\"") + name(i) + "\":1";
  }
  mapping += "}";
  expect_units({R"("action":"DIMENSION_FROM_MAPPING","values":)" + mapping, exponents(left)});
}

// Differential test: CONVERT and ADD on random rationals, some of 64 and some
// of up to 127 bits, against Boost's exact rationals. The reference forms the
// same cross products and denominator products of the reduced operands and
// expects "UNIT_RATIONAL_INVALID" exactly when one of them, or a sum, reaches
// 2^127 in magnitude.
namespace differential {

using boost::multiprecision::cpp_int;
using boost::multiprecision::cpp_rational;

// A reference outcome: the exact value, or the failure text.
using Outcome = std::variant<cpp_rational, std::string>;

// The bound is exclusive: 2^127 - 1 is the largest magnitude that passes, which agrees with kMax.
const cpp_int kLimit = cpp_int(1) << 127;

// Testing the magnitude makes the range symmetric, so -(2^127) is rejected just as 2^127 is.
bool fits(const cpp_int& value) { return abs(value) < kLimit; }

// A failure in either operand is passed on, the first operand's before the second's, so calls can
// be nested without checks between them. The products are tested before they are reduced: 2^126/3
// times 3/2^126 equals 1, but its numerator product 3 * 2^126 is too large, so the outcome is a
// failure, as it is in the kernel.
Outcome multiply(const Outcome& a, const Outcome& b) {
  if (const auto* failure = std::get_if<std::string>(&a)) return *failure;
  if (const auto* failure = std::get_if<std::string>(&b)) return *failure;
  const cpp_rational& x = std::get<cpp_rational>(a);
  const cpp_rational& y = std::get<cpp_rational>(b);
  if (!fits(numerator(x) * numerator(y)) || !fits(denominator(x) * denominator(y))) return kInvalid;
  return cpp_rational(x * y);
}

// Adds for sign 1 and subtracts for sign -1; no other value is meant, since sign is also a factor
// in the range test. The common denominator is the plain product, not the least common multiple,
// because the kernel's limits depend on that choice.
Outcome sum(const Outcome& a, const Outcome& b, int sign) {
  if (const auto* failure = std::get_if<std::string>(&a)) return *failure;
  if (const auto* failure = std::get_if<std::string>(&b)) return *failure;
  const cpp_rational& x = std::get<cpp_rational>(a);
  const cpp_rational& y = std::get<cpp_rational>(b);
  const cpp_int ps = numerator(x) * denominator(y);
  const cpp_int rq = numerator(y) * denominator(x);
  // All four quantities have to be tested. For 2^127 - 1 plus 1 both cross products fit and their
  // sum does not, while for 1/(2^127 - 1) plus 1/2 the denominator product is already too large.
  if (!fits(ps) || !fits(rq) || !fits(ps + sign * rq) || !fits(denominator(x) * denominator(y))) return kInvalid;
  return sign > 0 ? cpp_rational(x + y) : cpp_rational(x - y);
}

// Failures of the operands come first, then the zero divisor, then the range. A zero target scale
// is thus reported as a zero denominator even where the products would overflow, but an overflow
// in an earlier step of the conversion still takes precedence over it.
Outcome divide(const Outcome& a, const Outcome& b) {
  if (const auto* failure = std::get_if<std::string>(&a)) return *failure;
  if (const auto* failure = std::get_if<std::string>(&b)) return *failure;
  const cpp_rational& x = std::get<cpp_rational>(a);
  const cpp_rational& y = std::get<cpp_rational>(b);
  if (numerator(y) == 0) return kZeroDenominator;
  if (!fits(numerator(x) * denominator(y)) || !fits(denominator(x) * abs(numerator(y)))) return kInvalid;
  return cpp_rational(x / y);
}

// A member of a rational: its JSON text and what reading it gives.
struct Member {
  // Either a bare number or a quoted text with sign and digits, ready to be pasted into a
  // rational.
  std::string json;
  std::optional<cpp_int> value;  // none when reading refuses it
};

// A generated rational: its reading form and the reference reading.
struct Operand {
  std::string json;
  // What the kernel should make of this rational alone: the reduced value, or the text of the
  // refusal. It is computed from the drawn integers and not from the JSON text, so it does not
  // depend on a second parser.
  Outcome read;
};

class Generator {
 public:
  // The same seed repeats the same draws with a given standard library. The engine's output is
  // fixed by the C++ standard, but the results of the distributions are not, so another library
  // may generate different cases.
  explicit Generator(std::uint64_t seed) : random_(seed) {}

  // Draws a number from 0 to 99, so 0 percent never succeeds and 100 always does. Each call uses
  // up randomness, and adding one shifts all the cases that follow.
  bool chance(int percent) { return std::uniform_int_distribution<int>(0, 99)(random_) < percent; }

  // An integer of a random size: small, about 64 bits, or up to 130 bits
  // (just past the range), with a random sign.
  cpp_int integer() {
    // Kinds 2 and 3 share the widest range, so on average half of the integers have up to 60 to
    // 130 bits and the overflow limits are reached often.
    const int kind = std::uniform_int_distribution<int>(0, 3)(random_);
    const int bits = kind == 0   ? std::uniform_int_distribution<int>(0, 12)(random_)
                     : kind == 1 ? std::uniform_int_distribution<int>(40, 66)(random_)
                                 : std::uniform_int_distribution<int>(60, 130)(random_);
    cpp_int value = 0;
    // Fills the value with 64 random bits at a time, which may be more than asked for; the mask
    // below cuts off the excess. For 70 bits, two rounds give 128 bits and the mask keeps the low
    // 70. For 0 bits the loop does not run and the value is 0.
    for (int filled = 0; filled < bits; filled += 64) {
      value = (value << 64) | cpp_int(random_());
    }
    if (bits > 0) value &= (cpp_int(1) << bits) - 1;
    // The conversion to cpp_int is needed because negation in Boost yields an expression object,
    // and both branches of the conditional must have one type.
    return chance(50) ? cpp_int(-value) : value;
  }

  // Picks a spelling for the value together with the result of reading it. The same integer may
  // appear as a JSON number or as a text, and the acceptable range depends on that choice, so both
  // are decided in one place.
  Member member(const cpp_int& value) {
    // Within this range a bare JSON number and a text are both accepted, and about half the values
    // take each form.
    const bool in_64 =
        value >= std::numeric_limits<std::int64_t>::min() && value <= std::numeric_limits<std::int64_t>::max();
    if (in_64 && chance(50)) return {value.str(), value};
    // A JSON integer past the signed 64-bit range is refused.
    if (!in_64 && value > 0 && value <= std::numeric_limits<std::uint64_t>::max() && chance(20)) {
      return {value.str(), std::nullopt};
    }
    // The digits are taken from the magnitude, since leading zeros must go between the sign and
    // the number: -12 becomes "-0012", not "00-12".
    std::string digits = cpp_int(abs(value)).str();
    if (chance(10)) digits = "00" + digits;
    const std::string sign = value < 0 ? "-" : (chance(20) ? "+" : "");
    // A text is refused just when its magnitude reaches 2^127, which the integers of 128 to 130
    // bits can do. A leading plus or extra zeros do not affect the reading.
    return {"\"" + sign + digits + "\"", fits(value) ? std::optional<cpp_int>(value) : std::nullopt};
  }

  // Small rationals have a numerator from -9 to 9 and a denominator from 1 to 9, so they are
  // always readable. The others may have a zero denominator or a member beyond the range.
  Operand rational(bool small = false) {
    cpp_int top = small ? cpp_int(std::uniform_int_distribution<int>(-9, 9)(random_)) : integer();
    cpp_int bottom = small ? cpp_int(std::uniform_int_distribution<int>(1, 9)(random_)) : integer();
    // Narrow draws produce zero fairly often, so four out of five zero denominators are replaced
    // by 7. The rest stay, to exercise the refusal without crowding out the other outcomes.
    if (!small && bottom == 0 && !chance(20)) bottom = 7;
    const Member n = member(top);
    const Member d = member(bottom);
    // The default stands if either member is refused. An unreadable numerator over a zero
    // denominator is therefore reported as invalid, in line with the numerator being read first.
    Outcome read = kInvalid;
    if (n.value && d.value) {
      // Zero has to be handled before the division, because Boost throws on a zero divisor. The
      // division also reduces the fraction and makes the denominator positive, as the kernel's
      // reading does.
      read = *d.value == 0 ? Outcome(kZeroDenominator)
                           : Outcome(cpp_rational(cpp_rational(*n.value) / cpp_rational(*d.value)));
    }
    return {R"({"numerator":)" + n.json + R"(,"denominator":)" + d.json + "}", read};
  }

  // A unit of dimension [] or, rarely, [["m",1]], with its scale and offset.
  struct Unit {
    std::string json;
    Outcome scale;
    Outcome offset;
    // With just two possible dimensions, this flag is all the reference needs: the dimensions of
    // two units agree exactly when their flags do.
    bool metre;
  };

  Unit unit() {
    // At 5 percent per unit, about one pair in ten has different dimensions (2 * 0.05 * 0.95 =
    // 0.095).
    const bool metre = chance(5);
    Operand scale = rational(chance(50));
    // A zero scale seldom comes out of the other draws, so some are placed on purpose. In the
    // target unit it leads to the zero denominator failure, in the source unit to a constant.
    if (chance(3)) scale = {kZero, cpp_rational(0)};
    // Half the offsets are zero. Adding 0/1 multiplies by 1 and adds 0, so it cannot leave the
    // range, and more conversions reach an exact answer.
    Operand offset = chance(50) ? Operand{kZero, cpp_rational(0)} : rational(chance(50));
    return {R"({"dimension":)" + std::string(metre ? R"([["m",1]])" : "[]") + R"(,"scale":)" + scale.json +
                R"(,"offset":)" + offset.json + "}",
            scale.read, offset.read, metre};
  }

 private:
  // All draws share this one engine, so every case depends on the draws made before it.
  std::mt19937_64 random_;
};

// The first failure among readings in request order, else none.
std::optional<std::string> first_failure(std::initializer_list<const Outcome*> readings) {
  // The list holds pointers to the caller's outcomes, and its order is the order of precedence, so
  // callers must name the readings as the kernel reads them.
  for (const Outcome* reading : readings) {
    if (const auto* failure = std::get_if<std::string>(reading)) return *failure;
  }
  return std::nullopt;
}

// Predicts the kernel's answer to CONVERT. The readings are checked first in request order, then
// the dimensions, and the arithmetic comes last, so a request with several faults yields the same
// failure text as the kernel.
Outcome reference_convert(const Outcome& amount, const Generator::Unit& source, const Generator::Unit& target) {
  if (auto failure = first_failure({&amount, &source.scale, &source.offset, &target.scale, &target.offset})) {
    return *failure;
  }
  if (source.metre != target.metre) return kMismatch;
  // The steps must stay separate and in the kernel's order. Each one works on the reduced result
  // of the one before, and merging the two offsets into one difference would give the same value
  // but different intermediate products, and so different overflows.
  const Outcome in_base = sum(multiply(amount, source.scale), source.offset, 1);
  return divide(sum(in_base, target.offset, -1), target.scale);
}

// The outcome must hold a value; std::get throws for a failure text. Boost keeps the fraction
// reduced with the sign on the numerator, which is the form the kernel writes.
std::string answer(const Outcome& outcome) {
  const cpp_rational& exact = std::get<cpp_rational>(outcome);
  return value(numerator(exact).str(), denominator(exact).str());
}

struct Tally {
  int exact = 0;
  // A subset of exact, not a separate class, so it is not to be added to the other counts.
  int wide = 0;  // exact answers with a part beyond 64 bits
  int invalid = 0;
  // Zero denominators and dimension mismatches.
  int other = 0;
  void count(const Outcome& outcome) {
    if (const auto* value = std::get_if<cpp_rational>(&outcome)) {
      ++exact;
      // The shift leaves something just when the magnitude is 2^64 or more, so a part that still
      // fits an unsigned 64-bit integer does not count as wide.
      if (abs(numerator(*value)) >> 64 != 0 || denominator(*value) >> 64 != 0) ++wide;
    } else if (std::get<std::string>(outcome) == kInvalid) {
      ++invalid;
    } else {
      ++other;
    }
  }
};

// Turns a reference outcome into a test case: a value becomes an expected answer with no failure,
// a text becomes an expected failure with no answer.
void expect_reference(const std::string& members, const Outcome& expected) {
  if (std::holds_alternative<cpp_rational>(expected)) {
    expect_units({members, answer(expected)});
  } else {
    expect_units({members, "", std::get<std::string>(expected)});
  }
}

}  // namespace differential

// Each request is built from random operands, and its expected outcome is computed by the
// reference alone. The failure texts are compared as well, so the order of the kernel's checks is
// tested along with its arithmetic.
TEST(Units, ConvertAndAddAgreeWithExactRationalsAndRefuseEveryOverflow) {
  using namespace differential;
  Generator generate(20261215);
  Tally converts;
  Tally adds;
  for (int i = 0; i < 800; ++i) {
    // The inner draw decides whether this is a small rational, here in one case out of five. Small
    // operands keep products in range, wide ones push them over it.
    const Operand amount = generate.rational(generate.chance(20));
    // Source and target are drawn in separate statements to fix their order. As arguments of one
    // call they could be evaluated in either order, and the cases would vary between compilers.
    const Generator::Unit source = generate.unit();
    const Generator::Unit target = generate.unit();
    const Outcome expected = reference_convert(amount.read, source, target);
    converts.count(expected);
    expect_reference(convert(amount.json, source.json, target.json), expected);
  }
  for (int i = 0; i < 800; ++i) {
    const Operand left = generate.rational(generate.chance(40));
    const Operand right = generate.rational(generate.chance(40));
    const Generator::Unit left_unit = generate.unit();
    const Generator::Unit right_unit = generate.unit();
    // The right operand is converted, so its unit is the source and the left unit is the target.
    Outcome expected = reference_convert(right.read, right_unit, left_unit);
    // The left value comes in only after the conversion has succeeded. Calling sum in any case
    // would report a bad left value ahead of a conversion failure, because sum checks its first
    // operand first, whereas the kernel reads the left value last.
    if (std::holds_alternative<cpp_rational>(expected)) expected = sum(left.read, expected, 1);
    adds.count(expected);
    expect_reference(add(left.json, left_unit.json, right.json, right_unit.json), expected);
  }
  // The draws reach exact answers, overflows and the other failures alike.
  for (const Tally& tally : {converts, adds}) {
    EXPECT_GT(tally.exact, 100);
    EXPECT_GT(tally.wide, 50);
    EXPECT_GT(tally.invalid, 150);
    EXPECT_GT(tally.other, 10);
  }
}

}  // namespace
