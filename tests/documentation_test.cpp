// The documentation, README.md and every page of docs/, checked against the
// library it describes: every example runs and answers as its text says, and
// every link between the pages leads to a file and a heading that exist.
//
// Examples are found by how they are written, not by where they stand, so
// any page or section may hold them and edits elsewhere leave them alone:
//
// - TeX: every line of a fenced block opened with ```tex is one example,
//   written "TEX % EXPECTATION". The formula ends at the first " % " (a
//   space, a percent sign and a space: "\%" is no comment, and a formula
//   needs no comment of its own). EXPECTATION is one of
//     reads                   qz_formula_from_tex answers;
//     reads as OTHER          it does, and qz_verify_pair of it against the
//                             TeX OTHER is EXACT_EQUALITY;
//     against OTHER: STATUS   qz_verify_pair of it against OTHER (JSON IR when
//                             OTHER starts with "{", else TeX) has that status;
//     is IR                   its IR is the JSON value IR;
//     refused: TEXT           it returns NULL and the last error is TEXT, or
//                             "invalid semantic document: " and TEXT.
//   A line without an expectation fails, so every example says what it does.
// - Refused TeX: every row of a table headed
//   "| Written in a paper | Refused with | Write instead | The formula (IR) | `paper_tex` |"
//   holds, each as the first code span of its cell (a bar written "\|"), a formula that
//   qz_formula_from_tex refuses, the last error it leaves (byte for byte), the
//   spelling that reads instead and the JSON IR that spelling reads as. A row
//   whose spelling cell starts with "not expressible" has no spelling; its IR,
//   unless the cell is "—", reads from JSON as itself.
// - include/quorlin.h, TeX: a comment line ` *   "TEX"   EXPECTATION` whose
//   formula is a C string literal ("\\" for a backslash), with the
//   expectations above and C string literals for OTHER and TEXT
//   (`reads as "..."`, `refused: "..."`).
// - Kernel requests: every line outside a ```text block of quoted output
//   that starts with {"kernel", or is one JSON object with a "kernel" member
//   in any place, is a request, and the line after it says
//   `// answers RESULT` (the response's "result" is the JSON value RESULT) or
//   `// refused: TEXT` (the last error is TEXT); no such line follows
//   anything else.
// - README.md, the quick start: the ```c block of the section "Quick start in C"
//   is examples/verify_pair.c, byte for byte, and its ```text block is what
//   the built program prints, each word of which the section's prose names;
//   the ```python block of "Quick start in Python" is examples/verify_pair.py.
//   (The package's own tests run the README's first example, in Python, and
//   compare what it prints with the README's.)
// - README.md, Install: its table of run-time libraries lists exactly the
//   NEEDED entries `readelf -d` shows of the built library.
// - The sections "Names paired by order" of docs/c-interface.md and
//   docs/python.md quote examples/name_pairing.c and .py alike, the first
//   with what the built program prints.
// - docs/status-words.md: each word an item of the glossary lists is a text
//   the library's sources spell out, and each word an answer to a seed
//   request of fuzz/corpus/kernel_request writes in a status member is listed
//   there; COMPOSE_ABSOLUTE_ERRORS answers the composed word it states.
// - Links: every relative link names a file that exists and, with a #anchor,
//   a heading of that file (anchors as GitHub writes them); every page of
//   docs/ is listed in README.md's section "Documentation" and opens with a
//   list of links to each of its "## " sections; README.md is at most 30,000
//   bytes.
// - Prose: no line outside fenced blocks and tables is longer than 200
//   characters.
// - docs/python.md, Tests: it names every test python/CMakeLists.txt
//   registers for the package, each with an item saying what it does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "harness.h"
#include "json/text.h"
#include "kernel_harness.h"
#include "quorlin.h"

namespace {

namespace json = quorlin::json;
using quorlin::testing::Context;
using quorlin::testing::Formula;
using quorlin::testing::kInvalidDocument;
using quorlin::testing::last_error;
using quorlin::testing::read_source_file;
using quorlin::testing::Result;
using quorlin::testing::run_kernel;
using quorlin::testing::SemanticObject;
using quorlin::testing::take;


std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

std::string_view trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The documentation's pages, named from the top of the source tree:
// README.md, then every page of docs/ in name order.
std::vector<std::string> documentation_pages() {
  std::vector<std::string> pages;
  const std::filesystem::path docs = std::filesystem::path(QUORLIN_SOURCE_DIR) / "docs";
  for (const auto& entry : std::filesystem::directory_iterator(docs)) {
    if (entry.is_regular_file() && entry.path().extension() == ".md") {
      pages.push_back("docs/" + entry.path().filename().string());
    }
  }
  std::sort(pages.begin(), pages.end());
  pages.insert(pages.begin(), "README.md");
  return pages;
}

// The lines of every fenced block opened with "```" + `info`.
std::vector<std::string> fenced_lines(const std::string& text, std::string_view info) {
  std::vector<std::string> found;
  bool inside = false;
  for (const std::string& line : lines_of(text)) {
    if (!inside) {
      inside = line == "```" + std::string(info);
    } else if (line == "```") {
      inside = false;
    } else {
      found.push_back(line);
    }
  }
  return found;
}

// Where an example stands and what it says.
struct TexExample {
  std::string origin;  // the line as quoted, for messages
  std::string tex;
  std::string expectation;
};

// The text of a C string literal's inside: "\\" and "\"" unescaped.
std::string unescape_c(std::string_view literal) {
  std::string text;
  for (std::size_t i = 0; i < literal.size(); ++i) {
    if (literal[i] == '\\' && i + 1 < literal.size()) ++i;
    text += literal[i];
  }
  return text;
}

std::vector<TexExample> page_tex_examples(const std::string& page) {
  std::vector<TexExample> examples;
  for (const std::string& line : fenced_lines(read_source_file(page), "tex")) {
    const std::size_t separator = line.find(" % ");
    EXPECT_NE(separator, std::string::npos) << page << ": a TeX example without an expectation: " << line;
    if (separator == std::string::npos) continue;
    examples.push_back({page + ": " + line, std::string(trim(std::string_view(line).substr(0, separator))),
                        std::string(trim(std::string_view(line).substr(separator + 3)))});
  }
  return examples;
}

// Header examples keep their C string literals in the expectation; they are
// unescaped here, so both files' expectations read alike.
std::vector<TexExample> header_tex_examples(const std::string& header) {
  static const std::regex example_line(R"re(^ \*\s+"((?:[^"\\]|\\.)*)"\s+(reads|reads as|refused:)(?:\s+"((?:[^"\\]|\\.)*)")?\s*$)re");
  std::vector<TexExample> examples;
  std::smatch match;
  for (const std::string& line : lines_of(header)) {
    if (!std::regex_match(line, match, example_line)) continue;
    std::string expectation = match[2].str();
    if (match[3].matched) expectation += " " + unescape_c(match[3].str());
    examples.push_back({line, unescape_c(match[1].str()), expectation});
  }
  return examples;
}

// A formula read from TeX, or from JSON IR when the text starts with "{".
Formula read_formula(QZ_Context* context, const std::string& text) {
  return Formula(text.starts_with("{") ? qz_formula_from_json(context, text.c_str())
                                       : qz_formula_from_tex(context, text.c_str()));
}

// The compact text of a JSON text's `member`, keys sorted at every level.
std::string member_text(const std::string& text, std::string_view member) {
  const json::Value value = json::parse(text);
  const json::Value* found = value.get(member);
  return found ? json::to_compact(*found) : "<no " + std::string(member) + ">";
}

// The same JSON value written as compact text, so texts compare as values.
std::string compact(const std::string& text) { return json::to_compact(json::parse(text)); }

std::string status_word(QZ_Context* context, const QZ_Formula* theory, const QZ_Formula* implementation) {
  Result result(qz_verify_pair(context, theory, implementation));
  if (!result) return "<NULL>";
  return member_text(take(qz_result_to_json(result.get())), "status");
}

std::string ir_of(QZ_Context* context, const QZ_Formula* formula) {
  Result result(qz_verify_pair(context, formula, formula));
  SemanticObject object(qz_result_theory(result.get()));
  return member_text(take(qz_semantic_object_to_json(object.get())), "ir");
}

// Checks one example against its expectation.
void check_tex_example(const TexExample& example) {
  SCOPED_TRACE(example.origin);
  Context context(qz_context_create());
  Formula formula(qz_formula_from_tex(context.get(), example.tex.c_str()));
  const std::string& expectation = example.expectation;

  if (expectation.starts_with("refused: ")) {
    const std::string text = expectation.substr(9);
    ASSERT_EQ(formula, nullptr) << "read, though the text says it is refused";
    const std::string error = last_error(context.get());
    EXPECT_TRUE(error == text || error == std::string(kInvalidDocument) + text) << error;
    return;
  }
  ASSERT_NE(formula, nullptr) << last_error(context.get());
  if (expectation == "reads") return;

  std::string other;
  std::string status;
  if (expectation.starts_with("reads as ")) {
    other = expectation.substr(9);
    status = "EXACT_EQUALITY";
  } else if (expectation.starts_with("against ")) {
    const std::size_t colon = expectation.rfind(": ");
    ASSERT_NE(colon, std::string::npos) << "against OTHER: STATUS";
    other = expectation.substr(8, colon - 8);
    status = expectation.substr(colon + 2);
  } else if (expectation.starts_with("is ")) {
    EXPECT_EQ(ir_of(context.get(), formula.get()), compact(expectation.substr(3)));
    return;
  } else {
    FAIL() << "unknown expectation: " << expectation;
  }
  Formula other_formula = read_formula(context.get(), other);
  ASSERT_NE(other_formula, nullptr) << other << ": " << last_error(context.get());
  EXPECT_EQ(status_word(context.get(), formula.get(), other_formula.get()), "\"" + status + "\"");
}

TEST(Documentation, TexExamplesReadAsTheTextSays) {
  std::size_t examples = 0;
  for (const std::string& page : documentation_pages()) {
    for (const TexExample& example : page_tex_examples(page)) {
      ++examples;
      check_tex_example(example);
    }
  }
  // The TeX page alone quotes more than this; fewer means the blocks were
  // lost, not that the examples hold.
  EXPECT_GE(examples, 50u);
}

TEST(Documentation, HeaderTexExamplesReadAsTheTextSays) {
  const std::vector<TexExample> examples = header_tex_examples(read_source_file("include/quorlin.h"));
  EXPECT_GE(examples.size(), 4u);
  for (const TexExample& example : examples) check_tex_example(example);
}

// Whether a line is a kernel request: it starts with {"kernel", or it is one
// JSON object with a "kernel" member wherever it stands among the others.
bool is_kernel_request(const std::string& line) {
  if (line.starts_with("{\"kernel\"")) return true;
  if (!line.starts_with("{")) return false;
  try {
    const json::Value value = json::parse(line);
    return value.is_object() && value.get("kernel") != nullptr;
  } catch (const quorlin::QuorlinError&) {
    return false;
  }
}

// A row of a table of refused TeX: a formula as papers write it, the last
// error the reader leaves for it, the spelling that reads instead (none when
// TeX cannot write the formula) and the IR of the formula meant (none when no
// IR holds it).
struct RefusedTexRow {
  std::string origin;  // where it stands, for messages
  std::string written;
  std::string refusal;
  bool expressible = true;
  std::string instead;
  std::string ir;
};

constexpr std::string_view kRefusedTexHeader =
    "| Written in a paper | Refused with | Write instead | The formula (IR) | `paper_tex` |";

// The cells of a Markdown table row, trimmed; a bar escaped as "\|" belongs
// to its cell, as a bar, and so does a bar inside a code span.
std::vector<std::string> table_cells(std::string_view row) {
  std::vector<std::string> cells;
  std::string cell;
  bool in_code = false;
  for (std::size_t i = row.starts_with("|") ? 1 : 0; i < row.size(); ++i) {
    if (row[i] == '`') in_code = !in_code;
    if (row[i] == '\\' && i + 1 < row.size() && row[i + 1] == '|') {
      cell += '|';
      ++i;
    } else if (row[i] == '|' && !in_code) {
      cells.emplace_back(trim(cell));
      cell.clear();
    } else {
      cell += row[i];
    }
  }
  if (!trim(cell).empty()) cells.emplace_back(trim(cell));
  return cells;
}

// The inside of a cell's first code span; empty when it has none.
std::string first_code_span(std::string_view cell) {
  const std::size_t open = cell.find('`');
  if (open == std::string_view::npos) return "";
  const std::size_t close = cell.find('`', open + 1);
  if (close == std::string_view::npos) return "";
  return std::string(cell.substr(open + 1, close - open - 1));
}

// The rows of every table of refused TeX on `page`: from its header and the
// delimiter row under it to the first line that is no table row.
std::vector<RefusedTexRow> refused_tex_rows(const std::string& page) {
  std::vector<RefusedTexRow> rows;
  const std::vector<std::string> lines = lines_of(read_source_file(page));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != kRefusedTexHeader) continue;
    for (i += 2; i < lines.size() && lines[i].starts_with("|"); ++i) {
      const std::vector<std::string> cells = table_cells(lines[i]);
      RefusedTexRow row;
      row.origin = page + ": " + (cells.empty() ? lines[i] : cells[0]);
      EXPECT_EQ(cells.size(), 5u) << row.origin;
      if (cells.size() != 5) continue;
      row.written = first_code_span(cells[0]);
      row.refusal = first_code_span(cells[1]);
      row.expressible = !cells[2].starts_with("not expressible");
      if (row.expressible) row.instead = first_code_span(cells[2]);
      row.ir = first_code_span(cells[3]);
      EXPECT_TRUE(cells[4] == "rewrites" || cells[4] == "leaves") << row.origin << ": paper_tex \"rewrites\" or \"leaves\"";
      EXPECT_TRUE(!row.ir.empty() || cells[3] == "—") << row.origin << ": an IR in a code span, or \"—\"";
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

// Checks a row both ways: what the paper writes is refused with the row's
// text, and what the row writes instead reads as the row's IR (or, where TeX
// cannot write the formula, the row's IR reads from JSON as itself).
void check_refused_tex_row(const RefusedTexRow& row) {
  SCOPED_TRACE(row.origin);
  ASSERT_NE(row.written, "") << "no refused formula";
  ASSERT_NE(row.refusal, "") << "no refusal text";
  {
    Context context(qz_context_create());
    const Formula refused(qz_formula_from_tex(context.get(), row.written.c_str()));
    EXPECT_EQ(refused, nullptr) << "read, though the row says it is refused";
    if (refused == nullptr) EXPECT_EQ(last_error(context.get()), row.refusal);
  }
  if (row.expressible) {
    ASSERT_NE(row.instead, "") << "no spelling to write instead, nor \"not expressible\"";
    ASSERT_NE(row.ir, "") << "no IR for the spelling to read as";
    check_tex_example({row.origin + ", written instead", row.instead, "is " + row.ir});
  } else if (!row.ir.empty()) {
    Context context(qz_context_create());
    const Formula meant(qz_formula_from_json(context.get(), row.ir.c_str()));
    ASSERT_NE(meant, nullptr) << last_error(context.get());
    EXPECT_EQ(ir_of(context.get(), meant.get()), compact(row.ir));
  }
}

TEST(Documentation, RefusedTexRowsHoldBothWays) {
  std::size_t rows = 0;
  for (const std::string& page : documentation_pages()) {
    for (const RefusedTexRow& row : refused_tex_rows(page)) {
      ++rows;
      check_refused_tex_row(row);
    }
  }
  // The TeX page alone has more rows; fewer means the table was lost.
  EXPECT_GE(rows, 20u);
}

// Checks every request `page` quotes; returns how many it quotes.
std::size_t check_kernel_requests(const std::string& page) {
  const std::vector<std::string> lines = lines_of(read_source_file(page));
  std::size_t requests = 0;
  // A ```text block quotes what a program printed, answers included.
  bool quoted_output = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].starts_with("```")) quoted_output = lines[i] == "```text";
    if (quoted_output) continue;
    // An answer shown under anything but a request would never be checked.
    if (lines[i].starts_with("// answers ") || lines[i].starts_with("// refused: ")) {
      if (i == 0 || !is_kernel_request(lines[i - 1])) {
        ADD_FAILURE() << page << ": an answer without its request: " << lines[i];
      }
    }
    if (!is_kernel_request(lines[i])) continue;
    ++requests;
    SCOPED_TRACE(page + ": " + lines[i]);
    if (i + 1 >= lines.size()) {
      ADD_FAILURE() << "a request without its answer";
      continue;
    }
    const std::string& said = lines[i + 1];
    const quorlin::testing::KernelOutcome outcome = run_kernel(lines[i].c_str());
    if (said.starts_with("// answers ")) {
      EXPECT_EQ(outcome.error, "");
      if (outcome.error.empty()) {
        EXPECT_EQ(member_text(outcome.response, "result"), compact(said.substr(11)));
      }
    } else if (said.starts_with("// refused: ")) {
      EXPECT_EQ(outcome.response, "");
      EXPECT_EQ(outcome.error, said.substr(12));
    } else {
      ADD_FAILURE() << "the line after a request must say \"// answers\" or \"// refused:\": " << said;
    }
  }
  return requests;
}

TEST(Documentation, KernelRequestsAnswerAsTheTextSays) {
  std::size_t requests = 0;
  for (const std::string& page : documentation_pages()) requests += check_kernel_requests(page);
  // Each of the 59 operations has at least one example; fewer means the
  // examples were lost.
  EXPECT_GE(requests, 100u);
}

// The README's section of that title, from its heading to the next one.
std::string readme_section(const std::string& readme, std::string_view title) {
  const std::size_t section = readme.find("\n## " + std::string(title) + "\n");
  if (section == std::string::npos) return "";
  return readme.substr(section, readme.find("\n## ", section + 1) - section);
}

// The lines outside fenced blocks.
std::vector<std::string> prose_lines(const std::string& text) {
  std::vector<std::string> found;
  bool inside = false;
  for (const std::string& line : lines_of(text)) {
    if (line.starts_with("```")) {
      inside = !inside;
    } else if (!inside) {
      found.push_back(line);
    }
  }
  return found;
}

// What a program writes on its standard output.
std::string output_of(const std::string& program) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(program.c_str(), "r"), pclose);
  std::string output;
  if (!pipe) return output;
  char buffer[4096];
  for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) output.append(buffer, read);
  return output;
}

// The words of a text: runs of letters, digits and underscores that start
// with a letter or an underscore (so numbers and digests are not words).
std::set<std::string> words_of(const std::string& text) {
  static const std::regex word(R"([A-Za-z_][A-Za-z0-9_]*)");
  static const std::regex number_part(R"([0-9][A-Za-z0-9_]*)");
  std::set<std::string> words;
  // Hexadecimal digits after a digit belong to a number, not to a word.
  const std::string without_numbers = std::regex_replace(text, number_part, " ");
  for (std::sregex_iterator it(without_numbers.begin(), without_numbers.end(), word), end; it != end; ++it) {
    words.insert(it->str());
  }
  return words;
}

TEST(Documentation, ReadmeQuickStartIsTheExampleProgram) {
  const std::string quick_start = readme_section(read_source_file("README.md"), "Quick start in C");
  ASSERT_NE(quick_start, "");
  std::string quoted;
  for (const std::string& line : fenced_lines(quick_start, "c")) quoted += line + "\n";
  EXPECT_EQ(quoted, read_source_file("examples/verify_pair.c"));
}

// The Python quick start is examples/verify_pair.py, byte for byte (the
// package's own tests check that it prints what the C program prints).
TEST(Documentation, ReadmePythonQuickStartIsTheExampleProgram) {
  const std::string quick_start = readme_section(read_source_file("README.md"), "Quick start in Python");
  ASSERT_NE(quick_start, "");
  std::string quoted;
  for (const std::string& line : fenced_lines(quick_start, "python")) quoted += line + "\n";
  EXPECT_EQ(quoted, read_source_file("examples/verify_pair.py"));
}

// A newcomer who runs build/verify_pair finds its output in the quick start
// and every word of it explained there, outside the quoted output.
TEST(Documentation, ReadmeQuickStartShowsAndExplainsWhatTheExamplePrints) {
  const std::string quick_start = readme_section(read_source_file("README.md"), "Quick start in C");
  ASSERT_NE(quick_start, "");
  const std::string printed = output_of(QUORLIN_VERIFY_PAIR_PATH);
  ASSERT_NE(printed, "");
  std::string shown;
  for (const std::string& line : fenced_lines(quick_start, "text")) shown += line + "\n";
  EXPECT_EQ(shown, printed);

  std::string prose;
  for (const std::string& line : prose_lines(quick_start)) prose += line + "\n";
  const std::set<std::string> explained = words_of(prose);
  const std::set<std::string> words = words_of(printed);
  EXPECT_GE(words.size(), 20u);
  for (const std::string& word : words) {
    EXPECT_TRUE(explained.contains(word)) << "the quick start's prose does not name " << word;
  }
}

// The libraries the built library names as NEEDED, as `readelf -d` lists
// them (the Install section tells a reader to look there).
std::set<std::string> needed_libraries(const std::string& library) {
  static const std::regex needed(R"(\(NEEDED\)\s+Shared library: \[([^\]]+)\])");
  const std::string dynamic = output_of("readelf -dW '" + library + "' 2>/dev/null");
  std::set<std::string> names;
  for (std::sregex_iterator it(dynamic.begin(), dynamic.end(), needed), end; it != end; ++it) {
    names.insert((*it)[1].str());
  }
  return names;
}

// Someone installing the library on another machine finds every library it
// loads in the README's Install section: the table lists each NEEDED entry of
// the built library, and nothing else. A sanitizer build's own run-time
// libraries belong to that build, not to the library.
TEST(Documentation, ReadmeInstallListsEveryRunTimeLibraryOfTheBuiltLibrary) {
  const std::string install = readme_section(read_source_file("README.md"), "Install");
  ASSERT_NE(install, "");
  static const std::string kHeader = "| Library | Debian 12 package | What for |";
  const std::vector<std::string> lines = lines_of(install);
  auto row = std::find(lines.begin(), lines.end(), kHeader);
  ASSERT_NE(row, lines.end()) << "no table headed " << kHeader;
  static const std::regex code_span("`([^`]+)`");
  std::set<std::string> listed;
  for (row += 2; row != lines.end() && row->starts_with("|"); ++row) {
    const std::string first_cell = row->substr(1, row->find('|', 1) - 1);
    for (std::sregex_iterator it(first_cell.begin(), first_cell.end(), code_span), end; it != end; ++it) {
      EXPECT_TRUE(listed.insert((*it)[1].str()).second) << (*it)[1].str() << " is listed twice";
    }
  }
  std::set<std::string> needed;
  for (const std::string& name : needed_libraries(QUORLIN_LIBRARY_PATH)) {
    const bool sanitizer_runtime = name.starts_with("libasan") || name.starts_with("libubsan") ||
                                   name.starts_with("libtsan") || name.starts_with("liblsan") ||
                                   name.starts_with("libclang_rt");
    if (!sanitizer_runtime) needed.insert(name);
  }
  ASSERT_GE(needed.size(), 5u) << "readelf -d " << QUORLIN_LIBRARY_PATH << " listed too few NEEDED entries";
  EXPECT_EQ(listed, needed);
}

// The example of names paired by order is quoted whole, in C on the C
// interface's page with what it prints, and in Python on the package's page
// (the package's tests check that it prints what the C program prints).
TEST(Documentation, NamePairingExampleIsQuotedWholeWithWhatItPrints) {
  struct Quote {
    const char* page;
    const char* info;
    const char* file;
  };
  for (const Quote& quote : {Quote{"docs/c-interface.md", "c", "examples/name_pairing.c"},
                             Quote{"docs/python.md", "python", "examples/name_pairing.py"}}) {
    const std::string section = readme_section(read_source_file(quote.page), "Names paired by order");
    ASSERT_NE(section, "") << quote.page;
    std::string quoted;
    for (const std::string& line : fenced_lines(section, quote.info)) quoted += line + "\n";
    EXPECT_EQ(quoted, read_source_file(quote.file)) << quote.page;
  }
  const std::string section = readme_section(read_source_file("docs/c-interface.md"), "Names paired by order");
  const std::string printed = output_of(QUORLIN_NAME_PAIRING_PATH);
  ASSERT_NE(printed, "");
  std::string shown;
  for (const std::string& line : fenced_lines(section, "text")) shown += line + "\n";
  EXPECT_EQ(shown, printed);
}

// The glossary of status words: docs/status-words.md from its heading that
// starts "Status words".
std::string glossary_text() {
  const std::string page = read_source_file("docs/status-words.md");
  const std::size_t heading = page.find("# Status words");
  return heading == std::string::npos ? "" : page.substr(heading);
}

// A text's list items, each a line starting "- " with the indented lines
// that continue it, joined by spaces.
std::vector<std::string> list_items(const std::string& text) {
  std::vector<std::string> items;
  for (const std::string& line : lines_of(text)) {
    if (line.starts_with("- ")) {
      items.push_back(line);
    } else if (line.starts_with("  ") && !items.empty()) {
      items.back() += " " + std::string(trim(line));
    }
  }
  return items;
}

// The words a text lists in backticks, in order, as the glossary writes them.
std::vector<std::string> listed_words(const std::string& text) {
  static const std::regex listed("`([A-Z][A-Z0-9_]+)`");
  std::vector<std::string> words;
  for (std::sregex_iterator it(text.begin(), text.end(), listed), end; it != end; ++it) {
    words.push_back((*it)[1].str());
  }
  return words;
}

// The words the glossary lists: an item that starts with a word names its
// words, each in backticks, before its first ": ", and says what they claim
// after it.
std::vector<std::string> glossary_words(const std::string& glossary) {
  std::vector<std::string> words;
  for (const std::string& item : list_items(glossary)) {
    if (!item.starts_with("- `")) continue;
    const std::vector<std::string> named = listed_words(item.substr(0, item.find(": ")));
    words.insert(words.end(), named.begin(), named.end());
  }
  return words;
}

// The glossary of status words lists words the library writes: each one is a
// text the sources spell out whole.
TEST(Documentation, StatusWordsAreWordsTheLibraryWrites) {
  const std::string glossary = glossary_text();
  ASSERT_NE(glossary, "");
  std::string sources;
  const std::filesystem::path root = std::filesystem::path(QUORLIN_SOURCE_DIR) / "src";
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string extension = entry.path().extension().string();
    if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h")) {
      sources += read_source_file(std::filesystem::relative(entry.path(), QUORLIN_SOURCE_DIR).string());
    }
  }
  const std::vector<std::string> words = glossary_words(glossary);
  for (const std::string& word : words) EXPECT_NE(sources.find("\"" + word + "\""), std::string::npos) << word;
  EXPECT_GE(words.size(), 150u);
}

// The texts of a JSON value's strings, at any depth.
void collect_strings(const json::Value& value, std::set<std::string>& into) {
  if (const json::String* text = value.if_string()) into.insert(std::string(text->view()));
  if (const json::Array* array = value.if_array()) {
    for (const json::Value& element : *array) collect_strings(element, into);
  }
  if (const json::Object* object = value.if_object()) {
    for (const json::Member& member : *object) collect_strings(member.value, into);
  }
}

// The words an answer writes in "status" or a member whose name ends in
// "_status", at any depth, each with the member's name.
void collect_status_words(const json::Value& value, std::set<std::pair<std::string, std::string>>& into) {
  if (const json::Array* array = value.if_array()) {
    for (const json::Value& element : *array) collect_status_words(element, into);
  }
  if (const json::Object* object = value.if_object()) {
    for (const json::Member& member : *object) {
      const std::string_view name = member.key.view();
      const json::String* word = member.value.if_string();
      if (word && (name == "status" || name.ends_with("_status"))) {
        into.insert({std::string(word->view()), std::string(name)});
      }
      collect_status_words(member.value, into);
    }
  }
}

// The other direction: a caller who sends a seed request finds every status
// word of the answer in the glossary. A word the request itself spells is
// the caller's, repeated (a project's output statuses, say), and an empty
// text stands for a word the request left out.
TEST(Documentation, StatusWordsListEveryWordTheSeedRequestsMeet) {
  const std::vector<std::string> listed = glossary_words(glossary_text());
  const std::set<std::string> glossary(listed.begin(), listed.end());
  ASSERT_GE(glossary.size(), 150u);
  const std::filesystem::path seeds = std::filesystem::path(QUORLIN_SOURCE_DIR) / "fuzz/corpus/kernel_request";
  std::size_t answered = 0;
  std::set<std::string> met;
  for (const auto& entry : std::filesystem::directory_iterator(seeds)) {
    const std::string request =
        read_source_file(std::filesystem::relative(entry.path(), QUORLIN_SOURCE_DIR).string());
    const quorlin::testing::KernelOutcome outcome = run_kernel(request.c_str());
    if (outcome.response.empty()) continue;
    ++answered;
    std::set<std::string> callers_words{""};
    collect_strings(json::parse(request), callers_words);
    std::set<std::pair<std::string, std::string>> words;
    collect_status_words(json::parse(outcome.response), words);
    for (const auto& [word, member] : words) {
      if (callers_words.contains(word)) continue;
      met.insert(word);
      EXPECT_TRUE(glossary.contains(word)) << entry.path().filename().string() << " writes \"" << member << "\": \""
                                           << word << "\", which docs/status-words.md does not list";
    }
  }
  // Most seeds are answered; fewer means the corpus was lost.
  EXPECT_GE(answered, 100u);
  EXPECT_GE(met.size(), 100u);
}

// COMPOSE_ABSOLUTE_ERRORS answers the word the glossary states: UNRESOLVED
// when a part is, BOUND_NOT_AVAILABLE when a part states no bound, else the
// weakest part's word by the order the glossary's line "weakest first" lists,
// exact parts counting as its last (strongest) word.
TEST(Documentation, ComposedWordsAreTheOnesComposeAbsoluteErrorsAnswers) {
  const std::string glossary = glossary_text();
  const std::vector<std::string> items = list_items(glossary);
  static const std::regex exact_counts_as("`EXACT_EQUALITY` parts counting as `([A-Z_]+)`");
  std::vector<std::string> weakest_first;
  std::string exact_as;
  for (const std::string& item : items) {
    const std::size_t order = item.find("weakest first: ");
    if (order == std::string::npos) continue;
    weakest_first = listed_words(item.substr(order));
    std::smatch match;
    if (std::regex_search(item, match, exact_counts_as)) exact_as = match[1].str();
  }
  ASSERT_EQ(weakest_first, (std::vector<std::string>{"OUTSIDE_CERTIFIED_BOUND", "EMPIRICALLY_WITHIN_TOLERANCE",
                                                     "CERTIFIED_INTERVAL_OVERLAP", "CERTIFIED_WITHIN_ERROR_BOUND"}));
  ASSERT_EQ(exact_as, "CERTIFIED_WITHIN_ERROR_BOUND");
  const std::vector<std::string> words = {"EXACT_EQUALITY",          "CERTIFIED_WITHIN_ERROR_BOUND",
                                          "CERTIFIED_INTERVAL_OVERLAP", "EMPIRICALLY_WITHIN_TOLERANCE",
                                          "OUTSIDE_CERTIFIED_BOUND", "BOUND_NOT_AVAILABLE", "UNRESOLVED"};
  for (const std::string& glossary_word : words) {
    EXPECT_NE(glossary.find("`" + glossary_word + "`"), std::string::npos) << glossary_word;
  }

  struct Part {
    std::string word;
    bool bounded;
  };
  const auto rank = [&](const std::string& word) {
    const std::string& as = word == "EXACT_EQUALITY" ? exact_as : word;
    return std::find(weakest_first.begin(), weakest_first.end(), as) - weakest_first.begin();
  };
  const auto stated = [&](const std::vector<Part>& parts) -> std::string {
    for (const Part& part : parts) {
      if (part.word == "UNRESOLVED") return part.word;
    }
    std::string weakest = exact_as;
    for (const Part& part : parts) {
      if (!part.bounded || part.word == "BOUND_NOT_AVAILABLE") return "BOUND_NOT_AVAILABLE";
      if (rank(part.word) < rank(weakest)) weakest = part.word;
    }
    return weakest == "EXACT_EQUALITY" ? exact_as : weakest;
  };
  const auto request = [](const std::vector<Part>& parts) {
    std::string text = R"({"kernel":"C","operation":"COMPOSE_ABSOLUTE_ERRORS","parts":[)";
    for (std::size_t i = 0; i < parts.size(); ++i) {
      text += (i ? "," : "") + std::string(R"({"status":")") + parts[i].word + "\"" +
              (parts[i].bounded ? R"(,"absolute_bound":0.5)" : "") + R"(,"assumptions":[],"provenance":[]})";
    }
    return text + "]}";
  };

  std::size_t rows = 0;
  for (const std::string& word : words) {
    for (const bool bounded : {true, false}) {
      const Part part{word, bounded};
      for (const std::vector<Part>& parts : {std::vector<Part>{part},
                                            std::vector<Part>{{"CERTIFIED_WITHIN_ERROR_BOUND", true}, part},
                                            std::vector<Part>{part, {"CERTIFIED_WITHIN_ERROR_BOUND", false}}}) {
        ++rows;
        const std::string text = request(parts);
        SCOPED_TRACE(text);
        const quorlin::testing::KernelOutcome outcome = run_kernel(text.c_str());
        ASSERT_EQ(outcome.error, "");
        const json::Value response = json::parse(outcome.response);
        const json::Value* result = response.get("result");
        ASSERT_NE(result, nullptr);
        const std::string expected = stated(parts);
        EXPECT_EQ(member_text(json::to_compact(*result), "status"), "\"" + expected + "\"");
        // The words of a bounded sum carry the sum; the other two no bound.
        const bool summed = expected != "BOUND_NOT_AVAILABLE" && expected != "UNRESOLVED";
        ASSERT_NE(result->get("absolute_bound"), nullptr);
        EXPECT_EQ(result->get("absolute_bound")->is_number(), summed);
      }
    }
  }
  EXPECT_EQ(rows, 42u);
}

// Prose lines stay readable in a terminal and in a diff; tables and fenced
// blocks may run long, since wrapping would break them.
TEST(Documentation, ProseLinesAreAtMost200Characters) {
  std::size_t lines = 0;
  for (const std::string& page : documentation_pages()) {
    for (const std::string& line : prose_lines(read_source_file(page))) {
      if (line.starts_with("|")) continue;
      ++lines;
      // Characters, not bytes: UTF-8 continuation bytes start no character.
      const auto characters = std::count_if(line.begin(), line.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      });
      EXPECT_LE(characters, 200) << page << ": " << line.substr(0, 80);
    }
  }
  EXPECT_GE(lines, 1500u);
}

// The anchor GitHub gives a heading's text: lower case, spaces as "-", and
// every character but letters, digits, "-" and "_" dropped.
std::string anchor_of(std::string_view heading) {
  std::string anchor;
  for (const char c : heading) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '-' || c == '_') {
      anchor += static_cast<char>(std::tolower(byte));
    } else if (c == ' ') {
      anchor += '-';
    }
  }
  return anchor;
}

// The anchors of a Markdown text's headings, outside fenced blocks; a
// heading that repeats an earlier anchor gets "-1", "-2", ... as on GitHub.
std::vector<std::string> heading_anchors(const std::string& text, std::string_view level = "#") {
  std::vector<std::string> anchors;
  std::map<std::string, int> seen;
  for (const std::string& line : prose_lines(text)) {
    if (!line.starts_with(level)) continue;
    const std::size_t title = line.find_first_not_of('#');
    if (title == std::string::npos || line[title] != ' ') continue;
    if (level != "#" && line.find_first_not_of('#') != level.size()) continue;
    std::string anchor = anchor_of(trim(std::string_view(line).substr(title + 1)));
    if (const int times = seen[anchor]++; times > 0) anchor += "-" + std::to_string(times);
    anchors.push_back(anchor);
  }
  return anchors;
}

// A link of a page: where it stands and what it points at.
struct Link {
  std::string page;
  std::string target;
};

// The links of a page's prose, inline code aside: every "](target)".
std::vector<Link> links_of(const std::string& page) {
  static const std::regex link(R"(\]\(([^()\s]+)\))");
  static const std::regex code("`[^`]*`");
  std::vector<Link> links;
  for (const std::string& line : prose_lines(read_source_file(page))) {
    const std::string text = std::regex_replace(line, code, "");
    for (std::sregex_iterator it(text.begin(), text.end(), link), end; it != end; ++it) {
      links.push_back({page, (*it)[1].str()});
    }
  }
  return links;
}

// Every relative link of README.md and the pages names a file of the source
// tree and, after "#", a heading of that file.
TEST(Documentation, LinksLeadToFilesAndHeadingsThatExist) {
  std::size_t links = 0;
  std::size_t anchored = 0;
  for (const std::string& page : documentation_pages()) {
    for (const Link& link : links_of(page)) {
      if (link.target.starts_with("http://") || link.target.starts_with("https://")) continue;
      ++links;
      SCOPED_TRACE(page + " links to " + link.target);
      const std::size_t hash = link.target.find('#');
      const std::string file = link.target.substr(0, hash);
      const std::filesystem::path source(QUORLIN_SOURCE_DIR);
      const std::filesystem::path target =
          file.empty() ? source / page : (source / std::filesystem::path(page).parent_path() / file).lexically_normal();
      const std::string relative = std::filesystem::relative(target, source).generic_string();
      EXPECT_FALSE(relative.starts_with("..")) << "outside the source tree";
      if (!std::filesystem::is_regular_file(target)) {
        ADD_FAILURE() << "no such file";
        continue;
      }
      if (hash == std::string::npos) continue;
      ++anchored;
      const std::vector<std::string> anchors = heading_anchors(read_source_file(relative));
      EXPECT_NE(std::find(anchors.begin(), anchors.end(), link.target.substr(hash + 1)), anchors.end())
          << "no such heading in " << relative;
    }
  }
  EXPECT_GE(links, 200u);
  EXPECT_GE(anchored, 150u);
}

// docs/python.md's section "Tests" names every test python/CMakeLists.txt
// registers (one per pytest file of python/tests/, and those it adds by
// name), and says of each, in an item of its own, what it does.
TEST(Documentation, PythonTestsSectionNamesEveryRegisteredTest) {
  std::set<std::string> registered;
  const std::filesystem::path tests = std::filesystem::path(QUORLIN_SOURCE_DIR) / "python" / "tests";
  for (const auto& entry : std::filesystem::directory_iterator(tests)) {
    const std::string file = entry.path().filename().string();
    if (entry.is_regular_file() && file.starts_with("test_") && entry.path().extension() == ".py") {
      registered.insert(file.substr(5, file.size() - 8));
    }
  }
  const std::string cmake = read_source_file("python/CMakeLists.txt");
  static const std::regex by_name(R"(add_test\(NAME python\.([a-z_]+))");
  for (std::sregex_iterator it(cmake.begin(), cmake.end(), by_name), end; it != end; ++it) {
    registered.insert((*it)[1].str());
  }
  EXPECT_GE(registered.size(), 22u);
  const std::string section = readme_section(read_source_file("docs/python.md"), "Tests");
  ASSERT_NE(section, "");
  // The names listed before the items, and the items.
  const std::size_t items_start = section.find("\n- ");
  ASSERT_NE(items_start, std::string::npos);
  const std::string listing = section.substr(0, items_start);
  static const std::regex listed_name(R"(`python\.([a-z_]+)`)");
  std::set<std::string> listed;
  for (std::sregex_iterator it(listing.begin(), listing.end(), listed_name), end; it != end; ++it) {
    listed.insert((*it)[1].str());
  }
  EXPECT_EQ(listed, registered);
  static const std::regex item(R"(- `([a-z_]+)`: .*)");
  std::set<std::string> described;
  for (const std::string& line : lines_of(section)) {
    std::smatch match;
    if (std::regex_match(line, match, item)) described.insert(match[1].str());
  }
  EXPECT_EQ(described, registered);
}

// A newcomer finds every page from the README, and every page opens with
// the list of its sections.
TEST(Documentation, EveryPageIsListedInTheReadmeAndOpensWithItsContents) {
  const std::string readme = read_source_file("README.md");
  EXPECT_LE(readme.size(), 30000u) << "README.md is the front door: its reference belongs in docs/";
  const std::string listing = readme_section(readme, "Documentation");
  ASSERT_NE(listing, "");
  std::vector<std::string> pages = documentation_pages();
  pages.erase(pages.begin());
  EXPECT_GE(pages.size(), 9u);
  for (const std::string& page : pages) {
    SCOPED_TRACE(page);
    EXPECT_NE(listing.find("](" + page + ")"), std::string::npos) << "not listed in the README's \"Documentation\"";
    const std::vector<std::string> lines = lines_of(read_source_file(page));
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines[0].starts_with("# ")) << "a page starts with its title";
    // The contents: the first lines after the title that are not blank, each
    // a link to a section of the page, in order.
    static const std::regex entry(R"(- \[[^\]]+\]\(#([^)]+)\))");
    std::vector<std::string> contents;
    std::size_t i = 1;
    while (i < lines.size() && lines[i].empty()) ++i;
    for (std::smatch match; i < lines.size() && std::regex_match(lines[i], match, entry); ++i) {
      contents.push_back(match[1].str());
    }
    EXPECT_EQ(contents, heading_anchors(read_source_file(page), "##")) << "the contents list its \"## \" sections";
  }
}

}  // namespace
