// The proof chain of an end-to-end claim: the route of one output laid out as
// a path of nodes, each step a link justified by one row of the verification
// matrix, backed by the evidence of the output's interval propagation.
#pragma once

#include <string_view>
#include <vector>

#include "json/value.h"

namespace quorlin::end_to_end {

// {"kind", "node_id"} for every kind, in order.
json::Array chain_nodes(const std::vector<std::string_view>& kinds);

// One link per pair of consecutive kinds; link i takes its "status" and
// "assumptions" from the row of `layers[i]` among `rows`.
json::Array chain_links(const std::vector<std::string_view>& kinds, const std::vector<std::string_view>& layers,
                        const json::Array& rows);

// One evidence record per element of "/interval_propagation/evidence".
json::Array chain_evidence(const json::Value& output);

}  // namespace quorlin::end_to_end
