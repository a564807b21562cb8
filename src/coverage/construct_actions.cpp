#include "coverage/construct_actions.h"

#include <string>
#include <string_view>
#include <utility>

#include "coverage/blocker_result.h"
#include "error/error.h"
#include "ir/vocabulary.h"
#include "json/limits.h"
#include "operation/kernel_operation.h"
#include "unify/unify.h"

namespace quorlin::coverage {

using operation::required;

namespace {

constexpr std::string_view kShapeNotArray = "shape must be an array";
constexpr std::string_view kIndicesNotArray = "indices must be an array";

constexpr std::string_view kUnknownEffect = "UNKNOWN_EFFECT";
constexpr std::string_view kAdd = "ADD";
constexpr std::string_view kMultiply = "MULTIPLY";

}  // namespace

json::Value compose_call(const json::Value& request) {
  // A recursive call needs a termination proof before its body may stand in
  // for it, and an impure one cannot be replaced by a value at all.
  if (operation::is_true(request, "recursive")) {
    return unresolved("RECURSIVE_CALL_UNRESOLVED", {"termination proof"});
  }
  if (!operation::is_true(request, "effects_known_pure")) {
    return unresolved("CALL_EFFECTS_UNRESOLVED", {"callee purity/effect summary"});
  }
  json::Object arguments = operation::decode<json::Object>(required(request, "arguments", kMissingMember));
  const json::Value& callee = required(request, "callee_ir", kMissingMember);

  // Every argument is copied at each of its references, so the answer can be
  // far larger than the request: it is paid for before it is built. How deep
  // it nests is checked by the kernel where the answer finally sits.
  json::ResultBudget budget(kBudgetOperation);
  budget.spend_on_copy(arguments);
  json::Value expression = unify::substitute(callee, arguments, budget);

  json::Object node;
  node.insert_or_assign(ir::member::op, ir::op::ComposedCall);
  node.insert_or_assign(ir::member::expression, std::move(expression));
  node.insert_or_assign("arguments", std::move(arguments));
  return full(std::move(node), "native-interprocedural-substitution");
}

json::Value higher_order_call(const json::Value& request) {
  const json::Value* callback = request.get("callback_ir");
  if (!callback || callback->is_null()) {
    return unresolved("CALLBACK_RECONSTRUCTION_UNRESOLVED", {"callback Mathematical IR"});
  }
  const bool pure = operation::is_true(request, "callback_effects_known_pure");
  const json::String* evidence_kind = operation::string_member(request, "callback_evidence_kind");
  const bool declared = evidence_kind && *evidence_kind == kUserDeclared;
  if (!pure && !declared) {
    return unresolved("CALLBACK_EFFECTS_UNRESOLVED", {"callback purity/effect summary"});
  }

  const json::Value* parameters = request.get("parameters");
  const json::Value* effects = request.get("callback_effects");
  json::Object node;
  node.insert_or_assign(ir::member::op, ir::op::HigherOrderCall);
  node.insert_or_assign("algorithm", required(request, "algorithm", kMissingMember));
  node.insert_or_assign("callback", *callback);
  node.insert_or_assign("parameters", parameters ? *parameters : json::Object());
  node.insert_or_assign("effects", effects ? *effects : json::Value(kUnknownEffect));
  if (!declared) return full(std::move(node), "native-higher-order-reconstruction");

  // A callback the user vouched for is cited as such, unverified, and never
  // counts as a full reconstruction, pure or not.
  json::Array evidence;
  evidence.push_back(json::Object{{result_member::kind, kUserDeclared}, {result_member::verified, false}});
  json::Array open;
  if (!pure) open.push_back(json::Object{{result_member::code, "USER_DECLARED_EFFECTS_UNVERIFIED"}});
  return blocker_result(std::move(evidence), std::move(node), CoverageLevel::PartialReconstruction,
                        std::move(open));
}

json::Value loop_to_fold(const json::Value& request) {
  const json::Value& update = required(request, "update_op", kMissingMember);
  const json::Value& initializer = required(request, "initializer", kMissingMember);
  const std::string_view update_op = operation::text_or(update);

  // The accumulator must start at the operation's identity, written as the
  // integer itself: 0.0, 1e0 and -0 are read as doubles and do not count.
  const bool identity = (update_op == kAdd && initializer == json::Value(0)) ||
                        (update_op == kMultiply && initializer == json::Value(1));
  if (!operation::is_true(request, "bounded") || !operation::is_true(request, "effects_known_pure") ||
      operation::is_true(request, "has_break") || !identity) {
    return unresolved("LOOP_FOLD_UNRESOLVED",
                      {"identity", "bounded iteration", "effect freedom", "break semantics"});
  }

  json::Value body = required(request, "body", kMissingMember);
  if (const json::Value* path_condition = request.get("path_condition")) {
    // An iteration contributes only where its path condition holds.
    json::Array factors;
    factors.push_back(json::Object{{ir::member::op, ir::op::Indicator}, {ir::member::predicate, *path_condition}});
    factors.push_back(std::move(body));
    json::Object product;
    product.insert_or_assign(ir::member::op, ir::op::Multiply);
    product.insert_or_assign(ir::member::args, std::move(factors));
    body = std::move(product);
  }

  json::Object node;
  node.insert_or_assign(ir::member::op, update_op == kAdd ? ir::op::FiniteSum : ir::op::FiniteProduct);
  node.insert_or_assign(ir::member::bound_index, required(request, "index", kMissingMember));
  node.insert_or_assign(ir::member::index_domain, required(request, "domain", kMissingMember));
  node.insert_or_assign(ir::member::body, std::move(body));
  node.insert_or_assign("lowered_from", ir::op::LoopFold);
  return full(std::move(node), "native-loop-fold");
}

json::Value tensor_index(const json::Value& request) {
  const json::Value& shape = required(request, "shape", kMissingMember);
  const json::Array* extents = shape.if_array();
  if (!extents) throw QuorlinError::invalid_semantic_document(std::string(kShapeNotArray));
  const json::Value& indices = required(request, "indices", kMissingMember);
  const json::Array* positions = indices.if_array();
  if (!positions) throw QuorlinError::invalid_semantic_document(std::string(kIndicesNotArray));

  // Fewer indices than axes select a slice; more, or an axis of unknown
  // extent, leave the index unchecked.
  bool known_shape = true;
  for (const json::Value& extent : *extents) known_shape = known_shape && !extent.is_null();
  if (positions->size() > extents->size() || !known_shape) {
    return unresolved("TENSOR_INDEX_UNRESOLVED", {"known rank/shape", "valid index arity"});
  }

  const json::Value* broadcast = request.get("broadcast");
  json::Object node;
  node.insert_or_assign(ir::member::op, ir::op::TensorIndex);
  node.insert_or_assign(ir::member::value, required(request, "value", kMissingMember));
  node.insert_or_assign("shape", shape);
  node.insert_or_assign(ir::member::indices, indices);
  node.insert_or_assign("broadcast", broadcast ? *broadcast : json::Array());
  return full(std::move(node), "native-tensor-index-algebra");
}

}  // namespace quorlin::coverage
