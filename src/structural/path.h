// Paths of positions inside a JSON value: "" for the whole value, and for
// each step down "/" followed by the member name or the decimal index
// ("/args/0" is the first operand of the root).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorlin::structural {

// Extends a path buffer by one step for the lifetime of the scope, so a walk
// keeps one buffer instead of building a text per position.
class PathStep {
 public:
  PathStep(std::string& path, std::string_view step) : path_(path), saved_(path.size()) {
    path_ += '/';
    path_ += step;
  }
  PathStep(std::string& path, std::size_t index) : PathStep(path, std::to_string(index)) {}
  ~PathStep() { path_.resize(saved_); }
  PathStep(const PathStep&) = delete;
  PathStep& operator=(const PathStep&) = delete;

 private:
  std::string& path_;
  std::size_t saved_;
};

}  // namespace quorlin::structural
