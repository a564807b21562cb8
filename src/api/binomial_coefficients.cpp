#include "api/binomial_coefficients.h"

#include <optional>
#include <string>
#include <utility>

#include "api/arbitrary_functions.h"
#include "function/witness.h"
#include "ir/node.h"
#include "ir/vocabulary.h"

namespace quorlin::api {

namespace {

namespace member = ir::member;

constexpr std::string_view kUncomputed = "binomial";
constexpr std::string_view kAssumptionText =
    ": n!/(k!·(n-k)!) on both sides is the binomial coefficient, 0 where k > n ≥ 0, as math.comb and \\binom take "
    "it; the witness holds for it";

// The operands of a node of operation `op` with `count` of them.
const json::Array* operands(const json::Value& value, std::string_view op, std::size_t count) {
  const json::Object* node = value.if_object();
  if (node == nullptr || ir::operation_of(*node) != op) return nullptr;
  const json::Value* args = node->find(member::args);
  const json::Array* list = args != nullptr ? args->if_array() : nullptr;
  return list != nullptr && list->size() == count ? list : nullptr;
}

// The operand of factorial(x), or null.
const json::Value* factorial_of(const json::Value& value) {
  const json::Array* list = operands(value, ir::op::FunctionCall, 1);
  if (list == nullptr) return nullptr;
  const json::String* name = value.if_object()->find_string(member::name);
  return name != nullptr && name->view() == ir::function::factorial ? &list->front() : nullptr;
}

json::Value node_of(std::string_view op, json::Array args) {
  return json::Object{{json::String(member::op), json::Value(op)}, {json::String(member::args), std::move(args)}};
}

json::Value compare(std::string_view comparison, json::Value left, json::Value right) {
  return json::Object{{json::String(member::op), json::Value(ir::op::Compare)},
                      {json::String(member::comparison), json::Value(comparison)},
                      {json::String(member::args), json::Array{std::move(left), std::move(right)}}};
}

// binomial(a, b): a call the library gives no value (library_functions.h).
json::Value unknown(const json::Value& a, const json::Value& b) {
  return json::Object{{json::String(member::op), json::Value(ir::op::FunctionCall)},
                      {json::String(member::name), json::Value(kUncomputed)},
                      {json::String(member::args), json::Array{a, b}}};
}

json::Value zero() {
  return json::Object{{json::String(member::op), json::Value(ir::op::Constant)},
                      {json::String(member::value), json::Value(0)}};
}

// The value with each binomial quotient taken where it is 0 (a ≥ 0 and
// b > a), counting those taken. Elsewhere the quotient has its value, at the
// points the comparison's own search tried already: there it is taken
// times binomial(a, b), a function the library does not compute, so the
// search run again looks only where b > a, without spending its allowance on
// the factorials (which stay, so that a and b take whole numbers).
json::Value taken(const json::Value& value, std::size_t& found) {
  if (const json::Array* elements = value.if_array()) {
    json::Array copy;
    for (const json::Value& element : *elements) copy.push_back(taken(element, found));
    return copy;
  }
  const json::Object* node = value.if_object();
  if (node == nullptr) return value;
  json::Object copy;
  for (const json::Member& child : *node) copy.insert_or_assign(child.key, taken(child.value, found));
  json::Value rebuilt(std::move(copy));
  // factorial(a) / (factorial(b) · factorial(a - b))
  const json::Array* quotient = operands(rebuilt, ir::op::Divide, 2);
  const json::Value* a = quotient != nullptr ? factorial_of(quotient->front()) : nullptr;
  const json::Array* below = quotient != nullptr ? operands(quotient->back(), ir::op::Multiply, 2) : nullptr;
  const json::Value* b = below != nullptr ? factorial_of(below->front()) : nullptr;
  const json::Value* rest = below != nullptr ? factorial_of(below->back()) : nullptr;
  const json::Array* difference = rest != nullptr ? operands(*rest, ir::op::Subtract, 2) : nullptr;
  if (a == nullptr || b == nullptr || difference == nullptr || difference->front() != *a ||
      difference->back() != *b || !function::integer_at_every_point(*a) ||
      !function::integer_at_every_point(*b)) {
    return rebuilt;
  }
  ++found;
  json::Value beyond = node_of(ir::op::LogicalAnd, json::Array{compare(ir::word::GreaterEqual, *a, zero()),
                                                                compare(ir::word::GreaterThan, *b, *a)});
  return json::Object{{json::String(member::op), json::Value(ir::op::IfThenElse)},
                      {json::String(member::condition), std::move(beyond)},
                      {json::String(member::then_branch), zero()},
                      {json::String(member::else_branch),
                       node_of(ir::op::Multiply, json::Array{unknown(*a, *b), std::move(rebuilt)})}};
}

}  // namespace

VerificationResult with_binomial_coefficients(VerificationResult result) {
  if (!left_unresolved_by_the_comparison(result)) return result;
  std::size_t in_theory = 0;
  std::size_t in_implementation = 0;
  const json::Value theory = taken(*result.theory->ir, in_theory);
  const json::Value implementation = taken(*result.implementation->ir, in_implementation);
  if (in_theory == 0 || in_implementation == 0) return result;
  PairWitnessSearch found = search_pair_witness(theory, implementation, {});
  if (!found.search.witness) return result;
  result.status = kStatusDiverged;
  result.relation = kRelationNotEqual;
  result.diagnostics.clear();
  result.evidence.push_back(std::move(*found.search.witness));
  std::string assumption(kAssumptionBinomialCoefficient);
  assumption += kAssumptionText;
  result.assumptions.push_back(std::move(assumption));
  return result;
}

}  // namespace quorlin::api
