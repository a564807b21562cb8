// The memory a context keeps between calls: what the next call on it takes
// from there, how much is kept after a call far larger than the cap, that
// qz_context_free gives it all back, and that the formulas, results,
// functions and strings made on a context stay as they were whatever later
// calls, or freeing the context, do. Counted by the context's own accounting
// (retained_bytes) and by an upstream resource that stands in for the heap
// and checks every block it hands out comes back as it went.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <tuple>
#include <type_traits>
#include <memory_resource>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "boundary.h"
#include "harness.h"
#include "memory/context_memory.h"

namespace quorlin {
namespace {

using testing::take;

// The heap, counted: blocks and bytes handed out and not yet given back, the
// most bytes out at once, and every block's size and alignment, which its
// return must repeat. A handle made on a context may give its blocks back
// on another thread, so the count takes a lock.
class CountingHeap final : public std::pmr::memory_resource {
 public:
  ~CountingHeap() override { EXPECT_TRUE(blocks_.empty()) << blocks_.size() << " blocks never given back"; }

  std::size_t allocations() const {
    std::lock_guard lock(mutex_);
    return allocations_;
  }
  std::size_t outstanding_bytes() const {
    std::lock_guard lock(mutex_);
    return outstanding_;
  }
  std::size_t peak_bytes() const {
    std::lock_guard lock(mutex_);
    return peak_;
  }
  void reset_peak() {
    std::lock_guard lock(mutex_);
    peak_ = outstanding_;
  }

 private:
  struct Block {
    std::size_t bytes;
    std::size_t alignment;
  };

  void* do_allocate(std::size_t bytes, std::size_t alignment) override {
    std::lock_guard lock(mutex_);
    void* pointer = std::pmr::new_delete_resource()->allocate(bytes, alignment);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pointer) % alignment, 0u);
    blocks_[pointer] = {bytes, alignment};
    ++allocations_;
    outstanding_ += bytes;
    peak_ = std::max(peak_, outstanding_);
    return pointer;
  }
  void do_deallocate(void* pointer, std::size_t bytes, std::size_t alignment) override {
    std::lock_guard lock(mutex_);
    auto found = blocks_.find(pointer);
    if (found == blocks_.end()) {
      ADD_FAILURE() << "a block given back that was never handed out";
      return;
    }
    EXPECT_EQ(found->second.bytes, bytes);
    EXPECT_EQ(found->second.alignment, alignment);
    blocks_.erase(found);
    outstanding_ -= bytes;
    std::pmr::new_delete_resource()->deallocate(pointer, bytes, alignment);
  }
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

  mutable std::mutex mutex_;
  std::map<void*, Block> blocks_;
  std::size_t allocations_ = 0;
  std::size_t outstanding_ = 0;
  std::size_t peak_ = 0;
};

// LEGACY_IEEE754 ANALYZE with `names` names a side: an answer about ten
// times the request.
std::string ieee754_request(std::size_t names) {
  std::string inputs = "{";
  std::string outputs = "{";
  for (std::size_t i = 0; i < names; ++i) {
    const std::string separator = i > 0 ? "," : "";
    inputs += separator + "\"n" + std::to_string(i) + "\":\"float64\"";
    outputs += separator + "\"n" + std::to_string(i) + "\":\"float32\"";
  }
  return R"({"kernel":"A","operation":"LEGACY_IEEE754","action":"ANALYZE","input_dtypes":)" + inputs +
         R"(},"output_dtypes":)" + outputs + R"(},"rounding_mode":"NEAREST_EVEN"})";
}

// SEMANTIC_HASH of a flat call of `arguments` copies of x + y.
std::string semantic_hash_request(std::size_t arguments) {
  std::string request = R"({"schema_version":"1.0","kernel":"B","operation":"SEMANTIC_HASH",)"
                        R"("expression":{"op":"FunctionCall","name":"f","args":[)";
  for (std::size_t i = 0; i < arguments; ++i) {
    if (i > 0) request += ',';
    request += R"({"op":"Add","args":[{"op":"FreeVariable","name":"x"},{"op":"FreeVariable","name":"y"}]})";
  }
  return request + "]}}";
}

// The answer, or "error " and the context's last-error text.
std::string answer(QZ_Context* context, const std::string& request) {
  char* text = qz_kernel_execute_json(context, request.c_str());
  return text ? take(text) : "error " + take(qz_context_last_error(context));
}

// A context that keeps at most `cap` bytes, taken from `heap`.
QZ_Context* counted_context(std::size_t cap, CountingHeap& heap) { return new QZ_Context(cap, &heap); }

// The requests of the table below: a few large ones and refusals, then every
// seed request of the kernel's fuzzing corpus (each operation's requests,
// answered and refused), in the corpus's order.
std::vector<std::string> varied_requests() {
  std::vector<std::string> requests = {
      ieee754_request(3000),
      semantic_hash_request(2000),
      R"({"kernel":"B","operation":"LEGACY_EQUALITY","action":"FACT_MERGE","other_facts":)"
      R"([{"subject":"s","key":"x > 0"},{"subject":"s","key":"algebraic_structure:RING"},)"
      R"({"subject":"s","key":"x <= 0"}]})",
      R"({"kernel":"B","operation":"NO_SUCH_OPERATION"})",
      R"({"kernel":"B","operation":"SEMANTIC_HASH","expression":[1,2,)",
  };
  std::vector<std::filesystem::path> seeds;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(QUORLIN_SOURCE_DIR) / "fuzz/corpus/kernel_request")) {
    seeds.push_back(entry.path());
  }
  std::sort(seeds.begin(), seeds.end());
  for (const std::filesystem::path& seed : seeds) {
    std::ifstream in(seed, std::ios::binary);
    requests.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return requests;
}

// Byte for byte: every request of the table answered (or refused, with the
// same last-error text) on a fresh context, and twice in a row on one context
// that has served every request before it, as without a context.
TEST(ContextMemory, AnswersAndErrorsAreTheSameWithoutAContextOnAFreshOneAndOnOneThatKeptMemory) {
  const std::vector<std::string> requests = varied_requests();
  ASSERT_GT(requests.size(), 100u);
  testing::Context kept(qz_context_create());
  std::size_t answered = 0;
  for (const std::string& request : requests) {
    SCOPED_TRACE(request.substr(0, 80));
    const std::string without_context = take(qz_kernel_execute_json(nullptr, request.c_str()));
    testing::Context fresh(qz_context_create());
    const std::string on_fresh = answer(fresh.get(), request);
    if (without_context == "<NULL>") {
      EXPECT_TRUE(on_fresh.starts_with("error "));
    } else {
      EXPECT_EQ(on_fresh, without_context);
      ++answered;
    }
    EXPECT_EQ(answer(kept.get(), request), on_fresh);
    EXPECT_EQ(answer(kept.get(), request), on_fresh);
  }
  EXPECT_GT(answered, 100u);
  if (memory::kKeepsMemory) {
    EXPECT_GT(kept->memory.retained_bytes(), 0u);
  }
}

TEST(ContextMemory, TheSameCallAgainTakesNothingNewFromTheHeap) {
  CountingHeap heap;
  QZ_Context* context = counted_context(memory::ContextMemory::kDefaultCap, heap);
  // The pool's own records, made with the context.
  const std::size_t at_creation = heap.allocations();
  const std::string request = ieee754_request(2000);
  const std::string first = answer(context, request);
  ASSERT_NE(first.find("output:n1999"), std::string::npos);
  if (!memory::kKeepsMemory) {
    // The sanitizer build takes the call's memory from the heap itself.
    EXPECT_EQ(heap.allocations(), at_creation);
    EXPECT_EQ(context->memory.retained_bytes(), heap.outstanding_bytes());
    qz_context_free(context);
    EXPECT_EQ(heap.outstanding_bytes(), 0u);
    return;
  }
  // The call's request, result and answer came from the context, and all of
  // it stays there for the next call: the call is far below the cap.
  EXPECT_GT(heap.allocations(), at_creation + 10);
  EXPECT_EQ(context->memory.retained_bytes(), heap.outstanding_bytes());
  EXPECT_GT(heap.outstanding_bytes(), 10 * request.size());
  const std::size_t allocations = heap.allocations();
  const std::size_t retained = heap.outstanding_bytes();
  EXPECT_EQ(answer(context, request), first);
  EXPECT_EQ(heap.allocations(), allocations);
  EXPECT_EQ(heap.outstanding_bytes(), retained);
  qz_context_free(context);
  EXPECT_EQ(heap.outstanding_bytes(), 0u);
}

TEST(ContextMemory, AfterCallsFarLargerThanTheCapTheContextKeepsAtMostTheCapAndFreeingItReturnsAll) {
  constexpr std::size_t kCap = 256 << 10;
  CountingHeap heap;
  QZ_Context* context = counted_context(kCap, heap);
  const std::string requests[] = {
      semantic_hash_request(20000),  // 1.3 MB of request
      ieee754_request(8000),         // 3 MB of answer
      // Refused after its tree is read: what the call built goes back all the same.
      R"({"kernel":"B","operation":"NO_SUCH_OPERATION","padding":)" + semantic_hash_request(20000) + "}",
  };
  for (const std::string& request : requests) {
    SCOPED_TRACE(request.substr(0, 80));
    heap.reset_peak();
    const std::string text = answer(context, request);
    ASSERT_FALSE(text.empty());
    if (!memory::kKeepsMemory) continue;
    EXPECT_GT(heap.peak_bytes(), 16 * kCap);
    EXPECT_LE(context->memory.retained_bytes(), kCap);
    EXPECT_GT(context->memory.retained_bytes(), kCap / 2);
    EXPECT_EQ(heap.outstanding_bytes(), context->memory.retained_bytes());
  }
  qz_context_free(context);
  EXPECT_EQ(heap.outstanding_bytes(), 0u);
}

// A freed block is handed out again only for a request of its size class and
// alignment, and within the cap the block freed last stays.
TEST(KeptBlocks, ReuseBlocksByClassAndAlignmentWithinTheCap) {
  CountingHeap heap;
  {
    memory::KeptBlocks blocks(12'000, &heap);
    void* first = blocks.allocate(1000, 8);
    blocks.deallocate(first, 1000, 8);
    EXPECT_EQ(blocks.kept_bytes(), 1024u);  // 1000 bytes fall in the class of 1024
    EXPECT_EQ(blocks.allocate(1010, 16), first);
    EXPECT_EQ(blocks.kept_bytes(), 0u);
    void* aligned = blocks.allocate(1000, 4096);
    EXPECT_NE(aligned, first);
    EXPECT_EQ(heap.allocations(), 2u);
    blocks.deallocate(aligned, 1000, 4096);
    blocks.deallocate(first, 1010, 16);
    EXPECT_EQ(blocks.kept_bytes(), 2048u);
    EXPECT_EQ(heap.outstanding_bytes(), 2048u);

    // A larger block (9000 bytes fall in the class of 10240) makes room for
    // itself: one of the smaller kept blocks goes back.
    void* large = blocks.allocate(9000, 16);
    blocks.deallocate(large, 9000, 16);
    EXPECT_EQ(blocks.kept_bytes(), 10240u + 1024u);
    EXPECT_EQ(heap.outstanding_bytes(), 10240u + 1024u);
    // A block larger than the cap is never kept.
    blocks.deallocate(blocks.allocate(20'000, 16), 20'000, 16);
    EXPECT_EQ(blocks.kept_bytes(), 10240u + 1024u);
    EXPECT_EQ(blocks.allocate(9000, 16), large);
    blocks.deallocate(large, 9000, 16);
  }
  EXPECT_EQ(heap.outstanding_bytes(), 0u);
}

TEST(CallScope, BindsTheContextMemoryForOneCallAndHandsEveryPieceBack) {
  CountingHeap heap;
  memory::ContextMemory memory(memory::ContextMemory::kDefaultCap, &heap);
  EXPECT_EQ(memory::call_memory(), nullptr);
  EXPECT_EQ(memory::allocate_in_call(100, 8), nullptr);
  {
    memory::CallScope scope(&memory, memory::Binding::everything);
    if (!memory::kKeepsMemory) {
      EXPECT_EQ(memory::call_memory(), nullptr);
      return;
    }
    EXPECT_EQ(memory::call_memory(), &memory);
    {
      memory::CallScope nested(&memory, memory::Binding::everything);  // binding it again changes nothing
      EXPECT_EQ(memory::call_memory(), &memory);
    }
    EXPECT_EQ(memory::call_memory(), &memory);
    // Small pieces come from the pool, larger ones are blocks of their own.
    void* small = memory::allocate_in_call(100, 8);
    void* large = memory::allocate_in_call(100'000, 8);
    ASSERT_TRUE(small && large);
    EXPECT_TRUE(memory::deallocate_in_call(small, 100, 8));
    EXPECT_TRUE(memory::deallocate_in_call(large, 100'000, 8));
    EXPECT_GT(heap.outstanding_bytes(), 100'000u);
  }
  EXPECT_EQ(memory::call_memory(), nullptr);
  EXPECT_FALSE(memory::deallocate_in_call(nullptr, 0, 1));
  // Between calls the context holds only what it keeps: the pool's chunks
  // and the kept blocks.
  EXPECT_EQ(memory.retained_bytes(), heap.outstanding_bytes());
}

// ---- The exports other than the kernel's --------------------------------

// A balanced sum of `terms` terms \frac{x^{k}+i}{y+i+1}, six to a group.
std::string fraction_sum(std::size_t first, std::size_t terms) {
  if (terms <= 6) {
    std::string group = "(";
    for (std::size_t i = first; i < first + terms; ++i) {
      const std::string index = std::to_string(i);
      group += (i == first ? "\\frac{x^{" : "+\\frac{x^{") + std::to_string(i % 5 + 1) + "}+" + index + "}{y+" +
               index + "+1}";
    }
    return group + ")";
  }
  const std::size_t left = (terms + 11) / 12 * 6;
  return "(" + fraction_sum(first, left) + "+" + fraction_sum(first + left, terms - left) + ")";
}

// The IR of a balanced sum of `terms` terms v_(i mod 7) / (i + 1), from i =
// `first` on.
std::string sum_ir(std::size_t terms, std::size_t first = 0) {
  if (terms == 1) {
    return R"({"op":"Divide","args":[{"op":"FreeVariable","name":"v)" + std::to_string(first % 7) +
           R"("},{"op":"Constant","value":)" + std::to_string(first + 1) + "}]}";
  }
  const std::size_t left = terms / 2;
  return R"({"op":"Add","args":[)" + sum_ir(left, first) + "," + sum_ir(terms - left, first + left) + "]}";
}

// A handle's text as a caller reads it, or "error " and the last-error text.
std::string result_text(QZ_Context* context, QZ_Result* result) {
  if (!result) return "error " + take(qz_context_last_error(context));
  testing::Result owned(result);
  return take(qz_result_to_json(result)) + take(qz_result_to_tex(result));
}

std::string function_text(QZ_Context* context, QZ_Function* function) {
  if (!function) return "error " + take(qz_context_last_error(context));
  testing::Function owned(function);
  return take(qz_function_to_json(function)) + take(qz_function_inspect_json(function));
}

// A formula's text: the verdict on it against itself, which holds its IR
// twice with its hash.
std::string formula_text(QZ_Context* context, QZ_Formula* formula) {
  if (!formula) return "error " + take(qz_context_last_error(context));
  testing::Formula owned(formula);
  return result_text(context, qz_verify_pair(context, formula, formula));
}

std::string string_text(QZ_Context* context, char* text) {
  return text ? take(text) : "error " + take(qz_context_last_error(context));
}

// One call of an export on `context` (which may be NULL), its answer as text.
struct ExportCall {
  const char* name;
  std::function<std::string(QZ_Context*)> call;
};

std::vector<ExportCall> export_calls() {
  static const std::string large_tex = fraction_sum(0, 400);
  static const std::string large_ir = sum_ir(2000);
  const auto tex = [](std::string text) {
    return [text](QZ_Context* context) { return formula_text(context, qz_formula_from_tex(context, text.c_str())); };
  };
  const auto json = [](std::string text) {
    return [text](QZ_Context* context) { return formula_text(context, qz_formula_from_json(context, text.c_str())); };
  };
  // A call given two formulas, or a function, made on the same context first.
  const auto pair = [](std::string theory, std::string implementation) {
    return [theory, implementation](QZ_Context* context) {
      testing::Formula left(qz_formula_from_tex(context, theory.c_str()));
      testing::Formula right(qz_formula_from_tex(context, implementation.c_str()));
      return result_text(context, qz_verify_pair(context, left.get(), right.get()));
    };
  };
  const auto on_function = [](std::string ir, std::function<std::string(QZ_Context*, QZ_Function*)> use) {
    return [ir, use](QZ_Context* context) {
      testing::Function function(qz_function_from_ir_json(context, ir.c_str(), R"({"assumptions":["x > 0"]})"));
      return use(context, function.get());
    };
  };
  const auto bundle = [](std::string theory, std::string implementation, const char* section) {
    return [theory, implementation, section](QZ_Context* context) {
      testing::Formula left(qz_formula_from_tex(context, theory.c_str()));
      testing::Formula right(qz_formula_from_tex(context, implementation.c_str()));
      testing::Result result(qz_verify_pair(context, left.get(), right.get()));
      return string_text(context,
                         qz_result_to_audit_bundle_json(context, result.get(), section, R"({"os":"linux"})", nullptr));
    };
  };
  return {
      {"tex", tex("\\frac{a+b}{c-d} + \\sin x")},
      {"tex large", tex(large_tex)},
      {"tex refused", tex("x^23")},
      {"tex refused by the lexer after a parse error", tex("(x+) + " + large_tex + " + 1.2.3")},
      {"json", json(R"({"op":"Add","args":[{"op":"FreeVariable","name":"x"},{"op":"Constant","value":1}]})")},
      {"json large", json(large_ir)},
      {"json refused", json("{")},
      {"verify", [](QZ_Context* context) {
         testing::Formula formula(qz_formula_from_tex(context, large_tex.c_str()));
         return result_text(context, qz_verify(context, formula.get()));
       }},
      {"verify_pair equal", pair(large_tex, large_tex)},
      {"verify_pair diverged", pair("x+1", "x+2")},
      {"verify_pair unresolved", pair("x+x", "2\xC2\xB7x")},
      {"audit_ir_json", [](QZ_Context* context) { return result_text(context, qz_audit_ir_json(context, large_ir.c_str())); }},
      {"function_from_ir_json", on_function(large_ir, [](QZ_Context* context, QZ_Function* function) {
         return function_text(context, qz_function_substitute_json(context, function, "{}"));
       })},
      {"function_from_json refused", [](QZ_Context* context) {
         return function_text(context, qz_function_from_json(context, "[1,"));
       }},
      {"function_evaluate_json", on_function(large_ir, [](QZ_Context* context, QZ_Function* function) {
         std::string bindings = "{";
         for (int i = 0; i < 7; ++i) bindings += (i ? ",\"v" : "\"v") + std::to_string(i) + "\":" + std::to_string(i + 2);
         return string_text(context, qz_function_evaluate_json(context, function, (bindings + "}").c_str()));
       })},
      {"function_evaluate_json unresolved", on_function(large_ir, [](QZ_Context* context, QZ_Function* function) {
         return string_text(context, qz_function_evaluate_json(context, function, R"({"v0":1})"));
       })},
      {"function_substitute_json", on_function(large_ir, [](QZ_Context* context, QZ_Function* function) {
         return function_text(context,
                              qz_function_substitute_json(context, function, R"({"v1":{"op":"Constant","value":2.5}})"));
       })},
      {"function record round trip", on_function(large_ir, [](QZ_Context* context, QZ_Function* function) {
         const std::string record = take(qz_function_to_json(function));
         return function_text(context, qz_function_from_json(context, record.c_str()));
       })},
      {"audit bundle", bundle(large_tex, large_tex, R"({"repository":"r","commit":"c"})")},
      {"audit bundle refused section", bundle("x+1", "x+2", "[1,")},
      {"result with caller parts", [](QZ_Context* context) {
         testing::Formula formula(qz_formula_from_tex(context, large_tex.c_str()));
         testing::Result result(qz_verify_pair(context, formula.get(), formula.get()));
         return result_text(context, qz_result_with_caller_parts(context, result.get(),
                                                                 R"({"assumptions":["n > 0"],"unresolved_reason":"r"})"));
       }},
      {"result with caller parts refused", [](QZ_Context* context) {
         testing::Formula formula(qz_formula_from_tex(context, "x"));
         testing::Result result(qz_verify_pair(context, formula.get(), formula.get()));
         return result_text(context, qz_result_with_caller_parts(context, result.get(), R"({"assumptions":[3]})"));
       }},
  };
}

// Byte for byte: every export's answer (or refusal, with the same last-error
// text) on a fresh context, and twice in a row on one context that has served
// every call before it, as without a context.
TEST(ContextMemory, EveryExportAnswersOnAContextThatKeptMemoryAsOnAFreshOneAndWithoutOne) {
  testing::Context kept(qz_context_create());
  for (const ExportCall& entry : export_calls()) {
    SCOPED_TRACE(entry.name);
    const std::string without_context = entry.call(nullptr);
    testing::Context fresh(qz_context_create());
    const std::string on_fresh = entry.call(fresh.get());
    if (on_fresh.starts_with("error ")) {
      EXPECT_TRUE(without_context.starts_with("error "));
    } else {
      EXPECT_EQ(on_fresh, without_context);
    }
    EXPECT_EQ(entry.call(kept.get()), on_fresh);
    EXPECT_EQ(entry.call(kept.get()), on_fresh);
  }
}

// Handles and strings made on a context read the same after many later calls
// on it have reused its memory, and after the context is gone.
TEST(ContextMemory, ObjectsMadeOnAContextStayIntactAfterLaterCallsAndAfterTheContextIsFreed) {
  QZ_Context* context = qz_context_create();
  const std::string tex = fraction_sum(0, 300);
  const std::string ir = sum_ir(1500);
  testing::Formula theory(qz_formula_from_tex(context, tex.c_str()));
  testing::Formula implementation(qz_formula_from_json(context, ir.c_str()));
  testing::Result result(qz_verify_pair(context, theory.get(), implementation.get()));
  testing::Result audit(qz_audit_ir_json(context, ir.c_str()));
  // Parts read on the context's memory, carried by a result that outlives it.
  const std::string parts = R"({"assumptions":["n > 0"],"reconstruction":{"schema_version":"1.0","status":"EXACT",)"
                            R"("original_theory":)" + ir + "}}";
  testing::Result with_parts(qz_result_with_caller_parts(context, result.get(), parts.c_str()));
  testing::Function function(qz_function_from_ir_json(context, ir.c_str(), nullptr));
  testing::Function substituted(qz_function_substitute_json(context, function.get(), R"({"v2":{"op":"Constant","value":2}})"));
  char* bundle = qz_result_to_audit_bundle_json(context, result.get(), nullptr, nullptr, nullptr);
  char* value = qz_function_evaluate_json(context, substituted.get(), R"({"v0":1,"v1":2,"v3":3,"v4":4,"v5":5,"v6":6})");
  ASSERT_TRUE(theory && implementation && result && audit && with_parts && function && substituted && bundle && value);
  const std::string bundle_text = bundle;
  const std::string value_text = value;

  // What each handle reads as, taken again after every round of later calls.
  const auto readings = [&] {
    std::vector<std::string> texts;
    testing::Result pair(qz_verify_pair(nullptr, theory.get(), implementation.get()));
    texts.push_back(take(qz_result_to_json(pair.get())));
    texts.push_back(take(qz_result_to_json(result.get())));
    texts.push_back(take(qz_result_to_json(audit.get())));
    texts.push_back(take(qz_result_to_json(with_parts.get())));
    texts.push_back(take(qz_function_to_json(function.get())));
    texts.push_back(take(qz_function_to_json(substituted.get())));
    texts.push_back(bundle);
    texts.push_back(value);
    return texts;
  };
  const std::vector<std::string> before = readings();
  EXPECT_EQ(before[6], bundle_text);
  EXPECT_EQ(before[7], value_text);
  for (int round = 0; round < 3; ++round) {
    for (const ExportCall& entry : export_calls()) entry.call(context);
    answer(context, semantic_hash_request(3000));
    EXPECT_EQ(readings(), before);
  }
  qz_context_free(context);
  EXPECT_EQ(readings(), before);
  qz_string_free(value);
  qz_string_free(bundle);
}

// The exports that hand back formulas and functions take their scratch from
// the context, and the blocks of the trees they hand back are lent by it: the
// same call again, once what the first one returned has gone, takes nothing
// new from the heap the context draws on, and what they return outlives the
// context, its blocks going back to that heap when it goes.
TEST(ContextMemory, ReadingAFormulaOrFunctionTakesItsMemoryFromTheContext) {
  const std::string ir = sum_ir(3000);
  const std::string tex = fraction_sum(0, 600);
  const std::string expected_from_json = formula_text(nullptr, qz_formula_from_json(nullptr, ir.c_str()));
  const std::string expected_from_tex = formula_text(nullptr, qz_formula_from_tex(nullptr, tex.c_str()));
  CountingHeap heap;
  QZ_Context* context = counted_context(memory::ContextMemory::kDefaultCap, heap);
  const std::size_t at_creation = heap.allocations();
  const auto read_all = [&] {
    return std::tuple(testing::Formula(qz_formula_from_json(context, ir.c_str())),
                      testing::Formula(qz_formula_from_tex(context, tex.c_str())),
                      testing::Function(qz_function_from_ir_json(context, ir.c_str(), nullptr)));
  };
  read_all();  // made and freed: their blocks go back to the context
  const std::size_t allocations = heap.allocations();
  auto [from_json, from_tex, function] = read_all();
  ASSERT_TRUE(from_json && from_tex && function);
  if (memory::kKeepsMemory) {
    EXPECT_GT(allocations, at_creation);
    EXPECT_EQ(heap.allocations(), allocations);
    EXPECT_GT(context->memory.retained_bytes(), 0u);
  } else {
    EXPECT_EQ(heap.allocations(), at_creation);
  }
  qz_context_free(context);
  // Only the blocks lent to the three handles are still out.
  EXPECT_EQ(heap.outstanding_bytes() > 0, memory::kKeepsMemory);
  EXPECT_EQ(formula_text(nullptr, from_json.release()), expected_from_json);
  EXPECT_EQ(formula_text(nullptr, from_tex.release()), expected_from_tex);
  EXPECT_NE(take(qz_function_to_json(function.get())).find("v6"), std::string::npos);
  function.reset();
  EXPECT_EQ(heap.outstanding_bytes(), 0u);
}

TEST(ContextMemory, SubstitutingTakesTheNewFunctionsMemoryFromTheContext) {
  const std::string ir = sum_ir(3000);
  // A long name and a long string value are copied into the new function too.
  const std::string bindings =
      R"({"v2":{"op":"Constant","value":2},"v3":{"op":"FreeVariable","name":"a_name_longer_than_a_short_text"},)"
      R"("v4":{"op":"Constant","literal_text":"0.10000000000000000000000001","value":0.1}})";
  testing::Function function(qz_function_from_ir_json(nullptr, ir.c_str(), nullptr));
  ASSERT_TRUE(function);
  const std::string expected = function_text(nullptr, qz_function_substitute_json(nullptr, function.get(), bindings.c_str()));
  ASSERT_NE(expected.find("a_name_longer_than_a_short_text"), std::string::npos);
  CountingHeap heap;
  QZ_Context* context = counted_context(memory::ContextMemory::kDefaultCap, heap);
  const auto substitute = [&] {
    return testing::Function(qz_function_substitute_json(context, function.get(), bindings.c_str()));
  };
  substitute();  // made and freed: its blocks go back to the context
  const std::size_t allocations = heap.allocations();
  testing::Function substituted = substitute();
  ASSERT_TRUE(substituted);
  EXPECT_EQ(heap.allocations(), allocations);
  qz_context_free(context);
  // Only the blocks lent to the new function are still out.
  EXPECT_EQ(heap.outstanding_bytes() > 0, memory::kKeepsMemory);
  EXPECT_EQ(function_text(nullptr, substituted.release()), expected);
  EXPECT_EQ(heap.outstanding_bytes(), 0u);
}

TEST(ContextMemory, AFunctionReadFromItsRecordTakesItsMemoryFromTheContext) {
  testing::Function original(qz_function_from_ir_json(nullptr, sum_ir(3000).c_str(), R"({"provenance":{"by":"test"}})"));
  ASSERT_TRUE(original);
  const std::string record = take(qz_function_to_json(original.get()));
  const std::string expected = function_text(nullptr, qz_function_from_json(nullptr, record.c_str()));
  CountingHeap heap;
  QZ_Context* context = counted_context(memory::ContextMemory::kDefaultCap, heap);
  testing::Function(qz_function_from_json(context, record.c_str()));  // made and freed
  const std::size_t allocations = heap.allocations();
  testing::Function read(qz_function_from_json(context, record.c_str()));
  ASSERT_TRUE(read);
  EXPECT_EQ(heap.allocations(), allocations);
  qz_context_free(context);
  // The expression read from the record lies in blocks the context lent.
  EXPECT_EQ(heap.outstanding_bytes() > 0, memory::kKeepsMemory);
  EXPECT_EQ(function_text(nullptr, read.release()), expected);
  EXPECT_EQ(heap.outstanding_bytes(), 0u);
}

// Byte for byte: after large calls of every kind on one context (a formula
// read from TeX and from JSON, a function evaluated, an audit bundle, kernel
// calls whose answers are ten times their requests), small and large calls
// answer on it as on a fresh context.
TEST(ContextMemory, AfterLargeCallsOfEveryKindAReusedContextAnswersAsAFreshOne) {
  testing::Context kept(qz_context_create());
  const std::string tex = fraction_sum(0, 3000);
  const std::string ir = sum_ir(20000);
  {
    testing::Formula theory(qz_formula_from_tex(kept.get(), tex.c_str()));
    testing::Formula implementation(qz_formula_from_json(kept.get(), ir.c_str()));
    testing::Result result(qz_verify_pair(kept.get(), theory.get(), implementation.get()));
    ASSERT_TRUE(theory && implementation && result);
    EXPECT_FALSE(string_text(kept.get(), qz_result_to_audit_bundle_json(kept.get(), result.get(), nullptr, nullptr,
                                                                        nullptr))
                     .starts_with("error "));
    testing::Function function(qz_function_from_ir_json(kept.get(), ir.c_str(), nullptr));
    EXPECT_FALSE(string_text(kept.get(), qz_function_evaluate_json(kept.get(), function.get(),
                                                                   R"({"v0":1,"v1":2,"v2":3,"v3":4,"v4":5,"v5":6,"v6":7})"))
                     .starts_with("error "));
    EXPECT_FALSE(answer(kept.get(), ieee754_request(8000)).starts_with("error "));
    EXPECT_FALSE(answer(kept.get(), semantic_hash_request(20000)).starts_with("error "));
  }
  for (const ExportCall& entry : export_calls()) {
    SCOPED_TRACE(entry.name);
    testing::Context fresh(qz_context_create());
    EXPECT_EQ(entry.call(kept.get()), entry.call(fresh.get()));
  }
  const std::vector<std::string> requests = varied_requests();
  for (std::size_t i = 0; i < 40 && i < requests.size(); ++i) {
    SCOPED_TRACE(requests[i].substr(0, 80));
    testing::Context fresh(qz_context_create());
    EXPECT_EQ(answer(kept.get(), requests[i]), answer(fresh.get(), requests[i]));
  }
}

// What a context holds between calls, with the blocks given back to it and
// waiting on its shelf, stays within its cap: a formula whose blocks are far
// more than the cap gives back only what fits, an audit bundle whose text is
// larger than the cap leaves none of it kept, and freeing the context
// returns everything but what handles still hold.
TEST(ContextMemory, WhatAContextHoldsAndWhatIsGivenBackToItStayWithinTheCap) {
  constexpr std::size_t kCap = 256 << 10;
  CountingHeap heap;
  QZ_Context* context = counted_context(kCap, heap);
  const std::string tex = fraction_sum(0, 3000);  // about 7 MB of nodes
  const std::string expected = formula_text(nullptr, qz_formula_from_tex(nullptr, tex.c_str()));
  for (int round = 0; round < 3; ++round) {
    testing::Formula formula(qz_formula_from_tex(context, tex.c_str()));
    ASSERT_TRUE(formula);
    if (memory::kKeepsMemory) EXPECT_GT(heap.outstanding_bytes(), 16 * kCap);
    EXPECT_EQ(formula_text(context, formula.release()), expected);
    // Freed: the context's own memory and the blocks waiting for it.
    EXPECT_LE(heap.outstanding_bytes(), kCap);
    EXPECT_LE(context->memory.retained_bytes(), kCap);
  }
  testing::Formula formula(qz_formula_from_tex(context, tex.c_str()));
  testing::Result result(qz_verify_pair(context, formula.get(), formula.get()));
  const std::string bundle =
      string_text(context, qz_result_to_audit_bundle_json(context, result.get(), nullptr, nullptr, nullptr));
  ASSERT_GT(bundle.size(), kCap);
  EXPECT_EQ(bundle, string_text(nullptr, qz_result_to_audit_bundle_json(nullptr, result.get(), nullptr, nullptr, nullptr)));
  EXPECT_LE(context->memory.retained_bytes(), kCap);
  qz_context_free(context);
  result.reset();
  formula.reset();
  EXPECT_EQ(heap.outstanding_bytes(), 0u);
}

// Formulas made on a context may be freed on another thread while calls on
// the context run: their blocks wait for the context, which answers as
// before, and everything goes back when both are done.
TEST(ContextMemory, FormulasFreedOnAnotherThreadWhileTheContextWorks) {
  CountingHeap heap;
  QZ_Context* context = counted_context(memory::ContextMemory::kDefaultCap, heap);
  const std::string expected = formula_text(nullptr, qz_formula_from_tex(nullptr, fraction_sum(0, 200).c_str()));
  std::vector<QZ_Formula*> formulas;
  for (int i = 0; i < 40; ++i) formulas.push_back(qz_formula_from_tex(context, fraction_sum(i, 200).c_str()));
  std::thread freeing([&formulas] {
    for (QZ_Formula* formula : formulas) qz_formula_free(formula);
  });
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(formula_text(context, qz_formula_from_tex(context, fraction_sum(0, 200).c_str())), expected);
  }
  freeing.join();
  EXPECT_EQ(formula_text(context, qz_formula_from_tex(context, fraction_sum(0, 200).c_str())), expected);
  // The next call keeps what was given back since the last one.
  answer(context, semantic_hash_request(1));
  EXPECT_EQ(heap.outstanding_bytes(), context->memory.retained_bytes());
  qz_context_free(context);
  EXPECT_EQ(heap.outstanding_bytes(), 0u);
}

// A call states how it binds its context's memory: there is no binding by
// default for an export to take without saying so.
TEST(CallScope, EveryCallStatesItsBinding) {
  static_assert(!std::is_constructible_v<memory::CallScope, memory::ContextMemory*>);
  static_assert(std::is_nothrow_constructible_v<memory::CallScope, memory::ContextMemory*, memory::Binding>);
  static_assert(!std::is_convertible_v<memory::ContextMemory*, memory::CallScope>);
  memory::ContextMemory memory;
  memory::CallScope scope(&memory, memory::Binding::everything);
  EXPECT_EQ(memory::call_memory(), memory::kKeepsMemory ? &memory : nullptr);
}

TEST(CallScope, BindingOnlyScratchLeavesValuesOnTheHeap) {
  CountingHeap heap;
  memory::ContextMemory memory(memory::ContextMemory::kDefaultCap, &heap);
  EXPECT_EQ(memory::call_resource(), std::pmr::new_delete_resource());
  {
    memory::CallScope scope(&memory, memory::Binding::scratch);
    EXPECT_EQ(memory::call_memory(), nullptr);
    EXPECT_EQ(memory::allocate_in_call(100, 8), nullptr);
    if (memory::kKeepsMemory) {
      EXPECT_EQ(memory::call_resource(), &memory);
    } else {
      EXPECT_EQ(memory::call_resource(), std::pmr::new_delete_resource());
    }
  }
  EXPECT_EQ(memory::call_resource(), std::pmr::new_delete_resource());
  {
    memory::CallScope scope(&memory, memory::Binding::everything);
    EXPECT_EQ(memory::call_resource(), memory::kKeepsMemory ? static_cast<std::pmr::memory_resource*>(&memory)
                                                             : std::pmr::new_delete_resource());
  }
  EXPECT_EQ(memory.retained_bytes(), heap.outstanding_bytes());
}

}  // namespace
}  // namespace quorlin
