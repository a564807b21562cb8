// Handles given where another kind is expected: every export answers as it
// does for NULL, and the handle passed by mistake is left untouched.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "harness.h"
#include "quorlin.h"

namespace {

// Checks that exports of the C interface tell one kind of handle from another at run time. The
// fixture builds one handle of each kind and records texts that describe them. The table returned
// by misuse_cases holds, for each handle argument it covers, a call that puts an untyped pointer
// there and the answer expected. The first test runs each row with the other four kinds and then
// with NULL, turning what comes back into a string through text_answer or handle_answer and
// comparing the recorded texts after each wrong handle. The second test uses the same fixture
// properly, so that refusing everything would not pass.
constexpr const char* kSum =
    R"({"op":"Add","args":[{"op":"FreeVariable","name":"x"},{"op":"FreeVariable","name":"y"}]})";

// Used both to pick a fixture handle and to mark which kind a table row must not be given. A new
// kind needs a case in kind_name and in handle(), and a place in the list the first test loops
// over.
enum class Kind { context, formula, result, semantic_object, function };

const char* kind_name(Kind kind) {
  switch (kind) {
    case Kind::context: return "context";
    case Kind::formula: return "formula";
    case Kind::result: return "result";
    case Kind::semantic_object: return "semantic object";
    case Kind::function: return "function";
  }
  // Reached only by a value outside the enumerators. The switch has no default, so a compiler can
  // warn when a new kind is not covered.
  return "";
}

using quorlin::testing::take;

// What the caller sees: "text <returned text>", "handle" for a returned handle
// (released here), or "NULL" followed by the text the call stored, if any.
std::string after_call(QZ_Context* context, bool returned, const std::string& text = "") {
  // A returned value wins: the context is then not read, so a text stored by a call that also
  // succeeded would go unnoticed here.
  if (returned) return text;
  std::string stored = take(qz_context_last_error(context));
  return stored.empty() ? "NULL" : "NULL, stored " + stored;
}

std::string text_answer(QZ_Context* context, char* text) {
  // Must be noted before take releases the string. With a null pointer the argument built below is
  // "text <NULL>", which after_call drops in favour of its "NULL" form.
  bool returned = text != nullptr;
  return after_call(context, returned, "text " + take(text));
}

// The free function is passed in and has to match Handle, which the shared template parameter
// enforces at compile time.
template <class Handle>
std::string handle_answer(QZ_Context* context, Handle* handle, void (*free)(Handle*)) {
  bool returned = handle != nullptr;
  // Runs for a null handle as well, so each free function passed here has to accept NULL. The
  // table has rows that check just that.
  free(handle);
  return after_call(context, returned, "handle");
}

// One of each kind of handle, made the ordinary way, with the texts that show
// they are unchanged after being passed where they do not belong.
class HandleKinds : public ::testing::Test {
 protected:
  // The order matters: the result is made from the formula, and the semantic object and function
  // are taken from the result.
  void SetUp() override {
    context_ = qz_context_create();
    // The unfinished JSON leaves an error text in context_, giving this handle a content that a
    // wrong call could disturb. The parse yields no formula, so the free gets NULL.
    qz_formula_free(qz_formula_from_json(context_, "{"));
    // A NULL context is used from here on, so that these calls leave the error text in context_
    // alone.
    formula_ = qz_formula_from_json(nullptr, kSum);
    result_ = qz_verify_pair(nullptr, formula_, formula_);
    object_ = qz_result_theory(result_);
    function_ = qz_result_theory_function(result_);
    // A failure here leaves SetUp at once and GoogleTest skips the test body, but TearDown still
    // runs on whatever was made.
    ASSERT_TRUE(formula_ && result_ && object_ && function_);
    snapshot_ = snapshot();
  }

  // Releases in the reverse order of creation. Handles not made after a failed SetUp are still
  // null here.
  void TearDown() override {
    qz_function_free(function_);
    qz_semantic_object_free(object_);
    qz_result_free(result_);
    qz_formula_free(formula_);
    qz_context_free(context_);
  }

  // Drops the static type on purpose: as void* a handle can be passed to any export through as<>,
  // which the typed C signatures would otherwise reject.
  void* handle(Kind kind) const {
    switch (kind) {
      case Kind::context: return context_;
      case Kind::formula: return formula_;
      case Kind::result: return result_;
      case Kind::semantic_object: return object_;
      case Kind::function: return function_;
    }
    return nullptr;
  }

  // Describes all five handles as text, so that two snapshots can be compared with ==. It must not
  // alter any of them, as it runs after each wrong call and is measured against the one from
  // SetUp.
  std::vector<std::string> snapshot() const {
    // The formula is observed indirectly: verifying it against itself again must give the same
    // JSON as before. The NULL context keeps this call from touching context_.
    QZ_Result* again = qz_verify_pair(nullptr, formula_, formula_);
    std::vector<std::string> texts = {take(qz_context_last_error(context_)), take(qz_result_to_json(again)),
                                      std::to_string(qz_result_status(result_)), take(qz_result_to_json(result_)),
                                      take(qz_semantic_object_to_json(object_)), take(qz_function_to_json(function_))};
    qz_result_free(again);
    return texts;
  }

  // Null from the start, so that TearDown can run after a SetUp that stopped early.
  QZ_Context* context_ = nullptr;
  QZ_Formula* formula_ = nullptr;
  QZ_Result* result_ = nullptr;
  QZ_SemanticObject* object_ = nullptr;
  QZ_Function* function_ = nullptr;
  std::vector<std::string> snapshot_;
};

// An export called with `wrong` in the place of one handle argument, with a
// fresh context of its own for whatever it stores.
using Call = std::function<std::string(void* wrong, QZ_Context* context)>;

// One row per handle argument, so an export with two of them, such as qz_verify_pair, has two
// rows. The kind in `expected` is the one the test leaves out.
struct MisuseCase {
  const char* name;
  Kind expected;
  Call call;
  const char* answer;  // also the answer for NULL
};

// The cast checks nothing and keeps the address, with NULL staying NULL. Telling the kinds apart
// is left wholly to the export being called.
template <class Handle>
Handle* as(void* wrong) {
  return static_cast<Handle*>(wrong);
}

// Built once, on the first call. Exports that return nothing are written with a comma operator
// that yields "none", so their answer cannot fail and only the snapshot shows whether they did
// harm.
const std::vector<MisuseCase>& misuse_cases() {
  static const std::vector<MisuseCase> cases = {
      {"qz_context_last_error", Kind::context,
       [](void* w, QZ_Context* c) { return text_answer(c, qz_context_last_error(as<QZ_Context>(w))); }, "NULL"},
      {"qz_context_free", Kind::context,
       [](void* w, QZ_Context*) { return qz_context_free(as<QZ_Context>(w)), std::string("none"); }, "none"},
      // A pointer of another kind given as the context: the call runs as with
      // a NULL context and stores nothing into it.
      {"qz_formula_from_json (context)", Kind::context,
       [](void* w, QZ_Context* c) { return text_answer(c, (qz_formula_from_json(as<QZ_Context>(w), "{"), nullptr)); },
       "NULL"},
      {"qz_kernel_execute_json (context)", Kind::context,
       [](void* w, QZ_Context* c) { return text_answer(c, qz_kernel_execute_json(as<QZ_Context>(w), "{")); },
       "NULL"},
      {"qz_function_from_json (context)", Kind::context,
       [](void* w, QZ_Context* c) {
         // The JSON text is NULL too, so no function is expected. What the row shows is that
         // nothing reaches the fresh context `c`.
         return handle_answer(c, qz_function_from_json(as<QZ_Context>(w), nullptr), qz_function_free);
       },
       "NULL"},
      {"qz_formula_free", Kind::formula,
       [](void* w, QZ_Context*) { return qz_formula_free(as<QZ_Formula>(w)), std::string("none"); }, "none"},
      {"qz_verify", Kind::formula,
       [](void* w, QZ_Context* c) { return handle_answer(c, qz_verify(c, as<QZ_Formula>(w)), qz_result_free); },
       "NULL"},
      {"qz_verify_pair (theory)", Kind::formula,
       [](void* w, QZ_Context* c) {
         // The other side is a valid formula, leaving `w` as the only argument out of place.
         QZ_Formula* formula = qz_formula_from_json(c, kSum);
         std::string out = handle_answer(c, qz_verify_pair(c, as<QZ_Formula>(w), formula), qz_result_free);
         qz_formula_free(formula);
         return out;
       },
       "NULL"},
      {"qz_verify_pair (implementation)", Kind::formula,
       [](void* w, QZ_Context* c) {
         // Mirrors the row above with the wrong handle second, since each argument has to be
         // checked by itself.
         QZ_Formula* formula = qz_formula_from_json(c, kSum);
         std::string out = handle_answer(c, qz_verify_pair(c, formula, as<QZ_Formula>(w)), qz_result_free);
         qz_formula_free(formula);
         return out;
       },
       "NULL"},
      {"qz_result_status", Kind::result,
       [](void* w, QZ_Context*) { return std::to_string(qz_result_status(as<QZ_Result>(w))); }, "100"},
      {"qz_result_to_json", Kind::result,
       [](void* w, QZ_Context* c) { return text_answer(c, qz_result_to_json(as<QZ_Result>(w))); }, "NULL"},
      {"qz_result_assumptions_json", Kind::result,
       [](void* w, QZ_Context* c) { return text_answer(c, qz_result_assumptions_json(as<QZ_Result>(w))); }, "NULL"},
      {"qz_result_diagnostics_json", Kind::result,
       [](void* w, QZ_Context* c) { return text_answer(c, qz_result_diagnostics_json(as<QZ_Result>(w))); }, "NULL"},
      {"qz_result_evidence_json", Kind::result,
       [](void* w, QZ_Context* c) { return text_answer(c, qz_result_evidence_json(as<QZ_Result>(w))); }, "NULL"},
      {"qz_result_error_json", Kind::result,
       [](void* w, QZ_Context* c) { return text_answer(c, qz_result_error_json(as<QZ_Result>(w))); }, "NULL"},
      {"qz_result_range_json", Kind::result,
       [](void* w, QZ_Context* c) { return text_answer(c, qz_result_range_json(as<QZ_Result>(w))); }, "NULL"},
      {"qz_result_to_tex", Kind::result,
       [](void* w, QZ_Context* c) { return text_answer(c, qz_result_to_tex(as<QZ_Result>(w))); }, "NULL"},
      {"qz_result_theory", Kind::result,
       [](void* w, QZ_Context* c) {
         return handle_answer(c, qz_result_theory(as<QZ_Result>(w)), qz_semantic_object_free);
       },
       "NULL"},
      {"qz_result_implementation", Kind::result,
       [](void* w, QZ_Context* c) {
         return handle_answer(c, qz_result_implementation(as<QZ_Result>(w)), qz_semantic_object_free);
       },
       "NULL"},
      {"qz_result_theory_function", Kind::result,
       [](void* w, QZ_Context* c) {
         return handle_answer(c, qz_result_theory_function(as<QZ_Result>(w)), qz_function_free);
       },
       "NULL"},
      {"qz_result_implementation_function", Kind::result,
       [](void* w, QZ_Context* c) {
         return handle_answer(c, qz_result_implementation_function(as<QZ_Result>(w)), qz_function_free);
       },
       "NULL"},
      {"qz_result_error_function", Kind::result,
       [](void* w, QZ_Context* c) {
         return handle_answer(c, qz_result_error_function(as<QZ_Result>(w)), qz_function_free);
       },
       "NULL"},
      {"qz_result_range_lower_function", Kind::result,
       [](void* w, QZ_Context* c) {
         return handle_answer(c, qz_result_range_lower_function(as<QZ_Result>(w)), qz_function_free);
       },
       "NULL"},
      {"qz_result_range_upper_function", Kind::result,
       [](void* w, QZ_Context* c) {
         return handle_answer(c, qz_result_range_upper_function(as<QZ_Result>(w)), qz_function_free);
       },
       "NULL"},
      {"qz_result_to_audit_bundle_json", Kind::result,
       [](void* w, QZ_Context* c) {
         // Takes a context besides the result, so the refusal is stored there: after_call finds no
         // text returned, reads INVALID_ARGUMENT and gives "NULL, stored INVALID_ARGUMENT".
         return text_answer(c, qz_result_to_audit_bundle_json(c, as<QZ_Result>(w), nullptr, nullptr, nullptr));
       },
       "NULL, stored INVALID_ARGUMENT"},
      {"qz_result_with_caller_parts", Kind::result,
       [](void* w, QZ_Context* c) {
         // The stored text has the QZ_STATUS_ prefix here and not in the audit bundle row. The
         // comparison is exact, so the two cannot be swapped.
         return handle_answer(c, qz_result_with_caller_parts(c, as<QZ_Result>(w), "{}"), qz_result_free);
       },
       "NULL, stored QZ_STATUS_INVALID_ARGUMENT"},
      {"qz_result_free", Kind::result,
       [](void* w, QZ_Context*) { return qz_result_free(as<QZ_Result>(w)), std::string("none"); }, "none"},
      {"qz_semantic_object_to_json", Kind::semantic_object,
       [](void* w, QZ_Context* c) { return text_answer(c, qz_semantic_object_to_json(as<QZ_SemanticObject>(w))); },
       "NULL"},
      {"qz_semantic_object_to_tex", Kind::semantic_object,
       [](void* w, QZ_Context* c) { return text_answer(c, qz_semantic_object_to_tex(as<QZ_SemanticObject>(w))); },
       "NULL"},
      {"qz_semantic_object_free", Kind::semantic_object,
       [](void* w, QZ_Context*) { return qz_semantic_object_free(as<QZ_SemanticObject>(w)), std::string("none"); },
       "none"},
      {"qz_function_evaluate_json", Kind::function,
       [](void* w, QZ_Context* c) { return text_answer(c, qz_function_evaluate_json(c, as<QZ_Function>(w), "{}")); },
       "NULL, stored INVALID_ARGUMENT"},
      {"qz_function_substitute_json", Kind::function,
       [](void* w, QZ_Context* c) {
         return handle_answer(c, qz_function_substitute_json(c, as<QZ_Function>(w), "{}"), qz_function_free);
       },
       "NULL, stored INVALID_ARGUMENT"},
      {"qz_function_inspect_json", Kind::function,
       [](void* w, QZ_Context* c) { return text_answer(c, qz_function_inspect_json(as<QZ_Function>(w))); }, "NULL"},
      {"qz_function_to_json", Kind::function,
       [](void* w, QZ_Context* c) { return text_answer(c, qz_function_to_json(as<QZ_Function>(w))); }, "NULL"},
      {"qz_function_to_tex", Kind::function,
       [](void* w, QZ_Context* c) { return text_answer(c, qz_function_to_tex(as<QZ_Function>(w))); }, "NULL"},
      {"qz_function_free", Kind::function,
       [](void* w, QZ_Context*) { return qz_function_free(as<QZ_Function>(w)), std::string("none"); }, "none"},
  };
  return cases;
}

// For example, qz_result_status is given the context, formula, semantic object and function in
// turn, then NULL, and must answer "100" all five times.
TEST_F(HandleKinds, EveryExportAnswersAHandleOfAnotherKindAsItAnswersNull) {
  for (const MisuseCase& c : misuse_cases()) {
    for (Kind given : {Kind::context, Kind::formula, Kind::result, Kind::semantic_object, Kind::function}) {
      // The right kind would be accepted, and in the rows for free functions it would release a
      // fixture handle that later rows and TearDown still use.
      if (given == c.expected) continue;
      SCOPED_TRACE(std::string(c.name) + " given a " + kind_name(given));
      // Made anew for each call, so that a stored text can only come from that call.
      QZ_Context* own = qz_context_create();
      EXPECT_EQ(c.call(handle(given), own), c.answer);
      // Compares all the handles and not just the one passed. As an EXPECT it lets the remaining
      // rows run after a failure.
      EXPECT_EQ(snapshot(), snapshot_) << "the handle passed by mistake changed";
      qz_context_free(own);
    }
    SCOPED_TRACE(std::string(c.name) + " given NULL");
    QZ_Context* own = qz_context_create();
    EXPECT_EQ(c.call(nullptr, own), c.answer);
    qz_context_free(own);
  }
}

TEST_F(HandleKinds, HandlesOfTheRightKindStillWork) {
  QZ_Context* own = qz_context_create();
  // The formula was verified against itself, giving 1, which differs from the 100 answered for
  // NULL.
  EXPECT_EQ(std::to_string(qz_result_status(result_)), "1");
  // The function comes from kSum, so x = 1 and y = 2 give 3.0, to which text_answer adds "text ".
  EXPECT_EQ(text_answer(own, qz_function_evaluate_json(own, function_, R"({"x":1,"y":2})")), "text 3.0");
  EXPECT_EQ(text_answer(own, qz_semantic_object_to_tex(object_)), "text x+y");
  // The text left by the unfinished JSON in SetUp, showing that context_ really held an error for
  // the snapshots to compare.
  EXPECT_EQ(take(qz_context_last_error(context_)), "QZ_STATUS_INVALID_JSON");
  qz_context_free(own);
}

}  // namespace
