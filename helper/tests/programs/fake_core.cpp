// A stand-in core for the helper's tests. Its only argument is the pipe address; the first
// of its 32 hexadecimal digits picks what it does.

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  const std::string address = argc > 1 ? argv[1] : "";
  const char mode = address.size() >= 32 ? address[address.size() - 32] : '0';
  switch (mode) {
    case '1':  // exits by itself with code 3
      std::fputs("fake core failing\n", stderr);
      return 3;
    case '2':  // line endings: a, b, empty, c
      std::fputs("a\r\nb\n\nc", stderr);
      std::fflush(stderr);
      usleep(100 * 1000);
      return 0;
    case '3':  // a line that is not UTF-8 ends the capture
      std::fputs("good line\n\xff\xfe bad\nlater line\n", stderr);
      std::fflush(stderr);
      usleep(100 * 1000);
      return 0;
    case '4':  // more lines than the log keeps
      for (int i = 1; i <= 150; ++i) std::fprintf(stderr, "line %d\n", i);
      std::fflush(stderr);
      sleep(30);
      return 0;
    case '5':  // a crash-like end
      std::fputs("fake core crashing\n", stderr);
      std::fflush(stderr);
      kill(getpid(), SIGKILL);
      return 0;
    default: {  // runs, with two children of its own
      char cwd[4096] = "";
      if (!getcwd(cwd, sizeof cwd)) cwd[0] = 0;
      std::fprintf(stderr, "fake core for %s\n", address.c_str());
      std::fprintf(stderr, "cwd %s\n", cwd);
      for (int i = 0; i < 2; ++i) {
        const pid_t child = fork();
        if (child == 0) {
          sleep(60);
          _exit(0);
        }
        std::fprintf(stderr, "child %d\n", static_cast<int>(child));
      }
      std::fflush(stderr);
      sleep(60);
      return 0;
    }
  }
}
