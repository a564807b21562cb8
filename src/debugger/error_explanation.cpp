/*
 * Turns an output's error components and its formula tree into two JSON arrays of explanatory
 * records. For the first, a magnitude is read from each component, pointers to the components are
 * sorted, and one record is written per pointer in the sorted order. For the second, a depth-first
 * walk of the formula carries one shared path, extended before each descent and shortened after
 * it, and writes a record at each "Divide" node. Both charge the caller's budget as they go, so
 * that a large result is counted while it grows. The schemas at the end tie the records' fields to
 * their JSON names.
 */
#include "debugger/error_explanation.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "json/pointer.h"
#include "operation/kernel_operation.h"
#include "origins/origins.h"

namespace quorlin::debugger {

namespace {

constexpr std::string_view kUnresolved = "UNRESOLVED";
constexpr std::string_view kDivide = "Divide";
constexpr std::string_view kDivisionExplanation =
    "Division sensitivity can amplify upstream absolute error; denominator range evidence controls the factor.";

// Values and member-name bytes of one record of six members, besides the
// copies it holds.
constexpr std::size_t kRecordUnits = 7 + 64;

// An empty result is not the same as zero: a component with bound 0 ranks ahead of one whose bound
// can't be read. Both -0.25 and {"value": -0.25} give 0.25.
std::optional<double> magnitude(const json::Value& component) {
  const json::Value* bound = json::find_pointer(component, "/bound/symmetric_bound");
  if (bound == nullptr) return std::nullopt;
  if (const json::Number* number = bound->if_number()) return std::fabs(number->to_double());
  if (const json::Value* value = bound->get("value"); value != nullptr && value->is_number()) {
    return std::fabs(value->as_number().to_double());
  }
  return std::nullopt;
}

// Presence alone decides, in the order listed, whatever type the value has. A component with
// "origin_id" and "component_id" but no "semantic_cause_id" yields its "origin_id". The pointer
// refers into the component.
const json::Value* first_present(const json::Value& component) {
  for (std::string_view name : {"semantic_cause_id", "origin_id", "component_id"}) {
    if (const json::Value* value = component.get(name)) return value;
  }
  return nullptr;
}

// An absent member becomes JSON null without a charge. A present one is charged before it is
// copied, so the budget is consulted before the memory is taken.
json::Value copy_of(const json::Value* value, json::ResultBudget& budget) {
  if (value == nullptr) return nullptr;
  budget.spend_on_copy(*value);
  return *value;
}

// Borrows the component, so sorting moves pointers instead of JSON trees; the input array must
// outlive the ranking.
struct Ranked {
  const json::Value* component;
  std::optional<double> magnitude;
};

// The walk of amplification_points; `path` holds the names and positions
// from the formula's root to `value`.
void collect_divisions(const json::Value& value, json::Array& path, json::Array& points,
                       json::ResultBudget& budget) {
  if (const json::Array* items = value.if_array()) {
    for (std::size_t i = 0; i < items->size(); ++i) {
      path.push_back(json::Value(static_cast<unsigned long long>(i)));
      collect_divisions((*items)[i], path, points, budget);
      path.pop_back();
    }
    return;
  }
  const json::Object* object = value.if_object();
  if (object == nullptr) return;
  const json::String* op = object->find_string("op");
  if (op != nullptr && op->view() == kDivide) {
    std::optional<double> factor;
    const json::Value* args = object->find("args");
    // A division with fewer than two arguments is still recorded, only without a factor.
    if (args != nullptr && args->is_array() && args->as_array().size() >= 2) {
      const json::Value& denominator = args->as_array()[1];
      const json::String* denominator_op = denominator.if_object() ? denominator.as_object().find_string("op") : nullptr;
      const json::Value* constant = denominator.get("value");
      if (denominator_op != nullptr && denominator_op->view() == "Constant" && constant != nullptr &&
          constant->is_number()) {
        const double d = constant->as_number().to_double();
        const double reciprocal = 1.0 / std::fabs(d);
        // The finite test catches reciprocals that overflow: a denominator of -0.25 gives 4, but
        // 1e-320 gives infinity and leaves the factor empty.
        if (d != 0.0 && std::isfinite(reciprocal)) factor = reciprocal;
      }
    }
    budget.spend(kRecordUnits + kDivisionExplanation.size());
    // The walk goes on changing `path`, so the record needs its own copy. A division that is the
    // second argument of the root node gets ["args", 1].
    json::Value path_copy(path);
    budget.spend_on_copy(path_copy);
    points.push_back(json::Codec<AmplificationPoint>::to_value({
        .amplification_factor = factor,
        .explanation = std::string(kDivisionExplanation),
        .expression_path = std::move(path_copy.as_array()),
        .operation = std::string(kDivide),
        .source = copy_of(origins::first_origin(value), budget),
    }));
  }
  // Goes through every member, not just "args", so divisions inside conditions or bounds are found
  // too. Scalars can't contain a node and are skipped.
  for (const json::Member& member : *object) {
    if (!member.value.is_array() && !member.value.is_object()) continue;
    path.push_back(json::Value(member.key));
    collect_divisions(member.value, path, points, budget);
    path.pop_back();
  }
}

}  // namespace

json::Array error_contributions(const json::Value& components, json::ResultBudget& budget) {
  json::Array contributions;
  const json::Array* items = components.if_array();
  if (items == nullptr) return contributions;
  std::vector<Ranked> ranked;
  ranked.reserve(items->size());
  for (const json::Value& component : *items) ranked.push_back({&component, magnitude(component)});
  std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
    // Two components without a magnitude compare as equal, which keeps the ordering strict as the
    // sort requires. Magnitudes none, 0.1, 0.5 come out as 0.5, 0.1, none.
    if (!a.magnitude || !b.magnitude) return a.magnitude.has_value() && !b.magnitude.has_value();
    return *a.magnitude > *b.magnitude;
  });
  contributions.reserve(ranked.size());
  for (std::size_t i = 0; i < ranked.size(); ++i) {
    const json::Value& component = *ranked[i].component;
    budget.spend(kRecordUnits);
    // The members are initialized, and their copies charged, in order.
    contributions.push_back(json::Codec<ErrorContribution>::to_value({
        .component_id = copy_of(component.get("component_id"), budget),
        .magnitude = ranked[i].magnitude,
        .proof_status = std::string(operation::string_member_or(component, "proof_status", kUnresolved)),
        .rank = i + 1,
        .semantic_cause_id = copy_of(first_present(component), budget),
        .source = copy_of(component.get("source"), budget),
    }));
  }
  return contributions;
}

// The path starts empty, so a formula that is itself a division is reported with an empty path.
json::Array amplification_points(const json::Value& formula, json::ResultBudget& budget) {
  json::Array path;
  json::Array points;
  collect_divisions(formula, path, points, budget);
  return points;
}

}  // namespace quorlin::debugger

namespace quorlin::json {

using debugger::AmplificationPoint;
using debugger::ErrorContribution;

RecordSchema<ErrorContribution> Codec<ErrorContribution>::describe() {
  return {"ErrorContribution", {
      required("component_id", &ErrorContribution::component_id),
      optional("magnitude", &ErrorContribution::magnitude),
      required("proof_status", &ErrorContribution::proof_status),
      required("rank", &ErrorContribution::rank),
      required("semantic_cause_id", &ErrorContribution::semantic_cause_id),
      required("source", &ErrorContribution::source),
  }};
}

RecordSchema<AmplificationPoint> Codec<AmplificationPoint>::describe() {
  return {"AmplificationPoint", {
      optional("amplification_factor", &AmplificationPoint::amplification_factor),
      required("explanation", &AmplificationPoint::explanation),
      required("expression_path", &AmplificationPoint::expression_path),
      required("operation", &AmplificationPoint::operation),
      required("source", &AmplificationPoint::source),
  }};
}

}  // namespace quorlin::json
