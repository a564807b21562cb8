// The kernel road through the C interface: envelope checks and failure texts.
#include <gtest/gtest.h>

#include <string>

#include "kernel_harness.h"
#include "quorlin.h"

namespace {

using quorlin::testing::KernelOutcome;
using quorlin::testing::run_kernel;

struct EnvelopeCase {
  const char* request;
  const char* error;
};

TEST(KernelEnvelope, RefusedRequestsStoreTheirTexts) {
  const EnvelopeCase cases[] = {
      {"{", "INVALID_JSON: EOF while parsing an object at line 1 column 1"},
      {"", "INVALID_JSON: EOF while parsing a value at line 1 column 0"},
      {"[]", "invalid semantic document: kernel request missing kernel"},
      {"\"B\"", "invalid semantic document: kernel request missing kernel"},
      {"null", "invalid semantic document: kernel request missing kernel"},
      {R"({"schema_version":"2.0"})", "invalid semantic document: KERNEL_SCHEMA_VERSION_UNSUPPORTED"},
      {R"({"schema_version":"1.0 ","kernel":"B","operation":"EQUAL"})",
       "invalid semantic document: KERNEL_SCHEMA_VERSION_UNSUPPORTED"},
      {R"({"kernel":"A"})", "invalid semantic document: kernel request missing operation"},
      {R"({"kernel":7})", "invalid semantic document: kernel request missing operation"},
      {R"({"operation":"EQUAL"})", "invalid semantic document: kernel request missing kernel"},
      {R"({"kernel":7,"operation":"LOGIC"})", "unsupported native component: semantic kernel operation"},
      {R"({"kernel":"b","operation":"EQUAL"})", "unsupported native component: semantic kernel operation"},
      {R"({"kernel":"AB","operation":"EQUAL"})", "unsupported native component: semantic kernel operation"},
      {R"({"kernel":"G","operation":"EQUAL"})", "unsupported native component: semantic kernel operation"},
      {R"({"kernel":"B","operation":"equal"})", "unsupported native component: semantic kernel operation"},
      {R"({"kernel":"B","operation":"EQUAL "})", "unsupported native component: semantic kernel operation"},
      {R"({"kernel":"A","operation":"EQUAL"})", "unsupported native component: semantic kernel operation"},
      {R"({"kernel":"B","operation":5})", "unsupported native component: semantic kernel operation"},
  };
  for (const EnvelopeCase& c : cases) {
    KernelOutcome outcome = run_kernel(c.request);
    EXPECT_EQ(outcome.response, "") << c.request;
    EXPECT_EQ(outcome.error, c.error) << c.request;
  }
}

TEST(KernelEnvelope, ArgumentTextMustBeUtf8) {
  EXPECT_EQ(run_kernel(nullptr).error, "QZ_STATUS_INVALID_ARGUMENT");
  EXPECT_EQ(run_kernel("{\"kernel\":\"\xff\"}").error, "QZ_STATUS_INVALID_ARGUMENT");
}

TEST(KernelEnvelope, NullContextStillReturnsNull) {
  EXPECT_EQ(qz_kernel_execute_json(nullptr, "{"), nullptr);
  EXPECT_EQ(qz_kernel_execute_json(nullptr, nullptr), nullptr);
}

TEST(Context, LastErrorIsKeptUntilTheNextFailure) {
  QZ_Context* context = qz_context_create();
  char* fresh = qz_context_last_error(context);
  ASSERT_NE(fresh, nullptr);
  EXPECT_STREQ(fresh, "");
  qz_string_free(fresh);
  EXPECT_EQ(qz_kernel_execute_json(context, "x"), nullptr);
  EXPECT_EQ(qz_kernel_execute_json(context, "[]"), nullptr);
  char* error = qz_context_last_error(context);
  EXPECT_STREQ(error, "invalid semantic document: kernel request missing kernel");
  qz_string_free(error);
  EXPECT_EQ(qz_context_last_error(nullptr), nullptr);
  qz_context_free(context);
  qz_context_free(nullptr);
  qz_string_free(nullptr);
}

}  // namespace
