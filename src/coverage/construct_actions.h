// Coverage actions that turn one implementation construct into one IR node
// when the front end supplies the facts that make the translation sound: a
// call of a user function, a library algorithm applied to a callback, a
// bounded accumulation loop and an index into an array of known shape.
// Each reads its own members from the flat request and answers a
// CoverageBlockerResult; lacking facts give "UNRESOLVED", never an error.
#pragma once

#include "json/value.h"

namespace quorlin::coverage {

// COMPOSE_CALL: the callee's IR with the call's "arguments" substituted for
// its pattern variables, inside a "ComposedCall" node.
json::Value compose_call(const json::Value& request);

// HIGHER_ORDER_CALL: a "HigherOrderCall" node carrying the callback's IR; a
// callback whose effects the user only declared stays partial.
json::Value higher_order_call(const json::Value& request);

// LOOP_TO_FOLD: a "FiniteSum" or "FiniteProduct" over the loop's index.
json::Value loop_to_fold(const json::Value& request);

// TENSOR_INDEX: a "TensorIndex" node over an array of known shape.
json::Value tensor_index(const json::Value& request);

}  // namespace quorlin::coverage
