// Reconstruction records: reading them from JSON values (object and array
// forms, every failure text), and their text and value writers.
#include <gtest/gtest.h>

#include <string>

#include "json/text.h"
#include "kernel_harness.h"
#include "reconstruction/records.h"

namespace quorlin::reconstruction {
namespace {

// The reader's failure text for a JSON text, or "" when it reads.
template <class T>
std::string read_failure(const char* text) {
  // Parsing happens inside the try as well, so text that is not valid JSON would also come back as
  // a failure text and not as "". Only QuorlinError is turned into text; an exception of another
  // type leaves the function and fails the calling test.
  try {
    json::decode<T>(json::parse(text));
    // The decoded record is thrown away here, so "" says only that T accepted the text. What the
    // members hold has to be checked separately, as the later tests do with their own decode
    // calls.
    return "";
  } catch (const QuorlinError& error) {
    return error.display();
  }
}

// A result with every member filled, in declared order as the text writer
// writes it, and the same result as the value writer writes it.
constexpr const char* kFullText =
    R"({"schema_version":"1.0","status":"APPROXIMATION_RECONSTRUCTED",)"
    R"("original_theory":{"name":"x","op":"FreeVariable"},"reconstructed_theory":{"name":"y","op":"FreeVariable"},)"
    R"("structural_witness":{"mapping":{}},"binder_index_witness":[1],"algorithm_reconstruction":"loop",)"
    R"("provider_projection":{"provider_id":"blas","version":"3","language":null,"operation":"dot",)"
    R"("mathematical_target":null,"relation":"SAMPLED_AS","assumptions":["a"],"obligations":["o"],)"
    R"("error_model":{"ulp":1},"provenance":["p"]},)"
    R"("relation_chain":[{"kind":"EXACT_UNDER_ASSUMPTIONS","assumptions":[],"provenance":["q"],"error_evidence":null},)"
    R"({"kind":"APPROXIMATION_OF","assumptions":["h > 0"],"provenance":[],"error_evidence":{"bound":0.5}}],)"
    R"("assumptions":["n > 0"],"proof_obligations":["converges"],"error":{"bound":1e-7},"range":null,)"
    R"("evidence":[{"level":"L"},3],"provenance":{"file":"f.c"},"unresolved_reason":null,)"
    R"("temporary_mapping":{"t0":{"op":"Constant","value":1},"t1":null}})";

// Object keys stand in byte order at each level, nested records included: a relation starts with
// assumptions here but with kind in kFullText. Array elements keep their order. The comparisons
// are on exact text, so a new member of the result has to be added to both constants, at its
// declared place above and at its sorted place here.
constexpr const char* kFullValue =
    R"({"algorithm_reconstruction":"loop","assumptions":["n > 0"],"binder_index_witness":[1],)"
    R"("error":{"bound":1e-7},"evidence":[{"level":"L"},3],"original_theory":{"name":"x","op":"FreeVariable"},)"
    R"("proof_obligations":["converges"],"provenance":{"file":"f.c"},)"
    R"("provider_projection":{"assumptions":["a"],"error_model":{"ulp":1},"language":null,)"
    R"("mathematical_target":null,"obligations":["o"],"operation":"dot","provenance":["p"],)"
    R"("provider_id":"blas","relation":"SAMPLED_AS","version":"3"},"range":null,)"
    R"("reconstructed_theory":{"name":"y","op":"FreeVariable"},)"
    R"("relation_chain":[{"assumptions":[],"error_evidence":null,"kind":"EXACT_UNDER_ASSUMPTIONS","provenance":["q"]},)"
    R"({"assumptions":["h > 0"],"error_evidence":{"bound":0.5},"kind":"APPROXIMATION_OF","provenance":[]}],)"
    R"("schema_version":"1.0","status":"APPROXIMATION_RECONSTRUCTED","structural_witness":{"mapping":{}},)"
    R"("temporary_mapping":{"t0":{"op":"Constant","value":1},"t1":null},"unresolved_reason":null})";

// Starting from text with every member filled, a member dropped or swapped by the reader or by
// either writer shows up as a text difference.
TEST(ReconstructionResult, WrittenReadAndWrittenAgainGivesTheSameTexts) {
  ReconstructionResult result = json::decode<ReconstructionResult>(json::parse(kFullText));
  EXPECT_EQ(to_json_text(result), kFullText);
  EXPECT_EQ(json::to_compact(to_json_value(result)), kFullValue);
  // The sorted value form reads back to the same record.
  ReconstructionResult again = json::decode<ReconstructionResult>(to_json_value(result));
  // The input of this second read had its members sorted, yet the output is in declared order
  // again. The text writer's order therefore comes from the record and not from the order in which
  // members were read.
  EXPECT_EQ(to_json_text(again), kFullText);
}

TEST(ReconstructionResult, SmallestRecordWritesEveryMemberWithNoneAsNull) {
  // Three members are enough for the object form. The status is given in its second accepted form,
  // a map with the variant as its single key and null as payload, and is written back as the plain
  // string "EXACT". The unknown member comment is skipped without a failure, and null is an
  // accepted value for original_theory.
  ReconstructionResult result = json::decode<ReconstructionResult>(
      json::parse(R"({"schema_version":"0","status":{"EXACT":null},"original_theory":null,"comment":1})"));
  // Absent members fall into two groups when written: optional ones become null, while lists and
  // the mapping become [] and {}. None is left out of the text.
  EXPECT_EQ(to_json_text(result),
            R"({"schema_version":"0","status":"EXACT","original_theory":null,"reconstructed_theory":null,)"
            R"("structural_witness":null,"binder_index_witness":null,"algorithm_reconstruction":null,)"
            R"("provider_projection":null,"relation_chain":[],"assumptions":[],"proof_obligations":[],)"
            R"("error":null,"range":null,"evidence":[],"provenance":null,"unresolved_reason":null,)"
            R"("temporary_mapping":{}})");
  // The array form: optional members must be there, only the defaulted
  // temporary_mapping may be left off the end.
  ReconstructionResult from_array = json::decode<ReconstructionResult>(
      json::parse(R"(["0","EXACT",null,null,null,null,null,null,[],[],[],null,null,[],null,null])"));
  // The array above has 16 elements for 17 members, so only the last position is filled by
  // default. Equal texts show that the array and object forms lead to the same record.
  EXPECT_EQ(to_json_text(from_array), to_json_text(result));
}

// Every status spelling read from a result handed to AUDIT_BUNDLE is written
// back unchanged in the bundle. (The certificate shows their display words.)
TEST(ReconstructionResult, EveryStatusReadAndWrittenThroughAnAuditBundle) {
  // This list is kept by hand and holds the same ten spellings as the unknown variant message in
  // ReadingFailures. A status added to the enumeration is not covered here until its spelling is
  // added too.
  const char* const statuses[] = {
      "EXACT",
      "EQUIVALENT_UNDER_ASSUMPTIONS",
      "APPROXIMATION_RECONSTRUCTED",
      "DISCRETIZATION_RECONSTRUCTED",
      "TRUNCATION_RECONSTRUCTED",
      "SAMPLING_RECONSTRUCTED",
      "ALGORITHMIC_REALIZATION_RECONSTRUCTED",
      "COMPOSITE_RELATION_RECONSTRUCTED",
      "CORRECTLY_UNRESOLVED",
      "FALSE_ACCEPTANCE",
  };
  for (const char* status : statuses) {
    const std::string reconstruction =
        std::string(R"({"schema_version":"1.0","status":")") + status + R"(","original_theory":1})";
    // The last argument is a bare member, "result":{...}, without braces around it. The closing
    // "}" appended after the reconstruction ends that result object, not the request.
    const std::string request = testing::kernel_request(
        "F", "AUDIT_BUNDLE",
        R"("result":{"schema_version":"1.0","status":"S","relation":"R","tex":"","reconstruction":)" +
            reconstruction + "}");
    const testing::KernelOutcome outcome = testing::run_kernel(request.c_str());
    // This must be an ASSERT: the next line follows members of the response, which is only worth
    // parsing when the kernel reported no error. A failure ends the whole test, so later statuses
    // are not tried.
    ASSERT_EQ(outcome.error, "") << status;
    // The outer result belongs to the response and the inner one is the result member found inside
    // it. The value is copied because the parsed document is a temporary that is destroyed at the
    // end of this statement, so nothing pointing into it may be kept.
    const json::Value written = *json::parse(outcome.response).get("result")->get("result")->get("reconstruction");
    EXPECT_EQ(*written.get("status"), json::Value(status));
  }
}

// One row of a failure table: the JSON text to read and the exact text expected from read_failure,
// where "" means the record must read.
struct FailureCase {
  const char* text;
  const char* failure;
};

TEST(ReconstructionResult, ReadingFailures) {
  // In the array form the reported length is the index at which reading stopped. With 7 elements,
  // index 7 is provider_projection, which is optional but still needs an element; with 11, index
  // 11 is error. With 18, the 17 members are filled and one element is left over, which gives the
  // other message.
  const FailureCase cases[] = {
      {"{}", "invalid JSON: missing field `schema_version`"},
      {"3", "invalid JSON: invalid type: integer `3`, expected struct ReconstructionResult"},
      {R"({"schema_version":"1.0","status":"exact","original_theory":1})",
       "invalid JSON: unknown variant `exact`, expected one of `EXACT`, `EQUIVALENT_UNDER_ASSUMPTIONS`, "
       "`APPROXIMATION_RECONSTRUCTED`, `DISCRETIZATION_RECONSTRUCTED`, `TRUNCATION_RECONSTRUCTED`, "
       "`SAMPLING_RECONSTRUCTED`, `ALGORITHMIC_REALIZATION_RECONSTRUCTED`, `COMPOSITE_RELATION_RECONSTRUCTED`, "
       "`CORRECTLY_UNRESOLVED`, `FALSE_ACCEPTANCE`"},
      {R"({"schema_version":"1.0","status":{"EXACT":0},"original_theory":1})",
       "invalid JSON: invalid type: integer `0`, expected unit"},
      {R"({"schema_version":"1.0","status":{},"original_theory":1})",
       "invalid JSON: invalid value: map, expected map with a single key"},
      {R"({"schema_version":"1.0","status":3,"original_theory":1})",
       "invalid JSON: invalid type: integer `3`, expected string or map"},
      // Members are read in byte order of their names, required ones checked last.
      {R"({"status":3,"assumptions":null})", "invalid JSON: invalid type: null, expected a sequence"},
      {R"({"status":"EXACT","original_theory":1})", "invalid JSON: missing field `schema_version`"},
      {R"({"schema_version":"1.0","status":"EXACT","original_theory":1,"relation_chain":[{"assumptions":[]}]})",
       "invalid JSON: missing field `kind`"},
      {R"({"schema_version":"1.0","status":"EXACT","original_theory":1,"relation_chain":[{"kind":"SAME"}]})",
       "invalid JSON: unknown variant `SAME`, expected one of `EXACT_EQUALITY`, `EXACT_UNDER_ASSUMPTIONS`, "
       "`APPROXIMATION_OF`, `DISCRETIZATION_OF`, `TRUNCATED_TO`, `SAMPLED_AS`, `ALGORITHMICALLY_REALIZED_BY`"},
      {R"({"schema_version":"1.0","status":"EXACT","original_theory":1,"temporary_mapping":[]})",
       "invalid JSON: invalid type: sequence, expected a map"},
      {R"({"schema_version":"1.0","status":"EXACT","original_theory":1,"provider_projection":{"provider_id":"p"}})",
       "invalid JSON: missing field `operation`"},
      // Array forms: positions of the first member with no element and no default.
      {R"(["1.0","EXACT"])", "invalid JSON: invalid length 2, expected struct ReconstructionResult with 17 elements"},
      {R"(["1.0","EXACT",1,null,null,null,null])",
       "invalid JSON: invalid length 7, expected struct ReconstructionResult with 17 elements"},
      {R"(["1.0","EXACT",1,null,null,null,null,null,[],[],[]])",
       "invalid JSON: invalid length 11, expected struct ReconstructionResult with 17 elements"},
      {R"(["1.0","EXACT",1,null,null,null,null,null,[],[],[],null,null,[],null,null,{},0])",
       "invalid JSON: invalid length 18, expected fewer elements in array"},
  };
  for (const FailureCase& c : cases) {
    // EXPECT lets the remaining rows run after a mismatch, and the streamed text tells which row
    // failed.
    EXPECT_EQ(read_failure<ReconstructionResult>(c.text), c.failure) << c.text;
  }
}

TEST(ReconstructionRecords, NestedRecordReaders) {
  // The first row gives one element but reports length 3: indexes 1 and 2 are filled by default
  // and reading stops at index 3, error_evidence. The object form is more lenient, since the row
  // with only kind reads without error_evidence.
  const FailureCase relations[] = {
      // Assumptions and provenance are defaulted, error_evidence is not.
      {R"(["EXACT_EQUALITY"])", "invalid JSON: invalid length 3, expected struct ReconstructionRelation with 4 elements"},
      {R"(["EXACT_EQUALITY",[],[],null])", ""},
      {R"(["EXACT_EQUALITY",[],[],null,1])", "invalid JSON: invalid length 5, expected fewer elements in array"},
      {R"({"kind":{"SAMPLED_AS":null}})", ""},
      {"null", "invalid JSON: invalid type: null, expected struct ReconstructionRelation"},
  };
  for (const FailureCase& c : relations) {
    EXPECT_EQ(read_failure<ReconstructionRelation>(c.text), c.failure) << c.text;
  }
  // Five elements end just before relation, at index 5, which has no default. Nine elements read
  // because only the tenth, provenance, is defaulted. In the last row the wrong type of version is
  // reported although operation and other required members are missing.
  const FailureCase projections[] = {
      {R"(["p",null,null,"op",null])",
       "invalid JSON: invalid length 5, expected struct ProviderProjection with 10 elements"},
      {R"(["p",null,null,"op",null,"EXACT_EQUALITY",[],[],null])", ""},
      {R"({"provider_id":"p","operation":"op","mathematical_target":null,"relation":"X"})",
       "invalid JSON: unknown variant `X`, expected one of `EXACT_EQUALITY`, `EXACT_UNDER_ASSUMPTIONS`, "
       "`APPROXIMATION_OF`, `DISCRETIZATION_OF`, `TRUNCATED_TO`, `SAMPLED_AS`, `ALGORITHMICALLY_REALIZED_BY`"},
      {R"({"provider_id":"p","version":3})", "invalid JSON: invalid type: integer `3`, expected a string"},
  };
  for (const FailureCase& c : projections) {
    EXPECT_EQ(read_failure<ProviderProjection>(c.text), c.failure) << c.text;
  }
  // The uses rows mark the limits of u64. -1 is an integer outside the range, so it is an invalid
  // value; 2.0 is a floating point number and so an invalid type, even though it is whole;
  // 18446744073709551615, which is 2^64 - 1, is the largest value and reads.
  const FailureCase temporaries[] = {
      {R"({"name":"t","expression":null})", ""},
      {R"({"name":"t","expression":1,"uses":-1})", "invalid JSON: invalid value: integer `-1`, expected u64"},
      {R"({"name":"t","expression":1,"uses":2.0})", "invalid JSON: invalid type: floating point `2.0`, expected u64"},
      {R"({"name":"t","expression":1,"uses":18446744073709551615})", ""},
      {R"(["t"])", "invalid JSON: invalid length 1, expected struct TemporaryAssignment with 3 elements"},
  };
  for (const FailureCase& c : temporaries) {
    EXPECT_EQ(read_failure<TemporaryAssignment>(c.text), c.failure) << c.text;
  }
  // Each of the six flags has a default, so both {} and a one-element array read, and seven
  // elements are one too many. A default stands in only for an absent flag: an explicit null is
  // refused.
  const FailureCase safeties[] = {
      {"{}", ""},
      {"[true]", ""},
      {"[true,true,true,true,true,true,true]", "invalid JSON: invalid length 7, expected fewer elements in array"},
      {R"({"aliasing":null})", "invalid JSON: invalid type: null, expected a boolean"},
      {"1", "invalid JSON: invalid type: integer `1`, expected struct ReconstructionSafety"},
  };
  for (const FailureCase& c : safeties) {
    EXPECT_EQ(read_failure<ReconstructionSafety>(c.text), c.failure) << c.text;
  }
  // A single element fills the first declared flag, mutation, and the other five must stay false.
  // This catches a change in the declared order, which would silently change the meaning of the
  // array form.
  ReconstructionSafety safety = json::decode<ReconstructionSafety>(json::parse("[true]"));
  EXPECT_TRUE(safety.mutation);
  EXPECT_FALSE(safety.aliasing || safety.side_effects || safety.exceptions || safety.evaluation_order_sensitive ||
               safety.unknown_call_effects);
  // An absent uses becomes 0, so a reader of the record cannot tell it from a written 0.
  EXPECT_EQ(json::decode<TemporaryAssignment>(json::parse(R"({"name":"t","expression":1})")).uses, 0u);
}

TEST(ReconstructionRequest, ReadsWithDefaultsAndFailsWithTheMemberText) {
  ReconstructionRequest smallest =
      json::decode<ReconstructionRequest>(json::parse(R"({"original_theory":null,"comment":"ignored"})"));
  // A null theory counts as present and is kept as a null value, whereas leaving the member out
  // fails, as the "{}" row below shows.
  EXPECT_TRUE(smallest.original_theory.is_null());
  EXPECT_FALSE(smallest.reconstructed_theory || smallest.result_expression || smallest.algorithm_ir ||
               smallest.provider_projection || smallest.error || smallest.range || smallest.provenance);
  EXPECT_TRUE(smallest.structural_facts.commutative_operators.empty() &&
              smallest.structural_facts.symbol_types.empty());
  EXPECT_TRUE(smallest.temporaries.empty() && smallest.relation_chain.empty() && smallest.assumptions.empty() &&
              smallest.proof_obligations.empty());
  EXPECT_FALSE(smallest.safety.mutation || smallest.safety.unknown_call_effects || smallest.exact_egraph_verified);

  // Mixes the forms on purpose: the relation is an array inside an object, safety and
  // structural_facts are given only in part, and provider_projection is an explicit null, which an
  // optional member accepts.
  ReconstructionRequest full = json::decode<ReconstructionRequest>(json::parse(
      R"({"original_theory":1,"structural_facts":{"commutative_operators":["Add"],"explicit_symbol_mapping":{"a":"b"}},)"
      R"("temporaries":[{"name":"t","expression":2,"uses":3}],"safety":{"aliasing":true},)"
      R"("provider_projection":null,"exact_egraph_verified":true,"relation_chain":[["SAMPLED_AS",[],[],null]]})"));
  EXPECT_EQ(full.structural_facts.commutative_operators.count("Add"), 1u);
  EXPECT_EQ(full.structural_facts.explicit_symbol_mapping.at("a"), "b");
  // The size is asserted first because indexing an empty vector on the next line would be
  // undefined behaviour.
  ASSERT_EQ(full.temporaries.size(), 1u);
  EXPECT_EQ(full.temporaries[0].uses, 3u);
  EXPECT_TRUE(full.safety.aliasing);
  EXPECT_FALSE(full.safety.mutation);
  EXPECT_TRUE(full.exact_egraph_verified);
  ASSERT_EQ(full.relation_chain.size(), 1u);
  EXPECT_EQ(full.relation_chain[0].kind, relation::RelationKind::SampledAs);

  // Null is refused for safety, structural_facts and assumptions, which have defaults but are not
  // optional. In the array form even the last member needs an element: 14 elements stop at index
  // 14, and 15 read. The failure text carries no path, so the relation without kind is reported
  // without saying that it is the second one.
  const FailureCase cases[] = {
      {"{}", "invalid JSON: missing field `original_theory`"},
      {R"({"original_theory":1,"assumptions":null})", "invalid JSON: invalid type: null, expected a sequence"},
      // A present member that fails is reported before a missing one.
      {R"({"safety":1})", "invalid JSON: invalid type: integer `1`, expected struct ReconstructionSafety"},
      {R"({"original_theory":1,"safety":null})", "invalid JSON: invalid type: null, expected struct ReconstructionSafety"},
      {R"({"original_theory":1,"structural_facts":null})",
       "invalid JSON: invalid type: null, expected struct StructuralFacts"},
      {R"({"original_theory":1,"relation_chain":[{"kind":"EXACT_EQUALITY"},{"assumptions":[]}]})",
       "invalid JSON: missing field `kind`"},
      {R"({"original_theory":1,"exact_egraph_verified":"yes"})",
       "invalid JSON: invalid type: string \"yes\", expected a boolean"},
      {R"({"original_theory":1,"temporaries":[{"name":"t","expression":1,"uses":-1}]})",
       "invalid JSON: invalid value: integer `-1`, expected u64"},
      {"[1]", "invalid JSON: invalid length 1, expected struct ReconstructionRequest with 15 elements"},
      {"[1,null,{},[],null,{},null,null,[],[],[],false,null,null]",
       "invalid JSON: invalid length 14, expected struct ReconstructionRequest with 15 elements"},
      {"[1,null,{},[],null,{},null,null,[],[],[],false,null,null,null]", ""},
      {R"("theory")", "invalid JSON: invalid type: string \"theory\", expected struct ReconstructionRequest"},
  };
  for (const FailureCase& c : cases) {
    EXPECT_EQ(read_failure<ReconstructionRequest>(c.text), c.failure) << c.text;
  }
}

}  // namespace
}  // namespace quorlin::reconstruction
