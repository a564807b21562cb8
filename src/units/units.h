// The UNITS kernel operation: exact conversion and addition of values stated
// in units with rational scales and offsets, and the dimension algebra of
// products, quotients, derivatives, Laplacians and integrals.
#pragma once

#include "json/value.h"
#include "units/rational.h"

namespace quorlin::units {

// A unit: a value v stated in it equals v * scale + offset in the base unit
// of its dimension. The dimension member is kept unread (it lives in the
// request) until a conversion compares dimensions.
struct UnitDefinition {
  const json::Value* dimension = nullptr;
  Rational scale;
  Rational offset;
};

// Reads a unit's three members in the order dimension, scale, offset. A value
// that is no object or lacks "dimension" throws InvalidSemanticDocument
// "UNIT_DIMENSION_REQUIRED"; a missing "scale" or "offset" throws
// "UNIT_SCALE_REQUIRED" or "UNIT_OFFSET_REQUIRED"; a present one is read as a
// rational, whose failure is passed on.
UnitDefinition unit(const json::Value& value);

// UNITS. "action" names one of ten actions: ADD and CONVERT on exact
// rational values, and the eight DIMENSION_ actions on dimension vectors. An
// action outside the list (a missing or non-text one reads as the empty text)
// throws InvalidSemanticDocument "UNSUPPORTED_UNIT_ACTION:{action}"; every
// other failure is an InvalidSemanticDocument with an upper-case code, and
// no partial answer is given.
json::Value unit_operation(const json::Value& request);

}  // namespace quorlin::units
