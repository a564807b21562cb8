/*
 * Ties the module's enums and records to their JSON spelling, so that handlers can decode requests
 * and write answers through json::Codec with one set of names. A changed string here changes the
 * request and response format.
 */
#include "labeled_data/records.h"

namespace quorlin::json {

EnumSchema<labeled_data::LabeledContainerKind> Codec<labeled_data::LabeledContainerKind>::describe() {
  using K = labeled_data::LabeledContainerKind;
  return {{K::LabeledArray, "LABELED_ARRAY"}, {K::LabeledTable, "LABELED_TABLE"}};
}

EnumSchema<labeled_data::AlignmentKind> Codec<labeled_data::AlignmentKind>::describe() {
  using A = labeled_data::AlignmentKind;
  return {
      {A::Positional, "POSITIONAL"}, {A::ExactLabels, "EXACT_LABELS"}, {A::Inner, "INNER"},
      {A::Outer, "OUTER"},           {A::Left, "LEFT"},                {A::Right, "RIGHT"},
  };
}

// In a binary operation only CONDITIONAL_FALLBACK alters the value semantics; the other policies
// are just recorded in the answer.
EnumSchema<labeled_data::MissingPolicy> Codec<labeled_data::MissingPolicy>::describe() {
  using M = labeled_data::MissingPolicy;
  return {
      {M::Propagate, "PROPAGATE"}, {M::Ignore, "IGNORE"}, {M::Fill, "FILL"},
      {M::Drop, "DROP"},           {M::ConditionalFallback, "CONDITIONAL_FALLBACK"},
  };
}

EnumSchema<labeled_data::SelectionKind> Codec<labeled_data::SelectionKind>::describe() {
  using S = labeled_data::SelectionKind;
  return {{S::Label, "LABEL"}, {S::Position, "POSITION"}, {S::BooleanMask, "BOOLEAN_MASK"}};
}

EnumSchema<labeled_data::InterpolationKind> Codec<labeled_data::InterpolationKind>::describe() {
  using I = labeled_data::InterpolationKind;
  return {{I::Nearest, "NEAREST"}, {I::Linear, "LINEAR"}};
}

// Binary operations match operands by name, and positional alignment also compares the length.
RecordSchema<labeled_data::DimensionSpec> Codec<labeled_data::DimensionSpec>::describe() {
  using D = labeled_data::DimensionSpec;
  return {"DimensionSpec", {
      required("name", &D::name),
      required("length", &D::length),
  }};
}

RecordSchema<labeled_data::LabeledDataObject> Codec<labeled_data::LabeledDataObject>::describe() {
  using L = labeled_data::LabeledDataObject;
  // "dtype" is optional yet must stand in the array form, which therefore
  // always has all six members.
  return {"LabeledDataObject", {
      required("container_kind", &L::container_kind),
      required("provider", &L::provider),
      required("value_ir", &L::value_ir),
      defaulted("dimensions", &L::dimensions),
      defaulted("coordinates", &L::coordinates),
      optional("dtype", &L::dtype),
  }};
}

}  // namespace quorlin::json
