// Transformation patterns: matching a pattern against a value, instantiating
// a template, listing every place a pattern matches, stable identifiers and
// two tree searches.
//
// A pattern is any JSON value in which an object whose "op" is the text
// "PatternVariable" stands for a variable named by its "name" (the empty text
// when that is no text). Matching is unify::match_pattern: JSON equality
// (1 and 1.0 differ), object patterns naming only the members they test,
// members visited in ascending name order, the first occurrence of a
// variable binding it and later ones compared with the bound value.
#pragma once

#include <string>
#include <string_view>

#include "json/value.h"

namespace quorlin::legacy_transformations {

// {"bindings", "match"}: whether `value` matches `pattern`, with the bindings
// made, kept as they stood at the first mismatch when it fails. Refuses with
// kResultTooDeep (result_depth.h) a binding too deep for the answer.
json::Value pattern_match(const json::Value& pattern, const json::Value& value);

// `templ` with every pattern variable replaced by a copy of the member of
// `bindings` (an object; any other value binds nothing) that it names, and
// every instantiated "Divide" ("Power") object without "args" that has both
// "numerator" and "denominator" ("base" and "exponent") given "args":
// [numerator, denominator] ([base, exponent]) in place of the two.
// Fails with InvalidSemanticDocument "TRANSFORMATION_PATTERN_BINDING_MISSING"
// when a variable is unbound, then with kResultTooDeep when the instance
// would nest deeper than an answer may, and with the result-budget refusal
// of "template instantiation" when it would build more than the budget.
json::Value instantiate(const json::Value& templ, const json::Value& bindings);

// The match records {"bindings", "path"} of every part of `value` that
// `pattern` matches, in pre-order: a value before its parts, elements in
// index order, members in ascending name order, scalars and "op" texts
// included. A path lists member names (texts) and element indices
// (integers) from the root; the root's is []. Refuses an answer deeper than
// the depth policy (kResultTooDeep) and one building more than the result
// budget ("match listing").
json::Value find_matches(const json::Value& pattern, const json::Value& value);

// prefix, "-" and the first 16 hexadecimal digits of the SHA-256 digest of
// the compact text of `value` (members in ascending key order, so the key
// order of the text it was read from does not matter).
std::string stable_id(std::string_view prefix, const json::Value& value);

// The stable identifier of a value whose SHA-256 digest, in hexadecimal, was
// taken already: prefix, "-" and its first 16 digits.
std::string stable_id_of_digest(std::string_view prefix, std::string_view hex_digest);

// Whether `value` holds, at any depth and under any member, an object whose
// "op" is the text `op`.
bool contains_op(const json::Value& value, std::string_view op);

// Whether `value` holds, at any depth, an object whose "op" is the text
// "Derivative" and whose "order" equals `order` (JSON equality: 2 is not
// 2.0).
bool contains_derivative(const json::Value& value, const json::Value& order);

}  // namespace quorlin::legacy_transformations
