/*
 * Turns a JSON value into one string, so that two values can be compared by comparing text. A
 * recursive walk appends to one shared output and leaves the scalars, other than zero doubles, to
 * the json writers.
 */
#include "legacy_math_semantics/value_set.h"

#include "json/text.h"

namespace quorlin::legacy_math_semantics {

namespace {

// Values nest at most json::kMaxDepth levels, so the recursion is bounded.
void write_key(std::string& out, const json::Value& value) {
  switch (value.kind()) {
    case json::Kind::Array: {
      out += '[';
      bool first = true;
      for (const json::Value& element : value.as_array()) {
        if (!first) out += ',';
        first = false;
        write_key(out, element);
      }
      out += ']';
      return;
    }
    case json::Kind::Object: {
      out += '{';
      bool first = true;
      for (const json::Member& member : value.as_object()) {
        if (!first) out += ',';
        first = false;
        json::write_string(out, member.key.view());
        out += ':';
        write_key(out, member.value);
      }
      out += '}';
      return;
    }
    case json::Kind::Number:
      // Both 0.0 and -0.0 pass this test and are written as 0.0, so the sign of a zero cannot
      // split them into two keys. The integer 0 fails is_double and takes the general path.
      if (value.is_double() && value.as_number().as_double_exact() == 0.0) {
        json::write_double(out, 0.0);
        return;
      }
      json::write_compact(out, value);
      return;
    default:
      json::write_compact(out, value);
      return;
  }
}

}  // namespace

std::string equality_key(const json::Value& value) {
  std::string key;
  write_key(key, value);
  return key;
}

}  // namespace quorlin::legacy_math_semantics
