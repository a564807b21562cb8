// Where an implementation's IR first departs from the theory's IR, and what
// kind of departure it is. At every pair of nodes the walk compares a fixed
// list of attributes and a fixed list of child members, in a fixed order,
// and then every other member that carries meaning (a variable's "name", a
// Compare node's "comparison", an elementary function's "argument", a
// Piecewise node's "cases"), in ascending byte order of the member names; it
// stops at the first disagreement. Bookkeeping members (those semantic_clean
// drops: source spans, "argument_spans", "canonical_name", ...) are never
// compared, and bound names are compared up to a consistent renaming: no
// difference means the two sides are equal up to those members and the
// names of their bound variables.
//
// Equality throughout is JSON value equality (json::Value's operator==): the
// same type and contents, objects whatever their member order, an integer
// never equal to a double (2 and 2.0 differ), 0.0 equal to -0.0.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "json/value.h"

namespace quorlin::debugger {

// One place where two sides disagree: the theory side ("expected") and the
// implementation side ("actual") there, the member names and array positions
// leading to it, the child-list name through which it was reached (null at the
// roots), the kind, and whether the difference is mathematical rather than one
// of numeric representation.
struct DivergenceCandidate {
  std::string type;
  json::Value expected;
  json::Value actual;
  json::Array path;
  json::Value role;
  bool mathematical = true;
  json::Array boundary_inputs;
};

// Kind words of a difference between theory and implementation.
inline constexpr std::string_view kOperatorMismatch = "OPERATOR_MISMATCH";
inline constexpr std::string_view kReductionMismatch = "REDUCTION_MISMATCH";
inline constexpr std::string_view kApproximationFamilyMismatch = "APPROXIMATION_FAMILY_MISMATCH";
inline constexpr std::string_view kCastMismatch = "CAST_MISMATCH";
inline constexpr std::string_view kConstantMismatch = "CONSTANT_MISMATCH";
inline constexpr std::string_view kAxisMismatch = "AXIS_MISMATCH";
inline constexpr std::string_view kDimensionMismatch = "DIMENSION_MISMATCH";
inline constexpr std::string_view kShapeMismatch = "SHAPE_MISMATCH";
inline constexpr std::string_view kDtypeMismatch = "DTYPE_MISMATCH";
inline constexpr std::string_view kIndexMismatch = "INDEX_MISMATCH";
inline constexpr std::string_view kBranchConditionMismatch = "BRANCH_CONDITION_MISMATCH";
inline constexpr std::string_view kUnknownSemanticDivergence = "UNKNOWN_SEMANTIC_DIVERGENCE";

// The first place where `actual` departs from `expected`, or none. The walk
// starts at the two roots with an empty path and no role.
//
// A member outside both lists is compared as a child when it holds an
// object or an array on either side (so a difference inside it is reported
// at the deepest node where it lies), and otherwise as an attribute: two
// values that differ give an UNKNOWN_SEMANTIC_DIVERGENCE attribute record.
// "bound_index", "variable" and "bound_variable" holding a string bind that
// name in their node's members other than its bounds and the value a fold
// or reduction starts from (as canonical form reads them); a BoundVariable's "name" on one side means the same as the
// other side's when the innermost binders of the two names are the two
// nodes being compared with each other, or when neither is bound and the
// spellings agree.
std::optional<DivergenceCandidate> first_difference(const json::Value& expected, const json::Value& actual);

// The kind of a difference between two whole nodes reached through `role`
// (nullptr at the roots), and whether it is mathematical: only a cast is not.
std::pair<std::string_view, bool> divergence_kind(const json::Value& expected, const json::Value& actual,
                                                  std::optional<std::string_view> role);

// A copy of `value` without source locations and bookkeeping members, at
// every depth.
json::Value semantic_clean(const json::Value& value);

// The compact text of semantic_clean(value): two values have the same
// signature exactly when they differ only in those members.
std::string semantic_signature(const json::Value& value);

}  // namespace quorlin::debugger
