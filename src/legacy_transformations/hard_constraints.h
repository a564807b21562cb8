// Hard constraints: whether one candidate rule may be used for a theory in a
// context. A fixed sequence of checks runs (finite domain, derivative order,
// observables, four compatibility constraints, the selection error bound,
// and the preconditions of finite-difference, quadrature and interpolation
// approximations); each that applies is recorded as satisfied or failed.
#pragma once

#include <string>
#include <string_view>

#include "json/limits.h"
#include "json/value.h"

namespace quorlin::legacy_transformations {

// {"checks": [{"constraint", "detail", "status"}, ...], "failures": [names
// of the failed checks]}, both in the order the checks ran. There is no
// overall status; a name fails several times when several observables are
// missing. Throws only the result-budget refusal of "hard constraint
// checks" when the checks would build more than the budget (json/limits.h).
json::Value hard_constraints(const json::Value& rule, const json::Value& transformation_set, const json::Value& theory,
                             const json::Value& context);

// Appends the check {"constraint": name, "detail", "status": "SATISFIED" or
// "FAILED"} to `checks`, and the name to `failures` when it failed, when the
// check applies, paying for both from `budget`; records nothing otherwise.
void record_constraint(json::ResultBudget& budget, json::Array& checks, json::Array& failures, std::string_view name,
                       bool applies, bool satisfied, std::string detail);

}  // namespace quorlin::legacy_transformations
