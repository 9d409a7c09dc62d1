#include "views/mitm/mitm_module_editor.h"

#include <QPointer>

#include "actions/mitm_action.h"
#include "base/app_path.h"
#include "base/exceptions.h"
#include "base/file_utils.h"
#include "l10n/app_localizations.h"
#include "manager/dialogs.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/navigation/page_push.h"
#include "pages/editor_page.h"
#include "state/guarded_run.h"

namespace veldra {

QString mitmModuleTemplate(const QString& name) {
  return QStringLiteral("#!name=") + name + QStringLiteral("\n#!desc=\n\n[URL Rewrite]\n\n[MITM]\nhostname = %APPEND%\n");
}

QCoro::Task<bool> acceptMitmScripts() {
  const AppLocalizations l10n;
  const std::optional<bool> answer = co_await manager::dialogs().showMessage(
      l10n.mitmScriptRisk(), manager::MessageOptions{.title = l10n.mitmScriptRiskTitle(), .confirmText = l10n.turnOn()});
  co_return answer == true;
}

QCoro::Task<void> offerMitmScripts(state::Container& state, MitmModule module) {
  if (module.enabled) co_return;
  state::Container* c = &state;
  const bool accepted = co_await acceptMitmScripts();
  if (!accepted) co_return;
  module.enabled = true;
  c->notifier(actions::mitmModulesActionProvider).putModule(module);
}

QCoro::Task<std::optional<MitmModule>> saveMitmModule(state::Container& state, std::optional<MitmModule> module,
                                                      QString text, std::map<QString, QByteArray> attachments) {
  state::Container* c = &state;
  std::function<QCoro::Task<MitmModule>()> job = [c, module, text, attachments]() -> QCoro::Task<MitmModule> {
    // Refused before anything is written: a module saved without its attachment would point
    // at a file that never comes.
    for (const auto& [name, bytes] : attachments) {
      if (bytes.size() > actions::kMitmResourceLimit) throw MessageException(AppLocalizations().mitmFileTooLarge(16));
    }
    auto& action = c->notifier(actions::mitmModulesActionProvider);
    MitmModule saved = module ? co_await action.edit(*module, text) : co_await action.create(text);
    for (const auto& [name, bytes] : attachments) {
      co_await c->notifier(actions::mitmModulesActionProvider).attach(saved, name, bytes);
    }
    co_return saved;
  };
  auto task = state::GlobalState::instance().loadingRun(job, LoadingTag::mitm);
  std::optional<MitmModule> saved = co_await task;
  co_return saved;
}

namespace {

// Saves from the page; a successful save closes it and offers the scripts.
QCoro::Task<void> saveFromPage(QPointer<QWidget> page, state::Container* state, std::optional<MitmModule> module,
                               QString text, std::map<QString, QByteArray> attachments) {
  const std::optional<MitmModule> saved = co_await saveMitmModule(*state, module, text, attachments);
  if (!saved) co_return;
  if (page) {
    if (orvia::Navigator* n = orvia::Navigator::of(page)) n->pop();
  }
  co_await offerMitmScripts(*state, *saved);
}

}  // namespace

void openMitmModuleEditor(QWidget* context, state::Container& state, std::optional<MitmModule> module,
                          MitmModuleEdit edit, std::map<QString, QByteArray> attachments) {
  const AppLocalizations l10n;
  state::Container* c = &state;
  EditorPageConfig config{.title = module ? module->name : l10n.mitmNewModule(),
                          .language = Language::ini,
                          .schema = EditorSchema::config,
                          .edit = std::move(edit),
                          .readOnly = false};
  AppPath* paths = state.read(actions::actionEnvProvider)->paths;  // the container's folders
  config.loadDocument = [module, paths]() -> QCoro::Task<std::shared_ptr<orvia::TextStore>> {
    if (!module) co_return makeTextDocument(mitmModuleTemplate(AppLocalizations().mitmModule()));
    const QString folder = co_await paths->mitmModulesDirPath();
    // A missing file opens as an empty text.
    co_return co_await textDocumentFromBytes(co_await readAsBytesOrEmpty(folder + QLatin1Char('/') + module->fileName()));
  };
  config.onSave = [c, module, attachments](QWidget* page, QString, EditorContent content) -> QCoro::Task<void> {
    co_await saveFromPage(QPointer<QWidget>(page), c, module, content.readText(), attachments);
  };
  config.onPop = [c, module, attachments](QWidget* page, QString, EditorContent content) -> QCoro::Task<bool> {
    QPointer<QWidget> guard(page);
    const QString text = content.readText();
    const std::optional<bool> answer = co_await manager::dialogs().showSaveChanges();
    if (!answer.has_value()) co_return false;  // dismissed: stay
    if (!*answer) co_return true;              // declined: leave without saving
    // Confirmed: save; a successful save closes the page itself.
    co_await saveFromPage(guard, c, module, text, attachments);
    co_return false;
  };
  orvia::BaseNavigator::push(context, [c, config](QWidget* parent) -> QWidget* { return new EditorPage(*c, config, parent); });
}

}  // namespace veldra
