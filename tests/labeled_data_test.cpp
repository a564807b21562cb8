// LABELED_DATA through the kernel: the action dispatch, the reading and checks
// of labeled operands, selections and interpolations, binary operations under
// every alignment (against a reference written straight from the rules),
// reductions, and the refusals of answers too large or too deep.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "json/text.h"
#include "json/value.h"
#include "kernel_harness.h"

namespace {

using quorlin::testing::budget_refusal;
using quorlin::testing::expect_kernel;
using quorlin::testing::invalid_json;
using quorlin::testing::KernelCase;
using quorlin::testing::kernel_request;
using quorlin::testing::refused;
using quorlin::testing::run_kernel;

// Builds requests and expected answers as raw JSON text, runs each request through the kernel and
// compares what comes back. A KernelCase holds the request members, then the expected result, then
// the expected error, with one of the last two left empty. The functions left, right and along_t
// write operands, binary and reduction wrap them in requests, and aligned, row, position and
// reduced write the answers. Cases that leave members out pin the order in which the kernel reads
// them. The randomized alignment test calls run_kernel itself and takes its expectation from
// reference_alignment.
void expect_labeled(const KernelCase& c) { expect_kernel("C", "LABELED_DATA", c); }

// The refusal for a member that is absent. A member that is present but null or of the wrong type
// gets a different error, so this text also shows that the kernel told the two apart.
std::string missing(const std::string& member) { return refused("labeled-data request missing " + member); }

// An operand of provider "xarray" whose values are "x", with further members.
std::string left(const std::string& more = "") {
  // The comma is added here only when there are further members, so callers pass them without a
  // leading one. The "more" texts given to binary and reduction work the other way round and must
  // begin with their own comma.
  return R"({"container_kind":"LABELED_ARRAY","provider":"xarray","value_ir":"x")" + (more.empty() ? "" : "," + more) +
         "}";
}
// The right operand of a binary request: provider "pandas", values "y".
std::string right(const std::string& more = "") {
  return R"({"container_kind":"LABELED_TABLE","provider":"pandas","value_ir":"y")" + (more.empty() ? "" : "," + more) +
         "}";
}
// One dimension "t" of the given length, with labels when given.
std::string along_t(int length, const std::string& labels = "") {
  // An empty C++ string leaves "coordinates" out, while the text "[]" gives "t" an empty label
  // list; the kernel answers these two differently under label-based alignment. The label count
  // must equal the length, or the operand is refused before the action under test is reached.
  std::string members = R"("dimensions":[{"name":"t","length":)" + std::to_string(length) + "}]";
  if (!labels.empty()) members += R"(,"coordinates":{"t":)" + labels + "}";
  return members;
}

// Binary answers use this text too: although their right operand comes from "pandas", the evidence
// names the left operand's provider alone. It must stay defined above kPositionResult, which
// copies it during start-up, because strings at namespace scope are initialized in the order they
// are written.
const std::string kEvidence = R"("evidence":[{"kind":"REFERENCE_CONTRACT","provider":"xarray"}])";

// A resolved POSITION selection of "x" by 0, the plainest answer an operand
// that reads can give.
const std::string kPositionSelection = R"("action":"SELECTION","selection_kind":"POSITION","selector":0,"input":)";
// Members stand in alphabetical order, here and in the other expected answers. Where a test
// compares compact text, a member out of order would fail even if its value were right.
const std::string kPositionResult =
    "{" + kEvidence +
    R"(,"selection_semantics":{"kind":"POSITION","selector":0},"status":"FULL_RECONSTRUCTION",)"
    R"("value_semantics":{"input":"x","kind":"POSITION","op":"Selection","selector":0}})";

TEST(LabeledData, DispatchesOnTheActionName) {
  const std::string unknown = refused("unknown labeled-data action");
  // A null or numeric action counts as present, so it is unknown rather than missing, and names
  // must match exactly in case and spacing. For the four known names the error about the next
  // absent member proves that dispatch reached the right handler; "BINARY" asks for "left" where
  // the others ask for "input".
  const std::vector<KernelCase> cases = {
      {"", "", missing("action")},
      {R"("input":{})", "", missing("action")},
      {R"("action":null)", "", unknown},
      {R"("action":5)", "", unknown},
      {R"("action":"selection")", "", unknown},
      {R"("action":"BINARY ")", "", unknown},
      {R"("action":"BINARY")", "", missing("left")},
      {R"("action":"SELECTION")", "", missing("input")},
      {R"("action":"REDUCTION")", "", missing("input")},
      {R"("action":"INTERPOLATION")", "", missing("input")},
  };
  for (const KernelCase& c : cases) expect_labeled(c);
}

TEST(LabeledData, ReadsAndChecksOperands) {
  // The same operand in array form: kind, provider, values, dimensions, coordinates, dtype. Null
  // is accepted for the last of these, while null dimensions or coordinates are refused in the
  // cases below.
  const std::string six = R"(["LABELED_ARRAY","xarray","x",[["t",2]],{"t":[1,2]},null])";
  // Operands that read all end in the same kPositionResult, since a POSITION answer shows nothing
  // of dimensions, labels or dtype; a case can therefore vary those freely and still tell
  // acceptance from refusal. The duplicate case gives "t" lengths 2 and 3 but one label, so it
  // breaks the label count as well, and the error that comes back shows which check ran first. In
  // the mismatch case "s" has its one label and passes, which proves that counting goes on to the
  // second dimension.
  const std::vector<KernelCase> cases = {
      {kPositionSelection + left(), kPositionResult, ""},
      // The array form holds exactly the six members in order.
      {kPositionSelection + six, kPositionResult, ""},
      {kPositionSelection + R"(["LABELED_ARRAY","xarray","x",[],{}])", "",
       invalid_json("invalid length 5, expected struct LabeledDataObject with 6 elements")},
      {kPositionSelection + R"(["LABELED_ARRAY","xarray","x",[],{},null,1])", "",
       invalid_json("invalid length 7, expected fewer elements in array")},
      {kPositionSelection + "5", "", invalid_json("invalid type: integer `5`, expected struct LabeledDataObject")},
      {kPositionSelection + R"({"provider":"xarray","value_ir":"x"})", "",
       invalid_json("missing field `container_kind`")},
      {kPositionSelection + R"({"container_kind":"LABELED_ARRAY","value_ir":"x"})", "",
       invalid_json("missing field `provider`")},
      {kPositionSelection + R"({"container_kind":"LABELED_ARRAY","provider":"xarray"})", "",
       invalid_json("missing field `value_ir`")},
      {kPositionSelection + R"({"container_kind":"labeled_array","provider":"xarray","value_ir":"x"})", "",
       invalid_json("unknown variant `labeled_array`, expected `LABELED_ARRAY` or `LABELED_TABLE`")},
      {kPositionSelection + R"({"container_kind":{"LABELED_ARRAY":null},"provider":"xarray","value_ir":"x"})",
       kPositionResult, ""},
      {kPositionSelection + left(R"("dtype":"float64","unknown":[1])"), kPositionResult, ""},
      {kPositionSelection + left(R"("dtype":3)"), "", invalid_json("invalid type: integer `3`, expected a string")},
      {kPositionSelection + left(R"("dimensions":null)"), "",
       invalid_json("invalid type: null, expected a sequence")},
      {kPositionSelection + left(R"("coordinates":null)"), "", invalid_json("invalid type: null, expected a map")},
      {kPositionSelection + left(R"("coordinates":{"t":3})"), "",
       invalid_json("invalid type: integer `3`, expected a sequence")},
      // Lengths are u64: a negative or fractional one does not read; the
      // largest reads, and is checked against no labels.
      {kPositionSelection + left(along_t(-1)), "", invalid_json("invalid value: integer `-1`, expected u64")},
      {kPositionSelection + left(R"("dimensions":[{"name":"t","length":1.5}])"), "",
       invalid_json("invalid type: floating point `1.5`, expected u64")},
      {kPositionSelection + left(R"("dimensions":[{"name":"t","length":18446744073709551615}])"), kPositionResult,
       ""},
      {kPositionSelection + left(R"("dimensions":[["t"]])"), "",
       invalid_json("invalid length 1, expected struct DimensionSpec with 2 elements")},
      // The duplicate check comes first; then every declared dimension's
      // labels are counted; labels of undeclared names are never counted.
      {kPositionSelection + left(R"("dimensions":[["t",2],["t",3]],"coordinates":{"t":[1]})"), "",
       refused("duplicate named dimension")},
      {kPositionSelection + left(R"("dimensions":[["s",1],["t",3]],"coordinates":{"s":[1],"t":[1,2]})"), "",
       refused("coordinate length mismatch for t")},
      {kPositionSelection + left(R"("dimensions":[["t",3]],"coordinates":{"u":[1]})"), kPositionResult, ""},
      {kPositionSelection + left(R"("coordinates":{"t":[1,2,3]})"), kPositionResult, ""},
  };
  for (const KernelCase& c : cases) expect_labeled(c);
}

TEST(LabeledData, SelectsAndInterpolates) {
  const std::string input = R"("action":"SELECTION","input":)" + left(along_t(2, "[10,20]"));
  // The selector appears twice in the answer and is pasted in as given, so callers must write it
  // in the form the kernel returns, with object members sorted: a request holding {"b":1,"a":2}
  // expects {"a":2,"b":1}.
  auto selected = [](const std::string& kind, const std::string& selector) {
    return "{" + kEvidence + R"(,"selection_semantics":{"kind":")" + kind + R"(","selector":)" + selector +
           R"(},"status":"FULL_RECONSTRUCTION","value_semantics":{"input":"x","kind":")" + kind +
           R"(","op":"Selection","selector":)" + selector + "}}";
  };
  const std::string no_coordinate = R"({"code":"LABEL_SELECTION_WITHOUT_COORDINATE","status":"UNRESOLVED"})";
  const std::string interpolation = R"("action":"INTERPOLATION","input":)" + left(along_t(2, "[10,20]"));
  // The first cases add one member at a time and so pin the reading order: selection_kind, then
  // selector, then, for LABEL, dimension. BOOLEAN_MASK and POSITION resolve without a dimension. A
  // LABEL selection needs coordinates for its dimension but does not look the selector up in them:
  // {"a":2,"b":1} resolves against the labels 10 and 20. A null selector counts as given.
  // Interpolation reads method before new_coordinates, and its answer carries the error-bound
  // obligation and "exact_promotion":false.
  const std::vector<KernelCase> cases = {
      {input, "", missing("selection_kind")},
      {input + R"(,"selection_kind":"LABEL")", "", missing("selector")},
      {input + R"(,"selection_kind":"label","selector":1)", "",
       invalid_json("unknown variant `label`, expected one of `LABEL`, `POSITION`, `BOOLEAN_MASK`")},
      {input + R"(,"selection_kind":{},"selector":1)", "",
       invalid_json("invalid value: map, expected map with a single key")},
      {input + R"(,"selection_kind":[],"selector":1)", "",
       invalid_json("invalid type: sequence, expected string or map")},
      {input + R"(,"selection_kind":{"BOOLEAN_MASK":null},"selector":[true,false])", selected("BOOLEAN_MASK", "[true,false]"),
       ""},
      {input + R"(,"selection_kind":"LABEL","selector":10)", "", missing("dimension")},
      {input + R"(,"selection_kind":"LABEL","selector":{"b":1,"a":2},"dimension":"t")",
       selected("LABEL", R"({"a":2,"b":1})"), ""},
      {input + R"(,"selection_kind":"LABEL","selector":10,"dimension":"s")", no_coordinate, ""},
      // A dimension that is not a string is looked up under the empty name.
      {input + R"(,"selection_kind":"LABEL","selector":10,"dimension":1)", no_coordinate, ""},
      {R"("action":"SELECTION","selection_kind":"LABEL","selector":10,"dimension":null,"input":)" +
           left(R"("coordinates":{"":[10]})"),
       selected("LABEL", "10"), ""},
      {R"("action":"SELECTION","selection_kind":"POSITION","selector":null,"input":)" + left(along_t(4)),
       selected("POSITION", "null"), ""},
      {interpolation, "", missing("method")},
      {interpolation + R"(,"method":"LINEAR")", "", missing("new_coordinates")},
      {interpolation + R"(,"method":"CUBIC","new_coordinates":[])", "",
       invalid_json("unknown variant `CUBIC`, expected `NEAREST` or `LINEAR`")},
      {interpolation + R"(,"method":{"NEAREST":null},"new_coordinates":{"t":[15]})",
       "{" + kEvidence +
           R"(,"exact_promotion":false,"proof_obligations":["INTERPOLATION_ERROR_BOUND_NOT_ESTABLISHED"],)"
           R"("relation":"APPROXIMATION_OF","status":"FULL_RECONSTRUCTION",)"
           R"("value_semantics":{"coordinates":{"t":[15]},"input":"x","method":"NEAREST","op":"Interpolation"}})",
       ""},
  };
  for (const KernelCase& c : cases) expect_labeled(c);
}

// ---------------------------------------------------------------------------
// BINARY

std::string binary(const std::string& alignment, const std::string& left_members,
                   const std::string& right_members, const std::string& more = R"(,"missing_policy":"PROPAGATE","value_operation":{"op":"Add"})") {
  // The alignment is raw JSON, quotes included, so that cases can also pass the map form
  // {"INNER":null}; an empty string leaves the member out. The default for "more" supplies the
  // policy and the operation that a resolved answer needs, and replacing it is how a case tests
  // their absence.
  return R"("action":"BINARY","left":)" + left(left_members) + R"(,"right":)" + right(right_members) +
         (alignment.empty() ? "" : R"(,"alignment":)" + alignment) + more;
}

// The resolved answer along one dimension "t" of the given length.
std::string aligned(const std::string& kind, int length, const std::string& mapping, const std::string& coordinates,
                    const std::string& value = R"({"op":"Add"})", const std::string& policy = "PROPAGATE") {
  // Here "mapping" is a list of rows joined by commas without brackets, while "coordinates" is a
  // whole JSON object. The length is that of the left operand, not the number of rows: OUTER of
  // [1,2,3] with [2,4] yields four rows and still reports 3.
  return R"({"alignment_semantics":{"kind":")" + kind + R"(","mapping":[)" + mapping +
         R"(]},"coordinate_semantics":)" + coordinates + R"(,"dimension_semantics":[{"length":)" +
         std::to_string(length) + R"(,"name":"t"}],)" + kEvidence + R"(,"missingness_semantics":")" + policy +
         R"(","status":"FULL_RECONSTRUCTION","value_semantics":)" + value + "}";
}

std::string row(const std::string& label, bool left_present, bool right_present) {
  // The label is JSON text, so a string label needs its own quotes. The first conditional is
  // wrapped in std::string because adding two character pointers does not compile; by the second
  // one the left side is already a string.
  return R"({"dimension":"t","left_present":)" + std::string(left_present ? "true" : "false") +
         R"(,"output_label":)" + label + R"(,"right_present":)" + (right_present ? "true" : "false") + "}";
}

std::string position(int i) {
  // Positional rows pair equal indexes, counted from 0, so a single number fills all three
  // positions.
  const std::string n = std::to_string(i);
  return R"({"dimension":"t","left_position":)" + n + R"(,"output_position":)" + n + R"(,"right_position":)" + n +
         "}";
}

TEST(LabeledData, BinaryAlignsEachDimension) {
  const std::string dimension_mapping =
      R"({"code":"DIMENSION_ALIGNMENT_UNRESOLVED","missing":["explicit dimension mapping"],"status":"UNRESOLVED"})";
  // Requests built with this lack both missing_policy and value_operation. An UNRESOLVED answer to
  // one of them proves that the alignment was decided before either was looked for; had they been
  // read first, the case would end in a missing-member error.
  const std::string no_policy;  // members after "alignment": none
  // Under CONDITIONAL_FALLBACK the requested operation is wrapped: it applies where both sides
  // have a value, "x" (the left values) or "y" (the right values) stands in where one side is
  // absent, and Missing covers the rest. Under the other policies tested the operation is returned
  // as it was sent.
  const std::string fallback =
      R"({"cases":[{"then":{"op":"Add"},"when":"both_available"},{"then":"x","when":"left_only"},)"
      R"({"then":"y","when":"right_only"}],"op":"Piecewise","otherwise":{"op":"Missing"}})";
  // Coordinates in a positional answer come from the left operand: with labels on the right alone
  // they are {}, and with [1,2] against [5,6] they are [1,2], with no complaint that the labels
  // differ. INNER walks the left labels and keeps those found on the right, repeats included, so
  // [1,2,2] against [2] gives two rows for 2. LEFT and RIGHT keep their own side's labels and mark
  // presence on the other. Where labels are lacking on both sides, the left side is the one named
  // as missing.
  const std::vector<KernelCase> cases = {
      {binary("", "", ""), "", missing("alignment")},
      {R"("action":"BINARY","left":)" + left(), "", missing("right")},
      {binary(R"("inner")", "", ""), "",
       invalid_json("unknown variant `inner`, expected one of `POSITIONAL`, `EXACT_LABELS`, `INNER`, `OUTER`, "
                    "`LEFT`, `RIGHT`")},
      {binary(R"("INNER")", "", ""),
       "{" + std::string(R"("alignment_semantics":{"kind":"INNER","mapping":[]},"coordinate_semantics":{},)") +
           R"("dimension_semantics":[],)" + kEvidence +
           R"(,"missingness_semantics":"PROPAGATE","status":"FULL_RECONSTRUCTION","value_semantics":{"op":"Add"}})",
       ""},
      // Names are compared in order, lengths not at all; the answer comes
      // before "missing_policy" is read.
      {binary(R"("OUTER")", R"("dimensions":[["t",1],["s",1]])", R"("dimensions":[["s",1],["t",1]])", no_policy),
       dimension_mapping, ""},
      {binary(R"("POSITIONAL")", R"("dimensions":[["t",1]])", R"("dimensions":[["t",1],["s",1]])", no_policy),
       dimension_mapping, ""},
      {binary(R"("POSITIONAL")", along_t(3), along_t(4), no_policy),
       R"({"code":"POSITIONAL_LENGTH_MISMATCH","dimension":"t","status":"UNRESOLVED"})", ""},
      {binary(R"("POSITIONAL")", along_t(2), along_t(2, "[5,6]")),
       aligned("POSITIONAL", 2, position(0) + "," + position(1), "{}"), ""},
      {binary(R"("POSITIONAL")", along_t(2, "[1,2]"), along_t(2, "[5,6]")),
       aligned("POSITIONAL", 2, position(0) + "," + position(1), R"({"t":[1,2]})"), ""},
      {binary(R"({"INNER":null})", along_t(1), along_t(1), no_policy),
       R"({"code":"LABEL_ALIGNMENT_UNRESOLVED","missing":["left coordinates for t"],"status":"UNRESOLVED"})", ""},
      {binary(R"("LEFT")", along_t(1, "[1]"), along_t(1), no_policy),
       R"({"code":"LABEL_ALIGNMENT_UNRESOLVED","missing":["right coordinates for t"],"status":"UNRESOLVED"})", ""},
      {binary(R"("EXACT_LABELS")", along_t(2, "[1,2]"), along_t(2, "[2,1]"), no_policy),
       R"({"code":"EXACT_LABEL_MISMATCH","dimension":"t","status":"UNRESOLVED"})", ""},
      {binary(R"("EXACT_LABELS")", along_t(1, "[1]"), along_t(1, "[1.0]"), no_policy),
       R"({"code":"EXACT_LABEL_MISMATCH","dimension":"t","status":"UNRESOLVED"})", ""},
      {binary(R"("EXACT_LABELS")", along_t(2, R"([1,{"a":0.0}])"), along_t(2, R"([1,{"a":-0.0}])")),
       aligned("EXACT_LABELS", 2, row("1", true, true) + "," + row(R"({"a":0.0})", true, true), R"({"t":[1,{"a":0.0}]})"),
       ""},
      {binary(R"("INNER")", along_t(3, "[1,2,2]"), along_t(1, "[2]")),
       aligned("INNER", 3, row("2", true, true) + "," + row("2", true, true), R"({"t":[2,2]})"), ""},
      {binary(R"("OUTER")", along_t(3, "[1,2,3]"), along_t(2, "[2,4]")),
       aligned("OUTER", 3,
               row("1", true, false) + "," + row("2", true, true) + "," + row("3", true, false) + "," +
                   row("4", false, true),
               R"({"t":[1,2,3,4]})"),
       ""},
      {binary(R"("LEFT")", along_t(2, "[1,2]"), along_t(2, "[2,3]")),
       aligned("LEFT", 2, row("1", true, false) + "," + row("2", true, true), R"({"t":[1,2]})"), ""},
      {binary(R"("RIGHT")", along_t(2, "[1,2]"), along_t(2, "[2,3]")),
       aligned("RIGHT", 2, row("2", true, true) + "," + row("3", false, true), R"({"t":[2,3]})"), ""},
      // 1 and 1.0 are different labels for every kind.
      {binary(R"("INNER")", along_t(1, "[1]"), along_t(1, "[1.0]")), aligned("INNER", 1, "", R"({"t":[]})"), ""},
      {binary(R"("OUTER")", along_t(1, "[1]"), along_t(1, "[1.0]")),
       aligned("OUTER", 1, row("1", true, false) + "," + row("1.0", false, true), R"({"t":[1,1.0]})"), ""},
      // 0.0 and -0.0 are one label under every label-based kind, as they
      // are equal JSON values: each side's own spelling is kept.
      {binary(R"("EXACT_LABELS")", along_t(1, "[0.0]"), along_t(1, "[-0.0]")),
       aligned("EXACT_LABELS", 1, row("0.0", true, true), R"({"t":[0.0]})"), ""},
      {binary(R"("INNER")", along_t(1, "[0.0]"), along_t(1, "[-0.0]")),
       aligned("INNER", 1, row("0.0", true, true), R"({"t":[0.0]})"), ""},
      {binary(R"("OUTER")", along_t(1, "[0.0]"), along_t(1, "[-0.0]")),
       aligned("OUTER", 1, row("0.0", true, true), R"({"t":[0.0]})"), ""},
      {binary(R"("OUTER")", along_t(2, "[-0.0,1]"), along_t(2, R"([[0.0],0.0])")),
       aligned("OUTER", 2, row("-0.0", true, true) + "," + row("1", true, false) + "," + row("[0.0]", false, true),
               R"({"t":[-0.0,1,[0.0]]})"),
       ""},
      {binary(R"("LEFT")", along_t(1, "[-0.0]"), along_t(1, "[0.0]")),
       aligned("LEFT", 1, row("-0.0", true, true), R"({"t":[-0.0]})"), ""},
      {binary(R"("RIGHT")", along_t(1, "[0.0]"), along_t(1, "[-0.0]")),
       aligned("RIGHT", 1, row("-0.0", true, true), R"({"t":[-0.0]})"), ""},
      {binary(R"("INNER")", along_t(1, "[1]"), along_t(1, "[1]"), R"(,"missing_policy":"CONDITIONAL_FALLBACK")"), "",
       missing("value_operation")},
      {binary(R"("INNER")", along_t(1, "[1]"), along_t(1, "[1]"), R"(,"value_operation":1)"), "",
       missing("missing_policy")},
      {binary(R"("INNER")", along_t(1, "[1]"), along_t(1, "[1]"), R"(,"missing_policy":"ignore","value_operation":1)"),
       "",
       invalid_json("unknown variant `ignore`, expected one of `PROPAGATE`, `IGNORE`, `FILL`, `DROP`, "
                    "`CONDITIONAL_FALLBACK`")},
      {binary(R"("INNER")", along_t(1, "[1]"), along_t(1, "[1]"),
              R"(,"missing_policy":"CONDITIONAL_FALLBACK","value_operation":{"op":"Add"})"),
       aligned("INNER", 1, row("1", true, true), R"({"t":[1]})", fallback, "CONDITIONAL_FALLBACK"), ""},
      {binary(R"("INNER")", along_t(1, "[1]"), along_t(1, "[1]"), R"(,"missing_policy":"DROP","value_operation":null)"),
       aligned("INNER", 1, row("1", true, true), R"({"t":[1]})", "null", "DROP"), ""},
  };
  for (const KernelCase& c : cases) expect_labeled(c);
}

TEST(LabeledData, BinaryMappingFollowsTheLeftDimensionOrder) {
  // Both operands share this prefix, which stops right after "coordinates": so that each can add
  // its own labels. The order "t" before "s" is deliberate: it differs from the alphabetical
  // order, so the test can tell the two apart.
  const std::string dims = R"("dimensions":[["t",2],["s",1]],"coordinates":)";
  const std::string request = binary(R"("OUTER")", dims + R"({"t":["a","b"],"s":[0]})", dims + R"({"t":["b","c"],"s":[0]})");
  // The mapping and dimension_semantics list "t" before "s", as the left operand declares them,
  // while the keys of coordinate_semantics come out sorted, "s" first. For "t", [a,b] against
  // [b,c] gives a on the left only, b on both sides and c on the right only; the row for "s"
  // follows after all of these.
  const std::string result =
      R"({"alignment_semantics":{"kind":"OUTER","mapping":[)" + row(R"("a")", true, false) + "," +
      row(R"("b")", true, true) + "," + row(R"("c")", false, true) +
      R"(,{"dimension":"s","left_present":true,"output_label":0,"right_present":true}]},)"
      R"("coordinate_semantics":{"s":[0],"t":["a","b","c"]},)"
      R"("dimension_semantics":[{"length":2,"name":"t"},{"length":1,"name":"s"}],)" +
      kEvidence + R"(,"missingness_semantics":"PROPAGATE","status":"FULL_RECONSTRUCTION","value_semantics":{"op":"Add"}})";
  expect_labeled({request, result, ""});
}

// The rules of the label-based kinds read literally: key sets and presence
// alike by JSON value equality against every label.
struct ReferenceRow {
  // The label keeps the spelling of the side it was taken from, which matters when equal labels
  // are written differently, such as 0.0 and -0.0.
  quorlin::json::Value label;
  bool left_present;
  bool right_present;
};

// Works in two steps: pick the output labels for the kind, then find each one's presence by
// scanning both full lists. EXACT_LABELS simply copies the left list, so the caller must first
// have established that the lists are equal. The scans are quadratic, which is fine for lists of
// at most five labels and keeps the reference plain enough to check by eye.
std::vector<ReferenceRow> reference_alignment(const std::string& kind, const quorlin::json::Array& left_labels,
                                              const quorlin::json::Array& right_labels) {
  using quorlin::json::Value;
  // Relies on the equality of JSON values, not on their text, so 0.0 matches -0.0, also inside
  // arrays and objects, while 1 and 1.0 stay apart. Comparing compact text here would break the
  // agreement on zeros.
  auto has_equal = [](const quorlin::json::Array& labels, const Value& label) {
    for (const Value& other : labels) {
      if (other == label) return true;
    }
    return false;
  };
  std::vector<Value> output;
  if (kind == "EXACT_LABELS" || kind == "LEFT" || kind == "OUTER") output.assign(left_labels.begin(), left_labels.end());
  if (kind == "RIGHT") output.assign(right_labels.begin(), right_labels.end());
  if (kind == "INNER") {
    for (const Value& label : left_labels) {
      if (has_equal(right_labels, label)) output.push_back(label);
    }
  }
  if (kind == "OUTER") {
    // Right labels are tested against the left list and not against the output built so far, so a
    // label repeated on the right alone is repeated in the answer: [1] with [4,4] gives 1, 4, 4.
    for (const Value& label : right_labels) {
      if (!has_equal(left_labels, label)) output.push_back(label);
    }
  }
  std::vector<ReferenceRow> rows;
  for (const Value& label : output) rows.push_back({label, has_equal(left_labels, label), has_equal(right_labels, label)});
  return rows;
}

TEST(LabeledData, BinaryLabelKindsAgreeWithTheLiteralRules) {
  using quorlin::json::Value;
  // Few distinct labels, so lists share and repeat them: integers, doubles
  // of the same magnitude, both zeros, strings, and small arrays and objects
  // holding zeros.
  const std::vector<std::string> pool = {"0",     "1",   "-1",   "0.0",        "-0.0",          "1.0",  "1.5",
                                         "\"1\"", "\"a\"", "null", "[0.0]", "[-0.0]", R"({"k":-0.0})", R"({"k":0.0})"};
  // POSITIONAL is left out because it pairs indexes and does not compare labels, so the reference
  // has no rule for it.
  const std::vector<std::string> kinds = {"EXACT_LABELS", "INNER", "OUTER", "LEFT", "RIGHT"};
  // A fixed seed makes the 300 trials the same on each run, and taking remainders directly avoids
  // the standard distributions, whose results differ between libraries. Changing the pool, the
  // kinds or the order of the draws changes the trials that follow.
  std::mt19937 random(54);
  auto labels = [&](std::size_t count) {
    std::string text = "[";
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) text += ",";
      text += pool[random() % pool.size()];
    }
    return text + "]";
  };
  for (int trial = 0; trial < 300; ++trial) {
    const std::string kind = kinds[random() % kinds.size()];
    // Zero is a possible count, so empty label lists are tried too. The length sent for "t" is
    // derived from this count, or from the parsed list on the right, which keeps the operands
    // clear of the length-mismatch refusal.
    const std::size_t left_count = random() % 6;
    std::string left_text = labels(left_count);
    // Exact labels mostly meet an equal list, so the resolved road is taken.
    std::string right_text = kind == "EXACT_LABELS" && random() % 4 != 0 ? left_text : labels(random() % 6);
    // The reference works on values parsed from the very text that goes into the request, so both
    // sides start from the same spellings.
    const Value left_labels = quorlin::json::parse(left_text);
    const Value right_labels = quorlin::json::parse(right_text);
    const std::string request =
        kernel_request("C", "LABELED_DATA",
                       binary("\"" + kind + "\"", along_t(static_cast<int>(left_count), left_text),
                              along_t(static_cast<int>(right_labels.as_array().size()), right_text)));
    const auto outcome = run_kernel(request.c_str());
    // A fatal assertion, because the lines below parse the response and would have nothing to read
    // after a refusal. The request is printed with the failure so that the trial can be replayed
    // by itself.
    ASSERT_EQ(outcome.error, "") << request;
    const Value response = quorlin::json::parse(outcome.response);
    ASSERT_NE(response.get("result"), nullptr) << request;
    const Value& result = *response.get("result");
    // Compared as values, as the kernel is expected to do: [0.0] against [-0.0] is not a mismatch
    // and goes on to the reference. Lists drawn separately may still be equal, for example when
    // both are empty, so the branch depends on the labels and not on how they were drawn.
    if (kind == "EXACT_LABELS" && !(left_labels == right_labels)) {
      EXPECT_EQ(quorlin::json::to_compact(result), R"({"code":"EXACT_LABEL_MISMATCH","dimension":"t","status":"UNRESOLVED"})")
          << request;
      continue;
    }
    std::string mapping;
    std::string coordinates;
    for (const ReferenceRow& expected : reference_alignment(kind, left_labels.as_array(), right_labels.as_array())) {
      // An empty string marks the first row. This is sound because a row and the compact text of a
      // label both have at least one character.
      if (!mapping.empty()) mapping += ",";
      if (!coordinates.empty()) coordinates += ",";
      mapping += row(quorlin::json::to_compact(expected.label), expected.left_present, expected.right_present);
      coordinates += quorlin::json::to_compact(expected.label);
    }
    EXPECT_EQ(quorlin::json::to_compact(result),
              aligned(kind, static_cast<int>(left_count), mapping, R"({"t":[)" + coordinates + "]}"))
        << request;
  }
}

// A positional length is checked against nothing without labels, so the
// rows it asks for are paid for before the first is built.
TEST(LabeledData, BinaryRefusesAlignmentsPastTheResultBudget) {
  // This local string hides the function of the same name, so refused(...) cannot be called inside
  // this test.
  const std::string refused = budget_refusal("labeled-data alignment");
  // The length is passed as text because along_t takes an int, which cannot hold
  // 18446744073709551615. Both operands get the same dimensions; otherwise the kernel would answer
  // with a length mismatch and not reach the budget.
  const auto positional = [](const std::string& length) {
    const std::string dims = R"("dimensions":[{"name":"t","length":)" + length + "}]";
    return kernel_request("C", "LABELED_DATA", binary(R"("POSITIONAL")", dims, dims));
  };
  // The second value is the largest length that reads, 2^64 - 1. It must meet the same refusal as
  // a million rows, with no partial response.
  for (const std::string length : {"1000000", "18446744073709551615"}) {
    const auto outcome = run_kernel(positional(length).c_str());
    EXPECT_EQ(outcome.response, "") << length;
    EXPECT_EQ(outcome.error, refused) << length;
  }
  const auto thousand = run_kernel(positional("1000").c_str());
  ASSERT_EQ(thousand.error, "");
  // Copies the mapping out, because the parsed document is a temporary that is destroyed at the
  // end of this statement; a reference would be left dangling. A thousand rows fit the budget, and
  // the last of them is position 999, since counting starts at 0.
  const quorlin::json::Value mapping =
      *quorlin::json::parse(thousand.response).get("result")->get("alignment_semantics")->get("mapping");
  ASSERT_EQ(mapping.as_array().size(), 1000u);
  EXPECT_EQ(quorlin::json::to_compact(mapping.as_array().back()), position(999));

  // Aligned labels count too: 50,000 integer labels a side, in a request
  // under 1 MB, ask for more rows than the budget pays for.
  std::string labels = "[";
  // The numbers 0 to 49999 take 238,890 digits and 49,999 commas, so each list is about 289 KB and
  // the two together about 578 KB. Equal lists under OUTER give 50,000 rows, so the refusal comes
  // from the size of the answer, not of the request.
  for (int i = 0; i < 50000; ++i) labels += (i > 0 ? "," : "") + std::to_string(i);
  labels += "]";
  const auto outer = run_kernel(
      kernel_request("C", "LABELED_DATA", binary(R"("OUTER")", along_t(50000, labels), along_t(50000, labels))).c_str());
  EXPECT_EQ(outer.error, refused);
}

TEST(LabeledData, RefusesAnAnswerNestedTooDeep) {
  // The fallback's "then" stands four levels below the result.
  auto nested = [](int depth) {
    // Starts from a plain number, so the nesting added equals the depth asked for. The operands
    // have no dimensions, which leaves the mapping empty and makes the operation the deepest part
    // of the answer.
    std::string value = "1";
    for (int i = 0; i < depth; ++i) value = "[" + value + "]";
    return binary(R"("INNER")", "", "", R"(,"missing_policy":"CONDITIONAL_FALLBACK","value_operation":)" + value);
  };
  // The result object, value_semantics, the cases list and the case itself are the four levels, so
  // 122 arrays reach 4 + 122 = 126, the deepest answer allowed. One more array makes 127 and is
  // refused. If the fallback form gains or loses a level, both numbers here must move with it.
  const auto deepest = run_kernel(kernel_request("C", "LABELED_DATA", nested(122)).c_str());
  EXPECT_EQ(deepest.error, "");
  EXPECT_NE(deepest.response, "");
  expect_labeled({nested(123), "", refused("labeled-data result nests deeper than 126 levels")});
}

// ---------------------------------------------------------------------------
// REDUCTION

std::string reduction(const std::string& dimensions, const std::string& more,
                      const std::string& input_members = R"("dimensions":[["t",2],["s",1]],"coordinates":{"u":[1]})") {
  // Empty dimensions text leaves the member out, while "[]" asks for a reduction over no
  // dimension, which resolves. The default operand declares "t" and "s" and has labels for an
  // undeclared "u", so cases can show that having coordinates does not make a name a dimension.
  return R"("action":"REDUCTION","input":)" + left(input_members) +
         (dimensions.empty() ? "" : R"(,"dimensions":)" + dimensions) + more;
}

std::string reduced(const std::string& dimensions, const std::string& dtype, const std::string& keepdims,
                    const std::string& policy, const std::string& op, bool skip_missing) {
  // The dimensions are written twice and, like dtype, keepdims and op, are pasted in as JSON text,
  // so string values need their quotes. The policy is a bare name and is quoted here.
  return "{" + kEvidence + R"(,"reduction_semantics":{"dimensions":)" + dimensions + R"(,"dtype":)" + dtype +
         R"(,"keepdims":)" + keepdims + R"(,"missing_policy":")" + policy +
         R"("},"status":"FULL_RECONSTRUCTION","value_semantics":{"dimensions":)" + dimensions +
         R"(,"input":"x","op":)" + op + R"(,"skip_missing":)" + (skip_missing ? "true" : "false") + "}}";
}

TEST(LabeledData, ReducesOverDeclaredDimensions) {
  const std::string unknown = R"({"code":"UNKNOWN_REDUCTION_DIMENSION","status":"UNRESOLVED"})";
  const std::string sum = R"(,"missing_policy":"PROPAGATE","reduction":"Sum")";
  // Requested dimensions are returned as sent, in their order and with repeats: ["s","t","s"] is
  // neither sorted nor reduced to two. One undeclared name is enough for the unresolved answer,
  // even next to a declared one. Absent dtype and keepdims become null and false, but an explicit
  // null keepdims stays null. The reduction itself is passed through unread, so a string, an
  // object and null are all accepted.
  const std::vector<KernelCase> cases = {
      {reduction("", ""), "", missing("dimensions")},
      {reduction("[1]", ""), "", invalid_json("invalid type: integer `1`, expected a string")},
      {reduction(R"("t")", ""), "", invalid_json(R"(invalid type: string "t", expected a sequence)")},
      {reduction("[]", sum), reduced("[]", "null", "false", "PROPAGATE", R"("Sum")", false), ""},
      {reduction(R"(["s","t","s"])", sum), reduced(R"(["s","t","s"])", "null", "false", "PROPAGATE", R"("Sum")", false),
       ""},
      // Unknown names, a coordinates key among them, are answered before the
      // policy is read.
      {reduction(R"(["t","x"])", ""), unknown, ""},
      {reduction(R"(["u"])", ""), unknown, ""},
      {reduction(R"(["t"])", "", ""), unknown, ""},
      {reduction(R"(["t"])", ""), "", missing("missing_policy")},
      {reduction(R"(["t"])", R"(,"missing_policy":"DROP")"), "", missing("reduction")},
      {reduction(R"(["t"])", R"(,"missing_policy":"DROP","reduction":{"op":"Mean"},"dtype":"float32","keepdims":true)"),
       reduced(R"(["t"])", R"("float32")", "true", "DROP", R"({"op":"Mean"})", false), ""},
      {reduction(R"(["t"])", R"(,"missing_policy":"DROP","reduction":null,"dtype":null,"keepdims":null)"),
       reduced(R"(["t"])", "null", "null", "DROP", "null", false), ""},
  };
  for (const KernelCase& c : cases) expect_labeled(c);
  // IGNORE is the one policy that sets skip_missing. DROP and FILL leave it false, and the policy
  // name in reduction_semantics is what tells them apart from PROPAGATE.
  const std::vector<std::pair<std::string, bool>> policies = {
      {"PROPAGATE", false}, {"IGNORE", true}, {"FILL", false}, {"DROP", false}, {"CONDITIONAL_FALLBACK", false}};
  for (const auto& [policy, skips] : policies) {
    expect_labeled({reduction(R"(["t"])", R"(,"missing_policy":")" + policy + R"(","reduction":"Sum")"),
                    reduced(R"(["t"])", "null", "false", policy, R"("Sum")", skips), ""});
  }
}

}  // namespace
