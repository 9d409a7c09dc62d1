/*
 * Turns a card's config, the theme and the surrounding surface level into the look of a press
 * surface, and lays out by hand the header row and the action row that go with it. A theme change,
 * a level change or setCardConfig() ends in Card::rebuild(), which computes a whole new
 * PressSurfaceConfig, hands it to the base class and then provides text, icon and level scopes to
 * the content. InfoHeader derives its hint, placement and painting from the same padding and label
 * helpers, so that they agree. MoreActionButton wraps a card around a row that paints itself and
 * leaves presses to the card.
 */
#include "orvia_ui/surfaces/card.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "orvia_ui/runtime/scope.h"
#include "orvia_ui/widgets/glyph_icon.h"

namespace orvia {
namespace {

TextStyle baseOf(const BaseTextStyle& base) {
  TextStyle s;
  s.fontFamily = base.fontFamily;
  s.fontFamilyFallback = base.fontFamilyFallback;
  s.color = base.color.toQColor();
  return s;
}

// Tests `w` itself and then climbs its parents, so a widget at any depth inside a button counts;
// null gives false. The property marks icon buttons that do not derive from QAbstractButton.
bool isInsideButton(const QWidget* w) {
  for (; w; w = w->parentWidget()) {
    if (qobject_cast<const QAbstractButton*>(w) || w->property("orviaIconButton").toBool()) return true;
  }
  return false;
}

}  // namespace

TextStyle themeTextStyle(const ThemeData& theme, AppTextStyle style, bool emphasized) {
  return appTextStyle(style, baseOf(theme.displayTextStyle()), baseOf(theme.bodyTextStyle()), emphasized);
}

// The base starts from an empty config and gets its real one from rebuild() at the end, when
// card_, the theme context and the level watch are all in place.
Card::Card(CardConfig config, QWidget* child, QWidget* parent)
    : PressSurface(PressSurfaceConfig{}, child, parent), card_(std::move(config)), cardTheme_(this, [this] { rebuild(); }) {
  levelWatch_ = SurfaceScope::watch(this, [this](SurfaceLevel) { rebuild(); });
  rebuild();
}

void Card::setCardConfig(CardConfig config) {
  card_ = std::move(config);
  rebuild();
}

// With a density adjustment of (-8, -8), a padding of 12 on every side becomes 12 left and right
// but 4 top and bottom; a vertical padding of 4 stops at 0 rather than turning negative.
QMarginsF Card::paddingOf(const ThemeData& theme, const QMarginsF& p) {
  const QPointF d = theme.visualDensity().baseSizeAdjustment();
  const double h = std::max(d.x(), 0.0);
  return QMarginsF(std::max(p.left() + h, 0.0), std::max(p.top() + d.y(), 0.0), std::max(p.right() + h, 0.0),
                   std::max(p.bottom() + d.y(), 0.0));
}

// The upper bounds are infinite, so density only moves the floor of the size and never caps a
// card.
BoxConstraints Card::minimumOf(const ThemeData& theme) {
  const VisualDensity::Constraints c =
      theme.visualDensity().effectiveConstraints({64.0, BoxConstraints::kInfinity, 40.0, BoxConstraints::kInfinity});
  return BoxConstraints{c.minWidth, c.maxWidth, c.minHeight, c.maxHeight};
}

// An adjustment of (-8, -8) gives 40 × 40. A zero size switches the rule off, because the layout
// takes the larger of surface and tap target.
QSizeF Card::tapTargetOf(const ThemeData& theme) {
  if (theme.tapTargetSize() != TapTargetSize::padded) return QSizeF(0, 0);
  const QPointF d = theme.visualDensity().baseSizeAdjustment();
  return QSizeF(48.0 + d.x(), 48.0 + d.y());
}

// Returns true only when focus was given to a descendant or really moved on; false leaves the key
// unused by this rule. Both searches accept only visible, enabled widgets that take focus by Tab,
// so one that takes it by click alone is passed over.
bool Card::enterActionOnRight(QKeyEvent* event) {
  if (event->type() != QEvent::KeyPress || event->key() != Qt::Key_Right) return false;
  QWidget* focused = QApplication::focusWidget();
  if (!focused) return false;
  // The first descendant (in focus-chain order) that takes focus by keyboard.
  for (QWidget* w = focused->nextInFocusChain(); w && w != focused; w = w->nextInFocusChain()) {
    if (!focused->isAncestorOf(w)) continue;
    if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
      w->setFocus(Qt::TabFocusReason);
      return true;
    }
  }
  // From here on nothing inside the focused widget can take focus, so the search leaves it, but
  // only if it is a Tab stop itself.
  if (!(focused->focusPolicy() & Qt::TabFocus)) return false;
  // The check starts at the parent: a focused button may still pass focus on, while a widget
  // within a button may not.
  if (isInsideButton(focused->parentWidget())) return false;
  QWidget* before = focused;
  QWidget* next = focused->nextInFocusChain();
  // The focus chain is a ring, so coming back to `focused` means that there is no other candidate.
  while (next && next != focused && !(next->isVisible() && next->isEnabled() && (next->focusPolicy() & Qt::TabFocus)))
    next = next->nextInFocusChain();
  if (!next || next == focused) return false;
  next->setFocus(Qt::TabFocusReason);
  // setFocus() need not succeed, so the result is read from where the focus actually is.
  return QApplication::focusWidget() != before;
}

// The order of the tests is the precedence: a card that cannot be pressed is dimmed even with an
// error, and an error beats a selection. A suspended card keeps its full colours although it may
// have no onPressed. Each pair is icon first, then text.
Card::ContentColors Card::contentColors() const {
  const ColorScheme& s = Theme::of(cardTheme_)->colorScheme();
  if (!card_.onPressed && !card_.suspended) return {s.onSurface.withAlpha(0.38), s.onSurface.withAlpha(0.38)};
  if (card_.hasError) return {s.onErrorContainer, s.onErrorContainer};
  if (card_.selected && card_.highlightsSelection) return {s.onPrimary, s.onPrimary};
  return {s.primary, s.onSurfaceVariant};
}

// Safe to repeat, as everything is computed afresh from card_, the theme and the level; nothing is
// carried over from the last run except built_.
void Card::rebuild() {
  const ThemeDataPtr theme = Theme::of(cardTheme_);
  const ColorScheme& s = theme->colorScheme();
  const SurfaceLevel raised = raisedSurfaceLevelOf(this);
  const bool highlighted = card_.selected && card_.highlightsSelection;
  const ContentColors content = contentColors();

  PressSurfaceConfig c;
  // Unlike contentColors(), the fill does not look at onPressed: an error card that cannot be
  // pressed keeps the error fill under dimmed text.
  c.color = card_.hasError ? s.errorContainer : highlighted ? s.primary : colorOf(raised, s);
  c.shape = card_.shape ? *card_.shape : AppShape::all(card_.radius.value_or(16.0));
  c.look = PressLook::ink;
  c.side = BorderSide::none();
  if (card_.hasError) c.focusColor = s.error;
  // A ring in primary inside a selection's primary fill would not show: it stands off the card.
  c.ringStandsOff = highlighted && !card_.hasError;
  // Using the text colour instead of a fixed onPrimary keeps the ink in step with the error and
  // dimmed cases.
  if (highlighted) c.inkColor = content.text;
  c.padding = paddingOf(*theme, card_.padding.value_or(QMarginsF()));
  c.minimum = minimumOf(*theme);
  c.tapTarget = tapTargetOf(*theme);
  c.onPressed = card_.onPressed;
  c.suspended = card_.suspended;
  c.selected = card_.selected;
  c.statesController = card_.statesController;
  c.tracksHover = false;
  c.showsHover = true;
  c.childFills = card_.childFills;
  if (card_.entersOnArrowRight) c.onKeyEvent = [](QKeyEvent* e) { return enterActionOnRight(e); };
  // Has to come before setConfig() and only on the first run; later runs leave the look alone so
  // that colour changes can still move from the old one.
  if (!built_) resetLook();  // the card's first colours show at once
  built_ = true;
  setConfig(std::move(c));

  // The content stands on the raised level, in the card's text and icon colours.
  TextStyle text = themeTextStyle(*theme, AppTextStyle::subheadline, true);
  text.color = content.text.toQColor();
  DefaultTextStyle::provide(this, text);
  IconThemeData icons = theme->iconTheme();
  icons.color = content.icon;
  icons.size = 20.0;
  Scope<IconThemeData>::provide(this, icons);
  // Nested content finds the raised level here, so a card placed inside this one starts from it
  // and not from the outer level.
  SurfaceScope::provide(this, raised);
}

// ---- InfoHeader ----

InfoHeader::InfoHeader(Info info, std::vector<QWidget*> actions, QWidget* parent)
    : QWidget(parent), info_(std::move(info)), actions_(std::move(actions)), theme_(this, [this] {
        place();
        update();
      }) {
  // Without a glyph icon_ stays null, and labelRect() and place() then start the label at the
  // inner left edge.
  if (info_.glyph) {
    icon_ = new GlyphIcon(info_.glyph, this);
  }
  // The header becomes the parent and so the owner of the actions; the pointers must not be null.
  for (QWidget* a : actions_) a->setParent(this);
  place();
}

TextStyle InfoHeader::labelStyle() const {
  const ThemeDataPtr theme = Theme::of(theme_);
  TextStyle s = themeTextStyle(*theme, AppTextStyle::headline);
  s.color = theme->colorScheme().onSurfaceVariant.withAlpha(0.8).toQColor();
  return laidOutTextStyle(theme_, std::move(s));
}

// What is taken off here with actions present, sizeHint() gives back as 2 * g of row height. The
// header thus has the same height with or without actions, while the actions get more room inside
// it.
QMarginsF InfoHeader::paddingUsed() const {
  const double g = mAp(8.0, 1.0);
  QMarginsF p = baseInfoEdgeInsets(1.0);
  if (!actions_.empty()) {
    p.setTop(p.top() - g);
    p.setBottom(p.bottom() - g);
  }
  return p;
}

// The icon size comes from the nearest icon scope, with 24 when there is none or it sets no size.
double InfoHeader::rowHeight() const {
  double b = labelStyle().lineHeight();
  if (info_.glyph) {
    const IconThemeData* icons = Scope<IconThemeData>::find(this);
    b = std::max(b, icons && icons->size ? *icons->size : 24.0);
  }
  return b;
}

QSize InfoHeader::sizeHint() const {
  const QMarginsF p = paddingUsed();
  const double g = mAp(8.0, 1.0);
  const double row = actions_.empty() ? rowHeight() : rowHeight() + 2 * g;
  return QSize(320, static_cast<int>(std::ceil(p.top() + row + p.bottom())));
}

// Must mirror the spacing in place(): two actions 40 wide take 40 + 40 + 4 = 84, and with the gap
// of 8 the label ends 92 before the inner right edge. The width stops at 0 when the actions leave
// no room.
QRectF InfoHeader::labelRect() const {
  const QMarginsF p = paddingUsed();
  const QRectF inner = QRectF(rect()).marginsRemoved(p);
  double x = inner.left();
  if (icon_) x += icon_->effectiveSize() + 12.0;
  double right = inner.right();
  if (!actions_.empty()) {
    double w = 0;
    for (QWidget* a : actions_) w += a->sizeHint().width();
    w += 4.0 * (actions_.size() - 1);
    right -= w + 8.0;
  }
  const double h = labelStyle().lineHeight();
  return QRectF(x, inner.center().y() - h / 2.0, std::max(0.0, right - x), h);
}

void InfoHeader::place() {
  const QRectF inner = QRectF(rect()).marginsRemoved(paddingUsed());
  if (icon_) {
    icon_->setColor(Theme::of(theme_)->colorScheme().onSurfaceVariant.toQColor());
    const double e = icon_->effectiveSize();
    icon_->setGeometry(QRectF(inner.left(), inner.center().y() - e / 2.0, e, e).toAlignedRect());
  }
  // Walks the actions backwards from the right edge, so the last one ends there and their order
  // still reads left to right. With the edge at 300 and two actions 40 wide, they start at 260 and
  // 216.
  double x = inner.right();
  for (auto it = actions_.rbegin(); it != actions_.rend(); ++it) {
    const QSize s = (*it)->sizeHint();
    x -= s.width();
    (*it)->setGeometry(QRectF(x, inner.center().y() - s.height() / 2.0, s.width(), s.height()).toAlignedRect());
    x -= 4.0;
  }
  // The tooltip appears only when the label is cut; paintEvent() elides with the same rectangle
  // and font, so the two agree.
  const QRectF label = labelRect();
  const QFontMetricsF fm(labelStyle().toFont());
  setToolTip(fm.horizontalAdvance(info_.label) > label.width() ? info_.label : QString());
}

void InfoHeader::resizeEvent(QResizeEvent*) { place(); }

void InfoHeader::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const TextStyle style = labelStyle();
  const QRectF label = labelRect();
  const QFontMetricsF fm(style.toFont());
  drawTextLine(p, label.topLeft(), fm.elidedText(info_.label, Qt::ElideRight, label.width()), style);
}

// ---- MoreActionButton ----

const GlyphPtr& chevronGlyph() {
  static const GlyphPtr g = std::make_shared<const Glyph>(Glyph{
      {glyph::polyline(GlyphRole::line, {{8.75, 5.5, 0.0}, {15.25, 12.0, 0.4}, {8.75, 18.5, 0.0}})}, true});
  return g;
}

namespace {

// The list row inside the action card: title, then the trailing text or the chevron.
class MoreActionRow : public QWidget {
 public:
  MoreActionRow(QString label, std::optional<QString> trailing, QWidget* parent)
      : QWidget(parent), label_(std::move(label)), trailing_(std::move(trailing)), theme_(this, [this] { update(); }) {
    // Mouse events pass through the row to the card beneath, which handles the press.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (!trailing_) {
      chevron_ = new GlyphIcon(chevronGlyph(), this);
      chevron_->setIconSize(18.0);
    }
  }
  TextStyle titleStyle() const {
    TextStyle s = themeTextStyle(*Theme::of(theme_), AppTextStyle::body);
    s.color = Theme::of(theme_)->colorScheme().onSurface.toQColor();
    return laidOutTextStyle(theme_, std::move(s));
  }
  QSize sizeHint() const override {
    // The height stays at 56 until the title's line is taller than 36; beyond that it keeps 20
    // around the line.
    return QSize(320, static_cast<int>(std::max(56.0, titleStyle().lineHeight() + 20.0)));
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    // Keeps the chevron 16 from the right edge, the same inset the trailing text uses; 18 matches
    // the icon size set in the constructor.
    if (chevron_) chevron_->setGeometry(width() - 16 - 18, (height() - 18) / 2, 18, 18);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const TextStyle title = titleStyle();
    const double y = (height() - title.lineHeight()) / 2.0;
    drawTextLine(p, QPointF(16, y), label_, title);
    if (trailing_) {
      TextStyle t = laidOutTextStyle(theme_, themeTextStyle(*Theme::of(theme_), AppTextStyle::subheadline));
      t.color = Theme::of(theme_)->colorScheme().onSurfaceVariant.toQColor();
      const double w = QFontMetricsF(t.toFont()).horizontalAdvance(*trailing_);
      drawTextLine(p, QPointF(width() - 16 - w, (height() - t.lineHeight()) / 2.0), *trailing_, t);
    }
  }

 private:
  QString label_;
  std::optional<QString> trailing_;
  GlyphIcon* chevron_ = nullptr;
  WidgetThemeContext theme_;
};

}  // namespace

MoreActionButton::MoreActionButton(std::function<void()> onPressed, QString label, std::optional<QString> trailing,
                                   QWidget* parent)
    : QWidget(parent) {
  // childFills makes the row as wide as the card; left loose it would keep its own hint and the
  // chevron would not reach the right side.
  card_ = new Card(CardConfig{.onPressed = std::move(onPressed), .radius = 24.0, .childFills = true}, nullptr, this);
  card_->setChild(new MoreActionRow(std::move(label), std::move(trailing), card_));
}

// 32 and 8 are twice the side insets of 16 and 4 in resizeEvent(); change them together, or the
// card gets a different size from its hint.
QSize MoreActionButton::sizeHint() const {
  const QSize inner = card_->sizeHint();
  return QSize(inner.width() + 32, inner.height() + 8);
}

void MoreActionButton::resizeEvent(QResizeEvent*) { card_->setGeometry(rect().adjusted(16, 4, -16, -4)); }

}  // namespace orvia
