// The value of an optional number, or a fallback when it is empty, read so
// that no branch ever looks at the bytes of an empty optional.
//
// An empty std::optional of a number leaves its value bytes unset. Where a
// test such as `count && *count < 1` is inlined, the compiler may compare the
// value before checking the flag: harmless, since the result is the same, but
// memcheck then reports a branch on an uninitialised value. Kept out of line,
// this function hands back a value that is always set, and callers test that.
#pragma once

#include <optional>

namespace quorlin::error_semantics {

template <typename T>
[[gnu::noinline]] T present_or(const std::optional<T>& value, T fallback) {
  return value.has_value() ? *value : fallback;
}

}  // namespace quorlin::error_semantics
