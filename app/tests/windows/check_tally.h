#pragma once
// What the Windows check programs run under Wine share: one line per check, "ok" or "FAIL",
// and the tally at the end ("N passed, N failed"), whose failures decide the exit code.

#include <cstdio>
#include <string>

namespace veldra::wine_check {

inline int passed = 0;
inline int failed = 0;

inline void check(bool ok, const std::string& what) {
  (ok ? passed : failed)++;
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
  std::fflush(stdout);
}

// Prints the tally; the program's exit code.
inline int tally() {
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}

}  // namespace veldra::wine_check
