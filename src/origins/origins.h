// Source origins: the span objects that an extractor recorded on IR nodes
// under "source_span" and "source_spans".
#pragma once

#include <vector>

#include "json/value.h"

namespace quorlin::origins {

// Appends copies of the spans recorded inside `value`, duplicates included: a
// node's own "source_span" object, then the objects of its "source_spans"
// array, then the spans inside its members in ascending byte order of their
// names. "operator_span" and every other member name are not collected.
void collect_origins(const json::Value& value, json::Array& out);
// The same walk appending the spans' addresses inside `value`, so a caller can
// weigh them before copying any: a span recorded inside another span is
// collected with it, and copying every one of a deep chain of spans costs far
// more than the value holding them.
void collect_origin_references(const json::Value& value, std::vector<const json::Value*>& out);

// The spans recorded inside `value`, first occurrences in walk order.
json::Array origins_from(const json::Value& value);

// The first span of that order without collecting the others, or nullptr
// when `value` records none.
const json::Value* first_origin(const json::Value& value);

}  // namespace quorlin::origins
