// What the labeled-data actions share: reading the flat request's members and
// operands, the label key, and the two shapes of their answers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"
#include "labeled_data/records.h"
#include "operation/kernel_operation.h"

namespace quorlin::labeled_data {

// The refusal prefix of a request member that is absent (null counts as
// present): "labeled-data request missing {member}".
inline constexpr std::string_view kMissingMember = "labeled-data request missing ";

// Reads an operand and checks what every action relies on: dimension names
// pairwise distinct ("duplicate named dimension"), and every coordinates entry
// of a declared dimension holding as many labels as its length ("coordinate
// length mismatch for {name}"). A reader's failure is InvalidJson with its
// message. Entries naming no dimension are kept unchecked.
LabeledDataObject decode_object(const json::Value& member);

// The operand's dimension names in ascending byte order, repeats kept; they
// view the operand's own names.
std::vector<std::string_view> sorted_dimension_names(const LabeledDataObject& object);

// A request member read as a record or enumeration; InvalidJson on failure.
template <class T>
T read_member(const json::Value& request, std::string_view name) {
  return json::decode<T>(operation::required(request, name, kMissingMember));
}

// The label's JSON equality key: labels with the same key are the same label
// for every comparison of the label-based alignments (the key sets, the
// presence flags and the exact-labels check alike), exactly when they are
// equal JSON values; 1 and 1.0 differ, while 0.0 and -0.0 are one label.
std::string label_key(const json::Value& label);

// {"code": code, "status": "UNRESOLVED"}, with the one further member when
// `member` is not empty.
json::Value unresolved(std::string_view code, std::string_view member = {}, json::Value value = {});

// The "evidence" of a resolved answer: the provider's reference contract.
json::Value reference_contract(const std::string& provider);

// The "status" of a resolved answer.
json::Value full_reconstruction();

}  // namespace quorlin::labeled_data
