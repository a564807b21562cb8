// The kernel export: JSON request text in, compact JSON response text out.
#include "boundary.h"
#include "json/text.h"
#include "kernel/dispatcher.h"

using namespace quorlin;
using namespace quorlin::c_api;

extern "C" QZ_API char* qz_kernel_execute_json(QZ_Context* context, const char* request) {
  return guarded_reporting<char*>(context, [&]() -> char* {
    std::optional<std::string_view> text = argument_text(request);
    if (!text) {
      set_error(context, kStatusInvalidArgument);
      return nullptr;
    }
    json::Value value;
    try {
      value = json::parse(*text);
    } catch (const QuorlinError& error) {
      set_error(context, std::string(kInvalidJsonPrefix) + error.payload());
      return nullptr;
    }
    json::Value response;
    try {
      response = kernel::execute_kernel(value);
    } catch (const QuorlinError& error) {
      set_error(context, error.display());
      return nullptr;
    }
    return reported_string_result(json::to_compact(response));
  });
}
