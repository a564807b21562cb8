// Interval records, arithmetic, powers and elementary function ranges: the
// LEGACY_INTERVAL kernel operation through the C interface. Tables of
// requests with their exact answers (number kinds included: 2 and 2.0
// differ, -0.0 is written -0.0), and soundness properties checked with exact
// rationals (arithmetic, powers) and a 50-digit reference (elementary ranges).
#include <gtest/gtest.h>

#include <boost/math/constants/constants.hpp>
#include <boost/multiprecision/cpp_bin_float.hpp>
#include <boost/multiprecision/cpp_int.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "json/text.h"
#include "json/value.h"
#include "exact_rational.h"
#include "kernel_harness.h"
#include "legacy_interval_harness.h"

namespace {

using namespace quorlin::testing::legacy_interval;
using quorlin::testing::KernelCase;
using quorlin::testing::refused;

// The members of a two-operand action.
std::string binary(std::string_view action, std::string_view left, std::string_view right) {
  // Both operands are pasted in as raw JSON text, so a row can pass a record, a bare 5, a quoted
  // text or {}. The result has no outer braces, because it stands for the members of a request and
  // rows may hold further members beside it.
  return R"("action":")" + std::string(action) + R"(","left":)" + std::string(left) + R"(,"right":)" +
         std::string(right);
}

// The members of a one-operand action.
std::string unary(std::string_view action, std::string_view value) {
  return R"("action":")" + std::string(action) + R"(","value":)" + std::string(value);
}

// Provenance of a computed record with no input ids, by rule.
std::string cited(std::string_view rule, std::string_view ids = "[]") {
  // The theorem name is a fixed prefix followed by the rule word, so a rule and its theorem cannot
  // drift apart in an expected answer. The ids argument is the raw text of a JSON array, for
  // instance ["a"], and goes in before the rule because expected keys are spelled in ascending
  // order.
  return R"({"input_intervals":)" + std::string(ids) + R"(,"rule":")" + std::string(rule) +
         R"(","theorem":"Kestrune.Interval.)" + std::string(rule) + R"("})";
}
// The tables expect the add provenance for SUB answers too, and the multiply provenance for DIV
// answers and negative powers, because those actions are answered as a sum with a negation and a
// product with a reciprocal.
const std::string kAdd = cited("interval_add");
const std::string kMul = cited("interval_mul");
const std::string kNeg = cited("interval_neg");
const std::string kAbs = cited("interval_abs");

// An expected record in pieces, filled by position in the tables: the first three members must be
// given and the rest have the defaults of a closed, verified interval. A new member belongs at the
// end, since one inserted in the middle would shift the values of the rows that list later
// members.
struct Written {
  std::string lower;
  std::string upper;
  // Raw JSON like the two ends, so it can be an object, an array or the word null; the singleton
  // rows use all three.
  std::string provenance;
  // A bare word, unlike the raw JSON members above it: written() puts the quotes round it and
  // round proof_status.
  std::string status = "INTERVAL_ARITHMETIC_VERIFIED";
  bool lower_closed = true;
  bool upper_closed = true;
  // The text of a JSON array, already in the order the answer must have: assumptions sorted,
  // dimensions by first appearance.
  std::string assumptions = "[]";
  std::string dimensions = "[]";
  // Verified and symbolic records share this proof status and differ in status alone. Singletons
  // and unresolved records replace it.
  std::string proof_status = "INTERVAL_PROPAGATION_SYMBOLIC";
};

// A written record, members in ascending key order.
std::string written(const Written& w) {
  auto flag = [](bool value) { return value ? std::string("true") : std::string("false"); };
  // The keys are spelled out by hand in ascending order, where a key that is a prefix of another
  // comes first: lower before lower_closed, upper before upper_closed. A new key has to go into
  // its sorted place in this text.
  return R"({"assumptions":)" + w.assumptions + R"(,"dimensions":)" + w.dimensions + R"(,"lower":)" + w.lower +
         R"(,"lower_closed":)" + flag(w.lower_closed) + R"(,"numeric_domain":"MATHEMATICAL_RANGE","proof_status":")" +
         w.proof_status + R"(","provenance":)" + w.provenance + R"(,"status":")" + w.status + R"(","upper":)" +
         w.upper + R"(,"upper_closed":)" + flag(w.upper_closed) + "}";
}

// Shorthand for the common answer: both ends numeric, both closed, and no assumptions or
// dimensions. Rows that differ in any of these call written() directly.
std::string verified(std::string_view lower, std::string_view upper, const std::string& provenance) {
  return written({std::string(lower), std::string(upper), provenance});
}

// The form expected as soon as one end is not a number, be it a node, a text or the null of an
// overflow. The other end may still be numeric, as in the lower end 1.7976931348623157e+308 beside
// a null upper end.
std::string symbolic(std::string_view lower, std::string_view upper, const std::string& provenance) {
  return written({std::string(lower), std::string(upper), provenance, "SYMBOLIC_INTERVAL"});
}

// An unresolved answer has null ends, yet both closed flags are true. What went wrong is in the
// provenance: a diagnostic word and the expression concerned, which is null when there is none.
// The same status word appears again as the proof status.
std::string unresolved_record(std::string_view diagnostic, std::string_view expression = "null") {
  return written({"null", "null",
                  R"({"diagnostic":")" + std::string(diagnostic) + R"(","expression":)" + std::string(expression) + "}",
                  "INTERVAL_UNRESOLVED", true, true, "[]", "[]", "INTERVAL_UNRESOLVED"});
}

// The operands stay in the order given, without sorting or folding: the sum of x and 1 has the
// arguments x, 1 while the sum of 1 and x has 1, x, and a table row relies on the difference.
std::string node(std::string_view op, std::string_view a, std::string_view b) {
  return R"({"args":[)" + std::string(a) + "," + std::string(b) + R"(],"op":")" + std::string(op) + R"("})";
}

// Each end is decided by itself. For 0.1 + 0.2 the double sum is 0.30000000000000004, and one step
// outward on each side gives 0.3 and 0.3000000000000001. With upper ends 1 and 1 that end stays
// the integer 2 while the lower one is still stepped. A double sum is stepped even when it is
// exact, so -0.5 + 0.5 gives plus and minus 5e-324.
TEST(LegacyInterval, EndpointSumsAreExactForIntegersAndOtherwiseRoundedOutwardOrSymbolic) {
  const std::vector<KernelCase> cases = {
      {binary("ADD", record("2", "2"), record("3", "3")), verified("5", "5", kAdd)},
      // No outward step on an exact integer sum.
      {binary("ADD", record("-1", "-1"), record("1", "1")), verified("0", "0", kAdd)},
      {binary("ADD", record("1", "2"), record("3", "4")), verified("4", "6", kAdd)},
      // 2^63 - 1 has no double: read downward it is 2^63 - 1024, upward 2^63.
      {binary("ADD", record("9223372036854775807", "9223372036854775807"), record("1", "1")),
       verified("9.223372036854774e+18", "9.223372036854778e+18", kAdd)},
      // Above the signed range: 2^64 - 1 read down is 2^64 - 2048, up 2^64.
      {binary("ADD", record("18446744073709551615", "18446744073709551615"), record("0", "0")),
       verified("1.8446744073709548e+19", "1.8446744073709556e+19", kAdd)},
      // 2^63 + 1025 lies between 2^63 and 2^63 + 2048; -(2^63 - 1) between
      // -2^63 and -(2^63 - 1024). The sum 1026 stays inside.
      {binary("ADD", record("9223372036854776833", "9223372036854776833"),
              record("-9223372036854775807", "-9223372036854775807")),
       verified("-5e-324", "3072.0000000000005", kAdd)},
      {binary("ADD", record("0.1", "0.1"), record("0.2", "0.2")), verified("0.3", "0.3000000000000001", kAdd)},
      {binary("ADD", record("0.1", "1"), record("0.2", "1")), verified("0.3", "2", kAdd)},
      {binary("ADD", record("-0.5", "-0.5"), record("0.5", "0.5")), verified("-5e-324", "5e-324", kAdd)},
      {binary("ADD", record("1.5", "1.5"), record("0", "0")),
       verified("1.4999999999999998", "1.5000000000000002", kAdd)},
      // An overflowed upper end is no number: the record is symbolic.
      {binary("ADD", record("1e308", "1e308"), record("1e308", "1e308")),
       symbolic("1.7976931348623157e+308", "null", kAdd)},
      {binary("ADD", record(kX, "1"), record("1", kX)),
       symbolic(node("Add", kXWritten, "1"), node("Add", "1", kXWritten), kAdd)},
      // Absent ends, texts, booleans and arrays are symbolic.
      {binary("ADD", "{}", record("1", "1")), symbolic(node("Add", "null", "1"), node("Add", "null", "1"), kAdd)},
      {binary("ADD", record(R"("a")", "true"), record("[1]", "2")),
       symbolic(node("Add", R"("a")", "[1]"), node("Add", "true", "2"), kAdd)},
      // Operands that are not objects read as records without members.
      {binary("ADD", "5", R"("x")"), symbolic(node("Add", "null", "null"), node("Add", "null", "null"), kAdd)},
  };
  for (const KernelCase& c : cases) expect_interval(c);
}

// The three merged lists follow different rules. Assumptions become a sorted set of texts,
// dimensions keep their first appearance without repeats, and ids are listed as they come, repeats
// and null included. Entries of the first two that are not texts are dropped.
TEST(LegacyInterval, CombinedRecordsMergeAssumptionsDimensionsAndInputIds) {
  // One list covers the merging cases: x and y overlap in "a" and "s", 7 and 3 are no texts, the
  // third input has a text where an array belongs and no id, the fourth has an explicit null id,
  // the fifth is no object, and the last repeats x. The expected ids are x, y, null, x: an absent
  // id is skipped but a null one is kept.
  const std::string inputs =
      R"("inputs":[{"assumptions":["b","a"],"dimensions":["m","s"],"interval_id":"x"},)"
      R"({"assumptions":["a","c",7],"dimensions":["s","kg",3],"interval_id":"y"},{"assumptions":"z"},)"
      R"({"interval_id":null},5,{"interval_id":"x"}])";
  const std::vector<KernelCase> cases = {
      {R"("action":"COMBINE","lower":1,"upper":2.5,)" + inputs,
       written({"1", "2.5", R"({"input_intervals":["x","y",null,"x"],"rule":"interval_rule"})",
                "INTERVAL_ARITHMETIC_VERIFIED", true, true, R"(["a","b","c"])", R"(["m","s","kg"])"})},
      {R"("action":"COMBINE")",
       symbolic("null", "null", R"({"input_intervals":[],"rule":"interval_rule"})")},
      // Ascending byte order: upper case before lower case before UTF-8.
      {R"("action":"COMBINE","lower":0,"upper":0,"inputs":[{"assumptions":["é","z","Z","é"]}])",
       written({"0", "0", R"({"input_intervals":[],"rule":"interval_rule"})", "INTERVAL_ARITHMETIC_VERIFIED", true,
                true, R"(["Z","z","é"])"})},
      // Flags count only as booleans; "inputs" and "rule" only as an array
      // and a text.
      {R"("action":"COMBINE","lower":1,"upper":1,"lower_closed":"no","upper_closed":false,"rule":5,)"
       R"("inputs":{"interval_id":"x"})",
       written({"1", "1", R"({"input_intervals":[],"rule":"interval_rule"})", "INTERVAL_ARITHMETIC_VERIFIED", true,
                false})},
      {R"("action":"COMBINE","lower":{"op":"FreeVariable","name":"a"},"upper":[1],"rule":"mine","lower_closed":false)",
       written({R"({"name":"a","op":"FreeVariable"})", "[1]", R"({"input_intervals":[],"rule":"mine"})",
                "SYMBOLIC_INTERVAL", false, true})},
      // Ids of the operands of an arithmetic action, in operand order.
      {binary("ADD", record("1", "1", R"("interval_id":"p","dimensions":["m"])"),
              record("2", "2", R"("interval_id":{"k":1},"dimensions":["m","s"],"assumptions":["q","p"])")),
       written({"3", "3", cited("interval_add", R"(["p",{"k":1}])"), "INTERVAL_ARITHMETIC_VERIFIED", true, true,
                R"(["p","q"])", R"(["m","s"])"})},
  };
  for (const KernelCase& c : cases) expect_interval(c);
}

// The rule word alone decides whether the provenance has a theorem member, whatever the ends are.
// COMBINE is used here because it takes the rule from the request, so a word can be tried without
// the arithmetic that would normally produce it.
TEST(LegacyInterval, ExactlySevenRulesCiteATheorem) {
  // A rule added to this list has to leave the list below, since the two loops expect opposite
  // provenance for the same request.
  for (std::string_view rule : {"interval_add", "interval_neg", "interval_mul", "interval_abs", "interval_sum",
                                "interval_square", "interval_div_positive_denominator"}) {
    expect_interval({R"("action":"COMBINE","lower":1,"upper":2,"rule":")" + std::string(rule) + "\"",
                     verified("1", "2", cited(rule))});
  }
  // Real rule words that cite nothing, followed by near misses: a capital letter and a trailing
  // space. They show that the match is exact, with no change of case and no trimming.
  for (std::string_view rule : {"interval_hull", "interval_integer_power", "interval_rule", "interval_power_zero",
                                "interval_power_reciprocal", "exp_monotone", "Interval_add", "interval_add "}) {
    expect_interval({R"("action":"COMBINE","lower":1,"upper":2,"rule":")" + std::string(rule) + "\"",
                     verified("1", "2", R"({"input_intervals":[],"rule":")" + std::string(rule) + "\"}")});
  }
}

// An absent provenance and a null one differ: without the member the answer gets the
// EXACT_CONSTANT kind, while an explicit null is copied as null. For UNRESOLVED an absent
// expression and a null one give the same answer, and a code that is no text is replaced by the
// general word INTERVAL_UNRESOLVED.
TEST(LegacyInterval, SingletonAndUnresolvedRecords) {
  // The stronger proof status, expected for exact points and not for computed intervals.
  const std::string exact = "INTERVAL_PROPAGATION_KERNEL_VERIFIED";
  const std::vector<KernelCase> cases = {
      {R"("action":"SINGLETON","value":3)",
       written({"3", "3", R"({"kind":"EXACT_CONSTANT"})", "EXACT_SINGLETON", true, true, "[]", "[]", exact})},
      {R"("action":"SINGLETON","value":2.0,"provenance":null)",
       written({"2.0", "2.0", "null", "EXACT_SINGLETON", true, true, "[]", "[]", exact})},
      // The value is not checked, the provenance is copied whatever it is.
      {R"("action":"SINGLETON","provenance":[1,"a"])",
       written({"null", "null", R"([1,"a"])", "EXACT_SINGLETON", true, true, "[]", "[]", exact})},
      {R"("action":"UNRESOLVED","code":"X")", unresolved_record("X")},
      {R"("action":"UNRESOLVED","code":7,"expression":)" + kX, unresolved_record("INTERVAL_UNRESOLVED", kXWritten)},
      {R"("action":"UNRESOLVED","expression":null)", unresolved_record("INTERVAL_UNRESOLVED")},
  };
  for (const KernelCase& c : cases) expect_interval(c);
}

// The check reads the status word and nothing else: the bad operand has the same usable ends 1 and
// 2 as the fine one, so an action that skipped the check would give a numeric answer and the row
// would fail.
TEST(LegacyInterval, AnUnresolvedOperandMakesEveryArithmeticAnswerUnresolved) {
  // The expression is null here: the answer does not repeat the operand that was unresolved,
  // unlike the refusal of a denominator, which does.
  const std::string unresolved = unresolved_record("INTERVAL_INPUT_UNRESOLVED");
  const std::string fine = record("1", "2");
  for (std::string_view status : {"NUMERICALLY_OBSERVED_ONLY", "INTERVAL_UNRESOLVED", "INTERVAL_INVALID"}) {
    const std::string bad = record("1", "2", R"("status":")" + std::string(status) + "\"");
    for (std::string_view action : {"ADD", "SUB", "MUL", "DIV"}) {
      // The bad operand is tried on both sides, since an action could check one operand and
      // overlook the other.
      expect_interval({binary(action, bad, fine), unresolved});
      expect_interval({binary(action, fine, bad), unresolved});
    }
    expect_interval({unary("NEG", bad), unresolved});
    expect_interval({unary("ABS", bad), unresolved});
  }
  // The check comes first: an unresolved denominator that also crosses zero.
  expect_interval({binary("DIV", fine, record("-1", "1", R"("status":"INTERVAL_INVALID")")), unresolved});
  // Any other status word, or one that is no text, is resolved.
  for (std::string_view status : {R"("SYMBOLIC_INTERVAL")", R"("interval_unresolved")", "5", "null"}) {
    // The status of an operand is not inherited. An operand marked SYMBOLIC_INTERVAL with the ends
    // 1 and 2 still adds up to a verified 2 and 4, because the answer's status comes from its own
    // ends. The lower case word shows that the comparison respects case.
    expect_interval({binary("ADD", record("1", "2", R"("status":)" + std::string(status)), fine),
                     verified("2", "4", kAdd)});
  }
}

// A sum's end is closed when that end is closed in both operands, and a negation swaps the two
// flags along with the ends. Products cannot tell which operand flag belongs to which end, so one
// open flag opens both ends of a double product. A flag that is no boolean, such as "no" or 0,
// counts as closed.
TEST(LegacyInterval, ClosednessFollowsEachAction) {
  const std::string open_lower = R"("lower_closed":false)";
  const std::string open_upper = R"("upper_closed":false)";
  // The products x*3, x*4, 2*3, 2*4 in that order, with no folding.
  const std::string products = node("Multiply", kXWritten, "3") + "," + node("Multiply", kXWritten, "4") + "," +
                               node("Multiply", "2", "3") + "," + node("Multiply", "2", "4");
  const std::vector<KernelCase> cases = {
      {binary("ADD", record("1", "2", open_lower), record("3", "4")),
       written({"4", "6", kAdd, "INTERVAL_ARITHMETIC_VERIFIED", false, true})},
      {binary("ADD", record("1", "2", R"("lower_closed":"no","upper_closed":0)"), record("3", "4", open_upper)),
       written({"4", "6", kAdd, "INTERVAL_ARITHMETIC_VERIFIED", true, false})},
      // SUB negates the right operand: its open lower end becomes an open upper end.
      {binary("SUB", record("5", "7"), record("1", "2", open_lower)),
       written({"3", "6", kAdd, "INTERVAL_ARITHMETIC_VERIFIED", true, false})},
      {unary("NEG", record("1", "2.5", open_lower)),
       written({"-2.5", "-1", kNeg, "INTERVAL_ARITHMETIC_VERIFIED", true, false})},
      // Integer products are always closed; double products carry the
      // conjunction of all four flags.
      {binary("MUL", record("1", "2", open_lower), record("3", "4")), verified("3", "8", kMul)},
      {binary("MUL", record("1.0", "2.0", open_lower), record("3.0", "4.0")),
       written({"2.9999999999999996", "8.000000000000002", kMul, "INTERVAL_ARITHMETIC_VERIFIED", false, false})},
      {binary("MUL", record(kX, "2", open_lower), record("3", "4", open_upper)),
       symbolic(R"({"args":[)" + products + R"(],"op":"Min"})", R"({"args":[)" + products + R"(],"op":"Max"})", kMul)},
      {binary("DIV", record("1", "1"), record("2", "2", open_upper)),
       written({"0.4999999999999999", "0.5000000000000002", kMul, "INTERVAL_ARITHMETIC_VERIFIED", false, false})},
      {unary("ABS", record("-3", "2", open_lower + "," + open_upper)), verified("0", "3", kAbs)},
  };
  for (const KernelCase& c : cases) expect_interval(c);
}

// Neither action steps outward, because changing a sign loses nothing in a double: 2.5 becomes
// -2.5 exactly. NEG treats each end by itself, so [x, 2] gives the number -2 and a Negate node.
// ABS reads both ends in one kind: [-3.5, -1] has a double in it, so the integer -1 comes out as
// 1.0. A range around zero has the lower end 0.
TEST(LegacyInterval, NegationAndAbsoluteValue) {
  const std::vector<KernelCase> cases = {
      {unary("NEG", record("1", "2.5")), verified("-2.5", "-1", kNeg)},
      {unary("NEG", record("0.0", "1")), verified("-1", "-0.0", kNeg)},
      {unary("NEG", record("-3", "0")), verified("0", "3", kNeg)},
      // -2^63 negates to the double 2^63.
      {unary("NEG", record("-9223372036854775808", "-9223372036854775807")),
       verified("9223372036854775807", "9.223372036854776e+18", kNeg)},
      // 2^63 + 1025 has no double: each end is read outward first.
      {unary("NEG", record("9223372036854776833", "9223372036854776833")),
       verified("-9.223372036854778e+18", "-9.223372036854776e+18", kNeg)},
      {unary("NEG", record("9223372036854775808", "18446744073709551615")),
       verified("-1.8446744073709552e+19", "-9.223372036854776e+18", kNeg)},
      {unary("NEG", "{}"), symbolic(R"({"args":[null],"op":"Negate"})", R"({"args":[null],"op":"Negate"})", kNeg)},
      {unary("NEG", record(kX, "2")), symbolic("-2", R"({"args":[)" + kXWritten + R"(],"op":"Negate"})", kNeg)},
      {unary("ABS", record("-3", "2")), verified("0", "3", kAbs)},
      {unary("ABS", record("-5", "-2")), verified("2", "5", kAbs)},
      {unary("ABS", record("2", "5")), verified("2", "5", kAbs)},
      {unary("ABS", record("-3.5", "-1")), verified("1.0", "3.5", kAbs)},
      {unary("ABS", record("-0.5", "1")), verified("0.0", "1.0", kAbs)},
      // -2^63 has no signed magnitude: the double path, where 2^63 is exact.
      {unary("ABS", record("-9223372036854775808", "5")), verified("0.0", "9.223372036854776e+18", kAbs)},
      {unary("ABS", record("9223372036854776833", "9223372036854776833")),
       verified("9.223372036854776e+18", "9.223372036854778e+18", kAbs)},
      {unary("ABS", record(kX, "2")),
       symbolic("0", R"({"args":[{"args":[)" + kXWritten + R"(],"op":"Abs"},{"args":[2],"op":"Abs"}],"op":"Max"})",
                kAbs)},
      {unary("ABS", "null"),
       symbolic("0", R"({"args":[{"args":[null],"op":"Abs"},{"args":[null],"op":"Abs"}],"op":"Max"})", kAbs)},
  };
  for (const KernelCase& c : cases) expect_interval(c);
}

// A product takes the least and greatest of the four end products: [-2, 3] times [4, 5] gives -8,
// -10, 12, 15 and so [-10, 15]. Unlike a sum, one double end or one overflow sends both ends down
// the double path, which is why 2 * 4 appears as 8.000000000000002 beside 1.5. A quotient steps
// twice: 1/2 is first widened to [0.49999999999999994, 0.5000000000000001], then the product with
// 1 is widened again.
TEST(LegacyInterval, ProductsAndQuotients) {
  const std::vector<KernelCase> cases = {
      {binary("MUL", record("-2", "3"), record("4", "5")), verified("-10", "15", kMul)},
      {binary("MUL", record("1.5", "2"), record("3", "4")), verified("4.499999999999999", "8.000000000000002", kMul)},
      // 2^62 * 4 overflows the integer products.
      {binary("MUL", record("4611686018427387904", "4611686018427387904"), record("4", "4")),
       verified("1.844674407370955e+19", "1.8446744073709556e+19", kMul)},
      // (2^62 + 512)^2: 2^62 + 512 is read as 2^62 below and 2^62 + 1024 above.
      {binary("MUL", record("4611686018427388416", "4611686018427388416"),
              record("4611686018427388416", "4611686018427388416")),
       verified("2.1267647932558652e+37", "2.126764793255867e+37", kMul)},
      {binary("MUL", record("-9223372036854775808", "1"), record("-1", "1")),
       verified("-9.223372036854778e+18", "9.223372036854778e+18", kMul)},
      {binary("MUL", record("1e200", "1e200"), record("1e200", "1e200")),
       symbolic("1.7976931348623157e+308", "null", kMul)},
      {binary("DIV", record("1", "1"), record("2", "2")), verified("0.4999999999999999", "0.5000000000000002", kMul)},
      {binary("DIV", record("6", "8"), record("2", "4")),
       verified("1.4999999999999996", "4.000000000000002", kMul)},
      {binary("DIV", record("1", "1"), record("-4", "-2")),
       verified("-0.5000000000000002", "-0.24999999999999994", kMul)},
      {binary("DIV", record(kX, "1"), record("2", "2")),
       symbolic(R"({"args":[)" + node("Multiply", kXWritten, "0.49999999999999994") + "," +
                    node("Multiply", kXWritten, "0.5000000000000001") + "," + node("Multiply", "1", "0.49999999999999994") +
                    "," + node("Multiply", "1", "0.5000000000000001") + R"(],"op":"Min"})",
                R"({"args":[)" + node("Multiply", kXWritten, "0.49999999999999994") + "," +
                    node("Multiply", kXWritten, "0.5000000000000001") + "," + node("Multiply", "1", "0.49999999999999994") +
                    "," + node("Multiply", "1", "0.5000000000000001") + R"(],"op":"Max"})",
                kMul)},
      // The quotient holds under both operands' assumptions; only the
      // numerator's id and dimensions reach it.
      {binary("DIV", record("1", "1", R"("assumptions":["x>0"],"interval_id":"n","dimensions":["m"])"),
              record("2", "2", R"("assumptions":["y>0",3],"interval_id":"d","dimensions":["s"])")),
       written({"0.4999999999999999", "0.5000000000000002", cited("interval_mul", R"(["n"])"),
                "INTERVAL_ARITHMETIC_VERIFIED", true, true, R"(["x>0","y>0"])", R"(["m"])"})},
  };
  for (const KernelCase& c : cases) expect_interval(c);
}

// Division goes ahead when both ends of the denominator are numbers on the same side of zero.
// Touching zero, a node, a null or an absent end is refused, because zero cannot be ruled out. The
// status check on the operands comes before this one.
TEST(LegacyInterval, DivisionRefusesADenominatorThatMayBeZeroWithTheWholeDenominator) {
  const std::string numerator = record("1", "2");
  for (const std::string& denominator :
       {record("0", "1"), record("-1", "1"), record("-1", "0"), record("0.0", "-0.0"), record(kX, "2"),
        record("1", "null", R"("interval_id":"d","assumptions":["y>0"])"), std::string("{}"), std::string("7")}) {
    // The expected expression goes through the library's own parser and writer, because record()
    // puts its further members last: interval_id and assumptions would follow upper, while the
    // library writes members back in ascending order.
    const std::string written_denominator = quorlin::json::to_compact(quorlin::json::parse(denominator));
    expect_interval({binary("DIV", numerator, denominator),
                     unresolved_record("DIVISION_INTERVAL_CROSSES_ZERO", written_denominator)});
  }
  // With no right operand there is no denominator to show, so the expression is null. A
  // denominator written as {} is shown as {}.
  expect_interval({R"("action":"DIV","left":1)", unresolved_record("DIVISION_INTERVAL_CROSSES_ZERO")});
}

// The ends cross over: [5, 7] minus [1, 2] is [5, 7] plus [-2, -1], which is [3, 6]. The same
// route explains the last row, where the lower end is the plain integer 1 - 1 = 0 and the upper
// end is a sum with a Negate node, so the record as a whole is symbolic.
TEST(LegacyInterval, SubtractionIsTheSumWithTheNegation) {
  const std::vector<KernelCase> cases = {
      {binary("SUB", record("5", "7"), record("1", "2")), verified("3", "6", kAdd)},
      // The negation lists no id; it carries the right operand's assumptions
      // and dimensions.
      {binary("SUB", record("5", "7", R"("interval_id":"a")"),
              record("1", "2", R"("interval_id":"b","assumptions":["r"],"dimensions":["m"])")),
       written({"3", "6", cited("interval_add", R"(["a"])"), "INTERVAL_ARITHMETIC_VERIFIED", true, true, R"(["r"])",
                R"(["m"])"})},
      {binary("SUB", record("0.5", "1"), record("-9223372036854775808", "0")),
       verified("0.49999999999999994", "9.223372036854778e+18", kAdd)},
      {binary("SUB", record("1", "1"), record(kX, "1")),
       symbolic("0", node("Add", "1", R"({"args":[)" + kXWritten + R"(],"op":"Negate"})"), kAdd)},
  };
  for (const KernelCase& c : cases) expect_interval(c);
}

// Action words are matched exactly, so a lower case word, a rule name and a trailing space are all
// refused, and the error repeats the word unchanged. An action that is no text, or is absent, adds
// nothing after the colon. The empty second member says that no result is expected.
TEST(LegacyInterval, UnknownActionsFailWithTheActionText) {
  const std::vector<KernelCase> cases = {
      {R"("action":"add")", "", refused("UNSUPPORTED_LEGACY_INTERVAL_ACTION:add")},
      {R"("action":"interval_add")", "", refused("UNSUPPORTED_LEGACY_INTERVAL_ACTION:interval_add")},
      {R"("action":"ADD ")", "", refused("UNSUPPORTED_LEGACY_INTERVAL_ACTION:ADD ")},
      {R"("action":5)", "", refused("UNSUPPORTED_LEGACY_INTERVAL_ACTION:")},
      {"", "", refused("UNSUPPORTED_LEGACY_INTERVAL_ACTION:")},
  };
  for (const KernelCase& c : cases) expect_interval(c);
}


// Provenance of a computed record whose rule cites no theorem.
std::string uncited(std::string_view rule, std::string_view ids = "[]") {
  // The same layout as cited() without the theorem member. Whether a rule belongs here or there is
  // fixed by the test of the seven rules above.
  return R"({"input_intervals":)" + std::string(ids) + R"(,"rule":")" + std::string(rule) + R"("})";
}
// Expected for exponent 2 when both ends are numeric. A symbolic square carries the general power
// rule instead, as the row with the base [x, 3] shows.
const std::string kSquare = cited("interval_square");
const std::string kPower = uncited("interval_integer_power");

// The exponent is raw JSON, which lets the refusal test send 2.0, a quoted "2", null or an array
// through the same helper.
std::string power(std::string_view value, std::string_view exponent) {
  return R"("action":"POWER","value":)" + std::string(value) + R"(,"exponent":)" + std::string(exponent);
}

// A symbolic power does not compare the ends: the operand's lower end goes into a MinPower node
// and its upper end into a MaxPower node, each with the exponent. The nodes use base and exponent
// members instead of an args array.
std::string power_node(std::string_view op, std::string_view base, std::string_view exponent) {
  return R"({"base":)" + std::string(base) + R"(,"exponent":)" + std::string(exponent) + R"(,"op":")" +
         std::string(op) + R"("})";
}

// Integer ends stay integers while the results fit: 3^39 is 4052555153018976267, but 3^40 is
// 12157665459056928801, past 2^63 - 1, so both ends become doubles. Because the switch is for
// both, [-2^63, 0] squared has the lower end -5e-324 and not 0. An even power of a range around
// zero starts at zero, so [-2, 3] squared is [0, 9], while the cube is [-8, 27].
TEST(LegacyInterval, PowersAreExactRoundedOutwardOrSymbolic) {
  const std::string exact_point = "INTERVAL_PROPAGATION_KERNEL_VERIFIED";
  const std::vector<KernelCase> cases = {
      {power(record("-2", "3"), "2"), verified("0", "9", kSquare)},
      {power(record("-2", "3"), "3"), verified("-8", "27", kPower)},
      {power(record("-3", "-2"), "2"), verified("4", "9", kSquare)},
      {power(record("2", "5"), "1"), verified("2", "5", kPower)},
      // 3^39 fits in 64 bits, 3^40 does not and takes the double path.
      {power(record("3", "3"), "39"), verified("4052555153018976267", "4052555153018976267", kPower)},
      {power(record("3", "3"), "40"), verified("1.2157665459056927e+19", "1.2157665459056933e+19", kPower)},
      {power(record("-9223372036854775808", "0"), "1"), verified("-9223372036854775808", "0", kPower)},
      {power(record("-9223372036854775808", "0"), "2"), verified("-5e-324", "8.507059173023463e+37", kSquare)},
      // Exact products keep their bits; an even power around zero starts
      // one step below it.
      {power(record("1.5", "2"), "2"), verified("2.2499999999999996", "4.000000000000001", kSquare)},
      {power(record("-1.5", "2"), "2"), verified("-5e-324", "4.000000000000001", kSquare)},
      // 1.01^7 rounds at several products: the bounds are computed with
      // products rounded down and up, so they hold the exact power.
      {power(record("1.01", "1.01"), "7"), verified("1.0721353521070094", "1.0721353521070112", kPower)},
      // Exponents from 2^32 take the double path even for integer ends, and
      // run over the full 64-bit exponent.
      {power(record("-1", "1"), "4294967295"), verified("-1", "1", kPower)},
      {power(record("0", "0"), "4294967296"), verified("-5e-324", "5e-324", kPower)},
      {power(record("1", "1"), "9223372036854775807"), verified("0.9999999999999999", "1.0000000000000002", kPower)},
      {power(record("-1", "-1"), "9223372036854775807"),
       verified("-1.0000000000000002", "-0.9999999999999999", kPower)},
      // An overflowing power: the lower end one step below the largest
      // double, the upper end unbounded.
      {power(record("2", "2"), "9223372036854775807"), symbolic("1.7976931348623155e+308", "null", kPower)},
      {power(record("1.0000001", "1.0000001"), "9223372036854775807"),
       symbolic("1.7976931348623155e+308", "null", kPower)},
      {power(record(kX, "3"), "2"),
       symbolic(power_node("MinPower", kXWritten, "2"), power_node("MaxPower", "3", "2"), kPower)},
      {power("{}", "5"), symbolic(power_node("MinPower", "null", "5"), power_node("MaxPower", "null", "5"), kPower)},
      {power(R"("x")", "2"),
       symbolic(power_node("MinPower", "null", "2"), power_node("MaxPower", "null", "2"), kPower)},
      {power(record("1", "true"), "-1"),
       unresolved_record("DIVISION_INTERVAL_CROSSES_ZERO",
                         symbolic(power_node("MinPower", "1", "1"), power_node("MaxPower", "true", "1"), kPower))},
      // Powers are closed whatever the operand's flags.
      {power(record("1.5", "2", R"("lower_closed":false,"upper_closed":false)"), "2"),
       verified("2.2499999999999996", "4.000000000000001", kSquare)},
      {power(record("1", "2", R"("interval_id":"v","assumptions":["a"],"dimensions":["m"])"), "3"),
       written({"1", "8", uncited("interval_integer_power", R"(["v"])"), "INTERVAL_ARITHMETIC_VERIFIED", true, true,
                R"(["a"])", R"(["m"])"})},
      // Exponent 0 is the exact 1 whatever the value holds.
      {power("{}", "0"), written({"1", "1", R"({"rule":"interval_power_zero"})", "EXACT_SINGLETON", true, true, "[]",
                                  "[]", exact_point})},
      {power(record(kX, "0"), "0"), written({"1", "1", R"({"rule":"interval_power_zero"})", "EXACT_SINGLETON", true,
                                             true, "[]", "[]", exact_point})},
      // Negative exponents: 1 over the positive power, rounded outward in
      // the reciprocal and again in the product.
      {power(record("2", "2"), "-1"), verified("0.4999999999999999", "0.5000000000000002", kMul)},
      {power(record("-2", "-2"), "-3"), verified("-0.12500000000000006", "-0.12499999999999997", kMul)},
      // The quotient holds under the value's assumptions; the value's id and
      // dimensions stay with the power.
      {power(record("2", "2", R"("interval_id":"v","assumptions":["x>0"],"dimensions":["m"])"), "-2"),
       written({"0.24999999999999994", "0.2500000000000001", kMul, "INTERVAL_ARITHMETIC_VERIFIED", true, true,
                R"(["x>0"])"})},
      {power(record("0", "1"), "-1"),
       unresolved_record("DIVISION_INTERVAL_CROSSES_ZERO", verified("0", "1", uncited("interval_integer_power")))},
      {power(record(kX, "2"), "-2"),
       unresolved_record("DIVISION_INTERVAL_CROSSES_ZERO",
                         symbolic(power_node("MinPower", kXWritten, "2"), power_node("MaxPower", "2", "2"), kPower))},
  };
  for (const KernelCase& c : cases) expect_interval(c);
}

// The exponent must be an integer in the signed 64-bit range whose magnitude fits there too: -2^63
// is refused because 2^63 does not fit. Even 2.0 is no integer here. An unresolved operand gives
// this same diagnostic and not the one the arithmetic actions use.
TEST(LegacyInterval, UnusableExponentsAndUnresolvedValuesGiveTheDomainDiagnostic) {
  const std::string domain = unresolved_record("POWER_DOMAIN_UNRESOLVED");
  for (std::string_view exponent :
       {"2.0", R"("2")", "null", "true", "[2]", "9223372036854775808", "18446744073709551615",
        "-9223372036854775808"}) {
    expect_interval({power(record("1", "2"), exponent), domain});
  }
  // No exponent at all is treated like an unusable one.
  expect_interval({R"("action":"POWER","value":{"lower":1,"upper":2})", domain});
  // The operand check comes before the exponent's sign or zero.
  for (std::string_view exponent : {"2", "-2", "0"}) {
    // Exponent 0 is in this list on purpose: it gives 1 for a value without any ends, so an
    // invalid operand would get a numeric answer if the status were read later.
    expect_interval({power(record("1", "2", R"("status":"INTERVAL_INVALID")"), exponent), domain});
  }
  expect_interval({power(record("1", "2", R"("status":"NUMERICALLY_OBSERVED_ONLY")"), "3"), domain});
}

std::string elementary(std::string_view function, std::string_view value, std::string_view more = "") {
  // The function is raw JSON too, so callers bring their own quotes and one row can send the
  // number 5. The further members are used for the node that an unresolved answer shows as its
  // expression.
  std::string text = R"("action":"ELEMENTARY","function":)" + std::string(function) + R"(,"value":)" +
                     std::string(value);
  if (!more.empty()) text += "," + std::string(more);
  return text;
}

TEST(LegacyInterval, ElementaryRangesMapEndsOutwardAndTakeExtrema) {
  // These five locals hide the math functions of the same names inside this test, so a call such
  // as exp(1.0) would not compile here.
  const std::string exp = uncited("exp_monotone");
  const std::string log = uncited("log_monotone");
  const std::string sqrt = uncited("sqrt_monotone");
  const std::string sin = uncited("sin_critical_points");
  const std::string cos = uncited("cos_critical_points");
  const std::vector<KernelCase> cases = {
      {elementary(R"("exp")", record("0", "1")), verified("0.9999999999999999", "2.7182818284590455", exp)},
      {elementary(R"("EXP")", record("-800", "0")), verified("-5e-324", "1.0000000000000002", exp)},
      {elementary(R"("LOG")", record("1", "2.718281828459045")), verified("-5e-324", "1.0000000000000002", log)},
      {elementary(R"("ln")", record("1", "2.718281828459045")), verified("-5e-324", "1.0000000000000002", log)},
      {elementary(R"("sqrt")", record("4", "9")), verified("1.9999999999999998", "3.0000000000000004", sqrt)},
      {elementary(R"("sqrt")", record("0", "4")), verified("0.0", "2.0000000000000004", sqrt)},
      {elementary(R"("sqrt")", record("-0.0", "4")), verified("0.0", "2.0000000000000004", sqrt)},
      // The order of the ends is not checked: a negative upper end has no
      // square root and is written null.
      {elementary(R"("sqrt")", record("4", "-1")), symbolic("1.9999999999999998", "null", sqrt)},
      {elementary(R"("sin")", record("0", "1")), verified("-5e-324", "0.8414709848078966", sin)},
      {elementary(R"("sin")", record("1", "3")), verified("0.14112000805986719", "1.0", sin)},
      {elementary(R"("sin")", record("4", "5")), verified("-1.0", "-0.7568024953079281", sin)},
      {elementary(R"("sin")", record("3", "1")), verified("0.14112000805986719", "0.8414709848078966", sin)},
      {elementary(R"("cos")", record("-1", "1")), verified("0.5403023058681397", "1.0", cos)},
      {elementary(R"("cos")", record("3", "3.5")), verified("-1.0", "-0.9364566872907962", cos)},
      {elementary(R"("Sin")", record("0", "7")), verified("-1.0", "1.0", sin)},
      // Beyond 2^20 in magnitude the whole range is answered: around the
      // maximum at pi/2 + 3e8 * pi, rounded critical points would cut it
      // short of 1.
      {elementary(R"("sin")", record("942477796.6477343", "942477798.6477343")), verified("-1.0", "1.0", sin)},
      {elementary(R"("sin")", record("1048576", "1048577")), verified("-1.0", "1.0", sin)},
      {elementary(R"("sin")", record("1048575", "1048576")),
       verified("-0.615621173058751", "0.33049314002173474", sin)},
      {elementary(R"("sin")", record("3e19", "3e19")), verified("-1.0", "1.0", sin)},
      {elementary(R"("cos")", record("-1e300", "-1e300")), verified("-1.0", "1.0", cos)},
      // The operand's assumptions, dimensions and id pass into the range,
      // which is closed whatever the operand's flags.
      {elementary(R"("exp")",
                  record("0", "1", R"("interval_id":7,"assumptions":["t"],"dimensions":["1"],"lower_closed":false)")),
       written({"0.9999999999999999", "2.7182818284590455", uncited("exp_monotone", "[7]"),
                "INTERVAL_ARITHMETIC_VERIFIED", true, true, R"(["t"])", R"(["1"])"})},
      // abs is the ABS action, with its own operand check.
      {elementary(R"("aBs")", record("-3", "2")), verified("0", "3", kAbs)},
      {elementary(R"("abs")", record("-3", "2", R"("status":"NUMERICALLY_OBSERVED_ONLY")")),
       unresolved_record("INTERVAL_INPUT_UNRESOLVED")},
  };
  for (const KernelCase& c : cases) expect_interval(c);
}

// Functions with a restricted domain have their own diagnostics; an unknown function, an end that
// is no number and an unresolved operand share the general one. An exponential past the largest
// double, whose logarithm is about 709.78, is refused here, whereas a sum or product that
// overflows gives a symbolic record with a null end.
TEST(LegacyInterval, ElementaryRangesOutsideTheDomainAreUnresolvedWithTheNode) {
  // The node goes out in the request spelling of x and is expected back as kXWritten, with its
  // members sorted.
  const std::string node_member = R"("node":)" + kX;
  const std::vector<KernelCase> cases = {
      {elementary(R"("exp")", record("0", "710"), node_member), unresolved_record("EXP_RANGE_OVERFLOW", kXWritten)},
      {elementary(R"("ln")", record("0", "1"), node_member), unresolved_record("LOG_NONPOSITIVE_DOMAIN", kXWritten)},
      {elementary(R"("LOG")", record("-1", "1")), unresolved_record("LOG_NONPOSITIVE_DOMAIN")},
      {elementary(R"("sqrt")", record("-1", "4"), node_member), unresolved_record("SQRT_NEGATIVE_DOMAIN", kXWritten)},
      {elementary(R"("tan")", record("0", "1"), node_member),
       unresolved_record("ELEMENTARY_FUNCTION_RANGE_UNRESOLVED", kXWritten)},
      {elementary(R"("")", record("0", "1")), unresolved_record("ELEMENTARY_FUNCTION_RANGE_UNRESOLVED")},
      {elementary("5", record("0", "1")), unresolved_record("ELEMENTARY_FUNCTION_RANGE_UNRESOLVED")},
      {R"("action":"ELEMENTARY","value":{"lower":0,"upper":1})",
       unresolved_record("ELEMENTARY_FUNCTION_RANGE_UNRESOLVED")},
      {elementary(R"("exp")", record(kX, "1"), node_member),
       unresolved_record("ELEMENTARY_FUNCTION_RANGE_UNRESOLVED", kXWritten)},
      {elementary(R"("exp")", "7"), unresolved_record("ELEMENTARY_FUNCTION_RANGE_UNRESOLVED")},
      {elementary(R"("sin")", record("0", "1", R"("status":"NUMERICALLY_OBSERVED_ONLY")"), R"("node":[1])"),
       unresolved_record("ELEMENTARY_FUNCTION_RANGE_UNRESOLVED", "[1]")},
  };
  for (const KernelCase& c : cases) expect_interval(c);
}

std::string meta(std::string_view interval) { return R"("action":"META","interval":)" + std::string(interval); }

// The keys are in ascending order, as in the written records. The arguments follow the same order,
// so three bare booleans in a row read like the answer.
std::string flags(bool invalid_order, bool resolved, bool singleton) {
  auto flag = [](bool value) { return value ? std::string("true") : std::string("false"); };
  return R"({"invalid_order":)" + flag(invalid_order) + R"(,"resolved":)" + flag(resolved) + R"(,"singleton":)" +
         flag(singleton) + "}";
}

// A singleton needs equal ends, both flags closed and a resolved status. The three flags are
// otherwise independent: [3, 2] marked invalid has a wrong order and is unresolved at once. Ends
// that are no numbers have no wrong order, and two absent ends are equal, so {} counts as a
// resolved singleton.
TEST(LegacyInterval, MetaFlagsDescribeARecordWithoutPropagatingIt) {
  const std::vector<KernelCase> cases = {
      {meta(record("1", "1")), flags(false, true, true)},
      // Equal as JSON values: 1 and 1.0 differ, 0.0 and -0.0 do not.
      {meta(record("1", "1.0")), flags(false, true, false)},
      {meta(record("0.0", "-0.0")), flags(false, true, true)},
      {meta(record(kX, kX)), flags(false, true, true)},
      {meta(record("1", "1", R"("upper_closed":false)")), flags(false, true, false)},
      {meta(record("1", "1", R"("lower_closed":"no")")), flags(false, true, true)},
      {meta(record("3", "2")), flags(true, true, false)},
      {meta(record("3", "2", R"("status":"INTERVAL_INVALID")")), flags(true, false, false)},
      {meta(record("2", "2", R"("status":"NUMERICALLY_OBSERVED_ONLY")")), flags(false, false, false)},
      {meta(record("2.5", "2")), flags(true, true, false)},
      {meta(record(kX, "2")), flags(false, true, false)},
      {meta("{}"), flags(false, true, true)},
      {meta("[1,2]"), flags(false, true, true)},
      {R"("action":"META")", flags(false, true, true)},
  };
  for (const KernelCase& c : cases) expect_interval(c);
}

std::string hull(std::string_view values, std::string_view more = "") {
  // The list is raw JSON, so a single record or no array at all can be sent in its place; both
  // forms are expected to give the empty hull.
  std::string text = R"("action":"HULL","values":)" + std::string(values);
  if (!more.empty()) text += "," + std::string(more);
  return text;
}

// A numeric hull is written in doubles even when all ends are integers, so [1, 2] and [3, 4] give
// 1.0 and 4.0. Nothing is stepped outward unless an integer has no double: 2^53 + 1 is read up to
// 9007199254740994.0, while 2^53 stays as it is. With an end that is no number the ends keep their
// kind inside Min and Max nodes.
TEST(LegacyInterval, HullsEncloseTheResolvedMembers) {
  const std::string kHull = uncited("interval_hull");
  const std::string empty = unresolved_record("INTERVAL_HULL_EMPTY");
  // Its ends are far wider than those of the other members, so a hull that failed to leave it out
  // would show -100.0 and 100.0.
  const std::string dropped = record("-100", "100", R"("status":"INTERVAL_UNRESOLVED")");
  const std::vector<KernelCase> cases = {
      {hull("[" + record("1", "2") + "," + record("-1.5", "0") + "]"), verified("-1.5", "2.0", kHull)},
      {hull("[" + record("1", "2") + "," + dropped + "," + record("-1.5", "0") + "]"),
       verified("-1.5", "2.0", kHull)},
      {hull("[" + record("1", "2") + "," + record("3", "4") + "]"), verified("1.0", "4.0", kHull)},
      // Integers with no exact double are read outward, never cut off.
      {hull("[" + record("0", "9007199254740993") + "]"), verified("0.0", "9007199254740994.0", kHull)},
      {hull("[" + record("-9007199254740993", "1") + "," + record("1.5", "9007199254740992") + "]"),
       verified("-9007199254740994.0", "9007199254740992.0", kHull)},
      // Members' own flags are not consulted; ids, assumptions and
      // dimensions merge over the kept members only.
      {hull("[" + record("1", "2", R"("lower_closed":false,"interval_id":"a","assumptions":["p"])") + "," +
            record("0", "1", R"("interval_id":"b","status":"INTERVAL_INVALID","assumptions":["q"])") + "]",
            R"("rule":"interval_sum")"),
       written({"1.0", "2.0", cited("interval_sum", R"(["a"])"), "INTERVAL_ARITHMETIC_VERIFIED", true, true,
                R"(["p"])"})},
      {hull("[" + record("1", "2") + "," + record(R"({"op":"FreeVariable","name":"a"})", "3") + "," + dropped + "]",
            R"("rule":5)"),
       symbolic(R"({"args":[1,{"name":"a","op":"FreeVariable"}],"op":"Min"})", R"({"args":[2,3],"op":"Max"})", kHull)},
      {hull("[{},7]"), symbolic(R"({"args":[null,null],"op":"Min"})", R"({"args":[null,null],"op":"Max"})", kHull)},
      {hull("[]"), empty},
      {hull(record("1", "2")), empty},
      {hull("[" + dropped + "]"), empty},
      {R"("action":"HULL")", empty},
  };
  for (const KernelCase& c : cases) expect_interval(c);
}

// Equal closed ends become an exact singleton when the status is absent or SYMBOLIC_INTERVAL, but
// an observed status is kept and with it the weaker proof status. The other members are copied
// unchanged: assumptions may be an object and dimensions may hold a 2, where COMBINE would drop
// them, and an absent member is written null.
TEST(LegacyInterval, InputRangesAreTakenAsGiven) {
  const std::string exact = "INTERVAL_PROPAGATION_KERNEL_VERIFIED";
  const std::string given = "INTERVAL_PROPAGATION_SYMBOLIC";
  // written() does not fit here because it quotes the status, and these answers can have null or 5
  // there. The status is therefore passed as raw JSON, with its quotes when it is a text. The
  // upper end is fixed as closed since no row of this test opens it.
  auto range = [](std::string_view lower, std::string_view upper, std::string_view lower_closed,
                  std::string_view proof_status, std::string_view provenance, std::string_view status,
                  std::string_view assumptions = "null", std::string_view dimensions = "null") {
    return R"({"assumptions":)" + std::string(assumptions) + R"(,"dimensions":)" + std::string(dimensions) +
           R"(,"lower":)" + std::string(lower) + R"(,"lower_closed":)" + std::string(lower_closed) +
           R"(,"numeric_domain":"MATHEMATICAL_RANGE","proof_status":")" + std::string(proof_status) +
           R"(","provenance":)" + std::string(provenance) + R"(,"status":)" + std::string(status) + R"(,"upper":)" +
           std::string(upper) + R"(,"upper_closed":true})";
  };
  const std::vector<KernelCase> cases = {
      {R"("action":"INPUT_RANGE","lower":2,"upper":2)",
       range("2", "2", "true", exact, "null", R"("EXACT_SINGLETON")")},
      {R"("action":"INPUT_RANGE","lower":2,"upper":2,"upper_closed":true,"status":"SYMBOLIC_INTERVAL")",
       range("2", "2", "true", exact, "null", R"("EXACT_SINGLETON")")},
      {R"("action":"INPUT_RANGE","lower":2,"upper":2,"status":"NUMERICALLY_OBSERVED_ONLY")",
       range("2", "2", "true", given, "null", R"("NUMERICALLY_OBSERVED_ONLY")")},
      {R"("action":"INPUT_RANGE","lower":0,"upper":1)", range("0", "1", "true", given, "null", "null")},
      {R"("action":"INPUT_RANGE","lower":0,"upper":1,"lower_closed":false,"status":"SYMBOLIC_INTERVAL")",
       range("0", "1", "false", given, "null", R"("SYMBOLIC_INTERVAL")")},
      {R"("action":"INPUT_RANGE","lower":2,"upper":2.0,"lower_closed":"no","status":5,"provenance":"user",)"
       R"("assumptions":{"a":1},"dimensions":["m",2])",
       range("2", "2.0", "true", given, R"("user")", "5", R"({"a":1})", R"(["m",2])")},
      {R"("action":"INPUT_RANGE","lower":{"op":"FreeVariable","name":"a"},"upper":0)",
       range(R"({"name":"a","op":"FreeVariable"})", "0", "true", given, "null", "null")},
  };
  for (const KernelCase& c : cases) expect_interval(c);
}

// A range that encloses nothing known is no exact point: a status that says
// it is invalid or unresolved, a missing end and an empty set each give the
// unresolved record naming the problem, whatever else the request holds.
TEST(LegacyInterval, InputRangesThatEncloseNothingAreUnresolved) {
  // Used for both ends of the last row: the same node twice counts as one point although its value
  // is unknown, so an open end leaves the set empty.
  const std::string x = R"({"op":"FreeVariable","name":"x"})";
  // The row with 9007199254740993 and 9007199254740992.0 needs the exact comparison. Read as a
  // double, 2^53 + 1 rounds to 2^53, the ends would look equal, and the reversed range would pass
  // for a closed point.
  const std::vector<KernelCase> cases = {
      // The reproducers: each was an exact point.
      {R"("action":"INPUT_RANGE","lower":2,"upper":2,"status":"INTERVAL_INVALID")",
       unresolved_record("INTERVAL_INPUT_INVALID")},
      {R"("action":"INPUT_RANGE","lower":2,"upper":2,"status":"INTERVAL_UNRESOLVED")",
       unresolved_record("INTERVAL_INPUT_UNRESOLVED")},
      {R"("action":"INPUT_RANGE","lower":2,"upper":2,"lower_closed":false)", unresolved_record("INTERVAL_INPUT_EMPTY")},
      {R"("action":"INPUT_RANGE")", unresolved_record("INTERVAL_INPUT_ENDS_MISSING")},
      // The status is read first, then the ends, then the set.
      {R"("action":"INPUT_RANGE","lower":3,"upper":1,"status":"INTERVAL_INVALID","provenance":"user")",
       unresolved_record("INTERVAL_INPUT_INVALID")},
      {R"("action":"INPUT_RANGE","status":"INTERVAL_UNRESOLVED")", unresolved_record("INTERVAL_INPUT_UNRESOLVED")},
      {R"("action":"INPUT_RANGE","lower":null,"upper":null,"status":"NUMERICALLY_OBSERVED_ONLY")",
       unresolved_record("INTERVAL_INPUT_ENDS_MISSING")},
      {R"("action":"INPUT_RANGE","lower":0)", unresolved_record("INTERVAL_INPUT_ENDS_MISSING")},
      {R"("action":"INPUT_RANGE","upper":0,"lower_closed":false)", unresolved_record("INTERVAL_INPUT_ENDS_MISSING")},
      // Empty sets: the lower end above the upper by exact value, or one
      // point with an open end (1 and 1.0 are one point).
      {R"("action":"INPUT_RANGE","lower":3,"upper":1)", unresolved_record("INTERVAL_INPUT_EMPTY")},
      {R"("action":"INPUT_RANGE","lower":9007199254740993,"upper":9007199254740992.0)",
       unresolved_record("INTERVAL_INPUT_EMPTY")},
      {R"("action":"INPUT_RANGE","lower":1,"upper":1.0,"upper_closed":false)",
       unresolved_record("INTERVAL_INPUT_EMPTY")},
      {R"("action":"INPUT_RANGE","lower":-0.0,"upper":0.0,"lower_closed":false,"upper_closed":false)",
       unresolved_record("INTERVAL_INPUT_EMPTY")},
      {R"("action":"INPUT_RANGE","lower":2,"upper":2,"status":"NUMERICALLY_OBSERVED_ONLY","upper_closed":false)",
       unresolved_record("INTERVAL_INPUT_EMPTY")},
      {R"("action":"INPUT_RANGE","lower":)" + x + R"(,"upper":)" + x + R"(,"lower_closed":false)",
       unresolved_record("INTERVAL_INPUT_EMPTY")},
  };
  for (const KernelCase& c : cases) expect_interval(c);
}

// The answer is true unless both ends are numbers on one side of zero. The row [x, -1] is true
// although its upper end is negative, because the other end is no number. The smallest positive
// double, 5e-324, already counts as above zero.
TEST(LegacyInterval, ContainsZeroUnlessNumericEndsExcludeIt) {
  auto contains = [](std::string_view value, bool flag) {
    return KernelCase{R"("action":"CONTAINS_ZERO","value":)" + std::string(value),
                      flag ? R"({"contains_zero":true})" : R"({"contains_zero":false})"};
  };
  const std::vector<KernelCase> cases = {
      contains(record("0", "5"), true),
      contains(record("-3", "0"), true),
      contains(record("-0.0", "-0.0"), true),
      contains(record("0.5", "1"), false),
      contains(record("-2", "-1"), false),
      contains(record("5e-324", "1"), false),
      // Neither flags nor status are consulted.
      contains(record("0", "1", R"("lower_closed":false,"status":"INTERVAL_INVALID")"), true),
      contains(record(kX, "-1"), true),
      contains("{}", true),
      {R"("action":"CONTAINS_ZERO")", R"({"contains_zero":true})"},
  };
  for (const KernelCase& c : cases) expect_interval(c);
}

// A value nested `depth` arrays deep.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Each refused row stands past the limit of 126 levels, counted over the whole answer and not over
// the request. The depths differ between actions because each wraps the same end in a different
// number of objects and arrays.
TEST(LegacyInterval, AnswersTooDeepForAResponseAreRefused) {
  // The negation puts an end three levels inside the record, the product four.
  auto negation = [](std::size_t depth) { return unary("NEG", record(nested(depth), "1")); };
  // The record, the Negate node and its args array are three levels, so 123 arrays reach exactly
  // 126 and are answered. The next row has 124 and reaches 127.
  KernelCase deepest{negation(123), ""};
  // The nested end was the lower one and is now the upper one, since a negation swaps the ends;
  // the old upper end 1 gives the -1.
  deepest.result = symbolic("-1", R"({"args":[)" + nested(123) + R"(],"op":"Negate"})", kNeg);
  expect_interval(deepest);
  expect_interval({negation(124), "", kTooDeep});
  expect_interval({binary("MUL", record(nested(124), "1"), record("1", "1")), "", kTooDeep});
  // The refused denominator is shown whole: the answer's record, its provenance and the
  // denominator's record are three levels, and 124 arrays make 127.
  expect_interval({binary("DIV", record("1", "1"), record(nested(124), "1")), "", kTooDeep});
  // COMBINE writes the end directly into the record, so one level and 126 arrays are enough to
  // pass the limit.
  expect_interval({R"("action":"COMBINE","lower":)" + nested(126), "", kTooDeep});
  expect_interval({R"("action":"SINGLETON","value":)" + nested(126), "", kTooDeep});
  // A power node holds its base two levels inside the record; a negative
  // power's refusal holds the whole power record as its expression.
  expect_interval({power(record(nested(125), "1"), "3"), "", kTooDeep});
  // Four levels here: the unresolved record, its provenance, the power record shown as the
  // expression and the MinPower node. With 123 arrays that is 127.
  expect_interval({power(record(nested(123), "1"), "-3"), "", kTooDeep});
  // The record, the Min node and its args array come before the end, so 124 arrays make 127.
  expect_interval({hull("[" + record(nested(124), "1") + "]"), "", kTooDeep});
  // The node is the expression in the provenance, two levels down, so 125 arrays make 127.
  expect_interval({elementary(R"("tan")", record("0", "1"), R"("node":)" + nested(125)), "", kTooDeep});
}

// ---------------------------------------------------------------------------
// Soundness: every numeric answer contains the exact result of the operation
// on every point of the operands.

using quorlin::json::Number;
using quorlin::json::Value;
using quorlin::testing::exact;
using quorlin::testing::Rational;

// Endpoints of every kind the operation reads differently: small integers,
// integers beyond 2^53 and near the ends of the signed range, non-negative
// integers of 2^63 and more, doubles of many magnitudes and signs.
Number random_endpoint(std::mt19937_64& random) {
  // Drawn before the kind is chosen, so that the kinds below can take both a magnitude and a sign
  // from one value; further draws decide shifts and exponents.
  const std::uint64_t bits = random();
  switch (random() % 8) {
    case 0: return Number::from_signed(static_cast<std::int64_t>(bits % 41) - 20);
    case 1: return Number::from_signed(static_cast<std::int64_t>(bits >> (random() % 64)) * (bits & 1 ? 1 : -1));
    case 2: return Number::from_signed(std::numeric_limits<std::int64_t>::min() + static_cast<std::int64_t>(bits % 4096));
    // The shift lies between 1 and 63, so the added part is at most 2^63 - 1 and the sum at most
    // 2^64 - 1, which still fits the unsigned type.
    case 3: return Number::from_unsigned((std::uint64_t(1) << 63) + (bits >> (1 + random() % 63)));
    // A span of 100000 integers round 2^53. Odd ones above it have no exact double, so the outward
    // reading of integers is tested along with neighbours that need none.
    case 4: return Number::from_signed((std::int64_t(1) << 53) + static_cast<std::int64_t>(bits % 100000) - 50000);
    case 5: return Number::from_double(std::ldexp(static_cast<double>(bits >> 11), static_cast<int>(random() % 200) - 150) *
                                        (random() & 1 ? 1 : -1));
    // Tenths from -100.0 to 100.0. Most tenths are not exact in binary, so sums and products of
    // these ends really round.
    case 6: return Number::from_double(static_cast<double>(static_cast<std::int64_t>(bits % 2001) - 1000) / 10.0);
    // Powers of two from 2^-1000 to 2^999. Two large ones multiply past the largest double and two
    // small ones below the smallest, which exercises null ends and underflow.
    default: return Number::from_double(std::ldexp(1.0, static_cast<int>(random() % 2000) - 1000) * (bits & 1 ? 1 : -1));
  }
}

// An operand in two forms: the numbers as they are sent, kind included, and their exact values for
// the checks. low must stay the exact value of lower and high that of upper, with low not above
// high.
struct Operand {
  Number lower;
  Number upper;
  Rational low;
  Rational high;
};

Operand random_operand(std::mt19937_64& random) {
  // The braces evaluate from left to right, so the two ends are drawn in a fixed order and a seed
  // repeats the same operands. The two zeros are placeholders until the exact values are set
  // below.
  Operand operand{random_endpoint(random), random_endpoint(random), 0, 0};
  if (random() % 4 == 0) operand.upper = operand.lower;  // a point, written twice
  operand.low = exact(operand.lower);
  operand.high = exact(operand.upper);
  // The comparison uses the exact values, since as doubles 2^53 + 1 and 2^53 would look equal.
  // Both pairs are swapped together; swapping one alone would check an answer against a different
  // operand than the one sent.
  if (operand.low > operand.high) {
    std::swap(operand.lower, operand.upper);
    std::swap(operand.low, operand.high);
  }
  return operand;
}

std::string operand_text(const Operand& operand) {
  // The ends go through the library's writer as numbers, so an integer and a double are sent in
  // their own spelling and the operation sees the kind that was drawn.
  return quorlin::json::to_compact(quorlin::json::Object{{"lower", Value(operand.lower)}, {"upper", Value(operand.upper)}});
}

// Points of the operand: both ends, a point inside, and zero when inside.
std::vector<Rational> points(const Operand& operand) {
  // The inner point is a quarter of the way up: for [-2, 6] it is (-6 + 6) / 4 = 0. It is exact
  // because it is computed in rationals. For an operand that is one point the three values
  // coincide.
  std::vector<Rational> chosen{operand.low, operand.high, (operand.low * 3 + operand.high) / 4};
  if (operand.low <= 0 && operand.high >= 0) chosen.push_back(0);
  return chosen;
}

// The answer's record, when it is numeric; a null end is unbounded.
struct Enclosure {
  std::optional<Rational> lower;
  std::optional<Rational> upper;
};

// With `nodes_allowed`, an answer whose ends are IR nodes (a quotient whose
// reciprocal overflowed) is no numeric answer rather than a failure.
std::optional<Enclosure> numeric_answer(const std::string& members, std::string& status, bool nodes_allowed = false) {
  // Nothing is returned for a failed request or an unresolved record. The status is handed out
  // through the reference and stays untouched when the request failed, so it says something about
  // the answer only after a result was read.
  const Value result = interval_result(members);
  if (result.is_null()) return std::nullopt;
  status = result.get("status")->as_string().str();
  if (status == "INTERVAL_UNRESOLVED") return std::nullopt;
  Enclosure enclosure;
  const Value& lower = *result.get("lower");
  const Value& upper = *result.get("upper");
  // This comes before the checks on numbers and nulls, which would report a node as a failure.
  if (nodes_allowed && (lower.is_object() || upper.is_object())) return std::nullopt;
  // An end is null only where a double overflowed.
  EXPECT_TRUE(lower.is_number() || lower.is_null()) << members;
  EXPECT_TRUE(upper.is_number() || upper.is_null()) << members;
  // A null end leaves its side empty, which expect_contains takes as unbounded and does not
  // compare.
  if (lower.is_number()) enclosure.lower = exact(lower.as_number());
  if (upper.is_number()) enclosure.upper = exact(upper.as_number());
  // Ties the status to the ends: two numbers must be marked verified, and a null on either side
  // symbolic. An exact singleton would fail here, so such answers must not be sent through this
  // function.
  EXPECT_EQ(status, lower.is_number() && upper.is_number() ? "INTERVAL_ARITHMETIC_VERIFIED" : "SYMBOLIC_INTERVAL");
  return enclosure;
}

void expect_contains(const Enclosure& enclosure, const Rational& value, const std::string& members) {
  // The two sides are checked separately, so an overflowed end does not stop the other one from
  // being tested. The message holds the request's members, enough to repeat a failing case.
  if (enclosure.lower) {
    EXPECT_LE(*enclosure.lower, value) << members << " excludes " << value;
  }
  if (enclosure.upper) {
    EXPECT_GE(*enclosure.upper, value) << members << " excludes " << value;
  }
}

// The seed is fixed, so a failure comes back on the next run, and the number of rounds comes from
// property_rounds. Exact results at chosen points are compared with the answer's ends, not with an
// expected text, so the test asks for enclosure and says nothing about how tight it is.
TEST(LegacyIntervalProperty, EveryNumericAnswerContainsEveryExactResult) {
  std::mt19937_64 random(20261215);
  for (int round = 0; round < quorlin::testing::property_rounds(400); ++round) {
    const Operand left = random_operand(random);
    const Operand right = random_operand(random);
    const std::string l = operand_text(left), r = operand_text(right);
    std::string status;

    // Each operation passed in wraps its result in Rational. A Boost number expression may be a
    // lazy object that refers to its operands, and the wrapping turns it into a value before it
    // leaves the lambda.
    auto check_binary = [&](std::string_view action, auto operation) {
      const std::string members = binary(action, l, r);
      const std::optional<Enclosure> answer = numeric_answer(members, status);
      if (!answer) return;
      for (const Rational& x : points(left)) {
        for (const Rational& y : points(right)) expect_contains(*answer, operation(x, y), members);
      }
    };
    check_binary("ADD", [](const Rational& x, const Rational& y) { return Rational(x + y); });
    check_binary("SUB", [](const Rational& x, const Rational& y) { return Rational(x - y); });
    check_binary("MUL", [](const Rational& x, const Rational& y) { return Rational(x * y); });
    // Touching zero counts as crossing: [0, 5] must be refused just like [-1, 5].
    const bool crosses_zero = right.low <= 0 && right.high >= 0;
    {
      const std::string members = binary("DIV", l, r);
      // Nodes are not allowed here because they are not expected: the smallest nonzero magnitude
      // random_endpoint gives is 2^-1000, and its reciprocal 2^1000 is still a finite double.
      const std::optional<Enclosure> answer = numeric_answer(members, status);
      // A denominator that may be zero is never divided by.
      EXPECT_EQ(answer.has_value(), !crosses_zero) << members;
      if (answer) {
        for (const Rational& x : points(left)) {
          for (const Rational& y : points(right)) expect_contains(*answer, x / y, members);
        }
      }
    }
    // The first pair spells out its type so that the braced list has one element type; the second
    // is converted to it. The lambdas capture nothing, which is what lets them become plain
    // function pointers.
    for (const auto& [action, operation] :
         {std::pair<std::string_view, Rational (*)(const Rational&)>{"NEG", [](const Rational& x) { return Rational(-x); }},
          {"ABS", [](const Rational& x) { return Rational(x < 0 ? -x : x); }}}) {
      const std::string members = unary(action, l);
      const std::optional<Enclosure> answer = numeric_answer(members, status);
      // A fatal check, because the next line reads the answer. NEG and ABS have no refusal for
      // operands with plain numeric ends, so a missing answer is an error here.
      ASSERT_TRUE(answer) << members;
      for (const Rational& x : points(left)) expect_contains(*answer, operation(x), members);
    }
  }
}

// Plain repeated multiplication in exact rationals, slow but independent of how the kernel raises
// to a power. A negative n inverts the positive power at the end: 2 and -3 give 8, then 1/8. The
// caller must keep x away from zero for negative n; for n = 0 the result is 1 even at zero.
Rational integer_power(const Rational& x, int n) {
  Rational result = 1;
  for (int i = 0; i < (n < 0 ? -n : n); ++i) result *= x;
  return n < 0 ? Rational(1 / result) : result;
}

TEST(LegacyIntervalProperty, EveryPowerContainsThePowersOfItsPoints) {
  std::mt19937_64 random(44);
  // Exponent 0 is compared as a whole record. Its status is EXACT_SINGLETON, which the status
  // check in numeric_answer would report as a failure.
  const std::string one = written({"1", "1", R"({"rule":"interval_power_zero"})", "EXACT_SINGLETON", true, true, "[]",
                                   "[]", "INTERVAL_PROPAGATION_KERNEL_VERIFIED"});
  for (int round = 0; round < 120; ++round) {
    const Operand operand = random_operand(random);
    const std::string value = operand_text(operand);
    const bool zero_inside = operand.low <= 0 && operand.high >= 0;
    // Both signs, odd and even exponents and zero are tried on the same operand, because they
    // differ in where the least value lies and in whether a division follows.
    for (int n = -6; n <= 6; ++n) {
      const std::string members = power(value, std::to_string(n));
      if (n == 0) {
        expect_interval({members, one});
        continue;
      }
      std::string status;
      // Nodes are allowed in this test: 2^-530 squared is 2^-1060, still above zero as a double,
      // but its reciprocal is beyond the largest double, so the quotient cannot have numeric ends.
      const std::optional<Enclosure> answer = numeric_answer(members, status, true);
      // A power that may be zero is never divided by.
      if (n < 0 && zero_inside) {
        EXPECT_FALSE(answer) << members;
      }
      if (!answer) continue;
      for (const Rational& x : points(operand)) {
        // The check above does not stop the test when it fails, so control can arrive here with
        // zero among the points. Skipping it keeps integer_power from dividing by zero.
        if (n < 0 && x == 0) continue;
        expect_contains(*answer, integer_power(x, n), members);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Elementary ranges against a 50-digit reference. Boost's exp, log, sqrt, sin
// and cos of cpp_bin_float_50 are accurate to a few units in the 50th digit,
// some 10^33 times finer than the spacing of doubles near the same values;
// values that doubles hold exactly (exp 0, log 1, sin 0, cos 0, the roots of
// squares) it computes exactly. So a bound that excludes the reference value
// excludes the true one.

using Reference = boost::multiprecision::cpp_bin_float_50;

Reference reference(const Rational& value) {
  // For doubles and 64-bit integers the denominator is a power of two and both parts fit the
  // 50-digit type, so the quotient is exact. A point between ends of very different size may be
  // rounded in the last digits.
  return Reference(boost::multiprecision::numerator(value)) / Reference(boost::multiprecision::denominator(value));
}

double uniform(std::mt19937_64& random, double low, double high) {
  // Shifting by 11 leaves 53 bits, as many as a double holds, so the scaled fraction is exact and
  // lies in [0, 1). A fraction of one half between -10 and 10 gives 0.
  return low + (high - low) * static_cast<double>(random() >> 11) * 0x1p-53;
}

// A positive end: a double of any magnitude, a small integer, or an integer
// beyond 2^53 that has no exact double.
Number positive_endpoint(std::mt19937_64& random) {
  // All four kinds are above zero, so a logarithm or root of such an operand is never outside its
  // domain and the caller can demand an answer.
  switch (random() % 4) {
    // A fraction between 0.5 and 1 scaled by 2^-1000 to 2^999, so magnitudes are spread over the
    // exponents instead of crowding near the top as a uniform draw would.
    case 0: return Number::from_double(std::ldexp(uniform(random, 0.5, 1.0), static_cast<int>(random() % 2000) - 1000));
    case 1: return Number::from_signed(static_cast<std::int64_t>(random() % 100) + 1);
    // The sum is odd for each draw, and doubles just above 2^53 are two apart, so the value lies
    // halfway between two of them and has to be read outward.
    case 2: return Number::from_unsigned((std::uint64_t(1) << 53) + 1 + 2 * (random() % 1000));
    default: return Number::from_double(uniform(random, 1e-3, 1e3));
  }
}

// An argument of sine and cosine: near the origin, up to 2^21 (beyond the
// 2^20 at which the whole range is answered), small integers, and near
// extrema and zeros k*pi/2 far out, where extrema computed in doubles drift.
Number periodic_endpoint(std::mt19937_64& random) {
  switch (random() % 5) {
    case 0: return Number::from_double(uniform(random, -10, 10));
    // About half of these lie beyond 2^20 in magnitude, so both the computed answer and the whole
    // range from -1 to 1 are reached.
    case 1: return Number::from_double(uniform(random, -0x1p21, 0x1p21));
    case 2: return Number::from_signed(static_cast<std::int64_t>(random() % 41) - 20);
    // At most about 157080 in magnitude, below 2^20, so the range is computed and an extremum or
    // zero lies right beside the end.
    case 3: return Number::from_double(std::round(uniform(random, -1e5, 1e5)) * 1.5707963267948966);
    // Up to about 1.57e9, so most of these are past 2^20 and test that the whole range is answered
    // there.
    default: return Number::from_double(std::round(uniform(random, -1e9, 1e9)) * 1.5707963267948966);
  }
}

// Gives two chosen ends the same guarantees as random_operand: exact values beside the numbers,
// and the lower end first. Callers can therefore draw the ends in any order.
Operand ordered(Number lower, Number upper) {
  Operand operand{lower, upper, exact(lower), exact(upper)};
  if (operand.low > operand.high) {
    std::swap(operand.lower, operand.upper);
    std::swap(operand.low, operand.high);
  }
  return operand;
}

void expect_contains(const Enclosure& enclosure, const Reference& value, const std::string& members) {
  // The bound is raised to the reference type. Rounding the reference value to a double instead
  // would hide a bound that is wrong by less than one step.
  if (enclosure.lower) {
    EXPECT_LE(reference(*enclosure.lower), value) << members << " excludes " << value;
  }
  if (enclosure.upper) {
    EXPECT_GE(reference(*enclosure.upper), value) << members << " excludes " << value;
  }
}

// The operands are drawn so that no function can refuse them, which turns a missing answer into a
// failure. Besides the points of the operand, sine and cosine are checked at their extrema, which
// the few sample points would nearly always miss.
TEST(LegacyIntervalProperty, EveryElementaryRangeContainsTheValuesOfItsPoints) {
  std::mt19937_64 random(4403);
  const Reference pi = boost::math::constants::pi<Reference>();
  for (int round = 0; round < 150; ++round) {
    // Pairs a function's request name with the operand drawn for it and the reference it is
    // measured against.
    struct Function {
      std::string_view name;
      Operand operand;
      Reference (*f)(const Reference&);
    };
    // Half the periodic operands are narrow, so that extrema fall near ends.
    auto periodic_operand = [&random]() {
      const Number start = periodic_endpoint(random);
      // The near end is at most 4 away, a little more than pi, so such a range holds no extremum,
      // one or at most two. The offset may be negative; ordered() puts the ends right.
      return random() % 2 ? ordered(start, Number::from_double(start.to_double() + uniform(random, -4, 4)))
                          : ordered(start, periodic_endpoint(random));
    };
    // Built anew in each round, so each function gets fresh operands. The exponential stays
    // between -745 and 709: exp(709) is about 8.2e307 and still finite, while exp(-745) is near
    // the smallest positive double.
    const std::vector<Function> functions = {
        {"exp",
         ordered(Number::from_double(uniform(random, -745, 709)), Number::from_double(uniform(random, -745, 709))),
         [](const Reference& x) { return Reference(exp(x)); }},
        {"ln", ordered(positive_endpoint(random), positive_endpoint(random)),
         [](const Reference& x) { return Reference(log(x)); }},
        {"sqrt", ordered(positive_endpoint(random), positive_endpoint(random)),
         [](const Reference& x) { return Reference(sqrt(x)); }},
        {"sin", periodic_operand(), [](const Reference& x) { return Reference(sin(x)); }},
        {"cos", periodic_operand(), [](const Reference& x) { return Reference(cos(x)); }},
    };
    for (const Function& function : functions) {
      const std::string members = elementary("\"" + std::string(function.name) + "\"", operand_text(function.operand));
      std::string status;
      const std::optional<Enclosure> answer = numeric_answer(members, status);
      // Fatal, because the answer is read in the next line and again for the extrema.
      ASSERT_TRUE(answer) << members;
      for (const Rational& x : points(function.operand)) expect_contains(*answer, function.f(reference(x)), members);
      if (function.name != "sin" && function.name != "cos") continue;
      // The extrema k*pi + c inside the operand, when there are few.
      const Reference c = function.name == "sin" ? Reference(pi / 2) : Reference(0);
      // The first and last whole k with k*pi + c inside the operand. For sine on [1, 3], (1 -
      // pi/2) / pi is about -0.18 and rounds up to 0, (3 - pi/2) / pi is about 0.45 and rounds
      // down to 0, so the one extremum is pi/2. With none inside, last is below first and the loop
      // does not run.
      const Reference first = ceil((reference(function.operand.low) - c) / pi);
      const Reference last = floor((reference(function.operand.high) - c) / pi);
      // Up to five extrema are checked. This bounds the loop, since far apart ends can have
      // hundreds of millions of them between.
      if (last - first > 4) continue;
      for (Reference k = first; k <= last; k += 1) {
        // The remainder keeps the sign of k, so an odd negative k gives -1 and not 1; comparing
        // with 0 is right for both signs.
        const bool even = fmod(k, Reference(2)) == 0;
        // One rule serves both functions: sine at k*pi + pi/2 and cosine at k*pi are 1 for even k
        // and -1 for odd k. The exact value is used, free of the rounding in k*pi.
        expect_contains(*answer, Reference(even ? 1 : -1), members);
      }
    }
  }
}

}  // namespace
