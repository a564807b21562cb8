/*
 * Works out the numeric type a library call returns by matching the call's short name against
 * fixed tables of names. read_call first copies the request into a Call with fallbacks filled in,
 * then apply_rules tries its rules in order and the first match decides. The rules build records
 * through execution_type or promote, or pass on the record of an operand, and wrap them as a
 * resolved result, with a cast entry where a conversion is involved. When no rule answers,
 * call_result reports the call as unresolved instead of failing. analysis_summary is independent
 * of this path and only judges and tidies the outcome of a whole analysis.
 */
#include "legacy_numeric_types/call_result.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "legacy_numeric_types/numeric_type.h"
#include "operation/kernel_operation.h"

namespace quorlin::legacy_numeric_types {

namespace {

using operation::array_member;
using operation::given_member;
using operation::member_or_null;
using operation::string_member;
using operation::string_member_or;

constexpr std::string_view kRoundingOrRange = "ROUNDING_OR_RANGE_CONDITIONS_REQUIRED";
constexpr std::string_view kExactIfInRange = "EXACT_IF_IN_RANGE";

// A matched name is also handed to execution_type as the target dtype, so an entry must be a name
// that function resolves: "int" becomes python.int through its alias, "int8" is a dtype itself.
constexpr std::string_view kConstructorCasts[] = {
    "int",   "bool",    "int8",    "int16",   "int32",   "int64",     "uint8",     "uint16",    "uint32",
    "uint64", "float", "float16", "float32", "float64", "complex", "complex64", "complex128",
};

struct ArrayConstructor {
  std::string_view short_name;
  std::string_view container;
};

// The container depends on the short name alone; the full name of the call is not consulted for
// these.
constexpr ArrayConstructor kArrayConstructors[] = {
    {"array", "numpy.ndarray"},
    {"asarray", "numpy.ndarray"},
    {"DataArray", "xarray.DataArray"},
    {"from_array", "dask.array.Array"},
};

constexpr std::string_view kArrayCreation[] = {"zeros", "empty", "ones", "full"};

// These calls return the record of their first operand as it stands; "where" with three or more
// operands is the exception.
constexpr std::string_view kDtypePreserving[] = {
    "sum",  "prod",     "dot",      "matmul", "einsum",   "abs",       "sqrt",      "log", "exp",  "power",
    "clip", "where",    "diff",     "gradient", "reshape", "transpose", "broadcast", "sel", "isel", "rename",
};

template <std::size_t N>
bool is_one_of(std::string_view name, const std::string_view (&names)[N]) {
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// The parts of a call that the rules read, with their fallbacks.
struct Call {
  std::string short_name;
  std::string name;
  std::optional<json::Value> receiver;
  json::Array args;
  std::optional<std::string> dtype;
  json::Value dimensions;
  json::Value literal_shape;

  // The receiver, when there is one, followed by the arguments.
  std::vector<const json::Value*> operands() const {
    // The pointers refer to this Call's own members, so they hold only while the Call lives and
    // its args are not changed.
    std::vector<const json::Value*> list;
    if (receiver) list.push_back(&*receiver);
    for (const json::Value& arg : args) list.push_back(&arg);
    return list;
  }
};

Call read_call(const json::Value& request) {
  Call call;
  call.short_name = string_member_or(request, "short");
  // The full name falls back to the short one, so the message for an unresolved call and the dask
  // prefix test have a text to work on.
  call.name = string_member_or(request, "name", call.short_name);
  if (const json::Value* receiver = given_member(request, "receiver")) call.receiver = *receiver;
  if (const json::Array* args = array_member(request, "args")) call.args = *args;
  if (const json::String* dtype = string_member(request, "dtype")) call.dtype = dtype->str();
  call.dimensions = member_or_null(request, "dimensions");
  call.literal_shape = member_or_null(request, "literal_shape");
  return call;
}

std::string container_of(const json::Value& record) {
  return std::string(string_member_or(record, "container", kPythonScalar));
}

// A record of `dtype_name` that keeps the source's container, shape and dimensions.
json::Value record_like(std::string_view dtype_name, const json::Value& source, std::string provenance) {
  return to_json(execution_type(dtype_name, container_of(source), member_or_null(source, "shape"),
                                member_or_null(source, "dimensions"), std::move(provenance)));
}

// Both names are read from records, not from the request, so the target is the canonical one: a
// cast by "int" is recorded with the target python.int.
json::Value cast_record(const json::Value& source, const json::Value& type, std::string_view exact) {
  json::Object cast;
  cast.insert_or_assign("source", json::Value(dtype(source)));
  cast.insert_or_assign("target", json::Value(dtype(type)));
  cast.insert_or_assign("explicit", json::Value(true));
  cast.insert_or_assign("exact", json::Value(exact));
  return cast;
}

json::Value resolved(json::Value type) {
  json::Object result;
  result.insert_or_assign("status", json::Value("RESOLVED"));
  result.insert_or_assign("type", std::move(type));
  return result;
}

json::Value resolved_with_cast(json::Value type, json::Value cast) {
  json::Value result = resolved(std::move(type));
  result.as_object().insert_or_assign("cast", std::move(cast));
  return result;
}

// The answer still carries a type, of unknown dtype in a Python scalar container, so a reader
// finds a "type" member whether or not a rule applied.
json::Value unresolved(const Call& call) {
  json::Object result;
  result.insert_or_assign("code", json::Value("CALL_DTYPE_UNRESOLVED"));
  result.insert_or_assign("message", json::Value("dtype contract unavailable for " + call.name));
  result.insert_or_assign("status", json::Value("UNRESOLVED"));
  result.insert_or_assign(
      "type", to_json(execution_type(kUnknownDtype, std::string(kPythonScalar), {}, {}, "CALL_DTYPE_UNRESOLVED")));
  return result;
}

// A conversion to an integer is exact when the value is in range only if the
// source already holds integral values; from a float, a complex or an
// unknown source it truncates, so it needs rounding conditions as well.
std::string_view constructor_cast_exactness(const json::Value& source, const json::Value& type) {
  const std::string source_kind = kind(source);
  const bool integral_source = source_kind == "integer" || source_kind == "bool";
  // An int64 source cast to int8 gives EXACT_IF_IN_RANGE, a float64 source cast to int8 gives
  // ROUNDING_OR_RANGE_CONDITIONS_REQUIRED. A target of any other kind, bool included, also takes
  // the second answer.
  return kind(type) == "integer" && integral_source ? kExactIfInRange : kRoundingOrRange;
}

// Needs at least one argument, since front() on an empty array is undefined; apply_rules checks
// this before calling.
std::optional<json::Value> array_constructor(const Call& call, std::string_view container) {
  const json::Value& data = call.args.front();
  if (call.dtype) {
    json::Value type = to_json(execution_type(*call.dtype, std::string(container), member_or_null(data, "shape"),
                                              call.dimensions, "array constructor dtype"));
    // Equal dtypes mean no conversion, and the cast is then null rather than left out. It has to
    // be built before the type is moved into the result on the next line.
    json::Value cast = dtype(type) == dtype(data) ? json::Value() : cast_record(data, type, kRoundingOrRange);
    return resolved_with_cast(std::move(type), std::move(cast));
  }
  // Without a dtype the data's own record is kept and only relocated. Data
  // that is no record (a number, text, list) has no type to keep.
  if (!data.is_object() && !data.is_null()) return std::nullopt;
  // Null data starts from an empty object, so the resulting type holds only the container and the
  // dimensions and names no dtype.
  json::Object type = data.is_object() ? data.as_object() : json::Object();
  type.insert_or_assign("container", json::Value(container));
  type.insert_or_assign("dimensions", call.dimensions);
  return resolved_with_cast(std::move(type), json::Value());
}

// The order matters: the casts, astype and the array constructors check for the operand they need,
// array creation needs none, and the rules after it rely on a non-empty operand list. An empty
// optional means that no rule applied.
std::optional<json::Value> apply_rules(const Call& call) {
  const std::string& short_name = call.short_name;
  if (is_one_of(short_name, kConstructorCasts) && !call.args.empty()) {
    const json::Value& source = call.args.front();
    json::Value type = record_like(short_name, source, "explicit constructor cast");
    json::Value cast = cast_record(source, type, constructor_cast_exactness(source, type));
    return resolved_with_cast(std::move(type), std::move(cast));
  }
  // An astype call without a receiver falls through, and no later rule names it, so it ends as
  // unresolved.
  if (short_name == "astype" && call.receiver) {
    json::Value type =
        record_like(call.dtype.value_or(std::string(kUnknownDtype)), *call.receiver, "explicit astype cast");
    json::Value cast = cast_record(*call.receiver, type, kRoundingOrRange);
    return resolved_with_cast(std::move(type), std::move(cast));
  }
  for (const ArrayConstructor& constructor : kArrayConstructors) {
    if (short_name == constructor.short_name && !call.args.empty()) {
      return array_constructor(call, constructor.container);
    }
  }
  if (is_one_of(short_name, kArrayCreation)) {
    // Only the full name can tell the libraries apart: "da.zeros" and "dask.array.zeros" give a
    // dask array, while "np.zeros" or a bare "zeros" gives a numpy one.
    const bool dask = call.name.starts_with("da.") || call.name.starts_with("dask.array.");
    // Without a dtype the elements are taken as float64. The shape is the request's literal_shape,
    // null when absent, and the dimensions stay null.
    return resolved(to_json(execution_type(call.dtype.value_or("float64"),
                                           dask ? "dask.array.Array" : "numpy.ndarray", call.literal_shape, {},
                                           "array creation rule")));
  }
  const std::vector<const json::Value*> operands = call.operands();
  // The rules below read the front of the list, so a call with neither receiver nor arguments must
  // leave here.
  if (operands.empty()) return std::nullopt;
  if (is_one_of(short_name, kDtypePreserving)) {
    // For the operands c, a, b the result is the promotion of a and b, and the dtype of the
    // condition c has no influence. The answer of promote is returned as it is, so a failed
    // promotion shows PROMOTION_UNRESOLVED and not the call's own code.
    if (short_name == "where" && operands.size() >= 3) {
      return promote(*operands[operands.size() - 2], *operands.back());
    }
    return resolved(*operands.front());
  }
  if (short_name == "mean") {
    const json::Value& first = *operands.front();
    const std::string first_kind = kind(first);
    // A float or complex operand keeps its record. Other kinds, such as integer, bool or unknown,
    // give float64 with the operand's container, shape and dimensions: the mean of an int32 array
    // is a float64 array.
    if (first_kind == "float" || first_kind == "complex") return resolved(first);
    return resolved(record_like("float64", first, "mean accumulator/result rule"));
  }
  return std::nullopt;
}

}  // namespace

json::Value call_result(const json::Value& request) {
  const Call call = read_call(request);
  std::optional<json::Value> result = apply_rules(call);
  return result ? std::move(*result) : unresolved(call);
}

json::Value analysis_summary(const json::Value& request) {
  const json::Value* outputs = request.get("outputs");
  const json::Value* diagnostics = request.get("diagnostics");
  // A missing or non-array "diagnostics" does not count as empty, so the types are resolved only
  // when the request states that there were no problems.
  const bool resolved_types = outputs && outputs->is_object() && !outputs->as_object().empty() && diagnostics &&
                              diagnostics->is_array() && diagnostics->as_array().empty();

  json::Array domains;
  if (const json::Value* given = request.get("domains"); given && given->is_array()) {
    for (const json::Value& domain : given->as_array()) {
      if (!(domain.is_string() && domain.as_string() == "Unknown")) domains.push_back(domain);
    }
  }
  // Two non-strings compare as equivalent, and the stable sort therefore keeps their given order.
  // ["Real", 3, "Integer"] becomes [3, "Integer", "Real"].
  std::stable_sort(domains.begin(), domains.end(), [](const json::Value& a, const json::Value& b) {
    if (a.is_string() != b.is_string()) return !a.is_string();
    return a.is_string() && a.as_string() < b.as_string();
  });
  // Sorting has put equal strings side by side, so this removes every repeated string. Non-strings
  // were not ordered among themselves, so 1, 2, 1 stays as it is while 1, 1 becomes 1.
  domains.erase(std::unique(domains.begin(), domains.end()), domains.end());

  json::Object mathematical_domain;
  mathematical_domain.insert_or_assign("category", json::Value("symbolic_numeric"));
  mathematical_domain.insert_or_assign("domains", std::move(domains));
  mathematical_domain.insert_or_assign(
      "separation", json::Value("execution dtype is metadata and does not replace Mathematical Expression IR"));

  json::Object summary;
  summary.insert_or_assign("status", json::Value(resolved_types ? "TYPE_RESOLVED" : "TYPE_UNRESOLVED"));
  summary.insert_or_assign("mathematical_domain", std::move(mathematical_domain));
  return summary;
}

}  // namespace quorlin::legacy_numeric_types
