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
#include "components/custom_issue_views.h"
#include "components/form_kit.h"
#include "components/list_editor_page.h"
#include "components/nested_form_sheet.h"
#include "components/page_activity.h"
#include "components/rule_item.h"
#include "components/rule_presets.h"
#include "components/selection_sheet.h"
#include "components/themed_text.h"
#include "enum/group_type.h"
#include "enum/rule_target.h"
#include "l10n/app_localizations.h"
#include "l10n/intl/messages_all.h"
#include "manager/dialogs.h"
#include "models/custom_issue_text.h"
#include "models/rule_list_codec.h"
#include "orvia_ui/controls/switch.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/lists/list_sections.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/sheets/paged_sheet.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "orvia_ui/widgets/glyph_icon.h"
#include "pages/quick_edit.h"
#include "compile/custom_validation.h"
#include "state/collections/resources.h"
#include "state/collections/rules.h"
#include "state/providers/custom_profile_providers.h"
#include "views/profiles/custom_sections.h"

namespace veldra {

// ---- Rules ----

std::optional<QString> customRuleSaveError(const Rule& rule, const AppLocalizations& l10n) {
  if (rule.ruleAction == RuleAction::SUB_RULE) return l10n.invalidSubRule(rule.subRule.value_or(QString()));
  if (const auto error = rule.payloadError()) return rulePayloadErrorText(*error, l10n);
  if (rule.ruleAction != RuleAction::MATCH) {
    const bool ruleSet = rule.ruleAction == RuleAction::RULE_SET;
    const QString payload = (ruleSet ? rule.ruleProvider : rule.content).value_or(QString()).trimmed();
    if (payload.isEmpty()) return ruleSet ? l10n.emptyTip(l10n.ruleSet()) : l10n.contentNotEmpty();
  }
  if (rule.ruleTarget.value_or(QString()).trimmed().isEmpty()) return l10n.splitStrategyNotEmpty();
  return std::nullopt;
}

std::optional<QString> customRuleIssueText(const Rule& rule, const std::optional<CustomProfileData>& data,
                                           const AppLocalizations& l10n) {
  if (!data) return std::nullopt;
  const QList<CustomIssue> issues = customRuleIssues(rule, *data);
  if (issues.isEmpty()) return std::nullopt;
  return customIssuesMessage(issues, l10n);
}

QList<Rule> customRulesFromText(const QString& text, const QList<Rule>& current, const AppLocalizations& l10n) {
  QList<DecodedRule> decoded;
  try {
    decoded = decodeRuleList(text, current);
  } catch (const RuleLineException& e) {
    throw MessageException(l10n.lineIssueTip(e.line(), l10n.ruleTextInvalid()));
  }
  QList<Rule> kept;
  for (const DecodedRule& d : decoded) {
    if (d.rule.ruleAction == RuleAction::SUB_RULE) continue;
    if (const auto error = customRuleSaveError(d.rule, l10n)) throw MessageException(l10n.lineIssueTip(d.line, *error));
    kept.push_back(d.rule);
  }
  return kept;
}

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

std::vector<SelectionSection> customRuleTargetSections(const std::optional<CustomProfileData>& data,
                                                       const QList<CustomProxy>& proxies, const AppLocalizations& l10n) {
  QSet<QString> groupNames;
  std::vector<QString> groups;
  QHash<QString, QString> groupTypes;
  if (data) {
    for (const ProxyGroup& g : data->proxyGroups) {
      groupNames.insert(g.name);
      groups.push_back(g.name);
      groupTypes.insert(g.name, wireNameQ(g.type));
    }
  }
  std::vector<QString> basic;
  for (const QString& name : ruleTargetNames())
    if (!groupNames.contains(name)) basic.push_back(name);
  std::vector<QString> local;
  QHash<QString, QString> proxyTypes;
  if (data) {
    const QStringList& named = data->namedProxies();
    for (const CustomProxy& p : proxies) {
      if (!named.contains(p.name())) continue;
      local.push_back(p.name());
      proxyTypes.insert(p.name(), p.type());
    }
  }
  std::vector<SelectionSection> out{SelectionSection{.title = l10n.basicStrategy(), .items = basic}};
  out.push_back(SelectionSection{.title = l10n.ruleTarget(), .items = groups, .subtitleOf = [groupTypes](const QString& v) {
                                   return std::optional<QString>(groupTypes.value(v));
                                 }});
  out.push_back(SelectionSection{.title = l10n.localProxies(), .items = local, .subtitleOf = [proxyTypes](const QString& v) {
                                   return std::optional<QString>(proxyTypes.value(v));
                                 }});
  return out;
}

std::vector<RuleAction> customRuleActions() {
  std::vector<RuleAction> out;
  for (const auto& [value, name] : EnumNames<RuleAction>::table)
    if (value != RuleAction::SUB_RULE) out.push_back(value);
  return out;
}

namespace {

QString actionName(RuleAction action) { return wireNameQ(action); }

QString actionDescription(RuleAction action) {
  const auto& info = ruleActionInfo(action);
  return intl::message(QString::fromLatin1(info.descEnglish.data(), qsizetype(info.descEnglish.size())),
                       QString::fromLatin1(info.descKey.data(), qsizetype(info.descKey.size())));
}

// The trailing value of a picker row: an optional issue mark, the text, a chevron.
QWidget* pickerTrailing(const QString& text, bool invalid, std::optional<QString> issue) {
  auto* box = new QWidget;
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  if (issue) layout->addWidget(new InfoMessageButton(*issue));
  ThemedText::Ink ink = invalid ? ThemedText::Ink([](const orvia::ColorScheme& s) { return s.error; })
                                : ThemedText::Ink([](const orvia::ColorScheme& s) { return s.onSurfaceVariant; });
  auto* label = new ThemedText(text, orvia::AppTextStyle::body, false, ink);
  label->setWordWrap(false);
  label->setToolTip(text);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  label->setObjectName(QStringLiteral("pickerValue"));
  layout->addWidget(label, 1);
  auto* chevron = new orvia::GlyphIcon(AppGlyphs::chevronRight());
  if (invalid) chevron->setColor(QColor());
  layout->addWidget(chevron);
  return box;
}

// Pushes a selection page on the sheet's navigator; the pick closes it.
void pushSelection(QWidget* context, SelectionSheetConfig config) {
  auto page = std::make_shared<QPointer<QWidget>>();
  auto pick = config.onSelected;
  config.onSelected = [pick, page](const QString& value) {
    if (pick) pick(value);
    if (*page) orvia::safeNestedPop(*page);
  };
  (void)orvia::showInSheet(
      [config, page](QWidget* parent) -> QWidget* {
        auto* sheet = new SelectionSheet(config, parent);
        *page = sheet;
        return sheet;
      },
      context);
}

}  // namespace

// ---- The list ----

CustomRulesView::CustomRulesView(state::Container& container, qint64 profileId, QWidget* parent)
    : QWidget(parent), container_(container), profileId_(profileId) {
  setObjectName(QStringLiteral("customRulesView"));
  ProfileIdProvider::provide(this, profileId_);
  look_ = std::make_unique<RuleRowLook>();
  orvia::WidgetThemeContext context(this);
  if (const auto theme = orvia::Theme::of(context)) *look_ = RuleRowLook::of(*theme);
  const AppLocalizations t;
  state::Container* c = &container_;
  const qint64 id = profileId_;
  QPointer<CustomRulesView> self = this;
  const RuleRowLook* look = look_.get();
  ListEditorConfig<Rule, qint64> config;
  config.title = t.rule();
  config.items = [c, id]() { return c->read(state::profileRulesProvider(id)).valueOrNull(); };
  config.watch = [c, id](std::function<void()> onChange) {
    auto both = std::make_shared<Lifetime>();
    auto call = [onChange](const auto&, const auto&) { onChange(); };
    *both += c->listen(state::profileRulesProvider(id), call, false);
    *both += c->listen(state::customProfileDataProvider(id), call, false);
    return Subscription([both] { both->end(); });
  };
  config.itemBuilder = [c, id, look](const Rule& rule, std::size_t, bool selecting, bool selected, orvia::ItemPosition position,
                                     std::unique_ptr<orvia::ListItem> recycled) {
    std::unique_ptr<RuleRowItem> row(dynamic_cast<RuleRowItem*>(recycled.release()));
    if (!row) row = std::make_unique<RuleRowItem>(look);
    const auto data = c->read(state::customProfileDataProvider(id));
    const auto issue = customRuleIssueText(rule, data, AppLocalizations());
    row->set(rule, ruleValidity(rule, false, [issue](const Rule&) { return issue; }), selected, selecting, false, position);
    return std::unique_ptr<orvia::ListItem>(std::move(row));
  };
  config.itemExtent = look_->height;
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

bool CustomRulesView::eventFilter(QObject* watched, QEvent* event) {
  if (page_ && watched == &page_->list()->view() && event->type() == QEvent::MouseButtonPress) {
    pressAt_ = static_cast<QMouseEvent*>(event)->position();
  }
  return QWidget::eventFilter(watched, event);
}

std::optional<QList<Rule>> CustomRulesView::rules() const {
  return container_.read(state::profileRulesProvider(profileId_)).valueOrNull();
}

void CustomRulesView::handleRowTap(std::size_t index, std::optional<QPointF> point) {
  const QList<Rule>& visible = page_->visible();
  if (index >= std::size_t(visible.size())) return;
  const Rule rule = visible[qsizetype(index)];
  const bool selecting = !page_->liveSelection().isEmpty();
  const auto rect = page_->list()->view().itemRect(index);
  if (rect && point) {
    RuleRowItem probe(look_.get());
    const auto issue = customRuleIssueText(rule, container_.read(state::customProfileDataProvider(profileId_)), AppLocalizations());
    probe.set(rule, ruleValidity(rule, false, [issue](const Rule&) { return issue; }), false, selecting, false, std::nullopt);
    const QPointF local = *point - rect->topLeft();
    if (probe.checkBoxRect(rect->size()).contains(local)) {
      page_->handleToggleSelected(rule);
      return;
    }
    if (!selecting) {
      if (const auto tip = probe.tipRect(rect->size()); tip && tip->adjusted(-6, -6, 6, 6).contains(local)) {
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

QCoro::Task<void> CustomRulesView::handleConfirmDelete(Rule rule) {
  QPointer<CustomRulesView> self = this;
  const AppLocalizations t;
  manager::MessageOptions options;
  options.destructive = true;
  options.confirmText = t.delete_();
  const auto answer = co_await manager::dialogs().showMessage(t.deleteTip(t.rule()), options);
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
  const QList<Rule> start = *current;
  QuickEditSave save = [c, id, start](QString text) -> QCoro::Task<void> {
    const QList<Rule> kept = customRulesFromText(text, start, AppLocalizations());
    c->notifier(state::profileRulesProvider(id)).setAll(kept);
    co_return;
  };
  (void)showQuickEdit(container_, this, std::move(save), encodeRuleList(start), t.rule(),
                      QuickEditOptions{.invalidMessage = t.ruleListInvalid(), .schema = EditorSchema::rules});
}

void CustomRulesView::handleQuickActions() {
  state::Container* c = &container_;
  const qint64 id = profileId_;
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

// ---- The editor ----

CustomRuleEditor::CustomRuleEditor(state::Container& scope, qint64 profileId, QWidget* parent)
    : QWidget(parent), scope_(scope), profileId_(profileId) {
  setObjectName(QStringLiteral("customRuleEditor"));
  ProfileIdProvider::provide(this, profileId_);
  std::shared_ptr<bool> alive = alive_;
  QPointer<CustomRuleEditor> self = this;
  NestedFormSheet::bindSave(this, [self]() -> QCoro::Task<void> {
    if (self) co_await self->handleSave();
  });
  auto react = [this](const auto&, const auto&) { rebuild(); };
  lifetime_ += scope_.listen(state::ruleProvider, react, false);
  lifetime_ += scope_.listen(state::customProfileDataProvider(profileId_), react, false);
  lifetime_ += scope_.listen(state::customProxiesProvider, [](const auto&, const auto&) {}, false);
  lifetime_ += scope_.listen(state::appProviderNamesProvider(ProviderKind::rule), [](const auto&, const auto&) {}, false);
  rebuild();
}

CustomRuleEditor::~CustomRuleEditor() {
  *alive_ = false;
  lifetime_.end();
}

void CustomRuleEditor::resizeEvent(QResizeEvent*) {
  if (page_) page_->setGeometry(rect());
}

Rule CustomRuleEditor::rule() const { return scope_.read(state::ruleProvider); }

void CustomRuleEditor::setRule(const Rule& rule) {
  scope_.notifier(state::ruleProvider).update([&](const Rule&) { return rule; });
}

void CustomRuleEditor::rebuild() {
  const Rule r = rule();
  const auto data = scope_.read(state::customProfileDataProvider(profileId_));
  // Typing changes only the content: the field stays (and keeps its cursor); the row's mark
  // follows the payload problem.
  if (page_ && shown_ && contentRow_ && data == shownData_) {
    Rule a = *shown_;
    a.content = r.content;
    if (a == r) {
      shown_ = r;
      const auto error = r.payloadError();
      contentRow_->setInvalid(error.has_value());
      if (contentMark_) {
        contentMark_->hide();
        contentMark_->deleteLater();
        contentMark_ = nullptr;
      }
      if (error) {
        contentMark_ = new InfoMessageButton(rulePayloadErrorText(*error, AppLocalizations()));
        contentMark_->setObjectName(QStringLiteral("contentIssue"));
        contentBox_->insertWidget(0, contentMark_);
      }
      return;
    }
  }
  shownData_ = data;
  shown_ = r;
  const AppLocalizations t;
  QPointer<CustomRuleEditor> self = this;
  std::vector<QWidget*> basic;

  // Type
  auto* typeRow = new FormRow(FormRowConfig{.title = t.proxyType(),
                                            .trailing = pickerTrailing(actionName(r.ruleAction), false, std::nullopt),
                                            .onTap = [self] {
                                              if (self) self->pickType();
                                            }});
  typeRow->setObjectName(QStringLiteral("ruleTypeRow"));
  basic.push_back(typeRow);
  contentRow_ = nullptr;
  ruleSetRow_ = nullptr;
  if (r.ruleAction == RuleAction::RULE_SET) {
    const auto name = r.ruleProvider;
    const bool invalid = name && !name->isEmpty() && data && !data->ruleProviders.contains(*name);
    ruleSetRow_ = new FormRow(FormRowConfig{.title = t.ruleSet(),
                                            .trailing = pickerTrailing(name && !name->isEmpty() ? *name : t.selectRuleSet(), invalid,
                                                                       invalid ? std::optional<QString>(t.invalidRuleSet(*name)) : std::nullopt),
                                            .invalid = invalid,
                                            .onTap = [self] {
                                              if (self) self->pickRuleProvider();
                                            }});
    ruleSetRow_->setObjectName(QStringLiteral("ruleSetRow"));
    basic.push_back(ruleSetRow_);
  } else if (r.ruleAction != RuleAction::MATCH) {
    const auto error = r.payloadError();
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    contentBox_ = layout;
    contentMark_ = nullptr;
    if (error) {
      contentMark_ = new InfoMessageButton(rulePayloadErrorText(*error, t));
      contentMark_->setObjectName(QStringLiteral("contentIssue"));
      layout->addWidget(contentMark_);
    }
    auto* field = formRowTextField(FormFieldConfig{.text = r.content.value_or(QString()),
                                                   .hint = t.inputRuleContent(),
                                                   .maxLength = 1024,
                                                   .autocorrect = false,
                                                   .onChanged = [self](const QString& text) {
                                                     if (!self) return;
                                                     Rule next = self->rule();
                                                     next.content = text;
                                                     self->setRule(next);
                                                   }});
    field->setObjectName(QStringLiteral("ruleContentField"));
    layout->addWidget(field, 1);
    contentRow_ = new FormRow(FormRowConfig{.title = t.content(), .trailing = box, .invalid = error.has_value()});
    contentRow_->setObjectName(QStringLiteral("ruleContentRow"));
    basic.push_back(contentRow_);
  }
  {
    const auto target = r.ruleTarget;
    const bool set = target && !target->isEmpty();
    const bool valid = !data || (set && data->isRuleTarget(*target) && !target->contains(QLatin1Char(',')));
    targetRow_ = new FormRow(FormRowConfig{.title = t.splitStrategy(),
                                           .trailing = pickerTrailing(set ? *target : t.selectSplitStrategy(), !valid,
                                                                      !valid && set ? std::optional<QString>(t.invalidPolicy(*target)) : std::nullopt),
                                           .invalid = !valid,
                                           .onTap = [self] {
                                             if (self) self->pickTarget();
                                           }});
    targetRow_->setObjectName(QStringLiteral("ruleTargetRow"));
    basic.push_back(targetRow_);
  }
  std::vector<QWidget*> sections{orvia::generateSection(basic, t.basicInfo())};
  params_ = nullptr;
  if (hasParams(r.ruleAction)) {
    auto* noResolve = new orvia::Switch(orvia::SwitchConfig{.value = r.noResolve || r.src, .onChanged = [self](bool v) {
                                                              if (!self) return;
                                                              Rule next = self->rule();
                                                              next.noResolve = v;
                                                              self->setRule(next);
                                                            }});
    noResolve->setEnabled(!r.src);
    noResolve->setObjectName(QStringLiteral("ruleNoResolveSwitch"));
    auto* src = new orvia::Switch(orvia::SwitchConfig{.value = r.src, .onChanged = [self](bool v) {
                                                        if (!self) return;
                                                        Rule next = self->rule();
                                                        next.src = v;
                                                        self->setRule(next);
                                                      }});
    src->setObjectName(QStringLiteral("ruleSrcSwitch"));
    params_ = orvia::generateSection({new FormRow(FormRowConfig{.title = t.noResolveHostname(), .trailing = noResolve}),
                                      new FormRow(FormRowConfig{.title = t.matchSourceIp(), .trailing = src})},
                                     t.additionalParameters());
    sections.push_back(params_);
  }
  deleteRow_ = nullptr;
  if (r.id != -1) {
    auto* row = new FormRow(FormRowConfig{.title = t.delete_(),
                                          .onTap = [self] {
                                            if (self) (void)self->handleDelete();
                                          },
                                          .titleInk = [](const orvia::ColorScheme& s) { return s.error; }});
    row->setObjectName(QStringLiteral("ruleDeleteRow"));
    deleteRow_ = row;
    sections.push_back(orvia::generateSection({row}, t.action()));
  }
  FormPage* old = page_;
  page_ = new FormPage(FormPageConfig{.title = r.id == -1 ? t.addRule() : t.editRule(),
                                      .onSave =
                                          [self] {
                                            if (self) (void)self->handleSave();
                                          },
                                      .children = sections},
                       this);
  page_->setGeometry(rect());
  page_->show();
  if (old) {
    old->hide();
    old->deleteLater();
  }
}

void CustomRuleEditor::pickType() {
  QPointer<CustomRuleEditor> self = this;
  std::vector<QString> names;
  QHash<QString, RuleAction> byName;
  for (RuleAction a : customRuleActions()) {
    names.push_back(actionName(a));
    byName.insert(actionName(a), a);
  }
  pushSelection(this, SelectionSheetConfig{.title = AppLocalizations().proxyType(),
                                           .sections = {SelectionSection{.items = names, .subtitleOf = [byName](const QString& v) {
                                                                           return std::optional<QString>(actionDescription(byName.value(v)));
                                                                         }}},
                                           .selected = [self]() -> std::optional<QString> {
                                             if (!self) return std::nullopt;
                                             return actionName(self->rule().ruleAction);
                                           },
                                           .onSelected = [self, byName](const QString& v) {
                                             if (!self || !byName.contains(v)) return;
                                             Rule next = self->rule();
                                             next.ruleAction = byName.value(v);
                                             self->setRule(next);
                                           }});
}

void CustomRuleEditor::pickRuleProvider() {
  QPointer<CustomRuleEditor> self = this;
  const AppLocalizations t;
  std::vector<QString> names;
  for (const QString& n : scope_.read(state::appProviderNamesProvider(ProviderKind::rule))) names.push_back(n);
  pushSelection(this, SelectionSheetConfig{.title = t.ruleSet(),
                                           .sections = {SelectionSection{.items = names}},
                                           .selected = [self]() -> std::optional<QString> {
                                             if (!self) return std::nullopt;
                                             return self->rule().ruleProvider;
                                           },
                                           .onSelected = [self](const QString& v) {
                                             if (!self) return;
                                             Rule next = self->rule();
                                             next.ruleProvider = v;
                                             self->setRule(next);
                                           },
                                           .emptyText = t.nullTip(t.ruleProviders())});
}

void CustomRuleEditor::pickTarget() {
  QPointer<CustomRuleEditor> self = this;
  const AppLocalizations t;
  const auto data = scope_.read(state::customProfileDataProvider(profileId_));
  const QList<CustomProxy> proxies = scope_.read(state::customProxiesProvider).valueOrNull().value_or(QList<CustomProxy>{});
  pushSelection(this, SelectionSheetConfig{.title = t.splitStrategy(),
                                           .sections = customRuleTargetSections(data, proxies, t),
                                           .selected = [self]() -> std::optional<QString> {
                                             if (!self) return std::nullopt;
                                             return self->rule().ruleTarget;
                                           },
                                           .onSelected = [self](const QString& v) {
                                             if (!self) return;
                                             Rule next = self->rule();
                                             next.ruleTarget = v;
                                             self->setRule(next);
                                           }});
}

std::optional<QString> CustomRuleEditor::saveRule() {
  Rule r = rule();
  if (const auto error = customRuleSaveError(r, AppLocalizations())) return error;
  if (r.id == -1) r.id = snowflake().id();
  scope_.notifier(state::profileRulesProvider(profileId_)).put(r);
  return std::nullopt;
}

QCoro::Task<void> CustomRuleEditor::handleSave() {
  QPointer<CustomRuleEditor> self = this;
  if (const auto blocked = saveRule()) {
    co_await showSaveBlocked(*blocked);
    co_return;
  }
  if (self) orvia::safeNestedPop(self);
}

QCoro::Task<void> CustomRuleEditor::handleDelete() {
  QPointer<CustomRuleEditor> self = this;
  const AppLocalizations t;
  manager::MessageOptions options;
  options.destructive = true;
  options.confirmText = t.delete_();
  const auto answer = co_await manager::dialogs().showMessage(t.deleteTip(t.rule()), options);
  if (answer != true || !self) co_return;
  const qint64 id = self->rule().id;
  self->scope_.notifier(state::profileRulesProvider(self->profileId_)).delAll({id});
  orvia::safeNestedPop(self);
}

void openCustomRuleEditor(QWidget* context, state::Container& container, qint64 profileId, std::optional<Rule> rule) {
  const Rule start = rule.value_or(Rule::init());
  auto scope = std::make_shared<state::Container>(container, std::vector<state::Override>{state::ruleProvider.overrideWithValue(start)});
  // The scope lives as long as the sheet's page builder, which the sheet keeps.
  std::function<bool()> changed = [scope, start] { return !(scope->read(state::ruleProvider) == start); };
  (void)showNestedFormSheet(context, changed, [scope, profileId](QWidget* parent) -> QWidget* {
    return new CustomRuleEditor(*scope, profileId, parent);
  });
}

}  // namespace veldra
