/*
 * Decides from interval ends whether a comparison must hold, cannot hold or may go either way, and
 * whether an interval stays within required bounds. Both checks need resolved records with numeric
 * ends and otherwise fall back to an undecided status. A branch answer also carries a refinement
 * of its left variable, worked out separately, so it can be present even when the status is
 * unresolved. The table at the end gives the constraint verdicts their text.
 */
#include "legacy_interval/conditions.h"

#include <optional>

#include "json/number_order.h"
#include "legacy_interval/interval_record.h"
#include "operation/kernel_operation.h"

namespace quorlin::legacy_interval {

using operation::member_or_null;

namespace {

constexpr std::string_view kFreeVariable = "FreeVariable";

enum class Relation { Greater, GreaterOrEqual, Less, LessOrEqual, Equal };

// Both spellings of each comparison, compared byte for byte.
std::optional<Relation> relation(std::string_view spelling) {
  if (spelling == ">" || spelling == "Gt") return Relation::Greater;
  if (spelling == ">=" || spelling == "GtE") return Relation::GreaterOrEqual;
  if (spelling == "<" || spelling == "Lt") return Relation::Less;
  if (spelling == "<=" || spelling == "LtE") return Relation::LessOrEqual;
  if (spelling == "==" || spelling == "Eq") return Relation::Equal;
  // Any other spelling, such as "!=" or "gt", has no relation, and branch_status then reports the
  // branch as unresolved.
  return std::nullopt;
}

// A record's two ends, when both are JSON numbers.
struct NumericEnds {
  // Both pointers borrow from the record passed to numeric_ends and must not outlive it.
  const json::Number* lower;
  const json::Number* upper;
};

std::optional<NumericEnds> numeric_ends(const json::Value& record) {
  const json::Number* lower = member_or_null(record, "lower").if_number();
  const json::Number* upper = member_or_null(record, "upper").if_number();
  if (!lower || !upper) return std::nullopt;
  return NumericEnds{lower, upper};
}

// The refinement a branch implies for its left side: [name, operator, value]
// when the left side is a free variable and the right side an exact number.
json::Value refinement(const json::Value& request, std::string_view operator_text) {
  const json::Value& left_node = member_or_null(request, "left_node");
  const json::String* op = operation::string_member(left_node, "op");
  const json::Value& right = member_or_null(request, "right");
  const json::Value& lower = member_or_null(right, "lower");
  // An exact number is a resolved record whose two ends are equal. Testing lower for being a
  // number is enough, since the equality then covers upper.
  if (!op || *op != kFreeVariable || !resolved(right) || !lower.is_number() ||
      lower != member_or_null(right, "upper")) {
    return json::Value();
  }
  // The operator keeps the request's spelling: x < 5 written with "Lt" gives ["x", "Lt", 5].
  return json::Array{member_or_null(left_node, "name"), json::Value(operator_text), lower};
}

// Proven true first, so a record whose ends are out of order, for which both
// may hold, is decided true.
std::string_view feasibility(bool proven_true, bool proven_false) {
  if (proven_true) return kBranchProvenTrue;
  if (proven_false) return kBranchProvenFalse;
  return kBranchIntervalSplit;
}

std::string_view branch_status(const json::Value& request, std::string_view operator_text) {
  const json::Value& left = member_or_null(request, "left");
  const json::Value& right = member_or_null(request, "right");
  const std::optional<NumericEnds> l = numeric_ends(left);
  const std::optional<NumericEnds> r = numeric_ends(right);
  // Also guards the dereferences below, which need all four ends.
  if (!l || !r || !resolved(left) || !resolved(right)) return kBranchFeasibilityUnresolved;
  const std::optional<Relation> chosen = relation(operator_text);
  if (!chosen) return kBranchFeasibilityUnresolved;
  switch (*chosen) {
    case Relation::Greater:
      // True when even the smallest left value beats the largest right one: [3, 5] > [1, 2]. False
      // when the largest left value does not exceed the smallest right one: [0, 2] > [2, 4].
      // Overlap such as [1, 3] against [2, 4] stays split.
      return feasibility(json::compare_numbers(*l->lower, *r->upper) > 0, json::compare_numbers(*r->lower, *l->upper) >= 0);
    case Relation::GreaterOrEqual:
      // Touching ends change sides compared with the strict case: [2, 5] >= [0, 2] is proven by 2
      // >= 2, while disproof now needs a real gap.
      return feasibility(json::compare_numbers(*l->lower, *r->upper) >= 0, json::compare_numbers(*r->lower, *l->upper) > 0);
    case Relation::Less:
      // The two "less" cases are the "greater" ones with left and right exchanged.
      return feasibility(json::compare_numbers(*r->lower, *l->upper) > 0, json::compare_numbers(*l->lower, *r->upper) >= 0);
    case Relation::LessOrEqual:
      return feasibility(json::compare_numbers(*r->lower, *l->upper) >= 0, json::compare_numbers(*l->lower, *r->upper) > 0);
    // Disproof needs disjoint ranges, in either order: [1, 2] and [3, 4] can never be equal, while
    // [1, 3] and [2, 4] share values and stay split.
    case Relation::Equal:
      // Equality is proven only for two exact points written as the same
      // JSON number: 2 and 2.0 are different values, so the branch stays split.
      return feasibility(*l->lower == *l->upper && *r->lower == *r->upper && *l->lower == *r->lower,
                         json::compare_numbers(*r->lower, *l->upper) > 0 || json::compare_numbers(*l->lower, *r->upper) > 0);
  }
  // Each listed relation returns inside the switch; this gives the function a result on the
  // remaining path.
  return kBranchFeasibilityUnresolved;
}

}  // namespace

json::Value condition(const json::Value& request) {
  const std::string_view operator_text = operation::string_member_or(request, "operator");
  return json::Object{{"refinement", refinement(request, operator_text)},
                      {"status", json::Value(branch_status(request, operator_text))}};
}

// With required bounds 0 to 10, [2, 8] is proven, [11, 12] is violated, and [8, 12] is not proven
// because part of it fits. The closed flags are not consulted.
json::Value constraint_status(const json::Value& request) {
  const json::Value& interval = member_or_null(request, "interval");
  const std::optional<NumericEnds> ends = numeric_ends(interval);
  const json::Number* required_lower = member_or_null(request, "lower").if_number();
  const json::Number* required_upper = member_or_null(request, "upper").if_number();
  // Stays in force when a bound is missing or not a number, when the interval is unresolved, and
  // when it merely overlaps the required range.
  OutputRangeConstraintStatus status = OutputRangeConstraintStatus::NotProven;
  if (ends && required_lower && required_upper && resolved(interval)) {
    // Inclusive on both sides, so an interval equal to the required range is proven.
    if (json::compare_numbers(*required_lower, *ends->lower) <= 0 && json::compare_numbers(*ends->upper, *required_upper) <= 0) {
      status = OutputRangeConstraintStatus::Proven;
    } else if (json::compare_numbers(*ends->lower, *required_upper) > 0 || json::compare_numbers(*ends->upper, *required_lower) < 0) {
      status = OutputRangeConstraintStatus::Violated;
    }
  }
  return json::Object{{"status", json::Codec<OutputRangeConstraintStatus>::to_value(status)}};
}

}  // namespace quorlin::legacy_interval

namespace quorlin::json {

EnumSchema<legacy_interval::OutputRangeConstraintStatus>
Codec<legacy_interval::OutputRangeConstraintStatus>::describe() {
  using S = legacy_interval::OutputRangeConstraintStatus;
  return {
      {S::Proven, "OUTPUT_RANGE_CONSTRAINT_PROVEN"},
      {S::Violated, "OUTPUT_RANGE_CONSTRAINT_VIOLATED"},
      {S::NotProven, "OUTPUT_RANGE_CONSTRAINT_NOT_PROVEN"},
  };
}

}  // namespace quorlin::json
