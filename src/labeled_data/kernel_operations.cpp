#include "labeled_data/kernel_operations.h"

#include "labeled_data/labeled_data.h"

namespace quorlin::labeled_data {

namespace {

// The labels a binary operation aligns, each operand's coordinates written
// by name or in the record's array form (its fifth member): two labels are
// one label only when they are the same number.
constexpr std::string_view kLabels[] = {"/left/coordinates/*", "/right/coordinates/*", "/left/4/*", "/right/4/*"};

// What the answers copy as written: a selection's selector, an
// interpolation's new coordinates, the value IR of each operand (by name or
// as the record's third member), a binary operation's value operation and a
// reduction's reducer, dtype and keepdims. An integer beyond 64 bits written
// bare there is the integer written, a Constant keeping its text, as in a
// formula, never the double nearest it.
constexpr std::string_view kCopied[] = {
    "/selector",       "/new_coordinates", "/input/value_ir", "/input/2", "/left/value_ir", "/left/2",
    "/right/value_ir", "/right/2",         "/value_operation", "/reduction", "/dtype",      "/keepdims",
};

}  // namespace

std::vector<operation::KernelOperation> labeled_data_kernel_operations() {
  return {{'C', "LABELED_DATA", &labeled_data_operation, "labeled-data", {}, kCopied, {}, kLabels}};
}

}  // namespace quorlin::labeled_data
