/*
 * Checks sha256_hex against published vectors, then uses it to compute what json_digest and
 * stable_id must return for parsed JSON.
 */
#include "digest/digest.h"

#include <gtest/gtest.h>

#include "json/text.h"

namespace quorlin::digest {
namespace {

TEST(Digest, Sha256MatchesFips180Vectors) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // These 56 bytes plus the 0x80 byte and 8-byte length make 65, so padding spills into a second
  // 64-byte block.
  EXPECT_EQ(sha256_hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(Digest, JsonDigestIsOverCompactSortedText) {
  // Spacing and key order both differ from the expected text, so hashing the input as written
  // would fail.
  json::Value value = json::parse(R"({ "op" : "FreeVariable", "name" : "_v0" })");
  EXPECT_EQ(json_digest(value), sha256_hex(R"({"name":"_v0","op":"FreeVariable"})"));
}

TEST(Digest, StableIdTakesLeadingDigits) {
  json::Value value = json::parse(R"({"b":1,"a":[true,null]})");
  // Keys are sorted, but array elements keep their order.
  std::string hex = sha256_hex(R"({"a":[true,null],"b":1})");
  EXPECT_EQ(stable_id("err", "-", value, 12), "err-" + hex.substr(0, 12));
  EXPECT_EQ(stable_id("claim", ":", value, 16), "claim:" + hex.substr(0, 16));
}

}  // namespace
}  // namespace quorlin::digest
