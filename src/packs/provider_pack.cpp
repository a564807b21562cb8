/*
 * Matches one expression against the contracts of a pack by unification and grades each hit. The
 * loop takes the contracts in pack order, drops those whose pattern does not unify, and merges
 * what unification left open with the contract's own assumptions before a status is chosen. The
 * schemas at the end tie member names to fields for the JSON forms.
 */
#include "packs/provider_pack.h"

#include <utility>

#include "unify/unify.h"

namespace quorlin::packs {

namespace {

// Takes the unification obligations by value so that their strings can be moved, not copied,
// behind the contract's assumptions.
ProviderMatch match_contract(const ProviderContract& contract, std::vector<std::string> unification_obligations) {
  ProviderMatch match;
  match.provider_id = contract.provider_id;
  match.relation = contract.relation;
  match.obligations = contract.assumptions;
  match.obligations.insert(match.obligations.end(), std::make_move_iterator(unification_obligations.begin()),
                           std::make_move_iterator(unification_obligations.end()));
  // An exact relation does not lift a match that still owes something.
  if (!match.obligations.empty()) {
    match.status = kMatchWithObligations;
  } else if (relation::is_exact(match.relation)) {
    match.status = kExactMatch;
  } else {
    match.status = kRelationalMatch;
  }
  return match;
}

}  // namespace

std::vector<ProviderMatch> ProviderPack::match_expression(const json::Value& expression) const {
  unify::CandidateMatcher candidate(expression);
  std::vector<ProviderMatch> matches;
  for (const ProviderContract& contract : providers) {
    unify::UnificationResult unified = candidate.unify(contract.pattern);
    // Only NoMatch drops a contract. Any other status is kept, and what it left open lowers the
    // match through its obligations.
    if (unified.status == unify::UnificationStatus::NoMatch) continue;
    matches.push_back(match_contract(contract, std::move(unified.substitution.obligations)));
  }
  return matches;
}

json::Value to_json_value(const std::vector<ProviderMatch>& matches) { return json::sequence_value(matches); }

}  // namespace quorlin::packs

namespace quorlin::json {

using namespace packs;

RecordSchema<ProviderContract> Codec<ProviderContract>::describe() {
  using C = ProviderContract;
  // Row order is the member order of the array form, so moving or inserting a row changes how
  // packs written as arrays are read.
  return {"ProviderContract", {
      required("provider_id", &C::provider_id),
      required("pattern", &C::pattern),
      required("relation", &C::relation),
      defaulted("motifs", &C::motifs),
      defaulted("assumptions", &C::assumptions),
      defaulted("execution_metadata", &C::execution_metadata),
  }};
}

RecordSchema<ProviderPack> Codec<ProviderPack>::describe() {
  using P = ProviderPack;
  return {"ProviderPack", {
      required("schema_version", &P::schema_version),
      required("pack_id", &P::pack_id),
      required("providers", &P::providers),
  }};
}

RecordSchema<ProviderMatch> Codec<ProviderMatch>::describe() {
  using M = ProviderMatch;
  return {"ProviderMatch", {
      required("provider_id", &M::provider_id),
      required("relation", &M::relation),
      required("status", &M::status),
      required("obligations", &M::obligations),
  }};
}

}  // namespace quorlin::json
