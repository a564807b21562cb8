// The one table of the library functions a FunctionCall may name: what the
// evaluator computes each as, which calls of Python code reach it, how
// accurately the C library and NumPy compute it in binary64, and the
// enclosure the rounding-error bound takes of it. The evaluators
// (evaluate.h, enclosure.h) read a FunctionCall through it, the functions
// taken arbitrary refuse every name it holds (arbitrary.h), and the rounding
// model (rounding_error/model.h) reads each function's accuracy from it.
//
// One row per function, in lower case. A row without `call` is a function
// of a meaning of its own that the library does not compute (factorial,
// asin, ...): no value is given it, nor a bound of code calling it. Adding a
// function is adding its row, with its operation where the evaluator
// computes it and its accuracy and enclosure where the bound reads it.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "function/operations.h"
#include "interval/enclosure.h"

namespace quorlin::function {

struct LibraryFunction {
  // The FunctionCall's "name".
  std::string_view name{};
  // What the evaluator computes a FunctionCall of the name as; none for a
  // function it does not compute.
  std::optional<evaluation::Operation> call{};
  // The callees of Python code that compute it with the C library (Python's
  // math, builtins) and with NumPy's own loops, as the Python package names
  // them ("math.exp", "numpy.exp"); a Python operator (`**`) calls the C
  // library too.
  std::array<std::string_view, 3> python{};
  std::array<std::string_view, 3> numpy{};
  // The largest error in units in the last place of the result (the ulp of
  // the result's binade) that the GNU C library's manual lists on x86-64,
  // and that NumPy documents for its float64 loops; none where the function
  // is not bounded. 0 for a function that is exact on doubles.
  std::optional<double> c_library_ulps{};
  std::optional<double> numpy_ulps{};
  // Correctly rounded to nearest (sqrt): within half an ulp, as +, −, ×, ÷.
  bool correctly_rounded = false;
  // The function, its first and second derivatives over intervals, for the
  // rounding-error bound; none where the bound does not enclose it (a power
  // and an absolute value are enclosed by operations of their own).
  std::optional<interval::Function> enclosure{};
};

namespace library {
using evaluation::Operation;
using interval::Function;
inline constexpr std::optional<double> kExact = 0.0;
}  // namespace library

inline constexpr LibraryFunction kLibraryFunctions[] = {
    // Computed by the evaluator.
    {.name = "abs", .call = library::Operation::Abs, .python = {"abs", "math.fabs"},
     .numpy = {"numpy.abs", "numpy.absolute", "numpy.fabs"}, .c_library_ulps = library::kExact,
     .numpy_ulps = library::kExact, .correctly_rounded = true},
    {.name = "sqrt", .call = library::Operation::Sqrt, .python = {"math.sqrt"}, .numpy = {"numpy.sqrt"},
     .c_library_ulps = 0.5, .numpy_ulps = 0.5, .correctly_rounded = true, .enclosure = library::Function::Sqrt},
    {.name = "exp", .call = library::Operation::Exp, .python = {"math.exp"}, .numpy = {"numpy.exp"},
     .c_library_ulps = 1, .numpy_ulps = 4, .enclosure = library::Function::Exp},
    {.name = "log", .call = library::Operation::Log, .python = {"math.log"}, .numpy = {"numpy.log"},
     .c_library_ulps = 1, .numpy_ulps = 4, .enclosure = library::Function::Log},
    {.name = "sin", .call = library::Operation::Sin, .python = {"math.sin"}, .numpy = {"numpy.sin"},
     .c_library_ulps = 1, .numpy_ulps = 4, .enclosure = library::Function::Sin},
    {.name = "cos", .call = library::Operation::Cos, .python = {"math.cos"}, .numpy = {"numpy.cos"},
     .c_library_ulps = 1, .numpy_ulps = 4, .enclosure = library::Function::Cos},
    {.name = "tan", .call = library::Operation::Tan, .python = {"math.tan"}, .numpy = {"numpy.tan"}},
    {.name = "sinh", .call = library::Operation::Sinh, .python = {"math.sinh"}, .numpy = {"numpy.sinh"},
     .c_library_ulps = 2, .numpy_ulps = 4, .enclosure = library::Function::Sinh},
    {.name = "cosh", .call = library::Operation::Cosh, .python = {"math.cosh"}, .numpy = {"numpy.cosh"},
     .c_library_ulps = 2, .numpy_ulps = 4, .enclosure = library::Function::Cosh},
    {.name = "tanh", .call = library::Operation::Tanh, .python = {"math.tanh"}, .numpy = {"numpy.tanh"},
     .c_library_ulps = 2, .numpy_ulps = 4, .enclosure = library::Function::Tanh},
    {.name = "floor", .call = library::Operation::Floor, .python = {"math.floor"}, .numpy = {"numpy.floor"}},
    {.name = "ceil", .call = library::Operation::Ceil, .python = {"math.ceil"}, .numpy = {"numpy.ceil"}},
    {.name = "log1p", .call = library::Operation::Log1p, .python = {"math.log1p"}, .numpy = {"numpy.log1p"},
     .c_library_ulps = 1, .numpy_ulps = 4, .enclosure = library::Function::Log1p},
    {.name = "expm1", .call = library::Operation::Expm1, .python = {"math.expm1"}, .numpy = {"numpy.expm1"},
     .c_library_ulps = 1, .numpy_ulps = 4, .enclosure = library::Function::Expm1},
    {.name = "erf", .call = library::Operation::Erf, .python = {"math.erf"}},
    {.name = "erfc", .call = library::Operation::Erfc, .python = {"math.erfc"}},
    {.name = "gamma", .call = library::Operation::Gamma, .python = {"math.gamma"}},
    {.name = "lgamma", .call = library::Operation::LogGamma, .python = {"math.lgamma"}},
    {.name = "asin", .call = library::Operation::Asin, .python = {"math.asin"}, .numpy = {"numpy.arcsin", "numpy.asin"}},
    {.name = "acos", .call = library::Operation::Acos, .python = {"math.acos"}, .numpy = {"numpy.arccos", "numpy.acos"}},
    {.name = "atan", .call = library::Operation::Atan, .python = {"math.atan"}, .numpy = {"numpy.arctan", "numpy.atan"}},
    {.name = "atan2", .call = library::Operation::Atan2, .python = {"math.atan2"},
     .numpy = {"numpy.arctan2", "numpy.atan2"}},
    {.name = "asinh", .call = library::Operation::Asinh, .python = {"math.asinh"},
     .numpy = {"numpy.arcsinh", "numpy.asinh"}},
    {.name = "acosh", .call = library::Operation::Acosh, .python = {"math.acosh"},
     .numpy = {"numpy.arccosh", "numpy.acosh"}},
    {.name = "atanh", .call = library::Operation::Atanh, .python = {"math.atanh"},
     .numpy = {"numpy.arctanh", "numpy.atanh"}},
    {.name = "cbrt", .call = library::Operation::Cbrt, .python = {"math.cbrt"}, .numpy = {"numpy.cbrt"}},
    {.name = "factorial", .call = library::Operation::Factorial, .python = {"math.factorial"}},
    // Of a meaning of their own, not computed.
    {.name = "binomial"}, {.name = "choose"}, {.name = "sinc"}, {.name = "digamma"},
    {.name = "trigamma"}, {.name = "polygamma"}, {.name = "beta"}, {.name = "zeta"}, {.name = "erfi"},
    {.name = "erfcx"}, {.name = "dawson"}, {.name = "expi"}, {.name = "ei"}, {.name = "li"}, {.name = "si"},
    {.name = "ci"}, {.name = "lambertw"}, {.name = "besselj"}, {.name = "bessely"}, {.name = "besseli"},
    {.name = "besselk"}, {.name = "airyai"}, {.name = "airybi"}, 
    {.name = "arcsin"}, {.name = "arccos"}, {.name = "arctan"},
    {.name = "arsinh"}, {.name = "arcosh"},
    {.name = "artanh"}, {.name = "sec"}, {.name = "csc"}, {.name = "cot"}, {.name = "sech"}, {.name = "csch"},
    {.name = "coth"}, {.name = "ln"}, {.name = "lg"}, {.name = "log2"}, {.name = "log10"}, {.name = "exp2"},
    {.name = "hypot"},
    // A FunctionCall of pow is not computed; the Power the code's `**`,
    // math.pow and numpy.power are read as is, at pow's accuracy.
    {.name = "pow", .python = {"math.pow"}, .numpy = {"numpy.power"}, .c_library_ulps = 1, .numpy_ulps = 4},
    {.name = "sign"}, {.name = "sgn"}, {.name = "min"}, {.name = "max"}, {.name = "mod"}, {.name = "gcd"},
    {.name = "lcm"}, {.name = "round"}, {.name = "trunc"}, {.name = "heaviside"}, {.name = "sigmoid"},
    {.name = "softplus"}, {.name = "logit"}, {.name = "expit"}, {.name = "re"}, {.name = "im"}, {.name = "arg"},
    {.name = "det"}, {.name = "tr"},
};

// The row of `name`, matched exactly; none for a name no row holds.
const LibraryFunction* library_function(std::string_view name,
                                        std::span<const LibraryFunction> table = kLibraryFunctions);

}  // namespace quorlin::function
