/*
 * Scans the given table in order and returns a pointer to the matching row, or null.
 */
#include "function/library_functions.h"

namespace quorlin::function {

const LibraryFunction* library_function(std::string_view name, std::span<const LibraryFunction> table) {
  for (const LibraryFunction& row : table) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

}  // namespace quorlin::function
