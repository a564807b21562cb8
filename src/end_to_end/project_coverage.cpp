#include "end_to_end/project_coverage.h"

#include <algorithm>

namespace quorlin::end_to_end {

namespace {

constexpr std::string_view kKernelVerified = "END_TO_END_KERNEL_VERIFIED";
constexpr std::string_view kKernelVerifiedUnderAssumptions = "END_TO_END_KERNEL_VERIFIED_UNDER_ASSUMPTIONS";
constexpr std::string_view kEnclosureVerified = "END_TO_END_ENCLOSURE_VERIFIED";
constexpr std::string_view kEnclosureVerifiedUnderAssumptions = "END_TO_END_ENCLOSURE_VERIFIED_UNDER_ASSUMPTIONS";
constexpr std::string_view kPartial = "PARTIAL_END_TO_END_VERIFICATION";
constexpr std::string_view kUnresolved = "END_TO_END_UNRESOLVED";
constexpr std::string_view kFailed = "END_TO_END_FAILED";
constexpr std::string_view kUnderAssumptions = "UNDER_ASSUMPTIONS";

}  // namespace

void ProjectCoverage::count(std::string_view status) {
  statuses.emplace_back(status);
  if (status == kKernelVerified || status == kEnclosureVerified) {
    ++fully_verified;
  } else if (status.find(kUnderAssumptions) != std::string_view::npos) {
    ++verified_under_assumptions;
  } else if (status == kFailed) {
    ++failed;
  } else if (status == kPartial) {
    ++partially_verified;
  } else {
    ++unresolved;
  }
}

std::string_view ProjectCoverage::project_status() const {
  auto every = [this](std::string_view status) {
    return std::all_of(statuses.begin(), statuses.end(), [status](const std::string& s) { return s == status; });
  };
  if (failed > 0) return kFailed;
  if (unresolved > 0) {
    return fully_verified == 0 && verified_under_assumptions == 0 && partially_verified == 0 ? kUnresolved : kPartial;
  }
  if (partially_verified > 0) return kPartial;
  if (verified_under_assumptions > 0) {
    return every(kKernelVerifiedUnderAssumptions) ? kKernelVerifiedUnderAssumptions
                                                  : kEnclosureVerifiedUnderAssumptions;
  }
  if (statuses.empty()) return kUnresolved;
  return every(kKernelVerified) ? kKernelVerified : kEnclosureVerified;
}

json::Value ProjectCoverage::to_json(std::size_t number_of_outputs) const {
  return json::Object{{"failed", failed},
                      {"fully_verified", fully_verified},
                      {"number_of_outputs", number_of_outputs},
                      {"partially_verified", partially_verified},
                      {"unresolved", unresolved},
                      {"verified_under_assumptions", verified_under_assumptions}};
}

}  // namespace quorlin::end_to_end
