// The C boundary as a caller sees it: the exported symbols, the header,
// calls on separate contexts from several threads at once, and MPFR's state
// on the calling thread left as the host set it.
#include <gtest/gtest.h>
#include <malloc.h>
#include <mpfr.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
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
  // semantic objects, functions, certificates, audit bundles and the kernel,
  // and the library's own addition, results with a caller's parts.
  EXPECT_EQ(names.size(), 42u);
}

// Every function the header declares is exported, and nothing else is.
TEST(CAbi, ExportsAreTheHeadersFunctions) {
  const std::string header = quorlin::testing::read_source_file("include/quorlin.h");
  const std::regex declaration(R"(QZ_API[^;(]*[ *](qz_[a-z0-9_]+)\()");
  std::set<std::string> declared;
  for (auto match = std::sregex_iterator(header.begin(), header.end(), declaration); match != std::sregex_iterator();
       ++match) {
    declared.insert((*match)[1]);
  }
  const std::vector<std::string> exported = exported_symbols();
  EXPECT_EQ(std::set<std::string>(exported.begin(), exported.end()), declared);
  EXPECT_TRUE(declared.contains("qz_result_with_caller_parts"));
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

// MPFR, behind the elementary functions, keeps settings and caches per
// thread, shared with whatever else in the process uses it. The library
// keeps none of that past a call and reads none of it from the host.
namespace {

constexpr const char* kExpOverOneToTwo =
    R"({"kernel":"C","operation":"LEGACY_INTERVAL","action":"ELEMENTARY","function":"exp","value":{"lower":1,"upper":2}})";
constexpr const char* kAddition =
    R"({"kernel":"C","operation":"LEGACY_INTERVAL","action":"ADD","left":{"lower":1,"upper":2},"right":{"lower":3,"upper":4}})";

// The process's resident memory once the C library has given back to the
// system what it can.
long resident_bytes() {
  malloc_trim(0);
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6)) * 1024;
  }
  return -1;
}

// How much the resident memory grows over `threads` threads started one
// after another, each sending `request` once on its own context and ending.
long growth_over_short_lived_threads(const char* request, int threads) {
  const long before = resident_bytes();
  for (int i = 0; i < threads; ++i) {
    std::thread([request] {
      QZ_Context* context = qz_context_create();
      qz_string_free(qz_kernel_execute_json(context, request));
      qz_context_free(context);
    }).join();
  }
  return resident_bytes() - before;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
constexpr bool kSanitized = false;
#endif

// A thread that ended with MPFR's caches still held would lose them, about
// 0.8 kB a thread for exp. Resident memory is measured only in a plain
// build: memcheck and LeakSanitizer, whose allocators keep freed memory
// themselves, report a lost cache as a leak of their own, so under them a
// few threads suffice.
TEST(CAbi, ElementaryCallsOnShortLivedThreadsKeepResidentMemoryFlat) {
  QZ_Context* context = qz_context_create();
  const std::string exp_answer = answer(context, qz_kernel_execute_json(context, kExpOverOneToTwo));
  const std::string add_answer = answer(context, qz_kernel_execute_json(context, kAddition));
  qz_context_free(context);
  ASSERT_NE(exp_answer.find(R"("status":"INTERVAL_ARITHMETIC_VERIFIED")"), std::string::npos) << exp_answer;
  ASSERT_NE(add_answer.find(R"("status":"INTERVAL_ARITHMETIC_VERIFIED")"), std::string::npos) << add_answer;

  const bool measured = !kSanitized && !quorlin::testing::under_valgrind();
  const int threads = measured ? 1000 : 40;
  // The first threads take the C library's arenas and cached stacks, which
  // later ones reuse.
  growth_over_short_lived_threads(kAddition, threads / 10);
  growth_over_short_lived_threads(kExpOverOneToTwo, threads / 10);
  const long addition = growth_over_short_lived_threads(kAddition, threads);
  const long elementary = growth_over_short_lived_threads(kExpOverOneToTwo, threads);
  if (!measured) GTEST_SKIP() << "resident memory is not measured under a sanitizer or memcheck";
  // A third of what the lost caches would take: well above the allocator's
  // noise, well below the loss.
  EXPECT_LT(elementary, addition + threads * 256L) << "addition grew by " << addition << " bytes";
}

// The host's MPFR settings on this thread, put back when the scope ends.
class HostMpfrSettings {
 public:
  HostMpfrSettings(mpfr_exp_t emin, mpfr_exp_t emax, mpfr_flags_t flags) {
    mpfr_set_emin(emin);
    mpfr_set_emax(emax);
    mpfr_flags_restore(flags, MPFR_FLAGS_ALL);
  }
  ~HostMpfrSettings() {
    mpfr_set_emin(emin_);
    mpfr_set_emax(emax_);
    mpfr_flags_restore(flags_, MPFR_FLAGS_ALL);
  }

 private:
  mpfr_exp_t emin_ = mpfr_get_emin();
  mpfr_exp_t emax_ = mpfr_get_emax();
  mpfr_flags_t flags_ = mpfr_flags_save();
};

std::string exp_of_constant_against(const char* argument, const char* value) {
  QZ_Context* context = qz_context_create();
  const std::string theory = std::string(R"({"op":"FunctionCall","name":"exp","args":[{"op":"Constant","value":)") +
                             argument + "}]}";
  const std::string implementation = std::string(R"({"op":"Constant","value":)") + value + "}";
  std::string out = verify_json(context, theory.c_str(), implementation.c_str());
  qz_context_free(context);
  return out;
}

std::string kernel_answer(const char* request) {
  QZ_Context* context = qz_context_create();
  std::string out = answer(context, qz_kernel_execute_json(context, request));
  qz_context_free(context);
  return out;
}

// Answers whose enclosures or bounds overflow or underflow in a narrowed
// exponent range, with part of what each answers in MPFR's default range.
struct RangeCase {
  std::string (*call)();
  const char* expected_part;
};

const RangeCase kRangeCases[] = {
    // exp(100) and exp(-100) against their values rounded to doubles: a
    // double is no proof of equality, and no point tells them apart.
    {[] { return exp_of_constant_against("100", "2.6881171418161356e43"); }, R"(3 ok {"schema_version":"1.0","status":"UNRESOLVED")"},
    {[] { return exp_of_constant_against("-100", "3.720075976020836e-44"); }, R"(3 ok {"schema_version":"1.0","status":"UNRESOLVED")"},
    {[] {
       return kernel_answer(R"({"kernel":"C","operation":"LEGACY_INTERVAL","action":"ELEMENTARY",)"
                            R"("function":"exp","value":{"lower":100,"upper":100}})");
     },
     R"("lower":2.688117141816135e+43,"lower_closed":true,"numeric_domain":"MATHEMATICAL_RANGE",)"
     R"("proof_status":"INTERVAL_PROPAGATION_SYMBOLIC","provenance":{"input_intervals":[],"rule":"exp_monotone"},)"
     R"("status":"INTERVAL_ARITHMETIC_VERIFIED","upper":2.688117141816136e+43,")"},
    // Sums of error bounds above 2^11 and below 2^-20.
    {[] {
       return kernel_answer(R"({"kernel":"C","operation":"COMPOSE_ABSOLUTE_ERRORS","parts":[)"
                            R"({"absolute_bound":5000,"assumptions":[],"provenance":[],"status":"EXACT_EQUALITY"},)"
                            R"({"absolute_bound":1,"assumptions":[],"provenance":[],"status":"EXACT_EQUALITY"}]})");
     },
     R"("result":{"absolute_bound":5001.0,"assumptions":[],"provenance":[],"status":"CERTIFIED_WITHIN_ERROR_BOUND"})"},
    {[] {
       return kernel_answer(R"({"kernel":"C","operation":"COMPOSE_ABSOLUTE_ERRORS","parts":[)"
                            R"({"absolute_bound":1e-300,"assumptions":[],"provenance":[],"status":"EXACT_EQUALITY"},)"
                            R"({"absolute_bound":1e-300,"assumptions":[],"provenance":[],"status":"EXACT_EQUALITY"}]})");
     },
     R"("result":{"absolute_bound":2e-300,"assumptions":[],"provenance":[],"status":"CERTIFIED_WITHIN_ERROR_BOUND"})"},
};

TEST(CAbi, AnswersIgnoreTheHostsMpfrExponentRangeAndKeepItsFlags) {
  struct HostSettings {
    mpfr_exp_t emin;
    mpfr_exp_t emax;
    mpfr_flags_t flags;
  };
  const HostSettings settings[] = {
      {mpfr_get_emin(), mpfr_get_emax(), 0},
      {-100, 100, MPFR_FLAGS_ERANGE | MPFR_FLAGS_DIVBY0},
      {-20, 11, MPFR_FLAGS_INEXACT},
  };
  for (const RangeCase& c : kRangeCases) {
    const std::string expected = c.call();
    EXPECT_NE(expected.find(c.expected_part), std::string::npos) << expected;
    for (const HostSettings& host : settings) {
      HostMpfrSettings scope(host.emin, host.emax, host.flags);
      EXPECT_EQ(c.call(), expected) << "host range [" << host.emin << ", " << host.emax << "]";
      EXPECT_EQ(mpfr_get_emin(), host.emin);
      EXPECT_EQ(mpfr_get_emax(), host.emax);
      EXPECT_EQ(mpfr_flags_save(), host.flags);
    }
  }
}

}  // namespace
