#include "system/app_system.h"

#include <stdexcept>

#include "base/async.h"
#include "system/helper_authorization.h"
#include "system/os_version_platform.h"

namespace veldra {

System& System::instance() {
  static System system;
  return system;
}

QCoro::Task<int> System::init() {
  try {
    co_return co_await runInWorker([] { return platform::windowsMajorVersion(); });
  } catch (const std::out_of_range&) {
    co_return 0;
  }
}

QCoro::Task<void> System::exit() { co_return; }

void System::setAuthorization(std::shared_ptr<HelperAuthorization> authorization) {
  authorization_ = std::move(authorization);
}

QCoro::Task<AuthorizeCode> System::authorizeCore(std::function<QCoro::Task<bool>()> confirm) {
  auto authorization = authorization_;  // kept for the whole call
  if (!authorization) co_return AuthorizeCode::error;
  co_return co_await authorization->authorizeCore(std::move(confirm));
}

}  // namespace veldra
