#include "function/stopped_evaluation.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

#include "error/error.h"
#include "function/enclosure.h"
#include "function/operations.h"
#include "ir/node.h"
#include "ir/vocabulary.h"

namespace quorlin::function {

namespace {

namespace member = ir::member;
using evaluation::Operation;

// Integers from `lower` to `upper`.
struct IntegerRange {
  std::int64_t lower;
  std::int64_t upper;
};

// Follows the evaluation's order through a theory as the evaluator reads it,
// one unit of the allowance per node. Each operand it reads either ends
// (with a value or without one) or stops the whole evaluation, so the
// evaluation of a node that always reads an operand that stops stops there
// or fails before: the operands it reads before that one only cost their
// units. A failure anywhere is as good as the stop: no point evaluates the
// theory either way. What may differ from point to point is only which
// operands a branch reads and how many terms a binder has.
class Walk {
 public:
  Walk(const PointNames& names, std::size_t most_units) : names_(names), left_(most_units) {}

  // Whether the evaluation of `value` fails or stops at every point.
  bool stops(const json::Value& value) {
    if (!take(1)) return false;
    const json::Object* node = value.if_object();
    const json::String* op = node != nullptr ? node->find_string(member::op) : nullptr;
    if (op == nullptr) return false;
    if (*op == ir::op::FiniteSum || *op == ir::op::FiniteProduct || *op == ir::op::FiniteMaximum ||
        *op == ir::op::FiniteMinimum) {
      return binder_stops(*node, *op == ir::op::FiniteMaximum || *op == ir::op::FiniteMinimum);
    }
    if (*op == ir::op::Piecewise) {
      // The first case's condition is always read.
      try {
        const std::vector<evaluation::PiecewiseCase> cases = evaluation::piecewise_cases(*node);
        return !cases.empty() && stops(*cases.front().condition);
      } catch (const QuorlinError&) {
        return false;
      }
    }
    const std::optional<Operation> operation = evaluation::operation_named(*op);
    return operation && operation_stops(*node, *operation);
  }

 private:
  // The most units an operation spends beyond its node: a special function
  // of MPFR (enclosure.h), an integral power by squaring (a unit per bit of
  // an exponent below 2^62).
  static constexpr std::size_t kMostExtraUnits = std::max(kGammaFunctionUnits, kSpecialFunctionUnits);
  static constexpr std::size_t kPowerUnits = 64;
  // Integer bounds of larger magnitude are not followed.
  static constexpr std::int64_t kLargestBound = std::int64_t{1} << 40;

  bool take(std::size_t units) {
    if (units > left_) return false;
    left_ -= units;
    return true;
  }

  bool operation_stops(const json::Object& node, Operation operation) {
    switch (operation) {
      case Operation::FunctionCall: {
        const json::String* name = node.find_string(member::name);
        if (name == nullptr) return false;
        if (const std::optional<Operation> named = evaluation::callable_function(*name)) {
          return operation_stops(node, *named);
        }
        // A function the points give values is given one at its operands,
        // each read in turn.
        if (names_.gives_values(*name)) return operands_stop(node, 0);
        return true;
      }
      case Operation::Add:
      case Operation::Multiply: return operands_stop(node, 2);
      case Operation::Negate: return operands_stop(node, 1, 1);
      case Operation::Compare: return operands_stop(node, 2, 2);
      case Operation::Select:
      case Operation::IfThenElse:
        try {
          return stops(evaluation::condition_of(node));
        } catch (const QuorlinError&) {
          return false;
        }
      default: break;
    }
    if (evaluation::is_two_operand(operation)) return operands_stop(node, 2, 2);
    if (evaluation::is_named_function(operation)) {
      // One operand, read before the function is applied.
      if (evaluation::has_unread_operands(node)) return false;
      try {
        return stops(evaluation::function_operand(node));
      } catch (const QuorlinError&) {
        return false;
      }
    }
    return false;
  }

  // How the evaluation reads an operand before what follows it.
  enum class Read { Stops, Ends, Unknown };

  // Whether the operand stops the evaluation at every point (its way
  // charged), or else ends within the units left (all its units charged).
  Read read(const json::Value& operand) {
    const std::size_t before = left_;
    if (stops(operand)) return Read::Stops;
    left_ = before;
    const std::optional<std::size_t> units = units_of(operand, left_);
    if (!units || !take(*units)) return Read::Unknown;
    return Read::Ends;
  }

  // The node's "args", `least` of them at least and `most` at most (0 for
  // no bound), read in turn: one that stops, those before it ending.
  bool operands_stop(const json::Object& node, std::size_t least, std::size_t most = 0) {
    const json::Value* args = node.find(member::args);
    const json::Array* operands = args != nullptr ? args->if_array() : nullptr;
    if (operands == nullptr || operands->size() < least || (most != 0 && operands->size() > most)) return false;
    for (const json::Value& operand : *operands) {
      const Read how = read(operand);
      if (how != Read::Ends) return how == Read::Stops;
    }
    return false;
  }

  // The most units an operation spends beyond its own: none for those of
  // plain arithmetic, comparisons, branches and names.
  static std::size_t extra_units(std::string_view op) {
    static constexpr std::string_view kPlain[] = {
        ir::op::Constant, ir::op::FreeVariable, ir::op::BoundVariable, ir::op::IndexedValue, ir::op::Add,
        ir::op::Subtract, ir::op::Multiply,     ir::op::Divide,        ir::op::Negate,       ir::op::Minimum,
        ir::op::Maximum,  ir::op::Compare,      ir::op::Select,        ir::op::IfThenElse,   ir::op::Piecewise,
        ir::op::LogicalAnd, ir::op::LogicalOr,  ir::op::LogicalNot};
    if (std::find(std::begin(kPlain), std::end(kPlain), op) != std::end(kPlain)) return 0;
    return op == ir::op::Power ? kPowerUnits : kMostExtraUnits;
  }

  // The most units the evaluation of a value without binders spends,
  // whichever way its branches go (each node read once at most); none for a
  // value holding a binder, or spending more than `most`.
  static std::optional<std::size_t> units_of(const json::Value& value, std::size_t most) {
    std::size_t total = 0;
    if (const json::Array* elements = value.if_array()) {
      for (const json::Value& element : *elements) {
        const std::optional<std::size_t> units = units_of(element, most - total);
        if (!units) return std::nullopt;
        total += *units;
      }
      return total;
    }
    const json::Object* node = value.if_object();
    if (node == nullptr) return most >= 1 ? std::optional<std::size_t>(1) : std::nullopt;
    const std::string_view op = ir::operation_of(*node);
    if (op == ir::op::FiniteSum || op == ir::op::FiniteProduct || op == ir::op::FiniteMaximum ||
        op == ir::op::FiniteMinimum) {
      return std::nullopt;
    }
    total = 1 + extra_units(op);
    if (total > most) return std::nullopt;
    for (const json::Member& child : *node) {
      if (!child.value.is_object() && !child.value.is_array()) continue;
      const std::optional<std::size_t> units = units_of(child.value, most - total);
      if (!units) return std::nullopt;
      total += *units;
    }
    return total;
  }

  // Σ, Π, max or min over an index domain: the lower bound, then the upper,
  // then, where they are integers, a unit and the body at the first index.
  // An extremum over an empty range has no value; a sum or product over one
  // has, so its bounds must never make it empty.
  bool binder_stops(const json::Object& node, bool extremum) {
    const json::String* index = node.find_string(member::bound_index);
    const json::Value* domain = node.find(member::index_domain);
    const json::Value* body = node.find(member::body);
    const json::Object* members = domain != nullptr ? domain->if_object() : nullptr;
    if (index == nullptr || body == nullptr || members == nullptr || members->size() != 2) return false;
    const json::Value* lower = members->find(member::lower);
    const json::Value* upper_exclusive = members->find(member::upper_exclusive);
    const json::Value* upper = members->find(member::upper);
    if (lower == nullptr || (upper_exclusive == nullptr) == (upper == nullptr)) return false;
    const json::Value& last = upper_exclusive != nullptr ? *upper_exclusive : *upper;
    for (const json::Value* bound : {lower, &last}) {
      const Read how = read(*bound);
      if (how != Read::Ends) return how == Read::Stops;
    }
    const std::optional<IntegerRange> first = integers(*lower);
    std::optional<IntegerRange> end = integers(last);
    if (!first || !end) return false;
    if (upper_exclusive == nullptr) end = IntegerRange{end->lower + 1, end->upper + 1};
    if (!extremum && end->lower - first->upper < 1) return false;
    if (!take(1)) return false;
    indices_.emplace_back(*index, *first);
    const bool stopped = stops(*body);
    indices_.pop_back();
    return stopped;
  }

  // The integers a bound of an index domain takes where it is one: integer
  // constants, counts and indices, and their sums, differences, products
  // and negations; none for any other value.
  std::optional<IntegerRange> integers(const json::Value& value) const {
    const json::Object* node = value.if_object();
    const json::Number* written = value.if_number();
    const json::String* op = node != nullptr ? node->find_string(member::op) : nullptr;
    if (op != nullptr && *op == ir::op::Constant && !node->find_string(member::literal_text)) {
      const json::Value* constant = node->find(member::value);
      written = constant != nullptr ? constant->if_number() : nullptr;
    }
    if (written != nullptr) {
      const double n = written->to_double();
      if (!(std::fabs(n) <= static_cast<double>(kLargestBound)) || std::trunc(n) != n) return std::nullopt;
      return IntegerRange{static_cast<std::int64_t>(n), static_cast<std::int64_t>(n)};
    }
    if (op == nullptr) return std::nullopt;
    if (*op == ir::op::FreeVariable || *op == ir::op::BoundVariable) {
      const json::String* name = node->find_string(member::name);
      if (name == nullptr) return std::nullopt;
      if (const IntegerRange* index = bound(*name)) return *index;
      if (*op == ir::op::BoundVariable) return std::nullopt;
      const std::optional<CountRange> count = names_.count_range(*name);
      if (!count || count->least < -kLargestBound || count->largest > kLargestBound) return std::nullopt;
      return IntegerRange{count->least, count->largest};
    }
    const bool negation = *op == ir::op::Negate;
    const bool difference = *op == ir::op::Subtract;
    const bool product = *op == ir::op::Multiply;
    if (!negation && !difference && !product && *op != ir::op::Add) return std::nullopt;
    const json::Value* args = node->find(member::args);
    const json::Array* operands = args != nullptr ? args->if_array() : nullptr;
    if (operands == nullptr || (negation && operands->size() != 1) || (difference && operands->size() != 2) ||
        (!negation && operands->size() < 2)) {
      return std::nullopt;
    }
    std::optional<IntegerRange> total;
    for (const json::Value& operand : *operands) {
      const std::optional<IntegerRange> read = integers(operand);
      if (!read) return std::nullopt;
      if (!total) {
        total = negation ? IntegerRange{-read->upper, -read->lower} : *read;
      } else if (product) {
        // Factors whose product stays below 2^40 in magnitude.
        if (static_cast<double>(std::max(-total->lower, total->upper)) *
                static_cast<double>(std::max(-read->lower, read->upper)) > static_cast<double>(kLargestBound)) {
          return std::nullopt;
        }
        const std::int64_t corners[] = {total->lower * read->lower, total->lower * read->upper,
                                        total->upper * read->lower, total->upper * read->upper};
        total = IntegerRange{*std::min_element(std::begin(corners), std::end(corners)),
                             *std::max_element(std::begin(corners), std::end(corners))};
      } else {
        total = difference ? IntegerRange{total->lower - read->upper, total->upper - read->lower}
                           : IntegerRange{total->lower + read->lower, total->upper + read->upper};
      }
      if (std::max(-total->lower, total->upper) > kLargestBound) return std::nullopt;
    }
    return total;
  }

  // The range of the innermost index of that name, as the evaluator looks
  // it up.
  const IntegerRange* bound(std::string_view name) const {
    for (auto index = indices_.rbegin(); index != indices_.rend(); ++index) {
      if (index->first == name) return &index->second;
    }
    return nullptr;
  }

  const PointNames& names_;
  std::size_t left_;
  std::vector<std::pair<std::string_view, IntegerRange>> indices_;
};

}  // namespace

bool stops_at_every_point(const json::Value& theory, const PointNames& names, std::size_t most_units) {
  return Walk(names, most_units).stops(theory);
}

}  // namespace quorlin::function
