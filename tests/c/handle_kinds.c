/* Handles passed where another kind is expected, as a C caller can do by
 * mistake with a cast: the library refuses them as it refuses NULL. */
#include <stdio.h>
#include <string.h>

#include "quorlin.h"

/* Makes one handle of each kind, passes them under wrong types, and then uses them again to show
   they still work. Failures are counted here and decide both the closing message and the exit
   status. The wrong frees come before the right ones, so a handle released by mistake would show
   up in the later calls. */
static int failures = 0;

static void expect(int condition, const char* what) {
  if (!condition) {
    fprintf(stderr, "failed: %s\n", what);
    ++failures;
  }
}

/* Frees the text it fetched, so callers get only the comparison; a NULL text counts as different. */
static int last_error_is(QZ_Context* context, const char* expected) {
  char* text = qz_context_last_error(context);
  int same = text != NULL && strcmp(text, expected) == 0;
  qz_string_free(text);
  return same;
}

int main(void) {
  QZ_Context* context = qz_context_create();
  QZ_Formula* formula = qz_formula_from_json(context, "{\"op\":\"FreeVariable\",\"name\":\"x\"}");
  QZ_Result* result = qz_verify_pair(context, formula, formula);
  QZ_Function* function = qz_result_theory_function(result);

  expect(qz_result_status((QZ_Result*)formula) == QZ_STATUS_INVALID_ARGUMENT,
         "a formula's status is an invalid argument");
  /* These three calls must leave their handles alive, since each one is used again below and freed
     as its own kind at the end. */
  qz_formula_free((QZ_Formula*)result);
  qz_function_free((QZ_Function*)formula);
  qz_context_free((QZ_Context*)function);
  expect(qz_result_status(result) == QZ_STATUS_EXACT_EQUALITY, "the result survives being freed as a formula");

  expect(qz_function_evaluate_json(context, (QZ_Function*)result, "{}") == NULL, "a result is no function");
  expect(last_error_is(context, "INVALID_ARGUMENT"), "a result given as a function is an invalid argument");

  expect(qz_kernel_execute_json((QZ_Context*)formula, "{") == NULL, "a formula as context still fails the call");
  /* The misused handle holds no error text, so the answer is NULL and not an empty string. */
  expect(qz_context_last_error((QZ_Context*)formula) == NULL, "a formula has no last error");
  expect(qz_verify(context, (QZ_Formula*)function) == NULL, "a function is no formula");
  {
    char* text = qz_result_to_json((QZ_Result*)function);
    expect(text == NULL, "a function is no result");
    qz_string_free(text);
  }
  {
    /* By now the formula has been passed as a result, a function and a context, so a fresh
       verification shows that it is still intact. */
    QZ_Result* again = qz_verify_pair(context, formula, formula);
    expect(qz_result_status(again) == QZ_STATUS_EXACT_EQUALITY, "the formula survives every misuse");
    qz_result_free(again);
  }

  qz_function_free(function);
  qz_result_free(result);
  qz_formula_free(formula);
  qz_context_free(context);
  if (failures == 0) printf("handle kinds: all checks passed\n");
  return failures == 0 ? 0 : 1;
}
