// Integer powers of interval records: x^n for x in an enclosure and a fixed
// signed 64-bit exponent n.
//
// Powers are exact where both ends are signed 64-bit integers and their
// powers fit (exponents below 2^32), rounded outward where both ends are
// numbers, and "MinPower" / "MaxPower" nodes otherwise. A zero exponent gives
// the exact point 1 whatever the operand holds; a negative one divides 1 by
// the positive power. Nothing fails: an operand that is not resolved answers
// an unresolved record "POWER_DOMAIN_UNRESOLVED".
#pragma once

#include <cstdint>
#include <string_view>

#include "json/value.h"
#include "legacy_interval/interval_record.h"

namespace quorlin::legacy_interval {

inline constexpr std::string_view kPowerDomainUnresolved = "POWER_DOMAIN_UNRESOLVED";

// The enclosure of value^exponent, always closed on both sides.
IntervalRecord power(const json::Value& value, std::int64_t exponent);

}  // namespace quorlin::legacy_interval
