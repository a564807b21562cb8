// The kernel road through the C interface: envelope checks and failure texts,
// and the kernel's own SEMANTIC_DIFF.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "digest/digest.h"
#include "kernel_harness.h"
#include "result_harness.h"
#include "quorlin.h"

namespace {

using quorlin::testing::kUnsupportedOperation;
using quorlin::testing::expect_outcome;
using quorlin::testing::refused;
using quorlin::testing::run_kernel;

struct EnvelopeCase {
  const char* request;
  std::string error;
};

TEST(KernelEnvelope, RefusedRequestsStoreTheirTexts) {
  const EnvelopeCase cases[] = {
      {"{", "INVALID_JSON: EOF while parsing an object at line 1 column 1"},
      {"", "INVALID_JSON: EOF while parsing a value at line 1 column 0"},
      {"[]", refused("kernel request missing kernel")},
      {"\"B\"", refused("kernel request missing kernel")},
      {"null", refused("kernel request missing kernel")},
      {R"({"schema_version":"2.0"})", refused("KERNEL_SCHEMA_VERSION_UNSUPPORTED")},
      {R"({"schema_version":"1.0 ","kernel":"B","operation":"EQUAL"})", refused("KERNEL_SCHEMA_VERSION_UNSUPPORTED")},
      {R"({"kernel":"A"})", refused("kernel request missing operation")},
      {R"({"kernel":7})", refused("kernel request missing operation")},
      {R"({"operation":"EQUAL"})", refused("kernel request missing kernel")},
      {R"({"kernel":7,"operation":"LOGIC"})", kUnsupportedOperation},
      {R"({"kernel":"b","operation":"EQUAL"})", kUnsupportedOperation},
      {R"({"kernel":"AB","operation":"EQUAL"})", kUnsupportedOperation},
      {R"({"kernel":"G","operation":"EQUAL"})", kUnsupportedOperation},
      {R"({"kernel":"B","operation":"equal"})", kUnsupportedOperation},
      {R"({"kernel":"B","operation":"EQUAL "})", kUnsupportedOperation},
      {R"({"kernel":"A","operation":"EQUAL"})", kUnsupportedOperation},
      {R"({"kernel":"B","operation":5})", kUnsupportedOperation},
  };
  for (const EnvelopeCase& c : cases) expect_outcome(c.request, "", c.error, c.request);
}

TEST(KernelEnvelope, ArgumentTextMustBeUtf8) {
  EXPECT_EQ(run_kernel(nullptr).error, "QZ_STATUS_INVALID_ARGUMENT");
  EXPECT_EQ(run_kernel("{\"kernel\":\"\xff\"}").error, "QZ_STATUS_INVALID_ARGUMENT");
}

TEST(KernelEnvelope, NullContextStillReturnsNull) {
  EXPECT_EQ(qz_kernel_execute_json(nullptr, "{"), nullptr);
  EXPECT_EQ(qz_kernel_execute_json(nullptr, nullptr), nullptr);
}

TEST(Context, LastErrorIsKeptUntilTheNextFailure) {
  QZ_Context* context = qz_context_create();
  char* fresh = qz_context_last_error(context);
  ASSERT_NE(fresh, nullptr);
  EXPECT_STREQ(fresh, "");
  qz_string_free(fresh);
  EXPECT_EQ(qz_kernel_execute_json(context, "x"), nullptr);
  EXPECT_EQ(qz_kernel_execute_json(context, "[]"), nullptr);
  char* error = qz_context_last_error(context);
  EXPECT_STREQ(error, refused("kernel request missing kernel").c_str());
  qz_string_free(error);
  EXPECT_EQ(qz_context_last_error(nullptr), nullptr);
  qz_context_free(context);
  qz_context_free(nullptr);
  qz_string_free(nullptr);
}

}  // namespace

#include "kernel/operation_table.h"

namespace {

using quorlin::testing::expect_kernel;
using quorlin::testing::kernel_request;
using quorlin::testing::kernel_response;
using quorlin::testing::KernelCase;
using quorlin::testing::KernelOutcome;
using quorlin::testing::read_source_file;

// The operations this build serves. The table of docs/kernel-operations.md
// names the same ones; every other operation is refused.
const std::set<std::string> kServedOperations = {
    "ANTI_UNIFY", "APPROXIMATION_FAMILY", "APPROXIMATION_PROOF", "ASSEMBLE_PROJECT_VERIFICATION",
    "ASSEMBLE_PROVENANCE", "AUDIT_BUNDLE", "BITVECTOR", "BUILD_DATA_LINEAGE", "BUILD_ERROR_ANALYSIS",
    "CACHE_VERIFY", "CANONICALIZE", "COMPARE_DATASET_SCHEMAS", "COMPOSE_ABSOLUTE_ERRORS",
    "COMPOSE_ERROR_COMPONENTS", "COVERAGE_BLOCKER", "DEBUG_PROJECT", "EGRAPH", "EQUAL",
    "EVALUATE_ERROR_BUDGET", "GENERALIZE", "INTERVAL", "LABELED_DATA", "LEGACY_CORE", "LEGACY_EQUALITY",
    "LEGACY_EXPRESSION", "LEGACY_IEEE754", "LEGACY_INTERVAL",
    "LEGACY_KNOWLEDGE", "LEGACY_MATH_SEMANTICS", "LEGACY_NUMERIC_TYPES", "LEGACY_PROBABILITY",
    "LEGACY_SYNTHESIS", "LEGACY_TRANSFORMATIONS", "LOCALIZE", "LOGIC", "ORIGIN_SET", "PARALLEL_ANALYZE",
    "PLAN_GENERATION", "PROJECT_AUDIT_BUNDLE", "PROPAGATE_ERROR_GRAPH", "PROVIDER_EXECUTION",
    "PROVIDER_MATCH", "QUERY_FACTS", "QUOTIENT_NORMALIZE", "RECONSTRUCT", "RELATION_GRAPH",
    "RENDER_TEX", "REPRESENTATION", "RESOLVE_CONFIGURATION", "SCIENTIFIC_FOUNDATIONS", "SELECT_MINIMAL_REPRODUCER", "SEMANTIC_DIFF", "SEMANTIC_HASH",
    "STRUCTURAL_ISOMORPHISM", "STRUCTURE_CLOSURE", "SUBSTITUTE", "SUPPORTS_STRUCTURE",
    "TYPED_UNIFY", "UNITS",
};

// Whether a bare request naming the operation under the letter is served: a
// served operation answers or refuses its missing members; one not served is
// refused exactly like an unknown operation.
bool served(char kernel, std::string_view operation) {
  KernelOutcome outcome = run_kernel(kernel_request(std::string(1, kernel), operation, "").c_str());
  return !outcome.response.empty() || outcome.error != kUnsupportedOperation;
}

TEST(KernelTable, ServesExactlyTheListedOperationsEachUnderItsOwnLetter) {
  std::set<std::string> served_operations;
  for (const auto& entry : quorlin::kernel::operation_table()) {
    if (!served(entry.kernel, entry.name)) continue;
    served_operations.insert(std::string(entry.name));
    for (char other = 'A'; other <= 'F'; ++other) {
      if (other == entry.kernel) continue;
      EXPECT_FALSE(served(other, entry.name)) << other << " " << entry.name;
    }
  }
  EXPECT_EQ(served_operations, kServedOperations);
  // Every operation a module provides is served under the letter it gives.
  for (const auto& row : quorlin::kernel::module_operations()) {
    EXPECT_TRUE(served(row.kernel, row.name)) << row.kernel << " " << row.name;
  }
}

// The rows of the table of kernel operations, in the section "The
// operations" of docs/kernel-operations.md:
// "| letter | NAME | what it does | `file` |".
struct OperationRow {
  std::string kernel;
  std::string name;
  std::string what;  // what it does; (by "action") when the request picks one of several
  std::string file;
};

std::string operations_section() {
  const std::string page = read_source_file("docs/kernel-operations.md");
  const std::size_t start = page.find("\n## The operations\n");
  if (start == std::string::npos) return "";
  return page.substr(start, page.find("\n## ", start + 1) - start);
}

std::vector<OperationRow> operation_rows(const std::string& section) {
  static const std::regex row(R"(\| ([A-Z]) \| ([A-Z][A-Z0-9_]*) \| ([^|]+) \| `([^`]+)` \|)");
  std::vector<OperationRow> rows;
  std::istringstream lines(section);
  std::smatch match;
  for (std::string line; std::getline(lines, line);) {
    if (std::regex_match(line, match, row)) {
      rows.push_back({match[1].str(), match[2].str(), match[3].str(), match[4].str()});
    }
  }
  return rows;
}

TEST(KernelTable, DocumentedTableGivesEveryOperationItsLetterAndRequestFile) {
  const std::string section = operations_section();
  ASSERT_FALSE(section.empty()) << "docs/kernel-operations.md has no section \"The operations\"";
  std::set<std::string> table_rows;
  for (const auto& entry : quorlin::kernel::operation_table()) {
    table_rows.insert(std::string(1, entry.kernel) + " " + std::string(entry.name));
  }
  std::set<std::string> documented_rows;
  std::set<std::string> named;
  for (const OperationRow& row : operation_rows(section)) {
    EXPECT_TRUE(documented_rows.insert(row.kernel + " " + row.name).second) << "listed twice: " << row.name;
    named.insert(row.name);
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(QUORLIN_SOURCE_DIR) / row.file))
        << row.name << ": " << row.file;
  }
  EXPECT_EQ(documented_rows, table_rows);
  EXPECT_EQ(named, kServedOperations);
  // A request may name 59 operations, and the page says how many.
  EXPECT_EQ(quorlin::kernel::operation_table().size(), 59u);
  EXPECT_NE(section.find("The kernel serves 59 operations"), std::string::npos);
}

// README.md lists every operation under its letter, linked to its entry on
// the page: "| letter | [NAME](docs/kernel-operations.md#name) | what it does |",
// and the page has the entry, a heading "### NAME". What it does is said in
// one wording: the README's and the page's tables say the same, and the
// entry opens with it ("What it does. Served under ...").
TEST(KernelTable, ReadmeTableLinksEveryOperationToItsEntry) {
  static const std::regex row(R"(\| ([A-Z]) \| \[([A-Z][A-Z0-9_]*)\]\(docs/kernel-operations\.md#([a-z0-9_]+)\) \| ([^|]+) \|)");
  const std::string page = read_source_file("docs/kernel-operations.md");
  std::set<std::string> table_rows;
  for (const auto& entry : quorlin::kernel::operation_table()) {
    table_rows.insert(std::string(1, entry.kernel) + " " + std::string(entry.name));
  }
  std::map<std::string, std::string> summaries;
  for (const OperationRow& documented : operation_rows(operations_section())) {
    summaries[documented.name] = documented.what;
    SCOPED_TRACE(documented.name);
    const std::string heading = "\n### " + documented.name + "\n\n";
    const std::size_t entry = page.find(heading);
    if (entry == std::string::npos) continue;
    // The entry's first paragraph, its lines joined.
    const std::size_t start = entry + heading.size();
    std::string opening = page.substr(start, page.find("\n\n", start) - start);
    std::replace(opening.begin(), opening.end(), '\n', ' ');
    std::string what = documented.what;
    what[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(what[0])));
    EXPECT_TRUE(opening.starts_with(what + ". Served under \"" + documented.kernel + "\"")) << opening;
  }
  std::set<std::string> readme_rows;
  std::istringstream lines(read_source_file("README.md"));
  std::smatch match;
  for (std::string line; std::getline(lines, line);) {
    if (!std::regex_match(line, match, row)) continue;
    std::string anchor = match[2].str();
    std::transform(anchor.begin(), anchor.end(), anchor.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_EQ(match[3].str(), anchor) << line;
    EXPECT_NE(page.find("\n### " + match[2].str() + "\n"), std::string::npos) << "no entry for " << match[2].str();
    EXPECT_EQ(match[4].str(), summaries[match[2].str()]) << "the README words " << match[2].str() << " otherwise";
    readme_rows.insert(match[1].str() + " " + match[2].str());
  }
  EXPECT_EQ(readme_rows, table_rows);
}

// The table marks the operations that read "action": each of the others
// takes a request without one, answering it or naming another missing
// member, and each marked one refuses a request without one.
TEST(KernelTable, DocumentedTableMarksEveryOperationThatReadsAnAction) {
  const std::vector<OperationRow> rows = operation_rows(operations_section());
  ASSERT_EQ(rows.size(), 59u);
  std::size_t marked = 0;
  for (const OperationRow& row : rows) {
    SCOPED_TRACE(row.name);
    const KernelOutcome outcome = run_kernel(kernel_request(row.kernel, row.name, "").c_str());
    std::string error = outcome.error;
    std::transform(error.begin(), error.end(), error.begin(), [](unsigned char c) { return std::tolower(c); });
    if (row.what.find("(by \"action\"") != std::string::npos) {
      ++marked;
      EXPECT_EQ(outcome.response, "") << "answered without an action";
    } else {
      EXPECT_EQ(error.find("action"), std::string::npos) << outcome.error;
    }
  }
  EXPECT_GE(marked, 20u);
}

// The kernel fuzzer's dictionary names every operation, so new operations
// are reached by the fuzzer from its first run.
TEST(KernelTable, FuzzDictionaryNamesEveryOperation) {
  const std::string dictionary = read_source_file("fuzz/kernel_request.dict");
  for (const auto& entry : quorlin::kernel::operation_table()) {
    EXPECT_NE(dictionary.find("\"\\\"" + std::string(entry.name) + "\\\"\"\n"), std::string::npos) << entry.name;
  }
}

// A whole request text, and the result's compact text or the last error.
struct RequestCase {
  const char* request;
  const char* result;
  std::string error;
};

// The envelope echoes kernel and operation; its version is always 1.0.
void check(const RequestCase& c) {
  std::string request(c.request);
  std::string operation = request.substr(request.find("\"operation\":\"") + 13);
  operation = operation.substr(0, operation.find('"'));
  expect_outcome(request, *c.result ? kernel_response("B", operation, c.result) : "", c.error, request);
}

TEST(CanonicalOperations, AnswerWithCanonicalFormsHashesEqualityAndTex) {
  const std::string x = R"({"op":"FreeVariable","name":"x"})";
  const RequestCase cases[] = {
      {R"({"kernel":"B","operation":"CANONICALIZE","expression":3})", "3", ""},
      {R"({"kernel":"B","operation":"CANONICALIZE","expression":2.0})", "2", ""},
      {R"({"kernel":"B","operation":"CANONICALIZE","expression":null})", "null", ""},
      {R"({"schema_version":"1.0","kernel":"B","operation":"CANONICALIZE","expression":{"op":"Add","args":[{"op":"FreeVariable","name":"y"},{"op":"FreeVariable","name":"x","line":4}]}})",
       R"({"args":[{"name":"_v0","op":"FreeVariable"},{"name":"_v1","op":"FreeVariable"}],"op":"Add"})", ""},
      {R"({"kernel":"B","operation":"EQUAL","left":null,"right":null})", R"({"equal":true})", ""},
      {R"({"kernel":"B","operation":"EQUAL","left":{"op":"FreeVariable","name":"x"},"right":{"op":"FreeVariable","name":"y"}})",
       R"({"equal":true})", ""},
      {R"({"kernel":"B","operation":"EQUAL","left":1,"right":{"op":"Constant","value":1}})", R"({"equal":false})", ""},
      // The request's version may be of any non-string type, or absent.
      {R"({"schema_version":2,"kernel":"B","operation":"EQUAL","left":1,"right":1})", R"({"equal":true})", ""},
      {R"({"kernel":"B","operation":"RENDER_TEX","expression":{"op":"Sqrt","args":[{"op":"FreeVariable","name":"x"}]}})",
       R"({"tex":"\\sqrt{x}"})", ""},
      {R"({"kernel":"B","operation":"SEMANTIC_HASH","expression":{"op":"FreeVariable","name":"q"}})",
       R"({"semantic_hash":"97b3376ce5999b7575704659069a6c83d34a837209cc8a54e261b3da277a390d"})", ""},
      {R"({"kernel":"B","operation":"EQUAL","right":1})", "", refused("kernel request missing left")},
      {R"({"kernel":"B","operation":"EQUAL"})", "", refused("kernel request missing left")},
      {R"({"kernel":"B","operation":"EQUAL","left":1})", "", refused("kernel request missing right")},
      {R"({"kernel":"B","operation":"CANONICALIZE"})", "", refused("kernel request missing expression")},
      {R"({"kernel":"B","operation":"SEMANTIC_HASH","left":1})", "", refused("kernel request missing expression")},
      {R"({"kernel":"B","operation":"RENDER_TEX"})", "", refused("kernel request missing expression")},
  };
  for (const RequestCase& c : cases) check(c);
  // The hash above is the digest of the canonical text of one free variable.
  EXPECT_EQ(quorlin::digest::sha256_hex(R"({"name":"_v0","op":"FreeVariable"})"),
            "97b3376ce5999b7575704659069a6c83d34a837209cc8a54e261b3da277a390d");
}

// What qz_formula_from_json and qz_verify_pair make of a pair of IR texts:
// "EXACT_EQUALITY", another status word, or the refusal.
std::string verified(QZ_Context* context, const std::string& left, const std::string& right) {
  quorlin::testing::Formula first(qz_formula_from_json(context, left.c_str()));
  quorlin::testing::Formula second(qz_formula_from_json(context, right.c_str()));
  if (!first || !second) return "refused: " + quorlin::testing::last_error(context);
  quorlin::testing::Result result(qz_verify_pair(context, first.get(), second.get()));
  return qz_result_status(result.get()) == QZ_STATUS_EXACT_EQUALITY ? "EXACT_EQUALITY" : "NOT_EXACT";
}

// The TeX a verification of the formula against itself shows.
std::string verified_tex(QZ_Context* context, const std::string& ir) {
  quorlin::testing::Formula formula(qz_formula_from_json(context, ir.c_str()));
  quorlin::testing::Result result(qz_verify_pair(context, formula.get(), formula.get()));
  return quorlin::json::parse(quorlin::testing::take(qz_result_to_json(result.get()))).get("tex")->as_string();
}

// Kernel requests read a Constant's integer beyond 64 bits as the integer
// written, as qz_formula_from_json does: COMPARE_EXACT calls two sides an
// exact match exactly when qz_verify_pair calls them EXACT_EQUALITY, and
// RENDER_TEX writes what the verification's "tex" writes. A literal text
// that names another number than the integer written is refused on both
// roads.
TEST(KernelRequests, IntegersBeyondSixtyFourBitsAreReadAsWritten) {
  struct Row {
    std::string left;   // the value of a Constant, as written
    std::string right;
    bool exact;
  };
  const std::string wide = "18446744073709551617";
  const Row rows[] = {
      {wide, "18446744073709551616", false},
      {"18446744073709551616", wide, false},
      {wide, wide, true},
      {"-9223372036854775809", "-9223372036854775808", false},
      {"100000000000000000001", "100000000000000000000", false},
      {"100000000000000000001", "100000000000000000001", true},
      // The same double, written as two integers.
      {"18446744073709552000", "18446744073709551616", false},
      // The same integer with its text written out, or beside its double.
      {wide + R"(,"literal_text":")" + wide + R"(")", wide, true},
      {R"(1.8446744073709552e19,"literal_text":")" + wide + R"(")", wide, true},
      {"18446744073709551615", "18446744073709551615", true},
  };
  const auto constant = [](const std::string& value) { return R"({"op":"Constant","value":)" + value + "}"; };
  const auto power = [&](const std::string& exponent) {
    return R"({"op":"Power","args":[{"op":"Constant","value":-1},)" + constant(exponent) + "]}";
  };
  quorlin::testing::Context context(qz_context_create());
  for (const Row& row : rows) {
    const std::string label = row.left + " against " + row.right;
    const std::string left = power(row.left);
    const std::string right = power(row.right);
    const quorlin::json::Value compared = quorlin::testing::kernel_result(
        "F", "LEGACY_EXPRESSION",
        R"("action":"COMPARE_EXACT","left":{"outputs":)" + left + R"(},"right":{"outputs":)" + right + "}");
    EXPECT_EQ(compared.get("match")->as_bool(), row.exact) << label;
    EXPECT_EQ(compared.get("status")->as_string(), row.exact ? "EXACT_CANONICAL_MATCH" : "NO_ALLOWED_APPROXIMATION_FOUND")
        << label;
    // No answer shows one form while calling it different from itself.
    EXPECT_EQ(*compared.get("human")->get("canonical_expression") ==
                  *compared.get("implementation")->get("canonical_expression"),
              row.exact)
        << label;
    EXPECT_EQ(verified(context.get(), left, right), row.exact ? "EXACT_EQUALITY" : "NOT_EXACT") << label;
    for (const std::string& ir : {constant(row.left), constant(row.right)}) {
      EXPECT_EQ(quorlin::testing::kernel_result("B", "RENDER_TEX", R"("expression":)" + ir).get("tex")->as_string(),
                verified_tex(context.get(), ir))
          << ir;
    }
  }
  EXPECT_EQ(quorlin::testing::result_or_error("B", "RENDER_TEX", R"("expression":)" + constant(wide)),
            R"({"tex":"18446744073709551617"})");

  // A literal text that names another integer than the one written.
  for (const std::string& value : {wide + R"(,"literal_text":"18446744073709551616")",
                                   std::string(R"(18446744073709552000,"literal_text":"18446744073709551616")")}) {
    EXPECT_EQ(verified(context.get(), constant(value), constant(value)), "refused: QZ_STATUS_INVALID_JSON") << value;
    EXPECT_EQ(quorlin::testing::result_or_error("B", "RENDER_TEX", R"("expression":)" + constant(value)),
              refused("INVALID_LITERAL_TEXT: a Constant's literal_text must be a number text whose nearest double "
                      "is its value"))
        << value;
  }
}

// The canonical form carries a Constant's integer beyond 64 bits as written,
// beside the double nearest it, so every word that compares or hashes forms
// tells 2^64 + 1 from 2^64 and finds the same wide Constant on both sides
// alike; a literal text that writes the value's own number (as a TeX reader
// keeps "2" or "0.1") is still dropped.
TEST(KernelRequests, CanonicalFormsCarryIntegersBeyondSixtyFourBits) {
  const std::string wide = R"({"op":"Constant","value":18446744073709551617})";
  const std::string wide_text = R"({"literal_text":"18446744073709551617","op":"Constant","value":1.8446744073709552e19})";
  const std::string power = R"({"op":"Constant","value":18446744073709551616})";
  const std::string two_text = R"({"literal_text":"2","op":"Constant","value":2})";
  const std::string two = R"({"op":"Constant","value":2})";
  const std::string wide_form = R"({"literal_text":"18446744073709551617","op":"Constant","value":1.8446744073709552e+19})";
  const std::string power_form = R"({"op":"Constant","value":1.8446744073709552e+19})";
  // 2^63 and 2^63 - 1, both beside the double 2^63, which canonical form
  // writes as the integer 2^63 - 1.
  const std::string two_63 = R"({"op":"Constant","value":9.223372036854776e+18,"literal_text":"9223372036854775808"})";
  const std::string below_two_63 =
      R"({"op":"Constant","value":9.223372036854776e+18,"literal_text":"9223372036854775807"})";
  const auto pair = [](const std::string& left, const std::string& right) {
    return R"("left":)" + left + R"(,"right":)" + right;
  };
  const auto unify = [](const std::string& pattern, const std::string& candidate) {
    return R"("pattern":)" + pattern + R"(,"candidate":)" + candidate;
  };
  const auto match = [](const std::string& pattern, const std::string& value) {
    return R"("action":"PATTERN_MATCH","pattern":)" + pattern + R"(,"value":)" + value;
  };
  const auto rewrite = [&](const std::string& left, const std::string& right) {
    return R"("action":"BOUNDED_REWRITE","catalog":[],)" + pair(left, right);
  };
  const auto graph = [](const std::string& left, const std::string& right) {
    return R"("values":[)" + left + "," + right + R"(],"queries":[[0,1]])";
  };
  struct Row {
    std::string operation;
    std::string members;
    std::string answer_member;  // empty: the whole result
    std::string answer;         // compact text
  };
  const Row rows[] = {
      {"EQUAL", pair(wide, power), "equal", "false"},
      {"EQUAL", pair(power, wide), "equal", "false"},
      {"EQUAL", pair(wide, wide), "equal", "true"},
      {"EQUAL", pair(wide, wide_text), "equal", "true"},
      {"EQUAL", pair(two_text, two), "equal", "true"},
      {"EQUAL", pair(R"({"op":"Constant","value":-9223372036854775809})", R"({"op":"Constant","value":-9223372036854775808})"),
       "equal", "false"},
      {"CANONICALIZE", R"("expression":)" + wide, "", wide_form},
      {"CANONICALIZE", R"("expression":)" + wide_text, "", wide_form},
      {"CANONICALIZE", R"("expression":)" + power, "", power_form},
      {"CANONICALIZE", R"("expression":)" + two_text, "", two},
      {"CANONICALIZE", R"("expression":{"literal_text":"0.1","op":"Constant","value":0.1})", "",
       R"({"op":"Constant","value":0.1})"},
      {"QUOTIENT_NORMALIZE", R"("expression":)" + wide, "representative", wide_form},
      {"QUOTIENT_NORMALIZE", R"("expression":)" + two_text, "representative", two},
      {"STRUCTURAL_ISOMORPHISM", pair(wide, power), "status", R"("NOT_STRUCTURALLY_ISOMORPHIC")"},
      {"STRUCTURAL_ISOMORPHISM", pair(wide, wide_text), "status", R"("STRUCTURALLY_IDENTICAL")"},
      {"STRUCTURAL_ISOMORPHISM", pair(two_text, two), "status", R"("STRUCTURALLY_ISOMORPHIC")"},
      {"EGRAPH", graph(wide, power), "equivalents", "[false]"},
      {"EGRAPH", graph(wide, wide_text), "equivalents", "[true]"},
      {"EGRAPH", graph(two_text, two), "equivalents", "[true]"},
      // Matchers that look only at the members the pattern names.
      {"TYPED_UNIFY", unify(power, wide), "status", R"("NO_MATCH")"},
      {"TYPED_UNIFY", unify(wide, power), "status", R"("NO_MATCH")"},
      {"TYPED_UNIFY", unify(wide, wide_text), "status", R"("MATCH")"},
      {"TYPED_UNIFY", unify(two, two_text), "status", R"("MATCH")"},
      // A kept integer text read as EQUAL reads it, whichever side holds it.
      {"EQUAL", pair(two_63, below_two_63), "equal", "false"},
      {"EQUAL", pair(below_two_63, two_63), "equal", "false"},
      {"TYPED_UNIFY", unify(two_63, below_two_63), "status", R"("NO_MATCH")"},
      {"TYPED_UNIFY", unify(below_two_63, two_63), "status", R"("NO_MATCH")"},
      {"EQUAL", pair(below_two_63, below_two_63), "equal", "true"},
      {"TYPED_UNIFY", unify(below_two_63, below_two_63), "status", R"("MATCH")"},
      {"EQUAL", pair(two_63, R"({"op":"Constant","value":9223372036854775807})"), "equal", "true"},
      {"TYPED_UNIFY", unify(two_63, R"({"op":"Constant","value":9223372036854775807})"), "status", R"("MATCH")"},
      {"TYPED_UNIFY", unify(R"({"op":"Constant","value":9223372036854775807})", two_63), "status", R"("MATCH")"},
      {"LEGACY_TRANSFORMATIONS", match(power, wide), "match", "false"},
      {"LEGACY_TRANSFORMATIONS", match(wide, wide), "match", "true"},
      {"LEGACY_TRANSFORMATIONS", match(two, two_text), "match", "true"},
      {"LEGACY_TRANSFORMATIONS", rewrite(power, wide), "status", R"("NO_AUTHORIZED_REWRITE_PATH")"},
      {"LEGACY_TRANSFORMATIONS", rewrite(wide, wide), "status", R"("REWRITE_PATH_FOUND")"},
      {"LEGACY_TRANSFORMATIONS", rewrite(two, two_text), "status", R"("REWRITE_PATH_FOUND")"},
  };
  for (const Row& row : rows) {
    const std::string label = row.operation + " " + row.members;
    if (row.answer_member.empty()) {
      EXPECT_EQ(quorlin::testing::result_or_error("B", row.operation, row.members), row.answer) << label;
      continue;
    }
    const quorlin::json::Value result = quorlin::testing::kernel_result("B", row.operation, row.members);
    const quorlin::json::Value* answer = result.get(row.answer_member);
    ASSERT_NE(answer, nullptr) << label;
    EXPECT_EQ(quorlin::json::to_compact(*answer), row.answer) << label;
  }

  // One hash for one integer however its Constant is written, two for two.
  const auto hash = [](const std::string& expression) {
    return quorlin::testing::kernel_result("B", "SEMANTIC_HASH", R"("expression":)" + expression)
        .get("semantic_hash")
        ->as_string();
  };
  EXPECT_EQ(hash(wide), hash(wide_text));
  EXPECT_EQ(hash(wide), quorlin::digest::sha256_hex(wide_form));
  EXPECT_EQ(hash(power), hash(R"({"op":"Constant","value":1.8446744073709552e19})"));
  EXPECT_NE(hash(wide), hash(power));
  EXPECT_EQ(hash(two_text), hash(two));
  EXPECT_EQ(hash(two), quorlin::digest::sha256_hex(two));
}

TEST(SemanticDiff, ChangesBetweenCanonicalForms) {
  const KernelCase cases[] = {
      // Free names take the same canonical spelling; spans are stripped.
      {R"("left":{"op":"FreeVariable","name":"x"},"right":{"op":"FreeVariable","name":"y","source_span":{"line":2}})",
       R"({"changes":[],"status":"SEMANTICALLY_EQUAL"})", ""},
      {R"("left":null,"right":null)", R"({"changes":[],"status":"SEMANTICALLY_EQUAL"})", ""},
      {R"("left":{"op":"Constant","value":1},"right":{"op":"Constant","value":2})",
       R"({"changes":[{"after":2,"before":1,"path":"/value"}],"status":"SEMANTIC_DIVERGENCE"})", ""},
      // A member on one side only; null against absent is still a change.
      {R"("left":{"op":"Constant","value":1,"unit":"m"},"right":{"op":"Constant","value":1})",
       R"({"changes":[{"after":null,"before":"m","path":"/unit"}],"status":"SEMANTIC_DIVERGENCE"})", ""},
      {R"("left":{"op":"Constant","value":1},"right":{"op":"Constant","value":1,"unit":null})",
       R"({"changes":[{"after":null,"before":null,"path":"/unit"}],"status":"SEMANTIC_DIVERGENCE"})", ""},
      // Whole values that are not both objects: one change at the empty path.
      {R"("left":1,"right":2)", R"({"changes":[{"after":2,"before":1,"path":""}],"status":"SEMANTIC_DIVERGENCE"})",
       ""},
      {R"("left":[1,2],"right":[1,3])",
       R"({"changes":[{"after":[1,3],"before":[1,2],"path":""}],"status":"SEMANTIC_DIVERGENCE"})", ""},
      {R"("left":{"op":"Constant"},"right":[1])",
       R"({"changes":[{"after":[1],"before":{"op":"Constant"},"path":""}],"status":"SEMANTIC_DIVERGENCE"})", ""},
      // Lists are not entered: both whole operand lists, in canonical form
      // (names renamed, 2.0 written 2, operands sorted).
      {R"("left":{"op":"Add","args":[{"op":"Constant","value":1},{"op":"FreeVariable","name":"x"}]},)"
       R"("right":{"op":"Add","args":[{"op":"FreeVariable","name":"y"},{"op":"Constant","value":2.0}]})",
       R"({"changes":[{"after":[{"name":"_v0","op":"FreeVariable"},{"op":"Constant","value":2}],)"
       R"("before":[{"name":"_v0","op":"FreeVariable"},{"op":"Constant","value":1}],"path":"/args"}],)"
       R"("status":"SEMANTIC_DIVERGENCE"})",
       ""},
      {R"("left":{"op":"Add","args":[{"op":"FreeVariable","name":"x"}]},)"
       R"("right":{"op":"Multiply","args":[{"op":"FreeVariable","name":"x"}]})",
       R"({"changes":[{"after":"Multiply","before":"Add","path":"/op"}],"status":"SEMANTIC_DIVERGENCE"})", ""},
      // An object against a scalar at one key.
      {R"("left":{"op":"F","value":{"a":1}},"right":{"op":"F","value":3})",
       R"({"changes":[{"after":3,"before":{"a":1},"path":"/value"}],"status":"SEMANTIC_DIVERGENCE"})", ""},
      // Depth first, keys of both sides in ascending order; keys go into
      // paths unescaped.
      {R"("left":{"op":"F","b":3,"a":{"y":2,"x":1},"p/q":"s"},"right":{"op":"F","p/q":[1],"b":4,"a":{"z":true,"x":2}})",
       R"({"changes":[{"after":2,"before":1,"path":"/a/x"},{"after":null,"before":2,"path":"/a/y"},)"
       R"({"after":true,"before":null,"path":"/a/z"},{"after":4,"before":3,"path":"/b"},)"
       R"({"after":[1],"before":"s","path":"/p/q"}],"status":"SEMANTIC_DIVERGENCE"})",
       ""},
      // Bound names in their canonical spelling.
      {R"("left":{"op":"FiniteSum","bound_index":"i","body":{"op":"Multiply","args":[{"op":"Constant","value":2},)"
       R"({"op":"BoundVariable","name":"i"}]}},"right":{"op":"FiniteSum","bound_index":"j","body":{"op":"Multiply",)"
       R"("args":[{"op":"BoundVariable","name":"j"},{"op":"Constant","value":3}]}})",
       R"({"changes":[{"after":[{"name":"_b0","op":"BoundVariable"},{"op":"Constant","value":3}],)"
       R"("before":[{"name":"_b0","op":"BoundVariable"},{"op":"Constant","value":2}],"path":"/body/args"}],)"
       R"("status":"SEMANTIC_DIVERGENCE"})",
       ""},
      {R"("right":1)", "", refused("kernel request missing left")},
      {"", "", refused("kernel request missing left")},
      {R"("left":1)", "", refused("kernel request missing right")},
  };
  for (const KernelCase& c : cases) expect_kernel("E", "SEMANTIC_DIFF", c);
  // Found only under its own letter.
  EXPECT_EQ(run_kernel(kernel_request("B", "SEMANTIC_DIFF", R"("left":1,"right":1)").c_str()).error,
            kUnsupportedOperation);
}

// An integer beyond 64 bits becomes a Constant of its text only in a
// formula; data a request records, as a provenance environment, is kept as
// given, a node's operands and {"value": n} in "args" included, each number
// written as the number it was read as.
TEST(KernelRequests, IntegersBeyondSixtyFourBitsOutsideFormulasStayData) {
  const quorlin::json::Value result = quorlin::testing::kernel_result(
      "E", "ASSEMBLE_PROVENANCE",
      R"("environment":{"stated":{"value":18446744073709551617},"listed":[18446744073709551617],)"
      R"("node":{"op":"F","args":[{"value":18446744073709551617}]}})");
  const quorlin::json::Value* metadata = result.get("graph")->get("nodes")->as_array().at(0).get("metadata");
  ASSERT_NE(metadata, nullptr);
  EXPECT_EQ(quorlin::json::to_compact(*metadata),
            R"({"listed":[1.8446744073709552e+19],"node":{"args":[{"value":1.8446744073709552e+19}],"op":"F"},)"
            R"("stated":{"value":1.8446744073709552e+19}})");
}

}  // namespace
