#include "rounding_error/program.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "function/operations.h"
#include "interval/directed_rounding.h"
#include "ir/vocabulary.h"
#include "json/number_order.h"
#include "json/text.h"

namespace quorlin::rounding_error {

namespace {

namespace member = ir::member;
using function::evaluation::Operation;
using interval::add_up;
using interval::apply;
using interval::Function;
using interval::kPiAbove;
using interval::kPiBelow;
using interval::magnitude;
using interval::multiply;
using interval::multiply_up;
using interval::point;

// The most operands of one Minimum or Maximum the bound reads.
constexpr std::size_t kMostExtremumOperands = 126;
// The library function a power is computed by.
constexpr std::string_view kPow = "pow";
// The member of an operation's place that names the call the code writes
// ("math.log1p", "numpy.exp"), as the Python package records it.
constexpr std::string_view kCallee = "callee";

// What a reader calls an operation of two operands.
std::string_view binary_word(Kind kind) {
  switch (kind) {
    case Kind::Add: return "addition";
    case Kind::Subtract: return "subtraction";
    case Kind::Multiply: return "multiplication";
    default: return "division";
  }
}

// The names the index domains of sums read: lengths, integers.
void collect_lengths(const json::Value& value, bool in_domain, std::set<std::string, std::less<>>& out) {
  if (const json::Array* array = value.if_array()) {
    for (const json::Value& element : *array) collect_lengths(element, in_domain, out);
    return;
  }
  const json::Object* object = value.if_object();
  if (!object) return;
  if (in_domain) {
    const json::String* op = object->find_string(member::op);
    const json::String* name = object->find_string(member::name);
    if (op && name && op->view() == ir::op::FreeVariable) out.emplace(name->view());
  }
  for (const json::Member& m : *object) {
    collect_lengths(m.value, in_domain || m.key.view() == member::index_domain, out);
  }
}

std::string child_path(const std::string& path, std::string_view segment) {
  std::string out = path == "/" ? "" : path;
  out += "/";
  out += segment;
  return out;
}

std::string index_path(const std::string& path, std::size_t index) {
  return child_path(child_path(path, member::args), std::to_string(index));
}

// The IR read into nodes, operands before the node that reads them.
class Reader {
 public:
  Reader(const RoundingModel& model, std::vector<Name>& names, const ArrayLengths& lengths)
      : model_(model), names_(names), lengths_of_(lengths) {}

  Program read(const json::Value& implementation) {
    collect_lengths(implementation, false, lengths_);
    program_.root = read(implementation, "/", false);
    program_.index_slots = index_slots_;
    program_.nodes = std::move(nodes_);
    return std::move(program_);
  }

 private:
  int add(Node node) {
    node.reads_element = node.kind == Kind::Element;
    for (const int operand : {node.left, node.right, node.body}) {
      if (operand >= 0 && nodes_[operand].reads_element) node.reads_element = true;
    }
    nodes_.push_back(std::move(node));
    return static_cast<int>(nodes_.size()) - 1;
  }

  int name_slot(std::string_view name, bool array) {
    const auto key = std::make_pair(std::string(name), array);
    if (const auto found = slots_.find(key); found != slots_.end()) return found->second;
    Name entry;
    entry.name = std::string(name);
    entry.array = array;
    entry.length = !array && lengths_.count(entry.name) > 0;
    names_.push_back(std::move(entry));
    const int slot = static_cast<int>(names_.size()) - 1;
    slots_.emplace(key, slot);
    return slot;
  }

  Node make(Kind kind, const json::Object& object, const std::string& path, std::string word) {
    Node node;
    node.kind = kind;
    node.path = path;
    node.word = std::move(word);
    if (const json::Value* span = object.find("source_span")) {
      if (const json::Object* at = span->if_object()) {
        const json::Value* line = at->find("line");
        const json::Value* column = at->find("column");
        if (line && column && line->if_number() && column->if_number()) {
          node.place = std::make_pair(*line->if_number(), *column->if_number());
        }
        if (const json::String* callee = at->find_string(kCallee)) node.callee = std::string(callee->view());
      }
    }
    return node;
  }

  [[noreturn]] static void unreadable(const std::string& what, const std::string& path) {
    throw Unreadable{what, path};
  }

  // pi, e and tau, as math and NumPy hold them: the double nearest the
  // constant, which lies within 2^-53 of it relative.
  int named_constant(std::string_view name, const json::Object& object, const std::string& path) {
    Interval exact;
    if (name == "pi" || name == "tau") {
      exact = {kPiBelow, kPiAbove};
      if (name == "tau") exact = multiply(point(2), exact);
    } else if (name == "e") {
      exact = apply(Function::Exp, point(1));
    } else {
      unreadable("the constant " + std::string(name), path);
    }
    Node node = make(Kind::Literal, object, path, "constant " + std::string(name));
    node.value = exact;
    node.literal_error = add_up(multiply_up(magnitude(exact), kUnitRoundoff), kSmallestSubnormal);
    return add(std::move(node));
  }

  int literal(const json::Object& object, const std::string& path) {
    const json::Value* value = object.find(member::value);
    if (const json::String* name = value ? value->if_string() : nullptr) return named_constant(name->view(), object, path);
    const json::Number* number = value ? value->if_number() : nullptr;
    if (!number) unreadable("a constant that is no number", path);
    Node node = make(Kind::Literal, object, path, "literal");
    node.exact = true;
    if (number->is_integer()) {
      const double low = json::to_double_rounded(*number, json::Rounding::Down);
      const double high = json::to_double_rounded(*number, json::Rounding::Up);
      node.value = {low, high};
      node.integer = std::fabs(high) <= kExactIntegers && std::fabs(low) <= kExactIntegers;
      if (!node.integer) {
        // Python converts the integer to the nearest double where it meets a
        // float.
        node.literal_error = multiply_up(magnitude(node.value), kUnitRoundoff);
        node.exact = false;
      }
      return add(std::move(node));
    }
    const double d = number->as_double_exact();
    node.value = point(d);
    if (const json::String* text = object.find_string(member::literal_text)) {
      // The literal's text is a decimal no double holds; the code computes
      // with the double Python reads it as, the formula with the decimal.
      const std::string written(text->view());
      double read = 0;
      const char* first = written.data();
      const char* last = first + written.size();
      // A sign is no part of the number from_chars reads; Python writes none
      // in a literal, but a text may.
      if (first != last && *first == '+') ++first;
      const std::from_chars_result parsed = std::from_chars(first, last, read);
      if (parsed.ec != std::errc() || parsed.ptr != last || read != d) {
        unreadable("a literal whose value is not its text \"" + written + "\" rounded to binary64", path);
      }
      node.value = {std::nextafter(d, -INFINITY), std::nextafter(d, INFINITY)};
      // The decimal lies within half an ulp of the binade of the double it
      // rounds to (a decimal below a power of 2 that rounds up to it, within
      // half an ulp of the binade below), 2^-53·2^E for d in [2^E, 2^(E+1));
      // near the subnormals, within 2^-53·|d| + 2^-1074.
      node.literal_error = std::fabs(d) >= 0x1p-969 ? std::ldexp(kUnitRoundoff, std::ilogb(d))
                                                    : add_up(multiply_up(std::fabs(d), kUnitRoundoff), kSmallestSubnormal);
      node.exact = false;
    }
    return add(std::move(node));
  }

  int rounded(Node node, double unit, double underflow) {
    const bool integer_operands = nodes_[node.left].integer && (node.right < 0 || nodes_[node.right].integer);
    node.exact = nodes_[node.left].exact && (node.right < 0 || nodes_[node.right].exact);
    if (integer_operands && (node.kind == Kind::Add || node.kind == Kind::Subtract || node.kind == Kind::Multiply)) {
      node.integer = true;
      return add(std::move(node));
    }
    node.unit = unit;
    node.underflow = underflow;
    node.exact = false;
    return add(std::move(node));
  }

  int binary(Kind kind, int left, int right, const json::Object& object, const std::string& path) {
    Node node = make(kind, object, path, std::string(binary_word(kind)));
    node.left = left;
    node.right = right;
    // The same element twice: read at the same index, free or one sum's.
    const Node& a = nodes_[left];
    const Node& b = nodes_[right];
    const bool same_element = a.kind == Kind::Element && b.kind == Kind::Element && a.left < 0 && b.left < 0 &&
                              a.slot == b.slot && !a.index.empty() && a.index == b.index &&
                              a.bound_slot == b.bound_slot;
    node.squares = kind == Kind::Multiply && (left == right || same_element);
    // A sum or difference among the subnormals is exact.
    const bool additive = kind == Kind::Add || kind == Kind::Subtract;
    const Rounding rounding = RoundingModel::arithmetic(additive);
    return rounded(std::move(node), rounding.unit, rounding.underflow);
  }

  int power(int base, const json::Value& exponent, const json::Object& object, const std::string& path,
            bool square, bool in_domain) {
    const json::Object* e = exponent.if_object();
    const json::Value* v = e ? e->find(member::value) : nullptr;
    const json::String* op = e ? e->find_string(member::op) : nullptr;
    if (!op || op->view() != ir::op::Constant || !v || !v->if_number() || e->contains(member::literal_text)) {
      // An exponent the code computes, or a decimal no double holds: pow of
      // two operands, each with its own error.
      return variable_power(base, read(exponent, index_path(path, 1), in_domain), object, path);
    }
    const double p = json::to_double_rounded(*v->if_number(), json::Rounding::Down);
    if (p != json::to_double_rounded(*v->if_number(), json::Rounding::Up)) unreadable("a power too large", path);
    Node node = make(Kind::IntegerPower, object, path, "power");
    node.left = base;
    // An integer exponent is raised by squaring and multiplying the
    // enclosure, which costs a few operations where exp(p·log x) costs an
    // elementary function at every evaluation the search makes.
    if (std::floor(p) == p && std::fabs(p) <= kLargestIntegerExponent) {
      node.exponent = static_cast<long long>(p);
      node.exact = nodes_[base].exact;
      if (node.exponent == 0 || node.exponent == 1) {
        node.integer = nodes_[base].integer;
        return add(std::move(node));
      }
    } else {
      node.kind = Kind::RealPower;
      node.real_exponent = p;
    }
    if (square && node.exponent == 2) {
      // numpy.square is one multiplication.
      const Rounding rounding = RoundingModel::arithmetic(false);
      return rounded(std::move(node), rounding.unit, rounding.underflow);
    }
    const function::LibraryFunction* pow = model_.function(kPow);
    const CallingLibrary library = pow ? library_of(*pow, node, true) : CallingLibrary::Unnamed;
    if (!pow || !RoundingModel::ulps(*pow, library)) unreadable("the function " + std::string(kPow), path);
    node.integer = false;
    return library_function(std::move(node), *pow, library);
  }

  // x ** y for an exponent y that is no exact literal: the library's pow,
  // its error and the rounding of both operands enclosed by the evaluator
  // where the base is proven above 0.
  int variable_power(int base, int exponent, const json::Object& object, const std::string& path) {
    Node node = make(Kind::Power, object, path, "power");
    node.left = base;
    node.right = exponent;
    const function::LibraryFunction* pow = model_.function(kPow);
    const CallingLibrary library = pow ? library_of(*pow, node, true) : CallingLibrary::Unnamed;
    if (!pow || !RoundingModel::ulps(*pow, library)) unreadable("the function " + std::string(kPow), path);
    return library_function(std::move(node), *pow, library);
  }

  // A Compare of two operands on the relation its "comparison" names.
  int comparison(const json::Value& condition, const std::string& path, bool in_domain) {
    static constexpr std::pair<std::string_view, Relation> kRelations[] = {
        {ir::word::LessThan, Relation::Less},       {ir::word::LessEqual, Relation::LessEqual},
        {ir::word::GreaterThan, Relation::Greater}, {ir::word::GreaterEqual, Relation::GreaterEqual},
        {ir::word::Equal, Relation::Equal},         {ir::word::NotEqual, Relation::NotEqual}};
    const json::Object* object = condition.if_object();
    const json::String* op = object ? object->find_string(member::op) : nullptr;
    const json::String* word = object ? object->find_string(member::comparison) : nullptr;
    const json::Value* args = object ? object->find(member::args) : nullptr;
    const json::Array* operands = args ? args->if_array() : nullptr;
    if (!op || op->view() != ir::op::Compare || !word || !operands || operands->size() != 2) {
      unreadable("a condition that is no comparison of two numbers", path);
    }
    const auto found = std::find_if(std::begin(kRelations), std::end(kRelations),
                                    [&](const auto& row) { return row.first == word->view(); });
    if (found == std::end(kRelations)) unreadable("the comparison " + std::string(word->view()), path);
    Node node = make(Kind::Compare, *object, path, "comparison");
    node.relation = found->second;
    node.left = read((*operands)[0], index_path(path, 0), in_domain);
    node.right = read((*operands)[1], index_path(path, 1), in_domain);
    // A Compare passes no error on: it decides which branch is taken.
    node.exact = true;
    return add(std::move(node));
  }

  // The branch `then` where the Compare holds, else `otherwise`, and the
  // argument that bounds a branch taken the other way, noted for the record.
  int select(int compare, int then, int otherwise, const json::Object& object, const std::string& path,
             std::string word) {
    Node node = make(Kind::Select, object, path, std::move(word));
    node.left = then;
    node.right = otherwise;
    node.body = compare;
    const Node& test = nodes_[compare];
    const bool exact_test = nodes_[test.left].exact && nodes_[test.right].exact;
    node.exact = exact_test && nodes_[then].exact && nodes_[otherwise].exact;
    node.integer = nodes_[then].integer && nodes_[otherwise].integer;
    const bool operands_are_branches = (then == test.left && otherwise == test.right) ||
                                       (then == test.right && otherwise == test.left);
    std::string argument = place(node) + ": ";
    if (exact_test) {
      argument += "the comparison's operands are exact, so the condition computed is the exact one";
    } else if (operands_are_branches) {
      argument += "the branches are the operands compared, which agree at the edge: a branch taken the other way "
                  "errs between the operands' errors";
    } else {
      argument += "a branch taken the other way costs the largest |A - B| over the sub-box where the condition "
                  "computed may differ from the exact one";
    }
    program_.branch_arguments.push_back(std::move(argument));
    return add(std::move(node));
  }

  int conditional(const json::Object& object, const std::string& path, bool in_domain) {
    const json::Value* condition = object.find(member::condition);
    const json::Value* then = object.find(member::then_branch);
    const json::Value* otherwise = object.find(member::else_branch);
    if (!condition || !then || !otherwise) unreadable("a conditional without its condition and branches", path);
    const json::Value* wrapped = condition->get(member::expression);
    const std::string condition_path = child_path(path, member::condition);
    const int compare = comparison(wrapped ? *wrapped : *condition,
                                   wrapped ? child_path(condition_path, member::expression) : condition_path, in_domain);
    const int a = read(*then, child_path(path, member::then_branch), in_domain);
    const int b = read(*otherwise, child_path(path, member::else_branch), in_domain);
    return select(compare, a, b, object, path, "conditional");
  }

  // min(a, b) as a <= b ? a : b, max(a, b) as a >= b ? a : b; operands past
  // two folded from the left, each fold a level the evaluator recurses
  // through, so that their count is bounded.
  int extremum(bool maximum, const json::Array& operands, const json::Object& object, const std::string& path,
               bool in_domain) {
    const std::string name = maximum ? "Maximum" : "Minimum";
    if (operands.size() < 2) unreadable(name + " of fewer than two operands", path);
    if (operands.size() > kMostExtremumOperands) {
      unreadable(name + " of more than " + std::to_string(kMostExtremumOperands) + " operands", path);
    }
    int left = read(operands[0], index_path(path, 0), in_domain);
    for (std::size_t i = 1; i < operands.size(); ++i) {
      const int right = read(operands[i], index_path(path, i), in_domain);
      Node test = make(Kind::Compare, object, path, "comparison");
      test.relation = maximum ? Relation::GreaterEqual : Relation::LessEqual;
      test.left = left;
      test.right = right;
      test.exact = true;
      left = select(add(std::move(test)), left, right, object, path, maximum ? "maximum" : "minimum");
    }
    return left;
  }

  // The library a call of the row's function runs in, as the node's callee
  // names it; for an operator the code writes (a power), also whether its
  // operand may be an array's element, which NumPy's elementwise operator
  // computes.
  CallingLibrary library_of(const function::LibraryFunction& row, const Node& node, bool operator_call) const {
    const bool written_operator = operator_call && node.place.has_value();
    const bool element = nodes_[node.left].reads_element || (node.right >= 0 && nodes_[node.right].reads_element);
    return RoundingModel::library_of(row, node.callee, written_operator, element);
  }

  // A node that calls a library function: rounded as the model says, and
  // the assumption noted unless the function is correctly rounded.
  int library_function(Node node, const function::LibraryFunction& row, CallingLibrary library) {
    const Rounding rounding = RoundingModel::rounding(row, library);
    if (!row.correctly_rounded) {
      std::string assumption = RoundingModel::assumption(row, library);
      std::vector<std::string>& noted = program_.function_assumptions;
      if (std::find(noted.begin(), noted.end(), assumption) == noted.end()) noted.push_back(std::move(assumption));
    }
    return rounded(std::move(node), rounding.unit, rounding.underflow);
  }

  // A function of one operand, the row of the model that names it (none
  // where the model has no row: the bound is refused naming it).
  int elementary(const function::LibraryFunction* row, std::string_view name, int operand, const json::Object& object,
                 const std::string& path) {
    if (!row) unreadable("the function " + std::string(name), path);
    if (row->call == Operation::Abs) {
      Node node = make(Kind::Abs, object, path, "absolute value");
      node.left = operand;
      node.exact = nodes_[operand].exact;
      node.integer = nodes_[operand].integer;
      if (!node.exact) {
        program_.branch_arguments.push_back(place(node) + ": the branches x and -x agree at 0: across it the "
                                            "result errs by at most its operand's error");
      }
      return add(std::move(node));
    }
    Node node = make(Kind::Function, object, path, std::string(row->name));
    node.left = operand;
    const CallingLibrary library = library_of(*row, node, false);
    if (!row->enclosure || !RoundingModel::ulps(*row, library)) unreadable("the function " + std::string(name), path);
    node.function = *row->enclosure;
    return library_function(std::move(node), *row, library);
  }

  // A sum's or an extremum's bound index and body, its bounds read into
  // the node (its lower end, its upper end and whether that is inclusive),
  // integers; else the reading is refused naming `what`.
  struct Reduction {
    std::string index;
    const json::Value* body = nullptr;
  };
  Reduction reduction(const json::Object& object, const std::string& path, Node& node, const std::string& what) {
    const json::String* index = object.find_string(member::bound_index);
    const json::Value* domain = object.find(member::index_domain);
    const json::Object* bounds = domain ? domain->if_object() : nullptr;
    const json::Value* body = object.find(member::body);
    const json::Value* lower = bounds ? bounds->find(member::lower) : nullptr;
    const json::Value* upper_exclusive = bounds ? bounds->find(member::upper_exclusive) : nullptr;
    const json::Value* upper = bounds ? bounds->find(member::upper) : nullptr;
    if (!index || !body || !lower || (!upper_exclusive && !upper)) unreadable(what + " without its bounds", path);
    const std::string domain_path = child_path(path, member::index_domain);
    node.left = read(*lower, child_path(domain_path, member::lower), true);
    node.upper_inclusive = !upper_exclusive;
    node.right = read(upper_exclusive ? *upper_exclusive : *upper,
                      child_path(domain_path, upper_exclusive ? member::upper_exclusive : member::upper), true);
    if (!nodes_[node.left].integer || !nodes_[node.right].integer) unreadable(what + " whose bounds are no integers", path);
    return {std::string(index->view()), body};
  }

  int sum(const json::Object& object, const std::string& path) {
    Node node = make(Kind::Sum, object, path, "summation");
    const Reduction summed = reduction(object, path, node, "a sum");
    node.slot = index_slots_++;
    scope_.emplace_back(summed.index, node.slot);
    node.body = read(*summed.body, child_path(path, member::body), false);
    scope_.pop_back();
    node.unit = kUnitRoundoff;
    mark_centered(node);
    return add(std::move(node));
  }

  // The length L a sum runs to from 1 (upper L, or upper_exclusive L + 1),
  // as its variable node; none for other bounds.
  int full_length(const Node& sum) const {
    const Node& lower = nodes_[sum.left];
    if (lower.kind != Kind::Literal || lower.value.lower != 1 || lower.value.upper != 1) return -1;
    int length = sum.right;
    if (!sum.upper_inclusive) {
      const Node& end = nodes_[sum.right];
      if (end.kind != Kind::Add || end.folded || nodes_[end.right].kind != Kind::Literal ||
          nodes_[end.right].value.lower != 1 || nodes_[end.right].value.upper != 1) {
        return -1;
      }
      length = end.left;
    }
    return nodes_[length].kind == Kind::Variable && nodes_[length].slot >= 0 ? length : -1;
  }

  // Whether `mean` is (1/L)·Σ_{j=1}^{L} x_j, Σ x_j · (1/L) or Σ x_j / L for
  // the array `array` and the length variable of slot `length`.
  bool is_mean(int mean, int array, int length) const {
    const Node& m = nodes_[mean];
    const auto is_length = [&](int k) { return nodes_[k].kind == Kind::Variable && nodes_[k].slot == length; };
    const auto is_sum = [&](int k) {
      const Node& s = nodes_[k];
      if (s.kind != Kind::Sum) return false;
      const int l = full_length(s);
      const Node& term = nodes_[s.body];
      return l >= 0 && nodes_[l].slot == length && term.kind == Kind::Element && term.left < 0 &&
             term.slot == array && term.bound_slot == s.slot;
    };
    const auto is_reciprocal = [&](int k) {
      const Node& d = nodes_[k];
      const Node& one = nodes_[d.left];
      return d.kind == Kind::Divide && one.kind == Kind::Literal && one.value.lower == 1 && one.value.upper == 1 &&
             is_length(d.right);
    };
    if (m.kind == Kind::Divide) return is_sum(m.left) && is_length(m.right);
    if (m.kind != Kind::Multiply || m.folded) return false;
    return (is_reciprocal(m.left) && is_sum(m.right)) || (is_sum(m.left) && is_reciprocal(m.right));
  }

  // The array an element read at the sum's bare index reads (its slot), or
  // -1.
  int element_at(int k, const Node& sum) const {
    const Node& e = nodes_[k];
    return e.kind == Kind::Element && e.left < 0 && e.bound_slot == sum.slot ? e.slot : -1;
  }

  // Whether `sum` runs from 1 to the length variable of slot `length`.
  bool runs_to(int sum, int length) const {
    if (nodes_[sum].kind != Kind::Sum) return false;
    const int l = full_length(nodes_[sum]);
    return l >= 0 && nodes_[l].slot == length;
  }

  // Whether `numerator` over `divisor` is Σ a_i·b_i over sqrt(Σ a_i²)·
  // sqrt(Σ b_i²) (in either order), each sum from 1 to one length, each
  // square a_i ** 2 or a_i * a_i.
  bool inner_product_over_norms(int numerator, int divisor) const {
    const Node& dot = nodes_[numerator];
    const Node& product = nodes_[divisor];
    if (dot.kind != Kind::Sum || product.kind != Kind::Multiply || product.folded) return false;
    const int length = full_length(dot);
    const Node& body = nodes_[dot.body];
    if (length < 0 || body.kind != Kind::Multiply || body.folded) return false;
    const int a = element_at(body.left, dot), b = element_at(body.right, dot);
    if (a < 0 || b < 0) return false;
    // The array whose norm the factor is, or -1.
    const auto norm_of = [&](int k) {
      const Node& root = nodes_[k];
      if (root.kind != Kind::Function || root.function != Function::Sqrt) return -1;
      const int sum = root.left;
      if (!runs_to(sum, nodes_[length].slot)) return -1;
      const Node& square = nodes_[nodes_[sum].body];
      if (square.kind == Kind::IntegerPower && square.exponent == 2) return element_at(square.left, nodes_[sum]);
      if (square.kind == Kind::Multiply && square.squares) return element_at(square.left, nodes_[sum]);
      return -1;
    };
    const int first = norm_of(product.left), second = norm_of(product.right);
    return first >= 0 && second >= 0 && ((first == a && second == b) || (first == b && second == a));
  }

  // A sum from 1 to L of (x_i − x̄)² (or (x̄ − x_i)²), x̄ the exact mean of
  // the same x over the same L: the deviation's mean operand is marked.
  void mark_centered(const Node& sum) {
    const int length = full_length(sum);
    const Node& square = nodes_[sum.body];
    if (length < 0 || square.kind != Kind::IntegerPower || square.exponent != 2) return;
    Node& deviation = nodes_[square.left];
    if (deviation.kind != Kind::Subtract) return;
    const auto is_term = [&](int k) {
      return nodes_[k].kind == Kind::Element && nodes_[k].left < 0 && nodes_[k].bound_slot == sum.slot;
    };
    const int slot = nodes_[length].slot;
    if (is_term(deviation.left) && is_mean(deviation.right, nodes_[deviation.left].slot, slot)) {
      deviation.centered = deviation.right;
    } else if (is_term(deviation.right) && is_mean(deviation.left, nodes_[deviation.right].slot, slot)) {
      deviation.centered = deviation.left;
    }
  }

  // The largest or smallest of an array's elements (np.max, np.min): one of
  // them, computed exactly, anywhere within their range. Read as an
  // element of its own, whose index no other element shares; its bounds
  // are kept so that a count of no elements is refused.
  int extreme_element(const json::Object& object, const std::string& path, bool maximum) {
    const std::string what = maximum ? "a maximum" : "a minimum";
    Node node = make(Kind::Element, object, path, maximum ? "maximum" : "minimum");
    const Reduction taken = reduction(object, path, node, what);
    const json::Object* element = taken.body->if_object();
    const json::String* op = element ? element->find_string(member::op) : nullptr;
    const json::String* array = element ? element->find_string(member::name) : nullptr;
    const json::Value* indices = element ? element->find(member::indices) : nullptr;
    const json::Array* list = indices ? indices->if_array() : nullptr;
    const json::Object* only = list && list->size() == 1 ? (*list)[0].if_object() : nullptr;
    const json::String* index_op = only ? only->find_string(member::op) : nullptr;
    const json::String* bound = only ? only->find_string(member::name) : nullptr;
    if (!op || op->view() != ir::op::IndexedValue || !array || !index_op || index_op->view() != ir::op::BoundVariable ||
        !bound || bound->view() != taken.index) {
      unreadable(what + " of values other than an array's elements", path);
    }
    node.slot = name_slot(array->view(), true);
    node.exact = true;
    node.index = node.word + " at " + path;
    return add(std::move(node));
  }

  int read(const json::Value& value, const std::string& path, bool in_domain) {
    const json::Object* object = value.if_object();
    const json::String* op = object ? object->find_string(member::op) : nullptr;
    if (!op) unreadable("a value that is no operation", path);
    const std::string_view name = op->view();
    if (name == ir::op::FiniteSum) return sum(*object, path);
    if (name == ir::op::FiniteMaximum || name == ir::op::FiniteMinimum) {
      return extreme_element(*object, path, name == ir::op::FiniteMaximum);
    }
    if (name == ir::op::BoundVariable || name == ir::op::FreeVariable) {
      const json::String* variable = object->find_string(member::name);
      if (!variable) unreadable("a variable without a name", path);
      for (auto it = scope_.rbegin(); it != scope_.rend(); ++it) {
        if (it->first == variable->view()) {
          Node node = make(Kind::Variable, *object, path, "index");
          node.slot = -1 - it->second;  // index slots are told apart by sign
          node.integer = true;
          node.exact = true;
          return add(std::move(node));
        }
      }
      if (name == ir::op::BoundVariable) unreadable("a bound variable outside its sum", path);
      Node node = make(Kind::Variable, *object, path, "variable");
      node.slot = name_slot(variable->view(), false);
      node.integer = names_[node.slot].length;
      node.exact = true;
      return add(std::move(node));
    }
    if (name == ir::op::IndexedValue) {
      const json::String* array = object->find_string(member::name);
      if (!array) unreadable("an indexed value without a name", path);
      Node node = make(Kind::Element, *object, path, "element");
      node.slot = name_slot(array->view(), true);
      node.exact = true;
      if (const json::Value* indices = object->find(member::indices)) {
        node.index = json::to_text(*indices);
        // x[j] at the bare index of a sum in scope.
        const json::Array* list = indices->if_array();
        const json::Object* only = list && list->size() == 1 ? (*list)[0].if_object() : nullptr;
        const json::String* op = only ? only->find_string(member::op) : nullptr;
        const json::String* bound = only ? only->find_string(member::name) : nullptr;
        if (op && bound && op->view() == ir::op::BoundVariable && !scope_.empty() &&
            scope_.back().first == bound->view()) {
          node.bound_slot = scope_.back().second;
        }
      }
      return add(std::move(node));
    }
    if (in_domain && name != ir::op::Constant && name != ir::op::Add && name != ir::op::Subtract &&
        name != ir::op::Multiply) {
      unreadable("a sum bound computed by " + std::string(name), path);
    }
    const std::optional<Operation> operation = function::evaluation::operation_named(name);
    if (!operation) unreadable("the operation " + std::string(name), path);
    const json::Value* args = object->find(member::args);
    const json::Array* operands = args ? args->if_array() : nullptr;
    const std::size_t count = operands ? operands->size() : 0;
    auto operand = [&](std::size_t i) { return read((*operands)[i], index_path(path, i), in_domain); };
    switch (*operation) {
      case Operation::Constant: return literal(*object, path);
      case Operation::Add:
      case Operation::Multiply: {
        if (count < 2) unreadable(std::string(name) + " of fewer than two operands", path);
        const Kind kind = *operation == Operation::Add ? Kind::Add : Kind::Multiply;
        // Operands past two are added (multiplied) left to right, one
        // rounding each, as code computes a + b + c: (a + b) + c.
        int left = operand(0);
        for (std::size_t i = 1; i < count; ++i) {
          left = binary(kind, left, operand(i), *object, path);
          nodes_[left].folded = i > 1;
        }
        return left;
      }
      case Operation::Subtract:
      case Operation::Divide: {
        if (count != 2) unreadable(std::string(name) + " without two operands", path);
        const int left = operand(0);
        const int quotient = binary(*operation == Operation::Subtract ? Kind::Subtract : Kind::Divide, left,
                                    operand(1), *object, path);
        if (*operation == Operation::Divide) {
          nodes_[quotient].term_over_sum = term_of_sum(left, nodes_[quotient].right);
          nodes_[quotient].cauchy_schwarz = inner_product_over_norms(left, nodes_[quotient].right);
        }
        return quotient;
      }
      case Operation::Negate: {
        if (count != 1) unreadable("Negate without one operand", path);
        Node node = make(Kind::Negate, *object, path, "negation");
        node.left = operand(0);
        node.integer = nodes_[node.left].integer;
        node.exact = nodes_[node.left].exact;
        return add(std::move(node));
      }
      case Operation::Power: {
        if (count != 2) unreadable("Power without two operands", path);
        return power(operand(0), (*operands)[1], *object, path, false, in_domain);
      }
      case Operation::IfThenElse: return conditional(*object, path, in_domain);
      case Operation::Minimum:
      case Operation::Maximum: {
        if (!operands) unreadable(std::string(name) + " without operands", path);
        return extremum(*operation == Operation::Maximum, *operands, *object, path, in_domain);
      }
      case Operation::FunctionCall: {
        const json::String* called = object->find_string(member::name);
        const std::string_view function_name = called ? called->view() : std::string_view();
        if (function_name == "square" && count == 1) {
          const int base = operand(0);
          return power(base, json::Value(json::Object{{json::String(member::op), json::Value(ir::op::Constant)},
                                                      {json::String(member::value), json::Value(2)}}),
                       *object, path, true, in_domain);
        }
        const function::LibraryFunction* row = model_.function(function_name);
        if (!row || !row->call || count != 1) unreadable("the function " + std::string(function_name), path);
        return elementary(row, function_name, operand(0), *object, path);
      }
      default: break;
    }
    if (count != 1 && !object->contains(member::argument)) unreadable("the operation " + std::string(name), path);
    const int arg = count == 1 ? operand(0) : read(*object->find(member::argument), child_path(path, member::argument),
                                                   in_domain);
    return elementary(model_.function_computing(*operation), name, arg, *object, path);
  }

  // Whether `term` is one term of the sum `sum`: the sum runs from 1 to
  // the length the caller states for each array x its body reads (all its
  // elements), its body reads elements only at its bare index, and `term` is
  // the body with every element read at one index of the same arrays, by
  // the same operations on the same names, literals and largest or smallest
  // elements. That index picks an element of the arrays, all of which the
  // sum runs over.
  bool term_of_sum(int term, int sum) const {
    const Node& s = nodes_[sum];
    if (s.kind != Kind::Sum) return false;
    const int length = full_length(s);
    if (length < 0) return false;
    const std::string& length_name = names_[nodes_[length].slot].name;
    std::optional<std::string> index;
    bool elements = false;
    const auto same = [&](const auto& self, int a, int b) -> bool {
      if (a < 0 || b < 0) return a == b;
      const Node& x = nodes_[a];
      const Node& y = nodes_[b];
      if (x.kind != y.kind || x.kind == Kind::Sum || x.kind == Kind::Select || x.kind == Kind::Compare) return false;
      if (x.function != y.function || x.exponent != y.exponent || x.real_exponent != y.real_exponent ||
          x.unit != y.unit || x.underflow != y.underflow || x.literal_error != y.literal_error ||
          x.value.lower != y.value.lower || x.value.upper != y.value.upper || x.folded != y.folded) {
        return false;
      }
      if (x.kind == Kind::Variable) return x.slot >= 0 && x.slot == y.slot;
      // The largest (smallest) element over the same count is one value,
      // whichever term reads it.
      if (x.kind == Kind::Element && (x.left >= 0 || y.left >= 0)) {
        return x.left >= 0 && y.left >= 0 && x.slot == y.slot && x.word == y.word &&
               x.upper_inclusive == y.upper_inclusive && self(self, x.left, y.left) && self(self, x.right, y.right);
      }
      if (x.kind == Kind::Element) {
        if (x.slot != y.slot || x.bound_slot >= 0 || y.bound_slot != s.slot) return false;
        const auto stated = lengths_of_.find(names_[x.slot].name);
        if (stated == lengths_of_.end() || stated->second != length_name) return false;
        if (index && *index != x.index) return false;
        index = x.index;
        elements = true;
        return true;
      }
      return self(self, x.left, y.left) && self(self, x.right, y.right) && self(self, x.body, y.body);
    };
    return same(same, term, s.body) && elements;
  }

  const RoundingModel& model_;
  std::vector<Name>& names_;
  const ArrayLengths& lengths_of_;
  Program program_;
  std::map<std::pair<std::string, bool>, int> slots_;
  std::set<std::string, std::less<>> lengths_;
  std::vector<Node> nodes_;
  std::vector<std::pair<std::string, int>> scope_;
  int index_slots_ = 0;
};

}  // namespace

Program read_program(const json::Value& implementation, const RoundingModel& model, std::vector<Name>& names,
                     const ArrayLengths& lengths) {
  return Reader(model, names, lengths).read(implementation);
}

// Where a node stands, as a reader finds it.
std::string place(const Node& node) {
  std::string out = "the " + node.word;
  if (node.place) {
    out += " at line " + json::to_text(json::Value(node.place->first)) + ", column " +
           json::to_text(json::Value(node.place->second));
  } else {
    out += " at " + node.path;
  }
  return out;
}

}  // namespace quorlin::rounding_error
