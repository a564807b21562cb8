// The vocabulary of the Mathematical Expression IR.
//
// An IR node is a plain JSON object whose "op" member names its operation in
// camel case; operands sit in "args" unless the operation names them in other
// members. There is no node type: code builds and reads nodes as JSON values,
// spelling operation and member names with the constants below so that every
// producer and consumer agrees on them.
//
// Binders do not agree on the member that names their variable, and the
// consumers deliberately differ in which they recognise:
//   - canonical form and quotient normalization rename "bound_index" on any
//     node, otherwise "variable" on Lambda, Integral and Derivative
//     (ir::binder_member in ir/node.h), and take every string
//     "bound_index", "variable" and "bound_variable" as binding its name in
//     the node's members (ir::kScopingMembers), renamed or not, except those
//     read in the scope around the node (ir::read_outside_binder_scope:
//     bounds, index domains, limit targets and the value a fold or
//     reduction starts from); the debugger's comparison scopes names alike;
//   - the legacy exact normalizations (ir::PositionalRenaming in
//     ir/positional_renaming.h) rename "bound_index" on Map, Scan, FoldLeft,
//     FiniteSum and TransformReduce, and take any other string
//     "bound_index", and "variable" and "bound_variable" on Integral,
//     DefiniteIntegral, Limit, Derivative and Lambda, as binding the name
//     without renaming it; a binding holds in all the node's members but
//     those read in the scope around the node (the members of
//     ir::read_outside_binder_scope);
//   - free variables of a function object: a string "bound_index" on any
//     node, otherwise a string "variable" on Lambda and Integral;
//   - anti-unification: "bound_index" on FiniteSum, FiniteProduct and
//     InfiniteSeries;
//   - the TeX renderer shows "bound_index" of sums and products, and
//     "variable" (else "bound_variable") of integrals, limits and
//     derivatives, and scopes names as canonical form does (every string
//     member of ir::kScopingMembers, bounds outside), so that a bound and a
//     free variable of one name are shown apart;
//   - the TeX parser writes "bound_index" for sums and products and
//     "bound_variable" for DefiniteIntegral, Limit and Derivative, so
//     canonical form leaves the variable of a parsed integral, limit or
//     derivative unrenamed.
#pragma once

#include <string_view>

namespace quorlin::ir {

// Operation names, the values of a node's "op" member.
namespace op {

// Leaves and calls.
inline constexpr std::string_view Constant = "Constant";
inline constexpr std::string_view FreeVariable = "FreeVariable";
inline constexpr std::string_view BoundVariable = "BoundVariable";
inline constexpr std::string_view IndexedValue = "IndexedValue";
inline constexpr std::string_view PatternVariable = "PatternVariable";
inline constexpr std::string_view FunctionCall = "FunctionCall";

// Arithmetic.
inline constexpr std::string_view Add = "Add";
inline constexpr std::string_view Subtract = "Subtract";
inline constexpr std::string_view Multiply = "Multiply";
inline constexpr std::string_view Divide = "Divide";
inline constexpr std::string_view Power = "Power";
inline constexpr std::string_view Negate = "Negate";
inline constexpr std::string_view Modulo = "Modulo";
inline constexpr std::string_view FloorDivide = "FloorDivide";
inline constexpr std::string_view DivMod = "DivMod";
inline constexpr std::string_view Quotient = "Quotient";
inline constexpr std::string_view Clamp = "Clamp";
inline constexpr std::string_view Minimum = "Minimum";
inline constexpr std::string_view Maximum = "Maximum";
// The legacy interval code's spellings of Minimum and Maximum.
inline constexpr std::string_view Min = "Min";
inline constexpr std::string_view Max = "Max";

// Elementary functions: the operand is args[0], else the member "argument".
inline constexpr std::string_view Abs = "Abs";
inline constexpr std::string_view Sqrt = "Sqrt";
inline constexpr std::string_view Exp = "Exp";
inline constexpr std::string_view Log = "Log";
inline constexpr std::string_view Sin = "Sin";
inline constexpr std::string_view Cos = "Cos";
inline constexpr std::string_view Tan = "Tan";
inline constexpr std::string_view Sinh = "Sinh";
inline constexpr std::string_view Cosh = "Cosh";
inline constexpr std::string_view Tanh = "Tanh";
inline constexpr std::string_view Floor = "Floor";
inline constexpr std::string_view Ceil = "Ceil";

// Complex parts.
inline constexpr std::string_view Conjugate = "Conjugate";
inline constexpr std::string_view Magnitude = "Magnitude";
inline constexpr std::string_view RealPart = "RealPart";
inline constexpr std::string_view ImagPart = "ImagPart";
inline constexpr std::string_view Argument = "Argument";

// Comparison, logic and conditionals.
inline constexpr std::string_view Compare = "Compare";
inline constexpr std::string_view Select = "Select";
inline constexpr std::string_view IfThenElse = "IfThenElse";
inline constexpr std::string_view LogicalAnd = "LogicalAnd";
inline constexpr std::string_view LogicalOr = "LogicalOr";
inline constexpr std::string_view LogicalNot = "LogicalNot";
inline constexpr std::string_view LogicalXor = "LogicalXor";
inline constexpr std::string_view Implies = "Implies";
inline constexpr std::string_view Equivalent = "Equivalent";
inline constexpr std::string_view Piecewise = "Piecewise";
inline constexpr std::string_view Predicate = "Predicate";
inline constexpr std::string_view Indicator = "Indicator";

// Bit-level operations.
inline constexpr std::string_view BitAnd = "BitAnd";
inline constexpr std::string_view BitOr = "BitOr";
inline constexpr std::string_view BitXor = "BitXor";
inline constexpr std::string_view ShiftLeft = "ShiftLeft";
inline constexpr std::string_view ShiftRight = "ShiftRight";
inline constexpr std::string_view RotateLeft = "RotateLeft";
inline constexpr std::string_view RotateRight = "RotateRight";
inline constexpr std::string_view BitNot = "BitNot";
inline constexpr std::string_view PopCount = "PopCount";
inline constexpr std::string_view LeadingZeros = "LeadingZeros";
inline constexpr std::string_view TrailingZeros = "TrailingZeros";
inline constexpr std::string_view BitTest = "BitTest";
inline constexpr std::string_view BitFieldInsert = "BitFieldInsert";
inline constexpr std::string_view BitFieldExtract = "BitFieldExtract";
inline constexpr std::string_view EncodeBits = "EncodeBits";
inline constexpr std::string_view DecodeBits = "DecodeBits";

// Binders.
inline constexpr std::string_view FiniteSum = "FiniteSum";
inline constexpr std::string_view FiniteProduct = "FiniteProduct";
// The greatest (least) value the body takes over the index domain, as
// NumPy's max (min) of an array: no value over an empty domain.
inline constexpr std::string_view FiniteMaximum = "FiniteMaximum";
inline constexpr std::string_view FiniteMinimum = "FiniteMinimum";
inline constexpr std::string_view InfiniteSeries = "InfiniteSeries";
inline constexpr std::string_view InfiniteProduct = "InfiniteProduct";
inline constexpr std::string_view BilateralInfiniteSeries = "BilateralInfiniteSeries";
inline constexpr std::string_view DefiniteIntegral = "DefiniteIntegral";
inline constexpr std::string_view Integral = "Integral";
inline constexpr std::string_view Limit = "Limit";
inline constexpr std::string_view Derivative = "Derivative";
inline constexpr std::string_view Lambda = "Lambda";
// The target of a limit at infinity.
inline constexpr std::string_view Infinity = "Infinity";

// Iteration and reduction.
inline constexpr std::string_view FoldLeft = "FoldLeft";
inline constexpr std::string_view Scan = "Scan";
inline constexpr std::string_view TransformReduce = "TransformReduce";
inline constexpr std::string_view Reduce = "Reduce";
inline constexpr std::string_view Mean = "Mean";
inline constexpr std::string_view Map = "Map";
inline constexpr std::string_view Filter = "Filter";
inline constexpr std::string_view Fold = "Fold";
inline constexpr std::string_view Loop = "Loop";
inline constexpr std::string_view Temporary = "Temporary";

// Error-bound expressions.
inline constexpr std::string_view AddBounds = "AddBounds";
inline constexpr std::string_view MultiplyBounds = "MultiplyBounds";
inline constexpr std::string_view DivideBounds = "DivideBounds";
inline constexpr std::string_view PowerBound = "PowerBound";
inline constexpr std::string_view MaxBounds = "MaxBounds";
inline constexpr std::string_view RootSumSquares = "RootSumSquares";
inline constexpr std::string_view PropagatedError = "PropagatedError";
inline constexpr std::string_view OpaqueNumericCall = "OpaqueNumericCall";

// Residuals.
inline constexpr std::string_view ComponentwiseSubtract = "ComponentwiseSubtract";
inline constexpr std::string_view Residual = "Residual";
inline constexpr std::string_view OpaqueErrorTerm = "OpaqueErrorTerm";

// Transforms and series.
inline constexpr std::string_view FourierTransform = "FourierTransform";
inline constexpr std::string_view InverseFourierTransform = "InverseFourierTransform";
inline constexpr std::string_view LaplaceTransform = "LaplaceTransform";
inline constexpr std::string_view InverseLaplaceTransform = "InverseLaplaceTransform";
inline constexpr std::string_view IntegralTransform = "IntegralTransform";
inline constexpr std::string_view Convolution = "Convolution";
inline constexpr std::string_view NextTermMagnitude = "NextTermMagnitude";

// Data-flow targets.
inline constexpr std::string_view TensorContraction = "TensorContraction";
inline constexpr std::string_view Elementwise = "Elementwise";
inline constexpr std::string_view DataflowElementwise = "DataflowElementwise";
inline constexpr std::string_view ChunkedReduction = "ChunkedReduction";

// Coverage constructs.
inline constexpr std::string_view HigherOrderCall = "HigherOrderCall";
inline constexpr std::string_view ComposedCall = "ComposedCall";
inline constexpr std::string_view TransparentContainerAccess = "TransparentContainerAccess";
inline constexpr std::string_view TensorIndex = "TensorIndex";
inline constexpr std::string_view SerializationBoundary = "SerializationBoundary";
inline constexpr std::string_view LoopFold = "LoopFold";
inline constexpr std::string_view PiecewiseDispatch = "PiecewiseDispatch";

// Numerical methods.
inline constexpr std::string_view Cast = "Cast";
inline constexpr std::string_view Quadrature = "Quadrature";
inline constexpr std::string_view DiscreteDifference = "DiscreteDifference";
inline constexpr std::string_view Interpolation = "Interpolation";

}  // namespace op

// The lower-case names a "FunctionCall" may carry for the function
// evaluator, each evaluated as the function of the same name.
namespace function {

inline constexpr std::string_view abs = "abs";
inline constexpr std::string_view sqrt = "sqrt";
inline constexpr std::string_view exp = "exp";
inline constexpr std::string_view log = "log";
inline constexpr std::string_view sin = "sin";
inline constexpr std::string_view cos = "cos";
inline constexpr std::string_view tan = "tan";
inline constexpr std::string_view sinh = "sinh";
inline constexpr std::string_view cosh = "cosh";
inline constexpr std::string_view tanh = "tanh";
inline constexpr std::string_view floor = "floor";
inline constexpr std::string_view ceil = "ceil";
// The special functions scientists call, in C's and Python's meaning:
// log1p(x) = log(1 + x), expm1(x) = exp(x) - 1, the error function and its
// complement, the gamma function and lgamma(x) = log|Γ(x)|.
inline constexpr std::string_view log1p = "log1p";
inline constexpr std::string_view expm1 = "expm1";
inline constexpr std::string_view erf = "erf";
inline constexpr std::string_view erfc = "erfc";
inline constexpr std::string_view gamma = "gamma";
inline constexpr std::string_view lgamma = "lgamma";
// The inverse trigonometric and hyperbolic functions on their real domains
// (atan2(y, x) the angle of the point (x, y), in (-pi, pi]), the real cube
// root (negative for a negative operand) and n! of a whole number n.
inline constexpr std::string_view asin = "asin";
inline constexpr std::string_view acos = "acos";
inline constexpr std::string_view atan = "atan";
inline constexpr std::string_view atan2 = "atan2";
inline constexpr std::string_view asinh = "asinh";
inline constexpr std::string_view acosh = "acosh";
inline constexpr std::string_view atanh = "atanh";
inline constexpr std::string_view cbrt = "cbrt";
inline constexpr std::string_view factorial = "factorial";

}  // namespace function

// Member names of IR nodes.
namespace member {

inline constexpr std::string_view op = "op";
inline constexpr std::string_view args = "args";
inline constexpr std::string_view value = "value";
inline constexpr std::string_view name = "name";
inline constexpr std::string_view indices = "indices";
inline constexpr std::string_view argument = "argument";
// A Constant's literal as written, kept when no double holds its value.
inline constexpr std::string_view literal_text = "literal_text";

// PatternVariable constraints.
inline constexpr std::string_view required_op = "required_op";
inline constexpr std::string_view required_rank = "required_rank";
inline constexpr std::string_view required_named_dimensions = "required_named_dimensions";

// Comparison and conditionals.
inline constexpr std::string_view comparison = "comparison";
inline constexpr std::string_view condition = "condition";
inline constexpr std::string_view then_branch = "then";
inline constexpr std::string_view else_branch = "else";
inline constexpr std::string_view expression = "expression";
inline constexpr std::string_view cases = "cases";
inline constexpr std::string_view predicate = "predicate";
inline constexpr std::string_view otherwise = "otherwise";
// The Boolean codomain a predicate names.
inline constexpr std::string_view codomain = "codomain";

// Bit-level representation: an object whose "width" is the bit width.
inline constexpr std::string_view bit_representation = "bit_representation";
inline constexpr std::string_view width = "width";

// Binders.
inline constexpr std::string_view bound_index = "bound_index";
inline constexpr std::string_view bound_variable = "bound_variable";
inline constexpr std::string_view variable = "variable";
inline constexpr std::string_view index_domain = "index_domain";
inline constexpr std::string_view lower = "lower";
inline constexpr std::string_view upper = "upper";
inline constexpr std::string_view upper_exclusive = "upper_exclusive";
inline constexpr std::string_view step = "step";
inline constexpr std::string_view body = "body";
inline constexpr std::string_view integrand = "integrand";
inline constexpr std::string_view target = "target";
inline constexpr std::string_view direction = "direction";
inline constexpr std::string_view order = "order";
inline constexpr std::string_view convergence_status = "convergence_status";

// Iteration and reduction.
inline constexpr std::string_view transform = "transform";
inline constexpr std::string_view reduction = "reduction";
inline constexpr std::string_view reduction_order = "reduction_order";
inline constexpr std::string_view initial_value = "initial_value";
inline constexpr std::string_view input = "input";
inline constexpr std::string_view operation = "operation";
inline constexpr std::string_view initializer = "initializer";
inline constexpr std::string_view loop_variable = "loop_variable";
inline constexpr std::string_view contribution = "contribution";
inline constexpr std::string_view composition_id = "composition_id";

// Typing and shape details read by the e-graph and by pattern matching.
inline constexpr std::string_view numeric_domain = "numeric_domain";
inline constexpr std::string_view named_dimensions = "named_dimensions";

}  // namespace member

// Fixed string values that some members take.
namespace word {

// Values of a Compare node's "comparison".
inline constexpr std::string_view Equal = "Equal";
inline constexpr std::string_view NotEqual = "NotEqual";
inline constexpr std::string_view LessThan = "LessThan";
inline constexpr std::string_view LessEqual = "LessEqual";
inline constexpr std::string_view GreaterThan = "GreaterThan";
inline constexpr std::string_view GreaterEqual = "GreaterEqual";

// A parsed limit's "direction" and the direction of its infinite target.
inline constexpr std::string_view two_sided = "TWO_SIDED";
inline constexpr std::string_view positive = "POSITIVE";
// The direction of a negative infinity, and of a limit taken from below (a
// limit directed POSITIVE is taken from above).
inline constexpr std::string_view negative = "NEGATIVE";
// A parsed infinite series' "convergence_status".
inline constexpr std::string_view unresolved = "UNRESOLVED";
// A TransformReduce's "reduction_order".
inline constexpr std::string_view left_to_right = "left_to_right";
// The Constant value the TeX parser writes for pi.
inline constexpr std::string_view pi = "pi";

}  // namespace word

}  // namespace quorlin::ir
