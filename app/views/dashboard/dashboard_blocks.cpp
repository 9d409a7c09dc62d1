/*
 * Draws and places by hand the parts that dashboard cards are made of: text that is cut or shrunk
 * to fit, shape badges, padded blocks, joined buttons and a fading wrapper. Styles and colours are
 * looked up from the theme when measuring or painting, and theme callbacks ask for a new layout or
 * repaint. Containers set their children's geometry in resizeEvent, without a Qt layout, so
 * blocks, buttons and groups also pass their events to childAskedForSize to notice a child that
 * wants another size. In a joined group, a press is seen first by the group, which raises the
 * button, and then by the button itself.
 */
#include "views/dashboard/dashboard_blocks.h"

#include <QEvent>
#include <QFont>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QGraphicsEffect>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>

#include <cmath>

#include "orvia_ui/focus/focus_ring_rule.h"
#include "orvia_ui/press/press_surface.h"
#include "orvia_ui/runtime/animation_controller.h"
#include "orvia_ui/runtime/curves.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "orvia_ui/shapes/app_shape.h"
#include "orvia_ui/shapes/rounded_superellipse.h"
#include "orvia_ui/surfaces/card.h"
#include "views/dashboard/dashboard_card.h"

namespace veldra {

// ---- flags

QString dashboardFlagFamily() {
  // The static runs its initialiser once per process, on the first call. Code that needs the flag
  // font should take the name from this function, or the substitution may not be registered yet.
  static const bool mapped = [] {
    // Debian has no Twemoji; its colour emoji font carries the same regional-indicator flags.
    QFont::insertSubstitution(QStringLiteral("Twemoji"), QStringLiteral("Noto Color Emoji"));
    return true;
  }();
  (void)mapped;
  return QStringLiteral("Twemoji");
}

orvia::TextStyle dashboardFlagStyle(double fontSize) {
  orvia::TextStyle s;
  s.fontFamily = dashboardFlagFamily();
  s.fontSize = fontSize;
  s.height = 1.0;
  return s;
}

// ---- one line

DashboardLine::DashboardLine(QString text, DashboardStyle style, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), style_(std::move(style)), theme_(this, [this] {
        updateGeometry();
        update();
      }) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void DashboardLine::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  updateGeometry();
  update();
}

void DashboardLine::setStyle(DashboardStyle style) {
  style_ = std::move(style);
  updateGeometry();
  update();
}

orvia::TextStyle DashboardLine::resolvedStyle() const {
  const auto theme = orvia::Theme::of(theme_);
  if (!theme || !style_) return {};
  // Laid out at the frame's text scale; the context rebuilds the line when the scale changes.
  return orvia::laidOutTextStyle(theme_, style_(*theme));
}

bool DashboardLine::isCut() const { return orvia::textLineWidth(text_, resolvedStyle()) > width() + 0.5; }

QSize DashboardLine::sizeHint() const {
  const orvia::TextStyle s = resolvedStyle();
  return QSize(int(std::ceil(orvia::textLineWidth(text_, s))), int(std::ceil(s.lineHeight())));
}

// The zero width lets a layout squeeze the line below its text, which paintEvent then elides.
QSize DashboardLine::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void DashboardLine::paintEvent(QPaintEvent*) {
  const orvia::TextStyle s = resolvedStyle();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double natural = orvia::textLineWidth(text_, s);
  QString shown = text_;
  if (natural > width() + 0.5) {
    shown = QFontMetricsF(s.toFont()).elidedText(text_, Qt::ElideRight, width());
    setToolTip(text_);
  } else {
    setToolTip({});
  }
  // The cap keeps x from going negative: text of 100.4 tolerated in a width of 100 would otherwise
  // start at -0.4 when right aligned.
  const double w = std::min<double>(orvia::textLineWidth(shown, s), width());
  double x = 0;
  if (alignment_ & Qt::AlignRight) x = width() - w;
  if (alignment_ & Qt::AlignHCenter) x = (width() - w) / 2;
  orvia::drawTextLine(p, QPointF(x, (height() - s.lineHeight()) / 2), shown, s);
}

// ---- fit text

DashboardFitText::DashboardFitText(QString text, DashboardStyle style, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), style_(std::move(style)), theme_(this, [this] {
        updateGeometry();
        update();
      }) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DashboardFitText::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  updateGeometry();
  update();
}

// Returns the scale and whether the text must also be cut. Text 200 wide shrinks to 0.8 in 160 and
// to exactly 0.75 in 150, both whole; in 140 even 0.75 needs 150, so it stays at 0.75 and is cut.
// Text is never enlarged, and the first test keeps an empty text out of the division.
std::pair<double, bool> DashboardFitText::fitFor(double textWidth, double available) {
  if (textWidth <= 0) return {1.0, false};
  if (0.75 * textWidth > available) return {0.75, true};
  return {std::min(1.0, available / textWidth), false};
}

// The available width is in the unscaled units of the style, so a caller that paints scaled must
// divide by its scale first.
QString DashboardFitText::elided(const QString& text, const orvia::TextStyle& style, double available) {
  const QString ellipsis(QChar(0x2026));
  if (orvia::textLineWidth(text, style) <= available) return text;
  // Cut only between graphemes, so a flag or an emoji is never split.
  QList<qsizetype> cuts;
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
  for (qsizetype at = graphemes.toNextBoundary(); at > 0 && at < text.size(); at = graphemes.toNextBoundary()) cuts << at;
  const auto fits = [&](qsizetype at) { return orvia::textLineWidth(text.left(at).trimmed() + ellipsis, style) <= available; };
  // The longest prefix that fits (the widths grow with the prefix).
  qsizetype lo = -1, hi = cuts.size();
  // A binary search over the cuts: lo is the last one known to fit, or -1, and hi the first known
  // not to fit, or the end of the list. When they meet, lo is the answer.
  while (hi - lo > 1) {
    const qsizetype mid = (lo + hi) / 2;
    (fits(cuts[mid]) ? lo : hi) = mid;
  }
  // Not even one grapheme fits beside the ellipsis, so the ellipsis stands alone, whatever its own
  // width.
  if (lo < 0) return ellipsis;
  const qsizetype longest = cuts[lo];
  // Back to the last blank, when a whole word stays after the first one.
  const qsizetype firstBlank = text.indexOf(u' ');
  // In "AA Tokyo Node" the first blank is at 2. With a longest cut of 11 the last blank is at 8,
  // giving "AA Tokyo…". With a longest cut of 6 the last blank is the first one, so the word is
  // cut inside, as "AA Tok…", rather than leaving just "AA".
  const qsizetype blank = text.lastIndexOf(u' ', longest);
  if (blank > firstBlank && firstBlank >= 0 && !text.left(blank).trimmed().isEmpty()) return text.left(blank).trimmed() + ellipsis;
  return text.left(longest).trimmed() + ellipsis;
}

std::optional<orvia::TextStyle> DashboardFitText::resolvedStyle() const {
  const auto theme = orvia::Theme::of(theme_);
  if (!theme || !style_) return std::nullopt;
  return orvia::laidOutTextStyle(theme_, style_(*theme));
}

double DashboardFitText::naturalWidth() const {
  const auto s = resolvedStyle();
  // The kit's text measure keeps the line widths it computed.
  return s ? orvia::textLineWidth(text_, *s) : 0;
}

QSize DashboardFitText::sizeHint() const {
  const auto s = resolvedStyle();
  // Without a theme or a style there is no line height, so a height of 20 stands in until the
  // theme callback asks for a new layout.
  const double h = s ? s->lineHeight() : 20;
  return QSize(int(std::ceil(naturalWidth())), int(std::ceil(h)));
}

void DashboardFitText::paintEvent(QPaintEvent*) {
  const auto resolved = resolvedStyle();
  if (!resolved) return;
  const orvia::TextStyle& s = *resolved;
  const auto [scale, cut] = fitFor(orvia::textLineWidth(text_, s), width());
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  setToolTip(cut ? text_ : QString());
  p.translate(0, height() / 2.0);
  p.scale(scale, scale);
  // The painter is already scaled, so the limit is widened to match: in a width of 150 at 0.75 the
  // text may take 200 units, which come out as 150 pixels.
  orvia::drawTextLine(p, QPointF(0, -s.lineHeight() / 2), cut ? elided(text_, s, width() / scale) : text_, s);
}

// ---- shape badge

void strokeUnitShape(QPainter& p, const QPainterPath& unit, const orvia::BorderSide& side, double size) {
  if (!side.isVisible() || size <= 0) return;
  p.save();
  p.translate(0.5, 0.5);
  // Works in a painter already scaled so that the unit square covers `size` pixels. With size 40,
  // width 2 and strokeAlign 1, s is 1.05: the outline grows to 42 pixels, 1 further out on each
  // side, and the stroke lies wholly outside the original edge. An align of 0 keeps it centred on
  // the edge. The pen is divided by both size and s, so it still ends up 2 pixels wide.
  const double s = 1 + side.strokeAlign * side.width / size;
  p.scale(s, s);
  p.translate(-0.5, -0.5);
  QPen pen(side.color.toQColor(), side.width / size / s);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  p.drawPath(unit);
  p.restore();
}

ShapeBadge::ShapeBadge(ShapeBadgeConfig config, QWidget* child, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
  // The widget takes whole pixels, rounded up, while paintEvent draws at the exact size, so a
  // fractional badge is not clipped.
  setFixedSize(int(std::ceil(config_.size)), int(std::ceil(config_.size)));
  setChild(child);
}

void ShapeBadge::setConfig(const ShapeBadgeConfig& config) {
  if (config == config_) return;
  const bool resized = config.size != config_.size;
  config_ = config;
  if (resized) setFixedSize(int(std::ceil(config_.size)), int(std::ceil(config_.size)));
  update();
}

// The badge owns its child: a replaced one is deleted later, null just removes it, and giving the
// same child again keeps it and centres it anew.
void ShapeBadge::setChild(QWidget* child) {
  if (child_ && child_ != child) child_->deleteLater();
  child_ = child;
  if (!child_) return;
  child_->setParent(this);
  child_->show();
  // The badge has a fixed size, so no resize may follow to place the new child; the handler does
  // not read its event, so null will do.
  resizeEvent(nullptr);
}

QSize ShapeBadge::sizeHint() const { return QSize(int(std::ceil(config_.size)), int(std::ceil(config_.size))); }

void ShapeBadge::paintShape(QPainter& p, const QSizeF& size, const ShapeBadgeConfig& c) {
  if (!c.shape) return;
  const QPainterPath& path = orvia::shapes::cachedPathOf(c.shape);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // The transforms apply to the path from the last to the first: the unit shape is centred on the
  // origin, scaled to size, turned, then moved to the middle. Turning after scaling keeps a shape
  // that is not square from being skewed. The rotation is given in radians.
  p.translate(size.width() / 2, size.height() / 2);
  p.rotate(c.rotation * 180.0 / M_PI);
  p.scale(size.width(), size.height());
  p.translate(-0.5, -0.5);
  p.fillPath(path, c.color);
  if (c.side) strokeUnitShape(p, path, *c.side, size.width());
  p.restore();
}

void ShapeBadge::paintEvent(QPaintEvent*) {
  ++paints_;
  QPainter p(this);
  paintShape(p, QSizeF(config_.size, config_.size), config_);
}

void ShapeBadge::resizeEvent(QResizeEvent*) {
  if (!child_) return;
  // The child gets its hinted size, capped at the badge, and is centred; a badge of 38 with a
  // child of 20 puts it at 9.
  const QSize hint = child_->sizeHint().boundedTo(size());
  child_->setGeometry(QRect(QPoint((width() - hint.width()) / 2, (height() - hint.height()) / 2), hint));
}

// ---- block

DashboardBlock::DashboardBlock(DashboardBlockConfig config, QWidget* child, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), child_(child), theme_(this, [this] {
        // Only a block with onTap has a press surface. Its present config is copied and given back
        // with a new colour, so shape, padding and handler stay as they were.
        if (press_) {
          auto c = press_->config();
          c.color = orvia::Color::fromQColor(fill());
          press_->setConfig(c);
        }
        update();
      }) {
  if (!config_.semanticLabel.isEmpty()) setAccessibleName(config_.semanticLabel);
  // The padding has one owner: a tappable block hands it to the press surface, which then fills
  // the whole block, while a plain block insets the child itself in resizeEvent. Applying it in
  // both places would pad twice.
  if (config_.onTap) {
    orvia::PressSurfaceConfig pc;
    pc.color = orvia::Color::fromQColor(QColor(0, 0, 0, 0));
    pc.shape = orvia::AppShape::all(config_.radius);
    pc.padding = config_.padding;
    pc.onPressed = config_.onTap;
    pc.childFills = true;
    press_ = new orvia::PressSurface(pc, child_, this);
    press_->setAccessibleName(config_.semanticLabel);
  } else if (child_) {
    child_->setParent(this);
  }
}

// A colour from the config wins over the palette's block colour; light grey serves only while
// there is no theme.
QColor DashboardBlock::fill() const {
  if (config_.color) return *config_.color;
  const auto theme = orvia::Theme::of(theme_);
  return theme ? DashboardColors::of(theme->colorScheme()).block.toQColor() : QColor(Qt::lightGray);
}

QSize DashboardBlock::sizeHint() const {
  const QSize inner = child_ ? child_->sizeHint() : QSize();
  const QMarginsF m = config_.padding;
  return QSize(inner.width() + int(m.left() + m.right()), inner.height() + int(m.top() + m.bottom()));
}

QSize DashboardBlock::minimumSizeHint() const {
  const QSize inner = child_ ? child_->minimumSizeHint() : QSize();
  const QMarginsF m = config_.padding;
  return QSize(inner.width() + int(m.left() + m.right()), inner.height() + int(m.top() + m.bottom()));
}

int DashboardBlock::heightForWidth(int width) const {
  const QMarginsF m = config_.padding;
  // The child is asked about the width left inside the padding: with 10 left, 12 right and 10
  // above and below, a block of 200 asks for 178 and adds 20 to the answer.
  return child_->heightForWidth(width - int(m.left() + m.right())) + int(m.top() + m.bottom());
}

void DashboardBlock::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(orvia::AppShape::all(config_.radius).toPath(QRectF(rect())), fill());
}

bool DashboardBlock::event(QEvent* event) {
  // A child can want another size while the block keeps its own, in which case no resize event
  // comes, so the child is placed again here.
  if (childAskedForSize(this, event)) resizeEvent(nullptr);
  return QWidget::event(event);
}

void DashboardBlock::resizeEvent(QResizeEvent*) {
  if (press_) {
    press_->setGeometry(rect());
  } else if (child_) {
    child_->setGeometry(rect().marginsRemoved(config_.padding.toMargins()));
  }
}

// ---- connected buttons

DashboardConnectedButton::DashboardConnectedButton(DashboardConnectedButtonConfig config, QWidget* parent)
    : QWidget(parent), theme_(this, [this] {
        // The builder is given the foreground colour, so content made under the old theme must be
        // built again, not just repainted.
        rebuildContent();
        update();
      }) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  t_ = std::make_unique<orvia::AnimationController>(orvia::FrameClock::of(this), orvia::milliseconds(240));
  repaint_ = t_->listen([this] {
    update();
    // The check is needed because the listener is installed before standOff_ is made, and setValue
    // below runs in between.
    if (standOff_) standOff_->repaint();
  });
  // The animation starts at its end value, so a button created selected appears selected without a
  // transition.
  t_->setValue(config.selected.value_or(false) ? 1.0 : 0.0);
  // A selected button's ring stands off its primary fill, past its edge; an unselected one's
  // lies inside.
  standOff_ = std::make_unique<orvia::StandOffRing>(this, [this](QPainter& p, const QRectF& at) {
    const auto theme = orvia::Theme::of(theme_);
    if (!theme) return;
    const auto r = radiiAt(config_, t_->value(), layoutDirection() == Qt::RightToLeft);
    // radiiAt goes round the corners as left, right, right, left; the last two are swapped here
    // because the shape takes each pair left first. paintEvent does the same.
    orvia::paintShapeSide(p, orvia::AppShape::of({r[0], r[1], r[3], r[2]}), at,
                          orvia::focusRingSide(theme->colorScheme(), true));
  });
  ring_ = std::make_unique<orvia::FocusRingRule>(this, [this] { syncRing(); });
  setConfig(std::move(config));
}

DashboardConnectedButton::~DashboardConnectedButton() {
  // The focus rule goes first, because its callback, syncRing, uses the stand-off ring.
  ring_.reset();
  standOff_.reset();
}

bool DashboardConnectedButton::focusRingShown() const { return ring_ && ring_->shown(); }

void DashboardConnectedButton::syncRing() {
  if (standOff_) standOff_->setShown(focusRingShown() && config_.selected.value_or(false));
  update();
}

// The old selection must be read before config_ is replaced. Label and handler take effect at
// once, but the content is built anew only on the first call or when the selection changes, so a
// new builder alone is not used until the next rebuild.
void DashboardConnectedButton::setConfig(DashboardConnectedButtonConfig config) {
  const bool was = config_.selected.value_or(false);
  const bool now = config.selected.value_or(false);
  const bool first = !content_;
  config_ = std::move(config);
  setAccessibleName(config_.semanticLabel);
  if (!first && was != now) {
    const auto duration = orvia::motionDuration(theme_, orvia::milliseconds(240));
    t_->animateTo(now ? 1.0 : 0.0, duration, orvia::curves::easeOutCubic());
  }
  if (first || was != now) rebuildContent();
  syncRing();
}

orvia::AccessibleNode DashboardConnectedButton::accessibleNode() const {
  return {.role = QAccessible::Button,
          .name = config_.semanticLabel,
          .disabled = !config_.onPressed,
          .focusable = true,
          .checkable = config_.selected.has_value(),
          .checked = config_.selected.value_or(false),
          .actions = {QAccessibleActionInterface::pressAction()}};
}

void DashboardConnectedButton::accessibleAction(const QString& action) {
  if (action == QAccessibleActionInterface::pressAction() && config_.onPressed) config_.onPressed();
}

// Outer corners belong to the group's ends, inner ones to the joints, and t moves every corner
// towards the outer radius. With outer 20 and inner 4, the first of several buttons at t 0.5 has
// start 20 and end 4 + 16 × 0.5 = 12, giving 20, 12, 12, 20, or 12, 20, 20, 12 from right to left.
// At t 1 all four are 20.
std::array<double, 4> DashboardConnectedButton::radiiAt(const DashboardConnectedButtonConfig& c, double t, bool rtl) {
  const double start = c.isFirst ? c.outerRadius : c.innerRadius;
  const double end = c.isLast ? c.outerRadius : c.innerRadius;
  const double s = start + (c.outerRadius - start) * t;
  const double e = end + (c.outerRadius - end) * t;
  const double left = rtl ? e : s, right = rtl ? s : e;
  return {left, right, right, left};
}

QColor DashboardConnectedButton::foreground() const {
  const auto theme = orvia::Theme::of(theme_);
  if (!theme) return Qt::black;
  const auto& scheme = theme->colorScheme();
  return (config_.selected.value_or(false) ? scheme.onPrimary : scheme.onSurfaceVariant).toQColor();
}

void DashboardConnectedButton::rebuildContent() {
  if (!config_.builder) return;
  if (content_) {
    // Deletion waits for the event loop, so the old content is hidden now to keep it from showing
    // beside the new.
    content_->hide();
    content_->deleteLater();
  }
  content_ = config_.builder(foreground());
  if (!content_) return;
  // The button is read by its own name: the label it shows is not read again. A dashboard line
  // has no meta-object of its own: findChildren<DashboardLine*> would take every widget for one.
  for (QWidget* w : content_->findChildren<QWidget*>())
    if (auto* line = dynamic_cast<DashboardLine*>(w)) line->setAccessibleExcluded(true);
  content_->setParent(this);
  // Presses on the label must reach the button beneath it, which does all the mouse handling.
  content_->setAttribute(Qt::WA_TransparentForMouseEvents);
  content_->show();
  content_->setGeometry(rect());
  updateGeometry();
}

QSize DashboardConnectedButton::sizeHint() const { return content_ ? content_->sizeHint() : QSize(48, 52); }

// The content is placed by hand: when it asks for another size, the button and its group ask
// for one too.
bool DashboardConnectedButton::event(QEvent* event) {
  childAskedForSize(this, event);
  return QWidget::event(event);
}

void DashboardConnectedButton::paintEvent(QPaintEvent*) {
  const auto theme = orvia::Theme::of(theme_);
  if (!theme) return;
  const double t = t_->value();
  const auto r = radiiAt(config_, t, layoutDirection() == Qt::RightToLeft);
  orvia::shapes::CornerRadii radii{r[0], r[1], r[3], r[2]};
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QPainterPath path = orvia::AppShape::of(radii).toPath(QRectF(rect()));
  // No resting colour given: the palette's block colour.
  QColor rest = config_.color.isValid() ? config_.color : DashboardColors::of(theme->colorScheme()).block.toQColor();
  QColor primary = theme->colorScheme().primary.toQColor();
  // Each channel, alpha included, moves in step with the radii: red going from 0.2 to 0.6 is 0.3
  // at t 0.25.
  QColor fill = QColor::fromRgbF(rest.redF() + (primary.redF() - rest.redF()) * t,
                                 rest.greenF() + (primary.greenF() - rest.greenF()) * t,
                                 rest.blueF() + (primary.blueF() - rest.blueF()) * t,
                                 rest.alphaF() + (primary.alphaF() - rest.alphaF()) * t);
  p.fillPath(path, fill);
  if (pressed_) p.fillPath(path, QColor(0, 0, 0, 24));
  if (focusRingShown() && !config_.selected.value_or(false))
    orvia::paintShapeSide(p, orvia::AppShape::of(radii), QRectF(rect()), orvia::focusRingSide(theme->colorScheme()));
}

void DashboardConnectedButton::resizeEvent(QResizeEvent*) {
  if (content_) content_->setGeometry(rect());
}

void DashboardConnectedButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressed_ = true;
  update();
}

void DashboardConnectedButton::mouseReleaseEvent(QMouseEvent* event) {
  const bool was = pressed_;
  pressed_ = false;
  update();
  // A press counts only if it began on this button and ended inside it, so dragging off cancels
  // it. The handler runs last, after the pressed state is cleared, since it may well call
  // setConfig.
  if (was && rect().contains(event->position().toPoint()) && config_.onPressed) config_.onPressed();
}

void DashboardConnectedButton::keyPressEvent(QKeyEvent* event) {
  // Without a handler the keys go on to the base class, as any other key does.
  if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      config_.onPressed) {
    config_.onPressed();
    return;
  }
  QWidget::keyPressEvent(event);
}


DashboardConnectedGroup::DashboardConnectedGroup(std::vector<DashboardConnectedButton*> buttons, QWidget* parent)
    : QWidget(parent), buttons_(std::move(buttons)) {
  for (auto* b : buttons_) {
    b->setParent(this);
    // The filter lets the group see a press before the button does.
    b->installEventFilter(this);
  }
}

QSize DashboardConnectedGroup::sizeHint() const {
  int w = 0, h = 0;
  for (auto* b : buttons_) {
    w += b->sizeHint().width();
    h = std::max(h, b->sizeHint().height());
  }
  // There is a gap of 3 between neighbours, as in resizeEvent: widths of 60, 70 and 80 make 216.
  // An empty group has no gap, and the height is at least 52.
  return QSize(w + 3 * std::max<int>(0, int(buttons_.size()) - 1), std::max(h, 52));
}

bool DashboardConnectedGroup::event(QEvent* event) {
  childAskedForSize(this, event);
  return QWidget::event(event);
}

bool DashboardConnectedGroup::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    auto* w = static_cast<QWidget*>(watched);
    // The position is relative to the button and press expects the group's coordinates. The event
    // is only watched, not consumed, so the button still gets its press.
    press(w->mapTo(this, static_cast<QMouseEvent*>(event)->position()));
  }
  return QWidget::eventFilter(watched, event);
}

// Raises the hit button above its siblings. A press that hits none leaves the last raised one on
// top, and pressing that one again changes nothing.
void DashboardConnectedGroup::press(QPointF local) {
  std::vector<QRectF> boxes;
  for (auto* b : buttons_) boxes.push_back(QRectF(b->geometry()));
  const auto hit = raisedChildAt(boxes, local);
  if (!hit || hit == raised_) return;
  raised_ = hit;
  buttons_[std::size_t(*hit)]->raise();
}

void DashboardConnectedGroup::resizeEvent(QResizeEvent*) {
  const int n = int(buttons_.size());
  if (n == 0) return;
  // Both edges are rounded, not the width, so rounding errors do not add up: three buttons in 200
  // are 64.67 wide each and take 0 to 65, 68 to 132 and 135 to 200, ending exactly at the edge.
  // From right to left the first button gets the last slot.
  const double w = (width() - 3.0 * (n - 1)) / n;
  for (int i = 0; i < n; ++i) {
    const int x0 = int(std::lround(i * (w + 3)));
    const int x1 = int(std::lround(i * (w + 3) + w));
    const int idx = layoutDirection() == Qt::RightToLeft ? n - 1 - i : i;
    buttons_[std::size_t(idx)]->setGeometry(x0, 0, x1 - x0, height());
  }
}

// ---- fade out

namespace {

// A true alpha mask over the child: what lies behind shows through the fading rows.
class FadeMask : public QGraphicsEffect {
 protected:
  void draw(QPainter* painter) override {
    QPoint offset;
    QPixmap content = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (content.isNull()) return;
    // The gradient and the fill use logical units, so a pixmap 200 high at a pixel ratio of 2
    // counts as 100.
    const double h = content.height() / content.devicePixelRatio();
    {
      // DestinationIn multiplies the child's alpha by the gradient's: above the stop the picture
      // is unchanged, below it fades to nothing at the bottom edge. The braces end this painter
      // before the pixmap is drawn.
      QPainter mask(&content);
      mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
      QLinearGradient g(0, 0, 0, h);
      g.setColorAt(fadeOutStop(h), Qt::black);
      g.setColorAt(1.0, Qt::transparent);
      mask.fillRect(QRectF(0, 0, content.width() / content.devicePixelRatio(), h), g);
    }
    painter->drawPixmap(offset, content);
  }
};

}  // namespace

DashboardFadeOut::DashboardFadeOut(QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
  if (child_) {
    child_->setParent(this);
    // The child takes ownership of the effect, so there is nothing to delete here.
    child_->setGraphicsEffect(new FadeMask);
  }
}

// Nothing is painted by the wrapper itself, so what lies behind it can show through the faded
// part.
void DashboardFadeOut::paintEvent(QPaintEvent*) {}

void DashboardFadeOut::resizeEvent(QResizeEvent*) {
  if (child_) child_->setGeometry(rect());
}

}  // namespace veldra
