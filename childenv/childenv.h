#pragma once
// The environment of the programs this one starts, below both the program and its UI kit (it
// includes nothing of either). The program sets a few variables for itself alone, once, first
// thing in main: writing the environment while other threads run races their every getenv.
// The programs it starts get its environment without them (a browser built on the same web
// engine must not run the program's own child program): every start passes `Environment`, or
// childenv_qt.h's `processEnvironment()`, instead of inheriting the process's.

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#ifndef _WIN32
extern char** environ;
#endif

namespace childenv {

// The names `setOwn` set. Written only before any thread starts, read-only after.
inline std::vector<std::string>& ownNames() {
  static std::vector<std::string> names;
  return names;
}

// Sets `name` for this process and the libraries it loads, not for the programs it starts.
// Only before any thread starts.
inline void setOwn(const std::string& name, const std::string& value) {
#ifdef _WIN32
  ::_putenv_s(name.c_str(), value.c_str());
#else
  ::setenv(name.c_str(), value.c_str(), 1);
#endif
  for (const std::string& own : ownNames()) {
    if (own == name) return;
  }
  ownNames().push_back(name);
}

// Whether `entry` ("NAME=value") is a variable the program set for itself.
inline bool isOwn(std::string_view entry) {
  const std::string_view name = entry.substr(0, entry.find('='));
  for (const std::string& own : ownNames()) {
    if (name == own) return true;
  }
  return false;
}

#ifndef _WIN32
// An environment block for posix_spawn or exec: `from` (the process's) without the program's
// own variables.
class Environment {
 public:
  explicit Environment(char** from = environ) {
    for (char** p = from; p && *p; ++p) {
      if (!isOwn(*p)) entries_.emplace_back(*p);
    }
    for (std::string& e : entries_) pointers_.push_back(e.data());
    pointers_.push_back(nullptr);
  }
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

  char** envp() { return pointers_.data(); }
  const std::vector<std::string>& entries() const { return entries_; }

 private:
  std::vector<std::string> entries_;
  std::vector<char*> pointers_;
};
#endif

}  // namespace childenv
