// Integer representations: the BITVECTOR kernel operation through the C
// interface. Tables of requests with their exact answers and errors, and a
// property test against a small arbitrary-precision reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "kernel_harness.h"

namespace {

using quorlin::testing::expect_kernel;
using quorlin::testing::KernelCase;
using quorlin::testing::kernel_request;
using quorlin::testing::refused;
using quorlin::testing::run_kernel;

// Starts the error text for anything the operation itself turns down, such as a code or the width
// range. The tables write the other errors, for instance a width of 8.5 or a missing action,
// through refused(). failure() puts the same prefix on the codes of the reference model.
const std::string kBit = "invalid bit-vector operation: ";

// "representation" members: a width (or "null", or nothing when empty) and a
// signedness, with an overflow mode when given.
std::string representation(std::string_view width, std::string_view signedness, std::string_view overflow = "") {
  // The width is spliced in as raw JSON, so a caller can pass null, 8.5 or a quoted "8" to probe
  // the type check, while signedness and overflow are put in quotes here. The separator stays
  // empty until a member is written, so an empty width gives {"signedness":"SIGNED"} with no
  // leading comma.
  std::string text = R"("representation":{)";
  std::string separator;
  if (!width.empty()) {
    text += R"("width":)" + std::string(width);
    separator = ",";
  }
  if (!signedness.empty()) {
    text += separator + R"("signedness":")" + std::string(signedness) + "\"";
    separator = ",";
  }
  if (!overflow.empty()) text += separator + R"("overflow":")" + std::string(overflow) + "\"";
  return text + "}";
}

// Returns a bare member without braces, so callers append further members after a comma.
std::string action(std::string_view name) { return R"("action":")" + std::string(name) + "\""; }

// An ENCODE, DECODE or MASK request's members.
std::string request(std::string_view name, const std::string& represented, std::string_view value = "") {
  // An empty value leaves the "value" member out altogether, which is how the missing-value cases
  // are written. Other text goes in unquoted, so "null", "[]" and "1.0" arrive as those JSON types
  // and not as strings.
  std::string text = action(name) + "," + represented;
  if (!value.empty()) text += R"(,"value":)" + std::string(value);
  return text;
}

// An EVALUATE request's members.
std::string evaluate(std::string_view op, std::string_view values, const std::string& represented,
                     std::string_view extra = "") {
  // The values are the inside of the array: "1,2" becomes [1,2] and an empty text becomes [].
  // Extra members follow the representation, and the comma before them is added here, so extra
  // must not begin with one.
  std::string text = action("EVALUATE") + R"(,"op":")" + std::string(op) + R"(","values":[)" +
                     std::string(values) + "]," + represented;
  if (!extra.empty()) text += "," + std::string(extra);
  return text;
}

// The number is expected as a decimal string, not as a JSON number, so 127-bit results keep all
// their digits. result_decimal() cuts by this exact layout and must change with it.
std::string value(std::string_view decimal) { return R"({"value":")" + std::string(decimal) + "\"}"; }

void expect_bitvector(const std::vector<KernelCase>& cases) {
  for (const KernelCase& c : cases) expect_kernel("A", "BITVECTOR", c);
}

// These shorthands name no overflow mode, so they show the default, which wraps: ENCODE of 128 in
// kSigned8 gives 128, where the CHECKED form is refused. A test that needs range checks has to
// build its own representation.
const std::string kSigned8 = representation("8", "SIGNED");
const std::string kUnsigned8 = representation("8", "UNSIGNED");
const std::string kUnbounded = representation("null", "UNBOUNDED");
const std::string kSigned127 = representation("127", "SIGNED");
const std::string kUnsigned127 = representation("127", "UNSIGNED");

// An action that is no string, here 5 or null, gets the same refusal as a missing one. The
// lower-case "mask" shows that action names are matched with their case.
TEST(Bitvector, ActionIsRequiredAndUnknownActionsComeAfterTheRepresentation) {
  expect_bitvector({
      {"", "", refused("bitvector action required")},
      {R"("action":5)", "", refused("bitvector action required")},
      {R"("action":null)", "", refused("bitvector action required")},
      // An unknown action is refused only once its representation checks pass.
      {action("SQUARE"), "", refused("representation required")},
      {request("SQUARE", representation("0", "SIGNED")), "", kBit + "width must be in 1..=127"},
      {request("SQUARE", representation("8", "")), "", kBit + "BIT_REPRESENTATION_UNRESOLVED"},
      {request("SQUARE", kSigned8), "", kBit + "UNSUPPORTED_BITVECTOR_ACTION:SQUARE"},
      {request("mask", kSigned8), "", kBit + "UNSUPPORTED_BITVECTOR_ACTION:mask"},
      {request("SQUARE", kUnbounded), "", kBit + "UNSUPPORTED_BITVECTOR_ACTION:SQUARE"},
  });
}

// The order pinned here is: representation present, width an integer, width in range, signedness
// resolved, and last whether a finite width exists. 18446744073709551615 still reads as an integer
// and fails on range, while -8 fails already as no integer width. A null representation differs
// from an absent one: it counts as present and gets as far as the signedness check.
TEST(Bitvector, RepresentationChecksInOrder) {
  expect_bitvector({
      {action("MASK"), "", refused("representation required")},
      {request("MASK", representation("0", "UNSIGNED")), "", kBit + "width must be in 1..=127"},
      {request("MASK", representation("128", "UNSIGNED")), "", kBit + "width must be in 1..=127"},
      {request("MASK", representation("18446744073709551615", "UNSIGNED")), "", kBit + "width must be in 1..=127"},
      {request("MASK", representation("-8", "UNSIGNED")), "", refused("bit width must be an integer")},
      {request("MASK", representation("8.5", "UNSIGNED")), "", refused("bit width must be an integer")},
      {request("MASK", representation("8.0", "UNSIGNED")), "", refused("bit width must be an integer")},
      {request("MASK", representation(R"("8")", "UNSIGNED")), "", refused("bit width must be an integer")},
      // The width is checked before the signedness.
      {request("MASK", representation("-8", "")), "", refused("bit width must be an integer")},
      {request("MASK", representation("128", "")), "", kBit + "width must be in 1..=127"},
      {request("MASK", representation("8", "")), "", kBit + "BIT_REPRESENTATION_UNRESOLVED"},
      {request("MASK", representation("8", "UNRESOLVED")), "", kBit + "BIT_REPRESENTATION_UNRESOLVED"},
      {request("MASK", R"("representation":{"width":8,"signedness":1})"), "",
       kBit + "BIT_REPRESENTATION_UNRESOLVED"},
      {request("MASK", R"("representation":null)"), "", kBit + "BIT_REPRESENTATION_UNRESOLVED"},
      // A null or absent width is the unbounded integer, which has no mask.
      {request("MASK", representation("null", "SIGNED")), "", kBit + "UNBOUNDED_INTEGER_HAS_NO_FINITE_MASK"},
      {request("MASK", representation("", "SIGNED")), "", kBit + "UNBOUNDED_INTEGER_HAS_NO_FINITE_MASK"},
  });
}

// The signedness does not enter the result: signed 8 gives 2^8 - 1 = 255 as unsigned would. Width
// 127 is the widest accepted, and its mask 2^127 - 1 is also the largest signed 128-bit number.
TEST(Bitvector, MaskIsTwoToTheWidthLessOne) {
  expect_bitvector({
      {request("MASK", representation("1", "UNSIGNED")), value("1"), ""},
      {request("MASK", representation("8", "SIGNED")), value("255"), ""},
      {request("MASK", representation("64", "UNSIGNED")), value("18446744073709551615"), ""},
      {request("MASK", kUnsigned127), value("170141183460469231731687303715884105727"), ""},
      // Any signedness word other than the unresolved one will do.
      {request("MASK", representation("3", "ANYTHING")), value("7"), ""},
  });
}

// The sign check applies to UNSIGNED in every overflow mode, so -1 gives the cast error even under
// CHECKED. Wrapping adds or removes multiples of 2^width: -129 in 8 bits is -129 + 256 = 127, and
// -2^63 in 127 bits is 2^127 - 2^63. A checked signed width w holds -2^(w-1) to 2^(w-1) - 1, so
// width 1 takes -1 but not 1, and width 63 refuses 2^63 - 1.
TEST(Bitvector, EncodeChecksSignThenRangeThenWraps) {
  expect_bitvector({
      {request("ENCODE", kSigned8, "-1"), value("255"), ""},
      {request("ENCODE", kUnsigned8, "-1"), "", kBit + "NEGATIVE_VALUE_CANNOT_ENCODE_AS_UNSIGNED_WITHOUT_CAST"},
      {request("ENCODE", representation("8", "UNSIGNED", "MODULAR_WRAP"), "-1"), "",
       kBit + "NEGATIVE_VALUE_CANNOT_ENCODE_AS_UNSIGNED_WITHOUT_CAST"},
      {request("ENCODE", representation("8", "UNSIGNED", "CHECKED"), "-1"), "",
       kBit + "NEGATIVE_VALUE_CANNOT_ENCODE_AS_UNSIGNED_WITHOUT_CAST"},
      {request("ENCODE", representation("8", "SIGNED", "CHECKED"), "128"), "", kBit + "BIT_ENCODING_OUT_OF_RANGE"},
      {request("ENCODE", representation("8", "SIGNED", "CHECKED"), "127"), value("127"), ""},
      {request("ENCODE", representation("8", "SIGNED", "CHECKED"), "-128"), value("128"), ""},
      {request("ENCODE", representation("8", "SIGNED", "CHECKED"), "-129"), "", kBit + "BIT_ENCODING_OUT_OF_RANGE"},
      {request("ENCODE", kSigned8, "128"), value("128"), ""},
      {request("ENCODE", kSigned8, "-129"), value("127"), ""},
      {request("ENCODE", representation("8", "UNSIGNED", "CHECKED"), "255"), value("255"), ""},
      {request("ENCODE", representation("8", "UNSIGNED", "CHECKED"), "256"), "", kBit + "BIT_ENCODING_OUT_OF_RANGE"},
      {request("ENCODE", kUnsigned8, "256"), value("0"), ""},
      // Another signedness word does not refuse negatives, but checks the unsigned range.
      {request("ENCODE", representation("8", "OTHER"), "-1"), value("255"), ""},
      {request("ENCODE", representation("8", "OTHER", "CHECKED"), "-1"), "", kBit + "BIT_ENCODING_OUT_OF_RANGE"},
      // The case of the words matters: "checked" wraps.
      {request("ENCODE", representation("8", "SIGNED", "checked"), "128"), value("128"), ""},
      {request("ENCODE", representation("1", "SIGNED", "CHECKED"), "-1"), value("1"), ""},
      {request("ENCODE", representation("1", "SIGNED", "CHECKED"), "1"), "", kBit + "BIT_ENCODING_OUT_OF_RANGE"},
      {request("ENCODE", kSigned127, "-9223372036854775808"), value("170141183460469231722463931679029329920"), ""},
      {request("ENCODE", representation("127", "SIGNED", "CHECKED"), "-9223372036854775808"),
       value("170141183460469231722463931679029329920"), ""},
      {request("ENCODE", representation("127", "UNSIGNED", "CHECKED"), "9223372036854775807"),
       value("9223372036854775807"), ""},
      {request("ENCODE", representation("64", "SIGNED"), "-1"), value("18446744073709551615"), ""},
      {request("ENCODE", representation("63", "SIGNED", "CHECKED"), "9223372036854775807"), "",
       kBit + "BIT_ENCODING_OUT_OF_RANGE"},
  });
}

TEST(Bitvector, ValueMustBeASigned64BitInteger) {
  // The first entry is one past the largest signed 64-bit integer, and 1.0 is refused although it
  // is whole, since it is not written as an integer. Both actions must give the same message, also
  // for the absent value below.
  for (const char* bad : {"9223372036854775808", "18446744073709551615", "1.0", "-0.5", R"("5")", "null", "[]"}) {
    expect_bitvector({
        {request("ENCODE", kSigned8, bad), "", refused("value must be an integer")},
        {request("DECODE", kSigned8, bad), "", refused("value must be an integer")},
    });
  }
  expect_bitvector({
      {request("ENCODE", kSigned8), "", refused("value must be an integer")},
      {request("DECODE", kSigned8), "", refused("value must be an integer")},
      // Without a width there is nothing to encode, whatever the value.
      {request("ENCODE", kUnbounded, "1"), "", kBit + "UNBOUNDED_INTEGER_HAS_NO_FINITE_BITVECTOR_ENCODING"},
      {request("ENCODE", kUnbounded, "1.5"), "", kBit + "UNBOUNDED_INTEGER_HAS_NO_FINITE_BITVECTOR_ENCODING"},
      {request("DECODE", kUnbounded, "1"), "", kBit + "UNBOUNDED_INTEGER_HAS_NO_FINITE_BITVECTOR_DECODING"},
  });
}

// Decoding reduces modulo 2^width and then, for SIGNED, reads the upper half as negative: 255 in 8
// bits becomes 255 - 256 = -1. Unlike ENCODE it takes negatives for an unsigned width, so -1 gives
// 255, also when CHECKED. At unsigned width 64, -2^63 becomes 2^64 - 2^63 = 2^63.
TEST(Bitvector, DecodeReducesModuloTheWidthAndNeverRangeChecks) {
  expect_bitvector({
      {request("DECODE", kSigned8, "255"), value("-1"), ""},
      {request("DECODE", kUnsigned8, "255"), value("255"), ""},
      {request("DECODE", kSigned8, "256"), value("0"), ""},
      {request("DECODE", kSigned8, "128"), value("-128"), ""},
      {request("DECODE", kSigned8, "127"), value("127"), ""},
      {request("DECODE", kUnsigned8, "-1"), value("255"), ""},
      {request("DECODE", representation("8", "UNSIGNED", "CHECKED"), "-1"), value("255"), ""},
      {request("DECODE", representation("8", "OTHER"), "255"), value("255"), ""},
      {request("DECODE", representation("1", "SIGNED"), "1"), value("-1"), ""},
      {request("DECODE", kSigned127, "-1"), value("-1"), ""},
      {request("DECODE", kUnsigned127, "-1"), value("170141183460469231731687303715884105727"), ""},
      {request("DECODE", kSigned127, "-9223372036854775808"), value("-9223372036854775808"), ""},
      {request("DECODE", representation("64", "UNSIGNED"), "-9223372036854775808"), value("9223372036854775808"),
       ""},
  });
}

// The order at a fixed width is: values, arity, sign of the count, range of the count, encoding,
// and the operation's name last. An unknown name is therefore held to two values first, so
// Popcount with one value fails on arity. Without a width there is no encoding step, and a name
// that is unknown or missing ends in the rotation error. reference_evaluate() follows the same
// order for the names it knows.
TEST(Bitvector, EvaluateReadsValuesThenArityThenCounts) {
  expect_bitvector({
      {action("EVALUATE") + R"(,"op":"BitAnd",)" + kSigned8, "", refused("values required")},
      {action("EVALUATE") + R"(,"op":"BitAnd","values":5,)" + kSigned8, "", refused("values required")},
      {evaluate("BitAnd", R"(1,"2")", kSigned8), "", refused("bit value must be integer")},
      {evaluate("BitAnd", "1,9223372036854775808", kSigned8), "", refused("bit value must be integer")},
      {evaluate("BitNot", "1.5", kSigned8), "", refused("bit value must be integer")},
      // Every element is read before the arity is checked.
      {evaluate("BitNot", R"(1,null)", kSigned8), "", refused("bit value must be integer")},
      {evaluate("BitAnd", "1,2,3", kSigned8), "", kBit + "BIT_OPERATION_ARITY"},
      {evaluate("BitNot", "1,2", kSigned8), "", kBit + "BIT_OPERATION_ARITY"},
      {evaluate("BitNot", "", kUnbounded), "", kBit + "BIT_OPERATION_ARITY"},
      {evaluate("Popcount", "1", kSigned8), "", kBit + "BIT_OPERATION_ARITY"},
      // A negative count is refused before an out-of-range one.
      {evaluate("ShiftLeft", "1,-1", kSigned8), "", kBit + "NEGATIVE_SHIFT_COUNT"},
      {evaluate("ShiftLeft", "1,8", kSigned8), "", kBit + "SHIFT_COUNT_OUT_OF_RANGE"},
      {evaluate("ShiftRight", "1,8", kUnsigned8), "", kBit + "SHIFT_COUNT_OUT_OF_RANGE"},
      {evaluate("ShiftRight", "1,-9223372036854775808", kUnbounded), "", kBit + "NEGATIVE_SHIFT_COUNT"},
      {evaluate("RotateRight", "1,-1", kUnsigned8), "", kBit + "NEGATIVE_SHIFT_COUNT"},
      {evaluate("RotateLeft", "1,-1", kUnbounded), "", kBit + "NEGATIVE_SHIFT_COUNT"},
      // The count's sign is not a shift's business for other names.
      {evaluate("BitAnd", "1,-1", kSigned8), value("1"), ""},
      // The count-range check comes before encoding, encoding before the name.
      {evaluate("ShiftLeft", "-1,8", kUnsigned8), "", kBit + "SHIFT_COUNT_OUT_OF_RANGE"},
      {evaluate("BitAnd", "-1,1", kUnsigned8), "", kBit + "NEGATIVE_VALUE_CANNOT_ENCODE_AS_UNSIGNED_WITHOUT_CAST"},
      {evaluate("BitOr", "200,1", representation("8", "SIGNED", "CHECKED")), "", kBit + "BIT_ENCODING_OUT_OF_RANGE"},
      {evaluate("Popcount", "-1,1", kUnsigned8), "", kBit + "NEGATIVE_VALUE_CANNOT_ENCODE_AS_UNSIGNED_WITHOUT_CAST"},
      {evaluate("BitAndd", "1,1", kUnsigned8), "", kBit + "UNSUPPORTED_BIT_OPERATION:BitAndd"},
      {evaluate("BitAndd", "1,1", kUnbounded), "", kBit + "ROTATE_REQUIRES_FIXED_BIT_WIDTH"},
      {action("EVALUATE") + R"(,"values":[1,1],)" + kUnsigned8, "", kBit + "UNSUPPORTED_BIT_OPERATION:"},
      {action("EVALUATE") + R"(,"op":7,"values":[1,1],)" + kUnbounded, "", kBit + "ROTATE_REQUIRES_FIXED_BIT_WIDTH"},
      {evaluate("RotateLeft", "129,1", kUnbounded), "", kBit + "ROTATE_REQUIRES_FIXED_BIT_WIDTH"},
      {evaluate("RotateRight", "129,1", kUnbounded), "", kBit + "ROTATE_REQUIRES_FIXED_BIT_WIDTH"},
  });
}

// The rows follow one pattern: encode, work on the bits, decode. For signed 8, -8 is the pattern
// 248; a logical shift by 1 gives 124, while an arithmetic one gives -4. BitXor of -1 and 127 is
// 255 xor 127 = 128, read back as -128. RotateRight of 3 by 1 moves the low bit to the top, giving
// 129, read back as -127.
TEST(Bitvector, EvaluateAtFixedWidths) {
  // Used where both operands fit -128..127 but the result does not: 64 shifted left by 1 is 128,
  // which comes back as -128 because the range check covers the operands and not the result.
  const std::string checked8 = representation("8", "SIGNED", "CHECKED");
  expect_bitvector({
      {evaluate("BitNot", "0", kUnsigned8), value("255"), ""},
      {evaluate("BitNot", "0", kSigned8), value("-1"), ""},
      {evaluate("BitAnd", "-1,12", kSigned8), value("12"), ""},
      {evaluate("BitOr", "-128,1", kSigned8), value("-127"), ""},
      {evaluate("BitXor", "255,15", kUnsigned8), value("240"), ""},
      {evaluate("BitXor", "-1,127", kSigned8), value("-128"), ""},
      {evaluate("ShiftRight", "-8,1", kSigned8), value("-4"), ""},
      {evaluate("ShiftRight", "-8,1", kSigned8, R"("shift_semantics":"LOGICAL_RIGHT")"), value("124"), ""},
      {evaluate("ShiftRight", "-8,1", kSigned8, R"("shift_semantics":"ARITHMETIC_RIGHT")"), value("-4"), ""},
      // A semantics that is no string takes the default; an unknown string fails.
      {evaluate("ShiftRight", "-8,1", kSigned8, R"("shift_semantics":5)"), value("-4"), ""},
      {evaluate("ShiftRight", "-8,1", kSigned8, R"("shift_semantics":"logical_right")"), "",
       kBit + "INVALID_RIGHT_SHIFT_SEMANTICS"},
      // Only a right shift looks at it.
      {evaluate("ShiftLeft", "1,1", kSigned8, R"("shift_semantics":"SIDEWAYS")"), value("2"), ""},
      // Unsigned patterns decode non-negative, so both semantics agree.
      {evaluate("ShiftRight", "200,3", kUnsigned8), value("25"), ""},
      {evaluate("ShiftRight", "200,3", kUnsigned8, R"("shift_semantics":"ARITHMETIC_RIGHT")"), value("25"), ""},
      {evaluate("ShiftRight", "-1,7", kSigned8), value("-1"), ""},
      // The result wraps into the width even when checked.
      {evaluate("ShiftLeft", "64,1", checked8), value("-128"), ""},
      {evaluate("ShiftLeft", "255,7", kUnsigned8), value("128"), ""},
      {evaluate("RotateLeft", "129,1", kUnsigned8), value("3"), ""},
      {evaluate("RotateLeft", "129,9", kUnsigned8), value("3"), ""},
      {evaluate("RotateLeft", "129,8", kUnsigned8), value("129"), ""},
      {evaluate("RotateRight", "129,1", kUnsigned8), value("192"), ""},
      {evaluate("RotateRight", "3,1", kSigned8), value("-127"), ""},
      {evaluate("RotateLeft", "1,5", representation("1", "UNSIGNED")), value("1"), ""},
      // Width 127: the top bit is 2^126, the mask 2^127 - 1.
      {evaluate("BitNot", "0", kUnsigned127), value("170141183460469231731687303715884105727"), ""},
      {evaluate("BitNot", "0", kSigned127), value("-1"), ""},
      {evaluate("ShiftLeft", "1,126", kUnsigned127), value("85070591730234615865843651857942052864"), ""},
      {evaluate("ShiftLeft", "1,126", kSigned127), value("-85070591730234615865843651857942052864"), ""},
      {evaluate("ShiftLeft", "9223372036854775807,126", kUnsigned127),
       value("85070591730234615865843651857942052864"), ""},
      {evaluate("ShiftLeft", "-1,126", kSigned127), value("-85070591730234615865843651857942052864"), ""},
      {evaluate("ShiftRight", "-1,126", kSigned127), value("-1"), ""},
      {evaluate("ShiftRight", "-1,126", kSigned127, R"("shift_semantics":"LOGICAL_RIGHT")"), value("1"), ""},
      {evaluate("RotateRight", "1,1", kUnsigned127), value("85070591730234615865843651857942052864"), ""},
      {evaluate("RotateLeft", "-1,5", kSigned127), value("-1"), ""},
      {evaluate("ShiftLeft", "1,127", kUnsigned127), "", kBit + "SHIFT_COUNT_OUT_OF_RANGE"},
      {evaluate("ShiftLeft", "1,9223372036854775807", kUnsigned127), "", kBit + "SHIFT_COUNT_OUT_OF_RANGE"},
  });
}

// Right shifts round towards minus infinity, so -5 by 1 gives -3 and not -2. A left shift has no
// limit on the count itself, only on the result: 0 shifted by 2^63 - 1 is still 0. The widest
// results here are (2^63 - 1)·2^64 = 2^127 - 2^64 and -2^127, which is the lowest signed 128-bit
// number.
TEST(Bitvector, EvaluateUnboundedIsExact) {
  expect_bitvector({
      {evaluate("BitNot", "0", kUnbounded), value("-1"), ""},
      {evaluate("BitNot", "-9223372036854775808", kUnbounded), value("9223372036854775807"), ""},
      {evaluate("BitNot", "9223372036854775807", kUnbounded), value("-9223372036854775808"), ""},
      {evaluate("BitAnd", "-1,5", kUnbounded), value("5"), ""},
      {evaluate("BitOr", "-8,3", kUnbounded), value("-5"), ""},
      {evaluate("BitXor", "-1,5", kUnbounded), value("-6"), ""},
      {evaluate("ShiftLeft", "3,4", kUnbounded), value("48"), ""},
      {evaluate("ShiftLeft", "-3,4", kUnbounded), value("-48"), ""},
      {evaluate("ShiftLeft", "0,9223372036854775807", kUnbounded), value("0"), ""},
      {evaluate("ShiftLeft", "1,126", kUnbounded), value("85070591730234615865843651857942052864"), ""},
      {evaluate("ShiftLeft", "9223372036854775807,64", kUnbounded),
       value("170141183460469231713240559642174554112"), ""},
      {evaluate("ShiftLeft", "-9223372036854775808,64", kUnbounded),
       value("-170141183460469231731687303715884105728"), ""},
      {evaluate("ShiftLeft", "-1,127", kUnbounded), value("-170141183460469231731687303715884105728"), ""},
      {evaluate("ShiftRight", "-5,1", kUnbounded), value("-3"), ""},
      {evaluate("ShiftRight", "5,1", kUnbounded), value("2"), ""},
      {evaluate("ShiftRight", "-9223372036854775808,62", kUnbounded), value("-2"), ""},
      {evaluate("ShiftRight", "-9223372036854775808,63", kUnbounded), value("-1"), ""},
      {evaluate("ShiftRight", "9223372036854775807,62", kUnbounded), value("1"), ""},
      {evaluate("ShiftRight", "9223372036854775807,63", kUnbounded), value("0"), ""},
  });
}

// Counts of 128 and more, and results beyond the signed 128-bit range: the
// exact answer or a refusal, never the low 128 bits of the result or a count
// taken modulo 128.
TEST(Bitvector, UnboundedShiftsNeverWrap) {
  // A result r must satisfy -2^127 ≤ r < 2^127, so 1 shifted by 127 is refused although -1 shifted
  // by 127 is answered. The case -(2^63 - 1) by 65 matters because the true result is 2^65 -
  // 2^128, whose low 128 bits would read as the plausible number 2^65. Right shifts stay exact for
  // large counts: 0 for non-negative values and -1 for negative ones.
  const std::string out_of_range = kBit + "BIT_RESULT_OUT_OF_RANGE";
  expect_bitvector({
      {evaluate("ShiftLeft", "1,128", kUnbounded), "", out_of_range},
      {evaluate("ShiftLeft", "1,127", kUnbounded), "", out_of_range},
      {evaluate("ShiftLeft", "-1,128", kUnbounded), "", out_of_range},
      {evaluate("ShiftLeft", "-3,126", kUnbounded), "", out_of_range},
      {evaluate("ShiftLeft", "9223372036854775807,65", kUnbounded), "", out_of_range},
      {evaluate("ShiftLeft", "-9223372036854775808,65", kUnbounded), "", out_of_range},
      {evaluate("ShiftLeft", "-9223372036854775807,65", kUnbounded), "", out_of_range},
      {evaluate("ShiftLeft", "1,9223372036854775807", kUnbounded), "", out_of_range},
      {evaluate("ShiftRight", "5,128", kUnbounded), value("0"), ""},
      {evaluate("ShiftRight", "-5,128", kUnbounded), value("-1"), ""},
      {evaluate("ShiftRight", "5,129", kUnbounded), value("0"), ""},
      {evaluate("ShiftRight", "-1,127", kUnbounded), value("-1"), ""},
      {evaluate("ShiftRight", "9223372036854775807,9223372036854775807", kUnbounded), value("0"), ""},
      {evaluate("ShiftRight", "-9223372036854775808,9223372036854775807", kUnbounded), value("-1"), ""},
  });
}

// A rotation turns by the count's own value modulo the width, not by the
// count's wrapped bit pattern.
TEST(Bitvector, RotationCountIsReducedModuloTheWidthExactly) {
  // With seven bits, a left turn by 4 takes 1 to 16, and a right turn by 4 is a left turn by 3,
  // which gives 8. The last row below needs CHECKED, whose range of 0..127 does not hold the count
  // 200.
  const std::string width7 = representation("7", "UNSIGNED");
  // Since 2^6 leaves remainder 1 modulo 63, 2^32 leaves 2^2 = 4 and 2^63 leaves 2^3 = 8, hence 7
  // for 2^63 - 1. Both counts fit 63 unsigned bits, so encoding them changes nothing.
  const std::string width63 = representation("63", "UNSIGNED");
  expect_bitvector({
      // 200 mod 7 = 4 (the wrapped pattern 72 would give 2).
      {evaluate("RotateLeft", "1,200", width7), value("16"), ""},
      {evaluate("RotateRight", "1,200", width7), value("8"), ""},
      // 2^32 mod 63 = 4 (its low 32 bits would give 0).
      {evaluate("RotateLeft", "1,4294967296", width63), value("16"), ""},
      // (2^63 - 1) mod 63 = 7.
      {evaluate("RotateLeft", "1,9223372036854775807", width63), value("128"), ""},
      // Where the width is a power of two the two readings agree.
      {evaluate("RotateLeft", "1,200", kUnsigned8), value("1"), ""},
      {evaluate("RotateLeft", "1,201", kUnsigned8), value("2"), ""},
      // The count is still encoded, so a checked width refuses a count beyond its range.
      {evaluate("RotateLeft", "1,200", representation("7", "UNSIGNED", "CHECKED")), "",
       kBit + "BIT_ENCODING_OUT_OF_RANGE"},
  });
}

// The spelling is matched without regard to case, and "numpy." and "std::" in front are skipped.
// What follows the letters must be one number, with at most one plus sign, no greater than 2^32 -
// 1. The width is not held to 1..127 here: "u0" and "int256" are answered, though the bit
// operations refuse such widths. An unknown spelling gives null and no error.
TEST(Bitvector, RepresentationForDtype) {
  // Builds the expected answer for a sized type, with the keys in alphabetical order. The
  // signedness decides three members together: signed types carry two's complement and an
  // unresolved overflow, unsigned ones plain binary and modular wrap. The dtype is echoed in the
  // caller's own spelling, as "INT32" shows.
  auto sized = [](std::string_view width, bool is_signed, std::string_view language, std::string_view dtype) {
    return R"({"value":{"dtype":")" + std::string(dtype) + R"(","encoding":")" +
           (is_signed ? "TWOS_COMPLEMENT" : "UNSIGNED_BINARY") + R"(","evidence":"TYPE_CONTRACT","language":")" +
           std::string(language) + R"(","overflow":")" + (is_signed ? "LANGUAGE_UNRESOLVED" : "MODULAR_WRAP") +
           R"(","signedness":")" + (is_signed ? "SIGNED" : "UNSIGNED") + R"(","width":)" + std::string(width) +
           "}}";
  };
  // Here the dtype is "python.int" whatever the request wrote, "PYTHON.INT" or "PyInt", unlike the
  // sized types, which keep the caller's spelling.
  auto unbounded = [](std::string_view language) {
    return R"({"value":{"dtype":"python.int","encoding":"PYTHON_INFINITE_TWOS_COMPLEMENT","evidence":"LANGUAGE_SPEC",)"
           R"("language":")" +
           std::string(language) + R"(","overflow":"UNBOUNDED","signedness":"UNBOUNDED","width":null}})";
  };
  // The additional members must bring their own leading comma. A language that is no string, such
  // as 5, is answered as "unknown", the same as an absent one.
  auto dtype = [](std::string_view text, std::string_view more = "") {
    return action("REPRESENTATION_FOR_DTYPE") + R"(,"dtype":")" + std::string(text) + "\"" + std::string(more);
  };
  const std::string none = R"({"value":null})";
  expect_bitvector({
      {dtype("numpy.uint8"), sized("8", false, "unknown", "numpy.uint8"), ""},
      {dtype("INT32", R"(,"language":"c++")"), sized("32", true, "c++", "INT32"), ""},
      {dtype("int32", R"(,"language":5)"), sized("32", true, "unknown", "int32"), ""},
      {dtype("int+8"), sized("8", true, "unknown", "int+8"), ""},
      {dtype("int256"), sized("256", true, "unknown", "int256"), ""},
      {dtype("u0"), sized("0", false, "unknown", "u0"), ""},
      {dtype("i16"), sized("16", true, "unknown", "i16"), ""},
      {dtype("std::int64"), sized("64", true, "unknown", "std::int64"), ""},
      {dtype("Numpy.Std::UInt16"), sized("16", false, "unknown", "Numpy.Std::UInt16"), ""},
      {dtype("uint4294967295"), sized("4294967295", false, "unknown", "uint4294967295"), ""},
      {dtype("uint"), sized("32", false, "unknown", "uint"), ""},
      {dtype("Int"), sized("32", true, "unknown", "Int"), ""},
      {dtype("byte"), sized("8", true, "unknown", "byte"), ""},
      {dtype("char"), sized("8", true, "unknown", "char"), ""},
      {dtype("UByte"), sized("8", false, "unknown", "UByte"), ""},
      {dtype("uchar"), sized("8", false, "unknown", "uchar"), ""},
      {dtype("short"), sized("16", true, "unknown", "short"), ""},
      {dtype("ushort"), sized("16", false, "unknown", "ushort"), ""},
      {dtype("long"), sized("64", true, "unknown", "long"), ""},
      {dtype("ulong"), sized("64", false, "unknown", "ulong"), ""},
      {dtype("python.int"), unbounded("unknown"), ""},
      {dtype("PYTHON.INT", R"(,"language":"python")"), unbounded("python"), ""},
      {dtype("PyInt"), unbounded("unknown"), ""},
      {dtype("float32"), none, ""},
      {dtype("uint4294967296"), none, ""},
      {dtype("int-8"), none, ""},
      {dtype("int 8"), none, ""},
      {dtype("int++8"), none, ""},
      {dtype("int+"), none, ""},
      {dtype("u"), none, ""},
      {dtype("i"), none, ""},
      {dtype("uint16_t"), none, ""},
      {dtype(""), none, ""},
      {action("REPRESENTATION_FOR_DTYPE"), "", refused("dtype required")},
      {action("REPRESENTATION_FOR_DTYPE") + R"(,"dtype":8)", "", refused("dtype required")},
  });
}

// The same text serves in the request and in the expected answer, because the operand is copied
// into the result as it stands.
const std::string kOperandX = R"({"name":"x","op":"FreeVariable"})";

// The field's width is the number of one bits in the mask, and the mask must be 2^w - 1 with w at
// least 1: 255 gives 8 and 2^63 - 1 gives 63. 254 has a gap at the bottom, 0 has no bits, and
// masks beyond the signed 64-bit range are not matched. The offset has to be an integer but may be
// negative.
TEST(Bitvector, RecognizeFieldExtract) {
  // The 32 here is the width of the word shifted. It plays no part in the result's own width,
  // which comes from the mask, so the two numbers differ in the expected answers.
  const std::string representation8 = R"({"signedness":"UNSIGNED","width":32})";
  // BitAnd(ShiftRight(operand, offset), mask) with the representation on the
  // named node ("and", "shift" or "both", the BitAnd's then being "B").
  auto node = [&](std::string_view offset, std::string_view mask, std::string_view on = "and",
                  const std::string& operand = kOperandX) {
    // Any other word, such as "none", puts the representation on neither node, and the pattern is
    // then not recognized.
    const std::string on_shift =
        on == "shift" || on == "both" ? R"(,"bit_representation":)" + representation8 : "";
    // With "both", the two nodes carry different values, so the copied one tells which was taken:
    // the answer holds "B", hence the BitAnd's comes before the shift's.
    const std::string on_and = on == "and"    ? R"(,"bit_representation":)" + representation8
                               : on == "both" ? R"(,"bit_representation":"B")"
                                              : "";
    return R"("node":{"op":"BitAnd","args":[{"op":"ShiftRight","args":[)" + operand +
           R"(,{"op":"Constant","value":)" + std::string(offset) + "}]" + on_shift +
           R"(},{"op":"Constant","value":)" + std::string(mask) + "}]" + on_and + "}";
  };
  // The width is written twice, for the extract itself and for its result representation, and the
  // two have to agree. The result is unsigned whatever the operand's representation says.
  auto extract = [&](std::string_view offset, std::string_view width, const std::string& copied,
                     const std::string& operand = kOperandX) {
    return R"({"value":{"bit_representation":)" + copied + R"(,"offset":)" + std::string(offset) +
           R"(,"op":"BitFieldExtract","recognized_from":"shift-and-mask","result_representation":)"
           R"({"dtype":null,"encoding":"UNSIGNED_BINARY","evidence":"TYPE_CONTRACT","language":"mathematical",)"
           R"("overflow":"MODULAR_WRAP","signedness":"UNSIGNED","width":)" +
           std::string(width) + R"(},"value":)" + operand + R"(,"width":)" + std::string(width) + "}}";
  };
  const std::string recognize = action("RECOGNIZE_FIELD_EXTRACT") + ",";
  const std::string none = R"({"value":null})";
  // This operand has bare numbers for arguments, which shows that recognition passes the operand
  // through without looking inside it.
  const std::string operand = R"({"args":[1,2],"op":"Add"})";
  // Anything that is not the exact shape gives null: operands the other way round, a third
  // argument on either node, or a node that is a string or null. Only a request with no node at
  // all is an error.
  expect_bitvector({
      {recognize + node("3", "255"), extract("3", "8", representation8), ""},
      {recognize + node("3", "255", "shift"), extract("3", "8", representation8), ""},
      {recognize + node("3", "255", "both"), extract("3", "8", R"("B")"), ""},
      {recognize + node("-2", "1"), extract("-2", "1", representation8), ""},
      {recognize + node("0", "9223372036854775807"), extract("0", "63", representation8), ""},
      {recognize + node("3", "255", "and", operand), extract("3", "8", representation8, operand), ""},
      {recognize + node("3", "254"), none, ""},
      {recognize + node("3", "0"), none, ""},
      {recognize + node("3", "-1"), none, ""},
      {recognize + node("3", "255.0"), none, ""},
      {recognize + node("3", "9223372036854775808"), none, ""},
      {recognize + node("3", "18446744073709551615"), none, ""},
      {recognize + node("2.5", "255"), none, ""},
      {recognize + node("3", "255", "none"), none, ""},
      // The mask must be the second operand.
      {recognize + R"("node":{"op":"BitAnd","bit_representation":{},"args":[{"op":"Constant","value":255},)"
                   R"({"op":"ShiftRight","args":[{"op":"FreeVariable","name":"x"},{"op":"Constant","value":3}]}]})",
       none, ""},
      {recognize + R"("node":{"op":"BitAnd","bit_representation":{},"args":[{"op":"ShiftRight","args":[)"
                   R"({"op":"FreeVariable","name":"x"},{"op":"Constant","value":3}]},{"op":"Constant","value":255},1]})",
       none, ""},
      {recognize + R"("node":{"op":"BitAnd","bit_representation":{},"args":[{"op":"ShiftRight","args":[)"
                   R"({"op":"FreeVariable","name":"x"},{"op":"Constant","value":3},1]},{"op":"Constant","value":255}]})",
       none, ""},
      {recognize + R"("node":"x")", none, ""},
      {recognize + R"("node":null)", none, ""},
      {action("RECOGNIZE_FIELD_EXTRACT"), "", refused("bitvector node required")},
  });
}

// ---- Property test against an independent exact reference ----------------------

// A signed integer of any size: a sign and a magnitude in base 2^32, least
// significant digit first, without leading zero digits (zero has none and is
// not negative). Only the operations the reference semantics below need.
class Exact {
 public:
  static Exact of(std::int64_t value) {
    Exact result;
    result.negative_ = value < 0;
    // Negating in unsigned arithmetic keeps the lowest value within range: -2^63 has no positive
    // counterpart in 64 signed bits, but 0 - 2^63 modulo 2^64 is 2^63, the right magnitude.
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    // At most two digits come out. For zero the loop does not run, which leaves the empty digit
    // list that stands for zero.
    while (magnitude != 0) {
      result.digits_.push_back(static_cast<std::uint32_t>(magnitude));
      magnitude >>= 32;
    }
    return result;
  }

  // Reads an optional minus sign and then decimal digits, without checking them, so the text must
  // hold nothing else. It is used on the decimals taken from encoded results.
  static Exact parse(std::string_view text) {
    Exact result;
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    // Each character multiplies what was read so far by ten: "255" goes 2, 25, 255. The sign is
    // applied at the end, because adding digits to a negative number would move it towards zero.
    for (char c : text) result = result * 10 + of(c - '0');
    return negative ? -result : result;
  }

  static Exact power_of_two(unsigned k) { return of(1).times_power_of_two(k); }

  bool negative() const { return negative_; }

  friend Exact operator-(Exact value) {
    // Zero keeps its non-negative sign. The comparison for equality looks at the sign too, so a
    // negative zero would differ from zero.
    if (!value.digits_.empty()) value.negative_ = !value.negative_;
    return value;
  }

  friend Exact operator+(const Exact& a, const Exact& b) {
    // With equal signs the magnitudes add up. Otherwise the smaller is taken from the larger,
    // whose sign wins: 5 + (-8) is -(8 - 5). This order also meets the condition of subtract(),
    // and equal magnitudes leave zero, whose sign make() clears.
    if (a.negative_ == b.negative_) return make(a.negative_, add(a.digits_, b.digits_));
    if (compare_magnitude(a.digits_, b.digits_) >= 0) return make(a.negative_, subtract(a.digits_, b.digits_));
    return make(b.negative_, subtract(b.digits_, a.digits_));
  }
  friend Exact operator-(const Exact& a, const Exact& b) { return a + (-b); }

  // Repeated addition is enough since the factors used here are 10 and 3; the cost grows with the
  // factor.
  friend Exact operator*(const Exact& a, std::uint32_t factor) {
    Exact result;
    for (std::uint32_t i = 0; i < factor; ++i) result = result + a;
    return result;
  }

  // Relies on a zero difference not being negative, so equal numbers are not less than each other.
  friend bool operator<(const Exact& a, const Exact& b) { return (a - b).negative_; }
  // Compares sign and digits member by member. That is equality of numbers only because each
  // number has one form: no leading zero digits and no negative zero.
  friend bool operator==(const Exact& a, const Exact& b) = default;

  Exact times_power_of_two(unsigned k) const {
    Exact result = *this;
    // Doubles once per step, so the cost grows with k. The property test keeps unbounded shift
    // counts at 200 or less for this reason.
    for (unsigned i = 0; i < k; ++i) result = result + result;
    return result;
  }

  // floor(x / 2): halve the magnitude, rounding it up for negatives.
  Exact floor_half() const {
    // Adding one before halving rounds negatives downwards: -5 has magnitude 5, then 6, then 3, so
    // the result is -3. -1 goes 1, 2, 1 and stays -1 however often it is halved, as a sign-filling
    // shift must.
    std::vector<std::uint32_t> magnitude = negative_ ? add(digits_, {1}) : digits_;
    std::uint32_t carry = 0;
    // Goes from the most significant digit down, so the bit that falls out of one digit becomes
    // the top bit of the next lower one.
    for (std::size_t i = magnitude.size(); i-- > 0;) {
      const std::uint32_t low = magnitude[i] & 1;
      magnitude[i] = (magnitude[i] >> 1) | (carry << 31);
      carry = low;
    }
    // The top digit may have become zero, which make() removes.
    return make(negative_, std::move(magnitude));
  }

  // Halving k times with rounding down equals one division by 2^k rounded down: -5 by 4 goes -3,
  // then -2, and -5/4 = -1.25 rounds down to -2.
  Exact floor_divide_power_of_two(unsigned k) const {
    Exact result = *this;
    for (unsigned i = 0; i < k; ++i) result = result.floor_half();
    return result;
  }

  // The non-negative remainder modulo 2^k.
  Exact modulo_power_of_two(unsigned k) const {
    // Because the quotient is rounded down, the remainder lies in 0..2^k - 1 for negatives too: -1
    // modulo 256 is -1 - (-1)·256 = 255. Encoding rests on this.
    return *this - floor_divide_power_of_two(k).times_power_of_two(k);
  }

  // Rounding down makes this read the two's-complement bit for negatives as well, so each bit of
  // -1 is 1.
  bool bit(unsigned i) const { return floor_divide_power_of_two(i).modulo_power_of_two(1) == of(1); }

  std::string decimal() const {
    if (digits_.empty()) return "0";
    std::vector<std::uint32_t> magnitude = digits_;
    std::string text;
    // Each pass divides the whole number by ten and yields one decimal digit, the lowest first, so
    // each new digit goes in front of the text.
    while (!magnitude.empty()) {
      std::uint64_t remainder = 0;
      for (std::size_t i = magnitude.size(); i-- > 0;) {
        // The remainder is at most 9, so the current value is below 10·2^32 and its tenth fits
        // back into one 32-bit digit.
        const std::uint64_t current = (remainder << 32) | magnitude[i];
        magnitude[i] = static_cast<std::uint32_t>(current / 10);
        remainder = current % 10;
      }
      // Without this the digits would become zeros but the vector would not become empty, and the
      // loop would not end.
      trim(magnitude);
      text.insert(text.begin(), static_cast<char>('0' + remainder));
    }
    return negative_ ? "-" + text : text;
  }

 private:
  static void trim(std::vector<std::uint32_t>& digits) {
    while (!digits.empty() && digits.back() == 0) digits.pop_back();
  }
  // Restores the form the other operations count on. The zeros have to go before the sign is set,
  // so that a result of zero loses its minus, and the sign must be worked out before the digits
  // are moved away.
  static Exact make(bool negative, std::vector<std::uint32_t> digits) {
    Exact result;
    trim(digits);
    result.negative_ = negative && !digits.empty();
    result.digits_ = std::move(digits);
    return result;
  }
  // Comparing the lengths first is correct only without leading zero digits. The digits are then
  // compared from the most significant down, and the first difference decides.
  static int compare_magnitude(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (std::size_t i = a.size(); i-- > 0;) {
      if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return 0;
  }
  static std::vector<std::uint32_t> add(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    std::vector<std::uint32_t> sum;
    std::uint64_t carry = 0;
    // Goes on past the longer operand while a carry is left, so 2^32 - 1 plus 1 gains a second
    // digit: {0, 1}.
    for (std::size_t i = 0; i < std::max(a.size(), b.size()) || carry != 0; ++i) {
      // The 64-bit carry first holds the whole column, two digits and the old carry, which cannot
      // overflow it. Its low half is the digit and its high half the next carry.
      carry += (i < a.size() ? a[i] : 0u) + static_cast<std::uint64_t>(i < b.size() ? b[i] : 0u);
      sum.push_back(static_cast<std::uint32_t>(carry));
      carry >>= 32;
    }
    return sum;
  }
  // a - b for a >= b.
  static std::vector<std::uint32_t> subtract(const std::vector<std::uint32_t>& a,
                                             const std::vector<std::uint32_t>& b) {
    std::vector<std::uint32_t> difference;
    std::int64_t borrow = 0;
    // Running over the digits of a is enough, because a ≥ b means that b is no longer and that no
    // borrow is left at the end. The result can have leading zeros, which make() trims.
    for (std::size_t i = 0; i < a.size(); ++i) {
      std::int64_t current = static_cast<std::int64_t>(a[i]) - (i < b.size() ? b[i] : 0) - borrow;
      borrow = current < 0 ? 1 : 0;
      // A negative column borrows 2^32 from the next digit, which pays for it with a borrow of
      // one.
      if (current < 0) current += std::int64_t{1} << 32;
      difference.push_back(static_cast<std::uint32_t>(current));
    }
    return difference;
  }

  // The defaults, no sign and no digits, are the number zero, so a new object can serve directly
  // as the start of a sum.
  bool negative_ = false;
  std::vector<std::uint32_t> digits_;
};

// What a request should answer: the decimal result, or the bit-vector error's text.
struct Expected {
  // answer() and failure() fill one of the two and leave the other empty. Since both are compared,
  // an answer where an error is due fails the test, and so does the reverse.
  std::string result;
  std::string error;
};

Expected answer(const Exact& exact) { return {value(exact.decimal()), ""}; }
Expected failure(std::string_view code) { return {"", kBit + std::string(code)}; }

// The semantics of one representation, stated over exact integers.
struct ReferenceRepresentation {
  unsigned width;  // 0: unbounded
  // Without a width the signedness still goes into the request, but the reference ignores it, so
  // the test also holds that SIGNED and UNSIGNED give the same unbounded results.
  bool is_signed;
  bool checked;

  std::string members() const {
    return representation(width == 0 ? "null" : std::to_string(width), is_signed ? "SIGNED" : "UNSIGNED",
                          checked ? "CHECKED" : "MODULAR_WRAP");
  }

  // Gives the code ENCODE must fail with, or nothing when the value can be encoded. The width must
  // not be 0, since width - 1 would wrap around in unsigned arithmetic.
  std::optional<std::string> encode_failure(const Exact& v) const {
    if (!is_signed && v.negative()) return "NEGATIVE_VALUE_CANNOT_ENCODE_AS_UNSIGNED_WITHOUT_CAST";
    if (checked) {
      // For 8 bits the range is -128..127 when signed and 0..255 when unsigned. Negative values
      // for an unsigned width were turned away above, with a code of their own, so only the upper
      // limit can fail there.
      const Exact low = is_signed ? -Exact::power_of_two(width - 1) : Exact::of(0);
      const Exact high = (is_signed ? Exact::power_of_two(width - 1) : Exact::power_of_two(width)) - Exact::of(1);
      if (v < low || high < v) return "BIT_ENCODING_OUT_OF_RANGE";
    }
    return std::nullopt;
  }
  // Wraps any integer and refuses nothing, so a caller has to ask encode_failure() first wherever
  // a refusal is possible.
  Exact encode(const Exact& v) const { return v.modulo_power_of_two(width); }
  // Reducing first lets it take any integer and not only a pattern, as a DECODE request may carry
  // -1 or 256. A pattern from 2^(w-1) up then stands for itself less 2^w: with 8 bits, 128 is -128
  // and 255 is -1.
  Exact decode(const Exact& bits) const {
    const Exact r = bits.modulo_power_of_two(width);
    if (is_signed && !(r < Exact::power_of_two(width - 1))) return r - Exact::power_of_two(width);
    return r;
  }
};

// sum of 2^i * f(bit i of a, bit i of b) over the low `bits` bits.
template <class F>
Exact bitwise(const Exact& a, const Exact& b, unsigned bits, F f) {
  Exact result;
  for (unsigned i = 0; i < bits; ++i) {
    if (f(a.bit(i), b.bit(i))) result = result + Exact::power_of_two(i);
  }
  return result;
}

// The property test and the reference tell counted operations by the beginnings "Shift" and
// "Rotate", so a name added here has to fit those tests or get its own branch in
// reference_evaluate().
const char* const kOperations[] = {"BitAnd",     "BitOr",      "BitXor",     "BitNot",
                                   "ShiftLeft",  "ShiftRight", "RotateLeft", "RotateRight"};

// The answer of EVALUATE by the stated semantics, computed on exact integers.
Expected reference_evaluate(const ReferenceRepresentation& rep, std::string_view op, std::int64_t a_value,
                            std::int64_t b_value, std::string_view semantics) {
  const Exact a = Exact::of(a_value);
  const Exact b = Exact::of(b_value);
  // Rotations are left out because a shift is refused from the width upwards, while a rotation
  // reduces its count. The sign check below covers both.
  const bool shift = op == "ShiftLeft" || op == "ShiftRight";
  if ((shift || op.starts_with("Rotate")) && b_value < 0) return failure("NEGATIVE_SHIFT_COUNT");
  // Any name other than BitAnd and BitOr counts as exclusive or, so the other operations must have
  // been dealt with before this is called.
  auto logical = [](bool x, bool y, std::string_view name) {
    return name == "BitAnd" ? x && y : name == "BitOr" ? x || y : x != y;
  };
  if (rep.width == 0) {
    // Two's complement of 64-bit inputs: bits 0..64 of the 65-bit patterns, read back signed.
    const ReferenceRepresentation wide{65, true, false};
    // Flipping all bits of a two's-complement number is -a - 1, so 0 gives -1.
    if (op == "BitNot") return answer(-a - Exact::of(1));
    if (op == "ShiftLeft") {
      const Exact result = a.times_power_of_two(static_cast<unsigned>(b_value));
      const Exact limit = Exact::power_of_two(127);
      // The limits are uneven, as in signed 128-bit numbers: -2^127 is an answer but 2^127 is
      // refused.
      if (result < -limit || !(result < limit)) return failure("BIT_RESULT_OUT_OF_RANGE");
      return answer(result);
    }
    if (op == "ShiftRight") return answer(a.floor_divide_power_of_two(static_cast<unsigned>(b_value)));
    if (op.starts_with("Rotate")) return failure("ROTATE_REQUIRES_FIXED_BIT_WIDTH");
    return answer(wide.decode(bitwise(wide.encode(a), wide.encode(b), 65,
                                      [&](bool x, bool y) { return logical(x, y, op); })));
  }
  const unsigned w = rep.width;
  // Comes before the operands are encoded, so an unsigned -1 shifted by 8 at width 8 reports the
  // count and not the negative value.
  if (shift && b_value >= static_cast<std::int64_t>(w)) return failure("SHIFT_COUNT_OUT_OF_RANGE");
  // The first operand is checked before the second, so its code is the one reported when both
  // fail. For shifts and rotations the count is an operand too and can be refused for its own
  // range. BitNot skips the second one, which its request does not carry.
  for (const Exact* v : {&a, &b}) {
    if (op == "BitNot" && v == &b) break;
    if (auto code = rep.encode_failure(*v)) return failure(*code);
  }
  const Exact pa = rep.encode(a);
  const Exact pb = rep.encode(b);
  Exact pattern;
  if (op == "BitNot") {
    pattern = bitwise(pa, pa, w, [](bool x, bool) { return !x; });
  } else if (op == "ShiftLeft") {
    // Bits pushed past the width are dropped by the reduction: 255 shifted by 7 in 8 bits keeps
    // only the top bit, 128.
    pattern = pa.times_power_of_two(static_cast<unsigned>(b_value)).modulo_power_of_two(w);
  } else if (op == "ShiftRight") {
    // An empty text means that the request named no semantics; the signedness then chooses.
    const std::string_view chosen = semantics.empty() ? (rep.is_signed ? "ARITHMETIC_RIGHT" : "LOGICAL_RIGHT")
                                                      : semantics;
    // The logical shift divides the pattern, so zeros come in at the top. The other decodes first
    // and divides the signed number with rounding down, which brings in copies of the sign bit:
    // for -8 in 8 bits the pattern 248 becomes 252, which is -4.
    pattern = chosen == "LOGICAL_RIGHT"
                  ? pa.floor_divide_power_of_two(static_cast<unsigned>(b_value))
                  : rep.encode(rep.decode(pa).floor_divide_power_of_two(static_cast<unsigned>(b_value)));
  } else if (op.starts_with("Rotate")) {
    // The count is reduced at its full 64 bits and narrowed afterwards; narrowing first would turn
    // 2^32 into 0.
    unsigned r = static_cast<unsigned>(b_value % w);
    // A right turn by r is a left turn by w - r. Zero stays zero, which keeps r below the width.
    if (op == "RotateRight" && r != 0) r = w - r;
    // The two parts occupy disjoint bits, so their sum is their OR.
    pattern = (pa.times_power_of_two(r).modulo_power_of_two(w) + pa.floor_divide_power_of_two(w - r))
                  .modulo_power_of_two(w);
  } else {
    pattern = bitwise(pa, pb, w, [&](bool x, bool y) { return logical(x, y, op); });
  }
  // The pattern is read back without a range check, so a checked representation can still yield a
  // wrapped result.
  return answer(rep.decode(pattern));
}

// Values that reach the interesting places: around zero, around the edges of
// the representation's range, and anywhere in the 64-bit range.
std::int64_t random_value(std::mt19937_64& random, unsigned width) {
  // Capped at 63 so that the edge fits a signed 64-bit integer. Unbounded and wider
  // representations share the edges of the 64-bit range.
  const unsigned top = std::min(width == 0 ? 63u : width, 63u);
  // Shifting 1 by 63 would leave the signed range, so that edge is named directly.
  const std::int64_t edge = top == 63 ? INT64_MAX : (std::int64_t{1} << top) - 1;
  switch (random() % 4) {
    case 0: return static_cast<std::int64_t>(random() % 17) - 8;
    // For width 8 this draws 253..255, and the next case -256..-254.
    case 1: return edge - static_cast<std::int64_t>(random() % 3);
    // At the widest edge the lowest draw is -(2^63 - 1) - 1 = -2^63, which still fits.
    case 2: return -edge + static_cast<std::int64_t>(random() % 3) - 1;
    default: return static_cast<std::int64_t>(random());
  }
}

Expected actual(const std::string& members) {
  // An empty response is taken as a failure and its error text is kept; otherwise the result part
  // of the response is compared.
  const quorlin::testing::KernelOutcome outcome = run_kernel(kernel_request("A", "BITVECTOR", members).c_str());
  if (outcome.response.empty()) return {"", outcome.error};
  return {quorlin::testing::result_text("A", "BITVECTOR", outcome.response), ""};
}

void expect_same(const std::string& members, const Expected& expected) {
  const Expected got = actual(members);
  // The request's members are printed with a mismatch, so a random case can be run again by
  // itself.
  EXPECT_EQ(got.result, expected.result) << members;
  EXPECT_EQ(got.error, expected.error) << members;
}

// The decimal text of a result {"value":"..."}.
std::string result_decimal(const std::string& result) { return result.substr(10, result.size() - 12); }

TEST(BitvectorProperty, AgreesWithExactArithmetic) {
  // The constant seed gives the same sequence of draws on each run, so a failure can be repeated.
  // Adding, removing or reordering a draw changes all the cases after it.
  std::mt19937_64 random(20240917);
  for (int round = 0; round < quorlin::testing::property_rounds(400); ++round) {
    // About one round in eight is unbounded, written as width 0; the others take a width from 1 to
    // 127, the full range accepted.
    const unsigned width = random() % 8 == 0 ? 0 : 1 + static_cast<unsigned>(random() % 127);
    // Values in braces are evaluated from left to right, so the signedness is drawn before the
    // overflow mode.
    const ReferenceRepresentation rep{width, random() % 2 == 0, random() % 3 == 0};
    const std::string members = rep.members();
    // Without a width there is no mask, pattern or range, and the reference methods used here need
    // a width of at least 1.
    if (width != 0) {
      expect_same(request("MASK", members), answer(Exact::power_of_two(width) - Exact::of(1)));

      // ENCODE refuses or wraps; DECODE of any value is the reduction read back.
      const std::int64_t v = random_value(random, width);
      const Exact exact = Exact::of(v);
      const std::optional<std::string> refused = rep.encode_failure(exact);
      expect_same(request("ENCODE", members, std::to_string(v)),
                  refused ? failure(*refused) : answer(rep.encode(exact)));
      expect_same(request("DECODE", members, std::to_string(v)), answer(rep.decode(exact)));

      // In range, DECODE of the pattern ENCODE wrote gives the value back. The
      // pattern goes back as the 64-bit integer it is congruent to.
      const std::int64_t low = rep.is_signed ? (width >= 64 ? INT64_MIN : -(std::int64_t{1} << (width - 1))) : 0;
      // The upper end is 2^(w-1) - 1 when signed and 2^w - 1 when unsigned, cut to the 64-bit
      // range. Unsigned width 63 is singled out because its end is 2^63 - 1 itself, and computing
      // it as 2^63 - 1 would overflow on the way.
      const std::int64_t high =
          width >= 64 || (!rep.is_signed && width == 63) ? INT64_MAX
                                                         : (std::int64_t{1} << (rep.is_signed ? width - 1 : width)) - 1;
      // A value inside these limits is refused neither for its sign nor for its range, which is
      // why the encoding below must succeed also when checked.
      const std::int64_t in_range = std::clamp(v, low, high);
      const Expected encoded = actual(request("ENCODE", members, std::to_string(in_range)));
      ASSERT_EQ(encoded.error, "") << members << " " << in_range;
      Exact pattern = Exact::parse(result_decimal(encoded.result));
      // A pattern from 2^63 up cannot be sent as a value. It arises here only from a negative
      // number, so taking off 2^width lands back in the 64-bit range: -1 at signed width 127 is
      // 2^127 - 1, sent as -1.
      if (!(pattern < Exact::power_of_two(63))) pattern = pattern - Exact::power_of_two(width);
      expect_same(request("DECODE", members, pattern.decimal()), answer(Exact::of(in_range)));
    }

    for (const char* op : kOperations) {
      const std::string_view name(op);
      const std::int64_t a = random_value(random, width);
      // For a counted operation this draw stays in one case of four, which lets in negative and
      // huge counts.
      std::int64_t b = random_value(random, width);
      const bool counted = name.starts_with("Shift") || name.starts_with("Rotate");
      if (counted && random() % 4 != 0) {
        // Shift counts reach just past the width, 0..9 for width 8, so that the refusals at 8 and
        // 9 are met. Rotations go up to 299 beyond the width to exercise the reduction.
        b = static_cast<std::int64_t>(random() % (width == 0 ? 200 : width + (name.starts_with("Shift") ? 2 : 300)));
      }
      const std::string values = name == "BitNot" ? std::to_string(a) : std::to_string(a) + "," + std::to_string(b);
      std::string semantics;
      // Half of the right shifts name no semantics, so the default is compared as well as both
      // named ones.
      if (name == "ShiftRight" && random() % 2 == 0) semantics = random() % 2 ? "LOGICAL_RIGHT" : "ARITHMETIC_RIGHT";
      const std::string extra = semantics.empty() ? "" : R"("shift_semantics":")" + semantics + "\"";
      // Large unbounded shift counts are answered exactly too; the reference
      // halves one bit at a time, so it is asked only up to 200.
      if (width == 0 && counted && b > 200) continue;
      expect_same(evaluate(name, values, members, extra), reference_evaluate(rep, name, a, b, semantics));
    }
  }
}

// Tests the reference alone, without the kernel, against numbers worked out by hand; otherwise a
// mistake in it could pass for a kernel error.
TEST(BitvectorProperty, ReferenceAgreesWithHandCheckedNumbers) {
  EXPECT_EQ(Exact::power_of_two(127).decimal(), "170141183460469231731687303715884105728");
  // The lowest 64-bit value is written as a difference because 9223372036854775808 does not fit a
  // signed 64-bit literal. The product, -3·2^63, lies beyond 64 bits.
  EXPECT_EQ((Exact::of(-9223372036854775807 - 1) * 3).decimal(), "-27670116110564327424");
  EXPECT_EQ(Exact::of(-5).floor_half().decimal(), "-3");
  EXPECT_EQ(Exact::of(-1).modulo_power_of_two(8).decimal(), "255");
  // 2^64 needs three digits in base 2^32, two of them zero, so this covers carries in parsing and
  // inner zeros in printing.
  EXPECT_EQ(Exact::parse("-18446744073709551616").decimal(), "-18446744073709551616");
  const ReferenceRepresentation signed8{8, true, false};
  EXPECT_EQ(reference_evaluate(signed8, "ShiftRight", -8, 1, "").result, value("-4"));
  EXPECT_EQ(reference_evaluate(signed8, "RotateRight", 3, 1, "").result, value("-127"));
  // Width 0 takes the unbounded branch, where the 65-bit patterns of -8 and 3 are combined and
  // read back as -5.
  EXPECT_EQ(reference_evaluate({0, true, false}, "BitOr", -8, 3, "").result, value("-5"));
}

// A list of a million small values costs one pass: it is read, then refused
// for its arity.
TEST(Bitvector, LongValueListsAreReadOnce) {
  // The list comes to 200,001 ones. Each is a valid integer, so nothing stops the reading early
  // and the arity error comes after the last of them.
  std::string values = "1";
  for (int i = 0; i < 200000; ++i) values += ",1";
  expect_bitvector({{evaluate("BitAnd", values, kSigned8), "", kBit + "BIT_OPERATION_ARITY"}});
}

}  // namespace
