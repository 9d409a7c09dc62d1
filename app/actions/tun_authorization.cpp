#include "actions/tun_authorization.h"

#include "base/common_print.h"
#include "core/core_method.h"
#include "core/helper_client.h"
#include "models/patch_clash_config.h"
#include "settings/preferences.h"
#include "state/global_state.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "system/app_system.h"
#include "system/error_texts.h"
#include "system/helper_authorization.h"

namespace veldra {

CombinedOperationFailure::CombinedOperationFailure(std::exception_ptr first, std::exception_ptr second)
    : AppException(QStringLiteral("two operations failed")), first_(first), second_(second) {}

TunAuthorization::TunAuthorization(state::Container& container, Hooks hooks)
    : container_(container), hooks_(std::move(hooks)) {
  if (!hooks_.authorizeCore) {
    hooks_.authorizeCore = [](std::function<QCoro::Task<bool>()> confirm) {
      return System::instance().authorizeCore(std::move(confirm));
    };
  }
  tunWatch_ = container_.listen(
      state::select(state::patchClashConfigProvider, [](const PatchClashConfig& p) { return p.tun; }),
      [this](const auto&, const auto&) { ++generation_; });
}

TunAuthorization::~TunAuthorization() = default;

void TunAuthorization::dispose() {
  disposed_ = true;
  tunWatch_.reset();
}

bool TunAuthorization::isTunEnableRequested() const {
  if (disposed_) return false;
  return container_.read(state::patchClashConfigProvider).tun.enable;
}

void TunAuthorization::turnTunOff() {
  container_.notifier(state::patchClashConfigProvider).update([](PatchClashConfig p) {
    p.tun.enable = false;
    return p;
  });
}

QCoro::Task<bool> TunAuthorization::requestAdmin(bool enable) {
  auto& authorized = container_.notifier(state::authorizedTunEnableProvider);
  if (!enable || container_.read(state::safeModeProvider) || authorized.state() != TunAuthorizationState::none) {
    co_return true;
  }
  authorized.setState(TunAuthorizationState::unauthorized);
  const auto alive = lifetime_.watch();
  const AuthorizeCode code = co_await authorizeCore();
  if (!alive) co_return true;
  auto& state = container_.notifier(state::authorizedTunEnableProvider);
  switch (code) {
    case AuthorizeCode::none:
      state.setState(TunAuthorizationState::authorized);
      co_return true;
    case AuthorizeCode::success:
      state.setState(TunAuthorizationState::authorized);
      co_return false;
    case AuthorizeCode::error:
    case AuthorizeCode::cancelled:
    case AuthorizeCode::unsafeHelperLocation:
      break;
  }
  state.setState(TunAuthorizationState::none);
  turnTunOff();
  if (code != AuthorizeCode::cancelled && hooks_.showError) {
    const auto l10n = currentAppLocalizations();
    hooks_.showError(code == AuthorizeCode::unsafeHelperLocation ? l10n.tunRequiresProtectedFolder()
                                                                 : l10n.tunAuthorizationFailed());
  }
  co_return true;
}

QCoro::Task<AuthorizeCode> TunAuthorization::authorizeCore() {
  co_return co_await hooks_.authorizeCore([this]() { return confirmStep(); });
}

QCoro::Task<bool> TunAuthorization::confirmStep() {
  if (!isTunEnableRequested()) co_return false;
  const auto alive = lifetime_.watch();
  const bool agreed = hooks_.confirmExplanation ? co_await hooks_.confirmExplanation() : true;
  if (!alive || !agreed) co_return false;
  // TUN switched off while the dialog was open cancels the installation.
  co_return isTunEnableRequested();
}

QCoro::Task<bool> TunAuthorization::restartCoreAfterAuthorization() {
  const auto alive = lifetime_.watch();
  try {
    const bool ok = co_await hooks_.restartCore();
    co_return ok;
  } catch (...) {
    if (alive) container_.notifier(state::authorizedTunEnableProvider).setState(TunAuthorizationState::none);
    throw;
  }
}

void TunAuthorization::recoverTunStartFailure(std::exception_ptr error, qint64 generation) {
  if (!error) return;
  try {
    std::rethrow_exception(error);
  } catch (const CombinedOperationFailure& both) {
    if (both.first()) recoverTunStartFailure(both.first(), generation);
    if (both.second()) recoverTunStartFailure(both.second(), generation);
  } catch (const CoreMethodException& e) {
    if (e.code() == QLatin1String("tun_start_failed") && container_.read(state::unifiedProxyControlProvider) &&
        generation == generation_) {
      turnTunOff();
    }
  } catch (...) {
    // Not ours to recover; the caller reports it.
  }
}

std::shared_ptr<HelperAuthorization> platformHelperAuthorization() {
  struct Probe {
    static QCoro::Task<HelperProbe> run(bool logFailure, std::optional<std::chrono::microseconds> timeout) {
      const HelperReadiness r = co_await helperClient().readiness(logFailure, timeout);
      co_return static_cast<HelperProbe>(static_cast<int>(r));
    }
  };
  HelperAuthorization::Options options;
  options.helperPath = [] { return helperClient().expectedHelperPath(); };
  options.readiness = &Probe::run;
  options.elevation = platformElevationRunner();
  options.showError = [](const QString& text) { state::GlobalState::instance().showBanner(text, true); };
  return std::make_shared<HelperAuthorization>(std::move(options));
}

void installPlatformHelperAuthorization() { System::instance().setAuthorization(platformHelperAuthorization()); }

}  // namespace veldra
