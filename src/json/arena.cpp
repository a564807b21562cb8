#include "json/arena.h"

#include <algorithm>
#include <new>

namespace quorlin::json {

namespace {

// Blocks grow by doubling up to this size. Blocks of this size or smaller are
// kept by the C library's heap for the next tree once freed, rather than
// returned to the system and faulted in again.
constexpr std::size_t kLargestBlock = std::size_t{16} << 20;
constexpr std::size_t kSmallestBlock = 256;

constexpr std::size_t kBlockHeader = (2 * sizeof(void*) + alignof(std::max_align_t) - 1) /
                                     alignof(std::max_align_t) * alignof(std::max_align_t);

// A block from the kernel call's memory when one is bound, else through
// operator new, like every other allocation of the library, so a host's
// replacement (or a test's failure injection) sees blocks too.
void* take_block(memory::ContextMemory* source, std::size_t bytes) {
  if (source != nullptr) return source->allocate(bytes, alignof(std::max_align_t));
  return ::operator new(bytes);
}

}  // namespace

TreeArena* TreeArena::create(std::size_t first_block) {
  static_assert(sizeof(Block) <= kBlockHeader);
  // The arena's own record sits at the start of its first block, so a small
  // tree costs one heap allocation.
  constexpr std::size_t kRecord = (sizeof(TreeArena) + alignof(std::max_align_t) - 1) /
                                  alignof(std::max_align_t) * alignof(std::max_align_t);
  const std::size_t usable = std::clamp(first_block, kSmallestBlock, kLargestBlock);
  memory::ContextMemory* source = memory::call_memory();
  void* memory = take_block(source, kBlockHeader + kRecord + usable);
  auto* block = static_cast<Block*>(memory);
  block->previous = nullptr;
  block->size = kBlockHeader + kRecord + usable;
  char* record = static_cast<char*>(memory) + kBlockHeader;
  auto* arena = new (record) TreeArena();
  arena->blocks_ = block;
  arena->source_ = source;
  arena->cursor_ = record + kRecord;
  arena->limit_ = arena->cursor_ + usable;
  arena->next_block_ = std::min(usable * 2, kLargestBlock);
  return arena;
}

char* TreeArena::grow(std::size_t bytes, std::size_t alignment) {
  if (bytes > static_cast<std::size_t>(-1) / 2) throw std::bad_alloc();
  const std::size_t usable = std::max(next_block_, bytes + alignment);
  void* memory = take_block(source_, kBlockHeader + usable);
  auto* block = static_cast<Block*>(memory);
  block->previous = blocks_;
  block->size = kBlockHeader + usable;
  blocks_ = block;
  cursor_ = static_cast<char*>(memory) + kBlockHeader;
  limit_ = cursor_ + usable;
  next_block_ = std::min(next_block_ * 2, kLargestBlock);
  return align_up(cursor_, alignment);
}

void TreeArena::destroy() noexcept {
  // The record lives in the oldest block, freed last.
  Block* block = blocks_;
  memory::ContextMemory* source = source_;
  this->~TreeArena();
  while (block != nullptr) {
    Block* previous = block->previous;
    if (source != nullptr) {
      source->deallocate(block, block->size, alignof(std::max_align_t));
    } else {
      ::operator delete(block);
    }
    block = previous;
  }
}

}  // namespace quorlin::json
