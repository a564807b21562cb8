#include "function/function.h"

#include <algorithm>
#include <utility>

#include "canonical/canonical.h"
#include "ir/node.h"
#include "ir/vocabulary.h"
#include "json/limits.h"
#include "json/text.h"
#include "render/tex.h"

namespace quorlin::function {

namespace {

namespace member = ir::member;

constexpr std::string_view kSubstitution = "substitution";
constexpr std::string_view kExpressionTooDeep = "function expression nests deeper than 126 levels";
static_assert(kMaxExpressionDepth == 126, "the depth named in the failure texts");

// Member names shared by the record, its metadata and its inspection summary.
constexpr std::string_view kAssumptions = "assumptions";
constexpr std::string_view kCodomain = "codomain";
constexpr std::string_view kDomain = "domain";
constexpr std::string_view kDtype = "dtype";
constexpr std::string_view kEvidence = "evidence";
constexpr std::string_view kNumericDomain = "numeric_domain";
constexpr std::string_view kParameters = "parameters";
constexpr std::string_view kProvenance = "provenance";
constexpr std::string_view kSemanticHash = "semantic_hash";
constexpr std::string_view kShape = "shape";
constexpr std::string_view kUnits = "units";
constexpr std::string_view kVariables = "variables";

// The name a node binds for its whole extent, or nullptr. A "bound_index"
// member decides on its own: a string binds it, anything else binds nothing.
// Without one, only a Lambda or an Integral binds, by its string "variable".
// `operation` is the node's.
const json::String* binder_name(const json::Object& node, std::string_view operation) {
  if (const json::Value* index = node.find(member::bound_index)) return index->if_string();
  if (operation == ir::op::Lambda || operation == ir::op::Integral) return node.find_string(member::variable);
  return nullptr;
}

void collect_free_variables(const json::Value& value, std::vector<const json::String*>& binders,
                            std::set<std::string>& names) {
  if (const json::Array* elements = value.if_array()) {
    for (const json::Value& element : *elements) collect_free_variables(element, binders, names);
    return;
  }
  const json::Object* node = value.if_object();
  if (!node) return;
  const std::string_view operation = ir::operation_of(*node);
  const json::String* bound = binder_name(*node, operation);
  if (bound) binders.push_back(bound);
  const json::String* name = node->find_string(member::name);
  if (operation == ir::op::FreeVariable && name) {
    bool shadowed =
        std::any_of(binders.begin(), binders.end(), [&](const json::String* binder) { return *binder == *name; });
    if (!shadowed) names.insert(*name);
  }
  // Every member is walked, bounds included, so a binder shadows its own
  // bounds as well as its body.
  for (const json::Member& child : *node) collect_free_variables(child.value, binders, names);
  if (bound) binders.pop_back();
}

std::vector<std::string> variable_list(const json::Value& expression) {
  std::set<std::string> names = free_variables(expression);
  return std::vector<std::string>(names.begin(), names.end());
}

}  // namespace

std::set<std::string> free_variables(const json::Value& expression) {
  std::set<std::string> names;
  std::vector<const json::String*> binders;
  collect_free_variables(expression, binders, names);
  return names;
}

namespace {

// The substituted copy of an expression, built in one arena (json/arena.h):
// its containers and long texts lie in a few large blocks rather than in an
// allocation of their own each, so building and freeing it cost a handful of
// allocations, and on a context those blocks are the context's loans, which
// the next substitution on it takes again once this copy goes.
//
// Every value built is paid for from the budget before it is built, a bound
// value in full at each of its references.
class Substitution {
 public:
  Substitution(const json::Object& bindings, json::TreeArena& arena)
      : bindings_(bindings), arena_(arena), budget_(kSubstitution) {}

  json::Value substituted(const json::Value& value) {
    if (const json::Array* elements = value.if_array()) {
      budget_.spend(1);
      json::Array result = array(elements->size());
      for (const json::Value& element : *elements) result.push_back(substituted(element));
      return result;
    }
    const json::Object* node = value.if_object();
    if (!node) {
      budget_.spend_on_copy(value);
      return copied(value);
    }
    const json::String* name = node->find_string(member::name);
    if (name && ir::operation_of(*node) == ir::op::FreeVariable) {
      // The bound value is spliced in as it is, not walked again.
      if (const json::Value* bound = bindings_.find(*name)) {
        budget_.spend_on_copy(*bound);
        return copied(*bound);
      }
    }
    budget_.spend(1);
    json::Members members = member_list(node->size());
    for (const json::Member& child : *node) {
      budget_.spend(child.key.size());
      members.push_back(json::Member{text(child.key), substituted(child.value)});
    }
    return json::Object::from_unsorted(std::move(members));
  }

 private:
  // A copy of `value` in the arena; paid for by the caller.
  json::Value copied(const json::Value& value) { return json::copy_into(value, arena_); }
  json::String text(std::string_view string) { return json::String::in_arena(string, arena_, string.size()); }
  json::Array array(std::size_t size) {
    json::Array result{json::TreeAllocator<json::Value>(&arena_)};
    result.reserve(size);
    return result;
  }
  json::Members member_list(std::size_t size) {
    json::Members result{json::TreeAllocator<json::Member>(&arena_)};
    result.reserve(size);
    return result;
  }

  const json::Object& bindings_;
  json::TreeArena& arena_;
  json::ResultBudget budget_;
};

// The first block of a substituted copy's arena; later blocks double.
constexpr std::size_t kFirstSubstitutionBlock = 4096;

}  // namespace

json::Value substitute_free_variables(const json::Value& value, const json::Object& bindings) {
  json::BuildingArena arena(kFirstSubstitutionBlock);
  return Substitution(bindings, *arena).substituted(value);
}

MathematicalFunction MathematicalFunction::from_expression(json::Value expression,
                                                           std::vector<std::string> assumptions,
                                                           json::Array evidence,
                                                           std::optional<json::Value> provenance) {
  // Refused where the record is built, so that every function the library
  // holds writes a record that reads back.
  if (json::nesting_depth(expression) > kMaxExpressionDepth) {
    throw QuorlinError::invalid_semantic_document(std::string(kExpressionTooDeep));
  }
  MathematicalFunction function;
  function.schema_version = json::kSchemaVersion;
  function.variables = variable_list(expression);
  function.expression = std::move(expression);
  function.assumptions = std::move(assumptions);
  function.evidence = std::move(evidence);
  function.provenance = std::move(provenance);
  return function;
}

MathematicalFunction MathematicalFunction::from_ir(json::Value expression, const json::Value& metadata) {
  std::vector<std::string> assumptions;
  if (const json::Value* listed = metadata.get(kAssumptions)) {
    assumptions = json::decode<std::vector<std::string>>(*listed);
  }
  json::Array evidence;
  if (const json::Value* carried = metadata.get(kEvidence)) {
    if (const json::Array* entries = carried->if_array()) evidence = *entries;
  }
  std::optional<json::Value> provenance;
  if (const json::Value* carried = metadata.get(kProvenance)) provenance = *carried;
  return from_expression(std::move(expression), std::move(assumptions), std::move(evidence),
                         std::move(provenance));
}

MathematicalFunction MathematicalFunction::substitute(const json::Object& bindings) const {
  MathematicalFunction result;
  result.schema_version = schema_version;
  result.expression = substitute_free_variables(expression, bindings);
  // Splicing values into an expression can nest it deeper than any text the
  // reader accepts; such an expression is refused rather than held.
  json::require_substitution_depth(result.expression);
  result.parameters = parameters;
  for (const json::Member& binding : bindings) result.parameters.insert_or_assign(binding.key, binding.value);
  // A bound name leaves the list unless a bound value brings it back; the free
  // names of the bound values join it.
  result.variables = variable_list(result.expression);
  result.function_type = function_type;
  result.dtype = dtype;
  result.shape = shape;
  result.units = units;
  result.assumptions = assumptions;
  result.evidence = evidence;
  result.provenance = provenance;
  return result;
}

json::Value MathematicalFunction::inspect() const {
  // The hash comes first: when it fails, nothing is built.
  std::string hash = canonical::semantic_hash(expression);
  json::Object summary;
  summary.insert_or_assign(std::string(kAssumptions), json::sequence_value(assumptions));
  summary.insert_or_assign(std::string(kCodomain), to_json_value(function_type.codomain));
  summary.insert_or_assign(std::string(kDomain), to_json_value(function_type.domain));
  summary.insert_or_assign(std::string(kDtype), json::Codec<std::optional<std::string>>::to_value(dtype));
  summary.insert_or_assign(std::string(kEvidence), json::Array(evidence));
  summary.insert_or_assign(std::string(kNumericDomain), to_json_value(function_type.codomain));
  summary.insert_or_assign(std::string(kParameters), parameters);
  summary.insert_or_assign(std::string(kProvenance), provenance ? *provenance : json::Value());
  summary.insert_or_assign(std::string(kSemanticHash), std::move(hash));
  summary.insert_or_assign(std::string(kShape), json::Codec<std::optional<Shape>>::to_value(shape));
  summary.insert_or_assign(std::string(kUnits), json::sequence_value(units));
  summary.insert_or_assign(std::string(kVariables), json::sequence_value(variables));
  return summary;
}

std::string MathematicalFunction::to_tex() const { return render::to_tex(expression); }

void write_json_text(std::string& out, const MathematicalFunction& function) {
  json::Codec<MathematicalFunction>::write(out, function);
}

std::string to_json_text(const MathematicalFunction& function) { return json::to_text(function); }

}  // namespace quorlin::function

namespace quorlin::json {

RecordSchema<function::MathematicalFunction> Codec<function::MathematicalFunction>::describe() {
  using namespace function;  // the member names
  using F = MathematicalFunction;
  return {"MathematicalFunction", {
      required("schema_version", &F::schema_version),
      required(kVariables, &F::variables),
      defaulted(kParameters, &F::parameters),
      required("expression", &F::expression),
      required("function_type", &F::function_type),
      optional_omittable(kDtype, &F::dtype),
      optional_omittable(kShape, &F::shape),
      defaulted(kUnits, &F::units),
      defaulted(kAssumptions, &F::assumptions),
      defaulted(kEvidence, &F::evidence),
      optional_omittable(kProvenance, &F::provenance),
  }};
}

}  // namespace quorlin::json
