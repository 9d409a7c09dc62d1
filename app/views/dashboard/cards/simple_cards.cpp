/*
 * Builds the dashboard cards for network speed, outbound mode, VPN, traffic takeover and intranet
 * address, plus the switch and switch row they share. Each card constructor creates its widgets
 * once, subscribes to the providers it shows and ends with refresh(), which reads the container
 * again and pushes the values into those widgets. A tap that changes a setting goes to a
 * provider's notifier, and the change comes back to the widgets through the listener and
 * refresh(). The cards hold the container by reference, so it must outlive them.
 */
#include "views/dashboard/cards/simple_cards.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

#include "actions/setup_action.h"
#include "components/app_glyphs.h"
#include "l10n/app_localizations.h"
#include "manager/dialogs.h"
#include "models/number_format.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/controls/switch.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/shapes/material_shapes.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/theme/spacing.h"
#include "orvia_ui/widgets/activity_indicator.h"
#include "orvia_ui/widgets/glyph_icon.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "views/dashboard/cards/outbound_mode_guide.h"
#include "views/dashboard/dashboard_blocks.h"
#include "views/dashboard/dashboard_card.h"
#include "views/dashboard/dashboard_glyphs.h"

namespace veldra {

namespace {

// `w` must not have a layout yet, since Qt refuses to install a second one. The margins are zeroed
// here, so callers that want some set them afterwards.
QVBoxLayout* column(QWidget* w, int spacing = 0) {
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(spacing);
  return l;
}

// The card around `body`, filling `host`.
DashboardCard* wrapCard(QWidget* host, DashboardCardConfig config, QWidget* body) {
  // `host` gets its only layout here, so a card calls this once, when `body` has been filled.
  auto* card = new DashboardCard(std::move(config), body);
  auto* l = column(host);
  l->addWidget(card);
  return card;
}

// Only the colour of the theme's style is replaced; size, weight and spacing stay as the theme
// gives them.
orvia::TextStyle muted(const orvia::ThemeData& t, orvia::AppTextStyle style, bool emphasized = false) {
  orvia::TextStyle s = orvia::themeTextStyle(t, style, emphasized);
  s.color = t.colorScheme().onSurfaceVariant.toQColor();
  return s;
}

}  // namespace

// ---- network speed

QString speedText(double bytesPerSecond) {
  // traffic() splits the number into a scaled value and its unit, and the rate suffix is added to
  // the unit: a value "1.5" with unit "KB" reads "1.5 KB/s".
  const TrafficShow t = traffic(bytesPerSecond);
  return t.value + u' ' + t.unit + QStringLiteral("/s");
}

namespace {

// One direction's tile: text lines in a layout, with the chart as a free child behind them. The
// tile never reads traffic itself. It hands out pointers to its speed line, total line and chart,
// and NetworkSpeedCard::refresh() writes to those directly. The tile owns the widgets as their Qt
// ancestor, so the pointers hold only as long as it lives.
class SpeedTile : public QWidget {
 public:
  // The speed and chart slots are always written, but `total` is left untouched when `showTotal`
  // is false. The caller's slot must therefore start as null, because refresh() and totalShown()
  // test it to learn whether there is a total line.
  SpeedTile(TrafficDirection d, bool showTotal, DashboardLine** speed, DashboardLine** total, orvia::LineChart** chart)
      : showTotal_(showTotal), theme_(this, [this] {
          placeChart();
          update();
        }) {
    const AppLocalizations t;
    chart_ = new orvia::LineChart(kTrafficsCap, this);
    // The chart lies over a large part of the tile, so mouse events pass through it as if it were
    // not there.
    chart_->setAttribute(Qt::WA_TransparentForMouseEvents);
    *chart = chart_;
    auto* l = column(this, 4);
    // Replaces the zero margins from column(). The top margin of 14 and the spacing of 4 together
    // make the 18 that placeChart() adds to the line height; change them together.
    l->setContentsMargins(orvia::space::lg, 14, orvia::space::lg, orvia::space::md);
    auto* head = new QHBoxLayout;
    head->setSpacing(orvia::space::xs);
    auto* glyph = new orvia::GlyphIcon(d == TrafficDirection::upload ? AppGlyphs::arrowUp() : AppGlyphs::arrowDown());
    glyph->setIconSize(16);
    head->addWidget(glyph);
    head->addWidget(new DashboardLine(d == TrafficDirection::upload ? t.upload() : t.download(),
                                      [](const orvia::ThemeData& th) { return muted(th, orvia::AppTextStyle::footnote, true); }),
                    1);
    l->addLayout(head);
    *speed = new DashboardLine(speedText(0), [](const orvia::ThemeData& th) { return DashboardText::figure(th, orvia::AppTextStyle::title3); });
    l->addWidget(*speed);
    if (showTotal) {
      *total = new DashboardLine(t.trafficTotal(dashboardTraffic(0)), DashboardText::label);
      l->addWidget(*total);
    }
    // Takes the spare height, so the text lines stay at the top and the chart shows in the room
    // below.
    l->addStretch(1);
    direction_ = d;
    glyphColor_ = d;
  }
  bool hasHeightForWidth() const override { return showTotal_; }
  // A tile 290 wide asks for a height of 200. On a narrow tile the layout's minimum wins, so the
  // lines are not squeezed. This applies only with a total line, as hasHeightForWidth() is false
  // otherwise.
  int heightForWidth(int w) const override { return std::max(int(w / 1.45), layout()->minimumSize().height()); }
  QSize sizeHint() const override { return QSize(150, showTotal_ ? 104 : 100); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const auto theme = orvia::Theme::of(theme_);
    // Without a theme there are no colours to use, so nothing is painted and the chart keeps the
    // colour it has.
    if (!theme) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(orvia::AppShape::all(22).toPath(QRectF(rect())), DashboardColors::of(theme->colorScheme()).block.toQColor());
    const auto& scheme = theme->colorScheme();
    // The chart's colour is set while painting, so it follows the theme the tile is being drawn
    // with. Upload takes the soft accent and download the primary colour.
    chart_->setColor(direction_ == TrafficDirection::upload ? DashboardColors::of(scheme).accentSoft.toQColor() : scheme.primary.toQColor());
  }
  // The chart is not in the layout, so nothing else would move it when the tile changes size.
  void resizeEvent(QResizeEvent*) override { placeChart(); }

 private:
  // Below the head line, as tall as it is laid out at the text scale.
  void placeChart() {
    const auto theme = orvia::Theme::of(theme_);
    // Without a theme a line height of 18 is assumed, so the top is 18 + 18 = 36. In a tile 100
    // high the chart then gets 100 - 36 + 2 = 66, reaching 2 past the bottom. It also starts 2
    // left of the tile and is 4 wider, and Qt clips a child to its parent, so the chart's
    // outermost edge is cut off on three sides.
    const double top = (theme ? orvia::laidOutTextStyle(theme_, orvia::themeTextStyle(*theme, orvia::AppTextStyle::footnote)).lineHeight() : 18) + 18;
    chart_->setGeometry(QRect(-2, int(top), width() + 4, height() - int(top) + 2));
    // Keeps the chart behind the text lines, which are its siblings.
    chart_->lower();
  }
  bool showTotal_;
  TrafficDirection direction_ = TrafficDirection::upload;
  TrafficDirection glyphColor_ = TrafficDirection::upload;
  orvia::LineChart* chart_;
  orvia::WidgetThemeContext theme_;
};

}  // namespace

// The direction's integer value indexes speeds_, totals_ and charts_ here, in the getters and in
// refresh(), so both directions must stay valid indexes of those arrays.
NetworkSpeedCard::NetworkSpeedCard(state::Container& container, bool showTotal, QWidget* parent)
    : QWidget(parent), container_(container), showTotal_(showTotal) {
  setObjectName(QStringLiteral("networkSpeedCard"));
  const AppLocalizations t;
  auto* body = new QWidget;
  auto* l = column(body, 12);
  l->addWidget(dashboardCardHeader({.glyph = DashboardGlyphs::gauge(), .title = t.networkSpeed()}, body));
  auto* tiles = new QHBoxLayout;
  tiles->setSpacing(10);
  for (auto d : {TrafficDirection::upload, TrafficDirection::download}) {
    auto* tile = new SpeedTile(d, showTotal, &speeds_[int(d)], &totals_[int(d)], &charts_[int(d)]);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The policy follows SpeedTile::hasHeightForWidth(), and the minimum heights below repeat the
    // heights of its sizeHint(). Keep the three in step.
    policy.setHeightForWidth(showTotal);
    tile->setSizePolicy(policy);
    tile->setMinimumHeight(showTotal ? 104 : 100);
    tiles->addWidget(tile, 1);
  }
  l->addLayout(tiles);
  wrapCard(this, {.semanticLabel = t.networkSpeed()}, body);
  // The listeners ignore the values they are given: refresh() reads both providers, so either
  // change leads to the same full update. The direct call at the end fills the lines without
  // waiting for a first change.
  lifetime_ += container_.listen(state::trafficsProvider, [this](const auto&, const auto&) { refresh(); });
  lifetime_ += container_.listen(state::totalTrafficProvider, [this](const auto&, const auto&) { refresh(); });
  refresh();
}

QString NetworkSpeedCard::speedShown(TrafficDirection d) const { return speeds_[int(d)]->text(); }
// An empty string means the card was built without total lines.
QString NetworkSpeedCard::totalShown(TrafficDirection d) const { return totals_[int(d)] ? totals_[int(d)]->text() : QString(); }

// Updates both directions from one read of the samples, so the speeds and the charts agree with
// each other.
void NetworkSpeedCard::refresh() {
  const auto& samples = container_.read(state::trafficsProvider);
  const QList<Traffic> list = samples.list();
  // The last sample is the current speed. Before any sample arrives, a default Traffic stands in,
  // since back() on an empty list is undefined.
  const Traffic last = list.isEmpty() ? Traffic{} : list.back();
  const Traffic total = container_.read(state::totalTrafficProvider);
  const AppLocalizations t;
  for (auto d : {TrafficDirection::upload, TrafficDirection::download}) {
    const bool up = d == TrafficDirection::upload;
    speeds_[int(d)]->setText(speedText(up ? last.up : last.down));
    if (totals_[int(d)]) totals_[int(d)]->setText(t.trafficTotal(dashboardTraffic(up ? total.up : total.down)));
    std::vector<double> values;
    values.reserve(std::size_t(list.size()));
    for (const Traffic& s : list) values.push_back(up ? s.up : s.down);
    // The capacity comes from the samples on every refresh, replacing the kTrafficsCap the chart
    // was constructed with, so the chart follows a change in how many samples are held.
    charts_[int(d)]->setCapacity(samples.maxLength());
    charts_[int(d)]->setValues(values, samples.version());
  }
}

// ---- outbound mode

void changeOutboundMode(state::Container& container, Mode mode) {
  // Pressing the mode that is already set does nothing, so the setup action is not run for no
  // change.
  if (container.read(state::patchClashConfigProvider).mode == mode) return;
  container.notifier(actions::setupActionProvider).changeMode(mode);
}

// Builds three connected buttons from a table of entries. An entry with a mode switches to it, and
// one without a mode opens the help. The theme callback may call refresh() at any time, which does
// nothing while buttons_ is empty.
OutboundModeCard::OutboundModeCard(state::Container& container, bool guide, QWidget* parent)
    : QWidget(parent), container_(container), guide_(guide), theme_(this, [this] { refresh(); }) {
  setObjectName(QStringLiteral("outboundModeCard"));
  const AppLocalizations t;
  auto* body = new QWidget;
  auto* l = column(body, 12);
  l->addWidget(dashboardCardHeader({.glyph = DashboardGlyphs::outbound(), .title = t.outboundMode()}, body));
  struct Entry {
    orvia::GlyphPtr glyph;
    QString label;
    std::optional<Mode> mode;
  };
  std::vector<Entry> entries{{DashboardGlyphs::framedList(), t.rule(), Mode::rule},
                             {orvia::Glyphs::globe(), t.global(), Mode::global},
                             {DashboardGlyphs::directArcs(), t.direct(), Mode::direct}};
  // With the guide, help takes the place of the direct button. If the mode is direct all the same,
  // neither of the other two buttons is marked as selected.
  if (guide_) entries[2] = {DashboardGlyphs::question(), t.zavedoOutboundHelp(), std::nullopt};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // The builder below captures its own copy of the entry, so it does not depend on the local
    // table once the constructor has returned.
    const Entry e = entries[i];
    DashboardConnectedButtonConfig c;
    c.isFirst = i == 0;
    c.isLast = i + 1 == entries.size();
    c.outerRadius = 26;
    c.innerRadius = 12;
    c.semanticLabel = e.label;
    if (e.mode) {
      const Mode mode = *e.mode;
      c.onPressed = [this, mode] { changeOutboundMode(container_, mode); };
    } else {
      // The proxy control setting is read at the press, not when the card is built, so the help
      // matches the current state.
      c.onPressed = [this] { (void)showOutboundModeHelp(this, container_, container_.read(state::unifiedProxyControlProvider)); };
    }
    // Makes a new widget for the foreground colour it is given. Glyph and label both take that
    // colour, which overrides the label's theme colour.
    c.builder = [e](const QColor& fg) {
      auto* w = new QWidget;
      auto* col = column(w, 2);
      col->setContentsMargins(orvia::space::xs, 6, orvia::space::xs, 6);
      auto* g = new orvia::GlyphIcon(e.glyph);
      g->setIconSize(18);
      g->setColor(fg);
      col->addWidget(g, 0, Qt::AlignHCenter);
      auto* label = new DashboardLine(e.label, [fg](const orvia::ThemeData& th) {
        orvia::TextStyle s = orvia::themeTextStyle(th, orvia::AppTextStyle::footnote, true);
        s.color = fg;
        return s;
      });
      label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
      col->addWidget(label);
      w->setMinimumHeight(52);
      return w;
    };
    buttons_.push_back(new DashboardConnectedButton(std::move(c)));
  }
  auto* group = new DashboardConnectedGroup(buttons_);
  group->setMinimumHeight(56);
  l->addWidget(group);
  wrapCard(this, {.semanticLabel = t.outboundMode()}, body);
  // Narrowed to the mode, the one field of the config that refresh() uses.
  lifetime_ += container_.listen(state::select(state::patchClashConfigProvider, [](const PatchClashConfig& p) { return p.mode; }),
                                 [this](const auto&, const auto&) { refresh(); });
  refresh();
}

void OutboundModeCard::refresh() {
  const Mode current = container_.read(state::patchClashConfigProvider).mode;
  // Must keep the order of the entries in the constructor, because the selection is matched to the
  // buttons by index alone.
  const Mode modes[] = {Mode::rule, Mode::global, Mode::direct};
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    // The config is copied, changed in one field and set again, so the callback, label and builder
    // from the constructor are kept.
    auto c = buttons_[i]->config();
    if (guide_ && i == 2) {
      // The help button stands for no mode, so it gets no selection state at all, which is
      // different from being unselected.
      c.selected = std::nullopt;
    } else {
      c.selected = modes[i] == current;
    }
    buttons_[i]->setConfig(std::move(c));
  }
}

// ---- switches

DashboardSwitch::DashboardSwitch(bool value, std::function<void(bool)> onChanged, QString label, QWidget* parent)
    : QWidget(parent), onChanged_(std::move(onChanged)), label_(std::move(label)) {
  // The outer box is fixed at 52 by 32 and the switch is centred in it: one 44 wide would sit 4
  // from the left. DashboardSwitchRow::iconFits() counts on the width of 52. The callback and
  // label are kept as members because setValue() needs them to build a full config again.
  setFixedSize(52, 32);
  switch_ = new orvia::Switch(orvia::SwitchConfig{value, onChanged_, label_}, this);
  switch_->adjustSize();
  switch_->move((52 - switch_->width()) / 2, (32 - switch_->height()) / 2);
}

void DashboardSwitch::setValue(bool value) {
  // An unchanged value returns early, so the cards can call this on every refresh without
  // resetting the switch.
  if (switch_->config().value == value) return;
  switch_->setConfig(orvia::SwitchConfig{value, onChanged_, label_});
}

// The badge and subtitle start with placeholders, and the setConfig() call at the end gives them
// their real look. The row never flips its own value: a tap on the block or the switch only calls
// onChanged, and the owner answers with a new config.
DashboardSwitchRow::DashboardSwitchRow(DashboardSwitchRowConfig config, QWidget* parent) : QWidget(parent), config_(config) {
  auto* inner = new QWidget;
  auto* row = new QHBoxLayout(inner);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(orvia::space::md);
  badge_ = new ShapeBadge({orvia::shapes::MaterialShapes::circle(), Qt::gray, config.iconSize, 0, {}}, new orvia::GlyphIcon(config.glyph));
  row->addWidget(badge_);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  title_ = new DashboardLine(config.title, DashboardText::mobileCardTitle);
  subtitle_ = new DashboardLine(QString(), DashboardText::label);
  texts->addWidget(title_);
  texts->addWidget(subtitle_);
  row->addLayout(texts, 1);
  // The callback is looked up in config_ at the time of the tap, so one replaced by a later
  // setConfig() is used, and an empty one is skipped.
  switch_ = new DashboardSwitch(config.value, [this](bool v) {
    if (config_.onChanged) config_.onChanged(v);
  }, config.title);
  row->addWidget(switch_);
  auto* block = new DashboardBlock({.radius = config.radius, .color = config.fill, .padding = config.padding,
                                    .onTap = [this] {
                                      // A tap on the block asks for the opposite of the last value
                                      // set by the owner: with config_.value true, onChanged
                                      // receives false.
                                      if (config_.onChanged) config_.onChanged(!config_.value);
                                    },
                                    .semanticLabel = config.title},
                                   inner);
  column(this)->addWidget(block);
  // Must stay last, because it moves `config` away and needs the badge, both lines and the switch
  // to exist.
  setConfig(std::move(config));
}

void DashboardSwitchRow::setConfig(DashboardSwitchRowConfig config) {
  config_ = std::move(config);
  const auto theme = orvia::Theme::of(theme_);
  // These colours are used only while there is no theme; the texts, visibility and switch value
  // below are still applied.
  QColor fill = Qt::gray, ink = Qt::black;
  if (theme) {
    const auto& s = theme->colorScheme();
    fill = (config_.value ? s.primary : DashboardColors::of(s).card).toQColor();
    ink = (config_.value ? s.onPrimary : s.onSurfaceVariant).toQColor();
  }
  badge_->setConfig({config_.value ? orvia::shapes::MaterialShapes::cookie6Sided() : orvia::shapes::MaterialShapes::circle(), fill,
                     config_.iconSize, 0, {}});
  // The badge hands back its child as a general widget, so the cast picks out the glyph and skips
  // anything else. The glyph is half the badge: 19 in a badge of 38.
  if (auto* g = dynamic_cast<orvia::GlyphIcon*>(badge_->child())) {
    g->setIconSize(config_.iconSize / 2);
    g->setColor(ink);
  }
  badge_->setVisible(config_.showIcon);
  title_->setText(config_.title);
  subtitle_->setText(config_.subtitle.value_or(QString()));
  // A missing subtitle hides its line, while one that is present but empty keeps the line in
  // place.
  subtitle_->setVisible(config_.subtitle.has_value());
  switch_->setValue(config_.value);
}

// Tells whether every title fits on its line beside the icon, measured in the title's own style at
// the given text scale. One title that is too wide is enough for false, so rows shown together can
// decide together.
bool DashboardSwitchRow::iconFits(const orvia::ThemeData& theme, const QMarginsF& padding, const QStringList& titles,
                                  double iconSize, double maxWidth, double textScale) {
  // The 52 is the fixed width of DashboardSwitch. With a width of 300, side paddings of 10 and 12
  // and an icon of 38, the room is 300 - 22 - 38 - 24 - 52 = 164.
  const double room = maxWidth - padding.left() - padding.right() - iconSize - 24 - 52;
  const orvia::TextStyle style = orvia::scaledTextStyle(DashboardText::mobileCardTitle(theme), textScale);
  for (const QString& title : titles) {
    const double w = orvia::textLineWidth(title, style);
    // A width that is not a number counts as not fitting; the comparison alone would be false for
    // it and let the title through.
    if (std::isnan(w) || w > room) return false;
  }
  return true;
}

// ---- VPN

VpnCard::VpnCard(state::Container& container, QWidget* parent) : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("vpnCard"));
  // Captures the container's address and not the card, so the same setter can be copied into both
  // the switch and the card's tap. The update works on a copy of the settings, and the fields
  // other than `enable` pass through unchanged.
  auto set = [c = &container_](bool on) {
    c->notifier(state::vpnSettingProvider).update([on](VpnProps v) {
      v.enable = on;
      return v;
    });
  };
  auto* body = new QWidget;
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(14);
  auto* glyph = new orvia::GlyphIcon(DashboardGlyphs::shieldKeyhole());
  glyph->setIconSize(22);
  badge_ = new ShapeBadge({orvia::shapes::MaterialShapes::circle(), Qt::gray, 48, 0, {}}, glyph);
  row->addWidget(badge_);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  texts->addWidget(new DashboardLine(QStringLiteral("VPN"), [](const orvia::ThemeData& th) {
    orvia::TextStyle s = orvia::themeTextStyle(th, orvia::AppTextStyle::callout, true);
    s.color = th.colorScheme().onSurface.toQColor();
    return s;
  }));
  state_ = new DashboardLine(QString(), [](const orvia::ThemeData& th) { return muted(th, orvia::AppTextStyle::footnote); });
  texts->addWidget(state_);
  row->addLayout(texts, 1);
  switch_ = new DashboardSwitch(false, set, QStringLiteral("VPN"));
  row->addWidget(switch_);
  QMarginsF padding = dashboardCardPadding(DashboardDensity::mobile);
  padding.setTop(16);
  padding.setBottom(16);
  // The switch passes the value it wants, but a tap on the card carries none, so the current
  // setting is read at that moment and inverted.
  wrapCard(this, {.padding = padding, .onTap = [this, set] { set(!container_.read(state::vpnSettingProvider).enable); }, .semanticLabel = QStringLiteral("VPN")},
           body);
  lifetime_ += container_.listen(state::select(state::vpnSettingProvider, [](const VpnProps& v) { return v.enable; }),
                                 [this](const auto&, const auto&) { refresh(); });
  refresh();
}

// Text and switch are set before the theme is looked up, so they are right even without one. Only
// the badge's shape and colours depend on the theme.
void VpnCard::refresh() {
  const bool on = container_.read(state::vpnSettingProvider).enable;
  const AppLocalizations t;
  state_->setText(on ? t.enabled() : t.disabled());
  switch_->setValue(on);
  const auto theme = orvia::Theme::of(theme_);
  if (!theme) return;
  const auto& s = theme->colorScheme();
  badge_->setConfig({on ? orvia::shapes::MaterialShapes::cookie6Sided() : orvia::shapes::MaterialShapes::circle(),
                     (on ? s.primary : DashboardColors::of(s).block).toQColor(), 48, 0, {}});
  if (auto* g = dynamic_cast<orvia::GlyphIcon*>(badge_->child())) g->setColor((on ? s.onPrimary : s.onSurfaceVariant).toQColor());
}

// ---- traffic takeover

NetworkTakeoverCard::NetworkTakeoverCard(state::Container& container, QWidget* parent)
    : QWidget(parent), container_(container), theme_(this, [this] { refresh(); }) {
  setObjectName(QStringLiteral("networkTakeoverCard"));
  const AppLocalizations t;
  auto* body = new QWidget;
  auto* l = column(body, 8);
  l->addWidget(dashboardCardHeader({.glyph = DashboardGlyphs::takeover(), .title = t.networkTakeover()}, body));
  l->addSpacing(orvia::space::xs);
  rows_[0] = new DashboardSwitchRow({.glyph = DashboardGlyphs::takeover(), .title = t.systemProxy(), .onChanged = [c = &container_](bool v) {
    c->notifier(state::networkSettingProvider).update([v](NetworkProps p) {
      p.systemProxy = v;
      return p;
    });
  }});
  rows_[1] = new DashboardSwitchRow({.glyph = DashboardGlyphs::shieldKeyhole(), .title = t.tun(), .onChanged = [c = &container_](bool v) {
    c->notifier(state::patchClashConfigProvider).update([v](PatchClashConfig p) {
      p.tun.enable = v;
      return p;
    });
  }});
  l->addWidget(rows_[0]);
  l->addWidget(rows_[1]);
  wrapCard(this, {.semanticLabel = t.networkTakeover()}, body);
  lifetime_ += container_.listen(state::select(state::networkSettingProvider, [](const NetworkProps& p) { return p.systemProxy; }),
                                 [this](const auto&, const auto&) { refresh(); });
  // The port is watched as well, because the system proxy row shows it as its subtitle.
  lifetime_ += container_.listen(state::select(state::patchClashConfigProvider, [](const PatchClashConfig& p) {
                                   return std::pair<bool, qint64>(p.tun.enable, p.mixedPort);
                                 }),
                                 [this](const auto&, const auto&) { refresh(); });
  refresh();
}

void NetworkTakeoverCard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const auto theme = orvia::Theme::of(theme_);
  if (!theme) return;
  const AppLocalizations t;
  // The card's width less 44 is what the rows are measured against: a card of 344 gives 300. The
  // padding passed is always the one used with the icon, whatever fits_ says now, so the answer
  // cannot flip back and forth as the icon comes and goes.
  const bool fits = DashboardSwitchRow::iconFits(*theme, QMarginsF(10, 10, 12, 10), {t.systemProxy(), t.tun()}, 38,
                                                 width() - 44, theme_.textScale());
  // Refreshes only when the answer changes, not on every step of a resize.
  if (fits != fits_) {
    fits_ = fits;
    refresh();
  }
}

// Starts from each row's present config, so the glyph, title and callback set in the constructor
// are kept.
void NetworkTakeoverCard::refresh() {
  const AppLocalizations t;
  const bool system = container_.read(state::networkSettingProvider).systemProxy;
  const auto patch = container_.read(state::patchClashConfigProvider);
  const QMarginsF padding = fits_ ? QMarginsF(10, 10, 12, 10) : QMarginsF(14, 10, 12, 10);
  for (int i = 0; i < 2; ++i) {
    auto c = rows_[i]->config();
    c.value = i == 0 ? system : patch.tun.enable;
    // Off reads as disabled in both rows. When on, the system proxy row shows the mixed port and
    // the TUN row reads as enabled.
    c.subtitle = !c.value ? t.disabled() : i == 0 ? t.portValue(patch.mixedPort) : t.enabled();
    c.padding = padding;
    c.showIcon = fits_;
    rows_[i]->setConfig(c);
  }
}

// ---- intranet IP

std::optional<QString> intranetCopyText(const std::optional<QString>& address, bool allowLan, int mixedPort) {
  // No value comes back both for an address that is not known and for an empty one. With LAN
  // access allowed the port is appended, so address X with port 7890 gives "X:7890"; without it
  // the address is copied alone.
  if (!address || address->isEmpty()) return std::nullopt;
  return allowLan ? *address + u':' + QString::number(mixedPort) : *address;
}

// Creates the address, the no-network text and the skeleton side by side in one line, and
// refresh() shows exactly one of them.
IntranetIpCard::IntranetIpCard(state::Container& container, QWidget* parent)
    : QWidget(parent), container_(container), theme_(this, [this] { refresh(); }) {
  setObjectName(QStringLiteral("intranetIpCard"));
  const AppLocalizations t;
  auto* body = new QWidget;
  auto* l = column(body, 0);
  copy_ = dashboardIconButton(DashboardGlyphs::copy(), t.copy(), [this] { copy(); });
  l->addWidget(dashboardCardHeader({.glyph = DashboardGlyphs::screenHandset(), .title = t.intranetIP(), .actions = {copy_}}, body));
  l->addSpacing(orvia::space::md);
  // Shared by the address and the no-network text, so the line keeps its text style when one
  // replaces the other; the latter only changes the colour.
  auto figure = [](const orvia::ThemeData& th) {
    orvia::TextStyle s = DashboardText::figure(th, orvia::AppTextStyle::title1);
    s.letterSpacing = 0;
    return s;
  };
  address_ = new DashboardFitText(QString(), figure);
  empty_ = new DashboardLine(t.noNetwork(), [figure](const orvia::ThemeData& th) {
    orvia::TextStyle s = figure(th);
    s.color = th.colorScheme().onSurfaceVariant.toQColor();
    return s;
  });
  skeleton_ = new orvia::SkeletonText(120);
  auto* line = new QWidget;
  auto* lineLayout = new QHBoxLayout(line);
  lineLayout->setContentsMargins(0, 0, 0, 0);
  lineLayout->addWidget(address_, 1);
  lineLayout->addWidget(empty_, 1);
  lineLayout->addWidget(skeleton_);
  lineLayout->addStretch(0);
  l->addWidget(line);
  l->addSpacing(14);
  lan_ = new DashboardSwitchRow({.glyph = DashboardGlyphs::wifi(), .title = t.allowLan(), .onChanged = [c = &container_](bool v) {
    c->notifier(state::patchClashConfigProvider).update([v](PatchClashConfig p) {
      p.allowLan = v;
      return p;
    });
  }});
  l->addWidget(lan_);
  wrapCard(this, {.semanticLabel = t.intranetIP()}, body);
  lifetime_ += container_.listen(state::localIpProvider, [this](const auto&, const auto&) { refresh(); });
  // The port matters here too: it is in the row's subtitle and, with LAN access allowed, in the
  // copied text.
  lifetime_ += container_.listen(state::select(state::patchClashConfigProvider, [](const PatchClashConfig& p) {
                                   return std::pair<bool, qint64>(p.allowLan, p.mixedPort);
                                 }),
                                 [this](const auto&, const auto&) { refresh(); });
  refresh();
}

QString IntranetIpCard::addressShown() const {
  // isVisibleTo() asks whether the line would show if the card did, so the answer is right even
  // while the card itself is hidden. While the skeleton is shown the result is an empty string.
  if (address_->isVisibleTo(this)) return address_->text();
  if (empty_->isVisibleTo(this)) return empty_->text();
  return {};
}

bool IntranetIpCard::copyEnabled() const { return copy_->isEnabled(); }

// Reads the address and config afresh at the press, so the copied text does not depend on what the
// card last displayed.
void IntranetIpCard::copy() {
  const auto patch = container_.read(state::patchClashConfigProvider);
  const auto text = intranetCopyText(container_.read(state::localIpProvider), patch.allowLan, int(patch.mixedPort));
  if (!text) return;
  QGuiApplication::clipboard()->setText(*text);
  manager::dialogs().showBanner(AppLocalizations().copySuccess(), orvia::BannerLevel::success);
}

// The LAN row's icon depends on the card's width, so each resize goes through refresh().
void IntranetIpCard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  refresh();
}

void IntranetIpCard::refresh() {
  const auto address = container_.read(state::localIpProvider);
  const auto patch = container_.read(state::patchClashConfigProvider);
  const AppLocalizations t;
  address_->setText(address.value_or(QString()));
  // Three states: no value shows the skeleton, an empty address shows the no-network text, and
  // anything else shows the address.
  address_->setVisible(address && !address->isEmpty());
  empty_->setVisible(address && address->isEmpty());
  skeleton_->setVisible(!address);
  // Uses the same function as copy(), so the button is enabled exactly when there is text to copy.
  copy_->setEnabled(intranetCopyText(address, patch.allowLan, int(patch.mixedPort)).has_value());
  auto c = lan_->config();
  c.value = patch.allowLan;
  c.subtitle = patch.allowLan ? t.portValue(patch.mixedPort) : t.disabled();
  const auto theme = orvia::Theme::of(theme_);
  // The icon stays on when there is no theme or no width to measure with. Otherwise the title must
  // fit at the current text scale.
  c.showIcon = !theme || width() <= 0 || DashboardSwitchRow::iconFits(*theme, QMarginsF(10, 10, 12, 10), {t.allowLan()}, 38, width() - 44, theme_.textScale());
  c.padding = c.showIcon ? QMarginsF(10, 10, 12, 10) : QMarginsF(14, 10, 12, 10);
  lan_->setConfig(c);
}

}  // namespace veldra
