// The reader of the well-known secret formats as whole words: PEM private key
// blocks, JWTs, the tokens of `kTokenFormats` by their prefixes, and the
// credentials written after an authorization scheme.
#include <openssl/evp.h>

#include <algorithm>
#include <string>
#include <vector>

#include "configuration/secret_formats.h"
#include "configuration/secret_reading.h"
#include "text/case_mapping.h"

namespace quorlin::configuration::secret_reading {

namespace {

bool is_capital_or_digit(char c) { return (c >= 'A' && c <= 'Z') || is_digit(c); }
bool is_slack_character(char c) { return is_alphanumeric(c) || c == '-'; }
bool is_hex_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

namespace {

bool in_alphabet(TokenAlphabet alphabet, char c) {
  switch (alphabet) {
    case TokenAlphabet::CapitalsAndDigits: return is_capital_or_digit(c);
    case TokenAlphabet::LettersAndDigits: return is_alphanumeric(c);
    case TokenAlphabet::WordCharacters: return is_word_character(c);
    case TokenAlphabet::TokenCharacters: return is_token_character(c);
    case TokenAlphabet::SlackCharacters: return is_slack_character(c);
    case TokenAlphabet::HexDigits: return is_hex_digit(c);
    case TokenAlphabet::Base64: return is_base64_character(c);
  }
  return false;
}

// Where a PEM private key block that begins at `at` ends: after its END
// line's closing dashes, or at the end of the text when it has none.
std::size_t private_key_block_end(std::string_view text, std::size_t at) {
  constexpr std::string_view kBegin = "-----BEGIN ";
  constexpr std::string_view kEnd = "-----END ";
  constexpr std::string_view kDashes = "-----";
  if (!text.substr(at).starts_with(kBegin)) return at;
  const std::size_t label_end = text.find(kDashes, at + kBegin.size());
  if (label_end == std::string_view::npos) return at;
  const std::string_view label = text.substr(at + kBegin.size(), label_end - at - kBegin.size());
  if (std::ranges::none_of(kPrivateKeyLabels, [&](std::string_view ending) { return label.ends_with(ending); })) return at;
  const std::size_t end_line = text.find(kEnd, label_end + kDashes.size());
  if (end_line == std::string_view::npos) return text.size();
  const std::size_t close = text.find(kDashes, end_line + kEnd.size());
  return close == std::string_view::npos ? text.size() : close + kDashes.size();
}

// Where a JWT that begins at `at` ends: three base64url parts joined by dots,
// the first two opening kJwtPartStart.
std::size_t jwt_end(std::string_view text, std::size_t at) {
  if (!text.substr(at).starts_with(kJwtPartStart)) return at;
  const std::size_t first = run_end(text, at, is_token_character);
  if (first >= text.size() || text[first] != '.') return at;
  if (!text.substr(first + 1).starts_with(kJwtPartStart)) return at;
  const std::size_t second = run_end(text, first + 1, is_token_character);
  if (second >= text.size() || text[second] != '.') return at;
  return run_end(text, second + 1, is_token_character);
}

// Where the body of `format` that begins at `body` ends, or npos when none
// does: a run of its alphabet at least `shortest` long, or with `exact`
// exactly that long before a word's end.
std::size_t token_body_end(std::string_view text, std::size_t body, const TokenFormat& format, std::size_t shortest) {
  const std::size_t end = run_end(text, body, [&](char c) { return in_alphabet(format.alphabet, c); });
  if (end - body < shortest) return std::string_view::npos;
  if (!format.exact) return end;
  const std::size_t exact_end = body + shortest;
  const bool word_ends = exact_end == text.size() || !is_token_character(text[exact_end]);
  return word_ends ? exact_end : std::string_view::npos;
}

// Where a secret of a well-known format that begins at `at` ends, or `at`.
std::size_t format_end(std::string_view text, std::size_t at) {
  if (const std::size_t end = private_key_block_end(text, at); end > at) return end;
  if (const std::size_t end = jwt_end(text, at); end > at) return end;
  const std::string_view rest = text.substr(at);
  for (const TokenFormat& format : kTokenFormats) {
    if (!rest.starts_with(format.prefix)) continue;
    std::size_t end = token_body_end(text, at + format.prefix.size(), format, format.shortest_body);
    if (end != std::string_view::npos && !format.joint.empty()) {
      end = text.substr(end).starts_with(format.joint)
                ? token_body_end(text, end + format.joint.size(), format, format.second_body)
                : std::string_view::npos;
    }
    if (end == std::string_view::npos) continue;
    if (format.tail_length > 0 && text.substr(end).starts_with(format.tail_joint)) {
      const std::size_t tail = end + format.tail_joint.size();
      const std::size_t tail_end = run_end(text, tail, is_hex_digit);
      if (tail_end - tail == format.tail_length && (tail_end == text.size() || !is_token_character(text[tail_end]))) {
        end = tail_end;
      }
    }
    return end;
  }
  return at;
}

// The characters of a credential as token68 writes it (RFC 9110), "="
// padding aside.
bool is_token68_character(char c) { return is_alphanumeric(c) || is_one_of(c, "-._~+/"); }

// Whether `credential`, in token68's characters, is the base64 of a user and
// a password parted by ":".
bool encodes_user_and_password(std::string_view credential) {
  if (credential.size() % 4 != 0 || credential.find_first_of("-_.~") != std::string_view::npos) return false;
  std::string decoded(credential.size() / 4 * 3, '\0');
  const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(decoded.data()),
                                     reinterpret_cast<const unsigned char*>(credential.data()),
                                     static_cast<int>(credential.size()));
  if (length < 0) return false;
  decoded.resize(static_cast<std::size_t>(length));
  const std::size_t colon = decoded.find(':');
  return colon != std::string::npos && colon > 0 && colon + 1 < decoded.find_last_not_of('\0') + 1;
}

// Where the credential after an authorization scheme that begins at `at`
// (`kAuthorizationSchemes`) ends, or `at`; `begin` is set where it begins.
std::size_t scheme_credential_end(std::string_view text, std::size_t at, std::size_t& begin) {
  for (const AuthorizationScheme& row : kAuthorizationSchemes) {
    const std::size_t blank = at + row.scheme.size();
    if (blank >= text.size() || !is_blank(text[blank]) ||
        !text::equal_ignoring_ascii_case(text.substr(at, row.scheme.size()), row.scheme)) {
      continue;
    }
    begin = run_end(text, blank, is_blank);
    const std::size_t body = run_end(text, begin, is_token68_character);
    const std::size_t end = run_end(text, body, [](char c) { return c == '='; });
    if (end < text.size() && (is_token_character(text[end]) || is_one_of(text[end], "$%{<"))) return at;
    const std::string_view credential = text.substr(begin, body - begin);
    const bool holds = row.credential == SchemeCredential::Token
                           ? credential.size() >= kShortestBearerToken && std::ranges::any_of(credential, is_letter) &&
                                 std::ranges::any_of(credential, is_digit)
                           : encodes_user_and_password(text.substr(begin, end - begin));
    return holds ? end : at;
  }
  return at;
}

}  // namespace

// The well-known formats as whole words: one begins only where no token
// character stands before it, so each run of token characters is read from
// its start alone; and the credential after an authorization scheme.
void add_format_spans(std::string_view text, std::vector<Span>& spans) {
  for (std::size_t at = 0; at < text.size();) {
    if (at == 0 || !is_token_character(text[at - 1])) {
      if (const std::size_t end = format_end(text, at); end > at) {
        spans.push_back({at, end});
        at = end;
        continue;
      }
      std::size_t begin = at;
      if (const std::size_t end = scheme_credential_end(text, at, begin); end > at) {
        spans.push_back({begin, end});
        at = end;
        continue;
      }
    }
    ++at;
  }
}

}  // namespace quorlin::configuration::secret_reading
