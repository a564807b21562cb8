// Inputs written to break the library's promises: names that TeX would read
// as commands, numbers beyond the double range, reversed divisors and
// expressions too deep for the records that wrap them.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "api/formula.h"
#include "error/error.h"
#include "function/function.h"
#include "json/limits.h"
#include "json/text.h"
#include "kernel_harness.h"
#include "quorlin.h"

namespace quorlin {
namespace {

using testing::kernel_request;
using testing::kernel_response;
using testing::refused;
using testing::run_kernel;

using quorlin::testing::last_error;
using quorlin::testing::take;

// The certificate may hold line ends between its lines and nothing else
// below the space, no DEL, and no ^^ (TeX's character-code notation).
void expect_typesettable(const std::string& certificate) {
  EXPECT_EQ(certificate.find("^^"), std::string::npos) << certificate;
  for (char c : certificate) {
    auto byte = static_cast<unsigned char>(c);
    EXPECT_FALSE((byte < 0x20 && c != '\n') || byte == 0x7F) << "byte " << int(byte) << " in\n" << certificate;
  }
}

// ---------------------------------------------------------------------------
// The certificate.

struct FormulaCase {
  const char* ir;
  const char* line;  // the formula's line in the certificate
};

TEST(HostileCertificate, NamesFromTheIrAreEscapedThroughTheCInterface) {
  const FormulaCase cases[] = {
      // ^^5c is a backslash to TeX: this name would typeset \input{secret.txt}.
      {R"({"op":"FreeVariable","name":"^^5cinput^^7bsecret.txt^^7d"})",
       R"(\mathrm{\char94 \char94 5cinput\char94 \char94 7bsecret.txt\char94 \char94 7d})"},
      {R"({"op":"FreeVariable","name":"a~b"})", R"(\mathrm{a\char126 b})"},
      {R"({"op":"FreeVariable","name":"x\u0000y\u001b\n\u007f"})",
       R"(\mathrm{x\mathtt{\backslash u0000}y\mathtt{\backslash u001b}\mathtt{\backslash u000a}\mathtt{\backslash u007f}})"},
      {R"({"op":"FunctionCall","name":"^^5cinput","args":[{"op":"FreeVariable","name":"x"}]})",
       R"(\operatorname{\textasciicircum{}\textasciicircum{}5cinput}(x))"},
      {R"({"op":"^^5cinput"})", R"(\operatorname{\textasciicircum{}\textasciicircum{}5cinput}\left[\right])"},
      // The members of an operation written by name: their names as names,
      // their texts as texts.
      {R"({"op":"F","^^5cinput":"^^5c\u0000","args":[{"op":"FreeVariable","name":"x"}]})",
       R"(\operatorname{F}\left[x, \mathrm{\char94 \char94 5cinput}=\text{\textasciicircum{}\textasciicircum{}5c\textbackslash{}u0000}\right])"},
      {R"({"op":"Constant","value":"~^"})", R"(\text{\textasciitilde{}\textasciicircum{}})"},
      {R"({"op":"Constant","value":{"^^":"\u0001"}})",
       R"(\{"\textasciicircum{}\textasciicircum{}":"\textbackslash{}u0001"\})"},
      // The renderer's own ^ with an empty text between two of them would
      // make ^^ too.
      {R"({"op":"Power","args":[{"op":"Power","args":[{"op":"FreeVariable","name":"a"},{"op":"Constant","value":""}]},{"op":"Constant","value":"5cinput"}]})",
       R"(\left(a^{\text{}}\right)^{\text{5cinput}})"},
      // A name right after one of the renderer's commands would lengthen it:
      // \to followed by ks is \toks.
      {R"({"op":"Limit","variable":"h","target":{"op":"FreeVariable","name":"ks"},"body":{"op":"FreeVariable","name":"a"}})",
       R"(\lim_{h\to\mathrm{ks}} a)"},
      {R"({"op":"Modulo","args":[{"op":"FreeVariable","name":"a"},{"op":"FreeVariable","name":"ule"}]})",
       R"({a\bmod\mathrm{ule}})"},
      // Brackets would be taken as the option of a \\ in a cases block.
      {R"({"op":"Select","condition":{"op":"FreeVariable","name":"c"},"then":{"op":"FreeVariable","name":"a"},"else":{"op":"FreeVariable","name":"[9cm]"}})",
       R"(\begin{cases} a, & c \\ \mathrm{[9cm]}, & \text{otherwise} \end{cases})"},
  };
  for (const FormulaCase& c : cases) {
    QZ_Context* context = qz_context_create();
    QZ_Formula* formula = qz_formula_from_json(context, c.ir);
    ASSERT_NE(formula, nullptr) << c.ir << " " << last_error(context);
    QZ_Result* result = qz_verify_pair(context, formula, formula);
    std::string certificate = take(qz_result_to_tex(result));
    std::string section = "\\subsection*{Ideal Theory}\n\\[\n" + std::string(c.line) + "\n\\]\n";
    EXPECT_NE(certificate.find(section), std::string::npos) << c.ir << "\n" << certificate;
    expect_typesettable(certificate);
    qz_result_free(result);
    qz_formula_free(formula);
    qz_context_free(context);
  }
}

// The result's "tex" and RENDER_TEX write a variable name as the TeX reader
// reads it back, in \mathrm with its characters escaped, as the certificate
// does.
TEST(HostileCertificate, TheResultsTexMemberWritesNamesEscaped) {
  QZ_Formula* formula = qz_formula_from_json(nullptr, R"({"op":"FreeVariable","name":"^^5cinput"})");
  QZ_Result* result = qz_verify_pair(nullptr, formula, formula);
  std::string text = take(qz_result_to_json(result));
  EXPECT_NE(text.find(R"("tex":"\\mathrm{\\char94 \\char94 5cinput}")"), std::string::npos) << text;
  qz_result_free(result);
  qz_formula_free(formula);
  EXPECT_EQ(run_kernel(kernel_request("B", "RENDER_TEX", R"("expression":{"op":"FreeVariable","name":"~^^5c"})")
                           .c_str())
                .response,
            kernel_response("B", "RENDER_TEX", R"({"tex":"\\mathrm{\\char126 \\char94 \\char94 5c}"})"));
}

// The certificate's line for one assumption.
std::string assumption_line(const std::string& assumption) {
  api::VerificationResult result = json::decode<api::VerificationResult>(
      json::parse(R"({"schema_version":"1.0","status":"S","relation":"R","tex":"","assumptions":[)" +
                  json::to_compact(json::Value(assumption)) + "]}"));
  const std::string certificate = result.to_tex();
  const std::size_t start = certificate.find("\\item ");
  return certificate.substr(start, certificate.find('\n', start) + 1 - start);
}

TEST(HostileCertificate, FreeTextsAndJsonBlocksCarryNoTexCodes) {
  api::VerificationResult result = json::decode<api::VerificationResult>(json::parse(
      R"({"schema_version":"1.0","status":"^^5cinput\u0007","relation":"~\r",)"
      R"("reconstruction":{"schema_version":"1.0","status":"EXACT","original_theory":{"op":"FreeVariable","name":"^^7b"},)"
      R"("relation_chain":[],"proof_obligations":["[^^5c]\u0000"],"unresolved_reason":"^^5c\u007f\\end{verbatim}"},)"
      R"("assumptions":["^^5cinput^^7bsecret.txt^^7d","\t~\u001f"],)"
      R"("evidence":[{"level":"^^\u007f"}],"error":{"^^5c":"\u007f"},"range":["^"],"provenance":"\u0000^^",)"
      R"("tex":"^^5c"})"));
  const std::string certificate = result.to_tex();
  expect_typesettable(certificate);
  const char* expected_lines[] = {
      "\\item[Status] \\texttt{\\textasciicircum{}\\textasciicircum{}5cinput\\textbackslash{}u0007}\n",
      "\\item[Relation] \\texttt{\\textasciitilde{}\\textbackslash{}u000d}\n",
      "\\item {[}\\textasciicircum{}\\textasciicircum{}5c{]}\\textbackslash{}u0000\n",
      "\\item \\textasciicircum{}\\textasciicircum{}5cinput\\textasciicircum{}\\textasciicircum{}7bsecret.txt"
      "\\textasciicircum{}\\textasciicircum{}7d\n",
      "\\item \\textbackslash{}u0009\\textasciitilde{}\\textbackslash{}u001f\n",
      "\\item \\texttt{\\textasciicircum{}\\textasciicircum{}\\textbackslash{}u007f}\n",
      // JSON blocks: the same JSON values, circumflex and DEL as escapes.
      "\"\\u005e\\u005e5c\\u007f\\u005cend{verbatim}\"\n\\end{verbatim}\n",
      "  \"\\u005e\\u005e5c\": \"\\u007f\"\n",
      "  \"\\u005e\"\n",
      "\"\\u0000\\u005e\\u005e\"\n\\end{verbatim}\n",
  };
  for (const char* line : expected_lines) {
    EXPECT_NE(certificate.find(line), std::string::npos) << line << "\n" << certificate;
  }
  // The usual escapes are still there.
  EXPECT_EQ(assumption_line("a_b & 50% $x #1 {y} \\z"),
            "\\item a\\_b \\& 50\\% \\$x \\#1 \\{y\\} \\textbackslash{}z\n");
}


// ---------------------------------------------------------------------------
// Numbers beyond the double range.

struct NumberCase {
  const char* number;
  const char* outcome;  // the canonical constant, or the last error
};

// The number read as a constant's value by a kernel request: the canonical
// constant on success, the last error (the reader's message with its
// position) on failure.
std::string canonical_constant(const std::string& number) {
  std::string request =
      kernel_request("B", "CANONICALIZE", R"("expression":{"op":"Constant","value":)" + number + "}");
  testing::KernelOutcome outcome = run_kernel(request.c_str());
  if (outcome.response.empty()) return outcome.error;
  return json::to_compact(*json::parse(outcome.response).get("result"));
}

TEST(HostileNumbers, NonZeroLiteralsReadAsZeroAreRefusedLikeOverflow) {
  const NumberCase cases[] = {
      {"1e-400", "INVALID_JSON: number out of range at line 1 column 85"},
      {"-1e-400", "INVALID_JSON: number out of range at line 1 column 86"},
      {"2e-324", "INVALID_JSON: number out of range at line 1 column 85"},
      {"0.000000000000000000000000000000000001e-300", "INVALID_JSON: number out of range at line 1 column 122"},
      {"1e400", "INVALID_JSON: number out of range at line 1 column 84"},
      // Subnormal values that round to a non-zero double read as that double.
      {"5e-324", R"({"op":"Constant","value":5e-324})"},
      {"2.5e-324", R"({"op":"Constant","value":5e-324})"},
      {"2.2250738585072014e-308", R"({"op":"Constant","value":2.2250738585072014e-308})"},
      // Zero written any way is zero.
      {"0e-400", R"({"op":"Constant","value":0})"},
      {"0.0e-999", R"({"op":"Constant","value":0})"},
      {"-0.0", R"({"op":"Constant","value":0})"},
      {"0.000e+99999", R"({"op":"Constant","value":0})"},
  };
  for (const NumberCase& c : cases) EXPECT_EQ(canonical_constant(c.number), c.outcome) << c.number;

  // The same refusal wherever JSON text enters.
  QZ_Context* context = qz_context_create();
  EXPECT_EQ(qz_function_from_json(context, R"({"schema_version":"1.0","variables":[],"expression":1e-400})"),
            nullptr);
  EXPECT_EQ(last_error(context), "INVALID_JSON: number out of range at line 1 column 58");
  qz_context_free(context);
}

TEST(HostileNumbers, AnUnderflowingConstantNoLongerEqualsZero) {
  QZ_Context* context = qz_context_create();
  QZ_Formula* tiny = qz_formula_from_json(context, R"({"op":"Constant","value":1e-400})");
  EXPECT_EQ(tiny, nullptr);
  EXPECT_EQ(last_error(context), "QZ_STATUS_INVALID_JSON");
  QZ_Formula* zero = qz_formula_from_json(context, R"({"op":"Constant","value":0})");
  ASSERT_NE(zero, nullptr);
  // Nothing to compare: the pair cannot be verified as equal.
  QZ_Result* result = qz_verify_pair(context, tiny, zero);
  EXPECT_EQ(result, nullptr);
  qz_result_free(result);
  qz_formula_free(zero);
  qz_context_free(context);
}

TEST(HostileNumbers, AnUnderflowingIntervalIsNotEnclosedAtZero) {
  // The true product is 1e-100, not [0, 0].
  testing::KernelOutcome outcome = run_kernel(
      kernel_request("C", "INTERVAL", R"("left":[1e-400,1e-400],"right":[1e300,1e300],"operator":"MULTIPLY")").c_str());
  EXPECT_EQ(outcome.response, "");
  EXPECT_EQ(outcome.error, "INVALID_JSON: number out of range at line 1 column 51");
}

// ---------------------------------------------------------------------------
// Reversed divisors.

TEST(HostileIntervals, ZeroBetweenTheDivisorsEndsInEitherOrderIsUnresolved) {
  const char* unresolved = R"({"diagnostic":"DIVISOR_CONTAINS_ZERO","status":"UNRESOLVED"})";
  struct Case {
    const char* right;
    const char* result;
  };
  const Case cases[] = {
      {"[1,-1]", unresolved},
      {"[-1,1]", unresolved},
      {"[0,-1]", unresolved},
      {"[1,0]", unresolved},
      {"[0,0]", unresolved},
      {"[-0.0,0]", unresolved},
      // Reversed without zero between its ends: the same quotient as [1, 2].
      {"[2,1]", R"({"interval":{"lower":0.5,"upper":2.0},"status":"ENCLOSED"})"},
      {"[-1,-2]", R"({"interval":{"lower":-2.0,"upper":-0.5},"status":"ENCLOSED"})"},
  };
  for (const Case& c : cases) {
    std::string members = std::string(R"("left":[1,2],"right":)") + c.right + R"(,"operator":"DIVIDE")";
    EXPECT_EQ(run_kernel(kernel_request("C", "INTERVAL", members).c_str()).response,
              kernel_response("C", "INTERVAL", c.result))
        << c.right;
  }
}

// ---------------------------------------------------------------------------
// Expressions too deep for the records that wrap them.

using testing::ir_of_depth;

TEST(HostileDepth, AFunctionRecordIsBuiltOnlyWhenItReadsBack) {
  // 126 levels: the record (127) reads back to the same text.
  QZ_Function* deepest = qz_function_from_ir_json(nullptr, ir_of_depth(126).c_str(), nullptr);
  ASSERT_NE(deepest, nullptr);
  const std::string record = take(qz_function_to_json(deepest));
  QZ_Function* reread = qz_function_from_json(nullptr, record.c_str());
  ASSERT_NE(reread, nullptr);
  EXPECT_EQ(take(qz_function_to_json(reread)), record);
  qz_function_free(reread);
  qz_function_free(deepest);

  // 127 levels, which the reader takes alone, would make a record of 128.
  const std::string arrays = std::string(127, '[') + std::string(127, ']');
  for (const std::string& expression : {ir_of_depth(127), arrays}) {
    QZ_Context* context = qz_context_create();
    EXPECT_EQ(qz_function_from_ir_json(context, expression.c_str(), nullptr), nullptr);
    EXPECT_EQ(last_error(context), "QZ_STATUS_INVALID_JSON");
    qz_context_free(context);
  }
  try {
    function::MathematicalFunction::from_expression(json::parse(arrays), {}, {}, std::nullopt);
    ADD_FAILURE() << "a function of 127 levels was built";
  } catch (const QuorlinError& error) {
    EXPECT_EQ(error.display(), refused("function expression nests deeper than 126 levels"));
  }
}

// A formula is never deeper than its result's function record can hold, so a
// result side always gives a function, even at the deepest formula.
TEST(HostileDepth, AResultSideOfTheDeepestFormulaGivesAFunctionThatReadsBack) {
  for (std::size_t levels : {json::kMaxFormulaDepth - 1, json::kMaxFormulaDepth}) {
    QZ_Formula* formula = qz_formula_from_json(nullptr, ir_of_depth(levels).c_str());
    ASSERT_NE(formula, nullptr);
    QZ_Result* result = qz_verify_pair(nullptr, formula, formula);
    QZ_Function* side = qz_result_theory_function(result);
    EXPECT_NE(side, nullptr) << levels;
    if (side) {
      QZ_Function* reread = qz_function_from_json(nullptr, take(qz_function_to_json(side)).c_str());
      EXPECT_NE(reread, nullptr);
      qz_function_free(reread);
    }
    qz_function_free(side);
    qz_result_free(result);
    qz_formula_free(formula);
  }
}

// Requests that copy a value one to three levels deeper into their answers:
// each with that value as deep as the reader takes it there (every such
// request at most 127 levels and under 600 bytes) is refused, and the deepest
// value each answers gives a response that reads back.
struct CopiedDeeper {
  std::string label;
  std::string (*request)(const std::string& value);  // the request around the deep value
  std::size_t deepest_answered;                         // levels of the value
  std::size_t deepest_in_request;                       // the deepest the reader takes there
  std::string error;
};

std::string nested_arrays(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

const char* const kX = R"({"op":"FreeVariable","name":"x"})";

TEST(HostileDepth, AnswersThatWouldNestTooDeepAreRefusedAndTheDeepestReadBack) {
  const std::string numeric_types = refused("numeric types result nests deeper than 126 levels");
  const std::string planning = refused("generation planning result nests deeper than 126 levels");
  const CopiedDeeper cases[] = {
      {"ieee754 risks",
       [](const std::string& v) { return R"({"kernel":"A","operation":"LEGACY_IEEE754","action":"ANALYZE","risks":)" + v + "}"; },
       125, 126, refused("ieee754 result nests deeper than 126 levels")},
      {"ieee754 implementation_shape",
       [](const std::string& v) {
         return R"({"kernel":"A","operation":"LEGACY_IEEE754","action":"ANALYZE","mathematical_match":true,)"
                R"("theory_shape":1,"implementation_shape":)" + v + "}";
       },
       123, 126, refused("ieee754 result nests deeper than 126 levels")},
      {"numeric types promote left.shape",
       [](const std::string& v) {
         return R"({"kernel":"F","operation":"LEGACY_NUMERIC_TYPES","action":"PROMOTE","left":{"dtype":"int32",)"
                R"("kind":"integer","bits":32,"signed":true,"container":"numpy.ndarray","shape":)" + v +
                R"(},"right":{"dtype":"python.float","kind":"float","bits":64,"signed":true,"container":"python.scalar"}})";
       },
       124, 125, numeric_types},
      {"numeric types analysis summary domains",
       [](const std::string& v) {
         return R"({"kernel":"F","operation":"LEGACY_NUMERIC_TYPES","action":"ANALYSIS_SUMMARY","outputs":{"y":{}},)"
                R"("diagnostics":[],"domains":)" + v + "}";
       },
       124, 126, numeric_types},
      {"bitvector node.bit_representation",
       [](const std::string& v) {
         return R"({"kernel":"A","operation":"BITVECTOR","action":"RECOGNIZE_FIELD_EXTRACT","node":{"op":"BitAnd",)"
                R"("args":[{"op":"ShiftRight","args":[)" + std::string(kX) +
                R"(,{"op":"Constant","value":3}]},{"op":"Constant","value":255}],"bit_representation":)" + v + "}}";
       },
       124, 125, refused("bitvector result nests deeper than 126 levels")},
      {"plan generation provider_id",
       [](const std::string& v) {
         return R"({"kernel":"D","operation":"PLAN_GENERATION","expression":)" + std::string(kX) +
                R"(,"registry":[{"provider_id":)" + v + "}]}";
       },
       122, 124, planning},
      {"plan generation pattern",
       [](const std::string& v) {
         return R"({"kernel":"D","operation":"PLAN_GENERATION","expression":)" + std::string(kX) +
                R"(,"registry":[{"pattern":)" + v + "}]}";
       },
       122, 124, planning},
      // Beyond the operations that copy members: a semantic diff lists the
      // changed subtree three levels into its result.
      {"semantic diff left",
       [](const std::string& v) {
         return R"({"kernel":"E","operation":"SEMANTIC_DIFF","left":)" + v + R"(,"right":)" + std::string(kX) + "}";
       },
       123, 126, refused("semantic diff result nests deeper than 126 levels")},
  };
  for (const CopiedDeeper& c : cases) {
    const std::string deepest = c.request(nested_arrays(c.deepest_answered));
    const testing::KernelOutcome answered = run_kernel(deepest.c_str());
    EXPECT_EQ(answered.error, "") << c.label;
    EXPECT_NO_THROW(json::parse(answered.response)) << c.label;
    for (std::size_t levels = c.deepest_answered + 1; levels <= c.deepest_in_request; ++levels) {
      const std::string request = c.request(nested_arrays(levels));
      EXPECT_LT(request.size(), 600u) << c.label;
      const testing::KernelOutcome refused = run_kernel(request.c_str());
      EXPECT_EQ(refused.response, "") << c.label << " " << levels;
      EXPECT_EQ(refused.error, c.error) << c.label << " " << levels;
    }
    // The reader's own limit lies just beyond.
    const testing::KernelOutcome unread = run_kernel(c.request(nested_arrays(c.deepest_in_request + 1)).c_str());
    EXPECT_EQ(unread.error.rfind("INVALID_JSON: recursion limit exceeded", 0), 0u) << c.label << " " << unread.error;
  }
}

// An audit bundle holds its caller's sections one level down: a section as
// deep as the reader takes would leave the bundle unreadable and is refused,
// and the deepest the kernel's response can carry seals under the same digest
// through the export and AUDIT_BUNDLE.
TEST(HostileDepth, AuditBundleSectionsAreSealedOnlyWhereTheBundleReadsBack) {
  QZ_Formula* formula = qz_formula_from_json(nullptr, kX);
  QZ_Result* result = qz_verify_pair(nullptr, formula, formula);
  const std::string result_text = take(qz_result_to_json(result));
  auto bundle_request = [&](const std::string& section) {
    return R"({"kernel":"F","operation":"AUDIT_BUNDLE","result":)" + result_text + R"(,"environment":)" + section + "}";
  };
  auto payload_hash = [](const std::string& text) {
    const json::Value value = json::parse(text);
    const json::Value* bundle = value.get("kernel") ? value.get("result") : &value;
    const json::Value* hash = bundle ? bundle->get("payload_hash") : nullptr;
    return hash ? json::to_compact(*hash) : std::string("(no payload_hash)");
  };

  // 125 levels: both seal, under one digest, and both texts read back.
  const std::string section125 = nested_arrays(125);
  const std::string sealed = take(qz_result_to_audit_bundle_json(nullptr, result, nullptr, section125.c_str(), nullptr));
  const testing::KernelOutcome kernel = run_kernel(bundle_request(section125).c_str());
  ASSERT_EQ(kernel.error, "");
  EXPECT_EQ(payload_hash(sealed), payload_hash(kernel.response));

  // 126 levels: the export's bundle (127) reads back; the response would not.
  const std::string section126 = nested_arrays(126);
  EXPECT_NO_THROW(json::parse(take(qz_result_to_audit_bundle_json(nullptr, result, section126.c_str(), nullptr, nullptr))));
  const testing::KernelOutcome too_deep = run_kernel(bundle_request(section126).c_str());
  EXPECT_EQ(too_deep.response, "");
  EXPECT_EQ(too_deep.error, refused("audit bundle result nests deeper than 126 levels"));

  // 127 levels, which the reader takes alone: refused by the export.
  const std::string section127 = nested_arrays(127);
  for (int slot = 0; slot < 3; ++slot) {
    QZ_Context* context = qz_context_create();
    EXPECT_EQ(qz_result_to_audit_bundle_json(context, result, slot == 0 ? section127.c_str() : nullptr,
                                             slot == 1 ? section127.c_str() : nullptr,
                                             slot == 2 ? section127.c_str() : nullptr),
              nullptr);
    EXPECT_EQ(last_error(context), refused("audit bundle section nests deeper than 126 levels"));
    qz_context_free(context);
  }
  qz_result_free(result);
  qz_formula_free(formula);
}

}  // namespace
}  // namespace quorlin
