// Reading typed records and enumerations from JSON, with one set of rules and
// failure texts for every record in the library.
//
// A record is read from an object (members by name, unknown names skipped) or
// from an array (members by position, in declared order). Failures throw
// QuorlinError (InvalidJson) carrying the reader's message: from a parsed value
// the message stands alone; read straight from text it ends with the position.
//
// Declaring a record reader:
//
//   template <> struct Codec<Interval> {
//     static Interval read(const Value& value, Decoder& decoder) {
//       static const RecordSchema<Interval> schema("Interval", {
//           required("lower", &Interval::lower),
//           required("upper", &Interval::upper),
//       });
//       return schema.read(value, decoder);
//     }
//   };
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error/error.h"
#include "json/text.h"
#include "json/value.h"

namespace quorlin::json {

// How the reader words a value it did not expect: "null", "boolean `true`",
// "integer `3`", "floating point `3.0`", "string \"x\"", "sequence", "map".
std::string describe_found(const Value& value);

// Messages of the record readers.
std::string invalid_type_message(const Value& found, std::string_view expected);
std::string invalid_value_message(const Value& found, std::string_view expected);
std::string missing_field_message(std::string_view member);
std::string duplicate_field_message(std::string_view member);
std::string unknown_variant_message(std::string_view found, const std::vector<std::string_view>& expected);

// Carries what a read needs besides the value: when reading straight from
// text, the text's layout and the path of the value being read, so a failure
// can name its position.
class Decoder {
 public:
  Decoder() = default;
  explicit Decoder(const TextLayout* layout) : layout_(layout) {}

  bool from_text() const { return layout_ != nullptr; }
  const TextLayout* layout() const { return layout_; }
  const std::string& path() const { return path_; }

  // Throws InvalidJson with the message; the position, when reading from text,
  // is added by read_from_text at the value being read.
  [[noreturn]] void fail(std::string message);
  // Throws InvalidJson at a given byte of the text (repeated keys).
  [[noreturn]] void fail_at_offset(std::size_t offset, std::string message);

  // Steps into a member or element for the duration of a scope.
  class Step {
   public:
    Step(Decoder& decoder, std::string_view name);
    Step(Decoder& decoder, std::size_t index);
    ~Step();
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;

   private:
    Decoder& decoder_;
    std::size_t saved_;
    int exceptions_;
  };

  // Offset of the byte a failure is reported at, or nothing before any failure.
  std::optional<std::size_t> failure_offset() const;

 private:
  const TextLayout* layout_ = nullptr;
  std::string path_;
  std::optional<std::string> failure_path_;
  std::optional<std::size_t> explicit_offset_;
};

// Codec<T>::read(value, decoder) reads one T. Specialized below for the
// primitive types and containers; records and enums specialize it next to
// their own declarations.
template <class T>
struct Codec;

template <class T>
T decode(const Value& value, Decoder& decoder) {
  return Codec<T>::read(value, decoder);
}

// Reads a T from an already parsed value; failures carry no position.
template <class T>
T decode(const Value& value) {
  Decoder decoder;
  return Codec<T>::read(value, decoder);
}

// Reads a T straight from JSON text: syntax errors as the reader reports them,
// record failures with the position of the offending value appended, and a
// record member named twice refused with "duplicate field `{}`".
template <class T>
T read_from_text(std::string_view text);

[[noreturn]] void rethrow_with_position(const QuorlinError& error, const Decoder& decoder);

template <class T>
T read_from_text(std::string_view text) {
  TextLayout layout;
  Value value = parse_with_layout(text, layout);
  Decoder decoder(&layout);
  try {
    return Codec<T>::read(value, decoder);
  } catch (const QuorlinError& error) {
    rethrow_with_position(error, decoder);
  }
}

template <>
struct Codec<Value> {
  static Value read(const Value& value, Decoder&) { return value; }
};
template <>
struct Codec<std::string> {
  static std::string read(const Value& value, Decoder& decoder);
};
template <>
struct Codec<bool> {
  static bool read(const Value& value, Decoder& decoder);
};
template <>
struct Codec<std::uint32_t> {
  static std::uint32_t read(const Value& value, Decoder& decoder);
};
template <>
struct Codec<std::uint64_t> {
  static std::uint64_t read(const Value& value, Decoder& decoder);
};
template <>
struct Codec<std::int64_t> {
  static std::int64_t read(const Value& value, Decoder& decoder);
};
template <>
struct Codec<double> {
  static double read(const Value& value, Decoder& decoder);
};
// A JSON object taken whole: "a map".
template <>
struct Codec<Object> {
  static Object read(const Value& value, Decoder& decoder);
};

template <class T>
struct Codec<std::vector<T>> {
  static std::vector<T> read(const Value& value, Decoder& decoder) {
    const Array* array = value.if_array();
    if (!array) decoder.fail(invalid_type_message(value, "a sequence"));
    std::vector<T> out;
    out.reserve(array->size());
    for (std::size_t i = 0; i < array->size(); ++i) {
      Decoder::Step step(decoder, i);
      out.push_back(Codec<T>::read((*array)[i], decoder));
    }
    return out;
  }
};

// A map from member name to T, iterated in ascending byte order of the names.
template <class T>
struct Codec<std::map<std::string, T>> {
  static std::map<std::string, T> read(const Value& value, Decoder& decoder) {
    const Object* object = value.if_object();
    if (!object) decoder.fail(invalid_type_message(value, "a map"));
    std::map<std::string, T> out;
    for (const Member& member : *object) {
      Decoder::Step step(decoder, member.key);
      out.emplace(member.key, Codec<T>::read(member.value, decoder));
    }
    return out;
  }
};

// Null reads as none; anything else as a T.
template <class T>
struct Codec<std::optional<T>> {
  static std::optional<T> read(const Value& value, Decoder& decoder) {
    if (value.is_null()) return std::nullopt;
    return Codec<T>::read(value, decoder);
  }
};

// ---------------------------------------------------------------------------
// Records.

enum class Presence {
  Required,          // absent: "missing field `{}`"; null is a value like any other
  Optional,          // absent or null: none; must be present in the array form
  OptionalOmittable, // as Optional, but may also be left off the end of an array
  Defaulted,         // absent: the default; null is a type error; may be left off an array
};

template <class T>
struct FieldSpec {
  std::string_view name;
  Presence presence;
  // Reads the member's value into the record; never called with null for an
  // optional member.
  std::function<void(T&, const Value&, Decoder&)> read;
};

template <class T, class M>
FieldSpec<T> required(std::string_view name, M T::*member) {
  return {name, Presence::Required,
          [member](T& record, const Value& value, Decoder& decoder) {
            record.*member = Codec<M>::read(value, decoder);
          }};
}

template <class T, class M>
FieldSpec<T> optional(std::string_view name, std::optional<M> T::*member) {
  return {name, Presence::Optional,
          [member](T& record, const Value& value, Decoder& decoder) {
            record.*member = Codec<M>::read(value, decoder);
          }};
}

template <class T, class M>
FieldSpec<T> optional_omittable(std::string_view name, std::optional<M> T::*member) {
  FieldSpec<T> spec = optional(name, member);
  spec.presence = Presence::OptionalOmittable;
  return spec;
}

// The record's default-constructed member is the default.
template <class T, class M>
FieldSpec<T> defaulted(std::string_view name, M T::*member) {
  return {name, Presence::Defaulted,
          [member](T& record, const Value& value, Decoder& decoder) {
            record.*member = Codec<M>::read(value, decoder);
          }};
}

// A member read by a function of its own.
template <class T>
FieldSpec<T> field(std::string_view name, Presence presence,
                   std::function<void(T&, const Value&, Decoder&)> read) {
  return {name, presence, std::move(read)};
}

template <class T>
class RecordSchema {
 public:
  // T must be default-constructible; its defaults are the defaulted members'.
  RecordSchema(std::string_view name, std::vector<FieldSpec<T>> fields)
      : name_(name), fields_(std::move(fields)) {}

  std::string_view name() const { return name_; }
  std::size_t size() const { return fields_.size(); }

  T read(const Value& value, Decoder& decoder) const {
    if (const Object* object = value.if_object()) return read_object(*object, decoder);
    if (const Array* array = value.if_array()) return read_array(*array, decoder);
    decoder.fail(invalid_type_message(value, "struct " + std::string(name_)));
  }

 private:
  const FieldSpec<T>* find(std::string_view key, std::size_t& index) const {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      if (fields_[i].name == key) {
        index = i;
        return &fields_[i];
      }
    }
    return nullptr;
  }

  void read_member(T& record, const FieldSpec<T>& spec, const Value& value, Decoder& decoder) const {
    Decoder::Step step(decoder, spec.name);
    bool is_optional = spec.presence == Presence::Optional ||
                       spec.presence == Presence::OptionalOmittable;
    if (is_optional && value.is_null()) return;
    spec.read(record, value, decoder);
  }

  T read_object(const Object& object, Decoder& decoder) const {
    T record{};
    std::vector<bool> seen(fields_.size(), false);
    auto visit = [&](std::string_view key, const Value& member_value) {
      std::size_t index = 0;
      const FieldSpec<T>* spec = find(key, index);
      if (!spec) return;
      seen[index] = true;
      read_member(record, *spec, member_value, decoder);
    };
    const TextLayout* layout = decoder.layout();
    auto entry = layout ? layout->entries.find(decoder.path()) : decltype(layout->entries.end()){};
    if (layout && entry != layout->entries.end()) {
      // Straight from text: members in text order, a known name met twice refused.
      for (const TextLayout::Key& key : entry->second.keys) {
        std::size_t index = 0;
        if (find(key.name, index) && seen[index]) {
          decoder.fail_at_offset(key.last_byte, duplicate_field_message(key.name));
        }
        if (const Value* member_value = object.find(key.name)) visit(key.name, *member_value);
      }
    } else {
      for (const Member& member : object) visit(member.key, member.value);
    }
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      if (!seen[i] && fields_[i].presence == Presence::Required) {
        decoder.fail(missing_field_message(fields_[i].name));
      }
    }
    return record;
  }

  T read_array(const Array& array, Decoder& decoder) const {
    T record{};
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      const FieldSpec<T>& spec = fields_[i];
      if (i >= array.size()) {
        if (spec.presence == Presence::Defaulted || spec.presence == Presence::OptionalOmittable) {
          continue;
        }
        decoder.fail("invalid length " + std::to_string(i) + ", expected struct " +
                     std::string(name_) + " with " + std::to_string(fields_.size()) + " elements");
      }
      Decoder::Step step(decoder, i);
      bool is_optional = spec.presence == Presence::Optional ||
                         spec.presence == Presence::OptionalOmittable;
      if (is_optional && array[i].is_null()) continue;
      spec.read(record, array[i], decoder);
    }
    if (array.size() > fields_.size()) {
      decoder.fail("invalid length " + std::to_string(array.size()) +
                   ", expected fewer elements in array");
    }
    return record;
  }

  std::string_view name_;
  std::vector<FieldSpec<T>> fields_;
};

// ---------------------------------------------------------------------------
// Enumerations: read from their upper-snake string, or from an object with one
// member named by that string whose value is null.

template <class E>
class EnumSchema {
 public:
  struct Spelling {
    std::string_view text;
    E value;
  };

  // The first spelling of each value is its written name; every spelling is
  // accepted and named in the unknown-variant message.
  explicit EnumSchema(std::vector<Spelling> spellings) : spellings_(std::move(spellings)) {
    for (const Spelling& spelling : spellings_) expected_.push_back(spelling.text);
  }
  // As above, naming only `expected` in the unknown-variant message.
  EnumSchema(std::vector<Spelling> spellings, std::vector<std::string_view> expected)
      : spellings_(std::move(spellings)), expected_(std::move(expected)) {}

  std::string_view name(E value) const {
    for (const Spelling& spelling : spellings_) {
      if (spelling.value == value) return spelling.text;
    }
    return {};
  }

  std::optional<E> lookup(std::string_view text) const {
    for (const Spelling& spelling : spellings_) {
      if (spelling.text == text) return spelling.value;
    }
    return std::nullopt;
  }

  E read(const Value& value, Decoder& decoder) const {
    if (const std::string* text = value.if_string()) return read_name(*text, decoder);
    if (const Object* object = value.if_object()) {
      if (object->size() != 1) {
        decoder.fail(invalid_value_message(value, "map with a single key"));
      }
      const Member& member = *object->begin();
      E result = read_name(member.key, decoder);
      if (!member.value.is_null()) {
        Decoder::Step step(decoder, member.key);
        decoder.fail(invalid_type_message(member.value, "unit"));
      }
      return result;
    }
    decoder.fail(invalid_type_message(value, "string or map"));
  }

 private:
  E read_name(std::string_view text, Decoder& decoder) const {
    if (std::optional<E> found = lookup(text)) return *found;
    decoder.fail(unknown_variant_message(text, expected_));
  }

  std::vector<Spelling> spellings_;
  std::vector<std::string_view> expected_;
};

}  // namespace quorlin::json
