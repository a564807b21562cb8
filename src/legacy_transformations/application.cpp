#include "legacy_transformations/application.h"

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "digest/digest.h"
#include "error/error.h"
#include "json/limits.h"
#include "json/text.h"
#include "legacy_knowledge/knowledge_entry.h"
#include "legacy_transformations/patterns.h"
#include "legacy_transformations/result_depth.h"
#include "legacy_transformations/transformation_status.h"
#include "operation/kernel_operation.h"
#include "text/case_mapping.h"

namespace quorlin::legacy_transformations {

using legacy_knowledge::KnowledgeRelation;
using operation::member_or_null;

namespace {

constexpr std::string_view kBudget = "rule application";
constexpr std::string_view kExpressionPrefix = "expression";
constexpr std::string_view kObligationPrefix = "obligation";
// The length of an identifier "obligation-" and 16 digits.
constexpr std::size_t kObligationIdLength = 27;


constexpr std::string_view kRuleAssumption = "RULE_ASSUMPTION";
constexpr std::string_view kErrorBoundKind = "APPROXIMATION_ERROR_BOUND";
constexpr std::string_view kErrorBoundStatement = "approximation error bound";
constexpr std::string_view kErrorBoundTag = "approximation_error";
constexpr std::string_view kDischarged = "DISCHARGED";
constexpr std::string_view kRemaining = "REMAINING";
constexpr std::string_view kUserEvidence = "user supplied assumption";


// Rules whose soundness theorem depends on the operation they act on.
constexpr std::string_view kNeutralElimination = "neutral_element_elimination";
constexpr std::string_view kCommutativeNormalization = "simple_commutative_normalization";
constexpr std::string_view kMultiplyNeutralSound = "Kestrune.Semantics.Transformation.multiply_neutral_sound";
constexpr std::string_view kAddNeutralSound = "Kestrune.Semantics.Transformation.add_neutral_sound";
constexpr std::string_view kMultiplyCommutativeSound = "Kestrune.Semantics.Transformation.multiply_commutative_sound";
constexpr std::string_view kMultiply = "Multiply";

// A copy of `value` to be placed `level` containers deep in the answer.
json::Value answer_copy(const json::Value& value, std::size_t level, json::ResultBudget& budget) {
  require_answer_depth(level, json::nesting_depth(value));
  budget.spend_on_copy(value);
  return value;
}

// The units of one obligation: the object, its five values, member names
// and texts (an identifier is "obligation-" and 16 digits).
void spend_on_obligation(json::ResultBudget& budget, std::string_view statement, std::string_view kind,
                         bool discharged) {
  constexpr std::size_t kFixed =
      1 + 5 + std::string_view("evidencekindobligation_idstatementstatus").size() + kObligationIdLength;
  budget.spend(kFixed + statement.size() + kind.size() + (discharged ? kUserEvidence.size() + kDischarged.size()
                                                                     : kRemaining.size()));
}

json::Value obligation(std::string id, std::string_view statement, std::string_view kind, bool discharged) {
  return json::Object{
      {json::String("evidence"), discharged ? json::Value(kUserEvidence) : json::Value()},
      {json::String("kind"), kind},
      {json::String("obligation_id"), std::move(id)},
      {json::String("statement"), statement},
      {json::String("status"), discharged ? kDischarged : kRemaining},
  };
}

// The identifier of a source or target: its own "expression_id" text, else
// the digest of its "outputs" (of the whole expression without them).
std::string expression_id(const json::Value& expression) {
  if (const json::String* id = operation::string_member(expression, "expression_id")) return std::string(id->view());
  const json::Value* outputs = expression.get("outputs");
  return stable_id(kExpressionPrefix, outputs ? *outputs : expression);
}

// The rule's condition obligations, split by whether an assumption
// discharges them. Every identifier digests [id, i, condition]; the
// compact text of "[id," is hashed once for all of them, so a long rule id
// costs once rather than once per condition.
void condition_obligations(const json::Value& rule, const json::Value& assumptions, json::Array& discharged,
                           json::Array& remaining, json::ResultBudget& budget) {
  const json::Array* conditions = member_or_null(rule, "conditions").if_array();
  if (!conditions) return;
  std::unordered_set<std::string_view> given;
  if (const json::Array* texts = assumptions.if_array()) {
    for (const json::Value& text : *texts) {
      if (const json::String* assumption = text.if_string()) given.insert(assumption->view());
    }
  }
  const digest::Sha256Prefix prefix("[" + json::to_compact(member_or_null(rule, "id")) + ",");
  std::size_t index = 0;
  std::string suffix;
  for (const json::Value& element : *conditions) {
    const json::String* condition = element.if_string();
    if (!condition) continue;
    suffix = std::to_string(index++);
    suffix += ',';
    json::write_string(suffix, condition->view());
    suffix += ']';
    const bool is_discharged = given.contains(condition->view());
    spend_on_obligation(budget, condition->view(), kRuleAssumption, is_discharged);
    std::string id = stable_id_of_digest(kObligationPrefix, prefix.hex(suffix));
    (is_discharged ? discharged : remaining)
        .push_back(obligation(std::move(id), condition->view(), kRuleAssumption, is_discharged));
  }
}

// A rule that owes nothing more is exact only when its kind is: a
// truncation, or an approximation that names its error theorem, is still an
// approximation, whatever its conditions say.
TransformationStatus application_status(std::optional<KnowledgeRelation> kind, bool obligations_remain) {
  if (kind == KnowledgeRelation::Approximation && obligations_remain) {
    return TransformationStatus::ApproximationErrorNotYetProven;
  }
  if (obligations_remain) return TransformationStatus::ObligationRemaining;
  if (kind && !legacy_knowledge::is_exact(*kind)) return TransformationStatus::ApproximationRecognized;
  if (kind == KnowledgeRelation::ExactUnderAssumptions) return TransformationStatus::ExactVerifiedUnderAssumptions;
  return TransformationStatus::ExactVerified;
}

// The provenance of the application: the request's provenance with the
// rule's provenance, theorem and contract, the approximation family's
// statuses, and the theorem that the operation of the source selects for the
// rules whose soundness depends on it.
json::Value reference(const json::Value& rule, const json::Value& source, const json::Value& provenance,
                      json::ResultBudget& budget) {
  json::Value built = provenance.is_object() ? answer_copy(provenance, 1, budget) : json::Value(json::Object());
  json::Object& members = built.as_object();
  members.insert_or_assign(json::String("rule_provenance"), answer_copy(member_or_null(rule, "provenance"), 2, budget));
  members.insert_or_assign(json::String("theorem_reference"),
                           answer_copy(member_or_null(rule, "theorem_reference"), 2, budget));
  members.insert_or_assign(json::String("library_contract"),
                           answer_copy(member_or_null(rule, "library_contract"), 2, budget));
  if (const json::Value* family = rule.get("approximation_family")) {
    members.insert_or_assign(json::String("approximation_family"), answer_copy(*family, 2, budget));
    members.insert_or_assign(json::String("convergence_status"),
                             json::Codec<ConvergenceStatus>::to_value(ConvergenceStatus::OrderRecorded));
    members.insert_or_assign(json::String("convergence_proof_status"),
                             json::Codec<ConvergenceStatus>::to_value(ConvergenceStatus::ProofNotYetEstablished));
    members.insert_or_assign(
        json::String("error_proof_status"),
        json::Codec<TransformationStatus>::to_value(TransformationStatus::ApproximationErrorNotYetProven));
  }
  if (const json::String* id = operation::string_member(rule, "id")) {
    const bool on_products = (*id == kNeutralElimination || *id == kCommutativeNormalization) &&
                             contains_op(source, kMultiply);
    if (*id == kNeutralElimination) {
      members.insert_or_assign(json::String("theorem_reference"), on_products ? kMultiplyNeutralSound : kAddNeutralSound);
    } else if (*id == kCommutativeNormalization && on_products) {
      members.insert_or_assign(json::String("theorem_reference"), kMultiplyCommutativeSound);
    }
  }
  return built;
}

}  // namespace

json::Object selected_parameters(const json::Value& rule, const json::Value& provenance, json::ResultBudget& budget) {
  const json::Object* values = member_or_null(provenance, "parameters").if_object();
  const json::Array* names = member_or_null(rule, "parameters").if_array();
  if (!values || !names) return {};
  // Each name once, so a name repeated many times copies its value once.
  std::set<std::string_view> wanted;
  for (const json::Value& name : *names) {
    if (const json::String* text = name.if_string()) wanted.insert(text->view());
  }
  json::Members picked;
  for (std::string_view name : wanted) {
    // A parameter value lies deeper in the request than in the answer.
    if (const json::Value* value = values->find(name)) {
      budget.spend(name.size());
      budget.spend_on_copy(*value);
      picked.push_back({json::String(name), *value});
    }
  }
  return json::Object::from_unsorted(std::move(picked));
}

json::Value application(const json::Value& rule, const json::Value& source, const json::Value& target,
                        const json::Value& checks, const json::Value& assumptions, const json::Value& provenance) {
  if (!provenance.is_null() && !provenance.is_object()) {
    throw QuorlinError::invalid_semantic_document(std::string(kProvenanceInvalid));
  }
  json::ResultBudget budget(kBudget);
  json::Array discharged;
  json::Array remaining;
  condition_obligations(rule, assumptions, discharged, remaining, budget);

  const std::string kind =
      text::unicode_uppercase(operation::string_member_or(rule, "kind", json::enum_name(KnowledgeRelation::Exact)));
  const std::optional<KnowledgeRelation> relation = json::parse_enum<KnowledgeRelation>(kind);
  if (relation == KnowledgeRelation::Approximation && member_or_null(rule, "error_theorem").is_null()) {
    const json::Value tagged = json::Array{member_or_null(rule, "id"), json::Value(kErrorBoundTag)};
    spend_on_obligation(budget, kErrorBoundStatement, kErrorBoundKind, false);
    remaining.push_back(obligation(stable_id(kObligationPrefix, tagged), kErrorBoundStatement, kErrorBoundKind, false));
  }
  const TransformationStatus status = application_status(relation, !remaining.empty());

  json::Array assumption_texts;
  for (std::string& text : operation::string_elements(&assumptions)) {
    budget.spend(1 + text.size());
    assumption_texts.push_back(json::Value(json::String(text)));
  }

  // Moved in member by member: an initializer list would copy the lists.
  json::Members answer;
  answer.reserve(12);
  answer.push_back({json::String("assumptions"), std::move(assumption_texts)});
  answer.push_back({json::String("authorization_status"),
                    json::Codec<AuthorizationStatus>::to_value(AuthorizationStatus::Allowed)});
  answer.push_back({json::String("discharged_obligations"), std::move(discharged)});
  answer.push_back({json::String("hard_constraints"), answer_copy(checks, 1, budget)});
  answer.push_back({json::String("parameters"), selected_parameters(rule, provenance, budget)});
  answer.push_back({json::String("reference"), reference(rule, source, provenance, budget)});
  answer.push_back({json::String("remaining_obligations"), std::move(remaining)});
  // The rule id lies deeper in the request than in the answer.
  budget.spend_on_copy(member_or_null(rule, "id"));
  answer.push_back({json::String("rule_id"), member_or_null(rule, "id")});
  answer.push_back({json::String("rule_kind"), kind});
  answer.push_back({json::String("source_expression_id"), expression_id(source)});
  answer.push_back({json::String("status"), json::Codec<TransformationStatus>::to_value(status)});
  answer.push_back({json::String("target_expression_id"), expression_id(target)});
  return json::Object::from_unsorted(std::move(answer));
}

}  // namespace quorlin::legacy_transformations
