/*
 * Judges what the library returns. Text from an export goes through take_string, which checks it
 * for UTF-8, and take_json then runs the JSON grammar check on the same copy; a check that does
 * not hold ends in fail, which aborts the process. The two text checks are separate because
 * JsonSyntax lets bytes from 0x80 up pass inside strings and leaves their encoding to is_utf8. By
 * contrast, read_back and check_canonical_laws call the library itself, one for its parser and the
 * other for its canonical forms.
 */
#include "checks.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "canonical/canonical.h"
#include "error/error.h"
#include "json/text.h"

namespace quorlin::fuzz {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A recursive-descent-free JSON grammar check: containers are tracked on an
// explicit stack, so depth costs no call stack.
class JsonSyntax {
 public:
  explicit JsonSyntax(std::string_view text) : text_(text) {}

  // Alternates between reading a value and closing what that value completes. For [1,{}] the
  // bracket is pushed, 1 is read, the comma leads back to value_start, {} is read whole without a
  // push, and the last bracket empties the stack at the end of the text.
  bool valid() {
    while (true) {
      if (!value_start()) return false;
      if (pending_value_) continue;
      // A value is complete: close what it completes, or move to the next slot.
      while (true) {
        skip_whitespace();
        // With no container open the top-level value is complete, so only the end of the text may
        // follow: "1 2" fails here.
        if (stack_.empty()) return pos_ == text_.size();
        if (pos_ >= text_.size()) return false;
        char c = text_[pos_];
        if (c == ',') {
          ++pos_;
          // An object's next key and colon are consumed here, so value_start finds a value in both
          // kinds of container.
          if (stack_.back() == '{' && !member_key()) return false;
          break;
        }
        if ((c == ']' && stack_.back() == '[') || (c == '}' && stack_.back() == '{')) {
          ++pos_;
          stack_.pop_back();
          continue;
        }
        return false;
      }
    }
  }

 private:
  // Reads a scalar or an empty container (pending_value_ false) or opens a
  // non-empty container (pending_value_ true: its first value comes next).
  bool value_start() {
    pending_value_ = false;
    skip_whitespace();
    if (pos_ >= text_.size()) return false;
    char c = text_[pos_];
    if (c == '[' || c == '{') {
      ++pos_;
      skip_whitespace();
      char close = c == '[' ? ']' : '}';
      // Empty containers are accepted only right after their opening character. After a comma
      // value_start meets the closing character as a value and refuses it, so [1,] fails.
      if (pos_ < text_.size() && text_[pos_] == close) {
        ++pos_;
        return true;
      }
      stack_.push_back(c);
      pending_value_ = true;
      return c == '[' || member_key();
    }
    if (c == '"') return string();
    if (c == '-' || is_digit(c)) return number();
    return literal("true") || literal("false") || literal("null");
  }

  bool member_key() {
    skip_whitespace();
    if (!string()) return false;
    skip_whitespace();
    if (pos_ >= text_.size() || text_[pos_] != ':') return false;
    ++pos_;
    return true;
  }

  void skip_whitespace() {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
      ++pos_;
    }
  }

  // Does not look at what follows the word: "truex" passes here and valid refuses the x.
  bool literal(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  bool string() {
    if (pos_ >= text_.size() || text_[pos_] != '"') return false;
    ++pos_;
    while (pos_ < text_.size()) {
      // Unsigned, so that where char is signed a byte from 0x80 up is not negative and taken for a
      // control character below 0x20.
      auto c = static_cast<unsigned char>(text_[pos_++]);
      if (c == '"') return true;
      if (c < 0x20) return false;
      if (c != '\\') continue;
      if (pos_ >= text_.size()) return false;
      char e = text_[pos_++];
      if (e == 'u') {
        // Counts four hex digits only; surrogate escapes need not come in pairs.
        for (int i = 0; i < 4; ++i) {
          if (pos_ >= text_.size() || !is_hex(text_[pos_])) return false;
          ++pos_;
        }
      } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
        return false;
      }
    }
    return false;
  }

  bool digits() {
    std::size_t start = pos_;
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
    return pos_ > start;
  }

  // The caller has seen a minus or a digit at pos_. A leading 0 ends the integer part, so in "01"
  // the 1 is left over and valid refuses it.
  bool number() {
    if (text_[pos_] == '-') ++pos_;
    if (pos_ >= text_.size()) return false;
    if (text_[pos_] == '0') {
      ++pos_;
    } else if (!digits()) {
      return false;
    }
    if (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      if (!digits()) return false;
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      if (!digits()) return false;
    }
    return true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  // The opening characters of the containers still open, innermost last.
  std::vector<char> stack_;
  bool pending_value_ = false;
};

}  // namespace

void fail(std::string_view check, std::string_view detail) {
  std::fprintf(stderr, "\nFUZZ CHECK FAILED: %.*s\n", static_cast<int>(check.size()), check.data());
  if (!detail.empty()) {
    // Caps the printed detail; the byte count beside it is still the full size.
    constexpr std::size_t kShown = 2000;
    std::size_t shown = detail.size() < kShown ? detail.size() : kShown;
    std::fprintf(stderr, "detail (%zu bytes): %.*s\n", detail.size(), static_cast<int>(shown), detail.data());
  }
  std::abort();
}

// Lead bytes 0xC0 and 0xC1 could only start overlong two-byte forms, so the ranges leave them out.
// Longer overlong forms show up after decoding: E0 80 80 gives 0, below 0x800.
bool is_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    auto c = static_cast<unsigned char>(bytes[i]);
    std::size_t length;
    std::uint32_t code_point;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
      code_point = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      code_point = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      code_point = c & 0x07;
    } else {
      return false;
    }
    if (i + length > bytes.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code_point = (code_point << 6) | (next & 0x3F);
    }
    if ((length == 3 && code_point < 0x800) || (length == 4 && code_point < 0x10000)) return false;
    // The lead byte F4 can still pass the upper limit: F4 90 80 80 decodes to 0x110000.
    if (code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

bool is_json_text(std::string_view text) { return JsonSyntax(text).valid(); }

std::string c_text(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return text;
}

// "a" and "a\n" give the same pair, so a caller that must tell them apart has to look for the
// newline itself.
std::pair<std::string, std::string> split_first_line(std::string_view text) {
  std::size_t newline = text.find('\n');
  if (newline == std::string_view::npos) return {std::string(text), std::string()};
  return {std::string(text.substr(0, newline)), std::string(text.substr(newline + 1))};
}

std::string take_string(char* returned, std::string_view check) {
  require(returned != nullptr, check, "NULL string");
  std::string text(returned);
  // Freed before the UTF-8 check, which works on the copy.
  qz_string_free(returned);
  require(is_utf8(text), check, text);
  return text;
}

std::string take_json(char* returned, std::string_view check) {
  std::string text = take_string(returned, check);
  require(is_json_text(text), check, text);
  return text;
}

std::optional<json::Value> read_back(std::string_view text) {
  try {
    return json::parse(text);
  } catch (const QuorlinError&) {
    return std::nullopt;
  }
}

void require_failure_text(const QZ_Context* context, std::string_view check) {
  std::string text = take_string(qz_context_last_error(context), check);
  require(!text.empty(), check, "NULL result with no last-error text");
  require(text != "PANIC_CONTAINED", check, "internal failure contained (PANIC_CONTAINED)");
}

void check_canonical_laws(const json::Value& a, const json::Value& b) {
  // Idempotence is required only with renaming off; the default options, used below, are held to
  // repeatability.
  canonical::CanonicalOptions without_renaming;
  without_renaming.rename_variables = false;
  const json::Value once = canonical::canonicalize(a, without_renaming);
  require(canonical::canonicalize(once, without_renaming) == once, "canonicalize without renaming is idempotent");

  const json::Value canonical_a = canonical::canonicalize(a);
  require(canonical::canonicalize(a) == canonical_a, "canonicalize gives the same form on every call");
  const std::string hash_a = canonical::semantic_hash(a);
  require(canonical::semantic_hash(a) == hash_a, "semantic_hash gives the same hash on every call");
  require(canonical::semantic_hash(canonical_a) == canonical::semantic_hash(canonical_a),
          "hash of a canonical form is stable");

  require(canonical::semantic_equal(a, a), "semantic_equal is reflexive");
  const bool equal = canonical::semantic_equal(a, b);
  require(canonical::semantic_equal(b, a) == equal, "semantic_equal is symmetric");
  // One direction only: equal hashes on unequal values are not reported.
  if (equal) require(canonical::semantic_hash(b) == hash_a, "semantically equal values have equal semantic hashes");
}

}  // namespace quorlin::fuzz
