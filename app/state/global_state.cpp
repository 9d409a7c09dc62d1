/*
 * Turns failures into log lines and user-facing text, and passes them to whichever dialog
 * callbacks are installed. Each callback is tested before it is called, so reports also work
 * before the interface exists. Loading marks and the user agent setting go through the state
 * container, which has to be set before loading can start or stop; the user agent can be built
 * without it.
 */
#include "state/global_state.h"

#include "contract/contract.h"
#include "l10n/app_localizations.h"
#include "state/providers/progress.h"
#include "state/providers/settings.h"
#include "system/error_texts.h"

namespace veldra::state {

GlobalState& GlobalState::instance() {
  static GlobalState holder;
  return holder;
}

void GlobalState::setContainer(std::shared_ptr<Container> container) {
  // The check looks at the held pointer, not the argument, so passing null leaves the holder still
  // counted as unset.
  contract::expects(container_ == nullptr, "state container already set");
  container_ = std::move(container);
}

QString GlobalState::userMessage(std::exception_ptr error) const {
  // Rethrowing is how the type behind an exception_ptr is recovered; anything not derived from
  // std::exception gets the fixed text.
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return userFacingErrorMessage(e, currentAppLocalizations());
  } catch (...) {
    return QStringLiteral("Unknown error");
  }
}

void GlobalState::report(std::exception_ptr error, const std::optional<QString>& title, bool silence) {
  const QString line = compactError(error);
  // Logged before any dialog is tried, so a trace remains even when no callback is installed.
  logWarning(title ? *title + " ===> " + line : line);
  const QString text = userMessage(error);
  // Silence still shows something: it picks the passing banner over the alert, and the banner
  // leaves out the title.
  if (silence) {
    if (dialogs_.showBanner) dialogs_.showBanner(text, true);
  } else if (dialogs_.showAlert) {
    dialogs_.showAlert(title ? *title : currentAppLocalizations().tip(), text);
  }
}

void GlobalState::showFailures(const QList<UpdatingMessage>& failures) {
  if (dialogs_.showFailures) {
    dialogs_.showFailures(failures);
    return;
  }
  const auto l10n = currentAppLocalizations();
  // One failure is shown with its label and message; three are shown only as the count 3.
  const QString text = failures.size() == 1 ? l10n.failedItem(failures[0].label, failures[0].message)
                                            : l10n.failedCount(failures.size());
  if (dialogs_.showBanner) dialogs_.showBanner(text, true);
}

void GlobalState::showBanner(const QString& text, bool error) {
  if (text.isEmpty()) return;
  // The dialogs service logs what it shows; without one the line is the only trace.
  if (dialogs_.showBanner) {
    dialogs_.showBanner(text, error);
    return;
  }
  logInfo("banner: " + text);
}

void GlobalState::startLoading(LoadingTag tag) { container().notifier(loadingProvider(tag)).start(); }
void GlobalState::stopLoading(LoadingTag tag) { container().notifier(loadingProvider(tag)).stop(); }

QString GlobalState::ua() const {
  if (container_) {
    const auto global = container_->read(patchClashConfigProvider).globalUa;
    // A setting of only spaces counts as unset, and " Foo/1 " is returned as "Foo/1".
    if (global && !global->trimmed().isEmpty()) return global->trimmed();
  }
  // Asking isSet first keeps this usable early in start-up, since get breaks its contract on an
  // unset value.
  const QString version = packageInfo.isSet() ? packageInfo.get().version : QString();
  return QStringLiteral("VELDRA/v%1 clash-verge Platform/windows").arg(version).trimmed();
}

}  // namespace veldra::state
