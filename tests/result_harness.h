// Kernel results as JSON values, and the pieces of them tests compare.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "digest/digest.h"
#include "json/pointer.h"
#include "json/text.h"
#include "kernel_harness.h"

namespace quorlin::testing {

// The result of a request that must be answered; after a failure, which the
// test reports, null.
inline json::Value kernel_result(std::string_view kernel, std::string_view operation, const std::string& members) {
  const KernelOutcome outcome = run_kernel(kernel_request(kernel, operation, members).c_str());
  EXPECT_EQ(outcome.error, "") << members;
  if (outcome.response.empty()) return json::Value();
  return *json::parse(outcome.response).get("result");
}

// The compact text at `pointer` inside `value`, or "<absent>".
inline std::string at(const json::Value& value, std::string_view pointer) {
  const json::Value* found = json::find_pointer(value, pointer);
  return found ? json::to_compact(*found) : "<absent>";
}

// A content identifier written out by hand: prefix, ":" and the first 16
// hexadecimal digits of the SHA-256 of `hashed_text`.
inline std::string id(std::string_view prefix, std::string_view hashed_text) {
  return std::string(prefix) + ":" + digest::sha256_hex(hashed_text).substr(0, 16);
}

// The digest a checker computes of an audit bundle's text: its members but
// payload_hash, in their sorted compact form (parsing sorts every object's
// keys).
inline std::string recomputed_digest(const std::string& bundle_text) {
  json::Value bundle = json::parse(bundle_text);
  bundle.as_object().erase("payload_hash");
  return digest::sha256_hex(json::to_compact(bundle));
}

// `text` with every `from` replaced by `to`.
inline std::string replace_all(std::string text, std::string_view from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace quorlin::testing
