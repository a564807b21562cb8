// The artifact records of project outputs: for every artifact that carries an
// output, whether its serialization preserves the certified value, which
// obligations stay open, whether the payload enclosure is verified, and the
// SHA-256 digest of the written file.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "json/limits.h"
#include "json/record.h"
#include "json/value.h"

namespace quorlin::end_to_end {

// Whether the written payload of an artifact is enclosed.
enum class ArtifactStatus {
  PayloadEnclosureVerified,
  PayloadEnclosureUnresolved,
};

// Whether the artifact's file could be read and digested.
enum class MaterializationStatus {
  Materialized,
  NotMaterialized,
};

// The record of one artifact that carries an output. The members taken from
// the artifact and the output are copies, null when absent.
struct ArtifactEnclosure {
  std::optional<std::string> artifact_hash;  // SHA-256 of the file read
  json::Value artifact_id;                   // the artifact's "sink_id"
  json::Value dataset_variable;
  json::Value format;
  MaterializationStatus materialization_status = MaterializationStatus::NotMaterialized;
  json::Array obligations;
  std::optional<std::string> path;       // the artifact's "path_expression"
  json::Value payload_error_enclosure;   // the output's "error_interval"
  json::Value payload_symbol;
  json::Value payload_value_enclosure;   // the output's "value_interval"
  json::Value serialization_contract;    // the "library_contract", {} when none
  ArtifactStatus status = ArtifactStatus::PayloadEnclosureUnresolved;
  json::Value stored_dtype;              // the artifact's "dtype"
};

// Whether an artifact record (an ArtifactEnclosure as a JSON value) is verified.
bool enclosure_verified(const json::Value& record);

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
  // Each record is charged to `budget` as soon as it is built, so the list
  // stops within one record of the budget.
  json::Value records(std::string_view name, const json::Value& output, json::ResultBudget& budget);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quorlin::end_to_end

namespace quorlin::json {

template <>
struct Codec<end_to_end::ArtifactStatus> : EnumCodec<end_to_end::ArtifactStatus> {
  static EnumSchema<end_to_end::ArtifactStatus> describe();
};

template <>
struct Codec<end_to_end::MaterializationStatus> : EnumCodec<end_to_end::MaterializationStatus> {
  static EnumSchema<end_to_end::MaterializationStatus> describe();
};

template <>
struct Codec<end_to_end::ArtifactEnclosure> : RecordCodec<end_to_end::ArtifactEnclosure> {
  static RecordSchema<end_to_end::ArtifactEnclosure> describe();
};

}  // namespace quorlin::json
