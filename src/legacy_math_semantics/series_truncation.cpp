#include "legacy_math_semantics/series_truncation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "interval/directed_rounding.h"
#include "ir/vocabulary.h"
#include "json/text.h"
#include "legacy_math_semantics/convergence.h"
#include "legacy_math_semantics/function_contracts.h"
#include "legacy_math_semantics/nodes.h"
#include "legacy_math_semantics/placement.h"
#include "legacy_math_semantics/series_builders.h"
#include "operation/kernel_operation.h"

namespace quorlin::legacy_math_semantics {

namespace {

using nodes::constant;
using nodes::is_text;
using nodes::member;
using nodes::named;
using nodes::node;
using nodes::node_of_two;
using nodes::one;
using nodes::with_member;

constexpr std::string_view kCertified = "TRUNCATION_CERTIFIED";
constexpr std::string_view kTruncationOpen = "TRUNCATION_UNRESOLVED";
constexpr std::string_view kSymbolic = "TRUNCATION_REQUIRES_SYMBOLIC_SOLVER";
constexpr std::string_view kDistinction = "CERTIFIED_REMAINDER_NOT_TERM_MAGNITUDE";
constexpr std::string_view kToleranceNotPositive = "tolerance must be positive";
constexpr std::string_view kGeometricRemainder = "|r|^N/(1-|r|) <= ";

constexpr std::string_view kTail = "Tail";
constexpr std::string_view kFactorial = "Factorial";
constexpr std::string_view kDirectTerm = "DIRECT_TERM";
constexpr std::string_view kRecurrence = "RECURRENCE";
constexpr std::string_view kRecurrencePartialSum = "RecurrencePartialSum";
constexpr std::string_view kSameTerms = "RECURRENCE_GENERATES_SAME_TERMS";
constexpr std::string_view kNotVerified = "CANDIDATE_NOT_VERIFIED";

// The symmetric window of a bilateral series' direct sum.
constexpr std::int64_t kCandidateRadius = 5;

// Levels above the copied parts. A tail copies its parts into itself. A
// Taylor process holds its term in its "sequence"; the term, a product, holds
// the coefficient quotient in its args, whose derivative (in the quotient's
// args) holds the function and variable, the centre and index one level
// further down in Constant and BoundVariable nodes, and the factorial's
// BoundVariable holds the index in its args. A candidate list holds each
// candidate's algorithm in an object, the recurrence its term.
constexpr std::size_t kLevelsAboveTailPart = 1;
constexpr std::size_t kLevelsAboveTaylorTerm = 2;
constexpr std::size_t kLevelsAboveDerivativePart = 7;
constexpr std::size_t kLevelsAboveDerivativeLeaf = 8;
constexpr std::size_t kLevelsAboveFactorialIndex = 9;
constexpr std::size_t kLevelsAboveCandidate = 2;
constexpr std::size_t kLevelsAboveRecurrenceTerm = 3;

json::Value truncation(std::string_view status, json::Value minimum_terms, json::Value remainder_bound) {
  json::Object answer{{"distinction", json::Value(kDistinction)}, {"status", json::Value(status)}};
  answer.insert_or_assign("minimum_terms", std::move(minimum_terms));
  answer.insert_or_assign("remainder_bound", std::move(remainder_bound));
  return answer;
}

// The ratio bound of a geometric series: the largest magnitude over the
// uniform domain when one is given (0 when it holds no number), else the
// magnitude of the parameter r.
std::optional<double> ratio_bound(const json::Value* requirement, const json::Value* parameters) {
  const json::Value* domain = member(requirement, "uniform_domain");
  if (const json::Array* points = domain ? domain->if_array() : nullptr) {
    double largest = 0.0;
    for (const json::Value& point : *points) {
      if (const json::Number* number = point.if_number()) largest = std::fmax(largest, std::fabs(number->to_double()));
    }
    return largest;
  }
  const json::Value* r = member(parameters, "r");
  const json::Number* number = r ? r->if_number() : nullptr;
  if (!number) return std::nullopt;
  return std::fabs(number->to_double());
}

// ln((1-r) tol). A product below the normal doubles has lost bits to
// underflow (all of them at 0, whose logarithm is -infinity), so there the
// two logarithms are added instead: each is within rounding of its value,
// as is their sum, at any tolerance. Products of normal size keep the one
// logarithm, and so the counts they always gave.
double log_allowed_tail(double r, double tolerance) {
  const double allowed = (1.0 - r) * tolerance;
  if (allowed >= std::numeric_limits<double>::min()) return std::log(allowed);
  return std::log(1.0 - r) + std::log(tolerance);
}

// ceil(ln((1-r) tol) / ln r) as a signed 64-bit count: 0 when negative or
// not a number, 2^63 - 1 when beyond. It can be one short or one above the
// least count where the quotient falls within rounding of an integer, and
// further off for ratios very near 1; the caller checks it.
std::int64_t geometric_terms(double r, double tolerance) {
  const double terms = std::ceil(log_allowed_tail(r, tolerance) / std::log(r));
  if (!(terms >= 0.0)) return 0;
  constexpr double kBeyondSigned = 9223372036854775808.0;  // 2^63
  if (terms >= kBeyondSigned) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(terms);
}

__extension__ typedef unsigned __int128 UInt128;

// A positive real mantissa * 2^exponent with a 128-bit mantissa whose top bit
// is set. A ratio near 1 raised to a large power loses to every rounding a
// share of the power's size that grows with the power: after n terms the
// bound is loose by about n roundings of the mantissa. With 128 bits that
// stays below 2^-63 of the bound for any count, far less than one more
// factor r for every ratio below 1 in binary64 (1 - r >= 2^-53), where a
// binary64 mantissa would leave the bound loose by thousands of terms.
struct Scaled {
  UInt128 mantissa;
  std::int64_t exponent;
};

constexpr UInt128 kTopBit = UInt128{1} << 127;

// Exactly: the double's 53 mantissa bits moved to the top.
Scaled scaled(double positive) {
  int exponent = 0;
  const double fraction = std::frexp(positive, &exponent);
  const auto bits = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  return {UInt128{bits} << 75, std::int64_t{exponent} - 128};
}

// Exponents below this stand for values far below any tolerance times 1 - r
// (at least 2^-1128); raising an upper bound's exponent to it keeps it an
// upper bound and keeps the sums of exponents from overflowing.
constexpr std::int64_t kExponentFloor = -(std::int64_t{1} << 40);

enum class Rounding { Down, Up };

// The product's top 128 bits, rounded down or up. The full product of two
// mantissas of 128 bits has 256: it is formed from four 64-bit halves, the
// low 128 bits only telling whether anything was cut off.
Scaled multiply(Scaled a, Scaled b, Rounding rounding) {
  const auto low_half = [](UInt128 value) { return static_cast<std::uint64_t>(value); };
  const std::uint64_t a1 = low_half(a.mantissa >> 64), a0 = low_half(a.mantissa);
  const std::uint64_t b1 = low_half(b.mantissa >> 64), b0 = low_half(b.mantissa);
  const UInt128 p00 = UInt128{a0} * b0, p01 = UInt128{a0} * b1, p10 = UInt128{a1} * b0, p11 = UInt128{a1} * b1;
  const UInt128 middle = (p00 >> 64) + low_half(p01) + low_half(p10);
  UInt128 low = (middle << 64) | low_half(p00);
  UInt128 high = p11 + (p01 >> 64) + (p10 >> 64) + (middle >> 64);
  std::int64_t exponent = a.exponent + b.exponent + 128;
  // Both mantissas are at least 2^127, so the product is at least 2^254: at
  // most one shift brings its top bit up.
  if (!(high & kTopBit)) {
    high = (high << 1) | (low >> 127);
    low <<= 1;
    exponent -= 1;
  }
  if (rounding == Rounding::Up && low != 0 && ++high == 0) {
    high = kTopBit;
    exponent += 1;
  }
  return {high, rounding == Rounding::Up ? std::max(exponent, kExponentFloor) : exponent};
}

bool at_most(Scaled a, Scaled b) {
  return a.exponent != b.exponent ? a.exponent < b.exponent : a.mantissa <= b.mantissa;
}

// An upper bound on r^n, by repeated squaring with every product rounded up.
Scaled power_up(double r, std::uint64_t n) {
  Scaled result{kTopBit, -127};
  Scaled base = scaled(r);
  while (n != 0) {
    if (n & 1) result = multiply(result, base, Rounding::Up);
    n >>= 1;
    if (n != 0) base = multiply(base, base, Rounding::Up);
  }
  return result;
}

// Whether the geometric tail after n terms, r^n / (1 - r), is at most the
// tolerance: an upper bound on r^n against a lower bound on tol * (1 - r)
// (exact when r >= 0.5, where 1 - r is a double).
bool tail_within(double r, std::int64_t n, double tolerance) {
  const Scaled allowed = multiply(scaled(tolerance), scaled(interval::add_down(1.0, -r)), Rounding::Down);
  return at_most(power_up(r, static_cast<std::uint64_t>(n)), allowed);
}

// The count the logarithms give when its tail is within the tolerance, so
// that the counts that hold are kept as computed; otherwise a count above it
// whose tail is: counts above the failing one are tried at doubling
// distances until one holds, then the gap between the last that failed and
// the one that holds is halved down to one. None when not even 2^63 - 1
// terms hold, which no ratio below 1 and positive tolerance in binary64
// reach (r^(2^63 - 1) is below 2^-1400 for r up to 1 - 2^-53).
std::optional<std::int64_t> certified_terms(double r, double tolerance) {
  constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
  std::int64_t failing = geometric_terms(r, tolerance);
  if (tail_within(r, failing, tolerance)) return failing;
  std::int64_t holding = failing;
  for (std::uint64_t step = 1;; step *= 2) {
    holding = static_cast<std::uint64_t>(kMost - failing) > step ? failing + static_cast<std::int64_t>(step) : kMost;
    if (tail_within(r, holding, tolerance)) break;
    if (holding == kMost) return std::nullopt;
    failing = holding;
  }
  while (holding - failing > 1) {
    const std::int64_t middle = failing + (holding - failing) / 2;
    if (tail_within(r, middle, tolerance)) {
      holding = middle;
    } else {
      failing = middle;
    }
  }
  return holding;
}

json::Value bound_variable(json::Value name) { return named(ir::op::BoundVariable, std::move(name)); }

}  // namespace

json::Value solve_truncation(const json::Value* verdict, const json::Value* requirement,
                             const json::Value* parameters) {
  const json::Value* tolerance_member = member(requirement, "tolerance");
  const json::Number* tolerance_number = tolerance_member ? tolerance_member->if_number() : nullptr;
  const double tolerance = tolerance_number ? tolerance_number->to_double() : 0.0;
  if (!(tolerance > 0.0)) return truncation(kTruncationOpen, json::Value(), json::Value(kToleranceNotPositive));
  if (is_text(member(verdict, "evidence"), json::enum_name(Evidence::Unresolved))) {
    return truncation(kTruncationOpen, json::Value(), json::Value());
  }
  if (is_text(member(verdict, "test"), kGeometricSeriesTest)) {
    const std::optional<double> r = ratio_bound(requirement, parameters);
    if (r && *r > 0.0 && *r < 1.0) {
      // A verdict that gives no evidence for its test certifies nothing.
      const json::Value* evidence = member(verdict, "evidence");
      if (!evidence || evidence->is_null()) return truncation(kTruncationOpen, json::Value(), json::Value());
      const std::optional<std::int64_t> terms = certified_terms(*r, tolerance);
      if (!terms) return truncation(kTruncationOpen, json::Value(), json::Value());
      return truncation(kCertified, json::Value(static_cast<long long>(*terms)),
                        json::Value(std::string(kGeometricRemainder) + json::format_double_plain(tolerance)));
    }
  }
  const json::Value* tail_bound = member(verdict, "tail_bound");
  return truncation(kSymbolic, json::Value(), json::Value(json::to_compact(operation::copy_or(tail_bound))));
}

json::Value tail(const json::Value* process, const json::Value* start) {
  const json::Value* sequence = member(process, "sequence");
  json::Object answer{{ir::member::op, json::Value(kTail)}};
  answer.insert_or_assign("process", placed(member(process, "kind"), kLevelsAboveTailPart));
  answer.insert_or_assign("start", placed(start, kLevelsAboveTailPart));
  answer.insert_or_assign(ir::member::bound_index, placed(member(sequence, "index"), kLevelsAboveTailPart));
  answer.insert_or_assign(ir::member::body, placed(member(sequence, "term"), kLevelsAboveTailPart));
  return answer;
}

json::Value taylor_process(const json::Value* series) {
  const json::Value* index = member(series, "index");
  const json::Value* center = member(series, "center");
  const json::Value* variable = member(series, ir::member::variable);
  // f^(n)(a) / n!
  json::Object derivative{{ir::member::op, json::Value(ir::op::Derivative)}};
  derivative.insert_or_assign("function", placed(member(series, "function"), kLevelsAboveDerivativePart));
  derivative.insert_or_assign(ir::member::variable, placed(variable, kLevelsAboveDerivativePart));
  derivative.insert_or_assign(ir::member::order, bound_variable(placed(index, kLevelsAboveDerivativeLeaf)));
  derivative.insert_or_assign("at", constant(placed(center, kLevelsAboveDerivativeLeaf)));
  json::Value factorial = node(kFactorial, one(bound_variable(placed(index, kLevelsAboveFactorialIndex))));
  json::Object description;
  description.insert_or_assign("coefficient", node_of_two(ir::op::Divide, std::move(derivative), std::move(factorial)));
  description.insert_or_assign("variable", placed(variable, 0));
  description.insert_or_assign("center", placed(center, 0));
  description.insert_or_assign("index", placed(index, 0));
  const json::Value term_parts(std::move(description));
  json::Object sequence{{"lower", json::Value(0)}};
  sequence.insert_or_assign("index", placed(index, kLevelsAboveTaylorTerm));
  sequence.insert_or_assign("term", power_term(&term_parts, kLevelsAboveTaylorTerm));
  json::Object process{
      {"convergence", json::Value()},
      {"kind", json::Value(ir::op::InfiniteSeries)},
      {"origins", json::Object{{"origins", json::Array{}}}},
      {"rate", json::Value()},
  };
  process.insert_or_assign("sequence", std::move(sequence));
  return process;
}

json::Value series_candidates(const json::Value* process) {
  const json::Value stop = named(ir::op::FreeVariable, json::Value("N"));
  json::Value direct = is_text(member(process, "kind"), ir::op::BilateralInfiniteSeries)
                           ? partial(process, Truncation{true, nullptr, kCandidateRadius}, kLevelsAboveCandidate)
                           : partial(process, Truncation{false, &stop, 0}, kLevelsAboveCandidate);
  json::Object direct_candidate{{"status", json::Value(kNotVerified)}, {"strategy", json::Value(kDirectTerm)}};
  direct_candidate.insert_or_assign("algorithm", std::move(direct));
  json::Object recurrence_candidate{
      {"required_relation", json::Value(kSameTerms)},
      {"status", json::Value(kNotVerified)},
      {"strategy", json::Value(kRecurrence)},
  };
  recurrence_candidate.insert_or_assign(
      "algorithm", with_member(kRecurrencePartialSum, "term",
                               placed(member(member(process, "sequence"), "term"), kLevelsAboveRecurrenceTerm)));
  json::Array candidates;
  candidates.reserve(2);
  candidates.emplace_back(std::move(direct_candidate));
  candidates.emplace_back(std::move(recurrence_candidate));
  return candidates;
}

}  // namespace quorlin::legacy_math_semantics
