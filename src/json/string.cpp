/*
 * Builds, frees and moves a string's bytes, which lie inside it, in one heap block or in an arena.
 * The value of local_size_ tells the far forms from the local one, and a null arena pointer marks
 * the heap form, so each path that fills storage_ sets both to match. Whichever form is built
 * decides how release() later gives it back.
 */
#include "json/string.h"

#include <cstring>
#include <memory>
#include <ostream>

namespace quorlin::json {

void String::assign_owned(std::string_view text) {
  if (text.size() <= kLocalCapacity) {
    // An empty view may have no data at all, which memcpy must not be given.
    if (!text.empty()) std::memcpy(storage_.local, text.data(), text.size());
    local_size_ = static_cast<std::uint8_t>(text.size());
    return;
  }
  // The call's own memory is tried first and std::allocator serves when it gives null; free_heap
  // asks in the same order.
  void* memory = memory::allocate_in_call(text.size(), 1);
  char* data = memory != nullptr ? static_cast<char*>(memory) : std::allocator<char>().allocate(text.size());
  std::memcpy(data, text.data(), text.size());
  storage_.far = Far{data, text.size(), nullptr};
  local_size_ = kFar;
}

void String::free_heap() noexcept {
  char* data = const_cast<char*>(storage_.far.data);
  if (memory::deallocate_in_call(data, storage_.far.size, 1)) return;
  std::allocator<char>().deallocate(data, storage_.far.size);
}

String String::far_in_arena(std::string_view text, TreeArena& arena) {
  String out;
  char* data = static_cast<char*>(arena.allocate(text.size(), 1));
  std::memcpy(data, text.data(), text.size());
  // This hold is the one release() gives back when the string dies.
  arena.hold();
  out.storage_.far = Far{data, text.size(), &arena};
  out.local_size_ = kFar;
  return out;
}

String& String::operator=(const String& other) {
  if (this != &other) *this = String(other);
  return *this;
}

String& String::operator=(String&& other) noexcept {
  if (this != &other) {
    release();
    storage_ = other.storage_;
    local_size_ = other.local_size_;
    // Leaves the source an empty local string, so the block or hold is not released twice.
    other.local_size_ = 0;
  }
  return *this;
}

std::ostream& operator<<(std::ostream& out, const String& text) { return out << text.view(); }

}  // namespace quorlin::json
