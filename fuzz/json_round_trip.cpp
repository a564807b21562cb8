// The JSON reader and writer: the reader accepts exactly the UTF-8 texts of
// the JSON grammar, less those its policy refuses; what it accepts the
// compact and the pretty writer both turn into text parsing back to the same
// value.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "checks.h"
#include "error/error.h"
#include "json/text.h"

using namespace quorlin;

namespace {

// The refusals of text the JSON grammar allows: nesting beyond 127 levels,
// numbers beyond the double range, and escapes of unpaired surrogates.
constexpr std::string_view kPolicyRefusals[] = {
    "recursion limit exceeded",
    "number out of range",
    "lone leading surrogate in hex escape",
    "invalid unicode code point",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const bool grammatical = fuzz::is_json_text(text) && fuzz::is_utf8(text);
  json::Value value;
  try {
    value = json::parse(text);
  } catch (const QuorlinError& error) {
    fuzz::require(error.kind() == QuorlinError::Kind::InvalidJson, "the reader fails only with InvalidJson");
    fuzz::require(fuzz::is_utf8(error.display()), "reader messages are UTF-8", error.display());
    // Text in the JSON grammar is refused only for what the library's policy
    // adds to the grammar.
    if (grammatical) {
      const std::string& message = error.payload();
      bool policy = false;
      for (std::string_view refusal : kPolicyRefusals) policy = policy || message.rfind(refusal, 0) == 0;
      fuzz::require(policy, "JSON text is refused only by the library's policy", message);
    }
    return 0;
  }
  fuzz::require(grammatical, "the reader accepts only UTF-8 text in the JSON grammar");

  const std::string compact = json::to_compact(value);
  fuzz::require(fuzz::is_utf8(compact) && fuzz::is_json_text(compact), "compact text is UTF-8 JSON", compact);
  const json::Value reread = json::parse(compact);
  fuzz::require(reread == value, "compact text reads back as the same value", compact);
  fuzz::require(json::to_compact(reread) == compact, "compact text is stable", compact);

  const std::string pretty = json::to_pretty(value);
  fuzz::require(fuzz::is_json_text(pretty), "pretty text is JSON", pretty);
  fuzz::require(json::parse(pretty) == value, "pretty text reads back as the same value", pretty);
  return 0;
}
