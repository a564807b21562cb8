/*
 * Supplies the non-template half of record decoding: the failure texts, the readers for strings,
 * numbers, booleans and whole objects, and the tracking that ties a failure to a byte of the text.
 * Readers return a value or call Decoder::fail, which throws without a position. While a read
 * descends, nested Steps move the decoder's current entry and put it back, and the first Step
 * unwound by an exception records where it arose. rethrow_with_position then turns that record
 * into a positioned error, so it must run after the unwinding and while the layout still exists.
 */
#include "json/record.h"

#include <exception>
#include <limits>

namespace quorlin::json {

std::string describe_found(const Value& value) {
  switch (value.kind()) {
    case Kind::Null: return "null";
    case Kind::Boolean: return value.as_bool() ? "boolean `true`" : "boolean `false`";
    case Kind::Number: {
      const Number& number = value.as_number();
      // The split keeps 3 and 3.0 apart in messages: the first is worded as an integer, the second
      // as floating point.
      if (number.is_integer()) return "integer `" + to_compact(value) + "`";
      return "floating point `" + format_double(number.as_double_exact()) + "`";
    }
    case Kind::String: return "string " + quote(value.as_string());
    case Kind::Array: return "sequence";
    case Kind::Object: return "map";
  }
  // Reached only if kind() yields something other than the six kinds above.
  return "";
}

std::string invalid_type_message(const Value& found, std::string_view expected) {
  return "invalid type: " + describe_found(found) + ", expected " + std::string(expected);
}

std::string invalid_value_message(const Value& found, std::string_view expected) {
  return "invalid value: " + describe_found(found) + ", expected " + std::string(expected);
}

std::string missing_field_message(std::string_view member) {
  return "missing field `" + std::string(member) + "`";
}

std::string duplicate_field_message(std::string_view member) {
  return "duplicate field `" + std::string(member) + "`";
}

// The wording depends on the count: two names give "expected `A` or `B`", three give "expected one
// of `A`, `B`, `C`", with the names in the order given.
std::string unknown_variant_message(std::string_view found,
                                    const std::vector<std::string_view>& expected) {
  std::string message = "unknown variant `" + std::string(found) + "`, ";
  if (expected.empty()) return message + "there are no variants";
  message += "expected ";
  if (expected.size() == 1) return message + "`" + std::string(expected[0]) + "`";
  if (expected.size() == 2) {
    return message + "`" + std::string(expected[0]) + "` or `" + std::string(expected[1]) + "`";
  }
  message += "one of ";
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (i > 0) message += ", ";
    message += "`" + std::string(expected[i]) + "`";
  }
  return message;
}

std::string invalid_length_message(std::size_t length, std::string_view record, std::size_t size) {
  std::string message = "invalid length " + std::to_string(length) + ", expected ";
  // For a record of 3 members, length 5 asks for fewer elements, while length 2 names the record
  // and its 3 elements.
  if (length > size) return message + "fewer elements in array";
  return message + "struct " + std::string(record) + " with " + std::to_string(size) + " elements";
}

void Decoder::fail(std::string message) {
  throw QuorlinError::invalid_json(JsonError{std::move(message), std::nullopt, std::nullopt});
}

void Decoder::fail_at_offset(std::size_t offset, std::string message) {
  // Stored before the throw because failure_offset prefers this byte to any entry the unwinding
  // Steps record.
  explicit_offset_ = offset;
  fail(std::move(message));
}

const TextLayout::Entry* Decoder::entry() const {
  if (!layout_ || entry_ == kNoEntry) return nullptr;
  return &layout_->entries[entry_];
}

Decoder::Step::Step(Decoder& decoder, std::size_t child)
    : decoder_(decoder), saved_(decoder.entry_), exceptions_(std::uncaught_exceptions()) {
  // A value the layout does not know (never met when the value read is the
  // text's own) has no position, nor has anything inside it.
  const TextLayout::Entry* entry = decoder_.entry();
  if (!decoder_.layout_) return;
  // `children` holds indices into `entries`: with first_child 4, child 2 is looked up at
  // children[6]. Once kNoEntry is set, entry() returns nullptr, so deeper Steps stay at kNoEntry
  // too.
  decoder_.entry_ = entry && child < entry->child_count
                        ? decoder_.layout_->children[entry->first_child + child]
                        : kNoEntry;
}

Decoder::Step::~Step() {
  // The innermost step left by a failure remembers where the failure arose.
  if (std::uncaught_exceptions() > exceptions_ && !decoder_.failure_entry_) {
    decoder_.failure_entry_ = decoder_.entry_;
  }
  // Runs on success as well, so the next sibling's Step starts from the parent's entry.
  decoder_.entry_ = saved_;
}

std::optional<std::size_t> Decoder::failure_offset() const {
  if (!layout_) return std::nullopt;
  if (explicit_offset_) return explicit_offset_;
  // A failure outside any Step, such as a missing member of the root record, leaves failure_entry_
  // empty; entry_ is then still the root.
  std::size_t entry = failure_entry_ ? *failure_entry_ : entry_;
  if (entry == kNoEntry) return std::nullopt;
  return layout_->entries[entry].last_byte;
}

void rethrow_with_position(const QuorlinError& error, const Decoder& decoder) {
  std::optional<std::size_t> offset = decoder.failure_offset();
  // Other kinds of error, and failures with no known offset, go on unchanged.
  if (error.kind() != QuorlinError::Kind::InvalidJson || !offset || !decoder.layout()) throw error;
  throw QuorlinError::invalid_json(decoder.layout()->error_at(*offset, error.payload()));
}

std::string Codec<std::string>::read(const Value& value, Decoder& decoder) {
  if (const json::String* text = value.if_string()) return *text;
  decoder.fail(invalid_type_message(value, "a string"));
}

bool Codec<bool>::read(const Value& value, Decoder& decoder) {
  if (value.is_bool()) return value.as_bool();
  decoder.fail(invalid_type_message(value, "a boolean"));
}

namespace {

// Integers of a bounded type: a fraction (even 3.0) or a non-number is the
// wrong type; an integer outside the type's range is the wrong value.
template <class Int>
Int read_integer(const Value& value, Decoder& decoder, std::string_view type_name) {
  const Number* number = value.if_number();
  if (!number || !number->is_integer()) decoder.fail(invalid_type_message(value, type_name));
  if (number->kind() == NumberKind::Unsigned) {
    // For u32, 4294967295 passes, while 4294967296 falls through to the invalid value failure at
    // the end. Comparing as 64-bit unsigned before the cast prevents silent truncation.
    if (number->as_unsigned() <= static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) {
      return static_cast<Int>(number->as_unsigned());
    }
  } else if constexpr (std::numeric_limits<Int>::is_signed) {
    // Compiled for signed types only; for an unsigned type a negative such as -1 goes straight to
    // the invalid value failure.
    if (number->as_negative() >= static_cast<std::int64_t>(std::numeric_limits<Int>::min())) {
      return static_cast<Int>(number->as_negative());
    }
  }
  decoder.fail(invalid_value_message(value, type_name));
}

}  // namespace

std::uint32_t Codec<std::uint32_t>::read(const Value& value, Decoder& decoder) {
  return read_integer<std::uint32_t>(value, decoder, "u32");
}

std::uint64_t Codec<std::uint64_t>::read(const Value& value, Decoder& decoder) {
  return read_integer<std::uint64_t>(value, decoder, "u64");
}

std::int64_t Codec<std::int64_t>::read(const Value& value, Decoder& decoder) {
  return read_integer<std::int64_t>(value, decoder, "i64");
}

double Codec<double>::read(const Value& value, Decoder& decoder) {
  if (const Number* number = value.if_number()) return number->to_double();
  decoder.fail(invalid_type_message(value, "f64"));
}

double read_rounded(const Value& value, Decoder& decoder, Rounding rounding) {
  if (const Number* number = value.if_number()) return to_double_rounded(*number, rounding);
  // Only non-numbers get here, so this call always throws, with the same "f64" message as a plain
  // double.
  return Codec<double>::read(value, decoder);
}

Object Codec<Object>::read(const Value& value, Decoder& decoder) {
  if (const Object* object = value.if_object()) return *object;
  decoder.fail(invalid_type_message(value, "a map"));
}

}  // namespace quorlin::json
