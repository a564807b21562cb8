#include "analysis/kernel_operations.h"

#include "analysis/evidence.h"

namespace quorlin::analysis {

namespace {

// "parts": a list of error evidence; one part that does not read fails the
// whole request.
json::Value compose_absolute_errors_operation(const json::Value& request) {
  std::vector<ErrorEvidence> parts =
      operation::decode<std::vector<ErrorEvidence>>(operation::required(request, "parts"));
  return to_json(compose_absolute_errors(parts));
}

}  // namespace

std::vector<operation::KernelOperation> analysis_kernel_operations() {
  return {{'C', "COMPOSE_ABSOLUTE_ERRORS", &compose_absolute_errors_operation}};
}

}  // namespace quorlin::analysis
