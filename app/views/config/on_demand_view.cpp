/*
 * Builds the on-demand screen: a permission row above an editable list of SSIDs. The list and the
 * selection both live in the state container, the selection under a key of this screen's own, and
 * the handlers only write to those stores. Listeners registered in the constructor then replace
 * the list widget, or the whole page when the permission changes. Dialogs and permission requests
 * run as coroutines that can outlast the screen, so they hold it weakly and check it after
 * waiting. The list rules are free functions without state, and the hooks let a caller replace the
 * dialogs and the settings link.
 */
#include "views/config/on_demand_view.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include "base/common_print.h"
#include "base/completion.h"
#include "base/ids.h"
#include "components/app_glyphs.h"
#include "components/list_item.h"
#include "components/page_bits.h"
#include "components/page_scaffold.h"
#include "components/settings_glyphs.h"
#include "components/settings_rows.h"
#include "components/themed_text.h"
#include "manager/dialogs.h"
#include "models/collection_utils.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/lists/list_sections.h"
#include "orvia_ui/lists/reorderable_column.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/lists/selectable_row.h"
#include "orvia_ui/lists/sortable_items.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "orvia_ui/theme/spacing.h"
#include "orvia_ui/widgets/glyph_icon.h"
#include "orvia_ui/widgets/null_status.h"
#include "state/providers/location_permissions.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "system/url_launch.h"
#include "base/platform_channel.h"

namespace veldra {

std::optional<QString> validateSsid(const QString& value, const QStringList& list, const std::optional<QString>& edited,
                                    const AppLocalizations& l10n) {
  const QString name = QStringLiteral("SSID");
  if (value.isEmpty()) return l10n.emptyTip(name);
  // When adding, edited is empty and compares unequal to every value, so any name in the list is
  // refused. When editing "Home" in [Home, Cafe], "Home" passes and "Cafe" is refused.
  if (list.contains(value) && value != edited) return l10n.existsTip(name);
  return std::nullopt;
}

QStringList ssidsAfterEdit(const QStringList& list, const std::optional<QString>& edited, const QString& value) {
  // Without this early return, confirming an unchanged name would move it to the end of the list.
  if (edited && *edited == value) return list;
  QStringList out;
  for (const QString& s : list) {
    if (edited && s == *edited) continue;
    if (!out.contains(s)) out << s;
  }
  // Removing the value first keeps it unique, and the result is placed last. From [A, B, C],
  // editing B to D gives [A, C, D], and editing B to A gives [C, A].
  out.removeAll(value);
  out << value;
  return out;
}

QSet<QString> toggledSelectAll(const QSet<QString>& selection, const QStringList& list) {
  const QSet<QString> all(list.begin(), list.end());
  // This is a subset test, so selected names that are no longer in the list do not matter: {A, B,
  // X} against [A, B] counts as everything and clears. {A} against [A, B] gives {A, B}. An empty
  // list gives an empty selection.
  return selection.contains(all) && !all.isEmpty() ? QSet<QString>() : all;
}

QStringList ssidsAfterDelete(const QStringList& list, const QSet<QString>& selection) {
  QStringList out;
  for (const QString& s : list) {
    if (!selection.contains(s)) out << s;
  }
  return out;
}

namespace {

// Fills in only the hooks left empty, so a caller can replace one and keep the others. Afterwards
// each hook can be called without a null check.
OnDemandHooks withDefaults(OnDemandHooks h) {
  if (!h.askSsid) {
    h.askSsid = [](QWidget* context, QString title, QString value,
                   std::function<std::optional<QString>(const QString&)> validator) -> QCoro::Task<std::optional<QString>> {
      // Turns the dialog's callback into something a coroutine can await: the callback completes
      // its copy of the completion, and the wait below then returns the answer.
      Completion<std::optional<QString>> result;
      showInputDialog(context,
                      orvia::InputDialogConfig{.title = title, .value = value, .validator = validator, .maxLength = kSsidMaxLength},
                      [result](std::optional<QString> answer) mutable { result.complete(std::move(answer)); });
      co_return co_await result.wait();
    };
  }
  if (!h.settingsPrompt) {
    h.settingsPrompt = [](QWidget* context) -> QCoro::Task<bool> {
      const AppLocalizations t;
      const auto answer = co_await manager::dialogs().showMessage(
          t.locationPermissionDeniedMessage(),
          manager::MessageOptions{.title = t.locationPermissionRequired(), .confirmText = t.go(), .context = context});
      // Only an explicit confirmation counts. A missing answer and a refusal both become false.
      co_return answer == std::optional<bool>(true);
    };
  }
  if (!h.openLocationSettings) {
    // The ms-settings scheme belongs to Windows and leads to its location privacy page.
    h.openLocationSettings = [] { openUrlOutside(QUrl(QStringLiteral("ms-settings:privacy-location"))); };
  }
  return h;
}

// The authorize button: as wide as the wider of its two texts, so it keeps its size.
class AuthorizeButton : public QWidget {
 public:
  // theme_ is declared last, so the other members already have their defaults when it is set up.
  // Until the button exists, applyColours() returns without doing anything.
  AuthorizeButton(bool granted, std::function<void()> onPressed) : theme_(this, [this] { applyColours(); }) {
    const AppLocalizations t;
    config_ = orvia::LabelButtonConfig{.label = granted ? t.authorized() : t.tapToAuthorize(), .onPressed = std::move(onPressed)};
    pending_ = !granted;
    button_ = orvia::makeFilledButton(config_, this);
    button_->setObjectName(QStringLiteral("authorizeButton"));
    // The two probes exist only to be measured and have no parent, so they are deleted by hand. If
    // the texts needed 90 and 120 pixels, the width would be 120 in either state.
    auto* probeA = orvia::makeFilledButton({.label = t.authorized()});
    auto* probeB = orvia::makeFilledButton({.label = t.tapToAuthorize()});
    width_ = std::max(probeA->sizeHint().width(), probeB->sizeHint().width());
    delete probeA;
    delete probeB;
    applyColours();
  }
  orvia::LabelButton* button() const { return button_; }
  QSize sizeHint() const override { return QSize(width_, button_->sizeHint().height()); }

 protected:
  void resizeEvent(QResizeEvent*) override { button_->setGeometry(rect()); }

 private:
  // An action still to take: the tertiary container pair.
  void applyColours() {
    // Once permission is granted the button keeps the default filled style, so theme changes need
    // no work here.
    if (!pending_ || !button_) return;
    const auto theme = orvia::Theme::of(theme_);
    if (!theme) return;
    const auto& scheme = theme->colorScheme();
    orvia::ButtonStyle style;
    style.backgroundColor = orvia::allStates(scheme.tertiaryContainer);
    style.foregroundColor = orvia::allStates(scheme.onTertiaryContainer);
    // The whole config is handed over again, which is why it is kept as a member: the label and
    // the press action have to come along with the new colours.
    config_.style = style;
    button_->setLabelConfig(config_);
  }
  orvia::LabelButtonConfig config_;
  orvia::LabelButton* button_ = nullptr;
  int width_ = 0;
  bool pending_ = false;
  orvia::WidgetThemeContext theme_;
};

// A row's check box, or its sort handle while the page sorts.
class SsidTrailing : public orvia::SortableTrailing {
 public:
  SsidTrailing(std::size_t index, QWidget* check) : SortableTrailing(orvia::SortableItemState{index, false}, check) {
    watch_ = orvia::SortableItem::watch(this, [this](std::optional<orvia::SortableItemState> item) {
      // Without an item state the trailing keeps the last one it had, which at first is its own
      // index with sorting off.
      if (item) setItem(*item);
    });
  }

 private:
  Subscription watch_;
};

}  // namespace

OnDemandView::OnDemandView(state::Container& container, QWidget* parent, OnDemandHooks hooks)
    : QWidget(parent), container_(container), hooks_(withDefaults(std::move(hooks))) {
  setObjectName(QStringLiteral("onDemandView"));
  // A fresh id for each screen, so two open at the same time do not share a selection.
  selectionKey_ = QStringLiteral("onDemand/") + QString::number(snowflake().id());
  // The selection lives as long as the screen: this listener keeps it.
  lifetime_.add(container_.listen(state::itemsProvider(selectionKey_), [this](const auto&, const auto&) { rebuildList(); }));
  lifetime_.add(container_.listen(state::excludeSSIDsProvider, [this](const auto&, const auto&) {
    rebuildList();
    // Sorting is offered from two SSIDs on. The bar changes after this notification: changing
    // the scaffold inside it left the selection's later notifications unheard.
    if ((ssids().size() > 1) == sortable_) return;
    // Flipped at once, so the next notification compares with the newest state. Going from 1 SSID
    // to 2 turns it on, and from 2 to 3 returns above. If the list goes 1, 2, 1 before the queued
    // calls run, both find the config already matching and do nothing.
    sortable_ = !sortable_;
    // With this as the context object, Qt drops the queued call if the screen is destroyed first.
    QMetaObject::invokeMethod(this, [this] {
      // Starts from the present config, so the body, title and actions stay and only the sort flag
      // changes.
      ScaffoldConfig config = scaffold_->config();
      if (config.sortable == sortable_) return;
      config.sortable = sortable_;
      scaffold_->setConfig(std::move(config));
    }, Qt::QueuedConnection);
  }));
  // The button's label, width and colours are settled when it is made, so a permission change
  // builds the page again. The selection survives this because it is kept in the container.
  lifetime_.add(container_.listen(state::locationPermissionsProvider, [this](const auto&, const auto&) {
    scaffold_->setConfig(build());
  }));
  // Comes last because scaffold_ is null until build() has returned, and the listeners above use
  // it. build() itself only reads the stores.
  scaffold_ = new Scaffold(build(), this);
}

// Ends the lifetime before any member or child widget is destroyed, so that coroutines holding a
// watch on it can tell that the screen has gone.
OnDemandView::~OnDemandView() { lifetime_.end(); }

QStringList OnDemandView::ssids() const { return container_.read(state::excludeSSIDsProvider); }

QSet<QString> OnDemandView::selection() const { return container_.read(state::itemsProvider(selectionKey_)); }

// Replaces the whole selection. The constructor's listener rebuilds the list, so callers need not
// do it.
void OnDemandView::setSelection(QSet<QString> selection) {
  container_.notifier(state::itemsProvider(selectionKey_)).setState(std::move(selection));
}

QStringList OnDemandView::headerActions() const { return headerActions_; }

ScaffoldConfig OnDemandView::build() {
  const AppLocalizations t;
  auto* column = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.bottom = 16, .sides = 16});
  const bool granted = container_.read(state::locationPermissionsProvider) == WifiSsidPermission::granted;
  auto* authorize = new AuthorizeButton(granted, [this] { handleAuthorize(); });
  auto* permission = ListItem::plain(ListItemParts{.title = t.locationPermission(), .leadingGlyph = SettingsGlyphs::location(),
                                                   .trailing = authorize});
  column->add(orvia::generateSection({permission}, t.prerequisites(), t.locationPermissionDesc()));
  listSlot_ = new QWidget;
  auto* slotLayout = new QVBoxLayout(listSlot_);
  slotLayout->setContentsMargins(0, 0, 0, 0);
  // The old list belongs to the body being replaced, so rebuildList() must not touch it. The new
  // slot and its layout have to be ready before that call.
  list_ = nullptr;
  rebuildList();
  column->add(listSlot_);
  column->add(new orvia::ListFooter(t.excludeSsidsDesc()));
  // Keeps the member equal to the flag in the config returned below; the SSID listener relies on
  // that to notice a change.
  sortable_ = ssids().size() > 1;
  return ScaffoldConfig{.body = column,
                        .title = t.onDemand(),
                        .actions = {orvia::IconButtonData{.glyph = SettingsGlyphs::help(),
                                                          .onPressed = [this] { (void)Completion<>::from(showOnDemandHelp(this)); },
                                                          .tooltip = t.onDemandHelpTitle()}},
                        .sortable = sortable_};
}

QWidget* OnDemandView::buildList() {
  const AppLocalizations t;
  const QStringList list = ssids();
  const QSet<QString> selected = selection();
  std::vector<orvia::IconButtonData> actions;
  headerActions_.clear();
  // The selection alone decides the header: with nothing selected it offers adding, otherwise
  // deleting and selecting all. headerActions_ records the same choice as text and has to be kept
  // in step with the buttons.
  if (selected.isEmpty()) {
    actions.push_back({.glyph = AppGlyphs::plus(), .onPressed = [this] { handleAddOrEdit(std::nullopt); }, .tooltip = t.add()});
    headerActions_ << t.add();
  } else {
    actions.push_back({.glyph = AppGlyphs::bin(), .onPressed = [this] { handleDelete(); }, .tooltip = t.delete_()});
    actions.push_back({.glyph = SettingsGlyphs::check(), .onPressed = [this] { handleSelectAll(); }, .tooltip = t.selectAll()});
    headerActions_ << t.delete_() << t.selectAll();
  }
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(new orvia::ListHeader(t.excludeSsids(), actions));
  if (list.isEmpty()) {
    auto* empty = new orvia::NullStatus(illustrationOf(NullStatusIllustration::wifi));
    empty->setTitle(t.ssidsEmpty());
    empty->setObjectName(QStringLiteral("ssidsEmpty"));
    empty->setMinimumHeight(240);
    layout->addWidget(empty);
    return box;
  }
  std::vector<QWidget*> rows;
  // Can be fixed at build time because each change of the selection builds the list again with new
  // row callbacks.
  const bool selecting = !selected.isEmpty();
  for (const QString& ssid : list) {
    auto* check = new orvia::RowCheckBox;
    check->setChecked(selected.contains(ssid));
    // Reads the selection at the press and captures the name by value, since the loop variable is
    // gone by then. Writing the selection leads to a new list, so this check box is itself
    // replaced.
    check->onToggle = [this, ssid] {
      QSet<QString> next = selection();
      if (next.contains(ssid)) next.remove(ssid);
      else next.insert(ssid);
      setSelection(next);
    };
    // In sort mode the check box gives way to the row's sort handle.
    auto* trailing = new SsidTrailing(std::size_t(rows.size()), check);
    auto* row = ListItem::plain(ListItemParts{.title = ssid, .titleLines = 2, .trailing = trailing, .selected = selected.contains(ssid)},
                                [this, ssid, selecting, check] {
                                  // While anything is selected, the whole row acts as its check
                                  // box; otherwise pressing it opens the edit dialog.
                                  if (selecting) check->onToggle();
                                  else handleAddOrEdit(ssid);
                                });
    rows.push_back(row);
  }
  // In sort mode (the bar's sort action) a row is dragged to its new place.
  QPointer<OnDemandView> self = this;
  auto* column = new orvia::ReorderableColumn([self](std::size_t from, std::size_t to) {
    if (self) self->handleReorder(int(from), int(to));
  });
  column->setObjectName(QStringLiteral("ssidList"));
  column->setRows(std::move(rows));
  layout->addWidget(column);
  return box;
}

void OnDemandView::rebuildList() {
  if (!listSlot_) return;
  QWidget* next = buildList();
  if (list_) {
    // A press on a row or check box of the old list can lead here, so deletion waits until that
    // handler has returned. Hiding it at once keeps the two lists from showing together.
    list_->hide();
    list_->deleteLater();
  }
  list_ = next;
  listSlot_->layout()->addWidget(list_);
}

// Without a value it adds an SSID, with one it replaces that SSID. It returns as soon as the
// dialog is waiting, and the list is written later from the coroutine.
void OnDemandView::handleAddOrEdit(std::optional<QString> edited) {
  // The lambda captures nothing on purpose: it is a temporary, and captures would be gone once the
  // coroutine resumes. Parameters are copied into the coroutine's own frame and last as long as it
  // does.
  auto run = [](QPointer<OnDemandView> self, LifeWatch alive, OnDemandHooks hooks,
                std::optional<QString> edited) -> QCoro::Task<void> {
    const AppLocalizations t;
    state::Container* c = &self->container_;
    auto validator = [c, edited](const QString& value) -> std::optional<QString> {
      // Reads the list on each call, so a typed name is checked against what is stored at that
      // moment.
      return validateSsid(value, c->read(state::excludeSSIDsProvider), edited, AppLocalizations());
    };
    const auto value = co_await hooks.askSsid(self, edited ? t.editSsid() : t.addSsid(), edited.value_or(QString()), validator);
    // The screen is checked first, because the validator and the update both use its container.
    // The value is then validated again, since the list may have changed while the dialog was
    // open. Cancelling gives no value and changes nothing.
    if (!alive || !self || !value || validator(*value)) co_return;
    const QString v = *value;
    self->container_.notifier(state::excludeSSIDsProvider).update([&](const QStringList& list) { return ssidsAfterEdit(list, edited, v); });
  };
  (void)Completion<>::from(run(this, lifetime_.watch(), hooks_, std::move(edited)));
}

void OnDemandView::handleSelectAll() { setSelection(toggledSelectAll(selection(), ssids())); }

void OnDemandView::handleDelete() {
  const QSet<QString> selected = selection();
  container_.notifier(state::excludeSSIDsProvider).update([&](const QStringList& list) { return ssidsAfterDelete(list, selected); });
  // Names left in the selection would keep the header on its delete actions. Deleting {A, C} from
  // [A, B, C] leaves [B] and an empty selection, so adding is offered again.
  setSelection({});
}

void OnDemandView::handleReorder(int from, int to) {
  container_.notifier(state::excludeSSIDsProvider).update([&](const QStringList& list) {
    const std::vector<QString> v(list.begin(), list.end());
    // A negative index is raised to 0 before the cast; otherwise -1 would turn into a huge
    // unsigned number.
    const auto moved = copyAndReorder(v, std::size_t(std::max(0, from)), std::size_t(std::max(0, to)));
    return QStringList(moved.begin(), moved.end());
  });
}

// Takes one of three ways. Granted does nothing, permanently denied goes straight to the settings
// prompt, and any other state asks for the permission first and prompts only if the answer is not
// granted.
void OnDemandView::handleAuthorize() {
  auto run = [](QPointer<OnDemandView> self, LifeWatch alive, OnDemandHooks hooks) -> QCoro::Task<void> {
    state::Container* c = &self->container_;
    const WifiSsidPermission current = c->read(state::locationPermissionsProvider);
    if (current == WifiSsidPermission::granted) co_return;
    bool prompt = current == WifiSsidPermission::permanentlyDenied;
    if (!prompt) {
      std::optional<WifiSsidPermission> answer;
      try {
        answer = co_await c->notifier(state::locationPermissionsProvider).request();
      } catch (const PlatformChannelException& e) {
        logWarning(QStringLiteral("requestPermission error ") + compactError(e));
        co_return;
      }
      // No answer, or a screen closed during the request, stops here. This must come before the
      // prompt, which needs the screen as its context.
      if (!answer || !alive || !self) co_return;
      if (*answer == WifiSsidPermission::granted) co_return;
      prompt = true;
    }
    if (!self) co_return;
    const bool go = co_await hooks.settingsPrompt(self);
    // Uses the coroutine's own copy of the hooks, so it works even if the screen was closed while
    // the prompt was open.
    if (go) hooks.openLocationSettings();
  };
  (void)Completion<>::from(run(this, lifetime_.watch(), hooks_));
}

void OnDemandView::resizeEvent(QResizeEvent*) { scaffold_->setGeometry(rect()); }

// ---- help

namespace {

QWidget* helpCard(const orvia::GlyphPtr& glyph, const QString& title, const QString& detail) {
  auto* card = new QWidget;
  card->setMaximumWidth(520);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(orvia::space::lg, orvia::space::lg, orvia::space::lg, orvia::space::lg);
  column->setSpacing(orvia::space::sm);
  auto* head = new QHBoxLayout;
  head->setSpacing(10);
  head->addWidget(new orvia::GlyphIcon(glyph));
  // The stretch of 1 gives the title all the width the icon leaves.
  head->addWidget(new ThemedText(title, orvia::AppTextStyle::headline, true), 1);
  column->addLayout(head);
  column->addWidget(new ThemedText(detail, orvia::AppTextStyle::footnote, false,
                                   [](const orvia::ColorScheme& s) { return s.onSurfaceVariant; }));
  return orvia::generateSection({card});
}

}  // namespace

QCoro::Task<void> showOnDemandHelp(QWidget* context) {
  // The sheet calls this builder with the parent for the page. The coroutine waits on the sheet,
  // so a caller that awaits it resumes only after that wait ends.
  co_await orvia::showSnapSheet(context, [](QWidget* parent, orvia::SheetScrollController*) -> QWidget* {
    const AppLocalizations t;
    auto* column = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.bottom = 20, .sides = 16});
    column->add(helpCard(SettingsGlyphs::wifi(), t.onDemandHelpSetupTitle(), t.onDemandHelpSetupDetail()), 16);
    column->add(helpCard(SettingsGlyphs::location(), t.onDemandHelpExampleTitle(), t.onDemandHelpExampleDetail()));
    auto* page = new Scaffold(ScaffoldConfig{.body = column, .title = t.onDemandHelpTitle()}, parent);
    page->setObjectName(QStringLiteral("onDemandHelp"));
    return page;
  });
}

}  // namespace veldra
