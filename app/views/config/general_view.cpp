/*
 * Builds the general settings screen as one scrolling column inside a scaffold, with rows bound to
 * stores in a shared state container. A toggle reads its value through a small selector and writes
 * back through the store's notifier, so rows hold no settings of their own. Most of the page is
 * made once by build(), while the inbound section sits in a slot of its own and is replaced
 * whenever its set of rows has to change. Listeners registered in the constructor drive both kinds
 * of rebuild, and lifetime_ holds them.
 */
#include "views/config/general_view.h"

#include <QVBoxLayout>

#include "base/ids.h"
#include "components/app_glyphs.h"
#include "components/list_item.h"
#include "components/page_scaffold.h"
#include "components/settings_glyphs.h"
#include "components/settings_rows.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/lists/list_sections.h"
#include "orvia_ui/lists/scroll_column.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "views/about_view.h"
#include "views/added_rules_view.h"
#include "views/config/on_demand_view.h"
#include "views/config/patch_writes.h"
#include "views/config/port_form.h"
#include "views/dashboard/core_status_button.h"

namespace veldra {

namespace {

// Header (or the gap of an untitled section), the grouped rows, the footnote.
QWidget* settingsSection(std::vector<QWidget*> rows, std::optional<QString> title, std::optional<QString> footer = std::nullopt) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (title) column->addWidget(new orvia::ListHeader(*title));
  else column->addWidget(new orvia::ListSectionGap);
  column->addWidget(settingsGroup(std::move(rows)));
  if (footer) column->addWidget(new orvia::ListFooter(*footer));
  return box;
}

// One helper serves every plain on/off field of AppSettingProps: the member pointer is used both
// to read the field and to write it. The update returns a changed copy of the whole struct, so the
// other fields keep their values.
BoundRow* appSettingToggle(state::Container& c, bool AppSettingProps::*field, std::function<QString()> label) {
  return ConfigToggleItem(
      c, state::appSettingProvider, [field](const AppSettingProps& s) { return s.*field; }, std::move(label),
      [field](state::Container& c, bool v) {
        c.notifier(state::appSettingProvider).update([&](AppSettingProps s) {
          s.*field = v;
          return s;
        });
      });
}

BoundRow* TUNItem(state::Container& c) {
  // Read once, when the row is made. The label function captures the result, so the wording stays
  // fixed until the row is built again.
  const bool unified = c.read(state::unifiedProxyControlProvider);
  return ConfigToggleItem(
      c, state::patchClashConfigProvider, [](const PatchClashConfig& p) { return p.tun.enable; },
      [unified] { return unified ? AppLocalizations().virtualNetworkTun() : AppLocalizations().tun(); },
      [](state::Container& c, bool v) { updatePatch(c, [v](PatchClashConfig& p) { p.tun.enable = v; }); });
}

BoundRow* PortItem(state::Container& c, QWidget* context) {
  state::Container* cp = &c;
  // The row keeps its callbacks and may be pressed later, so the widget the form opens over is
  // held weakly and tested at the press. The container is kept as a bare pointer and must outlive
  // the row.
  QPointer<QWidget> where = context;
  return new BoundRow(
      [cp, where]() -> QWidget* {
        const qint64 port = cp->read(state::patchClashConfigProvider).mixedPort;
        auto* row = ListItem::plain(ListItemParts{.title = AppLocalizations().port(), .subtitle = QString::number(port)},
                                    [cp, where] {
                                      if (where) (void)Completion<>::from(showPortForm(*cp, where));
                                    });
        return row;
      },
      [cp](std::function<void()> onChange) {
        // Only mixedPort is selected, so other fields of the same config are no part of the value
        // this row watches.
        return watchSelected(*cp, state::patchClashConfigProvider, [](const PatchClashConfig& p) { return p.mixedPort; }, onChange);
      });
}

BoundRow* AuthenticationItem(state::Container& c) {
  return ConfigToggleItem(
      c, state::networkSettingProvider, [](const NetworkProps& p) { return p.authentication.enable; },
      [] { return AppLocalizations().authentication(); },
      [](state::Container& c, bool v) {
        c.notifier(state::networkSettingProvider).update([v](NetworkProps p) { return withAuthenticationEnabled(p, v); });
      });
}

}  // namespace

NetworkProps withAuthenticationEnabled(NetworkProps props, bool enable) {
  // Worked out before enable is overwritten below, since it needs the old state. With
  // authentication off and an empty user name, turning it on gives an 8 and a 16 character secret;
  // with the name "home" already stored, both name and password stay as they are, even if the
  // password is empty.
  const bool first = enable && !props.authentication.enable && props.authentication.username.isEmpty();
  props.authentication.enable = enable;
  if (first) {
    props.authentication.username = generateRandomSecret(8);
    props.authentication.password = generateRandomSecret(16);
  }
  return props;
}

// The screen is made by the callback, not together with the row, so it reads the stores as they
// are when it is opened. Only a pointer to the container is kept, so the container must outlive
// the row.
ListItem* SettingsGeneralItem(state::Container& container) {
  state::Container* c = &container;
  auto* row = ListItem::open(ListItemParts{.id = QStringLiteral("settings/general"), .title = AppLocalizations().generalSettings(),
                                                           .leadingGlyph = SettingsGlyphs::gear()},
                             [c](QWidget* parent) -> QWidget* { return new GeneralView(*c, parent); });
  return row;
}

GeneralView::GeneralView(state::Container& container, QWidget* parent) : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("generalView"));
  scaffold_ = new Scaffold(build(), this);
  // Titles and footnotes are copied into the widgets as plain strings, so a new locale needs the
  // whole page built again. scaffold_ must already be set here, because the listener uses it.
  lifetime_.add(container.listen(state::loadedLocaleProvider, [this](const auto&, const auto&) { scaffold_->setConfig(build()); }));
  // Reduces the config to the one fact that decides whether the secret row exists. The port and
  // the LAN switch are handled by their own rows and need no new section.
  auto watch = [](const PatchClashConfig& p) { return p.externalController == ExternalControllerStatus::open; };
  lifetime_.add(watchSelected(container_, state::patchClashConfigProvider, watch, [this] { rebuildInbound(); }));
  lifetime_.add(watchSelected(container_, state::networkSettingProvider,
                              [](const NetworkProps& p) { return p.authentication.enable; }, [this] { rebuildInbound(); }));
}

// Makes a completely new body on each call and points inboundSlot_ and inbound_ at it, so it must
// only be called when its result is about to become the scaffold's config.
ScaffoldConfig GeneralView::build() {
  const AppLocalizations t;
  state::Container& c = container_;
  state::Container* cp = &container_;
  auto* column = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.bottom = 16, .sides = 16});

  auto* onDemand = ListItem::open(ListItemParts{.title = t.onDemand()},
                                  [cp](QWidget* parent) -> QWidget* { return new OnDemandView(*cp, parent); });
  column->add(settingsSection({appSettingToggle(c, &AppSettingProps::autoLaunch, [] { return AppLocalizations().autoLaunch(); }),
                               appSettingToggle(c, &AppSettingProps::silentLaunch, [] { return AppLocalizations().silentLaunch(); }),
                               appSettingToggle(c, &AppSettingProps::autoRun, [] { return AppLocalizations().autoRun(); }),
                               onDemand,
                               appSettingToggle(c, &AppSettingProps::minimizeOnExit,
                                                [] { return AppLocalizations().minimizeOnExit(); })},
                              t.startupAndBackground(), t.autoRunDesc()));

  std::vector<QWidget*> advanced;
  auto* rules = ListItem::open(ListItemParts{.title = t.addedRules(), .leadingGlyph = AppGlyphs::layers()},
                               [cp](QWidget* parent) -> QWidget* { return new AddedRulesView(*cp, parent); });
  advanced.push_back(rules);
  if (c.read(state::unifiedProxyControlProvider)) advanced.push_back(TUNItem(c));
  column->add(settingsSection(std::move(advanced), t.advancedConfig()));

  inboundSlot_ = new QWidget;
  auto* slotLayout = new QVBoxLayout(inboundSlot_);
  slotLayout->setContentsMargins(0, 0, 0, 0);
  // On a second build the old section still belongs to the former body. Forgetting it here keeps
  // rebuildInbound() from hiding and deleting it, and the slot and its layout must exist before
  // that call.
  inbound_ = nullptr;
  rebuildInbound();
  column->add(inboundSlot_);

  auto* about = ListItem::open(ListItemParts{.title = t.about()}, [cp](QWidget* parent) -> QWidget* { return new AboutView(*cp, parent); });
  column->add(settingsSection({about}, std::nullopt));
  return ScaffoldConfig{.body = column, .title = t.generalSettings()};
}

QWidget* GeneralView::buildInbound() {
  const AppLocalizations t;
  state::Container& c = container_;
  std::vector<QWidget*> rows;
  rows.push_back(PortItem(c, this));
  rows.push_back(ConfigToggleItem(
      c, state::patchClashConfigProvider, [](const PatchClashConfig& p) { return p.allowLan; }, [] { return AppLocalizations().allowLan(); },
      [](state::Container& c, bool v) { updatePatch(c, [v](PatchClashConfig& p) { p.allowLan = v; }); }));
  rows.push_back(ConfigToggleItem(
      c, state::patchClashConfigProvider,
      [](const PatchClashConfig& p) { return p.externalController == ExternalControllerStatus::open; },
      [] { return AppLocalizations().externalController(); },
      [](state::Container& c, bool v) {
        updatePatch(c, [v](PatchClashConfig& p) {
          p.externalController = v ? ExternalControllerStatus::open : ExternalControllerStatus::close;
        });
      }));
  // The rows that depend on a switch are decided here, from the stores as they are now. With the
  // controller closed and authentication off the section has 5 rows; with both on it has 8, for
  // the secret, the account and the password.
  if (c.read(state::patchClashConfigProvider).externalController == ExternalControllerStatus::open) {
    rows.push_back(ExternalControllerSecretItem(c));
  }
  rows.push_back(AuthenticationItem(c));
  if (c.read(state::networkSettingProvider).authentication.enable) {
    rows.push_back(AuthenticationAccountItem(c));
    rows.push_back(AuthenticationPasswordItem(c));
  }
  rows.push_back(new CoreStatusButton(c));
  // Counts each build of the section, including the one made by build(), so it reads 1 after
  // construction.
  ++inboundBuilds_;
  return settingsSection(std::move(rows), t.inbound(), t.externalControllerDesc());
}

void GeneralView::rebuildInbound() {
  if (!inboundSlot_) return;
  QWidget* next = buildInbound();
  // Rebuilt under the switch that was pressed: the same control of the new section takes the focus.
  std::optional<std::size_t> focused;
  if (inbound_) {
    // The focus place has to be read before hide(), because Qt takes the focus away from a widget
    // that is hidden.
    focused = focusPlaceIn(inbound_);
    inbound_->hide();
    // This can run inside the press handler of a switch in the old section, so deletion waits for
    // the event loop. Hidden widgets take no room in a layout, so the old section leaves no gap
    // meanwhile.
    inbound_->deleteLater();
  }
  inbound_ = next;
  inboundSlot_->layout()->addWidget(inbound_);
  if (focused) {
    // Qt shows a widget added to a visible parent's layout only on a later turn of the event loop.
    // It is shown now so that the control can take the focus at once.
    inbound_->show();
    restoreFocusPlace(inbound_, focused);
  }
}

// No layout holds the scaffold, so it is fitted to the widget by hand.
void GeneralView::resizeEvent(QResizeEvent*) { scaffold_->setGeometry(rect()); }

}  // namespace veldra
