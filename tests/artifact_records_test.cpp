// Artifact records: which artifacts carry an output, the serialization
// contract and its obligations, the record's status, and the digest of the
// written file, read safely and within a per-call bound.
#include "end_to_end/artifact_records.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "digest/digest.h"
#include "error/error.h"
#include "json/limits.h"
#include "json/pointer.h"
#include "json/text.h"
#include "kernel_harness.h"
#include "result_harness.h"

namespace quorlin::end_to_end {
namespace {

using testing::at;
using testing::budget_refusal;
using testing::refused;

// An empty regular file still counts as materialized and gets this digest, so an expected null
// hash means that the file was not read, never that it held nothing.
constexpr std::string_view kEmptyDigest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
constexpr std::string_view kAbcDigest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
// Of 200 MiB and 100 MiB of zero bytes, as sha256sum prints them.
constexpr std::string_view kZeros200MiBDigest = "72abf2ca8f36943ebe2e49ca3a51d409ca5f0bfcffab6c9d25643c17c32889da";
constexpr std::string_view kZeros100MiBDigest = "20492a4d0d84f8beb1767f6616229f85d44c2827b64bdbfb260ee12fa1109e0e";
// Typed off_t because the sizes built from it go to ftruncate: 300 * kMiB is 314,572,800 bytes.
constexpr off_t kMiB = 1024 * 1024;

// The records of the output named `name` in a project whose "artifacts" are
// given as JSON text, as compact JSON text.
std::string records_of(const std::string& artifacts, std::string_view name, std::string_view output = "{}") {
  const json::Value project = json::parse("{\"artifacts\":" + artifacts + "}");
  // The records object and the budget are built anew here, so each use of this helper stands for
  // one call: neither the digests of files already read nor the bytes counted so far carry over to
  // the next use.
  ArtifactRecords records(project);
  json::ResultBudget budget("project verification");
  return json::to_compact(records.records(name, json::parse(output), budget));
}

// The given members of every record, one object per record, as compact text.
std::string members_of(const std::string& records_text, const std::vector<std::string_view>& keys) {
  // The input must be the JSON text of an array of objects, which is what records_of returns and
  // what the claim's "artifact" member holds.
  const json::Value records = json::parse(records_text);
  json::Array projected;
  for (const json::Value& record : records.as_array()) {
    json::Object members;
    // The member is dereferenced unchecked, so a key must be present in every record; a member
    // holding null is fine. Callers give the keys in alphabetical order, the order in which the
    // expected texts spell them.
    for (std::string_view key : keys) members.insert_or_assign(json::String(key), *record.get(key));
    projected.emplace_back(std::move(members));
  }
  return json::to_compact(json::Value(std::move(projected)));
}

// A fresh directory under /tmp, removed with everything in it at the end.
class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    // mkdtemp writes the chosen name over the six X's, so the pattern has to be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/artifact-records-XXXXXX";
    // A throw here leaves the object unconstructed, so the destructor does not run and never sees
    // an empty path_.
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  // Symbolic links inside the directory are removed as links and not followed, so a test may leave
  // one pointing at /dev/zero or at nothing.
  ~TemporaryDirectory() { std::filesystem::remove_all(path_); }
  // A copy would share the path, and whichever object died first would delete the directory under
  // the other.
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

  std::string write(std::string_view name, std::string_view content) const {
    std::string file = *this / name;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is returned. An existing file of that name is truncated first, which is
    // how a test changes a file's content between two reads.
    std::ofstream(file, std::ios::binary) << content;
    return file;
  }
  // A sparse file of `size` zero bytes: nothing is written to disk.
  std::string zeros(std::string_view name, off_t size) const {
    std::string file = *this / name;
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Extending the empty file with ftruncate leaves a hole that reads back as zeros, so a file of
    // hundreds of MiB is ready at once while its reader still has the full length to digest.
    if (descriptor < 0 || ::ftruncate(descriptor, size) != 0) throw std::runtime_error("ftruncate failed");
    ::close(descriptor);
    return file;
  }

 private:
  std::string path_;
};

// One artifact selected for output "y" whose file is at the JSON string `path`.
std::string artifact_at(std::string_view path_json) {
  return "{\"payload_symbol\":\"y\",\"path_expression\":" + std::string(path_json) + "}";
}

// The file members of the records for "y" of artifacts at the given paths.
std::string materialization_of(const std::vector<std::string>& path_jsons) {
  std::string artifacts = "[";
  // The text starts as the single character "[", so a size above 1 means an artifact has already
  // been added and a comma is due: two paths give "[A,B]", none gives "[]".
  for (const std::string& path : path_jsons) artifacts += (artifacts.size() > 1 ? "," : "") + artifact_at(path);
  artifacts += "]";
  // All the paths go through one records_of call, so they share one bound on digested bytes, in
  // the order given.
  return members_of(records_of(artifacts, "y"), {"artifact_hash", "materialization_status", "path"});
}

std::string materialized(std::string_view path, std::string_view digest) {
  // The path is quoted again by json::quote, so characters that need escaping in JSON appear as
  // they do in the record's text.
  return "{\"artifact_hash\":\"" + std::string(digest) +
         "\",\"materialization_status\":\"ARTIFACT_MATERIALIZED\",\"path\":" + json::quote(path) + "}";
}

// The path is still reported as the artifact gave it; only the hash is null.
std::string not_materialized(std::string_view path) {
  return "{\"artifact_hash\":null,\"materialization_status\":\"ARTIFACT_NOT_MATERIALIZED\",\"path\":" +
         json::quote(path) + "}";
}

// Names compare exactly, by case and by spaces: "U" and "u " are not "u". The artifact a4 matches
// "u" in three ways yet appears once, and a3 is found through its second dataset output as well as
// its first. Entries of the wrong type (17, the members of a9, the plain string in a7) are passed
// over without an error. An empty name matches only members present and empty, so a1, which has no
// "dataset_variable", is not selected for it. Records keep the order of the artifacts.
TEST(ArtifactRecords, SelectsEachArtifactOnceByPayloadSymbolDatasetVariableOrDatasetOutputs) {
  const std::string artifacts = R"([
    {"sink_id": "a1", "payload_symbol": "u"},
    {"sink_id": "a2", "dataset_variable": "u"},
    {"sink_id": "a3", "payload_symbol": "v", "dataset_outputs": [{"name": "u"}, {"name": "w"}]},
    {"sink_id": "a4", "payload_symbol": "u", "dataset_variable": "u", "dataset_outputs": [{"name": "u"}, {"name": "u"}]},
    {"sink_id": "a5", "payload_symbol": "", "dataset_outputs": [{"name": ""}]},
    {"sink_id": "a6", "dataset_variable": ""},
    {"sink_id": "a7", "dataset_outputs": ["u", {"name": 1}, {"name": ""}]},
    17,
    {"sink_id": "a9", "payload_symbol": 1, "dataset_variable": ["u"], "dataset_outputs": {"name": "u"}},
    {"sink_id": "a10", "payload_symbol": "U"},
    {"sink_id": "a11", "payload_symbol": "u "}
  ])";
  const struct {
    std::string_view name;
    std::string expected;
  } cases[] = {
      {"u", R"([{"artifact_id":"a1"},{"artifact_id":"a2"},{"artifact_id":"a3"},{"artifact_id":"a4"}])"},
      {"", R"([{"artifact_id":"a5"},{"artifact_id":"a6"},{"artifact_id":"a7"}])"},
      {"w", R"([{"artifact_id":"a3"}])"},
      {"U", R"([{"artifact_id":"a10"}])"},
      {"x", "[]"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(members_of(records_of(artifacts, test.name), {"artifact_id"}), test.expected) << test.name;
  }
}

TEST(ArtifactRecords, ProjectWithoutAnArtifactArraySelectsNothing) {
  // The three shapes are a missing member, an object where an array is expected, and a project
  // that is not an object at all. Each gives an empty array rather than a refusal.
  for (std::string_view project : {R"({})", R"({"artifacts": {"payload_symbol": "u"}})", R"(3)"}) {
    ArtifactRecords records(json::parse(project));
    json::ResultBudget budget("project verification");
    EXPECT_EQ(json::to_compact(records.records("u", json::Value(), budget)), "[]") << project;
  }
}

// The first artifact shows the renamed members: "sink_id" becomes "artifact_id" whatever its JSON
// type, "dtype" becomes "stored_dtype" and "library_contract" becomes "serialization_contract".
// The output's "value_interval" and "error_interval" become the two payload enclosures, the same
// in both records. The second artifact shows that absent members are written as null, not left
// out.
TEST(ArtifactRecords, RecordCopiesTheArtifactAndTheOutputEnclosures) {
  const std::string artifacts = R"([
    {"payload_symbol": "y", "sink_id": {"k": 1}, "dataset_variable": "var", "format": "netcdf",
     "dtype": "float32", "path_expression": 7, "dataset_outputs": [{"name": "y"}],
     "library_contract": {"value_preserving": true, "proof_status": "REFERENCE_CONTRACT_VERIFIED"},
     "certified_payload_range": [0, 1]},
    {"dataset_variable": "y", "library_contract": "opaque"}
  ])";
  // The first record is verified although no file was read, its "path_expression" being the number
  // 7: the status speaks of the payload enclosure and does not depend on materialization. The
  // contract "opaque" is copied as it stands but proves nothing, so the second record keeps the
  // preservation obligation.
  EXPECT_EQ(records_of(artifacts, "y", R"({"name": "y", "value_interval": [1, 2], "error_interval": [0, 0.5]})"),
            R"([{"artifact_hash":null,"artifact_id":{"k":1},"dataset_variable":"var","format":"netcdf",)"
            R"("materialization_status":"ARTIFACT_NOT_MATERIALIZED","obligations":[],"path":null,)"
            R"("payload_error_enclosure":[0,0.5],"payload_symbol":"y","payload_value_enclosure":[1,2],)"
            R"("serialization_contract":{"proof_status":"REFERENCE_CONTRACT_VERIFIED","value_preserving":true},)"
            R"("status":"ARTIFACT_PAYLOAD_ENCLOSURE_VERIFIED","stored_dtype":"float32"},)"
            R"({"artifact_hash":null,"artifact_id":null,"dataset_variable":"y","format":null,)"
            R"("materialization_status":"ARTIFACT_NOT_MATERIALIZED","obligations":)"
            R"([{"kind":"SERIALIZATION_VALUE_PRESERVATION_REQUIRED","status":"UNRESOLVED"}],"path":null,)"
            R"("payload_error_enclosure":[0,0.5],"payload_symbol":null,"payload_value_enclosure":[1,2],)"
            R"("serialization_contract":"opaque","status":"ARTIFACT_PAYLOAD_ENCLOSURE_UNRESOLVED","stored_dtype":null}])");
}

// A record is verified when it has no obligations and its "certified_payload_range" is present and
// not null. A missing range adds no obligation, yet still leaves the status unresolved, so an
// empty obligation list alone does not mean verified. The contract discharges value preservation
// only with the boolean true, not the string "true", and an accepted status word;
// ENCLOSURE_VERIFIED is not one.
TEST(ArtifactRecords, ContractCastAndRangeObligationsDecideTheStatus) {
  constexpr std::string_view kVerifiedContract =
      R"("library_contract": {"value_preserving": true, "proof_status": "REFERENCE_CONTRACT_VERIFIED"})";
  constexpr std::string_view kPreservationRequired =
      R"({"kind":"SERIALIZATION_VALUE_PRESERVATION_REQUIRED","status":"UNRESOLVED"})";
  // The "detail" is the artifact's "serialization_cast" as given. A cast leaves this obligation
  // open even beside a verified contract, while a cast of null adds none.
  constexpr std::string_view kCastObligation =
      R"({"detail":{"from":"float64","to":"float32"},"kind":"SERIALIZATION_ERROR","status":"UNRESOLVED"})";
  // These two are fragments without braces, appended after the obligations to close each expected
  // object.
  const std::string verified = R"("status":"ARTIFACT_PAYLOAD_ENCLOSURE_VERIFIED")";
  const std::string unresolved = R"("status":"ARTIFACT_PAYLOAD_ENCLOSURE_UNRESOLVED")";
  // Where several obligations meet, their order is fixed: the artifact's own "range_obligations"
  // first, copied whatever their type (2 and null included), then the cast, then value
  // preservation. The last row has all three. A "range_obligations" that is not an array counts as
  // empty.
  const struct {
    std::string members;  // besides "payload_symbol": "y"
    std::string expected;
  } cases[] = {
      {std::string(kVerifiedContract) + R"(, "certified_payload_range": [0, 1])",
       "{\"obligations\":[]," + verified + "}"},
      // A present non-string "proof_status" gives no status word, even beside a verified "status".
      {R"("library_contract": {"value_preserving": true, "proof_status": 1, "status": "KERNEL_VERIFIED"},)"
       R"( "certified_payload_range": [0, 1])",
       "{\"obligations\":[" + std::string(kPreservationRequired) + "]," + unresolved + "}"},
      {R"("library_contract": {"value_preserving": true, "proof_status": null, "status": "KERNEL_VERIFIED"},)"
       R"( "certified_payload_range": [0, 1])",
       "{\"obligations\":[" + std::string(kPreservationRequired) + "]," + unresolved + "}"},
      {R"("library_contract": {"value_preserving": true, "status": "KERNEL_VERIFIED_UNDER_ASSUMPTIONS"},)"
       R"( "certified_payload_range": [0, 1])",
       "{\"obligations\":[]," + verified + "}"},
      {R"("library_contract": {"value_preserving": true, "proof_status": "ENCLOSURE_VERIFIED"},)"
       R"( "certified_payload_range": [0, 1])",
       "{\"obligations\":[" + std::string(kPreservationRequired) + "]," + unresolved + "}"},
      {R"("library_contract": {"value_preserving": "true", "proof_status": "KERNEL_VERIFIED"},)"
       R"( "certified_payload_range": [0, 1])",
       "{\"obligations\":[" + std::string(kPreservationRequired) + "]," + unresolved + "}"},
      {R"("certified_payload_range": [0, 1])",
       "{\"obligations\":[" + std::string(kPreservationRequired) + "]," + unresolved + "}"},
      {std::string(kVerifiedContract) + R"(, "certified_payload_range": [0, 1], "serialization_cast": null,)"
                                        R"( "range_obligations": {"not": "an array"})",
       "{\"obligations\":[]," + verified + "}"},
      {std::string(kVerifiedContract) + R"(, "certified_payload_range": null)",
       "{\"obligations\":[]," + unresolved + "}"},
      {std::string(kVerifiedContract), "{\"obligations\":[]," + unresolved + "}"},
      {std::string(kVerifiedContract) + R"(, "certified_payload_range": [0, 1],)"
                                        R"( "serialization_cast": {"from": "float64", "to": "float32"},)"
                                        R"( "range_obligations": [{"kind": "RANGE"}, 2])",
       "{\"obligations\":[{\"kind\":\"RANGE\"},2," + std::string(kCastObligation) + "]," + unresolved + "}"},
      {R"("serialization_cast": {"from": "float64", "to": "float32"}, "range_obligations": [null])",
       "{\"obligations\":[null," + std::string(kCastObligation) + "," + std::string(kPreservationRequired) +
           "]," + unresolved + "}"},
  };
  for (const auto& test : cases) {
    const std::string artifacts = "[{\"payload_symbol\": \"y\", " + test.members + "}]";
    EXPECT_EQ(members_of(records_of(artifacts, "y"), {"obligations", "status"}), "[" + test.expected + "]")
        << test.members;
  }
}

TEST(ArtifactRecords, RecordsAreChargedToTheCallsResultBudget) {
  // Each record copies the output's 10^4-byte value interval: 150 records
  // fit, 250 do not.
  const std::string output = R"({"name": "y", "value_interval": ")" + std::string(10'000, 'v') + "\"}";
  // Every artifact is the same bare selection of "y", so the total size grows with the count
  // alone.
  const auto artifacts = [](int count) {
    std::string text = "[";
    for (int i = 0; i < count; ++i) text += std::string(i ? "," : "") + R"({"payload_symbol": "y"})";
    return text + "]";
  };
  // 150 copies come to about 1.5 million bytes of interval text and 250 to about 2.5 million, so
  // the limit falls between the two and neither case sits close enough to it to depend on the
  // records' small members.
  EXPECT_EQ(json::parse(records_of(artifacts(150), "y", output)).as_array().size(), 150u);
  try {
    records_of(artifacts(250), "y", output);
    // Reached only when no refusal was thrown; without it the test would pass if the budget were
    // not charged at all.
    ADD_FAILURE() << "250 copies of the interval were built";
  } catch (const QuorlinError& error) {
    EXPECT_EQ(error.display(), budget_refusal("project verification"));
  }
}

TEST(ArtifactRecords, ReadsOnlyRegularFilesAndDigestsWhatTheyHold) {
  const TemporaryDirectory directory;
  const std::string empty = directory.write("empty.dat", "");
  const std::string small = directory.write("small.dat", "abc");
  const std::string fifo = directory / "pipe";
  // Opening a FIFO for reading normally blocks until a writer appears, so a reader that opened it
  // plainly would hang this test instead of failing it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string to_small = directory / "to-small";
  const std::string to_zero = directory / "to-zero";
  const std::string dangling = directory / "dangling";
  ASSERT_EQ(::symlink(small.c_str(), to_small.c_str()), 0);
  // Reading /dev/zero never reaches an end, so the file type has to be judged on what the link
  // points to. A link to a regular file is followed and digested under the link's own path.
  ASSERT_EQ(::symlink("/dev/zero", to_zero.c_str()), 0);
  ASSERT_EQ(::symlink((directory / "gone").c_str(), dangling.c_str()), 0);

  const struct {
    std::string path_json;
    std::string expected;
  } cases[] = {
      {json::quote(empty), materialized(empty, kEmptyDigest)},
      {json::quote(small), materialized(small, kAbcDigest)},
      {json::quote(to_small), materialized(to_small, kAbcDigest)},
      {json::quote(directory / "missing"), not_materialized(directory / "missing")},
      {json::quote(directory.path()), not_materialized(directory.path())},
      // A FIFO without a writer: answered at once, never waiting for one.
      {json::quote(fifo), not_materialized(fifo)},
      {R"("/dev/zero")", not_materialized("/dev/zero")},
      {json::quote(to_zero), not_materialized(to_zero)},
      {json::quote(dangling), not_materialized(dangling)},
      // The NUL would end the path early, at the small file.
      {"\"" + small + "\\u0000.ignored\"", not_materialized(small + std::string(1, '\0') + ".ignored")},
      {R"("")", not_materialized("")},
  };
  // Each path gets a call of its own, so no digest or byte count from an earlier row can affect a
  // later one.
  for (const auto& test : cases) {
    EXPECT_EQ(materialization_of({test.path_json}), "[" + test.expected + "]") << test.path_json;
  }
}

TEST(ArtifactRecords, RelativePathResolvesAgainstTheCurrentDirectory) {
  const TemporaryDirectory directory;
  directory.write("relative.dat", "abc");
  char previous[PATH_MAX];
  // The current directory belongs to the whole process, so it is saved first, and the test stops
  // here if it cannot be put back later.
  ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(::chdir(directory.path().c_str()), 0);
  // Only the computation runs inside the temporary directory. The check waits until the old
  // directory is restored, which also comes before the temporary one is removed at the end of the
  // scope.
  const std::string result = materialization_of({R"("relative.dat")", R"("./relative.dat")"});
  ASSERT_EQ(::chdir(previous), 0);
  // The record keeps each spelling as given: neither is made absolute, and "./" is not dropped,
  // though both name the same file.
  EXPECT_EQ(result, "[" + materialized("relative.dat", kAbcDigest) + "," +
                        materialized("./relative.dat", kAbcDigest) + "]");
}

TEST(ArtifactRecords, EachPathIsReadOnceInACall) {
  const TemporaryDirectory directory;
  const std::string file = directory.write("once.dat", "abc");
  // Two artifacts name the same file but serve different outputs, so the file is asked for by two
  // separate calls to records() on one object.
  const json::Value project = json::parse(R"({"artifacts": [)" + artifact_at(json::quote(file)) + "," +
                                          R"({"payload_symbol": "z", "path_expression": )" + json::quote(file) +
                                          "}]}");
  json::ResultBudget budget("project verification");
  ArtifactRecords records(project);
  const json::Value first = records.records("y", json::Value(), budget);
  // The file changes between the two lookups. The second must still give the digest of "abc", so
  // that all records of one verification agree about a file even if it is rewritten meanwhile.
  directory.write("once.dat", "changed");
  const json::Value second = records.records("z", json::Value(), budget);
  EXPECT_EQ(first.as_array()[0].get("artifact_hash")->as_string(), kAbcDigest);
  EXPECT_EQ(second.as_array()[0].get("artifact_hash")->as_string(), kAbcDigest);

  // The next call reads the file as it is then.
  ArtifactRecords next_call(project);
  // A new object starts with no digests kept, even though the project and the budget are the same
  // ones as before.
  EXPECT_EQ(next_call.records("z", json::Value(), budget).as_array()[0].get("artifact_hash")->as_string(),
            digest::sha256_hex("changed"));
}

TEST(ArtifactRecords, DigestsAtMost256MiBPerCallAllFilesTogether) {
  const TemporaryDirectory directory;
  const std::string huge = directory.zeros("huge.dat", 300 * kMiB);
  const std::string large = directory.zeros("large.dat", 200 * kMiB);
  const std::string medium = directory.zeros("medium.dat", 100 * kMiB);
  // At 300 MiB this file is over the bound by itself. It is reported as not materialized, with no
  // digest of its first 256 MiB.
  EXPECT_EQ(materialization_of({json::quote(huge)}), "[" + not_materialized(huge) + "]");
  // The first file leaves 56 MiB for the second.
  EXPECT_EQ(materialization_of({json::quote(large), json::quote(medium)}),
            "[" + materialized(large, kZeros200MiBDigest) + "," + not_materialized(medium) + "]");
  // The bound is per call.
  EXPECT_EQ(materialization_of({json::quote(medium)}), "[" + materialized(medium, kZeros100MiBDigest) + "]");
}

// Project verification through the kernel, with artifact records: the claim's
// SERIALIZATION and ARTIFACT rows, the error sources, the remaining
// obligations and the last two links of the proof chain.
json::Value verified_project(const std::string& artifacts, const std::string& output) {
  // `artifacts` is the text of a whole array, brackets included, while `output` is a single object
  // that is put in brackets here, so the result has one output and its claim is at index 0.
  return testing::kernel_result("F", "ASSEMBLE_PROJECT_VERIFICATION",
                                R"("project": {"artifacts": )" + artifacts + R"(, "outputs": [)" + output + "]}");
}

TEST(ArtifactRecords, ClaimRowsErrorSourcesAndChainFollowTheRecords) {
  // The output's own route is verified, so only the records can leave it open.
  const std::string output = R"({"name": "y", "theory": {"op": "FreeVariable", "name": "y"},
      "formula": {"op": "FreeVariable", "name": "y"}, "range_status": "TOTAL_TRUE_VALUE_ENCLOSURE_VERIFIED"})";
  // Kept apart because the same obligation is expected twice for the unresolved record: in the
  // SERIALIZATION row and again among the claim's remaining obligations.
  const std::string preserving_obligation = R"({"kind":"SERIALIZATION_VALUE_PRESERVATION_REQUIRED","status":"UNRESOLVED"})";
  // Each expectation pairs a JSON pointer, relative to the claim, with the compact text found
  // there; "<absent>" stands for a pointer that leads nowhere. Node 8 present and edge 8 absent
  // show that the chain ends at ArtifactEnclosure. For the unresolved record, the obligations are
  // listed in the SERIALIZATION row and not repeated in the ARTIFACT row, and the unresolved error
  // source comes before them in the remaining obligations.
  const struct {
    std::string label;
    std::string artifacts;
    std::vector<std::pair<std::string, std::string>> expected;
  } cases[] = {
      {"verified record",
       R"([{"payload_symbol": "y", "certified_payload_range": [0, 1],
            "library_contract": {"value_preserving": true, "proof_status": "REFERENCE_CONTRACT_VERIFIED"}}])",
       {{"/verification_matrix/10",
         R"({"assumptions":[],"critical":true,"evidence_ids":[],"explanation":"Serialization contracts preserve the certified payload value.","layer":"SERIALIZATION","obligations":[],"status":"REFERENCE_CONTRACT_VERIFIED"})"},
        {"/verification_matrix/11",
         R"({"assumptions":[],"critical":true,"evidence_ids":[],"explanation":"Every attached artifact payload is enclosed.","layer":"ARTIFACT","obligations":[],"status":"ENCLOSURE_VERIFIED"})"},
        {"/verification_matrix/6/obligations", "[]"},
        {"/remaining_obligations", "[]"},
        {"/proof_chain/edges/6",
         R"({"assumptions":[],"lean_theorem":null,"reference_contract":null,"rule":"compose_TrueValueEnclosure_to_SerializationBoundary","source":"TrueValueEnclosure","status":"REFERENCE_CONTRACT_VERIFIED","target":"SerializationBoundary"})"},
        {"/proof_chain/edges/7",
         R"({"assumptions":[],"lean_theorem":null,"reference_contract":null,"rule":"compose_SerializationBoundary_to_ArtifactEnclosure","source":"SerializationBoundary","status":"ENCLOSURE_VERIFIED","target":"ArtifactEnclosure"})"},
        {"/proof_chain/nodes/8", R"({"kind":"ArtifactEnclosure","node_id":"ArtifactEnclosure"})"},
        {"/proof_chain/edges/8", "<absent>"}}},
      {"unresolved record",
       R"([{"payload_symbol": "y", "range_obligations": [{"kind": "PAYLOAD_RANGE"}]}])",
       {{"/verification_matrix/10",
         R"({"assumptions":[],"critical":true,"evidence_ids":[],"explanation":"Serialization value preservation is unresolved.","layer":"SERIALIZATION","obligations":[{"kind":"PAYLOAD_RANGE"},)" +
             preserving_obligation + R"(],"status":"UNRESOLVED"})"},
        {"/verification_matrix/11",
         R"({"assumptions":[],"critical":true,"evidence_ids":[],"explanation":"At least one artifact payload enclosure is unresolved.","layer":"ARTIFACT","obligations":[],"status":"UNRESOLVED"})"},
        {"/verification_matrix/6/obligations",
         R"([{"kind":"ERROR_SOURCE_UNRESOLVED","sources":["SERIALIZATION_ERROR"],"status":"UNRESOLVED"}])"},
        {"/remaining_obligations",
         R"([{"kind":"ERROR_SOURCE_UNRESOLVED","sources":["SERIALIZATION_ERROR"],"status":"UNRESOLVED"},{"kind":"PAYLOAD_RANGE"},)" +
             preserving_obligation + "]"},
        {"/proof_chain/edges/6/status", R"("UNRESOLVED")"},
        {"/proof_chain/edges/7/status", R"("UNRESOLVED")"}}},
  };
  for (const auto& test : cases) {
    const json::Value result = verified_project(test.artifacts, output);
    // The claim points into `result`, which therefore has to stay alive and unchanged through the
    // checks below.
    const json::Value* claim = json::find_pointer(result, "/end_to_end_claims/0");
    ASSERT_NE(claim, nullptr) << test.label;
    for (const auto& [pointer, text] : test.expected) EXPECT_EQ(at(*claim, pointer), text) << test.label << pointer;
    // The records travel unchanged into the enclosure and the output.
    EXPECT_EQ(at(*claim, "/enclosure/artifact_enclosures"), at(*claim, "/artifact")) << test.label;
    // The output's copy and the claim's copy are compared as text, so a difference in any member
    // or in the order of the records would show.
    EXPECT_EQ(at(result, "/outputs/0/artifact_enclosure"), at(*claim, "/artifact")) << test.label;
  }
}

// Files of the kernel's pseudo file systems are regular files that hold the
// process's state: they are not read, as a device is not, while a written
// file beside them is.
TEST(ArtifactRecords, FilesOfTheKernelsPseudoFileSystemsAreNotRead) {
  const TemporaryDirectory directory;
  const std::string small = directory.write("small.dat", "abc");
  // These go in unconditionally, while the /sys files depend on the machine and are added only
  // where they exist as regular files: a missing file would be reported as not materialized anyway
  // and would prove nothing.
  std::vector<std::string> paths = {"/proc/self/environ", "/proc/self/status"};
  for (const char* path : {"/sys/kernel/address_bits", "/sys/fs/cgroup/cgroup.controllers"}) {
    if (std::filesystem::is_regular_file(path)) paths.push_back(path);
  }
  // The ordinary file comes first in the same call, so the expected text also shows that the
  // others are refused for where they are and not because nothing was read.
  std::string artifacts = "[" + artifact_at(json::quote(small));
  std::string expected = "[" + materialized(small, kAbcDigest);
  // Both texts grow in step, one artifact and one expected record per path, which keeps them
  // matched however many /sys files were found.
  for (const std::string& path : paths) {
    artifacts += "," + artifact_at(json::quote(path));
    expected += "," + not_materialized(path);
  }
  // This goes through the whole project verification rather than records_of, so it covers the
  // route a request takes.
  const json::Value result = verified_project(artifacts + "]", R"({"name": "y"})");
  EXPECT_EQ(members_of(at(result, "/end_to_end_claims/0/artifact"),
                       {"artifact_hash", "materialization_status", "path"}),
            expected + "]");
}

TEST(ArtifactRecords, ClaimWhoseSerializationCastNestsPastWhatTheAnswerCanCarryIsRefused) {
  // The cast is copied into the "detail" of a record's obligation, which the
  // answer holds nine levels below its top.
  const auto artifacts = [](std::size_t levels) {
    // The cast is `levels` empty arrays one inside another, so its nesting depth is exactly
    // `levels`.
    return R"([{"payload_symbol": "y", "serialization_cast": )" + std::string(levels, '[') + std::string(levels, ']') +
           "}]";
  };
  const std::string output = R"({"name": "y"})";
  // The deepest cast that fits: 117 levels below the nine above it make 126, the limit itself. One
  // more makes 127 and is refused.
  EXPECT_EQ(json::nesting_depth(verified_project(artifacts(117), output)), 126u);
  const std::string request = testing::kernel_request(
      "F", "ASSEMBLE_PROJECT_VERIFICATION",
      R"("project": {"artifacts": )" + artifacts(118) + R"(, "outputs": [)" + output + "]}");
  // The kernel is run directly here because the refusal's text is wanted, not a parsed result. The
  // whole project is refused, rather than answered with the cast cut short or left out.
  EXPECT_EQ(testing::run_kernel(request.c_str()).error,
            refused("project verification result nests deeper than 126 levels"));
}

}  // namespace
}  // namespace quorlin::end_to_end
