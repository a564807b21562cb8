// Function objects through the C interface: reading and writing records,
// free variables, substitution, inspection, and numeric evaluation with its
// failure texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "digest/digest.h"
#include "error/error.h"
#include "function/evaluate.h"
#include "function/function.h"
#include "api/formula.h"
#include "harness.h"
#include "kernel_harness.h"
#include "json/text.h"
#include "quorlin.h"

namespace {

using quorlin::testing::Context;
using quorlin::testing::Function;
using quorlin::testing::last_error;
using quorlin::testing::refused;
using quorlin::testing::take;

// The context argument is null, so a failure shows only as an empty handle. Tests that check the
// stored error text create a Context and call the C function directly instead. The returned
// Function owns the handle and can be reassigned, as the depth tests do.
Function from_ir(const std::string& expression, const char* metadata = nullptr) {
  return Function(qz_function_from_ir_json(nullptr, expression.c_str(), metadata));
}

// The member `name` of the function's record, as compact text.
std::string record_member(const QZ_Function* function, const char* name) {
  // The parsed record is a local and `member` points into it, so the compact text has to be
  // produced before returning. A member that is present but null comes back as "null", which keeps
  // it distinct from "<absent>".
  quorlin::json::Value record = quorlin::json::parse(take(qz_function_to_json(function)));
  const quorlin::json::Value* member = record.get(name);
  return member ? quorlin::json::to_compact(*member) : "<absent>";
}

// IR text builders, so tables show the shape of each expression at a glance.
std::string var(const std::string& name) { return R"({"op":"FreeVariable","name":")" + name + R"("})"; }
// The value is pasted in as raw JSON, so a string constant must bring its own quotes:
// constant("\"pi\"") gives {"op":"Constant","value":"pi"}, while constant("null") gives a null
// value.
std::string constant(const std::string& value) { return R"({"op":"Constant","value":)" + value + "}"; }
// Operands are pasted verbatim, so a bare number, an array or another built node all work:
// call("Abs", "-0.0") gives {"op":"Abs","args":[-0.0]}. Each such node adds two nesting levels,
// the object and its "args" array, which the depth tests count on.
std::string call(const std::string& op, const std::string& operand) {
  return R"({"op":")" + op + R"(","args":[)" + operand + "]}";
}
std::string call(const std::string& op, const std::string& left, const std::string& right) {
  return R"({"op":")" + op + R"(","args":[)" + left + "," + right + "]}";
}
// The comparison word goes in quoted but unchecked, so tables can also pass words the evaluator
// does not know, such as "equal" or "Bogus".
std::string compare(const std::string& comparison, const std::string& left, const std::string& right) {
  return R"({"op":"Compare","comparison":")" + comparison + R"(","args":[)" + left + "," + right + "]}";
}
// The condition is pasted as given, so callers can pass either a bare condition or one wrapped as
// {"expression":...}; the evaluation tests use both forms.
std::string if_then_else(const std::string& condition, const std::string& then_branch,
                         const std::string& else_branch) {
  return R"({"op":"IfThenElse","condition":)" + condition + R"(,"then":)" + then_branch + R"(,"else":)" +
         else_branch + "}";
}

// ---------------------------------------------------------------------------
// Building functions and their records.

TEST(FunctionRecord, FromExpressionOfOneVariableIsWrittenExactly) {
  Function function = from_ir(var("x"));
  ASSERT_TRUE(function);
  // The record's own members come out in a fixed order, while keys inside the expression are
  // sorted: var() writes "op" before "name", and the text read back has "name" first.
  EXPECT_EQ(take(qz_function_to_json(function.get())),
            R"({"schema_version":"1.0","variables":["x"],"parameters":{},)"
            R"("expression":{"name":"x","op":"FreeVariable"},)"
            R"("function_type":{"domain":"UNKNOWN","codomain":"UNKNOWN","input_shape":null,"output_shape":null,"units":[]},)"
            R"("dtype":null,"shape":null,"units":[],"assumptions":[],"evidence":[],"provenance":null})");
  EXPECT_EQ(take(qz_function_to_tex(function.get())), "x");
}

TEST(FunctionRecord, FreeVariablesFollowBindersAndByteOrder) {
  struct Case {
    std::string expression;
    const char* variables;
  };
  // The sum binds k through "bound_index", and n occurs only in the upper bound of its index
  // domain. The sum alone therefore leaves just n free; a k placed beside it, outside the binder,
  // is free again and the list becomes ["k","n"].
  const std::string sum_over_k =
      R"({"op":"FiniteSum","bound_index":"k","index_domain":{"lower":0,"upper_exclusive":)" + var("n") +
      R"(},"body":)" + var("k") + "}";
  // Each row pairs an expression with the exact "variables" text, so order and duplicates are
  // tested along with membership. In the byte order row "B" is 0x42, "b" is 0x62, "x10" precedes
  // "x2" because '1' is below '2', and the accented letter starts with byte 0xC3, above all of
  // ASCII.
  const Case cases[] = {
      {call("Add", var("y"), call("Multiply", constant("2"), var("x"))), R"(["x","y"])"},
      {call("Add", var("x"), var("x")), R"(["x"])"},
      // Byte order of UTF-8: upper case before lower case, "x10" before "x2",
      // non-ASCII last.
      {R"([)" + var("x2") + "," + var("\xc3\xa9") + "," + var("b") + "," + var("x10") + "," + var("B") + "]",
       "[\"B\",\"b\",\"x10\",\"x2\",\"\xc3\xa9\"]"},
      {sum_over_k, R"(["n"])"},
      {call("Add", sum_over_k, var("k")), R"(["k","n"])"},
      // Lambda and Integral bind their "variable", bounds included.
      {R"({"op":"Lambda","variable":"t","body":)" + var("t") + "}", "[]"},
      {R"({"op":"Integral","variable":"t","lower":)" + var("t") + R"(,"integrand":)" + var("u") + "}",
       R"(["u"])"},
      // Derivative, Limit and DefiniteIntegral bind nothing here, nor does the
      // parser's "bound_variable".
      {R"({"op":"Derivative","variable":"t","body":)" + var("t") + "}", R"(["t"])"},
      {R"({"op":"Limit","variable":"t","body":)" + var("t") + "}", R"(["t"])"},
      {R"({"op":"DefiniteIntegral","variable":"t","bound_variable":"t","integrand":)" + var("t") + "}",
       R"(["t"])"},
      // A "bound_index" that is not a string binds nothing, and "variable" is
      // then not consulted.
      {R"({"op":"Lambda","bound_index":3,"variable":"t","body":)" + var("t") + "}", R"(["t"])"},
      // Shadowing ends with the binder.
      {call("Add", R"({"op":"Lambda","variable":"t","body":)" + var("t") + "}", var("t")), R"(["t"])"},
      {R"({"op":"Lambda","variable":"x","body":{"op":"Lambda","variable":"y","body":)" +
           call("Add", var("x"), call("Add", var("y"), var("z"))) + "}}",
       R"(["z"])"},
      // Only FreeVariable nodes with a string name are collected.
      {R"({"op":"IndexedValue","name":"a","indices":[)" + var("i") + "]}", R"(["i"])"},
      {R"([{"op":"BoundVariable","name":"a"},{"op":"PatternVariable","name":"b"},{"op":"FreeVariable","name":3}])",
       "[]"},
      {"42", "[]"},
  };
  for (const Case& c : cases) {
    Function function = from_ir(c.expression);
    ASSERT_TRUE(function) << c.expression;
    EXPECT_EQ(record_member(function.get(), "variables"), c.variables) << c.expression;
  }
}

TEST(FunctionRecord, MetadataOfAnIrExpression) {
  struct Case {
    const char* metadata;
    const char* assumptions;
    const char* evidence;
    const char* provenance;
  };
  // Metadata is read leniently here: a value that is not an object counts as no metadata at all,
  // and evidence that is not an array becomes an empty list. Provenance is taken as it is, so [1]
  // survives. Assumptions are the strict member, as the failure table of the next test shows.
  const Case cases[] = {
      {nullptr, "[]", "[]", "null"},
      {R"({"assumptions":["x > 0"],"evidence":[{"level":"L"}],"provenance":{"by":"me"}})", R"(["x > 0"])",
       R"([{"level":"L"}])", R"({"by":"me"})"},
      {R"({"evidence":5,"provenance":[1]})", "[]", "[]", "[1]"},
      {"[1]", "[]", "[]", "null"},
      {"7", "[]", "[]", "null"},
  };
  for (const Case& c : cases) {
    Function function = from_ir(var("x"), c.metadata);
    ASSERT_TRUE(function) << (c.metadata ? c.metadata : "NULL");
    EXPECT_EQ(record_member(function.get(), "assumptions"), c.assumptions);
    EXPECT_EQ(record_member(function.get(), "evidence"), c.evidence);
    EXPECT_EQ(record_member(function.get(), "provenance"), c.provenance);
  }
}

TEST(FunctionRecord, FromIrFailuresStoreStatusNames) {
  struct Case {
    const char* expression;
    const char* metadata;
    const char* error;
  };
  // Text that is not valid UTF-8 is an argument error, in the expression and in the metadata
  // alike, while valid UTF-8 that does not parse or has the wrong shape is a JSON error. Byte 0xC3
  // needs a continuation byte after it, and 0x28 is not one. These texts carry the QZ_STATUS_
  // prefix, unlike those of qz_function_from_json.
  const Case cases[] = {
      {nullptr, nullptr, "QZ_STATUS_INVALID_ARGUMENT"},
      {"\"\xff\"", nullptr, "QZ_STATUS_INVALID_ARGUMENT"},
      {"{", nullptr, "QZ_STATUS_INVALID_JSON"},
      {"1 2", nullptr, "QZ_STATUS_INVALID_JSON"},
      {"1", "\"\xc3\x28\"", "QZ_STATUS_INVALID_ARGUMENT"},
      {"1", "[", "QZ_STATUS_INVALID_JSON"},
      {"1", R"({"assumptions":null})", "QZ_STATUS_INVALID_JSON"},
      {"1", R"({"assumptions":["a",1]})", "QZ_STATUS_INVALID_JSON"},
      {"1", R"({"assumptions":"a"})", "QZ_STATUS_INVALID_JSON"},
      // A literal's text beside an integer beyond 64 bits must name it.
      {R"({"op":"Constant","value":18446744073709551617,"literal_text":"18446744073709551616"})", nullptr,
       "QZ_STATUS_INVALID_JSON"},
  };
  for (const Case& c : cases) {
    // Each row gets a new context, because a stored text outlives later calls and could otherwise
    // make a row pass with its predecessor's error.
    Context context(qz_context_create());
    EXPECT_EQ(qz_function_from_ir_json(context.get(), c.expression, c.metadata), nullptr);
    EXPECT_EQ(last_error(context.get()), c.error) << (c.expression ? c.expression : "NULL");
  }
  // Nesting beyond the reader's limit is refused as JSON.
  std::string deep = std::string(128, '[') + std::string(128, ']');
  // The text has 128 levels. The reader takes 127 at most, the figure the depth tests below build
  // up to exactly.
  Context context(qz_context_create());
  EXPECT_EQ(qz_function_from_ir_json(context.get(), deep.c_str(), nullptr), nullptr);
  EXPECT_EQ(last_error(context.get()), "QZ_STATUS_INVALID_JSON");
  // With no context there is nowhere to store a text, so the null result is the whole report.
  EXPECT_EQ(qz_function_from_ir_json(nullptr, "{", nullptr), nullptr);
}

// An expression's Constant integer beyond 64 bits is the integer written, as
// in a formula read from JSON: the function's TeX writes it, not the double
// nearest it.
TEST(FunctionRecord, FromIrKeepsIntegersBeyondSixtyFourBits) {
  // The three values are 2^64 + 1, -2^63 - 1 and 10^20 + 1, so none fits a signed or unsigned
  // 64-bit integer. None is a double either: the first would round to 18446744073709551616 and its
  // last digit would give the loss away.
  for (const char* value : {"18446744073709551617", "-9223372036854775809", "100000000000000000001"}) {
    const std::string ir = std::string(R"({"op":"Constant","value":)") + value + "}";
    Function function(qz_function_from_ir_json(nullptr, ir.c_str(), nullptr));
    ASSERT_TRUE(function) << value;
    EXPECT_EQ(take(qz_function_to_tex(function.get())), value);
  }
}

// This is the signature that a function built from an expression carries, so the expected records
// reuse it. It is 91 characters long and the column numbers in the table below depend on that, so
// changing the text means recomputing them.
constexpr const char* kFunctionType =
    R"({"domain":"UNKNOWN","codomain":"UNKNOWN","input_shape":null,"output_shape":null,"units":[]})";

TEST(FunctionRecord, ReadFromTextWithPositions) {
  struct Case {
    std::string text;
    const char* error;  // nullptr: read succeeds
  };
  const std::string type = kFunctionType;
  // Errors point at the last character read when the fault became known. A missing field is only
  // certain at the closing brace: in the row without `schema_version`, 47 characters precede the
  // signature, its 91 end at column 138, and the brace is column 139. A duplicate is reported at
  // the end of its second key, here column 50, and a wrong type at the end of the offending value.
  const Case cases[] = {
      // Members of other names are skipped whatever they hold.
      {R"({"schema_version":"1.0","variables":[],"expression":null,"function_type":)" + type +
           R"(,"extra":{"a":[1,{"b":null}]}})",
       nullptr},
      {R"({"schema_version":"1.0","variables":[],"expression":1})",
       "INVALID_JSON: missing field `function_type` at line 1 column 54"},
      {R"({"variables":[],"expression":1,"function_type":)" + type + "}",
       "INVALID_JSON: missing field `schema_version` at line 1 column 139"},
      {R"({"schema_version":"1.0","variables":[],"variables":["x"],"expression":1,"function_type":)" + type + "}",
       "INVALID_JSON: duplicate field `variables` at line 1 column 50"},
      {R"({"schema_version":"1.0","variables":[],"parameters":null,"expression":1,"function_type":)" + type + "}",
       "INVALID_JSON: invalid type: null, expected a map at line 1 column 56"},
      {R"({"schema_version":"1.0","variables":[],"expression":1,"function_type":)" + type + R"(,"units":null})",
       "INVALID_JSON: invalid type: null, expected a sequence at line 1 column 174"},
      {R"({"schema_version":"1.0","variables":"x","expression":1,"function_type":)" + type + "}",
       "INVALID_JSON: invalid type: string \"x\", expected a sequence at line 1 column 39"},
      {"5", "INVALID_JSON: invalid type: integer `5`, expected struct MathematicalFunction at line 1 column 1"},
      {"{", "INVALID_JSON: EOF while parsing an object at line 1 column 1"},
      // The array form: the four required members must be there, the rest may
      // be left off the end.
      {"[]", "INVALID_JSON: invalid length 0, expected struct MathematicalFunction with 11 elements at line 1 column 2"},
      {R"(["1.0"])",
       "INVALID_JSON: invalid length 1, expected struct MathematicalFunction with 11 elements at line 1 column 7"},
      {R"(["1.0",[],{}])",
       "INVALID_JSON: invalid length 3, expected struct MathematicalFunction with 11 elements at line 1 column 13"},
      {R"(["1.0",[],{},null])",
       "INVALID_JSON: invalid length 4, expected struct MathematicalFunction with 11 elements at line 1 column 18"},
      {R"(["1.0",[],{},null,)" + type + "]", nullptr},
      {R"(["1.0",[],{},null,)" + type + R"(,null,null,[],[],[],null])", nullptr},
      {R"(["1.0",[],{},null,)" + type + R"(,null,null,[],[],[],null,0])",
       "INVALID_JSON: invalid length 12, expected fewer elements in array at line 1 column 136"},
  };
  for (const Case& c : cases) {
    Context context(qz_context_create());
    // The handle is taken in both kinds of row, so a read that unexpectedly succeeds is still
    // released when its row fails.
    Function function(qz_function_from_json(context.get(), c.text.c_str()));
    if (c.error) {
      EXPECT_EQ(function, nullptr) << c.text;
      EXPECT_EQ(last_error(context.get()), c.error) << c.text;
    } else {
      EXPECT_NE(function, nullptr) << c.text << " " << last_error(context.get());
    }
  }
  Context context(qz_context_create());
  EXPECT_EQ(qz_function_from_json(context.get(), nullptr), nullptr);
  EXPECT_EQ(last_error(context.get()), "INVALID_ARGUMENT");
  // The bytes ED A0 80 would encode the surrogate U+D800, which UTF-8 does not allow. The text is
  // therefore refused as an argument and not as JSON, even though its quotes are well formed.
  EXPECT_EQ(qz_function_from_json(context.get(), "\"\xed\xa0\x80\""), nullptr);
  EXPECT_EQ(last_error(context.get()), "INVALID_ARGUMENT");
}

TEST(FunctionRecord, WrittenRecordReadsBackUnchanged) {
  // Every member set; variables kept as written although the expression does
  // not use them.
  const std::string record =
      R"({"schema_version":"0.9","variables":["q","q","a"],"parameters":{"b":[1,2.5],"a":null},)"
      R"("expression":{"op":"Add","args":[{"op":"FreeVariable","name":"x"},1]},)"
      R"("function_type":{"domain":"REAL","codomain":"COMPLEX","input_shape":{"extents":[3,null],"named_dimensions":["i","j"]},"output_shape":null,"units":["s"]},)"
      R"("dtype":"f64","shape":{"extents":[2],"named_dimensions":[]},"units":["m"],"assumptions":["x > 0"],)"
      R"("evidence":[{"z":1,"a":2},"text"],"provenance":{"file":"f.c","line":3}})";
  // The input deliberately differs from what the writer would produce: "b" before "a" in
  // parameters, "op" before "args" in the expression, "z" before "a" in evidence. That separates
  // what reading preserves from what writing normalises.
  Function function(qz_function_from_json(nullptr, record.c_str()));
  ASSERT_TRUE(function);
  std::string written = take(qz_function_to_json(function.get()));
  // Sorting applies to the free-form JSON values, while the record, its signature and its shapes
  // keep their fixed member order, such as "extents" before "named_dimensions". The old schema
  // version and the repeated "q" are data and come through unchanged.
  EXPECT_EQ(written,
            R"({"schema_version":"0.9","variables":["q","q","a"],"parameters":{"a":null,"b":[1,2.5]},)"
            R"("expression":{"args":[{"name":"x","op":"FreeVariable"},1],"op":"Add"},)"
            R"("function_type":{"domain":"REAL","codomain":"COMPLEX","input_shape":{"extents":[3,null],"named_dimensions":["i","j"]},"output_shape":null,"units":["s"]},)"
            R"("dtype":"f64","shape":{"extents":[2],"named_dimensions":[]},"units":["m"],"assumptions":["x > 0"],)"
            R"("evidence":[{"a":2,"z":1},"text"],"provenance":{"file":"f.c","line":3}})");
  // Written text is a fixed point: reading it and writing it again must change nothing, even
  // though the first writing reordered keys.
  Function again(qz_function_from_json(nullptr, written.c_str()));
  EXPECT_EQ(take(qz_function_to_json(again.get())), written);

  // The signature's units and shapes stay out of the summary; the record's
  // own units are in it.
  // Canonical form sorts the operands of Add by their compact text.
  std::string hash = quorlin::digest::sha256_hex(R"({"args":[1,{"name":"_v0","op":"FreeVariable"}],"op":"Add"})");
  // The summary's keys are sorted, unlike the record's. Its hash covers the canonical expression,
  // in which x is renamed to _v0 and the operands swap places: the compact text of 1 starts with
  // '1', which sorts before the '{' of the variable node. The numeric domain shown is the
  // signature's codomain, COMPLEX, and not its domain, REAL.
  EXPECT_EQ(take(qz_function_inspect_json(function.get())),
            R"({"assumptions":["x > 0"],"codomain":"COMPLEX","domain":"REAL","dtype":"f64",)"
            R"("evidence":[{"a":2,"z":1},"text"],"numeric_domain":"COMPLEX","parameters":{"a":null,"b":[1,2.5]},)"
            R"("provenance":{"file":"f.c","line":3},"semantic_hash":")" +
                hash + R"(","shape":{"extents":[2],"named_dimensions":[]},"units":["m"],"variables":["q","q","a"]})");
}

TEST(FunctionRecord, InspectOfABuiltFunction) {
  Function function = from_ir(var("x"));
  std::string hash = quorlin::digest::sha256_hex(R"({"name":"_v0","op":"FreeVariable"})");
  EXPECT_EQ(take(qz_function_inspect_json(function.get())),
            R"({"assumptions":[],"codomain":"UNKNOWN","domain":"UNKNOWN","dtype":null,"evidence":[],)"
            R"("numeric_domain":"UNKNOWN","parameters":{},"provenance":null,"semantic_hash":")" +
                hash + R"(","shape":null,"units":[],"variables":["x"]})");

  // The hash is that of the canonical form: operand order of commutative
  // operations and the spelling of variables do not matter.
  auto hash_of = [](const std::string& expression) {
    // Only the hash is compared, so the two functions may differ in every other summary member,
    // such as the spelling of their variables.
    Function f = from_ir(expression);
    quorlin::json::Value summary = quorlin::json::parse(take(qz_function_inspect_json(f.get())));
    return quorlin::json::to_compact(*summary.get("semantic_hash"));
  };
  EXPECT_EQ(hash_of(call("Add", var("x"), var("y"))), hash_of(call("Add", var("y"), var("x"))));
  // This pair differs only in its names. Since x, y and a, b both become numbered placeholders in
  // the canonical form, the hashes must agree.
  EXPECT_EQ(hash_of(call("Multiply", var("x"), var("y"))), hash_of(call("Multiply", var("a"), var("b"))));
  // Subtract is not commutative, so its operands must keep their places. If the canonical form
  // sorted them as it does for Add, x - 1 and 1 - x would wrongly share a hash.
  EXPECT_NE(hash_of(call("Subtract", var("x"), "1")), hash_of(call("Subtract", "1", var("x"))));
}

TEST(FunctionRecord, ResultSidesBecomeFunctionsWithTheResultsMetadata) {
  // The formulas and the result are raw C handles that this test frees by hand. The theory is used
  // again for the lone verification further down, so it has to stay alive until the end of the C
  // part.
  QZ_Formula* theory = qz_formula_from_json(nullptr, call("Add", var("x"), var("y")).c_str());
  QZ_Formula* implementation = qz_formula_from_json(nullptr, call("Add", var("b"), var("a")).c_str());
  QZ_Result* result = qz_verify_pair(nullptr, theory, implementation);
  // Both functions are released at the end of the test, after qz_result_free has destroyed the
  // result they came from, so the handles must not depend on that result.
  Function theory_function(qz_result_theory_function(result));
  Function implementation_function(qz_result_implementation_function(result));
  ASSERT_TRUE(theory_function && implementation_function);
  EXPECT_EQ(record_member(theory_function.get(), "variables"), R"(["x","y"])");
  // The expression keeps the operand order of the formula, b before a, while "variables" is
  // collected from it and sorted, giving a before b.
  EXPECT_EQ(record_member(implementation_function.get(), "expression"),
            R"({"args":[{"name":"b","op":"FreeVariable"},{"name":"a","op":"FreeVariable"}],"op":"Add"})");
  EXPECT_EQ(record_member(implementation_function.get(), "variables"), R"(["a","b"])");
  EXPECT_EQ(record_member(implementation_function.get(), "evidence"),
            R"([{"kernel_verified":false,"kind":"NATIVE_SEMANTIC_COMPARISON","level":"FORMALLY_DERIVED"}])");
  // The verdict read x as b and y as a, and the function carries that.
  EXPECT_EQ(record_member(implementation_function.get(), "assumptions"), R"(["FREE_NAMES_PAIRED_BY_ORDER: x=b, y=a"])");
  EXPECT_EQ(record_member(implementation_function.get(), "provenance"), "null");
  qz_result_free(result);

  // A lone formula's result has no sides.
  result = qz_verify(nullptr, theory);
  // A null side is not an error here: qz_verify had only one formula, so there is nothing to turn
  // into a function.
  EXPECT_EQ(qz_result_theory_function(result), nullptr);
  EXPECT_EQ(qz_result_implementation_function(result), nullptr);
  qz_result_free(result);
  qz_formula_free(theory);
  qz_formula_free(implementation);

  // Metadata travels with the side; the C++ view checks what the C interface
  // cannot set.
  quorlin::api::VerificationResult verdict;
  // The verdict is filled by hand with one recognisable value per metadata member. A bare string
  // as evidence and the number 7 as provenance show that both are carried as arbitrary JSON.
  verdict.assumptions = {"n > 0"};
  verdict.evidence = {quorlin::json::Value("e")};
  verdict.provenance = quorlin::json::Value(7);
  quorlin::api::SemanticObject side{"1.0", quorlin::json::parse(var("n")), std::nullopt};
  EXPECT_EQ(
      quorlin::function::to_json_text(quorlin::api::result_function(verdict, side)),
      R"({"schema_version":"1.0","variables":["n"],"parameters":{},"expression":{"name":"n","op":"FreeVariable"},)"
      R"("function_type":)" +
          std::string(kFunctionType) +
          R"(,"dtype":null,"shape":null,"units":[],"assumptions":["n > 0"],"evidence":["e"],"provenance":7})");
}

TEST(FunctionRecord, NullHandlesGiveNull) {
  EXPECT_EQ(qz_function_to_json(nullptr), nullptr);
  EXPECT_EQ(qz_function_to_tex(nullptr), nullptr);
  EXPECT_EQ(qz_function_inspect_json(nullptr), nullptr);
  EXPECT_EQ(qz_result_theory_function(nullptr), nullptr);
  EXPECT_EQ(qz_result_implementation_function(nullptr), nullptr);
  // Releasing a null handle must do nothing. There is no result to check; the test only has to get
  // past the call.
  qz_function_free(nullptr);
}

// ---------------------------------------------------------------------------
// Substitution.

TEST(Substitution, ReplacesFreeVariablesAndRecordsParameters) {
  struct Case {
    std::string expression;
    const char* bindings;
    const char* expected_expression;
    const char* variables;
    const char* parameters;
  };
  // Parameters record the bindings as given, used or not: binding z leaves the expression x
  // untouched but still appears as {"z":1}. The variable list is collected anew from the new
  // expression, so replacing x by a node for y changes ["x"] to ["y"], and replacing it by 2
  // empties the list.
  const Case cases[] = {
      {var("x"), R"({"x":2})", "2", "[]", R"({"x":2})"},
      {var("x"), R"({"z":1})", R"({"name":"x","op":"FreeVariable"})", R"(["x"])", R"({"z":1})"},
      {var("x"), R"({"x":{"op":"FreeVariable","name":"y"}})", R"({"name":"y","op":"FreeVariable"})", R"(["y"])",
       R"({"x":{"name":"y","op":"FreeVariable"}})"},
      // A bound value is not walked again: the x it brings stays.
      {call("Negate", var("x")), R"({"x":{"op":"FreeVariable","name":"x"}})",
       R"({"args":[{"name":"x","op":"FreeVariable"}],"op":"Negate"})", R"(["x"])",
       R"({"x":{"name":"x","op":"FreeVariable"}})"},
      // Binders are not respected: t is replaced inside the Lambda that binds it.
      {R"({"op":"Lambda","variable":"t","body":)" + var("t") + "}", R"({"t":0.5})",
       R"({"body":0.5,"op":"Lambda","variable":"t"})", "[]", R"({"t":0.5})"},
      {call("Add", var("x"), var("y")), R"({"y":[1,2]})", R"({"args":[{"name":"x","op":"FreeVariable"},[1,2]],"op":"Add"})",
       R"(["x"])", R"({"y":[1,2]})"},
      {var("x"), "{}", R"({"name":"x","op":"FreeVariable"})", R"(["x"])", "{}"},
  };
  for (const Case& c : cases) {
    Function function = from_ir(c.expression);
    Function substituted(qz_function_substitute_json(nullptr, function.get(), c.bindings));
    ASSERT_TRUE(substituted) << c.expression;
    EXPECT_EQ(record_member(substituted.get(), "expression"), c.expected_expression) << c.expression;
    EXPECT_EQ(record_member(substituted.get(), "variables"), c.variables) << c.expression;
    EXPECT_EQ(record_member(substituted.get(), "parameters"), c.parameters) << c.expression;
    // The argument is unchanged.
    Function fresh = from_ir(c.expression);
    // Substitution returns a new function. Comparing the whole record with that of a newly built
    // one would reveal a change to the argument in any member, not just in its expression.
    EXPECT_EQ(take(qz_function_to_json(function.get())), take(qz_function_to_json(fresh.get())));
  }
}

TEST(Substitution, LaterBindingsReplaceParametersAndMetadataIsKept) {
  // The record has an older schema version and a value in most metadata members, so a substitution
  // that rebuilt the function from its expression alone would lose something visible here.
  const std::string record = R"({"schema_version":"0.9","variables":["x","y"],"parameters":{"a":1},"expression":)" +
                             call("Add", var("x"), var("y")) + R"(,"function_type":)" + kFunctionType +
                             R"(,"dtype":"f32","units":["m"],"assumptions":["p"],"evidence":[1],"provenance":"src"})";
  Function function(qz_function_from_json(nullptr, record.c_str()));
  Function substituted(qz_function_substitute_json(nullptr, function.get(), R"({"a":2,"x":3})"));
  // Parameter a was 1 and is bound again, so the later 2 wins, and x joins it. The variables
  // shrink to y because x no longer occurs. The remaining members come through as read, with the
  // shape that was left out written as null.
  EXPECT_EQ(take(qz_function_to_json(substituted.get())),
            R"({"schema_version":"0.9","variables":["y"],"parameters":{"a":2,"x":3},)"
            R"("expression":{"args":[3,{"name":"y","op":"FreeVariable"}],"op":"Add"},"function_type":)" +
                std::string(kFunctionType) +
                R"(,"dtype":"f32","shape":null,"units":["m"],"assumptions":["p"],"evidence":[1],"provenance":"src"})");
  // The substituted function evaluates with the remaining variable.
  EXPECT_EQ(take(qz_function_evaluate_json(nullptr, substituted.get(), R"({"y":0.5})")), "3.5");
}

TEST(Substitution, FailuresStoreTheirTexts) {
  Function function = from_ir(var("x"));
  struct Case {
    const QZ_Function* function;
    const char* bindings;
    const char* error;
  };
  // A null handle, null bindings and bindings in bad UTF-8 share one text; C0 AF is an overlong
  // encoding of '/', which UTF-8 forbids. Bindings must be a JSON object, so "null" is refused
  // although it is valid JSON. The texts lack the QZ_STATUS_ prefix that evaluation uses for the
  // same bindings faults.
  const Case cases[] = {
      {nullptr, "{}", "INVALID_ARGUMENT"},
      {function.get(), nullptr, "INVALID_ARGUMENT"},
      {function.get(), "{\"\xc0\xaf\":1}", "INVALID_ARGUMENT"},
      {function.get(), "[1]", "INVALID_JSON"},
      {function.get(), "{", "INVALID_JSON"},
      {function.get(), "null", "INVALID_JSON"},
  };
  for (const Case& c : cases) {
    Context context(qz_context_create());
    EXPECT_EQ(qz_function_substitute_json(context.get(), c.function, c.bindings), nullptr);
    EXPECT_EQ(last_error(context.get()), c.error) << (c.bindings ? c.bindings : "NULL");
  }
  EXPECT_EQ(qz_function_substitute_json(nullptr, nullptr, "{}"), nullptr);
}

// ---------------------------------------------------------------------------
// Evaluation.

struct EvaluationCase {
  // This is IR text, usually made with the builders above, and it is read twice per row: once by
  // the C interface and once for the C++ call.
  std::string expression;
  // The pointer is borrowed, so bindings built at run time need a named string that outlives the
  // check, as in the depth test below.
  const char* bindings;
  // The compact value, or the error's display text.
  std::string expected;
};

// Evaluates through the C interface, where every evaluation failure is the
// one status name, and through the C++ function, which keeps the evaluator's
// text; each row checks both.
void check_evaluation(const EvaluationCase& c) {
  SCOPED_TRACE(c.expression + " with " + c.bindings);
  Function function = from_ir(c.expression);
  ASSERT_TRUE(function);
  Context context(qz_context_create());
  // The raw result must be released on both paths. The success path hands it to take(), and the
  // failure path frees it in case a call that should have failed returned text.
  char* text = qz_function_evaluate_json(context.get(), function.get(), c.bindings);

  // The C++ record is built from the same expression with no metadata, so the two calls differ
  // only in the interface they go through.
  auto record = quorlin::function::MathematicalFunction::from_expression(quorlin::json::parse(c.expression), {}, {},
                                                                         std::nullopt);
  std::optional<std::string> failure;
  std::string value;
  // Whether the row counts as a failure is decided by the C++ call alone, and the C result must
  // then agree. A row that fails in one interface and succeeds in the other is caught whichever
  // way round it is.
  try {
    value = quorlin::json::to_compact(record.evaluate_json(quorlin::json::parse(c.bindings).as_object()));
  } catch (const quorlin::QuorlinError& error) {
    failure = error.display();
  }
  if (failure) {
    EXPECT_EQ(*failure, c.expected);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(last_error(context.get()), "QZ_STATUS_UNRESOLVED");
    qz_string_free(text);
  } else {
    EXPECT_EQ(value, c.expected);
    EXPECT_EQ(take(text), c.expected);
  }
}

constexpr const char* kDivisionByZero = "constraint unresolved: division by zero";
constexpr const char* kPowerOutside = "constraint unresolved: power outside real domain";
constexpr const char* kSqrtOutside = "constraint unresolved: sqrt outside real domain";
constexpr const char* kLogOutside = "constraint unresolved: log outside real domain";
constexpr const char* kShapeMismatch = "constraint unresolved: shape mismatch";
// The text comes from a harness helper that returns a string, so this one and the tables using it
// cannot be constexpr. It is initialised before any test body runs.
const std::string kNumericOperand = refused("numeric operand required");
constexpr const char* kUnsupported = "unsupported native component: function evaluator operator";

TEST(Evaluation, ArithmeticKeepsIntegersOnlyWhereValuesPassThrough) {
  // Bare numbers, constants and variables return their value untouched, so 3 stays "3", but
  // arithmetic works on doubles and 2 + 3 is "5.0". An infinite result is written as null: 1 /
  // 1e-320 would be 1e320, beyond the largest double of about 1.8e308. That null is no number, so
  // using it as an operand fails, as the Add around Exp(1000) shows. Power reports an error at
  // once instead. Zero of either sign passes Sqrt but not Log.
  const EvaluationCase cases[] = {
      {call("Add", "2", "3"), "{}", "5.0"},
      {constant("3"), "{}", "3"},
      {var("x"), R"({"x":7})", "7"},
      {"[" + var("x") + ",2]", R"({"x":1})", "[1,2]"},
      {"true", "{}", "true"},
      {call("Subtract", "0.5", "2"), "{}", "-1.5"},
      {call("Multiply", constant("-4"), var("x")), R"({"x":0.25})", "-1.0"},
      {call("Divide", "1", "3"), "{}", "0.3333333333333333"},
      {call("Power", "2", "0.5"), "{}", "1.4142135623730951"},
      {call("Power", "-2", "3"), "{}", "-8.0"},
      // Integers convert to the nearest double.
      {call("Add", "18446744073709551615", "0"), "{}", "1.8446744073709552e+19"},
      {call("Add", "-9223372036854775808", "0"), "{}", "-9.223372036854776e+18"},
      {call("Negate", "0"), "{}", "-0.0"},
      {call("Abs", "-0.0"), "{}", "0.0"},
      {call("Floor", "2.5"), "{}", "2.0"},
      {call("Ceil", "2.5"), "{}", "3.0"},
      {call("Floor", "-2.5"), "{}", "-3.0"},
      {call("Exp", "0"), "{}", "1.0"},
      {call("Log", "1"), "{}", "0.0"},
      {call("Tanh", "1000"), "{}", "1.0"},
      // Overflow becomes null, except for Power.
      {call("Divide", "1", "1e-320"), "{}", "null"},
      {call("Exp", "1000"), "{}", "null"},
      {call("Multiply", "1e200", "1e200"), "{}", "null"},
      {call("Cosh", "1000"), "{}", "null"},
      {call("Add", call("Exp", "1000"), "1"), "{}", kNumericOperand},
      // Domain failures.
      {call("Divide", "1", "0"), "{}", kDivisionByZero},
      {call("Divide", "1", "-0.0"), "{}", kDivisionByZero},
      {call("Divide", "0", "0"), "{}", kDivisionByZero},
      {call("Power", "10", "400"), "{}", kPowerOutside},
      {call("Power", "-8", "0.5"), "{}", kPowerOutside},
      {call("Power", "0", "-1"), "{}", kPowerOutside},
      {call("Sqrt", "-1"), "{}", kSqrtOutside},
      {call("Sqrt", "-0.0"), "{}", "-0.0"},
      {call("Log", "0"), "{}", kLogOutside},
      {call("Log", "-0.0"), "{}", kLogOutside},
      {call("Log", "-1"), "{}", kLogOutside},
      // Operands are evaluated left to right; the first failure is reported.
      {call("Add", call("Divide", "1", "0"), call("Sqrt", "-1")), "{}", kDivisionByZero},
      {call("Add", call("Sqrt", "-1"), call("Divide", "1", "0")), "{}", kSqrtOutside},
  };
  for (const EvaluationCase& c : cases) check_evaluation(c);
}

TEST(Evaluation, MinimumAndMaximumTakeTheRightOperandOnTies) {
  // 0.0 and -0.0 compare equal, so neither is smaller or larger and the sign of the result shows
  // which operand was returned. In the array row each element meets the scalar on its own: 3
  // against 0 gives 0.0 and -1 against 0 gives -1.0.
  const EvaluationCase cases[] = {
      {call("Minimum", "0.0", "-0.0"), "{}", "-0.0"},
      {call("Minimum", "-0.0", "0.0"), "{}", "0.0"},
      {call("Maximum", "0.0", "-0.0"), "{}", "-0.0"},
      {call("Maximum", "-0.0", "0.0"), "{}", "0.0"},
      {call("Maximum", "1", "2"), "{}", "2.0"},
      {call("Minimum", "1", "2"), "{}", "1.0"},
      {call("Minimum", "[3,-1]", "0"), "{}", "[0.0,-1.0]"},
  };
  for (const EvaluationCase& c : cases) check_evaluation(c);
}

TEST(Evaluation, OperandsOfNodes) {
  // Negate and the two-operand operations require "args" to be an array of exactly the right
  // length. Named functions are looser: they take the first element, and if "args" is empty,
  // absent or not an array they fall back to "argument". A Constant's value is data and is not
  // evaluated, so the division by zero inside one comes back as plain JSON with sorted keys.
  const EvaluationCase cases[] = {
      {R"({"op":"Add","args":[1,2,3]})", "{}", refused("wrong argument count")},
      {R"({"op":"Negate","args":[]})", "{}", refused("wrong argument count")},
      {R"({"op":"Add","args":{"0":1,"1":2}})", "{}", refused("operator arguments missing")},
      {R"({"op":"Add","left":1,"right":2})", "{}", refused("operator arguments missing")},
      // Named functions take the first of "args" and ignore the rest, unevaluated.
      {R"({"op":"Abs","args":[-2,5]})", "{}", "2.0"},
      {R"({"op":"Abs","args":[-2,{"op":"Divide","args":[1,0]}]})", "{}", "2.0"},
      {R"({"op":"Sqrt","args":[],"argument":4})", "{}", "2.0"},
      {R"({"op":"Sqrt","args":"x","argument":)" + var("x") + "}", R"({"x":9})", "3.0"},
      {R"({"op":"Sqrt"})", "{}", refused("function argument missing")},
      {R"({"op":"Sqrt","args":[]})", "{}", refused("function argument missing")},
      {R"({"op":"Constant"})", "{}", refused("constant value missing")},
      {constant("null"), "{}", "null"},
      {constant(R"([{"op":"Divide","args":[1,0]}])"), "{}", R"([{"args":[1,0],"op":"Divide"}])"},
      {R"({"op":"FreeVariable","name":3})", "{}", "constraint unresolved: variable value missing"},
  };
  for (const EvaluationCase& c : cases) check_evaluation(c);
}

TEST(Evaluation, FunctionCallsAndUnsupportedNodes) {
  // Function calls are matched by exact lower-case name, so "sqrt" works and "Sqrt" does not,
  // while as an "op" only the capitalised form is known. Array elements are expressions too, so
  // [1,null] fails on its null, and a bare string is no expression either; such values need a
  // Constant around them.
  const EvaluationCase cases[] = {
      {R"({"op":"FunctionCall","name":"sqrt","args":[9]})", "{}", "3.0"},
      {R"({"op":"FunctionCall","name":"log","argument":1})", "{}", "0.0"},
      {R"({"op":"FunctionCall","name":"abs","args":[[-1,2]]})", "{}", "[1.0,2.0]"},
      {R"({"op":"FunctionCall","name":"sqrt","args":[-4]})", "{}", kSqrtOutside},
      {R"({"op":"FunctionCall","name":"Sqrt","args":[9]})", "{}", kUnsupported},
      {R"({"op":"FunctionCall","name":"pow","args":[2,3]})", "{}", kUnsupported},
      {R"({"op":"FunctionCall","args":[9]})", "{}", kUnsupported},
      {R"({"op":"FunctionCall","name":1,"args":[9]})", "{}", kUnsupported},
      {R"({"op":"FiniteSum","bound_index":"k","body":1})", "{}", kUnsupported},
      {R"({"op":"Piecewise","cases":[]})", "{}", kUnsupported},
      {R"({"op":"BoundVariable","name":"k"})", "{}", kUnsupported},
      {R"({"op":"IndexedValue","name":"a","indices":[0]})", "{}", kUnsupported},
      {R"({"op":"Modulo","args":[5,2]})", "{}", kUnsupported},
      {R"({"op":"Lambda","variable":"t","body":1})", "{}", kUnsupported},
      {R"({"op":"add","args":[1,2]})", "{}", kUnsupported},
      {R"({"op":3})", "{}", kUnsupported},
      {R"({"args":[1,2]})", "{}", kUnsupported},
      {R"("x")", "{}", kUnsupported},
      {"null", "{}", kUnsupported},
      {"[1,null]", "{}", kUnsupported},
  };
  for (const EvaluationCase& c : cases) check_evaluation(c);
}

TEST(Evaluation, ElementwiseOverArrays) {
  // A scalar combines with each element of an array, and the rule applies afresh at every level.
  // In [[1,2],3] + [10,[20,30]] the 10 spreads over [1,2] to give [11.0,12.0], and the 3 over
  // [20,30] to give [23.0,33.0]. Two arrays must have equal lengths where they meet, so [[1,2]]
  // and [[1,2,3]] agree outside and fail inside. One failing element fails the whole evaluation.
  const EvaluationCase cases[] = {
      {call("Add", "[1,2]", "[10,20]"), "{}", "[11.0,22.0]"},
      {call("Multiply", "[1,2]", "2"), "{}", "[2.0,4.0]"},
      {call("Subtract", "2", "[1,2]"), "{}", "[1.0,0.0]"},
      {call("Add", "[1,2]", "[1]"), "{}", kShapeMismatch},
      // Lengths are checked before any element is looked at.
      {call("Add", constant("[null]"), "[1,2]"), "{}", kShapeMismatch},
      {call("Add", "[[1],[2]]", "1"), "{}", "[[2.0],[3.0]]"},
      {call("Add", "[[1,2],3]", "[10,[20,30]]"), "{}", "[[11.0,12.0],[23.0,33.0]]"},
      {call("Add", "[[1,2]]", "[[1,2,3]]"), "{}", kShapeMismatch},
      {call("Add", "[]", "5"), "{}", "[]"},
      {call("Add", "[]", "[]"), "{}", "[]"},
      // An empty array meets no element, so a non-number never gets examined.
      {call("Add", "[]", constant("\"pi\"")), "{}", "[]"},
      {call("Sqrt", "[4,-1]"), "{}", kSqrtOutside},
      {call("Negate", "[[1,-2],[]]"), "{}", "[[-1.0,2.0],[]]"},
      {call("Divide", "[1,2]", "[1,0]"), "{}", kDivisionByZero},
      {call("Divide", "[1,2]", "[1e-320,1]"), "{}", "[null,2.0]"},
      {call("Add", var("v"), var("w")), R"({"v":[1,[2,3]],"w":[0.5,0.25]})", "[1.5,[2.25,3.25]]"},
      {call("Add", "[1,true]", "1"), "{}", kNumericOperand},
  };
  for (const EvaluationCase& c : cases) check_evaluation(c);
}

TEST(Evaluation, CompareAndConditionals) {
  const std::string kScalar = refused("scalar comparison required");
  const std::string kUnknown = refused("unknown comparison");
  const std::string kBoolean = refused("boolean condition required");
  // This expression serves as a tripwire: placed in the branch that is not chosen, it would turn
  // the result into a division by zero if that branch were evaluated.
  const std::string fail = call("Divide", "1", "0");
  // Comparisons convert both sides to double, so 9007199254740993, which has no double of its own,
  // rounds to 9007199254740992 and counts as equal to it. Booleans and arrays are no scalars here.
  // A condition may be wrapped in {"expression":...}, whose content is evaluated like any
  // expression: null in there is unsupported, whereas a plain 1 evaluates and is then refused for
  // not being boolean.
  const EvaluationCase cases[] = {
      // 2^53 + 1 and 2^53 convert to the same double.
      {compare("Equal", "9007199254740993", "9007199254740992"), "{}", "true"},
      {compare("NotEqual", "9007199254740993", "9007199254740992"), "{}", "false"},
      {compare("LessThan", "-1", "0.5"), "{}", "true"},
      {compare("LessEqual", "2", "2.0"), "{}", "true"},
      {compare("GreaterThan", "-0.0", "0"), "{}", "false"},
      {compare("GreaterEqual", "1", "2"), "{}", "false"},
      {compare("Equal", "[1]", "1"), "{}", kScalar},
      {compare("Equal", "1", constant("\"pi\"")), "{}", kScalar},
      {compare("Equal", "true", "true"), "{}", kScalar},
      {compare("equal", "1", "1"), "{}", kUnknown},
      {R"({"op":"Compare","args":[1,1]})", "{}", kUnknown},
      {R"({"op":"Compare","comparison":1,"args":[1,1]})", "{}", kUnknown},
      // Operands are looked at before the comparison word.
      {compare("Bogus", constant("null"), "1"), "{}", kScalar},
      {R"({"op":"Compare","comparison":"Equal","args":[1]})", "{}", refused("wrong argument count")},
      // Only the chosen branch is evaluated.
      {if_then_else(R"({"expression":true})", "1", fail), "{}", "1"},
      {if_then_else("false", fail, "2"), "{}", "2"},
      {if_then_else(compare("LessThan", var("x"), "0"), call("Negate", var("x")), var("x")), R"({"x":-3})",
       "3.0"},
      {if_then_else(R"({"expression":)" + compare("GreaterThan", var("x"), "0") + "}", "1", "0"),
       R"({"x":-3})", "0"},
      {R"({"op":"Select","condition":true,"then":{"op":"Constant","value":"a"},"else":2})", "{}", R"("a")"},
      // A branch is an expression like any other: a bare string is none.
      {R"({"op":"Select","condition":false,"then":1,"else":"b"})", "{}", kUnsupported},
      {if_then_else("1", "1", "2"), "{}", kBoolean},
      {if_then_else(R"({"expression":null})", "1", "2"), "{}", kUnsupported},
      {R"({"op":"IfThenElse","then":1,"else":2})", "{}", refused("condition missing")},
      {R"({"op":"Select","condition":true,"else":2})", "{}", refused("branch missing")},
      {R"({"op":"Select","condition":false,"then":1})", "{}", refused("branch missing")},
  };
  for (const EvaluationCase& c : cases) check_evaluation(c);
}

TEST(Evaluation, NonNumericValuesPassThroughButAreNoOperands) {
  // Bound values are data and are not evaluated. A variable bound to {"op":"Constant","value":1}
  // holds an object and not the number 1, so adding to it fails just as it does for a string.
  const EvaluationCase cases[] = {
      // The TeX parser writes pi as a string constant.
      {constant("\"pi\""), "{}", R"("pi")"},
      {call("Multiply", "2", constant("\"pi\"")), "{}", kNumericOperand},
      {var("s"), R"({"s":"text"})", R"("text")"},
      {call("Add", var("s"), "1"), R"({"s":"text"})", kNumericOperand},
      {call("Add", var("s"), "1"), R"({"s":{"op":"Constant","value":1}})", kNumericOperand},
      {call("Negate", "true"), "{}", kNumericOperand},
      {call("Sin", constant("null")), "{}", kNumericOperand},
      {call("Add", constant("null"), "1"), "{}", kNumericOperand},
  };
  for (const EvaluationCase& c : cases) check_evaluation(c);
}

TEST(Evaluation, VariablesParametersAndBindings) {
  // The record lists x although its parameters already give it a value, so evaluation needs only
  // y: 2 + 1 is "3.0". A binding for x takes precedence over the parameter, and 5 + 1 is "6.0".
  const std::string record = R"({"schema_version":"1.0","variables":["x","y"],"parameters":{"x":2},"expression":)" +
                             call("Add", var("x"), var("y")) + R"(,"function_type":)" + kFunctionType + "}";
  Function function(qz_function_from_json(nullptr, record.c_str()));
  ASSERT_TRUE(function);
  EXPECT_EQ(take(qz_function_evaluate_json(nullptr, function.get(), R"({"y":1})")), "3.0");
  EXPECT_EQ(take(qz_function_evaluate_json(nullptr, function.get(), R"({"y":1,"x":5})")), "6.0");

  // Without the parameter, x is the first listed variable without a value.
  auto without_parameters = quorlin::json::read_from_text<quorlin::function::MathematicalFunction>(record);
  // The C interface offers no way to drop a parameter, so the test edits the C++ record directly.
  // The variable list is left as it was and still demands x.
  without_parameters.parameters = {};
  auto error_of = [](const quorlin::function::MathematicalFunction& f, const char* bindings) -> std::string {
    try {
      return quorlin::json::to_compact(f.evaluate_json(quorlin::json::parse(bindings).as_object()));
    } catch (const quorlin::QuorlinError& error) {
      return error.display();
    }
  };
  EXPECT_EQ(error_of(without_parameters, R"({"y":1})"), "constraint unresolved: variable value missing: x");
  // The list is checked in the order it is written. With y first and nothing bound, y is the name
  // reported, although x comes first both in the expression and alphabetically.
  without_parameters.variables = {"y", "x"};
  EXPECT_EQ(error_of(without_parameters, "{}"), "constraint unresolved: variable value missing: y");

  // A listed name the expression does not use still needs a value; a node
  // whose name is not listed fails without naming it; bindings for unlisted
  // names are used.
  auto listed_q = quorlin::json::read_from_text<quorlin::function::MathematicalFunction>(
      R"({"schema_version":"1.0","variables":["q"],"expression":)" + var("z") + R"(,"function_type":)" + kFunctionType +
      "}");
  // Listed names are checked before the expression is evaluated, so the missing q is reported even
  // though z, the only variable used, has a value. Once q is bound, an unbound z fails inside the
  // expression, and that text does not name it.
  EXPECT_EQ(error_of(listed_q, R"({"z":1})"), "constraint unresolved: variable value missing: q");
  EXPECT_EQ(error_of(listed_q, R"({"q":1})"), "constraint unresolved: variable value missing");
  EXPECT_EQ(error_of(listed_q, R"({"q":1,"z":4})"), "4");
}

TEST(Evaluation, BoundaryFailuresStoreDistinctTexts) {
  Function function = from_ir(call("Divide", "1", var("x")));
  struct Case {
    const QZ_Function* function;
    const char* bindings;
    const char* error;
  };
  // A null function gives the text without the prefix, while faults in the bindings give status
  // names. E2 82 starts a three-byte character that breaks off after two. An unbound x and a
  // division by zero both end as QZ_STATUS_UNRESOLVED, so the C caller cannot tell them apart.
  const Case cases[] = {
      {nullptr, R"({"x":1})", "INVALID_ARGUMENT"},
      {function.get(), nullptr, "QZ_STATUS_INVALID_ARGUMENT"},
      {function.get(), "{\"x\":\"\xe2\x82\"}", "QZ_STATUS_INVALID_ARGUMENT"},
      {function.get(), "[1]", "QZ_STATUS_INVALID_JSON"},
      {function.get(), "{\"x\":", "QZ_STATUS_INVALID_JSON"},
      {function.get(), "1", "QZ_STATUS_INVALID_JSON"},
      {function.get(), R"({"x":0})", "QZ_STATUS_UNRESOLVED"},
      {function.get(), "{}", "QZ_STATUS_UNRESOLVED"},
  };
  for (const Case& c : cases) {
    Context context(qz_context_create());
    EXPECT_EQ(qz_function_evaluate_json(context.get(), c.function, c.bindings), nullptr);
    EXPECT_EQ(last_error(context.get()), c.error) << (c.bindings ? c.bindings : "NULL");
    // A later success leaves the text in place.
    EXPECT_EQ(take(qz_function_evaluate_json(context.get(), function.get(), R"({"x":4})")), "0.25");
    // Success does not clear the stored text, so callers have to look at the returned pointer
    // first; a non-empty text alone does not mean that the last call failed.
    EXPECT_EQ(last_error(context.get()), c.error);
  }
  EXPECT_EQ(qz_function_evaluate_json(nullptr, function.get(), R"({"x":0})"), nullptr);
}

// ---------------------------------------------------------------------------
// Numeric cross-check against direct double arithmetic.

// A generated expression: its IR text, and the same computation written
// directly in C++ over doubles with the C math library.
struct Generated {
  std::string ir;
  // Whether a variable occurs, and whether a conditional does.
  bool uses_variable = false;
  // Both flags are set by ExpressionGenerator::ir while it writes the text, so they hold only once
  // that call has returned. The array check uses them to pick the expressions it can handle.
  bool has_conditional = false;
};

// The outcome of direct evaluation: failed, or a double (non-finite meaning
// the library writes null).
struct Direct {
  // This is set only where the library reports an error. An infinite result is not a failure: Exp
  // of 1000 has failed = false and an infinite value, and the library writes null, while 1 / 0 has
  // failed = true.
  bool failed = false;
  double value = 0.0;
  // An integral constant passes through unchanged, as a JSON integer.
  bool integer = false;
};

// The generator draws from these two tables by their size, so a name added here is used at once.
// It also needs a branch in evaluate_directly, where any unmatched two-operand name is computed as
// Maximum and any unmatched one-operand name as Ceil.
const char* const kTwoOperand[] = {"Add", "Subtract", "Multiply", "Divide", "Power", "Minimum", "Maximum"};
const char* const kOneOperand[] = {"Negate", "Abs",  "Sqrt", "Exp",  "Log",   "Sin", "Cos",
                                   "Tan",    "Sinh", "Cosh", "Tanh", "Floor", "Ceil"};

// generate() builds a tree, ir() writes it as IR text and point() supplies variable values. All
// three draw from one random engine, so an extra draw or a reordered call changes everything
// generated after it. The standard leaves the distributions' algorithms open, so the sequence may
// also differ between standard libraries.
class ExpressionGenerator {
 public:
  explicit ExpressionGenerator(std::uint64_t seed) : random_(seed) {}

  struct Node {
    // "Variable" and "Constant" are names internal to this tree; ir() turns the first into a
    // FreeVariable node. The other values are the IR operation names themselves.
    std::string op;
    // An index from 0 to 2 into both the names x, y, z in ir() and the value array of
    // evaluate_directly. It stays -1 in other nodes, which do not read it.
    int variable = -1;
    double constant = 0.0;
    std::string comparison;
    std::vector<Node> children;  // for IfThenElse: left, right, then, else
  };

  Node generate(int depth) {
    // At depth 0 only the two leaf kinds can be drawn, which ends the recursion because each drawn
    // child gets depth - 1. Above that, 12 kinds are equally likely: 0 is a variable, 1 a
    // constant, 2 to 6 a two-operand operation, 7 to 10 a one-operand one and 11 a conditional.
    std::uniform_int_distribution<int> pick(0, depth <= 0 ? 1 : 11);
    int kind = pick(random_);
    Node node;
    if (kind == 0) {
      node.op = "Variable";
      node.variable = std::uniform_int_distribution<int>(0, 2)(random_);
      return node;
    }
    if (kind == 1) {
      node.op = "Constant";
      // Integers and short decimals, both signs.
      node.constant = std::uniform_int_distribution<int>(-40, 40)(random_) / 8.0;
      return node;
    }
    if (kind <= 6) {
      node.op = kTwoOperand[std::uniform_int_distribution<std::size_t>(0, std::size(kTwoOperand) - 1)(random_)];
      node.children.push_back(generate(depth - 1));
      // Three out of four powers get an integer exponent from -3 to 3; the fourth gets a generated
      // subtree, which with a negative base usually ends outside the real domain.
      if (node.op == "Power" && std::uniform_int_distribution<int>(0, 3)(random_) != 0) {
        // Mostly small integer exponents, so powers of negative bases succeed.
        Node exponent;
        exponent.op = "Constant";
        exponent.constant = std::uniform_int_distribution<int>(-3, 3)(random_);
        node.children.push_back(exponent);
      } else {
        node.children.push_back(generate(depth - 1));
      }
      return node;
    }
    if (kind <= 10) {
      node.op = kOneOperand[std::uniform_int_distribution<std::size_t>(0, std::size(kOneOperand) - 1)(random_)];
      node.children.push_back(generate(depth - 1));
      return node;
    }
    static const char* const kComparisons[] = {"Equal", "NotEqual", "LessThan", "LessEqual", "GreaterThan",
                                               "GreaterEqual"};
    node.op = "IfThenElse";
    node.comparison = kComparisons[std::uniform_int_distribution<int>(0, 5)(random_)];
    // The four children are the two compared operands and then the two branches, in the positions
    // that ir() and evaluate_directly read by index.
    for (int i = 0; i < 4; ++i) node.children.push_back(generate(depth - 1));
    return node;
  }

  // The node as IR text, choosing among the equivalent spellings the
  // evaluator accepts.
  std::string ir(const Node& node, Generated& facts) {
    static const char* const kNames[] = {"x", "y", "z"};
    if (node.op == "Variable") {
      facts.uses_variable = true;
      return var(kNames[node.variable]);
    }
    if (node.op == "Constant") {
      std::string number = quorlin::json::format_double(node.constant);
      // Integral constants are written without a decimal point, so 3.0 becomes "3" and passes
      // through the library as a JSON integer. That matches the integer flag in evaluate_directly.
      // The cast is in range because constants lie between -5 and 5.
      if (node.constant == std::trunc(node.constant)) number = std::to_string(static_cast<int>(node.constant));
      return coin() ? number : constant(number);
    }
    if (node.op == "IfThenElse") {
      facts.has_conditional = true;
      std::string condition = compare(node.comparison, ir(node.children[0], facts), ir(node.children[1], facts));
      // The wrapped and the bare condition mean the same to the evaluator, so the wrapping is left
      // to chance.
      if (coin()) condition = R"({"expression":)" + condition + "}";
      return if_then_else(condition, ir(node.children[2], facts), ir(node.children[3], facts));
    }
    if (node.children.size() == 2) return call(node.op, ir(node.children[0], facts), ir(node.children[1], facts));
    std::string operand = ir(node.children[0], facts);
    // Negate exists only in the "args" form with exactly one operand, so it must leave before the
    // spellings below, which belong to the named functions.
    if (node.op == "Negate") return call("Negate", operand);
    switch (std::uniform_int_distribution<int>(0, 2)(random_)) {
      case 0: return call(node.op, operand);
      case 1: return R"({"op":")" + node.op + R"(","argument":)" + operand + "}";
      default: {
        std::string name = node.op;
        // Function calls use lower-case names, so "Sqrt" becomes "sqrt". Changing the first letter
        // is enough because each name in the one-operand table has a single capital.
        name[0] = static_cast<char>(name[0] - 'A' + 'a');
        return R"({"op":"FunctionCall","name":")" + name + R"(","args":[)" + operand + "]}";
      }
    }
  }

  // Values run from -3.999 to 4.001 in steps of 0.01. The added 0.001 keeps each one off the
  // integers and off zero: a draw of 0 gives 0.001. Variables are therefore written as JSON
  // doubles, which fits evaluate_directly leaving the integer flag unset for them.
  double point() { return std::uniform_int_distribution<int>(-400, 400)(random_) / 100.0 + 0.001; }

 private:
  bool coin() { return std::uniform_int_distribution<int>(0, 1)(random_) == 1; }
  std::mt19937_64 random_;
};

// Direct evaluation. A non-finite intermediate is what the library writes as
// null, and any operation on it fails.
Direct evaluate_directly(const ExpressionGenerator::Node& node, const double values[3]) {
  if (node.op == "Variable") return {false, values[node.variable]};
  // The flag matters when the constant is the whole result, alone or as the chosen branch of a
  // conditional. Any operation on it yields a double and drops the flag.
  if (node.op == "Constant") return {false, node.constant, node.constant == std::trunc(node.constant)};
  // Returns false both for a failed operand and for a non-finite one, since the library has
  // written the latter as null and null is refused as a number. Exp(1000) alone succeeds, but
  // Exp(1000) + 1 fails.
  auto operand = [&](std::size_t i, double& out) {
    Direct d = evaluate_directly(node.children[i], values);
    out = d.value;
    return !d.failed && std::isfinite(d.value);
  };
  double x = 0.0;
  double y = 0.0;
  if (node.op == "IfThenElse") {
    if (!operand(0, x) || !operand(1, y)) return {true, 0.0};
    bool chosen = node.comparison == "Equal"         ? x == y
                  : node.comparison == "NotEqual"    ? x != y
                  : node.comparison == "LessThan"    ? x < y
                  : node.comparison == "LessEqual"   ? x <= y
                  : node.comparison == "GreaterThan" ? x > y
                                                     : x >= y;
    // Only the chosen branch is visited, so a failure in the other one does not count. The
    // branch's outcome is returned as it is, including a non-finite value or the integer flag.
    return evaluate_directly(node.children[chosen ? 2 : 3], values);
  }
  if (!operand(0, x)) return {true, 0.0};
  if (node.children.size() == 2) {
    if (!operand(1, y)) return {true, 0.0};
    if (node.op == "Add") return {false, x + y};
    if (node.op == "Subtract") return {false, x - y};
    if (node.op == "Multiply") return {false, x * y};
    // The comparison also holds for -0.0, so both zeros fail, where plain C++ division would give
    // an infinity or NaN.
    if (node.op == "Divide") return y == 0.0 ? Direct{true, 0.0} : Direct{false, x / y};
    if (node.op == "Power") {
      // Testing the result covers every refused case at once: 10 to the 400 overflows, 0 to the -1
      // is infinite, and -8 to the 0.5 is NaN. The other operations let a non-finite result stand.
      double p = std::pow(x, y);
      return std::isfinite(p) ? Direct{false, p} : Direct{true, 0.0};
    }
    // The plain comparison returns the right operand on ties, which shows for zeros of opposite
    // sign. std::fmin would not do here: it may return either zero, and results are compared bit
    // for bit.
    if (node.op == "Minimum") return {false, x < y ? x : y};
    return {false, x > y ? x : y};
  }
  if (node.op == "Negate") return {false, -x};
  if (node.op == "Abs") return {false, std::fabs(x)};
  // The test is x < 0.0, so -0.0 goes through and keeps its sign. Log below uses <= because zero
  // is outside its domain.
  if (node.op == "Sqrt") return x < 0.0 ? Direct{true, 0.0} : Direct{false, std::sqrt(x)};
  if (node.op == "Log") return x <= 0.0 ? Direct{true, 0.0} : Direct{false, std::log(x)};
  if (node.op == "Exp") return {false, std::exp(x)};
  if (node.op == "Sin") return {false, std::sin(x)};
  if (node.op == "Cos") return {false, std::cos(x)};
  if (node.op == "Tan") return {false, std::tan(x)};
  if (node.op == "Sinh") return {false, std::sinh(x)};
  if (node.op == "Cosh") return {false, std::cosh(x)};
  if (node.op == "Tanh") return {false, std::tanh(x)};
  if (node.op == "Floor") return {false, std::floor(x)};
  return {false, std::ceil(x)};
}

// Whether a value written by the library is exactly the direct result: the
// same double bit for bit, null for a non-finite one, or the same integer.
bool written_exactly(const quorlin::json::Value& written, const Direct& expected) {
  // The written type is checked along with the value, so "3.0" in place of "3" counts as a
  // difference.
  if (expected.integer) return written.is_integer() && written.as_number().to_double() == expected.value;
  if (!std::isfinite(expected.value)) return written.is_null();
  if (!written.is_double()) return false;
  // Comparing bits tells -0.0 from 0.0, which == would not. NaN does not get this far, because
  // non-finite values were settled above.
  return std::bit_cast<std::uint64_t>(written.as_number().as_double_exact()) ==
         std::bit_cast<std::uint64_t>(expected.value);
}

// The expressions checked: each operation alone on the variables, then
// random trees over all of them.
std::vector<ExpressionGenerator::Node> cross_check_expressions(ExpressionGenerator& generator) {
  // The list has 13 one-operand nodes, 7 two-operand nodes and 40 random trees, 60 in all. The
  // first 20 do not depend on the seed, so each operation is covered whatever the random part
  // draws.
  std::vector<ExpressionGenerator::Node> nodes;
  auto variable = [](int index) {
    ExpressionGenerator::Node node;
    node.op = "Variable";
    node.variable = index;
    return node;
  };
  for (const char* op : kOneOperand) {
    ExpressionGenerator::Node node;
    node.op = op;
    node.children = {variable(0)};
    nodes.push_back(node);
  }
  for (const char* op : kTwoOperand) {
    ExpressionGenerator::Node node;
    node.op = op;
    node.children = {variable(0), variable(1)};
    nodes.push_back(node);
  }
  for (int i = 0; i < 40; ++i) nodes.push_back(generator.generate(4));
  return nodes;
}

// The parameters are JSON values so that the same function serves a single point, where doubles
// convert implicitly, and the array check, where each variable is bound to an array.
std::string bindings_text(const quorlin::json::Value& x, const quorlin::json::Value& y, const quorlin::json::Value& z) {
  return R"({"x":)" + quorlin::json::to_compact(x) + R"(,"y":)" + quorlin::json::to_compact(y) + R"(,"z":)" +
         quorlin::json::to_compact(z) + "}";
}

TEST(EvaluationCrossCheck, AgreesBitForBitWithDirectDoubleArithmetic) {
  ExpressionGenerator generator(20240611);
  int finite = 0;
  int failed = 0;
  int arrays_checked = 0;
  for (const ExpressionGenerator::Node& node : cross_check_expressions(generator)) {
    Generated facts;
    // ir() fills in the two flags through the reference and returns the text, which is then stored
    // in the same object. It is called once per expression, since another call could choose
    // different spellings.
    facts.ir = generator.ir(node, facts);
    Function function = from_ir(facts.ir);
    ASSERT_TRUE(function) << facts.ir;
    SCOPED_TRACE(facts.ir);

    std::vector<Direct> outcomes;
    quorlin::json::Array points[3];
    for (int point = 0; point < 24; ++point) {
      // Elements of a braced list are evaluated left to right, so x, y and z take three successive
      // draws in that order.
      double values[3] = {generator.point(), generator.point(), generator.point()};
      // Each point is also appended to the per-variable arrays. Element i of all three arrays then
      // belongs to point i and to outcomes[i], which the array check relies on.
      for (int i = 0; i < 3; ++i) points[i].emplace_back(values[i]);
      std::string bindings = bindings_text(values[0], values[1], values[2]);
      Direct direct = evaluate_directly(node, values);
      outcomes.push_back(direct);
      Context context(qz_context_create());
      char* text = qz_function_evaluate_json(context.get(), function.get(), bindings.c_str());
      // Substituting y first and binding the rest gives the same answer.
      Function partial(qz_function_substitute_json(
          nullptr, function.get(), (R"({"y":)" + quorlin::json::format_double(values[1]) + "}").c_str()));
      std::string rest = R"({"x":)" + quorlin::json::format_double(values[0]) + R"(,"z":)" +
                         quorlin::json::format_double(values[2]) + "}";
      // This compares against a copy of the first result, so it has to come before take(text)
      // below, which gives that result up. Failures must agree as well: both sides then read
      // "<NULL>".
      EXPECT_EQ(take(qz_function_evaluate_json(nullptr, partial.get(), rest.c_str())),
                text ? std::string(text) : "<NULL>");
      if (direct.failed) {
        ++failed;
        EXPECT_EQ(text, nullptr) << bindings << " gave " << (text ? text : "");
        EXPECT_EQ(last_error(context.get()), "QZ_STATUS_UNRESOLVED");
        qz_string_free(text);
        continue;
      }
      ASSERT_NE(text, nullptr) << bindings;
      // Null results are counted neither here nor as failures, so the two counters need not add up
      // to the number of evaluations.
      finite += std::isfinite(direct.value);
      EXPECT_TRUE(written_exactly(quorlin::json::parse(take(text)), direct))
          << bindings << " expected " << quorlin::json::format_double(direct.value);
    }

    // All points at once, each variable bound to the array of its values:
    // elementwise results are the pointwise ones, and one failing point fails
    // the whole evaluation. Arrays cannot be compared, so conditionals and
    // expressions without variables are left out.
    if (!facts.uses_variable || facts.has_conditional) continue;
    ++arrays_checked;
    char* text = qz_function_evaluate_json(nullptr, function.get(),
                                           bindings_text(points[0], points[1], points[2]).c_str());
    // A single failing point is enough, because the array evaluation returns either a complete
    // array or nothing. With few failing points per expression the elementwise comparison below
    // still gets its turn.
    bool any_failed = std::any_of(outcomes.begin(), outcomes.end(), [](const Direct& d) { return d.failed; });
    if (any_failed) {
      EXPECT_EQ(text, nullptr);
      qz_string_free(text);
      continue;
    }
    ASSERT_NE(text, nullptr);
    quorlin::json::Value written = quorlin::json::parse(take(text));
    ASSERT_TRUE(written.is_array());
    ASSERT_EQ(written.as_array().size(), outcomes.size());
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
      EXPECT_TRUE(written_exactly(written.as_array()[i], outcomes[i])) << "point " << i;
    }
  }
  // The generated set exercises successes and failures alike.
  EXPECT_GT(finite, 800);
  // There are 60 expressions at 24 points each, 1440 evaluations. These lower bounds keep the test
  // from passing with nearly everything failing or nearly everything succeeding if the generator
  // changes.
  EXPECT_GT(failed, 80);
  // The 20 single-operation expressions all qualify for the array check, so passing this bound
  // takes at least 11 of the 40 random trees as well.
  EXPECT_GT(arrays_checked, 30);
}

// ---------------------------------------------------------------------------
// Depth and size.

// `levels` nested arrays around `inner`.
std::string nested_arrays(int levels, const std::string& inner) {
  // nested_arrays(2, "1") is [[1]]. With an empty inner text the innermost array is empty, so
  // nested_arrays(121, "") equals nested_arrays(120, "[]").
  return std::string(static_cast<std::size_t>(levels), '[') + inner +
         std::string(static_cast<std::size_t>(levels), ']');
}

using quorlin::testing::run_on_small_stack;

TEST(EvaluationDepth, DeepestFunctionsAndValuesGoThroughEveryOperationOnASmallStack) {
  run_on_small_stack([] {
    // 125 named functions, each one level deep through "argument", around x:
    // 126 levels, the most a function record holds.
    std::string expression = var("x");
    // Using "argument" instead of "args" costs one level per function and not two, which lets 125
    // calls fit under the limit. Abs applied again changes nothing, so the expected value stays
    // simple.
    for (int i = 0; i < 125; ++i) expression = R"({"op":"Abs","argument":)" + expression + "}";
    Function function = from_ir(expression);
    ASSERT_TRUE(function);
    // The record text is a level deeper than its expression: 127 levels, the
    // most the reader takes, so it reads back.
    std::string record = take(qz_function_to_json(function.get()));
    Function reread(qz_function_from_json(nullptr, record.c_str()));
    ASSERT_TRUE(reread);
    EXPECT_EQ(take(qz_function_to_json(reread.get())), record);
    std::string summary = take(qz_function_inspect_json(function.get()));
    EXPECT_NE(summary.find(R"("variables":["x"])"), std::string::npos) << summary;
    EXPECT_NE(take(qz_function_to_tex(function.get())), "<NULL>");
    // x bound to 126 nested arrays: 127 levels with the bindings object.
    std::string bindings = R"({"x":)" + nested_arrays(126, "-1.5") + "}";
    EXPECT_EQ(take(qz_function_evaluate_json(nullptr, function.get(), bindings.c_str())),
              nested_arrays(126, "1.5"));

    // Two-operand arithmetic pairs the deep arrays level by level.
    std::string sum = var("x");
    // Each Add costs two levels, its object and its "args" array, so 62 of them around x make 125.
    // Evaluated at 0 and 0.5 the sum is 62 * 0.5 = 31.0 at the bottom of the nested arrays.
    for (int i = 0; i < 62; ++i) sum = call("Add", sum, var("y"));
    function = from_ir(sum);
    ASSERT_TRUE(function);
    std::string pair = R"({"x":)" + nested_arrays(126, "0") + R"(,"y":)" + nested_arrays(126, "0.5") + "}";
    EXPECT_EQ(take(qz_function_evaluate_json(nullptr, function.get(), pair.c_str())), nested_arrays(126, "31.0"));
    // The innermost y sits at level 125, so a value of two levels just fits the limit of 126. With
    // x = 1 the result is 1 + 31 = 32, inside the two arrays that came with y.
    Function substituted(qz_function_substitute_json(nullptr, function.get(), R"({"y":[[0.5]]})"));
    EXPECT_EQ(take(qz_function_evaluate_json(nullptr, substituted.get(), R"({"x":1})")), "[[32.0]]");
  });
}

TEST(EvaluationDepth, NothingNestedDeeperThanTheReaderTakesIsBuilt) {
  // x at level 125: 62 Negate nodes of two levels each around it.
  std::string expression = var("x");
  for (int i = 0; i < 62; ++i) expression = call("Negate", expression);
  Function function = from_ir(expression);
  ASSERT_TRUE(function);
  // Splicing a value of 2 levels in place of x reaches 126 levels, the most a
  // function record holds (the record itself is 127 levels deep); 3 would
  // reach 127, and the substitution is refused.
  Function deepest(qz_function_substitute_json(nullptr, function.get(), R"({"x":[[1]]})"));
  ASSERT_TRUE(deepest);
  // An even number of negations cancels out, so the 1 returns with its sign unchanged, as a double
  // and still inside its two arrays.
  EXPECT_EQ(take(qz_function_evaluate_json(nullptr, deepest.get(), "{}")), nested_arrays(2, "1.0"));
  Context context(qz_context_create());
  EXPECT_EQ(qz_function_substitute_json(context.get(), function.get(), R"({"x":[[[1]]]})"), nullptr);
  EXPECT_EQ(last_error(context.get()), "INVALID_JSON");
  auto record =
      quorlin::function::MathematicalFunction::from_expression(quorlin::json::parse(expression), {}, {}, std::nullopt);
  // The C++ view ties the numbers above to the constant: the accepted substitution lands exactly
  // on kMaxExpressionDepth, so changing the limit makes this test fail.
  EXPECT_EQ(
      quorlin::json::nesting_depth(record.substitute(quorlin::json::parse(R"({"x":[[1]]})").as_object()).expression),
      quorlin::function::kMaxExpressionDepth);
  try {
    // The call has to throw; if it returns, the next line records the failure, since no result is
    // left to compare.
    record.substitute(quorlin::json::parse(R"({"x":[[[1]]]})").as_object());
    ADD_FAILURE() << "substitution nested too deep";
  } catch (const quorlin::QuorlinError& error) {
    EXPECT_EQ(error.display(), "invalid JSON: substituted expression nests deeper than 126 levels");
  }

  // Arrays written around a variable nest its array value one level each:
  // 60 around 67 levels makes 127, around 68 levels 128, which is refused.
  std::string around = nested_arrays(60, var("x"));
  std::string fits = R"({"x":)" + nested_arrays(67, "1") + "}";
  std::string too_deep = R"({"x":)" + nested_arrays(68, "1") + "}";
  // The expected value has an integer at its centre because arrays and variables pass values
  // through without arithmetic.
  std::string deepest_value = nested_arrays(127, "1");
  check_evaluation({around, fits.c_str(), deepest_value.c_str()});
  check_evaluation({around, too_deep.c_str(), "constraint unresolved: value nests deeper than 127 levels"});
}

// The number of values in a JSON value, containers included.
std::size_t value_count(const quorlin::json::Value& value) {
  // Only arrays are walked, so an object or a string counts as one value. [1,[2]] counts 4: two
  // arrays and two numbers.
  std::size_t count = 1;
  if (const quorlin::json::Array* elements = value.if_array()) {
    for (const quorlin::json::Value& element : *elements) count += value_count(element);
  }
  return count;
}

// A random nested array shape, with a second shape that agrees with it
// wherever both are arrays and is cut short to a number at random places.
void random_operands(std::mt19937_64& random, int depth, quorlin::json::Value& left, quorlin::json::Value& right) {
  std::uniform_int_distribution<int> choice(0, 5);
  // One draw in six ends a branch early, so shapes are uneven, and depth 0 ends it for certain.
  if (depth == 0 || choice(random) == 0) {
    left = 1;
    right = 2;
    return;
  }
  std::size_t length = static_cast<std::size_t>(std::uniform_int_distribution<int>(0, 4)(random));
  quorlin::json::Array left_elements(length);
  quorlin::json::Array right_elements(length);
  // Both sides are filled by the same recursive call and share one length, so arrays that meet
  // have equal lengths and the product cannot fail with a shape mismatch.
  for (std::size_t i = 0; i < length; ++i) random_operands(random, depth - 1, left_elements[i], right_elements[i]);
  left = std::move(left_elements);
  right = std::move(right_elements);
  // The cut comes after the elements are built, and at most one side is cut per level. A number
  // then faces a whole array, and the multiplication has to spread it.
  int cut = choice(random);
  if (cut == 1) left = 0.5;
  if (cut == 2) right = 0.5;
}

TEST(EvaluationDepth, ElementwiseResultsAreNoLargerThanTheirOperands) {
  std::mt19937_64 random(7);
  for (int round = 0; round < 200; ++round) {
    quorlin::json::Value left;
    quorlin::json::Value right;
    random_operands(random, 6, left, right);
    quorlin::json::Object environment{{"a", left}, {"b", right}};
    // A failed evaluation would throw and fail the test, so each round also shows that the two
    // generated shapes combine.
    quorlin::json::Value result =
        quorlin::function::evaluate_value(quorlin::json::parse(call("Multiply", var("a"), var("b"))), environment);
    // The result can outgrow either operand but not their sum. For [[1,2],3] and [10,[20,30]] each
    // side counts 5 values and the result 7, against a bound of 10.
    EXPECT_LE(value_count(result), value_count(left) + value_count(right))
        << quorlin::json::to_compact(left) << " * " << quorlin::json::to_compact(right);
  }
  // A large non-number paired with an empty array is never examined.
  std::string big(1 << 16, 'a');
  // The string has 65536 characters and is no number, so it would be refused if any element met
  // it. It is carried down through 120 arrays to an empty one, where there is nothing to combine
  // with, and the result is just the nested arrays.
  quorlin::json::Object environment{{"b", big}};
  EXPECT_EQ(quorlin::json::to_compact(quorlin::function::evaluate_value(
                quorlin::json::parse(call("Add", nested_arrays(120, "[]"), var("b"))), environment)),
            nested_arrays(121, ""));
}

}  // namespace
