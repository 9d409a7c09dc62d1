/*
 * Supplies the dashboard's card look: colours, shadow geometry, text styles and number texts, plus
 * the widgets that use them. Density and scale are read from dynamic properties on the nearest
 * ancestor that has them, so a widget's place in the tree decides its padding, radius and header
 * height. Card and chip resolve the theme at paint time and take their colours from one palette
 * built from its scheme. Card and press row run one stored callback for pointer, keyboard and
 * assistive presses, while a focus ring rule decides whether a ring is drawn. Neither uses a Qt
 * layout, so the card places its child itself.
 */
#include "views/dashboard/dashboard_card.h"

#include <QAccessibleActionInterface>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "models/number_format.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/focus/focus_traversal.h"
#include "orvia_ui/surfaces/shadow.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/focus/focus_ring_rule.h"
#include "orvia_ui/surfaces/card_surface.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/theme/spacing.h"
#include "orvia_ui/widgets/glyph_icon.h"
#include "views/dashboard/dashboard_blocks.h"

namespace veldra {

namespace {

// Keys of the dynamic properties that the two lookups below search for. A value stored under any
// other spelling is not found, and the lookup then falls back to its default.
const char* kDensityProperty = "veldraDashboardDensity";
const char* kScaleProperty = "veldraDashboardScale";

// Blends a translucent colour onto a backdrop taken as opaque, so the result can be used as a
// plain fill. The backdrop's own alpha is ignored. At alpha 0.45 a channel of 1.0 over 0.2 gives
// 0.45 + 0.11 = 0.56, stored as 143 of 255.
orvia::Color over(const orvia::Color& top, const orvia::Color& bottom) {
  const double a = top.a;
  return orvia::Color::fromRgb(int(std::lround((top.r * a + bottom.r * (1 - a)) * 255)),
                               int(std::lround((top.g * a + bottom.g * (1 - a)) * 255)),
                               int(std::lround((top.b * a + bottom.b * (1 - a)) * 255)));
}

}  // namespace

// ---- density

DashboardDensity DashboardDensityScope::of(const QWidget* widget) {
  // The walk starts at the widget itself, so its own property wins over an ancestor's, and the
  // nearest one wins over those further out. A null widget skips the loop and gets the default.
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    const QVariant v = w->property(kDensityProperty);
    if (v.isValid()) return DashboardDensity(v.toInt());
  }
  return DashboardDensity::mobile;
}

// Same nearest-first walk as the density, but on its own property: density and scale may come from
// different ancestors. With neither set the scale is 1.
double DashboardDensityScope::scaleOf(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    const QVariant v = w->property(kScaleProperty);
    if (v.isValid()) return v.toDouble();
  }
  return 1.0;
}

bool DashboardDensityScope::differs(DashboardDensity a, double scaleA, DashboardDensity b, double scaleB) {
  // Scales are compared exactly, without a tolerance. NaN counts as different even from another
  // NaN.
  return a != b || std::isnan(scaleA) || std::isnan(scaleB) || scaleA != scaleB;
}

// Radius and padding ignore the density passed in: all densities currently share these numbers.
double dashboardCardRadius(DashboardDensity) { return 34; }
QMarginsF dashboardCardPadding(DashboardDensity) { return QMarginsF(22, 20, 22, 20); }
double dashboardHeaderHeight(double scale) { return 26 * scale; }

// ---- palette, shadows, text

DashboardColors DashboardColors::of(const orvia::ColorScheme& s) {
  DashboardColors c;
  c.page = orvia::colorOf(orvia::SurfaceLevel::page, s);
  c.card = orvia::colorOf(orvia::SurfaceLevel::card, s);
  c.block = orvia::colorOf(orvia::SurfaceLevel::block, s);
  c.inset = orvia::colorOf(orvia::SurfaceLevel::inset, s);
  // Reads c.card, so the card colour has to be assigned before this line.
  c.accentSoft = over(s.primary.withAlpha(0.45), c.card);
  c.successContainer = s.successContainer();
  c.onSuccessContainer = s.onSuccessContainer();
  c.warning = s.warning();
  c.warningContainer = s.warningContainer();
  c.onWarningContainer = s.onWarningContainer();
  return c;
}

// Turns a blur given as twice the Gaussian deviation into the radius the kit's blur takes, by
// solving radius * 0.57735 + 0.5 = blur / 2. A blur of 32 gives (16 - 0.5) / 0.57735, about 26.85.
// At a blur of 1 or less the formula would reach zero or go negative, so the shadow is drawn
// sharp.
DashboardShadow DashboardShadows::make(int alpha, double dy, double blur, double spread) {
  return DashboardShadow{QColor(0, 0, 0, alpha), QPointF(0, dy), blur > 1 ? (blur / 2 - 0.5) / 0.57735 : 0.0, spread};
}

// The lists are built on first use and live until the program ends, so callers may keep the
// returned reference.
const std::vector<DashboardShadow>& DashboardShadows::e1(orvia::Brightness b) {
  static const std::vector<DashboardShadow> light{make(13, 0.5, 1), make(10, 2, 6), make(23, 12, 32, -6)};
  static const std::vector<DashboardShadow> dark{make(128, 1, 2), make(140, 10, 28, -6)};
  return b == orvia::Brightness::dark ? dark : light;
}

const std::vector<DashboardShadow>& DashboardShadows::e2(orvia::Brightness b) {
  static const std::vector<DashboardShadow> light{make(15, 1, 3), make(20, 10, 24), make(56, 32, 64, -12)};
  static const std::vector<DashboardShadow> dark{make(128, 2, 6), make(179, 32, 64, -12)};
  return b == orvia::Brightness::dark ? dark : light;
}

void paintDashboardShadows(QPainter& p, const QPainterPath& path, const std::vector<DashboardShadow>& shadows) {
  // A painter without a device falls back to a ratio of 1.
  const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  const QRectF box = path.boundingRect();
  for (const auto& s : shadows) {
    // The spread grows or shrinks the shape about its middle; the blur is the kit's cached box
    // blur (stroked rings united into each other took half a second for a large card).
    QTransform spread;
    // Without a spread the identity transform is kept. The size checks prevent a division by zero
    // for an empty or flat path.
    if (s.spread != 0 && box.width() > 0 && box.height() > 0) {
      // Calls on a QTransform apply to points in reverse: the shape's centre moves to the origin,
      // is scaled there, then moves back. A spread of -6 on a box 300 wide scales by 288 / 300 =
      // 0.96. A negative spread larger than half the box stops at 0 instead of mirroring the
      // shape.
      spread.translate(box.center().x(), box.center().y());
      spread.scale(std::max(0.0, box.width() + 2 * s.spread) / box.width(), std::max(0.0, box.height() + 2 * s.spread) / box.height());
      spread.translate(-box.center().x(), -box.center().y());
    }
    orvia::paintBlurredShape(p, spread.map(path).translated(s.offset), s.color, s.blurRadius, dpr);
  }
}

// Gives the margin a widget needs around a shape so its shadows are not clipped, taking the
// largest need per side over the whole list. For a blur of 32, spread -6 and offset 12 down, the
// blur reaches 3 * 16 = 48 and r is 42, so the top needs 30 and the bottom 54. Must stay the
// inverse of the conversion in make, or the margins no longer match what is painted.
QMargins dashboardShadowReach(const std::vector<DashboardShadow>& shadows) {
  QMarginsF reach;
  for (const auto& s : shadows) {
    // The kit's box blur spreads as a Gaussian of this deviation.
    const double blur = s.blurRadius > 0 ? 3 * (s.blurRadius * 0.57735 + 0.5) : 0;
    const double r = std::max(0.0, blur + s.spread);
    // The offset moves room from one side to the other. The margins start at zero and only grow,
    // so a shadow shifted fully under the shape never gives a negative one.
    reach.setLeft(std::max(reach.left(), r - s.offset.x()));
    reach.setRight(std::max(reach.right(), r + s.offset.x()));
    reach.setTop(std::max(reach.top(), r - s.offset.y()));
    reach.setBottom(std::max(reach.bottom(), r + s.offset.y()));
  }
  // Rounded up, so a partly covered outer pixel still has room.
  return QMargins(int(std::ceil(reach.left())), int(std::ceil(reach.top())), int(std::ceil(reach.right())), int(std::ceil(reach.bottom())));
}

orvia::TextStyle DashboardText::label(const orvia::ThemeData& theme) {
  orvia::TextStyle s = orvia::themeTextStyle(theme, orvia::AppTextStyle::caption1).toTabular();
  s.color = theme.colorScheme().onSurfaceVariant.toQColor();
  return s;
}

orvia::TextStyle DashboardText::figure(const orvia::ThemeData& theme, orvia::AppTextStyle style, std::optional<orvia::Color> color) {
  orvia::TextStyle s = orvia::themeTextStyle(theme, style, true).toTabular();
  s.color = (color ? *color : theme.colorScheme().onSurface).toQColor();
  // Tightens the letters by 2 % of the font size, -0.4 at size 20. A style without a size is
  // treated as 14.
  s.letterSpacing = -0.02 * s.fontSize.value_or(14);
  return s;
}

orvia::TextStyle DashboardText::unit(const orvia::ThemeData& theme, orvia::AppTextStyle style) {
  orvia::TextStyle s = orvia::themeTextStyle(theme, style, true);
  s.color = theme.colorScheme().onSurfaceVariant.toQColor();
  return s;
}

orvia::TextStyle DashboardText::mobileCardTitle(const orvia::ThemeData& theme) {
  orvia::TextStyle s = orvia::themeTextStyle(theme, orvia::AppTextStyle::subheadline, true);
  s.color = theme.colorScheme().onSurface.toQColor();
  return s;
}

// For widgets that place a child without a QLayout. Qt posts LayoutRequest to the parent when a
// visible child's hint changes; updateGeometry passes that on to the next layout up. A true result
// tells the caller to place its child again; the event itself is not consumed.
bool childAskedForSize(QWidget* widget, const QEvent* event) {
  if (event->type() != QEvent::LayoutRequest && event->type() != QEvent::Show) return false;
  widget->updateGeometry();
  return true;
}

// ---- formatters

QString dashboardCount(qint64 n) {
  // Up to 99999 the number is written in full with US grouping, as 99,999; from 100000 on it goes
  // to compact. Negative numbers stay in full however large they are.
  if (n > 99999) return compact(n);
  static const QLocale locale = [] {
    QLocale l(QLocale::English, QLocale::UnitedStates);
    l.setNumberOptions(QLocale::DefaultNumberOptions);
    return l;
  }();
  return locale.toString(n);
}

QString dashboardTraffic(double bytes) {
  const TrafficShow t = traffic(bytes);
  return t.value + u' ' + t.unit;
}

double dashboardTrafficShare(double used, double total) {
  // Written as a negated test so that a NaN total is caught along with zero and negative ones.
  if (!(total > 0)) return 0;
  // Use beyond the total is held at 1, so 15 of 10 shows as full, not as 150 %.
  return std::clamp(used / total, 0.0, 1.0);
}

// Rounds to the nearest whole percent, so a share of 0.996 already reads 100%.
QString dashboardTrafficPercent(double share) { return QString::number(std::lround(share * 100)) + u'%'; }

QString updateProgressText(const UpdateDownloading& d) {
  QString out = traffic(double(d.received)).show();
  // A total of zero or less leaves just the received amount, with no slash.
  if (d.total > 0) out += QStringLiteral(" / ") + traffic(double(d.total)).show();
  return out;
}

// ---- layout rules

double cappedTrailingWidth(double width, double spacing, double trailingShare) {
  // The spacing comes off before the share is taken: width 300, spacing 12 and share 0.4 give 288
  // * 0.4 = 115.2. A width smaller than the spacing gives 0.
  return std::max(width - spacing, 0.0) * trailingShare;
}

// The fraction of the height at which the last 44 pixels begin: 440 high gives 396 / 440 = 0.9. At
// 44 or less the fade starts at the very top, 0. An empty height returns 1, which also avoids
// dividing by zero.
double fadeOutStop(double height) {
  if (height <= 0) return 1;
  return std::max(0.0, std::min(1.0, (height - 44) / height));
}

std::optional<int> raisedChildAt(const std::vector<QRectF>& boxes, QPointF local) {
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const QRectF& b = boxes[i];
    // Right and bottom edges are exclusive, so a point on the shared edge of two touching boxes
    // belongs to the later one. If boxes overlap, the first in the list wins; a point in a gap
    // matches none.
    if (local.x() >= b.left() && local.x() < b.right() && local.y() >= b.top() && local.y() < b.bottom()) return int(i);
  }
  return std::nullopt;
}

// ---- card

DashboardCard::DashboardCard(DashboardCardConfig config, QWidget* child, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), child_(child), theme_(this, [this] { update(); }) {
  // The card becomes the Qt parent and so deletes the child with itself.
  if (child_) child_->setParent(this);
  // Without a tap handler the card keeps the default cursor and focus policy, so keyboard focus
  // passes it by.
  if (config_.onTap) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
  }
  if (!config_.semanticLabel.isEmpty()) setAccessibleName(config_.semanticLabel);
  ring_ = std::make_unique<orvia::FocusRingRule>(this);
}

// The rule was given a pointer to this card, so it is released while the card's other members and
// its QWidget base still exist.
DashboardCard::~DashboardCard() { ring_.reset(); }

bool DashboardCard::focusRingShown() const { return ring_ && ring_->shown(); }

orvia::AccessibleNode DashboardCard::accessibleNode() const {
  // A card that can't be pressed is announced as a named group with no action; with a handler it
  // becomes a focusable button.
  if (!config_.onTap) return {.role = QAccessible::Grouping, .name = config_.semanticLabel};
  return {.role = QAccessible::Button,
          .name = config_.semanticLabel,
          .focusable = true,
          .actions = {QAccessibleActionInterface::pressAction()}};
}

void DashboardCard::accessibleAction(const QString& action) {
  if (action == QAccessibleActionInterface::pressAction() && config_.onTap) config_.onTap();
}

void DashboardCard::keyPressEvent(QKeyEvent* event) {
  if (orvia::isActivationKey(event->key()) && config_.onTap) {
    // Holding the key down runs the handler once. The repeats are still accepted below, so they
    // don't travel on to a parent widget.
    if (!event->isAutoRepeat()) config_.onTap();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

// An explicit padding replaces the density's default as a whole. Size hint, height and child
// placement all go through here, which keeps them in agreement.
QMarginsF DashboardCard::padding() const { return config_.padding.value_or(dashboardCardPadding(DashboardDensityScope::of(this))); }

QSize DashboardCard::sizeHint() const {
  const QMarginsF p = padding();
  const QSize inner = child_ ? child_->sizeHint() : QSize();
  // With the default padding a child of 200 by 100 gives 244 by 140.
  return QSize(inner.width() + int(p.left() + p.right()), inner.height() + int(p.top() + p.bottom()));
}

// A content whose height follows its width (a summary that stacks when narrow) is measured at
// the card's own width, not at the width of its size hint.
bool DashboardCard::hasHeightForWidth() const { return child_ && child_->hasHeightForWidth(); }

int DashboardCard::heightForWidth(int width) const {
  const QMarginsF p = padding();
  if (!hasHeightForWidth()) return sizeHint().height();
  // The child is asked at the width it will really get: a card 320 wide with the default padding
  // measures it at 276 and adds 40 to the answer.
  return child_->heightForWidth(width - int(p.left() + p.right())) + int(p.top() + p.bottom());
}

void DashboardCard::paintEvent(QPaintEvent*) {
  const auto theme = orvia::Theme::of(theme_);
  if (!theme) return;
  const auto& scheme = theme->colorScheme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double radius = dashboardCardRadius(DashboardDensityScope::of(this));
  QPainterPath path;
  // Inset by a pixel so the outline, whose pen is centred on the path, isn't clipped at the
  // widget's edge.
  path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius, radius);
  p.fillPath(path, DashboardColors::of(scheme).card.toQColor());
  if (config_.side) {
    p.setPen(QPen(*config_.side, 1));
    p.drawPath(path);
  }
  // Drawn last and on the full rectangle, so neither the fill nor the border covers it.
  if (focusRingShown()) orvia::paintShapeSide(p, orvia::AppShape::all(radius), QRectF(rect()), orvia::focusRingSide(scheme));
}

void DashboardCard::resizeEvent(QResizeEvent*) {
  if (child_) child_->setGeometry(rect().marginsRemoved(padding().toMargins()));
}

bool DashboardCard::event(QEvent* event) {
  // Places the child again even if the card's own size stays the same, when no resize event would
  // come. Passing null works because resizeEvent never reads its argument.
  if (childAskedForSize(this, event)) resizeEvent(nullptr);
  return QWidget::event(event);
}

void DashboardCard::mouseReleaseEvent(QMouseEvent* event) {
  // Dragging off the card before letting go cancels the tap.
  if (config_.onTap && rect().contains(event->position().toPoint())) config_.onTap();
}

// ---- chip

DashboardChip::DashboardChip(QString label, DashboardChipTone tone, bool showDot, bool large, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), tone_(tone), showDot_(showDot), large_(large), theme_(this, [this] {
        // The width depends on the themed font, so a theme change has to renew the size hint as
        // well as repaint.
        updateGeometry();
        update();
      }) {}

std::pair<orvia::Color, orvia::Color> DashboardChip::colorsOf(DashboardChipTone tone, const orvia::ColorScheme& scheme) {
  const DashboardColors c = DashboardColors::of(scheme);
  switch (tone) {
    case DashboardChipTone::ok: return {c.successContainer, c.onSuccessContainer};
    case DashboardChipTone::warn: return {c.warningContainer, c.onWarningContainer};
    case DashboardChipTone::idle: break;
  }
  // The idle tone leaves the switch and lands here, as would a value outside the enum.
  return {c.block, scheme.onSurfaceVariant};
}

void DashboardChip::set(QString label, DashboardChipTone tone, bool showDot) {
  // Setting the same content again costs no layout pass or repaint.
  if (label == label_ && tone == tone_ && showDot == showDot_) return;
  label_ = std::move(label);
  tone_ = tone;
  showDot_ = showDot;
  updateGeometry();
  update();
}

// Measures with the same style, padding and dot space as paintEvent; if the two drift apart, the
// label gets cut. A small chip with a dot and text 40.3 wide needs 40.3 + 20 + 12 = 72.3, so 73 by
// 24. Without a theme the text counts as 0.
QSize DashboardChip::sizeHint() const {
  const auto theme = orvia::Theme::of(theme_);
  const double h = large_ ? 28 : 24, pad = large_ ? 12 : 10;
  double text = 0;
  if (theme) text = orvia::textLineWidth(label_, orvia::laidOutTextStyle(theme_, orvia::themeTextStyle(*theme, orvia::AppTextStyle::caption1, true).toTabular()));
  return QSize(int(std::ceil(text + 2 * pad + (showDot_ ? 12 : 0))), int(h));
}

void DashboardChip::paintEvent(QPaintEvent*) {
  const auto theme = orvia::Theme::of(theme_);
  if (!theme) return;
  const auto [fill, ink] = colorsOf(tone_, theme->colorScheme());
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = rect();
  QPainterPath path;
  path.addRoundedRect(r, r.height() / 2, r.height() / 2);
  p.fillPath(path, fill.toQColor());
  double x = large_ ? 12 : 10;
  if (showDot_) {
    p.setBrush(ink.toQColor());
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(x, r.height() / 2 - 3, 6, 6));
    // Six for the dot and six for the gap after it, the 12 that sizeHint adds.
    x += 12;
  }
  orvia::TextStyle style = orvia::laidOutTextStyle(theme_, orvia::themeTextStyle(*theme, orvia::AppTextStyle::caption1, true).toTabular());
  style.color = ink.toQColor();
  // Shortens the label only when the chip is narrower than its hint. At 73 wide with a dot, 73 -
  // 22 - 10 leaves 41 for text of 40.3, so it stays whole.
  const QString shown = QFontMetricsF(style.toFont()).elidedText(label_, Qt::ElideRight, r.width() - x - (large_ ? 12 : 10));
  orvia::drawTextLine(p, QPointF(x, (r.height() - style.lineHeight()) / 2), shown, style);
}

// ---- header and icon button

QWidget* dashboardCardHeader(DashboardCardHeaderConfig config, QWidget* parent) {
  auto* row = new QWidget(parent);
  // A row with icon buttons is as tall as they are, so their hover and focus rings show whole.
  const bool buttons = !config.actions.empty() || (config.showChevron && config.onChevron);
  // Read once while building: a later change of scale doesn't reach an existing row. At scale 1.1
  // the height is 28.6, so the row is at least 29, or 32 with buttons.
  const double height = dashboardHeaderHeight(DashboardDensityScope::scaleOf(parent));
  // At least this tall; a title laid out at a larger text scale makes the row taller.
  row->setMinimumHeight(int(std::ceil(buttons ? std::max(height, 32.0) : height)));
  row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(orvia::space::sm);
  if (config.glyph) {
    auto* icon = new orvia::GlyphIcon(config.glyph);
    icon->setIconSize(18);
    layout->addWidget(icon);
  }
  auto* title = new DashboardLine(config.title, DashboardText::mobileCardTitle);
  title->setObjectName(QStringLiteral("dashboardCardTitle"));
  // Alone, the title takes all the free width. With widgets after it, it stays at its own width so
  // they sit right beside it, and the stretch added below pushes the actions to the far end.
  layout->addWidget(title, config.titleTrailing.empty() ? 1 : 0);
  // Adding these widgets and the actions to the layout makes the row their parent, so it deletes
  // them.
  for (QWidget* w : config.titleTrailing) {
    w->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addWidget(w);
  }
  if (!config.titleTrailing.empty()) layout->addStretch(1);
  for (QWidget* w : config.actions) layout->addWidget(w);
  if (config.showChevron && config.onChevron) {
    orvia::IconButton* chevron = dashboardIconButton(orvia::Glyphs::chevronDown(), config.chevronLabel, config.onChevron);
    chevron->setObjectName(QStringLiteral("dashboardCardChevron"));
    chevron->setAccessibleName(config.chevronLabel);
    layout->addWidget(chevron);
  } else if (config.showChevron) {
    // Without a handler the chevron is just a picture: it can't be pressed and doesn't raise the
    // row to button height.
    auto* chevron = new orvia::GlyphIcon(orvia::Glyphs::chevronDown());
    chevron->setIconSize(18);
    layout->addWidget(chevron);
  }
  return row;
}

// ---- press row

// The ring stands a little off the row's content (text set tight to its box), so it is drawn
// by a sibling over the row's place, let through by the pointer.
class DashboardPressRow::Halo : public QWidget {
 public:
  Halo(DashboardPressRow* row, QWidget* parent) : QWidget(parent), row_(row) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
  }
  // Left, top, right and bottom room around the row: a row of 100 by 24 gets a halo of 108 by 28.
  static constexpr QMargins kOutset{4, 2, 4, 2};

 protected:
  void paintEvent(QPaintEvent*) override {
    const auto theme = orvia::Theme::of(row_->theme_);
    if (!theme) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    orvia::paintShapeSide(p, orvia::AppShape::all(8), QRectF(rect()), orvia::focusRingSide(theme->colorScheme()));
  }

 private:
  DashboardPressRow* row_;
};

DashboardPressRow::DashboardPressRow(std::function<void()> onPressed, QString label, QWidget* parent)
    : QWidget(parent), onPressed_(std::move(onPressed)), label_(std::move(label)), theme_(this, [this] {
        // The halo paints with the row's theme and has no theme context of its own, so the row
        // passes the repaint on.
        if (halo_) halo_->update();
      }) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(label_);
  // The callback reads rule_, so it must not run before this assignment has finished.
  rule_ = std::make_unique<orvia::FocusRingRule>(this, [this] { showRing(rule_->shown()); });
}

// The rule goes first, so its callback can't bring up a halo during teardown. The halo is a child
// of the row's parent, not of the row, and holds a bare pointer to the row, so it must not outlive
// it.
DashboardPressRow::~DashboardPressRow() {
  rule_.reset();
  delete halo_.data();
}

orvia::AccessibleNode DashboardPressRow::accessibleNode() const {
  return {.role = QAccessible::Button, .name = label_, .focusable = true, .actions = {QAccessibleActionInterface::pressAction()}};
}

void DashboardPressRow::accessibleAction(const QString& action) {
  if (action == QAccessibleActionInterface::pressAction() && onPressed_) onPressed_();
}

void DashboardPressRow::showRing(bool shown) {
  // Remembered even when no halo can be made yet, so a later move or resize tries again.
  ring_ = shown;
  // After the row changes parents the old halo sits in the wrong widget. halo_ turns null when its
  // target is deleted, which lets the next line create one under the new parent.
  if (halo_ && halo_->parentWidget() != parentWidget()) delete halo_.data();
  if (shown && !halo_ && parentWidget()) halo_ = new Halo(this, parentWidget());
  if (!halo_) return;
  // Both geometries are in the parent's coordinates, so the row's rectangle can be used without
  // mapping.
  halo_->setGeometry(geometry().marginsAdded(Halo::kOutset));
  halo_->setVisible(shown);
  // Siblings added after the halo would otherwise cover the ring.
  if (shown) halo_->raise();
}

void DashboardPressRow::mouseReleaseEvent(QMouseEvent* event) {
  if (onPressed_ && rect().contains(event->position().toPoint())) onPressed_();
}

void DashboardPressRow::keyPressEvent(QKeyEvent* event) {
  if (orvia::isActivationKey(event->key()) && onPressed_) {
    if (!event->isAutoRepeat()) onPressed_();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void DashboardPressRow::moveEvent(QMoveEvent* event) {
  // As a sibling, the halo doesn't follow the row by itself. While hidden it may lag behind, since
  // showing it sets the geometry anew.
  if (ring_) showRing(true);
  QWidget::moveEvent(event);
}

void DashboardPressRow::resizeEvent(QResizeEvent* event) {
  if (ring_) showRing(true);
  QWidget::resizeEvent(event);
}

orvia::IconButton* dashboardIconButton(orvia::GlyphPtr glyph, QString tooltip, std::function<void()> onPressed, QWidget* parent) {
  orvia::ButtonStyle style;
  // With no padding the 18 pixel icon has 7 pixels on each side within the 32 pixel square.
  style.padding = QMarginsF(0, 0, 0, 0);
  style.minimumSize = QSizeF(32, 32);
  style.fixedSize = QSizeF(32, 32);
  style.tapTargetSize = orvia::TapTargetSize::shrinkWrap;
  auto* button = new orvia::IconButton(
      orvia::IconButtonConfig{.onPressed = std::move(onPressed), .icon = std::move(glyph), .tooltip = std::move(tooltip), .iconSize = 18, .style = style},
      parent);
  // Also fixes the size for Qt layouts, so a tight row can't squeeze the button.
  button->setFixedSize(32, 32);
  return button;
}

}  // namespace veldra
