// Reading the request, exact equivalence, the error specification and the
// residual record.
#include <array>
#include <string_view>
#include <utility>

#include "error/error.h"
#include "error_analysis/analysis_phases.h"
#include "error_semantics/bound_expression.h"
#include "operation/kernel_operation.h"

namespace quorlin::error_analysis {

using operation::refuse;

namespace {

using error_semantics::stable_id;

constexpr std::string_view kOutputRequired = "output required";
constexpr std::string_view kImplementationRequired = "implementation_ir required";
constexpr std::string_view kInvalidSpecification = "INVALID_ERROR_SPECIFICATION";
constexpr std::string_view kNegativeAbsoluteTolerance = "NEGATIVE_ABSOLUTE_TOLERANCE";
constexpr std::string_view kNegativeRelativeTolerance = "NEGATIVE_RELATIVE_TOLERANCE";
constexpr std::string_view kDenominatorZero = "RELATIVE_ERROR_DENOMINATOR_ZERO";
constexpr std::string_view kDenominatorUnresolved = "RELATIVE_ERROR_DOMAIN_UNRESOLVED";
constexpr std::string_view kMixedNeedsBoth = "MIXED_ERROR_REQUIRES_BOTH_TOLERANCES";

constexpr std::string_view kRelative = "RELATIVE";
constexpr std::string_view kMixed = "MIXED_ABSOLUTE_RELATIVE";
// A specification naming a metric outside this list is refused, not mapped to a default.
constexpr std::array<std::string_view, 7> kMetrics = {"L1",          "L2",   "LINF", "ABSOLUTE",
                                                      kRelative,     "COMPONENTWISE", kMixed};
// Members every normalized specification holds, null when not given.
constexpr std::array<std::string_view, 8> kNullDefaults = {"absolute_tolerance", "relative_tolerance",
                                                           "reference_nonzero",  "axis",
                                                           "dimension",          "mixed_tolerance",
                                                           "per_axis",           "per_dimension"};

// One of these relations is necessary for exact equivalence but not enough: begin_analysis also
// asks for a comparison that matches and for metadata that does not disagree.
constexpr std::array<std::string_view, 2> kExactRelations = {"EXACT_EQUAL", "EQUIVALENT_UNDER_ASSUMPTIONS"};

constexpr std::string_view kShapeKey = "shape";
constexpr std::string_view kDimensionsKey = "dimensions";
constexpr std::string_view kDomainKey = "mathematical_domain";

OutputMetadata document_metadata(const std::optional<json::Value>& document) {
  return {output_metadata(document, kShapeKey), output_metadata(document, kDimensionsKey),
          output_metadata(document, kDomainKey)};
}

// Folds a missing member and an explicit null into one "absent", which matches() then treats as
// agreeing with anything.
std::optional<json::Value> present_member(const json::Value& record, std::string_view key) {
  const json::Value* value = record.get(key);
  if (!value || value->is_null()) return std::nullopt;
  return *value;
}

// The implementation side's metadata comes from the numeric-type evidence:
// the record of the output, or of the smallest key when the output has none.
OutputMetadata implementation_metadata(const json::Value* numeric_types, const std::string& output) {
  const json::Value* outputs = numeric_types ? numeric_types->get("outputs") : nullptr;
  const json::Object* by_name = outputs ? outputs->if_object() : nullptr;
  // Without usable evidence the three values stay absent, so no mismatch can be recorded and the
  // output counts as scalar.
  if (!by_name || by_name->empty()) return {};
  const json::Value* record = by_name->find(output);
  // For outputs {"a": .., "b": ..} and a requested output "y", the record of "a" is used.
  if (!record) record = &by_name->begin()->value;
  if (!record->is_object()) return {};
  return {present_member(*record, kShapeKey), present_member(*record, kDimensionsKey),
          present_member(*record, kDomainKey)};
}

// A missing side matches.
bool matches(const std::optional<json::Value>& a, const std::optional<json::Value>& b) {
  return !a || !b || *a == *b;
}

// An empty shape [] describes a scalar and so does not make the residual componentwise.
bool non_empty_array(const std::optional<json::Value>& value) {
  return value && value->is_array() && !value->as_array().empty();
}

// A missing value or one that is not a number is not negative. A double -0.0 passes too, since it
// does not compare below zero.
bool is_negative(const json::Value* value) {
  const json::Number* number = value ? value->if_number() : nullptr;
  if (!number) return false;
  if (number->kind() == json::NumberKind::Negative) return true;
  return number->kind() == json::NumberKind::Double && number->as_double_exact() < 0;
}

// Keeps the caller's members, checks them and then fills the gaps. The checks run in a fixed
// order, so a specification with several faults is refused with the text of the first one: an
// unknown metric before a negative tolerance, and that before the rules of the single metrics.
json::Object normalized_specification(const json::Value& request, const std::string& output) {
  const json::Value* given = request.get("specification");
  // A specification that is missing or not an object is read as an empty one and ends up with the
  // metric ABSOLUTE.
  json::Object spec = given && given->is_object() ? given->as_object() : json::Object();
  if (!spec.contains("metric")) spec.insert_or_assign("metric", json::Value("ABSOLUTE"));
  if (!spec.contains("output")) spec.insert_or_assign("output", json::Value(output));
  // This points into spec. Its last use comes before the defaults are inserted below, and an
  // insert could move the members it points at.
  const json::String* metric = spec.find_string("metric");
  bool known = false;
  for (std::string_view name : kMetrics) known = known || (metric && *metric == name);
  if (!known) refuse(kInvalidSpecification);
  if (is_negative(spec.find("absolute_tolerance"))) refuse(kNegativeAbsoluteTolerance);
  if (is_negative(spec.find("relative_tolerance"))) refuse(kNegativeRelativeTolerance);
  if (*metric == kRelative) {
    // A relative error divides by the reference, so the caller has to say something about it being
    // nonzero: silence and an explicit false are refused with different texts.
    const json::Value* reference = spec.find("reference_nonzero");
    if (!reference) refuse(kDenominatorUnresolved);
    if (reference->is_bool() && !reference->as_bool()) refuse(kDenominatorZero);
  }
  if (*metric == kMixed && (!spec.contains("absolute_tolerance") || !spec.contains("relative_tolerance"))) {
    refuse(kMixedNeedsBoth);
  }
  // The null defaults must come after the checks above. Those use contains() and find() to tell a
  // member that was not given from one that was, and a null filled in earlier would look given.
  for (std::string_view name : kNullDefaults) {
    if (!spec.contains(name)) spec.insert_or_assign(std::string(name), json::Value());
  }
  if (!spec.contains("per_output")) spec.insert_or_assign("per_output", json::Object());
  return spec;
}

// A mismatch check's obligation, made only when both values are present.
struct MismatchCheck {
  std::string_view status;
  std::string_view obligation_id;
  std::string_view kind;
  std::string_view subject;  // "shape", "dimensions", "domain"
  std::string_view required_evidence;
  // Becomes the key under which add_obligation stores the obligation.
  std::string_view semantic_cause_id;
};

constexpr MismatchCheck kShapeCheck = {"SHAPE_MISMATCH", "residual-shape-match", "SHAPE_COMPATIBILITY", "shape",
                                       "shape equality", "residual-shape"};
constexpr MismatchCheck kDimensionCheck = {"DIMENSION_ALIGNMENT_MISMATCH", "residual-dimension-match",
                                           "DIMENSION_ALIGNMENT",          "dimensions",
                                           "named dimension alignment",    "residual-dimensions"};
constexpr MismatchCheck kDomainCheck = {"DOMAIN_MISMATCH", "residual-domain-match",
                                        "MATHEMATICAL_DOMAIN_COMPATIBILITY", "domain",
                                        "domain embedding or equality", "residual-domain"};

// The last failing check decides the residual's status.
void record_mismatch(AnalysisState& state, const MismatchCheck& check, const json::Value& theory,
                     const json::Value& implementation) {
  // Overwrites the status build_residual has already written, so this must run after the record is
  // filled.
  state.residual.insert_or_assign("status", json::Value(check.status));
  std::string description = "Theory " + std::string(check.subject) + " " + value_debug_text(theory) +
                            " must match implementation " + std::string(check.subject) + " " +
                            value_debug_text(implementation);
  // The obligation names no component, so graph_enclosure later lists it among the unresolved
  // nodes by its obligation id. Being open, it also keeps decide_statuses from reaching a verified
  // total.
  add_obligation(state, obligation(std::string(check.obligation_id), std::string(check.kind),
                                         std::move(description), std::nullopt, {std::string(check.required_evidence)},
                                         std::string("residual"), std::string(check.semantic_cause_id)));
}

json::Value optional_value(const std::optional<json::Value>& value) { return value ? *value : json::Value(); }

// An "expression_id" that is not a string is ignored, and the caller then derives an id from the
// expression.
std::optional<std::string> own_expression_id(const std::optional<json::Value>& document) {
  if (!document) return std::nullopt;
  if (const json::Value* id = document->get("expression_id"); id && id->is_string()) return id->as_string();
  return std::nullopt;
}

// Fills state.residual from what begin_analysis has already settled: both expressions, both sides'
// metadata, the componentwise flag and the exact equivalence. The mismatch checks come last
// because they replace the status and add obligations.
void build_residual(AnalysisState& state) {
  std::optional<json::Value> normalized;
  if (state.theory_expression) {
    json::Object node;
    // The order of the arguments carries the sign: the residual is implementation minus theory.
    node.insert_or_assign("args", json::Array{state.implementation_expression, *state.theory_expression});
    node.insert_or_assign("op", json::Value(state.componentwise ? "ComponentwiseSubtract" : "Subtract"));
    state.residual_node = json::Value(std::move(node));
    // An exact equivalence replaces the difference by the constant 0. Without a theory expression
    // there is neither a difference nor a normalized form, and both are reported as null.
    normalized = state.exactly_equivalent ? error_semantics::constant(0) : *state.residual_node;
  }
  // An id the document states wins over one derived from its expression; with no theory the id
  // stays null.
  std::optional<std::string> theory_id = own_expression_id(state.theory_document);
  if (!theory_id && state.theory_expression) theory_id = stable_id("theory", *state.theory_expression);
  std::optional<std::string> implementation_id = own_expression_id(state.implementation_document);
  if (!implementation_id) implementation_id = stable_id("implementation", state.implementation_expression);
  const json::Value theory_id_value = theory_id ? json::Value(*theory_id) : json::Value();
  // The normalized residual goes into the id along with both expression ids, so the same pair
  // judged exact and judged symbolic gives different input to the id.
  const std::string residual_id =
      stable_id("residual", json::Array{theory_id_value, json::Value(*implementation_id), optional_value(normalized)});

  const OutputMetadata& implementation = state.implementation_metadata;
  // Named dimensions take precedence over a plain shape, and having neither is reported as SCALAR.
  const char* alignment = implementation.dimensions ? "DIMENSION_NAMES_PRESERVED"
                          : implementation.shape    ? "POSITIONAL_SHAPE_PRESERVED"
                                                    : "SCALAR";
  // Axes are the positions of the implementation's shape, not its extents: a shape of [3, 4] gives
  // [0, 1]. A shape that is absent or not an array leaves them null.
  json::Value axes;
  if (implementation.shape && implementation.shape->is_array()) {
    json::Array indices;
    for (std::size_t i = 0; i < implementation.shape->as_array().size(); ++i) indices.push_back(json::Value(i));
    axes = std::move(indices);
  }
  // The theory's domain is preferred here, whereas "numeric_domain" below is taken from the
  // implementation alone.
  const std::optional<json::Value>& domain =
      state.theory_metadata.mathematical_domain ? state.theory_metadata.mathematical_domain
                                                : implementation.mathematical_domain;
  // The comparison's mapping, or an empty object when there is none, so the member is present in
  // the record either way.
  json::Value correspondence = json::Object();
  if (const json::Value* comparison = state.request.get("comparison")) {
    if (const json::Value* mapping = comparison->get("mapping")) correspondence = *mapping;
  }
  const json::Value* trace = state.request.get("transformation_trace");
  // A provisional status: a failed metadata check further down replaces it.
  const char* status = !state.theory_expression  ? "THEORY_EXPRESSION_UNAVAILABLE"
                       : state.exactly_equivalent ? "EXACT_ZERO_RESIDUAL"
                                                  : "SYMBOLIC_RESIDUAL";

  json::Object& r = state.residual;
  r.insert_or_assign("alignment", json::Value(alignment));
  r.insert_or_assign("axes", std::move(axes));
  r.insert_or_assign("dimensions", optional_value(implementation.dimensions));
  r.insert_or_assign("domain", optional_value(domain));
  r.insert_or_assign("expression", optional_value(normalized));
  r.insert_or_assign("implementation_expression", state.implementation_expression);
  r.insert_or_assign("implementation_expression_id", json::Value(*implementation_id));
  r.insert_or_assign("normalized_residual", optional_value(normalized));
  r.insert_or_assign("numeric_domain", optional_value(implementation.mathematical_domain));
  r.insert_or_assign("numeric_samples_used_as_proof", json::Value(false));
  r.insert_or_assign("output", json::Value(state.output));
  // Keeps the plain subtraction even where "expression" has become the constant 0, so the record
  // still shows which two expressions were compared.
  r.insert_or_assign("raw_relation", optional_value(state.residual_node));
  r.insert_or_assign("residual_id", json::Value(residual_id));
  r.insert_or_assign("scalar_or_componentwise", json::Value(state.componentwise ? "COMPONENTWISE" : "SCALAR"));
  r.insert_or_assign("shape", optional_value(implementation.shape));
  r.insert_or_assign("source_correspondence", std::move(correspondence));
  r.insert_or_assign("status", json::Value(status));
  r.insert_or_assign("theory_expression", optional_value(state.theory_expression));
  r.insert_or_assign("theory_expression_id", theory_id_value);
  r.insert_or_assign("transformation_trace", trace ? *trace : json::Value(json::Object()));

  const OutputMetadata& theory = state.theory_metadata;
  // matches() is false only when both sides are present and differ, so both can be dereferenced
  // here and in the two checks below. The checks do not exclude one another: if shape and domain
  // both differ, two obligations are added and the status ends as DOMAIN_MISMATCH.
  if (!matches(theory.shape, implementation.shape)) record_mismatch(state, kShapeCheck, *theory.shape, *implementation.shape);
  if (!matches(theory.dimensions, implementation.dimensions)) {
    record_mismatch(state, kDimensionCheck, *theory.dimensions, *implementation.dimensions);
  }
  if (!matches(theory.mathematical_domain, implementation.mathematical_domain)) {
    record_mismatch(state, kDomainCheck, *theory.mathematical_domain, *implementation.mathematical_domain);
  }
}

}  // namespace

// Builds the state the later phases work on. The steps depend on each other: metadata before the
// equivalence decision, the specification before the metric, and the residual last because it
// reads nearly all of them.
AnalysisState begin_analysis(const json::Value& request) {
  AnalysisState state(request);
  const json::String* output = operation::string_member(request, "output");
  if (!output) refuse(kOutputRequired);
  state.output = *output;
  state.comparison_relation = operation::string_member_or(request, "comparison_relation", "UNRESOLVED");
  // An explicit null counts as no theory, and the residual is then reported as
  // THEORY_EXPRESSION_UNAVAILABLE.
  state.theory_document = present_member(request, "theory_ir");
  const json::Value* implementation = request.get("implementation_ir");
  if (!implementation) refuse(kImplementationRequired);
  state.implementation_document = *implementation;

  const json::Value* comparison = request.get("comparison");
  // A null comparison is treated like a missing one, which rules out exact equivalence below.
  if (comparison && comparison->is_null()) comparison = nullptr;
  const json::Value* numeric_types = request.get("numeric_type_semantics");
  // Evidence that is not an object is dropped, leaving the implementation's metadata empty.
  if (numeric_types && !numeric_types->is_object()) numeric_types = nullptr;
  state.implementation_metadata = implementation_metadata(numeric_types, state.output);
  state.theory_metadata = document_metadata(state.theory_document);

  const OutputMetadata& theory = state.theory_metadata;
  const OutputMetadata& impl = state.implementation_metadata;
  // Decided from the implementation side alone: a shape of [3] makes the residual componentwise,
  // while [] without named dimensions leaves it scalar.
  state.componentwise = non_empty_array(impl.shape) || non_empty_array(impl.dimensions);
  state.implementation_expression = root(state.implementation_document).value_or(json::Value());
  state.theory_expression = root(state.theory_document);

  bool exact_relation = false;
  for (std::string_view name : kExactRelations) exact_relation = exact_relation || state.comparison_relation == name;
  // Every condition has to hold. Metadata missing on one side does not stand in the way, but a
  // value present on both sides and different does, even when the comparison itself reports a
  // match.
  state.exactly_equivalent = exact_relation && comparison && operation::is_true(*comparison, "match") &&
                             matches(theory.shape, impl.shape) && matches(theory.dimensions, impl.dimensions) &&
                             matches(theory.mathematical_domain, impl.mathematical_domain);

  state.specification = normalized_specification(request, state.output);
  // The dereference relies on normalized_specification, which refuses a metric that is not one of
  // the known strings.
  state.metric = *state.specification.find_string("metric");
  build_residual(state);
  return state;
}

}  // namespace quorlin::error_analysis
