/* Function objects used exactly as a C program does: only the public header. */
#include "quorlin.h"

#include "expect.h"

/* Builds a function from IR, evaluates it on numbers and arrays, fixes one variable, and checks
   failing inputs through the NULL return and the context's error text. Substitution yields a
   second handle with its own free, while the first stays in use. */
int main(void) {
  QZ_Context* context = qz_context_create();
  QZ_Function* function;
  QZ_Function* fixed;

  /* sqrt(x) / y */
  function = qz_function_from_ir_json(
      context,
      "{\"op\":\"Divide\",\"args\":[{\"op\":\"Sqrt\",\"args\":[{\"op\":\"FreeVariable\",\"name\":\"x\"}]},"
      "{\"op\":\"FreeVariable\",\"name\":\"y\"}]}",
      "{\"assumptions\":[\"y != 0\"]}");
  expect(function != NULL, "function built from IR");
  /* sqrt(9) / 2 = 3 / 2 = 1.5. */
  expect_text(qz_function_evaluate_json(context, function, "{\"x\":9,\"y\":2}"), "1.5", "scalar value");
  /* The single y serves each element of x: sqrt(4) / 2 = 1 and sqrt(16) / 2 = 2. */
  expect_text(qz_function_evaluate_json(context, function, "{\"x\":[4,16],\"y\":2}"), "[1.0,2.0]",
              "elementwise value");

  expect(qz_function_evaluate_json(context, function, "{\"x\":1,\"y\":0}") == NULL, "division by zero fails");
  expect_text(qz_context_last_error(context), "QZ_STATUS_UNRESOLVED", "evaluation failure text");
  expect(qz_function_evaluate_json(context, function, "{\"x\":-1,\"y\":1}") == NULL, "sqrt of -1 fails");

  /* With y fixed at 4 the bindings need only x: sqrt(4) / 4 = 0.5. */
  fixed = qz_function_substitute_json(context, function, "{\"y\":4}");
  expect_text(qz_function_evaluate_json(context, fixed, "{\"x\":4}"), "0.5", "substituted value");
  qz_function_free(fixed);

  expect(qz_function_evaluate_json(context, NULL, "{}") == NULL, "NULL function");
  expect_text(qz_context_last_error(context), "INVALID_ARGUMENT", "NULL function text");
  expect(qz_function_from_json(context, "{\"variables\":[]}") == NULL, "incomplete record");
  /* Column 16 is the closing brace of the 16-character record, where the reader knows the field is
     absent. */
  expect_text(qz_context_last_error(context),
              "INVALID_JSON: missing field `schema_version` at line 1 column 16", "reader message");

  qz_function_free(function);
  qz_function_free(NULL);
  qz_context_free(context);
  return failures == 0 ? 0 : 1;
}
