/*
 * Lays out the route of one output as a path of node kinds and justifies each step by a row of the
 * verification matrix. proof_chain() picks the kinds, chain_links() turns each adjacent pair into
 * a link, and chain_evidence() and lean_evidence() gather the evidence from the output. The
 * chain's own status comes from the critical rows, including those that no link uses, such as
 * Parallel or Ffi. The identifier is made last because it digests the finished nodes and links.
 * The codecs at the end fix the JSON words and members that go into that digest.
 */
#include "end_to_end/proof_chain.h"

#include <iterator>
#include <map>
#include <string_view>
#include <utility>

#include "digest/digest.h"
#include "end_to_end/claim_error_analysis.h"
#include "json/pointer.h"
#include "operation/kernel_operation.h"

namespace quorlin::end_to_end {

using operation::copy_or;

namespace {

using Kind = ProofChainNodeKind;

constexpr std::string_view kChainPrefix = "e2e-chain";
constexpr std::size_t kIdentifierDigits = 16;

// The order fixes the links: each kind is joined to the next, and the position of the pair selects
// the entry of kLinkLayers. These seven kinds give six links, so inserting or moving a kind means
// shifting kLinkLayers with it.
constexpr Kind kNodeKinds[] = {Kind::TheoryExpression,       Kind::ImplementationExpression,
                               Kind::ApproximationErrorBound, Kind::NumericErrorComponents,
                               Kind::TotalErrorBound,         Kind::ValueInterval,
                               Kind::TrueValueEnclosure};
// Appended after TrueValueEnclosure, these add link 6, justified by Serialization, and link 7,
// justified by Artifact. Nine kinds then use all eight entries of kLinkLayers.
constexpr Kind kArtifactNodeKinds[] = {Kind::SerializationBoundary, Kind::ArtifactEnclosure};

// The layer whose row justifies link i; both links into and out of the
// value interval belong to RANGE.
constexpr Layer kLinkLayers[] = {Layer::TheoryImplementation, Layer::Approximation, Layer::NumericExecution,
                                 Layer::Error, Layer::Range, Layer::Range, Layer::Serialization, Layer::Artifact};

// A step is matched on both ends, so a theorem is cited only for this exact source and target.
struct CitedStep {
  Kind source;
  Kind target;
  std::string_view theorem;
};

// The Lean theorems a step cites, chosen by the kinds it joins.
constexpr CitedStep kCitedSteps[] = {
    {Kind::TheoryExpression, Kind::ImplementationExpression, "Kestrune.EndToEnd.exact_chain_transitive"},
    {Kind::NumericErrorComponents, Kind::TotalErrorBound,
     "Kestrune.EndToEnd.verified_component_bounds_imply_total_bound"},
    {Kind::ValueInterval, Kind::TrueValueEnclosure, "Kestrune.EndToEnd.value_error_enclosure_sound"},
};

// The kinds of interval-propagation evidence a record takes without its own,
// and of the Lean record.
constexpr std::string_view kIntervalEvidence = "INTERVAL";
constexpr std::string_view kTheoryImplementationEquivalence = "THEORY_IMPLEMENTATION_EQUIVALENCE";

// Pairs missing from the table cite no theorem, for example ImplementationExpression to
// ApproximationErrorBound.
std::optional<std::string> theorem_of(Kind source, Kind target) {
  for (const CitedStep& step : kCitedSteps) {
    if (step.source == source && step.target == target) return std::string(step.theorem);
  }
  return std::nullopt;
}

std::vector<ProofChainLink> chain_links(const std::vector<Kind>& kinds, const std::vector<VerificationLayer>& rows) {
  std::map<Layer, const VerificationLayer*> row_of;
  // Looking rows up by layer makes the links independent of row order. emplace keeps the first row
  // if a layer occurs twice. The map holds pointers into rows, which stay valid because the vector
  // is not changed during the call.
  for (const VerificationLayer& row : rows) row_of.emplace(row.layer, &row);
  std::vector<ProofChainLink> links;
  // Writing the bound as i + 1 avoids the unsigned wrap of size() - 1 on an empty list; zero or
  // one kind gives no links.
  for (std::size_t i = 0; i + 1 < kinds.size(); ++i) {
    ProofChainLink link;
    link.source = kinds[i];
    link.target = kinds[i + 1];
    const VerificationLayer* row = nullptr;
    // A link past the end of kLinkLayers is treated like one whose layer has no row: it stays
    // unresolved instead of reading out of bounds.
    if (i < std::size(kLinkLayers)) {
      auto found = row_of.find(kLinkLayers[i]);
      if (found != row_of.end()) row = found->second;
    }
    link.rule = "compose_";
    // The first link gets "compose_TheoryExpression_to_ImplementationExpression". The words come
    // from the enum codec below, so renaming one there changes the rules too.
    link.rule.append(json::enum_name(link.source)).append("_to_").append(json::enum_name(link.target));
    if (row) link.assumptions = row->assumptions;
    link.status = row ? row->status : std::string(json::enum_name(LayerStatus::Unresolved));
    link.lean_theorem = theorem_of(link.source, link.target);
    links.push_back(std::move(link));
  }
  return links;
}

// Gives one record per array element, in the array's order. A missing or non-array evidence member
// gives an empty list, not an error.
std::vector<ProofChainEvidence> chain_evidence(const json::Value& output) {
  std::vector<ProofChainEvidence> records;
  const json::Value* evidence = json::find_pointer(output, "/interval_propagation/evidence");
  if (!evidence || !evidence->is_array()) return records;
  for (const json::Value& element : evidence->as_array()) {
    const json::Value* authority = element.get("proof_authority");
    ProofChainEvidence record;
    record.assumptions = copy_or(element.get("assumptions"), json::Array());
    record.evidence_id = copy_or(element.get("evidence_id"), json::Value());
    record.kind = copy_or(element.get("kind"), kIntervalEvidence);
    record.lean_theorem = copy_or(element.get("theorem_reference"), json::Value());
    // Only a JSON true grants authority. An absent member, or the string "true", leaves it false.
    record.proof_authority = authority && authority->is_bool() && authority->as_bool();
    // The whole element is kept as provenance, so members that have no field of their own here are
    // still carried along.
    record.provenance = element;
    record.status = copy_or(element.get("status"), json::Codec<LayerStatus>::to_value(LayerStatus::Unresolved));
    records.push_back(std::move(record));
  }
  return records;
}

// The evidence that the Lean kernel checked the theory/implementation relation.
ProofChainEvidence lean_evidence(const json::Value& output) {
  std::string evidence_id = "evidence:";
  evidence_id += operation::string_member_or(output, "output_id", "unresolved");
  ProofChainEvidence record;
  record.assumptions = json::Array();
  record.evidence_id = std::move(evidence_id);
  record.kind = kTheoryImplementationEquivalence;
  // Authority and the kernel status are set without a check here, so this may be called only after
  // lean_kernel_verified(output) has held.
  record.proof_authority = true;
  record.provenance = json::Object();
  record.source_id = operation::member_or_null(output, "output_id");
  record.status = json::Codec<LayerStatus>::to_value(LayerStatus::KernelVerified);
  return record;
}

}  // namespace

ProofChain proof_chain(const json::Value& output, const std::vector<VerificationLayer>& rows, bool artifacts) {
  std::vector<Kind> kinds(std::begin(kNodeKinds), std::end(kNodeKinds));
  if (artifacts) kinds.insert(kinds.end(), std::begin(kArtifactNodeKinds), std::end(kArtifactNodeKinds));
  ProofChain chain;
  // A kind occurs at most once in a chain, which is why it can also serve as the node's
  // identifier.
  for (Kind kind : kinds) chain.nodes.push_back({kind, kind});
  chain.edges = chain_links(kinds, rows);
  chain.evidence = chain_evidence(output);
  if (lean_kernel_verified(output)) chain.evidence.push_back(lean_evidence(output));
  // Judged on the rows, not the links: with every link accepting, an unresolved critical Parallel
  // row still makes the chain Partial.
  chain.status = all_critical_accepting(rows) ? ProofChainStatus::Complete : ProofChainStatus::Partial;
  // The identifier digests the route alone: its nodes and links.
  json::Array route{json::Codec<std::vector<ProofChainNode>>::to_value(chain.nodes),
                    json::Codec<std::vector<ProofChainLink>>::to_value(chain.edges)};
  // Links carry the status and assumptions of their rows, so a change there changes the digested
  // input. Evidence and chain status stay out, so adding an evidence record leaves the identifier
  // as it was.
  chain.chain_id = digest::stable_id(kChainPrefix, ":", route, kIdentifierDigits);
  return chain;
}

}  // namespace quorlin::end_to_end

namespace quorlin::json {

// These words appear in nodes, links and rules, all of which are digested, so changing one changes
// the input of chain_id for every chain that has the node.
EnumSchema<end_to_end::ProofChainNodeKind> Codec<end_to_end::ProofChainNodeKind>::describe() {
  using K = end_to_end::ProofChainNodeKind;
  return {
      {K::TheoryExpression, "TheoryExpression"},
      {K::ImplementationExpression, "ImplementationExpression"},
      {K::ApproximationErrorBound, "ApproximationErrorBound"},
      {K::NumericErrorComponents, "NumericErrorComponents"},
      {K::TotalErrorBound, "TotalErrorBound"},
      {K::ValueInterval, "ValueInterval"},
      {K::TrueValueEnclosure, "TrueValueEnclosure"},
      {K::SerializationBoundary, "SerializationBoundary"},
      {K::ArtifactEnclosure, "ArtifactEnclosure"},
  };
}

EnumSchema<end_to_end::ProofChainStatus> Codec<end_to_end::ProofChainStatus>::describe() {
  return {
      {end_to_end::ProofChainStatus::Complete, "PROOF_CHAIN_COMPLETE"},
      {end_to_end::ProofChainStatus::Partial, "PROOF_CHAIN_PARTIAL"},
  };
}

RecordSchema<end_to_end::ProofChainNode> Codec<end_to_end::ProofChainNode>::describe() {
  using N = end_to_end::ProofChainNode;
  return {"ProofChainNode", {required("kind", &N::kind), required("node_id", &N::node_id)}};
}

// Member names are part of the digested route as well; renaming one affects chain_id, not just the
// layout of the written record.
RecordSchema<end_to_end::ProofChainLink> Codec<end_to_end::ProofChainLink>::describe() {
  using L = end_to_end::ProofChainLink;
  return {"ProofChainLink",
          {
              required("assumptions", &L::assumptions),
              optional("lean_theorem", &L::lean_theorem),
              optional("reference_contract", &L::reference_contract),
              required("rule", &L::rule),
              required("source", &L::source),
              required("status", &L::status),
              required("target", &L::target),
          }};
}

// lean_theorem is required here but optional on a link because this field is a json::Value, which
// can hold null itself, while the link uses std::optional.
RecordSchema<end_to_end::ProofChainEvidence> Codec<end_to_end::ProofChainEvidence>::describe() {
  using E = end_to_end::ProofChainEvidence;
  return {"ProofChainEvidence",
          {
              required("assumptions", &E::assumptions),
              required("evidence_id", &E::evidence_id),
              required("kind", &E::kind),
              required("lean_theorem", &E::lean_theorem),
              required("proof_authority", &E::proof_authority),
              required("provenance", &E::provenance),
              optional("reference_contract", &E::reference_contract),
              required("source_id", &E::source_id),
              required("status", &E::status),
          }};
}

RecordSchema<end_to_end::ProofChain> Codec<end_to_end::ProofChain>::describe() {
  using C = end_to_end::ProofChain;
  return {"ProofChain",
          {
              required("chain_id", &C::chain_id),
              required("edges", &C::edges),
              required("evidence", &C::evidence),
              required("nodes", &C::nodes),
              required("status", &C::status),
          }};
}

}  // namespace quorlin::json
