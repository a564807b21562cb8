// Context and string exports.
#include <cstdlib>

#include "boundary.h"

using namespace quorlin::c_api;

extern "C" {

// NULL when memory runs out: there is no context yet to report to.
QZ_API QZ_Context* qz_context_create(void) {
  return guarded_silent<QZ_Context*>([] { return new QZ_Context(); });
}

QZ_API void qz_context_free(QZ_Context* context) { release(context); }

// NULL for NULL or a handle of another kind, and when the copy cannot be
// allocated (reading the text is the failure, so it is not stored).
QZ_API char* qz_context_last_error(const QZ_Context* context) {
  if (!is_valid_handle(context)) return nullptr;
  return string_result(context->error_text());
}

QZ_API void qz_string_free(char* text) { std::free(text); }

}  // extern "C"
