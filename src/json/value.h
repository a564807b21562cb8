// JSON values: the one tree every request, record and result passes through.
//
// Numbers keep three representations apart: a non-negative integer (u64), a
// negative integer (i64, always < 0) and a finite double. Objects hold their
// members sorted by key in ascending byte order with unique keys, so every
// object is written in that order and compares as a set of members.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <new>
#include <variant>
#include <vector>

#include "json/arena.h"
#include "json/string.h"

namespace quorlin::json {

class Value;
struct Member;
struct ParsedTree;

// Arrays and member lists use the heap unless the reader placed them in a
// parsed tree's arena (json/arena.h); either way they behave as vectors.
using Array = std::vector<Value, TreeAllocator<Value>>;
using Members = std::vector<Member, TreeAllocator<Member>>;

enum class Kind { Null, Boolean, Number, String, Array, Object };
enum class NumberKind { Unsigned, Negative, Double };

// A JSON number in one of three representations. Negative integers are stored
// as Negative only; a non-negative integer is always Unsigned.
class Number {
 public:
  Number() = default;
  static Number from_unsigned(std::uint64_t value);
  static Number from_signed(std::int64_t value);
  static Number from_double(double value);

  NumberKind kind() const { return kind_; }
  bool is_integer() const { return kind_ != NumberKind::Double; }
  std::uint64_t as_unsigned() const { return unsigned_; }
  std::int64_t as_negative() const { return signed_; }
  double as_double_exact() const { return double_; }
  // The value converted to the nearest double, whatever its representation.
  double to_double() const;

  friend bool operator==(const Number& a, const Number& b);

 private:
  NumberKind kind_ = NumberKind::Unsigned;
  std::uint64_t unsigned_ = 0;
  std::int64_t signed_ = 0;
  double double_ = 0.0;
};

// Members sorted by key (ascending byte order), keys unique.
class Object {
 public:
  // The special members are defined below Member: a vector of an incomplete
  // type may be declared but not yet copied or destroyed, and clang checks
  // this where the definitions stand.
  Object();
  Object(const Object& other);
  Object(Object&& other) noexcept;
  Object& operator=(const Object& other);
  Object& operator=(Object&& other) noexcept;
  ~Object();
  Object(std::initializer_list<Member> members);

  std::size_t size() const;
  bool empty() const;
  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  // The member's text, or nullptr when the key is absent or holds no string.
  const String* find_string(std::string_view key) const;
  // Inserts or replaces the member named key.
  Value& insert_or_assign(String key, Value value);
  // The member named key, inserted as null when absent.
  Value& operator[](std::string_view key);
  bool erase(std::string_view key);

  Members::const_iterator begin() const;
  Members::const_iterator end() const;
  Members::iterator begin();
  Members::iterator end();

  // Builds an object from members in any order; of repeated keys the last one
  // wins. Used by the reader, which collects members in text order. When
  // `positions` is given, it receives for each given member the position in
  // the object of the member its key names.
  static Object from_unsorted(Members members, std::vector<std::size_t>* positions = nullptr);

  // The arena of the member list, or nullptr when it is on the heap.
  TreeArena* arena() const noexcept { return members_.get_allocator().arena(); }

  friend bool operator==(const Object& a, const Object& b);

 private:
  friend struct ParsedTree;

  Members members_;
};

class Value {
 public:
  Value() noexcept {}
  Value(std::nullptr_t) noexcept {}
  Value(bool value) noexcept : kind_(Kind::Boolean) { boolean_ = value; }
  Value(int value) noexcept : Value(Number::from_signed(value)) {}
  Value(long value) noexcept : Value(Number::from_signed(value)) {}
  Value(long long value) noexcept : Value(Number::from_signed(value)) {}
  Value(unsigned value) noexcept : Value(Number::from_unsigned(value)) {}
  Value(unsigned long value) noexcept : Value(Number::from_unsigned(value)) {}
  Value(unsigned long long value) noexcept : Value(Number::from_unsigned(value)) {}
  Value(double value) noexcept : Value(Number::from_double(value)) {}
  Value(Number number) noexcept : kind_(Kind::Number) { new (&number_) Number(number); }
  Value(String value) noexcept : kind_(Kind::String) { new (&string_) String(std::move(value)); }
  Value(std::string_view value) : Value(String(value)) {}
  Value(const std::string& value) : Value(String(value)) {}
  Value(const char* value) : Value(String(value)) {}
  Value(Array value) noexcept : kind_(Kind::Array) { new (&array_) Array(std::move(value)); }
  Value(Object value) noexcept : kind_(Kind::Object) { new (&object_) Object(std::move(value)); }

  Value(const Value& other);
  Value(Value&& other) noexcept { take(other); }
  Value& operator=(const Value& other);
  Value& operator=(Value&& other) noexcept {
    if (this == &other) return *this;
    if (kind_ == Kind::Array || kind_ == Kind::Object) return replace_container(std::move(other));
    // Nothing of other can lie inside a value that holds no parts.
    reset();
    take(other);
    return *this;
  }
  ~Value() { reset(); }

  Kind kind() const { return kind_; }
  bool is_null() const { return kind() == Kind::Null; }
  bool is_bool() const { return kind() == Kind::Boolean; }
  bool is_number() const { return kind() == Kind::Number; }
  bool is_string() const { return kind() == Kind::String; }
  bool is_array() const { return kind() == Kind::Array; }
  bool is_object() const { return kind() == Kind::Object; }
  bool is_integer() const { return is_number() && as_number().is_integer(); }
  bool is_double() const { return is_number() && !as_number().is_integer(); }

  // Accessors; calling one on a value of another kind is a programming error
  // (std::bad_variant_access), never an input error.
  bool as_bool() const { return expect(Kind::Boolean), boolean_; }
  const Number& as_number() const { return expect(Kind::Number), number_; }
  const String& as_string() const { return expect(Kind::String), string_; }
  const Array& as_array() const { return expect(Kind::Array), array_; }
  Array& as_array() { return expect(Kind::Array), unseal(), array_; }
  const Object& as_object() const { return expect(Kind::Object), object_; }
  Object& as_object() { return expect(Kind::Object), unseal(), object_; }

  // Checked lookups that return nullptr when the value is not of that kind.
  const String* if_string() const { return kind_ == Kind::String ? &string_ : nullptr; }
  const Array* if_array() const { return kind_ == Kind::Array ? &array_ : nullptr; }
  const Object* if_object() const { return kind_ == Kind::Object ? &object_ : nullptr; }
  Object* if_object() { return kind_ == Kind::Object ? (unseal(), &object_) : nullptr; }
  const Number* if_number() const { return kind_ == Kind::Number ? &number_ : nullptr; }

  // Member of an object, or nullptr when this is no object or lacks the key.
  const Value* get(std::string_view key) const;

  friend bool operator==(const Value& a, const Value& b);

 private:
  friend struct ParsedTree;

  void expect(Kind kind) const {
    if (kind_ != kind) [[unlikely]] throw std::bad_variant_access();
  }
  // Through a mutable reference a part may be changed or moved out, so the
  // container is no longer known to be as read.
  void unseal() noexcept { sealed_holds_ = 0; }
  // Leaves this value null, its own parts destroyed. A sealed container is
  // freed by letting go of all the holds on its arena at once, without
  // visiting its parts: none of them owns anything else.
  // Scalars and strings, the most of any tree, are let go of inline.
  void reset() noexcept {
    if (kind_ == Kind::String) {
      string_.~String();
    } else if (kind_ == Kind::Array || kind_ == Kind::Object) {
      destroy_container();
    }
    kind_ = Kind::Null;
    sealed_holds_ = 0;
  }
  void destroy_container() noexcept;
  // Move assignment to a value that holds an array or object.
  Value& replace_container(Value&& other) noexcept;
  // Moves other's content into this null value, leaving other null. Inline:
  // the reader moves every value it reads at least once.
  void take(Value& other) noexcept {
    switch (other.kind_) {
      case Kind::Null: break;
      case Kind::Boolean: boolean_ = other.boolean_; break;
      case Kind::Number: new (&number_) Number(other.number_); break;
      case Kind::String:
        new (&string_) String(std::move(other.string_));
        other.string_.~String();
        break;
      // A moved-from container is empty but may still hold its arena. The
      // holds of the parts moved here, and with them the seal, come along.
      case Kind::Array:
        new (&array_) Array(std::move(other.array_));
        other.array_.~Array();
        break;
      case Kind::Object:
        new (&object_) Object(std::move(other.object_));
        other.object_.~Object();
        break;
    }
    kind_ = other.kind_;
    sealed_holds_ = other.sealed_holds_;
    other.kind_ = Kind::Null;
    other.sealed_holds_ = 0;
  }

  Kind kind_ = Kind::Null;
  // Non-zero for a container the reader built whose parts all lie in its
  // arena, unchanged since: the number of holds on the arena that the
  // container and its parts (containers and long strings) have between them.
  std::uint32_t sealed_holds_ = 0;
  union {
    bool boolean_;
    Number number_;
    String string_;
    Array array_;
    Object object_;
  };
};

struct Member {
  String key;
  Value value;
  friend bool operator==(const Member& a, const Member& b) = default;
};

// Whether key a sorts before key b in ascending byte order, the order of every
// object's members. Most keys differ in their first byte, which settles the
// order without comparing the whole texts.
inline bool key_before(std::string_view a, std::string_view b) {
  if (!a.empty() && !b.empty() && a.front() != b.front()) {
    return static_cast<unsigned char>(a.front()) < static_cast<unsigned char>(b.front());
  }
  return a < b;
}

inline Object::Object() = default;
inline Object::Object(const Object& other) = default;
inline Object::Object(Object&& other) noexcept = default;
inline Object& Object::operator=(const Object& other) = default;
inline Object& Object::operator=(Object&& other) noexcept = default;
inline Object::~Object() = default;

// Defined here so that walks over a tree's members call nothing per object.
inline std::size_t Object::size() const { return members_.size(); }
inline bool Object::empty() const { return members_.empty(); }
inline Members::const_iterator Object::begin() const { return members_.begin(); }
inline Members::const_iterator Object::end() const { return members_.end(); }
inline Members::iterator Object::begin() { return members_.begin(); }
inline Members::iterator Object::end() { return members_.end(); }

// A value that several owners hold and none changes: a copy costs a count,
// not a tree. A formula's IR is held so by the formula and by every result
// and result side that carries it. Empty, it reads as null.
class SharedValue {
 public:
  SharedValue() noexcept = default;
  SharedValue(Value value) : value_(std::make_shared<const Value>(std::move(value))) {}
  explicit SharedValue(std::shared_ptr<const Value> value) noexcept : value_(std::move(value)) {}

  const Value& operator*() const noexcept { return value_ ? *value_ : null_value(); }
  const Value* operator->() const noexcept { return &**this; }

 private:
  static const Value& null_value() noexcept;

  std::shared_ptr<const Value> value_;
};

// The depth policy of the library: no value it holds nests arrays and objects
// more than kMaxDepth levels deep. The reader refuses deeper text, and every
// part of the library that builds values from its inputs (the TeX parser,
// substitution) refuses to build deeper ones, so every walk over a value
// recurses at most about this far. Texts that wrap such a value in a record
// (a verification result around a formula's IR) nest a few levels deeper and
// may exceed what the reader accepts back.
inline constexpr std::size_t kMaxDepth = 127;

// The value of a JSON integer in the signed 64-bit range; none for a double,
// a larger integer, anything that is no number, or no value at all.
std::optional<std::int64_t> signed_64(const Value* value);

// A copy of `value` whose containers and long texts lie in `arena`, which
// must be open.
Value copy_into(const Value& value, TreeArena& arena);

// A copy of `value` for a tree that a call may hand back: where the call
// lends the blocks of such trees (memory::lending_memory()), a container is
// copied into an arena of its own on those blocks, as a tree read from text
// is, so the copy's pages come back to the context when it goes; anywhere
// else, and for a scalar, an ordinary copy.
Value handed_back_copy(const Value& value);

// Levels of arrays and objects: 0 for a scalar, 1 for [] or [1], 2 for [[1]].
// Computed without recursion, so any value may be measured.
std::size_t nesting_depth(const Value& value);

}  // namespace quorlin::json
