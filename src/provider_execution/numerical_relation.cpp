/*
 * Relates a numerical routine's returned value to the problem it was asked to solve.
 * `numerical_relation` decodes the problem kind and first settles whether a needed callback is
 * absent; if so, `partial_result` answers with the bare facts. Otherwise it builds separate
 * problem, algorithm and result layers, joins them with a relation chain and attaches error
 * evidence and a reference. Both answers end with the same refusals of promotion.
 */
#include "provider_execution/numerical_relation.h"

#include <string_view>
#include <utility>

#include "coverage/coverage_level.h"
#include "operation/kernel_operation.h"
#include "provider_execution/evidence_authority.h"
#include "provider_execution/request.h"
#include "relation/relation.h"

namespace quorlin::provider_execution {

using operation::given_member;
using operation::required;

namespace {

using coverage::CoverageLevel;
using relation::RelationKind;

constexpr std::string_view kCallbackUnresolved = "CALLBACK_RECONSTRUCTION_UNRESOLVED";
constexpr std::string_view kLibraryEstimate = "LIBRARY_RETURNED_ESTIMATE";
constexpr std::string_view kBoundNotAvailable = "BOUND_NOT_AVAILABLE";
// The three ends of the relation chain.
constexpr std::string_view kProblem = "PROBLEM";
constexpr std::string_view kAlgorithm = "ALGORITHM";
constexpr std::string_view kComputedResult = "COMPUTED_RESULT";

// Links are directed, so swapping `from` and `to` changes the statement made.
json::Value link(std::string_view from, RelationKind kind, std::string_view to) {
  return json::Object{{"from", from}, {"kind", relation::to_json(kind)}, {"to", to}};
}

// Neither answer ever promotes the routine's value to an exact or certified one.
void add_no_promotion(json::Object& result) {
  result.insert_or_assign("exact_promotion", false);
  result.insert_or_assign("certified_promotion", false);
}

// The callback the routine evaluates was not given as IR: only the problem,
// the routine and its value can be named.
json::Value partial_result(const json::Value& request) {
  json::Object result;
  result.insert_or_assign("status", coverage::serialize(CoverageLevel::PartialReconstruction));
  // The loop order decides which missing member is reported: without both "problem" and
  // "algorithm", it is "problem".
  for (std::string_view name : {"problem", "algorithm", "returned_approximation"}) {
    result.insert_or_assign(std::string(name), required(request, name, kMissingMember));
  }
  result.insert_or_assign("unresolved", json::Array{json::Object{{"code", kCallbackUnresolved}}});
  add_no_promotion(result);
  return result;
}

// The estimate is copied as given, without a check of its type or sign, and having one never makes
// the evidence certified: an estimate of 1e-9 is labelled LIBRARY_RETURNED_ESTIMATE with that
// value.
json::Value error_evidence(const json::Value* estimate) {
  if (!estimate) return json::Object{{"certified", false}, {"kind", kBoundNotAvailable}};
  return json::Object{{"certified", false}, {"kind", kLibraryEstimate}, {"value", *estimate}};
}

}  // namespace

// For these two kinds a missing callback limits the answer to a partial one. The remaining kinds
// go on to the full answer with or without a callback.
bool requires_callback(NumericalProblemKind kind) {
  return kind == NumericalProblemKind::DefiniteIntegral || kind == NumericalProblemKind::Optimization;
}

json::Value numerical_relation(const json::Value& request) {
  const auto kind = operation::decode<NumericalProblemKind>(required(request, "problem_kind", kMissingMember));
  const json::Value* callback = given_member(request, "callback_ir");
  // Returning here means that "official_reference" is not demanded of a partial request, and that
  // its tolerances and error estimate are not reported.
  if (requires_callback(kind) && !callback) return partial_result(request);
  const json::Value* estimate = given_member(request, "error_estimate");

  // Built in this order, so that of several missing members the first named
  // here is reported.
  json::Object result;
  result.insert_or_assign("status", coverage::serialize(CoverageLevel::FullReconstruction));
  result.insert_or_assign("problem_layer", json::Object{{"kind", json::Codec<NumericalProblemKind>::to_value(kind)},
                                                        {"target", required(request, "problem", kMissingMember)}});
  json::Object algorithm_layer;
  algorithm_layer.insert_or_assign("method", required(request, "algorithm", kMissingMember));
  algorithm_layer.insert_or_assign("callback", operation::copy_or(callback));
  // An absent "tolerances" means none were passed; a null one is kept as given.
  const json::Value* tolerances = request.get("tolerances");
  algorithm_layer.insert_or_assign("tolerances", tolerances ? *tolerances : json::Value(json::Object{}));
  result.insert_or_assign("algorithm_layer", std::move(algorithm_layer));
  result.insert_or_assign("result_layer", required(request, "returned_approximation", kMissingMember));
  // The links do not run head to tail: the problem points to the algorithm, and the computed
  // result points back to the problem as its approximation.
  result.insert_or_assign("relation_chain",
                          json::Array{link(kProblem, RelationKind::AlgorithmicallyRealizedBy, kAlgorithm),
                                      link(kComputedResult, RelationKind::ApproximationOf, kProblem)});
  result.insert_or_assign("error_evidence", error_evidence(estimate));
  add_no_promotion(result);
  // "official_reference" is read last, so it is reported missing only when the other required
  // members are present.
  result.insert_or_assign(
      "evidence", json::Array{json::Object{{"authority", json::Codec<EvidenceAuthority>::to_value(
                                                             EvidenceAuthority::UpstreamReferenceGuarantee)},
                                           {"reference", required(request, "official_reference", kMissingMember)}}});
  // A missing error estimate adds no code here and leaves the status at FullReconstruction; it
  // shows only as BOUND_NOT_AVAILABLE in the error evidence.
  result.insert_or_assign("unresolved", json::Array{});
  return result;
}

}  // namespace quorlin::provider_execution

namespace quorlin::json {

// These texts serve both ways: "problem_kind" is decoded from them, and the full answer writes
// them back as the problem layer's "kind".
EnumSchema<provider_execution::NumericalProblemKind> Codec<provider_execution::NumericalProblemKind>::describe() {
  using K = provider_execution::NumericalProblemKind;
  return {
      {K::LinearSolve, "LINEAR_SOLVE"},
      {K::DefiniteIntegral, "DEFINITE_INTEGRAL"},
      {K::Optimization, "OPTIMIZATION"},
      {K::Interpolation, "INTERPOLATION"},
      {K::SignalTransform, "SIGNAL_TRANSFORM"},
  };
}

}  // namespace quorlin::json
