// Knowledge entries: rewrite facts relating two expression patterns.
//
// An entry is a plain JSON object that is never decoded into a record: each
// member is looked up by name when needed, and a missing member, one of
// another JSON kind, or an entry that is no object at all reads as absent and
// takes its default. Nothing here fails; whatever is wrong with an entry
// becomes a diagnostic of validate_entry.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.h"
#include "json/value.h"

namespace quorlin::legacy_knowledge {

// The entry's "knowledge_id" when it is a string, else the empty text: its
// identity in diagnostics and the second key of the selection order.
std::string_view knowledge_id(const json::Value& entry);

// The string elements of the five condition lists ("preconditions",
// "domain_constraints", "type_constraints", "shape_constraints",
// "required_facts"), in that order.
std::vector<std::string> conditions(const json::Value& entry);

// The relation kinds an entry may name, read by their words byte for byte:
// four exact kinds, EXACT_UNDER_ASSUMPTIONS holding only under the entry's
// conditions, then the kinds that relate a pattern to an approximation, a
// sampling or another non-exact realization of it.
enum class KnowledgeRelation {
  Exact,
  Identity,
  Definitional,
  ExactUnderAssumptions,
  Sampling,
  Truncation,
  Approximation,
  Transformation,
  Discretization,
  AlgorithmicRealization,
};

// Whether the kind is one of the four exact kinds.
bool is_exact(KnowledgeRelation kind);

// Whether "relation_kind" is one of the exact kinds "EXACT", "IDENTITY",
// "DEFINITIONAL" and "EXACT_UNDER_ASSUMPTIONS".
bool is_exact(const json::Value& entry);

// Adds the name of every pattern variable inside `pattern` (an object whose
// "op" is "PatternVariable" and whose "name" is a string) to `names`,
// searching inside pattern variables too.
void pattern_vars(const json::Value& pattern, std::set<std::string>& names);

// Every diagnostic of one entry, in the order of the checks; empty when the
// entry is valid. Unbound variable names are joined by "," with the empty
// name counted like any other ("EXACT_KNOWLEDGE_UNBOUND_FORWARD_VARIABLE:k:"
// for a right side whose only variable is named ""). Last, an entry whose
// "lhs" or "rhs" holds a pattern variable without a text "name" is reported
// once as "PATTERN_VARIABLE_WITHOUT_NAME:{id}", whatever its kind.
std::vector<std::string> validate_entry(const json::Value& entry);

// The entry as a rewrite rule: "rule_id", "relation_kind", the four
// constraint lists, "assumptions", "cost", "priority", "evidence",
// "inverse_rule" and "motifs", members copied verbatim with their defaults.
json::Value rewrite_rule_view(const json::Value& entry);

}  // namespace quorlin::legacy_knowledge

namespace quorlin::json {

template <>
struct Codec<legacy_knowledge::KnowledgeRelation> : EnumCodec<legacy_knowledge::KnowledgeRelation> {
  static EnumSchema<legacy_knowledge::KnowledgeRelation> describe();
};

}  // namespace quorlin::json
