/*
 * Turns a request's finding into a reproducer record that carries both sides of the disagreement,
 * its type and its source spans. A finding without both sides yields an unresolved record rather
 * than an error.
 */
#include "debugger_provenance/reproducer.h"

#include <utility>

#include "debugger_provenance/identifiers.h"
#include "operation/kernel_operation.h"

namespace quorlin::debugger_provenance {

json::Value select_minimal_reproducer(const json::Value& request) {
  const json::Value* finding = request.get("finding");
  json::Value expected = finding ? operation::member_or_null(*finding, "expected") : json::Value(nullptr);
  json::Value actual = finding ? operation::member_or_null(*finding, "actual") : json::Value(nullptr);
  // A request without a finding leaves both sides null and returns here, so the pointer is
  // dereferenced below only when it is set.
  if (expected.is_null() || actual.is_null()) {
    return json::Object{{"reason", "SEMANTIC_DEPENDENCY_UNKNOWN"}, {"status", "MINIMAL_REPRODUCER_UNRESOLVED"}};
  }
  json::Value type = operation::member_or_null(*finding, "type");
  const json::Value* spans = finding->get("source_spans");
  // Has to come before the moves below. Only these three values, in this order, feed the id, so
  // other spans or another finding_id leave it unchanged.
  std::string id = stable_id("reproducer", json::Array{expected, actual, type});
  return json::Object{
      {"actual", std::move(actual)},
      {"divergence_type", std::move(type)},
      {"expected", std::move(expected)},
      {"reproducer_id", json::Value(id)},
      {"required_assumptions", json::Array{}},
      {"required_config", json::Array{}},
      {"required_inputs", json::Array{}},
      {"semantic_roots", json::Array{operation::member_or_null(*finding, "finding_id")}},
      {"source_subset", spans ? *spans : json::Value(json::Array{})},
      {"status", "MINIMAL_REPRODUCER_SELECTED"},
  };
}

}  // namespace quorlin::debugger_provenance
