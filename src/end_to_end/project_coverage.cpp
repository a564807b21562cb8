/*
 * Adds up claim verdicts one at a time and reduces the running totals to a single verdict for the
 * project. The text form of count hands the words it knows to the enum form, so both feed the same
 * totals. Two kernel tallies kept beside the five counts serve only verdict(), which compares them
 * with claims_ to tell kernel results from enclosure results. Count the claims before reading
 * verdict() or counts(), since both report the state so far.
 */
#include "end_to_end/project_coverage.h"

namespace quorlin::end_to_end {

namespace {

// The part of a word that marks a verdict under assumptions.
constexpr std::string_view kUnderAssumptions = "UNDER_ASSUMPTIONS";

}  // namespace

void ProjectCoverage::count(EndToEndStatus status) {
  // An enumerator added without a case below would raise claims_ but none of the five counts.
  ++claims_;
  switch (status) {
    case EndToEndStatus::KernelVerified:
      ++kernel_verified_;
      ++counts_.fully_verified;
      break;
    case EndToEndStatus::EnclosureVerified:
      ++counts_.fully_verified;
      break;
    case EndToEndStatus::KernelVerifiedUnderAssumptions:
      ++kernel_verified_under_assumptions_;
      ++counts_.verified_under_assumptions;
      break;
    case EndToEndStatus::EnclosureVerifiedUnderAssumptions:
      ++counts_.verified_under_assumptions;
      break;
    case EndToEndStatus::PartialVerification:
      ++counts_.partially_verified;
      break;
    case EndToEndStatus::Failed:
      ++counts_.failed;
      break;
    case EndToEndStatus::Unresolved:
      ++counts_.unresolved;
      break;
  }
}

void ProjectCoverage::count(std::string_view status) {
  if (std::optional<EndToEndStatus> known = json::parse_enum<EndToEndStatus>(status)) {
    count(*known);
    return;
  }
  // The enum overload was not called on this path, so the claim is added here. No kernel tally
  // rises, so one such claim keeps verdict() from a kernel verdict.
  ++claims_;
  if (status.find(kUnderAssumptions) != std::string_view::npos) {
    ++counts_.verified_under_assumptions;
  } else {
    ++counts_.unresolved;
  }
}

// The tests run from worst to best, and the first match decides, so one failed claim outweighs
// everything else.
EndToEndStatus ProjectCoverage::verdict() const {
  const EndToEndCoverage& c = counts_;
  if (c.failed > 0) return EndToEndStatus::Failed;
  // With unresolved claims left, anything verified even in part lifts the project to partial: 2
  // unresolved and 1 fully verified give PartialVerification, 2 unresolved alone give Unresolved.
  if (c.unresolved > 0) {
    return c.fully_verified == 0 && c.verified_under_assumptions == 0 && c.partially_verified == 0
               ? EndToEndStatus::Unresolved
               : EndToEndStatus::PartialVerification;
  }
  if (c.partially_verified > 0) return EndToEndStatus::PartialVerification;
  if (c.verified_under_assumptions > 0) {
    // The kernel word needs every claim to carry it. One KernelVerified and one
    // KernelVerifiedUnderAssumptions make claims_ 2 but this tally 1, so the result is
    // EnclosureVerifiedUnderAssumptions.
    return kernel_verified_under_assumptions_ == claims_ ? EndToEndStatus::KernelVerifiedUnderAssumptions
                                                         : EndToEndStatus::EnclosureVerifiedUnderAssumptions;
  }
  // Without this test an empty project would pass the next line as 0 == 0 and be called
  // KernelVerified.
  if (claims_ == 0) return EndToEndStatus::Unresolved;
  return kernel_verified_ == claims_ ? EndToEndStatus::KernelVerified : EndToEndStatus::EnclosureVerified;
}

// Fills the output number into a copy, so the running totals stay unchanged and counting can go on
// afterwards.
EndToEndCoverage ProjectCoverage::counts(std::uint64_t number_of_outputs) const {
  EndToEndCoverage counts = counts_;
  counts.number_of_outputs = number_of_outputs;
  return counts;
}

}  // namespace quorlin::end_to_end

namespace quorlin::json {

RecordSchema<end_to_end::EndToEndCoverage> Codec<end_to_end::EndToEndCoverage>::describe() {
  using C = end_to_end::EndToEndCoverage;
  return {"EndToEndCoverage",
          {
              required("failed", &C::failed),
              required("fully_verified", &C::fully_verified),
              required("number_of_outputs", &C::number_of_outputs),
              required("partially_verified", &C::partially_verified),
              required("unresolved", &C::unresolved),
              required("verified_under_assumptions", &C::verified_under_assumptions),
          }};
}

}  // namespace quorlin::json
