// Integers beyond 64 bits wherever a formula holds a number, on every road
// that reads formulas, and in the data a request records as given.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "harness.h"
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
  const std::string refusal = quorlin::testing::refused(
      "INTEGER_NOT_KEPT: an integer beyond 64 bits that no double holds may stand in a formula only where a node may; "
      "where only a number is read it would be another number");
  const std::string places[] = {
      R"({"op":"Constant","value":[1,N]})",
      R"({"op":"Constant","value":{"re":N,"im":0}})",
      R"({"args":[1,2],"bit_representation":{"width":N},"op":"BitAnd"})",
      R"({"name":"a","op":"PatternVariable","required_rank":N})",
  };
  for (const std::string& place : places) {
    for (const char* n : {"18446744073709551617", "-1000000000000000000000000000001"}) {
      const std::string formula = with(place, n);
      EXPECT_EQ(quorlin::testing::result_or_error("B", "EQUAL", R"("left":)" + formula + R"(,"right":0)"), refusal)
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
// as an integer no double holds is refused rather than read as another end,
// so (2^64 + 1) - 2^64 is never enclosed in [0, 0]. An integer a double holds
// is read as before.
TEST(WideIntegers, IntervalEndsNoDoubleHoldsAreRefused) {
  const std::string refusal = quorlin::testing::refused(
      "INTEGER_NOT_KEPT: an integer beyond 64 bits that no double holds may stand in a formula only where a node may; "
      "where only a number is read it would be another number");
  const auto interval = [](const std::string& left, const std::string& right) {
    return quorlin::testing::result_or_error(
        "C", "INTERVAL",
        R"("left":{"lower":)" + left + R"(,"upper":)" + left + R"(},"operator":"SUBTRACT","right":{"lower":)" + right +
            R"(,"upper":)" + right + "}");
  };
  for (const Neighbours& pair : {kWide[0], kWide[2], kWide[4]}) {
    EXPECT_EQ(interval(pair.one, pair.other), refusal) << pair.one;
    EXPECT_EQ(interval(pair.other, pair.one), refusal) << pair.one;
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
