// The custom profile editor's overview of its sections and the page of further sections.
#include "views/profiles/custom_profile_view.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "actions/profiles_action.h"
#include "actions/setup_action.h"
#include "base/async.h"
#include "base/exceptions.h"
#include "base/file_utils.h"
#include <QFile>
#include "components/app_glyphs.h"
#include "components/custom_issue_views.h"
#include "components/form_kit.h"
#include "components/list_item.h"
#include "components/page_activity.h"
#include "components/page_scaffold.h"
#include "components/settings_rows.h"
#include "components/themed_text.h"
#include "enum/group_type.h"
#include "l10n/app_localizations.h"
#include "manager/dialogs.h"
#include "manager/picker.h"
#include "models/number_format.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/frame/pop_scope.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/lists/list_sections.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/navigation/deferred_push.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/navigation/page_push.h"
#include "orvia_ui/popups/popup_anchor.h"
#include "orvia_ui/popups/popup_menu.h"
#include "orvia_ui/sheets/paged_sheet.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "orvia_ui/theme/spacing.h"
#include "orvia_ui/widgets/glyph_icon.h"
#include "orvia_ui/widgets/null_status.h"
#include "state/collections/profiles.h"
#include "state/collections/rules.h"
#include "state/guarded_run.h"
#include "state/providers/core_params.h"
#include "views/profiles/custom_proxy_groups.h"
#include "views/profiles/custom_sections.h"
#include "views/profiles/edit_profile_view.h"
#include "pages/editor_page.h"
#include "views/profiles/preview_profile_view.h"

namespace veldra {

namespace {

using Ink = ThemedText::Ink;

// The ink helpers return functions of the colour scheme instead of fixed colours, so the label can
// look up its colour in whichever scheme it is given.
Ink errorInk() {
  return [](const orvia::ColorScheme& s) { return s.error; };
}
Ink tertiaryInk() {
  return [](const orvia::ColorScheme& s) { return s.tertiary; };
}
Ink mutedInk() {
  return [](const orvia::ColorScheme& s) { return s.onSurfaceVariant; };
}

// The trailing status of a section row: the text in its colour, then a chevron.
QWidget* statusTrailing(const QString& text, Ink ink) {
  // Created without a parent; the row that takes it as its trailing part has to adopt it.
  auto* box = new QWidget;
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(orvia::space::xs);
  auto* label = new ThemedText(text, orvia::AppTextStyle::body, false, std::move(ink));
  // Keeps the status on one line next to the chevron.
  label->setWordWrap(false);
  label->setObjectName(QStringLiteral("sectionStatus"));
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  layout->addWidget(label);
  layout->addWidget(new orvia::GlyphIcon(AppGlyphs::chevronRight()));
  return box;
}

// The page is passed as a factory and built when the row is tapped, so listing the sections does
// not create their pages.
QWidget* sectionRow(const orvia::GlyphPtr& glyph, const QString& title, QWidget* trailing,
                    std::function<QWidget*(QWidget*)> page, QWidget* anchorFor) {
  // Guards against a tap that arrives after the anchor widget has been destroyed; the push is then
  // skipped.
  QPointer<QWidget> anchor = anchorFor;
  return ListItem::plain(ListItemParts{.title = title, .leadingGlyph = glyph, .trailing = trailing}, [anchor, page] {
    if (anchor) CustomProfileView::push(anchor, page);
  });
}

}  // namespace

// ---- Overview ----

CustomProfileOverview::CustomProfileOverview(state::Container& container, qint64 profileId, QWidget* parent)
    : QWidget(parent), container_(container), profileId_(profileId) {
  setObjectName(QStringLiteral("customProfileOverview"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  banner_ = new ErrorBanner(std::nullopt, this);
  layout->addWidget(banner_);
  // A fixed slot below the banner holds the rows, so rebuildRows() can swap them without
  // disturbing the rest of the layout.
  rowsSlot_ = new QWidget(this);
  auto* slotLayout = new QVBoxLayout(rowsSlot_);
  slotLayout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(rowsSlot_);
  // One callback serves the listeners below. It ignores the values it is given, since refresh()
  // reads all the figures again and decides whether anything visible changed.
  auto react = [this](const auto&, const auto&) { refresh(); };
  // The data stays computed while the overview is shown.
  lifetime_ += container_.listen(state::customProfileDataProvider(profileId_), react, false);
  lifetime_ += container_.listen(state::profileRulesProvider(profileId_), react, false);
  lifetime_ += container_.listen(state::customProfileIssuesProvider(profileId_), react, false);
  lifetime_ += container_.listen(state::profileProvider(profileId_), react, false);
  lifetime_ += container_.listen(state::customReferencedProvidersProvider(profileId_), react, false);
  // The first build is made here directly, after the listeners are in place, so a later change
  // cannot slip in between reading and listening.
  refresh();
}

// The callbacks capture this, so they are ended before the members are destroyed.
CustomProfileOverview::~CustomProfileOverview() { lifetime_.end(); }

// Collects what the rows display into one value that refresh() can compare. Anything a row shows
// has to be part of it, or a change in that alone would not redraw the rows.
CustomProfileOverview::Figures CustomProfileOverview::read() const {
  Figures f;
  const auto rules = container_.read(state::profileRulesProvider(profileId_)).valueOrNull();
  // While the rules have no value yet, the count keeps the initial value from Figures.
  if (rules) f.ruleCount = int(rules->size());
  f.issues = customIssueCounts(container_.read(state::customProfileIssuesProvider(profileId_)));
  const auto data = container_.read(state::customProfileDataProvider(profileId_));
  f.dialerCount = customDialerCount(data);
  f.status = customSectionStatus(container_.read(state::profileProvider(profileId_)));
  const auto referenced = container_.read(state::customReferencedProvidersProvider(profileId_));
  // Proxy and rule providers are added together, so two of one and three of the other show as
  // five.
  f.referencedProviders = int(referenced.proxy.size() + referenced.rule.size());
  f.missingProviders = customMissingProviders(data, referenced);
  return f;
}

void CustomProfileOverview::refresh() {
  const Figures next = read();
  // The built_ test matters on the first call: figures equal to a default Figures would otherwise
  // return here and leave the page without rows. Later calls with equal figures keep the existing
  // widgets.
  if (built_ && next == figures_) return;
  figures_ = next;
  built_ = true;
  const AppLocalizations t;
  const int total = figures_.issues.total();
  // With no issues the banner gets an empty message instead of a count of zero.
  banner_->setMessage(total >= 1 ? std::optional<QString>(t.customIssuesSummary(total)) : std::nullopt);
  rebuildRows();
}

// The texts of the last rebuild, in the order rules, providers, DNS, more.
QStringList CustomProfileOverview::trailingTexts() const { return trailing_; }

// Makes the rows anew from figures_, so refresh() has to store the new figures first.
void CustomProfileOverview::rebuildRows() {
  const AppLocalizations t;
  // The page factories capture the container pointer and the id, not this; sectionRow guards the
  // anchor separately.
  state::Container* c = &container_;
  const qint64 id = profileId_;
  const Figures& f = figures_;
  // The colour depends on the issue count alone: one issue gives the error colour, zero the muted
  // one, whatever the text says.
  auto counted = [](const QString& text, int issues) {
    return statusTrailing(text, issues > 0 ? errorInk() : mutedInk());
  };
  // An error takes precedence over the enabled state. DNS that is enabled with one issue still
  // reads as enabled but in the error colour; without issues it uses the tertiary colour, and
  // disabled it is muted.
  auto status = [](const QString& text, bool enabled, bool error) {
    return statusTrailing(text, error ? errorInk() : enabled ? tertiaryInk() : mutedInk());
  };
  const QString rulesText = customCountText(f.ruleCount, f.issues.rules);
  const QString providersText = customCountText(f.referencedProviders, f.missingProviders);
  const QString dnsText = f.status.dns ? t.enabled() : t.disabled();
  const int inEffect = customSectionsInEffect(f.dialerCount, f.status);
  const QString moreText = customMoreText(inEffect, t);
  // Stored in the same order as the rows, for trailingTexts().
  trailing_ = {rulesText, providersText, dnsText, moreText};

  QWidget* rules = sectionRow(AppGlyphs::filter(), t.rule(), counted(rulesText, f.issues.rules),
                              [c, id](QWidget* parent) { return makeCustomRulesView(*c, id, parent); }, this);
  rules->setObjectName(QStringLiteral("customRulesRow"));
  // The number shown is that of referenced providers, while the missing ones decide the colour.
  QWidget* providers =
      sectionRow(orvia::Glyphs::inbox(), t.providers(), counted(providersText, f.missingProviders),
                 [c, id](QWidget* parent) { return makeCustomProvidersView(*c, id, parent); }, this);
  providers->setObjectName(QStringLiteral("customProvidersRow"));
  QWidget* dns = sectionRow(orvia::Glyphs::globe(), QStringLiteral("DNS"), status(dnsText, f.status.dns, f.issues.dns > 0),
                            [c, id](QWidget* parent) { return makeCustomDnsView(*c, id, parent); }, this);
  dns->setObjectName(QStringLiteral("customDnsRow"));
  // This row stands for the sections behind it, so a single dialer or NTP issue turns it to the
  // error colour even when nothing is in effect.
  QWidget* more = sectionRow(AppGlyphs::more(), t.more(), status(moreText, inEffect > 0, f.issues.dialers + f.issues.ntp > 0),
                             [c, id](QWidget* parent) { return new CustomMoreSectionsView(*c, id, parent); }, this);
  more->setObjectName(QStringLiteral("customMoreRow"));
  QWidget* next = settingsGroup({rules, providers, dns, more});
  // The cast relies on the constructor having given the slot a QVBoxLayout.
  auto* layout = static_cast<QVBoxLayout*>(rowsSlot_->layout());
  // The old group leaves the layout and is hidden at once, so it never shows beside the new one.
  // Its destruction waits for the event loop, which matters when this runs from a handler of one
  // of its own rows.
  if (rows_) {
    layout->removeWidget(rows_);
    rows_->hide();
    rows_->deleteLater();
  }
  rows_ = next;
  layout->addWidget(rows_);
}

// ---- More ----

CustomMoreSectionsView::CustomMoreSectionsView(state::Container& container, qint64 profileId, QWidget* parent)
    : QWidget(parent), container_(container), profileId_(profileId) {
  setObjectName(QStringLiteral("customMoreSectionsView"));
  ProfileIdProvider::provide(this, profileId);
  // Starts empty; rebuild() below adds the group of rows to it.
  column_ = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.bottom = 16, .sides = 16});
  scaffold_ = new Scaffold(ScaffoldConfig{.body = column_, .title = AppLocalizations().more()}, this);
  // Like the overview, the callback ignores its arguments, and rebuild() reads the current state
  // from the container.
  auto react = [this](const auto&, const auto&) { rebuild(); };
  lifetime_ += container_.listen(state::profileProvider(profileId_), react, false);
  lifetime_ += container_.listen(state::customProfileDataProvider(profileId_), react, false);
  lifetime_ += container_.listen(state::customProfileIssuesProvider(profileId_), react, false);
  rebuild();
}

// Stops the listeners while the object they capture is still intact.
CustomMoreSectionsView::~CustomMoreSectionsView() { lifetime_.end(); }

// The scaffold is not in a layout, so it is stretched over the whole view by hand on each resize.
void CustomMoreSectionsView::resizeEvent(QResizeEvent*) { scaffold_->setGeometry(rect()); }

void CustomMoreSectionsView::rebuild() {
  const AppLocalizations t;
  const CustomSectionStatus s = customSectionStatus(container_.read(state::profileProvider(profileId_)));
  const int dialers = customDialerCount(container_.read(state::customProfileDataProvider(profileId_)));
  const CustomIssueCounts issues = customIssueCounts(container_.read(state::customProfileIssuesProvider(profileId_)));
  // No dialers shows the word for none. Otherwise the count is passed twice, as a number and in
  // its compact written form.
  const QString dialerText = dialers == 0 ? t.none() : t.proxiesCount(dialers, compact(dialers));
  const QString ntpText = s.ntp ? t.enabled() : t.disabled();
  const QString snifferText = s.sniffer ? t.enabled() : t.disabled();
  // Zero TUN settings reads as the default; any other number is shown as a count.
  const QString tunText = s.tunSettings == 0 ? t.defaultText() : t.settingsCount(s.tunSettings);
  const QStringList next{dialerText, ntpText, snifferText, tunText};
  if (group_ && next == trailing_) return;
  trailing_ = next;
  state::Container* c = &container_;
  const qint64 id = profileId_;
  // Two colours suffice here, with no separate one for enabled sections. The sniffer and TUN rows
  // pass false and so stay muted.
  auto ink = [](bool error) { return error ? errorInk() : mutedInk(); };
  QWidget* group = settingsGroup(
      {sectionRow(AppGlyphs::layers(), t.dialerProxy(), statusTrailing(dialerText, ink(issues.dialers > 0)),
                  [c, id](QWidget* parent) { return makeCustomDialersView(*c, id, parent); }, this),
       sectionRow(orvia::Glyphs::clock(), QStringLiteral("NTP"), statusTrailing(ntpText, ink(issues.ntp > 0)),
                  [c, id](QWidget* parent) { return makeCustomNtpView(*c, id, parent); }, this),
       sectionRow(orvia::Glyphs::search(), t.sniffer(), statusTrailing(snifferText, ink(false)),
                  [c, id](QWidget* parent) { return makeCustomSnifferView(*c, id, parent); }, this),
       sectionRow(orvia::Glyphs::bolt(), t.tun(), statusTrailing(tunText, ink(false)),
                  [c, id](QWidget* parent) { return makeCustomTunView(*c, id, parent); }, this)});
  // On a later rebuild the scroll column is replaced along with its rows; on the first one the
  // column from the constructor is still empty and is used as it is.
  if (group_) {
    group_->hide();
    group_->deleteLater();
    delete column_;
    column_ = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.bottom = 16, .sides = 16});
    // Copies the scaffold's configuration and changes the body alone, so the title set in the
    // constructor is kept.
    ScaffoldConfig config = scaffold_->config();
    config.body = column_;
    scaffold_->setConfig(config);
  }
  // Set after the block above, which still needs the previous group in order to hide and delete
  // it.
  group_ = group;
  column_->add(group_);
}

}  // namespace veldra
