#include "components/record/record_copy.h"

#include <QClipboard>
#include <QGuiApplication>

#include "l10n/app_localizations.h"
#include "manager/dialogs.h"

namespace veldra {

namespace {
bool warned = false;
}

bool privateDataWarned() { return warned; }
void resetPrivateDataWarning() { warned = false; }

void copyRecordText(QWidget* context, const QString& text) {
  QGuiApplication::clipboard()->setText(text);
  if (context != nullptr && context->isVisible()) {
    manager::dialogs().showBanner(AppLocalizations().copySuccess(), orvia::BannerLevel::success);
  }
}

QCoro::Task<bool> copyCapturedText(QPointer<QWidget> context, QString text) {
  if (!warned) {
    const AppLocalizations l10n;
    const auto answer = co_await manager::dialogs().showMessage(
        l10n.httpExportPrivate(), manager::MessageOptions{.title = l10n.httpExportPrivateTitle(), .confirmText = l10n.copy()});
    if (answer != true) co_return false;
    warned = true;
  }
  copyRecordText(context.data(), text);
  co_return true;
}

}  // namespace veldra
