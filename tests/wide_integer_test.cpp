// Integers beyond 64 bits wherever a formula holds a number, on every road
// that reads formulas, and in the data a request records as given; integers
// no double holds as interval ends, bounds, labels and reproducer values.
#include <gtest/gtest.h>

#include <boost/multiprecision/cpp_int.hpp>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "exact_rational.h"
#include "harness.h"
#include "json/pointer.h"
#include "json/text.h"
#include "kernel_harness.h"
#include "quorlin.h"
#include "result_harness.h"

namespace {

using quorlin::testing::Context;
using quorlin::testing::Formula;
using quorlin::testing::Result;

// Every "N" in `pattern` replaced by `n`.
std::string with(const std::string& pattern, const std::string& n) {
  return quorlin::testing::replace_all(pattern, "N", n);
}

constexpr const char* kX = R"({"name":"x","op":"FreeVariable"})";
constexpr const char* kXAboveZero =
    R"({"args":[{"name":"x","op":"FreeVariable"},{"op":"Constant","value":0}],"comparison":"GreaterThan","op":"Compare"})";
// The numbers beside N, written as Constants, which every road shows.
constexpr const char* kZero = R"({"op":"Constant","value":0})";
constexpr const char* kOne = R"({"op":"Constant","value":1})";

// The members of a formula that hold a number, each as a formula with N
// where the number stands.
struct Member {
  const char* name;
  std::string formula;
};

std::vector<Member> members_holding_numbers() {
  const std::string x = kX;
  const std::string x_above_zero = kXAboveZero;
  const std::string zero = kZero;
  const std::string one = kOne;
  return {
      {"an operand", R"({"args":[)" + x + R"(,N],"op":"Add"})"},
      {"an Indicator's true_value",
       R"({"false_value":)" + zero + R"(,"op":"Indicator","predicate":)" + x_above_zero + R"(,"true_value":N})"},
      {"an Indicator's false_value",
       R"({"false_value":N,"op":"Indicator","predicate":)" + x_above_zero + R"(,"true_value":)" + one + "}"},
      {"a sum's upper bound",
       R"({"body":{"name":"i","op":"BoundVariable"},"bound_index":"i","index_domain":{"lower":)" + zero +
           R"(,"upper_exclusive":N},"op":"FiniteSum"})"},
      {"a sum's lower bound",
       R"({"body":{"name":"i","op":"BoundVariable"},"bound_index":"i","index_domain":{"lower":N,"upper_exclusive":)" +
           one + R"(},"op":"FiniteSum"})"},
      {"a series' lower bound",
       R"({"body":{"name":"k","op":"BoundVariable"},"bound_index":"k","lower":N,"op":"InfiniteSeries"})"},
      {"a limit's target", R"({"body":{"name":"x","op":"BoundVariable"},"op":"Limit","target":N,"variable":"x"})"},
      {"a Clamp's member", R"({"args":[)" + x + "," + zero + R"(,N],"op":"Clamp"})"},
      {"a Select's branch", R"({"condition":)" + x_above_zero + R"(,"else":)" + zero + R"(,"op":"Select","then":N})"},
      {"an integral's bound", R"({"integrand":{"name":"t","op":"BoundVariable"},"lower":)" + zero +
                                  R"(,"op":"Integral","upper":N,"variable":"t"})"},
      {"a Piecewise case",
       R"({"cases":[{"expression":N,"predicate":)" + x_above_zero + R"(}],"op":"Piecewise","otherwise":)" + zero + "}"},
      {"a Piecewise otherwise",
       R"({"cases":[{"expression":)" + zero + R"(,"predicate":)" + x_above_zero + R"(}],"op":"Piecewise","otherwise":N})"},
      {"a derivative's order", R"({"body":{"name":"x","op":"BoundVariable"},"op":"Derivative","order":N,"variable":"x"})"},
      {"the formula itself", "N"},
  };
}

// The ways an integer is written where a number stands.
struct Spelling {
  const char* name;
  const char* pattern;  // "N" stands for the integer's digits
};
constexpr Spelling kSpellings[] = {
    {"bare", "N"},
    {"a Constant", R"({"op":"Constant","value":N})"},
    {"a stated value", R"({"value":N})"},
};

// Two different integers beyond 64 bits, the first beside its neighbour.
struct Neighbours {
  const char* one;
  const char* other;
};
constexpr Neighbours kWide[] = {
    {"18446744073709551617", "18446744073709551616"},                      // 2^64 + 1, 2^64
    {"18446744073709551616", "18446744073709551617"},                      // 2^64, 2^64 + 1
    {"1000000000000000000000000000001", "1000000000000000000000000000000"},  // 10^30 + 1, 10^30
    {"-18446744073709551617", "-18446744073709551616"},
    {"-1000000000000000000000000000001", "-1000000000000000000000000000000"},
};

// The refusal of an integer beyond 64 bits that no double holds, standing at
// `pointer` in the request.
std::string integer_not_kept(const std::string& pointer) {
  return quorlin::testing::refused("INTEGER_NOT_KEPT: the integer at " + pointer +
                                   " is beyond 64 bits and no double holds it; it may stand in a formula only where a "
                                   "node may, and where only a number is read it would be another number");
}

std::string kernel_member(std::string_view operation, const std::string& members, std::string_view pointer) {
  return quorlin::testing::at(quorlin::testing::kernel_result("B", operation, members), pointer);
}

std::string equal(const std::string& left, const std::string& right) {
  return kernel_member("EQUAL", R"("left":)" + left + R"(,"right":)" + right, "/equal");
}

std::string hash(const std::string& formula) {
  return kernel_member("SEMANTIC_HASH", R"("expression":)" + formula, "/semantic_hash");
}

std::string unify(const std::string& pattern, const std::string& candidate) {
  return kernel_member("TYPED_UNIFY", R"("pattern":)" + pattern + R"(,"candidate":)" + candidate, "/status");
}

std::string tex(const std::string& formula) {
  return quorlin::testing::result_or_error("B", "RENDER_TEX", R"("expression":)" + formula);
}

// The status of qz_verify_pair, or the refusal of a side.
std::string verified(const std::string& theory, const std::string& implementation) {
  Context context(qz_context_create());
  Formula left(qz_formula_from_json(context.get(), theory.c_str()));
  Formula right(qz_formula_from_json(context.get(), implementation.c_str()));
  if (!left || !right) return "<unread> " + quorlin::testing::last_error(context.get());
  Result result(qz_verify_pair(context.get(), left.get(), right.get()));
  if (!result) return "<no result>";
  const std::string text = quorlin::testing::take(qz_result_to_json(result.get()));
  return quorlin::json::to_compact(*quorlin::json::parse(text).get("status"));
}

}  // namespace

// Two different integers beyond 64 bits are never called one, in any member
// that holds a number, however the integer is written and on every road; one
// integer written alike on both sides is one.
TEST(WideIntegers, DifferentIntegersAreNeverCalledOneInAnyMember) {
  for (const Member& member : members_holding_numbers()) {
    for (const Spelling& spelling : kSpellings) {
      for (const Neighbours& pair : kWide) {
        const std::string one = with(member.formula, with(spelling.pattern, pair.one));
        const std::string other = with(member.formula, with(spelling.pattern, pair.other));
        const std::string label = std::string(member.name) + ", " + spelling.name + ": " + one + " against " + other;
        EXPECT_EQ(equal(one, other), "false") << label;
        EXPECT_NE(hash(one), hash(other)) << label;
        EXPECT_NE(unify(one, other), R"("MATCH")") << label;
        EXPECT_NE(unify(other, one), R"("MATCH")") << label;
        // Two renders are alike only where the renderer shows no number at
        // all (a bare number or a stated value where it shows operands).
        const std::string one_tex = tex(one);
        if (one_tex == tex(other)) EXPECT_NE(one_tex.find("unresolved"), std::string::npos) << label << ": " << one_tex;
        EXPECT_NE(verified(one, other), R"("EXACT_EQUALITY")") << label;
        // The same integer written alike is the same formula.
        EXPECT_EQ(equal(one, one), "true") << label;
        EXPECT_EQ(unify(one, one), R"("MATCH")") << label;
        EXPECT_EQ(verified(one, one), R"("EXACT_EQUALITY")") << label;
      }
    }
  }
}

// The rows of the report: two Indicators whose "true_value" are 2^64 + 1 and
// 2^64, and 10^30 + 1 and 10^30, written bare, read as the integers written.
TEST(WideIntegers, IndicatorTrueValuesWrittenBareAreTheIntegersWritten) {
  const std::string indicator =
      std::string(R"({"false_value":0,"op":"Indicator","predicate":)") + kXAboveZero + R"(,"true_value":N})";
  for (const Neighbours& pair : {kWide[0], kWide[2]}) {
    const std::string one = with(indicator, pair.one);
    const std::string other = with(indicator, pair.other);
    EXPECT_EQ(verified(one, other), R"("UNRESOLVED")") << one;
    EXPECT_EQ(equal(one, other), "false") << one;
    const std::string rendered = tex(one);
    EXPECT_NE(rendered.find(pair.one), std::string::npos) << rendered;
    EXPECT_EQ(rendered.find("e+"), std::string::npos) << rendered;
  }
  // The bare integer and the Constant of it are one formula.
  EXPECT_EQ(equal(with(indicator, kWide[0].one), with(indicator, R"({"op":"Constant","value":18446744073709551617})")),
            "true");
}

// Integers up to 2^63 keep their canonical form: EQUAL and SEMANTIC_HASH
// take 2^53 + 1 for 2^53 in every member, as before, while the pair verdict
// tells them apart; an integer a double holds exactly, 2^64 among them, is
// read as that double wherever it is written.
TEST(WideIntegers, IntegersWithinSixtyFourBitsKeepTheirCanonicalForm) {
  for (const Member& member : members_holding_numbers()) {
    const std::string above = with(member.formula, "9007199254740993");
    const std::string at = with(member.formula, "9007199254740992");
    EXPECT_EQ(equal(above, at), "true") << member.name;
    EXPECT_EQ(hash(above), hash(at)) << member.name;
    EXPECT_NE(verified(above, at), R"("EXACT_EQUALITY")") << member.name;
    // An integer within 64 bits is read as it always was, wherever it
    // stands: 2^64 - 1 is kept as the integer, with no text beside it.
    const std::string within = quorlin::testing::at(
        quorlin::testing::kernel_result("B", "CANONICALIZE",
                                        R"("expression":)" + with(member.formula, "18446744073709551615")),
        "");
    EXPECT_NE(within.find("18446744073709551615"), std::string::npos) << member.name << ": " << within;
    EXPECT_EQ(within.find("literal_text"), std::string::npos) << member.name << ": " << within;
  }
  // A kept text that writes another spelling of an integer stays another
  // formula than the integer written out.
  EXPECT_EQ(equal(R"({"literal_text":"1e23","op":"Constant","value":1e23})",
                  R"({"op":"Constant","value":100000000000000000000000})"),
            "false");
}

// Where a formula reads a number only, an integer no double holds is refused
// rather than read as another number; one a double holds is read as before.
TEST(WideIntegers, PlacesThatHoldANumberOnlyRefuseIntegersNoDoubleHolds) {
  struct Place {
    const char* formula;
    const char* pointer;  // where N stands in an EQUAL request's "left"
  };
  const Place places[] = {
      {R"({"op":"Constant","value":[1,N]})", "/left/value/1"},
      {R"({"op":"Constant","value":{"re":N,"im":0}})", "/left/value/re"},
      {R"({"args":[1,2],"bit_representation":{"width":N},"op":"BitAnd"})", "/left/bit_representation/width"},
      {R"({"name":"a","op":"PatternVariable","required_rank":N})", "/left/required_rank"},
  };
  for (const auto& [place, pointer] : places) {
    for (const char* n : {"18446744073709551617", "-1000000000000000000000000000001"}) {
      const std::string formula = with(place, n);
      EXPECT_EQ(quorlin::testing::result_or_error("B", "EQUAL", R"("left":)" + formula + R"(,"right":0)"),
                integer_not_kept(pointer))
          << formula;
      // The formula export names the status only.
      Context context(qz_context_create());
      Formula read(qz_formula_from_json(context.get(), formula.c_str()));
      EXPECT_FALSE(read) << formula;
      EXPECT_EQ(quorlin::testing::last_error(context.get()), "QZ_STATUS_INVALID_JSON") << formula;
    }
    // 2^64 is a double: read as before.
    const std::string exact = with(place, "18446744073709551616");
    EXPECT_EQ(equal(exact, exact), "true") << exact;
  }
}

// Data a request records rather than reads as a formula keeps its shape:
// nodes, stated values and Constants in it are not rewritten, and its numbers
// are written as they were read (an integer no double holds as the double it
// was read as, since no JSON number written holds it).
TEST(WideIntegers, RecordedDataKeepsItsShape) {
  const std::string given =
      R"({"constant":{"op":"Constant","value":18446744073709551617},"listed":[18446744073709551617,7],)"
      R"("node":{"args":[{"value":18446744073709551617},18446744073709551617,18446744073709551615],"op":"F"},)"
      R"("text":{"literal_text":"2","op":"Constant","value":1}})";
  const std::string as_read =
      R"({"constant":{"op":"Constant","value":1.8446744073709552e+19},"listed":[1.8446744073709552e+19,7],)"
      R"("node":{"args":[{"value":1.8446744073709552e+19},1.8446744073709552e+19,18446744073709551615],"op":"F"},)"
      R"("text":{"literal_text":"2","op":"Constant","value":1}})";
  struct Row {
    const char* kernel;
    const char* operation;
    std::string members;
    const char* pointer;
  };
  const Row rows[] = {
      {"E", "ASSEMBLE_PROVENANCE", R"("environment":)" + given, "/graph/nodes/0/metadata"},
      {"E", "ASSEMBLE_PROVENANCE", R"("configuration_resolution":[{"name":"p","value":)" + given + "}]",
       "/graph/nodes/2/metadata/value"},
      {"E", "ASSEMBLE_PROVENANCE", R"("dependencies":[{"name":"d","pinned":)" + given + "}]",
       "/graph/nodes/2/metadata/pinned"},
      {"E", "ASSEMBLE_PROVENANCE", R"("input_artifacts":[{"location":"a","shape":)" + given + "}]",
       "/graph/nodes/2/metadata/shape"},
      {"E", "ASSEMBLE_PROVENANCE", R"("project":{"modules":[{"name":"m","path":)" + given + "}]}",
       "/graph/nodes/0/metadata/path"},
      {"E", "RESOLVE_CONFIGURATION", R"("parameters":[{"name":"p","source":"CLI_ARGUMENT","value":)" + given + "}]",
       "/0/resolved_value"},
      {"C", "COVERAGE_BLOCKER",
       R"("action":"USER_DECLARATION","declared_ir":{"op":"FreeVariable","name":"x"},"metadata":)" + given,
       "/metadata"},
  };
  for (const Row& row : rows) {
    const quorlin::json::Value result = quorlin::testing::kernel_result(row.kernel, row.operation, row.members);
    EXPECT_EQ(quorlin::testing::at(result, row.pointer), as_read) << row.operation << " " << row.members;
  }
  // The same node in a formula is read as a formula.
  EXPECT_EQ(equal(R"({"args":[18446744073709551617],"op":"F"})", R"({"args":[18446744073709551616],"op":"F"})"),
            "false");
}

// A function record's expression is a formula too, in either form of the
// record; its provenance is recorded as given.
TEST(WideIntegers, FunctionRecordExpressionsKeepTheIntegersWritten) {
  const std::string type =
      R"({"domain":"UNKNOWN","codomain":"UNKNOWN","input_shape":null,"output_shape":null,"units":[]})";
  const std::string records[] = {
      R"({"schema_version":"1.0","variables":[],"expression":{"op":"Indicator","predicate":)" +
          std::string(kXAboveZero) + R"(,"true_value":18446744073709551617},"function_type":)" + type +
          R"(,"provenance":{"args":[18446744073709551617],"op":"F"}})",
      R"(["1.0",[],{},{"op":"Indicator","predicate":)" + std::string(kXAboveZero) +
          R"(,"true_value":18446744073709551617},)" + type + R"(,null,null,[],[],[],{"args":[18446744073709551617],"op":"F"}])",
  };
  for (const std::string& record : records) {
    Context context(qz_context_create());
    quorlin::testing::Function function(qz_function_from_json(context.get(), record.c_str()));
    ASSERT_TRUE(function) << record << ": " << quorlin::testing::last_error(context.get());
    const quorlin::json::Value written =
        quorlin::json::parse(quorlin::testing::take(qz_function_to_json(function.get())));
    EXPECT_EQ(quorlin::testing::at(written, "/expression/true_value"),
              R"({"literal_text":"18446744073709551617","op":"Constant","value":1.8446744073709552e+19})")
        << record;
    EXPECT_EQ(quorlin::testing::at(written, "/provenance"), R"({"args":[1.8446744073709552e+19],"op":"F"})") << record;
  }
}

// The logic nodes a request builds take their numbers as formulas do: an
// Indicator's values written bare beyond 64 bits are the integers written.
TEST(WideIntegers, LogicNodesTakeTheIntegersWritten) {
  const std::string kept =
      R"({"literal_text":"18446744073709551617","op":"Constant","value":1.8446744073709552e+19})";
  const quorlin::json::Value indicator = quorlin::testing::kernel_result(
      "A", "LOGIC",
      R"("action":"INDICATOR","condition":true,"true_value":18446744073709551617,"false_value":18446744073709551615)");
  EXPECT_EQ(quorlin::testing::at(indicator, "/true_value"), kept);
  EXPECT_EQ(quorlin::testing::at(indicator, "/false_value"), "18446744073709551615");
  const quorlin::json::Value select = quorlin::testing::kernel_result(
      "A", "LOGIC", R"("action":"SELECT","condition":true,"then":18446744073709551617,"otherwise":0)");
  EXPECT_EQ(quorlin::testing::at(select, "/then"), kept);
  EXPECT_EQ(quorlin::testing::at(select, "/else"), "0");
}

// A pattern and the value it is matched against are formulas, bare numbers
// at their tops included: 2^64 + 1 does not match 2^64 in either order.
TEST(WideIntegers, PatternsMatchOnlyTheIntegerWritten) {
  const auto match = [](const char* pattern, const char* value) {
    return quorlin::testing::at(
        quorlin::testing::kernel_result("B", "LEGACY_TRANSFORMATIONS",
                                        std::string(R"("action":"PATTERN_MATCH","pattern":)") + pattern +
                                            R"(,"value":)" + value),
        "/match");
  };
  EXPECT_EQ(match("18446744073709551617", "18446744073709551616"), "false");
  EXPECT_EQ(match("18446744073709551616", "18446744073709551617"), "false");
  EXPECT_EQ(match("-1000000000000000000000000000001", "-1000000000000000000000000000000"), "false");
  EXPECT_EQ(match("18446744073709551617", "18446744073709551617"), "true");
  EXPECT_EQ(match("18446744073709551617", R"({"op":"Constant","value":18446744073709551617})"), "true");
}

// Requests whose members are read as formulas beside the nodes they hold:
// two different integers written bare or as stated values at a member's top,
// or in a list of formulas there, are never one, and one integer written
// alike on both sides still is.
TEST(WideIntegers, RequestMembersReadAsFormulasKeepTheIntegersWritten) {
  struct Row {
    const char* kernel;
    const char* operation;
    const char* members;  // "<L>" and "<R>" stand for the two integers as written
    const char* pointer;
    const char* alike;  // the answer at `pointer` when both are one integer
  };
  const Row rows[] = {
      {"F", "LEGACY_EXPRESSION", R"("action":"COMPARE_EXACT","left":{"outputs":<L>},"right":{"outputs":<R>})", "/match",
       "true"},
      {"F", "LEGACY_EXPRESSION", R"("action":"COMPARE_EXACT","left":{"outputs":[<L>]},"right":{"outputs":[<R>]})",
       "/match", "true"},
      {"F", "LEGACY_EXPRESSION",
       R"("action":"COMPARE_EXACT","left":{"outputs":{"y":<L>}},"right":{"outputs":{"y":<R>}})", "/match", "true"},
      {"D", "PROVIDER_MATCH",
       R"("expression":<L>,"pack":{"pack_id":"p","providers":[{"pattern":<R>,"provider_id":"a","relation":"EXACT_EQUALITY"}],"schema_version":"1.0"})",
       "/0/status", R"("EXACT_MATCH")"},
      {"D", "PROVIDER_MATCH",
       R"("expression":<L>,"pack":{"pack_id":"p","providers":[["q",<R>,"SAMPLED_AS"]],"schema_version":"1.0"})",
       "/0/status", R"("RELATIONAL_MATCH")"},
      {"D", "LEGACY_KNOWLEDGE",
       R"("action":"APPLY_ONCE","entry":{"knowledge_id":"k","lhs":<R>,"relation_kind":"EXACT","rhs":{"name":"y","op":"FreeVariable"}},"node":<L>)",
       "/0", R"({"name":"y","op":"FreeVariable"})"},
      {"D", "LEGACY_SYNTHESIS", R"("action":"ROUND_TRIP","actual":<L>,"expected":<R>)", "/comparison/match", "true"},
      {"F", "RECONSTRUCT", R"("request":{"original_theory":<L>,"reconstructed_theory":<R>})", "/status",
       R"("EXACT")"},
      {"F", "RECONSTRUCT",
       R"("request":{"original_theory":<L>,"result_expression":{"name":"t","op":"FreeVariable"},"temporaries":[{"expression":<R>,"name":"t"}]})",
       "/status", R"("EXACT")"},
      {"E", "DEBUG_PROJECT",
       R"("project":{"outputs":[{"formula":{"y":<L>},"output_id":"y","residual":{"theory_expression":{"y":<R>}}}]})",
       "/first_divergences", "[]"},
      {"C", "LEGACY_INTERVAL", R"("action":"META","interval":{"lower":<L>,"upper":<R>})", "/singleton", "true"},
  };
  for (const Row& row : rows) {
    for (const Spelling& spelling : {kSpellings[0], kSpellings[2]}) {
      for (const Neighbours& pair : {kWide[0], kWide[2]}) {
        const std::string one = with(spelling.pattern, pair.one);
        const std::string other = with(spelling.pattern, pair.other);
        const auto answer = [&row](const std::string& left, const std::string& right) {
          const std::string members =
              quorlin::testing::replace_all(quorlin::testing::replace_all(row.members, "<L>", left), "<R>", right);
          return quorlin::testing::at(quorlin::testing::kernel_result(row.kernel, row.operation, members),
                                      row.pointer);
        };
        const std::string label = std::string(row.operation) + " " + row.members + ", " + spelling.name + ": " + one;
        EXPECT_NE(answer(one, other), row.alike) << label;
        EXPECT_NE(answer(other, one), row.alike) << label;
        EXPECT_EQ(answer(one, one), row.alike) << label;
      }
    }
  }
}

// A bound a component states bare beyond 64 bits is the integer written: the
// composed bound is never the smaller double nearest it.
TEST(WideIntegers, ComponentBoundsWrittenBareAreNeverReadSmaller) {
  for (const char* bound : {"18446744073709551617", "1000000000000000000000000000001"}) {
    const std::string members =
        std::string(R"("error_operation":"SUM","components":[{"component_id":"c1","source":"LOCAL","expression":null,)"
                    R"("metric":"ABSOLUTE","bound":{"status":"KERNEL_VERIFIED","metric":"ABSOLUTE","expression":)") +
        bound + R"(},"proof_status":"P","origin_id":"o","semantic_cause_id":"a"}])";
    const std::string as_constant = quorlin::testing::replace_all(
        members, std::string(R"("expression":)") + bound, std::string(R"("expression":{"op":"Constant","value":)") + bound + "}");
    const auto upper = [](const std::string& request) {
      return quorlin::testing::at(quorlin::testing::kernel_result("C", "COMPOSE_ERROR_COMPONENTS", request),
                                  "/composition/output_bound/upper_bound");
    };
    // 10^30 + 1 lies below the double nearest it, 2^64 + 1 above.
    EXPECT_EQ(upper(members), upper(as_constant)) << bound;
    EXPECT_EQ(upper(members).find("1.8446744073709552e+19"), std::string::npos) << upper(members);
    // A component a graph attaches to a path alike.
    const auto graph = [](const std::string& stated) {
      return quorlin::testing::result_or_error(
          "C", "PROPAGATE_ERROR_GRAPH",
          R"("expression":{"args":[{"name":"x","op":"FreeVariable"},{"op":"Constant","value":2}],"op":"Divide"},)"
          R"("local_components":{"/args/0":[{"component_id":"a","source":"LOCAL","expression":null,"metric":"ABSOLUTE",)"
          R"("bound":{"status":"KERNEL_VERIFIED","metric":"ABSOLUTE","expression":)" +
              stated + R"(},"proof_status":"P","origin_id":"o-a","semantic_cause_id":"ca"}]})");
    };
    EXPECT_EQ(graph(bound), graph(std::string(R"({"op":"Constant","value":)") + bound + "}")) << bound;
  }
}

// The ends of the intervals INTERVAL operates on are doubles: an end written
// as an integer beyond 64 bits that no double holds is refused rather than
// read as another end, so (2^64 + 1) - 2^64 is never enclosed in [0, 0]. An
// integer a double holds is read as before.
TEST(WideIntegers, IntervalEndsNoDoubleHoldsAreRefused) {
  const auto interval = [](const std::string& left, const std::string& right) {
    return quorlin::testing::result_or_error(
        "C", "INTERVAL",
        R"("left":{"lower":)" + left + R"(,"upper":)" + left + R"(},"operator":"SUBTRACT","right":{"lower":)" + right +
            R"(,"upper":)" + right + "}");
  };
  // 2^64 is a double; 10^30 and -10^30 are not.
  EXPECT_EQ(interval(kWide[0].one, kWide[0].other), integer_not_kept("/left/lower"));
  EXPECT_EQ(interval(kWide[0].other, kWide[0].one), integer_not_kept("/right/lower"));
  for (const Neighbours& pair : {kWide[2], kWide[4]}) {
    EXPECT_EQ(interval(pair.one, pair.other), integer_not_kept("/left/lower")) << pair.one;
    EXPECT_EQ(interval(pair.other, pair.one), integer_not_kept("/left/lower")) << pair.one;
  }
  EXPECT_EQ(interval("18446744073709551616", "18446744073709551616"),
            R"({"interval":{"lower":0.0,"upper":0.0},"status":"ENCLOSED"})");
}

// An interval record's ends written bare beyond 64 bits are the integers
// written: (2^64 + 1) - 2^64 is never verified to lie in an interval about 0.
TEST(WideIntegers, IntervalRecordEndsAreTheIntegersWritten) {
  const std::string difference = quorlin::testing::at(
      quorlin::testing::kernel_result("C", "LEGACY_INTERVAL",
                                      R"("action":"SUB","left":{"lower":18446744073709551617,"upper":18446744073709551617},)"
                                      R"("right":{"lower":18446744073709551616,"upper":18446744073709551616})"),
      "/status");
  EXPECT_NE(difference, R"("INTERVAL_ARITHMETIC_VERIFIED")");
}

// Where an operation answers with the formula it read, an integer written bare
// beyond 64 bits is answered as the integer written, never as the double
// nearest it.
TEST(WideIntegers, FormulasAnsweredBackKeepTheIntegersWritten) {
  struct Row {
    const char* kernel;
    const char* operation;
    const char* members;  // "N" stands for the integer
    const char* pointer;
  };
  const Row rows[] = {
      {"B", "LEGACY_EQUALITY", R"("action":"EXTRACT","candidates":[{"cost":1,"expression":N,"expression_id":"e"}])", ""},
      {"D", "PLAN_GENERATION", R"("expression":N)", "/requested_expression"},
      {"C", "LEGACY_PROBABILITY", R"("action":"EXTRACT_ESTIMATOR","expression":N)", "/expression"},
      {"C", "BUILD_ERROR_ANALYSIS",
       R"("output":"y","theory_ir":{"outputs":[{"expression":N}]},"implementation_ir":{"outputs":[{"expression":N}]})",
       "/error_components/0/expression"},
      {"F", "ASSEMBLE_PROJECT_VERIFICATION", R"("project":{"outputs":[{"formula":N,"output_id":"y","theory":N}]})",
       "/outputs/0/end_to_end_claim/implementation_expression"},
      {"F", "ASSEMBLE_PROJECT_VERIFICATION", R"("project":{"outputs":[{"formula":N,"output_id":"y","theory":N}]})",
       "/outputs/0/end_to_end_claim/theory_expression"},
  };
  for (const Row& row : rows) {
    for (const Neighbours& pair : {kWide[0], kWide[2]}) {
      const std::string answer = quorlin::testing::at(
          quorlin::testing::kernel_result(row.kernel, row.operation, with(row.members, pair.one)), row.pointer);
      EXPECT_NE(answer.find(std::string("\"literal_text\":\"") + pair.one + "\""), std::string::npos)
          << row.operation << ": " << answer;
    }
  }
}

namespace {

using quorlin::testing::Rational;

// An interval end or a bound as written, and the number it is read as: an
// integer the integer written, a decimal its nearest double (as documented).
struct Written {
  const char* text;
  bool beyond_64_bits = false;
};

Rational exact_value(const Written& written) {
  const std::string text = written.text;
  if (text.find('.') != std::string::npos) return quorlin::testing::exact(std::stod(text));
  return Rational(boost::multiprecision::cpp_int(text));
}

// Integers no double holds beside their neighbours, within 64 bits and
// beyond, and a decimal.
constexpr Written kEnds[] = {
    {"9007199254740993"},                // 2^53 + 1
    {"9007199254740992"},                // 2^53
    {"-9007199254740993"},               // -(2^53 + 1)
    {"9223372036854775807"},             // 2^63 - 1
    {"9223372036854775806"},             // 2^63 - 2
    {"18446744073709551615"},            // 2^64 - 1
    {"18446744073709551614"},            // 2^64 - 2
    {"18446744073709551617", true},      // 2^64 + 1
    {"0.1"},
};

// A JSON number of a kernel answer, exactly; fails the test on anything else.
Rational exact_answer(const std::string& number) {
  const quorlin::json::Value value = quorlin::json::parse(number);
  EXPECT_TRUE(value.is_number()) << number;
  return value.is_number() ? quorlin::testing::exact(value.as_number()) : Rational(0);
}

Rational apply(std::string_view op, const Rational& a, const Rational& b) {
  if (op == "ADD") return a + b;
  if (op == "SUBTRACT") return a - b;
  if (op == "MULTIPLY") return a * b;
  return a / b;
}

}  // namespace

// Every end of the table against every other, under every operator: the
// answer encloses the exact result of the numbers written, or, for an end
// beyond 64 bits that no double holds, the request is refused naming it. An
// integer end no double holds is read outward, so (2^53 + 1) - 2^53 is never
// [0, 0].
TEST(WideIntegers, IntervalEnclosuresHoldTheExactResultOfTheEndsWritten) {
  for (const char* op : {"ADD", "SUBTRACT", "MULTIPLY", "DIVIDE"}) {
    for (const Written& a : kEnds) {
      for (const Written& b : kEnds) {
        const std::string members = std::string(R"("left":{"lower":)") + a.text + R"(,"upper":)" + a.text +
                                    R"(},"operator":")" + op + R"(","right":{"lower":)" + b.text + R"(,"upper":)" +
                                    b.text + "}";
        const std::string answer = quorlin::testing::result_or_error("C", "INTERVAL", members);
        if (a.beyond_64_bits || b.beyond_64_bits) {
          EXPECT_EQ(answer, integer_not_kept(a.beyond_64_bits ? "/left/lower" : "/right/lower")) << members;
          continue;
        }
        const quorlin::json::Value result = quorlin::json::parse(answer);
        ASSERT_EQ(quorlin::testing::at(result, "/status"), R"("ENCLOSED")") << members << ": " << answer;
        const Rational exact = apply(op, exact_value(a), exact_value(b));
        EXPECT_LE(exact_answer(quorlin::testing::at(result, "/interval/lower")), exact) << members << ": " << answer;
        EXPECT_GE(exact_answer(quorlin::testing::at(result, "/interval/upper")), exact) << members << ": " << answer;
      }
    }
  }
  // The report's rows: each difference holds 1.
  const std::pair<const char*, const char*> rows[] = {{"9007199254740993", "9007199254740992"},
                                                      {"9223372036854775807", "9223372036854775806"},
                                                      {"18446744073709551615", "18446744073709551614"}};
  for (const auto& [one, other] : rows) {
    const quorlin::json::Value result = quorlin::testing::kernel_result(
        "C", "INTERVAL",
        std::string(R"("left":[)") + one + "," + one + R"(],"operator":"SUBTRACT","right":[)" + other + "," + other +
            "]");
    EXPECT_LE(exact_answer(quorlin::testing::at(result, "/interval/lower")), 1) << one;
    EXPECT_GE(exact_answer(quorlin::testing::at(result, "/interval/upper")), 1) << one;
  }
  // An integer a double holds is read as that double, as it would be
  // written with a fraction.
  for (const char* op : {"ADD", "SUBTRACT", "MULTIPLY", "DIVIDE"}) {
    const auto answer = [op](const char* left) {
      return quorlin::testing::result_or_error(
          "C", "INTERVAL", std::string(R"("left":)") + left + R"(,"operator":")" + op + R"(","right":[0.1,3])");
    };
    EXPECT_EQ(answer("[9007199254740992,18446744073709551616]"),
              answer("[9007199254740992.0,18446744073709551616.0]"))
        << op;
  }
  // An end written another way than as a number is no end.
  for (const char* end : {R"({"value":9007199254740993})", R"("9007199254740993")",
                          R"({"op":"Constant","value":9007199254740993})", R"({"op":"Constant","value":18446744073709551617})"}) {
    const std::string answer = quorlin::testing::result_or_error(
        "C", "INTERVAL", std::string(R"("left":{"lower":)") + end + R"(,"upper":1},"operator":"ADD","right":[0,0])");
    EXPECT_EQ(answer.find("invalid JSON: invalid type: "), 0u) << end << ": " << answer;
  }
}

// A part's bound no double holds is read upward, so the composed bound is
// never below the exact sum of the bounds written; one beyond 64 bits is
// refused, in either form of the part.
TEST(WideIntegers, ComposedAbsoluteBoundsAreNeverBelowTheBoundsWritten) {
  for (const Written& a : kEnds) {
    for (const Written& b : kEnds) {
      if (a.text[0] == '-' || b.text[0] == '-') continue;
      const std::string members =
          std::string(R"("parts":[{"absolute_bound":)") + a.text +
          R"(,"assumptions":[],"provenance":[],"status":"CERTIFIED_WITHIN_ERROR_BOUND"},["EXACT_EQUALITY",)" + b.text +
          ",[],[]]]";
      const std::string answer = quorlin::testing::result_or_error("C", "COMPOSE_ABSOLUTE_ERRORS", members);
      if (a.beyond_64_bits || b.beyond_64_bits) {
        EXPECT_EQ(answer, integer_not_kept(a.beyond_64_bits ? "/parts/0/absolute_bound" : "/parts/1/1")) << members;
        continue;
      }
      const std::string bound = quorlin::testing::at(quorlin::json::parse(answer), "/absolute_bound");
      EXPECT_GE(exact_answer(bound), exact_value(a) + exact_value(b)) << members << ": " << answer;
    }
  }
}

// The legacy interval records read their ends outward and compare them
// exactly: every arithmetic answer with number ends holds the exact result,
// and an end above the other by one is in the wrong order.
TEST(WideIntegers, IntervalRecordArithmeticHoldsTheExactResult) {
  const std::pair<const char*, const char*> actions[] = {{"ADD", "ADD"}, {"SUB", "SUBTRACT"}, {"MUL", "MULTIPLY"}, {"DIV", "DIVIDE"}};
  std::size_t checked = 0;
  for (const auto& [action, op] : actions) {
    for (const Written& a : kEnds) {
      for (const Written& b : kEnds) {
        if (a.beyond_64_bits || b.beyond_64_bits) continue;
        const std::string members = std::string(R"("action":")") + action + R"(","left":{"lower":)" + a.text +
                                    R"(,"upper":)" + a.text + R"(},"right":{"lower":)" + b.text + R"(,"upper":)" +
                                    b.text + "}";
        const quorlin::json::Value result = quorlin::testing::kernel_result("C", "LEGACY_INTERVAL", members);
        const Rational exact = apply(op, exact_value(a), exact_value(b));
        const quorlin::json::Value* lower = quorlin::json::find_pointer(result, "/lower");
        const quorlin::json::Value* upper = quorlin::json::find_pointer(result, "/upper");
        ASSERT_TRUE(lower && upper) << members;
        if (lower->is_number()) {
          EXPECT_LE(quorlin::testing::exact(lower->as_number()), exact) << members;
          ++checked;
        }
        if (upper->is_number()) {
          EXPECT_GE(quorlin::testing::exact(upper->as_number()), exact) << members;
          ++checked;
        }
      }
    }
  }
  // Every end the table gives is a number.
  EXPECT_EQ(checked, 2 * std::size(actions) * (std::size(kEnds) - 1) * (std::size(kEnds) - 1));
  const auto order = [](const char* lower, const char* upper) {
    return quorlin::testing::at(
        quorlin::testing::kernel_result(
            "C", "LEGACY_INTERVAL",
            std::string(R"("action":"META","interval":{"lower":)") + lower + R"(,"upper":)" + upper + "}"),
        "/invalid_order");
  };
  EXPECT_EQ(order("9007199254740993", "9007199254740992"), "true");
  EXPECT_EQ(order("9223372036854775807", "9223372036854775806"), "true");
  EXPECT_EQ(order("9007199254740992", "9007199254740993"), "false");
}

namespace {

// Two different integers side by side, within 64 bits (told apart as
// written) and beyond (refused where they are compared as data, unless a
// double holds the integer, as 2^64).
struct Pair {
  const char* one;
  const char* other;
  bool beyond_64_bits;
  bool double_holds_other = false;
};
constexpr Pair kPairs[] = {
    {"9007199254740993", "9007199254740992", false},
    {"9223372036854775807", "9223372036854775806", false},
    {"18446744073709551615", "18446744073709551614", false},
    {"18446744073709551617", "18446744073709551616", true, true},
    {"1000000000000000000000000000001", "1000000000000000000000000000000", true},
    {"-18446744073709551617", "-18446744073709551616", true, true},
};

std::string labeled_operand(const std::string& label) {
  return R"({"container_kind":"LABELED_ARRAY","provider":"xarray","value_ir":{"name":"a","op":"FreeVariable"},)"
         R"("dimensions":[{"name":"x","length":1}],"coordinates":{"x":[)" +
         label + "]}}";
}

std::string binary(const char* alignment, const std::string& left, const std::string& right) {
  return quorlin::testing::result_or_error(
      "C", "LABELED_DATA",
      std::string(R"("action":"BINARY","alignment":")") + alignment + R"(","left":)" + left + R"(,"right":)" + right +
          R"(,"missing_policy":"PROPAGATE","value_operation":{"name":"v","op":"FreeVariable"})");
}

}  // namespace

// Two different integers are never aligned as one label under any
// alignment: within 64 bits they are told apart, beyond they are refused,
// whichever side holds the wider one; the same integer on both sides within
// 64 bits is one label. A label written as a Constant node keeps the integer
// written, so it is told apart too.
TEST(WideIntegers, LabelsOfDifferentIntegersAreNeverAlignedAsOne) {
  for (const Pair& pair : kPairs) {
    for (const char* alignment : {"EXACT_LABELS", "INNER", "OUTER", "LEFT", "RIGHT"}) {
      for (const auto& [left, right] : {std::pair(pair.one, pair.other), std::pair(pair.other, pair.one)}) {
        const std::string label = std::string(alignment) + ": " + left + " against " + right;
        const std::string answer = binary(alignment, labeled_operand(left), labeled_operand(right));
        if (pair.beyond_64_bits) {
          // The first label read that no double holds is named.
          const bool left_held = left == pair.other && pair.double_holds_other;
          EXPECT_EQ(answer, integer_not_kept(left_held ? "/right/coordinates/x/0" : "/left/coordinates/x/0")) << label;
          continue;
        }
        if (std::string_view(alignment) == "EXACT_LABELS") {
          EXPECT_EQ(answer, R"({"code":"EXACT_LABEL_MISMATCH","dimension":"x","status":"UNRESOLVED"})") << label;
          continue;
        }
        EXPECT_EQ(answer.find(R"("left_present":true,"output_label":)" + std::string(left) + R"(,"right_present":true)"),
                  std::string::npos)
            << label << ": " << answer;
        EXPECT_EQ(answer.find(R"("left_present":true,"output_label":)" + std::string(right) + R"(,"right_present":true)"),
                  std::string::npos)
            << label << ": " << answer;
      }
    }
    if (!pair.beyond_64_bits) {
      const std::string same = binary("EXACT_LABELS", labeled_operand(pair.one), labeled_operand(pair.one));
      EXPECT_NE(same.find(R"("left_present":true,"output_label":)" + std::string(pair.one) + R"(,"right_present":true)"),
                std::string::npos)
          << same;
    }
  }
  // The report's row, in the operand's array form too.
  const std::string array_form =
      R"(["LABELED_ARRAY","xarray",{"name":"a","op":"FreeVariable"},[{"name":"x","length":1}],{"x":[18446744073709551617]},null])";
  EXPECT_EQ(binary("EXACT_LABELS", array_form, labeled_operand("18446744073709551616")),
            integer_not_kept("/left/4/x/0"));
  const std::string constant = R"({"op":"Constant","value":N})";
  EXPECT_EQ(binary("EXACT_LABELS", labeled_operand(with(constant, "18446744073709551617")),
                   labeled_operand(with(constant, "18446744073709551616"))),
            R"({"code":"EXACT_LABEL_MISMATCH","dimension":"x","status":"UNRESOLVED"})");
  EXPECT_NE(binary("EXACT_LABELS", labeled_operand(with(constant, "18446744073709551617")),
                   labeled_operand(with(constant, "18446744073709551617")))
                .find(R"("status":"FULL_RECONSTRUCTION")"),
            std::string::npos);
}

// A reproducer's identifier tells two different numbers apart: a finding,
// its swap and the findings without a divergence on either number have four
// identifiers within 64 bits; beyond, the number is refused. Constants keep
// the integer written, so they are told apart too.
TEST(WideIntegers, ReproducersOfDifferentIntegersHaveDifferentIdentifiers) {
  const auto reproducer = [](const std::string& expected, const std::string& actual) {
    return quorlin::testing::result_or_error(
        "E", "SELECT_MINIMAL_REPRODUCER",
        R"("finding":{"actual":)" + actual + R"(,"expected":)" + expected + R"(,"type":"CONSTANT_MISMATCH"})");
  };
  const auto identifier = [&reproducer](const std::string& expected, const std::string& actual) {
    return quorlin::testing::at(quorlin::json::parse(reproducer(expected, actual)), "/reproducer_id");
  };
  const std::string constant = R"({"op":"Constant","value":N})";
  for (const Pair& pair : kPairs) {
    if (pair.beyond_64_bits) {
      // The finding's members are read in key order: "actual" first.
      EXPECT_EQ(reproducer(pair.one, pair.other),
                integer_not_kept(pair.double_holds_other ? "/finding/expected" : "/finding/actual"))
          << pair.one;
      EXPECT_EQ(reproducer(pair.other, pair.one), integer_not_kept("/finding/actual")) << pair.one;
      EXPECT_EQ(reproducer(pair.one, pair.one), integer_not_kept("/finding/actual")) << pair.one;
      EXPECT_EQ(quorlin::testing::result_or_error(
                    "E", "SELECT_MINIMAL_REPRODUCER",
                    std::string(R"("finding":{"actual":1,"expected":2,"type":)") + pair.one + "}"),
                integer_not_kept("/finding/type"))
          << pair.one;
    }
    const std::vector<std::pair<std::string, std::string>> spellings =
        pair.beyond_64_bits ? std::vector<std::pair<std::string, std::string>>{{with(constant, pair.one),
                                                                                with(constant, pair.other)}}
                            : std::vector<std::pair<std::string, std::string>>{{pair.one, pair.other},
                                                                               {with(constant, pair.one),
                                                                                with(constant, pair.other)}};
    for (const auto& [one, other] : spellings) {
      const std::string ids[] = {identifier(one, other), identifier(other, one), identifier(one, one),
                                 identifier(other, other)};
      for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NE(ids[i].find("reproducer:"), std::string::npos) << one << ": " << ids[i];
        for (std::size_t j = i + 1; j < 4; ++j) EXPECT_NE(ids[i], ids[j]) << one << " against " << other;
      }
    }
  }
}

// Other operations that compare data by value refuse an integer they would
// take for another: a dataset schema's members and the origins a set
// operation compares.
TEST(WideIntegers, DataComparedByValueRefusesIntegersNoDoubleHolds) {
  EXPECT_EQ(quorlin::testing::result_or_error(
                "E", "COMPARE_DATASET_SCHEMAS",
                R"("before":{"fields":[{"name":"a","shape":[18446744073709551617]}]},)"
                R"("after":{"fields":[{"name":"a","shape":[18446744073709551616]}]})"),
            integer_not_kept("/before/fields/0/shape/0"));
  EXPECT_EQ(quorlin::testing::result_or_error(
                "E", "COMPARE_DATASET_SCHEMAS",
                R"("before":{"fields":[{"name":"a","shape":[9007199254740993]}]},)"
                R"("after":{"fields":[{"name":"a","shape":[9007199254740992]}]})"),
            R"([{"after":[9007199254740992],"before":[9007199254740993],"field":"a","kind":"SHAPE_CHANGED"}])");
  EXPECT_EQ(quorlin::testing::result_or_error(
                "E", "ORIGIN_SET",
                R"("left":[{"begin_line":18446744073709551616,"file":"a.py"}],"set_operation":"INTERSECTION",)"
                R"("right":[{"begin_line":18446744073709551617,"file":"a.py"}])"),
            integer_not_kept("/right/0/begin_line"));
}

// The refusal names the member holding the integer as a JSON pointer into
// the request, its member names escaped.
TEST(WideIntegers, IntegerNotKeptNamesWhereTheIntegerStands) {
  struct Row {
    const char* kernel;
    const char* operation;
    const char* members;
    const char* pointer;
  };
  const Row rows[] = {
      {"B", "CANONICALIZE", R"("expression":{"op":"Constant","value":[1,18446744073709551617]})", "/expression/value/1"},
      {"C", "INTERVAL", R"("left":[1,2],"operator":"ADD","right":[3,-18446744073709551617])", "/right/1"},
      {"C", "LABELED_DATA",
       R"("action":"BINARY","alignment":"INNER","left":{"container_kind":"LABELED_ARRAY","provider":"p","value_ir":null,)"
       R"("dimensions":[{"name":"a/b~c","length":2}],"coordinates":{"a/b~c":["s",[18446744073709551617]]}},"right":null)",
       "/left/coordinates/a~1b~0c/1/0"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(quorlin::testing::result_or_error(row.kernel, row.operation, row.members), integer_not_kept(row.pointer))
        << row.members;
  }
}

// A lower bound on a quotient's denominator that no double holds is read
// downward on both roads that compose a quotient's error, so the error
// analysis folds the same bound as the composition itself, never one taken
// from a larger denominator.
TEST(WideIntegers, DenominatorLowerBoundsAreReadDownwardOnEveryRoad) {
  const std::string bound = R"({"status":"KERNEL_VERIFIED","metric":"ABSOLUTE","expression":1})";
  for (const char* d : {"9007199254740995", "9007199254740993"}) {
    const std::string context = std::string(R"("denominator_lower_bound":)") + d +
                                R"(,"value_bounds":{"x_abs":1,"y_abs":9007199254740999})";
    const std::string composed = quorlin::testing::at(
        quorlin::testing::kernel_result(
            "C", "COMPOSE_ERROR_COMPONENTS",
            R"("error_operation":"QUOTIENT_PROPAGATION",)" + context +
                R"(,"components":[{"component_id":"c1","source":"LOCAL","expression":null,"metric":"ABSOLUTE","bound":)" +
                bound +
                R"(,"proof_status":"P","origin_id":"o","semantic_cause_id":"a"},{"component_id":"c2","source":"LOCAL",)"
                R"("expression":null,"metric":"ABSOLUTE","bound":)" +
                bound + R"(,"proof_status":"P","origin_id":"o2","semantic_cause_id":"b"}])"),
        "/composition/output_bound/expression");
    const auto proof = [](const char* id) {
      return std::string(R"({"theorem_id":")") + id +
             R"(","proof_status":"KERNEL_VERIFIED_ERROR_BOUND","error_bound":{"bound":1},"evidence":{"lean_theorem_name":"T"}})";
    };
    const std::string analysed = quorlin::testing::at(
        quorlin::testing::kernel_result("C", "BUILD_ERROR_ANALYSIS",
                                        R"("output":"u","implementation_ir":null,"approximation_proofs":[)" +
                                            proof("t") + "," + proof("s") +
                                            R"(],"propagation_context":{"operation":"QUOTIENT_PROPAGATION",)" +
                                            context + "}"),
        "/error_composition/output_bound/expression");
    EXPECT_NE(composed.find("DivideBounds"), std::string::npos) << composed;
    EXPECT_EQ(analysed, composed) << d;
  }
}

namespace {

// A quotient's lower bound on its denominator d against the denominator's
// error e_y (the numerator's error 0, |x| <= 1), on the three roads that read
// d: the composition itself, the error analysis's propagation context and the
// graph's Divide contract. Each road answers its status word, or the refusal.
struct QuotientRoads {
  std::string composed;
  std::string analysed;
  std::string propagated;
};

std::string road_status(const std::string& operation, const std::string& members, std::string_view status_at) {
  const quorlin::testing::KernelOutcome outcome =
      quorlin::testing::run_kernel(quorlin::testing::kernel_request("C", operation, members).c_str());
  if (outcome.response.empty()) return outcome.error;
  return quorlin::testing::at(*quorlin::json::parse(outcome.response).get("result"), status_at);
}

QuotientRoads quotient_roads(const std::string& d, const std::string& e_y) {
  const auto bound = [](const std::string& expression) {
    return R"({"status":"KERNEL_VERIFIED","metric":"ABSOLUTE","expression":)" + expression + "}";
  };
  const auto component = [&](const std::string& id, const std::string& expression) {
    return R"({"component_id":")" + id + R"(","source":"LOCAL","expression":null,"metric":"ABSOLUTE","bound":)" +
           bound(expression) + R"(,"proof_status":"P","origin_id":"o)" + id + R"(","semantic_cause_id":")" + id + "\"}";
  };
  const std::string context =
      R"("denominator_lower_bound":)" + d + R"(,"value_bounds":{"x_abs":1,"y_abs":)" + d + "}";
  const auto proof = [](const char* id, const std::string& error) {
    return std::string(R"({"theorem_id":")") + id +
           R"(","proof_status":"KERNEL_VERIFIED_ERROR_BOUND","error_bound":{"bound":)" + error +
           R"(},"evidence":{"lean_theorem_name":"T"}})";
  };
  const std::string x = R"({"op":"FreeVariable","name":"x"})";
  const std::string y = R"({"op":"FreeVariable","name":"y"})";
  return {
      road_status("COMPOSE_ERROR_COMPONENTS",
                  R"("error_operation":"QUOTIENT_PROPAGATION","kernel_checked":true,)" + context +
                      R"(,"components":[)" + component("a", "0") + "," + component("b", e_y) + "]",
                  "/total_status"),
      road_status("BUILD_ERROR_ANALYSIS",
                  R"("output":"u","implementation_ir":null,"approximation_proofs":[)" + proof("t", "0") + "," +
                      proof("s", e_y) + R"(],"propagation_context":{"operation":"QUOTIENT_PROPAGATION",)" + context +
                      "}",
                  "/total_status"),
      road_status("PROPAGATE_ERROR_GRAPH",
                  R"("kernel_checked":true,"expression":{"op":"Divide","args":[)" + x + "," + y +
                      R"(]},"local_components":{"/args/0":[)" + component("a", "0") + R"(],"/args/1":[)" +
                      component("b", e_y) + R"(]},"contracts":{"/":{)" + context + "}}",
                  "/output_composition/total_status"),
  };
}

}  // namespace

// d beyond 64 bits (2^64 + 2049, which no double holds: the nearest is
// 2^64 + 4096, above it) is refused on every road rather than read as a
// larger bound; within 64 bits it is read downward (2^63 + 1 as 2^63, which
// e_y = 2^63 reaches: the composition refuses, the graph leaves the bound
// unresolved), and a decimal d is the double it is read as.
TEST(WideIntegers, DenominatorLowerBoundsBeyond64BitsAreRefusedOnEveryRoad) {
  struct Row {
    const char* d;
    const char* e_y;
    QuotientRoads expected;
  };
  const std::string crossing = quorlin::testing::refused("DENOMINATOR_MAY_CROSS_ZERO");
  const std::string unresolved = R"("TOTAL_ERROR_BOUND_UNRESOLVED")";
  const std::string verified = R"("TOTAL_ERROR_BOUND_VERIFIED")";
  const Row rows[] = {
      {"18446744073709553665", "18446744073709551616",
       {integer_not_kept("/denominator_lower_bound"), integer_not_kept("/propagation_context/denominator_lower_bound"),
        integer_not_kept("/contracts/~1/denominator_lower_bound")}},
      {"9223372036854775809", "9223372036854775808", {crossing, crossing, unresolved}},
      {"0.5", "0.49999999999999994", {verified, verified, verified}},
  };
  for (const Row& row : rows) {
    const QuotientRoads got = quotient_roads(row.d, row.e_y);
    EXPECT_EQ(got.composed, row.expected.composed) << row.d;
    EXPECT_EQ(got.analysed, row.expected.analysed) << row.d;
    EXPECT_EQ(got.propagated, row.expected.propagated) << row.d;
  }
}

// The other members read as numbers only, to a double rounded one way,
// refuse an integer beyond 64 bits alike: the tolerances a budget and an
// error analysis are held to, and a Monte Carlo estimate's support and
// samples.
TEST(WideIntegers, ToleranceAndMonteCarloNumbersBeyond64BitsAreRefused) {
  const char* wide = "18446744073709551617";
  EXPECT_EQ(quorlin::testing::result_or_error(
                "C", "EVALUATE_ERROR_BUDGET",
                R"("known_bound":{"status":"KERNEL_VERIFIED","metric":"ABSOLUTE","expression":1},)"
                R"("total_status":"TOTAL_ERROR_BOUND_VERIFIED","absolute_tolerance":)" +
                    std::string(wide)),
            integer_not_kept("/absolute_tolerance"));
  EXPECT_EQ(quorlin::testing::result_or_error(
                "C", "BUILD_ERROR_ANALYSIS",
                R"("output":"u","implementation_ir":null,"specification":{"metric":"ABSOLUTE","absolute_tolerance":)" +
                    std::string(wide) + "}"),
            integer_not_kept("/specification/absolute_tolerance"));
  EXPECT_EQ(quorlin::testing::result_or_error("C", "LEGACY_PROBABILITY",
                                              R"("action":"MONTE_CARLO","support":[0,)" + std::string(wide) +
                                                  R"(],"samples":[1,2])"),
            integer_not_kept("/support/1"));
  EXPECT_EQ(quorlin::testing::result_or_error("C", "LEGACY_PROBABILITY",
                                              R"("action":"MONTE_CARLO","support":[0,1],"samples":[1,)" +
                                                  std::string(wide) + "]"),
            integer_not_kept("/samples/1"));
}

// LABELED_DATA copies a selection's selector and an interpolation's new
// coordinates as written: an integer beyond 64 bits is that integer, kept
// with its digits, never the double nearest it.
TEST(WideIntegers, LabeledDataCopiesIntegersBeyond64BitsAsWritten) {
  const std::string input =
      R"("input":{"container_kind":"LABELED_ARRAY","provider":"xarray","value_ir":{"op":"FreeVariable","name":"a"},)"
      R"("dimensions":[{"name":"x","length":1}],"coordinates":{"x":[18446744073709551617]}})";
  const std::string wide =
      R"({"literal_text":"18446744073709551617","op":"Constant","value":1.8446744073709552e+19})";
  const std::string selected = quorlin::testing::result_or_error(
      "C", "LABELED_DATA",
      R"("action":"SELECTION","selection_kind":"LABEL","dimension":"x","selector":18446744073709551617,)" + input);
  EXPECT_NE(selected.find(R"("selection_semantics":{"kind":"LABEL","selector":)" + wide + "}"), std::string::npos)
      << selected;
  EXPECT_NE(selected.find(R"("selector":)" + wide + "}}"), std::string::npos) << selected;
  // Beside it, 2^64, which a double holds, is another selector.
  const std::string other = quorlin::testing::result_or_error(
      "C", "LABELED_DATA",
      R"("action":"SELECTION","selection_kind":"LABEL","dimension":"x","selector":18446744073709551616,)" + input);
  EXPECT_NE(other.find(R"("selector":1.8446744073709552e+19})"), std::string::npos) << other;
  EXPECT_NE(other, selected);
  const std::string interpolated = quorlin::testing::result_or_error(
      "C", "LABELED_DATA",
      R"("action":"INTERPOLATION","method":"LINEAR","new_coordinates":{"x":[1,18446744073709551617]},)" + input);
  EXPECT_NE(interpolated.find(R"("coordinates":{"x":[1,)" + wide + "]}"), std::string::npos) << interpolated;
}

// The nominal magnitudes a product or quotient multiplies by are read
// upward: |y| <= 2^64 + 1 is never taken for 2^64, the double nearest it.
TEST(WideIntegers, NominalMagnitudesBeyond64BitsAreReadUpward) {
  const auto product_bound = [](const std::string& y_abs) {
    const auto component = [](const char* id, const char* expression) {
      return std::string(R"({"component_id":")") + id +
             R"(","source":"LOCAL","expression":null,"metric":"ABSOLUTE","bound":{"status":"KERNEL_VERIFIED",)"
             R"("metric":"ABSOLUTE","expression":)" + expression + R"(},"proof_status":"P","origin_id":"o)" + id +
             R"(","semantic_cause_id":")" + id + "\"}";
    };
    return quorlin::testing::at(
        quorlin::testing::kernel_result("C", "COMPOSE_ERROR_COMPONENTS",
                                        R"("error_operation":"PRODUCT_PROPAGATION","value_bounds":{"x_abs":1,"y_abs":)" +
                                            y_abs + R"(},"components":[)" + component("a", "1") + "," +
                                            component("b", "0") + "]"),
        "/composition/output_bound/expression");
  };
  // |y| e_x + |x| e_y + e_x e_y with e_x = 1, e_y = 0: |y| itself, rounded up.
  EXPECT_EQ(product_bound("18446744073709551617"), R"({"op":"Constant","value":1.8446744073709556e+19})");
  EXPECT_EQ(product_bound("18446744073709551616"), R"({"op":"Constant","value":1.8446744073709552e+19})");
}

// The other factors a composed bound multiplies by: a linear map's norm and
// a function's Lipschitz bound are kept as the integer written (the bound of
// an error of 1 is that integer), and a coefficient, read exactly as a
// number, refuses it; a coefficient written as a Constant is rounded up.
TEST(WideIntegers, FactorsOfComposedBoundsBeyond64BitsAreNeverSmaller) {
  const auto component = [](const char* metric) {
    return std::string(R"({"component_id":"a","source":"LOCAL","expression":null,"metric":")") + metric +
           R"(","bound":{"status":"KERNEL_VERIFIED","metric":")" + metric +
           R"(","expression":1},"proof_status":"P","origin_id":"o","semantic_cause_id":"a"})";
  };
  const std::string wide = "18446744073709551617";
  const std::string kept = R"({"literal_text":"18446744073709551617","op":"Constant","value":1.8446744073709552e+19})";
  const std::string above = R"({"op":"Constant","value":1.8446744073709556e+19})";
  struct Row {
    std::string members;
    std::string expected;
  };
  const Row rows[] = {
      {R"("error_operation":"LINEAR_MAP_PROPAGATION","output_metric":"L1","operator_norm":)" + wide +
           R"(,"components":[)" + component("L1") + "]",
       kept},
      {R"("error_operation":"FUNCTION_PROPAGATION","sensitivity":{"function":"f","metric":"ABSOLUTE","lipschitz_bound":)" +
           wide + R"(,"domain":null,"proof_status":"P"},"components":[)" + component("ABSOLUTE") + "]",
       kept},
      {R"("error_operation":"SCALAR_MULTIPLICATION","coefficients":[{"op":"Constant","value":)" + wide +
           R"(}],"components":[)" + component("ABSOLUTE") + "]",
       above},
      {R"("error_operation":"SCALAR_MULTIPLICATION","coefficients":[)" + wide + R"(],"components":[)" +
           component("ABSOLUTE") + "]",
       integer_not_kept("/coefficients/0")},
  };
  for (const Row& row : rows) {
    const quorlin::testing::KernelOutcome outcome = quorlin::testing::run_kernel(
        quorlin::testing::kernel_request("C", "COMPOSE_ERROR_COMPONENTS", row.members).c_str());
    const std::string got =
        outcome.response.empty()
            ? outcome.error
            : quorlin::testing::at(*quorlin::json::parse(outcome.response).get("result"), "/known_bound/expression");
    EXPECT_EQ(got, row.expected) << row.members;
  }
}

// A budget's known bound beyond 64 bits is the integer written, compared with
// the tolerance exactly: 2^64 + 1 exceeds a tolerance of 2^64, the double
// nearest it, and lies within the next double up.
TEST(WideIntegers, BudgetsCompareKnownBoundsBeyond64BitsAsWritten) {
  struct Row {
    const char* known;
    const char* tolerance;
    const char* status;
  };
  const Row rows[] = {
      {R"("exact_value":18446744073709551617)", "18446744073709551616", "KNOWN_BOUND_EXCEEDS_TOLERANCE"},
      {R"("expression":18446744073709551617)", "18446744073709551616", "KNOWN_BOUND_EXCEEDS_TOLERANCE"},
      {R"("expression":18446744073709551617)", "18446744073709555712", "KNOWN_BOUND_WITHIN_TOLERANCE"},
      {R"("expression":18446744073709551616)", "18446744073709551616", "KNOWN_BOUND_WITHIN_TOLERANCE"},
      {R"("expression":9007199254740993)", "9007199254740992", "KNOWN_BOUND_EXCEEDS_TOLERANCE"},
  };
  for (const Row& row : rows) {
    const std::string members = std::string(R"("known_bound":{"status":"KERNEL_VERIFIED_BOUND","metric":"ABSOLUTE",)") +
                                row.known + R"(},"absolute_tolerance":)" + row.tolerance +
                                R"(,"total_status":"TOTAL_ERROR_BOUND_VERIFIED")";
    EXPECT_EQ(quorlin::testing::at(quorlin::testing::kernel_result("C", "EVALUATE_ERROR_BUDGET", members),
                                   "/known_bound_status"),
              std::string("\"") + row.status + "\"")
        << members;
  }
}

// A project's claims test each output's tolerance on every error the output
// states, exactly: a bound written bare beyond 64 bits is the integer
// written (2^64 + 1 exceeds a tolerance of 2^64, the double nearest it, and
// lies within the next double up), and a tolerance, an observed result or
// an end of the enclosure it is compared with, read as numbers only, refuses
// an integer no double holds (2^64 + 2049, whose nearest double 2^64 + 4096
// lies above it). Integers within 64 bits and integers a double holds answer
// as before.
TEST(WideIntegers, ProjectClaimsTestTolerancesOnBoundsBeyond64BitsAsWritten) {
  struct Row {
    std::string members;  // spliced into the verified output "u"
    std::string tolerance;
    std::string observed;  // the observed result of "u", when given
    std::string expected;  // the claim's tolerance status, or the refusal
  };
  const std::string proven = R"("TOTAL_TOLERANCE_PROVEN")";
  const std::string not_proven = R"("TOTAL_TOLERANCE_NOT_PROVEN")";
  const std::string two_to_64 = "18446744073709551616";
  const std::string next_double = "18446744073709555712";  // 2^64 + 4096
  const std::string wide = "18446744073709551617";
  const std::string total = R"("total_bound":{"exact_value":1},)";
  const std::string enclosure = R"("true_value_enclosure":{"lower":0,"upper":)";
  const Row rows[] = {
      {R"("total_bound":{"exact_value":)" + next_double + "}", "18446744073709553665", "",
       integer_not_kept("/error_specifications/u/absolute_tolerance")},
      {R"("total_bound":{"exact_value":)" + next_double + "}", wide, "",
       integer_not_kept("/error_specifications/u/absolute_tolerance")},
      {R"("total_bound":{"exact_value":)" + next_double + "}", next_double, "", proven},
      {R"("total_bound":{"exact_value":)" + wide + "}", two_to_64, "", not_proven},
      {R"("total_bound":{"exact_value":)" + wide + "}", next_double, "", proven},
      {R"("total_bound":{"exact_value":{"op":"Constant","value":)" + wide + "}}", two_to_64, "", not_proven},
      {R"("total_bound":{"symmetric_bound":{"value":)" + wide + "}}", two_to_64, "", not_proven},
      {R"("error_bound":)" + wide + R"(,"total_bound":{"exact_value":1})", two_to_64, "", not_proven},
      {total + R"("known_bound":)" + wide, two_to_64, "", not_proven},
      {total + R"("known_bound":{"upper_bound":)" + wide + "}", two_to_64, "", not_proven},
      {total + R"("error_components":[{"component_id":"c","source":"CAST_ERROR",)"
               R"("bound":{"status":"KERNEL_VERIFIED_BOUND","exact_value":)" +
           wide + "}}]",
       two_to_64, "", not_proven},
      {total + R"("error_interval":{"interval":{"lower":-)" + wide + R"(,"upper":1}})", two_to_64, "", not_proven},
      {total + enclosure + wide + "}", "2", "", integer_not_kept("/project/outputs/0/true_value_enclosure/upper")},
      {total + enclosure + two_to_64 + "}", "2", wide, integer_not_kept("/observed_results/u")},
      // Within 64 bits, and integers a double holds.
      {total + enclosure + two_to_64 + "}", "2", "18446744073709551615", proven},
      {R"("total_bound":{"exact_value":)" + two_to_64 + "}", two_to_64, "", proven},
      {R"("total_bound":{"exact_value":18446744073709551615})", "18446744073709551615", "", proven},
      {R"("total_bound":{"exact_value":9007199254740993})", "9007199254740992", "", not_proven},
      {R"("total_bound":{"exact_value":9007199254740993})", "9007199254740993", "", proven},
  };
  for (const Row& row : rows) {
    const std::string output =
        R"({"name":"u","output_id":"o1","lean_status":"LEAN_KERNEL_VERIFIED","status":"FULLY_VERIFIED",)"
        R"("theory":{"op":"Add","args":[{"op":"FreeVariable","name":"n"},{"op":"Constant","value":2}]},)"
        R"("formula":{"op":"Add","args":[{"op":"Constant","value":2},{"op":"FreeVariable","name":"n"}]},)"
        R"("range_status":"TOTAL_TRUE_VALUE_ENCLOSURE_VERIFIED",)" +
        row.members + "}";
    const std::string members = R"("project":{"outputs":[)" + output +
                                R"(]},"error_specifications":{"u":{"absolute_tolerance":)" + row.tolerance + "}}" +
                                (row.observed.empty() ? "" : R"(,"observed_results":{"u":)" + row.observed + "}");
    const quorlin::testing::KernelOutcome outcome = quorlin::testing::run_kernel(
        quorlin::testing::kernel_request("F", "ASSEMBLE_PROJECT_VERIFICATION", members).c_str());
    const std::string got =
        outcome.response.empty() ? outcome.error
                                 : quorlin::testing::at(*quorlin::json::parse(outcome.response).get("result"),
                                                        "/end_to_end_claims/0/tolerance_status");
    EXPECT_EQ(got, row.expected) << members;
  }
}
