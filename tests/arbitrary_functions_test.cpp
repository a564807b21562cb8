// Functions a caller takes arbitrary (the caller parts' "arbitrary_functions"):
// a pair the comparison leaves UNRESOLVED because it calls a function the
// paper leaves unnamed is DIVERGED where values the witness search gives the
// function tell the sides apart, the values listed; a proof, an equality and
// a pair equal for every function stand; names with a meaning of their own
// are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "function/arbitrary.h"
#include "function/library_functions.h"
#include "harness.h"
#include "json/text.h"
#include "quorlin.h"

namespace quorlin {
namespace {

using testing::take;

// The midpoint rule over [a, b] with n panels, h = (b - a)/n.
constexpr const char* kMidpoint = "tex:\\sum_{i=0}^{n-1} \\frac{b-a}{n}·f(a + (i+\\frac{1}{2})·\\frac{b-a}{n})";
constexpr const char* kMidpointOffByOne =
    "tex:\\sum_{i=1}^{n} \\frac{b-a}{n}·f(a + (i+\\frac{1}{2})·\\frac{b-a}{n})";
// One step of the secant method.
constexpr const char* kSecant = "tex:b - \\frac{f(b)·(b - a)}{f(b) - f(a)}";
constexpr const char* kSecantSlip = "tex:b - \\frac{f(a)·(b - a)}{f(b) - f(a)}";
// A Black–Scholes call, N the normal distribution function, and d_1 written
// in place of d_2.
constexpr const char* kBlackScholes =
    "tex:S·N(\\frac{\\log(S/K) + (r + s^2/2)·t}{s·\\sqrt{t}}) - "
    "K·\\exp(-r·t)·N(\\frac{\\log(S/K) + (r + s^2/2)·t}{s·\\sqrt{t}} - s·\\sqrt{t})";
constexpr const char* kBlackScholesSlip =
    "tex:S·N(\\frac{\\log(S/K) + (r + s^2/2)·t}{s·\\sqrt{t}}) - "
    "K·\\exp(-r·t)·N(\\frac{\\log(S/K) + (r + s^2/2)·t}{s·\\sqrt{t}})";

constexpr const char* kRefused = "invalid semantic document: caller parts: ";

class ArbitraryFunctions : public ::testing::Test {
 protected:
  void SetUp() override { context_.reset(qz_context_create()); }

  testing::Result verify(const std::string& theory, const std::string& implementation) {
    testing::Formula left(testing::read_side(context_.get(), theory));
    testing::Formula right(testing::read_side(context_.get(), implementation));
    EXPECT_TRUE(left && right) << testing::last_error(context_.get());
    return testing::Result(qz_verify_pair(context_.get(), left.get(), right.get()));
  }

  testing::Result with_parts(const QZ_Result* result, const std::string& parts) {
    return testing::Result(qz_result_with_caller_parts(context_.get(), result, parts.c_str()));
  }

  testing::Context context_;
};

// Slips in a formula that calls a function the paper leaves unnamed: each is
// UNRESOLVED as compared, and DIVERGED with the function taken arbitrary, the
// witness listing the values given and an assumption saying what it rests on.
TEST_F(ArbitraryFunctions, SlipsCallingAnUnnamedFunctionDivergeWithTheValuesGiven) {
  struct Case {
    const char* theory;
    const char* implementation;
    const char* taken;
  };
  for (const Case& c : {Case{kMidpoint, kMidpointOffByOne, "f"}, Case{kSecant, kSecantSlip, "f"},
                        Case{kBlackScholes, kBlackScholesSlip, "N"},
                        Case{"tex:f(x, y)", "tex:f(y, x)", "f"}}) {
    SCOPED_TRACE(c.implementation);
    testing::Result result = verify(c.theory, c.implementation);
    ASSERT_EQ(qz_result_status(result.get()), QZ_STATUS_UNRESOLVED);
    const std::string before = take(qz_result_to_json(result.get()));
    EXPECT_NE(before.find(std::string("which the evaluator does not compute")), std::string::npos) << before;

    testing::Result raised = with_parts(result.get(), std::string(R"({"arbitrary_functions":[")") + c.taken + "\"]}");
    ASSERT_TRUE(raised) << testing::last_error(context_.get());
    EXPECT_EQ(qz_result_status(raised.get()), QZ_STATUS_DIVERGED);
    const json::Value written = json::parse(take(qz_result_to_json(raised.get())));
    EXPECT_EQ(written.get("status")->as_string(), "DIVERGED");
    EXPECT_EQ(written.get("relation")->as_string(), "NOT_EQUAL");
    EXPECT_EQ(json::to_compact(*written.get("diagnostics")), "[]");
    EXPECT_EQ(json::to_compact(*written.get("assumptions")),
              std::string(R"(["ARBITRARY_FUNCTION: )") + c.taken + " taken arbitrary; the witness holds for any " +
                  c.taken + R"( with the values its function_values lists"])");
    const json::Array& evidence = written.get("evidence")->as_array();
    ASSERT_EQ(evidence.size(), 2u);
    const json::Value& witness = evidence[1];
    EXPECT_EQ(witness.get("kind")->as_string(), "POINT_EVALUATION_WITNESS");
    const json::Array& values = witness.get("function_values")->as_array();
    ASSERT_FALSE(values.empty());
    for (const json::Value& given : values) {
      EXPECT_EQ(given.get("function")->as_string(), c.taken);
      EXPECT_FALSE(given.get("arguments")->as_array().empty());
      EXPECT_TRUE(given.get("value")->is_number());
    }
    // The sides, hashes and the given result stay as they were.
    const json::Value original = json::parse(before);
    for (const char* kept : {"theory", "implementation", "theory_hash", "implementation_hash", "tex"}) {
      EXPECT_EQ(json::to_compact(*written.get(kept)), json::to_compact(*original.get(kept))) << kept;
    }
    EXPECT_EQ(take(qz_result_to_json(result.get())), before);
    EXPECT_NE(take(qz_result_to_audit_bundle_json(context_.get(), raised.get(), nullptr, nullptr, nullptr)),
              "<NULL>");
    // A verdict raised is not raised again.
    testing::Result again = with_parts(raised.get(), std::string(R"({"arbitrary_functions":[")") + c.taken + "\"]}");
    ASSERT_TRUE(again);
    EXPECT_EQ(take(qz_result_to_json(again.get())), take(qz_result_to_json(raised.get())));
  }
}

// In the midpoint rule every argument is exact: each is listed as the
// rational it is, and the range off by one differs in the values at the two
// ends, a + h/2 on the theory's side alone and a + (n + 1/2)h on the
// implementation's.
TEST_F(ArbitraryFunctions, TheMidpointRulesWitnessListsExactArguments) {
  testing::Result result = verify(kMidpoint, kMidpointOffByOne);
  testing::Result raised = with_parts(result.get(), R"({"arbitrary_functions":["f"]})");
  ASSERT_TRUE(raised) << testing::last_error(context_.get());
  const json::Value witness = json::parse(take(qz_result_evidence_json(raised.get()))).as_array()[1];
  // As docs/expressions.md tells it: n + 1 distinct arguments, a + (i + 1/2)h
  // for i from 0 to n, in the order asked for.
  EXPECT_EQ(json::to_compact(*witness.get("point")), R"({"a":1.25,"b":1.5625,"n":3})");
  std::vector<std::string> arguments;
  for (const json::Value& given : witness.get("function_values")->as_array()) {
    const json::Value& argument = given.get("arguments")->as_array()[0];
    ASSERT_TRUE(argument.get("exact")) << json::to_compact(argument);
    arguments.push_back(std::string(argument.get("exact")->as_string().view()));
  }
  EXPECT_EQ(arguments, (std::vector<std::string>{"125/96", "45/32", "145/96", "155/96"}));
}

// The page lists every name of a meaning of its own that the library does
// not compute, in the table's order.
TEST_F(ArbitraryFunctions, ThePageListsTheFunctionsWithAMeaningOfTheirOwn) {
  std::string listed;
  for (const function::LibraryFunction& row : function::kLibraryFunctions) {
    if (row.call) continue;
    if (!listed.empty()) listed += ", ";
    listed += row.name;
  }
  std::string page;
  bool space = false;
  for (const char c : testing::read_source_file("docs/expressions.md")) {
    const bool blank = c == ' ' || c == '\n';
    if (blank && space) continue;
    page += blank ? ' ' : c;
    space = blank;
  }
  EXPECT_NE(page.find("in any case of their ASCII letters: " + listed + ". So"), std::string::npos) << listed;
}

// A pair equal for every function stays as it was: an equality and a proof
// byte for byte, and an UNRESOLVED pair whose sides call the function at one
// argument, whether known exactly (x + 1) or only bounded (sin 2x written two
// ways), stays UNRESOLVED with a diagnostic saying how the search with values
// ended: both sides are given one value there.
TEST_F(ArbitraryFunctions, PairsEqualForEveryFunctionStandAsTheyWere) {
  struct Case {
    const char* theory;
    const char* implementation;
    QZ_Status status;
  };
  for (const Case& c : {Case{"tex:f(x) + f(y)", "tex:f(y) + f(x)", QZ_STATUS_EXACT_EQUALITY},
                        Case{"tex:2·f(x)", "tex:f(x) + f(x)", QZ_STATUS_ALGEBRAIC_EQUALITY},
                        Case{"tex:f(x)", "tex:f(y)", QZ_STATUS_EXACT_EQUALITY}}) {
    SCOPED_TRACE(c.implementation);
    testing::Result result = verify(c.theory, c.implementation);
    ASSERT_EQ(qz_result_status(result.get()), c.status);
    testing::Result same = with_parts(result.get(), R"({"arbitrary_functions":["f"]})");
    ASSERT_TRUE(same) << testing::last_error(context_.get());
    EXPECT_EQ(qz_result_status(same.get()), c.status);
    EXPECT_EQ(take(qz_result_to_json(same.get())), take(qz_result_to_json(result.get())));
  }
  struct Unresolved {
    const char* theory;
    const char* implementation;
  };
  for (const Unresolved& c : {Unresolved{"tex:f(x + 1)·\\sin(2·x)", "tex:f(1 + x)·2·\\sin(x)·\\cos(x)"},
                              Unresolved{"tex:f(\\sin(2·x)) + \\sin(2·x)",
                                         "tex:f(2·\\sin(x)·\\cos(x)) + 2·\\sin(x)·\\cos(x)"}}) {
    SCOPED_TRACE(c.implementation);
    testing::Result result = verify(c.theory, c.implementation);
    ASSERT_EQ(qz_result_status(result.get()), QZ_STATUS_UNRESOLVED);
    const json::Value before = json::parse(take(qz_result_to_json(result.get())));
    testing::Result kept = with_parts(result.get(), R"({"arbitrary_functions":["f"]})");
    ASSERT_TRUE(kept) << testing::last_error(context_.get());
    EXPECT_EQ(qz_result_status(kept.get()), QZ_STATUS_UNRESOLVED);
    json::Array diagnostics = before.get("diagnostics")->as_array();
    diagnostics.push_back("f taken arbitrary: canonical forms differ and no point evaluated told the formulas apart");
    EXPECT_EQ(take(qz_result_diagnostics_json(kept.get())), json::to_compact(json::Value(diagnostics)));
    EXPECT_EQ(take(qz_result_evidence_json(kept.get())), take(qz_result_evidence_json(result.get())));
    EXPECT_EQ(take(qz_result_assumptions_json(kept.get())), take(qz_result_assumptions_json(result.get())));
  }
}

// A caller's reason given earlier keeps the verdict UNRESOLVED; one given
// with the functions lowers what their values found, the witness kept.
TEST_F(ArbitraryFunctions, ACallersReasonStillLeavesTheVerdictUnresolved) {
  testing::Result result = verify(kSecant, kSecantSlip);
  testing::Result lowered = with_parts(result.get(), R"({"unresolved_reason":"read by hand"})");
  ASSERT_TRUE(lowered);
  testing::Result still = with_parts(lowered.get(), R"({"arbitrary_functions":["f"]})");
  ASSERT_TRUE(still);
  EXPECT_EQ(qz_result_status(still.get()), QZ_STATUS_UNRESOLVED);
  EXPECT_EQ(take(qz_result_to_json(still.get())), take(qz_result_to_json(lowered.get())));

  testing::Result both = with_parts(result.get(), R"({"arbitrary_functions":["f"],"unresolved_reason":"read by hand"})");
  ASSERT_TRUE(both);
  EXPECT_EQ(qz_result_status(both.get()), QZ_STATUS_UNRESOLVED);
  const json::Value written = json::parse(take(qz_result_to_json(both.get())));
  EXPECT_EQ(json::to_compact(*written.get("diagnostics")), R"(["read by hand"])");
  EXPECT_EQ(written.get("evidence")->as_array().size(), 2u);
}

// Names that cannot be taken arbitrary are refused, each with its text: a
// function with a meaning of its own (one the evaluator computes or one the
// library knows by name, whatever its case) is never given values, so the
// factorial's recurrence stays UNRESOLVED.
TEST_F(ArbitraryFunctions, NamesThatCannotBeTakenArbitraryAreRefused) {
  testing::Result factorial =
      verify("tex:\\operatorname{factorial}(k)", "tex:k·\\operatorname{factorial}(k-1)");
  ASSERT_EQ(qz_result_status(factorial.get()), QZ_STATUS_UNRESOLVED);
  testing::Result result = verify(kSecant, kSecantSlip);
  struct Case {
    const QZ_Result* result;
    std::string parts;
    std::string stored;
  };
  const std::vector<Case> cases = {
      {factorial.get(), R"({"arbitrary_functions":["factorial"]})",
       "arbitrary function `factorial` has a meaning of its own and is never given values"},
      {factorial.get(), R"({"arbitrary_functions":["Factorial"]})",
       "arbitrary function `Factorial` has a meaning of its own and is never given values"},
      {result.get(), R"({"arbitrary_functions":["sqrt"]})",
       "arbitrary function `sqrt` has a meaning of its own and is never given values"},
      {result.get(), R"({"arbitrary_functions":["sinc"]})",
       "arbitrary function `sinc` has a meaning of its own and is never given values"},
      {result.get(), R"({"arbitrary_functions":["digamma"]})",
       "arbitrary function `digamma` has a meaning of its own and is never given values"},
      {result.get(), R"({"arbitrary_functions":["f","f"]})", "arbitrary function `f` is named twice"},
      {result.get(), R"({"arbitrary_functions":[""]})", "an arbitrary function's name is empty"},
      {result.get(), R"({"arbitrary_functions":["g"]})", "arbitrary function `g` is called by neither side"},
      {result.get(), R"({"arbitrary_functions":"f"})",
       "invalid type: string \"f\", expected a sequence at line 1 column 26"},
      {result.get(), R"({"arbitrary_functions":[1]})",
       "invalid type: integer `1`, expected a string at line 1 column 25"},
      {result.get(), R"({"arbitrary_functions":null})",
       "invalid type: null, expected a sequence at line 1 column 27"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parts);
    EXPECT_EQ(with_parts(c.result, c.parts), nullptr);
    EXPECT_EQ(testing::last_error(context_.get()), kRefused + c.stored);
  }
  // Empty, the parts change nothing.
  testing::Result same = with_parts(result.get(), R"({"arbitrary_functions":[]})");
  ASSERT_TRUE(same);
  EXPECT_EQ(take(qz_result_to_json(same.get())), take(qz_result_to_json(result.get())));
}

// Functions the code receives as parameters ("function_parameters"): taken
// arbitrary where both sides call them, the assumption saying they are
// parameters; a name the caller took arbitrary keeps the caller's words; a
// parameter one side does not call, or of a meaning of its own, is passed
// over without a refusal.
TEST_F(ArbitraryFunctions, FunctionParametersAreArbitraryWhereBothSidesCallThem) {
  const std::string parameter =
      "ARBITRARY_FUNCTION: f is a parameter of the code; the witness holds for any f with the values its "
      "function_values lists";
  const std::string taken =
      "ARBITRARY_FUNCTION: f taken arbitrary; the witness holds for any f with the values its function_values lists";
  struct Case {
    const char* implementation;
    const char* parts;
    QZ_Status status;
    std::string assumption;
  };
  const Case cases[] = {
      {kMidpointOffByOne, R"({"function_parameters":["f"]})", QZ_STATUS_DIVERGED, parameter},
      {kMidpointOffByOne, R"({"function_parameters":["f"],"arbitrary_functions":["f"]})", QZ_STATUS_DIVERGED, taken},
      // g is the implementation's alone: no values tell it from the paper's f.
      {R"(tex:\sum_{i=1}^{n} \frac{b-a}{n}·g(a + (i+\frac{1}{2})·\frac{b-a}{n}))",
       R"({"function_parameters":["g"]})", QZ_STATUS_UNRESOLVED, ""},
      {kMidpointOffByOne, R"({"function_parameters":["factorial", "h", ""]})", QZ_STATUS_UNRESOLVED, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.implementation) + " " + c.parts);
    testing::Result result = verify(kMidpoint, c.implementation);
    ASSERT_EQ(qz_result_status(result.get()), QZ_STATUS_UNRESOLVED);
    testing::Result raised = with_parts(result.get(), c.parts);
    ASSERT_TRUE(raised) << testing::last_error(context_.get());
    EXPECT_EQ(qz_result_status(raised.get()), c.status);
    const json::Value written = json::parse(take(qz_result_to_json(raised.get())));
    const json::Array& assumptions = written.get("assumptions")->as_array();
    if (c.assumption.empty()) {
      EXPECT_TRUE(assumptions.empty()) << json::to_compact(written);
      // Nothing was given values: the result is the comparison's.
      EXPECT_EQ(take(qz_result_to_json(raised.get())), take(qz_result_to_json(result.get())));
      continue;
    }
    ASSERT_EQ(assumptions.size(), 1u);
    EXPECT_EQ(assumptions.front().as_string(), c.assumption);
    EXPECT_FALSE(written.get("evidence")->as_array().back().get("function_values")->as_array().empty());
  }
  // A proof stands as it was.
  testing::Result proven = verify(kMidpoint, kMidpoint);
  testing::Result same = with_parts(proven.get(), R"({"function_parameters":["f"]})");
  ASSERT_TRUE(same);
  EXPECT_EQ(take(qz_result_to_json(same.get())), take(qz_result_to_json(proven.get())));
}

}  // namespace
}  // namespace quorlin
