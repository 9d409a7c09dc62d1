#include "views/scripts_view.h"

#include <QFile>

#include "actions/resource_action.h"
#include "components/app_glyphs.h"
#include "components/page_scaffold.h"
#include "components/settings_rows.h"
#include "kelvo_api/kelvo_editor.h"
#include "l10n/app_localizations.h"
#include "manager/dialogs.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/navigation/page_push.h"
#include "orvia_ui/popups/popup_menu.h"
#include "pages/editor_page.h"
#include "state/collections/resources.h"

namespace veldra {

namespace {
AppLocalizations texts() { return AppLocalizations(); }
}  // namespace

QString scriptTemplate() { return QStringLiteral("const main = (config) => {\n  return config;\n}"); }

ScriptsView::ScriptsView(state::Container& container, QWidget* parent) : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("scriptsView"));
  scaffold_ = new Scaffold(ScaffoldConfig{.title = texts().script()}, this);
  watching_ = container_.listen(state::scriptsProvider, [this](const auto&, const auto&) { rebuild(); });
  rebuild();
}

ScriptsView::~ScriptsView() = default;

void ScriptsView::resizeEvent(QResizeEvent*) { scaffold_->setGeometry(rect()); }

void ScriptsView::rebuild() {
  const auto t = texts();
  const auto scripts = container_.notifier(state::scriptsProvider).value();
  shown_.clear();
  auto* column = new orvia::ScrollColumn;
  if (scripts.isEmpty()) {
    column->add(ListItem::plain(ListItemParts{.title = t.nullTip(t.script())}), 16);
  } else {
    std::vector<QWidget*> rows;
    for (const Script& script : scripts) {
      shown_ << script.label;
      rows.push_back(ListItem::plain(ListItemParts{.title = script.label, .subtitle = script.url ? t.remote() : t.local()},
                                     [this, script] { openEditor(script); }));
    }
    QWidget* group = settingsGroup(std::move(rows));
    group->setContentsMargins(16, 0, 16, 0);
    column->add(group, 16);
  }
  ScaffoldConfig config{.body = column, .title = t.script()};
  config.menuItems = {orvia::PopupMenuItem::make({.label = t.startFromScratch(), .glyph = AppGlyphs::plus(),
                                                  .onSelected = [this] { openEditor(std::nullopt); }})};
  scaffold_->setConfig(std::move(config));
}

void ScriptsView::openEditor(std::optional<Script> script) {
  orvia::Navigator* navigator = orvia::Navigator::of(this);
  if (!navigator) return;
  state::Container* cp = &container_;
  QPointer<ScriptsView> self(this);
  navigator->push(std::make_unique<orvia::FadePageRoute>([cp, self, script](QWidget* parent) -> QWidget* {
    EditorPageConfig config{.title = script ? script->label : QString(),
                            .language = Language::javaScript,
                            .schema = EditorSchema::config,
                            .titleEditable = true};
    config.loadDocument = [script]() -> QCoro::Task<std::shared_ptr<orvia::TextStore>> {
      if (!script) co_return makeTextDocument(scriptTemplate());
      const std::optional<QString> text = co_await script->content();
      co_return makeTextDocument(text.value_or(scriptTemplate()));
    };
    config.onSave = [self, script](QWidget* page, QString title, EditorContent content) -> QCoro::Task<void> {
      if (!self) co_return;
      QPointer<QWidget> pageGuard(page);
      const bool saved = co_await self->saveFromEditor(title, content.readText(), script);
      if (saved && pageGuard) {
        if (orvia::Navigator* n = orvia::Navigator::of(pageGuard)) n->pop();
      }
    };
    config.onPop = [self, script](QWidget* page, QString title, EditorContent content) -> QCoro::Task<bool> {
      if (!self) co_return true;
      co_return co_await self->leaveEditor(page, title, content.readText(), script);
    };
    return new EditorPage(*cp, std::move(config), parent);
  }));
}

QCoro::Task<bool> ScriptsView::leaveEditor(QWidget* page, QString title, QString text, std::optional<Script> script) {
  const auto t = texts();
  QPointer<QWidget> pageGuard(page);
  const std::shared_ptr<bool> alive = alive_;
  const std::optional<bool> answer = co_await manager::dialogs().showMessage(
      t.saveChanges(), manager::MessageOptions{.title = t.tip(), .confirmText = t.confirm(), .cancelText = t.cancel()});
  if (!answer.has_value()) co_return false;  // dismissed: stay
  if (!*answer) co_return true;              // cancel: leave without saving
  if (!*alive) co_return false;
  // Confirm: save; a successful save closes the editor itself.
  const bool saved = co_await saveFromEditor(title, text, script);
  if (saved && pageGuard) {
    if (orvia::Navigator* n = orvia::Navigator::of(pageGuard)) n->pop();
  }
  co_return false;
}

QCoro::Task<bool> ScriptsView::saveFromEditor(QString title, QString text, std::optional<Script> script) {
  const auto t = texts();
  const QString name = title.trimmed();
  const std::shared_ptr<bool> alive = alive_;
  if (name.isEmpty()) {
    co_await manager::dialogs().showAlert(t.emptyTip(t.name()), t.tip());
    co_return false;
  }
  const auto all = container_.notifier(state::scriptsProvider).value();
  const std::vector<Script> scripts(all.begin(), all.end());
  if (hasLabel(scripts, name, script)) {
    co_await manager::dialogs().showAlert(t.existsTip(t.name()), t.tip());
    co_return false;
  }
  Script target = script ? *script : Script::create(name);
  target.label = name;
  // The file is named by the numeric id alone.
  const Script saved = co_await target.save(text);
  if (!*alive) co_return true;
  container_.notifier(actions::scriptsActionProvider).putScript(saved);
  co_return true;
}

QCoro::Task<void> ScriptsView::deleteScript(Script script) {
  container_.notifier(state::scriptsProvider).del(script.id);
  const QString file = co_await script.path();
  if (QFile::exists(file)) QFile::remove(file);
}

QWidget* SettingsScriptsItem(state::Container& container, QWidget* parent) {
  state::Container* cp = &container;
  return ListItem::open(ListItemParts{.title = texts().script(), .leadingGlyph = AppGlyphs::pencil()},
                        [cp](QWidget* p) -> QWidget* { return new ScriptsView(*cp, p); }, {}, true, parent);
}

}  // namespace veldra
