// Checks after generation: the round trip of generated code through a
// language front end, repair candidates for a divergence, and the judgement
// of a repair from fresh re-analysis statuses.
#pragma once

#include "json/value.h"

namespace quorlin::legacy_synthesis {

// ROUND_TRIP: compares the synthesis normal forms of "expected" and
// "actual"; an "error" text (re-extraction failed) gives
// "ROUND_TRIP_UNRESOLVED". A mismatch is not classified further. When they
// differ the result repeats both normal forms; the repetition is charged to
// the result budget ("round trip").
json::Value round_trip(const json::Value& request);

// PROPOSE_REPAIR: a "CANDIDATE_ONLY" repair for the request's "finding", or
// null when the finding has no known divergence type or no source location.
// The replacement text repeats an expected value; it is charged to the
// result budget ("repair proposal").
json::Value propose_repair(const json::Value& request);

// VERIFY_REPAIR: "REPAIR_VERIFIED" exactly when "debug_status" reports no
// semantic divergence and "end_to_end_status" is a verified end-to-end word.
// The statuses are taken as the caller copied them in from fresh runs of the
// debugger and of project verification; nothing here re-runs either.
json::Value verify_repair(const json::Value& request);

}  // namespace quorlin::legacy_synthesis
