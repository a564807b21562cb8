/* Uses the library exactly as a C program does: only the public header. */
#include <stdio.h>

#include "quorlin.h"

int main(void) {
  if (qz_abi_version() != QZ_ABI_VERSION || QZ_ABI_VERSION != 1) {
    fprintf(stderr, "unexpected ABI version %d\n", (int)qz_abi_version());
    return 1;
  }
  return 0;
}
