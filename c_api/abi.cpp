// Version and status exports of the C interface.
#include "quorlin.h"

extern "C" QZ_API int32_t qz_abi_version(void) { return QZ_ABI_VERSION; }
