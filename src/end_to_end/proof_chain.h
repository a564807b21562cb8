// The proof chain of an end-to-end claim: the route of one output laid out as
// a path of nodes, each step a link justified by one row of the verification
// matrix, backed by the evidence of the output's interval propagation and of
// its Lean check.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "end_to_end/verification_matrix.h"
#include "json/record.h"
#include "json/value.h"

namespace quorlin::end_to_end {

// The nodes of the route, in chain order; the last two only when the output
// is written to an artifact.
enum class ProofChainNodeKind {
  TheoryExpression,
  ImplementationExpression,
  ApproximationErrorBound,
  NumericErrorComponents,
  TotalErrorBound,
  ValueInterval,
  TrueValueEnclosure,
  SerializationBoundary,
  ArtifactEnclosure,
};

// Complete when every critical row of the matrix is accepting.
enum class ProofChainStatus {
  Complete,
  Partial,
};

struct ProofChainNode {
  ProofChainNodeKind kind = ProofChainNodeKind::TheoryExpression;
  ProofChainNodeKind node_id = ProofChainNodeKind::TheoryExpression;  // the kind again
};

// One step between consecutive nodes, taking its status and assumptions from
// the row of its layer ("UNRESOLVED" and [] without one).
struct ProofChainLink {
  json::Array assumptions;
  std::optional<std::string> lean_theorem;        // the theorem the pair of kinds cites
  std::optional<std::string> reference_contract;  // none on every link
  std::string rule;                               // "compose_{source}_to_{target}"
  ProofChainNodeKind source = ProofChainNodeKind::TheoryExpression;
  std::string status;
  ProofChainNodeKind target = ProofChainNodeKind::TheoryExpression;
};

// One piece of evidence: an element of the output's interval-propagation
// evidence, its members copied as given, or the Lean record.
struct ProofChainEvidence {
  json::Value assumptions;
  json::Value evidence_id;
  json::Value kind;
  json::Value lean_theorem;
  bool proof_authority = false;
  json::Value provenance;
  std::optional<std::string> reference_contract;  // always none
  json::Value source_id;
  json::Value status;
};

struct ProofChain {
  std::string chain_id;  // "e2e-chain:" and 16 hexadecimal digits of [nodes, edges]
  std::vector<ProofChainLink> edges;
  std::vector<ProofChainEvidence> evidence;
  std::vector<ProofChainNode> nodes;
  ProofChainStatus status = ProofChainStatus::Partial;
};

// The chain of `output` from the claim's matrix rows; nine nodes instead of
// seven when the output has artifact records.
ProofChain proof_chain(const json::Value& output, const std::vector<VerificationLayer>& rows, bool artifacts);

}  // namespace quorlin::end_to_end

namespace quorlin::json {

template <>
struct Codec<end_to_end::ProofChainNodeKind> : EnumCodec<end_to_end::ProofChainNodeKind> {
  static EnumSchema<end_to_end::ProofChainNodeKind> describe();
};

template <>
struct Codec<end_to_end::ProofChainStatus> : EnumCodec<end_to_end::ProofChainStatus> {
  static EnumSchema<end_to_end::ProofChainStatus> describe();
};

template <>
struct Codec<end_to_end::ProofChainNode> : RecordCodec<end_to_end::ProofChainNode> {
  static RecordSchema<end_to_end::ProofChainNode> describe();
};

template <>
struct Codec<end_to_end::ProofChainLink> : RecordCodec<end_to_end::ProofChainLink> {
  static RecordSchema<end_to_end::ProofChainLink> describe();
};

template <>
struct Codec<end_to_end::ProofChainEvidence> : RecordCodec<end_to_end::ProofChainEvidence> {
  static RecordSchema<end_to_end::ProofChainEvidence> describe();
};

template <>
struct Codec<end_to_end::ProofChain> : RecordCodec<end_to_end::ProofChain> {
  static RecordSchema<end_to_end::ProofChain> describe();
};

}  // namespace quorlin::json
