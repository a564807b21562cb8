/*
 * Turns a request's frame names and evidence flags into a decision object through a table lookup.
 * representation_operation matches the action against kActions and hands the whole request to the
 * check found there. The checks share no state: each reads the members it needs and builds a fresh
 * object with a "status". Weak or mistyped evidence therefore ends in an unresolved or negative
 * status, while an unmatched action throws.
 */
#include "representations/representations.h"

#include <utility>

#include "error/error.h"
#include "operation/kernel_operation.h"
#include "relation/relation.h"

namespace quorlin::representations {

using operation::is_true;

namespace {

using relation::RelationKind;

constexpr std::string_view kUnsupportedAction = "UNSUPPORTED_REPRESENTATION_ACTION:";

// The relation a positive decision authorises besides the relation kinds.
constexpr std::string_view kRepresentsRotation = "REPRESENTS_ROTATION";

// A frame given as a string, else null.
json::Value frame(const json::Value& request, std::string_view name) {
  // A member of another type is treated like an absent one: a left_frame of 5 becomes null and is
  // shown as null in the reply.
  const json::Value* member = request.get(name);
  return member && member->is_string() ? *member : json::Value(nullptr);
}

json::Array texts(std::initializer_list<std::string_view> items) {
  json::Array list;
  for (std::string_view item : items) list.emplace_back(item);
  return list;
}

json::Value frame_add(const json::Value& request) {
  // Two unusable frames both become null and would compare equal, so the match below also asks
  // that the left one be a string; equality then makes the right one a string too.
  json::Value left = frame(request, "left_frame");
  json::Value right = frame(request, "right_frame");
  // Frames match byte for byte: "World" and "world" are different frames.
  if (left.is_string() && left == right) return json::Object{{"status", "FRAME_COMPATIBLE"}, {"frame", left}};
  return json::Object{{"status", "FRAME_MISMATCH"},
                      {"left_frame", std::move(left)},
                      {"right_frame", std::move(right)},
                      {"operation_authorized", false}};
}

json::Value frame_transform(const json::Value& request) {
  json::Value source = frame(request, "source_frame");
  json::Value target = frame(request, "target_frame");
  // Both names must be strings before either kind of evidence counts: "body" to "world" needs
  // rotation_verified, "world" to "world" does not, and a verified rotation with one name missing
  // stays unresolved.
  if (source.is_string() && target.is_string() && (is_true(request, "rotation_verified") || source == target)) {
    return json::Object{{"status", "FRAME_TRANSFORM_AUTHORIZED"},
                        {"source_frame", std::move(source)},
                        {"target_frame", std::move(target)},
                        {"relation", relation::to_json(RelationKind::ExactUnderAssumptions)}};
  }
  // The moves above run only on the returning path, so both frames still hold their values here.
  return json::Object{{"status", "FRAME_TRANSFORM_UNRESOLVED"},
                      {"source_frame", std::move(source)},
                      {"target_frame", std::move(target)},
                      {"remaining_obligations", texts({"rotation_or_identity_evidence"})}};
}

// Unit quaternions q and -q give the same rotation, because q enters the product q v q* twice and
// the signs cancel. They remain different quaternions, so the positive outcome still carries
// quaternions_equal false.
json::Value quaternion_double_cover(const json::Value& request) {
  if (is_true(request, "unit_norm_verified") && is_true(request, "antipodal_verified")) {
    return json::Object{{"status", "SAME_SO3_ROTATION"},
                        {"relation", relation::to_json(RelationKind::ExactUnderAssumptions)},
                        {"quaternions_equal", false}};
  }
  // Both obligations stay listed whichever flag is missing.
  return json::Object{{"status", "QUATERNION_ROTATION_EQUIVALENCE_UNRESOLVED"},
                      {"remaining_obligations", texts({"unit_norm", "antipodal_relation"})},
                      {"equivalence_authorized", false}};
}

// Normalizing divides by the norm, so a norm that may be zero blocks it. When admitted, the result
// is still not declared identical to the input, and a roundoff bound remains to be supplied.
json::Value quaternion_renormalization(const json::Value& request) {
  if (is_true(request, "norm_nonzero")) {
    return json::Object{{"status", "RENORMALIZATION_ADMISSIBLE"},
                        {"relation", relation::to_json(RelationKind::AlgorithmicallyRealizedBy)},
                        {"identity", false},
                        {"error_status", "ROUNDOFF_BOUND_REQUIRED"}};
  }
  return json::Object{
      {"status", "RENORMALIZATION_UNRESOLVED"}, {"reason", "ZERO_NORM_POSSIBLE"}, {"operation_authorized", false}};
}

// The Fourier transform is the Laplace transform read on the imaginary axis, which must lie where
// the integral converges. For t ≥ 0, e^{-t} converges for Re s > -1, which includes the axis;
// e^{t} needs Re s > 1, which does not.
json::Value laplace_fourier_restriction(const json::Value& request) {
  if (is_true(request, "convention_resolved") && is_true(request, "imaginary_axis_in_roc")) {
    return json::Object{{"status", "TRANSFORM_RESTRICTION_APPLICABLE"},
                        {"relation", relation::to_json(RelationKind::ExactUnderAssumptions)}};
  }
  return json::Object{
      {"status", "TRANSFORM_RESTRICTION_UNRESOLVED"},
      {"remaining_obligations", texts({"transform_convention", "imaginary_axis_in_region_of_convergence"})},
      {"rewrite_authorized", false}};
}

// Numeric evidence of preservation outranks an observed drift.
json::Value invariant_status(const json::Value& request) {
  // Stands when the model is conserved and no numeric flag is true. Without model_conserved the
  // numeric flags are not consulted.
  std::string_view status = "MODEL_CONSERVED";
  if (!is_true(request, "model_conserved")) {
    status = "NOT_ESTABLISHED";
  } else if (is_true(request, "numeric_exact")) {
    status = "NUMERICALLY_PRESERVED_EXACTLY";
  } else if (is_true(request, "numeric_bound_verified")) {
    status = "NUMERICALLY_PRESERVED_WITH_BOUND";
  } else if (is_true(request, "drift_observed")) {
    status = "NUMERICAL_DRIFT_OBSERVED";
  }
  return json::Object{{"status", status}};
}

json::Value check_rotation_matrix(const json::Value& request) {
  const bool orthogonal = is_true(request, "orthogonality_verified");
  const bool determinant_one = is_true(request, "determinant_one_verified");
  if (orthogonal && determinant_one) {
    return json::Object{{"status", "SO3_ELIGIBLE"}, {"relation", kRepresentsRotation}};
  }
  // Two fixed places; an obligation already met leaves null in its place.
  json::Array remaining{orthogonal ? json::Value(nullptr) : json::Value("R^T R = I"),
                        determinant_one ? json::Value(nullptr) : json::Value("det R = 1")};
  // With only orthogonality verified the list is [null, "det R = 1"], so readers can rely on
  // position but must accept null entries.
  return json::Object{{"status", "SO3_ELIGIBILITY_UNRESOLVED"},
                      {"remaining_obligations", std::move(remaining)},
                      {"equivalence_authorized", false}};
}

// Only the presence of the four convention members counts, not their values;
// a missing one decides before a gimbal lock is looked at.
json::Value check_euler_convention(const json::Value& request) {
  const std::vector<std::string> missing =
      required_strings(request, {"axis_order", "mode", "handedness", "angle_unit"});
  if (!missing.empty()) {
    json::Array names(missing.begin(), missing.end());
    return json::Object{{"status", "EULER_CONVENTION_UNRESOLVED"},
                        {"missing", std::move(names)},
                        {"equivalence_authorized", false}};
  }
  // In gimbal lock two rotation axes align and different angle triples give one rotation, so even
  // a complete convention does not authorise equivalence.
  if (is_true(request, "gimbal_lock")) {
    return json::Object{
        {"status", "EULER_REPRESENTATION_SINGULAR"}, {"reason", "GIMBAL_LOCK"}, {"equivalence_authorized", false}};
  }
  return json::Object{{"status", "EULER_CONVENTION_RESOLVED"}, {"equivalence_authorized", true}};
}

using Check = json::Value (*)(const json::Value& request);

// A check is reachable only through its row here, and names are compared exactly, case included.
constexpr std::pair<std::string_view, Check> kActions[] = {
    {"FRAME_ADD", &frame_add},
    {"FRAME_TRANSFORM", &frame_transform},
    {"QUATERNION_DOUBLE_COVER", &quaternion_double_cover},
    {"QUATERNION_RENORMALIZATION", &quaternion_renormalization},
    {"LAPLACE_FOURIER_RESTRICTION", &laplace_fourier_restriction},
    {"INVARIANT_STATUS", &invariant_status},
    {"CHECK_ROTATION_MATRIX", &check_rotation_matrix},
    {"CHECK_EULER_CONVENTION", &check_euler_convention},
};

}  // namespace

// An empty string counts as present, and a name given twice is reported twice if missing.
std::vector<std::string> required_strings(const json::Value& request, const std::vector<std::string_view>& names) {
  std::vector<std::string> missing;
  for (std::string_view name : names) {
    const json::Value* member = request.get(name);
    if (!member || !member->is_string()) missing.emplace_back(name);
  }
  return missing;
}

json::Value representation_operation(const json::Value& request) {
  const json::Value* member = request.get("action");
  // An absent action and one that is not a string both become null here, skip the lookup and reach
  // the throw.
  const json::String* action = member ? member->if_string() : nullptr;
  if (action) {
    for (const auto& [name, check] : kActions) {
      if (name == *action) return check(request);
    }
  }
  // An unknown string is appended as sent; with no usable string the message ends at the prefix's
  // colon.
  throw QuorlinError::invalid_semantic_document(std::string(kUnsupportedAction) + (action ? *action : ""));
}

}  // namespace quorlin::representations
