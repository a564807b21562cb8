// The depth of a formula: its IR nests at most json::kMaxFormulaDepth levels,
// so that every text the library writes around it reads back (the result, the
// audit bundle, the kernel's audit-bundle requests and responses), and a
// formula one level deeper is refused when it is read, with the export's text.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "api/formula.h"
#include "error/error.h"
#include "json/limits.h"
#include "json/text.h"
#include "kernel_harness.h"
#include "quorlin.h"

namespace quorlin {
namespace {

using testing::ir_of_depth;
using testing::kernel_request;
using testing::last_error;
using testing::refused;
using testing::repeat;
using testing::run_kernel;
using testing::take;

std::string document_of(const std::string& ir) {
  return R"({"schema_version":"1.0","kind":"MATHEMATICAL_IR","payload":)" + ir + "}";
}

// TeX whose IR is `levels` deep: each prefix minus adds a Negate object and
// its "args" array, and a derivative in front adds one level (its object
// around the body) to reach an even depth.
std::string tex_of_depth(std::size_t levels) {
  const bool even = levels % 2 == 0;
  return (even ? "\\frac{d}{dx} " : "") + repeat("-", (levels - 1 - (even ? 1 : 0)) / 2) + "x";
}

// A flat sum of `terms` terms: each Add nests its left operand two levels
// down.
std::string flat_sum(std::size_t terms) { return "x" + repeat("+x", terms - 1); }

const json::Value& member(const json::Value& value, const char* name) {
  const json::Value* found = value.get(name);
  if (found == nullptr) throw std::runtime_error(std::string("missing member ") + name);
  return *found;
}

// A formula verified against itself, read back from every text written
// around it.
void expect_records_read_back(QZ_Formula* formula, const std::string& label) {
  ASSERT_NE(formula, nullptr) << label;
  testing::Result result(qz_verify_pair(nullptr, formula, formula));
  qz_formula_free(formula);
  ASSERT_EQ(qz_result_status(result.get()), QZ_STATUS_EXACT_EQUALITY) << label;

  // The result text: the IR two levels down, at the deepest a formula goes.
  const std::string result_text = take(qz_result_to_json(result.get()));
  json::Value reread = json::parse(result_text);
  const json::Value& ir = member(member(reread, "theory"), "ir");
  EXPECT_EQ(json::nesting_depth(ir), json::kMaxFormulaDepth) << label;
  const std::string ir_text = json::to_compact(ir);

  // The audit-bundle text, three levels.
  testing::Context context(qz_context_create());
  const std::string bundle_text =
      take(qz_result_to_audit_bundle_json(context.get(), result.get(), nullptr, nullptr, nullptr));
  ASSERT_NE(bundle_text, "<NULL>") << label << ": " << last_error(context.get());
  const json::Value bundle = json::parse(bundle_text);

  // The kernel's AUDIT_BUNDLE reads the result text back and answers four
  // levels above the IR, under the same digest.
  const auto sealed = run_kernel(kernel_request("F", "AUDIT_BUNDLE", "\"result\":" + result_text).c_str());
  ASSERT_EQ(sealed.error, "") << label;
  const json::Value response = json::parse(sealed.response);
  EXPECT_EQ(member(member(response, "result"), "payload_hash"), member(bundle, "payload_hash")) << label;

  // A project whose output carries the formula: four levels in the request and
  // in the response.
  const auto project = run_kernel(
      kernel_request("F", "PROJECT_AUDIT_BUNDLE",
                     R"("project":{"outputs":[{"formula":)" + ir_text + R"(,"theory":)" + ir_text + "}]}")
          .c_str());
  ASSERT_EQ(project.error, "") << label;
  const json::Value payload = member(member(json::parse(project.response), "result"), "payload");
  EXPECT_EQ(member(payload, "mathematical_ir").as_array().at(0), ir) << label;
}

TEST(FormulaDepth, TheDeepestFormulasHaveRecordsThatReadBack) {
  const std::size_t deepest = json::kMaxFormulaDepth;
  const std::string ir = ir_of_depth(deepest);
  expect_records_read_back(qz_formula_from_json(nullptr, ir.c_str()), "JSON IR");
  expect_records_read_back(qz_formula_from_json(nullptr, document_of(ir).c_str()), "JSON document");
  expect_records_read_back(qz_formula_from_tex(nullptr, tex_of_depth(deepest).c_str()), "TeX negations");
  expect_records_read_back(qz_formula_from_tex(nullptr, flat_sum(62).c_str()), "TeX sum of 62 terms");
}

TEST(FormulaDepth, OneLevelDeeperIsRefusedWithTheExportText) {
  const std::size_t deeper = json::kMaxFormulaDepth + 1;
  const std::string kTexTooDeep = refused("TeX nesting too deep");
  struct Case {
    std::string label;
    QZ_Formula* (*read)(QZ_Context*, const char*);
    std::string text;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"JSON IR", qz_formula_from_json, ir_of_depth(deeper), "QZ_STATUS_INVALID_JSON"},
      {"JSON document", qz_formula_from_json, document_of(ir_of_depth(deeper)), "QZ_STATUS_INVALID_JSON"},
      {"TeX derivative", qz_formula_from_tex, tex_of_depth(deeper), kTexTooDeep},
      {"TeX negations", qz_formula_from_tex, tex_of_depth(deeper + 1), kTexTooDeep},
      {"TeX sum of 63 terms", qz_formula_from_tex, flat_sum(63), kTexTooDeep},
  };
  for (const Case& c : cases) {
    testing::Context context(qz_context_create());
    QZ_Formula* formula = c.read(context.get(), c.text.c_str());
    EXPECT_EQ(formula, nullptr) << c.label;
    qz_formula_free(formula);
    EXPECT_EQ(last_error(context.get()), c.error) << c.label;
  }

  // The audit exports read as qz_formula_from_json does.
  testing::Context context(qz_context_create());
  EXPECT_EQ(qz_audit_ir_json(context.get(), ir_of_depth(deeper).c_str()), nullptr);
  EXPECT_EQ(last_error(context.get()), "QZ_STATUS_INVALID_JSON");

  // The reader's own refusal, which the export reports by its status name.
  try {
    api::Formula::from_json(ir_of_depth(deeper));
    ADD_FAILURE() << "a formula of " << deeper << " levels was read";
  } catch (const QuorlinError& error) {
    EXPECT_EQ(error.display(), "invalid JSON: formula nests deeper than 123 levels");
  }
}

// The TeX shapes one level shallower than the refused ones are read, so the
// refusals above sit exactly at the bound.
TEST(FormulaDepth, TexJustWithinTheBoundIsRead) {
  for (const std::string& tex : {tex_of_depth(json::kMaxFormulaDepth - 1), tex_of_depth(json::kMaxFormulaDepth)}) {
    testing::Context context(qz_context_create());
    testing::Formula formula(qz_formula_from_tex(context.get(), tex.c_str()));
    EXPECT_NE(formula, nullptr) << tex << ": " << last_error(context.get());
  }
}

}  // namespace
}  // namespace quorlin
