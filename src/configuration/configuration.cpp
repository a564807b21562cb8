#include "configuration/configuration.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "configuration/credentials.h"
#include "configuration/secret_redaction.h"
#include "operation/kernel_operation.h"

namespace quorlin::configuration {

namespace {

struct SourcePrecedence {
  std::string_view source;
  std::int32_t precedence;
};

constexpr SourcePrecedence kSourcePrecedences[] = {
    {"DEFAULT_ARGUMENT", 0}, {"MODULE_CONSTANT", 5}, {"CONFIG_FILE", 10},     {"ENVIRONMENT_VARIABLE", 20},
    {"CLI_ARGUMENT", 30},    {"USER_OVERRIDE", 40},  {"DERIVED_PARAMETER", 50},
};
constexpr std::int32_t kUnknownSource = -1;

constexpr std::string_view kSelectedReason = "HIGHEST_PRECEDENCE_LAST_OVERRIDE";
constexpr std::string_view kOverriddenBy = "OVERRIDDEN_BY:";
constexpr std::string_view kUnresolved = "UNRESOLVED";
constexpr std::string_view kResolved = "PARAMETER_RESOLVED";

struct Candidate {
  std::int32_t precedence;
  const json::Value* value;  // the candidate as the request holds it
};

std::int32_t precedence_of(const json::Value& candidate) {
  const json::String* source = operation::string_member(candidate, "source");
  return source ? configuration_source_precedence(*source) : kUnknownSource;
}

// A value as a step or the record shows it.
json::Value shown(const json::Value& candidate, bool sensitive) {
  if (sensitive) return json::Value(kRedacted);
  return redact_secrets(operation::member_or_null(candidate, "value"));
}

// A candidate is selected when it is the winner, or equal to the winner as a
// JSON value. Equality is asked only where nothing is hidden: of a sensitive
// parameter, or of a candidate holding a secret `redact_secrets` hides, only
// the winner is selected, so whether two secrets are equal never shows.
bool is_selected(const json::Value& candidate, const json::Value& winner, bool sensitive) {
  if (&candidate == &winner) return true;
  return !sensitive && candidate == winner && !holds_secrets(candidate);
}

json::Value step_record(const json::Value& candidate, const json::Value& winner, const std::string& overridden,
                        bool sensitive) {
  const bool selected = is_selected(candidate, winner, sensitive);
  json::Object step;
  step.insert_or_assign("reason", selected ? kSelectedReason : std::string_view(overridden));
  step.insert_or_assign("selected", selected);
  step.insert_or_assign("source", operation::member_or_null(candidate, "source"));
  step.insert_or_assign("source_location", operation::member_or_null(candidate, "source_location"));
  step.insert_or_assign("value", shown(candidate, sensitive));
  return step;
}

json::Value parameter_record(std::string_view name, std::vector<Candidate> candidates, bool sensitive) {
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.precedence < b.precedence; });
  // Of the highest precedence, the candidate listed last wins.
  const json::Value& winner = *candidates.back().value;
  const std::string_view resolved_source = operation::string_member_or(winner, "source", kUnresolved);
  const std::string overridden = std::string(kOverriddenBy) + std::string(resolved_source);

  json::Array steps;
  steps.reserve(candidates.size());
  for (const Candidate& candidate : candidates) {
    steps.push_back(step_record(*candidate.value, winner, overridden, sensitive));
  }
  // The winner's step, the last, already shows its value as the record does,
  // so the value is redacted once.
  json::Value resolved_value = *steps.back().get("value");
  json::Object record;
  record.insert_or_assign("name", name);
  record.insert_or_assign("resolved_source", resolved_source);
  record.insert_or_assign("resolved_value", std::move(resolved_value));
  record.insert_or_assign("status", kResolved);
  record.insert_or_assign("steps", std::move(steps));
  return record;
}

}  // namespace

std::int32_t configuration_source_precedence(std::string_view source) {
  for (const SourcePrecedence& row : kSourcePrecedences) {
    if (row.source == source) return row.precedence;
  }
  return kUnknownSource;
}

json::Value resolve_configuration(const json::Value& request) {
  const json::Array* candidates = operation::array_member(request, "parameters");
  if (candidates == nullptr) return json::Array{};

  // Names in ascending byte order, candidates in request order within each.
  std::map<std::string_view, std::vector<Candidate>> groups;
  for (const json::Value& candidate : *candidates) {
    groups[parameter_name(candidate)].push_back({precedence_of(candidate), &candidate});
  }
  // One marked candidate hides every value of its parameter.
  const SensitiveParameters sensitive(*candidates);
  json::Array result;
  result.reserve(groups.size());
  for (auto& [name, group] : groups) {
    result.push_back(parameter_record(name, std::move(group), sensitive.contains(name)));
  }
  return result;
}

}  // namespace quorlin::configuration
