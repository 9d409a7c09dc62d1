/*
 * Presents the probe results of the enabled services in three places: a dashboard card for the
 * first few, a sheet with each service's result and way out, and a manager that switches and
 * reorders services. Probe entries are turned into ServiceView values, from which texts, dots and
 * the summary are derived, and each view builds its widgets anew when a provider it listens to
 * changes. Card and sheet also steer the probing: they watch the targets or outbound nodes they
 * show and unwatch those that leave, with the rest released on destruction. The manager writes its
 * changes to the app settings.
 */
#include "views/dashboard/cards/service_status_card.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QTimer>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <cmath>

#include "base/text_utils.h"
#include "components/list_item.h"
#include "components/page_scaffold.h"
#include "components/settings_rows.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/surfaces/shadow.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/lists/decoration_list_item.h"
#include "orvia_ui/lists/list_row.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/controls/tooltip.h"
#include "orvia_ui/press/press_region.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "orvia_ui/shapes/app_shape.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/theme/spacing.h"
#include "orvia_ui/widgets/activity_indicator.h"
#include "orvia_ui/widgets/emoji_text.h"
#include "state/providers/routed_probes.h"
#include "state/providers/settings.h"
#include "views/dashboard/dashboard_blocks.h"
#include "views/dashboard/dashboard_card.h"
#include "views/dashboard/dashboard_glyphs.h"
#include "views/dashboard/probe_start_hold.h"
#include "views/ip_quality/ip_quality_sheet.h"

namespace veldra {

namespace {

// Installs a margin-free vertical layout owned by `w`. The card relies on it being there before
// rebuild(), which adds the body through layout().
QVBoxLayout* column(QWidget* w, int spacing = 0) {
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(spacing);
  return l;
}

// The id stored in the settings lists disabledServices and serviceOrder. Saved entries are matched
// by this text, so a changed id no longer finds its old entry. The length is passed explicitly, so
// the name needs no terminating zero.
QString idOf(ServiceTarget t) {
  const auto n = wireName(t);
  return QString::fromUtf8(n.data(), qsizetype(n.size()));
}

// For display and accessibility; stored lists use idOf() instead.
QString nameOf(ServiceTarget t) {
  const auto n = serviceTargetLabel(t);
  return QString::fromUtf8(n.data(), qsizetype(n.size()));
}

}  // namespace

// ---- views

std::pair<QString, ServiceTone> ServiceView::status() const {
  const AppLocalizations t;
  // A check outranks the phase: a view that has one shows its result even while the phase says
  // probing. The phase decides the text only when there is no check.
  if (check) {
    // Unavailable, timeout and failed carry the error tone, the other results apart from available
    // the warning tone. Without a default label a compiler can point out a status added later and
    // not handled here.
    switch (check->status) {
      case ServiceProbeStatus::available:
        // The delay is tested for presence, not for its value: 87 gives "87 ms", 0 gives "0 ms",
        // and no delay gives the plain word for available.
        return {check->delay ? QString::number(*check->delay) + QStringLiteral(" ms") : t.serviceAvailable(), ServiceTone::muted};
      case ServiceProbeStatus::unavailable: return {t.serviceUnavailable(), ServiceTone::error};
      case ServiceProbeStatus::restricted: return {t.serviceRestricted(), ServiceTone::warning};
      case ServiceProbeStatus::disallowedIsp: return {t.serviceDisallowedIsp(), ServiceTone::warning};
      case ServiceProbeStatus::blocked: return {t.serviceBlocked(), ServiceTone::warning};
      case ServiceProbeStatus::unsupportedRegion: return {t.serviceUnsupportedRegion(), ServiceTone::warning};
      case ServiceProbeStatus::originalsOnly: return {t.serviceOriginalsOnly(), ServiceTone::warning};
      case ServiceProbeStatus::comingSoon: return {t.serviceComingSoon(), ServiceTone::warning};
      case ServiceProbeStatus::timeout: return {t.timeout(), ServiceTone::error};
      case ServiceProbeStatus::failed: return {t.serviceFailed(), ServiceTone::error};
    }
  }
  if (phase == state::ProbePhase::probing) return {t.loading(), ServiceTone::muted};
  if (phase == state::ProbePhase::failed) return {t.serviceFailed(), ServiceTone::error};
  return {t.servicePending(), ServiceTone::muted};
}

// Differs from status() for an available service: its text is muted while its dot has the success
// colour. Pending and probing views without a check have no dot, as nothing is known about them
// yet.
std::optional<ServiceTone> ServiceView::dot() const {
  if (check) return check->status == ServiceProbeStatus::available ? ServiceTone::success : status().second;
  if (phase == state::ProbePhase::failed) return ServiceTone::error;
  return std::nullopt;
}

// Translates a probe entry into what is shown. While `held`, a failed entry is presented as still
// probing: phase failed becomes probing and the check is left out, so the card draws a placeholder
// instead of an error. Entries in another phase pass through unchanged.
ServiceView serviceViewOf(ServiceTarget target, const state::ProbeEntry<ServiceCheck>& entry, bool held) {
  ServiceView v{target, entry.phase, std::nullopt};
  if (held && entry.phase == state::ProbePhase::failed) v.phase = state::ProbePhase::probing;
  // The phases differ only if the line above replaced a failure; its old value must then stay
  // hidden, since a check would outrank the probing phase.
  if (v.phase == entry.phase) v.check = entry.value;
  return v;
}

// Returns the chip's text and whether it reports a problem, or nothing while the picture is
// incomplete. With two services available, one blocked and one failed without a check the count is
// 2. With three available and one still probing there is no summary. Problems are reported at
// once, without waiting for the remaining checks.
std::optional<std::pair<QString, bool>> serviceSummaryOf(const std::vector<ServiceView>& views) {
  int issues = 0;
  bool all = true;
  for (const auto& v : views) {
    // The two conditions exclude each other, one needing a check and the other its absence, so a
    // view adds at most one issue.
    if (v.check && v.check->status != ServiceProbeStatus::available) ++issues;
    if (!v.check && v.phase == state::ProbePhase::failed) ++issues;
    if (!v.check) all = false;
  }
  const AppLocalizations t;
  if (issues >= 1) return std::make_pair(t.serviceAbnormalCount(issues), true);
  if (all) return std::make_pair(t.serviceAllAvailable(), false);
  return std::nullopt;
}

// Muted leaves the switch and shares the final return, which also gives a colour for a value
// outside the enum.
QColor serviceToneColor(ServiceTone tone, const orvia::ThemeData& theme) {
  const auto& s = theme.colorScheme();
  switch (tone) {
    case ServiceTone::success: return s.success().toQColor();
    case ServiceTone::warning: return s.warning().toQColor();
    case ServiceTone::error: return s.error.toQColor();
    case ServiceTone::muted: break;
  }
  return s.onSurfaceVariant.toQColor();
}

// `pixels` is in device pixels. The result is a null image if the asset can't be rendered or the
// size is empty, and the caller has to test for that. The static map has no lock, so calls belong
// on one thread; the badge calls from paintEvent(), on the GUI thread.
QImage serviceIconImage(ServiceTarget target, QSize pixels, const QColor& ink) {
  // One renderer per asset, read on first use.
  static std::map<ServiceTarget, std::unique_ptr<QSvgRenderer>> renderers;
  // operator[] inserts an empty pointer for a new target, which the next line fills. A renderer
  // that turned out invalid stays in the map too, so a bad asset is not read again at each paint.
  auto& renderer = renderers[target];
  if (!renderer) renderer = std::make_unique<QSvgRenderer>(QStringLiteral(":/") + serviceTargetIconAsset(target));
  if (!renderer->isValid() || pixels.isEmpty()) return {};
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, and the tinting below depends on the alpha being zero
  // outside the mark.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  renderer->render(&p, QRectF(QPointF(0, 0), QSizeF(pixels)));
  // The marks are drawn in one colour: the ink takes their shape.
  p.setCompositionMode(QPainter::CompositionMode_SourceIn);
  // SourceIn multiplies the ink by the alpha already drawn. Smooth edges stay smooth, and a
  // translucent ink, as used for a disabled service, gives a translucent mark.
  p.fillRect(image.rect(), ink);
  return image;
}

namespace {

// The service badge: a rounded tile with the service's icon and a status dot cut into its
// corner. On the dashboard's card colour in a card's cells, else on the surface one level
// above where it stands.
class ServiceBadge : public QWidget {
 public:
  // `enabled` affects the icon's strength and nothing else; `cardFill` picks between the two tile
  // colours. There are no setters: a new status is shown by building a new badge.
  ServiceBadge(ServiceTarget target, double size, double radius, std::optional<ServiceTone> dot, bool enabled = true,
               bool cardFill = false, QWidget* parent = nullptr)
      : QWidget(parent), target_(target), size_(size), radius_(radius), dot_(dot), enabled_(enabled), cardFill_(cardFill),
        theme_(this, [this] { update(); }) {
    setFixedSize(int(size), int(size));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const auto theme = orvia::Theme::of(theme_);
    if (!theme) return;
    const auto& scheme = theme->colorScheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // `r` is the dot's radius and `g` the gap around it, both with a lower bound. Size 40 gives 4
    // and 2.5; size 30 gives 4 instead of 3, and 2 instead of 1.875. The centre lies `r` from the
    // right and bottom edges, so the dot just touches them.
    const double r = std::max(size_ / 10, 4.0), g = std::max(size_ / 16, 2.0);
    QPainterPath tile = orvia::AppShape::all(radius_).toPath(QRectF(0, 0, size_, size_));
    const QPointF centre(size_ - r, size_ - r);
    if (dot_) {
      QPainterPath cut;
      cut.addEllipse(centre, r + g, r + g);
      // The gap is taken out of the path rather than painted over, so whatever lies behind the
      // badge shows through and no background colour has to be known.
      tile = tile.subtracted(cut);
    }
    p.fillPath(tile, cardFill_ ? DashboardColors::of(scheme).card.toQColor()
                               : orvia::colorOf(orvia::raisedSurfaceLevelOf(this), scheme).toQColor());
    if (dot_) {
      p.setPen(Qt::NoPen);
      p.setBrush(serviceToneColor(*dot_, *theme));
      p.drawEllipse(centre, r, r);
    }
    QColor ink = scheme.onSurfaceVariant.toQColor();
    if (!enabled_) ink.setAlphaF(0.38);
    // The icon in the tile's middle, a fixed share of the tile: it does not follow the text scale.
    const double side = size_ * 0.56, dpr = devicePixelRatioF();
    // Rendered in device pixels and drawn into a logical rectangle, which keeps the icon sharp on
    // dense screens. Size 40 gives a side of 22.4; at a ratio of 2 that is 44.8, rounded up to 45
    // pixels.
    const QImage icon = serviceIconImage(target_, QSize(int(std::ceil(side * dpr)), int(std::ceil(side * dpr))), ink);
    if (!icon.isNull()) p.drawImage(QRectF((size_ - side) / 2, (size_ - side) / 2, side, side), icon);
  }

 private:
  ServiceTarget target_;
  double size_, radius_;
  std::optional<ServiceTone> dot_;
  bool enabled_;
  bool cardFill_;
  orvia::WidgetThemeContext theme_;
};

// A status text: at most two lines, the second ended with an ellipsis, in the emphasised
// `style` with tabular figures and the tone's colour.
class ServiceStatusText : public orvia::EmojiText {
 public:
  ServiceStatusText(QString text, ServiceTone tone, orvia::AppTextStyle style)
      : EmojiText(std::move(text), std::nullopt, 2, orvia::TextOverflow::ellipsis), tone_(tone), textStyle_(style),
        context_(this, [this] { restyle(); }) {
    restyle();
  }

 private:
  void restyle() {
    const auto theme = orvia::Theme::of(context_);
    // Without a theme the text keeps its present style until the theme context calls back.
    if (!theme) return;
    orvia::TextStyle s = orvia::themeTextStyle(*theme, textStyle_, true).toTabular();
    s.color = serviceToneColor(tone_, *theme);
    setStyle(s);
  }
  // Declared before context_, and so initialised before it: the context's callback reads both the
  // tone and the text style.
  ServiceTone tone_;
  orvia::AppTextStyle textStyle_;
  orvia::WidgetThemeContext context_;
};

// A sheet row's status at its end: end-aligned, at most half the row's width; cut off, a long
// press (or the pointer resting on it) shows it whole.
class ServiceRowStatus : public ServiceStatusText {
 public:
  ServiceRowStatus(QString text, ServiceTone tone) : ServiceStatusText(std::move(text), tone, orvia::AppTextStyle::footnote) {
    setObjectName(QStringLiteral("serviceRowStatus"));
    setTextAlign(Qt::AlignTrailing | Qt::AlignVCenter);
    setOnCut([this](bool cut) {
      // The previous tooltip goes in either case, so repeated reports leave at most one. whole_ is
      // a QPointer and turns null if the tooltip was destroyed elsewhere, which makes the delete
      // harmless.
      delete whole_;
      whole_ = cut ? new orvia::Tooltip(this, this->text()) : nullptr;
    });
  }
  // In a row 300 wide the bound is 150. A text of natural width 120 keeps its own size; one of 200
  // is wrapped at 150 and then asks for no more than its widest line, with the height that width
  // needs. Outside a row, or in one not laid out yet, there is no bound and the natural size
  // applies.
  QSize sizeHint() const override {
    const int natural = EmojiText::sizeHint().width();
    const QWidget* row = parentWidget();
    if (!row || row->width() <= 0 || natural <= row->width() / 2) return EmojiText::sizeHint();
    // Wrapped: as wide as its widest line, which leaves the title what the status does not need.
    const int w = widestLineAt(row->width() / 2);
    return QSize(w, heightForWidth(w));
  }

 protected:
  bool event(QEvent* e) override {
    // The row becomes known when the status is put into it, so its resizes are followed from here
    // on. A former parent may still send events through the filter; the comparison in
    // eventFilter() passes over them.
    if (e->type() == QEvent::ParentChange && parentWidget()) parentWidget()->installEventFilter(this);
    return ServiceStatusText::event(e);
  }
  bool eventFilter(QObject* watched, QEvent* e) override {
    // The row's new width moves the bound: the row lays itself out again.
    if (watched == parentWidget() && e->type() == QEvent::Resize) updateGeometry();
    return false;
  }

 private:
  QPointer<orvia::Tooltip> whole_;
};

// One service on the card. The cell shows badge and status but not the service's name, which is
// why the tooltip and the accessible name have to carry it.
QWidget* serviceCell(const ServiceView& v) {
  auto* inner = new QWidget;
  auto* row = new QHBoxLayout(inner);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(orvia::space::sm);
  // The side is 30, which leaves 7 above and below in a cell 44 high, the same as the padding on
  // the left.
  row->addWidget(new ServiceBadge(v.target, 44 - 14, 9, v.dot(), true, true));
  const auto [text, tone] = v.status();
  // A placeholder stands in only while there is no result to show. This includes a failure held
  // back by serviceViewOf(), which arrives here as probing without a check.
  if (v.phase == state::ProbePhase::probing && !v.check) {
    row->addWidget(new orvia::SkeletonText(44), 0, Qt::AlignVCenter);
    row->addStretch(1);
  } else {
    auto* status = new ServiceStatusText(text, tone, orvia::AppTextStyle::caption1);
    status->setObjectName(QStringLiteral("serviceCellStatus"));
    row->addWidget(status, 1, Qt::AlignVCenter);
  }
  // Side padding only: the status has the cell's whole height for its two lines.
  auto* block = new DashboardBlock({.radius = 16, .padding = QMarginsF(7, 0, 12, 0)}, inner);
  block->setFixedHeight(44);
  block->setToolTip(nameOf(v.target) + u'\n' + text);
  block->setAccessibleName(nameOf(v.target));
  block->setAccessibleDescription(text);
  return block;
}

}  // namespace

// ---- card

ServiceStatusCard::ServiceStatusCard(state::Container& container, int columns, QWidget* parent)
    : QWidget(parent), container_(container), columns_(columns) {
  setObjectName(QStringLiteral("serviceStatusCard"));
  column(this);
  // Must exist before the first rebuild(), which asks it whether failures are to be held back.
  hold_ = std::make_unique<ProbeStartHold>(container_, [this] { rebuild(); });
  lifetime_ += container_.listen(state::enabledServiceTargetsProvider, [this](const auto&, const auto&) { rebuild(); });
  lifetime_ += container_.listen(state::serviceStatusProvider, [this](const auto&, const auto&) { rebuild(); });
  rebuild();
}

ServiceStatusCard::~ServiceStatusCard() {
  // Ended before the unwatch calls, so that a state change they cause can't reach rebuild() on a
  // card being destroyed.
  lifetime_.end();
  auto& services = container_.notifier(state::serviceStatusProvider);
  // watched_ holds the targets for which watch() was really called. A set still waiting for its
  // callback is not in it and needs no release, because the callback finds the card gone and
  // returns.
  for (ServiceTarget t : watched_) services.unwatch(t);
}

// Publishes which targets the card shows and how many it has room for. remembered_ and room_ hold
// the latest request, watched_ the last one applied. The provider writes wait until after the
// frame because rebuild() itself runs from provider listeners.
void ServiceStatusCard::syncShown(std::set<ServiceTarget> shown, int room) {
  if (shown == remembered_ && room == room_) return;
  remembered_ = std::move(shown);
  room_ = room;
  // One callback is enough for several rebuilds in a frame, since it reads the members when it
  // runs and so applies the latest request.
  if (pending_) return;
  pending_ = true;
  QPointer<ServiceStatusCard> self = this;
  orvia::FrameClock& clock = orvia::FrameClock::of(this);
  clock.addPostFrameCallback([self] {
    if (!self) return;
    // Cleared before the writes below: a rebuild they set off can then either return early with
    // the same set or queue a new callback.
    self->pending_ = false;
    self->container_.notifier(state::shownServiceCountProvider).setState(self->room_);
    auto& services = self->container_.notifier(state::serviceStatusProvider);
    // Works on differences. With A and B watched and B and C remembered, C is watched, A is
    // unwatched and B goes on undisturbed.
    for (ServiceTarget t : self->remembered_) {
      if (!self->watched_.count(t)) services.watch(t);
    }
    for (ServiceTarget t : self->watched_) {
      if (!self->remembered_.count(t)) services.unwatch(t);
    }
    self->watched_ = self->remembered_;
  });
  clock.scheduleFrame();
}

void ServiceStatusCard::rebuild() {
  const AppLocalizations t;
  const int room = columns_;
  const auto enabled = container_.read(state::enabledServiceTargetsProvider);
  // The first `room` enabled targets in their order. With three enabled and room for four the
  // minimum keeps the range at three.
  std::vector<ServiceTarget> shown(enabled.begin(), enabled.begin() + std::min<std::ptrdiff_t>(room, std::ptrdiff_t(enabled.size())));
  syncShown(std::set<ServiceTarget>(shown.begin(), shown.end()), room);
  const auto& probes = container_.read(state::serviceStatusProvider);
  views_.clear();
  for (ServiceTarget target : shown) views_.push_back(serviceViewOf(target, probes.entryOf(target), hold_->armed()));

  // Deferred deletion keeps the old body alive until control is back in the event loop, in case
  // one of its handlers is still on the stack.
  if (body_) body_->deleteLater();
  auto* content = new QWidget;
  auto* l = column(content, 12);
  const auto summary = serviceSummaryOf(views_);
  chip_ = new DashboardChip(summary ? summary->first : QString(), summary && summary->second ? DashboardChipTone::warn : DashboardChipTone::ok);
  // Without a summary the chip stays in the header but hidden.
  chip_->setVisible(summary.has_value());
  l->addWidget(dashboardCardHeader({.glyph = DashboardGlyphs::shieldCheck(), .title = t.serviceStatus(), .actions = {chip_}, .showChevron = true},
                                   content));
  // Walks the views in steps of `columns_`. `shown` is cut to that same number above, so at
  // present this yields a single row; equal stretch makes its cells equally wide.
  for (std::size_t i = 0; i < views_.size(); i += std::size_t(columns_)) {
    auto* row = new QHBoxLayout;
    row->setSpacing(orvia::space::sm);
    for (std::size_t j = i; j < std::min(views_.size(), i + std::size_t(columns_)); ++j) row->addWidget(serviceCell(views_[j]), 1);
    l->addLayout(row);
  }
  body_ = new DashboardCard({.onTap = [this] { showServiceStatusSheet(this, container_); }, .semanticLabel = t.serviceStatus()}, content);
  layout()->addWidget(body_);
  updateGeometry();
}

// ---- sheet

namespace {

// What a sheet row says of the way out: the country (the address's, else the one the service
// reported), the address once known, whether it is still looked up, and the node.
struct OutboundLineParts {
  // Country code from which the flag is made; empty when neither the address nor the service gave
  // one.
  QString country;
  std::optional<QString> ip;
  // Set only together with a node, since the lookup is made by node.
  bool loading = false;
  QString node;
};

// Shared by the dash and the node name, and the source of the flag's font size, so the parts of a
// line match.
orvia::TextStyle outboundLineStyle(const orvia::ThemeData& th) {
  orvia::TextStyle s = orvia::themeTextStyle(th, orvia::AppTextStyle::footnote);
  s.color = serviceToneColor(ServiceTone::muted, th);
  return s;
}

// The row's subtitle: the flag, then the address (through its quality text), a placeholder
// while it is looked up, or the node name. With an address, the line opens its quality.
QWidget* outboundLine(state::Container& container, const OutboundLineParts& parts) {
  // Nothing is known and nothing is on its way. The dash is for the eye, so its accessible name
  // and description are emptied.
  if (parts.country.isEmpty() && !parts.ip && !parts.loading && parts.node.isEmpty()) {
    auto* none = new DashboardLine(QStringLiteral("—"), outboundLineStyle);
    none->setAccessibleName(QString());
    none->setAccessibleDescription(QString());
    return none;
  }
  auto* line = new QWidget;
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(orvia::space::xs);
  if (!parts.country.isEmpty()) {
    row->addWidget(new DashboardLine(countryFlagEmoji(parts.country), [](const orvia::ThemeData& th) {
      return dashboardFlagStyle(outboundLineStyle(th).fontSize.value_or(13));
    }));
  }
  if (parts.ip) {
    auto* ip = new IpQualityText(container, *parts.ip);
    ip->setThemeStyle(orvia::AppTextStyle::footnote);
    row->addWidget(ip);
  } else if (parts.loading) {
    row->addWidget(new orvia::SkeletonText(88));
  } else if (!parts.node.isEmpty()) {
    row->addWidget(new DashboardLine(parts.node, outboundLineStyle), 1);
  }
  // A spacer of stretch 0 after the content: a node name with stretch 1 still takes the free
  // width, while a flag, address or placeholder stays at the start.
  row->addStretch(0);
  if (!parts.ip) return line;
  state::Container* c = &container;
  // Created with an empty config first, because the press handler needs the region itself as the
  // context for the sheet. The address is copied into the handler, as `parts` does not outlive
  // this call.
  auto* press = new orvia::PressRegion({});
  press->setConfig({.onPressed = [press, c, ip = *parts.ip] { showIpQualitySheet(press, *c, ip); },
                    .shape = orvia::AppShape::all(4),
                    .overlay = orvia::StateOverlay{.hovers = true, .presses = true}});
  press->setChild(line);
  new orvia::Tooltip(press, AppLocalizations().outboundIp());
  return press;
}

// The text form of outboundLine(), recorded in the sheet's lines_. It follows the same precedence
// of address, lookup, node name, so a change to one belongs in the other. A known country with a
// failed lookup gives the flag, a space and the node name.
QString outboundLineText(const OutboundLineParts& parts, bool hideIp) {
  QStringList out;
  if (!parts.country.isEmpty()) out << countryFlagEmoji(parts.country);
  if (parts.ip) out << ipShownText(*parts.ip, hideIp);
  else if (parts.loading) out << QStringLiteral("…");
  else if (!parts.node.isEmpty()) out << parts.node;
  return out.isEmpty() ? QStringLiteral("—") : out.join(u' ');
}

}  // namespace

// The builder captures the container by pointer and nothing of `context`; the container has to
// outlive the sheet.
void showServiceStatusSheet(QWidget* context, state::Container& container) {
  state::Container* c = &container;
  orvia::showSheet([c](QWidget* parent) -> QWidget* { return new ServiceStatusSheet(*c, parent); }, context);
}

ServiceStatusSheet::ServiceStatusSheet(state::Container& container, QWidget* parent) : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("serviceStatusSheet"));
  scaffold_ = new Scaffold({}, this);
  column(this)->addWidget(scaffold_);
  lifetime_ += container_.listen(state::enabledServiceTargetsProvider, [this](const auto&, const auto&) { rebuild(); });
  lifetime_ += container_.listen(state::serviceStatusProvider, [this](const auto&, const auto&) { rebuild(); });
  // Needed besides the service results because the subtitles depend on address lookups that finish
  // on their own.
  lifetime_ += container_.listen(state::outboundIpProbeProvider, [this](const auto&, const auto&) { rebuild(); });
  rebuild();
}

ServiceStatusSheet::~ServiceStatusSheet() {
  // As in the card, listeners end before the watches are released. nodes_ is a set, so each node
  // gets one unwatch() for its one watch().
  lifetime_.end();
  auto& ips = container_.notifier(state::outboundIpProbeProvider);
  for (const QString& n : nodes_) ips.unwatch(n);
}

void ServiceStatusSheet::checkAll() {
  container_.notifier(state::serviceStatusProvider).refresh(container_.read(state::enabledServiceTargetsProvider));
}

// Builds the rows and, in the same pass, collects the nodes whose addresses they need. The watches
// are then brought in line with that set and the page is put into the scaffold.
void ServiceStatusSheet::rebuild() {
  const AppLocalizations t;
  const auto targets = container_.read(state::enabledServiceTargetsProvider);
  const auto& probes = container_.read(state::serviceStatusProvider);
  const auto& ips = container_.read(state::outboundIpProbeProvider);
  const bool hideIp = container_.read(state::appSettingProvider).hideIp;
  bool anyProbing = false;
  std::set<QString> nodes;
  std::vector<QWidget*> rows;
  rows_.clear();
  lines_.clear();
  for (ServiceTarget target : targets) {
    const auto entry = probes.entryOf(target);
    // Nothing is held back here, unlike on the card: a failure shows as soon as the entry has it.
    const ServiceView v = serviceViewOf(target, entry, false);
    // Decides the row's look on its own. During a repeated check the row shows placeholders even
    // if the entry still has an earlier result.
    const bool busy = entry.phase == state::ProbePhase::probing;
    anyProbing = anyProbing || busy;
    // Taken from the check whatever the phase is. If a running probe still carries its last value,
    // its node therefore stays in the set and is not unwatched in between.
    const QString node = v.check && !v.check->chains.isEmpty() ? v.check->chains.first() : QString();
    // A set, because several services may leave through the same node, which is then watched once.
    if (!node.isEmpty()) nodes.insert(node);
    const auto ipEntry = node.isEmpty() ? state::ProbeEntry<IpInfo>{} : ips.entryOf(node);
    OutboundLineParts way;
    way.node = node;
    way.country = ipEntry.value ? ipEntry.value->countryCode : QString();
    // The address's country comes first and the region reported by the service is the fallback. A
    // failed lookup with region "JP" still gets a flag.
    if (way.country.isEmpty() && v.check && v.check->region) way.country = *v.check->region;
    if (ipEntry.value && !ipEntry.value->ip.isEmpty()) way.ip = ipEntry.value->ip;
    // A node without an address value is being looked up unless the lookup failed. After a failure
    // this is false and the line falls back to the node name.
    way.loading = !node.isEmpty() && ipEntry.phase != state::ProbePhase::failed && !ipEntry.value;
    const auto [text, tone] = v.status();
    rows_ << nameOf(target) + QStringLiteral(": ") + (busy ? t.loading() : text);
    lines_ << (busy ? QStringLiteral("…") : outboundLineText(way, hideIp));
    state::Container* c = &container_;
    std::function<void()> onTap;
    // Left empty while the service is being probed, so a tap can't request a second check on top
    // of the running one.
    if (!busy) onTap = [c, target] { c->notifier(state::serviceStatusProvider).refresh({target}); };
    ListItem* item = ListItem::plain({.title = nameOf(target),
                                      .titleLines = 1,
                                      .leading = new ServiceBadge(target, 40, 12, busy ? std::optional<ServiceTone>(ServiceTone::muted) : v.dot()),
                                      .trailing = busy ? static_cast<QWidget*>(new orvia::SkeletonText(44))
                                                  : new ServiceRowStatus(text, tone)},
                                     onTap);
    item->row()->setSubtitle(busy ? static_cast<QWidget*>(new orvia::SkeletonText(96)) : outboundLine(container_, way));
    rows.push_back(item);
  }
  // Each row's node is watched for its outbound address while the sheet shows it.
  auto& ipProbe = container_.notifier(state::outboundIpProbeProvider);
  // nodes_ still holds the previous set here. Nodes found in both sets are touched by neither loop
  // and keep their watch; nodes_ is replaced after both.
  for (const QString& n : nodes) {
    if (!nodes_.count(n)) ipProbe.watch(n);
  }
  for (const QString& n : nodes_) {
    if (!nodes.count(n)) ipProbe.unwatch(n);
  }
  nodes_ = nodes;
  auto* list = new orvia::ScrollColumn;
  QWidget* group = settingsGroup(rows);
  group->setContentsMargins(orvia::space::lg, orvia::space::sm, orvia::space::lg, orvia::space::lg);
  list->add(group, 0);
  ScaffoldConfig config{.body = list, .title = t.serviceStatus()};
  // A single probing service is enough to mark the action as busy, which covers checks started
  // from a row as well as from this button.
  config.actions.push_back(orvia::IconButtonData{orvia::Glyphs::bolt(), [this] { checkAll(); }, t.serviceCheckAll(), anyProbing});
  state::Container* c = &container_;
  config.actions.push_back(orvia::IconButtonData{DashboardGlyphs::sliders(), [this, c] {
    orvia::showSheet([c](QWidget* parent) -> QWidget* { return new ServiceManageView(*c, parent); }, this);
  }, t.serviceManage()});
  scaffold_->setConfig(config);
}

// ---- manager

namespace {

// The manager's rows in one rounded group that the user reorders by dragging a row: the row
// lifts under the pointer, the others make room, and the drop reports (from, final index).
// Near the edges of the scrolling page the page scrolls along.
class ServiceOrderColumn : public QWidget {
 public:
  // Takes over the rows, gives each the position that shapes its corners within the group, and
  // puts an event filter on it. Positions are set once here, not during a drag; after a drop that
  // changes the order the page builds a new column.
  ServiceOrderColumn(std::vector<QWidget*> rows, std::function<void(int, int)> onReorder, QWidget* parent = nullptr)
      : QWidget(parent), rows_(std::move(rows)), onReorder_(std::move(onReorder)) {
    setObjectName(QStringLiteral("serviceOrder"));
    // Rows are placed by hand in place(), without a layout, so the column itself has to tell its
    // parent how high it is at a given width.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    const int n = int(rows_.size());
    for (int i = 0; i < n; ++i) {
      QWidget* row = rows_[std::size_t(i)];
      const orvia::ItemPosition position = orvia::itemPositionIn(i, n);
      if (auto* item = dynamic_cast<orvia::DecorationListItem*>(row)) {
        orvia::DecorationListItemConfig c = item->config();
        c.position = position;
        item->setConfig(c);
      } else {
        orvia::ItemPositionProvider::provide(row, position);
      }
      row->setParent(this);
      // Lets the column see a row's mouse events before the row does, so it can let taps through
      // and take over once a drag begins.
      row->installEventFilter(this);
    }
    scroll_.setInterval(20);
    QObject::connect(&scroll_, &QTimer::timeout, this, [this] { autoScroll(); });
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    int h = 0;
    for (QWidget* row : rows_) h += rowHeight(row, width);
    return h;
  }
  // Computed for a nominal width of 400; the height at the real width comes from heightForWidth().
  QSize sizeHint() const override { return QSize(400, heightForWidth(400)); }
  bool dragging() const { return drag_.has_value(); }
  // Drag steps in this column's coordinates.
  void beginDrag(int index, QPointF at) {
    // An index outside the rows starts nothing.
    if (index < 0 || index >= int(rows_.size())) return;
    // `grab` keeps the point where the row was taken. A pointer at 130 on a row whose top is 112
    // gives 18, and later moves subtract it so the row doesn't jump.
    drag_ = Drag{index, at.y() - rows_[std::size_t(index)]->y(), double(rows_[std::size_t(index)]->y())};
    rows_[std::size_t(index)]->raise();
    scroll_.start();
    place();
  }
  void moveDrag(QPointF at) {
    if (!drag_) return;
    // Keeps the row inside the column: with height 280 and a row of 56 its top ranges from 0 to
    // 224. The inner maximum keeps the upper bound from falling below the lower one, which
    // std::clamp requires.
    drag_->y = std::clamp(at.y() - drag_->grab, 0.0, double(std::max(0, height() - rows_[std::size_t(drag_->from)]->height())));
    place();
  }
  void endDrag() {
    if (!drag_) return;
    // Both are read before the drag is reset, since dropIndex() returns -1 without one.
    const int from = drag_->from, to = dropIndex();
    drag_.reset();
    scroll_.stop();
    press_.reset();
    place();
    // Last on purpose: after this call no member is used, so the callback may do as it likes with
    // the column. It also runs when the row lands where it started, with `from` equal to `to`.
    if (onReorder_) onReorder_(from, to);
  }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }
  void paintEvent(QPaintEvent*) override {
    if (!drag_) return;
    // The lifted row's soft shadow, so it reads as above the rows it passes.
    const QRect r = rows_[std::size_t(drag_->from)]->geometry();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    orvia::paintBlurredShape(p, orvia::roundedItemPath(QRectF(r).translated(0, 3), {24, 24, 24, 24}),
                             QColor::fromRgbF(0, 0, 0, 0.22f), 10, devicePixelRatioF());
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* row = qobject_cast<QWidget*>(watched);
    const auto at = std::find(rows_.begin(), rows_.end(), row);
    // Events of other objects pass through. So does the artificial release sent below, which is
    // meant for the row and must not end the drag being started.
    if (at == rows_.end() || cancelling_) return false;
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        // The press is noted but not consumed, so the row reacts to it as usual and a tap still
        // works.
        if (e->button() == Qt::LeftButton) press_ = Press{int(at - rows_.begin()), row->mapTo(this, e->position())};
        return false;
      }
      case QEvent::MouseMove: {
        if (!press_) return false;
        const QPointF here = row->mapTo(this, static_cast<QMouseEvent*>(event)->position());
        if (!drag_) {
          // Only vertical travel counts. With a drag distance of 10, a move of 7 up or down leaves
          // the press with the row, as does a purely sideways move.
          if (std::abs(here.y() - press_->at.y()) < QApplication::startDragDistance()) return false;
          // The row's own press ends here, away from it: the drop, not a tap, follows.
          const Press press = *press_;
          QMouseEvent cancel(QEvent::MouseButtonRelease, QPointF(-1e4, -1e4), QPointF(-1e4, -1e4), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
          // sendEvent() delivers synchronously and comes back through this filter. Without the
          // flag the release branch would clear press_ in the middle of the start.
          cancelling_ = true;
          QApplication::sendEvent(row, &cancel);
          cancelling_ = false;
          // Starts from the point of the press rather than the present one, so the grab offset is
          // where the row was taken; moveDrag() below then catches up.
          beginDrag(press.index, press.at);
        }
        // Kept in global coordinates because the column shifts under a resting pointer when the
        // page scrolls; autoScroll() maps it back.
        lastGlobal_ = static_cast<QMouseEvent*>(event)->globalPosition();
        moveDrag(here);
        return true;
      }
      case QEvent::MouseButtonRelease:
        // No drag began, so the release belongs to the row and completes its tap.
        if (!drag_) {
          press_.reset();
          return false;
        }
        endDrag();
        // Consumed, as the row already had its release when the drag started.
        return true;
      default: return false;
    }
  }

 private:
  struct Press {
    int index;
    // In the column's coordinates, like the positions given to beginDrag() and moveDrag().
    QPointF at;
  };
  struct Drag {
    // Index in rows_, whose order does not change during a drag.
    int from;
    double grab;  // pointer offset inside the row
    double y;     // the row's top
  };
  static int rowHeight(QWidget* row, int width) {
    return row->hasHeightForWidth() ? row->heightForWidth(width) : row->sizeHint().height();
  }
  // The final index of the lifted row, found by comparing its centre with those of the other rows
  // stacked as if it were absent. With three rows of 56, row 0 dragged to y 40 has its centre at
  // 68: that is past 28 but not 84, so the result is 1.
  int dropIndex() const {
    if (!drag_) return -1;
    const int w = width();
    const double centre = drag_->y + rowHeight(rows_[std::size_t(drag_->from)], w) / 2.0;
    double y = 0;
    int index = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      if (int(i) == drag_->from) continue;
      const int h = rowHeight(rows_[i], w);
      // Passing row i means landing right after it. A row before `from` gives i + 1; one after
      // `from` has moved up by one through the removal, so its own i is the slot.
      if (centre > y + h / 2.0) index = int(i < std::size_t(drag_->from) ? i + 1 : i);
      y += h;
    }
    return std::clamp(index, 0, int(rows_.size()) - 1);
  }
  void place() {
    const int w = width();
    // Before the first layout there is no width to compute row heights from; resizeEvent() calls
    // again.
    if (w <= 0) return;
    std::vector<int> order;
    for (int i = 0; i < int(rows_.size()); ++i) order.push_back(i);
    if (drag_) {
      // Removal comes before insertion because dropIndex() counts places with the lifted row taken
      // out.
      order.erase(order.begin() + drag_->from);
      order.insert(order.begin() + dropIndex(), drag_->from);
    }
    int y = 0;
    for (int i : order) {
      QWidget* row = rows_[std::size_t(i)];
      const int h = rowHeight(row, w);
      // The lifted row stands at its own y, yet `y` still advances by its height in the slot where
      // it would drop. That leaves the gap the other rows make for it.
      row->setGeometry(0, drag_ && i == drag_->from ? int(std::lround(drag_->y)) : y, w, h);
      y += h;
    }
    update();
  }
  // While a row is lifted, the page scrolls by as much as the row reaches past its viewport,
  // every 20 ms, and the row stays under the pointer.
  void autoScroll() {
    if (!drag_) return;
    QScrollArea* area = nullptr;
    for (QWidget* w = parentWidget(); w && !area; w = w->parentWidget()) area = qobject_cast<QScrollArea*>(w);
    if (!area) return;
    QWidget* viewport = area->viewport();
    const QRect row = rows_[std::size_t(drag_->from)]->geometry();
    const int top = mapTo(viewport, row.topLeft()).y();
    const int bottom = top + row.height();
    int overDrag = 0;
    // A row whose bottom is at 620 in a viewport of 600 gives 20; one whose top is at -12 gives
    // -12. The further the row is pushed out, the faster the page moves. The top is tested last
    // and wins if the row reaches past both edges.
    if (bottom > viewport->height()) overDrag = bottom - viewport->height();
    if (top < 0) overDrag = top;
    if (overDrag == 0) return;
    QScrollBar* bar = area->verticalScrollBar();
    const int before = bar->value();
    bar->setValue(std::clamp(before + overDrag, bar->minimum(), bar->maximum()));
    // The page moved under the pointer, so the same global point now means another place in the
    // column and the row is put there. At the end of the range the value does not change and
    // nothing is moved.
    if (bar->value() != before) moveDrag(mapFromGlobal(lastGlobal_));
  }
  std::vector<QWidget*> rows_;
  std::function<void(int, int)> onReorder_;
  std::optional<Press> press_;
  std::optional<Drag> drag_;
  QPointF lastGlobal_;
  bool cancelling_ = false;
  QTimer scroll_;
};

}  // namespace


// Rewrites the list of disabled ids, dropping duplicates on the way. From a, b, a, switching c off
// gives a, b, c, and switching b on gives a. The target is removed before it may be appended, so
// it never appears twice.
void ServiceManageView::toggle(state::Container& container, ServiceTarget target, bool enabled) {
  container.notifier(state::appSettingProvider).update([target, enabled](AppSettingProps s) {
    QStringList ids;
    for (const QString& id : s.disabledServices) {
      if (!ids.contains(id)) ids << id;
    }
    ids.removeAll(idOf(target));
    if (!enabled) ids << idOf(target);
    s.disabledServices = ids;
    return s;
  });
}

// `to` is the place in the list after the removal, as the column reports it: on a, b, c, d, moving
// 0 to 2 gives b, c, a, d. A bad `from` changes nothing and `to` is clamped. The complete order is
// saved, disabled services included, so they keep their place.
void ServiceManageView::reorder(state::Container& container, int from, int to) {
  auto all = container.read(state::serviceTargetsProvider);
  if (from < 0 || from >= int(all.size())) return;
  const ServiceTarget moved = all[std::size_t(from)];
  all.erase(all.begin() + from);
  all.insert(all.begin() + std::clamp(to, 0, int(all.size())), moved);
  QStringList ids;
  for (ServiceTarget t : all) ids << idOf(t);
  container.notifier(state::appSettingProvider).update([ids](AppSettingProps s) {
    s.serviceOrder = ids;
    return s;
  });
}

ServiceManageView::ServiceManageView(state::Container& container, QWidget* parent) : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("serviceManageView"));
  scaffold_ = new Scaffold({}, this);
  column(this)->addWidget(scaffold_);
  lifetime_ += container_.listen(state::serviceTargetsProvider, [this](const auto&, const auto&) { rebuild(); });
  lifetime_ += container_.listen(state::enabledServiceTargetsProvider, [this](const auto&, const auto&) { rebuild(); });
  rebuild();
}

ServiceManageView::~ServiceManageView() { lifetime_.end(); }

void ServiceManageView::rebuild() {
  const AppLocalizations t;
  const auto all = container_.read(state::serviceTargetsProvider);
  const auto enabled = container_.read(state::enabledServiceTargetsProvider);
  const QStringList disabled = container_.read(state::appSettingProvider).disabledServices;
  // The room the card last published in syncShown(), which may exceed the number of services it
  // shows.
  const int shownCount = container_.read(state::shownServiceCountProvider);
  int enabledCount = 0;
  // Counted over the listed targets rather than from the length of the disabled list, so a stored
  // id that matches no target can't distort the number that locks the last switch.
  for (ServiceTarget s : all) enabledCount += disabled.contains(idOf(s)) ? 0 : 1;
  std::vector<QWidget*> rows;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const ServiceTarget target = all[i];
    const bool on = !disabled.contains(idOf(target));
    // For a target missing from `enabled` this is the list's size, which alone could still be
    // below shownCount; hence `on` is tested as well. With room for four, positions 0 to 3 get the
    // note.
    const auto pos = std::find(enabled.begin(), enabled.end(), target) - enabled.begin();
    const bool onDashboard = on && pos < shownCount;
    state::Container* c = &container_;
    // The only enabled service keeps its switch locked so that one always stays on.
    std::function<void(bool)> change;
    if (!(on && enabledCount <= 1)) change = [c, target](bool v) { toggle(*c, target, v); };
    rows.push_back(ListItem::toggle({.title = nameOf(target),
                                     .subtitle = onDashboard ? std::optional<QString>(t.serviceShownOnDashboard()) : std::nullopt,
                                     .leading = new ServiceBadge(target, 40, 12, std::nullopt, on)},
                                    on, change));
  }
  auto* list = new orvia::ScrollColumn;
  // `this` is the timer's context object, so the deferred call is dropped if the page is destroyed
  // before it runs.
  auto* order = new ServiceOrderColumn(rows, [this](int from, int to) {
    // After the event: the drop rebuilds this page, rows and column included.
    QTimer::singleShot(0, this, [this, from, to] { reorder(container_, from, to); });
  });
  auto* group = new QWidget;
  column(group)->addWidget(order);
  group->setContentsMargins(orvia::space::lg, orvia::space::sm, orvia::space::lg, orvia::space::lg);
  list->add(group, 0);
  order_ = order;
  scaffold_->setConfig({.body = list, .title = t.serviceManage()});
}

}  // namespace veldra
