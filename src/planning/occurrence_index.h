// The retrieval features of every operation node of one expression, each
// taken over the node's whole subtree, computed in one bottom-up walk instead
// of a walk per node, and without copying any node or path.
//
// Op names and motifs are numbered by their position in the expression's own
// sets, which are in ascending byte order, so ascending numbers iterate them
// in that order. Every node's sets are subsets of the expression's: a node
// holds nothing its ancestors lack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "json/value.h"
#include "planning/retrieval_features.h"

namespace quorlin::planning {

struct NodeFeatures {
  std::vector<std::uint32_t> ops;     // positions in OccurrenceIndex::op_names, ascending
  std::vector<std::uint32_t> motifs;  // positions in OccurrenceIndex::motif_names, ascending
  std::vector<std::uint32_t> function_names;  // positions in motif_names: each name is a motif
  std::uint64_t max_indices = 0;
  std::uint64_t binder_count = 0;
};

struct IndexedOccurrence {
  const json::Value* node;  // inside the indexed expression
  // The nearest operation node above, or kNoParent; `steps` lead from it (or
  // from the root) to this node, and `depth` is the length of the whole path.
  std::size_t parent;
  json::Array steps;
  std::size_t depth;
  NodeFeatures features;
};

inline constexpr std::size_t kNoParent = static_cast<std::size_t>(-1);

struct OccurrenceIndex {
  Features whole;                        // of the whole expression
  std::vector<std::string> op_names;     // whole.ops, ascending
  std::vector<std::string> motif_names;  // whole.motifs, ascending
  std::vector<IndexedOccurrence> occurrences;  // in the order of `features`
};

// Indexes `expression`, which must outlive the index.
OccurrenceIndex index_occurrences(const json::Value& expression);

// The path of one occurrence, as `features` reports it.
json::Array path_of(const OccurrenceIndex& index, std::size_t occurrence);

// One occurrence's features with their texts, equal to `features` of its node.
Features features_of(const OccurrenceIndex& index, std::size_t occurrence);

}  // namespace quorlin::planning
