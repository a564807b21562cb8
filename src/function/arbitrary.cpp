/*
 * Gives calls of arbitrary functions repeatable values at one search point, keeping arguments that
 * cannot be told apart on one value. A call to value() is compared with those in given_, takes
 * over a group's value or draws a new one, and is recorded; functions_given() and written() report
 * from that record. Records point into group_values_ by index, so move_to() clears both together,
 * and it has to run before the calls of a new point.
 */
#include "function/arbitrary.h"
#include "function/library_functions.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "function/draw.h"
#include "function/operations.h"
#include "text/case_mapping.h"

namespace quorlin::function {

namespace {

// FNV-1a over bytes, each text ended by a zero byte so that ("ab", "c") and
// ("a", "bc") differ.
struct Fingerprint {
  std::uint64_t value = 0xcbf29ce484222325ULL;
  void add(std::string_view text) {
    for (const char c : text) step(static_cast<unsigned char>(c));
    step(0);
  }
  void add(double number) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &number, sizeof bits);
    // Bytes are taken by shifting, lowest first, so the hash does not depend on the machine's byte
    // order.
    for (int shift = 0; shift < 64; shift += 8) step(static_cast<unsigned char>(bits >> shift));
  }
  void step(unsigned char byte) {
    value ^= byte;
    value *= 0x100000001b3ULL;
  }
};

// Arguments that are the same value: equal exact values, or the same bounds
// of values not known exactly.
bool same(const FunctionArgument& a, const FunctionArgument& b) {
  // If only one side is exact, the comparison with an empty optional is false, even where the
  // bounds agree.
  if (a.exact || b.exact) return a.exact == b.exact;
  return a.lower == b.lower && a.upper == b.upper;
}

// Arguments that may be equal: equal exact values, or bounds that meet.
bool may_be_equal(const FunctionArgument& a, const FunctionArgument& b) {
  if (a.exact && b.exact) return *a.exact == *b.exact;
  // The bounds are closed: [1, 2] and [2, 3] meet at 2 and may be equal, [1, 2] and [3, 4] may
  // not.
  return a.lower <= b.upper && b.lower <= a.upper;
}

template <class Relation>
bool all_coordinates(const std::vector<FunctionArgument>& a, const std::vector<FunctionArgument>& b,
                     Relation relation) {
  // The sizes are compared first because std::equal reads as many elements of b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), relation);
}

json::Value written_argument(const FunctionArgument& argument) {
  json::Members members;
  members.reserve(3);
  if (argument.exact) members.push_back({"exact", json::Value(*argument.exact)});
  members.push_back({"lower", json::Value(json::Number::from_double(argument.lower))});
  members.push_back({"upper", json::Value(json::Number::from_double(argument.upper))});
  return json::Object::from_unsorted(std::move(members));
}

}  // namespace

bool has_meaning_of_its_own(std::string_view name) {
  const std::string lower = text::ascii_lowercase(name);
  return library_function(lower) != nullptr;
}

void ArbitraryValues::move_to(std::size_t point) {
  point_ = point;
  given_.clear();
  group_values_.clear();
}

std::optional<json::Number> ArbitraryValues::value(std::string_view name,
                                                   const std::vector<FunctionArgument>& arguments) {
  // The groups of the arguments given so far that may equal these.
  std::vector<std::size_t> groups;
  for (const Given& given : given_) {
    if (given.function != name || !all_coordinates(given.arguments, arguments, may_be_equal)) continue;
    // A repeated call needs no conflict check and no second record: a call recorded since that
    // overlaps it had to join its group.
    if (all_coordinates(given.arguments, arguments, same)) return json::Number::from_double(group_values_[given.group]);
    groups.push_back(given.group);
  }
  // The index a newly drawn value will get, so it is read before the push_back below.
  std::size_t group = group_values_.size();
  if (groups.empty()) {
    Fingerprint fingerprint;
    fingerprint.add(name);
    for (const FunctionArgument& argument : arguments) {
      if (argument.exact) {
        fingerprint.add(*argument.exact);
      } else {
        fingerprint.add(argument.lower);
        fingerprint.add(argument.upper);
      }
    }
    group_values_.push_back(odd_sixteenth(draw(point_, fingerprint.value, arguments.size())));
  } else {
    group = groups.front();
    const double shared = group_values_[group];
    for (const std::size_t other : groups) {
      // If f drew 0.3125 on [1, 2] and -1.0625 on [3, 4], a call on [1, 4] meets both and gets
      // none. It returns before anything is recorded or merged, so later calls are unaffected.
      if (group_values_[other] != shared) return std::nullopt;
    }
    // The groups met are now one: arguments that may equal any of them take
    // their one value.
    for (Given& given : given_) {
      // Values of groups merged away stay in group_values_, which keeps the other indices valid.
      if (std::find(groups.begin(), groups.end(), given.group) != groups.end()) given.group = group;
    }
  }
  given_.push_back(Given{std::string(name), arguments, group});
  return json::Number::from_double(group_values_[group]);
}

std::vector<std::string> ArbitraryValues::functions_given() const {
  std::vector<std::string> names;
  for (const Given& given : given_) names.push_back(given.function);
  std::sort(names.begin(), names.end());
  // unique drops only neighbouring repeats, hence the sort before it.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

json::Value ArbitraryValues::written() const {
  json::Array values;
  values.reserve(given_.size());
  for (const Given& given : given_) {
    json::Array arguments;
    arguments.reserve(given.arguments.size());
    for (const FunctionArgument& argument : given.arguments) arguments.push_back(written_argument(argument));
    json::Members entry;
    entry.reserve(3);
    entry.push_back({"arguments", json::Value(std::move(arguments))});
    entry.push_back({"function", json::Value(given.function)});
    entry.push_back({"value", json::Value(json::Number::from_double(group_values_[given.group]))});
    values.push_back(json::Object::from_unsorted(std::move(entry)));
  }
  return json::Value(std::move(values));
}

}  // namespace quorlin::function
