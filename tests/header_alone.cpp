// The public header compiles alone as C++ (this file includes nothing else
// first); tests/c compiles it alone as pedantic C99.
#include "quorlin.h"
