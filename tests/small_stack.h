// Running test work on a thread with a small stack, to show that walks over
// the deepest values the library holds stay within it.
#pragma once

#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>

namespace quorlin::testing {

// Runs work on a thread whose stack is 1 MiB, far below the usual 8 MiB.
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

}  // namespace quorlin::testing
