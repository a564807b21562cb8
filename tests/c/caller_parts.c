/* A caller's assumptions added to a result, as a C program adds them: the new
 * result shows them on every road, and the one it was made from is left as
 * it was. */
#include <string.h>

#include "quorlin.h"

#include "expect.h"

/* Adds a caller's assumption and reason to a finished result, then looks for them in the list,
   JSON, certificate, audit bundle and theory function made from the new result. The search helper
   takes over the text it is given and frees it, so a library call can be passed straight in and a
   NULL answer counts as not found. The source result is checked last, after the new one has been
   used. */
static int holds(char* text, const char* part) {
  int found = text != NULL && strstr(text, part) != NULL;
  qz_string_free(text);
  return found;
}

int main(void) {
  QZ_Context* context = qz_context_create();
  QZ_Formula* theory = qz_formula_from_tex(context, "a - b");
  QZ_Formula* implementation = qz_formula_from_tex(context, "p - q");
  QZ_Result* result = qz_verify_pair(context, theory, implementation);
  QZ_Result* added = qz_result_with_caller_parts(
      context, result, "{\"assumptions\":[\"NAMES_RENAMED_BY_CALLER: p=a, q=b\"],\"unresolved_reason\":\"why\"}");
  /* The pairing is by order, a with p and b with q. The library's own assumption comes first and
     the caller's is appended, so the order of this text matters. */
  const char* list = "[\"FREE_NAMES_PAIRED_BY_ORDER: a=p, b=q\",\"NAMES_RENAMED_BY_CALLER: p=a, q=b\"]";

  expect(added != NULL, "parts are added");
  expect_text(qz_result_assumptions_json(added), list, "the caller's assumption follows the library's");
  expect(holds(qz_result_to_json(added), list), "the result's JSON holds both");
  expect(holds(qz_result_to_tex(added), "\\item NAMES\\_RENAMED\\_BY\\_CALLER: p=a, q=b\n"),
         "the certificate lists it, escaped");
  expect(holds(qz_result_to_audit_bundle_json(context, added, NULL, NULL, NULL), list), "the audit bundle holds it");
  {
    /* The function is a handle of its own and is freed apart from the result it came from. */
    QZ_Function* view = qz_result_theory_function(added);
    expect(holds(qz_function_to_json(view), list), "the theory's function carries it");
    qz_function_free(view);
  }
  /* The same pair verified as exactly equal, so it is the supplied unresolved_reason that changes
     the status, and its text becomes the one diagnostic. */
  expect(qz_result_status(added) == QZ_STATUS_UNRESOLVED, "a reason leaves the verdict unresolved");
  expect_text(qz_result_diagnostics_json(added), "[\"why\"]", "the reason is a diagnostic");

  expect(qz_result_status(result) == QZ_STATUS_EXACT_EQUALITY, "the given result keeps its status");
  expect_text(qz_result_assumptions_json(result), "[\"FREE_NAMES_PAIRED_BY_ORDER: a=p, b=q\"]",
              "the given result keeps its assumptions");

  /* The object breaks off after the colon, so there is no complete JSON to read. */
  expect(qz_result_with_caller_parts(context, result, "{\"assumptions\":") == NULL, "broken parts are refused");
  expect_text(qz_context_last_error(context), "QZ_STATUS_INVALID_JSON", "status name stored");
  expect(qz_result_with_caller_parts(context, NULL, "{}") == NULL, "a NULL result is refused");
  expect_text(qz_context_last_error(context), "QZ_STATUS_INVALID_ARGUMENT", "invalid argument stored");

  qz_result_free(added);
  qz_result_free(result);
  qz_formula_free(implementation);
  qz_formula_free(theory);
  qz_context_free(context);
  return failures == 0 ? 0 : 1;
}
