// Error evidence, intervals and verification statuses: the
// COMPOSE_ABSOLUTE_ERRORS kernel operation through the C interface and the
// interval record.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "analysis/evidence.h"
#include "json/text.h"
#include "kernel_harness.h"

namespace quorlin::analysis {
namespace {

using testing::expect_kernel;
using testing::KernelCase;
using testing::refused;

// COMPOSE_ABSOLUTE_ERRORS requests: the "parts" member, and either the
// result's compact text or the last-error text.
constexpr const char* kCompose = "COMPOSE_ABSOLUTE_ERRORS";

// A row with one part or more starts from -0.0 and adds the bounds from left to right, so the
// two-part row gives 0.5 + 0.25 = 0.75. Starting from -0.0 matters because -0.0 + x is x even when
// x is -0.0, while a start of +0.0 would turn a sum of negative zeros positive. The bounds 1 and
// 1e-17 appear in both orders: the gap between 1 and the next double is about 2.2e-16, so nearest
// rounding would give 1, and rounding up gives 1.0000000000000002 either way.
TEST(ComposeAbsoluteErrors, SumsCertifiedBoundsInPartOrder) {
  // Each row holds the request's members, the expected result and the expected error, with the
  // error empty on success. Adjacent raw literals are joined into one string, so the comma between
  // two parts must stay inside the quotes, at the end of the first literal. A comma outside the
  // quotes would start the next field of the row. Results are compared as text and list their
  // members alphabetically, whatever order the request used.
  const KernelCase cases[] = {
      // No parts: the sum's starting value, -0.0.
      {R"("parts":[])", R"({"absolute_bound":-0.0,"assumptions":[],"provenance":[],"status":"CERTIFIED_WITHIN_ERROR_BOUND"})", ""},
      {R"("parts":[{"status":"CERTIFIED_WITHIN_ERROR_BOUND","absolute_bound":0.5,"assumptions":["x > 0"],"provenance":["p1"]},)"
       R"({"status":"EXACT_EQUALITY","absolute_bound":0.25,"assumptions":["x > 0"],"provenance":[]}])",
       R"({"absolute_bound":0.75,"assumptions":["x > 0","x > 0"],"provenance":["p1"],"status":"CERTIFIED_WITHIN_ERROR_BOUND"})", ""},
      // Integer bounds are read as doubles and written with a fraction.
      {R"("parts":[{"status":"CERTIFIED_WITHIN_ERROR_BOUND","absolute_bound":1,"assumptions":[],"provenance":[]},)"
       R"({"status":"CERTIFIED_WITHIN_ERROR_BOUND","absolute_bound":2,"assumptions":[],"provenance":[]}])",
       R"({"absolute_bound":3.0,"assumptions":[],"provenance":[],"status":"CERTIFIED_WITHIN_ERROR_BOUND"})", ""},
      // Lists concatenated part by part, nothing sorted or deduplicated.
      {R"("parts":[{"status":"EXACT_EQUALITY","absolute_bound":0,"assumptions":["b","a"],"provenance":["p"]},)"
       R"({"status":"EXACT_EQUALITY","absolute_bound":0,"assumptions":["a"],"provenance":["p","q"]}])",
       R"({"absolute_bound":0.0,"assumptions":["b","a","a"],"provenance":["p","p","q"],"status":"CERTIFIED_WITHIN_ERROR_BOUND"})", ""},
      // Signed zeros: all -0.0 stays -0.0, one +0.0 makes +0.0.
      {R"("parts":[{"status":"EXACT_EQUALITY","absolute_bound":-0.0,"assumptions":[],"provenance":[]},)"
       R"({"status":"EXACT_EQUALITY","absolute_bound":-0.0,"assumptions":[],"provenance":[]}])",
       R"({"absolute_bound":-0.0,"assumptions":[],"provenance":[],"status":"CERTIFIED_WITHIN_ERROR_BOUND"})", ""},
      {R"("parts":[{"status":"EXACT_EQUALITY","absolute_bound":-0.0,"assumptions":[],"provenance":[]},)"
       R"({"status":"EXACT_EQUALITY","absolute_bound":0.0,"assumptions":[],"provenance":[]}])",
       R"({"absolute_bound":0.0,"assumptions":[],"provenance":[],"status":"CERTIFIED_WITHIN_ERROR_BOUND"})", ""},
      // The array form of a part, with the status as a single-key map.
      {R"("parts":[[{"CERTIFIED_WITHIN_ERROR_BOUND":null},1.5,["h"],["p"]]])",
       R"({"absolute_bound":1.5,"assumptions":["h"],"provenance":["p"],"status":"CERTIFIED_WITHIN_ERROR_BOUND"})", ""},
      // Unknown part members are ignored.
      {R"("parts":[{"status":"CERTIFIED_WITHIN_ERROR_BOUND","absolute_bound":2.5,"assumptions":[],"provenance":[],"note":1}])",
       R"({"absolute_bound":2.5,"assumptions":[],"provenance":[],"status":"CERTIFIED_WITHIN_ERROR_BOUND"})", ""},
      // Each addition rounds up, so the sum is never below the exact sum of the
      // bounds: 1 + 1e-17 is the double after 1, not 1; the largest double plus
      // 1 lies past the doubles and bounds nothing.
      {R"("parts":[{"status":"CERTIFIED_WITHIN_ERROR_BOUND","absolute_bound":1,"assumptions":[],"provenance":[]},)"
       R"({"status":"CERTIFIED_WITHIN_ERROR_BOUND","absolute_bound":1e-17,"assumptions":[],"provenance":[]}])",
       R"({"absolute_bound":1.0000000000000002,"assumptions":[],"provenance":[],"status":"CERTIFIED_WITHIN_ERROR_BOUND"})", ""},
      {R"("parts":[{"status":"CERTIFIED_WITHIN_ERROR_BOUND","absolute_bound":1e-17,"assumptions":[],"provenance":[]},)"
       R"({"status":"CERTIFIED_WITHIN_ERROR_BOUND","absolute_bound":1,"assumptions":[],"provenance":[]}])",
       R"({"absolute_bound":1.0000000000000002,"assumptions":[],"provenance":[],"status":"CERTIFIED_WITHIN_ERROR_BOUND"})", ""},
      {R"("parts":[{"status":"CERTIFIED_WITHIN_ERROR_BOUND","absolute_bound":1.7976931348623157e308,"assumptions":[],"provenance":[]},)"
       R"({"status":"CERTIFIED_WITHIN_ERROR_BOUND","absolute_bound":1,"assumptions":[],"provenance":[]}])",
       R"({"absolute_bound":null,"assumptions":[],"provenance":[],"status":"BOUND_NOT_AVAILABLE"})", ""},
  };
  // Each row is a request of its own, so rows can be added, removed or reordered without changing
  // what the others expect.
  for (const KernelCase& c : cases) expect_kernel("C", kCompose, c);
}

// Two different outcomes leave the sum without a bound, and the lists tell them apart. One
// UNRESOLVED part empties both lists, including those of the other parts. A merely missing bound
// keeps the lists of the parts, in part order, because the assumptions still apply to whatever is
// known.
TEST(ComposeAbsoluteErrors, UnresolvedAndMissingBounds) {
  // The weakening part stands last in some rows and first in others, so a sum that looked at only
  // one end of the list would fail. The last row also shows that EXACT_EQUALITY with a null bound
  // is not read as a bound of zero: the sum loses its bound. In the results a missing bound is
  // written as an explicit null, although a request may leave the member out.
  const KernelCase cases[] = {
      // UNRESOLVED wins over everything, lists dropped, even over a missing bound.
      {R"("parts":[{"status":"CERTIFIED_WITHIN_ERROR_BOUND","absolute_bound":0.5,"assumptions":["a"],"provenance":["p"]},)"
       R"({"status":"EXACT_EQUALITY","assumptions":["b"],"provenance":["q"]},)"
       R"({"status":"UNRESOLVED","absolute_bound":1,"assumptions":["c"],"provenance":["r"]}])",
       R"({"absolute_bound":null,"assumptions":[],"provenance":[],"status":"UNRESOLVED"})", ""},
      {R"("parts":[{"status":{"UNRESOLVED":null},"assumptions":[],"provenance":[]}])",
       R"({"absolute_bound":null,"assumptions":[],"provenance":[],"status":"UNRESOLVED"})", ""},
      // An absent or null bound: no bound for the sum, lists still concatenated.
      {R"("parts":[{"status":"CERTIFIED_WITHIN_ERROR_BOUND","absolute_bound":0.5,"assumptions":["a"],"provenance":["p"]},)"
       R"({"status":"CERTIFIED_WITHIN_ERROR_BOUND","assumptions":["b"],"provenance":["q"]}])",
       R"({"absolute_bound":null,"assumptions":["a","b"],"provenance":["p","q"],"status":"BOUND_NOT_AVAILABLE"})", ""},
      {R"("parts":[{"status":"EXACT_EQUALITY","absolute_bound":null,"assumptions":["a"],"provenance":[]},)"
       R"({"status":"CERTIFIED_WITHIN_ERROR_BOUND","absolute_bound":0.5,"assumptions":["b"],"provenance":["q"]}])",
       R"({"absolute_bound":null,"assumptions":["a","b"],"provenance":["q"],"status":"BOUND_NOT_AVAILABLE"})", ""},
  };
  for (const KernelCase& c : cases) expect_kernel("C", kCompose, c);
}

// The sum never claims more than its weakest part: UNRESOLVED, then no bound,
// then outside a bound, then empirical, then interval overlap, and only
// otherwise certified.
TEST(ComposeAbsoluteErrors, NeverOverclaims) {
  // The first two rows place the OUTSIDE_CERTIFIED_BOUND part first and then second, so the
  // outcome must come from rank and not from position. Were the negative bound added, -1 + 2 would
  // claim a total of 1, less than the 2 that one part alone needs. In the overflow row 1e308 +
  // 1e308 passes the largest double, about 1.8e308, so the bound goes but the assumption "a"
  // stays. The exact sum of the doubles for 0.1 and 0.2 falls between two doubles, and the upper
  // one is 0.30000000000000004.
  const KernelCase cases[] = {
      // A part outside its certified bound keeps the sum, under its own word.
      {R"("parts":[{"status":"OUTSIDE_CERTIFIED_BOUND","absolute_bound":0.5,"assumptions":["a"],"provenance":["p"]},)"
       R"({"status":"CERTIFIED_WITHIN_ERROR_BOUND","absolute_bound":0.25,"assumptions":[],"provenance":["q"]}])",
       R"({"absolute_bound":0.75,"assumptions":["a"],"provenance":["p","q"],"status":"OUTSIDE_CERTIFIED_BOUND"})", ""},
      {R"("parts":[{"status":"EMPIRICALLY_WITHIN_TOLERANCE","absolute_bound":0.5,"assumptions":[],"provenance":[]},)"
       R"({"status":"OUTSIDE_CERTIFIED_BOUND","absolute_bound":0.25,"assumptions":[],"provenance":[]}])",
       R"({"absolute_bound":0.75,"assumptions":[],"provenance":[],"status":"OUTSIDE_CERTIFIED_BOUND"})", ""},
      {R"("parts":[{"status":"EMPIRICALLY_WITHIN_TOLERANCE","absolute_bound":0.5,"assumptions":[],"provenance":[]},)"
       R"({"status":"CERTIFIED_WITHIN_ERROR_BOUND","absolute_bound":0.25,"assumptions":[],"provenance":[]}])",
       R"({"absolute_bound":0.75,"assumptions":[],"provenance":[],"status":"EMPIRICALLY_WITHIN_TOLERANCE"})", ""},
      // No bound outranks outside: a part saying its bound is not available has none.
      {R"("parts":[{"status":"OUTSIDE_CERTIFIED_BOUND","absolute_bound":0.5,"assumptions":[],"provenance":[]},)"
       R"({"status":"BOUND_NOT_AVAILABLE","absolute_bound":0.5,"assumptions":[],"provenance":[]}])",
       R"({"absolute_bound":null,"assumptions":[],"provenance":[],"status":"BOUND_NOT_AVAILABLE"})", ""},
      // A negative bound bounds no absolute error; summing it would shrink the total.
      {R"("parts":[{"status":"CERTIFIED_WITHIN_ERROR_BOUND","absolute_bound":-1,"assumptions":[],"provenance":[]},)"
       R"({"status":"CERTIFIED_WITHIN_ERROR_BOUND","absolute_bound":2,"assumptions":[],"provenance":[]}])",
       R"({"absolute_bound":null,"assumptions":[],"provenance":[],"status":"BOUND_NOT_AVAILABLE"})", ""},
      // A sum that overflows bounds nothing.
      {R"("parts":[{"status":"CERTIFIED_WITHIN_ERROR_BOUND","absolute_bound":1e308,"assumptions":["a"],"provenance":[]},)"
       R"({"status":"CERTIFIED_WITHIN_ERROR_BOUND","absolute_bound":1e308,"assumptions":[],"provenance":[]}])",
       R"({"absolute_bound":null,"assumptions":["a"],"provenance":[],"status":"BOUND_NOT_AVAILABLE"})", ""},
      // An interval-overlap part keeps its word, weaker than a certified bound
      // and stronger than an empirical one.
      {R"("parts":[{"status":"CERTIFIED_WITHIN_ERROR_BOUND","absolute_bound":0.5,"assumptions":[],"provenance":[]},)"
       R"({"status":"CERTIFIED_INTERVAL_OVERLAP","absolute_bound":0.25,"assumptions":[],"provenance":[]}])",
       R"({"absolute_bound":0.75,"assumptions":[],"provenance":[],"status":"CERTIFIED_INTERVAL_OVERLAP"})", ""},
      {R"("parts":[{"status":"CERTIFIED_INTERVAL_OVERLAP","absolute_bound":0.5,"assumptions":[],"provenance":[]},)"
       R"({"status":"EMPIRICALLY_WITHIN_TOLERANCE","absolute_bound":0.25,"assumptions":[],"provenance":[]}])",
       R"({"absolute_bound":0.75,"assumptions":[],"provenance":[],"status":"EMPIRICALLY_WITHIN_TOLERANCE"})", ""},
      // An exact part with a bound adds to a certified bound.
      {R"("parts":[{"status":"EXACT_EQUALITY","absolute_bound":0,"assumptions":[],"provenance":[]}])",
       R"({"absolute_bound":0.0,"assumptions":[],"provenance":[],"status":"CERTIFIED_WITHIN_ERROR_BOUND"})", ""},
      // The sum is plain double addition in part order.
      {R"("parts":[{"status":"CERTIFIED_WITHIN_ERROR_BOUND","absolute_bound":0.1,"assumptions":[],"provenance":[]},)"
       R"({"status":"CERTIFIED_WITHIN_ERROR_BOUND","absolute_bound":0.2,"assumptions":[],"provenance":[]}])",
       R"({"absolute_bound":0.30000000000000004,"assumptions":[],"provenance":[],"status":"CERTIFIED_WITHIN_ERROR_BOUND"})", ""},
  };
  // The comparison covers the bound, both lists and the status together, so a row fails if the
  // right status comes with the wrong bound.
  for (const KernelCase& c : cases) expect_kernel("C", kCompose, c);
}

// A malformed part is refused as a whole request, even if its status would have made the sum
// UNRESOLVED: the bound "0.5" given as a string is an error beside an UNRESOLVED status. Missing
// members are reported one at a time, in the order status, assumptions, provenance. So a part with
// only a bound names `status`, although the two lists are missing as well.
TEST(ComposeAbsoluteErrors, RefusedRequestsStoreTheReadersText) {
  // The names stand in the order in which the message lists them, and the text is compared
  // exactly, so a new or moved status must change here too. The first literal ends in a space
  // because the two are joined without one.
  const char* kAllStatuses =
      "one of `EXACT_EQUALITY`, `CERTIFIED_WITHIN_ERROR_BOUND`, `CERTIFIED_INTERVAL_OVERLAP`, "
      "`EMPIRICALLY_WITHIN_TOLERANCE`, `OUTSIDE_CERTIFIED_BOUND`, `BOUND_NOT_AVAILABLE`, `UNRESOLVED`";
  // The text is kept in a named string so that the pointer taken with c_str() in the table stays
  // valid while the rows are built and checked.
  const std::string lower_case =
      std::string("invalid JSON: unknown variant `certified_within_error_bound`, expected ") + kAllStatuses;
  // An empty status map and one with two keys fail with the same message, since both break the
  // single-key rule. In the array form a short part reports its length against the 4 elements
  // expected, so 1 and 3 elements differ only in the number, while a fifth element gets a
  // different message. The last row leaves "parts" out altogether; that error goes through
  // refused() and has no "invalid JSON" prefix, unlike the errors about a value that is present.
  const KernelCase cases[] = {
      {R"("parts":null)", "", "invalid JSON: invalid type: null, expected a sequence"},
      {R"("parts":{})", "", "invalid JSON: invalid type: map, expected a sequence"},
      {R"("parts":[5])", "", "invalid JSON: invalid type: integer `5`, expected struct ErrorEvidence"},
      {R"("parts":["x"])", "", "invalid JSON: invalid type: string \"x\", expected struct ErrorEvidence"},
      {R"("parts":[{"status":"CERTIFIED_WITHIN_ERROR_BOUND","absolute_bound":1,"assumptions":[]}])", "",
       "invalid JSON: missing field `provenance`"},
      {R"("parts":[{"absolute_bound":1}])", "", "invalid JSON: missing field `status`"},
      {R"("parts":[{"status":"UNRESOLVED","provenance":[]}])", "", "invalid JSON: missing field `assumptions`"},
      {R"("parts":[{"status":"certified_within_error_bound","assumptions":[],"provenance":[]}])", "",
       lower_case.c_str()},
      {R"("parts":[{"status":{},"assumptions":[],"provenance":[]}])", "",
       "invalid JSON: invalid value: map, expected map with a single key"},
      {R"("parts":[{"status":{"UNRESOLVED":null,"EXACT_EQUALITY":null},"assumptions":[],"provenance":[]}])", "",
       "invalid JSON: invalid value: map, expected map with a single key"},
      {R"("parts":[{"status":3,"assumptions":[],"provenance":[]}])", "",
       "invalid JSON: invalid type: integer `3`, expected string or map"},
      {R"("parts":[{"status":"UNRESOLVED","absolute_bound":"0.5","assumptions":[],"provenance":[]}])", "",
       "invalid JSON: invalid type: string \"0.5\", expected f64"},
      {R"("parts":[{"status":"UNRESOLVED","assumptions":null,"provenance":[]}])", "",
       "invalid JSON: invalid type: null, expected a sequence"},
      {R"("parts":[{"status":"UNRESOLVED","assumptions":[],"provenance":[true]}])", "",
       "invalid JSON: invalid type: boolean `true`, expected a string"},
      // The array form: every member present, absolute_bound included.
      {R"("parts":[["UNRESOLVED"]])", "", "invalid JSON: invalid length 1, expected struct ErrorEvidence with 4 elements"},
      {R"("parts":[["UNRESOLVED",null,[]]])", "",
       "invalid JSON: invalid length 3, expected struct ErrorEvidence with 4 elements"},
      {R"("parts":[["UNRESOLVED",null,[],[],[]]])", "", "invalid JSON: invalid length 5, expected fewer elements in array"},
      {"", "", refused("kernel request missing parts")},
  };
  for (const KernelCase& c : cases) expect_kernel("C", kCompose, c);
}

// Every status is read in both spellings, a string or a single-key map, and
// a lone part's status decides the sum's.
TEST(VerificationStatus, EveryStatusIsReadInBothSpellingsAndRankedInTheSum) {
  // Pairs a status with the sum of a single part that carries it. Each such part has the bound 0.5
  // and one entry in each list, so whatever is missing from the expected text was dropped because
  // of the status.
  struct Ranked {
    // The bare word without JSON quotes; the loop below adds them for both spellings.
    const char* status;
    const char* sum;  // the compact result for one part of that status
  };
  // Five of the seven statuses keep their word and the bound 0.5, or turn into the certified word
  // with it, as EXACT_EQUALITY does. BOUND_NOT_AVAILABLE loses the 0.5 it was given but keeps its
  // lists, and UNRESOLVED loses the bound and the lists. A new status needs a row here, since
  // nothing else ties this table to the set of statuses.
  const Ranked table[] = {
      {"EXACT_EQUALITY", R"({"absolute_bound":0.5,"assumptions":["a"],"provenance":["p"],"status":"CERTIFIED_WITHIN_ERROR_BOUND"})"},
      {"CERTIFIED_WITHIN_ERROR_BOUND",
       R"({"absolute_bound":0.5,"assumptions":["a"],"provenance":["p"],"status":"CERTIFIED_WITHIN_ERROR_BOUND"})"},
      {"CERTIFIED_INTERVAL_OVERLAP",
       R"({"absolute_bound":0.5,"assumptions":["a"],"provenance":["p"],"status":"CERTIFIED_INTERVAL_OVERLAP"})"},
      {"EMPIRICALLY_WITHIN_TOLERANCE",
       R"({"absolute_bound":0.5,"assumptions":["a"],"provenance":["p"],"status":"EMPIRICALLY_WITHIN_TOLERANCE"})"},
      {"OUTSIDE_CERTIFIED_BOUND",
       R"({"absolute_bound":0.5,"assumptions":["a"],"provenance":["p"],"status":"OUTSIDE_CERTIFIED_BOUND"})"},
      {"BOUND_NOT_AVAILABLE", R"({"absolute_bound":null,"assumptions":["a"],"provenance":["p"],"status":"BOUND_NOT_AVAILABLE"})"},
      {"UNRESOLVED", R"({"absolute_bound":null,"assumptions":[],"provenance":[],"status":"UNRESOLVED"})"},
  };
  for (const Ranked& r : table) {
    // Adds the JSON quotes once, so that the same text can serve as a string value and as the key
    // of a map.
    const std::string quoted = std::string("\"") + r.status + "\"";
    // For UNRESOLVED the two spellings are "UNRESOLVED" and {"UNRESOLVED":null}. Both elements are
    // std::string, which lets the braced list have one element type.
    for (const std::string& spelling : {quoted, "{" + quoted + ":null}"}) {
      // The expected text is the same for both spellings, so the map form must leave no trace in
      // the result. With seven rows this sends fourteen requests.
      expect_kernel("C", kCompose,
                    {R"("parts":[{"status":)" + spelling + R"(,"absolute_bound":0.5,"assumptions":["a"],"provenance":["p"]}])",
                     r.sum, ""});
    }
  }
}

// Reads an interval and writes it back, or returns the error's text. Giving both outcomes as one
// string lets a single table hold the good inputs and the failures.
std::string read_interval(const char* text) {
  try {
    // The text is first parsed to a JSON value and then decoded from that value. Errors found
    // while decoding therefore carry no line or column, unlike those of read_from_text in the
    // ErrorEvidence test below.
    return json::to_compact(to_json(json::decode<Interval>(json::parse(text))));
  } catch (const QuorlinError& error) {
    // Only QuorlinError is turned into text. Another exception type would leave this function and
    // fail the test instead of being compared.
    return error.display();
  }
}

TEST(Interval, ReadsAndWritesBothEnds) {
  struct Case {
    const char* input;
    // Either the compact JSON of the interval or the display text of the error, as read_interval
    // returns it.
    const char* output;
  };
  // The value 9007199254740993 is 2^53 + 1, halfway between two doubles, and the tie goes to the
  // even one, 9007199254740992. The largest unsigned 64-bit integer rounds up to 2^64, printed as
  // 1.8446744073709552e+19. With both ends missing, `lower` is the one reported. A null end is an
  // error here, whereas an evidence part may have a null bound.
  const Case cases[] = {
      // Nothing relates the ends.
      {R"({"lower":2,"upper":1})", R"({"lower":2.0,"upper":1.0})"},
      {R"({"upper":0.25,"lower":-0.0,"note":"x"})", R"({"lower":-0.0,"upper":0.25})"},
      {"[1.5,1e300]", R"({"lower":1.5,"upper":1e+300})"},
      // Integers go to the nearest double.
      {R"({"lower":9007199254740993,"upper":18446744073709551615})",
       R"({"lower":9007199254740992.0,"upper":1.8446744073709552e+19})"},
      {R"({"lower":-9223372036854775808,"upper":-1})", R"({"lower":-9.223372036854776e+18,"upper":-1.0})"},
      // Failures.
      {R"({"lower":1})", "invalid JSON: missing field `upper`"},
      {"{}", "invalid JSON: missing field `lower`"},
      {R"({"lower":"1","upper":2})", "invalid JSON: invalid type: string \"1\", expected f64"},
      {R"({"lower":1,"upper":null})", "invalid JSON: invalid type: null, expected f64"},
      {"[1]", "invalid JSON: invalid length 1, expected struct Interval with 2 elements"},
      {"[1,2,3]", "invalid JSON: invalid length 3, expected fewer elements in array"},
      {"\"x\"", "invalid JSON: invalid type: string \"x\", expected struct Interval"},
      {"null", "invalid JSON: invalid type: null, expected struct Interval"},
  };
  // The input is added to the failure message because the rows have no names of their own.
  for (const Case& c : cases) EXPECT_EQ(read_interval(c.input), c.output) << c.input;
}

// Covers the two directions that the requests above don't reach directly: writing a record built
// in C++, and reading one from text with the position of the error.
TEST(ErrorEvidence, WritesEveryMember) {
  // The values are given in member order: status, bound, assumptions, provenance. The missing
  // bound and the empty list check that an unset member is written as null and an empty list as
  // [], rather than being left out.
  ErrorEvidence evidence{VerificationStatus::EmpiricallyWithinTolerance, std::nullopt, {"a"}, {}};
  EXPECT_EQ(json::to_compact(to_json(evidence)),
            R"({"absolute_bound":null,"assumptions":["a"],"provenance":[],"status":"EMPIRICALLY_WITHIN_TOLERANCE"})");
  try {
    // The newline puts the bad value on the second line. There, "absolute_bound" with its quotes
    // takes 16 columns and the colon one, so `true` fills columns 18 to 21 and the reported column
    // 21 is its last letter. The record also lacks both lists, but the wrong type is met first and
    // decides the error.
    json::read_from_text<ErrorEvidence>("{\"status\":\"UNRESOLVED\",\n\"absolute_bound\":true}");
    // Without this line the test would pass if the read succeeded, because the only comparison
    // sits in the catch block.
    FAIL() << "a boolean bound was accepted";
  } catch (const QuorlinError& error) {
    EXPECT_EQ(error.display(), "invalid JSON: invalid type: boolean `true`, expected f64 at line 2 column 21");
  }
}

}  // namespace
}  // namespace quorlin::analysis
