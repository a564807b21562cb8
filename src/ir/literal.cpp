#include "ir/literal.h"

#include <algorithm>
#include <boost/multiprecision/cpp_int.hpp>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include "error/error.h"
#include "ir/node.h"
#include "ir/vocabulary.h"
#include "json/number_order.h"
#include "json/pointer.h"
#include "json/text.h"

namespace quorlin::ir {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The text without its sign, and whether the sign was a minus.
struct Signed {
  bool negative;
  std::string_view magnitude;
};

Signed split_sign(std::string_view text) {
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) return {text.front() == '-', text.substr(1)};
  return {false, text};
}

// The value a valid literal writes, as significant digits (no leading or
// trailing zeros, possibly none) times ten to an exponent.
struct DecimalValue {
  std::string digits;
  std::int64_t exponent = 0;
};

DecimalValue decimal_value(std::string_view literal) {
  const std::size_t exponent_mark = literal.find_first_of("eE");
  const std::string_view mantissa = literal.substr(0, exponent_mark);
  DecimalValue value;
  if (exponent_mark != std::string_view::npos) {
    const Signed written = split_sign(literal.substr(exponent_mark + 1));
    // Saturates far beyond any exponent a finite, non-zero double allows.
    constexpr std::int64_t kLarge = std::int64_t{1} << 40;
    for (char c : written.magnitude) value.exponent = std::min(kLarge, value.exponent * 10 + (c - '0'));
    if (written.negative) value.exponent = -value.exponent;
  }
  // Every digit after the point scales the value down by ten.
  const std::size_t point = mantissa.find('.');
  if (point != std::string_view::npos) value.exponent -= static_cast<std::int64_t>(mantissa.size() - point - 1);
  for (char c : mantissa) {
    if (c == '.' || (value.digits.empty() && c == '0')) continue;
    value.digits += c;
  }
  while (!value.digits.empty() && value.digits.back() == '0') {
    value.digits.pop_back();
    ++value.exponent;
  }
  return value;
}

// The double nearest a number text; none when it is infinite, or zero while
// the text's digits are not all zero (the number would be read as another).
std::optional<double> nearest_double(std::string_view text) {
  const Signed written = split_sign(text);
  if (!has_nonzero_digit(written.magnitude)) return written.negative ? -0.0 : 0.0;
  double value = 0.0;
  const char* first = written.magnitude.data();
  const char* last = first + written.magnitude.size();
  const auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc() || end != last || value == 0.0 || !std::isfinite(value)) return std::nullopt;
  return written.negative ? -value : value;
}

// Whether a finite, non-negative double is the unsigned literal's value
// exactly. A double's exact decimal expansion has at most 767 significant
// digits and lies within ten to the powers -1100 and 310, so a literal beyond
// those is never one; the rest is settled in exact rationals.
bool magnitude_holds_exactly(std::string_view literal, double value) {
  const DecimalValue written = decimal_value(literal);
  if (written.digits.empty()) return value == 0.0;
  if (value == 0.0) return false;
  const std::int64_t magnitude = written.exponent + static_cast<std::int64_t>(written.digits.size());
  if (written.digits.size() > 800 || magnitude < -1100 || magnitude > 310) return false;
  // Short integers are below 2^53, so a double holds them. A short decimal
  // d / 10^k is a double when 5^k divides d and leaves less than 2^53; a
  // literal that is a double is its nearest one.
  if (written.exponent >= 0 && magnitude <= 15) {
    std::uint64_t integer = std::stoull(written.digits);
    for (std::int64_t k = 0; k < written.exponent; ++k) integer *= 10;
    return static_cast<double>(integer) == value;
  }
  if (written.exponent < 0 && written.exponent >= -22 && written.digits.size() <= 15) {
    std::uint64_t digits = std::stoull(written.digits);
    for (std::int64_t k = written.exponent; k < 0; ++k) {
      if (digits % 5 != 0) return false;
      digits /= 5;
    }
    return digits < (std::uint64_t{1} << 53) && nearest_double(literal) == value;
  }
  using boost::multiprecision::cpp_int;
  using boost::multiprecision::cpp_rational;
  const cpp_int digits(written.digits);
  const cpp_int scale = boost::multiprecision::pow(cpp_int(10), static_cast<unsigned>(std::llabs(written.exponent)));
  const cpp_rational exact = written.exponent >= 0 ? cpp_rational(digits * scale) : cpp_rational(digits, scale);
  return exact == cpp_rational(value);
}

// Whether two number texts write the same number: their signs and their
// significant digits and scales agree (zeros of either sign are one number).
bool write_same_number(std::string_view first, std::string_view second) {
  const Signed one = split_sign(first);
  const Signed other = split_sign(second);
  const DecimalValue one_value = decimal_value(one.magnitude);
  const DecimalValue other_value = decimal_value(other.magnitude);
  if (one_value.digits.empty() || other_value.digits.empty()) return one_value.digits == other_value.digits;
  return one.negative == other.negative && one_value.digits == other_value.digits &&
         one_value.exponent == other_value.exponent;
}

// Whether the text is an integer as JSON writes one: digits, perhaps after
// a minus sign, without point or exponent.
bool is_integer_token(std::string_view token) { return token.find_first_of(".eE") == std::string_view::npos; }

// Whether the text has a run of at least `length` digits: an integer token
// that no 64-bit integer holds has at least 19.
bool has_digit_run(std::string_view text, std::size_t length) {
  std::size_t run = 0;
  for (char c : text) {
    run = is_digit(c) ? run + 1 : 0;
    if (run == length) return true;
  }
  return false;
}

// The text of a number read as a double from an integer token (one that 64
// bits do not hold, or -0); nothing for any other value.
std::optional<std::string_view> integer_token_of(const json::Value& number, const json::TextLayout& layout,
                                                 std::size_t entry) {
  if (!number.is_number() || number.as_number().kind() != json::NumberKind::Double) return std::nullopt;
  const json::TextLayout::Entry& token_at = layout.entries[entry];
  const std::string_view token =
      std::string_view(layout.text).substr(token_at.first_byte, token_at.last_byte - token_at.first_byte + 1);
  if (!is_integer_token(token)) return std::nullopt;
  return token;
}

// Whether a number read as a double from an integer token is not the
// integer the token writes: one beyond 64 bits that no double holds.
std::optional<std::string_view> integer_beyond_double(const json::Value& number, const json::TextLayout& layout,
                                                      std::size_t entry) {
  const std::optional<std::string_view> token = integer_token_of(number, layout, entry);
  if (!token || holds_exactly(*token, number.as_number().as_double_exact())) return std::nullopt;
  return token;
}

// A bare number read as a double from an integer token that it is not
// becomes a Constant keeping that token as its text.
void keep_operand_text(json::Value& operand, const json::TextLayout& layout, std::size_t entry) {
  const std::optional<std::string_view> token = integer_beyond_double(operand, layout, entry);
  if (!token) return;
  json::Object constant;
  constant.insert_or_assign(json::String(member::literal_text), json::Value(json::String(*token)));
  constant.insert_or_assign(json::String(member::op), json::Value(json::String(op::Constant)));
  constant.insert_or_assign(json::String(member::value), std::move(operand));
  operand = json::Value(std::move(constant));
}

// Members of a node that hold a number only, never a node: a bit width and a
// pattern variable's rank.
bool holds_number_only(std::string_view key) { return key == member::width || key == member::required_rank; }

// Where a value stands: data outside every formula; a place in a formula
// where a node may stand (every member of a node, and of the lists and plain
// objects inside it, but those below); a place in a formula that holds a
// number only (what a Constant's "value" holds other than a number, and the
// members above); data a request compares or identifies by value, whose
// nodes are formulas; or data recorded as given, which is not read at all.
enum class Place { Data, Formula, NumberOnly, Compared, Recorded };

// What reads a text: the value read, its layout, and the values of a request
// read as formulas, as numbers only, compared by value and recorded as
// given, found in it once it is read.
struct Reading {
  const json::Value& top;
  const json::TextLayout& layout;
  std::vector<const json::Value*> formulas;
  std::vector<const json::Value*> numbers;
  std::vector<const json::Value*> compared;
  std::vector<const json::Value*> recorded;

  // Where a value stands that would stand at `place` but for the request's
  // members.
  Place place_of(const json::Value& value, Place place) const {
    const auto named = [&value](const std::vector<const json::Value*>& values) {
      return std::find(values.begin(), values.end(), &value) != values.end();
    };
    if (place == Place::Recorded || named(recorded)) return Place::Recorded;
    if (named(numbers)) return Place::NumberOnly;
    if (named(compared)) return Place::Compared;
    return named(formulas) ? Place::Formula : place;
  }
};

// A bare number standing at `place`: where a node may stand in a formula, an
// integer beyond 64 bits that no double holds becomes a Constant keeping its
// text; where a formula or request holds a number only, or a request
// compares it by value, it is refused, naming where it stands.
void place_number(json::Value& number, const Reading& reading, std::size_t entry, Place place) {
  if (place == Place::Formula) keep_operand_text(number, reading.layout, entry);
  if ((place == Place::NumberOnly || place == Place::Compared) && integer_beyond_double(number, reading.layout, entry)) {
    throw QuorlinError::invalid_semantic_document(integer_not_kept(json::pointer_to(reading.top, number).value_or("")));
  }
}

// Gives the Constant nodes of a value read with its layout the text of an
// integer value that the double they hold is not, and refuses a Constant
// whose "literal_text" names another number than such an integer (the double
// nearest both would otherwise stand for the text, not for the integer
// written). Inside a formula (below an object with an "op"), an integer
// written bare beyond 64 bits becomes such a Constant wherever a node may
// stand, and is refused where a number only is read; the members that say
// where a formula came from or how it was written are recorded as they are.
// Outside every formula a bare number is data and stays as read. The reader
// nests at most 127 levels, which bounds the recursion.
void keep_integer_texts(json::Value& value, const Reading& reading, std::size_t entry, Place place) {
  if (place == Place::Recorded) return;
  const json::TextLayout& layout = reading.layout;
  const json::TextLayout::Entry& at = layout.entries[entry];
  if (value.is_array()) {
    json::Array& elements = value.as_array();
    for (std::size_t i = 0; i < elements.size(); ++i) {
      const std::size_t child = layout.children[at.first_child + i];
      const Place element_place = reading.place_of(elements[i], place);
      keep_integer_texts(elements[i], reading, child, element_place);
      place_number(elements[i], reading, child, element_place);
    }
    return;
  }
  json::Object* node = value.if_object();
  if (node == nullptr) return;
  const bool is_constant = operation_of(*node) == op::Constant;
  const bool in_data = place == Place::Data || place == Place::Compared;
  const bool in_formula = !in_data || node->find(member::op) != nullptr;
  std::optional<std::size_t> value_entry;
  std::size_t position = 0;
  for (json::Member& member : *node) {
    const std::size_t child = layout.children[at.first_child + position++];
    Place member_place = place == Place::NumberOnly ? Place::NumberOnly : Place::Formula;
    if (!in_formula) {
      member_place = place;
    } else if (is_incidental_member(member.key)) {
      member_place = Place::Recorded;
    } else if (is_constant && member.key == member::value) {
      // A Constant's number is its own; what else it holds is numbers only.
      value_entry = child;
      if (member.value.is_number()) continue;
      member_place = Place::NumberOnly;
    } else if (holds_number_only(member.key)) {
      member_place = Place::NumberOnly;
    }
    member_place = reading.place_of(member.value, member_place);
    keep_integer_texts(member.value, reading, child, member_place);
    place_number(member.value, reading, child, member_place);
  }
  if (!value_entry || !is_constant) return;
  const json::Value& number = *node->find(member::value);
  const std::optional<std::string_view> found = integer_token_of(number, layout, *value_entry);
  if (!found) return;
  const std::string_view token = *found;
  if (const json::Value* text = node->find(member::literal_text)) {
    if (!text->is_string() || !is_number_text(text->as_string()) || !write_same_number(text->as_string(), token)) {
      throw QuorlinError::invalid_semantic_document(std::string(kInvalidLiteralText));
    }
    return;
  }
  // Kept when it is not that integer.
  if (holds_exactly(token, number.as_number().as_double_exact())) return;
  node->insert_or_assign(json::String(member::literal_text), json::Value(json::String(token)));
}

}  // namespace

bool is_decimal_literal(std::string_view text) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    return i - start;
  };
  std::size_t mantissa_digits = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa_digits += digits();
  }
  if (mantissa_digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == text.size();
}

bool is_number_text(std::string_view text) { return is_decimal_literal(split_sign(text).magnitude); }

bool has_nonzero_digit(std::string_view literal) {
  return literal.substr(0, literal.find_first_of("eE")).find_first_of("123456789") != std::string_view::npos;
}

bool holds_exactly(std::string_view text, double value) {
  const Signed written = split_sign(text);
  if (value != 0.0 && written.negative != std::signbit(value)) return false;
  return magnitude_holds_exactly(written.magnitude, std::fabs(value));
}

const json::String* written_literal_text(const json::Object& constant) {
  const json::String* text = constant.find_string(member::literal_text);
  const json::Value* value = constant.find(member::value);
  if (text == nullptr || value == nullptr || !value->is_number() || !is_number_text(*text)) return nullptr;
  const std::optional<double> nearest = nearest_double(*text);
  if (!nearest || json::compare_numbers(json::Number::from_double(*nearest), value->as_number()) != 0) return nullptr;
  return text;
}

const json::String* integer_text_beyond_value(const json::Object& constant) {
  const json::String* text = written_literal_text(constant);
  if (text == nullptr || decimal_value(split_sign(*text).magnitude).exponent < 0) return nullptr;
  const json::Value& value = *constant.find(member::value);
  const bool held = value.as_number().kind() == json::NumberKind::Double
                        ? holds_exactly(*text, value.as_number().as_double_exact())
                        : write_same_number(*text, json::to_compact(value));
  return held ? nullptr : text;
}

std::optional<WrittenInteger> written_integer_beyond_value(const json::Object& constant) {
  const json::String* text = integer_text_beyond_value(constant);
  if (text == nullptr) return std::nullopt;
  const Signed written = split_sign(*text);
  const DecimalValue integer = decimal_value(written.magnitude);
  using boost::multiprecision::cpp_int;
  using boost::multiprecision::cpp_rational;
  cpp_int exact(integer.digits);
  exact *= boost::multiprecision::pow(cpp_int(10), static_cast<unsigned>(integer.exponent));
  const bool odd = bit_test(exact, 0);
  if (written.negative) exact = -exact;
  const json::Number& value = constant.find(member::value)->as_number();
  cpp_rational held;
  switch (value.kind()) {
    case json::NumberKind::Double: held = cpp_rational(value.as_double_exact()); break;
    case json::NumberKind::Unsigned: held = cpp_rational(cpp_int(value.as_unsigned())); break;
    case json::NumberKind::Negative: held = cpp_rational(cpp_int(value.as_negative())); break;
  }
  return WrittenInteger{cpp_rational(exact) > held ? 1 : -1, odd};
}

std::string integer_not_kept(std::string_view at) {
  return "INTEGER_NOT_KEPT: the integer at " + std::string(at) +
         " is beyond 64 bits and no double holds it; it may stand in a formula only where a node may, and where only "
         "a number is read it would be another number";
}

bool integer_texts_differ(const json::Object& first, const json::Object& second) {
  const bool first_constant = operation_of(first) == op::Constant;
  const bool second_constant = operation_of(second) == op::Constant;
  if (!first_constant && !second_constant) return false;
  const json::String* one = first_constant ? integer_text_beyond_value(first) : nullptr;
  const json::String* other = second_constant ? integer_text_beyond_value(second) : nullptr;
  if (one == nullptr || other == nullptr) return one != other;
  return *one != *other;
}

namespace {

// Whether a Constant's "literal_text" writes its value, and, beside a value
// read as an integer, that very integer: 5 with the text
// 5.0000000000000000001 is no literal of 5, though the double nearest the
// text is 5.
bool writes_value_as_written(const json::Object& constant) {
  const json::String* text = written_literal_text(constant);
  if (text == nullptr) return false;
  const json::Value& value = *constant.find(member::value);
  return value.as_number().kind() == json::NumberKind::Double || write_same_number(*text, json::to_compact(value));
}

}  // namespace

void check_literal_texts(const json::Value& value) {
  std::vector<const json::Value*> pending{&value};
  while (!pending.empty()) {
    const json::Value& next = *pending.back();
    pending.pop_back();
    if (const json::Array* elements = next.if_array()) {
      for (const json::Value& element : *elements) pending.push_back(&element);
      continue;
    }
    const json::Object* node = next.if_object();
    if (node == nullptr) continue;
    if (node->contains(member::literal_text) && operation_of(*node) == op::Constant &&
        !writes_value_as_written(*node)) {
      throw QuorlinError::invalid_semantic_document(std::string(kInvalidLiteralText));
    }
    for (const json::Member& member : *node) pending.push_back(&member.value);
  }
}

namespace {

// The values a member pointer names inside `value`: a JSON pointer whose
// token "*" stands for each element of a list and each member of an object
// there, so that "/providers/*/pattern" names the pattern of every provider.
void find_each(const json::Value& value, std::string_view pointer, std::vector<const json::Value*>& found) {
  constexpr std::string_view kEach = "/*";
  std::size_t each = pointer.find(kEach);
  while (each != std::string_view::npos && each + kEach.size() < pointer.size() && pointer[each + kEach.size()] != '/') {
    each = pointer.find(kEach, each + 1);
  }
  if (each == std::string_view::npos) {
    if (const json::Value* named = json::find_pointer(value, pointer)) found.push_back(named);
    return;
  }
  const json::Value* parent = json::find_pointer(value, pointer.substr(0, each));
  if (parent == nullptr) return;
  const std::string_view rest = pointer.substr(each + kEach.size());
  if (const json::Array* elements = parent->if_array()) {
    for (const json::Value& element : *elements) find_each(element, rest, found);
  } else if (const json::Object* object = parent->if_object()) {
    for (const json::Member& member : *object) find_each(member.value, rest, found);
  }
}

// Keeps the integer texts of a value read with its layout whose top stands
// at `place`: a formula's top may be a bare number, a request's members are
// data however they are named.
void keep_integer_texts_from_top(json::Value& value, const json::TextLayout& layout, Place place,
                                 const RequestMembers& members) {
  Reading reading{value, layout, {}, {}, {}, {}};
  for (std::string_view pointer : members.formulas) find_each(value, pointer, reading.formulas);
  for (std::string_view pointer : members.numbers) find_each(value, pointer, reading.numbers);
  for (std::string_view pointer : members.compared) find_each(value, pointer, reading.compared);
  for (std::string_view pointer : members.recorded) find_each(value, pointer, reading.recorded);
  json::Object* request = place == Place::Data ? value.if_object() : nullptr;
  if (request == nullptr) {
    keep_integer_texts(value, reading, 0, place);
    place_number(value, reading, 0, place);
    return;
  }
  std::size_t position = 0;
  for (json::Member& member : *request) {
    const std::size_t child = layout.children[layout.entries[0].first_child + position++];
    const Place member_place = reading.place_of(member.value, place);
    keep_integer_texts(member.value, reading, child, member_place);
    place_number(member.value, reading, child, member_place);
  }
}

// Reads a text whose top stands at `place`. Most texts hold no integer
// beyond 64 bits: they are read once, without a layout.
json::Value read_keeping_integer_texts(std::string_view text, Place place, RequestMembersOf members_of) {
  constexpr std::size_t kShortestWideInteger = 19;
  if (!has_digit_run(text, kShortestWideInteger)) return json::parse(text);
  json::TextLayout layout;
  json::Value value = json::parse_with_layout(text, layout);
  keep_integer_texts_from_top(value, layout, place, members_of != nullptr ? members_of(value) : RequestMembers{});
  return value;
}

}  // namespace

json::Value parse_keeping_integer_texts(std::string_view text) {
  return read_keeping_integer_texts(text, Place::Formula, nullptr);
}

json::Value parse_request_keeping_integer_texts(std::string_view text, RequestMembersOf members_of) {
  return read_keeping_integer_texts(text, Place::Data, members_of);
}

void keep_record_integer_texts(json::Value& record, const json::TextLayout& layout, const RequestMembers& members) {
  keep_integer_texts_from_top(record, layout, Place::Data, members);
}

}  // namespace quorlin::ir
