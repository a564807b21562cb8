// Numeric types of executed values through LEGACY_NUMERIC_TYPES kernel
// requests: type records, promotion, value inference, call results and
// summaries.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "json/text.h"
#include "kernel_harness.h"

namespace {

using quorlin::testing::expect_kernel;
using quorlin::testing::KernelCase;
using quorlin::testing::refused;
using quorlin::testing::run_kernel;

// Fixes the kernel and the operation for the table-driven tests, so each case's first text holds
// just the members that follow them, starting at "action". The cases pair that text with either
// the exact JSON result or a refusal code. The builders below assemble the expected JSON as plain
// text, and the pair test also asks the kernel itself for records to use as operands and
// expectations.
void expect_numeric(const KernelCase& c) { expect_kernel("F", "LEGACY_NUMERIC_TYPES", c); }

// What a dtype's record states besides container, shape, dimensions and provenance.
struct Dtype {
  // Initialized by position, and all seven members share one type, so two swapped values would
  // still compile. bits and sign hold raw JSON text such as 8, true or null, which record() pastes
  // without quotes; the other members are pasted inside quotes. sign becomes the "signed" member
  // and domain becomes "mathematical_domain".
  std::string_view dtype, kind, bits, sign, domain, overflow, underflow;
};

// A bool has width 1 but null signedness, which is different from the false that an unsigned
// integer reports.
constexpr Dtype kBool = {"bool", "bool", "1", "null", "Boolean", "NOT_APPLICABLE", "NOT_APPLICABLE"};
constexpr Dtype kInt8 = {"int8", "integer", "8", "true", "Integer", "MODULAR_WRAP", "NOT_APPLICABLE"};
constexpr Dtype kInt16 = {"int16", "integer", "16", "true", "Integer", "MODULAR_WRAP", "NOT_APPLICABLE"};
constexpr Dtype kInt32 = {"int32", "integer", "32", "true", "Integer", "MODULAR_WRAP", "NOT_APPLICABLE"};
constexpr Dtype kInt64 = {"int64", "integer", "64", "true", "Integer", "MODULAR_WRAP", "NOT_APPLICABLE"};
// Unsigned integers differ from the signed ones in two places: signed is false and the domain is
// Natural instead of Integer.
constexpr Dtype kUint16 = {"uint16", "integer", "16", "false", "Natural", "MODULAR_WRAP", "NOT_APPLICABLE"};
constexpr Dtype kFloat16 = {"float16", "float", "16", "true", "Real", "IEEE_INFINITY", "GRADUAL_SUBNORMAL"};
constexpr Dtype kFloat32 = {"float32", "float", "32", "true", "Real", "IEEE_INFINITY", "GRADUAL_SUBNORMAL"};
constexpr Dtype kFloat64 = {"float64", "float", "64", "true", "Real", "IEEE_INFINITY", "GRADUAL_SUBNORMAL"};
// The width of a complex type counts both components, so complex64 is two 32-bit floats and
// python.complex reports 128.
constexpr Dtype kComplex64 = {"complex64", "complex", "64", "true", "Complex", "IEEE_INFINITY", "GRADUAL_SUBNORMAL"};
// A Python int has no fixed width, so bits is null and overflow is UNBOUNDED_INTEGER where the
// sized integers wrap.
constexpr Dtype kPythonInt = {"python.int", "integer", "null", "true", "Integer", "UNBOUNDED_INTEGER", "NOT_APPLICABLE"};
// Every value but the name equals that of float64. The name still matters, because promotion
// treats "python." dtypes as scalars that can give way to an array's dtype.
constexpr Dtype kPythonFloat = {"python.float", "float", "64", "true", "Real", "IEEE_INFINITY", "GRADUAL_SUBNORMAL"};
constexpr Dtype kPythonComplex = {"python.complex", "complex", "128", "true", "Complex", "IEEE_INFINITY",
                                  "GRADUAL_SUBNORMAL"};
// Unknown is a full record like the others, with null width and signedness, so an unresolved
// answer still carries a "type" of the usual form.
constexpr Dtype kUnknown = {"unknown", "unknown", "null", "null", "Unknown", "UNRESOLVED", "UNRESOLVED"};

// Builds the whole type record with its members in alphabetical order and no spaces, the form used
// by all expected objects here. shape and dimensions are raw JSON, so a text value has to bring
// its own quotes, as in "\"n\"". The parameters take shape before dimensions although the output
// has dimensions first; both are string views, so a mix-up would compile.
std::string record(const Dtype& d, std::string_view container, std::string_view provenance,
                   std::string_view shape = "null", std::string_view dimensions = "null") {
  return R"({"bits":)" + std::string(d.bits) + R"(,"container":")" + std::string(container) +
         R"(","dimensions":)" + std::string(dimensions) + R"(,"dtype":")" + std::string(d.dtype) + R"(","kind":")" +
         std::string(d.kind) + R"(","mathematical_domain":")" + std::string(d.domain) + R"(","overflow":")" +
         std::string(d.overflow) + R"(","provenance":")" + std::string(provenance) + R"(","shape":)" +
         std::string(shape) + R"(,"signed":)" + std::string(d.sign) + R"(,"underflow":")" + std::string(d.underflow) +
         "\"}";
}

// type must already be finished JSON, normally from record(), since it is pasted in without quotes
// or escaping.
std::string resolved(std::string_view rule, const std::string& type) {
  return R"({"rule":")" + std::string(rule) + R"(","status":"RESOLVED","type":)" + type + "}";
}

// left and right are the bare dtype names quoted in the message, with "unknown" standing in for a
// missing or unusable one. The same PROMOTION_UNRESOLVED text appears twice, as the code and as
// the provenance of the unknown record.
std::string unresolved_promotion(std::string_view left, std::string_view right) {
  return R"({"code":"PROMOTION_UNRESOLVED","message":"no rule for )" + std::string(left) + " and " +
         std::string(right) + R"(","status":"UNRESOLVED","type":)" +
         record(kUnknown, "python.scalar", "PROMOTION_UNRESOLVED") + "}";
}

// Operand records as callers write them.
constexpr std::string_view kInt32Array =
    R"({"dtype":"int32","kind":"integer","bits":32,"signed":true,"container":"numpy.ndarray","shape":[2,3]})";
// Has the same [2,3] shape as the int32 array, so promoting the two leaves container and shape
// unchanged and the dtype alone shows which rule was used.
constexpr std::string_view kFloat64Array =
    R"({"dtype":"float64","kind":"float","bits":64,"signed":true,"container":"numpy.ndarray","shape":[2,3]})";
// Has no container or shape. Promoted with a Python float it therefore yields python.scalar and a
// null shape, although float32 is a sized dtype.
constexpr std::string_view kFloat32Record = R"({"dtype":"float32","kind":"float","bits":32,"signed":true})";
// bits is null here, as in the record the kernel gives for python.int, so promotion has to cope
// with an operand that has no width.
constexpr std::string_view kPythonIntScalar =
    R"({"dtype":"python.int","kind":"integer","bits":null,"signed":true,"container":"python.scalar"})";
constexpr std::string_view kPythonFloatScalar =
    R"({"dtype":"python.float","kind":"float","bits":64,"signed":true,"container":"python.scalar"})";

// Returns two bare members without braces, to be appended after an "action" member and its comma.
// The operand texts are pasted as they are, so malformed operands can be passed as well.
std::string operands(std::string_view left, std::string_view right) {
  return R"("left":)" + std::string(left) + R"(,"right":)" + std::string(right);
}

// Shows the order of name lookup. "double" is an alias for float64 and "np.int8" loses its prefix,
// yet "np.double" is unknown: the alias is not tried again once the prefix is gone. Plain "int"
// and "complex" mean the Python types, while "double" and "single" mean float64 and float32. Where
// the request leaves them out, container is python.scalar and provenance is "declared".
TEST(NumericTypes, DeclaredDtypesAreCanonicalizedBeforeLookup) {
  const KernelCase cases[] = {
      {R"("action":"EXECUTION_TYPE","dtype":"numpy.float32","container":"numpy.ndarray","shape":[3],"dimensions":null,"provenance":"declared")",
       record(kFloat32, "numpy.ndarray", "declared", "[3]"), ""},
      {R"("action":"EXECUTION_TYPE","dtype":"uint16")", record(kUint16, "python.scalar", "declared"), ""},
      {R"("action":"EXECUTION_TYPE","dtype":"int")", record(kPythonInt, "python.scalar", "declared"), ""},
      {R"("action":"EXECUTION_TYPE","dtype":"double")", record(kFloat64, "python.scalar", "declared"), ""},
      {R"("action":"EXECUTION_TYPE","dtype":"single")", record(kFloat32, "python.scalar", "declared"), ""},
      {R"("action":"EXECUTION_TYPE","dtype":"complex")", record(kPythonComplex, "python.scalar", "declared"), ""},
      {R"("action":"EXECUTION_TYPE","dtype":"numpy.bool_")", record(kBool, "python.scalar", "declared"), ""},
      {R"("action":"EXECUTION_TYPE","dtype":"np.int8")", record(kInt8, "python.scalar", "declared"), ""},
      {R"("action":"EXECUTION_TYPE","dtype":"bool")", record(kBool, "python.scalar", "declared"), ""},
      // Aliases apply to the given text only, names are case-sensitive, and
      // an unknown name is not echoed back.
      {R"("action":"EXECUTION_TYPE","dtype":"np.double")", record(kUnknown, "python.scalar", "declared"), ""},
      {R"("action":"EXECUTION_TYPE","dtype":"Float32")", record(kUnknown, "python.scalar", "declared"), ""},
      {R"("action":"EXECUTION_TYPE","dtype":"np.")", record(kUnknown, "python.scalar", "declared"), ""},
      {R"("action":"EXECUTION_TYPE")", record(kUnknown, "python.scalar", "declared"), ""},
      // Members of other kinds take their defaults; shape and dimensions are kept as given.
      {R"("action":"EXECUTION_TYPE","dtype":32,"container":["x"],"provenance":null,"shape":"n","dimensions":{"x":1})",
       record(kUnknown, "python.scalar", "declared", "\"n\"", R"({"x":1})"), ""},
      {R"("action":"EXECUTION_TYPE","dtype":"int8","container":"my.container","provenance":"from a stub")",
       record(kInt8, "my.container", "from a stub"), ""},
  };
  for (const KernelCase& c : cases) expect_numeric(c);
}

// Applies when both operands are Python scalars. The higher of int, float and complex wins, and
// the result stays a Python type: python.int with python.float gives python.float.
constexpr std::string_view kTower = "PYTHON_NUMERIC_TOWER";
// The array's dtype wins over a Python scalar whose kind is no higher than its own. python.int is
// weak against every sized dtype, even bool; python.float against floats and complexes;
// python.complex against complexes alone. The scalar's value is not part of the request, so the
// rule name carries the condition that it must fit.
constexpr std::string_view kWeak = "WEAK_PYTHON_SCALAR_REQUIRES_REPRESENTABILITY";
// The Python scalar is of a higher kind than the array, so the kind changes. python.float lifts
// bool and integers of every width to float64, even int8. python.complex gives complex128 for
// 64-bit integers and float64, and complex64 for bool and the narrower types.
constexpr std::string_view kKind = "PYTHON_SCALAR_KIND_WIDENING";
// Bool adopts the other operand's sized dtype unchanged. This rule is reported ahead of the
// integer, float and complex ones, so bool with float32 is BOOL_PROMOTION and not FLOAT_WIDENING.
constexpr std::string_view kBoolRule = "BOOL_PROMOTION";
// The result is complex128 if either side is complex128, float64 or a 64-bit integer, and
// complex64 otherwise. So int32 with complex64 stays complex64, while int64 with complex64 becomes
// complex128.
constexpr std::string_view kComplex = "COMPLEX_WIDENING";
// The float takes the larger of the two widths, with 16 as the smallest: int16 with float16 stays
// float16, int32 with float16 gives float32, and int64 with float32 gives float64.
constexpr std::string_view kFloat = "FLOAT_WIDENING";
// Both integers have the same signedness, so the wider one already holds every value of the other.
constexpr std::string_view kInteger = "INTEGER_WIDENING";
// A signed type needs more bits than the unsigned one to hold its values, so the width is the
// larger of the signed width and twice the unsigned width. int8 with uint8 gives max(8, 16),
// int16; int32 with uint8 gives max(32, 16), int32.
constexpr std::string_view kSafe = "SIGNED_UNSIGNED_SAFE_WIDENING";
// For uint64 the doubled width would be 128, beyond the integer dtypes in the table, so every
// signed partner, even int8, ends in float64.
constexpr std::string_view kNoSupertype = "SIGNED_UNSIGNED_NO_INTEGER_SUPERTYPE";

// One row of the promotion table: two operand dtypes, the dtype they promote to and the name of
// the rule that decided it. All four are string views filled by position, so the order in a row
// matters.
struct PromotionPair {
  std::string_view a;
  std::string_view b;
  std::string_view dtype;
  std::string_view rule;
};

// The declared record of a dtype: Python scalars as scalars, the others as arrays.
std::string declared_record(std::string_view dtype) {
  // The prefix alone separates Python scalars from array dtypes. The pair test applies the same
  // check again when it works out the expected container.
  const bool scalar = dtype.starts_with("python.");
  // The request is written out in full, with braces, kernel and operation, because it goes
  // straight to run_kernel and not through expect_numeric.
  const std::string request = R"({"kernel":"F","operation":"LEGACY_NUMERIC_TYPES","action":"EXECUTION_TYPE","dtype":")" +
                              std::string(dtype) + R"(","container":")" +
                              (scalar ? "python.scalar" : "numpy.ndarray") + R"(","shape":)" +
                              (scalar ? "null" : "[2]") + "}";
  // Takes the record out of the response as compact JSON, ready to be pasted in as an operand. It
  // needs an answer that has a "result" member, which an EXECUTION_TYPE request gives even for an
  // unknown dtype name.
  const quorlin::json::Value response = quorlin::json::parse(run_kernel(request.c_str()).response);
  return quorlin::json::to_compact(*response.get("result"));
}

// Every pair of table dtypes, in both orders: the same promoted type and rule
// either way, the array's container and shape kept whichever side it is on.
TEST(NumericTypes, EveryPairOfTableDtypesPromotesTheSameInBothOrders) {
  // Holds each unordered pair once, the dtype that comes later in the list on the right, and each
  // dtype with itself: 17 dtypes give 17 * 18 / 2 = 153 rows. The loop adds the reversed order. A
  // new dtype needs a row against every existing one and one against itself, since nothing here
  // notices a missing pair.
  const PromotionPair pairs[] = {
      {"bool", "bool", "bool", kBoolRule},
      {"bool", "int8", "int8", kBoolRule},
      {"bool", "int16", "int16", kBoolRule},
      {"bool", "int32", "int32", kBoolRule},
      {"bool", "int64", "int64", kBoolRule},
      {"bool", "uint8", "uint8", kBoolRule},
      {"bool", "uint16", "uint16", kBoolRule},
      {"bool", "uint32", "uint32", kBoolRule},
      {"bool", "uint64", "uint64", kBoolRule},
      {"bool", "float16", "float16", kBoolRule},
      {"bool", "float32", "float32", kBoolRule},
      {"bool", "float64", "float64", kBoolRule},
      {"bool", "complex64", "complex64", kBoolRule},
      {"bool", "complex128", "complex128", kBoolRule},
      {"bool", "python.int", "bool", kWeak},
      {"bool", "python.float", "float64", kKind},
      {"bool", "python.complex", "complex64", kKind},
      {"int8", "int8", "int8", kInteger},
      {"int8", "int16", "int16", kInteger},
      {"int8", "int32", "int32", kInteger},
      {"int8", "int64", "int64", kInteger},
      {"int8", "uint8", "int16", kSafe},
      {"int8", "uint16", "int32", kSafe},
      {"int8", "uint32", "int64", kSafe},
      {"int8", "uint64", "float64", kNoSupertype},
      {"int8", "float16", "float16", kFloat},
      {"int8", "float32", "float32", kFloat},
      {"int8", "float64", "float64", kFloat},
      {"int8", "complex64", "complex64", kComplex},
      {"int8", "complex128", "complex128", kComplex},
      {"int8", "python.int", "int8", kWeak},
      {"int8", "python.float", "float64", kKind},
      {"int8", "python.complex", "complex64", kKind},
      {"int16", "int16", "int16", kInteger},
      {"int16", "int32", "int32", kInteger},
      {"int16", "int64", "int64", kInteger},
      {"int16", "uint8", "int16", kSafe},
      {"int16", "uint16", "int32", kSafe},
      {"int16", "uint32", "int64", kSafe},
      {"int16", "uint64", "float64", kNoSupertype},
      {"int16", "float16", "float16", kFloat},
      {"int16", "float32", "float32", kFloat},
      {"int16", "float64", "float64", kFloat},
      {"int16", "complex64", "complex64", kComplex},
      {"int16", "complex128", "complex128", kComplex},
      {"int16", "python.int", "int16", kWeak},
      {"int16", "python.float", "float64", kKind},
      {"int16", "python.complex", "complex64", kKind},
      {"int32", "int32", "int32", kInteger},
      {"int32", "int64", "int64", kInteger},
      {"int32", "uint8", "int32", kSafe},
      {"int32", "uint16", "int32", kSafe},
      {"int32", "uint32", "int64", kSafe},
      {"int32", "uint64", "float64", kNoSupertype},
      {"int32", "float16", "float32", kFloat},
      {"int32", "float32", "float32", kFloat},
      {"int32", "float64", "float64", kFloat},
      {"int32", "complex64", "complex64", kComplex},
      {"int32", "complex128", "complex128", kComplex},
      {"int32", "python.int", "int32", kWeak},
      {"int32", "python.float", "float64", kKind},
      {"int32", "python.complex", "complex64", kKind},
      {"int64", "int64", "int64", kInteger},
      {"int64", "uint8", "int64", kSafe},
      {"int64", "uint16", "int64", kSafe},
      {"int64", "uint32", "int64", kSafe},
      {"int64", "uint64", "float64", kNoSupertype},
      {"int64", "float16", "float64", kFloat},
      {"int64", "float32", "float64", kFloat},
      {"int64", "float64", "float64", kFloat},
      {"int64", "complex64", "complex128", kComplex},
      {"int64", "complex128", "complex128", kComplex},
      {"int64", "python.int", "int64", kWeak},
      {"int64", "python.float", "float64", kKind},
      {"int64", "python.complex", "complex128", kKind},
      {"uint8", "uint8", "uint8", kInteger},
      {"uint8", "uint16", "uint16", kInteger},
      {"uint8", "uint32", "uint32", kInteger},
      {"uint8", "uint64", "uint64", kInteger},
      {"uint8", "float16", "float16", kFloat},
      {"uint8", "float32", "float32", kFloat},
      {"uint8", "float64", "float64", kFloat},
      {"uint8", "complex64", "complex64", kComplex},
      {"uint8", "complex128", "complex128", kComplex},
      {"uint8", "python.int", "uint8", kWeak},
      {"uint8", "python.float", "float64", kKind},
      {"uint8", "python.complex", "complex64", kKind},
      {"uint16", "uint16", "uint16", kInteger},
      {"uint16", "uint32", "uint32", kInteger},
      {"uint16", "uint64", "uint64", kInteger},
      {"uint16", "float16", "float16", kFloat},
      {"uint16", "float32", "float32", kFloat},
      {"uint16", "float64", "float64", kFloat},
      {"uint16", "complex64", "complex64", kComplex},
      {"uint16", "complex128", "complex128", kComplex},
      {"uint16", "python.int", "uint16", kWeak},
      {"uint16", "python.float", "float64", kKind},
      {"uint16", "python.complex", "complex64", kKind},
      {"uint32", "uint32", "uint32", kInteger},
      {"uint32", "uint64", "uint64", kInteger},
      {"uint32", "float16", "float32", kFloat},
      {"uint32", "float32", "float32", kFloat},
      {"uint32", "float64", "float64", kFloat},
      {"uint32", "complex64", "complex64", kComplex},
      {"uint32", "complex128", "complex128", kComplex},
      {"uint32", "python.int", "uint32", kWeak},
      {"uint32", "python.float", "float64", kKind},
      {"uint32", "python.complex", "complex64", kKind},
      {"uint64", "uint64", "uint64", kInteger},
      {"uint64", "float16", "float64", kFloat},
      {"uint64", "float32", "float64", kFloat},
      {"uint64", "float64", "float64", kFloat},
      {"uint64", "complex64", "complex128", kComplex},
      {"uint64", "complex128", "complex128", kComplex},
      {"uint64", "python.int", "uint64", kWeak},
      {"uint64", "python.float", "float64", kKind},
      {"uint64", "python.complex", "complex128", kKind},
      {"float16", "float16", "float16", kFloat},
      {"float16", "float32", "float32", kFloat},
      {"float16", "float64", "float64", kFloat},
      {"float16", "complex64", "complex64", kComplex},
      {"float16", "complex128", "complex128", kComplex},
      {"float16", "python.int", "float16", kWeak},
      {"float16", "python.float", "float16", kWeak},
      {"float16", "python.complex", "complex64", kKind},
      {"float32", "float32", "float32", kFloat},
      {"float32", "float64", "float64", kFloat},
      {"float32", "complex64", "complex64", kComplex},
      {"float32", "complex128", "complex128", kComplex},
      {"float32", "python.int", "float32", kWeak},
      {"float32", "python.float", "float32", kWeak},
      {"float32", "python.complex", "complex64", kKind},
      {"float64", "float64", "float64", kFloat},
      {"float64", "complex64", "complex128", kComplex},
      {"float64", "complex128", "complex128", kComplex},
      {"float64", "python.int", "float64", kWeak},
      {"float64", "python.float", "float64", kWeak},
      {"float64", "python.complex", "complex128", kKind},
      {"complex64", "complex64", "complex64", kComplex},
      {"complex64", "complex128", "complex128", kComplex},
      {"complex64", "python.int", "complex64", kWeak},
      {"complex64", "python.float", "complex64", kWeak},
      {"complex64", "python.complex", "complex64", kWeak},
      {"complex128", "complex128", "complex128", kComplex},
      {"complex128", "python.int", "complex128", kWeak},
      {"complex128", "python.float", "complex128", kWeak},
      {"complex128", "python.complex", "complex128", kWeak},
      {"python.int", "python.int", "python.int", kTower},
      {"python.int", "python.float", "python.float", kTower},
      {"python.int", "python.complex", "python.complex", kTower},
      {"python.float", "python.float", "python.float", kTower},
      {"python.float", "python.complex", "python.complex", kTower},
      {"python.complex", "python.complex", "python.complex", kTower},
  };
  for (const PromotionPair& pair : pairs) {
    const std::string a = declared_record(pair.a);
    const std::string b = declared_record(pair.b);
    // One array operand is enough to make the result an array of shape [2]. Just the pairs of two
    // Python scalars expect python.scalar and a null shape.
    const bool any_array = !pair.a.starts_with("python.") || !pair.b.starts_with("python.");
    // The operands are complete records with width, kind and signedness, so the rules see the same
    // data as for a type that the kernel itself declared.
    const std::string request = R"("action":"PROMOTE",)" + operands(a, b);
    const std::string reversed = R"("action":"PROMOTE",)" + operands(b, a);
    // The expected record is the kernel's own EXECUTION_TYPE answer for the promoted dtype, with
    // the provenance set to "promotion rule". The loop therefore tests the chosen dtype, the rule,
    // the container and the shape. What a record says about width, domain or overflow is pinned by
    // the tests that compare with record().
    const std::string type_request = R"({"kernel":"F","operation":"LEGACY_NUMERIC_TYPES","action":"EXECUTION_TYPE","dtype":")" +
                                     std::string(pair.dtype) + R"(","container":")" +
                                     (any_array ? "numpy.ndarray" : "python.scalar") + R"(","shape":)" +
                                     (any_array ? "[2]" : "null") + R"(,"provenance":"promotion rule"})";
    const quorlin::json::Value type = quorlin::json::parse(run_kernel(type_request.c_str()).response);
    const std::string expected = resolved(pair.rule, quorlin::json::to_compact(*type.get("result")));
    // For int32 with python.float, both orders must give float64 in a numpy.ndarray of shape [2]
    // under PYTHON_SCALAR_KIND_WIDENING. One expected text serves both requests, so any dependence
    // on operand order fails one of them.
    expect_numeric({request, expected, ""});
    expect_numeric({reversed, expected, ""});
  }
}

// The pairs of kinds show the precedence: two Python scalars, then one Python scalar, then bool,
// complex, float and last integers. An operand whose dtype is "unknown" or missing stays
// unresolved even when its kind is float, so a kind alone does not make an operand usable.
TEST(NumericTypes, PromotionRulesApplyInOrder) {
  // Holds just the container name; the [2,3] shape is passed to record() separately.
  const std::string array23 = "numpy.ndarray";
  // Made-up dtype names such as "f" or "a" show that the sized rules work from kind, bits and
  // signed. With "signed":"yes" against an absent value, neither side is signed by a JSON true, so
  // they count as alike and max(16, 8) gives uint16. For unsigned 8 bits against int64 the safe
  // width is max(64, 2 * 8) = 64; for unsigned 128 bits it would be 256, hence float64.
  const KernelCase cases[] = {
      // Records as callers write them: the left container and shape win unless scalar or null.
      {R"("action":"PROMOTE",)" + operands(kInt32Array, kPythonFloatScalar),
       resolved(kKind, record(kFloat64, array23, "promotion rule", "[2,3]")), ""},
      {R"("action":"PROMOTE",)" + operands(kPythonFloatScalar, kInt32Array),
       resolved(kKind, record(kFloat64, array23, "promotion rule", "[2,3]")), ""},
      {R"("action":"PROMOTE",)" + operands(kPythonIntScalar, kPythonFloatScalar),
       resolved(kTower, record(kPythonFloat, "python.scalar", "promotion rule")), ""},
      {R"("action":"PROMOTE",)" + operands(kPythonFloatScalar, kFloat32Record),
       resolved(kWeak, record(kFloat32, "python.scalar", "promotion rule")), ""},
      // Any "python." dtype is a Python scalar; unlisted ones rank lowest and
      // equal levels keep the left operand.
      {R"("action":"PROMOTE",)" + operands(R"({"dtype":"python.decimal"})", R"({"dtype":"python.fraction"})"),
       resolved(kTower, record(kUnknown, "python.scalar", "promotion rule")), ""},
      {R"("action":"PROMOTE",)" + operands(R"({"dtype":"python.decimal"})", kPythonIntScalar),
       resolved(kTower, record(kPythonInt, "python.scalar", "promotion rule")), ""},
      // The library prefix of an operand's dtype is resolved in the result.
      {R"("action":"PROMOTE",)" + operands(R"({"dtype":"numpy.int32","kind":"integer","bits":32,"signed":true})",
                                          R"({"dtype":"bool"})"),
       resolved(kBoolRule, record(kInt32, "python.scalar", "promotion rule")), ""},
      // Bool promotion looks at the dtype text, not the kind.
      {R"("action":"PROMOTE",)" + operands(R"({"dtype":"bool_","kind":"bool","bits":1})", kFloat32Record),
       resolved(kFloat, record(kFloat32, "python.scalar", "promotion rule")), ""},
      // Widths that are missing, fractional or negative read as 0.
      {R"("action":"PROMOTE",)" + operands(R"({"dtype":"f","kind":"float"})", R"({"dtype":"g","kind":"float"})"),
       resolved(kFloat, record(kFloat16, "python.scalar", "promotion rule")), ""},
      {R"("action":"PROMOTE",)" + operands(R"({"dtype":"f","kind":"float","bits":64.0})",
                                          R"({"dtype":"g","kind":"float","bits":-64})"),
       resolved(kFloat, record(kFloat16, "python.scalar", "promotion rule")), ""},
      {R"("action":"PROMOTE",)" + operands(R"({"dtype":"c","kind":"complex","bits":64})",
                                          R"({"dtype":"i","kind":"integer","bits":32})"),
       resolved(kComplex, record(kComplex64, "python.scalar", "promotion rule")), ""},
      // Integers of one signedness widen; without widths the name is not in the table.
      {R"("action":"PROMOTE",)" + operands(R"({"dtype":"a","kind":"integer"})", R"({"dtype":"b","kind":"integer"})"),
       resolved(kInteger, record(kUnknown, "python.scalar", "promotion rule")), ""},
      {R"("action":"PROMOTE",)" + operands(R"({"dtype":"a","kind":"integer","bits":16,"signed":"yes"})",
                                          R"({"dtype":"b","kind":"integer","bits":8})"),
       resolved(kInteger, record(kUint16, "python.scalar", "promotion rule")), ""},
      // Absent against false signedness: the right operand counts as signed.
      {R"("action":"PROMOTE",)" + operands(R"({"dtype":"u","kind":"integer","bits":8,"signed":false})",
                                          R"({"dtype":"int64","kind":"integer","bits":64})"),
       resolved(kSafe, record(kInt64, "python.scalar", "promotion rule")), ""},
      {R"("action":"PROMOTE",)" + operands(R"({"dtype":"u","kind":"integer","bits":128,"signed":false})",
                                          R"({"dtype":"int64","kind":"integer","bits":64,"signed":true})"),
       resolved(kNoSupertype, record(kFloat64, "python.scalar", "promotion rule")), ""},
      // No rule, unknown or missing dtypes: unresolved, never an error.
      {R"("action":"PROMOTE",)" + operands(R"({"kind":"float"})", kFloat32Record),
       unresolved_promotion("unknown", "float32"), ""},
      {R"("action":"PROMOTE","left":null,"right":7)", unresolved_promotion("unknown", "unknown"), ""},
      {R"("action":"PROMOTE",)" + operands(R"({"dtype":"s","kind":"string"})", R"({"dtype":"t","kind":"string"})"),
       unresolved_promotion("s", "t"), ""},
      {R"("action":"PROMOTE",)" + operands(R"({"dtype":"unknown","kind":"float"})", kFloat32Record),
       unresolved_promotion("unknown", "float32"), ""},
  };
  for (const KernelCase& c : cases) expect_numeric(c);
}

// Presence is what counts, not content: a null left operand passes, and the refusal then names the
// missing right one. Left is checked first, so a request with neither names the left. A null
// profile is likewise accepted and inferred as unknown. Action names are case-sensitive; a textual
// one is repeated in the refusal, while an action that is an array leaves nothing after the colon.
TEST(NumericTypes, OperandsAndProfilesMustBePresent) {
  const KernelCase cases[] = {
      {R"("action":"PROMOTE")", "", refused("LEFT_TYPE_REQUIRED")},
      {R"("action":"PROMOTE","right":{})", "", refused("LEFT_TYPE_REQUIRED")},
      {R"("action":"PROMOTE","left":{})", "", refused("RIGHT_TYPE_REQUIRED")},
      {R"("action":"BINARY_RESULT","left":null)", "", refused("RIGHT_TYPE_REQUIRED")},
      {R"("action":"BINARY_RESULT","right":null)", "", refused("LEFT_TYPE_REQUIRED")},
      {R"("action":"INFER_VALUE")", "", refused("VALUE_PROFILE_REQUIRED")},
      {R"("action":"INFER_VALUE","profile":null)", record(kUnknown, "python.scalar", "runtime value inference"), ""},
      {R"("action":"promote","left":{},"right":{})", "", refused("UNSUPPORTED_LEGACY_NUMERIC_TYPES_ACTION:promote")},
      {"", "", refused("UNSUPPORTED_LEGACY_NUMERIC_TYPES_ACTION:")},
      {R"("action":["PROMOTE"])", "", refused("UNSUPPORTED_LEGACY_NUMERIC_TYPES_ACTION:")},
      {R"("action":"CAST")", "", refused("UNSUPPORTED_LEGACY_NUMERIC_TYPES_ACTION:CAST")},
  };
  for (const KernelCase& c : cases) expect_numeric(c);
}

// promoted is the common operand type and type is the result of the operation. They differ just
// where true division turns integers into a float. Both are finished JSON of the same C++ type, so
// their order at the call needs care.
std::string with_promotion_type(std::string_view rule, const std::string& promoted, const std::string& type) {
  return R"({"promotion_type":)" + promoted + R"(,"rule":")" + std::string(rule) + R"(","status":"RESOLVED","type":)" +
         type + "}";
}

// The operator must be exactly "Div": with "Divide" or no operator at all the promoted type is
// also the result. int32 by int32 gives float64 and keeps the shape, while two Python ints give
// python.float and stay scalar. If promotion already gives a float, the record is left alone and
// keeps the provenance "promotion rule" instead of "true division".
TEST(NumericTypes, TrueDivisionOfIntegersGivesAFloat) {
  const std::string int32 = record(kInt32, "numpy.ndarray", "promotion rule", "[2,3]");
  const std::string python_int = record(kPythonInt, "python.scalar", "promotion rule");
  // When no rule fits, the division step adds nothing: this same unknown record is expected as
  // both the promotion type and the result type.
  const std::string unknown = record(kUnknown, "python.scalar", "PROMOTION_UNRESOLVED");
  const KernelCase cases[] = {
      {R"("action":"BINARY_RESULT","operator":"Div",)" + operands(kInt32Array, kInt32Array),
       with_promotion_type(kInteger, int32, record(kFloat64, "numpy.ndarray", "true division", "[2,3]")), ""},
      {R"("action":"BINARY_RESULT","operator":"Div",)" + operands(kPythonIntScalar, kPythonIntScalar),
       with_promotion_type(kTower, python_int, record(kPythonFloat, "python.scalar", "true division")), ""},
      {R"("action":"BINARY_RESULT","operator":"Divide",)" + operands(kInt32Array, kInt32Array),
       with_promotion_type(kInteger, int32, int32), ""},
      {R"("action":"BINARY_RESULT",)" + operands(kInt32Array, kInt32Array), with_promotion_type(kInteger, int32, int32),
       ""},
      {R"("action":"BINARY_RESULT","operator":"Div",)" + operands(kFloat64Array, kInt32Array),
       with_promotion_type(kFloat, record(kFloat64, "numpy.ndarray", "promotion rule", "[2,3]"),
                           record(kFloat64, "numpy.ndarray", "promotion rule", "[2,3]")),
       ""},
      {R"("action":"BINARY_RESULT","operator":"Div","left":{},"right":{})",
       R"({"code":"PROMOTION_UNRESOLVED","message":"no rule for unknown and unknown","promotion_type":)" + unknown +
           R"(,"status":"UNRESOLVED","type":)" + unknown + "}",
       ""},
  };
  for (const KernelCase& c : cases) expect_numeric(c);
}

// Complex is preferred to float, float to integer, and bool to integer. The last order matters
// because a Python bool is also an int, so both flags can be true for the same values. A flag
// counts just when it is JSON true; 1 and "true" do not. Container and shape are taken from the
// profile, a container that is not text falls back to python.scalar, and a profile that is an
// array gives unknown.
TEST(NumericTypes, ValuesAreInferredFromTheFirstTrueFlag) {
  const KernelCase cases[] = {
      {R"("action":"INFER_VALUE","profile":{"has_float":true,"all_int":true})",
       record(kPythonFloat, "python.scalar", "runtime value inference"), ""},
      {R"("action":"INFER_VALUE","profile":{"has_complex":true,"has_float":true,"container":"numpy.ndarray","shape":[4]})",
       record(kPythonComplex, "numpy.ndarray", "runtime value inference", "[4]"), ""},
      {R"("action":"INFER_VALUE","profile":{"all_bool":true,"all_int":true,"container":7})",
       record(kBool, "python.scalar", "runtime value inference"), ""},
      {R"("action":"INFER_VALUE","profile":{"all_int":true,"has_float":false})",
       record(kPythonInt, "python.scalar", "runtime value inference"), ""},
      {R"("action":"INFER_VALUE","profile":{"all_bool":1,"has_float":"true"})",
       record(kUnknown, "python.scalar", "runtime value inference"), ""},
      {R"("action":"INFER_VALUE","profile":{})", record(kUnknown, "python.scalar", "runtime value inference"), ""},
      {R"("action":"INFER_VALUE","profile":[true])", record(kUnknown, "python.scalar", "runtime value inference"), ""},
  };
  for (const KernelCase& c : cases) expect_numeric(c);
}

// The dtype is bool in every case and no operands are needed. Vectorizing changes the container
// alone: the shape stays null, since the request does not supply one.
TEST(NumericTypes, BooleanResultsAreVectorizedOnlyOnTrue) {
  const KernelCase cases[] = {
      {R"("action":"BOOLEAN_RESULT","vectorized":true)", record(kBool, "numpy.ndarray", "boolean operation"), ""},
      {R"("action":"BOOLEAN_RESULT","vectorized":"true")", record(kBool, "python.scalar", "boolean operation"), ""},
      {R"("action":"BOOLEAN_RESULT")", record(kBool, "python.scalar", "boolean operation"), ""},
  };
  for (const KernelCase& c : cases) expect_numeric(c);
}

}  // namespace

namespace {

// cast is raw JSON, either an object built by cast() or the word null. Null still writes the
// member, which says that a cast was considered and none took place.
std::string with_cast(const std::string& type, std::string_view cast) {
  return R"({"cast":)" + std::string(cast) + R"(,"status":"RESOLVED","type":)" + type + "}";
}

// exact is a textual rating and not a boolean. explicit is true in every cast expected here,
// including those made by array constructors that are given a dtype.
std::string cast(std::string_view source, std::string_view target, std::string_view exact) {
  return R"({"exact":")" + std::string(exact) + R"(","explicit":true,"source":")" + std::string(source) +
         R"(","target":")" + std::string(target) + "\"}";
}

// For rules that never involve a cast, where the "cast" member is absent altogether and not null.
std::string without_cast(const std::string& type) { return R"({"status":"RESOLVED","type":)" + type + "}"; }

// name is the call's full name if the request has one, otherwise its short name: "x.astype" in one
// case, plain "astype" in another. As with promotion, the code is repeated as the provenance of
// the unknown record.
std::string call_unresolved(std::string_view name) {
  return R"({"code":"CALL_DTYPE_UNRESOLVED","message":"dtype contract unavailable for )" + std::string(name) +
         R"(","status":"UNRESOLVED","type":)" + record(kUnknown, "python.scalar", "CALL_DTYPE_UNRESOLVED") + "}";
}

// The [4] shape differs from the [2,3] of the other arrays, so an expected [4] shows that the
// shape came from this argument.
constexpr std::string_view kInt64Array =
    R"({"dtype":"int64","kind":"integer","bits":64,"signed":true,"container":"numpy.ndarray","shape":[4]})";
// Lacks bits and signed and has an extra "note". A rule that keeps the record must return it with
// those gaps and that extra member; one that rebuilt it from the dtype would not.
constexpr std::string_view kInt16Data = R"({"dtype":"int16","kind":"integer","shape":[5],"note":"kept"})";
// The rating for a cast that cannot be called exact from the dtypes alone: to or from a float,
// from an integer to bool, or from a source of unknown dtype.
constexpr std::string_view kRounding = "ROUNDING_OR_RANGE_CONDITIONS_REQUIRED";
// Given when both source and target are integers, python.int included. int64 to int32 is exact for
// 5 but not for 2 to the power 40, so the range remains a condition.
constexpr std::string_view kInRange = "EXACT_IF_IN_RANGE";

// Ends the action member with a comma, so members must hold at least one member for the request to
// be valid JSON.
std::string call(std::string_view members) { return R"("action":"CALL_RESULT",)" + std::string(members); }

// The short name picks the rule and the full name mainly serves messages, but for creation calls
// it also picks the container: "dask.array.zeros" and "da.ones" give a dask array, "dask.full" a
// numpy one. Creation defaults to float64 if dtype is missing or not text. "where" with a bool
// condition first, even as the receiver, promotes the two operands after it; with two operands and
// no condition it returns the first. "mean" turns int32 into float64 but returns a float32 record
// unchanged.
TEST(NumericTypes, CallResultsFollowTheFirstRuleThatApplies) {
  // One argument list shared by the constructor cases, so their source is int64 with shape [4] and
  // just the target varies.
  const std::string int64_args = R"("args":[)" + std::string(kInt64Array) + "]";
  // The provenance expected of calls such as float32(x) or int(x), as opposed to astype and array
  // constructors, which have their own texts.
  const std::string constructor = "explicit constructor cast";
  // Scalar constructors take container and shape from the first argument and ignore the receiver:
  // int with a float64 receiver and an int64 argument reports int64 as the source. astype is the
  // opposite: it needs a receiver and does not fall back to args. It resolves even without a
  // dtype, with an unknown target. An array constructor without a dtype overwrites container and
  // dimensions in the data's record, so a null argument yields just those two members, while a
  // list or number is unresolved.
  const KernelCase cases[] = {
      // Constructor casts: integral sources convert exactly when in range.
      {call(R"("short":"float32",)" + int64_args),
       with_cast(record(kFloat32, "numpy.ndarray", constructor, "[4]"), cast("int64", "float32", kRounding)), ""},
      {call(R"("short":"int32",)" + int64_args),
       with_cast(record(kInt32, "numpy.ndarray", constructor, "[4]"), cast("int64", "int32", kInRange)), ""},
      {call(R"("short":"int","receiver":{"dtype":"float64"},)" + int64_args),
       with_cast(record(kPythonInt, "numpy.ndarray", constructor, "[4]"), cast("int64", "python.int", kInRange)), ""},
      {call(R"("short":"bool",)" + int64_args),
       with_cast(record(kBool, "numpy.ndarray", constructor, "[4]"), cast("int64", "bool", kRounding)), ""},
      // A float truncated to an integer is not exact merely by being in
      // range; nor is a source of unknown kind.
      {call(R"("short":"int32","args":[)" + std::string(kFloat64Array) + "]"),
       with_cast(record(kInt32, "numpy.ndarray", constructor, "[2,3]"), cast("float64", "int32", kRounding)), ""},
      {call(R"("short":"int64","args":[7])"),
       with_cast(record(kInt64, "python.scalar", constructor), cast("unknown", "int64", kRounding)), ""},
      {call(R"("short":"float64")"), call_unresolved("float64"), ""},
      {call(R"("short":"float64","args":{},"receiver":{"dtype":"int8"})"), call_unresolved("float64"), ""},
      // astype.
      {call(R"("short":"astype","name":"x.astype","dtype":"float32","receiver":)" + std::string(kFloat64Array)),
       with_cast(record(kFloat32, "numpy.ndarray", "explicit astype cast", "[2,3]"),
                 cast("float64", "float32", kRounding)),
       ""},
      {call(R"("short":"astype","receiver":{"dtype":"float64"})"),
       with_cast(record(kUnknown, "python.scalar", "explicit astype cast"), cast("float64", "unknown", kRounding)), ""},
      {call(R"("short":"astype","name":"x.astype","dtype":"float32")"), call_unresolved("x.astype"), ""},
      {call(R"("short":"astype","receiver":null,"args":[{}])"), call_unresolved("astype"), ""},
      // Array constructors with a dtype cast only when the dtype changes.
      {call(R"("short":"array","dtype":"float32","dimensions":["t"],"args":[{"dtype":"float32","shape":[3]}])"),
       with_cast(record(kFloat32, "numpy.ndarray", "array constructor dtype", "[3]", R"(["t"])"), "null"), ""},
      {call(R"("short":"asarray","dtype":"float32","args":[)" + std::string(kInt64Array) + "]"),
       with_cast(record(kFloat32, "numpy.ndarray", "array constructor dtype", "[4]"), cast("int64", "float32", kRounding)),
       ""},
      // Without one the data's record is kept and only relocated.
      {call(R"("short":"array","args":[)" + std::string(kInt16Data) + "]"),
       with_cast(R"({"container":"numpy.ndarray","dimensions":null,"dtype":"int16","kind":"integer","note":"kept","shape":[5]})",
                 "null"),
       ""},
      {call(R"("short":"DataArray","dimensions":["x","y"],"args":[)" + std::string(kInt16Data) + "]"),
       with_cast(R"({"container":"xarray.DataArray","dimensions":["x","y"],"dtype":"int16","kind":"integer","note":"kept","shape":[5]})",
                 "null"),
       ""},
      {call(R"("short":"from_array","args":[null])"),
       with_cast(R"({"container":"dask.array.Array","dimensions":null})", "null"), ""},
      // Data that is no record has no type to keep.
      {call(R"("short":"array","name":"np.array","args":[[1,2,3]])"), call_unresolved("np.array"), ""},
      {call(R"("short":"asarray","args":[3.5])"), call_unresolved("asarray"), ""},
      {call(R"("short":"array","args":[])"), call_unresolved("array"), ""},
      // Array creation.
      {call(R"("short":"zeros","name":"dask.array.zeros","literal_shape":[2,2])"),
       without_cast(record(kFloat64, "dask.array.Array", "array creation rule", "[2,2]")), ""},
      {call(R"("short":"ones","name":"da.ones","dtype":"int8")"),
       without_cast(record(kInt8, "dask.array.Array", "array creation rule")), ""},
      {call(R"("short":"empty","name":"np.empty","dtype":5,"args":7)"),
       without_cast(record(kFloat64, "numpy.ndarray", "array creation rule")), ""},
      {call(R"("short":"full","name":"dask.full")"),
       without_cast(record(kFloat64, "numpy.ndarray", "array creation rule")), ""},
      // Dtype-preserving calls keep the first operand as it is.
      {call(R"("short":"sum","receiver":{"dtype":"int8","kind":"integer","bits":8})"),
       without_cast(R"({"bits":8,"dtype":"int8","kind":"integer"})"), ""},
      {call(R"("short":"sqrt","args":["anything"])"), without_cast(R"("anything")"), ""},
      {call(R"("short":"where","args":[{"dtype":"bool"},)" + std::string(kInt32Array) + "," +
            std::string(kFloat64Array) + "]"),
       resolved(kFloat, record(kFloat64, "numpy.ndarray", "promotion rule", "[2,3]")), ""},
      {call(R"("short":"where","receiver":{"dtype":"bool"},"args":[{"dtype":"int8"},{}])"),
       unresolved_promotion("int8", "unknown"), ""},
      {call(R"("short":"where","args":[)" + std::string(kInt32Array) + "," + std::string(kFloat64Array) + "]"),
       without_cast(R"({"bits":32,"container":"numpy.ndarray","dtype":"int32","kind":"integer","shape":[2,3],"signed":true})"),
       ""},
      {call(R"("short":"sum")"), call_unresolved("sum"), ""},
      // Mean widens integers to float64 and keeps floating types.
      {call(R"("short":"mean","args":[)" + std::string(kInt32Array) + "]"),
       without_cast(record(kFloat64, "numpy.ndarray", "mean accumulator/result rule", "[2,3]")), ""},
      {call(R"("short":"mean","args":[)" + std::string(kFloat32Record) + "]"),
       without_cast(R"({"bits":32,"dtype":"float32","kind":"float","signed":true})"), ""},
      {call(R"("short":"mean","args":[])"), call_unresolved("mean"), ""},
      // Anything else.
      {call(R"("short":"norm","name":"np.linalg.norm","args":[{}])"), call_unresolved("np.linalg.norm"), ""},
      {call(R"("short":7,"name":["x"])"), call_unresolved(""), ""},
  };
  for (const KernelCase& c : cases) expect_numeric(c);
}

// domains is a raw JSON array. Everything but it and the status is constant, so the summary tests
// compare two things: whether the analysis resolved and how the domain list was cleaned.
std::string summary(std::string_view status, std::string_view domains) {
  return R"({"mathematical_domain":{"category":"symbolic_numeric","domains":)" + std::string(domains) +
         R"(,"separation":"execution dtype is metadata and does not replace Mathematical Expression IR"},"status":")" +
         std::string(status) + "\"}";
}

// TYPE_RESOLVED needs outputs to be an object with at least one member and diagnostics to be an
// array with none. A missing diagnostics member is not read as no diagnostics, and neither is an
// empty object; an array of outputs does not count either. The contents of an output are not what
// decides, since {"y":{}} is enough.
TEST(NumericTypes, SummariesResolveOnlyWithOutputsAndNoDiagnostics) {
  // Mixes duplicates, "Unknown" and values that are not strings, so one input exercises the whole
  // cleaning of the list.
  const std::string domains = R"("domains":["Real","Unknown",3,"Integer","Real",null,3])";
  // Non-strings come first, in their given order and with repeats kept: 3, null, 3. Strings
  // follow, sorted and without duplicates, and "Unknown" is dropped: "Real", "Integer", "Real"
  // becomes "Integer", "Real".
  const std::string cleaned = R"([3,null,3,"Integer","Real"])";
  // The same cleaned list is expected whether the status is resolved or not, so cleaning does not
  // depend on outputs or diagnostics. Just the exact spelling "Unknown" is removed; "unknown"
  // stays as an ordinary string. Domains that are missing or not an array give an empty list and
  // no refusal.
  const KernelCase cases[] = {
      {R"("action":"ANALYSIS_SUMMARY","outputs":{"y":{}},"diagnostics":[],)" + domains,
       summary("TYPE_RESOLVED", cleaned), ""},
      {R"("action":"ANALYSIS_SUMMARY","outputs":{"y":{}},)" + domains, summary("TYPE_UNRESOLVED", cleaned), ""},
      {R"("action":"ANALYSIS_SUMMARY","outputs":{},"diagnostics":[],)" + domains, summary("TYPE_UNRESOLVED", cleaned), ""},
      {R"("action":"ANALYSIS_SUMMARY","outputs":{"y":{}},"diagnostics":[{"code":"X"}])",
       summary("TYPE_UNRESOLVED", "[]"), ""},
      {R"("action":"ANALYSIS_SUMMARY","outputs":["y"],"diagnostics":[])", summary("TYPE_UNRESOLVED", "[]"), ""},
      {R"("action":"ANALYSIS_SUMMARY","outputs":{"y":1},"diagnostics":{})", summary("TYPE_UNRESOLVED", "[]"), ""},
      // Strings sort by bytes; 1 and 1.0 are different values and both stay.
      {R"("action":"ANALYSIS_SUMMARY","domains":["b","B","unknown","Unknown",1,1.0,1,"a","b"])",
       summary("TYPE_UNRESOLVED", R"([1,1.0,1,"B","a","b","unknown"])"), ""},
      {R"("action":"ANALYSIS_SUMMARY","domains":"Real")", summary("TYPE_UNRESOLVED", "[]"), ""},
  };
  for (const KernelCase& c : cases) expect_numeric(c);
}

}  // namespace
