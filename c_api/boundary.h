// Plumbing shared by every export: handle kinds, the context's last error,
// returned strings, argument texts and the two guards that keep failures
// inside the library.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "interval/elementary.h"
#include "interval/floating_point_environment.h"
#include "memory/context_memory.h"
#include "quorlin.h"

namespace quorlin::c_api {

// The first member of every handle names its kind, so that a handle of one
// kind passed where another is expected is refused instead of read as the
// wrong type. The values are arbitrary 32-bit patterns unlikely to open any
// other object; `released` is written when a handle is freed.
enum class HandleKind : std::uint32_t {
  released = 0,
  context = 0x7a634a51,
  formula = 0x7a664a51,
  result = 0x7a724a51,
  semantic_object = 0x7a734a51,
  function = 0x7a754a51,
};

class HandleTag {
 public:
  explicit constexpr HandleTag(HandleKind kind) noexcept : kind_(kind) {}
  HandleTag(const HandleTag&) = delete;
  HandleTag& operator=(const HandleTag&) = delete;
  // A volatile store, so the compiler cannot drop it as a write to memory
  // that is about to be freed: a handle freed twice, while its memory is not
  // reused yet, then reads as no handle at all.
  ~HandleTag() { *static_cast<volatile HandleKind*>(&kind_) = HandleKind::released; }

 private:
  HandleKind kind_;
};

// True when `handle` is not NULL and its leading tag names Handle's kind.
// The tag is the first member of a class without bases or virtual functions,
// so it sits at offset 0 whatever kind the pointer really is; it is read as
// bytes, never through the wrong type. A freed handle or a pointer that is no
// handle at all cannot be told apart reliably: the header leaves both
// undefined.
template <class Handle>
bool is_valid_handle(const Handle* handle) noexcept {
  if (!handle) return false;
  HandleKind found;
  std::memcpy(&found, static_cast<const void*>(handle), sizeof found);
  return found == Handle::kind;
}

// What every export that does more than read a stored text or status holds
// for its whole run, only the outermost on a thread acting: the default
// floating-point environment, the caller's own given back on every exit
// (interval::FloatingPointScope), and MPFR's caches for the calling thread
// freed before the export returns (interval::MpfrCallScope). The MPFR scope
// finds whether the export is the outermost, and the environment's scope
// takes its word, so a call reads the thread's state once. The exports
// outside it (qz_abi_version, qz_result_status, qz_context_last_error,
// qz_string_free) compute nothing: they return a constant, a stored status
// or a copy of a stored text, or free one.
struct ExportScope {
  interval::MpfrCallScope mpfr;
  interval::FloatingPointScope environment{mpfr.outermost()};
};

// The free functions: a NULL handle, or one of another kind, is ignored.
template <class Handle>
void release(Handle* handle) noexcept {
  ExportScope scope;
  if (is_valid_handle(handle)) delete handle;
}

}  // namespace quorlin::c_api

struct QZ_Context {
  static constexpr quorlin::c_api::HandleKind kind = quorlin::c_api::HandleKind::context;

  QZ_Context() = default;
  // A context whose kept memory comes from `upstream` and stays within `cap`
  // bytes, for tests that count it.
  QZ_Context(std::size_t cap, std::pmr::memory_resource* upstream) : memory(cap, upstream) {}

  quorlin::c_api::HandleTag tag{kind};
  // The last failure's text; none until a call fails.
  std::optional<std::string> last_error;
  // Set instead of last_error for a text that must be stored without
  // allocating: an internal failure (which may be memory running out), or a
  // text whose copy could not be made.
  const char* static_error = nullptr;
  // What calls on this context free of their scratch (and kernel calls of
  // everything they build) is kept here for the next one, up to its cap, and
  // returned when the context is freed.
  quorlin::memory::ContextMemory memory;

  // The stored text; empty when no call has failed.
  std::string_view error_text() const noexcept {
    if (static_error) return static_error;
    return last_error ? std::string_view(*last_error) : std::string_view();
  }
};

namespace quorlin::c_api {

constexpr std::string_view kPanicContained = "PANIC_CONTAINED";
constexpr std::string_view kStatusInvalidArgument = "QZ_STATUS_INVALID_ARGUMENT";
constexpr std::string_view kStatusInvalidJson = "QZ_STATUS_INVALID_JSON";
constexpr std::string_view kStatusUnresolved = "QZ_STATUS_UNRESOLVED";
constexpr std::string_view kInvalidArgument = "INVALID_ARGUMENT";
constexpr std::string_view kInvalidJson = "INVALID_JSON";
constexpr std::string_view kInvalidJsonPrefix = "INVALID_JSON: ";

// Replaces the context's last error. With a NULL context, or a pointer of
// another kind given as one, the text is dropped.
void set_error(QZ_Context* context, std::string_view text) noexcept;

// Stores "PANIC_CONTAINED" from static storage: reporting an internal
// failure never allocates, so it works when memory has run out.
void set_internal_failure(QZ_Context* context) noexcept;

// A new caller-owned copy of text, NUL bytes written as the six characters
// \u0000 so the string never ends early. NULL only when memory runs out.
char* string_result(std::string_view text) noexcept;
// The same of a text given in pieces, joined.
char* string_result(std::span<const std::string_view> pieces) noexcept;

// string_result for exports under `guarded_reporting`: running out of memory
// throws std::bad_alloc, which the guard reports as an internal failure.
char* reported_string_result(std::string_view text);
char* reported_string_result(std::span<const std::string_view> pieces);

// The memory `context` keeps between calls, for CallScope; nullptr for a NULL
// context or a handle of another kind.
inline memory::ContextMemory* context_memory(QZ_Context* context) noexcept {
  return is_valid_handle(context) ? &context->memory : nullptr;
}

// The argument text, or nothing when it is NULL or not valid UTF-8.
std::optional<std::string_view> argument_text(const char* text) noexcept;

// The guard of every export that takes a context. Known failures are handled
// inside `work`, which stores their texts itself; anything else thrown (a
// broken invariant, memory running out) is an internal failure: it stores
// "PANIC_CONTAINED" in the context and the export returns NULL. Both guards
// hold an ExportScope: `work` runs in the default floating-point environment,
// and the caller's comes back however it ends.
template <class Result, class Work>
Result guarded_reporting(QZ_Context* context, Work&& work) noexcept {
  ExportScope scope;
  try {
    return work();
  } catch (...) {
    set_internal_failure(context);
    return Result{};
  }
}

// The guard of exports that have no context to report to (and of qz_verify
// and qz_verify_pair, which never use theirs): an internal failure gives
// Result{} (NULL) and nothing is stored anywhere.
template <class Result, class Work>
Result guarded_silent(Work&& work) noexcept {
  ExportScope scope;
  try {
    return work();
  } catch (...) {
    return Result{};
  }
}

// A text written by a context-less export, or `fallback` when writing it
// fails. The fallback is itself a new string, so it is NULL only when not
// even that can be allocated.
template <class Write>
char* text_or_fallback(std::string_view fallback, Write&& write) noexcept {
  char* text = guarded_silent<char*>([&] { return string_result(write()); });
  return text ? text : string_result(fallback);
}

}  // namespace quorlin::c_api
