// The legacy weighted-sum kernel through LEGACY_CORE kernel requests: the
// fixed dataflow graph of a legacy IR document (NORMALIZE) and the text audit
// of one implementation's source (AUDIT_DECIDE).
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "kernel_harness.h"

namespace {

using quorlin::testing::budget_refusal;
using quorlin::testing::expect_kernel;
using quorlin::testing::KernelCase;
using quorlin::testing::refused;
using quorlin::testing::repeat;
using quorlin::testing::run_kernel;

void expect_core(const KernelCase& c) { expect_kernel("F", "LEGACY_CORE", c); }

// The four edges every graph carries, whatever its document: the identifiers
// are the kind and the leading digits of SHA-256 over the raw name bytes.
constexpr std::string_view kEdges =
    R"([{"argument_index":0,"argument_role":"lhs","source":"input-1a7b308d8df661ba","target":"op-56ad86cc7ccfe062"},)"
    R"({"argument_index":1,"argument_role":"rhs","source":"input-41a093100bbbb59e","target":"op-56ad86cc7ccfe062"},)"
    R"({"argument_index":0,"argument_role":"input","source":"op-56ad86cc7ccfe062","target":"op-ca15169895b11b1c"},)"
    R"({"argument_role":"output","result_index":0,"source":"op-ca15169895b11b1c","target":"output-f6a214f7a5fcda0c"}])";

std::string graph(std::string_view nodes, std::string_view numeric_model = "AbstractReal") {
  return R"({"algorithm_id":"weighted_sum","edges":)" + std::string(kEdges) + R"(,"nodes":)" + std::string(nodes) +
         R"(,"numeric_model":")" + std::string(numeric_model) +
         R"(","reduction_order":"left_to_right","schema_version":"0.1"})";
}

constexpr std::string_view kEmptyIr = R"("ir":{"values":[],"operations":[]})";

// The text as a JSON string literal; the sources below hold quotes, line
// breaks and tabs.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out + "\"";
}

// An AUDIT_DECIDE request's members over an empty IR.
std::string audit(std::string_view source, std::string_view path = "k.cpp") {
  return R"("action":"AUDIT_DECIDE","source":)" + quoted(source) + R"(,"source_path":)" + quoted(path) + "," +
         std::string(kEmptyIr);
}

std::string finding(std::string_view code, std::string_view message, std::string_view specification,
                    std::string_view implementation, std::string_view source) {
  return R"({"code":")" + std::string(code) + R"(","implementation":")" + std::string(implementation) +
         R"(","message":")" + std::string(message) + R"(","source":")" + std::string(source) +
         R"(","specification":")" + std::string(specification) + "\"}";
}

std::string alias(std::string_view name, std::string_view source) {
  return finding("FORBIDDEN_ALIAS", "Input and output arguments alias", "non-aliasing spans",
                 "quantity and result both use " + std::string(name), source);
}

std::string row_major_unresolved(std::string_view source) {
  return finding("ROW_MAJOR_INDEX_UNRESOLVED", "Required row-major mapping was not found", "r * inputs + i",
                 "unresolved", source);
}

std::string transform_unresolved(std::string_view source) {
  return finding("TRANSFORM_UNRESOLVED", "Required pairwise multiplication was not found",
                 "quantity[...] * factor[i]", "unresolved", source);
}

// The answer of an audit over an empty IR with these findings (a list's
// inside), failed unless there are none.
std::string decision(std::string_view findings, std::string_view graph_text = graph("[]")) {
  const bool pass = findings.empty();
  return R"({"assumptions":["quantity, factor, and result do not overlap","input spans remain alive for the call"],)"
         R"("diagnostics":[)" +
         std::string(findings) + R"(],"proof_level":")" +
         (pass ? "VERIFIED_WITH_CONTRACT_ASSUMPTIONS" : "FAILED") + R"(","semantic_graph":)" +
         std::string(graph_text) + R"(,"status":")" + (pass ? "PASS" : "FAILED") + "\"}";
}

// A correct loop kernel: none of the fourteen patterns fires.
constexpr std::string_view kPassingLoop =
    "void weighted_sum(const double* quantity, const double* factor, double* result,\n"
    "                  int rows, int inputs) {\n"
    "  for (int r = 0; r < rows; ++r) {\n"
    "    double acc = 0.0;\n"
    "    for (int i = 0; i < inputs; ++i) {\n"
    "      acc += quantity[r * inputs + i] * factor[i];\n"
    "    }\n"
    "    result[r] = acc;\n"
    "  }\n"
    "}\n";

// A first line that gives the positive evidence of the loop form, so that
// only the patterns under test fire in what follows.
constexpr std::string_view kLoopBody = "acc += quantity[r * inputs + i] * factor[i];\n";

TEST(LegacyCore, NormalizeCopiesTheNodesInIdOrderBesideTheFixedEdges) {
  const KernelCase cases[] = {
      {R"("action":"NORMALIZE","ir":{"values":[],"operations":[]})", graph("[]"), ""},
      {R"("action":"NORMALIZE","ir":{"values":[{"id":"b"}],"operations":[{"id":"a"},{"op":"x"}]})",
       graph(R"([{"op":"x"},{"id":"a"},{"id":"b"}])"), ""},
      // Nodes without a text id (no id, a number, any non-object) come first
      // in request order; text ids compare byte by byte, a prefix first and
      // upper case before lower; equal ids keep request order; nodes are
      // copied unchanged.
      {R"("action":"NORMALIZE","ir":{"values":[{"id":"ab","n":1},7,{"id":"a"},{"id":2}],)"
       R"("operations":[{"id":"ab","n":2.50},{"id":"B"},{"id":"é"},{"id":"z"},{"id":null,"x":[-0.0,{}]}],"extra":1})",
       graph(R"([7,{"id":2},{"id":null,"x":[-0.0,{}]},{"id":"B"},{"id":"a"},{"id":"ab","n":1},)"
             R"({"id":"ab","n":2.5},{"id":"z"},{"id":"é"}])"),
       ""},
      {R"("action":"NORMALIZE","numeric_model":"IEEE754Float64",)" + std::string(kEmptyIr),
       graph("[]", "IEEE754Float64"), ""},
      {R"("action":"NORMALIZE","numeric_model":3,)" + std::string(kEmptyIr), graph("[]"), ""},
      {R"("action":"NORMALIZE","numeric_model":null,)" + std::string(kEmptyIr), graph("[]"), ""},
  };
  for (const KernelCase& c : cases) expect_core(c);
}

TEST(LegacyCore, NormalizeRefusesAMissingIrThenValuesThenOperations) {
  const KernelCase cases[] = {
      {R"("action":"NORMALIZE")", "", refused("LEGACY_IR_REQUIRED")},
      {R"("action":"NORMALIZE","ir":null)", "", refused("LEGACY_IR_VALUES_REQUIRED")},
      {R"("action":"NORMALIZE","ir":[])", "", refused("LEGACY_IR_VALUES_REQUIRED")},
      {R"("action":"NORMALIZE","ir":{"values":{}})", "", refused("LEGACY_IR_VALUES_REQUIRED")},
      {R"("action":"NORMALIZE","ir":{"operations":{}})", "", refused("LEGACY_IR_VALUES_REQUIRED")},
      {R"("action":"NORMALIZE","ir":{"values":[]})", "", refused("LEGACY_IR_OPERATIONS_REQUIRED")},
      {R"("action":"NORMALIZE","ir":{"values":[],"operations":null})", "", refused("LEGACY_IR_OPERATIONS_REQUIRED")},
      // Actions compare byte for byte; an absent or non-text action is empty.
      {R"("action":"normalize",)" + std::string(kEmptyIr), "", refused("UNSUPPORTED_LEGACY_CORE_ACTION:normalize")},
      {std::string(kEmptyIr), "", refused("UNSUPPORTED_LEGACY_CORE_ACTION:")},
      {R"("action":["NORMALIZE"],)" + std::string(kEmptyIr), "", refused("UNSUPPORTED_LEGACY_CORE_ACTION:")},
  };
  for (const KernelCase& c : cases) expect_core(c);
}

TEST(LegacyCore, AuditPassesOnlyWhenNoPatternFires) {
  const std::string unresolved_at_1 = row_major_unresolved("k.cpp:1") + "," + transform_unresolved("k.cpp:1");
  const KernelCase cases[] = {
      {audit(kPassingLoop), decision(""), ""},
      // Nothing to search: the loop form is not there.
      {audit(""), decision(unresolved_at_1), ""},
      // A kernel on std::inner_product needs no loop form; its initial value
      // must be 0.
      {audit("return std::inner_product(q, q + n, f, 0.0);"), decision(""), ""},
      {audit("x = 1;\nreturn std::inner_product(q, q + n, f,\n1.0);"),
       decision(finding("INITIAL_VALUE_MISMATCH", "Initial value mismatch", "0", "1", "k.cpp:3")), ""},
      // Row 9's test is on the compact text, its locator on the source.
      {audit("return std::inner_product(q, q + n, f, 1 );\nstd::reduce(a, b);"),
       decision(finding("REDUCTION_ORDER_MISMATCH", "Implementation permits reordering", "left_to_right",
                        "implementation_permitted_reordering", "k.cpp:2") +
                "," + finding("INITIAL_VALUE_MISMATCH", "Initial value mismatch", "0", "1", "k.cpp:1")),
       ""},
      // The reordering test runs on the source as given.
      {audit(std::string(kLoopBody) + "std::\nreduce(a, b);"), decision(""), ""},
      // Spacing does not matter to the compact tests, but the locator is
      // searched in the source: spaced, it is not found and the line is 1.
      {audit("\n\nacc += quantity[r * inputs + i] * factor[ r ];"),
       decision(finding("FACTOR_INDEX_MISMATCH", "Factor index mismatch", "factor[i]", "factor[r]", "k.cpp:1") +
                "," + transform_unresolved("k.cpp:3")),
       ""},
      {audit("\n\nacc += quantity[r * inputs + i] * factor[r];"),
       decision(finding("FACTOR_INDEX_MISMATCH", "Factor index mismatch", "factor[i]", "factor[r]", "k.cpp:3") +
                "," + transform_unresolved("k.cpp:3")),
       ""},
      // No-break and ideographic spaces are white space; a zero-width space
      // is not, so it still separates the pattern.
      {audit(std::string(kLoopBody) + "x = factor[\u00a0r\u3000];"),
       decision(finding("FACTOR_INDEX_MISMATCH", "Factor index mismatch", "factor[i]", "factor[r]", "k.cpp:1")), ""},
      {audit(std::string(kLoopBody) + "x = factor[\u200br];"), decision(""), ""},
      {audit(std::string(kLoopBody) + "acc\t=\u2028\u00851.0\r;"),
       decision(finding("INITIAL_VALUE_MISMATCH", "Initial value mismatch", "0", "1", "k.cpp:1")), ""},
      // Without a path every finding's place starts with ":".
      {audit("", ""), decision(row_major_unresolved(":1") + "," + transform_unresolved(":1")), ""},
      {R"("action":"AUDIT_DECIDE","source":"","source_path":7,)" + std::string(kEmptyIr),
       decision(row_major_unresolved(":1") + "," + transform_unresolved(":1")), ""},
      // The graph is NORMALIZE's.
      {R"("action":"AUDIT_DECIDE","source":"","numeric_model":"IEEE754Float64",)"
       R"("ir":{"values":[{"id":"q"}],"operations":[{"id":"m"}]})",
       decision(row_major_unresolved(":1") + "," + transform_unresolved(":1"),
                graph(R"([{"id":"m"},{"id":"q"}])", "IEEE754Float64")),
       ""},
  };
  for (const KernelCase& c : cases) expect_core(c);
}

// Every row of the check table fires once, reported in table order, each at
// the line of its locator's first occurrence; only line feeds end lines.
TEST(LegacyCore, AuditReportsEveryPatternInTableOrderAtItsLocatorsLine) {
  const std::string source =
      "float acc = 1; // a carriage return alone\r ends no line\n"                                  // 1
      "for (p = first; p != first + inputs - 1; ++p) acc += quantity[p] + factor[0];\r\n"          // 2
      "std::reduce(x); return std::inner_product(a, b, c, 1.0);\n"                                 // 3
      "result[i] = acc;\n"                                                                          // 4
      "for (i = 0; i < regions; ++i) {}\n"                                                         // 5
      "for (i = 0; i < inputs - 1; ++i) {}\n"                                                      // 6
      "acc += quantity[r + i] * factor[r];\n"                                                      // 7
      "weighted_sum(v, w, v);\n";                                                                  // 8
  const std::string findings[] = {
      finding("FACTOR_INDEX_MISMATCH", "Factor index mismatch", "factor[i]", "factor[r]", "src/k.cpp:7"),
      finding("ROW_MAJOR_INDEX_MISMATCH", "Row-major index mismatch", "r * inputs + i", "r + i", "src/k.cpp:7"),
      finding("LOOP_BOUND_MISMATCH", "Reduction range excludes final input", "0 <= i < inputs",
              "0 <= i < inputs - 1", "src/k.cpp:2"),
      finding("REDUCTION_DIMENSION_MISMATCH", "Reduction dimension mismatch", "reduce over input",
              "reduce over region", "src/k.cpp:5"),
      finding("INITIAL_VALUE_MISMATCH", "Initial value mismatch", "0", "1", "src/k.cpp:1"),
      finding("TRANSFORM_MISMATCH", "Transform operation mismatch", "multiply", "add", "src/k.cpp:2"),
      finding("OUTPUT_INDEX_MISMATCH", "Output index mismatch", "result[r]", "result[i]", "src/k.cpp:4"),
      finding("REDUCTION_ORDER_MISMATCH", "Implementation permits reordering", "left_to_right",
              "implementation_permitted_reordering", "src/k.cpp:3"),
      finding("INITIAL_VALUE_MISMATCH", "Initial value mismatch", "0", "1", "src/k.cpp:3"),
      finding("ITERATOR_RANGE_MISMATCH", "Iterator range excludes final input", "[first, first + inputs)",
              "[first, first + inputs - 1)", "src/k.cpp:2"),
      finding("NUMERIC_NARROWING", "Implicit precision narrowing", "IEEE754Float64 accumulator",
              "IEEE754Float32 accumulator", "src/k.cpp:1"),
      alias("v", "src/k.cpp:8"),
  };
  std::string expected;
  for (const std::string& f : findings) expected += (expected.empty() ? "" : ",") + f;
  expect_core({audit(source, "src/k.cpp"), decision(expected), ""});
}

// weighted_sum(quantity, factor, result, ...): the first and third arguments,
// reduced to their identifier characters, must differ.
TEST(LegacyCore, AuditFindsCallsWhoseQuantityAndResultAlias) {
  struct AliasCase {
    std::string calls;     // the lines after kLoopBody
    std::string findings;  // a list's inside
  };
  const AliasCase cases[] = {
      {"weighted_sum(buf, w, buf, n);", alias("buf", "k.cpp:2")},
      {"weighted_sum(a, b, c);", ""},
      {"weighted_sum(a, b);", ""},
      // The arguments end at the first ")", so a member call is cut short.
      {"weighted_sum(x.data(), w, x.data());", ""},
      {"weighted_sum(&x[0], w, x);", ""},
      {"weighted_sum(&x[0], w, *&x[0]);", alias("x0", "k.cpp:2")},
      {"weighted_sum(,w,);", alias("", "k.cpp:2")},
      // The call is searched in the source as given.
      {"weighted_sum (buf, w, buf);", ""},
      {"weighted_sum(buf, w, buf", ""},
      // Two aliasing calls, both located at the first call, which itself
      // does not alias; the scan resumes after each ")".
      {"weighted_sum(a, w, b);\nweighted_sum(p, w, p);\nweighted_sum(q.v, w, q.v);",
       alias("p", "k.cpp:2") + "," + alias("qv", "k.cpp:2")},
      {"weighted_sum(f(a), w, a); weighted_sum(a), w, a);", ""},
      // Letters and digits of any script are identifier characters, vowel
      // signs included; white space, symbols and punctuation are not.
      {"weighted_sum(λ_१, w, λ_१);", alias("λ_१", "k.cpp:2")},
      {"weighted_sum(λ१, w, λ२);", ""},
      {"weighted_sum(कि, w, क);", ""},
      {"weighted_sum(a\u00a0b€, w, a\u3000b);", alias("ab", "k.cpp:2")},
      {"weighted_sum(Ⅻ½, w, Ⅻ½);", alias("Ⅻ½", "k.cpp:2")},
  };
  for (const AliasCase& c : cases) expect_core({audit(std::string(kLoopBody) + c.calls), decision(c.findings), ""});
}

TEST(LegacyCore, AuditChecksTheSourceFirstAndTheIrAfterTheFindings) {
  const KernelCase cases[] = {
      {R"("action":"AUDIT_DECIDE")", "", refused("LEGACY_SOURCE_REQUIRED")},
      {R"("action":"AUDIT_DECIDE","source":null,)" + std::string(kEmptyIr), "", refused("LEGACY_SOURCE_REQUIRED")},
      {R"("action":"AUDIT_DECIDE","source":["x"],"ir":5)", "", refused("LEGACY_SOURCE_REQUIRED")},
      // A passing source does not excuse a missing IR.
      {R"("action":"AUDIT_DECIDE","source":)" + quoted(kPassingLoop), "", refused("LEGACY_IR_REQUIRED")},
      {R"("action":"AUDIT_DECIDE","source":"","ir":{"values":1,"operations":[]})", "",
       refused("LEGACY_IR_VALUES_REQUIRED")},
      {R"("action":"AUDIT_DECIDE","source":"","ir":{"values":[]})", "", refused("LEGACY_IR_OPERATIONS_REQUIRED")},
      {R"("action":"audit_decide","source":"",)" + std::string(kEmptyIr), "",
       refused("UNSUPPORTED_LEGACY_CORE_ACTION:audit_decide")},
  };
  for (const KernelCase& c : cases) expect_core(c);
}

// A node as deep as a request may carry fits a NORMALIZE answer; the audit
// answer puts it one level deeper, past what reads back, and is refused.
TEST(LegacyCore, AuditRefusesAnAnswerThatWouldNotReadBack) {
  auto nested = [](std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); };
  auto ir = [&](std::size_t levels) {
    return R"("ir":{"values":[)" + nested(levels) + R"(],"operations":[]})";
  };
  expect_core({R"("action":"NORMALIZE",)" + ir(124), graph("[" + nested(124) + "]"), ""});
  expect_core({R"("action":"AUDIT_DECIDE","source":)" + quoted(kPassingLoop) + "," + ir(123),
               decision("", graph("[" + nested(123) + "]")), ""});
  expect_core({R"("action":"AUDIT_DECIDE","source":)" + quoted(kPassingLoop) + "," + ir(124), "",
               refused("LEGACY_CORE_RESULT_TOO_DEEP")});
}

// Every finding repeats the source path, so many aliasing calls under a long
// path would build far more than the request holds; past the result budget
// the audit is refused.
TEST(LegacyCore, AuditFindingsStayWithinTheResultBudget) {
  const std::string path(100'000, 'p');
  const std::string source = std::string(kLoopBody);
  auto request = [&](std::size_t calls) {
    return audit(source + repeat("weighted_sum(a,w,a);", calls), path);
  };
  const quorlin::testing::KernelOutcome ten = run_kernel(
      quorlin::testing::kernel_request("F", "LEGACY_CORE", request(10)).c_str());
  EXPECT_EQ(ten.error, "");
  EXPECT_NE(ten.response.find(R"("status":"FAILED")"), std::string::npos);
  EXPECT_GT(ten.response.size(), 10 * path.size());
  expect_core({request(40), "", budget_refusal("legacy core audit")});
}

}  // namespace
