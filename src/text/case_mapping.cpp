#include "text/case_mapping.h"

#include <unicode/ucasemap.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace quorlin::text {

namespace {

using Mapping = int32_t (*)(const UCaseMap*, char*, int32_t, const char*, int32_t, UErrorCode*);

// Maps `text` with one of ICU's UTF-8 case mappings; a text ICU cannot map is
// answered unchanged.
std::string map_case(std::string_view text, Mapping mapping) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UCaseMap, decltype(&ucasemap_close)> map(ucasemap_open("", 0, &status), &ucasemap_close);
  if (U_FAILURE(status) || text.size() > static_cast<std::size_t>(INT32_MAX / 3)) return std::string(text);
  // A full case mapping grows a text by at most three times its length.
  std::string mapped(text.size() * 3 + 1, '\0');
  const int32_t length = mapping(map.get(), mapped.data(), static_cast<int32_t>(mapped.size()), text.data(),
                                 static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status)) return std::string(text);
  mapped.resize(static_cast<std::size_t>(length));
  return mapped;
}

}  // namespace

std::string unicode_lowercase(std::string_view text) { return map_case(text, &ucasemap_utf8ToLower); }

std::string unicode_uppercase(std::string_view text) { return map_case(text, &ucasemap_utf8ToUpper); }

std::string ascii_lowercase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = ascii_lowercase(c);
  return lower;
}

}  // namespace quorlin::text
