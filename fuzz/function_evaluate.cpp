// Function objects through the C interface. The input is a text, a newline,
// and a bindings text (without a newline the bindings are "{}"). The text is
// read both as a function record and as a bare IR expression; each either
// fails with a clear last-error text or gives a function that writes a record
// reading back to the same text, and whose evaluation, substitution,
// inspection and TeX each give UTF-8 (JSON where JSON is due) or fail with a
// clear last-error text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "checks.h"
#include "quorlin.h"

using namespace quorlin;

namespace {

void check_evaluation(const QZ_Function* function, const std::string& bindings) {
  QZ_Context* context = qz_context_create();
  char* value = qz_function_evaluate_json(context, function, bindings.c_str());
  if (value) {
    fuzz::take_json(value, "qz_function_evaluate_json value");
  } else {
    fuzz::require_failure_text(context, "qz_function_evaluate_json failure text");
  }
  qz_context_free(context);
}

// Reads a record; NULL after checking the failure.
QZ_Function* read_function(const std::string& record) {
  QZ_Context* context = qz_context_create();
  QZ_Function* function = qz_function_from_json(context, record.c_str());
  if (!function) fuzz::require_failure_text(context, "qz_function_from_json failure text");
  qz_context_free(context);
  return function;
}

void check_readers(const QZ_Function* function) {
  char* inspected = qz_function_inspect_json(function);
  if (inspected) fuzz::take_json(inspected, "qz_function_inspect_json");
  fuzz::take_string(qz_function_to_tex(function), "qz_function_to_tex");
}

// Everything a caller can do with a function: write it and read it back,
// inspect and render it, evaluate it, substitute into it and evaluate that.
void check_function(QZ_Function* function, const std::string& bindings) {
  const std::string written = fuzz::take_json(qz_function_to_json(function), "qz_function_to_json");
  QZ_Function* reread = read_function(written);
  fuzz::require(reread != nullptr, "a written record reads back", written);
  fuzz::require(fuzz::take_json(qz_function_to_json(reread), "qz_function_to_json") == written,
                "a written record reads back to the same text", written);
  qz_function_free(reread);

  check_readers(function);
  check_evaluation(function, bindings);

  QZ_Context* context = qz_context_create();
  QZ_Function* substituted = qz_function_substitute_json(context, function, bindings.c_str());
  if (substituted) {
    fuzz::take_json(qz_function_to_json(substituted), "qz_function_to_json after substitution");
    check_readers(substituted);
    check_evaluation(substituted, "{}");
    qz_function_free(substituted);
  } else {
    fuzz::require_failure_text(context, "qz_function_substitute_json failure text");
  }
  qz_context_free(context);
  qz_function_free(function);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto [record, bindings] = fuzz::split_first_line(fuzz::c_text(data, size));
  if (bindings.empty()) bindings = "{}";

  if (QZ_Function* function = read_function(record)) check_function(function, bindings);

  // The same text as a bare IR expression: the short road to the evaluator.
  QZ_Context* context = qz_context_create();
  QZ_Function* function = qz_function_from_ir_json(context, record.c_str(), nullptr);
  if (function) {
    check_function(function, bindings);
  } else {
    fuzz::require_failure_text(context, "qz_function_from_ir_json failure text");
  }
  qz_context_free(context);
  return 0;
}
