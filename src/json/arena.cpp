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

// A block of at least `bytes` bytes: from the memory of the call binding
// everything, as a loan from the memory of a call binding scratch (the tree
// may outlive the call), else through operator new, like every other
// allocation of the library, so a host's replacement (or a test's failure
// injection) sees blocks too. The block's size is its whole size.
memory::Loan take_block(memory::ContextMemory* source, memory::ReturnShelf* shelf, std::size_t bytes) {
  if (source != nullptr) return {source->allocate(bytes, alignof(std::max_align_t)), bytes};
  if (shelf != nullptr) return memory::lending_memory()->lend(bytes);
  return {::operator new(bytes), bytes};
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
  memory::ContextMemory* lender = source == nullptr ? memory::lending_memory() : nullptr;
  memory::ReturnShelf* shelf = lender != nullptr ? lender->shelf() : nullptr;
  const memory::Loan taken = take_block(source, shelf, kBlockHeader + kRecord + usable);
  auto* block = static_cast<Block*>(taken.block);
  block->previous = nullptr;
  block->size = taken.size;
  char* record = static_cast<char*>(taken.block) + kBlockHeader;
  auto* arena = new (record) TreeArena();
  arena->blocks_ = block;
  arena->source_ = source;
  // The shelf stays while a block is lent: the last block given back lets go.
  if (shelf != nullptr) shelf->hold();
  arena->shelf_ = shelf;
  arena->cursor_ = record + kRecord;
  arena->limit_ = static_cast<char*>(taken.block) + taken.size;
  arena->next_block_ = std::min(usable * 2, kLargestBlock);
  return arena;
}

char* TreeArena::grow(std::size_t bytes, std::size_t alignment) {
  if (bytes > static_cast<std::size_t>(-1) / 2) throw std::bad_alloc();
  const std::size_t usable = std::max(next_block_, bytes + alignment);
  const memory::Loan taken = take_block(source_, shelf_, kBlockHeader + usable);
  auto* block = static_cast<Block*>(taken.block);
  block->previous = blocks_;
  block->size = taken.size;
  blocks_ = block;
  cursor_ = static_cast<char*>(taken.block) + kBlockHeader;
  limit_ = static_cast<char*>(taken.block) + taken.size;
  next_block_ = std::min(next_block_ * 2, kLargestBlock);
  return align_up(cursor_, alignment);
}

void TreeArena::destroy() noexcept {
  // The record lives in the oldest block, freed last.
  Block* block = blocks_;
  memory::ContextMemory* source = source_;
  memory::ReturnShelf* shelf = shelf_;
  this->~TreeArena();
  while (block != nullptr) {
    Block* previous = block->previous;
    if (source != nullptr) {
      source->deallocate(block, block->size, alignof(std::max_align_t));
    } else if (shelf != nullptr) {
      shelf->give_back(block, block->size);
    } else {
      ::operator delete(block);
    }
    block = previous;
  }
  if (shelf != nullptr) shelf->release();
}

}  // namespace quorlin::json
