#include "end_to_end/artifact_records.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/vfs.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "digest/digest.h"
#include "end_to_end/claim_predicates.h"
#include "end_to_end/layers.h"
#include "operation/kernel_operation.h"

namespace quorlin::end_to_end {

namespace {

// The contract status words under which a value-preserving serialization
// counts: the verified words a layer takes.
constexpr LayerStatus kVerifiedContractWords[] = {LayerStatus::KernelVerified,
                                                  LayerStatus::KernelVerifiedUnderAssumptions,
                                                  LayerStatus::ReferenceContractVerified};

// Files are digested in chunks of this size and never held whole.
constexpr std::size_t kReadChunk = 256 * 1024;
// The bytes one call digests, all its files together: about a quarter of a
// second of SHA-256 on one core. A file that would pass what is left is not
// read, so no request can make the library read without end.
constexpr std::uint64_t kDigestBytesPerCall = 268'435'456;

class FileDescriptor {
 public:
  explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
  ~FileDescriptor() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return descriptor_; }

 private:
  int descriptor_;
};

#if defined(__linux__)
// The kernel's pseudo file systems, by the type fstatfs reports: their
// regular files are views of kernel and process state (/proc/self/environ,
// /proc/self/status, /sys/...), made up when read, not written artifacts, and
// a digest of them would let a caller confirm a guess at that state.
// The magic numbers are those of the kernel's <linux/magic.h>, written out
// so that older headers, which lack some, serve as well.
constexpr std::uint32_t kPseudoFileSystems[] = {
    0x9fa0,      // proc
    0x62656572,  // sysfs
    0x64626720,  // debugfs
    0x74726163,  // tracefs
    0x73636673,  // securityfs
    0xf97cff8c,  // selinuxfs
    0x43415d53,  // smackfs
    0x6165676c,  // pstore
    0xde5e81e4,  // efivarfs
    0x27e0eb,    // cgroup
    0x63677270,  // cgroup2
    0x42494e4d,  // binfmt_misc
    0x1cd1,      // devpts
    0x6e736673,  // nsfs
    0xcafe4a11,  // bpf
    0x62656570,  // configfs
    0x65735543,  // fusectl
    0x19800202,  // mqueue
};

bool on_pseudo_file_system(int descriptor) {
  struct statfs file_system {};
  // A file system that cannot be told is not trusted to hold artifacts.
  if (::fstatfs(descriptor, &file_system) != 0) return true;
  const auto type = static_cast<std::uint32_t>(file_system.f_type);
  return std::find(std::begin(kPseudoFileSystems), std::end(kPseudoFileSystems), type) !=
         std::end(kPseudoFileSystems);
}
#else
bool on_pseudo_file_system(int) { return false; }
#endif

// The SHA-256 digest of the regular file at `path`, or none when it cannot
// be opened or read, is anything but a regular file, lies on one of the
// kernel's pseudo file systems, or holds more than `bytes_left` bytes. Every
// byte read is taken from `bytes_left`, whatever the outcome.
//
// The kind and the file system are checked on the opened descriptor, so the
// file read is the file checked. Opening never blocks (a FIFO without a writer opens at once), never
// takes a controlling terminal and leaves no descriptor to a child process.
// The size stat reports only refuses early: what decides is the bytes read,
// so a file growing while it is read is cut off one byte past what is left.
std::optional<std::string> digest_regular_file(const std::string& path, std::uint64_t& bytes_left,
                                               std::vector<char>& buffer) {
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) return std::nullopt;
  struct stat status {};
  if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  if (on_pseudo_file_system(file.get())) return std::nullopt;
  if (status.st_size < 0 || static_cast<std::uint64_t>(status.st_size) > bytes_left) return std::nullopt;

  buffer.resize(kReadChunk);
  digest::Sha256Stream digest;
  std::uint64_t total = 0;
  for (;;) {
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), bytes_left - total + 1));
    const ssize_t count = ::read(file.get(), buffer.data(), wanted);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      bytes_left -= total;
      return std::nullopt;
    }
    if (count == 0) break;
    total += static_cast<std::uint64_t>(count);
    if (total > bytes_left) {
      bytes_left = 0;
      return std::nullopt;
    }
    digest.update(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
  }
  bytes_left -= total;
  return digest.hex();
}

// The status word of a serialization contract: its "proof_status" when
// present (none when that is no string), else its "status" when a string.
const json::String* contract_status_word(const json::Value& contract) {
  if (const json::Value* proof_status = contract.get("proof_status")) return proof_status->if_string();
  return operation::string_member(contract, "status");
}

bool value_preserving(const json::Value& contract) {
  const json::Value* preserving = contract.get("value_preserving");
  if (!preserving || !preserving->is_bool() || !preserving->as_bool()) return false;
  const json::String* word = contract_status_word(contract);
  std::optional<LayerStatus> status = word ? json::parse_enum<LayerStatus>(word->view()) : std::nullopt;
  return status && std::find(std::begin(kVerifiedContractWords), std::end(kVerifiedContractWords), *status) !=
                       std::end(kVerifiedContractWords);
}

// The open obligations of an artifact, in order: its range obligations, the
// serialization cast, and the missing value preservation.
json::Array record_obligations(const json::Value& artifact, bool preserving) {
  json::Array obligations;
  if (const json::Value* range = artifact.get("range_obligations"); range && range->is_array()) {
    obligations = range->as_array();
  }
  if (const json::Value* cast = artifact.get("serialization_cast"); cast && !cast->is_null()) {
    obligations.push_back(
        obligation(ObligationKind::SerializationError, ObligationStatus::Unresolved, "detail", *cast));
  }
  if (!preserving) {
    obligations.push_back(
        obligation(ObligationKind::SerializationValuePreservationRequired, ObligationStatus::Unresolved));
  }
  return obligations;
}

}  // namespace

struct ArtifactRecords::State {
  const json::Array* artifacts = nullptr;
  // Output name to the positions of the artifacts it selects, ascending, each
  // at most once. The names point into the project.
  std::map<std::string_view, std::vector<std::size_t>, std::less<>> selection;
  // Path text to the digest of its file, or none when it was not materialized.
  std::map<std::string, std::optional<std::string>, std::less<>> files;
  std::uint64_t digest_bytes_left = kDigestBytesPerCall;
  std::vector<char> buffer;

  void select(std::string_view name, std::size_t position) {
    std::vector<std::size_t>& positions = selection[name];
    // Artifacts are indexed in order, so a repeat can only be the last one.
    if (positions.empty() || positions.back() != position) positions.push_back(position);
  }

  void index() {
    for (std::size_t position = 0; position < artifacts->size(); ++position) {
      const json::Value& artifact = (*artifacts)[position];
      if (const json::String* symbol = operation::string_member(artifact, "payload_symbol")) {
        select(*symbol, position);
      }
      if (const json::String* variable = operation::string_member(artifact, "dataset_variable")) {
        select(*variable, position);
      }
      const json::Value* outputs = artifact.get("dataset_outputs");
      if (!outputs || !outputs->is_array()) continue;
      for (const json::Value& element : outputs->as_array()) {
        if (const json::String* name = operation::string_member(element, "name")) select(*name, position);
      }
    }
  }

  // The file's digest, read at most once per path text in this call. A path
  // that is empty or holds a NUL byte (which would end it early) names no file.
  std::optional<std::string> materialize(std::string_view path) {
    if (path.empty() || path.find('\0') != std::string_view::npos) return std::nullopt;
    if (auto known = files.find(path); known != files.end()) return known->second;
    std::string text(path);
    std::optional<std::string> digest = digest_regular_file(text, digest_bytes_left, buffer);
    files.emplace(std::move(text), digest);
    return digest;
  }

  ArtifactEnclosure record(const json::Value& artifact, const json::Value& output) {
    ArtifactEnclosure record;
    const json::Value* given_contract = artifact.get("library_contract");
    record.serialization_contract = given_contract ? *given_contract : json::Value(json::Object{});
    const bool preserving = value_preserving(record.serialization_contract);
    record.obligations = record_obligations(artifact, preserving);
    const json::Value* payload_range = artifact.get("certified_payload_range");
    const bool verified = preserving && payload_range && !payload_range->is_null() && record.obligations.empty();
    record.status = verified ? ArtifactStatus::PayloadEnclosureVerified : ArtifactStatus::PayloadEnclosureUnresolved;
    if (const json::String* path = operation::string_member(artifact, "path_expression")) {
      record.path = path->str();
      record.artifact_hash = materialize(*path);
    }
    record.materialization_status =
        record.artifact_hash ? MaterializationStatus::Materialized : MaterializationStatus::NotMaterialized;
    record.artifact_id = operation::member_or_null(artifact, "sink_id");
    record.dataset_variable = operation::member_or_null(artifact, "dataset_variable");
    record.format = operation::member_or_null(artifact, "format");
    record.payload_error_enclosure = operation::member_or_null(output, "error_interval");
    record.payload_symbol = operation::member_or_null(artifact, "payload_symbol");
    record.payload_value_enclosure = operation::member_or_null(output, "value_interval");
    record.stored_dtype = operation::member_or_null(artifact, "dtype");
    return record;
  }
};

ArtifactRecords::ArtifactRecords(const json::Value& project) : state_(std::make_unique<State>()) {
  if (const json::Value* artifacts = project.get("artifacts"); artifacts && artifacts->is_array()) {
    state_->artifacts = &artifacts->as_array();
    state_->index();
  }
}

ArtifactRecords::~ArtifactRecords() = default;

json::Value ArtifactRecords::records(std::string_view name, const json::Value& output,
                                     json::ResultBudget& budget) {
  json::Array list;
  const auto selected = state_->selection.find(name);
  if (selected == state_->selection.end()) return json::Value(std::move(list));
  for (std::size_t position : selected->second) {
    json::Value record =
        json::Codec<ArtifactEnclosure>::to_value(state_->record((*state_->artifacts)[position], output));
    budget.spend(json::result_units(record));
    list.push_back(std::move(record));
  }
  return json::Value(std::move(list));
}

bool enclosure_verified(const json::Value& record) {
  const json::String* status = operation::string_member(record, "status");
  return status && json::parse_enum<ArtifactStatus>(status->view()) == ArtifactStatus::PayloadEnclosureVerified;
}

}  // namespace quorlin::end_to_end

namespace quorlin::json {

EnumSchema<end_to_end::ArtifactStatus> Codec<end_to_end::ArtifactStatus>::describe() {
  return {
      {end_to_end::ArtifactStatus::PayloadEnclosureVerified, "ARTIFACT_PAYLOAD_ENCLOSURE_VERIFIED"},
      {end_to_end::ArtifactStatus::PayloadEnclosureUnresolved, "ARTIFACT_PAYLOAD_ENCLOSURE_UNRESOLVED"},
  };
}

EnumSchema<end_to_end::MaterializationStatus> Codec<end_to_end::MaterializationStatus>::describe() {
  return {
      {end_to_end::MaterializationStatus::Materialized, "ARTIFACT_MATERIALIZED"},
      {end_to_end::MaterializationStatus::NotMaterialized, "ARTIFACT_NOT_MATERIALIZED"},
  };
}

RecordSchema<end_to_end::ArtifactEnclosure> Codec<end_to_end::ArtifactEnclosure>::describe() {
  using A = end_to_end::ArtifactEnclosure;
  return {"ArtifactEnclosure",
          {
              optional("artifact_hash", &A::artifact_hash),
              required("artifact_id", &A::artifact_id),
              required("dataset_variable", &A::dataset_variable),
              required("format", &A::format),
              required("materialization_status", &A::materialization_status),
              required("obligations", &A::obligations),
              optional("path", &A::path),
              required("payload_error_enclosure", &A::payload_error_enclosure),
              required("payload_symbol", &A::payload_symbol),
              required("payload_value_enclosure", &A::payload_value_enclosure),
              required("serialization_contract", &A::serialization_contract),
              required("status", &A::status),
              required("stored_dtype", &A::stored_dtype),
          }};
}

}  // namespace quorlin::json
