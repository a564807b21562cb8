/*
 * Resolves a caller's approximation proof against its family record and reports which claims
 * stand. The request is first checked for its action, its two records, misuse on extrapolation and
 * matching convergence orders. Each listed assumption is then discharged by the context, which
 * yields the annotated list, the remaining obligations and one flag telling whether all were
 * proven. That flag and the request's "kernel_checked" decide the wording of the proof and
 * convergence statuses, so the statuses can be settled only after the assumptions have been
 * walked. Claims that contradict each other are refused rather than downgraded.
 */
#include "approximation/approximation_proof.h"

#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "error/error.h"
#include "json/limits.h"
#include "operation/kernel_operation.h"

namespace quorlin::approximation {

using operation::refuse;
using operation::string_member_or;

namespace {

constexpr std::string_view kOperation = "approximation proof";

constexpr std::string_view kUnsupportedAction = "UNSUPPORTED_APPROXIMATION_PROOF_ACTION";
constexpr std::string_view kNotFound = "APPROXIMATION_PROOF_NOT_FOUND: ";
constexpr std::string_view kExtrapolation = "INTERPOLATION_PROOF_APPLIED_TO_EXTRAPOLATION: ";
constexpr std::string_view kOrderMismatch = "REFERENCE_FORMAL_ORDER_MISMATCH: ";
constexpr std::string_view kWithoutTheorem = "KERNEL_PROOF_WITHOUT_THEOREM: ";
constexpr std::string_view kAssumptionNotObject = "APPROXIMATION_ASSUMPTION_NOT_OBJECT: ";

// Serves two ways: as a proof's own status it skips the comparison of orders, and it is the status
// given to any proof whose request is not kernel-checked.
constexpr std::string_view kReferenceTheoremOnly = "REFERENCE_THEOREM_ONLY";
constexpr std::string_view kOrderMetadata = "REFERENCE_CONVERGENCE_METADATA";
constexpr std::string_view kOrderConfirmed = "REFERENCE_ORDER_CONFIRMED_BY_FORMAL_PROOF";
constexpr std::string_view kKernelVerifiedPrefix = "KERNEL_VERIFIED";
constexpr std::string_view kUnderAssumptionsSuffix = "_UNDER_ASSUMPTIONS";
constexpr std::string_view kConvergenceNotProven = "CONVERGENCE_NOT_PROVEN";

// Of these four words only this one leaves the proof unconditional, and only the unresolved one
// creates an obligation.
constexpr std::string_view kProven = "ASSUMPTION_PROVEN";
constexpr std::string_view kProvided = "ASSUMPTION_PROVIDED";
constexpr std::string_view kReferenceContract = "ASSUMPTION_REFERENCE_CONTRACT";
constexpr std::string_view kUnresolved = "ASSUMPTION_UNRESOLVED";

bool string_is(const json::Value& record, std::string_view name, std::string_view expected) {
  const json::String* text = operation::string_member(record, name);
  return text && *text == expected;
}

// The string elements of the context's list `name`; other elements are ignored.
std::set<std::string, std::less<>> string_set(const json::Value& context, std::string_view name) {
  // A missing list, or a member that is not an array, gives an empty set, so the rule that
  // consults it does not match. Duplicates collapse.
  std::set<std::string, std::less<>> strings;
  if (const json::Value* list = context.get(name); list && list->is_array()) {
    for (const json::Value& element : list->as_array()) {
      if (const json::String* text = element.if_string()) strings.insert(*text);
    }
  }
  return strings;
}

// Integers are decided by their kind alone. Zero passes, as does a double -0.0, which compares
// equal to zero.
bool is_nonnegative(const json::Number& h) {
  switch (h.kind()) {
    case json::NumberKind::Unsigned: return true;
    case json::NumberKind::Negative: return false;
    case json::NumberKind::Double: return h.as_double_exact() >= 0.0;
  }
  return false;
}

// The unsigned kind includes zero, so here its value has to be read: 0 and 0.0 fail although both
// pass is_nonnegative.
bool is_positive(const json::Number& h) {
  switch (h.kind()) {
    case json::NumberKind::Unsigned: return h.as_unsigned() > 0;
    case json::NumberKind::Negative: return false;
    case json::NumberKind::Double: return h.as_double_exact() > 0.0;
  }
  return false;
}

json::Value evidence_of_kind(std::string_view kind) { return json::Object{{"kind", kind}}; }

// The status an unresolved assumption's obligation carries, by its kind.
std::string_view obligation_status(std::string_view kind) {
  if (kind == "SMOOTHNESS_BOUND" || kind == "TAYLOR_REMAINDER" || kind == "INTERPOLATION_REMAINDER" ||
      kind == "LOCAL_QUADRATURE_BOUND") {
    return "SMOOTHNESS_BOUND_UNRESOLVED";
  }
  if (kind == "DOMAIN_CONDITION") return "DOMAIN_CONDITION_UNRESOLVED";
  // Reached by any other kind, including one that is missing or unknown, so every unresolved
  // assumption gets some obligation status.
  return "PROOF_OBLIGATION_REMAINING";
}

std::string_view json_kind_name(const json::Value& value) {
  switch (value.kind()) {
    case json::Kind::Null: return "null";
    case json::Kind::Boolean: return "boolean";
    case json::Kind::Number: return "number";
    case json::Kind::String: return "string";
    case json::Kind::Array: return "array";
    case json::Kind::Object: return "object";
  }
  return "value";
}

// Whether the orders agree: both absent (or null), or equal JSON values with
// integers and doubles kept apart, so 2 and 2.0 differ.
bool orders_agree(const json::Value& proof, const json::Value& family) {
  return operation::member_or_null(proof, "convergence_order") ==
         operation::member_or_null(family, "convergence_order");
}

// A kernel-checked word (any word that begins with "KERNEL_VERIFIED") is
// unconditional exactly when every assumption is proven (provided or
// contract-covered ones are not proofs): an "under assumptions" word loses
// that qualifier once all are proven, and an unconditional one gains it while
// any is not. Other words pass unchanged.
std::string qualified_by_assumptions(std::string status, bool all_proven) {
  if (!status.starts_with(kKernelVerifiedPrefix)) return status;
  // Taken before the text changes, so at most one of the two edits below applies. With all proven,
  // "KERNEL_VERIFIED_UNDER_ASSUMPTIONS" is cut from 33 characters to 15, leaving
  // "KERNEL_VERIFIED"; with one unproven, "KERNEL_VERIFIED" gains the 18-character suffix instead.
  const bool qualified = status.ends_with(kUnderAssumptionsSuffix);
  if (all_proven && qualified) status.resize(status.size() - kUnderAssumptionsSuffix.size());
  if (!all_proven && !qualified) status += kUnderAssumptionsSuffix;
  return status;
}

// The theorem-backed proof status is given only for a kernel-checked request.
std::string settle_proof_status(const json::Value& proof, bool kernel_checked, bool all_proven) {
  // The proof's own word is dropped entirely here, even one that claims no kernel check.
  if (!kernel_checked) return std::string(kReferenceTheoremOnly);
  return qualified_by_assumptions(std::string(string_member_or(proof, "proof_status")), all_proven);
}

// Whether the proof names the Lean theorem `name`: a non-empty string. A
// number, an object or "" names no theorem.
bool names_theorem(const json::Value& proof, std::string_view name) {
  const json::String* theorem = operation::string_member(proof, name);
  return theorem != nullptr && !theorem->empty();
}

// A theorem-backed convergence word needs a kernel-checked request and a
// theorem to stand on: the convergence theorem, or the error-bound theorem.
std::string settle_convergence_status(const json::Value& proof, bool kernel_checked, bool all_proven) {
  std::string status(string_member_or(proof, "convergence_status"));
  const bool backed =
      kernel_checked && (names_theorem(proof, "lean_convergence_theorem") || names_theorem(proof, "lean_theorem_name"));
  if (!backed) {
    // Only words claiming a kernel check are replaced. Any other word passes through, unlike the
    // proof status, which is overwritten whenever the request is not kernel-checked.
    return status.starts_with(kKernelVerifiedPrefix) ? std::string(kConvergenceNotProven) : status;
  }
  return qualified_by_assumptions(std::move(status), all_proven);
}

json::Value error_bound_of(const json::Value& proof) {
  // Stays null when the proof has no "parameters", so the result holds the same keys in either
  // case.
  json::Value exponent;
  if (const json::Value* parameters = proof.get("parameters")) {
    exponent = operation::member_or_null(*parameters, "exponent");
  }
  return json::Object{{"bound", operation::member_or_null(proof, "error_bound")},
                      {"bound_constant", operation::member_or_null(proof, "bound_constant")},
                      {"error_expression", operation::member_or_null(proof, "error_expression")},
                      {"error_kind", "APPROXIMATION_ERROR"},
                      {"exponent", std::move(exponent)}};
}

// Joins two sources: the theorem and the order come from the proof, the parameter and the target
// from the family. The status arrives already settled, because it depends on the assumptions.
json::Value convergence_of(const json::Value& proof, const json::Value& family, std::string status) {
  return json::Object{{"lean_theorem_name", operation::member_or_null(proof, "lean_convergence_theorem")},
                      {"order", operation::member_or_null(proof, "convergence_order")},
                      {"parameter", operation::member_or_null(family, "convergence_parameter")},
                      {"status", std::move(status)},
                      {"target", operation::member_or_null(family, "convergence_target")}};
}

// What the discharge rules read from the context, gathered once for all
// assumptions of a proof.
struct DischargeContext {
  explicit DischargeContext(const json::Value& context)
      : context(context),
        provided(string_set(context, "provided_assumptions")),
        reference_contract(string_set(context, "reference_contract_assumptions")) {}

  // A reference, not a copy: the context value must outlive this struct.
  const json::Value& context;
  std::set<std::string, std::less<>> provided;
  std::set<std::string, std::less<>> reference_contract;
};

// Works on its own copy of the assumption and returns it with a status and evidence added. The
// rules are tried in order and the first match wins, so a proof from the context outranks a
// provided assumption, which outranks a reference contract.
json::Value discharge(json::Value assumption, const DischargeContext& rules) {
  if (assumption.is_null()) assumption = json::Object{};
  // Taken after a null has been replaced by an empty object, since the pointer refers into the
  // current value.
  json::Object* record = assumption.if_object();
  if (record == nullptr) return assumption;

  const json::Value& context = rules.context;
  const std::string assumption_id(string_member_or(assumption, "assumption_id"));
  const std::string kind(string_member_or(assumption, "kind"));
  const json::Value* h = context.get("h");
  // Stays null when "h" is missing or is not a number, for example the string "0.1"; the two step
  // rules then cannot match.
  const json::Number* step = h ? h->if_number() : nullptr;

  std::string_view status = kUnresolved;
  json::Value evidence;
  // With h = 0, "nonnegative_step" is proven here, while "positive_step" fails its test and can
  // still be covered by the provided or reference contract lists further down.
  if (assumption_id == "nonnegative_step" && step && is_nonnegative(*step)) {
    status = kProven;
    evidence = json::Object{{"kind", "NUMERIC_NONNEGATIVITY"}, {"value", *h}};
  } else if (assumption_id == "positive_step" && step && is_positive(*step)) {
    status = kProven;
    evidence = json::Object{{"kind", "NUMERIC_POSITIVITY"}, {"value", *h}};
  } else if (kind == "DOMAIN_CONDITION" && operation::is_true(context, "domain_condition_proven")) {
    status = kProven;
    evidence = evidence_of_kind("STATIC_DOMAIN_CHECK");
  } else if (kind == "PARTITION_CONDITION" && operation::is_true(context, "partition_resolved")) {
    status = kProven;
    evidence = evidence_of_kind("PHASE6_HARD_CONSTRAINT");
    evidence.as_object().insert_or_assign("partition", operation::member_or_null(context, "partition"));
  } else if (rules.provided.contains(assumption_id)) {
    status = kProvided;
    evidence = evidence_of_kind("USER_PROVIDED_ASSUMPTION");
  } else if (rules.reference_contract.contains(assumption_id)) {
    status = kReferenceContract;
    evidence = evidence_of_kind("PUBLIC_REFERENCE_CONTRACT");
  }
  // Overwrites any "discharge_status" or "evidence" the proof already carried, so the result
  // reflects only the rules above. An unresolved assumption gets null evidence.
  record->insert_or_assign("discharge_status", std::string(status));
  record->insert_or_assign("evidence", std::move(evidence));
  return assumption;
}

}  // namespace

json::Value approximation_proof_operation(const json::Value& request) {
  if (!string_is(request, "action", "RESOLVE")) refuse(kUnsupportedAction, "");

  // Read first because the refusals below name the family.
  const std::string family_id(string_member_or(request, "family_id"));
  const json::Value* proof_member = request.get("proof");
  const json::Value* family_member = request.get("family");
  if (proof_member == nullptr || family_member == nullptr) refuse(kNotFound, family_id);
  const json::Value& proof = *proof_member;
  const json::Value& family = *family_member;
  // A named local, because the context reference may be bound to it and is used until the end of
  // the function.
  const json::Value null_context;
  const json::Value* context_member = request.get("context");
  const json::Value& context = context_member ? *context_member : null_context;
  const bool kernel_checked = operation::is_true(request, "kernel_checked");

  // An interpolation error bound says nothing outside the sampled domain, so this pairing is
  // refused before any status is worked out.
  if (string_is(family, "approximation_kind", "interpolation") &&
      string_is(context, "interpolation_domain_status", "EXTRAPOLATION")) {
    refuse(kExtrapolation, family_id);
  }

  std::string_view order_cross_check = kOrderMetadata;
  // A proof resting on a reference theorem alone skips the comparison and keeps the metadata word.
  // Any other status, a missing one included, requires equal orders: 2 against 2 is confirmed, 2
  // against 2.0 is refused. The kernel check plays no part here.
  if (!string_is(proof, "proof_status", kReferenceTheoremOnly)) {
    if (!orders_agree(proof, family)) refuse(kOrderMismatch, family_id);
    order_cross_check = kOrderConfirmed;
  }

  // The result can outgrow the request: every assumption, even a bare null,
  // gains a status, evidence and perhaps an obligation, and a resolved
  // partition is copied into the evidence of every condition it proves. The
  // budget pays for each discharged assumption and obligation as it is built.
  json::ResultBudget budget(kOperation);
  json::Array assumptions;
  json::Array remaining_obligations;
  // Starts true, so a proof with a missing or empty list counts as fully proven and its
  // kernel-checked words lose the "under assumptions" suffix.
  bool all_proven = true;
  if (const json::Value* listed = proof.get("assumptions"); listed && listed->is_array()) {
    const json::Array& elements = listed->as_array();
    // The whole list is checked before anything is discharged. The loop below relies on this, as
    // it treats every discharged element as an object. The reported index counts from zero.
    for (std::size_t index = 0; index < elements.size(); ++index) {
      if (!elements[index].is_object() && !elements[index].is_null()) {
        refuse(kAssumptionNotObject, "element " + std::to_string(index) + " of the proof's assumptions is " +
                                         std::string(json_kind_name(elements[index])) +
                                         ", not an object or null");
      }
    }
    const DischargeContext rules(context);
    assumptions.reserve(elements.size());
    for (const json::Value& element : elements) {
      json::Value discharged = discharge(element, rules);
      budget.spend_on_copy(discharged);
      // Present on every element, since discharge sets it as a string on each object. The pointer
      // refers into the discharged value, so it must not be used after the move that ends this
      // iteration.
      const json::String* status = discharged.as_object().find_string("discharge_status");
      // Provided and contract-covered assumptions clear the flag without leaving an obligation.
      // One proven and one provided assumption therefore give an empty obligation list and still a
      // status "under assumptions".
      if (*status != kProven) all_proven = false;
      if (*status == kUnresolved) {
        const std::string kind(string_member_or(discharged, "kind"));
        json::Value assumption_id = operation::member_or_null(discharged, "assumption_id");
        json::Value obligation = json::Object{
            {"assumption_id", std::move(assumption_id)}, {"kind", kind}, {"status", obligation_status(kind)}};
        // The obligation is charged on top of the assumption it came from, because the result
        // holds both.
        budget.spend_on_copy(obligation);
        remaining_obligations.push_back(std::move(obligation));
      }
      assumptions.push_back(std::move(discharged));
    }
  }

  // Applies whether or not the request is kernel-checked: a proof claiming kernel verification
  // must name its main theorem, even where its status would be reduced to a reference theorem
  // anyway. A convergence theorem alone does not satisfy this, though it can back the convergence
  // status.
  if (const json::String* status = operation::string_member(proof, "proof_status");
      status && status->starts_with(kKernelVerifiedPrefix)) {
    if (!names_theorem(proof, "lean_theorem_name")) refuse(kWithoutTheorem, family_id);
  }

  // The two lists are moved in afterwards: an initializer list would copy them.
  json::Object result{
      {"approximation_expression", operation::member_or_null(proof, "approximation_expression")},
      {"convergence", convergence_of(proof, family, settle_convergence_status(proof, kernel_checked, all_proven))},
      {"domain", operation::member_or_null(proof, "domain")},
      {"error_bound", error_bound_of(proof)},
      {"evidence", json::Object{{"kernel_checked", kernel_checked},
                                {"lean_source_hash", operation::member_or_null(request, "source_hash")},
                                {"lean_theorem_name", operation::member_or_null(proof, "lean_theorem_name")}}},
      {"family_id", family_id},
      {"order_cross_check", order_cross_check},
      {"parameters", operation::member_or_null(proof, "parameters")},
      {"proof_status", settle_proof_status(proof, kernel_checked, all_proven)},
      {"provenance", operation::member_or_null(proof, "provenance")},
      {"target_operator", operation::member_or_null(proof, "target_operator")},
      {"theorem_id", operation::member_or_null(proof, "theorem_id")},
  };
  result.insert_or_assign("assumptions", std::move(assumptions));
  result.insert_or_assign("remaining_obligations", std::move(remaining_obligations));
  return result;
}

}  // namespace quorlin::approximation
