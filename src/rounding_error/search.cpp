#include "rounding_error/search.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>
#include <utility>

#include "interval/directed_rounding.h"
#include "json/text.h"

namespace quorlin::rounding_error {

namespace {

using interval::contains_zero;
using interval::divide_up;
using interval::mignitude;
using interval::point;

// The bisections one sub-box may have undergone, and how close to the
// largest enclosure at a single point the largest enclosure of a sub-box
// must come before the search stops (the diagnostic names it: within 1%).
constexpr int kMaxBisections = 120;
constexpr double kStopRatio = 1.01;

// The midpoint of a range, within it: lower + width/2 where the width is a
// double; where the width passes the largest double (ends of opposite signs
// near it), the halves of the ends added, each exact there, so that no
// midpoint overflows and every sub-box keeps finite ends.
double midpoint(const Interval& range) {
  const double width = range.upper - range.lower;
  if (std::isfinite(width)) return range.lower + width / 2;
  return range.lower / 2 + range.upper / 2;
}

// Where a range of one sign spans more than this ratio of its ends, it is
// split at their geometric mean rather than halved: halving [a, b] with b/a
// near 2^1000 keeps its lower part as wide, relative to where it starts, for
// hundreds of bisections, while the relative error the bound follows asks
// for each part to span few binades.
constexpr double kGeometricSplitRatio = 0x1p80;

// Where a range is split: its midpoint, or the geometric mean of its ends
// (the product of their square roots, which never overflows) for a range of
// one sign whose ends lie more than `ratio` apart.
double split_point(const Interval& range, double ratio) {
  const double low = std::fabs(range.lower), high = std::fabs(range.upper);
  if (range.lower > 0 || range.upper < 0) {
    const double near = std::min(low, high), far = std::max(low, high);
    if (far / ratio > near) {
      const double mean = std::sqrt(near) * std::sqrt(far);
      const double split = range.lower > 0 ? mean : -mean;
      if (range.lower < split && split < range.upper) return split;
    }
  }
  return midpoint(range);
}

// The relative error follows the formula's magnitude, which a range of one
// sign sets by the ratio of its ends more than by its width: the relative
// search splits such a range at the geometric mean of its ends once they lie
// more than a binade apart, and measures its share of the whole range in
// binades.
constexpr double kRelativeGeometricSplitRatio = 2;

// How much of the whole range's width a sub-box's range spans (0 where
// either is a point), taken over half-widths where a width passes the
// largest double.
double width_share(const Interval& range, const Interval& whole) {
  const double width = range.upper - range.lower;
  const double whole_width = whole.upper - whole.lower;
  if (!(width > 0) || !(whole_width > 0)) return 0;
  if (std::isfinite(width) && std::isfinite(whole_width)) return width / whole_width;
  return (range.upper / 2 - range.lower / 2) / (whole.upper / 2 - whole.lower / 2);
}

// The same in binades, for a range of one sign within a whole of one sign:
// log(upper/lower) over the whole's; the share of the width otherwise.
double binade_share(const Interval& range, const Interval& whole) {
  const bool one_sign = (whole.lower > 0 || whole.upper < 0) && range.lower != range.upper;
  if (!one_sign) return width_share(range, whole);
  const double span = std::log(range.upper / range.lower);
  const double whole_span = std::log(whole.upper / whole.lower);
  if (!(whole_span != 0) || !std::isfinite(span) || !std::isfinite(whole_span)) return width_share(range, whole);
  return std::fabs(span / whole_span);
}

// Why the relative search gives no bound.
constexpr std::string_view kTakesZero = "the formula may take 0 on the box";

std::string number_text(double value) { return json::to_text(json::Value(value)); }

// The sub-box a refusal names: its first kBoxNamesShown names with their
// ranges, then how many more it has.
constexpr std::size_t kBoxNamesShown = 8;

std::string box_text(const std::vector<Interval>& box, const std::vector<Name>& names,
                     const std::vector<int>& dimensions) {
  std::string out;
  for (std::size_t d = 0; d < dimensions.size() && d < kBoxNamesShown; ++d) {
    if (!out.empty()) out += ", ";
    out += names[dimensions[d]].name + " in [" + number_text(box[d].lower) + ", " + number_text(box[d].upper) + "]";
  }
  if (dimensions.size() > kBoxNamesShown) {
    out += " and " + std::to_string(dimensions.size() - kBoxNamesShown) + " more names";
  }
  return out;
}

}  // namespace

// Runs the search over `whole`, adding the work it does to `spent`; the
// reason no bound can be given, or none.
std::optional<std::string> Search::run(const std::vector<Interval>& whole, std::size_t& spent, std::size_t limit) {
  return search(whole, nullptr, 0, spent, limit);
}

std::optional<std::string> Search::run_from(const std::vector<Interval>& whole, const std::vector<SubBox>& start,
                                            double best, std::size_t& spent, std::size_t limit) {
  return search(whole, &start, best, spent, limit);
}

std::optional<std::string> Search::search(const std::vector<Interval>& whole, const std::vector<SubBox>* start,
                                          double best, std::size_t& spent, std::size_t limit) {
  const std::vector<Interval> center = center_of(whole);
  Evaluation& at_center = scratch_;
  evaluator_.evaluate(center, at_center);
  spent += cost_;
  if (at_center.failure) return refusal(*at_center.failure, center);
  // The relative search gives up once the formula is seen to take 0: at a
  // point whose enclosure holds 0, or, continuous on the box (every
  // operation proven defined there), at points of both signs.
  bool positive = false, negative = false;
  auto takes_zero = [&](const Interval& value) {
    if (!relative_) return false;
    positive = positive || value.lower > 0;
    negative = negative || value.upper < 0;
    return contains_zero(value) || (positive && negative);
  };
  if (takes_zero(at_center.value[root_])) return std::string(kTakesZero);
  best_point = std::max(best, score(at_center.total, at_center.value[root_]));
  auto by_score = [&](int a, int b) { return boxes[a].score < boxes[b].score; };
  std::priority_queue<int, std::vector<int>, decltype(by_score)> open(by_score);
  auto enter = [&](std::vector<Interval> box, int bisections) {
    Evaluation& evaluation = scratch_;
    evaluator_.evaluate(box, evaluation);
    spent += cost_;
    SubBox sub;
    sub.box = std::move(box);
    sub.bisections = bisections;
    sub.failure = evaluation.failure;
    if (!evaluation.failure) {
      sub.total = evaluation.total;
      sub.root_value = evaluation.value[root_];
    }
    sub.score = evaluation.failure ? std::numeric_limits<double>::infinity() : score(sub.total, sub.root_value);
    boxes.push_back(std::move(sub));
    open.push(static_cast<int>(boxes.size()) - 1);
  };
  if (start) {
    for (const SubBox& given : *start) {
      SubBox sub = given;
      if (!sub.failure) sub.score = score(sub.total, sub.root_value);
      boxes.push_back(std::move(sub));
      open.push(static_cast<int>(boxes.size()) - 1);
    }
  } else {
    enter(whole, 0);
  }
  while (!open.empty()) {
    const int top = open.top();
    const SubBox& worst = boxes[top];
    if (!worst.failure && worst.score <= best_point * kStopRatio) break;
    const int split = widest_dimension(worst.box, whole);
    if (split < 0 || worst.bisections >= kMaxBisections) {
      if (worst.failure) return refusal(*worst.failure, worst.box);
      if (std::isinf(worst.score)) return std::string(kTakesZero);
      open.pop();
      cover.push_back(top);
      continue;
    }
    if (spent + 3 * cost_ > limit) {
      complete = false;
      if (worst.failure) {
        return refusal(*worst.failure + ", and the search budget ended before it was ruled out", worst.box);
      }
      break;
    }
    open.pop();
    const int bisections = worst.bisections + 1;
    for (const std::vector<Interval>& half : halves(boxes[top].box, split)) {
      // The half's center, and, where the half reaches faces of the box, the
      // center moved onto them: the largest error often lies on a face or at
      // a corner, where a result may reach a power of 2 it stays below inside.
      const std::vector<Interval> center = center_of(half);
      std::vector<Interval> on_faces = center;
      bool moved = false;
      for (std::size_t d = 0; d < half.size(); ++d) {
        const bool low = half[d].lower == whole[d].lower, high = half[d].upper == whole[d].upper;
        if (low == high) continue;
        on_faces[d] = point(low ? whole[d].lower : whole[d].upper);
        moved = true;
      }
      for (const std::vector<Interval>* at : {&center, static_cast<const std::vector<Interval>*>(&on_faces)}) {
        if (at == &on_faces && !moved) break;
        Evaluation& at_point = scratch_;
        evaluator_.evaluate(around(*at, whole), at_point);
        spent += cost_;
        if (!at_point.failure) {
          if (takes_zero(at_point.value[root_])) return std::string(kTakesZero);
          best_point = std::max(best_point, score(at_point.total, at_point.value[root_]));
        }
      }
      enter(half, bisections);
    }
  }
  while (!open.empty()) {
    cover.push_back(open.top());
    open.pop();
  }
  for (int i : cover) {
    if (boxes[i].failure) return refusal(*boxes[i].failure, boxes[i].box);
  }
  return std::nullopt;
}

// The sub-box's bound of |code - formula|, or, for the relative bound, that
// over the smallest |formula| on the sub-box (rounded up; none where the
// formula's enclosure holds 0).
double Search::score(double total, const Interval& root_value) const {
  if (!relative_) return total;
  const double smallest = mignitude(root_value);
  return smallest > 0 ? divide_up(total, smallest) : std::numeric_limits<double>::infinity();
}

std::vector<Interval> Search::center_of(const std::vector<Interval>& box) const {
  std::vector<Interval> center;
  for (std::size_t d = 0; d < box.size(); ++d) {
    double mid = midpoint(box[d]);
    if (names_[dimensions_[d]].length) mid = std::floor(mid);
    center.push_back(point(mid));
  }
  return center;
}

// A point as the bisection scores it: each double with the next one above
// it (below it at the whole range's upper end), so that the enclosure is
// that of the doubles around the point rather than of the one, which may
// be exact where its neighbours are not (the midpoints a bisection makes
// have few bits); a length's integer alone.
std::vector<Interval> Search::around(const std::vector<Interval>& at, const std::vector<Interval>& whole) const {
  std::vector<Interval> out = at;
  for (std::size_t d = 0; d < at.size(); ++d) {
    const double x = at[d].lower;
    if (names_[dimensions_[d]].length || whole[d].lower == whole[d].upper) continue;
    out[d] = x < whole[d].upper ? Interval{x, std::nextafter(x, whole[d].upper)}
                                : Interval{std::nextafter(x, whole[d].lower), x};
  }
  return out;
}

int Search::widest_dimension(const std::vector<Interval>& box, const std::vector<Interval>& whole) const {
  int split = -1;
  double widest = 0;
  for (std::size_t d = 0; d < box.size(); ++d) {
    const double share = relative_ ? binade_share(box[d], whole[d]) : width_share(box[d], whole[d]);
    if (share > widest) {
      widest = share;
      split = static_cast<int>(d);
    }
  }
  return split;
}

std::vector<std::vector<Interval>> Search::halves(const std::vector<Interval>& box, int split) const {
  std::vector<Interval> low = box, high = box;
  const Interval range = box[split];
  if (names_[dimensions_[split]].length) {
    const double mid = std::floor(midpoint(range));
    low[split] = {range.lower, mid};
    high[split] = {mid + 1, range.upper};
  } else {
    const double mid = split_point(range, relative_ ? kRelativeGeometricSplitRatio : kGeometricSplitRatio);
    low[split] = {range.lower, mid};
    high[split] = {mid, range.upper};
  }
  return {low, high};
}

std::string Search::refusal(const std::string& failure, const std::vector<Interval>& box) const {
  return "no floating-point error bound: " + failure + " (" + box_text(box, names_, dimensions_) + ")";
}

}  // namespace quorlin::rounding_error
