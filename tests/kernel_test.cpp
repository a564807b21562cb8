// The kernel road through the C interface: envelope checks and failure texts.
#include <gtest/gtest.h>

#include <string>

#include "digest/digest.h"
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

#include "kernel/operation_table.h"

namespace {

using quorlin::testing::kernel_request;
using quorlin::testing::kernel_response;

TEST(KernelTable, KnowsTheFiftyNineOperationsAndEveryModuleRowIsOneOfThem) {
  const auto& table = quorlin::kernel::operation_table();
  EXPECT_EQ(table.size(), 59u);
  for (const auto& row : quorlin::kernel::module_operations()) {
    bool known = false;
    for (const auto& entry : table) known = known || (entry.kernel == row.kernel && entry.name == row.name);
    EXPECT_TRUE(known) << row.kernel << " " << row.name;
  }
}

struct OperationCase {
  const char* request;
  const char* result;  // compact result text, or nothing when the request fails
  const char* error;
};

void check(const OperationCase& c) {
  KernelOutcome outcome = run_kernel(c.request);
  if (*c.result) {
    EXPECT_EQ(outcome.error, "") << c.request;
    // The envelope echoes kernel and operation; its version is always 1.0.
    std::string request(c.request);
    std::string operation = request.substr(request.find("\"operation\":\"") + 13);
    operation = operation.substr(0, operation.find('"'));
    EXPECT_EQ(outcome.response, kernel_response("B", operation, c.result)) << c.request;
  } else {
    EXPECT_EQ(outcome.response, "") << c.request;
    EXPECT_EQ(outcome.error, c.error) << c.request;
  }
}

TEST(CanonicalOperations, AnswerWithCanonicalFormsHashesEqualityAndTex) {
  const std::string x = R"({"op":"FreeVariable","name":"x"})";
  const OperationCase cases[] = {
      {R"({"kernel":"B","operation":"CANONICALIZE","expression":3})", "3", ""},
      {R"({"kernel":"B","operation":"CANONICALIZE","expression":2.0})", "2", ""},
      {R"({"kernel":"B","operation":"CANONICALIZE","expression":null})", "null", ""},
      {R"({"schema_version":"1.0","kernel":"B","operation":"CANONICALIZE","expression":{"op":"Add","args":[{"op":"FreeVariable","name":"y"},{"op":"FreeVariable","name":"x","line":4}]}})",
       R"({"args":[{"name":"_v0","op":"FreeVariable"},{"name":"_v1","op":"FreeVariable"}],"op":"Add"})", ""},
      {R"({"kernel":"B","operation":"EQUAL","left":null,"right":null})", R"({"equal":true})", ""},
      {R"({"kernel":"B","operation":"EQUAL","left":{"op":"FreeVariable","name":"x"},"right":{"op":"FreeVariable","name":"y"}})",
       R"({"equal":true})", ""},
      {R"({"kernel":"B","operation":"EQUAL","left":1,"right":{"op":"Constant","value":1}})", R"({"equal":false})", ""},
      // The request's version may be of any non-string type, or absent.
      {R"({"schema_version":2,"kernel":"B","operation":"EQUAL","left":1,"right":1})", R"({"equal":true})", ""},
      {R"({"kernel":"B","operation":"RENDER_TEX","expression":{"op":"Sqrt","args":[{"op":"FreeVariable","name":"x"}]}})",
       R"({"tex":"\\operatorname{Sqrt}"})", ""},
      {R"({"kernel":"B","operation":"SEMANTIC_HASH","expression":{"op":"FreeVariable","name":"q"}})",
       R"({"semantic_hash":"97b3376ce5999b7575704659069a6c83d34a837209cc8a54e261b3da277a390d"})", ""},
      {R"({"kernel":"B","operation":"EQUAL","right":1})", "", "invalid semantic document: kernel request missing left"},
      {R"({"kernel":"B","operation":"EQUAL"})", "", "invalid semantic document: kernel request missing left"},
      {R"({"kernel":"B","operation":"EQUAL","left":1})", "", "invalid semantic document: kernel request missing right"},
      {R"({"kernel":"B","operation":"CANONICALIZE"})", "", "invalid semantic document: kernel request missing expression"},
      {R"({"kernel":"B","operation":"SEMANTIC_HASH","left":1})", "", "invalid semantic document: kernel request missing expression"},
      {R"({"kernel":"B","operation":"RENDER_TEX"})", "", "invalid semantic document: kernel request missing expression"},
      // Known but not served by this build: refused like an unknown operation.
      {R"({"kernel":"A","operation":"LOGIC","action":"X"})", "", "unsupported native component: semantic kernel operation"},
  };
  for (const OperationCase& c : cases) check(c);
  // The hash above is the digest of the canonical text of one free variable.
  EXPECT_EQ(quorlin::sha256_hex(R"({"name":"_v0","op":"FreeVariable"})"),
            "97b3376ce5999b7575704659069a6c83d34a837209cc8a54e261b3da277a390d");
}

}  // namespace
