// How the transformation actions read request members: an absent member,
// or a member of a value that is no object, reads as null.
#pragma once

#include <string_view>

#include "json/value.h"

namespace quorlin::legacy_transformations {

inline const json::Value& member(const json::Value& value, std::string_view name) {
  static const json::Value missing;
  const json::Value* found = value.get(name);
  return found ? *found : missing;
}

}  // namespace quorlin::legacy_transformations
