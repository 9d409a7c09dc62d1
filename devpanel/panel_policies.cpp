// The program's policies: the system clock, random codes and ids, the demo store.
#include "panel_policies.h"

#include <ctime>

#include "dev_panel.h"
#include "panel_crypto.h"
#include "panel_seed.h"

namespace veldra::devpanel {

int64_t systemClock() { return int64_t(std::time(nullptr)); }

std::string randomEmailCode() { return randomDigits(6); }

IdSource randomIds() {
  IdSource ids;
  ids.tradeNo = [](int64_t now, int) {
    char stamp[16];
    const std::time_t t = std::time_t(now);
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", std::gmtime(&t));
    return stamp + randomDigits(6);
  };
  ids.inviteCode = [](std::size_t) { return randomHex(4); };
  ids.session = [](const Account&) { return "Bearer " + randomHex(20); };
  return ids;
}

void seedDemoStore(PanelStore& store, const DevPanelOptions& options) {
  seedDemo(store, options.demoPassword, options.passwordIterations, options.resetDemoPassword);
}

}  // namespace veldra::devpanel
