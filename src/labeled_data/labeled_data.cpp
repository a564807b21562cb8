/*
 * Routes a labeled-data request by its action and answers selections and interpolations itself,
 * while binary operations and reductions are handled elsewhere in the module. Both handlers here
 * decode the input object, read their kind and arguments, and describe the result as an IR node
 * around the input's value IR; no array data is computed.
 */
#include "labeled_data/labeled_data.h"

#include <string>
#include <string_view>

#include "error/error.h"
#include "labeled_data/binary.h"
#include "labeled_data/records.h"
#include "labeled_data/reduction.h"
#include "labeled_data/request.h"
#include "operation/action_table.h"
#include "operation/kernel_operation.h"
#include "relation/relation.h"

namespace quorlin::labeled_data {

using operation::required;

namespace {

constexpr std::string_view kOperation = "LABELED_DATA";
constexpr std::string_view kMissingAction = "labeled-data request missing action";
constexpr std::string_view kUnknownAction = "unknown labeled-data action";
constexpr std::string_view kLabelWithoutCoordinate = "LABEL_SELECTION_WITHOUT_COORDINATE";
constexpr std::string_view kInterpolationObligation = "INTERPOLATION_ERROR_BOUND_NOT_ESTABLISHED";

// The strings are the action names a request may use; run_action matches against this table, so a
// new action needs a row here.
constexpr operation::ActionRow kActions[] = {
    {"BINARY", &binary},
    {"SELECTION", &selection},
    {"REDUCTION", &reduction},
    {"INTERPOLATION", &interpolation},
};

}  // namespace

json::Value labeled_data_operation(const json::Value& request) {
  return operation::run_action(request, kActions, kMissingAction, kUnknownAction, kOperation);
}

// Members are read in a fixed order, so a request lacking both "selector" and "dimension" is
// refused for the selector. Only a label selection reads "dimension".
json::Value selection(const json::Value& request) {
  const LabeledDataObject input = decode_object(required(request, "input", kMissingMember));
  const SelectionKind kind = read_member<SelectionKind>(request, "selection_kind");
  const json::Value& selector = required(request, "selector", kMissingMember);
  if (kind == SelectionKind::Label) {
    const json::String* dimension = required(request, "dimension", kMissingMember).if_string();
    // A dimension that is present but not a string is looked up as an empty name instead of being
    // refused for its type.
    const std::string name = dimension ? std::string(dimension->view()) : std::string();
    if (!input.coordinates.contains(name)) return unresolved(kLabelWithoutCoordinate);
  }
  // Written twice in the answer, in the selection semantics and in the IR node.
  const json::Value kind_name = json::Codec<SelectionKind>::to_value(kind);
  return json::Object{
      {"evidence", reference_contract(input.provider)},
      {"selection_semantics", json::Object{{"kind", kind_name}, {"selector", selector}}},
      {"status", full_reconstruction()},
      {"value_semantics",
       json::Object{{"input", input.value_ir}, {"kind", kind_name}, {"op", "Selection"}, {"selector", selector}}},
  };
}

// The method shows only in the IR node: relation, proof obligation and the false exact_promotion
// are the same for nearest and linear. The new coordinates are copied as given, without comparison
// to the input's own.
json::Value interpolation(const json::Value& request) {
  const LabeledDataObject input = decode_object(required(request, "input", kMissingMember));
  const InterpolationKind method = read_member<InterpolationKind>(request, "method");
  const json::Value& new_coordinates = required(request, "new_coordinates", kMissingMember);
  return json::Object{
      {"evidence", reference_contract(input.provider)},
      {"exact_promotion", false},
      {"proof_obligations", json::Array{json::Value(kInterpolationObligation)}},
      {"relation", relation::to_json(relation::RelationKind::ApproximationOf)},
      {"status", full_reconstruction()},
      {"value_semantics", json::Object{{"coordinates", new_coordinates},
                                       {"input", input.value_ir},
                                       {"method", json::Codec<InterpolationKind>::to_value(method)},
                                       {"op", "Interpolation"}}},
  };
}

}  // namespace quorlin::labeled_data
