/* Verifies two implementations, written as JSON expression IR, against one
 * theory written in TeX, prints each status, then sends one kernel request. */
#include <stdio.h>

#include "quorlin.h"

/* The theory, the mean of a and b. The TeX reader writes it as
 * Divide(Add(a, b), 2). Variables named differently on the two sides would
 * be paired in the order they first appear in the sides' canonical forms, and
 * the result's assumptions would list the pairs; the implementations below
 * use the theory's names. */
static const char* const kTheory = "\\frac{a+b}{2}";

/* (b + a) / 2: the same formula, its sum's operands in the other order. */
static const char* const kMean =
    "{\"op\":\"Divide\",\"args\":[{\"op\":\"Add\",\"args\":["
    "{\"op\":\"FreeVariable\",\"name\":\"b\"},"
    "{\"op\":\"FreeVariable\",\"name\":\"a\"}]},"
    "{\"op\":\"Constant\",\"value\":2}]}";

/* (b - a) / 2: a slip, which the library shows by a point where the values
 * differ. */
static const char* const kSlip =
    "{\"op\":\"Divide\",\"args\":[{\"op\":\"Subtract\",\"args\":["
    "{\"op\":\"FreeVariable\",\"name\":\"b\"},"
    "{\"op\":\"FreeVariable\",\"name\":\"a\"}]},"
    "{\"op\":\"Constant\",\"value\":2}]}";

/* Prints the context's last error after a call that returned NULL. */
static void print_failure(QZ_Context* context, const char* what) {
  char* error = qz_context_last_error(context);
  fprintf(stderr, "%s failed: %s\n", what, error);
  qz_string_free(error);
}

/* Verifies the implementation against the theory, prints "status N" and the
 * evidence (the witness point for a DIVERGED pair), and returns the status;
 * QZ_STATUS_INVALID_ARGUMENT when either side could not be read. */
static QZ_Status verify(QZ_Context* context, const QZ_Formula* theory,
                        const char* implementation_json) {
  QZ_Formula* implementation =
      qz_formula_from_json(context, implementation_json);
  if (!implementation) {
    print_failure(context, "qz_formula_from_json");
    return QZ_STATUS_INVALID_ARGUMENT;
  }
  QZ_Result* result = qz_verify_pair(context, theory, implementation);
  QZ_Status status = qz_result_status(result);
  char* evidence = qz_result_evidence_json(result);
  printf("status %d\n%s\n", (int)status, evidence ? evidence : "");
  qz_string_free(evidence);
  qz_result_free(result);
  qz_formula_free(implementation);
  return status;
}

int main(void) {
  QZ_Context* context = qz_context_create();
  QZ_Formula* theory = qz_formula_from_tex(context, kTheory);
  if (!theory) {
    print_failure(context, "qz_formula_from_tex");
    qz_context_free(context);
    return 1;
  }
  QZ_Status mean = verify(context, theory, kMean); /* EXACT_EQUALITY (1) */
  QZ_Status slip = verify(context, theory, kSlip); /* DIVERGED (2) */

  /* A kernel request names its kernel letter and its operation: SEMANTIC_HASH
   * is served under "B". The answer is
   * {"kernel","operation","result","schema_version"}. */
  char* response = qz_kernel_execute_json(context,
      "{\"kernel\":\"B\",\"operation\":\"SEMANTIC_HASH\","
      "\"expression\":{\"op\":\"FreeVariable\",\"name\":\"x\"}}");
  if (response) {
    printf("%s\n", response);
  } else {
    print_failure(context, "qz_kernel_execute_json");
  }

  int exit_code = mean == QZ_STATUS_EXACT_EQUALITY &&
                  slip == QZ_STATUS_DIVERGED && response ? 0 : 1;
  qz_string_free(response);
  qz_formula_free(theory);
  qz_context_free(context);
  return exit_code;
}
