// Audit bundles: the C interface's text form, the kernel's AUDIT_BUNDLE value
// form, their common digest and its integrity check; and the kernel's
// PROJECT_AUDIT_BUNDLE.
#include <gtest/gtest.h>

#include <string>

#include "bundle/audit_bundle.h"
#include "digest/digest.h"
#include "json/text.h"
#include "kernel_harness.h"
#include "quorlin.h"
#include "result_harness.h"

namespace quorlin::bundle {
namespace {

using testing::kernel_request;
using testing::kernel_response;
using testing::recomputed_digest;
using testing::refused;
using testing::run_kernel;
using testing::take;

// A verified pair and its JSON text, shared by the bundle tests.
class BundleTest : public ::testing::Test {
 protected:
  // GoogleTest runs this before each BundleTest case, so the cases share no handles. The context
  // must come first, because the formulas and the pair result are made through it.
  void SetUp() override {
    context_ = qz_context_create();
    theory_ = qz_formula_from_tex(context_, "x+y");
    implementation_ = qz_formula_from_tex(context_, "y-x");
    result_ = qz_verify_pair(context_, theory_, implementation_);
    // Kept as exact text because it is used twice: spliced byte for byte into the expected C text,
    // and sent as "result" in kernel requests.
    result_json_ = take(qz_result_to_json(result_));
  }
  // Runs even when a case stops at a failed ASSERT. Handles go in reverse order of use: the
  // result, then the two formulas, and the context they were made with last.
  void TearDown() override {
    qz_result_free(result_);
    qz_formula_free(theory_);
    qz_formula_free(implementation_);
    qz_context_free(context_);
  }
  // Reads the context's stored error text. It is "" when nothing has failed, which the cases use
  // to show that a call succeeded.
  std::string last_error() { return take(qz_context_last_error(context_)); }

  QZ_Context* context_ = nullptr;
  QZ_Formula* theory_ = nullptr;
  QZ_Formula* implementation_ = nullptr;
  QZ_Result* result_ = nullptr;
  std::string result_json_;
};

// The value must be an object holding a "payload_hash" string: get returns a pointer, dereferenced
// here without a test. It serves both bundle forms and the project result, which keep the digest
// under the same key.
std::string payload_hash_of(const json::Value& value) { return value.get("payload_hash")->as_string(); }

TEST_F(BundleTest, TextFormInDeclaredOrderAndKernelValueFormShareTheDigest) {
  // The environment goes in with "os" before "cc" and is expected back with "cc" first: keys
  // inside a section are sorted, while the bundle's own members keep their declared order.
  std::string text = take(qz_result_to_audit_bundle_json(context_, result_, R"({"file":"a.c","line":3})",
                                                         R"({"os":"linux","cc":"gcc"})", "[1,2]"));
  json::Value parsed = json::parse(text);
  // The digest is read from the output and spliced into the expected text below, so that
  // comparison proves the layout alone. The digest itself is checked by recomputed_digest.
  std::string hash = payload_hash_of(parsed);
  // A SHA-256 digest is 32 bytes, written as 64 hex digits.
  EXPECT_EQ(hash.size(), 64u);
  EXPECT_EQ(text, R"({"schema_version":"1.0","result":)" + result_json_ +
                      R"(,"source_context":{"file":"a.c","line":3},"environment":{"cc":"gcc","os":"linux"},)"
                      R"("artifact_lineage":[1,2],"data_schema":{},"provider_decisions":[],)"
                      R"("generation_decisions":[],"structural_normalization":{},"structural_isomorphism":{},)"
                      R"("ignored_representation_differences":[],"reconstruction":null,"payload_hash":")" +
                      hash + R"("})");
  // A checker rebuilds the sorted form; the declared-order text does not give
  // the digest.
  EXPECT_EQ(recomputed_digest(text), hash);
  // Cuts the text before the hash member and closes the object again, leaving the same bundle in
  // declared order without its hash. Its plain SHA-256 must differ, or the check above would not
  // show that sorting matters.
  std::string without_hash = text.substr(0, text.find(R"(,"payload_hash")")) + "}";
  EXPECT_NE(digest::sha256_hex(without_hash), hash);

  // The kernel seals the same result read back from its JSON, with the same
  // three sections given in another key order, the six others left out.
  std::string request = kernel_request(
      "F", "AUDIT_BUNDLE",
      R"("result":)" + result_json_ +
          R"(,"environment":{"os":"linux","cc":"gcc"},"source_context":{"line":3,"file":"a.c"},"artifact_lineage":[1,2])");
  testing::KernelOutcome outcome = run_kernel(request.c_str());
  ASSERT_EQ(outcome.error, "");
  // The kernel's response has sorted keys at all depths, but result_json_ is in declared order.
  // Parsing it and writing it compactly gives the sorted form expected under "result".
  json::Value sorted_result = json::parse(result_json_);
  // The hash spliced in here came from the C interface's text, so equality shows both routes seal
  // one digest although their texts differ in member order and the request left six sections out.
  EXPECT_EQ(outcome.response,
            kernel_response("F", "AUDIT_BUNDLE",
                            R"({"artifact_lineage":[1,2],"data_schema":{},"environment":{"cc":"gcc","os":"linux"},)"
                            R"("generation_decisions":[],"ignored_representation_differences":[],)"
                            R"("payload_hash":")" + hash +
                                R"(","provider_decisions":[],"reconstruction":null,"result":)" +
                                json::to_compact(sorted_result) +
                                R"(,"schema_version":"1.0","source_context":{"file":"a.c","line":3},)"
                                R"("structural_isomorphism":{},"structural_normalization":{}})"));
}

TEST_F(BundleTest, CInterfaceSectionTextsAndFailures) {
  // NULL texts are empty objects; all three NULL equals three "{}".
  std::string defaults = take(qz_result_to_audit_bundle_json(context_, result_, nullptr, nullptr, nullptr));
  // With no text given, "artifact_lineage" becomes {} as well, not [], though callers may pass a
  // list there as the previous case does.
  EXPECT_EQ(defaults, take(qz_result_to_audit_bundle_json(context_, result_, "{}", "{}", "{}")));
  EXPECT_NE(defaults.find(R"(,"source_context":{},"environment":{},"artifact_lineage":{},)"), std::string::npos);
  EXPECT_EQ(last_error(), "");

  // A null result is reported as "INVALID_ARGUMENT", without the QZ_STATUS_ prefix that the
  // undecodable text below produces. The two strings are distinct and callers may compare them.
  EXPECT_EQ(qz_result_to_audit_bundle_json(context_, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(last_error(), "INVALID_ARGUMENT");
  // The byte 0xff cannot occur in UTF-8, so this text fails before JSON parsing, and the message
  // carries no line or column.
  EXPECT_EQ(qz_result_to_audit_bundle_json(context_, result_, "{}", "\xff", nullptr), nullptr);
  EXPECT_EQ(last_error(), "QZ_STATUS_INVALID_ARGUMENT");
  // The first failure ends the call: the broken third text is never read.
  EXPECT_EQ(qz_result_to_audit_bundle_json(context_, result_, "{}", "{", "\xff"), nullptr);
  // Had the third text been looked at first, the error would be QZ_STATUS_INVALID_ARGUMENT, as for
  // the same byte above. The JSON message proves that the second text was parsed before the third
  // was touched.
  EXPECT_EQ(last_error(), "INVALID_JSON: EOF while parsing an object at line 1 column 1");
  EXPECT_EQ(qz_result_to_audit_bundle_json(context_, result_, "1 2", nullptr, nullptr), nullptr);
  // "1" is already a complete JSON value, so the parser stops at the "2", which is the third
  // character.
  EXPECT_EQ(last_error(), "INVALID_JSON: trailing characters at line 1 column 3");
  // A NULL context: still NULL, nothing stored anywhere.
  EXPECT_EQ(qz_result_to_audit_bundle_json(nullptr, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(BundleTest, EnvironmentNullAndAbsentHashDifferently) {
  // Seals the fixture's result with extra request members appended as raw text, so a non-empty
  // argument must begin with a comma. A response without "result" yields a null value. The copy is
  // made while the parsed temporary is still alive.
  auto bundle_for = [this](const std::string& sections) {
    std::string request = kernel_request("F", "AUDIT_BUNDLE", R"("result":)" + result_json_ + sections);
    testing::KernelOutcome outcome = run_kernel(request.c_str());
    EXPECT_EQ(outcome.error, "") << sections;
    return json::parse(outcome.response).get("result") ? *json::parse(outcome.response).get("result")
                                                        : json::Value();
  };
  // Three spellings of the environment: left out, null and {}. Leaving it out means {}, so the
  // first and third must agree, while null is kept as a value of its own and sealed as such.
  json::Value absent = bundle_for("");
  json::Value null_environment = bundle_for(R"(,"environment":null)");
  json::Value empty_environment = bundle_for(R"(,"environment":{})");
  EXPECT_EQ(*absent.get("environment"), json::Value(json::Object()));
  EXPECT_TRUE(null_environment.get("environment")->is_null());
  EXPECT_NE(payload_hash_of(absent), payload_hash_of(null_environment));
  EXPECT_EQ(payload_hash_of(absent), payload_hash_of(empty_environment));
  // Absent sections take their defaults: the C interface's bundle with no
  // texts carries the same digest.
  std::string defaults = take(qz_result_to_audit_bundle_json(context_, result_, nullptr, nullptr, nullptr));
  // The C call got null pointers and the kernel request had no sections at all. Equal digests mean
  // both fill in the same default for each section, including those the C call has no parameter
  // for.
  EXPECT_EQ(payload_hash_of(json::parse(defaults)), payload_hash_of(absent));
  // Every section is copied whatever its kind; each changes the digest.
  const char* sections[] = {"source_context",           "environment",           "artifact_lineage",
                            "data_schema",              "provider_decisions",    "generation_decisions",
                            "structural_normalization", "structural_isomorphism", "ignored_representation_differences"};
  // The loop covers the bundle members a request may supply besides "result". The schema version,
  // "reconstruction" and the hash are not in the list.
  for (const char* section : sections) {
    // Builds for example ,"data_schema":"given". A plain string is used because it is neither the
    // object nor the list that the defaults have, which shows that no section insists on a kind.
    json::Value bundle = bundle_for(std::string(R"(,")") + section + R"(":"given")");
    EXPECT_EQ(*bundle.get(section), json::Value("given")) << section;
    EXPECT_NE(payload_hash_of(bundle), payload_hash_of(absent)) << section;
    // The rebuilt text is sorted throughout, unlike the C interface's text, and recomputed_digest
    // must give the stored hash for it too.
    std::string rebuilt = json::to_compact(bundle);
    EXPECT_EQ(recomputed_digest(rebuilt), payload_hash_of(bundle)) << section;
  }
}

// The environment's secrets are hidden as the provenance graph hides them,
// before the bundle is sealed: its digest is that of the redacted text, the
// same as for a caller who wrote "<redacted>" there, and the C interface's
// bundle seals the same environment under the same digest.
TEST_F(BundleTest, EnvironmentSecretsAreRedactedBeforeSealing) {
  struct Row {
    // Sent as raw JSON text, in whatever key order the row is written.
    const char* environment;
    // Must be compact with sorted keys, since it is compared with to_compact output and also
    // searched for in the C text. It is sent back as an input as well.
    const char* sealed;
  };
  // The rows also pin what must stay visible: "max_tokens" keeps its 5 although its name contains
  // "token", and "port" stays beside a hidden "db_url". List order is kept while the keys inside
  // each record are sorted. A bare string or null passes through unchanged.
  const Row rows[] = {
      {R"({"DB_PASSWORD":"hunter2-Zq81x"})", R"({"DB_PASSWORD":"<redacted>"})"},
      // At any depth; null stays null; other members are copied.
      {R"({"PATH":"/usr/bin","nested":[{"apiKey":"k1","note":"n"}],"token":null,"max_tokens":5})",
       R"({"PATH":"/usr/bin","max_tokens":5,"nested":[{"apiKey":"<redacted>","note":"n"}],"token":null})"},
      // Records marked sensitive, or named like a credential, hide their values.
      {R"([{"name":"db","value":"hunter2-Zq81x","sensitive":true},{"name":"CI_TOKEN","value":"t","steps":[{"value":"u"}]},{"name":"host","value":"h"}])",
       R"([{"name":"db","sensitive":true,"value":"<redacted>"},{"name":"CI_TOKEN","steps":[{"value":"<redacted>"}],"value":"<redacted>"},{"name":"host","value":"h"}])"},
      {R"({"conn":{"db_url":"postgres://u:hunter2@h/db","port":5432}})",
       R"({"conn":{"db_url":"<redacted>","port":5432}})"},
      {R"("E")", R"("E")"},
      {"null", "null"},
  };
  // Seals the fixture's result with the given environment and returns a copy of the bundle. The
  // response must hold "result", because the pointer is dereferenced directly.
  auto kernel_bundle = [this](const std::string& environment) {
    std::string request =
        kernel_request("F", "AUDIT_BUNDLE", R"("result":)" + result_json_ + R"(,"environment":)" + environment);
    testing::KernelOutcome outcome = run_kernel(request.c_str());
    EXPECT_EQ(outcome.error, "") << environment;
    return *json::parse(outcome.response).get("result");
  };
  for (const Row& row : rows) {
    json::Value bundle = kernel_bundle(row.environment);
    EXPECT_EQ(json::to_compact(*bundle.get("environment")), row.sealed) << row.environment;
    // Sending the redacted text back must give the same digest. This holds only if redaction
    // leaves "<redacted>" as it is and happens before hashing; a digest over the original value
    // would differ.
    EXPECT_EQ(payload_hash_of(bundle), payload_hash_of(kernel_bundle(row.sealed))) << row.environment;
    EXPECT_EQ(recomputed_digest(json::to_compact(bundle)), payload_hash_of(bundle)) << row.environment;

    std::string text = take(qz_result_to_audit_bundle_json(context_, result_, nullptr, row.environment, nullptr));
    json::Value exported = json::parse(text);
    EXPECT_EQ(json::to_compact(*exported.get("environment")), row.sealed) << row.environment;
    // Searches the raw text, not the parsed value, so the section's exact bytes are checked. The
    // comma on each side pins it as a complete member between two others.
    EXPECT_NE(text.find(std::string(R"(,"environment":)") + row.sealed + ","), std::string::npos) << text;
    EXPECT_EQ(recomputed_digest(text), payload_hash_of(exported)) << row.environment;
    // The same round trip through the C interface: an environment that is already redacted must
    // seal to the digest obtained from the unredacted one.
    EXPECT_EQ(payload_hash_of(exported),
              payload_hash_of(json::parse(take(
                  qz_result_to_audit_bundle_json(context_, result_, nullptr, row.sealed, nullptr)))))
        << row.environment;
  }
}

TEST_F(BundleTest, KernelRequestFailures) {
  // Each row gives the request members, an empty expected response and the error text. A missing
  // "result" is refused by the request check, while a null one gets as far as decoding and fails
  // on its type. The last row has all the members the third one lacked, so its failure comes from
  // inside the nested reconstruction, where a chain entry has no "kind".
  const testing::KernelCase cases[] = {
      {R"("environment":{})", "", refused("kernel request missing result")},
      {R"("result":null)", "", "invalid JSON: invalid type: null, expected struct VerificationResult"},
      {R"("result":{"schema_version":"1.0","status":"S","relation":"R"})", "", "invalid JSON: missing field `tex`"},
      {R"("result":{"schema_version":"1.0","status":"S","relation":"R","tex":"","reconstruction":{"schema_version":"1.0","status":"EXACT","original_theory":1,"relation_chain":[{}]}})",
       "", "invalid JSON: missing field `kind`"},
  };
  for (const testing::KernelCase& c : cases) testing::expect_kernel("F", "AUDIT_BUNDLE", c);
}

TEST(AuditBundle, ReconstructionStaysInsideTheResult) {
  // The smallest result used here that carries a reconstruction of its own: the four members the
  // decoder needs plus a nested object.
  std::string result_text =
      R"({"schema_version":"1.0","status":"S","relation":"R","tex":"",)"
      R"("reconstruction":{"schema_version":"1.0","status":"SAMPLING_RECONSTRUCTED","original_theory":1}})";
  std::string request = kernel_request("F", "AUDIT_BUNDLE", R"("result":)" + result_text);
  testing::KernelOutcome outcome = run_kernel(request.c_str());
  json::Value bundle = *json::parse(outcome.response).get("result");
  // The bundle has its own "reconstruction" member beside the result's. It stays null even though
  // the result carries one, so a reader must look inside "result" for it.
  EXPECT_TRUE(bundle.get("reconstruction")->is_null());
  EXPECT_EQ(*bundle.get("result")->get("reconstruction")->get("status"), json::Value("SAMPLING_RECONSTRUCTED"));

  // The text form writes the result's reconstruction in its declared order.
  api::VerificationResult result = json::decode<api::VerificationResult>(json::parse(result_text));
  // The three empty objects are the source context, environment and lineage. They equal the
  // defaults the kernel request took, so the digests can be compared below.
  std::string text = to_audit_bundle(result, json::Object(), json::Object(), json::Object()).to_json();
  EXPECT_NE(text.find(R"("reconstruction":{"schema_version":"1.0","status":"SAMPLING_RECONSTRUCTED","original_theory":1,)"),
            std::string::npos);
  // Being directly followed by "payload_hash", this match is the bundle's own member and not the
  // one nested in the result.
  EXPECT_NE(text.find(R"("reconstruction":null,"payload_hash")"), std::string::npos);
  // The digest of the C++ text equals the one the kernel sealed, so decoding the result and
  // writing it again loses nothing that is hashed.
  EXPECT_EQ(recomputed_digest(text), payload_hash_of(bundle));
}

TEST(AuditBundle, TamperingIsDetected) {
  api::VerificationResult result = json::decode<api::VerificationResult>(
      json::parse(R"({"schema_version":"1.0","status":"EXACT_EQUALITY","relation":"EXACT_EQUALITY","tex":"x"})"));
  // The environment is null on purpose: replacing it with {} further down is then a real change of
  // value. The source context is written with "b" before "a" for the key order check at the end.
  AuditBundle bundle = to_audit_bundle(result, json::parse(R"({"b":1,"a":2})"), json::Value(), json::Array());
  EXPECT_NO_THROW(bundle.verify_integrity());
  std::string written = bundle.to_json();
  EXPECT_EQ(recomputed_digest(written), bundle.payload_hash);

  // The written text, or the failure's display text.
  auto mismatch = [](const AuditBundle& changed) {
    // to_json checks the stored digest against the current members before it writes, so an altered
    // bundle throws here and no text comes out. Returning either outcome as a string lets one
    // comparison cover both.
    try {
      return changed.to_json();
    } catch (const QuorlinError& error) {
      return error.display();
    }
  };
  const std::string expected = refused("AUDIT_BUNDLE_HASH_MISMATCH");
  // Each alteration starts from a fresh copy of the sealed bundle. Without that, an earlier change
  // would still cause the mismatch and hide a member that the digest does not cover.
  AuditBundle changed = bundle;
  changed.result.status = "DIVERGED";
  EXPECT_EQ(mismatch(changed), expected);
  changed = bundle;
  // The result was decoded without evidence, so this grows an empty list by one element: nested
  // lists are covered by the digest, not just the status strings.
  changed.result.evidence.push_back(json::Value(1));
  EXPECT_EQ(mismatch(changed), expected);
  changed = bundle;
  changed.sections.environment = json::Object();
  EXPECT_EQ(mismatch(changed), expected);
  changed = bundle;
  // The member was null, and false must not count as the same value.
  changed.reconstruction = json::Value(false);
  EXPECT_EQ(mismatch(changed), expected);
  changed = bundle;
  changed.schema_version = "1.1";
  EXPECT_EQ(mismatch(changed), expected);
  changed = bundle;
  // Keeps the first 63 of 64 digits, so a matching prefix is not accepted in place of the full
  // digest.
  changed.payload_hash = bundle.payload_hash.substr(0, 63);
  EXPECT_EQ(mismatch(changed), expected);
  changed = bundle;
  // Picks a digit sure to differ: '0' becomes '1' and anything else becomes '0'. The hash keeps
  // its length and stays valid hex, so the comparison of contents is what must catch it.
  changed.payload_hash[0] = changed.payload_hash[0] == '0' ? '1' : '0';
  EXPECT_EQ(mismatch(changed), expected);
  // The same section written in another key order is the same value.
  changed = bundle;
  changed.sections.source_context = json::parse(R"({"a":2,"b":1})");
  // Not merely accepted: the output is byte for byte the earlier text, since keys are sorted on
  // writing.
  EXPECT_EQ(mismatch(changed), written);
  // The result passed in is unchanged; the bundle holds its own copy.
  EXPECT_EQ(result.status, "EXACT_EQUALITY");
}

// ---------------------------------------------------------------------------
// PROJECT_AUDIT_BUNDLE.

// The kernel result of a PROJECT_AUDIT_BUNDLE request, or the error text.
std::string project_bundle(const std::string& members) {
  // Returning the error text in place of the result lets a case compare refusals and results with
  // the same EXPECT_EQ.
  std::string request = kernel_request("F", "PROJECT_AUDIT_BUNDLE", members);
  testing::KernelOutcome outcome = run_kernel(request.c_str());
  if (!outcome.error.empty()) return outcome.error;
  return json::to_compact(*json::parse(outcome.response).get("result"));
}

// The whole result for a payload's compact text.
std::string sealed(const std::string& payload) {
  // The payload must already be compact with sorted keys, because its bytes are hashed exactly as
  // given. A payload in another key order would produce an expectation the kernel never meets.
  return R"({"integrity_status":"AUDIT_BUNDLE_INTEGRITY_VERIFIED","payload":)" + payload +
         R"(,"payload_hash":")" + digest::sha256_hex(payload) + R"("})";
}

// The payload of a project that supplies nothing. Members gathered with one entry per output, such
// as "theory" or "range", are empty lists; those copied from a single source are null. The schema
// version is the one fixed value. Keys are in sorted order because sealed hashes this text
// directly.
constexpr const char* kNullPayload =
    R"({"artifact_fingerprints":null,"assumptions":[],"claims":null,"configuration_provenance":null,)"
    R"("debugger":null,"dependency_provenance":null,"environment_provenance":null,"error":[],"evidence":null,)"
    R"("generation_decision":null,"implementation":[],"input_provenance":null,"lineage":null,)"
    R"("mathematical_ir":[],"proof_obligations":[],"provenance":null,"provider":null,"range":[],)"
    R"("reconstruction":null,"relation":[],"root_cause":null,"schema":null,"schema_version":"1.0",)"
    R"("status":null,"structural_normalization":null,"structural_witness":null,"theory":[]})";

TEST(ProjectAuditBundle, ProjectNullAndMissingProject) {
  EXPECT_EQ(project_bundle(R"("project":null)"), sealed(kNullPayload));
  // A project of any kind is accepted; one that is no object has no members.
  EXPECT_EQ(project_bundle(R"("project":[{"outputs":[1]}])"), sealed(kNullPayload));
  // Outputs given as an object instead of a list contribute no entries, even though the object
  // holds something shaped like an output.
  EXPECT_EQ(project_bundle(R"("project":{"outputs":{"o":{"theory":1}}})"), sealed(kNullPayload));
  // A null project is accepted but a missing one is refused: the key itself is required.
  EXPECT_EQ(project_bundle(R"("outputs":[])"), refused("project required"));
}

TEST(ProjectAuditBundle, EveryPayloadMemberFromItsSource) {
  // The source values are distinct, so a member filled from the wrong place shows up. The four
  // outputs are the edge cases in turn: one complete, one with just a theory, one with explicit
  // nulls, and the number 7, which has no members at all.
  std::string members =
      R"("project":{"end_to_end_status":"END_TO_END_UNRESOLVED","end_to_end_claims":[{"c":1}],)"
      R"("proofs":["p"],"dependencies":{"d":1},"artifacts":["a"],"unknown":"not carried",)"
      R"("provenance":{"data_lineage":"L","output_schemas":"S","selected_providers":"P","input_artifacts":"I",)"
      R"("configuration_resolution":"C","environment":"E","other":1},)"
      R"("outputs":[{"theory":"t0","implementation":"i0","formula":"f0",)"
      R"("end_to_end_claim":{"verification_matrix":["m0"],"assumptions":["a0"],"status":"x"},)"
      R"("total_error_bound":0.5,"true_value_enclosure":[0,1],"remaining_obligations":["r0"]},)"
      R"({"theory":"t1"},)"
      R"({"end_to_end_claim":{"verification_matrix":null,"assumptions":null},"remaining_obligations":null,"formula":null},)"
      R"(7]},)"
      R"("debugger":{"root_causes":["rc"],"status":"S"},"generation_decisions":"G","structural_normalization":"N",)"
      R"("structural_isomorphism":"W","reconstruction":"R","unknown":"not carried")";
  // Per-output lists keep one entry for each of the four outputs, so positions line up across
  // members. Plain members give null when absent. List members tell absent from null:
  // "assumptions" is [["a0"],[],null,[]], where the second and fourth outputs have no claim and
  // the third says null. The project's "unknown" is dropped, but "other" survives because
  // "provenance" is carried whole.
  std::string payload =
      R"({"artifact_fingerprints":["a"],"assumptions":[["a0"],[],null,[]],"claims":[{"c":1}],)"
      R"("configuration_provenance":"C","debugger":{"root_causes":["rc"],"status":"S"},)"
      R"("dependency_provenance":{"d":1},"environment_provenance":"E","error":[0.5,null,null,null],)"
      R"("evidence":["p"],"generation_decision":"G","implementation":["i0",null,null,null],)"
      R"("input_provenance":"I","lineage":"L","mathematical_ir":["f0",null,null,null],)"
      R"("proof_obligations":[["r0"],[],null,[]],)"
      R"("provenance":{"configuration_resolution":"C","data_lineage":"L","environment":"E","input_artifacts":"I",)"
      R"("other":1,"output_schemas":"S","selected_providers":"P"},"provider":"P",)"
      R"("range":[[0,1],null,null,null],"reconstruction":"R","relation":[["m0"],[],null,[]],"root_cause":["rc"],)"
      R"("schema":"S","schema_version":"1.0","status":"END_TO_END_UNRESOLVED","structural_normalization":"N",)"
      R"("structural_witness":"W","theory":["t0","t1",null,null]})";
  EXPECT_EQ(project_bundle(members), sealed(payload));
}

// The project's environment and configuration resolution are redacted as
// the provenance graph redacts them, under "provenance" and on their own,
// before the payload is digested.
TEST(ProjectAuditBundle, ProvenanceSecretsAreRedactedBeforeSealing) {
  // Both texts are complete provenance objects, not single sections, because the payload shows the
  // same sections in two places.
  struct Row {
    const char* provenance;
    const char* sealed;  // the payload's "provenance"
  };
  // Each row must hold both "configuration_resolution" and "environment", since the loop
  // dereferences them without a test. "input_artifacts" may be left out.
  const Row rows[] = {
      {R"({"environment":{"DB_PASSWORD":"hunter2-Zq81x"},)"
       R"("configuration_resolution":[{"name":"db","value":"hunter2-Zq81x","sensitive":true}]})",
       R"({"configuration_resolution":[{"name":"db","sensitive":true,"value":"<redacted>"}],)"
       R"("environment":{"DB_PASSWORD":"<redacted>"}})"},
      // A parameter marked once hides every element of its name, and the
      // steps and resolved value of each; credential members inside shown
      // values are hidden; other sections are copied.
      {R"({"configuration_resolution":[{"name":"db","value":"a"},{"name":"db","value":"b","sensitive":true},)"
       R"({"name":"conn","resolved_value":{"host":"h","password":"p"},"steps":[{"source":"CLI_ARGUMENT","value":{"password":"q"}}]},)"
       R"({"name":"API_KEY","resolved_value":"k","steps":[{"value":"k"}]},{"name":"seed","value":7}],)"
       R"("environment":[{"name":"CI_TOKEN","value":"t"},{"name":"HOME","value":"/h"}],"input_artifacts":["I"]})",
       R"({"configuration_resolution":[{"name":"db","value":"<redacted>"},{"name":"db","sensitive":true,"value":"<redacted>"},)"
       R"({"name":"conn","resolved_value":{"host":"h","password":"<redacted>"},"steps":[{"source":"CLI_ARGUMENT","value":{"password":"<redacted>"}}]},)"
       R"({"name":"API_KEY","resolved_value":"<redacted>","steps":[{"value":"<redacted>"}]},{"name":"seed","value":7}],)"
       R"("environment":[{"name":"CI_TOKEN","value":"<redacted>"},{"name":"HOME","value":"/h"}],"input_artifacts":["I"]})"},
      // A resolution that is no list is still searched for secrets.
      {R"({"configuration_resolution":{"secret":"s","name":"PASSWORD","value":"v"},"environment":"E"})",
       R"({"configuration_resolution":{"name":"PASSWORD","secret":"<redacted>","value":"<redacted>"},"environment":"E"})"},
  };
  for (const Row& row : rows) {
    // The expected payload is built from the redacted provenance, starting from the all-null
    // payload. A secret surviving in either place would change the text and the digest.
    json::Value provenance = json::parse(row.sealed);
    json::Value payload = json::parse(kNullPayload);
    // insert_or_assign is needed because the null payload already has these keys; a plain insert
    // would leave the nulls in place.
    payload.as_object().insert_or_assign("provenance", provenance);
    payload.as_object().insert_or_assign("configuration_provenance",
                                         *provenance.get("configuration_resolution"));
    payload.as_object().insert_or_assign("environment_provenance", *provenance.get("environment"));
    // Just the second row has input artifacts. For the others "input_provenance" keeps its null.
    if (const json::Value* inputs = provenance.get("input_artifacts")) {
      payload.as_object().insert_or_assign("input_provenance", *inputs);
    }
    const std::string expected = sealed(json::to_compact(payload));
    EXPECT_EQ(project_bundle(std::string(R"("project":{"provenance":)") + row.provenance + "}"), expected)
        << row.provenance;
    // The digest is that of the redacted text.
    EXPECT_EQ(project_bundle(std::string(R"("project":{"provenance":)") + row.sealed + "}"), expected)
        << row.provenance;
  }
}

TEST(ProjectAuditBundle, DigestFollowsValuesNotKeyOrder) {
  // The first two requests differ in key order inside one theory; the third swaps the two outputs.
  // Objects are sorted before hashing but lists are not, so the first pair must be identical and
  // the swap must change the digest.
  std::string one = project_bundle(R"("project":{"outputs":[{"theory":{"a":1,"b":2}},{"theory":2}]})");
  std::string reordered = project_bundle(R"("project":{"outputs":[{"theory":{"b":2,"a":1}},{"theory":2}]})");
  std::string swapped = project_bundle(R"("project":{"outputs":[{"theory":2},{"theory":{"a":1,"b":2}}]})");
  EXPECT_EQ(one, reordered);
  EXPECT_NE(payload_hash_of(json::parse(one)), payload_hash_of(json::parse(swapped)));
  // Anyone can check it: the digest of the payload's compact sorted text.
  json::Value value = json::parse(one);
  // Parsing the result and writing the payload compactly restores the bytes that were hashed, so
  // the hash can be confirmed from the result alone.
  EXPECT_EQ(digest::sha256_hex(json::to_compact(*value.get("payload"))), payload_hash_of(value));
  // The debugger without root causes: carried whole, root_cause null.
  json::Value debugged = json::parse(project_bundle(R"("project":null,"debugger":[1])"));
  EXPECT_EQ(*debugged.get("payload")->get("debugger"), json::parse("[1]"));
  EXPECT_TRUE(debugged.get("payload")->get("root_cause")->is_null());
}

}  // namespace
}  // namespace quorlin::bundle
