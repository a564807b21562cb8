#include "json/pointer.h"

#include <optional>
#include <string>

namespace quorlin::json {

namespace {

// The reference token with its escapes undone, or nothing when an escape is
// malformed. Undoing both escapes in one pass reads "~01" as "~1", as the
// order the escapes are undone in requires ("~1" first, then "~0").
std::optional<std::string> unescape(std::string_view token) {
  std::string name;
  name.reserve(token.size());
  for (std::size_t i = 0; i < token.size(); ++i) {
    if (token[i] != '~') {
      name += token[i];
      continue;
    }
    if (i + 1 == token.size()) return std::nullopt;
    const char escaped = token[++i];
    if (escaped == '0') {
      name += '~';
    } else if (escaped == '1') {
      name += '/';
    } else {
      return std::nullopt;
    }
  }
  return name;
}

// The array index a token spells, or nothing: "0", or digits without a
// leading zero whose value is below `size`.
std::optional<std::size_t> array_index(std::string_view token, std::size_t size) {
  if (token.empty() || (token.size() > 1 && token[0] == '0')) return std::nullopt;
  std::size_t index = 0;
  for (const char digit : token) {
    if (digit < '0' || digit > '9') return std::nullopt;
    // Any index at or past the length names nothing, so stop before overflow.
    index = index * 10 + static_cast<std::size_t>(digit - '0');
    if (index >= size) return std::nullopt;
  }
  return index;
}

// Appends the reference token of a member name, escaped.
void append_token(std::string& pointer, std::string_view name) {
  pointer += '/';
  for (const char c : name) {
    if (c == '~') {
      pointer += "~0";
    } else if (c == '/') {
      pointer += "~1";
    } else {
      pointer += c;
    }
  }
}

// Whether `target` lies inside `value`, extending `pointer` down to it when
// it does. The reader nests at most 127 levels, which bounds the recursion.
bool descend_to(const Value& value, const Value& target, std::string& pointer) {
  if (&value == &target) return true;
  const std::size_t length = pointer.size();
  if (const Array* elements = value.if_array()) {
    for (std::size_t i = 0; i < elements->size(); ++i) {
      pointer += '/';
      pointer += std::to_string(i);
      if (descend_to((*elements)[i], target, pointer)) return true;
      pointer.resize(length);
    }
  } else if (const Object* object = value.if_object()) {
    for (const Member& member : *object) {
      append_token(pointer, member.key);
      if (descend_to(member.value, target, pointer)) return true;
      pointer.resize(length);
    }
  }
  return false;
}

}  // namespace

std::optional<std::string> pointer_to(const Value& document, const Value& target) {
  std::string pointer;
  if (!descend_to(document, target, pointer)) return std::nullopt;
  return pointer;
}

const Value* find_pointer(const Value& document, std::string_view pointer) {
  if (pointer.empty()) return &document;
  if (pointer.front() != '/') return nullptr;
  const Value* current = &document;
  std::string_view rest = pointer.substr(1);
  while (true) {
    const std::size_t slash = rest.find('/');
    const std::string_view token = rest.substr(0, slash);
    if (const Object* object = current->if_object()) {
      const std::optional<std::string> name = unescape(token);
      if (!name) return nullptr;
      current = object->find(*name);
    } else if (const Array* array = current->if_array()) {
      const std::optional<std::size_t> index = array_index(token, array->size());
      if (!index) return nullptr;
      current = &(*array)[*index];
    } else {
      return nullptr;
    }
    if (current == nullptr) return nullptr;
    if (slash == std::string_view::npos) return current;
    rest = rest.substr(slash + 1);
  }
}

}  // namespace quorlin::json
