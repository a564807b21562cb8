// The request helpers every handler reads its members with and refuses a
// request by: the texts and kinds of their refusals, and how the lenient
// readers treat members of another JSON kind.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "json/text.h"
#include "kernel_harness.h"
#include "operation/kernel_operation.h"

namespace quorlin::operation {
namespace {

using testing::refused;

// The display text of what `run` throws.
std::string refusal_of(const std::function<void()>& run) {
  try {
    run();
  } catch (const QuorlinError& error) {
    return error.display();
  }
  return "no refusal";
}

TEST(RequestHelpers, RefusalsKeepTheirKindAndText) {
  const json::Value request = json::parse(R"({"present":null})");
  struct Case {
    std::function<void()> run;
    std::string display;
  };
  const Case cases[] = {
      // A refusal is an invalid semantic document unless it names its kind;
      // the first row spells that kind's display text, the others build it.
      {[] { refuse("UNIT_VALUE_REQUIRED"); }, "invalid semantic document: UNIT_VALUE_REQUIRED"},
      {[] { refuse("LOGIC_FIELD_REQUIRED:", "values"); }, refused("LOGIC_FIELD_REQUIRED:values")},
      {[] { refuse("PACK_IDENTITY_REQUIRED", QuorlinError::invalid_pack); }, "invalid pack: PACK_IDENTITY_REQUIRED"},
      {[] { refuse("UNKNOWN_THEOREM:", "t1", QuorlinError::invalid_pack); }, "invalid pack: UNKNOWN_THEOREM:t1"},
      {[&] { required(request, "absent"); }, refused("kernel request missing absent")},
      {[&] { required(request, "absent", "coverage request missing "); }, refused("coverage request missing absent")},
      {[&] { present(request, "absent", "LEFT_TYPE_REQUIRED"); }, refused("LEFT_TYPE_REQUIRED")},
      // A member present as null is present.
      {[&] { required(request, "present"); }, "no refusal"},
      {[&] { present(request, "present", "LEFT_TYPE_REQUIRED"); }, "no refusal"},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal_of(c.run), c.display);
}

TEST(RequestHelpers, LenientReadersCountOtherKindsAsAbsent) {
  const json::Value request = json::parse(R"({"text":"t","number":1,"null":null,"list":[1,"x"],"yes":true})");
  const json::Value not_an_object = json::parse(R"(["text"])");
  struct Case {
    const json::Value* value;
    const char* name;
    const char* text;    // string_member_or with fallback "-"
    const char* member;  // member_or_null, compact
    bool given;          // given_member found it
  };
  const Case cases[] = {
      {&request, "text", "t", R"("t")", true},
      {&request, "number", "-", "1", true},
      {&request, "null", "-", "null", false},
      {&request, "list", "-", R"([1,"x"])", true},
      {&request, "absent", "-", "null", false},
      {&not_an_object, "text", "-", "null", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(string_member_or(*c.value, c.name, "-"), c.text);
    if (const json::Object* object = c.value->if_object()) {
      EXPECT_EQ(string_member_or(*object, c.name, "-"), c.text);
    }
    EXPECT_EQ(json::to_compact(member_or_null(*c.value, c.name)), c.member);
    EXPECT_EQ(given_member(*c.value, c.name) != nullptr, c.given);
  }
  EXPECT_EQ(string_member_or(request, "number"), "");
  EXPECT_EQ(text_or(json::Value("word")), "word");
  EXPECT_EQ(text_or(json::Value(2), "fallback"), "fallback");
  EXPECT_EQ(json::to_compact(member_or(request, "absent", json::Array{})), "[]");
  EXPECT_EQ(json::to_compact(member_or(request, "null", json::Array{})), "null");
  EXPECT_EQ(json::to_compact(copy_or(request.get("yes"), false)), "true");
  EXPECT_EQ(json::to_compact(copy_or(request.get("absent"))), "null");
}

}  // namespace
}  // namespace quorlin::operation
