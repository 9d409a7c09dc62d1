/*
 * Shows the shared rule list for searching, selecting, reordering and editing, and converts it to
 * text and back. The rules and the selected ids live in two providers; handlers write there, and
 * the subscriptions answer by calling rebuild(), which filters the rules into visible_ and then
 * refreshes bar, rows and empty state. The search query is the view's own, so handleSearch() calls
 * rebuild() itself. Dialogs run as coroutines that check the view still lives before touching it.
 * As text, the rules are one line each, and a saved text is parsed whole before the list is
 * replaced.
 */
#include "views/added_rules_view.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPointer>

#include <algorithm>

#include "base/completion.h"
#include "base/exceptions.h"
#include "base/ids.h"
#include "components/app_glyphs.h"
#include "components/custom_issue_views.h"
#include "components/page_bits.h"
#include "components/page_scaffold.h"
#include "components/rule_form.h"
#include "components/rule_item.h"
#include "components/rule_presets.h"
#include "enum/rule_action.h"
#include "l10n/app_localizations.h"
#include "manager/dialogs.h"
#include "pages/quick_edit.h"
#include "orvia_ui/frame/pop_scope.h"
#include "orvia_ui/frame/scaffold.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/lists/list_view.h"
#include "orvia_ui/lists/reorderable_list_view.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/widgets/null_status.h"
#include "state/collections/rules.h"
#include "state/providers/runtime_providers.h"

namespace veldra {

using state::globalRulesProvider;
using state::itemsProvider;

namespace {

const orvia::GlyphPtr& helpGlyph() {
  static const orvia::GlyphPtr glyph = std::make_shared<const orvia::Glyph>(orvia::Glyph{
      {orvia::glyph::circle(orvia::GlyphRole::body, 12, 12, 9),
       orvia::glyph::svg(orvia::GlyphRole::line, "M9.5 9.5A2.5 2.5 0 1 1 13 11.8C12.3 12.2 12 12.7 12 13.5"),
       orvia::glyph::circle(orvia::GlyphRole::detail, 12, 16.8, 1.1, true)},
      false});
  return glyph;
}

const orvia::GlyphPtr& boltListGlyph() { return orvia::Glyphs::bolt(); }

QString searchTextOf(const Rule& rule) { return SearchQuery::textOf(rule.searchFields()); }

}  // namespace

QList<Rule> visibleAddedRules(const QList<Rule>& rules, const SearchQuery& query, QHash<qint64, QString>* cache) {
  if (!query.isNotEmpty()) return rules;
  QList<Rule> out;
  for (const auto& rule : rules) {
    if (!cache) {
      if (query.matchesText(searchTextOf(rule))) out.push_back(rule);
      continue;
    }
    auto it = cache->find(rule.id);
    if (it == cache->end()) it = cache->insert(rule.id, searchTextOf(rule));
    if (query.matchesText(*it)) out.push_back(rule);
  }
  return out;
}

// With 1 and 2 visible, a selection of {1} or {9} becomes {1, 2}, and {1, 2, 9} becomes empty, so
// a hidden 9 is dropped either way.
QSet<qint64> selectAllOf(const QSet<qint64>& selection, const QList<qint64>& visible) {
  const QSet<qint64> all(visible.begin(), visible.end());
  if (!all.isEmpty() && selection.contains(all)) return {};
  return all;
}

// List, switcher and scaffold are created before the subscriptions and the first rebuild(), which
// uses all three. The unique key gives this view a selection of its own.
AddedRulesView::AddedRulesView(state::Container& container, QWidget* parent)
    : QWidget(parent), container_(container), selectionKey_(uniqueId()) {
  setObjectName(QStringLiteral("addedRulesView"));
  const AppLocalizations t;
  // Allocated once and later assigned in place, so the pointer held by the rows stays the same
  // when the theme changes.
  look_ = std::make_unique<RuleRowLook>();

  orvia::OrviaReorderableListView::Options options;
  options.padding = QMarginsF(16, 8, 16, 24);
  options.sorting = true;
  list_ = new orvia::OrviaReorderableListView(options);
  list_->view().installEventFilter(this);
  QPointer<AddedRulesView> self = this;
  list_->view().onTap = [self](std::size_t index) {
    if (!self) return;
    // The tap callback carries only an index, so the position comes from the last press caught in
    // eventFilter(); (-1, -1) stands for no position and skips the hit tests.
    self->handleRowTap(index, self->pressAt_.value_or(QPointF(-1, -1)));
  };
  list_->view().onActivate = [self](std::size_t index) {
    if (self) self->handleRowTap(index, QPointF(-1, -1));
  };
  list_->view().onToggle = [self](std::size_t index) {
    if (self && index < std::size_t(self->visible_.size())) self->handleSelected(self->visible_[qsizetype(index)].id);
  };

  auto* empty = new orvia::NullStatus(illustrationOf(NullStatusIllustration::rules));
  empty->setTitle(t.nullTip(t.rule()));
  switcher_ = new orvia::NullStatusSwitcher(orvia::NullStatusSwitcher::State{.isLoading = true}, true,
                                            orvia::NullStatusSwitcher::Views{.emptyState = empty, .content = list_});
  scaffold_ = new Scaffold(ScaffoldConfig{.body = switcher_,
                                          .title = t.addedRules(),
                                          .searchState = AppBarSearchState{.onChanged = [self](const QString& text) {
                                            if (self) self->handleSearch(text);
                                          }}},
                           this);

  rulesSub_ = container_.listen(globalRulesProvider, [self](const auto&, const auto&) {
    if (!self) return;
    // Must come before rebuild(): the cache goes by id, and an edited rule that keeps its id would
    // still be matched by its old text.
    self->searchTexts_.clear();  // texts belong to the rule objects of the previous list
    self->rebuild();
  });
  selectionSub_ = container_.listen(itemsProvider(selectionKey_), [self](const auto&, const auto&) {
    if (self) self->rebuild();
  });
  rebuild();
}

AddedRulesView::~AddedRulesView() {
  // Ended first, so a task that resumes after a dialog stops at its `alive` check.
  lifetime_.end();
  backLayer_.reset();
}

QList<Rule> AddedRulesView::rules() const { return container_.notifier(globalRulesProvider).value(); }

QSet<qint64> AddedRulesView::selection() const {
  QSet<qint64> out;
  for (const auto& id : container_.read(itemsProvider(selectionKey_))) out.insert(id.toLongLong());
  return out;
}

void AddedRulesView::setSelection(QSet<qint64> ids) {
  QSet<QString> keys;
  for (qint64 id : ids) keys.insert(QString::number(id));
  container_.notifier(itemsProvider(selectionKey_)).setState(std::move(keys));
}

void AddedRulesView::handleSearch(const QString& text) {
  const SearchQuery next(text);
  if (next == query_) return;
  query_ = next;
  rebuild();
}

void AddedRulesView::handleSelected(qint64 id) {
  QSet<qint64> next = selection();
  if (next.contains(id)) next.remove(id);
  else next.insert(id);
  setSelection(std::move(next));
}

void AddedRulesView::handleSelectAll() {
  QList<qint64> ids;
  for (const auto& rule : visible_) ids.push_back(rule.id);
  setSelection(selectAllOf(selection(), ids));
}

void AddedRulesView::handleDelete() {
  // The lambda captures nothing and takes its data as parameters: a coroutine copies parameters
  // into its frame, while captures would die with the lambda when this method returns during the
  // wait.
  auto task = [](QPointer<AddedRulesView> self, LifeWatch alive) -> QCoro::Task<void> {
    const AppLocalizations t;
    const auto answer = co_await manager::dialogs().showMessage(
        t.deleteMultipTip(t.rule()), manager::MessageOptions{.title = t.tip(), .confirmText = t.delete_(), .destructive = true});
    // Only an explicit true goes on; false and an empty answer both leave the rules alone. The
    // view may have closed while the dialog was open, so this test precedes any use of `self`.
    if (!alive || !self || answer != std::optional<bool>(true)) co_return;
    self->deleteSelectedVisible();
  };
  (void)Completion<>::from(task(this, lifetime_.watch()));
}

// With 1, 2 and 9 selected and 9 hidden by the search, 1 and 2 are deleted and 9 stays selected.
// The ids are collected before delAll(), since its notification can rebuild visible_.
void AddedRulesView::deleteSelectedVisible() {
  const QSet<qint64> selected = selection();
  QSet<qint64> ids;
  for (const auto& rule : visible_) {
    if (selected.contains(rule.id)) ids.insert(rule.id);
  }
  container_.notifier(globalRulesProvider).delAll(ids);
  setSelection(selected - ids);
}

void AddedRulesView::handleAddOrUpdate(std::optional<Rule> rule) {
  auto task = [](QPointer<AddedRulesView> self, LifeWatch alive, std::optional<Rule> rule) -> QCoro::Task<void> {
    const auto saved = co_await showRuleForm(self->container_, self, rule);
    if (!alive || !self || !saved) co_return;
    self->container_.notifier(globalRulesProvider).put(*saved);
  };
  (void)Completion<>::from(task(this, lifetime_.watch(), std::move(rule)));
}

void AddedRulesView::handleQuickActions() {
  QPointer<AddedRulesView> self = this;
  state::Container* c = &container_;
  const QList<Rule> existing = rules();
  (void)orvia::showSheet(
      [c, existing](QWidget* parent) -> QWidget* {
        // The callback holds the container rather than the view, so it does not depend on this
        // page still being open. `existing` is a snapshot from the moment the sheet was requested.
        return new RulePresetSheet(existing, [c](const QList<Rule>& added) {
          if (!added.isEmpty()) c->notifier(globalRulesProvider).putAll(added);
        }, parent);
      },
      this);
}

void AddedRulesView::handleQuickEdit() { (void)openAddedRulesTextEditor(container_, this); }

void AddedRulesView::handleHelp() { showAddedRulesHelp(this); }

void AddedRulesView::handleRowTap(std::size_t index, QPointF point) {
  if (index >= std::size_t(visible_.size())) return;
  // A copy, because toggling the selection can rebuild visible_ and leave a reference into it
  // dangling.
  const Rule rule = visible_[qsizetype(index)];
  const bool selecting = !selection().isEmpty();
  const auto rect = list_->view().itemRect(index);
  if (rect && point.x() >= 0) {
    // A throwaway row, given the same rule, validity and selecting state as the drawn one, tells
    // where check box and tip lie at this size.
    RuleRowItem probe(look_.get());
    probe.set(rule, ruleValidity(rule, true, {}), false, selecting, true, std::nullopt);
    const QPointF local = point - rect->topLeft();
    if (probe.checkBoxRect(rect->size()).contains(local)) {
      handleSelected(rule.id);
      return;
    }
    if (!selecting) {
      // The target is 6 larger on every side, so a mark 16 wide accepts presses over 28. While
      // selecting, the mark is skipped and the tap toggles the row.
      if (const auto tip = probe.tipRect(rect->size()); tip && tip->adjusted(-6, -6, 6, 6).contains(local)) {
        const QString message = ruleTipMessage(rule, probe.validity());
        (void)Completion<>::from([](QString text) -> QCoro::Task<void> {
          (void)co_await manager::dialogs().showAlert(text);
        }(message));
        return;
      }
    }
  }
  if (selecting) handleSelected(rule.id);
  else handleAddOrUpdate(rule);
}

bool AddedRulesView::eventFilter(QObject* watched, QEvent* event) {
  if (list_ && watched == &list_->view() && event->type() == QEvent::MouseButtonPress) {
    // The filter runs before the view handles the press, so the position is known when onTap
    // fires. The event is passed on, not consumed.
    pressAt_ = static_cast<QMouseEvent*>(event)->position();
  }
  return QWidget::eventFilter(watched, event);
}

void AddedRulesView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange) applyList();
}

void AddedRulesView::rebuild() {
  const auto& state = container_.read(globalRulesProvider);
  const QList<Rule> all = state.valueOrNull().value_or(QList<Rule>{});
  visible_ = visibleAddedRules(all, query_, &searchTexts_);
  indexOfId_.clear();
  for (qsizetype i = 0; i < visible_.size(); ++i) indexOfId_.insert(visible_[i].id, std::size_t(i));
  applyBar();
  applyList();
  switcher_->setState(!state.valueOrNull().has_value(), visible_.isEmpty(), query_.isNotEmpty());
}

void AddedRulesView::applyBar() {
  const AppLocalizations t;
  QPointer<AddedRulesView> self = this;
  const QSet<qint64> selected = selection();
  bool anyVisibleSelected = false;
  for (const auto& rule : visible_) anyVisibleSelected = anyVisibleSelected || selected.contains(rule.id);
  // The bar is built again only when what it shows changes (not on every search keystroke).
  const std::pair<bool, bool> shown{selected.isEmpty(), anyVisibleSelected};
  // Unset at first, so the first call builds the bar. Going from two to three visible selected
  // rules keeps {false, true} and stops here; a search that hides them gives {false, false} and
  // builds it again with delete disabled.
  if (barShown_ == shown) return;
  barShown_ = shown;
  // Starts from the current config, so body, title and search field carry over and only the
  // actions change.
  ScaffoldConfig c = scaffold_->config();
  c.actions.clear();
  c.primaryAction = std::nullopt;
  c.selectionActions.clear();
  if (selected.isEmpty()) {
    c.actions = {
        orvia::IconButtonData{.glyph = helpGlyph(), .onPressed = [self] { if (self) self->handleHelp(); }, .tooltip = t.addedRulesHelpTitle()},
        orvia::IconButtonData{.glyph = boltListGlyph(), .onPressed = [self] { if (self) self->handleQuickActions(); }, .tooltip = t.quickActions()},
        customQuickEditAction([self] { if (self) self->handleQuickEdit(); })};
    // "Add" is the primary action, so it is the last to fold into "More".
    c.primaryAction = orvia::IconButtonData{.glyph = AppGlyphs::plus(), .onPressed = [self] { if (self) self->handleAddOrUpdate(); }, .tooltip = t.add()};
    backLayer_.reset();
  } else {
    const bool anyVisible = anyVisibleSelected;
    c.selectionActions = {
        orvia::IconButtonData{.glyph = AppGlyphs::bin(),
                              .onPressed = anyVisible ? std::function<void()>([self] { if (self) self->handleDelete(); })
                                                      : std::function<void()>(),
                              .tooltip = t.delete_()},
        orvia::IconButtonData{.glyph = orvia::Glyphs::check(), .onPressed = [self] { if (self) self->handleSelectAll(); }, .tooltip = t.selectAll()}};
    if (!backLayer_) {
      backLayer_ = std::make_unique<orvia::BackLayerScope>(this, [self] {
        if (self) self->setSelection({});
      });
    }
  }
  scaffold_->setConfig(std::move(c));
}

void AddedRulesView::applyList() {
  if (!theme_) {
    // A new theme or text scale gives the rows their look and height again.
    theme_ = std::make_unique<orvia::WidgetThemeContext>(this, [this] {
      // Queued, so the rows are rebuilt after the current event is done; with `this` as context,
      // Qt drops the call if the view is destroyed first.
      QMetaObject::invokeMethod(this, [this] { applyList(); }, Qt::QueuedConnection);
    });
  }
  *look_ = RuleRowLook::of(*theme_);
  // Set after the assignment above, which overwrites the whole look.
  look_->devicePixelRatio = devicePixelRatioF();
  const QSet<qint64> selected = selection();
  const bool selecting = !selected.isEmpty();
  const std::size_t count = std::size_t(visible_.size());
  auto options = list_->options();
  options.itemCount = count;
  options.itemExtent = look_->height;
  options.estimatedItemExtent = look_->height;
  // Dragging works on positions in the full list. With A, B, C, D stored and a search showing B
  // and D, moving row 0 would move A instead of B, so sorting is off while searching.
  options.sorting = !query_.isNotEmpty();
  // Under the floating bar: the content top inset; the bottom inset plus 24.
  options.padding = QMarginsF(16, orvia::contentTopPaddingOf(list_), 16, orvia::bottomInsetWithPaddingOf(list_) + 24);
  QPointer<AddedRulesView> self = this;
  const RuleRowLook* look = look_.get();
  // The callbacks share this snapshot, so index, row and key agree even if visible_ changes before
  // they run. QList is implicitly shared, so the copy is cheap.
  const QList<Rule> rows = visible_;
  options.itemBuilder = [look, rows, selected, selecting, count](std::size_t index, std::unique_ptr<orvia::ListItem> recycled) {
    std::unique_ptr<RuleRowItem> row(dynamic_cast<RuleRowItem*>(recycled.release()));
    if (!row) row = std::make_unique<RuleRowItem>(look);
    const Rule& rule = rows[qsizetype(index)];
    row->set(rule, ruleValidity(rule, true, {}), selected.contains(rule.id), selecting, true,
             orvia::itemPositionIn(int(index), int(count)));
    return std::unique_ptr<orvia::ListItem>(std::move(row));
  };
  options.keyOf = [rows](std::size_t index) { return orvia::ItemKey(rows[qsizetype(index)].id); };
  const QHash<qint64, std::size_t> indexOf = indexOfId_;
  options.indexOfKey = [indexOf](orvia::ItemKey key) -> std::optional<std::size_t> {
    const auto it = indexOf.find(qint64(key));
    if (it == indexOf.end()) return std::nullopt;
    return *it;
  };
  options.onReorderItem = [self](std::size_t from, std::size_t to) {
    if (!self || self->query_.isNotEmpty()) return;
    self->container_.notifier(globalRulesProvider).order(int(from), int(to));
  };
  list_->setOptions(std::move(options));
}

void AddedRulesView::resizeEvent(QResizeEvent*) { scaffold_->setGeometry(rect()); }

void AddedRulesView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Insets, theme and pixel ratio can differ once the view is on screen, so the options are
  // computed again.
  applyList();
}

QString addedRulesText(const QList<Rule>& rules) {
  QStringList lines;
  for (const auto& rule : rules) lines << rule.rawValue();
  return lines.join(u'\n');
}

AddedRulesTextRead readAddedRulesText(const QString& text, const QList<Rule>& existing) {
  const AppLocalizations t;
  QHash<QString, QList<Rule>> unchanged;  // by line, in list order
  // Equal lines queue up under one key. With ids 5 and 8 sharing a line, the first such line in
  // the text takes 5, the second 8 and a third gets a fresh id.
  for (const auto& rule : existing) unchanged[rule.rawValue()].push_back(rule);
  const std::vector<RuleAction>& offered = addedRuleActions();
  AddedRulesTextRead out;
  QString normal = text;
  normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  const QStringList lines = normal.split(u'\n');
  for (int i = 0; i < lines.size(); ++i) {
    QString line = lines[i].trimmed();
    // Accepts lines pasted from a YAML list: the dash goes first, then one pair of matching
    // quotes, so - "DOMAIN,a.com,DIRECT" ends as the bare rule. The length test keeps a lone quote
    // from counting as both ends.
    if (line.startsWith(QStringLiteral("- "))) line = line.mid(2).trimmed();
    if (line.size() >= 2 && (line.front() == u'"' || line.front() == u'\'') && line.back() == line.front())
      line = line.mid(1, line.size() - 2).trimmed();
    if (line.isEmpty()) continue;
    const QString head = line.section(u',', 0, 0).trimmed().toUpper();
    const auto action = ruleActionFromKeyword(head);
    if (!action || std::find(offered.begin(), offered.end(), *action) == offered.end()) {
      // Blank lines are skipped but still counted, so i + 1 is the line number seen in the editor.
      out.issues.push_back({i + 1, t.emptyTip(t.proxyType())});
      continue;
    }
    if (!ruleLineReadsBack(line)) {
      out.issues.push_back({i + 1, ruleCommaText()});
      continue;
    }
    // Id 0 holds until the line is matched to an existing rule or given a new id.
    Rule parsed = Rule::parse(line, 0);
    if (const auto issue = ruleFormIssue(parsed.ruleAction, parsed.content.value_or(QString()),
                                         parsed.ruleTarget.value_or(QString()), t)) {
      out.issues.push_back({i + 1, issue->message});
      continue;
    }
    auto same = unchanged.find(parsed.rawValue());
    if (same != unchanged.end() && !same->isEmpty()) {
      out.rules.push_back(same->takeFirst());
      continue;
    }
    parsed.id = snowflake().id();
    out.rules.push_back(parsed);
  }
  return out;
}

bool openAddedRulesTextEditor(state::Container& container, QWidget* context) {
  if (!orvia::Navigator::of(context)) return false;
  state::Container* c = &container;
  QuickEditSave save = [c](QString text) -> QCoro::Task<void> {
    auto& rules = c->notifier(globalRulesProvider);
    // Compared with the rules as they are at saving time, not as they were when the editor opened.
    const AddedRulesTextRead read = readAddedRulesText(text, rules.value());
    if (!read.issues.empty()) {
      const AppLocalizations t;
      QStringList lines;
      for (std::size_t i = 0; i < read.issues.size() && i < 3; ++i)
        lines << t.lineIssueTip(read.issues[i].line, read.issues[i].message);
      // Thrown before replaceAll(), so one bad line leaves the stored list untouched; of five
      // issues the first three are named.
      throw MessageException(lines.join(u'\n'));
    }
    rules.replaceAll(read.rules);
    co_return;
  };
  const QString text = addedRulesText(container.notifier(globalRulesProvider).value());
  (void)showQuickEdit(container, context, std::move(save), text, AppLocalizations().addedRules(),
                      QuickEditOptions{.language = Language::text});
  return true;
}

}  // namespace veldra
