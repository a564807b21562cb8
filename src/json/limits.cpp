/*
 * Prices JSON values in units, charges them to a running total, and separately checks how deep
 * values nest. A copy is measured by result_units and passed to spend, which, like spend_repeated,
 * either adds to spent_ or throws through refuse and leaves it unchanged. The two depth checks
 * share one limit but raise different errors.
 */
#include "json/limits.h"

#include <memory_resource>
#include <string>
#include <vector>

#include "error/error.h"
#include "memory/context_memory.h"

namespace quorlin::json {

namespace {

constexpr std::string_view kBudgetExceeded = "result budget exceeded: ";
constexpr std::string_view kBudgetLimit = " builds more than 2097152 JSON values and text bytes";
static_assert(kResultBudget == 2'097'152, "the budget named in the refusal text");

constexpr std::string_view kNestsTooDeep = " nests deeper than 126 levels";
constexpr std::string_view kSubstitutionTooDeep = "substituted expression nests deeper than 126 levels";
static_assert(kMaxWrappedDepth == 126, "the depth named in the refusal text");

}  // namespace

std::size_t result_units(const Value& value, std::size_t limit) {
  // A scalar, the most copied value, needs no walk.
  if (!value.is_array() && !value.is_object()) {
    const json::String* text = value.if_string();
    return 1 + (text != nullptr ? text->size() : 0);
  }
  std::size_t units = 0;
  std::pmr::vector<const Value*> pending(memory::call_resource());
  pending.push_back(&value);
  // The limit is tested between values, so a count above it is only a lower bound of the full
  // cost.
  while (!pending.empty() && units <= limit) {
    const Value* current = pending.back();
    pending.pop_back();
    ++units;
    if (const json::String* text = current->if_string()) {
      units += text->size();
    } else if (const Array* array = current->if_array()) {
      for (const Value& element : *array) pending.push_back(&element);
    } else if (const Object* object = current->if_object()) {
      for (const Member& member : *object) {
        units += member.key.size();
        pending.push_back(&member.value);
      }
    }
  }
  return units;
}

void ResultBudget::spend(std::size_t units) {
  // spent_ never passes kResultBudget, so this subtraction cannot wrap, whereas adding a huge
  // count to spent_ could.
  if (units > kResultBudget - spent_) refuse();
  spent_ += units;
}

void ResultBudget::spend_repeated(std::size_t units, std::size_t times) {
  // Dividing avoids an overflowing product: with nothing spent and 3 copies, 2097152 / 3 gives
  // 699050, so 699050 units pass (2097150 in total) and 699051 are refused. Zero copies cost
  // nothing and must not reach the division.
  if (times != 0 && units > (kResultBudget - spent_) / times) refuse();
  spent_ += units * times;
}

void ResultBudget::spend_on_copy(const Value& value) { spend(result_units(value, kResultBudget - spent_ + 1)); }

void ResultBudget::refuse() const {
  std::string text(kBudgetExceeded);
  text += operation_;
  text += kBudgetLimit;
  throw QuorlinError::invalid_semantic_document(std::move(text));
}

void require_wrapped_depth(const Value& value, std::string_view subject) {
  if (nesting_depth(value) > kMaxWrappedDepth) {
    std::string text(subject);
    text += kNestsTooDeep;
    throw QuorlinError::invalid_semantic_document(std::move(text));
  }
}

void require_substitution_depth(const Value& substituted) {
  if (nesting_depth(substituted) > kMaxWrappedDepth) {
    // Line and column stay empty, since the value was built by substitution and has no position in
    // a text.
    throw QuorlinError::invalid_json(JsonError{std::string(kSubstitutionTooDeep), std::nullopt, std::nullopt});
  }
}

}  // namespace quorlin::json
