#include "end_to_end/artifact_records.h"

namespace quorlin::end_to_end {

// No artifact is described to a claim yet: every output has no records.
struct ArtifactRecords::State {};

ArtifactRecords::ArtifactRecords(const json::Value&) : state_(std::make_unique<State>()) {}

ArtifactRecords::~ArtifactRecords() = default;

json::Value ArtifactRecords::records(std::string_view, const json::Value&, json::ResultBudget& budget) {
  budget.spend(1);
  return json::Array();
}

}  // namespace quorlin::end_to_end
