// The project roots that outputs belong to.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "json/value.h"

namespace quorlin::origins {

// The root named for an output no root claims.
inline constexpr std::string_view kUnknownRoot = "root:unknown";

// The roots of one project, indexed by output id for repeated lookups. An
// output belongs to the first of the project's "roots" whose "outputs" list
// an element with its "output_id": that root's "root_id" when it is a string,
// else "root:unknown". Roots and outputs of other JSON types are skipped.
class OutputRoots {
 public:
  explicit OutputRoots(const json::Value& project);
  std::string_view root_of(std::string_view output_id) const;

 private:
  std::unordered_map<std::string_view, std::string_view> roots_;
};

}  // namespace quorlin::origins
