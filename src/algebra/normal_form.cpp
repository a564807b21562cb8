#include "algebra/normal_form.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "algebra/atoms.h"
#include "algebra/budget.h"
#include "algebra/cells.h"
#include "algebra/fraction.h"
#include "algebra/normalizer.h"
#include "algebra/polynomial.h"
#include "error/error.h"
#include "function/operations.h"
#include "ir/node.h"
#include "ir/vocabulary.h"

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

// The integer a Constant node writes, when it writes one (as a number, not
// as a literal's text) of at most kMaxDegree.
std::optional<long> small_integer(const json::Value& value) {
  const json::Object* object = value.if_object();
  if (object == nullptr || ir::operation_of(*object) != ir::op::Constant) return std::nullopt;
  if (object->find(ir::member::literal_text) != nullptr) return std::nullopt;
  const json::Value* value_member = object->find(ir::member::value);
  const json::Number* number = value_member != nullptr ? value_member->if_number() : nullptr;
  if (number == nullptr) return std::nullopt;
  const double n = number->to_double();
  if (!(std::fabs(n) <= static_cast<double>(kMaxDegree)) || n != std::floor(n)) return std::nullopt;
  return static_cast<long>(n);
}

// Whether a node is a name of the pair read as the ring's variable (no sum
// around it binds a name, `renaming` being null inside one).
bool free_name(const json::Value& value, const canonical::FreeNameTable* renaming) {
  const json::Object* object = value.if_object();
  if (renaming == nullptr || object == nullptr || ir::operation_of(*object) != ir::op::FreeVariable) return false;
  const json::String* name = object->find_string(ir::member::name);
  return name != nullptr && renaming->find(std::string_view(*name)) != renaming->end();
}

// The work reading exp(u) charges at least, where u is a name of the pair
// or a product of such names and integers whose product c is not 0 and at
// most kMaxDegree in size; none for any other call. Such a u reads as one
// term c·m, so the exponential keys u's denominator and m (a unit for every
// eight variables each), takes a unit for every four variables for its term,
// rescales the denominator, reads the levels of both parts of the
// exponent's fraction (a unit for every eight variables each), raises its
// atom to c when c is 2 or more, and multiplies the atom into its product;
// reading u multiplies its factors. Reading exp(u)^n, n an integer of 2 or
// more, then raises that nonzero term to n.
double exponential_work(const json::Object& call, long variables, const canonical::FreeNameTable* renaming) {
  const json::String* name = call.find_string(ir::member::name);
  const json::Value* args = call.find(ir::member::args);
  const json::Array* list = args != nullptr ? args->if_array() : nullptr;
  if (name == nullptr || list == nullptr || list->size() != 1 ||
      function::evaluation::callable_function(*name) != function::evaluation::Operation::Exp) {
    return 0;
  }
  const json::Value& argument = list->front();
  double c = 1;
  double products = 0;
  if (!free_name(argument, renaming)) {
    const json::Object* product = argument.if_object();
    if (product == nullptr || ir::operation_of(*product) != ir::op::Multiply) return 0;
    const json::Value* factors = product->find(ir::member::args);
    const json::Array* factor_list = factors != nullptr ? factors->if_array() : nullptr;
    if (factor_list == nullptr || factor_list->size() < 2) return 0;
    for (const json::Value& factor : *factor_list) {
      if (const std::optional<long> n = small_integer(factor)) {
        c *= static_cast<double>(*n);
      } else if (!free_name(factor, renaming)) {
        return 0;
      }
    }
    if (c == 0 || !(std::fabs(c) <= static_cast<double>(kMaxDegree))) return 0;
    products = static_cast<double>(factor_list->size() - 1);
  }
  const double key = static_cast<double>(variables) / 8.0 + 1.0;
  return 4 * key + static_cast<double>(variables) / 4.0 + 1.0 + least_scale_work(variables) +
         (products + 1) * least_product_work(variables) + (c >= 2 ? least_power_work(variables) : 0);
}

// The work reading a summand exp(u) or exp(u)^n charges at least
// (exponential_work and a power), none for any other node.
double exponential_term_work(const json::Object& object, long variables, const canonical::FreeNameTable* renaming) {
  const std::string_view op = ir::operation_of(object);
  if (op == ir::op::FunctionCall) return exponential_work(object, variables, renaming);
  if (op != ir::op::Power) return 0;
  const json::Value* args = object.find(ir::member::args);
  const json::Array* list = args != nullptr ? args->if_array() : nullptr;
  if (list == nullptr || list->size() != 2 || !(*list)[0].is_object()) return 0;
  const json::Object& base = (*list)[0].as_object();
  const double exponential =
      ir::operation_of(base) == ir::op::FunctionCall ? exponential_work(base, variables, renaming) : 0;
  const std::optional<long> n = small_integer((*list)[1]);
  return exponential > 0 && n && *n >= 2 ? exponential + least_power_work(variables) : 0;
}

// The names an exponential term's argument reads, sorted, as one text.
std::string names_read(const json::Value& value) {
  std::vector<std::string> names;
  const auto collect = [&](const auto& self, const json::Value& node) -> void {
    if (const json::Array* array = node.if_array()) {
      for (const json::Value& element : *array) self(self, element);
    } else if (const json::Object* object = node.if_object()) {
      if (ir::operation_of(*object) == ir::op::FreeVariable) {
        if (const json::String* name = object->find_string(ir::member::name)) names.emplace_back(*name);
      }
      for (const json::Member& entry : *object) self(self, entry.value);
    }
  };
  collect(collect, value);
  std::sort(names.begin(), names.end());
  std::string text;
  for (const std::string& name : names) text.append(name).push_back('\0');
  return text;
}

// Whether every summand of a sum (its operands, through the sums among
// them) is an exponential term whose argument reads other names than every
// other's: each is then a term of its own atom, nonzero, that no other
// summand cancels or joins, so each sum around it copies it. Of other
// summands a sum may hold fewer terms than its summands (x - x holds none).
bool distinct_exponential_terms(const json::Value& value, long variables, const canonical::FreeNameTable* renaming,
                                std::set<std::string>& seen) {
  const json::Object* object = value.if_object();
  if (object == nullptr) return false;
  const std::string_view op = ir::operation_of(*object);
  if (op == ir::op::Add || op == ir::op::Subtract) {
    const json::Value* args = object->find(ir::member::args);
    const json::Array* list = args != nullptr ? args->if_array() : nullptr;
    if (list == nullptr) return false;
    return std::all_of(list->begin(), list->end(), [&](const json::Value& summand) {
      return distinct_exponential_terms(summand, variables, renaming, seen);
    });
  }
  if (!(exponential_term_work(*object, variables, renaming) > 0)) return false;
  return seen.insert(names_read(value)).second;
}

// Whether each sum around a side's summands copies them: see
// distinct_exponential_terms.
bool copies_summands(const json::Value& value, long variables, const canonical::FreeNameTable* renaming) {
  std::set<std::string> seen;
  return distinct_exponential_terms(value, variables, renaming, seen);
}

// The least work, in the budget's units, one reading of a side costs in a
// ring of `variables` variables whose terms take `width` words each: every
// node's normal form holds at least one term, and a function call's atom is
// keyed by its operands' terms (a unit for every eight variables of each).
// An exponential of a product of names, and its integer powers, are counted
// by what reading them charges (exponential_term_work), several terms'
// width. Every sum copies its summands' terms into its own: where the
// summands of a sum and of the sums among them are exponential terms of
// distinct names, none cancels, so a summand is copied once for each sum
// around it (`sums` of them, counted only there; `in_sum` when the value is
// a summand of a sum already looked at). A sum of n such terms in balanced parentheses costs
// n·log2(n) terms; over thousands of names, where each term is thousands of
// bits wide, that passes the budget before any polynomial is made.
double least_work(const json::Value& value, long variables, double width, double sums, bool in_sum,
                  const canonical::FreeNameTable* renaming) {
  double work = 0;
  if (const json::Array* array = value.if_array()) {
    for (const json::Value& element : *array) work += least_work(element, variables, width, sums, in_sum, renaming);
    return work;
  }
  const json::Object* object = value.if_object();
  if (object == nullptr) return 0;
  if (const double term = exponential_term_work(*object, variables, renaming); term > 0) return width * sums + term;
  const std::string_view op = ir::operation_of(*object);
  if (op == ir::op::Add || op == ir::op::Subtract) {
    const json::Value* args = object->find(ir::member::args);
    if (args == nullptr) return 0;
    const bool copied = sums > 0 || (!in_sum && copies_summands(value, variables, renaming));
    return least_work(*args, variables, width, copied ? sums + 1 : 0, true, renaming);
  }
  work += width;
  if (op == ir::op::FunctionCall) work += width;
  // Inside a sum over an index, a name may be the index's value.
  if (op == ir::op::FiniteSum || op == ir::op::FiniteProduct) renaming = nullptr;
  for (const json::Member& entry : *object) work += least_work(entry.value, variables, width, 0, false, renaming);
  return work;
}

// One reading of a pair: the sides, the ring they are read in (its size
// kept between readings) and the budget all readings share.
struct Reading {
  const json::Value& theory;
  const json::Value& implementation;
  const canonical::FreeNameTable& renaming;
  long variables;
  long most_variables;
  std::size_t longest_condition;
  Budget budget;
};

// Compares the sides, in `cell` when one is given; a cell to be split
// passes through (CellSplit).
AlgebraicComparison compare_once(Reading& reading, const Cell* cell) {
  AlgebraicComparison comparison;
  StageNotes notes;
  for (const Stage stage : {Stage::Plain, Stage::SumsKept, Stage::Extended}) {
    // The extended stages read further only what the plain stage met, the
    // last one only the sums the one before kept whole; the budget they
    // spend, or a side they cannot read, leaves the plain stage's answer.
    if (stage == Stage::SumsKept && !notes.extensions_met) break;
    if (stage == Stage::Extended && !notes.sums_kept) break;
    // Products are read by their factors, and where that proves nothing,
    // through the logarithms of their factors.
    for (int through_log = 0; through_log < 2; ++through_log) {
      if (through_log == 1 && !notes.products_by_factors) break;
      notes.products_by_factors = false;
      ExpScales scales;
      // A second reading only when an exponential's denominators (a root's
      // indices, the names known as integers) differ between its readings,
      // now known over both sides.
      for (int pass = 0; pass < 2; ++pass) {
        try {
          const Ring ring(reading.variables);
          Normalizer normalizer(ring, reading.budget, reading.renaming, scales, stage, notes,
                                reading.longest_condition, cell);
          if (through_log == 1) normalizer.read_products_through_log();
          const Fraction a = normalizer.normalize(reading.theory);
          const Fraction b = normalizer.normalize(reading.implementation);
          const Polynomial difference = normalizer.reduce_powers(normalizer.difference(a, b));
          if (difference.is_zero() || (cell != nullptr && normalizer.vanishes_in_cell(difference))) {
            comparison.end = AlgebraEnd::Proven;
            comparison.identities = normalizer.identities();
            comparison.conditions = normalizer.conditions();
            return comparison;
          }
          if (!normalizer.rescaling_needed()) break;
          scales = normalizer.scales_needed();
        } catch (const RingFull&) {
          if (reading.variables >= reading.most_variables) {
            if (stage == Stage::Plain) comparison.end = AlgebraEnd::Spent;
            return comparison;
          }
          reading.variables = std::min(2 * reading.variables, reading.most_variables);
          --pass;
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
  }
  comparison.end = AlgebraEnd::NotProven;
  return comparison;
}

// The proofs of every cell as one: the rows any cell used, in table order;
// a condition every cell's proof lists as it is, any other with the
// conditions of each cell that lists it.
AlgebraicComparison joined(std::vector<std::pair<CellProof, std::vector<std::string>>> proofs) {
  AlgebraicComparison comparison;
  comparison.end = AlgebraEnd::Proven;
  for (const Identity& row : kIdentities) {
    const bool used = std::any_of(proofs.begin(), proofs.end(), [&](const auto& proof) {
      const std::vector<std::string>& names = proof.first.identities;
      return std::find(names.begin(), names.end(), row.name) != names.end();
    });
    if (used) comparison.identities.emplace_back(row.name);
  }
  const auto in_every_cell = [&](const std::string& condition) {
    return std::all_of(proofs.begin(), proofs.end(), [&](const auto& proof) {
      return std::find(proof.second.begin(), proof.second.end(), condition) != proof.second.end();
    });
  };
  const auto list = [&](std::string condition) {
    if (std::find(comparison.conditions.begin(), comparison.conditions.end(), condition) ==
        comparison.conditions.end()) {
      comparison.conditions.push_back(std::move(condition));
    }
  };
  for (const auto& [proof, conditions] : proofs) {
    for (const std::string& condition : conditions) {
      if (in_every_cell(condition) || proof.cell.empty()) {
        list(condition);
        continue;
      }
      std::string text = condition + " where ";
      for (std::size_t n = 0; n < proof.cell.size(); ++n) text += (n > 0 ? ", " : "") + proof.cell[n];
      list(std::move(text));
    }
  }
  for (auto& proof : proofs) comparison.cells.push_back(std::move(proof.first));
  return comparison;
}

// Compares the sides branch by branch: a cell is read, and split in two
// where a branch needs a sign it does not decide, until every cell is
// proven, one is not, or more than kMostCells cells would be needed.
AlgebraicComparison compare_in_cells(Reading& reading) {
  AlgebraicComparison unproven;
  std::vector<Cell> pending{Cell{}};
  std::size_t cells = 1;
  std::vector<std::pair<CellProof, std::vector<std::string>>> proofs;
  while (!pending.empty()) {
    const Cell cell = std::move(pending.back());
    pending.pop_back();
    try {
      AlgebraicComparison proof = compare_once(reading, &cell);
      if (proof.end != AlgebraEnd::Proven) {
        unproven.end = proof.end;
        return unproven;
      }
      proofs.push_back({CellProof{cell.conditions(), std::move(proof.identities)}, std::move(proof.conditions)});
    } catch (const CellSplit& split) {
      if (++cells > kMostCells) return unproven;
      // The part where the condition holds is read first.
      pending.push_back(cell.with(split.key, split.shown, split.fails, split.line));
      pending.push_back(cell.with(split.key, split.shown, split.holds, split.line));
    }
  }
  return joined(std::move(proofs));
}

}  // namespace

AlgebraicComparison compare_normal_forms(const json::Value& theory, const json::Value& implementation,
                                         const canonical::FreeNameTable& renaming) {
  // Each node costs a unit of work at least: sides of more nodes than the
  // budget has units are not read.
  const std::size_t nodes = count_nodes(theory, kAlgebraWork) + count_nodes(implementation, kAlgebraWork);
  if (nodes > kAlgebraWork) {
    AlgebraicComparison comparison;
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
  // The least any reading costs, estimated before the first: sides whose
  // reading would pass the budget whatever it meets are not read. The
  // difference of the sides is one sum more around each side that holds
  // its summands whole.
  const double width = words_per_term(variables, 1, 1);
  const auto least_reading = [&](const json::Value& side) {
    return least_work(side, variables, width, copies_summands(side, variables, &renaming) ? 1 : 0, true, &renaming);
  };
  if (!(least_reading(theory) + least_reading(implementation) <= static_cast<double>(kAlgebraWork))) {
    AlgebraicComparison comparison;
    comparison.end = AlgebraEnd::Spent;
    return comparison;
  }
  // A condition written from the normal form may be a few times as long as
  // the sides; beyond that it is written as its node's TeX.
  Reading reading{theory,         implementation, renaming, variables, most_variables,
                  kShortestConditionBound + 16 * nodes, Budget(kAlgebraWork)};
  AlgebraicComparison comparison = compare_once(reading, nullptr);
  if (comparison.end != AlgebraEnd::NotProven || (!function::evaluation::holds_branches(theory) &&
                                                  !function::evaluation::holds_branches(implementation))) {
    return comparison;
  }
  return compare_in_cells(reading);
}

json::Value proof_evidence(const AlgebraicComparison& comparison) {
  json::Array names;
  for (const std::string& name : comparison.identities) names.push_back(json::Value(std::string_view(name)));
  json::Members record;
  record.reserve(3);
  if (!comparison.cells.empty()) {
    json::Array cells;
    for (const CellProof& cell : comparison.cells) {
      json::Array conditions;
      for (const std::string& condition : cell.cell) conditions.push_back(json::Value(std::string_view(condition)));
      json::Array used;
      for (const std::string& name : cell.identities) used.push_back(json::Value(std::string_view(name)));
      json::Members members;
      members.push_back({"conditions", json::Value(std::move(conditions))});
      members.push_back({"identities", json::Value(std::move(used))});
      cells.push_back(json::Value(json::Object::from_unsorted(std::move(members))));
    }
    record.push_back({"cells", json::Value(std::move(cells))});
  }
  record.push_back({"identities", json::Value(std::move(names))});
  record.push_back({"kind", kEvidenceKind});
  return json::Object::from_unsorted(std::move(record));
}

}  // namespace quorlin::algebra
