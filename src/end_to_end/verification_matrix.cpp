/*
 * Builds the verification matrix of one claim: one row per layer of the route, each with a status,
 * an explanation, a critical flag and the obligations still open. verification_matrix() receives
 * most findings ready-made in MatrixInputs, reads the rest from the output's JSON, and turns each
 * finding into a row through row(). Critical rows decide the claim: all_critical_accepting()
 * passes only if each of them has an accepting status, while the others merely describe. A layer
 * that does not occur on the route is marked NotApplicable, so it does not hold the claim back.
 * theory_expression() and range_status() derive values of the kind the matrix takes as input.
 */
#include "end_to_end/verification_matrix.h"

#include <algorithm>

#include "end_to_end/artifact_records.h"
#include "end_to_end/claim_predicates.h"
#include "json/pointer.h"
#include "legacy_interval/conditions.h"
#include "operation/kernel_operation.h"

namespace quorlin::end_to_end {

namespace {

using legacy_interval::OutputRangeConstraintStatus;

// The fixed explanation sentences of the rows, by the case that selects them.
namespace sentence {
constexpr std::string_view kTheoryMissing = "No theory expression is registered.";
constexpr std::string_view kTheoryRegistered = "An independent theory expression is registered.";
constexpr std::string_view kImplementationExtracted = "The implementation expression was extracted from source.";
constexpr std::string_view kRelationVerified = "Lean kernel verified the theory/implementation relation.";
constexpr std::string_view kRelationUnverified = "The theory/implementation relation is not kernel verified.";
constexpr std::string_view kTransformationRecorded = "The implementation uses an explicit transformation trace.";
constexpr std::string_view kNoTransformation = "No transformation is required.";
constexpr std::string_view kApproximationComposed = "Approximation proof obligations and bounds are composed.";
constexpr std::string_view kNoApproximation = "No approximation operator occurs on this route.";
constexpr std::string_view kRangeUnresolved = "The total true-value enclosure is unresolved.";
constexpr std::string_view kRangeTotal = "The value/error enclosure is total.";
constexpr std::string_view kErrorUnresolved = "At least one critical error source is missing or unresolved.";
constexpr std::string_view kErrorBounded = "Every critical error source is represented and bounded.";
constexpr std::string_view kExecutionExact = "Execution is exact in the audited integer fragment.";
constexpr std::string_view kExecutionEnclosed = "Finite execution bounds and rounding components are enclosed.";
constexpr std::string_view kExecutionUnresolved = "Numeric execution type/range/rounding semantics are unresolved.";
constexpr std::string_view kParallelRecorded = "Parallel execution semantics are recorded.";
constexpr std::string_view kNoParallel = "No parallel execution operator occurs.";
constexpr std::string_view kNoFfi = "No FFI boundary occurs on the project route.";
constexpr std::string_view kFfiPreserving = "Every FFI representation mapping is range preserving.";
constexpr std::string_view kFfiUnresolved = "At least one FFI representation mapping is unresolved.";
constexpr std::string_view kNoSerialization = "No serialization boundary occurs.";
constexpr std::string_view kSerializationPreserving = "Serialization contracts preserve the certified payload value.";
constexpr std::string_view kSerializationUnresolved = "Serialization value preservation is unresolved.";
constexpr std::string_view kNoArtifact = "No artifact is attached.";
constexpr std::string_view kArtifactEnclosed = "Every attached artifact payload is enclosed.";
constexpr std::string_view kArtifactUnresolved = "At least one artifact payload enclosure is unresolved.";
constexpr std::string_view kLeanAccepted = "Lean kernel accepted the generated theory relation.";
constexpr std::string_view kNoLean = "Lean kernel evidence is not available.";
}  // namespace sentence

// One row whose status is a layer status word.
VerificationLayer row(Layer layer, LayerStatus status, std::string_view explanation, bool critical,
                      json::Array assumptions = {}, json::Array obligations = {}) {
  // Inside this body the local hides the function of the same name. evidence_ids is not set, so
  // rows built here keep its default.
  VerificationLayer row;
  row.assumptions = std::move(assumptions);
  row.critical = critical;
  row.explanation = std::string(explanation);
  row.layer = layer;
  row.obligations = std::move(obligations);
  // The status is stored as text, not as the enum, because the parallel row may carry a word taken
  // from the output.
  row.status = std::string(json::enum_name(status));
  return row;
}

// Components are tested first, so a route without approximation is NotApplicable whatever
// approximation_verified says. With components that are verified, a single assumption is enough to
// lower KernelVerified to KernelVerifiedUnderAssumptions.
LayerStatus approximation_status(const NumericFacts& numeric) {
  if (numeric.approximation_components.empty()) return LayerStatus::NotApplicable;
  if (!numeric.approximation_verified) return LayerStatus::Unresolved;
  return numeric.approximation_assumptions.empty() ? LayerStatus::KernelVerified
                                                   : LayerStatus::KernelVerifiedUnderAssumptions;
}

// One unresolved boundary leaves the whole layer open: three boundaries with one in unresolved_ffi
// give Unresolved, with none ReferenceContractVerified.
LayerStatus ffi_status(const MatrixInputs& in) {
  if (in.ffi_boundaries.empty()) return LayerStatus::NotApplicable;
  return in.unresolved_ffi.empty() ? LayerStatus::ReferenceContractVerified : LayerStatus::Unresolved;
}

// True for an empty list as well, so callers must test for the presence of records before reading
// the result as a verification.
bool all_artifacts_verified(const json::Array& records) {
  return std::all_of(records.begin(), records.end(),
                     [](const json::Value& record) { return enclosure_verified(record); });
}

// One "THEORY_EXPRESSION_MISSING" or "IMPLEMENTATION_EXPRESSION_MISSING"
// obligation for each side of the relation the output does not give (absent
// or null), naming the member that would give it.
json::Array missing_sides(const json::Value& theory, const json::Value& output) {
  json::Array missing;
  auto add = [&](ObligationKind kind, std::string_view member) {
    missing.push_back(obligation(kind, ObligationStatus::Unresolved, "member", member));
  };
  if (theory.is_null()) add(ObligationKind::TheoryExpressionMissing, "theory");
  const json::Value* formula = output.get("formula");
  if (!formula || formula->is_null()) add(ObligationKind::ImplementationExpressionMissing, "formula");
  return missing;
}

VerificationLayer parallel_row(const json::Value& output) {
  const json::Value* semantics = json::find_pointer(output, "/implementation/parallel_semantics");
  // Without recorded semantics the row is not critical, so it cannot affect the claim.
  if (!semantics) return row(Layer::Parallel, LayerStatus::NotApplicable, sentence::kNoParallel, false);
  // Recorded parallel semantics without a proof status prove nothing: the
  // row stays open rather than passing as not applicable.
  VerificationLayer parallel = row(Layer::Parallel, LayerStatus::Unresolved, sentence::kParallelRecorded, true);
  const json::Value* proof = json::find_pointer(*semantics, "/proof_status");
  // The text is copied as it stands and not parsed into a LayerStatus. accepting() judges it
  // later, so an unknown word leaves this critical row open just as Unresolved does.
  if (proof && proof->is_string()) parallel.status = proof->as_string().str();
  return parallel;
}

}  // namespace

// Rows that are not critical are passed over, so an unresolved Theory or Lean row does not block
// the claim. An empty list gives true, since no row speaks against it.
bool all_critical_accepting(const std::vector<VerificationLayer>& rows) {
  return std::all_of(rows.begin(), rows.end(),
                     [](const VerificationLayer& row) { return !row.critical || accepting(row.status); });
}

// The residual's theory expression takes precedence over the plain "theory" member. The result
// points into output, so it must not outlive it, and it is null when neither is found.
const json::Value* theory_expression(const json::Value& output) {
  if (const json::Value* residual = json::find_pointer(output, "/residual/theory_expression")) return residual;
  return output.get("theory");
}

// Combines three findings: whether the range is enclosed, whether obligations remain, and whether
// the output constraint is proven. Enclosure is indispensable; the other two only decide between a
// full verdict and one under assumptions. An enclosed range with one open obligation is
// EnclosureVerifiedUnderAssumptions, even on the integer exact route.
LayerStatus range_status(const json::Value& output, bool integer_exact_route) {
  const json::Value* obligations = output.get("range_obligations");
  const json::Value* constraint = output.get("range_constraint_status");
  bool enclosed = range_enclosed(output);
  // An absent member, one that is not an array and an empty array all count as nothing left to
  // prove.
  bool no_obligations = !obligations || !obligations->is_array() || obligations->as_array().empty();
  // A constraint that is absent or not a string puts no condition on the range. A string must
  // parse to Proven; an unknown word parses to an empty optional, which compares unequal, so it
  // counts as not proven.
  bool constraint_proven = !constraint || !constraint->is_string() ||
                           json::parse_enum<OutputRangeConstraintStatus>(constraint->as_string().view()) ==
                               OutputRangeConstraintStatus::Proven;
  if (enclosed && no_obligations && constraint_proven) {
    return integer_exact_route ? LayerStatus::KernelVerified : LayerStatus::EnclosureVerified;
  }
  return enclosed ? LayerStatus::EnclosureVerifiedUnderAssumptions : LayerStatus::Unresolved;
}

std::vector<VerificationLayer> verification_matrix(const MatrixInputs& in) {
  const json::Value& output = in.output;
  std::vector<VerificationLayer> rows;
  // One slot for each enumerator of Layer. The rows are pushed in the order of that enum, so a new
  // layer needs its own push at the matching place.
  rows.reserve(13);

  bool theory_missing = in.theory.is_null();
  rows.push_back(row(Layer::Theory, theory_missing ? LayerStatus::Unresolved : LayerStatus::Registered,
                     theory_missing ? sentence::kTheoryMissing : sentence::kTheoryRegistered, false));
  rows.push_back(row(Layer::Implementation, LayerStatus::Extracted, sentence::kImplementationExtracted, false));
  // A relation with a side missing is verified by nothing Lean said about it:
  // the row stays open and names the missing side.
  json::Array missing = missing_sides(in.theory, output);
  // This reads missing before the next statement moves it away, so the two must stay in this
  // order. If the formula is null, lean is false even when lean_verified is true.
  bool lean = in.numeric.lean_verified && missing.empty();
  rows.push_back(row(Layer::TheoryImplementation, lean ? LayerStatus::KernelVerified : LayerStatus::Unresolved,
                     lean ? sentence::kRelationVerified : sentence::kRelationUnverified, true, {}, std::move(missing)));

  const json::Value* trace = json::find_pointer(output, "/residual/transformation_trace");
  // An empty object counts as no trace; any other value found there counts as recorded. The row is
  // not critical, so this affects only the description.
  bool recorded = trace && !(trace->is_object() && trace->as_object().empty());
  rows.push_back(row(Layer::Transformation, recorded ? LayerStatus::Recorded : LayerStatus::NotApplicable,
                     recorded ? sentence::kTransformationRecorded : sentence::kNoTransformation, false));

  // Tests the same list as approximation_status(), so the sentence about no operator goes with
  // NotApplicable. The row can stay critical in that case because NotApplicable is an accepted
  // status.
  bool approximated = !in.numeric.approximation_components.empty();
  rows.push_back(row(Layer::Approximation, approximation_status(in.numeric),
                     approximated ? sentence::kApproximationComposed : sentence::kNoApproximation, true,
                     in.numeric.approximation_assumptions));

  // The output's own obligations are attached to the row even when the range is enclosed, so a
  // reader can see what an under-assumptions verdict rests on. Anything but an array is replaced
  // by an empty list.
  const json::Value* range_obligations = output.get("range_obligations");
  rows.push_back(
      row(Layer::Range, in.range_status,
          in.range_status == LayerStatus::Unresolved ? sentence::kRangeUnresolved : sentence::kRangeTotal, true, {},
          range_obligations && range_obligations->is_array() ? range_obligations->as_array() : json::Array()));

  // Status and obligations both come from the error analysis; only the sentence is chosen here.
  rows.push_back(
      row(Layer::Error, in.error.error_status,
          in.error.error_status == LayerStatus::Unresolved ? sentence::kErrorUnresolved : sentence::kErrorBounded, true,
          {}, in.error.obligations));

  LayerStatus numeric = in.numeric.numeric_status;
  // The integer route is tested first and so takes its sentence regardless of the status.
  // Otherwise only EnclosureVerified selects the enclosed sentence, and every other status falls
  // to the last one.
  std::string_view numeric_sentence = in.numeric.integer_exact_route              ? sentence::kExecutionExact
                                      : numeric == LayerStatus::EnclosureVerified ? sentence::kExecutionEnclosed
                                                                                  : sentence::kExecutionUnresolved;
  rows.push_back(row(Layer::NumericExecution, numeric, numeric_sentence, true, {}, in.numeric.numeric_obligations));

  rows.push_back(parallel_row(output));

  LayerStatus ffi = ffi_status(in);
  std::string_view ffi_sentence = ffi == LayerStatus::NotApplicable               ? sentence::kNoFfi
                                  : ffi == LayerStatus::ReferenceContractVerified ? sentence::kFfiPreserving
                                                                                  : sentence::kFfiUnresolved;
  // The row is critical only when there are boundaries. Its obligations are built from the
  // unresolved ones alone, not from every boundary.
  rows.push_back(
      row(Layer::Ffi, ffi, ffi_sentence, !in.ffi_boundaries.empty(), {}, ffi_obligations(in.unresolved_ffi)));

  bool artifacts = !in.artifact_records.empty();
  // For no records this is true, which is why each choice below tests artifacts first; testing it
  // first would report a verified artifact where none exists.
  bool artifacts_verified = all_artifacts_verified(in.artifact_records);
  // The Serialization and Artifact rows rest on the same two flags and differ only in the word for
  // success. With two records of which one is enclosed, both rows are Unresolved and critical.
  LayerStatus serialization = !artifacts           ? LayerStatus::NotApplicable
                              : artifacts_verified ? LayerStatus::ReferenceContractVerified
                                                   : LayerStatus::Unresolved;
  std::string_view serialization_sentence = !artifacts           ? sentence::kNoSerialization
                                            : artifacts_verified ? sentence::kSerializationPreserving
                                                                 : sentence::kSerializationUnresolved;
  rows.push_back(row(Layer::Serialization, serialization, serialization_sentence, artifacts, {},
                     serialization_obligations(in.artifact_records)));
  LayerStatus artifact = !artifacts           ? LayerStatus::NotApplicable
                         : artifacts_verified ? LayerStatus::EnclosureVerified
                                              : LayerStatus::Unresolved;
  std::string_view artifact_sentence = !artifacts           ? sentence::kNoArtifact
                                       : artifacts_verified ? sentence::kArtifactEnclosed
                                                            : sentence::kArtifactUnresolved;
  // No obligations are attached here; those derived from the artifact records are on the
  // Serialization row just above.
  rows.push_back(row(Layer::Artifact, artifact, artifact_sentence, artifacts));

  // Asks the output directly and ignores missing sides, so this row can be KernelVerified while
  // TheoryImplementation stays open. Not being critical, it blocks nothing by itself.
  bool lean_kernel = lean_kernel_verified(output);
  rows.push_back(row(Layer::Lean, lean_kernel ? LayerStatus::KernelVerified : LayerStatus::Unresolved,
                     lean_kernel ? sentence::kLeanAccepted : sentence::kNoLean, false));
  return rows;
}

}  // namespace quorlin::end_to_end

namespace quorlin::json {

// These are the member names of a row in JSON. evidence_ids is required, so it belongs to the
// record even though row() does not fill it.
RecordSchema<end_to_end::VerificationLayer> Codec<end_to_end::VerificationLayer>::describe() {
  using V = end_to_end::VerificationLayer;
  return {"VerificationLayer",
          {
              required("assumptions", &V::assumptions),
              required("critical", &V::critical),
              required("evidence_ids", &V::evidence_ids),
              required("explanation", &V::explanation),
              required("layer", &V::layer),
              required("obligations", &V::obligations),
              required("status", &V::status),
          }};
}

}  // namespace quorlin::json
