// An OpenSSL configuration that offers no SHA-256: every call that hashes is
// refused with a text naming that, as the host's setting it is (never as an
// internal failure), and every call that hashes nothing answers as usual.
//
// libcrypto reads its configuration once, at its first use in the process,
// which is the library's load, so this program runs with OPENSSL_CONF pointing
// at such a configuration and is a program of its own.
#include <gtest/gtest.h>

#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../harness.h"
#include "../kernel_harness.h"
#include "quorlin.h"

namespace {

using quorlin::testing::Context;
using quorlin::testing::Formula;
using quorlin::testing::last_error;
using quorlin::testing::Result;
using quorlin::testing::run_kernel;
using quorlin::testing::take;

constexpr const char* kSha256Unavailable =
    "unsupported native component: SHA-256 (not available from OpenSSL's configuration)";

constexpr const char* kSum =
    R"({"op":"Add","args":[{"op":"FreeVariable","name":"x"},{"op":"FreeVariable","name":"y"}]})";

struct Request {
  const char* text;
  const char* answer;  // the whole response; nullptr when refused for want of SHA-256
};

const Request kRequests[] = {
    // Operations that hash: a semantic hash, a sealed bundle, a cache key.
    {R"({"kernel":"B","operation":"SEMANTIC_HASH","expression":{"op":"FreeVariable","name":"q"}})", nullptr},
    {R"({"kernel":"F","operation":"AUDIT_BUNDLE","result":{"relation":"R","schema_version":"1.0","status":"S","tex":""}})",
     nullptr},
    {R"({"kernel":"E","operation":"CACHE_VERIFY","key":{"contract_version":"a","ir_version":"a",)"
     R"("knowledge_version":"a","provider_version":"a","quorlin_version":"a","schema_version":"a","source_hash":"a"},)"
     R"("envelope":{"key_digest":"0","payload":1,"payload_digest":"0"}})",
     nullptr},
    // Operations that hash nothing.
    {R"({"kernel":"C","operation":"INTERVAL","operator":"ADD","left":{"lower":0.1,"upper":0.1},)"
     R"("right":{"lower":0.2,"upper":0.2}})",
     R"({"kernel":"C","operation":"INTERVAL","result":{"interval":{"lower":0.3,"upper":0.30000000000000004},)"
     R"("status":"ENCLOSED"},"schema_version":"1.0"})"},
    {R"({"kernel":"B","operation":"EQUAL","left":{"op":"FreeVariable","name":"x"},)"
     R"("right":{"op":"FreeVariable","name":"y"}})",
     R"({"kernel":"B","operation":"EQUAL","result":{"equal":true},"schema_version":"1.0"})"},
};

TEST(OpensslConfiguration, KernelRequestsThatHashAreRefusedWithTheirOwnText) {
  // Twice: a failed fetch leaves nothing behind, and the next call tries again.
  for (int round = 0; round < 2; ++round) {
    for (const Request& request : kRequests) {
      SCOPED_TRACE(request.text);
      const quorlin::testing::KernelOutcome outcome = run_kernel(request.text);
      EXPECT_EQ(outcome.response, request.answer ? request.answer : "");
      EXPECT_EQ(outcome.error, request.answer ? "" : kSha256Unavailable);
    }
  }
}

TEST(OpensslConfiguration, FormulaExportsThatHashFailAndTheOthersAnswer) {
  Context context(qz_context_create());
  Formula theory(qz_formula_from_json(context.get(), kSum));
  Formula implementation(qz_formula_from_tex(context.get(), "y+x"));
  ASSERT_NE(theory, nullptr) << last_error(context.get());
  ASSERT_NE(implementation, nullptr) << last_error(context.get());

  // A verification's result carries both sides' hashes: without them there
  // is no result, and qz_verify_pair stores nothing.
  EXPECT_EQ(qz_verify_pair(context.get(), theory.get(), implementation.get()), nullptr);

  // A function answers without its hash, and its inspection, which shows it,
  // gives nothing (the export has no context to report to).
  quorlin::testing::Function function(qz_function_from_ir_json(context.get(), kSum, nullptr));
  ASSERT_NE(function, nullptr) << last_error(context.get());
  EXPECT_EQ(take(qz_function_evaluate_json(context.get(), function.get(), R"({"x":1,"y":2})")), "3.0");
  EXPECT_EQ(take(qz_function_inspect_json(function.get())), "<NULL>");

  // A lone formula's result carries no hash; sealing it needs one.
  Result audited(qz_audit_ir_json(context.get(), kSum));
  ASSERT_NE(audited, nullptr) << last_error(context.get());
  EXPECT_EQ(qz_result_status(audited.get()), QZ_STATUS_UNRESOLVED);
  EXPECT_EQ(take(qz_result_to_audit_bundle_json(context.get(), audited.get(), nullptr, nullptr, nullptr)), "<NULL>");
  EXPECT_EQ(last_error(context.get()), kSha256Unavailable);
}

}  // namespace

int main(int argc, char** argv) {
  // libcrypto reads its configuration while the library is loaded, before
  // main runs. ctest sets the variable; run any other way, the program sets
  // it and runs itself again.
  const char* configuration = std::getenv("OPENSSL_CONF");
  char named[PATH_MAX];
  char wanted[PATH_MAX];
  if (!configuration || !realpath(configuration, named) || !realpath(QUORLIN_OPENSSL_WITHOUT_SHA256, wanted) ||
      std::string(named) != wanted) {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return 1;
    self[length] = '\0';
    setenv("OPENSSL_CONF", QUORLIN_OPENSSL_WITHOUT_SHA256, 1);
    execv(self, argv);
    std::perror("running the program again");
    return 1;
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
