// The memory a context keeps between kernel calls: what the next call on it
// takes from there, how much is kept after a call far larger than the cap,
// and that qz_context_free gives it all back. Counted by the context's own
// accounting (retained_bytes) and by an upstream resource that stands in for
// the heap and checks every block it hands out comes back as it went.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory_resource>
#include <string>
#include <vector>

#include "boundary.h"
#include "harness.h"
#include "memory/context_memory.h"

namespace quorlin {
namespace {

using testing::take;

// The heap, counted: blocks and bytes handed out and not yet given back, the
// most bytes out at once, and every block's size and alignment, which its
// return must repeat.
class CountingHeap final : public std::pmr::memory_resource {
 public:
  ~CountingHeap() override { EXPECT_TRUE(blocks_.empty()) << blocks_.size() << " blocks never given back"; }

  std::size_t allocations() const { return allocations_; }
  std::size_t outstanding_bytes() const { return outstanding_; }
  std::size_t peak_bytes() const { return peak_; }
  void reset_peak() { peak_ = outstanding_; }

 private:
  struct Block {
    std::size_t bytes;
    std::size_t alignment;
  };

  void* do_allocate(std::size_t bytes, std::size_t alignment) override {
    void* pointer = std::pmr::new_delete_resource()->allocate(bytes, alignment);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pointer) % alignment, 0u);
    blocks_[pointer] = {bytes, alignment};
    ++allocations_;
    outstanding_ += bytes;
    peak_ = std::max(peak_, outstanding_);
    return pointer;
  }
  void do_deallocate(void* pointer, std::size_t bytes, std::size_t alignment) override {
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
    memory::CallScope scope(&memory);
    if (!memory::kKeepsMemory) {
      EXPECT_EQ(memory::call_memory(), nullptr);
      return;
    }
    EXPECT_EQ(memory::call_memory(), &memory);
    {
      memory::CallScope nested(&memory);  // binding it again changes nothing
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

}  // namespace
}  // namespace quorlin
