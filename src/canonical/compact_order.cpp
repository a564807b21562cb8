#include "canonical/compact_order.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "json/text.h"

namespace quorlin::canonical {

namespace {

// Produces a value's compact text a piece at a time: scalars and object keys
// whole, punctuation one character at a time. Walks with an explicit stack,
// so deep values do not deepen the call stack.
class CompactTextCursor {
 public:
  explicit CompactTextCursor(const json::Value& root) : pending_(&root) {}

  // The unread rest of the current piece; empty at the end of the text.
  std::string_view piece() {
    while (offset_ == piece_.size()) {
      if (!advance()) return {};
    }
    return std::string_view(piece_).substr(offset_);
  }

  void consume(std::size_t bytes) { offset_ += bytes; }

 private:
  struct Frame {
    const json::Value* container;
    std::size_t next = 0;
  };

  // Replaces the current piece with the next one; false at the end.
  bool advance() {
    piece_.clear();
    offset_ = 0;
    if (pending_) {
      open(*pending_);
      pending_ = nullptr;
      return true;
    }
    if (stack_.empty()) return false;
    Frame& frame = stack_.back();
    if (const json::Array* array = frame.container->if_array()) {
      if (frame.next == array->size()) {
        piece_ = "]";
        stack_.pop_back();
        return true;
      }
      if (frame.next > 0) piece_ = ",";
      pending_ = &(*array)[frame.next++];
      if (piece_.empty()) return advance();
      return true;
    }
    const json::Object& object = frame.container->as_object();
    if (frame.next == object.size()) {
      piece_ = "}";
      stack_.pop_back();
      return true;
    }
    const json::Member& member = *(object.begin() + static_cast<std::ptrdiff_t>(frame.next));
    if (frame.next > 0) piece_ = ",";
    ++frame.next;
    json::write_string(piece_, member.key);
    piece_ += ':';
    pending_ = &member.value;
    return true;
  }

  void open(const json::Value& value) {
    if (value.is_array()) {
      piece_ = "[";
      stack_.push_back(Frame{&value});
    } else if (value.is_object()) {
      piece_ = "{";
      stack_.push_back(Frame{&value});
    } else {
      json::write_compact(piece_, value);
    }
  }

  const json::Value* pending_;
  std::vector<Frame> stack_;
  std::string piece_;
  std::size_t offset_ = 0;
};

}  // namespace

int compare_compact_text(const json::Value& a, const json::Value& b) {
  CompactTextCursor left(a);
  CompactTextCursor right(b);
  while (true) {
    std::string_view l = left.piece();
    std::string_view r = right.piece();
    if (l.empty() || r.empty()) {
      if (l.empty() && r.empty()) return 0;
      return l.empty() ? -1 : 1;
    }
    std::size_t common = std::min(l.size(), r.size());
    // memcmp compares as unsigned char: byte order.
    if (int order = std::memcmp(l.data(), r.data(), common); order != 0) return order < 0 ? -1 : 1;
    left.consume(common);
    right.consume(common);
  }
}

std::vector<std::size_t> compact_text_order(std::span<const json::Value> values) {
  std::vector<std::string> texts;
  texts.reserve(values.size());
  for (const json::Value& value : values) texts.push_back(json::to_compact(value));
  std::vector<std::size_t> order(values.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // std::string compares bytes as unsigned, a proper prefix first.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return texts[a] < texts[b]; });
  return order;
}

}  // namespace quorlin::canonical
