// A text under which equal JSON values meet, for indexing values by equality.
#pragma once

#include <string>

#include "json/value.h"

namespace quorlin::json {

// A text two values share exactly when they are equal JSON values (operator==
// of Value): the compact text, with members in ascending key order and
// doubles in their shortest exact form, which no integer shares, except that
// every zero double is written 0.0. So 1 and 1.0 get different keys, 0.0 and
// -0.0 one key, and objects written in any member order one key.
std::string equality_key(const Value& value);

}  // namespace quorlin::json
