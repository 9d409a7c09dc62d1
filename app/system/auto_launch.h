#pragma once
// Starting the program at user sign-in: one entry named "VELDRA" whose command is the
// running executable (no arguments), which the desktop may also have switched off.

#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

namespace veldra {

class AutoLaunch {
 public:
  static AutoLaunch& instance();
  // True when the entry exists, runs this executable and is not switched off.
  QCoro::Task<bool> isEnable();
  QCoro::Task<bool> enable();
  QCoro::Task<bool> disable();
  // Starts enable or disable (not awaited) when the entry differs from `wanted`.
  QCoro::Task<void> updateStatus(bool wanted);

  // The executable the entry runs (the running program unless a test says otherwise).
  std::function<QString()> executable;
  // Where entries live on Linux (the user's autostart folder unless a test says otherwise).
  std::function<QString()> autostartFolder;

 private:
  QString exe() const;
  QString folder() const;
};

}  // namespace veldra
