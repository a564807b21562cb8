// The rows of branches, read in a cell (cells.h): a conditional is the branch
// its comparison takes there (a Piecewise node the first case whose
// comparison holds), |u| is u or -u, max(u, v) and min(u, v) are u or v,
// each as the cell's signs decide.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "algebra/normalizer.h"
#include "error/error.h"
#include "ir/node.h"
#include "ir/vocabulary.h"

namespace quorlin::algebra {

namespace {

// The signs of a - b for which `a comparison b` holds.
Signs signs_where_holds(function::evaluation::Comparison comparison) {
  using function::evaluation::Comparison;
  switch (comparison) {
    case Comparison::Equal: return kZero;
    case Comparison::NotEqual: return kNegative | kPositive;
    case Comparison::LessThan: return kNegative;
    case Comparison::LessEqual: return kNegative | kZero;
    case Comparison::GreaterThan: return kPositive;
    case Comparison::GreaterEqual: return kZero | kPositive;
  }
  return kAnySign;
}

}  // namespace

bool Normalizer::decide(const Fraction& value, Signs holds, Signs either) {
  use(IdentityKind::BranchCells);
  const Signs possible = conditions_.possible_signs(value);
  if ((possible & ~holds & ~either) == 0) return true;
  if ((possible & holds & ~either) == 0) return false;
  // A value that reads a sum's index may take either sign as the index
  // runs: no cell holds one of its signs for every term.
  if (atoms_.levels_of(value) != 0) throw Unreadable{};
  const Oriented oriented = orient(atoms_, budget_, value);
  std::optional<std::string> shown = atoms_.display_within(oriented.scaled, longest_condition_);
  // A value too long to write gives a cell no condition to be stated by.
  if (!shown) throw Unreadable{};
  throw CellSplit{oriented.key, std::move(*shown), turned(possible & holds, oriented.sign),
                  turned(possible & ~holds, oriented.sign), line_of(atoms_, budget_, oriented.scaled)};
}

std::optional<bool> Normalizer::decide_condition(const json::Value& condition) {
  if (condition.is_bool()) return condition.as_bool();
  const json::Object* node = condition.if_object();
  if (node == nullptr) return std::nullopt;
  const std::string_view op = ir::operation_of(*node);
  if (op == ir::op::LogicalAnd || op == ir::op::LogicalOr || op == ir::op::LogicalNot) {
    const json::Value* args = node->find(ir::member::args);
    const json::Array* operands = args != nullptr ? args->if_array() : nullptr;
    if (operands == nullptr || operands->empty() || (op == ir::op::LogicalNot && operands->size() != 1)) {
      return std::nullopt;
    }
    if (op == ir::op::LogicalNot) {
      const std::optional<bool> holds = decide_condition(operands->front());
      return holds ? std::optional<bool>(!*holds) : std::nullopt;
    }
    // Each operand decided in turn, in a cell split where one is not
    // decided, until one settles the connective.
    const bool conjunction = op == ir::op::LogicalAnd;
    for (const json::Value& operand : *operands) {
      const std::optional<bool> holds = decide_condition(operand);
      if (!holds) return std::nullopt;
      if (*holds != conjunction) return !conjunction;
    }
    return conjunction;
  }
  if (op != ir::op::Compare) return std::nullopt;
  const json::Value* word = node->find(ir::member::comparison);
  const std::optional<function::evaluation::Comparison> comparison =
      word != nullptr && word->is_string() ? function::evaluation::comparison_named(word->as_string())
                                           : std::nullopt;
  if (!comparison) return std::nullopt;
  auto [left, right] = normalize_operands(*node);
  return decide(fractions_.add(left, fractions_.negate(right)), signs_where_holds(*comparison));
}

bool Normalizer::vanishes_in_cell(const Polynomial& p) {
  for (const Polynomial& zero : conditions_.zeros()) {
    Polynomial quotient(ring_);
    if (budget_.divide_exactly(quotient, p, zero)) return true;
  }
  return false;
}

Fraction Normalizer::conditional(const json::Object& node, const json::Value& value) {
  const json::Value* condition = nullptr;
  const json::Value* then_branch = nullptr;
  const json::Value* else_branch = nullptr;
  try {
    condition = &function::evaluation::condition_of(node);
    then_branch = &function::evaluation::branch_of(node, true);
    else_branch = &function::evaluation::branch_of(node, false);
  } catch (const QuorlinError&) {
    throw Unreadable{};
  }
  const std::optional<bool> holds = decide_condition(*condition);
  // A condition other than a comparison leaves the node an atom, as outside
  // a cell.
  if (!holds) return opaque(value);
  return normalize(*holds ? *then_branch : *else_branch);
}

Fraction Normalizer::piecewise(const json::Object& node, const json::Value& value) {
  std::vector<function::evaluation::PiecewiseCase> cases;
  try {
    cases = function::evaluation::piecewise_cases(node);
  } catch (const QuorlinError&) {
    throw Unreadable{};
  }
  for (const function::evaluation::PiecewiseCase& entry : cases) {
    const std::optional<bool> holds = decide_condition(*entry.condition);
    if (!holds) return opaque(value);
    if (*holds) return normalize(*entry.value);
  }
  const json::Value* otherwise = function::evaluation::piecewise_otherwise(node);
  // Where no case holds and there is no otherwise, the side has no value:
  // the cell is not proven.
  if (otherwise == nullptr) throw Unreadable{};
  return normalize(*otherwise);
}

// max(u, v) is u where u - v ≥ 0, else v; min(u, v) is u where u - v ≤ 0.
// Where u - v = 0 either is the value, so a cell of that sign alone needs
// no split.
Fraction Normalizer::extremum(const json::Object& node, bool maximum) {
  auto [left, right] = normalize_operands(node);
  const Fraction difference = fractions_.add(left, fractions_.negate(right));
  const bool first = decide(difference, maximum ? kZero | kPositive : kNegative | kZero, kZero);
  return first ? left : right;
}

// |u| is u where u ≥ 0, else -u; where u = 0 both are.
Fraction Normalizer::absolute_value_in_cell(const Fraction& operand) {
  return decide(operand, kZero | kPositive, kZero) ? operand : fractions_.negate(operand);
}

}  // namespace quorlin::algebra
