/*
 * Builds complete error bounds from the parts a caller states and maps them to JSON. A bound made
 * from parts passes through one normalizing step, which derives an id by hashing its identity text
 * and then fills in the symbolic form, symmetric form, both ends and theorem evidence. That step
 * writes only where a member is empty, so a second pass changes nothing. Composition later asks
 * the bound whether it states a magnitude, and the tables at the end fix its JSON words and
 * layout.
 */
#include "error_semantics/error_bound.h"

#include <utility>

#include "error_semantics/bound_expression.h"
#include "json/text.h"

namespace quorlin::error_semantics {

namespace {

constexpr std::string_view kBoundIdPrefix = "bound";
constexpr std::string_view kEvidenceKind = "kind";
constexpr std::string_view kEvidenceTheorem = "theorem";
constexpr std::string_view kLeanTheoremReference = "LEAN_THEOREM_REFERENCE";

// The compact text of [status, metric, expression or null, theorem or null],
// written directly so the expression is not copied to be hashed.
std::string identity_text(const ErrorBound& bound) {
  // The exact value, assumptions, parameters and domain stay out of the text, so bounds differing
  // only there derive the same id. With metric "L1" and neither optional part it reads
  // ["COMPOSED_BOUND","L1",null,null]; changing the order or separators changes derived ids.
  std::string text = "[";
  json::write_string(text, bound.status);
  text += ',';
  json::write_string(text, bound.metric);
  text += ',';
  if (bound.expression) {
    json::write_compact(text, *bound.expression);
  } else {
    text += "null";
  }
  text += ',';
  if (bound.theorem_reference) {
    json::write_string(text, *bound.theorem_reference);
  } else {
    text += "null";
  }
  text += ']';
  return text;
}

// Negative zero passes too; an absent value or an expression object does not.
bool is_zero_number(const std::optional<json::Value>& value) {
  return value && value->is_number() && value->as_number().to_double() == 0.0;
}

// Wraps without evaluating: 0.5 becomes a node holding 0.5, not the number -0.5.
json::Value negate(json::Value e) {
  json::Array args;
  args.push_back(std::move(e));
  json::Object node;
  node.insert_or_assign("args", std::move(args));
  node.insert_or_assign("op", json::Value(kNegateOp));
  return node;
}

}  // namespace

ErrorBound ErrorBound::make(std::string status, std::string metric, std::optional<json::Value> expression,
                            std::optional<json::Value> exact_value, std::optional<std::string> theorem_reference,
                            std::vector<std::string> assumptions, json::Value parameters,
                            std::optional<json::Value> domain, json::Value proof_evidence) {
  ErrorBound b;
  b.status = std::move(status);
  b.metric = std::move(metric);
  b.expression = std::move(expression);
  b.exact_value = std::move(exact_value);
  b.theorem_reference = std::move(theorem_reference);
  b.assumptions = std::move(assumptions);
  b.parameters = std::move(parameters);
  b.domain = std::move(domain);
  b.proof_evidence = std::move(proof_evidence);
  return normalize(std::move(b));
}

ErrorBound ErrorBound::normalize(ErrorBound bound) {
  // A given id is kept unchecked, so editing the status or expression afterwards leaves the old id
  // unless it is cleared first.
  if (bound.bound_id.empty()) bound.bound_id = stable_id_of_text(kBoundIdPrefix, identity_text(bound));
  if (!bound.symbolic_expression) bound.symbolic_expression = bound.expression;
  if (!bound.symmetric_bound) bound.symmetric_bound = bound.expression;
  // An exact zero takes precedence over the expression: with expression 0.5 both ends become 0,
  // while without it they are the negation of 0.5 and 0.5. With neither, the ends stay absent.
  if (is_zero_number(bound.exact_value)) {
    if (!bound.lower_bound) bound.lower_bound = json::Value(0);
    if (!bound.upper_bound) bound.upper_bound = json::Value(0);
  } else if (bound.expression) {
    if (!bound.lower_bound) bound.lower_bound = negate(*bound.expression);
    if (!bound.upper_bound) bound.upper_bound = bound.expression;
  }
  if (bound.theorem_reference) {
    const json::Object* evidence = bound.proof_evidence.if_object();
    // Evidence that is not an object, or is an empty one, gives way to a reference to the theorem;
    // a filled object is kept.
    if (!evidence || evidence->empty()) {
      json::Object reference;
      reference.insert_or_assign(std::string(kEvidenceKind), json::Value(kLeanTheoremReference));
      reference.insert_or_assign(std::string(kEvidenceTheorem), json::Value(*bound.theorem_reference));
      bound.proof_evidence = std::move(reference);
    }
  }
  return bound;
}

bool ErrorBound::states_magnitude() const {
  // The symbolic form decides alone when present, even if the plain expression would pass. An
  // exact value counts only when both are absent, and only if zero.
  if (symbolic_expression) return is_magnitude(*symbolic_expression);
  if (expression) return is_magnitude(*expression);
  return is_zero_number(exact_value);
}

json::Value to_json(const ErrorBound& bound) { return json::Codec<ErrorBound>::to_value(bound); }

std::string status_word(BoundStatus status) { return std::string(json::enum_name(status)); }

}  // namespace quorlin::error_semantics

namespace quorlin::json {

using error_semantics::BoundStatus;
using error_semantics::ErrorBound;

EnumSchema<BoundStatus> Codec<BoundStatus>::describe() {
  // These words serve both writing and parsing. Composition treats an unlisted status as known, so
  // renaming "BOUND_UNRESOLVED" would make bounds still carrying the old word count as known.
  return {
      {BoundStatus::KernelVerifiedBound, "KERNEL_VERIFIED_BOUND"},
      {BoundStatus::KernelVerifiedBoundUnderAssumptions, "KERNEL_VERIFIED_BOUND_UNDER_ASSUMPTIONS"},
      {BoundStatus::ExactZeroBound, "EXACT_ZERO_BOUND"},
      {BoundStatus::IntervalBound, "INTERVAL_BOUND"},
      {BoundStatus::ReferenceContractBound, "REFERENCE_CONTRACT_BOUND"},
      {BoundStatus::ComposedBound, "COMPOSED_BOUND"},
      {BoundStatus::SymbolicBound, "SYMBOLIC_BOUND"},
      {BoundStatus::BoundUnresolved, "BOUND_UNRESOLVED"},
      {BoundStatus::BoundInvalid, "BOUND_INVALID"},
      {BoundStatus::BoundNotEvaluated, "BOUND_NOT_EVALUATED"},
  };
}

// The expression must stand in the array form, though it may be null; the
// members after it may be left off its end.
RecordSchema<ErrorBound> Codec<ErrorBound>::describe() {
  // Row order is the array order, so a member inserted before the end shifts the positions after
  // it.
  return RecordSchema<ErrorBound>("ErrorBound", {
      required("status", &ErrorBound::status),
      required("metric", &ErrorBound::metric),
      optional("expression", &ErrorBound::expression),
      optional_omittable("exact_value", &ErrorBound::exact_value),
      optional_omittable("theorem_reference", &ErrorBound::theorem_reference),
      defaulted("assumptions", &ErrorBound::assumptions),
      defaulted("bound_id", &ErrorBound::bound_id),
      optional_omittable("lower_bound", &ErrorBound::lower_bound),
      optional_omittable("upper_bound", &ErrorBound::upper_bound),
      optional_omittable("symmetric_bound", &ErrorBound::symmetric_bound),
      optional_omittable("symbolic_expression", &ErrorBound::symbolic_expression),
      defaulted("parameters", &ErrorBound::parameters),
      optional_omittable("domain", &ErrorBound::domain),
      defaulted("proof_evidence", &ErrorBound::proof_evidence),
  });
}

}  // namespace quorlin::json
