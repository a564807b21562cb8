/*
 * Gives each operation node of an expression the features of its whole subtree in one recursive
 * walk. index_occurrences first takes the features of the whole expression and turns their sorted
 * sets into the name tables; these must be complete before the walk, because ids are positions in
 * them. Indexer then passes gathered ids up from children to parents and stores a result at each
 * operation node. path_of and features_of turn a stored entry back into a full path and into
 * texts.
 */
#include "planning/occurrence_index.h"

#include <algorithm>
#include <map>
#include <string_view>

#include "ir/vocabulary.h"
#include "text/case_mapping.h"

namespace quorlin::planning {

namespace {


// What a subtree holds, before motifs are derived.
struct Gathered {
  std::vector<std::uint32_t> ops;
  std::vector<std::uint32_t> functions;  // positions in motif_names
  std::uint64_t max_indices = 0;
  std::uint64_t binder_count = 0;

  // Appends without removing duplicates, so the id lists are unsorted until the caller runs
  // sort_unique. Binder counts add up because sibling subtrees are disjoint, while the widest
  // index is a maximum.
  void absorb(Gathered&& part) {
    ops.insert(ops.end(), part.ops.begin(), part.ops.end());
    functions.insert(functions.end(), part.functions.begin(), part.functions.end());
    max_indices = std::max(max_indices, part.max_indices);
    binder_count += part.binder_count;
  }
};

void sort_unique(std::vector<std::uint32_t>& ids) {
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

// Binary search, so `names` must be ascending. For an absent name it returns the insertion point,
// possibly names.size(), so a caller unsure of the name must compare the entry found.
std::uint32_t position_of(const std::vector<std::string>& names, std::string_view name) {
  return static_cast<std::uint32_t>(std::lower_bound(names.begin(), names.end(), name) - names.begin());
}

class Indexer {
 public:
  explicit Indexer(OccurrenceIndex& index) : index_(index) {}

  // Gathers everything at or below `value`; `parent` and `steps` say where
  // the value stands, `depth` is the length of its path.
  Gathered walk(const json::Value& value, std::size_t parent, json::Array& steps, std::size_t depth) {
    Gathered gathered;
    if (const json::Array* elements = value.if_array()) {
      for (std::size_t position = 0; position < elements->size(); ++position) {
        steps.emplace_back(static_cast<std::uint64_t>(position));
        gathered.absorb(walk((*elements)[position], parent, steps, depth + 1));
        steps.pop_back();
      }
      sort_unique(gathered.ops);
      sort_unique(gathered.functions);
      return gathered;
    }
    const json::Object* object = value.if_object();
    if (!object) return gathered;
    const json::String* op = object->find_string(ir::member::op);
    std::size_t self = parent;
    // Below an operation node the steps start afresh, so each occurrence stores just the stretch
    // from its nearest operation ancestor. Arrays and objects without an op keep extending the
    // caller's steps.
    json::Array own_steps;
    json::Array* member_steps = &steps;
    if (op) {
      // The node is kept as an index, not a reference, because the recursion below pushes to the
      // same vector and may reallocate it. Pushing before descending puts a parent ahead of its
      // descendants.
      self = index_.occurrences.size();
      index_.occurrences.push_back({&value, parent, steps, depth, {}});
      member_steps = &own_steps;
      add_own(*object, *op, gathered);
    }
    for (const json::Member& member : *object) {
      member_steps->emplace_back(member.key);
      gathered.absorb(walk(member.value, self, *member_steps, depth + 1));
      member_steps->pop_back();
    }
    sort_unique(gathered.ops);
    sort_unique(gathered.functions);
    // The features can be filled in once all members are absorbed and the id lists are sorted,
    // since has_op and has_function search them by binary search.
    if (op) index_.occurrences[self].features = node_features(gathered);
    return gathered;
  }

 private:
  void add_own(const json::Object& node, std::string_view op, Gathered& gathered) {
    const OwnFeatures own = own_features(node, op);
    gathered.ops.push_back(position_of(index_.op_names, op));
    if (own.function_name) {
      // Caches the id per original spelling, so a function name used many times is lowercased and
      // looked up once.
      auto [entry, added] = lowercase_.try_emplace(*own.function_name, 0);
      if (added) entry->second = position_of(index_.motif_names, text::unicode_lowercase(*own.function_name));
      gathered.functions.push_back(entry->second);
    }
    gathered.max_indices = std::max(gathered.max_indices, own.indices);
    if (own.binds) ++gathered.binder_count;
  }

  NodeFeatures node_features(const Gathered& gathered) const {
    const std::vector<std::string>& ops = index_.op_names;
    const std::vector<std::string>& motifs = index_.motif_names;
    // motif_words may ask about an op that the expression lacks, hence the bounds and equality
    // checks before the id is searched for in this subtree.
    auto has_op = [&](std::string_view name) {
      std::uint32_t id = position_of(ops, name);
      return id < ops.size() && ops[id] == name && std::binary_search(gathered.ops.begin(), gathered.ops.end(), id);
    };
    auto has_function = [&](std::string_view name) {
      std::uint32_t id = position_of(motifs, name);
      return id < motifs.size() && motifs[id] == name &&
             std::binary_search(gathered.functions.begin(), gathered.functions.end(), id);
    };
    NodeFeatures features{gathered.ops, gathered.functions, gathered.functions, gathered.max_indices,
                          gathered.binder_count};
    // Every word is among the whole expression's motifs: a node's sets are
    // subsets of the expression's, and the words grow with the sets.
    for (std::string_view word : motif_words(has_op, has_function)) features.motifs.push_back(position_of(motifs, word));
    // The derived words were appended after the function ids, out of order and possibly repeating
    // one of them.
    sort_unique(features.motifs);
    return features;
  }

  OccurrenceIndex& index_;
  std::map<std::string, std::uint32_t, std::less<>> lowercase_;
};

}  // namespace

OccurrenceIndex index_occurrences(const json::Value& expression) {
  OccurrenceIndex index;
  index.whole = features_only(expression);
  index.op_names.assign(index.whole.ops.begin(), index.whole.ops.end());
  index.motif_names.assign(index.whole.motifs.begin(), index.whole.motifs.end());
  json::Array steps;
  Indexer(index).walk(expression, kNoParent, steps, 0);
  return index;
}

// Follows the parents up to the root, then joins the pieces in reverse. Steps args, 1 under a
// parent with steps args, 0 give args, 0, args, 1, which is depth 4.
json::Array path_of(const OccurrenceIndex& index, std::size_t occurrence) {
  std::vector<const json::Array*> pieces;
  for (std::size_t at = occurrence; at != kNoParent; at = index.occurrences[at].parent) {
    pieces.push_back(&index.occurrences[at].steps);
  }
  json::Array path;
  path.reserve(index.occurrences[occurrence].depth);
  for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) path.insert(path.end(), (*piece)->begin(), (*piece)->end());
  return path;
}

Features features_of(const OccurrenceIndex& index, std::size_t occurrence) {
  const NodeFeatures& node = index.occurrences[occurrence].features;
  Features features;
  for (std::uint32_t id : node.ops) features.ops.insert(index.op_names[id]);
  for (std::uint32_t id : node.motifs) features.motifs.insert(index.motif_names[id]);
  for (std::uint32_t id : node.function_names) features.function_names.insert(index.motif_names[id]);
  features.max_indices = node.max_indices;
  features.binder_count = node.binder_count;
  return features;
}

}  // namespace quorlin::planning
