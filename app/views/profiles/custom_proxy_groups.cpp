/*
 * Draws a profile's proxy groups as a header and a list of rows, and sends the user's actions back
 * to the group collection. The provider listeners and the handlers that change the mode end in
 * rebuild(), which reads the groups, their issues, the selection and the sort flag, and replaces
 * the content widget when one of them differs from what was last shown. Selection and sort mode
 * live only in this widget, while groups are changed through the collection's notifier and come
 * back through the listener. The free functions at the top work out the names and ids of
 * duplicates without touching any widget.
 */
#include "views/profiles/custom_proxy_groups.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "actions/profiles_action.h"
#include "base/ids.h"
#include "components/app_glyphs.h"
#include "components/custom_issue_views.h"
#include "components/list_item.h"
#include "components/page_scaffold.h"
#include "components/target_icon.h"
#include "components/themed_text.h"
#include "enum/group_type.h"
#include "l10n/app_localizations.h"
#include "manager/dialogs.h"
#include "orvia_ui/controls/checkbox.h"
#include "orvia_ui/frame/pop_scope.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/lists/list_row.h"
#include "orvia_ui/lists/list_sections.h"
#include "orvia_ui/lists/sortable_items.h"
#include "orvia_ui/popups/popup_anchor.h"
#include "orvia_ui/popups/popup_menu.h"
#include "orvia_ui/theme/spacing.h"
#include "state/collections/proxy_groups.h"
#include "state/providers/custom_profile_providers.h"
#include "views/profiles/edit_proxy_group.h"
#include "orvia_ui/lists/inline_widget_list.h"

namespace veldra {

namespace {

const QStringList kReservedNames{QStringLiteral("DIRECT"), QStringLiteral("REJECT"), QStringLiteral("REJECT-DROP"),
                                 QStringLiteral("COMPATIBLE"), QStringLiteral("PASS"), QStringLiteral("PASS-RULE")};

}  // namespace

// Strips a numbered ending first, so a copy of a copy does not pile up suffixes: with "HK" and
// "HK-01" taken, copying "HK-01" gives base "HK", tries "HK-01", then returns "HK-02". One digit
// is not enough to strip, so "HK-1" becomes "HK-1-01". Two is the least width, not the greatest:
// after "-99" comes "-100". The loop ends because `taken` is finite.
QString duplicateGroupName(const QString& name, const QSet<QString>& taken) {
  static const QRegularExpression numbered(QStringLiteral("-\\d{2,}$"));
  QString base = name;
  const auto match = numbered.match(name);
  if (match.hasMatch()) base = name.left(match.capturedStart());
  for (int n = 1;; ++n) {
    const QString candidate = base + QLatin1Char('-') + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    if (!taken.contains(candidate)) return candidate;
  }
}

QHash<qint64, ProxyGroup> proxyGroupCopies(const QList<ProxyGroup>& groups, const std::optional<CustomProfileData>& data,
                                           const QSet<qint64>& ids) {
  QSet<QString> taken(kReservedNames.begin(), kReservedNames.end());
  if (data)
    for (const QString& p : data->proxies) taken.insert(p);
  for (const ProxyGroup& g : groups) taken.insert(g.name);
  QHash<qint64, ProxyGroup> out;
  // Each new name joins `taken` at once, so copies made in one call cannot clash. With groups "A"
  // and "A-01" both chosen, "A" becomes "A-02" and "A-01", whose base is also "A", becomes "A-03".
  // Ids that match no group are skipped, so the result may be smaller than `ids`, or empty.
  for (const ProxyGroup& g : groups) {
    if (!ids.contains(g.id)) continue;
    ProxyGroup copy = g;
    copy.id = snowflake().id();
    copy.name = duplicateGroupName(g.name, taken);
    taken.insert(copy.name);
    out.insert(g.id, copy);
  }
  return out;
}

CustomProxyGroupsSection::CustomProxyGroupsSection(state::Container& container, qint64 profileId, QWidget* parent)
    : QWidget(parent), container_(container), profileId_(profileId) {
  setObjectName(QStringLiteral("customProxyGroupsSection"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  orvia::SortModeScope::provide(this, false);
  auto react = [this](const auto&, const auto&) { rebuild(); };
  lifetime_ += container_.listen(state::proxyGroupsProvider(profileId_), react, false);
  lifetime_ += container_.listen(state::customProfileIssuesProvider(profileId_), react, false);
  // Listens without redrawing: no row is drawn from this data, and handleDuplicate() reads it when
  // it needs the names of the local proxies.
  lifetime_ += container_.listen(state::customProfileDataProvider(profileId_), [](const auto&, const auto&) {}, false);
  rebuild();
}

CustomProxyGroupsSection::~CustomProxyGroupsSection() {
  // The listeners capture a bare `this`, so they are ended here, while the members they would use
  // in rebuild() still exist.
  lifetime_.end();
}

void CustomProxyGroupsSection::resizeEvent(QResizeEvent* event) { QWidget::resizeEvent(event); }

QList<ProxyGroup> CustomProxyGroupsSection::groups() const {
  return container_.read(state::proxyGroupsProvider(profileId_)).valueOrNull().value_or(QList<ProxyGroup>{});
}

QSet<qint64> CustomProxyGroupsSection::selection() const {
  QSet<qint64> out;
  // `selection_` is not pruned when groups disappear, so it may hold ids of deleted ones.
  // Filtering here means that select mode ends by itself once the last selected group is gone.
  for (const ProxyGroup& g : groups())
    if (selection_.contains(g.id)) out.insert(g.id);
  return out;
}

int CustomProxyGroupsSection::rowCount() const { return list_ ? int(list_->rowCount()) : 0; }

bool CustomProxyGroupsSection::handleBack() {
  // Tests the filtered selection, so leftover ids of deleted groups do not swallow a back action.
  // Both modes are cleared before rebuild(), which then finds the normal state and drops the back
  // layer.
  if (selection().isEmpty() && !sorting_) return false;
  selection_.clear();
  sorting_ = false;
  orvia::SortModeScope::provide(this, false);
  rebuild();
  return true;
}

void CustomProxyGroupsSection::handleToggleSelected(qint64 id) {
  if (selection_.contains(id)) selection_.remove(id);
  else selection_.insert(id);
  rebuild();
}

void CustomProxyGroupsSection::handleSelectAll() {
  QSet<qint64> all;
  for (const ProxyGroup& g : groups()) all.insert(g.id);
  // Works as a toggle: with groups 1, 2 and 3, a selection of {1, 2} becomes {1, 2, 3}, and the
  // next call empties it, which also leaves select mode.
  selection_ = selection() == all ? QSet<qint64>{} : all;
  rebuild();
}

void CustomProxyGroupsSection::toggleSorting() {
  sorting_ = !sorting_;
  orvia::SortModeScope::provide(this, sorting_);
  rebuild();
}

void CustomProxyGroupsSection::handleReorder(int from, int to) {
  // No rebuild here: the changed order comes back through the group listener set up in the
  // constructor.
  container_.notifier(state::proxyGroupsProvider(profileId_)).order(from, to);
}

void CustomProxyGroupsSection::handleDuplicate(const QSet<qint64>& ids) {
  const auto copies = proxyGroupCopies(groups(), container_.read(state::customProfileDataProvider(profileId_)), ids);
  if (copies.isEmpty()) return;
  container_.notifier(state::proxyGroupsProvider(profileId_)).insertAfterEach(copies);
}

QCoro::Task<void> CustomProxyGroupsSection::handleDelete(QSet<qint64> ids, QString question) {
  // The section can be destroyed during either wait, so `alive` is tested after each one before a
  // member is touched. The ids and the question are taken by value because a reference could
  // dangle once the coroutine suspends. Groups in use do not block the deletion; they only replace
  // the question with one that names them.
  const LifeWatch alive = lifetime_.watch();
  state::Container* c = &container_;
  const qint64 id = profileId_;
  const QSet<QString> inUse = co_await c->notifier(actions::profilesActionProvider).groupsInUse(id, ids);
  if (!alive) co_return;
  const AppLocalizations t;
  if (!inUse.isEmpty()) {
    QStringList names(inUse.begin(), inUse.end());
    // In list order, so the question reads as the list does.
    QStringList ordered;
    for (const ProxyGroup& g : groups())
      if (names.contains(g.name)) ordered.push_back(g.name);
    question = t.proxyGroupInUse(ordered.join(QStringLiteral(", ")));
  }
  manager::MessageOptions options;
  options.destructive = true;
  options.confirmText = t.delete_();
  const auto answer = co_await manager::dialogs().showMessage(question, options);
  if (answer != true || !alive) co_return;
  c->notifier(state::proxyGroupsProvider(id)).delAll(ids);
  selection_.clear();
  rebuild();
}

void CustomProxyGroupsSection::handleAddOrUpdate(std::optional<ProxyGroup> group) {
  openProxyGroupEditor(this, container_, profileId_, std::move(group));
}

void CustomProxyGroupsSection::rebuild() {
  const auto listed = container_.read(state::proxyGroupsProvider(profileId_)).valueOrNull();
  const CustomProfileIssues issues = container_.read(state::customProfileIssuesProvider(profileId_));
  const QSet<qint64> selected = selection();
  const std::pair<QSet<qint64>, bool> mode{selected, sorting_};
  // Skips the work when nothing visible changed, for example when the issues provider reports a
  // change that leaves the group issues as they were. Anything new that the rows or header depend
  // on must join this comparison, or a change to it will not be drawn. `content_` is null only
  // before the first build, which therefore always runs.
  if (content_ && listed == shownGroups_ && issues.proxyGroups == shownIssues_.proxyGroups && shownMode_ == mode) return;
  shownGroups_ = listed;
  shownIssues_ = issues;
  shownMode_ = mode;
  // While selecting or sorting, the back action returns the section to normal and stays.
  if (selected.isEmpty() && !sorting_) {
    guard_.reset();
  } else if (!guard_) {
    // One layer serves the whole time a mode is on; further selection changes find `guard_` set
    // and leave it alone.
    QPointer<CustomProxyGroupsSection> guarded = this;
    guard_ = std::make_unique<orvia::BackLayerScope>(this, [guarded] {
      if (!guarded) return;
      // The layer is gone once this runs; clearing the mode must not remove it again.
      if (QObject* done = guarded->guard_.release()) done->deleteLater();
      guarded->handleBack();
    });
  }
  const AppLocalizations t;
  QPointer<CustomProxyGroupsSection> self = this;
  auto* next = new QWidget;
  auto* column = new QVBoxLayout(next);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  std::vector<orvia::IconButtonData> actions;
  const bool selecting = !selected.isEmpty();
  const int count = listed ? int(listed->size()) : 0;
  if (!selecting) {
    // Sorting needs at least two groups, but the button stays while sort mode is on, so the user
    // can still switch it off if the list shrinks to one.
    if (sorting_ || count > 1) {
      // The section is built before it has a page above it, so the toggle is made here.
      actions.push_back(orvia::IconButtonData{.glyph = AppGlyphs::sort(), .onPressed = [self] {
                                                if (self) self->toggleSorting();
                                              },
                                              .tooltip = t.sort(),
                                              .isSelected = sorting_});
    }
    actions.push_back(orvia::IconButtonData{.glyph = AppGlyphs::plus(), .onPressed = [self] {
                                              if (self) self->handleAddOrUpdate();
                                            },
                                            .tooltip = t.add()});
  } else {
    actions.push_back(orvia::IconButtonData{.glyph = AppGlyphs::bin(), .onPressed = [self] {
                                              if (!self) return;
                                              const AppLocalizations texts;
                                              (void)self->handleDelete(self->selection(), texts.deleteMultipTip(texts.proxyGroup()));
                                            },
                                            .tooltip = t.delete_()});
    actions.push_back(orvia::IconButtonData{.glyph = orvia::Glyphs::check(), .onPressed = [self] {
                                              if (self) self->handleSelectAll();
                                            },
                                            .tooltip = t.selectAll()});
  }
  auto* header = new orvia::ListHeader(t.proxyGroup(), actions);
  header->setObjectName(QStringLiteral("proxyGroupsHeader"));
  column->addWidget(header);

  // The old list belongs to the content that is about to be deleted, so the pointer is cleared
  // before any branch. It stays null when the groups have no value yet, where only the header
  // shows, and when there are no groups.
  list_ = nullptr;
  if (listed && listed->isEmpty()) {
    auto* empty = new ThemedText(t.proxyGroupEmpty(), orvia::AppTextStyle::body, false,
                                 [](const orvia::ColorScheme& s) { return s.onSurfaceVariant; });
    empty->setObjectName(QStringLiteral("proxyGroupEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setContentsMargins(0, orvia::space::xl, 0, orvia::space::xl);
    column->addWidget(empty);
  } else if (listed) {
    // Rows are built as they come near the view: a profile may hold hundreds of groups.
    list_ = new orvia::InlineWidgetList([self](std::size_t from, std::size_t to) {
      if (self) self->handleReorder(int(from), int(to));
    }, 56);
    list_->setObjectName(QStringLiteral("proxyGroupsList"));
    const QList<ProxyGroup> shown = *listed;
    const int n = int(shown.size());
    // The list calls this after rebuild() has returned, so everything it needs is captured by
    // value, and `self` guards the handlers against a section that is gone.
    auto build = [self, shown, issues, selected, selecting, n](std::size_t index) -> QWidget* {
      const AppLocalizations t;
      const int i = int(index);
      const ProxyGroup& g = shown[i];
      const QList<CustomIssue> own = issues.proxyGroups.value(g.id);
      const qint64 id = g.id;
      auto* trailing = new QWidget;
      auto* tl = new QHBoxLayout(trailing);
      tl->setContentsMargins(0, 0, 0, 0);
      tl->setSpacing(orvia::space::xs);
      if (!own.isEmpty()) tl->addWidget(customIssueButton(own));
      auto* check = new orvia::Checkbox(orvia::CheckboxConfig{.value = selected.contains(id), .onChanged = [self, id](bool) {
                                                                 if (self) self->handleToggleSelected(id);
                                                               },
                                                               .circular = true});
      check->setObjectName(QStringLiteral("proxyGroupCheck"));
      tl->addWidget(check);
      auto* icon = new CommonTargetIcon(g.icon.value_or(QString()), g.name);
      icon->setFixedSize(32, 32);
      // `g` refers into the builder's own list, so the tap handler gets a copy that does not
      // depend on the builder staying alive.
      const ProxyGroup copy = g;
      ListItem* row = ListItem::plain(
          ListItemParts{.title = g.name, .subtitle = enumNameQ(g.type), .titleLines = 1, .leading = icon, .trailing = trailing, .selected = selected.contains(id)},
          [self, id, copy] {
            if (!self) return;
            if (!self->selection().isEmpty()) self->handleToggleSelected(id);
            else self->handleAddOrUpdate(copy);
          });
      row->setObjectName(QStringLiteral("proxyGroupRow"));
      auto config = row->config();
      config.error = !own.isEmpty();
      config.position = orvia::itemPositionIn(i, n);
      row->setConfig(config);
      std::vector<orvia::PopupMenuItemPtr> menu;
      // While selecting, rows carry no menu entries; deletion then goes through the header button
      // and covers the whole selection.
      if (!selecting) {
        menu.push_back(orvia::PopupMenuItem::make({.label = t.copy(), .glyph = AppGlyphs::layers(), .onSelected = [self, id] {
                                                     if (self) self->handleDuplicate({id});
                                                   }}));
        menu.push_back(orvia::PopupMenuItem::make({.label = t.delete_(),
                                                   .glyph = AppGlyphs::bin(),
                                                   .onSelected =
                                                       [self, id] {
                                                         if (self) (void)self->handleDelete({id}, AppLocalizations().confirmDeleteProxyGroup());
                                                       },
                                                   .destructive = true}));
      }
      return new orvia::ContextMenuRegion(std::move(menu), row);
    };
    // A row's key is its group's id, not its index, so it stays the same when the order changes.
    list_->setRows(std::size_t(n), build, [shown](std::size_t i) { return QString::number(shown[qsizetype(i)].id); }, true);
    column->addWidget(list_);
  }
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  // rebuild() can be running inside a handler of a checkbox or button in the old content. Deleting
  // that content at once would destroy the sender in the middle of its call, so it is taken out of
  // the layout, hidden and deleted later.
  if (content_) {
    layout->removeWidget(content_);
    content_->hide();
    content_->deleteLater();
  }
  content_ = next;
  layout->addWidget(content_);
}

}  // namespace veldra
