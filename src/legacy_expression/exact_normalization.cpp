#include "legacy_expression/exact_normalization.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "digest/digest.h"
#include "error/error.h"
#include "ir/node.h"
#include "ir/positional_renaming.h"

namespace quorlin::legacy_expression {

namespace {

constexpr std::string_view kOutputsRequired = "EXPRESSION_OUTPUTS_REQUIRED";
constexpr std::string_view kSchemaVersion = "0.1";
constexpr std::string_view kIdentifierPrefix = "canonical-expression";
constexpr std::size_t kIdentifierDigits = 16;

constexpr std::string_view kAlphaRename = "alpha_rename";
constexpr std::string_view kFiniteSumNormalization = "finite_sum_normalization";
constexpr std::string_view kNeutralElementElimination = "neutral_element_elimination";

// Where an IR node came from says nothing of what it means.
constexpr std::string_view kSourceLocationMembers[] = {
    "source_span",    "source_spans",   "operator_span",  "callable_span",   "keyword_spans",
    "original_index", "argument_spans", "condition_span", "source_node_ids",
};

bool is_source_location(std::string_view key) {
  return std::find(std::begin(kSourceLocationMembers), std::end(kSourceLocationMembers), key) !=
         std::end(kSourceLocationMembers);
}

// An additive left-to-right reduction, which the finite-sum rule rewrites.
// Normalization leaves the three members as they are, so the test holds
// alike before and after a node's members are normalized.
bool becomes_finite_sum(const json::Object& node) {
  const json::String* reduction = node.find_string("reduction");
  const json::String* order = node.find_string("reduction_order");
  return ir::operation_of(node) == "TransformReduce" && reduction && *reduction == "Add" && order &&
         *order == "left_to_right";
}

json::Value constant(json::Value value) { return json::Object{{"op", "Constant"}, {"value", std::move(value)}}; }

json::Value exact_entry(std::string_view rule) { return json::Object{{"kind", "exact"}, {"rule_id", rule}}; }

// One bottom-up walk over a document's outputs: a node's members are
// finished before its own rules run, so the trace lists members' entries
// before their parent's. The renaming keeps the bindings of every enclosing
// node on the way down, so references are renamed in the same pass.
class ExactNormalizer {
 public:
  json::Value normalize(const json::Value& value, std::uint64_t binder_index) {
    if (const json::Array* array = value.if_array()) {
      json::Array elements;
      elements.reserve(array->size());
      for (const json::Value& element : *array) elements.push_back(normalize(element, binder_index));
      return elements;
    }
    if (const json::Object* object = value.if_object()) return normalize_object(*object, binder_index);
    return value;
  }

  json::Array take_trace() { return std::move(trace_); }

 private:
  json::Value normalize_object(const json::Object& node, std::uint64_t binder_index) {
    // A binder's own index names it; its members lie one binder deeper.
    const ir::PositionalRenaming::Entered entered = renaming_.enter(node, binder_index);
    const std::string_view operation = ir::operation_of(node);
    const bool sum_form = becomes_finite_sum(node);
    json::Members members;
    members.reserve(node.size());
    for (const json::Member& member : node) {
      if (is_source_location(member.key)) continue;
      if (!ir::read_outside_binder_scope(operation, member.key)) {
        members.push_back({member.key, normalize(member.value, entered.member_depth())});
        continue;
      }
      // A binder's bounds, index domain and the value its iteration starts
      // from are read where the binder stands, with its own variable not yet
      // in force, as the canonical form reads them: in Σ_j Σ_k Σ_{k<k} 1 the
      // innermost bound is the middle sum's k. Such a member still lies one
      // binder deeper, so the binders inside it keep their numbering; but the
      // finite-sum rule moves an additive reduction's initial value beside
      // the sum, so it is normalized where it will stand, at the reduction's
      // own binder index, and a canonical form normalizes again with no rule
      // firing.
      const bool moved_beside = sum_form && member.key == "initial_value";
      renaming_.close(entered);
      members.push_back({member.key, normalize(member.value, moved_beside ? binder_index : entered.member_depth())});
      renaming_.reopen(entered);
    }
    renaming_.close(entered);
    renaming_.rename(members, entered);
    json::Object object = json::Object::from_unsorted(std::move(members));

    if (const json::String* variable = entered.renamed_from(); variable && entered.new_name() != variable->view()) {
      trace_.push_back(
          json::Object{{"after", entered.new_name()}, {"before", *variable}, {"rule_id", kAlphaRename}});
    }
    json::Value result = finite_sum_form(std::move(object));
    if (json::Object* rewritten = result.if_object()) return eliminate_neutral_operands(std::move(*rewritten));
    return result;
  }

  // An additive left-to-right reduction is a finite sum, added to its initial
  // value unless that is a zero constant.
  json::Value finite_sum_form(json::Object node) {
    if (!becomes_finite_sum(node)) return node;
    auto take = [&node](std::string_view key) {
      json::Value* member = node.find(key);
      return member ? std::move(*member) : json::Value();
    };
    // Members are moved in one by one: an initializer list would copy them.
    json::Object sum;
    sum.insert_or_assign("body", take("transform"));
    sum.insert_or_assign("bound_index", take("bound_index"));
    sum.insert_or_assign("index_domain", take("index_domain"));
    sum.insert_or_assign("op", "FiniteSum");
    sum.insert_or_assign("reduction_order", "left_to_right");
    json::Value initial = take("initial_value");
    trace_.push_back(exact_entry(kFiniteSumNormalization));
    if (initial == zero_integer_ || initial == zero_double_) return sum;
    json::Array operands;
    operands.reserve(2);
    operands.push_back(std::move(initial));
    operands.push_back(std::move(sum));
    json::Object wrapper;
    wrapper.insert_or_assign("args", std::move(operands));
    wrapper.insert_or_assign("op", "Add");
    return wrapper;
  }

  // 0 and 0.0 add nothing, 1 and 1.0 multiply by nothing; only the bare
  // two-member constants count, as a constant with more members may say more.
  json::Value eliminate_neutral_operands(json::Object node) {
    const std::string_view op = ir::operation_of(node);
    const bool sum = op == "Add";
    if (!sum && op != "Multiply") return node;
    json::Value* args = node.find("args");
    if (!args || !args->is_array()) return node;
    const json::Value& integer = sum ? zero_integer_ : one_integer_;
    const json::Value& real = sum ? zero_double_ : one_double_;
    json::Array& operands = args->as_array();
    const auto kept = std::remove_if(operands.begin(), operands.end(),
                                     [&](const json::Value& operand) { return operand == integer || operand == real; });
    if (kept != operands.end()) {
      operands.erase(kept, operands.end());
      trace_.push_back(exact_entry(kNeutralElementElimination));
    }
    if (operands.size() == 1) return json::Value(std::move(operands.front()));
    return node;
  }

  json::Array trace_;
  ir::PositionalRenaming renaming_;
  const json::Value zero_integer_ = constant(0);
  const json::Value zero_double_ = constant(0.0);
  const json::Value one_integer_ = constant(1);
  const json::Value one_double_ = constant(1.0);
};

}  // namespace

json::Value normalize_exact(const json::Value& document) {
  const json::Value* outputs = document.get("outputs");
  if (!outputs) throw QuorlinError::invalid_semantic_document(std::string(kOutputsRequired));
  ExactNormalizer normalizer;
  json::Value canonical = json::Object();
  canonical.as_object().insert_or_assign("outputs", normalizer.normalize(*outputs, 0));
  canonical.as_object().insert_or_assign("schema_version", kSchemaVersion);
  json::Array trace = normalizer.take_trace();
  const bool rules_fired = !trace.empty();
  json::Object result;
  result.insert_or_assign("canonical_expression_id",
                          digest::stable_id(kIdentifierPrefix, "-", sorted(canonical), kIdentifierDigits));
  result.insert_or_assign("canonical_expression", std::move(canonical));
  result.insert_or_assign("rewrite_trace", std::move(trace));
  result.insert_or_assign("status", rules_fired ? kEquivalentByExactTransformations : kExactCanonicalMatch);
  return result;
}

json::Value sorted(const json::Value& value) {
  if (const json::Array* array = value.if_array()) {
    json::Array elements;
    elements.reserve(array->size());
    for (const json::Value& element : *array) elements.push_back(sorted(element));
    return elements;
  }
  const json::Object* object = value.if_object();
  if (!object) return value;
  // The member step: names in ascending byte order, each with the sorted copy
  // of its value. An object already lists its members so.
  json::Members members;
  members.reserve(object->size());
  for (const json::Member& member : *object) members.push_back({member.key, sorted(member.value)});
  return json::Object::from_unsorted(std::move(members));
}

}  // namespace quorlin::legacy_expression
