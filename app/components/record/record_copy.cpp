/*
 * Puts record text on the clipboard and guards captured data with a confirmation that is
 * remembered in memory for the whole process.
 */
#include "components/record/record_copy.h"

#include <QClipboard>
#include <QGuiApplication>

#include "l10n/app_localizations.h"
#include "manager/dialogs.h"

namespace veldra {

namespace {
bool warned = false;
}

void resetPrivateDataWarning() { warned = false; }
void acceptPrivateDataWarning() { warned = true; }

void copyRecordText(QWidget* context, const QString& text) {
  QGuiApplication::clipboard()->setText(text);
  // The text is already copied here; a null or hidden context only loses the banner.
  if (context != nullptr && context->isVisible()) {
    manager::dialogs().showBanner(AppLocalizations().copySuccess(), orvia::BannerLevel::success);
  }
}

QCoro::Task<bool> confirmCapturedData(QString label) {
  if (warned) co_return true;
  const AppLocalizations l10n;
  const auto answer = co_await manager::dialogs().showMessage(
      l10n.httpExportPrivate(), manager::MessageOptions{.title = l10n.httpExportPrivateTitle(), .confirmText = label});
  // Any answer but true counts as a refusal and leaves the flag unset, so the next request asks
  // again.
  if (answer != true) co_return false;
  warned = true;
  co_return true;
}

QCoro::Task<bool> copyCapturedText(QPointer<QWidget> context, QString text) {
  const bool confirmed = co_await confirmCapturedData(AppLocalizations().copy());
  if (!confirmed) co_return false;
  copyRecordText(context.data(), text);
  co_return true;
}

}  // namespace veldra
