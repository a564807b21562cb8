// The edges a pair's branches make, and the points the witness search tries
// in each cell between them.
//
// A branch chooses where the sign of a value changes: the difference of a
// comparison's sides, of a maximum's or minimum's operands, or an absolute
// value's operand. Where that value is linear in one variable, a·x + k with
// a and k constants, the branch changes at the edge x = -k/a. A value is
// read as each of the linear forms it may take: a maximum, a minimum, a
// conditional or an absolute value as each of its operands (min(max(x, -4),
// 0) changes at x = -4 and at x = 0), sums, differences, negations and
// products and quotients by constants as they combine those.
//
// A value linear in several variables changes at the points where it is 0
// (x = y for x < y): those are met with all variables but one at the values
// they take at the first points, the last in name order solved for.
//
// A variable with edges e_1 < ... < e_m takes, at the cell points, each edge
// exactly (where -k/a is exact as a double, else the doubles on either side
// of it), a value inside each cell between two edges (their midpoint), and
// one below the least and one above the greatest (e_1 - w and e_m + w, w
// half the edges' spread and at least 1.25), so that every row of every
// branch is taken somewhere and the edges themselves are met.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "json/value.h"

namespace quorlin::function {

// The most linear forms one value is read as, and the most cell points.
inline constexpr std::size_t kMostLinearForms = 16;
inline constexpr std::size_t kMostCellPoints = 64;

// a_1·x_1 + ... + k, its coefficients by name (none 0).
struct LinearForm {
  std::map<std::string, double, std::less<>> coefficients;
  double constant = 0;
};

// The most edges in several variables kept.
inline constexpr std::size_t kMostJointEdges = 16;

struct Edges {
  // For each variable that some branch changes at, reading it alone, its
  // edges, ascending and each once.
  std::map<std::string, std::vector<double>, std::less<>> of_variable;
  // The values that read several variables where a branch changes when they
  // are 0 (x - y for x < y), at most kMostJointEdges of them: the search
  // meets each by solving for one variable with the others at the first
  // points' values.
  std::vector<LinearForm> joint;
};
void collect_edges(const json::Value& side, Edges& edges);

// The values a variable with `edges` takes at the cell points, ascending.
std::vector<double> cell_values(const std::vector<double>& edges);

}  // namespace quorlin::function
