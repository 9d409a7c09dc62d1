// The launch's arguments and the maintenance switch.

#include <gtest/gtest.h>

#include "runner/launch_args.h"

using namespace veldra::runner;

TEST(LaunchArgs, ArgumentsKeepTheirPlacesAndInvalidTextBecomesEmpty) {
  const char* argv[] = {"VELDRA", "veldra://install-config?url=https%3A%2F%2Fa.example", "\xC3\xA9t\xC3\xA9",
                        "bad\xFFtext", "\xED\xA0\x80", "\xF0\x9F\x98\x80", nullptr};
  const auto args = argumentsFromArgv(6, argv);
  ASSERT_EQ(args.size(), 5u);
  EXPECT_EQ(args[0], "veldra://install-config?url=https%3A%2F%2Fa.example");
  EXPECT_EQ(args[1], "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(args[2], "");  // not UTF-8
  EXPECT_EQ(args[3], "");  // an encoded surrogate
  EXPECT_EQ(args[4], "\xF0\x9F\x98\x80");
  const char* none[] = {"VELDRA", nullptr};
  EXPECT_TRUE(argumentsFromArgv(1, none).empty());
}

TEST(LaunchArgs, OnlyTheExactSwitchClearsTheStaleProxy) {
  struct Row {
    std::vector<std::string> args;
    bool clears;
  };
  const Row rows[] = {
      {{"--clear-stale-proxy"}, true},
      {{"--minimized", "--clear-stale-proxy", "x"}, true},
      {{"--Clear-Stale-Proxy"}, false},
      {{"--clear-stale-proxy=1"}, false},
      {{}, false},
  };
  for (const Row& row : rows) EXPECT_EQ(asksToClearStaleProxy(row.args), row.clears);
}
