#pragma once
// Named contract checks, below both the program and its UI kit. A broken one is a fault in the
// caller, not in its input: input that users or peers supply is checked where it is read and
// reported with errors of its own. Each check throws the standard exception its callers rely on
// (std::logic_error unless one is named) with the text given.

#include <concepts>
#include <stdexcept>
#include <utility>

namespace contract {

// Throws Broken(what) unless `holds`. `what` is a text, or a function that makes the text only
// when the check fails (for texts that cost something to build).
template <typename Broken = std::logic_error, typename What>
constexpr void expects(bool holds, What&& what) {
  if (holds) [[likely]] return;
  if constexpr (std::invocable<What>) {
    throw Broken(std::forward<What>(what)());
  } else {
    throw Broken(std::forward<What>(what));
  }
}

// A call or a path the contract rules out altogether.
template <typename Broken = std::logic_error, typename What>
[[noreturn]] void violated(What&& what) {
  throw Broken(std::forward<What>(what));
}

}  // namespace contract
