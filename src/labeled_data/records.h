// The records of a labeled-data request: an operand with its named axes and
// coordinate labels, and the enumerations of the request's options, with
// their JSON readers and writers.
//
// Reading follows the library's record rules: an object by member name
// (unknown names skipped) or an array of exactly the members in declared
// order; an enumeration from its name or from an object whose one member is
// that name with a null value.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/record.h"
#include "json/value.h"

namespace quorlin::labeled_data {

enum class LabeledContainerKind { LabeledArray, LabeledTable };

// How the labels of two operands are brought together along each dimension.
enum class AlignmentKind { Positional, ExactLabels, Inner, Outer, Left, Right };

// What happens to a value present on one side only, or missing in a reduction.
enum class MissingPolicy { Propagate, Ignore, Fill, Drop, ConditionalFallback };

enum class SelectionKind { Label, Position, BooleanMask };

enum class InterpolationKind { Nearest, Linear };

// One named axis.
struct DimensionSpec {
  std::string name;
  std::uint64_t length = 0;
};

// One labeled operand. A coordinates entry lists the labels along the axis it
// names; a label is any JSON value.
struct LabeledDataObject {
  LabeledContainerKind container_kind = LabeledContainerKind::LabeledArray;
  std::string provider;
  json::Value value_ir;
  std::vector<DimensionSpec> dimensions;
  std::map<std::string, std::vector<json::Value>> coordinates;
  std::optional<std::string> dtype;
};

}  // namespace quorlin::labeled_data

namespace quorlin::json {

template <>
struct Codec<labeled_data::LabeledContainerKind> : EnumCodec<labeled_data::LabeledContainerKind> {
  static EnumSchema<labeled_data::LabeledContainerKind> describe();
};
template <>
struct Codec<labeled_data::AlignmentKind> : EnumCodec<labeled_data::AlignmentKind> {
  static EnumSchema<labeled_data::AlignmentKind> describe();
};
template <>
struct Codec<labeled_data::MissingPolicy> : EnumCodec<labeled_data::MissingPolicy> {
  static EnumSchema<labeled_data::MissingPolicy> describe();
};
template <>
struct Codec<labeled_data::SelectionKind> : EnumCodec<labeled_data::SelectionKind> {
  static EnumSchema<labeled_data::SelectionKind> describe();
};
template <>
struct Codec<labeled_data::InterpolationKind> : EnumCodec<labeled_data::InterpolationKind> {
  static EnumSchema<labeled_data::InterpolationKind> describe();
};
template <>
struct Codec<labeled_data::DimensionSpec> : RecordCodec<labeled_data::DimensionSpec> {
  static RecordSchema<labeled_data::DimensionSpec> describe();
};
template <>
struct Codec<labeled_data::LabeledDataObject> : RecordCodec<labeled_data::LabeledDataObject> {
  static RecordSchema<labeled_data::LabeledDataObject> describe();
};

}  // namespace quorlin::json
