/*
 * Walks a value recursively and appends to one string, descending into arrays and objects itself
 * instead of handing them whole to write_compact, so that a zero double nested at any depth, as in
 * [-0.0], is normalized too.
 */
#include "json/equality_key.h"

#include "json/text.h"

namespace quorlin::json {

namespace {

// Values nest at most kMaxDepth levels, so the recursion is bounded.
void write_key(std::string& out, const Value& value) {
  switch (value.kind()) {
    case Kind::Array: {
      out += '[';
      bool first = true;
      for (const Value& element : value.as_array()) {
        if (!first) out += ',';
        first = false;
        write_key(out, element);
      }
      out += ']';
      return;
    }
    case Kind::Object: {
      out += '{';
      bool first = true;
      for (const Member& member : value.as_object()) {
        if (!first) out += ',';
        first = false;
        write_string(out, member.key.view());
        out += ':';
        write_key(out, member.value);
      }
      out += '}';
      return;
    }
    case Kind::Number:
      // -0.0 == 0.0 holds, so both signs take this branch; an integer 0 fails is_double and keeps
      // its own text.
      if (value.is_double() && value.as_number().as_double_exact() == 0.0) {
        write_double(out, 0.0);
        return;
      }
      write_compact(out, value);
      return;
    default:
      write_compact(out, value);
      return;
  }
}

}  // namespace

std::string equality_key(const Value& value) {
  std::string key;
  write_key(key, value);
  return key;
}

}  // namespace quorlin::json
