#include "legacy_synthesis/repair.h"

#include <string>
#include <string_view>
#include <utility>

#include "debugger/debugger.h"
#include "debugger/first_difference.h"
#include "end_to_end/end_to_end_status.h"
#include "json/limits.h"
#include "json/record.h"
#include "json/text.h"
#include "legacy_synthesis/normal_form.h"
#include "operation/kernel_operation.h"

namespace quorlin::legacy_synthesis {

namespace {

using operation::member_or_null;
using operation::string_member;

constexpr std::string_view kRoundTripVerified = "ROUND_TRIP_VERIFIED";
constexpr std::string_view kRoundTripDiverged = "ROUND_TRIP_DIVERGENCE_LOCALIZED";
constexpr std::string_view kRoundTripUnresolved = "ROUND_TRIP_UNRESOLVED";
constexpr std::string_view kReextractionStage = "FRONTEND_REEXTRACTION";
constexpr std::string_view kFirstDivergence = "FIRST_SYNTHESIS_DIVERGENCE";
constexpr std::string_view kReextractionDivergence = "FRONTEND_REEXTRACTION_DIVERGENCE";
constexpr std::string_view kRoundTripOperation = "round trip";

using debugger::kAxisMismatch;
using debugger::kConstantMismatch;
// The divergence kinds of the debugger's first differences a repair can be
// proposed for.
constexpr std::string_view kDivergenceTypes[] = {
    kAxisMismatch, debugger::kOperatorMismatch, kConstantMismatch, debugger::kReductionMismatch,
    debugger::kApproximationFamilyMismatch,
};
constexpr std::string_view kCandidateOnly = "CANDIDATE_ONLY";
constexpr std::string_view kRepairPrefix = "repair";
constexpr std::string_view kRepairOperation = "repair proposal";

constexpr std::string_view kRepairVerified = "REPAIR_VERIFIED";
constexpr std::string_view kReanalysisFailed = "REPAIR_REANALYSIS_FAILED";
constexpr std::string_view kRepairNotVerified = "REPAIR_NOT_VERIFIED";

json::Value divergence(json::Value actual, json::Value expected) {
  json::Object found;
  found.insert_or_assign("actual", std::move(actual));
  found.insert_or_assign("expected", std::move(expected));
  found.insert_or_assign("stage", json::Value(kReextractionStage));
  found.insert_or_assign("status", json::Value(kFirstDivergence));
  found.insert_or_assign("type", json::Value(kReextractionDivergence));
  return json::Value(std::move(found));
}

json::Value round_trip_result(json::Value comparison, json::Value divergence, std::string_view status) {
  json::Object result;
  result.insert_or_assign("comparison", std::move(comparison));
  result.insert_or_assign("divergence", std::move(divergence));
  result.insert_or_assign("status", json::Value(status));
  return json::Value(std::move(result));
}

// The front end could not read the generated code back: nothing was compared,
// and the expectation is reported as the caller sent it.
json::Value failed_reextraction(const json::Value& request, const json::String& error) {
  json::Object comparison;
  comparison.insert_or_assign("error", json::Value(error));
  comparison.insert_or_assign("match", json::Value(false));
  json::Object actual;
  actual.insert_or_assign("error", json::Value(error));
  return round_trip_result(json::Value(std::move(comparison)),
                           divergence(json::Value(std::move(actual)), member_or_null(request, "expected")),
                           kRoundTripUnresolved);
}

bool is_divergence_type(std::string_view type) {
  for (std::string_view known : kDivergenceTypes) {
    if (type == known) return true;
  }
  return false;
}

// The member of the expected semantics whose compact text replaces the
// divergent code: a constant's value and an axis list. The other divergences
// carry no replacement text.
std::string_view replacement_member(std::string_view type) {
  if (type == kConstantMismatch) return "value";
  if (type == kAxisMismatch) return "axes";
  return {};
}

}  // namespace

json::Value round_trip(const json::Value& request) {
  if (const json::String* error = string_member(request, "error")) return failed_reextraction(request, *error);

  json::Value expected = normalize(member_or_null(request, "expected"));
  json::Value actual = normalize(member_or_null(request, "actual"));
  const bool match = expected == actual;

  // The comparison holds the normal forms, no larger than the request; a
  // divergence repeats them, and that repetition is charged to the budget.
  json::Value found;
  if (!match) {
    json::ResultBudget budget(kRoundTripOperation);
    budget.spend_on_copy(expected);
    budget.spend_on_copy(actual);
    found = divergence(actual, expected);
  }
  json::Object comparison;
  comparison.insert_or_assign("actual", std::move(actual));
  comparison.insert_or_assign("expected", std::move(expected));
  comparison.insert_or_assign("match", json::Value(match));
  return round_trip_result(json::Value(std::move(comparison)), std::move(found),
                           match ? kRoundTripVerified : kRoundTripDiverged);
}

json::Value propose_repair(const json::Value& request) {
  const json::Value* finding = request.get("finding");
  const json::String* type = finding ? string_member(*finding, "type") : nullptr;
  if (!type || !is_divergence_type(*type)) return json::Value();
  const json::Value* source = finding->get("source");
  if (!source || source->is_null()) return json::Value();

  json::Value expected = member_or_null(*finding, "expected");
  json::Value actual = member_or_null(*finding, "actual");
  // The candidate copies the finding's members, no larger than the request,
  // and repeats an expected value as text; that text is charged to the
  // budget before it joins the answer.
  const std::string_view member = replacement_member(*type);
  json::Value replacement;
  if (const json::Value* replaced = member.empty() ? nullptr : expected.get(member)) {
    std::string text = json::to_compact(*replaced);
    json::ResultBudget(kRepairOperation).spend(1 + text.size());
    replacement = json::Value(std::move(text));
  }

  // The same finding with the same expectation is the same repair, wherever
  // it is reported and whatever the code did instead.
  json::Array identity;
  identity.reserve(2);
  identity.push_back(member_or_null(*finding, "finding_id"));
  identity.push_back(expected);
  const json::String* file = string_member(*source, "file");

  json::Object candidate;
  candidate.insert_or_assign("actual_semantics", std::move(actual));
  candidate.insert_or_assign("divergence_type", json::Value(*type));
  candidate.insert_or_assign("expected_semantics", std::move(expected));
  candidate.insert_or_assign("repair_id", json::Value(stable_id(kRepairPrefix, json::Value(std::move(identity)))));
  candidate.insert_or_assign("replacement_text", std::move(replacement));
  candidate.insert_or_assign("source_file", file ? json::Value(*file) : json::Value(""));
  candidate.insert_or_assign("source_span", *source);
  candidate.insert_or_assign("status", json::Value(kCandidateOnly));
  return json::Value(std::move(candidate));
}

json::Value verify_repair(const json::Value& request) {
  const json::String* debug = string_member(request, "debug_status");
  const json::String* end_to_end = string_member(request, "end_to_end_status");
  // The repaired project must come back verified end to end, with or
  // without assumptions.
  std::optional<end_to_end::EndToEndStatus> reanalysed =
      end_to_end ? json::parse_enum<end_to_end::EndToEndStatus>(end_to_end->view()) : std::nullopt;
  const bool found_nothing =
      debug && json::parse_enum<debugger::DebugStatus>(debug->view()) == debugger::DebugStatus::NoSemanticDivergenceFound;
  bool verified = found_nothing && reanalysed && end_to_end::verified(*reanalysed);
  json::Object verification;
  verification.insert_or_assign("candidate_status", json::Value(verified ? kRepairVerified : kReanalysisFailed));
  verification.insert_or_assign("status", json::Value(verified ? kRepairVerified : kRepairNotVerified));
  return json::Value(std::move(verification));
}

}  // namespace quorlin::legacy_synthesis
