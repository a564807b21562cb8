/*
 * Runs the witness search again on an unresolved pair with chosen functions given values, and
 * turns the result into a divergence when a witness turns up. A caller asks
 * arbitrary_functions_refusal first, because with_arbitrary_functions does not repeat those checks
 * for the stated names. Both learn which functions a side calls by walking its IR.
 * left_unresolved_by_the_comparison is the gate in front of the search: it knows an untouched
 * result by its status, relation, sides and diagnostics, so a reason a caller has added closes it.
 */
#include "api/arbitrary_functions.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <utility>

#include "function/arbitrary.h"
#include "ir/node.h"
#include "ir/vocabulary.h"

namespace quorlin::api {

namespace {

constexpr std::string_view kEmptyName = "an arbitrary function's name is empty";
constexpr std::string_view kArbitraryFunction = "arbitrary function `";
constexpr std::string_view kNamedTwice = "` is named twice";
constexpr std::string_view kMeaningOfItsOwn = "` has a meaning of its own and is never given values";
constexpr std::string_view kCalledByNeitherSide = "` is called by neither side";

// The diagnostics the comparison gives a pair it leaves UNRESOLVED: the one
// of how the witness search ended (the not-evaluated ones followed by their
// reason), then the algebra's.
constexpr std::string_view kSearchDiagnostics[] = {
    kDiagnosticNoWitness,          kDiagnosticNoWitnessAsWritten,          kDiagnosticNotEvaluated,
    kDiagnosticNotEvaluatedAsWritten, kDiagnosticWitnessBudgetSpent, kDiagnosticWitnessBudgetSpentAsWritten};

// An entry ending in ": " is followed by a reason, so it matches as a prefix; the others must
// match whole, and a longer text that merely begins like one is not accepted.
bool is_search_diagnostic(std::string_view text) {
  return std::any_of(std::begin(kSearchDiagnostics), std::end(kSearchDiagnostics), [&](std::string_view known) {
    return known.ends_with(": ") ? text.starts_with(known) : text == known;
  });
}


// The names of the functions an IR calls.
void collect_calls(const json::Value& value, std::set<std::string, std::less<>>& names) {
  if (const json::Array* elements = value.if_array()) {
    for (const json::Value& element : *elements) collect_calls(element, names);
    return;
  }
  const json::Object* node = value.if_object();
  if (!node) return;
  // The name is recorded before the descent below, which goes through every member, so f(g(x))
  // yields both f and g. A call without a string name adds nothing, yet its members are still
  // walked.
  if (ir::operation_of(*node) == ir::op::FunctionCall) {
    if (const json::String* name = node->find_string(ir::member::name)) names.emplace(*name);
  }
  for (const json::Member& child : *node) collect_calls(child.value, names);
}

std::string about(std::string_view name, std::string_view tail) {
  std::string text(kArbitraryFunction);
  text += name;
  text += tail;
  return text;
}

std::string arbitrary_assumption(std::string_view name, bool parameter) {
  std::string text(kAssumptionArbitraryFunction);
  text += ": ";
  append_name(text, name);
  text += parameter ? " is a parameter of the code; the witness holds for any " : " taken arbitrary; the witness holds for any ";
  append_name(text, name);
  text += " with the values its function_values lists";
  return text;
}

}  // namespace

bool left_unresolved_by_the_comparison(const VerificationResult& result) {
  if (result.status != kStatusUnresolved || result.relation != kStatusUnresolved) return false;
  // The emptiness test has to precede front() below, and callers dereference both sides once this
  // function has returned true.
  if (!result.theory || !result.implementation || result.diagnostics.empty()) return false;
  if (!is_search_diagnostic(result.diagnostics.front())) return false;
  // The first entry is already checked, so a lone search diagnostic passes: all_of over an empty
  // range is true.
  return std::all_of(std::next(result.diagnostics.begin()), result.diagnostics.end(),
                     [](const std::string& text) { return text == kDiagnosticAlgebraBudgetSpent; });
}

std::optional<std::string> arbitrary_functions_refusal(const VerificationResult& result,
                                                       const std::vector<std::string>& names) {
  std::set<std::string, std::less<>> called;
  for (const std::optional<SemanticObject>* side : {&result.theory, &result.implementation}) {
    if (*side) collect_calls(*(*side)->ir, called);
  }
  std::set<std::string_view> seen;
  // The first failing name decides, and each name goes through the checks in this order. With
  // {"f", "f"} the repeat is reported only if the first f passed; where neither side calls f, the
  // first one is refused as uncalled.
  for (const std::string& name : names) {
    if (name.empty()) return std::string(kEmptyName);
    if (!seen.insert(name).second) return about(name, kNamedTwice);
    if (function::has_meaning_of_its_own(name)) return about(name, kMeaningOfItsOwn);
    if (!called.contains(name)) return about(name, kCalledByNeitherSide);
  }
  return std::nullopt;
}

VerificationResult with_arbitrary_functions(VerificationResult result, const std::vector<std::string>& stated,
                                            const std::vector<std::string>& parameters) {
  if (!left_unresolved_by_the_comparison(result)) return result;
  // A parameter is given values where both sides call it, so that it pairs
  // with the paper's function of its name alone, and once, without a
  // meaning of its own; one named already keeps the caller's words.
  std::set<std::string, std::less<>> theory_calls;
  std::set<std::string, std::less<>> implementation_calls;
  collect_calls(*result.theory->ir, theory_calls);
  collect_calls(*result.implementation->ir, implementation_calls);
  std::vector<std::string> names = stated;
  for (const std::string& name : parameters) {
    // Searching the growing list also drops a name that `parameters` repeats. With stated {f},
    // parameters {g, f, g} and both sides calling f and g, the names become {f, g}.
    if (theory_calls.contains(name) && implementation_calls.contains(name) &&
        !function::has_meaning_of_its_own(name) && std::find(names.begin(), names.end(), name) == names.end()) {
      names.push_back(name);
    }
  }
  if (names.empty()) return result;
  const function::ArbitraryFunctions arbitrary(names.begin(), names.end());
  PairWitnessSearch found = search_pair_witness(*result.theory->ir, *result.implementation->ir, arbitrary);
  // Status and relation stay as they were. The added text reads like "f, g taken arbitrary: " and
  // then how this search ended.
  if (!found.search.witness) {
    std::string diagnostic;
    for (const std::string& name : names) {
      if (!diagnostic.empty()) diagnostic += ", ";
      append_name(diagnostic, name);
    }
    diagnostic += kArbitraryDiagnosticTail;
    diagnostic += found.no_witness_diagnostic;
    result.diagnostics.push_back(std::move(diagnostic));
    return result;
  }
  result.status = kStatusDiverged;
  result.relation = kRelationNotEqual;
  result.diagnostics.clear();
  result.evidence.push_back(std::move(*found.search.witness));
  for (const std::string& name : found.search.functions_given) {
    // A function both stated and received as a parameter counts as stated, so its assumption says
    // "taken arbitrary".
    const bool parameter = std::find(stated.begin(), stated.end(), name) == stated.end();
    result.assumptions.push_back(arbitrary_assumption(name, parameter));
  }
  return result;
}

}  // namespace quorlin::api
