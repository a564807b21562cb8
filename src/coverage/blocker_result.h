// What every coverage-blocker action shares: the member lookup of the flat
// request, the two answers every action can give (a construct rebuilt in full,
// or one left unresolved with the facts it lacks) and the classes of opaque
// operations.
#pragma once

#include <string_view>
#include <vector>

#include "coverage/coverage_level.h"
#include "json/record.h"
#include "json/value.h"

namespace quorlin::coverage {

// Member names of a CoverageBlockerResult and of its evidence and open entries.
namespace result_member {
inline constexpr std::string_view evidence = "evidence";
inline constexpr std::string_view semantic_object = "semantic_object";
inline constexpr std::string_view status = "status";
inline constexpr std::string_view unresolved = "unresolved";
inline constexpr std::string_view kind = "kind";
inline constexpr std::string_view source = "source";
inline constexpr std::string_view verified = "verified";
inline constexpr std::string_view code = "code";
inline constexpr std::string_view missing = "missing";
}  // namespace result_member

// The kinds of evidence an answer cites.
inline constexpr std::string_view kFormallyDerived = "FORMALLY_DERIVED";
inline constexpr std::string_view kUserDeclared = "USER_DECLARED";

// What the result budget calls these actions in its refusal.
inline constexpr std::string_view kBudgetOperation = "coverage blocker";

// The refusal prefix of a request member that is absent (null counts as
// present): "coverage request missing {member}".
inline constexpr std::string_view kMissingMember = "coverage request missing ";

// The answer for a construct rebuilt in full: `node`, one formally derived
// evidence entry naming `source`, status "FULL_RECONSTRUCTION", nothing open.
json::Value full(json::Value node, std::string_view source);

// The answer for a construct that could not be rebuilt: no evidence, no node,
// status "UNRESOLVED" and one open entry with `code` and the `missing` facts.
json::Value unresolved(std::string_view code, const std::vector<std::string_view>& missing);

// A CoverageBlockerResult from its parts.
json::Value blocker_result(json::Array evidence, json::Value node, CoverageLevel level, json::Array open);

// The class of an opaque library operation.
enum class OpaqueKind {
  ValueTransform,
  ShapeTransform,
  Control,
  Effect,
  External,
};

}  // namespace quorlin::coverage

namespace quorlin::json {

template <>
struct Codec<coverage::OpaqueKind> : EnumCodec<coverage::OpaqueKind> {
  static EnumSchema<coverage::OpaqueKind> describe();
};

}  // namespace quorlin::json
