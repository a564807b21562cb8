/*
 * Turns JSON values, strings and doubles into text, either compact or indented by two spaces a
 * level. The public functions hand their destination to a Sink, run one of the recursive writers
 * in the first unnamed namespace over the value and then flush the Sink; a string without escapes
 * skips the Sink and is appended directly. PieceText is a destination that grows by adding blocks
 * rather than moving what it holds. RecordTextWriter builds one object by hand, member by member,
 * and relies on its caller to supply the values and to call finish() last.
 */
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "json/scan.h"
#include "json/text.h"

namespace quorlin::json {

namespace {

// Collects text in a fixed block and appends it to the string a block at a
// time: appending to a std::string byte by byte costs a call and a capacity
// check per byte. The owner calls flush() when done; nothing is flushed on
// unwinding, so a failed allocation cannot throw a second time. The text is
// a std::string, a std::pmr::string, a PieceText or a TextStream.
class Sink {
 public:
  // The destination's type is kept only in the append_ pointer, so the writers below need no
  // template over it. The Sink does not own the destination, which must outlive it.
  template <typename Text>
  explicit Sink(Text& out) : out_(&out), append_(&append_to<Text>) {}
  // A copy would hold the same pending bytes and append them a second time.
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;

  void put(char c) {
    if (used_ == kCapacity) flush();
    block_[used_++] = c;
  }
  void put(std::string_view text) {
    // Pending bytes are flushed first, so a text larger than the block can go straight to the
    // destination and still land in order. A text of exactly 2048 bytes still fits the emptied
    // block.
    if (text.size() > kCapacity - used_) {
      flush();
      if (text.size() > kCapacity) {
        append_(out_, text);
        return;
      }
    }
    std::memcpy(block_ + used_, text.data(), text.size());
    used_ += text.size();
  }
  void put(const char* first, const char* last) { put(std::string_view(first, static_cast<std::size_t>(last - first))); }
  // The text between quotes, in one copy when the block has room.
  void put_quoted(std::string_view text) {
    // The 2 counts both quotes. With 2040 bytes used, a text of 6 bytes just fits, while one of 7
    // goes through put(), which flushes as needed.
    if (text.size() + 2 > kCapacity - used_) {
      put('"');
      put(text);
      put('"');
      return;
    }
    block_[used_] = '"';
    std::memcpy(block_ + used_ + 1, text.data(), text.size());
    used_ += text.size() + 2;
    block_[used_ - 1] = '"';
  }
  void put_repeated(std::size_t count, char c) {
    for (; count > 0; --count) put(c);
  }
  void flush() {
    append_(out_, std::string_view(block_, used_));
    used_ = 0;
  }

 private:
  static constexpr std::size_t kCapacity = 2048;

  template <typename Text>
  static void append_to(void* out, std::string_view text) {
    static_cast<Text*>(out)->append(text);
  }

  void* out_;
  void (*append_)(void*, std::string_view);
  std::size_t used_ = 0;
  // Left uninitialised; only the first used_ bytes hold text.
  char block_[kCapacity];
};

// Shortest exact digits of a finite, non-zero double with the decimal exponent
// of its first digit: value = 0.d1d2d3... * 10^(exponent + 1).
struct Decimal {
  // Not null-terminated; length says how many digits count. 1234.5 is held as digits 12345, length
  // 5, exponent 3.
  char digits[32];
  int length = 0;
  int exponent = 0;
};

// Takes the digits and exponent from the scientific form: 0.00125 prints as 1.25e-03, giving
// digits 125 and exponent -3. The argument must be finite and positive, since a minus sign would
// be taken for the first digit and an infinity has no 'e' for the backward search to stop at.
Decimal shortest_decimal(double magnitude) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
  // The text is "d", or "d." and more digits, then 'e', a sign and at least
  // two exponent digits.
  const char* exponent_mark = result.ptr - 4;
  while (*exponent_mark != 'e') --exponent_mark;
  Decimal decimal;
  decimal.digits[0] = buffer[0];
  decimal.length = 1;
  // A single digit, as in 5e+00, puts the mark at offset 1 with no point to skip; with a fraction
  // the mark is at offset 3 or beyond.
  if (exponent_mark - buffer > 2) {
    const auto fraction_digits = static_cast<std::size_t>(exponent_mark - buffer - 2);
    std::memcpy(decimal.digits + 1, buffer + 2, fraction_digits);
    decimal.length += static_cast<int>(fraction_digits);
  }
  int exponent = 0;
  for (const char* p = exponent_mark + 2; p < result.ptr; ++p) exponent = exponent * 10 + (*p - '0');
  decimal.exponent = exponent_mark[1] == '-' ? -exponent : exponent;
  return decimal;
}

// Places the point by the exponent alone, without using an exponent in the text. Digits 125 with
// exponent -3 give 0.00125, digits 12 with exponent 3 give 1200, and digits 12345 with exponent 3
// give 1234.5.
void write_fixed(Sink& out, const Decimal& d, bool fraction_when_integral) {
  if (d.exponent < 0) {
    out.put("0.");
    out.put_repeated(static_cast<std::size_t>(-d.exponent - 1), '0');
    out.put(d.digits, d.digits + d.length);
    return;
  }
  int integer_digits = d.exponent + 1;
  if (d.length <= integer_digits) {
    out.put(d.digits, d.digits + d.length);
    out.put_repeated(static_cast<std::size_t>(integer_digits - d.length), '0');
    // Keeps an integral double apart from an integer in the text: 3.0 rather than 3.
    if (fraction_when_integral) out.put(".0");
    return;
  }
  out.put(d.digits, d.digits + integer_digits);
  out.put('.');
  out.put(d.digits + integer_digits, d.digits + d.length);
}

constexpr char kHexDigits[] = "0123456789abcdef";

// The longest 64-bit values, signed or unsigned, take 20 characters, so the buffer has room for
// either.
template <typename Integer>
void write_integer(Sink& out, Integer value) {
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.put(buffer, result.ptr);
}

// Runs of bytes that need no escape are found many at a time and copied whole.
void write_string(Sink& out, std::string_view text) {
  const char* run = text.data();
  const char* const end = run + text.size();
  const char* special = scan::find_string_special<false>(run, end);
  if (special == end) {
    // Most strings, keys above all, need no escape.
    out.put_quoted(text);
    return;
  }
  out.put('"');
  // Each round copies the plain run before the special byte, then its escape. For a"b that is a,
  // then \", then the run b, after which the end is reached and the loop stops.
  while (true) {
    out.put(run, special);
    if (special == end) break;
    // Unsigned, so that the shift and mask below give indexes from 0 to 15 even where char is
    // signed.
    const auto c = static_cast<unsigned char>(*special);
    run = special + 1;
    switch (c) {
      case '"': out.put("\\\""); break;
      case '\\': out.put("\\\\"); break;
      case '\b': out.put("\\b"); break;
      case '\t': out.put("\\t"); break;
      case '\n': out.put("\\n"); break;
      case '\f': out.put("\\f"); break;
      case '\r': out.put("\\r"); break;
      default:
        out.put("\\u00");
        out.put(kHexDigits[c >> 4]);
        out.put(kHexDigits[c & 0xF]);
    }
    special = scan::find_string_special<false>(run, end);
  }
  out.put('"');
}

void write_double(Sink& out, double value) {
  // JSON has no text for infinities or NaN, so they become null and do not come back as numbers.
  if (!std::isfinite(value)) {
    out.put("null");
    return;
  }
  // Zero is settled here because shortest_decimal is meant for non-zero values; the sign of a
  // negative zero is kept.
  if (value == 0.0) {
    out.put(std::signbit(value) ? "-0.0" : "0.0");
    return;
  }
  double magnitude = std::fabs(value);
  if (value < 0) out.put('-');
  Decimal d = shortest_decimal(magnitude);
  // Within this range the number is written out in full: 1e15 becomes 1000000000000000.0. Outside
  // it an exponent is used, with a sign but no padding: 1e16 becomes 1e+16 and 1.5e-7 stays
  // 1.5e-7.
  if (magnitude >= 1e-5 && magnitude < 1e16) {
    write_fixed(out, d, true);
    return;
  }
  out.put(d.digits[0]);
  if (d.length > 1) {
    out.put('.');
    out.put(d.digits + 1, d.digits + d.length);
  }
  out.put(d.exponent < 0 ? "e-" : "e+");
  write_integer(out, d.exponent < 0 ? -d.exponent : d.exponent);
}

void write_number(Sink& out, const Number& number) {
  switch (number.kind()) {
    case NumberKind::Unsigned: write_integer(out, number.as_unsigned()); return;
    case NumberKind::Negative: write_integer(out, number.as_negative()); return;
    case NumberKind::Double: write_double(out, number.as_double_exact()); return;
  }
}

void write_compact(Sink& out, const Object& object);

// Recurses once per level of nesting, so stack use grows with the depth of the value.
void write_compact(Sink& out, const Value& value) {
  switch (value.kind()) {
    case Kind::Null: out.put("null"); return;
    case Kind::Boolean: out.put(value.as_bool() ? "true" : "false"); return;
    case Kind::Number: write_number(out, value.as_number()); return;
    case Kind::String: write_string(out, value.as_string()); return;
    case Kind::Array: {
      out.put('[');
      bool first = true;
      for (const Value& element : value.as_array()) {
        if (!first) out.put(',');
        first = false;
        write_compact(out, element);
      }
      out.put(']');
      return;
    }
    case Kind::Object: write_compact(out, value.as_object()); return;
  }
}

// Members come in the object's sorted key order, so the text does not depend on the order of
// insertion.
void write_compact(Sink& out, const Object& object) {
  out.put('{');
  bool first = true;
  for (const Member& member : object) {
    if (!first) out.put(',');
    first = false;
    write_string(out, member.key);
    out.put(':');
    write_compact(out, member.value);
  }
  out.put('}');
}

// The caller has already written the indentation or key before the value, so only inner lines and
// the closing bracket are indented here. indent counts levels, not spaces: an element at level 1
// starts after two spaces.
void write_pretty(Sink& out, const Value& value, std::size_t indent) {
  switch (value.kind()) {
    case Kind::Array: {
      const Array& array = value.as_array();
      if (array.empty()) {
        out.put("[]");
        return;
      }
      out.put("[\n");
      for (std::size_t i = 0; i < array.size(); ++i) {
        out.put_repeated((indent + 1) * 2, ' ');
        write_pretty(out, array[i], indent + 1);
        if (i + 1 < array.size()) out.put(',');
        out.put('\n');
      }
      out.put_repeated(indent * 2, ' ');
      out.put(']');
      return;
    }
    case Kind::Object: {
      const Object& object = value.as_object();
      if (object.empty()) {
        out.put("{}");
        return;
      }
      out.put("{\n");
      std::size_t remaining = object.size();
      for (const Member& member : object) {
        out.put_repeated((indent + 1) * 2, ' ');
        write_string(out, member.key);
        out.put(": ");
        write_pretty(out, member.value, indent + 1);
        if (--remaining > 0) out.put(',');
        out.put('\n');
      }
      out.put_repeated(indent * 2, ' ');
      out.put('}');
      return;
    }
    default:
      write_compact(out, value);
  }
}

// Runs one of the writers above into a string.
template <typename Text, typename Subject, typename... Rest>
void write_to(Text& out, void (*writer)(Sink&, Subject, Rest...), Subject subject, Rest... rest) {
  Sink sink(out);
  writer(sink, subject, rest...);
  // The last partly filled block reaches the destination only here. If the writer throws, blocks
  // flushed earlier remain in the destination.
  sink.flush();
}

// A string that needs no escape, as most do (keys above all), is appended
// between quotes at once, without a block to collect it in.
template <typename Text>
void write_string_to(Text& out, std::string_view text) {
  if (scan::find_string_special<false>(text.data(), text.data() + text.size()) == text.data() + text.size()) {
    out += '"';
    out.append(text);
    out += '"';
    return;
  }
  write_to(out, &write_string, text);
}

}  // namespace

void write_string(std::string& out, std::string_view text) { write_string_to(out, text); }

void write_string(std::pmr::string& out, std::string_view text) { write_string_to(out, text); }

std::string quote(std::string_view text) {
  std::string out;
  write_string(out, text);
  return out;
}

void write_double(std::string& out, double value) { write_to(out, &write_double, value); }

std::string format_double(double value) {
  std::string out;
  write_double(out, value);
  return out;
}

// Unlike write_double, this uses no exponent at any size, adds no .0 and names non-finite values:
// 3.0 gives 3, 1e20 gives a 1 and twenty zeros, and negative zero gives -0.
std::string format_double_plain(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  std::string out;
  if (std::signbit(value)) out += '-';
  if (value == 0.0) {
    out += '0';
    return out;
  }
  Sink sink(out);
  write_fixed(sink, shortest_decimal(std::fabs(value)), false);
  sink.flush();
  return out;
}

void write_compact(std::string& out, const Value& value) {
  // The explicit arguments select the Value overload of the writer and pass the tree by reference
  // instead of copying it.
  write_to<std::string, const Value&>(out, &write_compact, value);
}

void write_compact(PieceText& out, const Value& value) {
  write_to<PieceText, const Value&>(out, &write_compact, value);
}

void write_compact(TextStream& out, const Value& value) {
  write_to<TextStream, const Value&>(out, &write_compact, value);
}

void write_compact(std::pmr::string& out, const Value& value) {
  // The canonical walk writes scalars one at a time, strings above all.
  if (const String* string = value.if_string()) {
    write_string_to(out, *string);
    return;
  }
  write_to<std::pmr::string, const Value&>(out, &write_compact, value);
}

void write_compact(std::string& out, const Object& object) {
  write_to<std::string, const Object&>(out, &write_compact, object);
}

std::string to_compact(const Value& value) {
  std::string out;
  write_compact(out, value);
  return out;
}

std::string to_pretty(const Value& value) {
  std::string out;
  write_to<std::string, const Value&, std::size_t>(out, &write_pretty, value, 0);
  return out;
}

namespace {

constexpr std::size_t kFirstPiece = 4096;
constexpr std::size_t kLargestPiece = std::size_t{1} << 20;

// Capacities run 4096, 8192 and so on, reaching 1048576 at the ninth piece and staying there. They
// depend only on a piece's position, which the destructor relies on.
std::size_t next_piece_capacity(std::size_t capacity) {
  return capacity == 0 ? kFirstPiece : std::min(capacity * 2, kLargestPiece);
}

}  // namespace

PieceText::~PieceText() {
  std::size_t capacity = 0;
  for (std::string_view piece : pieces_) {
    // A piece's view records the bytes used, not those allocated, so the capacity is worked out
    // again in the order of allocation. Any change to how add_piece sizes its blocks must be
    // matched here.
    capacity = next_piece_capacity(capacity);
    memory_->deallocate(const_cast<char*>(piece.data()), capacity, 1);
  }
}

void PieceText::add_piece() {
  const std::size_t capacity = next_piece_capacity(last_capacity_);
  // Room for the piece's entry first, so that a piece is never left unlisted.
  pieces_.reserve(pieces_.size() + 1);
  last_ = static_cast<char*>(memory_->allocate(capacity, 1));
  // Set only after the allocation succeeds, so a throw leaves the capacity matching the last
  // listed piece.
  last_capacity_ = capacity;
  pieces_.emplace_back(last_, 0);
}

void PieceText::append(std::string_view text) {
  while (!text.empty()) {
    // A text is split wherever a piece fills up, even inside a token: 5000 bytes appended to an
    // empty PieceText put 4096 in the first piece and 904 in the second.
    if (pieces_.empty() || pieces_.back().size() == last_capacity_) add_piece();
    const std::size_t used = pieces_.back().size();
    const std::size_t count = std::min(text.size(), last_capacity_ - used);
    std::memcpy(last_ + used, text.data(), count);
    // Only the view's length grows; bytes already written stay where they are.
    pieces_.back() = std::string_view(last_, used + count);
    text.remove_prefix(count);
  }
}

RecordTextWriter::RecordTextWriter(std::string& out) : out_(out) { out_ += '{'; }

// Writes the key and colon and returns the destination, to which the caller must append exactly
// one value before the next call. Names are neither sorted nor checked for repeats.
std::string& RecordTextWriter::member(std::string_view name) {
  if (!first_) out_ += ',';
  first_ = false;
  write_string(out_, name);
  out_ += ':';
  return out_;
}

void RecordTextWriter::member(std::string_view name, const Value& value) {
  write_compact(member(name), value);
}

// Closes the object; without members the result is {}.
void RecordTextWriter::finish() { out_ += '}'; }

}  // namespace quorlin::json
