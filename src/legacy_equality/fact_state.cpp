#include "legacy_equality/fact_state.h"

#include <span>

#include "operation/kernel_operation.h"

namespace quorlin::legacy_equality {

namespace {

constexpr std::string_view kGlobalSubject = "global";
constexpr std::string_view kNumericDomainPrefix = "numeric_domain:";
constexpr std::string_view kNumericDomainConflictKey = "numeric_domain";
constexpr std::string_view kStructurePrefix = "algebraic_structure:";
constexpr std::string_view kContradicts = "contradicts:";
constexpr std::string_view kDerivedFrom = "DERIVED_FROM:";
constexpr std::string_view kBudgetOperation = "legacy equality";

// Statements that cannot hold together with the asserted one for the same
// subject (or for every subject, when stored for "global"). The relation is
// not symmetric: "x_positive_real" and "x_nonpositive" exclude nothing when
// asserted themselves.
struct ExclusionRow {
  std::string_view key;
  std::span<const std::string_view> excluded;
};

constexpr std::string_view kExcludedByPositive[] = {"x <= 0", "x_nonpositive"};
constexpr std::string_view kExcludedByNonPositive[] = {"x > 0", "x_positive_real"};
constexpr std::string_view kExcludedByZero[] = {"x != 0"};
constexpr std::string_view kExcludedByNonZero[] = {"x = 0"};
constexpr std::string_view kExcludedByNegative[] = {"n >= 0"};
constexpr std::string_view kExcludedByNonNegative[] = {"n < 0"};

constexpr ExclusionRow kExclusions[] = {
    {"x > 0", kExcludedByPositive},   {"x <= 0", kExcludedByNonPositive}, {"x = 0", kExcludedByZero},
    {"x != 0", kExcludedByNonZero},   {"n < 0", kExcludedByNegative},     {"n >= 0", kExcludedByNonNegative},
};

// Statements that a true statement brings along, asserted after it in this
// order.
struct ImplicationRow {
  std::string_view key;
  std::span<const std::string_view> implied;
};

constexpr std::string_view kImpliedByPositive[] = {"x_positive_real"};
constexpr std::string_view kImpliedByReal[] = {"z_real"};
constexpr std::string_view kImpliedByNatural[] = {"n_natural"};
constexpr std::string_view kImpliedByComplexSemantics[] = {"complex_valued"};
constexpr std::string_view kImpliedBySpacedComplexSemantics[] = {"complex_semantics", "complex_valued"};

constexpr ImplicationRow kImplications[] = {
    {"x > 0", kImpliedByPositive},
    {"z is real", kImpliedByReal},
    {"n is natural", kImpliedByNatural},
    {"complex_semantics", kImpliedByComplexSemantics},
    {"complex semantics", kImpliedBySpacedComplexSemantics},
};

// The structures each algebraic structure brings along, weakest first. The
// chains are the library's fixed vocabulary and deliberately partial: FIELD
// implies neither commutative structure, COMMUTATIVE_RING not
// COMMUTATIVE_SEMIRING. A structure listed in its own row is skipped.
constexpr std::string_view kSemigroupChain[] = {"SEMIGROUP"};
constexpr std::string_view kMonoidChain[] = {"SEMIGROUP", "MONOID"};
constexpr std::string_view kGroupChain[] = {"SEMIGROUP", "MONOID", "GROUP"};
constexpr std::string_view kSemiringChain[] = {"SEMIGROUP", "MONOID", "SEMIRING"};
constexpr std::string_view kCommutativeSemiringChain[] = {"SEMIGROUP", "MONOID", "SEMIRING", "COMMUTATIVE_SEMIRING"};
constexpr std::string_view kRingChain[] = {"SEMIGROUP", "MONOID", "GROUP", "SEMIRING", "RING"};
constexpr std::string_view kCommutativeRingChain[] = {"SEMIGROUP", "MONOID",         "GROUP", "SEMIRING",
                                                      "RING",      "COMMUTATIVE_RING"};
constexpr std::string_view kFieldChain[] = {"SEMIGROUP", "MONOID", "GROUP", "SEMIRING", "RING", "FIELD"};

constexpr ImplicationRow kStructureImplications[] = {
    {"SEMIGROUP", kSemigroupChain},
    {"MONOID", kMonoidChain},
    {"GROUP", kGroupChain},
    {"SEMIRING", kSemiringChain},
    {"COMMUTATIVE_SEMIRING", kCommutativeSemiringChain},
    {"RING", kRingChain},
    {"COMMUTATIVE_RING", kCommutativeRingChain},
    {"FIELD", kFieldChain},
};

std::span<const std::string_view> excluded_by(std::string_view key) {
  for (const ExclusionRow& row : kExclusions) {
    if (row.key == key) return row.excluded;
  }
  return {};
}

std::span<const std::string_view> implied_by(std::string_view key) {
  for (const ImplicationRow& row : kImplications) {
    if (row.key == key) return row.implied;
  }
  return {};
}

// The structures implied by an "algebraic_structure:" key whose structure
// has a row; `structure` receives the asserted structure's name.
std::span<const std::string_view> structures_implied_by(std::string_view key, std::string_view& structure) {
  if (!key.starts_with(kStructurePrefix)) return {};
  structure = key.substr(kStructurePrefix.size());
  for (const ImplicationRow& row : kStructureImplications) {
    if (row.key == structure) return row.implied;
  }
  return {};
}

// Whether a value as read (nullptr: the default true) is the JSON value true.
bool is_true(const json::Value* value) { return !value || (value->is_bool() && value->as_bool()); }

bool same_value(const json::Value* a, const json::Value* b) {
  if (!a || !b) return is_true(a) && is_true(b);
  return *a == *b;
}

bool is_numeric_domain(std::string_view key) { return key.starts_with(kNumericDomainPrefix); }

}  // namespace

FactState state(const json::Value& request) {
  FactState read;
  if (const json::Value* facts = request.get("facts"); facts && facts->is_array()) read.facts = facts->as_array();
  if (const json::Value* conflicts = request.get("conflicts"); conflicts && conflicts->is_array()) {
    read.conflicts = conflicts->as_array();
  }
  return read;
}

bool knows(const json::Array& facts, std::string_view key, std::string_view subject) {
  for (const json::Value& fact : facts) {
    const json::Object* stored = fact.if_object();
    const json::String* stored_subject = stored ? stored->find_string("subject") : nullptr;
    const json::String* stored_key = stored ? stored->find_string("key") : nullptr;
    const json::Value* value = stored ? stored->find("value") : nullptr;
    if (!stored_subject || !stored_key || !value) continue;
    if (*stored_subject != subject && *stored_subject != kGlobalSubject) continue;
    if (*stored_key == key && value->is_bool() && value->as_bool()) return true;
  }
  return false;
}

FactAssertions::FactAssertions(FactState state)
    : facts_(std::make_move_iterator(state.facts.begin()), std::make_move_iterator(state.facts.end())),
      conflicts_(std::move(state.conflicts)),
      budget_(kBudgetOperation) {
  for (const json::Value& stored : facts_) index(stored);
}

FactState FactAssertions::take() && {
  FactState taken;
  taken.facts.reserve(facts_.size());
  for (json::Value& fact : facts_) taken.facts.push_back(std::move(fact));
  taken.conflicts = std::move(conflicts_);
  return taken;
}

FactAssertions::Reading FactAssertions::read(const json::Value& fact) {
  return {operation::string_member_or(fact, "subject", kGlobalSubject), operation::string_member_or(fact, "key"),
          fact.get("value")};
}

void FactAssertions::index(const json::Value& stored) {
  const Reading fact = read(stored);
  Statement& statement =
      statements_.try_emplace({fact.subject, fact.key}, Statement{&stored, false, std::nullopt}).first->second;
  if (!is_true(fact.value)) return;
  statement.any_true = true;

  if (is_numeric_domain(fact.key)) first_domains_.try_emplace(fact.subject, fact.key);
}

bool FactAssertions::true_statement_stored(std::string_view subject, std::string_view key) const {
  auto entry = statements_.find({subject, key});
  return entry != statements_.end() && entry->second.any_true;
}

std::optional<std::string_view> FactAssertions::other_domain(std::string_view subject, std::string_view key) const {
  // The first domain stored is the one to report: a stored fact with the
  // subject and `key` itself would have decided the assertion as the same
  // statement before the domains are looked at.
  auto domain = first_domains_.find(subject);
  if (domain == first_domains_.end() || domain->second == key) return std::nullopt;
  return domain->second;
}

json::Value FactAssertions::stored_copy(Statement& statement) {
  const json::Value* stored = read(*statement.first).value;
  if (!stored) return json::Value(true);
  // Every refusal of the statement copies the same value; it is measured once.
  if (!statement.value_units) statement.value_units = json::result_units(*stored);
  budget_.spend(*statement.value_units);
  return *stored;
}

bool FactAssertions::refuse(FactConflict conflict) {
  json::Members members;
  members.reserve(4);
  members.push_back({"key", json::Value(std::move(conflict.key))});
  members.push_back({"left", std::move(conflict.left)});
  members.push_back({"right", std::move(conflict.right)});
  members.push_back({"subject", json::Value(std::move(conflict.subject))});
  conflicts_.push_back(json::Value(json::Object::from_unsorted(std::move(members))));
  return false;
}

bool FactAssertions::assert_one(json::Value fact) {
  // The asserted fact's texts are viewed only until it is stored; after that
  // the stored copy's texts, which stay in place.
  const Reading asserted = read(fact);
  const bool true_fact = is_true(asserted.value);

  // The same statement already stored: the first such fact decides.
  if (auto same = statements_.find({asserted.subject, asserted.key}); same != statements_.end()) {
    const json::Value* stored = read(*same->second.first).value;
    if (same_value(stored, asserted.value)) return true;
    return refuse({std::string(asserted.key), stored_copy(same->second), operation::copy_or(asserted.value, true),
                   std::string(asserted.subject)});
  }

  if (true_fact) {
    for (std::string_view excluded : excluded_by(asserted.key)) {
      if (true_statement_stored(asserted.subject, excluded) || true_statement_stored(kGlobalSubject, excluded)) {
        return refuse({std::string(asserted.key), json::Value(true),
                       json::Value(std::string(kContradicts) + std::string(excluded)), std::string(asserted.subject)});
      }
    }
    if (is_numeric_domain(asserted.key)) {
      if (std::optional<std::string_view> other = other_domain(asserted.subject, asserted.key)) {
        budget_.spend(other->size() + 1);
        return refuse({std::string(kNumericDomainConflictKey), json::Value(*other), json::Value(asserted.key),
                       std::string(asserted.subject)});
      }
    }
  }

  facts_.push_back(std::move(fact));
  const json::Value& stored = facts_.back();
  index(stored);
  if (!true_fact) return true;

  // Implied facts pass through the same checks, so implications chain and
  // never repeat; a refused one leaves its conflict but not this answer.
  const Reading added = read(stored);
  for (std::string_view implied : implied_by(added.key)) assert_implied(added.subject, added.key, implied);
  std::string_view structure;
  for (std::string_view implied : structures_implied_by(added.key, structure)) {
    if (implied != structure) {
      assert_implied(added.subject, added.key, std::string(kStructurePrefix) + std::string(implied));
    }
  }
  return true;
}

void FactAssertions::assert_implied(std::string_view subject, std::string_view implying_key,
                                    std::string_view implied_key) {
  json::Members implied;
  implied.reserve(4);
  implied.push_back({"evidence", json::Value(std::string(kDerivedFrom) + std::string(implying_key))});
  implied.push_back({"key", json::Value(implied_key)});
  implied.push_back({"subject", json::Value(subject)});
  implied.push_back({"value", json::Value(true)});
  assert_one(json::Value(json::Object::from_unsorted(std::move(implied))));
}

}  // namespace quorlin::legacy_equality
