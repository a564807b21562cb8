/* The C side of the Python overhead figure: reads x + y and y + x from TeX,
 * verifies the one against the other and writes the result's JSON, on one
 * context, as many times as asked; prints the best nanoseconds per round of
 * several runs, in processor time (the machine's other work does not count).
 * verify_pair_overhead.py runs it and times the same work
 * through the Python package. */
#define _POSIX_C_SOURCE 199309L
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "quorlin.h"

static double now_ns(void) {
  struct timespec time;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
  return (double)time.tv_sec * 1e9 + (double)time.tv_nsec;
}

/* One round; returns 0 when every call answered. */
static int one_round(QZ_Context* context) {
  QZ_Formula* theory = qz_formula_from_tex(context, "x + y");
  QZ_Formula* implementation = qz_formula_from_tex(context, "y + x");
  QZ_Result* result = qz_verify_pair(context, theory, implementation);
  char* json = qz_result_to_json(result);
  int failed = !json || qz_result_status(result) != QZ_STATUS_EXACT_EQUALITY;
  qz_string_free(json);
  qz_result_free(result);
  qz_formula_free(implementation);
  qz_formula_free(theory);
  return failed;
}

int main(int argc, char** argv) {
  long rounds = argc > 1 ? atol(argv[1]) : 20000;
  int runs = argc > 2 ? atoi(argv[2]) : 5;
  QZ_Context* context = qz_context_create();
  double best = 0;
  int run;
  long i;
  if (rounds <= 0 || runs <= 0) {
    fprintf(stderr, "usage: %s [rounds [runs]]\n", argv[0]);
    return 2;
  }
  for (i = 0; i < rounds / 10; ++i) {
    if (one_round(context)) return 1;
  }
  for (run = 0; run < runs; ++run) {
    double start = now_ns();
    double per_round;
    for (i = 0; i < rounds; ++i) {
      if (one_round(context)) return 1;
    }
    per_round = (now_ns() - start) / (double)rounds;
    if (run == 0 || per_round < best) best = per_round;
  }
  qz_context_free(context);
  printf("%.0f\n", best);
  return 0;
}
