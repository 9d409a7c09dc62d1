// The custom profile editor's import, preview, rename and leaving.
#include "views/profiles/custom_profile_view.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "actions/profiles_action.h"
#include "actions/setup_action.h"
#include "base/async.h"
#include "base/exceptions.h"
#include "base/file_utils.h"
#include <QFile>
#include "components/app_glyphs.h"
#include "components/custom_issue_views.h"
#include "components/form_kit.h"
#include "components/list_item.h"
#include "components/page_activity.h"
#include "components/page_scaffold.h"
#include "components/settings_rows.h"
#include "components/themed_text.h"
#include "enum/group_type.h"
#include "l10n/app_localizations.h"
#include "manager/dialogs.h"
#include "manager/picker.h"
#include "models/number_format.h"
#include "net/request.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/frame/pop_scope.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/lists/list_sections.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/navigation/deferred_push.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/navigation/page_push.h"
#include "orvia_ui/popups/popup_anchor.h"
#include "orvia_ui/popups/popup_menu.h"
#include "orvia_ui/sheets/paged_sheet.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "orvia_ui/widgets/glyph_icon.h"
#include "orvia_ui/widgets/null_status.h"
#include "state/collections/profiles.h"
#include "state/collections/rules.h"
#include "state/guarded_run.h"
#include "state/providers/core_params.h"
#include "views/profiles/custom_proxy_groups.h"
#include "views/profiles/custom_sections.h"
#include "views/profiles/edit_profile_view.h"
#include "pages/editor_page.h"
#include "views/profiles/preview_profile_view.h"

namespace veldra {

// ---- Import, preview, rename, leaving ----

QCoro::Task<void> CustomProfileView::handleImportFromFile() {
  // The view can be destroyed while the picker is open, so a guarded pointer is tested after the
  // wait before any member is used.
  QPointer<CustomProfileView> self = this;
  const auto picked = co_await state::GlobalState::instance().safeRun<std::optional<manager::PickedFile>>(
      []() -> QCoro::Task<std::optional<manager::PickedFile>> { co_return co_await manager::Picker::instance().pickerFile(); });
  // The outer optional is empty when the guarded run gave no result, the inner one when no file
  // was picked.
  if (!picked || !*picked || !self) co_return;
  const QString path = (*picked)->path;
  // Reading happens in a worker, off the calling thread. The path is captured by value, so the
  // worker does not depend on the view.
  co_await importBytes([path]() -> QCoro::Task<QByteArray> {
    co_return co_await runInWorker([path] {
      QFile file(path);
      // A file past the limit is refused before it is read, so a huge file cannot stall the import.
      if (file.size() > kCustomImportMaxBytes) throw MessageException(AppLocalizations().importConfigInvalid());
      if (!file.open(QIODevice::ReadOnly)) throw FileSystemException(QStringLiteral("Cannot read the file"), path);
      // Asks for one byte more than the limit. A file that grew after the size check then comes
      // back longer than the limit, not cut to a length that looks acceptable.
      return file.read(kCustomImportMaxBytes + 1);
    });
  });
}

QCoro::Task<void> CustomProfileView::handleImportFromUrl() {
  QPointer<CustomProfileView> self = this;
  // isImportUrl is handed to the dialog as the check for the input; an empty result means there is
  // no address to import.
  const auto url = co_await manager::dialogs().showUrlInput(AppLocalizations().importUrl(), QString(), isImportUrl);
  if (!url || !self) co_return;
  const QString address = url->trimmed();
  co_await importBytes([address]() { return downloadCustomImport(address); });
}

// The address is taken by value so that it lives in the coroutine's frame across the wait.
QCoro::Task<QByteArray> downloadCustomImport(QString address) {
  // The shared download client bounds the body and the time; the inflated size is bounded too.
  const HttpResponse response = co_await request().getFileResponseForUrl(address);
  const QByteArray body = response.body;
  if (body.size() > kCustomImportMaxBytes) throw MessageException(AppLocalizations().importConfigInvalid());
  // The cap is one byte above the limit, so output that reaches it fails the next check; with a
  // cap equal to the limit, truncated data could not be told from data that just fits.
  const QByteArray inflated = decompressUnlabeled(body, kCustomImportMaxBytes + 1);
  if (inflated.size() > kCustomImportMaxBytes) throw MessageException(AppLocalizations().importConfigInvalid());
  co_return inflated;
}

// Common path of both imports: read and parse, ask before replacing content, then store. The
// importing flag is set first, and the exits below go through clear() so that the bar returns to
// its normal state.
QCoro::Task<void> CustomProfileView::importBytes(std::function<QCoro::Task<QByteArray>()> read) {
  QPointer<CustomProfileView> self = this;
  const AppLocalizations t;
  importing_ = true;
  applyBar();
  // The container and id are copied out of the view because the steps below may continue after it
  // is gone.
  state::Container* c = &container_;
  const qint64 id = profileId_;
  // Does nothing when the view has been destroyed, so it can be called on any exit.
  auto clear = [self] {
    if (!self) return;
    self->importing_ = false;
    self->applyBar();
  };
  // Reading and parsing share one guarded run, so a failure in either ends before the profile is
  // touched.
  const auto record = co_await state::GlobalState::instance().safeRun<CustomProfileImport>(
      [read, c, id]() -> QCoro::Task<CustomProfileImport> {
        QByteArray bytes = co_await read();
        co_return co_await c->notifier(actions::profilesActionProvider).readCustomImport(id, std::move(bytes));
      },
      t.import(), {}, {}, false);
  if (!record || !self) {
    clear();
    co_return;
  }
  // Asked after the import has been read, so an unreadable file never leads to a question about
  // replacing. An empty profile has nothing to lose and skips it.
  if (!isEmpty()) {
    manager::MessageOptions options;
    options.destructive = true;
    options.confirmText = t.replace();
    const auto answer = co_await manager::dialogs().showMessage(t.importConfigReplaceTip(), options);
    // Needs an explicit yes: a dismissed dialog gives an empty answer, which also differs from
    // true.
    if (answer != true || !self) {
      clear();
      co_return;
    }
  }
  // Resets the bar and passes the exception on; without this a failed import would leave the view
  // marked as importing.
  try {
    co_await c->notifier(actions::profilesActionProvider).importCustomProfile(id, *record);
  } catch (...) {
    clear();
    throw;
  }
  // The alert is not awaited, so the importing state ends while the message is still showing.
  if (record->droppedSubRules > 0 && self) {
    (void)manager::dialogs().showAlert(t.customImportDroppedSubRules(record->droppedSubRules, compact(record->droppedSubRules)),
                                       t.import());
  }
  clear();
}

// The page factory captures a copy of the profile, so the preview shows the state at the time of
// the call.
void CustomProfileView::handlePreview() {
  const auto profile = container_.read(state::profileProvider(profileId_));
  if (!profile) return;
  state::Container* c = &container_;
  const Profile p = *profile;
  push(this, [c, p](QWidget* parent) -> QWidget* { return makePreviewProfileView(*c, p, parent); });
}

QCoro::Task<void> CustomProfileView::handleRename() {
  const auto profile = container_.read(state::profileProvider(profileId_));
  if (!profile) co_return;
  co_await renameProfile(this, container_, *profile);
}

QCoro::Task<bool> CustomProfileView::nameBeforeLeaving() {
  const auto profile = container_.read(state::profileProvider(profileId_));
  const QString initialLabel = initialProfile_ ? initialProfile_->label : QString();
  // Asks for a name when the label is still the initial one and the profile has been changed. A
  // profile that was renamed or left untouched goes straight through.
  if (profile && profile->label == initialLabel && !isUntouched()) {
    co_await renameProfile(this, container_, *profile, true);
  }
  // The result is true on each path, so skipping or cancelling the rename does not keep the user
  // on the page.
  co_return true;
}

// Applies to a new profile that was left untouched. The flag is set before the deletion starts, so
// a second call returns at once and does not delete twice.
void CustomProfileView::discardIfUntouched() {
  if (discarded_ || !isNew_) return;
  if (!isUntouched()) return;
  discarded_ = true;
  (void)container_.notifier(actions::profilesActionProvider).deleteProfile(profileId_);
}

}  // namespace veldra
