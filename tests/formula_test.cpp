// The formula road through the C interface: formulas, verification, results
// and semantic objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "api/formula.h"
#include "digest/digest.h"
#include "exact_rational.h"
#include "harness.h"
#include "json/text.h"
#include "quorlin.h"
#include "result_harness.h"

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
  const auto unresolved = [&](const std::string& diagnostic) {
    return std::string(R"("status":"UNRESOLVED","relation":"UNRESOLVED")") + "|" + R"("diagnostics":[")" +
           diagnostic + R"("],"evidence":[)" + comparison + "]";
  };
  const std::string unresolved_tail = unresolved("canonical forms differ and no point evaluated told the formulas apart");
  const auto witness = [&](const std::string& point, const std::string& theory, const std::string& implementation) {
    return std::string(R"("status":"DIVERGED","relation":"NOT_EQUAL")") + "|" + R"("diagnostics":[],"evidence":[)" +
           comparison + R"(,{"implementation_value":)" + implementation +
           R"(,"kind":"POINT_EVALUATION_WITNESS","point":)" + point + R"(,"theory_value":)" + theory + "}]";
  };
  // Exact algebraic normal forms that agree, and the identities they used.
  const auto proven = [&](const std::string& identities) {
    return std::string(R"("status":"ALGEBRAIC_EQUALITY","relation":"EXACT_EQUALITY")") + "|" +
           R"("diagnostics":[],"evidence":[)" + comparison + R"(,{"identities":)" + identities +
           R"(,"kind":"ALGEBRAIC_NORMAL_FORM"}])";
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
      // Equal by exact algebra: proven, never told apart.
      {"x+x against 2x", node("Add", x, x), node("Multiply", constant("2"), x), QZ_STATUS_ALGEBRAIC_EQUALITY,
       proven("[]")},
      {"(x+1)^2 against x^2+2x+1", node("Power", node("Add", x, constant("1")), constant("2")),
       node("Add", node("Add", node("Power", x, constant("2")), node("Multiply", constant("2"), x)), constant("1")),
       QZ_STATUS_ALGEBRAIC_EQUALITY, proven(R"(["INTEGER_POWERS"])")},
      {"x times 1 against x", node("Multiply", x, constant("1")), x, QZ_STATUS_ALGEBRAIC_EQUALITY, proven("[]")},
      {"the JSON constant -1.5 against the TeX -1.5, read as the negation of 1.5", constant("-1.5"), "tex:-1.5",
       QZ_STATUS_ALGEBRAIC_EQUALITY, proven("[]")},
      // Equal by identities beyond the algebra's table: nothing claimed.
      {"sin 2x against 2 sin x cos x", call("sin", node("Multiply", constant("2"), x)),
       node("Multiply", node("Multiply", constant("2"), call("sin", x)), call("cos", x)), QZ_STATUS_UNRESOLVED,
       unresolved_tail},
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
       witness(R"({"x":1.25})", R"({"lower":0.9489846193555862,"upper":0.9489846193555863})", exact("5/4", "1.25"))},
      {"sin(2x) against 2 sin x cos x", call("sin", node("Multiply", constant("2"), x)),
       node("Multiply", node("Multiply", constant("2"), call("sin", x)), call("cos", x)), QZ_STATUS_UNRESOLVED,
       unresolved_tail},
      {"erf x against 1 - erfc x, whose enclosures meet", call("erf", x),
       node("Subtract", constant("1"), call("erfc", x)), QZ_STATUS_UNRESOLVED, unresolved_tail},
      {"2 pi against its nearest double", node("Multiply", constant("2"), constant(R"("pi")")),
       constant("6.283185307179586"), QZ_STATUS_UNRESOLVED, unresolved_tail},
      // The doubles 0.1 + 0.2 and 0.3 are different numbers.
      {"0.1+0.2 against 0.3", node("Add", constant("0.1"), constant("0.2")), constant("0.3"), QZ_STATUS_DIVERGED,
       witness("{}", R"({"exact":"10808639105689191/36028797018963968","lower":0.3,"upper":0.30000000000000004})",
               R"({"exact":"5404319552844595/18014398509481984","lower":0.3,"upper":0.3})")},
      // No value at any point: x/0; a sum of x_i against x, a number.
      {"x/0 against x", node("Divide", x, constant("0")), x, QZ_STATUS_UNRESOLVED,
       unresolved("canonical forms differ and no point could be evaluated: "
                  "a side has no real value at any point tried")},
      {"a sum against its first term", "tex:\\sum_{i=0}^{n} x_i", "tex:x", QZ_STATUS_UNRESOLVED,
       unresolved("canonical forms differ and no point could be evaluated: "
                  R"(the implementation holds \"x\" without an index, a name indexed elsewhere)")},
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

// Pairs whose two sides are equal, at points where the C library's tanh,
// sinh or cosh misses the true value by more than a unit in the last place.
// Each side is within a fraction of a unit of the double it is compared with,
// so only bounds that enclose the true value keep the verdict from claiming a
// difference.
TEST(VerifyPair, ElementaryFunctionsNearADoubleAreNotToldApart) {
  const auto constant = [](const std::string& value) { return R"({"op":"Constant","value":)" + value + "}"; };
  const auto node = [](const std::string& op, const std::string& left, const std::string& right) {
    return R"({"op":")" + op + R"(","args":[)" + left + "," + right + "]}";
  };
  const auto function = [](const std::string& op, const std::string& operand) {
    return R"({"op":")" + op + R"(","args":[)" + operand + "]}";
  };
  struct Row {
    const char* why;
    std::string theory;
    std::string bound;  // Maximum or Minimum of the theory and this constant
    const char* side;
  };
  const Row rows[] = {
      // tanh(c) - y is about 9.23e-17, above 8.33e-17.
      {"tanh(c) - y against max(tanh(c) - y, 8.33e-17)",
       node("Subtract", function("Tanh", constant("0.5417709507245351")), constant("0.49432733985915916")),
       "8.326672684688674e-17", "Maximum"},
      // At x = 0.4375, a point the witness search tries: tanh(|x|) - y is
      // about 1.23e-17 there. (With x free the two differ where tanh(|x|) - y
      // is below the constant, which the search, trying every point of a
      // pair holding a maximum, finds.)
      {"tanh(|x|) - y against max(tanh(|x|) - y, 6.13e-18) at x = 0.4375",
       node("Subtract", function("Tanh", function("Abs", constant("0.4375"))), constant("0.41157005567402244")),
       "6.1291109658341546e-18", "Maximum"},
      // sinh(c) - y is about -1.47e-18, below -7.36e-19.
      {"sinh(c) - y against min(sinh(c) - y, -7.36e-19)",
       node("Subtract", function("Sinh", constant("0.47796994239402807")), constant("0.4963780860965915")),
       "-7.363776404122327e-19", "Minimum"},
      // cosh(c) - y is about -3.05e-18, below -1.52e-18.
      {"cosh(c) - y against min(cosh(c) - y, -1.52e-18)",
       node("Subtract", function("Cosh", constant("1.203964079886791")), constant("1.8166534346697685")),
       "-1.524430460933759e-18", "Minimum"},
  };
  for (const Row& row : rows) {
    Context context(qz_context_create());
    Formula theory(qz_formula_from_json(context.get(), row.theory.c_str()));
    const std::string implementation_text = node(row.side, row.theory, constant(row.bound));
    Formula implementation(qz_formula_from_json(context.get(), implementation_text.c_str()));
    ASSERT_TRUE(theory && implementation) << row.why << ": " << last_error(context.get());
    Result result(qz_verify_pair(context.get(), theory.get(), implementation.get()));
    ASSERT_TRUE(result) << row.why;
    EXPECT_EQ(qz_result_status(result.get()), QZ_STATUS_UNRESOLVED) << row.why << "\n"
                                                                     << take(qz_result_to_json(result.get()));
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
  EXPECT_EQ(take(qz_semantic_object_to_tex(side)), "\\operatorname{a\\u0000b}\\left[\\right]");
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

namespace {

// A formula given as JSON IR, or as TeX after "tex:".
QZ_Formula* read_formula(QZ_Context* context, const std::string& side) {
  return side.starts_with("tex:") ? qz_formula_from_tex(context, side.substr(4).c_str())
                                  : qz_formula_from_json(context, side.c_str());
}

// The verdict on a pair as result text; "<unread>" when a side is refused.
std::string verdict_text(const std::string& theory, const std::string& implementation) {
  Context context(qz_context_create());
  Formula left(read_formula(context.get(), theory));
  Formula right(read_formula(context.get(), implementation));
  if (!left || !right) return "<unread> " + last_error(context.get());
  Result result(qz_verify_pair(context.get(), left.get(), right.get()));
  if (!result) return "<no result>";
  return take(qz_result_to_json(result.get()));
}

std::string status_in(const std::string& text) {
  if (!text.starts_with("{")) return text;
  return quorlin::json::parse(text).get("status")->as_string();
}

std::string var_ir(const std::string& name) { return R"({"op":"FreeVariable","name":")" + name + R"("})"; }
std::string binary_ir(const std::string& op, const std::string& left, const std::string& right) {
  return R"({"op":")" + op + R"(","args":[)" + left + "," + right + "]}";
}

}  // namespace

// Verdicts hold for the formulas as written: a TeX literal is what its text
// says, a function ignoring an operand gives no value, and exact equality
// reads both sides with one renaming of their free names.
TEST(VerifyPair, VerdictsHoldForTheFormulasAsWritten) {
  const std::string x = var_ir("x");
  const std::string y = var_ir("y");
  const std::string a = var_ir("a");
  const std::string b = var_ir("b");
  const std::string two = R"({"op":"Constant","value":2})";
  const std::string zero = R"({"op":"Constant","value":0})";
  struct Row {
    const char* why;
    std::string theory;  // JSON IR, or TeX after "tex:"
    std::string implementation;
    const char* status;
  };
  const Row rows[] = {
      // Decimals in TeX stand for the number written, not the double nearest
      // it: exact algebra proves what they write.
      {"1/10 against the TeX literal 0.1", "tex:\\frac{1}{10}", "tex:0.1", "ALGEBRAIC_EQUALITY"},
      {"3/10 against the TeX literal 0.3", "tex:\\frac{3}{10}", "tex:0.3", "ALGEBRAIC_EQUALITY"},
      {"TeX 0.1 + 0.2 against 0.3", "tex:0.1 + 0.2", "tex:0.3", "ALGEBRAIC_EQUALITY"},
      {"TeX 0.1 against 0.2, which differ", "tex:0.1", "tex:0.2", "DIVERGED"},
      {"JSON doubles 0.1 + 0.2 against 0.3, which differ",
       R"({"op":"Add","args":[{"op":"Constant","value":0.1},{"op":"Constant","value":0.2}]})",
       R"({"op":"Constant","value":0.3})", "DIVERGED"},
      {"the TeX literal 0.1 against the JSON double 0.1", "tex:0.1", R"({"op":"Constant","value":0.1})",
       "UNRESOLVED"},
      {"TeX 0.1 written twice", "tex:0.1", "tex:0.1", "EXACT_EQUALITY"},
      {"TeX x·0.1 against 0.1·x", "tex:x\xC2\xB7" "0.1", "tex:0.1\xC2\xB7x", "EXACT_EQUALITY"},
      // Integers in TeX that no double holds are the integers written.
      {"TeX 2^53 + 1 against 9007199254740993", "tex:2^{53} + 1", "tex:9007199254740993", "ALGEBRAIC_EQUALITY"},
      {"TeX 9007199254740993 against 9007199254740992", "tex:9007199254740993", "tex:9007199254740992", "DIVERGED"},
      // A logarithm to a base is not the natural logarithm of its first operand.
      {"TeX log(8, 2) against 3", "tex:\\log(8, 2)", "tex:3", "UNRESOLVED"},
      {"JSON Log of 8 and 2 against 3", R"({"op":"Log","args":[8,2]})", "3", "UNRESOLVED"},
      // Exact equality needs the two sides equal under one renaming.
      {"x - y against y - x", binary_ir("Subtract", x, y), binary_ir("Subtract", y, x), "DIVERGED"},
      {"TeX x - y against y - x", "tex:x - y", "tex:y - x", "DIVERGED"},
      {"x^2 + y against y^2 + x", binary_ir("Add", binary_ir("Power", x, two), y),
       binary_ir("Add", binary_ir("Power", y, two), x), "DIVERGED"},
      {"TeX x/y against y/x", "tex:\\frac{x}{y}", "tex:\\frac{y}{x}", "DIVERGED"},
      {"JSON integers 2^53 + 1 against 2^53", "9007199254740993", "9007199254740992", "DIVERGED"},
      {"JSON integers 2^63 + 1 against 2^63", "9223372036854775809", "9223372036854775808", "DIVERGED"},
      {"(-1)^(2^62 - 1) against (-1)^(2^62 - 2)", binary_ir("Power", "-1", "4611686018427387903"),
       binary_ir("Power", "-1", "4611686018427387902"), "DIVERGED"},
      {"x against a + 0: a takes x's value", x, binary_ir("Add", a, zero), "ALGEBRAIC_EQUALITY"},
      // Names met in one order on both sides still leave numbers as written.
      {"x + (2^53 + 1) against x + 2^53", binary_ir("Add", x, "9007199254740993"),
       binary_ir("Add", x, "9007199254740992"), "DIVERGED"},
      {"the double 2^63 against the integer 2^63 - 1", binary_ir("Add", x, "9.2233720368547758e18"),
       binary_ir("Add", x, "9223372036854775807"), "DIVERGED"},
      {"x + a literal 0.1 against x + the double 0.1",
       binary_ir("Add", x, R"({"op":"Constant","value":0.1,"literal_text":"0.1"})"),
       binary_ir("Add", x, R"({"op":"Constant","value":0.1})"), "UNRESOLVED"},
      {"x against a + 1", x, binary_ir("Add", a, R"({"op":"Constant","value":1})"), "DIVERGED"},
      // A name of one side with no name of the other left to pair with is a
      // variable of its own: a does not take x's value.
      {"2 x against x + a", binary_ir("Multiply", two, x), binary_ir("Add", x, a), "DIVERGED"},
      // Pairs that keep their verdicts.
      {"x + y against y + x", binary_ir("Add", x, y), binary_ir("Add", y, x), "EXACT_EQUALITY"},
      {"TeX x + y against y + x", "tex:x + y", "tex:y + x", "EXACT_EQUALITY"},
      {"a - b against x - y", binary_ir("Subtract", a, b), binary_ir("Subtract", x, y), "EXACT_EQUALITY"},
      {"TeX a - b against x - y", "tex:a - b", "tex:x - y", "EXACT_EQUALITY"},
      {"x against a", x, a, "EXACT_EQUALITY"},
      {"x + y^2 against y^2 + x", binary_ir("Add", x, binary_ir("Power", y, two)),
       binary_ir("Add", binary_ir("Power", y, two), x), "ALGEBRAIC_EQUALITY"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(status_in(verdict_text(row.theory, row.implementation)), row.status) << row.why;
  }
}

// The witness of a swapped subtraction, the diagnostic of sides whose
// canonical forms agree while they differ as written, and the literal's
// text, which the IR keeps and the semantic hash leaves out.
TEST(VerifyPair, SidesThatDifferAsWrittenCarryTheirWitnessOrSaySo) {
  const std::string swapped =
      verdict_text(binary_ir("Subtract", var_ir("x"), var_ir("y")), binary_ir("Subtract", var_ir("y"), var_ir("x")));
  const quorlin::json::Value result = quorlin::json::parse(swapped);
  // Equal canonical forms: the two hashes are equal, the verdict is not.
  EXPECT_EQ(result.get("theory_hash")->as_string(), result.get("implementation_hash")->as_string());
  ASSERT_EQ(result.get("evidence")->as_array().size(), 2u) << swapped;
  const quorlin::json::Value& witness = result.get("evidence")->as_array()[1];
  EXPECT_EQ(quorlin::json::to_compact(*witness.get("point")), R"({"x":1.25,"y":1.5625})");
  EXPECT_EQ(witness.get("theory_value")->get("exact")->as_string(), "-5/16");
  EXPECT_EQ(witness.get("implementation_value")->get("exact")->as_string(), "5/16");

  const std::string decimal = verdict_text("tex:0.1", R"({"op":"Constant","value":0.1})");
  const quorlin::json::Value unresolved = quorlin::json::parse(decimal);
  EXPECT_EQ(quorlin::json::to_compact(*unresolved.get("diagnostics")),
            R"(["canonical forms agree, the formulas differ as written, and no point evaluated told them apart"])");
  EXPECT_EQ(quorlin::json::to_compact(*unresolved.get("theory")->get("ir")),
            R"({"literal_text":"0.1","op":"Constant","value":0.1})");
  EXPECT_EQ(unresolved.get("theory_hash")->as_string(), unresolved.get("implementation_hash")->as_string());

  // The status code and the certificate say what the result says.
  Context context(qz_context_create());
  Formula theory(qz_formula_from_tex(context.get(), "x - y"));
  Formula implementation(qz_formula_from_tex(context.get(), "y - x"));
  Result verdict(qz_verify_pair(context.get(), theory.get(), implementation.get()));
  ASSERT_TRUE(verdict);
  EXPECT_EQ(qz_result_status(verdict.get()), QZ_STATUS_DIVERGED);
  const std::string certificate = take(qz_result_to_tex(verdict.get()));
  EXPECT_NE(certificate.find("\\item[Status] \\texttt{DIVERGED}\n\\item[Relation] \\texttt{NOT\\_EQUAL}"),
            std::string::npos)
      << certificate;

  const quorlin::json::Value integer = quorlin::json::parse(verdict_text("tex:9007199254740993", "tex:1"));
  EXPECT_EQ(quorlin::json::to_compact(*integer.get("theory")->get("ir")),
            R"({"op":"Constant","value":9007199254740993})");
}

namespace {

using quorlin::testing::Rational;

// A random formula written in TeX, with its exact value at a point computed
// from the texts it was written from.
struct Written {
  enum class Kind { Literal, Name, Add, Subtract, Multiply, Divide, Power };
  Kind kind = Kind::Literal;
  std::string text;  // a literal or a name as written
  int exponent = 0;  // Power
  std::vector<Written> operands;
};

// The exact value of a decimal literal: digits, an optional point, an
// optional exponent.
Rational decimal_value(const std::string& text) {
  const std::size_t mark = text.find_first_of("eE");
  const std::string mantissa = text.substr(0, mark);
  long exponent = mark == std::string::npos ? 0 : std::stol(text.substr(mark + 1));
  boost::multiprecision::cpp_int digits = 0;
  bool after_point = false;
  for (char c : mantissa) {
    if (c == '.') {
      after_point = true;
      continue;
    }
    digits = digits * 10 + (c - '0');
    if (after_point) --exponent;
  }
  const boost::multiprecision::cpp_int scale = boost::multiprecision::pow(boost::multiprecision::cpp_int(10),
                                                                          static_cast<unsigned>(std::labs(exponent)));
  return exponent >= 0 ? Rational(digits * scale) : Rational(digits, scale);
}

std::string tex_of(const Written& w) {
  switch (w.kind) {
    case Written::Kind::Literal:
    case Written::Kind::Name: return w.text;
    case Written::Kind::Add: return "(" + tex_of(w.operands[0]) + " + " + tex_of(w.operands[1]) + ")";
    case Written::Kind::Subtract: return "(" + tex_of(w.operands[0]) + " - " + tex_of(w.operands[1]) + ")";
    case Written::Kind::Multiply: return "(" + tex_of(w.operands[0]) + " \xC2\xB7 " + tex_of(w.operands[1]) + ")";
    case Written::Kind::Divide: return "\\frac{" + tex_of(w.operands[0]) + "}{" + tex_of(w.operands[1]) + "}";
    case Written::Kind::Power: return "(" + tex_of(w.operands[0]) + ")^{" + std::to_string(w.exponent) + "}";
  }
  return "";
}

// How a formula is handed over: as TeX, whose literals are the numbers their
// texts write, or as JSON IR, whose literals are Constants holding the JSON
// number written: an integer the integer written, a decimal the double
// nearest it.
enum class Notation { Tex, Json };

// A literal's value as its notation reads it.
Rational literal_value(const std::string& text, Notation notation) {
  if (notation == Notation::Tex || text.find_first_of(".eE") == std::string::npos) return decimal_value(text);
  return quorlin::testing::exact(quorlin::json::Number::from_double(std::strtod(text.c_str(), nullptr)));
}

// The same formula as JSON IR: each literal a Constant holding the literal's
// text as its JSON number.
std::string json_of(const Written& w) {
  const auto operation = [&](const char* op, const std::string& right) {
    return std::string(R"({"op":")") + op + R"(","args":[)" + json_of(w.operands[0]) + "," + right + "]}";
  };
  switch (w.kind) {
    case Written::Kind::Literal: return R"({"op":"Constant","value":)" + w.text + "}";
    case Written::Kind::Name: return R"({"op":"FreeVariable","name":")" + w.text + R"("})";
    case Written::Kind::Add: return operation("Add", json_of(w.operands[1]));
    case Written::Kind::Subtract: return operation("Subtract", json_of(w.operands[1]));
    case Written::Kind::Multiply: return operation("Multiply", json_of(w.operands[1]));
    case Written::Kind::Divide: return operation("Divide", json_of(w.operands[1]));
    case Written::Kind::Power:
      return operation("Power", R"({"op":"Constant","value":)" + std::to_string(w.exponent) + "}");
  }
  return "";
}

std::string written_in(const Written& w, Notation notation) {
  return notation == Notation::Tex ? "tex:" + tex_of(w) : json_of(w);
}

// The exact value at `point` (names bound to JSON doubles); none where a
// divisor is zero or a name is unbound.
std::optional<Rational> exact_value(const Written& w, const quorlin::json::Value& point,
                                    Notation notation = Notation::Tex) {
  switch (w.kind) {
    case Written::Kind::Literal: return literal_value(w.text, notation);
    case Written::Kind::Name: {
      const quorlin::json::Value* bound = point.get(w.text);
      if (!bound) return std::nullopt;
      return quorlin::testing::exact(bound->as_number());
    }
    default: break;
  }
  const std::optional<Rational> left = exact_value(w.operands[0], point, notation);
  if (!left) return std::nullopt;
  if (w.kind == Written::Kind::Power) {
    Rational result = 1;
    for (int i = 0; i < w.exponent; ++i) result *= *left;
    return result;
  }
  const std::optional<Rational> right = exact_value(w.operands[1], point, notation);
  if (!right) return std::nullopt;
  switch (w.kind) {
    case Written::Kind::Add: return *left + *right;
    case Written::Kind::Subtract: return *left - *right;
    case Written::Kind::Multiply: return *left * *right;
    case Written::Kind::Divide:
      if (*right == 0) return std::nullopt;
      return *left / *right;
    default: return std::nullopt;
  }
}

Written literal(std::string text) { return Written{Written::Kind::Literal, std::move(text), 0, {}}; }
Written name(std::string text) { return Written{Written::Kind::Name, std::move(text), 0, {}}; }
Written node(Written::Kind kind, Written left, Written right) {
  Written w{kind, "", 0, {}};
  w.operands.push_back(std::move(left));
  w.operands.push_back(std::move(right));
  return w;
}

class WrittenPairs {
 public:
  explicit WrittenPairs(unsigned seed) : random_(seed) {}

  // A formula over the shared names x, y and the names `own` of one side.
  Written formula(int depth, const std::vector<std::string>& own) {
    if (depth == 0 || pick(3) == 0) return leaf(own);
    switch (pick(6)) {
      case 0: return node(Written::Kind::Add, formula(depth - 1, own), formula(depth - 1, own));
      case 1: return node(Written::Kind::Subtract, formula(depth - 1, own), formula(depth - 1, own));
      case 2: return node(Written::Kind::Multiply, formula(depth - 1, own), formula(depth - 1, own));
      case 3: return node(Written::Kind::Divide, formula(depth - 1, own), formula(depth - 1, own));
      case 4: {
        Written power{Written::Kind::Power, "", 2 + static_cast<int>(pick(2)), {}};
        power.operands.push_back(formula(depth - 1, own));
        return power;
      }
      default: return leaf(own);
    }
  }

  // The same formula rearranged: commutative operands swapped at random,
  // the names of one side renamed as `renaming` says.
  Written rearranged(const Written& w, const std::map<std::string, std::string>& renaming) {
    Written copy = w;
    if (copy.kind == Written::Kind::Name) {
      const auto found = renaming.find(copy.text);
      if (found != renaming.end()) copy.text = found->second;
      return copy;
    }
    for (Written& operand : copy.operands) operand = rearranged(operand, renaming);
    if ((copy.kind == Written::Kind::Add || copy.kind == Written::Kind::Multiply) && pick(2) == 0) {
      std::swap(copy.operands[0], copy.operands[1]);
    }
    return copy;
  }

  // The same formula with some literals written as another literal whose
  // nearest double is the same (0.1 and 0.10000000000000001, 2^64 + 1 and
  // 2^64): a different number in TeX, and in JSON for integers.
  Written twinned(const Written& w) {
    static const std::map<std::string, std::string> kTwins = {
        {"0.1", "0.10000000000000001"},
        {"9007199254740993", "9007199254740992"},
        {"9007199254740992", "9007199254740993"},
        {"18446744073709551617", "18446744073709551616"},
        {"18446744073709551616", "18446744073709551617"},
        {"100000000000000000001", "100000000000000000000"},
        {"100000000000000000000", "100000000000000000001"},
        {"12345678901234567891", "12345678901234567168"},
    };
    Written copy = w;
    if (copy.kind == Written::Kind::Literal) {
      const auto twin = kTwins.find(copy.text);
      if (twin != kTwins.end() && pick(2) == 0) copy.text = twin->second;
      return copy;
    }
    for (Written& operand : copy.operands) operand = twinned(operand);
    return copy;
  }

  unsigned pick(unsigned n) { return static_cast<unsigned>(random_() % n); }

 private:
  Written leaf(const std::vector<std::string>& own) {
    static const char* const kLiterals[] = {"0.1", "0.2", "0.3", "2.5", "3", "1e-3", "0.30000000000000004",
                                            "9007199254740993", "9007199254740992", "18446744073709551617",
                                            "12345678901234567891", "18446744073709551616",
                                            "100000000000000000001", "100000000000000000000"};
    switch (pick(5)) {
      case 0: return name(pick(2) == 0 ? "x" : "y");
      case 1: return name(own[pick(static_cast<unsigned>(own.size()))]);
      case 2: return node(Written::Kind::Divide, literal(std::to_string(1 + pick(3))), literal("10"));
      default: return literal(kLiterals[pick(std::size(kLiterals))]);
    }
  }

  std::mt19937 random_;
};

// The verdict on the pair, checked: a witness's values hold for the literals
// as written. Returns the status.
std::string checked_verdict(const Written& theory, const Written& implementation,
                            Notation theory_notation = Notation::Tex,
                            Notation implementation_notation = Notation::Tex) {
  const std::string text =
      verdict_text(written_in(theory, theory_notation), written_in(implementation, implementation_notation));
  const std::string status = status_in(text);
  EXPECT_TRUE(text.starts_with("{")) << tex_of(theory) << " | " << tex_of(implementation) << ": " << text;
  if (status != "DIVERGED") return status;
  const quorlin::json::Value result = quorlin::json::parse(text);
  const quorlin::json::Value& witness = result.get("evidence")->as_array().at(1);
  const quorlin::json::Value& point = *witness.get("point");
  const std::optional<Rational> left = exact_value(theory, point, theory_notation);
  const std::optional<Rational> right = exact_value(implementation, point, implementation_notation);
  const auto inside = [](const std::optional<Rational>& value, const quorlin::json::Value& bounds) {
    return value && quorlin::testing::exact(bounds.get("lower")->as_number()) <= *value &&
           *value <= quorlin::testing::exact(bounds.get("upper")->as_number());
  };
  EXPECT_TRUE(left && right && *left != *right && inside(left, *witness.get("theory_value")) &&
              inside(right, *witness.get("implementation_value")))
      << tex_of(theory) << " | " << tex_of(implementation) << "\n" << text;
  return status;
}

}  // namespace

// Over random pairs of TeX formulas (equal rearrangements with shared and
// one-side names, decimal, fractional and large integer literals, unrelated
// pairs), every witness holds for the literals as written, and a pair called
// exactly equal never diverges once "+ 0" is added to either side.
TEST(VerifyPair, ExactEqualityAndWitnessesHoldOverRandomWrittenPairs) {
  WrittenPairs pairs(20260612);
  int exact = 0;
  int diverged = 0;
  for (int round = 0; round < 400; ++round) {
    const Written theory = pairs.formula(3, {"a", "b"});
    Written implementation;
    switch (pairs.pick(3)) {
      case 0: implementation = pairs.rearranged(theory, {{"a", "u"}, {"b", "v"}}); break;
      case 1: implementation = pairs.rearranged(theory, {}); break;
      default: implementation = pairs.formula(3, {"u", "v"}); break;
    }
    const std::string status = checked_verdict(theory, implementation);
    const Written zero = literal("0");
    const std::string with_zero_right =
        checked_verdict(theory, node(Written::Kind::Add, implementation, zero));
    const std::string with_zero_left =
        checked_verdict(node(Written::Kind::Add, theory, zero), implementation);
    if (status == "EXACT_EQUALITY") {
      ++exact;
      EXPECT_NE(with_zero_right, "DIVERGED") << tex_of(theory) << " | " << tex_of(implementation);
      EXPECT_NE(with_zero_left, "DIVERGED") << tex_of(theory) << " | " << tex_of(implementation);
    }
    if (status == "DIVERGED") ++diverged;
  }
  // Both verdicts are reached often enough for the property to bite.
  EXPECT_GT(exact, 50);
  EXPECT_GT(diverged, 50);
}

namespace {

// Points at which exactly equal formulas in x and y must take equal values.
const std::vector<quorlin::json::Value>& sample_points() {
  static const std::vector<quorlin::json::Value> points = {quorlin::json::parse(R"({"x":1.25,"y":-0.75})"),
                                                           quorlin::json::parse(R"({"x":2.625,"y":0.4375})")};
  return points;
}

void collect(const Written& w, Written::Kind kind, std::set<std::string>& texts) {
  if (w.kind == kind) texts.insert(w.text);
  for (const Written& operand : w.operands) collect(operand, kind, texts);
}

std::set<std::string> texts_of(const Written& w, Written::Kind kind) {
  std::set<std::string> texts;
  collect(w, kind, texts);
  return texts;
}

// Whether the two formulas, each read in its notation, take the same value
// wherever both have one among the sample points. Formulas whose names
// differ are paired by the verification's renaming and always pass.
bool same_written_values(const Written& left, Notation left_notation, const Written& right,
                         Notation right_notation) {
  if (texts_of(left, Written::Kind::Name) != texts_of(right, Written::Kind::Name)) return true;
  for (const quorlin::json::Value& point : sample_points()) {
    const std::optional<Rational> a = exact_value(left, point, left_notation);
    const std::optional<Rational> b = exact_value(right, point, right_notation);
    if (a && b && *a != *b) return false;
  }
  return true;
}

// The formula with each literal written as the shortest text of its nearest
// double, as a rendering of the double alone would show it.
Written with_nearest_doubles(const Written& w) {
  Written copy = w;
  if (copy.kind == Written::Kind::Literal) {
    const double nearest = std::strtod(copy.text.c_str(), nullptr);
    copy.text = quorlin::json::to_compact(quorlin::json::Value(quorlin::json::Number::from_double(nearest)));
    return copy;
  }
  for (Written& operand : copy.operands) operand = with_nearest_doubles(operand);
  return copy;
}

Notation either_notation(WrittenPairs& pairs) { return pairs.pick(2) == 0 ? Notation::Tex : Notation::Json; }

}  // namespace

// Over random pairs in TeX and in JSON IR (rearrangements, literals swapped
// for another with the same nearest double, JSON integers beyond 64 bits,
// unrelated formulas), a pair called exactly equal takes the same value as
// written at every point tried, and every witness holds for the literals as
// written.
TEST(VerifyPair, ExactEqualityNeverJoinsDifferentWrittenValues) {
  WrittenPairs pairs(20261216);
  int exact = 0;
  int twins_apart = 0;
  for (int round = 0; round < 300; ++round) {
    const Written theory = pairs.formula(3, {"x", "y"});
    Written implementation;
    switch (pairs.pick(3)) {
      case 0: implementation = pairs.rearranged(theory, {}); break;
      case 1: implementation = pairs.twinned(pairs.rearranged(theory, {})); break;
      default: implementation = pairs.formula(3, {"x", "y"}); break;
    }
    const Notation theory_notation = either_notation(pairs);
    const Notation implementation_notation = either_notation(pairs);
    const std::string status = checked_verdict(theory, implementation, theory_notation, implementation_notation);
    const bool same_values = same_written_values(theory, theory_notation, implementation, implementation_notation);
    if (status == "EXACT_EQUALITY") {
      ++exact;
      EXPECT_TRUE(same_values) << written_in(theory, theory_notation) << " | "
                               << written_in(implementation, implementation_notation);
    } else if (!same_values && tex_of(with_nearest_doubles(theory)) == tex_of(with_nearest_doubles(implementation))) {
      ++twins_apart;
    }
  }
  EXPECT_GT(exact, 50);
  // Pairs whose literals differ only beyond their doubles are met often.
  EXPECT_GT(twins_apart, 20);
}

// A rendering reads back as the formula it renders: a literal kept with its
// text is written as that text, so what the rendering verifies as exactly
// equal takes the source's values as written (the rendering of TeX
// x+1.0000000000000000000001 is not exactly equal to x+1), and the
// rendering never diverges from its source.
TEST(VerifyPair, ARenderingNeverVerifiesEqualToWhatItsSourceIsNot) {
  WrittenPairs pairs(20261217);
  int exact = 0;
  for (int round = 0; round < 150; ++round) {
    const Written source = pairs.formula(3, {"x", "y"});
    // A JSON double renders as its shortest decimal, which reads back as that
    // decimal, not as the double: JSON sources hold integers only.
    const bool holds_decimal = std::ranges::any_of(texts_of(source, Written::Kind::Literal), [](const std::string& text) {
      return text.find_first_of(".eE") != std::string::npos;
    });
    const Notation notation = holds_decimal ? Notation::Tex : either_notation(pairs);
    const std::string source_text = written_in(source, notation);
    const std::string tex = quorlin::json::parse(verdict_text(source_text, source_text)).get("tex")->as_string();
    ASSERT_NE(verdict_text("tex:" + tex, "tex:" + tex).find("EXACT_EQUALITY"), std::string::npos)
        << source_text << " renders " << tex;
    EXPECT_NE(status_in(verdict_text(source_text, "tex:" + tex)), "DIVERGED") << source_text << " renders " << tex;
    const Written others[] = {with_nearest_doubles(source), pairs.twinned(pairs.rearranged(source, {})),
                              pairs.rearranged(source, {}), pairs.formula(3, {"x", "y"})};
    for (const Written& other : others) {
      const Notation other_notation = either_notation(pairs);
      if (status_in(verdict_text("tex:" + tex, written_in(other, other_notation))) != "EXACT_EQUALITY") continue;
      ++exact;
      EXPECT_TRUE(same_written_values(source, notation, other, other_notation))
          << source_text << " renders " << tex << ", exactly equal to " << written_in(other, other_notation);
    }
  }
  EXPECT_GT(exact, 50);
}

namespace {

std::string constant_ir(const std::string& value) { return R"({"op":"Constant","value":)" + value + "}"; }

}  // namespace

// A JSON integer that no 64-bit integer holds is the integer written, not the
// double nearest it: two different ones are never exactly equal, while the
// same one on both sides is, and the canonical forms and hashes are those of
// the JSON as it stands. JSON decimals are the doubles they denote.
TEST(VerifyPair, JsonIntegersBeyondSixtyFourBitsAreTheIntegersWritten) {
  const std::string x = var_ir("x");
  const auto power_of_minus_one = [](const std::string& exponent) {
    return binary_ir("Power", constant_ir("-1"), constant_ir(exponent));
  };
  struct Row {
    const char* why;
    std::string theory;
    std::string implementation;
    const char* status;
  };
  const Row rows[] = {
      {"(-1)^(2^64 + 1) against (-1)^(2^64)", power_of_minus_one("18446744073709551617"),
       power_of_minus_one("18446744073709551616"), "UNRESOLVED"},
      {"2^64 + 1 against 2^64", constant_ir("18446744073709551617"), constant_ir("18446744073709551616"),
       "UNRESOLVED"},
      {"-2^63 - 1 against -2^63", constant_ir("-9223372036854775809"), constant_ir("-9223372036854775808"),
       "UNRESOLVED"},
      {"x + (2^64 + 1) against 2^64 + x", binary_ir("Add", x, constant_ir("18446744073709551617")),
       binary_ir("Add", constant_ir("18446744073709551616"), x), "UNRESOLVED"},
      {"10^20 + 1 against 10^20", constant_ir("100000000000000000001"), constant_ir("100000000000000000000"),
       "UNRESOLVED"},
      // An operand written bare is a Constant of the integer written too.
      {"x + (2^64 + 1) written bare against 2^64 + x", binary_ir("Add", x, "18446744073709551617"),
       binary_ir("Add", constant_ir("18446744073709551616"), x), "UNRESOLVED"},
      {"x + (2^64 + 1) written bare against (2^64 + 1) + x", binary_ir("Add", x, "18446744073709551617"),
       binary_ir("Add", constant_ir("18446744073709551617"), x), "EXACT_EQUALITY"},
      // Controls.
      {"x + (2^64 + 1) against (2^64 + 1) + x", binary_ir("Add", x, constant_ir("18446744073709551617")),
       binary_ir("Add", constant_ir("18446744073709551617"), x), "EXACT_EQUALITY"},
      {"the same integer beyond 64 bits", constant_ir("36893488147419103233"), constant_ir("36893488147419103233"),
       "EXACT_EQUALITY"},
      {"the same integer in TeX and in JSON", "tex:18446744073709551617", constant_ir("18446744073709551617"),
       "EXACT_EQUALITY"},
      {"2^64 written as the double it is", constant_ir("18446744073709551616"),
       constant_ir("1.8446744073709552e19"), "EXACT_EQUALITY"},
      {"JSON decimals are their doubles", constant_ir("0.10000000000000001"), constant_ir("0.1"), "EXACT_EQUALITY"},
      {"a pair within 64 bits", constant_ir("18446744073709551615"), constant_ir("18446744073709551614"),
       "DIVERGED"},
      {"2^64 + 1 against 3", constant_ir("18446744073709551617"), constant_ir("3"), "DIVERGED"},
  };
  for (const Row& row : rows) {
    const std::string text = verdict_text(row.theory, row.implementation);
    EXPECT_EQ(status_in(text), row.status) << row.why << ": " << text;
    if (!text.starts_with("{")) continue;
    const quorlin::json::Value result = quorlin::json::parse(text);
    if (!row.theory.starts_with("tex:")) {
      EXPECT_EQ(result.get("theory_hash")->as_string(), kernel_semantic_hash(row.theory)) << row.why;
    }
    EXPECT_EQ(result.get("implementation_hash")->as_string(), kernel_semantic_hash(row.implementation)) << row.why;
    if (row.status == std::string_view("DIVERGED")) {
      EXPECT_EQ(result.get("evidence")->as_array().at(1).get("kind")->as_string(), "POINT_EVALUATION_WITNESS");
    }
  }

  // The integer keeps its text; an integer the double holds, and a decimal,
  // keep none.
  const quorlin::json::Value kept =
      quorlin::json::parse(verdict_text(binary_ir("Add", constant_ir("-9223372036854775809"),
                                                  constant_ir("100000000000000000000")),
                                        constant_ir("0.10000000000000001")));
  EXPECT_EQ(quorlin::json::to_compact(*kept.get("theory")->get("ir")),
            R"({"args":[{"literal_text":"-9223372036854775809","op":"Constant","value":-9.223372036854776e+18},)"
            R"({"op":"Constant","value":1e+20}],"op":"Add"})");
  EXPECT_EQ(quorlin::json::to_compact(*kept.get("implementation")->get("ir")), R"({"op":"Constant","value":0.1})");
}

// A literal's text must write the Constant's value: a number text (an
// optional sign, digits with an optional point, an optional exponent) whose
// nearest double is the value. Any other is refused, by its code through the
// formula reader and as unreadable JSON through the C interface; every text
// the TeX reader keeps passes.
TEST(FormulaFromJson, ALiteralTextMustWriteItsValue) {
  struct Row {
    const char* constant;
    bool accepted;
  };
  const Row rows[] = {
      {R"({"op":"Constant","value":0.5,"literal_text":"0.1"})", false},
      {R"({"op":"Constant","value":0.5,"literal_text":"abc"})", false},
      {R"({"op":"Constant","value":0.5,"literal_text":""})", false},
      {R"({"op":"Constant","value":1e300,"literal_text":"1e999"})", false},
      {R"({"op":"Constant","value":0.5,"literal_text":"0.5x"})", false},
      {R"({"op":"Constant","value":0.5,"literal_text":"--0.5"})", false},
      {R"({"op":"Constant","value":0.5,"literal_text":0.5})", false},
      {R"({"op":"Constant","value":"pi","literal_text":"3.14"})", false},
      {R"({"op":"Constant","value":18446744073709551615,"literal_text":"18446744073709551615"})", false},
      {R"({"op":"Constant","value":-0.5,"literal_text":"0.5"})", false},
      // Beside a value written as an integer, the text names that integer,
      // even where one double is nearest both.
      {R"({"op":"Constant","value":18446744073709551617,"literal_text":"18446744073709551616"})", false},
      {R"({"op":"Constant","value":18446744073709552000,"literal_text":"18446744073709551616"})", false},
      {R"({"op":"Constant","value":18446744073709551616,"literal_text":"18446744073709551617"})", false},
      {R"({"op":"Constant","value":-18446744073709551617,"literal_text":"-18446744073709551616"})", false},
      {R"({"op":"Constant","value":5,"literal_text":"5.0000000000000000001"})", false},
      {R"({"op":"Constant","value":18446744073709551617,"literal_text":"18446744073709551617"})", true},
      {R"({"op":"Constant","value":18446744073709551617,"literal_text":"1.8446744073709551617e19"})", true},
      {R"({"op":"Constant","value":18446744073709552000,"literal_text":"18446744073709552000.0"})", true},
      {R"({"op":"Constant","value":5,"literal_text":"5.0"})", true},
      {R"({"op":"Constant","value":0.1,"literal_text":"0.1"})", true},
      {R"({"op":"Constant","value":0.1,"literal_text":"0.10000000000000001"})", true},
      {R"({"op":"Constant","value":0.1,"literal_text":"+0.1"})", true},
      {R"({"op":"Constant","value":-0.1,"literal_text":"-1e-1"})", true},
      {R"({"op":"Constant","value":1,"literal_text":"1."})", true},
      {R"({"op":"Constant","value":0.5,"literal_text":".5E0"})", true},
      {R"({"op":"Constant","value":1.8446744073709552e19,"literal_text":"18446744073709551617"})", true},
      // Only a Constant's text is read.
      {R"({"op":"FreeVariable","name":"x","literal_text":"abc"})", true},
  };
  Context context(qz_context_create());
  for (const Row& row : rows) {
    const std::string inside = binary_ir("Add", var_ir("x"), row.constant);
    Formula formula(qz_formula_from_json(context.get(), inside.c_str()));
    EXPECT_EQ(static_cast<bool>(formula), row.accepted) << row.constant;
    if (!row.accepted) {
      EXPECT_EQ(last_error(context.get()), "QZ_STATUS_INVALID_JSON") << row.constant;
    }
    try {
      quorlin::api::Formula::from_json(inside);
      EXPECT_TRUE(row.accepted) << row.constant;
    } catch (const quorlin::QuorlinError& error) {
      EXPECT_FALSE(row.accepted) << row.constant;
      EXPECT_EQ(error.display(),
                "invalid semantic document: INVALID_LITERAL_TEXT: a Constant's literal_text must be a number text "
                "whose nearest double is its value")
          << row.constant;
    }
  }

  // The IR the TeX reader builds reads back through the JSON reader.
  for (const char* tex : {"x + 0.1", "1.0000000000000000000001e5 - x", "18446744073709551617 \xC2\xB7 .5",
                          "99999999999999999999999999999", "3.141592653589793238 + 1.", "2.5e-320"}) {
    Formula parsed(qz_formula_from_tex(context.get(), tex));
    ASSERT_TRUE(parsed) << tex << ": " << last_error(context.get());
    Result own(qz_verify_pair(context.get(), parsed.get(), parsed.get()));
    const std::string ir = quorlin::json::to_compact(*quorlin::json::parse(take(qz_result_to_json(own.get())))
                                                         .get("theory")
                                                         ->get("ir"));
    Formula again(qz_formula_from_json(context.get(), ir.c_str()));
    EXPECT_TRUE(again) << tex << " as " << ir;
    Result same(qz_verify_pair(context.get(), parsed.get(), again.get()));
    EXPECT_EQ(qz_result_status(same.get()), QZ_STATUS_EXACT_EQUALITY) << tex << " as " << ir;
  }
}

// A sum's or product's upper bound n - <literal> is the exclusive bound n
// only when the literal is 1 exactly; a literal that no double holds keeps
// its text in the bound u + 1, so sums that differ as written are never
// exactly equal. Formulas from TeX.
TEST(VerifyPair, BinderBoundsKeepTheirLiteralsAsWritten) {
  struct Row {
    const char* theory;
    const char* implementation;
    const char* status;
  };
  const Row rows[] = {
      {R"(\sum_{i=1}^{5-1.0000000000000000001} i)", R"(\sum_{i=1}^{5-1} i)", "UNRESOLVED"},
      {R"(\sum_{i=1}^{n-1.0000000000000000001} i)", R"(\sum_{i=1}^{n-1} i)", "UNRESOLVED"},
      {R"(\sum_{i=1}^{n-1} i)", R"(\sum_{i=1}^{n-1.0000000000000000002} i)", "UNRESOLVED"},
      {R"(\sum_{i=1}^{n-1.0000000000000000001} i)", R"(\sum_{i=1}^{n-1.0000000000000000002} i)", "UNRESOLVED"},
      {R"(\sum_{i=1}^{n-1.00000000000000000000000001} i)", R"(\sum_{i=1}^{n-1} i)", "UNRESOLVED"},
      {R"(\prod_{i=1}^{n-1.0000000000000000001} i)", R"(\prod_{i=1}^{n-1} i)", "UNRESOLVED"},
      // Controls.
      {R"(\sum_{i=1}^{n-1.0} i)", R"(\sum_{i=1}^{n-1} i)", "EXACT_EQUALITY"},
      {R"(\sum_{i=1}^{n - 1} i)", R"(\sum_{i=1}^{n-1} i)", "EXACT_EQUALITY"},
      {R"(\sum_{i=1}^{n-1.0000000000000000001} i)", R"(\sum_{j=1}^{n-1.0000000000000000001} j)",
       "EXACT_EQUALITY"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(status_in(verdict_text(std::string("tex:") + row.theory, std::string("tex:") + row.implementation)),
              row.status)
        << row.theory << " | " << row.implementation;
  }
  const quorlin::json::Value kept = quorlin::json::parse(
      verdict_text(R"(tex:\sum_{i=1}^{5-1.0000000000000000001} i)", R"(tex:\sum_{i=1}^{5-1.0} i)"));
  EXPECT_EQ(quorlin::json::to_compact(*kept.get("theory")->get("ir")->get("index_domain")->get("upper_exclusive")),
            R"({"args":[{"args":[{"op":"Constant","value":5.0},{"literal_text":"1.0000000000000000001",)"
            R"("op":"Constant","value":1.0}],"op":"Subtract"},{"op":"Constant","value":1.0}],"op":"Add"})");
  EXPECT_EQ(quorlin::json::to_compact(*kept.get("implementation")->get("ir")->get("index_domain")->get("upper_exclusive")),
            R"({"op":"Constant","value":5.0})");
}

namespace {

// A product of two binomials, (n0 op n1)(n2 op n3), each factor wrapped in a
// call of `function` when one is named.
std::string binomial_product(const std::string& op, const std::string& names, const std::string& function = "") {
  const auto factor = [&](char left, char right) {
    std::string sum = binary_ir(op, var_ir(std::string(1, left)), var_ir(std::string(1, right)));
    if (function.empty()) return sum;
    return R"({"op":"FunctionCall","name":")" + function + R"(","args":[)" + sum + "]}";
  };
  return binary_ir("Multiply", factor(names[0], names[1]), factor(names[2], names[3]));
}

// A pair, its verdict and what its pairing entry lists after its code.
struct PairingRow {
  const char* why;
  std::string theory;  // JSON IR, or TeX after "tex:"
  std::string implementation;
  const char* status;
  const char* paired;  // "" for no entry
  // Whether the implementation's factors, swapped, pair alike: not when they
  // tie once the names of their own are set aside, and so keep the order
  // they were written in.
  bool swapped_alike = true;
};

}  // namespace

// A verdict that read free names of different spellings as one variable says
// which, whatever its status, on every road that writes the result: its JSON,
// its assumptions, the certificate, a function view, the audit bundle the C
// interface writes and the one AUDIT_BUNDLE builds from the result, each
// sealed by the digest of what it holds. Pairs whose names all match, or that
// have none, assume nothing.
TEST(VerifyPair, EveryRoadNamesTheFreeNamesPairedAcrossSpellings) {
  using quorlin::testing::at;
  const std::string a = var_ir("a");
  const std::string x = var_ir("x");
  const std::string rate_a = var_ir("rate_a");
  const std::string rate_b = var_ir("rate_b");
  const std::string two = R"({"op":"Constant","value":2})";
  const PairingRow rows[] = {
      // Names that all match.
      {"a - b against a - b", "tex:a - b", binary_ir("Subtract", a, var_ir("b")), "EXACT_EQUALITY", ""},
      {"x - y against y - x", "tex:x - y", "tex:y - x", "DIVERGED", ""},
      {"sqrt x against Sqrt x", "tex:\\sqrt{x}", R"({"op":"Sqrt","args":[)" + x + "]}", "ALGEBRAIC_EQUALITY", ""},
      // No names at all.
      {"2 against 2", "tex:2", "tex:2", "EXACT_EQUALITY", ""},
      {"1 against 2", "tex:1", "tex:2", "DIVERGED", ""},
      {"1 + 2 against 3", "tex:1 + 2", "tex:3", "ALGEBRAIC_EQUALITY", ""},
      {"sin 2 against 2 sin 1 cos 1", "tex:\\sin(2)", "tex:2·\\sin(1)·\\cos(1)", "UNRESOLVED", ""},
      // Names of one side that find no partner on the other.
      {"x against x + a", "tex:x", binary_ir("Add", x, a), "DIVERGED", ""},
      {"x + y against x", "tex:x + y", "tex:x", "DIVERGED", ""},
      // Every name different.
      {"a - b against rate_b - rate_a", "tex:a - b", binary_ir("Subtract", rate_b, rate_a), "EXACT_EQUALITY",
       "a=rate_b, b=rate_a"},
      {"a/b against y/x", "tex:\\frac{a}{b}", binary_ir("Divide", var_ir("y"), x), "EXACT_EQUALITY", "a=y, b=x"},
      {"a - b against rate_a + rate_b", "tex:a - b", binary_ir("Add", rate_a, rate_b), "DIVERGED",
       "a=rate_a, b=rate_b"},
      {"x + x against 2 a", "tex:x + x", binary_ir("Multiply", two, a), "ALGEBRAIC_EQUALITY", "x=a"},
      {"sin 2x against 2 sin a cos a", "tex:\\sin(2·x)", "tex:2·\\sin(a)·\\cos(a)", "UNRESOLVED", "x=a"},
      {"sqrt x against Sqrt t", "tex:\\sqrt{x}", R"({"op":"Sqrt","args":[)" + var_ir("t") + "]}", "ALGEBRAIC_EQUALITY",
       "x=t"},
      // Some names different, listed in the order of the theory's names.
      {"a + b against a + z", "tex:a + b", binary_ir("Add", a, var_ir("z")), "EXACT_EQUALITY", "b=z"},
      {"b - a + c against q - a + p", "tex:b - a + c",
       binary_ir("Add", binary_ir("Subtract", var_ir("q"), a), var_ir("p")), "EXACT_EQUALITY", "b=q, c=p"},
      {"x + y against x x + q", "tex:x + y", binary_ir("Add", binary_ir("Multiply", x, x), var_ir("q")), "DIVERGED",
       "y=q"},
      {"x + y + y against 2 q + x", "tex:x + y + y", binary_ir("Add", binary_ir("Multiply", two, var_ir("q")), x),
       "ALGEBRAIC_EQUALITY", "y=q"},
      // A name that could read as a separator or a further pair is quoted;
      // one beyond ASCII is not.
      {"a - b against c=d - b, e", "tex:a - b", binary_ir("Subtract", var_ir("c=d"), var_ir("b, e")),
       "EXACT_EQUALITY", R"(a="c=d", b="b, e")"},
      {"a against sigma", "tex:a", var_ir("\xCF\x83"), "EXACT_EQUALITY", "a=\xCF\x83"},
  };
  for (const PairingRow& row : rows) {
    SCOPED_TRACE(row.why);
    const std::string paired = row.paired;
    const std::string entry = "FREE_NAMES_PAIRED_BY_ORDER: " + paired;
    const std::string assumptions = paired.empty() ? "[]" : "[" + quorlin::json::quote(entry) + "]";
    Context context(qz_context_create());
    Formula theory(read_formula(context.get(), row.theory));
    Formula implementation(read_formula(context.get(), row.implementation));
    ASSERT_TRUE(theory && implementation) << last_error(context.get());
    Result result(qz_verify_pair(context.get(), theory.get(), implementation.get()));
    ASSERT_TRUE(result);

    const std::string text = take(qz_result_to_json(result.get()));
    EXPECT_EQ(status_in(text), row.status);
    EXPECT_NE(text.find(R"("assumptions":)" + assumptions + R"(,"diagnostics":)"), std::string::npos) << text;
    EXPECT_EQ(take(qz_result_assumptions_json(result.get())), assumptions);

    const std::string certificate = take(qz_result_to_tex(result.get()));
    if (paired.empty()) {
      EXPECT_EQ(certificate.find("Assumptions"), std::string::npos) << certificate;
    } else {
      const std::string listed = "\\subsection*{Assumptions}\n\\begin{itemize}\n\\item " +
                                 quorlin::testing::replace_all(entry, "_", "\\_") + "\n\\end{itemize}\n";
      EXPECT_NE(certificate.find(listed), std::string::npos) << certificate;
    }
    quorlin::testing::Function view(qz_result_implementation_function(result.get()));
    ASSERT_TRUE(view);
    EXPECT_EQ(at(quorlin::json::parse(take(qz_function_to_json(view.get()))), "/assumptions"), assumptions);

    const std::string exported =
        take(qz_result_to_audit_bundle_json(context.get(), result.get(), nullptr, nullptr, nullptr));
    const quorlin::json::Value bundle = quorlin::json::parse(exported);
    EXPECT_EQ(at(bundle, "/result/assumptions"), assumptions);
    EXPECT_EQ(at(bundle, "/payload_hash"), quorlin::json::quote(quorlin::testing::recomputed_digest(exported)));
    const quorlin::json::Value sealed = quorlin::testing::kernel_result("F", "AUDIT_BUNDLE", R"("result":)" + text);
    EXPECT_EQ(at(sealed, "/result/assumptions"), assumptions);
    EXPECT_EQ(at(sealed, "/payload_hash"), at(bundle, "/payload_hash"));
  }
}

// Names one side alone uses are paired in the order they first appear in the
// two sides' canonical forms, the names both use read as one, so a pair
// whose semantic hashes agree is an exact equality wherever the forms pair
// one side's names with the other's as the pairing does: a product of
// binomials against its mutations that name the shared names in another
// order and spell the others otherwise, which were paired in the order of
// their walks before (b=y, d=x below) and answered DIVERGED, or UNRESOLVED
// where no point could be evaluated. Pairs whose hashes agree while no
// pairing reads one side as the other keep their verdicts, and the entry
// names the pairs taken.
TEST(VerifyPair, PairsWhoseHashesAgreePairNamesAsTheirCanonicalForms) {
  const std::string abcd = binomial_product("Add", "abcd");
  const PairingRow rows[] = {
      // Answered alike now.
      {"(a+b)(c+d) against (c+y)(a+x)", abcd, binomial_product("Add", "cyax"), "EXACT_EQUALITY", "b=x, d=y"},
      {"(a+b)(c+d) against (x+c)(y+a)", abcd, binomial_product("Add", "xcya"), "EXACT_EQUALITY", "b=y, d=x"},
      {"(a+b)(c+d) against (c+y)(x+a)", abcd, binomial_product("Add", "cyxa"), "EXACT_EQUALITY", "b=x, d=y"},
      {"(a+b)(c+d) against (d+y)(b+x)", abcd, binomial_product("Add", "dybx"), "EXACT_EQUALITY", "a=x, c=y"},
      {"(a-b)(c-d) against (c-y)(a-x)", binomial_product("Subtract", "abcd"), binomial_product("Subtract", "cyax"),
       "EXACT_EQUALITY", "b=x, d=y"},
      {"TeX (a+b)(c+d) against (c+y)(a+x)", "tex:(a+b)·(c+d)", "tex:(c+y)·(a+x)", "EXACT_EQUALITY", "b=x, d=y"},
      {"erfcx(a+b) erfcx(c+d) against erfcx(c+y) erfcx(a+x), which no point evaluates",
       binomial_product("Add", "abcd", "erfcx"), binomial_product("Add", "cyax", "erfcx"), "EXACT_EQUALITY",
       "b=x, d=y"},
      // Paired as before: the walks' orders are the forms'.
      {"(a+b)(c+d) against (p+q)(r+s)", abcd, binomial_product("Add", "pqrs"), "EXACT_EQUALITY",
       "a=p, b=q, c=r, d=s", false},
      {"(a+b)(c+d) against (a+b)(c+z)", abcd, binomial_product("Add", "abcz"), "EXACT_EQUALITY", "d=z"},
      {"a - b against rate_b - rate_a", "tex:a - b", binary_ir("Subtract", var_ir("rate_b"), var_ir("rate_a")),
       "EXACT_EQUALITY", "a=rate_b, b=rate_a"},
      // Equal hashes, and no pairing reads one side as the other.
      {"x - y against y - x", "tex:x - y", "tex:y - x", "DIVERGED", ""},
      {"(a+b)(c-d) against (c+y)(a-x)", binary_ir("Multiply", binary_ir("Add", var_ir("a"), var_ir("b")),
                                                   binary_ir("Subtract", var_ir("c"), var_ir("d"))),
       binary_ir("Multiply", binary_ir("Add", var_ir("c"), var_ir("y")),
                 binary_ir("Subtract", var_ir("a"), var_ir("x"))),
       "DIVERGED", "b=x, d=y"},
      {"TeX (a+b)^2 (c+d) against (c+y)^2 (a+x)", "tex:(a+b)^{2}·(c+d)", "tex:(c+y)^{2}·(a+x)", "DIVERGED",
       "b=y, d=x"},
  };
  for (const PairingRow& row : rows) {
    SCOPED_TRACE(row.why);
    const std::string text = verdict_text(row.theory, row.implementation);
    ASSERT_TRUE(text.starts_with("{")) << text;
    const quorlin::json::Value result = quorlin::json::parse(text);
    EXPECT_EQ(*result.get("theory_hash"), *result.get("implementation_hash"));
    EXPECT_EQ(status_in(text), row.status);
    const std::string paired = row.paired;
    const std::string assumptions =
        paired.empty() ? "[]" : "[" + quorlin::json::quote("FREE_NAMES_PAIRED_BY_ORDER: " + paired) + "]";
    EXPECT_NE(text.find(R"("assumptions":)" + assumptions + R"(,"diagnostics":[],)"), std::string::npos) << text;
    // The order the operands of a product or a sum were written in does not
    // change the pairing: the forms sort them.
    if (row.swapped_alike && !row.theory.starts_with("tex:") && !row.implementation.starts_with("tex:")) {
      const quorlin::json::Value implementation = quorlin::json::parse(row.implementation);
      if (implementation.get("op")->as_string() == "Multiply") {
        const quorlin::json::Array& factors = implementation.get("args")->as_array();
        const std::string swapped =
            R"({"op":"Multiply","args":[)" + quorlin::json::to_compact(factors[1]) + "," +
            quorlin::json::to_compact(factors[0]) + "]}";
        const std::string swapped_text = verdict_text(row.theory, swapped);
        EXPECT_EQ(status_in(swapped_text), row.status);
        EXPECT_NE(swapped_text.find(R"("assumptions":)" + assumptions), std::string::npos) << swapped_text;
      }
    }
  }
  // A pair its walks already paired alike is answered byte for byte as
  // before.
  EXPECT_EQ(verdict_text("tex:(a+b)·(c+d)", "tex:(a+b)·(c+z)"),
            R"j({"schema_version":"1.0","status":"EXACT_EQUALITY","relation":"EXACT_EQUALITY",)j"
            R"j("theory_hash":"204039a8a19dbae25807a97de7d4628ce26aea3bbc0fe653a13eac4624f69ce8",)j"
            R"j("implementation_hash":"204039a8a19dbae25807a97de7d4628ce26aea3bbc0fe653a13eac4624f69ce8",)j"
            R"j("theory":{"schema_version":"1.0","ir":{"args":[{"args":[{"name":"a","op":"FreeVariable"},)j"
            R"j({"name":"b","op":"FreeVariable"}],"op":"Add"},{"args":[{"name":"c","op":"FreeVariable"},)j"
            R"j({"name":"d","op":"FreeVariable"}],"op":"Add"}],"op":"Multiply"},)j"
            R"j("semantic_hash":"204039a8a19dbae25807a97de7d4628ce26aea3bbc0fe653a13eac4624f69ce8"},)j"
            R"j("implementation":{"schema_version":"1.0","ir":{"args":[{"args":[{"name":"a",)j"
            R"j("op":"FreeVariable"},{"name":"b","op":"FreeVariable"}],"op":"Add"},{"args":[{)j"
            R"j("name":"c","op":"FreeVariable"},{"name":"z","op":"FreeVariable"}],"op":"Add"}],)j"
            R"j("op":"Multiply"},"semantic_hash":"204039a8a19dbae25807a97de7d4628ce26aea3bbc0fe653a13eac4624f69ce8"},)j"
            R"j("assumptions":["FREE_NAMES_PAIRED_BY_ORDER: d=z"],"diagnostics":[],"evidence":[{)j"
            R"j("kernel_verified":false,"kind":"NATIVE_SEMANTIC_COMPARISON","level":"FORMALLY_DERIVED"}],)j"
            R"j("error":null,"range":null,"provenance":null,"debugger":null,"reconstruction":null,)j"
            R"j("tex":"\\left(a+b\\right)·\\left(c+z\\right)"})j");
}
