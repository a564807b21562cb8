// The LEGACY_PROBABILITY kernel operation: how a numerical program samples
// and estimates, judged only from what the caller supplies.
#pragma once

#include <string>

#include "json/record.h"
#include "json/value.h"

namespace quorlin::legacy_probability {

// The reference distribution a library sampling call draws from.
struct DistributionContract {
  std::string api;
  std::string contract_status;
  std::string distribution_id;
  std::string kind;
  json::Value parameters;
  json::Value support;
};

// LEGACY_PROBABILITY. "action" names MONTE_CARLO, AUDIT_STATUS,
// CLASSIFY_SOURCE or EXTRACT_ESTIMATOR, compared byte for byte; any other
// (a missing or non-text one reads as the empty text) throws
// InvalidSemanticDocument "UNSUPPORTED_LEGACY_PROBABILITY_ACTION:{action}".
// Only MONTE_CARLO's sample checks fail otherwise, and an answer that would
// nest deeper than a response may carry (a deep "target" copied three
// levels down) is refused with InvalidSemanticDocument "probability result
// nests deeper than 126 levels".
json::Value legacy_probability_operation(const json::Value& request);

}  // namespace quorlin::legacy_probability

namespace quorlin::json {

template <>
struct Codec<legacy_probability::DistributionContract> : RecordCodec<legacy_probability::DistributionContract> {
  static RecordSchema<legacy_probability::DistributionContract> describe();
};

}  // namespace quorlin::json
