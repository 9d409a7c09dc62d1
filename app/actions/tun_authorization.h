#pragma once
// Asks for the helper's authorisation before a configuration with TUN reaches the core,
// hands over to a core restart when the helper was just installed, and turns TUN off when
// the authorisation fails or the core cannot start the TUN device.

#include <QString>

#include <exception>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "base/exceptions.h"
#include "lifetime/lifetime.h"
#include "enum/authorize_code.h"
#include "state/container/provider.h"

namespace veldra {

class HelperAuthorization;
class Preferences;

// Two operations that ran at the same time and failed; either may be absent.
class CombinedOperationFailure : public AppException {
 public:
  CombinedOperationFailure(std::exception_ptr first, std::exception_ptr second);
  std::exception_ptr first() const { return first_; }
  std::exception_ptr second() const { return second_; }

 private:
  std::exception_ptr first_;
  std::exception_ptr second_;
};

class TunAuthorization {
 public:
  struct Hooks {
    // The foundation's helper check and installation, given the confirmation step
    // (System::authorizeCore when none).
    std::function<QCoro::Task<AuthorizeCode>(std::function<QCoro::Task<bool>()> confirm)> authorizeCore;
    // The core actions' restart: core process restarted and initialised, profile set up again.
    std::function<QCoro::Task<bool>()> restartCore;
    // The explanation dialog (shown until confirmed once); true when the user agrees.
    std::function<QCoro::Task<bool>()> confirmExplanation;
    std::function<void(const QString&)> showError;
  };

  TunAuthorization(state::Container& container, Hooks hooks);
  ~TunAuthorization();

  // True: go on with the configuration. False: the core has to be restarted first
  // (`restartCoreAfterAuthorization`).
  QCoro::Task<bool> requestAdmin(bool enable);
  QCoro::Task<AuthorizeCode> authorizeCore();
  bool isTunEnableRequested() const;
  QCoro::Task<bool> restartCoreAfterAuthorization();
  void recoverTunStartFailure(std::exception_ptr error, qint64 generation);

  // Raised whenever the user's TUN settings change; operations note it when they start.
  qint64 tunGeneration() const { return generation_; }
  // After this, TUN counts as not requested.
  void dispose();

 private:
  QCoro::Task<bool> confirmStep();
  void turnTunOff();

  state::Container& container_;
  Hooks hooks_;
  qint64 generation_ = 0;
  bool disposed_ = false;
  Subscription tunWatch_;
  Lifetime lifetime_;
};

// The foundation's authorisation over the real helper client.
std::shared_ptr<HelperAuthorization> platformHelperAuthorization();
// Hands that authorisation to System, once at start-up.
void installPlatformHelperAuthorization();

}  // namespace veldra
