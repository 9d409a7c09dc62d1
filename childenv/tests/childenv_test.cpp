/*
 * Checks that variables set with setOwn are visible to this process but absent from the
 * environment built for children. The single test looks at the name matching, then at the built
 * block, and last at what a really started child prints.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "childenv/childenv.h"

namespace childenv {
namespace {

bool has(const std::vector<std::string>& entries, const std::string& entry) {
  return std::find(entries.begin(), entries.end(), entry) != entries.end();
}

// What /usr/bin/env prints when started with `env`.
std::vector<std::string> childSees(Environment& env) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  ::posix_spawn_file_actions_addclose(&actions, fds[0]);
  char program[] = "/usr/bin/env";
  char* argv[] = {program, nullptr};
  pid_t pid = 0;
  EXPECT_EQ(::posix_spawn(&pid, program, &actions, nullptr, argv, env.envp()), 0);
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  std::string out;
  char buf[4096];
  // The read ends only when no write end of the pipe is open, which is why the parent closes its
  // own copy first; otherwise this loop would never finish.
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::vector<std::string> lines;
  // Takes only lines ended by a line break, so a value containing one would appear as two lines.
  for (std::size_t from = 0, nl; (nl = out.find('\n', from)) != std::string::npos; from = nl + 1)
    lines.push_back(out.substr(from, nl - from));
  return lines;
}

// Names once set stay for the whole test program (no thread runs here): one test.
TEST(ChildEnvironment, TheProgramsOwnVariablesStayWithIt) {
  ::setenv("CHILDENV_USERS", "kept=with=equals", 1);
  ::setenv("CHILDENV_OWN_LONGER", "a longer name is another variable", 1);
  setOwn("CHILDENV_OWN", "/opt/program/child");
  setOwn("CHILDENV_OWN", "/opt/program/child");  // once is enough
  EXPECT_STREQ(std::getenv("CHILDENV_OWN"), "/opt/program/child");
  EXPECT_EQ(ownNames(), std::vector<std::string>{"CHILDENV_OWN"});

  // The name is what stands before the first equals sign, or the whole entry if there is none, and
  // it must match completely: neither a longer nor a shorter name counts.
  struct Case {
    const char* entry;
    bool own;
  } cases[] = {
      {"CHILDENV_OWN=/opt/program/child", true},
      {"CHILDENV_OWN=", true},
      {"CHILDENV_OWN", true},
      {"CHILDENV_OWN_LONGER=x", false},
      {"CHILDENV_OW=x", false},
      {"X=CHILDENV_OWN", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isOwn(c.entry), c.own) << c.entry;

  Environment env;
  EXPECT_FALSE(has(env.entries(), "CHILDENV_OWN=/opt/program/child"));
  EXPECT_TRUE(has(env.entries(), "CHILDENV_USERS=kept=with=equals"));
  // The block has one pointer more than there are entries: the null that ends it for posix_spawn.
  EXPECT_EQ(env.envp()[env.entries().size()], nullptr);
  const std::vector<std::string> seen = childSees(env);
  // The equals sign in the prefix keeps CHILDENV_OWN_LONGER from matching.
  EXPECT_FALSE(std::any_of(seen.begin(), seen.end(), [](const std::string& l) { return l.rfind("CHILDENV_OWN=", 0) == 0; }));
  EXPECT_TRUE(has(seen, "CHILDENV_USERS=kept=with=equals"));
  EXPECT_TRUE(has(seen, "CHILDENV_OWN_LONGER=a longer name is another variable"));
}

}  // namespace
}  // namespace childenv
