// Full Unicode case mappings of UTF-8 texts (ICU, root locale): one
// character may map to several ("ß" upper-cases to "SS"), and the result does
// not depend on the process locale.
#pragma once

#include <string>
#include <string_view>

namespace quorlin::text {

// The full lowercase mapping of a UTF-8 text.
std::string unicode_lowercase(std::string_view text);

// The full uppercase mapping of a UTF-8 text.
std::string unicode_uppercase(std::string_view text);

}  // namespace quorlin::text
