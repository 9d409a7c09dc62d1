/*
 * Edits one rule in a nested sheet and stores it in the profile's rule collection. The draft is
 * not a member of the editor: it lives in `ruleProvider`, overridden in a container made for this
 * sheet by openCustomRuleEditor(). Form controls and pickers read the draft, change one field and
 * write it back, and the listener then calls rebuild(), which redraws the form or, while the user
 * types, only the mark on the content row. Saving checks the draft, puts it in the collection and
 * makes the stored version the new draft. The free functions at the top hold the checks and picker
 * contents and use no widgets.
 */
#include "views/profiles/custom_rules_view.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "base/ids.h"
#include "components/app_glyphs.h"
#include "components/custom_issue_views.h"
#include "components/form_kit.h"
#include "components/nested_form_sheet.h"
#include "components/page_activity.h"
#include "compile/custom_validation.h"
#include "components/selection_sheet.h"
#include "components/themed_text.h"
#include "enum/group_type.h"
#include "enum/rule_target.h"
#include "l10n/app_localizations.h"
#include "manager/dialogs.h"
#include "models/custom_issue_text.h"
#include "orvia_ui/controls/switch.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/lists/list_sections.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/sheets/paged_sheet.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "orvia_ui/theme/spacing.h"
#include "orvia_ui/widgets/glyph_icon.h"
#include "state/collections/resources.h"
#include "state/collections/rules.h"
#include "state/providers/custom_profile_providers.h"

namespace veldra {

// ---- Rules ----

std::optional<QString> customRuleSaveError(const Rule& rule, const AppLocalizations& l10n) {
  // The checks run in a fixed order and the first failure is the one reported. A SUB_RULE is
  // refused whatever its fields hold, so such a rule can be opened here but saved only after
  // another type is picked.
  if (rule.ruleAction == RuleAction::SUB_RULE) return l10n.invalidSubRule(rule.subRule.value_or(QString()));
  if (const auto issue = rulePayloadIssueText(rule, l10n)) return issue;
  // MATCH takes no payload, so it skips this block, yet it still needs a target below.
  if (rule.ruleAction != RuleAction::MATCH) {
    const bool ruleSet = rule.ruleAction == RuleAction::RULE_SET;
    // The payload sits in a different field for RULE_SET than for the other types, and the field
    // not in use may keep an old value. A RULE_SET with content "abc" and no provider is therefore
    // refused. Trimming makes a payload of spaces count as empty.
    const QString payload = (ruleSet ? rule.ruleProvider : rule.content).value_or(QString()).trimmed();
    if (payload.isEmpty()) return ruleSet ? l10n.emptyTip(l10n.ruleSet()) : l10n.contentNotEmpty();
  }
  if (rule.ruleTarget.value_or(QString()).trimmed().isEmpty()) return l10n.splitStrategyNotEmpty();
  return std::nullopt;
}

// Without profile data there is nothing to check against, so the result is "no issue" and not an
// error. A caller cannot tell that case from a rule that passed.
std::optional<QString> customRuleIssueText(const Rule& rule, const std::optional<CustomProfileData>& data,
                                           const AppLocalizations& l10n) {
  if (!data) return std::nullopt;
  const QList<CustomIssue> issues = customRuleIssues(rule, *data);
  if (issues.isEmpty()) return std::nullopt;
  return customIssuesMessage(issues, l10n);
}

// Builds up to three groups of choices in a fixed order: basic targets, the profile's groups,
// local proxies. Without data the last two stay empty and the basic list is complete. The subtitle
// functions own their maps by value because the sheet calls them after this function has returned.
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
  // A group may carry the name of a basic target. It is then offered once, under the groups and
  // with its type as subtitle, so the same value does not appear in two sections.
  for (const QString& name : ruleTargetNames())
    if (!groupNames.contains(name)) basic.push_back(name);
  std::vector<QString> local;
  QHash<QString, QString> proxyTypes;
  if (data) {
    const QStringList& named = data->namedProxies();
    for (const CustomProxy& p : proxies) {
      // Of the proxies passed in, only those the profile names are offered; the others would not
      // be valid choices for it. Their order follows `proxies`, not the profile.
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

// Walks the enum's name table, so a new action shows up in the picker without a change here.
// SUB_RULE is left out because customRuleSaveError() refuses it.
std::vector<RuleAction> customRuleActions() {
  std::vector<RuleAction> out;
  for (const auto& [value, name] : EnumNames<RuleAction>::table)
    if (value != RuleAction::SUB_RULE) out.push_back(value);
  return out;
}

namespace {

QString actionName(RuleAction action) { return wireNameQ(action); }

QString actionDescription(RuleAction action) {
  const AppLocalizations l10n;
  // There is no default label, so a compiler with switch warnings on can point out an action that
  // was added without a description. The empty text below the switch covers values outside the
  // enum.
  switch (action) {
    case RuleAction::DOMAIN: return l10n.ruleActionDomainDesc();
    case RuleAction::DOMAIN_SUFFIX: return l10n.ruleActionDomainSuffixDesc();
    case RuleAction::DOMAIN_KEYWORD: return l10n.ruleActionDomainKeywordDesc();
    case RuleAction::DOMAIN_REGEX: return l10n.ruleActionDomainRegexDesc();
    case RuleAction::DOMAIN_WILDCARD: return l10n.ruleActionDomainWildcardDesc();
    case RuleAction::GEOSITE: return l10n.ruleActionGeositeDesc();
    case RuleAction::IP_CIDR: return l10n.ruleActionIpCidrDesc();
    case RuleAction::IP_CIDR6: return l10n.ruleActionIpCidr6Desc();
    case RuleAction::IP_SUFFIX: return l10n.ruleActionIpSuffixDesc();
    case RuleAction::IP_ASN: return l10n.ruleActionIpAsnDesc();
    case RuleAction::GEOIP: return l10n.ruleActionGeoipDesc();
    case RuleAction::SRC_GEOIP: return l10n.ruleActionSrcGeoipDesc();
    case RuleAction::SRC_IP_ASN: return l10n.ruleActionSrcIpAsnDesc();
    case RuleAction::SRC_IP_CIDR: return l10n.ruleActionSrcIpCidrDesc();
    case RuleAction::SRC_IP_SUFFIX: return l10n.ruleActionSrcIpSuffixDesc();
    case RuleAction::DST_PORT: return l10n.ruleActionDstPortDesc();
    case RuleAction::SRC_PORT: return l10n.ruleActionSrcPortDesc();
    case RuleAction::IN_PORT: return l10n.ruleActionInPortDesc();
    case RuleAction::IN_TYPE: return l10n.ruleActionInTypeDesc();
    case RuleAction::IN_USER: return l10n.ruleActionInUserDesc();
    case RuleAction::IN_NAME: return l10n.ruleActionInNameDesc();
    case RuleAction::REMATCH_NAME: return l10n.ruleActionRematchNameDesc();
    case RuleAction::PROCESS_PATH: return l10n.ruleActionProcessPathDesc();
    case RuleAction::PROCESS_PATH_REGEX: return l10n.ruleActionProcessPathRegexDesc();
    case RuleAction::PROCESS_PATH_WILDCARD: return l10n.ruleActionProcessPathWildcardDesc();
    case RuleAction::PROCESS_NAME: return l10n.ruleActionProcessNameDesc();
    case RuleAction::PROCESS_NAME_REGEX: return l10n.ruleActionProcessNameRegexDesc();
    case RuleAction::PROCESS_NAME_WILDCARD: return l10n.ruleActionProcessNameWildcardDesc();
    case RuleAction::UID: return l10n.ruleActionUidDesc();
    case RuleAction::NETWORK: return l10n.ruleActionNetworkDesc();
    case RuleAction::DSCP: return l10n.ruleActionDscpDesc();
    case RuleAction::RULE_SET: return l10n.ruleActionRuleSetDesc();
    case RuleAction::AND: return l10n.ruleActionAndDesc();
    case RuleAction::OR: return l10n.ruleActionOrDesc();
    case RuleAction::NOT: return l10n.ruleActionNotDesc();
    case RuleAction::SUB_RULE: return l10n.ruleActionSubRuleDesc();
    case RuleAction::MATCH: return l10n.ruleActionMatchDesc();
  }
  return {};
}

// The trailing value of a picker row: an optional issue mark, the text, a chevron.
QWidget* pickerTrailing(const QString& text, bool invalid, std::optional<QString> issue) {
  auto* box = new QWidget;
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(orvia::space::xs);
  if (issue) layout->addWidget(new InfoMessageButton(*issue));
  ThemedText::Ink ink = invalid ? ThemedText::Ink([](const orvia::ColorScheme& s) { return s.error; })
                                : ThemedText::Ink([](const orvia::ColorScheme& s) { return s.onSurfaceVariant; });
  auto* label = new ThemedText(text, orvia::AppTextStyle::body, false, ink);
  // The value stays on one line, so the tooltip carries the full text for names too long for the
  // row.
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
  // The pick handler must be in the config before the sheet exists, so both share this holder,
  // which the builder fills in later. The inner QPointer turns null if the sheet is destroyed
  // first, and the pop is then skipped.
  auto page = std::make_shared<QPointer<QWidget>>();
  auto pick = config.onSelected;
  config.onSelected = [pick, page](const QString& value) {
    // The value is stored before the page closes, so the form beneath has already been redrawn
    // with it when it comes back into view.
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

// ---- The editor ----

CustomRuleEditor::CustomRuleEditor(state::Container& scope, qint64 profileId, QWidget* parent)
    : QWidget(parent), scope_(scope), profileId_(profileId) {
  setObjectName(QStringLiteral("customRuleEditor"));
  ProfileIdProvider::provide(this, profileId_);
  QPointer<CustomRuleEditor> self = this;
  // The sheet may hold this callback longer than the editor lives, hence the guarded pointer;
  // after the editor is gone it does nothing.
  NestedFormSheet::bindSave(this, [self]() -> QCoro::Task<void> {
    if (self) co_await self->handleSave();
  });
  auto react = [this](const auto&, const auto&) { rebuild(); };
  lifetime_ += scope_.listen(state::ruleProvider, react, false);
  lifetime_ += scope_.listen(state::customProfileDataProvider(profileId_), react, false);
  // These two are listened to without a redraw because the form shows nothing from them.
  // pickTarget() and pickRuleProvider() read them when a picker opens.
  lifetime_ += scope_.listen(state::customProxiesProvider, [](const auto&, const auto&) {}, false);
  lifetime_ += scope_.listen(state::appProviderNamesProvider(ProviderKind::rule), [](const auto&, const auto&) {}, false);
  rebuild();
}

CustomRuleEditor::~CustomRuleEditor() {
  lifetime_.end();
}

void CustomRuleEditor::resizeEvent(QResizeEvent*) {
  // The page is not in a layout, so its size must be set by hand here and again in rebuild() for
  // each new page.
  if (page_) page_->setGeometry(rect());
}

// The draft is read from the sheet's container each time, which is also where the sheet's own test
// for unsaved changes looks. A copy kept in the editor could drift from it.
Rule CustomRuleEditor::rule() const { return scope_.read(state::ruleProvider); }

void CustomRuleEditor::setRule(const Rule& rule) {
  // Writing the draft notifies the listener, which calls rebuild(), so callers do not redraw. They
  // should start from rule() and change one field, so that edits made since the page was built are
  // kept.
  scope_.notifier(state::ruleProvider).update([&](const Rule&) { return rule; });
}

void CustomRuleEditor::rebuild() {
  const Rule r = rule();
  const auto data = scope_.read(state::customProfileDataProvider(profileId_));
  // Typing changes only the content: the field stays (and keeps its cursor); the row's mark
  // follows the payload problem.
  if (page_ && shown_ && contentRow_ && data == shownData_) {
    // Puts the new content into the rule last shown and compares the whole. Going from "ab" to
    // "abc" alone gives equality and takes the short path; if the type changed as well, the two
    // differ and the full build below runs. Changed profile data also leads there, since targets
    // and rule sets must be judged again.
    Rule a = *shown_;
    a.content = r.content;
    if (a == r) {
      shown_ = r;
      const auto error = rulePayloadIssueText(r, AppLocalizations());
      contentRow_->setInvalid(error.has_value());
      // The mark is given its message when it is created, so it is replaced instead of updated.
      // Hiding it first matters because deleteLater() leaves it on screen until the event loop
      // runs, next to its successor.
      if (contentMark_) {
        contentMark_->hide();
        contentMark_->deleteLater();
        contentMark_ = nullptr;
      }
      if (error) {
        contentMark_ = new InfoMessageButton(*error);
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
  // A null `contentRow_` also tells later calls that there is no text field to preserve, so for
  // RULE_SET and MATCH a change of the draft goes through the full build. `contentBox_` and
  // `contentMark_` may be used only while it is set.
  contentRow_ = nullptr;
  ruleSetRow_ = nullptr;
  if (r.ruleAction == RuleAction::RULE_SET) {
    const auto name = r.ruleProvider;
    // Three cases: no name yet shows the prompt without an error, a name the profile lacks shows
    // an error with a message, and with no profile data loaded no name is called invalid.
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
    const auto error = rulePayloadIssueText(r, t);
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(orvia::space::xs);
    contentBox_ = layout;
    // The old mark belongs to the page being replaced, so the pointer is cleared here; otherwise
    // the typing path could later touch a deleted widget.
    contentMark_ = nullptr;
    if (error) {
      contentMark_ = new InfoMessageButton(*error);
      contentMark_->setObjectName(QStringLiteral("contentIssue"));
      layout->addWidget(contentMark_);
    }
    auto* field = formRowTextField(FormFieldConfig{.text = r.content.value_or(QString()),
                                                   .hint = t.inputRuleContent(),
                                                   .maxLength = 1024,
                                                   .autocorrect = false,
                                                   .onChanged = [self](const QString& text) {
                                                     if (!self) return;
                                                     // Reads the current draft instead of capturing `r`:
                                                     // the field outlives many keystrokes, and the
                                                     // captured rule would be as old as the last full
                                                     // build.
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
    // Unlike a rule set, a missing target counts as invalid as soon as the data is there, though
    // only a name that is set gets a message. A name with a comma is refused even when
    // isRuleTarget() accepts it.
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
    // Matching the source shows this switch as on and locks it, but leaves the stored value alone.
    // With `src` true and `noResolve` false it reads on and disabled; switching `src` off redraws
    // it as off, which is what the draft held all along.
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
  // An id of -1 marks a rule that has not been stored, so there is nothing to delete. saveRule()
  // gives it a real id, and the redraw that follows adds this row and changes the title.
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
  // The change that led here may come from a switch on the old page, whose handler is still
  // running, so that page is hidden and deleted later. The new one needs an explicit show()
  // because Qt does not show a child added to a parent that is already visible.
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
  // The sheet deals in text, so this map leads back from the shown name to the action. The pick
  // handler ignores a name that is not in it, as a lookup would otherwise yield a default action.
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
                                             // Only the action changes. Content, rule set and
                                             // target stay in the draft, so going from DOMAIN with
                                             // content "abc" to RULE_SET and back shows "abc"
                                             // again.
                                             next.ruleAction = byName.value(v);
                                             self->setRule(next);
                                           }});
}

void CustomRuleEditor::pickRuleProvider() {
  QPointer<CustomRuleEditor> self = this;
  const AppLocalizations t;
  std::vector<QString> names;
  // The names are read once, when the picker opens; a provider added while it is open appears the
  // next time. With none at all the sheet gets its own text for the empty list.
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
  // Proxies that are still loading or failed to load count as an empty list, so the picker opens
  // anyway and offers the basic targets and groups.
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

// Returns the reason a save is blocked, or nothing once the rule is stored. The checks come first,
// so a refused draft gets no id and neither the collection nor the draft is changed.
std::optional<QString> CustomRuleEditor::saveRule() {
  Rule r = rule();
  if (const auto error = customRuleSaveError(r, AppLocalizations())) return error;
  // Only a new rule gets an id; an edited one keeps its own, so that put() refers to the same
  // rule.
  if (r.id == -1) r.id = snowflake().id();
  scope_.notifier(state::profileRulesProvider(profileId_)).put(r);
  // The sheet now holds the stored rule: leaving asks nothing, and a second save updates it.
  scope_.notifier(state::ruleProvider).update([&](const Rule&) { return r; });
  return std::nullopt;
}

QCoro::Task<void> CustomRuleEditor::handleSave() {
  QPointer<CustomRuleEditor> self = this;
  // saveRule() does its work before the coroutine can suspend. When it is blocked, the message is
  // shown and the sheet stays open with the draft untouched; only a stored rule closes it.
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
  // Anything but a clear yes, including a dismissed dialog, keeps the rule. The editor may have
  // closed during the wait, so `self` is tested before the draft's id is read from it.
  if (answer != true || !self) co_return;
  const qint64 id = self->rule().id;
  self->scope_.notifier(state::profileRulesProvider(self->profileId_)).delAll({id});
  orvia::safeNestedPop(self);
}

void openCustomRuleEditor(QWidget* context, state::Container& container, qint64 profileId, std::optional<Rule> rule) {
  const Rule start = rule.value_or(Rule::init());
  // Overriding `ruleProvider` gives each sheet its own draft, so edits stay out of the profile
  // until saveRule() puts them there, and two open editors would not share one.
  auto scope = std::make_shared<state::Container>(container, std::vector<state::Override>{state::ruleProvider.overrideWithValue(start)});
  // The scope lives as long as the sheet's page builder, which the sheet keeps.
  // Changed against what is stored: once saved, the sheet closes without asking.
  std::function<bool()> changed = [scope, start, profileId] {
    const Rule now = scope->read(state::ruleProvider);
    if (now.id != -1) {
      // A draft with an id is compared with the stored rule and not with `start`, because a save
      // moves that baseline. The stored order is copied over first, so a draft that differs from
      // it in `order` alone counts as unchanged.
      for (const Rule& stored : scope->read(state::profileRulesProvider(profileId)).valueOrNull().value_or(QList<Rule>{}))
        if (stored.id == now.id) {
          Rule placed = now;  // the list gives the stored rule its place
          placed.order = stored.order;
          return !(placed == stored);
        }
    }
    // Reached by a rule not yet stored, and by one with an id that is missing from the list or
    // whose list has no value. What the sheet opened with is then the only thing left to compare
    // against.
    return !(now == start);
  };
  (void)showNestedFormSheet(context, changed, [scope, profileId](QWidget* parent) -> QWidget* {
    return new CustomRuleEditor(*scope, profileId, parent);
  });
}

}  // namespace veldra
