#include "api/caller_parts.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "error/error.h"
#include "json/limits.h"
#include "json/text.h"

namespace quorlin::api {

namespace {

// The members, named once for the record's table and for the check that
// refuses every other name.
constexpr std::string_view kAssumptionsMember = "assumptions";
constexpr std::string_view kReconstructionMember = "reconstruction";
constexpr std::string_view kUnresolvedReasonMember = "unresolved_reason";
constexpr std::string_view kMembers[] = {kAssumptionsMember, kReconstructionMember, kUnresolvedReasonMember};

constexpr std::string_view kCallerParts = "caller parts: ";
constexpr std::string_view kNotAnObject = "caller parts must be a JSON object";
constexpr std::string_view kUnknownMember = "unknown field `";
constexpr std::string_view kReconstructionTooDeep = "reconstruction nests deeper than 124 levels";
constexpr std::string_view kReconstructionPresent = "the result already carries a reconstruction";
static_assert(kMaxReconstructionDepth == 124, "the depth named in the failure text");

[[noreturn]] void refuse(std::string_view what) {
  std::string text(kCallerParts);
  text += what;
  throw QuorlinError::invalid_semantic_document(std::move(text));
}

}  // namespace

CallerParts read_caller_parts(std::string_view text) {
  json::TextLayout layout;
  // A syntax error passes through as the reader reports it.
  json::Value value = json::parse_with_layout(text, layout);
  const json::Object* object = value.if_object();
  if (!object) throw QuorlinError::invalid_json(JsonError{std::string(kNotAnObject), std::nullopt, std::nullopt});
  for (const json::Member& member : *object) {
    const std::string_view name = member.key.view();
    if (std::find(std::begin(kMembers), std::end(kMembers), name) == std::end(kMembers)) {
      refuse(std::string(kUnknownMember) + std::string(name) + "`");
    }
  }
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
      json::rethrow_with_position(error, decoder);
    } catch (const QuorlinError& positioned) {
      refuse(positioned.payload());
    }
  }
}

VerificationResult with_caller_parts(const VerificationResult& result, CallerParts parts) {
  if (parts.reconstruction && result.reconstruction) refuse(kReconstructionPresent);
  VerificationResult out = result;
  out.assumptions.insert(out.assumptions.end(), std::make_move_iterator(parts.assumptions.begin()),
                         std::make_move_iterator(parts.assumptions.end()));
  if (parts.reconstruction) out.reconstruction = std::move(parts.reconstruction);
  if (parts.unresolved_reason) {
    out.status = kStatusUnresolved;
    out.relation = kStatusUnresolved;
    out.diagnostics.push_back(std::move(*parts.unresolved_reason));
  }
  return out;
}

}  // namespace quorlin::api

namespace quorlin::json {

RecordSchema<api::CallerParts> Codec<api::CallerParts>::describe() {
  using P = api::CallerParts;
  return {"CallerParts", {
      defaulted(api::kAssumptionsMember, &P::assumptions),
      optional_omittable(api::kReconstructionMember, &P::reconstruction),
      optional_omittable(api::kUnresolvedReasonMember, &P::unresolved_reason),
  }};
}

}  // namespace quorlin::json
