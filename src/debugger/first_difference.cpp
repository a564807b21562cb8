#include "debugger/first_difference.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "ir/node.h"
#include "ir/vocabulary.h"
#include "json/text.h"
#include "operation/kernel_operation.h"

namespace quorlin::debugger {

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

bool is_child(std::string_view name) {
  return std::find(std::begin(kChildren), std::end(kChildren), name) != std::end(kChildren);
}

bool is_attribute(std::string_view name, bool constant) {
  for (const AttributeRow& row : kAttributes) {
    if (row.member == name) return constant || name != "value";
  }
  return false;
}

bool is_scoping(std::string_view name) {
  return std::find(ir::kScopingMembers.begin(), ir::kScopingMembers.end(), name) != ir::kScopingMembers.end();
}

bool is_structured(const json::Value* value) { return value != nullptr && (value->is_object() || value->is_array()); }

// A variable brought into scope by a pair of nodes compared with each other:
// the name each side's node gives it, nullptr on a side whose node binds none
// under that member.
struct Binding {
  const json::String* expected;
  const json::String* actual;

  // Whether the two sides name the variable differently, or only one binds it.
  bool renamed() const { return expected == nullptr || actual == nullptr || !(*expected == *actual); }
};

// The variables a pair of nodes binds: one binding for each of "bound_index",
// "variable" and "bound_variable" that holds a string on either side. They are
// in force in the nodes' members except their bounds and starting value, as
// canonical form takes them; which members those are depends on the nodes'
// operation (the theory side's, shared whenever their members are compared).
struct NodeBindings {
  std::array<Binding, ir::kScopingMembers.size()> items{};
  std::size_t count = 0;
  std::string_view operation;
};

// Compares the two trees in a fixed order: whole nodes, the fixed attributes,
// the fixed child members. What those lists leave out is compared after them,
// at every node: every other member that carries meaning, so that
// finding nothing means the two trees are equal up to their bookkeeping
// members and the names of bound variables. Bound names are compared through
// the binders in force: a BoundVariable means the same on both sides when the
// innermost binder of its name is the same pair of nodes, or, bound by none on
// either side, when the two spellings agree.
class Walk {
 public:
  std::optional<DivergenceCandidate> run(const json::Value& expected, const json::Value& actual) {
    if (!differs(expected, ActualSide{actual}, std::nullopt)) return std::nullopt;
    return std::move(found_);
  }

 private:
  // Whether the two sides differ; the first difference's record is kept in
  // found_, unless the walk only probes whether there is one.
  bool differs(const json::Value& expected, const ActualSide& actual, std::optional<std::string_view> role) {
    // Equal text means equal meaning while every binder in force names its
    // variable alike on both sides.
    if (misaligned_ == 0 && equal(expected, actual)) return false;
    if (!expected.is_object() || !actual.is_object()) {
      if (same_meaning(expected, actual.node)) return false;
      return node_record(expected, actual, role);
    }
    const NodeBindings bindings = bindings_of(expected, actual);
    const json::Value* expected_op = expected.get(kOp);
    const json::Value* actual_op = actual.find(kOp);
    if ((expected_op == nullptr) != (actual_op == nullptr) ||
        (expected_op != nullptr && member_values_differ(kOp, *expected_op, *actual_op, bindings))) {
      return node_record(expected, actual, role);
    }
    const json::String* op_text = expected_op ? expected_op->if_string() : nullptr;
    const bool constant = op_text != nullptr && *op_text == kConstant;
    for (const AttributeRow& row : kAttributes) {
      if (row.member == "value" && !constant) continue;
      const json::Value* e = expected.get(row.member);
      const json::Value* a = actual.find(row.member);
      if ((e == nullptr) == (a == nullptr) && (e == nullptr || !member_values_differ(row.member, *e, *a, bindings))) {
        continue;
      }
      return attribute_record(row, op_text, expected, actual, role);
    }
    for (std::string_view name : kChildren) {
      if (child_differs(name, expected.get(name), actual.find(name), actual, bindings)) return true;
    }
    // An implementation argument that is no object yet took over its call's
    // span compares as an object through the lists; its meaning is not one.
    if (!actual.node.is_object()) return node_record(expected, actual, role);
    return other_member_differs(op_text, constant, expected, actual, role, bindings);
  }

  // One child member of two nodes; `parent` is the implementation node.
  bool child_differs(std::string_view name, const json::Value* e, const json::Value* a, const ActualSide& parent,
                     const NodeBindings& bindings) {
    if (e == nullptr && a == nullptr) return false;
    if (e == nullptr || a == nullptr) return child_record(name, e, a, kUnknownSemanticDivergence);
    const InScope scope(*this, bindings, name);
    const json::Array* e_items = e->if_array();
    const json::Array* a_items = a->if_array();
    if (e_items != nullptr && a_items != nullptr) {
      if (e_items->size() != a_items->size()) {
        return child_record(name, e, a, name == kIndices ? kIndexMismatch : kUnknownSemanticDivergence);
      }
      return elements_differ(name, *e_items, *a_items, parent);
    }
    path_.emplace_back(name);
    const bool found = differs(*e, ActualSide{*a}, name);
    path_.pop_back();
    return found;
  }

  // The members outside both lists, in ascending byte order of their names,
  // bookkeeping members left out. One that holds an object or an array on
  // either side is compared as a child; one that holds other values on both
  // sides, or on one side only, as an attribute. The names a node binds
  // differ only through the references to them.
  bool other_member_differs(const json::String* op_text, bool constant, const json::Value& expected,
                            const ActualSide& actual, std::optional<std::string_view> role,
                            const NodeBindings& bindings) {
    const json::Object& e_members = expected.as_object();
    const json::Object& a_members = actual.node.as_object();
    auto e_at = e_members.begin();
    auto a_at = a_members.begin();
    while (e_at != e_members.end() || a_at != a_members.end()) {
      std::string_view name;
      if (a_at == a_members.end() || (e_at != e_members.end() && e_at->key.view() <= a_at->key.view())) {
        name = e_at->key.view();
      } else {
        name = a_at->key.view();
      }
      const json::Value* e = nullptr;
      const json::Value* a = nullptr;
      if (e_at != e_members.end() && e_at->key.view() == name) e = &(e_at++)->value;
      if (a_at != a_members.end() && a_at->key.view() == name) a = &(a_at++)->value;
      if (name == kOp || is_child(name) || is_attribute(name, constant) || is_non_semantic(name)) continue;
      if (is_structured(e) || is_structured(a)) {
        if (child_differs(name, e, a, actual, bindings)) return true;
        continue;
      }
      if (e != nullptr && a != nullptr && same_attribute(name, op_text, *e, *a)) continue;
      return attribute_record(AttributeRow{name, kUnknownSemanticDivergence, true}, op_text, expected, actual, role);
    }
    return false;
  }

  // Two values of a member that holds neither an object nor an array.
  bool same_attribute(std::string_view name, const json::String* op_text, const json::Value& e,
                      const json::Value& a) const {
    const json::String* e_name = e.if_string();
    const json::String* a_name = a.if_string();
    if (e_name == nullptr || a_name == nullptr) return e == a;
    if (is_scoping(name)) return true;
    if (name == "name" && op_text != nullptr && *op_text == ir::op::BoundVariable) {
      return same_bound_name(*e_name, *a_name);
    }
    return e == a;
  }

  bool same_bound_name(const json::String& e, const json::String& a) const {
    const std::ptrdiff_t e_binder = innermost_binder(&Binding::expected, e);
    const std::ptrdiff_t a_binder = innermost_binder(&Binding::actual, a);
    return e_binder == a_binder && (e_binder >= 0 || e == a);
  }

  std::ptrdiff_t innermost_binder(const json::String* Binding::*side, const json::String& name) const {
    for (std::size_t i = scope_.size(); i-- > 0;) {
      const json::String* bound = scope_[i].*side;
      if (bound != nullptr && *bound == name) return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
  }

  // Called with two objects only.
  static NodeBindings bindings_of(const json::Value& expected, const ActualSide& actual) {
    NodeBindings bindings;
    bindings.operation = ir::operation_of(expected.as_object());
    for (std::string_view member : ir::kScopingMembers) {
      const json::Value* e = expected.get(member);
      const json::Value* a = actual.find(member);
      const json::String* e_name = e ? e->if_string() : nullptr;
      const json::String* a_name = a ? a->if_string() : nullptr;
      if (e_name != nullptr || a_name != nullptr) bindings.items[bindings.count++] = {e_name, a_name};
    }
    return bindings;
  }

  // Puts a pair of nodes' variables in force while one of their members is
  // compared, unless the nodes read that member in the enclosing scope.
  class InScope {
   public:
    InScope(Walk& walk, const NodeBindings& bindings, std::string_view member) : walk_(walk) {
      if (bindings.count == 0 || ir::read_outside_binder_scope(bindings.operation, member)) return;
      for (std::size_t i = 0; i < bindings.count; ++i) walk_.push(bindings.items[i]);
      count_ = bindings.count;
    }
    InScope(const InScope&) = delete;
    InScope& operator=(const InScope&) = delete;
    ~InScope() {
      for (std::size_t i = 0; i < count_; ++i) walk_.pop();
    }

   private:
    Walk& walk_;
    std::size_t count_ = 0;
  };

  void push(const Binding& binding) {
    misaligned_ += binding.renamed();
    scope_.push_back(binding);
  }

  void pop() {
    misaligned_ -= scope_.back().renamed();
    scope_.pop_back();
  }

  // Whether the values of a member compared as a whole (an op, an attribute)
  // differ in meaning: bookkeeping members inside them and the names of
  // variables bound around them do not count.
  bool member_values_differ(std::string_view member, const json::Value& expected, const json::Value& actual,
                            const NodeBindings& bindings) {
    if (!is_structured(&expected) && !is_structured(&actual)) return !(expected == actual);
    const InScope scope(*this, bindings, member);
    ++probing_;
    const bool found = differs(expected, ActualSide{actual}, std::nullopt);
    --probing_;
    return found;
  }

  // Whether two values of which at least one is no object mean the same: two
  // arrays element by element, anything else by JSON equality. An argument's
  // recorded span is no part of its meaning, so the implementation value is
  // taken without it.
  bool same_meaning(const json::Value& expected, const json::Value& actual) {
    const json::Array* e_items = expected.if_array();
    const json::Array* a_items = actual.if_array();
    if (e_items == nullptr || a_items == nullptr) return expected == actual;
    if (e_items->size() != a_items->size()) return false;
    ++probing_;
    bool same = true;
    for (std::size_t i = 0; same && i < e_items->size(); ++i) {
      same = !differs((*e_items)[i], ActualSide{(*a_items)[i]}, std::nullopt);
    }
    --probing_;
    return same;
  }

  bool elements_differ(std::string_view name, const json::Array& expected, const json::Array& actual,
                       const ActualSide& parent) {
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
      const bool found = differs(expected[i], element, name);
      path_.pop_back();
      path_.pop_back();
      if (found) return true;
    }
    return false;
  }

  // Keeps the record of the first difference, unless probing; always true.
  bool record(std::string_view type, json::Value expected, json::Value actual, json::Array path,
              std::optional<std::string_view> role, bool mathematical) {
    found_ = DivergenceCandidate{std::string(type),
                                 std::move(expected),
                                 std::move(actual),
                                 std::move(path),
                                 role ? json::Value(*role) : json::Value(),
                                 mathematical,
                                 {}};
    return true;
  }

  bool node_record(const json::Value& expected, const ActualSide& actual, std::optional<std::string_view> role) {
    if (probing_ > 0) return true;
    const auto [kind, mathematical] = divergence_kind(expected, actual.node, role);
    return record(kind, expected, actual.materialize(), path_, role, mathematical);
  }

  // The attribute on each side, in a small object with the shared op and the
  // node's own "source_span" when it has one.
  static json::Value attribute_side(const AttributeRow& row, const json::String* op_text,
                                    const json::Value* member, const json::Value* span) {
    json::Object side;
    side.insert_or_assign(json::String(kOp), op_text ? json::Value(*op_text) : json::Value());
    side.insert_or_assign(json::String(row.member), operation::copy_or(member));
    if (span != nullptr) side.insert_or_assign(json::String(kSourceSpan), *span);
    return json::Value(std::move(side));
  }

  bool attribute_record(const AttributeRow& row, const json::String* op_text, const json::Value& expected,
                        const ActualSide& actual, std::optional<std::string_view> role) {
    if (probing_ > 0) return true;
    json::Array path = path_;
    path.emplace_back(row.member);
    return record(row.kind, attribute_side(row, op_text, expected.get(row.member), expected.get(kSourceSpan)),
                  attribute_side(row, op_text, actual.find(row.member), actual.find(kSourceSpan)), std::move(path),
                  role, row.mathematical);
  }

  // A child member present on one side only, or two child lists of
  // different lengths: the child's name is the role.
  bool child_record(std::string_view name, const json::Value* expected, const json::Value* actual,
                    std::string_view kind) {
    if (probing_ > 0) return true;
    json::Array path = path_;
    path.emplace_back(name);
    return record(kind, operation::copy_or(expected), operation::copy_or(actual), std::move(path), name, true);
  }

  json::Array path_;
  std::optional<DivergenceCandidate> found_;
  // Nested probes of whether two values differ at all, which keep no record.
  std::size_t probing_ = 0;
  // The variables in force, innermost last, and how many of them the two
  // sides name differently (or only one side binds).
  std::vector<Binding> scope_;
  std::size_t misaligned_ = 0;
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
  return Walk().run(expected, actual);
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

}  // namespace quorlin::debugger
