#include "coverage/alternative_actions.h"

#include <string>
#include <string_view>
#include <utility>

#include "canonical/canonical.h"
#include "coverage/blocker_result.h"
#include "error/error.h"
#include "ir/vocabulary.h"
#include "json/limits.h"
#include "operation/kernel_operation.h"

namespace quorlin::coverage {

using operation::required;

namespace {

constexpr std::string_view kTargetsNotArray = "targets must be an array";

constexpr std::string_view kContainerUnresolved = "CONTAINER_ACCESS_UNRESOLVED";
constexpr std::string_view kExhaustiveProven = "candidate_set_exhaustive_proven";

// The candidate case's condition is written as an "Equal" node with two
// "args", not as the vocabulary's Compare node.
constexpr std::string_view kEqual = "Equal";
constexpr std::string_view kValueIdentity = "ValueIdentity";

// Units a candidate case builds besides its copies of "key", its candidate key
// and its value: the case, condition, args and constant containers (4), the
// two op strings (2 + 5 + 8) and the member names condition, op, args, op,
// value and value (9 + 2 + 4 + 2 + 5 + 5), and the candidate key's string (1).
constexpr std::size_t kCandidateCaseUnits = 4 + 15 + 27 + 1;

// Whether every candidate key is a string that names one of the values.
bool candidates_valid(const json::Array& keys, const json::Object& values) {
  if (keys.empty()) return false;
  for (const json::Value& key : keys) {
    const json::String* name = key.if_string();
    if (!name || !values.contains(*name)) return false;
  }
  return true;
}

// The "Piecewise" choice over the candidate keys, one case per key in order
// (a key listed twice gives two cases). "key" is repeated in every case, so
// the cases are paid for before the first is built.
json::Value candidate_choice(const json::Value& key, const json::Array& keys, const json::Object& values) {
  json::ResultBudget budget(kBudgetOperation);
  budget.spend_repeated(json::result_units(key), keys.size());
  json::Array cases;
  cases.reserve(keys.size());
  for (const json::Value& candidate : keys) {
    const json::String& name = candidate.as_string();
    const json::Value& value = *values.find(name);
    budget.spend(kCandidateCaseUnits + name.size());
    budget.spend_on_copy(value);
    json::Array operands;
    operands.push_back(key);
    operands.push_back(json::Object{{ir::member::op, ir::op::Constant}, {ir::member::value, candidate}});
    json::Object condition;
    condition.insert_or_assign(ir::member::op, kEqual);
    condition.insert_or_assign(ir::member::args, std::move(operands));
    json::Object choice;
    choice.insert_or_assign(ir::member::condition, std::move(condition));
    choice.insert_or_assign(ir::member::value, value);
    cases.push_back(std::move(choice));
  }
  json::Object node;
  node.insert_or_assign(ir::member::op, ir::op::Piecewise);
  node.insert_or_assign(ir::member::cases, std::move(cases));
  return node;
}

// The answer of a finite analysis: full when the caller proved the candidate
// set exhaustive, else partial with `open_code`.
json::Value finite_answer(json::Value node, std::string_view evidence_kind, std::string_view source, bool proven,
                          std::string_view open_code) {
  json::Array evidence;
  evidence.push_back(json::Object{{result_member::kind, evidence_kind},
                                  {result_member::source, source},
                                  {result_member::verified, proven}});
  json::Array open;
  if (!proven) open.push_back(json::Object{{result_member::code, open_code}});
  return blocker_result(std::move(evidence), std::move(node),
                        proven ? CoverageLevel::FullReconstruction : CoverageLevel::PartialReconstruction,
                        std::move(open));
}

// Whether a dispatch target carries what its case needs: a condition, a
// callee (null counts as given) and effects known pure.
bool target_complete(const json::Value& target) {
  const json::Object* members = target.if_object();
  return members && members->contains(ir::member::condition) && members->contains("callee_ir") &&
         operation::is_true(target, "effects_known_pure");
}

}  // namespace

json::Value container_access(const json::Value& request) {
  if (!operation::is_true(request, "effects_known_pure")) {
    return unresolved(kContainerUnresolved, {"pure lookup"});
  }
  if (operation::is_true(request, "key_is_static")) {
    json::Object node;
    node.insert_or_assign(ir::member::op, ir::op::TransparentContainerAccess);
    node.insert_or_assign("container_kind", required(request, "container_kind", kMissingMember));
    node.insert_or_assign("container", required(request, "container", kMissingMember));
    node.insert_or_assign("key", required(request, "key", kMissingMember));
    node.insert_or_assign(ir::member::value, required(request, "value", kMissingMember));
    return full(std::move(node), "native-transparent-container-access");
  }

  const json::Value* keys = request.get("possible_keys");
  const json::Value* values = request.get("possible_values");
  if (!keys || !keys->is_array() || !values || !values->is_object()) {
    return unresolved(kContainerUnresolved, {"static key or finite candidate set", "value alternatives"});
  }
  if (!candidates_valid(keys->as_array(), values->as_object())) {
    return unresolved("CONTAINER_CANDIDATES_INVALID", {"non-empty keys", "value for every key"});
  }
  const json::Value& key = required(request, "key", kMissingMember);
  const bool proven = operation::is_true(request, kExhaustiveProven);
  return finite_answer(candidate_choice(key, keys->as_array(), values->as_object()),
                       proven ? kFormallyDerived : kUserDeclared, "finite-container-key-analysis", proven,
                       "FINITE_KEY_SET_EXHAUSTIVENESS_UNPROVEN");
}

json::Value finite_dispatch(const json::Value& request) {
  const json::Array* targets = required(request, "targets", kMissingMember).if_array();
  if (!targets) throw QuorlinError::invalid_semantic_document(std::string(kTargetsNotArray));
  const bool proven = operation::is_true(request, kExhaustiveProven);

  bool complete = !targets->empty();
  for (const json::Value& target : *targets) complete = complete && target_complete(target);
  if (!complete) {
    return unresolved("DYNAMIC_DISPATCH_UNRESOLVED",
                      {"non-empty targets", "target conditions", "callee IR", "pure effects"});
  }

  json::Array cases;
  cases.reserve(targets->size());
  for (const json::Value& target : *targets) {
    cases.push_back(json::Object{{ir::member::condition, *target.get(ir::member::condition)},
                                 {ir::member::value, *target.get("callee_ir")}});
  }
  json::Object node;
  node.insert_or_assign(ir::member::op, ir::op::PiecewiseDispatch);
  node.insert_or_assign("receiver", operation::member_or_null(request, "receiver"));
  node.insert_or_assign(ir::member::cases, std::move(cases));
  // The dispatch cases come from the analysis itself, whether or not their
  // set was proven exhaustive.
  return finite_answer(std::move(node), kFormallyDerived, "finite-dispatch-analysis", proven,
                       "DISPATCH_EXHAUSTIVENESS_UNPROVEN");
}

json::Value user_declaration(const json::Value& request) {
  const json::Value& declared = required(request, "declared_ir", kMissingMember);
  const json::Value implementation = operation::member_or_null(request, "implementation_ir");
  const json::Value* metadata = request.get("metadata");

  // A canonical-form comparison only: a match is no proof, so the declaration
  // stays unverified whatever it finds.
  const std::string_view status = implementation.is_null()                              ? "NOT_EVALUABLE"
                                  : canonical::semantic_equal(declared, implementation) ? "MATCH"
                                                                                        : "MISMATCH";
  json::Array evidence;
  evidence.push_back(json::Object{{result_member::kind, kUserDeclared},
                                  {"proves_implementation", false},
                                  {result_member::verified, false}});
  json::Object result;
  result.insert_or_assign("auto_verified", false);
  result.insert_or_assign("declared_semantics", declared);
  result.insert_or_assign(result_member::evidence, std::move(evidence));
  result.insert_or_assign("implementation_semantics", implementation);
  result.insert_or_assign("metadata", metadata ? *metadata : json::Object());
  result.insert_or_assign(result_member::status, status);
  result.insert_or_assign("verification_status", "UNRESOLVED");
  return result;
}

json::Value classify_opaque(const json::Value& request) {
  const OpaqueKind kind = operation::decode<OpaqueKind>(required(request, "opaque_kind", kMissingMember));
  // Only a shape transform can leave the values themselves untouched.
  const bool preserved = kind == OpaqueKind::ShapeTransform && operation::is_true(request, "value_preserving_proven");
  const json::Value kind_name = json::Codec<OpaqueKind>::to_value(kind);

  json::Value node;
  json::Array open;
  if (preserved) {
    node =
        json::Object{{ir::member::op, kValueIdentity}, {"shape_transform", required(request, "call", kMissingMember)}};
  } else {
    open.push_back(json::Object{{result_member::code, "OPAQUE_SEMANTICS_REMAIN"}, {result_member::kind, kind_name}});
  }
  json::Object result;
  result.insert_or_assign("opaque_kind", kind_name);
  result.insert_or_assign(result_member::semantic_object, std::move(node));
  result.insert_or_assign(result_member::status, serialize(preserved ? CoverageLevel::FullReconstruction
                                                                     : CoverageLevel::PartialReconstruction));
  result.insert_or_assign(result_member::unresolved, std::move(open));
  result.insert_or_assign("value_semantics_preserved", preserved);
  return result;
}

}  // namespace quorlin::coverage
