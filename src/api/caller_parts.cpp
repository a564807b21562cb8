/*
 * Reads the JSON a caller supplies beside a verified pair and merges it into the result.
 * read_caller_parts turns text into a CallerParts record, refusing unknown names and excess depth
 * before the record reader runs. with_caller_parts then applies the parts to a copy in a fixed
 * order: searches that may find a witness, the code's arguments attached to that witness,
 * assumptions, reconstruction, the unresolved reason and last the floating-point error. The order
 * matters because later steps read what earlier ones left in the copy, above all its status,
 * evidence and reconstruction. Any refusal is thrown as an exception, so no half-merged result is
 * returned.
 */
#include "api/caller_parts.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "api/arbitrary_functions.h"
#include "api/binomial_coefficients.h"
#include "canonical/canonical.h"
#include "error/error.h"
#include "json/limits.h"
#include "json/text.h"
#include "rounding_error/rounding_error.h"

namespace quorlin::api {

namespace {

// The members, named once for the record's table and for the check that
// refuses every other name.
constexpr std::string_view kAssumptionsMember = "assumptions";
constexpr std::string_view kReconstructionMember = "reconstruction";
constexpr std::string_view kUnresolvedReasonMember = "unresolved_reason";
constexpr std::string_view kFloatingPointMember = "floating_point";
constexpr std::string_view kArbitraryFunctionsMember = "arbitrary_functions";
constexpr std::string_view kCodeArgumentsMember = "code_arguments";
constexpr std::string_view kFunctionParametersMember = "function_parameters";
constexpr std::string_view kBinomialCoefficientsMember = "binomial_coefficients";
// A member added to the CallerParts schema must be listed here too, or read_caller_parts refuses
// it as an unknown field before the schema is consulted.
constexpr std::string_view kMembers[] = {kAssumptionsMember,        kReconstructionMember,    kUnresolvedReasonMember,
                                         kFloatingPointMember,      kArbitraryFunctionsMember, kFunctionParametersMember,
                                         kCodeArgumentsMember,      kBinomialCoefficientsMember};
constexpr std::string_view kRangesMember = "ranges";
constexpr std::string_view kImplementationMember = "implementation";
constexpr std::string_view kRefusalMember = "refusal";
constexpr std::string_view kLengthsMember = "lengths";
constexpr std::string_view kLengthsNoObject = "floating_point lengths must be an object naming each array's length";

constexpr std::string_view kCallerParts = "caller parts: ";
constexpr std::string_view kNotAnObject = "caller parts must be a JSON object";
constexpr std::string_view kUnknownMember = "unknown field `";
constexpr std::string_view kReconstructionTooDeep = "reconstruction nests deeper than 124 levels";
constexpr std::string_view kReconstructionPresent = "the result already carries a reconstruction";
constexpr std::string_view kErrorPresent = "the result already carries an error record";
constexpr std::string_view kOtherImplementation = "the floating-point implementation is not the result's implementation";
constexpr std::string_view kFloatingReductionObligation = "FLOATING_REDUCTION_ERROR_BOUND";
constexpr std::string_view kCodeArgumentsNoObject = "code_arguments must be an object of the code's parameters";
constexpr std::string_view kNoWitness = "code_arguments given, but the result holds no witness point";
constexpr std::string_view kPointMember = "point";
static_assert(kMaxReconstructionDepth == 124, "the depth named in the failure text");

// Never returns, so code after a call to it may rely on the condition that was checked.
[[noreturn]] void refuse(std::string_view what) {
  std::string text(kCallerParts);
  text += what;
  throw QuorlinError::invalid_semantic_document(std::move(text));
}

// The expression as the code computes it: every member kept but those naming
// where something came from, a literal's text included, no operand
// reordered.
std::string as_computed(const json::Value& ir) {
  // The three normalisations are off because they would give one text to expressions that floating
  // point can tell apart: (a + b) + c and (a + c) + b are equal over the reals but may round
  // differently.
  canonical::CanonicalOptions options;
  options.strip_representation_details = false;
  options.rename_variables = false;
  options.sort_commutative_arguments = false;
  return canonical::canonical_compact_text(ir, options);
}

// The result's error under floating-point parts (see with_caller_parts).
error_semantics::ErrorBound floating_point_error(const VerificationResult& result, const FloatingPointParts& parts) {
  // A missing implementation yields a record saying that no bound is given, not a refusal, so the
  // other parts are still merged.
  if (!result.implementation) {
    return rounding_error::bound_not_given("no floating-point error bound: the result holds no implementation");
  }
  const json::Value& implementation = *result.implementation->ir;
  // Checked before the verdict is looked at, so a differing implementation is refused even where
  // the bound would be withheld anyway.
  if (parts.implementation && as_computed(*parts.implementation) != as_computed(implementation)) {
    refuse(kOtherImplementation);
  }
  std::optional<std::string> withheld = parts.refusal;
  // Replaces the caller's own refusal when both apply. The status is the one after the other parts
  // were merged, so an unresolved_reason given in the same parts also withholds the bound.
  if (result.status != kStatusExactEquality && result.status != kStatusAlgebraicEquality) {
    withheld = "no floating-point error bound: the verdict is " + result.status +
               ", so the code is not shown to compute the formula over the reals "
               "(a bound is given for EXACT_EQUALITY and ALGEBRAIC_EQUALITY)";
  }
  // The obligation is passed on only if the reconstruction names it. with_caller_parts moves a
  // caller's reconstruction into the result before calling this function, so one supplied in the
  // same parts counts.
  std::vector<std::string> discharged;
  if (result.reconstruction) {
    const std::vector<std::string>& named = result.reconstruction->proof_obligations;
    if (std::find(named.begin(), named.end(), kFloatingReductionObligation) != named.end()) {
      discharged.emplace_back(kFloatingReductionObligation);
    }
  }
  rounding_error::ArrayLengths lengths;
  if (parts.lengths) {
    const json::Object* stated = parts.lengths->if_object();
    if (!stated) refuse(kLengthsNoObject);
    for (const json::Member& m : *stated) {
      // Each length must be a JSON string: {"x": "n"} is accepted, while {"x": 3} is refused with
      // the same text as a value that is no object.
      const json::String* name = m.value.if_string();
      if (!name) refuse(kLengthsNoObject);
      lengths.emplace(std::string(m.key.view()), std::string(name->view()));
    }
  }
  try {
    // The caller's copy is preferred when given; after the check above it can differ from the
    // result's only in what as_computed leaves out.
    return rounding_error::bound_rounding_error(parts.implementation ? *parts.implementation : implementation,
                                                parts.ranges, discharged, withheld, rounding_error::RoundingModel(),
                                                lengths);
  } catch (const QuorlinError& error) {
    // Ranges that are no box, in the words of the parts' other refusals.
    refuse(error.payload());
  }
}

}  // namespace

CallerParts read_caller_parts(std::string_view text) {
  json::TextLayout layout;
  // A syntax error passes through as the reader reports it.
  json::Value value = json::parse_with_layout(text, layout);
  const json::Object* object = value.if_object();
  // Text that parses but is no object, such as [], is reported as invalid JSON and not through
  // refuse, so it lacks the "caller parts: " prefix.
  if (!object) throw QuorlinError::invalid_json(JsonError{std::string(kNotAnObject), std::nullopt, std::nullopt});
  for (const json::Member& member : *object) {
    const std::string_view name = member.key.view();
    if (std::find(std::begin(kMembers), std::end(kMembers), name) == std::end(kMembers)) {
      refuse(std::string(kUnknownMember) + std::string(name) + "`");
    }
  }
  // Measured on the parsed value before decoding: a depth of 124 passes and 125 is refused.
  if (const json::Value* reconstruction = object->find(kReconstructionMember);
      reconstruction && json::nesting_depth(*reconstruction) > kMaxReconstructionDepth) {
    refuse(kReconstructionTooDeep);
  }
  json::Decoder decoder(&layout);
  try {
    return json::Codec<CallerParts>::read(value, decoder);
  } catch (const QuorlinError& error) {
    // The record reader's message, with the position of the value it refused.
    try {
      // This call throws the positioned error. The nested try is needed because an exception
      // leaving a handler is not caught by the handlers beside it, and the message must still go
      // through refuse to gain its prefix.
      json::rethrow_with_position(error, decoder);
    } catch (const QuorlinError& positioned) {
      refuse(positioned.payload());
    }
  }
}

// `parts` is taken by value because its members are moved into the copy, while `result` is only
// read and stays unchanged if a part is refused.
VerificationResult with_caller_parts(const VerificationResult& result, CallerParts parts) {
  // Both checks come before the searches, so parts that cannot be merged are refused without
  // running one.
  if (parts.reconstruction && result.reconstruction) refuse(kReconstructionPresent);
  if (const std::optional<std::string> refusal = arbitrary_functions_refusal(result, parts.arbitrary_functions)) {
    refuse(*refusal);
  }
  // The comparison's verdict first, so that a reason given with it lowers
  // what the values found.
  VerificationResult out = with_arbitrary_functions(result, parts.arbitrary_functions, parts.function_parameters);
  // Acts only on a result still as the comparison left it. A witness found above, or the
  // diagnostic added when that search found none, makes this call return its input unchanged.
  if (parts.binomial_coefficients) out = with_binomial_coefficients(std::move(out));
  if (parts.code_arguments) {
    if (!parts.code_arguments->if_object()) refuse(kCodeArgumentsNoObject);
    json::Object* witness = nullptr;
    // The loop runs on to the last record with a "point". The searches append their witness at the
    // end of the evidence, so a witness they just found gets the arguments ahead of an older one.
    for (json::Value& item : out.evidence) {
      json::Object* record = item.if_object();
      if (record && record->contains(kPointMember)) witness = record;
    }
    if (!witness) refuse(kNoWitness);
    witness->insert_or_assign(json::String(kCodeArgumentsMember), std::move(*parts.code_arguments));
  }
  // These follow the assumptions the searches added, in the caller's order.
  out.assumptions.insert(out.assumptions.end(), std::make_move_iterator(parts.assumptions.begin()),
                         std::make_move_iterator(parts.assumptions.end()));
  if (parts.reconstruction) out.reconstruction = std::move(parts.reconstruction);
  // Lowers any verdict, even a divergence found a few lines above; the witness stays in the
  // evidence, and the reason joins the diagnostics.
  if (parts.unresolved_reason) {
    out.status = kStatusUnresolved;
    out.relation = kStatusUnresolved;
    out.diagnostics.push_back(std::move(*parts.unresolved_reason));
  }
  // Comes last because the bound depends on the final status and reconstruction, hence `out` and
  // not `result` is passed.
  if (parts.floating_point) {
    if (out.error) refuse(kErrorPresent);
    out.error = to_json(floating_point_error(out, *parts.floating_point));
  }
  return out;
}

}  // namespace quorlin::api

namespace quorlin::json {

// Only the ranges must be given. Leaving out the implementation means the result's own is bounded,
// and leaving out the lengths means an empty table is passed on.
RecordSchema<api::FloatingPointParts> Codec<api::FloatingPointParts>::describe() {
  using P = api::FloatingPointParts;
  return {"FloatingPointParts", {
      required(api::kRangesMember, &P::ranges),
      optional_omittable(api::kImplementationMember, &P::implementation),
      optional_omittable(api::kRefusalMember, &P::refusal),
      optional_omittable(api::kLengthsMember, &P::lengths),
  }};
}

RecordSchema<api::CallerParts> Codec<api::CallerParts>::describe() {
  using P = api::CallerParts;
  // The omittable members stay unset when absent, which with_caller_parts tests to tell a part not
  // given from one given.
  return {"CallerParts", {
      defaulted(api::kAssumptionsMember, &P::assumptions),
      optional_omittable(api::kReconstructionMember, &P::reconstruction),
      optional_omittable(api::kUnresolvedReasonMember, &P::unresolved_reason),
      optional_omittable(api::kFloatingPointMember, &P::floating_point),
      defaulted(api::kArbitraryFunctionsMember, &P::arbitrary_functions),
      defaulted(api::kFunctionParametersMember, &P::function_parameters),
      optional_omittable(api::kCodeArgumentsMember, &P::code_arguments),
      defaulted(api::kBinomialCoefficientsMember, &P::binomial_coefficients),
  }};
}

}  // namespace quorlin::json
