// Functions a formula leaves arbitrary (the f of a quadrature rule, the N of
// a pricing formula), which a caller names so that the witness search gives
// them values of its own choosing.
//
// At each point the search gives a named function, at the arguments either
// side calls it with, an odd multiple of 1/16 below 4 in magnitude drawn from
// the point's number, the function's name and the arguments, other values at
// other points. Equal arguments take one value, on both sides: arguments
// known exactly are equal when their values are; an argument known only
// between bounds may equal any argument whose bounds meet its own, so it
// takes the value of those, and where they have different values it takes
// none (the evaluation is then undecided at that point). Any function with
// the values given makes the sides differ where the witness says they do.
//
// A function with a meaning of its own is never given values: one the
// evaluator computes, or one the table of library functions lists that the
// library does not compute but which is not any function (factorial, sinc,
// digamma, ...): a name is matched with its ASCII letters lower-cased, so
// "Factorial" and "SQRT" have a meaning of their own too.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "function/enclosure.h"
#include "json/value.h"

namespace quorlin::function {

// The names of the functions taken arbitrary.
using ArbitraryFunctions = std::set<std::string, std::less<>>;

// Whether `name`, its ASCII letters lower-cased, has a meaning of its own:
// a row of the library functions (library_functions.h) names it.
bool has_meaning_of_its_own(std::string_view name);

// The values one point gives the functions taken arbitrary, noted as they
// are asked for.
class ArbitraryValues {
 public:
  explicit ArbitraryValues(const ArbitraryFunctions& names) : names_(names) {}

  bool gives_values(std::string_view name) const { return names_.contains(name); }
  // Forgets the values given, for the n-th point.
  void move_to(std::size_t point);
  // The value of `name` (one of the names) at the arguments; none where the
  // arguments may equal others given different values.
  std::optional<json::Number> value(std::string_view name, const std::vector<FunctionArgument>& arguments);
  bool any_given() const { return !given_.empty(); }
  // The functions given a value at this point, in name order.
  std::vector<std::string> functions_given() const;
  // The values given at this point, in the order they were first asked for
  // (the theory's first): [{"arguments", "function", "value"}, ...], each
  // argument as {"exact": "p/q", "lower", "upper"} ("exact" only when known,
  // the bounds the doubles around it) and the value a number.
  json::Value written() const;

 private:
  struct Given {
    std::string function;
    std::vector<FunctionArgument> arguments;
    // The arguments that may be equal share a group, and its value.
    std::size_t group;
  };

  const ArbitraryFunctions& names_;
  std::size_t point_ = 0;
  std::vector<Given> given_;
  std::vector<double> group_values_;
};

}  // namespace quorlin::function
