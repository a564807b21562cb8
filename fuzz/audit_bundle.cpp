// Audit bundles through the C interface. The input is up to four lines: a
// formula's JSON text, then the source_context, environment and
// artifact_lineage section texts (a missing line passes NULL, the empty
// object). The formula verified against itself is sealed with the sections:
// the bundle is UTF-8 JSON that reads back, or the call fails with a clear
// last-error text, and sections that are JSON always seal unless too deep for
// the bundle. The kernel's AUDIT_BUNDLE, given the result's JSON and the same
// sections, seals them under the same digest or refuses a response too deep
// to read back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checks.h"
#include "json/limits.h"
#include "json/text.h"
#include "quorlin.h"

using namespace quorlin;

namespace {

constexpr const char* kSectionNames[] = {"source_context", "environment", "artifact_lineage"};
constexpr std::string_view kSectionTooDeep = "invalid semantic document: audit bundle section nests deeper than 126 levels";
constexpr std::string_view kResultTooDeep = "invalid semantic document: audit bundle result nests deeper than 126 levels";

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
  bool sections_are_json = true;
  std::size_t deepest_section = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    if (!lines[i + 1]) continue;
    const std::optional<json::Value> value =
        fuzz::is_utf8(*lines[i + 1]) ? fuzz::read_back(*lines[i + 1]) : std::nullopt;
    if (!value) sections_are_json = false;
    if (value) deepest_section = std::max(deepest_section, json::nesting_depth(*value));
  }
  // The bundle holds each section one level down and its response two: a
  // section too deep for the text that carries it is refused, never written
  // unreadable.
  const bool bundle_fits = deepest_section <= json::kMaxWrappedDepth;
  const bool response_fits = deepest_section < json::kMaxWrappedDepth;

  context = qz_context_create();
  char* returned = qz_result_to_audit_bundle_json(context, result, section(0), section(1), section(2));
  if (!returned) {
    fuzz::require_failure_text(context, "qz_result_to_audit_bundle_json failure text");
    const std::string error = fuzz::take_string(qz_context_last_error(context), "last error");
    fuzz::require(!sections_are_json || (!bundle_fits && error == kSectionTooDeep),
                  "JSON sections seal unless too deep for the bundle", error);
    qz_context_free(context);
    qz_result_free(result);
    return 0;
  }
  qz_context_free(context);
  const std::string bundle = fuzz::take_json(returned, "qz_result_to_audit_bundle_json");
  fuzz::require(sections_are_json && bundle_fits, "only JSON sections that fit seal", bundle);

  // The same result and sections through the kernel: the same digest. The
  // formula's IR fits every text around it, and the bundle and the request
  // always read back.
  std::string request = R"({"kernel":"F","operation":"AUDIT_BUNDLE","result":)";
  request += fuzz::take_json(qz_result_to_json(result), "qz_result_to_json");
  qz_result_free(result);
  for (std::size_t i = 0; i < 3; ++i) {
    if (!lines[i + 1]) continue;
    request += ",\"" + std::string(kSectionNames[i]) + "\":" + *lines[i + 1];
  }
  request += "}";
  const std::optional<json::Value> sealed = fuzz::read_back(bundle);
  fuzz::require(sealed.has_value(), "the bundle reads back", bundle);
  fuzz::require(fuzz::read_back(request).has_value(), "the request reads back", request);
  context = qz_context_create();
  char* response = qz_kernel_execute_json(context, request.c_str());
  if (!response) {
    fuzz::require_failure_text(context, "AUDIT_BUNDLE failure text");
    const std::string error = fuzz::take_string(qz_context_last_error(context), "last error");
    fuzz::require(!response_fits && error == kResultTooDeep, "AUDIT_BUNDLE seals what the export seals", error);
    qz_context_free(context);
    return 0;
  }
  const std::string answer = fuzz::take_json(response, "AUDIT_BUNDLE response");
  qz_context_free(context);
  const std::optional<json::Value> envelope = fuzz::read_back(answer);
  fuzz::require(envelope.has_value() && response_fits, "the response reads back", answer);
  const json::Value* kernel_bundle = envelope->get("result");
  fuzz::require(kernel_bundle != nullptr, "the response carries a result", answer);
  fuzz::require(payload_hash(*kernel_bundle) == payload_hash(*sealed),
                "the kernel and the export seal under the same digest", bundle + "\n" + answer);
  return 0;
}
