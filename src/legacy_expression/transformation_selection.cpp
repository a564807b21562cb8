/*
 * Turns the request's rules into judged candidates and picks at most one of them by a named
 * profile. The request and its transformation set are first folded into one set of requirements,
 * then each rule is checked against them and becomes a candidate carrying its reasons for
 * rejection. Candidates without reasons are ranked by four doubles compared in order, and a
 * selection is made only when the smallest vector belongs to a single candidate. One result budget
 * is charged for the candidates and again for the selected copy, so it must live through both
 * steps.
 */
#include "legacy_expression/transformation_selection.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "error/error.h"
#include "json/limits.h"
#include "operation/kernel_operation.h"

namespace quorlin::legacy_expression {

namespace {

constexpr std::string_view kSetRequired = "TRANSFORMATION_SET_REQUIRED";
constexpr std::string_view kRulesRequired = "TRANSFORMATION_RULES_REQUIRED";
constexpr std::string_view kUnknownProfile = "unknown selection profile: ";
constexpr std::string_view kRuleIdRequired = "TRANSFORMATION_RULE_ID_REQUIRED";
constexpr std::string_view kNotAllowed = "APPROXIMATION_METHOD_NOT_ALLOWED";
constexpr std::string_view kForbidden = "FORBIDDEN_RULE";
constexpr std::string_view kObservableUnavailable = "REQUIRED_OBSERVABLE_UNAVAILABLE: ";
constexpr std::string_view kBoundExceeded = "APPROXIMATION_BOUND_EXCEEDED";
constexpr std::string_view kSelectionReason = "lexicographic selection profile: ";
constexpr std::string_view kBudgetName = "transformation selection";

// A figure of a rule's key vector: one of its cost figures, or its selection
// error estimate.
constexpr std::string_view kOperations = "symbolic_arithmetic_operations";
constexpr std::string_view kMemoryRank = "asymptotic_memory_rank";
constexpr std::string_view kPathLength = "transformation_path_length";
constexpr std::string_view kPhaseError = "frequency_phase_error";
constexpr std::string_view kMemoryReads = "memory_reads";
constexpr std::string_view kMemoryWrites = "memory_writes";
constexpr std::string_view kErrorEstimate = "selection_error_estimate";

// A ranking order plus at most one observable that choosing the profile makes mandatory for every
// rule. Each key names either a member of a candidate's cost or the error estimate, which rank()
// reads from the candidate itself.
struct Profile {
  std::string_view name;
  std::string_view keys[4];           // compared in this order
  std::string_view added_observable;  // empty: none
};

// The first row is the default.
constexpr Profile kProfiles[] = {
    {"minimum_cost", {kOperations, kMemoryRank, kPathLength, kErrorEstimate}, ""},
    {"stability", {kOperations, kMemoryRank, kPathLength, kErrorEstimate}, "stability_characterization"},
    {"minimum_error", {kErrorEstimate, kOperations, kMemoryRank, kPathLength}, ""},
    {"frequency_fidelity", {kPhaseError, kOperations, kMemoryRank, kErrorEstimate}, "frequency_response"},
    {"locality", {kMemoryReads, kMemoryWrites, kOperations, kErrorEstimate}, ""},
};

// Matches the exact name and gives null for an unknown one. Callers differ on null: rank() falls
// back to the first row, while select_transformation() refuses the request.
const Profile* find_profile(std::string_view name) {
  for (const Profile& profile : kProfiles) {
    if (profile.name == name) return &profile;
  }
  return nullptr;
}

// Stands in for a figure that is absent or not a number. Smaller keys win, so an unknown figure
// loses to any finite one at the same position.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A number as a double (integers to the nearest one), else none.
std::optional<double> number(const json::Value* value) {
  const json::Number* found = value ? value->if_number() : nullptr;
  return found ? std::optional<double>(found->to_double()) : std::nullopt;
}

}  // namespace

// Builds the key vector in the profile's order. Under "minimum_cost", a cost holding only 5
// symbolic_arithmetic_operations with an estimate of 0.1 gives {5, infinity, 1, 0.1}: the memory
// rank is unknown and the path length takes its default.
std::array<double, 4> rank(const json::Value& candidate, std::string_view profile_name) {
  const Profile* found = find_profile(profile_name);
  const Profile& profile = found ? *found : kProfiles[0];
  const json::Value* cost = candidate.get("cost");
  // A cost that is not an object counts as absent, so its figures take their defaults instead of
  // failing the request.
  if (cost && !cost->is_object()) cost = nullptr;
  std::array<double, 4> keys{};
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::string_view figure = profile.keys[i];
    if (figure == kErrorEstimate) {
      keys[i] = number(candidate.get(kErrorEstimate)).value_or(kInfinity);
    } else {
      // A rule that states no path length is one step long.
      keys[i] = number(cost ? cost->get(figure) : nullptr).value_or(figure == kPathLength ? 1.0 : kInfinity);
    }
  }
  return keys;
}

namespace {

using NameSet = std::set<std::string, std::less<>>;

// Duplicates collapse here, and the transparent comparator of NameSet lets a rule id be looked up
// as a view without building a string.
NameSet name_set(const json::Value* list) {
  std::vector<std::string> names = operation::string_elements(list);
  return NameSet(std::make_move_iterator(names.begin()), std::make_move_iterator(names.end()));
}

// What the transformation set and the request ask of every rule.
struct Requirements {
  // An empty set allows nothing: every rule is then rejected as not allowed.
  NameSet allowed;
  NameSet forbidden;
  std::vector<std::string> observables;  // ascending, each once
  // Empty when the set gives no numeric limit, which turns the bound check off.
  std::optional<double> maximum_error;
};

// Observables come from three places: the request, the transformation set and the profile.
// Gathering them in a set first gives the ascending, duplicate-free order in which missing ones
// are later reported.
Requirements read_requirements(const json::Value& request, const json::Value& set, const Profile& profile) {
  Requirements requirements{name_set(set.get("approximation_rules")), name_set(set.get("forbidden_rules")), {}, {}};
  NameSet observables = name_set(request.get("required_observables"));
  observables.merge(name_set(set.get("required_observables")));
  if (!profile.added_observable.empty()) observables.emplace(profile.added_observable);
  requirements.observables.assign(observables.begin(), observables.end());
  const json::Value* constraints = set.get("hard_constraints");
  requirements.maximum_error = number(constraints ? constraints->get("maximum_error") : nullptr);
  return requirements;
}

// The reasons a rule cannot be used, in a fixed order.
json::Array rejection_reasons(std::string_view id, const std::vector<std::string>& supported,
                              const json::Value* estimate, const Requirements& requirements) {
  json::Array reasons;
  if (!requirements.allowed.contains(id)) reasons.push_back(kNotAllowed);
  if (requirements.forbidden.contains(id)) reasons.push_back(kForbidden);
  // Sorted views serve the binary search, while the rule's own list keeps its order for the
  // candidate's "observables".
  std::vector<std::string_view> available(supported.begin(), supported.end());
  std::sort(available.begin(), available.end());
  std::string missing;
  for (const std::string& observable : requirements.observables) {
    if (std::binary_search(available.begin(), available.end(), observable)) continue;
    // All missing observables share one reason: the prefix goes before the first name and a comma
    // before each later one, as in "REQUIRED_OBSERVABLE_UNAVAILABLE: a, b".
    missing.append(missing.empty() ? kObservableUnavailable : ", ").append(observable);
  }
  if (!missing.empty()) reasons.push_back(std::move(missing));
  const std::optional<double> error = number(estimate);
  // The limit is inclusive: with a maximum of 0.01, an estimate of 0.01 passes and 0.02 is
  // rejected. A rule without a numeric estimate is not rejected here, but its estimate ranks as
  // infinity.
  if (requirements.maximum_error && error && *error > *requirements.maximum_error) reasons.push_back(kBoundExceeded);
  return reasons;
}

// Judges one rule and keeps it in the answer even when rejected. The cost is copied as given,
// whatever its type, which is why rank() checks it again.
json::Value candidate(const json::Object& rule, std::string_view id, const Requirements& requirements) {
  const std::vector<std::string> supported = operation::string_elements(rule.find("supported_observables"));
  const json::Value* cost = rule.find("cost");
  const json::Value* estimate = rule.find(kErrorEstimate);
  json::Array reasons = rejection_reasons(id, supported, estimate, requirements);
  json::Array observables;
  observables.reserve(supported.size());
  for (const std::string& name : supported) observables.push_back(name);
  // Members in ascending order, moved into one allocation: an answer may
  // hold tens of thousands of candidates.
  json::Members members;
  members.reserve(6);
  members.push_back({"cost", cost ? *cost : json::Value(json::Object())});
  // Must be read before the reasons are moved out two lines below.
  members.push_back({"feasible", reasons.empty()});
  members.push_back({"observables", std::move(observables)});
  members.push_back({"rejection_reasons", std::move(reasons)});
  members.push_back({"rule_id", id});
  members.push_back({json::String(kErrorEstimate), operation::copy_or(estimate)});
  return json::Object::from_unsorted(std::move(members));
}

}  // namespace

json::Value select_transformation(const json::Value& request) {
  const json::Value* set = request.get("transformation_set");
  if (!set || !set->is_object()) throw QuorlinError::invalid_semantic_document(std::string(kSetRequired));
  const json::Value* rules = request.get("rules");
  if (!rules || !rules->is_array()) throw QuorlinError::invalid_semantic_document(std::string(kRulesRequired));
  const json::String* profile_name = operation::string_member(request, "selection_profile");
  // Only a missing name selects the default row; a name that matches no row is an error.
  const Profile* profile = profile_name ? find_profile(*profile_name) : &kProfiles[0];
  if (!profile) {
    throw QuorlinError::invalid_semantic_document(std::string(kUnknownProfile) + std::string(*profile_name));
  }
  const Requirements requirements = read_requirements(request, *set, *profile);

  // A candidate can be ten times the size of its rule, and every one lists
  // the missing observables again: what the answer holds is paid for from
  // the budget, a candidate at a time.
  // A rule without an id fails the request wherever it stands, even after
  // rules that would pass the budget.
  for (const json::Value& rule : rules->as_array()) {
    if (!operation::string_member(rule, "id")) {
      throw QuorlinError::invalid_semantic_document(std::string(kRuleIdRequired));
    }
  }
  json::ResultBudget budget(kBudgetName);
  json::Array candidates;
  candidates.reserve(rules->as_array().size());
  for (const json::Value& rule : rules->as_array()) {
    // The id is dereferenced unchecked because the loop above has already refused any rule without
    // one.
    json::Value judged = candidate(rule.as_object(), *operation::string_member(rule, "id"), requirements);
    budget.spend_on_copy(judged);
    candidates.push_back(std::move(judged));
  }

  // The best candidate has the smallest key vector; a rule id settles the
  // order among equal vectors, but never a selection, so only whether the
  // smallest vector is shared matters.
  std::optional<std::size_t> best;
  std::array<double, 4> best_keys{};
  std::size_t sharing = 0;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (!candidates[i].get("feasible")->as_bool()) continue;
    const std::array<double, 4> keys = rank(candidates[i], profile->name);
    // Arrays compare lexicographically, so a later key counts only when all earlier ones are
    // equal: {3, 1, 9, 9} beats {3, 2, 0, 0}.
    if (!best || keys < best_keys) {
      best = i;
      best_keys = keys;
      // A new smallest vector restarts the count, since ties with the previous best no longer
      // matter.
      sharing = 1;
    } else if (keys == best_keys) {
      ++sharing;
    }
  }

  json::Object result;
  SelectionStatus status = SelectionStatus::NoFeasibleTransformation;
  json::Value selected;
  if (best && sharing == 1) {
    status = SelectionStatus::AllowedApproximationMatch;
    // The selected candidate appears twice in the answer, so its copy is charged too. It is taken
    // before the candidates are moved into the result.
    budget.spend_on_copy(candidates[*best]);
    selected = candidates[*best];
    result.insert_or_assign("selection_reason", std::string(kSelectionReason) + std::string(profile->name));
  } else if (best) {
    status = SelectionStatus::TieRequiresUser;
  }
  result.insert_or_assign("candidates", std::move(candidates));
  // Stays null on a tie or when nothing is feasible, and "selection_reason" is then left out; the
  // status tells the two cases apart.
  result.insert_or_assign("selected", std::move(selected));
  result.insert_or_assign("status", json::Codec<SelectionStatus>::to_value(status));
  return result;
}

}  // namespace quorlin::legacy_expression

namespace quorlin::json {

// These texts are the "status" values callers receive. They are not derived from the enumerator
// names, as the tie's shows, so renaming an enumerator leaves the answer unchanged.
EnumSchema<legacy_expression::SelectionStatus> Codec<legacy_expression::SelectionStatus>::describe() {
  using S = legacy_expression::SelectionStatus;
  return {
      {S::AllowedApproximationMatch, "ALLOWED_APPROXIMATION_MATCH"},
      {S::TieRequiresUser, "SELECTION_TIE_REQUIRES_USER"},
      {S::NoFeasibleTransformation, "NO_FEASIBLE_TRANSFORMATION"},
  };
}

}  // namespace quorlin::json
