// A stand-in core for the Windows check: two lines on standard error, then it waits.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  std::fprintf(stderr, "fake core for %s\n", argc > 1 ? argv[1] : "");
  std::fprintf(stderr, "second line\n");
  std::fflush(stderr);
  Sleep(30000);
  return 0;
}
