// Context and string exports.
#include <cstdlib>

#include "boundary.h"

using namespace quorlin::c_api;

extern "C" {

QZ_API QZ_Context* qz_context_create(void) {
  return contained<QZ_Context*>([] { return new QZ_Context(); });
}

QZ_API void qz_context_free(QZ_Context* context) { delete context; }

QZ_API char* qz_context_last_error(const QZ_Context* context) {
  if (!context) return nullptr;
  if (context->static_error) return string_result(context->static_error);
  return string_result(context->last_error ? *context->last_error : std::string_view());
}

QZ_API void qz_string_free(char* text) { std::free(text); }

}  // extern "C"
