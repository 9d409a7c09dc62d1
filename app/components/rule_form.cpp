/*
 * Shows the form that adds or edits one rule, checks its values and returns the result. The rows
 * write into the form's own fields (action_, content_, target_ and the two flags), and submit()
 * reads those, not the widgets. Type, target and parameter rows sit in slots and are built anew
 * when their value changes, while the content row stays for the form's whole life. Errors appear
 * only after a first failed submit sets submitted_; from then on each edit of type, content or
 * target checks again through refresh(). A valid submit calls onSaved_ and then asks the navigator
 * to close the page.
 */
#include "components/rule_form.h"

#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>

#include "base/ids.h"
#include "components/form_kit.h"
#include "components/input_validators.h"
#include "components/list_item.h"
#include "components/page_bits.h"
#include "components/selection_sheet.h"
#include "components/settings_rows.h"
#include "enum/rule_target.h"
#include "l10n/app_localizations.h"
#include "manager/text_input_limits.h"
#include "orvia_ui/controls/switch.h"
#include "orvia_ui/focus/focus_coordinator.h"
#include "orvia_ui/lists/list_sections.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "state/providers/runtime_providers.h"

namespace veldra {

namespace {

const QString kMatch = QStringLiteral("MATCH");

// One replaceable child: rows that change as a whole are built again into it.
class Slot : public QWidget {
 public:
  // The layout has to exist before set() runs, since set() fetches it from the widget. The child
  // may be null, which leaves the slot empty.
  explicit Slot(QWidget* child) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    set(child);
  }
  // The slot stands in the group for its row: the row gets the slot's place (its corners).
  void set(QWidget* child) {
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    if (child_) {
      layout->removeWidget(child_);
      child_->hide();
      // Deleted later, not at once: the old row may be the one whose callback is running, as when
      // a pick in the type row replaces that very row. Until then it is hidden and out of the
      // layout.
      child_->deleteLater();
    }
    child_ = child;
    if (child_) {
      layout->addWidget(child_);
      // Shown now, not on the layout's next turn: a page closing in the same turn (the pick
      // that built this row) gives the keyboard back to the row that is there.
      child_->show();
    }
    place();
  }

  // The group places its direct items only; the slot passes its place on.
  void setPosition(orvia::ItemPosition position) {
    // Kept, so that each later set() can give the same place to the new row.
    position_ = position;
    place();
  }

 private:
  void place() {
    auto* item = dynamic_cast<orvia::DecorationListItem*>(child_);
    // Nothing to pass on for an empty slot, a child that is no list item (the parameter section),
    // or a slot that was never given a place.
    if (!item || !position_) return;
    auto c = item->config();
    c.position = position_;
    item->setConfig(c);
  }
  QWidget* child_ = nullptr;
  std::optional<orvia::ItemPosition> position_;
};

QLabel* valueLabel(const QString& text) {
  auto* label = new QLabel(text);
  // Group names are free text; without this, a label could read markup in them as formatting.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

}  // namespace

// Returns the first issue found, in a fixed order: empty content, the general payload check, the
// syntax for this action, and last the target. Nothing is reported for the target until the
// content passes.
std::optional<RuleFormIssue> ruleFormIssue(RuleAction action, const QString& content, const QString& target,
                                           const AppLocalizations& l10n) {
  if (content.isEmpty()) return RuleFormIssue{RuleField::content, l10n.emptyTip(l10n.content())};
  // A throwaway rule, since the payload check takes a whole Rule; its id of -1 is never stored.
  Rule probe;
  probe.id = -1;
  probe.ruleAction = action;
  probe.content = content;
  probe.ruleTarget = target;
  if (const auto issue = rulePayloadIssueText(probe, l10n)) return RuleFormIssue{RuleField::content, *issue};
  // An address range the core cannot read, or a pattern that does not compile, would only fail
  // once the profile is set up.
  switch (action) {
    case RuleAction::IP_CIDR:
    case RuleAction::IP_CIDR6:
    case RuleAction::SRC_IP_CIDR:
      // Only the checked copy is trimmed, so spaces around the range are no error here.
      if (const auto message = validateCidr(content.trimmed(), l10n)) return RuleFormIssue{RuleField::content, *message};
      break;
    case RuleAction::DOMAIN_REGEX:
    case RuleAction::PROCESS_NAME_REGEX:
    case RuleAction::PROCESS_PATH_REGEX:
      // Compiled just to see whether it is valid; the engine's own error text goes into the
      // message.
      if (const QRegularExpression pattern(content.trimmed()); !pattern.isValid())
        return RuleFormIssue{RuleField::content, l10n.customIssueInvalidFilter(l10n.content(), pattern.errorString())};
      break;
    default:
      break;
  }
  if (target.isEmpty()) return RuleFormIssue{RuleField::target, l10n.splitStrategyNotEmpty()};
  return std::nullopt;
}

QStringList ruleFormTargets(const QString& current) {
  QStringList out = ruleTargetNames();
  out.push_back(kMatch);
  // An unknown current target goes first, so that it can still be chosen. An empty one adds
  // nothing, which pickTarget() uses to get the built-in names alone.
  if (!current.isEmpty() && !out.contains(current)) out.prepend(current);
  return out;
}

Rule ruleFormResult(const std::optional<Rule>& edited, RuleAction action, const QString& content, const QString& target,
                    bool noResolve, bool src) {
  Rule base;
  if (edited) {
    // Starting from a copy keeps the id, and whatever else the form does not show, unchanged. A
    // new rule gets a fresh id instead.
    base = *edited;
  } else {
    base.id = snowflake().id();
    base.ruleAction = RuleAction::DOMAIN;
  }
  base.ruleAction = action;
  base.content = content;
  base.ruleTarget = target;
  base.noResolve = noResolve;
  base.src = src;
  return base;
}

QString ruleTargetLabel(const QString& target, bool allowMatch) {
  // The name is matched in any letter case, but only the label changes: the stored target stays as
  // it was.
  if (allowMatch && target.compare(kMatch, Qt::CaseInsensitive) == 0) return AppLocalizations().matchTarget();
  return target;
}

RuleForm::RuleForm(state::Container& container, std::optional<Rule> rule, std::function<void(const Rule&)> onSaved,
                   QWidget* parent)
    : QWidget(parent), container_(container), rule_(std::move(rule)), onSaved_(std::move(onSaved)) {
  setObjectName(QStringLiteral("ruleForm"));
  const AppLocalizations t;
  // Both lists need at least one entry, since front() on an empty one is undefined.
  action_ = rule_ ? rule_->ruleAction : addedRuleActions().front();
  target_ = rule_ ? rule_->ruleTarget.value_or(QString()) : ruleTargetNames().front();
  content_ = rule_ ? rule_->content.value_or(QString()) : QString();
  noResolve_ = rule_ && rule_->noResolve;
  src_ = rule_ && rule_->src;

  // The callbacks hold a guarded pointer, which turns null when the form is destroyed, so a late
  // call does nothing.
  QPointer<RuleForm> self = this;
  auto* field = formRowTextField(FormFieldConfig{.text = content_,
                                                 .hint = t.inputRuleContent(),
                                                 .maxLength = 1024,
                                                 .autofocus = false,
                                                 .autocorrect = false,
                                                 .enableSuggestions = true,
                                                 .onChanged =
                                                     [self](const QString& text) {
                                                       if (!self) return;
                                                       self->content_ = text;
                                                       if (self->submitted_) self->refresh();
                                                     },
                                                 .onSubmitted =
                                                     [self](const QString&) {
                                                       if (self) self->submit();
                                                     }});
  field->setObjectName(QStringLiteral("ruleContentField"));
  contentRow_ = new FormRow(FormRowConfig{.title = t.content(), .trailing = field});
  typeSlot_ = new Slot(typeRow_ = buildTypeRow());
  targetSlot_ = new Slot(targetRow_ = buildTargetRow());
  QWidget* basic = orvia::generateSection({typeSlot_, contentRow_, targetSlot_}, t.basicInfo());
  // Set by hand on the slots, because the section does not reach the rows inside them. Type is the
  // top row of the group and target the bottom one.
  static_cast<Slot*>(typeSlot_)->setPosition(orvia::ItemPosition::start);
  static_cast<Slot*>(targetSlot_)->setPosition(orvia::ItemPosition::end);
  paramsSlot_ = new Slot(params_ = buildParams());
  page_ = new FormPage(FormPageConfig{.title = rule_ ? t.editRule() : t.addRule(),
                                      .onSave =
                                          [self] {
                                            if (self) self->submit();
                                          },
                                      .children = {basic, paramsSlot_}},
                       this);
}

QWidget* RuleForm::buildTypeRow() {
  QPointer<RuleForm> self = this;
  std::vector<RuleAction> actions = addedRuleActions();
  return ListItem::options<RuleAction>(
      ListItemParts{.id = QStringLiteral("rule/type"), .title = AppLocalizations().proxyType()}, actions, action_,
      [](const RuleAction& a) { return ruleActionKeywordQ(a); },
      [self](const RuleAction& a) {
        if (self) self->setRuleAction(a);
      });
}

QWidget* RuleForm::buildTargetRow() {
  QPointer<RuleForm> self = this;
  // The error mark is worked out while building, so a row that replaces another starts with the
  // right one.
  const auto current = issue();
  auto* label = valueLabel(ruleTargetLabel(target_, true));
  label->setObjectName(QStringLiteral("ruleTargetValue"));
  auto* row = new FormRow(FormRowConfig{.title = AppLocalizations().splitStrategy(),
                                        .trailing = label,
                                        .invalid = current && current->field == RuleField::target,
                                        .onTap = [self] {
                                          if (self) self->pickTarget();
                                        }});
  row->setObjectName(QStringLiteral("ruleTargetRow"));
  // A pick builds the row anew: the keyboard comes back to it by this id.
  orvia::setFocusId(row, QStringLiteral("rule/target"));
  return row;
}

QWidget* RuleForm::buildParams() {
  // A null result empties the slot, so the whole section disappears for actions without
  // parameters.
  if (!hasParams(action_)) return nullptr;
  const AppLocalizations t;
  QPointer<RuleForm> self = this;
  auto makeSwitchRow = [&](const QString& title, bool value, std::function<void(bool)> set) {
    auto* control = new orvia::Switch(orvia::SwitchConfig{.value = value});
    QPointer<orvia::Switch> guard = control;
    // Shared by the switch and by a tap on its row. It stores the value in the form first and then
    // writes it into the switch, which a tap on the row would otherwise leave unchanged.
    auto apply = [guard, set](bool v) {
      set(v);
      if (!guard) return;
      auto c = guard->config();
      c.value = v;
      guard->setConfig(c);
    };
    auto c = control->config();
    // Set after construction, because apply needs the pointer to the finished switch.
    c.onChanged = apply;
    control->setConfig(c);
    return new FormRow(FormRowConfig{.title = title, .trailing = control, .onTap = [guard, apply] {
                                       if (guard) apply(!guard->config().value);
                                     }});
  };
  auto* noResolve = makeSwitchRow(t.noResolveHostname(), noResolve_, [self](bool v) {
    if (self) self->noResolve_ = v;
  });
  noResolve->setObjectName(QStringLiteral("ruleNoResolveRow"));
  auto* src = makeSwitchRow(t.matchSourceIp(), src_, [self](bool v) {
    if (self) self->src_ = v;
  });
  src->setObjectName(QStringLiteral("ruleSrcRow"));
  return orvia::generateSection({noResolve, src}, t.additionalParameters());
}

std::optional<RuleFormIssue> RuleForm::issue() const {
  // Keeps a form that was not yet submitted free of errors, however incomplete it is.
  if (!submitted_) return std::nullopt;
  return ruleFormIssue(action_, content_, target_, AppLocalizations());
}

void RuleForm::refresh() {
  const auto current = issue();
  page_->setErrorMessage(current ? std::optional<QString>(current->message) : std::nullopt);
  contentRow_->setInvalid(current && current->field == RuleField::content);
  // The row is held as a plain widget, hence the cast. The type row needs no mark, as issues name
  // only content or target.
  if (auto* row = dynamic_cast<FormRow*>(targetRow_)) row->setInvalid(current && current->field == RuleField::target);
}

void RuleForm::setRuleAction(RuleAction action) {
  if (action == action_) return;
  action_ = action;
  static_cast<Slot*>(typeSlot_)->set(typeRow_ = buildTypeRow());
  // Both flags live in the form, not in the switches, so they survive a change to an action
  // without parameters and back.
  static_cast<Slot*>(paramsSlot_)->set(params_ = buildParams());
  // The same content can pass for one action and fail for another: "example.com" suits DOMAIN but
  // is no range for IP_CIDR.
  if (submitted_) refresh();
}

void RuleForm::setTarget(const QString& target) {
  target_ = target;
  // target_ is already set at this point, and the new row reads both its label and its mark from
  // it.
  static_cast<Slot*>(targetSlot_)->set(targetRow_ = buildTargetRow());
  if (submitted_) refresh();
}

void RuleForm::setContent(const QString& text) {
  if (auto* field = dynamic_cast<orvia::TextField*>(contentRow_->trailingControl())) field->setText(text);
  // Set here too, so the form's value does not depend on the field reporting the change.
  content_ = text;
  if (submitted_) refresh();
}

void RuleForm::pickTarget() {
  QPointer<RuleForm> self = this;
  std::vector<QString> builtIn;
  for (const auto& name : ruleFormTargets(QString())) builtIn.push_back(name);
  std::vector<QString> groups;
  for (const auto& group : container_.read(state::groupsProvider)) {
    // A group that shares a built-in name is skipped, so the name is not offered twice.
    if (!builtIn.empty() && std::find(builtIn.begin(), builtIn.end(), group.name) == builtIn.end()) groups.push_back(group.name);
  }
  // A target that is neither built in nor a known group stays offered, first.
  if (!target_.isEmpty() && std::find(builtIn.begin(), builtIn.end(), target_) == builtIn.end() &&
      std::find(groups.begin(), groups.end(), target_) == groups.end()) {
    // It joins the group section, which therefore shows even when no group is known.
    groups.insert(groups.begin(), target_);
  }
  const AppLocalizations t;
  std::vector<SelectionSection> sections{SelectionSection{.items = builtIn}};
  if (!groups.empty()) sections.push_back(SelectionSection{.title = t.proxyGroup(), .items = groups});
  // onSelected is made before the sheet exists, so both share this holder and the builder below
  // fills it in. The inner pointer turns null once the sheet is gone.
  auto page = std::make_shared<QPointer<QWidget>>();
  SelectionSheetConfig config{.title = t.splitStrategy(),
                              .sections = std::move(sections),
                              .labelOf = [](const QString& v) { return ruleTargetLabel(v, true); },
                              .selected = [self]() -> std::optional<QString> {
                                if (!self) return std::nullopt;
                                return self->target_;
                              },
                              .onSelected = [self, page](const QString& value) {
                                if (!self) return;
                                // Before the pop: the new target row has to be in place when the
                                // closing sheet gives the keyboard back.
                                self->setTarget(value);
                                if (*page) orvia::safeNestedPop(*page);
                              }};
  (void)orvia::showInSheet(
      [config, page](QWidget* parent) -> QWidget* {
        auto* sheet = new SelectionSheet(config, parent);
        *page = sheet;
        return sheet;
      },
      this);
}

void RuleForm::submit() {
  // Asks ruleFormIssue() directly, because issue() reports nothing until submitted_ is set. For
  // the same reason the flag is set before refresh().
  if (ruleFormIssue(action_, content_, target_, AppLocalizations())) {
    submitted_ = true;
    refresh();
    return;
  }
  const Rule result = ruleFormResult(rule_, action_, content_, target_, noResolve_, src_);
  // Before closing: showRuleForm() reads the saved rule once the sheet is done, so it must be
  // stored by then.
  if (onSaved_) onSaved_(result);
  if (auto* nav = orvia::Navigator::of(this)) (void)nav->maybePop();
}

QSize RuleForm::sizeHint() const { return QSize(440, 600); }

// The page is a plain child without a layout, so it is fitted to the form by hand.
void RuleForm::resizeEvent(QResizeEvent*) { page_->setGeometry(rect()); }

// Gives the saved rule, or nothing when the sheet closes without a save. The container is held by
// address across the wait, so it must outlive the sheet.
QCoro::Task<std::optional<Rule>> showRuleForm(state::Container& container, QWidget* context, std::optional<Rule> rule) {
  // Shared, so the form's save callback can write to it for as long as the form exists.
  auto result = std::make_shared<std::optional<Rule>>();
  state::Container* c = &container;
  co_await orvia::showFormSheet(
      [c, rule, result](QWidget* parent) -> QWidget* {
        return new RuleForm(*c, rule, [result](const Rule& saved) { *result = saved; }, parent);
      },
      context);
  co_return *result;
}

}  // namespace veldra
