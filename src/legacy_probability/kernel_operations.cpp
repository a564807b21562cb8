#include "legacy_probability/kernel_operations.h"

#include "legacy_probability/legacy_probability.h"

namespace quorlin::legacy_probability {

namespace {

// The expression an estimator is read from.
constexpr std::string_view kFormulas[] = {"/expression"};

// A Monte Carlo estimate's support ends and samples, each read as a number
// and enclosed between the doubles around it: an integer no double holds
// beyond 64 bits is refused there rather than read as the double nearest it,
// which the enclosure would then miss.
constexpr std::string_view kNumbers[] = {"/support/0", "/support/1", "/samples/*"};

}  // namespace

std::vector<operation::KernelOperation> legacy_probability_kernel_operations() {
  return {{'C', "LEGACY_PROBABILITY", &legacy_probability_operation, "probability", {}, kFormulas, kNumbers}};
}

}  // namespace quorlin::legacy_probability
