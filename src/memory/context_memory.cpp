/*
 * Gives calls memory that is reused from one to the next within a byte cap. ContextMemory serves
 * small requests from a pool and larger ones from KeptBlocks, which also feeds the pool and keeps
 * freed blocks in lists by size class and alignment. Lent blocks come back through a ReturnShelf,
 * whose list and room counter are atomic. CallScope binds a memory to the thread and collects
 * returned blocks at its start; at its end they are collected again and the holding is settled
 * against the room, which frees kept memory when overdrawn.
 */
#include "memory/context_memory.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <new>

namespace quorlin::memory {

namespace {

constexpr std::size_t kSmallestAlignment = alignof(std::max_align_t);
constexpr std::size_t kLargestAlignment = 4096;
// Up to 128 bytes, classes 16 bytes apart; then four classes per power of
// two.
constexpr std::size_t kSmallClassStep = 16;
constexpr std::size_t kSmallClassCount = 8;
// Larger blocks are never kept (there is no such request below a cap).
constexpr std::size_t kLargestClassed = std::size_t{1} << 35;

// The class of a request of `bytes` (at most kLargestClassed).
std::size_t class_of(std::size_t bytes) noexcept {
  // Subtracting 1 keeps an exact multiple in the lower class: 16 gives class 0, 17 class 1 and 128
  // class 7. Zero is tested apart because 0 - 1 would wrap.
  if (bytes <= kSmallClassStep * kSmallClassCount) return bytes == 0 ? 0 : (bytes - 1) / kSmallClassStep;
  const std::size_t last = bytes - 1;
  const int power = std::bit_width(last) - 1;  // 7 or more
  // The two bits below the top one pick the quarter: 200 bytes give last 199, power 7 and quarter
  // 2, so class 10, whose size is 224.
  const std::size_t quarter = (last >> (power - 2)) & 3;
  return kSmallClassCount + static_cast<std::size_t>(power - 7) * 4 + quarter;
}

std::size_t class_size(std::size_t index) noexcept {
  if (index < kSmallClassCount) return (index + 1) * kSmallClassStep;
  const std::size_t power = (index - kSmallClassCount) / 4 + 7;
  const std::size_t quarter = (index - kSmallClassCount) % 4;
  // The largest request of the class, which class_of maps back to the same index: class 11 is 8 <<
  // 5 = 256. Lent blocks, returned by this size, depend on that.
  return (5 + quarter) << (power - 2);
}

// Alignments are powers of two; those below the heap's own count as its own.
std::size_t kept_alignment(std::size_t alignment) noexcept { return std::max(alignment, kSmallestAlignment); }

std::size_t alignment_slot(std::size_t alignment) noexcept {
  // Slot n means the smallest alignment shifted left by n, which make_room reverses when it frees
  // a block.
  return static_cast<std::size_t>(std::countr_zero(kept_alignment(alignment)) - std::countr_zero(kSmallestAlignment));
}

bool classed(std::size_t bytes, std::size_t alignment) noexcept {
  return alignment <= kLargestAlignment && bytes <= kLargestClassed;
}

// The memory of the call running on this thread, if it binds everything, and
// the memory its scratch takes from, if it binds either way. Set and restored
// by CallScope only: nothing of it outlives the call.
thread_local ContextMemory* bound = nullptr;
thread_local ContextMemory* scratch = nullptr;

}  // namespace

KeptBlocks::~KeptBlocks() { make_room(cap_); }

bool KeptBlocks::has_class(std::size_t bytes) noexcept { return classed(bytes, kSmallestAlignment); }

Loan KeptBlocks::lend(std::size_t bytes) {
  void* block = allocate(bytes, kSmallestAlignment);
  const std::size_t size = has_class(bytes) ? class_size(class_of(bytes)) : bytes;
  // A lent block leaves this account at its class size, so a loan of 200 bytes subtracts 224;
  // take_back must get that same size.
  held_bytes_ -= size;
  return {block, size};
}

void KeptBlocks::take_back(void* block, std::size_t size) noexcept {
  held_bytes_ += size;
  deallocate(block, size, kSmallestAlignment);
}

std::size_t KeptBlocks::give_back_kept(std::size_t bytes) noexcept {
  const std::size_t before = kept_bytes_;
  // make_room gives back blocks until `room` fits beside what stays kept.
  if (bytes >= kept_bytes_) {
    make_room(cap_);
  } else {
    // With a cap of 1000 and 600 kept, asking for 100 makes the room 500, so blocks go until at
    // most 500 are kept. Whole blocks are freed, so more than `bytes` may go.
    make_room(cap_ - kept_bytes_ + bytes);
  }
  return before - kept_bytes_;
}

void KeptBlocks::make_room(std::size_t room) noexcept {
  for (std::size_t index = 0; index < kClassCount && room > cap_ - kept_bytes_; ++index) {
    for (std::size_t slot = 0; slot < kAlignmentCount; ++slot) {
      while (FreeBlock* block = free_[index][slot]) {
        if (room <= cap_ - kept_bytes_) return;
        free_[index][slot] = block->next;
        kept_bytes_ -= class_size(index);
        held_bytes_ -= class_size(index);
        upstream_->deallocate(block, class_size(index), kSmallestAlignment << slot);
      }
    }
  }
}

void* KeptBlocks::do_allocate(std::size_t bytes, std::size_t alignment) {
  if (!classed(bytes, alignment)) {
    void* pointer = upstream_->allocate(bytes, alignment);
    held_bytes_ += bytes;
    return pointer;
  }
  const std::size_t index = class_of(bytes);
  FreeBlock*& kept = free_[index][alignment_slot(alignment)];
  if (FreeBlock* block = kept) {
    kept = block->next;
    // held_bytes_ stays as it is, because it covers both kept blocks and those in use.
    kept_bytes_ -= class_size(index);
    return block;
  }
  void* pointer = upstream_->allocate(class_size(index), kept_alignment(alignment));
  held_bytes_ += class_size(index);
  return pointer;
}

void KeptBlocks::do_deallocate(void* pointer, std::size_t bytes, std::size_t alignment) {
  if (!classed(bytes, alignment)) {
    held_bytes_ -= bytes;
    upstream_->deallocate(pointer, bytes, alignment);
    return;
  }
  const std::size_t index = class_of(bytes);
  const std::size_t size = class_size(index);
  // Such a block would not fit even with no other kept, and make_room must not be asked for more
  // than the cap.
  if (size > cap_) {
    held_bytes_ -= size;
    upstream_->deallocate(pointer, size, kept_alignment(alignment));
    return;
  }
  make_room(size);
  FreeBlock*& kept = free_[index][alignment_slot(alignment)];
  // The link is written into the freed block itself, so the lists need no memory of their own.
  kept = new (pointer) FreeBlock{kept};
  kept_bytes_ += size;
}

void ReturnShelf::free_to_upstream(Returned* list) noexcept {
  while (list != nullptr) {
    Returned* next = list->next;
    upstream_->deallocate(list, list->size, kSmallestAlignment);
    list = next;
  }
}

void ReturnShelf::release() noexcept {
  // The holder that brings the count to zero frees the remaining blocks and the shelf, so a caller
  // must not touch the shelf afterwards.
  if (holders_.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  free_to_upstream(take_all());
  delete this;
}

void ReturnShelf::give_back(void* block, std::size_t size) noexcept {
  const auto wanted = static_cast<std::int64_t>(size);
  std::int64_t room = room_.load(std::memory_order_relaxed);
  while (KeptBlocks::has_class(size) && room >= wanted) {
    // Room is claimed before the block is listed, so concurrent returns cannot claim the same
    // bytes. A failed exchange reloads `room`, and the loop tests it again.
    if (!room_.compare_exchange_weak(room, room - wanted, std::memory_order_relaxed)) continue;
    auto* returned = new (block) Returned{returned_.load(std::memory_order_relaxed), size};
    while (!returned_.compare_exchange_weak(returned->next, returned, std::memory_order_release,
                                            std::memory_order_relaxed)) {
    }
    return;
  }
  upstream_->deallocate(block, size, kSmallestAlignment);
}

ContextMemory::ContextMemory(std::size_t cap, std::pmr::memory_resource* upstream)
    : blocks_(cap, upstream),
      pool_(std::pmr::pool_options{0, kLargestPooled}, &blocks_),
      shelf_(new ReturnShelf(cap, upstream)) {}

ContextMemory::~ContextMemory() {
  shelf_->close();
  shelf_->free_to_upstream(shelf_->take_all());
  // A block given back after this waits for the last loan, which frees it.
  shelf_->release();
}

void ContextMemory::take_returned() noexcept {
  ReturnShelf::Returned* block = shelf_->take_all();
  while (block != nullptr) {
    // Link and size are read first, as take_back overwrites the block or frees it.
    ReturnShelf::Returned* next = block->next;
    const std::size_t size = block->size;
    // The shelf's claim ends here; the next settle charges the bytes again as part of the holding.
    shelf_->room_.fetch_add(static_cast<std::int64_t>(size), std::memory_order_relaxed);
    blocks_.take_back(block, size);
    block = next;
  }
}

std::int64_t ContextMemory::settle() noexcept {
  const std::size_t holding = retained_bytes();
  const std::int64_t change = static_cast<std::int64_t>(holding) - static_cast<std::int64_t>(counted_holding_);
  counted_holding_ = holding;
  std::int64_t room = shelf_->room_.fetch_sub(change, std::memory_order_relaxed) - change;
  if (room < 0) {
    // Say 100 bytes were counted, 160 are held and the room was 50: it falls to -10, and freeing
    // one kept block of 64 leaves a room of 54 and 96 counted.
    std::size_t freed = blocks_.give_back_kept(static_cast<std::size_t>(-room));
    if (room + static_cast<std::int64_t>(freed) < 0 && call_text_bytes() > 0) {
      freed += call_text_bytes();
      // The swap frees the buffer, where clear would keep its capacity.
      std::string().swap(text_);
    }
    counted_holding_ -= freed;
    room = shelf_->room_.fetch_add(static_cast<std::int64_t>(freed), std::memory_order_relaxed) +
           static_cast<std::int64_t>(freed);
  }
  return room;
}

void* ContextMemory::do_allocate(std::size_t bytes, std::size_t alignment) {
  return bytes <= kLargestPooled ? pool_.allocate(bytes, alignment) : blocks_.allocate(bytes, alignment);
}

void ContextMemory::do_deallocate(void* pointer, std::size_t bytes, std::size_t alignment) {
  // Must split at the same size as do_allocate, or a block would go back to a resource that did
  // not give it.
  if (bytes <= kLargestPooled) {
    pool_.deallocate(pointer, bytes, alignment);
  } else {
    blocks_.deallocate(pointer, bytes, alignment);
  }
}

void ContextMemory::end_call() noexcept {
  take_returned();
  if (settle() < 0) {
    // This takes back pooled memory even where it is still allocated, so none may be used after
    // the call. The chunks go to blocks_, where the second settle can free them.
    pool_.release();
    settle();
  }
}

CallScope::CallScope(ContextMemory* memory, Binding binding) noexcept {
  // For a scope opened directly inside one on the same memory, memory_ stays null, so its end does
  // not release what the outer scope still uses.
  if (!kKeepsMemory || memory == nullptr || memory == scratch) return;
  memory_ = memory;
  previous_ = bound;
  previous_scratch_ = scratch;
  bound = binding == Binding::everything ? memory : nullptr;
  scratch = memory;
  memory->take_returned();
}

CallScope::~CallScope() {
  if (memory_ == nullptr) return;
  // Restored before end_call, so requests made during it are not routed to the memory being
  // settled.
  bound = previous_;
  scratch = previous_scratch_;
  memory_->end_call();
}

ContextMemory* call_memory() noexcept { return bound; }

ContextMemory* lending_memory() noexcept { return bound == nullptr ? scratch : nullptr; }

std::pmr::memory_resource* call_resource() noexcept {
  if (scratch != nullptr) return scratch;
  return std::pmr::new_delete_resource();
}

void* allocate_in_call(std::size_t bytes, std::size_t alignment) {
  if (bound == nullptr) return nullptr;
  return bound->allocate(bytes, alignment);
}

bool deallocate_in_call(void* pointer, std::size_t bytes, std::size_t alignment) noexcept {
  // The binding at the time of the free decides, so a block must be freed under the binding it was
  // allocated under.
  if (bound == nullptr) return false;
  bound->deallocate(pointer, bytes, alignment);
  return true;
}

}  // namespace quorlin::memory
