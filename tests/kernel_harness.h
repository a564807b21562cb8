// Running kernel requests through the C interface, as a caller does, and
// building the texts the tests compare with.
#pragma once

#include <string>
#include <string_view>

#include "quorlin.h"

namespace quorlin::testing {

struct KernelOutcome {
  std::string response;  // empty on failure
  std::string error;     // last error after the call
};

// Runs one request text in a fresh context.
inline KernelOutcome run_kernel(const char* request) {
  QZ_Context* context = qz_context_create();
  char* response = qz_kernel_execute_json(context, request);
  char* error = qz_context_last_error(context);
  KernelOutcome outcome{response ? response : "", error ? error : ""};
  qz_string_free(response);
  qz_string_free(error);
  qz_context_free(context);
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

}  // namespace quorlin::testing
