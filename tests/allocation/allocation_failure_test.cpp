// Memory running out part-way through a call: every export that takes a
// context reports it there as "PANIC_CONTAINED" (never leaving an older,
// unrelated text in place), and the exports without one give NULL or the
// text the interface fixes for a failed write.
//
// Allocation through operator new is made to fail from the n-th allocation
// of one call on, for n = 0, 1, 2, ... until the call succeeds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <set>
#include <string>

#include "../harness.h"
#include "quorlin.h"

namespace {

// Allocations still granted on this thread before every further one fails;
// negative: no limit.
thread_local long allocations_left = -1;

void* allocate(std::size_t size) {
  if (allocations_left == 0) throw std::bad_alloc();
  if (allocations_left > 0) --allocations_left;
  if (void* memory = std::malloc(size ? size : 1)) return memory;
  throw std::bad_alloc();
}

}  // namespace

// Every form of new and delete without an alignment is replaced, so that each
// allocation is released by the same allocator (the sanitizers check that).
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept {
  return operator new(size, nothrow);
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }

namespace {

constexpr const char* kSum =
    R"({"op":"Add","args":[{"op":"FreeVariable","name":"x"},{"op":"FreeVariable","name":"y"}]})";
constexpr const char* kEarlierError = "QZ_STATUS_INVALID_JSON";
// More allocations than any call below makes: the sweep stops at success.
constexpr long kSweepLimit = 20000;

using quorlin::testing::take;

// Runs `call` with the n-th and every later allocation failing, for each n
// until the call succeeds; returns the distinct answers seen, each the
// returned text or "NULL, stored " and the context's last error. The context
// holds an unrelated earlier failure before every call.
std::set<std::string> answers_while_memory_runs_out(
    const std::function<char*(QZ_Context*)>& call) {
  std::set<std::string> answers;
  for (long n = 0; n < kSweepLimit; ++n) {
    QZ_Context* context = qz_context_create();
    qz_formula_free(qz_formula_from_json(context, "{"));
    allocations_left = n;
    char* text = call(context);
    allocations_left = -1;
    bool succeeded = text != nullptr;
    answers.insert(succeeded ? "text" : "NULL, stored " + take(qz_context_last_error(context)));
    qz_string_free(text);
    qz_context_free(context);
    if (succeeded) return answers;
  }
  ADD_FAILURE() << "the call never succeeded";
  return answers;
}

// Handle-making exports, seen as a text: "text" when a handle came back.
template <class Handle>
char* made(Handle* handle, void (*free)(Handle*)) {
  free(handle);
  return handle ? static_cast<char*>(std::malloc(1)) : nullptr;
}

class AllocationFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    formula_ = qz_formula_from_json(nullptr, kSum);
    result_ = qz_verify_pair(nullptr, formula_, formula_);
    function_ = qz_result_theory_function(result_);
    function_record_ = take(qz_function_to_json(function_));
    ASSERT_TRUE(result_ && function_);
  }
  void TearDown() override {
    qz_function_free(function_);
    qz_result_free(result_);
    qz_formula_free(formula_);
  }

  QZ_Formula* formula_ = nullptr;
  QZ_Result* result_ = nullptr;
  QZ_Function* function_ = nullptr;
  std::string function_record_;
};

TEST_F(AllocationFailure, ExportsWithAContextReportPanicContained) {
  const std::string record = function_record_;
  QZ_Function* function = function_;
  QZ_Result* result = result_;
  const std::pair<const char*, std::function<char*(QZ_Context*)>> calls[] = {
      {"qz_formula_from_json", [](QZ_Context* c) { return made(qz_formula_from_json(c, kSum), qz_formula_free); }},
      {"qz_formula_from_tex",
       [](QZ_Context* c) { return made(qz_formula_from_tex(c, R"(\frac{a}{b} + \sqrt{c})"), qz_formula_free); }},
      {"qz_audit_ir_json", [](QZ_Context* c) { return made(qz_audit_ir_json(c, kSum), qz_result_free); }},
      {"qz_audit_project_ir_json",
       [](QZ_Context* c) { return made(qz_audit_project_ir_json(c, kSum), qz_result_free); }},
      {"qz_function_from_json",
       [&](QZ_Context* c) { return made(qz_function_from_json(c, record.c_str()), qz_function_free); }},
      {"qz_function_from_ir_json",
       [](QZ_Context* c) {
         return made(qz_function_from_ir_json(c, kSum, R"({"assumptions":["x > 0"],"evidence":[1]})"),
                     qz_function_free);
       }},
      {"qz_function_substitute_json",
       [&](QZ_Context* c) {
         return made(qz_function_substitute_json(c, function, R"({"x":{"op":"Constant","value":2}})"),
                     qz_function_free);
       }},
      {"qz_function_evaluate_json",
       [&](QZ_Context* c) { return qz_function_evaluate_json(c, function, R"({"x":1,"y":[2,3]})"); }},
      {"qz_result_to_audit_bundle_json",
       [&](QZ_Context* c) { return qz_result_to_audit_bundle_json(c, result, R"({"file":"a.c"})", nullptr, "[1]"); }},
      {"qz_result_with_caller_parts",
       [&](QZ_Context* c) {
         return made(qz_result_with_caller_parts(
                         c, result, R"({"assumptions":["n > 0"],"unresolved_reason":"r","reconstruction":)"
                                    R"({"schema_version":"1.0","status":"EXACT","original_theory":{"op":"Constant","value":1}}})"),
                     qz_result_free);
       }},
      {"qz_kernel_execute_json",
       [](QZ_Context* c) {
         return qz_kernel_execute_json(c, R"({"schema_version":"1.0","kernel":"B","operation":"SEMANTIC_HASH",)"
                                          R"("expression":{"op":"FreeVariable","name":"x"}})");
       }},
  };
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    EXPECT_EQ(answers_while_memory_runs_out(call), (std::set<std::string>{"NULL, stored PANIC_CONTAINED", "text"}));
  }
}

TEST_F(AllocationFailure, VerificationNeverTouchesItsContext) {
  QZ_Formula* formula = formula_;
  EXPECT_EQ(answers_while_memory_runs_out([&](QZ_Context* c) {
              return made(qz_verify_pair(c, formula, formula), qz_result_free);
            }),
            (std::set<std::string>{std::string("NULL, stored ") + kEarlierError, "text"}));
  EXPECT_EQ(answers_while_memory_runs_out([&](QZ_Context* c) { return made(qz_verify(c, formula), qz_result_free); }),
            (std::set<std::string>{std::string("NULL, stored ") + kEarlierError, "text"}));
}

// The answers of a writer without a context while memory runs out: "full"
// for the whole text, else what it returned instead.
std::set<std::string> writer_answers(const std::function<char*()>& write, const std::string& full) {
  std::set<std::string> seen;
  for (long n = 0; n < kSweepLimit; ++n) {
    allocations_left = n;
    char* text = write();
    allocations_left = -1;
    std::string answer = take(text);
    seen.insert(answer == full ? "full" : answer);
    if (answer == full) return seen;
  }
  ADD_FAILURE() << "the writer never succeeded";
  return seen;
}

// The whole result falls back to {"status":"UNRESOLVED"} and the function
// record to "", as the interface fixes for a write that fails.
TEST_F(AllocationFailure, ContextlessWritersFallBackToTheirFixedTexts) {
  QZ_Result* result = result_;
  QZ_Function* function = function_;
  EXPECT_EQ(writer_answers([&] { return qz_result_to_json(result); }, take(qz_result_to_json(result_))),
            (std::set<std::string>{"full", R"({"status":"UNRESOLVED"})"}));
  EXPECT_EQ(writer_answers([&] { return qz_function_to_json(function); }, function_record_),
            (std::set<std::string>{"full", ""}));
}

TEST(AllocationFailureContext, CreatingAContextGivesNull) {
  allocations_left = 0;
  QZ_Context* context = qz_context_create();
  allocations_left = -1;
  EXPECT_EQ(context, nullptr);
  qz_context_free(context);
}

// Memory running out part-way through a kernel call on a context that kept
// the memory of an earlier call, for each allocation of the call in turn: the
// call reports PANIC_CONTAINED, and the same context then answers both
// requests byte for byte as a call without a context does.
TEST(AllocationFailureContext, AContextThatRanOutPartWayAnswersAsWithoutOne) {
  const std::string small = R"({"schema_version":"1.0","kernel":"B","operation":"SEMANTIC_HASH","expression":)" +
                            std::string(kSum) + "}";
  std::string large = R"({"schema_version":"1.0","kernel":"B","operation":"SEMANTIC_HASH",)"
                      R"("expression":{"op":"FunctionCall","name":"f","args":[)";
  for (int i = 0; i < 300; ++i) large += (i > 0 ? "," : "") + std::string(kSum);
  large += "]}}";
  const std::string small_answer = take(qz_kernel_execute_json(nullptr, small.c_str()));
  const std::string large_answer = take(qz_kernel_execute_json(nullptr, large.c_str()));
  ASSERT_NE(large_answer, "<NULL>");
  std::set<std::string> answers;
  for (long n = 0; n < kSweepLimit; ++n) {
    QZ_Context* context = qz_context_create();
    ASSERT_EQ(take(qz_kernel_execute_json(context, small.c_str())), small_answer);
    allocations_left = n;
    char* text = qz_kernel_execute_json(context, large.c_str());
    allocations_left = -1;
    const bool succeeded = text != nullptr;
    answers.insert(succeeded ? take(text) : "NULL, stored " + take(qz_context_last_error(context)));
    EXPECT_EQ(take(qz_kernel_execute_json(context, large.c_str())), large_answer) << "after failing at " << n;
    EXPECT_EQ(take(qz_kernel_execute_json(context, small.c_str())), small_answer) << "after failing at " << n;
    qz_context_free(context);
    if (succeeded) break;
  }
  EXPECT_EQ(answers, (std::set<std::string>{"NULL, stored PANIC_CONTAINED", large_answer}));
}

}  // namespace
