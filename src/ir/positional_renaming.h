// Positional renaming of bound variables by scope, the binder renaming of the
// legacy exact normalizations (LEGACY_EXPRESSION's NORMALIZE_EXACT and
// COMPARE_EXACT, LEGACY_TRANSFORMATIONS' "alpha_rename"). Each of them walks
// a tree of its own shape, so this is the scope half of the walk: the caller
// enters every object on the way down, closes it once its members are
// rebuilt, and has the rebuilt members renamed.
//
// The rules:
//   - A renamed binder is a "Map", "Scan", "FoldLeft", "FiniteSum" or
//     "TransformReduce" with a text "bound_index"; it is named "_i{d}", d the
//     number of renamed binders enclosing it, and its members lie at d + 1.
//   - Any other node binds without renaming: its text "bound_index", and, on
//     "Integral", "DefiniteIntegral", "Limit", "Derivative" and "Lambda", its
//     text "variable" and "bound_variable".
//   - A node's bindings are in force in the members walked while they are
//     open; a "BoundVariable" takes the name of the nearest enclosing binding
//     of its name. A caller that reads some members in the scope around the
//     node (a binder's bounds, say) closes its bindings around them.
//   - A name that keeps its spelling (a kept binding's own member and the
//     references to it, and a reference nothing binds) is written with one
//     more leading "_" when it begins with one, as ir::unrenamed_bound_name
//     does. One to one, and never "_i{d}": a kept name can meet neither a
//     renamed variable nor another kept name. Names not beginning with "_"
//     are left alone.
// Renaming a renamed form again escapes its kept names again, so a form with
// a kept name beginning with "_" is not a fixed point of the renaming.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"

namespace quorlin::ir {

class PositionalRenaming {
 public:
  // What one node binds, read on entry. Its texts point into the walked
  // tree, which must outlive the walk.
  class Entered {
   public:
    // The "bound_index" a renamed binder had, or none.
    const json::String* renamed_from() const { return renamed_from_; }
    // The binder's new name, "_i{depth}"; empty for any other node.
    const std::string& new_name() const { return new_name_; }
    // The binder depth of the node's members.
    std::uint64_t member_depth() const { return renamed_from_ ? depth_ + 1 : depth_; }

   private:
    friend class PositionalRenaming;
    const json::String* renamed_from_ = nullptr;
    std::string new_name_;
    std::uint64_t depth_ = 0;
    std::array<std::string_view, 3> names_{};  // the names bound, in binding order
    std::uint8_t name_count_ = 0;
    bool keeps_bound_index_ = false;
    bool keeps_variable_members_ = false;
    bool is_reference_ = false;
  };

  // Reads what `node` binds at binder depth `depth` and opens its bindings.
  Entered enter(const json::Object& node, std::uint64_t depth);
  // Closes the node's bindings: for its own rebuilt members, and for a
  // member that lies outside its scope, walked between close and reopen.
  void close(const Entered& entered);
  void reopen(const Entered& entered);

  // Renames, in a closed node's rebuilt members, a renamed binder's
  // "bound_index", the members of a kept binding and a reference's "name".
  // Members keep their places; each is a text before and after.
  void rename(json::Members& members, const Entered& entered) const;

 private:
  // A binding of a name: the depth of the renamed binder that made it, or
  // none for a binding that keeps the name. Innermost last.
  using Bindings = std::vector<std::optional<std::uint64_t>>;

  void bind(std::string_view name, std::optional<std::uint64_t> depth);
  // The name a reference spelled `name` takes under the open bindings.
  std::string reference_name(std::string_view name) const;

  std::map<std::string_view, Bindings, std::less<>> scopes_;
};

}  // namespace quorlin::ir
