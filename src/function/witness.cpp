#include "function/witness.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "function/draw.h"
#include "error/error.h"
#include "function/edges.h"
#include "function/enclosure.h"
#include "function/evaluate.h"
#include "function/function.h"
#include "function/operations.h"
#include "ir/node.h"
#include "ir/vocabulary.h"

namespace quorlin::function {

namespace {

namespace member = ir::member;

constexpr std::string_view kWitnessKind = "POINT_EVALUATION_WITNESS";

// The numbers of a point's variables: first, first + step, first + 2 step,
// ...: exact as doubles, and for the later sizes an odd multiple of a power of
// two below one (first = a/2^s, a odd, step a multiple of 2/2^s), so never an
// integer.
struct PointRule {
  double first;
  double step;
};
// The first four points, which give the variables ascending values of one
// sign.
constexpr PointRule kPoints[] = {{1.25, 0.3125}, {-0.75, -0.1875}, {2.625, 0.5625}, {0.4375, 0.1171875}};
// The sizes of the later points, whose values go to the names in a shuffled
// order, each with a sign of its own.
constexpr PointRule kLaterSizes[] = {{0.0625, 0.125}, {3.25, 0.5},  {0.3125, 0.625},
                                     {12.5, 3.0},     {1.5, 1.0},   {0.015625, 0.03125}};
constexpr std::size_t kFirstPoints = std::size(kPoints);
// The counts of the first four points; later ones lie from 2 to 6.
constexpr std::int64_t kFirstCounts[] = {3, 4, 2, 5};
constexpr std::int64_t kLeastLaterCount = 2;
constexpr std::uint64_t kLaterCounts = 5;

// How a point binds a name.
enum class NameKind { Variable, Count, Sequence };

struct NameBinding {
  NameKind kind;
  // The ordinal of the name's group among the groups of its kind.
  std::size_t ordinal;
};

// ---- The names a pair reads ------------------------------------------------

// Names of indexed values, and free names that the bounds of a finite sum or
// product or the index of an indexed value read.
struct ReadNames {
  std::set<std::string> indexed;
  std::set<std::string> counts;
};

void collect_counts(const json::Value& value, std::set<std::string>& counts) {
  if (const json::Array* elements = value.if_array()) {
    for (const json::Value& element : *elements) collect_counts(element, counts);
    return;
  }
  const json::Object* node = value.if_object();
  if (!node) return;
  if (ir::operation_of(*node) == ir::op::FreeVariable) {
    if (const json::String* name = node->find_string(member::name)) counts.insert(*name);
  }
  for (const json::Member& child : *node) collect_counts(child.value, counts);
}

}  // namespace

bool integer_at_every_point(const json::Value& value) {
  const auto integral = [](const json::Value* number) {
    const double n = number != nullptr && number->is_number() ? number->as_number().to_double() : 0.5;
    return std::isfinite(n) && std::trunc(n) == n;
  };
  const json::Object* node = value.if_object();
  if (node == nullptr) return integral(&value);
  const std::string_view op = ir::operation_of(*node);
  if (op == ir::op::FreeVariable || op == ir::op::BoundVariable) return true;
  if (op == ir::op::Constant) return integral(node->find(member::value));
  if (op != ir::op::Add && op != ir::op::Subtract && op != ir::op::Multiply && op != ir::op::Negate) return false;
  const json::Value* args = node->find(member::args);
  const json::Array* list = args != nullptr ? args->if_array() : nullptr;
  return list != nullptr && std::all_of(list->begin(), list->end(), integer_at_every_point);
}

namespace {

// Whether the value is a number below zero as written: a negative constant,
// or a positive one negated (code's -1).
bool negative_constant(const json::Value& value) {
  const auto number_of = [](const json::Value& v) -> std::optional<double> {
    if (const json::Number* number = v.if_number()) return number->to_double();
    const json::Object* node = v.if_object();
    if (node == nullptr || ir::operation_of(*node) != ir::op::Constant) return std::nullopt;
    const json::Value* constant = node->find(member::value);
    const json::Number* number = constant != nullptr ? constant->if_number() : nullptr;
    if (number == nullptr) return std::nullopt;
    return number->to_double();
  };
  if (const std::optional<double> c = number_of(value)) return *c < 0;
  const json::Object* node = value.if_object();
  if (node == nullptr || ir::operation_of(*node) != ir::op::Negate) return false;
  const json::Value* args = node->find(member::args);
  const json::Array* list = args != nullptr ? args->if_array() : nullptr;
  if (list == nullptr || list->size() != 1) return false;
  const std::optional<double> c = number_of(list->front());
  return c && *c > 0;
}

void collect_read_names(const json::Value& value, ReadNames& names) {
  if (const json::Array* elements = value.if_array()) {
    for (const json::Value& element : *elements) collect_read_names(element, names);
    return;
  }
  const json::Object* node = value.if_object();
  if (!node) return;
  const std::string_view operation = ir::operation_of(*node);
  if (operation == ir::op::IndexedValue) {
    if (const json::String* name = node->find_string(member::name)) names.indexed.insert(*name);
    if (const json::Value* indices = node->find(member::indices)) collect_counts(*indices, names.counts);
  } else if (operation == ir::op::FiniteSum || operation == ir::op::FiniteProduct ||
             operation == ir::op::FiniteMaximum || operation == ir::op::FiniteMinimum) {
    if (const json::Value* domain = node->find(member::index_domain)) collect_counts(*domain, names.counts);
  } else if (operation == ir::op::Power) {
    // A negative base is real only at integer exponents ((-1)^n, (-2)^(n+1)):
    // the names of an exponent that is an integer wherever they are take
    // integers, as counts do.
    const json::Value* args = node->find(member::args);
    const json::Array* list = args != nullptr ? args->if_array() : nullptr;
    if (list != nullptr && list->size() == 2 && negative_constant(list->front()) &&
        integer_at_every_point(list->back())) {
      collect_counts(list->back(), names.counts);
    }
  } else if (operation == ir::op::FunctionCall) {
    // n! has a value only at whole numbers: the names of an operand that is
    // an integer wherever they are take integers, as counts do.
    const json::String* name = node->find_string(member::name);
    const json::Value* args = node->find(member::args);
    const json::Array* list = args != nullptr ? args->if_array() : nullptr;
    if (name != nullptr && name->view() == ir::function::factorial && list != nullptr && list->size() == 1 &&
        integer_at_every_point(list->front())) {
      collect_counts(list->front(), names.counts);
    }
  }
  for (const json::Member& child : *node) collect_read_names(child.value, names);
}

// ---- The points ----------------------------------------------------------------

class WitnessPoints final : public PointValues {
 public:
  WitnessPoints(const json::Value& theory, const json::Value& implementation,
                const canonical::FreeNameTable& renaming, const ArbitraryFunctions& arbitrary)
      : arbitrary_(arbitrary) {
    std::set<std::string> variables = free_variables(theory);
    variables.merge(free_variables(implementation));
    ReadNames read;
    collect_read_names(theory, read);
    collect_read_names(implementation, read);
    // The groups of names that take one value, by the name the renaming
    // gives them (or their own, kept apart by a mark no new name has).
    std::map<std::string, std::vector<const std::string*>, std::less<>> groups;
    std::vector<std::string> group_order;
    const auto group_of = [&](const std::string& name) {
      const auto renamed = renaming.find(name);
      return renamed == renaming.end() ? std::string(1, '\0') + name : renamed->second;
    };
    std::set<std::string> all = variables;
    all.insert(read.indexed.begin(), read.indexed.end());
    for (const std::string& name : all) {
      auto [group, added] = groups.try_emplace(group_of(name));
      if (added) group_order.push_back(group->first);
      group->second.push_back(&name);
    }
    // Each group's kind, and its ordinal among its kind's groups in the
    // order of the first name (by spelling) that takes each.
    std::size_t ordinals[3] = {0, 0, 0};
    for (const std::string& key : group_order) {
      const std::vector<const std::string*>& members = groups.find(key)->second;
      NameKind kind = NameKind::Variable;
      for (const std::string* name : members) {
        if (read.indexed.contains(*name)) {
          kind = NameKind::Sequence;
          break;
        }
        if (read.counts.contains(*name) && variables.contains(*name)) kind = NameKind::Count;
      }
      const NameBinding binding{kind, ordinals[static_cast<int>(kind)]++};
      for (const std::string* name : members) bindings_.emplace(*name, binding);
    }
    variables_ = ordinals[static_cast<int>(NameKind::Variable)];
    counts_ = ordinals[static_cast<int>(NameKind::Count)];
    extents_.assign(ordinals[static_cast<int>(NameKind::Sequence)], 0);
  }

  // The points past kMostPoints that put the variables in each cell of the
  // pair's branches and on each edge (edges.h), once planned.
  std::size_t cell_points() const { return cell_points_.size(); }

  // Each variable with edges takes each of its cell values with the others'
  // in turn, or, where that makes more than kMostCellPoints points, each
  // variable alone takes its values.
  void plan_cell_points(const json::Value& theory, const json::Value& implementation) {
    cell_points_.clear();
    Edges edges;
    collect_edges(theory, edges);
    collect_edges(implementation, edges);
    // The edges of the names that take one value, merged.
    std::map<std::size_t, std::vector<double>> by_ordinal;
    for (const auto& [name, noted] : edges.of_variable) {
      const auto found = bindings_.find(name);
      if (found == bindings_.end() || found->second.kind != NameKind::Variable) continue;
      std::vector<double>& merged = by_ordinal[found->second.ordinal];
      merged.insert(merged.end(), noted.begin(), noted.end());
    }
    std::vector<std::pair<std::size_t, std::vector<double>>> choices;
    std::size_t product = 1;
    for (auto& [ordinal, merged] : by_ordinal) {
      std::sort(merged.begin(), merged.end());
      merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
      std::vector<double> values = cell_values(merged);
      if (values.empty()) continue;
      product = std::min(product * values.size(), kMostCellPoints + 1);
      choices.emplace_back(ordinal, std::move(values));
    }
    if (!choices.empty() && product <= kMostCellPoints) {
      for (std::size_t k = 0; k < product; ++k) {
        CellPoint point{k % kFirstPoints, {}};
        std::size_t rest = k;
        for (const auto& [ordinal, values] : choices) {
          point.values.emplace_back(ordinal, values[rest % values.size()]);
          rest /= values.size();
        }
        cell_points_.push_back(std::move(point));
      }
    } else {
      for (const auto& [ordinal, values] : choices) {
        for (const double value : values) {
          if (cell_points_.size() == kMostCellPoints) break;
          cell_points_.push_back({cell_points_.size() % kFirstPoints, {{ordinal, value}}});
        }
      }
    }
    for (const LinearForm& form : edges.joint) plan_joint_edge(form);
    // Counts take ascending values in the order of their names (k below n
    // at every point): a branch on their order (k > n) is met at each of the
    // first points with the counts in the reverse order.
    if (counts_ > 1) {
      for (std::size_t base = 0; base < kFirstPoints; ++base) cell_points_.push_back({base, {}, true});
    }
  }

  // The points where a value linear in several variables is 0: at each of
  // the first points, the last variable (by ordinal) solved for with the
  // others at that point's values.
  void plan_joint_edge(const LinearForm& form) {
    std::map<std::size_t, double> by_ordinal;
    for (const auto& [name, coefficient] : form.coefficients) {
      const auto found = bindings_.find(name);
      if (found == bindings_.end() || found->second.kind != NameKind::Variable) return;
      by_ordinal[found->second.ordinal] += coefficient;
    }
    std::erase_if(by_ordinal, [](const auto& entry) { return entry.second == 0; });
    if (by_ordinal.size() < 2) return;
    const auto [solved, coefficient] = *by_ordinal.rbegin();
    for (std::size_t base = 0; base < kFirstPoints; ++base) {
      double rest = form.constant;
      for (const auto& [ordinal, a] : by_ordinal) {
        if (ordinal != solved) rest += a * (kPoints[base].first + static_cast<double>(ordinal) * kPoints[base].step);
      }
      // + 0 writes 0 as 0, never -0.
      const double value = -rest / coefficient + 0.0;
      if (std::isfinite(value)) cell_points_.push_back({base, {{solved, value}}});
    }
  }

  bool reads_no_name() const { return bindings_.empty(); }

  // Moves to the n-th point.
  void move_to(std::size_t n) {
    point_ = n;
    arbitrary_.move_to(n);
    std::fill(extents_.begin(), extents_.end(), 0);
    values_.resize(variables_);
    if (n >= kMostPoints) {
      // A cell point: the first points' values, the variables with edges
      // set to the cell's.
      const CellPoint& cell = cell_points_[n - kMostPoints];
      move_to(cell.base);
      point_ = n;
      arbitrary_.move_to(n);
      for (const auto& [ordinal, value] : cell.values) values_[ordinal] = value;
      counts_reversed_ = cell.counts_reversed;
      return;
    }
    counts_reversed_ = false;
    if (n < kFirstPoints) {
      double next = kPoints[n].first;
      for (double& value : values_) {
        value = next;
        next += kPoints[n].step;
      }
    } else {
      const PointRule& size = kLaterSizes[(n - kFirstPoints) % std::size(kLaterSizes)];
      // A shuffle of the magnitudes (Fisher-Yates, drawn from the point's
      // number) and a sign for each name.
      std::vector<std::size_t> order(variables_);
      std::iota(order.begin(), order.end(), std::size_t{0});
      for (std::size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[draw(n, i, 0) % i]);
      for (std::size_t j = 0; j < variables_; ++j) {
        const double magnitude = size.first + static_cast<double>(order[j]) * size.step;
        values_[j] = (draw(n, j, 1) & 1) != 0 ? -magnitude : magnitude;
      }
    }
    first_count_ = n < kFirstPoints ? kFirstCounts[n]
                                    : kLeastLaterCount + static_cast<std::int64_t>(draw(n, 0, 2) % kLaterCounts);
  }

  std::optional<json::Number> variable(std::string_view name) override {
    const auto found = bindings_.find(name);
    if (found == bindings_.end()) return std::nullopt;
    switch (found->second.kind) {
      case NameKind::Variable: return json::Number::from_double(values_[found->second.ordinal]);
      case NameKind::Count: return count(found->second.ordinal);
      case NameKind::Sequence: break;
    }
    return std::nullopt;
  }

  std::optional<json::Number> element(std::string_view name, std::int64_t index) override {
    const auto found = bindings_.find(name);
    if (found == bindings_.end() || found->second.kind != NameKind::Sequence || index < 0 ||
        static_cast<std::uint64_t>(index) >= kSequenceLength) {
      return std::nullopt;
    }
    const std::size_t ordinal = found->second.ordinal;
    extents_[ordinal] = std::max(extents_[ordinal], static_cast<std::size_t>(index) + 1);
    return sequence_element(ordinal, static_cast<std::size_t>(index));
  }

  bool gives_values(std::string_view name) const override { return arbitrary_.gives_values(name); }

  std::optional<json::Number> function_value(std::string_view name,
                                             const std::vector<FunctionArgument>& arguments) override {
    if (!arbitrary_.gives_values(name)) return std::nullopt;
    return arbitrary_.value(name, arguments);
  }

  const ArbitraryValues& arbitrary() const { return arbitrary_; }

  // The point as the witness names it: every name the pair reads, a
  // sequence up to the highest index read at this point.
  json::Object written() const {
    json::Members values;
    values.reserve(bindings_.size());
    for (const auto& [name, binding] : bindings_) {
      json::Value value;
      switch (binding.kind) {
        case NameKind::Variable: value = json::Value(json::Number::from_double(values_[binding.ordinal])); break;
        case NameKind::Count: value = json::Value(count(binding.ordinal)); break;
        case NameKind::Sequence: {
          json::Array elements;
          elements.reserve(extents_[binding.ordinal]);
          for (std::size_t k = 0; k < extents_[binding.ordinal]; ++k) {
            elements.push_back(json::Value(sequence_element(binding.ordinal, k)));
          }
          value = json::Value(std::move(elements));
          break;
        }
      }
      values.push_back({json::String(name), std::move(value)});
    }
    return json::Object::from_unsorted(std::move(values));
  }

 private:
  json::Number count(std::size_t ordinal) const {
    const std::size_t place = counts_reversed_ ? counts_ - 1 - ordinal : ordinal;
    return json::Number::from_signed(first_count_ + static_cast<std::int64_t>(place));
  }

  json::Number sequence_element(std::size_t ordinal, std::size_t index) const {
    return json::Number::from_double(odd_sixteenth(draw(point_, ordinal, kSequenceLength + index)));
  }

  // A cell point: the first point it starts from, and the variables (by
  // ordinal) it sets and their values.
  struct CellPoint {
    std::size_t base;
    std::vector<std::pair<std::size_t, double>> values;
    // Whether the counts take their values in the reverse order.
    bool counts_reversed = false;
  };
  std::vector<CellPoint> cell_points_;
  ArbitraryValues arbitrary_;
  std::map<std::string, NameBinding, std::less<>> bindings_;
  std::size_t variables_ = 0;
  std::size_t counts_ = 0;
  bool counts_reversed_ = false;
  std::size_t point_ = 0;
  std::vector<double> values_;
  std::int64_t first_count_ = 0;
  // For each sequence, one past the highest index read at this point.
  std::vector<std::size_t> extents_;
};

json::Value witness_record(PointDifference difference, json::Object point, const ArbitraryValues& arbitrary) {
  json::Members record;
  record.reserve(5);
  if (arbitrary.any_given()) record.push_back({"function_values", arbitrary.written()});
  record.push_back({"implementation_value", std::move(difference.right)});
  record.push_back({"kind", kWitnessKind});
  record.push_back({"point", std::move(point)});
  record.push_back({"theory_value", std::move(difference.left)});
  return json::Object::from_unsorted(std::move(record));
}

}  // namespace

WitnessSearch search_witness(const json::Value& theory, const json::Value& implementation,
                             const canonical::FreeNameTable& renaming, const ArbitraryFunctions& arbitrary,
                             std::size_t points_to_evaluate) {
  WitnessSearch search;
  WitnessPoints points(theory, implementation, renaming, arbitrary);
  EnclosureAllowance allowance(kPointEvaluationAllowance);
  std::size_t evaluated = 0;
  bool spent = false;
  // A pair holding a branch is tried at every point, whose signs and sizes
  // vary, so that a slip in one branch is met where that branch is taken;
  // a search that asks only whether some point gives both sides a value
  // stops at the first that does.
  const bool every_point = points_to_evaluate >= kPointsToEvaluate && (evaluation::holds_branches(theory) ||
                                                                       evaluation::holds_branches(implementation));
  const auto found = [&](PointComparison& comparison) {
    search.end = SearchEnd::Witness;
    search.witness = witness_record(std::move(*comparison.difference), points.written(), points.arbitrary());
    search.functions_given = points.arbitrary().functions_given();
  };
  for (std::size_t n = 0; n < kMostPoints; ++n) {
    if (allowance.spent()) {
      spent = true;
      break;
    }
    points.move_to(n);
    PointComparison comparison = compare_at_point(theory, implementation, points, allowance);
    if (comparison.difference) {
      found(comparison);
      return search;
    }
    if (comparison.evaluated) {
      if (++evaluated == points_to_evaluate && !every_point) break;
    } else {
      const Unevaluated& why = *comparison.unevaluated;
      switch (why.reason) {
        case UnevaluatedReason::NoRealValue: search.no_real_value = true; break;
        case UnevaluatedReason::Unbounded: search.unbounded = true; break;
        case UnevaluatedReason::Spent: spent = true; break;
        case UnevaluatedReason::NotComputed: {
          std::optional<std::string>& holds =
              comparison.left_unevaluated ? search.theory_holds : search.implementation_holds;
          if (!holds) holds = why.what;
          break;
        }
      }
      if (spent) break;
    }
    // Without names, and without values drawn for an arbitrary function,
    // every point is the same: the pair has been evaluated where it can be.
    if (points.reads_no_name() && !points.arbitrary().any_given()) break;
  }
  search.end = spent ? SearchEnd::Spent : evaluated > 0 ? SearchEnd::Agreed : SearchEnd::NotEvaluated;
  // A pair holding a branch is then tried in each cell its branches make
  // and on each edge (edges.h); these points can only find a witness: how
  // the search ended otherwise is told by the points before.
  if (every_point && !spent) points.plan_cell_points(theory, implementation);
  for (std::size_t cell = 0; every_point && !spent && cell < points.cell_points(); ++cell) {
    if (allowance.spent()) break;
    points.move_to(kMostPoints + cell);
    PointComparison comparison = compare_at_point(theory, implementation, points, allowance);
    if (comparison.difference) {
      found(comparison);
      break;
    }
  }
  return search;
}

bool real_at_first_point(const json::Value& theory, const json::Value& implementation,
                         const canonical::FreeNameTable& renaming) {
  const ArbitraryFunctions none;
  WitnessPoints points(theory, implementation, renaming, none);
  points.move_to(0);
  const json::Object environment = points.written();
  const auto finite = [&](const json::Value& side) {
    try {
      const json::Value value = evaluate_value(side, environment);
      const json::Number* number = value.if_number();
      return number != nullptr && std::isfinite(number->to_double());
    } catch (const QuorlinError&) {
      return false;
    }
  };
  return finite(theory) && finite(implementation);
}


bool real_at_every_point(const json::Value& value) {
  using evaluation::Operation;
  const json::Object* node = value.if_object();
  if (node == nullptr) return value.is_number();
  const std::string_view op = ir::operation_of(*node);
  if (op == ir::op::BoundVariable) return true;
  if (op == ir::op::IndexedValue) {
    const json::Value* indices = node->find(member::indices);
    const json::Array* list = indices != nullptr ? indices->if_array() : nullptr;
    return list != nullptr && std::all_of(list->begin(), list->end(), integer_at_every_point);
  }
  if (op == ir::op::FiniteSum || op == ir::op::FiniteProduct) {
    const json::Value* domain = node->find(member::index_domain);
    const json::Object* bounds = domain != nullptr ? domain->if_object() : nullptr;
    const json::Value* body = node->find(member::body);
    return bounds != nullptr && body != nullptr && real_at_every_point(*body) &&
           std::all_of(bounds->begin(), bounds->end(),
                       [](const json::Member& bound) { return integer_at_every_point(bound.value); });
  }
  // Each optional is tested before its operation is read.
  std::optional<Operation> operation = evaluation::operation_named(op);
  if (!operation) return false;
  if (*operation == Operation::FunctionCall) {
    const json::String* name = node->find_string(member::name);
    if (name == nullptr) return false;
    operation = evaluation::callable_function(*name);
    if (!operation) return false;
  }
  const auto operands_real = [&] {
    const json::Value* args = node->find(member::args);
    const json::Array* list = args != nullptr ? args->if_array() : nullptr;
    return list != nullptr && std::all_of(list->begin(), list->end(), real_at_every_point);
  };
  switch (*operation) {
    case Operation::Constant:
    case Operation::FreeVariable: return true;
    case Operation::Power:
    case Operation::Divide: {
      // x^n for a constant natural n, x/c for a constant c ≠ 0.
      const json::Value* args = node->find(member::args);
      const json::Array* list = args != nullptr ? args->if_array() : nullptr;
      if (list == nullptr || list->size() != 2 || !real_at_every_point(list->front())) return false;
      const json::Object* right = list->back().if_object();
      const json::Value* constant =
          right != nullptr && ir::operation_of(*right) == ir::op::Constant ? right->find(member::value) : &list->back();
      const json::Number* number = constant != nullptr ? constant->if_number() : nullptr;
      if (number == nullptr) return false;
      const double c = number->to_double();
      if (*operation == Operation::Divide) return c != 0;
      return c >= 0 && std::isfinite(c) && std::trunc(c) == c;
    }
    case Operation::Add:
    case Operation::Subtract:
    case Operation::Multiply:
    case Operation::Negate:
    case Operation::Minimum:
    case Operation::Maximum:
    case Operation::Abs:
    case Operation::Exp:
    case Operation::Expm1:
    case Operation::Sin:
    case Operation::Cos:
    case Operation::Sinh:
    case Operation::Cosh:
    case Operation::Tanh:
    case Operation::Floor:
    case Operation::Ceil:
    case Operation::Erf:
    case Operation::Erfc: return operands_real();
    default: return false;
  }
}

}  // namespace quorlin::function
