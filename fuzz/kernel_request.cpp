// Kernel requests through the C interface: every request either fails with a
// clear last-error text or answers with a UTF-8 JSON response in the
// envelope that the library's own reader reads back, whatever the operation,
// and the same request always gives the same answer. IR given as
// "left" and "right" also meets the canonical laws.
#include <cstddef>
#include <cstdint>
#include <string>

#include "checks.h"
#include "error/error.h"
#include "json/text.h"
#include "quorlin.h"

using namespace quorlin;

namespace {

struct Outcome {
  bool answered = false;
  std::string text;  // the response, or the last-error text
};

Outcome execute(const std::string& request) {
  QZ_Context* context = qz_context_create();
  char* response = qz_kernel_execute_json(context, request.c_str());
  Outcome outcome;
  if (response) {
    outcome.answered = true;
    outcome.text = fuzz::take_json(response, "qz_kernel_execute_json response");
    fuzz::require(outcome.text.rfind("{\"kernel\":\"", 0) == 0, "the response is an envelope", outcome.text);
    fuzz::require(fuzz::read_back(outcome.text).has_value(), "the response reads back", outcome.text);
  } else {
    fuzz::require_failure_text(context, "qz_kernel_execute_json failure text");
    outcome.text = fuzz::take_string(qz_context_last_error(context), "qz_context_last_error");
  }
  qz_context_free(context);
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string request = fuzz::c_text(data, size);
  const Outcome first = execute(request);
  const Outcome second = execute(request);
  fuzz::require(first.answered == second.answered && first.text == second.text,
                "the same request gives the same answer", first.text + "\n" + second.text);

  if (!first.answered) return 0;
  const json::Value parsed = json::parse(request);
  const json::Value* left = parsed.get("left");
  const json::Value* right = parsed.get("right");
  if (left && right) fuzz::check_canonical_laws(*left, *right);
  return 0;
}
