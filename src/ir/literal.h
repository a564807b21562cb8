// Number literals as written. A Constant whose value no double holds keeps
// the literal's text beside the nearest double ("literal_text"), and stands
// for the number that text writes. Here are what such a text must be, the
// exact reading of a literal against a double, and the JSON reading of a
// formula that keeps an integer no 64-bit integer holds as it was written.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "json/text.h"
#include "json/value.h"

namespace quorlin::ir {

// Whether the text is an unsigned decimal literal, as the TeX reader reads
// one: (digits | digits '.' digits? | '.' digits) ([eE] [+-]? digits)?
bool is_decimal_literal(std::string_view text);

// Whether the text is a number text: an optional sign ("+" or "-") and a
// decimal literal. Every JSON number is one, and so is every literal the TeX
// reader keeps.
bool is_number_text(std::string_view text);

// Whether the mantissa of a decimal literal (the digits before any exponent)
// has a digit other than zero; a literal without one is zero whatever its
// exponent.
bool has_nonzero_digit(std::string_view literal);

// Whether the value a number text writes is `value` exactly (a zero of
// either sign for a zero text). The text must be a number text.
bool holds_exactly(std::string_view text, double value);

// The "literal_text" of a Constant node when it writes the node's value: a
// number text whose nearest double is the node's "value" (a number). The
// node then stands for the number its text writes. Nullptr when the node has
// no such member, or one that does not write its value.
const json::String* written_literal_text(const json::Object& constant);

// The "literal_text" of a Constant node when it writes an integer that the
// node's "value" is not exactly: a text written_literal_text accepts, naming
// an integer (no digit below the units is other than zero), beside a number
// that is another one, such as an integer beyond 64 bits beside the double
// nearest it. The node stands for that integer, so its text is part of what
// it means. Nullptr otherwise.
const json::String* integer_text_beyond_value(const json::Object& constant);

// What the integer text beyond a Constant's value (as above) writes, told
// against that value: the side of the value on which the integer lies (-1
// below, 1 above), and whether the integer is odd. Nothing for a Constant
// without such a text.
struct WrittenInteger {
  int side = 0;
  bool odd = false;
};
std::optional<WrittenInteger> written_integer_beyond_value(const json::Object& constant);

// Whether two nodes, one of them a Constant, stand for different integers
// by their texts alone: their integer texts beyond their values (as above,
// of Constants only) are not the same, one having one the other lacks, or
// two different ones. A matcher that compares only the members one side
// names asks this too, so the double nearest an integer beyond 64 bits never
// matches that integer.
bool integer_texts_differ(const json::Object& first, const json::Object& second);

// Refuses, with InvalidSemanticDocument kInvalidLiteralText, a value holding
// a Constant node whose "literal_text" does not write its value (not a text,
// not a number text, one whose nearest double is another number, or, beside
// a value read as an integer, another number than that integer): a text that
// disagrees with the value would be read and rendered as another formula.
// Every literal the TeX reader keeps passes.
void check_literal_texts(const json::Value& value);

inline constexpr std::string_view kInvalidLiteralText =
    "INVALID_LITERAL_TEXT: a Constant's literal_text must be a number text whose nearest double is its value";

// The refusal of an integer beyond 64 bits that no double holds where it
// would be read as another number, naming where it stands by the JSON
// pointer `at` into the formula or request read.
std::string integer_not_kept(std::string_view at);

// One formula's JSON read from text as json::parse reads it, except that an
// integer written beyond 64 bits, where no double holds it, stays the
// integer written. The "value" of a Constant node without "literal_text"
// keeps its text in "literal_text"; such an integer written bare anywhere a
// node may stand in the formula (its top, every member of a node, and the
// lists and plain objects inside one: operands, "true_value", a sum's bounds,
// a limit's "target", {"value": n}) becomes such a Constant, with its text.
// Where the formula holds a number only (what a Constant's "value" holds
// other than a number, "width", "required_rank") it is refused with
// InvalidSemanticDocument integer_not_kept rather than read as another
// number. The members that say where a formula came from or how it was
// written (ir::is_incidental_member) are kept as read. A Constant whose
// "literal_text" names another number than such an integer written beside
// it is refused with InvalidSemanticDocument kInvalidLiteralText. The
// reader's failures pass through unchanged.
json::Value parse_keeping_integer_texts(std::string_view text);

// Members of a request, as JSON pointers into the request read: those an
// operation reads as formulas, those it reads as numbers only (an integer
// beyond 64 bits that no double holds is refused there with
// InvalidSemanticDocument integer_not_kept, as where a formula holds a number
// only), those it compares or identifies by value as data (such an integer
// written bare is refused there alike, while the nodes among them are
// formulas), and those it records as given rather than reads as formulas. A
// token "*" stands for each element of a list and each member of an object
// where it stands ("/providers/*/pattern").
struct RequestMembers {
  std::span<const std::string_view> formulas;
  std::span<const std::string_view> recorded;
  std::span<const std::string_view> numbers = {};
  std::span<const std::string_view> compared = {};
};
using RequestMembersOf = RequestMembers (*)(const json::Value& request);

// A request's JSON read as above, except that the request is no formula
// whatever its members are named: a bare number among its data stays as
// read, and only the nodes it holds (objects with an "op") and the members
// `members_of` names as formulas are formulas, tops included. The members it
// names as recorded are kept as read, nodes and all. A null `members_of`
// names none.
json::Value parse_request_keeping_integer_texts(std::string_view text, RequestMembersOf members_of);

// The same for a record already read with its layout, as a request is read:
// the members `members` names as formulas are read so, those it names as
// recorded are kept as read.
void keep_record_integer_texts(json::Value& record, const json::TextLayout& layout, const RequestMembers& members);

}  // namespace quorlin::ir
