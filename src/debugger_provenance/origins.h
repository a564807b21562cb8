// Source origins: the span objects that an extractor recorded on IR nodes
// under "source_span" and "source_spans".
#pragma once

#include "json/value.h"

namespace quorlin::debugger_provenance {

// Appends copies of the spans recorded inside `value`, duplicates included: a
// node's own "source_span" object, then the objects of its "source_spans"
// array, then the spans inside its members in ascending byte order of their
// names. "operator_span" and every other member name are not collected.
void collect_origins(const json::Value& value, json::Array& out);

// The spans recorded inside `value`, first occurrences in walk order.
json::Array origins_from(const json::Value& value);

// The first span of that order without collecting the others, or nullptr
// when `value` records none.
const json::Value* first_origin(const json::Value& value);

}  // namespace quorlin::debugger_provenance
