/*
 * Finds the span objects recorded in a JSON value by a depth-first walk that takes a node's own
 * spans before those inside its members. The collecting functions build on one walk that gathers
 * addresses: one copies the spans behind them, and the next also removes duplicates. The search
 * for the first span is a separate walk that stops at its first hit.
 */
#include "origins/origins.h"

#include <utility>

#include "origins/identifiers.h"

namespace quorlin::origins {

// Recursion is bounded by the depth policy: no value nests deeper than
// json::kMaxDepth levels.
void collect_origin_references(const json::Value& value, std::vector<const json::Value*>& out) {
  if (const json::Array* items = value.if_array()) {
    for (const json::Value& item : *items) collect_origin_references(item, out);
    return;
  }
  const json::Object* object = value.if_object();
  if (object == nullptr) return;
  if (const json::Value* span = object->find("source_span"); span != nullptr && span->is_object()) {
    out.push_back(span);
  }
  if (const json::Value* spans = object->find("source_spans"); spans != nullptr) {
    if (const json::Array* items = spans->if_array()) {
      for (const json::Value& item : *items) {
        if (item.is_object()) out.push_back(&item);
      }
    }
  }
  // Spans are entered again here as ordinary members, which is how spans within spans are found:
  // {"source_span": {"file": "a", "source_span": {"file": "b"}}} gives the outer span, then the
  // inner one.
  for (const json::Member& member : *object) collect_origin_references(member.value, out);
}

void collect_origins(const json::Value& value, json::Array& out) {
  std::vector<const json::Value*> spans;
  collect_origin_references(value, spans);
  for (const json::Value* span : spans) out.push_back(*span);
}

json::Array origins_from(const json::Value& value) {
  json::Array spans;
  collect_origins(value, spans);
  return unique_values(std::move(spans));
}

// Repeats the visiting order of collect_origin_references, so a change of order in one must be
// made in the other.
const json::Value* first_origin(const json::Value& value) {
  if (const json::Array* items = value.if_array()) {
    for (const json::Value& item : *items) {
      if (const json::Value* span = first_origin(item)) return span;
    }
    return nullptr;
  }
  const json::Object* object = value.if_object();
  if (object == nullptr) return nullptr;
  if (const json::Value* span = object->find("source_span"); span != nullptr && span->is_object()) return span;
  if (const json::Value* spans = object->find("source_spans"); spans != nullptr) {
    if (const json::Array* items = spans->if_array()) {
      for (const json::Value& item : *items) {
        if (item.is_object()) return &item;
      }
    }
  }
  for (const json::Member& member : *object) {
    if (const json::Value* span = first_origin(member.value)) return span;
  }
  return nullptr;
}

}  // namespace quorlin::origins
