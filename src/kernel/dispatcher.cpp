#include "kernel/dispatcher.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ir/literal.h"
#include "json/limits.h"
#include "kernel/operation_table.h"
#include "text/case_mapping.h"

namespace quorlin::kernel {

using operation::KernelOperation;
using operation::required;

namespace {

constexpr std::string_view kSchemaVersionUnsupported = "KERNEL_SCHEMA_VERSION_UNSUPPORTED";
constexpr std::string_view kUnknownOperation = "semantic kernel operation";

constexpr std::string_view kResultSubject = " result";

// "{words} result", the subject of the refusal of a result too deep to answer:
// the row's own words, else the operation's name in lower case with spaces.
std::string result_subject(const KernelOperation& row) {
  std::string subject(row.words);
  if (subject.empty()) {
    subject = text::ascii_lowercase(row.name);
    std::replace(subject.begin(), subject.end(), '_', ' ');
  }
  subject += kResultSubject;
  return subject;
}

const KernelOperation* find_operation(const json::Value& kernel, const json::Value& operation) {
  const json::String* letter = kernel.if_string();
  const json::String* name = operation.if_string();
  if (!letter || !name || letter->size() != 1) return nullptr;
  for (const KernelOperation& row : operation_table()) {
    if (row.kernel == (*letter)[0] && row.name == *name) return &row;
  }
  return nullptr;
}

// The members the request's operation reads as formulas and records as
// given; none for a request that names no operation.
ir::RequestMembers request_members(const json::Value& request) {
  const json::Value* kernel = request.get("kernel");
  const json::Value* operation = request.get("operation");
  if (kernel == nullptr || operation == nullptr) return {};
  const KernelOperation* row = find_operation(*kernel, *operation);
  if (row == nullptr) return {};
  return {.formulas = row->formulas, .recorded = row->recorded, .numbers = row->numbers, .compared = row->compared};
}

}  // namespace

json::Value read_request(std::string_view text) {
  return ir::parse_request_keeping_integer_texts(text, &request_members);
}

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
  const KernelOperation* row = find_operation(kernel, operation);
  if (!row) throw QuorlinError::unsupported_native_component(kUnknownOperation);

  // Operations copy request values into their results, some a few levels
  // deeper than the request held them; a result the envelope could not carry
  // within the depth policy is refused, so every response reads back.
  json::Value result = row->handler(request);
  json::require_wrapped_depth(result, result_subject(*row));

  // The members in key order, gathered at their final size.
  json::Members response;
  response.reserve(4);
  response.push_back({"kernel", kernel});
  response.push_back({"operation", operation});
  response.push_back({"result", std::move(result)});
  response.push_back({"schema_version", json::Value(json::kSchemaVersion)});
  return json::Object::from_unsorted(std::move(response));
}

}  // namespace quorlin::kernel
