/*
 * Works out what an element-wise operation between two labeled operands means by lining up their
 * dimensions one at a time. Each dimension goes through positional or label alignment, and both
 * add to one shared Alignment, which holds the mapping rows, the output coordinates and the budget
 * they are charged to. An alignment step returns nothing on success, or the unresolved answer that
 * ends the whole call. Only when every dimension has passed are the policy and the operation read
 * and the answer put together.
 */
#include "labeled_data/binary.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "json/limits.h"
#include "json/text.h"
#include "labeled_data/request.h"
#include "operation/kernel_operation.h"

namespace quorlin::labeled_data {

using operation::required;

namespace {

constexpr std::string_view kAlignmentBudget = "labeled-data alignment";
constexpr std::string_view kDimensionUnresolved = "DIMENSION_ALIGNMENT_UNRESOLVED";
constexpr std::string_view kExplicitDimensionMapping = "explicit dimension mapping";
constexpr std::string_view kLabelUnresolved = "LABEL_ALIGNMENT_UNRESOLVED";
constexpr std::string_view kExactLabelMismatch = "EXACT_LABEL_MISMATCH";
constexpr std::string_view kPositionalLengthMismatch = "POSITIONAL_LENGTH_MISMATCH";

// Wraps one text in a one-element array, the shape in which unresolved answers here list what is
// missing.
json::Value missing(std::string text) { return json::Array{json::Value(std::move(text))}; }

// The four-iterator form of std::equal also fails on different counts, which lets binary index the
// right dimensions with the left one's index. Order counts: [x, y] against [y, x] is not a match.
// Lengths are not compared here.
bool same_dimension_names(const LabeledDataObject& left, const LabeledDataObject& right) {
  return std::equal(left.dimensions.begin(), left.dimensions.end(), right.dimensions.begin(),
                    right.dimensions.end(),
                    [](const DimensionSpec& a, const DimensionSpec& b) { return a.name == b.name; });
}

// Null means the object has no entry for the name, which differs from an entry with an empty list.
// The pointer leads into the object, which must outlive it.
const std::vector<json::Value>* coordinates_of(const LabeledDataObject& object, const std::string& name) {
  auto entry = object.coordinates.find(name);
  return entry == object.coordinates.end() ? nullptr : &entry->second;
}

// ---------------------------------------------------------------------------
// Label keys.

std::vector<std::string> sorted_keys(const std::vector<json::Value>& labels) {
  std::vector<std::string> keys;
  keys.reserve(labels.size());
  for (const json::Value& label : labels) keys.push_back(label_key(label));
  // contains() does a binary search, so the keys must be in order. Repeated labels leave repeated
  // keys, which do not disturb the search.
  std::sort(keys.begin(), keys.end());
  return keys;
}

// The list must be sorted as sorted_keys leaves it; on an unsorted one the search could miss a key
// that is there.
bool contains(const std::vector<std::string>& sorted, const std::string& key) {
  return std::binary_search(sorted.begin(), sorted.end(), key);
}

// ---------------------------------------------------------------------------
// Mapping rows.

json::Value positional_row(const std::string& dimension, std::uint64_t position) {
  return json::Object{{"dimension", dimension},
                      {"left_position", position},
                      {"output_position", position},
                      {"right_position", position}};
}

// The two flags say which operand has the label, so a reader of the mapping can tell a shared
// label from a one-sided one.
json::Value label_row(const std::string& dimension, json::Value label, bool left_present, bool right_present) {
  return json::Object{{"dimension", dimension},
                      {"left_present", left_present},
                      {"output_label", std::move(label)},
                      {"right_present", right_present}};
}

// The mapping rows and aligned coordinates of the dimensions aligned so far,
// with the budget they are charged to.
struct Alignment {
  // One budget serves all dimensions of a call, so many small dimensions add up just as one large
  // one does.
  json::ResultBudget budget{kAlignmentBudget};
  json::Array mapping;
  json::Members coordinates;

  // Charges and copies a dimension's labels into the aligned coordinates.
  void add_coordinates(const std::string& dimension, const std::vector<const json::Value*>& labels) {
    // Charging is a pass of its own so that a refusal at the last label comes before any label has
    // been copied.
    for (const json::Value* label : labels) budget.spend_on_copy(*label);
    json::Array copies;
    copies.reserve(labels.size());
    for (const json::Value* label : labels) copies.push_back(*label);
    coordinates.push_back({json::String(dimension), std::move(copies)});
  }
};

// Pointers into the given vector, valid only while it is neither changed nor destroyed.
std::vector<const json::Value*> views(const std::vector<json::Value>& labels) {
  std::vector<const json::Value*> out;
  out.reserve(labels.size());
  for (const json::Value& label : labels) out.push_back(&label);
  return out;
}

// Pairs position i with position i, so equal lengths are the only condition: length 3 gives rows
// 0, 1 and 2, and length 0 gives none.
std::optional<json::Value> align_positional(const DimensionSpec& left, const LabeledDataObject& left_object,
                                            const DimensionSpec& right, Alignment& alignment) {
  if (left.length != right.length) return unresolved(kPositionalLengthMismatch, "dimension", left.name);
  // All rows cost alike, and are paid for before the first is built: a
  // declared length is checked against nothing when no labels are given.
  alignment.budget.spend_repeated(json::result_units(positional_row(left.name, 0)), left.length);
  for (std::uint64_t i = 0; i < left.length; ++i) alignment.mapping.push_back(positional_row(left.name, i));
  // Output labels come from the left operand alone; the right one's are neither read nor compared.
  // Without left labels the dimension gets no entry in the coordinates.
  if (const std::vector<json::Value>* labels = coordinates_of(left_object, left.name)) {
    alignment.add_coordinates(left.name, views(*labels));
  }
  return std::nullopt;
}

// Needs coordinates on both sides, and reports the left ones first when both are absent. Pointers
// in the output lead into the two objects, so these must stay alive until the labels have been
// copied.
std::optional<json::Value> align_labels(AlignmentKind kind, const std::string& dimension,
                                        const LabeledDataObject& left_object, const LabeledDataObject& right_object,
                                        Alignment& alignment) {
  const std::vector<json::Value>* left = coordinates_of(left_object, dimension);
  if (!left) return unresolved(kLabelUnresolved, "missing", missing("left coordinates for " + dimension));
  const std::vector<json::Value>* right = coordinates_of(right_object, dimension);
  if (!right) return unresolved(kLabelUnresolved, "missing", missing("right coordinates for " + dimension));
  // Compares the label lists element by element, so the same labels in another order, or repeated
  // a different number of times, are a mismatch.
  if (kind == AlignmentKind::ExactLabels && *left != *right) {
    return unresolved(kExactLabelMismatch, "dimension", dimension);
  }
  const std::vector<const json::Value*> output = aligned_labels(kind, *left, *right);
  // Measures a row around a placeholder label; the subtraction takes the placeholder's unit out
  // again, because spend_on_copy charges the real label separately.
  const std::size_t row_units = json::result_units(label_row(dimension, json::Value(), false, false)) - 1;
  for (const json::Value* label : output) {
    alignment.budget.spend(row_units);
    alignment.budget.spend_on_copy(*label);
  }
  // Sorting each side once lets every output label be looked up by binary search instead of a scan
  // over both lists.
  const std::vector<std::string> left_keys = sorted_keys(*left);
  const std::vector<std::string> right_keys = sorted_keys(*right);
  for (const json::Value* label : output) {
    const std::string key = label_key(*label);
    // Under OUTER, left [a, b] and right [b, c] give a (left only), b (both) and c (right only).
    alignment.mapping.push_back(label_row(dimension, *label, contains(left_keys, key), contains(right_keys, key)));
  }
  // Charges the labels a second time, since the coordinates hold their own copies beside those in
  // the mapping rows.
  alignment.add_coordinates(dimension, output);
  return std::nullopt;
}

// Every policy but the conditional fallback leaves the operation as the caller wrote it. The
// fallback wraps it in cases: the operation where both sides have a value, the one operand's value
// IR where only that side has, and Missing otherwise.
json::Value value_semantics(MissingPolicy policy, const json::Value& operation, const LabeledDataObject& left,
                            const LabeledDataObject& right) {
  if (policy != MissingPolicy::ConditionalFallback) return operation;
  auto when = [](std::string_view condition, const json::Value& then) {
    return json::Object{{"then", then}, {"when", json::Value(condition)}};
  };
  return json::Object{
      {"cases", json::Array{when("both_available", operation), when("left_only", left.value_ir),
                            when("right_only", right.value_ir)}},
      {"op", "Piecewise"},
      {"otherwise", json::Object{{"op", "Missing"}}},
  };
}

}  // namespace

// INNER and OUTER keep the left order: left [a, b, c] with right [c, a] gives a, c under INNER.
// The default branch serves EXACT_LABELS and LEFT, and a kind added without a case of its own
// would also behave like LEFT.
std::vector<const json::Value*> aligned_labels(AlignmentKind kind, const std::vector<json::Value>& left,
                                               const std::vector<json::Value>& right) {
  switch (kind) {
    case AlignmentKind::Right: return views(right);
    case AlignmentKind::Inner: {
      const std::vector<std::string> right_keys = sorted_keys(right);
      std::vector<const json::Value*> out;
      for (const json::Value& label : left) {
        if (contains(right_keys, label_key(label))) out.push_back(&label);
      }
      return out;
    }
    case AlignmentKind::Outer: {
      const std::vector<std::string> left_keys = sorted_keys(left);
      std::vector<const json::Value*> out = views(left);
      for (const json::Value& label : right) {
        // Right labels are checked against the left keys only, not against each other, so left [a]
        // with right [b, b] gives a, b, b.
        if (!contains(left_keys, label_key(label))) out.push_back(&label);
      }
      return out;
    }
    default: return views(left);
  }
}

json::Value binary(const json::Value& request) {
  const LabeledDataObject left = decode_object(required(request, "left", kMissingMember));
  const LabeledDataObject right = decode_object(required(request, "right", kMissingMember));
  const AlignmentKind kind = read_member<AlignmentKind>(request, "alignment");
  // Must come before the loop below, which reads right.dimensions at the left operand's index.
  if (!same_dimension_names(left, right)) {
    return unresolved(kDimensionUnresolved, "missing", missing(std::string(kExplicitDimensionMapping)));
  }
  Alignment alignment;
  for (std::size_t i = 0; i < left.dimensions.size(); ++i) {
    const DimensionSpec& dimension = left.dimensions[i];
    std::optional<json::Value> open =
        kind == AlignmentKind::Positional
            ? align_positional(dimension, left, right.dimensions[i], alignment)
            : align_labels(kind, dimension.name, left, right, alignment);
    // The first dimension that fails decides the answer, and the rows gathered for earlier ones
    // are dropped with the local Alignment.
    if (open) return std::move(*open);
  }
  const MissingPolicy policy = read_member<MissingPolicy>(request, "missing_policy");
  const json::Value& operation = required(request, "value_operation", kMissingMember);
  json::Array dimensions;
  dimensions.reserve(left.dimensions.size());
  for (const DimensionSpec& dimension : left.dimensions) {
    dimensions.push_back(json::Codec<DimensionSpec>::to_value(dimension));
  }
  const json::Value kind_name = json::Codec<AlignmentKind>::to_value(kind);
  // The coordinates were gathered in dimension order, not key order, hence from_unsorted.
  // Dimensions and evidence are taken from the left operand.
  return json::Object{
      {"alignment_semantics", json::Object{{"kind", kind_name}, {"mapping", std::move(alignment.mapping)}}},
      {"coordinate_semantics", json::Object::from_unsorted(std::move(alignment.coordinates))},
      {"dimension_semantics", std::move(dimensions)},
      {"evidence", reference_contract(left.provider)},
      {"missingness_semantics", json::Codec<MissingPolicy>::to_value(policy)},
      {"status", full_reconstruction()},
      {"value_semantics", value_semantics(policy, operation, left, right)},
  };
}

}  // namespace quorlin::labeled_data
