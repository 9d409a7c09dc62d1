#include "system/boot_guard.h"

namespace veldra {

QString BootDecision::toString() const {
  return QString("BootDecision(%1, failures: %2, profile: %3, confirmed: %4, exit: %5)")
      .arg(wireNameQ(recovery))
      .arg(failures)
      .arg(profile ? QString::number(*profile) : QString("null"))
      .arg(confirmed ? "true" : "false")
      .arg(exit ? QString::number(*exit) : QString("-"));
}

BootGuard& BootGuard::instance() {
  static BootGuard guard;
  return guard;
}

QCoro::Task<BootDecision> BootGuard::evaluate(std::optional<qint64>) { co_return BootDecision{}; }

}  // namespace veldra
