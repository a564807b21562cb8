// COVERAGE_BLOCKER: how far a construct that plain translation cannot turn
// into IR was reconstructed, chosen by the request's "action".
#pragma once

#include "json/value.h"

namespace quorlin::coverage {

// Runs the action the request names on the whole request. An absent "action"
// is refused with "coverage request missing action", one that is not text or
// not one of the eight action names with "unknown coverage-blocker action".
json::Value coverage_blocker_operation(const json::Value& request);

}  // namespace quorlin::coverage
