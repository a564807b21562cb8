// Canonical form, semantic hash and semantic equality of IR values.
//
// Two formulas are the same when their canonical forms are the same JSON
// value. The canonical form drops what does not belong to a formula's meaning
// (where it came from, how it was written down), renames variables so their
// spelling no longer matters, and puts the operands of commutative operations
// in a fixed order. Any JSON value is accepted, not only well-formed IR; the
// rules apply wherever they match and nothing is ever rejected.
#pragma once

#include <functional>
#include <map>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"

namespace quorlin::canonical {

// Free names and the names they take.
using FreeNameTable = std::map<std::string, std::string, std::less<>>;

// The new name of a free name is this prefix and the name's number in the
// order the walk reaches it ("_v0" first); a caller that renames free names
// itself spells its names so to read as the walk's.
inline constexpr std::string_view kFreeNamePrefix = "_v";

// Four switches; a default-constructed value has all four on, which is what
// every comparison and hash uses.
struct CanonicalOptions {
  // Drop the members that name where something came from ("line", "source",
  // "provenance", ...), at every level.
  bool strip_source_locations = true;
  // Drop the members that name how something was written ("radix",
  // "literal_text", ...), at every level; but a Constant's "literal_text"
  // that writes an integer its value is not (ir::integer_text_beyond_value),
  // such as one beyond 64 bits beside the double nearest it, stays as written,
  // since the Constant stands for that integer.
  bool strip_representation_details = true;
  // Bound names become "_b0", "_b1", ... per binder and free names "_v0",
  // "_v1", ... by first appearance, in the order of the walk. A binder's
  // variable is in force in its body, not in its bounds, index domain or
  // target, nor in a fold's or reduction's starting value ("initializer",
  // "initial_value"); binders that are not
  // renamed (a parsed integral's "bound_variable") shadow all the same, and a
  // BoundVariable left with its own spelling gets one more leading "_" when
  // it has one, so it never meets a renamed name.
  bool rename_variables = true;
  // Sort the "args" of Add, Multiply, BitAnd, BitOr, BitXor, LogicalAnd and
  // LogicalOr by the compact text of each operand.
  bool sort_commutative_arguments = true;
  // Only with rename_variables: free names keep their spelling and only
  // bound names are renumbered, so two terms stay apart unless they use the
  // same free variables. Off by default; hashes and semantic equality never
  // turn it on.
  bool keep_free_names = false;
  // Only with rename_variables: when set, a free name the table lists takes
  // the new name it gives, in place of the walk's numbering, and a name it
  // does not list keeps its spelling. This renames two values jointly.
  // Hashes and semantic equality never set it.
  const FreeNameTable* free_name_table = nullptr;
  // Numbers keep their exact values: an integer stays the integer written,
  // and a double with no fractional part becomes the integer it is exactly
  // (within 64 bits, never clamped); "literal_text" is kept, not stripped.
  // Forms then agree only when their constants are the same numbers as
  // written. Hashes and semantic equality never turn it on.
  bool exact_values = false;
};

// The canonical form of a value. Whatever the other switches, a number that
// is integral with magnitude at most 2^63 becomes a 64-bit signed integer,
// unless exact_values is on.
json::Value canonicalize(const json::Value& value, const CanonicalOptions& options = {});

// The compact text of the canonical form: json::to_compact(canonicalize(value,
// options)) byte for byte, written without building the canonical form.
std::string canonical_compact_text(const json::Value& value, const CanonicalOptions& options = {});
// What a walk with all switches on saw of a value besides its text.
struct CanonicalTextFacts {
  // The value's free names (of FreeVariable and IndexedValue nodes) in the
  // order the walk numbers them: the name that becomes "_v0" first.
  std::vector<std::string> free_names_in_walk_order;
  // Whether the text could read otherwise with exact_values on: the value
  // holds a "literal_text", an integer beyond 2^53 or an integral double of
  // magnitude 2^63 or more. When false, turning exact_values on changes no
  // byte of the text.
  bool exact_values_may_differ = false;
};
// The same text with all switches on, and what the walk saw. The text is in
// the kernel call's memory when one is bound (memory/context_memory.h): it is
// meant to be compared and digested within the call.
std::pmr::string canonical_compact_text(const json::Value& value, CanonicalTextFacts& facts);

// canonical_compact_text(value, options), in the kernel call's memory when
// one is bound.
std::pmr::string canonical_text_in_call(const json::Value& value, const CanonicalOptions& options = {});

// SHA-256, in lowercase hexadecimal, of the compact text of the canonical form.
std::string semantic_hash(const json::Value& value, const CanonicalOptions& options = {});

// Whether the canonical forms (all switches on) are equal JSON values.
bool semantic_equal(const json::Value& a, const json::Value& b);

// Like semantic_equal, but free names keep their spelling: x and y are
// different terms here, while bound names are still renumbered.
bool semantic_equal_keeping_free_names(const json::Value& a, const json::Value& b);

}  // namespace quorlin::canonical
