// Function-object exports: building functions from records, IR and result
// sides, and substituting, evaluating, inspecting and writing them.
#include "boundary.h"
#include "handles.h"
#include "ir/literal.h"
#include "json/record.h"
#include "json/text.h"

using namespace quorlin;
using namespace quorlin::c_api;

namespace {

// A parsed JSON argument, or nothing when the text is not one JSON value (or
// `read` refuses it otherwise).
std::optional<json::Value> parsed(std::string_view text, json::Value (*read)(std::string_view) = json::parse) {
  try {
    return read(text);
  } catch (const QuorlinError&) {
    return std::nullopt;
  }
}

// Reads a bindings text that must be a JSON object, storing `unreadable` when
// it is not JSON or not an object.
std::optional<json::Object> bindings_object(QZ_Context* context, std::string_view text,
                                            std::string_view unreadable) {
  std::optional<json::Value> value = parsed(text);
  if (!value || !value->is_object()) {
    set_error(context, unreadable);
    return std::nullopt;
  }
  return std::move(value->as_object());
}

// The result readers that make functions have no context: a wrong or NULL
// handle, an absent side and an internal failure all give NULL.
QZ_Function* side_function(const QZ_Result* result, ResultSide side) {
  if (!is_valid_handle(result)) return nullptr;
  const std::optional<api::SemanticObject>& object = result->result.*side;
  if (!object) return nullptr;
  return guarded_silent<QZ_Function*>(
      [&] { return new QZ_Function{.function = api::result_function(result->result, *object)}; });
}

QZ_Function* view_function(std::optional<function::MathematicalFunction> (api::VerificationResult::*view)() const,
                           const QZ_Result* result) {
  if (!is_valid_handle(result)) return nullptr;
  return guarded_silent<QZ_Function*>([&]() -> QZ_Function* {
    std::optional<function::MathematicalFunction> function = (result->result.*view)();
    return function ? new QZ_Function{.function = std::move(*function)} : nullptr;
  });
}

// A function record's expression is a formula: an integer beyond 64 bits in
// it is the integer written, as in a formula's JSON; its provenance is kept
// as given.
void keep_expression_integer_texts(json::Value& record, const json::TextLayout& layout) {
  // Named in the object form, and placed in the array form.
  static constexpr std::string_view kExpression[] = {"/expression", "/3"};
  static constexpr std::string_view kProvenance[] = {"/provenance", "/10"};
  ir::keep_record_integer_texts(record, layout, {.formulas = kExpression, .recorded = kProvenance});
}

}  // namespace

// The exports that take a context run their scratch on its memory; the
// functions and values they return are built on the heap, so they outlive
// the call and the context (memory/context_memory.h).
extern "C" {

QZ_API QZ_Function* qz_function_from_json(QZ_Context* context, const char* json) {
  return guarded_reporting<QZ_Function*>(context, [&]() -> QZ_Function* {
    memory::CallScope scope(context_memory(context), memory::Binding::scratch);
    std::optional<std::string_view> text = argument_text(json);
    if (!text) {
      set_error(context, kInvalidArgument);
      return nullptr;
    }
    try {
      return new QZ_Function{.function = json::read_from_text<function::MathematicalFunction>(*text, &keep_expression_integer_texts)};
    } catch (const QuorlinError& error) {
      set_error(context, std::string(kInvalidJsonPrefix) + error.payload());
      return nullptr;
    }
  });
}

QZ_API QZ_Function* qz_function_from_ir_json(QZ_Context* context, const char* expression, const char* metadata) {
  return guarded_reporting<QZ_Function*>(context, [&]() -> QZ_Function* {
    memory::CallScope scope(context_memory(context), memory::Binding::scratch);
    std::optional<std::string_view> expression_text = argument_text(expression);
    if (!expression_text) {
      set_error(context, kStatusInvalidArgument);
      return nullptr;
    }
    // Read as a formula's JSON is: an integer beyond 64 bits in a Constant
    // is the integer written, and a literal's text beside it must name it.
    std::optional<json::Value> expression_value = parsed(*expression_text, ir::parse_keeping_integer_texts);
    if (!expression_value) {
      set_error(context, kStatusInvalidJson);
      return nullptr;
    }
    json::Value metadata_value = json::Object();
    if (metadata) {
      std::optional<std::string_view> metadata_text = argument_text(metadata);
      if (!metadata_text) {
        set_error(context, kStatusInvalidArgument);
        return nullptr;
      }
      std::optional<json::Value> read = parsed(*metadata_text);
      if (!read) {
        set_error(context, kStatusInvalidJson);
        return nullptr;
      }
      metadata_value = std::move(*read);
    }
    try {
      function::MathematicalFunction function =
          function::MathematicalFunction::from_ir(std::move(*expression_value), metadata_value);
      return new QZ_Function{.function = std::move(function)};
    } catch (const QuorlinError&) {
      // Only ill-typed assumptions and an expression too deep for its record
      // fail here; the message is dropped.
      set_error(context, kStatusInvalidJson);
      return nullptr;
    }
  });
}

QZ_API char* qz_function_evaluate_json(QZ_Context* context, const QZ_Function* function, const char* bindings) {
  return guarded_reporting<char*>(context, [&]() -> char* {
    memory::CallScope scope(context_memory(context), memory::Binding::scratch);
    if (!is_valid_handle(function)) {
      set_error(context, kInvalidArgument);
      return nullptr;
    }
    std::optional<std::string_view> text = argument_text(bindings);
    if (!text) {
      set_error(context, kStatusInvalidArgument);
      return nullptr;
    }
    std::optional<json::Object> values = bindings_object(context, *text, kStatusInvalidJson);
    if (!values) return nullptr;
    json::Value result;
    try {
      result = function->function.evaluate_json(*values);
    } catch (const QuorlinError&) {
      // Every evaluation failure is reported by this one status; the
      // evaluator's own text is dropped.
      set_error(context, c_api::kStatusUnresolved);
      return nullptr;
    }
    return reported_string_result(json::to_compact(result));
  });
}

QZ_API QZ_Function* qz_function_substitute_json(QZ_Context* context, const QZ_Function* function,
                                                const char* bindings) {
  return guarded_reporting<QZ_Function*>(context, [&]() -> QZ_Function* {
    memory::CallScope scope(context_memory(context), memory::Binding::scratch);
    std::optional<std::string_view> text = argument_text(bindings);
    if (!is_valid_handle(function) || !text) {
      set_error(context, kInvalidArgument);
      return nullptr;
    }
    std::optional<json::Object> values = bindings_object(context, *text, kInvalidJson);
    if (!values) return nullptr;
    try {
      return new QZ_Function{.function = function->function.substitute(*values)};
    } catch (const QuorlinError&) {
      // Bindings that would nest the expression too deep, or copy more into
      // it than the result budget allows, are refused like unreadable ones.
      set_error(context, kInvalidJson);
      return nullptr;
    }
  });
}

// The function readers have no context. A failed inspection gives NULL, as
// the interface fixes; the record text falls back to "" when writing fails;
// the TeX has no fallback and gives NULL.
QZ_API char* qz_function_inspect_json(const QZ_Function* function) {
  if (!is_valid_handle(function)) return nullptr;
  return guarded_silent<char*>([&]() -> char* {
    try {
      return string_result(json::to_compact(function->function.inspect()));
    } catch (const QuorlinError&) {
      return nullptr;
    }
  });
}

QZ_API char* qz_function_to_json(const QZ_Function* function) {
  if (!is_valid_handle(function)) return nullptr;
  return text_or_fallback("", [&] { return to_json_text(function->function); });
}

QZ_API char* qz_function_to_tex(const QZ_Function* function) {
  if (!is_valid_handle(function)) return nullptr;
  return guarded_silent<char*>([&] { return string_result(function->function.to_tex()); });
}

QZ_API void qz_function_free(QZ_Function* function) { release(function); }

QZ_API QZ_Function* qz_result_theory_function(const QZ_Result* result) {
  return side_function(result, &api::VerificationResult::theory);
}

QZ_API QZ_Function* qz_result_implementation_function(const QZ_Result* result) {
  return side_function(result, &api::VerificationResult::implementation);
}

QZ_API QZ_Function* qz_result_error_function(const QZ_Result* result) {
  return view_function(&api::VerificationResult::error_function, result);
}

QZ_API QZ_Function* qz_result_range_lower_function(const QZ_Result* result) {
  return view_function(&api::VerificationResult::range_lower_function, result);
}

QZ_API QZ_Function* qz_result_range_upper_function(const QZ_Result* result) {
  return view_function(&api::VerificationResult::range_upper_function, result);
}

}  // extern "C"
