// Mathematical function objects: the callable view of one IR expression.
//
// A MathematicalFunction holds the expression, the names it is called with,
// fixed parameter values, its signature and the metadata carried over from
// the object it was made from. Every operation here is a pure function of its
// arguments; a record owns all of its members outright, so copies share
// nothing.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ir/document.h"
#include "json/limits.h"
#include "json/record.h"
#include "json/value.h"

namespace quorlin::function {

// The deepest expression a function may hold: its record wraps the expression
// in one more level, and a record the library writes must read back within
// the reader's json::kMaxDepth.
inline constexpr std::size_t kMaxExpressionDepth = json::kMaxWrappedDepth;

struct MathematicalFunction {
  std::string schema_version;
  // Names the function is called with, in calling order. A record read from
  // JSON keeps its list exactly as written; records built here list the free
  // variables of the expression.
  std::vector<std::string> variables;
  // Values bound before the caller's bindings.
  json::Object parameters;
  json::Value expression;
  FunctionType function_type;
  std::optional<std::string> dtype;
  std::optional<Shape> shape;
  // Unit names of the value, distinct from the signature's own units.
  std::vector<std::string> units;
  std::vector<std::string> assumptions;
  json::Array evidence;
  std::optional<json::Value> provenance;

  // A function of the free variables of `expression`, with an unknown
  // signature and no parameters. Any JSON value is an expression, but one
  // nesting deeper than kMaxExpressionDepth levels is refused
  // (InvalidSemanticDocument): the record written around it could not be read
  // back.
  static MathematicalFunction from_expression(json::Value expression, std::vector<std::string> assumptions,
                                              json::Array evidence,
                                              std::optional<json::Value> provenance);

  // The function of an IR expression with the metadata a caller supplies
  // beside it. When the metadata is an object: its "assumptions", when
  // present, must be a list of strings (else InvalidJson with the reader's
  // message); its "evidence" is taken when it is a list and ignored
  // otherwise; its "provenance" is taken whatever its value, null included.
  // Metadata of any other kind gives the defaults.
  static MathematicalFunction from_ir(json::Value expression, const json::Value& metadata);

  // A new function with the bound names replaced in the expression and added
  // to the parameters (replacing parameters of the same name); its variables
  // are the free variables of the new expression. Fails (InvalidJson) when
  // the new expression would nest deeper than kMaxExpressionDepth levels, and
  // (InvalidSemanticDocument) when building it would pass the result budget.
  MathematicalFunction substitute(const json::Object& bindings) const;

  // A summary object: signature names, metadata and the semantic hash of the
  // expression. Fails only when the hash cannot be computed.
  json::Value inspect() const;

  // The TeX rendering of the expression.
  std::string to_tex() const;

  // The value of the expression with the parameters and then `bindings` in
  // scope. Every listed variable must have a value. Failures are thrown as
  // QuorlinError with the evaluator's texts (see function/evaluate.h).
  json::Value evaluate_json(const json::Object& bindings) const;
};

// The names of FreeVariable nodes not shadowed by an enclosing binder, each
// once, in ascending byte order. A binder is a node with a string
// "bound_index", or, without any "bound_index", a Lambda or Integral with a
// string "variable"; its name shadows the whole node, bounds included.
std::set<std::string> free_variables(const json::Value& expression);

// A copy of `value` in which every FreeVariable node whose name is bound is
// replaced by a copy of its bound value, at any depth and regardless of
// binders. Bound values are not walked again. Fails when the copy would pass
// the result budget (json/limits.h).
json::Value substitute_free_variables(const json::Value& value, const json::Object& bindings);

// The record as compact JSON text, members in declared order, absent members
// as null.
void write_json_text(std::string& out, const MathematicalFunction& function);
std::string to_json_text(const MathematicalFunction& function);

}  // namespace quorlin::function

namespace quorlin::json {

// Read from an object (members by name, unknown names skipped) or from an
// array of the members in declared order. Read straight from text with
// read_from_text, a member named twice is refused.
template <>
struct Codec<function::MathematicalFunction> : RecordCodec<function::MathematicalFunction> {
  static RecordSchema<function::MathematicalFunction> describe();
};

}  // namespace quorlin::json
