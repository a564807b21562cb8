// Sets of JSON values under JSON equality: values of one kind only, integers
// and doubles apart (1 is not 1.0), doubles compared as numbers (0.0 is
// -0.0), texts byte for byte, arrays element by element, objects member by
// member whatever the order they were written in.
#pragma once

#include <functional>
#include <set>
#include <string>

#include "json/equality_key.h"
#include "json/value.h"

namespace quorlin::legacy_math_semantics {

// Membership by json::equality_key. The keys are kept ordered rather than hashed,
// so n insertions and lookups cost O(n log n) comparisons of keys whatever
// values a caller chooses; a hash table's collisions could be provoked.
class ValueSet {
 public:
  // Adds the value; false when an equal one is already in the set.
  bool insert(const json::Value& value) { return keys_.insert(json::equality_key(value)).second; }
  bool contains(const json::Value& value) const { return keys_.contains(json::equality_key(value)); }

 private:
  std::set<std::string, std::less<>> keys_;
};

}  // namespace quorlin::legacy_math_semantics
