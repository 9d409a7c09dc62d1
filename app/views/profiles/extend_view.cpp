#include "views/profiles/extend_view.h"

#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "actions/setup_action.h"
#include "base/clock.h"
#include "base/search.h"
#include "components/app_glyphs.h"
#include "components/list_item.h"
#include "components/page_scaffold.h"
#include "components/rule_form.h"
#include "components/rule_item.h"
#include "enum/rule_target.h"
#include "l10n/app_localizations.h"
#include "manager/dialogs.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/lists/list_sections.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/navigation/page_push.h"
#include "orvia_ui/sheets/paged_sheet.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "state/collections/profiles.h"
#include "state/collections/resources.h"
#include "state/collections/rules.h"
#include "state/global_state.h"
#include "state/providers/core_params.h"
#include "state/providers/settings.h"
#include "views/added_rules_view.h"
#include "views/scripts_view.h"

namespace veldra {

bool matchTargetMissing(const std::optional<QString>& target, const std::optional<ClashConfig>& config) {
  if (!target || !config) return false;
  if (ruleTargets().contains(*target)) return false;
  for (const ProxyGroup& g : config->proxyGroups)
    if (g.name == *target) return false;
  for (const Proxy& p : config->proxies)
    if (p.name == *target) return false;
  return true;
}

std::vector<SelectionSection> matchTargetSections(const std::optional<ClashConfig>& config, const AppLocalizations& l10n) {
  QSet<QString> groupNames;
  std::vector<QString> groups, proxies;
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
  std::vector<QString> basic;
  for (const QString& name : ruleTargetNames())
    if (!groupNames.contains(name)) basic.push_back(name);
  auto groupType = [types](const QString& v) -> std::optional<QString> { return types.value(QStringLiteral("g:") + v); };
  auto proxyType = [types](const QString& v) -> std::optional<QString> { return types.value(QStringLiteral("p:") + v); };
  return {SelectionSection{.items = {QString()}},
          SelectionSection{.title = l10n.basicStrategy(), .items = basic},
          SelectionSection{.title = l10n.ruleTarget(), .items = groups, .subtitleOf = groupType},
          SelectionSection{.title = l10n.proxies(), .items = proxies, .subtitleOf = proxyType}};
}

ExtendView::ExtendView(state::Container& container, qint64 profileId, QWidget* parent)
    : QWidget(parent), container_(container), profileId_(profileId) {
  setObjectName(QStringLiteral("extendView"));
  const AppLocalizations t;
  scaffold_ = new Scaffold(ScaffoldConfig{.title = t.extend()}, this);
  auto react = [this](const auto&, const auto&) { onInputs(); };
  lifetime_ += container_.listen(state::profilesProvider, react, false);
  lifetime_ += container_.listen(state::profileRulesProvider(profileId_), react, false);
  lifetime_ += container_.listen(state::profileDisabledRuleIdsProvider(profileId_), react, false);
  lifetime_ += container_.listen(state::scriptsProvider, react, false);
  // The parsed configuration stays loaded while the page lives (the MATCH row reads it).
  lifetime_ += container_.listen(state::clashConfigProvider(profileId_), react, false);
  if (container_.read(state::currentProfileIdProvider) == profileId_) {
    const std::shared_ptr<bool> alive = alive_;
    auto check = [](ExtendView* self, std::shared_ptr<bool> alive) -> QCoro::Task<void> {
      bool applied = false;
      try {
        applied = co_await self->container_.notifier(actions::setupActionProvider).inputsApplied();
      } catch (...) {
        applied = false;
      }
      if (!*alive || applied) co_return;
      self->unappliedOnOpen_ = true;
      self->rebuild();
    };
    (void)check(this, alive);
  }
  onInputs();
}

ExtendView::~ExtendView() {
  *alive_ = false;
  lifetime_.end();
  container_.notifier(actions::setupActionProvider).autoApplyProfile();
}

void ExtendView::resizeEvent(QResizeEvent*) { scaffold_->setGeometry(rect()); }

std::optional<Profile> ExtendView::profile() const {
  return getProfile(container_.read(state::profilesProvider), profileId_);
}

std::optional<ExtendInputs> ExtendView::inputs() const {
  const auto p = profile();
  if (!p) return std::nullopt;
  const auto rules = container_.read(state::profileRulesProvider(profileId_)).valueOrNull();
  const auto disabled = container_.read(state::profileDisabledRuleIdsProvider(profileId_)).valueOrNull();
  if (!rules || !disabled) return std::nullopt;
  return ExtendInputs{p->extendType, p->scriptId, p->matchTarget, *rules, *disabled};
}

bool ExtendView::dirty() const {
  if (container_.read(state::currentProfileIdProvider) != profileId_) return false;
  const auto now = inputs();
  if (!now) return false;
  return unappliedOnOpen_ || (baseline_ && *now != *baseline_);
}

void ExtendView::onInputs() {
  if (!baseline_) baseline_ = inputs();
  rebuild();
}

ListItem* ExtendView::modeRow(ExtendType type) const { return type == ExtendType::standard ? modeStandard_ : modeScript_; }

QWidget* ExtendView::modeSection() {
  const AppLocalizations t;
  const ExtendType current = profile() ? profile()->extendType : ExtendType::standard;
  QPointer<ExtendView> self = this;
  auto row = [&](ExtendType type, const QString& title, const QString& subtitle) {
    const bool selected = type == current;
    return ListItem::plain(
        ListItemParts{.title = title,
                      .subtitle = subtitle,
                      .trailing = selected ? new orvia::SelectionBadge(24, orvia::Glyphs::check(), false) : nullptr,
                      .selected = selected},
        [self, type] {
          if (self) self->setExtendType(type);
        });
  };
  modeStandard_ = row(ExtendType::standard, t.standard(), t.standardModeDesc());
  modeScript_ = row(ExtendType::script, t.script(), t.scriptModeDesc());
  return orvia::generateSection({modeStandard_, modeScript_}, t.extendMode());
}

QWidget* ExtendView::standardSection() {
  const AppLocalizations t;
  QPointer<ExtendView> self = this;
  auto* box = new QWidget;
  std::vector<QWidget*> rows;
  ruleRows_.clear();
  const QList<Rule> rules = container_.read(state::profileRulesProvider(profileId_)).valueOrNull().value_or(QList<Rule>());
  for (const Rule& rule : rules) {
    auto* item = ListItem::plain(ListItemParts{.title = ruleActionKeywordQ(rule.ruleAction) + QStringLiteral(",") +
                                                        rule.payload().value_or(QString()),
                                               .subtitle = ruleTargetText(rule, true)},
                                 [self, rule] {
                                   if (self) (void)self->addOrEditRule(rule);
                                 });
    item->setObjectName(QStringLiteral("extendRule-%1").arg(rule.id));
    ruleRows_.push_back(item);
    rows.push_back(item);
  }
  auto* add = ListItem::plain(ListItemParts{.title = t.add(), .leadingGlyph = AppGlyphs::plus()}, [self] {
    if (self) (void)self->addOrEditRule(std::nullopt);
  });
  add->setObjectName(QStringLiteral("extendAddRule"));
  rows.push_back(add);
  QWidget* rulesSection = orvia::generateSection(rows, t.addedRules());

  const auto p = profile();
  const std::optional<QString> target = p ? p->matchTarget : std::nullopt;
  const auto config = container_.read(state::clashConfigProvider(profileId_)).valueOrNull();
  const bool missing = matchTargetMissing(target, config);
  matchRow_ = ListItem::plain(
      ListItemParts{.title = t.matchTarget(),
                    .subtitle = (target ? *target : t.followProfile()) + (missing ? QStringLiteral(" ⚠") : QString()),
                    .trailing = nullptr},
      [self] {
        if (self) self->pickMatchTarget();
      });
  matchRow_->setObjectName(QStringLiteral("extendMatchTarget"));
  matchRow_->setProperty("missing", missing);
  auto* global = ListItem::plain(ListItemParts{.title = t.controlGlobalAddedRules()}, [self] {
    if (self) self->openGlobalRules();
  });
  global->setObjectName(QStringLiteral("extendGlobalRules"));
  QWidget* more = orvia::generateSection({matchRow_, global});
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(16);
  layout->addWidget(rulesSection);
  layout->addWidget(more);
  return box;
}

QWidget* ExtendView::scriptSection() {
  const AppLocalizations t;
  QPointer<ExtendView> self = this;
  scriptRows_.clear();
  const auto p = profile();
  std::vector<QWidget*> rows;
  for (const Script& script : container_.notifier(state::scriptsProvider).value()) {
    const bool selected = p && p->scriptId == script.id;
    auto* item = ListItem::plain(
        ListItemParts{.title = script.label,
                      .trailing = selected ? new orvia::SelectionBadge(24, orvia::Glyphs::check(), false) : nullptr,
                      .selected = selected},
        [self, id = script.id] {
          if (self) self->chooseScript(id);
        });
    scriptRows_.push_back(item);
    rows.push_back(item);
  }
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(16);
  if (!rows.empty()) layout->addWidget(orvia::generateSection(rows, t.extendScript()));
  auto* go = ListItem::plain(ListItemParts{.title = t.goToConfigureScript()}, [self] {
    if (self) self->openScripts();
  });
  layout->addWidget(orvia::generateSection({go}, rows.empty() ? std::optional<QString>(t.extendScript()) : std::nullopt));
  return box;
}

void ExtendView::rebuild() {
  const AppLocalizations t;
  QPointer<ExtendView> self = this;
  column_ = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.top = std::nullopt, .bottom = 16, .sides = 16});
  column_->add(modeSection(), 16);
  const auto p = profile();
  column_->add(p && p->extendType == ExtendType::script ? scriptSection() : standardSection());
  ScaffoldConfig config{.body = column_, .title = t.extend(), .isLoading = applying_};
  if (dirty() || applying_) {
    const bool enabled = !applying_ && inputs().has_value();
    config.extraActions.push_back([self, enabled](QWidget* parent) -> QWidget* {
      auto* button = orvia::makeFilledButton(orvia::LabelButtonConfig{.label = AppLocalizations().applyNow(),
                                                                      .onPressed = enabled ? std::function<void()>([self] {
                                                                        if (self) (void)self->applyNow();
                                                                      })
                                                                                           : std::function<void()>()},
                                             parent);
      button->setObjectName(QStringLiteral("applyNow"));
      return button;
    });
  }
  scaffold_->setConfig(std::move(config));
}

void ExtendView::setExtendType(ExtendType type) {
  container_.notifier(state::profilesProvider).updateProfile(profileId_, [type](const Profile& p) {
    Profile next = p;
    next.extendType = type;
    return next;
  });
}

void ExtendView::chooseScript(qint64 scriptId) {
  container_.notifier(state::profilesProvider).updateProfile(profileId_, [scriptId](const Profile& p) {
    Profile next = p;
    next.scriptId = p.scriptId == scriptId ? std::nullopt : std::optional<qint64>(scriptId);
    return next;
  });
}

void ExtendView::setMatchTarget(const QString& value) {
  container_.notifier(state::profilesProvider).updateProfile(profileId_, [value](const Profile& p) {
    Profile next = p;
    next.matchTarget = value.isEmpty() ? std::nullopt : std::optional<QString>(value);
    return next;
  });
}

QCoro::Task<void> ExtendView::addOrEditRule(std::optional<Rule> rule) {
  const std::shared_ptr<bool> alive = alive_;
  const auto saved = co_await showRuleForm(container_, this, rule);
  if (!*alive || !saved) co_return;
  container_.notifier(state::profileRulesProvider(profileId_)).put(*saved);
}

void ExtendView::deleteRule(qint64 ruleId) {
  container_.notifier(state::profileRulesProvider(profileId_)).delAll({ruleId});
}

void ExtendView::pickMatchTarget() {
  const AppLocalizations t;
  QPointer<ExtendView> self = this;
  const auto config = container_.read(state::clashConfigProvider(profileId_)).valueOrNull();
  auto page = std::make_shared<QPointer<QWidget>>();
  SelectionSheetConfig sheet{.title = t.matchTarget(),
                             .sections = matchTargetSections(config, t),
                             .labelOf = [t](const QString& v) { return v.isEmpty() ? t.followProfile() : v; },
                             .selected = [self]() -> std::optional<QString> {
                               if (!self) return std::nullopt;
                               const auto p = self->profile();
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

void ExtendView::openGlobalRules() {
  orvia::Navigator* navigator = orvia::Navigator::of(this);
  if (!navigator) return;
  state::Container* c = &container_;
  const qint64 id = profileId_;
  navigator->push(std::make_unique<orvia::FadePageRoute>(
      [c, id](QWidget* parent) -> QWidget* { return new EditGlobalAddedRulesView(*c, id, parent); }));
}

void ExtendView::openScripts() {
  state::Container* c = &container_;
  (void)orvia::showInSheet([c](QWidget* parent) -> QWidget* { return new ScriptsView(*c, parent); }, this);
}

QCoro::Task<void> ExtendView::applyNow() {
  const auto pressed = inputs();
  if (!pressed || applying_) co_return;
  const std::shared_ptr<bool> alive = alive_;
  applying_ = true;
  rebuild();
  state::Container* c = &container_;
  // The button stays busy for at least 600 ms.
  const qint64 started = appClock().monotonicMs();
  const auto result = co_await state::GlobalState::instance().safeRun<bool>(
      [c]() { return c->notifier(actions::setupActionProvider).applyProfile(); });
  const qint64 rest = 600 - (appClock().monotonicMs() - started);
  if (rest > 0) co_await appClock().sleep(Millis(rest));
  if (!*alive) co_return;
  if (result == true) {
    baseline_ = pressed;
    unappliedOnOpen_ = false;
    manager::dialogs().showBanner(AppLocalizations().applied(), manager::BannerLevel::success);
  }
  applying_ = false;
  rebuild();
}

// ---- Global added rules for one profile ----

EditGlobalAddedRulesView::EditGlobalAddedRulesView(state::Container& container, qint64 profileId, QWidget* parent)
    : QWidget(parent), container_(container), profileId_(profileId) {
  setObjectName(QStringLiteral("editGlobalAddedRules"));
  scaffold_ = new Scaffold(ScaffoldConfig{.title = AppLocalizations().editGlobalRules()}, this);
  auto react = [this](const auto&, const auto&) { rebuild(); };
  lifetime_ += container_.listen(state::globalRulesProvider, react, false);
  lifetime_ += container_.listen(state::profileDisabledRuleIdsProvider(profileId_), react, false);
  rebuild();
}

EditGlobalAddedRulesView::~EditGlobalAddedRulesView() { lifetime_.end(); }

void EditGlobalAddedRulesView::resizeEvent(QResizeEvent*) { scaffold_->setGeometry(rect()); }

void EditGlobalAddedRulesView::setQuery(const QString& text) {
  query_ = text;
  rebuild();
}

std::vector<std::pair<Rule, bool>> EditGlobalAddedRulesView::shown() const {
  const auto rules = container_.read(state::globalRulesProvider).valueOrNull().value_or(QList<Rule>());
  const auto disabled = container_.read(state::profileDisabledRuleIdsProvider(profileId_)).valueOrNull().value_or(QList<qint64>());
  const SearchQuery query(query_);
  std::vector<std::pair<Rule, bool>> out;
  for (const Rule& r : rules)
    if (query.matches(r.searchFields())) out.emplace_back(r, !disabled.contains(r.id));
  return out;
}

void EditGlobalAddedRulesView::setEnabled(qint64 ruleId, bool on) {
  auto& ids = container_.notifier(state::profileDisabledRuleIdsProvider(profileId_));
  if (on) ids.del(ruleId);
  else ids.put(ruleId);
}

void EditGlobalAddedRulesView::rebuild() {
  const AppLocalizations t;
  QPointer<EditGlobalAddedRulesView> self = this;
  auto* column = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.top = std::nullopt, .bottom = 12, .sides = 16});
  std::vector<QWidget*> rows;
  for (const auto& [rule, on] : shown()) {
    const qint64 id = rule.id;
    auto* row = ListItem::toggle(ListItemParts{.title = rule.rawValue()}, on, [self, id](bool value) {
      if (self) self->setEnabled(id, value);
    });
    row->setObjectName(QStringLiteral("globalRule-%1").arg(id));
    rows.push_back(row);
  }
  if (!rows.empty()) column->add(orvia::generateSection(rows), 16);
  state::Container* c = &container_;
  auto* go = ListItem::plain(ListItemParts{.title = t.goToConfigureAddedRules()}, [self, c] {
    if (!self) return;
    (void)orvia::showInSheet([c](QWidget* parent) -> QWidget* { return new AddedRulesView(*c, parent); }, self);
  });
  column->add(orvia::generateSection({go}));
  ScaffoldConfig config = scaffold_->config();
  config.body = column;
  config.searchState = AppBarSearchState{.onChanged = [self](const QString& text) {
                                           if (self) self->setQuery(text);
                                         },
                                         .query = scaffold_->config().searchState ? scaffold_->config().searchState->query
                                                                                  : std::nullopt};
  scaffold_->setConfig(std::move(config));
}

}  // namespace veldra
