#include "legacy_transformations/exact_rules.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "canonical/compact_order.h"
#include "error/error.h"
#include "ir/node.h"
#include "ir/positional_renaming.h"
#include "ir/vocabulary.h"
#include "legacy_transformations/patterns.h"
#include "legacy_transformations/result_depth.h"
#include "operation/kernel_operation.h"

namespace quorlin::legacy_transformations {

namespace {

constexpr std::string_view kExpressionInvalid = "APPLY_EXACT_EXPRESSION_INVALID";
constexpr std::string_view kOutputs = "outputs";
constexpr std::string_view kExpressionId = "expression_id";
constexpr std::string_view kExpressionPrefix = "expression";
constexpr std::string_view kDefaultReductionOrder = "left_to_right";

constexpr std::string_view kProvenanceMembers[] = {"source_spans", "source_node_ids", "original_index"};

enum class Rule { None, AlphaRename, NeutralElimination, FiniteSum, Commutative };

Rule rule_named(std::string_view rule_id) {
  if (rule_id == "alpha_rename") return Rule::AlphaRename;
  if (rule_id == "neutral_element_elimination") return Rule::NeutralElimination;
  if (rule_id == "finite_sum_normalization") return Rule::FiniteSum;
  if (rule_id == "simple_commutative_normalization") return Rule::Commutative;
  return Rule::None;
}

bool is_provenance_member(std::string_view key) {
  return std::find(std::begin(kProvenanceMembers), std::end(kProvenanceMembers), key) != std::end(kProvenanceMembers);
}

json::Value constant(json::Value value) {
  return json::Object{{json::String(ir::member::op), json::Value(ir::op::Constant)},
                      {json::String(ir::member::value), std::move(value)}};
}

// A rebuilt value with the depth it nests, so the answer's depth is known
// as it is built.
struct Built {
  json::Value value;
  std::size_t depth = 0;
};

// One application of one rule over one value, the binder scopes of
// "alpha_rename" kept as it walks.
class ExactPass {
 public:
  explicit ExactPass(Rule rule) : rule_(rule) {}

  // `binder_depth` counts the binders renamed above the node; `level` the
  // containers of the answer around it.
  Built apply(const json::Value& node, std::uint64_t binder_depth, std::size_t level) {
    if (const json::Array* elements = node.if_array()) {
      std::vector<std::size_t> depths;
      Built built{apply_to_elements(*elements, binder_depth, level, depths), 0};
      built.depth = container_depth(depths);
      require_answer_depth(level, built.depth);
      return built;
    }
    if (const json::Object* members = node.if_object()) {
      Built built = apply_to_object(*members, binder_depth, level);
      require_answer_depth(level, built.depth);
      return built;
    }
    return {node, 0};
  }

 private:
  // What a rebuilt object holds before its rule is applied: its members with
  // the depth of each, and the depth of each element of "args" when that is
  // an array.
  struct RebuiltObject {
    json::Members members;
    std::vector<std::size_t> member_depths;
    std::vector<std::size_t> args_depths;
  };

  // How deep a container of parts nesting `depths` deep nests.
  static std::size_t container_depth(const std::vector<std::size_t>& depths) {
    std::size_t deepest = 0;
    for (std::size_t depth : depths) deepest = std::max(deepest, depth);
    return deepest + 1;
  }

  json::Array apply_to_elements(const json::Array& elements, std::uint64_t binder_depth, std::size_t level,
                                std::vector<std::size_t>& depths) {
    json::Array rebuilt;
    rebuilt.reserve(elements.size());
    depths.reserve(elements.size());
    for (const json::Value& element : elements) {
      Built built = apply(element, binder_depth, level + 1);
      depths.push_back(built.depth);
      rebuilt.push_back(std::move(built.value));
    }
    return rebuilt;
  }

  Built apply_to_object(const json::Object& node, std::uint64_t binder_depth, std::size_t level) {
    const json::String* op = node.find_string(ir::member::op);
    if (rule_ != Rule::AlphaRename) return apply_rule(apply_to_members(node, binder_depth, level), op);
    const ir::PositionalRenaming::Entered entered = renaming_.enter(node, binder_depth);
    RebuiltObject rebuilt = apply_to_members(node, entered.member_depth(), level, &entered);
    renaming_.close(entered);
    // Texts stay texts, so the members' depths stand.
    renaming_.rename(rebuilt.members, entered);
    return apply_rule(std::move(rebuilt), op);
  }

  // The object without its provenance members, every other member's value
  // rebuilt. A provenance member is dropped unvisited. With `scope`, the
  // node's bindings are open, and closed while a member read outside them is
  // walked (its bounds, index domain, limit target and a fold's or
  // reduction's starting value, as the canonical form reads them: so
  // Σ_{k<3} Σ_{k<k} 1 keeps the inner bound the outer k's); that member
  // still lies at `binder_depth`, as every member of a renamed binder does,
  // so the numbering of the binders inside it is unchanged.
  RebuiltObject apply_to_members(const json::Object& node, std::uint64_t binder_depth, std::size_t level,
                                 const ir::PositionalRenaming::Entered* scope = nullptr) {
    const std::string_view operation = ir::operation_of(node);
    RebuiltObject rebuilt;
    rebuilt.members.reserve(node.size());
    rebuilt.member_depths.reserve(node.size());
    for (const json::Member& member : node) {
      if (is_provenance_member(member.key)) continue;
      const bool outside_scope = scope && ir::read_outside_binder_scope(operation, member.key);
      if (outside_scope) renaming_.close(*scope);
      Built built;
      if (const json::Array* elements = member.value.if_array(); elements && member.key == ir::member::args) {
        built.value = apply_to_elements(*elements, binder_depth, level + 1, rebuilt.args_depths);
        built.depth = container_depth(rebuilt.args_depths);
        require_answer_depth(level + 1, built.depth);
      } else {
        built = apply(member.value, binder_depth, level + 1);
      }
      if (outside_scope) renaming_.reopen(*scope);
      rebuilt.members.push_back({member.key, std::move(built.value)});
      rebuilt.member_depths.push_back(built.depth);
    }
    return rebuilt;
  }

  static Built object_of(RebuiltObject rebuilt) {
    Built built{json::Value(), container_depth(rebuilt.member_depths)};
    built.value = json::Object::from_unsorted(std::move(rebuilt.members));
    return built;
  }

  // The member's index, or none.
  static std::optional<std::size_t> member_at(const RebuiltObject& rebuilt, std::string_view key) {
    for (std::size_t i = 0; i < rebuilt.members.size(); ++i) {
      if (rebuilt.members[i].key == key) return i;
    }
    return std::nullopt;
  }

  Built apply_rule(RebuiltObject rebuilt, const json::String* op) {
    if (!op) return object_of(std::move(rebuilt));
    switch (rule_) {
      case Rule::NeutralElimination:
        if (*op == ir::op::Add) return drop_neutral_operands(std::move(rebuilt), zero_, zero_double_);
        if (*op == ir::op::Multiply) return drop_neutral_operands(std::move(rebuilt), one_, one_double_);
        break;
      case Rule::FiniteSum:
        if (*op == ir::op::TransformReduce) return finite_sum(std::move(rebuilt));
        break;
      case Rule::Commutative:
        if (*op == ir::op::Add || *op == ir::op::Multiply) sort_by_compact_text(rebuilt);
        break;
      case Rule::AlphaRename:
      case Rule::None:
        break;
    }
    return object_of(std::move(rebuilt));
  }

  // The operands that are not the neutral constant, in order; a single one
  // left stands in for the node.
  static Built drop_neutral_operands(RebuiltObject rebuilt, const json::Value& neutral,
                                     const json::Value& neutral_double) {
    const std::optional<std::size_t> args = member_at(rebuilt, ir::member::args);
    json::Array kept;
    std::vector<std::size_t> kept_depths;
    if (args && rebuilt.members[*args].value.is_array()) {
      json::Array& operands = rebuilt.members[*args].value.as_array();
      for (std::size_t i = 0; i < operands.size(); ++i) {
        if (operands[i] == neutral || operands[i] == neutral_double) continue;
        kept.push_back(std::move(operands[i]));
        kept_depths.push_back(rebuilt.args_depths[i]);
      }
    }
    if (kept.size() == 1) return {std::move(kept.front()), kept_depths.front()};
    const std::size_t kept_depth = container_depth(kept_depths);
    if (args) {
      rebuilt.members[*args].value = std::move(kept);
      rebuilt.member_depths[*args] = kept_depth;
    } else {
      rebuilt.members.push_back({json::String(ir::member::args), std::move(kept)});
      rebuilt.member_depths.push_back(kept_depth);
    }
    return object_of(std::move(rebuilt));
  }

  // An additive TransformReduce as a FiniteSum, added to its initial value
  // unless that is zero.
  Built finite_sum(RebuiltObject rebuilt) {
    const std::optional<std::size_t> reduction = member_at(rebuilt, ir::member::reduction);
    const json::String* reduction_text = reduction ? rebuilt.members[*reduction].value.if_string() : nullptr;
    if (!reduction_text || *reduction_text != ir::op::Add) return object_of(std::move(rebuilt));

    std::size_t deepest = 0;
    auto take = [&](std::string_view key) {
      const std::optional<std::size_t> at = member_at(rebuilt, key);
      if (!at) return json::Value();
      deepest = std::max(deepest, rebuilt.member_depths[*at]);
      return std::move(rebuilt.members[*at].value);
    };
    json::Value bound_index = take(ir::member::bound_index);
    json::Value index_domain = take(ir::member::index_domain);
    json::Value body = take(ir::member::transform);
    const bool has_order = member_at(rebuilt, ir::member::reduction_order).has_value();
    json::Value order = has_order ? take(ir::member::reduction_order) : json::Value(kDefaultReductionOrder);
    std::size_t initial_depth = 0;
    json::Value initial;
    if (const std::optional<std::size_t> at = member_at(rebuilt, ir::member::initial_value)) {
      initial_depth = rebuilt.member_depths[*at];
      initial = std::move(rebuilt.members[*at].value);
    }

    Built sum{json::Object{{json::String(ir::member::body), std::move(body)},
                           {json::String(ir::member::bound_index), std::move(bound_index)},
                           {json::String(ir::member::index_domain), std::move(index_domain)},
                           {json::String(ir::member::op), json::Value(ir::op::FiniteSum)},
                           {json::String(ir::member::reduction_order), std::move(order)}},
              deepest + 1};
    if (initial == zero_ || initial == zero_double_) return sum;
    json::Array operands;
    operands.reserve(2);
    operands.push_back(std::move(initial));
    operands.push_back(std::move(sum.value));
    return {json::Object{{json::String(ir::member::args), std::move(operands)},
                         {json::String(ir::member::op), json::Value(ir::op::Add)}},
            std::max(initial_depth, sum.depth) + 2};
  }

  // Sorts "args", when an array, stably by the operands' compact text.
  static void sort_by_compact_text(RebuiltObject& rebuilt) {
    const std::optional<std::size_t> args = member_at(rebuilt, ir::member::args);
    if (!args || !rebuilt.members[*args].value.is_array()) return;
    json::Array& operands = rebuilt.members[*args].value.as_array();
    json::Array sorted;
    sorted.reserve(operands.size());
    for (std::size_t i : canonical::compact_text_order(operands)) sorted.push_back(std::move(operands[i]));
    operands = std::move(sorted);
  }

  Rule rule_;
  ir::PositionalRenaming renaming_;
  const json::Value zero_ = constant(json::Value(0));
  const json::Value zero_double_ = constant(json::Value(0.0));
  const json::Value one_ = constant(json::Value(1));
  const json::Value one_double_ = constant(json::Value(1.0));
};

}  // namespace

json::Value apply_exact(const json::Value& expression, std::string_view rule_id) {
  if (!expression.is_null() && !expression.is_object()) {
    throw QuorlinError::invalid_semantic_document(std::string(kExpressionInvalid));
  }
  const json::Value* outputs = expression.get(kOutputs);
  ExactPass pass(rule_named(rule_id));
  // The outputs lie inside the document object.
  json::Value new_outputs = pass.apply(operation::copy_or(outputs), 0, 1).value;

  json::Members document;
  if (const json::Object* members = expression.if_object()) {
    document.reserve(members->size() + 1);
    for (const json::Member& member : *members) {
      if (member.key != kOutputs && member.key != kExpressionId) document.push_back(member);
    }
  }
  std::string id = stable_id(kExpressionPrefix, new_outputs);
  document.push_back({json::String(kOutputs), std::move(new_outputs)});
  document.push_back({json::String(kExpressionId), json::Value(std::move(id))});
  return json::Object::from_unsorted(std::move(document));
}

}  // namespace quorlin::legacy_transformations
