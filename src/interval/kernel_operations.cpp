#include "interval/kernel_operations.h"

#include "interval/interval.h"

namespace quorlin::interval {

namespace {

// The intervals operated on hold doubles only: an end written as an integer
// no double holds would be another end, and the answer would enclose another
// interval than the one written.
constexpr std::string_view kNumbers[] = {"/left", "/right"};

}  // namespace

std::vector<operation::KernelOperation> interval_kernel_operations() {
  return {{'C', "INTERVAL", &interval, {}, {}, {}, kNumbers}};
}

}  // namespace quorlin::interval
