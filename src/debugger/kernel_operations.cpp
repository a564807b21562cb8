#include "debugger/kernel_operations.h"

#include "debugger/debugger.h"
#include "debugger/reproducer.h"

namespace quorlin::debugger {

namespace {

// The formula of every output and the theory it is compared with.
constexpr std::string_view kFormulas[] = {"/project/outputs/*/formula", "/project/outputs/*/residual/theory_expression"};

// What a reproducer's identifier digests: the two sides of the divergence
// and its type, so two different numbers there never give one reproducer.
constexpr std::string_view kDivergence[] = {"/finding/expected", "/finding/actual", "/finding/type"};

}  // namespace

std::vector<operation::KernelOperation> debugger_kernel_operations() {
  return {
      {'E', "SELECT_MINIMAL_REPRODUCER", &select_minimal_reproducer, {}, {}, {}, {}, kDivergence},
      {'E', "DEBUG_PROJECT", &debug_project, "project debugger", {}, kFormulas},
  };
}

}  // namespace quorlin::debugger
