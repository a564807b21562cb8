/* Verifies an implementation whose names are not the theory's, then the same
 * implementation written with the theory's names, printing each status,
 * assumptions and evidence. */
#include <stdio.h>

#include "quorlin.h"

/* The theory: a - b, the rate a less the rate b. */
static const char* const kTheory = "a - b";

/* rate_b - rate_a, names taken from code. The library pairs the names that
 * only one side uses in the order they first appear in the sides' canonical
 * forms, a with rate_b and b with rate_a, and says so in the assumptions. */
static const char* const kCodeNames =
    "{\"op\":\"Subtract\",\"args\":["
    "{\"op\":\"FreeVariable\",\"name\":\"rate_b\"},"
    "{\"op\":\"FreeVariable\",\"name\":\"rate_a\"}]}";

/* The caller knows that rate_a is a and rate_b is b, and states it by
 * writing the implementation with the theory's names: b - a, a sign slip. */
static const char* const kTheoryNames =
    "{\"op\":\"Subtract\",\"args\":["
    "{\"op\":\"FreeVariable\",\"name\":\"b\"},"
    "{\"op\":\"FreeVariable\",\"name\":\"a\"}]}";

/* The renaming the verdict then rests on, added to the result so that its
 * JSON, certificate and audit bundle say so. */
static const char* const kRenamed =
    "{\"assumptions\":[\"NAMES_RENAMED_BY_CALLER: rate_a=a, rate_b=b\"]}";

/* Verifies the implementation against the theory, adds the caller's parts
 * (NULL for none), prints "status N", the assumptions and the evidence, and
 * returns the status; QZ_STATUS_INVALID_ARGUMENT when the implementation or
 * the parts could not be read. */
static QZ_Status verify(QZ_Context* context, const QZ_Formula* theory,
                        const char* implementation_json, const char* parts) {
  QZ_Formula* implementation =
      qz_formula_from_json(context, implementation_json);
  if (!implementation) return QZ_STATUS_INVALID_ARGUMENT;
  QZ_Result* result = qz_verify_pair(context, theory, implementation);
  if (parts) {
    QZ_Result* verified = result;
    result = qz_result_with_caller_parts(context, verified, parts);
    qz_result_free(verified);
  }
  QZ_Status status = qz_result_status(result);
  char* assumptions = qz_result_assumptions_json(result);
  char* evidence = qz_result_evidence_json(result);
  printf("status %d\n%s\n%s\n", (int)status, assumptions ? assumptions : "",
         evidence ? evidence : "");
  qz_string_free(evidence);
  qz_string_free(assumptions);
  qz_result_free(result);
  qz_formula_free(implementation);
  return status;
}

int main(void) {
  QZ_Context* context = qz_context_create();
  QZ_Formula* theory = qz_formula_from_tex(context, kTheory);
  if (!theory) {
    qz_context_free(context);
    return 1;
  }
  QZ_Status paired = verify(context, theory, kCodeNames, NULL); /* EXACT_EQUALITY */
  QZ_Status stated = verify(context, theory, kTheoryNames, kRenamed); /* DIVERGED */
  qz_formula_free(theory);
  qz_context_free(context);
  return paired == QZ_STATUS_EXACT_EQUALITY && stated == QZ_STATUS_DIVERGED
             ? 0 : 1;
}
