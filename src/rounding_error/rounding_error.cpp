#include "rounding_error/rounding_error.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "error/error.h"
#include "interval/directed_rounding.h"
#include "json/number_order.h"
#include "json/pointer.h"
#include "json/record.h"
#include "rounding_error/evaluator.h"
#include "rounding_error/program.h"
#include "rounding_error/record.h"
#include "rounding_error/search.h"

namespace quorlin::rounding_error {

namespace {

using interval::add_up;
using interval::magnitude;
using interval::multiply_up;

// The share of the work units the absolute bound's search may spend before
// the relative bound's search has its turn.
constexpr std::size_t kAbsoluteShare = kWorkUnits / 4 * 3;

// The contributors a record lists.
constexpr std::size_t kContributorsShown = 5;

constexpr std::string_view kRanges = "ranges: ";

[[noreturn]] void refuse_ranges(std::string what) {
  throw QuorlinError::invalid_semantic_document(std::string(kRanges) + what);
}

// The ranges read onto the names the implementation reads, each end rounded
// outward; the dimensions of the search are the scalar names.
void read_ranges(const json::Value& ranges, std::vector<Name>& names) {
  const json::Object* object = ranges.if_object();
  if (!object) refuse_ranges("must be an object mapping each name to [lower, upper]");
  // A name may stand for a scalar and for an array's elements at once.
  std::map<std::string, std::vector<std::size_t>, std::less<>> entries;
  for (std::size_t i = 0; i < names.size(); ++i) entries[names[i].name].push_back(i);
  for (const json::Member& m : *object) {
    const std::string name(m.key.view());
    const auto read = entries.find(name);
    if (read == entries.end()) refuse_ranges("`" + name + "` names nothing the implementation reads");
    const json::Array* ends = m.value.if_array();
    if (!ends || ends->size() != 2 || !(*ends)[0].if_number() || !(*ends)[1].if_number()) {
      refuse_ranges("`" + name + "` must be [lower, upper], two numbers");
    }
    if (json::compare_numbers(*(*ends)[0].if_number(), *(*ends)[1].if_number()) > 0) {
      refuse_ranges("`" + name + "` has its lower end above its upper end");
    }
    Interval range{json::to_double_rounded(*(*ends)[0].if_number(), json::Rounding::Down),
                   json::to_double_rounded(*(*ends)[1].if_number(), json::Rounding::Up)};
    for (std::size_t i : read->second) {
      Name& entry = names[i];
      Interval own = range;
      if (entry.length) {
        own = {std::ceil(range.lower), std::floor(range.upper)};
        if (own.lower < 0 || own.lower > own.upper) {
          refuse_ranges("the length `" + name + "` must range over non-negative integers");
        }
        if (own.upper > kExactIntegers) {
          refuse_ranges("the length `" + name + "` must not pass 2^53: beyond it a double does not hold every integer");
        }
      }
      entry.range = own;
    }
  }
  for (const Name& entry : names) {
    if (!object->contains(entry.name)) refuse_ranges("no range is given for `" + entry.name + "`");
  }
}

// The reason a part the bound does not read gives: the part named by the
// place in the code that wrote it (the nearest node on its path that holds
// one), or by its path in the IR where the code's places were not kept.
std::string unreadable_reason(const json::Value& implementation, const Unreadable& refusal) {
  std::string where = " at " + refusal.path;
  const std::string pointer = refusal.path == "/" ? "" : refusal.path;
  // The root, then each node down the path ("/args", "/args/1", ...).
  for (std::size_t end = 0;; end = pointer.find('/', end + 1)) {
    const json::Value* node = json::find_pointer(implementation, pointer.substr(0, end));
    const json::Object* object = node ? node->if_object() : nullptr;
    const json::Value* span = object ? object->find("source_span") : nullptr;
    const json::Object* at = span ? span->if_object() : nullptr;
    const json::Value* line = at ? at->find("line") : nullptr;
    const json::Value* column = at ? at->find("column") : nullptr;
    if (line && column && line->if_number() && column->if_number()) {
      where = " at line " + json::to_text(*line) + ", column " + json::to_text(*column);
    }
    if (end == std::string::npos) break;
  }
  return "the code holds " + refusal.what + where + ", which the bound does not read";
}

}  // namespace

error_semantics::ErrorBound bound_rounding_error(const json::Value& implementation, const json::Value& ranges,
                                                 const std::vector<std::string>& obligations,
                                                 const std::optional<std::string>& withheld,
                                                 const RoundingModel& model, const ArrayLengths& lengths) {
  std::vector<Name> names;
  std::optional<Program> program;
  std::optional<std::string> unreadable;
  try {
    program.emplace(read_program(implementation, model, names, lengths));
  } catch (const Unreadable& refusal) {
    unreadable = unreadable_reason(implementation, refusal);
  }
  if (!ranges.if_object()) refuse_ranges("must be an object mapping each name to [lower, upper]");
  if (unreadable) return bound_not_given(withheld ? *withheld : *unreadable);
  read_ranges(ranges, names);
  if (withheld) return bound_not_given(*withheld);

  std::vector<int> dimensions;  // the names the search bisects
  std::vector<int> dimension_of(names.size(), -1);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i].array) continue;
    dimension_of[i] = static_cast<int>(dimensions.size());
    dimensions.push_back(static_cast<int>(i));
  }
  const Evaluator evaluator(*program, names, dimension_of);
  std::size_t spent = 0;

  std::vector<Interval> whole;
  for (int d : dimensions) whole.push_back(names[d].range);
  // The absolute bound over the box, within three quarters of the work;
  // then, where the formula is proven away from 0 on every sub-box that
  // covers it, the relative bound: the largest over those sub-boxes of each
  // one's absolute bound over its own smallest |formula|. Its search starts
  // from the sub-boxes the absolute search left and bisects the worst of
  // them and those where the formula is not yet proven away from 0. What
  // work is left then resumes the absolute search where it ended.
  Search absolute(evaluator, names, dimensions, program->root, false);
  if (const std::optional<std::string> refusal = absolute.run(whole, spent, kAbsoluteShare)) {
    return bound_not_given(*refusal);
  }
  std::vector<SubBox> covering;
  for (int i : absolute.cover) covering.push_back(absolute.boxes[i]);
  // Infinite where none is proven.
  double relative_bound = std::numeric_limits<double>::infinity();
  bool relative_complete = true;
  Search relative(evaluator, names, dimensions, program->root, true);
  if (!relative.run_from(whole, covering, 0, spent, kWorkUnits)) {
    relative_bound = 0;
    for (int i : relative.cover) relative_bound = std::max(relative_bound, relative.boxes[i].score);
    // A search that ended with the formula not proven away from 0 gives no
    // relative bound, and says nothing of the absolute one's convergence.
    if (std::isfinite(relative_bound)) relative_complete = relative.complete;
  }
  unsigned long long evaluated = absolute.boxes.size();
  const Search* last = &absolute;
  Search resumed(evaluator, names, dimensions, program->root, false);
  // Bisecting sub-boxes the absolute search evaluated whole meets no
  // failure it did not; should one arise, its own cover stands.
  if (!absolute.complete && spent + 4 * evaluator.cost() <= kWorkUnits &&
      !resumed.run_from(whole, covering, absolute.best_point, spent, kWorkUnits)) {
    evaluated += resumed.boxes.size() - covering.size();
    last = &resumed;
  }
  int argmax = last->cover.front();
  double bound = 0;
  for (int i : last->cover) {
    if (last->boxes[i].score > bound) {
      bound = last->boxes[i].score;
      argmax = i;
    }
  }
  const bool complete = last->complete && relative_complete;
  if (!std::isfinite(bound)) {
    return bound_not_given("no floating-point error bound: the bound passes the largest double on the box");
  }

  // Where the error comes from: the first-order terms of the box that gives
  // the bound, the summations' own rounding, and what the higher-order part
  // adds.
  const Evaluation worst = evaluator.evaluate(last->boxes[argmax].box);
  const std::vector<Node>& nodes = program->nodes;
  std::vector<std::pair<double, int>> ranked;
  for (std::size_t k = 0; k < nodes.size(); ++k) {
    double amount = worst.term[k];
    if (nodes[k].kind == Kind::Sum && worst.evaluated[k]) {
      amount = add_up(amount, multiply_up(worst.multiplicity[k],
                                          multiply_up(magnitude(worst.sensitivity[k]), worst.summation[k])));
    }
    if (amount > 0) ranked.emplace_back(amount, static_cast<int>(k));
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  BoundFound found;
  found.bound = bound;
  found.relative_bound = relative_bound;
  // Where the forward enclosure gives the bound, the Taylor form's terms
  // would not add up to it: each rounding's part is what the enclosure
  // loses without it, and what no single rounding accounts for is the
  // rest. Parts that add up to more than the enclosure are not listed.
  found.forward = worst.forward_taken;
  found.total = worst.total;
  found.higher_order = magnitude(worst.remainder[program->root]);
  if (found.forward) {
    ranked.clear();
    std::vector<int> rounding;
    for (std::size_t k = 0; k < nodes.size(); ++k) {
      const bool rounds = worst.rounding[k] > 0 || worst.summation[k] > 0 ||
                          (nodes[k].kind == Kind::Literal && nodes[k].literal_error > 0);
      if (worst.evaluated[k] && rounds) rounding.push_back(static_cast<int>(k));
    }
    // One evaluation a rounding, within the work one search may spend.
    found.forward_parts_in_budget = rounding.size() <= kWorkUnits / std::max<std::size_t>(1, evaluator.cost());
    if (!found.forward_parts_in_budget) rounding.clear();
    double parts = 0;
    for (const int k : rounding) {
      const Evaluation without = evaluator.evaluate_without(last->boxes[argmax].box, static_cast<int>(k));
      const double part = without.failure ? worst.forward : worst.forward - without.forward;
      if (part > 0) {
        ranked.emplace_back(part, static_cast<int>(k));
        parts += part;
      }
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // The parts are differences of doubles: within a part in 2^40 of the
    // enclosure they add up to it.
    found.forward_parts_add_up = found.forward_parts_in_budget && parts <= worst.forward * (1 + 0x1p-40);
    if (!found.forward_parts_add_up) ranked.clear();
    found.higher_order = found.forward_parts_add_up ? std::max(0.0, worst.forward - parts) : 0;
  }
  for (std::size_t i = 0; i < ranked.size() && i < kContributorsShown; ++i) {
    found.contributors.emplace_back(&nodes[ranked[i].second], ranked[i].first);
  }
  found.function_assumptions = program->function_assumptions;
  found.branch_arguments = program->branch_arguments;
  found.has_sum = std::any_of(nodes.begin(), nodes.end(), [](const Node& n) { return n.kind == Kind::Sum; });
  found.obligations = obligations;
  found.boxes = evaluated;
  found.complete = complete;
  found.absolute_complete = last->complete;
  found.relative_complete = relative_complete;
  found.largest_at_a_point = last->best_point;
  return bound_given(std::move(found), ranges);
}

}  // namespace quorlin::rounding_error
