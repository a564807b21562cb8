#include "canonical/compact_order.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "json/text.h"

namespace quorlin {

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

// The first `limit` bytes of the value's compact text, and whether the text is
// longer than that.
struct TextPrefix {
  std::string text;
  bool truncated = false;
};

TextPrefix compact_text_prefix(const json::Value& value, std::size_t limit) {
  TextPrefix prefix;
  CompactTextCursor cursor(value);
  for (std::string_view piece = cursor.piece(); !piece.empty(); piece = cursor.piece()) {
    if (piece.size() > limit - prefix.text.size()) {
      prefix.text.append(piece.substr(0, limit - prefix.text.size()));
      prefix.truncated = true;
      break;
    }
    prefix.text.append(piece);
    cursor.consume(piece.size());
  }
  return prefix;
}

// Below this many values the texts are compared lazily: a few comparisons
// that stop where the texts first differ cost less than writing every text.
constexpr std::size_t kKeyedSortMinimum = 8;
// How much of each text is written once for the sort. Values whose texts
// agree that far are compared lazily from the start, which costs no more
// than the common prefix again.
constexpr std::size_t kPrefixLimit = 512;

}  // namespace

void sort_by_compact_text(json::Array& values) {
  const auto compact_less = [](const json::Value& a, const json::Value& b) {
    return compare_compact_text(a, b) < 0;
  };
  if (values.size() < kKeyedSortMinimum) {
    std::stable_sort(values.begin(), values.end(), compact_less);
    return;
  }
  struct Keyed {
    TextPrefix prefix;
    std::size_t index;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) keyed.push_back({compact_text_prefix(values[i], kPrefixLimit), i});
  // std::string compares bytes as unsigned char, a proper prefix first: the
  // order of compare_compact_text. Equal prefixes that are whole texts are
  // equal texts; when either is cut off, they decide nothing yet.
  std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
    if (int order = a.prefix.text.compare(b.prefix.text); order != 0) return order < 0;
    return (a.prefix.truncated || b.prefix.truncated) && compact_less(values[a.index], values[b.index]);
  });
  json::Array sorted;
  sorted.reserve(values.size());
  for (const Keyed& key : keyed) sorted.push_back(std::move(values[key.index]));
  values = std::move(sorted);
}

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

}  // namespace quorlin
