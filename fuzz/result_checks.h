// Reading a verification result through every reader of the C interface.
#pragma once

#include <string>

#include "quorlin.h"

namespace quorlin::fuzz {

// Reads the result through every result and semantic-object reader, its
// function views, its certificate and its audit bundle with default sections,
// checking each returned text is UTF-8 and, where it is JSON, JSON. Returns
// the result's JSON text.
std::string check_result_readers(const QZ_Result* result);

}  // namespace quorlin::fuzz
