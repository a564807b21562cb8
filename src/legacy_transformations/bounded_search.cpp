/*
 * Searches breadth first for a chain of authorized rewrites that turns one of two expressions into
 * the other. The two sides take turns: each removes a state from its own queue, compares it with
 * the other side's starting expression and, on a mismatch, expands it with the sorted rules. New
 * candidates pass through a sink that drops repeats and enforces the limits on text, nesting and
 * state count. Both sides share one state list, one state count and one text allowance. Matching
 * ignores provenance members and accepts a consistent renaming of variables, so it is looser than
 * the exact text used to detect repeats.
 */
#include "legacy_transformations/bounded_search.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ir/literal.h"
#include "ir/node.h"
#include "ir/vocabulary.h"
#include "json/limits.h"
#include "json/text.h"
#include "legacy_transformations/rewrite.h"
#include "operation/kernel_operation.h"

namespace quorlin::legacy_transformations {

using operation::member_or_null;

namespace {

constexpr std::string_view kPathFound = "REWRITE_PATH_FOUND";
constexpr std::string_view kNoPath = "NO_AUTHORIZED_REWRITE_PATH";
// Given when the search ended at a limit, so a path may still exist; the status above it is given
// only when the queues ran dry with budget left.
constexpr std::string_view kRetrievalMiss = "REWRITE_RETRIEVAL_MISS";
constexpr std::string_view kRequestedLabel = "requested";
constexpr std::string_view kProviderLabel = "provider";

// Defaults for absent or unusable request members. The state budget counts the two roots, so 30
// leaves room for 28 rewritten states across both sides.
constexpr std::uint64_t kDefaultMaxDepth = 4;
constexpr std::uint64_t kDefaultStateBudget = 30;

// A state sits two levels inside the answer: {"left_state": {"expression": ...}}.
constexpr std::size_t kStateLevel = 2;

constexpr std::size_t kNoParent = std::numeric_limits<std::size_t>::max();

// Accepts only a number held as unsigned, so a max_depth of -1 or "3" gives the fallback 4. An
// explicit 0 is kept: with max_depth 0 the roots are compared but never expanded.
std::uint64_t non_negative_or(const json::Value& request, std::string_view name, std::uint64_t fallback) {
  const json::Value* value = request.get(name);
  if (!value || !value->is_number() || value->as_number().kind() != json::NumberKind::Unsigned) return fallback;
  return value->as_number().as_unsigned();
}

std::int64_t signed_or(const json::Value& value, std::string_view name, std::int64_t fallback) {
  return json::signed_64(value.get(name)).value_or(fallback);
}

std::int64_t saturating_sum(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  // Two addends overflow only when they share a sign, so the sign of b alone tells which end was
  // passed: the maximum plus 1 stays at the maximum. A long chain of costly rules therefore cannot
  // wrap round to a cheap total.
  if (__builtin_add_overflow(a, b, &sum)) {
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  return sum;
}

bool contains(const std::vector<std::string>& list, std::string_view text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

// The rule pointer refers into the request's catalog, so the request must outlive the list. The
// cost and priority are read once here, defaulting to 1 and 100.
struct CatalogRule {
  const json::Value* rule;
  std::string id;
  std::int64_t cost;
  std::int64_t priority;
};

// Three gates, all required: the id is authorized, the rule shares at least one motif with the
// relevant ones, and every assumption it needs is granted. A rule that lists no motifs passes the
// second gate, and one that lists no assumptions passes the third.
bool catalog_rule_allowed(const json::Value& rule, std::string_view id, const std::vector<std::string>& authorized,
                          const std::vector<std::string>& relevant_motifs,
                          const std::vector<std::string>& granted) {
  if (!contains(authorized, id)) return false;
  std::vector<std::string> motifs = operation::string_elements(rule, "motifs");
  if (!motifs.empty() && !std::any_of(motifs.begin(), motifs.end(),
                                      [&](const std::string& motif) { return contains(relevant_motifs, motif); })) {
    return false;
  }
  std::vector<std::string> needed = operation::string_elements(rule, "assumptions");
  return std::all_of(needed.begin(), needed.end(),
                     [&](const std::string& assumption) { return contains(granted, assumption); });
}

// The authorized catalog rules in the order every state tries them.
std::vector<CatalogRule> authorized_rules(const json::Value& request) {
  std::vector<std::string> authorized = operation::string_elements(request, "authorized_rule_ids");
  std::vector<std::string> motifs = operation::string_elements(request, "relevant_motifs");
  std::vector<std::string> granted = operation::string_elements(request, "assumptions");
  std::vector<CatalogRule> rules;
  if (const json::Array* catalog = member_or_null(request, "catalog").if_array()) {
    for (const json::Value& rule : *catalog) {
      const json::String* id = operation::string_member(rule, "rule_id");
      // A rule without a text id is treated as having the empty id, so it is dropped unless the
      // authorized list itself holds an empty text.
      std::string text = id ? std::string(id->view()) : std::string();
      if (!catalog_rule_allowed(rule, text, authorized, motifs, granted)) continue;
      rules.push_back({&rule, std::move(text), signed_or(rule, "cost", 1), signed_or(rule, "priority", 100)});
    }
  }
  // Lower cost goes first, then lower priority number, then id; full ties keep catalog order. The
  // order decides which candidates exist before the budget runs out. When an id occurs twice,
  // expand uses only the entry sorted first, so that entry's cost and assumptions are the ones
  // recorded.
  std::stable_sort(rules.begin(), rules.end(), [](const CatalogRule& a, const CatalogRule& b) {
    if (a.cost != b.cost) return a.cost < b.cost;
    if (a.priority != b.priority) return a.priority < b.priority;
    return std::string_view(a.id) < std::string_view(b.id);
  });
  return rules;
}

// A created state. The expression of a state reached by a rule is kept only
// as its compact text (the key of its side's visited set) and read back when
// the state leaves its queue, so the queues cost what their texts cost.
struct SearchState {
  std::size_t parent;  // kNoParent for a root
  std::size_t rule;    // position in the authorized rules; unused for a root
  std::uint64_t depth;
  std::int64_t cost;
  std::size_t nesting;      // levels of arrays and objects in the expression
  const std::string* text;  // nullptr for a root, whose expression is the request's
};

// No rule nests a rewritten node more than two levels deeper than the node
// it replaces (distributing moves the factor, factoring and extracting a
// constant move the remaining factors, two levels down), so a candidate's
// nesting is measured only when its parent's could reach the limit.
constexpr std::size_t kMaxRuleDeepening = 2;

// One direction of the search. The queue holds positions in the shared state list, while the
// visited set owns the texts that those states point to, so its entries must not be erased during
// a search.
struct Side {
  const json::Value* root_expression;
  std::string_view label;
  std::size_t root;
  std::deque<std::size_t> queue;
  std::unordered_set<std::string> visited;
};

class BoundedSearch {
 public:
  explicit BoundedSearch(const json::Value& request)
      : rules_(authorized_rules(request)),
        max_depth_(non_negative_or(request, "max_depth", kDefaultMaxDepth)),
        state_budget_(non_negative_or(request, "state_budget", kDefaultStateBudget)) {
    left_.root_expression = &member_or_null(request, "left");
    left_.label = kRequestedLabel;
    right_.root_expression = &member_or_null(request, "right");
    right_.label = kProviderLabel;
    // Adding the roots fills the state list and counts two visited states before run begins.
    add_root(left_);
    add_root(right_);
  }

  json::Value run() {
    // The two roots are already counted, so a smaller budget is exceeded before any comparison,
    // and even equal expressions give a miss.
    if (state_budget_ < 2) return no_path(kRetrievalMiss);
    while (!left_.queue.empty() || !right_.queue.empty()) {
      // A state is compared only with the other side's root, never with its rewritten states, so
      // in a found path at least one of the two records is a root.
      if (auto found = turn(left_, right_)) return path_found(*found, right_.root);
      if (stopped_) return no_path(kRetrievalMiss);
      if (auto found = turn(right_, left_)) return path_found(left_.root, *found);
      if (stopped_) return no_path(kRetrievalMiss);
      // At exactly the budget the loop goes on, so states already queued still get their
      // comparison. It ends once a further state has been created.
      if (visited_states_ > state_budget_) break;
    }
    // With a budget of 30 and 5 states when the queues run dry, the reachable states were
    // exhausted and no path exists within the depth limit. At 30 or more, candidates may have been
    // left out, so the answer is only a miss.
    return no_path(visited_states_ < state_budget_ ? kNoPath : kRetrievalMiss);
  }

 private:
  // Takes the state at the front of `side`'s queue: the state when it matches
  // the other side's root, else none after expanding it.
  std::optional<std::size_t> turn(Side& side, const Side& other) {
    if (side.queue.empty()) return std::nullopt;
    std::size_t index = side.queue.front();
    side.queue.pop_front();
    json::Value expression = expression_of(index, side);
    // The name maps must be fresh for each comparison, because a failed match leaves its ties
    // behind in them.
    std::unordered_map<std::string, std::string> left_names;
    std::unordered_map<std::string, std::string> right_names;
    if (expressions_match(expression, *other.root_expression, left_names, right_names)) return index;
    // A state at the depth limit has still been compared above; it just creates no successors.
    if (states_[index].depth < max_depth_) expand(index, expression, side);
    return std::nullopt;
  }

  // Candidates of one state by one rule, kept when new to the side.
  class Expansion final : public CandidateSink {
   public:
    Expansion(BoundedSearch& search, Side& side, std::size_t parent, std::size_t rule)
        : search_(search), side_(side), parent_(parent), rule_(rule) {}

    // Refuses a candidate by its size before it is written out. The subtraction cannot wrap,
    // because take adds to the total only after checking that the text fits.
    bool admit(std::size_t units) override {
      // Compact text is never shorter than a value's units.
      if (units > kSearchTextLimit - search_.generated_text_) return search_.stop();
      admitted_units_ = units;
      return true;
    }

    bool take(json::Value candidate) override {
      std::string text;
      text.reserve(admitted_units_ + admitted_units_ / 4);
      json::write_compact(text, candidate);
      // The admitted units are only a lower bound, so the real length is checked again. The charge
      // comes before the depth and repeat checks, so dropped candidates also use up the allowance.
      if (text.size() > kSearchTextLimit - search_.generated_text_) return search_.stop();
      search_.generated_text_ += text.size();
      const SearchState& parent = search_.states_[parent_];
      // An upper bound rather than a measurement: from a root of nesting 5, a child is stored as 7
      // and a grandchild as 9. Only when the bound would break the limit is the candidate measured
      // and the exact figure stored.
      std::size_t nesting = parent.nesting + kMaxRuleDeepening;
      if (kStateLevel + nesting > json::kMaxWrappedDepth) {
        nesting = json::nesting_depth(candidate);
        // A candidate too deep for the answer is skipped and the search goes on, unlike one that
        // breaks the text limit, which ends it.
        if (kStateLevel + nesting > json::kMaxWrappedDepth) return true;
      }
      auto [place, inserted] = side_.visited.insert(std::move(text));
      if (!inserted) return true;
      // The stored pointer stays valid because an unordered_set does not move its elements when it
      // rehashes. The parent reference does not survive growth of the vector, so it must not be
      // used after this call.
      search_.states_.push_back({parent_, rule_, parent.depth + 1,
                                 saturating_sum(parent.cost, search_.rules_[rule_].cost), nesting, &*place});
      side_.queue.push_back(search_.states_.size() - 1);
      ++search_.visited_states_;
      // False ends this expansion without setting the stop flag, so a full state budget still lets
      // queued states be compared.
      return search_.visited_states_ < search_.state_budget_;
    }

   private:
    BoundedSearch& search_;
    Side& side_;
    std::size_t parent_;
    std::size_t rule_;
    std::size_t admitted_units_ = 0;
  };

  void expand(std::size_t index, const json::Value& expression, Side& side) {
    std::vector<std::string_view> tried;
    for (std::size_t r = 0; r < rules_.size(); ++r) {
      std::string_view id = rules_[r].id;
      // A rule id already tried at this state, or one naming no rule, adds
      // nothing: its candidates are the ones just created or skipped.
      if (!is_rewrite_rule(id) || contains_view(tried, id)) {
        // A skipped rule makes the same budget check as a tried one; without it, a state taken
        // when the budget is full could move on to a later rule and create another state.
        if (visited_states_ >= state_budget_) return;
        continue;
      }
      tried.push_back(id);
      Expansion expansion(*this, side, index, r);
      rewrite_once(expression, id, expansion);
      if (stopped_ || visited_states_ >= state_budget_) return;
    }
  }

  static bool contains_view(const std::vector<std::string_view>& list, std::string_view text) {
    return std::find(list.begin(), list.end(), text) != list.end();
  }

  bool stop() {
    stopped_ = true;
    return false;
  }

  void add_root(Side& side) {
    // Recording the root's text drops any rewrite that leads back to the start. This text is not
    // charged to the search's allowance.
    side.visited.insert(json::to_compact(*side.root_expression));
    states_.push_back({kNoParent, 0, 0, 0, json::nesting_depth(*side.root_expression), nullptr});
    side.root = states_.size() - 1;
    side.queue.push_back(side.root);
    ++visited_states_;
  }

  // The side must be the one that created the state, since a root has no text of its own and is
  // read from the side.
  json::Value expression_of(std::size_t index, const Side& side) const {
    const SearchState& state = states_[index];
    return state.text ? json::parse(*state.text) : *side.root_expression;
  }

  // The state record {"applied_rule", "assumptions", "cost", "depth",
  // "expression", "provenance"}.
  json::Value record(std::size_t index, const Side& side) const {
    const SearchState& state = states_[index];
    std::vector<std::size_t> chain;
    // Walks from the state up to its root, so the chain is newest first and is read backwards
    // below. Two steps on the left give ["requested", first rule id, second rule id]; a root gives
    // only its label.
    for (std::size_t at = index; states_[at].parent != kNoParent; at = states_[at].parent) chain.push_back(at);
    json::Array provenance;
    provenance.reserve(chain.size() + 1);
    provenance.push_back(json::Value(side.label));
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      provenance.push_back(member_or_null(*rules_[states_[*it].rule].rule, "rule_id"));
    }
    json::Object object;
    bool root = state.parent == kNoParent;
    const json::Value* rule = root ? nullptr : rules_[state.rule].rule;
    object.insert_or_assign(json::String("applied_rule"), root ? json::Value() : member_or_null(*rule, "rule_id"));
    // These are the assumptions of the last rule applied, not of the whole chain; earlier rules
    // appear only by id in the provenance.
    object.insert_or_assign(json::String("assumptions"),
                            root ? json::Value(json::Array()) : member_or_null(*rule, "assumptions"));
    object.insert_or_assign(json::String("cost"), json::Value(static_cast<long long>(state.cost)));
    object.insert_or_assign(json::String("depth"), json::Value(static_cast<unsigned long long>(state.depth)));
    object.insert_or_assign(json::String("expression"), expression_of(index, side));
    object.insert_or_assign(json::String("provenance"), json::Value(std::move(provenance)));
    return json::Value(std::move(object));
  }

  json::Value answer(json::Value diagnostics, json::Value left_state, json::Value right_state,
                     std::string_view status) const {
    json::Object object;
    object.insert_or_assign(json::String("diagnostics"), std::move(diagnostics));
    object.insert_or_assign(json::String("left_state"), std::move(left_state));
    object.insert_or_assign(json::String("right_state"), std::move(right_state));
    object.insert_or_assign(json::String("status"), json::Value(status));
    object.insert_or_assign(json::String("visited_states"),
                            json::Value(static_cast<unsigned long long>(visited_states_)));
    return json::Value(std::move(object));
  }

  json::Value path_found(std::size_t left, std::size_t right) const {
    return answer(json::Value(json::Array()), record(left, left_), record(right, right_), kPathFound);
  }

  json::Value no_path(std::string_view status) const {
    return answer(json::Value(json::Array{json::Value(status)}), json::Value(), json::Value(), status);
  }

  std::vector<CatalogRule> rules_;
  std::uint64_t max_depth_;
  std::uint64_t state_budget_;
  Side left_;
  Side right_;
  std::vector<SearchState> states_;
  // Grows together with the state list, so it covers the roots and kept candidates of both sides
  // but no repeats.
  std::uint64_t visited_states_ = 0;
  std::size_t generated_text_ = 0;
  bool stopped_ = false;
};

bool is_variable(std::string_view op) { return op == ir::op::BoundVariable || op == ir::op::FreeVariable; }

bool is_provenance_member(std::string_view key) {
  return key == "source_spans" || key == "expression_id" || key == "source_node_ids";
}

bool is_scoping_member(std::string_view key) {
  return std::find(ir::kScopingMembers.begin(), ir::kScopingMembers.end(), key) != ir::kScopingMembers.end();
}

// Ties name `a` to name `b` in both maps; false when either is already tied
// to another name.
bool same_name(std::string_view a, std::string_view b, std::unordered_map<std::string, std::string>& left_names,
               std::unordered_map<std::string, std::string>& right_names) {
  // Checking both directions keeps the renaming one to one: x*x matches y*y, but x*x against y*z
  // fails on the left map and x*y against z*z fails on the right one.
  auto left = left_names.find(std::string(a));
  if (left != left_names.end() && left->second != b) return false;
  auto right = right_names.find(std::string(b));
  if (right != right_names.end() && right->second != a) return false;
  left_names.emplace(std::string(a), std::string(b));
  right_names.emplace(std::string(b), std::string(a));
  return true;
}

}  // namespace

// Walks both values together and carries the name ties through the whole walk, so a name must keep
// its partner in every branch. The maps may be changed even when the result is false.
bool expressions_match(const json::Value& a, const json::Value& b,
                       std::unordered_map<std::string, std::string>& left_names,
                       std::unordered_map<std::string, std::string>& right_names) {
  if (const json::Array* first = a.if_array()) {
    const json::Array* second = b.if_array();
    if (!second || second->size() != first->size()) return false;
    for (std::size_t i = 0; i < first->size(); ++i) {
      if (!expressions_match((*first)[i], (*second)[i], left_names, right_names)) return false;
    }
    return true;
  }
  const json::Object* first = a.if_object();
  const json::Object* second = b.if_object();
  // Reached by scalars and by values of different kinds, which must be plainly equal.
  if (!first || !second) return a == b;
  const json::Value* op_a = first->find("op");
  const json::Value* op_b = second->find("op");
  if ((op_a == nullptr) != (op_b == nullptr)) return false;
  if (op_a && !(*op_a == *op_b)) return false;
  if (ir::integer_texts_differ(*first, *second)) return false;
  // A variable is settled here by its name, so its other members are not compared one by one. Free
  // variables are renamed in the same way as bound ones.
  if (op_a && op_a->is_string() && is_variable(op_a->as_string().view())) {
    return same_name(operation::string_member_or(*first, "name"), operation::string_member_or(*second, "name"),
                     left_names, right_names);
  }
  for (const json::Member& part : *first) {
    std::string_view key = part.key.view();
    if (is_provenance_member(key)) continue;
    const json::Value* counterpart = second->find(key);
    if (!counterpart) return false;
    // A binder's own name goes through the maps, so references stay tied to
    // the binder that introduces them.
    if (is_scoping_member(key) && part.value.is_string()) {
      if (!counterpart->is_string()) return false;
      if (!same_name(part.value.as_string().view(), counterpart->as_string().view(), left_names, right_names)) {
        return false;
      }
      continue;
    }
    if (!expressions_match(part.value, *counterpart, left_names, right_names)) return false;
  }
  return true;
}

// The search object keeps pointers into the request, so it lives only for this call.
json::Value bounded_rewrite(const json::Value& request) { return BoundedSearch(request).run(); }

}  // namespace quorlin::legacy_transformations
