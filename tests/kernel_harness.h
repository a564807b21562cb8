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

// The prefixes of the last-error texts of the two commonest error kinds: a
// request the library refuses, and members that do not read as the record
// they must be.
inline constexpr std::string_view kInvalidDocument = "invalid semantic document: ";
inline constexpr std::string_view kInvalidJson = "invalid JSON: ";

// The last-error text of a request refused with `text`.
inline std::string refused(std::string_view text) { return std::string(kInvalidDocument).append(text); }

// The last-error text of a request whose result would build more than the
// result budget allows, for the `operation` named in the text.
inline std::string budget_refusal(std::string_view operation) {
  return refused("result budget exceeded: " + std::string(operation) +
                 " builds more than 2097152 JSON values and text bytes");
}

// The last-error text of members that do not read as the record they must
// be, with the JSON reader's `message`.
inline std::string invalid_json(std::string_view message) { return std::string(kInvalidJson).append(message); }

// The compact IR text of the free variable `name`, its members in the order
// the library writes them.
inline std::string free_variable(std::string_view name) {
  return R"({"name":")" + std::string(name) + R"(","op":"FreeVariable"})";
}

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

// The result's compact text cut from a response to `operation`, as the
// library wrote it (nothing is read and written again). A response in any
// other frame than `kernel_response`'s fails the test and is given whole.
inline std::string result_text(std::string_view kernel, std::string_view operation, std::string_view response) {
  const std::string frame = kernel_response(kernel, operation, "|");
  const std::string_view head = std::string_view(frame).substr(0, frame.rfind('|'));
  const std::string_view tail = std::string_view(frame).substr(head.size() + 1);
  if (response.size() < head.size() + tail.size() || !response.starts_with(head) || !response.ends_with(tail)) {
    ADD_FAILURE() << "not a response to " << operation << ": " << response.substr(0, 200);
    return std::string(response);
  }
  return std::string(response.substr(head.size(), response.size() - head.size() - tail.size()));
}

// The result's compact text of a request, or, when it was refused, the
// last-error text.
inline std::string result_or_error(std::string_view kernel, std::string_view operation, std::string_view members) {
  const KernelOutcome outcome = run_kernel(kernel_request(kernel, operation, members).c_str());
  return outcome.response.empty() ? outcome.error : result_text(kernel, operation, outcome.response);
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
  std::string error{};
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
