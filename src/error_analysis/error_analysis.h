// The error analysis of one output of a theory/implementation pair: whether
// the implementation is exactly the theory and, where it is not, which error
// components stand between them, composed into one bound with the proof
// obligations still open and an error enclosure.
//
// The analysis reads only evidence the caller passes in (a comparison, output
// metadata, approximation proofs, IEEE-754, numeric-type and parallel
// analyses, library contracts, a propagation context) and runs in fixed
// phases: request and exact equivalence, error specification, residual
// record, mathematical and approximation components, execution and contract
// components, composition and result. The first failure ends the call.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error_semantics/composition_records.h"
#include "error_semantics/error_bound.h"
#include "error_semantics/error_component.h"
#include "json/value.h"

namespace quorlin::error_analysis {

using error_semantics::ErrorBound;
using error_semantics::ErrorComponent;
using error_semantics::ProofObligation;

// The analysis of the request object (an error analysis request) as its
// result object. Throws QuorlinError (InvalidSemanticDocument) with a fixed
// text, or the error of a composition or a graph propagation unchanged.
json::Value build_error_analysis(const json::Value& request);

// The expression of an IR document: the "expression" of its first output (or
// of the document itself when it has none), else the whole document.
std::optional<json::Value> root(const std::optional<json::Value>& document);

// One metadata value ("shape", "dimensions", "mathematical_domain") of a
// document: its first output's, else the document's own; null counts as absent.
std::optional<json::Value> output_metadata(const std::optional<json::Value>& document, std::string_view key);

// An open obligation ("UNRESOLVED") whose source_component is component_id.
ProofObligation obligation(std::string obligation_id, std::string kind, std::string description,
                           std::optional<std::string> component_id, std::vector<std::string> required_evidence,
                           std::optional<std::string> origin_id, std::optional<std::string> semantic_cause_id);

// A normalized bound with no ends given: the identifier and derived members
// are filled by normalization.
ErrorBound bound(std::string status, std::string metric, std::optional<json::Value> expression,
                 std::optional<json::Value> exact_value, std::optional<std::string> theorem_reference,
                 std::vector<std::string> assumptions, json::Value parameters, std::optional<json::Value> domain,
                 json::Value proof_evidence);

// A component with empty assumptions and dependencies.
ErrorComponent component(std::string component_id, std::string source, json::Value expression, std::string metric,
                         ErrorBound bound, std::string proof_status, json::Value provenance, std::string origin_id,
                         std::string semantic_cause_id);

// The components of one analysis in insertion order, at most one per
// semantic cause, indexed by cause so that storing stays logarithmic.
class ComponentList {
 public:
  const std::vector<ErrorComponent>& components() const { return components_; }
  // The stored component of a cause, or nullptr.
  const ErrorComponent* find_cause(std::string_view semantic_cause_id) const;

 private:
  friend void push_component(ComponentList& list, ErrorComponent component);
  std::vector<ErrorComponent> components_;
  std::map<std::string, std::size_t, std::less<>> by_cause_;
};

// Stores a component: a new cause is appended, an identical component of a
// stored cause is dropped, a different one fails with
// "CONFLICTING_ERROR_COMPONENT: {cause}". A stored component never changes.
void push_component(ComponentList& list, ErrorComponent component);

// How a mismatch description shows a value that is present: "present(" and
// the value's kind and content, ")". Kinds are written null, boolean true,
// number 2.5 (as the JSON writer writes it), string "a\"b" (quoted with the
// JSON writer's escapes), array [number 3, number 4] and
// object {"k": string "v"} (members in ascending key order, ", " between
// elements). Deterministic: equal values give equal texts.
std::string value_debug_text(const json::Value& value);

}  // namespace quorlin::error_analysis
