#include "views/profiles/edit_proxy_group.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include "actions/action_env.h"
#include "actions/profiles_action.h"
#include "base/exceptions.h"
#include "base/ids.h"
#include "base/latest_compute.h"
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
#include "core/core_controller.h"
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
#include "views/profiles/group_icon_picker.h"
#include "views/profiles/group_members_view.h"

namespace veldra {

namespace {

const QStringList kFallbackTargets{QStringLiteral("DIRECT"), QStringLiteral("REJECT"), QStringLiteral("REJECT-DROP"),
                                   QStringLiteral("COMPATIBLE"), QStringLiteral("PASS"), QStringLiteral("PASS-RULE")};

template <typename T>
bool holds(const CustomIssue& issue) {
  return std::holds_alternative<T>(issue);
}

// The core that checks filters: the one the actions reach, and only while it is connected. A
// core that is stopped or still starting cannot answer: the filters then block nothing, and a
// save never waits on it.
CoreController* filterCore(state::Container& scope) {
  if (scope.read(state::coreStatusProvider) != CoreStatus::connected) return nullptr;
  const actions::ActionEnv* env = scope.read(actions::actionEnvProvider);
  return env ? env->controller : nullptr;
}

// Everything but the typed texts and the members: a change here builds the form again.
ProxyGroup typedFieldsCleared(ProxyGroup g) {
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

// A picker page on the sheet's navigator; a pick closes it.
void pushFormPicker(QWidget* context, SelectionSheetConfig config) {
  auto page = std::make_shared<QPointer<QWidget>>();
  auto pick = config.onSelected;
  const bool keepOpen = config.removePicked;
  config.onSelected = [pick, page, keepOpen](const QString& value) {
    if (pick) pick(value);
    if (!keepOpen && *page) orvia::safeNestedPop(*page);
  };
  (void)orvia::showInSheet(
      [config, page](QWidget* parent) -> QWidget* {
        auto* sheet = new SelectionSheet(config, parent);
        *page = sheet;
        return sheet;
      },
      context);
}

// The end of a picker row: issue button, value, chevron.
orvia::TextField* formTextField(FormFieldConfig config, std::vector<orvia::TextInputFormatter> formatters) {
  orvia::InputDecoration decoration;
  decoration.hintText = config.hint;
  decoration.hintMaxLines = 1;
  decoration.isCollapsed = true;
  decoration.contentPadding = QMarginsF(0, 0, 3, 0);
  decoration.border = orvia::InputBorder::noBorder();
  decoration.enabledBorder = orvia::InputBorder::noBorder();
  decoration.focusedBorder = orvia::InputBorder::noBorder();
  decoration.errorBorder = orvia::InputBorder::noBorder();
  decoration.focusedErrorBorder = orvia::InputBorder::noBorder();
  auto* out = new orvia::TextField(orvia::TextFieldConfig{.decoration = decoration,
                                                          .inputFormatters = std::move(formatters),
                                                          .textAlign = Qt::AlignTrailing,
                                                          .autocorrect = config.autocorrect,
                                                          .enableSuggestions = config.enableSuggestions,
                                                          .inputHints = config.inputHints,
                                                          .onChanged = config.onChanged,
                                                          .onSubmitted = config.onSubmitted});
  if (!config.text.isEmpty()) out->setText(config.text);
  return out;
}

QWidget* formPickerTrailing(const QString& value, const QList<CustomIssue>& issues) {
  auto* box = new QWidget;
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  if (!issues.isEmpty()) layout->addWidget(customIssueButton(issues));
  auto* label = new ThemedText(value, orvia::AppTextStyle::body, false, [](const orvia::ColorScheme& s) { return s.onSurfaceVariant; });
  label->setWordWrap(false);
  label->setObjectName(QStringLiteral("pickerValue"));
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  layout->addWidget(label, 1);
  layout->addWidget(new orvia::GlyphIcon(AppGlyphs::chevronRight()));
  return box;
}

// ---- Rules ----

const std::vector<GroupOption>& groupOptions() {
  static const std::vector<GroupOption> all{GroupOption::emptyFallback, GroupOption::url,           GroupOption::interval,
                                            GroupOption::timeout,       GroupOption::maxFailedTimes, GroupOption::lazy,
                                            GroupOption::expectedStatus, GroupOption::tolerance,     GroupOption::defaultSelected,
                                            GroupOption::strategy,      GroupOption::hashKey,       GroupOption::hidden,
                                            GroupOption::disableUDP};
  return all;
}

QString groupOptionLabel(GroupOption option, const AppLocalizations& t) {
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
    default:
      return t.other();
  }
}

bool groupOptionApplies(GroupOption option, GroupType type, std::optional<LoadBalanceStrategy> strategy) {
  switch (option) {
    case GroupOption::tolerance: return type == GroupType::URLTest;
    case GroupOption::defaultSelected: return type == GroupType::Selector;
    case GroupOption::strategy: return type == GroupType::LoadBalance;
    case GroupOption::hashKey: return type == GroupType::LoadBalance && strategy != LoadBalanceStrategy::roundRobin;
    default: return true;
  }
}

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
  for (GroupOption o : groupOptions())
    if (!(clearGroupOption(o, g) == g)) out.insert(o);
  return out;
}

std::vector<std::pair<QString, std::vector<GroupOption>>> groupOptionSections(const std::vector<GroupOption>& addable,
                                                                              const AppLocalizations& l10n) {
  std::vector<std::pair<QString, std::vector<GroupOption>>> out;
  for (GroupOption o : addable) {
    const QString section = groupOptionSection(o, l10n);
    auto it = std::find_if(out.begin(), out.end(), [&](const auto& s) { return s.first == section; });
    if (it == out.end()) out.push_back({section, {o}});
    else it->second.push_back(o);
  }
  return out;
}

QString emptyFallbackOf(const ProxyGroup& g) {
  return g.emptyFallback && !g.emptyFallback->isEmpty() ? *g.emptyFallback : QStringLiteral("COMPATIBLE");
}

std::optional<qint64> wholeNumberOf(const QString& text) {
  bool ok = false;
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
    if (it.key() == 0) out.push_back(InvalidFilterIssue{t.filter(), it.value()});
    else if (it.key() == 1) out.push_back(InvalidFilterIssue{t.excludeFilter(), it.value()});
  }
  return out;
}

bool groupIssueBlocksSave(const CustomIssue& i) {
  return holds<DialerLoopIssue>(i) || holds<InvalidEmptyFallbackIssue>(i) || holds<GroupLoopIssue>(i) ||
         holds<NoProxySourceIssue>(i) || holds<DuplicateNameIssue>(i) || holds<ReservedNameIssue>(i) ||
         holds<EmptyNameIssue>(i) || holds<InvalidFilterIssue>(i);
}

bool isGroupNameIssue(const CustomIssue& i) {
  return holds<DuplicateNameIssue>(i) || holds<ReservedNameIssue>(i) || holds<EmptyNameIssue>(i);
}

bool isHeldBackOnNewGroup(const CustomIssue& i) { return holds<EmptyNameIssue>(i) || holds<NoProxySourceIssue>(i); }

// ---- The editor ----

struct EditProxyGroupView::Check {
  using Request = std::pair<ProxyGroup, CustomProfileData>;
  LatestCompute<Request, QList<CustomIssue>> compute;
  explicit Check(std::function<void(QList<CustomIssue>)> deliver)
      : compute([](const Request& r) { return proxyGroupIssues(r.first, r.second); }, std::move(deliver)) {}
};

EditProxyGroupView::EditProxyGroupView(state::Container& scope, qint64 profileId, QWidget* parent)
    : QWidget(parent), scope_(scope), profileId_(profileId) {
  setObjectName(QStringLiteral("editProxyGroupView"));
  ProfileIdProvider::provide(this, profileId_);
  const ProxyGroup start = group();
  isNew_ = start.id == -1;
  shown_ = shownGroupOptions(start);
  QPointer<EditProxyGroupView> self = this;
  NestedFormSheet::bindSave(this, [self]() -> QCoro::Task<void> {
    if (self) co_await self->handleSave();
  });
  check_ = std::make_unique<Check>([self](QList<CustomIssue> issues) {
    if (self) self->handleGroupIssues(std::move(issues));
  });
  filterCheck_ = std::make_unique<FilterCheck>(
      [scope = &scope_](QStringList filters) { return checkFilters(filterCore(*scope), std::move(filters)); },
      [self](std::optional<QMap<int, QString>> answer) {
        if (!self) return;
        self->filterIssues_ = answer.value_or(QMap<int, QString>{});
        self->rebuild();
      },
      400);
  scaffold_ = new Scaffold(ScaffoldConfig{}, this);
  lifetime_ += scope_.listen(state::proxyGroupProvider, [self](const auto&, const auto&) {
    if (!self) return;
    self->scheduleFilterCheck();
    self->checkGroup();
    self->rebuild();
  }, false);
  lifetime_ += scope_.listen(state::customProfileDataProvider(profileId_), [self](const auto&, const auto&) {
    if (self) self->checkGroup();
  }, false);
  lifetime_ += scope_.listen(state::customProxiesProvider, [](const auto&, const auto&) {}, false);
  lifetime_ += scope_.listen(state::appProviderNamesProvider(ProviderKind::proxy), [](const auto&, const auto&) {}, false);
  scheduleFilterCheck();
  checkGroup();
  rebuild(true);
}

EditProxyGroupView::~EditProxyGroupView() {
  *alive_ = false;
  lifetime_.end();
}

void EditProxyGroupView::resizeEvent(QResizeEvent*) { scaffold_->setGeometry(rect()); }

ProxyGroup EditProxyGroupView::group() const { return scope_.read(state::proxyGroupProvider); }

void EditProxyGroupView::update(const std::function<ProxyGroup(ProxyGroup)>& change) {
  scope_.notifier(state::proxyGroupProvider).update([&](const ProxyGroup& g) { return change(g); });
}

void EditProxyGroupView::checkGroup() {
  const auto data = scope_.read(state::customProfileDataProvider(profileId_));
  if (!data) {
    check_->compute.cancel();
    handleGroupIssues({});
    return;
  }
  if (groupWorkOf(*data) < kBackgroundCheckWork) {
    check_->compute.cancel();
    handleGroupIssues(proxyGroupIssues(group(), *data));
  } else {
    check_->compute.run({group(), *data});
  }
}

void EditProxyGroupView::handleGroupIssues(QList<CustomIssue> issues) {
  if (issues == groupIssues_) return;
  groupIssues_ = std::move(issues);
  rebuild();
}

void EditProxyGroupView::scheduleFilterCheck() {
  const ProxyGroup g = group();
  const std::pair<QString, QString> filters{g.filter.value_or(QString()), g.excludeFilter.value_or(QString())};
  if (checkedFilters_ == filters) return;
  checkedFilters_ = filters;
  if (filters.first.isEmpty() && filters.second.isEmpty()) {
    // Nothing to ask; an answer still on its way is dropped by the newer request.
    filterCheck_->request({});
    if (!filterIssues_.isEmpty()) {
      filterIssues_.clear();
      rebuild();
    }
    return;
  }
  filterCheck_->request({filters.first, filters.second});
}

QList<CustomIssue> EditProxyGroupView::shownIssues() const {
  QList<CustomIssue> out;
  for (const CustomIssue& i : groupIssues_)
    if (!(isNew_ && !submitted_ && isHeldBackOnNewGroup(i))) out.push_back(i);
  out.append(filterIssuesOf(filterIssues_, AppLocalizations()));
  return out;
}

void EditProxyGroupView::rebuild(bool force) {
  const ProxyGroup g = group();
  const QList<CustomIssue> issues = shownIssues();
  const ProxyGroup shapeGroup = typedFieldsCleared(g);
  if (!force && shapeGroup_ == shapeGroup && shapeShown_ == shown_ && shapeIssues_ == issues) return;
  shapeGroup_ = shapeGroup;
  shapeShown_ = shown_;
  shapeIssues_ = issues;
  const AppLocalizations t;
  QPointer<EditProxyGroupView> self = this;
  // The field with the keyboard keeps it across the rebuild.
  QString focused;
  if (QWidget* f = focusWidget()) {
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
    old->deleteLater();
  }
  if (scroll > 0) {
    QPointer<SliverCustomIssuesBanner> b = body_;
    QMetaObject::invokeMethod(
        this, [b, scroll] {
          if (b && b->column()->verticalScrollBar()) b->column()->verticalScrollBar()->setValue(scroll);
        },
        Qt::QueuedConnection);
  }
  if (!focused.isEmpty()) {
    if (auto* field = body_->findChild<orvia::TextField*>(focused)) {
      field->setFocus(Qt::OtherFocusReason);
      const int end = int(field->text().size());
      field->setActiveSelection(end, end);
    }
  }
}

QWidget* EditProxyGroupView::buildGeneral(const ProxyGroup& g, bool nameInvalid) {
  const AppLocalizations t;
  QPointer<EditProxyGroupView> self = this;
  auto* nameField = formTextField(FormFieldConfig{.text = g.name,
                                                     .hint = t.inputProxyGroupName(),
                                                     .onChanged =
                                                         [self](const QString& text) {
                                                           if (!self) return;
                                                           self->update([&](ProxyGroup v) {
                                                             v.name = text;
                                                             return v;
                                                           });
                                                         },
                                                     .onSubmitted = [self](const QString&) {
                                                       if (self) (void)self->handleSave();
                                                     }}, TextInputLimits::policyName(64));
  nameField->setObjectName(QStringLiteral("groupNameField"));
  nameRow_ = new FormRow(FormRowConfig{.title = t.name(), .trailing = nameField, .invalid = nameInvalid});
  nameRow_->setObjectName(QStringLiteral("groupNameRow"));
  auto* typeRow = new FormRow(FormRowConfig{.title = t.proxyType(), .trailing = formPickerTrailing(enumNameQ(g.type), {}), .onTap = [self] {
                                              if (self) self->showTypeOptions();
                                            }});
  typeRow->setObjectName(QStringLiteral("groupTypeRow"));
  QWidget* iconTrailing = nullptr;
  {
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    const QString icon = g.icon.value_or(QString());
    if (icon.isEmpty()) {
      auto* text = new ThemedText(t.optional(), orvia::AppTextStyle::body, false, [](const orvia::ColorScheme& s) { return s.onSurfaceVariant; });
      text->setWordWrap(false);
      layout->addWidget(text);
    } else {
      auto* picture = new CommonTargetIcon(icon, std::nullopt);
      picture->setObjectName(QStringLiteral("groupIconPicture"));
      picture->setFixedSize(28, 28);
      layout->addWidget(picture);
    }
    layout->addWidget(new orvia::GlyphIcon(AppGlyphs::chevronRight()));
    iconTrailing = box;
  }
  auto* iconRow = new FormRow(FormRowConfig{.title = t.icon(), .trailing = iconTrailing, .onTap = [self] {
                                              if (self) self->showIconPicker();
                                            }});
  iconRow->setObjectName(QStringLiteral("groupIconRow"));
  return orvia::generateSection({nameRow_, typeRow, iconRow}, t.general());
}

QWidget* EditProxyGroupView::buildOptions(const ProxyGroup& g, const QList<CustomIssue>& fallbackIssues) {
  const AppLocalizations t;
  QPointer<EditProxyGroupView> self = this;
  std::vector<QWidget*> rows;
  std::vector<GroupOption> addable;
  for (GroupOption o : groupOptions()) {
    if (!groupOptionApplies(o, g.type, g.strategy)) continue;
    if (shown_.count(o)) rows.push_back(buildOption(o, g, fallbackIssues));
    else addable.push_back(o);
  }
  if (!addable.empty()) {
    auto* add = new FormRow(FormRowConfig{.title = t.addSettingEntry(),
                                          .leading = new EntryButton([self, addable] { if (self) self->handleAddOption(addable); }, true),
                                          .onTap = [self, addable] {
                                            if (self) self->handleAddOption(addable);
                                          },
                                          .titleInk = [](const orvia::ColorScheme& s) { return s.primary; }});
    add->setObjectName(QStringLiteral("addSettingRow"));
    rows.push_back(add);
  }
  auto* section = orvia::generateSection(std::move(rows), t.options());
  section->setObjectName(QStringLiteral("groupOptionsSection"));
  return section;
}

QWidget* EditProxyGroupView::buildOption(GroupOption option, const ProxyGroup& g, const QList<CustomIssue>& fallbackIssues) {
  const AppLocalizations t;
  QPointer<EditProxyGroupView> self = this;
  auto* remove = new EntryButton([self, option] { if (self) self->handleRemoveOption(option); }, false);
  const QString title = groupOptionLabel(option, t);
  const QString name = QStringLiteral("option:") + QString::number(int(option));
  auto write = [self](std::function<void(ProxyGroup&)> change) {
    if (!self) return;
    self->update([&](ProxyGroup v) {
      change(v);
      return v;
    });
  };
  auto switchRow = [&](bool on, std::function<void(ProxyGroup&, bool)> set) {
    auto* sw = new orvia::Switch(orvia::SwitchConfig{.value = on, .onChanged = [write, set](bool v) {
                                                       write([&](ProxyGroup& g2) { set(g2, v); });
                                                     }});
    sw->setObjectName(name);
    return new FormRow(FormRowConfig{.title = title, .trailing = sw, .leading = remove, .onTap = [write, set, on] {
                                       write([&](ProxyGroup& g2) { set(g2, !on); });
                                     }});
  };
  // `message`: why a value cannot be saved (empty when it can), shown beside the field as it is
  // typed; the form is not rebuilt per keystroke.
  auto numberRow = [&](std::optional<qint64> value, std::optional<QString> unit, std::function<void(ProxyGroup&, std::optional<qint64>)> set,
                       std::function<QString(std::optional<qint64>)> message = {}) {
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    InfoMessageButton* tip = nullptr;
    const QString said = message ? message(value) : QString();
    if (message) {
      tip = new InfoMessageButton(message(0));
      tip->setObjectName(QStringLiteral("optionIssue:") + QString::number(int(option)));
      tip->setVisible(!said.isEmpty());
      layout->addWidget(tip);
    }
    auto row = std::make_shared<QPointer<FormRow>>();
    QPointer<InfoMessageButton> shownTip = tip;
    auto* field = formTextField(FormFieldConfig{.text = value ? QString::number(*value) : QString(),
                                                   .hint = t.optional(),
                                                   .inputHints = Qt::ImhDigitsOnly,
                                                   .onChanged = [write, set, message, row, shownTip](const QString& text) {
                                                     const auto n = wholeNumberOf(text);
                                                     write([&](ProxyGroup& g2) { set(g2, n); });
                                                     if (!message) return;
                                                     const QString now = message(n);
                                                     // One rule per field: its message does not change.
                                                     if (shownTip) shownTip->setVisible(!now.isEmpty());
                                                     if (*row) (*row)->setInvalid(!now.isEmpty());
                                                   }}, TextInputLimits::digitsOnly(10));
    field->setObjectName(name);
    layout->addWidget(field, 1);
    if (unit) {
      auto* u = new ThemedText(*unit, orvia::AppTextStyle::subheadline, false, [](const orvia::ColorScheme& s) { return s.onSurfaceVariant; });
      u->setWordWrap(false);
      layout->addWidget(u);
    }
    auto* out = new FormRow(FormRowConfig{.title = title, .trailing = box, .leading = remove, .invalid = !said.isEmpty()});
    *row = out;
    return out;
  };
  auto textRow = [&](std::optional<QString> value, int limit, Qt::InputMethodHints hints, std::function<void(ProxyGroup&, std::optional<QString>)> set) {
    auto* field = formTextField(FormFieldConfig{.text = value.value_or(QString()),
                                                   .hint = t.optional(),
                                                   .inputHints = hints,
                                                   .autocorrect = false,
                                                   .onChanged = [write, set](const QString& text) {
                                                     write([&](ProxyGroup& g2) { set(g2, text.isEmpty() ? std::nullopt : std::optional<QString>(text)); });
                                                   }}, TextInputLimits::limit(limit));
    field->setObjectName(name);
    return new FormRow(FormRowConfig{.title = title, .trailing = field, .leading = remove});
  };
  auto pickerRow = [&](const QString& value, const QList<CustomIssue>& issues, std::function<void()> open) {
    return new FormRow(FormRowConfig{.title = title, .trailing = formPickerTrailing(value, issues), .leading = remove,
                                     .invalid = !issues.isEmpty(), .onTap = std::move(open)});
  };
  FormRow* row = nullptr;
  switch (option) {
    case GroupOption::lazy:
      row = switchRow(g.lazy.value_or(true), [](ProxyGroup& v, bool on) { v.lazy = on; });
      break;
    case GroupOption::hidden:
      row = switchRow(g.hidden.value_or(false), [](ProxyGroup& v, bool on) { v.hidden = on; });
      break;
    case GroupOption::disableUDP:
      row = switchRow(g.disableUDP.value_or(false), [](ProxyGroup& v, bool on) { v.disableUDP = on; });
      break;
    case GroupOption::hashKey:
      row = switchRow(g.hashKey == QStringLiteral("in-user"),
                      [](ProxyGroup& v, bool on) { v.hashKey = on ? QStringLiteral("in-user") : QString(); });
      break;
    case GroupOption::interval:
      row = numberRow(g.interval, QStringLiteral("s"), [](ProxyGroup& v, std::optional<qint64> n) { v.interval = n; },
                      [](std::optional<qint64> n) { return intervalMessage(n, AppLocalizations()); });
      break;
    case GroupOption::timeout:
      row = numberRow(g.timeout, QStringLiteral("ms"), [](ProxyGroup& v, std::optional<qint64> n) { v.timeout = n; });
      break;
    case GroupOption::maxFailedTimes:
      row = numberRow(g.maxFailedTimes, std::nullopt, [](ProxyGroup& v, std::optional<qint64> n) { v.maxFailedTimes = n; });
      break;
    case GroupOption::tolerance:
      row = numberRow(g.tolerance, QStringLiteral("ms"), [](ProxyGroup& v, std::optional<qint64> n) { v.tolerance = n; });
      break;
    case GroupOption::url:
      row = textRow(g.url, 2048, Qt::ImhUrlCharactersOnly, [](ProxyGroup& v, std::optional<QString> s) { v.url = s; });
      break;
    case GroupOption::expectedStatus:
      row = textRow(g.expectedStatus, 128, Qt::ImhNone, [](ProxyGroup& v, std::optional<QString> s) { v.expectedStatus = s; });
      break;
    case GroupOption::strategy:
      row = pickerRow(wireNameQ(g.strategy.value_or(LoadBalanceStrategy::consistentHashing)), {}, [self] {
        if (self) self->showStrategyOptions();
      });
      break;
    case GroupOption::defaultSelected:
      row = pickerRow(g.defaultSelected.value_or(QString()).isEmpty() ? t.defaultText() : *g.defaultSelected, {}, [self] {
        if (self) self->showDefaultSelectedOptions();
      });
      break;
    case GroupOption::emptyFallback:
      row = pickerRow(emptyFallbackOf(g), fallbackIssues, [self] {
        if (self) self->showEmptyFallbackOptions();
      });
      break;
  }
  row->setObjectName(QStringLiteral("optionRow:") + QString::number(int(option)));
  return row;
}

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
                                          if (self && byLabel.contains(v)) self->handleAddedOption(byLabel.value(v));
                                        },
                                        .removePicked = true});
}

void EditProxyGroupView::handleAddedOption(GroupOption option) {
  update([option](ProxyGroup g) { return resetGroupOption(option, std::move(g)); });
  shown_.insert(option);
  rebuild();
}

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
                                          if (!self) return std::nullopt;
                                          return enumNameQ(self->group().type);
                                        },
                                        .onSelected = [self](const QString& v) {
                                          if (!self) return;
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
  std::vector<QString> members;
  for (const QString& m : group().proxies.value_or(QStringList{})) members.push_back(m);
  pushFormPicker(this, SelectionSheetConfig{.title = t.defaultSelected(),
                                        .sections = {SelectionSection{.items = {QString()}},
                                                     SelectionSection{.title = t.proxies(), .items = members}},
                                        .labelOf = [](const QString& v) { return v.isEmpty() ? AppLocalizations().defaultText() : v; },
                                        .selected = [self]() -> std::optional<QString> {
                                          if (!self) return std::nullopt;
                                          return self->group().defaultSelected.value_or(QString());
                                        },
                                        .onSelected = [self](const QString& v) {
                                          if (!self) return;
                                          self->update([v](ProxyGroup g) {
                                            g.defaultSelected = v;
                                            return g;
                                          });
                                        }});
}

void EditProxyGroupView::showEmptyFallbackOptions() {
  QPointer<EditProxyGroupView> self = this;
  const AppLocalizations t;
  const auto data = scope_.read(state::customProfileDataProvider(profileId_));
  std::vector<QString> fallbacks(kFallbackTargets.begin(), kFallbackTargets.end());
  std::vector<QString> proxies;
  if (data)
    for (const QString& p : data->namedProxies()) proxies.push_back(p);
  pushFormPicker(this, SelectionSheetConfig{.title = t.emptyFallback(),
                                        .sections = {SelectionSection{.title = t.basicStrategy(), .items = fallbacks},
                                                     SelectionSection{.title = t.proxies(), .items = proxies}},
                                        .selected = [self]() -> std::optional<QString> {
                                          if (!self) return std::nullopt;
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
      v.icon = icon.isEmpty() ? std::nullopt : std::optional<QString>(icon);
      return v;
    });
  });
}

QCoro::Task<void> EditProxyGroupView::handleSave() {
  if (saving_ || !scope_.read(state::customProfileDataProvider(profileId_))) co_return;
  QPointer<EditProxyGroupView> self = this;
  saving_ = true;
  submitted_ = true;
  rebuild();
  bool stored = false;
  try {
    stored = co_await saveProxyGroup();
  } catch (...) {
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
  for (;;) {
    const ProxyGroup g = scope->read(state::proxyGroupProvider);
    const auto data = scope->read(state::customProfileDataProvider(profileId));
    if (!data) co_return false;
    // A large profile is checked in a worker while the core checks the filters.
    QList<CustomIssue> found;
    std::optional<QCoro::Task<QList<CustomIssue>>> checking;
    if (groupWorkOf(*data) < kBackgroundCheckWork) found = proxyGroupIssues(g, *data);
    else checking.emplace(runInWorker([g, snapshot = *data] { return proxyGroupIssues(g, snapshot); }));
    const auto filters = co_await checkFilters(filterCore(*scope), {g.filter.value_or(QString()), g.excludeFilter.value_or(QString())});
    if (checking) found = co_await *checking;
    if (!self) co_return false;
    QList<CustomIssue> issues;
    for (const CustomIssue& i : found)
      if (groupIssueBlocksSave(i)) issues.push_back(i);
    if (!(scope->read(state::proxyGroupProvider) == g)) continue;  // changed meanwhile: check the new value
    const AppLocalizations t;
    if (filters) issues.append(filterIssuesOf(*filters, t));
    if (!issues.isEmpty()) {
      co_await showSaveBlocked(customIssuesMessage(issues, t));
      co_return false;
    }
    if (const QString interval = intervalMessage(g.interval, t); !interval.isEmpty()) {
      co_await showSaveBlocked(interval);
      co_return false;
    }
    ProxyGroup next = g;
    if (next.id == -1) next.id = snowflake().id();
    next.profileId = profileId;
    if (!scope->notifier(state::proxyGroupsProvider(profileId)).put(next)) {
      co_await showSaveBlocked(customIssuesMessage({DuplicateNameIssue{next.name}}, t));
      co_return false;
    }
    scope->notifier(state::proxyGroupProvider).update([&](const ProxyGroup&) { return next; });
    co_return true;
  }
}

QCoro::Task<void> EditProxyGroupView::handleDelete() {
  QPointer<EditProxyGroupView> self = this;
  state::Container* scope = &scope_;
  const qint64 profileId = profileId_;
  const qint64 id = group().id;
  const QSet<QString> inUse = co_await scope->notifier(actions::profilesActionProvider).groupsInUse(profileId, {id});
  if (!self) co_return;
  const AppLocalizations t;
  QStringList names(inUse.begin(), inUse.end());
  names.sort();
  manager::MessageOptions options;
  options.destructive = true;
  options.confirmText = t.delete_();
  const auto answer = co_await manager::dialogs().showMessage(
      names.isEmpty() ? t.confirmDeleteProxyGroup() : t.proxyGroupInUse(names.join(QStringLiteral(", "))), options);
  if (answer != true || !self) co_return;
  scope->notifier(state::proxyGroupsProvider(profileId)).delAll({id});
  orvia::safeNestedPop(self);
}

void EditProxyGroupView::applyQuickEdit(const QString& text) {
  const ProxyGroup current = group();
  const ProxyGroup next = readRelaxed(text, EditorSchema::proxyGroup, [&](const QString& t) { return current.withDefinitionYaml(t); });
  scope_.notifier(state::proxyGroupProvider).update([&](const ProxyGroup&) { return next; });
  shown_ = shownGroupOptions(next);
  rebuild(true);
}

void EditProxyGroupView::handleQuickEdit() {
  const AppLocalizations t;
  QPointer<EditProxyGroupView> self = this;
  const ProxyGroup g = group();
  QuickEditSave save = [self](QString text) -> QCoro::Task<void> {
    if (self) self->applyQuickEdit(text);
    co_return;
  };
  (void)showQuickEdit(scope_, this, std::move(save), g.definitionYaml(), g.name.isEmpty() ? t.quickEdit() : g.name,
                      QuickEditOptions{.invalidMessage = t.definitionNotMap(), .schema = EditorSchema::proxyGroup});
}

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
