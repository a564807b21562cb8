// The text audit of one C++ implementation of the weighted-sum kernel.
//
// The audit does not parse the source. It looks for a fixed list of text
// patterns, each the mark of one known way to diverge from the algorithm
// (for every row r, result[r] = sum over i of quantity[r * inputs + i] *
// factor[i], accumulated left to right from 0 in binary64), and reports each
// pattern found. Finding none is evidence of the absence of those patterns
// only, not a proof that the kernel is right.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.h"

namespace quorlin::legacy_core {

// The text without its Unicode White_Space characters (U+0009..U+000D,
// U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F,
// U+205F, U+3000), so that the fixed patterns match however the source is
// spaced. Other characters, U+200B among them, and bytes that start no
// well-formed UTF-8 sequence are kept.
std::string compact(std::string_view text);

// The argument list of a call split at every "," (empty pieces kept, so ""
// gives one empty piece), each piece reduced to its identifier characters:
// Unicode Alphabetic, general category Nd, Nl or No, and "_". "&data[0]"
// becomes "data0", "q.data()" "qdata", "*out" "out". Only the first
// `max_pieces` pieces are made: the aliasing check reads three, however long
// the list.
std::vector<std::string> argument_reduction(std::string_view arguments, std::size_t max_pieces);

// One divergence pattern found in a source: the words of its row and the
// line (counted from 1, by line feeds only) of its locator text, 1 when the
// source does not contain the locator.
struct Divergence {
  std::string_view code;
  std::string_view message;
  std::string_view expected;
  std::string implementation;
  std::size_t line;
};

// Every pattern of the check table found in `source`, in table order; the
// aliasing row adds one per aliasing weighted_sum call, in source order, all
// located at the first call.
std::vector<Divergence> find_divergences(std::string_view source);

// A divergence as callers read it; "source" is "{source_path}:{line}".
struct KernelAuditFinding {
  std::string code;
  std::string implementation;
  std::string message;
  std::string source;
  std::string expected;  // written as the member "specification": what a correct kernel does
};

KernelAuditFinding diagnostic(std::string_view source_path, const Divergence& divergence);

// What building the finding costs in result-budget units (json/limits.h):
// its object, its five texts and their member names.
std::size_t finding_units(std::string_view source_path, const Divergence& divergence);

}  // namespace quorlin::legacy_core

namespace quorlin::json {

template <>
struct Codec<legacy_core::KernelAuditFinding> : RecordCodec<legacy_core::KernelAuditFinding> {
  static RecordSchema<legacy_core::KernelAuditFinding> describe();
};

}  // namespace quorlin::json
