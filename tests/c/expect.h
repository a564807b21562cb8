/* Checks for the C callers: each failure is printed and counted, and the
   program's exit status says whether any happened. */
#ifndef QUORLIN_TESTS_C_EXPECT_H
#define QUORLIN_TESTS_C_EXPECT_H

#include <stdio.h>
#include <string.h>

#include "quorlin.h"

static int failures = 0;

static void expect(int condition, const char* what) {
  if (!condition) {
    fprintf(stderr, "failed: %s\n", what);
    ++failures;
  }
}

/* Compares a returned string with the expected text and frees it. */
static void expect_text(char* text, const char* expected, const char* what) {
  expect(text != NULL && strcmp(text, expected) == 0, what);
  if (text && strcmp(text, expected) != 0) fprintf(stderr, "  got: %s\n", text);
  qz_string_free(text);
}

#endif
