#include "kelvo_api/script_host/script_limit.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

namespace kelvo {
namespace {

int g_exhaustedStatus = 0;

void onFault(int signal, siginfo_t* info, void*) {
  if (reinterpret_cast<std::size_t>(info->si_addr) == kEngineOutOfMemoryAddress) _exit(g_exhaustedStatus);
  // Any other fault keeps its default outcome: it happens again on return, unhandled.
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigaction(signal, &plain, nullptr);
}

}  // namespace

bool limitOwnMemory(std::size_t bytes, int exhaustedStatus) {
  g_exhaustedStatus = exhaustedStatus;
  // The handler runs on a stack of its own: the fault may come with the stack in trouble too.
  static char altStack[64 * 1024];
  stack_t stack{};
  stack.ss_sp = altStack;
  stack.ss_size = sizeof altStack;
  struct sigaction action {};
  action.sa_sigaction = onFault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  if (sigaltstack(&stack, nullptr) != 0 || sigaction(SIGSEGV, &action, nullptr) != 0) return false;
  // The address space rather than the data segment: the engine maps its heap itself.
  rlimit limit{};
  limit.rlim_cur = bytes;
  limit.rlim_max = bytes;
  return setrlimit(RLIMIT_AS, &limit) == 0;
}

}  // namespace kelvo
