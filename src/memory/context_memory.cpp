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
  if (bytes <= kSmallClassStep * kSmallClassCount) return bytes == 0 ? 0 : (bytes - 1) / kSmallClassStep;
  const std::size_t last = bytes - 1;
  const int power = std::bit_width(last) - 1;  // 7 or more
  const std::size_t quarter = (last >> (power - 2)) & 3;
  return kSmallClassCount + static_cast<std::size_t>(power - 7) * 4 + quarter;
}

std::size_t class_size(std::size_t index) noexcept {
  if (index < kSmallClassCount) return (index + 1) * kSmallClassStep;
  const std::size_t power = (index - kSmallClassCount) / 4 + 7;
  const std::size_t quarter = (index - kSmallClassCount) % 4;
  return (5 + quarter) << (power - 2);
}

// Alignments are powers of two; those below the heap's own count as its own.
std::size_t kept_alignment(std::size_t alignment) noexcept { return std::max(alignment, kSmallestAlignment); }

std::size_t alignment_slot(std::size_t alignment) noexcept {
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
  if (size > cap_) {
    held_bytes_ -= size;
    upstream_->deallocate(pointer, size, kept_alignment(alignment));
    return;
  }
  make_room(size);
  FreeBlock*& kept = free_[index][alignment_slot(alignment)];
  kept = new (pointer) FreeBlock{kept};
  kept_bytes_ += size;
}

ContextMemory::ContextMemory(std::size_t cap, std::pmr::memory_resource* upstream)
    : blocks_(cap, upstream), pool_(std::pmr::pool_options{0, kLargestPooled}, &blocks_) {}

void* ContextMemory::do_allocate(std::size_t bytes, std::size_t alignment) {
  return bytes <= kLargestPooled ? pool_.allocate(bytes, alignment) : blocks_.allocate(bytes, alignment);
}

void ContextMemory::do_deallocate(void* pointer, std::size_t bytes, std::size_t alignment) {
  if (bytes <= kLargestPooled) {
    pool_.deallocate(pointer, bytes, alignment);
  } else {
    blocks_.deallocate(pointer, bytes, alignment);
  }
}

void ContextMemory::end_call() noexcept {
  if (blocks_.held_bytes() > blocks_.cap()) pool_.release();
}

CallScope::CallScope(ContextMemory* memory, Binding binding) noexcept {
  if (!kKeepsMemory || memory == nullptr || memory == scratch) return;
  memory_ = memory;
  previous_ = bound;
  previous_scratch_ = scratch;
  bound = binding == Binding::everything ? memory : nullptr;
  scratch = memory;
}

CallScope::~CallScope() {
  if (memory_ == nullptr) return;
  bound = previous_;
  scratch = previous_scratch_;
  memory_->end_call();
}

ContextMemory* call_memory() noexcept { return bound; }

std::pmr::memory_resource* call_resource() noexcept {
  if (scratch != nullptr) return scratch;
  return std::pmr::new_delete_resource();
}

void* allocate_in_call(std::size_t bytes, std::size_t alignment) {
  if (bound == nullptr) return nullptr;
  return bound->allocate(bytes, alignment);
}

bool deallocate_in_call(void* pointer, std::size_t bytes, std::size_t alignment) noexcept {
  if (bound == nullptr) return false;
  bound->deallocate(pointer, bytes, alignment);
  return true;
}

}  // namespace quorlin::memory
