/*
 * Describes a chunked array operation from one request, and compares two reduction trees. `dask`
 * decodes the operation kind, reads the optional members through helpers that turn unusable values
 * into unknown ones, and builds the mathematical target, the execution description and the list of
 * unresolved codes. That list decides the reconstruction level, while the certificate's status
 * comes from its own test of the same facts. `compare_reduction_trees` stands apart and rests on
 * JSON equality alone. Nothing is kept between calls.
 */
#include "provider_execution/dask.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "coverage/coverage_level.h"
#include "operation/kernel_operation.h"
#include "provider_execution/evidence_authority.h"
#include "provider_execution/request.h"

namespace quorlin::provider_execution {

using operation::required;

namespace {

using coverage::CoverageLevel;

constexpr std::string_view kBackendUnresolved = "DASK_BACKEND_UNRESOLVED";
constexpr std::string_view kDtypeUnresolved = "DASK_DTYPE_UNRESOLVED";
constexpr std::string_view kTreeUnresolved = "DASK_REDUCTION_TREE_UNRESOLVED";
constexpr std::string_view kConditionalDerivation = "CONDITIONAL_DERIVATION_AVAILABLE";
constexpr std::string_view kUnresolved = "UNRESOLVED";
// The published description of the chunked reduction this analysis follows.
constexpr std::string_view kReductionReference =
    "Dask Array API documentation, dask.array.reduction: chunk, combine and aggregate stages with split_every";
constexpr std::string_view kNotEstablished = "NOT_ESTABLISHED";
constexpr std::string_view kFalseOrNotEstablished = "FALSE_OR_NOT_ESTABLISHED";

// The mathematical target of an operation: its IR operation name and the one
// request member it carries over.
struct Target {
  std::string_view op;
  std::string_view member;
};

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a kind is added. The returned views refer to string literals and stay valid for the whole
// program.
Target target_of(DaskOperationKind kind) {
  switch (kind) {
    case DaskOperationKind::Elementwise: return {"Elementwise", "operator"};
    case DaskOperationKind::Sum: return {"FiniteSum", "axis"};
    case DaskOperationKind::Mean: return {"Mean", "axis"};
    case DaskOperationKind::Dot: return {"TensorContraction", "axes"};
  }
  return {"Elementwise", "operator"};  // unreachable: every kind is listed
}

// A JSON integer that is not negative: written without fraction or exponent.
bool is_count(const json::Value& value) {
  return value.is_number() && value.as_number().kind() == json::NumberKind::Unsigned;
}

// "chunk_counts" when it is a list of counts (the empty list included).
const json::Value* known_chunk_counts(const json::Value& request) {
  const json::Value* counts = request.get("chunk_counts");
  if (!counts || !counts->is_array()) return nullptr;
  for (const json::Value& count : counts->as_array()) {
    // One unusable entry makes the whole list unknown: [4, -1] yields null, not a list holding
    // just the 4.
    if (!is_count(count)) return nullptr;
  }
  // An empty list gets here too and is a non-null pointer, so together with a split_every of 2 or
  // more it makes `tree_known` true in `dask`.
  return counts;
}

// Accepts 0 and 1 as well. Those are still written to the answer as given, but `dask` then reports
// the tree as unknown because its fan-in test asks for at least 2.
std::optional<std::uint64_t> known_split_every(const json::Value& request) {
  const json::Value* split_every = request.get("split_every");
  if (!split_every || !is_count(*split_every)) return std::nullopt;
  return split_every->as_number().as_unsigned();
}

// An unknown text becomes JSON null, so "backend" and "dtype" stay present in the answer even when
// nothing usable was given.
json::Value text_or_null(const json::String* text) { return text ? json::Value(*text) : json::Value(); }

json::Value code(std::string_view text) { return json::Object{{"code", text}}; }

}  // namespace

json::Value dask(const json::Value& request) {
  const auto kind = operation::decode<DaskOperationKind>(required(request, "operation_kind", kMissingMember));
  const json::String* backend = operation::string_member(request, "backend");
  const json::String* dtype = operation::string_member(request, "dtype");
  const json::Value* chunk_counts = known_chunk_counts(request);
  const std::optional<std::uint64_t> split_every = known_split_every(request);
  // A combination tree needs the chunks it combines and a fan-in of at least two.
  const bool tree_known = chunk_counts && split_every && *split_every >= 2;
  // Separates the operations that have a combination tree from the elementwise one, which gets
  // neither the stage members nor the tree code below.
  const bool reduction = kind != DaskOperationKind::Elementwise;

  const Target target = target_of(kind);
  json::Object mathematical_target{{"op", target.op},
                                   {std::string(target.member), operation::member_or_null(request, target.member)}};

  json::Object execution{{"backend", text_or_null(backend)}, {"dtype", text_or_null(dtype)}};
  if (reduction) {
    execution.insert_or_assign("op", "ChunkedReduction");
    execution.insert_or_assign("stages", json::Array{"CHUNK", "COMBINE", "AGGREGATE"});
    execution.insert_or_assign("chunk_counts", operation::copy_or(chunk_counts));
    execution.insert_or_assign("split_every", split_every ? json::Value(*split_every) : json::Value());
    execution.insert_or_assign("tree_known", tree_known);
  } else {
    execution.insert_or_assign("op", "DataflowElementwise");
  }

  json::Array unresolved;
  // The codes are added in a fixed order: backend, dtype, tree. A SUM with a backend, chunk counts
  // [4, 4] and split_every 2 but no dtype gets just the dtype code, hence PartialReconstruction
  // and an UNRESOLVED certificate.
  if (!backend) unresolved.push_back(code(kBackendUnresolved));
  if (!dtype) unresolved.push_back(code(kDtypeUnresolved));
  if (reduction && !tree_known) unresolved.push_back(code(kTreeUnresolved));

  // Even the best certificate only says a derivation is available once the
  // backend honours IEEE-754 and the actual tree is checked.
  const bool derivable = reduction && tree_known && backend && dtype;
  // For an elementwise operation `derivable` is false, so its certificate stays UNRESOLVED even
  // when the unresolved list is empty and the overall status is FullReconstruction. The two
  // statuses answer different questions and must not be derived from each other.
  json::Object certificate{
      {"authority", json::Codec<EvidenceAuthority>::to_value(EvidenceAuthority::QuorlinDerivedGuarantee)},
      {"certified", false},
      {"proof_obligations", json::Array{"IEEE754_BACKEND_CONTRACT", "REDUCTION_TREE_VALIDATION"}},
      {"status", derivable ? kConditionalDerivation : kUnresolved},
  };
  json::Object evidence{
      {"authority", json::Codec<EvidenceAuthority>::to_value(EvidenceAuthority::UpstreamReferenceGuarantee)},
      {"claims", json::Array{"chunk/combine/aggregate structure", "axis", "dtype", "keepdims", "split_every"}},
      {"reference", kReductionReference},
  };

  // Must be computed before `unresolved` is moved into the answer below, since it tests whether
  // that list is empty.
  const CoverageLevel level =
      unresolved.empty() ? CoverageLevel::FullReconstruction : CoverageLevel::PartialReconstruction;
  return json::Object{
      {"error_certificate", std::move(certificate)},
      {"evidence", json::Array{std::move(evidence)}},
      {"execution_semantics", std::move(execution)},
      {"mathematical_execution_exact_equivalence", false},
      {"mathematical_target", std::move(mathematical_target)},
      {"status", coverage::serialize(level)},
      {"unresolved", std::move(unresolved)},
  };
}

json::Value compare_reduction_trees(const json::Value& request) {
  const json::Value& left = required(request, "left_tree", kMissingMember);
  const json::Value& right = required(request, "right_tree", kMissingMember);
  // JSON equality: 2 and 2.0 are different trees.
  const bool same = left == right;
  // Even equal trees give NOT_ESTABLISHED rather than a positive answer, as the same order alone
  // does not settle the bits. The mathematical target is a constant here, not something read from
  // the trees.
  return json::Object{
      {"bitwise_equivalent", same ? kNotEstablished : kFalseOrNotEstablished},
      {"exact_promotion", false},
      {"same_execution_order", same},
      {"same_mathematical_target", true},
  };
}

}  // namespace quorlin::provider_execution

namespace quorlin::json {

// These are the texts "operation_kind" is decoded from. A new kind needs a row here and a case in
// `target_of`.
EnumSchema<provider_execution::DaskOperationKind> Codec<provider_execution::DaskOperationKind>::describe() {
  using K = provider_execution::DaskOperationKind;
  return {
      {K::Elementwise, "ELEMENTWISE"},
      {K::Sum, "SUM"},
      {K::Mean, "MEAN"},
      {K::Dot, "DOT"},
  };
}

}  // namespace quorlin::json
