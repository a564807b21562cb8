#include "provenance/kernel_operations.h"

#include <string>
#include <utility>

#include "ir/document.h"
#include "provenance/integrity.h"
#include "provenance/localization.h"

namespace quorlin::provenance {

namespace {

constexpr std::string_view kKey = "key";
constexpr std::string_view kEnvelope = "envelope";
constexpr std::string_view kValid = "valid";
constexpr std::string_view kOrigins = "origins";
constexpr std::string_view kSemanticPath = "semantic_path";

// "key", then "envelope"; a mismatch is the answer false, never an error.
json::Value cache_verify_operation(const json::Value& request) {
  CacheKey key = operation::decode<CacheKey>(operation::required(request, kKey));
  IntegrityEnvelope envelope = operation::decode<IntegrityEnvelope>(operation::required(request, kEnvelope));
  json::Object result;
  result.insert_or_assign(std::string(kValid), envelope.verify(key));
  return result;
}

// "origins" is required; "semantic_path" may be absent (the empty path) but,
// when present, must be a list of strings: null is not absent.
json::Value localize_operation(const json::Value& request) {
  std::vector<SourceOrigin> origins =
      operation::decode<std::vector<SourceOrigin>>(operation::required(request, kOrigins));
  std::vector<std::string> semantic_path;
  if (const json::Value* path = request.get(kSemanticPath)) {
    semantic_path = operation::decode<std::vector<std::string>>(*path);
  }
  return to_json(localize(origins, std::move(semantic_path)));
}

}  // namespace

std::vector<operation::KernelOperation> provenance_kernel_operations() {
  return {
      {'E', "CACHE_VERIFY", &cache_verify_operation},
      {'E', "LOCALIZE", &localize_operation},
  };
}

}  // namespace quorlin::provenance
