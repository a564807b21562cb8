#include "digest/digest.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <stdexcept>

#include "json/text.h"

namespace quorlin {

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    // Only an allocation failure inside libcrypto gets here: an internal failure.
    // The thread's error queue is emptied so that nothing of it outlives the call.
    ERR_clear_error();
    throw std::runtime_error("SHA-256 digest failed");
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0xF];
  }
  return hex;
}

std::string json_digest(const json::Value& value) { return sha256_hex(json::to_compact(value)); }

std::string stable_id(std::string_view prefix, std::string_view separator,
                      const json::Value& value, std::size_t digits) {
  std::string id(prefix);
  id += separator;
  id += json_digest(value).substr(0, digits);
  return id;
}

}  // namespace quorlin
