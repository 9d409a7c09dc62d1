/*
 * Checks that a broken contract throws the chosen exception type with its exact text, and that a
 * kept one never builds that text.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "contract/contract.h"

namespace contract {
namespace {

template <typename Broken, typename Check>
void expectBroken(Check check, const std::string& what) {
  try {
    check();
    ADD_FAILURE() << "no exception for " << what;
  } catch (const Broken& e) {
    // Catching by reference also accepts derived types, so expecting std::logic_error would let a
    // std::invalid_argument with the same text pass.
    EXPECT_EQ(std::string(e.what()), what);
  } catch (...) {
    ADD_FAILURE() << "another exception type for " << what;
  }
}

TEST(Contract, ABrokenCheckThrowsItsExceptionWithItsText) {
  expectBroken<std::logic_error>([] { expects(false, "no value yet"); }, "no value yet");
  expectBroken<std::invalid_argument>([] { expects<std::invalid_argument>(1 < 0, std::string("at least one slot")); },
                                      "at least one slot");
  expectBroken<std::out_of_range>([] { expects<std::out_of_range>(false, "index out of range"); }, "index out of range");
  expectBroken<std::logic_error>([] { violated("cannot be fetched here"); }, "cannot be fetched here");
}

TEST(Contract, AHeldCheckDoesNotBuildItsText) {
  int built = 0;
  // Being callable, this is run by expects only on failure; the counter in the text shows that the
  // failing call was the first to build it.
  const auto describe = [&] {
    ++built;
    return "cycle at " + std::to_string(built);
  };
  EXPECT_NO_THROW(expects(true, describe));
  EXPECT_EQ(built, 0);
  expectBroken<std::logic_error>([&] { expects(false, describe); }, "cycle at 1");
  EXPECT_EQ(built, 1);
}

}  // namespace
}  // namespace contract
