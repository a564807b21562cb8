// The text of a JSON string value or object key.
//
// A read-only string that keeps short texts (up to 24 bytes, which covers
// most keys and names) inside itself, longer ones in one heap block, and, in
// a parsed tree, longer ones in the tree's arena (json/arena.h): reading a
// document then costs no heap allocation per string, and freeing it none per
// string either. An arena-backed string holds its arena like the tree's
// containers do, so one moved out of the tree stays valid; a copy is always
// local or on the heap.
//
// It reads as a std::string_view (implicitly), and converts to std::string
// where one is needed. The text is not NUL-terminated.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>

#include "json/arena.h"

namespace quorlin::json {

class String {
 public:
  String() noexcept : storage_{}, local_size_(0) {}
  String(std::string_view text) { assign_owned(text); }
  String(const char* text) : String(std::string_view(text)) {}
  String(const std::string& text) : String(std::string_view(text)) {}
  String(const String& other) : String(other.view()) {}
  String(String&& other) noexcept : storage_(other.storage_), local_size_(other.local_size_) {
    other.local_size_ = 0;
  }
  String& operator=(const String& other);
  String& operator=(String&& other) noexcept;
  ~String() { release(); }

  // A copy of `text` in `arena`, which must be open; a short text stays
  // inside the string. `readable` bytes from text.data() on may be read (at
  // least text.size()): with enough of them a short text is copied in one
  // fixed-size move.
  static String in_arena(std::string_view text, TreeArena& arena, std::size_t readable) {
    if (text.size() > kLocalCapacity) return far_in_arena(text, arena);
    String out;
    std::memcpy(out.storage_.local, text.data(), readable >= kLocalCapacity ? kLocalCapacity : text.size());
    out.local_size_ = static_cast<std::uint8_t>(text.size());
    return out;
  }

  std::string_view view() const noexcept {
    return local_size_ == kFar ? std::string_view(storage_.far.data, storage_.far.size)
                               : std::string_view(storage_.local, local_size_);
  }
  operator std::string_view() const noexcept { return view(); }
  operator std::string() const { return std::string(view()); }
  std::string str() const { return std::string(view()); }

  const char* data() const noexcept { return local_size_ == kFar ? storage_.far.data : storage_.local; }
  std::size_t size() const noexcept { return local_size_ == kFar ? storage_.far.size : local_size_; }
  bool empty() const noexcept { return size() == 0; }
  const char* begin() const noexcept { return data(); }
  const char* end() const noexcept { return data() + size(); }
  char operator[](std::size_t index) const noexcept { return data()[index]; }

  std::size_t find(std::string_view text, std::size_t position = 0) const noexcept { return view().find(text, position); }
  bool starts_with(std::string_view prefix) const noexcept { return view().starts_with(prefix); }

  friend bool operator==(const String& a, const String& b) noexcept { return a.view() == b.view(); }
  friend bool operator==(const String& a, std::string_view b) noexcept { return a.view() == b; }
  friend bool operator==(const String& a, const char* b) noexcept { return a.view() == b; }
  friend bool operator==(const String& a, const std::string& b) noexcept { return a.view() == b; }
  friend std::strong_ordering operator<=>(const String& a, const String& b) noexcept { return a.view() <=> b.view(); }
  friend std::strong_ordering operator<=>(const String& a, const std::string& b) noexcept {
    return a.view() <=> std::string_view(b);
  }

  friend std::string operator+(std::string a, const String& b) { return a.append(b.view()); }
  friend std::string operator+(const char* a, const String& b) { return std::string(a).append(b.view()); }
  friend std::string operator+(const String& a, const char* b) { return a.str().append(b); }

  friend std::ostream& operator<<(std::ostream& out, const String& text);

 private:
  static constexpr std::size_t kLocalCapacity = 24;
  static constexpr std::uint8_t kFar = 0xFF;

  // A text too long to keep inside: on the heap (no arena) or in an arena.
  struct Far {
    const char* data;
    std::size_t size;
    TreeArena* arena;
  };
  union Storage {
    char local[kLocalCapacity];
    Far far;
  };

  static String far_in_arena(std::string_view text, TreeArena& arena);
  void assign_owned(std::string_view text);
  void release() noexcept {
    if (local_size_ != kFar) return;
    if (storage_.far.arena != nullptr) {
      storage_.far.arena->release();
    } else {
      free_heap();
    }
  }
  void free_heap() noexcept;

  Storage storage_;
  std::uint8_t local_size_;  // bytes kept inside, or kFar
};

}  // namespace quorlin::json
