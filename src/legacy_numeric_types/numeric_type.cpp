/*
 * Resolves dtype names to records of kind, width, signedness and range behaviour, and decides
 * which dtype two such records combine to. execution_type passes a name through the aliases and
 * the dtype table and fills a NumericTypeRecord, which to_json turns into its JSON form; dtype,
 * kind and bits read that form back with fallbacks for missing members. promote reads both
 * operands this way, lets promotion_rule choose a dtype name and a rule, and sends the name
 * through execution_type again. The numeric fields of a promoted record thus come from the table,
 * while its container, shape and dimensions come from the operands. The tables are constant and no
 * state is kept between calls.
 */
#include "legacy_numeric_types/numeric_type.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "operation/kernel_operation.h"

namespace quorlin::legacy_numeric_types {

namespace {

using operation::string_member;
using operation::string_member_or;

constexpr std::string_view kPythonPrefix = "python.";

// One canonical dtype. A width or signedness of -1 is written as null.
struct DtypeRow {
  std::string_view dtype;
  std::string_view kind;
  int bits;
  int is_signed;
  std::string_view domain;
  std::string_view overflow;
  std::string_view underflow;
};

constexpr std::string_view kModularWrap = "MODULAR_WRAP";
constexpr std::string_view kIeeeInfinity = "IEEE_INFINITY";
constexpr std::string_view kNotApplicable = "NOT_APPLICABLE";
constexpr std::string_view kGradualSubnormal = "GRADUAL_SUBNORMAL";

// Complex widths count both parts, so complex64 holds two 32-bit floats; the complex promotion
// rule relies on this. The "python." prefix marks the scalars that promotion treats as weak, so
// python.float and float64 are separate rows despite equal widths.
constexpr DtypeRow kDtypes[] = {
    {"bool", "bool", 1, -1, "Boolean", kNotApplicable, kNotApplicable},
    {"int8", "integer", 8, 1, "Integer", kModularWrap, kNotApplicable},
    {"int16", "integer", 16, 1, "Integer", kModularWrap, kNotApplicable},
    {"int32", "integer", 32, 1, "Integer", kModularWrap, kNotApplicable},
    {"int64", "integer", 64, 1, "Integer", kModularWrap, kNotApplicable},
    {"uint8", "integer", 8, 0, "Natural", kModularWrap, kNotApplicable},
    {"uint16", "integer", 16, 0, "Natural", kModularWrap, kNotApplicable},
    {"uint32", "integer", 32, 0, "Natural", kModularWrap, kNotApplicable},
    {"uint64", "integer", 64, 0, "Natural", kModularWrap, kNotApplicable},
    {"float16", "float", 16, 1, "Real", kIeeeInfinity, kGradualSubnormal},
    {"float32", "float", 32, 1, "Real", kIeeeInfinity, kGradualSubnormal},
    {"float64", "float", 64, 1, "Real", kIeeeInfinity, kGradualSubnormal},
    {"complex64", "complex", 64, 1, "Complex", kIeeeInfinity, kGradualSubnormal},
    {"complex128", "complex", 128, 1, "Complex", kIeeeInfinity, kGradualSubnormal},
    {"python.int", "integer", -1, 1, "Integer", "UNBOUNDED_INTEGER", kNotApplicable},
    {"python.float", "float", 64, 1, "Real", kIeeeInfinity, kGradualSubnormal},
    {"python.complex", "complex", 128, 1, "Complex", kIeeeInfinity, kGradualSubnormal},
};

// Stands in for any name the table lacks. Its -1 entries become null bits and a null sign in the
// record.
constexpr DtypeRow kUnknownRow = {kUnknownDtype, "unknown", -1, -1, "Unknown", "UNRESOLVED", "UNRESOLVED"};

struct Alias {
  std::string_view given;
  std::string_view canonical;
};

// Matched against the whole text, case included. The two bool_ spellings need entries of their own
// because cutting the prefix would leave "bool_", which is no row of the table.
constexpr Alias kAliases[] = {
    {"int", "python.int"}, {"float", "python.float"}, {"complex", "python.complex"},
    {"double", "float64"}, {"single", "float32"},     {"boolean", "bool"},
    {"np.bool_", "bool"},  {"numpy.bool_", "bool"},
};

// Aliases apply to the given text only; a library prefix is then cut back to
// the last component, which is not looked up as an alias again.
std::string_view canonical_name(std::string_view given) {
  for (const Alias& alias : kAliases) {
    if (alias.given == given) return alias.canonical;
  }
  // "np.float32" has its last dot at index 2, so the cut leaves "float32". The result is a view
  // into the given text and must not outlive it.
  if (given.starts_with("np.") || given.starts_with("numpy.")) return given.substr(given.rfind('.') + 1);
  return given;
}

// Never fails: an unmatched name yields the unknown row. The returned reference points to a
// constant table and stays valid.
const DtypeRow& dtype_row(std::string_view name) {
  for (const DtypeRow& row : kDtypes) {
    if (row.dtype == name) return row;
  }
  return kUnknownRow;
}

// Empty when the member is missing, null or not a boolean, which keeps an unstated sign apart from
// an explicit false.
std::optional<bool> signedness(const json::Value& record) {
  const json::Value* member = record.get("signed");
  if (member && member->is_bool()) return member->as_bool();
  return std::nullopt;
}

bool is_python_scalar(std::string_view dtype_name) {
  return dtype_name.size() >= kPythonPrefix.size() && dtype_name.starts_with(kPythonPrefix);
}

// The order of Python's own numeric types, where the higher level wins. Names outside the tower
// give -1.
int tower_level(std::string_view dtype_name) {
  if (dtype_name == "python.int") return 0;
  if (dtype_name == "python.float") return 1;
  if (dtype_name == "python.complex") return 2;
  return -1;
}

// Ranks kinds by how much they can represent, so that a scalar's kind can be compared with an
// array's. An unknown kind ranks below bool.
int kind_level(std::string_view kind_name) {
  if (kind_name == "bool") return 0;
  if (kind_name == "integer") return 1;
  if (kind_name == "float") return 2;
  if (kind_name == "complex") return 3;
  return -1;
}

// Stops at the largest 64-bit value instead of wrapping. Widths are read from JSON records and can
// be arbitrarily large, and a wrapped product would look like a small width.
std::uint64_t doubled(std::uint64_t width) {
  return width > std::numeric_limits<std::uint64_t>::max() / 2 ? std::numeric_limits<std::uint64_t>::max()
                                                               : width * 2;
}

struct Promotion {
  std::string dtype;
  std::string_view rule;
};

// The first rule that applies decides; none gives no promotion.
std::optional<Promotion> promotion_rule(const json::Value& left, const json::Value& right) {
  const std::string left_dtype = dtype(left);
  const std::string right_dtype = dtype(right);
  if (left_dtype == kUnknownDtype || right_dtype == kUnknownDtype) return std::nullopt;

  const bool left_python = is_python_scalar(left_dtype);
  const bool right_python = is_python_scalar(right_dtype);
  if (left_python && right_python) {
    // python.int with python.float compares 0 with 1 and gives python.float. On equal levels the
    // left name is kept, which is then the same as the right one.
    return Promotion{tower_level(left_dtype) < tower_level(right_dtype) ? right_dtype : left_dtype,
                     "PYTHON_NUMERIC_TOWER"};
  }
  if (left_python != right_python) {
    // A Python scalar is weak: it takes the array's dtype unless its kind is
    // higher, and then only widens the kind.
    const json::Value& scalar = left_python ? left : right;
    const json::Value& array = left_python ? right : left;
    const std::string scalar_kind = kind(scalar);
    // A python.float with an int32 array compares 2 with 1 and widens to float64. A python.int
    // with a float32 array compares 1 with 2, so the array stays float32.
    if (kind_level(scalar_kind) > kind_level(kind(array))) {
      if (scalar_kind == "float") return Promotion{"float64", "PYTHON_SCALAR_KIND_WIDENING"};
      if (scalar_kind == "complex") {
        // Real parts of up to 32 bits fit complex64: a python.complex with a float32 array gives
        // complex64, with a float64 array complex128.
        return Promotion{bits(array) < 33 ? "complex64" : "complex128", "PYTHON_SCALAR_KIND_WIDENING"};
      }
    }
    // The rule's name carries the condition that the scalar's value must fit the array's dtype;
    // values are not seen here, so it is not checked.
    return Promotion{dtype(array), "WEAK_PYTHON_SCALAR_REQUIRES_REPRESENTABILITY"};
  }
  // Bool has to be settled before the kind rules, because the integer rule below requires both
  // kinds to be "integer". Two bools give bool through the first of these lines.
  if (left_dtype == "bool") return Promotion{right_dtype, "BOOL_PROMOTION"};
  if (right_dtype == "bool") return Promotion{left_dtype, "BOOL_PROMOTION"};

  const std::string left_kind = kind(left);
  const std::string right_kind = kind(right);
  if (left_kind == "complex" || right_kind == "complex") {
    // A real operand needs its width once for each part, a complex one already counts both.
    // float32 with complex64 gives 64 and 64, hence complex64; float64 with complex64 gives 128
    // and 64, hence complex128.
    auto contribution = [](const std::string& operand_kind, std::uint64_t width) {
      return operand_kind == "complex" ? width : doubled(width);
    };
    const std::uint64_t width =
        std::max(contribution(left_kind, bits(left)), contribution(right_kind, bits(right)));
    return Promotion{width <= 64 ? "complex64" : "complex128", "COMPLEX_WIDENING"};
  }
  if (left_kind == "float" || right_kind == "float") {
    // The wider operand decides even when it is the integer: int64 with float32 gives 64 and so
    // float64, int8 with float16 gives 16 and stays float16.
    const std::uint64_t width = std::max(bits(left), bits(right));
    return Promotion{width <= 16 ? "float16" : width <= 32 ? "float32" : "float64", "FLOAT_WIDENING"};
  }
  if (left_kind == "integer" && right_kind == "integer") {
    const std::optional<bool> left_signed = signedness(left);
    const std::optional<bool> right_signed = signedness(right);
    // With equal signs the wider width is enough: int8 with int32 gives int32, uint8 with uint16
    // gives uint16.
    if (left_signed == right_signed) {
      const std::string prefix = left_signed == true ? "int" : "uint";
      return Promotion{prefix + std::to_string(std::max(bits(left), bits(right))), "INTEGER_WIDENING"};
    }
    const bool left_is_signed = left_signed == true;
    const json::Value& signed_operand = left_is_signed ? left : right;
    const json::Value& unsigned_operand = left_is_signed ? right : left;
    const std::uint64_t unsigned_bits = bits(unsigned_operand);
    // A signed type that is strictly wider already covers the unsigned range: int32 with uint16
    // stays int32. Equal widths do not pass, since the sign takes one bit.
    if (bits(signed_operand) > unsigned_bits) return Promotion{dtype(signed_operand), "SIGNED_UNSIGNED_SAFE_WIDENING"};
    // The signed operand is no wider than the unsigned one here, so the first signed width above
    // the unsigned width covers both. int8 with uint8 gives int16 and int32 with uint32 gives
    // int64; with uint64 no width is left and float64 is used.
    for (std::uint64_t width : {16u, 32u, 64u}) {
      if (width > unsigned_bits) return Promotion{"int" + std::to_string(width), "SIGNED_UNSIGNED_SAFE_WIDENING"};
    }
    return Promotion{"float64", "SIGNED_UNSIGNED_NO_INTEGER_SUPERTYPE"};
  }
  // Reached when the kinds match no rule, for example when a record names a dtype but has no
  // "kind".
  return std::nullopt;
}

// The left operand's shape or dimensions unless null, else the right one's.
json::Value operand_member(const json::Value& left, const json::Value& right, std::string_view name) {
  const json::Value* member = left.get(name);
  if (member && !member->is_null()) return *member;
  member = right.get(name);
  return operation::copy_or(member);
}

// An array's container wins over a Python scalar's.
std::string promoted_container(const json::Value& left, const json::Value& right) {
  const json::String* container = string_member(left, "container");
  // The left container is taken whenever it is not the Python scalar one, even if the right
  // operand has an array container too.
  if (container && *container != kPythonScalar) return *container;
  return std::string(string_member_or(right, "container", kPythonScalar));
}

}  // namespace

// Takes the record by value so that its texts, shape and dimensions can be moved out. Absent bits
// and sign are written as null, so the members are present in each record.
json::Value to_json(NumericTypeRecord record) {
  json::Object object;
  object.insert_or_assign("dtype", json::Value(std::move(record.dtype)));
  object.insert_or_assign("kind", json::Value(std::move(record.kind)));
  object.insert_or_assign("bits", record.bits ? json::Value(*record.bits) : json::Value());
  object.insert_or_assign("signed", record.is_signed ? json::Value(*record.is_signed) : json::Value());
  object.insert_or_assign("mathematical_domain", json::Value(std::move(record.mathematical_domain)));
  object.insert_or_assign("container", json::Value(std::move(record.container)));
  object.insert_or_assign("shape", std::move(record.shape));
  object.insert_or_assign("dimensions", std::move(record.dimensions));
  object.insert_or_assign("overflow", json::Value(std::move(record.overflow)));
  object.insert_or_assign("underflow", json::Value(std::move(record.underflow)));
  object.insert_or_assign("provenance", json::Value(std::move(record.provenance)));
  return object;
}

NumericTypeRecord execution_type(std::string_view dtype_name, std::string container, json::Value shape,
                                 json::Value dimensions, std::string provenance) {
  // The record takes its dtype from the row and not from the caller's text: "int" is stored as
  // python.int, and a name without a row as the unknown dtype.
  const DtypeRow& row = dtype_row(canonical_name(dtype_name));
  NumericTypeRecord record;
  record.dtype = std::string(row.dtype);
  record.kind = std::string(row.kind);
  // The test must come before the cast, because -1 cast to an unsigned type would become a huge
  // width. python.int, which has no fixed width, therefore ends with null bits.
  if (row.bits >= 0) record.bits = static_cast<std::uint64_t>(row.bits);
  if (row.is_signed >= 0) record.is_signed = row.is_signed == 1;
  record.mathematical_domain = std::string(row.domain);
  record.container = std::move(container);
  record.shape = std::move(shape);
  record.dimensions = std::move(dimensions);
  record.overflow = std::string(row.overflow);
  record.underflow = std::string(row.underflow);
  record.provenance = std::move(provenance);
  return record;
}

std::string dtype(const json::Value& record) { return std::string(string_member_or(record, "dtype", kUnknownDtype)); }

std::string kind(const json::Value& record) { return std::string(string_member_or(record, "kind", kUnknownDtype)); }

// Gives 0 for a member that is missing, null or not an unsigned number. In the width comparisons 0
// loses to any stated width.
std::uint64_t bits(const json::Value& record) {
  const json::Value* member = record.get("bits");
  const json::Number* number = member ? member->if_number() : nullptr;
  return number && number->kind() == json::NumberKind::Unsigned ? number->as_unsigned() : 0;
}

// A pair without a rule is an ordinary result with the status UNRESOLVED and an unknown type, not
// an error. A resolved result also names the rule that decided, so a reader can tell which
// conditions come with it.
json::Value promote(const json::Value& left, const json::Value& right) {
  std::optional<Promotion> promotion = promotion_rule(left, right);
  json::Object result;
  if (!promotion) {
    result.insert_or_assign("code", json::Value("PROMOTION_UNRESOLVED"));
    result.insert_or_assign("message", json::Value("no rule for " + dtype(left) + " and " + dtype(right)));
    result.insert_or_assign("status", json::Value("UNRESOLVED"));
    result.insert_or_assign(
        "type", to_json(execution_type(kUnknownDtype, std::string(kPythonScalar), {}, {}, "PROMOTION_UNRESOLVED")));
    return result;
  }
  result.insert_or_assign("rule", json::Value(promotion->rule));
  result.insert_or_assign("status", json::Value("RESOLVED"));
  result.insert_or_assign("type", to_json(execution_type(promotion->dtype, promoted_container(left, right),
                                                         operand_member(left, right, "shape"),
                                                         operand_member(left, right, "dimensions"),
                                                         "promotion rule")));
  return result;
}

}  // namespace quorlin::legacy_numeric_types
