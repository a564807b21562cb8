/* Builds two formulas, verifies one against the other, prints the result,
 * sends one kernel request, and releases everything it received. */
#include <stdio.h>

#include "quorlin.h"

int main(void) {
  QZ_Context* context = qz_context_create();

  /* Theory x + y; implementation y + x, as expression IR. */
  QZ_Formula* theory = qz_formula_from_json(context,
      "{\"op\":\"Add\",\"args\":[{\"op\":\"FreeVariable\",\"name\":\"x\"},"
      "{\"op\":\"FreeVariable\",\"name\":\"y\"}]}");
  QZ_Formula* implementation = qz_formula_from_json(context,
      "{\"op\":\"Add\",\"args\":[{\"op\":\"FreeVariable\",\"name\":\"y\"},"
      "{\"op\":\"FreeVariable\",\"name\":\"x\"}]}");
  if (!theory || !implementation) {
    char* error = qz_context_last_error(context);
    fprintf(stderr, "could not read a formula: %s\n", error);
    qz_string_free(error);
    return 1;
  }

  QZ_Result* result = qz_verify_pair(context, theory, implementation);
  char* result_json = qz_result_to_json(result);
  printf("status %d\n%s\n", (int)qz_result_status(result), result_json);

  char* response = qz_kernel_execute_json(context,
      "{\"schema_version\":\"1.0\",\"kernel\":\"B\",\"operation\":\"SEMANTIC_HASH\","
      "\"expression\":{\"op\":\"FreeVariable\",\"name\":\"x\"}}");
  if (response) {
    printf("%s\n", response);
  } else {
    char* error = qz_context_last_error(context);
    fprintf(stderr, "kernel request failed: %s\n", error);
    qz_string_free(error);
  }

  int exit_code = qz_result_status(result) == QZ_STATUS_EXACT_EQUALITY && response ? 0 : 1;
  qz_string_free(response);
  qz_string_free(result_json);
  qz_result_free(result);
  qz_formula_free(implementation);
  qz_formula_free(theory);
  qz_context_free(context);
  return exit_code;
}
