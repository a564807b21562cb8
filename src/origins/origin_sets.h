// Origin sets: duplicate-free lists of recorded source origins, combined by
// union, intersection or projection onto one file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"

namespace quorlin::origins {

// Origins without duplicates, first occurrences in order; two origins are the
// same when their compact texts are. The status depends only on whether any
// origin remains, never on the sets a set was made from.
class OriginSet {
 public:
  explicit OriginSet(json::Array origins);

  // The origins of this set that also occur in `other`, in this set's order.
  OriginSet intersection(const OriginSet& other) const;
  // The origins of this set that are objects whose "file" is a string equal
  // byte for byte to `path`.
  OriginSet project_file(std::string_view path) const;

  // {"origins": [...], "status": "COMPLETE"}, or "UNRESOLVED" when empty.
  json::Value to_json() &&;

 private:
  OriginSet() = default;
  void keep(std::size_t index, OriginSet& into) const;

  json::Array origins_;
  // The compact text of each origin, written once and kept for lookups.
  std::vector<std::string> texts_;
};

// ORIGIN_SET: the "left" and "right" origins (arrays, else empty) combined by
// "set_operation": "UNION" (also when absent or not a string),
// "INTERSECTION", or "PROJECTION" of left onto the file "path" (default "");
// any other text gives the empty, unresolved set.
json::Value origin_set_operation(const json::Value& request);

}  // namespace quorlin::origins
