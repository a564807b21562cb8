// Prints how much the peak resident set (VmHWM) of a fresh process grows over
// one qz_formula_from_tex call, per byte of TeX, on the balanced sums of
// bench/kernel_requests.h (42, 400 and 4,100 terms unless terms are given as
// arguments), each size in a process of its own, with the C library's
// thresholds raised (the program runs itself again with GLIBC_TUNABLES set).
// Each size is measured twice: in a process whose first call this is, where
// the growth includes the library's code read in from disk on first use
// (about 1 MB), and after a call on a formula of one term, which reads that
// code in, so the growth is the memory the reader itself holds at its peak.
//
// Usage: build/bench/tex_peak_memory [TERMS...]
#include <malloc.h>
#include <unistd.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "../kernel_requests.h"
#include "quorlin.h"

namespace {

constexpr const char* kRaised = "glibc.malloc.trim_threshold=1000000000:glibc.malloc.mmap_threshold=1000000000";

// The process's peak resident set so far, in bytes (VmHWM).
long peak_resident_bytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10) * 1024;
  }
  return -1;
}

// One measurement, in this process: the formula built and a context made
// before the peak is read, then one call.
int measure(std::size_t terms, bool warmed) {
  const std::string tex = quorlin::bench::balanced_fraction_sum(terms);
  if (warmed) qz_formula_free(qz_formula_from_tex(nullptr, quorlin::bench::balanced_fraction_sum(1).c_str()));
  QZ_Context* context = qz_context_create();
  const long before = peak_resident_bytes();
  const std::size_t heap_before = mallinfo2().uordblks;
  QZ_Formula* formula = qz_formula_from_tex(context, tex.c_str());
  const long after = peak_resident_bytes();
  // What the formula itself holds on the heap once the call is over.
  const std::size_t held = mallinfo2().uordblks - heap_before;
  if (!formula) {
    std::fprintf(stderr, "TeX formula of %zu terms refused\n", terms);
    return 1;
  }
  const double bytes = static_cast<double>(tex.size());
  std::printf("%6zu terms %8zu bytes, %-12s peak grew %9ld bytes, %6.1f per input byte (the formula holds %.1f)\n",
              terms, tex.size(), warmed ? "code warm:" : "first call:", after - before,
              static_cast<double>(after - before) / bytes, static_cast<double>(held) / bytes);
  qz_formula_free(formula);
  qz_context_free(context);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Measuring: one size, in a process started below.
  if (argc == 4 && std::strcmp(argv[1], "--measure") == 0) {
    return measure(std::strtoul(argv[2], nullptr, 10), std::strcmp(argv[3], "warm") == 0);
  }

  std::vector<std::string> sizes;
  for (int i = 1; i < argc; ++i) sizes.emplace_back(argv[i]);
  if (sizes.empty()) sizes = {"42", "400", "4100"};
  int status = 0;
  for (const std::string& terms : sizes) {
    for (const char* mode : {"cold", "warm"}) {
      std::fflush(stdout);
      const pid_t child = fork();
      if (child == 0) {
        setenv("GLIBC_TUNABLES", kRaised, 1);
        execl("/proc/self/exe", argv[0], "--measure", terms.c_str(), mode, static_cast<char*>(nullptr));
        _exit(127);
      }
      int child_status = 0;
      waitpid(child, &child_status, 0);
      if (!WIFEXITED(child_status) || WEXITSTATUS(child_status) != 0) status = 1;
    }
  }
  return status;
}
