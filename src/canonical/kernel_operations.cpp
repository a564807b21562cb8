/*
 * Turns canonicalization, hashing, comparison and TeX rendering into handlers that take a JSON
 * request and return a JSON value. Each handler pulls its operands from the request by member
 * name, and a table pairs it with its operation name and operand paths.
 */
#include "canonical/kernel_operations.h"

#include "canonical/canonical.h"
#include "render/tex.h"

namespace quorlin::canonical {

namespace {

// Wraps a result under one name, so a true comparison becomes {"equal": true}.
json::Value single_member(std::string_view name, json::Value value) {
  json::Object object;
  object.insert_or_assign(std::string(name), std::move(value));
  return object;
}

// The canonical value itself, not wrapped.
json::Value canonicalize_operation(const json::Value& request) {
  // The options are the defaults whatever else the request holds.
  return canonicalize(operation::required(request, "expression"), CanonicalOptions{});
}

json::Value semantic_hash_operation(const json::Value& request) {
  return single_member("semantic_hash", semantic_hash(operation::required(request, "expression")));
}

json::Value equal_operation(const json::Value& request) {
  // Separate statements fix the lookup order, left first; as arguments of one call it would be
  // unspecified.
  const json::Value& left = operation::required(request, "left");
  const json::Value& right = operation::required(request, "right");
  return single_member("equal", semantic_equal(left, right));
}

json::Value render_tex_operation(const json::Value& request) {
  return single_member("tex", render::to_checked_tex(operation::required(request, "expression")));
}

// The members each operation reads as formulas.
constexpr std::string_view kExpression[] = {"/expression"};
constexpr std::string_view kLeftAndRight[] = {"/left", "/right"};

}  // namespace

// A row's paths must match the member names its handler reads.
std::vector<operation::KernelOperation> canonical_kernel_operations() {
  return {
      {'B', "CANONICALIZE", canonicalize_operation, {}, {}, kExpression},
      {'B', "SEMANTIC_HASH", semantic_hash_operation, {}, {}, kExpression},
      {'B', "EQUAL", equal_operation, {}, {}, kLeftAndRight},
      {'B', "RENDER_TEX", render_tex_operation, {}, {}, kExpression},
  };
}

}  // namespace quorlin::canonical
