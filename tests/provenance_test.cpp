// Cache keys, integrity envelopes and localization: CACHE_VERIFY and LOCALIZE
// through the C interface. Every expected digest is the SHA-256 of a text
// written out here by hand.
#include <gtest/gtest.h>

#include <string>

#include "digest/digest.h"
#include "json/text.h"
#include "kernel_harness.h"
#include "provenance/integrity.h"
#include "provenance/localization.h"

namespace quorlin::provenance {
namespace {

using testing::expect_kernel;
using testing::kernel_request;
using testing::KernelCase;
using testing::kUnsupportedOperation;
using testing::refused;
using testing::run_kernel;

// ---------------------------------------------------------------------------
// CACHE_VERIFY

// A key with every member "a", as a request gives it (any member order) and
// the exact text its digest is taken over (declared order, compact).
const char* const kKeyA =
    R"({"schema_version":"a","provider_version":"a","knowledge_version":"a","contract_version":"a",)"
    R"("ir_version":"a","quorlin_version":"a","source_hash":"a"})";
const char* const kKeyAText =
    R"({"source_hash":"a","quorlin_version":"a","ir_version":"a","contract_version":"a",)"
    R"("knowledge_version":"a","provider_version":"a","schema_version":"a"})";
// The same members in sorted key order: not the text that is digested.
const char* const kKeyASortedText =
    R"({"contract_version":"a","ir_version":"a","knowledge_version":"a","provider_version":"a",)"
    R"("quorlin_version":"a","schema_version":"a","source_hash":"a"})";

const char* const kConstantOne = R"({"op":"Constant","value":1})";

std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string verify_members(const std::string& key, const std::string& key_digest,
                           const std::string& payload_digest, const std::string& payload) {
  return R"("key":)" + key + R"(,"envelope":{"key_digest":")" + key_digest + R"(","payload_digest":")" +
         payload_digest + R"(","payload":)" + payload + "}";
}

const std::string kValid = R"({"valid":true})";
const std::string kInvalid = R"({"valid":false})";

TEST(CacheKey, DigestIsTakenOverTheMembersInDeclaredOrder) {
  CacheKey key{"a", "a", "a", "a", "a", "a", "a"};
  EXPECT_EQ(key.digest(), digest::sha256_hex(kKeyAText));
  CacheKey numbered{"1", "2", "3", "4", "5", "6", "7"};
  EXPECT_EQ(numbered.digest(),
            digest::sha256_hex(R"({"source_hash":"1","quorlin_version":"2","ir_version":"3","contract_version":"4",)"
                       R"("knowledge_version":"5","provider_version":"6","schema_version":"7"})"));
}

TEST(CacheVerify, AnEnvelopeMatchesItsKeyAndPayload) {
  const std::string key_digest = digest::sha256_hex(kKeyAText);
  const std::string payload_digest = digest::sha256_hex(kConstantOne);
  const KernelCase cases[] = {
      {verify_members(kKeyA, key_digest, payload_digest, kConstantOne), kValid, ""},
      // The key in its array form, members in declared order.
      {verify_members(R"(["a","a","a","a","a","a","a"])", key_digest, payload_digest, kConstantOne), kValid, ""},
      // The envelope in its array form; unknown members of key and envelope ignored.
      {R"("key":)" + std::string(kKeyA) + R"(,"envelope":[")" + key_digest + R"(",")" + payload_digest +
           R"(",{"value":1,"op":"Constant"}])",
       kValid, ""},
      {R"("key":{"source_hash":"a","quorlin_version":"a","ir_version":"a","contract_version":"a",)"
       R"("knowledge_version":"a","provider_version":"a","schema_version":"a","note":1},)"
       R"("envelope":{"key_digest":")" + key_digest + R"(","payload_digest":")" + payload_digest +
           R"(","payload":{"op":"Constant","value":1},"extra":null})",
       kValid, ""},
      // Digests are compared byte for byte.
      {verify_members(kKeyA, upper(key_digest), payload_digest, kConstantOne), kInvalid, ""},
      {verify_members(kKeyA, key_digest, upper(payload_digest), kConstantOne), kInvalid, ""},
      {verify_members(kKeyA, "sha256:" + key_digest, payload_digest, kConstantOne), kInvalid, ""},
      {verify_members(kKeyA, key_digest + " ", payload_digest, kConstantOne), kInvalid, ""},
      {verify_members(kKeyA, key_digest, " " + payload_digest, kConstantOne), kInvalid, ""},
      // A key digest over the members in sorted order belongs to no key.
      {verify_members(kKeyA, digest::sha256_hex(kKeyASortedText), payload_digest, kConstantOne), kInvalid, ""},
      // Another key: one member differs.
      {verify_members(R"(["a","a","a","a","a","a","b"])", key_digest, payload_digest, kConstantOne), kInvalid,
       ""},
      // The right key with a payload that changed.
      {verify_members(kKeyA, key_digest, payload_digest, R"({"op":"Constant","value":2})"), kInvalid, ""},
      // A null payload is a payload like any other.
      {verify_members(kKeyA, key_digest, digest::sha256_hex("null"), "null"), kValid, ""},
      {verify_members(kKeyA, key_digest, payload_digest, "null"), kInvalid, ""},
  };
  for (const KernelCase& c : cases) expect_kernel("E", "CACHE_VERIFY", c);
}

TEST(CacheVerify, KeyTextsAreEscapedAsTheJsonWriterEscapes) {
  // Quote, backslash and control characters escaped (short forms where they
  // exist, else \u00 and lowercase hex); "/", DEL and non-ASCII written raw.
  const std::string key =
      R"({"source_hash":"q\"b\\s\/\u00e9\u0001\n\u001F\u007f","quorlin_version":"v","ir_version":"v",)"
      R"("contract_version":"v","knowledge_version":"v","provider_version":"v","schema_version":"v"})";
  const std::string text = std::string(R"({"source_hash":"q\"b\\s/)") + "\xC3\xA9" + R"(\u0001\n\u001f)" +
                           "\x7f" +
                           R"(","quorlin_version":"v","ir_version":"v","contract_version":"v",)"
                           R"("knowledge_version":"v","provider_version":"v","schema_version":"v"})";
  const std::string one = digest::sha256_hex("1");
  expect_kernel("E", "CACHE_VERIFY", {verify_members(key, digest::sha256_hex(text), one, "1"), kValid, ""});
  expect_kernel("E", "CACHE_VERIFY", {verify_members(key, digest::sha256_hex(kKeyAText), one, "1"), kInvalid, ""});
}

// The payload digest is taken over the canonical form with source locations
// kept: each row gives a payload and the exact text whose digest it matches.
TEST(CacheVerify, PayloadDigestIsOverTheCanonicalFormWithSourceLocationsKept) {
  struct Payload {
    const char* payload;
    std::string digested_text;
    bool valid;
  };
  const Payload table[] = {
      {kConstantOne, kConstantOne, true},
      // Representation members and an integral double do not count.
      {R"({"value":1.0,"op":"Constant","literal_text":"1.0"})", kConstantOne, true},
      {R"({"op":"Constant","value":1,"radix":16,"original_text":"0x1","numeral_representation":"hex"})",
       kConstantOne, true},
      {"1e0", "1", true},
      {"-0.0", "0", true},
      {"2.5", "2.5", true},
      // Source-location members do.
      {R"({"op":"Constant","value":1,"source_span":"f.tex:3"})", kConstantOne, false},
      {R"({"op":"Constant","value":1,"source_span":"f.tex:3"})",
       R"({"op":"Constant","source_span":"f.tex:3","value":1})", true},
      {R"({"op":"Constant","value":1,"line":3})", kConstantOne, false},
      {R"({"op":"Constant","value":1,"line":3})", R"({"line":3,"op":"Constant","value":1})", true},
      // Source-location members are kept and walked: the variable inside is renamed.
      {R"({"op":"Constant","value":1,"provenance":{"op":"FreeVariable","name":"y"}})",
       R"({"op":"Constant","provenance":{"name":"_v0","op":"FreeVariable"},"value":1})", true},
      // The order of commutative operands does not count.
      {R"({"op":"Add","args":[{"op":"Constant","value":2},{"op":"Constant","value":1}]})",
       R"({"args":[{"op":"Constant","value":1},{"op":"Constant","value":2}],"op":"Add"})", true},
      {R"({"op":"Add","args":[{"op":"FreeVariable","name":"y"},{"op":"FreeVariable","name":"x"}]})",
       R"({"args":[{"name":"_v0","op":"FreeVariable"},{"name":"_v1","op":"FreeVariable"}],"op":"Add"})", true},
      // Variables are renamed as canonical equality renames them: bound names to
      // _b{n}, free names to _v{n} by first appearance.
      {R"({"op":"FreeVariable","name":"x"})", R"({"name":"_v0","op":"FreeVariable"})", true},
      {R"({"op":"FreeVariable","name":"y"})", R"({"name":"_v0","op":"FreeVariable"})", true},
      {R"({"op":"FreeVariable","name":"x"})", R"({"name":"x","op":"FreeVariable"})", false},
      {R"({"op":"Subtract","args":[{"op":"FreeVariable","name":"y"},{"op":"FreeVariable","name":"x"}]})",
       R"({"args":[{"name":"_v0","op":"FreeVariable"},{"name":"_v1","op":"FreeVariable"}],"op":"Subtract"})", true},
      {R"({"op":"Sum","bound_index":"k","body":{"op":"BoundVariable","name":"k"}})",
       R"({"body":{"name":"_b0","op":"BoundVariable"},"bound_index":"_b0","op":"Sum"})", true},
      {R"({"op":"Subtract","args":[{"op":"Constant","value":2},{"op":"Constant","value":1}]})",
       R"({"args":[{"op":"Constant","value":1},{"op":"Constant","value":2}],"op":"Subtract"})", false},
      // Strings are written with the JSON writer's escaping.
      {R"(["\u00e9\u0001\/\u007f"])", std::string("[\"\xC3\xA9\\u0001/\x7f\"]"), true},
      {R"(["\u00e9\u0001\/\u007f"])", R"(["\u00e9\u0001\/\u007f"])", false},
  };
  const std::string key_digest = digest::sha256_hex(kKeyAText);
  for (const Payload& p : table) {
    const std::string& expected = p.valid ? kValid : kInvalid;
    expect_kernel("E", "CACHE_VERIFY",
                  {verify_members(kKeyA, key_digest, digest::sha256_hex(p.digested_text), p.payload), expected, ""});
  }
}

TEST(CacheVerify, RefusedRequestsStoreTheReadersText) {
  const std::string missing = refused("kernel request missing ");
  const std::string digest = digest::sha256_hex("1");
  const std::string envelope = R"("envelope":{"key_digest":"k","payload_digest":"p","payload":1})";
  const std::string key = std::string(R"("key":)") + kKeyA;
  const KernelCase cases[] = {
      {"", "", missing + "key"},
      {envelope, "", missing + "key"},
      {key, "", missing + "envelope"},
      // The key is read before the envelope is looked for.
      {R"("key":{})", "", "invalid JSON: missing field `source_hash`"},
      {R"("key":null,)" + envelope, "", "invalid JSON: invalid type: null, expected struct CacheKey"},
      {R"("key":"a",)" + envelope, "", "invalid JSON: invalid type: string \"a\", expected struct CacheKey"},
      {R"("key":true,)" + envelope, "", "invalid JSON: invalid type: boolean `true`, expected struct CacheKey"},
      // The first missing member in declared order is named.
      {R"("key":{"source_hash":"a","quorlin_version":"a","contract_version":"a"},)" + envelope, "",
       "invalid JSON: missing field `ir_version`"},
      {R"("key":{"source_hash":"a","quorlin_version":"a","ir_version":"a","contract_version":"a",)"
       R"("knowledge_version":"a","provider_version":"a"},)" +
           envelope,
       "", "invalid JSON: missing field `schema_version`"},
      {R"("key":{"source_hash":1,"quorlin_version":"a","ir_version":"a","contract_version":"a",)"
       R"("knowledge_version":"a","provider_version":"a","schema_version":"a"},)" +
           envelope,
       "", "invalid JSON: invalid type: integer `1`, expected a string"},
      {R"("key":{"source_hash":"a","quorlin_version":"a","ir_version":"a","contract_version":"a",)"
       R"("knowledge_version":"a","provider_version":"a","schema_version":null},)" +
           envelope,
       "", "invalid JSON: invalid type: null, expected a string"},
      {R"("key":["a","a","a","a","a","a"],)" + envelope, "",
       "invalid JSON: invalid length 6, expected struct CacheKey with 7 elements"},
      {R"("key":[],)" + envelope, "", "invalid JSON: invalid length 0, expected struct CacheKey with 7 elements"},
      {R"("key":["a","a","a","a","a","a","a","a"],)" + envelope, "",
       "invalid JSON: invalid length 8, expected fewer elements in array"},
      // Envelopes.
      {key + R"(,"envelope":null)", "", "invalid JSON: invalid type: null, expected struct IntegrityEnvelope"},
      {key + R"(,"envelope":3)", "", "invalid JSON: invalid type: integer `3`, expected struct IntegrityEnvelope"},
      {key + R"(,"envelope":{})", "", "invalid JSON: missing field `key_digest`"},
      {key + R"(,"envelope":{"key_digest":"k","payload":1})", "", "invalid JSON: missing field `payload_digest`"},
      {key + R"(,"envelope":{"key_digest":"k","payload_digest":"p"})", "", "invalid JSON: missing field `payload`"},
      {key + R"(,"envelope":{"key_digest":"k","payload_digest":5,"payload":1})", "",
       "invalid JSON: invalid type: integer `5`, expected a string"},
      {key + R"(,"envelope":["k","p"])", "",
       "invalid JSON: invalid length 2, expected struct IntegrityEnvelope with 3 elements"},
      {key + R"(,"envelope":["k","p",1,2])", "", "invalid JSON: invalid length 4, expected fewer elements in array"},
      // A present null payload reads; it simply does not match here.
      {key + R"(,"envelope":{"key_digest":"k","payload_digest":")" + digest + R"(","payload":null})", kInvalid, ""},
  };
  for (const KernelCase& c : cases) expect_kernel("E", "CACHE_VERIFY", c);
}

// ---------------------------------------------------------------------------
// LOCALIZE

const char* const kSpanA = R"({"path":"a.tex","start_line":1,"start_column":2})";
const char* const kSpanAWritten =
    R"({"end_column":null,"end_line":null,"path":"a.tex","start_column":2,"start_line":1})";

std::string localization(const std::string& evidence, const char* level, const std::string& path,
                         const std::string& spans) {
  return R"({"evidence":)" + evidence + R"(,"level":")" + level + R"(","semantic_path":)" + path +
         R"(,"spans":)" + spans + "}";
}

TEST(Localize, PlacesTheNodeByItsSpansAndPath) {
  const std::string a = kSpanA;
  const std::string a_written = kSpanAWritten;
  const KernelCase cases[] = {
      {R"("origins":[])", localization("[]", "UNRESOLVED", "[]", "[]"), ""},
      {R"("origins":[],"semantic_path":[])", localization("[]", "UNRESOLVED", "[]", "[]"), ""},
      // Only the second origin has a span: that one span is exact; both producers are evidence.
      {R"("origins":[{"producer":"tex"},{"producer":"ir","span":)" + a + "}]",
       localization(R"(["tex","ir"])", "EXACT_SOURCE_SPAN", "[]", "[" + a_written + "]"), ""},
      // Equal spans all stay, and make a set.
      {R"("origins":[{"producer":"p","span":)" + a + R"(},{"producer":"p","span":)" + a + "}]",
       localization(R"(["p","p"])", "SOURCE_SPAN_SET", "[]", "[" + a_written + "," + a_written + "]"), ""},
      {R"("origins":[{"producer":"p","span":{"path":"b","start_line":9,"start_column":1,"end_line":10,)"
       R"("end_column":4}},{"producer":"q","span":null},{"producer":"r","span":)" +
           a + "}],\"semantic_path\":[\"args\",\"0\"]",
       localization(R"(["p","q","r"])", "SOURCE_SPAN_SET", R"(["args","0"])",
                    R"([{"end_column":4,"end_line":10,"path":"b","start_column":1,"start_line":9},)" + a_written +
                        "]"),
       ""},
      // With no span, a semantic path still names the node.
      {R"("origins":[{"producer":"p"},{"producer":"q","span":null}],"semantic_path":["args","0"])",
       localization(R"(["p","q"])", "CORRECT_SEMANTIC_NODE", R"(["args","0"])", "[]"), ""},
      {R"("origins":[],"semantic_path":[""])", localization("[]", "CORRECT_SEMANTIC_NODE", R"([""])", "[]"), ""},
      {R"("origins":[{"producer":"p"}],"semantic_path":[])", localization(R"(["p"])", "UNRESOLVED", "[]", "[]"),
       ""},
      // The origins' own paths are not used.
      {R"("origins":[{"producer":"p","semantic_path":["args"]}])",
       localization(R"(["p"])", "UNRESOLVED", "[]", "[]"), ""},
      // An origin in its array form; a span in its.
      {R"("origins":[["p",["a.tex",1,2,null,null]]],"semantic_path":["x","x"])",
       localization(R"(["p"])", "EXACT_SOURCE_SPAN", R"(["x","x"])", "[" + a_written + "]"), ""},
  };
  for (const KernelCase& c : cases) expect_kernel("E", "LOCALIZE", c);
}

TEST(Localize, RefusedRequestsStoreTheReadersText) {
  const KernelCase cases[] = {
      {"", "", refused("kernel request missing origins")},
      {R"("semantic_path":"args")", "", refused("kernel request missing origins")},
      {R"("origins":null)", "", "invalid JSON: invalid type: null, expected a sequence"},
      {R"("origins":{"producer":"p"})", "", "invalid JSON: invalid type: map, expected a sequence"},
      {R"("origins":[{}])", "", "invalid JSON: missing field `producer`"},
      {R"("origins":["p"])", "", "invalid JSON: invalid type: string \"p\", expected struct SourceOrigin"},
      {R"("origins":[{"producer":"p","span":{"path":"a","start_line":3.0,"start_column":1}}])", "",
       "invalid JSON: invalid type: floating point `3.0`, expected u32"},
      {R"("origins":[{"producer":"p","span":{"path":"a","start_line":-1,"start_column":1}}])", "",
       "invalid JSON: invalid value: integer `-1`, expected u32"},
      {R"("origins":[{"producer":"p","span":{"path":"a","start_line":1}}])", "",
       "invalid JSON: missing field `start_column`"},
      {R"("origins":[{"producer":"p","semantic_path":null}])", "",
       "invalid JSON: invalid type: null, expected a sequence"},
      {R"("origins":[["p"]])", "", "invalid JSON: invalid length 1, expected struct SourceOrigin with 3 elements"},
      // A present semantic_path must be a list of strings; null is not absent.
      {R"("origins":[],"semantic_path":"args")", "",
       "invalid JSON: invalid type: string \"args\", expected a sequence"},
      {R"("origins":[],"semantic_path":null)", "", "invalid JSON: invalid type: null, expected a sequence"},
      {R"("origins":[],"semantic_path":[0])", "", "invalid JSON: invalid type: integer `0`, expected a string"},
      // Origins are read first.
      {R"("origins":[{}],"semantic_path":null)", "", "invalid JSON: missing field `producer`"},
  };
  for (const KernelCase& c : cases) expect_kernel("E", "LOCALIZE", c);
}

TEST(ProvenanceOperations, FoundOnlyUnderKernelE) {
  EXPECT_EQ(run_kernel(kernel_request("A", "LOCALIZE", R"("origins":[])").c_str()).error, kUnsupportedOperation);
  EXPECT_EQ(run_kernel(kernel_request("B", "CACHE_VERIFY", "").c_str()).error, kUnsupportedOperation);
  EXPECT_EQ(run_kernel(kernel_request("E", "Localize", R"("origins":[])").c_str()).error, kUnsupportedOperation);
}

}  // namespace
}  // namespace quorlin::provenance
