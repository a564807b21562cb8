/* The public header compiles alone as C99: this file includes nothing else,
   and the build treats every pedantic warning as an error. */
#include "quorlin.h"
