// The formula road through the C interface: formulas, verification, results
// and semantic objects.
#include <gtest/gtest.h>

#include <string>

#include "api/formula.h"
#include "digest/digest.h"
#include "harness.h"
#include "json/text.h"
#include "quorlin.h"

namespace {

using quorlin::testing::Context;
using quorlin::testing::Formula;
using quorlin::testing::last_error;
using quorlin::testing::Result;
using quorlin::testing::take;

constexpr const char* kXPlusY =
    R"({"op":"Add","args":[{"op":"FreeVariable","name":"x"},{"op":"FreeVariable","name":"y"}]})";
constexpr const char* kYPlusX =
    R"({"op":"Add","args":[{"op":"FreeVariable","name":"y"},{"op":"FreeVariable","name":"x"}]})";
constexpr const char* kXMinusY =
    R"({"op":"Subtract","args":[{"op":"FreeVariable","name":"x"},{"op":"FreeVariable","name":"y"}]})";

std::string hash_of_canonical(const std::string& canonical) { return quorlin::digest::sha256_hex(canonical); }

TEST(VerifyPair, EqualFormulasGiveExactEqualityWithTheResultInDeclaredOrder) {
  Context context(qz_context_create());
  Formula theory(qz_formula_from_json(context.get(), kXPlusY));
  Formula implementation(qz_formula_from_json(context.get(), kYPlusX));
  ASSERT_TRUE(theory && implementation);
  Result result(qz_verify_pair(context.get(), theory.get(), implementation.get()));
  ASSERT_TRUE(result);
  EXPECT_EQ(qz_result_status(result.get()), QZ_STATUS_EXACT_EQUALITY);

  std::string hash = hash_of_canonical(
      R"({"args":[{"name":"_v0","op":"FreeVariable"},{"name":"_v1","op":"FreeVariable"}],"op":"Add"})");
  std::string expected =
      R"({"schema_version":"1.0","status":"EXACT_EQUALITY","relation":"EXACT_EQUALITY",)"
      R"("theory_hash":")" + hash + R"(","implementation_hash":")" + hash + R"(",)"
      R"("theory":{"schema_version":"unversioned","ir":{"args":[{"name":"x","op":"FreeVariable"},{"name":"y","op":"FreeVariable"}],"op":"Add"},"semantic_hash":")" + hash + R"("},)"
      R"("implementation":{"schema_version":"unversioned","ir":{"args":[{"name":"y","op":"FreeVariable"},{"name":"x","op":"FreeVariable"}],"op":"Add"},"semantic_hash":")" + hash + R"("},)"
      R"("assumptions":[],"diagnostics":[],)"
      R"("evidence":[{"kernel_verified":false,"kind":"NATIVE_SEMANTIC_COMPARISON","level":"FORMALLY_DERIVED"}],)"
      R"("error":null,"range":null,"provenance":null,"debugger":null,"reconstruction":null,"tex":"y+x"})";
  EXPECT_EQ(take(qz_result_to_json(result.get())), expected);
  EXPECT_EQ(take(qz_result_error_json(result.get())), "null");
  EXPECT_EQ(take(qz_result_range_json(result.get())), "null");
  EXPECT_EQ(take(qz_result_assumptions_json(result.get())), "[]");
  EXPECT_EQ(take(qz_result_evidence_json(result.get())),
            R"([{"kernel_verified":false,"kind":"NATIVE_SEMANTIC_COMPARISON","level":"FORMALLY_DERIVED"}])");

  QZ_SemanticObject* side = qz_result_theory(result.get());
  EXPECT_EQ(take(qz_semantic_object_to_json(side)),
            R"({"schema_version":"unversioned","ir":{"args":[{"name":"x","op":"FreeVariable"},{"name":"y","op":"FreeVariable"}],"op":"Add"},"semantic_hash":")" +
                hash + R"("})");
  EXPECT_EQ(take(qz_semantic_object_to_tex(side)), "x+y");
  qz_semantic_object_free(side);
}

TEST(VerifyPair, DifferentFormulasDivergeWithRelationNotEqual) {
  Context context(qz_context_create());
  Formula theory(qz_formula_from_json(context.get(), kXPlusY));
  Formula implementation(qz_formula_from_json(context.get(), kXMinusY));
  Result result(qz_verify_pair(nullptr, theory.get(), implementation.get()));
  EXPECT_EQ(qz_result_status(result.get()), QZ_STATUS_DIVERGED);
  std::string json = take(qz_result_to_json(result.get()));
  EXPECT_NE(json.find(R"("status":"DIVERGED","relation":"NOT_EQUAL")"), std::string::npos) << json;
  // The TeX shown is the implementation's.
  EXPECT_NE(json.find(R"("tex":"x-y"})"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("evidence":[{"kernel_verified":false,"kind":"NATIVE_SEMANTIC_COMPARISON")"),
            std::string::npos);
}

// Forms that differ are told apart only at a point where their values
// provably differ; without one the verdict claims nothing.
TEST(VerifyPair, NotEqualNeedsAPointWhereTheValuesProvablyDiffer) {
  const std::string x = R"({"op":"FreeVariable","name":"x"})";
  const std::string y = R"({"op":"FreeVariable","name":"y"})";
  const auto constant = [](const std::string& value) { return R"({"op":"Constant","value":)" + value + "}"; };
  const auto node = [](const std::string& op, const std::string& left, const std::string& right) {
    return R"({"op":")" + op + R"(","args":[)" + left + "," + right + "]}";
  };
  const auto call = [](const std::string& name, const std::string& operand) {
    return R"({"op":"FunctionCall","name":")" + name + R"(","args":[)" + operand + "]}";
  };
  const std::string comparison = R"({"kernel_verified":false,"kind":"NATIVE_SEMANTIC_COMPARISON","level":"FORMALLY_DERIVED"})";
  // From "status" to "relation", and from "diagnostics" to "evidence".
  const std::string unresolved_tail =
      std::string(R"("status":"UNRESOLVED","relation":"UNRESOLVED")") + "|" +
      R"("diagnostics":["canonical forms differ and no point evaluated told the formulas apart"],"evidence":[)" +
      comparison + "]";
  const auto witness = [&](const std::string& point, const std::string& theory, const std::string& implementation) {
    return std::string(R"("status":"DIVERGED","relation":"NOT_EQUAL")") + "|" + R"("diagnostics":[],"evidence":[)" +
           comparison + R"(,{"implementation_value":)" + implementation +
           R"(,"kind":"POINT_EVALUATION_WITNESS","point":)" + point + R"(,"theory_value":)" + theory + "}]";
  };
  const auto exact = [](const std::string& rational, const std::string& value) {
    return R"({"exact":")" + rational + R"(","lower":)" + value + R"(,"upper":)" + value + "}";
  };
  struct Row {
    const char* why;
    std::string theory;  // JSON IR, or TeX after "tex:"
    std::string implementation;
    QZ_Status status;
    std::string verdict;  // the verdict's two pieces of the result text, joined by "|"
  };
  const Row rows[] = {
      {"x+x against 2x", node("Add", x, x), node("Multiply", constant("2"), x), QZ_STATUS_UNRESOLVED, unresolved_tail},
      {"(x+1)^2 against x^2+2x+1", node("Power", node("Add", x, constant("1")), constant("2")),
       node("Add", node("Add", node("Power", x, constant("2")), node("Multiply", constant("2"), x)), constant("1")),
       QZ_STATUS_UNRESOLVED, unresolved_tail},
      {"x times 1 against x", node("Multiply", x, constant("1")), x, QZ_STATUS_UNRESOLVED, unresolved_tail},
      {"the JSON constant -1.5 against the TeX -1.5, read as the negation of 1.5", constant("-1.5"), "tex:-1.5",
       QZ_STATUS_UNRESOLVED, unresolved_tail},
      {"x against x+1", x, node("Add", x, constant("1")), QZ_STATUS_DIVERGED,
       witness(R"({"x":1.25})", exact("5/4", "1.25"), exact("9/4", "2.25"))},
      {"x+y against x-y, from TeX", "tex:x + y", node("Subtract", x, y), QZ_STATUS_DIVERGED,
       witness(R"({"x":1.25,"y":1.5625})", exact("45/16", "2.8125"), exact("-5/16", "-0.3125"))},
      // Values known exactly but not as doubles are told apart exactly.
      {"x/3 against x/3 + 2^-70", node("Divide", x, constant("3")),
       node("Add", node("Divide", x, constant("3")), constant("8.470329472543003e-22")), QZ_STATUS_DIVERGED,
       witness(R"({"x":1.25})", R"({"exact":"5/12","lower":0.41666666666666663,"upper":0.4166666666666667})",
               R"({"exact":"1475739525896764129283/3541774862152233910272","lower":0.41666666666666663,"upper":0.4166666666666667})")},
      // Only the negative point tells |x| from x.
      {"|x| against x", call("abs", x), x, QZ_STATUS_DIVERGED,
       witness(R"({"x":-0.75})", exact("3/4", "0.75"), exact("-3/4", "-0.75"))},
      // Enclosures of elementary functions that do not meet.
      {"sin x against x", call("sin", x), x, QZ_STATUS_DIVERGED,
       witness(R"({"x":1.25})", R"({"lower":0.9489846193555861,"upper":0.9489846193555863})", exact("5/4", "1.25"))},
      {"sqrt(x^2) against |x|", call("sqrt", node("Power", x, constant("2"))), call("abs", x), QZ_STATUS_UNRESOLVED,
       unresolved_tail},
      {"exp(log x) against x, whose enclosures meet", call("exp", call("log", x)), x, QZ_STATUS_UNRESOLVED,
       unresolved_tail},
      {"2 pi against its nearest double", node("Multiply", constant("2"), constant(R"("pi")")),
       constant("6.283185307179586"), QZ_STATUS_UNRESOLVED, unresolved_tail},
      // The doubles 0.1 + 0.2 and 0.3 are different numbers.
      {"0.1+0.2 against 0.3", node("Add", constant("0.1"), constant("0.2")), constant("0.3"), QZ_STATUS_DIVERGED,
       witness("{}", R"({"exact":"10808639105689191/36028797018963968","lower":0.3,"upper":0.30000000000000004})",
               R"({"exact":"5404319552844595/18014398509481984","lower":0.3,"upper":0.3})")},
      // No value at any point: x/0, a sum over a bound index.
      {"x/0 against x", node("Divide", x, constant("0")), x, QZ_STATUS_UNRESOLVED, unresolved_tail},
      {"a sum against its first term", "tex:\\sum_{i=0}^{n} x_i", "tex:x", QZ_STATUS_UNRESOLVED, unresolved_tail},
  };
  for (const Row& row : rows) {
    Context context(qz_context_create());
    const auto read = [&](const std::string& side) {
      return side.starts_with("tex:") ? qz_formula_from_tex(context.get(), side.substr(4).c_str())
                                      : qz_formula_from_json(context.get(), side.c_str());
    };
    Formula theory(read(row.theory));
    Formula implementation(read(row.implementation));
    ASSERT_TRUE(theory && implementation) << row.why << ": " << last_error(context.get());
    Result result(qz_verify_pair(context.get(), theory.get(), implementation.get()));
    ASSERT_TRUE(result) << row.why;
    EXPECT_EQ(qz_result_status(result.get()), row.status) << row.why;
    const std::string json = take(qz_result_to_json(result.get()));
    const std::size_t bar = row.verdict.find('|');
    EXPECT_NE(json.find(R"("schema_version":"1.0",)" + row.verdict.substr(0, bar) + R"(,"theory_hash":")"),
              std::string::npos)
        << row.why << "\n" << json;
    EXPECT_NE(json.find(R"("assumptions":[],)" + row.verdict.substr(bar + 1) + R"(,"error":null,)"), std::string::npos)
        << row.why << "\n" << json;
  }
}

TEST(VerifyPair, SourceLocationsAndVersionsAreKeptInTheObjectsButNotTheHash) {
  Context context(qz_context_create());
  Formula theory(qz_formula_from_json(
      context.get(),
      R"({"schema_version":"1.0","kind":"MATHEMATICAL_IR","payload":{"op":"FreeVariable","name":"a","source_span":{"line":3}},"origins":[]})"));
  Formula implementation(qz_formula_from_json(context.get(), R"({"op":"FreeVariable","name":"b"})"));
  ASSERT_TRUE(theory && implementation);
  Result result(qz_verify_pair(context.get(), theory.get(), implementation.get()));
  EXPECT_EQ(qz_result_status(result.get()), QZ_STATUS_EXACT_EQUALITY);
  QZ_SemanticObject* side = qz_result_theory(result.get());
  std::string hash = hash_of_canonical(R"({"name":"_v0","op":"FreeVariable"})");
  EXPECT_EQ(take(qz_semantic_object_to_json(side)),
            R"({"schema_version":"1.0","ir":{"name":"a","op":"FreeVariable","source_span":{"line":3}},"semantic_hash":")" +
                hash + R"("})");
  qz_semantic_object_free(side);
}

TEST(Verify, SingleFormulasAndAuditsAreUnresolved) {
  Context context(qz_context_create());
  Formula formula(qz_formula_from_json(context.get(), kXPlusY));
  Result alone(qz_verify(context.get(), formula.get()));
  EXPECT_EQ(qz_result_status(alone.get()), QZ_STATUS_UNRESOLVED);
  EXPECT_EQ(take(qz_result_to_json(alone.get())),
            R"({"schema_version":"1.0","status":"UNRESOLVED","relation":"UNRESOLVED","theory_hash":null,)"
            R"("implementation_hash":null,"theory":null,"implementation":null,"assumptions":[],)"
            R"("diagnostics":["verification requires an independent theory and implementation"],"evidence":[],)"
            R"("error":null,"range":null,"provenance":null,"debugger":null,"reconstruction":null,"tex":"x+y"})");
  EXPECT_EQ(qz_result_theory(alone.get()), nullptr);
  EXPECT_EQ(qz_result_implementation(alone.get()), nullptr);

  Result audit(qz_audit_ir_json(context.get(), kXPlusY));
  Result project(qz_audit_project_ir_json(context.get(), kXPlusY));
  EXPECT_EQ(qz_result_status(audit.get()), QZ_STATUS_UNRESOLVED);
  std::string audit_json = take(qz_result_to_json(audit.get()));
  EXPECT_EQ(audit_json, take(qz_result_to_json(project.get())));
  EXPECT_EQ(take(qz_result_diagnostics_json(audit.get())),
            R"(["IR parsed and canonicalized; independent theory is required"])");
}

TEST(Formula, FailuresStoreStatusNames) {
  Context context(qz_context_create());
  EXPECT_EQ(qz_formula_from_json(context.get(), "{"), nullptr);
  EXPECT_EQ(last_error(context.get()), "QZ_STATUS_INVALID_JSON");
  EXPECT_EQ(qz_formula_from_json(context.get(), nullptr), nullptr);
  EXPECT_EQ(last_error(context.get()), "QZ_STATUS_INVALID_ARGUMENT");
  EXPECT_EQ(qz_formula_from_json(context.get(), "\"\xc3\x28\""), nullptr);
  EXPECT_EQ(last_error(context.get()), "QZ_STATUS_INVALID_ARGUMENT");
  EXPECT_EQ(qz_audit_ir_json(context.get(), "[1,"), nullptr);
  EXPECT_EQ(last_error(context.get()), "QZ_STATUS_INVALID_JSON");
  EXPECT_EQ(qz_audit_project_ir_json(context.get(), nullptr), nullptr);
  EXPECT_EQ(last_error(context.get()), "QZ_STATUS_INVALID_ARGUMENT");
  // A later success leaves the stored text as it was.
  Formula formula(qz_formula_from_json(context.get(), "3"));
  EXPECT_TRUE(formula);
  EXPECT_EQ(last_error(context.get()), "QZ_STATUS_INVALID_ARGUMENT");
  // A NULL context: failures still return NULL.
  EXPECT_EQ(qz_formula_from_json(nullptr, "{"), nullptr);
}

TEST(NullHandles, EveryReaderAndFreeAcceptsNull) {
  Context context(qz_context_create());
  Formula formula(qz_formula_from_json(context.get(), "1"));
  EXPECT_EQ(qz_verify(context.get(), nullptr), nullptr);
  EXPECT_EQ(qz_verify_pair(context.get(), nullptr, formula.get()), nullptr);
  EXPECT_EQ(qz_verify_pair(context.get(), formula.get(), nullptr), nullptr);
  EXPECT_EQ(last_error(context.get()), "");
  EXPECT_EQ(qz_result_status(nullptr), QZ_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(qz_result_to_json(nullptr), nullptr);
  EXPECT_EQ(qz_result_assumptions_json(nullptr), nullptr);
  EXPECT_EQ(qz_result_diagnostics_json(nullptr), nullptr);
  EXPECT_EQ(qz_result_evidence_json(nullptr), nullptr);
  EXPECT_EQ(qz_result_error_json(nullptr), nullptr);
  EXPECT_EQ(qz_result_range_json(nullptr), nullptr);
  EXPECT_EQ(qz_result_theory(nullptr), nullptr);
  EXPECT_EQ(qz_result_implementation(nullptr), nullptr);
  EXPECT_EQ(qz_result_to_tex(nullptr), nullptr);
  EXPECT_EQ(qz_result_error_function(nullptr), nullptr);
  EXPECT_EQ(qz_result_range_lower_function(nullptr), nullptr);
  EXPECT_EQ(qz_result_range_upper_function(nullptr), nullptr);
  EXPECT_EQ(qz_semantic_object_to_json(nullptr), nullptr);
  EXPECT_EQ(qz_semantic_object_to_tex(nullptr), nullptr);
  qz_result_free(nullptr);
  qz_semantic_object_free(nullptr);
  qz_formula_free(nullptr);
}

TEST(StringResults, NulBytesComeBackEscaped) {
  Context context(qz_context_create());
  // An operation name holding NUL renders verbatim as TeX; the returned text
  // carries the six characters \u0000 in its place.
  Formula formula(qz_formula_from_json(context.get(), R"({"op":"a\u0000b"})"));
  Result result(qz_verify_pair(context.get(), formula.get(), formula.get()));
  QZ_SemanticObject* side = qz_result_implementation(result.get());
  EXPECT_EQ(take(qz_semantic_object_to_tex(side)), "\\operatorname{a\\u0000b}");
  qz_semantic_object_free(side);
}

// ---------------------------------------------------------------------------
// Reading results and semantic objects back from JSON values.

// The reader's failure text for a JSON text, or "" when it reads.
template <class T>
std::string read_failure(const std::string& text) {
  try {
    quorlin::json::decode<T>(quorlin::json::parse(text));
    return "";
  } catch (const quorlin::QuorlinError& error) {
    return error.display();
  }
}

TEST(VerificationResultReader, WrittenReadAndWrittenAgainGivesTheSameText) {
  Context context(qz_context_create());
  Formula theory(qz_formula_from_json(context.get(), kXPlusY));
  Formula implementation(qz_formula_from_json(context.get(), kXMinusY));
  Result pair(qz_verify_pair(context.get(), theory.get(), implementation.get()));
  Result alone(qz_verify(context.get(), theory.get()));
  // A result carrying every member, a reconstruction among them.
  const std::string full =
      R"({"schema_version":"1.0","status":"S","relation":"R","theory_hash":"t","implementation_hash":null,)"
      R"("theory":{"schema_version":"1.0","ir":null,"semantic_hash":null},"implementation":null,)"
      R"("assumptions":["a"],"diagnostics":["d"],"evidence":[1,{"a":1,"b":2}],"error":{"e":1},"range":[0,1],)"
      R"("provenance":"p","debugger":false,)"
      R"("reconstruction":{"schema_version":"1.0","status":"EXACT","original_theory":{"a":1},)"
      R"("reconstructed_theory":null,"structural_witness":null,"binder_index_witness":null,)"
      R"("algorithm_reconstruction":null,"provider_projection":null,)"
      R"("relation_chain":[{"kind":"TRUNCATED_TO","assumptions":[],"provenance":[],"error_evidence":null}],)"
      R"("assumptions":[],"proof_obligations":[],"error":null,"range":null,"evidence":[],"provenance":null,)"
      R"("unresolved_reason":null,"temporary_mapping":{}},"tex":"x"})";
  const std::string texts[] = {take(qz_result_to_json(pair.get())), take(qz_result_to_json(alone.get())), full};
  for (const std::string& text : texts) {
    quorlin::api::VerificationResult result =
        quorlin::json::decode<quorlin::api::VerificationResult>(quorlin::json::parse(text));
    std::string written = quorlin::api::to_json_text(result);
    EXPECT_EQ(written, text);
    // The value form reads back to the same result.
    quorlin::api::VerificationResult again =
        quorlin::json::decode<quorlin::api::VerificationResult>(quorlin::api::to_json_value(result));
    EXPECT_EQ(quorlin::api::to_json_text(again), text);
  }
  // The value form: keys sorted, the reconstruction in its own value form.
  quorlin::api::VerificationResult result =
      quorlin::json::decode<quorlin::api::VerificationResult>(quorlin::json::parse(full));
  EXPECT_EQ(quorlin::json::to_compact(quorlin::api::to_json_value(result)),
            R"({"assumptions":["a"],"debugger":false,"diagnostics":["d"],"error":{"e":1},"evidence":[1,{"a":1,"b":2}],)"
            R"("implementation":null,"implementation_hash":null,"provenance":"p","range":[0,1],)"
            R"("reconstruction":{"algorithm_reconstruction":null,"assumptions":[],"binder_index_witness":null,)"
            R"("error":null,"evidence":[],"original_theory":{"a":1},"proof_obligations":[],"provenance":null,)"
            R"("provider_projection":null,"range":null,"reconstructed_theory":null,)"
            R"("relation_chain":[{"assumptions":[],"error_evidence":null,"kind":"TRUNCATED_TO","provenance":[]}],)"
            R"("schema_version":"1.0","status":"EXACT","structural_witness":null,"temporary_mapping":{},)"
            R"("unresolved_reason":null},"relation":"R","schema_version":"1.0","status":"S","tex":"x",)"
            R"("theory":{"ir":null,"schema_version":"1.0","semantic_hash":null},"theory_hash":"t"})");
}

TEST(VerificationResultReader, ObjectAndArrayForms) {
  using quorlin::api::SemanticObject;
  using quorlin::api::VerificationResult;
  const std::string minimal = R"({"schema_version":"1.0","status":"S","relation":"R","tex":"","other":[1]})";
  EXPECT_EQ(quorlin::api::to_json_text(
                quorlin::json::decode<quorlin::api::VerificationResult>(quorlin::json::parse(minimal))),
            R"({"schema_version":"1.0","status":"S","relation":"R","theory_hash":null,"implementation_hash":null,)"
            R"("theory":null,"implementation":null,"assumptions":[],"diagnostics":[],"evidence":[],"error":null,)"
            R"("range":null,"provenance":null,"debugger":null,"reconstruction":null,"tex":""})");

  // An array of n elements: "1.0", "S", "R", then nulls and lists in place.
  auto array_of = [](std::size_t n) {
    const char* elements[] = {R"("1.0")", R"("S")", R"("R")", "null", "null", "null", "null", "[]", "[]",
                              "[]",       "null",   "null",   "null", "null", "null", R"("tex")", "0"};
    std::string text = "[";
    for (std::size_t i = 0; i < n; ++i) text += (i ? "," : "") + std::string(elements[i]);
    return text + "]";
  };
  struct LengthCase {
    std::size_t length;
    const char* failure;
  };
  const LengthCase lengths[] = {
      {7, "invalid JSON: invalid length 10, expected struct VerificationResult with 16 elements"},
      {10, "invalid JSON: invalid length 10, expected struct VerificationResult with 16 elements"},
      {13, "invalid JSON: invalid length 13, expected struct VerificationResult with 16 elements"},
      {14, "invalid JSON: invalid length 15, expected struct VerificationResult with 16 elements"},
      {15, "invalid JSON: invalid length 15, expected struct VerificationResult with 16 elements"},
      {16, ""},
      {17, "invalid JSON: invalid length 17, expected fewer elements in array"},
  };
  for (const LengthCase& c : lengths) {
    EXPECT_EQ(read_failure<quorlin::api::VerificationResult>(array_of(c.length)), c.failure) << c.length;
  }
  // Seven elements: the three lists are defaulted, the error member is not.
  const std::string seven = R"(["1.0","S","R",null,null,null,null])";
  EXPECT_EQ(read_failure<quorlin::api::VerificationResult>(seven),
            "invalid JSON: invalid length 10, expected struct VerificationResult with 16 elements");

  struct FailureCase {
    const char* text;
    const char* failure;
  };
  const FailureCase failures[] = {
      {R"({"schema_version":"1.0","status":"S","relation":"R"})", "invalid JSON: missing field `tex`"},
      {R"({"tex":""})", "invalid JSON: missing field `schema_version`"},
      {R"({"schema_version":"1.0","status":3,"relation":"R","tex":""})",
       "invalid JSON: invalid type: integer `3`, expected a string"},
      {R"({"schema_version":"1.0","status":"S","relation":"R","tex":"","evidence":null})",
       "invalid JSON: invalid type: null, expected a sequence"},
      {"true", "invalid JSON: invalid type: boolean `true`, expected struct VerificationResult"},
      {R"({"schema_version":"1.0","status":"S","relation":"R","tex":"","theory":["1.0",null]})",
       "invalid JSON: invalid length 2, expected struct SemanticObject with 3 elements"},
      {R"({"schema_version":"1.0","status":"S","relation":"R","tex":"","theory":{"schema_version":"1.0"}})",
       "invalid JSON: missing field `ir`"},
      // The reconstruction reader's failures pass through unchanged.
      {R"({"schema_version":"1.0","status":"S","relation":"R","tex":"","reconstruction":{}})",
       "invalid JSON: missing field `schema_version`"},
      {R"({"schema_version":"1.0","status":"S","relation":"R","tex":"","reconstruction":[]})",
       "invalid JSON: invalid length 0, expected struct ReconstructionResult with 17 elements"},
  };
  for (const FailureCase& c : failures) {
    EXPECT_EQ(read_failure<quorlin::api::VerificationResult>(c.text), c.failure) << c.text;
  }
  EXPECT_EQ(read_failure<quorlin::api::SemanticObject>(R"(["1.0",null])"),
            "invalid JSON: invalid length 2, expected struct SemanticObject with 3 elements");
  EXPECT_EQ(read_failure<quorlin::api::SemanticObject>("[1]"),
            "invalid JSON: invalid type: integer `1`, expected a string");
  EXPECT_EQ(read_failure<quorlin::api::SemanticObject>("null"),
            "invalid JSON: invalid type: null, expected struct SemanticObject");
  // A null reconstruction is none.
  quorlin::api::VerificationResult result = quorlin::json::decode<VerificationResult>(
      quorlin::json::parse(R"({"schema_version":"1.0","status":"S","relation":"R","tex":"","reconstruction":null})"));
  EXPECT_FALSE(result.reconstruction.has_value());
}

}  // namespace

namespace {

// The semantic_hash member of a JSON text's object found under `path`.
std::string semantic_hash_in(const std::string& text, std::initializer_list<std::string_view> path) {
  quorlin::json::Value value = quorlin::json::parse(text);
  const quorlin::json::Value* member = &value;
  for (std::string_view key : path) member = member ? member->get(key) : nullptr;
  const quorlin::json::Value* hash = member ? member->get("semantic_hash") : nullptr;
  return hash && hash->is_string() ? hash->as_string() : "<none>";
}

// The kernel's SEMANTIC_HASH of the IR text.
std::string kernel_semantic_hash(const std::string& ir) {
  Context context(qz_context_create());
  std::string request = R"({"kernel":"B","operation":"SEMANTIC_HASH","expression":)" + ir + "}";
  return semantic_hash_in(take(qz_kernel_execute_json(context.get(), request.c_str())), {"result"});
}

}  // namespace

// Each side of a verdict carries the semantic hash of its own IR, also when
// the two sides are equal but written differently (signed zeros, integer and
// decimal forms), and the verdict is the one the canonical forms give.
TEST(VerifyPair, EachSideCarriesTheSemanticHashOfItsOwnIr) {
  struct Pair {
    const char* theory;
    const char* implementation;
    const char* status;
  };
  const Pair pairs[] = {
      {kXPlusY, kYPlusX, "EXACT_EQUALITY"},
      {kXPlusY, kXMinusY, "DIVERGED"},
      {R"({"op":"Add","args":[-0.0,{"op":"FreeVariable","name":"x"}]})",
       R"({"op":"Add","args":[{"op":"FreeVariable","name":"x"},0.0]})", "EXACT_EQUALITY"},
      {R"([1.0,-0.0,{"a":-0.0}])", R"([1,0,{"a":0.0}])", "EXACT_EQUALITY"},
      {R"({"op":"Multiply","args":[2.5e300,{"op":"Constant","value":-0.0}]})",
       R"({"op":"Multiply","args":[{"op":"Constant","value":0},2.5e300]})", "EXACT_EQUALITY"},
      // Equal up to the last bit of a double, and a text that is a prefix of
      // the other's: not equal forms, but arrays and texts are not evaluated
      // at points, so no witness tells them apart.
      {R"([0.30000000000000004])", R"([0.3])", "UNRESOLVED"},
      {R"(["ab"])", R"(["ab\u0000"])", "UNRESOLVED"},
  };
  for (const Pair& pair : pairs) {
    Context context(qz_context_create());
    Formula theory(qz_formula_from_json(context.get(), pair.theory));
    Formula implementation(qz_formula_from_json(context.get(), pair.implementation));
    Result result(qz_verify_pair(context.get(), theory.get(), implementation.get()));
    ASSERT_TRUE(result) << pair.theory;
    std::string text = take(qz_result_to_json(result.get()));
    EXPECT_EQ(semantic_hash_in(text, {"theory"}), kernel_semantic_hash(pair.theory)) << text;
    EXPECT_EQ(semantic_hash_in(text, {"implementation"}), kernel_semantic_hash(pair.implementation)) << text;
    EXPECT_EQ(quorlin::json::parse(text).get("status")->as_string(), pair.status) << text;
  }
}
