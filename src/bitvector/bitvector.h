// Fixed-width and unbounded integer representations: the BITVECTOR kernel
// operation.
//
// It names the representation a language dtype stands for, recognizes a
// shift-and-mask bit-field extraction, and masks, encodes, decodes and
// evaluates one bitwise operation under a representation. Widths run from 1
// to 127, so every bit pattern fits an unsigned 128-bit integer and every
// decoded value a signed one; all arithmetic is exact in those types, with no
// signed overflow and no shift by the full width. Integer inputs are signed
// 64-bit; integer results travel as decimal strings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "json/value.h"

namespace quorlin::bitvector {

__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

inline constexpr unsigned kMaxWidth = 127;

// The request member "value" as a signed 64-bit integer; anything else (a
// double, a string, absence, an unsigned integer above 2^63 - 1) is
// InvalidSemanticDocument "value must be an integer".
std::int64_t request_integer(const json::Value& request);

// The bit pattern of `value` at `width` (1..127), in [0, 2^width):
// "UNSIGNED" refuses negative values, overflow "CHECKED" refuses values
// outside the signedness's range, and otherwise the value wraps modulo
// 2^width. Failures are InvalidBitVectorOperation.
UInt128 encode_python(Int128 value, unsigned width, std::string_view signedness, std::string_view overflow);

// The integer the low `width` bits of `bits` denote: negative for "SIGNED"
// when the top bit is set, else the pattern itself. Never fails.
Int128 decode_python(UInt128 bits, unsigned width, std::string_view signedness);

// 2^width - 1, for width 1..127.
UInt128 mask(unsigned width);

// Plain decimal text: "-170141183460469231731687303715884105728", "0", ...
std::string decimal(Int128 value);
std::string decimal(UInt128 value);

// The BitRepresentation a dtype text names, with "language" (absent:
// "unknown"), or null when the text names no integer type.
json::Value representation_for_dtype(std::string_view dtype, std::string_view language);

// The field-extract record of BitAnd(ShiftRight(operand, offset), 2^k - 1)
// carrying a "bit_representation", or null for any other node.
json::Value recognize_field_extract(const json::Value& node);

// The whole operation: {"value": ...} or a QuorlinError, InvalidSemanticDocument
// for a request of the wrong shape and InvalidBitVectorOperation for a
// question with no answer in the representation.
json::Value bitvector_operation(const json::Value& request);

}  // namespace quorlin::bitvector
