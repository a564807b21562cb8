// A small three-valued fact store, and the table of which algebraic structures
// each numeric domain carries.
//
// Callers assert facts "subject has predicate with value" and ask whether a
// value is proven. The answer is a TruthStatus; UNRESOLVED covers both missing
// knowledge and contradictory assertions, so neither is ever an error.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "ir/domain.h"
#include "json/record.h"
#include "json/value.h"

namespace quorlin::constraints {

// In this order; only ever written, never read.
enum class TruthStatus {
  ProvenTrue,
  ProvenFalse,
  Unresolved,
};

// The status's JSON string: "PROVEN_TRUE", "PROVEN_FALSE" or "UNRESOLVED".
std::string_view truth_status_name(TruthStatus status);
json::Value to_json(TruthStatus status);

// "subject has predicate with value". The evidence is kept with the fact and
// never consulted.
struct Fact {
  std::string subject;
  std::string predicate;
  json::Value value;  // any JSON value, null included
  std::string evidence;
};

// Facts keyed by (subject, predicate), compared bytewise, and the keys that
// were asserted with two different values. Keys are never removed from either.
// An engine lives for one request; nothing persists beyond it.
class FactEngine {
 public:
  // Stores the fact unless its key already holds a different value, in which
  // case the key is marked as conflicting and the stored fact kept. Re-asserting
  // an equal value replaces the stored fact (the latest evidence wins).
  // Answers PROVEN_TRUE only when the key now holds exactly this value with no
  // conflict; a key that has ever conflicted answers UNRESOLVED. Never
  // PROVEN_FALSE.
  TruthStatus assert_fact(Fact fact);

  // Whether the stored value for the key equals `expected` (JSON value
  // equality): PROVEN_TRUE or PROVEN_FALSE; UNRESOLVED when nothing is stored
  // or the key conflicts.
  TruthStatus query(const std::string& subject, const std::string& predicate,
                    const json::Value& expected) const;

  // Whether the domain carries the structure, from a fixed table; the stored
  // facts play no part. UNKNOWN answers UNRESOLVED for every structure.
  TruthStatus supports_structure(NumericDomain domain, AlgebraicStructure structure) const;

 private:
  using Key = std::pair<std::string, std::string>;
  std::map<Key, Fact> facts_;
  std::set<Key> conflicts_;
};

}  // namespace quorlin::constraints

namespace quorlin::json {

// {"subject", "predicate", "value", "evidence"}, all required; or an array of
// the four in that order.
template <>
struct Codec<constraints::Fact> : RecordCodec<constraints::Fact> {
  static RecordSchema<constraints::Fact> describe();
};

}  // namespace quorlin::json
