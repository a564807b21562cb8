// Running kernel requests through the C interface, as a caller does, and
// building the texts the tests compare with.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "harness.h"
#include "quorlin.h"

namespace quorlin::testing {

// The refusal of an operation this build does not serve, or does not know.
inline constexpr const char* kUnsupportedOperation = "unsupported native component: semantic kernel operation";

struct KernelOutcome {
  std::string response;  // empty on failure
  std::string error;     // last error after the call
};

// Runs one request text in a fresh context.
inline KernelOutcome run_kernel(const char* request) {
  Context context(qz_context_create());
  char* response = qz_kernel_execute_json(context.get(), request);
  KernelOutcome outcome{response ? response : "", last_error(context.get())};
  qz_string_free(response);
  return outcome;
}

// A request text: the envelope followed by the operation's members, given as
// the text of an object's inside (e.g. "\"edges\":[]"), or nothing.
inline std::string kernel_request(std::string_view kernel, std::string_view operation,
                                  std::string_view members) {
  std::string text = "{\"kernel\":\"" + std::string(kernel) + "\",\"operation\":\"" +
                     std::string(operation) + "\"";
  if (!members.empty()) text += "," + std::string(members);
  return text + "}";
}

// The compact response text for a result given as compact text.
inline std::string kernel_response(std::string_view kernel, std::string_view operation,
                                   std::string_view result) {
  return "{\"kernel\":\"" + std::string(kernel) + "\",\"operation\":\"" + std::string(operation) +
         "\",\"result\":" + std::string(result) + ",\"schema_version\":\"1.0\"}";
}

// Runs `request` and expects the `response` text with no error stored, or,
// when `response` is empty, no response and the `error` text. Failures name
// `label`.
inline void expect_outcome(const std::string& request, std::string_view response, std::string_view error,
                           std::string_view label) {
  KernelOutcome outcome = run_kernel(request.c_str());
  if (!response.empty()) {
    EXPECT_EQ(outcome.response, response) << label;
    EXPECT_EQ(outcome.error, "") << label;
  } else {
    EXPECT_EQ(outcome.response, "") << label;
    EXPECT_EQ(outcome.error, error) << label;
  }
}

// One row of a table of requests of one operation: the operation's members,
// and either the result's compact text or, when `result` is empty, the
// last-error text.
struct KernelCase {
  std::string members;
  std::string result;
  std::string error;
};

inline void expect_kernel(std::string_view kernel, std::string_view operation, const KernelCase& c) {
  expect_outcome(kernel_request(kernel, operation, c.members),
                 c.result.empty() ? "" : kernel_response(kernel, operation, c.result), c.error, c.members);
}

// A row of a table mixing the operations of one kernel letter.
struct OperationCase {
  std::string operation;
  std::string members;
  std::string result;
  std::string error;
};

inline void expect_kernel(std::string_view kernel, const OperationCase& c) {
  expect_kernel(kernel, c.operation, {c.members, c.result, c.error});
}

}  // namespace quorlin::testing
