// Monte Carlo summaries: the sample mean and variance of caller-supplied
// samples and, when the caller states a bounded support and a confidence
// level, Hoeffding's enclosure of the expectation; the sample-mean estimator
// recogniser and the module's stable identifiers. Nothing here draws a
// random number: every figure is computed from the samples given.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.h"
#include "json/value.h"

namespace quorlin::legacy_probability {

// Whether an expression is a sample-mean estimator of a target, and its
// identifier. "sample_size" copies the divisor of a sum divided by a count.
struct EstimatorRecord {
  std::string estimator_id;
  json::Value expression;
  std::string kind;
  json::Value sample_size;
  std::string status;
  json::Value target;
};

// Hoeffding's enclosure of the expectation, written only when it is resolved.
struct Enclosure {
  std::string claim;
  double coverage_probability = 0;
  double lower = 0;
  std::string proof_authority;
  double upper = 0;
};

// The half-width and what it rests on; "epsilon" is a number when bounded
// and the text "inf" when unresolved.
struct SamplingError {
  double alpha = 0;
  std::vector<std::string> assumptions;
  json::Value epsilon;
  std::string method;
  std::string status;
};

// What was observed: only numerically checked, never a bound.
struct EmpiricalSummary {
  double estimate = 0;
  EstimatorRecord estimator;
  std::string evidence_level;
  std::optional<double> observed_variance;
  std::uint64_t sample_size = 0;
};

struct MonteCarloBound {
  std::optional<Enclosure> enclosure;
  double estimate = 0;
  std::uint64_t sample_size = 0;
  SamplingError sampling_error;
  std::string status;
  json::Value target;
};

struct MonteCarloEnclosure {
  EmpiricalSummary empirical;
  MonteCarloBound monte_carlo;
};

// `prefix`, ":" and the first 16 hexadecimal digits of the SHA-256 digest of
// the value's compact text (keys in ascending byte order).
std::string stable_id(std::string_view prefix, const json::Value& value);

// Recognises a sample mean: "Mean", "Reduce" with reduction "Mean", or
// "Divide" whose first operand is a "Reduce" or "FiniteSum" node. Op texts
// are compared byte for byte and the expression is digested as given, so two
// spellings of one mean have two identifiers. Never fails.
EstimatorRecord estimator(const json::Value& expression, const json::Value& target);

// MONTE_CARLO over the whole request. The estimate and observed variance are
// the nearest-rounded sums in sample order (observations only). The
// enclosure holds around the exact sample mean, integers beyond the doubles'
// reach included: the half-width is rounded up at every step, over a support
// read outward, and the ends outward from an enclosure of the exact sum, the
// coverage 1 - alpha down, and the claim writes both at twelve decimals
// rounded the same ways. A support whose width overflows ([-1e308, 1e308])
// is still bounded, by an infinite half-width: "epsilon", "lower" and
// "upper" are written null and the claim reads "<= inf".
// Fails with InvalidSemanticDocument
// "MONTE_CARLO_SAMPLES_REQUIRED" (no "samples" array),
// "MONTE_CARLO_FINITE_SAMPLE_REQUIRED" (at the first element that is no
// number) or "MONTE_CARLO_NONEMPTY_SAMPLE_REQUIRED", in this order; an
// unusable support or confidence level leaves the bound unresolved instead.
MonteCarloEnclosure monte_carlo(const json::Value& request);

}  // namespace quorlin::legacy_probability

namespace quorlin::json {

template <>
struct Codec<legacy_probability::EstimatorRecord> : RecordCodec<legacy_probability::EstimatorRecord> {
  static RecordSchema<legacy_probability::EstimatorRecord> describe();
};
template <>
struct Codec<legacy_probability::Enclosure> : RecordCodec<legacy_probability::Enclosure> {
  static RecordSchema<legacy_probability::Enclosure> describe();
};
template <>
struct Codec<legacy_probability::SamplingError> : RecordCodec<legacy_probability::SamplingError> {
  static RecordSchema<legacy_probability::SamplingError> describe();
};
template <>
struct Codec<legacy_probability::EmpiricalSummary> : RecordCodec<legacy_probability::EmpiricalSummary> {
  static RecordSchema<legacy_probability::EmpiricalSummary> describe();
};
template <>
struct Codec<legacy_probability::MonteCarloBound> : RecordCodec<legacy_probability::MonteCarloBound> {
  static RecordSchema<legacy_probability::MonteCarloBound> describe();
};
template <>
struct Codec<legacy_probability::MonteCarloEnclosure> : RecordCodec<legacy_probability::MonteCarloEnclosure> {
  static RecordSchema<legacy_probability::MonteCarloEnclosure> describe();
};

}  // namespace quorlin::json
