// The proxy group editor's pickers, its save, delete and quick edit, and the sheet that opens it.
#include "views/profiles/edit_proxy_group.h"

#include <QPointer>

#include "actions/core_commands.h"
#include "actions/profiles_action.h"
#include "base/async.h"
#include "base/ids.h"
#include "compile/custom_validation.h"
#include "components/custom_issue_views.h"
#include "components/nested_form_sheet.h"
#include "components/selection_sheet.h"
#include "editor/relaxed_yaml.h"
#include "enum/group_type.h"
#include "l10n/app_localizations.h"
#include "manager/dialogs.h"
#include "models/custom_issue_text.h"
#include "orvia_ui/sheets/paged_sheet.h"
#include "pages/quick_edit.h"
#include "state/collections/proxy_groups.h"
#include "state/providers/custom_profile_providers.h"
#include "views/profiles/group_icon_picker.h"

namespace veldra {

namespace {

// Each picker turns options or group members into text for a selection page, reads the current
// choice from the group as it stands, and writes a pick back through `update`. Saving checks the
// group, stores it under a real id and writes the stored value back to the scope, from which the
// sheet learns that nothing is left unsaved. Callbacks and coroutines hold the view through a
// QPointer and test it before use, because the sheet can close while a page is open or an await is
// pending. `shown_` is kept apart from the group, so code that changes which rows are on view
// updates both and then rebuilds.
const QStringList kFallbackTargets{QStringLiteral("DIRECT"), QStringLiteral("REJECT"), QStringLiteral("REJECT-DROP"),
                                   QStringLiteral("COMPATIBLE"), QStringLiteral("PASS"), QStringLiteral("PASS-RULE")};

}  // namespace

// The selection page hands back only the text picked, so `byLabel` leads from the label to its
// option. The labels in `addable` must differ from one another: with two equal ones the later
// insert would replace the earlier. `removePicked` makes `pushFormPicker` leave the page open, so
// several settings can be added in one visit.
void EditProxyGroupView::handleAddOption(std::vector<GroupOption> addable) {
  const AppLocalizations t;
  QPointer<EditProxyGroupView> self = this;
  QHash<QString, GroupOption> byLabel;
  std::vector<SelectionSection> sections;
  for (const auto& [title, options] : groupOptionSections(addable, t)) {
    SelectionSection s{.title = title};
    for (GroupOption o : options) {
      s.items.push_back(groupOptionLabel(o, t));
      byLabel.insert(groupOptionLabel(o, t), o);
    }
    sections.push_back(std::move(s));
  }
  pushFormPicker(this, SelectionSheetConfig{.title = t.addSettingEntry(),
                                        .sections = std::move(sections),
                                        .onSelected = [self, byLabel](const QString& v) {
                                          // The map is copied into the callback because the local
                                          // one is gone by the time a pick arrives. An unknown
                                          // label is ignored, since `value` would otherwise return
                                          // a default-constructed option, which is
                                          // `emptyFallback`.
                                          if (self && byLabel.contains(v)) self->handleAddedOption(byLabel.value(v));
                                        },
                                        .removePicked = true});
}

// Resetting may leave the field absent, so the group alone cannot tell that the row was asked for;
// `shown_` records it. The rebuild comes last because the options section is built from `shown_`.
void EditProxyGroupView::handleAddedOption(GroupOption option) {
  update([option](ProxyGroup g) { return resetGroupOption(option, std::move(g)); });
  shown_.insert(option);
  rebuild();
}

// Clears the value as well as the row, so a hidden setting is not saved by accident. With the
// option out of `shown_`, `buildOptions` offers it again under the add row, as long as it applies
// to the group's type.
void EditProxyGroupView::handleRemoveOption(GroupOption option) {
  update([option](ProxyGroup g) { return clearGroupOption(option, std::move(g)); });
  shown_.erase(option);
  rebuild();
}

void EditProxyGroupView::showTypeOptions() {
  QPointer<EditProxyGroupView> self = this;
  std::vector<QString> names;
  for (GroupType type : selectableGroupTypes()) names.push_back(enumNameQ(type));
  pushFormPicker(this, SelectionSheetConfig{.title = AppLocalizations().proxyType(),
                                        .sections = {SelectionSection{.items = names}},
                                        .selected = [self]() -> std::optional<QString> {
                                          // Read from the live group each time the page asks, not
                                          // captured when the page opens, so the mark follows
                                          // changes made in between.
                                          if (!self) return std::nullopt;
                                          return enumNameQ(self->group().type);
                                        },
                                        .onSelected = [self](const QString& v) {
                                          if (!self) return;
                                          // Maps the picked name back by comparing it with the
                                          // same names the list was built from. Only the type
                                          // changes here: settings that no longer apply keep their
                                          // values in the group, and `buildOptions` merely leaves
                                          // their rows out.
                                          for (GroupType type : selectableGroupTypes()) {
                                            if (enumNameQ(type) != v) continue;
                                            self->update([type](ProxyGroup g) {
                                              g.type = type;
                                              return g;
                                            });
                                          }
                                        }});
}

void EditProxyGroupView::showStrategyOptions() {
  QPointer<EditProxyGroupView> self = this;
  // One list feeds both the names shown and the lookup after a pick, so the two cannot drift
  // apart. A strategy added to the enum appears here only once it is added to this list.
  const std::vector<LoadBalanceStrategy> all{LoadBalanceStrategy::consistentHashing, LoadBalanceStrategy::roundRobin,
                                             LoadBalanceStrategy::stickySessions};
  std::vector<QString> names;
  for (auto s : all) names.push_back(wireNameQ(s));
  pushFormPicker(this, SelectionSheetConfig{.title = AppLocalizations().strategy(),
                                        .sections = {SelectionSection{.items = names}},
                                        .selected = [self]() -> std::optional<QString> {
                                          if (!self) return std::nullopt;
                                          return wireNameQ(self->group().strategy.value_or(LoadBalanceStrategy::consistentHashing));
                                        },
                                        .onSelected = [self, all](const QString& v) {
                                          if (!self) return;
                                          for (auto s : all) {
                                            if (wireNameQ(s) != v) continue;
                                            self->update([s](ProxyGroup g) {
                                              g.strategy = s;
                                              return g;
                                            });
                                          }
                                        }});
}

void EditProxyGroupView::showDefaultSelectedOptions() {
  QPointer<EditProxyGroupView> self = this;
  const AppLocalizations t;
  // Only members listed by name in `proxies` are offered; a group without that list gets an empty
  // second section, and the default entry above it remains.
  std::vector<QString> members;
  for (const QString& m : group().proxies.value_or(QStringList{})) members.push_back(m);
  pushFormPicker(this, SelectionSheetConfig{.title = t.defaultSelected(),
                                        .sections = {SelectionSection{.items = {QString()}},
                                                     SelectionSection{.title = t.proxies(), .items = members}},
                                        .labelOf = [](const QString& v) { return v.isEmpty() ? AppLocalizations().defaultText() : v; },
                                        .selected = [self]() -> std::optional<QString> {
                                          if (!self) return std::nullopt;
                                          // Absent and empty text both select the first entry,
                                          // whose value is the empty string and whose label comes
                                          // from `labelOf`.
                                          return self->group().defaultSelected.value_or(QString());
                                        },
                                        .onSelected = [self](const QString& v) {
                                          if (!self) return;
                                          self->update([v](ProxyGroup g) {
                                            // Picking the default entry stores an empty text, not
                                            // an absent field. An empty text still counts as set
                                            // for `shownGroupOptions`, so the row survives a quick
                                            // edit that recomputes `shown_`.
                                            g.defaultSelected = v;
                                            return g;
                                          });
                                        }});
}

void EditProxyGroupView::showEmptyFallbackOptions() {
  QPointer<EditProxyGroupView> self = this;
  const AppLocalizations t;
  const auto data = scope_.read(state::customProfileDataProvider(profileId_));
  // The built-in targets are listed even when the profile's data is not there; only the second
  // section depends on it and then stays empty.
  std::vector<QString> fallbacks(kFallbackTargets.begin(), kFallbackTargets.end());
  std::vector<QString> proxies;
  if (data)
    for (const QString& p : data->namedProxies()) proxies.push_back(p);
  pushFormPicker(this, SelectionSheetConfig{.title = t.emptyFallback(),
                                        .sections = {SelectionSection{.title = t.basicStrategy(), .items = fallbacks},
                                                     SelectionSection{.title = t.proxies(), .items = proxies}},
                                        .selected = [self]() -> std::optional<QString> {
                                          if (!self) return std::nullopt;
                                          // Goes through `emptyFallbackOf`, so a group without a
                                          // fallback marks "COMPATIBLE", which is in the list
                                          // above, and the page agrees with the row.
                                          return emptyFallbackOf(self->group());
                                        },
                                        .onSelected = [self](const QString& v) {
                                          if (!self) return;
                                          self->update([v](ProxyGroup g) {
                                            g.emptyFallback = v;
                                            return g;
                                          });
                                        }});
}

void EditProxyGroupView::showIconPicker() {
  QPointer<EditProxyGroupView> self = this;
  const ProxyGroup g = group();
  pushIconPicker(this, scope_, g.icon.value_or(QString()), g.name, [self](const QString& icon) {
    if (!self) return;
    self->update([icon](ProxyGroup v) {
      // An empty answer removes the icon by making the field absent. That differs from the default
      // member above, where the empty text itself is stored.
      v.icon = icon.isEmpty() ? std::nullopt : std::optional<QString>(icon);
      return v;
    });
  });
}

QCoro::Task<void> EditProxyGroupView::handleSave() {
  // A second call while a save is running returns at once, which matters because pressing return
  // in the name field also starts a save.
  if (saving_ || !scope_.read(state::customProfileDataProvider(profileId_))) co_return;
  QPointer<EditProxyGroupView> self = this;
  saving_ = true;
  // Set before the rebuild, so that `shownIssues` stops holding back the issues of a new group and
  // the form shows them even when the save is then blocked. It is not reset after a blocked save.
  submitted_ = true;
  rebuild();
  bool stored = false;
  try {
    stored = co_await saveProxyGroup();
  } catch (...) {
    // Without this reset an exception would leave `saving_` true, and the guard above would refuse
    // every later save. The view may have gone during the await, hence the test before the member
    // is touched.
    if (self) self->saving_ = false;
    throw;
  }
  if (!self) co_return;
  saving_ = false;
  if (stored) orvia::safeNestedPop(this);
}

QCoro::Task<bool> EditProxyGroupView::saveProxyGroup() {
  QPointer<EditProxyGroupView> self = this;
  state::Container* scope = &scope_;
  const qint64 profileId = profileId_;
  // Each round checks one snapshot of the group and stores exactly that snapshot. If the group was
  // edited during the awaits, the round is thrown away and a new one starts with fresh group and
  // profile data.
  for (;;) {
    const ProxyGroup g = scope->read(state::proxyGroupProvider);
    const auto data = scope->read(state::customProfileDataProvider(profileId));
    if (!data) co_return false;
    // A large profile is checked in a worker while the core checks the filters.
    QList<CustomIssue> found;
    std::optional<QCoro::Task<QList<CustomIssue>>> checking;
    // Small profiles are checked right here. For larger ones the worker gets its own copies of the
    // group and the data, so it reads no state that the interface may change. A QCoro task starts
    // running when it is created, so the worker is already busy while the filter request below is
    // awaited.
    if (groupWorkOf(*data) < kBackgroundCheckWork) found = proxyGroupIssues(g, *data);
    else checking.emplace(runInWorker([g, snapshot = *data] { return proxyGroupIssues(g, snapshot); }));
    const auto filters = co_await actions::checkFilters(*scope, {g.filter.value_or(QString()), g.excludeFilter.value_or(QString())});
    if (checking) found = co_await *checking;
    // Both awaits are over at this point, and the sheet may have closed during either. Nothing is
    // stored for a view that is gone.
    if (!self) co_return false;
    QList<CustomIssue> issues;
    for (const CustomIssue& i : found)
      if (groupIssueBlocksSave(i)) issues.push_back(i);
    // Suppose the name was "A" when the round began and is "AB" now: the findings for "A" say
    // nothing about "AB", so they are dropped before any message appears. From here to `put` a
    // save that is not blocked has no further await, so the value checked is the value stored.
    if (!(scope->read(state::proxyGroupProvider) == g)) continue;  // changed meanwhile: check the new value
    const AppLocalizations t;
    // No answer from the core adds no issues, so a group can be saved without a filter check. An
    // answer with entries blocks the save.
    if (filters) issues.append(filterIssuesOf(*filters, t));
    if (!issues.isEmpty()) {
      co_await showSaveBlocked(customIssuesMessage(issues, t));
      co_return false;
    }
    // Tested after the other issues, so only one message is shown per attempt.
    if (const QString interval = intervalMessage(g.interval, t); !interval.isEmpty()) {
      co_await showSaveBlocked(interval);
      co_return false;
    }
    ProxyGroup next = g;
    // -1 marks a group that has never been stored. It gets its id only once the checks have
    // passed, so a blocked attempt leaves the edited group at -1.
    if (next.id == -1) next.id = snowflake().id();
    next.profileId = profileId;
    // `put` has the last word on the name: a refusal is reported as a duplicate, and the edited
    // group keeps its old id and contents.
    if (!scope->notifier(state::proxyGroupsProvider(profileId)).put(next)) {
      co_await showSaveBlocked(customIssuesMessage({DuplicateNameIssue{next.name}}, t));
      co_return false;
    }
    // Writes the id back to the scope. Without it a second save would create another group, and
    // the sheet's `changed` test would not find the stored one.
    scope->notifier(state::proxyGroupProvider).update([&](const ProxyGroup&) { return next; });
    co_return true;
  }
}

QCoro::Task<void> EditProxyGroupView::handleDelete() {
  QPointer<EditProxyGroupView> self = this;
  state::Container* scope = &scope_;
  const qint64 profileId = profileId_;
  const qint64 id = group().id;
  // Asked before the question is put, because the wording depends on it: with users of the group,
  // their names are part of the message.
  const QSet<QString> inUse = co_await scope->notifier(actions::profilesActionProvider).groupsInUse(profileId, {id});
  if (!self) co_return;
  const AppLocalizations t;
  QStringList names(inUse.begin(), inUse.end());
  // A QSet has no fixed order; sorting keeps the message the same from one time to the next.
  names.sort();
  manager::MessageOptions options;
  options.destructive = true;
  options.confirmText = t.delete_();
  const auto answer = co_await manager::dialogs().showMessage(
      names.isEmpty() ? t.confirmDeleteProxyGroup() : t.proxyGroupInUse(names.join(QStringLiteral(", "))), options);
  // Anything but an explicit yes, including a dialog closed without an answer, keeps the group.
  if (answer != true || !self) co_return;
  scope->notifier(state::proxyGroupsProvider(profileId)).delAll({id});
  orvia::safeNestedPop(self);
}

void EditProxyGroupView::applyQuickEdit(const QString& text) {
  const ProxyGroup current = group();
  // The text is read in full before any state changes, so a text that throws leaves the group and
  // the form as they were. The new group is derived from the current one through
  // `withDefinitionYaml`.
  const ProxyGroup next = readRelaxed(text, EditorSchema::proxyGroup, [&](const QString& t) { return current.withDefinitionYaml(t); });
  scope_.notifier(state::proxyGroupProvider).update([&](const ProxyGroup&) { return next; });
  // Recomputed from the result, so settings written in the YAML gain a row, and rows whose field
  // is absent afterwards disappear, even ones just added by hand.
  shown_ = shownGroupOptions(next);
  rebuild(true);
}

void EditProxyGroupView::handleQuickEdit() {
  const AppLocalizations t;
  QPointer<EditProxyGroupView> self = this;
  const ProxyGroup g = group();
  QuickEditSave save = [self](QString text) -> QCoro::Task<void> {
    // An exception thrown here is kept in the returned task and raised again where that task is
    // awaited, so the quick edit page can learn that the text was refused.
    if (self) self->applyQuickEdit(text);
    co_return;
  };
  (void)showQuickEdit(scope_, this, std::move(save), g.definitionYaml(), g.name.isEmpty() ? t.quickEdit() : g.name,
                      QuickEditOptions{.invalidMessage = t.definitionNotMap(), .schema = EditorSchema::proxyGroup});
}

// The view keeps only a reference to its container, so both closures passed to the sheet share
// ownership of it. The override gives this editor its own `proxyGroupProvider`, starting at
// `start`, while the other providers are reached through the parent container.
void openProxyGroupEditor(QWidget* context, state::Container& container, qint64 profileId, std::optional<ProxyGroup> group) {
  ProxyGroup start;
  if (group) {
    start = *group;
  } else {
    start.id = -1;
    start.profileId = profileId;
    start.type = GroupType::Selector;
  }
  auto scope =
      std::make_shared<state::Container>(container, std::vector<state::Override>{state::proxyGroupProvider.overrideWithValue(start)});
  // Changed against what is stored: once saved, the sheet closes without asking.
  std::function<bool()> changed = [scope, start, profileId] {
    // After a new group is saved, the scope holds its new id, so the comparison is made with the
    // list's entry and not with `start`, which still has id -1. If the list has no value or no
    // such id, the test falls back to `start`.
    const ProxyGroup now = scope->read(state::proxyGroupProvider);
    if (now.id != -1) {
      for (const ProxyGroup& stored : scope->read(state::proxyGroupsProvider(profileId)).valueOrNull().value_or(state::ProxyGroupList{}))
        if (stored.id == now.id) {
          ProxyGroup placed = now;  // the list gives the stored group its place
          placed.order = stored.order;
          return !(placed == stored);
        }
    }
    return !(now == start);
  };
  (void)showNestedFormSheet(context, changed, [scope, profileId](QWidget* parent) -> QWidget* {
    return new EditProxyGroupView(*scope, profileId, parent);
  });
}

}  // namespace veldra
