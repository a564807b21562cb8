/*
 * Answers a reduction request with a description of the reduced value; the operand's numbers are
 * not reduced here. The operand is decoded first, and the requested names are then searched among
 * its sorted dimension names. A resolved answer carries the caller's options in one part and, in
 * another, the operand's value IR with the reducer to apply to it.
 */
#include "labeled_data/reduction.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "labeled_data/records.h"
#include "labeled_data/request.h"
#include "operation/kernel_operation.h"

namespace quorlin::labeled_data {

using operation::required;

namespace {

constexpr std::string_view kUnknownDimension = "UNKNOWN_REDUCTION_DIMENSION";

}  // namespace

json::Value reduction(const json::Value& request) {
  const LabeledDataObject input = decode_object(required(request, "input", kMissingMember));
  const auto dimensions = read_member<std::vector<std::string>>(request, "dimensions");
  // These views point into input, which must outlive them; binary_search below relies on their
  // sorted order.
  const std::vector<std::string_view> declared = sorted_dimension_names(input);
  for (const std::string& name : dimensions) {
    if (!std::binary_search(declared.begin(), declared.end(), std::string_view(name))) return unresolved(kUnknownDimension);
  }
  const MissingPolicy policy = read_member<MissingPolicy>(request, "missing_policy");
  const json::Value& reducer = required(request, "reduction", kMissingMember);
  const json::Value* dtype = request.get("dtype");
  const json::Value* keepdims = request.get("keepdims");
  // Keeps the caller's order and repeats, not the sorted order used for the search.
  const json::Value names = json::Codec<std::vector<std::string>>::to_value(dimensions);
  // Drop, for instance, leaves skip_missing false and shows only in missing_policy.
  return json::Object{
      {"evidence", reference_contract(input.provider)},
      {"reduction_semantics", json::Object{{"dimensions", names},
                                           {"dtype", operation::copy_or(dtype)},
                                           {"keepdims", keepdims ? *keepdims : json::Value(false)},
                                           {"missing_policy", json::Codec<MissingPolicy>::to_value(policy)}}},
      {"status", full_reconstruction()},
      {"value_semantics", json::Object{{"dimensions", names},
                                       {"input", input.value_ir},
                                       {"op", reducer},
                                       {"skip_missing", policy == MissingPolicy::Ignore}}},
  };
}

}  // namespace quorlin::labeled_data
