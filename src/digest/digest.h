// SHA-256 digests as the library prints them: 64 lowercase hexadecimal digits.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "json/value.h"

struct evp_md_ctx_st;

namespace quorlin::digest {

// SHA-256 (FIPS 180-4) of the bytes, in lowercase hexadecimal.
std::string sha256_hex(std::string_view bytes);

// SHA-256 digests of texts that all begin with one prefix: the prefix is
// hashed once and each digest then costs only its own suffix, so a long
// prefix shared by many texts is not hashed again for each.
class Sha256Prefix {
 public:
  explicit Sha256Prefix(std::string_view prefix);
  ~Sha256Prefix();
  Sha256Prefix(const Sha256Prefix&) = delete;
  Sha256Prefix& operator=(const Sha256Prefix&) = delete;

  // The digest of the prefix followed by `suffix`, in lowercase hexadecimal.
  std::string hex(std::string_view suffix) const;

 private:
  evp_md_ctx_st* prefix_state_;
};

// SHA-256 of bytes that arrive piece by piece, such as a file read in chunks
// that is never held whole.
class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;

  // Appends `bytes` to the digested input.
  void update(std::string_view bytes);
  // The digest of all the bytes given so far, in lowercase hexadecimal; the
  // stream is finished and takes no more bytes.
  std::string hex();

 private:
  evp_md_ctx_st* state_;
};

// Digest of a JSON value: SHA-256 of its compact text (keys in ascending order).
std::string json_digest(const json::Value& value);

// The same digest and the length of the text digested, which is written a
// block at a time and never held whole.
struct TextDigest {
  std::string hex;
  std::size_t text_bytes = 0;
};
TextDigest json_text_digest(const json::Value& value);

// A stable identifier: prefix, separator and the leading `digits` hexadecimal
// digits of the value's JSON digest, e.g. stable_id("claim", ":", v, 16).
std::string stable_id(std::string_view prefix, std::string_view separator,
                      const json::Value& value, std::size_t digits);

}  // namespace quorlin::digest
