// How the claims of a project's outputs add up: five counts by verdict and
// one verdict for the whole project.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"

namespace quorlin::end_to_end {

struct ProjectCoverage {
  std::size_t failed = 0;
  std::size_t fully_verified = 0;
  std::size_t partially_verified = 0;
  std::size_t unresolved = 0;
  std::size_t verified_under_assumptions = 0;
  // Every claim's status, in output order.
  std::vector<std::string> statuses;

  // Counts one claim status into exactly one of the five counts.
  void count(std::string_view status);
  // The project's EndToEndStatus word.
  std::string_view project_status() const;
  // {"failed", "fully_verified", "number_of_outputs", "partially_verified",
  // "unresolved", "verified_under_assumptions"}.
  json::Value to_json(std::size_t number_of_outputs) const;
};

}  // namespace quorlin::end_to_end
