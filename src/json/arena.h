// Storage for the arrays and objects of one parsed text.
//
// The reader places every array and object member list of a tree in one
// arena: memory taken from a few large blocks by moving a cursor, so a tree
// costs a handful of heap allocations instead of one per container, and its
// containers lie in the order they were read. Nothing is freed one piece at a
// time: the arena counts the allocators that name it (every container of the
// tree holds one, emptied and moved-from ones included) and returns its blocks
// to the heap when the last of them is gone.
//
// Once the reader is done the arena takes nothing more: a container of the
// tree that grows later, or is assigned a copy, takes its new storage from the
// heap and frees it there, so a tree changed after reading costs what a tree
// built in code would.
//
// A part moved out of the tree keeps the whole arena alive until it, too, is
// gone; a copy of a part never uses the arena. Code that keeps a small part of
// a large parsed text for long copies it rather than moving it.
//
// Containers built anywhere else use the heap as before: a default-made
// TreeAllocator has no arena. During a kernel call on a context, "the heap"
// is the memory that context keeps between calls (memory/context_memory.h):
// the arena's blocks and every container outside an arena come from it and
// go back to it. In the other calls on a context the arena's blocks are lent
// by the context, since the tree may outlive the call and the context, and
// go back to it when the tree goes.
//
// The count is not atomic. The containers of one tree, and the parts moved out
// of it, must be destroyed on one thread at a time, as the parts of any one
// value are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

#include "memory/context_memory.h"

namespace quorlin::json {

class TreeArena {
 public:
  // A new arena, open for the reader, whose first block holds about
  // `first_block` bytes; held once by the caller, who lets go with release().
  static TreeArena* create(std::size_t first_block);

  TreeArena(const TreeArena&) = delete;
  TreeArena& operator=(const TreeArena&) = delete;

  void hold() noexcept { ++holders_; }
  // The last release frees the arena and its blocks.
  void release() noexcept {
    if (--holders_ == 0) destroy();
  }
  // Lets go of `count` holds at once: those of a whole tree of containers
  // and strings freed together.
  void release(std::size_t count) noexcept {
    holders_ -= count;
    if (holders_ == 0) destroy();
  }
  std::size_t holders() const noexcept { return holders_; }

  // Whether the arena still hands out memory: only while its tree is read.
  bool open() const noexcept { return open_; }
  void close() noexcept { open_ = false; }

  // Memory for one container, while the arena is open.
  void* allocate(std::size_t bytes, std::size_t alignment) {
    char* start = align_up(cursor_, alignment);
    if (start == nullptr || start > limit_ || static_cast<std::size_t>(limit_ - start) < bytes) {
      start = grow(bytes, alignment);
    }
    cursor_ = start + bytes;
    return start;
  }

  // Whether the memory at `pointer` came from this arena's blocks (compared
  // as integers: the pointer may lie in no block at all). A tree has a few
  // blocks, the newest and largest first.
  bool owns(const void* pointer) const noexcept {
    const auto address = reinterpret_cast<std::uintptr_t>(pointer);
    for (const Block* block = blocks_; block != nullptr; block = block->previous) {
      if (address - reinterpret_cast<std::uintptr_t>(block) < block->size) return true;
    }
    return false;
  }

 private:
  struct Block {
    Block* previous;
    std::size_t size;  // bytes from the block's start, header included
  };
  TreeArena() = default;
  ~TreeArena() = default;

  static char* align_up(char* at, std::size_t alignment) {
    if (at == nullptr) return nullptr;
    const auto address = reinterpret_cast<std::uintptr_t>(at);
    return at + ((alignment - address % alignment) % alignment);
  }
  char* grow(std::size_t bytes, std::size_t alignment);
  void destroy() noexcept;

  Block* blocks_ = nullptr;  // newest first
  // Where the blocks come from and go back to: the memory of the kernel call
  // that read the tree, the shelf of the context that lent them, or the heap
  // (both nullptr).
  memory::ContextMemory* source_ = nullptr;
  memory::ReturnShelf* shelf_ = nullptr;
  char* cursor_ = nullptr;
  char* limit_ = nullptr;
  std::size_t next_block_ = 0;
  std::size_t holders_ = 1;
  bool open_ = true;
};

// An arena open while one tree is built into it: created with the scope,
// closed and let go at its end, so the tree's later growth goes to the heap
// and the tree's own holds keep the blocks for as long as it lives.
class BuildingArena {
 public:
  explicit BuildingArena(std::size_t first_block) : arena_(TreeArena::create(first_block)) {}
  ~BuildingArena() {
    arena_->close();
    arena_->release();
  }
  BuildingArena(const BuildingArena&) = delete;
  BuildingArena& operator=(const BuildingArena&) = delete;

  TreeArena& operator*() const noexcept { return *arena_; }
  TreeArena* get() const noexcept { return arena_; }

 private:
  TreeArena* arena_;
};

// The allocator of json::Array and of an object's member list: from its arena
// while the arena is open, from the heap otherwise. Each allocator naming an
// arena holds it. Moves and swaps carry the arena along with the memory; a
// copy starts on the heap.
template <typename T>
class TreeAllocator {
 public:
  using value_type = T;
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;
  using propagate_on_container_copy_assignment = std::false_type;
  using is_always_equal = std::false_type;

  TreeAllocator() noexcept = default;
  explicit TreeAllocator(TreeArena* arena) noexcept : arena_(arena) { hold(); }
  TreeAllocator(const TreeAllocator& other) noexcept : arena_(other.arena_) { hold(); }
  template <typename U>
  TreeAllocator(const TreeAllocator<U>& other) noexcept : arena_(other.arena()) {
    hold();
  }
  TreeAllocator& operator=(const TreeAllocator& other) noexcept {
    TreeArena* previous = arena_;
    arena_ = other.arena_;
    hold();
    if (previous != nullptr) previous->release();
    return *this;
  }
  ~TreeAllocator() {
    if (arena_ != nullptr) arena_->release();
  }

  T* allocate(std::size_t count) {
    if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    if (arena_ != nullptr && arena_->open()) return static_cast<T*>(arena_->allocate(count * sizeof(T), alignof(T)));
    if (void* memory = memory::allocate_in_call(count * sizeof(T), alignof(T))) return static_cast<T*>(memory);
    return std::allocator<T>().allocate(count);
  }
  void deallocate(T* pointer, std::size_t count) noexcept {
    // Arena memory goes back with the whole arena.
    if (arena_ != nullptr && arena_->owns(pointer)) return;
    if (memory::deallocate_in_call(pointer, count * sizeof(T), alignof(T))) return;
    std::allocator<T>().deallocate(pointer, count);
  }

  TreeAllocator select_on_container_copy_construction() const noexcept { return TreeAllocator(); }
  TreeArena* arena() const noexcept { return arena_; }

  template <typename U>
  friend bool operator==(const TreeAllocator& a, const TreeAllocator<U>& b) noexcept {
    return a.arena() == b.arena();
  }

 private:
  void hold() noexcept {
    if (arena_ != nullptr) arena_->hold();
  }

  TreeArena* arena_ = nullptr;
};

}  // namespace quorlin::json
