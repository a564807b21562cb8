// The C boundary as a caller sees it: the exported symbols, the header, and
// calls on separate contexts from several threads at once.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "quorlin.h"

namespace {

std::vector<std::string> exported_symbols() {
  std::string command = std::string("nm -D --defined-only --format=posix ") + QUORLIN_LIBRARY_PATH;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::vector<std::string> names;
  if (!pipe) return names;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe.get())) {
    std::string entry(line);
    std::string name = entry.substr(0, entry.find(' '));
    // Section and version markers are not symbols of ours.
    if (entry.find(" A ") != std::string::npos) continue;
    names.push_back(name);
  }
  return names;
}

TEST(CAbi, ExportsOnlyQzFunctions) {
  std::vector<std::string> names = exported_symbols();
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    EXPECT_EQ(name.rfind("qz_", 0), 0u) << "unexpected export " << name;
  }
  // The whole interface: contexts, strings, formulas, verification, results,
  // semantic objects, functions, certificates, audit bundles and the kernel.
  EXPECT_EQ(names.size(), 41u);
}

TEST(CAbi, AbiVersionIsOne) {
  EXPECT_EQ(qz_abi_version(), 1);
  EXPECT_EQ(QZ_STATUS_INVALID_ARGUMENT, 100);
  EXPECT_EQ(QZ_STATUS_INVALID_JSON, 101);
  EXPECT_GT(QZ_STATUS_PANIC_CONTAINED, 101);
}

}  // namespace

namespace {

// One call of the interface and what the caller gets back: the returned text
// prefixed "ok " or the context's last-error text prefixed "error ".
using Call = std::string (*)(QZ_Context* context);

std::string answer(QZ_Context* context, char* text) {
  std::string out;
  if (text) {
    out = "ok " + std::string(text);
  } else {
    char* error = qz_context_last_error(context);
    out = "error " + std::string(error ? error : "(no context)");
    qz_string_free(error);
  }
  qz_string_free(text);
  return out;
}

// Verifies a pair of formulas read by `read` (from JSON or from TeX).
std::string verify(QZ_Context* context, QZ_Formula* (*read)(QZ_Context*, const char*), const char* theory_text,
                   const char* implementation_text) {
  QZ_Formula* theory = read(context, theory_text);
  QZ_Formula* implementation = read(context, implementation_text);
  QZ_Result* result = qz_verify_pair(context, theory, implementation);
  std::string out = std::to_string(qz_result_status(result)) + " " + answer(context, qz_result_to_json(result));
  qz_result_free(result);
  qz_formula_free(implementation);
  qz_formula_free(theory);
  return out;
}

std::string verify_json(QZ_Context* context, const char* theory_json, const char* implementation_json) {
  return verify(context, qz_formula_from_json, theory_json, implementation_json);
}

std::string verify_tex(QZ_Context* context, const char* theory_tex, const char* implementation_tex) {
  return verify(context, qz_formula_from_tex, theory_tex, implementation_tex);
}

std::string evaluate(QZ_Context* context, const char* expression, const char* bindings) {
  QZ_Function* function = qz_function_from_ir_json(context, expression, nullptr);
  std::string out = answer(context, qz_function_evaluate_json(context, function, bindings));
  qz_function_free(function);
  return out;
}

constexpr const char* kSum =
    R"({"op":"Add","args":[{"op":"FreeVariable","name":"x"},{"op":"FreeVariable","name":"y"}]})";
constexpr const char* kSwappedSum =
    R"({"op":"Add","args":[{"op":"FreeVariable","name":"y"},{"op":"FreeVariable","name":"x"}]})";
constexpr const char* kDifference =
    R"({"op":"Subtract","args":[{"op":"FreeVariable","name":"x"},{"op":"FreeVariable","name":"y"}]})";
constexpr const char* kQuotient =
    R"({"op":"Divide","args":[{"op":"Sin","args":[{"op":"FreeVariable","name":"x"}]},{"op":"FreeVariable","name":"y"}]})";

const Call kCalls[] = {
    [](QZ_Context* c) { return verify_json(c, kSum, kSwappedSum); },
    [](QZ_Context* c) { return verify_json(c, kSum, kDifference); },
    [](QZ_Context* c) { return verify_json(c, kSum, "{"); },
    [](QZ_Context* c) { return verify_tex(c, R"(\frac{a+b}{\sqrt{c}} - \operatorname{erf}(x))", "(a+b)/sqrt(c) - erf(x)"); },
    [](QZ_Context* c) { return verify_tex(c, R"(\sum_{i=0}^{n} x_i)", R"(\int_{0}^{1} x^{2}\,dx)"); },
    [](QZ_Context* c) { return verify_tex(c, "x +", "x"); },
    [](QZ_Context* c) {
      return answer(c, qz_kernel_execute_json(c, R"({"kernel":"B","operation":"CANONICALIZE","expression":)"
                                                  R"({"args":[{"name":"y","op":"FreeVariable"},{"line":4,"name":"x","op":"FreeVariable"}],"op":"Add"}})"));
    },
    [](QZ_Context* c) {
      return answer(c, qz_kernel_execute_json(c, R"({"kernel":"B","operation":"EGRAPH","queries":[[0,1]],"values":[)"
                                                  R"({"args":[{"name":"x","op":"FreeVariable"},{"op":"Constant","value":2}],"op":"Add"},)"
                                                  R"({"args":[{"op":"Constant","value":2},{"name":"x","op":"FreeVariable"}],"op":"Add"}]})"));
    },
    [](QZ_Context* c) {
      return answer(c, qz_kernel_execute_json(c, R"({"kernel":"C","operation":"INTERVAL","operator":"DIVIDE",)"
                                                  R"("left":{"lower":1,"upper":2},"right":{"lower":3,"upper":7}})"));
    },
    [](QZ_Context* c) {
      return answer(c, qz_kernel_execute_json(c, R"({"kernel":"B","operation":"ANTI_UNIFY",)"
                                                  R"("left":{"args":[{"name":"x","op":"FreeVariable"},{"op":"Constant","value":2}],"op":"Add"},)"
                                                  R"("right":{"args":[{"name":"y","op":"FreeVariable"},{"op":"Constant","value":3}],"op":"Add"}})"));
    },
    [](QZ_Context* c) {
      return answer(c, qz_kernel_execute_json(c, R"({"kernel":"E","operation":"LOCALIZE","semantic_path":["args","0"],)"
                                                  R"("origins":[{"producer":"p","span":{"path":"b","start_line":9,"start_column":1}}]})"));
    },
    [](QZ_Context* c) { return answer(c, qz_kernel_execute_json(c, R"({"kernel":"B","operation":"NO_SUCH"})")); },
    [](QZ_Context* c) { return evaluate(c, kQuotient, R"({"x":[0.5,1.5,2.5],"y":3})"); },
    [](QZ_Context* c) { return evaluate(c, kQuotient, R"({"x":1,"y":0})"); },
    [](QZ_Context* c) { return evaluate(c, kDifference, R"({"x":1e300,"y":-1e300})"); },
};

// Each thread makes its own context and handles, as the interface requires,
// and runs every call many times in a thread-specific order.
TEST(Concurrency, CallsOnOwnContextsFromEightThreadsGiveTheSingleThreadedAnswers) {
  constexpr std::size_t kCallCount = std::size(kCalls);
  std::vector<std::string> expected;
  QZ_Context* context = qz_context_create();
  for (Call call : kCalls) expected.push_back(call(context));
  qz_context_free(context);
  // The reference answers are real answers: the equal pair verifies as equal,
  // and the kernel and evaluation calls answer or fail as they should.
  EXPECT_EQ(expected[0].rfind("1 ok {", 0), 0u) << expected[0];
  EXPECT_EQ(expected[1].rfind("2 ok {", 0), 0u) << expected[1];
  EXPECT_EQ(expected[3].rfind("1 ok {", 0), 0u) << expected[3];
  for (std::size_t i : {6, 7, 8, 9, 10}) EXPECT_EQ(expected[i].rfind("ok {\"kernel\":", 0), 0u) << expected[i];
  EXPECT_EQ(expected[12].rfind("ok [", 0), 0u) << expected[12];
  EXPECT_EQ(expected[11], "error unsupported native component: semantic kernel operation");
  EXPECT_EQ(expected[13], "error QZ_STATUS_UNRESOLVED");

  constexpr int kThreads = 8;
  constexpr int kRounds = 20;
  std::vector<std::vector<std::string>> mismatches(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      QZ_Context* own = qz_context_create();
      for (int round = 0; round < kRounds; ++round) {
        for (std::size_t i = 0; i < kCallCount; ++i) {
          std::size_t index = (i * 7 + static_cast<std::size_t>(t + round)) % kCallCount;
          std::string got = kCalls[index](own);
          if (got != expected[index]) mismatches[t].push_back(std::to_string(index) + ": " + got);
        }
      }
      qz_context_free(own);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_TRUE(mismatches[t].empty()) << "thread " << t << " first mismatch " << mismatches[t].front();
  }
}

}  // namespace
