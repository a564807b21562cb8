// The C boundary as a caller sees it: the exported symbols and the header.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "quorlin.h"

namespace {

std::vector<std::string> exported_symbols() {
  std::string command = std::string("nm -D --defined-only --format=posix ") + QUORLIN_LIBRARY_PATH;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::vector<std::string> names;
  if (!pipe) return names;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe.get())) {
    std::string entry(line);
    std::string name = entry.substr(0, entry.find(' '));
    // Section and version markers are not symbols of ours.
    if (entry.find(" A ") != std::string::npos) continue;
    names.push_back(name);
  }
  return names;
}

TEST(CAbi, ExportsOnlyQzFunctions) {
  std::vector<std::string> names = exported_symbols();
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    EXPECT_EQ(name.rfind("qz_", 0), 0u) << "unexpected export " << name;
  }
  // The whole interface: contexts, strings, formulas, verification, results,
  // semantic objects, functions, certificates, audit bundles and the kernel.
  EXPECT_EQ(names.size(), 41u);
}

TEST(CAbi, AbiVersionIsOne) {
  EXPECT_EQ(qz_abi_version(), 1);
  EXPECT_EQ(QZ_STATUS_INVALID_ARGUMENT, 100);
  EXPECT_EQ(QZ_STATUS_INVALID_JSON, 101);
  EXPECT_GT(QZ_STATUS_PANIC_CONTAINED, 101);
}

}  // namespace
