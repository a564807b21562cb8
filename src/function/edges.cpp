/*
 * Finds where the branches of an expression switch and turns those places into values to try.
 * collect_edges walks the JSON tree; at a comparison, minimum, maximum or absolute value it has
 * the deciding value read as linear forms, which note_edges solves for zero or, with several
 * variables, keeps whole. An empty Forms passes upward as soon as a part is not linear or the
 * forms grow too many, so such a branch adds no edge of its own. cell_values relies on the
 * ascending lists that collect_edges leaves.
 */
#include "function/edges.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

#include "error/error.h"
#include "function/operations.h"
#include "ir/node.h"
#include "ir/vocabulary.h"

namespace quorlin::function {

namespace {

namespace member = ir::member;
using evaluation::Operation;

using Linear = LinearForm;
// The linear forms a value may take; none when some form is not linear, or
// there would be more than kMostLinearForms.
using Forms = std::optional<std::vector<Linear>>;

Linear scaled(Linear form, double factor) {
  for (auto& [name, coefficient] : form.coefficients) coefficient *= factor;
  // Scaling by 0 leaves a plain constant. A zero coefficient left in would make note_edges count a
  // variable that is gone and divide by 0.
  std::erase_if(form.coefficients, [](const auto& entry) { return entry.second == 0; });
  form.constant *= factor;
  return form;
}

Linear added(Linear left, const Linear& right) {
  for (const auto& [name, coefficient] : right.coefficients) left.coefficients[name] += coefficient;
  // Terms that cancel are removed: x + 2 less x + 5 becomes the constant -3, which makes no edge.
  std::erase_if(left.coefficients, [](const auto& entry) { return entry.second == 0; });
  left.constant += right.constant;
  return left;
}

// Each form of `left` combined with each of `right`.
Forms combined(const Forms& left, const Forms& right, double right_factor) {
  // The limit is checked before anything is built, and passing it gives none, not a shortened
  // list: 4 forms with 5 would make 20, above 16.
  if (!left || !right || left->size() * right->size() > kMostLinearForms) return std::nullopt;
  std::vector<Linear> forms;
  for (const Linear& a : *left) {
    for (const Linear& b : *right) forms.push_back(added(a, scaled(b, right_factor)));
  }
  return forms;
}

// Each form of each operand, as a branch between them may take.
Forms either(Forms all, const Forms& more) {
  if (!all || !more || all->size() + more->size() > kMostLinearForms) return std::nullopt;
  all->insert(all->end(), more->begin(), more->end());
  return all;
}

// The constant a value is, when every form of it is that one constant.
std::optional<double> constant_of(const Forms& forms) {
  // Only a single form counts as a constant. |3| is read as 3 and -3, so |3|·x has no linear form.
  if (!forms || forms->size() != 1 || !forms->front().coefficients.empty()) return std::nullopt;
  return forms->front().constant;
}

const json::Array* operands_of(const json::Object& node) {
  const json::Value* args = node.find(member::args);
  return args != nullptr ? args->if_array() : nullptr;
}

std::optional<Operation> operation_of(const json::Object& node) {
  const std::optional<Operation> operation = evaluation::operation_named(ir::operation_of(node));
  // A call by name is read as the operation that name stands for; a name without one gives none.
  if (operation != Operation::FunctionCall) return operation;
  const json::String* name = node.find_string(member::name);
  return name != nullptr ? evaluation::callable_function(*name) : std::nullopt;
}

Forms forms_of(const json::Value& value);

// Folds the operands left to right, so a - b - c is (a - b) - c, and a single operand is returned
// as its own forms.
Forms forms_of_list(const json::Array& operands, Operation operation) {
  if (operands.empty()) return std::nullopt;
  Forms total = forms_of(operands.front());
  for (std::size_t k = 1; k < operands.size() && total; ++k) {
    Forms next = forms_of(operands[k]);
    // An operand of no linear form leaves none to the whole, whatever it is
    // combined by.
    if (!next) return std::nullopt;
    switch (operation) {
      case Operation::Add: total = combined(total, next, 1); break;
      case Operation::Subtract: total = combined(total, next, -1); break;
      case Operation::Multiply: {
        // A product is linear where all its factors but one are constants.
        if (const std::optional<double> c = constant_of(next)) {
          for (Linear& form : *total) form = scaled(std::move(form), *c);
        } else if (const std::optional<double> d = constant_of(total)) {
          // The constant may come first: for 3·(x + 1) the total so far is 3, so the forms of x +
          // 1 are scaled to 3x + 3 and become the total. x·y ends in the branch below.
          for (Linear& form : *next) form = scaled(std::move(form), *d);
          total = std::move(next);
        } else {
          return std::nullopt;
        }
        break;
      }
      case Operation::Divide: {
        const std::optional<double> c = constant_of(next);
        if (!c || *c == 0) return std::nullopt;
        for (Linear& form : *total) form = scaled(std::move(form), 1 / *c);
        break;
      }
      // Minimum and Maximum come here, since their value is one of their operands: max(x, -4) is
      // read as x and as -4.
      default: total = either(std::move(total), next); break;
    }
  }
  return total;
}

Forms forms_of(const json::Value& value) {
  if (const json::Number* number = value.if_number()) return std::vector<Linear>{Linear{{}, number->to_double()}};
  const json::Object* node = value.if_object();
  if (node == nullptr) return std::nullopt;
  const std::string_view op = ir::operation_of(*node);
  if (op == ir::op::Piecewise) {
    std::vector<evaluation::PiecewiseCase> cases;
    try {
      cases = evaluation::piecewise_cases(*node);
    } catch (const QuorlinError&) {
      return std::nullopt;
    }
    // Starts from a list with no forms, not from an empty optional, which either() would pass on
    // as a failure.
    Forms all = std::vector<Linear>{};
    for (const evaluation::PiecewiseCase& entry : cases) all = either(std::move(all), forms_of(*entry.value));
    if (const json::Value* otherwise = evaluation::piecewise_otherwise(*node)) {
      all = either(std::move(all), forms_of(*otherwise));
    }
    return all;
  }
  const std::optional<Operation> operation = operation_of(*node);
  if (!operation) return std::nullopt;
  switch (*operation) {
    case Operation::Constant: {
      const json::Value* constant = node->find(member::value);
      // A constant held as a word, such as pi, is not a number here and gives no form.
      const json::Number* number = constant != nullptr ? constant->if_number() : nullptr;
      if (number == nullptr) return std::nullopt;
      return std::vector<Linear>{Linear{{}, number->to_double()}};
    }
    case Operation::FreeVariable: {
      const json::String* name = node->find_string(member::name);
      if (name == nullptr) return std::nullopt;
      Linear form;
      form.coefficients.emplace(std::string(name->view()), 1.0);
      return std::vector<Linear>{std::move(form)};
    }
    case Operation::Negate:
    case Operation::Abs: {
      const json::Array* operands = operands_of(*node);
      if (operands == nullptr || operands->empty()) return std::nullopt;
      Forms forms = forms_of(operands->front());
      if (!forms) return std::nullopt;
      std::vector<Linear> negated;
      for (const Linear& form : *forms) negated.push_back(scaled(form, -1));
      // |u| is u or -u.
      if (*operation == Operation::Abs) return either(std::move(forms), Forms(std::move(negated)));
      return negated;
    }
    case Operation::Add:
    case Operation::Subtract:
    case Operation::Multiply:
    case Operation::Divide:
    case Operation::Minimum:
    case Operation::Maximum: {
      const json::Array* operands = operands_of(*node);
      return operands != nullptr ? forms_of_list(*operands, *operation) : std::nullopt;
    }
    case Operation::Select:
    case Operation::IfThenElse: {
      try {
        return either(forms_of(evaluation::branch_of(*node, true)), forms_of(evaluation::branch_of(*node, false)));
      } catch (const QuorlinError&) {
        return std::nullopt;
      }
    }
    default: return std::nullopt;
  }
}

// The edge each form of a - b (or of a alone) makes, where it reads one
// variable.
void note_edges(const Forms& forms, Edges& edges) {
  if (!forms) return;
  for (const Linear& form : *forms) {
    // Only an identical form is skipped: x - y and y - x are both kept. Once the list is full,
    // further forms are dropped.
    if (form.coefficients.size() > 1 && edges.joint.size() < kMostJointEdges &&
        std::none_of(edges.joint.begin(), edges.joint.end(), [&](const Linear& noted) {
          return noted.coefficients == form.coefficients && noted.constant == form.constant;
        })) {
      edges.joint.push_back(form);
    }
    // Forms without a variable never change sign, and those with several were dealt with above.
    if (form.coefficients.size() != 1) continue;
    const auto& [name, coefficient] = *form.coefficients.begin();
    // + 0 writes the edge 0 as 0, never -0.
    const double edge = -form.constant / coefficient + 0.0;
    // A tiny coefficient can push the quotient past the doubles. The check precedes the lookup
    // below, which would otherwise create an entry for a variable without edges.
    if (!std::isfinite(edge)) continue;
    std::vector<double>& noted = edges.of_variable[name];
    // An edge -k/a that a double does not hold exactly is met from the
    // doubles on either side of it.
    if (std::fma(edge, coefficient, form.constant) == 0) {
      noted.push_back(edge);
    } else {
      noted.push_back(std::nextafter(edge, -INFINITY));
      noted.push_back(std::nextafter(edge, INFINITY));
    }
  }
}

void walk(const json::Value& value, Edges& edges) {
  if (const json::Array* elements = value.if_array()) {
    for (const json::Value& element : *elements) walk(element, edges);
    return;
  }
  const json::Object* node = value.if_object();
  if (node == nullptr) return;
  const std::optional<Operation> operation = operation_of(*node);
  const json::Array* operands = operands_of(*node);
  if (operation && operands != nullptr && !operands->empty()) {
    switch (*operation) {
      case Operation::Compare:
        // x + 1 < 4 is read as x + 1 - 4, so x gets the edge 3.
        if (operands->size() == 2) note_edges(forms_of_list(*operands, Operation::Subtract), edges);
        break;
      case Operation::Minimum:
      case Operation::Maximum:
        for (std::size_t i = 0; i < operands->size(); ++i) {
          // The choice can change wherever two operands are equal, so each pair is taken once:
          // max(x, 2, y) gives x = 2, y = 2 and the joint form x - y.
          for (std::size_t j = i + 1; j < operands->size(); ++j) {
            note_edges(combined(forms_of((*operands)[i]), forms_of((*operands)[j]), -1), edges);
          }
        }
        break;
      case Operation::Abs: note_edges(forms_of(operands->front()), edges); break;
      default: break;
    }
  }
  // Goes on into the members whatever the operation was, so branches nested in operands,
  // conditions or bodies are found too.
  for (const json::Member& child : *node) walk(child.value, edges);
}

}  // namespace

void collect_edges(const json::Value& side, Edges& edges) {
  walk(side, edges);
  // Sorting waits until the walk is done. Calls for both sides may share one Edges: the second
  // adds to the lists and they are put in order again.
  for (auto& [name, noted] : edges.of_variable) {
    std::sort(noted.begin(), noted.end());
    noted.erase(std::unique(noted.begin(), noted.end()), noted.end());
  }
}

std::vector<double> cell_values(const std::vector<double>& edges) {
  std::vector<double> values;
  if (edges.empty()) return values;
  // Edges -4 and 0 give width 2 and the values -6, -4, -2, 0, 2; a lone edge 3 gives 1.75, 3,
  // 4.25.
  const double width = std::max(1.25, (edges.back() - edges.front()) / 2);
  values.push_back(edges.front() - width);
  for (std::size_t k = 0; k < edges.size(); ++k) {
    // Halving before adding keeps the sum of two very large edges from overflowing.
    if (k > 0) values.push_back(edges[k - 1] / 2 + edges[k] / 2);
    values.push_back(edges[k]);
  }
  values.push_back(edges.back() + width);
  // Edges very far apart can make the width or the outer values infinite.
  std::erase_if(values, [](double v) { return !std::isfinite(v); });
  // Repeats arise where rounding leaves no room, as when the midpoint of two adjacent doubles
  // rounds to one of them. They are neighbours because the values ascend.
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return values;
}

}  // namespace quorlin::function
