#include "boundary.h"

#include <cstring>

#include "json/text.h"

namespace quorlin::c_api {

void set_error(QZ_Context* context, std::string_view text) noexcept {
  if (!is_valid_handle(context)) return;
  try {
    context->last_error = std::string(text);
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

char* string_result(std::string_view text) noexcept {
  // Most texts hold no NUL and are copied whole.
  const std::size_t first_nul = text.find('\0');
  std::size_t nuls = 0;
  for (std::size_t i = first_nul; i < text.size(); ++i) nuls += text[i] == '\0';
  char* out = static_cast<char*>(std::malloc(text.size() + nuls * 5 + 1));
  if (!out) return nullptr;
  if (nuls == 0) {
    if (!text.empty()) std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
    return out;
  }
  char* p = out;
  for (char c : text) {
    if (c == '\0') {
      std::memcpy(p, "\\u0000", 6);
      p += 6;
    } else {
      *p++ = c;
    }
  }
  *p = '\0';
  return out;
}

char* reported_string_result(std::string_view text) {
  char* out = string_result(text);
  if (!out) throw std::bad_alloc();
  return out;
}

std::optional<std::string_view> argument_text(const char* text) noexcept {
  if (!text) return std::nullopt;
  std::string_view view(text);
  if (!json::is_valid_utf8(view)) return std::nullopt;
  return view;
}

}  // namespace quorlin::c_api
