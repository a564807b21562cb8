// The equality facts of a caller's saturation run: a list of facts about
// subjects ("x > 0" holds for "x", a quantity lives in a RING) and the list of
// conflicts recorded when an assertion contradicted it. The caller keeps both
// lists and sends them with every request; nothing is kept here.
//
// A fact is any JSON value, normally an object with "subject" (a text, default
// "global"), "key" (a text, default ""), "value" (any value, default true when
// the member is absent) and, on implied facts, "evidence". It is stored
// exactly as given; the defaults only serve the checks.
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "json/limits.h"
#include "json/value.h"

namespace quorlin::legacy_equality {

// The two lists a caller keeps: facts in insertion order, conflicts in
// recording order. Their elements are not validated.
struct FactState {
  json::Array facts;
  json::Array conflicts;
};

// The request's "facts" and "conflicts", each copied when an array, else
// empty.
FactState state(const json::Value& request);

// Whether some stored fact has a text "subject" equal to `subject` or to
// "global", a text "key" equal to `key` and a "value" that is true. Stored
// members are read as they are: a fact without a subject, a key or a value
// establishes nothing here.
bool knows(const json::Array& facts, std::string_view key, std::string_view subject);

// A refused assertion, recorded as the object {"key", "left", "right",
// "subject"}: the refused fact's subject and key (or "numeric_domain" for a
// second domain), and the two sides that disagree.
struct FactConflict {
  std::string key;
  json::Value left;
  json::Value right;
  std::string subject;
};

// Asserting facts one after another onto a state, each refused with a
// recorded conflict when it contradicts what is stored, and followed by the
// facts it implies. The stored facts are indexed by subject and key, so every
// assertion costs a few ordered-map lookups however long the list is; the
// indexes view the texts of the stored facts, which therefore stay in place
// (a deque) until the state is taken.
class FactAssertions {
 public:
  explicit FactAssertions(FactState state);
  FactAssertions(const FactAssertions&) = delete;
  FactAssertions& operator=(const FactAssertions&) = delete;

  // Adds `fact` unless the same statement is stored already. Returns false,
  // with a conflict appended, when the stored list holds the same statement
  // with another value, an exclusive statement that is true, or another
  // numeric domain of the same subject; true otherwise, also when an implied
  // fact was refused (its conflict stays recorded). Stored facts are read with
  // the same defaults as the asserted one, so a fact stored without "subject"
  // or "value" still counts as about "global" and as true. Each conflict's
  // copy of a stored value is charged to the result budget, since one stored
  // value can be repeated by many refused facts; past the budget the call
  // fails with its refusal.
  bool assert_one(json::Value fact);

  bool has_conflicts() const { return !conflicts_.empty(); }
  // The two lists; nothing may be asserted afterwards.
  FactState take() &&;

 private:
  // A fact as the checks read it, members viewing the fact's own texts.
  struct Reading {
    std::string_view subject;
    std::string_view key;
    const json::Value* value;  // nullptr: the default true
  };
  struct Statement {
    const json::Value* first;  // the first stored fact with this subject and key
    bool any_true = false;     // whether one of them has the value true
    // What a copy of the first fact's value costs, once a conflict needed one.
    std::optional<std::size_t> value_units;
  };

  static Reading read(const json::Value& fact);
  void index(const json::Value& stored);
  // A copy of the value of a statement's first fact, as read, for a
  // conflict; charged to the result budget before it is made.
  json::Value stored_copy(Statement& statement);
  bool refuse(FactConflict conflict);
  // The key of the first stored true numeric domain of `subject` other than `key`.
  std::optional<std::string_view> other_domain(std::string_view subject, std::string_view key) const;
  bool true_statement_stored(std::string_view subject, std::string_view key) const;
  void assert_implied(std::string_view subject, std::string_view implying_key, std::string_view implied_key);

  std::deque<json::Value> facts_;
  json::Array conflicts_;
  // The index nodes live as long as the call and are never freed one by one,
  // so they are carved out of large blocks instead of allocated each alone.
  std::pmr::monotonic_buffer_resource index_memory_;
  std::pmr::map<std::pair<std::string_view, std::string_view>, Statement> statements_{&index_memory_};
  // Subject -> the key of its first numeric domain stored true.
  std::pmr::map<std::string_view, std::string_view> first_domains_{&index_memory_};
  json::ResultBudget budget_;
};

}  // namespace quorlin::legacy_equality
