// Untyped matching of a pattern against a JSON value as it stands.
//
// Unlike typed_unify, nothing is canonicalized and no typing evidence is
// asked for: numbers keep their representation (1 and 1.0 differ), member
// order does not matter because objects are compared member by member, and
// every part of the value is an ordinary JSON value, "op" and "name" texts
// included. The rewrite operations of knowledge entries and transformation
// rules match their patterns this way.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "json/value.h"

namespace quorlin::unify {

// Pattern variable name -> the part of the matched value it bound. The parts
// are referred to, never copied, so the bindings live no longer than the
// value they were matched against.
using PatternBindings = std::map<std::string, const json::Value*, std::less<>>;

// Whether `pattern` is a pattern variable: an object whose "op" is the string
// "PatternVariable".
bool is_pattern_variable(const json::Value& pattern);

// A pattern variable's name: its "name" when that is a string, else the empty
// text (so every unnamed variable is one and the same variable).
std::string_view pattern_variable_name(const json::Value& variable);

// Whether `value` matches `pattern`, adding to `bindings` as it goes:
//   - a pattern variable matches anything, binding its name on first sight
//     and demanding a value equal (JSON equality) to the bound one later;
//   - an array pattern matches an array of the same length element by element;
//   - an object pattern matches an object having all its keys, member by
//     member in ascending key order; members only the value has are ignored,
//     save that a Constant stands for the integer its text writes beyond its
//     value (ir::integer_texts_differ), so both sides must name the same one;
//   - any other pattern matches the values equal to it.
// Matching stops at the first mismatch; bindings made before it are kept, so
// a caller that fails discards them as a whole.
bool match_pattern(const json::Value& pattern, const json::Value& value, PatternBindings& bindings);

}  // namespace quorlin::unify
