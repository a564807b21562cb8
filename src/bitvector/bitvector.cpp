/*
 * Computes on integers as bit patterns of a stated width and signedness, and answers questions
 * about such representations. bitvector_operation picks the work by the request's action:
 * recognizing a field extract and describing a dtype need no representation, while the other
 * actions read and check one first. Fixed-width evaluation encodes the operands into unsigned
 * patterns, works on those and decodes the result; the unbounded integer is computed on the values
 * themselves. Computed numbers leave as decimal strings, since up to 127 bits do not fit a 64-bit
 * integer. The code keeps no mutable state between calls.
 */
#include "bitvector/bitvector.h"

#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "error/error.h"
#include "operation/kernel_operation.h"
#include "text/case_mapping.h"

namespace quorlin::bitvector {

using operation::string_member_or;

namespace {

// Request-shape failures (InvalidSemanticDocument).
constexpr std::string_view kActionRequired = "bitvector action required";
constexpr std::string_view kNodeRequired = "bitvector node required";
constexpr std::string_view kDtypeRequired = "dtype required";
constexpr std::string_view kRepresentationRequired = "representation required";
constexpr std::string_view kWidthNotInteger = "bit width must be an integer";
constexpr std::string_view kValueNotInteger = "value must be an integer";
constexpr std::string_view kValuesRequired = "values required";
constexpr std::string_view kElementNotInteger = "bit value must be integer";

// Questions without an answer in the representation (InvalidBitVectorOperation).
constexpr std::string_view kWidthOutOfRange = "width must be in 1..=127";
constexpr std::string_view kRepresentationUnresolved = "BIT_REPRESENTATION_UNRESOLVED";
constexpr std::string_view kNoFiniteMask = "UNBOUNDED_INTEGER_HAS_NO_FINITE_MASK";
constexpr std::string_view kNoFiniteEncoding = "UNBOUNDED_INTEGER_HAS_NO_FINITE_BITVECTOR_ENCODING";
constexpr std::string_view kNoFiniteDecoding = "UNBOUNDED_INTEGER_HAS_NO_FINITE_BITVECTOR_DECODING";
constexpr std::string_view kArity = "BIT_OPERATION_ARITY";
constexpr std::string_view kNegativeShiftCount = "NEGATIVE_SHIFT_COUNT";
constexpr std::string_view kRotateRequiresWidth = "ROTATE_REQUIRES_FIXED_BIT_WIDTH";
constexpr std::string_view kShiftCountOutOfRange = "SHIFT_COUNT_OUT_OF_RANGE";
constexpr std::string_view kResultOutOfRange = "BIT_RESULT_OUT_OF_RANGE";
constexpr std::string_view kNegativeUnsigned = "NEGATIVE_VALUE_CANNOT_ENCODE_AS_UNSIGNED_WITHOUT_CAST";
constexpr std::string_view kEncodingOutOfRange = "BIT_ENCODING_OUT_OF_RANGE";
constexpr std::string_view kInvalidShiftSemantics = "INVALID_RIGHT_SHIFT_SEMANTICS";
// This text and the next end in a colon because the caller's operation or action name is appended
// directly.
constexpr std::string_view kUnsupportedOperation = "UNSUPPORTED_BIT_OPERATION:";
constexpr std::string_view kUnsupportedAction = "UNSUPPORTED_BITVECTOR_ACTION:";

// Representation words.
constexpr std::string_view kSigned = "SIGNED";
constexpr std::string_view kUnsigned = "UNSIGNED";
// Also the default for a missing signedness, so leaving it out fails in read_representation
// exactly as naming this word does.
constexpr std::string_view kUnresolved = "UNRESOLVED";
// The one overflow word that encode_python tests for; under any other, LANGUAGE_UNRESOLVED
// included, a value too wide is reduced modulo 2^width.
constexpr std::string_view kChecked = "CHECKED";
constexpr std::string_view kLanguageUnresolved = "LANGUAGE_UNRESOLVED";
constexpr std::string_view kLogicalRight = "LOGICAL_RIGHT";
constexpr std::string_view kArithmeticRight = "ARITHMETIC_RIGHT";

QuorlinError shape_error(std::string_view text) { return QuorlinError::invalid_semantic_document(std::string(text)); }
QuorlinError bit_error(std::string_view text) { return QuorlinError::invalid_bit_vector_operation(std::string(text)); }

// Every successful answer of bitvector_operation is wrapped here, so a dtype or node that is not
// recognized yields an object whose "value" is null, not a bare null.
json::Value single_value(json::Value value) {
  json::Object object;
  object.insert_or_assign("value", std::move(value));
  return object;
}

// The low `width` bits of the two's-complement pattern of `value`.
UInt128 wrap(Int128 value, unsigned width) { return static_cast<UInt128>(value) & mask(width); }

// ---- Representations read from a request -------------------------------------

struct Representation {
  std::optional<unsigned> width;  // none: the unbounded integer
  // Any word but UNRESOLVED is accepted. SIGNED alone makes decoding read a sign bit, and UNSIGNED
  // alone makes encoding refuse negative values whatever the overflow word.
  std::string signedness;
  // Consulted only when a value is encoded, so in EVALUATE it governs the operands; the result
  // pattern is cut to the width.
  std::string overflow;
};

// The request's "representation", checked in order: present; "width" absent,
// null or a non-negative integer; a width within 1..127; a resolved signedness.
Representation read_representation(const json::Value& request) {
  const json::Value* representation = request.get("representation");
  if (!representation) throw shape_error(kRepresentationRequired);
  Representation read;
  if (const json::Value* width = representation->get("width"); width && !width->is_null()) {
    const json::Number* number = width->if_number();
    // The kind decides which error is raised: a negative or fractional width is a malformed
    // request, while 0 or 128 passes this test and fails the next one as out of range.
    if (!number || number->kind() != json::NumberKind::Unsigned) throw shape_error(kWidthNotInteger);
    // Tested before the narrowing cast, which could otherwise turn a huge number into a small one.
    // The bounds also keep later shifts defined: width - 1 is never negative, and a shift by the
    // width stays below 128.
    if (number->as_unsigned() < 1 || number->as_unsigned() > kMaxWidth) throw bit_error(kWidthOutOfRange);
    read.width = static_cast<unsigned>(number->as_unsigned());
  }
  read.signedness = string_member_or(*representation, "signedness", kUnresolved);
  if (read.signedness == kUnresolved) throw bit_error(kRepresentationUnresolved);
  read.overflow = string_member_or(*representation, "overflow", kLanguageUnresolved);
  return read;
}

// ---- EVALUATE -----------------------------------------------------------------

enum class BitOperation { And, Or, Xor, Not, ShiftLeft, ShiftRight, RotateLeft, RotateRight, Unknown };

// Names match exactly, case included. An unlisted name becomes Unknown instead of failing here, so
// evaluate's operand count check still comes first.
BitOperation bit_operation(std::string_view name) {
  static constexpr std::pair<std::string_view, BitOperation> kNames[] = {
      {"BitAnd", BitOperation::And},           {"BitOr", BitOperation::Or},
      {"BitXor", BitOperation::Xor},           {"BitNot", BitOperation::Not},
      {"ShiftLeft", BitOperation::ShiftLeft},  {"ShiftRight", BitOperation::ShiftRight},
      {"RotateLeft", BitOperation::RotateLeft}, {"RotateRight", BitOperation::RotateRight},
  };
  for (const auto& [known, operation] : kNames) {
    if (known == name) return operation;
  }
  return BitOperation::Unknown;
}

// For these operations the second value is a count. evaluate uses this to refuse negative counts
// up front, which the later code relies on, as a C++ shift by a negative count is undefined.
bool takes_count(BitOperation operation) {
  return operation == BitOperation::ShiftLeft || operation == BitOperation::ShiftRight ||
         operation == BitOperation::RotateLeft || operation == BitOperation::RotateRight;
}

// a * 2^count exactly; a result outside the signed 128-bit range fails rather
// than losing its high bits.
Int128 shift_left_exact(std::int64_t a, std::int64_t count) {
  // Zero never overflows, so it returns before the count limit, which would otherwise refuse 0
  // shifted by 200.
  if (a == 0) return 0;
  const bool negative = a < 0;
  // Widening before negating matters for -2^63, whose magnitude 2^63 does not fit the signed
  // 64-bit type.
  const UInt128 magnitude = negative ? UInt128{0} - static_cast<UInt128>(static_cast<Int128>(a)) : static_cast<UInt128>(a);
  // -2^127 is the one value whose magnitude exceeds the positive limit.
  const UInt128 limit = (UInt128{1} << 127) - (negative ? 0 : 1);
  // The count is tested first, since a 128-bit shift by 128 or more is undefined. Shifting the
  // limit down, not the magnitude up, finds an overflow before it happens: with count 127, a = 1
  // compares 1 > 0 and fails, while a = -1 compares 1 > 1 and passes, giving -2^127.
  if (count > static_cast<std::int64_t>(kMaxWidth) || magnitude > (limit >> count)) throw bit_error(kResultOutOfRange);
  const UInt128 shifted = magnitude << count;
  // The negation is done unsigned because a magnitude of 2^127 has no positive signed counterpart;
  // its unsigned negation is the pattern of -2^127.
  return static_cast<Int128>(negative ? UInt128{0} - shifted : shifted);
}

// floor(a / 2^count) for any count: once every bit of a has left, only the
// sign stays.
Int128 shift_right_floor(std::int64_t a, std::int64_t count) {
  // Handles the counts for which a native shift would be undefined. The value has only 64 bits, so
  // nothing but its sign is left: -5 gives -1 and 5 gives 0.
  if (count >= static_cast<std::int64_t>(kMaxWidth)) return a < 0 ? -1 : 0;
  // The shift copies the sign down and so rounds toward negative infinity: -5 shifted by 1 gives
  // -3, where division would give -2.
  return static_cast<Int128>(a) >> count;
}

// The unbounded integer: the values themselves, no width and no wrapping.
Int128 evaluate_unbounded(BitOperation operation, const std::vector<std::int64_t>& values) {
  switch (operation) {
    // Two's complement at 64 bits already stands for endless sign extension, so the plain
    // operators give the exact unbounded result: -1 & 5 is 5.
    case BitOperation::And: return values[0] & values[1];
    case BitOperation::Or: return values[0] | values[1];
    case BitOperation::Xor: return values[0] ^ values[1];
    // Uses the identity ~a = -a - 1, so 5 gives -6. The value is widened before it is negated, as
    // -2^63 has no 64-bit negation.
    case BitOperation::Not: return -static_cast<Int128>(values[0]) - 1;
    case BitOperation::ShiftLeft: return shift_left_exact(values[0], values[1]);
    case BitOperation::ShiftRight: return shift_right_floor(values[0], values[1]);
    default: throw bit_error(kRotateRequiresWidth);
  }
}

// The right shift of a pattern: zero-filled, or on its decoded value with the
// sign copied down.
UInt128 shift_right_pattern(const json::Value& request, const Representation& representation, unsigned width,
                            UInt128 a, unsigned count) {
  // A "shift_semantics" in the request outranks the signedness, which only supplies the default.
  // For an UNSIGNED pattern both words give the same result, because its decoded value is never
  // negative.
  const std::string_view semantics = string_member_or(
      request, "shift_semantics", representation.signedness == kSigned ? kArithmeticRight : kLogicalRight);
  if (semantics == kLogicalRight) return a >> count;
  if (semantics == kArithmeticRight) {
    // At width 8, SIGNED -8 is the pattern 248. Shifted by 1, the decoded value becomes -4 and
    // wraps to 252, whereas the logical shift above gives 124.
    return wrap(decode_python(a, width, representation.signedness) >> count, width);
  }
  throw bit_error(kInvalidShiftSemantics);
}

// The pattern rotated left by r, 0 < r < width.
UInt128 rotate_left(UInt128 a, unsigned r, unsigned width) {
  // Bits pushed out at the top come back at the bottom, and the mask removes their copies above
  // the width. At width 8, 150 rotated by 3 joins 1200 with 4, and the mask leaves 180.
  return ((a << r) | (a >> (width - r))) & mask(width);
}

// The result pattern at a fixed width. Counts are encoded like every other
// value (so they meet the same encoding checks), but a rotation is by the
// count's own value modulo the width, not by its wrapped pattern's.
UInt128 evaluate_fixed(BitOperation operation, std::string_view name, const std::vector<std::int64_t>& values,
                       const Representation& representation, const json::Value& request) {
  // evaluate calls this only when a width is present; dereferencing an empty optional would be
  // undefined.
  const unsigned width = *representation.width;
  // Runs before the encoding, so an oversized count is reported as a shift count error even where
  // CHECKED would refuse to encode it. Rotations are exempt because they reduce their count modulo
  // the width.
  if ((operation == BitOperation::ShiftLeft || operation == BitOperation::ShiftRight) &&
      values[1] >= static_cast<std::int64_t>(width)) {
    throw bit_error(kShiftCountOutOfRange);
  }
  std::vector<UInt128> patterns;
  patterns.reserve(values.size());
  for (std::int64_t value : values) {
    // Under CHECKED, a count must therefore fit the representation as well: rotating a SIGNED
    // 8-bit value by 200 is refused, while under a wrapping word it rotates by 200 % 8 = 0.
    patterns.push_back(encode_python(value, width, representation.signedness, representation.overflow));
  }
  const UInt128 a = patterns[0];
  // Only BitNot has a single operand; the zero is a placeholder that it does not read.
  const UInt128 b = patterns.size() > 1 ? patterns[1] : 0;
  // Negative counts were refused earlier, so the remainder lies in 0..width - 1; at width 8 a
  // count of 11 rotates by 3.
  const auto rotation = [&] { return static_cast<unsigned>(values[1] % static_cast<std::int64_t>(width)); };
  switch (operation) {
    case BitOperation::And: return a & b;
    case BitOperation::Or: return a | b;
    case BitOperation::Xor: return a ^ b;
    // The complement also sets the bits above the width, so they must be masked off. At width 8, 5
    // gives 250, which decodes as -6 when SIGNED.
    case BitOperation::Not: return ~a & mask(width);
    // Counts are below the width here, so neither shift reaches 128.
    case BitOperation::ShiftLeft: return (a << static_cast<unsigned>(values[1])) & mask(width);
    case BitOperation::ShiftRight:
      return shift_right_pattern(request, representation, width, a, static_cast<unsigned>(values[1]));
    case BitOperation::RotateLeft: {
      const unsigned r = rotation();
      return r == 0 ? a : rotate_left(a, r, width);
    }
    case BitOperation::RotateRight: {
      const unsigned r = rotation();
      // Rotating right by r equals rotating left by width - r. A zero r is answered directly,
      // since width - 0 lies outside the range rotate_left requires.
      return r == 0 ? a : rotate_left(a, width - r, width);
    }
    case BitOperation::Unknown: break;
  }
  throw bit_error(std::string(kUnsupportedOperation) + std::string(name));
}

// Checks shape before meaning: a missing list or an element that is no integer is a malformed
// request, while a wrong operand count or a negative shift count is a bit-vector error. The
// evaluators index values[0] and values[1] unchecked, so the count test must stay ahead of them.
json::Value evaluate(const json::Value& request, const Representation& representation) {
  const std::string_view name = string_member_or(request, "op");
  const json::Value* listed = request.get("values");
  const json::Array* list = listed ? listed->if_array() : nullptr;
  if (!list) throw shape_error(kValuesRequired);
  std::vector<std::int64_t> values;
  values.reserve(list->size());
  for (const json::Value& element : *list) {
    // Operands are confined to the signed 64-bit range even when the width is larger; only results
    // can exceed it.
    const std::optional<std::int64_t> value = json::signed_64(&element);
    if (!value) throw shape_error(kElementNotInteger);
    values.push_back(*value);
  }
  const BitOperation operation = bit_operation(name);
  if (values.size() != (operation == BitOperation::Not ? 1u : 2u)) throw bit_error(kArity);
  if (takes_count(operation) && values[1] < 0) throw bit_error(kNegativeShiftCount);
  if (!representation.width) return decimal(evaluate_unbounded(operation, values));
  const UInt128 pattern = evaluate_fixed(operation, name, values, representation, request);
  // Decoding gives the result its sign back: at SIGNED width 8, 127 xor -1 is 127 ^ 255 = 128,
  // reported as "-128".
  return decimal(decode_python(pattern, *representation.width, representation.signedness));
}

// ---- REPRESENTATION_FOR_DTYPE -------------------------------------------------

std::string remove_all(std::string text, std::string_view piece) {
  // Makes one pass from left to right and does not search text joined by a deletion: removing
  // "std::" from "ststd::d::" leaves "std::". The piece must not be empty, or the search would
  // never advance.
  std::string kept;
  kept.reserve(text.size());
  std::size_t from = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, from)) {
    kept.append(text, from, at - from);
    from = at + piece.size();
  }
  kept.append(text, from);
  return kept;
}

// Lower case (ASCII), then every "std::" and then every "numpy." deleted.
std::string normalize_dtype(std::string_view dtype) {
  return remove_all(remove_all(text::ascii_lowercase(dtype), "std::"), "numpy.");
}

// An unsigned 32-bit decimal with at most one leading "+"; none on anything
// else or on overflow.
std::optional<std::uint32_t> parse_u32(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Testing after each digit keeps the running value below 2^32, so the next multiplication by
    // ten cannot overflow 64 bits however long the text is.
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

struct IntegerType {
  std::uint32_t width;
  bool is_signed;
};

// "uint8", "u16", "int+8", "i64", ... in that order of prefixes; the width is
// reported as written, however large.
std::optional<IntegerType> sized_name(std::string_view name) {
  static constexpr std::pair<std::string_view, bool> kPrefixes[] = {
      {"uint", false}, {"u", false}, {"int", true}, {"i", true}};
  for (const auto& [prefix, is_signed] : kPrefixes) {
    if (name.size() > prefix.size() && name.starts_with(prefix)) {
      // A remainder that is no number moves on to the next prefix instead of ending the search.
      // Bare "int" and "uint" thus find no width here and are left to fixed_name.
      if (std::optional<std::uint32_t> width = parse_u32(name.substr(prefix.size()))) {
        return IntegerType{*width, is_signed};
      }
    }
  }
  return std::nullopt;
}

// The table alone decides these widths and signs, whatever the platform or language: "long" is 64
// bits and "char" is signed, although C++ leaves both to the implementation.
std::optional<IntegerType> fixed_name(std::string_view name) {
  static constexpr std::pair<std::string_view, IntegerType> kNames[] = {
      {"int", {32, true}},    {"uint", {32, false}},  {"byte", {8, true}},    {"char", {8, true}},
      {"ubyte", {8, false}},  {"uchar", {8, false}},  {"short", {16, true}},  {"ushort", {16, false}},
      {"long", {64, true}},   {"ulong", {64, false}},
  };
  for (const auto& [known, type] : kNames) {
    if (known == name) return type;
  }
  return std::nullopt;
}

// The record uses the member names that read_representation looks up, so it has the shape of a
// request's "representation". A null width there stands for the unbounded integer.
json::Value representation_record(json::Value width, std::string_view signedness, std::string_view encoding,
                                  std::string_view overflow, std::string_view language, json::Value dtype,
                                  std::string_view evidence) {
  json::Object record;
  record.insert_or_assign("width", std::move(width));
  record.insert_or_assign("signedness", json::Value(signedness));
  record.insert_or_assign("encoding", json::Value(encoding));
  record.insert_or_assign("overflow", json::Value(overflow));
  record.insert_or_assign("language", json::Value(language));
  record.insert_or_assign("dtype", std::move(dtype));
  record.insert_or_assign("evidence", json::Value(evidence));
  return record;
}

constexpr std::string_view kTypeContract = "TYPE_CONTRACT";
constexpr std::string_view kUnsignedBinary = "UNSIGNED_BINARY";
// No code here tests for this word; it wraps because encode_python does so for every overflow word
// except CHECKED.
constexpr std::string_view kModularWrap = "MODULAR_WRAP";

// ---- RECOGNIZE_FIELD_EXTRACT --------------------------------------------------

// The node's "args" when it is an object with that "op" and exactly two args.
const json::Array* binary_args(const json::Value& node, std::string_view op) {
  const json::Value* name = node.get("op");
  if (!name || !name->is_string() || name->as_string() != op) return nullptr;
  const json::Value* args = node.get("args");
  const json::Array* list = args ? args->if_array() : nullptr;
  // The result points into the node's own array, so it must not be used after the node is gone.
  return list && list->size() == 2 ? list : nullptr;
}

// The integer "value" of a "Constant" node, within the signed 64-bit range.
std::optional<std::int64_t> constant_integer(const json::Value& node) {
  const json::Value* name = node.get("op");
  if (!name || !name->is_string() || name->as_string() != "Constant") return std::nullopt;
  return json::signed_64(node.get("value"));
}

}  // namespace

// ENCODE and DECODE both take their input from here, which limits it to the signed 64-bit range
// even at widths up to 127.
std::int64_t request_integer(const json::Value& request) {
  const std::optional<std::int64_t> value = json::signed_64(request.get("value"));
  if (!value) throw shape_error(kValueNotInteger);
  return *value;
}

// The width must be below 128, as a larger shift is undefined. Width 8 gives 255, and width 127
// gives 2^127 - 1, which still fits a signed 128-bit integer.
UInt128 mask(unsigned width) { return (UInt128{1} << width) - 1; }

// Reduces the value modulo 2^width once the refusals are past. At width 8, SIGNED -1 becomes 255,
// and 300 becomes 44 unless the overflow word is CHECKED.
UInt128 encode_python(Int128 value, unsigned width, std::string_view signedness, std::string_view overflow) {
  // Comes ahead of the range check, so a negative UNSIGNED value gets this error under CHECKED
  // too.
  if (signedness == kUnsigned && value < 0) throw bit_error(kNegativeUnsigned);
  if (overflow == kChecked) {
    // Width 8 admits -128..127 when SIGNED and 0..255 otherwise. With widths up to 127 the bound
    // is at most 2^126, so forming it cannot overflow.
    const bool in_range = signedness == kSigned
                              ? value >= -(Int128{1} << (width - 1)) && value < (Int128{1} << (width - 1))
                              : value >= 0 && static_cast<UInt128>(value) <= mask(width);
    if (!in_range) throw bit_error(kEncodingOutOfRange);
  }
  return wrap(value, width);
}

// Undoes encode_python for values within the representation's range, ignoring bits above the
// width. At SIGNED width 8, 251 has its sign bit set and becomes -((255 - 251) + 1) = -5; under
// any other signedness it stays 251.
Int128 decode_python(UInt128 bits, unsigned width, std::string_view signedness) {
  const UInt128 pattern = bits & mask(width);
  const UInt128 sign_bit = UInt128{1} << (width - 1);
  if (signedness != kSigned || pattern < sign_bit) return static_cast<Int128>(pattern);
  // pattern - 2^width, as the negation of 2^width - pattern (at most 2^126),
  // so that 2^127 is never formed as a signed value.
  return -static_cast<Int128>((mask(width) - pattern) + 1);
}

std::string decimal(UInt128 value) {
  std::string digits;
  // The body runs once before the test so that zero yields "0" and not an empty string.
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value != 0);
  return digits;
}

std::string decimal(Int128 value) {
  if (value >= 0) return decimal(static_cast<UInt128>(value));
  // Negating in unsigned arithmetic also covers -2^127, which shift_left_exact can return and
  // which has no positive signed counterpart.
  return "-" + decimal(UInt128{0} - static_cast<UInt128>(value));
}

// Looks the name up in normalized form but records a sized or fixed type under the spelling given:
// "numpy.UInt8" yields width 8, UNSIGNED, with "numpy.UInt8" as dtype. A name that no lookup knows
// gives null, not an error.
json::Value representation_for_dtype(std::string_view dtype, std::string_view language) {
  const std::string name = normalize_dtype(dtype);
  std::optional<IntegerType> type = sized_name(name);
  if (!type) type = fixed_name(name);
  if (!type) {
    if (name == "python.int" || name == "pyint") {
      // Both spellings are recorded as "python.int", and the null width is what marks the integer
      // as unbounded.
      return representation_record(nullptr, "UNBOUNDED", "PYTHON_INFINITE_TWOS_COMPLEMENT", "UNBOUNDED", language,
                                   "python.int", "LANGUAGE_SPEC");
    }
    return nullptr;
  }
  if (type->is_signed) {
    // A type name does not settle signed overflow, which is undefined in C++ but wraps in Java.
    // The language is only copied into the record, so the question stays open there.
    return representation_record(type->width, kSigned, "TWOS_COMPLEMENT", kLanguageUnresolved, language, dtype,
                                 kTypeContract);
  }
  return representation_record(type->width, kUnsigned, kUnsignedBinary, kModularWrap, language, dtype,
                               kTypeContract);
}

// Matches the shape (x >> offset) & mask, with the constants as the right-hand arguments, and
// returns null for anything else. For example, (x >> 4) & 15 becomes an extract of x with offset 4
// and width 4.
json::Value recognize_field_extract(const json::Value& node) {
  const json::Array* and_args = binary_args(node, "BitAnd");
  if (!and_args) return nullptr;
  const json::Value& shift = (*and_args)[0];
  const json::Array* shift_args = binary_args(shift, "ShiftRight");
  const std::optional<std::int64_t> mask_value = constant_integer((*and_args)[1]);
  // A mask of k one bits, 2^k - 1 with k from 1 to 63; m + 1 is taken unsigned
  // so that 2^63 - 1 does not overflow.
  if (!shift_args || !mask_value || *mask_value <= 0) return nullptr;
  const auto m = static_cast<std::uint64_t>(*mask_value);
  // A run of ones starting at bit 0 shares no bit with its successor: 15 & 16 is 0 and passes,
  // while 12 & 13 is 12 and is turned away.
  if ((m & (m + 1)) != 0) return nullptr;
  const std::optional<std::int64_t> offset = constant_integer((*shift_args)[1]);
  if (!offset) return nullptr;
  const json::Value* representation = node.get("bit_representation");
  // The outer node's representation takes precedence over the shift's. With neither there is no
  // match, because the record has to carry one.
  if (!representation) representation = shift.get("bit_representation");
  if (!representation) return nullptr;

  unsigned width = 0;
  // The mask is known to be solid ones, so its bit length is the field width: 15, 7, 3, 1 takes
  // four steps.
  for (std::uint64_t bits = m; bits != 0; bits >>= 1) width += 1;
  json::Object record;
  record.insert_or_assign("op", "BitFieldExtract");
  record.insert_or_assign("value", (*shift_args)[0]);
  record.insert_or_assign("offset", *offset);
  record.insert_or_assign("width", width);
  record.insert_or_assign("bit_representation", *representation);
  // Describes the extracted field, not its source: masking leaves a non-negative number of that
  // many bits even when the source is signed.
  record.insert_or_assign("result_representation",
                          representation_record(width, kUnsigned, kUnsignedBinary, kModularWrap, "mathematical",
                                                nullptr, kTypeContract));
  record.insert_or_assign("recognized_from", "shift-and-mask");
  return record;
}

json::Value bitvector_operation(const json::Value& request) {
  const json::Value* action_member = request.get("action");
  const json::String* action = action_member ? action_member->if_string() : nullptr;
  if (!action) throw shape_error(kActionRequired);

  // This action and the next return before the representation is read, so they work on requests
  // that have none.
  if (*action == "RECOGNIZE_FIELD_EXTRACT") {
    const json::Value* node = request.get("node");
    if (!node) throw shape_error(kNodeRequired);
    return single_value(recognize_field_extract(*node));
  }
  if (*action == "REPRESENTATION_FOR_DTYPE") {
    const json::Value* dtype = request.get("dtype");
    if (!dtype || !dtype->is_string()) throw shape_error(kDtypeRequired);
    return single_value(representation_for_dtype(dtype->as_string(), string_member_or(request, "language", "unknown")));
  }

  // Every other action, the unknown ones included, reads the representation
  // first.
  const Representation representation = read_representation(request);
  if (*action == "MASK") {
    // An unbounded integer has no top bit, so MASK, ENCODE and DECODE each refuse it with their
    // own error; EVALUATE is the one action that accepts it.
    if (!representation.width) throw bit_error(kNoFiniteMask);
    return single_value(decimal(mask(*representation.width)));
  }
  if (*action == "ENCODE") {
    if (!representation.width) throw bit_error(kNoFiniteEncoding);
    return single_value(decimal(encode_python(request_integer(request), *representation.width,
                                              representation.signedness, representation.overflow)));
  }
  if (*action == "DECODE") {
    if (!representation.width) throw bit_error(kNoFiniteDecoding);
    // The input is reduced modulo 2^width first, never range-checked.
    const UInt128 bits = wrap(request_integer(request), *representation.width);
    // At SIGNED width 8, inputs 511 and -1 both reduce to 255 and decode to "-1". The overflow
    // word plays no part here.
    return single_value(decimal(decode_python(bits, *representation.width, representation.signedness)));
  }
  if (*action == "EVALUATE") return single_value(evaluate(request, representation));
  throw bit_error(std::string(kUnsupportedAction) + *action);
}

}  // namespace quorlin::bitvector
