#include "digest/digest.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

#include "error/error.h"
#include "json/text.h"

namespace quorlin::digest {

namespace {

constexpr std::string_view kSha256Unavailable = "SHA-256 (not available from OpenSSL's configuration)";

// Once SHA-256 is fetched, only an allocation failure inside libcrypto gets
// here: an internal failure. The thread's error queue is emptied so that
// nothing of it outlives the call.
[[noreturn]] void digest_failed() {
  ERR_clear_error();
  throw std::runtime_error("SHA-256 digest failed");
}

// Whether the thread's queued libcrypto errors include running out of memory.
bool out_of_memory_queued() {
  for (unsigned long error = ERR_get_error(); error != 0; error = ERR_get_error()) {
    if (ERR_GET_REASON(error) == ERR_R_MALLOC_FAILURE) return true;
  }
  return false;
}

// libcrypto reads its configuration file (OPENSSL_CONF, else its default one)
// at its first use in the process (this library's load, unless the host used
// libcrypto before), and takes its algorithms from the
// providers that file loads: one that loads none offering SHA-256 (the null
// provider alone, or FIPS algorithms asked for where no FIPS provider is
// installed) leaves nothing to fetch.
// That is the host's setting, not a fault of the call, and is refused with
// its own text; memory running out stays an internal failure.
EVP_MD* fetch_sha256() {
  EVP_MD* algorithm = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  if (algorithm) return algorithm;
  if (out_of_memory_queued()) digest_failed();
  throw QuorlinError::unsupported_native_component(kSha256Unavailable);
}

// libcrypto's SHA-256 implementation, fetched while the library is loaded.
// EVP_sha256() only names the algorithm: every digest made with it searches
// the provider's method store again under a lock, which costs more than
// hashing a short text. Fetched at load rather than at the first digest, so
// that a process forking while one of its threads makes its first digest
// leaves the child no fetch half done under a lock that thread held. The
// fetched object is immutable, so holding it changes nothing any caller can
// observe: every digest is the same bytes either way. It is never freed: a
// host may shut libcrypto down before static destructors run, and freeing it
// then would touch released memory. None when the fetch failed (a
// configuration without SHA-256, memory running out): each digest then
// fetches its own, and fails as that fetch does.
const EVP_MD* const kSha256 = [] {
  EVP_MD* algorithm = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  if (!algorithm) ERR_clear_error();
  return algorithm;
}();

// The algorithm one digest uses: the one fetched at load or, without it, one
// fetched for this digest and released with the holder. A digest state keeps
// its own reference to the algorithm it was started with.
class Sha256Algorithm {
 public:
  Sha256Algorithm() : fetched_(kSha256 ? nullptr : fetch_sha256()) {}
  ~Sha256Algorithm() { EVP_MD_free(fetched_); }
  Sha256Algorithm(const Sha256Algorithm&) = delete;
  Sha256Algorithm& operator=(const Sha256Algorithm&) = delete;

  const EVP_MD* get() const { return kSha256 ? kSha256 : fetched_; }

 private:
  EVP_MD* fetched_;
};

// Written in place at its final size: appending digit by digit costs a
// capacity check for each.
std::string to_hex(const unsigned char* digest, unsigned int length) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex(std::size_t{length} * 2, '\0');
  for (unsigned int i = 0; i < length; ++i) {
    hex[2 * i] = kHex[digest[i] >> 4];
    hex[2 * i + 1] = kHex[digest[i] & 0xF];
  }
  return hex;
}

}  // namespace

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  const Sha256Algorithm algorithm;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, algorithm.get(), nullptr) != 1) {
    digest_failed();
  }
  return to_hex(digest, length);
}

namespace {

// A fresh SHA-256 state that has digested `bytes`; the caller frees it.
EVP_MD_CTX* new_sha256_state(std::string_view bytes) {
  const Sha256Algorithm algorithm;
  EVP_MD_CTX* state = EVP_MD_CTX_new();
  if (!state) digest_failed();
  if (EVP_DigestInit_ex(state, algorithm.get(), nullptr) != 1 ||
      EVP_DigestUpdate(state, bytes.data(), bytes.size()) != 1) {
    EVP_MD_CTX_free(state);
    digest_failed();
  }
  return state;
}

}  // namespace

Sha256Prefix::Sha256Prefix(std::string_view prefix) : prefix_state_(new_sha256_state(prefix)) {}

Sha256Prefix::~Sha256Prefix() { EVP_MD_CTX_free(prefix_state_); }

std::string Sha256Prefix::hex(std::string_view suffix) const {
  // The copy carries the prefix's state, its unfinished block included.
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> state(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!state || EVP_MD_CTX_copy_ex(state.get(), prefix_state_) != 1 ||
      EVP_DigestUpdate(state.get(), suffix.data(), suffix.size()) != 1 ||
      EVP_DigestFinal_ex(state.get(), digest, &length) != 1) {
    digest_failed();
  }
  return to_hex(digest, length);
}

Sha256Stream::Sha256Stream() : state_(new_sha256_state({})) {}

Sha256Stream::~Sha256Stream() { EVP_MD_CTX_free(state_); }

void Sha256Stream::update(std::string_view bytes) {
  if (EVP_DigestUpdate(state_, bytes.data(), bytes.size()) != 1) digest_failed();
}

std::string Sha256Stream::hex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(state_, digest, &length) != 1) digest_failed();
  return to_hex(digest, length);
}

namespace {

// The compact text of a value digested as it is written, a block at a time:
// a large value's text (an audit bundle's) is never held whole.
class DigestedText final : public json::TextStream {
 public:
  void append(std::string_view text) override {
    stream_.update(text);
    bytes_ += text.size();
  }
  TextDigest finish() { return {stream_.hex(), bytes_}; }

 private:
  Sha256Stream stream_;
  std::size_t bytes_ = 0;
};

}  // namespace

TextDigest json_text_digest(const json::Value& value) {
  DigestedText text;
  json::write_compact(text, value);
  return text.finish();
}

std::string json_digest(const json::Value& value) { return json_text_digest(value).hex; }

std::string stable_id(std::string_view prefix, std::string_view separator,
                      const json::Value& value, std::size_t digits) {
  std::string id(prefix);
  id += separator;
  id += json_digest(value).substr(0, digits);
  return id;
}

}  // namespace quorlin::digest
