// Plumbing shared by every export: the context's last error, returned
// strings, argument texts and the guard that keeps failures inside.
#pragma once

#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "quorlin.h"

struct QZ_Context {
  // The last failure's text; none until a call fails.
  std::optional<std::string> last_error;
  // Set instead when storing the text itself ran out of memory.
  const char* static_error = nullptr;
};

namespace quorlin::c_api {

constexpr std::string_view kPanicContained = "PANIC_CONTAINED";
constexpr std::string_view kStatusInvalidArgument = "QZ_STATUS_INVALID_ARGUMENT";
constexpr std::string_view kStatusInvalidJson = "QZ_STATUS_INVALID_JSON";
constexpr std::string_view kStatusUnresolved = "QZ_STATUS_UNRESOLVED";
constexpr std::string_view kInvalidArgument = "INVALID_ARGUMENT";
constexpr std::string_view kInvalidJson = "INVALID_JSON";
constexpr std::string_view kInvalidJsonPrefix = "INVALID_JSON: ";

// Replaces the context's last error; with a NULL context the text is dropped.
void set_error(QZ_Context* context, std::string_view text) noexcept;

// A new caller-owned copy of text, NUL bytes written as the six characters
// \u0000 so the string never ends early. NULL only when memory runs out.
char* string_result(std::string_view text) noexcept;

// The argument text, or nothing when it is NULL or not valid UTF-8.
std::optional<std::string_view> argument_text(const char* text) noexcept;

// Runs an export's work. Known failures are handled inside `work`, which
// stores their texts itself; anything else thrown is an internal failure:
// guarded exports store "PANIC_CONTAINED", and no export lets it escape.
template <class Result, class Work>
Result guarded(QZ_Context* context, Work&& work) noexcept {
  try {
    return work();
  } catch (...) {
    set_error(context, kPanicContained);
    return Result{};
  }
}

template <class Result, class Work>
Result contained(Work&& work) noexcept {
  try {
    return work();
  } catch (...) {
    return Result{};
  }
}

}  // namespace quorlin::c_api
