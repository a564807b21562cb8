// Memory that a context keeps between calls.
//
// A large request costs more in fresh memory than in work: the C library
// hands the large blocks of a freed tree back to the system (as mappings of
// their own, or by trimming the top of its heap), and the next call faults
// them in again page by page. So a context keeps the memory of the calls
// made on it: what a call on it frees goes to blocks the context holds, sorted by
// size, and the next call on that context takes its memory from them before
// it asks the heap. At most `cap` bytes are kept (128 MiB unless a test asks
// for less: a call of about a megabyte whose answer is ten times that uses
// some 80 MiB); what is freed beyond that goes back to the heap at once, and
// qz_context_free returns the rest.
//
// Every export that takes a context binds the context's memory to the thread
// for as long as it runs (CallScope), in one of two ways:
// - Everything: for the kernel call and the audit-bundle writer, whose
//   answers leave as strings copied out at the end.
//   The JSON module takes the blocks of parsed trees, the containers and long
//   strings of every value it builds, its large scratch and the answer text
//   from the context's memory, and so does the canonical form's text.
// - Scratch: for the exports that hand back values (formulas, results,
//   functions). Those values are built on the heap, as without a context, so
//   they outlive the call, the context and any later reuse of its memory;
//   only the call's scratch, the working containers a call makes and drops
//   before it returns (call_resource()), comes from the context's memory.
// - Lent: the trees a call binding scratch builds that outlive it (a formula
//   read from TeX or JSON, a function, the parts a result carries) take the
//   large blocks of their arenas (json/arena.h) from the context as loans.
//   When such a tree goes, on whatever thread and whether or not the context
//   is still there, each block comes back through the context's ReturnShelf,
//   and the next call on the context keeps it like any block freed in a call;
//   after the context is gone it goes to the heap.
// Everything else uses the heap as before. Pieces up to 4 KiB come from a
// std::pmr::unsynchronized_pool_resource over the kept blocks, larger ones
// are kept blocks themselves. A piece taken while a call is bound is given
// back while the same call is bound: a kernel call's request, result and
// answer never outlive the call (the answer leaves as a copy on the heap),
// nor does any scratch container. So code a call binding everything runs
// keeps no value it builds past the call (no static built on first use) and
// frees no value built before it.
//
// Built with AddressSanitizer a call binds nothing, so every piece stays an
// allocation of its own and use after free is still found.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <string>

namespace quorlin::memory {

// A block lent to a tree that may outlive the call that built it.
struct Loan {
  void* block;
  std::size_t size;  // as lent, to be given back with
};

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kKeepsMemory = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kKeepsMemory = false;
#else
inline constexpr bool kKeepsMemory = true;
#endif
#else
inline constexpr bool kKeepsMemory = true;
#endif

// Blocks from an upstream resource (the heap), kept when freed and handed
// out again for a request of the same size class and alignment. Sizes are
// rounded up to classes 16 bytes apart up to 128 bytes, then a quarter of a
// power of two apart (160, 192, 224, 256, 320, ... bytes), so a larger
// request is served by a kept block at most a quarter larger than it;
// alignments from 16 bytes to a page are told apart
// (the pool asks for its chunks aligned to their block size). At most `cap`
// bytes are kept: a freed block makes room for itself by giving back older
// kept blocks, the smallest first, since the block freed last is the likelier
// to be asked for again. Larger alignments and sizes pass straight through.
class KeptBlocks final : public std::pmr::memory_resource {
 public:
  KeptBlocks(std::size_t cap, std::pmr::memory_resource* upstream) noexcept : cap_(cap), upstream_(upstream) {}
  KeptBlocks(const KeptBlocks&) = delete;
  KeptBlocks& operator=(const KeptBlocks&) = delete;
  // Returns every kept block to the upstream.
  ~KeptBlocks() override;

  // Bytes of the blocks kept now, counted at their class sizes.
  std::size_t kept_bytes() const noexcept { return kept_bytes_; }
  // Bytes taken from the upstream and not given back nor lent: kept or in use.
  std::size_t held_bytes() const noexcept { return held_bytes_; }
  std::size_t cap() const noexcept { return cap_; }

  // Whether a block of `bytes` at the heap's alignment has a size class.
  static bool has_class(std::size_t bytes) noexcept;

  // A block of at least `bytes` bytes at the heap's alignment, kept or new,
  // that leaves this accounting: it is lent, and comes back through
  // take_back() or goes to the upstream. Its size is its class's, or `bytes`
  // when that has no class.
  Loan lend(std::size_t bytes);
  // Keeps a lent block come back (of the size it was lent at), as a block
  // freed in a call is kept.
  void take_back(void* block, std::size_t size) noexcept;
  // Gives back kept blocks, the smallest first, until at least `bytes` went
  // or none is left; returns the bytes given back.
  std::size_t give_back_kept(std::size_t bytes) noexcept;

 private:
  struct FreeBlock {
    FreeBlock* next;
  };
  static constexpr std::size_t kClassCount = 8 + 4 * 28;  // up to 2^35 bytes
  static constexpr std::size_t kAlignmentCount = 9;       // 16 bytes to 4 KiB

  void* do_allocate(std::size_t bytes, std::size_t alignment) override;
  void do_deallocate(void* pointer, std::size_t bytes, std::size_t alignment) override;
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
  // Gives back kept blocks, the smallest first, until `room` bytes fit.
  void make_room(std::size_t room) noexcept;

  // Kept blocks by size class, then by alignment.
  std::array<std::array<FreeBlock*, kAlignmentCount>, kClassCount> free_{};
  std::size_t kept_bytes_ = 0;
  std::size_t held_bytes_ = 0;
  std::size_t cap_;
  std::pmr::memory_resource* upstream_;
};

// Where the blocks a context lends come back to it. Shared by the context and
// every arena holding a loan, and freed by the last of them to let go. A tree
// may go on any thread at any time, even while a call on the context runs on
// another, so this is the one part of a context that threads share: a block
// given back waits in a list that the context takes whole at the start and
// the end of its calls, and is taken only while the room left allows it (what
// the context held at the end of its last call, and the blocks waiting, stay
// within its cap). Only atomic operations touch it; nothing waits.
class ReturnShelf {
 public:
  ReturnShelf(std::size_t cap, std::pmr::memory_resource* upstream) noexcept
      : room_(static_cast<std::int64_t>(cap)), upstream_(upstream) {}
  ReturnShelf(const ReturnShelf&) = delete;
  ReturnShelf& operator=(const ReturnShelf&) = delete;

  void hold() noexcept { holders_.fetch_add(1, std::memory_order_relaxed); }
  // The last holder to let go gives every block still waiting to the
  // upstream and frees the shelf.
  void release() noexcept;
  // A lent block of `size` bytes (as lent) comes back: it waits for the
  // context when there is room, else goes to the upstream at once.
  void give_back(void* block, std::size_t size) noexcept;

 private:
  friend class ContextMemory;
  struct Returned {
    Returned* next;
    std::size_t size;
  };

  ~ReturnShelf() = default;
  // Every block waiting, taken off the shelf (the context's thread only).
  Returned* take_all() noexcept { return returned_.exchange(nullptr, std::memory_order_acquire); }
  // The context is gone: every block given back from now on goes to the
  // upstream.
  void close() noexcept { room_.store(kClosed, std::memory_order_relaxed); }
  void free_to_upstream(Returned* list) noexcept;

  static constexpr std::int64_t kClosed = INT64_MIN / 2;

  std::atomic<std::size_t> holders_{1};
  std::atomic<Returned*> returned_{nullptr};
  // Bytes more the shelf may take: the cap less what the context held at the
  // end of its last call and the bytes waiting.
  std::atomic<std::int64_t> room_;
  std::pmr::memory_resource* upstream_;
};

// What a QZ_Context keeps: the kept blocks and the pool of small pieces over
// them, whose chunks stay in the pool between calls while the whole fits in
// the cap, with the blocks given back to it waiting on its shelf. Bound to a
// call by CallScope.
class ContextMemory final : public std::pmr::memory_resource {
 public:
  static constexpr std::size_t kDefaultCap = std::size_t{128} << 20;
  // Pieces up to this size come from the pool.
  static constexpr std::size_t kLargestPooled = 4096;

  explicit ContextMemory(std::size_t cap = kDefaultCap,
                         std::pmr::memory_resource* upstream = std::pmr::new_delete_resource());
  ContextMemory(const ContextMemory&) = delete;
  ContextMemory& operator=(const ContextMemory&) = delete;
  // Gives every kept block back; blocks still lent go to the upstream when
  // their trees go.
  ~ContextMemory() override;

  // Bytes the context holds, lent blocks aside: between calls, what it keeps
  // of earlier calls; with the blocks waiting on its shelf, at most the cap.
  std::size_t retained_bytes() const noexcept { return blocks_.held_bytes() + call_text_bytes(); }
  std::size_t cap() const noexcept { return blocks_.cap(); }

  // A block for an arena whose tree may outlive the call and the context, of
  // at least `bytes` bytes at the heap's alignment. It goes back through
  // shelf()->give_back with the loan's size, the arena holding the shelf
  // until then.
  Loan lend(std::size_t bytes) { return blocks_.lend(bytes); }
  ReturnShelf* shelf() const noexcept { return shelf_; }

  // A text a call writes whole before it copies it out (the audit bundle's);
  // its capacity is kept for the next call within the cap like the kept
  // blocks, so the call empties it first.
  std::string& call_text() noexcept { return text_; }

 private:
  friend class CallScope;

  // The heap block of the call text, taken from the heap, not the upstream.
  std::size_t call_text_bytes() const noexcept {
    return text_.capacity() > std::string().capacity() ? text_.capacity() + 1 : 0;
  }
  // Keeps the blocks given back since the last look.
  void take_returned() noexcept;
  // When the call ends: the blocks given back during it are kept; the pool
  // keeps its chunks for the next call while what the context holds and the
  // blocks on its shelf fit in the cap, else gives them all back to the kept
  // blocks; kept blocks go back to the heap, the smallest first, until they
  // fit.
  void end_call() noexcept;
  // Counts what the context holds now against the shelf's room and gives
  // back kept blocks, then the call text, until the room is not negative;
  // returns the room.
  std::int64_t settle() noexcept;

  void* do_allocate(std::size_t bytes, std::size_t alignment) override;
  void do_deallocate(void* pointer, std::size_t bytes, std::size_t alignment) override;
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

  // Declared first: the pool gives its chunks back to the blocks when it goes.
  KeptBlocks blocks_;
  std::pmr::unsynchronized_pool_resource pool_;
  ReturnShelf* shelf_;
  std::string text_;
  // What the context held when its room was last counted.
  std::size_t counted_holding_ = 0;
};

// What a call takes from its context's memory (see above).
enum class Binding { everything, scratch };

// Binds a context's memory to this thread for one call; nullptr binds
// nothing. When the scope ends the previous binding comes back and the
// context's memory shrinks to its cap. Binding memory that is already bound
// on this thread does nothing. Every call states its binding: one that hands
// back a handle and bound everything would build the handle in memory the
// next call reuses, which a sanitizer build (binding nothing) cannot show.
class CallScope {
 public:
  explicit CallScope(ContextMemory* memory, Binding binding) noexcept;
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;
  ~CallScope();

 private:
  ContextMemory* memory_ = nullptr;
  ContextMemory* previous_ = nullptr;
  ContextMemory* previous_scratch_ = nullptr;
};

// The memory bound to this thread by a call binding everything, or nullptr.
ContextMemory* call_memory() noexcept;

// The memory bound to this thread by a call binding scratch only, which lends
// the blocks of the trees the call builds; nullptr otherwise.
ContextMemory* lending_memory() noexcept;

// The resource of a call's scratch: the bound memory, either way it is bound,
// or the heap's resource when no call binds one. Only containers that are
// dropped before the call returns may take from it.
std::pmr::memory_resource* call_resource() noexcept;

// A piece of the bound memory; nullptr when no call binds one, so the caller
// uses the heap. Throws std::bad_alloc when memory runs out.
void* allocate_in_call(std::size_t bytes, std::size_t alignment);

// Gives back a piece taken by allocate_in_call while the same call is bound;
// false when no call is bound, the piece then being the heap's.
bool deallocate_in_call(void* pointer, std::size_t bytes, std::size_t alignment) noexcept;

}  // namespace quorlin::memory
