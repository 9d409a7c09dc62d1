/*
 * Shows and edits one profile's own rules and its match target, and offers a second page that
 * turns global rules on or off for that profile. Rules, profiles, config and the row selection
 * live in the state container. User actions write to a notifier there, and listeners set up in the
 * constructors read the new state back and redraw, so handlers do not touch the widgets
 * themselves. Widgets whose content changes are mostly replaced rather than updated. Callbacks and
 * coroutines can outlive the page, so they go through a QPointer, a life watch, or a copied
 * container pointer and profile id.
 */
#include "views/profiles/extend_standard.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "base/completion.h"
#include "base/ids.h"
#include "base/search.h"
#include "components/app_glyphs.h"
#include "components/list_item.h"
#include "components/page_bits.h"
#include "components/page_scaffold.h"
#include "components/rule_form.h"
#include "components/rule_item.h"
#include "components/rule_presets.h"
#include "enum/rule_target.h"
#include "l10n/app_localizations.h"
#include "manager/dialogs.h"
#include "orvia_ui/frame/pop_scope.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/lists/list_sections.h"
#include "orvia_ui/lists/reorderable_list_view.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/navigation/page_push.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "orvia_ui/theme/spacing.h"
#include "orvia_ui/theme/theme.h"
#include "state/collections/profiles.h"
#include "state/collections/rules.h"
#include "state/providers/core_params.h"
#include "state/providers/runtime_providers.h"
#include "views/added_rules_view.h"

namespace veldra {

// Answers true only when the target is known to be absent. An unset target or a config that has
// not loaded gives false, so no error is shown while loading. With groups {Auto} and proxies {JP},
// the target "HK" is missing, while "JP" is not.
bool matchTargetMissing(const std::optional<QString>& target, const std::optional<ClashConfig>& config) {
  if (!target || !config) return false;
  if (ruleTargets().contains(*target)) return false;
  for (const ProxyGroup& g : config->proxyGroups)
    if (g.name == *target) return false;
  for (const Proxy& p : config->proxies)
    if (p.name == *target) return false;
  return true;
}

// The first section holds one empty string, the picker's value for "no target of its own":
// setMatchTarget turns it into nullopt and the label function shows it as the follow-profile text.
// Without a config, the group and proxy sections stay empty and the built-in names are still
// offered.
std::vector<SelectionSection> matchTargetSections(const std::optional<ClashConfig>& config, const AppLocalizations& l10n) {
  QSet<QString> groupNames;
  std::vector<QString> groups, proxies;
  // One map serves both lookups, so keys carry a prefix: a group and a proxy with the same name
  // would otherwise overwrite each other's type.
  QHash<QString, QString> types;
  if (config) {
    for (const ProxyGroup& g : config->proxyGroups) {
      groupNames.insert(g.name);
      groups.push_back(g.name);
      types.insert(QStringLiteral("g:") + g.name, wireNameQ(g.type));
    }
    for (const Proxy& p : config->proxies) {
      proxies.push_back(p.name);
      types.insert(QStringLiteral("p:") + p.name, p.type);
    }
  }
  // A built-in name that a group also uses is left to the group section, so it is not listed
  // twice.
  std::vector<QString> basic;
  for (const QString& name : ruleTargetNames())
    if (!groupNames.contains(name)) basic.push_back(name);
  // Both lookups capture the map by value because they are returned inside the sections and run
  // after this function's locals are gone.
  auto groupType = [types](const QString& v) -> std::optional<QString> { return types.value(QStringLiteral("g:") + v); };
  auto proxyType = [types](const QString& v) -> std::optional<QString> { return types.value(QStringLiteral("p:") + v); };
  return {SelectionSection{.items = {QString()}},
          SelectionSection{.title = l10n.basicStrategy(), .items = basic},
          SelectionSection{.title = l10n.ruleTarget(), .items = groups, .subtitleOf = groupType},
          SelectionSection{.title = l10n.proxies(), .items = proxies, .subtitleOf = proxyType}};
}

// ---- Standard content ----

StandardContent::StandardContent(state::Container& container, qint64 profileId, QWidget* parent)
    : QWidget(parent), container_(container), profileId_(profileId), selectionKey_(uniqueId()) {
  setObjectName(QStringLiteral("extendStandard"));
  // Allocated once and never replaced here: rows keep the raw pointer, and applyList assigns new
  // contents into the same object.
  look_ = std::make_unique<RuleRowLook>();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // An empty host keeps the header's place in the layout, so applyHeader can swap the header
  // without knowing its index.
  headerHost_ = new QWidget;
  headerHost_->setLayout(new QVBoxLayout);
  headerHost_->layout()->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(headerHost_);

  // The first call appends to the layout, so it has to stand between the header host and the
  // spacing below. Later calls put the new list where the old one was.
  makeList();
  layout->addSpacing(orvia::space::lg);
  moreHost_ = new QWidget;
  moreHost_->setLayout(new QVBoxLayout);
  moreHost_->layout()->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(moreHost_);

  QPointer<StandardContent> self = this;
  lifetime_ += container_.listen(state::profileRulesProvider(profileId_), [self](const auto&, const auto&) {
    if (self) self->onRules();
  });
  // Selection writers just set the state. The redraw of header and rows comes from here.
  lifetime_ += container_.listen(state::itemsProvider(selectionKey_), [self](const auto&, const auto&) {
    if (!self) return;
    self->applyHeader();
    self->applyList();
  });
  auto more = [self](const auto&, const auto&) {
    if (self) self->applyMore();
  };
  lifetime_ += container_.listen(state::profilesProvider, more, false);
  lifetime_ += container_.listen(state::clashConfigProvider(profileId_), more, false);
  // First fill: the list made above has no rows yet, and the lower host is still empty.
  onRules();
  applyMore();
}

// Creates an unfilled list with its tap callbacks and puts it in the old one's place. Row count,
// builder and height are not set here, so the caller must go on to do that, as applyList does.
void StandardContent::makeList() {
  orvia::OrviaReorderableListView::Options options;
  options.sorting = true;  // a drag starts on pointer down
  auto* list = new orvia::OrviaReorderableListView(options);
  list->setObjectName(QStringLiteral("extendRules"));
  // Tap callbacks carry just a row index. The filter records where the press landed, which
  // handleRowTap needs to tell the check box and the tip from the rest of the row.
  list->view().installEventFilter(this);
  QPointer<StandardContent> self = this;
  list->view().onTap = [self](std::size_t index) {
    if (self) self->handleRowTap(index, self->pressAt_.value_or(QPointF(-1, -1)));
  };
  // Activation has no pointer position. The negative point makes handleRowTap skip its hit tests
  // and treat the row as a whole.
  list->view().onActivate = [self](std::size_t index) {
    if (self) self->handleRowTap(index, QPointF(-1, -1));
  };
  list->view().onToggle = [self](std::size_t index) {
    if (self && index < std::size_t(self->rules_.size())) self->handleSelected(self->rules_[qsizetype(index)].id);
  };
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  if (list_) {
    layout->replaceWidget(list_, list);
    // Hidden at once so it is not seen beside its replacement, and deleted later because one of
    // its own callbacks may still be on the stack.
    list_->hide();
    list_->deleteLater();
  } else {
    layout->addWidget(list);
  }
  list_ = list;
  builtCount_ = 0;
}

StandardContent::~StandardContent() {
  // Watches end first, so a dialog or form still being awaited finds its watch dead and stops. The
  // listeners go while the members they use still exist.
  callbacks_.end();
  backLayer_.reset();
  lifetime_.end();
}

// Ids are stored as decimal strings under a key made for this instance, so two open pages do not
// share a selection. This is the inverse of the conversion in setSelection.
QSet<qint64> StandardContent::selection() const {
  QSet<qint64> out;
  for (const auto& id : container_.read(state::itemsProvider(selectionKey_))) out.insert(id.toLongLong());
  return out;
}

void StandardContent::setSelection(const QSet<qint64>& ids) {
  QSet<QString> keys;
  for (qint64 id : ids) keys.insert(QString::number(id));
  container_.notifier(state::itemsProvider(selectionKey_)).setState(std::move(keys));
}

// A provider without a value counts as an empty list, which also empties the selection. With 2 and
// 5 selected and rules 1 and 2 left, the selection becomes {2} and the method returns early.
void StandardContent::onRules() {
  rules_ = container_.read(state::profileRulesProvider(profileId_)).valueOrNull().value_or(QList<Rule>());
  // Rules deleted elsewhere leave the selection.
  QSet<qint64> ids;
  for (const Rule& r : rules_) ids.insert(r.id);
  const QSet<qint64> selected = selection();
  if (!(selected - ids).isEmpty()) {
    setSelection(selected & ids);
    return;  // the selection's listener lays out again
  }
  applyHeader();
  applyList();
}

void StandardContent::handleSelected(qint64 id) {
  QSet<qint64> next = selection();
  if (next.contains(id)) next.remove(id);
  else next.insert(id);
  setSelection(next);
}

void StandardContent::handleSelectAll() {
  QList<qint64> ids;
  for (const Rule& r : rules_) ids.push_back(r.id);
  setSelection(selectAllOf(selection(), ids));
}

void StandardContent::handleDelete() {
  // The lambda captures nothing and takes parameters instead: these are copied into the coroutine
  // frame, while captures would die with the lambda object at the first suspension.
  auto task = [](QPointer<StandardContent> self, LifeWatch alive) -> QCoro::Task<void> {
    const AppLocalizations t;
    const auto answer = co_await manager::dialogs().showMessage(
        t.deleteMultipTip(t.rule()), manager::MessageOptions{.title = t.tip(), .confirmText = t.delete_(), .destructive = true});
    // The page may have gone while the dialog was open, so both guards come before any use of it.
    // No answer counts the same as a refusal.
    if (!alive || !self || answer != std::optional<bool>(true)) co_return;
    self->deleteSelected();
  };
  (void)Completion<>::from(task(this, callbacks_.watch()));
}

// Reads the selection at the time of confirmation, not when the dialog opened.
void StandardContent::deleteSelected() {
  const QSet<qint64> ids = selection();
  if (ids.isEmpty()) return;
  container_.notifier(state::profileRulesProvider(profileId_)).delAll(ids);
  setSelection({});
}

// The sheet's callback holds the container and id rather than this widget, so adding presets does
// not depend on the page still being there. The container must outlive the sheet. The existing
// rules are a snapshot from the moment of opening.
void StandardContent::handleQuickActions() {
  state::Container* c = &container_;
  const qint64 id = profileId_;
  const QList<Rule> existing = rules_;
  (void)orvia::showSheet(
      [c, id, existing](QWidget* parent) -> QWidget* {
        return new RulePresetSheet(existing, [c, id](const QList<Rule>& added) {
          if (!added.isEmpty()) c->notifier(state::profileRulesProvider(id)).putAll(added);
        }, parent);
      },
      this);
}

void StandardContent::handleReorder(std::size_t from, std::size_t to) {
  if (from == to) return;
  container_.notifier(state::profileRulesProvider(profileId_)).order(int(from), int(to));
}

// Adds when given nullopt and edits otherwise; both end in the same put. The rule is taken by
// value so that it lives in the coroutine frame across the wait. An empty result from the form
// writes nothing.
QCoro::Task<void> StandardContent::handleAddOrUpdate(std::optional<Rule> rule) {
  const LifeWatch alive = callbacks_.watch();
  state::Container* c = &container_;
  const qint64 id = profileId_;
  const auto saved = co_await showRuleForm(*c, this, std::move(rule));
  if (!alive || !saved) co_return;
  c->notifier(state::profileRulesProvider(id)).put(*saved);
}

// Tests the press in order: check box, tip, then the row itself. During selection the tip is not
// tested and a tap anywhere on the row toggles it; otherwise the row opens its rule for editing.
// The point is in the list view's coordinates, and a negative x means there is none.
void StandardContent::handleRowTap(std::size_t index, QPointF point) {
  if (index >= std::size_t(rules_.size())) return;
  const Rule rule = rules_[qsizetype(index)];
  const bool selecting = !selection().isEmpty();
  const auto rect = list_->view().itemRect(index);
  if (rect && point.x() >= 0) {
    // A temporary row, set up with the same rule, validity and selection mode as the drawn one,
    // supplies the hit areas. Keep its arguments in step with the row builder in applyList, or
    // presses will be tested against a different layout.
    RuleRowItem probe(look_.get());
    probe.set(rule, ruleValidity(rule, true, {}), false, selecting, true, std::nullopt);
    // Makes the point relative to the row: a press at (20, 140) on a row starting at (0, 120)
    // becomes (20, 20).
    const QPointF local = point - rect->topLeft();
    if (probe.checkBoxRect(rect->size()).contains(local)) {
      handleSelected(rule.id);
      return;
    }
    if (!selecting) {
      // The tip's target grows by 6 on each side, so a 16 by 16 mark accepts presses in a 28 by 28
      // area.
      if (const auto tip = probe.tipRect(rect->size()); tip && tip->adjusted(-6, -6, 6, 6).contains(local)) {
        (void)Completion<>::from([](QString text) -> QCoro::Task<void> {
          (void)co_await manager::dialogs().showAlert(text);
        }(ruleTipMessage(rule, probe.validity())));
        return;
      }
    }
  }
  if (selecting) handleSelected(rule.id);
  else (void)handleAddOrUpdate(rule);
}

// Just records the position and lets the event continue, so the view still handles the press. A
// replaced list that awaits deletion no longer matches the comparison.
bool StandardContent::eventFilter(QObject* watched, QEvent* event) {
  if (list_ && watched == &list_->view() && event->type() == QEvent::MouseButtonPress)
    pressAt_ = static_cast<QMouseEvent*>(event)->position();
  return QWidget::eventFilter(watched, event);
}

void StandardContent::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange) applyList();
}

// The parent, theme or screen may differ from those at construction, so the rows are measured
// again when shown.
void StandardContent::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  applyList();
}

void StandardContent::applyHeader() {
  const bool selecting = !selection().isEmpty();
  // The buttons depend on whether anything is selected, not on how many: going from one to two
  // selected rows keeps the header, while going from none to one replaces it.
  if (headerSelecting_ == selecting && header_) return;
  headerSelecting_ = selecting;
  const AppLocalizations t;
  QPointer<StandardContent> self = this;
  std::vector<orvia::IconButtonData> actions;
  if (!selecting) {
    actions = {orvia::IconButtonData{.glyph = orvia::Glyphs::bolt(), .onPressed = [self] { if (self) self->handleQuickActions(); }, .tooltip = t.quickActions()},
               orvia::IconButtonData{.glyph = AppGlyphs::plus(), .onPressed = [self] { if (self) (void)self->handleAddOrUpdate(std::nullopt); }, .tooltip = t.add()}};
    // With nothing selected, back must leave the page again.
    backLayer_.reset();
  } else {
    actions = {orvia::IconButtonData{.glyph = AppGlyphs::bin(), .onPressed = [self] { if (self) self->handleDelete(); }, .tooltip = t.delete_()},
               orvia::IconButtonData{.glyph = orvia::Glyphs::check(), .onPressed = [self] { if (self) self->handleSelectAll(); }, .tooltip = t.selectAll()}};
    // Back clears the selection before it leaves the page.
    if (!backLayer_) backLayer_ = std::make_unique<orvia::BackLayerScope>(this, [self] {
        if (self) self->setSelection({});
      });
  }
  if (header_) {
    // Deletion is deferred because the handler of one of this header's own buttons may have led
    // here.
    header_->hide();
    header_->deleteLater();
  }
  // Made inside the page, so its buttons take the page's theme from the start.
  header_ = new orvia::ListHeader(t.addedRules(), std::move(actions), nullptr, headerHost_);
  header_->setObjectName(QStringLiteral("extendRulesHeader"));
  headerHost_->layout()->addWidget(header_);
}

void StandardContent::applyList() {
  if (!theme_) {
    // A new theme or text scale gives the rows their look and height again.
    theme_ = std::make_unique<orvia::WidgetThemeContext>(this, [this] {
      // Queued so the refresh runs after the theme notification has finished. Passing this as
      // context drops the call if the widget is destroyed first.
      QMetaObject::invokeMethod(this, [this] { applyList(); }, Qt::QueuedConnection);
    });
  }
  *look_ = RuleRowLook::of(*theme_);
  look_->devicePixelRatio = devicePixelRatioF();
  const QSet<qint64> selected = selection();
  const bool selecting = !selected.isEmpty();
  const std::size_t count = std::size_t(rules_.size());
  // A list whose rows came or went is made anew: it never scrolls by itself, and rows put
  // above the first one it kept would otherwise be laid out above its top.
  if (builtCount_ && *builtCount_ != count) makeList();
  builtCount_ = count;
  auto options = list_->options();
  options.itemCount = count;
  options.itemExtent = look_->height;
  options.estimatedItemExtent = look_->height;
  options.sorting = true;
  options.padding = QMarginsF();
  const RuleRowLook* look = look_.get();
  // The callbacks below share this snapshot, so their indexes keep matching the row count given
  // with them even if rules_ changes before the next pass.
  const QList<Rule> rows = rules_;
  options.itemBuilder = [look, rows, selected, selecting, count](std::size_t index, std::unique_ptr<orvia::ListItem> recycled) {
    std::unique_ptr<RuleRowItem> row(dynamic_cast<RuleRowItem*>(recycled.release()));
    // A recycled row just gets new data; a new one is made when there is none to reuse.
    if (!row) row = std::make_unique<RuleRowItem>(look);
    const Rule& rule = rows[qsizetype(index)];
    row->set(rule, ruleValidity(rule, true, {}), selected.contains(rule.id), selecting, true,
             orvia::itemPositionIn(int(index), int(count)));
    return std::unique_ptr<orvia::ListItem>(std::move(row));
  };
  // Keys are rule ids, so a row keeps its identity when its index changes.
  options.keyOf = [rows](std::size_t index) { return orvia::ItemKey(rows[qsizetype(index)].id); };
  // The reverse of keyOf: rules with ids 7, 4, 9 give 7→0, 4→1, 9→2, so key 4 finds index 1 and an
  // unknown key finds nothing.
  QHash<qint64, std::size_t> indexOf;
  for (std::size_t i = 0; i < count; ++i) indexOf.insert(rows[qsizetype(i)].id, i);
  options.indexOfKey = [indexOf](orvia::ItemKey key) -> std::optional<std::size_t> {
    const auto it = indexOf.find(qint64(key));
    if (it == indexOf.end()) return std::nullopt;
    return *it;
  };
  QPointer<StandardContent> self = this;
  options.onReorderItem = [self](std::size_t from, std::size_t to) {
    if (self) self->handleReorder(from, to);
  };
  list_->setOptions(std::move(options));
  // The page scrolls, not the list: it is as tall as its rows.
  list_->setFixedHeight(int(std::ceil(double(count) * look_->height)));
}

// Rebuilds the two rows below the list. It runs on any change to the profiles or this profile's
// config, and returns early when the target text and its missing state are as last drawn.
void StandardContent::applyMore() {
  const AppLocalizations t;
  QPointer<StandardContent> self = this;
  const auto profile = getProfile(container_.read(state::profilesProvider), profileId_);
  // A profile that cannot be found is treated like one without a target, and both show the
  // follow-profile text.
  const std::optional<QString> target = profile ? profile->matchTarget : std::nullopt;
  const auto config = container_.read(state::clashConfigProvider(profileId_)).valueOrNull();
  const bool missing = matchTargetMissing(target, config);
  const QString shown = target ? *target : t.followProfile();
  if (matchRow_ && matchRow_->property("shown").toString() == shown && matchRow_->property("missing").toBool() == missing) return;
  matchRow_ = ListItem::plain(ListItemParts{.title = t.matchTarget(), .trailing = new orvia::DisclosureIndicator}, [self] {
    if (self) self->pickMatchTarget();
  });
  // The value in the monospace subheadline, in the error colour when the target is missing.
  auto* value = monospaceValueText(shown, orvia::AppTextStyle::subheadline, missing);
  value->setObjectName(QStringLiteral("extendMatchTargetValue"));
  matchRow_->row()->setSubtitle(value);
  matchRow_->setObjectName(QStringLiteral("extendMatchTarget"));
  // These two properties record what was drawn and are what the early return above compares.
  // Without them the rows would be rebuilt on each notification.
  matchRow_->setProperty("missing", missing);
  matchRow_->setProperty("shown", shown);
  globalRow_ = ListItem::plain(ListItemParts{.title = t.controlGlobalAddedRules(), .trailing = new orvia::DisclosureIndicator}, [self] {
    if (self) self->openGlobalRules();
  });
  globalRow_->setObjectName(QStringLiteral("extendGlobalRules"));
  QLayout* layout = moreHost_->layout();
  // takeAt hands the layout item to the caller, hence the delete. The widget is deleted later,
  // since a tap on one of its rows may still be in progress.
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  layout->addWidget(orvia::generateSection({matchRow_, globalRow_}));
}

// An empty string clears the target. The update works on a copy of the profile, and the profiles
// listener then redraws the row through applyMore.
void StandardContent::setMatchTarget(const QString& value) {
  container_.notifier(state::profilesProvider).updateProfile(profileId_, [value](const Profile& p) {
    Profile next = p;
    next.matchTarget = value.isEmpty() ? std::nullopt : std::optional<QString>(value);
    return next;
  });
}

void StandardContent::pickMatchTarget() {
  const AppLocalizations t;
  QPointer<StandardContent> self = this;
  const auto config = container_.read(state::clashConfigProvider(profileId_)).valueOrNull();
  // The selection callback is built before the sheet widget exists, so both share this holder. The
  // sheet builder fills it in, and the QPointer turns null once the sheet is destroyed.
  auto page = std::make_shared<QPointer<QWidget>>();
  SelectionSheetConfig sheet{.title = t.matchTarget(),
                             .sections = matchTargetSections(config, t),
                             .labelOf = [t](const QString& v) { return v.isEmpty() ? t.followProfile() : v; },
                             .selected = [self]() -> std::optional<QString> {
                               if (!self) return std::nullopt;
                               const auto p = getProfile(self->container_.read(state::profilesProvider), self->profileId_);
                               // An unset target is reported as the empty string, which matches
                               // the item in the picker's first section. Nullopt is kept for a
                               // page that is gone.
                               return p && p->matchTarget ? *p->matchTarget : QString();
                             },
                             .onSelected = [self, page](const QString& value) {
                               if (!self) return;
                               self->setMatchTarget(value);
                               if (*page) orvia::safeNestedPop(*page);
                             }};
  (void)orvia::showInSheet(
      [sheet, page](QWidget* parent) -> QWidget* {
        auto* w = new SelectionSheet(sheet, parent);
        *page = w;
        return w;
      },
      this);
}

void StandardContent::openGlobalRules() {
  orvia::Navigator* navigator = orvia::Navigator::of(this);
  if (!navigator) return;
  state::Container* c = &container_;
  const qint64 id = profileId_;
  navigator->push(std::make_unique<orvia::FadePageRoute>(
      [c, id](QWidget* parent) -> QWidget* { return new EditGlobalAddedRulesView(*c, id, parent); }));
}

// ---- Global added rules for one profile ----

EditGlobalAddedRulesView::EditGlobalAddedRulesView(state::Container& container, qint64 profileId, QWidget* parent)
    : QWidget(parent), container_(container), profileId_(profileId) {
  setObjectName(QStringLiteral("editGlobalAddedRules"));
  scaffold_ = new Scaffold(ScaffoldConfig{.title = AppLocalizations().editGlobalRules()}, this);
  // Plain this is enough here because the destructor ends the subscriptions before the members are
  // destroyed.
  auto react = [this](const auto&, const auto&) { rebuild(); };
  lifetime_ += container_.listen(state::globalRulesProvider, react, false);
  lifetime_ += container_.listen(state::profileDisabledRuleIdsProvider(profileId_), react, false);
  rebuild();
}

EditGlobalAddedRulesView::~EditGlobalAddedRulesView() { lifetime_.end(); }

// The scaffold sits in no layout, so it is sized by hand to fill the page.
void EditGlobalAddedRulesView::resizeEvent(QResizeEvent*) { scaffold_->setGeometry(rect()); }

void EditGlobalAddedRulesView::setQuery(const QString& text) {
  query_ = text;
  rebuild();
}

// Pairs each matching global rule with whether it is on for this profile. With rules 1, 2, 3 and 2
// disabled, the flags are true, false, true. A disabled list that has no value yet counts as
// empty, so its rules show as on.
std::vector<std::pair<Rule, bool>> EditGlobalAddedRulesView::shown() const {
  const auto rules = container_.read(state::globalRulesProvider).valueOrNull().value_or(QList<Rule>());
  const auto disabled = container_.read(state::profileDisabledRuleIdsProvider(profileId_)).valueOrNull().value_or(QList<qint64>());
  const SearchQuery query(query_);
  std::vector<std::pair<Rule, bool>> out;
  for (const Rule& r : rules)
    if (query.matches(r.searchFields())) out.emplace_back(r, !disabled.contains(r.id));
  return out;
}

// The stored list holds the disabled ids, so switching on removes an id and switching off adds it.
// A global rule not in that list therefore counts as on.
void EditGlobalAddedRulesView::setEnabled(qint64 ruleId, bool on) {
  auto& ids = container_.notifier(state::profileDisabledRuleIdsProvider(profileId_));
  if (on) ids.del(ruleId);
  else ids.put(ruleId);
}

// Makes a new body from the current rules and search text and gives it to the scaffold, keeping
// the rest of the scaffold's config, such as the title.
void EditGlobalAddedRulesView::rebuild() {
  const AppLocalizations t;
  QPointer<EditGlobalAddedRulesView> self = this;
  auto* column = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.top = std::nullopt, .bottom = 12, .sides = 16});
  std::vector<QWidget*> rows;
  for (const auto& [rule, on] : shown()) {
    // Copied out because the rows' callbacks run long after the temporary list from shown() is
    // gone.
    const qint64 id = rule.id;
    auto* row = ListItem::toggle(ListItemParts{.title = rule.rawValue()}, on, [self, id](bool value) {
      if (self) self->setEnabled(id, value);
    });
    row->setObjectName(QStringLiteral("globalRule-%1").arg(id));
    rows.push_back(row);
  }
  // When no rule matches, the section is left out and the link to the added rules still appears.
  if (!rows.empty()) column->add(orvia::generateSection(rows), 16);
  state::Container* c = &container_;
  auto* go = ListItem::plain(ListItemParts{.title = t.goToConfigureAddedRules(), .trailing = new orvia::DisclosureIndicator}, [self, c] {
    if (!self) return;
    (void)orvia::showInSheet([c](QWidget* parent) -> QWidget* { return new AddedRulesView(*c, parent); }, self);
  });
  go->setObjectName(QStringLiteral("globalRulesToAddedRules"));
  column->add(orvia::generateSection({go}));
  ScaffoldConfig config = scaffold_->config();
  config.body = column;
  // Typing leads back here through setQuery, so the query the scaffold already holds is carried
  // over. Otherwise each keystroke would reset the search state in the bar.
  config.searchState = AppBarSearchState{.onChanged = [self](const QString& text) {
                                           if (self) self->setQuery(text);
                                         },
                                         .query = scaffold_->config().searchState ? scaffold_->config().searchState->query
                                                                                  : std::nullopt};
  scaffold_->setConfig(std::move(config));
}

}  // namespace veldra
