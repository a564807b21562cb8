// A caller's parts added to a result (qz_result_with_caller_parts), seen on
// every road the library writes a result: its JSON and member texts, the
// certificate, the function views and the audit bundle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "json/text.h"
#include "quorlin.h"

namespace quorlin {
namespace {

using testing::take;

// A - b against rate_b - rate_a: equal on the pairing the library names.
constexpr const char* kTheory = "a - b";
// The operands name rate_b first, so pairing by order of appearance gives a=rate_b, b=rate_a and
// the two sides agree. Pairing the sorted names instead would give a=rate_a and turn this side
// into b - a.
constexpr const char* kPairedImplementation =
    R"({"op":"Subtract","args":[{"op":"FreeVariable","name":"rate_b"},{"op":"FreeVariable","name":"rate_a"}]})";
// This is the assumption the library itself records for the pairing above. Tests compare it byte
// for byte, so a change to the library's wording must be made here too.
constexpr const char* kPairing = "FREE_NAMES_PAIRED_BY_ORDER: a=rate_b, b=rate_a";

// Holds one context and the two parsed sides. GoogleTest builds a new fixture for each test, so an
// error text stored in the context by one test cannot reach another.
class CallerParts : public ::testing::Test {
 protected:
  // The context comes first because both formulas are parsed through it. A failed ASSERT here
  // keeps the test body from running, so tests use the handles without checking them again.
  void SetUp() override {
    context_.reset(qz_context_create());
    theory_.reset(qz_formula_from_tex(context_.get(), kTheory));
    implementation_.reset(qz_formula_from_json(context_.get(), kPairedImplementation));
    ASSERT_TRUE(theory_ && implementation_);
  }

  // Verifies the theory against the paired implementation, or against the given TeX when there is
  // one. It passes no context, so context_ keeps its last error for the calls under test. With
  // TeX, the local formula goes out of scope on return while the result lives on.
  testing::Result verify(const char* implementation_tex = nullptr) {
    if (!implementation_tex) return testing::Result(qz_verify_pair(nullptr, theory_.get(), implementation_.get()));
    testing::Formula other(qz_formula_from_tex(nullptr, implementation_tex));
    return testing::Result(qz_verify_pair(nullptr, theory_.get(), other.get()));
  }

  // Calls the function under test with context_, so after a refusal, seen as a null result, the
  // stored text can be read with last_error.
  testing::Result with_parts(const QZ_Result* result, const std::string& parts) {
    return testing::Result(qz_result_with_caller_parts(context_.get(), result, parts.c_str()));
  }

  // The reconstruction record the kernel answers for a temporary inlined.
  std::string reconstruction() {
    // The temporary t stands for x and the result is t, so inlining gives x back, equal to the
    // original theory. That is why the record's status is EXACT in the test that uses it.
    const std::string response = take(qz_kernel_execute_json(
        context_.get(),
        R"({"kernel":"F","operation":"RECONSTRUCT","request":{"original_theory":{"op":"FreeVariable","name":"x"},)"
        R"("temporaries":[{"expression":{"op":"FreeVariable","name":"x"},"name":"t"}],)"
        R"("result_expression":{"op":"FreeVariable","name":"t"},"proof_obligations":["t is read once"]}})"));
    const json::Value answer = json::parse(response);
    // The pointer leads into answer, so the record has to be written out as text before answer
    // goes out of scope.
    const json::Value* record = answer.get("result");
    // A response without a result becomes the text "null", which the caller asserts against before
    // splicing the record into its parts.
    return record ? json::to_compact(*record) : "null";
  }

  // Members are destroyed in reverse order, so the context, declared first, outlives both formulas
  // made with it.
  testing::Context context_;
  testing::Formula theory_;
  testing::Formula implementation_;
};

// Adds two assumptions to a proven result and looks for the same list in the JSON, the
// certificate, the bundle and both function views, then checks that the given result did not
// change.
TEST_F(CallerParts, AssumptionsFollowTheResultsOwnOnEveryRoad) {
  testing::Result result = verify();
  // Taken before the parts are added, so the later comparison would show a change made to the
  // input in place.
  const std::string before = take(qz_result_to_json(result.get()));
  // TeX's special characters, so the certificate shows them escaped.
  testing::Result added = with_parts(result.get(), R"({"assumptions":["NAMES_RENAMED_BY_CALLER: p=a, q=b",)"
                                                   R"("READING x_1 & 50% \\ {#$}"]})");
  ASSERT_TRUE(added) << testing::last_error(context_.get());

  // The result's own assumption stands first and the caller's follow in the order given. In these
  // raw strings the two backslashes are JSON's spelling of one, so the assumption itself holds a
  // single backslash.
  const std::string list = std::string(R"([")") + kPairing +
                           R"(","NAMES_RENAMED_BY_CALLER: p=a, q=b","READING x_1 & 50% \\ {#$}"])";
  EXPECT_EQ(take(qz_result_assumptions_json(added.get())), list);
  // The closing comma ties the match to a whole member with another after it, so a longer list
  // would not pass.
  EXPECT_NE(take(qz_result_to_json(added.get())).find(R"("assumptions":)" + list + ","), std::string::npos);
  // One item per assumption, in list order, with the special characters escaped: x_1 becomes x\_1,
  // 50% becomes 50\%, and the single backslash becomes \textbackslash{}.
  EXPECT_NE(take(qz_result_to_tex(added.get()))
                .find("\\subsection*{Assumptions}\n"
                      "\\begin{itemize}\n"
                      "\\item FREE\\_NAMES\\_PAIRED\\_BY\\_ORDER: a=rate\\_b, b=rate\\_a\n"
                      "\\item NAMES\\_RENAMED\\_BY\\_CALLER: p=a, q=b\n"
                      "\\item READING x\\_1 \\& 50\\% \\textbackslash{} \\{\\#\\$\\}\n"
                      "\\end{itemize}\n"),
            std::string::npos);
  const std::string bundle = take(qz_result_to_audit_bundle_json(context_.get(), added.get(), nullptr, nullptr, nullptr));
  // The parsed temporary lives until the end of the full expression, so the pointers that get
  // returns stay valid while to_compact reads them.
  EXPECT_EQ(json::to_compact(*json::parse(bundle).get("result")->get("assumptions")), list);
  // Both views are taken from the result with the added parts, so they must carry the extended
  // list and not just the library's own assumption.
  for (auto view : {qz_result_theory_function, qz_result_implementation_function}) {
    testing::Function function(view(added.get()));
    ASSERT_TRUE(function);
    EXPECT_NE(take(qz_function_to_json(function.get())).find(R"("assumptions":)" + list), std::string::npos);
  }

  // The status, the evidence and everything else stay; the given result is
  // unchanged, and so is its bundle.
  EXPECT_EQ(qz_result_status(added.get()), QZ_STATUS_EXACT_EQUALITY);
  EXPECT_EQ(take(qz_result_evidence_json(added.get())), take(qz_result_evidence_json(result.get())));
  EXPECT_EQ(take(qz_result_to_json(result.get())), before);
  // The original still lists its single pairing assumption, so the caller's two went to the new
  // result alone.
  EXPECT_EQ(take(qz_result_assumptions_json(result.get())), std::string(R"([")") + kPairing + R"("])");
}

// Uses a diverged pair, so the comparison also covers a result whose evidence holds a witness
// point.
TEST_F(CallerParts, NoPartsGiveTheSameResultByteForByte) {
  testing::Result result = verify("b - a");
  // Three ways to give nothing: no members, an empty list, and explicit nulls. Null is accepted
  // for these two members, while a null assumptions list is refused, as
  // RefusedPartsStoreTheirTexts shows.
  for (const char* parts : {"{}", R"({"assumptions":[]})", R"({"reconstruction":null,"unresolved_reason":null})"}) {
    SCOPED_TRACE(parts);
    testing::Result same = with_parts(result.get(), parts);
    ASSERT_TRUE(same);
    EXPECT_EQ(qz_result_status(same.get()), qz_result_status(result.get()));
    EXPECT_EQ(take(qz_result_to_json(same.get())), take(qz_result_to_json(result.get())));
    EXPECT_EQ(take(qz_result_to_tex(same.get())), take(qz_result_to_tex(result.get())));
    // Comparing whole bundles works only while a bundle holds nothing that varies from call to
    // call, such as the time it was written.
    EXPECT_EQ(take(qz_result_to_audit_bundle_json(nullptr, same.get(), nullptr, nullptr, nullptr)),
              take(qz_result_to_audit_bundle_json(nullptr, result.get(), nullptr, nullptr, nullptr)));
  }
}

// Takes a record the kernel made, attaches it to a result, and follows it through the JSON, the
// certificate and the bundle. Then it checks that a second record is refused while other parts are
// still accepted.
TEST_F(CallerParts, AReconstructionIsCarriedOnceAndShownInTheCertificate) {
  testing::Result result = verify();
  const std::string record = reconstruction();
  ASSERT_NE(record, "null");
  // The record is spliced in as raw JSON. Quoting it would make it a string, not the object the
  // member needs.
  testing::Result added = with_parts(result.get(), R"({"reconstruction":)" + record + "}");
  ASSERT_TRUE(added) << testing::last_error(context_.get());

  // Written in the record's declared order by its own writer, read back as the
  // kernel wrote it.
  const std::string text = take(qz_result_to_json(added.get()));
  // Checks the order of the first members as text, which a comparison of parsed values might not
  // show.
  EXPECT_NE(text.find(R"(,"reconstruction":{"schema_version":"1.0","status":"EXACT",)"), std::string::npos);
  EXPECT_EQ(json::to_compact(*json::parse(text).get("reconstruction")), record);
  const std::string certificate = take(qz_result_to_tex(added.get()));
  // Both theories print as x because the temporary t was replaced by its expression. The
  // obligation is the one passed in the kernel request.
  EXPECT_NE(certificate.find("\\subsection*{Formula--Code--Formula Reconstruction}\n"
                             "\\textbf{Status:} \\texttt{EXACT}\\\\\n"
                             "\\textbf{Original Theory:}\\[\n"
                             "x\n"
                             "\\]\n"
                             "\\textbf{Reconstructed Theory:}\\[\n"
                             "x\n"
                             "\\]\n"
                             "\\textbf{Proof obligations:}\\begin{itemize}\n"
                             "\\item t is read once\n"
                             "\\end{itemize}\n"),
            std::string::npos);
  const std::string bundle = take(qz_result_to_audit_bundle_json(context_.get(), added.get(), nullptr, nullptr, nullptr));
  EXPECT_EQ(json::to_compact(*json::parse(bundle).get("result")->get("reconstruction")), record);
  // The bundle's own member stays null: the reconstruction is the result's.
  EXPECT_TRUE(json::parse(bundle).get("reconstruction")->is_null());

  // A result that carries one is not given another, nor the same again.
  EXPECT_EQ(with_parts(added.get(), R"({"reconstruction":)" + record + "}"), nullptr);
  // The record is refused although it is identical to the one carried, so adding the same parts
  // twice is an error and not a no-op.
  EXPECT_EQ(testing::last_error(context_.get()),
            "invalid semantic document: caller parts: the result already carries a reconstruction");
  // Other parts are still added to it.
  testing::Result more = with_parts(added.get(), R"({"assumptions":["later"]})");
  ASSERT_TRUE(more);
  // What counts is the part being added: a result with a reconstruction still takes assumptions,
  // and the new result keeps the record.
  EXPECT_EQ(json::to_compact(*json::parse(take(qz_result_to_json(more.get()))).get("reconstruction")), record);
}

// Starts from four different verdicts and adds a reason to each. The outcome must be UNRESOLVED
// every time, even for a proven divergence, and the original evidence must survive.
TEST_F(CallerParts, AnUnresolvedReasonOnlyLowersTheVerdict) {
  struct Case {
    const char* implementation;  // TeX, or nullptr for the paired one
    QZ_Status before;
  };
  // The inputs run from the paired form to one the library cannot settle. The last adds sin(2a) -
  // 2 sin(a) cos(a), which is zero for every a, yet the verdict is UNRESOLVED before any reason is
  // given, so that case shows a reason being added without a change of status.
  for (const Case& c : {Case{nullptr, QZ_STATUS_EXACT_EQUALITY}, Case{"b - a", QZ_STATUS_DIVERGED},
                        Case{"a - b + 0", QZ_STATUS_ALGEBRAIC_EQUALITY},
                        Case{"a - b + \\sin(2·a) - 2·\\sin(a)·\\cos(a)", QZ_STATUS_UNRESOLVED}}) {
    // The null pointer marks the paired implementation and must not be passed on as text, so the
    // trace gets a word in its place.
    SCOPED_TRACE(c.implementation ? c.implementation : "paired");
    testing::Result result = verify(c.implementation);
    // Fixes the starting verdict. Without it, a case that was already UNRESOLVED by accident would
    // pass the later checks and prove nothing about lowering.
    ASSERT_EQ(qz_result_status(result.get()), c.before);
    const json::Value original = json::parse(take(qz_result_to_json(result.get())));
    testing::Result lowered = with_parts(result.get(), R"({"unresolved_reason":"the caller renamed names by hand"})");
    ASSERT_TRUE(lowered);
    EXPECT_EQ(qz_result_status(lowered.get()), QZ_STATUS_UNRESOLVED);
    const json::Value after = json::parse(take(qz_result_to_json(lowered.get())));
    EXPECT_EQ(after.get("status")->as_string(), "UNRESOLVED");
    EXPECT_EQ(after.get("relation")->as_string(), "UNRESOLVED");
    // The reason follows the result's own diagnostics; evidence, a witness
    // included, sides and hashes stay.
    json::Array diagnostics = original.get("diagnostics")->as_array();
    // Appends to a copy of the original's list, so the expected value demands that earlier
    // diagnostics stay, in order, with the reason last.
    diagnostics.push_back("the caller renamed names by hand");
    EXPECT_EQ(json::to_compact(*after.get("diagnostics")), json::to_compact(json::Value(diagnostics)));
    // The tex member stays although the certificate text checked next shows the lowered verdict,
    // so the two are not the same text.
    for (const char* kept : {"evidence", "assumptions", "theory", "implementation", "theory_hash", "tex"}) {
      EXPECT_EQ(json::to_compact(*after.get(kept)), json::to_compact(*original.get(kept))) << kept;
    }
    EXPECT_NE(take(qz_result_to_tex(lowered.get())).find("\\item[Status] \\texttt{UNRESOLVED}\n"
                                                         "\\item[Relation] \\texttt{UNRESOLVED}\n"),
              std::string::npos);
    const json::Value bundle =
        json::parse(take(qz_result_to_audit_bundle_json(nullptr, lowered.get(), nullptr, nullptr, nullptr)));
    EXPECT_EQ(bundle.get("result")->get("status")->as_string(), "UNRESOLVED");
    // Lowering makes a new result; the one passed in keeps its verdict.
    EXPECT_EQ(qz_result_status(result.get()), c.before);
  }
}

// Adds the arguments a caller would pass to the code to the evidence item with the diverging
// point, then compares the whole evidence with an expected copy edited by hand.
TEST_F(CallerParts, CodeArgumentsJoinTheWitnessOnEveryRoad) {
  testing::Result diverged = verify("b - a");
  ASSERT_EQ(qz_result_status(diverged.get()), QZ_STATUS_DIVERGED);
  const json::Value original = json::parse(take(qz_result_to_json(diverged.get())));
  // The names are the code's parameters, not the formula's variables a and b, and a value may be
  // an array or a number. Neither is matched against the witness point here.
  testing::Result shown = with_parts(diverged.get(), R"({"code_arguments":{"rate_a":[1,2],"rate_b":3}})");
  ASSERT_TRUE(shown) << testing::last_error(context_.get());
  const json::Value after = json::parse(take(qz_result_to_json(shown.get())));
  // The item holding the witness's point gains the member; the rest stays.
  json::Array evidence = original.get("evidence")->as_array();
  // Counts the edited items, because the expected evidence is built by searching for a point. A
  // count other than one would mean the search had missed the witness or found several.
  std::size_t witnesses = 0;
  for (json::Value& item : evidence) {
    // Evidence items that are not objects, or that hold no point, stay as they are in the expected
    // copy.
    json::Object* record = item.if_object();
    if (!record || !record->contains("point")) continue;
    ++witnesses;
    record->insert_or_assign(json::String("code_arguments"), json::parse(R"({"rate_a":[1,2],"rate_b":3})"));
  }
  EXPECT_EQ(witnesses, 1u);
  EXPECT_EQ(json::to_compact(*after.get("evidence")), json::to_compact(json::Value(evidence)));
  for (const char* kept : {"status", "assumptions", "diagnostics", "theory", "implementation", "tex"}) {
    EXPECT_EQ(json::to_compact(*after.get(kept)), json::to_compact(*original.get(kept))) << kept;
  }
  const json::Value bundle =
      json::parse(take(qz_result_to_audit_bundle_json(nullptr, shown.get(), nullptr, nullptr, nullptr)));
  EXPECT_NE(json::to_compact(*bundle.get("result")).find(R"("code_arguments":{"rate_a":[1,2],"rate_b":3})"),
            std::string::npos);
  // No witness to join, or no object of parameters: refused with the text.
  testing::Result proven = verify();
  // A proven equality has no diverging point, so there is no item for the arguments to join and
  // the call returns null.
  EXPECT_EQ(with_parts(proven.get(), R"({"code_arguments":{"x":1}})"), nullptr);
  EXPECT_EQ(testing::last_error(context_.get()),
            "invalid semantic document: caller parts: code_arguments given, but the result holds no witness point");
  // This result does have a witness, so the refusal comes from the value's shape: a list cannot
  // say which parameter a value belongs to.
  EXPECT_EQ(with_parts(diverged.get(), R"({"code_arguments":[1]})"), nullptr);
  EXPECT_EQ(testing::last_error(context_.get()),
            "invalid semantic document: caller parts: code_arguments must be an object of the code's parameters");
}

// Pairs malformed parts with the exact error text each leaves in the context, then tries the
// deepest reconstruction accepted, and last the null arguments.
TEST_F(CallerParts, RefusedPartsStoreTheirTexts) {
  testing::Result result = verify();
  // A reconstruction nesting 125 levels: its original_theory holds 124.
  std::string deep = "1";
  // The loop wraps 1 in 124 arrays. The reconstruction object around them is one more level,
  // giving 125, one past the limit of 124.
  for (int i = 0; i < 124; ++i) deep = "[" + deep + "]";
  const std::string too_deep = R"({"reconstruction":{"schema_version":"1.0","status":"EXACT","original_theory":)" +
                               deep + "}}";
  std::string fits = "1";
  // With 123 arrays plus the reconstruction object, the depth is exactly 124, the deepest
  // accepted.
  for (int i = 0; i < 123; ++i) fits = "[" + fits + "]";
  struct Case {
    std::string parts;
    const char* stored;
  };
  // Text that is not one JSON object gets a bare status name, and a byte that is not UTF-8 gets a
  // different one. Wrong members get a sentence. Columns count from 1 and point at the end of the
  // offending token: in {"assumptions":"x"} the value fills columns 16 to 18, so 18 is reported. A
  // missing field is reported at the closing brace.
  const std::vector<Case> cases = {
      {"{", "QZ_STATUS_INVALID_JSON"},
      {"", "QZ_STATUS_INVALID_JSON"},
      {R"({"assumptions":[]} {})", "QZ_STATUS_INVALID_JSON"},
      {"[]", "QZ_STATUS_INVALID_JSON"},
      {"null", "QZ_STATUS_INVALID_JSON"},
      {R"("assumptions")", "QZ_STATUS_INVALID_JSON"},
      {"\xff", "QZ_STATUS_INVALID_ARGUMENT"},
      {R"({"assumption":["x"]})", "invalid semantic document: caller parts: unknown field `assumption`"},
      {R"({"assumptions":"x"})",
       "invalid semantic document: caller parts: invalid type: string \"x\", expected a sequence at line 1 column 18"},
      {R"({"assumptions":[3]})",
       "invalid semantic document: caller parts: invalid type: integer `3`, expected a string at line 1 column 17"},
      {R"({"assumptions":null})",
       "invalid semantic document: caller parts: invalid type: null, expected a sequence at line 1 column 19"},
      {R"({"unresolved_reason":1})",
       "invalid semantic document: caller parts: invalid type: integer `1`, expected a string at line 1 column 22"},
      {R"({"unresolved_reason":"a","unresolved_reason":"b"})",
       "invalid semantic document: caller parts: duplicate field `unresolved_reason` at line 1 column 44"},
      {R"({"reconstruction":{"status":"EXACT"}})",
       "invalid semantic document: caller parts: missing field `schema_version` at line 1 column 36"},
      {R"({"reconstruction":5})",
       "invalid semantic document: caller parts: invalid type: integer `5`, expected struct ReconstructionResult at "
       "line 1 column 19"},
      {too_deep, "invalid semantic document: caller parts: reconstruction nests deeper than 124 levels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parts);
    EXPECT_EQ(with_parts(result.get(), c.parts), nullptr);
    EXPECT_EQ(testing::last_error(context_.get()), c.stored);
  }
  // One level less reads, and every road writes it back.
  testing::Result deepest = with_parts(
      result.get(), R"({"reconstruction":{"schema_version":"1.0","status":"EXACT","original_theory":)" + fits + "}}");
  // Acceptance alone is not enough: a record that could be read but not written again would fail
  // later, so each writer is tried on it below.
  ASSERT_TRUE(deepest) << testing::last_error(context_.get());
  const std::string text = take(qz_result_to_json(deepest.get()));
  const std::string bundle = take(qz_result_to_audit_bundle_json(context_.get(), deepest.get(), nullptr, nullptr, nullptr));
  ASSERT_NE(bundle, "<NULL>") << testing::last_error(context_.get());
  // Nesting grows here: the result object and the request object each add a level to the record's
  // 124, so the kernel has to read 126.
  const std::string request = R"({"kernel":"F","operation":"AUDIT_BUNDLE","result":)" + text + "}";
  EXPECT_NE(take(qz_kernel_execute_json(context_.get(), request.c_str())), "<NULL>")
      << testing::last_error(context_.get());
  EXPECT_NE(take(qz_result_to_tex(deepest.get())), "<NULL>");

  // NULL handles and texts, with a context and without one.
  EXPECT_EQ(qz_result_with_caller_parts(context_.get(), nullptr, "{}"), nullptr);
  EXPECT_EQ(testing::last_error(context_.get()), "QZ_STATUS_INVALID_ARGUMENT");
  // Replaces the stored error with that of a failed kernel call, so the next check cannot pass on
  // the text left by the null handle. The returned string is freed in case there is one.
  qz_string_free(qz_kernel_execute_json(context_.get(), "{"));
  EXPECT_EQ(qz_result_with_caller_parts(context_.get(), result.get(), nullptr), nullptr);
  EXPECT_EQ(testing::last_error(context_.get()), "QZ_STATUS_INVALID_ARGUMENT");
  // Without a context there is nowhere to store a text, so the null return is the only sign of
  // refusal.
  EXPECT_EQ(qz_result_with_caller_parts(nullptr, result.get(), "{"), nullptr);
}

// Floating-point parts make the result's error the bound of the
// implementation's rounding error over the ranges, on every road; a verdict
// that is not an equality gets a record saying why there is none; an
// expression other than the result's, a second error record and ranges that
// are no box are refused.
TEST_F(CallerParts, FloatingPointPartsMakeTheErrorTheRoundingBoundOfTheImplementation) {
  testing::Result result = verify();
  // A bare member without outer braces, so it can be spliced in alone or next to an
  // implementation. The ranges use the implementation's names, rate_a and rate_b, not the
  // theory's.
  const std::string ranges = R"("ranges":{"rate_a":[0,1],"rate_b":[0.5,2]})";
  testing::Result bounded = with_parts(result.get(), R"({"floating_point":{)" + ranges + "}}");
  ASSERT_TRUE(bounded) << testing::last_error(context_.get());
  const json::Value error = json::parse(take(qz_result_error_json(bounded.get())));
  EXPECT_EQ(error.get("status")->as_string().view(), "INTERVAL_BOUND");
  // One subtraction of values at most 2 apart, which reaches 2 only at 2
  // itself, a double: at most half an ulp of [1, 2), 2^-53.
  const double bound = error.get("parameters")->get("absolute_bound")->as_number().to_double();
  // The difference lies between 0.5 - 1 = -0.5 and 2 - 0 = 2. The comparison is exact, so a bound
  // padded by even one unit in the last place would fail.
  EXPECT_EQ(bound, 0x1p-53);
  // The record's expression is a constant holding the same bound, so the two places cannot
  // disagree.
  EXPECT_EQ(error.get("expression")->get("value")->as_number().to_double(), bound);
  EXPECT_NE(take(qz_result_to_tex(bounded.get())).find("\"absolute_bound\""), std::string::npos);
  // A bound gives an error function to view; the unresolved record further down gives none.
  EXPECT_TRUE(testing::Function(qz_result_error_function(bounded.get())));
  // Nothing else changes: the status, the assumptions and the sides are the result's.
  json::Value written = json::parse(take(qz_result_to_json(bounded.get())));
  // A result without an error record writes null for that member. Putting null back leaves any
  // other difference visible in the comparison.
  written.if_object()->insert_or_assign("error", json::Value(nullptr));
  EXPECT_EQ(json::to_compact(written), json::to_compact(json::parse(take(qz_result_to_json(result.get())))));

  // The implementation with the places of its operations is the same one.
  const std::string placed =
      R"("implementation":{"op":"Subtract","source_span":{"line":2,"column":11},"args":[)"
      R"({"op":"FreeVariable","name":"rate_b"},{"op":"FreeVariable","name":"rate_a"}]})";
  // The source_span on the subtraction does not count when the expression is compared with the
  // result's implementation, but it does supply the line and column reported below.
  testing::Result with_places = with_parts(result.get(), R"({"floating_point":{)" + ranges + "," + placed + "}}");
  ASSERT_TRUE(with_places) << testing::last_error(context_.get());
  // Copies the first contributor out by value, because the parsed document it comes from is a
  // temporary that ends with this statement.
  const json::Value top = *json::parse(take(qz_result_error_json(with_places.get())))
                               .get("parameters")->get("contributors")->as_array().begin();
  // The subtraction is the sole rounding operation, so it carries the whole bound, 2^-53 or about
  // 1.11e-16, and a share of 1.0. The path "/" is the root of the expression.
  EXPECT_EQ(json::to_compact(top), R"({"bound":1.1102230246251565e-16,"column":11,"line":2,)"
                                   R"("operation":"subtraction","path":"/","share":1.0})");

  // This implementation is written with a and b, so its ranges use those names.
  testing::Result diverged = verify("a + b");
  testing::Result none =
      with_parts(diverged.get(), R"({"floating_point":{"ranges":{"a":[0,1],"b":[0.5,2]}}})");
  // A verdict that is not an equality is not a refusal: the call succeeds and the reason is stored
  // in the error record.
  ASSERT_TRUE(none) << testing::last_error(context_.get());
  const json::Value why = json::parse(take(qz_result_error_json(none.get())));
  EXPECT_EQ(why.get("status")->as_string().view(), "BOUND_UNRESOLVED");
  EXPECT_NE(why.get("parameters")->get("reason")->as_string().view().find("the verdict is DIVERGED"),
            std::string::npos);
  EXPECT_FALSE(testing::Function(qz_result_error_function(none.get())));

  // The first case swaps the operands, which makes a different expression. The second has a range
  // from 1 down to 0. The last two show that a list of lengths and an object naming x, which the
  // implementation does not use, get the same text.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {R"({"floating_point":{"ranges":{"rate_a":[0,1],"rate_b":[0.5,2]},"implementation":{"op":"Subtract","args":[)"
       R"({"op":"FreeVariable","name":"rate_a"},{"op":"FreeVariable","name":"rate_b"}]}}})",
       "invalid semantic document: caller parts: the floating-point implementation is not the result's "
       "implementation"},
      {R"({"floating_point":{"ranges":{"rate_a":[1,0],"rate_b":[0.5,2]}}})",
       "invalid semantic document: caller parts: ranges: `rate_a` has its lower end above its upper end"},
      {R"({"floating_point":{}})",
       "invalid semantic document: caller parts: missing field `ranges` at line 1 column 20"},
      {R"({"floating_point":{"ranges":{"rate_a":[0,1],"rate_b":[0.5,2]},"lengths":["rate_a"]}})",
       "invalid semantic document: caller parts: floating_point lengths must be an object naming each array's length"},
      {R"({"floating_point":{"ranges":{"rate_a":[0,1],"rate_b":[0.5,2]},"lengths":{"x":1}}})",
       "invalid semantic document: caller parts: floating_point lengths must be an object naming each array's length"},
  };
  for (const auto& [parts, stored] : refused) {
    SCOPED_TRACE(parts);
    EXPECT_EQ(with_parts(result.get(), parts), nullptr);
    EXPECT_EQ(testing::last_error(context_.get()), stored);
  }
  // The ranges are the same ones that were accepted before, so the refusal comes from the error
  // record already present and not from the parts.
  EXPECT_EQ(with_parts(bounded.get(), R"({"floating_point":{)" + ranges + "}}"), nullptr);
  EXPECT_EQ(testing::last_error(context_.get()),
            "invalid semantic document: caller parts: the result already carries an error record");
}

}  // namespace
}  // namespace quorlin
