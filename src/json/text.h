// Reading JSON text into values and writing values back as text.
//
// The reader is strict JSON (RFC 8259) over UTF-8: whitespace is space, tab,
// LF and CR only; no byte-order mark, comments, NaN or trailing commas; at most
// 127 nested arrays and objects. Every syntax error is reported as
// "{message} at line {line} column {column}", the column counting the bytes
// read on that line up to and including the offending byte.
//
// The writers fix the bytes of every digest the library takes: compact text has
// no whitespace, objects are written in ascending key order, strings escape
// only '"', '\\' and U+0000..U+001F, and doubles take their shortest exact form.
#pragma once

#include <cstddef>
#include <map>
#include <memory_resource>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.h"
#include "json/value.h"

namespace quorlin::json {

// Parses one complete JSON value; throws QuorlinError (InvalidJson) whose
// payload is the message with its position.
Value parse(std::string_view text);

// Where each value of a parsed text stood, recorded only for texts read
// straight into records, whose failures name a position and which notice
// repeated keys. Entries are numbered in text order, the root value first; an
// entry leads to those of its elements or members, so a reader walks the
// entries beside the values without naming any path.
struct TextLayout {
  struct Entry {
    std::size_t first_byte = 0;
    std::size_t last_byte = 0;
    // Arrays: the entries of the elements; objects: of the members in the
    // object's ascending key order (of a repeated key, the value kept).
    std::size_t first_child = 0;  // into children
    std::size_t child_count = 0;
    // Objects: every key in text order, repeats kept.
    std::size_t first_key = 0;  // into keys
    std::size_t key_count = 0;
  };
  struct Key {
    std::size_t member;     // the object member the key names
    std::size_t last_byte;  // offset of the key's closing quote
  };
  std::string text;  // copy of the text, for turning offsets into positions
  std::vector<Entry> entries;
  std::vector<std::size_t> children;
  std::vector<Key> keys;

  // Line and column of the byte at offset, in the reader's error convention.
  JsonError error_at(std::size_t offset, std::string message) const;
};

Value parse_with_layout(std::string_view text, TextLayout& layout);

// The character whose UTF-8 sequence starts at byte `position` (which must be
// inside `bytes`) and the number of bytes it occupies; length 0 when no
// well-formed sequence starts there (an overlong form, a surrogate, a code
// point above U+10FFFF, a stray or cut-off byte).
struct Utf8Character {
  char32_t value;
  std::size_t length;
};
Utf8Character decode_utf8(std::string_view bytes, std::size_t position);

// Whether the bytes are well-formed UTF-8, as decode_utf8 reads it.
bool is_valid_utf8(std::string_view bytes);

// Text gathered in pieces that stay where they are written, for a text
// copied once more when it is complete (the kernel's answer, copied into the
// caller's string): nothing is moved while it grows, and it takes no more
// memory than its size and one piece. The pieces come from `memory`, their
// sizes doubling from 4 KiB to 1 MiB.
class PieceText {
 public:
  explicit PieceText(std::pmr::memory_resource* memory) : memory_(memory), pieces_(memory) {}
  PieceText(const PieceText&) = delete;
  PieceText& operator=(const PieceText&) = delete;
  ~PieceText();

  void append(std::string_view text);
  // The text, piece after piece.
  std::span<const std::string_view> pieces() const noexcept { return pieces_; }

 private:
  void add_piece();

  std::pmr::memory_resource* memory_;
  std::pmr::vector<std::string_view> pieces_;
  char* last_ = nullptr;  // the memory of the last piece
  std::size_t last_capacity_ = 0;
};

// Text handed on a block at a time and never held whole, such as the input
// of a digest.
class TextStream {
 public:
  virtual void append(std::string_view text) = 0;

 protected:
  ~TextStream() = default;
};

// Compact text: no whitespace at all.
std::string to_compact(const Value& value);
void write_compact(TextStream& out, const Value& value);
void write_compact(std::string& out, const Value& value);
void write_compact(PieceText& out, const Value& value);
void write_compact(std::pmr::string& out, const Value& value);
void write_compact(std::string& out, const Object& object);

// Pretty text: two-space indentation, ": " after keys, {} and [] for empty
// containers, no trailing newline.
std::string to_pretty(const Value& value);

// A quoted, escaped JSON string.
void write_string(std::string& out, std::string_view text);
void write_string(std::pmr::string& out, std::string_view text);
std::string quote(std::string_view text);

// A double as the writer writes it: shortest text that reads back exactly, in
// fixed notation with a fraction when 1e-5 <= |x| < 1e16, otherwise mantissa
// and signed exponent; non-finite values write null.
void write_double(std::string& out, double value);
std::string format_double(double value);

// A double in plain decimal notation: shortest digits that read back exactly,
// never an exponent, no fraction when integral (2, 0.25, 0.0000001). Used in
// message texts.
std::string format_double_plain(double value);

// Writes an object's members in the order given rather than sorted, for records
// written straight to text in their declared member order.
class RecordTextWriter {
 public:
  explicit RecordTextWriter(std::string& out);
  // Writes the name and separator; the caller appends the member's value.
  std::string& member(std::string_view name);
  void member(std::string_view name, const Value& value);
  void finish();

 private:
  std::string& out_;
  bool first_ = true;
};

}  // namespace quorlin::json
