// The error components and obligations the evidence calls for: the
// mathematical residual, approximation proofs, IEEE-754 operations, numeric
// casts, parallel reduction order and library contracts.
#include <array>
#include <cstddef>
#include <set>
#include <string_view>
#include <utility>

#include "error_analysis/analysis_phases.h"
#include "error_semantics/bound_expression.h"
#include "error_semantics/composition_rules.h"
#include "operation/kernel_operation.h"

namespace quorlin::error_analysis {

using operation::member_or;

namespace {

using error_semantics::BoundStatus;
using error_semantics::constant;
using error_semantics::ErrorSource;
using error_semantics::source_word;
using error_semantics::stable_id;
using error_semantics::status_word;

constexpr std::string_view kUnresolved = "UNRESOLVED";

// Substrings of a family identifier that mark its error as discretization instead of
// approximation. A match anywhere is enough, so "composite_simpson" counts.
constexpr std::array<std::string_view, 5> kDiscretizationFamilies = {"difference", "rectangle", "midpoint",
                                                                      "trapezoidal", "simpson"};

std::string text(std::string_view word) { return std::string(word); }

// The opaque error term of a source.
json::Object opaque_term(ErrorSource source) {
  json::Object term;
  term.insert_or_assign("op", json::Value("OpaqueErrorTerm"));
  term.insert_or_assign("source", json::Value(source_word(source)));
  return term;
}

// The bound of an execution component: no theorem, no assumptions.
ErrorBound execution_bound(const AnalysisState& state, BoundStatus status, bool exact_zero) {
  // Without exact_zero both values stay absent, so the status alone speaks for the bound. With it,
  // one is the constant expression 0 and the other the plain number 0.
  std::optional<json::Value> zero;
  std::optional<json::Value> exact;
  if (exact_zero) {
    zero = constant(0);
    exact = json::Value(0);
  }
  return ErrorBound::make(status_word(status), state.metric, std::move(zero), std::move(exact), std::nullopt, {},
                          json::Object(), std::nullopt, json::Object());
}

// An execution component whose origin and cause are its identifier.
void push_execution_component(AnalysisState& state, const std::string& id, ErrorSource source,
                              json::Value expression, ErrorBound component_bound, std::string_view proof_status,
                              json::Value provenance) {
  store_component(state, component(id, source_word(source), std::move(expression), state.metric,
                                              std::move(component_bound), text(proof_status), std::move(provenance),
                                              id, id));
}

// The obligation to bound an execution component.
void require_execution_bound(AnalysisState& state, const std::string& id, std::string_view kind,
                             std::string_view description, std::vector<std::string> required_evidence) {
  // The obligation's identifier is "bound-" plus the component's, but its cause, which is the map
  // key, is the component's identifier itself. A second call for the same component therefore
  // replaces the first obligation.
  add_obligation(state, obligation("bound-" + id, text(kind), text(description), id,
                                         std::move(required_evidence), id, id));
}

// Covers the whole comparison when neither equivalence nor a proof does. With a theory expression
// the difference counts as model error; without one there is nothing to differ from, so the source
// is unknown. The residual node is used as the expression when there is one, else an opaque
// placeholder.
void add_symbolic_residual(AnalysisState& state) {
  const std::string id = "unbounded-symbolic-residual";
  const bool has_theory = state.theory_expression.has_value();
  json::Value expression =
      state.residual_node ? *state.residual_node : json::Object({{"op", json::Value("OpaqueResidual")}});
  push_execution_component(state, id, has_theory ? ErrorSource::ModelError : ErrorSource::UnknownErrorSource,
                           std::move(expression), execution_bound(state, BoundStatus::BoundUnresolved, false),
                           kUnresolved,
                           json::Object({{"kind", json::Value("INDEPENDENT_SYMBOLIC_RESIDUAL")}}));
  add_obligation(state, obligation("bound-symbolic-residual", "MODEL_ERROR_BOUND_REQUIRED",
                                         "A bound for the unmatched symbolic residual is required", id,
                                         {"model discrepancy bound"}, id, id));
}

// Exact equivalence yields a zero bound that names its theorem and adds no obligation. The proof
// status is KERNEL_VERIFIABLE, not verified, since the request's "kernel_checked" is not consulted
// here.
void add_exact_residual(AnalysisState& state) {
  ErrorBound zero_bound = ErrorBound::make(status_word(BoundStatus::ExactZeroBound), state.metric, constant(0),
                                           json::Value(0),
                                           std::string("Kestrune.Error.exact_equivalence_has_zero_residual"), {},
                                           json::Object(), std::nullopt, json::Object());
  store_component(state, component("mathematical-residual", source_word(ErrorSource::ModelError), constant(0),
                                   state.metric, std::move(zero_bound), "KERNEL_VERIFIABLE",
                                   json::Object({{"kind", json::Value("SYMBOLIC_COMPARISON")}}), "comparison",
                                   "exact-mathematical-residual"));
}

// An optional bound member: a bound has no present-but-null member, so null
// counts as absent.
std::optional<json::Value> member_if_present(const json::Value* value, std::string_view name) {
  // A null pointer is accepted, so a proof without "error_bound" needs no check at the call.
  const json::Value* member = value ? value->get(name) : nullptr;
  return member && !member->is_null() ? std::optional<json::Value>(*member) : std::nullopt;
}

// Turns one proof into a component plus its obligations. The bound is read and judged first,
// because its status depends on whether a bound and a theorem are there; the component is stored
// after that, and the proof's remaining obligations follow, each pointing back to it.
void add_approximation_proof(AnalysisState& state, const json::Value& proof) {
  const std::string family(operation::string_member_or(proof, "family_id"));
  std::string name;
  // The family serves as the name only when "theorem_id" is absent, not when it is present with an
  // unusable value. The name becomes the component's origin and cause as well, so two proofs of
  // one name present the same cause to store_component.
  if (const json::Value* theorem = proof.get("theorem_id")) {
    name = operation::text_or(*theorem);
  } else {
    name = family;
  }
  // The relation speaks for the whole comparison: under DISCRETIZATION_OF each proof is a
  // discretization error, whatever its family. Under another relation the family decides, so
  // "midpoint_rule" is discretization and "taylor" is approximation.
  bool discretization = state.comparison_relation == "DISCRETIZATION_OF";
  for (std::string_view marker : kDiscretizationFamilies) {
    discretization = discretization || family.find(marker) != std::string::npos;
  }
  const std::string proof_status(operation::string_member_or(proof, "proof_status", kUnresolved));
  const json::Value* remaining = proof.get("remaining_obligations");
  // A named empty array gives the reference below something to bind to that lives until the loop
  // at the end of the function; a missing or non-array list then simply reads as empty.
  const json::Array no_obligations;
  const json::Array& obligations = remaining && remaining->is_array() ? remaining->as_array() : no_obligations;
  const std::string id = "approximation-" + name;

  const json::Value* error_bound = proof.get("error_bound");
  // A missing error expression is replaced by a residual that names the family. This affects only
  // the component's expression; the bound is read separately below.
  json::Value expression = error_bound && error_bound->get("error_expression")
                               ? *error_bound->get("error_expression")
                               : json::Object({{"family", json::Value(family)}, {"op", json::Value("Residual")}});
  // The bound is read as every stated bound is: {"value": 0.9} is 0.9. A
  // form no reader reads is kept as written and states no magnitude.
  std::optional<json::Value> bound_value = member_if_present(error_bound, "bound");
  bool unreadable = false;
  if (bound_value) {
    if (const json::Value* stated = error_semantics::stated_expression(*bound_value)) {
      // `stated` may point into bound_value itself, so the inner value is copied out before the
      // assignment destroys what holds it. When it points at the whole value there is nothing to
      // unwrap.
      if (stated != &*bound_value) bound_value = json::Value(*stated);
    } else {
      unreadable = true;
    }
  }
  // A bound that states no magnitude (-2, Negate(AddBounds(1, eps))) is held
  // unknown by the composition, which must not count it as 0.
  const bool no_magnitude = !unreadable && bound_value && !error_semantics::is_magnitude(*bound_value);
  json::Value evidence = member_or(proof, "evidence", json::Object());
  std::optional<std::string> theorem;
  // The theorem that supports a verified word comes from the evidence, not from "theorem_id",
  // which only names the component.
  if (const json::String* lean = operation::string_member(evidence, "lean_theorem_name")) theorem = *lean;
  // A kernel-verified word stands on a named theorem that the request says
  // the kernel checked, and on a stated bound. A proof that states no bound
  // would add nothing and pass for a verified zero; one without a theorem is
  // no proof (APPROXIMATION_PROOF refuses it); an unchecked theorem is a
  // reference, so its bound is symbolic.
  std::string bound_status = status_word(BoundStatus::BoundUnresolved);
  // The test is on the prefix, so longer words that begin with KERNEL_VERIFIED qualify too. Take a
  // bound of 0.1 and a named theorem: with "kernel_checked" true and no remaining obligations the
  // status is KernelVerifiedBound; with one remaining it is KernelVerifiedBoundUnderAssumptions;
  // with "kernel_checked" not true it is SymbolicBound. Take away the theorem or the bound and it
  // stays BoundUnresolved.
  if (proof_status.starts_with("KERNEL_VERIFIED") && bound_value && theorem && !theorem->empty()) {
    if (!operation::is_true(state.request, "kernel_checked")) {
      bound_status = status_word(BoundStatus::SymbolicBound);
    } else {
      bound_status = status_word(obligations.empty() ? BoundStatus::KernelVerifiedBound
                                                     : BoundStatus::KernelVerifiedBoundUnderAssumptions);
    }
  }
  std::vector<std::string> assumptions;
  if (const json::Value* given = proof.get("assumptions"); given && given->is_array()) {
    for (const json::Value& assumption : given->as_array()) {
      // Entries without a string "statement" are skipped, so the bound may list fewer assumptions
      // than the proof gave.
      if (const json::String* statement = operation::string_member(assumption, "statement")) {
        assumptions.push_back(*statement);
      }
    }
  }
  // The status, bound, theorem and evidence are moved from here on, so the check below reads the
  // status from proof_bound. A std::optional stays engaged after a move, which is why testing
  // bound_value below still tells whether a bound was given; its content must not be read again.
  ErrorBound proof_bound =
      ErrorBound::make(std::move(bound_status), state.metric, std::move(bound_value), std::nullopt,
                       std::move(theorem), std::move(assumptions), member_or(proof, "parameters", json::Object()),
                       member_if_present(&proof, "domain"), std::move(evidence));
  // A bound the proof claims, which no reader can size, leaves the known
  // bound's size untold, and says so by an obligation; so does one that
  // states no magnitude, and a kernel-verified proof that states no bound
  // at all (null, {} or none): its error is of no size the known bound holds.
  const bool stated_none = proof_status.starts_with("KERNEL_VERIFIED") && !bound_value;
  // An unreadable or sizeless bound matters only when its status came out as a known one. A proof
  // without a bound was left at BoundUnresolved above, so it needs the separate stated_none test
  // to be noticed.
  if (((unreadable || no_magnitude) && error_semantics::is_known_status(proof_bound.status)) || stated_none) {
    // One such proof sets the flag for the whole analysis, and nothing in these phases clears it.
    state.unreadable_known_bound = true;
    const std::string description = unreadable ? "The error bound of " + id + " is in a form no bound reader reads"
                                               : "The error bound of " + id + " states no magnitude";
    // The cause has the "bound-" form, unlike the "name:assumption" causes below, so this
    // obligation is kept beside the proof's remaining ones.
    add_obligation(state, obligation("bound-" + id, "ERROR_BOUND_UNREADABLE", description, std::nullopt,
                                     {"a number or bound expression"}, id, "bound-" + id));
  }
  json::Value provenance = json::Object({{"error_role", json::Value("LOCAL_ERROR")},
                                      {"family_id", json::Value(family)},
                                      {"kind", json::Value("PHASE7_APPROXIMATION_PROOF")}});
  // proof_status is passed on as the proof wrote it, apart from the status decided for the bound.
  // A component can thus say KERNEL_VERIFIED while its bound is only symbolic.
  store_component(state,
                 component(id, source_word(discretization ? ErrorSource::DiscretizationError
                                                          : ErrorSource::ApproximationError),
                           std::move(expression),
                           state.metric, std::move(proof_bound), proof_status, std::move(provenance), name, name));

  for (const json::Value& remaining_obligation : obligations) {
    const json::String* given_id = operation::string_member(remaining_obligation, "assumption_id");
    // An obligation without a string "assumption_id" gets an identifier derived from its content,
    // so a record listed twice falls under one key.
    const std::string assumption = given_id ? given_id->str() : stable_id("approx-obligation", remaining_obligation);
    const std::string_view kind = operation::string_member_or(remaining_obligation, "kind", "APPROXIMATION_ASSUMPTION");
    // The proof's name is part of the cause: "p:h1" and "q:h1" remain two obligations although
    // both carry the identifier "h1".
    add_obligation(state, obligation(assumption, std::string(kind), "Discharge approximation assumption " + assumption,
                                     id, {}, name, name + ":" + assumption));
  }
}

// The IEEE operation count: the length of the analysis's "operations".
std::size_t ieee_operation_count(const json::Value& request) {
  // Missing or wrongly shaped semantics give 0, which the callers read as no IEEE-754 operation at
  // all.
  const json::Value* semantics = request.get("ieee754_semantics");
  const json::Value* operations = semantics && semantics->is_object() ? semantics->get("operations") : nullptr;
  return operations && operations->is_array() ? operations->as_array().size() : 0;
}

// One fixed kind of floating-point error. The id serves as the component's identifier, origin and
// cause, and the description becomes the text of its obligation.
struct IeeeTerm {
  std::string_view id;
  ErrorSource source;
  std::string_view description;
};

constexpr std::array<IeeeTerm, 3> kIeeeTerms = {{
    {"ieee754-rounding", ErrorSource::RoundingError, "IEEE-754 rounding bound"},
    {"ieee754-overflow", ErrorSource::OverflowError, "finite-range overflow exclusion"},
    {"ieee754-underflow", ErrorSource::UnderflowError, "underflow/subnormal bound"},
}};

void add_ieee754_components(AnalysisState& state, std::size_t operation_count) {
  // The count decides only whether the terms exist: 1 operation and 1000 give the same three
  // components and obligations, differing just in the "operation_count" of their provenance.
  if (operation_count == 0) return;
  for (const IeeeTerm& term : kIeeeTerms) {
    const std::string id = text(term.id);
    push_execution_component(state, id, term.source, opaque_term(term.source),
                             execution_bound(state, BoundStatus::BoundNotEvaluated, false), kUnresolved,
                             json::Object({{"kind", json::Value("IEEE754_SEMANTICS")},
                                        {"operation_count", json::Value(operation_count)}}));
    require_execution_bound(state, id, "NUMERICAL_EXECUTION_BOUND", term.description,
                            {"range analysis", "machine error model"});
  }
}

// Each distinct cast record becomes one component. An exact cast gets a zero bound and no
// obligation; an inexact one gets an unevaluated bound and an obligation to supply it.
void add_cast_components(AnalysisState& state) {
  const json::Value* semantics = state.request.get("numeric_type_semantics");
  const json::Value* casts = semantics && semantics->is_object() ? semantics->get("casts") : nullptr;
  if (!casts || !casts->is_array()) return;
  constexpr ErrorSource kCastSource = ErrorSource::CastError;
  // A record listed again would make the same component, which is dropped,
  // and the same obligation under the same key: it changes nothing.
  std::set<std::string, std::less<>> listed;
  for (const json::Value& cast : casts->as_array()) {
    std::string id = stable_id("cast", cast);
    if (!listed.insert(id).second) continue;
    const json::String* exactness = operation::string_member(cast, "exact");
    // Only the string "EXACT" counts. A missing member, a JSON true or another spelling is treated
    // as inexact and so asks for a bound.
    const bool exact = exactness && *exactness == "EXACT";
    // The term stays opaque and carries the whole cast even when the cast is exact; the zero is
    // then stated by the bound, not by this expression.
    json::Object expression = opaque_term(kCastSource);
    expression.insert_or_assign("cast", cast);
    push_execution_component(
        state, id, kCastSource, std::move(expression),
        execution_bound(state, exact ? BoundStatus::ExactZeroBound : BoundStatus::BoundNotEvaluated, exact),
        exact ? "PROVEN_EXACT" : kUnresolved, json::Object({{"kind", json::Value("NUMERIC_CAST")}}));
    if (!exact) require_execution_bound(state, id, "CAST_ERROR_BOUND", "Bound inexact cast error", {});
  }
}

void add_parallel_component(AnalysisState& state, std::size_t operation_count) {
  const json::Value* semantics = state.request.get("parallel_semantics");
  if (!semantics || !semantics->is_object()) return;
  const json::Value* claims = semantics->get("claims");
  const json::String* claim =
      claims && claims->is_object() ? operation::string_member(*claims, "PARALLEL_REDUCTION_ORDER_DIFFERS") : nullptr;
  // A claim other than these two words, or none, means reordering adds no component.
  if (!claim || (*claim != "POSSIBLE" && *claim != "MIXED")) return;
  const std::optional<json::Value>& domain = state.implementation_metadata.mathematical_domain;
  // Reordering a reduction cannot change an exact integer or rational result, so the error is 0,
  // but only while no IEEE-754 operation is listed. An Integer domain with count 0 takes the exact
  // route; the same domain with count 1 gets an unevaluated bound and an obligation. The domain
  // read is the implementation's, not the theory's.
  const bool exact_domain = domain && (*domain == json::Value("Integer") || *domain == json::Value("Rational")) &&
                            operation_count == 0;
  constexpr ErrorSource kSource = ErrorSource::ParallelOrderError;
  const std::string id = "parallel-reduction-order";
  json::Value provenance = json::Object({{"kind", json::Value("PARALLEL_SEMANTICS")},
                                         {"policy", operation::member_or_null(*semantics, "overall_policy")}});
  if (exact_domain) {
    push_execution_component(state, id, kSource, constant(0), execution_bound(state, BoundStatus::ExactZeroBound, true),
                             "PROVEN_EXACT_DOMAIN", std::move(provenance));
    return;
  }
  push_execution_component(state, id, kSource, opaque_term(kSource),
                           execution_bound(state, BoundStatus::BoundNotEvaluated, false),
                           kUnresolved, std::move(provenance));
  require_execution_bound(state, id, "PARALLEL_ORDER_BOUND", "Bound floating reduction reordering", {});
}

bool needs_semantic_proof(const json::Value& contract) {
  const json::Value* reference = contract.get("reference_status");
  // The provenance is consulted only when the contract itself has no "reference_status". One that
  // is present but not a string still hides the provenance's and then has no say below.
  if (!reference) {
    const json::Value* provenance = contract.get("provenance");
    if (provenance && provenance->is_object()) reference = provenance->get("reference_status");
  }
  const json::String* proof_status = operation::string_member(contract, "proof_status");
  const json::String* contract_status = operation::string_member(contract, "contract_status");
  // Any one of the three signals is enough, and a contract with none of them asks for nothing.
  // LEAN_VERIFIED_MAPPING only silences the third: a contract with that reference status and the
  // proof status REFERENCE_CONTRACT_ONLY still needs a proof.
  return (proof_status && *proof_status == "REFERENCE_CONTRACT_ONLY") ||
         (contract_status && (*contract_status == "REFERENCE_ONLY" || *contract_status == "NEEDS_CONTRACT")) ||
         (reference && reference->is_string() && reference->as_string() != "LEAN_VERIFIED_MAPPING");
}

std::string contract_callable(const json::Value& contract) {
  const json::Value* callable = contract.get("qualified_callable");
  // The plain name is a fallback for an absent qualified one only. A qualified name that is
  // present but not a string gives "unknown".
  if (!callable) callable = contract.get("callable");
  return callable && callable->is_string() ? callable->as_string().str() : std::string("unknown");
}

void add_library_obligations(AnalysisState& state) {
  const json::Value* contracts = state.request.get("library_contracts");
  if (!contracts || !contracts->is_array()) return;
  for (const json::Value& contract : contracts->as_array()) {
    if (!needs_semantic_proof(contract)) continue;
    const std::string callable = contract_callable(contract);
    // The cause is built from the callable alone, so several contracts for one callable leave a
    // single obligation, and so do all those named "unknown".
    std::string cause = "library-contract:" + callable;
    std::string id = stable_id("library", json::Value(cause));
    add_obligation(state, obligation(std::move(id), "LIBRARY_SEMANTIC_PROOF_REQUIRED",
                                     "Kernel-level semantic mapping required for " + callable, std::nullopt,
                                     {"formal semantic contract"}, callable, std::move(cause)));
  }
}

}  // namespace

// The zero residual and the proofs can appear together: an equivalent pair with proofs gets both.
// The symbolic residual is added only when there is neither, so a pair that is not equivalent but
// has a proof relies on that proof's component alone.
void add_mathematical_components(AnalysisState& state) {
  if (state.exactly_equivalent) add_exact_residual(state);
  const json::Value* proofs = state.request.get("approximation_proofs");
  const bool has_proofs = proofs && proofs->is_array() && !proofs->as_array().empty();
  if (!state.exactly_equivalent && !has_proofs) add_symbolic_residual(state);
  if (!has_proofs) return;
  for (const json::Value& proof : proofs->as_array()) add_approximation_proof(state, proof);
}

// The operation count is taken once because two steps depend on it: above 0 it brings in the
// IEEE-754 terms and also closes the exact route of the parallel component.
void add_execution_components(AnalysisState& state) {
  const std::size_t operation_count = ieee_operation_count(state.request);
  add_ieee754_components(state, operation_count);
  add_cast_components(state);
  add_parallel_component(state, operation_count);
  add_library_obligations(state);
}

}  // namespace quorlin::error_analysis
