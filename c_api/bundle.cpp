// The audit-bundle export: a result sealed with three caller sections.
#include "boundary.h"
#include "bundle/audit_bundle.h"
#include "handles.h"
#include "json/text.h"

using namespace quorlin;
using namespace quorlin::c_api;

namespace {

// One section text: NULL is the empty object. Stores the export's failure
// text and gives nothing when the text is not UTF-8 or not one JSON value.
std::optional<json::Value> section_value(QZ_Context* context, const char* text) {
  if (!text) return json::Value(json::Object());
  std::optional<std::string_view> argument = argument_text(text);
  if (!argument) {
    set_error(context, kStatusInvalidArgument);
    return std::nullopt;
  }
  try {
    return json::parse(*argument);
  } catch (const QuorlinError& error) {
    set_error(context, std::string(kInvalidJsonPrefix) + error.payload());
    return std::nullopt;
  }
}

}  // namespace

extern "C" QZ_API char* qz_result_to_audit_bundle_json(QZ_Context* context, const QZ_Result* result,
                                                      const char* source_context, const char* environment,
                                                      const char* artifact_lineage) {
  return guarded_reporting<char*>(context, [&]() -> char* {
    // The bundle leaves as a copied string: everything the call builds,
    // copies of the result included, takes the context's memory and goes
    // back there before the scope ends (memory/context_memory.h).
    memory::CallScope scope(context_memory(context), memory::Binding::everything);
    if (!is_valid_handle(result)) {
      set_error(context, kInvalidArgument);
      return nullptr;
    }
    // Read in argument order; the first failure ends the call.
    std::optional<json::Value> source = section_value(context, source_context);
    if (!source) return nullptr;
    std::optional<json::Value> environment_value = section_value(context, environment);
    if (!environment_value) return nullptr;
    std::optional<json::Value> lineage = section_value(context, artifact_lineage);
    if (!lineage) return nullptr;
    // On a context the text is written into the call text it keeps, whose
    // capacity the next bundle reuses.
    std::string own_text;
    memory::ContextMemory* kept = memory::kKeepsMemory ? context_memory(context) : nullptr;
    std::string& text = kept != nullptr ? kept->call_text() : own_text;
    text.clear();
    try {
      bundle::AuditBundle sealed = bundle::to_audit_bundle(result->result, std::move(*source),
                                                           std::move(*environment_value), std::move(*lineage));
      sealed.write_json(text);
    } catch (const QuorlinError& error) {
      set_error(context, error.display());
      return nullptr;
    }
    return reported_string_result(text);
  });
}
