// Interval records: enclosures of real quantities that callers keep and pass
// back from one LEGACY_INTERVAL request to the next.
//
// A record is read member by member from whatever object the caller sends (an
// absent member, or any member of a value that is no object, reads as null)
// and written as a new object with its members in ascending key order. An
// endpoint is a JSON number (kept exact as an integer where it can be), an IR
// node standing for a value known only symbolically, or null where nothing is
// known.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.h"
#include "json/value.h"

namespace quorlin::legacy_interval {

// Status words of a record.
inline constexpr std::string_view kArithmeticVerified = "INTERVAL_ARITHMETIC_VERIFIED";
inline constexpr std::string_view kSymbolicInterval = "SYMBOLIC_INTERVAL";
inline constexpr std::string_view kExactSingleton = "EXACT_SINGLETON";
inline constexpr std::string_view kIntervalUnresolved = "INTERVAL_UNRESOLVED";
inline constexpr std::string_view kNumericallyObservedOnly = "NUMERICALLY_OBSERVED_ONLY";
inline constexpr std::string_view kIntervalInvalid = "INTERVAL_INVALID";

// Proof statuses. An unresolved record's proof status is kIntervalUnresolved.
inline constexpr std::string_view kPropagationSymbolic = "INTERVAL_PROPAGATION_SYMBOLIC";
inline constexpr std::string_view kPropagationKernelVerified = "INTERVAL_PROPAGATION_KERNEL_VERIFIED";

inline constexpr std::string_view kMathematicalRange = "MATHEMATICAL_RANGE";

// Diagnostics of unresolved records.
inline constexpr std::string_view kInputUnresolved = "INTERVAL_INPUT_UNRESOLVED";
inline constexpr std::string_view kDivisionCrossesZero = "DIVISION_INTERVAL_CROSSES_ZERO";

// Rules written in the provenance of computed records.
inline constexpr std::string_view kRuleAdd = "interval_add";
inline constexpr std::string_view kRuleMul = "interval_mul";
inline constexpr std::string_view kRuleNeg = "interval_neg";
inline constexpr std::string_view kRuleAbs = "interval_abs";
inline constexpr std::string_view kRuleDivPositiveDenominator = "interval_div_positive_denominator";

// The record every builder writes. Callers' records are never decoded into
// it: actions read their operands member by member (see member below).
struct IntervalRecord {
  std::vector<std::string> assumptions;
  std::vector<std::string> dimensions;
  json::Value lower;
  bool lower_closed = true;
  std::string numeric_domain{kMathematicalRange};
  std::string proof_status;
  json::Value provenance;
  std::string status;
  json::Value upper;
  bool upper_closed = true;
};

json::Value to_json(IntervalRecord record);

// Which end of an enclosure a value bounds. Every rounding of an end moves it
// outward: a lower end towards minus infinity, an upper end towards plus
// infinity, so the enclosure only grows.
enum class Side { Lower, Upper };

// A closedness flag: true unless the member is the boolean false.
bool closed_flag(const json::Value& record, std::string_view name);

// The endpoint as a signed 64-bit integer: a negative integer, or a
// non-negative one up to 2^63 - 1. None for doubles, larger integers and
// anything that is no number.
std::optional<std::int64_t> integer_endpoint(const json::Value& endpoint);

// A JSON number read as a double bounding it on `side`: a double as it is, an
// integer with an exact double exactly, any other integer rounded outward
// (for a lower end towards minus infinity). None when it is no number.
std::optional<double> outward_double(const json::Value& endpoint, Side side);

// The next double outward from `value`: a lower end one step towards minus
// infinity (either zero becomes the negative smallest subnormal, plus
// infinity the largest finite double), an upper end mirrored.
double step_outward(double value, Side side);

// A double endpoint; null when the double is not finite.
json::Value double_endpoint(double value);

// Whether a record may be propagated: false only when its "status" is one of
// "NUMERICALLY_OBSERVED_ONLY", "INTERVAL_UNRESOLVED" and "INTERVAL_INVALID".
bool resolved(const json::Value& record);

// The IR node {"args": [a, b], "op": op}.
json::Value expr(std::string_view op, json::Value a, json::Value b);

// The sum of two endpoints bounding the `side` end: the exact integer sum when
// both are signed 64-bit integers and it does not overflow; otherwise, when
// both are numbers, their double sum (each read outward) moved one step
// outward; otherwise an "Add" node of copies of both.
json::Value endpoint(const json::Value& a, const json::Value& b, Side side);

// The theorem a rule cites, "Kestrune.Interval.{rule}", for the seven rules
// that have one.
std::optional<std::string> theorem(std::string_view rule);

// A computed enclosure. Its assumptions are the sorted union of the inputs'
// text assumptions, its dimensions their text dimensions in first-seen order,
// its provenance the rule, the inputs' "interval_id" values in order and the
// rule's theorem; its status says whether both ends are numbers.
IntervalRecord combine(json::Value lower, json::Value upper, std::string_view rule,
                       const std::vector<const json::Value*>& inputs, bool lower_closed, bool upper_closed);

// An exact point: both ends `value`, with the given provenance.
IntervalRecord singleton(json::Value value, json::Value provenance);

// No enclosure: null ends, the reason `code` and the expression whose range
// was sought in the provenance.
IntervalRecord unresolved(std::string_view code, json::Value expression);

}  // namespace quorlin::legacy_interval

namespace quorlin::json {

template <>
struct Codec<legacy_interval::IntervalRecord> : RecordCodec<legacy_interval::IntervalRecord> {
  static RecordSchema<legacy_interval::IntervalRecord> describe();
};

}  // namespace quorlin::json
