// Builders that turn series descriptions into IR nodes: the truncation of a
// series process to a finite sum or product, and the general term of a power
// series. Nothing is evaluated; the given pieces are copied into fixed node
// shapes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "json/value.h"

namespace quorlin::legacy_math_semantics {

// Failures of `partial`, InvalidSemanticDocument texts.
inline constexpr std::string_view kNotBilateral = "NOT_A_BILATERAL_SERIES";
inline constexpr std::string_view kBilateralNeedsBothEnds =
    "BILATERAL_SERIES_REQUIRES_EXPLICIT_LOWER_AND_UPPER_TRUNCATION";

// Which truncation `partial` makes: one-sided, up to an explicit stop, or
// symmetric about zero from -radius through radius.
struct Truncation {
  bool symmetric = false;
  const json::Value* stop = nullptr;  // one-sided only; nullptr reads as null
  std::int64_t radius = 0;            // symmetric only
};

// The truncation of a series process (of which only "kind" and the
// "sequence"'s "index", "lower" and "term" are read):
// - symmetric: a "FiniteSum" over [-radius, radius + 1) with the convention
//   "symmetric_frequency_window", for a "BilateralInfiniteSeries" only (else
//   "NOT_A_BILATERAL_SERIES"). Both ends are exact JSON integers, also for
//   the radii -2^63 and 2^63 - 1, whose ends reach 2^63.
// - one-sided: a "FiniteProduct" for an "InfiniteProduct", else a
//   "FiniteSum", from the sequence's "lower" (in a Constant node) to the stop
//   as given; a "BilateralInfiniteSeries" fails with
//   "BILATERAL_SERIES_REQUIRES_EXPLICIT_LOWER_AND_UPPER_TRUNCATION".
// `enclosing` is the number of levels the caller's answer puts above the
// node (0 when the node is the answer); a copied value that would nest that
// answer deeper than 126 levels is refused (see placed).
json::Value partial(const json::Value* process, const Truncation& truncation, std::size_t enclosing = 0);

// coefficient * (variable - center)^index as a "Multiply" node, from the
// description's members (each copied whole, null when absent or when
// `series` is no object), the variable a "FreeVariable", the center a
// "Constant" and the index a "BoundVariable". Never fails but for depth:
// `enclosing` as for partial.
json::Value power_term(const json::Value* series, std::size_t enclosing = 0);

}  // namespace quorlin::legacy_math_semantics
