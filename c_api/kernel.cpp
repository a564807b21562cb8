// The kernel export: JSON request text in, compact JSON response text out.
#include <string>

#include "boundary.h"
#include "json/text.h"
#include "kernel/dispatcher.h"
#include "memory/context_memory.h"

using namespace quorlin;
using namespace quorlin::c_api;

extern "C" QZ_API char* qz_kernel_execute_json(QZ_Context* context, const char* request) {
  return guarded_reporting<char*>(context, [&]() -> char* {
    std::optional<std::string_view> text = argument_text(request);
    if (!text) {
      set_error(context, kStatusInvalidArgument);
      return nullptr;
    }
    // The call's request, result and answer text take their memory from what
    // the context kept of earlier calls, and give it back there; declared
    // after the scope, they are gone before it ends. The caller's copy of the
    // answer is an ordinary allocation of its final size.
    memory::CallScope scope(context_memory(context), memory::Binding::everything);
    // The request's formulas are read as a formula's JSON is: an integer
    // beyond 64 bits in them keeps its text, so it is the integer written and
    // not the double nearest it; what the operation records stays as given.
    json::Value value;
    try {
      value = kernel::read_request(*text);
    } catch (const QuorlinError& error) {
      set_error(context, error.kind() == QuorlinError::Kind::InvalidJson
                             ? std::string(kInvalidJsonPrefix) + error.payload()
                             : error.display());
      return nullptr;
    }
    json::Value response;
    try {
      response = kernel::execute_kernel(value);
    } catch (const QuorlinError& error) {
      set_error(context, error.display());
      return nullptr;
    }
    json::PieceText answer(memory::call_resource());
    json::write_compact(answer, response);
    return reported_string_result(answer.pieces());
  });
}
