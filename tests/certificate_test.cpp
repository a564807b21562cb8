// The LaTeX verification certificate and the function views of a result:
// through the C interface for verified pairs, and on results read from JSON
// for every section, fallback and view.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "api/formula.h"
#include "harness.h"
#include "json/text.h"
#include "quorlin.h"

namespace quorlin {
namespace {

using testing::take;

// Takes the same parse and decode path as a stored result and runs no verification, so a test can
// put in any mix of members that the decoder accepts.
api::VerificationResult read_result(const std::string& text) {
  return json::decode<api::VerificationResult>(json::parse(text));
}

// A result read from JSON with the given members besides the required ones.
api::VerificationResult result_with(const std::string& members) {
  // The text stays without its closing brace until the members are in. The comma is added only
  // when there are members, since JSON allows none before a brace: `"range":[]` gives
  // `..."tex":"stored","range":[]}`.
  std::string text = R"({"schema_version":"1.0","status":"S","relation":"R","tex":"stored")";
  if (!members.empty()) text += "," + members;
  return read_result(text + "}");
}

// Status S and relation R are the ones result_with writes, so the two must change together. The
// stored TeX, "stored", is in none of the expected certificates: to_tex builds its text from the
// other members.
constexpr const char* kHead =
    "\\section*{Quorlin Verification Certificate}\n"
    "\\begin{description}\n"
    "\\item[Status] \\texttt{S}\n"
    "\\item[Relation] \\texttt{R}\n"
    "\\end{description}\n";
// Expected wherever the error member is absent or null. The section is still printed, with a fixed
// word in place of the verbatim block.
constexpr const char* kNoBound =
    "\\subsection*{Error Evidence}\n"
    "\\texttt{BOUND\\_NOT\\_AVAILABLE}\n";
// Expected when the result has no evidence member: the list is printed with one UNRESOLVED item,
// so the itemize block is never empty.
constexpr const char* kNoEvidence =
    "\\subsection*{Evidence}\n"
    "\\begin{itemize}\n"
    "\\item \\texttt{UNRESOLVED}\n"
    "\\end{itemize}\n";

// The two sides are the same sum with swapped operands. They compare as exactly equal, yet each
// section keeps its own order, x+y and y+x, which also shows that the theory comes first and the
// implementation second.
TEST(Certificate, OfAVerifiedPairThroughTheCInterface) {
  // The context is made first and freed last, after the formulas and results made with it.
  QZ_Context* context = qz_context_create();
  QZ_Formula* theory = qz_formula_from_json(
      context, R"({"op":"Add","args":[{"op":"FreeVariable","name":"x"},{"op":"FreeVariable","name":"y"}]})");
  QZ_Formula* implementation = qz_formula_from_tex(context, "y+x");
  QZ_Result* result = qz_verify_pair(context, theory, implementation);
  // ASSERT ends the test here, because every check below needs a result; the EXPECT checks let the
  // test go on after a failure.
  ASSERT_NE(result, nullptr);
  // Compares the whole text, so an additional section, a changed order or a missing newline fails
  // as well as a wrong word.
  EXPECT_EQ(take(qz_result_to_tex(result)),
            "\\section*{Quorlin Verification Certificate}\n"
            "\\begin{description}\n"
            "\\item[Status] \\texttt{EXACT\\_EQUALITY}\n"
            "\\item[Relation] \\texttt{EXACT\\_EQUALITY}\n"
            "\\end{description}\n"
            "\\subsection*{Ideal Theory}\n"
            "\\[\n"
            "x+y\n"
            "\\]\n"
            "\\subsection*{Reconstructed Implementation Mathematics}\n"
            "\\[\n"
            "y+x\n"
            "\\]\n"
            "\\subsection*{Error Evidence}\n"
            "\\texttt{BOUND\\_NOT\\_AVAILABLE}\n"
            "\\subsection*{Evidence}\n"
            "\\begin{itemize}\n"
            "\\item \\texttt{FORMALLY\\_DERIVED}\n"
            "\\end{itemize}\n");
  // A verified pair has no error and no range, so no views of them.
  EXPECT_EQ(qz_result_error_function(result), nullptr);
  EXPECT_EQ(qz_result_range_lower_function(result), nullptr);
  EXPECT_EQ(qz_result_range_upper_function(result), nullptr);
  // Freed before the variable is given the second result, since the first could no longer be
  // reached after that. The theory formula is still needed for the next call and stays alive until
  // the end.
  qz_result_free(result);

  // A lone formula: no sides, no evidence.
  result = qz_verify(context, theory);
  // Although a formula was passed in, the certificate has no Ideal Theory section. At least one
  // operand of each + must be a std::string, hence the conversion of kNoBound; two character
  // pointers can't be added.
  EXPECT_EQ(take(qz_result_to_tex(result)),
            "\\section*{Quorlin Verification Certificate}\n"
            "\\begin{description}\n"
            "\\item[Status] \\texttt{UNRESOLVED}\n"
            "\\item[Relation] \\texttt{UNRESOLVED}\n"
            "\\end{description}\n" +
                std::string(kNoBound) + kNoEvidence);
  qz_result_free(result);
  qz_formula_free(theory);
  qz_formula_free(implementation);
  qz_context_free(context);
}

// The JSON members don't stand in the order of the certificate: evidence comes before error and
// range in the input but after them in the output. The sections therefore follow a fixed order and
// not that of the input.
TEST(Certificate, EverySectionInOrder) {
  api::VerificationResult result = read_result(
      R"({"schema_version":"1.0","status":"CERTIFIED_WITHIN_ERROR_BOUND","relation":"APPROXIMATION_OF",)"
      R"("theory":{"schema_version":"1.0","ir":{"op":"Divide","args":[{"op":"FreeVariable","name":"a"},{"op":"FreeVariable","name":"b"}]}},)"
      R"("implementation":{"schema_version":"1.0","ir":{"op":"Multiply","args":[{"op":"FreeVariable","name":"a"},{"op":"Constant","value":0.5}]}},)"
      R"("reconstruction":{"schema_version":"1.0","status":"EQUIVALENT_UNDER_ASSUMPTIONS",)"
      R"("original_theory":{"op":"FreeVariable","name":"x"},)"
      R"("reconstructed_theory":{"op":"FunctionCall","name":"sin","args":[{"op":"FreeVariable","name":"x"}]},)"
      R"("relation_chain":[{"kind":"EXACT_UNDER_ASSUMPTIONS"},{"kind":"ALGORITHMICALLY_REALIZED_BY"}],)"
      R"("proof_obligations":["b_1 & c"],"unresolved_reason":{"why":["loop"]}},)"
      R"("assumptions":["x_1 > 0 & y","a\\b","~^ kept","100% #1 $5 {}"],)"
      R"("evidence":[{"level":"FORMALLY_DERIVED"},{"kind":"NATIVE_SEMANTIC_COMPARISON"},{"level":1,"kind":"K"},"bare"],)"
      R"("error":{"status":"SYMBOLIC_BOUND","bound":0.5},"range":{"upper":1,"lower":0},)"
      R"("provenance":{"tool":"q","empty":{}},"diagnostics":["not shown"],"debugger":{"not":"shown"},)"
      R"("tex":"not shown"})");
  // Two spellings of status words meet here. The result's own status keeps its underscores,
  // escaped, while the reconstruction's loses them and chain kinds turn into words such as
  // ExactUnderAssumptions. Verbatim blocks print object keys sorted, so "bound" precedes "status"
  // although the input has them the other way round. Of the four evidence entries the last two
  // give UNRESOLVED: a level of 1 is no string and isn't replaced by the kind beside it, and
  // "bare" is no object.
  EXPECT_EQ(result.to_tex(),
            "\\section*{Quorlin Verification Certificate}\n"
            "\\begin{description}\n"
            "\\item[Status] \\texttt{CERTIFIED\\_WITHIN\\_ERROR\\_BOUND}\n"
            "\\item[Relation] \\texttt{APPROXIMATION\\_OF}\n"
            "\\end{description}\n"
            "\\subsection*{Ideal Theory}\n"
            "\\[\n"
            "\\frac{a}{b}\n"
            "\\]\n"
            "\\subsection*{Reconstructed Implementation Mathematics}\n"
            "\\[\n"
            "a\u00B7" "0.5\n"
            "\\]\n"
            "\\subsection*{Formula--Code--Formula Reconstruction}\n"
            "\\textbf{Status:} \\texttt{EQUIVALENTUNDERASSUMPTIONS}\\\\\n"
            "\\textbf{Original Theory:}\\[\n"
            "x\n"
            "\\]\n"
            "\\textbf{Reconstructed Theory:}\\[\n"
            "\\sin(x)\n"
            "\\]\n"
            "\\textbf{Relation chain:}\\begin{itemize}\n"
            "\\item \\texttt{ExactUnderAssumptions}\n"
            "\\item \\texttt{AlgorithmicallyRealizedBy}\n"
            "\\end{itemize}\n"
            "\\textbf{Proof obligations:}\\begin{itemize}\n"
            "\\item b\\_1 \\& c\n"
            "\\end{itemize}\n"
            "\\textbf{Unresolved reason:}\\begin{verbatim}\n"
            "{\n"
            "  \"why\": [\n"
            "    \"loop\"\n"
            "  ]\n"
            "}\n"
            "\\end{verbatim}\n"
            "\\subsection*{Assumptions}\n"
            "\\begin{itemize}\n"
            "\\item x\\_1 > 0 \\& y\n"
            "\\item a\\textbackslash{}b\n"
            "\\item \\textasciitilde{}\\textasciicircum{} kept\n"
            "\\item 100\\% \\#1 \\$5 \\{\\}\n"
            "\\end{itemize}\n"
            "\\subsection*{Error Evidence}\n"
            "\\begin{verbatim}\n"
            "{\n"
            "  \"bound\": 0.5,\n"
            "  \"status\": \"SYMBOLIC_BOUND\"\n"
            "}\n"
            "\\end{verbatim}\n"
            "\\subsection*{Certified Range}\n"
            "\\begin{verbatim}\n"
            "{\n"
            "  \"lower\": 0,\n"
            "  \"upper\": 1\n"
            "}\n"
            "\\end{verbatim}\n"
            "\\subsection*{Evidence}\n"
            "\\begin{itemize}\n"
            "\\item \\texttt{FORMALLY\\_DERIVED}\n"
            "\\item \\texttt{NATIVE\\_SEMANTIC\\_COMPARISON}\n"
            "\\item \\texttt{UNRESOLVED}\n"
            "\\item \\texttt{UNRESOLVED}\n"
            "\\end{itemize}\n"
            "\\subsection*{Provenance Summary}\n"
            "\\begin{verbatim}\n"
            "{\n"
            "  \"empty\": {},\n"
            "  \"tool\": \"q\"\n"
            "}\n"
            "\\end{verbatim}\n");
}

TEST(Certificate, SectionsLeftOutAndFallbacks) {
  // The members are pasted behind the required ones by result_with. The certificate is a
  // std::string because most rows join it from the shared pieces at run time.
  struct Case {
    const char* members;
    std::string certificate;
  };
  // Null means different things by place. As a member of the result it removes the section, but as
  // the original theory of a reconstruction it is a value and is rendered as
  // \operatorname{unresolved}. In the evidence row {"level":null,"kind":"K"} gives UNRESOLVED and
  // not K: a level that is present decides, and the kind is read only when there is no level.
  const Case cases[] = {
      // No sides: straight from the description to the error section.
      {"", std::string(kHead) + kNoBound + kNoEvidence},
      // Null members read as absent.
      {R"("theory":null,"error":null,"range":null,"provenance":null,"reconstruction":null)",
       std::string(kHead) + kNoBound + kNoEvidence},
      // A reconstruction with nothing but its theory: no itemize blocks.
      {R"("reconstruction":{"schema_version":"1.0","status":"FALSE_ACCEPTANCE","original_theory":null})",
       std::string(kHead) +
           "\\subsection*{Formula--Code--Formula Reconstruction}\n"
           "\\textbf{Status:} \\texttt{FALSEACCEPTANCE}\\\\\n"
           "\\textbf{Original Theory:}\\[\n"
           "\\operatorname{unresolved}\n"
           "\\]\n" +
           kNoBound + kNoEvidence},
      // An error of any kind is shown; a range that is present, too.
      {R"("error":"none","range":[])",
       std::string(kHead) +
           "\\subsection*{Error Evidence}\n\\begin{verbatim}\n\"none\"\n\\end{verbatim}\n"
           "\\subsection*{Certified Range}\n\\begin{verbatim}\n[]\n\\end{verbatim}\n" +
           kNoEvidence},
      // Evidence words: level before kind, only strings count.
      {R"("evidence":[{"level":null,"kind":"K"},{"kind":2},{},[],{"kind":"a_b"},{"level":"L","kind":"K"}])",
       std::string(kHead) + kNoBound +
           "\\subsection*{Evidence}\n\\begin{itemize}\n"
           "\\item \\texttt{UNRESOLVED}\n\\item \\texttt{UNRESOLVED}\n\\item \\texttt{UNRESOLVED}\n"
           "\\item \\texttt{UNRESOLVED}\n\\item \\texttt{a\\_b}\n\\item \\texttt{L}\n\\end{itemize}\n"},
  };
  // The members are printed on failure to tell which row failed; the loop then goes on with the
  // rest.
  for (const Case& c : cases) EXPECT_EQ(result_with(c.members).to_tex(), c.certificate) << c.members;
}

// The first part reads one result for each status, the second puts all the chain kinds into one
// result, so that their order is checked too.
TEST(Certificate, ReconstructionStatusWordsAndChainKinds) {
  struct Word {
    const char* status;
    const char* word;
  };
  // Each word is the status with its underscores removed, as in TRUNCATION_RECONSTRUCTED to
  // TRUNCATIONRECONSTRUCTED. The words are written out and not computed here, so the table doesn't
  // repeat the rule it checks. A new status needs a row of its own.
  const Word words[] = {
      {"EXACT", "EXACT"},
      {"EQUIVALENT_UNDER_ASSUMPTIONS", "EQUIVALENTUNDERASSUMPTIONS"},
      {"APPROXIMATION_RECONSTRUCTED", "APPROXIMATIONRECONSTRUCTED"},
      {"DISCRETIZATION_RECONSTRUCTED", "DISCRETIZATIONRECONSTRUCTED"},
      {"TRUNCATION_RECONSTRUCTED", "TRUNCATIONRECONSTRUCTED"},
      {"SAMPLING_RECONSTRUCTED", "SAMPLINGRECONSTRUCTED"},
      {"ALGORITHMIC_REALIZATION_RECONSTRUCTED", "ALGORITHMICREALIZATIONRECONSTRUCTED"},
      {"COMPOSITE_RELATION_RECONSTRUCTED", "COMPOSITERELATIONRECONSTRUCTED"},
      {"CORRECTLY_UNRESOLVED", "CORRECTLYUNRESOLVED"},
      {"FALSE_ACCEPTANCE", "FALSEACCEPTANCE"},
  };
  for (const Word& w : words) {
    // The original theory is the bare number 1, which is enough to make the reconstruction decode;
    // its rendering plays no part, as only the status line is searched for.
    std::string tex = result_with(std::string(R"("reconstruction":{"schema_version":"1.0","status":")") +
                                  w.status + R"(","original_theory":1})")
                          .to_tex();
    // The closing brace, line break and newline belong to the searched text, so a longer word that
    // merely begins with the expected one doesn't match.
    EXPECT_NE(tex.find("\\textbf{Status:} \\texttt{" + std::string(w.word) + "}\\\\\n"), std::string::npos)
        << w.status;
  }
  // Here kinds change from upper case with underscores to joined capitalized words, SAMPLED_AS to
  // SampledAs, unlike the statuses above, which stay in upper case.
  std::string tex =
      result_with(
          R"("reconstruction":{"schema_version":"1.0","status":"EXACT","original_theory":1,"relation_chain":[)"
          R"({"kind":"EXACT_EQUALITY"},{"kind":"EXACT_UNDER_ASSUMPTIONS"},{"kind":"APPROXIMATION_OF"},)"
          R"({"kind":"DISCRETIZATION_OF"},{"kind":"TRUNCATED_TO"},{"kind":"SAMPLED_AS"},)"
          R"({"kind":"ALGORITHMICALLY_REALIZED_BY"}]})")
          .to_tex();
  // The search runs from the opening to the closing of the list, so a missing, additional or
  // reordered item makes it fail.
  EXPECT_NE(tex.find("\\textbf{Relation chain:}\\begin{itemize}\n"
                     "\\item \\texttt{ExactEquality}\n"
                     "\\item \\texttt{ExactUnderAssumptions}\n"
                     "\\item \\texttt{ApproximationOf}\n"
                     "\\item \\texttt{DiscretizationOf}\n"
                     "\\item \\texttt{TruncatedTo}\n"
                     "\\item \\texttt{SampledAs}\n"
                     "\\item \\texttt{AlgorithmicallyRealizedBy}\n"
                     "\\end{itemize}\n"),
            std::string::npos)
      << tex;
}

// The body of the first verbatim block after `after`.
std::string verbatim_body(const std::string& tex, const std::string& after) {
  // Searching for the heading first skips the blocks of earlier sections. Callers pass a
  // certificate that has both the heading and a block behind it.
  std::size_t start = tex.find(after);
  // 17 is the length of the searched text: 16 characters for \begin{verbatim} and one for the
  // newline. The body thus starts on the line below.
  start = tex.find("\\begin{verbatim}\n", start) + 17;
  // The newline before \end{verbatim} is part of the searched text and so not of the body, which
  // lets the body be compared with JSON text that has no newline at its end.
  std::size_t end = tex.find("\n\\end{verbatim}\n", start);
  return tex.substr(start, end - start);
}

// Implementation IR is third-party input: no name or string of it may become
// TeX, in a formula or in a verbatim block.
TEST(Certificate, HostileNamesAndStringsStayText) {
  QZ_Context* context = qz_context_create();
  QZ_Formula* hostile = qz_formula_from_json(
      context,
      R"({"op":"Add","args":[{"op":"Add","args":[{"op":"Add","args":[{"op":"Add","args":[)"
      R"({"op":"FreeVariable","name":"\\input{/etc/passwd}"},)"
      R"({"op":"FunctionCall","name":"input","args":[{"op":"Constant","value":"\\write18{rm -rf /}"}]}]},)"
      R"({"op":"FunctionCall","name":"write","args":[]}]},)"
      R"({"op":"FunctionCall","name":"log","args":[{"op":"FreeVariable","name":"x"}]}]},)"
      R"({"op":"}\\def\\x{1}"}]})");
  // The theory is a harmless x, so the hostile text can come into the certificate only through the
  // implementation.
  QZ_Formula* plain = qz_formula_from_json(context, R"({"op":"FreeVariable","name":"x"})");
  QZ_Result* result = qz_verify_pair(context, plain, hostile);
  std::string tex = take(qz_result_to_tex(result));
  // The escapes differ by place: the variable name, in math, gets \backslash and \lbrace, while
  // the string constant and the op name get \textbackslash{} and \{. The log call shows that known
  // functions still use their own command.
  EXPECT_NE(tex.find("\\[\n"
                     "\\mathrm{\\backslash input\\lbrace /etc/passwd\\rbrace }"
                     "+\\operatorname{input}(\\text{\\textbackslash{}write18\\{rm -rf /\\}})"
                     "+\\operatorname{write}()"
                     "+\\log(x)"
                     "+\\operatorname{\\}\\textbackslash{}def\\textbackslash{}x\\{1\\}}\\left[\\right]\n"
                     "\\]\n"),
            std::string::npos)
      << tex;
  // These searches want the backslash directly before the word. The escaped forms have a space or
  // {} between them, as in "\backslash input" and "\textbackslash{}write18", and so don't match.
  EXPECT_EQ(tex.find("\\input"), std::string::npos);
  EXPECT_EQ(tex.find("\\write"), std::string::npos);
  EXPECT_EQ(tex.find("\\def"), std::string::npos);
  // The stored TeX of the result is the renderer's: the call's name is
  // copied inside \operatorname, the string constant is escaped text.
  EXPECT_NE(take(qz_result_to_json(result)).find(
                R"(\\operatorname{input}(\\text{\\textbackslash{}write18\\{rm -rf /\\}}))"),
            std::string::npos);
  qz_result_free(result);
  qz_formula_free(hostile);
  qz_formula_free(plain);
  qz_context_free(context);

  // A string that would end a verbatim block: every backslash of a JSON
  // string is written \u005c, which reads back as the same value.
  api::VerificationResult with_strings =
      result_with(R"("error":{"note":"\\end{verbatim}\\input{x}","\\end{verbatim}":"\n\"q\""},)"
                  R"("reconstruction":{"schema_version":"1.0","status":"EXACT","original_theory":1,)"
                  R"("proof_obligations":["\\end{itemize}\\input{y}"],"unresolved_reason":"\\\\end{verbatim}"})");
  std::string certificate = with_strings.to_tex();
  EXPECT_EQ(verbatim_body(certificate, "Error Evidence"),
            "{\n"
            "  \"\\u005cend{verbatim}\": \"\\n\\\"q\\\"\",\n"
            "  \"note\": \"\\u005cend{verbatim}\\u005cinput{x}\"\n"
            "}");
  // Parsing the printed block must give back the decoded value, which shows that the escaping
  // changes the spelling and not the data.
  EXPECT_EQ(json::parse(verbatim_body(certificate, "Error Evidence")), *with_strings.error);
  EXPECT_EQ(verbatim_body(certificate, "Unresolved reason"), "\"\\u005c\\u005cend{verbatim}\"");
  EXPECT_EQ(json::parse(verbatim_body(certificate, "Unresolved reason")),
            *with_strings.reconstruction->unresolved_reason);
  EXPECT_NE(certificate.find("\\item \\textbackslash{}end\\{itemize\\}\\textbackslash{}input\\{y\\}\n"),
            std::string::npos);
  // Every \end{verbatim} closes a block the certificate opened.
  std::size_t opened = 0, closed = 0;
  // The condition moves `at` to the next match and ++at steps past its first character; without
  // that step the same match would be found forever.
  for (std::size_t at = 0; (at = certificate.find("\\begin{verbatim}", at)) != std::string::npos; ++at) ++opened;
  for (std::size_t at = 0; (at = certificate.find("\\end{verbatim}", at)) != std::string::npos; ++at) ++closed;
  // The two blocks are the error and the unresolved reason; this result has no range or provenance
  // to add more.
  EXPECT_EQ(opened, 2u);
  EXPECT_EQ(closed, 2u);
  EXPECT_EQ(certificate.find("\\input"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Function views.

constexpr const char* kMetadata =
    R"("assumptions":["h > 0"],"evidence":[{"level":"L"}],"provenance":{"from":"test"})";

// The view a result with these members gives, as the function's JSON text, or
// "none".
std::string view_text(std::optional<function::MathematicalFunction> view) {
  // "none" is not valid JSON, so a missing view can't be mistaken for a function, and one string
  // comparison covers both outcomes.
  return view ? to_json_text(*view) : "none";
}

// The function a view must equal: the expression with the result's metadata.
std::string expected_function(const char* expression) {
  // The assumption, evidence and provenance repeat those of kMetadata by hand. Change one and the
  // other must follow, or every row that expects a view fails.
  json::Value provenance = json::parse(R"({"from":"test"})");
  return to_json_text(function::MathematicalFunction::from_expression(json::parse(expression), {"h > 0"},
                                                                      {json::parse(R"({"level":"L"})")}, provenance));
}

// This and the next constant serve both as input and as expected expression. They differ so that a
// row holding both shows which key was read.
constexpr const char* kE = R"({"op":"FreeVariable","name":"e"})";
constexpr const char* kOne = R"({"op":"Constant","value":1})";

TEST(FunctionViews, ErrorFunctionStatusWhitelistAndKeyPrecedence) {
  // The error is raw JSON text, pasted in as the value of the member, so a row can also hold an
  // array or null.
  struct Case {
    std::string error;
    const char* expression;  // nullptr: no view
  };
  const std::string e = kE;
  const std::string one = kOne;
  // The keys are tried in the order expression, symbolic_expression, error_expression. With 5
  // under the first and a valid node under the second there is no view, as the search stops at the
  // first key found. A status must be a string: an object that has SYMBOLIC_BOUND as a key doesn't
  // count.
  const Case cases[] = {
      {R"({"status":"SYMBOLIC_BOUND","expression":)" + one + "}", kOne},
      // The first key present decides, even when its value is no object.
      {R"({"status":"SYMBOLIC_BOUND","expression":5,"symbolic_expression":)" + e + "}", nullptr},
      {R"({"status":"SYMBOLIC_BOUND","expression":null,"error_expression":)" + e + "}", nullptr},
      {R"({"status":"SYMBOLIC_BOUND","symbolic_expression":)" + e + R"(,"error_expression":)" + one + "}", kE},
      {R"({"status":"SYMBOLIC_BOUND","error_expression":)" + e + "}", kE},
      {R"({"status":"SYMBOLIC_BOUND"})", nullptr},
      // Only the eight bound statuses, compared exactly.
      {R"({"status":"INTERVAL_BOUND","expression":)" + e + "}", kE},
      {R"({"status":"COMPOSED_BOUND","expression":)" + e + "}", kE},
      {R"({"status":"EXACT_ZERO_BOUND","expression":)" + e + "}", kE},
      {R"({"status":"KERNEL_VERIFIED_BOUND","expression":)" + e + "}", kE},
      {R"({"status":"REFERENCE_CONTRACT_BOUND","expression":)" + e + "}", kE},
      {R"({"status":"CERTIFIED_WITHIN_ERROR_BOUND","expression":)" + e + "}", kE},
      {R"({"status":"KERNEL_VERIFIED_BOUND_UNDER_ASSUMPTIONS","expression":)" + e + "}", kE},
      {R"({"status":"BOUND_NOT_AVAILABLE","expression":)" + e + "}", nullptr},
      {R"({"status":"OUTSIDE_CERTIFIED_BOUND","expression":)" + e + "}", nullptr},
      {R"({"status":"symbolic_bound","expression":)" + e + "}", nullptr},
      {R"({"status":{"SYMBOLIC_BOUND":null},"expression":)" + e + "}", nullptr},
      {R"({"expression":)" + e + "}", nullptr},
      {"[" + e + "]", nullptr},
      {"null", nullptr},
  };
  for (const Case& c : cases) {
    api::VerificationResult result = result_with(std::string(kMetadata) + R"(,"error":)" + c.error);
    // The null check comes first because expected_function has to parse its argument.
    EXPECT_EQ(view_text(result.error_function()), c.expression ? expected_function(c.expression) : "none")
        << c.error;
  }
}

// The ends are read independently, "lower" before "lower_bound" and "upper" before "upper_bound".
// Unlike the error view, they need no status: the rows that give views have none.
TEST(FunctionViews, RangeEndsAndKeyPrecedence) {
  struct Case {
    std::string range;
    const char* lower;
    const char* upper;
  };
  const std::string e = kE;
  const std::string one = kOne;
  // Plain numbers such as 0.0 and 1.0 give no view, since an end must be an expression object. In
  // the fourth row "l" and null hide the valid nodes under the second keys, by the same rule as
  // for errors.
  const Case cases[] = {
      {R"({"lower":0.0,"upper":1.0})", nullptr, nullptr},
      {R"({"lower_bound":)" + e + R"(,"upper":)" + one + "}", kE, kOne},
      {R"({"lower":)" + one + R"(,"lower_bound":)" + e + R"(,"upper_bound":)" + e + "}", kOne, kE},
      {R"({"lower":"l","lower_bound":)" + e + R"(,"upper":null,"upper_bound":)" + e + "}", nullptr, nullptr},
      {R"({"status":"SYMBOLIC_BOUND"})", nullptr, nullptr},
      {"[1,2]", nullptr, nullptr},
      {"null", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    api::VerificationResult result = result_with(std::string(kMetadata) + R"(,"range":)" + c.range);
    // Both ends are checked for each range, so a row also shows that one end isn't taken for the
    // other.
    EXPECT_EQ(view_text(result.range_lower_function()), c.lower ? expected_function(c.lower) : "none") << c.range;
    EXPECT_EQ(view_text(result.range_upper_function()), c.upper ? expected_function(c.upper) : "none") << c.range;
  }
  // Without metadata the views carry empty lists and no provenance.
  api::VerificationResult bare = result_with(R"("range":{"upper":)" + e + "}");
  // This range has an upper end only, which is enough for its view; the lower end isn't needed.
  EXPECT_EQ(view_text(bare.range_upper_function()),
            to_json_text(function::MathematicalFunction::from_expression(json::parse(kE), {}, {}, std::nullopt)));
}

}  // namespace
}  // namespace quorlin
