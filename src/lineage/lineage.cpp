#include "lineage/lineage.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>

#include "json/pointer.h"
#include "operation/kernel_operation.h"
#include "origins/identifiers.h"
#include "origins/origins.h"

namespace quorlin::lineage {

namespace {

constexpr std::string_view kBudgetSubject = "data lineage";
constexpr std::string_view kProject = "project";
constexpr std::string_view kInputArtifacts = "input_artifacts";
constexpr std::string_view kArtifactId = "artifact_id";
constexpr std::string_view kOutputs = "outputs";
constexpr std::string_view kArtifacts = "artifacts";
constexpr std::string_view kOutputId = "output_id";
constexpr std::string_view kName = "name";
constexpr std::string_view kDependencies = "dependencies";
constexpr std::string_view kFormula = "formula";
constexpr std::string_view kSourceLocations = "source_locations";
constexpr std::string_view kPayloadSymbol = "payload_symbol";
constexpr std::string_view kDatasetVariable = "dataset_variable";
constexpr std::string_view kSinkId = "sink_id";
constexpr std::string_view kSerializationStatus = "/serialization_boundary/status";

constexpr std::string_view kUnknown = "unknown";
constexpr std::string_view kDefaultName = "output";
constexpr std::string_view kOutputNode = "output";
constexpr std::string_view kArtifactNode = "artifact";
constexpr std::string_view kSymbol = "symbol";
constexpr std::string_view kIdSeparator = ":";
constexpr std::string_view kFieldSeparator = "::";
constexpr std::string_view kLineagePrefix = "lineage";
// How a dependency symbol begins: input artifact ids that all begin so could
// be taken for an output's own dependencies.
constexpr std::string_view kSymbolSpelling = "symbol:";
constexpr std::string_view kInputArtifactKey = "input_artifacts";

constexpr std::string_view kNumericTransformation = "NUMERIC_TRANSFORMATION";
constexpr std::string_view kFieldDerivedFrom = "FIELD_DERIVED_FROM";
constexpr std::string_view kFieldSerializedTo = "FIELD_SERIALIZED_TO";
constexpr std::string_view kArtifactDependency = "ARTIFACT_DEPENDENCY";

// Units of the records built below (see json::ResultBudget): the object, its
// member names, and "lineage:" with 16 digits.
constexpr std::size_t kTransformationFrame = 1 + 13 + 6 + 4 + 7 + 12 + 17;
constexpr std::size_t kTransformationIdUnits = 1 + kLineagePrefix.size() + 1 + 16;
constexpr std::size_t kFieldEdgeFrame = 1 + 4 + 6 + 6;
constexpr std::size_t kArtifactDependencyFrame = 1 + 4 + 20 + 6 + 6;

std::size_t text_units(std::string_view text) { return 1 + text.size(); }

// One part of a lineage identifier: the member's text, or none when the
// member is absent or no string and the template writes the default spelling.
struct IdPart {
  const json::String* text;
  std::string_view default_spelling;
};

// Whether a given part can stand in the template as it is: it does not spell
// its default, which stands for an absent member, and it holds no separator
// ("::", or ":" at either end, where it would run into one).
bool plain(std::string_view text, std::string_view default_spelling) {
  return text != default_spelling && text.find(kFieldSeparator) == std::string_view::npos &&
         !text.starts_with(kIdSeparator) && !text.ends_with(kIdSeparator);
}

// The identifier of `parts` under `prefix`. The template, the prefix, ":" and
// the parts joined by "::" (an absent part by its default spelling), reads
// back to its parts when every given part is plain. Otherwise the parts are
// encoded: the prefix, "::" and 16 digits of the digest of their compact JSON
// array (null for an absent part). No template begins with the prefix, "::"
// and a hexadecimal digit, since a plain part never begins with ":", so the
// two forms never meet and distinct parts never share an identifier.
std::string lineage_id(std::string_view prefix, std::initializer_list<IdPart> parts) {
  const bool templated = std::all_of(parts.begin(), parts.end(), [](const IdPart& part) {
    return part.text == nullptr || plain(part.text->view(), part.default_spelling);
  });
  if (!templated) {
    json::Array encoded;
    encoded.reserve(parts.size());
    for (const IdPart& part : parts) encoded.push_back(part.text ? json::Value(*part.text) : json::Value());
    std::string hashed_prefix(prefix);
    hashed_prefix += kIdSeparator;
    return origins::stable_id(hashed_prefix, json::Value(std::move(encoded)));
  }
  std::string id(prefix);
  std::string_view separator = kIdSeparator;
  for (const IdPart& part : parts) {
    id += separator;
    id += part.text ? part.text->view() : part.default_spelling;
    separator = kFieldSeparator;
  }
  return id;
}

// The request's input artifact ids, repeats kept.
std::vector<std::string> input_artifact_ids(const json::Value& request) {
  std::vector<std::string> ids;
  const json::Value* artifacts = request.get(kInputArtifacts);
  if (artifacts == nullptr || !artifacts->is_array()) return ids;
  for (const json::Value& artifact : artifacts->as_array()) {
    if (const json::String* id = operation::string_member(artifact, kArtifactId)) ids.push_back(id->str());
  }
  return ids;
}

json::Value field_edge(std::string_view kind, std::string source, std::string target) {
  json::Object edge;
  edge.insert_or_assign("kind", json::Value(kind));
  edge.insert_or_assign("source", json::Value(std::move(source)));
  edge.insert_or_assign("target", json::Value(std::move(target)));
  return edge;
}

// Builds the lineage of one output after another into the three lists.
class LineageBuilder {
 public:
  LineageBuilder(const json::Value& request, json::ResultBudget& budget)
      : project_(request.get(kProject)),
        input_ids_(input_artifact_ids(request)),
        artifacts_(project_ ? project_->get(kArtifacts) : nullptr),
        budget_(budget) {
    for (const std::string& id : input_ids_) input_units_ += text_units(id);
    inputs_read_as_symbols_ =
        !input_ids_.empty() && std::all_of(input_ids_.begin(), input_ids_.end(),
                                           [](const std::string& id) { return id.starts_with(kSymbolSpelling); });
  }

  json::Value build() {
    const json::Value* outputs = project_ ? project_->get(kOutputs) : nullptr;
    if (outputs != nullptr && outputs->is_array()) {
      for (const json::Value& output : outputs->as_array()) add_output(output);
    }
    json::Object lineage;
    lineage.insert_or_assign("artifact_dependencies", json::Value(std::move(artifact_dependencies_)));
    lineage.insert_or_assign("field_edges", json::Value(std::move(field_edges_)));
    lineage.insert_or_assign("transformations", json::Value(std::move(transformations_)));
    return lineage;
  }

 private:
  // The output's inputs: the request's input artifact ids when there are
  // any, else one symbol per dependency.
  json::Array inputs_of(const json::Value* dependencies) {
    json::Array inputs;
    budget_.spend(1);
    if (!input_ids_.empty()) {
      budget_.spend(input_units_);
      inputs.reserve(input_ids_.size());
      for (const std::string& id : input_ids_) inputs.push_back(json::Value(id));
      return inputs;
    }
    if (dependencies == nullptr || !dependencies->is_array()) return inputs;
    inputs.reserve(dependencies->as_array().size());
    for (const json::Value& dependency : dependencies->as_array()) {
      std::string input = lineage_id(kSymbol, {{dependency.if_string(), kUnknown}});
      budget_.spend(text_units(input));
      inputs.push_back(json::Value(std::move(input)));
    }
    return inputs;
  }

  void add_output(const json::Value& output) {
    const IdPart output_id{operation::string_member(output, kOutputId), kUnknown};
    const IdPart name_part{operation::string_member(output, kName), kDefaultName};
    const std::string output_node = lineage_id(kOutputNode, {output_id});
    const json::Value* dependencies = output.get(kDependencies);
    if (dependencies != nullptr && !dependencies->is_array()) dependencies = nullptr;
    const std::string_view name = name_part.text ? name_part.text->view() : kDefaultName;

    // The record, its "outputs" array of one node, its "field_mapping"
    // object with the name, and its "source_spans" array.
    budget_.spend(kTransformationFrame + kTransformationIdUnits + text_units(kNumericTransformation) + 1 +
                  text_units(output_node) + 1 + name.size() + 1);
    json::Array inputs = inputs_of(dependencies);
    json::Object field_mapping;
    if (dependencies != nullptr) {
      budget_.spend_on_copy(*dependencies);
      field_mapping.insert_or_assign(json::String(name), *dependencies);
    } else {
      budget_.spend(1);
      field_mapping.insert_or_assign(json::String(name), json::Value(json::Array()));
    }

    // [inputs, output node, formula]; inputs that could be read as either
    // kind are told apart by a leading member.
    json::Array identified;
    identified.reserve(4);
    if (inputs_read_as_symbols_) identified.push_back(json::Value(kInputArtifactKey));
    const std::size_t inputs_at = identified.size();
    identified.push_back(json::Value(std::move(inputs)));
    identified.push_back(json::Value(output_node));
    identified.push_back(operation::member_or_null(output, kFormula));
    json::Value key(std::move(identified));
    std::string transformation_id = origins::stable_id(kLineagePrefix, key);
    inputs = std::move(key.as_array()[inputs_at].as_array());

    json::Object transformation;
    transformation.insert_or_assign("field_mapping", json::Value(std::move(field_mapping)));
    transformation.insert_or_assign("kind", json::Value(kNumericTransformation));
    transformation.insert_or_assign("outputs", json::Value(json::Array{json::Value(output_node)}));
    transformation.insert_or_assign("source_spans", json::Value(output_origins(output, budget_)));
    transformation.insert_or_assign("transformation_id", json::Value(std::move(transformation_id)));

    const std::string output_field = lineage_id(kOutputNode, {output_id, name_part});
    for (const json::Value& input : inputs) {
      const std::string_view source = input.as_string().view();
      budget_.spend(kFieldEdgeFrame + text_units(kFieldDerivedFrom) + text_units(source) +
                    text_units(output_field));
      field_edges_.push_back(field_edge(kFieldDerivedFrom, std::string(source), output_field));
    }
    transformation.insert_or_assign("inputs", json::Value(std::move(inputs)));
    transformations_.push_back(json::Value(std::move(transformation)));

    for (const json::Value* artifact : artifacts_.carrying(name)) {
      add_artifact_dependency(*artifact, output_node, output_field, name_part);
    }
  }

  void add_artifact_dependency(const json::Value& artifact, const std::string& output_node,
                               const std::string& output_field, const IdPart& name) {
    const IdPart sink_id{operation::string_member(artifact, kSinkId), kUnknown};
    const std::string artifact_node = lineage_id(kArtifactNode, {sink_id});
    const json::Value* status = json::find_pointer(artifact, kSerializationStatus);
    budget_.spend(kArtifactDependencyFrame + text_units(kArtifactDependency) + text_units(output_node) +
                  text_units(artifact_node) + (status ? 0 : 1));
    if (status) budget_.spend_on_copy(*status);
    json::Object dependency;
    dependency.insert_or_assign("kind", json::Value(kArtifactDependency));
    dependency.insert_or_assign("serialization_status", operation::copy_or(status));
    dependency.insert_or_assign("source", json::Value(output_node));
    dependency.insert_or_assign("target", json::Value(artifact_node));
    artifact_dependencies_.push_back(json::Value(std::move(dependency)));

    std::string artifact_field = lineage_id(kArtifactNode, {sink_id, name});
    budget_.spend(kFieldEdgeFrame + text_units(kFieldSerializedTo) + text_units(output_field) +
                  text_units(artifact_field));
    field_edges_.push_back(field_edge(kFieldSerializedTo, output_field, std::move(artifact_field)));
  }

  const json::Value* project_;
  const std::vector<std::string> input_ids_;
  std::size_t input_units_ = 0;
  // Whether the input artifact ids are all spelled like dependency symbols.
  bool inputs_read_as_symbols_ = false;
  const ArtifactIndex artifacts_;
  json::ResultBudget& budget_;
  json::Array artifact_dependencies_;
  json::Array field_edges_;
  json::Array transformations_;
};

const std::vector<const json::Value*> kNoArtifacts;

}  // namespace

ArtifactIndex::ArtifactIndex(const json::Value* artifacts) {
  if (artifacts == nullptr || !artifacts->is_array()) return;
  for (const json::Value& artifact : artifacts->as_array()) {
    const json::String* payload = operation::string_member(artifact, kPayloadSymbol);
    const json::String* variable = operation::string_member(artifact, kDatasetVariable);
    if (payload) by_name_[payload->view()].push_back(&artifact);
    if (variable && (!payload || payload->view() != variable->view())) {
      by_name_[variable->view()].push_back(&artifact);
    }
  }
}

const std::vector<const json::Value*>& ArtifactIndex::carrying(std::string_view name) const {
  auto found = by_name_.find(name);
  return found == by_name_.end() ? kNoArtifacts : found->second;
}

json::Array output_origins(const json::Value& output, json::ResultBudget& budget) {
  std::vector<const json::Value*> entries;
  if (const json::Value* locations = output.get(kSourceLocations); locations != nullptr && locations->is_array()) {
    for (const json::Value& location : locations->as_array()) entries.push_back(&location);
  }
  origins::collect_origin_references(output, entries);
  // Spans recorded inside spans are copied once per level; they are paid for
  // before any is copied.
  for (const json::Value* entry : entries) budget.spend_on_copy(*entry);
  json::Array copies;
  copies.reserve(entries.size());
  for (const json::Value* entry : entries) copies.push_back(*entry);
  return origins::unique_values(std::move(copies));
}

json::Value build_data_lineage(const json::Value& request, json::ResultBudget& budget) {
  return LineageBuilder(request, budget).build();
}

json::Value build_data_lineage(const json::Value& request) {
  json::ResultBudget budget(kBudgetSubject);
  return build_data_lineage(request, budget);
}

}  // namespace quorlin::lineage
