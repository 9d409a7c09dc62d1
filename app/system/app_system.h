#pragma once
// The application-level system facade: the OS version for start-up, the exit and back
// hooks, and the helper authorisation TUN asks for.

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "enum/authorize_code.h"

namespace veldra {

class HelperAuthorization;

class System {
 public:
  static System& instance();

  // Windows' major version; 0 when it cannot be read (out of range). Other failures propagate.
  QCoro::Task<int> init();
  // Both complete at once on the desktop; callers end or hide themselves.
  QCoro::Task<void> exit();

  // Installed once by the layer that owns the helper client.
  void setAuthorization(std::shared_ptr<HelperAuthorization> authorization);
  // `error` when no authorisation is installed.
  QCoro::Task<AuthorizeCode> authorizeCore(std::function<QCoro::Task<bool>()> confirm);

 private:
  std::shared_ptr<HelperAuthorization> authorization_;
};

}  // namespace veldra
