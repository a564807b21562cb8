#include "end_to_end/proof_chain.h"

#include <map>
#include <string>

#include "json/pointer.h"

namespace quorlin::end_to_end {

namespace {

struct CitedStep {
  std::string_view source;
  std::string_view target;
  std::string_view theorem;
};

// The Lean theorems a step cites, chosen by the kinds it joins.
constexpr CitedStep kCitedSteps[] = {
    {"TheoryExpression", "ImplementationExpression", "Kestrune.EndToEnd.exact_chain_transitive"},
    {"NumericErrorComponents", "TotalErrorBound", "Kestrune.EndToEnd.verified_component_bounds_imply_total_bound"},
    {"ValueInterval", "TrueValueEnclosure", "Kestrune.EndToEnd.value_error_enclosure_sound"},
};

json::Value theorem_of(std::string_view source, std::string_view target) {
  for (const CitedStep& step : kCitedSteps) {
    if (step.source == source && step.target == target) return step.theorem;
  }
  return json::Value();
}

json::Value copy_or(const json::Value* found, json::Value fallback) { return found ? *found : std::move(fallback); }

}  // namespace

json::Array chain_nodes(const std::vector<std::string_view>& kinds) {
  json::Array nodes;
  for (std::string_view kind : kinds) nodes.push_back(json::Object{{"kind", kind}, {"node_id", kind}});
  return nodes;
}

json::Array chain_links(const std::vector<std::string_view>& kinds, const std::vector<std::string_view>& layers,
                        const json::Array& rows) {
  std::map<std::string_view, const json::Value*> row_of;
  for (const json::Value& row : rows) {
    const json::Value* name = row.get("layer");
    if (name && name->is_string()) row_of.emplace(name->as_string().view(), &row);
  }
  json::Array links;
  for (std::size_t i = 0; i + 1 < kinds.size(); ++i) {
    std::string_view source = kinds[i];
    std::string_view target = kinds[i + 1];
    const json::Value* row = nullptr;
    if (i < layers.size()) {
      auto found = row_of.find(layers[i]);
      if (found != row_of.end()) row = found->second;
    }
    std::string rule = "compose_";
    rule.append(source).append("_to_").append(target);
    links.push_back(json::Object{{"assumptions", copy_or(row ? row->get("assumptions") : nullptr, json::Array())},
                                 {"lean_theorem", theorem_of(source, target)},
                                 {"reference_contract", json::Value()},
                                 {"rule", rule},
                                 {"source", source},
                                 {"status", copy_or(row ? row->get("status") : nullptr, "UNRESOLVED")},
                                 {"target", target}});
  }
  return links;
}

json::Array chain_evidence(const json::Value& output) {
  json::Array records;
  const json::Value* evidence = json::find_pointer(output, "/interval_propagation/evidence");
  if (!evidence || !evidence->is_array()) return records;
  for (const json::Value& element : evidence->as_array()) {
    const json::Value* authority = element.get("proof_authority");
    records.push_back(json::Object{{"assumptions", copy_or(element.get("assumptions"), json::Array())},
                                   {"evidence_id", copy_or(element.get("evidence_id"), json::Value())},
                                   {"kind", copy_or(element.get("kind"), "INTERVAL")},
                                   {"lean_theorem", copy_or(element.get("theorem_reference"), json::Value())},
                                   {"proof_authority", authority && authority->is_bool() && authority->as_bool()},
                                   {"provenance", element},
                                   {"reference_contract", json::Value()},
                                   {"source_id", json::Value()},
                                   {"status", copy_or(element.get("status"), "UNRESOLVED")}});
  }
  return records;
}

}  // namespace quorlin::end_to_end
