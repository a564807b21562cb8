/* Uses the library exactly as a C program does: only the public header. */
#include <string.h>

#include "quorlin.h"

#include "expect.h"

/* Walks one context through formulas, verification, certificate, audit bundle and kernel calls,
   and compares the answers with fixed texts. A failed check only raises a shared counter, so later
   checks still run and the exit status reports the outcome. Returned strings belong to the caller:
   expect_text frees the ones it compares, the others are freed by hand. */
int main(void) {
  QZ_Context* context = qz_context_create();
  QZ_Formula* left;
  QZ_Formula* right;
  QZ_Result* result;

  expect(qz_abi_version() == 1, "ABI version is 1");
  expect_text(qz_context_last_error(context), "", "a fresh context has no error");

  left = qz_formula_from_json(context, "{\"op\":\"FreeVariable\",\"name\":\"x\"}");
  right = qz_formula_from_json(context, "{\"op\":\"FreeVariable\",\"name\":\"y\"}");
  result = qz_verify_pair(context, left, right);
  expect(qz_result_status(result) == QZ_STATUS_EXACT_EQUALITY, "renamed variables are equal");
  expect_text(qz_result_diagnostics_json(result), "[]", "no diagnostics");
  {
    const char* bundle_start = "{\"schema_version\":\"1.0\",\"result\":{";
    /* Both strings are searched for parts, so they can't go through expect_text, which compares
       whole texts and frees them. */
    char* certificate = qz_result_to_tex(result);
    char* bundle = qz_result_to_audit_bundle_json(context, result, NULL, "{\"os\":\"linux\"}", NULL);
    expect(certificate != NULL && strstr(certificate, "\\item[Status] \\texttt{EXACT\\_EQUALITY}\n") != NULL,
           "certificate shows the escaped status");
    /* Only the length of bundle_start is compared, so whatever follows the opening may vary. */
    expect(bundle != NULL && strncmp(bundle, bundle_start, strlen(bundle_start)) == 0,
           "audit bundle starts with its version and result");
    expect(bundle != NULL && strstr(bundle, ",\"environment\":{\"os\":\"linux\"},") != NULL,
           "audit bundle carries the environment");
    qz_string_free(certificate);
    qz_string_free(bundle);
  }
  expect(qz_result_to_audit_bundle_json(context, NULL, NULL, NULL, NULL) == NULL, "NULL result has no bundle");
  /* Reads the error of the call just before it, so no other library call on this context should
     come between them. */
  expect_text(qz_context_last_error(context), "INVALID_ARGUMENT", "bundle of NULL result");
  /* The variable is reused for the next verification, so the first result must be freed here or
     its handle is lost. */
  qz_result_free(result);

  result = qz_verify(context, left);
  expect(qz_result_status(result) == QZ_STATUS_UNRESOLVED, "a lone formula is unresolved");
  qz_result_free(result);

  expect(qz_formula_from_json(context, "{") == NULL, "broken JSON is refused");
  expect_text(qz_context_last_error(context), "QZ_STATUS_INVALID_JSON", "status name stored");

  expect(qz_kernel_execute_json(context, "{\"kernel\":\"Z\",\"operation\":\"X\"}") == NULL,
         "unknown kernel is refused");
  expect_text(qz_context_last_error(context), "unsupported native component: semantic kernel operation",
              "kernel error text stored");

  expect(qz_result_status(NULL) == QZ_STATUS_INVALID_ARGUMENT, "NULL result status");
  /* With no context there is nowhere to read an error from, so only the NULL return is checked. */
  expect(qz_verify_pair(NULL, NULL, right) == NULL, "NULL theory");
  qz_formula_free(NULL);
  qz_result_free(NULL);
  qz_string_free(NULL);

  qz_formula_free(left);
  qz_formula_free(right);
  qz_context_free(context);
  return failures == 0 ? 0 : 1;
}
