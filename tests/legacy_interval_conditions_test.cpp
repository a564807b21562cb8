// Branch conditions, range constraints, refinement and simplification of
// LEGACY_INTERVAL through the C interface: tables of requests with their exact
// answers, and properties checked with exact rationals (a decided branch is
// never contradicted by a pair of points; a refined record keeps every point
// that satisfies the branch outcome).
#include <gtest/gtest.h>

#include <boost/multiprecision/cpp_int.hpp>

#include <cmath>
#include <cstdint>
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

// 2^53 + 1, the least positive integer without an exact double, and the
// doubles on either side of it.
const std::string kAbove = "9007199254740993";
// The ".0" matters: it makes the JSON number a double, while the same digits without it are an
// integer. The rows below count the two kinds as equal in order but not as the same number.
const std::string kTwo53 = "9007199254740992.0";
const std::string kTwo53Next = "9007199254740994.0";

// ---------------------------------------------------------------------------
// CONDITION

std::string condition(std::string_view op, std::string_view left, std::string_view right,
                      std::string_view more = "") {
  // Builds only the members of the request, without outer braces, so that more members can be
  // appended. The operands are pasted in as raw JSON, which lets a test send null, an array or a
  // bare number where a record is expected.
  std::string text = R"("action":"CONDITION","left":)" + std::string(left) + R"(,"right":)" + std::string(right);
  // An empty operator leaves the member out altogether. A test can then supply its own through the
  // last argument, such as "operator":5, without writing the key twice.
  if (!op.empty()) text += R"(,"operator":")" + std::string(op) + "\"";
  if (!more.empty()) text += "," + std::string(more);
  return text;
}

// The refinement is raw JSON too, null unless a case names a triple such as ["x","<=",5]. The keys
// stand in alphabetical order, as in the other expected answers here.
std::string decided(std::string_view status, std::string_view refinement = "null") {
  return R"({"refinement":)" + std::string(refinement) + R"(,"status":")" + std::string(status) + "\"}";
}

// For left [a,b] and right [c,d], ">" is proven true when a > d and proven false when b <= c;
// otherwise the branch splits. With [2,4] and [1,2], 2 > 2 fails and 4 <= 1 fails, so ">" splits,
// while ">=" needs only 2 >= 2 and is true. "==" is false once the ranges are disjoint, and true
// only when all four ends are the same number.
TEST(LegacyIntervalCondition, BothSpellingsOfEachComparisonDecideTheBranch) {
  struct Row {
    std::string left, right;
    std::string_view greater, greater_or_equal, less, less_or_equal, equal;
  };
  constexpr std::string_view T = "BRANCH_PROVEN_TRUE", F = "BRANCH_PROVEN_FALSE", S = "BRANCH_INTERVAL_SPLIT";
  const std::vector<Row> rows = {
      {record("3", "4"), record("1", "2"), T, T, F, F, F},
      {record("1", "2"), record("3", "4"), F, F, T, T, F},
      // Touching at 2: ">" false, ">=" true.
      {record("2", "4"), record("1", "2"), S, T, F, S, S},
      {record("1", "2"), record("2", "5"), F, S, S, T, S},
      {record("0", "1"), record("1", "2"), F, S, S, T, S},
      {record("1", "3"), record("2", "5"), S, S, S, S, S},
      // Equality is proven only for the same JSON number on both sides.
      {record("2", "2"), record("2", "2"), F, T, F, T, T},
      {record("2", "2"), record("2.0", "2.0"), F, T, F, T, S},
      {record("1", "1"), record("3", "4"), F, F, T, T, F},
      {record("0", "0"), record("-0.0", "-0.0"), F, T, F, T, S},
      {record("-0.0", "0.0"), record("0.0", "-0.0"), F, T, F, T, T},
      // Ends out of order: proven true is tested first.
      {record("5", "0"), record("1", "2"), T, T, T, T, F},
      // Exact values: 2^53 + 1 lies above the double 2^53 and below the next.
      {record(kAbove, kAbove), record(kTwo53, kTwo53), T, T, F, F, F},
      {record(kTwo53, kTwo53), record(kAbove, kAbove), F, F, T, T, F},
      {record(kAbove, kAbove), record(kTwo53Next, kTwo53Next), F, F, T, T, F},
      {record("9007199254740992", "9007199254740992"), record(kTwo53, kTwo53), F, T, F, T, S},
      // Integers beyond the signed range and at its low end against doubles.
      {record("18446744073709551615", "18446744073709551615"),
       record("1.8446744073709552e+19", "1.8446744073709552e+19"), F, F, T, T, F},
      {record("-9223372036854775807", "-9223372036854775807"),
       record("-9.223372036854776e+18", "-9.223372036854776e+18"), T, T, F, F, F},
      {record("-9223372036854775808", "-9223372036854775808"),
       record("-9.223372036854776e+18", "-9.223372036854776e+18"), F, T, F, T, S},
      {record("-1", "1"), record("-0.5", "0.5"), S, S, S, S, S},
      {record("0.5", "0.5"), record("1", "1"), F, F, T, T, F},
  };
  // Each operator points at the column holding its verdict. Both spellings of a comparison share
  // one column, so a spelling that was decided differently from its twin would fail on some row.
  // "!=" and "Ne" have no column because they are never decided; the next test covers them.
  const std::pair<std::string_view, std::string_view Row::*> operators[] = {
      {">", &Row::greater},   {"Gt", &Row::greater},        {">=", &Row::greater_or_equal},
      {"GtE", &Row::greater_or_equal}, {"<", &Row::less},   {"Lt", &Row::less},
      {"<=", &Row::less_or_equal},     {"LtE", &Row::less_or_equal}, {"==", &Row::equal},
      {"Eq", &Row::equal},
  };
  for (const Row& row : rows) {
    for (const auto& [op, expected] : operators) {
      // Each row is sent once per spelling, ten requests in all, with row.*expected picking the
      // verdict from the column paired with the operator.
      expect_interval({condition(op, row.left, row.right), decided(row.*expected)});
    }
  }
}

// Each unresolved case has one defect: an operator that is not spelled exactly, an end that is no
// number, an operand that is no record, or one of three statuses that bar a record from use. One
// bad operand is enough, on either side.
TEST(LegacyIntervalCondition, UnusableOperandsAndOperatorsLeaveTheBranchUnresolved) {
  const std::string U = decided("BRANCH_FEASIBILITY_UNRESOLVED");
  // [3,4] lies wholly above [1,2], so ">" would be proven true for this pair, as in the first row
  // of the previous test. An unresolved answer can therefore come only from the defect that the
  // case adds.
  const std::string fine = record("3", "4");
  const std::string low = record("1", "2");
  const std::vector<KernelCase> cases = {
      {condition("gte", fine, low), U},
      {condition("!=", fine, low), U},
      {condition("Ne", fine, low), U},
      {condition("GT", fine, low), U},
      {condition("> ", fine, low), U},
      {condition("", fine, low), U},
      {condition("", fine, low, R"("operator":5)"), U},
      {condition(">", record(kX, "4"), low), U},
      {condition(">", fine, record("1", "null")), U},
      {condition(">", fine, record("1", R"("2")")), U},
      {condition(">", fine, "{}"), U},
      {condition(">", "5", low), U},
      {condition(">", "[3,4]", low), U},
      {condition(">", fine, record("1", "2", R"("status":"INTERVAL_UNRESOLVED")")), U},
      {condition(">", record("3", "4", R"("status":"NUMERICALLY_OBSERVED_ONLY")"), low), U},
      {condition(">", fine, record("1", "2", R"("status":"INTERVAL_INVALID")")), U},
      // Any other status, or one that is no text, is usable.
      {condition(">", record("3", "4", R"("status":"SYMBOLIC_INTERVAL")"), record("1", "2", R"("status":7)")),
       decided("BRANCH_PROVEN_TRUE")},
  };
  for (const KernelCase& c : cases) expect_interval(c);
  // No operator at all.
  expect_interval({R"("action":"CONDITION","left":)" + fine + R"(,"right":)" + low, U});
  // With no operands and no operator the request still gets an ordinary unresolved answer, not an
  // error.
  expect_interval({R"("action":"CONDITION")", U});
}

// The refinement is the triple of variable name, operator and number. It needs a left node whose
// "op" is exactly "FreeVariable", and a resolved right record whose two ends are the same JSON
// number: 5 and 5 qualify, 5.0 and 5 do not. It is worked out apart from the verdict, so an
// unresolved branch can carry a triple and a proven one can carry null.
TEST(LegacyIntervalCondition, AFreeVariableComparedWithAnExactNumberIsRefined) {
  const std::string fine = record("3", "4");
  // The node travels in its own member beside the left interval: the interval feeds the verdict,
  // the node only the refinement. A case may spoil one and leave the other intact.
  const std::string node = R"("left_node":)" + kX;
  const std::vector<KernelCase> cases = {
      {condition("<=", fine, record("5", "5"), node), decided("BRANCH_PROVEN_TRUE", R"(["x","<=",5])")},
      {condition("<=", fine, record("5.0", "5.0"), node), decided("BRANCH_PROVEN_TRUE", R"(["x","<=",5.0])")},
      {condition("<=", fine, record("5", "6"), node), decided("BRANCH_PROVEN_TRUE")},
      {condition("<=", fine, record("5.0", "5"), node), decided("BRANCH_PROVEN_TRUE")},
      {condition("<=", fine, record("5", "5"), R"("left_node":{"op":"BoundVariable","name":"x"})"),
       decided("BRANCH_PROVEN_TRUE")},
      // The operator is copied whatever it is, even when it decides nothing.
      {condition("!=", fine, record("0", "0"), node),
       decided("BRANCH_FEASIBILITY_UNRESOLVED", R"(["x","!=",0])")},
      {condition("", fine, record("0", "0"), node), decided("BRANCH_FEASIBILITY_UNRESOLVED", R"(["x","",0])")},
      // The refinement does not need a usable left side.
      {condition(">", "null", record("0", "0"), node), decided("BRANCH_FEASIBILITY_UNRESOLVED", R"(["x",">",0])")},
      {condition(">", fine, record("0", "0"), R"("left_node":{"op":"FreeVariable"})"),
       decided("BRANCH_PROVEN_TRUE", R"([null,">",0])")},
      {condition(">", fine, record("0", "0"), R"("left_node":{"op":"FreeVariable","name":{"k":[1]}})"),
       decided("BRANCH_PROVEN_TRUE", R"([{"k":[1]},">",0])")},
      // The right side must be a resolved exact number.
      {condition(">", fine, record("0", "0", R"("status":"INTERVAL_INVALID")"), node),
       decided("BRANCH_FEASIBILITY_UNRESOLVED")},
      {condition(">", fine, record(kX, kX), node), decided("BRANCH_FEASIBILITY_UNRESOLVED")},
      {condition(">", fine, "{}", node), decided("BRANCH_FEASIBILITY_UNRESOLVED")},
      {condition(">", fine, record("0", "0"), R"("left_node":{"op":"FreeVariable ","name":"x"})"),
       decided("BRANCH_PROVEN_TRUE")},
      {condition(">", fine, record("0", "0"), R"("left_node":"x")"), decided("BRANCH_PROVEN_TRUE")},
      {condition(">", fine, record("0", "0"), R"("left_node":[{"op":"FreeVariable","name":"x"}])"),
       decided("BRANCH_PROVEN_TRUE")},
  };
  for (const KernelCase& c : cases) expect_interval(c);
}

// ---------------------------------------------------------------------------
// CONSTRAINT_STATUS

std::string constraint(std::string_view interval, std::string_view lower, std::string_view upper) {
  // An empty bound is left out of the request, which tests a missing member. A bound of the wrong
  // type is passed as raw JSON instead, such as the text "0" with its quotes.
  std::string text = R"("action":"CONSTRAINT_STATUS","interval":)" + std::string(interval);
  if (!lower.empty()) text += R"(,"lower":)" + std::string(lower);
  if (!upper.empty()) text += R"(,"upper":)" + std::string(upper);
  return text;
}

// Proven needs both ends within the required range, ends included. Violated needs the whole
// enclosure strictly beyond one bound. [1,3] against [0,1] is neither: 3 exceeds 1, yet the point
// 1 is still allowed. Exact comparison shows at 2^53 + 1, which rounding would turn into 2^53 and
// so wrongly prove to be at most 2^53.
TEST(LegacyIntervalConstraint, AnEnclosureInsideTheRangeIsProvenAndOneOutsideViolated) {
  const std::string P = R"({"status":"OUTPUT_RANGE_CONSTRAINT_PROVEN"})";
  const std::string V = R"({"status":"OUTPUT_RANGE_CONSTRAINT_VIOLATED"})";
  const std::string N = R"({"status":"OUTPUT_RANGE_CONSTRAINT_NOT_PROVEN"})";
  const std::vector<KernelCase> cases = {
      {constraint(record("0.2", "0.8"), "0", "1"), P},
      {constraint(record("0", "1"), "0", "1"), P},
      {constraint(record("0", "1"), "0.0", "1.0"), P},
      // Flags are not consulted: the closed range is what is checked.
      {constraint(record("0", "1", R"("lower_closed":false,"upper_closed":false)"), "0", "1"), P},
      {constraint(record("2", "3"), "0", "1"), V},
      {constraint(record("-3", "-0.5"), "0", "1"), V},
      {constraint(record("1", "3"), "0", "1"), N},
      {constraint(record("-1", "0"), "0", "1"), N},
      {constraint(record("-1", "2"), "0", "1"), N},
      // Integers beyond 2^53 are compared exactly.
      {constraint(record("0", kAbove), "0", "9007199254740992"), N},
      {constraint(record("0", kAbove), "0", kTwo53), N},
      {constraint(record("0", "9007199254740992"), "0", kAbove), P},
      {constraint(record(kAbove, kAbove), "0", kTwo53), V},
      {constraint(record(kTwo53, kTwo53), kAbove, kTwo53Next), V},
      {constraint(record("18446744073709551615", "18446744073709551615"), "0", "1.8446744073709552e+19"), P},
      {constraint(record("-9223372036854775808", "0"), "-9.223372036854776e+18", "0"), P},
      // Anything not numeric or not resolved is not proven, however far out.
      {constraint(record("5", "6"), "0", ""), N},
      {constraint(record("5", "6"), "", "1"), N},
      {constraint(record("5", "6"), R"("0")", "1"), N},
      {constraint(record("5", "6", R"("status":"NUMERICALLY_OBSERVED_ONLY")"), "0", "1"), N},
      {constraint(record("5", "6", R"("status":"INTERVAL_UNRESOLVED")"), "0", "1"), N},
      {constraint(record("0.5", "0.5", R"("status":"INTERVAL_INVALID")"), "0", "1"), N},
      {constraint(record(kX, "6"), "0", "1"), N},
      {constraint("null", "0", "1"), N},
      {constraint("[0.5,0.5]", "0", "1"), N},
  };
  for (const KernelCase& c : cases) expect_interval(c);
}

// ---------------------------------------------------------------------------
// REFINE

std::string refine(std::string_view value, std::string_view op, std::string_view truth, std::string_view cutoff,
                   std::string_view more = "") {
  // Each empty argument leaves its member out, which is not the same request as sending null, so
  // tests that want null must write it. The last argument carries the name, or an operator that is
  // not text.
  std::string text = R"("action":"REFINE")";
  if (!value.empty()) text += R"(,"value":)" + std::string(value);
  if (!op.empty()) text += R"(,"operator":")" + std::string(op) + "\"";
  if (!truth.empty()) text += R"(,"truth":)" + std::string(truth);
  if (!cutoff.empty()) text += R"(,"cutoff":)" + std::string(cutoff);
  if (!more.empty()) text += "," + std::string(more);
  return text;
}

// Writes the provenance expected when the input record had none. The cutoff has to be given in its
// double form, so a request with cutoff 3 is matched by "3.0". The name defaults to null because a
// request without a name is answered that way.
std::string path(std::string_view op, std::string_view cutoff, std::string_view name = "null") {
  return R"({"path_refinement":[)" + std::string(name) + R"(,")" + std::string(op) + R"(",)" + std::string(cutoff) +
         "]}";
}

// A true outcome applies the comparison as written and a false one applies its negation. "Gt"
// false means x <= 3, so [1,5] becomes [1,3] with 3 kept; "GtE" false means x < 3, the same end
// but open.
TEST(LegacyIntervalRefine, EachOperatorAndOutcomeMovesOneEndToTheCutoff) {
  // [1, 5] with cutoff 3: which end moves, and whether 3 stays in the set.
  struct Row {
    std::string_view op;
    std::string_view truth;
    // True when the outcome bounds the value from below, as x > 3 and x >= 3 do; otherwise the
    // upper end moves.
    bool lower_moves;
    // Whether the cutoff itself satisfies the outcome, which becomes the flag of the moved end.
    bool closed;
  };
  const std::vector<Row> rows = {
      {"Gt", "true", true, false},    {"Gt", "false", false, true},   {"GtE", "true", true, true},
      {"GtE", "false", false, false}, {"Lt", "true", false, false},   {"Lt", "false", true, true},
      {"LtE", "true", false, true},   {"LtE", "false", true, false},
  };
  // Gives the symbol for a name from the table above. The last return stands for "LtE", so a row
  // with a further operator needs its own branch here.
  auto spelled = [](std::string_view op) -> std::string_view {
    if (op == "Gt") return ">";
    if (op == "GtE") return ">=";
    if (op == "Lt") return "<";
    return "<=";
  };
  for (const Row& row : rows) {
    for (std::string_view op : {row.op, spelled(row.op)}) {
      const std::string flag = row.closed ? "true" : "false";
      // The moved end is written as a double with a flag, while the other end stays the integer it
      // was and gains no flag, since the record had none. The path repeats the operator in the
      // spelling of the request, so the expected text is rebuilt for each one.
      const std::string answer =
          row.lower_moves
              ? R"({"lower":3.0,"lower_closed":)" + flag + R"(,"provenance":)" + path(op, "3.0") + R"(,"upper":5})"
              : R"({"lower":1,"provenance":)" + path(op, "3.0") + R"(,"upper":3.0,"upper_closed":)" + flag + "}";
      expect_interval({refine(record("1", "5"), op, row.truth, "3"), answer});
    }
  }
}

// The end that may move becomes the tighter of the old end and the cutoff: the larger for a lower
// end, the smaller for an upper one. For [5,10] and x > 3 the lower end stays 5, but comes back as
// 5.0 with an explicit flag. Rounding goes outward so that no point is lost: 2^53 + 1 becomes 2^53
// as a lower end and 2^53 + 2 as an upper one.
TEST(LegacyIntervalRefine, KeptEndsKeepTheirFlagsAndTiesCloseOnlyWhenBothAgree) {
  const std::vector<KernelCase> cases = {
      // The old end lies beyond the cutoff: kept with its own flag, as a double.
      {refine(record("5", "10"), "Gt", "true", "3"),
       R"({"lower":5.0,"lower_closed":true,"provenance":)" + path("Gt", "3.0") + R"(,"upper":10})"},
      {refine(record("5", "10", R"("lower_closed":false)"), "GtE", "true", "3"),
       R"({"lower":5.0,"lower_closed":false,"provenance":)" + path("GtE", "3.0") + R"(,"upper":10})"},
      {refine(record("1", "5"), "GtE", "true", "0"),
       R"({"lower":1.0,"lower_closed":true,"provenance":)" + path("GtE", "0.0") + R"(,"upper":5})"},
      {refine(record("1", "5", R"("upper_closed":false)"), "LtE", "true", "7"),
       R"({"lower":1,"provenance":)" + path("LtE", "7.0") + R"(,"upper":5.0,"upper_closed":false})"},
      // A flag that is no boolean reads as closed.
      {refine(record("5", "10", R"("lower_closed":"no")"), "Gt", "true", "3"),
       R"({"lower":5.0,"lower_closed":true,"provenance":)" + path("Gt", "3.0") + R"(,"upper":10})"},
      // The cutoff replaces the old end: the outcome's flag, whatever the old one.
      {refine(record("1", "5", R"("upper_closed":false)"), "LtE", "true", "3"),
       R"({"lower":1,"provenance":)" + path("LtE", "3.0") + R"(,"upper":3.0,"upper_closed":true})"},
      {refine(record("1", "5", R"("lower_closed":false)"), "Lt", "false", "2.5"),
       R"({"lower":2.5,"lower_closed":true,"provenance":)" + path("Lt", "2.5") + R"(,"upper":5})"},
      // Ties: closed only when both say closed.
      {refine(record("1", "5", R"("upper_closed":false)"), "LtE", "true", "5"),
       R"({"lower":1,"provenance":)" + path("LtE", "5.0") + R"(,"upper":5.0,"upper_closed":false})"},
      {refine(record("1", "5"), "Lt", "true", "5.0"),
       R"({"lower":1,"provenance":)" + path("Lt", "5.0") + R"(,"upper":5.0,"upper_closed":false})"},
      {refine(record("1", "5"), "LtE", "true", "5"),
       R"({"lower":1,"provenance":)" + path("LtE", "5.0") + R"(,"upper":5.0,"upper_closed":true})"},
      {refine(record("3.0", "5"), ">", "true", "3"),
       R"({"lower":3.0,"lower_closed":false,"provenance":)" + path(">", "3.0") + R"(,"upper":5})"},
      // An end that is no number is replaced by the cutoff.
      {refine(record(kX, "5", R"("lower_closed":false)"), ">=", "true", "3"),
       R"({"lower":3.0,"lower_closed":true,"provenance":)" + path(">=", "3.0") + R"(,"upper":5})"},
      {refine(R"({"upper":5})", "<", "false", "-2"),
       R"({"lower":-2.0,"lower_closed":true,"provenance":)" + path("<", "-2.0") + R"(,"upper":5})"},
      // Integers without an exact double are read outward as ends, the
      // cutoff in the path is its nearest double.
      {refine(record("0", "1152921504606846976"), "Gt", "true", kAbove),
       R"({"lower":9007199254740992.0,"lower_closed":false,"provenance":)" + path("Gt", kTwo53) +
           R"(,"upper":1152921504606846976})"},
      {refine(record("0", "1152921504606846976"), "Lt", "true", kAbove),
       R"({"lower":0,"provenance":)" + path("Lt", kTwo53) + R"(,"upper":9007199254740994.0,"upper_closed":false})"},
      {refine(record(kAbove, "1152921504606846976"), "GtE", "true", kTwo53),
       R"({"lower":9007199254740992.0,"lower_closed":true,"provenance":)" + path("GtE", kTwo53) +
           R"(,"upper":1152921504606846976})"},
      {refine(record("0", kAbove), "LtE", "true", "9007199254740995"),
       R"({"lower":0,"provenance":)" + path("LtE", "9007199254740996.0") +
           R"(,"upper":9007199254740994.0,"upper_closed":true})"},
  };
  for (const KernelCase& c : cases) expect_interval(c);
}

// Refining changes one end, its flag and the "path_refinement" entry of the provenance; other
// members pass through, "status" included. A missing or null value is treated as an empty record.
// Any other value that is no object yields an unresolved record holding that value as its
// "expression". Any truth but the boolean true selects the false outcome, so "Gt" with truth 1
// yields an upper end of 3.0, closed.
TEST(LegacyIntervalRefine, TheRecordKeepsEverythingElseAndRemembersThePath) {
  // Already holds a "path_refinement" beside a "rule", so the first case shows both halves of the
  // merge: the old path is overwritten and the rule survives.
  const std::string provenance = R"("provenance":{"path_refinement":"old","rule":"interval_add"})";
  const std::vector<KernelCase> cases = {
      {refine(record("1", "5", R"("status":"INTERVAL_ARITHMETIC_VERIFIED","interval_id":"a",)" + provenance), "Gt",
              "true", "3", R"("name":{"k":1})"),
       R"({"interval_id":"a","lower":3.0,"lower_closed":false,"provenance":{"path_refinement":[{"k":1},"Gt",3.0],)"
       R"("rule":"interval_add"},"status":"INTERVAL_ARITHMETIC_VERIFIED","upper":5})"},
      // A provenance that is no object is replaced.
      {refine(record("1", "5", R"("provenance":"text")"), "Gt", "true", "3", R"("name":"b1")"),
       R"({"lower":3.0,"lower_closed":false,"provenance":)" + path("Gt", "3.0", R"("b1")") + R"(,"upper":5})"},
      {refine(record("1", "5", R"("provenance":[1])"), "Gt", "true", "3"),
       R"({"lower":3.0,"lower_closed":false,"provenance":)" + path("Gt", "3.0") + R"(,"upper":5})"},
      // Without a value only the refined end is known.
      {refine("", "Gt", "true", "3"), R"({"lower":3.0,"lower_closed":false,"provenance":)" + path("Gt", "3.0") + "}"},
      {refine("null", "Lt", "true", "-1.5"),
       R"({"provenance":)" + path("Lt", "-1.5") + R"(,"upper":-1.5,"upper_closed":false})"},
      // Truth counts only as the boolean true.
      {refine(record("1", "5"), "Gt", "", "3"),
       R"({"lower":1,"provenance":)" + path("Gt", "3.0") + R"(,"upper":3.0,"upper_closed":true})"},
      {refine(record("1", "5"), "Gt", R"("true")", "3"),
       R"({"lower":1,"provenance":)" + path("Gt", "3.0") + R"(,"upper":3.0,"upper_closed":true})"},
      {refine(record("1", "5"), "Gt", "1", "3"),
       R"({"lower":1,"provenance":)" + path("Gt", "3.0") + R"(,"upper":3.0,"upper_closed":true})"},
      // A value that cannot take the refinement.
      {refine("5", "Gt", "true", "3"),
       R"({"assumptions":[],"dimensions":[],"lower":null,"lower_closed":true,"numeric_domain":"MATHEMATICAL_RANGE",)"
       R"("proof_status":"INTERVAL_UNRESOLVED","provenance":{"diagnostic":"INTERVAL_UNRESOLVED","expression":5},)"
       R"("status":"INTERVAL_UNRESOLVED","upper":null,"upper_closed":true})"},
      {refine("[1,5]", "Gt", "true", "3"),
       R"({"assumptions":[],"dimensions":[],"lower":null,"lower_closed":true,"numeric_domain":"MATHEMATICAL_RANGE",)"
       R"("proof_status":"INTERVAL_UNRESOLVED","provenance":{"diagnostic":"INTERVAL_UNRESOLVED","expression":[1,5]},)"
       R"("status":"INTERVAL_UNRESOLVED","upper":null,"upper_closed":true})"},
  };
  for (const KernelCase& c : cases) expect_interval(c);
}

// The operator and the cutoff are checked before the value. The value 5 with "gt" comes back as 5,
// whereas with the valid "Gt" the previous test gets an unresolved record for it. Equality counts
// as no comparison here, and a missing value is answered as null.
TEST(LegacyIntervalRefine, WithoutAComparisonOrANumericCutoffTheValueIsAnsweredUnchanged) {
  // The text flag "x" and the provenance without a path would both give away a partial rewrite:
  // the flag must not be normalized and no path may be added.
  const std::string value = record("1", "5", R"("provenance":{"rule":"r"},"upper_closed":"x")");
  const std::string unchanged = R"({"lower":1,"provenance":{"rule":"r"},"upper":5,"upper_closed":"x"})";
  const std::vector<KernelCase> cases = {
      {refine(value, "GreaterThan", "true", "3"), unchanged},
      {refine(value, "gt", "true", "3"), unchanged},
      {refine(value, "==", "true", "3"), unchanged},
      {refine(value, "Eq", "true", "3"), unchanged},
      {refine(value, "", "true", "3"), unchanged},
      {refine(value, "Gt", "true", R"("3")"), unchanged},
      {refine(value, "Gt", "true", ""), unchanged},
      {refine(value, "Gt", "true", "null"), unchanged},
      {refine(value, "", "true", "3", R"("operator":7)"), unchanged},
      {refine("", "Gt", "true", R"("3")"), "null"},
      {refine("5", "gt", "true", "3"), "5"},
  };
  for (const KernelCase& c : cases) expect_interval(c);
}

// ---------------------------------------------------------------------------
// SIMPLIFY

std::string simplify(std::string_view node) { return R"("action":"SIMPLIFY","node":)" + std::string(node); }

// Writes "args" before "op", the order in which answers list their keys. The same call can
// therefore build both a request and the answer expected when no rule applies. The arguments are
// raw JSON texts.
std::string op(std::string_view name, std::vector<std::string> args) {
  std::string text = R"({"args":[)";
  for (std::size_t i = 0; i < args.size(); ++i) text += (i ? "," : "") + args[i];
  return text + R"(],"op":")" + std::string(name) + "\"}";
}

std::string constant(std::string_view value) { return R"({"op":"Constant","value":)" + std::string(value) + "}"; }

const std::string kY = R"({"name":"y","op":"FreeVariable"})";
// The zero that replaces a - a. It carries a "simplification" mark and so differs from a plain
// zero constant, yet it still counts as zero for the sum and product rules further up the tree.
const std::string kSubSelf = R"({"op":"Constant","simplification":"sub_self","value":0})";
// The product rule answers this plain zero even when the factor it met was the marked one, as the
// case with 1 * (0 + (y - y)) shows.
const std::string kZero = constant("0");

// The rules are a - a = 0, a * 0 = 0, a * 1 = a and a + 0 = a. For the difference, key order does
// not matter and 0.0 equals -0.0, but 1 and 1.0 differ. In 1 * (0 + (y - y)) the difference
// becomes the marked zero, the sum hands that on unchanged, and the product, testing for zero
// before one, answers the plain zero.
TEST(LegacyIntervalSimplify, FourIdentitiesRewriteEachNodeOnceAfterItsChildren) {
  const std::vector<KernelCase> cases = {
      {simplify(R"({"op":"Subtract","args":[{"op":"FreeVariable","name":"x"},{"name":"x","op":"FreeVariable"}]})"),
       kSubSelf},
      {simplify(op("Subtract", {"1", "1"})), kSubSelf},
      {simplify(op("Subtract", {"0.0", "-0.0"})), kSubSelf},
      {simplify(op("Subtract", {"1", "1.0"})), op("Subtract", {"1", "1.0"})},
      {simplify(op("Subtract", {kXWritten, kY})), op("Subtract", {kXWritten, kY})},
      {simplify(op("Multiply", {constant("0"), kY})), kZero},
      {simplify(op("Multiply", {kY, constant("0")})), kZero},
      {simplify(op("Multiply", {constant("1"), kY})), kY},
      {simplify(op("Multiply", {kY, constant("1")})), kY},
      // Zero wins over one, and the first one over the second.
      {simplify(op("Multiply", {constant("1"), constant("0")})), kZero},
      {simplify(op("Multiply", {constant("1"), constant("1.5")})), constant("1.5")},
      {simplify(op("Add", {constant("0"), kY})), kY},
      {simplify(op("Add", {kY, constant("0")})), kY},
      {simplify(op("Add", {constant("0"), constant("1")})), constant("1")},
      // Only integer constants match.
      {simplify(op("Multiply", {constant("1.0"), kY})), op("Multiply", {constant("1.0"), kY})},
      {simplify(op("Multiply", {constant("0.0"), kY})), op("Multiply", {constant("0.0"), kY})},
      {simplify(op("Add", {constant("-0.0"), kY})), op("Add", {constant("-0.0"), kY})},
      {simplify(op("Add", {constant(R"("0")"), kY})), op("Add", {constant(R"("0")"), kY})},
      {simplify(op("Add", {R"({"op":"Constant"})", kY})), op("Add", {R"({"op":"Constant"})", kY})},
      {simplify(op("Add", {R"({"op":"constant","value":0})", kY})), op("Add", {R"({"op":"constant","value":0})", kY})},
      {simplify(op("Add", {R"({"op":"Constant","value":0,"note":1})", kY})), kY},
      // Exactly two arguments.
      {simplify(op("Multiply", {constant("0")})), op("Multiply", {kZero})},
      {simplify(op("Multiply", {kXWritten, kY, constant("0")})), op("Multiply", {kXWritten, kY, kZero})},
      {simplify(op("Subtract", {kY, kY, kY})), op("Subtract", {kY, kY, kY})},
      {simplify(op("Add", {})), op("Add", {})},
      {simplify(R"({"op":"Add","args":{"0":{"op":"Constant","value":0},"1":1}})"),
       R"({"args":{"0":{"op":"Constant","value":0},"1":1},"op":"Add"})"},
      {simplify(R"({"op":5,"args":[{"op":"Constant","value":0},1]})"), R"({"args":[{"op":"Constant","value":0},1],"op":5})"},
      // Children first: the inner sum becomes x, then x - x is zero.
      {simplify(op("Subtract", {op("Add", {kX, constant("0")}), kX})), kSubSelf},
      // The sum answers the difference's zero, which the product then meets.
      {simplify(op("Multiply", {constant("1"), op("Add", {constant("0"), op("Subtract", {kY, kY})})})), kZero},
      {simplify(op("Add", {op("Multiply", {constant("0"), kX}), kY})), kY},
      // Members other than "args" are simplified too, and arrays held by
      // objects element by element; arrays inside arrays are copied whole.
      {simplify(R"({"lower":)" + op("Add", {constant("0"), kY}) + R"(,"list":[)" + op("Subtract", {kY, kY}) + R"(,[)" +
                op("Subtract", {kY, kY}) + R"(],3]})"),
       R"({"list":[)" + kSubSelf + ",[" + op("Subtract", {kY, kY}) + R"(],3],"lower":)" + kY + "}"},
      // The argument a rule answers is not looked at again: its array stays.
      {simplify(op("Add", {constant("0"), "[" + op("Subtract", {kY, kY}) + "]"})), "[" + op("Subtract", {kY, kY}) + "]"},
      {simplify("[" + op("Subtract", {kY, kY}) + "]"), "[" + op("Subtract", {kY, kY}) + "]"},
      {simplify("3.5"), "3.5"},
      {simplify(R"("x")"), R"("x")"},
      {R"("action":"SIMPLIFY")", "null"},
  };
  for (const KernelCase& c : cases) expect_interval(c);
}

// ---------------------------------------------------------------------------
// Depth

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The accepted and refused cases lie one level apart, so they pin the limit itself. In the answers
// checked here 126 levels pass and 127 are refused. Any change to how deeply an answer wraps its
// input shifts these numbers.
TEST(LegacyIntervalConditions, HostileNestingIsAnsweredOrRefusedByDepth) {
  // A SIMPLIFY node as deep as the reader allows: sums of zero and x, 62 deep
  // (two levels each), collapse to x.
  std::string sums = kX;
  for (int level = 0; level < 62; ++level) sums = op("Add", {constant("0"), sums});
  expect_interval({simplify(sums), kXWritten});
  // Differences of a difference with itself, 2^10 leaves: each level meets
  // two zeros its children answered.
  std::string differences = kX;
  // The text doubles at each level, giving 1024 copies of x. The lowest differences become marked
  // zeros, and every level above subtracts two identical marked zeros, so the result is again one
  // marked zero.
  for (int level = 0; level < 10; ++level) differences = op("Subtract", {differences, differences});
  expect_interval({simplify(differences), kSubSelf});
  std::string chain = kY;
  // Builds ((y - x) - x) and so on. The two arguments of a difference are never equal here, so
  // nothing collapses and the whole chain must come back. The leaves are already in the answer's
  // key order so that the request can serve as its own expected answer.
  for (int level = 0; level < 62; ++level) chain = op("Subtract", {chain, kXWritten});
  expect_interval({simplify(chain), chain});
  // Arrays at the top are copied and not searched, so the answer is exactly as deep as the node:
  // 126 levels.
  expect_interval({simplify(nested(126)), nested(126)});
  // The path puts the name three levels into the answer; the refinement of a
  // condition two.
  expect_interval({refine("", "Gt", "true", "3", R"("name":)" + nested(123)),
                   R"({"lower":3.0,"lower_closed":false,"provenance":)" + path("Gt", "3.0", nested(123)) + "}"});
  // One level more than the case above: 124 for the name plus three for the record, its provenance
  // and the path make 127.
  expect_interval({refine("", "Gt", "true", "3", R"("name":)" + nested(124)), "", kTooDeep});
  // The value is an array, so the answer would be an unresolved record holding it under provenance
  // and "expression". Those two objects plus 125 levels make 127.
  expect_interval({refine(nested(125), "Gt", "true", "3"), "", kTooDeep});
  expect_interval({condition(">", "{}", record("0", "0"), R"("left_node":{"op":"FreeVariable","name":)" + nested(124) + "}"),
                   decided("BRANCH_FEASIBILITY_UNRESOLVED", "[" + nested(124) + R"(,">",0])")});
  // The answer object and the refinement array add two levels to the name, so 124 passes at 126
  // and 125 is refused at 127.
  expect_interval({condition(">", "{}", record("0", "0"), R"("left_node":{"op":"FreeVariable","name":)" + nested(125) + "}"),
                   "", kTooDeep});
}

// ---------------------------------------------------------------------------
// Properties, with exact rationals.

using quorlin::json::Number;
using quorlin::json::Value;
using quorlin::testing::exact;
using quorlin::testing::Rational;

// Numbers crowded around the places where a rounded comparison goes wrong:
// 2^53 and its neighbours as integers and doubles, the ends of the integer
// types, small values of both kinds, and random doubles.
Number random_number(std::mt19937_64& random) {
  const std::int64_t two53 = std::int64_t(1) << 53;
  // Drawn apart from the number that picks the case, so the kind of number and its value do not
  // depend on each other.
  const std::uint64_t bits = random();
  switch (random() % 7) {
    // Integers from -4 to 4. The next case covers the same span in doubles with steps of one half,
    // so equal values of different kinds come up often.
    case 0: return Number::from_signed(static_cast<std::int64_t>(bits % 9) - 4);
    case 1: return Number::from_double(static_cast<double>(static_cast<std::int64_t>(bits % 17) - 8) / 2);
    // Integers within 3 of 2^53, of either sign. Among them 2^53 + 1 and 2^53 + 3 have no exact
    // double.
    case 2: return Number::from_signed((bits & 1 ? 1 : -1) * (two53 + static_cast<std::int64_t>(bits % 7) - 3));
    // Doubles from 2^53 - 4 to 2^53 + 4 in steps of 2, of either sign. The sum is formed in
    // integers and is even, so the conversion to double is exact.
    case 3: return Number::from_double((bits & 1 ? 1.0 : -1.0) * static_cast<double>(two53 + 2 * (static_cast<std::int64_t>(bits % 5) - 2)));
    // From 2^64 - 1 down to 2^64 - 3000, beyond the signed range. The span crosses 2^64 - 2048,
    // the nearest double below 2^64, so these integers fall on both sides of a value the next case
    // produces.
    case 4: return Number::from_unsigned(~std::uint64_t(0) - bits % 3000);
    // The doubles 2^64, 2^64 - 2048 and 2^64 - 4096, which are neighbours because doubles just
    // below 2^64 lie 2048 apart.
    case 5: return Number::from_double(0x1p64 - 2048.0 * static_cast<double>(bits % 3));
    // The top 53 bits form an integer that a double holds exactly. Scaling by a power of two from
    // 2^-90 to 2^-11 keeps it exact, with a magnitude below 2^42.
    default: return Number::from_double(std::ldexp(static_cast<double>(bits >> 11), static_cast<int>(random() % 80) - 90) *
                                        (random() & 1 ? 1 : -1));
  }
}

// Holds each end twice: as the JSON number that is sent and as the exact rational that the checks
// use. The two must describe the same value, so code that changes one has to change the other.
struct Interval {
  Number lower, upper;
  Rational low, high;
  bool lower_closed = true, upper_closed = true;
};

Interval random_interval(std::mt19937_64& random) {
  Interval interval{random_number(random), random_number(random), 0, 0};
  // About one interval in four is a single point, which two independent draws would rarely give.
  // Only such intervals can have equality proven.
  if (random() % 4 == 0) interval.upper = interval.lower;
  interval.low = exact(interval.lower);
  interval.high = exact(interval.upper);
  // Ordered by exact value, since rounding could misjudge neighbours such as 2^53 and 2^53 + 1.
  // Both pairs are swapped together to stay in step. The flags are drawn afterwards and so need no
  // swap.
  if (interval.low > interval.high) {
    std::swap(interval.lower, interval.upper);
    std::swap(interval.low, interval.high);
  }
  // Each end is open about one time in three. A single point with an open end is an empty set, for
  // which contains() is false everywhere.
  interval.lower_closed = random() % 3 != 0;
  interval.upper_closed = random() % 3 != 0;
  return interval;
}

std::string interval_text(const Interval& interval) {
  // Writes no status, which leaves the record usable. The numbers must survive as text with their
  // exact value and kind, or the rationals kept beside them would no longer describe what was
  // sent.
  return quorlin::json::to_compact(quorlin::json::Object{{"lower", Value(interval.lower)},
                                                         {"lower_closed", Value(interval.lower_closed)},
                                                         {"upper", Value(interval.upper)},
                                                         {"upper_closed", Value(interval.upper_closed)}});
}

bool contains(const Interval& interval, const Rational& point) {
  // An end belongs to the set only if its flag says closed. For [2,2) the point 2 passes this line
  // but fails the next one.
  if (point < interval.low || (point == interval.low && !interval.lower_closed)) return false;
  return !(point > interval.high || (point == interval.high && !interval.upper_closed));
}

// A tiny step, below the gap between any two doubles of the numbers above.
const Rational kTiny = Rational(1) / (boost::multiprecision::cpp_int(1) << 1200);

// Candidate points near everything that matters: the ends, just inside them,
// the middle, and the cutoff with its neighbours; the caller keeps those that
// lie in the set it tests.
std::vector<Rational> candidates(const Interval& interval, const std::optional<Rational>& cutoff = std::nullopt) {
  // The inner points can fall outside: for the single point 2, the third candidate is just above
  // 2. That is why callers filter the list before using it.
  std::vector<Rational> points{interval.low, interval.high, interval.low + kTiny, interval.high - kTiny,
                               (interval.low + interval.high) / 2};
  // The cutoff with a point just below and just above it tells a strict comparison from one that
  // includes equality.
  if (cutoff) {
    points.push_back(*cutoff - kTiny);
    points.push_back(*cutoff);
    points.push_back(*cutoff + kTiny);
  }
  return points;
}

// The reference the answers are judged by, computed on exact rationals with no rounding. Whatever
// matches none of the spellings above the last line is read as equality, so callers must pass only
// the listed operators.
bool holds(std::string_view relation, const Rational& x, const Rational& y) {
  if (relation == ">" || relation == "Gt") return x > y;
  if (relation == ">=" || relation == "GtE") return x >= y;
  if (relation == "<" || relation == "Lt") return x < y;
  if (relation == "<=" || relation == "LtE") return x <= y;
  return x == y;
}

// Checks soundness only: a proven verdict must agree with every candidate point, while a split or
// an unproven range asserts nothing. When a verdict has to be proven is fixed by the tables above.
TEST(LegacyIntervalConditionsProperty, ADecidedBranchOrConstraintIsNeverContradictedByAPoint) {
  // A fixed seed, so that a failing round can be reproduced.
  std::mt19937_64 random(4520261215);
  const std::string_view operators[] = {">", "Gt", ">=", "GtE", "<", "Lt", "<=", "LtE", "==", "Eq"};
  for (int round = 0; round < 300; ++round) {
    const Interval left = random_interval(random);
    const Interval right = random_interval(random);
    const std::string_view relation = operators[random() % 10];
    const std::string members = condition(relation, interval_text(left), interval_text(right));
    const std::string status = interval_result(members).get("status")->as_string().str();
    // The operators are known and the ends are numbers, so a decision or a split must come back.
    // Without this check an unresolved answer would pass, as neither branch below would test it.
    ASSERT_NE(status, "BRANCH_FEASIBILITY_UNRESOLVED") << members;
    // Closedness is not consulted, so every point of the closed ranges counts.
    for (const Rational& x : candidates(left)) {
      // Compares with the closed range instead of calling contains(), which would drop open ends
      // that the verdict has to cover.
      if (x < left.low || x > left.high) continue;
      for (const Rational& y : candidates(right)) {
        if (y < right.low || y > right.high) continue;
        if (status == "BRANCH_PROVEN_TRUE") {
          EXPECT_TRUE(holds(relation, x, y)) << members;
        } else if (status == "BRANCH_PROVEN_FALSE") {
          EXPECT_FALSE(holds(relation, x, y)) << members;
        }
      }
    }
    // The range [right.lower, right.upper] as the required output range.
    const std::string range = constraint(interval_text(left), quorlin::json::to_compact(Value(right.lower)),
                                         quorlin::json::to_compact(Value(right.upper)));
    const std::string verdict = interval_result(range).get("status")->as_string().str();
    for (const Rational& x : candidates(left)) {
      if (x < left.low || x > left.high) continue;
      // Both ends of the required range count as inside, in line with the constraint table, and
      // the flags of the right interval are ignored.
      const bool inside = right.low <= x && x <= right.high;
      if (verdict == "OUTPUT_RANGE_CONSTRAINT_PROVEN") {
        EXPECT_TRUE(inside) << range;
      } else if (verdict == "OUTPUT_RANGE_CONSTRAINT_VIOLATED") {
        EXPECT_FALSE(inside) << range;
      }
    }
  }
}

// The refined record's end, from its member and flag, or the old one when
// the answer left it alone.
void read_end(const Value& refined, std::string_view end, Rational& value, bool& closed) {
  const Value* written = refined.get(end);
  // A failed assertion leaves only this function, and gtest allows ASSERT in a helper only if it
  // returns void. That is why the results go out through references.
  ASSERT_TRUE(written && written->is_number());
  value = exact(written->as_number());
  const Value* flag = refined.get(std::string(end) + "_closed");
  // A missing flag, or one that is no boolean, reads as closed, the same reading the refinement
  // table expects for a flag of "no".
  closed = !flag || !flag->is_bool() || flag->as_bool();
}

// The answer may be wider than the exact set but must not lose a point of it. With x > 2^53 + 1
// the new lower end is 2^53, open: it lets in a few points too many and still holds everything
// above the cutoff.
TEST(LegacyIntervalConditionsProperty, ARefinedRecordKeepsEveryPointThatSatisfiesTheOutcome) {
  std::mt19937_64 random(45202612151);
  const std::string_view operators[] = {">", "Gt", ">=", "GtE", "<", "Lt", "<=", "LtE"};
  for (int round = 0; round < 400; ++round) {
    const Interval old = random_interval(random);
    // Cutoffs often on or next to an end.
    Number cutoff = random_number(random);
    // Random draws seldom meet an end exactly, so about a third of the cutoffs are copied from
    // one. This exercises ties, where the two flags have to be combined.
    if (random() % 3 == 0) cutoff = random() % 2 ? old.lower : old.upper;
    const Rational at = exact(cutoff);
    const std::string_view relation = operators[random() % 8];
    const bool truth = random() % 2;
    const std::string members = refine(interval_text(old), relation, truth ? "true" : "false",
                                       quorlin::json::to_compact(Value(cutoff)));
    const Value refined = interval_result(members);
    // Only the rational ends and the flags are filled in by read_end(), which is all that
    // contains() looks at. The JSON numbers of this interval stay at their defaults.
    Interval answer;
    read_end(refined, "lower", answer.low, answer.lower_closed);
    read_end(refined, "upper", answer.high, answer.upper_closed);
    for (const Rational& point : candidates(old, at)) {
      // Points outside the old interval, its open ends included, or contrary to the outcome may be
      // dropped freely. What remains must lie in the refined record. An empty old interval leaves
      // nothing to check.
      if (!contains(old, point) || holds(relation, point, at) != truth) continue;
      EXPECT_TRUE(contains(answer, point)) << members << " loses " << point;
    }
  }
}

}  // namespace
