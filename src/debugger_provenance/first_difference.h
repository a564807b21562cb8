// Where an implementation's IR first departs from the theory's IR, and what
// kind of departure it is. The walk compares a fixed list of attributes and a
// fixed list of child members, in a fixed order, and stops at the first
// disagreement; members outside both lists (a variable's "name", a Compare
// node's "comparison", source locations) are not compared.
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

namespace quorlin::debugger_provenance {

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

}  // namespace quorlin::debugger_provenance
