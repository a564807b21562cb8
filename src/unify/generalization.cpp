#include "unify/generalization.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ir/node.h"
#include "ir/vocabulary.h"
#include "operation/kernel_operation.h"

namespace quorlin::unify {

namespace {

constexpr std::string_view kSucceeded = "ANTI_UNIFICATION_SUCCEEDED";
constexpr std::string_view kRejected = "ANTI_UNIFICATION_REJECTED";

// Result members.
constexpr std::string_view kLeftSubstitution = "left_substitution";
constexpr std::string_view kRightSubstitution = "right_substitution";
constexpr std::string_view kPattern = "pattern";
constexpr std::string_view kStatus = "status";
constexpr std::string_view kMetavariables = "metavariables";

// Declaration record members.
constexpr std::string_view kCanonicalName = "canonical_name";
constexpr std::string_view kNamespace = "namespace";
constexpr std::string_view kRole = "role";
constexpr std::string_view kShape = "shape";
constexpr std::string_view kNamedDimensions = "named_dimensions";
constexpr std::string_view kDomain = "domain";

constexpr std::string_view kPatternVariablePrefix = "$g";
constexpr std::string_view kMetavariablePrefix = "$v";
constexpr std::string_view kIndexVariablePrefix = "$i";

// Members dropped from every generalized object: they say where or how an
// expression was written, not what it means.
constexpr std::array<std::string_view, 15> kIgnoredFields = {
    "source_span",       "source_spans",       "lowered_from",          "operator_span",
    "callable_span",     "keyword_spans",      "argument_spans",        "condition_span",
    "source_node_ids",   "reduction_order",    "resolution_trace",      "shape_constraints",
    "mathematical_semantic", "alignment_constraints", "numeral_representation",
};

// Default declaration roles.
constexpr std::string_view kScalarRole = "scalar";
constexpr std::string_view kTensorRole = "tensor";
constexpr std::string_view kUserNamespace = "user";

std::string numbered(std::string_view prefix, std::size_t number) {
  return std::string(prefix) + std::to_string(number);
}

const json::Value kNull;

const json::Value& null_value() { return kNull; }

class AntiUnifier {
 public:
  json::Value run(const json::Value& left, const json::Value& right) {
    std::optional<json::Value> pattern = visit(left, right);
    json::Object result;
    result.insert_or_assign(std::string(kLeftSubstitution), json::Object::from_unsorted(std::move(left_)));
    result.insert_or_assign(std::string(kPattern), pattern ? std::move(*pattern) : json::Value());
    result.insert_or_assign(std::string(kRightSubstitution), json::Object::from_unsorted(std::move(right_)));
    result.insert_or_assign(std::string(kStatus), std::string(pattern ? kSucceeded : kRejected));
    return result;
  }

 private:
  // The common pattern, or none when the pair cannot be generalized. The
  // first rejection ends the walk; what the substitutions hold by then stays.
  std::optional<json::Value> visit(const json::Value& left, const json::Value& right) {
    if (left == right) return left;
    if (left.is_array() && right.is_array()) return visit_arrays(left.as_array(), right.as_array());
    if (const json::Object* node = left.if_object()) {
      const json::Object* other = right.if_object();
      if (!other) return std::nullopt;
      return visit_objects(*node, *other);
    }
    if (left.is_string() && right.is_string()) {
      // Every differing pair gets its own variable, even a pair seen before.
      std::string variable = numbered(kPatternVariablePrefix, counter_++);
      left_.push_back({variable, left});
      right_.push_back({variable, right});
      return json::Value(std::move(variable));
    }
    return std::nullopt;
  }

  std::optional<json::Value> visit_arrays(const json::Array& left, const json::Array& right) {
    if (left.size() != right.size()) return std::nullopt;
    json::Array pattern;
    pattern.reserve(left.size());
    for (std::size_t i = 0; i < left.size(); ++i) {
      std::optional<json::Value> element = visit(left[i], right[i]);
      if (!element) return std::nullopt;
      pattern.push_back(std::move(*element));
    }
    return json::Value(std::move(pattern));
  }

  // Same operation on both sides (or none on both), never two different
  // Constants; then the united member names in ascending order, a member
  // missing on one side counting as null there.
  std::optional<json::Value> visit_objects(const json::Object& left, const json::Object& right) {
    const json::Value* left_op = left.find(ir::member::op);
    const json::Value* right_op = right.find(ir::member::op);
    if ((left_op == nullptr) != (right_op == nullptr)) return std::nullopt;
    if (left_op && !(*left_op == *right_op)) return std::nullopt;
    if (left_op && left_op->is_string() && left_op->as_string() == ir::op::Constant) return std::nullopt;

    json::Members members;
    auto l = left.begin();
    auto r = right.begin();
    while (l != left.end() || r != right.end()) {
      std::string key;
      const json::Value* left_value = &null_value();
      const json::Value* right_value = &null_value();
      if (r == right.end() || (l != left.end() && l->key < r->key)) {
        key = l->key;
        left_value = &(l++)->value;
      } else if (l == left.end() || r->key < l->key) {
        key = r->key;
        right_value = &(r++)->value;
      } else {
        key = l->key;
        left_value = &(l++)->value;
        right_value = &(r++)->value;
      }
      std::optional<json::Value> member = visit(*left_value, *right_value);
      if (!member) return std::nullopt;
      members.push_back({std::move(key), std::move(*member)});
    }
    return json::Value(json::Object::from_unsorted(std::move(members)));
  }

  std::size_t counter_ = 0;
  json::Members left_;
  json::Members right_;
};

class Generalizer {
 public:
  explicit Generalizer(const json::Value& declarations) : declarations_(declarations) {}

  json::Value run(const json::Value& expression) {
    json::Value pattern = visit(expression);
    json::Members metavariables;
    metavariables.reserve(metavariables_.size());
    for (auto& [name, record] : metavariables_) metavariables.push_back({name, std::move(record)});
    json::Object result;
    result.insert_or_assign(std::string(kMetavariables), json::Object::from_unsorted(std::move(metavariables)));
    result.insert_or_assign(std::string(kPattern), std::move(pattern));
    return result;
  }

 private:
  json::Value visit(const json::Value& value) {
    if (const json::Array* elements = value.if_array()) {
      json::Array visited;
      visited.reserve(elements->size());
      for (const json::Value& element : *elements) visited.push_back(visit(element));
      return visited;
    }
    const json::Object* node = value.if_object();
    if (!node) return value;
    std::string_view op = ir::operation_of(*node);
    if (op == ir::op::FreeVariable || op == ir::op::BoundVariable) return visit_variable(*node);
    if (op == ir::op::IndexedValue) return visit_indexed(*node);
    if (op == ir::op::FiniteSum || op == ir::op::FiniteProduct || op == ir::op::InfiniteSeries) {
      return visit_binder(*node);
    }
    json::Members members;
    for (const json::Member& member : *node) {
      if (!ignored_generalization_field(member.key)) members.push_back({member.key, visit(member.value)});
    }
    return json::Object::from_unsorted(std::move(members));
  }

  // A name bound by an enclosing binder becomes its index variable; any other
  // name, a BoundVariable outside its binder included, is free.
  json::Value visit_variable(const json::Object& node) {
    std::string name(operation::string_member_or(node, ir::member::name));
    std::string replacement;
    if (const std::string* index = bound_index_variable(name)) {
      replacement = *index;
    } else {
      replacement = metavariable(name, kScalarRole, 0);
    }
    return with_name(node, std::move(replacement), /*visit_indices=*/false);
  }

  // The base of an indexed value is always free; its indices are visited.
  json::Value visit_indexed(const json::Object& node) {
    std::string name(operation::string_member_or(node, ir::member::name));
    const json::Value* indices = node.find(ir::member::indices);
    std::size_t rank = indices && indices->is_array() ? indices->as_array().size() : 0;
    return with_name(node, metavariable(name, kTensorRole, rank), /*visit_indices=*/true);
  }

  // Index variables are numbered by nesting depth, so nested binders always
  // get distinct ones, even when an inner binder reuses an outer name.
  json::Value visit_binder(const json::Object& node) {
    std::string index = numbered(kIndexVariablePrefix, scope_.size());
    scope_.emplace_back(std::string(operation::string_member_or(node, ir::member::bound_index)), index);
    json::Members members;
    for (const json::Member& member : node) {
      if (member.key == ir::member::bound_index || ignored_generalization_field(member.key)) continue;
      members.push_back({member.key, visit(member.value)});
    }
    scope_.pop_back();
    json::Object result = json::Object::from_unsorted(std::move(members));
    result.insert_or_assign(std::string(ir::member::bound_index), std::move(index));
    return result;
  }

  // The node's members without the ignored ones, "name" set to the
  // replacement and every other member copied as it is (only the indices of
  // an indexed value are visited).
  json::Value with_name(const json::Object& node, std::string replacement, bool visit_indices) {
    json::Members members;
    for (const json::Member& member : node) {
      if (member.key == ir::member::name || ignored_generalization_field(member.key)) continue;
      bool visited = visit_indices && member.key == ir::member::indices;
      members.push_back({member.key, visited ? visit(member.value) : member.value});
    }
    members.push_back({std::string(ir::member::name), json::Value(std::move(replacement))});
    return json::Object::from_unsorted(std::move(members));
  }

  // The innermost enclosing binder's index variable for the name, if any.
  const std::string* bound_index_variable(const std::string& name) const {
    for (auto entry = scope_.rbegin(); entry != scope_.rend(); ++entry) {
      if (entry->first == name) return &entry->second;
    }
    return nullptr;
  }

  // The metavariable of a free name. The first occurrence of a name fixes its
  // metavariable and its declaration, whatever role later occurrences have.
  std::string metavariable(const std::string& name, std::string_view role, std::size_t rank) {
    auto found = free_names_.find(name);
    if (found == free_names_.end()) {
      found = free_names_.emplace(name, numbered(kMetavariablePrefix, free_names_.size())).first;
    }
    const std::string& replacement = found->second;
    if (!metavariables_.contains(replacement)) {
      metavariables_.emplace(replacement, declaration(name, role, rank));
    }
    return replacement;
  }

  json::Value declaration(const std::string& name, std::string_view role, std::size_t rank) const {
    if (const json::Object* given = declarations_.if_object()) {
      if (const json::Value* record = given->find(name)) return *record;
    }
    json::Array shape;
    if (role == kTensorRole) shape.assign(rank, json::Value());
    json::Object record;
    record.insert_or_assign(std::string(kCanonicalName), name);
    record.insert_or_assign(std::string(kDomain), json::Value());
    record.insert_or_assign(std::string(kNamedDimensions), json::Array());
    record.insert_or_assign(std::string(kNamespace), std::string(kUserNamespace));
    record.insert_or_assign(std::string(kRole), std::string(role));
    record.insert_or_assign(std::string(kShape), std::move(shape));
    return record;
  }

  const json::Value& declarations_;
  // Bound index names with their index variables, innermost binder last.
  std::vector<std::pair<std::string, std::string>> scope_;
  // Shared by the whole walk: source name -> metavariable name.
  std::map<std::string, std::string, std::less<>> free_names_;
  // Metavariable name -> declaration record; ordered by name as written.
  std::map<std::string, json::Value, std::less<>> metavariables_;
};

}  // namespace

bool ignored_generalization_field(std::string_view name) {
  return std::find(kIgnoredFields.begin(), kIgnoredFields.end(), name) != kIgnoredFields.end();
}

json::Value anti_unify_expression(const json::Value& left, const json::Value& right) {
  return AntiUnifier().run(left, right);
}

json::Value generalize_expression(const json::Value& expression, const json::Value& declarations) {
  return Generalizer(declarations).run(expression);
}

}  // namespace quorlin::unify
