#include "algebra/normal_form.h"

#include <algorithm>
#include <string>
#include <utility>

#include "algebra/atoms.h"
#include "algebra/budget.h"
#include "algebra/fraction.h"
#include "algebra/normalizer.h"
#include "algebra/polynomial.h"
#include "error/error.h"

namespace quorlin::algebra {

namespace {

// The variables of the first ring a comparison reads in.
constexpr long kFirstRingVariables = 16;

// The longest text a condition of the smallest sides may take.
constexpr std::size_t kShortestConditionBound = 4096;

// The IR nodes (JSON objects) of a value, counted up to just past `limit`.
std::size_t count_nodes(const json::Value& value, std::size_t limit) {
  std::size_t count = value.is_object() ? 1 : 0;
  if (const json::Array* array = value.if_array()) {
    for (const json::Value& element : *array) {
      count += count_nodes(element, limit);
      if (count > limit) return count;
    }
  } else if (const json::Object* object = value.if_object()) {
    for (const json::Member& entry : *object) {
      count += count_nodes(entry.value, limit);
      if (count > limit) return count;
    }
  }
  return count;
}

}  // namespace

AlgebraicComparison compare_normal_forms(const json::Value& theory, const json::Value& implementation,
                                         const canonical::FreeNameTable& renaming) {
  AlgebraicComparison comparison;
  // Each node costs a unit of work at least: sides of more nodes than the
  // budget has units are not read.
  const std::size_t nodes = count_nodes(theory, kAlgebraWork) + count_nodes(implementation, kAlgebraWork);
  if (nodes > kAlgebraWork) {
    comparison.end = AlgebraEnd::Spent;
    return comparison;
  }
  // Every atom stands for at least one node, and a sum's pieces for a
  // handful more. The ring starts small, since each variable widens every
  // term, and doubles when a reading meets more atoms than it holds; with
  // many names it starts at twice their count, so that the reading is not
  // begun anew once for each doubling.
  const auto most_variables = static_cast<long>(2 * nodes + 16);
  long variables = kFirstRingVariables;
  while (variables < 2 * static_cast<long>(renaming.size()) && variables < most_variables) variables *= 2;
  variables = std::min(variables, most_variables);
  Budget budget(kAlgebraWork);
  // A condition written from the normal form may be a few times as long as
  // the sides; beyond that it is written as its node's TeX.
  const std::size_t longest_condition = kShortestConditionBound + 16 * nodes;
  StageNotes notes;
  for (const Stage stage : {Stage::Plain, Stage::SumsKept, Stage::Extended}) {
    // The extended stages read further only what the plain stage met, the
    // last one only the sums the one before kept whole; the budget they
    // spend, or a side they cannot read, leaves the plain stage's answer.
    if (stage == Stage::SumsKept && !notes.extensions_met) break;
    if (stage == Stage::Extended && !notes.sums_kept) break;
    ExpScales scales;
    // A second reading only when an exponential's denominators differ
    // between its readings, now known over both sides.
    for (int reading = 0; reading < 2; ++reading) {
      try {
        const Ring ring(variables);
        Normalizer normalizer(ring, budget, renaming, scales, stage, notes, longest_condition);
        const Fraction a = normalizer.normalize(theory);
        const Fraction b = normalizer.normalize(implementation);
        const Polynomial difference = normalizer.reduce_powers(normalizer.difference(a, b));
        if (difference.is_zero()) {
          comparison.end = AlgebraEnd::Proven;
          comparison.identities = normalizer.identities();
          comparison.conditions = normalizer.conditions();
          return comparison;
        }
        if (!normalizer.rescaling_needed()) break;
        scales = normalizer.scales_needed();
      } catch (const RingFull&) {
        if (variables >= most_variables) {
          if (stage == Stage::Plain) comparison.end = AlgebraEnd::Spent;
          return comparison;
        }
        variables = std::min(2 * variables, most_variables);
        --reading;
      } catch (const BudgetSpent&) {
        if (stage == Stage::Plain) comparison.end = AlgebraEnd::Spent;
        return comparison;
      } catch (const Unreadable&) {
        break;
      } catch (const QuorlinError&) {
        break;
      }
    }
  }
  comparison.end = AlgebraEnd::NotProven;
  return comparison;
}

json::Value proof_evidence(const AlgebraicComparison& comparison) {
  json::Array names;
  for (const std::string& name : comparison.identities) names.push_back(json::Value(std::string_view(name)));
  json::Members record;
  record.reserve(2);
  record.push_back({"identities", json::Value(std::move(names))});
  record.push_back({"kind", kEvidenceKind});
  return json::Object::from_unsorted(std::move(record));
}

}  // namespace quorlin::algebra
