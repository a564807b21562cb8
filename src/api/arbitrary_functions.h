// Functions a caller takes arbitrary in a verified pair (the caller parts'
// "arbitrary_functions"): the witness search gives them values of its own
// choosing (function/arbitrary.h), so that a pair left UNRESOLVED because it
// calls a function the paper leaves unnamed is DIVERGED where some function
// makes the two sides differ.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/formula.h"

namespace quorlin::api {

// The assumption a witness found with values given to a function f rests
// on: "ARBITRARY_FUNCTION: f taken arbitrary; the witness holds for any f
// with the values its function_values lists", or for a function the code
// receives as a parameter, "ARBITRARY_FUNCTION: f is a parameter of the
// code; the witness holds for any f with the values its function_values
// lists".
inline constexpr std::string_view kAssumptionArbitraryFunction = "ARBITRARY_FUNCTION";
// What follows the names in the diagnostic of a search with values given
// that found no witness: the names, this, and the search's own diagnostic.
inline constexpr std::string_view kArbitraryDiagnosticTail = " taken arbitrary: ";

// Whether the comparison left the result UNRESOLVED and nothing lowered it
// since: status and relation "UNRESOLVED", both sides, and only the
// comparison's own diagnostics (how the witness search ended, the algebra's
// budget), so that a caller's reason given earlier keeps it so. A search run
// again changes only such a result.
bool left_unresolved_by_the_comparison(const VerificationResult& result);

// Why the names cannot be taken arbitrary in `result`, as the caller parts'
// refusal says it after "caller parts: "; none when they can. A name must be
// non-empty, named once, without a meaning of its own
// (function::has_meaning_of_its_own), and called (a FunctionCall of that
// name) by the result's theory or implementation.
std::optional<std::string> arbitrary_functions_refusal(const VerificationResult& result,
                                                       const std::vector<std::string>& names);

// `result` with the named functions taken arbitrary. Only a result the
// comparison left UNRESOLVED changes (status and relation "UNRESOLVED",
// both sides, and only the comparison's own diagnostics, so that a caller's
// reason given earlier keeps it so): the witness search runs again on its
// sides with the functions given values. A witness makes it "DIVERGED" with
// relation "NOT_EQUAL": the comparison's diagnostics, which said no point
// told the sides apart, are replaced by none, the witness record (with its
// "function_values") follows the evidence, and one assumption per function
// given values at the witness follows the assumptions. Without one the
// result gains one diagnostic: the names, kArbitraryDiagnosticTail and how
// that search ended. Any other result is returned as it is. The functions
// `parameters` names (those the code receives as parameters) are given
// values as the named ones are, after them, where both sides call them, so
// that a parameter pairs only with the paper's function of its name; one
// `names` holds already, one of a meaning of its own or one called by a
// side alone is passed over without a refusal (a parameter's name is the
// code's, no statement of the caller's).
VerificationResult with_arbitrary_functions(VerificationResult result, const std::vector<std::string>& names,
                                            const std::vector<std::string>& parameters = {});

}  // namespace quorlin::api
