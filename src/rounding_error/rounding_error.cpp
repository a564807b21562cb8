#include "rounding_error/rounding_error.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <queue>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "error/error.h"
#include "function/operations.h"
#include "ir/vocabulary.h"
#include "json/number_order.h"
#include "json/pointer.h"
#include "json/record.h"
#include "interval/directed_rounding.h"
#include "rounding_error/enclosures.h"

namespace quorlin::rounding_error {

namespace {

namespace member = ir::member;
using error_semantics::ErrorBound;
using function::evaluation::Operation;

// Rounding to nearest errs by at most half a unit in the last place: 2^-53
// relative to a normal result, and among the subnormals half of 2^-1074
// absolutely, which no double holds: the bound takes the whole 2^-1074.
constexpr double kUnitRoundoff = 0x1p-53;
constexpr double kUlp = 0x1p-52;
constexpr double kSmallestSubnormal = 0x1p-1074;
constexpr double kLargestDouble = std::numeric_limits<double>::max();
// The integers a double holds exactly, each of them: Python's integer
// arithmetic within them meets a float without rounding.
constexpr double kExactIntegers = 0x1p53;
// The largest integer exponent raised by squaring: about thirty squarings.
constexpr double kLargestIntegerExponent = 0x1p30;

// The search: the work units every evaluation of a sub-box spends (one per
// node, more for an elementary function, which MPFR evaluates), the
// bisections one sub-box may have undergone, and how close to the largest
// enclosure at a single point the largest enclosure of a sub-box must come
// before the search stops (the diagnostic names it: within 5%).
constexpr std::size_t kWorkUnits = 400'000;
constexpr std::size_t kFunctionUnits = 16;
constexpr int kMaxBisections = 120;
constexpr double kStopRatio = 1.05;
constexpr std::size_t kContributorsShown = 5;

constexpr std::string_view kRanges = "ranges: ";
constexpr std::string_view kMethod = "FIRST_ORDER_TAYLOR_FORM_WITH_INTERVAL_BRANCH_AND_BOUND";

[[noreturn]] void refuse_ranges(std::string what) {
  throw QuorlinError::invalid_semantic_document(std::string(kRanges) + what);
}

// Thrown while the code is read, for what the bound does not read; becomes
// the reason of a BOUND_UNRESOLVED record.
struct Unreadable {
  std::string what;
  std::string path;  // where in the IR, as the record's paths are written
};

enum class Kind { Variable, Element, Literal, Add, Subtract, Multiply, Divide, Negate, Abs, Function, IntegerPower,
                  RealPower, Sum };

struct Node {
  Kind kind = Kind::Literal;
  int left = -1;   // the operand; a sum's lower end
  int right = -1;  // the second operand; a sum's upper end, exclusive
  int body = -1;   // a sum's body
  int slot = -1;   // a variable's, an array's or a sum index's slot
  Function function = Function::Exp;
  long long exponent = 0;
  double real_exponent = 0;
  Interval value;              // a literal's exact value
  double literal_error = 0;    // how far the literal's double lies from it
  double unit = 0;             // the bound on ε
  double underflow = 0;        // the bound on η
  bool integer = false;        // Python's exact integer arithmetic
  bool exact = false;          // no rounding at or below
  bool upper_inclusive = false;  // a sum's "upper" rather than "upper_exclusive"
  bool folded = false;         // a link past the first of an operation of many operands
  std::string path;
  std::string word;            // what the node computes, as a reader says it
  std::optional<std::pair<json::Number, json::Number>> place;  // line and column in the code
};

struct Name {
  std::string name;
  bool array = false;
  bool length = false;  // a sum runs to it: an integer
  Interval range;
};

// What a reader calls an operation of two operands.
std::string_view binary_word(Kind kind) {
  switch (kind) {
    case Kind::Add: return "addition";
    case Kind::Subtract: return "subtraction";
    case Kind::Multiply: return "multiplication";
    default: return "division";
  }
}

// The functions of one operand the bound reads, and their names.
struct ReadFunction {
  Operation operation;
  Function function;
  std::string_view name;
};
constexpr ReadFunction kReadFunctions[] = {
    {Operation::Exp, Function::Exp, "exp"},       {Operation::Log, Function::Log, "log"},
    {Operation::Log1p, Function::Log1p, "log1p"}, {Operation::Expm1, Function::Expm1, "expm1"},
    {Operation::Sqrt, Function::Sqrt, "sqrt"},    {Operation::Sin, Function::Sin, "sin"},
    {Operation::Cos, Function::Cos, "cos"},       {Operation::Sinh, Function::Sinh, "sinh"},
    {Operation::Cosh, Function::Cosh, "cosh"},    {Operation::Tanh, Function::Tanh, "tanh"},
};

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

double accuracy_ulps(std::string_view name) {
  for (const FunctionAccuracy& row : kFunctionAccuracy) {
    if (row.name == name) return std::max(row.c_library_ulps, row.numpy_ulps);
  }
  return 0;
}

// The IR read into nodes, operands before the node that reads them.
class Program {
 public:
  Program(const json::Value& implementation, std::vector<Name>& names) : names_(names) {
    collect_lengths(implementation, false, lengths_);
    root_ = read(implementation, "/", false);
  }

  const std::vector<Node>& nodes() const { return nodes_; }
  int root() const { return root_; }
  int index_slots() const { return index_slots_; }
  // The library functions the code calls, in order of first call.
  const std::vector<std::string>& functions() const { return functions_; }

 private:
  int add(Node node) {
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
      node.literal_error = add_up(multiply_up(std::fabs(d), kUnitRoundoff), kSmallestSubnormal);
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
    // A sum or difference among the subnormals is exact.
    const bool additive = kind == Kind::Add || kind == Kind::Subtract;
    return rounded(std::move(node), kUnitRoundoff, additive ? 0.0 : kSmallestSubnormal);
  }

  int power(int base, const json::Value& exponent, const json::Object& object, const std::string& path,
            bool square) {
    const json::Object* e = exponent.if_object();
    const json::Value* v = e ? e->find(member::value) : nullptr;
    const json::String* op = e ? e->find_string(member::op) : nullptr;
    if (!op || op->view() != ir::op::Constant || !v || !v->if_number() || e->contains(member::literal_text)) {
      unreadable("a power whose exponent is no literal number", path);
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
    if (square && node.exponent == 2) return rounded(std::move(node), kUnitRoundoff, kSmallestSubnormal);
    note_function("pow");
    const double ulps = accuracy_ulps("pow");
    node.integer = false;
    return rounded(std::move(node), ulps * kUlp, ulps * kSmallestSubnormal);
  }

  void note_function(const std::string& name) {
    if (std::find(functions_.begin(), functions_.end(), name) == functions_.end()) functions_.push_back(name);
  }

  int elementary(Operation operation, std::string_view name, int operand, const json::Object& object,
                 const std::string& path) {
    if (operation == Operation::Abs) {
      Node node = make(Kind::Abs, object, path, "absolute value");
      node.left = operand;
      node.exact = nodes_[operand].exact;
      node.integer = nodes_[operand].integer;
      return add(std::move(node));
    }
    const ReadFunction* found = nullptr;
    for (const ReadFunction& row : kReadFunctions) {
      if (row.operation == operation) found = &row;
    }
    if (!found) unreadable("the function " + std::string(name), path);
    Node node = make(Kind::Function, object, path, std::string(found->name));
    node.function = found->function;
    node.left = operand;
    if (node.function == Function::Sqrt) return rounded(std::move(node), kUnitRoundoff, kSmallestSubnormal);
    const std::string written(found->name);
    note_function(written);
    const double ulps = accuracy_ulps(written);
    return rounded(std::move(node), ulps * kUlp, ulps * kSmallestSubnormal);
  }

  int sum(const json::Object& object, const std::string& path) {
    const json::String* index = object.find_string(member::bound_index);
    const json::Value* domain = object.find(member::index_domain);
    const json::Object* bounds = domain ? domain->if_object() : nullptr;
    const json::Value* body = object.find(member::body);
    const json::Value* lower = bounds ? bounds->find(member::lower) : nullptr;
    const json::Value* upper_exclusive = bounds ? bounds->find(member::upper_exclusive) : nullptr;
    const json::Value* upper = bounds ? bounds->find(member::upper) : nullptr;
    if (!index || !body || !lower || (!upper_exclusive && !upper)) unreadable("a sum without its bounds", path);
    Node node = make(Kind::Sum, object, path, "summation");
    const std::string domain_path = child_path(path, member::index_domain);
    node.left = read(*lower, child_path(domain_path, member::lower), true);
    node.upper_inclusive = !upper_exclusive;
    node.right = read(upper_exclusive ? *upper_exclusive : *upper,
                      child_path(domain_path, upper_exclusive ? member::upper_exclusive : member::upper), true);
    if (!nodes_[node.left].integer || !nodes_[node.right].integer) unreadable("a sum whose bounds are no integers", path);
    node.slot = index_slots_++;
    scope_.emplace_back(std::string(index->view()), node.slot);
    node.body = read(*body, child_path(path, member::body), false);
    scope_.pop_back();
    node.unit = kUnitRoundoff;
    return add(std::move(node));
  }

  int read(const json::Value& value, const std::string& path, bool in_domain) {
    const json::Object* object = value.if_object();
    const json::String* op = object ? object->find_string(member::op) : nullptr;
    if (!op) unreadable("a value that is no operation", path);
    const std::string_view name = op->view();
    if (name == ir::op::FiniteSum) return sum(*object, path);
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
        return binary(*operation == Operation::Subtract ? Kind::Subtract : Kind::Divide, left, operand(1), *object,
                      path);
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
        return power(operand(0), (*operands)[1], *object, path, false);
      }
      case Operation::FunctionCall: {
        const json::String* called = object->find_string(member::name);
        const std::string_view function_name = called ? called->view() : std::string_view();
        if (function_name == "square" && count == 1) {
          const int base = operand(0);
          return power(base, json::Value(json::Object{{json::String(member::op), json::Value(ir::op::Constant)},
                                                      {json::String(member::value), json::Value(2)}}),
                       *object, path, true);
        }
        const std::optional<Operation> callee = function::evaluation::callable_function(function_name);
        if (!callee || count != 1) unreadable("the function " + std::string(function_name), path);
        return elementary(*callee, function_name, operand(0), *object, path);
      }
      default: break;
    }
    if (count != 1 && !object->contains(member::argument)) unreadable("the operation " + std::string(name), path);
    const int arg = count == 1 ? operand(0) : read(*object->find(member::argument), child_path(path, member::argument),
                                                   in_domain);
    return elementary(*operation, name, arg, *object, path);
  }

  std::vector<Name>& names_;
  std::map<std::pair<std::string, bool>, int> slots_;
  std::set<std::string, std::less<>> lengths_;
  std::vector<Node> nodes_;
  std::vector<std::pair<std::string, int>> scope_;
  std::vector<std::string> functions_;
  int index_slots_ = 0;
  int root_ = -1;
};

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

// One evaluation over a sub-box: values, errors and their higher-order part,
// forward; sensitivities backward; the first-order terms.
struct Evaluation {
  std::vector<Interval> value, error, remainder, sensitivity, left_derivative, right_derivative;
  // Per sum: the most terms it may hold and the bound of Σ|computed terms|.
  std::vector<double> multiplicity, term, summation, count, terms_magnitude;
  std::vector<bool> evaluated;
  std::vector<Interval> index;
  double first_order = 0;
  double total = 0;
  std::optional<std::string> failure;
};

class Evaluator {
 public:
  Evaluator(const Program& program, const std::vector<Name>& names, const std::vector<int>& dimension_of)
      : program_(program), names_(names), dimension_of_(dimension_of) {}

  std::size_t cost() const {
    std::size_t units = 0;
    for (const Node& node : program_.nodes()) {
      switch (node.kind) {
        // exp(p·log x): two elementary functions MPFR evaluates.
        case Kind::RealPower: units += 2 * kFunctionUnits; break;
        case Kind::Function: units += kFunctionUnits; break;
        // One multiplication of the enclosure for each bit of the exponent.
        case Kind::IntegerPower:
          units += 1 + static_cast<std::size_t>(std::bit_width(static_cast<unsigned long long>(
                           node.exponent < 0 ? -node.exponent : node.exponent)));
          break;
        default: units += 1; break;
      }
    }
    return units;
  }

  Evaluation evaluate(const std::vector<Interval>& box) const {
    Evaluation out;
    evaluate(box, out);
    return out;
  }

  // The same into `out`, whose storage is reused from one sub-box to the
  // next.
  void evaluate(const std::vector<Interval>& box, Evaluation& out) const {
    const std::size_t n = program_.nodes().size();
    out.failure.reset();
    out.first_order = 0;
    out.total = 0;
    out.value.assign(n, point(0));
    out.error.assign(n, point(0));
    out.remainder.assign(n, point(0));
    out.sensitivity.assign(n, point(0));
    out.left_derivative.assign(n, point(0));
    out.right_derivative.assign(n, point(0));
    out.multiplicity.assign(n, 0);
    out.term.assign(n, 0);
    out.summation.assign(n, 0);
    out.count.assign(n, 0);
    out.terms_magnitude.assign(n, 0);
    out.evaluated.assign(n, false);
    out.index.assign(static_cast<std::size_t>(program_.index_slots()), point(0));
    if (!forward(program_.root(), box, out)) return;
    backward(out);
    double first = 0;
    for (std::size_t k = 0; k < n; ++k) first = add_up(first, out.term[k]);
    out.first_order = first;
    out.total = add_up(first, magnitude(out.remainder[program_.root()]));
  }

 private:
  bool fail(Evaluation& out, const Node& node, const std::string& what) const {
    out.failure = place(node) + " " + what;
    return false;
  }

  // Rounds the value before rounding (v + pre) to the node's result: its
  // error and higher-order part, and the overflow check. Rounding to nearest
  // overflows only from a value at or beyond 2^1024 - 2^970, above the
  // largest double: an enclosure of v + pre whose ends are doubles, rounded
  // outward, proves it does not.
  bool round(int k, const Interval& pre, const Interval& propagated, const Interval& second, Evaluation& out) const {
    const Node& node = program_.nodes()[k];
    const Interval before = add(out.value[k], pre);
    if (!is_valid(before)) {
      return fail(out, node, "may overflow on the box");
    }
    if (node.integer) {
      if (magnitude(out.value[k]) > kExactIntegers) return fail(out, node, "may pass 2^53, beyond exact integers");
      return true;
    }
    const Interval epsilon = symmetric(node.unit);
    const Interval eta = symmetric(node.underflow);
    out.error[k] = add(add(pre, multiply(before, epsilon)), eta);
    out.remainder[k] = add(add(add(propagated, second), multiply(pre, epsilon)), eta);
    if (!is_valid(out.error[k]) || !is_valid(out.remainder[k])) return fail(out, node, "may overflow on the box");
    return true;
  }

  static bool zero(const Interval& x) { return x.lower == 0 && x.upper == 0; }

  bool forward(int k, const std::vector<Interval>& box, Evaluation& out) const {
    const Node& node = program_.nodes()[k];
    out.evaluated[k] = true;
    switch (node.kind) {
      case Kind::Variable:
        out.value[k] = node.slot < 0 ? out.index[-1 - node.slot] : box[dimension_of_[node.slot]];
        return true;
      case Kind::Element: out.value[k] = names_[node.slot].range; return true;
      case Kind::Literal:
        out.value[k] = node.value;
        out.error[k] = symmetric(node.literal_error);
        return true;
      case Kind::Sum: return forward_sum(k, box, out);
      default: break;
    }
    if (node.folded) return forward_fold(k, box, out);
    if (!forward(node.left, box, out)) return false;
    if (node.right >= 0 && !forward(node.right, box, out)) return false;
    return forward_operation(k, out);
  }

  // The links of a sum or product of many operands, each the addition or
  // multiplication of the next operand to the links before it, from the
  // first link out, so that no recursion grows with the count of operands.
  bool forward_fold(int k, const std::vector<Interval>& box, Evaluation& out) const {
    const std::vector<Node>& nodes = program_.nodes();
    std::vector<int> links;
    int first = k;
    while (nodes[first].folded) {
      links.push_back(first);
      first = nodes[first].left;
    }
    if (!forward(first, box, out)) return false;
    for (auto link = links.rbegin(); link != links.rend(); ++link) {
      out.evaluated[*link] = true;
      if (!forward(nodes[*link].right, box, out) || !forward_operation(*link, out)) return false;
    }
    return true;
  }

  // The node's own operation, its operands evaluated.
  bool forward_operation(int k, Evaluation& out) const {
    const Node& node = program_.nodes()[k];
    const Interval a = out.value[node.left];
    const Interval ea = out.error[node.left];
    const Interval ra = out.remainder[node.left];
    const Interval b = node.right >= 0 ? out.value[node.right] : point(0);
    const Interval eb = node.right >= 0 ? out.error[node.right] : point(0);
    const Interval rb = node.right >= 0 ? out.remainder[node.right] : point(0);
    Interval& da = out.left_derivative[k];
    Interval& db = out.right_derivative[k];
    switch (node.kind) {
      case Kind::Add:
      case Kind::Subtract: {
        const bool plus = node.kind == Kind::Add;
        out.value[k] = plus ? add(a, b) : subtract(a, b);
        da = point(1);
        db = point(plus ? 1 : -1);
        if (!is_valid(out.value[k])) return fail(out, node, "may overflow on the box");
        if (!round(k, plus ? add(ea, eb) : subtract(ea, eb), plus ? add(ra, rb) : subtract(ra, rb), point(0), out)) {
          return false;
        }
        return fold_start(k, out);
      }
      case Kind::Multiply: {
        out.value[k] = multiply(a, b);
        da = b;
        db = a;
        if (!is_valid(out.value[k])) return fail(out, node, "may overflow on the box");
        const Interval second = multiply(ea, eb);
        const Interval pre = add(add(multiply(b, ea), multiply(a, eb)), second);
        return round(k, pre, add(multiply(b, ra), multiply(a, rb)), second, out);
      }
      case Kind::Divide: {
        if (contains_zero(b)) return fail(out, node, "may divide by zero on the box");
        const Interval q = divide(a, b);
        out.value[k] = q;
        if (!is_valid(q)) return fail(out, node, "may overflow on the box");
        da = divide(point(1), b);
        db = negate(divide(q, b));
        const Interval computed_divisor = add(b, eb);
        if (!is_valid(computed_divisor) || contains_zero(computed_divisor)) {
          return fail(out, node, "may divide by zero on the box (its divisor as computed)");
        }
        // (a + ea)/(b + eb) - a/b - ea/b + q·eb/b = -(ea - q·eb)·eb / (b·(b + eb)).
        const Interval second =
            zero(eb) ? point(0)
                     : negate(divide(multiply(subtract(ea, multiply(q, eb)), eb), multiply(b, computed_divisor)));
        const Interval pre = add(add(multiply(da, ea), multiply(db, eb)), second);
        return round(k, pre, add(multiply(da, ra), multiply(db, rb)), second, out);
      }
      case Kind::Negate:
        out.value[k] = negate(a);
        out.error[k] = negate(ea);
        out.remainder[k] = negate(ra);
        da = point(-1);
        return true;
      case Kind::Abs: {
        if (!contains_zero(a) || (zero(ea) && zero(ra))) {
          const double sign = a.lower >= 0 ? 1.0 : -1.0;
          out.value[k] = contains_zero(a) ? Interval{0, magnitude(a)} : (sign > 0 ? a : negate(a));
          out.error[k] = sign > 0 ? ea : negate(ea);
          out.remainder[k] = sign > 0 ? ra : negate(ra);
          da = point(sign);
          return true;
        }
        // Across 0 the error of |x| is at most that of x, taken whole as
        // higher-order: nothing of the operand's first-order form passes.
        out.value[k] = {0, magnitude(a)};
        out.error[k] = symmetric(magnitude(ea));
        out.remainder[k] = out.error[k];
        da = point(0);
        return true;
      }
      case Kind::Function:
      case Kind::IntegerPower:
      case Kind::RealPower: return forward_function(k, a, ea, ra, out);
      default: break;
    }
    return fail(out, node, "is not read");
  }

  // f(a), f'(a) and f''(a) for the node's function of one operand.
  Interval function_value(const Node& node, const Interval& x, int order) const {
    switch (node.kind) {
      case Kind::Function:
        return order == 0 ? apply(node.function, x)
                          : (order == 1 ? first_derivative(node.function, x) : second_derivative(node.function, x));
      case Kind::IntegerPower: {
        const long long k = node.exponent;
        if (order == 0) return integer_power(x, k);
        if (order == 1) return multiply(point(static_cast<double>(k)), integer_power(x, k - 1));
        // k(k - 1) is past the exact integers for large k: its enclosure.
        return multiply(multiply(point(static_cast<double>(k)), point(static_cast<double>(k - 1))),
                        integer_power(x, k - 2));
      }
      default: {
        // x^p = exp(p·log x) for x > 0.
        const double p = node.real_exponent - order;
        const Interval raised = apply(Function::Exp, multiply(point(p), apply(Function::Log, x)));
        if (order == 0) return raised;
        if (order == 1) return multiply(point(node.real_exponent), raised);
        return multiply(multiply(point(node.real_exponent), point(node.real_exponent - 1)), raised);
      }
    }
  }

  // Whether the operand's enclosure reaches the edge of the domain where the
  // node's function and its derivatives are finite: 0 for log, sqrt and a
  // real power, -1 for log1p, 0 inside it for a negative integer power. An
  // enclosure that fails elsewhere has overflowed, which is no domain's
  // edge.
  static bool reaches_edge(const Node& node, const Interval& x) {
    if (!is_valid(x)) return false;
    switch (node.kind) {
      case Kind::RealPower: return x.lower <= 0;
      case Kind::IntegerPower: return node.exponent < 0 && contains_zero(x);
      case Kind::Function:
        switch (node.function) {
          case Function::Log:
          case Function::Sqrt: return x.lower <= 0;
          case Function::Log1p: return x.lower <= -1;
          default: return false;
        }
      default: return false;
    }
  }

  // Fails at an enclosure of the node's function over `x` that cannot be
  // given: the domain's edge where `x` reaches it, else an overflow.
  bool fail_at(Evaluation& out, const Node& node, const Interval& x, std::string_view which) const {
    const std::string_view what = reaches_edge(node, x) ? "may leave its domain on the box" : "may overflow on the box";
    return fail(out, node, std::string(what) + std::string(which));
  }

  // The second-order term f''(y)·ea²/2 written over ea/y, for an operand y
  // so large that f''(y) or ea² alone passes the largest double or falls
  // below the smallest while the term does not (a logarithm, a square root
  // or a power of a value near the largest double): -(ea/y)²/2 for log,
  // -(ea/(1 + y))²/2 for log1p, -(ea/y)²·sqrt(y)/8 for sqrt and
  // k(k - 1)·(ea/y)²·y^k/2 for y^k. Invalid for the other functions.
  static Interval relative_second_order(const Node& node, const Interval& y, const Interval& ea) {
    if (contains_zero(y)) return invalid_interval();
    if (node.kind == Kind::IntegerPower) {
      const double k = static_cast<double>(node.exponent);
      const Interval half_k_k1 = multiply(point(0.5 * k), point(k - 1));
      return multiply(multiply(half_k_k1, square(divide(ea, y))), integer_power(y, node.exponent));
    }
    if (node.kind != Kind::Function) return invalid_interval();
    switch (node.function) {
      case Function::Log: return multiply(point(-0.5), square(divide(ea, y)));
      case Function::Log1p: {
        const Interval shifted = add(point(1), y);
        if (contains_zero(shifted)) return invalid_interval();
        return multiply(point(-0.5), square(divide(ea, shifted)));
      }
      case Function::Sqrt:
        return multiply(multiply(point(-0.125), square(divide(ea, y))), square_root(y));
      default: return invalid_interval();
    }
  }

  bool forward_function(int k, const Interval& a, const Interval& ea, const Interval& ra, Evaluation& out) const {
    const Node& node = program_.nodes()[k];
    if (node.kind == Kind::RealPower && a.lower <= 0) return fail(out, node, "may raise a value not above 0 on the box");
    out.value[k] = function_value(node, a, 0);
    if (!is_valid(out.value[k])) return fail_at(out, node, a, "");
    if (zero(ea) && zero(ra)) {
      return round(k, point(0), point(0), point(0), out);
    }
    const Interval computed = add(a, ea);
    if (!is_valid(function_value(node, computed, 0)) || (node.kind == Kind::RealPower && computed.lower <= 0)) {
      return fail_at(out, node, computed, " (its operand as computed)");
    }
    const Interval derivative = function_value(node, a, 1);
    out.left_derivative[k] = derivative;
    if (!is_valid(derivative)) return fail_at(out, node, a, "");
    const Interval reached = hull(a, computed);
    Interval second = multiply(multiply(point(0.5), function_value(node, reached, 2)), square(ea));
    if (!is_valid(second)) second = relative_second_order(node, reached, ea);
    if (!is_valid(second)) {
      return fail_at(out, node, reached, reaches_edge(node, reached) ? " (its operand as computed)" : "");
    }
    const Interval pre = add(multiply(derivative, ea), second);
    return round(k, pre, multiply(derivative, ra), second, out);
  }

  // γ(m) = m·u / (1 - m·u), rounded up: the relative error of m additions in
  // any order.
  static double gamma(double additions) {
    const double rounding = multiply_up(additions, kUnitRoundoff);
    return divide_up(rounding, interval::add_down(1.0, -rounding));
  }

  // γ(m) - γ(m-1) = u / ((1 - m·u)(1 - (m-1)·u)), at most u / (1 - m·u)^2,
  // rounded up.
  static double gamma_step(double additions) {
    const double rest = interval::add_down(1.0, -multiply_up(additions, kUnitRoundoff));
    return divide_up(kUnitRoundoff, interval::multiply_down(rest, rest));
  }

  // A sum added to (or subtracted from) a value on its left, the start a
  // fold of its terms may have begun from: a loop from a nonzero start
  // (s = a; s += t_i), which the code's reading writes a + Σ t_i, and
  // sum(terms, a) alike. Then the additions round n + 1 values in some
  // order, within γ(n)·(|a| + Σ|terms|), while the sum and the addition
  // modelled apart account for γ(n-1)·Σ|terms| and the addition's own
  // rounding. What γ(n) asks beyond the first is added to this node's
  // higher-order part, so the bound holds whichever of the two the code
  // computes.
  bool fold_start(int k, Evaluation& out) const {
    const Node& node = program_.nodes()[k];
    if (program_.nodes()[node.right].kind != Kind::Sum || out.count[node.right] == 0) return true;
    const double most = out.count[node.right];
    const double start_magnitude = magnitude(add(out.value[node.left], out.error[node.left]));
    const double extra = add_up(multiply_up(gamma(most), start_magnitude),
                                multiply_up(gamma_step(most), out.terms_magnitude[node.right]));
    if (extra == 0) return true;
    if (!std::isfinite(extra)) return fail(out, node, "may overflow on the box");
    out.error[k] = add(out.error[k], symmetric(extra));
    out.remainder[k] = add(out.remainder[k], symmetric(extra));
    return true;
  }

  bool forward_sum(int k, const std::vector<Interval>& box, Evaluation& out) const {
    const Node& node = program_.nodes()[k];
    if (!forward(node.left, box, out) || !forward(node.right, box, out)) return false;
    const Interval low = out.value[node.left];
    Interval high = out.value[node.right];
    if (node.upper_inclusive) high = add(high, point(1));
    // The count of terms, and the indices they run over.
    const double fewest = std::max(0.0, std::ceil(high.lower - low.upper));
    const double most = std::max(0.0, std::floor(high.upper - low.lower));
    if (!(most < 0x1p50)) return fail(out, node, "may hold more terms than the bound reads");
    if (most == 0) return true;
    out.index[node.slot] = {low.lower, high.upper - 1};
    if (!forward(node.body, box, out)) return false;
    const Interval count{fewest, most};
    const Interval term = out.value[node.body];
    const Interval term_error = out.error[node.body];
    out.value[k] = multiply(count, term);
    // Any order of the most - 1 additions errs by at most
    // γ(most - 1)·Σ|computed terms|.
    const double terms_magnitude = multiply_up(most, magnitude(add(term, term_error)));
    const double sigma = multiply_up(gamma(most - 1), terms_magnitude);
    out.summation[k] = sigma;
    out.count[k] = most;
    out.terms_magnitude[k] = terms_magnitude;
    if (!std::isfinite(sigma) || add_up(terms_magnitude, sigma) >= kLargestDouble / 2) {
      return fail(out, node, "may overflow on the box");
    }
    out.error[k] = add(multiply(count, term_error), symmetric(sigma));
    out.remainder[k] = add(multiply(count, out.remainder[node.body]), symmetric(sigma));
    if (!is_valid(out.value[k]) || !is_valid(out.error[k]) || !is_valid(out.remainder[k])) {
      return fail(out, node, "may overflow on the box");
    }
    return true;
  }

  void backward(Evaluation& out) const {
    const std::vector<Node>& nodes = program_.nodes();
    const int root = program_.root();
    out.sensitivity[root] = point(1);
    out.multiplicity[root] = 1;
    for (int k = root; k >= 0; --k) {
      const Node& node = nodes[k];
      if (!out.evaluated[k] || node.exact) continue;
      const Interval s = out.sensitivity[k];
      const double m = out.multiplicity[k];
      if (node.kind == Kind::Literal) {
        out.term[k] = multiply_up(m, multiply_up(magnitude(s), node.literal_error));
        continue;
      }
      if (node.kind == Kind::Sum) {
        const double count = std::max(0.0, std::floor(add(out.value[node.right], point(node.upper_inclusive ? 1 : 0)).upper -
                                                      out.value[node.left].lower));
        if (count == 0) continue;
        out.sensitivity[node.body] = s;
        out.multiplicity[node.body] = multiply_up(m, count);
        continue;
      }
      if (node.unit > 0 && !node.integer) {
        out.term[k] = multiply_up(m, multiply_up(magnitude(multiply(s, out.value[k])), node.unit));
      }
      if (node.left >= 0 && !nodes[node.left].exact) {
        out.sensitivity[node.left] = multiply(s, out.left_derivative[k]);
        out.multiplicity[node.left] = m;
      }
      if (node.right >= 0 && !nodes[node.right].exact) {
        out.sensitivity[node.right] = multiply(s, out.right_derivative[k]);
        out.multiplicity[node.right] = m;
      }
    }
  }

  const Program& program_;
  const std::vector<Name>& names_;
  const std::vector<int>& dimension_of_;
};

// The midpoint of a range, within it: lower + width/2 where the width is a
// double; where the width passes the largest double (ends of opposite signs
// near it), the halves of the ends added, each exact there, so that no
// midpoint overflows and every sub-box keeps finite ends.
double midpoint(const Interval& range) {
  const double width = range.upper - range.lower;
  if (std::isfinite(width)) return range.lower + width / 2;
  return range.lower / 2 + range.upper / 2;
}

// Where a range of one sign spans more than this ratio of its ends, it is
// split at their geometric mean rather than halved: halving [a, b] with b/a
// near 2^1000 keeps its lower part as wide, relative to where it starts, for
// hundreds of bisections, while the relative error the bound follows asks
// for each part to span few binades.
constexpr double kGeometricSplitRatio = 0x1p80;

// Where a range is split: its midpoint, or the geometric mean of its ends
// (the product of their square roots, which never overflows) for a range of
// one sign whose ends lie more than kGeometricSplitRatio apart.
double split_point(const Interval& range) {
  const double low = std::fabs(range.lower), high = std::fabs(range.upper);
  if (range.lower > 0 || range.upper < 0) {
    const double near = std::min(low, high), far = std::max(low, high);
    if (far / kGeometricSplitRatio > near) {
      const double mean = std::sqrt(near) * std::sqrt(far);
      const double split = range.lower > 0 ? mean : -mean;
      if (range.lower < split && split < range.upper) return split;
    }
  }
  return midpoint(range);
}

// How much of the whole range's width a sub-box's range spans (0 where
// either is a point), taken over half-widths where a width passes the
// largest double.
double width_share(const Interval& range, const Interval& whole) {
  const double width = range.upper - range.lower;
  const double whole_width = whole.upper - whole.lower;
  if (!(width > 0) || !(whole_width > 0)) return 0;
  if (std::isfinite(width) && std::isfinite(whole_width)) return width / whole_width;
  return (range.upper / 2 - range.lower / 2) / (whole.upper / 2 - whole.lower / 2);
}

// A sub-box of the search and what its evaluation gave.
struct SubBox {
  std::vector<Interval> box;
  double score = 0;
  int bisections = 0;
  std::optional<std::string> failure;
  Interval root_value;
};

std::string number_text(double value) { return json::to_text(json::Value(value)); }

// A count of ulps as a reader writes it: 1, 2, 0.5.
std::string ulps_text(double ulps) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", ulps);
  return text;
}

// The sub-box a refusal names: its first kBoxNamesShown names with their
// ranges, then how many more it has.
constexpr std::size_t kBoxNamesShown = 8;

std::string box_text(const std::vector<Interval>& box, const std::vector<Name>& names,
                     const std::vector<int>& dimensions) {
  std::string out;
  for (std::size_t d = 0; d < dimensions.size() && d < kBoxNamesShown; ++d) {
    if (!out.empty()) out += ", ";
    out += names[dimensions[d]].name + " in [" + number_text(box[d].lower) + ", " + number_text(box[d].upper) + "]";
  }
  if (dimensions.size() > kBoxNamesShown) {
    out += " and " + std::to_string(dimensions.size() - kBoxNamesShown) + " more names";
  }
  return out;
}

json::Value contributor_record(const Node& node, double amount, double total) {
  json::Object record;
  record.insert_or_assign("operation", json::Value(node.word));
  record.insert_or_assign("path", json::Value(node.path));
  if (node.place) {
    record.insert_or_assign("line", json::Value(node.place->first));
    record.insert_or_assign("column", json::Value(node.place->second));
  } else {
    record.insert_or_assign("line", json::Value(nullptr));
    record.insert_or_assign("column", json::Value(nullptr));
  }
  record.insert_or_assign("bound", json::Value(amount));
  // Shares are shown to three digits: they say where the error comes from,
  // the bound itself says how large it is.
  const double share = total > 0 ? std::round(amount / total * 1000.0) / 1000.0 : 0.0;
  record.insert_or_assign("share", json::Value(share));
  return json::Value(std::move(record));
}

// The ranges read onto the names the implementation reads, each end rounded
// outward; the dimensions of the search are the scalar names.
void read_ranges(const json::Value& ranges, std::vector<Name>& names) {
  const json::Object* object = ranges.if_object();
  if (!object) refuse_ranges("must be an object mapping each name to [lower, upper]");
  // A name may stand for a scalar and for an array's elements at once.
  std::map<std::string, std::vector<std::size_t>, std::less<>> entries;
  for (std::size_t i = 0; i < names.size(); ++i) entries[names[i].name].push_back(i);
  for (const json::Member& m : *object) {
    const std::string name(m.key.view());
    const auto read = entries.find(name);
    if (read == entries.end()) refuse_ranges("`" + name + "` names nothing the implementation reads");
    const json::Array* ends = m.value.if_array();
    if (!ends || ends->size() != 2 || !(*ends)[0].if_number() || !(*ends)[1].if_number()) {
      refuse_ranges("`" + name + "` must be [lower, upper], two numbers");
    }
    if (json::compare_numbers(*(*ends)[0].if_number(), *(*ends)[1].if_number()) > 0) {
      refuse_ranges("`" + name + "` has its lower end above its upper end");
    }
    Interval range{json::to_double_rounded(*(*ends)[0].if_number(), json::Rounding::Down),
                   json::to_double_rounded(*(*ends)[1].if_number(), json::Rounding::Up)};
    for (std::size_t i : read->second) {
      Name& entry = names[i];
      Interval own = range;
      if (entry.length) {
        own = {std::ceil(range.lower), std::floor(range.upper)};
        if (own.lower < 0 || own.lower > own.upper) {
          refuse_ranges("the length `" + name + "` must range over non-negative integers");
        }
        if (own.upper > kExactIntegers) {
          refuse_ranges("the length `" + name + "` must not pass 2^53: beyond it a double does not hold every integer");
        }
      }
      entry.range = own;
    }
  }
  for (const Name& entry : names) {
    if (!object->contains(entry.name)) refuse_ranges("no range is given for `" + entry.name + "`");
  }
}

// The branch-and-bound over the box: the sub-box whose enclosure is largest
// is bisected along its widest dimension (relative to the whole box's) until
// that enclosure comes within kStopRatio of the largest enclosure at a single
// point, or the work units run out. The enclosure scored is the bound of
// |code - formula|, or of that over |formula| for the relative bound (none
// where the formula's enclosure holds 0). The sub-boxes left, `cover`, cover
// the box: the largest of their scores bounds the whole.
class Search {
 public:
  Search(const Evaluator& evaluator, const std::vector<Name>& names, const std::vector<int>& dimensions, int root,
         bool relative)
      : evaluator_(evaluator), names_(names), dimensions_(dimensions), root_(root), relative_(relative),
        cost_(std::max<std::size_t>(1, evaluator.cost())) {}

  std::vector<SubBox> boxes;
  std::vector<int> cover;
  bool complete = true;
  double best_point = 0;

  // Runs the search over `whole`, adding the work it does to `spent`; the
  // reason no bound can be given, or none.
  std::optional<std::string> run(const std::vector<Interval>& whole, std::size_t& spent) {
    const std::vector<Interval> center = center_of(whole);
    Evaluation& at_center = scratch_;
    evaluator_.evaluate(center, at_center);
    spent += cost_;
    if (at_center.failure) return refusal(*at_center.failure, center);
    best_point = score(at_center);
    auto by_score = [&](int a, int b) { return boxes[a].score < boxes[b].score; };
    std::priority_queue<int, std::vector<int>, decltype(by_score)> open(by_score);
    auto enter = [&](std::vector<Interval> box, int bisections) {
      Evaluation& evaluation = scratch_;
      evaluator_.evaluate(box, evaluation);
      spent += cost_;
      SubBox sub;
      sub.box = std::move(box);
      sub.bisections = bisections;
      sub.failure = evaluation.failure;
      sub.score = evaluation.failure ? std::numeric_limits<double>::infinity() : score(evaluation);
      if (!evaluation.failure) sub.root_value = evaluation.value[root_];
      boxes.push_back(std::move(sub));
      open.push(static_cast<int>(boxes.size()) - 1);
    };
    enter(whole, 0);
    while (!open.empty()) {
      const int top = open.top();
      const SubBox& worst = boxes[top];
      if (!worst.failure && worst.score <= best_point * kStopRatio) break;
      const int split = widest_dimension(worst.box, whole);
      if (split < 0 || worst.bisections >= kMaxBisections) {
        if (worst.failure) return refusal(*worst.failure, worst.box);
        open.pop();
        cover.push_back(top);
        continue;
      }
      if (spent + 3 * cost_ > kWorkUnits) {
        complete = false;
        if (worst.failure) {
          return refusal(*worst.failure + ", and the search budget ended before it was ruled out", worst.box);
        }
        break;
      }
      open.pop();
      const int bisections = worst.bisections + 1;
      for (const std::vector<Interval>& half : halves(boxes[top].box, split)) {
        Evaluation& at_half_center = scratch_;
        evaluator_.evaluate(center_of(half), at_half_center);
        spent += cost_;
        if (!at_half_center.failure) best_point = std::max(best_point, score(at_half_center));
        enter(half, bisections);
      }
    }
    while (!open.empty()) {
      cover.push_back(open.top());
      open.pop();
    }
    for (int i : cover) {
      if (boxes[i].failure) return refusal(*boxes[i].failure, boxes[i].box);
    }
    return std::nullopt;
  }

 private:
  double score(const Evaluation& evaluation) const {
    if (!relative_) return evaluation.total;
    const double smallest = mignitude(evaluation.value[root_]);
    return smallest > 0 ? divide_up(evaluation.total, smallest) : std::numeric_limits<double>::infinity();
  }

  std::vector<Interval> center_of(const std::vector<Interval>& box) const {
    std::vector<Interval> center;
    for (std::size_t d = 0; d < box.size(); ++d) {
      double mid = midpoint(box[d]);
      if (names_[dimensions_[d]].length) mid = std::floor(mid);
      center.push_back(point(mid));
    }
    return center;
  }

  static int widest_dimension(const std::vector<Interval>& box, const std::vector<Interval>& whole) {
    int split = -1;
    double widest = 0;
    for (std::size_t d = 0; d < box.size(); ++d) {
      const double share = width_share(box[d], whole[d]);
      if (share > widest) {
        widest = share;
        split = static_cast<int>(d);
      }
    }
    return split;
  }

  std::vector<std::vector<Interval>> halves(const std::vector<Interval>& box, int split) const {
    std::vector<Interval> low = box, high = box;
    const Interval range = box[split];
    if (names_[dimensions_[split]].length) {
      const double mid = std::floor(midpoint(range));
      low[split] = {range.lower, mid};
      high[split] = {mid + 1, range.upper};
    } else {
      const double mid = split_point(range);
      low[split] = {range.lower, mid};
      high[split] = {mid, range.upper};
    }
    return {low, high};
  }

  std::string refusal(const std::string& failure, const std::vector<Interval>& box) const {
    return "no floating-point error bound: " + failure + " (" + box_text(box, names_, dimensions_) + ")";
  }

  const Evaluator& evaluator_;
  const std::vector<Name>& names_;
  const std::vector<int>& dimensions_;
  int root_;
  bool relative_;
  std::size_t cost_;
  Evaluation scratch_;
};

}  // namespace

// The reason a part the bound does not read gives: the part named by the
// place in the code that wrote it (the nearest node on its path that holds
// one), or by its path in the IR where the code's places were not kept.
std::string unreadable_reason(const json::Value& implementation, const Unreadable& refusal) {
  std::string where = " at " + refusal.path;
  const std::string pointer = refusal.path == "/" ? "" : refusal.path;
  // The root, then each node down the path ("/args", "/args/1", ...).
  for (std::size_t end = 0;; end = pointer.find('/', end + 1)) {
    const json::Value* node = json::find_pointer(implementation, pointer.substr(0, end));
    const json::Object* object = node ? node->if_object() : nullptr;
    const json::Value* span = object ? object->find("source_span") : nullptr;
    const json::Object* at = span ? span->if_object() : nullptr;
    const json::Value* line = at ? at->find("line") : nullptr;
    const json::Value* column = at ? at->find("column") : nullptr;
    if (line && column && line->if_number() && column->if_number()) {
      where = " at line " + json::to_text(*line) + ", column " + json::to_text(*column);
    }
    if (end == std::string::npos) break;
  }
  return "the code holds " + refusal.what + where + ", which the bound does not read";
}

error_semantics::ErrorBound bound_not_given(std::string reason) {
  json::Object parameters;
  parameters.insert_or_assign("reason", json::Value(std::move(reason)));
  return ErrorBound::make(error_semantics::status_word(error_semantics::BoundStatus::BoundUnresolved),
                          std::string(kMetricAbsolute), std::nullopt, std::nullopt, std::nullopt, {},
                          json::Value(std::move(parameters)), std::nullopt, json::Value(nullptr));
}

error_semantics::ErrorBound bound_rounding_error(const json::Value& implementation, const json::Value& ranges,
                                                 const std::vector<std::string>& obligations,
                                                 const std::optional<std::string>& withheld) {
  std::vector<Name> names;
  std::optional<Program> program;
  std::optional<std::string> unreadable;
  try {
    program.emplace(implementation, names);
  } catch (const Unreadable& refusal) {
    unreadable = unreadable_reason(implementation, refusal);
  }
  if (!ranges.if_object()) refuse_ranges("must be an object mapping each name to [lower, upper]");
  if (unreadable) return bound_not_given(withheld ? *withheld : *unreadable);
  read_ranges(ranges, names);
  if (withheld) return bound_not_given(*withheld);

  std::vector<int> dimensions;  // the names the search bisects
  std::vector<int> dimension_of(names.size(), -1);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i].array) continue;
    dimension_of[i] = static_cast<int>(dimensions.size());
    dimensions.push_back(static_cast<int>(i));
  }
  const Evaluator evaluator(*program, names, dimension_of);
  std::size_t spent = 0;

  std::vector<Interval> whole;
  for (int d : dimensions) whole.push_back(names[d].range);
  // The absolute bound over the box; then, where the formula is proven away
  // from 0 on every sub-box that covers it, the relative bound: the absolute
  // one over the smallest magnitude, or, where the work left allows it, the
  // smaller bound a search of its own finds.
  Search absolute(evaluator, names, dimensions, program->root(), false);
  if (const std::optional<std::string> refusal = absolute.run(whole, spent)) return bound_not_given(*refusal);
  int argmax = absolute.cover.front();
  double bound = 0;
  double smallest = std::numeric_limits<double>::infinity();
  for (int i : absolute.cover) {
    const SubBox& sub = absolute.boxes[i];
    if (sub.score > bound) {
      bound = sub.score;
      argmax = i;
    }
    smallest = std::min(smallest, mignitude(sub.root_value));
  }
  // Infinite where none is proven.
  double relative_bound = std::numeric_limits<double>::infinity();
  bool relative_complete = true;
  if (smallest > 0 && std::isfinite(smallest)) {
    relative_bound = divide_up(bound, smallest);
    if (spent + 4 * evaluator.cost() <= kWorkUnits) {
      Search relative(evaluator, names, dimensions, program->root(), true);
      if (!relative.run(whole, spent)) {
        double largest = 0;
        for (int i : relative.cover) largest = std::max(largest, relative.boxes[i].score);
        relative_bound = std::min(relative_bound, largest);
        relative_complete = relative.complete;
      }
    }
  }
  const bool complete = absolute.complete && relative_complete;
  if (!std::isfinite(bound)) {
    return bound_not_given("no floating-point error bound: the bound passes the largest double on the box");
  }

  // Where the error comes from: the first-order terms of the box that gives
  // the bound, the summations' own rounding, and what the higher-order part
  // adds.
  const Evaluation worst = evaluator.evaluate(absolute.boxes[argmax].box);
  const std::vector<Node>& nodes = program->nodes();
  std::vector<std::pair<double, int>> ranked;
  for (std::size_t k = 0; k < nodes.size(); ++k) {
    double amount = worst.term[k];
    if (nodes[k].kind == Kind::Sum && worst.evaluated[k]) {
      amount = add_up(amount, multiply_up(worst.multiplicity[k],
                                          multiply_up(magnitude(worst.sensitivity[k]), worst.summation[k])));
    }
    if (amount > 0) ranked.emplace_back(amount, static_cast<int>(k));
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  json::Array contributors;
  for (std::size_t i = 0; i < ranked.size() && i < kContributorsShown; ++i) {
    contributors.push_back(contributor_record(nodes[ranked[i].second], ranked[i].first, worst.total));
  }

  std::vector<std::string> assumptions = {std::string(kAssumeRealEquality), std::string(kAssumeBinary64),
                                          std::string(kAssumeInputs)};
  for (const std::string& function : program->functions()) {
    for (const FunctionAccuracy& row : kFunctionAccuracy) {
      if (row.name != function) continue;
      assumptions.push_back(function + " within " + ulps_text(std::max(row.c_library_ulps, row.numpy_ulps)) +
                            " ulp (the C library's documented " + ulps_text(row.c_library_ulps) +
                            " for Python's math, NumPy's documented " + ulps_text(row.numpy_ulps) +
                            " for its own loops)");
    }
  }
  const bool has_sum = std::any_of(nodes.begin(), nodes.end(), [](const Node& n) { return n.kind == Kind::Sum; });
  if (has_sum) assumptions.emplace_back(kAssumeAnyOrder);
  assumptions.emplace_back(kAssumeNoOverflow);

  json::Object parameters;
  parameters.insert_or_assign("absolute_bound", json::Value(bound));
  if (std::isfinite(relative_bound)) {
    parameters.insert_or_assign("relative_bound", json::Value(relative_bound));
    parameters.insert_or_assign("relative_basis",
                                json::Value(std::string("the formula is proven away from 0 on the box: the bound of "
                                                        "|code - formula| / |formula| over it")));
  } else {
    parameters.insert_or_assign("relative_bound", json::Value(nullptr));
    parameters.insert_or_assign("relative_basis",
                                json::Value(std::string("none: the formula is not proven bounded away from 0 on the box")));
  }
  parameters.insert_or_assign("contributors", json::Value(std::move(contributors)));
  parameters.insert_or_assign("higher_order", json::Value(magnitude(worst.remainder[program->root()])));
  json::Array discharged;
  for (const std::string& obligation : obligations) discharged.push_back(json::Value(obligation));
  parameters.insert_or_assign("discharges", json::Value(std::move(discharged)));
  json::Object search;
  search.insert_or_assign("boxes", json::Value(static_cast<unsigned long long>(absolute.boxes.size())));
  search.insert_or_assign("complete", json::Value(complete));
  search.insert_or_assign("largest_at_a_point", json::Value(absolute.best_point));
  if (!complete) {
    search.insert_or_assign("diagnostic",
                            json::Value(std::string("the search budget ended before the enclosures came within 5% "
                                                    "of the largest enclosure at a single point: the bound is the "
                                                    "largest enclosure over the sub-boxes that cover the ranges, "
                                                    "sound but looser")));
  }
  parameters.insert_or_assign("search", json::Value(std::move(search)));

  json::Object evidence;
  evidence.insert_or_assign("kind", json::Value(kMethod));
  evidence.insert_or_assign("rounding", json::Value(std::string("outward, every bound rounded up")));

  json::Object expression;
  expression.insert_or_assign(json::String(member::op), json::Value(ir::op::Constant));
  expression.insert_or_assign(json::String(member::value), json::Value(bound));
  return ErrorBound::make(error_semantics::status_word(error_semantics::BoundStatus::IntervalBound),
                          std::string(kMetricAbsolute), json::Value(std::move(expression)), std::nullopt, std::nullopt,
                          std::move(assumptions), json::Value(std::move(parameters)), ranges,
                          json::Value(std::move(evidence)));
}

}  // namespace quorlin::rounding_error
