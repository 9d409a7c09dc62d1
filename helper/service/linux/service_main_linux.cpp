#include <signal.h>

#include <memory>

#include "helper_error.h"
#include "platform.h"
#include "service/hub/managed_core.h"
#include "service/server.h"
#include "service/service_entry.h"

namespace veldra::helper {

int runHelperService(const std::string& ownerSid, const HelperServiceConfig& config) {
  // The stop request is read by sigwait on this thread; every thread created from here on
  // inherits the blocked mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  auto log = std::make_shared<LogRing>();
  ManagedCoreHub hub(CoreHubConfig{config.expectedCoreSha256, [] { return currentExecutablePath(); }}, log);
  auto publisher = makePortPublisher(config.runtimePortFile);
  NoServiceStatus status;
  ServerOptions options;
  options.ownerSid = ownerSid;
  HelperServer server(options, hub, *publisher, status);
  try {
    server.start();
  } catch (const HelperError&) {
    return 1;  // nothing is written outside the helper's log
  }
  int received = 0;
  while (sigwait(&stopSignals, &received) != 0) {
  }
  server.shutdown();
  return 0;
}

}  // namespace veldra::helper
