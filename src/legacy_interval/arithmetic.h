// Interval arithmetic on interval records: sums, differences, products,
// quotients, negation and absolute value.
//
// Ends are exact where the operands' ends are signed 64-bit integers and the
// integer result does not overflow, rounded outward where they are numbers
// (each end read outward as a double, the result moved one double outward),
// and IR nodes where an end is not a number. An operand that is not resolved
// (see resolved) makes the answer unresolved with "INTERVAL_INPUT_UNRESOLVED".
// None of these fails: every operand, whatever its shape, is answered.
#pragma once

#include "json/value.h"
#include "legacy_interval/interval_record.h"

namespace quorlin::legacy_interval {

// [left.lower + right.lower, left.upper + right.upper], closed on a side when
// both operands are.
IntervalRecord add(const json::Value& left, const json::Value& right);

// add(left, neg(right)): the rule is "interval_add", and the negation, having
// no "interval_id", lists only the left operand's.
IntervalRecord subtract(const json::Value& left, const json::Value& right);

// [-upper, -lower] with the flags swapped. A double, -2^63 or an integer above
// 2^63 - 1 negates to a double.
IntervalRecord neg(const json::Value& value);

// The smallest and largest of the four end products ll*rl, ll*ru, lu*rl,
// lu*ru. Exact integer products are closed; double products carry the
// conjunction of all four flags; symbolic ones are "Min" and "Max" nodes over
// the four "Multiply" nodes.
IntervalRecord mul(const json::Value& left, const json::Value& right);

// left times the reciprocal of right, for a numeric right that lies wholly
// above or below zero; any other denominator answers an unresolved record
// "DIVISION_INTERVAL_CROSSES_ZERO" carrying the whole denominator.
IntervalRecord divide(const json::Value& left, const json::Value& right);

// The range of the magnitude, always closed: exact for integer ends, the
// double magnitudes (no rounding needed) for numbers, 0 to the "Max" of the
// two "Abs" nodes otherwise.
IntervalRecord absolute(const json::Value& value);

}  // namespace quorlin::legacy_interval
