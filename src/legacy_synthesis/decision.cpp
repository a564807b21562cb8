/*
 * Builds one decision record for a code-generation request in two independent passes over the same
 * expression: one gathers the texts still to be settled, the other picks the relation the
 * generated code would have to the expression. The decision combines them, and a single remaining
 * text outweighs whatever relation was found. Two content identifiers are then derived, one from
 * the normalized expression and one from the inputs as received. The expression and constraints
 * are moved into the second identifier, so whatever reads them has to run before that.
 */
#include "legacy_synthesis/decision.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "json/limits.h"
#include "legacy_synthesis/normal_form.h"
#include "operation/kernel_operation.h"
#include "text/case_mapping.h"

namespace quorlin::legacy_synthesis {

namespace {

using operation::given_member;
using operation::member_or_null;
using operation::string_elements;
using operation::string_member;
using operation::string_member_or;

// Written in lowercase because the lookup compares bytes; decide() lowercases the request's
// language first, so "Python" matches "python". A new entry must be lowercase too.
constexpr std::string_view kSupportedLanguages[] = {"python", "cpp", "rust"};

constexpr std::string_view kUnsupportedLanguage = "SUPPORTED_TARGET_LANGUAGE";
constexpr std::string_view kLanguageConstraint = "LANGUAGE_CONSTRAINT_MATCH";
// The colon belongs to the prefix, since the text is appended with nothing between.
constexpr std::string_view kAuthorizedApproximationPrefix = "AUTHORIZED_APPROXIMATION:";
constexpr std::string_view kAssumptionPrefix = "ASSUMPTION:";
constexpr std::string_view kOpenProofObligation = "OPEN_PROOF_OBLIGATION";
// Unlike its neighbours, this text is read from a proof's "status" and is not reported as an
// obligation.
constexpr std::string_view kDischarged = "DISCHARGED";
constexpr std::string_view kProviderLanguage = "PROVIDER_LANGUAGE_COMPATIBILITY";
constexpr std::string_view kProviderDomain = "PROVIDER_DOMAIN_COMPATIBILITY";

// The members a request and its provider must agree on, in checking order.
constexpr std::string_view kCompatibilityMembers[] = {
    "dtype", "shape", "axis", "normalization_convention", "sign_convention", "truncation_parameter",
};

constexpr std::string_view kExactImplementation = "EXACT_IMPLEMENTATION";
constexpr std::string_view kApproximateImplementation = "APPROXIMATE_IMPLEMENTATION";

// Maps a text as written in an expression to the relation reported for it. Texts match byte for
// byte, so "exact_equal" is not found.
struct RelationRow {
  std::string_view text;
  std::string_view relation;
};

// The relation texts a caller may write, each naming the relation under which
// the generated code realises the expression.
constexpr RelationRow kRelations[] = {
    {"EXACT_EQUAL", kExactImplementation},
    {"EXACT_IMPLEMENTATION", kExactImplementation},
    {"EQUIVALENT_UNDER_ASSUMPTIONS", "EQUIVALENT_UNDER_ASSUMPTIONS"},
    {"APPROXIMATION", kApproximateImplementation},
    {"APPROXIMATION_OF", kApproximateImplementation},
    {"APPROXIMATE_IMPLEMENTATION", kApproximateImplementation},
    {"DISCRETIZATION", "DISCRETIZED_IMPLEMENTATION"},
    {"DISCRETIZATION_OF", "DISCRETIZED_IMPLEMENTATION"},
    {"DISCRETIZED_IMPLEMENTATION", "DISCRETIZED_IMPLEMENTATION"},
    {"TRUNCATION", "TRUNCATED_IMPLEMENTATION"},
    {"TRUNCATED_TO", "TRUNCATED_IMPLEMENTATION"},
    {"TRUNCATED_IMPLEMENTATION", "TRUNCATED_IMPLEMENTATION"},
    {"SAMPLED_AS", "SAMPLED_IMPLEMENTATION"},
    {"SAMPLED_IMPLEMENTATION", "SAMPLED_IMPLEMENTATION"},
    {"ALGORITHMIC_REALIZATION", "ALGORITHMIC_REALIZATION"},
    {"ALGORITHMICALLY_REALIZED_BY", "ALGORITHMIC_REALIZATION"},
};

// The three statuses exclude one another: the last applies when any obligation remains, the first
// when none does and the expression is exact, the middle one otherwise.
constexpr std::string_view kSafeToGenerateExact = "SAFE_TO_GENERATE_EXACT";
constexpr std::string_view kWithExplicitRelation = "GENERATABLE_WITH_EXPLICIT_RELATION";
constexpr std::string_view kWithExplicitObligations = "GENERATABLE_WITH_EXPLICIT_OBLIGATIONS";

// Both prefixes become part of the identifiers, so changing one changes the identifiers built with
// it.
constexpr std::string_view kDecisionPrefix = "generation-decision";
constexpr std::string_view kTargetPrefix = "generated-target";
constexpr std::string_view kDecisionOperation = "generation decision";

// Changes only a to z, whatever the locale; the underscores in member names pass through.
char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool is_supported(std::string_view language) {
  return std::find(std::begin(kSupportedLanguages), std::end(kSupportedLanguages), language) !=
         std::end(kSupportedLanguages);
}

// Moves the strings out of the temporary vector; the set drops duplicates and puts the rest in
// byte order.
std::set<std::string> text_set(const json::Value& value, std::string_view name) {
  std::vector<std::string> texts = string_elements(value, name);
  return {std::make_move_iterator(texts.begin()), std::make_move_iterator(texts.end())};
}

// The obligation texts of one decision, ascending in byte order, each once.
// A text that repeats a request text behind a prefix ("ASSUMPTION:{}") makes
// the answer larger than the request, so every text the answer will hold is
// charged to the result budget before it is kept; a repeated text costs
// nothing, as the answer holds it once.
class Obligations {
 public:
  void add(std::string_view text) { add({}, text); }
  void add(std::string_view prefix, std::string_view text) {
    // Composed in a reused buffer, so a repeated text allocates nothing.
    candidate_.assign(prefix);
    candidate_ += text;
    // This test has to come before the charge, or a repeated text would be paid for twice.
    if (texts_.contains(candidate_)) return;
    // The charge is one more than the text's bytes: "ASSUMPTION:" with "x>0" has 14 bytes and
    // costs 15.
    budget_.spend(1 + candidate_.size());
    texts_.insert(candidate_);
  }
  std::vector<std::string> sorted() const { return {texts_.begin(), texts_.end()}; }

 private:
  // One budget serves the whole object, so the charges of successive texts add up.
  json::ResultBudget budget_{kDecisionOperation};
  std::set<std::string> texts_;
  std::string candidate_;
};

// Every check runs; each that fails adds its text.
std::vector<std::string> obligations(const json::Value& request, std::string_view language,
                                     const json::Value& constraints, const json::Value& expression) {
  Obligations found;
  if (!is_supported(language)) found.add(kUnsupportedLanguage);

  // A constraint that names no language as a string adds nothing. Case is ignored because only the
  // request's language was lowercased.
  if (const json::String* wanted = string_member(constraints, "language");
      wanted && !text::equal_ignoring_ascii_case(*wanted, language)) {
    found.add(kLanguageConstraint);
  }

  // A string "family_id" marks the expression as an approximation, which the constraints must list
  // by exactly that name.
  if (const json::String* family = string_member(expression, "family_id")) {
    if (!text_set(constraints, "allowed_approximations").contains(family->str())) {
      found.add(kAuthorizedApproximationPrefix, *family);
    }
  }

  const std::set<std::string> provided = text_set(request, "assumptions");
  for (const std::string& assumption : string_elements(expression, "required_assumptions")) {
    if (!provided.contains(assumption)) found.add(kAssumptionPrefix, assumption);
  }

  // A "proof_obligations" member that is not an array adds nothing.
  const json::Value* proof_obligations = expression.get("proof_obligations");
  if (const json::Array* proofs = proof_obligations ? proof_obligations->if_array() : nullptr) {
    for (const json::Value& proof : *proofs) {
      const json::String* status = string_member(proof, "status");
      // A missing or non-string status counts as open, as does any spelling other than the exact
      // text.
      if (status && *status == kDischarged) continue;
      // Open proofs without a statement share the fallback text, so several of them leave a single
      // obligation.
      found.add(string_member_or(proof, "statement", kOpenProofObligation));
    }
  }

  if (const json::Value* provider = given_member(request, "provider")) {
    if (const json::String* provider_language = string_member(*provider, "language");
        provider_language && !text::equal_ignoring_ascii_case(*provider_language, language)) {
      found.add(kProviderLanguage);
    }
    // The domain is taken from the constraints, while the members in the loop below are taken from
    // the request itself.
    const json::String* domain = string_member(constraints, "numeric_domain");
    const json::String* supported = string_member(*provider, "supported_domain");
    if (domain && supported && *domain != *supported) found.add(kProviderDomain);
    for (std::string_view name : kCompatibilityMembers) {
      const json::Value* requested = given_member(request, name);
      const json::Value* offered = given_member(*provider, name);
      // A member given on one side only is no conflict; both must be given and differ.
      if (requested && offered && !(*requested == *offered)) {
        // The text is derived from the member's name: "dtype" gives
        // "PROVIDER_DTYPE_COMPATIBILITY".
        std::string text = "PROVIDER_";
        for (char c : name) text += ascii_upper(c);
        found.add(text + "_COMPATIBILITY");
      }
    }
  }

  return found.sorted();
}

// The view points at one of the constants above, not into the request, so it stays valid after the
// expression is moved.
struct Relation {
  std::string_view relation;
  // Whether the expression is the theory itself: no relation annotation, or
  // a relation text that names an exact implementation. A relation member
  // the table does not know keeps the default relation but never makes the
  // expression safe to generate exactly.
  bool exact_or_unannotated;
};

// A known text decides alone, even over a "family_id". Otherwise the presence of "family_id"
// chooses approximate over exact. With no "family_id", an unknown relation "FOO" gives the exact
// relation with the flag false, so the status can be no better than
// GENERATABLE_WITH_EXPLICIT_RELATION.
Relation relation(const json::Value& expression) {
  const json::Value* annotation = expression.get("implementation_relation");
  // Consulted only when the first member is absent; an "implementation_relation" of another type
  // or with an unknown text still hides "relation".
  if (!annotation) annotation = expression.get("relation");
  if (const json::String* text = annotation ? annotation->if_string() : nullptr) {
    for (const RelationRow& row : kRelations) {
      if (row.text == *text) return {row.relation, row.relation == kExactImplementation};
    }
  }
  const std::string_view fallback = expression.get("family_id") ? kApproximateImplementation : kExactImplementation;
  return {fallback, annotation == nullptr && fallback == kExactImplementation};
}

json::Value texts(const std::vector<std::string>& values) {
  json::Array array;
  array.reserve(values.size());
  for (const std::string& value : values) array.emplace_back(value);
  return json::Value(std::move(array));
}

}  // namespace

json::Value decide(const json::Value& request) {
  const std::string language = text::ascii_lowercase(string_member_or(request, "language"));
  json::Value constraints = member_or_null(request, "constraints");
  json::Value expression = member_or_null(request, "expression");

  const std::vector<std::string> remaining = obligations(request, language, constraints, expression);
  const Relation chosen = relation(expression);
  std::string_view status = kWithExplicitRelation;
  // Obligations are tested first, so even an expression annotated "EXACT_EQUAL" is not safe to
  // generate exactly while one remains.
  if (!remaining.empty()) {
    status = kWithExplicitObligations;
  } else if (chosen.relation == kExactImplementation && chosen.exact_or_unannotated) {
    status = kSafeToGenerateExact;
  }

  const std::set<std::string> provided = text_set(request, "assumptions");
  // Must precede the move of the expression below. Normalizing first means that two expressions
  // differing only in, say, "source_span" share this identifier.
  std::string target_id = stable_id(kTargetPrefix, normalize(expression));
  // The order of these four elements is part of the identity. The expression goes in as received,
  // so a changed "source_span" changes the decision's identifier though not the target's. The
  // assumptions are not included.
  json::Array decided;
  decided.reserve(4);
  decided.push_back(std::move(expression));
  decided.emplace_back(language);
  decided.push_back(std::move(constraints));
  decided.push_back(member_or_null(request, "provider"));
  std::string decision_id = stable_id(kDecisionPrefix, json::Value(std::move(decided)));

  json::Object decision;
  decision.insert_or_assign("assumptions", texts({provided.begin(), provided.end()}));
  decision.insert_or_assign("decision_id", json::Value(decision_id));
  decision.insert_or_assign("generated_target_semantic_id", json::Value(target_id));
  decision.insert_or_assign("provider_compatible", json::Value(status != kWithExplicitObligations));
  decision.insert_or_assign("relation", json::Value(chosen.relation));
  decision.insert_or_assign("remaining_obligations", texts(remaining));
  decision.insert_or_assign("safe_to_generate_exact", json::Value(status == kSafeToGenerateExact));
  decision.insert_or_assign("semantic_owner", json::Value(kSemanticOwner));
  decision.insert_or_assign("status", json::Value(status));
  return json::Value(std::move(decision));
}

}  // namespace quorlin::legacy_synthesis
