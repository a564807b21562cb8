#include "debugger_provenance/first_difference.h"

#include <algorithm>
#include <vector>

#include "json/text.h"

namespace quorlin::debugger_provenance {

namespace {

constexpr std::string_view kOp = "op";
constexpr std::string_view kConstant = "Constant";
constexpr std::string_view kSourceSpan = "source_span";
constexpr std::string_view kArgs = "args";
constexpr std::string_view kArgumentSpans = "argument_spans";
constexpr std::string_view kCondition = "condition";
constexpr std::string_view kIndices = "indices";

// The attributes compared before any child, in this order; "value" only on
// two Constant nodes.
struct AttributeRow {
  std::string_view member;
  std::string_view kind;
  bool mathematical;
};

constexpr AttributeRow kAttributes[] = {
    {"value", kConstantMismatch, true},         {"axes", kAxisMismatch, true},
    {"axis", kAxisMismatch, true},              {"dimensions", kDimensionMismatch, true},
    {"dimension", kDimensionMismatch, true},    {"shape", kShapeMismatch, true},
    {"dtype", kDtypeMismatch, false},           {"family_id", kApproximationFamilyMismatch, true},
    {"method", kApproximationFamilyMismatch, true},
};

// The members through which the walk descends, in this order.
constexpr std::string_view kChildren[] = {"args",  "input",   "body",         "condition",       "then",
                                          "else",  "indices", "base",         "expression",      "index_domain",
                                          "lower", "upper",   "upper_exclusive", "step"};

constexpr std::string_view kReductionOps[] = {"Reduce", "FoldLeft", "FiniteSum", "FiniteProduct",
                                              "TransformReduce"};
constexpr std::string_view kApproximationOps[] = {"DiscreteDifference", "Interpolation", "Derivative",
                                                  "Quadrature"};
constexpr std::string_view kCast = "Cast";

// Members that say where a node was recorded or how it was produced, not what
// it means; sorted for lookup.
constexpr std::string_view kNonSemanticMembers[] = {
    "alignment_constraints", "api",          "argument_spans",   "branch_spans",     "callable_span",
    "canonical_name",        "condition_span", "expression_id",  "keyword_spans",    "local_name",
    "normalization",         "operator_span", "original_index",  "provenance",       "reference_contract",
    "shape_constraints",     "source_node_ids", "source_span",   "source_spans",
};

static_assert(std::is_sorted(std::begin(kNonSemanticMembers), std::end(kNonSemanticMembers)));

bool is_non_semantic(std::string_view name) {
  return std::binary_search(std::begin(kNonSemanticMembers), std::end(kNonSemanticMembers), name);
}

template <std::size_t N>
bool is_one_of(const json::String* op, const std::string_view (&names)[N]) {
  return op != nullptr && std::find(std::begin(names), std::end(names), op->view()) != std::end(names);
}

// One side of the implementation at a position of the walk: the node itself
// and, when the walk reached it as the i-th argument of a node that recorded
// "argument_spans" and the argument records no "source_span" of its own, the
// span the argument takes over. Holding the span beside the node instead of
// copying the node keeps the walk free of copies.
struct ActualSide {
  const json::Value& node;
  const json::Value* argument_span = nullptr;

  // The node as the comparison sees it, built only for a record.
  json::Value materialize() const {
    if (argument_span == nullptr) return node;
    json::Object object = node.is_object() ? node.as_object() : json::Object{};
    object.insert_or_assign(json::String(kSourceSpan), *argument_span);
    return json::Value(std::move(object));
  }

  // A member of the node as the comparison sees it.
  const json::Value* find(std::string_view key) const {
    if (argument_span != nullptr && key == kSourceSpan) return argument_span;
    return node.get(key);
  }

  bool is_object() const { return argument_span != nullptr || node.is_object(); }
};

bool equal(const json::Value& expected, const ActualSide& actual) {
  if (actual.argument_span == nullptr) return expected == actual.node;
  // The actual side is the node with one more member, "source_span".
  const json::Object* object = expected.if_object();
  if (object == nullptr) return false;
  const std::size_t actual_size = actual.node.is_object() ? actual.node.as_object().size() + 1 : 1;
  if (object->size() != actual_size) return false;
  for (const json::Member& member : *object) {
    const json::Value* other = actual.find(member.key);
    if (other == nullptr || !(member.value == *other)) return false;
  }
  return true;
}

json::Value or_null(const json::Value* value) { return value ? *value : json::Value(); }

class Walk {
 public:
  std::optional<DivergenceCandidate> compare(const json::Value& expected, const ActualSide& actual,
                                             std::optional<std::string_view> role) {
    if (equal(expected, actual)) return std::nullopt;
    if (!expected.is_object() || !actual.is_object()) return node_record(expected, actual, role);
    const json::Value* expected_op = expected.get(kOp);
    const json::Value* actual_op = actual.find(kOp);
    if ((expected_op == nullptr) != (actual_op == nullptr) ||
        (expected_op != nullptr && !(*expected_op == *actual_op))) {
      return node_record(expected, actual, role);
    }
    const json::String* op_text = expected_op ? expected_op->if_string() : nullptr;
    const bool constant = op_text != nullptr && *op_text == kConstant;
    for (const AttributeRow& row : kAttributes) {
      if (row.member == "value" && !constant) continue;
      const json::Value* e = expected.get(row.member);
      const json::Value* a = actual.find(row.member);
      if ((e == nullptr) == (a == nullptr) && (e == nullptr || *e == *a)) continue;
      return attribute_record(row, op_text, expected, actual, role);
    }
    for (std::string_view name : kChildren) {
      const json::Value* e = expected.get(name);
      const json::Value* a = actual.find(name);
      if (e == nullptr && a == nullptr) continue;
      if (e == nullptr || a == nullptr) return child_record(name, e, a, kUnknownSemanticDivergence);
      const json::Array* e_items = e->if_array();
      const json::Array* a_items = a->if_array();
      if (e_items != nullptr && a_items != nullptr) {
        if (e_items->size() != a_items->size()) {
          return child_record(name, e, a, name == kIndices ? kIndexMismatch : kUnknownSemanticDivergence);
        }
        if (auto found = compare_elements(name, *e_items, *a_items, actual)) return found;
        continue;
      }
      path_.emplace_back(name);
      auto found = compare(*e, ActualSide{*a}, name);
      path_.pop_back();
      if (found) return found;
    }
    return std::nullopt;
  }

 private:
  std::optional<DivergenceCandidate> compare_elements(std::string_view name, const json::Array& expected,
                                                      const json::Array& actual, const ActualSide& parent) {
    // An implementation argument without its own span takes the span its
    // call recorded for that position; the theory side never does.
    const json::Array* argument_spans = nullptr;
    if (name == kArgs) {
      const json::Value* spans = parent.find(kArgumentSpans);
      argument_spans = spans ? spans->if_array() : nullptr;
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
      ActualSide element{actual[i]};
      if (argument_spans != nullptr && i < argument_spans->size() && actual[i].get(kSourceSpan) == nullptr) {
        element.argument_span = &(*argument_spans)[i];
      }
      path_.emplace_back(name);
      path_.emplace_back(static_cast<std::uint64_t>(i));
      auto found = compare(expected[i], element, name);
      path_.pop_back();
      path_.pop_back();
      if (found) return found;
    }
    return std::nullopt;
  }

  DivergenceCandidate record(std::string_view type, json::Value expected, json::Value actual, json::Array path,
                             std::optional<std::string_view> role, bool mathematical) const {
    return DivergenceCandidate{std::string(type),
                               std::move(expected),
                               std::move(actual),
                               std::move(path),
                               role ? json::Value(*role) : json::Value(),
                               mathematical,
                               {}};
  }

  DivergenceCandidate node_record(const json::Value& expected, const ActualSide& actual,
                                  std::optional<std::string_view> role) const {
    const auto [kind, mathematical] = divergence_kind(expected, actual.node, role);
    return record(kind, expected, actual.materialize(), path_, role, mathematical);
  }

  // The attribute on each side, in a small object with the shared op and the
  // node's own "source_span" when it has one.
  static json::Value attribute_side(const AttributeRow& row, const json::String* op_text,
                                    const json::Value* member, const json::Value* span) {
    json::Object side;
    side.insert_or_assign(json::String(kOp), op_text ? json::Value(*op_text) : json::Value());
    side.insert_or_assign(json::String(row.member), or_null(member));
    if (span != nullptr) side.insert_or_assign(json::String(kSourceSpan), *span);
    return json::Value(std::move(side));
  }

  DivergenceCandidate attribute_record(const AttributeRow& row, const json::String* op_text,
                                       const json::Value& expected, const ActualSide& actual,
                                       std::optional<std::string_view> role) const {
    json::Array path = path_;
    path.emplace_back(row.member);
    return record(row.kind,
                  attribute_side(row, op_text, expected.get(row.member), expected.get(kSourceSpan)),
                  attribute_side(row, op_text, actual.find(row.member), actual.find(kSourceSpan)),
                  std::move(path), role, row.mathematical);
  }

  // A child member present on one side only, or two child lists of
  // different lengths: the child's name is the role.
  DivergenceCandidate child_record(std::string_view name, const json::Value* expected, const json::Value* actual,
                                   std::string_view kind) const {
    json::Array path = path_;
    path.emplace_back(name);
    return record(kind, or_null(expected), or_null(actual), std::move(path), name, true);
  }

  json::Array path_;
};

// Recursion is bounded by the depth policy: no value nests deeper than
// json::kMaxDepth levels.
json::Value clean(const json::Value& value) {
  if (const json::Array* items = value.if_array()) {
    json::Array cleaned;
    cleaned.reserve(items->size());
    for (const json::Value& item : *items) cleaned.push_back(clean(item));
    return json::Value(std::move(cleaned));
  }
  if (const json::Object* object = value.if_object()) {
    json::Members kept;
    kept.reserve(object->size());
    for (const json::Member& member : *object) {
      if (!is_non_semantic(member.key)) kept.push_back({member.key, clean(member.value)});
    }
    // Already in key order: the source object was.
    return json::Value(json::Object::from_unsorted(std::move(kept)));
  }
  return value;
}

}  // namespace

std::optional<DivergenceCandidate> first_difference(const json::Value& expected, const json::Value& actual) {
  return Walk().compare(expected, ActualSide{actual}, std::nullopt);
}

std::pair<std::string_view, bool> divergence_kind(const json::Value& expected, const json::Value& actual,
                                                  std::optional<std::string_view> role) {
  const json::Value* expected_member = expected.get(kOp);
  const json::Value* actual_member = actual.get(kOp);
  const json::String* expected_op = expected_member ? expected_member->if_string() : nullptr;
  const json::String* actual_op = actual_member ? actual_member->if_string() : nullptr;
  if (expected_op == nullptr && actual_op == nullptr) {
    return {role && *role == kCondition ? kBranchConditionMismatch : kUnknownSemanticDivergence, true};
  }
  if (is_one_of(expected_op, kReductionOps) || is_one_of(actual_op, kReductionOps)) return {kReductionMismatch, true};
  if (is_one_of(expected_op, kApproximationOps) || is_one_of(actual_op, kApproximationOps)) {
    return {kApproximationFamilyMismatch, true};
  }
  if ((expected_op && *expected_op == kCast) || (actual_op && *actual_op == kCast)) return {kCastMismatch, false};
  return {kOperatorMismatch, true};
}

json::Value semantic_clean(const json::Value& value) { return clean(value); }

std::string semantic_signature(const json::Value& value) { return json::to_compact(semantic_clean(value)); }

}  // namespace quorlin::debugger_provenance
