// Provider packs: a caller's registry of library providers, each stating as
// an IR pattern what it computes and how its result relates to that
// expression, and the matching of one expression against every contract.
//
// Packs and contracts are read by the library's record rules (object by
// member name, unknown names skipped, or an array of the members in declared
// order); matches are only written. Matching never fails.
#pragma once

#include <string>
#include <vector>

#include "json/record.h"
#include "json/value.h"
#include "relation/relation.h"

namespace quorlin::packs {

// What one provider computes ("pattern", which may hold pattern variables),
// how its result stands to that expression, and under which assumptions.
// "motifs" and "execution_metadata" travel with the contract; matching does
// not look at them.
struct ProviderContract {
  std::string provider_id;
  json::Value pattern;
  relation::RelationKind relation = relation::RelationKind::ExactEquality;
  std::vector<std::string> motifs;
  std::vector<std::string> assumptions;
  json::Value execution_metadata;
};

// The answer for one contract whose pattern matched.
struct ProviderMatch {
  std::string provider_id;
  relation::RelationKind relation = relation::RelationKind::ExactEquality;
  std::string status;
  // The contract's assumptions, then the unification obligations, each list
  // in its own order; nothing is sorted or merged.
  std::vector<std::string> obligations;
};

// Match statuses: "MATCH_WITH_OBLIGATIONS" whenever anything remains to be
// discharged, whatever the relation; otherwise by the relation's exactness.
inline constexpr std::string_view kExactMatch = "EXACT_MATCH";
inline constexpr std::string_view kRelationalMatch = "RELATIONAL_MATCH";
inline constexpr std::string_view kMatchWithObligations = "MATCH_WITH_OBLIGATIONS";

// A registry of providers, in pack order. "schema_version" and "pack_id" are
// kept as read and not checked.
struct ProviderPack {
  std::string schema_version;
  std::string pack_id;
  std::vector<ProviderContract> providers;

  // One match per contract whose pattern unifies with `expression`, in pack
  // order; contracts that do not unify are left out. The expression is put in
  // canonical form once for all contracts.
  std::vector<ProviderMatch> match_expression(const json::Value& expression) const;
};

// The matches as a JSON array of objects (keys in ascending byte order).
json::Value to_json_value(const std::vector<ProviderMatch>& matches);

}  // namespace quorlin::packs

namespace quorlin::json {

template <>
struct Codec<packs::ProviderContract> : RecordCodec<packs::ProviderContract> {
  static RecordSchema<packs::ProviderContract> describe();
};
template <>
struct Codec<packs::ProviderPack> : RecordCodec<packs::ProviderPack> {
  static RecordSchema<packs::ProviderPack> describe();
};
template <>
struct Codec<packs::ProviderMatch> : RecordCodec<packs::ProviderMatch> {
  static RecordSchema<packs::ProviderMatch> describe();
};

}  // namespace quorlin::json
