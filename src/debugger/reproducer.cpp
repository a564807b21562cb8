/*
 * Condenses one finding into a JSON answer, either a full reproducer or a short refusal. The input
 * is only read; what the answer needs is copied out of it. Both answers are built as plain structs
 * and written through the codecs at the end, whose tables tie JSON names to fields.
 */
#include "debugger/reproducer.h"

#include <utility>

#include "operation/kernel_operation.h"
#include "origins/identifiers.h"

namespace quorlin::debugger {

namespace {

constexpr std::string_view kSelected = "MINIMAL_REPRODUCER_SELECTED";
constexpr std::string_view kUnresolved = "MINIMAL_REPRODUCER_UNRESOLVED";
constexpr std::string_view kDependencyUnknown = "SEMANTIC_DEPENDENCY_UNKNOWN";

}  // namespace

json::Value select_minimal_reproducer(const json::Value& request) {
  const json::Value* finding = request.get("finding");
  // An absent finding yields two nulls and so leaves by the same return as a missing side. That
  // return is what makes the later dereferences of the finding valid.
  json::Value expected = finding ? operation::member_or_null(*finding, "expected") : json::Value(nullptr);
  json::Value actual = finding ? operation::member_or_null(*finding, "actual") : json::Value(nullptr);
  // Only null counts as missing: an expected 0 against an actual 1 is still selected.
  if (expected.is_null() || actual.is_null()) {
    return json::Codec<UnresolvedReproducer>::to_value(
        {.reason = std::string(kDependencyUnknown), .status = std::string(kUnresolved)});
  }
  json::Value type = operation::member_or_null(*finding, "type");
  const json::Value* spans = finding->get("source_spans");
  // Must run before the moves below, which empty the three values it digests. The finding's id and
  // spans stay out of the digest.
  std::string id = origins::stable_id("reproducer", json::Array{expected, actual, type});
  // Designated initializers have to follow the declaration order of the struct's fields. The roots
  // array has one element even without a finding id, namely null.
  return json::Codec<MinimalReproducer>::to_value({
      .actual = std::move(actual),
      .divergence_type = std::move(type),
      .expected = std::move(expected),
      .reproducer_id = std::move(id),
      .required_assumptions = {},
      .required_config = {},
      .required_inputs = {},
      .semantic_roots = {operation::member_or_null(*finding, "finding_id")},
      .source_subset = spans ? *spans : json::Value(json::Array{}),
      .status = std::string(kSelected),
  });
}

}  // namespace quorlin::debugger

namespace quorlin::json {

using debugger::MinimalReproducer;
using debugger::UnresolvedReproducer;

// A field added to the struct needs its own row here to get a JSON name.
RecordSchema<MinimalReproducer> Codec<MinimalReproducer>::describe() {
  return {"MinimalReproducer", {
      required("actual", &MinimalReproducer::actual),
      required("divergence_type", &MinimalReproducer::divergence_type),
      required("expected", &MinimalReproducer::expected),
      required("reproducer_id", &MinimalReproducer::reproducer_id),
      required("required_assumptions", &MinimalReproducer::required_assumptions),
      required("required_config", &MinimalReproducer::required_config),
      required("required_inputs", &MinimalReproducer::required_inputs),
      required("semantic_roots", &MinimalReproducer::semantic_roots),
      required("source_subset", &MinimalReproducer::source_subset),
      required("status", &MinimalReproducer::status),
  }};
}

// Carries two fixed words only; a side that was present is not echoed.
RecordSchema<UnresolvedReproducer> Codec<UnresolvedReproducer>::describe() {
  return {"UnresolvedReproducer", {
      required("reason", &UnresolvedReproducer::reason),
      required("status", &UnresolvedReproducer::status),
  }};
}

}  // namespace quorlin::json
