#include "legacy_math_semantics/series_builders.h"

#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "error/error.h"
#include "ir/vocabulary.h"
#include "legacy_math_semantics/nodes.h"
#include "legacy_math_semantics/placement.h"
#include "operation/kernel_operation.h"

namespace quorlin::legacy_math_semantics {

namespace {

using nodes::constant;
using nodes::node_of_two;
using nodes::with_member;

constexpr std::string_view kSymmetricWindow = "symmetric_frequency_window";
constexpr std::string_view kTruncationConvention = "truncation_convention";
constexpr std::string_view kLoweredFrom = "lowered_from";

// Levels a truncated series puts above its copied parts, itself included: the
// index and body sit in the node, the stop in its "index_domain", the lower
// end in a Constant node inside that.
constexpr std::size_t kLevelsAboveIndexOrBody = 1;
constexpr std::size_t kLevelsAboveStop = 2;
constexpr std::size_t kLevelsAboveLower = 3;

// Levels of a power term above its parts: the coefficient in the product's
// arguments, the index in a BoundVariable in the power's arguments, the
// variable and center in the difference's operands.
constexpr std::size_t kLevelsAboveCoefficient = 2;
constexpr std::size_t kLevelsAboveIndex = 5;
constexpr std::size_t kLevelsAboveDifferenceOperand = 7;

// -radius and radius + 1 as JSON integers. 2^63 is no signed 64-bit integer
// but a valid non-negative JSON one; it is the only end that leaves the
// signed range.
json::Value negated(std::int64_t radius) {
  if (radius == std::numeric_limits<std::int64_t>::min()) {
    return json::Value(static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1);
  }
  return json::Value(static_cast<long long>(-radius));
}

json::Value successor(std::int64_t radius) {
  if (radius == std::numeric_limits<std::int64_t>::max()) {
    return json::Value(static_cast<std::uint64_t>(radius) + 1);
  }
  return json::Value(static_cast<long long>(radius + 1));
}

json::Value truncated(std::string_view op, json::Value lower, json::Value upper_exclusive, const json::Value* sequence,
                      std::string_view lowered_from, std::size_t enclosing) {
  const json::Value* index = sequence ? sequence->get("index") : nullptr;
  const json::Value* term = sequence ? sequence->get("term") : nullptr;
  json::Object domain;
  domain.insert_or_assign(ir::member::lower, std::move(lower));
  domain.insert_or_assign(ir::member::upper_exclusive, std::move(upper_exclusive));
  json::Object sum{{ir::member::op, json::Value(op)}, {kLoweredFrom, json::Value(lowered_from)}};
  sum.insert_or_assign(ir::member::bound_index, placed(index, enclosing + kLevelsAboveIndexOrBody));
  sum.insert_or_assign(ir::member::body, placed(term, enclosing + kLevelsAboveIndexOrBody));
  sum.insert_or_assign(ir::member::index_domain, std::move(domain));
  return sum;
}

}  // namespace

json::Value partial(const json::Value* process, const Truncation& truncation, std::size_t enclosing) {
  const std::string_view kind = process ? operation::string_member_or(*process, "kind") : std::string_view();
  const json::Value* sequence = process ? process->get("sequence") : nullptr;
  const bool bilateral = kind == ir::op::BilateralInfiniteSeries;
  if (truncation.symmetric) {
    if (!bilateral) throw QuorlinError::invalid_semantic_document(std::string(kNotBilateral));
    json::Value sum = truncated(ir::op::FiniteSum, constant(negated(truncation.radius)),
                                constant(successor(truncation.radius)), sequence, ir::op::BilateralInfiniteSeries,
                                enclosing);
    sum.as_object().insert_or_assign(kTruncationConvention, json::Value(kSymmetricWindow));
    return sum;
  }
  if (bilateral) throw QuorlinError::invalid_semantic_document(std::string(kBilateralNeedsBothEnds));
  const json::Value* lower = sequence ? sequence->get(ir::member::lower) : nullptr;
  return truncated(kind == ir::op::InfiniteProduct ? ir::op::FiniteProduct : ir::op::FiniteSum,
                   constant(placed(lower, enclosing + kLevelsAboveLower)),
                   placed(truncation.stop, enclosing + kLevelsAboveStop), sequence, kind, enclosing);
}

json::Value power_term(const json::Value* series, std::size_t enclosing) {
  auto part = [&](std::string_view name, std::size_t levels) {
    return placed(series ? series->get(name) : nullptr, enclosing + levels);
  };
  json::Value difference =
      node_of_two(ir::op::Subtract,
                  with_member(ir::op::FreeVariable, ir::member::name, part("variable", kLevelsAboveDifferenceOperand)),
                  constant(part("center", kLevelsAboveDifferenceOperand)));
  json::Value power = node_of_two(ir::op::Power, std::move(difference),
                                  with_member(ir::op::BoundVariable, ir::member::name, part("index", kLevelsAboveIndex)));
  return node_of_two(ir::op::Multiply, part("coefficient", kLevelsAboveCoefficient), std::move(power));
}

}  // namespace quorlin::legacy_math_semantics
