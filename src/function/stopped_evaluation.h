// A theory that no point the witness search tries can evaluate, because its
// enclosed evaluation (enclosure.h) fails or stops at the same call at every
// point: the search then learns how it ends from one point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "json/value.h"

namespace quorlin::function {

// The integers a count takes, from `least` to `largest`.
struct CountRange {
  std::int64_t least;
  std::int64_t largest;
};

// How the points a search tries bind the names of a pair.
class PointNames {
 public:
  // The integers the points give a count (a name read by a sum's bounds);
  // none for any other name.
  virtual std::optional<CountRange> count_range(std::string_view name) const = 0;
  // Whether the points give the function `name` values.
  virtual bool gives_values(std::string_view name) const = 0;

 protected:
  ~PointNames() = default;
};

// Whether the enclosed evaluation of `theory`, at every point, either fails
// or reaches a FunctionCall of a name the evaluator does not compute and the
// points give no values (where it stops, before the call's operands), having
// spent at most `most_units` of the allowance on the way. The way must be
// taken at every point: through operands that are always read (those of
// arithmetic and of the named functions, the condition of a branch, the
// bounds of a finite sum), the operands read before them being free of
// binders, and into the body of a sum, product, maximum or minimum only
// where its bounds, integers at every point, never make it empty. False
// wherever that is not known.
bool stops_at_every_point(const json::Value& theory, const PointNames& names, std::size_t most_units);

}  // namespace quorlin::function
