// The code's IR read into the nodes the bound evaluates, operands before the
// node that reads them, each operation that rounds asking the rounding model
// (model.h) how far it errs.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "interval/enclosure.h"
#include "json/value.h"
#include "rounding_error/model.h"

namespace quorlin::rounding_error {

using interval::Interval;

// The integers a double holds exactly, each of them: Python's integer
// arithmetic within them meets a float without rounding.
inline constexpr double kExactIntegers = 0x1p53;

// The largest integer exponent raised by squaring: about thirty squarings.
inline constexpr double kLargestIntegerExponent = 0x1p30;

// Thrown while the code is read, for what the bound does not read; becomes
// the reason of a BOUND_UNRESOLVED record.
struct Unreadable {
  std::string what;
  std::string path;  // where in the IR, as the record's paths are written
};

// A Power's exponent is read three ways: an integer literal (IntegerPower), a
// literal no integer that a double holds exactly (RealPower), and any other
// value, computed or rounded (Power, the exponent an operand of its own).
// A conditional is a Select of two branches (left, right) on a Compare of
// two operands (its body); Minimum and Maximum are Selects whose branches
// are the operands compared.
enum class Kind { Variable, Element, Literal, Add, Subtract, Multiply, Divide, Negate, Abs, Function, IntegerPower,
                  RealPower, Power, Compare, Select, Sum };

// How a Compare orders its operands: the condition holds where left − right
// has the sign the relation asks.
enum class Relation { Less, LessEqual, Greater, GreaterEqual, Equal, NotEqual };

struct Node {
  Kind kind = Kind::Literal;
  int left = -1;   // the operand; a sum's (a maximum's) lower end
  int right = -1;  // the second operand; a sum's (a maximum's) upper end, exclusive
  int body = -1;   // a sum's body; a Select's Compare
  int slot = -1;   // a variable's, an array's or a sum index's slot
  interval::Function function = interval::Function::Exp;
  long long exponent = 0;
  Relation relation = Relation::Less;  // a Compare's
  double real_exponent = 0;
  Interval value;              // a literal's exact value
  double literal_error = 0;    // how far the literal's double lies from it
  double unit = 0;             // the bound on ε
  double underflow = 0;        // the bound on η
  bool integer = false;        // Python's exact integer arithmetic
  bool exact = false;          // no rounding at or below
  bool upper_inclusive = false;  // a sum's "upper" rather than "upper_exclusive"
  bool folded = false;         // a link past the first of an operation of many operands
  bool reads_element = false;  // an array's element at or below
  // A quotient whose numerator is one term of the sum it divides by (the
  // sum's body at one index of an array the sum runs over whole): within
  // [0, 1] where the terms are proven not below 0.
  bool term_over_sum = false;
  // A deviation's operand that is the exact mean of the elements the sum
  // the deviation is squared in runs over (x_i − x̄ in Σ (x_i − x̄)²): the
  // mean's error has no first-order effect on that sum, Σ (x_i − x̄) = 0.
  int centered = -1;
  // A product of a value by itself (x·x, x[i]·x[i]): its value a square.
  bool squares = false;
  // A quotient Σ a_i·b_i / (sqrt(Σ a_i²)·sqrt(Σ b_i²)) over one count:
  // within [-1, 1] by the Cauchy–Schwarz inequality.
  bool cauchy_schwarz = false;
  int bound_slot = -1;         // an element's: the sum whose bare index it is read at
  std::string index;           // an element's indices, as the IR writes them
  std::string path;
  std::string word;            // what the node computes, as a reader says it
  std::optional<std::pair<json::Number, json::Number>> place;  // line and column in the code
  std::optional<std::string> callee;                           // the call the code writes, as it names it
};

// The length the caller states for each array, by the IR's names: the name
// standing for the count of all its elements.
using ArrayLengths = std::map<std::string, std::string, std::less<>>;

// A name the code reads: a scalar, an array's elements or a length a sum
// runs to, and the range the caller states for it.
struct Name {
  std::string name;
  bool array = false;
  bool length = false;  // a sum runs to it: an integer
  Interval range;
};

struct Program {
  std::vector<Node> nodes;
  int root = -1;
  int index_slots = 0;
  // What the bound assumes of the library functions the code calls, one
  // entry per function and library, in order of first call.
  std::vector<std::string> function_assumptions;
  // How each conditional's branch taken the other way is bounded, one text
  // per conditional, as the record states it.
  std::vector<std::string> branch_arguments;
};

// The implementation read into a program, the names it reads appended to
// `names`. Throws Unreadable for what the bound does not read.
Program read_program(const json::Value& implementation, const RoundingModel& model, std::vector<Name>& names,
                     const ArrayLengths& lengths = {});

// Where a node stands, as a reader finds it: "the addition at line 3, column
// 20", or at its path in the IR where the code's place is not known.
std::string place(const Node& node);

}  // namespace quorlin::rounding_error
