#include "canonical/canonical.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "digest/digest.h"
#include "ir/literal.h"
#include "ir/node.h"
#include "ir/vocabulary.h"
#include "json/text.h"
#include "memory/context_memory.h"

namespace quorlin::canonical {

namespace {

// A fixed list of member names, checked for every member walked. Most
// members are not listed, and most of those differ from every listed name in
// length or first byte, which a table settles before any name is compared.
class KeyList {
 public:
  template <std::size_t N>
  constexpr explicit KeyList(const std::array<std::string_view, N>& keys) : keys_(keys.data()), count_(N) {
    for (std::string_view key : keys) first_bytes_by_length_[key.size() % kLengths] |= first_byte_bit(key);
  }

  bool contains(std::string_view key) const {
    if (key.empty() || (first_bytes_by_length_[key.size() % kLengths] & first_byte_bit(key)) == 0) return false;
    return std::find(keys_, keys_ + count_, key) != keys_ + count_;
  }

 private:
  static constexpr std::size_t kLengths = 32;
  static constexpr std::uint32_t first_byte_bit(std::string_view key) {
    return std::uint32_t{1} << (static_cast<unsigned char>(key.front()) % 32);
  }

  const std::string_view* keys_;
  std::size_t count_;
  std::array<std::uint32_t, kLengths> first_bytes_by_length_{};
};

// Members naming where something came from, and how it was written.
constexpr KeyList kSourceLocationKeys(ir::kSourceLocationMembers);
constexpr KeyList kRepresentationKeys(ir::kRepresentationMembers);

// Operations whose operands are reordered; no other operation's are.
constexpr std::array<std::string_view, 7> kCommutativeOperations = {
    ir::op::Add,      ir::op::BitOr,     ir::op::BitAnd,    ir::op::BitXor,
    ir::op::Multiply, ir::op::LogicalOr, ir::op::LogicalAnd,
};

constexpr std::string_view kBoundPrefix = "_b";

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view key) {
  return std::find(list.begin(), list.end(), key) != list.end();
}

constexpr char kRenamedMark = '_';

// What a BoundVariable of one spelling refers to, innermost binder last: the
// new name a renaming binder gave it, or the spelling it keeps below a binder
// that is not renamed.
using Meanings = std::vector<std::string>;

// One variable a node brings into scope.
struct Binding {
  Meanings* meanings;             // the meanings of its spelling
  const json::String* spelling;   // as written
  bool renamed;                   // takes the node's new bound name
};

// What a node is and what it binds, fixed on entry.
struct NodeFacts {
  std::string_view op;
  std::string_view binder_key;              // empty: renames nothing
  const json::String* bound_name = nullptr;  // the bound name as written, when renamed
  std::string new_bound_name;               // "_b{n}", when bound_name is set
  // A BoundVariable's new name, as the scope the node received maps it.
  std::optional<std::string> bound_variable_name;
  bool sorts_operands = false;  // a commutative operation whose "args" are sorted
  // How many variables the node brings into scope (the last of the walk's
  // bindings while the node is open), and whether they are in force: they
  // are while its body is walked, not while its bounds or starting value
  // are (ir::read_outside_binder_scope). A binder that is
  // not renamed shadows as well: below it, its spelling means it and nothing
  // enclosing.
  std::uint8_t binding_count = 0;
  bool bindings_in_force = false;
};

// One member of an object as the canonical form keeps it.
struct KeptMember {
  const json::Member* member = nullptr;  // nullptr: no member left
  // The member's new value when it names a renamed variable; nullptr when
  // its value is walked.
  const std::string* renamed = nullptr;
};

// The rules of the canonical form, member by member: which members are
// dropped, which names are renamed and which operands are sorted. The walk
// below follows these whether it builds the canonical value or writes its
// compact text, so the value and the text cannot drift apart.
class CanonicalRules {
 public:
  // The tables of names and scopes take their memory from `memory`.
  CanonicalRules(const CanonicalOptions& options, std::pmr::memory_resource* memory)
      : options_(options), bound_scope_(memory), bindings_(memory), free_names_(memory), numbering_(memory) {}

  // Reads the node's operation and binder into the facts of its newly made
  // frame (filled in place: moving them in would cost every node). A binder
  // is numbered here, on entry, before any of its members; its variable is
  // in force in its body, while its bounds, index domain and the value a
  // fold or reduction starts from are read as the enclosing binders see them.
  void enter(const json::Object& node, NodeFacts& facts) {
    // One pass over the (few) members finds what the node's facts rest on.
    const json::String* name = nullptr;
    // The members naming variables, in the order of ir::kScopingMembers.
    std::array<const json::Member*, ir::kScopingMembers.size()> naming{};
    bool may_bind = false;
    for (const json::Member& member : node) {
      if (member.key == ir::member::op) {
        if (const json::String* op = member.value.if_string()) facts.op = *op;
      } else if (member.key == ir::member::name) {
        name = member.value.if_string();
      } else if (member.key == ir::member::bound_index) {
        naming[0] = &member;
        may_bind = true;
      } else if (member.key == ir::member::variable) {
        naming[1] = &member;
        may_bind = true;
      } else if (member.key == ir::member::bound_variable) {
        naming[2] = &member;
        may_bind = true;
      }
    }
    // Nothing binds without one of those members.
    if (may_bind) facts.binder_key = ir::binder_member(facts.op, naming[0] != nullptr, naming[1] != nullptr);
    facts.sorts_operands = options_.sort_commutative_arguments && listed(kCommutativeOperations, facts.op);
    if (!options_.rename_variables) return;

    // Looked up before this node's own binding: a BoundVariable's name means
    // what the enclosing binders made of it.
    if (facts.op == ir::op::BoundVariable && name) facts.bound_variable_name = bound_name(*name);
    if (may_bind) bind(naming, facts);
  }

  void leave(NodeFacts& facts) {
    if (facts.binding_count == 0) return;
    put_in_force(facts, false);
    bindings_.resize(bindings_.size() - facts.binding_count);
  }

  // The next member, from position `next` on, that the canonical form keeps.
  // Object members are visited in ascending key order; stripped members are
  // skipped unvisited, so nothing inside them takes a number, and renamed
  // names are settled here without a walk. A member that is walked sees the
  // node's own variables unless the node reads it in the enclosing scope.
  KeptMember next_member(const json::Object& object, std::size_t& next, NodeFacts& facts) {
    while (next < object.size()) {
      const json::Member& member = *(object.begin() + static_cast<std::ptrdiff_t>(next++));
      if (stripped(member.key)) {
        if (member.key != ir::member::literal_text) continue;
        saw_literal_text_ = true;
        // A Constant whose text writes an integer its value is not (one
        // beyond 64 bits, beside the double nearest it) stands for that
        // integer: the text stays, so two such integers keep two forms.
        if (facts.op != ir::op::Constant || !ir::integer_text_beyond_value(object)) continue;
      }
      KeptMember kept{&member, renamed(facts, member)};
      if (facts.binding_count > 0 && !kept.renamed) scope_member(facts, member);
      return kept;
    }
    return {};
  }

  // Whether a "literal_text" was met so far, stripped or kept.
  bool saw_literal_text() const { return saw_literal_text_; }

  // The free names numbered so far, in the order of their numbers.
  std::vector<std::string> free_names_in_walk_order() const {
    std::vector<std::string> names;
    names.reserve(numbering_.size());
    for (const std::string* name : numbering_) names.push_back(*name);
    return names;
  }

 private:
  bool stripped(std::string_view key) const {
    return (options_.strip_source_locations && kSourceLocationKeys.contains(key)) ||
           (options_.strip_representation_details && kRepresentationKeys.contains(key) &&
            !(options_.exact_values && key == ir::member::literal_text));
  }

  // Sets the scope for walking a member of a node that binds: its own
  // variables in force for the body, out of force for its bounds and its
  // starting value. Scalars hold
  // no names, so only arrays and objects need it. Kept out of the member loop,
  // which most nodes, binding nothing, run through.
  [[gnu::noinline]] void scope_member(NodeFacts& facts, const json::Member& member) {
    if (member.value.is_object() || member.value.is_array()) {
      put_in_force(facts, !ir::read_outside_binder_scope(facts.op, member.key));
    }
  }

  // Numbers the renamed binder and notes every variable the node brings into
  // scope. The renamed one comes last, so it is the one a spelling means when
  // the node names it twice.
  void bind(const std::array<const json::Member*, ir::kScopingMembers.size()>& naming, NodeFacts& facts) {
    const json::Member* renamed = nullptr;
    for (const json::Member* member : naming) {
      if (!member) continue;
      if (member->key == facts.binder_key) {
        renamed = member;
      } else if (const json::String* spelling = member->value.if_string()) {
        bindings_.push_back({&meanings_of(*spelling), spelling, false});
        ++facts.binding_count;
      }
    }
    facts.bound_name = renamed ? renamed->value.if_string() : nullptr;
    if (!facts.bound_name) return;
    facts.new_bound_name = numbered(kBoundPrefix, bound_counter_++);
    bindings_.push_back({&meanings_of(*facts.bound_name), facts.bound_name, true});
    ++facts.binding_count;
  }

  // Brings the node's variables into force or takes them out. Every node
  // below has left by the time its parent moves on to another member, so the
  // node's bindings are the last of the walk's and its own meanings the last
  // of each spelling's.
  void put_in_force(NodeFacts& facts, bool in_force) {
    if (facts.bindings_in_force == in_force) return;
    facts.bindings_in_force = in_force;
    for (std::size_t i = bindings_.size() - facts.binding_count; i < bindings_.size(); ++i) {
      const Binding& binding = bindings_[i];
      if (!in_force) {
        binding.meanings->pop_back();
      } else if (binding.renamed) {
        binding.meanings->push_back(facts.new_bound_name);
      } else {
        binding.meanings->push_back(ir::unrenamed_bound_name(*binding.spelling, kRenamedMark));
      }
    }
  }

  // The meanings of a spelling. Entries are kept when they empty, so the
  // address stays valid for the whole walk and a spelling bound again costs
  // no allocation.
  Meanings& meanings_of(std::string_view spelling) {
    auto found = bound_scope_.find(spelling);
    if (found == bound_scope_.end()) found = bound_scope_.emplace(std::string(spelling), Meanings()).first;
    return found->second;
  }

  // The member's new value when it names a variable that is renamed.
  const std::string* renamed(const NodeFacts& facts, const json::Member& member) {
    if (!options_.rename_variables) return nullptr;
    if (facts.bound_name && member.key == facts.binder_key) return &facts.new_bound_name;
    if (member.key != ir::member::name || !member.value.is_string()) return nullptr;
    if (facts.bound_variable_name) return &*facts.bound_variable_name;
    if ((facts.op == ir::op::FreeVariable || facts.op == ir::op::IndexedValue) && !options_.keep_free_names) {
      if (const FreeNameTable* table = options_.free_name_table) {
        const auto found = table->find(member.value.as_string());
        return found == table->end() ? nullptr : &found->second;
      }
      // Numbered when reached, so the walk order fixes the numbers.
      return &free_name(member.value.as_string());
    }
    return nullptr;
  }

  static std::string numbered(std::string_view prefix, std::uint64_t number) {
    return std::string(prefix) + std::to_string(number);
  }

  const std::string& free_name(std::string_view name) {
    auto found = free_names_.find(name);
    if (found != free_names_.end()) return found->second;
    found = free_names_.emplace(name, numbered(kFreeNamePrefix, free_counter_++)).first;
    numbering_.push_back(&found->first);
    return found->second;
  }

  // What a BoundVariable's name becomes in the current scope: the innermost
  // binder's meaning, or, bound by none, its own spelling kept apart from
  // the renamed names.
  std::string bound_name(std::string_view name) const {
    auto found = bound_scope_.find(name);
    if (found == bound_scope_.end() || found->second.empty()) return ir::unrenamed_bound_name(name, kRenamedMark);
    return found->second.back();
  }

  const CanonicalOptions& options_;
  // Each bound name as written, with the meanings the binders that enclose
  // the current node give it, innermost last.
  std::pmr::map<std::string, Meanings, std::less<>> bound_scope_;
  // The variables of the open nodes that bring any into scope, innermost
  // node's last.
  std::pmr::vector<Binding> bindings_;
  // Free names as written and their new names, one table for the whole walk.
  std::pmr::map<std::string, std::string, std::less<>> free_names_;
  // The entries of free_names_ in the order they were numbered.
  std::pmr::vector<const std::string*> numbering_;
  std::uint64_t bound_counter_ = 0;
  std::uint64_t free_counter_ = 0;
  bool saw_literal_text_ = false;
};

// A number as the canonical form holds it: integral values as 64-bit
// integers (ir::integral_number), or, for exact values, every number as the
// value it is, an integral double as that integer when 64 bits hold it.
json::Number canonical_number(const json::Number& number, bool exact_values) {
  if (!exact_values) return ir::integral_number(number);
  if (number.kind() != json::NumberKind::Double) return number;
  const double value = number.as_double_exact();
  if (!std::isfinite(value) || std::trunc(value) != value) return number;
  if (value >= 0 && value < 0x1p64) return json::Number::from_unsigned(static_cast<std::uint64_t>(value));
  if (value < 0 && value >= -0x1p63) return json::Number::from_signed(static_cast<std::int64_t>(value));
  return number;
}

// Whether canonical_number writes the number alike with exact_values on and
// off: integers within 2^53 are exactly their doubles, and a double becomes
// the same integer either way, or stays itself, unless it is integral with
// a magnitude of 2^63 or more. Errs only toward "not alike".
bool reads_alike_exactly(const json::Number& number) {
  constexpr std::uint64_t kExactInDouble = std::uint64_t{1} << 53;
  switch (number.kind()) {
    case json::NumberKind::Unsigned:
      return number.as_unsigned() <= kExactInDouble;
    case json::NumberKind::Negative:
      return number.as_negative() >= -static_cast<std::int64_t>(kExactInDouble);
    case json::NumberKind::Double:
      break;
  }
  const double value = number.as_double_exact();
  return std::fabs(value) < 0x1p63 || std::trunc(value) != value;
}

// Whether the member holds the operands that its node's operation sorts.
bool holds_sorted_operands(const NodeFacts& facts, const json::Member& member) {
  return facts.sorts_operands && member.key == ir::member::args && member.value.is_array();
}

// Where one operand's text was written.
struct TextSpan {
  std::size_t begin;
  std::size_t end;
};

// Operands ordered without moving their text: filed under the place of the
// array's "[", the text from there up to `end` reads as "[" and the operands
// listed from `first` on, `count` of them, joined by commas.
struct Reordering {
  std::size_t end;
  std::size_t first;
  std::size_t count;
};
using Reorderings = std::map<std::size_t, Reordering>;

// Reads text as its reorderings make it read, a piece at a time: plain runs
// of the written text, and commas between reordered operands.
class ReorderedTextReader {
 public:
  ReorderedTextReader(const std::pmr::string& text, const Reorderings& reorderings,
                      const std::pmr::vector<TextSpan>& operands)
      : text_(text), reorderings_(reorderings), operands_(operands) {}

  void start(TextSpan span) {
    stack_.clear();
    stack_.push_back({span.begin, span.end, nullptr, 0});
    piece_ = {};
  }

  // The unread rest of the current piece; empty at the end of the text.
  std::string_view piece() {
    while (piece_.empty()) {
      if (!advance()) return {};
    }
    return piece_;
  }

  void consume(std::size_t bytes) { piece_.remove_prefix(bytes); }

 private:
  // Written text still to read, or a reordering whose next operand is due.
  struct Frame {
    std::size_t at;
    std::size_t end;
    const Reordering* reordering;
    std::size_t next_operand;
  };

  bool advance() {
    while (!stack_.empty()) {
      Frame& frame = stack_.back();
      if (frame.reordering) {
        if (frame.next_operand == frame.reordering->count) {
          stack_.pop_back();
          continue;
        }
        const TextSpan operand = operands_[frame.reordering->first + frame.next_operand];
        const bool after_another = frame.next_operand++ > 0;
        stack_.push_back({operand.begin, operand.end, nullptr, 0});
        if (after_another) {
          piece_ = ",";
          return true;
        }
        continue;
      }
      if (frame.at == frame.end) {
        stack_.pop_back();
        continue;
      }
      const auto reordered = reorderings_.lower_bound(frame.at);
      const bool inside = reordered != reorderings_.end() && reordered->first < frame.end;
      const std::size_t stop = inside ? reordered->first : frame.end;
      if (stop > frame.at) {
        piece_ = std::string_view(text_).substr(frame.at, stop - frame.at);
        frame.at = stop;
        return true;
      }
      frame.at = reordered->second.end;
      stack_.push_back({0, 0, &reordered->second, 0});
      piece_ = "[";
      return true;
    }
    return false;
  }

  const std::pmr::string& text_;
  const Reorderings& reorderings_;
  const std::pmr::vector<TextSpan>& operands_;
  std::vector<Frame> stack_;
  std::string_view piece_;
};

// Walks the value depth first and produces its canonical form: as a value,
// or as compact text written straight from the input with no value built in
// between. Walks with an explicit stack rather than by recursion, so values
// nested deeper than the call stack could hold (built in code, such as a long
// sum parsed from TeX) are canonicalized all the same.
//
// Operands are ordered by their canonical compact texts, each written once:
// an array of operands is written in walk order, each operand where it falls,
// and then its operands are ordered by their texts (and the operand values the
// same way). An array already in order, like each level of a long chain of
// nested sums, is left as it is. A short array is rewritten in its order on
// the spot; a long one is only noted as reordered, since rewriting it at every
// level of a deep nest would move the same text again and again, and the text
// of the outermost array is written out in order once, when it is complete.
// Building a value writes text only inside arrays of operands, and drops it
// once the outermost is ordered.
class CanonicalWalk {
 public:
  enum class Output { Value, Text };

  // The text and the walk's scratch, which grow with the value, take their
  // memory from `text`'s resource.
  CanonicalWalk(const CanonicalOptions& options, Output output, std::pmr::string& text)
      : scratch_memory_(scratch_block_.data(), scratch_block_.size(), text.get_allocator().resource()),
        rules_(options, &scratch_memory_),
        exact_values_(options.exact_values),
        builds_value_(output == Output::Value),
        writes_all_text_(output == Output::Text),
        out_(text),
        stack_(&scratch_memory_),
        operand_starts_(&scratch_memory_),
        reordered_operands_(&scratch_memory_),
        operands_(&scratch_memory_),
        scratch_(&scratch_memory_) {
    // Most formulas nest a few levels and write a few hundred bytes: room
    // for those up front spares growing the stack and the text step by step.
    stack_.reserve(kFramesReserved);
    if (writes_all_text_) out_.reserve(kTextReserved);
  }

  // The canonical value; with Output::Text, null, the text being written to
  // `text` instead.
  json::Value walk(const json::Value& root) {
    open(root, false);
    while (!stack_.empty()) {
      Frame& frame = stack_.back();
      bool holds_operands = false;
      if (const json::Value* child = next_child(frame, holds_operands)) {
        open(*child, holds_operands);
        continue;
      }
      close(frame);
    }
    return std::move(root_);
  }

  const CanonicalRules& rules() const { return rules_; }

  // Whether the walk met a number that canonical_number writes otherwise
  // with exact_values on.
  bool number_read_otherwise_exactly() const { return number_read_otherwise_exactly_; }

 private:
  // An array or object being walked.
  struct Frame {
    explicit Frame(const json::Value& value) : input(&value) {}

    const json::Value* input;
    std::size_t next = 0;  // the next element or member to visit
    NodeFacts facts;
    bool wrote_member = false;
    // An array of operands to order: where its operands' starts begin in
    // operand_starts_, and where its text begins.
    bool sorts_operands = false;
    std::size_t first_operand = 0;
    std::size_t text_start = 0;
    // What is built; the last member waits for its value while it is walked.
    json::Array elements;
    json::Members members;
  };

  bool writes_text() const { return writes_all_text_ || operand_arrays_ > 0; }

  // A finished value: the root, or the next element or the waiting member
  // value of the frame on top.
  void add(json::Value value) {
    if (stack_.empty()) {
      root_ = std::move(value);
    } else if (stack_.back().input->is_array()) {
      stack_.back().elements.push_back(std::move(value));
    } else {
      stack_.back().members.back().value = std::move(value);
    }
  }

  // Canonicalizes a scalar, or enters an array or object by pushing its
  // frame.
  void open(const json::Value& value, bool holds_operands) {
    switch (value.kind()) {
      // Frames are made in place: one holds strings and vectors.
      case json::Kind::Array: {
        Frame& frame = stack_.emplace_back(value);
        if (holds_operands) {
          frame.sorts_operands = true;
          frame.first_operand = operand_starts_.size();
          frame.text_start = out_.size();
          ++operand_arrays_;
        }
        if (writes_text()) out_ += '[';
        if (builds_value_) frame.elements.reserve(value.as_array().size());
        return;
      }
      case json::Kind::Object: {
        Frame& frame = stack_.emplace_back(value);
        rules_.enter(value.as_object(), frame.facts);
        if (writes_text()) out_ += '{';
        if (builds_value_) frame.members.reserve(value.as_object().size());
        return;
      }
      case json::Kind::Number: {
        if (!reads_alike_exactly(value.as_number())) number_read_otherwise_exactly_ = true;
        json::Value number(canonical_number(value.as_number(), exact_values_));
        if (writes_text()) json::write_compact(out_, number);
        if (builds_value_) add(std::move(number));
        return;
      }
      default:
        if (writes_text()) json::write_compact(out_, value);
        if (builds_value_) add(value);
        return;
    }
  }

  // The next element or member value to walk, or nullptr when the frame is
  // complete; `holds_operands` tells whether it is an array of operands to
  // order.
  const json::Value* next_child(Frame& frame, bool& holds_operands) {
    if (const json::Array* array = frame.input->if_array()) {
      if (frame.next == array->size()) return nullptr;
      if (writes_text()) {
        if (frame.next > 0) out_ += ',';
        if (frame.sorts_operands) operand_starts_.push_back(out_.size());
      }
      return &(*array)[frame.next++];
    }
    while (true) {
      KeptMember kept = rules_.next_member(frame.input->as_object(), frame.next, frame.facts);
      if (!kept.member) return nullptr;
      if (writes_text()) {
        if (frame.wrote_member) out_ += ',';
        frame.wrote_member = true;
        json::write_string(out_, kept.member->key);
        out_ += ':';
        if (kept.renamed) json::write_string(out_, *kept.renamed);
      }
      if (builds_value_) {
        frame.members.push_back({kept.member->key, kept.renamed ? json::Value(*kept.renamed) : json::Value()});
      }
      if (!kept.renamed) {
        holds_operands = holds_sorted_operands(frame.facts, *kept.member);
        return &kept.member->value;
      }
    }
  }

  // Finishes the frame on top, pops it and hands its value to the one below.
  void close(Frame& frame) {
    if (frame.input->is_array()) {
      if (frame.sorts_operands) order_operands(frame);
      if (writes_text()) out_ += ']';
      if (frame.sorts_operands && --operand_arrays_ == 0) finish_operand_text(frame.text_start);
      json::Array elements = std::move(frame.elements);
      stack_.pop_back();
      if (builds_value_) add(json::Value(std::move(elements)));
      return;
    }
    rules_.leave(frame.facts);
    if (writes_text()) out_ += '}';
    // Members were visited in ascending key order, so they stay sorted.
    json::Members members = std::move(frame.members);
    stack_.pop_back();
    if (builds_value_) add(json::Value(json::Object::from_unsorted(std::move(members))));
  }

  // Orders the operands written since operand_starts_[frame.first_operand]
  // by their texts, byte by byte (unsigned), a text that is a proper prefix
  // of another first; stable, so operands with equal texts keep their order.
  void order_operands(Frame& frame) {
    const std::size_t first = frame.first_operand;
    if (first == operand_starts_.size()) return;
    const std::size_t begin = operand_starts_[first];
    const std::size_t end = out_.size();
    operands_.clear();
    for (std::size_t i = first; i < operand_starts_.size(); ++i) {
      // Each operand but the last ends at the comma before the next one.
      const std::size_t operand_end = i + 1 < operand_starts_.size() ? operand_starts_[i + 1] - 1 : end;
      operands_.push_back({{operand_starts_[i], operand_end}, i - first});
    }
    operand_starts_.resize(first);
    // With nothing reordered yet, every text reads as it was written.
    const bool reordered = reorderings_.empty()
                               ? sort_operands([this](const Operand& a, const Operand& b) {
                                   return written(a.text) < written(b.text);
                                 })
                               : sort_operands([this](const Operand& a, const Operand& b) {
                                   return compare_texts(a.text, b.text) < 0;
                                 });
    if (!reordered) return;
    if (end - begin <= kRewrittenOnTheSpot) {
      // Arrays inside this one are shorter still, so all were rewritten on
      // the spot: the written text reads as it stands.
      scratch_.assign(out_, begin, end - begin);
      auto at = out_.begin() + static_cast<std::ptrdiff_t>(begin);
      for (const Operand& operand : operands_) {
        if (&operand != &operands_.front()) *at++ = ',';
        const auto from = scratch_.begin() + static_cast<std::ptrdiff_t>(operand.text.begin - begin);
        at = std::copy(from, from + static_cast<std::ptrdiff_t>(operand.text.end - operand.text.begin), at);
      }
    } else {
      reorderings_.emplace(begin - 1, Reordering{end, reordered_operands_.size(), operands_.size()});
      for (const Operand& operand : operands_) reordered_operands_.push_back(operand.text);
    }
    if (builds_value_) {
      json::Array ordered;
      ordered.reserve(frame.elements.size());
      for (const Operand& operand : operands_) ordered.push_back(std::move(frame.elements[operand.index]));
      frame.elements = std::move(ordered);
    }
  }

  // Sorts operands_ stably by `before`; false when they were in order.
  template <class Before>
  bool sort_operands(Before before) {
    if (std::is_sorted(operands_.begin(), operands_.end(), before)) return false;
    if (operands_.size() < kFewOperands) {
      // Insertion after the last equal text keeps the order stable, and
      // unlike std::stable_sort it takes no buffer.
      for (auto next = operands_.begin(); next != operands_.end(); ++next) {
        std::rotate(std::upper_bound(operands_.begin(), next, *next, before), next, next + 1);
      }
    } else {
      std::stable_sort(operands_.begin(), operands_.end(), before);
    }
    return true;
  }

  // Compares two operands' texts as their reorderings make them read.
  int compare_texts(TextSpan a, TextSpan b) {
    if (!reordered_within(a) && !reordered_within(b)) return written(a).compare(written(b));
    left_.start(a);
    right_.start(b);
    while (true) {
      const std::string_view l = left_.piece();
      const std::string_view r = right_.piece();
      if (l.empty() || r.empty()) return l.empty() ? (r.empty() ? 0 : -1) : 1;
      const std::size_t common = std::min(l.size(), r.size());
      if (const int order = l.substr(0, common).compare(r.substr(0, common)); order != 0) return order;
      left_.consume(common);
      right_.consume(common);
    }
  }

  bool reordered_within(TextSpan span) const {
    if (reorderings_.empty()) return false;
    const auto reordered = reorderings_.lower_bound(span.begin);
    return reordered != reorderings_.end() && reordered->first < span.end;
  }

  std::string_view written(TextSpan span) const {
    return std::string_view(out_.data() + span.begin, span.end - span.begin);
  }

  // The outermost array of operands, which began at `start`, is complete:
  // its text is dropped when a value is built, and otherwise rewritten as its
  // reorderings make it read.
  void finish_operand_text(std::size_t start) {
    if (!writes_all_text_) {
      out_.resize(start);
    } else if (!reorderings_.empty()) {
      left_.start({start, out_.size()});
      scratch_.clear();
      for (std::string_view piece = left_.piece(); !piece.empty(); piece = left_.piece()) {
        scratch_.append(piece);
        left_.consume(piece.size());
      }
      std::copy(scratch_.begin(), scratch_.end(), out_.begin() + static_cast<std::ptrdiff_t>(start));
    }
    reorderings_.clear();
    reordered_operands_.clear();
  }

  static constexpr std::size_t kFramesReserved = 8;
  static constexpr std::size_t kTextReserved = 256;
  // Below this many operands an insertion sort does.
  static constexpr std::size_t kFewOperands = 8;
  // Arrays of operands up to this long are rewritten in order on the spot; a
  // text inside nested arrays is moved at most once for each of those that
  // are this short.
  static constexpr std::size_t kRewrittenOnTheSpot = 1024;

  // The walk's own scratch, first from a block of its own and beyond it from
  // the text's resource. Nothing is given back before the walk ends; what
  // grows, grows geometrically, so that holds at most twice what is in use.
  static constexpr std::size_t kScratchBlockBytes = 4096;
  std::array<std::byte, kScratchBlockBytes> scratch_block_;
  std::pmr::monotonic_buffer_resource scratch_memory_;
  CanonicalRules rules_;
  const bool exact_values_;
  bool number_read_otherwise_exactly_ = false;
  const bool builds_value_;
  const bool writes_all_text_;
  std::pmr::string& out_;
  std::pmr::vector<Frame> stack_;
  json::Value root_;
  // Arrays of operands being walked, and where each of their operands starts
  // in out_, the innermost array's last.
  std::size_t operand_arrays_ = 0;
  std::pmr::vector<std::size_t> operand_starts_;
  // Long arrays of operands reordered inside the outermost one, and their
  // operands in order.
  Reorderings reorderings_;
  std::pmr::vector<TextSpan> reordered_operands_;
  ReorderedTextReader left_{out_, reorderings_, reordered_operands_};
  ReorderedTextReader right_{out_, reorderings_, reordered_operands_};
  // Kept between orderings so that small ones allocate nothing.
  struct Operand {
    TextSpan text;
    std::size_t index;  // among the array's elements
  };
  std::pmr::vector<Operand> operands_;
  std::pmr::string scratch_;
};

}  // namespace

json::Value canonicalize(const json::Value& value, const CanonicalOptions& options) {
  // A scalar needs no walk: of scalars, only numbers change.
  if (const json::Number* number = value.if_number()) return json::Value(canonical_number(*number, options.exact_values));
  if (!value.is_array() && !value.is_object()) return value;
  std::pmr::string operand_texts(memory::call_resource());
  return CanonicalWalk(options, CanonicalWalk::Output::Value, operand_texts).walk(value);
}

std::pmr::string canonical_text_in_call(const json::Value& value, const CanonicalOptions& options) {
  std::pmr::string text(memory::call_resource());
  CanonicalWalk(options, CanonicalWalk::Output::Text, text).walk(value);
  return text;
}

std::string canonical_compact_text(const json::Value& value, const CanonicalOptions& options) {
  return std::string(canonical_text_in_call(value, options));
}

std::pmr::string canonical_compact_text(const json::Value& value, CanonicalTextFacts& facts) {
  std::pmr::string text(memory::call_resource());
  const CanonicalOptions options;  // the rules keep a reference to it
  CanonicalWalk walk(options, CanonicalWalk::Output::Text, text);
  walk.walk(value);
  facts.free_names_in_walk_order = walk.rules().free_names_in_walk_order();
  facts.exact_values_may_differ = walk.number_read_otherwise_exactly() || walk.rules().saw_literal_text();
  return text;
}

std::string semantic_hash(const json::Value& value, const CanonicalOptions& options) {
  return digest::sha256_hex(canonical_text_in_call(value, options));
}

bool semantic_equal(const json::Value& a, const json::Value& b) {
  return canonicalize(a) == canonicalize(b);
}

bool semantic_equal_keeping_free_names(const json::Value& a, const json::Value& b) {
  CanonicalOptions options;
  options.keep_free_names = true;
  return canonicalize(a, options) == canonicalize(b, options);
}

}  // namespace quorlin::canonical
