/*
 * Joins a generic list page to one profile's stored rules: the constructor fills a
 * ListEditorConfig with callbacks, and the page calls back into CustomRulesView. Reads go through
 * profileRulesProvider, and edits are written to the same provider's notifier; the page is told of
 * the change through the `watch` callback instead of being updated by hand. Taps take a detour
 * through handleRowTap, which needs the press position that eventFilter recorded before. Quick
 * edit turns the whole list into text and back with customRulesFromText, which accepts the text as
 * a whole or throws.
 */
#include "views/profiles/custom_rules_view.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "base/completion.h"
#include "base/exceptions.h"
#include "base/ids.h"
#include "components/app_glyphs.h"
#include "components/list_editor_page.h"
#include "components/page_activity.h"
#include "components/rule_item.h"
#include "components/rule_presets.h"
#include "components/selection_sheet.h"
#include "l10n/app_localizations.h"
#include "l10n/intl/messages_all.h"
#include "manager/dialogs.h"
#include "models/rule_list_codec.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "orvia_ui/theme/theme.h"
#include "pages/quick_edit.h"
#include "state/collections/rules.h"
#include "state/providers/custom_profile_providers.h"
#include "views/profiles/custom_sections.h"

namespace veldra {

// ---- Rules ----

QList<Rule> customRulesFromText(const QString& text, const QList<Rule>& current, const AppLocalizations& l10n) {
  // Works on the whole text at once: the first bad line throws, so a caller gets the complete list
  // or nothing. `current` is handed to the decoder together with the text, so both should come
  // from the same state of the list.
  QList<DecodedRule> decoded;
  try {
    decoded = decodeRuleList(text, current);
  } catch (const RuleLineException& e) {
    // The decoder's exception carries just a line number; it becomes a MessageException with
    // localized text, the same type that the checks below throw.
    throw MessageException(l10n.lineIssueTip(e.line(), l10n.ruleTextInvalid()));
  }
  QList<Rule> kept;
  for (const DecodedRule& d : decoded) {
    if (d.rule.ruleAction == RuleAction::SUB_RULE) continue;
    // This check takes the line's text, the next one the decoded rule, so a line must pass both to
    // be kept.
    if (!ruleLineReadsBack(d.text)) throw MessageException(l10n.lineIssueTip(d.line, ruleCommaText()));
    if (const auto error = customRuleSaveError(d.rule, l10n)) throw MessageException(l10n.lineIssueTip(d.line, *error));
    kept.push_back(d.rule);
  }
  return kept;
}

// Follows the order of `rules` and ignores ids that match none: rules 3 and 5 with ids {3, 9} give
// one copy, stored under 3. The copy differs from its source in the id alone, which the list page
// uses to tell rows apart.
QHash<qint64, Rule> customRuleCopies(const QList<Rule>& rules, const QSet<qint64>& ids) {
  QHash<qint64, Rule> out;
  for (const Rule& rule : rules) {
    if (!ids.contains(rule.id)) continue;
    Rule copy = rule;
    copy.id = snowflake().id();
    out.insert(rule.id, copy);
  }
  return out;
}

// ---- The list ----

CustomRulesView::CustomRulesView(state::Container& container, qint64 profileId, QWidget* parent)
    : QWidget(parent), container_(container), profileId_(profileId) {
  setObjectName(QStringLiteral("customRulesView"));
  ProfileIdProvider::provide(this, profileId_);
  // Made before theme_, whose callback writes into it. Rows get the plain pointer, so a new look
  // is assigned into this object; replacing the object would leave the rows with a dangling
  // pointer.
  look_ = std::make_unique<RuleRowLook>();
  // The rows' look and fixed height follow the theme and the text scale.
  theme_ = std::make_unique<orvia::WidgetThemeContext>(this, [this] {
    *look_ = RuleRowLook::of(*theme_);
    // page_ is null until the end of the constructor, and the callback may not count on it before
    // that. The first height is given through config.itemExtent instead.
    if (page_) page_->setItemExtent(look_->height);
  });
  *look_ = RuleRowLook::of(*theme_);
  const AppLocalizations t;
  state::Container* c = &container_;
  const qint64 id = profileId_;
  // The callbacks are kept by the page, its menus and its dialogs, so those that need the view
  // hold a QPointer and do nothing once it is gone. Those that just read state hold the container
  // and the id.
  QPointer<CustomRulesView> self = this;
  const RuleRowLook* look = look_.get();
  ListEditorConfig<Rule, qint64> config;
  config.title = t.rule();
  config.items = [c, id]() { return c->read(state::profileRulesProvider(id)).valueOrNull(); };
  config.watch = [c, id](std::function<void()> onChange) {
    // Rows depend on two sources: the rules themselves and the profile data that decides their
    // issue text. One shared Lifetime holds both listeners, so ending the single returned
    // Subscription ends the two together.
    auto both = std::make_shared<Lifetime>();
    auto call = [onChange](const auto&, const auto&) { onChange(); };
    *both += c->listen(state::profileRulesProvider(id), call, false);
    *both += c->listen(state::customProfileDataProvider(id), call, false);
    return Subscription([both] { both->end(); });
  };
  config.itemBuilder = [c, id, look](const Rule& rule, std::size_t, bool selecting, bool selected, orvia::ItemPosition position,
                                     std::unique_ptr<orvia::ListItem> recycled) {
    // A recycled row is taken over and filled again; a new one is made when there is none to
    // reuse. Everything that varies is passed to set(), so nothing from the rule shown before may
    // stay behind.
    std::unique_ptr<RuleRowItem> row(dynamic_cast<RuleRowItem*>(recycled.release()));
    if (!row) row = std::make_unique<RuleRowItem>(look);
    const auto data = c->read(state::customProfileDataProvider(id));
    const auto issue = customRuleIssueText(rule, data, AppLocalizations());
    // The issue is worked out beforehand from the profile data, which is why the callback ignores
    // its argument.
    row->set(rule, ruleValidity(rule, false, [issue](const Rule&) { return issue; }), selected, selecting, false, position);
    return std::unique_ptr<orvia::ListItem>(std::move(row));
  };
  config.itemExtent = look_->height;
  config.rowsMarkChanges = true;  // a rule row redraws only when its facts change
  config.idOf = [](const Rule& r) { return r.id; };
  config.searchTexts = [](const Rule& r) { return r.searchFields(); };
  config.emptyText = t.ruleEmpty();
  config.onAdd = [self] {
    if (self) self->handleAddOrUpdate();
  };
  config.addMenuItems = {orvia::PopupMenuItem::make({.label = t.quickActions(), .glyph = orvia::Glyphs::bolt(), .onSelected = [self] {
                                                       if (self) self->handleQuickActions();
                                                     }})};
  config.onQuickEdit = [self] {
    if (self) self->handleQuickEdit();
  };
  config.onReorder = [self](std::size_t from, std::size_t to) {
    if (self) self->handleReorder(from, to);
  };
  config.onDelete = [self](const QSet<qint64>& ids) {
    if (self) self->handleDelete(ids);
  };
  config.onOpen = [self](const Rule& rule) {
    if (self) self->handleAddOrUpdate(rule);
  };
  config.confirmDelete = confirmListEditorDelete;
  config.rowMenu = [self](const Rule& rule) -> std::vector<orvia::PopupMenuItemPtr> {
    const AppLocalizations texts;
    const qint64 ruleId = rule.id;
    // Copying captures just the id, so handleDuplicate looks the rule up in the list as it stands
    // when the entry is picked. Deleting goes through the same question as handleConfirmDelete and
    // then also works by id.
    return {orvia::PopupMenuItem::make({.label = texts.copy(), .glyph = AppGlyphs::layers(), .onSelected = [self, ruleId] {
                                          if (self) self->handleDuplicate({ruleId});
                                        }}),
            orvia::PopupMenuItem::make({.label = texts.delete_(),
                                        .glyph = AppGlyphs::bin(),
                                        .onSelected = [self, rule] {
                                          if (self) (void)self->handleConfirmDelete(rule);
                                        },
                                        .destructive = true})};
  };
  page_ = new ListEditorPage<Rule, qint64>(std::move(config), this);
  // The rows' own hit areas (check box, issue mark) come before the page's tap.
  page_->list()->view().onTap = [self](std::size_t index) {
    if (self) self->handleRowTap(index, self->pressAt_);
  };
  page_->list()->view().installEventFilter(this);
}

CustomRulesView::~CustomRulesView() { lifetime_.end(); }

void CustomRulesView::resizeEvent(QResizeEvent*) { page_->setGeometry(rect()); }

// Watches without consuming: the base implementation returns false, so the press still reaches the
// list view. The position is in the view's coordinates, as handleRowTap expects.
bool CustomRulesView::eventFilter(QObject* watched, QEvent* event) {
  if (page_ && watched == &page_->list()->view() && event->type() == QEvent::MouseButtonPress) {
    pressAt_ = static_cast<QMouseEvent*>(event)->position();
  }
  return QWidget::eventFilter(watched, event);
}

// None when the provider holds no value, which is different from an empty list; callers that would
// write a result back stop on none.
std::optional<QList<Rule>> CustomRulesView::rules() const {
  return container_.read(state::profileRulesProvider(profileId_)).valueOrNull();
}

void CustomRulesView::handleRowTap(std::size_t index, std::optional<QPointF> point) {
  const QList<Rule>& visible = page_->visible();
  // The index refers to the visible rows, which a search may have narrowed, and not to the stored
  // list. One past the end is ignored.
  if (index >= std::size_t(visible.size())) return;
  const Rule rule = visible[qsizetype(index)];
  const bool selecting = !page_->liveSelection().isEmpty();
  const auto rect = page_->list()->view().itemRect(index);
  if (rect && point) {
    // A throwaway row, set up like the one on screen, tells where its hit areas lie. `selecting`
    // has to match the page's state, since it is passed to the row's layout; the selected flag is
    // left false because just the geometry is wanted.
    RuleRowItem probe(look_.get());
    const auto issue = customRuleIssueText(rule, container_.read(state::customProfileDataProvider(profileId_)), AppLocalizations());
    probe.set(rule, ruleValidity(rule, false, [issue](const Rule&) { return issue; }), false, selecting, false, std::nullopt);
    // Moves the point from the view to the row: a press at y 130 in a row whose top is at 100
    // becomes 30.
    const QPointF local = *point - rect->topLeft();
    if (probe.checkBoxRect(rect->size()).contains(local)) {
      page_->handleToggleSelected(rule);
      return;
    }
    if (!selecting) {
      // The mark takes taps 6 units beyond its edges: one spanning x 100 to 116 answers from 94 to
      // 122. While rows are being selected it is skipped, and the tap goes to the page like any
      // other.
      if (const auto tip = probe.tipRect(rect->size()); tip && tip->adjusted(-6, -6, 6, 6).contains(local)) {
        // The text is passed to the coroutine as an argument and not captured: its frame keeps the
        // parameters, while the lambda is destroyed at the end of the statement.
        const QString message = ruleTipMessage(rule, probe.validity());
        (void)Completion<>::from([](QString text) -> QCoro::Task<void> {
          (void)co_await manager::dialogs().showAlert(text);
        }(message));
        return;
      }
    }
  }
  page_->handleTap(index);
}

void CustomRulesView::handleAddOrUpdate(std::optional<Rule> rule) { openCustomRuleEditor(this, container_, profileId_, rule); }

void CustomRulesView::handleDelete(const QSet<qint64>& ids) {
  container_.notifier(state::profileRulesProvider(profileId_)).delAll(ids);
}

void CustomRulesView::handleDuplicate(const QSet<qint64>& ids) {
  const auto current = rules();
  if (!current) return;
  const QHash<qint64, Rule> copies = customRuleCopies(*current, ids);
  if (copies.isEmpty()) return;
  container_.notifier(state::profileRulesProvider(profileId_)).insertAfterEach(copies);
}

// Takes the rule by value because the coroutine is suspended while the question is open, and a
// reference could dangle by then.
QCoro::Task<void> CustomRulesView::handleConfirmDelete(Rule rule) {
  QPointer<CustomRulesView> self = this;
  const AppLocalizations t;
  manager::MessageOptions options;
  options.destructive = true;
  options.confirmText = t.delete_();
  const auto answer = co_await manager::dialogs().showMessage(t.deleteTip(t.rule()), options);
  // Anything but a clear yes leaves the rule alone. The view may have been closed during the wait,
  // so `self` is checked before any member is used.
  if (answer != true || !self) co_return;
  self->handleDelete({rule.id});
}

void CustomRulesView::handleReorder(std::size_t from, std::size_t to) {
  container_.notifier(state::profileRulesProvider(profileId_)).order(int(from), int(to));
}

void CustomRulesView::handleQuickEdit() {
  const auto current = rules();
  if (!current) return;
  const AppLocalizations t;
  state::Container* c = &container_;
  const qint64 id = profileId_;
  // One snapshot serves both directions: the text is encoded from it and decoded against it, even
  // if the stored rules change while the editor is open.
  const QList<Rule> start = *current;
  QuickEditSave save = [c, id, start](QString text) -> QCoro::Task<void> {
    // Parsing comes before the write, so a refused text leaves the stored rules as they were. The
    // co_return makes this a coroutine, which hands a thrown MessageException to whoever awaits
    // the task.
    const QList<Rule> kept = customRulesFromText(text, start, AppLocalizations());
    // Replaces the whole list, so a rule whose line was removed from the text is gone after the
    // save.
    c->notifier(state::profileRulesProvider(id)).setAll(kept);
    co_return;
  };
  (void)showQuickEdit(container_, this, std::move(save), encodeRuleList(start), t.rule(),
                      QuickEditOptions{.invalidMessage = t.ruleListInvalid(), .schema = EditorSchema::rules});
}

void CustomRulesView::handleQuickActions() {
  state::Container* c = &container_;
  const qint64 id = profileId_;
  // The presets sheet gets the rules as they are when it opens, or an empty list when none are
  // loaded. Its callback holds the container and id, not the view, and an empty choice writes
  // nothing.
  const QList<Rule> existing = rules().value_or(QList<Rule>{});
  (void)orvia::showSheet(
      [c, id, existing](QWidget* parent) -> QWidget* {
        return new RulePresetSheet(existing, [c, id](const QList<Rule>& added) {
          if (!added.isEmpty()) c->notifier(state::profileRulesProvider(id)).putAll(added);
        }, parent);
      },
      this);
}

QWidget* makeCustomRulesView(state::Container& container, qint64 profileId, QWidget* parent) {
  return new CustomRulesView(container, profileId, parent);
}

}  // namespace veldra
