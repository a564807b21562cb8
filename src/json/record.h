// Typed records and enumerations in JSON: one table per type drives its
// reader and both of its writers, with one set of rules and failure texts for
// every record in the library.
//
// A record is read from an object (members by name, unknown names skipped) or
// from an array (members by position, in declared order). Failures throw
// QuorlinError (InvalidJson) carrying the reader's message: from a parsed value
// the message stands alone; read straight from text it ends with the position.
// A record is written as compact text with its members in declared order, or
// as a JSON value (keys in ascending byte order); a member that is none is
// written as null, never left out.
//
// Declaring a record: the header declares its codec, the source its one
// table of members, from which the codec reads, writes and builds values.
//
//   template <> struct Codec<Interval> : RecordCodec<Interval> {
//     static RecordSchema<Interval> describe();
//   };
//   RecordSchema<Interval> Codec<Interval>::describe() {
//     return {"Interval", {
//         required("lower", &Interval::lower),
//         required("upper", &Interval::upper),
//     }};
//   }
//
// Enumerations likewise: EnumCodec<E> and a describe() returning the rows
// {value, "JSON_NAME", "DisplayName"}.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error/error.h"
#include "json/number_order.h"
#include "json/text.h"
#include "json/value.h"

namespace quorlin::json {

// The version in the "schema_version" member of every record the library
// creates, and the only one its kernel accepts.
inline constexpr std::string_view kSchemaVersion = "1.0";

// How the reader words a value it did not expect: "null", "boolean `true`",
// "integer `3`", "floating point `3.0`", "string \"x\"", "sequence", "map".
std::string describe_found(const Value& value);

// Messages of the record readers.
std::string invalid_type_message(const Value& found, std::string_view expected);
std::string invalid_value_message(const Value& found, std::string_view expected);
std::string missing_field_message(std::string_view member);
std::string duplicate_field_message(std::string_view member);
std::string unknown_variant_message(std::string_view found, const std::vector<std::string_view>& expected);
// An array form of `length` elements that a record of `size` members cannot
// take: too short ("expected struct {record} with {size} elements") or too long.
std::string invalid_length_message(std::size_t length, std::string_view record, std::size_t size);

// Carries what a read needs besides the value: when reading straight from
// text, the text's layout and the layout entry of the value being read, so a
// failure can name its position.
class Decoder {
 public:
  Decoder() = default;
  explicit Decoder(const TextLayout* layout) : layout_(layout) {}

  bool from_text() const { return layout_ != nullptr; }
  const TextLayout* layout() const { return layout_; }
  // Where the value being read stands in the text; nullptr when not reading
  // from text.
  const TextLayout::Entry* entry() const;

  // Throws InvalidJson with the message; the position, when reading from text,
  // is added by read_from_text at the value being read.
  [[noreturn]] void fail(std::string message);
  // Throws InvalidJson at a given byte of the text (repeated keys).
  [[noreturn]] void fail_at_offset(std::size_t offset, std::string message);

  // Steps, for the duration of a scope, into the element at `child` of the
  // array being read, or into the member at `child` of the object being read
  // (members counted in the object's ascending key order).
  class Step {
   public:
    Step(Decoder& decoder, std::size_t child);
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
  static constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);

  const TextLayout* layout_ = nullptr;
  std::size_t entry_ = 0;  // the root value's entry is the first
  std::optional<std::size_t> failure_entry_;
  std::optional<std::size_t> explicit_offset_;
};

// Codec<T> reads, writes and builds one T:
//   static T read(const Value& value, Decoder& decoder);
//   static void write(std::string& out, const T& item);  // compact text
//   static Value to_value(const T& item);
// Codecs of types that hold JSON values (Value, sequences, optionals and
// records) also build from a T&&, moving those values into the result instead
// of copying them.
// Specialized below for the primitive types and containers; records and enums
// specialize it next to their own declarations (RecordCodec, EnumCodec).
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

template <class T>
std::string to_text(const T& item) {
  std::string out;
  Codec<T>::write(out, item);
  return out;
}

// Reads a T straight from JSON text: syntax errors as the reader reports them,
// record failures with the position of the offending value appended, and a
// record member named twice refused with "duplicate field `{}`". `prepare`,
// when given, sees the value read with its layout before it is decoded.
using PrepareRead = void (*)(Value& value, const TextLayout& layout);
template <class T>
T read_from_text(std::string_view text, PrepareRead prepare = nullptr);

[[noreturn]] void rethrow_with_position(const QuorlinError& error, const Decoder& decoder);

template <class T>
T read_from_text(std::string_view text, PrepareRead prepare) {
  TextLayout layout;
  Value value = parse_with_layout(text, layout);
  if (prepare != nullptr) prepare(value, layout);
  Decoder decoder(&layout);
  try {
    return Codec<T>::read(value, decoder);
  } catch (const QuorlinError& error) {
    rethrow_with_position(error, decoder);
  }
}

// Scalars are written as their JSON value is.
template <class T>
struct ScalarCodec {
  static void write(std::string& out, const T& item) { write_compact(out, Value(item)); }
  static Value to_value(const T& item) { return Value(item); }
};

template <>
struct Codec<Value> {
  static Value read(const Value& value, Decoder&) { return handed_back_copy(value); }
  static void write(std::string& out, const Value& item) { write_compact(out, item); }
  static Value to_value(const Value& item) { return item; }
  static Value to_value(Value&& item) { return std::move(item); }
};
template <>
struct Codec<SharedValue> {
  static SharedValue read(const Value& value, Decoder&) { return SharedValue(handed_back_copy(value)); }
  static void write(std::string& out, const SharedValue& item) { write_compact(out, *item); }
  static Value to_value(const SharedValue& item) { return *item; }
};
template <>
struct Codec<std::string> : ScalarCodec<std::string> {
  static std::string read(const Value& value, Decoder& decoder);
  static void write(std::string& out, const std::string& item) { write_string(out, item); }
};
template <>
struct Codec<bool> : ScalarCodec<bool> {
  static bool read(const Value& value, Decoder& decoder);
};
template <>
struct Codec<std::uint32_t> : ScalarCodec<std::uint32_t> {
  static std::uint32_t read(const Value& value, Decoder& decoder);
};
template <>
struct Codec<std::uint64_t> : ScalarCodec<std::uint64_t> {
  static std::uint64_t read(const Value& value, Decoder& decoder);
};
template <>
struct Codec<std::int64_t> : ScalarCodec<std::int64_t> {
  static std::int64_t read(const Value& value, Decoder& decoder);
};
template <>
struct Codec<double> : ScalarCodec<double> {
  static double read(const Value& value, Decoder& decoder);
};
// A JSON object taken whole: "a map".
template <>
struct Codec<Object> : ScalarCodec<Object> {
  static Object read(const Value& value, Decoder& decoder);
  static void write(std::string& out, const Object& item) { write_compact(out, item); }
};

// Containers of any codec's values: sequences as arrays, maps keyed by text
// as objects (a std::map iterates its names in ascending byte order, the order
// objects keep).
template <class Range>
void write_sequence(std::string& out, const Range& items) {
  out += '[';
  bool first = true;
  for (const auto& item : items) {
    if (!first) out += ',';
    first = false;
    Codec<typename Range::value_type>::write(out, item);
  }
  out += ']';
}

template <class Range>
Value sequence_value(const Range& items) {
  Array array;
  array.reserve(items.size());
  for (const auto& item : items) array.push_back(Codec<typename Range::value_type>::to_value(item));
  return array;
}

template <class T, class Allocator>
struct Codec<std::vector<T, Allocator>> {
  using Sequence = std::vector<T, Allocator>;
  static Sequence read(const Value& value, Decoder& decoder) {
    const Array* array = value.if_array();
    if (!array) decoder.fail(invalid_type_message(value, "a sequence"));
    Sequence out;
    out.reserve(array->size());
    for (std::size_t i = 0; i < array->size(); ++i) {
      Decoder::Step step(decoder, i);
      out.push_back(Codec<T>::read((*array)[i], decoder));
    }
    return out;
  }
  static void write(std::string& out, const Sequence& items) { write_sequence(out, items); }
  static Value to_value(const Sequence& items) { return sequence_value(items); }
  static Value to_value(Sequence&& items) {
    Array array;
    array.reserve(items.size());
    for (T& item : items) array.push_back(Codec<T>::to_value(std::move(item)));
    return array;
  }
};

// A set of names is read from a sequence of strings; repeated entries
// collapse. Written in ascending byte order.
template <class Compare>
struct Codec<std::set<std::string, Compare>> {
  using Set = std::set<std::string, Compare>;
  static Set read(const Value& value, Decoder& decoder) {
    std::vector<std::string> names = Codec<std::vector<std::string>>::read(value, decoder);
    return Set(std::make_move_iterator(names.begin()), std::make_move_iterator(names.end()));
  }
  static void write(std::string& out, const Set& items) { write_sequence(out, items); }
  static Value to_value(const Set& items) { return sequence_value(items); }
};

template <class T, class Compare>
struct Codec<std::map<std::string, T, Compare>> {
  using Map = std::map<std::string, T, Compare>;
  static Map read(const Value& value, Decoder& decoder) {
    const Object* object = value.if_object();
    if (!object) decoder.fail(invalid_type_message(value, "a map"));
    Map out;
    std::size_t index = 0;
    for (const Member& member : *object) {
      Decoder::Step step(decoder, index++);
      out.emplace(member.key, Codec<T>::read(member.value, decoder));
    }
    return out;
  }
  static void write(std::string& out, const Map& items) {
    RecordTextWriter writer(out);
    for (const auto& [name, item] : items) Codec<T>::write(writer.member(name), item);
    writer.finish();
  }
  static Value to_value(const Map& items) {
    Members members;
    members.reserve(items.size());
    for (const auto& [name, item] : items) members.push_back({name, Codec<T>::to_value(item)});
    return Object::from_unsorted(std::move(members));
  }
};

// Null reads as none; anything else as a T. None is written as null.
template <class T>
struct Codec<std::optional<T>> {
  static std::optional<T> read(const Value& value, Decoder& decoder) {
    if (value.is_null()) return std::nullopt;
    return Codec<T>::read(value, decoder);
  }
  static void write(std::string& out, const std::optional<T>& item) {
    if (item) {
      Codec<T>::write(out, *item);
    } else {
      out += "null";
    }
  }
  static Value to_value(const std::optional<T>& item) { return item ? Codec<T>::to_value(*item) : Value(); }
  static Value to_value(std::optional<T>&& item) { return item ? Codec<T>::to_value(std::move(*item)) : Value(); }
};

// ---------------------------------------------------------------------------
// Records.

enum class Presence {
  Required,          // absent: "missing field `{}`"; null is a value like any other
  Optional,          // absent or null: none; must be present in the array form
  OptionalOmittable, // as Optional, but may also be left off the end of an array
  Defaulted,         // absent: the default; null is a type error; may be left off an array
};

// One member of a record: its name, its presence, and how it is read into the
// record and written from it. Built by required/optional/defaulted from a
// member pointer; a member read or written specially is built by hand.
template <class T>
struct FieldSpec {
  std::string_view name;
  Presence presence;
  // Never called with null for an optional member.
  std::function<void(T&, const Value&, Decoder&)> read;
  std::function<void(std::string&, const T&)> write;
  std::function<Value(const T&)> to_value;
  // As to_value, moving the member out of a record that is written once.
  std::function<Value(T&)> take_value;
};

// A member handled by its type's codec.
template <class T, class M>
FieldSpec<T> member_field(std::string_view name, Presence presence, M T::*member) {
  return {name, presence,
          [member](T& record, const Value& value, Decoder& decoder) {
            record.*member = Codec<M>::read(value, decoder);
          },
          [member](std::string& out, const T& record) { Codec<M>::write(out, record.*member); },
          [member](const T& record) { return Codec<M>::to_value(record.*member); },
          [member](T& record) { return Codec<M>::to_value(std::move(record.*member)); }};
}

template <class T, class M>
FieldSpec<T> required(std::string_view name, M T::*member) {
  return member_field(name, Presence::Required, member);
}

template <class T, class M>
FieldSpec<T> optional(std::string_view name, std::optional<M> T::*member) {
  return member_field(name, Presence::Optional, member);
}

template <class T, class M>
FieldSpec<T> optional_omittable(std::string_view name, std::optional<M> T::*member) {
  return member_field(name, Presence::OptionalOmittable, member);
}

// The record's default-constructed member is the default.
template <class T, class M>
FieldSpec<T> defaulted(std::string_view name, M T::*member) {
  return member_field(name, Presence::Defaulted, member);
}

// A double read from any JSON number rounded toward `rounding`
// (to_double_rounded), so an integer no double holds is never read past it:
// a lower end down, an upper end or a bound up. Anything else fails as
// Codec<double> does.
double read_rounded(const Value& value, Decoder& decoder, Rounding rounding);

// A double member, or an optional one (absent or null: none), read so.
template <class T, class M>
FieldSpec<T> rounded(std::string_view name, Presence presence, M T::*member, Rounding rounding) {
  FieldSpec<T> spec = member_field(name, presence, member);
  spec.read = [member, rounding](T& record, const Value& value, Decoder& decoder) {
    record.*member = read_rounded(value, decoder, rounding);
  };
  return spec;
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

  // Compact text, members in declared order.
  void write(std::string& out, const T& record) const {
    RecordTextWriter writer(out);
    for (const FieldSpec<T>& spec : fields_) spec.write(writer.member(spec.name), record);
    writer.finish();
  }

  // An object, so its keys come out in ascending byte order.
  Value to_value(const T& record) const {
    Members members;
    members.reserve(fields_.size());
    for (const FieldSpec<T>& spec : fields_) members.push_back({std::string(spec.name), spec.to_value(record)});
    return Object::from_unsorted(std::move(members));
  }

  // The same, moving the record's JSON values into the object.
  Value to_value(T&& record) const {
    Members members;
    members.reserve(fields_.size());
    for (const FieldSpec<T>& spec : fields_) members.push_back({std::string(spec.name), spec.take_value(record)});
    return Object::from_unsorted(std::move(members));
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

  static bool is_optional(const FieldSpec<T>& spec) {
    return spec.presence == Presence::Optional || spec.presence == Presence::OptionalOmittable;
  }

  T read_object(const Object& object, Decoder& decoder) const {
    T record{};
    std::vector<bool> seen(fields_.size(), false);
    // Reads the member at `child` of the object, when the record has it.
    auto visit = [&](std::size_t child, const TextLayout::Key* key) {
      const Member& member = object.begin()[static_cast<std::ptrdiff_t>(child)];
      std::size_t index = 0;
      const FieldSpec<T>* spec = find(member.key, index);
      if (!spec) return;
      if (seen[index] && key) decoder.fail_at_offset(key->last_byte, duplicate_field_message(member.key));
      seen[index] = true;
      Decoder::Step step(decoder, child);
      if (is_optional(*spec) && member.value.is_null()) return;
      spec->read(record, member.value, decoder);
    };
    const TextLayout::Entry* entry = decoder.entry();
    if (entry && entry->child_count == object.size()) {
      // Straight from text: members in text order, a known name met twice refused.
      const TextLayout& layout = *decoder.layout();
      for (std::size_t k = entry->first_key; k < entry->first_key + entry->key_count; ++k) {
        visit(layout.keys[k].member, &layout.keys[k]);
      }
    } else {
      for (std::size_t child = 0; child < object.size(); ++child) visit(child, nullptr);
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
        decoder.fail(invalid_length_message(i, name_, fields_.size()));
      }
      Decoder::Step step(decoder, i);
      if (is_optional(spec) && array[i].is_null()) continue;
      spec.read(record, array[i], decoder);
    }
    if (array.size() > fields_.size()) {
      decoder.fail(invalid_length_message(array.size(), name_, fields_.size()));
    }
    return record;
  }

  std::string_view name_;
  std::vector<FieldSpec<T>> fields_;
};

// The codec of a record T whose Codec<T> provides `describe()`, the record's
// table, built once, while the library is loaded.
//
// Every process-wide table of the library is built at load, never on first
// use: a table built on first use is built under a guard, and a process that
// forks while one of its threads holds that guard leaves the child a guard no
// thread will ever release, so the child's first call waits forever. Naming
// `built_at_load` in schema() instantiates it for every record whose codec is
// used, and its initializer, run at load, builds the table; schema()'s own
// static keeps the building order safe, whichever file's load-time code comes
// first. Other tables are touched at load the same way, by a constant beside
// them.
template <class T>
struct RecordCodec {
  static const RecordSchema<T>& schema() {
    static_cast<void>(&built_at_load);
    static const RecordSchema<T> schema = Codec<T>::describe();
    return schema;
  }
  static T read(const Value& value, Decoder& decoder) { return Codec<T>::schema().read(value, decoder); }
  static void write(std::string& out, const T& record) { Codec<T>::schema().write(out, record); }
  static Value to_value(const T& record) { return Codec<T>::schema().to_value(record); }
  static Value to_value(T&& record) { return Codec<T>::schema().to_value(std::move(record)); }

 private:
  inline static const bool built_at_load = (schema(), true);
};

// ---------------------------------------------------------------------------
// Enumerations: read from their upper-snake string, or from an object with one
// member named by that string whose value is null; written as that string.

template <class E>
struct EnumRow {
  E value;
  std::string_view name;          // the JSON spelling
  // The spelling in texts for people, where the type has one. Initialized
  // from a literal: GCC 12 may leave string_view's default constructor
  // undefined in a file that uses a codec before defining its describe().
  std::string_view display = "";
};

template <class E>
class EnumSchema {
 public:
  // The first row of each value gives its written names; every row's name is
  // accepted, and named in the unknown-variant message in row order.
  EnumSchema(std::initializer_list<EnumRow<E>> rows) : rows_(rows) {
    for (const EnumRow<E>& row : rows_) expected_.push_back(row.name);
  }

  const EnumRow<E>& row(E value) const {
    for (const EnumRow<E>& row : rows_) {
      if (row.value == value) return row;
    }
    return rows_.front();  // unreachable: every value has a row
  }
  std::string_view name(E value) const { return row(value).name; }
  std::string_view display_name(E value) const { return row(value).display; }

  std::optional<E> lookup(std::string_view text) const {
    for (const EnumRow<E>& row : rows_) {
      if (row.name == text) return row.value;
    }
    return std::nullopt;
  }

  E read(const Value& value, Decoder& decoder) const {
    if (const json::String* text = value.if_string()) return read_name(*text, decoder);
    if (const Object* object = value.if_object()) {
      if (object->size() != 1) {
        decoder.fail(invalid_value_message(value, "map with a single key"));
      }
      const Member& member = *object->begin();
      E result = read_name(member.key, decoder);
      if (!member.value.is_null()) {
        Decoder::Step step(decoder, 0);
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

  std::vector<EnumRow<E>> rows_;
  std::vector<std::string_view> expected_;
};

// The codec of an enumeration E whose Codec<E> provides `describe()`, the
// enumeration's rows, built once, while the library is loaded (as a record's
// table is: see RecordCodec).
template <class E>
struct EnumCodec {
  static const EnumSchema<E>& schema() {
    static_cast<void>(&built_at_load);
    static const EnumSchema<E> schema = Codec<E>::describe();
    return schema;
  }
  static E read(const Value& value, Decoder& decoder) { return Codec<E>::schema().read(value, decoder); }
  static void write(std::string& out, E value) { write_string(out, Codec<E>::schema().name(value)); }
  static Value to_value(E value) { return Value(Codec<E>::schema().name(value)); }

 private:
  inline static const bool built_at_load = (schema(), true);
};

// The JSON word of an enumeration's value, e.g. "END_TO_END_FAILED".
template <class E>
std::string_view enum_name(E value) {
  return Codec<E>::schema().name(value);
}

// The value whose JSON word is exactly `text` (same bytes, same case), or none.
template <class E>
std::optional<E> parse_enum(std::string_view text) {
  return Codec<E>::schema().lookup(text);
}

}  // namespace quorlin::json
