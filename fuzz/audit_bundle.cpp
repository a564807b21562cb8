// Audit bundles through the C interface. The input is up to four lines: a
// formula's JSON text, then the source_context, environment and
// artifact_lineage section texts (a missing line passes NULL, the empty
// object). The formula verified against itself is sealed with the sections:
// the bundle is UTF-8 JSON, or the call fails with a clear last-error text,
// and sections that are JSON always seal. The kernel's AUDIT_BUNDLE, given
// the result's JSON and the same sections, seals them under the same digest.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "checks.h"
#include "json/limits.h"
#include "json/text.h"
#include "quorlin.h"

using namespace quorlin;

namespace {

constexpr const char* kSectionNames[] = {"source_context", "environment", "artifact_lineage"};

std::string payload_hash(const json::Value& bundle) {
  const json::Value* hash = bundle.get("payload_hash");
  fuzz::require(hash && hash->is_string(), "a bundle carries its payload_hash", json::to_compact(bundle));
  return hash->as_string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string rest = fuzz::c_text(data, size);
  std::vector<std::optional<std::string>> lines;
  while (lines.size() < 4) {
    const bool more = rest.find('\n') != std::string::npos;
    auto [line, after] = fuzz::split_first_line(rest);
    lines.push_back(line);
    rest = after;
    if (!more) break;
  }
  lines.resize(4);
  if (!lines[0]) return 0;

  QZ_Context* context = qz_context_create();
  QZ_Formula* formula = qz_formula_from_json(context, lines[0]->c_str());
  qz_context_free(context);
  if (!formula) return 0;
  QZ_Result* result = qz_verify_pair(nullptr, formula, formula);
  qz_formula_free(formula);

  auto section = [&](std::size_t i) { return lines[i + 1] ? lines[i + 1]->c_str() : nullptr; };
  context = qz_context_create();
  char* returned = qz_result_to_audit_bundle_json(context, result, section(0), section(1), section(2));
  bool sections_are_json = true;
  for (std::size_t i = 0; i < 3; ++i) {
    if (lines[i + 1] && !(fuzz::is_utf8(*lines[i + 1]) && fuzz::read_back(*lines[i + 1]))) sections_are_json = false;
  }
  if (!returned) {
    fuzz::require_failure_text(context, "qz_result_to_audit_bundle_json failure text");
    const std::string error = fuzz::take_string(qz_context_last_error(context), "last error");
    fuzz::require(!sections_are_json, "JSON sections always seal", error);
    qz_context_free(context);
    qz_result_free(result);
    return 0;
  }
  qz_context_free(context);
  const std::string bundle = fuzz::take_json(returned, "qz_result_to_audit_bundle_json");
  fuzz::require(sections_are_json, "only JSON sections seal", bundle);

  // The same result and sections through the kernel: the same digest. The
  // formula's IR fits every text around it, so only a section nested near the
  // reader's limit can push a text past it: one level down in the bundle and
  // the request, two in the kernel's response.
  std::size_t deepest_section = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    if (!lines[i + 1]) continue;
    deepest_section = std::max(deepest_section, json::nesting_depth(*fuzz::read_back(*lines[i + 1])));
  }
  std::string request = R"({"kernel":"F","operation":"AUDIT_BUNDLE","result":)";
  request += fuzz::take_json(qz_result_to_json(result), "qz_result_to_json");
  qz_result_free(result);
  for (std::size_t i = 0; i < 3; ++i) {
    if (!lines[i + 1]) continue;
    request += ",\"" + std::string(kSectionNames[i]) + "\":" + *lines[i + 1];
  }
  request += "}";
  const std::optional<json::Value> sealed = fuzz::read_back(bundle);
  const bool request_reads = fuzz::read_back(request).has_value();
  fuzz::require(sealed || deepest_section > json::kMaxWrappedDepth, "the bundle reads back", bundle);
  fuzz::require(request_reads || deepest_section > json::kMaxWrappedDepth, "the request reads back", request);
  if (!sealed || !request_reads) return 0;
  context = qz_context_create();
  char* response = qz_kernel_execute_json(context, request.c_str());
  if (!response) fuzz::require_failure_text(context, "AUDIT_BUNDLE failure text");
  const std::string answer = fuzz::take_json(response, "AUDIT_BUNDLE response");
  qz_context_free(context);
  const std::optional<json::Value> envelope = fuzz::read_back(answer);
  fuzz::require(envelope || deepest_section + 2 > json::kMaxDepth, "the response reads back", answer);
  if (!envelope) return 0;
  const json::Value* kernel_bundle = envelope->get("result");
  fuzz::require(kernel_bundle != nullptr, "the response carries a result", answer);
  fuzz::require(payload_hash(*kernel_bundle) == payload_hash(*sealed),
                "the kernel and the export seal under the same digest", bundle + "\n" + answer);
  return 0;
}
