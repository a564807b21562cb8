// The formula road through the C interface: formulas, verification, results
// and semantic objects.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "digest/digest.h"
#include "quorlin.h"

namespace {

// Takes ownership of a returned string.
std::string take(char* text) {
  if (!text) return "<NULL>";
  std::string copy(text);
  qz_string_free(text);
  return copy;
}

std::string last_error(const QZ_Context* context) { return take(qz_context_last_error(context)); }

struct ContextDeleter {
  void operator()(QZ_Context* context) const { qz_context_free(context); }
};
struct FormulaDeleter {
  void operator()(QZ_Formula* formula) const { qz_formula_free(formula); }
};
struct ResultDeleter {
  void operator()(QZ_Result* result) const { qz_result_free(result); }
};
using Context = std::unique_ptr<QZ_Context, ContextDeleter>;
using Formula = std::unique_ptr<QZ_Formula, FormulaDeleter>;
using Result = std::unique_ptr<QZ_Result, ResultDeleter>;

constexpr const char* kXPlusY =
    R"({"op":"Add","args":[{"op":"FreeVariable","name":"x"},{"op":"FreeVariable","name":"y"}]})";
constexpr const char* kYPlusX =
    R"({"op":"Add","args":[{"op":"FreeVariable","name":"y"},{"op":"FreeVariable","name":"x"}]})";
constexpr const char* kXMinusY =
    R"({"op":"Subtract","args":[{"op":"FreeVariable","name":"x"},{"op":"FreeVariable","name":"y"}]})";

std::string hash_of_canonical(const std::string& canonical) { return quorlin::sha256_hex(canonical); }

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
      R"("error":null,"range":null,"provenance":null,"debugger":null,"reconstruction":null,"tex":"{y+x}"})";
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
  EXPECT_EQ(take(qz_semantic_object_to_tex(side)), "{x+y}");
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
  EXPECT_NE(json.find(R"("tex":"{x-y}"})"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("evidence":[{"kernel_verified":false,"kind":"NATIVE_SEMANTIC_COMPARISON")"),
            std::string::npos);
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
            R"("error":null,"range":null,"provenance":null,"debugger":null,"reconstruction":null,"tex":"{x+y}"})");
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
  EXPECT_EQ(qz_semantic_object_to_json(nullptr), nullptr);
  EXPECT_EQ(qz_semantic_object_to_tex(nullptr), nullptr);
  qz_result_free(nullptr);
  qz_semantic_object_free(nullptr);
  qz_formula_free(nullptr);
}

TEST(StringResults, NulBytesComeBackEscaped) {
  Context context(qz_context_create());
  // A string constant holding NUL renders verbatim as TeX; the returned text
  // carries the six characters \u0000 in its place.
  Formula formula(qz_formula_from_json(context.get(), R"({"op":"Constant","value":"a\u0000b"})"));
  Result result(qz_verify_pair(context.get(), formula.get(), formula.get()));
  QZ_SemanticObject* side = qz_result_implementation(result.get());
  EXPECT_EQ(take(qz_semantic_object_to_tex(side)), "a\\u0000b");
  qz_semantic_object_free(side);
}

}  // namespace
