/*
 * Finds the table row that covers a function, decides whose documented figure applies to a call of
 * it, and turns that figure into the relative and absolute bounds of one rounding. A caller looks
 * the row up first, gets the library from library_of, and checks that ulps gives a figure before
 * asking for the rounding or the assumption text. The table span is the only state.
 */
#include "rounding_error/model.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace quorlin::rounding_error {

namespace {

// Whether the C library Python's math calls here is the GNU C library,
// whose manual the table's C-library figures come from; another takes the
// larger of the two figures.
#if defined(__GLIBC__)
constexpr bool kCLibraryListed = true;
#else
constexpr bool kCLibraryListed = false;
#endif

bool names(const std::array<std::string_view, 3>& callees, std::string_view callee) {
  return std::find(callees.begin(), callees.end(), callee) != callees.end();
}

// A count of ulps as a reader writes it: 1, 2, 0.5.
std::string ulps_text(double ulps) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", ulps);
  return text;
}

}  // namespace

Rounding RoundingModel::arithmetic(bool additive) { return {kUnitRoundoff, additive ? 0.0 : kSmallestSubnormal}; }

const function::LibraryFunction* RoundingModel::function(std::string_view name) const {
  return function::library_function(name, functions_);
}

const function::LibraryFunction* RoundingModel::function_computing(function::evaluation::Operation operation) const {
  // The first matching row wins; a row whose call is empty equals no operation and is passed over.
  for (const function::LibraryFunction& row : functions_) {
    if (row.call == operation) return &row;
  }
  return nullptr;
}

CallingLibrary RoundingModel::library_of(const function::LibraryFunction& row, const std::optional<std::string>& callee,
                                         bool written_in_code, bool may_be_elementwise) {
  // A named callee settles the choice alone: one in neither list falls to Unnamed, whatever the
  // other two flags say.
  if (callee) {
    if (names(row.python, *callee)) return kCLibraryListed ? CallingLibrary::CLibrary : CallingLibrary::Unnamed;
    if (names(row.numpy, *callee)) return CallingLibrary::NumPy;
    return CallingLibrary::Unnamed;
  }
  // A Python operator on floats calls the C library (`x ** y` its pow).
  if (written_in_code && !may_be_elementwise && kCLibraryListed) return CallingLibrary::CLibrary;
  return CallingLibrary::Unnamed;
}

std::optional<double> RoundingModel::ulps(const function::LibraryFunction& row, CallingLibrary library) {
  switch (library) {
    case CallingLibrary::CLibrary: return row.c_library_ulps;
    case CallingLibrary::NumPy: return row.numpy_ulps;
    case CallingLibrary::Unnamed: break;
  }
  // The larger figure is known only when both are, so one missing figure leaves none.
  if (!row.c_library_ulps || !row.numpy_ulps) return std::nullopt;
  return std::max(*row.c_library_ulps, *row.numpy_ulps);
}

Rounding RoundingModel::rounding(const function::LibraryFunction& row, CallingLibrary library) {
  // Half an ulp holds by definition here, so the row's figures are not read.
  if (row.correctly_rounded) return {kUnitRoundoff, kSmallestSubnormal};
  const double taken = *ulps(row, library);
  // For 2 ulps, unit is 2·2^-52 = 2^-51 and underflow 2·2^-1074 = 2^-1073.
  return {taken * kUlp, taken * kSmallestSubnormal};
}

std::string RoundingModel::assumption(const function::LibraryFunction& row, CallingLibrary library) {
  // The reader drops repeated texts, so calls sharing a row and library are listed once.
  const std::string within = std::string(row.name) + " within " + ulps_text(*ulps(row, library)) + " ulp";
  switch (library) {
    case CallingLibrary::CLibrary: return within + " (the GNU C library's documented figure, for Python's math)";
    case CallingLibrary::NumPy: return within + " (NumPy's documented figure, for its own loops)";
    case CallingLibrary::Unnamed: break;
  }
  // Both figures exist here, since ulps needed both for Unnamed above.
  return within + " (the C library's documented " + ulps_text(*row.c_library_ulps) + " for Python's math, NumPy's " +
         "documented " + ulps_text(*row.numpy_ulps) + " for its own loops)";
}

}  // namespace quorlin::rounding_error
