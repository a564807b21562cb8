// Composition of error components through the COMPOSE_ERROR_COMPONENTS kernel
// operation: the frame's checks in order and every operation's rule. Whether
// the bounds claimed hold is checked exactly in error_soundness_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/text.h"
#include "kernel_harness.h"

namespace quorlin {
namespace {

using testing::budget_refusal;
using testing::expect_kernel;
using testing::free_variable;
using testing::KernelCase;
using testing::run_kernel;

// Symbolic error bounds: free variables, as the bounds of most tests.
const std::string ea_ = free_variable("ea");
// These texts go unchanged into the requests and into the expected expressions, so they must have
// the compact form and key order in which the kernel's result is printed. They stand above the
// components built from them because namespace constants of one file are initialized from top to
// bottom.
const std::string eb_ = free_variable("eb");
const std::string ec_ = free_variable("ec");
// Bound of the components whose source is OVERFLOW_ERROR, under its own name so that a row shows
// whether it entered the composed expression.
const std::string eo_ = free_variable("eo");
const std::string eps_ = free_variable("eps");
const std::string ex_ = free_variable("ex");
const std::string ey_ = free_variable("ey");
const std::string e1_ = free_variable("e1");

// The kernel operation stays the same in every test here; the rule to apply is the separate member
// error_operation that request() writes.
constexpr const char* kOperation = "COMPOSE_ERROR_COMPONENTS";
// The trailing dot belongs to the prefix, so cutting it leaves the bare theorem name, such as
// add_error_bound.
constexpr std::string_view kTheoremPrefix = "Kestrune.ErrorComposition.";

// One component as JSON text; `bound_extra` adds members to its bound.
std::string comp(const std::string& id, const std::string& cause, const std::string& expression,
                 const std::string& metric = "ABSOLUTE", const std::string& status = "SYMBOLIC_BOUND",
                 const std::string& source = "LOCAL", const std::string& bound_extra = "") {
  // The metric is written on the component and again on its bound, so the two agree by
  // construction. `expression` is raw JSON, which lets callers pass a node, a bare number such as
  // 1, or null. `bound_extra` follows another member inside the bound, so it must start with its
  // own comma, as in ,"exact_value":2. Nothing is escaped.
  return "{\"component_id\":\"" + id + "\",\"source\":\"" + source + "\",\"expression\":null,\"metric\":\"" +
         metric + "\",\"bound\":{\"status\":\"" + status + "\",\"metric\":\"" + metric +
         "\",\"expression\":" + expression + bound_extra +
         "},\"proof_status\":\"P\",\"origin_id\":\"o\",\"semantic_cause_id\":\"" + cause + "\"}";
}

// Builds the members of a request without the enclosing braces; check() passes them on to
// kernel_request. `extra` holds one or more members joined by commas, with no comma at either end.
std::string request(const std::string& operation, const std::vector<std::string>& components,
                    const std::string& extra = "") {
  std::string text = "\"error_operation\":\"" + operation + "\",\"components\":[";
  // The separator goes before each component but the first, so an empty list gives
  // "components":[], which the empty-sum row relies on.
  for (std::size_t i = 0; i < components.size(); ++i) text += (i ? "," : "") + components[i];
  text += "]";
  // With no extra members the comma must be left out too, or the text would end in a dangling
  // separator.
  if (!extra.empty()) text += "," + extra;
  return text;
}

// A and B differ in cause as well as id, so a sum keeps them as two terms. Components that share
// cause "a" fall into one group instead, where their coefficients are combined.
const std::string A = comp("c1", "a", ea_);
const std::string B = comp("c2", "b", eb_);
// A second component of cause "a" stating the same bound: one error.
const std::string A2 = comp("c2", "a", ea_);
// One stating another bound: not one error.
const std::string A2_other = comp("c2", "a", eb_);
// It carries the same expression as B, but its status says the bound is unresolved. Rows using it
// show that the status decides: a product of a known input and U has a null bound even though eb_
// is there to read.
const std::string U = comp("c2", "b", eb_, "ABSOLUTE", "BOUND_UNRESOLVED");

// The number is taken as text, so an expected value also pins how the kernel prints it:
// 9007199254740994 and 9007199254740992 are different strings here. The same helper serves
// requests, where a Constant node is an accepted form of coefficient.
std::string constant(const std::string& v) { return "{\"op\":\"Constant\",\"value\":" + v + "}"; }
// `args` is a list already joined by commas. The keys stand in the order of the compact output,
// args before op, because expectations are compared as text and not as JSON values.
std::string node(const std::string& op, const std::string& args) {
  return "{\"args\":[" + args + "],\"op\":\"" + op + "\"}";
}

// The parts of a result the rules decide, as one line: rule, composition
// status, total status, composed bound's status, expression, theorem (without
// its common prefix), assumptions, obligations (kind: description), and
// whether an overflow invalidated the enclosure.
std::string summary(const std::string& response) {
  // The result is copied out because the parsed document is a temporary that ends with this
  // statement; the references below point into the copy. The members are dereferenced without a
  // test, so the response must be a successful one, which check() asserts first.
  json::Value r = *json::parse(response).get("result");
  const json::Value& bound = *r.get("known_bound");
  const json::Value& composition = *r.get("composition");
  std::string theorem;
  // A theorem that is not a string, such as null, leaves the text empty, and the summary then
  // shows "th=" followed directly by a space.
  if (const json::Value* t = bound.get("theorem_reference"); t->is_string()) {
    theorem = t->as_string();
    // Only names that carry the prefix are shortened. A theorem taken from a sensitivity contract
    // is kept whole, which is why the Lipschitz row expects th=T.
    if (theorem.starts_with(kTheoremPrefix)) theorem = theorem.substr(kTheoremPrefix.size());
  }
  std::string obligations;
  // Obligations are joined in response order without a separator, the brackets marking where each
  // ends. With none, the summary stops right after "o=".
  for (const json::Value& o : r.get("obligations")->as_array()) {
    obligations += "[" + o.get("kind")->as_string() + ": " + o.get("description")->as_string() + "]";
  }
  // The composition, total and bound statuses stand next to each other so that one constant such
  // as kSym can cover all three. The overflow mark brings its own leading space and is absent from
  // a valid result, so a row without it also asserts that nothing was invalidated.
  return composition.get("rule")->as_string() + " " + composition.get("status")->as_string() + " " +
         r.get("total_status")->as_string() + " " + bound.get("status")->as_string() +
         " e=" + json::to_compact(*bound.get("expression")) + " th=" + theorem +
         " a=" + json::to_compact(*bound.get("assumptions")) + " o=" + obligations +
         (r.get("invalidated")->as_bool() ? " INVALIDATED" : "");
}

// One table case: what is sent and what must come back. The markers cannot be confused with a
// summary, since a summary begins with a rule name.
struct Row {
  std::string members;
  // The summary; or, after "!", the text of an invalid-document error; or,
  // after "=", the whole error text.
  std::string expected;
};

// Runs one row through the kernel and compares either the error or the summary. The members are
// attached to each assertion because the rows of a table share the same source lines, and a
// failure would not otherwise tell which row it was.
void check(const Row& row) {
  testing::KernelOutcome outcome = run_kernel(testing::kernel_request("C", kOperation, row.members).c_str());
  // Both markers promise a refusal. They differ in what is compared: "!" gives the inner text,
  // which refused() turns into the full error, while "=" gives the complete error for cases that
  // are worded differently, such as JSON errors and budget refusals.
  if (row.expected.starts_with("!") || row.expected.starts_with("=")) {
    const std::string text = row.expected.substr(1);
    // A refused request must give no response at all, so a partly written result would fail here
    // even if the error text were right.
    EXPECT_EQ(outcome.response, "") << row.members;
    EXPECT_EQ(outcome.error, row.expected.starts_with("!") ? testing::refused(text) : text) << row.members;
    return;
  }
  // This has to be fatal: after an error the response would not parse into the parts that
  // summary() dereferences. It leaves only this call of check(), so the remaining rows of the
  // table still run.
  ASSERT_EQ(outcome.error, "") << row.members;
  EXPECT_EQ(summary(outcome.response), row.expected) << row.members;
}

// The three statuses of a composition that succeeds on symbolic bounds, in summary order:
// composition, total, bound.
const std::string kSym = "COMPOSITION_SYMBOLICALLY_DERIVED TOTAL_ERROR_BOUND_VERIFIED SYMBOLIC_BOUND";
// The bound's status is left to each row because it varies. A sum with one unresolved component
// still has a SYMBOLIC_BOUND over the known ones, while a rule that cannot be applied has
// BOUND_UNRESOLVED. In these tables this constant goes with requests that have at least one usable
// component bound, and kUnres with requests that have none.
const std::string kPartial = "COMPOSITION_PARTIALLY_RESOLVED TOTAL_ERROR_BOUND_UNRESOLVED";
const std::string kUnres = "COMPOSITION_UNRESOLVED TOTAL_ERROR_BOUND_UNRESOLVED";

// Rows that break two rules at once pin which check comes first: "sum" with a bad coefficient
// reports the unknown operation. An L1 component is refused beside an ABSOLUTE one, but tolerated
// when its bound is unresolved, since it then adds nothing to the expression. An empty sum is a
// verified zero although its composition status is unresolved.
TEST(Composition, FrameChecksInOrder) {
  // Coefficients may be numbers or bound nodes but not strings, and their count must match the
  // components. Expected coefficients are matched by number type too: 1.0 does not equal the
  // default 1. An unevaluated overflow component invalidates the result before PRODUCT_PROPAGATION
  // can object to three inputs, yet the known bounds are still summed. An overflow component with
  // a symbolic bound is an ordinary term. A kernel-verified result needs each component to be
  // kernel verified, besides kernel_checked.
  const std::vector<Row> rows = {
      {request("sum", {A}), "!UNKNOWN_ERROR_COMPOSITION: sum"},
      {request("", {A}), "!UNKNOWN_ERROR_COMPOSITION: "},
      // The operation is checked before the coefficients, and RSS
      // independence before anything but the operation.
      {request("sum", {A}, "\"coefficients\":[\"x\"]"), "!UNKNOWN_ERROR_COMPOSITION: sum"},
      {request("RSS", {A, B}, "\"coefficients\":[\"x\"]"), "!RSS_REQUIRES_PROVEN_INDEPENDENCE"},
      {request("SUM", {A, comp("c2", "b", eb_, "L1")}), "!INCOMPATIBLE_ERROR_METRICS"},
      {request("SUM", {A, comp("c2", "b", eb_, "L1", "BOUND_UNRESOLVED")}),
       "SUM " + kPartial + " SYMBOLIC_BOUND e=" + ea_ + " th=add_error_bound a=[] o="},
      {request("SUM", {A}, "\"output_metric\":\"L1\""), "!INCOMPATIBLE_ERROR_METRICS"},
      {request("SUM", {A}, "\"coefficients\":[\"2\"]"), "!INVALID_PROPAGATION_COEFFICIENT"},
      {request("SUM", {A, B}, "\"coefficients\":[1]"), "!INVALID_PROPAGATION_COEFFICIENT"},
      {request("SUM", {A}, "\"coefficients\":[" + constant("2") + "]"),
       "SUM " + kSym + " e=" + node("MultiplyBounds", constant("2") + "," + ea_) + " th=add_error_bound a=[] o="},
      {request("SUM", {A, B}, "\"expected_coefficients\":[1,1]"),
       "SUM " + kSym + " e=" + node("AddBounds", ea_ + "," + eb_) + " th=add_error_bound a=[] o="},
      {request("SUM", {A, B}, "\"expected_coefficients\":[1.0,1.0]"), "!WRONG_PROPAGATION_COEFFICIENT"},
      {request("SUM", {}), "SUM COMPOSITION_UNRESOLVED TOTAL_ERROR_BOUND_VERIFIED SYMBOLIC_BOUND e=" +
                               constant("0") + " th=add_error_bound a=[] o="},
      // A possible overflow wins over the rule's own failure.
      {request("PRODUCT_PROPAGATION",
               {A, B, comp("c3", "c", eo_, "ABSOLUTE", "BOUND_NOT_EVALUATED", "OVERFLOW_ERROR")}),
       "FINITE_ERROR_ENCLOSURE_INVALIDATED COMPOSITION_INVALID FINITE_ERROR_ENCLOSURE_INVALIDATED SYMBOLIC_BOUND e=" +
           node("AddBounds", ea_ + "," + eb_) +
           " th= a=[] o=[OVERFLOW_EXCLUSION_REQUIRED: Potential overflow invalidates a finite enclosure] INVALIDATED"},
      {request("MAX", {comp("c3", "c", eo_, "ABSOLUTE", "BOUND_NOT_EVALUATED", "OVERFLOW_ERROR")}),
       "FINITE_ERROR_ENCLOSURE_INVALIDATED COMPOSITION_INVALID FINITE_ERROR_ENCLOSURE_INVALIDATED BOUND_UNRESOLVED "
       "e=null th= a=[] o=[OVERFLOW_EXCLUSION_REQUIRED: Potential overflow invalidates a finite enclosure] INVALIDATED"},
      {request("SUM", {A, comp("c3", "c", eo_, "ABSOLUTE", "SYMBOLIC_BOUND", "OVERFLOW_ERROR")}),
       "SUM " + kSym + " e=" + node("AddBounds", ea_ + "," + eo_) + " th=add_error_bound a=[] o="},
      {request("SUM", {comp("c1", "a", ea_, "ABSOLUTE", "KERNEL_VERIFIED_BOUND"),
                       comp("c2", "b", eb_, "ABSOLUTE", "KERNEL_VERIFIED_BOUND")},
               "\"kernel_checked\":true"),
       "SUM COMPOSITION_KERNEL_VERIFIED TOTAL_ERROR_BOUND_VERIFIED KERNEL_VERIFIED_BOUND e=" +
           node("AddBounds", ea_ + "," + eb_) + " th=add_error_bound a=[] o="},
      {request("SUM", {comp("c1", "a", ea_, "ABSOLUTE", "KERNEL_VERIFIED_BOUND"),
                       comp("c2", "b", eb_, "ABSOLUTE", "KERNEL_VERIFIED_BOUND")},
               "\"kernel_checked\":true,\"assumptions\":[\"A\"]"),
       "SUM COMPOSITION_KERNEL_VERIFIED_UNDER_ASSUMPTIONS TOTAL_ERROR_BOUND_VERIFIED "
       "KERNEL_VERIFIED_BOUND_UNDER_ASSUMPTIONS e=" +
           node("AddBounds", ea_ + "," + eb_) + " th=add_error_bound a=[\"A\"] o="},
      {request("SUM", {comp("c1", "a", ea_, "ABSOLUTE", "KERNEL_VERIFIED_BOUND"), B}, "\"kernel_checked\":true"),
       "SUM " + kSym + " e=" + node("AddBounds", ea_ + "," + eb_) + " th=add_error_bound a=[] o="},
  };
  for (const Row& row : rows) check(row);
}

// A sum first groups components by cause, then charges each group by the magnitude of its combined
// coefficient. Other rules show when a bound is derived, when an obligation is left open, and when
// the request is refused.
TEST(Composition, SumDifferenceMaxRssNormCustom) {
  // Also the expected bound for coefficients 1 and -1: errors of different causes may have either
  // sign, so a difference costs as much as a sum. Only the rule and theorem names change, and only
  // for the integers 1 and -1, not for 1.0 and -1.0.
  const std::string add_ab = node("AddBounds", ea_ + "," + eb_);
  // Lets signed coefficients of one cause and one bound be added before the magnitude is taken.
  // With 2 and -3 the factor becomes |2 - 3| = 1, so the bound is ea_ alone. Without the flag, 1
  // and -1 give |1| + |-1| = 2.
  const std::string cancel = "\"allow_exact_cancellation\":true";
  const std::string l1 = "\"output_metric\":\"L1\"";
  // An LINF bound limits the largest entry of a vector, so the L1 norm of n entries is at most n
  // times it. With dimension 3 the bound becomes 3 * ea_; with dimension 1 the factor is left out.
  const std::string x = comp("c1", "a", ea_, "LINF");
  const std::string x2 = comp("c2", "b", eb_, "LINF");
  // NORM leaves this obligation open where SUM would refuse: inputs of mixed metrics, or no
  // requested output metric that the LINF input can be converted to.
  const std::string conversion = "[NORM_CONVERSION_UNRESOLVED: No verified conversion exists for these metrics]";
  // The large coefficients expose rounding. Added left to right in doubles, 1e16 + 1 - 1e16 gives
  // 0, but the exact sum is 1, so ea_ must remain. 9007199254740992 + 1 has no double of its own
  // and rounds up to 9007199254740994. Charged apart, 1e16 + 1 + 1e16 is 20000000000000001, and
  // with doubles 4 apart at that size it becomes 20000000000000004. Rounding down would state a
  // factor smaller than the true one.
  const std::vector<Row> rows = {
      {request("SUM", {A, B}, "\"coefficients\":[1,-1]"), "SUB " + kSym + " e=" + add_ab + " th=sub_error_bound a=[] o="},
      {request("SUM", {A, B}, "\"coefficients\":[1.0,-1.0]"), "SUM " + kSym + " e=" + add_ab + " th=add_error_bound a=[] o="},
      {request("SUM", {A, A2}, "\"coefficients\":[1,-1]," + cancel),
       "SAFE_EXACT_CANCELLATION " + kSym + " e=" + constant("0") + " th=safe_exact_cancellation a=[] o="},
      {request("SUM", {A, A2}, "\"coefficients\":[1,-1]"),
       "SUB " + kSym + " e=" + node("MultiplyBounds", constant("2") + "," + ea_) + " th=sub_error_bound a=[] o="},
      {request("SUM", {A, A2}, "\"coefficients\":[2,3]," + cancel),
       "SUM " + kSym + " e=" + node("MultiplyBounds", constant("5") + "," + ea_) + " th=add_error_bound a=[] o="},
      {request("SUM", {A, A2}, "\"coefficients\":[2,-3]," + cancel), "SUM " + kSym + " e=" + ea_ + " th=add_error_bound a=[] o="},
      // Groups come out in cause order, not request order.
      {request("SUM", {B, A}), "SUM " + kSym + " e=" + add_ab + " th=add_error_bound a=[] o="},
      {request("SUM", {A, B}, "\"coefficients\":[0,1]"), "SUM " + kSym + " e=" + eb_ + " th=add_error_bound a=[] o="},
      // A cause group's cancellation is decided on the exact sum, and its
      // factor rounded upward.
      {request("SUM", {A, A2, comp("c3", "a", ea_)}, "\"coefficients\":[1e16,1,-1e16]," + cancel),
       "SUM " + kSym + " e=" + ea_ + " th=add_error_bound a=[] o="},
      {request("SUM", {A, A2}, "\"coefficients\":[9007199254740992,1]," + cancel),
       "SUM " + kSym + " e=" + node("MultiplyBounds", constant("9007199254740994") + "," + ea_) +
           " th=add_error_bound a=[] o="},
      {request("SUM", {A, A2}, "\"coefficients\":[0.1,0.2]," + cancel),
       "SUM " + kSym + " e=" + node("MultiplyBounds", constant("0.30000000000000004") + "," + ea_) +
           " th=add_error_bound a=[] o="},
      // Components of one cause stating different bounds are charged apart
      // by the largest: never cancelled, the factor |c1| + ... + |cn|.
      {request("SUM", {A, A2_other}, "\"coefficients\":[1,-1]," + cancel),
       "SUB " + kSym + " e=" + node("MultiplyBounds", constant("2") + "," + node("MaxBounds", ea_ + "," + eb_)) +
           " th=sub_error_bound a=[] o="},
      {request("SUM", {A, A2_other}, "\"coefficients\":[2,-3]," + cancel),
       "SUM " + kSym + " e=" + node("MultiplyBounds", constant("5") + "," + node("MaxBounds", ea_ + "," + eb_)) +
           " th=add_error_bound a=[] o="},
      {request("SUM", {A, A2_other, comp("c3", "a", ea_)}, "\"coefficients\":[1e16,1,-1e16]," + cancel),
       "SUM " + kSym + " e=" +
           node("MultiplyBounds", constant("20000000000000004") + "," + node("MaxBounds", ea_ + "," + eb_)) +
           " th=add_error_bound a=[] o="},
      {request("MAX", {U}), "CONSERVATIVE_MAXIMUM " + kUnres + " BOUND_UNRESOLVED e=null th= a=[] o="},
      {request("MAX", {A, B}), "CONSERVATIVE_MAXIMUM " + kSym + " e=" + node("MaxBounds", ea_ + "," + eb_) + " th= a=[] o="},
      {request("RSS", {A, B}, "\"independence_proven\":true"),
       "RSS_UNDER_PROVEN_INDEPENDENCE " + kSym + " e=" +
           node("RootSumSquares", node("PowerBound", ea_ + "," + constant("2")) + "," +
                                      node("PowerBound", eb_ + "," + constant("2"))) +
           " th= a=[\"INPUTS_INDEPENDENT\"] o="},
      {request("NORM", {x}, "\"dimension\":3"), "NORM " + kPartial + " BOUND_UNRESOLVED e=null th= a=[] o=" + conversion},
      {request("NORM", {x}, l1 + ",\"dimension\":3"),
       "NORM " + kSym + " e=" + node("MultiplyBounds", constant("3") + "," + ea_) +
           " th=linf_to_l1_bound a=[\"VECTOR_DIMENSION_RESOLVED\"] o="},
      {request("NORM", {x}, l1 + ",\"dimension\":1"),
       "NORM " + kSym + " e=" + ea_ + " th=linf_to_l1_bound a=[\"VECTOR_DIMENSION_RESOLVED\"] o="},
      // Each LINF component bounds its own share: the dimension scales their sum.
      {request("NORM", {x, x2}, l1 + ",\"dimension\":3"),
       "NORM " + kSym + " e=" + node("MultiplyBounds", constant("3") + "," + node("AddBounds", ea_ + "," + eb_)) +
           " th=linf_to_l1_bound a=[\"VECTOR_DIMENSION_RESOLVED\"] o="},
      {request("NORM", {x}, l1 + ",\"dimension\":3,\"vector_length\":4"), "!WRONG_NORM_FACTOR"},
      {request("NORM", {x}, l1 + ",\"dimension\":-1"), "!INVALID_NORM_DIMENSION"},
      {request("NORM", {x}, l1),
       "NORM " + kPartial +
           " BOUND_UNRESOLVED e=null th= a=[] o=[NORM_DIMENSION_REQUIRED: Linf to L1 conversion requires vector length]"},
      {request("NORM", {comp("c1", "a", ea_, "L1"), comp("c2", "b", eb_, "L1")}, l1),
       "NORM " + kSym + " e=" + add_ab + " th= a=[] o="},
      {request("NORM", {x, comp("c2", "b", eb_, "L1")}, l1),
       "NORM " + kPartial + " BOUND_UNRESOLVED e=null th= a=[] o=" + conversion},
      {request("UNRESOLVED", {A}),
       "UNRESOLVED " + kPartial +
           " BOUND_UNRESOLVED e=null th= a=[] o=[CUSTOM_COMPOSITION_CONTRACT_REQUIRED: Custom propagation needs a formal contract]"},
      {request("CUSTOM", {A}),
       "CUSTOM " + kPartial +
           " BOUND_UNRESOLVED e=null th= a=[] o=[CUSTOM_COMPOSITION_CONTRACT_REQUIRED: Custom propagation needs a formal contract]"},
  };
  for (const Row& row : rows) check(row);
}

// Covers the rules that need facts besides the component bounds: value ranges, an exponent, a
// contract, a count or an operator norm. When such a fact is absent, the rows mostly expect an
// unresolved bound with an obligation naming it; a wrong number of inputs is refused for products,
// quotients and scalar multiplication.
TEST(Composition, PropagationRules) {
  const std::string eps = comp("c1", "a", eps_);
  // For x² with |x| <= 1 the error is |e(2x + e)|, at most 2 * (eps + 1) * eps, which is the
  // nesting the exponent 2 row expects. Exponent 1 reduces to eps itself and exponent 0 to the
  // constant 0.
  const std::string x1 = "\"value_bounds\":{\"x_abs\":1}";
  // For a product, (x + ex)(y + ey) - xy leaves |y| * ex + |x| * ey + ex * ey. With |x| <= 2 and
  // |y| <= 3 that is 3 * ex + 2 * ey + ex * ey, so each error is scaled by the range of the other
  // input.
  const std::string xy23 = "\"value_bounds\":{\"x_abs\":2,\"y_abs\":3}";
  const std::string xy14 = "\"value_bounds\":{\"x_abs\":1,\"y_abs\":4}";
  const std::string ex = comp("c1", "a", ex_);
  const std::string ey = comp("c2", "b", ey_);
  // Expected for -2 and also for the smallest 64-bit integer. That second exponent has no positive
  // counterpart in 64 bits, so the negative case must be recognized without negating it.
  const std::string negative = "[INPUT_RANGE_REQUIRED: Negative powers require a lower bound on |x|]";
  // This is the open-obligation form, used when the lower bound is 0 or an exact_value of 2
  // reaches the lower bound 2. When the error expression itself is a constant 2 or 3 against that
  // lower bound, the rows expect a refusal with the same name instead.
  const std::string cross = "[DENOMINATOR_MAY_CROSS_ZERO: The perturbed denominator may cross zero]";
  // A Lipschitz bound of 3 turns an input error ea_ into 3 * ea_. The contract's theorem and
  // assumptions must reappear in the composed bound, hence th=T and a=["L"] in that row.
  const std::string contract =
      "\"sensitivity\":{\"function\":\"f\",\"metric\":\"ABSOLUTE\",\"lipschitz_bound\":3,\"domain\":null,"
      "\"assumptions\":[\"L\"],\"proof_status\":\"P\",\"theorem_reference\":\"T\",\"provenance\":null}";
  std::string l1_contract = contract;
  // The contract contains "ABSOLUTE" once, as its metric, and 8 is the length of that word.
  // Nothing else changes, so the refusal can only come from the metric no longer matching
  // component A.
  l1_contract.replace(l1_contract.find("ABSOLUTE"), 8, "L1");
  // Numerator of the quotient error |y| * ex + |x| * ey with |y| <= 4 and |x| <= 1; the factor 1
  // is not written. The denominator is lower * (lower - ey): for a lower bound of 2 and a constant
  // error of 1 it is 2 * (2 - 1) = 2, already folded in the expected text.
  const std::string numerator = node("AddBounds", node("MultiplyBounds", constant("4") + "," + ex_) + "," + ey_);
  // Several rows pin the order inside a rule. With two inputs and no exponent, the missing
  // exponent is reported before the input problem. A linear map without a norm leaves an
  // obligation even for an ABSOLUTE input, while the same input with a norm is refused. In a
  // reduction a missing count means a plain sum, a count of 4 divides that sum by 4, and a count
  // of 0 stays unresolved.
  const std::vector<Row> rows = {
      {request("POWER_PROPAGATION", {eps}, x1 + ",\"exponent\":2"),
       "POWER_PROPAGATION " + kSym + " e=" +
           node("MultiplyBounds",
                constant("2") + "," +
                    node("MultiplyBounds", node("AddBounds", eps_ + "," + constant("1")) + "," + eps_)) +
           " th= a=[\"INTEGER_POWER_DOMAIN_RESOLVED\"] o="},
      {request("POWER_PROPAGATION", {eps}, x1 + ",\"exponent\":1"),
       "POWER_PROPAGATION " + kSym + " e=" + eps_ + " th= a=[\"INTEGER_POWER_DOMAIN_RESOLVED\"] o="},
      {request("POWER_PROPAGATION", {eps}, x1 + ",\"exponent\":0"),
       "POWER_PROPAGATION " + kSym + " e=" + constant("0") + " th= a=[\"INTEGER_POWER_DOMAIN_RESOLVED\"] o="},
      {request("POWER_PROPAGATION", {eps}, x1 + ",\"exponent\":-2"),
       "POWER_PROPAGATION " + kPartial + " BOUND_UNRESOLVED e=null th= a=[] o=" + negative},
      {request("POWER_PROPAGATION", {eps}, x1 + ",\"exponent\":-9223372036854775808"),
       "POWER_PROPAGATION " + kPartial + " BOUND_UNRESOLVED e=null th= a=[] o=" + negative},
      {request("POWER_PROPAGATION", {eps, B}, x1 + ",\"exponent\":2"),
       "POWER_PROPAGATION " + kPartial +
           " BOUND_UNRESOLVED e=null th= a=[] o=[INPUT_RANGE_REQUIRED: Power propagation requires an input range]"},
      {request("POWER_PROPAGATION", {eps, B}, x1),
       "POWER_PROPAGATION " + kPartial +
           " BOUND_UNRESOLVED e=null th= a=[] o=[INTEGER_EXPONENT_REQUIRED: Only integer powers are supported]"},
      {request("PRODUCT_PROPAGATION", {ex, ey}, xy23),
       "PRODUCT_PROPAGATION " + kSym + " e=" +
           node("AddBounds", node("MultiplyBounds", constant("3") + "," + ex_) + "," +
                                 node("MultiplyBounds", constant("2") + "," + ey_) + "," +
                                 node("MultiplyBounds", ex_ + "," + ey_)) +
           " th=mul_error_bound a=[\"NOMINAL_INPUT_RANGES_BOUND\"] o="},
      {request("PRODUCT_PROPAGATION", {ex, ey}, "\"value_bounds\":{\"x_abs\":2}"),
       "PRODUCT_BOUND_UNRESOLVED " + kPartial +
           " BOUND_UNRESOLVED e=null th=mul_error_bound a=[] o=[INPUT_RANGE_REQUIRED: Product propagation requires |x| "
           "and |y| bounds]"},
      {request("PRODUCT_PROPAGATION", {ex}, xy23), "!PRODUCT_PROPAGATION_REQUIRES_TWO_INPUTS"},
      {request("PRODUCT_PROPAGATION", {ex, U}, xy23),
       "PRODUCT_PROPAGATION " + kPartial + " BOUND_UNRESOLVED e=null th=mul_error_bound a=[] o="},
      {request("QUOTIENT_PROPAGATION", {ex, ey}, xy14 + ",\"denominator_lower_bound\":0"),
       "QUOTIENT_BOUND_UNRESOLVED " + kPartial + " BOUND_UNRESOLVED e=null th= a=[] o=" + cross},
      {request("QUOTIENT_PROPAGATION", {ex, comp("c2", "b", ey_, "ABSOLUTE", "SYMBOLIC_BOUND", "L", ",\"exact_value\":2")},
               xy14 + ",\"denominator_lower_bound\":2"),
       "QUOTIENT_BOUND_UNRESOLVED " + kPartial + " BOUND_UNRESOLVED e=null th= a=[] o=" + cross},
      {request("QUOTIENT_PROPAGATION", {ex, comp("c2", "b", ey_, "ABSOLUTE", "SYMBOLIC_BOUND", "L", ",\"exact_value\":1")},
               xy14 + ",\"denominator_lower_bound\":2"),
       "QUOTIENT_PROPAGATION " + kSym + " e=" +
           node("DivideBounds",
                numerator + "," +
                    node("MultiplyBounds",
                         constant("2") + "," +
                             node("AddBounds", node("MultiplyBounds", constant("-1") + "," + ey_) + "," + constant("2")))) +
           " th= a=[\"DENOMINATOR_SEPARATED_FROM_ZERO\"] o="},
      {request("QUOTIENT_PROPAGATION", {ex, comp("c2", "b", constant("2"))}, xy14 + ",\"denominator_lower_bound\":2"),
       "!DENOMINATOR_MAY_CROSS_ZERO"},
      {request("QUOTIENT_PROPAGATION", {ex, comp("c2", "b", constant("3"))}, xy14 + ",\"denominator_lower_bound\":2"),
       "!DENOMINATOR_MAY_CROSS_ZERO"},
      {request("QUOTIENT_PROPAGATION", {ex, comp("c2", "b", "1")}, xy14 + ",\"denominator_lower_bound\":2"),
       "QUOTIENT_PROPAGATION " + kSym + " e=" +
           node("DivideBounds", node("AddBounds", node("MultiplyBounds", constant("4") + "," + ex_) + "," + constant("1")) +
                                    "," + constant("2")) +
           " th= a=[\"DENOMINATOR_SEPARATED_FROM_ZERO\"] o="},
      {request("QUOTIENT_PROPAGATION", {ex, U}, xy14 + ",\"denominator_lower_bound\":2"),
       "QUOTIENT_BOUND_UNRESOLVED " + kPartial +
           " BOUND_UNRESOLVED e=null th= a=[] o=[INPUT_RANGE_REQUIRED: Quotient propagation requires numerator and "
           "denominator ranges]"},
      {request("QUOTIENT_PROPAGATION", {ex, ey}, xy14),
       "QUOTIENT_BOUND_UNRESOLVED " + kPartial +
           " BOUND_UNRESOLVED e=null th= a=[] o=[DENOMINATOR_LOWER_BOUND_REQUIRED: A positive lower bound on |y| is "
           "required]"},
      {request("QUOTIENT_PROPAGATION", {ex}, xy14), "!QUOTIENT_PROPAGATION_REQUIRES_TWO_INPUTS"},
      {request("FUNCTION_PROPAGATION", {A}, contract),
       "LIPSCHITZ_FUNCTION_PROPAGATION " + kSym + " e=" + node("MultiplyBounds", constant("3") + "," + ea_) +
           " th=T a=[\"L\"] o="},
      {request("FUNCTION_PROPAGATION", {A}, l1_contract), "!INCOMPATIBLE_ERROR_METRICS"},
      {request("FUNCTION_PROPAGATION", {A}, "\"sensitivity\":{\"function\":\"f\"}"),
       "=invalid JSON: missing field `metric`"},
      {request("FUNCTION_PROPAGATION", {A}),
       "FUNCTION_PROPAGATION " + kPartial +
           " BOUND_UNRESOLVED e=null th= a=[] o=[FUNCTION_SENSITIVITY_UNRESOLVED: A derivative or Lipschitz bound is "
           "required]"},
      {request("SCALAR_MULTIPLICATION", {A}, "\"coefficients\":[-2]"),
       "EXACT_SCALAR_MULTIPLICATION " + kSym + " e=" + node("MultiplyBounds", constant("2") + "," + ea_) +
           " th=scale_error_bound a=[] o="},
      {request("SCALAR_MULTIPLICATION", {U}),
       "EXACT_SCALAR_MULTIPLICATION " + kUnres + " BOUND_UNRESOLVED e=null th=scale_error_bound a=[] o="},
      {request("SCALAR_MULTIPLICATION", {A, B}), "!SCALAR_PROPAGATION_REQUIRES_ONE_INPUT"},
      {request("REDUCTION_PROPAGATION", {A, B}, "\"count\":4"),
       "REDUCTION_PROPAGATION " + kSym + " e=" + node("DivideBounds", node("AddBounds", ea_ + "," + eb_) + "," + constant("4")) +
           " th=mean_error_bound a=[\"0 < n\"] o="},
      {request("REDUCTION_PROPAGATION", {A, B}),
       "REDUCTION_PROPAGATION " + kSym + " e=" + node("AddBounds", ea_ + "," + eb_) + " th=sum_error_bound a=[] o="},
      {request("REDUCTION_PROPAGATION", {A, B}, "\"count\":0"),
       "REDUCTION_PROPAGATION " + kPartial +
           " BOUND_UNRESOLVED e=null th=sum_error_bound a=[] o=[POSITIVE_REDUCTION_COUNT_REQUIRED: Mean requires n > 0]"},
      {request("LINEAR_MAP_PROPAGATION", {A}, "\"operator_norm\":5"), "!LINEAR_MAP_METRIC_UNSUPPORTED"},
      {request("LINEAR_MAP_PROPAGATION", {A}),
       "LINEAR_MAP_PROPAGATION " + kPartial +
           " BOUND_UNRESOLVED e=null th= a=[] o=[OPERATOR_NORM_REQUIRED: Linear-map propagation requires a compatible "
           "operator norm]"},
      {request("LINEAR_MAP_PROPAGATION", {comp("c1", "a", ea_, "L1")}, "\"operator_norm\":5"),
       "LINEAR_MAP_PROPAGATION " + kSym + " e=" + node("MultiplyBounds", constant("5") + "," + ea_) +
           " th=linear_map_error_bound a=[\"COMPATIBLE_OPERATOR_NORM_BOUND\"] o="},
  };
  for (const Row& row : rows) check(row);
}

}  // namespace
}  // namespace quorlin

namespace quorlin {
namespace {

// Every response must read back within the depth policy, and the response
// nests a bound expression seven levels down: deeper input errors, and
// composed bounds that a rule's nodes push deeper, are refused. A trace
// that would repeat a large composed bound for every component is refused by
// the result budget. Neither ends the process.
TEST(Composition, RefusesBoundsTooDeepOrTooLarge) {
  // A bound nesting `depth` levels: IR-shaped nodes around a leaf node, as
  // a bound expression must be to state a magnitude.
  const auto nested = [](int depth) {
    // Each wrapping adds two levels, an object and its args array, so the leaf has to supply the
    // parity: one level for odd depths, two for even ones. `depth` must be at least 1.
    std::string text = depth % 2 ? R"({"op":"x"})" : R"({"n":[],"op":"x"})";
    // `level` starts at the depth of the leaf and counts what is nested so far. For depth 5 it
    // takes the values 1 and 3, giving two wrappings and 1 + 2 * 2 = 5 levels.
    for (int level = 2 - depth % 2; level < depth; level += 2) text = R"({"args":[)" + text + R"(],"op":"w"})";
    return text;
  };
  // This row and the next mark the limit exactly: 121 levels are refused and 120 are accepted.
  check({request("SUM", {comp("c1", "a", nested(121))}), "!BOUND_EXPRESSION_TOO_DEEP"});
  // One component with the default coefficient passes through the sum without a new node, so the
  // expression comes back unchanged and its depth is that of the input alone.
  check({request("SUM", {comp("c1", "a", nested(120))}),
         "SUM " + kSym + " e=" + nested(120) + " th=add_error_bound a=[] o="});
  // An input of 113 levels is within the limit by itself; it is the nodes of the power rule, two
  // levels each, that carry the composed bound past it. This proves that the depth is checked
  // after composing and not only on the input.
  check({request("POWER_PROPAGATION", {comp("c1", "a", nested(113))}, "\"value_bounds\":{\"x_abs\":1},\"exponent\":3"),
         "!BOUND_EXPRESSION_TOO_DEEP"});
  std::vector<std::string> many;
  // Each component has its own cause, so no terms merge and the sum keeps 2000 of them. The trace
  // repeats the composed bound once per component, which would mean 2000 * 2000 = 4 million terms
  // from a modest request.
  for (int i = 0; i < 2000; ++i) {
    many.push_back(comp("c" + std::to_string(i), "cause" + std::to_string(i), free_variable("e" + std::to_string(i))));
  }
  check({request("SUM", many), "=" + budget_refusal("error composition")});
}

}  // namespace
}  // namespace quorlin

namespace quorlin {
namespace {

// One whole result: the normalized input bound in the composition and the
// trace, the composed bound with its theorem and evidence, identifiers.
TEST(Composition, WholeResultOfOneComponentSum) {
  // The request gives this bound only a status, a metric and an expression. The remaining members
  // are filled in by normalization: the expression is repeated as the symbolic, symmetric and
  // upper bound, its negation becomes the lower bound, and absent values are null. The identifier
  // is a fixed text, so it has to come out the same on each run.
  const std::string input_bound =
      R"({"assumptions":[],"bound_id":"bound-c614439efb71","domain":null,"exact_value":null,"expression":{"name":"e1","op":"FreeVariable"},)"
      R"("lower_bound":{"args":[{"name":"e1","op":"FreeVariable"}],"op":"Negate"},"metric":"ABSOLUTE","parameters":null,"proof_evidence":null,)"
      R"("status":"SYMBOLIC_BOUND","symbolic_expression":{"name":"e1","op":"FreeVariable"},"symmetric_bound":{"name":"e1","op":"FreeVariable"},"theorem_reference":null,)"
      R"("upper_bound":{"name":"e1","op":"FreeVariable"}})";
  // It differs from the input bound although the expression is the same: it has its own
  // identifier, empty parameters instead of null, the composition status as evidence, and the
  // theorem with the full prefix that summary() cuts off.
  const std::string bound =
      R"({"assumptions":[],"bound_id":"bound-465bdd0f5a8b","domain":null,"exact_value":null,"expression":{"name":"e1","op":"FreeVariable"},)"
      R"("lower_bound":{"args":[{"name":"e1","op":"FreeVariable"}],"op":"Negate"},"metric":"ABSOLUTE","parameters":{},)"
      R"("proof_evidence":{"composition_status":"COMPOSITION_SYMBOLICALLY_DERIVED"},"status":"SYMBOLIC_BOUND",)"
      R"("symbolic_expression":{"name":"e1","op":"FreeVariable"},"symmetric_bound":{"name":"e1","op":"FreeVariable"},)"
      R"("theorem_reference":"Kestrune.ErrorComposition.add_error_bound","upper_bound":{"name":"e1","op":"FreeVariable"}})";
  // The composed bound must appear identically in three places: the composition's output, the
  // known bound and the trace entry. The input bound appears in two. Splicing in the same strings
  // makes a difference between the copies fail the test.
  const std::string result =
      R"({"composition":{"assumptions":[],"cancellation_assumed":false,"component_ids":["c1"],)"
      R"("composition_id":"composition-93d02d45a35a","dependency_status":"DEPENDENCE_UNKNOWN","input_bounds":[)" +
      input_bound + R"(],"input_components":["c1"],"kind":"SUM","operation":"SUM","output_bound":)" + bound +
      R"(,"output_metric":"ABSOLUTE","proof_evidence":{"kernel_applicable":false,)"
      R"("lean_theorem":"Kestrune.ErrorComposition.add_error_bound"},"proof_rule":"SUM",)"
      R"("provenance":{"numeric_samples_used_as_proof":false,"phase":9},"rule":"SUM",)"
      R"("status":"COMPOSITION_SYMBOLICALLY_DERIVED"},"invalidated":false,"known_bound":)" +
      bound + R"(,"obligations":[],"propagation_trace":[{"assumptions":[],"coefficient":1,"kind":"PROPAGATED_ERROR",)"
      R"("lean_theorem":"Kestrune.ErrorComposition.add_error_bound","operation":"SUM","propagation_rule":"SUM",)"
      R"("result_bound":)" + bound + R"(,"semantic_cause_id":"a","source_bound":)" + input_bound +
      R"(,"source_component":"c1","source_kind":"LOCAL_ERROR"}],"total_status":"TOTAL_ERROR_BOUND_VERIFIED"})";
  // The component's source is "S", and the trace still has to name its source kind LOCAL_ERROR. No
  // coefficients are sent either, so the coefficient 1 in the trace is the default.
  expect_kernel("C", kOperation,
                KernelCase{request("SUM", {comp("c1", "a", e1_, "ABSOLUTE", "SYMBOLIC_BOUND", "S")}), result, ""});
}

}  // namespace
}  // namespace quorlin

namespace quorlin {
namespace {

// Every value a rule builds the composed bound from is copied into it many
// times over (normalization, the composition record, the trace, the
// response), so a request that carries a large one is refused before
// anything is built. A large value the rule never reads is only read.
TEST(Composition, RefusesLargeValuesCopiedIntoTheBound) {
  // Builds a flat array of 400000 ones, about 800000 characters. It is large but only one level
  // deep, so a refusal comes from its size and not from the depth limit.
  std::string large = "[1";
  for (int i = 1; i < 400000; ++i) large += ",1";
  large += "]";
  const std::string refused = "=" + budget_refusal("error composition");
  const std::string sensitivity = "\"sensitivity\":{\"function\":\"f\",\"metric\":\"ABSOLUTE\",\"lipschitz_bound\":" +
                                  large + ",\"domain\":null,\"proof_status\":\"P\"}";
  // The linear map rule does not support the ABSOLUTE metric. Using L1 keeps that row from being
  // refused for its metric, so the large operator norm is what is being tested.
  const std::string l1 = comp("c1", "a", ea_, "L1");
  // Each refused row puts the large value into one field that its rule reads, with the other
  // fields small, so a missing check on that field shows up alone. The last row is the
  // counterpart: SUM does not read z_abs, and the same large value there must not prevent an
  // ordinary result.
  const Row rows[] = {
      {request("PRODUCT_PROPAGATION", {A, B}, "\"value_bounds\":{\"x_abs\":" + large + ",\"y_abs\":1}"), refused},
      {request("PRODUCT_PROPAGATION", {A, B}, "\"value_bounds\":{\"x_abs\":1,\"y_abs\":" + large + "}"), refused},
      {request("POWER_PROPAGATION", {A}, "\"exponent\":3,\"value_bounds\":{\"x_abs\":" + large + "}"), refused},
      {request("QUOTIENT_PROPAGATION", {A, B},
               "\"denominator_lower_bound\":1,\"value_bounds\":{\"x_abs\":" + large + ",\"y_abs\":1}"),
       refused},
      {request("SUM", {comp("c1", "a", large)}), refused},
      {request("MAX", {comp("c1", "a", large)}), refused},
      {request("FUNCTION_PROPAGATION", {A}, sensitivity), refused},
      {request("LINEAR_MAP_PROPAGATION", {l1}, "\"output_metric\":\"L1\",\"operator_norm\":" + large), refused},
      {request("SUM", {A}, "\"value_bounds\":{\"z_abs\":" + large + "}"),
       "SUM " + kSym + " e=" + ea_ + " th=add_error_bound a=[] o="},
  };
  for (const Row& row : rows) check(row);
}

// A bound whose status claims a proof but which states no magnitude (no
// expression, no zero exact error) cannot be summed: it is held unknown, so
// it never composes to a verified zero. An exact error of zero is a
// magnitude.
TEST(Composition, ProvedStatusWithoutMagnitudeIsUnknown) {
  // The strongest status together with a null expression: the claim is present but there is
  // nothing to add.
  const std::string bare = comp("c1", "a", "null", "ABSOLUTE", "KERNEL_VERIFIED_BOUND");
  const std::string zero = comp("c1", "a", "null", "ABSOLUTE", "KERNEL_VERIFIED_BOUND", "LOCAL", ",\"exact_value\":0");
  // Earlier an overflow component with a symbolic bound was simply summed. This one claims a
  // verified bound but states no magnitude, so it must count as unknown and invalidate the
  // enclosure.
  const std::string overflow = comp("c1", "a", "null", "ABSOLUTE", "KERNEL_VERIFIED_BOUND", "OVERFLOW_ERROR");
  // Needed for the test to have force: without it no row could reach a kernel-verified status, and
  // a bare component wrongly read as zero would go unnoticed.
  const std::string checked = "\"kernel_checked\":true";
  const std::string zero_sum = "SUM COMPOSITION_KERNEL_VERIFIED TOTAL_ERROR_BOUND_VERIFIED KERNEL_VERIFIED_BOUND";
  // The bare component alone still shows the expression 0, but that is the sum over no known
  // terms, and the total stays unresolved. Beside B, only eb_ is summed and the result is partial.
  // With an exact value of 0 the same expression 0 is a real magnitude, so the composition is
  // kernel verified.
  const std::vector<Row> rows = {
      {request("SUM", {bare}, checked),
       "SUM " + kUnres + " SYMBOLIC_BOUND e=" + constant("0") + " th=add_error_bound a=[] o="},
      {request("SUM", {bare, B}, checked), "SUM " + kPartial + " SYMBOLIC_BOUND e=" + eb_ + " th=add_error_bound a=[] o="},
      {request("SUM", {zero}, checked), zero_sum + " e=" + constant("0") + " th=add_error_bound a=[] o="},
      {request("SUM", {overflow, B}, checked),
       "FINITE_ERROR_ENCLOSURE_INVALIDATED COMPOSITION_INVALID FINITE_ERROR_ENCLOSURE_INVALIDATED SYMBOLIC_BOUND "
       "e=" + eb_ + " th= a=[] o=[OVERFLOW_EXCLUSION_REQUIRED: Potential overflow invalidates a finite enclosure] "
       "INVALIDATED"},
  };
  for (const Row& row : rows) check(row);
}

}  // namespace
}  // namespace quorlin
