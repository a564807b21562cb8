/*
 * Runs an error analysis as a fixed sequence of phases over one AnalysisState and holds the
 * helpers those phases call. The state travels by reference from begin_analysis to
 * finish_analysis, collecting components and obligations on the way. Both collections are keyed by
 * semantic cause, but with opposite rules: a component is never replaced, while a later obligation
 * overwrites an earlier one under the same key. Whatever is newly stored is charged to the state's
 * budget, and a repeat costs nothing.
 */
#include "error_analysis/error_analysis.h"

#include <utility>

#include "error/error.h"
#include "error_analysis/analysis_phases.h"
#include "json/text.h"

namespace quorlin::error_analysis {

namespace {

constexpr std::string_view kUnresolved = "UNRESOLVED";
constexpr std::string_view kConflictingComponent = "CONFLICTING_ERROR_COMPONENT: ";

// The first element of a document's "outputs" when that is a non-empty array.
const json::Value* first_output(const json::Value& document) {
  const json::Value* outputs = document.get("outputs");
  const json::Array* list = outputs ? outputs->if_array() : nullptr;
  return list && !list->empty() ? &list->front() : nullptr;
}

// Appends to out and recurses through arrays and objects, so nested values carry their kind words
// too.
void write_debug(std::string& out, const json::Value& value) {
  switch (value.kind()) {
    case json::Kind::Null:
      out += "null";
      return;
    case json::Kind::Boolean:
      out += value.as_bool() ? "boolean true" : "boolean false";
      return;
    case json::Kind::Number:
      out += "number ";
      json::write_compact(out, value);
      return;
    case json::Kind::String:
      out += "string ";
      json::write_compact(out, value);
      return;
    case json::Kind::Array: {
      out += "array [";
      bool first = true;
      for (const json::Value& element : value.as_array()) {
        if (!first) out += ", ";
        first = false;
        write_debug(out, element);
      }
      out += "]";
      return;
    }
    case json::Kind::Object: {
      out += "object {";
      bool first = true;
      for (const json::Member& member : value.as_object()) {
        if (!first) out += ", ";
        first = false;
        // Wrapping the key in a Value makes the JSON writer quote and escape it exactly as it does
        // a string value.
        json::write_compact(out, json::Value(member.key));
        out += ": ";
        write_debug(out, member.value);
      }
      out += "}";
      return;
    }
  }
}

}  // namespace

json::Value build_error_analysis(const json::Value& request) {
  // finish_analysis moves the specification, residual and obligations out of the state, so no
  // phase may run after it.
  AnalysisState state = begin_analysis(request);
  add_mathematical_components(state);
  add_execution_components(state);
  return finish_analysis(state);
}

std::optional<json::Value> root(const std::optional<json::Value>& document) {
  if (!document) return std::nullopt;
  const json::Value* output = first_output(*document);
  const json::Value& target = output ? *output : *document;
  // An output without "expression" leads to the whole document; the document's own "expression" is
  // consulted only when there is no first output.
  if (const json::Value* expression = target.get("expression")) return *expression;
  return *document;
}

std::optional<json::Value> output_metadata(const std::optional<json::Value>& document, std::string_view key) {
  if (!document) return std::nullopt;
  const json::Value* output = first_output(*document);
  const json::Value* value = output ? output->get(key) : nullptr;
  // The document's own value is tried only if the first output lacks the key; an explicit null
  // there already counts as the answer "absent".
  if (!value) value = document->get(key);
  if (!value || value->is_null()) return std::nullopt;
  return *value;
}

ProofObligation obligation(std::string obligation_id, std::string kind, std::string description,
                           std::optional<std::string> component_id, std::vector<std::string> required_evidence,
                           std::optional<std::string> origin_id, std::optional<std::string> semantic_cause_id) {
  ProofObligation o;
  o.obligation_id = std::move(obligation_id);
  o.kind = std::move(kind);
  o.description = std::move(description);
  o.status = std::string(kUnresolved);
  // Copied before the next line moves component_id away; in the other order the copy would be
  // taken from a moved-from string.
  o.source_component = component_id;
  o.component_id = std::move(component_id);
  o.required_evidence = std::move(required_evidence);
  o.origin_id = std::move(origin_id);
  o.semantic_cause_id = std::move(semantic_cause_id);
  return o;
}

ErrorComponent component(std::string component_id, std::string source, json::Value expression, std::string metric,
                         ErrorBound bound, std::string proof_status, json::Value provenance, std::string origin_id,
                         std::string semantic_cause_id) {
  ErrorComponent c;
  c.component_id = std::move(component_id);
  c.source = std::move(source);
  c.expression = std::move(expression);
  c.metric = std::move(metric);
  c.bound = std::move(bound);
  c.proof_status = std::move(proof_status);
  c.provenance = std::move(provenance);
  c.origin_id = std::move(origin_id);
  c.semantic_cause_id = std::move(semantic_cause_id);
  return c;
}

// The pointer refers into the components_ vector, so a later push_component may invalidate it.
const ErrorComponent* ComponentList::find_cause(std::string_view semantic_cause_id) const {
  auto found = by_cause_.find(semantic_cause_id);
  return found == by_cause_.end() ? nullptr : &components_[found->second];
}

void push_component(ComponentList& list, ErrorComponent component) {
  if (const ErrorComponent* stored = list.find_cause(component.semantic_cause_id)) {
    // Equality is taken over the whole component, not just its cause.
    if (*stored == component) return;
    throw QuorlinError::invalid_semantic_document(std::string(kConflictingComponent) + component.semantic_cause_id);
  }
  // The size before the append is the index the component is about to get: with two stored, the
  // third is indexed as 2. The cause is copied here before the component is moved.
  list.by_cause_.emplace(component.semantic_cause_id, list.components_.size());
  list.components_.push_back(std::move(component));
}

void store_component(AnalysisState& state, ErrorComponent component) {
  // push_component does not report whether it appended, so the growth of the list tells a new
  // component from a dropped duplicate.
  const std::size_t stored = state.components.components().size();
  push_component(state.components, std::move(component));
  if (state.components.components().size() > stored) {
    state.budget.spend(json::result_units(error_semantics::to_json(state.components.components().back().bound)));
  }
}

// An obligation without a semantic cause is keyed by its own id.
void add_obligation(AnalysisState& state, ProofObligation obligation) {
  std::string key = obligation.semantic_cause_id ? *obligation.semantic_cause_id : obligation.obligation_id;
  auto [place, inserted] = state.obligations.try_emplace(std::move(key));
  // The charge is computed from the obligation before it is moved into place; a replacement under
  // an existing key is not charged again.
  if (inserted) state.budget.spend(json::result_units(error_semantics::to_json(obligation)));
  place->second = std::move(obligation);
}

std::string value_debug_text(const json::Value& value) {
  std::string out = "present(";
  write_debug(out, value);
  out += ")";
  return out;
}

}  // namespace quorlin::error_analysis
