// Rendering IR values as one line of TeX, for people to read.
//
// Formulas of different values are shown apart, and what the TeX reader
// reads of a rendering reads back as the formula rendered (a binder's index
// may take another name). The operations the TeX reader reads (Add, Subtract,
// Multiply, Divide and Power of two operands, Negate of one, Constant,
// FreeVariable and calls) are written as the reader reads them back and as
// the typeset page shows them: parentheses, never braces alone, group where
// precedence needs it ((a+b)·c, a-(b-c), -(a+b), (x^{2})^{3}), every exponent
// longer than one character is braced (x^{10}), products are written with the
// middle dot, a variable name other than one letter is written in
// \mathrm{...} with its characters escaped, so "pi", "x-y" and "2" read back
// as those names, and a call is \sin(x), \sqrt{x} or \operatorname{f}(x, y).
// Exp, Sqrt, Log, ... of one operand are written as the call of the same
// function, and the binders in the reader's notation (\sum_{i=a}^{b-1},
// \prod, \int_{a}^{b} f\,dt, \frac{d}{dx} f, \lim_{y\to a} f with a one-sided
// limit's side as a^{+} or a^{-}, \infty with its sign); a sum's domain that
// holds more than a lower and an exclusive upper bound lists its members under
// the symbol, a missing member is "?" (a missing list of operands too, apart
// from an empty one), a binder shows its index only when "bound_index" is a
// name, and a binder's variable is primed (i')
// where a free variable of its name stands in its scope. Every other
// operation, and these in another shape (another operand count, members they
// do not show), is written by name with everything it carries, in brackets
// the reader refuses: \operatorname{Op}\left[a, b, \mathrm{name}=value\right],
// its operands in order, then its other members in name order (where the
// node came from and how it was written left out).
//
// Rendering never fails: a missing member is shown by a fixed placeholder, a
// node carrying a member its notation does not show (or of a kind it cannot
// show there) is written by name, and a value without a usable "op" as
// \operatorname{unresolved}.
// Not every rendering is valid TeX.
#pragma once

#include <string>
#include <string_view>

#include "json/value.h"

namespace quorlin::render {

// The TeX text of a value (normally an IR node). A variable name that cannot
// read back (empty, or holding a control character) is still written, in
// \mathrm{...} with its characters escaped and each control character shown
// by its code, which the TeX reader refuses.
std::string to_tex(const json::Value& value);

// As to_tex, but a variable name that cannot read back is refused with
// InvalidSemanticDocument "UNRENDERABLE_NAME: ..." instead of being written.
std::string to_checked_tex(const json::Value& value);

// The TeX of a value for documents typeset from untrusted IR: as to_tex, but
// every text taken from the value besides variable names and constant
// strings, which to_tex escapes already (indexed and bound names, call and
// operation names, JSON written inside the formula), is escaped. An empty
// text is written as {}. No text of the value can become a TeX command or a
// ^^ character code. Values whose texts hold no TeX special character render
// exactly as with to_tex.
std::string to_escaped_tex(const json::Value& value);

// TeX's escaping of free text: \ & % $ # _ { } ^ ~ become \textbackslash{}
// \& \% \$ \# \_ \{ \} \textasciicircum{} \textasciitilde{}, the brackets
// [ ] become {[} {]} (so no \item or \\ takes them as its option), and each
// control character (U+0000 to U+001F, U+007F) is shown as \textbackslash{}
// followed by u00 and its two lowercase hexadecimal digits; every other
// character, non-ASCII included, is copied.
std::string escaped(std::string_view text);

// When `node` is an object with a member `key` (whatever its value, null
// included), the TeX of that member; otherwise `fallback`.
std::string field_tex(const json::Value& node, std::string_view key, std::string_view fallback);

}  // namespace quorlin::render
