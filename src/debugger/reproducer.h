// SELECT_MINIMAL_REPRODUCER: one debugger finding as the smallest
// self-contained statement of its divergence, named by its content.
#pragma once

#include <string>

#include "json/record.h"
#include "json/value.h"

namespace quorlin::debugger {

// The answer when the finding states both sides. Only ever written, like the
// one below; members in ascending byte order of their names.
struct MinimalReproducer {
  json::Value actual;
  json::Value divergence_type;  // the finding's "type", or null
  json::Value expected;
  std::string reproducer_id;
  json::Array required_assumptions;  // always empty
  json::Array required_config;       // always empty
  json::Array required_inputs;       // always empty
  json::Array semantic_roots;        // the finding's "finding_id", or null
  json::Value source_subset;         // the finding's "source_spans", or []
  std::string status;
};

// The answer when a side is missing.
struct UnresolvedReproducer {
  std::string reason;
  std::string status;
};

// Reads the request's "finding". When its "expected" or "actual" is null or
// absent the answer is {"reason": "SEMANTIC_DEPENDENCY_UNKNOWN", "status":
// "MINIMAL_REPRODUCER_UNRESOLVED"}; otherwise the reproducer with both sides,
// the divergence type, the finding's spans and id, and "reproducer_id" over
// [expected, actual, type or null], so the same divergence found at different
// places gets one identifier. Never fails.
json::Value select_minimal_reproducer(const json::Value& request);

}  // namespace quorlin::debugger

namespace quorlin::json {

template <>
struct Codec<debugger::MinimalReproducer> : RecordCodec<debugger::MinimalReproducer> {
  static RecordSchema<debugger::MinimalReproducer> describe();
};

template <>
struct Codec<debugger::UnresolvedReproducer> : RecordCodec<debugger::UnresolvedReproducer> {
  static RecordSchema<debugger::UnresolvedReproducer> describe();
};

}  // namespace quorlin::json
