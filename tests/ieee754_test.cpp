// IEEE-754 execution semantics through LEGACY_IEEE754 kernel requests: the
// classification of observed special values, and the analysis of formats,
// contracts and equivalence levels.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "kernel_harness.h"

namespace {

using quorlin::testing::expect_kernel;
using quorlin::testing::KernelCase;
using quorlin::testing::refused;

// Every table below runs through here, so a row holds just three texts: the request members
// without their outer braces, the expected result, and the expected error. In this suite a row
// fills the second or the third and leaves the other empty.
void expect_ieee754(const KernelCase& c) { expect_kernel("A", "LEGACY_IEEE754", c); }

// Builds the expected answer to a CLASSIFY_VALUE request. The first two members are false for
// every kind in the table, infinities included, so a row can vary nothing but the status and the
// zero flag.
std::string classification(std::string_view status, bool signed_zero) {
  // The flag goes in bare as a JSON boolean while the status sits inside quotes. The members stand
  // in key order, and a member added here has to keep to it.
  return R"({"mathematical_infinity":false,"ordinary_real":false,"signed_zero_preserved":)" +
         std::string(signed_zero ? "true" : "false") + R"(,"status":")" + std::string(status) + "\"}";
}

// The status and the zero flag are decided separately, which is why they are two arguments. "ZERO"
// has no status of its own and is unresolved, yet its flag is true; "NaN" has a status and its
// flag is false. Both infinities share one status, so the sign of an infinity does not show in the
// answer. A missing kind and a kind that is an array give the same answer as an unknown name.
TEST(Ieee754, ObservedValuesAreClassifiedByTheirExactKind) {
  const KernelCase cases[] = {
      {R"("action":"CLASSIFY_VALUE","kind":"NaN")", classification("FLOATING_NAN", false), ""},
      {R"("action":"CLASSIFY_VALUE","kind":"+Inf")", classification("FLOATING_INFINITY", false), ""},
      {R"("action":"CLASSIFY_VALUE","kind":"-Inf")", classification("FLOATING_INFINITY", false), ""},
      {R"("action":"CLASSIFY_VALUE","kind":"SUBNORMAL_BINARY64")", classification("FLOATING_UNDERFLOW", false), ""},
      {R"("action":"CLASSIFY_VALUE","kind":"SIGNED_NEGATIVE_ZERO")",
       classification("FLOATING_EXECUTION_EXACT_FOR_REPRESENTED_INPUT", true), ""},
      {R"("action":"CLASSIFY_VALUE","kind":"SIGNED_POSITIVE_ZERO")",
       classification("FLOATING_EXECUTION_EXACT_FOR_REPRESENTED_INPUT", true), ""},
      // Letter case matters; a kind outside the table that names a zero
      // still says the sign is kept.
      {R"("action":"CLASSIFY_VALUE","kind":"nan")", classification("FLOATING_SEMANTICS_UNRESOLVED", false), ""},
      {R"("action":"CLASSIFY_VALUE","kind":"ZERO")", classification("FLOATING_SEMANTICS_UNRESOLVED", true), ""},
      {R"("action":"CLASSIFY_VALUE","kind":"NEGATIVE_ZERO")", classification("FLOATING_SEMANTICS_UNRESOLVED", true),
       ""},
      {R"("action":"CLASSIFY_VALUE","kind":"zero")", classification("FLOATING_SEMANTICS_UNRESOLVED", false), ""},
      {R"("action":"CLASSIFY_VALUE")", classification("FLOATING_SEMANTICS_UNRESOLVED", false), ""},
      {R"("action":"CLASSIFY_VALUE","kind":["ZERO"])", classification("FLOATING_SEMANTICS_UNRESOLVED", false), ""},
  };
  for (const KernelCase& c : cases) expect_ieee754(c);
}

// The action is matched whole and by letter case, so neither "analyze" nor the prefix "CLASSIFY"
// is accepted. The refusal repeats the action after the colon when it is a string; a missing, null
// or numeric action leaves nothing there. The row with 7 also carries a valid kind, which shows
// that the kind does not rescue a bad action.
TEST(Ieee754, ActionsOutsideTheTwoAreRefusedWithTheirText) {
  const KernelCase cases[] = {
      {R"("action":"analyze")", "", refused("UNSUPPORTED_LEGACY_IEEE754_ACTION:analyze")},
      {R"("action":"CLASSIFY")", "", refused("UNSUPPORTED_LEGACY_IEEE754_ACTION:CLASSIFY")},
      {"", "", refused("UNSUPPORTED_LEGACY_IEEE754_ACTION:")},
      {R"("action":null)", "", refused("UNSUPPORTED_LEGACY_IEEE754_ACTION:")},
      {R"("action":7,"kind":"NaN")", "", refused("UNSUPPORTED_LEGACY_IEEE754_ACTION:")},
  };
  for (const KernelCase& c : cases) expect_ieee754(c);
}

// The parts of an analysis that vary; the fixed contracts are filled in.
struct Analysis {
  // Object text, keyed by input name or by "output:" and the output name. The defaults of this
  // struct together describe the answer to a bare ANALYZE request. The tests set fields with
  // designated initializers, which C++ requires in declaration order, so moving a field breaks
  // those calls.
  std::string formats = "{}";
  // Becomes ESTABLISHED when the request's mathematical_match is the JSON value true, whatever the
  // shapes or formats are.
  std::string mathematical = "NOT_ESTABLISHED";
  // Stays NOT_APPLICABLE as long as no dtype yields a format, even when a rounding mode is given.
  // With a format it is NOT_ESTABLISHED or ESTABLISHED_UNDER_CONTRACT.
  std::string numeric = "NOT_APPLICABLE";
  // Array text: the request's own risks in their order, then the one the analysis adds, if it
  // does.
  std::string risks = "[]";
  std::string operations = "[]";
  // The request's mode as it was spelled. A missing mode, or one that is not a string, is reported
  // as UNKNOWN.
  std::string mode = "UNKNOWN";
  // Any JSON text, not just an array, since the request's value is repeated as it is, null
  // included.
  std::string observations = "[]";
  // Kept apart from the mode because UNKNOWN alone does not decide it: without a floating format
  // the contract still counts as resolved.
  bool rounding_unresolved = false;
};

// Puts the fields into the full expected answer without any escaping. Formats, risks, operations
// and observations are pasted raw and must be complete JSON; the two equivalence statuses and the
// mode land inside quotes and must be plain text.
std::string analysis_text(const Analysis& a) {
  // One flag drives both this list and the closing status, so an expected answer cannot carry the
  // diagnostic and still call the contract resolved.
  const std::string diagnostics =
      a.rounding_unresolved
          ? R"([{"code":"ROUNDING_MODE_UNRESOLVED","message":"floating rounding mode is not constrained"}])"
          : "[]";
  // Members stand in key order at each level, from diagnostics to status. The bitwise level is
  // constant because it is NOT_APPLICABLE in every answer the tests expect.
  return R"({"diagnostics":)" + diagnostics +
         R"(,"equivalence":{"BITWISE_EQUIVALENCE":{"basis":"theory formula is abstract and has no executable bit pattern","status":"NOT_APPLICABLE"},)"
         R"("MATHEMATICAL_EQUIVALENCE":{"basis":"Mathematical Expression IR comparison","status":")" +
         a.mathematical +
         R"("},"NUMERIC_EXECUTION_EQUIVALENCE":{"basis":"operation grouping, dtype, rounding, evaluation-order, and FMA contracts","status":")" +
         a.numeric +
         R"("}},"evaluation_order":"PYTHON_EXPRESSION_LEFT_TO_RIGHT; LIBRARY_REDUCTIONS_CONTRACT_BOUND",)"
         R"("fma_contract":"EXPLICIT_FMA_RECORDED; BACKEND_CONTRACTION_UNRESOLVED","formats":)" +
         a.formats + R"(,"non_associativity_risks":)" + a.risks + R"(,"operations":)" + a.operations +
         R"(,"rounding_contract":{"kernel_model":"ABSTRACT_ROUNDING_ONLY","mode":")" + a.mode +
         R"(","provenance":"caller/default execution contract"},"special_value_observations":)" + a.observations +
         R"(,"status":")" + (a.rounding_unresolved ? "IEEE754_CONTRACT_UNRESOLVED" : "IEEE754_CONTRACT_RESOLVED") +
         "\"}";
}

// Fits as one block only where no other key sorts between these five. That holds for complex
// formats; in a real format precision_bits and radix fall between positive_infinity and
// signed_zero.
constexpr std::string_view kSpecials =
    R"("nan":true,"negative_infinity":true,"positive_infinity":true,"signed_zero":true,"subnormal":true)";

// Members in key order: the precision members around the special values.
std::string real_format(std::string_view dtype, int exponent_bits, int precision_bits) {
  // The precision counts the implicit leading bit, so float32 is 24 and not the 23 bits it stores.
  // The radix is fixed at 2 for all the formats built here.
  return R"({"dtype":")" + std::string(dtype) + R"(","exponent_bits":)" + std::to_string(exponent_bits) +
         R"(,"nan":true,"negative_infinity":true,"positive_infinity":true,"precision_bits":)" +
         std::to_string(precision_bits) + R"(,"radix":2,"signed_zero":true,"subnormal":true})";
}

// A complex format gives no exponent or precision widths and names the real dtype of its parts
// instead: complex64 points to float32, python.complex to python.float.
std::string complex_format(std::string_view dtype, std::string_view component) {
  return R"({"component_dtype":")" + std::string(component) + R"(","dtype":")" + std::string(dtype) + "\"," +
         std::string(kSpecials) + "}";
}

// The requests list names out of order, such as h, s, d, p, while the answers expect d, h, p, s,
// so the rows also pin down the sorting of the formats.
TEST(Ieee754, FormatsComeFromTheDtypeTableAndOutputsArePrefixed) {
  const std::string float16 = real_format("float16", 5, 11);
  // The same text that real_format gives for 8 and 24, written out in full. A change to the
  // members of a real format has to be made here as well.
  const std::string float32 = R"({"dtype":"float32","exponent_bits":8,"nan":true,"negative_infinity":true,)"
                              R"("positive_infinity":true,"precision_bits":24,"radix":2,"signed_zero":true,"subnormal":true})";
  const std::string float64 = real_format("float64", 11, 53);
  // Has the widths of float64 but keeps its own dtype name in the answer.
  const std::string python_float = real_format("python.float", 11, 53);
  // Starts with a comma because it is appended to members already present. Giving a mode keeps the
  // contract resolved, so these rows need no diagnostic.
  const std::string rounding = R"(,"rounding_mode":"NEAREST_EVEN")";
  const KernelCase cases[] = {
      {R"("action":"ANALYZE","input_dtypes":{"h":"float16","s":"float32","d":"float64","p":"python.float"})" + rounding,
       analysis_text({.formats = R"({"d":)" + float64 + R"(,"h":)" + float16 + R"(,"p":)" + python_float +
                                 R"(,"s":)" + float32 + "}",
                      .numeric = "NOT_ESTABLISHED",
                      .mode = "NEAREST_EVEN"}),
       ""},
      {R"("action":"ANALYZE","output_dtypes":{"y":"complex128","z":"complex64","w":"python.complex"})" + rounding,
       analysis_text({.formats = R"({"output:w":)" + complex_format("python.complex", "python.float") +
                                 R"(,"output:y":)" + complex_format("complex128", "float64") + R"(,"output:z":)" +
                                 complex_format("complex64", "float32") + "}",
                      .numeric = "NOT_ESTABLISHED",
                      .mode = "NEAREST_EVEN"}),
       ""},
      // An input and an output of one name are two formats.
      {R"("action":"ANALYZE","input_dtypes":{"x":"float64"},"output_dtypes":{"x":"float64"})" + rounding,
       analysis_text({.formats = R"({"output:x":)" + float64 + R"(,"x":)" + float64 + "}", .numeric = "NOT_ESTABLISHED",
                      .mode = "NEAREST_EVEN"}),
       ""},
      // Inputs and outputs interleave in one key order; an input named like a
      // prefixed output gives way to the output, which comes later.
      {R"("action":"ANALYZE","input_dtypes":{"output:x":"float16","p":"float16","a":"float32"},)"
       R"("output_dtypes":{"x":"float64","b":"float16"})" + rounding,
       analysis_text({.formats = R"({"a":)" + float32 + R"(,"output:b":)" + float16 + R"(,"output:x":)" + float64 +
                                 R"(,"p":)" + float16 + "}",
                      .numeric = "NOT_ESTABLISHED",
                      .mode = "NEAREST_EVEN"}),
       ""},
      // Other precisions, spellings, letter cases and non-strings are skipped;
      // so are dtype members that are no objects.
      {R"("action":"ANALYZE","input_dtypes":{"a":"Float32","b":"float128","c":"np.float32","d":32,"e":null},)"
       R"("output_dtypes":["float32"])" + rounding,
       analysis_text({.mode = "NEAREST_EVEN"}), ""},
  };
  for (const KernelCase& c : cases) expect_ieee754(c);
}

// Two things must meet: at least one recognised floating dtype, and a mode that is missing, not a
// string, or exactly "UNKNOWN". In lower case "unknown" passes for a mode name, is repeated in the
// answer and leaves the contract resolved. An int32 input yields no format, so it raises nothing.
TEST(Ieee754, RoundingIsUnresolvedOnlyForFloatingFormatsWithoutAMode) {
  const std::string float32 = real_format("float32", 8, 24);
  const KernelCase cases[] = {
      // Nothing floating: resolved whatever the mode.
      {R"("action":"ANALYZE")", analysis_text({}), ""},
      {R"("action":"ANALYZE","input_dtypes":{"n":"int32"},"rounding_mode":"UNKNOWN")", analysis_text({}), ""},
      {R"("action":"ANALYZE","input_dtypes":{"x":"float32"})",
       analysis_text({.formats = R"({"x":)" + float32 + "}", .numeric = "NOT_ESTABLISHED", .rounding_unresolved = true}),
       ""},
      {R"("action":"ANALYZE","input_dtypes":{"x":"float32"},"rounding_mode":"UNKNOWN")",
       analysis_text({.formats = R"({"x":)" + float32 + "}", .numeric = "NOT_ESTABLISHED", .rounding_unresolved = true}),
       ""},
      {R"("action":"ANALYZE","input_dtypes":{"x":"float32"},"rounding_mode":7)",
       analysis_text({.formats = R"({"x":)" + float32 + "}", .numeric = "NOT_ESTABLISHED", .rounding_unresolved = true}),
       ""},
      {R"("action":"ANALYZE","input_dtypes":{"x":"float32"},"rounding_mode":"unknown")",
       analysis_text({.formats = R"({"x":)" + float32 + "}", .numeric = "NOT_ESTABLISHED", .mode = "unknown"}), ""},
  };
  for (const KernelCase& c : cases) expect_ieee754(c);
}

// The numeric level is established when there is a format, both shapes are present and equal, and
// no risk carries the reordering code. It does not depend on the mathematical level: the first row
// establishes it without any match.
TEST(Ieee754, EquivalenceLevelsFollowMatchShapesAndRisks) {
  const std::string formats = R"({"x":)" + real_format("float64", 11, 53) + "}";
  // Ends in a comma, so each use must add at least one more member. The row that leaves this
  // prefix out has no format: its numeric level stays NOT_APPLICABLE, yet the risk is still added.
  const std::string dtypes = R"("action":"ANALYZE","rounding_mode":"NEAREST_EVEN","input_dtypes":{"x":"float64"},)";
  // The shapes [2,3] and [3,2] are part of the text, so it suits only rows that send exactly these
  // as implementation and theory shape.
  const std::string reassociation =
      R"({"code":"REAL_EQUIVALENT_FLOAT_REASSOCIATION","implementation_shape":[2,3],)"
      R"("message":"real-algebra equivalence does not establish floating execution equivalence","theory_shape":[3,2]})";
  // Supplied by the request, not added by the analysis. In its row it follows 7 and {"code":7}, so
  // the search has to get past an entry that is no object and a code that is no string, and all
  // three must come back unchanged.
  const std::string reordering = R"({"code":"FLOAT_REDUCTION_REORDERING"})";
  const KernelCase cases[] = {
      // Equal shapes: numerically equivalent under the contracts.
      {dtypes + R"("theory_shape":[2],"implementation_shape":[2])",
       analysis_text({.formats = formats, .numeric = "ESTABLISHED_UNDER_CONTRACT", .mode = "NEAREST_EVEN"}), ""},
      {dtypes + R"("mathematical_match":true,"theory_shape":[2],"implementation_shape":[2])",
       analysis_text({.formats = formats, .mathematical = "ESTABLISHED", .numeric = "ESTABLISHED_UNDER_CONTRACT",
                      .mode = "NEAREST_EVEN"}),
       ""},
      // A reordering risk outweighs equal shapes.
      {dtypes + R"("theory_shape":[2],"implementation_shape":[2],"risks":[7,{"code":7},)" + reordering + "]",
       analysis_text({.formats = formats, .numeric = "NOT_ESTABLISHED", .risks = "[7,{\"code\":7}," + reordering + "]",
                      .mode = "NEAREST_EVEN"}),
       ""},
      // Risks that are not the reordering one do not matter.
      {dtypes + R"("theory_shape":[2],"implementation_shape":[2],"risks":[{"code":"OTHER"}])",
       analysis_text({.formats = formats, .numeric = "ESTABLISHED_UNDER_CONTRACT", .risks = R"([{"code":"OTHER"}])",
                      .mode = "NEAREST_EVEN"}),
       ""},
      // Matching real algebra with different grouping adds the risk.
      {dtypes + R"("mathematical_match":true,"theory_shape":[3,2],"implementation_shape":[2,3],"risks":[1])",
       analysis_text({.formats = formats, .mathematical = "ESTABLISHED", .numeric = "NOT_ESTABLISHED",
                      .risks = "[1," + reassociation + "]", .mode = "NEAREST_EVEN"}),
       ""},
      {R"("action":"ANALYZE","mathematical_match":true,"theory_shape":[3,2],"implementation_shape":[2,3])",
       analysis_text({.mathematical = "ESTABLISHED", .risks = "[" + reassociation + "]"}), ""},
      // Without a match there is no added risk, and different shapes are not equivalent.
      {dtypes + R"("theory_shape":[3,2],"implementation_shape":[2,3])",
       analysis_text({.formats = formats, .numeric = "NOT_ESTABLISHED", .mode = "NEAREST_EVEN"}), ""},
      // Only the literal true is a match.
      {dtypes + R"("mathematical_match":"true","theory_shape":[2],"implementation_shape":[2])",
       analysis_text({.formats = formats, .numeric = "ESTABLISHED_UNDER_CONTRACT", .mode = "NEAREST_EVEN"}), ""},
      {dtypes + R"("mathematical_match":1)",
       analysis_text({.formats = formats, .numeric = "NOT_ESTABLISHED", .mode = "NEAREST_EVEN"}), ""},
      // Both shapes null, absent or one of them missing: nothing to compare.
      {dtypes + R"("theory_shape":null,"implementation_shape":null)",
       analysis_text({.formats = formats, .numeric = "NOT_ESTABLISHED", .mode = "NEAREST_EVEN"}), ""},
      {dtypes + R"("mathematical_match":true,"theory_shape":[2])",
       analysis_text({.formats = formats, .mathematical = "ESTABLISHED", .numeric = "NOT_ESTABLISHED",
                      .mode = "NEAREST_EVEN"}),
       ""},
      // Shapes compare as JSON values: 1 and 1.0 differ.
      {dtypes + R"("theory_shape":[1],"implementation_shape":[1.0])",
       analysis_text({.formats = formats, .numeric = "NOT_ESTABLISHED", .mode = "NEAREST_EVEN"}), ""},
  };
  for (const KernelCase& c : cases) expect_ieee754(c);
}

// Operations and risks are repeated only when they are arrays; an object or the string "none" is
// answered with an empty array. Observations have no such condition, so null and an object both
// come back as sent.
TEST(Ieee754, OperationsAndObservationsPassThrough) {
  // Neither row names a dtype or a mode, so every field not set here keeps its default.
  const KernelCase cases[] = {
      {R"("action":"ANALYZE","operations":[{"op":"Add"},3],"special_value_observations":null)",
       analysis_text({.operations = R"([{"op":"Add"},3])", .observations = "null"}), ""},
      {R"("action":"ANALYZE","operations":{"op":"Add"},"risks":"none","special_value_observations":{"nan":2})",
       analysis_text({.observations = R"({"nan":2})"}), ""},
  };
  for (const KernelCase& c : cases) expect_ieee754(c);
}

}  // namespace
