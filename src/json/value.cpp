/*
 * Implements the JSON number, object and value types along with deep copies and a depth count. An
 * object is a vector of members in strictly ascending key order, and lookup, insertion, removal
 * and comparison all lean on that order. Values switch on their kind to copy, compare or destroy
 * the one part that is alive. Copies into an arena rebuild a tree bottom-up, so each container is
 * complete before its parent receives it.
 */
#include "json/value.h"

#include <algorithm>
#include <limits>
#include <memory_resource>
#include <numeric>

#include "memory/context_memory.h"

namespace quorlin::json {

Number Number::from_unsigned(std::uint64_t value) {
  Number n;
  n.kind_ = NumberKind::Unsigned;
  n.unsigned_ = value;
  return n;
}

Number Number::from_signed(std::int64_t value) {
  // Non-negative values are stored as Unsigned, so an integer has one form whichever function made
  // it: from_signed(5) equals from_unsigned(5), though equality compares kinds first.
  if (value >= 0) return from_unsigned(static_cast<std::uint64_t>(value));
  Number n;
  n.kind_ = NumberKind::Negative;
  n.signed_ = value;
  return n;
}

Number Number::from_double(double value) {
  Number n;
  n.kind_ = NumberKind::Double;
  n.double_ = value;
  return n;
}

double Number::to_double() const {
  switch (kind_) {
    // Integers beyond 2^53 may be rounded here, as a double has 53 bits of precision.
    case NumberKind::Unsigned: return static_cast<double>(unsigned_);
    case NumberKind::Negative: return static_cast<double>(signed_);
    case NumberKind::Double: return double_;
  }
  return double_;
}

bool operator==(const Number& a, const Number& b) {
  // Kinds must match before values are looked at, so the integer 1 and the double 1.0 are unequal.
  if (a.kind_ != b.kind_) return false;
  switch (a.kind_) {
    case NumberKind::Unsigned: return a.unsigned_ == b.unsigned_;
    case NumberKind::Negative: return a.signed_ == b.signed_;
    case NumberKind::Double: return a.double_ == b.double_;  // 0.0 == -0.0
  }
  return false;
}

namespace {

// Up to 8 members are compared one after another; from 9 on, find uses a binary search.
constexpr std::size_t kMembersScannedInTurn = 8;

bool key_less(const Member& member, std::string_view key) {
  return key_before(member.key, key);
}

}  // namespace

Object::Object(std::initializer_list<Member> members)
    : Object(from_unsorted(Members(members))) {}

const Value* Object::find(std::string_view key) const {
  // Most nodes hold a handful of members: looking at each costs less than
  // ordering keys, and a key of another length is passed over at once.
  if (members_.size() <= kMembersScannedInTurn) {
    for (const Member& member : members_) {
      if (member.key.size() == key.size() && std::string_view(member.key) == key) return &member.value;
    }
    return nullptr;
  }
  // The search yields the first member whose key is not before the one sought, which may be a
  // different key or the end, hence both checks.
  auto it = std::lower_bound(members_.begin(), members_.end(), key, key_less);
  if (it == members_.end() || it->key != key) return nullptr;
  return &it->value;
}

const String* Object::find_string(std::string_view key) const {
  const Value* value = find(key);
  return value ? value->if_string() : nullptr;
}

Value* Object::find(std::string_view key) {
  return const_cast<Value*>(static_cast<const Object*>(this)->find(key));
}

// Inserts at the place the search gives, which keeps the order without sorting again. A key
// already present keeps its member and only the value changes. The reference returned points into
// the vector, so a later insertion or removal can invalidate it.
Value& Object::insert_or_assign(String key, Value value) {
  auto it = std::lower_bound(members_.begin(), members_.end(), key, key_less);
  if (it != members_.end() && it->key == key) {
    it->value = std::move(value);
    return it->value;
  }
  return members_.insert(it, Member{std::move(key), std::move(value)})->value;
}

Value& Object::operator[](std::string_view key) {
  if (Value* found = find(key)) return *found;
  return insert_or_assign(String(key), Value());
}

bool Object::erase(std::string_view key) {
  auto it = std::lower_bound(members_.begin(), members_.end(), key, key_less);
  if (it == members_.end() || it->key != key) return false;
  members_.erase(it);
  return true;
}

// Turns members in any order into an object, the last of a repeated key winning. When asked,
// positions[i] receives the index in the object of input member i. For keys b, a, b the order
// becomes 1, 0, 2, the object holds a and b with the third member's value, and positions are 1, 0,
// 1.
Object Object::from_unsorted(Members members, std::vector<std::size_t>* positions) {
  Object object;
  if (positions) positions->resize(members.size());
  // Looks for a neighbour pair that is not strictly ascending. Equal keys count as such a pair, so
  // input passing this test needs neither sorting nor merging and is taken over whole.
  if (std::adjacent_find(members.begin(), members.end(), [](const Member& a, const Member& b) {
        return !key_before(a.key, b.key);
      }) == members.end()) {
    if (positions) std::iota(positions->begin(), positions->end(), std::size_t{0});
    object.members_ = std::move(members);
    return object;
  }
  // A stable sort keeps repeated keys in their original order, so keeping the
  // last of each run keeps the member that came last.
  std::pmr::vector<std::size_t> order(members.size(), memory::call_resource());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return key_before(members[a].key, members[b].key); });
  // Sharing the input's allocator keeps members of an arena tree in that arena.
  Members unique(members.get_allocator());
  unique.reserve(members.size());
  for (std::size_t index : order) {
    Member& member = members[index];
    if (!unique.empty() && unique.back().key == member.key) {
      unique.back().value = std::move(member.value);
    } else {
      unique.push_back(std::move(member));
    }
    // A merged repeat gets the index of the member it was merged into, since that is still the
    // last one.
    if (positions) (*positions)[index] = unique.size() - 1;
  }
  object.members_ = std::move(unique);
  return object;
}

// Comparing member by member suffices because both sides are sorted: objects built in different
// key orders still compare equal.
bool operator==(const Object& a, const Object& b) { return a.members_ == b.members_; }

namespace {
const Value kNull;
}  // namespace

const Value& SharedValue::null_value() noexcept { return kNull; }

const Value* Value::get(std::string_view key) const {
  const Object* object = if_object();
  return object ? object->find(key) : nullptr;
}

// The part named by the kind is constructed in place with placement new, since no union member is
// alive yet to assign to. Arrays and objects copy their contents recursively.
Value::Value(const Value& other) : kind_(other.kind_) {
  switch (other.kind_) {
    case Kind::Null: break;
    case Kind::Boolean: boolean_ = other.boolean_; break;
    case Kind::Number: new (&number_) Number(other.number_); break;
    case Kind::String: new (&string_) String(other.string_); break;
    case Kind::Array: new (&array_) Array(other.array_); break;
    case Kind::Object: new (&object_) Object(other.object_); break;
  }
}

// Must be called only for an array or object, as whatever is not an array is treated as an object.
// With a nonzero sealed_holds_, that many holds go back to the arena in one step and the
// container's destructor is not run, so its parts are not visited; otherwise the destructor
// releases them one by one.
void Value::destroy_container() noexcept {
  if (kind_ == Kind::Array) {
    if (sealed_holds_ != 0) {
      array_.get_allocator().arena()->release(sealed_holds_);
    } else {
      array_.~Array();
    }
  } else if (sealed_holds_ != 0) {
    object_.arena()->release(sealed_holds_);
  } else {
    object_.~Object();
  }
}

// Either side may be a part of the other (a value assigned one of its own
// members, or a member assigned its container), so the source is copied or
// moved aside before this value's own parts are destroyed.
Value& Value::operator=(const Value& other) {
  if (this != &other) {
    Value copy(other);
    reset();
    take(copy);
  }
  return *this;
}

Value& Value::replace_container(Value&& other) noexcept {
  // Read before reset() and take() change it, for the comparison at the end.
  const Kind previous = kind_;
  Value moved(std::move(other));
  reset();
  take(moved);
  // A reference to the container this value held, taken through a mutable
  // accessor before, now names the one moved here, so its parts may be
  // changed or moved out unseen.
  if (kind_ == previous) unseal();
  return *this;
}

bool operator==(const Value& a, const Value& b) {
  if (a.kind_ != b.kind_) return false;
  switch (a.kind_) {
    case Kind::Null: return true;
    case Kind::Boolean: return a.boolean_ == b.boolean_;
    case Kind::Number: return a.number_ == b.number_;
    case Kind::String: return a.string_ == b.string_;
    case Kind::Array: return a.array_ == b.array_;
    case Kind::Object: return a.object_ == b.object_;
  }
  return false;
}

// Gives the integer only when it fits: a null pointer, a value that is not a number, an unsigned
// number above 9223372036854775807 and every double, even 3.0, give nullopt.
std::optional<std::int64_t> signed_64(const Value* value) {
  const Number* number = value ? value->if_number() : nullptr;
  if (!number) return std::nullopt;
  switch (number->kind()) {
    case NumberKind::Unsigned:
      if (number->as_unsigned() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::nullopt;
      }
      return static_cast<std::int64_t>(number->as_unsigned());
    case NumberKind::Negative:
      return number->as_negative();
    case NumberKind::Double:
      break;
  }
  return std::nullopt;
}

// Recurses once per nesting level, placing containers and long strings in the arena, which must be
// open.
Value copy_into(const Value& value, TreeArena& arena) {
  if (const Array* elements = value.if_array()) {
    Array copy{TreeAllocator<Value>(&arena)};
    copy.reserve(elements->size());
    for (const Value& element : *elements) copy.push_back(copy_into(element, arena));
    return copy;
  }
  if (const Object* object = value.if_object()) {
    Members members{TreeAllocator<Member>(&arena)};
    members.reserve(object->size());
    for (const Member& member : *object) {
      // Passing the key's own size as the readable count promises nothing beyond its end, so the
      // copy reads exactly those bytes.
      members.push_back(Member{String::in_arena(member.key, arena, member.key.size()), copy_into(member.value, arena)});
    }
    // The source members are already in order, so this takes the path without a sort.
    return Object::from_unsorted(std::move(members));
  }
  if (const String* text = value.if_string()) return String::in_arena(*text, arena, text->size());
  return value;
}

Value handed_back_copy(const Value& value) {
  // Scalars and strings, and any value when there is no lending memory, take the ordinary copy.
  if ((!value.is_array() && !value.is_object()) || memory::lending_memory() == nullptr) return value;
  // Later blocks double, so a large copy takes a few.
  constexpr std::size_t kFirstBlock = 4096;
  BuildingArena arena(kFirstBlock);
  return copy_into(value, *arena);
}

// Counts container levels: 0 for a scalar, 1 for [], 3 for [1, {"a": []}]. An explicit stack
// replaces recursion, so deep nesting does not use up the call stack.
std::size_t nesting_depth(const Value& value) {
  if (!value.is_array() && !value.is_object()) return 0;
  // Only containers wait on the stack: the scalars, most of a large tree, are
  // read where they lie and never pushed.
  std::size_t deepest = 0;
  std::pmr::vector<std::pair<const Value*, std::size_t>> pending(memory::call_resource());
  pending.emplace_back(&value, 1);
  const auto visit = [&](const Value& part, std::size_t depth) {
    if (part.is_array() || part.is_object()) pending.emplace_back(&part, depth + 1);
  };
  while (!pending.empty()) {
    // Copied out of the vector, because the entry is popped at once and visit may then reuse or
    // move its storage.
    auto [current, depth] = pending.back();
    pending.pop_back();
    deepest = std::max(deepest, depth);
    if (const Array* array = current->if_array()) {
      for (const Value& element : *array) visit(element, depth);
    } else {
      for (const Member& member : current->as_object()) visit(member.value, depth);
    }
  }
  return deepest;
}

}  // namespace quorlin::json
