#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory_resource>
#include <numeric>
#include <vector>

#include "json/scan.h"
#include "json/text.h"
#include "memory/context_memory.h"

namespace quorlin::json {

// What only the reader may do to the values it builds: take members already
// in key order as an object, and seal containers (see Value::reset).
struct ParsedTree {
  // An object of members the reader found in strictly ascending key order.
  static Object object_in_order(Members members) noexcept {
    Object object;
    object.members_ = std::move(members);
    return object;
  }
  static void seal(Value& value, std::size_t holds) noexcept {
    if (holds > 0 && holds <= std::numeric_limits<std::uint32_t>::max()) {
      value.sealed_holds_ = static_cast<std::uint32_t>(holds);
    }
  }
};

namespace {

// 127 nested containers are read (the library's depth policy, kMaxDepth);
// the 128th opening bracket fails.
constexpr int kDepthLimit = static_cast<int>(kMaxDepth) + 1;

constexpr std::string_view kExpectedValue = "expected value";
constexpr std::string_view kTrailingCharacters = "trailing characters";
constexpr std::string_view kEofValue = "EOF while parsing a value";
constexpr std::string_view kEofList = "EOF while parsing a list";
constexpr std::string_view kEofObject = "EOF while parsing an object";
constexpr std::string_view kEofString = "EOF while parsing a string";
constexpr std::string_view kExpectedColon = "expected `:`";
constexpr std::string_view kExpectedListComma = "expected `,` or `]`";
constexpr std::string_view kExpectedObjectComma = "expected `,` or `}`";
constexpr std::string_view kKeyMustBeString = "key must be a string";
constexpr std::string_view kTrailingComma = "trailing comma";
constexpr std::string_view kInvalidEscape = "invalid escape";
constexpr std::string_view kInvalidNumber = "invalid number";
constexpr std::string_view kNumberOutOfRange = "number out of range";
constexpr std::string_view kControlCharacter =
    "control character (\\u0000-\\u001F) found while parsing a string";
constexpr std::string_view kLoneLeadingSurrogate = "lone leading surrogate in hex escape";
constexpr std::string_view kInvalidCodePoint = "invalid unicode code point";
constexpr std::string_view kExpectedIdent = "expected ident";
constexpr std::string_view kRecursionLimit = "recursion limit exceeded";

JsonError positioned(std::string_view text, std::size_t offset, bool at_end, std::string message) {
  // The column counts the bytes read on the offending line, the offending byte
  // included; at the end of the text it counts every byte of the last line.
  std::size_t limit = at_end ? text.size() : offset + 1;
  std::size_t line = 1;
  std::size_t column = 0;
  for (std::size_t i = 0; i < limit && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
  return JsonError{std::move(message), line, column};
}

void append_utf8(std::string& out, std::uint32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class Reader {
 public:
  Reader(std::string_view text, TextLayout* layout)
      : text_(text),
        pos_(0),
        layout_(layout),
        arena_(TreeArena::create(first_block(text.size()))),
        element_stack_(memory::call_resource()),
        member_stack_(memory::call_resource()),
        order_(memory::call_resource()) {}
  // The tree is read: its later growth goes to the heap.
  ~Reader() {
    arena_->close();
    arena_->release();
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  Value read_document() {
    skip_whitespace();
    std::size_t entry = open_entry();
    Value value = read_value(0, entry);
    close_entry(entry);
    skip_whitespace();
    if (pos_ < text_.size()) fail_at(pos_, kTrailingCharacters);
    return value;
  }

 private:
  // A tree of expressions takes about four bytes of containers per byte of
  // text; the arena's later blocks double in size when that guess is short.
  static std::size_t first_block(std::size_t text_size) {
    return text_size > (std::size_t{1} << 40) ? text_size : text_size * 4;
  }

  [[noreturn]] void fail_at(std::size_t offset, std::string_view message) const {
    throw QuorlinError::invalid_json(positioned(text_, offset, false, std::string(message)));
  }
  [[noreturn]] void fail_eof(std::string_view message) const {
    throw QuorlinError::invalid_json(positioned(text_, text_.size(), true, std::string(message)));
  }

  bool at_end() const { return pos_ >= text_.size(); }
  char peek() const { return text_[pos_]; }

  void skip_whitespace() {
    const char* begin = text_.data();
    pos_ = static_cast<std::size_t>(scan::skip_whitespace(begin + pos_, begin + text_.size()) - begin);
  }

  // With a layout, every value read has an entry, opened where the value
  // starts and closed after its last byte. The callers of read_value do this
  // rather than read_value itself, so nesting costs no extra stack frame.
  std::size_t open_entry() { return layout_ ? push_entry() : 0; }
  [[gnu::noinline]] std::size_t push_entry() {
    layout_->entries.push_back(TextLayout::Entry{pos_, pos_, 0, 0, 0, 0});
    return layout_->entries.size() - 1;
  }
  void close_entry(std::size_t entry) {
    if (layout_) layout_->entries[entry].last_byte = pos_ - 1;
  }

  Value read_value(int depth, std::size_t entry) {
    if (at_end()) fail_eof(kEofValue);
    char c = peek();
    switch (c) {
      case '{': return read_sealed(&Reader::read_object, depth, entry);
      case '[': return read_sealed(&Reader::read_array, depth, entry);
      case '"': return Value(read_string());
      case 't': return read_literal("true", Value(true));
      case 'f': return read_literal("false", Value(false));
      case 'n': return read_literal("null", Value());
      default:
        if (c == '-' || (c >= '0' && c <= '9')) return read_number();
        fail_at(pos_, kExpectedValue);
    }
  }

  // Reads an array or object and seals it with the holds on the arena that
  // its reading added: those of the container and of every part inside it,
  // counted once the reading function's own locals are gone.
  Value read_sealed(Value (Reader::*read_container)(int, std::size_t), int depth, std::size_t entry) {
    const std::size_t holds_before = arena_->holders();
    Value value = (this->*read_container)(depth, entry);
    ParsedTree::seal(value, arena_->holders() - holds_before);
    return value;
  }

  bool starts_container() const { return !at_end() && (peek() == '{' || peek() == '['); }

  // Reads a value that is no array or object into `slot`, a null value on one
  // of the scratch stacks.
  void read_scalar(Value& slot) {
    if (!at_end() && peek() == '"') {
      slot = Value(read_string());
      return;
    }
    slot = read_value(0, 0);
  }

  Value read_literal(std::string_view word, Value value) {
    ++pos_;  // first letter already seen
    for (std::size_t i = 1; i < word.size(); ++i) {
      if (at_end()) fail_eof(kEofValue);
      if (peek() != word[i]) fail_at(pos_, kExpectedIdent);
      ++pos_;
    }
    return value;
  }

  Value read_number() {
    std::size_t start = pos_;
    bool negative = false;
    if (peek() == '-') {
      negative = true;
      ++pos_;
    }
    auto expect_digit = [&] {
      if (at_end()) fail_eof(kEofValue);
      if (peek() < '0' || peek() > '9') fail_at(pos_, kInvalidNumber);
    };
    expect_digit();
    std::size_t integer_start = pos_;
    if (peek() == '0') {
      ++pos_;
      if (!at_end() && peek() >= '0' && peek() <= '9') fail_at(pos_, kInvalidNumber);
    } else {
      while (!at_end() && peek() >= '0' && peek() <= '9') ++pos_;
    }
    std::size_t integer_end = pos_;
    bool is_double = false;
    if (!at_end() && peek() == '.') {
      is_double = true;
      ++pos_;
      expect_digit();
      while (!at_end() && peek() >= '0' && peek() <= '9') ++pos_;
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
      is_double = true;
      ++pos_;
      if (!at_end() && (peek() == '+' || peek() == '-')) ++pos_;
      expect_digit();
      while (!at_end() && peek() >= '0' && peek() <= '9') ++pos_;
    }
    std::string_view literal = text_.substr(start, pos_ - start);
    if (!is_double) {
      std::uint64_t magnitude = 0;
      const char* first = text_.data() + integer_start;
      const char* last = text_.data() + integer_end;
      auto [ptr, ec] = std::from_chars(first, last, magnitude);
      if (ec == std::errc() && ptr == last) {
        if (!negative) return Value(Number::from_unsigned(magnitude));
        if (magnitude == 0) return Value(-0.0);  // "-0" reads as the double -0.0
        if (magnitude <= (std::uint64_t{1} << 63)) {
          return Value(Number::from_signed(static_cast<std::int64_t>(0 - magnitude)));
        }
      }
      // Too large for a 64-bit integer: read as a double.
    }
    return Value(Number::from_double(parse_double(literal, start)));
  }

  // A literal whose nearest double is infinite or zero while its digits are
  // not all zero is refused: reading 1e400 as infinity or 1e-400 as 0 would
  // answer for a different number. Subnormal values that round to a non-zero
  // double read as that double.
  double parse_double(std::string_view literal, std::size_t start) {
    if (!has_nonzero_digit(literal)) return literal.front() == '-' ? -0.0 : 0.0;
    double value = 0.0;
    auto [ptr, ec] = std::from_chars(literal.data(), literal.data() + literal.size(), value);
    const bool read = ec == std::errc() && ptr == literal.data() + literal.size();
    if (read && value != 0.0 && std::isfinite(value)) return value;
    fail_at(start + literal.size() - 1, kNumberOutOfRange);
  }

  // Whether the mantissa (the digits before any exponent) has a digit other
  // than zero.
  static bool has_nonzero_digit(std::string_view literal) {
    for (char c : literal) {
      if (c == 'e' || c == 'E') return false;
      if (c >= '1' && c <= '9') return true;
    }
    return false;
  }

  // Plain runs are found many bytes at a time and copied whole; a string
  // without escapes is copied once, from the text straight to its place.
  // Escapes are decoded into a scratch string first.
  String read_string() {
    ++pos_;  // opening quote
    const char* begin = text_.data();
    const char* end = begin + text_.size();
    const std::size_t start = pos_;
    std::size_t run = pos_;  // the first byte not yet copied to out
    std::string& out = unescaped_;
    bool escaped = false;
    while (true) {
      pos_ = static_cast<std::size_t>(scan::find_string_special<true>(begin + pos_, end) - begin);
      if (pos_ >= text_.size()) fail_eof(kEofString);
      const auto c = static_cast<unsigned char>(begin[pos_]);
      if (c == '"') {
        const std::size_t stop = pos_;
        ++pos_;
        if (!escaped) return String::in_arena(text_.substr(start, stop - start), *arena_, text_.size() - start);
        out.append(begin + run, stop - run);
        return String::in_arena(out, *arena_, out.size());
      }
      if (c < 0x20) fail_at(pos_, kControlCharacter);
      if (c >= 0x80) {
        // Text in other scripts comes in runs of such characters.
        do {
          std::size_t length = decode_utf8(text_, pos_).length;
          if (length == 0) fail_at(pos_, kInvalidCodePoint);
          pos_ += length;
        } while (pos_ < text_.size() && static_cast<unsigned char>(begin[pos_]) >= 0x80);
        continue;
      }
      if (!escaped) {
        out.clear();
        escaped = true;
      }
      out.append(begin + run, pos_ - run);
      read_escape(out);
      run = pos_;
    }
  }

  std::uint32_t read_hex4() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      if (at_end()) fail_eof(kEofString);
      int digit = hex_digit(peek());
      if (digit < 0) fail_at(pos_, kInvalidEscape);
      value = value * 16 + static_cast<std::uint32_t>(digit);
      ++pos_;
    }
    return value;
  }

  void read_escape(std::string& out) {
    ++pos_;  // backslash
    if (at_end()) fail_eof(kEofString);
    char c = peek();
    ++pos_;
    switch (c) {
      case '"': out += '"'; return;
      case '\\': out += '\\'; return;
      case '/': out += '/'; return;
      case 'b': out += '\b'; return;
      case 'f': out += '\f'; return;
      case 'n': out += '\n'; return;
      case 'r': out += '\r'; return;
      case 't': out += '\t'; return;
      case 'u': break;
      default: fail_at(pos_ - 1, kInvalidEscape);
    }
    std::uint32_t unit = read_hex4();
    if (unit >= 0xDC00 && unit <= 0xDFFF) fail_at(pos_ - 1, kInvalidCodePoint);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      // A leading surrogate must be followed at once by an escaped trailing one.
      if (pos_ + 1 >= text_.size()) {
        if (pos_ >= text_.size() || text_[pos_] == '\\') fail_eof(kEofString);
        fail_at(pos_, kLoneLeadingSurrogate);
      }
      if (text_[pos_] != '\\' || text_[pos_ + 1] != 'u') fail_at(pos_, kLoneLeadingSurrogate);
      pos_ += 2;
      std::uint32_t trailing = read_hex4();
      if (trailing < 0xDC00 || trailing > 0xDFFF) fail_at(pos_ - 1, kLoneLeadingSurrogate);
      unit = 0x10000 + ((unit - 0xD800) << 10) + (trailing - 0xDC00);
    }
    append_utf8(out, unit);
  }

  void enter(int depth) {
    if (depth + 1 >= kDepthLimit) fail_at(pos_, kRecursionLimit);
  }

  // After an element of an array or object: true when the closing bracket
  // follows (and is consumed), false after a comma that another element must
  // follow.
  bool closed(char close, std::string_view eof_message, std::string_view comma_message) {
    skip_whitespace();
    if (at_end()) fail_eof(eof_message);
    const char c = peek();
    if (c == close) {
      ++pos_;
      return true;
    }
    if (c != ',') fail_at(pos_, comma_message);
    ++pos_;
    skip_whitespace();
    if (at_end()) fail_eof(kEofValue);
    if (peek() == close) fail_at(pos_, kTrailingComma);
    return false;
  }

  Value read_array(int depth, std::size_t entry) {
    enter(depth);
    ++pos_;
    skip_whitespace();
    if (at_end()) fail_eof(kEofList);
    if (peek() == ']') {
      ++pos_;
      return Value(Array());
    }
    // Elements (and their layout entries) gather on scratch stacks shared by
    // every level, so each array is allocated once at its final size.
    const std::size_t first = element_stack_.size();
    reserve_first(element_stack_);
    while (true) {
      std::size_t element_entry = open_entry();
      if (layout_) entry_stack_.push_back(element_entry);
      if (starts_container()) {
        element_stack_.push_back(read_value(depth + 1, element_entry));
      } else {
        read_scalar(element_stack_.emplace_back());
      }
      close_entry(element_entry);
      if (closed(']', kEofList, kExpectedListComma)) break;
    }
    Array elements(std::make_move_iterator(element_stack_.begin() + static_cast<std::ptrdiff_t>(first)),
                   std::make_move_iterator(element_stack_.end()), TreeAllocator<Value>(arena_));
    element_stack_.resize(first);
    if (layout_) record_array(entry, elements.size());
    return Value(std::move(elements));
  }

  // A scratch stack starts at a size that most documents never outgrow, so a
  // small one is not moved to ever larger blocks member by member.
  template <typename Stack>
  static void reserve_first(Stack& stack) {
    if (stack.capacity() == 0) stack.reserve(16);
  }

  // The layout bookkeeping stays out of the recursive functions (noinline), so
  // it adds nothing to the stack each level of nesting takes.
  [[gnu::noinline]] void record_array(std::size_t entry, std::size_t size) {
    TextLayout::Entry& recorded = layout_->entries[entry];
    recorded.first_child = layout_->children.size();
    recorded.child_count = size;
    auto entries_begin = entry_stack_.end() - static_cast<std::ptrdiff_t>(size);
    layout_->children.insert(layout_->children.end(), entries_begin, entry_stack_.end());
    entry_stack_.erase(entries_begin, entry_stack_.end());
  }

  Value read_object(int depth, std::size_t entry) {
    enter(depth);
    ++pos_;
    // With a layout: each member's key end and value entry, in text order.
    std::vector<std::pair<std::size_t, std::size_t>> keys;
    skip_whitespace();
    if (at_end()) fail_eof(kEofObject);
    if (peek() == '}') {
      ++pos_;
      return Value(Object());
    }
    // Members gather on a scratch stack shared by every level, like array
    // elements.
    const std::size_t first = member_stack_.size();
    reserve_first(member_stack_);
    while (true) {
      if (peek() != '"') fail_at(pos_, kKeyMustBeString);
      const std::size_t member = push_member();
      if (layout_) keys.emplace_back(pos_ - 1, 0);
      skip_whitespace();
      if (at_end()) fail_eof(kEofObject);
      if (peek() != ':') fail_at(pos_, kExpectedColon);
      ++pos_;
      skip_whitespace();
      std::size_t value_entry = open_entry();
      if (layout_) keys.back().second = value_entry;
      if (starts_container()) {
        Value value = read_value(depth + 1, value_entry);
        member_stack_[member].value = std::move(value);
      } else {
        read_scalar(member_stack_[member].value);
      }
      close_entry(value_entry);
      if (closed('}', kEofObject, kExpectedObjectComma)) break;
    }
    return finish_object(first, entry, keys);
  }

  // Reads a key and places its member on the stack at once, the value filled
  // in when read, so neither is moved again; the value's own members come and
  // go above it. Like finish_object, kept out of the recursive frame.
  [[gnu::noinline]] std::size_t push_member() {
    member_stack_.push_back(Member{read_string(), Value()});
    return member_stack_.size() - 1;
  }

  // Builds the object from its members, those on the stack from `first` on.
  [[gnu::noinline]] Value finish_object(std::size_t first, std::size_t entry,
                                        const std::vector<std::pair<std::size_t, std::size_t>>& keys) {
    const auto members_begin = member_stack_.begin() + static_cast<std::ptrdiff_t>(first);
    Members members{TreeAllocator<Member>(arena_)};
    members.reserve(member_stack_.size() - first);
    // Most objects are written with their keys in order and none repeated:
    // without a layout, those are taken as they stand.
    const bool in_order = !layout_ && std::adjacent_find(members_begin, member_stack_.end(),
                                                         [](const Member& a, const Member& b) {
                                                           return !key_less(a, b);
                                                         }) == member_stack_.end();
    // Without a layout nothing needs the text order, so the members are taken
    // from the stack in key order, each moved once.
    if (!layout_ && !in_order) {
      sort_by_key(members_begin, member_stack_.end());
      for (std::size_t index : order_) members.push_back(std::move(*(members_begin + static_cast<std::ptrdiff_t>(index))));
    } else {
      members.insert(members.end(), std::make_move_iterator(members_begin), std::make_move_iterator(member_stack_.end()));
    }
    member_stack_.erase(members_begin, member_stack_.end());
    if (layout_) return record_object(entry, std::move(members), keys);
    // Sorted now, repeated keys (if any) next to each other.
    if (in_order) return Value(ParsedTree::object_in_order(std::move(members)));
    return Value(Object::from_unsorted(std::move(members)));
  }

  static bool key_less(const Member& a, const Member& b) { return key_before(a.key, b.key); }

  // Leaves in order_ the positions of the members in a stable sort by key:
  // small objects by insertion, others by merging.
  void sort_by_key(std::pmr::vector<Member>::const_iterator first, std::pmr::vector<Member>::const_iterator last) {
    order_.resize(static_cast<std::size_t>(last - first));
    std::iota(order_.begin(), order_.end(), std::size_t{0});
    const auto index_less = [&](std::size_t a, std::size_t b) {
      return key_less(*(first + static_cast<std::ptrdiff_t>(a)), *(first + static_cast<std::ptrdiff_t>(b)));
    };
    if (order_.size() > 32) {
      std::stable_sort(order_.begin(), order_.end(), index_less);
      return;
    }
    for (std::size_t next = 1; next < order_.size(); ++next) {
      const std::size_t moving = order_[next];
      std::size_t hole = next;
      for (; hole > 0 && index_less(moving, order_[hole - 1]); --hole) order_[hole] = order_[hole - 1];
      order_[hole] = moving;
    }
  }

  // Builds the object and records which entry each of its members leads to.
  [[gnu::noinline]] Value record_object(std::size_t entry, Members members,
                      const std::vector<std::pair<std::size_t, std::size_t>>& keys) {
    std::vector<std::size_t> positions;
    Object object = Object::from_unsorted(std::move(members), &positions);
    TextLayout::Entry& recorded = layout_->entries[entry];
    recorded.first_child = layout_->children.size();
    recorded.child_count = object.size();
    recorded.first_key = layout_->keys.size();
    recorded.key_count = keys.size();
    layout_->children.resize(layout_->children.size() + object.size());
    // In text order, so a repeated key leads to the value kept, the last.
    for (std::size_t i = 0; i < keys.size(); ++i) {
      layout_->children[recorded.first_child + positions[i]] = keys[i].second;
      layout_->keys.push_back(TextLayout::Key{positions[i], keys[i].first});
    }
    return Value(std::move(object));
  }

  std::string_view text_;
  std::size_t pos_;
  TextLayout* layout_;
  TreeArena* arena_;  // holds the tree's arrays and member lists
  // Scratch that grows with the text, from the kernel call's memory when one
  // is bound (memory/context_memory.h).
  std::pmr::vector<Value> element_stack_;
  std::pmr::vector<Member> member_stack_;
  std::pmr::vector<std::size_t> order_;  // scratch of sort_by_key
  std::vector<std::size_t> entry_stack_;
  std::string unescaped_;  // scratch of read_string
};

}  // namespace

JsonError TextLayout::error_at(std::size_t offset, std::string message) const {
  return positioned(text, offset, false, std::move(message));
}

Utf8Character decode_utf8(std::string_view bytes, std::size_t position) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[position + i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};

  // Well-formed sequences as Unicode's table of UTF-8 byte sequences lists them:
  // the second byte's range depends on the lead, which rules out overlong forms,
  // surrogates and values above U+10FFFF.
  std::size_t length = 0;
  unsigned char second_low = 0x80;
  unsigned char second_high = 0xBF;
  char32_t value = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    if (lead == 0xE0) second_low = 0xA0;
    if (lead == 0xED) second_high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xF0) second_low = 0x90;
    if (lead == 0xF4) second_high = 0x8F;
  } else {
    return {0, 0};
  }
  if (bytes.size() - position < length) return {0, 0};
  const unsigned char second = byte(1);
  if (second < second_low || second > second_high) return {0, 0};
  value = (value << 6) | (second & 0x3F);
  for (std::size_t i = 2; i < length; ++i) {
    const unsigned char next = byte(i);
    if ((next & 0xC0) != 0x80) return {0, 0};
    value = (value << 6) | (next & 0x3F);
  }
  return {value, length};
}

bool is_valid_utf8(std::string_view bytes) {
  const char* begin = bytes.data();
  const char* end = begin + bytes.size();
  for (std::size_t position = 0;;) {
    position = static_cast<std::size_t>(scan::skip_ascii(begin + position, end) - begin);
    if (position == bytes.size()) return true;
    const std::size_t length = decode_utf8(bytes, position).length;
    if (length == 0) return false;
    position += length;
  }
}

Value parse(std::string_view text) { return Reader(text, nullptr).read_document(); }

Value parse_with_layout(std::string_view text, TextLayout& layout) {
  layout.text = std::string(text);
  layout.entries.clear();
  layout.children.clear();
  layout.keys.clear();
  return Reader(text, &layout).read_document();
}

}  // namespace quorlin::json
