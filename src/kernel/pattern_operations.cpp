/*
 * Adapts JSON requests to the anti-unification and generalization functions and lists them, with
 * the interval handler, as rows of letter, name and handler.
 */
#include "kernel/pattern_operations.h"

#include "kernel/generalization.h"
#include "kernel/interval.h"

namespace quorlin::kernel {

namespace {

// "left" is looked up first, so a request lacking both members is refused for "left".
json::Value anti_unify_operation(const json::Value& request) {
  const json::Value& left = required(request, "left");
  const json::Value& right = required(request, "right");
  return anti_unify_expression(left, right);
}

json::Value generalize_operation(const json::Value& request) {
  const json::Value& expression = required(request, "expression");
  // Optional: when absent, a default-constructed json::Value stands in for it.
  const json::Value* declarations = request.get("declarations");
  return generalize_expression(expression, declarations ? *declarations : json::Value());
}

}  // namespace

std::vector<KernelOperation> generalization_kernel_operations() {
  return {
      {'B', "ANTI_UNIFY", &anti_unify_operation},
      {'B', "GENERALIZE", &generalize_operation},
  };
}

std::vector<KernelOperation> interval_kernel_operations() {
  return {{'C', "INTERVAL", &interval}};
}

}  // namespace quorlin::kernel
