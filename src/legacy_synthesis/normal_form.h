// The synthesis normal form and the content identifiers of code synthesis.
//
// Generated code is checked by extracting its IR again and comparing it with
// the IR it was generated from. The two differ in ways that say nothing about
// meaning: the front end records where each node came from, which library a
// constant or function such as pi or sin was taken from, and whether a
// constant was written 2 or 2.0. The normal form removes exactly those
// differences, so that what remains is compared as it stands.
#pragma once

#include <string>
#include <string_view>

#include "json/value.h"

namespace quorlin::legacy_synthesis {

// The synthesis normal form of any JSON value, built in one walk; it never
// fails. Scalars stay as they are and arrays keep their order. Objects lose
// the source-location and front-end members (see normal_form.cpp) at every
// depth; then a "FreeVariable" or "BoundVariable" whose "name" ends in a
// name the vocabulary gives a constant or a function
// (ir::names_constant_or_function) keeps only that last segment ("::" and
// "." both separate segments: np.pi and np::pi become pi, numpy.sin becomes
// sin), while any other name stays as written (a.x and b.x stay two
// variables); and a "Constant" whose "value" is a double with no fractional
// part in [-2^63, 2^63) takes that value as an integer (2.0 becomes 2, -0.0
// becomes 0). Integers and every other double are kept unchanged, so no two
// distinct numbers meet.
json::Value normalize(const json::Value& value);

// "{prefix}:" followed by the first 16 lowercase hexadecimal digits of the
// SHA-256 digest of the value's compact text.
std::string stable_id(std::string_view prefix, const json::Value& value);

}  // namespace quorlin::legacy_synthesis
