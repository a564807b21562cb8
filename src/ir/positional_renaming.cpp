/*
 * Keeps one stack of open bindings per name during a tree walk and rewrites bound names from it.
 * Entering a node pushes its bindings, closing it pops them, and a reference takes its new name
 * from the top of its name's stack. Closes must mirror the opens, innermost node first, since the
 * stacks in scopes_ are shared by all nodes of the walk.
 */
#include "ir/positional_renaming.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "ir/node.h"
#include "ir/vocabulary.h"

namespace quorlin::ir {

namespace {

constexpr std::string_view kRenamedPrefix = "_i";
// The first character of every renamed name, and the mark a kept name
// beginning with it gets once more.
constexpr char kRenamedMark = '_';

constexpr std::string_view kRenamedBinders[] = {op::Map, op::Scan, op::FoldLeft, op::FiniteSum, op::TransformReduce};
// Nodes that bind by "variable" and "bound_variable" too.
constexpr std::string_view kVariableBinders[] = {op::Integral, op::DefiniteIntegral, op::Limit, op::Derivative,
                                                 op::Lambda};

template <std::size_t N>
bool is_one_of(std::string_view op, const std::string_view (&names)[N]) {
  return std::find(std::begin(names), std::end(names), op) != std::end(names);
}

// A text member's value is renamed only when its new text differs, so a
// name the renaming leaves alone is not rewritten.
void assign_text(json::Value& value, std::string text) {
  if (value.as_string().view() != text) value = json::Value(std::move(text));
}

}  // namespace

PositionalRenaming::Entered PositionalRenaming::enter(const json::Object& node, std::uint64_t depth) {
  Entered entered;
  entered.depth_ = depth;
  const std::string_view op = operation_of(node);
  entered.is_reference_ = op == op::BoundVariable;
  // names_ has room for exactly the most a node can add: one "bound_index", then "variable" and
  // "bound_variable".
  auto add = [&entered](const json::String& name) { entered.names_[entered.name_count_++] = name.view(); };
  if (const json::String* bound_index = node.find_string(member::bound_index)) {
    if (is_one_of(op, kRenamedBinders)) {
      entered.renamed_from_ = bound_index;
      entered.new_name_ = std::string(kRenamedPrefix) + std::to_string(depth);
    } else {
      entered.keeps_bound_index_ = true;
    }
    add(*bound_index);
  }
  if (is_one_of(op, kVariableBinders)) {
    entered.keeps_variable_members_ = true;
    for (std::string_view key : {member::variable, member::bound_variable}) {
      if (const json::String* name = node.find_string(key)) add(*name);
    }
  }
  reopen(entered);
  return entered;
}

void PositionalRenaming::reopen(const Entered& entered) {
  for (std::uint8_t i = 0; i < entered.name_count_; ++i) {
    // Only a renamed binder's "bound_index" is renamed; it comes first.
    const bool renamed = i == 0 && entered.renamed_from_;
    bind(entered.names_[i], renamed ? std::optional<std::uint64_t>(entered.depth_) : std::nullopt);
  }
}

void PositionalRenaming::close(const Entered& entered) {
  // The stack must exist and hold this node's entry, so closing needs an earlier enter or reopen.
  // An emptied stack stays in the map.
  for (std::uint8_t i = entered.name_count_; i > 0; --i) scopes_.find(entered.names_[i - 1])->second.pop_back();
}

void PositionalRenaming::bind(std::string_view name, std::optional<std::uint64_t> depth) {
  auto scope = scopes_.find(name);
  // The key views the text of the first node that bound the name and outlives that binding, which
  // is why the tree must outlast the walk.
  if (scope == scopes_.end()) scope = scopes_.emplace(name, Bindings()).first;
  scope->second.push_back(depth);
}

std::string PositionalRenaming::reference_name(std::string_view name) const {
  auto scope = scopes_.find(name);
  // With "i" bound by a Map at depth 0 and a FiniteSum at depth 1, "i" reads "_i1" inside the sum
  // and "_i0" once it closes. An innermost binding without a depth hides outer renamed ones.
  if (scope != scopes_.end() && !scope->second.empty() && scope->second.back()) {
    return std::string(kRenamedPrefix) + std::to_string(*scope->second.back());
  }
  // A kept "_i0" becomes "__i0", so it cannot be taken for the variable renamed at depth 0.
  return unrenamed_bound_name(name, kRenamedMark);
}

void PositionalRenaming::rename(json::Members& members, const Entered& entered) const {
  for (json::Member& member : members) {
    if (!member.value.is_string()) continue;
    const std::string_view key = member.key.view();
    if (key == member::bound_index) {
      if (entered.renamed_from_) {
        assign_text(member.value, entered.new_name_);
      } else if (entered.keeps_bound_index_) {
        assign_text(member.value, unrenamed_bound_name(member.value.as_string().view(), kRenamedMark));
      }
    } else if (key == member::variable || key == member::bound_variable) {
      if (entered.keeps_variable_members_) {
        assign_text(member.value, unrenamed_bound_name(member.value.as_string().view(), kRenamedMark));
      }
    } else if (key == member::name && entered.is_reference_) {
      // The name is looked up at the time of this call, so the binders around the reference must
      // still be open.
      assign_text(member.value, reference_name(member.value.as_string().view()));
    }
  }
}

}  // namespace quorlin::ir
