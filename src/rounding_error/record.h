// The record of a rounding-error bound: an ErrorBound (error_semantics)
// whose "parameters" say what the bound is, where the error comes from and
// how the search ended, or why no bound is given. The member names are
// these constants; the Python package reads them (_floating_point.summary),
// and its tests read a record the library answers against what it reads.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error_semantics/error_bound.h"
#include "json/value.h"
#include "rounding_error/program.h"

namespace quorlin::rounding_error {

namespace record {

// Members of "parameters".
inline constexpr std::string_view kReason = "reason";
inline constexpr std::string_view kAbsoluteBound = "absolute_bound";
inline constexpr std::string_view kRelativeBound = "relative_bound";
inline constexpr std::string_view kRelativeBasis = "relative_basis";
inline constexpr std::string_view kContributors = "contributors";
inline constexpr std::string_view kHigherOrder = "higher_order";
inline constexpr std::string_view kDischarges = "discharges";
inline constexpr std::string_view kSearch = "search";
// Present where the code branches: how each conditional's branch taken the
// other way is bounded.
inline constexpr std::string_view kBranches = "branches";
// Present where the forward enclosure of the error, rather than the Taylor
// form, gives the bound on the sub-box that sets it: how it is carried.
inline constexpr std::string_view kForwardEnclosure = "forward_enclosure";
// Members of each contributor.
inline constexpr std::string_view kOperation = "operation";
inline constexpr std::string_view kPath = "path";
inline constexpr std::string_view kLine = "line";
inline constexpr std::string_view kColumn = "column";
inline constexpr std::string_view kBound = "bound";
inline constexpr std::string_view kShare = "share";
// Members of "search".
inline constexpr std::string_view kBoxes = "boxes";
inline constexpr std::string_view kComplete = "complete";
inline constexpr std::string_view kLargestAtAPoint = "largest_at_a_point";
inline constexpr std::string_view kDiagnostic = "diagnostic";
// Members of "evidence".
inline constexpr std::string_view kKind = "kind";
inline constexpr std::string_view kRounding = "rounding";
inline constexpr std::string_view kErrorOfARounding = "error_of_a_rounding";

}  // namespace record

// What the search found, for the record of a bound given.
struct BoundFound {
  double bound = 0;
  // Infinite where the formula is not proven away from 0 on the box.
  double relative_bound = 0;
  // The largest contributors, largest first: the node and its share of the
  // bound's total on the box that gives the bound.
  std::vector<std::pair<const Node*, double>> contributors;
  double total = 0;
  double higher_order = 0;
  // The forward enclosure of the error gives the bound on the sub-box that
  // sets it; then the contributors are what it loses without each rounding,
  // listed where those parts add up to no more than it.
  bool forward = false;
  bool forward_parts_add_up = true;
  // Whether taking each rounding away fit the work one search may spend.
  bool forward_parts_in_budget = true;
  // What the bound assumes of the library functions the code calls.
  std::vector<std::string> function_assumptions;
  // How each conditional's branch taken the other way is bounded.
  std::vector<std::string> branch_arguments;
  bool has_sum = false;
  std::vector<std::string> obligations;
  unsigned long long boxes = 0;
  // Whether the searches converged: both, the absolute bound's, the
  // relative bound's (true where none was run or none is given).
  bool complete = true;
  bool absolute_complete = true;
  bool relative_complete = true;
  double largest_at_a_point = 0;
};

// The record of the bound given, over the box `ranges` states.
error_semantics::ErrorBound bound_given(BoundFound found, const json::Value& ranges);

}  // namespace quorlin::rounding_error
