// The scripts screen's flows: the editor and its save, delete, import from a file or an
// address, sync and the address edit. A unit apart from the list and its rows: these
// coroutines were half of the screen's compile time.
#include "views/scripts_view.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUrl>

#include "actions/action_env.h"
#include "actions/provider_action.h"
#include "actions/resource_action.h"
#include "base/exceptions.h"
#include "kelvo_api/kelvo_editor.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/navigation/page_push.h"
#include "pages/editor_page.h"
#include "pages/editor_view.h"
#include "state/collections/resources.h"
#include "state/guarded_run.h"
#include "state/providers/progress.h"

namespace veldra {

namespace {

AppLocalizations texts() { return AppLocalizations(); }

}  // namespace

// Without a script the editor starts a new one from the template; otherwise it works on the copy
// taken here. The page's callbacks can run after this screen is gone, so they hold it weakly. The
// container and the paths are plain pointers and must outlive the editor page.
void ScriptsView::openEditor(std::optional<Script> script) {
  orvia::Navigator* navigator = orvia::Navigator::of(this);
  if (!navigator) return;
  state::Container* cp = &container_;
  QPointer<ScriptsView> self(this);
  AppPath* paths = &this->paths();
  navigator->push(std::make_unique<orvia::FadePageRoute>([cp, self, script, paths](QWidget* parent) -> QWidget* {
    EditorPageConfig config{.title = script ? script->label : QString(),
                            .language = Language::javaScript,
                            .schema = EditorSchema::config,
                            .titleEditable = true};
    config.loadDocument = [script, paths]() -> QCoro::Task<std::shared_ptr<orvia::TextStore>> {
      if (!script) co_return makeTextDocument(scriptTemplate());
      // Bytes that are not UTF-8 fail here: the page reports it and closes.
      const std::optional<QString> text = co_await script->content(*paths);
      co_return makeTextDocument(text.value_or(scriptTemplate()));
    };
    config.onSave = [self, script](QWidget* page, QString title, EditorContent content) -> QCoro::Task<void> {
      if (!self) co_return;
      // The page may be closed while the save waits, for example on the name question, so it is
      // checked again before the pop.
      QPointer<QWidget> pageGuard(page);
      const bool saved = co_await self->saveFromEditor(title, content.readText(), script);
      if (saved && pageGuard) {
        if (orvia::Navigator* n = orvia::Navigator::of(pageGuard)) n->pop();
      }
    };
    // The result says whether the page may close. Without the screen there is nothing to save
    // through, so the page is let go.
    config.onPop = [self, script](QWidget* page, QString title, EditorContent content) -> QCoro::Task<bool> {
      if (!self) co_return true;
      co_return co_await self->leaveEditor(page, title, content.readText(), script);
    };
    return new EditorPage(*cp, std::move(config), parent);
  }));
}

// True comes back only when the user leaves without saving. After a successful save the page is
// popped here and the answer is still false, so that the pop being asked about does not follow as
// a second one.
QCoro::Task<bool> ScriptsView::leaveEditor(QWidget* page, QString title, QString text, std::optional<Script> script) {
  const auto t = texts();
  QPointer<QWidget> pageGuard(page);
  const LifeWatch alive = lifetime_.watch();
  // Copied out of env_ so that the callable lives on in this coroutine even if the screen is
  // destroyed while the question is open. The other flows do the same.
  const auto ask = env_.showMessage;
  const std::optional<bool> answer = co_await ask(
      t.saveChanges(), manager::MessageOptions{.title = t.tip(), .confirmText = t.confirm(), .cancelText = t.cancel()});
  if (!answer.has_value()) co_return false;  // dismissed: stay
  if (!*answer) co_return true;              // cancel: leave without saving
  // From here on members are used, so a destroyed screen ends the flow. The two answers above need
  // none and come first.
  if (!alive) co_return false;
  // Confirm: save; a successful save closes the editor itself.
  const bool saved = co_await saveFromEditor(title, text, script);
  if (saved && pageGuard) {
    if (orvia::Navigator* n = orvia::Navigator::of(pageGuard)) n->pop();
  }
  co_return false;
}

// True means the text was written; each false keeps the editor open. A blank title leads to the
// name question first, and a dismissed question counts as no save.
QCoro::Task<bool> ScriptsView::saveFromEditor(QString title, QString text, std::optional<Script> script) {
  const auto t = texts();
  const LifeWatch alive = lifetime_.watch();
  QString name = title.trimmed();
  if (name.isEmpty()) {
    const auto ask = env_.askName;
    QPointer<ScriptsView> self(this);
    const std::optional<QString> given = co_await ask([self, t, script](const QString& value) -> std::optional<QString> {
      const QString trimmed = value.trimmed();
      if (trimmed.isEmpty()) return t.emptyTip(t.name());
      if (self && hasLabel(self->scripts(), trimmed, script)) return t.existsTip(t.name());
      return std::nullopt;
    });
    if (!given || !alive) co_return false;
    name = given->trimmed();
    if (name.isEmpty()) co_return false;
  }
  // Needed after the name question too: a title typed in the editor never passed the dialog's
  // check, and the list may have changed while the dialog was open.
  if (hasLabel(scripts(), name, script)) {
    const auto alert = env_.showAlert;
    co_await alert(t.existsTip(t.name()), t.tip());
    co_return false;
  }
  // Editing starts from a copy of the script, so everything but the label carries over, above all
  // the id.
  Script target = script ? *script : Script::create(name);
  target.label = name;
  // The file is named by the numeric id alone. A failed write is reported here; the editor
  // stays open with its text.
  const std::optional<Script> saved = co_await writeScript(target, text);
  // The step below goes through a member, so a destroyed screen has to return before it. The
  // result still tells the caller whether the write worked.
  if (!alive) co_return saved.has_value();
  if (!saved) co_return false;
  container_.notifier(actions::scriptsActionProvider).putScript(*saved);
  co_return true;
}

// A failure inside safeRun comes back as an empty result. The lambda holds copies and the paths
// pointer rather than the screen, so the write does not need the screen to stay.
QCoro::Task<std::optional<Script>> ScriptsView::writeScript(Script script, QString text) {
  AppPath* files = &paths();
  co_return co_await state::GlobalState::instance().safeRun<Script>(
      [script, text, files] { return script.save(text, *files); });
}

QCoro::Task<void> ScriptsView::handleDelete(Script script) {
  const auto t = texts();
  const LifeWatch alive = lifetime_.watch();
  const auto ask = env_.showMessage;
  const std::optional<bool> answer = co_await ask(
      t.deleteTip(t.script()), manager::MessageOptions{.title = t.tip(), .confirmText = t.delete_(), .destructive = true});
  // Comparing with an engaged true turns down both a dismissed question, which has no value, and a
  // cancelled one, which is false.
  if (answer != std::optional<bool>(true) || !alive) co_return;
  co_await deleteScript(script);
}

QCoro::Task<void> ScriptsView::deleteScript(Script script) {
  // The row goes at once; the database write follows.
  container_.notifier(state::scriptsProvider).del(script.id);
  // paths() is evaluated before the coroutine waits, and nothing after the wait touches the
  // screen.
  const QString file = co_await script.path(paths());
  if (QFile::exists(file)) QFile::remove(file);
}

QCoro::Task<std::optional<Script>> ScriptsView::importText(QString text, QString name, std::optional<QString> url) {
  const auto t = texts();
  // A file called "rules.js" offers "rules" as its label, which is then made unique among the
  // present scripts.
  const QString label = uniqueLabel(scripts(), scriptNameStem(name), t.script());
  const Script created = Script::create(label, url);
  const LifeWatch alive = lifetime_.watch();
  // Stored unchanged: the screen never runs or checks a script.
  const std::optional<Script> saved = co_await writeScript(created, text);
  if (!saved || !alive) co_return saved;
  container_.notifier(actions::scriptsActionProvider).putScript(*saved);
  co_return saved;
}

QCoro::Task<void> ScriptsView::importFromFile() {
  const LifeWatch alive = lifetime_.watch();
  auto& global = state::GlobalState::instance();
  const auto pick = env_.pickFile;
  const auto picked = co_await global.safeRun<std::optional<manager::PickedFile>>([pick] { return pick(); });
  // There are two layers to check: the outer optional is empty when safeRun caught a failure, the
  // inner one when no file was picked.
  if (!picked || !*picked || !alive) co_return;
  const manager::PickedFile file = **picked;
  const auto decoded = co_await global.safeRun<QString>([file]() -> QCoro::Task<QString> {
    const QByteArray bytes = file.readBytes()();
    // Stateless makes a sequence cut off at the end of the data an error instead of keeping it for
    // a next chunk, so a file that stops in the middle of a character is refused.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    // The throw is caught by safeRun, which leaves `decoded` empty and ends the import.
    if (decoder.hasError()) throw AppException(QStringLiteral("The file is not valid UTF-8"));
    co_return text;
  });
  if (!decoded || !alive) co_return;
  co_await importText(*decoded, QFileInfo(file.path).fileName(), std::nullopt);
}

QCoro::Task<void> ScriptsView::importFromUrl() {
  const auto t = texts();
  const LifeWatch alive = lifetime_.watch();
  const auto askUrl = env_.askUrl;
  const auto download = env_.download;
  const auto review = env_.reviewText;
  auto& global = state::GlobalState::instance();
  QString value;
  std::optional<QString> failure;
  // Asks again after each failed download and ends when the user gives up, refuses the text or the
  // script is imported. `value` and `failure` carry the last attempt into the next question.
  while (true) {
    const std::optional<QString> url = co_await askUrl(t.importUrl(), value, failure);
    if (!url || !alive) co_return;
    auto& loading = container_.notifier(state::loadingProvider(LoadingTag::scripts));
    loading.start();
    std::optional<QString> text;
    try {
      text = co_await download(*url);
    } catch (...) {
      failure = global.userMessage(std::current_exception());
      logWarning(t.importUrl() + QStringLiteral(" ===> ") + compactError(std::current_exception()));
    }
    // Runs before the check for a destroyed screen: the notifier belongs to the container, and an
    // early return would leave the loading flag set.
    loading.stop();
    if (!alive) co_return;
    if (!text) {
      // The address stays in the field with the error under it.
      value = *url;
      continue;
    }
    const QString name = scriptNameOfUrl(*url);
    // What comes from an address is stored only once the user has read it.
    if (!co_await review(t.importUrl(), *text) || !alive) co_return;
    co_await importText(*text, name, *url);
    co_return;
  }
}

QCoro::Task<void> ScriptsView::runSync(Script script) {
  auto* action = &container_.notifier(actions::scriptsActionProvider);
  // Captures the notifier and a copy of the script, not the screen, so a sync can finish after the
  // screen has closed.
  co_await state::GlobalState::instance().safeRun<Script>([action, script] { return action->updateScript(script); },
                                                         script.label);
}

QCoro::Task<void> ScriptsView::syncScript(Script script) { co_await runSync(std::move(script)); }

QCoro::Task<void> ScriptsView::editUrl(Script script) {
  if (!script.url) co_return;
  const auto t = texts();
  const LifeWatch alive = lifetime_.watch();
  const auto askUrl = env_.askUrl;
  const std::optional<QString> url = co_await askUrl(t.url(), *script.url, std::nullopt);
  // A dismissed question and an address left as it was both end here, so neither starts a
  // download.
  if (!url || *url == *script.url || !alive) co_return;
  // The new address is stored only with a download that succeeds.
  Script next = script;
  next.url = *url;
  co_await runSync(next);
}

}  // namespace veldra
