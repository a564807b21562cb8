/*
 * Judges names by their last two words and applies that verdict to a single record or to a whole
 * JSON tree. Both uses share one word splitter, so a change to its cutting rules shifts both
 * results. The tree walk goes by member names alone and does not consult "sensitive" marks.
 */
#include "debugger_provenance/credentials.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "operation/kernel_operation.h"

namespace quorlin::debugger_provenance {

namespace {

bool is_lower_or_digit(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
// Bytes of non-ASCII characters fail these range checks and therefore separate words.
bool is_word_character(char c) { return is_lower_or_digit(c) || is_upper(c); }
char ascii_lower(char c) { return is_upper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

// The last two words of the name, in ASCII lower case; missing words are empty.
std::array<std::string, 2> last_two_words(std::string_view name) {
  std::vector<std::string> words;
  std::string word;
  char previous = '\0';
  for (char c : name) {
    if (!is_word_character(c)) {
      if (!word.empty()) words.push_back(std::move(word));
      // A moved-from string has unspecified contents, so it is cleared before reuse.
      word.clear();
    } else {
      // Capitals in a row are not cut: APIKey stays the single word "apikey", while privateKey
      // gives "private" and "key".
      if (is_upper(c) && is_lower_or_digit(previous) && !word.empty()) {
        words.push_back(std::move(word));
        word.clear();
      }
      word.push_back(ascii_lower(c));
    }
    // Keeps the original case; the lowered letter would cut KEY into three words.
    previous = c;
  }
  if (!word.empty()) words.push_back(std::move(word));
  std::array<std::string, 2> last;
  // A lone word goes in the second slot, so a plain "key" has an empty qualifier and does not
  // match.
  if (!words.empty()) last[1] = words.back();
  if (words.size() >= 2) last[0] = words[words.size() - 2];
  return last;
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Matched as suffixes, so "authtoken" matches but "tokens" does not; the plural "credentials"
// needs its own entry.
constexpr std::string_view kSecretEndings[] = {"password", "passwd",     "passphrase",  "secret",
                                               "token",    "credential", "credentials", "apikey"};
constexpr std::string_view kKeyQualifiers[] = {"api", "private", "access", "secret", "signing"};

}  // namespace

bool looks_like_credential(std::string_view name) {
  const auto [before, last] = last_two_words(name);
  for (std::string_view ending : kSecretEndings) {
    if (ends_with(last, ending)) return true;
  }
  if (last != "key") return false;
  // Qualifiers must equal the whole word: api_key matches, myapi_key does not.
  for (std::string_view qualifier : kKeyQualifiers) {
    if (before == qualifier) return true;
  }
  return false;
}

bool is_sensitive(const json::Value& record) {
  if (const json::Value* mark = record.get("sensitive")) {
    // A false mark does not settle the matter: a record marked false but named api_key is still
    // sensitive.
    if (!mark->is_null() && !(mark->is_bool() && !mark->as_bool())) return true;
  }
  const json::String* name = kernel::string_member(record, "name");
  return name != nullptr && looks_like_credential(*name);
}

// Recursion is bounded by the depth policy of json::kMaxDepth levels.
json::Value redact_credential_members(json::Value value) {
  if (json::Array* items = value.is_array() ? &value.as_array() : nullptr) {
    // Elements have no name of their own, so a plain string in an array stays as it is.
    for (json::Value& item : *items) item = redact_credential_members(std::move(item));
  } else if (json::Object* object = value.if_object()) {
    for (json::Member& member : *object) {
      // Null stays visible, which keeps an unset value distinct from a hidden one.
      if (member.value.is_null()) continue;
      // Tested before descending, so an object or array under a matching name is replaced whole.
      if (looks_like_credential(member.key)) {
        member.value = json::Value(kRedacted);
      } else {
        member.value = redact_credential_members(std::move(member.value));
      }
    }
  }
  return value;
}

}  // namespace quorlin::debugger_provenance
