#include "legacy_math_semantics/convergence.h"

#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>

#include "ir/vocabulary.h"
#include "legacy_math_semantics/function_contracts.h"
#include "legacy_math_semantics/nodes.h"
#include "legacy_math_semantics/placement.h"

namespace quorlin::legacy_math_semantics {

namespace {

using nodes::call;
using nodes::constant;
using nodes::is_text;
using nodes::member;
using nodes::named;
using nodes::node_of_two;

constexpr std::string_view kConvergent = "CONVERGENCE_CERTIFIED";
constexpr std::string_view kDivergent = "DIVERGENCE_CERTIFIED";
constexpr std::string_view kOpen = "CONVERGENCE_UNRESOLVED";

constexpr std::string_view kPSeriesTest = "P_SERIES";
constexpr std::string_view kLeibnizTest = "LEIBNIZ";
constexpr std::string_view kGeometricTermTest = "GEOMETRIC_TERM_TEST";
constexpr std::string_view kTermTest = "TERM_TEST";
constexpr std::string_view kNoTest = "NO_APPLICABLE_SAFE_TEST";

constexpr std::string_view kGeometric = "geometric";
constexpr std::string_view kAlternating = "alternating";
constexpr std::string_view kPSeries = "p_series";

constexpr std::string_view kPAbove1 = "p > 1";
constexpr std::string_view kPAtMost1 = "p <= 1";
constexpr std::string_view kNonincreasing = "terms_nonincreasing";
constexpr std::string_view kTendToZero = "terms_tend_to_zero";
constexpr std::string_view kRatioBelow1 = "abs(r) < 1";
constexpr std::string_view kRatioAtLeast1 = "abs(r) >= 1";
constexpr std::string_view kNonzeroTerm = "term does not tend to zero";

constexpr std::string_view kNextTermMagnitude = "NextTermMagnitude";
constexpr std::string_view kAbs = "abs";

// The ratio sits in abs(R) in both the numerator's power and the
// denominator's difference: verdict, Divide, its args, Power or Subtract, its
// args, FunctionCall, its args.
constexpr std::size_t kLevelsAboveRatio = 7;

struct Verdict {
  std::string_view status;
  std::string_view test;
  std::initializer_list<std::string_view> conditions;
  Evidence evidence;
  json::Value tail_bound;
};

json::Value to_json(Verdict verdict) {
  json::Array conditions;
  for (std::string_view condition : verdict.conditions) conditions.emplace_back(condition);
  json::Object answer{
      {"conditions", std::move(conditions)},
      {"evidence", json::Codec<Evidence>::to_value(verdict.evidence)},
      {"status", json::Value(verdict.status)},
      {"test", json::Value(verdict.test)},
  };
  answer.insert_or_assign("tail_bound", std::move(verdict.tail_bound));
  return answer;
}

bool declared(const json::Value* assumptions, std::string_view text) {
  const json::Array* list = assumptions ? assumptions->if_array() : nullptr;
  if (!list) return false;
  for (const json::Value& element : *list) {
    const json::String* declared_text = element.if_string();
    if (declared_text && declared_text->view() == text) return true;
  }
  return false;
}

json::Value free_variable(std::string_view name) { return named(ir::op::FreeVariable, json::Value(name)); }

// abs(R)^N / (1 - abs(R)), of the term's ratio (the free variable r when the
// term has no "ratio" member; a present null stays null).
json::Value geometric_bound(const json::Value* term) {
  const json::Value* ratio = member(term, "ratio");
  const json::Value r = ratio ? placed(ratio, kLevelsAboveRatio) : free_variable("r");
  return node_of_two(ir::op::Divide, node_of_two(ir::op::Power, call(kAbs, r), free_variable("N")),
                     node_of_two(ir::op::Subtract, constant(json::Value(1)), call(kAbs, r)));
}

// N^(1-p) / (p-1).
json::Value p_series_bound() {
  return node_of_two(
      ir::op::Divide,
      node_of_two(ir::op::Power, free_variable("N"),
                  node_of_two(ir::op::Subtract, constant(json::Value(1)), free_variable("p"))),
      node_of_two(ir::op::Subtract, free_variable("p"), constant(json::Value(1))));
}

json::Value leibniz_bound() {
  return json::Object{{ir::member::op, json::Value(kNextTermMagnitude)}, {"index", json::Value("N")}};
}

// A JSON number whose value is not zero (neither the integer 0 nor a double
// that compares equal to 0). A value that is no number says nothing of the
// term's size: absent, null or a text is not known to be non-zero.
bool nonzero_number(const json::Value* value) {
  const json::Number* number = value ? value->if_number() : nullptr;
  if (!number) return false;
  switch (number->kind()) {
    case json::NumberKind::Unsigned: return number->as_unsigned() != 0;
    case json::NumberKind::Negative: return true;
    case json::NumberKind::Double: return number->as_double_exact() != 0.0;
  }
  return false;
}

}  // namespace

json::Value convergence(const json::Value* process, const json::Value* assumptions) {
  const json::Value* term = member(member(process, "sequence"), "term");
  const json::Value* family = member(term, "family_id");
  const auto has = [&](std::string_view text) { return declared(assumptions, text); };
  if (is_text(family, kGeometric)) {
    if (has(kRatioBelow1)) {
      return to_json(
          {kConvergent, kGeometricSeriesTest, {kRatioBelow1}, Evidence::ContractVerified, geometric_bound(term)});
    }
    if (has(kRatioAtLeast1)) {
      return to_json({kDivergent, kGeometricTermTest, {kRatioAtLeast1}, Evidence::ContractVerified, {}});
    }
    return to_json({kOpen, kGeometricSeriesTest, {kRatioBelow1}, Evidence::Unresolved, {}});
  }
  if (is_text(family, kAlternating) && has(kNonincreasing) && has(kTendToZero)) {
    return to_json(
        {kConvergent, kLeibnizTest, {kNonincreasing, kTendToZero}, Evidence::ContractVerified, leibniz_bound()});
  }
  if (is_text(family, kPSeries)) {
    if (has(kPAtMost1)) return to_json({kDivergent, kPSeriesTest, {kPAtMost1}, Evidence::ContractVerified, {}});
    if (has(kPAbove1)) {
      return to_json({kConvergent, kPSeriesTest, {kPAbove1}, Evidence::ContractVerified, p_series_bound()});
    }
    return to_json({kOpen, kPSeriesTest, {kPAbove1}, Evidence::Unresolved, {}});
  }
  // The term test: a constant whose value is a number other than zero cannot
  // tend to zero. A constant of unknown value decides nothing.
  if (is_text(member(term, ir::member::op), ir::op::Constant) && nonzero_number(member(term, ir::member::value))) {
    return to_json({kDivergent, kTermTest, {kNonzeroTerm}, Evidence::Derived, {}});
  }
  return to_json({kOpen, kNoTest, {}, Evidence::Unresolved, {}});
}

}  // namespace quorlin::legacy_math_semantics
