// Calling the library through its C interface as a caller does: taking the
// strings it returns, owning its handles, and running work on a small stack.
#pragma once

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "quorlin.h"

namespace quorlin::testing {

// Whether the program runs under valgrind, whose preload library it then has
// in LD_PRELOAD.
inline bool under_valgrind() {
  const char* preload = std::getenv("LD_PRELOAD");
  return preload && std::strstr(preload, "vgpreload");
}

// The rounds a randomized property test runs. Under valgrind, which checks
// how the library uses memory rather than what it answers, a fifth of them:
// more rounds make the same calls again with other numbers, and every round
// runs in the plain and the sanitizers' builds, which judge the answers.
inline int property_rounds(int rounds) { return under_valgrind() ? std::max(1, rounds / 5) : rounds; }

// Whether every round of a property test ran, so that its tallies of the
// cases the draws reached (which are the same in every build) are checked.
inline bool every_round_runs() { return !under_valgrind(); }

// Takes ownership of a returned string: its text, or "<NULL>" when the call
// returned nothing.
inline std::string take(char* text) {
  if (!text) return "<NULL>";
  std::string copy(text);
  qz_string_free(text);
  return copy;
}

// The context's last-error text ("<NULL>" for no context).
inline std::string last_error(const QZ_Context* context) { return take(qz_context_last_error(context)); }

// A formula written as TeX after "tex:", else as JSON IR; NULL when refused.
inline QZ_Formula* read_side(QZ_Context* context, const std::string& side) {
  return side.starts_with("tex:") ? qz_formula_from_tex(context, side.substr(4).c_str())
                                  : qz_formula_from_json(context, side.c_str());
}

// Frees each handle with its own function.
struct HandleFree {
  void operator()(QZ_Context* context) const { qz_context_free(context); }
  void operator()(QZ_Formula* formula) const { qz_formula_free(formula); }
  void operator()(QZ_Result* result) const { qz_result_free(result); }
  void operator()(QZ_SemanticObject* object) const { qz_semantic_object_free(object); }
  void operator()(QZ_Function* function) const { qz_function_free(function); }
};
using Context = std::unique_ptr<QZ_Context, HandleFree>;
using Formula = std::unique_ptr<QZ_Formula, HandleFree>;
using Result = std::unique_ptr<QZ_Result, HandleFree>;
using SemanticObject = std::unique_ptr<QZ_SemanticObject, HandleFree>;
using Function = std::unique_ptr<QZ_Function, HandleFree>;

// qz_verify_pair on two sides read as read_side reads them; null where a
// side is not read.
inline Result verify_sides(QZ_Context* context, const std::string& theory, const std::string& implementation) {
  Formula left(read_side(context, theory));
  Formula right(read_side(context, implementation));
  if (!left || !right) return nullptr;
  return Result(qz_verify_pair(context, left.get(), right.get()));
}

// Runs work on a thread whose stack is 1 MiB, far below the usual 8 MiB, to
// show that walks over the deepest values the library holds stay within it.
inline void run_on_small_stack(std::function<void()> work) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 1 << 20);
  pthread_t thread;
  auto trampoline = [](void* argument) -> void* {
    (*static_cast<std::function<void()>*>(argument))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, trampoline, &work), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

#ifdef QUORLIN_SOURCE_DIR
// The whole of a file of the source tree, named from its top ("README.md").
// Only the programs built with the source tree's place know it.
inline std::string read_source_file(const std::string& name) {
  std::ifstream file(std::string(QUORLIN_SOURCE_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(file) << name;
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}
#endif

// `text` written `times` times over.
inline std::string repeat(const std::string& text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

// An IR expression exactly `levels` deep: named functions one level each
// (through "argument") around a variable.
inline std::string ir_of_depth(std::size_t levels) {
  return repeat(R"({"op":"Abs","argument":)", levels - 1) + R"({"op":"FreeVariable","name":"x"})" +
         repeat("}", levels - 1);
}

}  // namespace quorlin::testing
