#include <charconv>
#include <cmath>
#include <cstring>

#include "json/scan.h"
#include "json/text.h"

namespace quorlin::json {

namespace {

// Shortest exact digits of a finite, non-zero double with the decimal exponent
// of its first digit: value = 0.d1d2d3... * 10^(exponent + 1).
struct Decimal {
  char digits[32];
  int length = 0;
  int exponent = 0;
};

Decimal shortest_decimal(double magnitude) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
  Decimal decimal;
  const char* p = buffer;
  for (; p < result.ptr && *p != 'e'; ++p) {
    if (*p != '.') decimal.digits[decimal.length++] = *p;
  }
  int exponent = 0;
  std::from_chars(p + (p[1] == '+' ? 2 : 1), result.ptr, exponent);
  decimal.exponent = exponent;
  return decimal;
}

void write_fixed(std::string& out, const Decimal& d, bool fraction_when_integral) {
  if (d.exponent < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
    out.append(d.digits, static_cast<std::size_t>(d.length));
    return;
  }
  int integer_digits = d.exponent + 1;
  if (d.length <= integer_digits) {
    out.append(d.digits, static_cast<std::size_t>(d.length));
    out.append(static_cast<std::size_t>(integer_digits - d.length), '0');
    if (fraction_when_integral) out += ".0";
    return;
  }
  out.append(d.digits, static_cast<std::size_t>(integer_digits));
  out += '.';
  out.append(d.digits + integer_digits, static_cast<std::size_t>(d.length - integer_digits));
}

constexpr char kHexDigits[] = "0123456789abcdef";

void write_unsigned(std::string& out, std::uint64_t value) {
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void write_signed(std::string& out, std::int64_t value) {
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void write_number(std::string& out, const Number& number) {
  switch (number.kind()) {
    case NumberKind::Unsigned: write_unsigned(out, number.as_unsigned()); return;
    case NumberKind::Negative: write_signed(out, number.as_negative()); return;
    case NumberKind::Double: write_double(out, number.as_double_exact()); return;
  }
}

void write_pretty(std::string& out, const Value& value, std::size_t indent) {
  switch (value.kind()) {
    case Kind::Array: {
      const Array& array = value.as_array();
      if (array.empty()) {
        out += "[]";
        return;
      }
      out += "[\n";
      for (std::size_t i = 0; i < array.size(); ++i) {
        out.append((indent + 1) * 2, ' ');
        write_pretty(out, array[i], indent + 1);
        if (i + 1 < array.size()) out += ',';
        out += '\n';
      }
      out.append(indent * 2, ' ');
      out += ']';
      return;
    }
    case Kind::Object: {
      const Object& object = value.as_object();
      if (object.empty()) {
        out += "{}";
        return;
      }
      out += "{\n";
      std::size_t remaining = object.size();
      for (const Member& member : object) {
        out.append((indent + 1) * 2, ' ');
        write_string(out, member.key);
        out += ": ";
        write_pretty(out, member.value, indent + 1);
        if (--remaining > 0) out += ',';
        out += '\n';
      }
      out.append(indent * 2, ' ');
      out += '}';
      return;
    }
    default:
      write_compact(out, value);
  }
}

}  // namespace

// Runs of bytes that need no escape are found many at a time and copied whole.
void write_string(std::string& out, std::string_view text) {
  out += '"';
  const char* run = text.data();
  const char* const end = run + text.size();
  while (true) {
    const char* special = scan::find_string_special<false>(run, end);
    out.append(run, static_cast<std::size_t>(special - run));
    if (special == end) break;
    const auto c = static_cast<unsigned char>(*special);
    run = special + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out += kHexDigits[c >> 4];
        out += kHexDigits[c & 0xF];
    }
  }
  out += '"';
}

std::string quote(std::string_view text) {
  std::string out;
  write_string(out, text);
  return out;
}

void write_double(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  if (value == 0.0) {
    out += std::signbit(value) ? "-0.0" : "0.0";
    return;
  }
  double magnitude = std::fabs(value);
  if (value < 0) out += '-';
  Decimal d = shortest_decimal(magnitude);
  if (magnitude >= 1e-5 && magnitude < 1e16) {
    write_fixed(out, d, true);
    return;
  }
  out += d.digits[0];
  if (d.length > 1) {
    out += '.';
    out.append(d.digits + 1, static_cast<std::size_t>(d.length - 1));
  }
  out += d.exponent < 0 ? "e-" : "e+";
  write_unsigned(out, static_cast<std::uint64_t>(d.exponent < 0 ? -d.exponent : d.exponent));
}

std::string format_double(double value) {
  std::string out;
  write_double(out, value);
  return out;
}

std::string format_double_plain(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  std::string out;
  if (std::signbit(value)) out += '-';
  if (value == 0.0) {
    out += '0';
    return out;
  }
  write_fixed(out, shortest_decimal(std::fabs(value)), false);
  return out;
}

void write_compact(std::string& out, const Value& value) {
  switch (value.kind()) {
    case Kind::Null: out += "null"; return;
    case Kind::Boolean: out += value.as_bool() ? "true" : "false"; return;
    case Kind::Number: write_number(out, value.as_number()); return;
    case Kind::String: write_string(out, value.as_string()); return;
    case Kind::Array: {
      out += '[';
      bool first = true;
      for (const Value& element : value.as_array()) {
        if (!first) out += ',';
        first = false;
        write_compact(out, element);
      }
      out += ']';
      return;
    }
    case Kind::Object: write_compact(out, value.as_object()); return;
  }
}

void write_compact(std::string& out, const Object& object) {
  out += '{';
  bool first = true;
  for (const Member& member : object) {
    if (!first) out += ',';
    first = false;
    write_string(out, member.key);
    out += ':';
    write_compact(out, member.value);
  }
  out += '}';
}

std::string to_compact(const Value& value) {
  std::string out;
  write_compact(out, value);
  return out;
}

std::string to_pretty(const Value& value) {
  std::string out;
  write_pretty(out, value, 0);
  return out;
}

RecordTextWriter::RecordTextWriter(std::string& out) : out_(out) { out_ += '{'; }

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

void RecordTextWriter::finish() { out_ += '}'; }

}  // namespace quorlin::json
