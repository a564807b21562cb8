#include "legacy_interval/kernel_operations.h"

#include "legacy_interval/legacy_interval.h"

namespace quorlin::legacy_interval {

namespace {

// The node simplified, the expression an unresolved interval names, and the
// ends of the intervals operated on, which may be symbolic: an end written
// bare as an integer no double holds is that integer, never the double
// nearest it.
constexpr std::string_view kFormulas[] = {
    "/node",         "/expression",   "/lower",         "/upper",         "/left/lower",       "/left/upper",
    "/right/lower",  "/right/upper",  "/interval/lower", "/interval/upper", "/value/lower",     "/value/upper",
    "/values/*/lower", "/values/*/upper",
};

}  // namespace

std::vector<operation::KernelOperation> legacy_interval_kernel_operations() {
  return {{'C', "LEGACY_INTERVAL", &legacy_interval_operation, "interval", {}, kFormulas}};
}

}  // namespace quorlin::legacy_interval
