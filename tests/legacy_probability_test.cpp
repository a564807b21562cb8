// LEGACY_PROBABILITY through kernel requests: tables of requests with their
// exact answers or failure texts for the four actions, and a differential
// test of MONTE_CARLO against an independent implementation
// (legacy_probability_reference.py, which writes the .inc table) comparing
// every figure bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "json/text.h"
#include "json/value.h"
#include "kernel_harness.h"

namespace {

using quorlin::testing::expect_kernel;
using quorlin::testing::KernelCase;
using quorlin::testing::kernel_request;
using quorlin::testing::KernelOutcome;
using quorlin::testing::refused;
using quorlin::testing::run_kernel;

// Each row gives the request's members, then the expected answer; a row that must fail leaves the
// answer empty and adds the refusal text as a third part.
void expect_probability(const KernelCase& c) { expect_kernel("C", "LEGACY_PROBABILITY", c); }

// Takes the inside of a JSON object, without its braces. The action is written first with a
// trailing comma, so members must hold at least one member or the request is not valid JSON.
std::string monte_carlo(std::string_view members) { return R"("action":"MONTE_CARLO",)" + std::string(members); }

// The estimator record every Monte Carlo answer carries, for a target's text.
std::string mean_estimator(std::string_view target) {
  // The identifier is the same literal whatever the target, so these answers also state that the
  // target has no part in it. The status depends on the text alone: exactly null means unresolved,
  // and anything else, such as "mu" with its quotes, means identified.
  return R"({"estimator_id":"estimator:95d829eaa24f4339","expression":{"input":{"op":"SampleSequence"},"op":"Mean"},)"
         R"("kind":"SAMPLE_MEAN","sample_size":null,"status":")" +
         std::string(target == "null" ? "ESTIMATOR_TARGET_UNRESOLVED" : "ESTIMATOR_TARGET_IDENTIFIED") +
         R"(","target":)" + std::string(target) + "}";
}

// Figures shared by both halves of an answer. Each is JSON text pasted in unquoted, so a missing
// figure is the word null and a text target must bring its own quotes.
struct Summary {
  std::string estimate;
  std::string variance;
  std::string size;
  std::string target = "null";
};

// A bounded answer from the enclosure's and the sampling error's figures.
struct Bound {
  // The middle of the claim sentence: the half-width, the parenthesis that closes P(, and the
  // coverage, as in "6.790507578704) >= 0.949999999999". bounded() supplies what stands before it.
  // An infinite half-width is spelled inf here although epsilon is then null.
  std::string claim;
  // One minus alpha as a JSON number, not rounded up: alpha 0.1 gives 0.8999999999999999.
  std::string coverage;
  // The ends are separate because one can be null while the other is finite, as when the sum of
  // the samples overflows.
  std::string lower;
  std::string upper;
  std::string alpha;
  std::string epsilon;
};

// Builds the whole result text. Estimate, size and target appear in both halves and come from the
// same Summary, so an answer whose halves disagree cannot match. Keys stand in sorted order at
// every level; a new member has to be inserted at its sorted place.
std::string answer(const Summary& s, const std::string& enclosure, const std::string& sampling_error,
                   std::string_view status) {
  return R"({"empirical":{"estimate":)" + s.estimate + R"(,"estimator":)" + mean_estimator(s.target) +
         R"(,"evidence_level":"NUMERICALLY_CHECKED","observed_variance":)" + s.variance + R"(,"sample_size":)" +
         s.size + R"(},"monte_carlo":{"enclosure":)" + enclosure + R"(,"estimate":)" + s.estimate +
         R"(,"sample_size":)" + s.size + R"(,"sampling_error":)" + sampling_error + R"(,"status":")" +
         std::string(status) + R"(","target":)" + s.target + "}}";
}

// The expected half-width follows Hoeffding's bound, width * sqrt(ln(2/alpha) / (2n)). For four
// samples in [0, 10] at 0.05 that is 10 * sqrt(ln 40 / 8), about 6.79, and the ends are the mean
// 2.5 minus and plus it, about -4.29 and 9.29.
std::string bounded(const Summary& s, const Bound& b) {
  return answer(s,
                R"({"claim":"P(|estimate - target| <= )" + b.claim + R"(","coverage_probability":)" + b.coverage +
                    R"(,"lower":)" + b.lower + R"(,"proof_authority":"REFERENCE_THEOREM","upper":)" + b.upper + "}",
                R"({"alpha":)" + b.alpha + R"(,"assumptions":["IID","bounded support","sample mean"],"epsilon":)" +
                    b.epsilon + R"(,"method":"HOEFFDING_REFERENCE_THEOREM","status":"REFERENCE_THEOREM_BOUND"})",
                "MONTE_CARLO_PROBABILISTIC_ENCLOSURE_UNDER_ASSUMPTIONS");
}

// Here epsilon is the text "inf" and the enclosure is null. That differs from a bounded answer
// with an infinite half-width, where epsilon is a bare null inside a full record and the enclosure
// still carries its claim and coverage.
std::string unresolved(const Summary& s, std::string_view alpha) {
  return answer(s, "null",
                R"({"alpha":)" + std::string(alpha) +
                    R"(,"assumptions":["bounded support and IID required"],"epsilon":"inf","method":"UNRESOLVED",)"
                    R"("status":"SAMPLING_ERROR_UNRESOLVED"})",
                "MONTE_CARLO_ENCLOSURE_UNRESOLVED");
}

// Samples 1 and 2.5: the mean is 1.75, both deviations are 0.75, and 0.75 squared is 0.5625. The
// variance divides by n; dividing by n - 1 would give 1.125.
const Summary kOneTwoAndAHalf{"1.75", "0.5625", "2"};

// The worked example: the half-width, rounded upward at every step, lies a
// few units above the nearest-rounded 6.790507578703097, and the ends lie
// outside mean -/+ that half-width; the claim rounds the half-width up and
// the coverage (the double below 0.95) down.
const Bound kWorkedBound{"6.790507578704) >= 0.949999999999", "0.95", "-4.2905075787030995", "9.2905075787031",
                         "0.05", "6.7905075787030995"};
// [1, 2.5] in [0, 10] at the default 0.05.
const Bound kOneTwoAndAHalfBound{"9.603227913200) >= 0.949999999999", "0.95", "-7.853227913199209",
                                 "11.353227913199209", "0.05", "9.603227913199209"};

TEST(LegacyProbability, MonteCarloAnswers) {
  // Samples 1 to 4: the squared deviations from 2.5 add up to 5, and 5 / 4 is the variance 1.25.
  const std::string worked = bounded({"2.5", "1.25", "4"}, kWorkedBound);
  // The rows go from resolved bounds, through alphas and supports that leave the bound unresolved,
  // to overflows and refusals. A bad alpha or support does not refuse the request: the estimate
  // and variance are still answered, and only unusable samples give a failure text.
  const KernelCase cases[] = {
      {monte_carlo(R"("samples":[1,2,3,4],"support":[0,10])"), worked},
      // A target makes the estimator identified and is copied twice.
      {monte_carlo(R"("samples":[1,2,3,4],"support":[0,10],"target":{"op":"Expectation"})"),
       bounded({"2.5", "1.25", "4", R"({"op":"Expectation"})"}, kWorkedBound)},
      // One sample: no variance, the bound still computed (sqrt(ln 20) * 10 / sqrt 2).
      {monte_carlo(R"("samples":[7],"alpha":0.1,"support":[0,10],"target":"mu")"),
       bounded({"7.0", "null", "1", R"("mu")"},
               {"12.238734153405) >= 0.899999999999", "0.8999999999999999", "-5.2387341534040885",
                "19.23873415340409", "0.1", "12.238734153404089"})},
      // Integer and floating samples mix; a third support element and an
      // alpha given as a text are ignored.
      {monte_carlo(R"("samples":[1,2.5],"support":[0,10,99],"alpha":"0.1")"),
       bounded(kOneTwoAndAHalf, kOneTwoAndAHalfBound)},
      {monte_carlo(R"("samples":[1,2.5],"support":[0.0,10.0],"alpha":0.05)"),
       bounded(kOneTwoAndAHalf, kOneTwoAndAHalfBound)},
      // Unresolved: alpha outside (0, 1), written as a double whatever its kind.
      {monte_carlo(R"("samples":[1,2.5],"support":[0,10],"alpha":1)"), unresolved(kOneTwoAndAHalf, "1.0")},
      {monte_carlo(R"("samples":[1,2.5],"support":[0,10],"alpha":0)"), unresolved(kOneTwoAndAHalf, "0.0")},
      {monte_carlo(R"("samples":[1,2.5],"support":[0,10],"alpha":-0.1)"), unresolved(kOneTwoAndAHalf, "-0.1")},
      // Unresolved: no usable support.
      {monte_carlo(R"("samples":[1,2.5],"support":[5,5])"), unresolved(kOneTwoAndAHalf, "0.05")},
      {monte_carlo(R"("samples":[1,2.5],"support":[10,0])"), unresolved(kOneTwoAndAHalf, "0.05")},
      {monte_carlo(R"("samples":[1,2.5],"support":[1])"), unresolved(kOneTwoAndAHalf, "0.05")},
      {monte_carlo(R"("samples":[1,2.5],"support":[0,"1"])"), unresolved(kOneTwoAndAHalf, "0.05")},
      {monte_carlo(R"("samples":[1,2.5],"support":{"lower":0,"upper":1})"), unresolved(kOneTwoAndAHalf, "0.05")},
      {monte_carlo(R"("samples":[1,2.5])"), unresolved(kOneTwoAndAHalf, "0.05")},
      // An integral mean is written as a double; the size as an integer.
      {monte_carlo(R"("samples":[2,2,2])"), unresolved({"2.0", "0.0", "3"}, "0.05")},
      // The smallest alphas: ln(2/1e-300) is finite; 2/5e-324 overflows, so
      // the half-width is infinite and written null, with both ends.
      {monte_carlo(R"("samples":[1,2.5],"support":[0,10],"alpha":1e-300)"),
       bounded(kOneTwoAndAHalf, {"131.478959826162) >= 0.999999999999", "0.9999999999999999", "-129.72895982616134",
                                 "133.22895982616134", "1e-300", "131.47895982616134"})},
      {monte_carlo(R"("samples":[1,2.5],"support":[0,10],"alpha":5e-324)"),
       bounded(kOneTwoAndAHalf, {"inf) >= 0.999999999999", "0.9999999999999999", "null", "null", "5e-324", "null"})},
      // A support whose width overflows is still bounded, by an infinite
      // half-width.
      {monte_carlo(R"("samples":[1,2,3,4],"support":[-1e308,1e308])"),
       bounded({"2.5", "1.25", "4"}, {"inf) >= 0.949999999999", "0.95", "null", "null", "0.05", "null"})},
      // A sum that overflows: no estimate, and only the lower end, which
      // still encloses the true mean from below.
      {monte_carlo(R"("samples":[1e308,1e308,-1e308],"support":[0,10])"),
       bounded({"null", "null", "3"}, {"7.841002756997) >= 0.949999999999", "0.95", "2.6589771162077185e+307", "null",
                                       "0.05", "7.841002756996857"})},
      // The sample failures, in their order.
      {monte_carlo(R"("alpha":0.5)"), "", refused("MONTE_CARLO_SAMPLES_REQUIRED")},
      {monte_carlo(R"("samples":3)"), "", refused("MONTE_CARLO_SAMPLES_REQUIRED")},
      {monte_carlo(R"("samples":{"0":1})"), "", refused("MONTE_CARLO_SAMPLES_REQUIRED")},
      {monte_carlo(R"("samples":[1,"2"])"), "", refused("MONTE_CARLO_FINITE_SAMPLE_REQUIRED")},
      {monte_carlo(R"("samples":[true])"), "", refused("MONTE_CARLO_FINITE_SAMPLE_REQUIRED")},
      {monte_carlo(R"("samples":[1,[2]])"), "", refused("MONTE_CARLO_FINITE_SAMPLE_REQUIRED")},
      {monte_carlo(R"("samples":[null])"), "", refused("MONTE_CARLO_FINITE_SAMPLE_REQUIRED")},
      {monte_carlo(R"("samples":[])"), "", refused("MONTE_CARLO_NONEMPTY_SAMPLE_REQUIRED")},
  };
  for (const KernelCase& c : cases) expect_probability(c);
}

// The action is matched without folding case or trimming spaces, and the refusal repeats the given
// text exactly, trailing space included.
TEST(LegacyProbability, ActionsAreExactTexts) {
  // A missing action and one that is not a text both end in this bare prefix, with nothing after
  // the colon.
  const std::string unsupported = "UNSUPPORTED_LEGACY_PROBABILITY_ACTION:";
  const KernelCase cases[] = {
      {R"("action":"monte_carlo","samples":[1])", "", refused(unsupported + "monte_carlo")},
      {R"("action":"MONTE_CARLO ","samples":[1])", "", refused(unsupported + "MONTE_CARLO ")},
      {R"("samples":[1])", "", refused(unsupported)},
      {R"("action":7)", "", refused(unsupported)},
  };
  for (const KernelCase& c : cases) expect_probability(c);
}

// An inconsistent or supported empirical status decides first, even when known_distribution is
// true. Otherwise known_distribution must be the JSON value true to give the reference contract; 1
// and "true" do not count, and the answer falls to unresolved.
TEST(LegacyProbability, AuditStatusPrecedence) {
  auto status = [](std::string_view word) { return R"({"status":")" + std::string(word) + "\"}"; };
  // The first three rows all set known_distribution to true, so only the empirical status can
  // explain their different answers. The array row shows that a status wrapped in a list is
  // treated like an unrecognised one rather than refused.
  const KernelCase cases[] = {
      {R"("action":"AUDIT_STATUS","empirical_status":"DISTRIBUTION_EMPIRICALLY_INCONSISTENT","known_distribution":true)",
       status("PROBABILITY_AUDIT_FAILED")},
      {R"("action":"AUDIT_STATUS","empirical_status":"DISTRIBUTION_EMPIRICALLY_SUPPORTED","known_distribution":true)",
       status("PROBABILITY_AUDIT_EMPIRICALLY_SUPPORTED")},
      {R"("action":"AUDIT_STATUS","empirical_status":"OTHER","known_distribution":true)",
       status("PROBABILITY_AUDIT_REFERENCE_CONTRACT")},
      {R"("action":"AUDIT_STATUS","empirical_status":["DISTRIBUTION_EMPIRICALLY_INCONSISTENT"],"known_distribution":true)",
       status("PROBABILITY_AUDIT_REFERENCE_CONTRACT")},
      {R"("action":"AUDIT_STATUS","known_distribution":"true")", status("PROBABILITY_AUDIT_UNRESOLVED")},
      {R"("action":"AUDIT_STATUS","known_distribution":1)", status("PROBABILITY_AUDIT_UNRESOLVED")},
      {R"("action":"AUDIT_STATUS","empirical_status":"distribution_empirically_supported","known_distribution":false)",
       status("PROBABILITY_AUDIT_UNRESOLVED")},
      {R"("action":"AUDIT_STATUS")", status("PROBABILITY_AUDIT_UNRESOLVED")},
  };
  for (const KernelCase& c : cases) expect_probability(c);
}

// The api, id and kind are quoted here without escaping, so they must be plain words. Parameters
// and support are pasted in as JSON, because each can be an array and parameters can also be an
// object or null.
std::string contract(std::string_view api, std::string_view id, std::string_view kind, std::string_view parameters,
                     std::string_view support) {
  return R"({"api":")" + std::string(api) + R"(","contract_status":"REFERENCE_CONTRACT","distribution_id":")" +
         std::string(id) + R"(","kind":")" + std::string(kind) + R"(","parameters":)" + std::string(parameters) +
         R"(,"support":)" + std::string(support) + "}";
}

// The identifier follows the parameters' values: changing scale from 1 to 2 changes it, while
// swapping the two keys does not. Missing parameters are answered as null. An api that is not
// matched exactly, or is not a text, gives a null result and not a refusal.
TEST(LegacyProbability, ClassifySource) {
  const KernelCase cases[] = {
      {R"("action":"CLASSIFY_SOURCE","api":"torch.rand")",
       contract("torch.rand", "distribution:0d2800b6a1ccf1ca", "Uniform", "null", "[0.0,1.0]")},
      {R"("action":"CLASSIFY_SOURCE","api":"numpy.random.normal","parameters":{"loc":0,"scale":1})",
       contract("numpy.random.normal", "distribution:df15505b04d87364", "Normal", R"({"loc":0,"scale":1})",
                R"(["-inf","inf"])")},
      // Keys are sorted before hashing: the written order changes nothing.
      {R"("action":"CLASSIFY_SOURCE","api":"numpy.random.normal","parameters":{"scale":1,"loc":0})",
       contract("numpy.random.normal", "distribution:df15505b04d87364", "Normal", R"({"loc":0,"scale":1})",
                R"(["-inf","inf"])")},
      {R"("action":"CLASSIFY_SOURCE","api":"numpy.random.normal","parameters":{"loc":0,"scale":2})",
       contract("numpy.random.normal", "distribution:d08b1ef2d471926c", "Normal", R"({"loc":0,"scale":2})",
                R"(["-inf","inf"])")},
      {R"("action":"CLASSIFY_SOURCE","api":"random.sample","parameters":[10,3])",
       contract("random.sample", "distribution:02000969bcb073e3", "FinitePopulationSample", "[10,3]",
                R"("finite_population")")},
      {R"("action":"CLASSIFY_SOURCE","api":"numpy.random.Generator.integers")",
       contract("numpy.random.Generator.integers", "distribution:a388f38559665119", "DiscreteUniform", "null",
                R"("parameterized_integers")")},
      {R"("action":"CLASSIFY_SOURCE","api":"Torch.rand")", "null"},
      {R"("action":"CLASSIFY_SOURCE","api":"torch.rand ")", "null"},
      {R"("action":"CLASSIFY_SOURCE","api":"numpy.random")", "null"},
      {R"("action":"CLASSIFY_SOURCE","api":["torch.rand"])", "null"},
      {R"("action":"CLASSIFY_SOURCE")", "null"},
  };
  for (const KernelCase& c : cases) expect_probability(c);
}

// Every row of the sources table, by its kind and support.
TEST(LegacyProbability, ClassifySourceTable) {
  struct Row {
    const char* api;
    const char* kind;
    // JSON text, so a named support includes its quotes while an interval is a bare array.
    // Infinite ends are texts, since JSON has no number for them.
    const char* support;
  };
  const Row rows[] = {
      {"random.sample", "FinitePopulationSample", R"("finite_population")"},
      {"numpy.random.permutation", "RandomPermutation", R"("finite_population")"},
      {"numpy.random.choice", "Categorical", R"("finite_categories")"},
      {"numpy.random.randint", "DiscreteUniform", R"("parameterized_integers")"},
      {"numpy.random.Generator.integers", "DiscreteUniform", R"("parameterized_integers")"},
      {"numpy.random.uniform", "Uniform", R"("parameterized_interval")"},
      {"cupy.random.uniform", "Uniform", R"("parameterized_interval")"},
      {"jax.random.uniform", "Uniform", R"("parameterized_interval")"},
      {"torch.rand", "Uniform", "[0.0,1.0]"},
      {"numpy.random.normal", "Normal", R"(["-inf","inf"])"},
      {"scipy.stats.norm.rvs", "Normal", R"(["-inf","inf"])"},
      {"jax.random.normal", "Normal", R"(["-inf","inf"])"},
      {"numpy.random.Generator.normal", "Normal", R"(["-inf","inf"])"},
      {"torch.normal", "Normal", R"(["-inf","inf"])"},
  };
  // The request gives no parameters, so each row expects them to be null.
  for (const Row& row : rows) {
    KernelOutcome outcome = run_kernel(
        kernel_request("C", "LEGACY_PROBABILITY", R"("action":"CLASSIFY_SOURCE","api":")" + std::string(row.api) + "\"")
            .c_str());
    // The comparison starts at the quote that closes distribution_id. This skips the hashed
    // identifier, which the table does not list, yet still pins everything after it to the end of
    // the response.
    const std::string tail = R"(","kind":")" + std::string(row.kind) + R"(","parameters":null,"support":)" +
                             std::string(row.support) + R"(},"schema_version":"1.0"})";
    // Must come before the subtraction below: the sizes are unsigned, so for a shorter response
    // the difference would wrap to a huge offset and substr would throw. The kernel's error is
    // printed because a failed request is the likely cause.
    ASSERT_GE(outcome.response.size(), tail.size()) << row.api << outcome.error;
    EXPECT_EQ(outcome.response.substr(outcome.response.size() - tail.size()), tail) << row.api;
  }
}

// The general form of the record that mean_estimator() writes for one fixed expression.
// Expression, sample size and target are pasted in as JSON; the other three are quoted here.
std::string estimator_record(std::string_view id, std::string_view expression, std::string_view kind,
                             std::string_view sample_size, std::string_view status, std::string_view target) {
  return R"({"estimator_id":")" + std::string(id) + R"(","expression":)" + std::string(expression) +
         R"(,"kind":")" + std::string(kind) + R"(","sample_size":)" + std::string(sample_size) + R"(,"status":")" +
         std::string(status) + R"(","target":)" + std::string(target) + "}";
}

// A mean is recognised in three shapes: the op Mean, a Reduce whose reduction is Mean, and a
// Divide whose first argument is a FiniteSum or a Reduce. The target is identified only when such
// a shape meets a target other than null; the number 0 counts as a target, and an unknown shape
// stays unresolved even with one.
TEST(LegacyProbability, ExtractEstimator) {
  const std::string identified = "ESTIMATOR_TARGET_IDENTIFIED";
  const std::string open = "ESTIMATOR_TARGET_UNRESOLVED";
  // Used both in the request and in the expected answer, which works because its keys are already
  // sorted. A Divide row below that writes op before args is answered with args first. With no
  // second argument there is no divisor to copy, so the sample size is null.
  const std::string divide_sum = R"({"args":[{"op":"FiniteSum"}],"op":"Divide"})";
  const std::string divide_sum_by_n = R"({"args":[{"op":"Reduce"},{"name":"n","op":"FreeVariable"}],"op":"Divide"})";
  const KernelCase cases[] = {
      {R"("action":"EXTRACT_ESTIMATOR")",
       estimator_record("estimator:74234e98afe7498f", "null", "UNKNOWN_ESTIMATOR", "null", open, "null")},
      {R"("action":"EXTRACT_ESTIMATOR","expression":{"op":"Mean"},"target":null)",
       estimator_record("estimator:2b8a51acd324a207", R"({"op":"Mean"})", "SAMPLE_MEAN", "null", open, "null")},
      {R"("action":"EXTRACT_ESTIMATOR","expression":{"op":"Reduce","reduction":"Mean"},"target":"mu")",
       estimator_record("estimator:cc7dee1fe9ed5ece", R"({"op":"Reduce","reduction":"Mean"})", "SAMPLE_MEAN", "null",
                        identified, R"("mu")")},
      {R"("action":"EXTRACT_ESTIMATOR","expression":{"op":"Reduce","reduction":"Sum"},"target":"mu")",
       estimator_record("estimator:f74a62d689f53422", R"({"op":"Reduce","reduction":"Sum"})", "UNKNOWN_ESTIMATOR",
                        "null", open, R"("mu")")},
      {R"("action":"EXTRACT_ESTIMATOR","expression":{"op":"Reduce"},"target":"mu")",
       estimator_record("estimator:32bc3e04af8c5a5d", R"({"op":"Reduce"})", "UNKNOWN_ESTIMATOR", "null", open,
                        R"("mu")")},
      {R"("action":"EXTRACT_ESTIMATOR","expression":)" + divide_sum + R"(,"target":0)",
       estimator_record("estimator:e9b5996553df3746", divide_sum, "SAMPLE_MEAN", "null", identified, "0")},
      // The divisor is copied as the sample size, whatever the sum's reduction.
      {R"("action":"EXTRACT_ESTIMATOR","expression":)" + divide_sum_by_n + R"(,"target":{"op":"E"})",
       estimator_record("estimator:a9d522365919da8a", divide_sum_by_n, "SAMPLE_MEAN", R"({"name":"n","op":"FreeVariable"})",
                        identified, R"({"op":"E"})")},
      {R"("action":"EXTRACT_ESTIMATOR","expression":{"op":"Divide","args":[{"op":"Add"},2]},"target":1)",
       estimator_record("estimator:76a6439cbace49cc", R"({"args":[{"op":"Add"},2],"op":"Divide"})",
                        "UNKNOWN_ESTIMATOR", "null", open, "1")},
      {R"("action":"EXTRACT_ESTIMATOR","expression":{"op":"Divide","args":[]},"target":1)",
       estimator_record("estimator:68deddc1f349b189", R"({"args":[],"op":"Divide"})", "UNKNOWN_ESTIMATOR", "null",
                        open, "1")},
      {R"("action":"EXTRACT_ESTIMATOR","expression":{"op":"mean"},"target":1)",
       estimator_record("estimator:7bf1db51090e315b", R"({"op":"mean"})", "UNKNOWN_ESTIMATOR", "null", open, "1")},
      {R"("action":"EXTRACT_ESTIMATOR","expression":["Mean"],"target":1)",
       estimator_record("estimator:aa9b1e672e19e1f9", R"(["Mean"])", "UNKNOWN_ESTIMATOR", "null", open, "1")},
  };
  for (const KernelCase& c : cases) expect_probability(c);
}

// A target copied three levels down must leave the answer readable: the
// deepest one the response can carry is answered, one level more refused.
TEST(LegacyProbability, DeepTargetIsRefused) {
  // Gives depth arrays one inside another: nested(2) is [[]].
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  KernelOutcome deepest = run_kernel(
      kernel_request("C", "LEGACY_PROBABILITY", monte_carlo(R"("samples":[1],"target":)" + nested(123))).c_str());
  EXPECT_NE(deepest.response, "");
  // The target sits inside the response, result, empirical and estimator objects, so 4 + 123 = 127
  // levels. Without the outer response object that is 126, the limit named in the refusal below.
  EXPECT_EQ(quorlin::json::nesting_depth(quorlin::json::parse(deepest.response)), 127u);
  // One level more makes the result 3 + 124 = 127 levels deep, just over the limit.
  expect_probability({monte_carlo(R"("samples":[1],"target":)" + nested(124)), "",
                      refused("probability result nests deeper than 126 levels")});
  // This result holds both values directly, so each may be 125 deep: 1 + 125 = 126. They lie side
  // by side, so their depths do not add up.
  expect_probability({R"("action":"EXTRACT_ESTIMATOR","expression":)" + nested(125) + R"(,"target":)" + nested(125),
                      estimator_record("estimator:116e7df5f7a687df", nested(125), "UNKNOWN_ESTIMATOR", "null",
                                       "ESTIMATOR_TARGET_UNRESOLVED", nested(125))});
}

// One request and the independent implementation's figures, as hexadecimal
// doubles ("" for null) and the claim ("" when the bound is unresolved).
struct ReferenceCase {
  // The members handed to monte_carlo(), also used as the label that tells which row failed.
  const char* members;
  const char* estimate;
  const char* variance;
  const char* epsilon;
  const char* lower;
  const char* upper;
  const char* coverage;
  // The complete claim sentence, unlike Bound::claim, which holds only its middle.
  const char* claim;
};

// The included rows fill the fields by position. All fields have the same type, so a changed field
// order would still compile and compare the wrong figures; the script that writes the rows must
// change along with the struct.
constexpr ReferenceCase kReferenceCases[] = {
#include "legacy_probability_reference.inc"
};

// A failed ASSERT here leaves only this helper, so the caller goes on to compare the row's other
// figures.
void expect_bits(const quorlin::json::Value* found, const char* expected, std::string_view what,
                 const std::string& label) {
  ASSERT_NE(found, nullptr) << what << " " << label;
  if (*expected == '\0') {
    EXPECT_TRUE(found->is_null()) << what << " " << label;
    return;
  }
  // A figure that parses as an integer fails even if its value is right: a mean of 2 must be
  // written 2.0.
  ASSERT_TRUE(found->is_double()) << what << " " << label;
  // strtod reads hexadecimal doubles without rounding, so the expected value is the exact one the
  // reference wrote.
  const double want = std::strtod(expected, nullptr);
  const double got = found->as_number().as_double_exact();
  // Equality alone treats 0.0 and -0.0 as the same; with the sign checked too, equal doubles have
  // equal bits. A NaN would fail the equality, even against itself.
  EXPECT_EQ(std::signbit(got), std::signbit(want)) << what << " " << label;
  EXPECT_EQ(got, want) << what << " " << label;
}

TEST(LegacyProbability, MonteCarloMatchesReferenceBitForBit) {
  using quorlin::json::Value;
  for (const ReferenceCase& c : kReferenceCases) {
    const std::string label = c.members;
    KernelOutcome outcome =
        run_kernel(kernel_request("C", "LEGACY_PROBABILITY", monte_carlo(c.members)).c_str());
    // Stops the whole test, not just this row, because the lines below parse the response and
    // follow its members.
    ASSERT_NE(outcome.response, "") << outcome.error << " " << label;
    // Kept as a local for the whole pass, since the references below point into it.
    const Value response = quorlin::json::parse(outcome.response);
    const Value& result = *response.get("result");
    const Value& empirical = *result.get("empirical");
    const Value& bound = *result.get("monte_carlo");
    // The estimate is written in both halves of the answer, so both copies are compared with the
    // same figure.
    expect_bits(empirical.get("estimate"), c.estimate, "estimate", label);
    expect_bits(bound.get("estimate"), c.estimate, "estimate", label);
    expect_bits(empirical.get("observed_variance"), c.variance, "variance", label);
    const Value& sampling_error = *bound.get("sampling_error");
    // An empty claim marks an unresolved bound. The enclosure is then null and has no members to
    // look up, so the row ends here, after checking that epsilon is the text "inf".
    if (*c.claim == '\0') {
      EXPECT_TRUE(bound.get("enclosure")->is_null()) << label;
      EXPECT_EQ(sampling_error.get("epsilon")->as_string().view(), "inf") << label;
      continue;
    }
    const Value& enclosure = *bound.get("enclosure");
    // A resolved bound can still have an infinite half-width; the row then gives "" and
    // expect_bits() requires null.
    expect_bits(sampling_error.get("epsilon"), c.epsilon, "epsilon", label);
    expect_bits(enclosure.get("lower"), c.lower, "lower", label);
    expect_bits(enclosure.get("upper"), c.upper, "upper", label);
    expect_bits(enclosure.get("coverage_probability"), c.coverage, "coverage", label);
    // Compared as text, because the claim's decimals are rounded separately from the doubles
    // checked above: the half-width up and the coverage down.
    EXPECT_EQ(enclosure.get("claim")->as_string().view(), c.claim) << label;
  }
}

}  // namespace
