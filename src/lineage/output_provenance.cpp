/*
 * Adds what is known about one project output to a provenance graph, as nodes joined by edges.
 * Each call to add_output_provenance builds a short-lived OutputNodes and runs its steps in a
 * fixed order. The formula step must come first, because it stores the implementation and
 * mathematics node ids that the later steps use as edge ends. Claims and artifacts are looked up
 * in ProjectRecords, which indexes the project by output id and by name, while evidence records
 * are searched for recursively inside the output itself. Every node of an output is given the same
 * shared source origins.
 */
#include "lineage/output_provenance.h"

#include <array>
#include <optional>
#include <unordered_set>
#include <utility>

#include "digest/digest.h"
#include "json/pointer.h"
#include "json/text.h"
#include "operation/kernel_operation.h"
#include "origins/identifiers.h"
#include "relation/relation.h"

namespace quorlin::lineage {

namespace {

constexpr std::string_view kProofs = "proofs";
constexpr std::string_view kArtifacts = "artifacts";
constexpr std::string_view kOutputId = "output_id";
constexpr std::string_view kName = "name";
constexpr std::string_view kImplementation = "implementation";
constexpr std::string_view kFormula = "formula";
// Spellings that begin with a slash are JSON pointers, resolved through json::find_pointer; the
// others are single member names looked up directly on an object.
constexpr std::string_view kFormulaOp = "/formula/op";
constexpr std::string_view kDependencies = "dependencies";
constexpr std::string_view kTransformationTrace = "/residual/transformation_trace";
constexpr std::string_view kErrorComponents = "error_components";
constexpr std::string_view kLeanStatus = "lean_status";
constexpr std::string_view kComponentId = "component_id";
constexpr std::string_view kProofStatus = "proof_status";
constexpr std::string_view kSemanticCauseId = "semantic_cause_id";
constexpr std::string_view kSinkId = "sink_id";

// The members that make an object an evidence record.
constexpr std::string_view kProviderId = "provider_id";
constexpr std::string_view kRuleId = "rule_id";
constexpr std::string_view kReferenceContract = "reference_contract";
constexpr std::string_view kRelationKind = "relation_kind";
constexpr std::string_view kProofObligations = "proof_obligations";
// Any one of these members is enough, whatever its value, so the order of the array does not
// affect which objects are found.
constexpr std::array<std::string_view, 5> kEvidenceMembers = {kProviderId, kRuleId, kReferenceContract,
                                                               kRelationKind, kProofObligations};
constexpr std::string_view kCallable = "/reference_contract/callable";
constexpr std::string_view kStatus = "status";
constexpr std::string_view kAssumptions = "assumptions";
constexpr std::string_view kOp = "op";
constexpr std::string_view kObligationId = "obligation_id";
constexpr std::string_view kKind = "kind";

// Stands in for a missing output id as well as a missing name, so an output without an id gets
// labels such as "output:implementation".
constexpr std::string_view kDefaultName = "output";
constexpr std::string_view kOutputMember = "output";
constexpr std::string_view kDefaultComponent = "component";
constexpr std::string_view kDefaultArtifact = "artifact";
constexpr std::string_view kUnresolvedProvider = "provider:unresolved";
constexpr std::string_view kUnresolvedObligation = "obligation:unresolved";

// Node kinds.
constexpr std::string_view kImplementationIr = "IMPLEMENTATION_IR";
constexpr std::string_view kMathematicalIr = "MATHEMATICAL_IR";
constexpr std::string_view kAlgorithmIr = "ALGORITHM_IR";
constexpr std::string_view kVerificationClaim = "VERIFICATION_CLAIM";
constexpr std::string_view kTransformation = "TRANSFORMATION";
constexpr std::string_view kErrorProvenance = "ERROR_PROVENANCE";
constexpr std::string_view kProviderProvenance = "PROVIDER_PROVENANCE";
constexpr std::string_view kTransformationProvenance = "TRANSFORMATION_PROVENANCE";
constexpr std::string_view kRelationProvenance = "RELATION_PROVENANCE";
constexpr std::string_view kObligationProvenance = "PROOF_OBLIGATION_PROVENANCE";
constexpr std::string_view kOutputArtifact = "OUTPUT_ARTIFACT";

// A record's own status word, UNRESOLVED when it has none.
std::string_view status_or_unresolved(const json::Value& record, std::string_view member) {
  // The word is passed on as the record spells it; it is not checked against the known evidence
  // levels.
  return operation::string_member_or(record, member, json::enum_name(EvidenceLevel::Unresolved));
}

// Only the relation kind EXACT_EQUALITY, compared exactly, is recorded as an
// exact equality.
bool is_exact_equality(std::string_view relation_kind) {
  return json::parse_enum<relation::RelationKind>(relation_kind) == relation::RelationKind::ExactEquality;
}

// For example "y", ":error:" and "rounding" give "y:error:rounding"; the third part may be left
// out.
std::string joined(std::string_view first, std::string_view second, std::string_view third = {}) {
  std::string text(first);
  text += second;
  text += third;
  return text;
}

json::Value one_member(std::string_view name, json::Value value) {
  json::Object object;
  object.insert_or_assign(json::String(name), std::move(value));
  return object;
}

// The content digest of a member, of null when it is absent.
std::string digest_of(const json::Value* value) { return origins::content_digest(operation::copy_or(value)); }

// The nodes of one output, added step after step.
class OutputNodes {
 public:
  // The id and name are views into `output` or into the default constant, so `output` must outlive
  // this object. Collecting the origins charges the budget before any node of this output is
  // added.
  OutputNodes(ProvenanceGraph& graph, const json::Value& output, json::ResultBudget& budget)
      : graph_(graph),
        output_(output),
        output_id_(operation::string_member_or(output, kOutputId, kDefaultName)),
        name_(operation::string_member_or(output, kName, kDefaultName)),
        budget_(budget),
        origins_(SharedOrigins::from(output_origins(output, budget))) {}

  void add_formula_nodes(const ProjectNodeIds& ids) {
    // The metadata only names the output. The implementation itself enters through its digest, and
    // an absent member is digested as null, so the node is added in either case.
    implementation_ = add(kImplementationIr, joined(output_id_, ":implementation"),
                          one_member(kOutputMember, json::Value(name_)), digest_of(output_.get(kImplementation)),
                          EvidenceLevel::IndependentExtraction);
    mathematics_ = add(kMathematicalIr, joined(output_id_, ":mathematics"),
                       one_member(kOutputMember, json::Value(name_)), digest_of(output_.get(kFormula)),
                       EvidenceLevel::IndependentExtraction);
    graph_.add_edge(ProvenanceEdgeKind::DerivedFrom, mathematics_, implementation_, json::Object());

    const json::Value* op = json::find_pointer(output_, kFormulaOp);
    // The digest covers the operator together with the dependencies, though the metadata shows
    // only the operator. With the operator "add" and dependencies ["a","b"] the digested value is
    // ["add",["a","b"]], so changing a dependency changes the hash. Absent members become null and
    // keep their places.
    json::Array classified{operation::copy_or(op), operation::copy_or(output_.get(kDependencies))};
    std::string algorithm =
        add(kAlgorithmIr, joined(output_id_, ":algorithm"), one_member("operator", operation::copy_or(op)),
            origins::content_digest(json::Value(std::move(classified))), EvidenceLevel::SemanticClassification);
    graph_.add_edge(ProvenanceEdgeKind::DerivedFrom, algorithm, implementation_, json::Object());
    // The implementation is linked to every id in the three lists, whether or not this output
    // mentions it: 2 modules, 3 input artifacts and 1 dependency give 6 edges for each output.
    for (const std::string& module : ids.modules()) {
      graph_.add_edge(ProvenanceEdgeKind::DerivedFrom, implementation_, module, json::Object());
    }
    for (const std::string& input : ids.input_artifacts()) {
      graph_.add_edge(ProvenanceEdgeKind::Reads, implementation_, input, json::Object());
    }
    for (const std::string& dependency : ids.dependencies()) {
      graph_.add_edge(ProvenanceEdgeKind::DependsOn, implementation_, dependency, json::Object());
    }
  }

  // One claim is added per proof, so an output with two proofs gets two claims with the same
  // label, each with the metadata and digest of its own proof.
  void add_claims(const ProjectRecords& project) {
    for (const json::Value* proof : project.proofs_of(output_id_)) {
      // Only a Lean kernel verification, compared exactly, gives the claim
      // proof authority.
      const std::string_view status = status_or_unresolved(*proof, kLeanStatus);
      // The status word serves both as the evidence level and as the test for proof authority.
      // Nodes added by the other steps leave that flag at its default of false.
      std::string claim = add(kVerificationClaim, joined(output_id_, ":claim"), *proof, digest_of(proof), status,
                              status == json::enum_name(EvidenceLevel::LeanKernelVerified));
      graph_.add_edge(ProvenanceEdgeKind::Verifies, claim, mathematics_, json::Object());
    }
  }

  void add_transformation() {
    const json::Value* trace = json::find_pointer(output_, kTransformationTrace);
    // A trace that is null counts as absent: neither the node nor its edges are added.
    if (trace == nullptr || trace->is_null()) return;
    std::string transformation = add(kTransformation, joined(output_id_, ":transformation"),
                                     one_member("trace", *trace), digest_of(trace), EvidenceLevel::RewriteTrace);
    // These two edges place the trace between mathematics and implementation; the direct edge from
    // the formula step stays beside them.
    graph_.add_edge(ProvenanceEdgeKind::Transforms, implementation_, transformation, json::Object());
    graph_.add_edge(ProvenanceEdgeKind::DerivedFrom, mathematics_, transformation, json::Object());
  }

  void add_error_components() {
    const json::Value* components = output_.get(kErrorComponents);
    if (components == nullptr || !components->is_array()) return;
    for (const json::Value& component : components->as_array()) {
      // Components without a string id share the label ending in ":error:component"; their
      // metadata and digests still come from each component.
      const std::string_view component_id = operation::string_member_or(component, kComponentId, kDefaultComponent);
      std::string error = add(kErrorProvenance, joined(output_id_, ":error:", component_id), component,
                              digest_of(&component), status_or_unresolved(component, kProofStatus));
      // The cause is kept on the edge, and is null when the component names none.
      graph_.add_edge(ProvenanceEdgeKind::DerivedFrom, error, mathematics_,
                      one_member(kSemanticCauseId, operation::member_or_null(component, kSemanticCauseId)));
    }
  }

  void add_semantic_evidence() {
    std::vector<const json::Value*> found;
    collect_semantic_evidence(output_, found);
    std::unordered_set<std::string> seen;
    // A record nested in another is found on its own as well, so its text is paid for and written
    // once for each record that holds it, and once for itself.
    for (const json::Value* record : found) {
      // Each record's text is written once, to find repeats and to digest it.
      budget_.spend_on_copy(*record);
      std::string text = json::to_compact(*record);
      std::string digest = digest::sha256_hex(text);
      // Repeats are recognised by their whole text, not by the digest. The digest has to be taken
      // before this line, which moves the text into the set.
      if (seen.insert(std::move(text)).second) add_evidence_nodes(*record, digest);
    }
  }

  void add_artifacts(const ProjectRecords& project) {
    // Artifacts are matched by the output's name, whereas proofs are matched by its id.
    for (const json::Value* artifact : project.artifacts().carrying(name_)) {
      // This is the one node kind added here without a content hash; the artifact itself goes into
      // the metadata.
      std::string node = add(kOutputArtifact, operation::string_member_or(*artifact, kSinkId, kDefaultArtifact),
                             *artifact, std::nullopt, EvidenceLevel::SerializationEvidence);
      graph_.add_edge(ProvenanceEdgeKind::Serializes, mathematics_, node,
                      one_member("mathematical_correctness_separate", true));
    }
  }

 private:
  // `evidence_level`: one of the graph's EvidenceLevels or a record's own
  // status word.
  template <class Level>
  std::string add(std::string_view kind, std::string_view label, json::Value metadata,
                  std::optional<std::string> content_hash, Level evidence_level, bool proof_authority = false) {
    // Returns the node's id, which the callers use as an edge end.
    return graph_.add_node(kind, label, std::move(metadata), std::move(content_hash), evidence_level,
                           proof_authority, origins_);
  }

  // A record may give nodes of several kinds: provider, rule, relation, then
  // its obligations.
  void add_evidence_nodes(const json::Value& record, const std::string& digest) {
    // Holds because collect_semantic_evidence lists objects only.
    const json::Object& fields = record.as_object();
    // Presence alone is enough for a provider node, even when the provider id is not a string. The
    // label is then the contract's callable, if that is a string, and otherwise the unresolved
    // spelling: provider_id 7 with callable "f" gives the label "f".
    if (fields.contains(kProviderId) || fields.contains(kReferenceContract)) {
      std::string_view label = kUnresolvedProvider;
      if (const json::String* id = fields.find_string(kProviderId)) {
        label = id->view();
      } else if (const json::Value* callable = json::find_pointer(record, kCallable);
                 callable != nullptr && callable->is_string()) {
        label = callable->as_string().view();
      }
      std::string provider = add(kProviderProvenance, label, record, digest, EvidenceLevel::ReferenceContract);
      json::Object selection;
      selection.insert_or_assign("adoption_reason", operation::member_or_null(record, kStatus));
      selection.insert_or_assign("retrieval_rank_is_not_proof", true);
      graph_.add_edge(ProvenanceEdgeKind::SelectsProvider, implementation_, provider, std::move(selection));
    }
    // Unlike the provider id, a rule id that is not a string adds nothing; the relation kind below
    // is treated the same way.
    if (const json::String* rule_id = fields.find_string(kRuleId)) {
      std::string rule = add(kTransformationProvenance, rule_id->view(), record, digest, EvidenceLevel::RewriteTrace);
      graph_.add_edge(ProvenanceEdgeKind::Transforms, implementation_, rule,
                      one_member("required_assumptions", operation::member_or_null(record, kAssumptions)));
    }
    if (const json::String* relation_kind = fields.find_string(kRelationKind)) {
      std::string relation =
          add(kRelationProvenance, relation_kind->view(), record, digest, EvidenceLevel::RelationGraphEvidence);
      // The flag is true for "EXACT_EQUALITY" and false for any other kind, so a weaker relation
      // still gets its node and edge.
      graph_.add_edge(ProvenanceEdgeKind::DerivedFrom, relation, mathematics_,
                      one_member("exact_equality", is_exact_equality(relation_kind->view())));
    }
    const json::Value* obligations = fields.find(kProofObligations);
    if (obligations == nullptr || !obligations->is_array()) return;
    for (const json::Value& obligation : obligations->as_array()) {
      // The label is the obligation's id, else its kind, else the unresolved spelling:
      // {"kind":"bound"} gives "bound".
      const std::string_view label = operation::string_member_or(
          obligation, kObligationId, operation::string_member_or(obligation, kKind, kUnresolvedObligation));
      // Each obligation carries its own digest and status, not those of the record around it; the
      // operation on the edge below is the record's.
      std::string node = add(kObligationProvenance, label, obligation, digest_of(&obligation),
                             status_or_unresolved(obligation, kStatus));
      graph_.add_edge(ProvenanceEdgeKind::DerivedFrom, node, mathematics_,
                      one_member("originating_semantic_operation", operation::member_or_null(record, kOp)));
    }
  }

  ProvenanceGraph& graph_;
  const json::Value& output_;
  const std::string_view output_id_;
  const std::string_view name_;
  // Within this class it pays for the origin copies and for the text of each evidence record
  // found.
  json::ResultBudget& budget_;
  const SharedOrigins origins_;
  // Both ids are empty until add_formula_nodes has run, and the later steps read them without
  // checking.
  std::string implementation_;
  std::string mathematics_;
};

// Lives at namespace scope because proofs_of returns a reference to it when an output has no
// proofs.
const std::vector<const json::Value*> kNoProofs;

}  // namespace

// Recursion is bounded by the depth policy of json::kMaxDepth levels.
void collect_semantic_evidence(const json::Value& value, std::vector<const json::Value*>& found) {
  // An array is never a record itself, only a container to search.
  if (const json::Array* items = value.if_array()) {
    for (const json::Value& item : *items) collect_semantic_evidence(item, found);
    return;
  }
  const json::Object* object = value.if_object();
  if (object == nullptr) return;
  for (std::string_view member : kEvidenceMembers) {
    if (object->contains(member)) {
      // Stopping at the first match lists an object once, however many evidence members it has.
      // The pointer refers into the searched value, which must stay unchanged while the list is
      // used.
      found.push_back(&value);
      break;
    }
  }
  // The search goes on below a record that matched, so an outer record comes before those inside
  // it: {"rule_id":"r","inner":{"relation_kind":"k"}} gives the whole object, then "inner".
  for (const json::Member& member : *object) collect_semantic_evidence(member.value, found);
}

// Node ids of different kinds never meet (the kind is part of what is
// digested), so one set serves the three lists.
void ProjectNodeIds::add(std::vector<std::string>& ids, std::string id) {
  // The set takes a copy of the id, so it can still be moved into the list afterwards. The first
  // occurrence fixes an id's place, and repeats are dropped.
  if (listed_.insert(id).second) ids.push_back(std::move(id));
}

// The indexes point into `project`, which must outlive this object and keep its arrays unchanged.
// Without a project both are empty and lookups find nothing.
ProjectRecords::ProjectRecords(const json::Value* project)
    : artifacts_(project ? project->get(kArtifacts) : nullptr) {
  const json::Value* proofs = project ? project->get(kProofs) : nullptr;
  if (proofs == nullptr || !proofs->is_array()) return;
  for (const json::Value& proof : proofs->as_array()) {
    // A proof without a string output id is left out, so it supports no claim. Proofs sharing an
    // id stay in array order.
    if (const json::String* output_id = operation::string_member(proof, kOutputId)) {
      proofs_[output_id->view()].push_back(&proof);
    }
  }
}

const std::vector<const json::Value*>& ProjectRecords::proofs_of(std::string_view output_id) const {
  auto found = proofs_.find(output_id);
  return found == proofs_.end() ? kNoProofs : found->second;
}

void add_output_provenance(ProvenanceGraph& graph, const json::Value& output, const ProjectRecords& project,
                           const ProjectNodeIds& ids, json::ResultBudget& budget) {
  // A budget refusal while this is constructed comes before any node of the output is added; one
  // raised later, in the evidence step, leaves the nodes of the earlier steps in the graph.
  OutputNodes nodes(graph, output, budget);
  nodes.add_formula_nodes(ids);
  nodes.add_claims(project);
  nodes.add_transformation();
  nodes.add_error_components();
  nodes.add_semantic_evidence();
  nodes.add_artifacts(project);
}

}  // namespace quorlin::lineage
