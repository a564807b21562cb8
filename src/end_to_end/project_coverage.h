// How the claims of a project's outputs add up: five counts by verdict and
// one verdict for the whole project.
#pragma once

#include <cstdint>
#include <string_view>

#include "end_to_end/end_to_end_status.h"
#include "json/record.h"
#include "json/value.h"

namespace quorlin::end_to_end {

// The project's "end_to_end_coverage": every claim falls into exactly one of
// the five claim counts, so they add up to the number of outputs.
struct EndToEndCoverage {
  std::uint64_t failed = 0;
  std::uint64_t fully_verified = 0;
  std::uint64_t number_of_outputs = 0;
  std::uint64_t partially_verified = 0;
  std::uint64_t unresolved = 0;
  std::uint64_t verified_under_assumptions = 0;
};

class ProjectCoverage {
 public:
  // Counts one claim's verdict.
  void count(EndToEndStatus status);
  // Counts a claim status given as text. A word of EndToEndStatus counts as
  // that verdict. Any other text counts as verified under assumptions when it
  // contains "UNDER_ASSUMPTIONS" and as unresolved otherwise, and equals no
  // verdict when the project's verdict asks whether every claim has one.
  void count(std::string_view status);
  // The project's verdict.
  EndToEndStatus verdict() const;
  // The project's verdict as its word.
  std::string_view project_status() const { return json::enum_name(verdict()); }
  // The counts, with the number of outputs (every element of "outputs",
  // whatever its JSON type).
  EndToEndCoverage counts(std::uint64_t number_of_outputs) const;

 private:
  EndToEndCoverage counts_;
  std::uint64_t claims_ = 0;
  std::uint64_t kernel_verified_ = 0;
  std::uint64_t kernel_verified_under_assumptions_ = 0;
};

}  // namespace quorlin::end_to_end

namespace quorlin::json {

template <>
struct Codec<end_to_end::EndToEndCoverage> : RecordCodec<end_to_end::EndToEndCoverage> {
  static RecordSchema<end_to_end::EndToEndCoverage> describe();
};

}  // namespace quorlin::json
