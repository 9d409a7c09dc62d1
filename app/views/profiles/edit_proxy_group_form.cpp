// The proxy group editor's form: its pickers and fields, the general rows and the optional
// settings.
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
#include "components/tooltip_text.h"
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
#include "orvia_ui/theme/spacing.h"
#include "orvia_ui/widgets/glyph_icon.h"
#include "pages/quick_edit.h"
#include "state/collections/proxy_groups.h"
#include "state/collections/resources.h"
#include "state/providers/custom_profile_providers.h"
#include "state/providers/runtime_providers.h"
#include "views/profiles/group_icon_picker.h"
#include "views/profiles/group_members_view.h"

namespace veldra {

// A picker page on the sheet's navigator; a pick closes it.
void pushFormPicker(QWidget* context, SelectionSheetConfig config) {
  // The callback below is written before the sheet exists, so it gets a shared slot that the
  // builder fills later. The QPointer inside turns null if the sheet is destroyed first.
  auto page = std::make_shared<QPointer<QWidget>>();
  // Copied out before `config.onSelected` is replaced; the wrapper would otherwise end up calling
  // itself.
  auto pick = config.onSelected;
  const bool keepOpen = config.removePicked;
  config.onSelected = [pick, page, keepOpen](const QString& value) {
    // The caller's handler runs first, while the page is still open, and the page is popped after
    // it. The handler may itself have closed the sheet, so the slot is tested again before the
    // pop.
    if (pick) pick(value);
    if (!keepOpen && *page) orvia::safeNestedPop(*page);
  };
  (void)orvia::showInSheet(
      [config, page](QWidget* parent) -> QWidget* {
        // `config` is captured by value after `onSelected` was wrapped, so the sheet gets the
        // version that closes the page.
        auto* sheet = new SelectionSheet(config, parent);
        *page = sheet;
        return sheet;
      },
      context);
}

// The end of a picker row: issue button, value, chevron.
orvia::TextField* formTextField(FormFieldConfig config, std::vector<orvia::TextInputFormatter> formatters) {
  // The row supplies the frame, so the field drops its border in each state set below, including
  // the error ones; an invalid value is marked on the `FormRow` instead.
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
  // The starting text is set after construction, and an empty one is skipped, which leaves the
  // hint showing.
  if (!config.text.isEmpty()) out->setText(config.text);
  return out;
}

// The issue button is there only when there are issues, so a row without any gives its width to
// the value.
QWidget* formPickerTrailing(const QString& value, const QList<CustomIssue>& issues) {
  auto* box = new QWidget;
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  if (!issues.isEmpty()) layout->addWidget(customIssueButton(issues));
  // One line, cut with an ellipsis when the row leaves it too little room.
  auto* label = new TooltipText(value, 1);
  new ThemeTextStyler(label, orvia::AppTextStyle::body, false, [](const orvia::ColorScheme& s) { return s.onSurfaceVariant; });
  label->setObjectName(QStringLiteral("pickerValue"));
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // The stretch of 1 goes to the label alone: it takes the free width and is the part that
  // shrinks, while the issue button and the chevron keep their size.
  layout->addWidget(label, 1);
  layout->addWidget(new orvia::GlyphIcon(AppGlyphs::chevronRight()));
  return box;
}

// Makes new rows on each call and points `nameRow_` at the latest name row, so a pointer taken
// from `nameRow()` earlier must not be kept across a rebuild.
QWidget* EditProxyGroupView::buildGeneral(const ProxyGroup& g, bool nameInvalid) {
  const AppLocalizations t;
  QPointer<EditProxyGroupView> self = this;
  auto* nameField = formTextField(FormFieldConfig{.text = g.name,
                                                     .hint = t.inputProxyGroupName(),
                                                     .onChanged =
                                                         [self](const QString& text) {
                                                           if (!self) return;
                                                           self->update([&](ProxyGroup v) {
                                                             // Each keystroke goes into the edited group, so a
                                                             // save started at any moment sees the text as typed.
                                                             // The profile's stored group is not touched.
                                                             v.name = text;
                                                             return v;
                                                           });
                                                         },
                                                     .onSubmitted = [self](const QString&) {
                                                       // The task can be dropped because a QCoro coroutine
                                                       // runs on without its handle; `handleSave` closes
                                                       // the sheet itself when the group was stored.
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
    // An absent icon and an empty text look the same here: both show the "optional" text instead
    // of a picture.
    const QString icon = g.icon.value_or(QString());
    if (icon.isEmpty()) {
      auto* text = new ThemedText(t.optional(), orvia::AppTextStyle::body, false, [](const orvia::ColorScheme& s) { return s.onSurfaceVariant; });
      text->setWordWrap(false);
      layout->addWidget(text);
    } else {
      auto* picture = new CommonTargetIcon(icon, std::nullopt);
      picture->setObjectName(QStringLiteral("groupIconPicture"));
      // A fixed size keeps the row's height independent of the picture's own dimensions.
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

// Splits the options that apply to the group into rows on view and options still to add. Going
// through `groupOptions()` keeps the rows in display order, whatever order they were added in.
QWidget* EditProxyGroupView::buildOptions(const ProxyGroup& g, const QList<CustomIssue>& fallbackIssues) {
  const AppLocalizations t;
  QPointer<EditProxyGroupView> self = this;
  std::vector<QWidget*> rows;
  std::vector<GroupOption> addable;
  for (GroupOption o : groupOptions()) {
    // Comes before the look at `shown_`, so an option that does not fit the type is neither shown
    // nor offered. It stays in `shown_`, and its row returns with its value when the type is
    // switched back.
    if (!groupOptionApplies(o, g.type, g.strategy)) continue;
    if (shown_.count(o)) rows.push_back(buildOption(o, g, fallbackIssues));
    else addable.push_back(o);
  }
  // With nothing left to add, the row is left out, so the picker is never opened on an empty list
  // from here.
  if (!addable.empty()) {
    // The button and the row itself do the same thing. Each callback holds its own copy of
    // `addable`, as the local list ends with this method.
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

// The helpers below capture by reference because they are called only before this method returns.
// The callbacks they hand to widgets live longer and so copy what they use: `write`, `set` and the
// guarded `self`.
QWidget* EditProxyGroupView::buildOption(GroupOption option, const ProxyGroup& g, const QList<CustomIssue>& fallbackIssues) {
  const AppLocalizations t;
  QPointer<EditProxyGroupView> self = this;
  auto* remove = new EntryButton([self, option] { if (self) self->handleRemoveOption(option); }, false);
  const QString title = groupOptionLabel(option, t);
  // The enum's position is part of the object names: `interval` is the third entry, so its control
  // is "option:2", its issue button "optionIssue:2" and its row "optionRow:2". Reordering
  // `GroupOption` changes these names.
  const QString name = QStringLiteral("option:") + QString::number(int(option));
  auto write = [self](std::function<void(ProxyGroup&)> change) {
    if (!self) return;
    // Adapts a setter that changes a group in place to `update`, which wants a function returning
    // the new group. `change` is borrowed by reference, so the inner function must not be kept
    // beyond this call.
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
    // Tapping the row acts like the switch. `on` is the value the row was built with, so the tap
    // writes its opposite: a row built as on writes off.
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
    layout->setSpacing(orvia::space::xs);
    InfoMessageButton* tip = nullptr;
    // Judges the starting value, so an interval that cannot be saved, for example one that came in
    // through a quick edit, is marked before anything is typed.
    const QString said = message ? message(value) : QString();
    if (message) {
      // The button's text is fixed at creation, when the current value may well be fine and its
      // message empty. Asking about 0 gets the text in any case: an interval must be at least 1,
      // so 0 is refused. A rule that accepts 0 would leave the button without a text.
      tip = new InfoMessageButton(message(0));
      tip->setObjectName(QStringLiteral("optionIssue:") + QString::number(int(option)));
      tip->setVisible(!said.isEmpty());
      layout->addWidget(tip);
    }
    // The field's callback has to reach the row, which is created only after the field. The shared
    // slot is filled below, and its QPointer guards against a row that has been destroyed.
    auto row = std::make_shared<QPointer<FormRow>>();
    QPointer<InfoMessageButton> shownTip = tip;
    auto* field = formTextField(FormFieldConfig{.text = value ? QString::number(*value) : QString(),
                                                   .hint = t.optional(),
                                                   .inputHints = Qt::ImhDigitsOnly,
                                                   .onChanged = [write, set, message, row, shownTip](const QString& text) {
                                                     // Emptied text gives no number, and the field
                                                     // becomes absent. Typing "0" as the interval writes
                                                     // 0 to the edited group, shows the button and marks
                                                     // the row; typing "30" instead writes 30 and clears
                                                     // both. A refused number is thus held in the editor,
                                                     // and `saveProxyGroup` is what keeps it from being
                                                     // stored.
                                                     const auto n = wholeNumberOf(text);
                                                     write([&](ProxyGroup& g2) { set(g2, n); });
                                                     // Fields without a rule stop here; they have neither
                                                     // an issue button nor an invalid state to update.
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
    // `invalid` uses the same starting message as the button, so the two agree from the first
    // moment.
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
                                                     // Emptied text makes the field absent instead of
                                                     // storing an empty string. The row stays on view all
                                                     // the same, because `shown_` is not touched by
                                                     // typing.
                                                     write([&](ProxyGroup& g2) { set(g2, text.isEmpty() ? std::nullopt : std::optional<QString>(text)); });
                                                   }}, TextInputLimits::limit(limit));
    field->setObjectName(name);
    return new FormRow(FormRowConfig{.title = title, .trailing = field, .leading = remove});
  };
  // The row is marked invalid exactly when it carries issues, so the mark and the issue button
  // appear together.
  auto pickerRow = [&](const QString& value, const QList<CustomIssue>& issues, std::function<void()> open) {
    return new FormRow(FormRowConfig{.title = title, .trailing = formPickerTrailing(value, issues), .leading = remove,
                                     .invalid = !issues.isEmpty(), .onTap = std::move(open)});
  };
  // Each enumerator has a case and there is no default. A new `GroupOption` needs one as well:
  // otherwise `row` stays null and the `setObjectName` call after the switch dereferences it.
  FormRow* row = nullptr;
  switch (option) {
    case GroupOption::lazy:
      // An absent `lazy` is shown as on, unlike the two switches below, which show an absent field
      // as off. Building the row writes nothing; the field changes only when the user does
      // something.
      row = switchRow(g.lazy.value_or(true), [](ProxyGroup& v, bool on) { v.lazy = on; });
      break;
    case GroupOption::hidden:
      row = switchRow(g.hidden.value_or(false), [](ProxyGroup& v, bool on) { v.hidden = on; });
      break;
    case GroupOption::disableUDP:
      row = switchRow(g.disableUDP.value_or(false), [](ProxyGroup& v, bool on) { v.disableUDP = on; });
      break;
    case GroupOption::hashKey:
      // The switch is on for exactly this one text; an absent field or any other text shows as
      // off. Switching off stores an empty text, which still counts as set, so the row outlasts a
      // recomputed `shown_`; only the remove button makes the field absent.
      row = switchRow(g.hashKey == QStringLiteral("in-user"),
                      [](ProxyGroup& v, bool on) { v.hashKey = on ? QStringLiteral("in-user") : QString(); });
      break;
    case GroupOption::interval:
      // The only number with a rule of its own, the same `intervalMessage` that `saveProxyGroup`
      // uses, so the mark in the form and the refusal to save cannot disagree.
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
      // The length limit and the keyboard hint only shape the typing; the address itself is not
      // checked in this form.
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
      // Absent and empty both show the default text. The field is dereferenced only when it holds
      // a non-empty name, so it is certain to be set there.
      row = pickerRow(g.defaultSelected.value_or(QString()).isEmpty() ? t.defaultText() : *g.defaultSelected, {}, [self] {
        if (self) self->showDefaultSelectedOptions();
      });
      break;
    case GroupOption::emptyFallback:
      // The only picker row given issues; they come from the caller of `buildOptions`, already
      // narrowed to those about the fallback.
      row = pickerRow(emptyFallbackOf(g), fallbackIssues, [self] {
        if (self) self->showEmptyFallbackOptions();
      });
      break;
  }
  row->setObjectName(QStringLiteral("optionRow:") + QString::number(int(option)));
  return row;
}

}  // namespace veldra
