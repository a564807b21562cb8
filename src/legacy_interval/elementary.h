// Ranges of elementary functions over interval records: abs, ln (also named
// log), exp, sqrt, sin and cos.
//
// Monotone functions map the two ends and move each result one double
// outward; sine and cosine also take their extrema inside the operand. The
// function name is matched after ASCII case folding. Nothing fails: an
// operand that is not resolved or not numeric, an unknown name or a point
// outside the function's domain answers an unresolved record whose
// expression is the caller's node.
#pragma once

#include <string_view>

#include "json/value.h"
#include "legacy_interval/interval_record.h"

namespace quorlin::legacy_interval {

// The range of `function` over `value`; `node` is the expression whose range
// is sought, copied into an unresolved answer.
IntervalRecord elementary(std::string_view function, const json::Value& value, const json::Value& node);

}  // namespace quorlin::legacy_interval
