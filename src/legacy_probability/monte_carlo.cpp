/*
 * Computes a Monte Carlo estimate from a list of samples and, when the support and alpha allow it,
 * a Hoeffding interval around it; it also recognizes sample means in expression trees. monte_carlo
 * reads the samples twice, first for the sum and its outward-rounded bounds, then for the
 * variance, which needs the finished mean. The reported mean uses ordinary rounding, while
 * interval, half-width and claim are rounded so that they can only get weaker. Without usable
 * support or alpha, the empirical part is still answered and the bound is marked unresolved. The
 * codecs at the end map the records to JSON keys.
 */
#include "legacy_probability/monte_carlo.h"

#include <charconv>
#include <iterator>
#include <cmath>
#include <string>
#include <utility>

#include "digest/digest.h"
#include "error/error.h"
#include "interval/directed_rounding.h"
#include "interval/elementary.h"
#include "json/number_order.h"
#include "operation/kernel_operation.h"

namespace quorlin::legacy_probability {

using operation::refuse;

namespace {

constexpr char kSamplesRequired[] = "MONTE_CARLO_SAMPLES_REQUIRED";
constexpr char kFiniteSampleRequired[] = "MONTE_CARLO_FINITE_SAMPLE_REQUIRED";
constexpr char kNonemptySampleRequired[] = "MONTE_CARLO_NONEMPTY_SAMPLE_REQUIRED";

constexpr std::string_view kSampleMean = "SAMPLE_MEAN";
constexpr std::string_view kUnknownEstimator = "UNKNOWN_ESTIMATOR";
constexpr std::string_view kTargetIdentified = "ESTIMATOR_TARGET_IDENTIFIED";
constexpr std::string_view kTargetUnresolved = "ESTIMATOR_TARGET_UNRESOLVED";

constexpr std::string_view kNumericallyChecked = "NUMERICALLY_CHECKED";
constexpr std::string_view kEnclosureUnderAssumptions = "MONTE_CARLO_PROBABILISTIC_ENCLOSURE_UNDER_ASSUMPTIONS";
constexpr std::string_view kEnclosureUnresolved = "MONTE_CARLO_ENCLOSURE_UNRESOLVED";
constexpr std::string_view kHoeffdingMethod = "HOEFFDING_REFERENCE_THEOREM";
constexpr std::string_view kUnresolvedMethod = "UNRESOLVED";
constexpr std::string_view kReferenceBound = "REFERENCE_THEOREM_BOUND";
constexpr std::string_view kSamplingErrorUnresolved = "SAMPLING_ERROR_UNRESOLVED";
constexpr std::string_view kReferenceTheorem = "REFERENCE_THEOREM";
// JSON has no number for infinity, so an unknown half-width is given as this text.
constexpr std::string_view kUnresolvedEpsilon = "inf";
constexpr std::string_view kEstimatorPrefix = "estimator";
constexpr std::string_view kMeanOp = "Mean";
constexpr std::string_view kReduceOp = "Reduce";
constexpr std::string_view kFiniteSumOp = "FiniteSum";
constexpr std::string_view kDivideOp = "Divide";
constexpr std::string_view kSampleSequenceOp = "SampleSequence";
constexpr std::string_view kUnresolvedAssumption = "bounded support and IID required";
constexpr std::string_view kHoeffdingAssumptions[] = {"IID", "bounded support", "sample mean"};
constexpr std::string_view kClaimPrefix = "P(|estimate - target| <= ";
constexpr std::string_view kClaimCoverage = ") >= ";

constexpr double kDefaultAlpha = 0.05;
constexpr int kClaimDecimals = 12;

// A missing member and one that is not a number both give nullopt, so an alpha written as text
// falls back to the default just as an absent one does.
std::optional<double> number(const json::Value* value) {
  const json::Number* found = value ? value->if_number() : nullptr;
  if (!found) return std::nullopt;
  return found->to_double();
}

// A JSON number as the nearest double and as the doubles just below and
// above it; they differ only for an integer that no double holds exactly
// (some beyond 2^53 in magnitude).
struct Reading {
  // Feeds the reported mean and the tests on the support; the other two feed only the interval and
  // its half-width.
  double nearest;
  double below;
  double above;
};

// For 9007199254740993, which is 2^53 + 1, below is 9007199254740992 and above is
// 9007199254740994, while nearest is one of those two. For 0.5 all three are equal.
Reading reading(const json::Number& number) {
  return {number.to_double(), json::to_double_rounded(number, json::Rounding::Down),
          json::to_double_rounded(number, json::Rounding::Up)};
}

// The expression every Monte Carlo answer names as its estimator.
json::Value sample_mean_expression() {
  // Its "op" is one that estimator() recognizes, so the answer's estimator kind is SAMPLE_MEAN and
  // its status depends only on whether a target was given.
  return json::Object{{"input", json::Object{{"op", json::Value(kSampleSequenceOp)}}}, {"op", json::Value(kMeanOp)}};
}

// A non-negative double in fixed notation with exactly twelve decimals,
// rounded up or down rather than to nearest, so that the claim never states a
// narrower half-width or a higher coverage than was computed. The double's
// exact decimal expansion (at most 1074 fractional digits) decides the last
// digit. An infinity is written "inf".
std::string claim_number(double value, bool round_up) {
  if (!std::isfinite(value)) return std::string(kUnresolvedEpsilon);
  // Large enough for every finite double: at most 309 digits before the point, the point and 1074
  // after it make 1384 characters. That is why the conversion's error code is not examined.
  char buffer[1536];
  const std::to_chars_result written =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1074);
  std::string exact(buffer, written.ptr);
  const std::size_t point = exact.find('.');
  std::string kept = exact.substr(0, point + 1 + kClaimDecimals);
  // True when the cut dropped a non-zero digit. The double 0.1 is slightly more than one tenth, so
  // rounding up gives "0.100000000001" and rounding down "0.100000000000"; 0.5 is exact and stays
  // "0.500000000000" both ways.
  const bool beyond = exact.find_first_not_of('0', point + 1 + kClaimDecimals) != std::string::npos;
  if (round_up && beyond) {
    // Adds one unit in the last place, carrying leftward over the point.
    std::size_t position = kept.size();
    // Nines turn to zero until a smaller digit absorbs the carry: "0.999999999999" becomes
    // "1.000000000000".
    while (position > 0) {
      --position;
      if (kept[position] == '.') continue;
      if (kept[position] != '9') {
        ++kept[position];
        return kept;
      }
      kept[position] = '0';
    }
    // Reached only when every digit was a nine, as "9.999999999999" becoming "10.000000000000".
    kept.insert(kept.begin(), '1');
  }
  return kept;
}

// Hoeffding's half-width sqrt(ln(2/alpha)) · (b - a) / sqrt(2n), every step
// rounded toward the larger width, the logarithm included.
double hoeffding_half_width(double a, double b, double alpha, double count) {
  // Expects 0 < alpha < 1 and a < b, which monte_carlo checks first; 2/alpha is then above 2 and
  // its logarithm positive, so the square root is defined. With a = 0, b = 1, alpha = 0.05 and
  // count = 100 the result is about 1.9206 / 14.1421 = 0.1358.
  const double width = interval::add_up(b, -a);
  const double log_term =
      interval::elementary(interval::Elementary::Log, interval::divide_up(2.0, alpha), interval::Rounding::Up);
  const double numerator = interval::multiply_up(interval::sqrt_up(log_term), width);
  // The divisor is rounded down because a smaller divisor gives a larger quotient. Doubling count
  // by addition is exact.
  return interval::divide_up(numerator, interval::sqrt_down(count + count));
}

// The support [a, b] when the first two elements of "support" are numbers:
// read to nearest, as the test for a usable support reads them, and
// outward, a downward and b upward, for the width.
struct Support {
  Reading a;
  Reading b;
};

std::optional<Support> support_of(const json::Value& request) {
  const json::Value* support = request.get("support");
  const json::Array* ends = support ? support->if_array() : nullptr;
  // Elements after the second are ignored.
  if (!ends || ends->size() < 2) return std::nullopt;
  const json::Number* a = (*ends)[0].if_number();
  const json::Number* b = (*ends)[1].if_number();
  // Ends given as texts, such as the "-inf" and "inf" of a real-line support, count as no support,
  // which leaves the bound unresolved.
  if (!a || !b) return std::nullopt;
  return Support{reading(*a), reading(*b)};
}

// Keeps the alpha that was read, even one outside (0, 1), so the caller sees what was used.
// Epsilon is text here and a number in the resolved case, so readers must accept both.
SamplingError unresolved_sampling_error(double alpha) {
  return {alpha, {std::string(kUnresolvedAssumption)}, json::Value(kUnresolvedEpsilon),
          std::string(kUnresolvedMethod), std::string(kSamplingErrorUnresolved)};
}

}  // namespace

// Distribution identifiers are made here too, so a change to the separator or the length alters
// them along with the estimator identifiers.
std::string stable_id(std::string_view prefix, const json::Value& value) {
  return quorlin::digest::stable_id(prefix, ":", value, 16);
}

// Matches the shape of the expression without evaluating it. Mean, Reduce with reduction Mean, and
// Divide with a Reduce or FiniteSum as first argument read as a sample mean; anything else is
// UNKNOWN_ESTIMATOR.
EstimatorRecord estimator(const json::Value& expression, const json::Value& target) {
  const std::string_view op = operation::string_member_or(expression, "op");
  const json::String* reduction = operation::string_member(expression, "reduction");
  const json::Value* args_member = expression.get("args");
  const json::Array* args = args_member ? args_member->if_array() : nullptr;

  std::string_view kind = kUnknownEstimator;
  json::Value sample_size;
  if (op == kMeanOp || (op == kReduceOp && reduction && reduction->view() == kMeanOp)) {
    kind = kSampleMean;
  } else if (op == kDivideOp && args && !args->empty()) {
    const json::String* numerator_op = operation::string_member(args->front(), "op");
    if (numerator_op && (numerator_op->view() == kReduceOp || numerator_op->view() == kFiniteSumOp)) {
      kind = kSampleMean;
      // The divisor is copied as written, be it a number or an expression. The Mean and Reduce
      // forms name no divisor, so sample_size keeps its default value there.
      if (args->size() > 1) sample_size = (*args)[1];
    }
  }
  // Both parts are needed: a recognized mean without a target stays unresolved, and so does a
  // target with an unknown estimator.
  const bool identified = kind == kSampleMean && !target.is_null();
  return {stable_id(kEstimatorPrefix, expression), expression,     std::string(kind),
          std::move(sample_size),             std::string(identified ? kTargetIdentified : kTargetUnresolved),
          target};
}

MonteCarloEnclosure monte_carlo(const json::Value& request) {
  const json::Value* samples_member = request.get("samples");
  const json::Array* samples = samples_member ? samples_member->if_array() : nullptr;
  if (!samples) refuse(kSamplesRequired);

  // First pass: the sum in sample order from -0.0, as the estimate is defined,
  // and beside it an enclosure of the exact sum, so that the Hoeffding
  // interval holds around the true sample mean and not only around its
  // rounded value.
  double sum = -0.0;
  // Negative zero is the neutral start for floating-point addition: samples that are all -0.0 keep
  // the sum -0.0, where a start from 0.0 would turn it into 0.0.
  double sum_below = -0.0;
  double sum_above = -0.0;
  for (const json::Value& sample : *samples) {
    const json::Number* x = sample.if_number();
    if (!x) refuse(kFiniteSampleRequired);
    const Reading value = reading(*x);
    sum = sum + value.nearest;
    // The exact sum of the doubles 0.1 and 0.2 is not itself a double, so the two bounds end on
    // either side of it while sum lands on one nearby double.
    sum_below = interval::add_down(sum_below, value.below);
    sum_above = interval::add_up(sum_above, value.above);
  }
  // An empty array skips the loop and is refused here, ahead of the division by count.
  if (samples->empty()) refuse(kNonemptySampleRequired);

  const std::uint64_t n = samples->size();
  const double count = static_cast<double>(n);
  const double mean = sum / count;

  // Second pass: the population variance, each step square + old sum.
  std::optional<double> variance;
  // A single sample leaves the variance without a value rather than reporting zero.
  if (n >= 2) {
    double squares = -0.0;
    for (const json::Value& sample : *samples) {
      // The unchecked as_number() relies on the first pass having refused every sample that is not
      // a number.
      const double deviation = sample.as_number().to_double() - mean;
      squares = deviation * deviation + squares;
    }
    // Divides by n, not n - 1: samples 1, 2, 3, 4 have mean 2.5, squares summing to 5 and variance
    // 1.25.
    variance = squares / count;
  }

  json::Value target = operation::member_or_null(request, "target");
  const double alpha = number(request.get("alpha")).value_or(kDefaultAlpha);
  const std::optional<Support> support = support_of(request);

  MonteCarloEnclosure answer;
  answer.empirical = {mean, estimator(sample_mean_expression(), target), std::string(kNumericallyChecked), variance,
                      n};

  MonteCarloBound& bound = answer.monte_carlo;
  bound.estimate = mean;
  bound.sample_size = n;
  // Moved only now, because the estimator record above still needed the target.
  bound.target = std::move(target);
  // The strict comparisons turn away alpha 0 and 1, and a support such as [1, 1]. Ends are
  // compared by their nearest doubles, so two large integers that read as the same double also
  // count as an empty support.
  const bool resolved = support && alpha > 0 && alpha < 1 && support->a.nearest < support->b.nearest &&
                        std::isfinite(support->a.nearest) && std::isfinite(support->b.nearest);
  if (!resolved) {
    bound.sampling_error = unresolved_sampling_error(alpha);
    bound.status = std::string(kEnclosureUnresolved);
    return answer;
  }

  const double epsilon = hoeffding_half_width(support->a.below, support->b.above, alpha, count);
  // Rounded down so that the stated coverage does not exceed 1 - alpha.
  const double coverage = interval::add_down(1.0, -alpha);
  Enclosure enclosure;
  // The two numbers are rounded in opposite directions, each weakening the claim. With alpha 0.05
  // the coverage lies just under 0.95 as a double, so it is written "0.949999999999".
  enclosure.claim = std::string(kClaimPrefix) + claim_number(epsilon, true) + std::string(kClaimCoverage) +
                    claim_number(coverage, false);
  enclosure.coverage_probability = coverage;
  // Starts from the lower bound of the sum, not from mean, whose rounding could otherwise cut into
  // the interval. The result is not clipped to the support: a mean of 0.05 with half-width 0.1358
  // gives about -0.0858.
  enclosure.lower = interval::add_down(interval::divide_down(sum_below, count), -epsilon);
  enclosure.proof_authority = std::string(kReferenceTheorem);
  enclosure.upper = interval::add_up(epsilon, interval::divide_up(sum_above, count));
  bound.enclosure = std::move(enclosure);
  // Values are given by position, so they must follow the field order of SamplingError. IID
  // sampling and bounded support are listed as assumptions; nothing above tests the samples for
  // them.
  bound.sampling_error = {alpha,
                          std::vector<std::string>(std::begin(kHoeffdingAssumptions), std::end(kHoeffdingAssumptions)),
                          json::Value(epsilon),
                          std::string(kHoeffdingMethod), std::string(kReferenceBound)};
  bound.status = std::string(kEnclosureUnderAssumptions);
  return answer;
}

}  // namespace quorlin::legacy_probability

namespace quorlin::json {

using legacy_probability::EmpiricalSummary;
using legacy_probability::Enclosure;
using legacy_probability::EstimatorRecord;
using legacy_probability::MonteCarloBound;
using legacy_probability::MonteCarloEnclosure;
using legacy_probability::SamplingError;

RecordSchema<EstimatorRecord> Codec<EstimatorRecord>::describe() {
  return {"EstimatorRecord", {
      required("estimator_id", &EstimatorRecord::estimator_id),
      required("expression", &EstimatorRecord::expression),
      required("kind", &EstimatorRecord::kind),
      required("sample_size", &EstimatorRecord::sample_size),
      required("status", &EstimatorRecord::status),
      required("target", &EstimatorRecord::target),
  }};
}

RecordSchema<Enclosure> Codec<Enclosure>::describe() {
  return {"Enclosure", {
      required("claim", &Enclosure::claim),
      required("coverage_probability", &Enclosure::coverage_probability),
      required("lower", &Enclosure::lower),
      required("proof_authority", &Enclosure::proof_authority),
      required("upper", &Enclosure::upper),
  }};
}

RecordSchema<SamplingError> Codec<SamplingError>::describe() {
  return {"SamplingError", {
      required("alpha", &SamplingError::alpha),
      required("assumptions", &SamplingError::assumptions),
      required("epsilon", &SamplingError::epsilon),
      required("method", &SamplingError::method),
      required("status", &SamplingError::status),
  }};
}

// observed_variance is optional because one sample has none.
RecordSchema<EmpiricalSummary> Codec<EmpiricalSummary>::describe() {
  return {"EmpiricalSummary", {
      required("estimate", &EmpiricalSummary::estimate),
      required("estimator", &EmpiricalSummary::estimator),
      required("evidence_level", &EmpiricalSummary::evidence_level),
      optional("observed_variance", &EmpiricalSummary::observed_variance),
      required("sample_size", &EmpiricalSummary::sample_size),
  }};
}

// enclosure is optional because an unresolved bound returns before one is built; "status" tells
// the two cases apart.
RecordSchema<MonteCarloBound> Codec<MonteCarloBound>::describe() {
  return {"MonteCarloBound", {
      optional("enclosure", &MonteCarloBound::enclosure),
      required("estimate", &MonteCarloBound::estimate),
      required("sample_size", &MonteCarloBound::sample_size),
      required("sampling_error", &MonteCarloBound::sampling_error),
      required("status", &MonteCarloBound::status),
      required("target", &MonteCarloBound::target),
  }};
}

RecordSchema<MonteCarloEnclosure> Codec<MonteCarloEnclosure>::describe() {
  return {"MonteCarloEnclosure", {
      required("empirical", &MonteCarloEnclosure::empirical),
      required("monte_carlo", &MonteCarloEnclosure::monte_carlo),
  }};
}

}  // namespace quorlin::json
