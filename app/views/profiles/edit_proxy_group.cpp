/*
 * Holds the rules for a proxy group's options and issues, and builds the page that edits one
 * group. The group lives in proxyGroupProvider, not in the view: update() puts a changed copy
 * there, and the listener set in the constructor starts the checks and then calls rebuild(). The
 * form is built anew only when its shape, its shown options or its issues differ from the last
 * build, so typing does not replace the field in use. The provider must already hold the group to
 * edit when the view is constructed.
 */
#include "views/profiles/edit_proxy_group.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include "actions/profiles_action.h"
#include "base/exceptions.h"
#include "base/ids.h"
#include "compile/custom_validation.h"
#include "components/app_glyphs.h"
#include "components/custom_issue_views.h"
#include "components/form_kit.h"
#include "components/nested_form_sheet.h"
#include "components/page_activity.h"
#include "components/page_scaffold.h"
#include "components/selection_sheet.h"
#include "components/target_icon.h"
#include "components/themed_text.h"
#include "editor/relaxed_yaml.h"
#include "enum/group_type.h"
#include "l10n/app_localizations.h"
#include "manager/dialogs.h"
#include "manager/text_input_limits.h"
#include "models/custom_issue_text.h"
#include "models/provider_options.h"
#include "orvia_ui/controls/switch.h"
#include "orvia_ui/lists/list_sections.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/sheets/paged_sheet.h"
#include "orvia_ui/textinput/text_field.h"
#include "orvia_ui/widgets/glyph_icon.h"
#include "pages/quick_edit.h"
#include "state/collections/proxy_groups.h"
#include "state/collections/resources.h"
#include "state/providers/custom_profile_providers.h"
#include "state/providers/runtime_providers.h"
#include "views/profiles/edit_proxy_group_check.h"
#include "views/profiles/group_icon_picker.h"
#include "views/profiles/group_members_view.h"

namespace veldra {

namespace {

template <typename T>
bool holds(const CustomIssue& issue) {
  return std::holds_alternative<T>(issue);
}

// Everything but the typed texts and the members: a change here builds the form again.
ProxyGroup typedFieldsCleared(ProxyGroup g) {
  // The parameter is a copy, so clearing leaves the caller's group alone. An interval going from
  // 300 to 30 gives equal results, while lazy going from true to false does not. Adding or
  // removing one of these typed options is invisible here too; rebuild() compares shown_
  // separately for that.
  g.name.clear();
  g.url.reset();
  g.expectedStatus.reset();
  g.interval.reset();
  g.timeout.reset();
  g.maxFailedTimes.reset();
  g.tolerance.reset();
  // The members list follows the group by itself.
  g.proxies.reset();
  g.use.reset();
  g.usePosition.reset();
  g.filter.reset();
  g.excludeFilter.reset();
  g.includeAllProxies.reset();
  g.includeAllProviders.reset();
  g.memberLayout.reset();
  return g;
}

}  // namespace

// ---- Rules ----

const std::vector<GroupOption>& groupOptions() {
  // shownGroupOptions() walks this list, so an option left out of it would never be reported as
  // shown. The order here is also the order of that walk.
  static const std::vector<GroupOption> all{GroupOption::emptyFallback, GroupOption::url,           GroupOption::interval,
                                            GroupOption::timeout,       GroupOption::maxFailedTimes, GroupOption::lazy,
                                            GroupOption::expectedStatus, GroupOption::tolerance,     GroupOption::defaultSelected,
                                            GroupOption::strategy,      GroupOption::hashKey,       GroupOption::hidden,
                                            GroupOption::disableUDP};
  return all;
}

QString groupOptionLabel(GroupOption option, const AppLocalizations& t) {
  // There is no default label, so a compiler that warns about switches can point out an option
  // without a case.
  switch (option) {
    case GroupOption::emptyFallback: return t.emptyFallback();
    case GroupOption::url: return t.testUrl();
    case GroupOption::interval: return t.testInterval();
    case GroupOption::timeout: return t.timeout();
    case GroupOption::maxFailedTimes: return t.maxFailedTimes();
    case GroupOption::lazy: return t.testWhenUsed();
    case GroupOption::expectedStatus: return t.expectedStatus();
    case GroupOption::tolerance: return t.tolerance();
    case GroupOption::defaultSelected: return t.defaultSelected();
    case GroupOption::strategy: return t.strategy();
    case GroupOption::hashKey: return t.hashByInUser();
    case GroupOption::hidden: return t.hideFromList();
    case GroupOption::disableUDP: return t.disableUDP();
  }
  return QString();
}

QString groupOptionSection(GroupOption option, const AppLocalizations& t) {
  switch (option) {
    case GroupOption::url:
    case GroupOption::interval:
    case GroupOption::timeout:
    case GroupOption::maxFailedTimes:
    case GroupOption::lazy:
    case GroupOption::expectedStatus:
    case GroupOption::tolerance:
      return t.healthCheck();
    // An option without a case of its own lands in the general section silently, so a new health
    // check option needs a case above.
    default:
      return t.other();
  }
}

bool groupOptionApplies(GroupOption option, GroupType type, std::optional<LoadBalanceStrategy> strategy) {
  switch (option) {
    case GroupOption::tolerance: return type == GroupType::URLTest;
    case GroupOption::defaultSelected: return type == GroupType::Selector;
    case GroupOption::strategy: return type == GroupType::LoadBalance;
    // An unset strategy compares unequal to roundRobin, so a LoadBalance group without a strategy
    // accepts the hash key as well.
    case GroupOption::hashKey: return type == GroupType::LoadBalance && strategy != LoadBalanceStrategy::roundRobin;
    default: return true;
  }
}

// Gives the option its starting value. Even 0 or false counts as a value here: a tolerance of 0
// differs from an unset one, which is how shownGroupOptions() recognises the option as present.
ProxyGroup resetGroupOption(GroupOption option, ProxyGroup g) {
  switch (option) {
    case GroupOption::emptyFallback: g.emptyFallback = QStringLiteral("COMPATIBLE"); break;
    case GroupOption::url: g.url = defaultHealthCheckUrl(); break;
    case GroupOption::interval: g.interval = 300; break;
    case GroupOption::timeout: g.timeout = 5000; break;
    case GroupOption::maxFailedTimes: g.maxFailedTimes = 5; break;
    case GroupOption::lazy: g.lazy = true; break;
    case GroupOption::expectedStatus: g.expectedStatus = QString(); break;
    case GroupOption::tolerance: g.tolerance = 0; break;
    case GroupOption::defaultSelected: g.defaultSelected = QString(); break;
    case GroupOption::strategy: g.strategy = LoadBalanceStrategy::consistentHashing; break;
    case GroupOption::hashKey: g.hashKey = QString(); break;
    case GroupOption::hidden: g.hidden = false; break;
    case GroupOption::disableUDP: g.disableUDP = false; break;
  }
  return g;
}

// The counterpart of resetGroupOption(): the field ends up without a value, not with its default.
// Clearing an unset option changes nothing.
ProxyGroup clearGroupOption(GroupOption option, ProxyGroup g) {
  switch (option) {
    case GroupOption::emptyFallback: g.emptyFallback.reset(); break;
    case GroupOption::url: g.url.reset(); break;
    case GroupOption::interval: g.interval.reset(); break;
    case GroupOption::timeout: g.timeout.reset(); break;
    case GroupOption::maxFailedTimes: g.maxFailedTimes.reset(); break;
    case GroupOption::lazy: g.lazy.reset(); break;
    case GroupOption::expectedStatus: g.expectedStatus.reset(); break;
    case GroupOption::tolerance: g.tolerance.reset(); break;
    case GroupOption::defaultSelected: g.defaultSelected.reset(); break;
    case GroupOption::strategy: g.strategy.reset(); break;
    case GroupOption::hashKey: g.hashKey.reset(); break;
    case GroupOption::hidden: g.hidden.reset(); break;
    case GroupOption::disableUDP: g.disableUDP.reset(); break;
  }
  return g;
}

std::set<GroupOption> shownGroupOptions(const ProxyGroup& g) {
  std::set<GroupOption> out;
  // Clearing alters a group only if the option had a value, so inequality means the option is set.
  // With tolerance 0 the cleared copy differs and the option is listed; with tolerance unset both
  // are equal and it is not. This relies on the group's comparison covering each option field.
  for (GroupOption o : groupOptions())
    if (!(clearGroupOption(o, g) == g)) out.insert(o);
  return out;
}

std::vector<std::pair<QString, std::vector<GroupOption>>> groupOptionSections(const std::vector<GroupOption>& addable,
                                                                              const AppLocalizations& l10n) {
  std::vector<std::pair<QString, std::vector<GroupOption>>> out;
  for (GroupOption o : addable) {
    const QString section = groupOptionSection(o, l10n);
    // Sections are matched by their translated title and keep the order in which they first
    // appear. The input emptyFallback, url, hidden gives two sections: the general one with
    // emptyFallback and hidden, then the health check one with url.
    auto it = std::find_if(out.begin(), out.end(), [&](const auto& s) { return s.first == section; });
    if (it == out.end()) out.push_back({section, {o}});
    else it->second.push_back(o);
  }
  return out;
}

// An empty text counts as unset, and the name returned then is the same one that
// resetGroupOption() fills in.
QString emptyFallbackOf(const ProxyGroup& g) {
  return g.emptyFallback && !g.emptyFallback->isEmpty() ? *g.emptyFallback : QStringLiteral("COMPATIBLE");
}

std::optional<qint64> wholeNumberOf(const QString& text) {
  bool ok = false;
  // Base 10 is fixed, so "0x10" is refused instead of read as 16. "300" gives 300; "12a" and
  // numbers too large for 64 bits give nothing. "-5" is accepted as -5, so range checks are left
  // to the caller.
  const qint64 n = text.toLongLong(&ok, 10);
  if (!ok || text.isEmpty()) return std::nullopt;
  return n;
}

QString intervalMessage(std::optional<qint64> interval, const AppLocalizations& t) {
  // Ten digits at most get typed; only a zero falls outside.
  if (!interval || *interval >= 1) return QString();
  return t.numberRangeTip(t.testInterval(), QStringLiteral("1"), QStringLiteral("9999999999"));
}

QList<CustomIssue> filterIssuesOf(const QMap<int, QString>& issues, const AppLocalizations& t) {
  QList<CustomIssue> out;
  for (auto it = issues.begin(); it != issues.end(); ++it) {
    // Key 0 stands for the filter and key 1 for the exclude filter; other keys are dropped. The
    // map iterates in ascending key order, so the filter's issue comes first.
    if (it.key() == 0) out.push_back(InvalidFilterIssue{t.filter(), it.value()});
    else if (it.key() == 1) out.push_back(InvalidFilterIssue{t.excludeFilter(), it.value()});
  }
  return out;
}

bool groupIssueBlocksSave(const CustomIssue& i) {
  // Issue kinds not listed here do not block, so a new kind has to be added to hold up a save.
  return holds<DialerLoopIssue>(i) || holds<InvalidEmptyFallbackIssue>(i) || holds<GroupLoopIssue>(i) ||
         holds<NoProxySourceIssue>(i) || holds<DuplicateNameIssue>(i) || holds<ReservedNameIssue>(i) ||
         holds<EmptyNameIssue>(i) || holds<InvalidFilterIssue>(i);
}

bool isGroupNameIssue(const CustomIssue& i) {
  return holds<DuplicateNameIssue>(i) || holds<ReservedNameIssue>(i) || holds<EmptyNameIssue>(i);
}

// Both kinds also count as blocking in groupIssueBlocksSave(); being held back does not make them
// acceptable.
bool isHeldBackOnNewGroup(const CustomIssue& i) { return holds<EmptyNameIssue>(i) || holds<NoProxySourceIssue>(i); }

// ---- The editor ----

EditProxyGroupView::EditProxyGroupView(state::Container& scope, qint64 profileId, QWidget* parent)
    : QWidget(parent), scope_(scope), profileId_(profileId) {
  setObjectName(QStringLiteral("editProxyGroupView"));
  ProfileIdProvider::provide(this, profileId_);
  const ProxyGroup start = group();
  // An id of -1 marks a group that is not stored yet. This is read once, and rebuild() takes the
  // title and the presence of the delete row from it.
  isNew_ = start.id == -1;
  shown_ = shownGroupOptions(start);
  // The callbacks below can be called after the view is gone; the QPointer is null by then and
  // they do nothing.
  QPointer<EditProxyGroupView> self = this;
  NestedFormSheet::bindSave(this, [self]() -> QCoro::Task<void> {
    if (self) co_await self->handleSave();
  });
  startChecks();
  // Must exist before the first rebuild(), which hands it the page's config, and before any resize
  // event, which uses it without a null check.
  scaffold_ = new Scaffold(ScaffoldConfig{}, this);
  lifetime_ += scope_.listen(state::proxyGroupProvider, [self](const auto&, const auto&) {
    if (!self) return;
    // The checks are started before rebuild(), which reads the issues to show.
    self->scheduleFilterCheck();
    self->checkGroup();
    self->rebuild();
  }, false);
  lifetime_ += scope_.listen(state::customProfileDataProvider(profileId_), [self](const auto&, const auto&) {
    // Changed profile data can alter the verdict on the group but not its fields, so only the
    // check runs again.
    if (self) self->checkGroup();
  }, false);
  // These two callbacks are empty: a change in either provider starts no check or rebuild from
  // here. Only the subscriptions are held, for as long as lifetime_ keeps them.
  lifetime_ += scope_.listen(state::customProxiesProvider, [](const auto&, const auto&) {}, false);
  lifetime_ += scope_.listen(state::appProviderNamesProvider(ProviderKind::proxy), [](const auto&, const auto&) {}, false);
  scheduleFilterCheck();
  checkGroup();
  // Forced, because a group that happens to match the initial shape members would otherwise leave
  // the page without a body.
  rebuild(true);
}

// The scaffold is in no layout, so its size follows the view by hand.
void EditProxyGroupView::resizeEvent(QResizeEvent*) { scaffold_->setGeometry(rect()); }

ProxyGroup EditProxyGroupView::group() const { return scope_.read(state::proxyGroupProvider); }

void EditProxyGroupView::update(const std::function<ProxyGroup(ProxyGroup)>& change) {
  scope_.notifier(state::proxyGroupProvider).update([&](const ProxyGroup& g) { return change(g); });
}


void EditProxyGroupView::rebuild(bool force) {
  const ProxyGroup g = group();
  const QList<CustomIssue> issues = shownIssues();
  const ProxyGroup shapeGroup = typedFieldsCleared(g);
  // Renaming a group from "A" to "AB" stops here, unless the new name brings an issue or removes
  // one; then the form is rebuilt to show that.
  if (!force && shapeGroup_ == shapeGroup && shapeShown_ == shown_ && shapeIssues_ == issues) return;
  shapeGroup_ = shapeGroup;
  shapeShown_ = shown_;
  shapeIssues_ = issues;
  const AppLocalizations t;
  QPointer<EditProxyGroupView> self = this;
  // The field with the keyboard keeps it across the rebuild.
  QString focused;
  if (QWidget* f = focusWidget()) {
    // The focus may sit on a widget inside the text field, so the walk goes up to the field
    // itself. Only its object name is kept, since the field is about to be replaced; fields
    // without a name are passed over.
    for (QWidget* w = f; w && w != this; w = w->parentWidget()) {
      if (dynamic_cast<orvia::TextField*>(w) && !w->objectName().isEmpty()) {
        focused = w->objectName();
        break;
      }
    }
  }
  bool nameInvalid = false;
  QList<CustomIssue> fallbackIssues;
  for (const CustomIssue& i : issues) {
    nameInvalid = nameInvalid || isGroupNameIssue(i);
    // The banner gets all shown issues; those about the fallback also go to the options section,
    // and a name issue marks the general section.
    if (holds<InvalidEmptyFallbackIssue>(i)) fallbackIssues.push_back(i);
  }
  auto* body = new SliverCustomIssuesBanner(issues);
  body->setObjectName(QStringLiteral("groupIssuesBanner"));
  body->column()->add(buildGeneral(g, nameInvalid));
  auto* members = new ProxyGroupMembersSliver(scope_, profileId_);
  body->column()->add(members);
  body->column()->add(buildOptions(g, fallbackIssues));
  if (!isNew_) {
    auto* row = new FormRow(FormRowConfig{.title = t.delete_(),
                                          .onTap = [self] {
                                            if (self) (void)self->handleDelete();
                                          },
                                          .titleInk = [](const orvia::ColorScheme& s) { return s.error; }});
    row->setObjectName(QStringLiteral("groupDeleteRow"));
    body->column()->add(orvia::generateSection({row}, t.action()), 20);
  }
  int scroll = 0;
  // Read from the old body before it is replaced; the first build has none and starts at 0.
  if (body_) scroll = body_->column()->verticalScrollBar() ? body_->column()->verticalScrollBar()->value() : 0;
  ScaffoldConfig config{.body = body,
                        .title = isNew_ ? t.addProxyGroup() : t.editProxyGroup(),
                        .actions = {customQuickEditAction([self] {
                          if (self) self->handleQuickEdit();
                        })},
                        .confirmAction = customSaveAction([self] {
                          if (self) (void)self->handleSave();
                        })};
  QWidget* old = body_;
  scaffold_->setConfig(std::move(config));
  body_ = body;
  if (old) {
    old->hide();
    // Deleted later rather than at once, because the rebuild may have been caused by a control
    // inside the old body whose handler is still running.
    old->deleteLater();
  }
  if (scroll > 0) {
    QPointer<SliverCustomIssuesBanner> b = body_;
    // Queued, because the new column may not be laid out yet: a scroll bar clamps its value to its
    // range, so 240 set on a range of 0 to 0 would stay 0. The guard covers a further rebuild that
    // removes this body in the meantime.
    QMetaObject::invokeMethod(
        this, [b, scroll] {
          if (b && b->column()->verticalScrollBar()) b->column()->verticalScrollBar()->setValue(scroll);
        },
        Qt::QueuedConnection);
  }
  if (!focused.isEmpty()) {
    // If the rebuilt form has no field of that name, for instance because its option was removed,
    // the focus is not restored.
    if (auto* field = body_->findChild<orvia::TextField*>(focused)) {
      field->setFocus(Qt::OtherFocusReason);
      const int end = int(field->text().size());
      // Equal start and end mean a cursor without a selection, placed after the last character: 3
      // and 3 for "300". The earlier cursor position is not kept.
      field->setActiveSelection(end, end);
    }
  }
}

}  // namespace veldra
