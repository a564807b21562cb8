/*
 * Collects retrieval features from an expression and compares expressions structurally for
 * planning. One recursive walk serves both features, which also records each operation node with
 * its path, and features_only, which records none; motifs are derived after the walk, when the
 * sets are complete. Separately, generalized renames variables and indices by position, and
 * factor_multiplication_equivalent tests whether one value is a sum of two products and the other
 * its factored form. The factoring helpers pass pointers into the compared values, so those must
 * outlive the result.
 */
#include "planning/retrieval_features.h"

#include <map>

#include "canonical/canonical.h"
#include "ir/node.h"
#include "ir/vocabulary.h"
#include "text/case_mapping.h"

namespace quorlin::planning {

namespace {

// Separate prefixes keep a numbered free name from coinciding with a numbered bound index.
constexpr std::string_view kVariablePrefix = "$v";
constexpr std::string_view kIndexPrefix = "$i";

void add_node_features(const json::Object& node, std::string_view op, Features& found) {
  const OwnFeatures own = own_features(node, op);
  found.ops.emplace(op);
  if (own.function_name) found.function_names.insert(text::unicode_lowercase(*own.function_name));
  found.max_indices = std::max(found.max_indices, own.indices);
  if (own.binds) ++found.binder_count;
}

// The walk of `visit`; without a path nothing is recorded, only features.
void walk(const json::Value& value, json::Array* path, std::vector<Occurrence>* occurrences, Features& found) {
  if (const json::Array* elements = value.if_array()) {
    for (std::size_t position = 0; position < elements->size(); ++position) {
      if (path) path->emplace_back(static_cast<std::uint64_t>(position));
      walk((*elements)[position], path, occurrences, found);
      if (path) path->pop_back();
    }
    return;
  }
  const json::Object* object = value.if_object();
  if (!object) return;
  if (const json::String* op = object->find_string(ir::member::op)) {
    // `path` alone decides whether `occurrences` is dereferenced, so both must be null or both
    // set. The path is copied because the walk goes on changing it, and a node is recorded before
    // the nodes below it.
    if (path) occurrences->push_back({*path, value});
    add_node_features(*object, *op, found);
  }
  for (const json::Member& member : *object) {
    if (path) path->emplace_back(member.key);
    walk(member.value, path, occurrences, found);
    if (path) path->pop_back();
  }
}

// Must run after the walk, since a word may depend on ops and functions found in different places.
// Function names count as motifs themselves.
void derive_motifs(Features& found) {
  auto has_op = [&found](std::string_view op) { return found.ops.contains(std::string(op)); };
  auto has_function = [&found](std::string_view name) { return found.function_names.contains(std::string(name)); };
  found.motifs.insert(found.function_names.begin(), found.function_names.end());
  for (std::string_view word : motif_words(has_op, has_function)) found.motifs.emplace(word);
}

bool is_op(const json::Value& value, std::string_view op) {
  const json::String* text = value.if_object() ? value.as_object().find_string(ir::member::op) : nullptr;
  return text && *text == op;
}

// The "args" array of a node when it holds exactly two elements.
const json::Array* two_args(const json::Value& value) {
  const json::Value* args = value.get(ir::member::args);
  const json::Array* elements = args ? args->if_array() : nullptr;
  return elements && elements->size() == 2 ? elements : nullptr;
}

// Factors and terms are compared with their free names kept: equal only when
// they are the same term over the same variables.
bool same_term(const json::Value& a, const json::Value& b) {
  return canonical::semantic_equal_keeping_free_names(a, b);
}

// The common factor has to match, but the two addends may stand in either order: x with y, z
// equals x with z, y.
bool same_factoring(const FactorTerms& a, const FactorTerms& b) {
  if (!same_term(*a.factor, *b.factor)) return false;
  if (same_term(*a.first, *b.first) && same_term(*a.second, *b.second)) return true;
  return same_term(*a.first, *b.second) && same_term(*a.second, *b.first);
}

// Rewrites a value so that names no longer matter but their pattern of reuse does. Free names b,
// a, b, in the order the walk meets them, become $v0, $v1, $v0; the index of an outermost binder
// becomes $i0 and that of a binder nested in it $i1. One instance must serve one value, as the
// table of free names carries over between calls of go.
class Generalizer {
 public:
  json::Value go(const json::Value& value, const std::map<std::string, std::string>& indices, std::uint64_t depth) {
    if (const json::Array* elements = value.if_array()) {
      json::Array result;
      result.reserve(elements->size());
      for (const json::Value& element : *elements) result.push_back(go(element, indices, depth));
      return result;
    }
    const json::Object* object = value.if_object();
    if (!object) return value;
    const json::String* op = object->find_string(ir::member::op);
    const json::String* name = object->find_string(ir::member::name);
    const json::String* bound = object->find_string(ir::member::bound_index);
    // The binder's own index is in force for all its members, bounds included.
    std::optional<std::map<std::string, std::string>> rebound;
    std::optional<std::string> new_bound;
    // Just these three ops open a scope. The map is copied, so an inner binder that reuses an
    // outer name shadows it for its own members while siblings still see the outer one. `depth`
    // counts the enclosing scopes, so sibling binders share a number.
    if (op && bound && (*op == ir::op::FiniteSum || *op == ir::op::FiniteProduct || *op == ir::op::InfiniteSeries)) {
      new_bound = std::string(kIndexPrefix) + std::to_string(depth);
      rebound.emplace(indices);
      (*rebound)[*bound] = *new_bound;
    }
    std::optional<std::string> new_name;
    // The name is settled before the members are walked, so a node's own free name is numbered
    // ahead of new ones inside it.
    if (op && name && (*op == ir::op::FreeVariable || *op == ir::op::BoundVariable || *op == ir::op::IndexedValue)) {
      new_name = variable_name(*name, indices);
    }
    const std::map<std::string, std::string>& inner = rebound ? *rebound : indices;
    const std::uint64_t inner_depth = rebound ? depth + 1 : depth;
    json::Members members;
    members.reserve(object->size());
    for (const json::Member& member : *object) {
      if (member.key == ir::member::name && new_name) {
        members.push_back({member.key, std::move(*new_name)});
      } else if (member.key == ir::member::bound_index && new_bound) {
        members.push_back({member.key, std::move(*new_bound)});
      } else if (member.key == ir::member::name || member.key == ir::member::bound_index) {
        // Names on other ops, such as function calls, stay as written, so different functions
        // remain distinct.
        members.push_back(member);
      } else {
        members.push_back({member.key, go(member.value, inner, inner_depth)});
      }
    }
    return json::Object::from_unsorted(std::move(members));
  }

 private:
  std::string variable_name(const std::string& name, const std::map<std::string, std::string>& indices) {
    // Bound indices take precedence over free names, so a name bound here gets its $i form even if
    // it also occurs free elsewhere.
    if (auto bound = indices.find(name); bound != indices.end()) return bound->second;
    auto [entry, added] = variables_.try_emplace(name);
    // The new entry is already counted in size(), hence the minus one: the first free name gets 0.
    if (added) entry->second = std::string(kVariablePrefix) + std::to_string(variables_.size() - 1);
    return entry->second;
  }

  // One table for the whole value: a free name keeps its number everywhere.
  std::map<std::string, std::string> variables_;
};

}  // namespace

// Both add_node_features and the Indexer take a node's own share from here, which keeps the two
// walks in agreement. function_name points into `node` and is null unless the node is a function
// call with a string name.
OwnFeatures own_features(const json::Object& node, std::string_view op) {
  OwnFeatures own;
  if (op == ir::op::FunctionCall) own.function_name = node.find_string(ir::member::name);
  if (op == ir::op::IndexedValue) {
    if (const json::Value* indices = node.find(ir::member::indices); indices && indices->is_array()) {
      own.indices = indices->as_array().size();
    }
  }
  // The member's presence is enough, whatever the op or the member's type.
  own.binds = node.contains(ir::member::bound_index);
  return own;
}

// Leaves the motifs underived, so a caller that needs them must derive them afterwards, as
// features does. `path` is back to its initial content on return.
void visit(const json::Value& value, json::Array& path, std::vector<Occurrence>& occurrences, Features& found) {
  walk(value, &path, &occurrences, found);
}

FeaturesAndOccurrences features(const json::Value& expression) {
  FeaturesAndOccurrences result;
  json::Array path;
  visit(expression, path, result.occurrences, result.features);
  derive_motifs(result.features);
  return result;
}

Features features_only(const json::Value& expression) {
  Features found;
  walk(expression, nullptr, nullptr, found);
  derive_motifs(found);
  return found;
}

// Each call starts with an empty table and depth 0, so two values that differ by a consistent
// renaming of variables get the same names.
json::Value generalized(const json::Value& value) { return Generalizer().go(value, {}, 0); }

// Reads q*x + q*y or x*q + y*q as the factor q with the addends x and y. The shared factor must
// stand on the same side of both products, and the left side is tried first: a*b + a*b gives
// factor a with b and b.
std::optional<FactorTerms> parts(const json::Value& value) {
  const json::Array* terms = two_args(value);
  if (!terms || !is_op(value, ir::op::Add)) return std::nullopt;
  const json::Array* first = two_args((*terms)[0]);
  const json::Array* second = two_args((*terms)[1]);
  if (!first || !second || !is_op((*terms)[0], ir::op::Multiply) || !is_op((*terms)[1], ir::op::Multiply)) {
    return std::nullopt;
  }
  const json::Value &a = (*first)[0], &b = (*first)[1], &c = (*second)[0], &d = (*second)[1];
  if (same_term(a, c)) return FactorTerms{&a, &b, &d};
  if (same_term(b, d)) return FactorTerms{&b, &a, &c};
  return std::nullopt;
}

// Reads a product with a two-term sum as factor and addends. When both sides are such sums, the
// right one is split: (a+b)*(c+d) gives factor a+b with c and d.
std::optional<FactorTerms> factored(const json::Value& value) {
  const json::Array* factors = two_args(value);
  if (!factors || !is_op(value, ir::op::Multiply)) return std::nullopt;
  const json::Value &q = (*factors)[0], &r = (*factors)[1];
  const json::Value* r_args = r.get(ir::member::args);
  if (!r_args || !r_args->is_array() || !r.get(ir::member::op)) return std::nullopt;
  if (is_op(r, ir::op::Add) && r_args->as_array().size() == 2) {
    return FactorTerms{&q, &r_args->as_array()[0], &r_args->as_array()[1]};
  }
  if (const json::Array* sum = two_args(q); sum && is_op(q, ir::op::Add)) return FactorTerms{&r, &(*sum)[0], &(*sum)[1]};
  return std::nullopt;
}

// Accepts the sum of products on either side. For x*y + x*z against x*(z+y), parts gives x, y, z
// and factored gives x, z, y, which same_factoring matches with the addends swapped. A value
// cannot be both an Add and a Multiply, so once the first direction fits in shape its answer is
// final.
bool factor_multiplication_equivalent(const json::Value& expression, const json::Value& pattern) {
  std::optional<FactorTerms> sum = parts(expression);
  std::optional<FactorTerms> product = factored(pattern);
  if (sum && product) return same_factoring(*sum, *product);
  sum = parts(pattern);
  product = factored(expression);
  return sum && product && same_factoring(*sum, *product);
}

}  // namespace quorlin::planning
