// LEGACY_INTERVAL requests for the interval tests: running a table row, the
// record operand, the variable x in both spellings and the refusal of a
// result nested too deep.
#pragma once

#include <string>
#include <string_view>

#include "json/value.h"
#include "kernel_harness.h"
#include "result_harness.h"

namespace quorlin::testing::legacy_interval {

inline constexpr std::string_view kKernel = "C";
inline constexpr std::string_view kOperation = "LEGACY_INTERVAL";

inline const std::string kTooDeep = refused("interval result nests deeper than 126 levels");

// Runs one row: a request's members and the result it answers, or the error
// it fails with.
inline void expect_interval(const KernelCase& c) { expect_kernel(kKernel, kOperation, c); }

// The result of a request that must be answered; null after a failure.
inline json::Value interval_result(const std::string& members) { return kernel_result(kKernel, kOperation, members); }

// A record operand {"lower": lower, "upper": upper} with further members.
inline std::string record(std::string_view lower, std::string_view upper, std::string_view more = "") {
  std::string text = R"({"lower":)" + std::string(lower) + R"(,"upper":)" + std::string(upper);
  if (!more.empty()) text += "," + std::string(more);
  return text + "}";
}

// The variable x as requests write it, and as the library writes it back
// (members in ascending order).
inline const std::string kX = R"({"op":"FreeVariable","name":"x"})";
inline const std::string kXWritten = R"({"name":"x","op":"FreeVariable"})";

}  // namespace quorlin::testing::legacy_interval
