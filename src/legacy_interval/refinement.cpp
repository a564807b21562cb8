#include "legacy_interval/refinement.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "json/number_order.h"
#include "legacy_interval/interval_record.h"
#include "operation/kernel_operation.h"

namespace quorlin::legacy_interval {

using operation::member_or_null;

namespace {

constexpr std::string_view kPathRefinement = "path_refinement";
constexpr std::string_view kSubSelf = "sub_self";

// Which end a branch outcome moves to the cutoff, and whether the cutoff
// belongs to the set the outcome leaves.
struct Narrowing {
  Side side;
  bool closed;
};

std::optional<Narrowing> narrowing(std::string_view spelling, bool truth) {
  if (spelling == "Gt" || spelling == ">") return truth ? Narrowing{Side::Lower, false} : Narrowing{Side::Upper, true};
  if (spelling == "GtE" || spelling == ">=") return truth ? Narrowing{Side::Lower, true} : Narrowing{Side::Upper, false};
  if (spelling == "Lt" || spelling == "<") return truth ? Narrowing{Side::Upper, false} : Narrowing{Side::Lower, true};
  if (spelling == "LtE" || spelling == "<=") return truth ? Narrowing{Side::Upper, true} : Narrowing{Side::Lower, false};
  return std::nullopt;
}

// Moves one end of `record` (a copy of `old`) to the cutoff unless the old end
// already lies strictly inward of it, where it stays with its own flag. On a
// tie the cutoff is written, closed only when both the old flag and the
// outcome are. Either way the end is written as a double read outward, so an
// integer without an exact double never moves the end inward.
void narrow(json::Object& record, const json::Value& old, const json::Number& cutoff, Narrowing step) {
  const std::string_view end = step.side == Side::Lower ? "lower" : "upper";
  const std::string_view end_closed = step.side == Side::Lower ? "lower_closed" : "upper_closed";
  const json::Number* kept = &cutoff;
  bool closed = step.closed;
  if (const json::Number* old_end = member_or_null(old, end).if_number()) {
    const int order = json::compare_numbers(*old_end, cutoff);
    const bool old_inward = step.side == Side::Lower ? order > 0 : order < 0;
    if (old_inward) {
      kept = old_end;
      closed = closed_flag(old, end_closed);
    } else if (order == 0) {
      closed = closed && closed_flag(old, end_closed);
    }
  }
  record.insert_or_assign(json::String(end), json::Value(*outward_double(json::Value(*kept), step.side)));
  record.insert_or_assign(json::String(end_closed), json::Value(closed));
}

bool is_integer_constant(const json::Value& node, std::uint64_t integer) {
  const json::String* op = operation::string_member(node, "op");
  const json::Value* value = node.get("value");
  return op && *op == "Constant" && value && value->is_number() &&
         value->as_number() == json::Number::from_unsigned(integer);
}

json::Value integer_constant(std::uint64_t integer) {
  return json::Object{{"op", json::Value("Constant")}, {"value", json::Value(json::Number::from_unsigned(integer))}};
}

// The first of the four identities that matches the node, applied once; the
// node itself when none does.
json::Value rewrite(json::Object node) {
  const json::String* op = node.find_string("op");
  json::Value* found = node.find("args");
  json::Array* args = found && found->is_array() ? &found->as_array() : nullptr;
  if (!op || !args || args->size() != 2) return json::Value(std::move(node));
  json::Value& first = (*args)[0];
  json::Value& second = (*args)[1];
  if (*op == "Subtract") {
    if (first == second) {
      return json::Object{{"op", json::Value("Constant")},
                          {"simplification", json::Value(kSubSelf)},
                          {"value", json::Value(json::Number::from_unsigned(0))}};
    }
  } else if (*op == "Multiply") {
    if (is_integer_constant(first, 0) || is_integer_constant(second, 0)) return integer_constant(0);
    if (is_integer_constant(first, 1)) return std::move(second);
    if (is_integer_constant(second, 1)) return std::move(first);
  } else if (*op == "Add") {
    if (is_integer_constant(first, 0)) return std::move(second);
    if (is_integer_constant(second, 0)) return std::move(first);
  }
  return json::Value(std::move(node));
}

}  // namespace

json::Value refine(const json::Value& request) {
  const json::Value& value = member_or_null(request, "value");
  const json::Number* cutoff = member_or_null(request, "cutoff").if_number();
  const json::String* spelling = operation::string_member(request, "operator");
  const std::optional<Narrowing> step =
      spelling ? narrowing(spelling->view(), operation::is_true(request, "truth")) : std::nullopt;
  if (!cutoff || !step) return value;
  if (!value.is_null() && !value.is_object()) return to_json(unresolved(kIntervalUnresolved, value));

  json::Value refined = value.is_object() ? value : json::Value(json::Object{});
  json::Object& record = refined.as_object();
  narrow(record, value, *cutoff, *step);
  // The cutoff as the condition named it: its nearest double, a label of the
  // path, not an end of the enclosure.
  json::Value entry =
      json::Array{member_or_null(request, "name"), json::Value(spelling->view()), json::Value(cutoff->to_double())};
  json::Value& provenance = record["provenance"];
  if (json::Object* kept = provenance.if_object()) {
    kept->insert_or_assign(json::String(kPathRefinement), std::move(entry));
  } else {
    provenance = json::Object{{json::String(kPathRefinement), std::move(entry)}};
  }
  return refined;
}

json::Value simplify(const json::Value& value) {
  const json::Object* object = value.if_object();
  if (!object) return value;
  // The members arrive in key order and keep it, so the object is built from
  // them in one step.
  json::Members simplified;
  simplified.reserve(object->size());
  for (const json::Member& member : *object) {
    json::Value rewritten;
    if (member.value.is_object()) {
      rewritten = simplify(member.value);
    } else if (const json::Array* elements = member.value.if_array()) {
      json::Array each;
      each.reserve(elements->size());
      for (const json::Value& element : *elements) each.push_back(simplify(element));
      rewritten = json::Value(std::move(each));
    } else {
      rewritten = member.value;
    }
    simplified.push_back(json::Member{member.key, std::move(rewritten)});
  }
  return rewrite(json::Object::from_unsorted(std::move(simplified)));
}

}  // namespace quorlin::legacy_interval
