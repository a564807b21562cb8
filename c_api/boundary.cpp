/*
 * Stores a context's last failure, builds the strings that exports return and checks argument
 * texts. Joining takes two passes over the pieces, one to measure and one to write, so a single
 * allocation holds the result.
 */
#include "boundary.h"

#include <cstring>

#include "json/text.h"

namespace quorlin::c_api {

void set_error(QZ_Context* context, std::string_view text) noexcept {
  if (!is_valid_handle(context)) return;
  try {
    context->last_error = std::string(text);
    // error_text prefers the static text, so leaving it set would hide the one just stored.
    context->static_error = nullptr;
  } catch (...) {
    // The copy ran out of memory: report that instead, without allocating.
    set_internal_failure(context);
  }
}

void set_internal_failure(QZ_Context* context) noexcept {
  if (!is_valid_handle(context)) return;
  context->last_error.reset();
  context->static_error = kPanicContained.data();
}

char* string_result(std::string_view text) noexcept { return string_result(std::span(&text, 1)); }

char* string_result(std::span<const std::string_view> pieces) noexcept {
  std::size_t size = 0;
  std::size_t nuls = 0;
  for (std::string_view piece : pieces) {
    size += piece.size();
    // Most texts hold no NUL and are copied whole.
    for (std::size_t i = piece.find('\0'); i < piece.size(); ++i) nuls += piece[i] == '\0';
  }
  // Each NUL grows from one byte to six, hence five extra, plus one for the terminator: "a", NUL,
  // "b" takes 3 + 5 + 1 = 9 bytes.
  char* out = static_cast<char*>(std::malloc(size + nuls * 5 + 1));
  if (!out) return nullptr;
  char* p = out;
  for (std::string_view piece : pieces) {
    if (nuls == 0) {
      // An empty view may hold a null pointer, which memcpy must not receive even for zero bytes.
      if (!piece.empty()) std::memcpy(p, piece.data(), piece.size());
      p += piece.size();
      continue;
    }
    for (char c : piece) {
      if (c == '\0') {
        std::memcpy(p, "\\u0000", 6);
        p += 6;
      } else {
        *p++ = c;
      }
    }
  }
  *p = '\0';
  return out;
}

char* reported_string_result(std::string_view text) { return reported_string_result(std::span(&text, 1)); }

char* reported_string_result(std::span<const std::string_view> pieces) {
  char* out = string_result(pieces);
  if (!out) throw std::bad_alloc();
  return out;
}

std::optional<std::string_view> argument_text(const char* text) noexcept {
  if (!text) return std::nullopt;
  std::string_view view(text);
  if (!json::is_valid_utf8(view)) return std::nullopt;
  // The view points into the caller's bytes, so it must not outlive them.
  return view;
}

}  // namespace quorlin::c_api
