/*
 * Builds and paints the dashboard card that shows whether the core runs, through which address or
 * node traffic leaves, and a button to start or stop it. Provider changes reach the card's
 * `refresh`, which reads the state anew and hands it to the chip, toggle, badge and text lines
 * through their setters. A press goes the other way: the toggle calls an action and changes its
 * look once the state comes back through `refresh`. Node mode, set by `nodeLabel` in the config,
 * puts the node's name in the address line and leaves out quality and organization. The pure
 * functions before the widgets hold the wording and the geometry.
 */
#include "views/dashboard/cards/current_outbound_card.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

#include "actions/common_action.h"
#include "base/text_utils.h"
#include "components/app_glyphs.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/focus/focus_ring_rule.h"
#include "orvia_ui/glass/liquid_glass.h"
#include "orvia_ui/icons/glyph_painter.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/runtime/animation_controller.h"
#include "orvia_ui/runtime/curves.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "orvia_ui/runtime/scope.h"
#include "orvia_ui/shapes/material_shapes.h"
#include "orvia_ui/shapes/polygon_morph.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/theme/spacing.h"
#include "orvia_ui/widgets/glyph_icon.h"
#include "orvia_ui/widgets/activity_indicator.h"
#include "state/collections/profiles.h"
#include "state/providers/core_params.h"
#include "state/providers/ip_quality.h"
#include "state/providers/routed_probes.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "views/dashboard/dashboard_blocks.h"
#include "views/dashboard/dashboard_glyphs.h"
#include "views/dashboard/probe_start_hold.h"
#include "views/ip_quality/ip_quality_sheet.h"

namespace veldra {

namespace {

// Shared by the toggle's morph and the card's decoration, so that both move at one pace when the
// core starts or stops.
constexpr auto kRunMotion = orvia::milliseconds(450);

orvia::TextStyle labelStyle(const orvia::ThemeData& t) { return DashboardText::label(t); }
// Tabular figures keep the digits equally wide, so the run time doesn't jitter as it counts.
orvia::TextStyle valueStyle(const orvia::ThemeData& t) {
  orvia::TextStyle s = orvia::themeTextStyle(t, orvia::AppTextStyle::subheadline, true).toTabular();
  s.color = t.colorScheme().onSurface.toQColor();
  return s;
}

// Mixes channel by channel, alpha included. `t` is clamped because the caller's animation
// overshoots 1 (ease-out-back), which could push a channel out of the 0 to 1 range that `fromRgbF`
// takes.
QColor blend(const QColor& a, const QColor& b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                          a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

// Lays `top` on `bottom` by the alpha of `top` and returns an opaque colour: the alpha of `bottom`
// is not looked at. White at alpha 0.10 on black gives 0.10 in each channel.
QColor over(QColor top, const QColor& bottom) {
  const double a = top.alphaF();
  return QColor::fromRgbF(top.redF() * a + bottom.redF() * (1 - a), top.greenF() * a + bottom.greenF() * (1 - a),
                          top.blueF() * a + bottom.blueF() * (1 - a));
}

const orvia::shapes::Morph& runMorph() {
  // Matched once for the process; frames only sample it.
  static const orvia::shapes::Morph morph(*orvia::shapes::MaterialShapes::circle(), *orvia::shapes::MaterialShapes::cookie9Sided());
  return morph;
}

// The header: glyph, title and the status chip right after the title; when the column is too
// narrow for both on one line, the chip wraps below the title so that the title stays whole.
class StatusHeader : public QWidget {
 public:
  // The chip is made by the card, which keeps its own pointer to it for later updates; the header
  // becomes its parent and places it by hand, without a layout.
  StatusHeader(const QString& title, DashboardChip* chip, QWidget* parent = nullptr) : QWidget(parent), chip_(chip) {
    setObjectName(QStringLiteral("statusHeader"));
    icon_ = new orvia::GlyphIcon(DashboardGlyphs::activity(), this);
    icon_->setIconSize(int(kGlyph));
    title_ = new DashboardLine(title, DashboardText::mobileCardTitle, this);
    title_->setObjectName(QStringLiteral("dashboardCardTitle"));
    chip_->setParent(this);
    // Not fixed upright: a fixed policy would hold the header at one line's height.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  bool hasHeightForWidth() const override { return true; }
  // Uses the same fit test as `resizeEvent`, so the height reserved matches the placement. With a
  // line of 24 and a chip of 22, the wrapped header asks for 24 + 6 + 22 = 52.
  int heightForWidth(int width) const override {
    return oneLine(width) ? lineHeight() : lineHeight() + int(kLineSpacing) + chip_->sizeHint().height();
  }
  // The preferred width is that of the unwrapped header; the minimum below covers glyph and title
  // alone, which lets a layout squeeze the header to where the chip wraps.
  QSize sizeHint() const override { return QSize(int(titleEnd()) + int(kSpacing) + chip_->sizeHint().width(), lineHeight()); }
  QSize minimumSizeHint() const override { return QSize(int(titleEnd()), lineHeight()); }
  bool wrapped() const { return !oneLine(width()); }

 protected:
  // The title or the chip changed size (a new text scale): placed again.
  bool event(QEvent* e) override {
    // The children are placed by hand, so their size requests must lead to a new placement here.
    // The null event is fine because `resizeEvent` doesn't read its argument.
    if (childAskedForSize(this, e)) resizeEvent(nullptr);
    return QWidget::event(e);
  }
  void resizeEvent(QResizeEvent*) override {
    const int h = lineHeight();
    icon_->setGeometry(0, (h - int(kGlyph)) / 2, int(kGlyph), int(kGlyph));
    const int titleX = int(kGlyph + kSpacing);
    // The title gets at most the room right of the glyph, and zero rather than a negative width
    // when the header is narrower than the glyph.
    const int titleW = std::min(title_->sizeHint().width(), std::max(0, width() - titleX));
    title_->setGeometry(titleX, 0, titleW, h);
    const QSize chip = chip_->sizeHint();
    if (oneLine(width())) {
      chip_->setGeometry(titleX + titleW + int(kSpacing), (h - chip.height()) / 2, chip.width(), chip.height());
    } else {
      // On its own line the chip starts at the left edge and is cut to the header's width if it is
      // wider.
      chip_->setGeometry(0, h + int(kLineSpacing), std::min(chip.width(), width()), chip.height());
    }
  }

 private:
  static constexpr double kGlyph = 18, kSpacing = 8, kLineSpacing = 6;
  // The title laid out at a larger text scale makes the line taller.
  int lineHeight() const {
    return std::max(int(std::ceil(dashboardHeaderHeight(DashboardDensityScope::scaleOf(this)))), title_->sizeHint().height());
  }
  double titleEnd() const { return kGlyph + kSpacing + title_->sizeHint().width(); }
  // An exact fit still counts as one line: with a title of 60 and a chip of 70 the need is 18 + 8
  // + 60 + 8 + 70 = 164, so the chip wraps at 163.
  bool oneLine(int width) const { return titleEnd() + kSpacing + chip_->sizeHint().width() <= width; }
  DashboardChip* chip_;
  orvia::GlyphIcon* icon_ = nullptr;
  DashboardLine* title_ = nullptr;
};

}  // namespace

// ---- pure pieces

OutboundMetrics::NodeLayout OutboundMetrics::nodeLayoutFor(double x) {
  // Both distances are measured from the card's right edge: `r` to the end of the exit column, `k`
  // to the decoration's centre. A smaller decoration keeps that centre, see the offset in
  // `paintEvent`.
  const double r = paddingH + gap + toggleSlot;
  const double k = decorationSize / 2 + decorationEnd;
  const double maxRadius = 1.153 / (2 * std::cos(M_PI / 12));
  // The width the exit column should keep: 112, or its whole width when it has less. A negative
  // `x` counts as 0.
  const double keep = std::clamp(x, 0.0, 112.0);
  // Solves for the size at which the decoration's reach from its centre plus 6 of clearance leaves
  // `keep` to the column. The clamp then holds it between toggle and full size, so a very narrow
  // column may end up with less than `keep`, and a wide one with more.
  const double size = std::clamp((x + r - keep - 6 - k) / maxRadius, toggleSize, decorationSize);
  // The intrusion is how far the decoration and its clearance reach into the column, zero if they
  // stay outside. Where the size was not clamped, `x` = 200 gives 200 - 112 = 88.
  return {size, std::max(0.0, k + size * maxRadius + 6 - r)};
}

// The order of the tests matters: suspension counts only while running, and its text is the same
// in both wordings. The connected wording also turns the stopped state from idle into a warning.
OutboundChip outboundStatusChip(bool running, bool suspended, bool connectedWording) {
  const AppLocalizations t;
  if (running && suspended) return {t.suspended(), DashboardChipTone::warn};
  if (running) return {connectedWording ? t.connected() : t.running(), DashboardChipTone::ok};
  if (connectedWording) return {t.notConnected(), DashboardChipTone::warn};
  return {t.notRunning(), DashboardChipTone::idle};
}

// Negative times show as zero, and 3725000 ms becomes 01:02:05. Hours stop at 999 while minutes
// and seconds go on, so the text has at most nine characters.
QString runTimeText(qint64 ms) {
  const qint64 total = std::max<qint64>(0, ms / 1000);
  const qint64 h = std::min<qint64>(total / 3600, 999), m = (total / 60) % 60, s = total % 60;
  return QStringLiteral("%1:%2:%3").arg(h, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
}

// Hiding comes first, so no part of the address shows in either mode, and even an empty address
// yields the asterisks; `refresh` therefore decides visibility by the address and not by this
// text. In node mode an address with a colon is cut to its first half, rounded up: 39 characters
// become 20 and three dots.
QString exitIpText(const QString& ip, bool nodeMode, bool hideIp) {
  if (hideIp) return QStringLiteral("*****");
  if (nodeMode && ip.contains(u':')) return ip.left((ip.size() + 1) / 2) + QStringLiteral("...");
  return ip;
}

// ---- run control

// The icon (and focus ring) over the glass pane: the pane draws behind its children.
class StartToggleInk : public QWidget {
 public:
  StartToggleInk(StartToggle* toggle, QWidget* parent) : QWidget(parent), toggle_(toggle) {
    // Ink and pane both let the mouse through, so hover and presses reach the toggle itself.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    toggle_->paintInk(painter);
  }

 private:
  StartToggle* toggle_;
};

// The glow under the run control, beside it in its parent and larger than it: the rings
// widen and drop below the shape, past the control's own square.
class StartToggleGlow : public QWidget {
 public:
  StartToggleGlow(StartToggle* toggle, QWidget* parent) : QWidget(parent), toggle_(toggle) {
    setObjectName(QStringLiteral("runControlGlow"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
  }
  // Room around the control: the widest ring's growth, and below it also the drop.
  static QMargins margins(double size) {
    // Half the growth falls on each side, rounded up with one pixel to spare for soft edges. A
    // control of 56 grows by 56 * 0.125 / 2 = 3.5, so the margins are 5 on three sides and 5 + 6 =
    // 11 below.
    const int grow = int(std::ceil(size * kGlowGrowth / 2)) + 1;
    return QMargins(grow, grow, grow, grow + int(std::ceil(kGlowDrop)));
  }
  static constexpr int kGlowRings = 5;
  static constexpr double kGlowGrowth = kGlowRings * 0.025, kGlowDrop = 6;

 protected:
  void paintEvent(QPaintEvent*) override {
    // The glow belongs to the toggle's parent, not to the toggle, hence the guarded pointer.
    if (!toggle_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Both geometries are in the parent's coordinates, so their difference is the toggle's corner
    // as seen from inside the glow.
    toggle_->paintGlow(painter, QPointF(toggle_->geometry().topLeft() - geometry().topLeft()));
  }

 private:
  QPointer<StartToggle> toggle_;
};

StartToggle::StartToggle(double size, std::function<void()> onToggle, QWidget* parent)
    : QWidget(parent), size_(size), onToggle_(std::move(onToggle)), theme_(this, [this] {
        restyleGlass();
        update();
      }) {
  setFixedSize(int(size), int(size));
  setFocusPolicy(Qt::StrongFocus);
  controller_ = std::make_unique<orvia::AnimationController>(orvia::FrameClock::of(this), kRunMotion);
  // Runs at each step of the morph. Glow and focus ring are painted outside the toggle's own
  // rectangle, so an update of the toggle alone would leave them at the old outline.
  repaint_ = controller_->listen([this] {
    restyleGlass();
    update();
    if (glow_) glow_->update();
    if (standOff_) standOff_->repaint();
  });
  setAccessibleName(label());
  setToolTip(label());
  glassScope_ = orvia::Scope<orvia::LiquidGlassSettings>::watch(this, [this](const orvia::LiquidGlassSettings*, orvia::AspectMask) {
    followGlass();
  });
  // Takes up the glass setting as it is at construction. This can already call `fill`, before the
  // focus rule below exists.
  followGlass();
  // The ring stands off the shape, past the control's square: a frame above paints it there.
  standOff_ = std::make_unique<orvia::StandOffRing>(this, [this](QPainter& p, const QRectF& at) {
    const auto theme = orvia::Theme::of(theme_);
    if (!theme) return;
    const orvia::BorderSide side = orvia::focusRingSide(theme->colorScheme(), true);
    // Scales the outline so that the stroke's middle lies half of `strokeAlign` times its width
    // outside the shape. For size 56, width 2 and align 1 the factor is 58 / 56, one pixel further
    // out on each side.
    const double s = 1 + side.strokeAlign * side.width / size_;
    p.translate(at.topLeft() + QPointF(size_ / 2, size_ / 2));
    p.scale(s, s);
    p.translate(-size_ / 2, -size_ / 2);
    // The pen is scaled with the painter, so its width is divided by the factor to come out as the
    // theme gives it.
    p.setPen(QPen(side.color.toQColor(), side.width / s));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape());
  });
  // Made after `standOff_`, which its callback uses. The fill also depends on focus, so the glass
  // is restyled along with the ring.
  ring_ = std::make_unique<orvia::FocusRingRule>(this, [this] {
    standOff_->setShown(ring_->shown());
    restyleGlass();
    update();
  });
}

StartToggle::~StartToggle() {
  // The rule goes first because its callback reaches into the ring, and both before the members
  // they draw from. The glow is the parent's child and would outlive the toggle if it were not
  // deleted here.
  ring_.reset();
  standOff_.reset();
  delete glow_;
}

// Tolerates a missing rule, since the glass is first styled in the constructor before the rule is
// made.
bool StartToggle::focusRingShown() const { return ring_ && ring_->shown(); }

orvia::AccessibleNode StartToggle::accessibleNode() const {
  return {.role = QAccessible::Button,
          .name = label(),
          .disabled = !enabled_,
          .focusable = true,
          .actions = {QAccessibleActionInterface::pressAction()}};
}

void StartToggle::accessibleAction(const QString& action) {
  // Assistive tools can call this at will, so the enabled state is tested here just as for mouse
  // and keys.
  if (action == QAccessibleActionInterface::pressAction() && enabled_ && onToggle_) onToggle_();
}

bool StartToggle::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::ParentChange:
      // The glow must be a sibling to be stacked under the toggle, so a new parent needs a new
      // glow.
      delete glow_;
      if (parentWidget()) glow_ = new StartToggleGlow(this, parentWidget());
      placeGlow();
      break;
    // Being a sibling, the glow doesn't move, show or hide with the toggle on its own.
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
      placeGlow();
      break;
    default:
      break;
  }
  return QWidget::event(event);
}

void StartToggle::placeGlow() {
  if (!glow_) return;
  glow_->setGeometry(geometry().marginsAdded(StartToggleGlow::margins(size_)));
  // Asks for visibility relative to the parent, so the glow is marked visible even while the
  // window itself is not shown yet.
  glow_->setVisible(isVisibleTo(parentWidget()));
  glow_->stackUnder(this);
  glow_->update();
}

void StartToggle::followGlass() {
  const bool on = orvia::LiquidGlassScope::of(this);
  // Acts only when the setting flips; other changes of the glass settings leave the existing pane
  // as it is.
  if (on == (glass_ != nullptr)) return;
  if (!on) {
    delete glass_;
    glass_ = nullptr;
    update();
    return;
  }
  glass_ = new orvia::LiquidGlass(this);
  // The morph doesn't take this value, so the restyle below is sure to give the new pane its
  // outline.
  glassShapeAt_ = -1;
  glass_->setObjectName(QStringLiteral("runControlGlass"));
  glass_->setAttribute(Qt::WA_TransparentForMouseEvents);
  glass_->setGeometry(rect());
  // A child of the pane: it is drawn on top of it and goes away with it when glass is switched
  // off.
  auto* ink = new StartToggleInk(this, glass_);
  ink->setGeometry(glass_->rect());
  glass_->show();
  ink->show();
  restyleGlass();
  update();
}

// Brings the pane in line with state, theme and morph. Called on each change of hover, press,
// focus or run state; without glass it does nothing and `paintEvent` draws the shape instead.
void StartToggle::restyleGlass() {
  if (!glass_) return;
  const auto theme = orvia::Theme::of(theme_);
  if (!theme) return;
  glass_->setGlassStyle(orvia::LiquidGlassStyle::tinted(theme->colorScheme(), orvia::Color::fromQColor(fill())));
  // The pane follows the morph: its outline is read again at each step.
  if (glassShapeAt_ != controller_->value()) {
    glassShapeAt_ = controller_->value();
    const QPainterPath outline = shape();
    // The outline is captured by value and is already in the toggle's coordinates, so the size
    // offered by the pane is not needed.
    glass_->setClipper([outline](const QSizeF&) { return outline; });
  }
  glass_->setPressed(pressed_ && enabled_);
  if (glow_) glow_->update();
  glass_->update();
  for (QWidget* child : glass_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->update();
}

void StartToggle::set(bool enabled, bool running, bool suspended) {
  // Compared before the new state is stored. The card calls this on each refresh, and an unchanged
  // run state must not restart the morph.
  const bool changed = running != running_;
  enabled_ = enabled;
  running_ = running;
  suspended_ = suspended;
  setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
  setAccessibleName(label());
  setToolTip(label());
  if (changed) {
    const auto d = orvia::motionDuration(theme_, kRunMotion);
    // Starting overshoots 1 and settles back; stopping speeds up towards 0. Code that samples the
    // value must cope with more than 1.
    controller_->animateTo(running ? 1.0 : 0.0, d, running ? orvia::curves::easeOutBack() : orvia::curves::easeInCubic());
  }
  restyleGlass();
  update();
  if (glow_) glow_->update();
}

QString StartToggle::label() const {
  const AppLocalizations t;
  // Suspension hides the run state in the name and tooltip, though a press still has its usual
  // effect.
  if (suspended_) return t.suspended();
  return running_ ? t.stop() : t.start();
}

QSize StartToggle::sizeHint() const { return QSize(int(size_), int(size_)); }

QPainterPath StartToggle::shape() const {
  // Not clamped, so the overshoot shows in the turn: 1.1 gives 44 degrees instead of 40.
  const double p = controller_->value();
  QTransform unit;
  // The calls act on the path from last to first: the unit shape is centred on the origin, scaled,
  // turned, then moved to the middle of the control. In another order it would swing around a
  // corner.
  unit.translate(size_ / 2, size_ / 2);
  // 40 degrees is a ninth of a turn, which brings the nine-sided shape back onto itself when the
  // start is done.
  unit.rotate(p * 40);
  unit.scale(size_, size_);
  unit.translate(-0.5, -0.5);
  return unit.map(runMorph().toPath(p));
}

QColor StartToggle::fill() const {
  const auto theme = orvia::Theme::of(theme_);
  if (!theme) return {};
  const auto& scheme = theme->colorScheme();
  const QColor base = enabled_ ? scheme.primary.toQColor() : DashboardColors::of(scheme).inset.toQColor();
  const QColor ink = enabled_ ? scheme.onPrimary.toQColor() : scheme.onSurfaceVariant.toQColor();
  // Focus outranks hover and a disabled control shows neither. The overlay is the ink colour, so
  // it contrasts with the base in any theme.
  const double strength = !enabled_ ? 0 : focusRingShown() ? 0.10 : hovered_ ? 0.08 : 0;
  QColor overlay = ink;
  overlay.setAlphaF(strength);
  // Flattened to an opaque colour, so the glow under the shape doesn't show through the fill.
  return over(overlay, base);
}

void StartToggle::paintGlow(QPainter& painter, QPointF origin) {
  const auto theme = orvia::Theme::of(theme_);
  if (!theme || !enabled_) return;
  // A soft primary glow under the shape, offset downwards: widening rings of low alpha. Under
  // glass it shows only around the pane.
  const QPainterPath shape = this->shape().translated(origin);
  if (glass_) {
    QPainterPath outside;
    outside.addRect(shape.boundingRect().adjusted(-size_, -size_, size_, size_));
    // The glass lets what is behind it through, so the shape itself is cut out of the painting
    // area.
    painter.setClipPath(outside.subtracted(shape));
  }
  QColor glow = theme->colorScheme().primary.toQColor();
  // The rings overlap, so their alphas build up near the shape: five layers of 0.06 give 1 -
  // 0.94^5, about 0.27, fading to 0.06 at the rim.
  glow.setAlphaF(0.3 / StartToggleGlow::kGlowRings);
  for (int i = 1; i <= StartToggleGlow::kGlowRings; ++i) {
    // Steps of 0.025, from 1.025 up to 1.125 for the widest ring, which is the growth `margins`
    // makes room for.
    const double grow = 1 + i * StartToggleGlow::kGlowGrowth / StartToggleGlow::kGlowRings;
    QTransform t;
    // Scales around the shape's centre and then lowers the result by the drop; read from the last
    // call to the first.
    t.translate(origin.x() + size_ / 2, origin.y() + size_ / 2 + StartToggleGlow::kGlowDrop);
    t.scale(grow, grow);
    t.translate(-origin.x() - size_ / 2, -origin.y() - size_ / 2);
    painter.fillPath(t.map(shape), glow);
  }
}

void StartToggle::paintEvent(QPaintEvent*) {
  if (glass_) return;  // the pane and the ink above it draw the rest
  const auto theme = orvia::Theme::of(theme_);
  if (!theme) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(shape(), fill());
  paintInk(painter);
}

// Draws the glyph for both ways of painting: from `paintEvent` without glass, from the ink widget
// with it. The painter is the caller's, so its transform is restored.
void StartToggle::paintInk(QPainter& painter) {
  const auto theme = orvia::Theme::of(theme_);
  if (!theme) return;
  const auto& scheme = theme->colorScheme();
  const QColor ink = enabled_ ? scheme.onPrimary.toQColor() : scheme.onSurfaceVariant.toQColor();
  const double icon = size_ * 0.34;
  const double p = controller_->value();
  painter.save();
  painter.translate((size_ - icon) / 2, (size_ - icon) / 2);
  // The overshoot of the morph is cut off here because the glyph blends between two ends.
  // Suspension replaces the blend with its own glyph.
  const orvia::GlyphPtr glyph = suspended_ ? DashboardGlyphs::signalLost() : AppGlyphs::playPause(std::clamp(p, 0.0, 1.0));
  orvia::paintGlyph(painter, QSizeF(icon, icon), *glyph, 1.0, ink);
  painter.restore();
}

void StartToggle::mousePressEvent(QMouseEvent* event) {
  // Other buttons go to the base class, which passes them on, so a parent can still react to them.
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressed_ = true;
  restyleGlass();
}

void StartToggle::mouseReleaseEvent(QMouseEvent* event) {
  // The pressed look ends wherever the pointer is, but the action needs a release inside the
  // control: dragging off it cancels the press.
  pressed_ = false;
  restyleGlass();
  if (enabled_ && rect().contains(event->position().toPoint()) && onToggle_) onToggle_();
}

void StartToggle::keyPressEvent(QKeyEvent* event) {
  // A disabled toggle leaves these keys to the base class, so they can travel on to a parent.
  if (enabled_ && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    if (onToggle_) onToggle_();
    return;
  }
  QWidget::keyPressEvent(event);
}

void StartToggle::enterEvent(QEnterEvent*) {
  hovered_ = true;
  restyleGlass();
  update();
}
void StartToggle::leaveEvent(QEvent*) {
  hovered_ = false;
  restyleGlass();
  update();
}
// ---- country badge

CountryBadge::CountryBadge(double size, std::function<void()> onRetry, QWidget* parent)
    : QWidget(parent), size_(size), onRetry_(std::move(onRetry)), theme_(this, [this] { update(); }) {
  setFixedSize(int(size), int(size));
  // The value counts turns and not progress from 0 to 1, which is why the range given here is so
  // wide.
  turns_ = std::make_unique<orvia::AnimationController>(
      orvia::FrameClock::of(this), orvia::AnimationController::Options{orvia::milliseconds(1500), std::nullopt, 0.0, 1e9, std::nullopt});
  repaint_ = turns_->listen([this] { update(); });
  // The name tells what a press does, since the badge's picture shows a country or a globe.
  const QString retry = AppLocalizations().retry();
  setAccessibleName(retry);
  setToolTip(retry);
}

CountryBadge::~CountryBadge() = default;

// An answer equal to the code itself counts as no flag. The badge then draws the globe instead of
// bare letters.
std::optional<QString> CountryBadge::flag() const {
  const QString code = code_.trimmed();
  if (code.isEmpty()) return std::nullopt;
  const QString flag = countryFlagEmoji(code);
  if (flag == code) return std::nullopt;
  return flag;
}

void CountryBadge::set(const QString& countryCode, bool running, bool spinning) {
  code_ = countryCode;
  running_ = running;
  // Spinning starts or stops only on a change, so repeated refreshes don't disturb a turn under
  // way.
  const bool changed = spinning != spinning_;
  spinning_ = spinning;
  setCursor(spinning ? Qt::ArrowCursor : Qt::PointingHandCursor);
  if (changed) spin();
  update();
}

void CountryBadge::spin() {
  // With motion switched off the duration is zero, and the badge stands upright instead of
  // turning.
  if (orvia::motionDuration(theme_, orvia::milliseconds(1500)).count() == 0) {
    turns_->setValue(0);
    return;
  }
  // Drops the whole turns, which changes nothing on screen: 12.3 turns looks the same as 0.3. It
  // also keeps the distance to the targets below short or known.
  const double now = turns_->value() - std::floor(turns_->value());
  turns_->setValue(now);
  if (spinning_) {
    // An endless spin in practice: a million turns at 1.5 s each last about 17 days, and the
    // linear curve keeps the speed even.
    turns_->animateTo(1e6, orvia::milliseconds(qint64(1500 * 1e6)), orvia::curves::linear());
    return;
  }
  // Runs on to the next quarter turn, where the four-leaf shape looks as it does at rest. From 0.3
  // it goes to 0.5 in 0.2 * 1500 = 300 ms, at the same speed as before.
  const double target = std::ceil(now * 4) / 4;
  turns_->animateTo(target, orvia::milliseconds(qint64(1500 * (target - now))), orvia::curves::linear());
}

QSize CountryBadge::sizeHint() const { return QSize(int(size_), int(size_)); }

void CountryBadge::paintEvent(QPaintEvent*) {
  const auto theme = orvia::Theme::of(theme_);
  if (!theme) return;
  const auto& scheme = theme->colorScheme();
  const QColor ink = (running_ ? scheme.onSurface : scheme.onSurfaceVariant).toQColor();
  QColor bg = DashboardColors::of(scheme).inset.toQColor();
  // No hover tint while spinning, since presses are ignored then.
  if (!spinning_ && hovered_) {
    QColor h = ink;
    h.setAlphaF(0.08);
    bg = over(h, bg);
  }
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double turns = turns_->value() - std::floor(turns_->value());
  // The turn is given to the shape alone, so flag and globe stay upright while it spins.
  ShapeBadge::paintShape(p, QSizeF(size_, size_), ShapeBadgeConfig{orvia::shapes::MaterialShapes::clover4Leaf(), bg, size_, turns * 2 * M_PI, {}});
  if (const auto f = flag()) {
    orvia::TextStyle s = dashboardFlagStyle(size_ / 2);
    const double w = orvia::textLineWidth(*f, s);
    orvia::drawTextLine(p, QPointF((size_ - w) / 2, (size_ - s.lineHeight()) / 2), *f, s);
    return;
  }
  const double g = size_ * 0.42;
  p.translate((size_ - g) / 2, (size_ - g) / 2);
  orvia::paintGlyph(p, QSizeF(g, g), *orvia::Glyphs::globe(), 0, ink);
}

void CountryBadge::mouseReleaseEvent(QMouseEvent* event) {
  // Ignored while a check is running, so impatient presses don't start more of them.
  if (!spinning_ && rect().contains(event->position().toPoint()) && onRetry_) onRetry_();
}
void CountryBadge::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}
void CountryBadge::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

// ---- the card

CurrentOutboundCard::CurrentOutboundCard(state::Container& container, CurrentOutboundConfig config, QWidget* parent)
    : QWidget(parent), container_(container), config_(std::move(config)), theme_(this, [this] { update(); }) {
  setObjectName(QStringLiteral("currentOutboundCard"));
  const AppLocalizations t;
  setAccessibleName(t.status());
  decoration_ = std::make_unique<orvia::AnimationController>(orvia::FrameClock::of(this), kRunMotion);
  repaint_ = decoration_->listen([this] { update(); });
  // The hold can keep a phase on show for a while, and calls back when the card should look again.
  hold_ = std::make_unique<ProbeStartHold>(container_, [this] { refresh(); });

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(int(OutboundMetrics::paddingH), int(OutboundMetrics::paddingV), int(OutboundMetrics::paddingH),
                          int(OutboundMetrics::paddingV));
  row->setSpacing(int(OutboundMetrics::gap));
  auto* details = new QVBoxLayout;
  details->setSpacing(0);
  row->addLayout(details, 1);

  chip_ = new DashboardChip(QString(), DashboardChipTone::idle);
  details->addWidget(new StatusHeader(t.status(), chip_));
  details->addSpacing(int(OutboundMetrics::headerGap));

  // Exit row: badge, then the address line over the chips line.
  auto* exitRow = new QHBoxLayout;
  exitRow->setSpacing(orvia::space::md);
  badge_ = new CountryBadge(OutboundMetrics::badgeSize, [this] { retry(); });
  exitRow->addWidget(badge_, 0, Qt::AlignTop);
  auto* lines = new QVBoxLayout;
  lines->setSpacing(orvia::space::xs);
  // Reads the run state when the style is resolved, not when it is set. The colour therefore
  // follows the state, but the line needs a repaint for it, which `refresh` asks for.
  auto exitStyle = [this](const orvia::ThemeData& th) {
    const bool running = container_.read(state::isStartProvider);
    orvia::TextStyle s = DashboardText::figure(th, orvia::AppTextStyle::title1, running ? th.colorScheme().onSurface : th.colorScheme().onSurfaceVariant);
    s.letterSpacing = 0;
    return s;
  };
  exit_ = new DashboardFitText(QString(), exitStyle);
  exit_->setObjectName(QStringLiteral("statusExit"));
  exit_->setCursor(Qt::PointingHandCursor);
  exit_->setToolTip(AppLocalizations().details(t.outboundIp()));
  exit_->installEventFilter(this);
  failedLine_ = new DashboardLine(t.serviceFailed(), [exitStyle](const orvia::ThemeData& th) {
    orvia::TextStyle s = exitStyle(th);
    s.color = th.colorScheme().error.toQColor();
    return s;
  });
  exitSkeleton_ = new orvia::SkeletonText(140);
  // The node's line is the node selector: the keyboard and screen readers press it as one.
  QWidget* first = config_.nodeLabel && config_.onNodeTap
                       ? new DashboardPressRow(config_.onNodeTap, *config_.nodeLabel)
                       : new QWidget;
  auto* firstLayout = new QHBoxLayout(first);
  firstLayout->setContentsMargins(0, 0, 0, 0);
  firstLayout->setSpacing(orvia::space::xs);
  // Address, failure text and skeleton share this line, and `refresh` shows one of them at a time.
  firstLayout->addWidget(exit_, 1);
  if (config_.nodeLabel && config_.onNodeTap) {
    // The node name leads to the nodes; a chevron says so.
    auto* chevron = new orvia::GlyphIcon(orvia::Glyphs::chevronDown());
    chevron->setIconSize(18);
    chevron->setCursor(Qt::PointingHandCursor);
    chevron->installEventFilter(this);
    chevron_ = chevron;
    firstLayout->addWidget(chevron);
  }
  firstLayout->addWidget(failedLine_, 1);
  firstLayout->addWidget(exitSkeleton_, 0, Qt::AlignLeft | Qt::AlignVCenter);
  firstLayout->addStretch(0);
  lines->addWidget(first);
  lines_ = lines;
  chipsRow_ = new QWidget;
  auto* chips = new QHBoxLayout(chipsRow_);
  chips->setContentsMargins(0, 0, 0, 0);
  chips->setSpacing(6);
  typeChip_ = new DashboardChip(QString(), DashboardChipTone::idle, false, true);
  qualityChip_ = new DashboardChip(QString(), DashboardChipTone::idle, false, true);
  chipSkeletons_ = new QWidget;
  auto* sk = new QHBoxLayout(chipSkeletons_);
  sk->setContentsMargins(0, 0, 0, 0);
  sk->setSpacing(6);
  sk->addWidget(new orvia::SkeletonPill(48, 28));
  sk->addWidget(new orvia::SkeletonPill(72, 28));
  chips->addWidget(typeChip_);
  chips->addWidget(qualityChip_);
  chips->addWidget(chipSkeletons_);
  chips->addStretch(1);
  // The retry line below has the same height and takes this row's place on failure, so the card
  // doesn't change height.
  chipsRow_->setFixedHeight(28);
  retryLine_ = new DashboardLine(t.tapIconToRetry(), labelStyle);
  retryLine_->setFixedHeight(28);
  lines->addWidget(chipsRow_);
  lines->addWidget(retryLine_);
  // Outside node mode these two stay null, and code that uses them has to check the mode or the
  // pointer.
  if (config_.nodeLabel) {
    // In node mode the outbound IP follows the node's name in small type.
    nodeIp_ = new DashboardLine(QString(), labelStyle);
    nodeIp_->installEventFilter(this);
    nodeIpSkeleton_ = new orvia::SkeletonText(96);
    lines->addWidget(nodeIp_);
    lines->addWidget(nodeIpSkeleton_, 0, Qt::AlignLeft);
  }
  exitRow->addLayout(lines, 1);
  details->addLayout(exitRow);
  details->addSpacing(orvia::space::lg);

  // Cells: run time, organization.
  auto* cells = new QHBoxLayout;
  cells->setSpacing(int(OutboundMetrics::cellGap));
  auto cell = [&](const QString& title, QWidget* value, QWidget* extra) {
    auto* col = new QVBoxLayout;
    col->setSpacing(2);
    col->addWidget(new DashboardLine(title, labelStyle));
    col->addWidget(value);
    if (extra) col->addWidget(extra);
    return col;
  };
  runTime_ = new DashboardLine(QStringLiteral("—"), valueStyle);
  // A floor for the width, taken from three-digit hours, the longest text `runTimeText` gives. It
  // keeps the next cell from shifting when the dash turns into a time.
  runTime_->setMinimumWidth(int(std::ceil(orvia::textLineWidth(QStringLiteral("888:88:88"), orvia::TextStyle{}))));
  cells->addLayout(cell(t.runTime(), runTime_, nullptr));
  if (!config_.nodeLabel) {
    organization_ = new DashboardLine(QStringLiteral("—"), valueStyle);
    organizationSkeleton_ = new orvia::SkeletonText(96);
    cells->addLayout(cell(t.ipOrganization(), organization_, organizationSkeleton_), 1);
  } else {
    cells->addStretch(1);
  }
  details->addLayout(cells);
  details->addStretch(1);

  // The callback is fetched on each press. The toggle isn't flipped here: its state changes when
  // the provider reports the run state and `refresh` passes it on.
  toggle_ = new StartToggle(OutboundMetrics::toggleSize, [c = &container_] {
    c->notifier(actions::commonActionProvider).toggleRunningCallback()();
  });
  auto* slot = new QWidget;
  // `OutboundMetrics::nodeLayoutFor` and the width sums in this class count on this fixed width.
  slot->setFixedWidth(int(OutboundMetrics::toggleSlot));
  auto* slotLayout = new QVBoxLayout(slot);
  slotLayout->setContentsMargins(0, 0, 0, 0);
  slotLayout->addWidget(toggle_, 0, Qt::AlignCenter);
  row->addWidget(slot);

  auto rebuild = [this](const auto&, const auto&) { refresh(); };
  // Selecting narrows the watch to the one fact the card uses: edits to a non-empty profile list
  // don't cause a refresh.
  lifetime_ += container_.listen(state::select(state::profilesProvider, [](const state::ProfileList& l) { return !l.isEmpty(); }), rebuild);
  lifetime_ += container_.listen(state::isStartProvider, rebuild);
  lifetime_ += container_.listen(state::suspendProvider, rebuild);
  lifetime_ += container_.listen(state::outboundIpProbeProvider, rebuild);
  lifetime_ += container_.listen(state::select(state::appSettingProvider, [](const AppSettingProps& s) { return s.hideIp; }), rebuild);
  // The clock ticks often, so it gets a listener that writes its text alone. The rule for showing
  // a dash must stay the same as in `refresh`.
  lifetime_ += container_.listen(state::runTimeProvider, [this](const auto&, const std::optional<qint64>&) {
    const bool running = container_.read(state::isStartProvider) && !container_.read(state::suspendProvider);
    const auto ms = container_.read(state::runTimeProvider);
    runTime_->setText(running && ms ? runTimeText(*ms) : QStringLiteral("—"));
  });
  // Asks the probe to keep this entry up to date while the card lives; the destructor gives it
  // back with the same key.
  container_.notifier(state::outboundIpProbeProvider).watch(QString());
  // Set before the first refresh, so a card opened while running shows the finished decoration and
  // doesn't animate to it.
  decoration_->setValue(container_.read(state::isStartProvider) ? 1.0 : 0.0);
  refresh();
}

CurrentOutboundCard::~CurrentOutboundCard() {
  // Listeners end before anything else, so that no state change, the one from `unwatch` included,
  // can call `refresh` on a card being destroyed.
  qualityWatch_.end();
  lifetime_.end();
  container_.notifier(state::outboundIpProbeProvider).unwatch(QString());
}

QSize CurrentOutboundCard::sizeHint() const { return QSize(360, layout() ? layout()->sizeHint().height() : 200); }

// Reports what the exit line shows at the moment; empty while the skeleton stands in for it.
QString CurrentOutboundCard::exitText() const {
  if (exit_->isVisibleTo(this)) return exit_->text();
  if (failedLine_->isVisibleTo(this)) return failedLine_->text();
  return {};
}

QString CurrentOutboundCard::runTimeShown() const { return runTime_->text(); }

void CurrentOutboundCard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!config_.nodeLabel || !lines_) return;
  // The exit column keeps clear of the decoration beside the run control.
  const double x = width() - 2 * OutboundMetrics::paddingH - OutboundMetrics::badgeSize - 12 - OutboundMetrics::gap -
                   OutboundMetrics::toggleSlot;
  const int end = int(std::lround(OutboundMetrics::nodeLayoutFor(x).intrusion));
  // Set only on a change, because new margins make the layout run again.
  if (lines_->contentsMargins().right() != end) lines_->setContentsMargins(0, 0, end, 0);
}

QString CurrentOutboundCard::nodeIpShown() const {
  if (!nodeIp_ || !nodeIp_->isVisibleTo(this)) return {};
  return nodeIp_->text();
}

bool CurrentOutboundCard::eventFilter(QObject* watched, QEvent* event) {
  // In node mode the name, its address and the chevron act as one control and call the same
  // handler.
  const bool nodeLine = config_.nodeLabel && (watched == nodeIp_ || (watched == chevron_ && chevron_));
  if ((watched == exit_ || nodeLine) && event->type() == QEvent::MouseButtonRelease) {
    if (config_.nodeLabel) {
      if (config_.onNodeTap) config_.onNodeTap();
    } else if (!qualityIp_.isEmpty()) {
      showIpQualitySheet(this, container_, qualityIp_);
    }
    // Consumed, so that the row around the line, whose press has the same handler, doesn't act a
    // second time.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void CurrentOutboundCard::retry() {
  // Starts a new address check; the result comes back through the probe's listener.
  container_.notifier(state::outboundIpProbeProvider).refresh({QString()});
  if (config_.nodeLabel) return;
  const auto entry = container_.read(state::outboundIpProbeProvider).entryOf(QString());
  if (!entry.value || entry.value->ip.isEmpty()) return;
  const auto quality = container_.read(state::ipQualityProvider(entry.value->ip));
  // A failed quality lookup is thrown away to be asked again, while a good one for the same
  // address is kept.
  if (quality.hasError()) container_.invalidate(state::ipQualityProvider(entry.value->ip));
}

// Derives the whole look from the providers on each call and keeps little between calls, so it may
// run at any time and in any order of changes. The setters it uses must tolerate unchanged values.
void CurrentOutboundCard::refresh() {
  const bool hasProfiles = !container_.read(state::profilesProvider).isEmpty();
  const bool running = container_.read(state::isStartProvider);
  const bool suspended = running && container_.read(state::suspendProvider);
  const bool hideIp = container_.read(state::appSettingProvider).hideIp;
  const auto entry = container_.read(state::outboundIpProbeProvider).entryOf(QString());
  const std::optional<IpInfo>& info = entry.value;
  phase_ = hold_->shown(entry.phase);
  // A failed check counts only when there is no earlier result; otherwise the known address stays
  // on show.
  const bool failed = phase_ == state::ProbePhase::failed && !info;

  // The quality of the exit address, watched while it is the exit.
  std::optional<IpQuality> quality;
  bool qualityLoading = false;
  const QString ip = info ? info->ip : QString();
  if (!config_.nodeLabel && info && !ip.isEmpty()) {
    if (ip != qualityIp_) {
      // The watch on the old address ends before the new one starts, so one address at most is
      // followed.
      qualityWatch_.end();
      qualityIp_ = ip;
      qualityWatch_ += container_.listen(state::ipQualityProvider(ip), [this](const auto&, const auto&) { refresh(); });
    }
    const auto value = container_.read(state::ipQualityProvider(ip));
    quality = value.valueOrNull();
    // A value at hand outranks a reload in progress, so the chips don't fall back to skeletons.
    qualityLoading = !quality && value.isLoading();
  } else if (!qualityIp_.isEmpty()) {
    qualityWatch_.end();
    qualityIp_.clear();
  }
  // Without a result anything but failure counts as loading, even before a check has begun. With a
  // result it depends on the quality lookup.
  const bool loading = !info ? !failed : qualityLoading;
  // Narrower than `loading`: the badge turns only while something is being asked, and not while
  // merely waiting.
  const bool spinning = phase_ == state::ProbePhase::probing || qualityLoading;

  const OutboundChip chip = outboundStatusChip(running, suspended, config_.connectedWording);
  chip_->set(chip.text, chip.tone, running);
  toggle_->set(hasProfiles, running, suspended);
  badge_->set(info ? info->countryCode : QString(), running, spinning);
  // Many refreshes come without a change of run state; at the target value no animation is
  // started.
  if (decoration_->value() != (running ? 1.0 : 0.0) && !decoration_->isAnimating()) {
    decoration_->animateTo(running ? 1.0 : 0.0, orvia::motionDuration(theme_, kRunMotion), orvia::curves::easeOutBack());
  }

  const QString shownIp = config_.nodeLabel ? *config_.nodeLabel : exitIpText(ip, false, hideIp);
  exit_->setText(shownIp);
  // Must come before the next two lines, which read the address line's visibility to choose
  // between failure text and skeleton.
  exit_->setVisible(config_.nodeLabel || (info && !ip.isEmpty()));
  failedLine_->setVisible(!exit_->isVisibleTo(this) && failed);
  exitSkeleton_->setVisible(!exit_->isVisibleTo(this) && !failed);
  exit_->update();

  if (config_.nodeLabel) {
    // Node mode: no quality chips; the IP, "Check failed" or a skeleton under the name.
    retryLine_->hide();
    chipsRow_->hide();
    const QString nodeIp = info && !ip.isEmpty() ? exitIpText(ip, true, hideIp) : QString();
    if (!nodeIp.isEmpty()) {
      // Puts the normal style back, since an earlier failure leaves the line in the error colour.
      nodeIp_->setStyle(labelStyle);
      nodeIp_->setText(nodeIp);
    } else if (failed) {
      nodeIp_->setStyle([](const orvia::ThemeData& th) {
        orvia::TextStyle s = DashboardText::label(th);
        s.color = th.colorScheme().error.toQColor();
        return s;
      });
      nodeIp_->setText(AppLocalizations().serviceFailed());
    }
    nodeIp_->setVisible(!nodeIp.isEmpty() || failed);
    nodeIpSkeleton_->setVisible(nodeIp.isEmpty() && !failed);
  } else {
    retryLine_->setVisible(failed);
    chipsRow_->setVisible(!failed);
  }
  const AppLocalizations t;
  if (quality) {
    typeChip_->set(ipTypeLabel(quality->type), DashboardChipTone::idle, false);
    const IpQualityLevel level = state::ipQualityLevel(*quality);
    // Levels other than good and risky get the neutral tone.
    const DashboardChipTone tone = level == IpQualityLevel::good    ? DashboardChipTone::ok
                                   : level == IpQualityLevel::risky ? DashboardChipTone::warn
                                                                    : DashboardChipTone::idle;
    qualityChip_->set(t.ipQualityShort() + u' ' + ipQualityLevelLabel(level), tone, false);
    typeChip_->show();
    qualityChip_->show();
    chipSkeletons_->hide();
  } else if (loading) {
    typeChip_->hide();
    qualityChip_->hide();
    chipSkeletons_->show();
  } else {
    typeChip_->set(t.ipTypeUnknown(), DashboardChipTone::idle, false);
    typeChip_->show();
    qualityChip_->hide();
    chipSkeletons_->hide();
  }

  const auto ms = container_.read(state::runTimeProvider);
  runTime_->setText(running && !suspended && ms ? runTimeText(*ms) : QStringLiteral("—"));
  if (organization_) {
    QString org;
    // The name comes first, then the network number, such as AS64500 for 64500, then the dash.
    // While the lookup runs, the skeleton takes the dash's place.
    if (quality && quality->organization && !quality->organization->isEmpty()) {
      org = *quality->organization;
    } else if (quality && quality->asn) {
      org = QStringLiteral("AS") + QString::number(*quality->asn);
    }
    const bool skeleton = org.isEmpty() && loading;
    organization_->setText(org.isEmpty() ? QStringLiteral("—") : org);
    organization_->setVisible(!skeleton);
    organizationSkeleton_->setVisible(skeleton);
  }
  update();
}

void CurrentOutboundCard::paintEvent(QPaintEvent*) {
  const auto theme = orvia::Theme::of(theme_);
  if (!theme) return;
  const auto& scheme = theme->colorScheme();
  const DashboardColors colors = DashboardColors::of(scheme);
  // Card and decoration go into one layer whose rounded edge is laid once: painted apart,
  // the card's own soft edge showed as a pale rim round the decoration.
  const double dpr = devicePixelRatioF();
  const double t = decoration_->value();
  QColor tinted = scheme.primary.toQColor();
  tinted.setAlphaF(0.10);
  // Goes from the block colour to the card colour with a tenth of primary laid on it as the run
  // state animates in.
  const QColor color = blend(colors.block.toQColor(), over(tinted, colors.card.toQColor()), t);
  double size = OutboundMetrics::decorationSize;
  if (config_.nodeLabel) {
    const double x = width() - 2 * OutboundMetrics::paddingH - OutboundMetrics::badgeSize - 12 - OutboundMetrics::gap - OutboundMetrics::toggleSlot;
    size = OutboundMetrics::nodeLayoutFor(x).size;
  }
  // Holds the inputs of the layer: size, pixel ratio, colours, progress and decoration size.
  // Anything new that affects the drawing below must be added here, or a stale image is shown.
  const QString key = QStringLiteral("%1x%2@%3/%4/%5/%6/%7")
                          .arg(width())
                          .arg(height())
                          .arg(dpr)
                          .arg(colors.card.toQColor().rgba())
                          .arg(color.rgba())
                          .arg(t)
                          .arg(size);
  if (key == layerKey_ && !layer_.isNull()) {
    QPainter(this).drawImage(QPointF(0, 0), layer_);
    return;
  }
  // Made in device pixels, so a card 360 wide at ratio 2 gets 720; with the ratio set on the
  // image, the painting below stays in logical units.
  QImage layer((QSizeF(this->size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
  layer.setDevicePixelRatio(dpr);
  layer.fill(Qt::transparent);
  QPainter p(&layer);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), dashboardCardRadius(DashboardDensity::mobile), dashboardCardRadius(DashboardDensity::mobile));
  p.fillPath(clip, colors.card.toQColor());
  // From here on paint lands only where the card already is and leaves its alpha unchanged, which
  // cuts the decoration at the rounded corners.
  p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
  // Half the lost size is added on each side, so a smaller decoration keeps its centre, as
  // `nodeLayoutFor` assumes.
  const double offset = (OutboundMetrics::decorationSize - size) / 2;
  const double top = OutboundMetrics::decorationTop + offset;
  const double right = OutboundMetrics::decorationEnd + offset;
  p.translate(width() - right - size, top);
  // Grows by 12 percent when running. The progress isn't clamped here, so the overshoot shows as a
  // short swell.
  const double scale = 1 + 0.12 * t;
  p.translate(size / 2, size / 2);
  p.scale(scale, scale);
  p.translate(-size / 2, -size / 2);
  // The turn reaches 30 degrees, a twelfth of a circle, so the twelve-sided shape ends up looking
  // unturned.
  ShapeBadge::paintShape(p, QSizeF(size, size), ShapeBadgeConfig{orvia::shapes::MaterialShapes::cookie12Sided(), color, size, t * M_PI / 6, {}});
  p.end();
  // A copy: the painted image keeps its paint engine, whose buffers grew to the decoration's
  // outline (over 100 KiB), for as long as it lives.
  layer_ = layer.copy();
  layerKey_ = key;
  QPainter(this).drawImage(QPointF(0, 0), layer_);
}

}  // namespace veldra
