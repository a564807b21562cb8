/*
 * Keeps JSON values as nodes of a union-find structure, joins their classes on request and traces
 * each accepted merge. A request runs in phases: all values are added, which maps each position in
 * "values" to a node id, then merges apply in order, and queries compare roots last, so they see
 * the result of the whole merge list. A value or merge that is refused throws and abandons the
 * request, graph included, since the graph is local to the call. Node ids index the node and
 * parent vectors alike, so the two must grow together.
 */
#include "egraph/egraph.h"

#include <stdexcept>
#include <utility>

#include "canonical/canonical.h"
#include "error/error.h"
#include "ir/vocabulary.h"
#include "operation/kernel_operation.h"

namespace quorlin::egraph {

namespace {

// The operator of a node whose value names none.
constexpr std::string_view kValueOperator = "Value";

constexpr std::string_view kRootRequiresOp = "e-graph root requires op";
constexpr std::string_view kBoundVariableName = "bound variable requires a capture-safe name";
constexpr std::string_view kWildcardNode = "wildcard pattern is not a well-formed concrete e-node";
constexpr std::string_view kAssumptionsRequired = "exact-under-assumptions requires discharged assumptions";
constexpr std::string_view kDomainMissingOnOneSide = "numeric domain evidence missing on one side";
constexpr std::string_view kDomainMismatch = "numeric domain mismatch: ";
constexpr std::string_view kValuesNotArray = "values must be an array";
constexpr std::string_view kMergeLeftRequired = "merge left required";
constexpr std::string_view kMergeRightRequired = "merge right required";

// Request and trace member names.
constexpr std::string_view kValues = "values";
constexpr std::string_view kMerges = "merges";
constexpr std::string_view kQueries = "queries";
constexpr std::string_view kLeft = "left";
constexpr std::string_view kRight = "right";
constexpr std::string_view kRelation = "relation";
constexpr std::string_view kAssumptions = "assumptions";
constexpr std::string_view kRuleId = "rule_id";
constexpr std::string_view kFromHash = "from_hash";
constexpr std::string_view kToHash = "to_hash";
constexpr std::string_view kClassCount = "class_count";
constexpr std::string_view kEquivalents = "equivalents";
constexpr std::string_view kNodeCount = "node_count";
constexpr std::string_view kTrace = "trace";

// The value's numeric domain when it states one that reads; an unreadable
// domain is no evidence at all, not an error.
std::optional<NumericDomain> stated_domain(const json::Value& value) {
  const json::Value* domain = value.get(ir::member::numeric_domain);
  if (!domain) return std::nullopt;
  // Only QuorlinError is absorbed here. A node whose domain does not read then counts as stating
  // none, so it can merge with another such node but not with one whose domain reads.
  try {
    return json::decode<NumericDomain>(*domain);
  } catch (const QuorlinError&) {
    return std::nullopt;
  }
}

std::string operator_of(const json::Value& value) {
  // An array or scalar root passes validation without an "op" and takes the fallback operator.
  return std::string(operation::string_member_or(value, ir::member::op, kValueOperator));
}

// Only the two exact kinds may join classes, and EXACT_UNDER_ASSUMPTIONS only
// with the assumptions it rests on.
void check_relation(relation::RelationKind relation, const std::vector<std::string>& assumptions) {
  if (!relation::is_exact(relation)) {
    throw QuorlinError::non_exact_merge(std::string(relation::relation_kind_display_name(relation)));
  }
  // Assumptions listed with the other exact kind are not refused; they are recorded in the trace
  // as given.
  if (relation == relation::RelationKind::ExactUnderAssumptions && assumptions.empty()) {
    throw QuorlinError::constraint_unresolved(std::string(kAssumptionsRequired));
  }
}

// The domains of the two nodes named (not of their classes) must agree, and a
// domain stated on one side only is missing evidence on the other.
void check_domains(const ENode& left, const ENode& right) {
  // Past this test both domains are present or both absent, so checking the left one below is
  // enough before dereferencing the two.
  if (left.numeric_domain.has_value() != right.numeric_domain.has_value()) {
    throw QuorlinError::constraint_unresolved(std::string(kDomainMissingOnOneSide));
  }
  if (left.numeric_domain && *left.numeric_domain != *right.numeric_domain) {
    throw QuorlinError::constraint_unresolved(std::string(kDomainMismatch) +
                                              std::string(display_name(*left.numeric_domain)) + " vs " +
                                              std::string(display_name(*right.numeric_domain)));
  }
}

// A position in "values": a JSON integer in 0 .. 2^64 - 1.
std::optional<std::uint64_t> position(const json::Value* member) {
  // The number's kind decides, not its size: -1 and 2.0 are not of the Unsigned kind and give
  // none.
  if (!member || !member->is_number() || member->as_number().kind() != json::NumberKind::Unsigned) {
    return std::nullopt;
  }
  return member->as_number().as_unsigned();
}

// A position that is absent and one of the wrong kind fail with the same text, which the caller
// also uses for a position out of range.
std::uint64_t merge_position(const json::Value& merge, std::string_view key, std::string_view failure) {
  std::optional<std::uint64_t> index = position(merge.get(key));
  if (!index) throw QuorlinError::invalid_semantic_document(std::string(failure));
  return *index;
}

// The order of the steps decides which error a merge with several faults reports: positions that
// do not read, then relation, assumptions, ranges, and last the graph's own checks. With two
// values, a left of 9 beside an unreadable relation reports the relation.
void apply_merge(ExactEGraph& graph, const std::vector<NodeId>& ids, const json::Value& merge) {
  std::uint64_t left = merge_position(merge, kLeft, kMergeLeftRequired);
  std::uint64_t right = merge_position(merge, kRight, kMergeRightRequired);
  auto relation = operation::decode<relation::RelationKind>(operation::required(merge, kRelation));
  std::vector<std::string> assumptions;
  if (const json::Value* listed = merge.get(kAssumptions)) {
    assumptions = operation::decode<std::vector<std::string>>(*listed);
  }
  // Ranges are checked only after the relation and assumptions have read.
  if (left >= ids.size()) throw QuorlinError::invalid_semantic_document(std::string(kMergeLeftRequired));
  if (right >= ids.size()) throw QuorlinError::invalid_semantic_document(std::string(kMergeRightRequired));
  std::string rule_id(operation::string_member_or(merge, kRuleId, kAnonymousRule));
  graph.merge(ids[left], ids[right], relation, std::move(rule_id), std::move(assumptions));
}

// A query never fails: anything that does not name two values answers false.
bool answer_query(ExactEGraph& graph, const std::vector<NodeId>& ids, const json::Value& query) {
  const json::Array* pair = query.if_array();
  // Elements after the second are ignored.
  if (!pair || pair->size() < 2) return false;
  std::optional<std::uint64_t> i = position(&(*pair)[0]);
  std::optional<std::uint64_t> j = position(&(*pair)[1]);
  if (!i || !j || *i >= ids.size() || *j >= ids.size()) return false;
  // Positions holding equal values share a node, so they answer true without a merge.
  return graph.root(ids[*i]) == graph.root(ids[*j]);
}

}  // namespace

json::Value to_json(const RewriteTrace& entry) {
  json::Object object;
  object.insert_or_assign(std::string(kAssumptions), json::Array(entry.assumptions.begin(), entry.assumptions.end()));
  object.insert_or_assign(std::string(kFromHash), entry.from_hash);
  object.insert_or_assign(std::string(kRelation), relation::to_json(entry.relation));
  object.insert_or_assign(std::string(kRuleId), entry.rule_id);
  object.insert_or_assign(std::string(kToHash), entry.to_hash);
  return object;
}

// The flag is true for the outermost value only, and elements of a root array get false. So [{"x":
// 1}] passes, while {"x": 1} alone is refused for lacking an op.
void validate(const json::Value& value, bool is_root) {
  if (const json::Array* elements = value.if_array()) {
    for (const json::Value& element : *elements) validate(element, false);
    return;
  }
  const json::Object* node = value.if_object();
  if (!node) return;
  const json::String* op = node->find_string(ir::member::op);
  if (op) {
    if (*op == ir::op::BoundVariable && !node->find_string(ir::member::name)) {
      throw QuorlinError::invalid_semantic_document(std::string(kBoundVariableName));
    }
    if (*op == ir::op::PatternVariable) throw QuorlinError::invalid_semantic_document(std::string(kWildcardNode));
  } else if (is_root) {
    throw QuorlinError::invalid_semantic_document(std::string(kRootRequiresOp));
  }
  // Members are walked whatever their names, so a PatternVariable under any key refuses the whole
  // value.
  for (const json::Member& member : *node) validate(member.value, false);
}

NodeId ExactEGraph::add_value(const json::Value& value) {
  // Runs before the lookup and before any change, so a refused value leaves the graph as it was.
  validate(value, true);
  // The hash is computed once per value; a known hash costs one lookup.
  std::string hash = canonical::semantic_hash(value);
  auto found = node_by_hash_.find(hash);
  // A repeat returns here without touching the class count; the node keeps the operator and domain
  // of the value that created it.
  if (found != node_by_hash_.end()) return found->second;
  NodeId id = nodes_.size();
  // The map takes a copy of the hash because the next line moves the original into the node.
  node_by_hash_.emplace(hash, id);
  nodes_.push_back(ENode{operator_of(value), {}, std::move(hash), stated_domain(value)});
  // A new node is its own parent, hence a class of one. Its id was read as the old size, so it is
  // the index of the entries just added to both vectors.
  parents_.push_back(id);
  ++class_count_;
  return id;
}

NodeId ExactEGraph::merge(NodeId left, NodeId right, relation::RelationKind relation, std::string rule_id,
                          std::vector<std::string> assumptions) {
  check_relation(relation, assumptions);
  // Both checks precede any change. at() is also the range check that the plain indexing further
  // down relies on.
  check_domains(nodes_.at(left), nodes_.at(right));
  NodeId left_root = root(left);
  NodeId right_root = root(right);
  // The left class's root stays the root of the joined class.
  if (left_root != right_root) {
    // Only the root is relinked, which carries its whole class along, however large. After
    // merge(0, 1) and merge(2, 1), node 1 points at 0 and 0 points at 2, so all three have root 2.
    parents_[right_root] = left_root;
    --class_count_;
  }
  // Records the hashes of the nodes named by the caller, not of their roots, so the trace shows
  // the merge as it was requested.
  trace_.push_back(RewriteTrace{std::move(rule_id), nodes_[left].semantic_hash, nodes_[right].semantic_hash,
                                relation, std::move(assumptions)});
  return left_root;
}

NodeId ExactEGraph::root(NodeId id) {
  if (id >= parents_.size()) throw std::out_of_range("e-graph node id out of range");
  NodeId top = id;
  while (parents_[top] != top) top = parents_[top];
  // Path compression: every node on the way now points at the root.
  while (parents_[id] != top) {
    // The old parent has to be read before it is overwritten, or the rest of the path is lost.
    // With 1 under 0 under 2, root(1) points 1 at 2, moves to 0 and stops, as 0 already points
    // there.
    NodeId next = parents_[id];
    parents_[id] = top;
    id = next;
  }
  return top;
}

json::Value egraph(const json::Value& request) {
  const json::Array* values = operation::required(request, kValues).if_array();
  if (!values) throw QuorlinError::invalid_semantic_document(std::string(kValuesNotArray));

  ExactEGraph graph;
  std::vector<NodeId> ids;
  ids.reserve(values->size());
  // One id per position, repeats included: values A, A, B give ids 0, 0, 1, so position 2 names
  // node 1. Merges and queries must go through this table.
  for (const json::Value& value : *values) ids.push_back(graph.add_value(value));

  const json::Value* merges = request.get(kMerges);
  // A "merges" member that is not an array is skipped as if absent, and so is "queries" below;
  // only "values" is required.
  if (merges && merges->is_array()) {
    for (const json::Value& merge : merges->as_array()) apply_merge(graph, ids, merge);
  }

  json::Array equivalents;
  const json::Value* queries = request.get(kQueries);
  if (queries && queries->is_array()) {
    // One answer per query, in order, so results line up with the request even where a query is
    // malformed.
    for (const json::Value& query : queries->as_array()) equivalents.emplace_back(answer_query(graph, ids, query));
  }

  json::Array trace;
  trace.reserve(graph.trace().size());
  for (const RewriteTrace& entry : graph.trace()) trace.push_back(to_json(entry));

  // Counts are taken after the merges. Values A, A, B with positions 0 and 2 merged give a
  // node_count of 2 and a class_count of 1.
  json::Object result;
  result.insert_or_assign(std::string(kClassCount), static_cast<std::uint64_t>(graph.class_count()));
  result.insert_or_assign(std::string(kEquivalents), std::move(equivalents));
  result.insert_or_assign(std::string(kNodeCount), static_cast<std::uint64_t>(graph.node_count()));
  result.insert_or_assign(std::string(kTrace), std::move(trace));
  return result;
}

}  // namespace quorlin::egraph
