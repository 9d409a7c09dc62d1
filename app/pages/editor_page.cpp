/*
 * Runs the editor page: it loads a document, shows it in the editor view, keeps the bar in step
 * with the editing state, and saves or asks before leaving. Loading and the route transition
 * finish in either order, so a result or a failure is parked until the route has settled. Undo
 * history, controller and title feed three bar flags, and the bar is rebuilt when one of them
 * changes. Loading, saving and the leave question are coroutines that check the page still exists
 * before they touch it again.
 */
#include "pages/editor_page.h"

#include <QApplication>

#include <QKeySequence>
#include <QShortcut>

#include "components/page_scaffold.h"
#include "components/settings_rows.h"
#include "kelvo_api/kelvo_editor.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/codeedit/undo_history.h"
#include "orvia_ui/frame/pop_scope.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/navigation/route.h"
#include "models/app_setting_props.h"
#include "orvia_ui/popups/popup_menu.h"
#include "orvia_ui/frame/app_bar.h"
#include "orvia_ui/textinput/text_field.h"
#include "pages/editor_view.h"
#include "state/guarded_run.h"
#include "state/providers/settings.h"

namespace veldra {

namespace {
AppLocalizations texts() { return AppLocalizations(); }
}  // namespace

// The history must exist before the view that receives it. Signals can arrive before the scaffold
// is made, which `rebuildBar` tolerates by returning early.
EditorPage::EditorPage(state::Container& container, EditorPageConfig config, QWidget* parent)
    : QWidget(parent), container_(container), config_(std::move(config)) {
  setObjectName(QStringLiteral("editorPage"));
  // An explicit setting wins; without one, a page with no save callback is read-only.
  readOnly_ = config_.readOnly.value_or(!config_.onSave);
  title_ = config_.title;
  history_ = new orvia::UndoHistory(this);
  connect(history_, &orvia::UndoHistory::changed, this, [this] { syncBarState(); });
  view_ = new EditorView(config_.language, config_.schema, readOnly_, history_);
  view_->setOnReady([this] { handleReady(); });
  const AppSettingProps& props = container_.read(state::appSettingProvider);
  view_->setViewSettings(editorFontPixelSize(props.editorFontSize), props.editorLineWrap);
  // Watches just the font size and line wrap, so a change to another setting does not rebuild the
  // bar. The rebuild moves the check marks in the menu.
  settings_ = watchSelected(container_, state::appSettingProvider,
                            [](const AppSettingProps& p) { return std::pair(p.editorFontSize, p.editorLineWrap); },
                            [this] {
                              const AppSettingProps& p = container_.read(state::appSettingProvider);
                              view_->setViewSettings(editorFontPixelSize(p.editorFontSize), p.editorLineWrap);
                              rebuildBar();
                            });
  scaffold_ = new Scaffold(ScaffoldConfig{.body = view_}, this);
  rebuildBar();
  guard_ = new orvia::PopGuard(this, [this] { return handlePop(); });

  const auto shortcut = [this](QKeySequence keys, std::function<void()> run, bool autoRepeat) {
    auto* s = new QShortcut(keys, this, std::move(run));
    // The shortcuts work only while the focus is on the page or inside it.
    s->setContext(Qt::WidgetWithChildrenShortcut);
    s->setAutoRepeat(autoRepeat);
  };
  // No auto-repeat here: holding the keys down asks for one save, not a series.
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { save(); }, false);
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { search(false); }, true);
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_H), [this] { search(true); }, true);

  // Start: nothing opens while the native text buffer is unavailable.
  if (!view_->unavailable()) {
    // A loader takes precedence over a given text. With neither, the page stays without a
    // document.
    if (config_.loadDocument) {
      open(config_.loadDocument);
    } else if (config_.text) {
      const QString text = *config_.text;
      open([text]() -> QCoro::Task<std::shared_ptr<orvia::TextStore>> { co_return makeTextDocument(text); });
    }
  }
}

// Ends the lifetime first, so coroutines that resume later see the page as gone.
EditorPage::~EditorPage() { lifetime_.end(); }

void EditorPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A page can be shown many times, but waiting for the route is set up once.
  if (started_) return;
  started_ = true;
  // Settled once the routes carrying the page have finished their transitions (at once
  // outside a navigator).
  orvia::runWhenRouteSettled(this, [this] { didSettleRoute(); });
}

void EditorPage::resizeEvent(QResizeEvent*) { scaffold_->setGeometry(rect()); }

// Each call takes a new generation number, and a result counts only while its number is the
// latest: if a second call raises the counter to 2, the first one resumes with 1 and is dropped.
QCoro::Task<void> EditorPage::open(EditorDocumentLoader loader) {
  const int generation = ++openGeneration_;
  const LifeWatch alive = lifetime_.watch();
  QPointer<EditorPage> self(this);
  const std::optional<std::shared_ptr<orvia::TextStore>> result =
      co_await state::GlobalState::instance().safeRun<std::shared_ptr<orvia::TextStore>>(std::move(loader), std::nullopt, {}, {}, false);
  // The lifetime checks come first because the generation is a member and may be read only while
  // the page exists.
  if (!alive || !self || generation != openGeneration_) co_return;
  if (!result || !*result) {
    // A failed or empty load: the page removes itself without a result. A loader that fails
    // at once does so while the route is still being built, before it is on the stack.
    if (settled_) closeSelf();
    else closePending_ = true;
    co_return;
  }
  // Before the route settles the document is only kept; `didSettleRoute` shows it later.
  if (settled_) show(*result);
  else pending_ = *result;
}

// Removing the guard first lets the pop go through without `handlePop` asking the user. Outside a
// navigator nothing happens.
void EditorPage::closeSelf() {
  if (orvia::Navigator* navigator = orvia::Navigator::of(this)) {
    QPointer<EditorPage> self(this);
    delete guard_;
    guard_ = nullptr;
    navigator->maybePop();
  }
}

void EditorPage::didSettleRoute() {
  if (settled_) return;
  settled_ = true;
  view_->setSettled(true);
  // A failed load wins over showing anything. Otherwise a parked document is taken out of
  // `pending_` and shown; if the load is still running, `open` shows it directly, since `settled_`
  // is now true.
  if (closePending_) {
    closeSelf();
    return;
  }
  if (pending_) show(std::exchange(pending_, nullptr));
}

void EditorPage::show(std::shared_ptr<orvia::TextStore> document) {
  view_->setDocument(std::move(document));
  syncBarState();
  // Needed even after `syncBarState`: a fresh document can leave all three flags as they were, yet
  // the search button depends on whether a controller exists.
  rebuildBar();
}

void EditorPage::handleReady() {
  orvia::CodeEditController* controller = view_->controller();
  if (!controller) return;
  // A member function, not a lambda: Qt tells unique connections apart only by one.
  connect(controller, &orvia::CodeEditController::changed, this, &EditorPage::syncBarState, Qt::UniqueConnection);
  syncBarState();
  if (config_.edit) {
    // The configured edit gets the loaded text once the view is ready. An equal result leaves the
    // document untouched.
    const QString edited = config_.edit(controller->text());
    if (edited != controller->text()) controller->replaceDocument(edited);
  }
}

// Without a controller the page counts as clean, even if the title was changed. Typing the
// original title back clears the title's share of the dirty state.
bool EditorPage::isDirty() const {
  const orvia::CodeEditController* controller = view_->controller();
  if (!controller) return false;
  return controller->modified() || title_ != config_.title;
}

void EditorPage::syncBarState() {
  const orvia::CodeEditController* controller = view_->controller();
  // Text still being composed counts as undoable, although the history may not hold it yet.
  const EditorBarState next{history_->canRedo(), history_->canUndo() || (controller && !controller->composing().isEmpty()),
                            isDirty()};
  // Stops a rebuild on every keystroke: once undo and dirty are both true, further typing gives
  // the same flags and returns here.
  if (next == bar_) return;
  bar_ = next;
  rebuildBar();
}

void EditorPage::setTitleText(const QString& title) {
  // Ends the echo between field and page: text typed in the field arrives here, and setting the
  // field again would report the same title.
  if (title == title_) return;
  title_ = title;
  if (titleField_ && titleField_->text() != title) titleField_->setText(title);
  syncBarState();
}

void EditorPage::rebuildBar() {
  if (!scaffold_) return;
  const auto t = texts();
  // Focus is read before the new configuration is applied, because that builds a new title field.
  const bool titleFocused = titleField_ && titleField_->activeEditor() && titleField_->activeEditor()->hasFocus();
  // The bar is built again when the first edit makes the page dirty: the typing stays in the text.
  QPointer<QWidget> focused = QApplication::focusWidget();
  // Only focus inside the editor view is remembered; the title field is handled by its own flag.
  if (focused && !view_->isAncestorOf(focused)) focused = nullptr;
  ScaffoldConfig c{.body = view_};
  const bool titleEditable = config_.titleEditable;
  c.titleContent = [this, titleEditable, t](QWidget* parent) -> QWidget* {
    orvia::TextFieldConfig fc;
    // A borderless field in the bar's title style, so a title that cannot be edited reads as
    // the title.
    orvia::InputDecoration decoration{.hintText = t.unnamed()};
    decoration.border = decoration.enabledBorder = decoration.disabledBorder = decoration.focusedBorder =
        orvia::InputBorder::noBorder();
    fc.decoration = decoration;
    if (auto* bar = dynamic_cast<orvia::AppBar*>(parent)) fc.style = bar->titleStyle();
    fc.lengthLimit = 64;
    fc.enabled = titleEditable;
    fc.onChanged = [this](const QString& text) { setTitleText(text); };
    auto* field = new orvia::TextField(fc, parent);
    field->setObjectName(QStringLiteral("editorTitleField"));
    // The new field starts from the page's title, so a title typed earlier survives the rebuild.
    field->setText(title_);
    titleField_ = field;
    return field;
  };
  const bool hasDocument = view_->controller() != nullptr;
  c.actions.push_back(orvia::IconButtonData{.glyph = orvia::Glyphs::search(),
                                            .onPressed = hasDocument ? std::function<void()>([this] { search(false); }) : nullptr,
                                            .tooltip = t.search()});
  const AppSettingProps& props = container_.read(state::appSettingProvider);
  std::vector<orvia::PopupMenuItemPtr> sizes;
  for (EditorFontSize size : {EditorFontSize::standard, EditorFontSize::large, EditorFontSize::extraLarge}) {
    const QString label = size == EditorFontSize::standard ? t.standard() : size == EditorFontSize::large ? t.large() : t.extraLarge();
    sizes.push_back(orvia::PopupMenuItem::make({.label = label,
                                                .onSelected = [this, size] {
                                                  // Changes one value in a copy of the current
                                                  // settings. The watch set up in the constructor then
                                                  // updates the view and this menu.
                                                  container_.notifier(state::appSettingProvider).update([size](AppSettingProps p) {
                                                    p.editorFontSize = size;
                                                    return p;
                                                  });
                                                },
                                                .checked = props.editorFontSize == size}));
  }
  c.menuItems = {
      orvia::PopupMenuItem::make({.label = t.undo(), .onSelected = bar_.canUndo ? std::function<void()>([this] { history_->undo(); }) : nullptr}),
      orvia::PopupMenuItem::make({.label = t.redo(), .onSelected = bar_.canRedo ? std::function<void()>([this] { history_->redo(); }) : nullptr}),
      orvia::PopupMenuItem::make({.label = t.fontSize(), .children = sizes}),
      orvia::PopupMenuItem::make({.label = t.lineWrap(),
                                  .onSelected = [this] {
                                    container_.notifier(state::appSettingProvider).update([](AppSettingProps p) {
                                      // Flips the value current at the time of the tap, not the
                                      // one read when the bar was built.
                                      p.editorLineWrap = !p.editorLineWrap;
                                      return p;
                                    });
                                  },
                                  .checked = props.editorLineWrap}),
  };
  if (config_.onSave) {
    // With a save callback the button is always present, but it works only for unsaved changes,
    // outside a running save and when editing is allowed.
    const bool enabled = bar_.dirty && !saving_ && !readOnly_;
    c.confirmAction = orvia::IconButtonData{.glyph = orvia::Glyphs::check(),
                                            .onPressed = enabled ? std::function<void()>([this] { save(); }) : nullptr,
                                            .tooltip = t.save()};
  }
  scaffold_->setConfig(std::move(c));
  // While a save runs, mouse input passes the editor view by.
  view_->setAttribute(Qt::WA_TransparentForMouseEvents, saving_);
  if (titleFocused && titleField_ && titleField_->activeEditor()) {
    titleField_->activeEditor()->setFocus();
  } else if (focused && focused->isVisible() && !focused->hasFocus()) {
    focused->setFocus();
  }
}

// The text is read when the callback asks for it, not when this object is made. If the view or its
// controller is gone by then, the result is an empty string.
EditorContent EditorPage::content() {
  QPointer<EditorView> view(view_);
  return EditorContent([view] { return view && view->controller() ? view->controller()->text() : QString(); });
}

void EditorPage::save() {
  if (!config_.onSave || readOnly_ || saving_) return;
  // Committing comes before the dirty check, so half-composed input counts as a change and is part
  // of the saved text.
  if (view_->controller()) view_->controller()->commitComposing();
  if (!isDirty()) return;
  runSave();
}

QCoro::Task<void> EditorPage::runSave() {
  // Routes above the page (a menu, a popup) close first.
  orvia::Route* own = orvia::Route::of(this);
  if (orvia::Navigator* navigator = orvia::Navigator::of(this); navigator && own) {
    // Stops at the page's own route, or as soon as a pop is refused, so it cannot loop forever.
    while (navigator->current() && navigator->current() != own && navigator->pop()) {
    }
  }
  const LifeWatch alive = lifetime_.watch();
  QPointer<EditorPage> self(this);
  // Set before the callback starts: it blocks a second save and, through the rebuild, disables the
  // button.
  saving_ = true;
  rebuildBar();
  try {
    co_await config_.onSave(this, title_, content());
  } catch (...) {
    // Reporting a failed save is the callback's task.
  }
  // The page may have been closed during the save, so its members are off limits until this check
  // passes.
  if (!alive || !self) co_return;
  saving_ = false;
  rebuildBar();
}

// Leaving is allowed at once when there is no callback or nothing changed. Otherwise the caller
// gets an open answer that `askPop` completes, which needs both copies to share one result.
orvia::RouteFuture<bool> EditorPage::handlePop() {
  if (view_->controller()) view_->controller()->commitComposing();
  if (!config_.onPop || !isDirty()) return orvia::RouteFuture<bool>::ready(true);
  orvia::RouteFuture<bool> answer;
  askPop(answer);
  return answer;
}

QCoro::Task<void> EditorPage::askPop(orvia::RouteFuture<bool> answer) {
  const LifeWatch alive = lifetime_.watch();
  QPointer<EditorPage> self(this);
  bool allow = false;
  try {
    allow = co_await config_.onPop(this, title_, content());
  } catch (...) {
    allow = false;
  }
  // Completed on every path, so the navigator is not left waiting. An exception or a page that has
  // since gone gives false.
  answer.complete(allow && alive && self);
}

void EditorPage::search(bool replace) {
  if (!view_->controller()) return;
  // On a read-only page a request to replace opens the plain search.
  view_->search(replace && !readOnly_);
}

}  // namespace veldra
