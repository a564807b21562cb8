// The branch-and-bound over the box: the sub-box whose enclosure is largest
// is bisected along its widest dimension (relative to the whole box's) until
// that enclosure comes within 1% of the largest enclosure at a single point,
// or the work units run out. The enclosure scored is the bound of
// |code - formula|, or of that over |formula| for the relative bound (none
// where the formula's enclosure holds 0). The sub-boxes left, `cover`, cover
// the box: the largest of their scores bounds the whole. The relative
// search may start from the sub-boxes an absolute search left, rescored
// without evaluating them again, and spend on bisecting them only the work
// the absolute search left.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "rounding_error/evaluator.h"

namespace quorlin::rounding_error {

// The work units one bound may spend, over all its searches: each
// evaluation of a sub-box spends the evaluator's cost.
inline constexpr std::size_t kWorkUnits = 400'000;

// A sub-box of the search and what its evaluation gave.
struct SubBox {
  std::vector<Interval> box;
  double score = 0;
  // The bound of |code - formula| on the sub-box, and the formula's
  // enclosure there.
  double total = 0;
  int bisections = 0;
  std::optional<std::string> failure;
  Interval root_value;
};

class Search {
 public:
  Search(const Evaluator& evaluator, const std::vector<Name>& names, const std::vector<int>& dimensions, int root,
         bool relative)
      : evaluator_(evaluator), names_(names), dimensions_(dimensions), root_(root), relative_(relative),
        cost_(std::max<std::size_t>(1, evaluator.cost())) {}

  std::vector<SubBox> boxes;
  std::vector<int> cover;
  bool complete = true;
  double best_point = 0;

  // Runs the search over `whole`, adding the work it does to `spent`; the
  // reason no bound can be given, or none.
  // The search stops where `spent` would pass `limit`.
  std::optional<std::string> run(const std::vector<Interval>& whole, std::size_t& spent, std::size_t limit);
  // The same from `start`, sub-boxes that cover `whole` as another search
  // left them, each scored anew from its total and the formula's enclosure,
  // and from `best`, the largest score at a single point that search saw.
  std::optional<std::string> run_from(const std::vector<Interval>& whole, const std::vector<SubBox>& start,
                                      double best, std::size_t& spent, std::size_t limit);

 private:
  double score(double total, const Interval& root_value) const;
  std::optional<std::string> search(const std::vector<Interval>& whole, const std::vector<SubBox>* start,
                                    double best, std::size_t& spent, std::size_t limit);
  std::vector<Interval> center_of(const std::vector<Interval>& box) const;
  std::vector<Interval> around(const std::vector<Interval>& at, const std::vector<Interval>& whole) const;
  int widest_dimension(const std::vector<Interval>& box, const std::vector<Interval>& whole) const;
  std::vector<std::vector<Interval>> halves(const std::vector<Interval>& box, int split) const;
  std::string refusal(const std::string& failure, const std::vector<Interval>& box) const;

  const Evaluator& evaluator_;
  const std::vector<Name>& names_;
  const std::vector<int>& dimensions_;
  int root_;
  bool relative_;
  std::size_t cost_;
  Evaluation scratch_;
};

}  // namespace quorlin::rounding_error
