// Runs one fuzz target's checks, compiled with the ordinary compiler, on given
// inputs: every file named on the command line (a directory stands for the
// files in it) and a built-in set of inputs at the library's limits. A broken
// check aborts, which fails the test.
//
//   fuzz_replay_TARGET [FILE_OR_DIRECTORY...]
//
// The built-in inputs sit on either side of each depth limit (nested arrays,
// IR, TeX, kernel requests, function bindings, audit-bundle sections) and
// carry hostile numbers and TeX texts. Each is given to every target, which
// reads it in its own way.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "quorlin.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

constexpr int kReaderDepth = 127;  // the deepest JSON text the reader takes
constexpr int kFormulaDepth = 123;  // the deepest IR a formula holds

std::string repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

std::string nested_arrays(int levels, const std::string& inner) {
  return repeat("[", levels) + inner + repeat("]", levels);
}

// An IR expression exactly `levels` deep: named functions one level each
// (through "argument") around a variable.
std::string ir_of_depth(int levels) {
  return repeat(R"({"op":"Abs","argument":)", levels - 1) + R"({"op":"FreeVariable","name":"x"})" +
         repeat("}", levels - 1);
}

// Whether the TeX parses into a formula.
bool tex_parses(const std::string& tex) {
  QZ_Formula* formula = qz_formula_from_tex(nullptr, tex.c_str());
  qz_formula_free(formula);
  return formula != nullptr;
}

// The deepest repetition of a TeX shape the parser accepts and the first it
// refuses, found by asking the parser.
void add_deepest_tex(std::vector<std::string>& inputs, const std::string& open, const std::string& inner,
                     const std::string& close) {
  auto shape = [&](int n) { return repeat(open, n) + inner + repeat(close, n); };
  int n = 0;
  while (n < 1000 && tex_parses(shape(n + 1))) ++n;
  inputs.push_back(shape(n));
  inputs.push_back(shape(n + 1));
}

std::vector<std::string> builtin_inputs() {
  std::vector<std::string> inputs;
  // Bare nesting at the reader's limit and one beyond.
  for (int levels : {kReaderDepth - 1, kReaderDepth, kReaderDepth + 1}) {
    inputs.push_back(nested_arrays(levels, ""));
    inputs.push_back(repeat(R"({"a":)", levels) + "1" + repeat("}", levels));
    inputs.push_back(ir_of_depth(levels));
  }
  // IR wrapped once (a document, a kernel request) at the limit.
  for (int levels : {kReaderDepth - 3, kReaderDepth - 2, kReaderDepth - 1}) {
    const std::string ir = ir_of_depth(levels);
    inputs.push_back(R"({"schema_version":"1.0","kind":"MATHEMATICAL_IR","payload":)" + ir + "}");
    inputs.push_back(R"({"kernel":"B","operation":"CANONICALIZE","expression":)" + ir + "}");
    inputs.push_back(R"({"kernel":"B","operation":"RENDER_TEX","expression":)" + ir + "}");
    inputs.push_back(R"({"kernel":"B","operation":"EQUAL","left":)" + ir + R"(,"right":)" + ir + "}");
    inputs.push_back(R"({"kernel":"B","operation":"SEMANTIC_DIFF","left":)" + ir + R"(,"right":)" + ir + "}");
    // A pair of formulas, and a function with bindings as deep as they go.
    inputs.push_back(ir + "\n" + ir);
    inputs.push_back(ir + "\n" + R"({"x":)" + nested_arrays(kReaderDepth - 1, "-1.5") + "}");
    // An audit bundle whose sections nest to the limit.
    const std::string section = nested_arrays(levels, "1");
    inputs.push_back(ir + "\n" + section + "\n" + section + "\n" + section);
  }
  // Formulas at the deepest IR a formula holds and one level deeper: a pair,
  // a document, and an audit bundle whose sections nest as deep as a bundle
  // and a request can carry them.
  for (int levels : {kFormulaDepth - 1, kFormulaDepth, kFormulaDepth + 1}) {
    const std::string ir = ir_of_depth(levels);
    inputs.push_back(ir + "\n" + ir);
    inputs.push_back(R"({"schema_version":"1.0","kind":"MATHEMATICAL_IR","payload":)" + ir + "}");
    for (int section_levels : {kReaderDepth - 2, kReaderDepth - 1, kReaderDepth}) {
      const std::string section = nested_arrays(section_levels, "1");
      inputs.push_back(ir + "\n" + section + "\n" + section + "\n" + section);
    }
  }
  // A caller's parts whose reconstruction stands where a result's side does,
  // one level over its theory: the deepest a result carries and one more,
  // with names and texts the certificate must escape.
  for (int levels : {kFormulaDepth - 1, kFormulaDepth, kFormulaDepth + 1}) {
    inputs.push_back(R"({"assumptions":["x_1 & \\input{y} ^^5c"],"unresolved_reason":"}\\end{verbatim}",)"
                     R"("reconstruction":{"schema_version":"1.0","status":"EXACT","original_theory":)" +
                     ir_of_depth(levels) + R"(,"relation_chain":[{"kind":"EXACT_EQUALITY","error_evidence":)" +
                     nested_arrays(levels - 2, "1") + "}]}}");
  }
  // Kernel requests whose answers copy a member a few levels deeper, with the
  // member on either side of the depth its response can carry.
  for (int levels = kReaderDepth - 6; levels < kReaderDepth; ++levels) {
    const std::string deep = nested_arrays(levels, "");
    inputs.push_back(R"({"kernel":"A","operation":"LEGACY_IEEE754","action":"ANALYZE","risks":)" + deep +
                     R"(,"mathematical_match":true,"theory_shape":1,"implementation_shape":)" + deep + "}");
    inputs.push_back(R"({"kernel":"F","operation":"LEGACY_NUMERIC_TYPES","action":"ANALYSIS_SUMMARY","domains":)" +
                     deep + "}");
    inputs.push_back(R"({"kernel":"A","operation":"BITVECTOR","action":"RECOGNIZE_FIELD_EXTRACT","node":{"op":"BitAnd",)"
                     R"("args":[{"op":"ShiftRight","args":[{"op":"FreeVariable","name":"x"},{"op":"Constant","value":3}]},)"
                     R"({"op":"Constant","value":255}],"bit_representation":)" + deep + "}}");
    inputs.push_back(R"({"kernel":"D","operation":"PLAN_GENERATION","expression":{"op":"FreeVariable","name":"x"},)"
                     R"("registry":[{"provider_id":)" + deep + R"(,"pattern":)" + deep + "}]}");
  }
  // The deepest TeX the parser accepts, shape by shape, and one level more.
  add_deepest_tex(inputs, "-", "x", "");
  add_deepest_tex(inputs, "\\sqrt{", "x", "}");
  add_deepest_tex(inputs, "f(", "x", ")");
  add_deepest_tex(inputs, "(", "x", ")");
  add_deepest_tex(inputs, "\\frac{1}{", "x", "}");
  add_deepest_tex(inputs, "", "x", "^2");
  add_deepest_tex(inputs, "x+", "x", "");
  // Numbers at the ends of the double range.
  for (const char* number : {"1e-400", "2e-324", "2.5e-324", "5e-324", "0e-400", "-0.0", "1e400"}) {
    inputs.push_back(number);
    inputs.push_back(std::string(R"({"op":"Constant","value":)") + number + "}");
    inputs.push_back(std::string(R"({"kernel":"C","operation":"INTERVAL","operator":"MULTIPLY","left":[)") + number +
                     "," + number + R"(],"right":[1e300,1e300]})");
  }
  inputs.push_back(R"({"kernel":"C","operation":"INTERVAL","operator":"DIVIDE","left":[1,2],"right":[1,-1]})");
  // Names TeX would read as commands, character codes or control characters.
  for (const char* name : {R"(^^5cinput^^7bsecret.txt^^7d)", R"(\\input{x})", "~", R"(a\u0000b\u001b\u007f)", ""}) {
    const std::string variable = std::string(R"({"op":"FreeVariable","name":")") + name + R"("})";
    inputs.push_back(variable);
    inputs.push_back(std::string(R"({"op":"Power","args":[{"op":"FreeVariable","name":"a"},)") +
                     R"({"op":"Constant","value":""},{"op":"FreeVariable","name":")" + name + R"("}]})");
    inputs.push_back(variable + "\n" + variable);
  }
  inputs.push_back("^^5cinput^^7bsecret.txt^^7d");
  return inputs;
}

bool read_file(const std::filesystem::path& path, std::string& bytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return true;
}

void run(const std::string& input) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t count = 0;
  for (const std::string& input : builtin_inputs()) {
    run(input);
    ++count;
  }
  for (int i = 1; i < argc; ++i) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    if (std::filesystem::is_directory(argv[i], error)) {
      for (const auto& entry : std::filesystem::directory_iterator(argv[i])) {
        if (entry.is_regular_file()) files.push_back(entry.path());
      }
      std::sort(files.begin(), files.end());
    } else {
      files.push_back(argv[i]);
    }
    for (const std::filesystem::path& path : files) {
      std::string bytes;
      if (!read_file(path, bytes)) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 2;
      }
      run(bytes);
      ++count;
    }
  }
  std::printf("%zu inputs replayed\n", count);
  return 0;
}
