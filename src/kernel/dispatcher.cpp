#include "kernel/dispatcher.h"

#include <string>
#include <vector>

#include "kernel/operation_table.h"

namespace quorlin::kernel {

namespace {

constexpr std::string_view kSchemaVersionUnsupported = "KERNEL_SCHEMA_VERSION_UNSUPPORTED";
constexpr std::string_view kUnknownOperation = "semantic kernel operation";

OperationHandler find_handler(const json::Value& kernel, const json::Value& operation) {
  const json::String* letter = kernel.if_string();
  const json::String* name = operation.if_string();
  if (!letter || !name || letter->size() != 1) return nullptr;
  for (const KernelOperation& row : operation_table()) {
    if (row.kernel == (*letter)[0] && row.name == *name) return row.handler;  // null until built
  }
  return nullptr;
}

}  // namespace

json::Value execute_kernel(const json::Value& request) {
  // The version is checked first, so a bad version fails before anything else.
  if (const json::Value* version = request.get("schema_version")) {
    if (const json::String* text = version->if_string(); text && *text != json::kSchemaVersion) {
      throw QuorlinError::invalid_semantic_document(std::string(kSchemaVersionUnsupported));
    }
  }
  // Presence of both is checked before either type.
  const json::Value& kernel = required(request, "kernel");
  const json::Value& operation = required(request, "operation");
  OperationHandler handler = find_handler(kernel, operation);
  if (!handler) throw QuorlinError::unsupported_native_component(kUnknownOperation);

  // The members in key order, gathered at their final size.
  json::Members response;
  response.reserve(4);
  response.push_back({"kernel", kernel});
  response.push_back({"operation", operation});
  response.push_back({"result", handler(request)});
  response.push_back({"schema_version", json::Value(json::kSchemaVersion)});
  return json::Object::from_unsorted(std::move(response));
}

}  // namespace quorlin::kernel
