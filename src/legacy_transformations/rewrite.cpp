/*
 * Walks one JSON expression in pre-order, tries a single rule at each object and hands every
 * rewritten copy of the whole expression to a sink. A rule that matches first estimates its
 * result's units and asks the sink to admit them; only then is the new part built and spliced into
 * a copy of the root along the path the walk has kept. A false from the sink travels back through
 * the rule method and the recursion and ends the walk. one_step_rewrites runs this with a sink
 * that charges a budget and checks depth, then sorts the collected candidates and drops repeats.
 */
#include "legacy_transformations/rewrite.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "canonical/compact_order.h"
#include "ir/vocabulary.h"
#include "json/limits.h"
#include "legacy_transformations/result_depth.h"
#include "operation/kernel_operation.h"

namespace quorlin::legacy_transformations {

using operation::string_member_or;

namespace {

constexpr std::string_view kOperationName = "one-step rewriting";

constexpr std::string_view kEuler = "euler_to_exponential";
constexpr std::string_view kFactor = "factor_multiplication";
constexpr std::string_view kExpLog = "exp_log_cancel_positive";
constexpr std::string_view kSumConstant = "sum_constant_extraction";
constexpr std::string_view kCommonDenominator = "factor_common_denominator";
constexpr std::string_view kDistribute = "distribute_multiplication";

// None stands for an unknown id. A new rule needs an id constant above, a line in rule_named, a
// case in rewrite_here and a method that matches it; an id missing from rule_named rewrites
// nothing.
enum class Rule { None, Euler, Factor, ExpLog, SumConstant, CommonDenominator, Distribute };

Rule rule_named(std::string_view id) {
  if (id == kEuler) return Rule::Euler;
  if (id == kFactor) return Rule::Factor;
  if (id == kExpLog) return Rule::ExpLog;
  if (id == kSumConstant) return Rule::SumConstant;
  if (id == kCommonDenominator) return Rule::CommonDenominator;
  if (id == kDistribute) return Rule::Distribute;
  return Rule::None;
}

// These live as long as the program because args_of returns, and the rules keep, references to
// them where a node lacks operands.
const json::Array kNoOperands;
const json::Value kNullOperand;

const json::Array& args_of(const json::Value& node) {
  const json::Value* args = node.get("args");
  return args && args->is_array() ? args->as_array() : kNoOperands;
}

// Tells a node without an operand array from one whose array is empty, which args_of reads alike.
// In distribute, an Add with "args": [] is a sum, an Add without "args" is not.
bool has_array_args(const json::Value& node) {
  const json::Value* args = node.get("args");
  return args && args->is_array();
}

bool is_call_of(const json::Value& node, std::string_view function) {
  if (string_member_or(node, "op") != ir::op::FunctionCall) return false;
  const json::Value* name = node.get("name");
  return name && name->is_string() && name->as_string().view() == function;
}

// Both signs qualify because the constant found is itself carried into the exponent: cos(x) +
// (-i)·sin(x) becomes exp((-i)·x).
bool is_imaginary_unit(const json::Value& node) {
  if (string_member_or(node, "op") != ir::op::Constant) return false;
  const json::Value* value = node.get("value");
  if (!value || !value->is_string()) return false;
  return value->as_string().view() == "i" || value->as_string().view() == "-i";
}

// The first element satisfying `holds`, or nullptr.
template <class Predicate>
const json::Value* first_of(const json::Array& list, Predicate holds) {
  for (const json::Value& element : list) {
    if (holds(element)) return &element;
  }
  return nullptr;
}

// Clamps at the largest size_t. A wrapped sum would turn a huge estimate into a small one that the
// sink could admit. The test subtracts from the maximum, so it cannot overflow itself.
std::size_t saturating_add(std::size_t a, std::size_t b) {
  return a > std::numeric_limits<std::size_t>::max() - b ? std::numeric_limits<std::size_t>::max() : a + b;
}

// Clamps like saturating_add; `a` is tested for zero first because the check divides by it.
std::size_t saturating_multiply(std::size_t a, std::size_t b) {
  if (a != 0 && b > std::numeric_limits<std::size_t>::max() / a) return std::numeric_limits<std::size_t>::max();
  return a * b;
}

std::size_t units(const json::Value& value) {
  return json::result_units(value, std::numeric_limits<std::size_t>::max() - 1);
}

// Units of the node {"args": [...], "op": op} beyond its operands: the object,
// two member names, the op text and the array.
std::size_t node_overhead(std::string_view op) { return 1 + 4 + 2 + 1 + op.size() + 1; }

// Builds exactly the two members that node_overhead counts, so a change to the members here has to
// be matched there.
json::Value node(std::string_view op, json::Array operands) {
  json::Object object;
  object.insert_or_assign(json::String("args"), json::Value(std::move(operands)));
  object.insert_or_assign(json::String("op"), json::Value(op));
  return json::Value(std::move(object));
}

// A hash that agrees with JSON equality (0.0 and -0.0 hash alike; 1 and 1.0
// may collide but are told apart by the comparison that follows a hit).
std::size_t equality_hash(const json::Value& value) {
  std::size_t seed = static_cast<std::size_t>(value.kind()) * 0x9e3779b97f4a7c15ULL;
  auto mix = [&seed](std::size_t h) { seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
  switch (value.kind()) {
    case json::Kind::Null:
      break;
    case json::Kind::Boolean:
      mix(value.as_bool() ? 1 : 2);
      break;
    case json::Kind::Number: {
      const json::Number& number = value.as_number();
      double as_double = number.to_double();
      // Different numbers that convert to the same double share a hash, which costs an extra
      // comparison in first_common but never a wrong match.
      mix(std::hash<double>{}(as_double == 0.0 ? 0.0 : as_double));
      break;
    }
    case json::Kind::String:
      mix(std::hash<std::string_view>{}(value.as_string().view()));
      break;
    case json::Kind::Array:
      for (const json::Value& element : value.as_array()) mix(equality_hash(element));
      break;
    case json::Kind::Object:
      // Mixing depends on order; members are visited in ascending key order, so equal objects hash
      // alike whatever order their text had.
      for (const json::Member& member : value.as_object()) {
        mix(std::hash<std::string_view>{}(member.key.view()));
        mix(equality_hash(member.value));
      }
      break;
  }
  return seed;
}

// The first element of `first` equal to some element of `second`; hashing
// keeps long operand lists linear instead of comparing every pair.
const json::Value* first_common(const json::Array& first, const json::Array& second) {
  // Holds pointers into `second`, which must not change during the search. A multimap keeps
  // different elements that happen to share a hash, and repeated elements, side by side.
  std::unordered_multimap<std::size_t, const json::Value*> index;
  index.reserve(second.size());
  for (const json::Value& element : second) index.emplace(equality_hash(element), &element);
  for (const json::Value& element : first) {
    auto [from, to] = index.equal_range(equality_hash(element));
    for (auto it = from; it != to; ++it) {
      // Only this comparison decides a match. The outer loop runs over `first`, so its order picks
      // the result: [x, y] against [y, x] gives x, as a pointer into `first`.
      if (*it->second == element) return &element;
    }
  }
  return nullptr;
}

// The factors without the element at `skipped`: one alone, several as a
// Multiply in their order.
json::Value remaining_factors(const json::Array& factors, std::size_t skipped) {
  // Callers pass at least two factors and a valid position. [a, F] without position 1 is plain a,
  // while [a, F, b] without it is Multiply(a, b).
  if (factors.size() == 2) return factors[skipped == 0 ? 1 : 0];
  json::Array rest;
  rest.reserve(factors.size() - 1);
  for (std::size_t i = 0; i < factors.size(); ++i) {
    if (i != skipped) rest.push_back(factors[i]);
  }
  return node(ir::op::Multiply, std::move(rest));
}

// Units of what remaining_factors would build, found without building it. The two must treat the
// two-factor case alike, as no Multiply node is made there and no overhead is due.
std::size_t remaining_units(const json::Array& factors, std::size_t skipped) {
  std::size_t total = factors.size() == 2 ? 0 : node_overhead(ir::op::Multiply);
  for (std::size_t i = 0; i < factors.size(); ++i) {
    if (i != skipped) total = saturating_add(total, units(factors[i]));
  }
  return total;
}

// The position of the first element equal to `factor`.
std::size_t position_of(const json::Array& factors, const json::Value& factor) {
  // Returns the list's size when nothing is equal; factor asks only for a factor known to be in
  // both lists.
  for (std::size_t i = 0; i < factors.size(); ++i) {
    if (factors[i] == factor) return i;
  }
  return factors.size();
}

// One rule applied at every place of one expression, in pre-order. The path
// from the root to the node being visited is kept as element indices and
// member positions, so a candidate is built by copying the root once, with
// the rewritten part in place.
class RewriteWalk {
 public:
  // Keeps references to the root and the sink, so both must outlive the walk, and the root must
  // not change while rules hold references into it. The root's units are counted once here and
  // reused for every estimate.
  RewriteWalk(const json::Value& root, Rule rule, CandidateSink& sink)
      : root_(root), rule_(rule), sink_(sink), root_units_(units(root)) {}

  // The result is dropped, so a stopped walk and a finished one look the same from here; the sink
  // alone knows which it was. A stopped walk leaves path_ filled, so an instance serves one run.
  void run() { visit(root_); }

 private:
  // False once the sink has stopped the walk.
  bool visit(const json::Value& value) {
    // Arrays are only passed through, since the rules apply to objects; scalars fall past both
    // branches and let the walk go on.
    if (const json::Array* array = value.if_array()) {
      for (std::size_t i = 0; i < array->size(); ++i) {
        path_.push_back(i);
        if (!visit((*array)[i])) return false;
        path_.pop_back();
      }
    } else if (const json::Object* object = value.if_object()) {
      // Trying the node before its members is what makes the order pre-order.
      if (!rewrite_here(value)) return false;
      std::size_t position = 0;
      for (const json::Member& member : *object) {
        // The step is the member's position in iteration order, not its key; replaced_at counts
        // members in the same way to find it again.
        path_.push_back(position++);
        if (!visit(member.value)) return false;
        path_.pop_back();
      }
    }
    return true;
  }

  // Offers the sink the candidate whose part at the current path becomes
  // build(), a node of at least `result_units` units.
  template <class Build>
  bool offer(const json::Value& here, std::size_t result_units, Build build) {
    std::size_t replaced = units(here);
    // The new root is the old one minus the replaced part plus the result: a root of 100 units
    // whose 30-unit part becomes 45 units gives 115. The min keeps the unsigned subtraction from
    // wrapping.
    std::size_t estimate = saturating_add(root_units_ - std::min(replaced, root_units_), result_units);
    // Asking first means that a refused candidate costs neither the call to build() nor the copy
    // of the root.
    if (!sink_.admit(estimate)) return false;
    return sink_.take(replaced_at(root_, 0, build()));
  }

  // Copies `value` level by level, following path_ from `level` on. Siblings off the path are
  // copied whole, and the child on the path is rebuilt by recursion until the path ends and the
  // replacement takes its place. For the path [0, 2], the third part of the root's first part is
  // exchanged.
  json::Value replaced_at(const json::Value& value, std::size_t level, json::Value replacement) const {
    if (level == path_.size()) return replacement;
    std::size_t step = path_[level];
    if (const json::Array* array = value.if_array()) {
      json::Array copy;
      copy.reserve(array->size());
      for (std::size_t i = 0; i < array->size(); ++i) {
        // The move inside the loop happens once, as a single index equals the step.
        copy.push_back(i == step ? replaced_at((*array)[i], level + 1, std::move(replacement)) : (*array)[i]);
      }
      return json::Value(std::move(copy));
    }
    // What is not an array here must be an object, because visit records steps only into those two
    // kinds.
    json::Members members;
    const json::Object& object = value.as_object();
    members.reserve(object.size());
    std::size_t position = 0;
    for (const json::Member& member : object) {
      if (position++ == step) {
        members.push_back({member.key, replaced_at(member.value, level + 1, std::move(replacement))});
      } else {
        members.push_back(member);
      }
    }
    return json::Value(json::Object::from_unsorted(std::move(members)));
  }

  // Each rule method returns true when it does not match as well as when the sink wants more.
  // False comes only from the sink, so a failed match never ends the walk.
  bool rewrite_here(const json::Value& here) {
    switch (rule_) {
      case Rule::Euler:
        return euler(here);
      case Rule::Factor:
        return factor(here);
      case Rule::ExpLog:
        return exp_log(here);
      case Rule::SumConstant:
        return sum_constant(here);
      case Rule::CommonDenominator:
        return common_denominator(here);
      case Rule::Distribute:
        return distribute(here);
      case Rule::None:
        break;
    }
    return true;
  }

  // For example, Add(Multiply(sin(x), i), cos(x)) becomes exp(Multiply(i, x)). The operands are
  // searched by shape, so their order does not matter, and the unit always ends up first.
  bool euler(const json::Value& here) {
    if (string_member_or(here, "op") != ir::op::Add) return true;
    const json::Array& operands = args_of(here);
    if (operands.size() != 2) return true;
    const json::Value* cosine = first_of(operands, [](const json::Value& v) { return is_call_of(v, "cos"); });
    const json::Value* product =
        first_of(operands, [](const json::Value& v) { return string_member_or(v, "op") == ir::op::Multiply; });
    if (!cosine || !product || !has_array_args(*product)) return true;
    // A product with further factors is not i·sin(x) alone.
    const json::Array& factors = args_of(*product);
    if (factors.size() != 2) return true;
    const json::Value* unit = first_of(factors, is_imaginary_unit);
    const json::Value* sine = first_of(factors, [](const json::Value& v) { return is_call_of(v, "sin"); });
    if (!unit || !sine) return true;
    const json::Value* cosine_args = cosine->get("args");
    const json::Value* sine_args = sine->get("args");
    // Either both calls lack "args" or both have equal ones. The whole lists are compared, so
    // cos(x) does not pair with sin(x, y).
    if ((cosine_args == nullptr) != (sine_args == nullptr)) return true;
    if (cosine_args && !(*cosine_args == *sine_args)) return true;
    const json::Array& cosine_operands = args_of(*cosine);
    // Only the first operand enters the exponent; null takes its place when there is none.
    const json::Value& argument = cosine_operands.empty() ? kNullOperand : cosine_operands.front();
    // A lower bound is enough here: it counts the new Multiply and its operands and approximates
    // the exp call around them.
    std::size_t result = 2 * node_overhead(ir::op::Multiply) + 5 + units(*unit) + units(argument);
    return offer(here, result, [&] {
      json::Object call;
      call.insert_or_assign(json::String("args"), json::Value(json::Array{node(ir::op::Multiply, {*unit, argument})}));
      call.insert_or_assign(json::String("name"), json::Value("exp"));
      call.insert_or_assign(json::String("op"), json::Value(ir::op::FunctionCall));
      return json::Value(std::move(call));
    });
  }

  // Takes one occurrence of the shared factor out of each product. Add(Multiply(x, x, y),
  // Multiply(z, x)) becomes Multiply(x, Add(Multiply(x, y), z)): the second x of the first product
  // stays.
  bool factor(const json::Value& here) {
    if (string_member_or(here, "op") != ir::op::Add) return true;
    const json::Array& operands = args_of(here);
    if (operands.size() != 2) return true;
    const json::Value& a = operands[0];
    const json::Value& b = operands[1];
    if (string_member_or(a, "op") != ir::op::Multiply || string_member_or(b, "op") != ir::op::Multiply) return true;
    if (!has_array_args(a) || !has_array_args(b)) return true;
    const json::Array& first = args_of(a);
    const json::Array& second = args_of(b);
    if (first.empty()) return true;
    const json::Value* common = first_common(first, second);
    if (!common) return true;
    const json::Value& f = *common;
    auto differs = [&f](const json::Value& v) { return !(v == f); };
    // Each product must keep something besides the shared factor, so Add(Multiply(x, x),
    // Multiply(x, y)) is left alone. This also ensures the two or more factors that
    // remaining_factors relies on.
    if (!first_of(first, differs) || !first_of(second, differs)) return true;
    std::size_t in_first = position_of(first, f);
    std::size_t in_second = position_of(second, f);
    std::size_t result = saturating_add(
        2 * node_overhead(ir::op::Multiply) + units(f),
        saturating_add(remaining_units(first, in_first), remaining_units(second, in_second)));
    return offer(here, result, [&] {
      json::Array sum{remaining_factors(first, in_first), remaining_factors(second, in_second)};
      return node(ir::op::Multiply, {f, node(ir::op::Add, std::move(sum))});
    });
  }

  // Looks only at the first operand of exp and the first of log; any further operands vanish with
  // the replaced node. The candidate's part is a plain copy of that argument, with no new node
  // around it.
  bool exp_log(const json::Value& here) {
    if (!is_call_of(here, "exp")) return true;
    const json::Array& operands = args_of(here);
    if (operands.empty() || !is_call_of(operands.front(), "log")) return true;
    const json::Array& inner = args_of(operands.front());
    const json::Value& argument = inner.empty() ? kNullOperand : inner.front();
    return offer(here, units(argument), [&] { return argument; });
  }

  // Moves one factor per application, the first that is free of the index. With index n, the body
  // Multiply(n, 2, c) gives Multiply(2, sum of Multiply(n, c)), and c waits for another rewrite.
  bool sum_constant(const json::Value& here) {
    if (string_member_or(here, "op") != ir::op::FiniteSum) return true;
    const json::Value* body = here.get("body");
    if (!body || string_member_or(*body, "op") != ir::op::Multiply || !has_array_args(*body)) return true;
    std::string_view bound = string_member_or(here, "bound_index");
    const json::Array& factors = args_of(*body);
    const json::Value* constant = first_of(factors, [bound](const json::Value& v) { return !mentions(v, bound); });
    if (!constant) return true;
    const json::Value& k = *constant;
    // Some factor must differ from K, so a body Multiply(2, 2) is not rewritten and the sum is not
    // left without a body.
    if (!first_of(factors, [&k](const json::Value& v) { return !(v == k); })) return true;
    // Factors before K all mention the index, so K's own place is the first
    // one equal to it.
    std::size_t skipped = static_cast<std::size_t>(constant - factors.data());
    // The body is part of the sum, so its units cannot exceed the sum's and the subtraction does
    // not wrap.
    std::size_t result = saturating_add(node_overhead(ir::op::Multiply) + units(k),
                                        saturating_add(units(here) - units(*body), remaining_units(factors, skipped)));
    return offer(here, result, [&] {
      // Copying the whole sum first keeps its index, limits and other members; only the body is
      // overwritten.
      json::Value sum = here;
      sum.as_object().insert_or_assign(json::String("body"), remaining_factors(factors, skipped));
      return node(ir::op::Multiply, {k, std::move(sum)});
    });
  }

  // Add(Divide(1, x), Divide(2, x)) becomes Divide(Add(1, 2), x). Denominators must be equal as
  // JSON, so Multiply(2, x) and Multiply(x, 2) do not count as common.
  bool common_denominator(const json::Value& here) {
    if (string_member_or(here, "op") != ir::op::Add) return true;
    const json::Array& operands = args_of(here);
    if (operands.size() != 2) return true;
    const json::Value& a = operands[0];
    const json::Value& b = operands[1];
    if (string_member_or(a, "op") != ir::op::Divide || string_member_or(b, "op") != ir::op::Divide) return true;
    // The explicit reference return type matters: without it the lambda would return a copy of the
    // operand.
    auto denominator = [](const json::Value& v) -> const json::Value& {
      const json::Array& parts = args_of(v);
      return parts.size() >= 2 ? parts[1] : kNullOperand;
    };
    auto numerator = [](const json::Value& v) -> const json::Value& {
      const json::Array& parts = args_of(v);
      return parts.empty() ? kNullOperand : parts[0];
    };
    if (!(denominator(a) == denominator(b))) return true;
    std::size_t result = node_overhead(ir::op::Divide) + node_overhead(ir::op::Add) + units(numerator(a)) +
                         units(numerator(b)) + units(denominator(a));
    return offer(here, result, [&] {
      return node(ir::op::Divide, {node(ir::op::Add, {numerator(a), numerator(b)}), denominator(a)});
    });
  }

  // Add(Multiply(factor, t) for each term t), the factor first whichever side
  // it stood on.
  static json::Value distributed(const json::Value& factor, const json::Array& terms) {
    json::Array products;
    products.reserve(terms.size());
    for (const json::Value& term : terms) products.push_back(node(ir::op::Multiply, {factor, term}));
    return node(ir::op::Add, std::move(products));
  }

  // Mirrors distributed without building it. The factor is copied once per term: three terms cost
  // one Add overhead, three times the Multiply overhead plus the factor, and the terms themselves.
  // This growth is why the product saturates.
  static std::size_t distributed_units(const json::Value& factor, const json::Array& terms) {
    std::size_t total = node_overhead(ir::op::Add);
    std::size_t product = node_overhead(ir::op::Multiply) + units(factor);
    total = saturating_add(total, saturating_multiply(product, terms.size()));
    for (const json::Value& term : terms) total = saturating_add(total, units(term));
    return total;
  }

  // May offer two candidates for one node. Multiply(Add(a, b), Add(c, d)) first spreads the left
  // sum over c and d, then the right sum over a and b. If the sink stops at the first, the second
  // is not offered.
  bool distribute(const json::Value& here) {
    if (string_member_or(here, "op") != ir::op::Multiply) return true;
    const json::Array& operands = args_of(here);
    if (operands.size() != 2) return true;
    const json::Value& a = operands[0];
    const json::Value& b = operands[1];
    auto is_sum = [](const json::Value& v) { return string_member_or(v, "op") == ir::op::Add && has_array_args(v); };
    if (is_sum(b) && !offer(here, distributed_units(a, args_of(b)), [&] { return distributed(a, args_of(b)); })) {
      return false;
    }
    if (is_sum(a) && !offer(here, distributed_units(b, args_of(a)), [&] { return distributed(b, args_of(a)); })) {
      return false;
    }
    return true;
  }

  const json::Value& root_;
  Rule rule_;
  CandidateSink& sink_;
  std::size_t root_units_;
  // Empty while the root itself is visited; each entry leads one level further down.
  std::vector<std::size_t> path_;
};

// REWRITE_ONCE's sink: every candidate is charged to the result budget before
// it is built and must fit the answer's depth.
class AnswerSink final : public CandidateSink {
 public:
  bool admit(std::size_t units) override {
    // The budget runs over all candidates together, repeats included, since those are removed only
    // after the walk. This sink never returns false: it ends a walk by throwing.
    budget_.spend(units);
    return true;
  }
  bool take(json::Value candidate) override {
    // Level 1 is the answer's array that will hold the candidate.
    require_answer_depth(1, json::nesting_depth(candidate));
    candidates.push_back(std::move(candidate));
    return true;
  }

  std::vector<json::Value> candidates;

 private:
  json::ResultBudget budget_{kOperationName};
};

}  // namespace

bool is_rewrite_rule(std::string_view rule_id) { return rule_named(rule_id) != Rule::None; }

void rewrite_once(const json::Value& node, std::string_view rule_id, CandidateSink& sink) {
  Rule rule = rule_named(rule_id);
  // Leaves before the walk is set up, so an unknown id does not even count the root's units.
  if (rule == Rule::None) return;
  RewriteWalk(node, rule, sink).run();
}

// Goes by name alone: a variable bound by an inner sum that reuses the name counts too.
// sum_constant then keeps such a factor inside the sum.
bool mentions(const json::Value& value, std::string_view name) {
  if (const json::Object* object = value.if_object()) {
    if (string_member_or(value, "op") == ir::op::BoundVariable) {
      const json::String* own = object->find_string("name");
      if (own && own->view() == name) return true;
    }
    for (const json::Member& member : *object) {
      if (mentions(member.value, name)) return true;
    }
    return false;
  }
  if (const json::Array* array = value.if_array()) {
    for (const json::Value& element : *array) {
      if (mentions(element, name)) return true;
    }
  }
  return false;
}

json::Value one_step_rewrites(const json::Value& node, std::string_view rule_id) {
  AnswerSink sink;
  rewrite_once(node, rule_id, sink);
  json::Array answer;
  // Works through indices in text order, which puts candidates with the same text next to each
  // other.
  for (std::size_t i : canonical::compact_text_order(sink.candidates)) {
    // Compares with the last element kept, because the previous candidate's slot may already have
    // been moved from.
    if (!answer.empty() && answer.back() == sink.candidates[i]) continue;
    answer.push_back(std::move(sink.candidates[i]));
  }
  return json::Value(std::move(answer));
}

}  // namespace quorlin::legacy_transformations
