// Changes of representation: the REPRESENTATION kernel operation through the
// C interface, every action's outcomes with their exact member sets.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "kernel_harness.h"

namespace {

using quorlin::testing::expect_kernel;
using quorlin::testing::KernelCase;
using quorlin::testing::refused;

// Rows with no usable action text compare against this as it stands. Rows with an unknown string
// append that string, so the refusal must end right after the colon.
const std::string kUnsupported = refused("UNSUPPORTED_REPRESENTATION_ACTION:");

// An action's request members followed by more members, if any.
std::string check(std::string_view action, std::string_view members = "") {
  // The action goes between the quotes unescaped, and the members are taken as ready JSON text.
  // The result is a fragment without outer braces: check("FRAME_ADD") gives "action":"FRAME_ADD"
  // and nothing more.
  std::string text = R"("action":")" + std::string(action) + "\"";
  // The comma is written only when members follow, since a trailing one would make the request
  // invalid JSON.
  if (!members.empty()) text += "," + std::string(members);
  return text;
}

// Each case lists the request members, the expected result and the expected error, in that order.
// In the tables below exactly one of the last two is empty, so an outcome such as FRAME_MISMATCH
// is an answered result, not a refusal.
void expect_representation(const std::vector<KernelCase>& cases) {
  for (const KernelCase& c : cases) expect_kernel("D", "REPRESENTATION", c);
}

// A missing action, a number, null and an empty string all end in the same bare refusal. Any other
// string is echoed exactly after the colon. Actions match case and spacing exactly: the trailing
// space in "FRAME_ADD " makes it unknown and is kept in the message.
TEST(Representation, UnknownOrMissingActionsAreRefused) {
  expect_representation({
      {"", "", kUnsupported},
      {R"("action":5)", "", kUnsupported},
      {R"("action":null)", "", kUnsupported},
      {check("frame_add"), "", kUnsupported + "frame_add"},
      {check("FRAME_ADD "), "", kUnsupported + "FRAME_ADD "},
      {check(""), "", kUnsupported},
  });
}

// Frames are compatible only when both are strings and equal character by character, so "world"
// and "World" differ. Two empty strings do match, but two nulls or two missing frames do not:
// absence on both sides is not agreement.
TEST(Representation, FrameAdd) {
  // This text stops right after the right_frame key, so that each row can add either a quoted name
  // or null before the status.
  const std::string mismatch = R"({"left_frame":"world","operation_authorized":false,"right_frame":)";
  expect_representation({
      {check("FRAME_ADD", R"("left_frame":"world","right_frame":"world")"),
       R"({"frame":"world","status":"FRAME_COMPATIBLE"})", ""},
      {check("FRAME_ADD", R"("left_frame":"","right_frame":"")"), R"({"frame":"","status":"FRAME_COMPATIBLE"})",
       ""},
      {check("FRAME_ADD", R"("left_frame":"world","right_frame":"World")"),
       mismatch + R"("World","status":"FRAME_MISMATCH"})", ""},
      {check("FRAME_ADD", R"("left_frame":"world")"), mismatch + R"(null,"status":"FRAME_MISMATCH"})", ""},
      // A frame that is no string counts as missing and is echoed as null.
      {check("FRAME_ADD", R"("left_frame":"world","right_frame":7)"),
       mismatch + R"(null,"status":"FRAME_MISMATCH"})", ""},
      {check("FRAME_ADD", R"("left_frame":null,"right_frame":null)"),
       R"({"left_frame":null,"operation_authorized":false,"right_frame":null,"status":"FRAME_MISMATCH"})", ""},
      {check("FRAME_ADD"),
       R"({"left_frame":null,"operation_authorized":false,"right_frame":null,"status":"FRAME_MISMATCH"})", ""},
  });
}

// There are two ways to authorization: both names are the same string, which needs no evidence, or
// the names differ and rotation_verified is the JSON value true. The string "true" and the number
// 1 do not count, and evidence cannot stand in for a missing frame.
TEST(Representation, FrameTransform) {
  // Takes bare names and adds the quotes itself, because an authorized transform has a string on
  // both sides.
  auto authorized = [](std::string_view source, std::string_view target) {
    return R"({"relation":"EXACT_UNDER_ASSUMPTIONS","source_frame":")" + std::string(source) +
           R"(","status":"FRAME_TRANSFORM_AUTHORIZED","target_frame":")" + std::string(target) + "\"}";
  };
  // Unlike the helper above, this takes JSON text, so callers quote names themselves and can pass
  // null: "body" in quotes with null ends in "target_frame":null.
  auto unresolved = [](std::string_view source, std::string_view target) {
    return R"({"remaining_obligations":["rotation_or_identity_evidence"],"source_frame":)" + std::string(source) +
           R"(,"status":"FRAME_TRANSFORM_UNRESOLVED","target_frame":)" + std::string(target) + "}";
  };
  expect_representation({
      {check("FRAME_TRANSFORM", R"("source_frame":"body","target_frame":"world","rotation_verified":true)"),
       authorized("body", "world"), ""},
      {check("FRAME_TRANSFORM", R"("source_frame":"world","target_frame":"world")"), authorized("world", "world"),
       ""},
      {check("FRAME_TRANSFORM", R"("source_frame":"body","target_frame":"world","rotation_verified":false)"),
       unresolved(R"("body")", R"("world")"), ""},
      {check("FRAME_TRANSFORM", R"("source_frame":"body","target_frame":"world","rotation_verified":"true")"),
       unresolved(R"("body")", R"("world")"), ""},
      {check("FRAME_TRANSFORM", R"("source_frame":"body","target_frame":"world","rotation_verified":1)"),
       unresolved(R"("body")", R"("world")"), ""},
      {check("FRAME_TRANSFORM", R"("source_frame":"body","rotation_verified":true)"),
       unresolved(R"("body")", "null"), ""},
      {check("FRAME_TRANSFORM", R"("source_frame":"World","target_frame":"world")"),
       unresolved(R"("World")", R"("world")"), ""},
      {check("FRAME_TRANSFORM"), unresolved("null", "null"), ""},
  });
}

// The double cover needs both flags to be true, and even then reports quaternions_equal as false:
// q and -q are different quaternions for one rotation. Renormalization divides by the norm, so it
// needs norm_nonzero to be true; false, null and a missing flag end alike. When admissible it is
// still no identity, and a roundoff bound remains required.
TEST(Representation, Quaternions) {
  const std::string unresolved =
      R"({"equivalence_authorized":false,"remaining_obligations":["unit_norm","antipodal_relation"],)"
      R"("status":"QUATERNION_ROTATION_EQUIVALENCE_UNRESOLVED"})";
  const std::string not_renormalized =
      R"({"operation_authorized":false,"reason":"ZERO_NORM_POSSIBLE","status":"RENORMALIZATION_UNRESOLVED"})";
  expect_representation({
      {check("QUATERNION_DOUBLE_COVER", R"("unit_norm_verified":true,"antipodal_verified":true)"),
       R"({"quaternions_equal":false,"relation":"EXACT_UNDER_ASSUMPTIONS","status":"SAME_SO3_ROTATION"})", ""},
      // Both obligations stay listed whichever is missing.
      {check("QUATERNION_DOUBLE_COVER", R"("unit_norm_verified":true)"), unresolved, ""},
      {check("QUATERNION_DOUBLE_COVER", R"("antipodal_verified":true)"), unresolved, ""},
      {check("QUATERNION_DOUBLE_COVER", R"("unit_norm_verified":true,"antipodal_verified":"true")"), unresolved,
       ""},
      {check("QUATERNION_DOUBLE_COVER"), unresolved, ""},
      {check("QUATERNION_RENORMALIZATION", R"("norm_nonzero":true)"),
       R"({"error_status":"ROUNDOFF_BOUND_REQUIRED","identity":false,"relation":"ALGORITHMICALLY_REALIZED_BY",)"
       R"("status":"RENORMALIZATION_ADMISSIBLE"})",
       ""},
      {check("QUATERNION_RENORMALIZATION", R"("norm_nonzero":false)"), not_renormalized, ""},
      {check("QUATERNION_RENORMALIZATION", R"("norm_nonzero":null)"), not_renormalized, ""},
      {check("QUATERNION_RENORMALIZATION"), not_renormalized, ""},
  });
}

// The Fourier transform is the Laplace transform on the imaginary axis, which makes sense only if
// that axis lies in the region of convergence and both transforms follow a settled convention.
// Either flag alone leaves the rewrite unauthorized.
TEST(Representation, LaplaceFourierRestriction) {
  // The list is fixed: both obligations appear even when one flag was given as true.
  const std::string unresolved =
      R"({"remaining_obligations":["transform_convention","imaginary_axis_in_region_of_convergence"],)"
      R"("rewrite_authorized":false,"status":"TRANSFORM_RESTRICTION_UNRESOLVED"})";
  expect_representation({
      {check("LAPLACE_FOURIER_RESTRICTION", R"("convention_resolved":true,"imaginary_axis_in_roc":true)"),
       R"({"relation":"EXACT_UNDER_ASSUMPTIONS","status":"TRANSFORM_RESTRICTION_APPLICABLE"})", ""},
      {check("LAPLACE_FOURIER_RESTRICTION", R"("convention_resolved":true)"), unresolved, ""},
      {check("LAPLACE_FOURIER_RESTRICTION", R"("imaginary_axis_in_roc":true)"), unresolved, ""},
      {check("LAPLACE_FOURIER_RESTRICTION"), unresolved, ""},
  });
}

// model_conserved must be true before any numeric flag counts; without it, three true numeric
// flags still give NOT_ESTABLISHED. After that the first true flag decides, in the order
// numeric_exact, numeric_bound_verified, drift_observed. So a verified bound together with
// observed drift gives NUMERICALLY_PRESERVED_WITH_BOUND, and drift_observed given as 1 is ignored,
// leaving MODEL_CONSERVED.
TEST(Representation, InvariantStatus) {
  auto status = [](std::string_view word) { return R"({"status":")" + std::string(word) + "\"}"; };
  expect_representation({
      {check("INVARIANT_STATUS"), status("NOT_ESTABLISHED"), ""},
      {check("INVARIANT_STATUS", R"("numeric_exact":true,"numeric_bound_verified":true,"drift_observed":true)"),
       status("NOT_ESTABLISHED"), ""},
      {check("INVARIANT_STATUS", R"("model_conserved":"true","numeric_exact":true)"), status("NOT_ESTABLISHED"),
       ""},
      {check("INVARIANT_STATUS", R"("model_conserved":true)"), status("MODEL_CONSERVED"), ""},
      {check("INVARIANT_STATUS", R"("model_conserved":true,"numeric_exact":true,"drift_observed":true)"),
       status("NUMERICALLY_PRESERVED_EXACTLY"), ""},
      {check("INVARIANT_STATUS",
             R"("model_conserved":true,"drift_observed":true,"numeric_bound_verified":true)"),
       status("NUMERICALLY_PRESERVED_WITH_BOUND"), ""},
      {check("INVARIANT_STATUS",
             R"("model_conserved":true,"numeric_exact":true,"numeric_bound_verified":true)"),
       status("NUMERICALLY_PRESERVED_EXACTLY"), ""},
      {check("INVARIANT_STATUS", R"("model_conserved":true,"drift_observed":true)"),
       status("NUMERICAL_DRIFT_OBSERVED"), ""},
      {check("INVARIANT_STATUS", R"("model_conserved":true,"drift_observed":1)"), status("MODEL_CONSERVED"), ""},
  });
}

TEST(Representation, RotationMatrix) {
  // The obligations are positional: orthogonality first, determinant second. A verified one
  // becomes null instead of being dropped, so the array keeps two entries. Both arguments are JSON
  // text, either a quoted obligation or null.
  auto unresolved = [](std::string_view first, std::string_view second) {
    return R"({"equivalence_authorized":false,"remaining_obligations":[)" + std::string(first) + "," +
           std::string(second) + R"(],"status":"SO3_ELIGIBILITY_UNRESOLVED"})";
  };
  expect_representation({
      {check("CHECK_ROTATION_MATRIX", R"("orthogonality_verified":true,"determinant_one_verified":true)"),
       R"({"relation":"REPRESENTS_ROTATION","status":"SO3_ELIGIBLE"})", ""},
      {check("CHECK_ROTATION_MATRIX", R"("orthogonality_verified":true)"), unresolved("null", R"("det R = 1")"),
       ""},
      {check("CHECK_ROTATION_MATRIX", R"("determinant_one_verified":true)"),
       unresolved(R"("R^T R = I")", "null"), ""},
      {check("CHECK_ROTATION_MATRIX"), unresolved(R"("R^T R = I")", R"("det R = 1")"), ""},
      {check("CHECK_ROTATION_MATRIX", R"("orthogonality_verified":"yes","determinant_one_verified":false)"),
       unresolved(R"("R^T R = I")", R"("det R = 1")"), ""},
  });
}

// The four convention members only have to be strings; their content is not judged, so four empty
// strings resolve. A number or null counts as missing. Gimbal lock matters only once all four are
// present, and only as the JSON value true.
TEST(Representation, EulerConvention) {
  const std::string all = R"("axis_order":"ZYX","mode":"intrinsic","handedness":"right","angle_unit":"rad")";
  const std::string resolved = R"({"equivalence_authorized":true,"status":"EULER_CONVENTION_RESOLVED"})";
  // Takes the names already quoted and separated by commas, in the fixed order axis_order, mode,
  // handedness, angle_unit, whatever order the request used. With only angle_unit usable, the
  // other three are listed in that order.
  auto missing = [](std::string_view names) {
    return R"({"equivalence_authorized":false,"missing":[)" + std::string(names) +
           R"(],"status":"EULER_CONVENTION_UNRESOLVED"})";
  };
  expect_representation({
      {check("CHECK_EULER_CONVENTION", all), resolved, ""},
      {check("CHECK_EULER_CONVENTION", all + R"(,"gimbal_lock":false)"), resolved, ""},
      {check("CHECK_EULER_CONVENTION", all + R"(,"gimbal_lock":"true")"), resolved, ""},
      {check("CHECK_EULER_CONVENTION", all + R"(,"gimbal_lock":true)"),
       R"({"equivalence_authorized":false,"reason":"GIMBAL_LOCK","status":"EULER_REPRESENTATION_SINGULAR"})", ""},
      // A missing member decides before the gimbal lock is looked at.
      {check("CHECK_EULER_CONVENTION",
             R"("axis_order":"ZYX","mode":"intrinsic","handedness":"right","gimbal_lock":true)"),
       missing(R"("angle_unit")"), ""},
      {check("CHECK_EULER_CONVENTION", R"("axis_order":"","mode":"","handedness":"","angle_unit":"")"), resolved,
       ""},
      {check("CHECK_EULER_CONVENTION", R"("angle_unit":"deg","mode":1,"handedness":null)"),
       missing(R"("axis_order","mode","handedness")"), ""},
      {check("CHECK_EULER_CONVENTION"), missing(R"("axis_order","mode","handedness","angle_unit")"), ""},
  });
}

}  // namespace
