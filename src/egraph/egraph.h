// An exact e-graph: IR values kept in equivalence classes that are joined only
// under an exact relation (EXACT_EQUALITY, or EXACT_UNDER_ASSUMPTIONS with its
// assumptions listed), every join recorded in a rewrite trace.
//
// Values are stored whole: each distinct value, identified by its semantic
// hash, is one node, never split into sub-terms. There is no rewriting, no
// congruence closure and no saturation; classes change only by merges.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ir/domain.h"
#include "json/value.h"
#include "relation/relation.h"

namespace quorlin::egraph {

using NodeId = std::size_t;

struct ENode {
  // The value's "op" when that is a string, else "Value".
  std::string op;
  // Always empty: values are stored whole.
  std::vector<NodeId> children;
  std::string semantic_hash;
  // The value's "numeric_domain" when it reads as one; none otherwise.
  std::optional<NumericDomain> numeric_domain;
};

// One successful merge.
struct RewriteTrace {
  std::string rule_id;
  std::string from_hash;  // the merge's left node
  std::string to_hash;    // the merge's right node
  relation::RelationKind relation = relation::RelationKind::ExactEquality;
  std::vector<std::string> assumptions;
};

// {"assumptions", "from_hash", "relation", "rule_id", "to_hash"}.
json::Value to_json(const RewriteTrace& entry);

// The rule id of a merge that names none.
inline constexpr std::string_view kAnonymousRule = "anonymous";

// Refuses what cannot be a concrete node: an object at the root without a
// string "op", a PatternVariable at any depth, a BoundVariable without a
// string "name" at any depth. Throws InvalidSemanticDocument.
void validate(const json::Value& value, bool is_root);

class ExactEGraph {
 public:
  // The node of the value, created when no node has its semantic hash yet:
  // values with equal canonical forms share one node. Throws what `validate`
  // throws.
  NodeId add_value(const json::Value& value);

  // Joins the classes of two nodes and returns the joined class's root, which
  // is the left class's root. Refuses, changing nothing, a relation that is not
  // exact (NonExactMerge), EXACT_UNDER_ASSUMPTIONS without assumptions, and
  // nodes whose numeric domains are not the same (ConstraintUnresolved). A
  // merge of two nodes already in one class succeeds and is traced again.
  // Ids must be nodes of this graph (std::out_of_range otherwise).
  NodeId merge(NodeId left, NodeId right, relation::RelationKind relation, std::string rule_id,
               std::vector<std::string> assumptions);

  // The root of the node's class, compressing the path to it.
  NodeId root(NodeId id);

  std::size_t node_count() const { return nodes_.size(); }
  std::size_t class_count() const { return class_count_; }
  const std::vector<ENode>& nodes() const { return nodes_; }
  const std::vector<RewriteTrace>& trace() const { return trace_; }

 private:
  std::vector<ENode> nodes_;
  // Union-find parents; a root is its own parent.
  std::vector<NodeId> parents_;
  std::vector<RewriteTrace> trace_;
  std::map<std::string, NodeId, std::less<>> node_by_hash_;
  // Kept up to date by merges, so counting classes needs no walk.
  std::size_t class_count_ = 0;
};

// The EGRAPH kernel operation: builds one graph from "values", applies
// "merges" in order, answers "queries" and returns
// {"class_count", "equivalents", "node_count", "trace"}.
json::Value egraph(const json::Value& request);

}  // namespace quorlin::egraph
