// The provenance graph and the data lineage, through kernel requests as a
// caller sends them: whole answer texts for the cases that show each rule,
// the redaction of secrets, the refusals of answers too large or too deep,
// and laws every answer keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "json/limits.h"
#include "json/text.h"
#include "kernel_harness.h"
#include "lineage/provenance_graph.h"
#include "origins/identifiers.h"
#include "record_harness.h"
#include "result_harness.h"

namespace quorlin::lineage {
namespace {

using quorlin::testing::budget_refusal;
using quorlin::testing::expect_kernel;
using quorlin::testing::KernelCase;
using quorlin::testing::kernel_request;
using quorlin::testing::refused;
using quorlin::testing::run_kernel;

// These names go into kernel_request as the operation. The first answers with the whole graph and
// carries a lineage of its own under "data_lineage"; the second answers with the three lineage
// lists alone. Both read the same request members, so one members text can be sent to either, as
// the property test at the end does.
constexpr const char* kAssemble = "ASSEMBLE_PROVENANCE";
constexpr const char* kLineage = "BUILD_DATA_LINEAGE";

// The result of a request that must answer.
json::Value answer(const char* operation, const std::string& members) {
  // The members arrive as JSON text without the outer braces, which kernel_request is left to
  // complete. The check below is an EXPECT because an ASSERT can't be used in a function that
  // returns a value; a refusal is therefore recorded as a failure and the helper still returns.
  // The message is cut to 200 characters since some callers send requests with thousands of
  // elements.
  const auto outcome = run_kernel(kernel_request("E", operation, members).c_str());
  EXPECT_EQ(outcome.error, "") << members.substr(0, 200);
  // A refused request has no response text, so there is nothing to parse. The caller then gets a
  // default JSON value and the test is already marked as failed by the check above.
  if (outcome.response.empty()) return json::Value();
  // The pointer from get() leads into the parsed temporary, which dies at the end of this
  // statement. Returning by value copies the result out in time; handing back the pointer or a
  // reference would leave the caller with freed memory.
  return *json::parse(outcome.response).get("result");
}

// The returned pointer leads into the assembly passed in, so that value has to outlive it: callers
// keep the answer in a local variable and don't pass a temporary. When several nodes have the
// kind, the first in graph order wins. Null means that no node has it, and the caller must test
// for that before reading members.
const json::Value* node_of_kind(const json::Value& assembly, std::string_view kind) {
  for (const json::Value& node : assembly.get("graph")->get("nodes")->as_array()) {
    if (node.get("kind")->as_string().view() == kind) return &node;
  }
  return nullptr;
}

// The members of an object text, without its braces.
std::string members_of(const std::string& object_text) { return object_text.substr(1, object_text.size() - 2); }

// "[e0,e1,...]" with every "#" of the element replaced by its index.
std::string list_of(std::string_view element, int count) {
  // Builds large requests from one pattern. With the element {"name":"m#"} and a count of 2 the
  // text is [{"name":"m0"},{"name":"m1"}]; a count of 0 gives "[]". An element without "#" is
  // repeated unchanged, which is how the tests make lists of identical entries.
  std::string text = "[";
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ',';
    // A fresh copy for each index, because the loop below overwrites the marks and the pattern is
    // needed again for the next element.
    std::string item(element);
    // The search resumes at the place just replaced. The digits put there contain no "#", so each
    // step removes one mark and the loop ends. An element may hold several marks, as "o#" and "y#"
    // do in the list of 400 outputs, and they receive the same index.
    for (std::size_t at = item.find('#'); at != std::string::npos; at = item.find('#', at)) {
      item.replace(at, 1, std::to_string(i));
    }
    text += item;
  }
  return text + "]";
}

// A value nested `depth` levels deep: {"a":{"a":...{}}}.
std::string nested(int depth) {
  // The innermost "{}" is itself one level, so depth - 1 wrappers are opened and the same number
  // closed: nested(1) is "{}", and nested(3) is {"a":{"a":{}}}. The depth must be at least 1,
  // since depth - 1 is turned into an unsigned count for the closing braces and a negative number
  // would become a huge one.
  std::string text;
  for (int i = 1; i < depth; ++i) text += "{\"a\":";
  text += "{}";
  text.append(static_cast<std::size_t>(depth - 1), '}');
  return text;
}

// These words are part of the answers: the edge kinds appear as "kind" of an edge and the levels
// as "evidence_level" of a node. Edge ids are digests that include the kind's word, so a renamed
// word would move the ids as well as the visible text.
TEST(ProvenanceGraphRecords, EdgeKindsAndEvidenceLevelsReadBackAsTheirValues) {
  using quorlin::testing::expect_enum_words;
  using K = ProvenanceEdgeKind;
  // The whole-graph rows further down use all eight of these words, so a change here has to be
  // carried into their expected texts, including the edge ids and the graph hashes computed from
  // them.
  expect_enum_words<K>({
      {K::DerivedFrom, "DERIVED_FROM"},
      {K::Reads, "READS"},
      {K::DependsOn, "DEPENDS_ON"},
      {K::Verifies, "VERIFIES"},
      {K::Transforms, "TRANSFORMS"},
      {K::SelectsProvider, "SELECTS_PROVIDER"},
      {K::Serializes, "SERIALIZES"},
      {K::Configures, "CONFIGURES"},
  });
  using L = EvidenceLevel;
  // The list doesn't bound what "evidence_level" may hold in an answer. A proof's "lean_status"
  // and the status of an error component or an obligation are written as they were sent, so the
  // rows below also show "X", "PROVEN", "OPEN" and "lean_kernel_verified" in that place.
  expect_enum_words<L>({
      {L::SourceHash, "SOURCE_HASH"},
      {L::EnvironmentObservationNotProof, "ENVIRONMENT_OBSERVATION_NOT_PROOF"},
      {L::Observation, "OBSERVATION"},
      {L::InputMetadata, "INPUT_METADATA"},
      {L::SchemaObservation, "SCHEMA_OBSERVATION"},
      {L::ReferenceContract, "REFERENCE_CONTRACT"},
      {L::IndependentExtraction, "INDEPENDENT_EXTRACTION"},
      {L::SemanticClassification, "SEMANTIC_CLASSIFICATION"},
      {L::RewriteTrace, "REWRITE_TRACE"},
      {L::RelationGraphEvidence, "RELATION_GRAPH_EVIDENCE"},
      {L::SerializationEvidence, "SERIALIZATION_EVIDENCE"},
      {L::Unresolved, "UNRESOLVED"},
      {L::LeanKernelVerified, "LEAN_KERNEL_VERIFIED"},
  });
}

// One graph directly: a repeated add changes nothing, whatever it carries
// beside what names the node or edge.
TEST(ProvenanceGraphRecords, RepeatsKeepTheFirstNodeAndEdge) {
  // Declared before the graph that is built on it, so it is destroyed after the graph. The text
  // names the work being budgeted, the same name that the refusal in RefusesResultsOverTheBudget
  // is built from.
  json::ResultBudget budget("provenance assembly");
  ProvenanceGraph graph(budget);
  // Three origins go in and the third repeats the first. The expected "origin_set" of the node
  // holds {"f":"a"} and {"f":"b"}, so repeats are dropped and the order of first occurrence is
  // kept.
  const SharedOrigins origins = SharedOrigins::from(json::parse(R"([{"f":"a"},{"f":"b"},{"f":"a"}])").as_array());
  // The node the later adds are measured against. It has no content hash, which is passed as
  // nullopt and comes out as null, both in the printed node and in the key of its id.
  const std::string first = graph.add_node("SOURCE_CODE", "m", json::parse(R"({"a":1,"b":2})"), std::nullopt,
                                           "SOURCE_HASH", false, origins);
  // Differs from the first add in four ways that must not count: the member order of the metadata,
  // the evidence level, the proof authority and the origins. It has to return the first id, and
  // the printed node must still say "SOURCE_HASH", false and two origins. A later caller therefore
  // can't raise the authority of a node that is already there.
  const std::string repeat = graph.add_node("SOURCE_CODE", "m", json::parse(R"({"b":2,"a":1})"), std::nullopt,
                                            "OTHER", true, SharedOrigins());
  // Differs from the first add in its hash, "" where the first had none, and in its origins, which
  // don't count. An empty hash and an absent one are distinct values in the key, so this is a
  // second node. The module rows below show the same split for a "source_hash" of 12, which
  // becomes null, and of "".
  const std::string hashed = graph.add_node("SOURCE_CODE", "m", json::parse(R"({"a":1,"b":2})"), "", "SOURCE_HASH",
                                            false, SharedOrigins());
  EXPECT_EQ(first, repeat);
  EXPECT_NE(first, hashed);
  // Pins the recipe of a node id: a digest over kind, label, content hash and metadata, in that
  // order, under the prefix "provenance". Changing the order or adding a part would rename the
  // nodes in each expected text of this test program. The metadata counts by value, so the order
  // of its members has no effect.
  EXPECT_EQ(first, origins::stable_id("provenance", json::parse(R"(["SOURCE_CODE","m",null,{"a":1,"b":2}])")));
  // Four adds leave three edges. The second equals the first and is dropped; the third has the
  // same kind and ends but other metadata, and metadata is part of what names an edge, so it
  // stays.
  graph.add_edge(ProvenanceEdgeKind::DerivedFrom, first, hashed, json::Object());
  graph.add_edge(ProvenanceEdgeKind::DerivedFrom, first, hashed, json::Object());
  graph.add_edge(ProvenanceEdgeKind::DerivedFrom, first, hashed, json::parse(R"({"x":1})"));
  // The target was never added as a node. The graph keeps the edge all the same and creates no
  // node for it, as the next check shows. Joining only existing nodes is thus a duty of the code
  // that builds the graph, and LawsOfEveryAnswer checks it on finished answers.
  graph.add_edge(ProvenanceEdgeKind::Reads, first, "provenance:0000000000000000", json::Object());
  EXPECT_FALSE(graph.has_node("provenance:0000000000000000"));
  // Nodes come out in the order they were first added, with members in sorted order. The ids are
  // spliced in from the values returned above, so this text checks the shape of a node while the
  // id recipe is pinned separately.
  EXPECT_EQ(json::to_compact(json::Value(graph.take_node_values())),
            "[{\"content_hash\":null,\"evidence_level\":\"SOURCE_HASH\",\"kind\":\"SOURCE_CODE\",\"label\":\"m\","
            "\"metadata\":{\"a\":1,\"b\":2},\"node_id\":\"" + first + "\",\"origin_set\":[{\"f\":\"a\"},{\"f\":\"b\"}],"
            "\"proof_authority\":false},{\"content_hash\":\"\",\"evidence_level\":\"SOURCE_HASH\",\"kind\":"
            "\"SOURCE_CODE\",\"label\":\"m\",\"metadata\":{\"a\":1,\"b\":2},\"node_id\":\"" + hashed +
            "\",\"origin_set\":[],\"proof_authority\":false}]");
  const json::Array edges = graph.take_edge_values();
  // Fatal on purpose: the checks below index positions 0, 1 and 2, and with fewer edges they would
  // read past the end of the array.
  ASSERT_EQ(edges.size(), 3u);
  EXPECT_EQ(json::to_compact(*edges[1].get("metadata")), R"({"x":1})");
  EXPECT_EQ(edges[2].get("target")->as_string().view(), "provenance:0000000000000000");
  // Pins the recipe of an edge id: kind word, source, target and metadata under the prefix
  // "provenance-edge". The metadata is in the key even when empty, as the "{}" shows, which is why
  // the edge with {"x":1} counts as another edge.
  EXPECT_EQ(edges[0].get("edge_id")->as_string().view(),
            origins::stable_id("provenance-edge",
                               json::parse("[\"DERIVED_FROM\",\"" + first + "\",\"" + hashed + "\",{}]")));
}

// Rows: the empty request (the environment node, the configuration node and
// the hash of those two alone); "environment" null, {} (the same node as
// absent); members at the wrong level, all unread; modules (two identical,
// one that is a string, "source_hash" 12 and "") with parameters and their
// edges; "configuration_resolution" as an object; input artifacts and their
// fields with and without names; dependencies; one full output (claims with
// exact-case authority, an identical proof once, a proof for another output,
// trace {}, two error components, a matching artifact, its lineage); an
// empty output (digests of null and [null,null]); shared and name-split
// nodes; proofs and artifacts matched through the default "output"; nested
// evidence records with every label fallback; an output that is itself a
// record.
const KernelCase kAssemblyCases[] = {
    {R"()",
     R"({"data_lineage":{"artifact_dependencies":[],"field_edges":[],"transformations":[]},"environment_node":"provenance:56d76a262ac73e63","graph":{"diagnostics":[],"edges":[],"graph_hash":"e026cb3015ddba6ac52c7156179247d65d8e002393e4e40977e79191a86446b6","nodes":[{"content_hash":null,"evidence_level":"ENVIRONMENT_OBSERVATION_NOT_PROOF","kind":"ENVIRONMENT","label":"environment","metadata":{},"node_id":"provenance:56d76a262ac73e63","origin_set":[],"proof_authority":false},{"content_hash":null,"evidence_level":"OBSERVATION","kind":"CONFIGURATION","label":"resolved configuration","metadata":{"parameter_count":0},"node_id":"provenance:42d0a266ef2fe968","origin_set":[],"proof_authority":false}],"schema_version":"1.0"}})", ""},
    {R"("environment":null)",
     R"({"data_lineage":{"artifact_dependencies":[],"field_edges":[],"transformations":[]},"environment_node":"provenance:c3200b5463184362","graph":{"diagnostics":[],"edges":[],"graph_hash":"0d0effb25c0e7cf06e79ad770fd6a1ed3121333372a0254f91c2d2756c4172e9","nodes":[{"content_hash":null,"evidence_level":"ENVIRONMENT_OBSERVATION_NOT_PROOF","kind":"ENVIRONMENT","label":"environment","metadata":null,"node_id":"provenance:c3200b5463184362","origin_set":[],"proof_authority":false},{"content_hash":null,"evidence_level":"OBSERVATION","kind":"CONFIGURATION","label":"resolved configuration","metadata":{"parameter_count":0},"node_id":"provenance:42d0a266ef2fe968","origin_set":[],"proof_authority":false}],"schema_version":"1.0"}})", ""},
    {R"("environment":{})",
     R"({"data_lineage":{"artifact_dependencies":[],"field_edges":[],"transformations":[]},"environment_node":"provenance:56d76a262ac73e63","graph":{"diagnostics":[],"edges":[],"graph_hash":"e026cb3015ddba6ac52c7156179247d65d8e002393e4e40977e79191a86446b6","nodes":[{"content_hash":null,"evidence_level":"ENVIRONMENT_OBSERVATION_NOT_PROOF","kind":"ENVIRONMENT","label":"environment","metadata":{},"node_id":"provenance:56d76a262ac73e63","origin_set":[],"proof_authority":false},{"content_hash":null,"evidence_level":"OBSERVATION","kind":"CONFIGURATION","label":"resolved configuration","metadata":{"parameter_count":0},"node_id":"provenance:42d0a266ef2fe968","origin_set":[],"proof_authority":false}],"schema_version":"1.0"}})", ""},
    {R"("project":{"environment":{"host":"h"},"configuration_resolution":[{"name":"p"}],"input_artifacts":[{"artifact_id":"a"}],"dependencies":[{"name":"d"}]},"modules":[{"name":"m"}],"outputs":[{}],"proofs":[{}],"artifacts":[{}])",
     R"({"data_lineage":{"artifact_dependencies":[],"field_edges":[],"transformations":[]},"environment_node":"provenance:56d76a262ac73e63","graph":{"diagnostics":[],"edges":[],"graph_hash":"e026cb3015ddba6ac52c7156179247d65d8e002393e4e40977e79191a86446b6","nodes":[{"content_hash":null,"evidence_level":"ENVIRONMENT_OBSERVATION_NOT_PROOF","kind":"ENVIRONMENT","label":"environment","metadata":{},"node_id":"provenance:56d76a262ac73e63","origin_set":[],"proof_authority":false},{"content_hash":null,"evidence_level":"OBSERVATION","kind":"CONFIGURATION","label":"resolved configuration","metadata":{"parameter_count":0},"node_id":"provenance:42d0a266ef2fe968","origin_set":[],"proof_authority":false}],"schema_version":"1.0"}})", ""},
    {R"("project":{"modules":[{"name":"m","path":"m.py","language":"python","source_hash":"abc"},{"name":"m","path":"m.py","language":"python","source_hash":"abc"},"m",{"name":"n","source_hash":12},{"name":"n","source_hash":""}]},"configuration_resolution":[{"name":"tol","value":0.5},{"value":1}])",
     R"({"data_lineage":{"artifact_dependencies":[],"field_edges":[],"transformations":[]},"environment_node":"provenance:56d76a262ac73e63","graph":{"diagnostics":[],"edges":[{"edge_id":"provenance-edge:3eb987b18da85bdb","kind":"DERIVED_FROM","metadata":{},"source":"provenance:c1c43b9ccd5a722c","target":"provenance:88bdbb45bbef0419"},{"edge_id":"provenance-edge:50e8f6e9cdcac082","kind":"CONFIGURES","metadata":{},"source":"provenance:c1c43b9ccd5a722c","target":"provenance:b0c0a44f1a7d1844"},{"edge_id":"provenance-edge:8f283ad44624a8cc","kind":"CONFIGURES","metadata":{},"source":"provenance:c1c43b9ccd5a722c","target":"provenance:57bd07b414564308"},{"edge_id":"provenance-edge:d0e8795b10471f0b","kind":"CONFIGURES","metadata":{},"source":"provenance:c1c43b9ccd5a722c","target":"provenance:332f3acda11e7460"},{"edge_id":"provenance-edge:50ee006641cd9728","kind":"CONFIGURES","metadata":{},"source":"provenance:c1c43b9ccd5a722c","target":"provenance:463340bdae247484"},{"edge_id":"provenance-edge:6abcbd9e8885c09f","kind":"DERIVED_FROM","metadata":{},"source":"provenance:5143a12ae092106b","target":"provenance:88bdbb45bbef0419"},{"edge_id":"provenance-edge:424d1f430389cf9a","kind":"CONFIGURES","metadata":{},"source":"provenance:5143a12ae092106b","target":"provenance:b0c0a44f1a7d1844"},{"edge_id":"provenance-edge:bb59793bf2da0e38","kind":"CONFIGURES","metadata":{},"source":"provenance:5143a12ae092106b","target":"provenance:57bd07b414564308"},{"edge_id":"provenance-edge:7f0d422a394a1539","kind":"CONFIGURES","metadata":{},"source":"provenance:5143a12ae092106b","target":"provenance:332f3acda11e7460"},{"edge_id":"provenance-edge:23d45c054aff7744","kind":"CONFIGURES","metadata":{},"source":"provenance:5143a12ae092106b","target":"provenance:463340bdae247484"}],"graph_hash":"b1eff96a70570ddc4d0b80b91ee43c15610d9db19cca015177c056dc77432d9e","nodes":[{"content_hash":"abc","evidence_level":"SOURCE_HASH","kind":"SOURCE_CODE","label":"m","metadata":{"language":"python","path":"m.py"},"node_id":"provenance:b0c0a44f1a7d1844","origin_set":[],"proof_authority":false},{"content_hash":null,"evidence_level":"SOURCE_HASH","kind":"SOURCE_CODE","label":"source","metadata":{"language":null,"path":null},"node_id":"provenance:57bd07b414564308","origin_set":[],"proof_authority":false},{"content_hash":null,"evidence_level":"SOURCE_HASH","kind":"SOURCE_CODE","label":"n","metadata":{"language":null,"path":null},"node_id":"provenance:332f3acda11e7460","origin_set":[],"proof_authority":false},{"content_hash":"","evidence_level":"SOURCE_HASH","kind":"SOURCE_CODE","label":"n","metadata":{"language":null,"path":null},"node_id":"provenance:463340bdae247484","origin_set":[],"proof_authority":false},{"content_hash":null,"evidence_level":"ENVIRONMENT_OBSERVATION_NOT_PROOF","kind":"ENVIRONMENT","label":"environment","metadata":{},"node_id":"provenance:56d76a262ac73e63","origin_set":[],"proof_authority":false},{"content_hash":null,"evidence_level":"OBSERVATION","kind":"CONFIGURATION","label":"resolved configuration","metadata":{"parameter_count":2},"node_id":"provenance:88bdbb45bbef0419","origin_set":[],"proof_authority":false},{"content_hash":"06753045a539f33861b21c914c4388fa49b86464eec50cc76f925b009b9f47fe","evidence_level":"OBSERVATION","kind":"PARAMETER","label":"tol","metadata":{"name":"tol","value":0.5},"node_id":"provenance:c1c43b9ccd5a722c","origin_set":[],"proof_authority":false},{"content_hash":"48208f9428d64634bd8e28ff345bf0eab60d53c18fa2fbdb0b9bc1e84df2b5f6","evidence_level":"OBSERVATION","kind":"PARAMETER","label":"parameter","metadata":{"value":1},"node_id":"provenance:5143a12ae092106b","origin_set":[],"proof_authority":false}],"schema_version":"1.0"}})", ""},
    {R"("configuration_resolution":{"name":"tol"})",
     R"({"data_lineage":{"artifact_dependencies":[],"field_edges":[],"transformations":[]},"environment_node":"provenance:56d76a262ac73e63","graph":{"diagnostics":[],"edges":[],"graph_hash":"e026cb3015ddba6ac52c7156179247d65d8e002393e4e40977e79191a86446b6","nodes":[{"content_hash":null,"evidence_level":"ENVIRONMENT_OBSERVATION_NOT_PROOF","kind":"ENVIRONMENT","label":"environment","metadata":{},"node_id":"provenance:56d76a262ac73e63","origin_set":[],"proof_authority":false},{"content_hash":null,"evidence_level":"OBSERVATION","kind":"CONFIGURATION","label":"resolved configuration","metadata":{"parameter_count":0},"node_id":"provenance:42d0a266ef2fe968","origin_set":[],"proof_authority":false}],"schema_version":"1.0"}})", ""},
    {R"("input_artifacts":[{"artifact_id":"a","location":"in.csv","content_hash":"h1","schema":{"fields":[{"name":"t"},{"type":"f64"}]}},{"schema":{"fields":[{"name":"t"}]}}])",
     R"({"data_lineage":{"artifact_dependencies":[],"field_edges":[],"transformations":[]},"environment_node":"provenance:56d76a262ac73e63","graph":{"diagnostics":[],"edges":[{"edge_id":"provenance-edge:1238b88a95066c19","kind":"DERIVED_FROM","metadata":{},"source":"provenance:474dcd2e0000290a","target":"provenance:c1fea4bcfdc59763"},{"edge_id":"provenance-edge:099dafc812240b2a","kind":"DERIVED_FROM","metadata":{},"source":"provenance:9829d2fe060690d0","target":"provenance:c1fea4bcfdc59763"},{"edge_id":"provenance-edge:42dc29b5ea925cab","kind":"DERIVED_FROM","metadata":{},"source":"provenance:87d3a53403dfe60e","target":"provenance:0a5c899a3065c7a9"}],"graph_hash":"4ed25e94cece2d1478ac9225ae7f6bda3352744e78a4df3ec8f0ce37b7b659b0","nodes":[{"content_hash":null,"evidence_level":"ENVIRONMENT_OBSERVATION_NOT_PROOF","kind":"ENVIRONMENT","label":"environment","metadata":{},"node_id":"provenance:56d76a262ac73e63","origin_set":[],"proof_authority":false},{"content_hash":null,"evidence_level":"OBSERVATION","kind":"CONFIGURATION","label":"resolved configuration","metadata":{"parameter_count":0},"node_id":"provenance:42d0a266ef2fe968","origin_set":[],"proof_authority":false},{"content_hash":"h1","evidence_level":"INPUT_METADATA","kind":"INPUT_ARTIFACT","label":"in.csv","metadata":{"artifact_id":"a","content_hash":"h1","location":"in.csv","schema":{"fields":[{"name":"t"},{"type":"f64"}]}},"node_id":"provenance:c1fea4bcfdc59763","origin_set":[],"proof_authority":false},{"content_hash":"3647a67649228b62fe3d139c47f7a3c673c31ce57da824082b6654fc0b15751f","evidence_level":"SCHEMA_OBSERVATION","kind":"INPUT_FIELD","label":"in.csv::t","metadata":{"name":"t"},"node_id":"provenance:474dcd2e0000290a","origin_set":[],"proof_authority":false},{"content_hash":"b16d3cd8aa484af7e5e46ab835e95cbdac44e5186dae9b25726f4d7c2d89d74a","evidence_level":"SCHEMA_OBSERVATION","kind":"INPUT_FIELD","label":"in.csv::field","metadata":{"type":"f64"},"node_id":"provenance:9829d2fe060690d0","origin_set":[],"proof_authority":false},{"content_hash":null,"evidence_level":"INPUT_METADATA","kind":"INPUT_ARTIFACT","label":"input","metadata":{"schema":{"fields":[{"name":"t"}]}},"node_id":"provenance:0a5c899a3065c7a9","origin_set":[],"proof_authority":false},{"content_hash":"3647a67649228b62fe3d139c47f7a3c673c31ce57da824082b6654fc0b15751f","evidence_level":"SCHEMA_OBSERVATION","kind":"INPUT_FIELD","label":"input::t","metadata":{"name":"t"},"node_id":"provenance:87d3a53403dfe60e","origin_set":[],"proof_authority":false}],"schema_version":"1.0"}})", ""},
    {R"("dependencies":[{"name":"numpy","version":"1.26"},"scipy",{"name":"numpy","version":"1.26"}])",
     R"({"data_lineage":{"artifact_dependencies":[],"field_edges":[],"transformations":[]},"environment_node":"provenance:56d76a262ac73e63","graph":{"diagnostics":[],"edges":[],"graph_hash":"7ed41db8cc44dcc80a36bdb900398885cdd8b6ab63e055e24e72baa3218b8593","nodes":[{"content_hash":null,"evidence_level":"ENVIRONMENT_OBSERVATION_NOT_PROOF","kind":"ENVIRONMENT","label":"environment","metadata":{},"node_id":"provenance:56d76a262ac73e63","origin_set":[],"proof_authority":false},{"content_hash":null,"evidence_level":"OBSERVATION","kind":"CONFIGURATION","label":"resolved configuration","metadata":{"parameter_count":0},"node_id":"provenance:42d0a266ef2fe968","origin_set":[],"proof_authority":false},{"content_hash":"ce434f6fb13f5357e5abad1d831745194d75e435625d6c17cdf74002b9549dd1","evidence_level":"REFERENCE_CONTRACT","kind":"LIBRARY_DEPENDENCY","label":"numpy","metadata":{"name":"numpy","version":"1.26"},"node_id":"provenance:d157c6447e109dd1","origin_set":[],"proof_authority":false},{"content_hash":"93303c259caa359b359154d094c397e169c9b58ba9c32c56c89618d66cd4fdd9","evidence_level":"REFERENCE_CONTRACT","kind":"LIBRARY_DEPENDENCY","label":"dependency","metadata":"scipy","node_id":"provenance:9bd302b514f4561f","origin_set":[],"proof_authority":false}],"schema_version":"1.0"}})", ""},
    {R"("project":{"modules":[{"name":"m"}],"outputs":[{"output_id":"o","name":"y","implementation":{"op":"Add"},"formula":{"op":"Mul"},"dependencies":["x"],"source_locations":[{"file":"a.py","begin_line":1}],"implementation_spans":{"source_span":{"file":"b.py"}},"residual":{"transformation_trace":{}},"error_components":[{"component_id":"c1","proof_status":"PROVEN","semantic_cause_id":"s"},{"bound":1}]}],"proofs":[{"output_id":"o","lean_status":"LEAN_KERNEL_VERIFIED"},{"output_id":"o","lean_status":"LEAN_KERNEL_VERIFIED"},{"output_id":"o","lean_status":"lean_kernel_verified"},{"output_id":"other","lean_status":"LEAN_KERNEL_VERIFIED"}],"artifacts":[{"sink_id":"s1","payload_symbol":"y","content_hash":"abc","serialization_boundary":{"status":"CHECKED"}}]},"input_artifacts":[{"artifact_id":"in","location":"in.csv"}],"dependencies":[{"name":"numpy"}])",
     R"({"data_lineage":{"artifact_dependencies":[{"kind":"ARTIFACT_DEPENDENCY","serialization_status":"CHECKED","source":"output:o","target":"artifact:s1"}],"field_edges":[{"kind":"FIELD_DERIVED_FROM","source":"in","target":"output:o::y"},{"kind":"FIELD_SERIALIZED_TO","source":"output:o::y","target":"artifact:s1::y"}],"transformations":[{"field_mapping":{"y":["x"]},"inputs":["in"],"kind":"NUMERIC_TRANSFORMATION","outputs":["output:o"],"source_spans":[{"begin_line":1,"file":"a.py"},{"file":"b.py"}],"transformation_id":"lineage:27327018fbd71712"}]},"environment_node":"provenance:56d76a262ac73e63","graph":{"diagnostics":[],"edges":[{"edge_id":"provenance-edge:955393650af9d7ed","kind":"DERIVED_FROM","metadata":{},"source":"provenance:842a744a5efd128e","target":"provenance:9bd0e6078c0ec9fb"},{"edge_id":"provenance-edge:a0e8fd195696f0b5","kind":"DERIVED_FROM","metadata":{},"source":"provenance:9c004138eb6937d4","target":"provenance:9bd0e6078c0ec9fb"},{"edge_id":"provenance-edge:edb38ee5700e44ba","kind":"DERIVED_FROM","metadata":{},"source":"provenance:9bd0e6078c0ec9fb","target":"provenance:029c827abd599464"},{"edge_id":"provenance-edge:3d0a5f561ef5f7f8","kind":"READS","metadata":{},"source":"provenance:9bd0e6078c0ec9fb","target":"provenance:c95c200119c24779"},{"edge_id":"provenance-edge:b03b625659c0df3f","kind":"DEPENDS_ON","metadata":{},"source":"provenance:9bd0e6078c0ec9fb","target":"provenance:bae53633bcd3ac52"},{"edge_id":"provenance-edge:78a4f47aac0fcb7b","kind":"VERIFIES","metadata":{},"source":"provenance:54d79654a31e14c7","target":"provenance:842a744a5efd128e"},{"edge_id":"provenance-edge:7d084be81a3e6c96","kind":"VERIFIES","metadata":{},"source":"provenance:8116f0a3e376f3cf","target":"provenance:842a744a5efd128e"},{"edge_id":"provenance-edge:17fbf12145ea4265","kind":"TRANSFORMS","metadata":{},"source":"provenance:9bd0e6078c0ec9fb","target":"provenance:8505092a5aa21296"},{"edge_id":"provenance-edge:878c9e943992b0cd","kind":"DERIVED_FROM","metadata":{},"source":"provenance:842a744a5efd128e","target":"provenance:8505092a5aa21296"},{"edge_id":"provenance-edge:8ed03b51fab1f762","kind":"DERIVED_FROM","metadata":{"semantic_cause_id":"s"},"source":"provenance:b7dcd823d48bcaee","target":"provenance:842a744a5efd128e"},{"edge_id":"provenance-edge:138333ae53da4c6f","kind":"DERIVED_FROM","metadata":{"semantic_cause_id":null},"source":"provenance:672bc4a152d2b54a","target":"provenance:842a744a5efd128e"},{"edge_id":"provenance-edge:44856f9233af8888","kind":"SERIALIZES","metadata":{"mathematical_correctness_separate":true},"source":"provenance:842a744a5efd128e","target":"provenance:1bcfb3cd419fcd9f"}],"graph_hash":"a5921a17870585b47a3792ec3b5fd0c36f62524ec185442b29949a0b9d81e70d","nodes":[{"content_hash":null,"evidence_level":"SOURCE_HASH","kind":"SOURCE_CODE","label":"m","metadata":{"language":null,"path":null},"node_id":"provenance:029c827abd599464","origin_set":[],"proof_authority":false},{"content_hash":null,"evidence_level":"ENVIRONMENT_OBSERVATION_NOT_PROOF","kind":"ENVIRONMENT","label":"environment","metadata":{},"node_id":"provenance:56d76a262ac73e63","origin_set":[],"proof_authority":false},{"content_hash":null,"evidence_level":"OBSERVATION","kind":"CONFIGURATION","label":"resolved configuration","metadata":{"parameter_count":0},"node_id":"provenance:42d0a266ef2fe968","origin_set":[],"proof_authority":false},{"content_hash":null,"evidence_level":"INPUT_METADATA","kind":"INPUT_ARTIFACT","label":"in.csv","metadata":{"artifact_id":"in","location":"in.csv"},"node_id":"provenance:c95c200119c24779","origin_set":[],"proof_authority":false},{"content_hash":"9dd29344272ec80162d259bf76d4173ca03f619020396e86cf7bb53c23d942da","evidence_level":"REFERENCE_CONTRACT","kind":"LIBRARY_DEPENDENCY","label":"numpy","metadata":{"name":"numpy"},"node_id":"provenance:bae53633bcd3ac52","origin_set":[],"proof_authority":false},{"content_hash":"7fb01d3e96114ab18908c4be205cf5e9dec6b040477954cd76c9c2ec85a35fdc","evidence_level":"INDEPENDENT_EXTRACTION","kind":"IMPLEMENTATION_IR","label":"o:implementation","metadata":{"output":"y"},"node_id":"provenance:9bd0e6078c0ec9fb","origin_set":[{"begin_line":1,"file":"a.py"},{"file":"b.py"}],"proof_authority":false},{"content_hash":"221fb29d1b0852faaa7056b5c04a720370a006ef12906bc82869440b0433ca4a","evidence_level":"INDEPENDENT_EXTRACTION","kind":"MATHEMATICAL_IR","label":"o:mathematics","metadata":{"output":"y"},"node_id":"provenance:842a744a5efd128e","origin_set":[{"begin_line":1,"file":"a.py"},{"file":"b.py"}],"proof_authority":false},{"content_hash":"f3ca4cd07698454378810259c2907d4f2bf200c9896dbce9a3a30f76d64c6baa","evidence_level":"SEMANTIC_CLASSIFICATION","kind":"ALGORITHM_IR","label":"o:algorithm","metadata":{"operator":"Mul"},"node_id":"provenance:9c004138eb6937d4","origin_set":[{"begin_line":1,"file":"a.py"},{"file":"b.py"}],"proof_authority":false},{"content_hash":"fc215ac319c0b66fc57159c5b408f6bbd4ad8cac2a6d62446bd205e88cd6b4c4","evidence_level":"LEAN_KERNEL_VERIFIED","kind":"VERIFICATION_CLAIM","label":"o:claim","metadata":{"lean_status":"LEAN_KERNEL_VERIFIED","output_id":"o"},"node_id":"provenance:54d79654a31e14c7","origin_set":[{"begin_line":1,"file":"a.py"},{"file":"b.py"}],"proof_authority":true},{"content_hash":"d88b729c4e26d9547d3270b1e8df37cb43465c0d812bd88ba0bf6bc74a4ef3a5","evidence_level":"lean_kernel_verified","kind":"VERIFICATION_CLAIM","label":"o:claim","metadata":{"lean_status":"lean_kernel_verified","output_id":"o"},"node_id":"provenance:8116f0a3e376f3cf","origin_set":[{"begin_line":1,"file":"a.py"},{"file":"b.py"}],"proof_authority":false},{"content_hash":"44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a","evidence_level":"REWRITE_TRACE","kind":"TRANSFORMATION","label":"o:transformation","metadata":{"trace":{}},"node_id":"provenance:8505092a5aa21296","origin_set":[{"begin_line":1,"file":"a.py"},{"file":"b.py"}],"proof_authority":false},{"content_hash":"9cd37b2919f5d68bfdf34335290282b36624cd62e974606b51c057591ee3d373","evidence_level":"PROVEN","kind":"ERROR_PROVENANCE","label":"o:error:c1","metadata":{"component_id":"c1","proof_status":"PROVEN","semantic_cause_id":"s"},"node_id":"provenance:b7dcd823d48bcaee","origin_set":[{"begin_line":1,"file":"a.py"},{"file":"b.py"}],"proof_authority":false},{"content_hash":"6c0c4413527790d848f857bb05c50b88934cf3a9760021432de2d87f40a729c7","evidence_level":"UNRESOLVED","kind":"ERROR_PROVENANCE","label":"o:error:component","metadata":{"bound":1},"node_id":"provenance:672bc4a152d2b54a","origin_set":[{"begin_line":1,"file":"a.py"},{"file":"b.py"}],"proof_authority":false},{"content_hash":null,"evidence_level":"SERIALIZATION_EVIDENCE","kind":"OUTPUT_ARTIFACT","label":"s1","metadata":{"content_hash":"abc","payload_symbol":"y","serialization_boundary":{"status":"CHECKED"},"sink_id":"s1"},"node_id":"provenance:1bcfb3cd419fcd9f","origin_set":[{"begin_line":1,"file":"a.py"},{"file":"b.py"}],"proof_authority":false}],"schema_version":"1.0"}})", ""},
    {R"("project":{"outputs":[{}]})",
     R"({"data_lineage":{"artifact_dependencies":[],"field_edges":[],"transformations":[{"field_mapping":{"output":[]},"inputs":[],"kind":"NUMERIC_TRANSFORMATION","outputs":["output:unknown"],"source_spans":[],"transformation_id":"lineage:6a19b0ed7107af04"}]},"environment_node":"provenance:56d76a262ac73e63","graph":{"diagnostics":[],"edges":[{"edge_id":"provenance-edge:7a8b087f387562a7","kind":"DERIVED_FROM","metadata":{},"source":"provenance:ea5d044a5b9a6747","target":"provenance:2829efee5c47d1e6"},{"edge_id":"provenance-edge:70bb4f4494c71b01","kind":"DERIVED_FROM","metadata":{},"source":"provenance:97b4bc3f3b19db82","target":"provenance:2829efee5c47d1e6"}],"graph_hash":"cdfc877da90cc3bd8e0453f73f6ac475394855886cc3e5dadfa52261f7fb29c6","nodes":[{"content_hash":null,"evidence_level":"ENVIRONMENT_OBSERVATION_NOT_PROOF","kind":"ENVIRONMENT","label":"environment","metadata":{},"node_id":"provenance:56d76a262ac73e63","origin_set":[],"proof_authority":false},{"content_hash":null,"evidence_level":"OBSERVATION","kind":"CONFIGURATION","label":"resolved configuration","metadata":{"parameter_count":0},"node_id":"provenance:42d0a266ef2fe968","origin_set":[],"proof_authority":false},{"content_hash":"74234e98afe7498fb5daf1f36ac2d78acc339464f950703b8c019892f982b90b","evidence_level":"INDEPENDENT_EXTRACTION","kind":"IMPLEMENTATION_IR","label":"output:implementation","metadata":{"output":"output"},"node_id":"provenance:2829efee5c47d1e6","origin_set":[],"proof_authority":false},{"content_hash":"74234e98afe7498fb5daf1f36ac2d78acc339464f950703b8c019892f982b90b","evidence_level":"INDEPENDENT_EXTRACTION","kind":"MATHEMATICAL_IR","label":"output:mathematics","metadata":{"output":"output"},"node_id":"provenance:ea5d044a5b9a6747","origin_set":[],"proof_authority":false},{"content_hash":"95cb9b4f84ceff132cc7a875d8c192bf4997016a939ee64141c1fd628c0e8738","evidence_level":"SEMANTIC_CLASSIFICATION","kind":"ALGORITHM_IR","label":"output:algorithm","metadata":{"operator":null},"node_id":"provenance:97b4bc3f3b19db82","origin_set":[],"proof_authority":false}],"schema_version":"1.0"}})", ""},
    {R"("project":{"outputs":[{"output_id":"o","name":"y","implementation":1,"source_locations":[{"file":"a"}]},{"output_id":"o","name":"y","implementation":1,"source_locations":[{"file":"b"}]},{"output_id":"o","name":"z","implementation":1}]})",
     R"({"data_lineage":{"artifact_dependencies":[],"field_edges":[],"transformations":[{"field_mapping":{"y":[]},"inputs":[],"kind":"NUMERIC_TRANSFORMATION","outputs":["output:o"],"source_spans":[{"file":"a"}],"transformation_id":"lineage:9f1b6b4da242cf2b"},{"field_mapping":{"y":[]},"inputs":[],"kind":"NUMERIC_TRANSFORMATION","outputs":["output:o"],"source_spans":[{"file":"b"}],"transformation_id":"lineage:9f1b6b4da242cf2b"},{"field_mapping":{"z":[]},"inputs":[],"kind":"NUMERIC_TRANSFORMATION","outputs":["output:o"],"source_spans":[],"transformation_id":"lineage:9f1b6b4da242cf2b"}]},"environment_node":"provenance:56d76a262ac73e63","graph":{"diagnostics":[],"edges":[{"edge_id":"provenance-edge:348bf90984984308","kind":"DERIVED_FROM","metadata":{},"source":"provenance:cc5d6bdcf3832b50","target":"provenance:213b9f8a1617c7c0"},{"edge_id":"provenance-edge:d7395d2466f54abc","kind":"DERIVED_FROM","metadata":{},"source":"provenance:301c1382ade9b8ca","target":"provenance:213b9f8a1617c7c0"},{"edge_id":"provenance-edge:19a173ff20eea31d","kind":"DERIVED_FROM","metadata":{},"source":"provenance:c96c7d6c3209bb4f","target":"provenance:c2b2c3e1d8925293"},{"edge_id":"provenance-edge:9aa7fe973e7ca033","kind":"DERIVED_FROM","metadata":{},"source":"provenance:301c1382ade9b8ca","target":"provenance:c2b2c3e1d8925293"}],"graph_hash":"149c501493ae12f6ddc4f7738cfab76b70206d2236d4b895e28bebff5990c9ae","nodes":[{"content_hash":null,"evidence_level":"ENVIRONMENT_OBSERVATION_NOT_PROOF","kind":"ENVIRONMENT","label":"environment","metadata":{},"node_id":"provenance:56d76a262ac73e63","origin_set":[],"proof_authority":false},{"content_hash":null,"evidence_level":"OBSERVATION","kind":"CONFIGURATION","label":"resolved configuration","metadata":{"parameter_count":0},"node_id":"provenance:42d0a266ef2fe968","origin_set":[],"proof_authority":false},{"content_hash":"6b86b273ff34fce19d6b804eff5a3f5747ada4eaa22f1d49c01e52ddb7875b4b","evidence_level":"INDEPENDENT_EXTRACTION","kind":"IMPLEMENTATION_IR","label":"o:implementation","metadata":{"output":"y"},"node_id":"provenance:213b9f8a1617c7c0","origin_set":[{"file":"a"}],"proof_authority":false},{"content_hash":"74234e98afe7498fb5daf1f36ac2d78acc339464f950703b8c019892f982b90b","evidence_level":"INDEPENDENT_EXTRACTION","kind":"MATHEMATICAL_IR","label":"o:mathematics","metadata":{"output":"y"},"node_id":"provenance:cc5d6bdcf3832b50","origin_set":[{"file":"a"}],"proof_authority":false},{"content_hash":"95cb9b4f84ceff132cc7a875d8c192bf4997016a939ee64141c1fd628c0e8738","evidence_level":"SEMANTIC_CLASSIFICATION","kind":"ALGORITHM_IR","label":"o:algorithm","metadata":{"operator":null},"node_id":"provenance:301c1382ade9b8ca","origin_set":[{"file":"a"}],"proof_authority":false},{"content_hash":"6b86b273ff34fce19d6b804eff5a3f5747ada4eaa22f1d49c01e52ddb7875b4b","evidence_level":"INDEPENDENT_EXTRACTION","kind":"IMPLEMENTATION_IR","label":"o:implementation","metadata":{"output":"z"},"node_id":"provenance:c2b2c3e1d8925293","origin_set":[],"proof_authority":false},{"content_hash":"74234e98afe7498fb5daf1f36ac2d78acc339464f950703b8c019892f982b90b","evidence_level":"INDEPENDENT_EXTRACTION","kind":"MATHEMATICAL_IR","label":"o:mathematics","metadata":{"output":"z"},"node_id":"provenance:c96c7d6c3209bb4f","origin_set":[],"proof_authority":false}],"schema_version":"1.0"}})", ""},
    {R"("project":{"outputs":[{"name":"y"},{"output_id":"o","name":"z"}],"proofs":[{"output_id":"output","lean_status":"X"}],"artifacts":[{"sink_id":"s","payload_symbol":"q","dataset_variable":"y"},{"payload_symbol":"output"}]})",
     R"({"data_lineage":{"artifact_dependencies":[{"kind":"ARTIFACT_DEPENDENCY","serialization_status":null,"source":"output:unknown","target":"artifact:s"}],"field_edges":[{"kind":"FIELD_SERIALIZED_TO","source":"output:unknown::y","target":"artifact:s::y"}],"transformations":[{"field_mapping":{"y":[]},"inputs":[],"kind":"NUMERIC_TRANSFORMATION","outputs":["output:unknown"],"source_spans":[],"transformation_id":"lineage:6a19b0ed7107af04"},{"field_mapping":{"z":[]},"inputs":[],"kind":"NUMERIC_TRANSFORMATION","outputs":["output:o"],"source_spans":[],"transformation_id":"lineage:9f1b6b4da242cf2b"}]},"environment_node":"provenance:56d76a262ac73e63","graph":{"diagnostics":[],"edges":[{"edge_id":"provenance-edge:151a471b41f36e29","kind":"DERIVED_FROM","metadata":{},"source":"provenance:df39822a72578abd","target":"provenance:a0c967b5b883ff02"},{"edge_id":"provenance-edge:4a8dc62ad1b40885","kind":"DERIVED_FROM","metadata":{},"source":"provenance:97b4bc3f3b19db82","target":"provenance:a0c967b5b883ff02"},{"edge_id":"provenance-edge:62f1509fa9cfd86e","kind":"VERIFIES","metadata":{},"source":"provenance:a18117172edc2ec6","target":"provenance:df39822a72578abd"},{"edge_id":"provenance-edge:a773a8001ec16eb1","kind":"SERIALIZES","metadata":{"mathematical_correctness_separate":true},"source":"provenance:df39822a72578abd","target":"provenance:bee71552c71fbfe6"},{"edge_id":"provenance-edge:d5c4126521529d64","kind":"DERIVED_FROM","metadata":{},"source":"provenance:c96c7d6c3209bb4f","target":"provenance:c4b6e812ce8c252a"},{"edge_id":"provenance-edge:c6930ee237c8d4fc","kind":"DERIVED_FROM","metadata":{},"source":"provenance:301c1382ade9b8ca","target":"provenance:c4b6e812ce8c252a"}],"graph_hash":"19021d03f5a637c3a7c6dd55aba57af8eb8d240f18003b1c8144f5263e7c412e","nodes":[{"content_hash":null,"evidence_level":"ENVIRONMENT_OBSERVATION_NOT_PROOF","kind":"ENVIRONMENT","label":"environment","metadata":{},"node_id":"provenance:56d76a262ac73e63","origin_set":[],"proof_authority":false},{"content_hash":null,"evidence_level":"OBSERVATION","kind":"CONFIGURATION","label":"resolved configuration","metadata":{"parameter_count":0},"node_id":"provenance:42d0a266ef2fe968","origin_set":[],"proof_authority":false},{"content_hash":"74234e98afe7498fb5daf1f36ac2d78acc339464f950703b8c019892f982b90b","evidence_level":"INDEPENDENT_EXTRACTION","kind":"IMPLEMENTATION_IR","label":"output:implementation","metadata":{"output":"y"},"node_id":"provenance:a0c967b5b883ff02","origin_set":[],"proof_authority":false},{"content_hash":"74234e98afe7498fb5daf1f36ac2d78acc339464f950703b8c019892f982b90b","evidence_level":"INDEPENDENT_EXTRACTION","kind":"MATHEMATICAL_IR","label":"output:mathematics","metadata":{"output":"y"},"node_id":"provenance:df39822a72578abd","origin_set":[],"proof_authority":false},{"content_hash":"95cb9b4f84ceff132cc7a875d8c192bf4997016a939ee64141c1fd628c0e8738","evidence_level":"SEMANTIC_CLASSIFICATION","kind":"ALGORITHM_IR","label":"output:algorithm","metadata":{"operator":null},"node_id":"provenance:97b4bc3f3b19db82","origin_set":[],"proof_authority":false},{"content_hash":"2fc8021f9bea6a6bccce002ef9e4b309bb715f39a59056bd72833036ce4ff406","evidence_level":"X","kind":"VERIFICATION_CLAIM","label":"output:claim","metadata":{"lean_status":"X","output_id":"output"},"node_id":"provenance:a18117172edc2ec6","origin_set":[],"proof_authority":false},{"content_hash":null,"evidence_level":"SERIALIZATION_EVIDENCE","kind":"OUTPUT_ARTIFACT","label":"s","metadata":{"dataset_variable":"y","payload_symbol":"q","sink_id":"s"},"node_id":"provenance:bee71552c71fbfe6","origin_set":[],"proof_authority":false},{"content_hash":"74234e98afe7498fb5daf1f36ac2d78acc339464f950703b8c019892f982b90b","evidence_level":"INDEPENDENT_EXTRACTION","kind":"IMPLEMENTATION_IR","label":"o:implementation","metadata":{"output":"z"},"node_id":"provenance:c4b6e812ce8c252a","origin_set":[],"proof_authority":false},{"content_hash":"74234e98afe7498fb5daf1f36ac2d78acc339464f950703b8c019892f982b90b","evidence_level":"INDEPENDENT_EXTRACTION","kind":"MATHEMATICAL_IR","label":"o:mathematics","metadata":{"output":"z"},"node_id":"provenance:c96c7d6c3209bb4f","origin_set":[],"proof_authority":false},{"content_hash":"95cb9b4f84ceff132cc7a875d8c192bf4997016a939ee64141c1fd628c0e8738","evidence_level":"SEMANTIC_CLASSIFICATION","kind":"ALGORITHM_IR","label":"o:algorithm","metadata":{"operator":null},"node_id":"provenance:301c1382ade9b8ca","origin_set":[],"proof_authority":false}],"schema_version":"1.0"}})", ""},
    {R"("project":{"outputs":[{"output_id":"o","steps":[{"provider_id":3,"reference_contract":{"callable":"np.sum"},"status":"ADOPTED","inner":{"provider_id":null}},{"rule_id":"r1","assumptions":["x>0"],"nested":{"rule_id":"r1","assumptions":["x>0"]}},{"rule_id":3},{"relation_kind":"EXACT_UNDER_ASSUMPTIONS"},{"relation_kind":"EXACT_EQUALITY","provider_id":"p"},{"proof_obligations":null},{"op":"Div","proof_obligations":[{"obligation_id":"ob1","status":"OPEN"},{"kind":"nonzero"},{}]}]}]})",
     R"({"data_lineage":{"artifact_dependencies":[],"field_edges":[],"transformations":[{"field_mapping":{"output":[]},"inputs":[],"kind":"NUMERIC_TRANSFORMATION","outputs":["output:o"],"source_spans":[],"transformation_id":"lineage:9f1b6b4da242cf2b"}]},"environment_node":"provenance:56d76a262ac73e63","graph":{"diagnostics":[],"edges":[{"edge_id":"provenance-edge:c715a93a6a6c7411","kind":"DERIVED_FROM","metadata":{},"source":"provenance:98fbfba0e9a359da","target":"provenance:d45422a8375869e9"},{"edge_id":"provenance-edge:13b1e982731ffd83","kind":"DERIVED_FROM","metadata":{},"source":"provenance:301c1382ade9b8ca","target":"provenance:d45422a8375869e9"},{"edge_id":"provenance-edge:d0c7a295c4298f0e","kind":"SELECTS_PROVIDER","metadata":{"adoption_reason":"ADOPTED","retrieval_rank_is_not_proof":true},"source":"provenance:d45422a8375869e9","target":"provenance:f2270ead26f7a4a9"},{"edge_id":"provenance-edge:76b5ff132c07ee29","kind":"SELECTS_PROVIDER","metadata":{"adoption_reason":null,"retrieval_rank_is_not_proof":true},"source":"provenance:d45422a8375869e9","target":"provenance:43595299d8d56a12"},{"edge_id":"provenance-edge:ff2731bc808cc5dc","kind":"TRANSFORMS","metadata":{"required_assumptions":["x>0"]},"source":"provenance:d45422a8375869e9","target":"provenance:14e39f606e5743f3"},{"edge_id":"provenance-edge:b71c8642583962ec","kind":"TRANSFORMS","metadata":{"required_assumptions":["x>0"]},"source":"provenance:d45422a8375869e9","target":"provenance:edbacc4ddcc56147"},{"edge_id":"provenance-edge:33d174ab80962652","kind":"DERIVED_FROM","metadata":{"exact_equality":false},"source":"provenance:3d8abf14e19f73c0","target":"provenance:98fbfba0e9a359da"},{"edge_id":"provenance-edge:8eb33b1b80eedd14","kind":"SELECTS_PROVIDER","metadata":{"adoption_reason":null,"retrieval_rank_is_not_proof":true},"source":"provenance:d45422a8375869e9","target":"provenance:40ce0df6c949dd39"},{"edge_id":"provenance-edge:c44dcd82ceedd4dc","kind":"DERIVED_FROM","metadata":{"exact_equality":true},"source":"provenance:b07d52fbd33746d9","target":"provenance:98fbfba0e9a359da"},{"edge_id":"provenance-edge:b1b311225e73212b","kind":"DERIVED_FROM","metadata":{"originating_semantic_operation":"Div"},"source":"provenance:4246adcf043e2219","target":"provenance:98fbfba0e9a359da"},{"edge_id":"provenance-edge:c142314bb7ac86d7","kind":"DERIVED_FROM","metadata":{"originating_semantic_operation":"Div"},"source":"provenance:7b1e02c42a56a0d7","target":"provenance:98fbfba0e9a359da"},{"edge_id":"provenance-edge:993b891599067848","kind":"DERIVED_FROM","metadata":{"originating_semantic_operation":"Div"},"source":"provenance:18a6bf5c253e15ea","target":"provenance:98fbfba0e9a359da"}],"graph_hash":"c733c88a661f9d3d3aa351e11e9d25e5bc60ac9a01be33a5784e5088762c5c09","nodes":[{"content_hash":null,"evidence_level":"ENVIRONMENT_OBSERVATION_NOT_PROOF","kind":"ENVIRONMENT","label":"environment","metadata":{},"node_id":"provenance:56d76a262ac73e63","origin_set":[],"proof_authority":false},{"content_hash":null,"evidence_level":"OBSERVATION","kind":"CONFIGURATION","label":"resolved configuration","metadata":{"parameter_count":0},"node_id":"provenance:42d0a266ef2fe968","origin_set":[],"proof_authority":false},{"content_hash":"74234e98afe7498fb5daf1f36ac2d78acc339464f950703b8c019892f982b90b","evidence_level":"INDEPENDENT_EXTRACTION","kind":"IMPLEMENTATION_IR","label":"o:implementation","metadata":{"output":"output"},"node_id":"provenance:d45422a8375869e9","origin_set":[],"proof_authority":false},{"content_hash":"74234e98afe7498fb5daf1f36ac2d78acc339464f950703b8c019892f982b90b","evidence_level":"INDEPENDENT_EXTRACTION","kind":"MATHEMATICAL_IR","label":"o:mathematics","metadata":{"output":"output"},"node_id":"provenance:98fbfba0e9a359da","origin_set":[],"proof_authority":false},{"content_hash":"95cb9b4f84ceff132cc7a875d8c192bf4997016a939ee64141c1fd628c0e8738","evidence_level":"SEMANTIC_CLASSIFICATION","kind":"ALGORITHM_IR","label":"o:algorithm","metadata":{"operator":null},"node_id":"provenance:301c1382ade9b8ca","origin_set":[],"proof_authority":false},{"content_hash":"e343331d330bbf10a27a1e8ea07aa5c00fee410671dac1f98c3cf8e0223b2f16","evidence_level":"REFERENCE_CONTRACT","kind":"PROVIDER_PROVENANCE","label":"np.sum","metadata":{"inner":{"provider_id":null},"provider_id":3,"reference_contract":{"callable":"np.sum"},"status":"ADOPTED"},"node_id":"provenance:f2270ead26f7a4a9","origin_set":[],"proof_authority":false},{"content_hash":"d74c4948f37655cf3e9a1d84f84516ceb3646e15a46dd411f2b40c50fc50a306","evidence_level":"REFERENCE_CONTRACT","kind":"PROVIDER_PROVENANCE","label":"provider:unresolved","metadata":{"provider_id":null},"node_id":"provenance:43595299d8d56a12","origin_set":[],"proof_authority":false},{"content_hash":"a008a178b3fcbda4778f1407303c2f4ad45b40e5bed6e99d1b7a9aede616a6e6","evidence_level":"REWRITE_TRACE","kind":"TRANSFORMATION_PROVENANCE","label":"r1","metadata":{"assumptions":["x>0"],"nested":{"assumptions":["x>0"],"rule_id":"r1"},"rule_id":"r1"},"node_id":"provenance:14e39f606e5743f3","origin_set":[],"proof_authority":false},{"content_hash":"f1470437cfe09995683ca875001f633a37dd86858ae6516270074a5d3bf13119","evidence_level":"REWRITE_TRACE","kind":"TRANSFORMATION_PROVENANCE","label":"r1","metadata":{"assumptions":["x>0"],"rule_id":"r1"},"node_id":"provenance:edbacc4ddcc56147","origin_set":[],"proof_authority":false},{"content_hash":"b36d3d4528cd47a584df48312abc50881874139f82f0185d2d4efa35f98ddb84","evidence_level":"RELATION_GRAPH_EVIDENCE","kind":"RELATION_PROVENANCE","label":"EXACT_UNDER_ASSUMPTIONS","metadata":{"relation_kind":"EXACT_UNDER_ASSUMPTIONS"},"node_id":"provenance:3d8abf14e19f73c0","origin_set":[],"proof_authority":false},{"content_hash":"4942ffcbb22dd4fc16ad7ea79cb32318565ce7152f7f65e9a98bba82b8e78fad","evidence_level":"REFERENCE_CONTRACT","kind":"PROVIDER_PROVENANCE","label":"p","metadata":{"provider_id":"p","relation_kind":"EXACT_EQUALITY"},"node_id":"provenance:40ce0df6c949dd39","origin_set":[],"proof_authority":false},{"content_hash":"4942ffcbb22dd4fc16ad7ea79cb32318565ce7152f7f65e9a98bba82b8e78fad","evidence_level":"RELATION_GRAPH_EVIDENCE","kind":"RELATION_PROVENANCE","label":"EXACT_EQUALITY","metadata":{"provider_id":"p","relation_kind":"EXACT_EQUALITY"},"node_id":"provenance:b07d52fbd33746d9","origin_set":[],"proof_authority":false},{"content_hash":"81cae9e27d9d63ca745c7c4be784c26744f7e8c1417a3d7dbb1ebb2d1bd1e477","evidence_level":"OPEN","kind":"PROOF_OBLIGATION_PROVENANCE","label":"ob1","metadata":{"obligation_id":"ob1","status":"OPEN"},"node_id":"provenance:4246adcf043e2219","origin_set":[],"proof_authority":false},{"content_hash":"74e7de7f3585aff0874ade447bcd524598c69336e92d97ac5e1d4ebdec39c224","evidence_level":"UNRESOLVED","kind":"PROOF_OBLIGATION_PROVENANCE","label":"nonzero","metadata":{"kind":"nonzero"},"node_id":"provenance:7b1e02c42a56a0d7","origin_set":[],"proof_authority":false},{"content_hash":"44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a","evidence_level":"UNRESOLVED","kind":"PROOF_OBLIGATION_PROVENANCE","label":"obligation:unresolved","metadata":{},"node_id":"provenance:18a6bf5c253e15ea","origin_set":[],"proof_authority":false}],"schema_version":"1.0"}})", ""},
    {R"("project":{"outputs":[{"output_id":"o","rule_id":"r","name":"y"}]})",
     R"({"data_lineage":{"artifact_dependencies":[],"field_edges":[],"transformations":[{"field_mapping":{"y":[]},"inputs":[],"kind":"NUMERIC_TRANSFORMATION","outputs":["output:o"],"source_spans":[],"transformation_id":"lineage:9f1b6b4da242cf2b"}]},"environment_node":"provenance:56d76a262ac73e63","graph":{"diagnostics":[],"edges":[{"edge_id":"provenance-edge:69ae795548f073d2","kind":"DERIVED_FROM","metadata":{},"source":"provenance:cc5d6bdcf3832b50","target":"provenance:2f6b2b099a98695b"},{"edge_id":"provenance-edge:6bd042673011651e","kind":"DERIVED_FROM","metadata":{},"source":"provenance:301c1382ade9b8ca","target":"provenance:2f6b2b099a98695b"},{"edge_id":"provenance-edge:a3274458ac476bb8","kind":"TRANSFORMS","metadata":{"required_assumptions":null},"source":"provenance:2f6b2b099a98695b","target":"provenance:b4b5eb3f2501b5a7"}],"graph_hash":"19883eb9aa0fec08ad7372472299b2d5ecf55480e1d97b278b93fb9c38c8fde1","nodes":[{"content_hash":null,"evidence_level":"ENVIRONMENT_OBSERVATION_NOT_PROOF","kind":"ENVIRONMENT","label":"environment","metadata":{},"node_id":"provenance:56d76a262ac73e63","origin_set":[],"proof_authority":false},{"content_hash":null,"evidence_level":"OBSERVATION","kind":"CONFIGURATION","label":"resolved configuration","metadata":{"parameter_count":0},"node_id":"provenance:42d0a266ef2fe968","origin_set":[],"proof_authority":false},{"content_hash":"74234e98afe7498fb5daf1f36ac2d78acc339464f950703b8c019892f982b90b","evidence_level":"INDEPENDENT_EXTRACTION","kind":"IMPLEMENTATION_IR","label":"o:implementation","metadata":{"output":"y"},"node_id":"provenance:2f6b2b099a98695b","origin_set":[],"proof_authority":false},{"content_hash":"74234e98afe7498fb5daf1f36ac2d78acc339464f950703b8c019892f982b90b","evidence_level":"INDEPENDENT_EXTRACTION","kind":"MATHEMATICAL_IR","label":"o:mathematics","metadata":{"output":"y"},"node_id":"provenance:cc5d6bdcf3832b50","origin_set":[],"proof_authority":false},{"content_hash":"95cb9b4f84ceff132cc7a875d8c192bf4997016a939ee64141c1fd628c0e8738","evidence_level":"SEMANTIC_CLASSIFICATION","kind":"ALGORITHM_IR","label":"o:algorithm","metadata":{"operator":null},"node_id":"provenance:301c1382ade9b8ca","origin_set":[],"proof_authority":false},{"content_hash":"2a6a6c2fa9c3e25f9c9ac9fb3f3389259618fc3714a9d4a3c4c758da59b3d1e2","evidence_level":"REWRITE_TRACE","kind":"TRANSFORMATION_PROVENANCE","label":"r","metadata":{"name":"y","output_id":"o","rule_id":"r"},"node_id":"provenance:b4b5eb3f2501b5a7","origin_set":[],"proof_authority":false}],"schema_version":"1.0"}})", ""},
};

// Nodes appear in the order they are met, with modules ahead of the environment and configuration,
// and outputs last. In the module row, five entries give four SOURCE_CODE nodes because two are
// identical. Each of the two parameters then has one DERIVED_FROM edge to the configuration and
// four CONFIGURES edges, one per module node, which makes the ten edges listed.
TEST(ProvenanceAssembly, AnswersWholeGraphs) {
  // In the row of nested evidence records an outer record comes before the ones inside it. A
  // "provider_id" counts whatever its value, so null gives "provider:unresolved", while the
  // "rule_id" of 3 gives no node. One object can yield two nodes: the one with both
  // "relation_kind" and "provider_id" appears as a provider and as a relation, with the same
  // content hash but different kinds and therefore different ids.
  for (const KernelCase& c : kAssemblyCases) expect_kernel("E", kAssemble, c);
}

// Rows: no project; the empty output; three outputs and three artifacts (a
// number among the dependencies, "sink_id" absent or a number, a status of
// any JSON type, source spans in first-occurrence order, field edges in
// order, "input_artifacts" inside the project unread); request-level input
// ids with repeats serving every output.
const KernelCase kLineageCases[] = {
    {R"("input_artifacts":[{"artifact_id":"a"}])",
     R"({"artifact_dependencies":[],"field_edges":[],"transformations":[]})", ""},
    {R"("project":{"outputs":[{}]})",
     R"({"artifact_dependencies":[],"field_edges":[],"transformations":[{"field_mapping":{"output":[]},"inputs":[],"kind":"NUMERIC_TRANSFORMATION","outputs":["output:unknown"],"source_spans":[],"transformation_id":"lineage:6a19b0ed7107af04"}]})", ""},
    {R"("project":{"input_artifacts":[{"artifact_id":"ignored"}],"outputs":[{"output_id":"o1","name":"y","dependencies":["x",2,"z"],"formula":{"op":"Add"},"source_locations":[{"file":"a"},{"file":"b"}],"body":{"source_span":{"file":"c"}},"more":{"source_span":{"file":"a"}}},{"output_id":"o2","name":"w"},{"name":"y","dependencies":"x"}],"artifacts":[{"sink_id":"s1","payload_symbol":"y","serialization_boundary":{"status":{"ok":[1]}}},{"sink_id":7,"payload_symbol":"q","dataset_variable":"w"},{"payload_symbol":"y","dataset_variable":"w"}]})",
     R"({"artifact_dependencies":[{"kind":"ARTIFACT_DEPENDENCY","serialization_status":{"ok":[1]},"source":"output:o1","target":"artifact:s1"},{"kind":"ARTIFACT_DEPENDENCY","serialization_status":null,"source":"output:o1","target":"artifact:unknown"},{"kind":"ARTIFACT_DEPENDENCY","serialization_status":null,"source":"output:o2","target":"artifact:unknown"},{"kind":"ARTIFACT_DEPENDENCY","serialization_status":null,"source":"output:o2","target":"artifact:unknown"},{"kind":"ARTIFACT_DEPENDENCY","serialization_status":{"ok":[1]},"source":"output:unknown","target":"artifact:s1"},{"kind":"ARTIFACT_DEPENDENCY","serialization_status":null,"source":"output:unknown","target":"artifact:unknown"}],"field_edges":[{"kind":"FIELD_DERIVED_FROM","source":"symbol:x","target":"output:o1::y"},{"kind":"FIELD_DERIVED_FROM","source":"symbol:unknown","target":"output:o1::y"},{"kind":"FIELD_DERIVED_FROM","source":"symbol:z","target":"output:o1::y"},{"kind":"FIELD_SERIALIZED_TO","source":"output:o1::y","target":"artifact:s1::y"},{"kind":"FIELD_SERIALIZED_TO","source":"output:o1::y","target":"artifact:unknown::y"},{"kind":"FIELD_SERIALIZED_TO","source":"output:o2::w","target":"artifact:unknown::w"},{"kind":"FIELD_SERIALIZED_TO","source":"output:o2::w","target":"artifact:unknown::w"},{"kind":"FIELD_SERIALIZED_TO","source":"output:unknown::y","target":"artifact:s1::y"},{"kind":"FIELD_SERIALIZED_TO","source":"output:unknown::y","target":"artifact:unknown::y"}],"transformations":[{"field_mapping":{"y":["x",2,"z"]},"inputs":["symbol:x","symbol:unknown","symbol:z"],"kind":"NUMERIC_TRANSFORMATION","outputs":["output:o1"],"source_spans":[{"file":"a"},{"file":"b"},{"file":"c"}],"transformation_id":"lineage:25d29224e4e03ef1"},{"field_mapping":{"w":[]},"inputs":[],"kind":"NUMERIC_TRANSFORMATION","outputs":["output:o2"],"source_spans":[],"transformation_id":"lineage:002088102b13fdce"},{"field_mapping":{"y":[]},"inputs":[],"kind":"NUMERIC_TRANSFORMATION","outputs":["output:unknown"],"source_spans":[],"transformation_id":"lineage:6a19b0ed7107af04"}]})", ""},
    {R"("input_artifacts":[{"artifact_id":"a"},{"artifact_id":3},{"location":"x"},{"artifact_id":"a"},{"artifact_id":"b"}],"project":{"outputs":[{"output_id":"o","name":"y","dependencies":["x"]},{"output_id":"p"}]})",
     R"({"artifact_dependencies":[],"field_edges":[{"kind":"FIELD_DERIVED_FROM","source":"a","target":"output:o::y"},{"kind":"FIELD_DERIVED_FROM","source":"a","target":"output:o::y"},{"kind":"FIELD_DERIVED_FROM","source":"b","target":"output:o::y"},{"kind":"FIELD_DERIVED_FROM","source":"a","target":"output:p::output"},{"kind":"FIELD_DERIVED_FROM","source":"a","target":"output:p::output"},{"kind":"FIELD_DERIVED_FROM","source":"b","target":"output:p::output"}],"transformations":[{"field_mapping":{"y":["x"]},"inputs":["a","a","b"],"kind":"NUMERIC_TRANSFORMATION","outputs":["output:o"],"source_spans":[],"transformation_id":"lineage:3d1a7e2641aedb8e"},{"field_mapping":{"output":[]},"inputs":["a","a","b"],"kind":"NUMERIC_TRANSFORMATION","outputs":["output:p"],"source_spans":[],"transformation_id":"lineage:ffe220e2d5f2da8d"}]})", ""},
};

// In the row with three outputs, an artifact belongs to an output when "payload_symbol" or
// "dataset_variable" equals the output's name. The two outputs named "y" match the first and third
// artifacts, and "w" matches the second and third, giving six artifact dependencies. With the
// three edges from the dependencies "x", 2 and "z", that makes nine field edges. The 2 stays as
// sent in "field_mapping" but reads "symbol:unknown" as an input.
TEST(DataLineage, AnswersWholeLineages) {
  // In the last row five input artifacts leave the ids "a", "a" and "b": the number 3 and the
  // entry without an id are skipped and the repeat is kept. These ids replace the dependency "x"
  // as inputs of both outputs, so there are two times three field edges, while "field_mapping"
  // still shows "x".
  for (const KernelCase& c : kLineageCases) expect_kernel("E", kLineage, c);
}

// An identifier whose parts are encoded: the prefix, "::" and 16 digits of
// the digest of the parts' compact JSON array.
std::string encoded(std::string_view prefix, std::string_view parts) {
  // The colon is added to the prefix here so that the id has two of them before its digits, where
  // a templated id such as "output:a" has one. The parts are given as JSON text, so an absent part
  // is written null and can't be confused with the string "null".
  return testing::id(std::string(prefix) + ":", parts);
}

// Members of lineages whose ids the templates would give twice: a separator
// inside a part or at its end, a part spelled like the default of an absent
// one, input artifact ids spelled like dependency symbols. Parts without
// either keep the template.
TEST(DataLineage, DistinctOutputsNeverShareAnId) {
  // Joining the parts with "::" is ambiguous. Output "a::b" with field "c" and output "a" with
  // field "b::c" would both read "output:a::b::c". A colon at an edge does the same: "a:" with "b"
  // and "a" with ":b" both read "a:::b". The first and third cases check that such parts are
  // digested, while ids made of plain parts, such as "output:a", keep their readable form.
  const struct {
    // Member text of one request. The colliding outputs or artifacts sit in the same request where
    // the ambiguity is between them, so that the pointers of the row can name both sides.
    std::string members;
    // An absent part and one spelled like its default are told apart here. For a given "output_id"
    // of "unknown" the encoded form is expected, and for an absent one the plain "output:unknown".
    // The expected text keeps the JSON quotes of a string, because it is compared with compact
    // JSON and not with the bare string.
    std::vector<std::pair<std::string, std::string>> expected;  // pointer, compact text
  } cases[] = {
      {R"("project":{"outputs":[{"output_id":"a::b","name":"c","dependencies":["x"]},)"
       R"({"output_id":"a","name":"b::c","dependencies":["x"]}]})",
       {{"/transformations/0/outputs/0", json::quote(encoded("output", R"(["a::b"])"))},
        {"/field_edges/0/target", json::quote(encoded("output", R"(["a::b","c"])"))},
        {"/transformations/1/outputs/0", R"("output:a")"},
        {"/field_edges/1/target", json::quote(encoded("output", R"(["a","b::c"])"))},
        {"/field_edges/1/source", R"("symbol:x")"}}},
      {R"("project":{"outputs":[{"output_id":"unknown","dependencies":["unknown"]},{"dependencies":[7]}]})",
       {{"/transformations/0/outputs/0", json::quote(encoded("output", R"(["unknown"])"))},
        {"/transformations/0/inputs", "[" + json::quote(encoded("symbol", R"(["unknown"])")) + "]"},
        {"/transformations/0/transformation_id",
         json::quote(testing::id("lineage", "[[" + json::quote(encoded("symbol", R"(["unknown"])")) + "]," +
                                                json::quote(encoded("output", R"(["unknown"])")) + ",null]"))},
        {"/field_edges/0/target", json::quote(encoded("output", R"(["unknown",null])"))},
        {"/transformations/1/outputs/0", R"("output:unknown")"},
        {"/transformations/1/inputs", R"(["symbol:unknown"])"},
        {"/transformations/1/transformation_id",
         json::quote(testing::id("lineage", R"([["symbol:unknown"],"output:unknown",null])"))},
        {"/field_edges/1/target", R"("output:unknown::output")"}}},
      {R"("project":{"outputs":[{"output_id":"o","name":"output"},{"output_id":"a:","name":"b"},)"
       R"({"output_id":"a","name":":b"},{"output_id":"","name":"b"}],)"
       R"("artifacts":[{"sink_id":"unknown","payload_symbol":"output"},{"payload_symbol":"output"},)"
       R"({"sink_id":"s:","payload_symbol":"b"}]})",
       {{"/artifact_dependencies/0/target", json::quote(encoded("artifact", R"(["unknown"])"))},
        {"/artifact_dependencies/1/target", R"("artifact:unknown")"},
        {"/field_edges/0/source", json::quote(encoded("output", R"(["o","output"])"))},
        {"/field_edges/0/target", json::quote(encoded("artifact", R"(["unknown","output"])"))},
        {"/field_edges/1/target", json::quote(encoded("artifact", R"([null,"output"])"))},
        {"/transformations/1/outputs/0", json::quote(encoded("output", R"(["a:"])"))},
        {"/field_edges/2/source", json::quote(encoded("output", R"(["a:","b"])"))},
        {"/field_edges/2/target", json::quote(encoded("artifact", R"(["s:","b"])"))},
        {"/transformations/2/outputs/0", R"("output:a")"},
        {"/transformations/3/outputs/0", R"("output:")"},
        {"/field_edges/3/source", R"("output:::b")"},
        {"/field_edges/3/target", json::quote(encoded("artifact", R"(["s:","b"])"))}}},
      // Input artifact ids that could be an output's dependency symbols are
      // told apart from them; others keep the key of the template.
      {R"("input_artifacts":[{"artifact_id":"symbol:x"}],"project":{"outputs":[{"output_id":"o"}]})",
       {{"/transformations/0/transformation_id",
         json::quote(testing::id("lineage", R"(["input_artifacts",["symbol:x"],"output:o",null])"))},
        {"/field_edges/0/source", R"("symbol:x")"}}},
      {R"("project":{"outputs":[{"output_id":"o","dependencies":["x"]}]})",
       {{"/transformations/0/transformation_id",
         json::quote(testing::id("lineage", R"([["symbol:x"],"output:o",null])"))}}},
      {R"("input_artifacts":[{"artifact_id":"symbol:x"},{"artifact_id":"y"}],)"
       R"("project":{"outputs":[{"output_id":"o"}]})",
       {{"/transformations/0/transformation_id",
         json::quote(testing::id("lineage", R"([["symbol:x","y"],"output:o",null])"))}}},
  };
  // A transformation id is built from inputs, output id and formula. The last three cases cover
  // input artifacts whose ids look like dependency symbols: a lone "symbol:x" could equally be the
  // dependency "x", so its key gets the leading word "input_artifacts". With "y" beside it the
  // list can't have come from dependencies, and the key stays the short one.
  for (const auto& c : cases) {
    const json::Value lineage = answer(kLineage, c.members);
    for (const auto& [pointer, text] : c.expected) {
      // The failure message joins the request members and the pointer, since one request is
      // checked at several places and the text alone would not say which one differed.
      EXPECT_EQ(testing::at(lineage, pointer), text) << c.members << pointer;
    }
  }
}

// Random outputs and artifacts whose ids, names and dependencies are drawn
// from spellings that meet the templates' separators and defaults: every id
// the lineage writes names one set of parts, and every transformation id one
// set of inputs, output id and formula, across all requests.
TEST(DataLineage, IdsNameOnePartsEach) {
  // The list mixes separators, whole and half, with the defaults "unknown" and "output" and with
  // ordinary letters. Both "x" and "symbol:x" are in it so that a dependency and an input artifact
  // id can meet in the same written form. The first entry, nullopt, stands for a part that gives
  // no text.
  static const std::vector<std::optional<std::string>> kSpellings = {
      std::nullopt, "unknown", "output", "a", "b", "a::b", "b::c", "a:", ":b", ":", "::", "", "symbol:x", "x",
      "symbol::0"};
  // A fixed seed makes the run repeatable, so a failing id can be met again under the same draws.
  // The plain remainder is used below in place of the library's distributions, whose results the
  // standard leaves to the implementation.
  std::mt19937_64 random(64);
  // Returns a string for fourteen of the fifteen picks. For nullopt it returns the number 7 or
  // null with equal chance; callers leave out a null member and send the 7, so both ways of having
  // no usable text are exercised.
  const auto spelling = [&]() -> json::Value {
    const std::optional<std::string>& pick = kSpellings[random() % kSpellings.size()];
    if (pick) return json::Value(*pick);
    return random() % 2 ? json::Value(7) : json::Value();  // absent, or no string
  };
  // A part as the lineage reads it: the text, or null for anything else.
  const auto part = [](const json::Value* member) {
    // The text is kept with its JSON quotes. The empty string therefore becomes two quote marks
    // and stays different from null, which stands for an absent member and for a number alike, as
    // the lineage treats those two the same.
    return member != nullptr && member->is_string() ? json::to_compact(*member) : std::string("null");
  };
  // Filled across the 300 requests and never cleared, so a collision between two separate requests
  // is also caught. Outputs, symbols, artifacts and their fields share this one map, which means
  // that an output id equal to, say, a symbol id would fail as well.
  std::map<std::string, std::string> parts_of_id;
  // Kept apart from the other map because its entries describe a whole transformation. The
  // output's name is left out of them on purpose: in the rows above, two outputs with id "o" named
  // "y" and "z" share one transformation id.
  std::map<std::string, std::string> inputs_of_transformation;
  const auto record = [](std::map<std::string, std::string>& seen, const std::string& id, const std::string& parts) {
    // emplace leaves an existing entry alone, so the returned iterator leads to the parts first
    // seen with this id, and the comparison below is between those and the new ones. The law is
    // tested in one direction: an id may not stand for two sets of parts. That equal parts get
    // equal ids is not examined here.
    const auto [at, added] = seen.emplace(id, parts);
    EXPECT_EQ(at->second, parts) << id;
  };

  for (int request_index = 0; request_index < 300; ++request_index) {
    json::Array input_artifacts;
    // About a third of the requests carry input artifacts. The others send an empty list, so the
    // inputs come from the outputs' dependencies; both sources have to be drawn often for their
    // ids to meet.
    if (random() % 3 == 0) {
      for (int i = 0, n = 1 + static_cast<int>(random() % 2); i < n; ++i) {
        json::Object artifact;
        json::Value id = spelling();
        // An artifact without a string id is still sent, as an empty object. It adds no input, so
        // a request whose artifacts have no ids behaves like one without artifacts. The test takes
        // the same view below by looking at the collected ids and not at the number of artifacts.
        if (id.is_string()) artifact.insert_or_assign("artifact_id", std::move(id));
        input_artifacts.push_back(json::Value(std::move(artifact)));
      }
    }
    json::Array outputs;
    json::Array artifacts;
    // One to four outputs, so outputs within a request can repeat or collide. A null draw leaves
    // the member out, while a 7 is sent as a member that is present but not a string.
    for (int i = 0, n = 1 + static_cast<int>(random() % 4); i < n; ++i) {
      json::Object output;
      for (const char* member : {"output_id", "name"}) {
        json::Value value = spelling();
        if (!value.is_null()) output.insert_or_assign(member, std::move(value));
      }
      json::Array dependencies;
      for (int d = 0, m = 1 + static_cast<int>(random() % 2); d < m; ++d) {
        json::Value value = spelling();
        // An element can't be left out the way an object member can, so a null draw becomes 7. The
        // list keeps its one or two elements, and an element without text is read as null by
        // part().
        dependencies.push_back(value.is_null() ? json::Value(7) : std::move(value));
      }
      output.insert_or_assign("dependencies", json::Value(std::move(dependencies)));
      // Half of the outputs have a formula, 0 or 1. It is part of the transformation key, so
      // outputs that agree in everything else must still get different ids when their formulas
      // differ, or when one has none.
      if (random() % 2) output.insert_or_assign("formula", json::Value(static_cast<int>(random() % 2)));
      outputs.push_back(json::Value(std::move(output)));
    }
    // Zero to two artifacts. They have no "dataset_variable", so "payload_symbol" is the sole way
    // for them to match an output, and the matching below can be worked out from that member
    // alone.
    for (int i = 0, n = static_cast<int>(random() % 3); i < n; ++i) {
      json::Object artifact;
      for (const char* member : {"sink_id", "payload_symbol"}) {
        json::Value value = spelling();
        if (!value.is_null()) artifact.insert_or_assign(member, std::move(value));
      }
      artifacts.push_back(json::Value(std::move(artifact)));
    }
    json::Object project;
    // The lists are copied into the request and not moved, because the outputs, artifacts and
    // input artifacts are read again below to work out what each id ought to stand for.
    project.insert_or_assign("artifacts", json::Value(artifacts));
    project.insert_or_assign("outputs", json::Value(outputs));
    json::Object request;
    request.insert_or_assign("input_artifacts", json::Value(input_artifacts));
    request.insert_or_assign("project", json::Value(std::move(project)));
    const std::string members = members_of(json::to_compact(json::Value(std::move(request))));
    const json::Value lineage = answer(kLineage, members);

    std::vector<std::string> input_ids;
    for (const json::Value& artifact : input_artifacts) {
      // Gathers the ids in request order with their quotes and repeats. An artifact without an id
      // has no such member and is passed over, which mirrors how the lineage skips it.
      if (const json::Value* id = artifact.get("artifact_id")) input_ids.push_back(json::to_compact(*id));
    }
    const json::Array& transformations = lineage.get("transformations")->as_array();
    const json::Array& field_edges = lineage.get("field_edges")->as_array();
    const json::Array& dependencies = lineage.get("artifact_dependencies")->as_array();
    // Answers hold one transformation per output in the order of the request, so index i pairs the
    // two lists. The check is fatal because the loop below indexes the transformations by the
    // outputs' count.
    ASSERT_EQ(transformations.size(), outputs.size()) << members;
    // Two running positions in the flat lists of the answer. The lineage writes the field edges
    // output by output, first those from its inputs and then one for each matching artifact; the
    // artifact dependencies follow the same order. The loop below has to advance in exactly that
    // order.
    std::size_t edge = 0;
    std::size_t dependency = 0;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
      const json::Value& output = outputs[i];
      const json::Value& transformation = transformations[i];
      const std::string output_id = part(output.get("output_id"));
      const std::string name = part(output.get("name"));
      // The leading word says what sort of thing the parts belong to. Without it an output "a" and
      // an artifact "a" would be recorded with the same parts, and a shared id between them would
      // pass unnoticed.
      record(parts_of_id, transformation.get("outputs")->as_array()[0].as_string(),
             "[\"output\"," + output_id + "]");
      // Opens the list that describes the inputs, marked by where they came from. The mark makes a
      // lone input artifact "symbol:x" and a lone dependency "x" count as different, although the
      // answer shows the same "symbol:x" for both.
      std::string inputs = input_ids.empty() ? "[\"dependencies\"" : "[\"input_artifacts\"";
      const json::Array& read = transformation.get("inputs")->as_array();
      for (std::size_t d = 0; d < read.size(); ++d) {
        if (input_ids.empty()) {
          // With no input artifact ids, the answer has one input per dependency in the same order,
          // so position d serves both lists. A dependency that is not a string is recorded as null
          // and belongs to "symbol:unknown".
          const std::string dependency_part = part(&output.get("dependencies")->as_array()[d]);
          record(parts_of_id, read[d].as_string(), "[\"symbol\"," + dependency_part + "]");
          inputs += "," + dependency_part;
        } else {
          inputs += "," + input_ids[d];
        }
      }
      const json::Value* formula = output.get("formula");
      // Closes the list and adds the rest of the key. For output "o" with the dependency "x" and
      // no formula, the text is ["dependencies","x"],"o",null. It needs to be unambiguous but not
      // valid JSON, as it is merely compared with other texts built here.
      inputs += "]," + output_id + "," + (formula ? json::to_compact(*formula) : "null");
      record(inputs_of_transformation, transformation.get("transformation_id")->as_string(), inputs);

      const std::string output_field = "[\"output field\"," + output_id + "," + name + "]";
      for (std::size_t d = 0; d < read.size(); ++d) {
        // There is one FIELD_DERIVED_FROM edge per input, all of them pointing at the same output
        // field. The position moves on with each, so that the serialized edges of this output are
        // next in line when the artifact loop starts.
        record(parts_of_id, field_edges[edge++].get("target")->as_string(), output_field);
      }
      // Artifacts carry the output by its name, "output" when it has none.
      const json::Value* given_name = output.get("name");
      // The default name is used for matching alone. An output without a name is carried by an
      // artifact whose symbol is "output", yet in the recorded parts its name stays null. That
      // difference keeps an unnamed output's field apart from one really named "output".
      const std::string carried =
          given_name && given_name->is_string() ? given_name->as_string().str() : std::string("output");
      for (const json::Value& artifact : artifacts) {
        const json::Value* symbol = artifact.get("payload_symbol");
        // Passes over artifacts that don't carry this output, since the answer has no entries for
        // them. Moving either position for such an artifact would shift the comparison of all
        // entries that follow.
        if (symbol == nullptr || !symbol->is_string() || symbol->as_string().view() != carried) continue;
        const std::string sink_id = part(artifact.get("sink_id"));
        // A matching artifact gives one dependency entry and one field edge, so both positions
        // advance together here. The dependency names the artifact as a whole and is recorded with
        // the sink id alone.
        record(parts_of_id, dependencies[dependency++].get("target")->as_string(),
               "[\"artifact\"," + sink_id + "]");
        const json::Value& serialized = field_edges[edge++];
        record(parts_of_id, serialized.get("source")->as_string(), output_field);
        // The field on the artifact's side is named after the output's own name and not after the
        // symbol that matched. An unnamed output is thus recorded as null on both ends of the
        // edge.
        record(parts_of_id, serialized.get("target")->as_string(),
               "[\"artifact field\"," + sink_id + "," + name + "]");
      }
    }
    // Both positions must have reached the end of their lists. A leftover entry would mean that
    // the answer holds an edge or a dependency which the requests' own data doesn't explain, or
    // that the assumed order was wrong.
    EXPECT_EQ(edge, field_edges.size()) << members;
    EXPECT_EQ(dependency, dependencies.size()) << members;
  }
}

// One request with the text that a single node must show for it. The metadata is compared as a
// whole, so a row proves both what is hidden and that the members around it are left as they were.
struct RedactionCase {
  // Request members without the outer braces, in the form that answer() takes. A row fills either
  // the environment or the configuration parameters, and the kind below says which node to look
  // at.
  std::string members;
  std::string kind;      // the node whose metadata is compared
  std::string metadata;  // its compact text
};

// Secrets in the environment and in configuration parameters, at any depth;
// parameters without such names are copied unchanged.
const RedactionCase kRedactionCases[] = {
    {R"("environment":{"DB_PASSWORD":"hunter2","nested":[{"apiKey":"k1","note":"n"}],"token":null,"PATH":"/usr/bin","max_tokens":5})",
     "ENVIRONMENT",
     R"({"DB_PASSWORD":"<redacted>","PATH":"/usr/bin","max_tokens":5,"nested":[{"apiKey":"<redacted>","note":"n"}],"token":null})"},
    {R"("configuration_resolution":[{"name":"db_password","value":"hunter2","resolved_value":"hunter2","steps":[{"source":"env","value":"hunter2"},{"source":"file","value":null},"raw"]}])",
     "PARAMETER",
     R"({"name":"db_password","resolved_value":"<redacted>","steps":[{"source":"env","value":"<redacted>"},{"source":"file","value":null},"<redacted>"],"value":"<redacted>"})"},
    {R"("configuration_resolution":[{"name":"tol","sensitive":true,"value":1,"resolved_value":null}])", "PARAMETER",
     R"({"name":"tol","resolved_value":null,"sensitive":true,"value":"<redacted>"})"},
    {R"("configuration_resolution":[{"name":"tol","sensitive":"yes","value":1}])", "PARAMETER",
     R"({"name":"tol","sensitive":"yes","value":"<redacted>"})"},
    {R"("configuration_resolution":[{"name":"tol","sensitive":false,"value":1}])", "PARAMETER",
     R"({"name":"tol","sensitive":false,"value":1})"},
    {R"("configuration_resolution":[{"name":"tol","sensitive":null,"value":1}])", "PARAMETER",
     R"({"name":"tol","sensitive":null,"value":1})"},
    {R"("configuration_resolution":[{"name":"max_tokens","value":5}])", "PARAMETER", R"({"name":"max_tokens","value":5})"},
    {R"("configuration_resolution":[{"name":"cfg","candidates":[{"name":"signing_key","value":"k"},{"sensitive":1,"steps":[{"value":"v"}]}],"clientSecret":{"a":1}}])",
     "PARAMETER",
     R"({"candidates":[{"name":"signing_key","value":"<redacted>"},{"sensitive":1,"steps":[{"value":"<redacted>"}]}],"clientSecret":"<redacted>","name":"cfg"})"},
};

// A value is hidden for its own name, such as "DB_PASSWORD", "apiKey" or "clientSecret", or
// because its element is named so or marked "sensitive". The mark counts for true, 1 and "yes",
// but not for false or null. A null value stays null, so an unset entry can still be told from a
// set one, and "max_tokens" is left readable.
TEST(ProvenanceAssembly, RedactsSecretsBeforeCopyingOrDigesting) {
  for (const RedactionCase& c : kRedactionCases) {
    const json::Value result = answer(kAssemble, c.members);
    // Picks the first node of the kind. The parameter rows have a single outer element, so there
    // is just one PARAMETER node to find, and nested candidates or steps remain inside its
    // metadata.
    const json::Value* node = node_of_kind(result, c.kind);
    // Stops the test when the node is missing, because the next line reads through the pointer.
    ASSERT_NE(node, nullptr) << c.members;
    EXPECT_EQ(json::to_compact(*node->get("metadata")), c.metadata) << c.members;
    // The digest and the id are those of what is shown.
    if (c.kind == "PARAMETER") {
      // The digest is worked out from the expected, redacted text. If the kernel took the digest
      // before hiding the value, the two would differ, and the hash would let a reader test
      // guesses at the hidden value. Environment nodes are not checked here because their
      // "content_hash" is null.
      EXPECT_EQ(node->get("content_hash")->as_string().view(), origins::content_digest(json::parse(c.metadata)));
    }
  }
  // Another secret gives the same answer, so neither the ids nor the hashes
  // can be used to guess it.
  const std::string secret =
      R"("environment":{"token":"hunter2"},"configuration_resolution":[{"name":"key","sensitive":true,"value":"hunter2"}])";
  // The second request is the first with the hidden word replaced in both places it occurs. The
  // new word has another length, so an answer that gave away the length would differ too. The
  // search goes on from the replaced spot, and since the new word doesn't contain the old one the
  // loop ends.
  std::string other = secret;
  for (std::size_t at = other.find("hunter2"); at != std::string::npos; at = other.find("hunter2", at)) {
    other.replace(at, 7, "swordfish");
  }
  // Uses the raw outcome instead of answer(), because the entire response text is to be searched
  // and compared, with its ids and hashes.
  const auto first = run_kernel(kernel_request("E", kAssemble, secret).c_str());
  EXPECT_EQ(first.response.find("hunter2"), std::string::npos);
  // Equality of the whole text covers the node ids, edge ids, content hashes and "graph_hash"
  // together. Each of these is computed from metadata, so a hidden value that reached any of them
  // would show up here.
  EXPECT_EQ(first.response, run_kernel(kernel_request("E", kAssemble, other).c_str()).response);
}

// The metadata of every node of a kind, in graph order, as one compact array.
std::string metadata_of_kind(const json::Value& assembly, std::string_view kind) {
  // Copies the metadata out of the nodes, so the result doesn't depend on the assembly staying
  // alive. Keeping graph order lets a caller compare several parameters at once, including which
  // came first; a kind with no nodes gives "[]".
  json::Array metadata;
  for (const json::Value& node : assembly.get("graph")->get("nodes")->as_array()) {
    if (node.get("kind")->as_string().view() == kind) metadata.push_back(*node.get("metadata"));
  }
  return json::to_compact(json::Value(std::move(metadata)));
}

// Sensitivity belongs to a parameter's name: one marked element, or one
// marked step of it, hides the values of every element of that name, before
// or after it; other names are untouched.
TEST(ProvenanceAssembly, HidesEveryElementOfASensitiveParameter) {
  // The second case marks the later of two "db" elements and expects the earlier one hidden as
  // well, so the marked names have to be known before the first node is made. It also shows that
  // names are compared whole: "d" keeps its value although "db" is sensitive.
  const struct {
    // The JSON array sent as "configuration_resolution". In the third case the mark sits on one
    // step inside the element, and it still hides the element's own "resolved_value", the unmarked
    // step beside it and the other element of that name.
    std::string configuration;
    // The metadata expected for the PARAMETER nodes. Nodes with equal kind, label, hash and
    // metadata are one node, so the elements of a case must still differ after redaction; here a
    // "sensitive" mark, "steps" or the spelling of the name keeps them apart. In the last case a
    // missing name, the number 7 and "" count as the same name.
    std::string parameters;
  } cases[] = {
      {R"([{"name": "db", "value": "S", "sensitive": true}, {"name": "db", "value": "S"}])",
       R"([{"name":"db","sensitive":true,"value":"<redacted>"},{"name":"db","value":"<redacted>"}])"},
      {R"([{"name":"db","value":"S","resolved_value":"S"},{"name":"db","value":"T","sensitive":1},)"
       R"({"name":"d","value":"S"}])",
       R"([{"name":"db","resolved_value":"<redacted>","value":"<redacted>"},)"
       R"({"name":"db","sensitive":1,"value":"<redacted>"},{"name":"d","value":"S"}])"},
      {R"([{"name":"db","resolved_value":"S","steps":[{"value":"S","sensitive":true},{"value":"S"}]},)"
       R"({"name":"db","value":"S"}])",
       R"([{"name":"db","resolved_value":"<redacted>","steps":[{"sensitive":true,"value":"<redacted>"},)"
       R"({"value":"<redacted>"}]},{"name":"db","value":"<redacted>"}])"},
      // Unnamed elements form one parameter, "".
      {R"([{"value":"S","sensitive":true},{"name":7,"value":"S"},{"name":"","value":"S"}])",
       R"([{"sensitive":true,"value":"<redacted>"},{"name":7,"value":"<redacted>"},{"name":"","value":"<redacted>"}])"},
  };
  for (const auto& c : cases) {
    const json::Value result = answer(kAssemble, R"("configuration_resolution":)" + c.configuration);
    EXPECT_EQ(metadata_of_kind(result, "PARAMETER"), c.parameters) << c.configuration;
  }
}

// Lists that grow as a product of two parts of a small request are refused
// before they are built; 400 ordinary outputs answer.
TEST(ProvenanceAssembly, RefusesResultsOverTheBudget) {
  // The refusal names the operation that was asked for. Input ids and outputs sent to the assembly
  // also make its lineage too large, yet the text expected there is the assembly's, so the two
  // refusals are kept under separate names.
  const std::string assembly_refusal = budget_refusal("provenance assembly");
  const std::string lineage_refusal = budget_refusal("data lineage");
  // Together with the outputs below, this is a request whose answer grows as a product: each of
  // the 3000 ids is an input of each of the 3000 outputs, which would make 9,000,000 field edges
  // from two modest lists.
  const std::string input_ids = "\"input_artifacts\":" + list_of(R"({"artifact_id":"a#"})", 3000);
  const std::string empty_outputs = "\"project\":{\"outputs\":" + list_of("{}", 3000) + "}";
  // The innermost evidence record, with 300,000 characters of text in it. It has a "rule_id", so
  // it becomes a node whose metadata is a copy of the record.
  const std::string deep_records = R"({"rule_id":"r","s":")" + std::string(300000, 'x') + "\"}";
  std::string evidence_chain = deep_records;
  // Wraps the record ten times, and each wrapper is a record again. A record's node holds
  // everything nested within it, so the long text would be copied into eleven nodes, about 3.3
  // million characters from a request that contains it once. The cost comes from the nesting here
  // and not from the length of a list.
  for (int i = 0; i < 10; ++i) evidence_chain = R"({"rule_id":"r)" + std::to_string(i) + R"(","in":)" + evidence_chain + "}";
  // The first two cases are products within the graph. There, 1500 modules and 1500 parameters
  // would need 2,250,000 CONFIGURES edges, and 3000 source locations would be repeated as the
  // origins of 3000 error nodes. The "#" in the names, ids and line numbers matters: without it
  // the entries would be identical, would merge, and would leave nothing large to refuse.
  const struct {
    // Chosen per case, since the same ids and outputs are sent to both operations with a different
    // refusal expected from each.
    const char* operation;
    std::string members;
    std::string error;
  } cases[] = {
      {kAssemble,
       "\"project\":{\"modules\":" + list_of(R"({"name":"m#"})", 1500) + "},\"configuration_resolution\":" +
           list_of(R"({"name":"p#"})", 1500),
       assembly_refusal},
      {kAssemble,
       "\"project\":{\"outputs\":[{\"source_locations\":" + list_of(R"({"file":"f","begin_line":#})", 3000) +
           ",\"error_components\":" + list_of(R"({"component_id":"c#"})", 3000) + "}]}",
       assembly_refusal},
      {kAssemble, "\"project\":{\"outputs\":[" + evidence_chain + "]}", assembly_refusal},
      {kAssemble, input_ids + "," + empty_outputs, assembly_refusal},
      {kLineage, input_ids + "," + empty_outputs, lineage_refusal},
  };
  for (const auto& c : cases) {
    // A refusal is the expected outcome, so the test looks at the raw outcome; answer() would
    // report the error as a failure. No partial result may come with it, which is why the response
    // must be empty.
    const auto outcome = run_kernel(kernel_request("E", c.operation, c.members).c_str());
    EXPECT_EQ(outcome.response, "") << c.members.substr(0, 120);
    // The exact refusal is compared, so a request turned away for another reason, such as its own
    // size, would not pass. The message is cut to 120 characters because these requests are very
    // long.
    EXPECT_EQ(outcome.error, c.error) << c.members.substr(0, 120);
  }
  // A thousand identical modules are one node and one edge per parameter.
  const json::Value modules = answer(kAssemble, "\"project\":{\"modules\":" + list_of(R"({"name":"m"})", 1000) +
                                                    "},\"configuration_resolution\":" + list_of(R"({"name":"p#"})", 1000));
  // The thousand modules share one node, so each of the 1000 parameters has one DERIVED_FROM edge
  // to the configuration and one CONFIGURES edge to that node: 1000 + 1000 = 2000. Edges for the
  // repeated modules have the same id and leave no second entry.
  EXPECT_EQ(modules.get("graph")->get("edges")->as_array().size(), 2000u);

  // Outputs of everyday shape, with a formula, dependencies, one source location and one error
  // component each. Their ids carry the index, so their nodes stay separate. The list shows that
  // the limit leaves room for a project of this size.
  const std::string outputs = list_of(
      R"({"output_id":"o#","name":"y#","formula":{"op":"Add","args":["x","z"]},"dependencies":["x","z"],"source_locations":[{"file":"a.py","begin_line":#}],"error_components":[{"component_id":"c","proof_status":"PROVEN"}]})",
      400);
  const json::Value many = answer(kAssemble, "\"project\":{\"modules\":[{\"name\":\"m\"}],\"outputs\":" + outputs +
                                                 ",\"proofs\":" + list_of(R"({"output_id":"o#"})", 400) + "}");
  // The 3 are the module, the environment and the configuration. Each output adds 5 nodes:
  // implementation, mathematics, algorithm, the claim from its proof and one error component. That
  // makes 2003. None of the outputs has a transformation trace, so no node is added for one.
  EXPECT_EQ(many.get("graph")->get("nodes")->as_array().size(), 3u + 400u * 5u);
}

// The environment lands four levels deeper in the answer than in the request,
// an output that is itself a record two levels deeper, and a dependency of
// the lineage one level deeper.
TEST(ProvenanceAssembly, RefusesAnswersTooDeepToReadBack) {
  // The limit applies to the result, and what surrounds a value counts towards it. Metadata sits
  // inside the result object, "graph", the "nodes" array and the node, which is 4 levels, so an
  // environment of 122 gives 126 and passes while 123 gives 127.
  const std::string too_deep = refused("provenance assembly result nests deeper than 126 levels");
  const struct {
    const char* operation;
    // Pairs of requests one level apart, the first just within the limit. An output that is a
    // record adds its own object: 121 + 1 + 4 = 126. A lineage dependency sits inside the result,
    // "transformations", the transformation, "field_mapping" and the list under the output's name,
    // so 121 + 5 = 126.
    std::string members;
    // An empty text means that the request must be answered. The refusals speak of the result,
    // which shows that the request itself was still read: a value can be shallow enough to come in
    // and yet too deep to go out.
    std::string error;
  } cases[] = {
      {kAssemble, "\"environment\":" + nested(122), ""},
      {kAssemble, "\"environment\":" + nested(123), too_deep},
      {kAssemble, "\"project\":{\"outputs\":[{\"rule_id\":\"r\",\"x\":" + nested(121) + "}]}", ""},
      {kAssemble, "\"project\":{\"outputs\":[{\"rule_id\":\"r\",\"x\":" + nested(122) + "}]}", too_deep},
      {kLineage, "\"project\":{\"outputs\":[{\"dependencies\":[" + nested(121) + "]}]}", ""},
      {kLineage, "\"project\":{\"outputs\":[{\"dependencies\":[" + nested(122) + "]}]}",
       refused("data lineage result nests deeper than 126 levels")},
  };
  for (const auto& c : cases) {
    const auto outcome = run_kernel(kernel_request("E", c.operation, c.members).c_str());
    EXPECT_EQ(outcome.error, c.error) << c.members;
    if (c.error.empty()) {
      // The result is wrapped in the response object, so the full text is deeper than the result
      // alone. Parsing it with the same reader shows that the permitted depth leaves room for that
      // wrapper, which is the purpose of refusing at this point.
      EXPECT_NO_THROW(json::parse(outcome.response)) << c.members;
    }
  }
}

// Random requests built from the members both operations read.
class RandomRequests {
 public:
  // Requests and member orders are drawn from the same engine, so a call to shuffled_text also
  // changes which requests follow. Someone reproducing a failing round has to repeat the earlier
  // calls in the same order, not just the seed.
  explicit RandomRequests(std::uint64_t seed) : random_(seed) {}

  // The outer lists are present in each request, though they may be empty; just the environment is
  // left out at times. The property test reaches for "project" and "modules" without testing for
  // them, so both have to stay unconditional. Members within the records are left to chance and
  // may have the wrong type.
  json::Value request() {
    json::Object project;
    // Each module gets a name from a running counter, so no two are equal. The property test
    // reverses the modules and expects another "graph_hash"; two identical modules would merge
    // into one node, and reversing them would change nothing.
    project.insert_or_assign("modules", list([this] {
      json::Object module = record({"path", "language", "source_hash"});
      module.insert_or_assign("name", "m" + std::to_string(next_module_++));
      return json::Value(std::move(module));
    }));
    // Besides the members that describe an output, the names "rule_id" and "provider_id" are
    // offered, so an output can be an evidence record itself. Such an output gets its ordinary
    // nodes and also one for the record, like the last whole-graph row above.
    project.insert_or_assign("outputs", list([this] {
      return json::Value(record({"output_id", "name", "implementation", "formula", "dependencies", "source_locations",
                                 "residual", "error_components", "rule_id", "provider_id", "x"}));
    }));
    project.insert_or_assign("proofs", list([this] { return json::Value(record({"output_id", "lean_status"})); }));
    // The three names other than the boundary draw from the same small set of texts as the outputs
    // do, so an artifact has a fair chance of matching an output by its symbol or its dataset
    // variable.
    project.insert_or_assign("artifacts", list([this] {
      return json::Value(record({"payload_symbol", "dataset_variable", "sink_id", "serialization_boundary"}));
    }));
    json::Object request;
    request.insert_or_assign("project", json::Value(std::move(project)));
    // Present in about half of the requests, so the empty default of an absent environment is met
    // as well. The value may be of any JSON type, including null, which the whole-graph rows show
    // to give a different node from an absent one.
    if (chance(2)) request.insert_or_assign("environment", value(1));
    // "sensitive" and "steps" are among the names so that redaction takes part in the laws below.
    // Hiding values must not depend on the order in which an object's members are read.
    request.insert_or_assign("configuration_resolution",
                             list([this] { return json::Value(record({"name", "value", "sensitive", "steps"})); }));
    request.insert_or_assign("input_artifacts",
                             list([this] { return json::Value(record({"artifact_id", "location", "schema"})); }));
    request.insert_or_assign("dependencies", list([this] { return json::Value(record({"name", "version"})); }));
    return request;
  }

  // The value's text with every object's members in a random order.
  std::string shuffled_text(const json::Value& value) {
    // Array elements keep their order and the shuffling goes on inside them. The order of a list
    // carries meaning, as it decides the order of nodes and with it the "graph_hash", so shuffling
    // it would produce a different request and not another spelling of the same one.
    if (const json::Array* items = value.if_array()) {
      std::string text = "[";
      for (std::size_t i = 0; i < items->size(); ++i) text += (i ? "," : "") + shuffled_text((*items)[i]);
      return text + "]";
    }
    const json::Object* object = value.if_object();
    // Strings, numbers, booleans and null have a single compact form and are written as they are,
    // which ends the recursion.
    if (object == nullptr) return json::to_compact(value);
    // Pointers are shuffled and not the members, so the value passed in stays unchanged and can be
    // written again in another order. They remain valid because nothing alters the object before
    // this function returns.
    std::vector<const json::Member*> members;
    for (const json::Member& member : *object) members.push_back(&member);
    std::shuffle(members.begin(), members.end(), random_);
    std::string text = "{";
    for (const json::Member* member : members) {
      // The text starts as a lone "{", so a size above 1 means that a member has been written and
      // a comma is due. An empty object comes out as "{}".
      if (text.size() > 1) text += ',';
      // The key goes through json::quote so that a quote mark or a control character in it would
      // be escaped. The value is shuffled in turn, which puts members in random order at every
      // depth.
      text += json::quote(member->key.view()) + ":" + shuffled_text(member->value);
    }
    return text + "}";
  }

 private:
  // True once in one_in draws on average, so chance(2) is an even choice. The argument must be
  // positive, since it is used as a divisor.
  bool chance(int one_in) { return random_() % static_cast<unsigned>(one_in) == 0; }

  // Takes a function that makes one element, so the same code serves modules, outputs and the
  // other lists. The function is called once per element and draws anew each time; the length is 0
  // to 3, which lets empty lists occur often.
  template <class Make>
  json::Value list(Make make) {
    json::Array items;
    const int count = static_cast<int>(random_() % 4);
    for (int i = 0; i < count; ++i) items.push_back(make());
    return json::Value(std::move(items));
  }

  // Each offered name is included with even odds. A chosen member is a short text half of the
  // time, which makes ids and names likely to match across lists, and otherwise an arbitrary
  // value, which tests members of an unexpected type.
  json::Object record(std::initializer_list<const char*> names) {
    json::Object object;
    for (const char* name : names) {
      // Values here start at depth 2. Containers are possible at depths 2, 3 and 4 and end at 5,
      // so a member can hold up to three containers inside one another; the environment starts at
      // 1 and can have four.
      if (chance(2)) object.insert_or_assign(name, chance(2) ? text() : value(2));
    }
    return object;
  }

  json::Value text() {
    // A small set, so that separate records often agree: "y" and "o" can serve as a name in one
    // place and a reference in another. "output" is also the default name, "LEAN_KERNEL_VERIFIED"
    // gives a claim its authority when it is a proof's status, and the empty text covers a member
    // that is present but blank.
    static constexpr const char* kTexts[] = {"y", "o", "output", "EXACT_EQUALITY", "LEAN_KERNEL_VERIFIED", "", "r1"};
    return json::Value(kTexts[random_() % std::size(kTexts)]);
  }

  json::Value value(int depth) {
    // Names that the operations look for inside an output at any depth, such as those which make
    // an object an evidence record or give source spans, and names whose values are hidden. With
    // "x" as a plain one among them, random nesting produces records inside records without being
    // told to.
    static constexpr const char* kKeys[] = {
        "name", "output_id", "source_span", "source_spans", "provider_id", "rule_id", "reference_contract",
        "relation_kind", "proof_obligations", "status", "op", "kind", "obligation_id", "callable", "value",
        "sensitive", "api_key", "password", "transformation_trace", "component_id", "file", "fields", "x"};
    const unsigned pick = static_cast<unsigned>(random_() % 10);
    // Of ten equally likely picks, 0 to 2 give a plain value, 3 and 4 an array and the other five
    // an object. Past depth 4 a plain value is forced, and this is what ends the recursion.
    if (depth > 4 || pick < 3) {
      // Null, a boolean and a small number have one chance in five each, and a text has two,
      // because texts are what the operations read as names, ids and statuses.
      switch (random_() % 5) {
        case 0: return json::Value();
        case 1: return json::Value(chance(2));
        case 2: return json::Value(static_cast<int>(random_() % 3));
        default: return text();
      }
    }
    if (pick < 5) {
      json::Array items;
      for (unsigned i = 0, n = static_cast<unsigned>(random_() % 4); i < n; ++i) items.push_back(value(depth + 1));
      return json::Value(std::move(items));
    }
    json::Object object;
    // Up to four members. A key drawn twice replaces the earlier value, so the object may end up
    // with fewer members but never has a repeated key, which keeps the shuffled texts of one value
    // equivalent.
    for (unsigned i = 0, n = static_cast<unsigned>(random_() % 5); i < n; ++i) {
      object.insert_or_assign(kKeys[random_() % std::size(kKeys)], value(depth + 1));
    }
    return json::Value(std::move(object));
  }

  // Shared by the generator methods and by the shuffling, and advanced by each draw. None of them
  // can therefore be const.
  std::mt19937_64 random_;
  // Counts on over the whole life of the generator and is not reset for a new request, so module
  // names are unique across requests too.
  int next_module_ = 0;
};

// Members in another order give the identical text; every edge joins two
// nodes of the graph; reordering the modules moves "graph_hash" but no
// node_id.
TEST(ProvenanceProperties, LawsOfEveryAnswer) {
  // One generator serves all rounds, so each round continues the sequence of the last and sees a
  // new request.
  RandomRequests requests(20261215);
  for (int i = 0; i < quorlin::testing::property_rounds(300); ++i) {
    const json::Value request = requests.request();
    // The first text is shuffled as well, so both sides of the comparison below are random orders,
    // and neither is the sorted one that compact text would give.
    const std::string members = members_of(requests.shuffled_text(request));
    for (const char* operation : {kAssemble, kLineage}) {
      const auto outcome = run_kernel(kernel_request("E", operation, members).c_str());
      // Random requests have members of the wrong type in many places and must still be answered,
      // so this also checks that odd types are tolerated and not refused. It is fatal since an
      // empty response would leave nothing to compare.
      ASSERT_EQ(outcome.error, "") << members;
      const std::string reordered = members_of(requests.shuffled_text(request));
      // Whole response texts are compared. An id or a hash taken over members in the order
      // received, or output written in that order, would make the two differ.
      EXPECT_EQ(run_kernel(kernel_request("E", operation, reordered).c_str()).response, outcome.response) << members;
    }

    const json::Value result = answer(kAssemble, members);
    const json::Value& graph = *result.get("graph");
    // Gathered as a set, which serves two checks: looking up the ends of the edges here, and
    // comparing with the reversed request below, where the same ids are expected in another order.
    std::set<std::string> node_ids;
    for (const json::Value& node : graph.get("nodes")->as_array()) node_ids.insert(node.get("node_id")->as_string());
    for (const json::Value& edge : graph.get("edges")->as_array()) {
      // The graph accepts an edge to an unknown node, as the direct test above shows, so this law
      // holds only if the assembly adds both ends itself.
      EXPECT_TRUE(node_ids.count(edge.get("source")->as_string()) && node_ids.count(edge.get("target")->as_string()))
          << members;
    }
    // These requests bring no diagnostics, whatever the types of their members, so the list is
    // present and empty in each answer.
    EXPECT_EQ(json::to_compact(*graph.get("diagnostics")), "[]");

    // A copy, so that the reversal doesn't touch the request. The reference taken next leads into
    // this copy, and the change made through it shows when the copy is written out below.
    json::Value reversed = request;
    json::Array& modules = reversed.as_object().find("project")->as_object().find("modules")->as_array();
    // Reversing no modules or a single one gives the same request, and then the "graph_hash" would
    // rightly stay equal and the last check would fail. Such rounds end here, after the other laws
    // have been checked.
    if (modules.size() < 2) continue;
    std::reverse(modules.begin(), modules.end());
    // Written in compact form and not shuffled. The member order has just been shown to have no
    // effect, so the order of the modules is the one difference that can matter.
    const json::Value moved = answer(kAssemble, members_of(json::to_compact(reversed)));
    std::set<std::string> moved_ids;
    for (const json::Value& node : moved.get("graph")->get("nodes")->as_array()) {
      moved_ids.insert(node.get("node_id")->as_string());
    }
    // Ids are built from a node's own content and not from its position, so the same nodes have to
    // appear after the reversal, with none added and none lost.
    EXPECT_EQ(moved_ids, node_ids) << members;
    // The hash covers the nodes in their order, and modules have distinct names, so the reversed
    // list must change it. A hash taken over sorted nodes would fail here, even though the two
    // graphs hold the same nodes.
    EXPECT_NE(json::to_compact(*moved.get("graph")->get("graph_hash")), json::to_compact(*graph.get("graph_hash")))
        << members;
  }
}

}  // namespace
}  // namespace quorlin::lineage
