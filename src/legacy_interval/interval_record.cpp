/*
 * Builds, reads and writes the interval records that the arithmetic and elementary actions
 * exchange as JSON. Callers' records are read member by member through tolerant helpers. Ends are
 * computed either as exact integers or as doubles pushed outward, and fall back to symbolic nodes
 * when a number is missing. A builder then fills an IntervalRecord (combine for computed ranges,
 * singleton for points, unresolved for failures), and to_json turns it into the answer. Nothing
 * here is shared or mutable, so calls may come in any order.
 */
#include "legacy_interval/interval_record.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>
#include <utility>

#include "json/number_order.h"
#include "operation/kernel_operation.h"

namespace quorlin::legacy_interval {

using operation::member_or_null;

namespace {

constexpr std::string_view kTheoremPrefix = "Kestrune.Interval.";

// The rules that cite a theorem of the same name.
constexpr std::string_view kTheoremRules[] = {
    "interval_add",    "interval_neg",    "interval_mul",
    "interval_abs",    "interval_sum",    "interval_square",
    kRuleDivPositiveDenominator,
};

// Only a direction for nextafter; no end is ever written as infinity, since double_endpoint turns
// it into null.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

}  // namespace

// Takes the record by value so that its large members can be moved out; a caller passing a
// temporary pays for no copy.
json::Value to_json(IntervalRecord record) {
  // The ends and the provenance may hold large caller values (whole records,
  // products of copied ends): they are moved into the written object, not
  // copied a second time.
  json::Value lower = std::move(record.lower);
  json::Value upper = std::move(record.upper);
  json::Value provenance = std::move(record.provenance);
  // Runs after the moves, so the codec handles only emptied members; the assignments below put the
  // real values under the same three keys, which must match those in describe().
  json::Value written = json::Codec<IntervalRecord>::to_value(record);
  json::Object& members = written.as_object();
  members["lower"] = std::move(lower);
  members["upper"] = std::move(upper);
  members["provenance"] = std::move(provenance);
  return written;
}

// A missing flag, null or a non-boolean such as 0 counts as closed. That is the larger set, so a
// malformed flag never shrinks an enclosure.
bool closed_flag(const json::Value& record, std::string_view name) {
  const json::Value& flag = member_or_null(record, name);
  return !flag.is_bool() || flag.as_bool();
}

std::optional<std::int64_t> integer_endpoint(const json::Value& endpoint) { return json::signed_64(&endpoint); }

// For example 2^53 + 1 has no exact double: as a lower end it becomes 2^53, as an upper end 2^53 +
// 2, so the integer stays enclosed.
std::optional<double> outward_double(const json::Value& endpoint, Side side) {
  const json::Number* number = endpoint.if_number();
  if (!number) return std::nullopt;
  return json::to_double_rounded(*number, side == Side::Lower ? json::Rounding::Down : json::Rounding::Up);
}

double step_outward(double value, Side side) {
  return std::nextafter(value, side == Side::Lower ? -kInfinity : kInfinity);
}

// An end that overflowed becomes null, meaning unknown, and combine then no longer reports the
// record as verified arithmetic.
json::Value double_endpoint(double value) {
  return std::isfinite(value) ? json::Value(value) : json::Value();
}

// A record with no status text, or with an unknown word, passes, so a bare object holding just two
// ends can be used as an operand.
bool resolved(const json::Value& record) {
  const json::String* status = member_or_null(record, "status").if_string();
  if (!status) return true;
  return *status != kNumericallyObservedOnly && *status != kIntervalUnresolved && *status != kIntervalInvalid;
}

json::Value expr(std::string_view op, json::Value a, json::Value b) {
  json::Array args;
  args.reserve(2);
  args.push_back(std::move(a));
  args.push_back(std::move(b));
  return json::Object{{"args", json::Value(std::move(args))}, {"op", json::Value(op)}};
}

// Integers 2 and 3 give exactly 5. For an upper end, 2^63 - 1 plus 1 overflows, so the doubles
// 2^63 and 1 are added, which rounds to 2^63 and steps to 2^63 + 2048, above the true sum. If a
// double sum overflows to plus infinity, a lower end steps back to the largest finite double,
// while an upper end becomes null.
json::Value endpoint(const json::Value& a, const json::Value& b, Side side) {
  const std::optional<std::int64_t> x = integer_endpoint(a);
  const std::optional<std::int64_t> y = integer_endpoint(b);
  std::int64_t sum = 0;
  if (x && y && !__builtin_add_overflow(*x, *y, &sum)) return json::Value(static_cast<long long>(sum));
  const std::optional<double> u = outward_double(a, side);
  const std::optional<double> v = outward_double(b, side);
  // The step is taken even when the double sum is exact: one rule for every
  // sum, and a rounded one is always covered.
  if (u && v) return double_endpoint(step_outward(*u + *v, side));
  // Reached when either end is not a number; a null end is kept as a null argument.
  return expr("Add", a, b);
}

std::optional<std::string> theorem(std::string_view rule) {
  for (std::string_view named : kTheoremRules) {
    if (named == rule) return std::string(kTheoremPrefix) + std::string(rule);
  }
  return std::nullopt;
}

// The ends are taken as given: neither their order nor the inputs' status is checked, so callers
// test resolved() first where it matters. The input pointers must not be null.
IntervalRecord combine(json::Value lower, json::Value upper, std::string_view rule,
                       const std::vector<const json::Value*>& inputs, bool lower_closed, bool upper_closed) {
  IntervalRecord record;
  // The texts are gathered as views into the inputs and copied once, after
  // the assumptions are sorted and their duplicates dropped.
  std::vector<std::string_view> assumptions;
  std::vector<std::string_view> dimensions;
  // Dimensions keep the order they are first seen in; the set only answers
  // whether one was seen, so its iteration order never shows.
  std::unordered_set<std::string_view> seen_dimensions;
  seen_dimensions.reserve(inputs.size());
  json::Array input_intervals;
  input_intervals.reserve(inputs.size());
  for (const json::Value* input : inputs) {
    if (const json::Array* given = member_or_null(*input, "assumptions").if_array()) {
      for (const json::Value& assumption : *given) {
        if (const json::String* text = assumption.if_string()) assumptions.push_back(text->view());
      }
    }
    if (const json::Array* given = member_or_null(*input, "dimensions").if_array()) {
      for (const json::Value& dimension : *given) {
        const json::String* text = dimension.if_string();
        // insert reports true only for a text not seen before, so ["m", "s"] followed by ["s",
        // "kg"] gives m, s, kg.
        if (text && seen_dimensions.insert(text->view()).second) dimensions.push_back(text->view());
      }
    }
    // Inputs without an id are skipped, so this list can be shorter than the inputs and its
    // positions need not match theirs.
    if (const json::Value* id = input->get("interval_id")) input_intervals.push_back(*id);
  }
  // unique drops only neighbouring duplicates, so the sort has to come first.
  std::sort(assumptions.begin(), assumptions.end());
  assumptions.erase(std::unique(assumptions.begin(), assumptions.end()), assumptions.end());
  record.assumptions.assign(assumptions.begin(), assumptions.end());
  record.dimensions.assign(dimensions.begin(), dimensions.end());

  json::Object provenance{{"input_intervals", json::Value(std::move(input_intervals))}, {"rule", json::Value(rule)}};
  // A rule with no theorem leaves the key out altogether instead of writing null.
  if (std::optional<std::string> cited = theorem(rule)) provenance.insert_or_assign("theorem", json::Value(*cited));

  // Must be decided before the ends are moved into the record below. One symbolic or null end is
  // enough to make the whole record symbolic.
  record.status = std::string(lower.is_number() && upper.is_number() ? kArithmeticVerified : kSymbolicInterval);
  record.proof_status = std::string(kPropagationSymbolic);
  record.lower = std::move(lower);
  record.upper = std::move(upper);
  record.lower_closed = lower_closed;
  record.upper_closed = upper_closed;
  record.provenance = std::move(provenance);
  return record;
}

// The value is copied into the lower end before being moved into the upper; the reverse order
// would leave the lower end emptied. The status is exact whatever the value is, a symbolic node
// included.
IntervalRecord singleton(json::Value value, json::Value provenance) {
  IntervalRecord record;
  record.lower = value;
  record.upper = std::move(value);
  record.proof_status = std::string(kPropagationKernelVerified);
  record.provenance = std::move(provenance);
  record.status = std::string(kExactSingleton);
  return record;
}

// The ends keep their null defaults, and assumptions and dimensions stay empty: nothing from the
// operands is carried over except the expression.
IntervalRecord unresolved(std::string_view code, json::Value expression) {
  IntervalRecord record;
  record.proof_status = std::string(kIntervalUnresolved);
  record.provenance = json::Object{{"diagnostic", json::Value(code)}, {"expression", std::move(expression)}};
  record.status = std::string(kIntervalUnresolved);
  return record;
}

}  // namespace quorlin::legacy_interval

namespace quorlin::json {

using legacy_interval::IntervalRecord;

// The keys are listed in ascending order, the order in which records are written; a new field
// belongs at its sorted place.
RecordSchema<IntervalRecord> Codec<IntervalRecord>::describe() {
  return {"IntervalRecord", {
      required("assumptions", &IntervalRecord::assumptions),
      required("dimensions", &IntervalRecord::dimensions),
      required("lower", &IntervalRecord::lower),
      required("lower_closed", &IntervalRecord::lower_closed),
      required("numeric_domain", &IntervalRecord::numeric_domain),
      required("proof_status", &IntervalRecord::proof_status),
      required("provenance", &IntervalRecord::provenance),
      required("status", &IntervalRecord::status),
      required("upper", &IntervalRecord::upper),
      required("upper_closed", &IntervalRecord::upper_closed),
  }};
}

}  // namespace quorlin::json
