// The artifact records of project outputs: for every artifact that carries an
// output, whether its serialization preserves the certified value, which
// obligations stay open, whether the payload enclosure is verified, and the
// SHA-256 digest of the written file.
#pragma once

#include <memory>
#include <string_view>

#include "json/limits.h"
#include "json/value.h"

namespace quorlin::end_to_end {

// The artifact records of one call: indexes the project's "artifacts" once and
// reads each named file at most once per call.
class ArtifactRecords {
 public:
  // `project` is the project as given in the request; it must outlive this object.
  explicit ArtifactRecords(const json::Value& project);
  ~ArtifactRecords();
  ArtifactRecords(const ArtifactRecords&) = delete;
  ArtifactRecords& operator=(const ArtifactRecords&) = delete;

  // The records of the output named `name` (the empty string when its "name"
  // is absent or not a string), in the order of "artifacts"; a JSON array.
  // Charges `budget` before building.
  json::Value records(std::string_view name, const json::Value& output, json::ResultBudget& budget);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quorlin::end_to_end
