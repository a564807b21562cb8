#include "legacy_knowledge/knowledge_entry.h"

#include <algorithm>
#include <array>
#include <optional>

#include "operation/kernel_operation.h"
#include "unify/pattern_match.h"

namespace quorlin::legacy_knowledge {

using operation::member_or;

namespace {

constexpr std::array<std::string_view, 5> kEvidenceKinds = {"LEAN_VERIFIED", "USER_ASSUMPTION", "FORMALLY_DERIVED",
                                                            "REFERENCE_THEOREM", "REFERENCE_CONTRACT"};
// Evidence that stands only with a "reference".
constexpr std::array<std::string_view, 2> kReferenceEvidence = {"REFERENCE_THEOREM", "REFERENCE_CONTRACT"};

constexpr std::array<std::string_view, 5> kConditionLists = {"preconditions", "domain_constraints", "type_constraints",
                                                             "shape_constraints", "required_facts"};

constexpr std::string_view kInvalidRelation = "INVALID_KNOWLEDGE_RELATION:";
constexpr std::string_view kInvalidEvidence = "INVALID_KNOWLEDGE_EVIDENCE:";
constexpr std::string_view kExpressionMissing = "KNOWLEDGE_EXPRESSION_MISSING:";
constexpr std::string_view kConditionMissing = "CONDITIONAL_KNOWLEDGE_WITHOUT_CONDITION:";
constexpr std::string_view kReferenceMissing = "REFERENCE_EVIDENCE_MISSING:";
constexpr std::string_view kDirectionDisabled = "KNOWLEDGE_DIRECTION_DISABLED:";
constexpr std::string_view kUnboundedReverse = "UNBOUNDED_REVERSE_PATTERN_VARIABLE:";
constexpr std::string_view kUnboundForward = "EXACT_KNOWLEDGE_UNBOUND_FORWARD_VARIABLE:";
constexpr std::string_view kUnboundReverse = "EXACT_KNOWLEDGE_UNBOUND_REVERSE_VARIABLE:";
constexpr std::string_view kNamelessVariable = "PATTERN_VARIABLE_WITHOUT_NAME:";

// The relation kind an entry's "relation_kind" names, if any.
std::optional<KnowledgeRelation> relation_of(const json::Value& entry) {
  const json::String* relation = operation::string_member(entry, "relation_kind");
  return relation ? json::parse_enum<KnowledgeRelation>(relation->view()) : std::nullopt;
}

template <std::size_t N>
bool is_one_of(const json::String* text, const std::array<std::string_view, N>& names) {
  return text && std::find(names.begin(), names.end(), std::string_view(*text)) != names.end();
}

// A side of a rewrite: an object with at least one member.
bool is_expression(const json::Value* side) {
  const json::Object* node = side ? side->if_object() : nullptr;
  return node && !node->empty();
}

// The names of `produced` that `matched` lacks, in ascending byte order,
// joined by ","; none when it lacks none. The empty name is a name: alone it
// gives the empty text, first it gives a leading ",".
std::optional<std::string> unbound_names(const std::set<std::string>& produced, const std::set<std::string>& matched) {
  std::optional<std::string> names;
  for (const std::string& name : produced) {
    if (matched.count(name)) continue;
    if (names) {
      *names += ',';
    } else {
      names.emplace();
    }
    *names += name;
  }
  return names;
}

// Whether `pattern` holds a pattern variable without a text "name", searched
// as pattern_vars searches.
bool holds_nameless_variable(const json::Value& pattern) {
  if (const json::Array* elements = pattern.if_array()) {
    return std::any_of(elements->begin(), elements->end(), holds_nameless_variable);
  }
  const json::Object* node = pattern.if_object();
  if (!node) return false;
  if (unify::is_pattern_variable(pattern) && !node->find_string("name")) return true;
  return std::any_of(node->begin(), node->end(),
                     [](const json::Member& member) { return holds_nameless_variable(member.value); });
}

}  // namespace

std::string_view knowledge_id(const json::Value& entry) { return operation::string_member_or(entry, "knowledge_id"); }

std::vector<std::string> conditions(const json::Value& entry) {
  std::vector<std::string> all;
  for (std::string_view list : kConditionLists) {
    std::vector<std::string> texts = operation::string_elements(entry, list);
    all.insert(all.end(), std::make_move_iterator(texts.begin()), std::make_move_iterator(texts.end()));
  }
  return all;
}

bool is_exact(KnowledgeRelation kind) {
  switch (kind) {
    case KnowledgeRelation::Exact:
    case KnowledgeRelation::Identity:
    case KnowledgeRelation::Definitional:
    case KnowledgeRelation::ExactUnderAssumptions:
      return true;
    case KnowledgeRelation::Sampling:
    case KnowledgeRelation::Truncation:
    case KnowledgeRelation::Approximation:
    case KnowledgeRelation::Transformation:
    case KnowledgeRelation::Discretization:
    case KnowledgeRelation::AlgorithmicRealization:
      return false;
  }
  return false;
}

bool is_exact(const json::Value& entry) {
  const std::optional<KnowledgeRelation> relation = relation_of(entry);
  return relation && is_exact(*relation);
}

void pattern_vars(const json::Value& pattern, std::set<std::string>& names) {
  if (const json::Array* elements = pattern.if_array()) {
    for (const json::Value& element : *elements) pattern_vars(element, names);
    return;
  }
  const json::Object* node = pattern.if_object();
  if (!node) return;
  if (unify::is_pattern_variable(pattern)) {
    if (const json::String* name = node->find_string("name")) names.insert(name->str());
  }
  for (const json::Member& member : *node) pattern_vars(member.value, names);
}

std::vector<std::string> validate_entry(const json::Value& entry) {
  const std::string id(knowledge_id(entry));
  const std::optional<KnowledgeRelation> relation = relation_of(entry);
  const json::String* evidence = operation::string_member(entry, "evidence_kind");
  std::vector<std::string> diagnostics;
  auto report = [&](std::string_view code) { diagnostics.push_back(std::string(code) + id); };

  if (!relation) report(kInvalidRelation);
  if (!is_one_of(evidence, kEvidenceKinds)) report(kInvalidEvidence);
  const json::Value* lhs = entry.get("lhs");
  const json::Value* rhs = entry.get("rhs");
  if (!is_expression(lhs) || !is_expression(rhs)) report(kExpressionMissing);
  if (relation == KnowledgeRelation::ExactUnderAssumptions && conditions(entry).empty()) report(kConditionMissing);
  const json::Value* reference = entry.get("reference");
  if (is_one_of(evidence, kReferenceEvidence) && (!reference || reference->is_null())) report(kReferenceMissing);

  const bool forward = operation::flag(entry, "forward_enabled", true);
  const bool reverse = operation::flag(entry, "reverse_enabled", false);
  if (!forward && !reverse) report(kDirectionDisabled);
  // A right side that is one bare variable would match anything when read
  // backwards.
  if (reverse && rhs && unify::is_pattern_variable(*rhs)) report(kUnboundedReverse);

  // An exact rule must instantiate every variable of the side it produces
  // from the side it matches, in each direction it may be used.
  if (is_exact(entry)) {
    std::set<std::string> left, right;
    if (lhs) pattern_vars(*lhs, left);
    if (rhs) pattern_vars(*rhs, right);
    auto report_unbound = [&](std::string_view code, const std::set<std::string>& produced,
                              const std::set<std::string>& matched) {
      if (const std::optional<std::string> names = unbound_names(produced, matched)) {
        diagnostics.push_back(std::string(code) + id + ":" + *names);
      }
    };
    if (forward) report_unbound(kUnboundForward, right, left);
    if (reverse) report_unbound(kUnboundReverse, left, right);
  }
  // A pattern variable without a text name counts for no name above, yet
  // APPLY_ONCE reads it as the variable named "": a side that produces one
  // the other side never binds fails there. Every entry is held to it, as
  // APPLY_ONCE applies entries of every kind.
  if ((lhs && holds_nameless_variable(*lhs)) || (rhs && holds_nameless_variable(*rhs))) report(kNamelessVariable);
  return diagnostics;
}

json::Value rewrite_rule_view(const json::Value& entry) {
  // Non-exact kinds keep their own name, so a consumer that keeps only exact
  // rules never takes an approximation for one; every other kind, invalid or
  // missing ones included, reads as plain "EXACT".
  std::optional<KnowledgeRelation> relation = relation_of(entry);
  if (!relation || (is_exact(*relation) && relation != KnowledgeRelation::ExactUnderAssumptions)) {
    relation = KnowledgeRelation::Exact;
  }
  const std::string_view kind = json::enum_name(*relation);
  return json::Object{
      {"assumptions", member_or(entry, "required_facts", json::Array())},
      {"cost", member_or(entry, "rewrite_cost", 1)},
      {"domain_constraints", member_or(entry, "domain_constraints", json::Array())},
      {"evidence", member_or(entry, "reference", nullptr)},
      {"inverse_rule", nullptr},
      {"motifs", member_or(entry, "motif_tags", json::Array())},
      {"preconditions", member_or(entry, "preconditions", json::Array())},
      {"priority", member_or(entry, "priority", 100)},
      {"relation_kind", kind},
      {"rule_id", member_or(entry, "knowledge_id", nullptr)},
      {"shape_constraints", member_or(entry, "shape_constraints", json::Array())},
      {"type_constraints", member_or(entry, "type_constraints", json::Array())},
  };
}

}  // namespace quorlin::legacy_knowledge

namespace quorlin::json {

EnumSchema<legacy_knowledge::KnowledgeRelation> Codec<legacy_knowledge::KnowledgeRelation>::describe() {
  using R = legacy_knowledge::KnowledgeRelation;
  return {
      {R::Exact, "EXACT"},
      {R::Identity, "IDENTITY"},
      {R::Definitional, "DEFINITIONAL"},
      {R::ExactUnderAssumptions, "EXACT_UNDER_ASSUMPTIONS"},
      {R::Sampling, "SAMPLING"},
      {R::Truncation, "TRUNCATION"},
      {R::Approximation, "APPROXIMATION"},
      {R::Transformation, "TRANSFORMATION"},
      {R::Discretization, "DISCRETIZATION"},
      {R::AlgorithmicRealization, "ALGORITHMIC_REALIZATION"},
  };
}

}  // namespace quorlin::json
