#pragma once
// The start-up guard for the current profile. It is switched off on this platform and
// always answers the neutral decision, so no start-up is held back by it.

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

#include "base/enum_table.h"

namespace veldra {

enum class BootRecovery { none, launchInterrupted, crashDetected };

template <>
struct EnumNames<BootRecovery> {
  static constexpr std::array<std::pair<BootRecovery, std::string_view>, 3> table{{
      {BootRecovery::none, "none"},
      {BootRecovery::launchInterrupted, "launchInterrupted"},
      {BootRecovery::crashDetected, "crashDetected"},
  }};
};

struct BootDecision {
  BootRecovery recovery = BootRecovery::none;
  int failures = 0;
  std::optional<qint64> profile;  // the profile concerned
  bool confirmed = false;
  std::optional<int> exit;
  bool operator==(const BootDecision&) const = default;

  QString toString() const;
};

class BootGuard {
 public:
  static BootGuard& instance();
  bool enabled() const { return enabled_; }
  QCoro::Task<BootDecision> evaluate(std::optional<qint64> profileId);

 private:
  bool enabled_ = false;
};

}  // namespace veldra
