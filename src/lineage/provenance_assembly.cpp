/*
 * Builds the provenance response for one request. Project-level nodes come first, and the ids of
 * modules, input artifacts and dependencies gather in ids_, which the nodes of each output then
 * point to, so outputs must come last. Nodes and edges go through one ProvenanceGraph and one
 * budget, which the data lineage draws on too. At the end the edges are checked, the graph is
 * drained into JSON and its digest is added as graph_hash.
 */
#include "lineage/provenance_assembly.h"

#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "configuration/secret_redaction.h"
#include "json/limits.h"
#include "json/pointer.h"
#include "json/record.h"
#include "lineage/lineage.h"
#include "lineage/output_provenance.h"
#include "lineage/provenance_graph.h"
#include "operation/kernel_operation.h"
#include "origins/identifiers.h"

namespace quorlin::lineage {

namespace {

constexpr std::string_view kBudgetSubject = "provenance assembly";

constexpr std::string_view kProject = "project";
constexpr std::string_view kEnvironment = "environment";
constexpr std::string_view kConfigurationResolution = "configuration_resolution";
constexpr std::string_view kInputArtifacts = "input_artifacts";
constexpr std::string_view kDependencies = "dependencies";
constexpr std::string_view kModules = "modules";
constexpr std::string_view kOutputs = "outputs";
constexpr std::string_view kName = "name";
constexpr std::string_view kPath = "path";
constexpr std::string_view kLanguage = "language";
constexpr std::string_view kSourceHash = "source_hash";
constexpr std::string_view kLocation = "location";
constexpr std::string_view kContentHash = "content_hash";
constexpr std::string_view kSchemaFields = "/schema/fields";

constexpr std::string_view kDefaultSource = "source";
constexpr std::string_view kDefaultParameter = "parameter";
constexpr std::string_view kDefaultInput = "input";
constexpr std::string_view kDefaultField = "field";
constexpr std::string_view kDefaultDependency = "dependency";
constexpr std::string_view kEnvironmentLabel = "environment";
constexpr std::string_view kConfigurationLabel = "resolved configuration";
constexpr std::string_view kFieldSeparator = "::";
constexpr std::string_view kDanglingEdge = "DANGLING_PROVENANCE_EDGE:";

constexpr std::string_view kSourceCode = "SOURCE_CODE";
constexpr std::string_view kEnvironmentKind = "ENVIRONMENT";
constexpr std::string_view kConfiguration = "CONFIGURATION";
constexpr std::string_view kParameter = "PARAMETER";
constexpr std::string_view kInputArtifact = "INPUT_ARTIFACT";
constexpr std::string_view kInputField = "INPUT_FIELD";
constexpr std::string_view kLibraryDependency = "LIBRARY_DEPENDENCY";

std::optional<std::string> string_member_copy(const json::Value& value, std::string_view member) {
  const json::String* text = operation::string_member(value, member);
  return text ? std::optional<std::string>(text->str()) : std::nullopt;
}

// The member of a value that may be absent, when it is an array.
const json::Array* array_member(const json::Value* value, std::string_view member) {
  return value ? operation::array_member(*value, member) : nullptr;
}

// The project-level nodes carry no origins.
const SharedOrigins kNoOrigins;

const SharedOrigins& no_origins() { return kNoOrigins; }

// Holds the state of one assembly. assemble() drains graph_ and moves environment_ out, so an
// object serves for one call. The request must outlive it, because request_ and project_ refer
// into it.
class Assembly {
 public:
  explicit Assembly(const json::Value& request)
      : request_(request), project_(request.get(kProject)), budget_(kBudgetSubject), graph_(budget_) {}

  json::Value assemble() {
    // Modules go before the configuration, which draws an edge from each parameter to the module
    // ids collected here; in the other order those edges would be missing.
    add_modules();
    add_environment();
    add_configuration();
    add_input_artifacts();
    add_dependencies();
    // Indexed once for all outputs, so that each looks up its proofs and artifacts instead of
    // scanning the project again. A null project is accepted.
    const ProjectRecords records(project_);
    if (const json::Array* outputs = array_member(project_, kOutputs)) {
      for (const json::Value& output : *outputs) add_output_provenance(graph_, output, records, ids_, budget_);
    }
    json::Value graph = finish_graph();

    json::Object response;
    response.insert_or_assign("data_lineage", build_data_lineage(request_, budget_));
    response.insert_or_assign("environment_node", json::Value(std::move(environment_)));
    response.insert_or_assign("graph", std::move(graph));
    return response;
  }

 private:
  void add_modules() {
    const json::Array* modules = array_member(project_, kModules);
    if (modules == nullptr) return;
    for (const json::Value& module : *modules) {
      json::Object metadata;
      // Only language and path become metadata; name and source_hash enter the node as label and
      // content hash. Two modules that agree on these four share one node, whatever else they
      // contain.
      metadata.insert_or_assign(json::String(kLanguage), operation::member_or_null(module, kLanguage));
      metadata.insert_or_assign(json::String(kPath), operation::member_or_null(module, kPath));
      ids_.add_module(graph_.add_node(kSourceCode, operation::string_member_or(module, kName, kDefaultSource),
                                      std::move(metadata), string_member_copy(module, kSourceHash),
                                      EvidenceLevel::SourceHash, false, no_origins()));
    }
  }

  void add_environment() {
    const json::Value* given = request_.get(kEnvironment);
    // An absent environment becomes an empty object, so the node exists either way and
    // environment_node has an id to name.
    json::Value environment = given ? configuration::redact_secrets(*given) : json::Value(json::Object());
    environment_ = graph_.add_node(kEnvironmentKind, kEnvironmentLabel, std::move(environment), std::nullopt,
                                   EvidenceLevel::EnvironmentObservationNotProof, false, no_origins());
  }

  // Adds the configuration node even without parameters, with a count of 0. Each parameter then
  // derives from that node and configures each distinct module: 10 different parameters and 3
  // modules give 10 + 30 = 40 edges.
  void add_configuration() {
    const json::Array* parameters = array_member(&request_, kConfigurationResolution);
    json::Object metadata;
    metadata.insert_or_assign("parameter_count", json::Value(parameters ? parameters->size() : std::size_t{0}));
    const std::string resolution = graph_.add_node(kConfiguration, kConfigurationLabel, std::move(metadata),
                                                   std::nullopt, EvidenceLevel::Observation, false, no_origins());
    if (parameters == nullptr) return;
    // The request is const, so a copy is redacted. Label, digest and metadata below all come from
    // that copy, which keeps hidden values out of the node ids as well.
    json::Value redacted = configuration::redact_configuration_resolution(json::Value(*parameters));
    for (json::Value& parameter : redacted.as_array()) {
      // The label is an owned string and the digest has its own statement because parameter is
      // moved into the node: a view into it could dangle, and the evaluation order of function
      // arguments is unspecified.
      const std::string label(operation::string_member_or(parameter, kName, kDefaultParameter));
      std::string digest = origins::content_digest(parameter);
      const std::string node = graph_.add_node(kParameter, label, std::move(parameter), std::move(digest),
                                               EvidenceLevel::Observation, false, no_origins());
      graph_.add_edge(ProvenanceEdgeKind::DerivedFrom, node, resolution, json::Object());
      for (const std::string& module : ids_.modules()) {
        graph_.add_edge(ProvenanceEdgeKind::Configures, node, module, json::Object());
      }
    }
  }

  void add_input_artifacts() {
    const json::Array* artifacts = array_member(&request_, kInputArtifacts);
    if (artifacts == nullptr) return;
    for (const json::Value& artifact : *artifacts) {
      const std::string_view label = operation::string_member_or(artifact, kLocation, kDefaultInput);
      // The whole artifact is the metadata, so artifacts at one location that differ in another
      // member get separate nodes. The content hash is copied from the request, while the field
      // digests below are computed.
      const std::string node = graph_.add_node(kInputArtifact, label, artifact,
                                               string_member_copy(artifact, kContentHash),
                                               EvidenceLevel::InputMetadata, false, no_origins());
      ids_.add_input_artifact(node);
      const json::Value* fields = json::find_pointer(artifact, kSchemaFields);
      if (fields == nullptr || !fields->is_array()) continue;
      for (const json::Value& field : fields->as_array()) {
        // The location is part of the label, so equal fields at different locations stay separate:
        // data.csv and age give data.csv::age. Artifacts that share a location and an equal field
        // share its node, which then has an edge to each of them.
        std::string field_label(label);
        field_label += kFieldSeparator;
        field_label += operation::string_member_or(field, kName, kDefaultField);
        const std::string field_node = graph_.add_node(kInputField, field_label, field, origins::content_digest(field),
                                                       EvidenceLevel::SchemaObservation, false, no_origins());
        graph_.add_edge(ProvenanceEdgeKind::DerivedFrom, field_node, node, json::Object());
      }
    }
  }

  void add_dependencies() {
    const json::Array* dependencies = array_member(&request_, kDependencies);
    if (dependencies == nullptr) return;
    for (const json::Value& dependency : *dependencies) {
      ids_.add_dependency(
          graph_.add_node(kLibraryDependency, operation::string_member_or(dependency, kName, kDefaultDependency),
                          dependency, origins::content_digest(dependency), EvidenceLevel::ReferenceContract, false,
                          no_origins()));
    }
  }

  // Every edge this assembly adds joins two nodes it added, so the
  // diagnostics come out empty; they are checked all the same, since the
  // graph's hash seals the claim that none dangles.
  json::Array dangling_edges() {
    json::Array diagnostics;
    for (const NativeProvenanceEdge& edge : graph_.edges()) {
      if (graph_.has_node(edge.source) && graph_.has_node(edge.target)) continue;
      std::string code(kDanglingEdge);
      code += edge.edge_id;
      // The units of the record built below: 1 for the object, 4 for its member name, 1 for the
      // string value and then the string's bytes.
      budget_.spend(1 + 4 + 1 + code.size());
      json::Object diagnostic;
      diagnostic.insert_or_assign("code", json::Value(std::move(code)));
      diagnostics.push_back(json::Value(std::move(diagnostic)));
    }
    return diagnostics;
  }

  json::Value finish_graph() {
    // The check reads the edge list and the node ids, which the take calls below clear; run after
    // them it would see no edges and report nothing.
    json::Array diagnostics = dangling_edges();
    json::Value graph{json::Object()};
    json::Object& members = graph.as_object();
    members.insert_or_assign("diagnostics", json::Value(std::move(diagnostics)));
    members.insert_or_assign("edges", json::Value(graph_.take_edge_values()));
    members.insert_or_assign("nodes", json::Value(graph_.take_node_values()));
    members.insert_or_assign("schema_version", json::Value(json::kSchemaVersion));
    // The hash covers the graph without itself.
    std::string graph_hash = origins::content_digest(graph);
    members.insert_or_assign("graph_hash", json::Value(std::move(graph_hash)));
    return graph;
  }

  const json::Value& request_;
  const json::Value* project_;
  // Declared before graph_, which keeps a reference to it, so the budget is constructed first and
  // destroyed after the graph.
  json::ResultBudget budget_;
  ProvenanceGraph graph_;
  ProjectNodeIds ids_;
  std::string environment_;
};

}  // namespace

json::Value assemble_provenance(const json::Value& request) { return Assembly(request).assemble(); }

}  // namespace quorlin::lineage
