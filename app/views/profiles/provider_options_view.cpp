/*
 * Builds the settings page for one proxy provider and edits a draft of its options that lives in a
 * scoped container, not in the profile. Opening the editor seeds the draft from the stored
 * overrides. Row callbacks write through `update`, the provider's listener calls `rebuild`, and
 * `rebuild` decides whether the rows have to be made again. The draft holds the values while
 * `shown_` holds which rows are visible, and the two may differ while the page is open. Saving
 * runs the `onSave` callback, which folds the draft into the profile, and then pops the sheet.
 */
#include "views/profiles/provider_options_view.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include "components/custom_issue_views.h"
#include "components/form_kit.h"
#include "components/nested_form_sheet.h"
#include "components/page_activity.h"
#include "components/page_scaffold.h"
#include "components/themed_text.h"
#include "l10n/app_localizations.h"
#include "manager/text_input_limits.h"
#include "orvia_ui/controls/switch.h"
#include "orvia_ui/lists/animated_entries.h"
#include "orvia_ui/lists/list_sections.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/sheets/paged_sheet.h"
#include "orvia_ui/textinput/text_field.h"
#include "orvia_ui/theme/spacing.h"
#include "state/collections/profiles.h"
#include "state/providers/core_params.h"
#include "state/providers/custom_profile_providers.h"
#include "views/profiles/edit_proxy_group.h"
#include "views/profiles/group_members_view.h"

namespace veldra {

// ---- Rules ----

const std::vector<ProviderOption>& providerOptions() {
  // This order is the order of the rows on the page and of the entries in the add picker. An
  // option left out of the list would get no row, could not be added, and would not be reported by
  // `shownProviderOptions`.
  static const std::vector<ProviderOption> all{ProviderOption::url,           ProviderOption::interval,
                                               ProviderOption::timeout,       ProviderOption::lazy,
                                               ProviderOption::expectedStatus, ProviderOption::additionalPrefix,
                                               ProviderOption::additionalSuffix, ProviderOption::udp,
                                               ProviderOption::skipCertVerify, ProviderOption::ipVersion};
  return all;
}

// The add picker hands back the label text alone, and `handleAddOption` maps it to the option
// again. Labels therefore have to differ from each other in each language, or one option would
// hide another in that map.
QString providerOptionLabel(ProviderOption option, const AppLocalizations& t) {
  switch (option) {
    case ProviderOption::url: return t.testUrl();
    case ProviderOption::interval: return t.testInterval();
    case ProviderOption::timeout: return t.timeout();
    case ProviderOption::lazy: return t.testWhenUsed();
    case ProviderOption::expectedStatus: return t.expectedStatus();
    case ProviderOption::additionalPrefix: return t.additionalPrefix();
    case ProviderOption::additionalSuffix: return t.additionalSuffix();
    case ProviderOption::udp: return QStringLiteral("UDP");
    case ProviderOption::skipCertVerify: return t.skipCertVerify();
    case ProviderOption::ipVersion: return t.ipVersion();
  }
  return QString();
}

// The default branch takes the five health-check options: url, interval, timeout, lazy and
// expectedStatus. A new option from another group needs its own case, or it is listed under health
// check.
QString providerOptionSection(ProviderOption option, const AppLocalizations& t) {
  switch (option) {
    case ProviderOption::additionalPrefix:
    case ProviderOption::additionalSuffix:
      return t.name();
    case ProviderOption::udp:
    case ProviderOption::skipCertVerify:
    case ProviderOption::ipVersion:
      return t.connection();
    default:
      return t.healthCheck();
  }
}

// Gives a freshly added option its starting value and leaves the other fields alone. Each case
// stores a value instead of leaving the field unset, because an unset field would not count as
// shown when the editor is opened again. Interval is in seconds and timeout in milliseconds, as
// the units beside their fields say, so 300 is five minutes and 5000 is five seconds.
ProxyProviderOptions resetProviderOption(ProviderOption option, ProxyProviderOptions o) {
  switch (option) {
    case ProviderOption::url: o.healthCheck.url = defaultHealthCheckUrl(); break;
    case ProviderOption::interval: o.healthCheck.interval = 300; break;
    case ProviderOption::timeout: o.healthCheck.timeout = 5000; break;
    case ProviderOption::lazy: o.healthCheck.lazy = true; break;
    case ProviderOption::expectedStatus: o.healthCheck.expectedStatus = QString(); break;
    case ProviderOption::additionalPrefix: o.proxyOverride.additionalPrefix = QString(); break;
    case ProviderOption::additionalSuffix: o.proxyOverride.additionalSuffix = QString(); break;
    case ProviderOption::udp: o.proxyOverride.udp = true; break;
    case ProviderOption::skipCertVerify: o.proxyOverride.skipCertVerify = true; break;
    case ProviderOption::ipVersion: o.proxyOverride.ipVersion = IpVersion::dual; break;
  }
  return o;
}

// Unsets one field and touches nothing else. `shownProviderOptions` relies on that: it uses this
// function as its test for whether an option is set, so each case has to clear exactly the field
// that `resetProviderOption` fills.
ProxyProviderOptions clearProviderOption(ProviderOption option, ProxyProviderOptions o) {
  switch (option) {
    case ProviderOption::url: o.healthCheck.url.reset(); break;
    case ProviderOption::interval: o.healthCheck.interval.reset(); break;
    case ProviderOption::timeout: o.healthCheck.timeout.reset(); break;
    case ProviderOption::lazy: o.healthCheck.lazy.reset(); break;
    case ProviderOption::expectedStatus: o.healthCheck.expectedStatus.reset(); break;
    case ProviderOption::additionalPrefix: o.proxyOverride.additionalPrefix.reset(); break;
    case ProviderOption::additionalSuffix: o.proxyOverride.additionalSuffix.reset(); break;
    case ProviderOption::udp: o.proxyOverride.udp.reset(); break;
    case ProviderOption::skipCertVerify: o.proxyOverride.skipCertVerify.reset(); break;
    case ProviderOption::ipVersion: o.proxyOverride.ipVersion.reset(); break;
  }
  return o;
}

std::set<ProviderOption> shownProviderOptions(const ProxyProviderOptions& o) {
  std::set<ProviderOption> out;
  // An option is set if clearing it changes the value. With only `interval` = 300 stored, clearing
  // interval gives a different value, so it is listed, while clearing timeout gives an equal one,
  // so it is not. No second list of field checks has to be kept in step.
  for (ProviderOption option : providerOptions())
    if (!(clearProviderOption(option, o) == o)) out.insert(option);
  return out;
}

// Copies the other entries into a new map and then appends this one, so a name cannot occur twice.
// With entries a, b, c, saving a gives b, c, a; saving a with default options gives b, c. The
// comparison covers the whole value, so a provider with just a filter set is still kept.
Profile withProviderOptions(Profile profile, const QString& name, const ProxyProviderOptions& options) {
  OrderedMap<ProxyProviderOptions> next;
  for (const auto& [key, value] : profile.overrides.proxyProviders)
    if (key != name) next.insert(key, value);
  if (!(options == ProxyProviderOptions{})) next.insert(name, options);
  profile.overrides.proxyProviders = std::move(next);
  return profile;
}

// ---- The page ----

ProxyProviderOptionsView::ProxyProviderOptionsView(state::Container& scope, qint64 profileId, QString name, std::function<void()> onSave,
                                                   QWidget* parent)
    : QWidget(parent), scope_(scope), profileId_(profileId), name_(std::move(name)), onSave_(std::move(onSave)) {
  setObjectName(QStringLiteral("providerOptionsView"));
  ProfileIdProvider::provide(this, profileId_);
  // Derived from the values once, here. Afterwards the add and remove handlers keep the set, so a
  // text row that the user empties stays on the page although its value is now unset. It is gone
  // the next time the editor opens.
  shown_ = shownProviderOptions(options());
  // The callbacks below can be called after the page is destroyed. The `QPointer` turns null then,
  // and each of them checks it first.
  QPointer<ProxyProviderOptionsView> self = this;
  // The sheet's own save request and the confirm button in the page's title bar both end in
  // `handleSave`, so the two ways of saving cannot drift apart.
  NestedFormSheet::bindSave(this, [self]() -> QCoro::Task<void> {
    if (self) co_await self->handleSave();
  });
  scaffold_ = new Scaffold(ScaffoldConfig{}, this);
  // Changes to the draft arrive here, including those made by this page's own fields. `rebuild`
  // filters out the ones that need no new rows.
  lifetime_ += scope_.listen(state::proxyProviderOptionsProvider, [self](const auto&, const auto&) {
    if (self) self->rebuild();
  }, false);
  // Forced, so that the first build does not depend on the comparison with an earlier shape.
  rebuild(true);
}

ProxyProviderOptionsView::~ProxyProviderOptionsView() { lifetime_.end(); }

void ProxyProviderOptionsView::resizeEvent(QResizeEvent*) { scaffold_->setGeometry(rect()); }

ProxyProviderOptions ProxyProviderOptionsView::options() const { return scope_.read(state::proxyProviderOptionsProvider); }

// `change` receives the current draft and returns the next one. It is captured by reference, so it
// is valid just for the duration of this call.
void ProxyProviderOptionsView::update(const std::function<ProxyProviderOptions(ProxyProviderOptions)>& change) {
  scope_.notifier(state::proxyProviderOptionsProvider).update([&](const ProxyProviderOptions& o) { return change(o); });
}

// Remakes the rows if their structure, or a value drawn by a switch or picker, has changed.
// `force` skips that check.
void ProxyProviderOptionsView::rebuild(bool force) {
  const ProxyProviderOptions o = options();
  // Typed texts and the filters do not rebuild the page; switches and pickers do.
  ProxyProviderOptions shape = o;
  // The shape is the draft without the values that the user types. Typing 3, 30, 300 as the
  // interval leaves it equal each time, so the field under the cursor is not replaced; flipping
  // `lazy` changes it.
  shape.healthCheck.url.reset();
  shape.healthCheck.interval.reset();
  shape.healthCheck.timeout.reset();
  shape.healthCheck.expectedStatus.reset();
  shape.proxyOverride.additionalPrefix.reset();
  shape.proxyOverride.additionalSuffix.reset();
  shape.filter.reset();
  shape.excludeFilter.reset();
  shape.memberLayout.reset();
  // `shown_` has to be compared too. Adding or removing the url option changes a field that was
  // just cleared from the shape, so the set of shown rows is the sole sign that the page must
  // change.
  if (!force && shape_ == shape && shapeShown_ == shown_) return;
  shape_ = shape;
  shapeShown_ = shown_;
  const AppLocalizations t;
  QPointer<ProxyProviderOptionsView> self = this;
  QString focused;
  // The rows are about to be replaced, so the focused field is remembered by its object name, not
  // by pointer. The focus may sit on an inner widget, hence the walk up to the enclosing named
  // `TextField`.
  if (QWidget* f = focusWidget())
    for (QWidget* w = f; w && w != this; w = w->parentWidget())
      if (dynamic_cast<orvia::TextField*>(w) && !w->objectName().isEmpty()) {
        focused = w->objectName();
        break;
      }
  std::vector<orvia::AnimatedEntries::Entry> rows;
  std::vector<ProviderOption> addable;
  // Splits the options into rows to show and options still to offer. The key comes from the enum
  // value, for example "option:1" for interval, so a row keeps its identity when others come or go
  // around it.
  for (ProviderOption option : providerOptions()) {
    if (shown_.count(option)) rows.push_back({QStringLiteral("option:") + QString::number(int(option)), buildOption(option, o)});
    else addable.push_back(option);
  }
  // With all the options shown there is nothing left to offer, and the add row is dropped. The
  // callbacks copy `addable`; the copy stays right because a change to `shown_` builds this row
  // again.
  if (!addable.empty()) {
    auto* add = new FormRow(FormRowConfig{.title = t.addSettingEntry(),
                                          .leading = new EntryButton([self, addable] { if (self) self->handleAddOption(addable); }, true),
                                          .onTap = [self, addable] {
                                            if (self) self->handleAddOption(addable);
                                          },
                                          .titleInk = [](const orvia::ColorScheme& s) { return s.primary; }});
    add->setObjectName(QStringLiteral("addSettingRow"));
    rows.push_back({QStringLiteral("add"), add});
  }
  if (!body_) {
    // One page for the sheet's life: the section's rows change in place, those that enter or
    // leave (matched by their key) animated, and the page keeps its scroll offset.
    auto* col = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.bottom = 20, .sides = 16});
    col->add(new ProxyProviderFiltersSliver(scope_, profileId_));
    section_ = new orvia::AnimatedSection(t.options(), std::nullopt);
    section_->setObjectName(QStringLiteral("providerOptionsSection"));
    col->add(section_);
    scaffold_->setConfig(ScaffoldConfig{.body = col, .title = name_, .confirmAction = customSaveAction([self] {
                                          if (self) (void)self->handleSave();
                                        })});
    body_ = col;
  }
  // Has to come before the focus is restored, since the search below looks for the newly built
  // field.
  section_->setEntries(std::move(rows));
  if (!focused.isEmpty())
    if (auto* field = body_->findChild<orvia::TextField*>(focused)) {
      // Puts the cursor behind the last character with nothing selected, so typing goes on where
      // it was: for "300" the selection is 3 to 3. If the option was removed, no field is found
      // and the focus is left alone.
      field->setFocus(Qt::OtherFocusReason);
      const int end = int(field->text().size());
      field->setActiveSelection(end, end);
    }
}

// Builds one row from the snapshot `o`. Later edits do not go through that snapshot: the callbacks
// change the draft as it is at that moment, so one row cannot overwrite what another has written
// since the build.
QWidget* ProxyProviderOptionsView::buildOption(ProviderOption option, const ProxyProviderOptions& o) {
  const AppLocalizations t;
  QPointer<ProxyProviderOptionsView> self = this;
  auto* remove = new EntryButton([self, option] { if (self) self->handleRemoveOption(option); }, false);
  const QString title = providerOptionLabel(option, t);
  // The input control gets this name and the row itself a different one. `rebuild` finds the field
  // to focus by it, so it has to be the same in each build.
  const QString name = QStringLiteral("providerOption:") + QString::number(int(option));
  // Turns a setter that edits in place into the value-in, value-out form that `update` takes.
  auto write = [self](std::function<void(ProxyProviderOptions&)> change) {
    if (!self) return;
    self->update([&](ProxyProviderOptions v) {
      change(v);
      return v;
    });
  };
  // A tap on the row flips `on`, the value at build time. That stays correct because a flipped
  // switch changes the shape and the row is built again: with `on` true a tap writes false, and
  // the new row holds false.
  auto switchRow = [&](bool on, std::function<void(ProxyProviderOptions&, bool)> set) {
    auto* sw = new orvia::Switch(orvia::SwitchConfig{.value = on, .onChanged = [write, set](bool v) {
                                                       write([&](ProxyProviderOptions& x) { set(x, v); });
                                                     }});
    sw->setObjectName(name);
    return new FormRow(FormRowConfig{.title = title, .trailing = sw, .leading = remove, .onTap = [write, set, on] {
                                       write([&](ProxyProviderOptions& x) { set(x, !on); });
                                     }});
  };
  auto numberRow = [&](std::optional<qint64> value, QString unit, std::function<void(ProxyProviderOptions&, std::optional<qint64>)> set) {
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(orvia::space::xs);
    auto* field = formTextField(FormFieldConfig{.text = value ? QString::number(*value) : QString(),
                                                   .hint = t.optional(),
                                                   .inputHints = Qt::ImhDigitsOnly,
                                                   .onChanged = [write, set](const QString& text) {
                                                     // The parsed result is stored as it is, so text that
                                                     // yields no number leaves the option unset instead
                                                     // of keeping the previous number.
                                                     const auto n = wholeNumberOf(text);
                                                     write([&](ProxyProviderOptions& x) { set(x, n); });
                                                   }}, TextInputLimits::digitsOnly(10));
    field->setObjectName(name);
    layout->addWidget(field, 1);
    auto* u = new ThemedText(unit, orvia::AppTextStyle::subheadline, false, [](const orvia::ColorScheme& s) { return s.onSurfaceVariant; });
    u->setWordWrap(false);
    layout->addWidget(u);
    return new FormRow(FormRowConfig{.title = title, .trailing = box, .leading = remove});
  };
  auto textRow = [&](std::optional<QString> value, int limit, std::function<void(ProxyProviderOptions&, std::optional<QString>)> set) {
    auto* field = formTextField(FormFieldConfig{.text = value.value_or(QString()),
                                                   .hint = t.optional(),
                                                   .autocorrect = false,
                                                   .onChanged = [write, set](const QString& text) {
                                                     // An emptied field is stored as unset, not as an
                                                     // empty text, so it does not count as a setting when
                                                     // the options are compared or saved.
                                                     write([&](ProxyProviderOptions& x) { set(x, text.isEmpty() ? std::nullopt : std::optional<QString>(text)); });
                                                   }}, TextInputLimits::limit(limit));
    field->setObjectName(name);
    return new FormRow(FormRowConfig{.title = title, .trailing = field, .leading = remove});
  };
  // Each option needs a case below, since `row` is used right after the switch.
  FormRow* row = nullptr;
  switch (option) {
    case ProviderOption::url:
      row = textRow(o.healthCheck.url, 2048, [](ProxyProviderOptions& x, std::optional<QString> s) { x.healthCheck.url = s; });
      break;
    case ProviderOption::expectedStatus:
      row = textRow(o.healthCheck.expectedStatus, 128, [](ProxyProviderOptions& x, std::optional<QString> s) { x.healthCheck.expectedStatus = s; });
      break;
    case ProviderOption::additionalPrefix:
      row = textRow(o.proxyOverride.additionalPrefix, 255, [](ProxyProviderOptions& x, std::optional<QString> s) { x.proxyOverride.additionalPrefix = s; });
      break;
    case ProviderOption::additionalSuffix:
      row = textRow(o.proxyOverride.additionalSuffix, 255, [](ProxyProviderOptions& x, std::optional<QString> s) { x.proxyOverride.additionalSuffix = s; });
      break;
    case ProviderOption::interval:
      row = numberRow(o.healthCheck.interval, QStringLiteral("s"), [](ProxyProviderOptions& x, std::optional<qint64> n) { x.healthCheck.interval = n; });
      break;
    case ProviderOption::timeout:
      row = numberRow(o.healthCheck.timeout, QStringLiteral("ms"), [](ProxyProviderOptions& x, std::optional<qint64> n) { x.healthCheck.timeout = n; });
      break;
    case ProviderOption::lazy:
      // The fallback for an unset switch, here and in the two cases below, matches the value that
      // `resetProviderOption` writes, so the row shows the same state either way.
      row = switchRow(o.healthCheck.lazy.value_or(true), [](ProxyProviderOptions& x, bool v) { x.healthCheck.lazy = v; });
      break;
    case ProviderOption::udp:
      row = switchRow(o.proxyOverride.udp.value_or(true), [](ProxyProviderOptions& x, bool v) { x.proxyOverride.udp = v; });
      break;
    case ProviderOption::skipCertVerify:
      row = switchRow(o.proxyOverride.skipCertVerify.value_or(true), [](ProxyProviderOptions& x, bool v) { x.proxyOverride.skipCertVerify = v; });
      break;
    case ProviderOption::ipVersion:
      row = new FormRow(FormRowConfig{.title = title,
                                      .trailing = formPickerTrailing(wireNameQ(o.proxyOverride.ipVersion.value_or(IpVersion::dual)), {}),
                                      .leading = remove,
                                      .onTap = [self] {
                                        // Picking another version changes the shape, and the
                                        // rebuild that follows renews the trailing text of this
                                        // row.
                                        if (self) self->showIpVersionOptions();
                                      }});
      break;
  }
  row->setObjectName(QStringLiteral("providerOptionRow:") + QString::number(int(option)));
  return row;
}

// Groups the options by section title for the picker. Sections appear in the order in which their
// first option comes: timeout, udp, ipVersion gives health check with timeout, then connection
// with udp and ipVersion. A section with nothing left to add is not created.
void ProxyProviderOptionsView::handleAddOption(std::vector<ProviderOption> addable) {
  const AppLocalizations t;
  QPointer<ProxyProviderOptionsView> self = this;
  QHash<QString, ProviderOption> byLabel;
  std::vector<SelectionSection> sections;
  for (ProviderOption o : addable) {
    const QString section = providerOptionSection(o, t);
    auto it = std::find_if(sections.begin(), sections.end(), [&](const SelectionSection& s) { return s.title == section; });
    if (it == sections.end()) {
      sections.push_back(SelectionSection{.title = section});
      // `push_back` may move the vector's storage, so the iterator is taken again.
      it = sections.end() - 1;
    }
    it->items.push_back(providerOptionLabel(o, t));
    byLabel.insert(providerOptionLabel(o, t), o);
  }
  pushFormPicker(this, SelectionSheetConfig{.title = t.addSettingEntry(),
                                            .sections = std::move(sections),
                                            .onSelected = [self, byLabel](const QString& v) {
                                              if (self && byLabel.contains(v)) self->handleAddedOption(byLabel.value(v));
                                            },
                                            .removePicked = true});
}

void ProxyProviderOptionsView::handleAddedOption(ProviderOption option) {
  // Adding a text or number option does not alter the shape, so the rebuild started by this write
  // stops early. The explicit `rebuild` after `shown_` has grown is what brings the row in.
  update([option](ProxyProviderOptions o) { return resetProviderOption(option, std::move(o)); });
  shown_.insert(option);
  rebuild();
}

void ProxyProviderOptionsView::handleRemoveOption(ProviderOption option) {
  // Clears the value as well as hiding the row. Were just the row removed, the old value would
  // still be saved and the row would be back on the next opening.
  update([option](ProxyProviderOptions o) { return clearProviderOption(option, std::move(o)); });
  shown_.erase(option);
  rebuild();
}

void ProxyProviderOptionsView::showIpVersionOptions() {
  QPointer<ProxyProviderOptionsView> self = this;
  // These are the choices in picker order. The picker works with their wire names, and the chosen
  // text is matched against the same list to get the enum value back.
  const std::vector<IpVersion> all{IpVersion::dual, IpVersion::ipv4, IpVersion::ipv6, IpVersion::ipv4Prefer, IpVersion::ipv6Prefer};
  std::vector<QString> names;
  for (IpVersion v : all) names.push_back(wireNameQ(v));
  pushFormPicker(this, SelectionSheetConfig{.title = AppLocalizations().ipVersion(),
                                            .sections = {SelectionSection{.items = names}},
                                            .selected = [self]() -> std::optional<QString> {
                                              // Read from the draft when the picker asks, not when
                                              // it is opened. An unset version is reported as
                                              // dual, the same as on the row.
                                              if (!self) return std::nullopt;
                                              return wireNameQ(self->options().proxyOverride.ipVersion.value_or(IpVersion::dual));
                                            },
                                            .onSelected = [self, all](const QString& v) {
                                              if (!self) return;
                                              for (IpVersion version : all) {
                                                if (wireNameQ(version) != v) continue;
                                                self->update([version](ProxyProviderOptions o) {
                                                  o.proxyOverride.ipVersion = version;
                                                  return o;
                                                });
                                              }
                                            }});
}

QCoro::Task<void> ProxyProviderOptionsView::handleSave() {
  // Stores before popping, as closing the sheet may end the life of this page. The body awaits
  // nothing, and a QCoro task starts running when it is called, so callers may drop the returned
  // task.
  if (onSave_) onSave_();
  orvia::safeNestedPop(this);
  co_return;
}

void openProviderOptionsEditor(QWidget* context, state::Container& container, qint64 profileId, const QString& name) {
  const auto profile = container.read(state::profileProvider(profileId));
  // Stays at the defaults if the profile is gone or has no entry for this provider; the editor
  // then opens with no option rows.
  ProxyProviderOptions start;
  if (profile)
    if (const ProxyProviderOptions* found = profile->overrides.proxyProviders.find(name)) start = *found;
  // The child container overrides just the options provider, so edits stay in this sheet while
  // profiles are still read from and written to the app's state. It is shared because the closures
  // given to the sheet need it after this function has returned.
  auto scope = std::make_shared<state::Container>(
      container, std::vector<state::Override>{state::proxyProviderOptionsProvider.overrideWithValue(start)});
  // Changed against what the profile stores now: a saved edit is not asked about again.
  std::function<bool()> changed = [scope, profileId, name] {
    // A missing entry counts as default options, the same as at the start. Adding interval and
    // removing it again therefore leaves nothing changed.
    ProxyProviderOptions stored;
    if (const auto p = scope->read(state::profileProvider(profileId)))
      if (const ProxyProviderOptions* found = p->overrides.proxyProviders.find(name)) stored = *found;
    return !(scope->read(state::proxyProviderOptionsProvider) == stored);
  };
  (void)showNestedFormSheet(context, changed, [scope, profileId, name](QWidget* parent) -> QWidget* {
    // The page and its save callback hold the scope by reference and plain pointer. Its lifetime
    // rests on the shared pointers captured by the closures passed to the sheet.
    state::Container* s = scope.get();
    return new ProxyProviderOptionsView(*scope, profileId, name, [s, profileId, name] {
      const ProxyProviderOptions edited = s->read(state::proxyProviderOptionsProvider);
      // Works on the profile as it is when saving, not on the one read at opening, so changes made
      // to its other fields in the meantime are kept.
      s->notifier(state::profilesProvider).updateProfile(profileId, [&](const Profile& p) { return withProviderOptions(p, name, edited); });
    }, parent);
  });
}

}  // namespace veldra
