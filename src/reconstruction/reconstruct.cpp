#include "reconstruction/reconstruct.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "json/limits.h"
#include "operation/kernel_operation.h"
#include "structural/isomorphism.h"

namespace quorlin::reconstruction {

using operation::member_or_null;

namespace {

constexpr std::string_view kSchemaVersion = "1.0";

// Unresolved reasons: code, blocking stage and one further member.
constexpr std::string_view kInlineCode = "INLINE_RECONSTRUCTION_UNRESOLVED";
constexpr std::string_view kInlineStage = "INLINE_UNINLINE";
constexpr std::string_view kUnsafeInlineReason = "execution-sensitive temporary graph cannot be inlined safely";
constexpr std::string_view kOversizedInlineReason = "inlined expression exceeds the size limit";
constexpr std::string_view kLoopCode = "LOOP_FOLD_RECONSTRUCTION_UNRESOLVED";
constexpr std::string_view kLoopStage = "LOOP_FOLD";
constexpr const char* kLoopMissing[] = {"identity", "termination", "side-effect freedom"};
constexpr std::string_view kInputCode = "RECONSTRUCTION_INPUT_UNAVAILABLE";
constexpr std::string_view kInputStage = "LANGUAGE_FRONTEND";
constexpr std::string_view kInputMissing = "generated source or independently observed Mathematical IR";
constexpr std::string_view kRelationCode = "RELATION_NOT_ESTABLISHED";
constexpr std::string_view kRelationStage = "EXACT_EGRAPH_OR_RELATION_GRAPH";

// The relation a floating-point loop fold adds to the chain, and the
// obligation it leaves.
constexpr std::string_view kAccumulationOrder = "recorded accumulation order";
constexpr std::string_view kFloatingFoldProvenance = "native-loop-fold:floating-execution";
constexpr std::string_view kFloatingObligation = "FLOATING_REDUCTION_ERROR_BOUND";
constexpr std::string_view kFloatingDomainPrefix = "IEEE754";

constexpr std::string_view kExactEvidence = "EXACT_EGRAPH_OR_CANONICAL";
constexpr std::string_view kRelationEvidence = "RELATION_GRAPH";

using Mapping = std::map<std::string, json::Value>;
using TextSet = std::set<std::string>;

json::Value unresolved_reason(std::string_view code, std::string_view stage, std::string_view member,
                              json::Value value) {
  return json::Object{{"blocking_stage", stage}, {"code", code}, {std::string(member), std::move(value)}};
}

json::Value inline_reason(std::string_view reason) {
  return unresolved_reason(kInlineCode, kInlineStage, "reason", reason);
}

// Inlining of temporaries, bounded as the header states. Each inlined value
// keeps its size, so a use copies it after one comparison instead of a walk.
class Inliner {
 public:
  struct Size {
    std::size_t values = 0;  // JSON values inside, the value itself included
    std::size_t bytes = 0;   // bytes of its texts and member names
    std::size_t depth = 0;   // levels of arrays and objects

    // A container's size after one more element (and its member name).
    void add(const Size& element, std::size_t name_bytes = 0) {
      values += element.values;
      bytes += element.bytes + name_bytes;
      depth = std::max(depth, element.depth + 1);
    }
  };
  struct Inlined {
    json::Value value;
    Size size;
  };

  // Thrown past the limit; caught in reconstruct, never escapes.
  struct LimitExceeded {};

  // Builds the mapping in list order; a later temporary of the same name
  // replaces the entry after seeing the earlier one.
  void add(const TemporaryAssignment& temporary) {
    Inlined inlined = substitute_temporary(temporary.expression);
    mapping_.insert_or_assign(temporary.name, std::move(inlined));
  }

  json::Value candidate(const json::Value& result_expression) {
    return substitute_temporary(result_expression).value;
  }

  Mapping take_mapping() {
    Mapping mapping;
    for (auto& [name, inlined] : mapping_) mapping.emplace(name, std::move(inlined.value));
    return mapping;
  }

 private:
  // Temporary and FreeVariable nodes named in the mapping are replaced by
  // their value, which is not substituted again; other such nodes are copied
  // unvisited. Recursion follows the input's own nesting, never a mapped
  // value's.
  Inlined substitute_temporary(const json::Value& value) {
    if (const json::Array* items = value.if_array()) {
      Inlined out{json::Array{}, {1, 0, 1}};
      spend({1, 0, 1});
      json::Array& array = out.value.as_array();
      array.reserve(items->size());
      for (const json::Value& item : *items) {
        Inlined element = substitute_temporary(item);
        absorb(out, element.size, 0);
        array.push_back(std::move(element.value));
      }
      return out;
    }
    if (const json::Object* object = value.if_object()) {
      const json::String* op = object->find_string("op");
      if (op && (*op == "Temporary" || *op == "FreeVariable")) {
        const json::String* name = object->find_string("name");
        if (name) {
          auto found = mapping_.find(*name);
          if (found != mapping_.end()) return copy(found->second.value, found->second.size);
        }
        return copy(value, measure(value));
      }
      Inlined out{json::Object{}, {1, 0, 1}};
      spend({1, 0, 1});
      json::Object& members = out.value.as_object();
      for (const json::Member& member : *object) {
        Inlined inner = substitute_temporary(member.value);
        spend({0, member.key.size(), 0});
        absorb(out, inner.size, member.key.size());
        members.insert_or_assign(member.key, std::move(inner.value));
      }
      return out;
    }
    return copy(value, measure(value));
  }

  static void absorb(Inlined& container, const Size& element, std::size_t name_bytes) {
    container.size.add(element, name_bytes);
    if (container.size.depth > kMaxInlinedDepth) throw LimitExceeded{};
  }

  Inlined copy(const json::Value& value, const Size& size) {
    spend(size);
    return {value, size};
  }

  // The size of an input part. The input is within the depth policy, so the
  // walk is too.
  static Size measure(const json::Value& value) {
    Size size{1, 0, 0};
    if (const json::String* text = value.if_string()) {
      size.bytes = text->size();
    } else if (const json::Array* items = value.if_array()) {
      size.depth = 1;
      for (const json::Value& item : *items) size.add(measure(item));
    } else if (const json::Object* object = value.if_object()) {
      size.depth = 1;
      for (const json::Member& member : *object) size.add(measure(member.value), member.key.size());
    }
    return size;
  }

  // Checked before anything is built, so a refused request builds nothing
  // past the limits.
  void spend(const Size& size) {
    if (size.values > kMaxInlinedValues - values_ || size.bytes > kMaxInlinedTextBytes - bytes_) {
      throw LimitExceeded{};
    }
    values_ += size.values;
    bytes_ += size.bytes;
  }

  std::map<std::string, Inlined, std::less<>> mapping_;
  std::size_t values_ = 0;
  std::size_t bytes_ = 0;
};

bool any_flag(const ReconstructionSafety& safety) {
  return safety.mutation || safety.aliasing || safety.side_effects || safety.exceptions ||
         safety.evaluation_order_sensitive || safety.unknown_call_effects;
}

bool is_loop(const json::Value& value) {
  const json::Object* object = value.if_object();
  const json::String* op = object ? object->find_string("op") : nullptr;
  return op && *op == "Loop";
}

bool member_is(const json::Value& loop, std::string_view name, bool expected) {
  const json::Value* member = loop.get(name);
  return member && member->is_bool() && member->as_bool() == expected;
}

// A loop folds when its update starts from the operation's identity (the
// integer 0 or 1: a floating 1.0 is not the identity of integer arithmetic
// here), it terminates, and nothing else changes while it runs.
bool loop_folds(const json::Value& loop) {
  const json::String* update = loop.if_object()->find_string("update_op");
  const json::Value* initializer = loop.get("initializer");
  const bool identity = update && initializer &&
                        ((*update == "MULTIPLY" && *initializer == json::Value(1u)) ||
                         (*update == "ADD" && *initializer == json::Value(0u)));
  return identity && member_is(loop, "side_effects", false) && member_is(loop, "interfering_mutation", false) &&
         member_is(loop, "terminates", true);
}

bool floating_execution(const json::Value& loop) {
  if (member_is(loop, "floating_point", true)) return true;
  const json::String* domain = loop.if_object()->find_string("numeric_domain");
  return domain && domain->starts_with(kFloatingDomainPrefix);
}

struct Working {
  TextSet assumptions;
  TextSet obligations;
  std::vector<ReconstructionRelation> chain;
  json::Value reconstruction;
  std::optional<json::Value> algorithm_reconstruction;
};

// Folds the loop into the working values; false when it does not fold.
bool fold_loop(const json::Value& loop, Working& working) {
  if (!loop_folds(loop)) return false;
  const std::string& update = *loop.if_object()->find_string("update_op");
  json::Value bound_index = member_or_null(loop, "loop_variable");
  json::Value index_domain = member_or_null(loop, "index_domain");
  json::Value body = member_or_null(loop, "contribution");
  working.algorithm_reconstruction = json::Object{{"body", body},
                                                  {"bound_index", bound_index},
                                                  {"index_domain", index_domain},
                                                  {"initializer", member_or_null(loop, "initializer")},
                                                  {"op", "Fold"},
                                                  {"operation", update},
                                                  {"ordered", true}};
  working.reconstruction = json::Object{{"body", std::move(body)},
                                        {"bound_index", std::move(bound_index)},
                                        {"index_domain", std::move(index_domain)},
                                        {"op", update == "ADD" ? "FiniteSum" : "FiniteProduct"}};
  if (floating_execution(loop)) {
    // Only the appended relation carries the accumulation-order assumption.
    working.chain.push_back({relation::RelationKind::AlgorithmicallyRealizedBy,
                             {std::string(kAccumulationOrder)},
                             {std::string(kFloatingFoldProvenance)},
                             std::nullopt});
    working.obligations.insert(std::string(kFloatingObligation));
  }
  return true;
}

void project_provider(const ProviderProjection& projection, Working& working) {
  working.reconstruction = projection.mathematical_target;
  working.assumptions.insert(projection.assumptions.begin(), projection.assumptions.end());
  working.obligations.insert(projection.obligations.begin(), projection.obligations.end());
  working.chain.push_back({projection.relation, projection.assumptions, projection.provenance, projection.error_model});
}

// The status the chain, the exactness and the assumptions establish, or none.
std::optional<ReconstructionStatus> relation_status(const std::vector<ReconstructionRelation>& chain, bool exact,
                                                    const TextSet& assumptions) {
  std::set<relation::RelationKind> kinds;
  for (const ReconstructionRelation& link : chain) kinds.insert(link.kind);
  if (kinds.size() >= 2) return ReconstructionStatus::CompositeRelationReconstructed;
  if (kinds.size() == 1 && !relation::is_exact(*kinds.begin())) {
    // The first seven statuses follow the relation kinds by position.
    return static_cast<ReconstructionStatus>(static_cast<int>(*kinds.begin()));
  }
  if (!exact) return std::nullopt;
  return assumptions.empty() ? ReconstructionStatus::Exact : ReconstructionStatus::EquivalentUnderAssumptions;
}

json::Value binder_index_witness(const json::Value& witness) {
  return json::Object{{"binder_mapping", member_or_null(witness, "binder_mapping")},
                      {"blocked_ambiguities", member_or_null(witness, "blocked_reasons")},
                      {"index_mapping", member_or_null(witness, "index_mapping")}};
}

// The members every result copies from the request.
ReconstructionResult copied_members(const ReconstructionRequest& request) {
  ReconstructionResult result;
  result.schema_version = std::string(kSchemaVersion);
  result.status = ReconstructionStatus::CorrectlyUnresolved;
  result.original_theory = request.original_theory;
  result.provider_projection = request.provider_projection;
  result.error = request.error;
  result.range = request.range;
  result.provenance = request.provenance;
  return result;
}

}  // namespace

ReconstructionResult unresolved(const ReconstructionRequest& request, json::Value reason,
                                std::map<std::string, json::Value> temporary_mapping) {
  ReconstructionResult result = copied_members(request);
  result.reconstructed_theory = request.reconstructed_theory;
  result.relation_chain = request.relation_chain;
  result.assumptions = request.assumptions;
  result.proof_obligations = request.proof_obligations;
  result.unresolved_reason = std::move(reason);
  result.temporary_mapping = std::move(temporary_mapping);
  return result;
}

ReconstructionResult reconstruct(const ReconstructionRequest& request) {
  // 1. Gather what the request already knows.
  Working working;
  working.assumptions.insert(request.assumptions.begin(), request.assumptions.end());
  for (const ReconstructionRelation& link : request.relation_chain) {
    working.assumptions.insert(link.assumptions.begin(), link.assumptions.end());
  }
  working.obligations.insert(request.proof_obligations.begin(), request.proof_obligations.end());
  working.chain = request.relation_chain;

  // 2. Inline the temporaries, unless the code around them could make that unsound.
  Mapping mapping;
  std::optional<json::Value> candidate;
  if (!request.temporaries.empty()) {
    if (any_flag(request.safety)) return unresolved(request, inline_reason(kUnsafeInlineReason), {});
    try {
      Inliner inliner;
      for (const TemporaryAssignment& temporary : request.temporaries) inliner.add(temporary);
      if (request.result_expression) candidate = inliner.candidate(*request.result_expression);
      mapping = inliner.take_mapping();
    } catch (const Inliner::LimitExceeded&) {
      return unresolved(request, inline_reason(kOversizedInlineReason), {});
    }
  } else {
    candidate = request.result_expression;
  }

  // 3. Choose the reconstruction: the first source present wins.
  if (request.reconstructed_theory) {
    working.reconstruction = *request.reconstructed_theory;
  } else if (candidate) {
    working.reconstruction = std::move(*candidate);
  } else if (request.algorithm_ir && is_loop(*request.algorithm_ir)) {
    if (!fold_loop(*request.algorithm_ir, working)) {
      json::Array missing(std::begin(kLoopMissing), std::end(kLoopMissing));
      return unresolved(request, unresolved_reason(kLoopCode, kLoopStage, "missing", std::move(missing)),
                        std::move(mapping));
    }
  } else if (request.provider_projection) {
    project_provider(*request.provider_projection, working);
  } else {
    return unresolved(request, unresolved_reason(kInputCode, kInputStage, "missing_capability", kInputMissing),
                      std::move(mapping));
  }

  // 4. Compare, theory on the left. The isomorphism normalizes both sides
  // with the same facts, so its representatives are the quotient normal forms.
  structural::StructuralIsomorphismResult comparison =
      structural::structural_isomorphism(request.original_theory, working.reconstruction, request.structural_facts);
  const bool exact = comparison.left_representative == comparison.right_representative ||
                     (request.exact_egraph_verified && comparison.comparison_may_proceed);
  json::Value witness = structural::to_json(comparison.witness);

  // 5. Assemble.
  std::optional<ReconstructionStatus> status = relation_status(working.chain, exact, working.assumptions);
  ReconstructionResult result = copied_members(request);
  result.reconstructed_theory = std::move(working.reconstruction);
  result.binder_index_witness = binder_index_witness(witness);
  result.structural_witness = std::move(witness);
  result.algorithm_reconstruction = std::move(working.algorithm_reconstruction);
  result.relation_chain = std::move(working.chain);
  result.assumptions.assign(working.assumptions.begin(), working.assumptions.end());
  result.proof_obligations.assign(working.obligations.begin(), working.obligations.end());
  result.temporary_mapping = std::move(mapping);
  if (status) {
    result.status = *status;
    result.evidence.push_back(json::Object{{"kind", exact ? kExactEvidence : kRelationEvidence},
                                           {"structural_witness_proof_authority", false}});
  } else {
    result.unresolved_reason =
        unresolved_reason(kRelationCode, kRelationStage, "structural_isomorphism_is_not_proof", true);
  }
  return result;
}

}  // namespace quorlin::reconstruction
