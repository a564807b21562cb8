// Operation names, member names and fixed member values of the expression IR
// that the TeX parser writes. Kept together so the parser spells every IR word
// in one place.
#pragma once

namespace quorlin::surface::ir {

// Operations.
inline constexpr char kConstant[] = "Constant";
inline constexpr char kFreeVariable[] = "FreeVariable";
inline constexpr char kBoundVariable[] = "BoundVariable";
// For x_i, "name" holds x and "indices" is a list holding the bound variable i.
inline constexpr char kIndexedValue[] = "IndexedValue";
inline constexpr char kFunctionCall[] = "FunctionCall";
inline constexpr char kNegate[] = "Negate";
inline constexpr char kAdd[] = "Add";
inline constexpr char kSubtract[] = "Subtract";
inline constexpr char kMultiply[] = "Multiply";
inline constexpr char kDivide[] = "Divide";
inline constexpr char kPower[] = "Power";
inline constexpr char kFiniteSum[] = "FiniteSum";
inline constexpr char kInfiniteSeries[] = "InfiniteSeries";
inline constexpr char kFiniteProduct[] = "FiniteProduct";
inline constexpr char kInfiniteProduct[] = "InfiniteProduct";
inline constexpr char kDefiniteIntegral[] = "DefiniteIntegral";
inline constexpr char kLimit[] = "Limit";
inline constexpr char kDerivative[] = "Derivative";
inline constexpr char kInfinity[] = "Infinity";

// Members.
inline constexpr char kOp[] = "op";
inline constexpr char kArgs[] = "args";
inline constexpr char kValue[] = "value";
inline constexpr char kName[] = "name";
inline constexpr char kIndices[] = "indices";
inline constexpr char kBoundIndex[] = "bound_index";
// Finite sums and products nest their bounds in this object; the infinite forms keep "lower"
// directly on the node.
inline constexpr char kIndexDomain[] = "index_domain";
inline constexpr char kLower[] = "lower";
inline constexpr char kUpper[] = "upper";
// One past the last index: an upper bound written n-1 is stored as n, while 5 becomes Add of 5 and
// 1, not folded to 6.
inline constexpr char kUpperExclusive[] = "upper_exclusive";
inline constexpr char kBody[] = "body";
inline constexpr char kConvergenceStatus[] = "convergence_status";
// The suffix keeps this member apart from kBoundVariable, the operation, in the same namespace.
inline constexpr char kBoundVariableMember[] = "bound_variable";
inline constexpr char kTarget[] = "target";
// Used by two operations: on Limit it is the side of approach, on Infinity the sign.
inline constexpr char kDirection[] = "direction";
// A derivative stores the integer 1 here, not a Constant node.
inline constexpr char kOrder[] = "order";

// Fixed member values.
inline constexpr char kPi[] = "pi";
// The convergence status given to each infinite sum or product, as parsing does not test
// convergence.
inline constexpr char kUnresolved[] = "UNRESOLVED";
// Written for limits whatever the target, even positive infinity.
inline constexpr char kTwoSided[] = "TWO_SIDED";
inline constexpr char kPositive[] = "POSITIVE";

}  // namespace quorlin::surface::ir
