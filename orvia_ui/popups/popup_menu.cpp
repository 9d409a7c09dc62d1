/*
 * Shows a menu as a stack of cards, one for each open level, in which a submenu unfolds out of the
 * row that opened it. The state is `items_` plus the chain of opened rows in `steps_`: `rebuild`
 * turns both into cards and rows, and `layoutCards` places them for the progress `unfold_`, which
 * the ticker moves along a spring. `push` adds a step before it springs to 1, while `pop` springs
 * to 0 and drops the step once the fold has landed. Presses made on a row and presses carried over
 * from the route share one hold timer and the flag `consumed_`, so that a held row is not chosen
 * again at the release.
 */
#include "orvia_ui/popups/popup_menu.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "orvia_ui/dock/elastic_press.h"
#include "orvia_ui/glass/glass_style.h"
#include "orvia_ui/glass/liquid_glass.h"
#include "orvia_ui/icons/glyph_painter.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/popups/popup_menu_lazy.h"
#include "orvia_ui/runtime/scroll_position.h"
#include "orvia_ui/popups/popup_route.h"
#include "orvia_ui/press/press_region.h"
#include "orvia_ui/runtime/scope.h"
#include "orvia_ui/shapes/app_shape.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/surfaces/surface_level.h"

namespace orvia {

// Follows the steps from the root and stops at the first one that no longer fits: an index out of
// range, an empty item or one without children. The result therefore holds at least the root but
// may be shorter than the steps plus one, and callers check its size.
std::vector<MenuLevel> resolveMenuLevels(const std::vector<PopupMenuItemPtr>& items, const std::vector<MenuStep>& steps) {
  std::vector<MenuLevel> levels;
  levels.push_back(MenuLevel{items, nullptr, std::nullopt, 0, 160, 160, 280});
  for (const MenuStep& step : steps) {
    // `last` and `item` point into `levels`, and the `push_back` that ends the pass may move that
    // storage, so neither may be used after it.
    const MenuLevel& last = levels.back();
    if (step.index < 0 || step.index >= static_cast<int>(last.items.size())) break;
    const PopupMenuItemPtr& item = last.items[static_cast<std::size_t>(step.index)];
    if (!item || item->children.empty()) break;
    // A submenu starts no narrower than the least width of its parent. From a width of 200 it gets
    // a minimum of 224 and a maximum of 280; from 260 both become 291.2. The 8 taken off the top
    // is the card padding: for a row at 100 the card starts at 92, which puts its header row
    // exactly over that row.
    const double from = std::max(step.width, last.minWidth);
    levels.push_back(MenuLevel{item->children, item, step, std::max(0.0, step.top - 8), from, from * 1.12,
                               std::max(from * 1.12, 280.0)});
  }
  return levels;
}

namespace {

// The same 8 is written out as a number in `resolveMenuLevels`, in the inset of `currentRect`, in
// the 16 that `push` adds to a row's width and in the 264 of `lazyWidthOf` (280 less both
// paddings). They have to change together.
constexpr double kCardPadding = 8;
constexpr double kRowPadding = 12;

// Points to the right as drawn; a header row turns it by a quarter so that it points down.
GlyphPtr menuChevron() {
  static const GlyphPtr glyph =
      std::make_shared<const Glyph>(Glyph{{glyph::polyline(GlyphRole::line, {{8.75, 5.5, 0}, {15.25, 12, 0.4}, {8.75, 18.5, 0}}, false)}, true});
  return glyph;
}

GlyphPtr menuCheck() {
  static const GlyphPtr glyph =
      std::make_shared<const Glyph>(Glyph{{glyph::polyline(GlyphRole::line, {{4.8, 12.5, 0}, {9.6, 17.3, 0}, {19.4, 6.7, 0}}, false)}, false});
  return glyph;
}

struct MenuTextStyles {
  TextStyle label, subtitle, footnote;
};

MenuTextStyles menuStylesOf(const ThemeContext& context) {
  const ThemeDataPtr theme = Theme::of(context);
  return {laidOutTextStyle(context, themeTextStyle(*theme, AppTextStyle::subheadline)),
          laidOutTextStyle(context, themeTextStyle(*theme, AppTextStyle::footnote)),
          laidOutTextStyle(context, themeTextStyle(*theme, AppTextStyle::footnote))};
}

// Rounded up, so that a label given just this width is not elided for a fraction of a pixel.
double menuTextWidth(const TextStyle& style, const QString& text) {
  return std::ceil(QFontMetricsF(style.toFont()).horizontalAdvance(text));
}

// A divider of 17 with a 1 px line, or a section title.
class PopupMenuFiller : public QWidget {
 public:
  PopupMenuFiller(std::optional<QString> title, QWidget* parent)
      : QWidget(parent), title_(std::move(title)), theme_(this) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  QSize sizeHint() const override {
    // The zero width keeps a divider from ever widening its card. Its line is painted at 8, which
    // leaves 8 above and 8 below.
    if (!title_) return QSize(0, 17);
    const MenuTextStyles s = menuStylesOf(theme_);
    return QSize(static_cast<int>(24 + menuTextWidth(s.footnote, *title_)), static_cast<int>(10 + s.footnote.lineHeight()));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ColorScheme scheme = colorSchemeOf(theme_);
    QPainter p(this);
    if (!title_) {
      p.fillRect(QRectF(0, 8, width(), 1), scheme.onSurface.withAlpha(0.14).toQColor());
      return;
    }
    MenuTextStyles s = menuStylesOf(theme_);
    s.footnote.color = scheme.onSurfaceVariant.toQColor();
    const QFontMetricsF fm(s.footnote.toFont());
    drawTextLine(p, QPointF(12, 8), fm.elidedText(*title_, Qt::ElideRight, std::max(0, width() - 24)), s.footnote);
  }

 private:
  std::optional<QString> title_;
  WidgetThemeContext theme_;
};

}  // namespace

// The painted face of a row: glyph, label and subtitle, chevron or check.
class PopupMenuRowFace : public QWidget {
 public:
  // The face lets the mouse through, so presses reach the `PopupMenuRow` around it, which owns the
  // press handling.
  PopupMenuRowFace(PopupMenuItemPtr item, QWidget* parent) : QWidget(parent), item_(std::move(item)), theme_(this) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void setLook(bool enabled, bool checked, double turns, bool hidden) {
    enabled_ = enabled;
    checked_ = checked;
    turns_ = turns;
    hidden_ = hidden;
    update();
  }
  // The highlight of the row a carried press is over.
  void setPressed(bool pressed) {
    if (pressed_ == pressed) return;
    pressed_ = pressed;
    update();
  }
  bool pressed() const { return pressed_; }
  // Another row of the card shows a glyph: this one keeps its label in the same column.
  void setGlyphColumn(bool on) {
    if (glyphColumn_ == on) return;
    glyphColumn_ = on;
    updateGeometry();
    update();
  }
  // Labels start at 12, or at 44 as soon as one row of the card has a glyph, so that they stand in
  // one column.
  bool indented() const { return item_->glyph || glyphColumn_; }
  // An item that was checked from the start keeps its trailing room after it is toggled off: only
  // the mark goes, and the text keeps its width.
  bool hasTrailing() const { return !item_->children.empty() || checked_ || item_->checked.value_or(false); }
  QSize sizeHint() const override {
    const MenuTextStyles s = menuStylesOf(theme_);
    // A label 100 wide needs 12 + 100 + 12 = 124, or 12 + 100 + 8 + 16 + 8 = 144 with a chevron or
    // check, and 32 more in a glyph column. `paintEvent` takes off the same amounts, so a row at
    // its natural width shows the label whole.
    double w = kRowPadding + menuTextWidth(s.label, item_->label) + (hasTrailing() ? 8 + 16 + 8 : kRowPadding);
    if (indented()) w += 32;
    if (item_->subtitle) w = std::max(w, kRowPadding * 2 + (indented() ? 32 : 0) + menuTextWidth(s.subtitle, *item_->subtitle));
    double h = 24 + s.label.lineHeight();
    if (item_->subtitle) h += s.subtitle.lineHeight() * (menuTextWidth(s.subtitle, *item_->subtitle) > 220 ? 2 : 1);
    return QSize(static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h)));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // The row still takes its place in the column; only its picture is left out, as the header row
    // of the submenu opened from it stands over it.
    if (hidden_) return;
    const ColorScheme scheme = colorSchemeOf(theme_);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (pressed_) {
      p.fillPath(AppShape::all(16).toPath(QRectF(rect())), QColor::fromRgba(scheme.isDark() ? 0x40CCCCCC : 0x66BCBCBC));
    }
    Color colour = item_->destructive ? scheme.error : scheme.onSurface;
    // The alpha is multiplied and not replaced, so a colour that is already translucent fades in
    // proportion.
    if (!enabled_) colour = colour.withAlpha(colour.a * 0.3);
    MenuTextStyles s = menuStylesOf(theme_);
    double x = kRowPadding;
    const double right = width() - (hasTrailing() ? 8 : kRowPadding);
    if (item_->glyph) {
      p.save();
      p.translate(x, (height() - 20) / 2.0);
      paintGlyph(p, QSizeF(20, 20), *item_->glyph, 0, colour.toQColor());
      p.restore();
    }
    if (indented()) x += 32;
    double textRight = right;
    GlyphPtr trailing;
    // Children win over a check: a row that opens a submenu shows the chevron whatever its checked
    // state.
    if (!item_->children.empty()) trailing = menuChevron();
    else if (checked_) trailing = menuCheck();
    if (trailing) {
      textRight -= 16 + 8;
      p.save();
      // The origin moves to the middle of the 16 px glyph before the turn and back by half a glyph
      // after it, so the chevron spins in place. A `turns_` of 0.25 is 90 degrees.
      p.translate(right - 8, height() / 2.0);
      p.rotate(turns_ * 360);
      p.translate(-8, -8);
      paintGlyph(p, QSizeF(16, 16), *trailing, 0, (checked_ && item_->children.empty() ? scheme.primary : colour).toQColor());
      p.restore();
    }
    s.label.color = colour.toQColor();
    const double labelH = s.label.lineHeight();
    // The subtitle gets whatever the 24 of padding and the label leave. A row 60 high with a label
    // of 20 leaves 16, so the text starts at (60 − 20 − 16) / 2 = 12. Without a subtitle the label
    // is simply centred.
    const double subH = item_->subtitle ? height() - 24 - labelH : 0;
    const double top = (height() - labelH - subH) / 2.0;
    const QFontMetricsF fm(s.label.toFont());
    drawTextLine(p, QPointF(x, top), fm.elidedText(item_->label, Qt::ElideRight, std::max(0.0, textRight - x)), s.label);
    if (item_->subtitle) {
      Color sub = scheme.onSurfaceVariant;
      if (!enabled_) sub = sub.withAlpha(sub.a * 0.3);
      s.subtitle.color = sub.toQColor();
      const QFontMetricsF sm(s.subtitle.toFont());
      drawTextLine(p, QPointF(x, top + labelH),
                   sm.elidedText(*item_->subtitle, Qt::ElideRight, std::max(0.0, textRight - x)), s.subtitle);
    }
  }

 private:
  PopupMenuItemPtr item_;
  WidgetThemeContext theme_;
  bool enabled_ = true, checked_ = false, hidden_ = false, pressed_ = false, glyphColumn_ = false;
  double turns_ = 0;
};

namespace {
// Reads each item without a null test, so the lists handed to the menu must not hold empty
// pointers, although `resolveMenuLevels` tolerates them.
bool anyGlyphIn(const std::vector<PopupMenuItemPtr>& items) {
  return std::any_of(items.begin(), items.end(), [](const PopupMenuItemPtr& item) { return item->glyph != nullptr; });
}
}  // namespace

// An index of −1 marks the header row that folds its level; items count from 0. The base starts
// with an empty configuration because the face and the action can only be set in the body. An
// empty action makes the row unfocusable.
PopupMenuRow::PopupMenuRow(PopupMenu* menu, int level, int index, PopupMenuItemPtr item, std::function<void()> action,
                           bool destructive, QWidget* parent)
    : PressRegion(PressRegionConfig{}, nullptr, parent), menu_(menu), level_(level), index_(index), item_(std::move(item)) {
  face_ = new PopupMenuRowFace(item_, this);
  setChild(face_);
  PressRegionConfig config;
  config.onPressed = std::move(action);
  config.shape = AppShape::all(16);
  config.overlay = StateOverlay{.hovers = true, .presses = true};
  if (destructive) config.hoverColor = colorSchemeOf(WidgetThemeContext(this)).error.withAlpha(0.1);
  config.focusable = static_cast<bool>(config.onPressed);
  setConfig(std::move(config));
}

// Arrow keys move between rows before a scroll view around the rows can take them.
void PopupMenuRow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) {
    menu_->moveFocus(event->key() == Qt::Key_Down ? 1 : -1);
    event->accept();
    return;
  }
  PressRegion::keyPressEvent(event);
}

// The base class handles the press first; the left button then also starts the hold, which can
// open a submenu before the button is let go.
void PopupMenuRow::mousePressEvent(QMouseEvent* event) {
  PressRegion::mousePressEvent(event);
  if (event->button() == Qt::LeftButton) menu_->holdRow(this);
}

void PopupMenuRow::mouseReleaseEvent(QMouseEvent* event) {
  // The base class may run the row's action, which can rebuild the menu, so the menu pointer is
  // copied beforehand and no member of this row is read afterwards. `releaseRow` has to come last:
  // it clears `consumed_`, which until then stops the release from choosing a row that a hold has
  // already run.
  PopupMenu* menu = menu_;
  PressRegion::mouseReleaseEvent(event);
  menu->releaseRow();
}

// Asks the menu and not the item, because toggles made while the menu is open are kept in the
// menu's `toggled_`.
bool PopupMenuRow::showsCheck() const { return item_->children.empty() && menu_->isChecked(*item_); }

AccessibleNode PopupMenuRow::accessibleNode() const {
  AccessibleNode node = PressRegion::accessibleNode();
  node.role = QAccessible::Button;
  node.name = item_->label;
  node.disabled = !enabled();
  // Rows of a covered card are out of reach until its submenu folds.
  node.excluded = level_ < static_cast<int>(menu_->cards_.size()) - 1;
  if (item_->checked.has_value()) {
    node.checkable = true;
    node.checked = menu_->isChecked(*item_);
  }
  return node;
}

namespace {
// Paints a card scaled about a point, or not at all.
class PopupMenuCardEffect : public QGraphicsEffect {
 public:
  using QGraphicsEffect::QGraphicsEffect;
  void set(double scale, QPointF about, double opacity) {
    // `layoutCards` calls this on every animation step, so unchanged values must not cause a
    // repaint.
    if (scale == scale_ && about == about_ && opacity == opacity_) return;
    scale_ = scale;
    about_ = about;
    opacity_ = opacity;
    update();
  }

 protected:
  void draw(QPainter* painter) override {
    // The opacity serves as a switch only: the card passes 0 or 1, and a value in between would
    // not fade the picture.
    if (opacity_ <= 0 || scale_ <= 0) return;
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Moving to the point, scaling and moving back keeps `about_` where it is. At a scale of 0.95
    // about x = 200, the left edge at 0 lands on 10 while the right edge at 200 stays.
    painter->translate(about_);
    painter->scale(scale_, scale_);
    painter->translate(-about_);
    painter->drawPixmap(offset, pixmap);
    painter->restore();
  }

 private:
  double scale_ = 1, opacity_ = 1;
  QPointF about_;
};
}  // namespace

// The card of one level: shadow and fill (or a glass pane when glass is on) around its rows,
// clipped to the rectangle it has unfolded to, dimmed while covered.
class PopupMenuCard : public QWidget {
 public:
  PopupMenuCard(QWidget* content, bool scrolls, QWidget* parent) : QWidget(parent), theme_(this) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    content_ = content;
    // Just the root card built from a full column of rows scrolls here. A lazy list scrolls by its
    // own position, and a submenu is shown at its full height.
    if (scrolls) {
      scroll_ = new QScrollArea(this);
      scroll_->setFrameShape(QFrame::NoFrame);
      scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      // The column takes the width of the viewport, so rows reach across the card; its minimum
      // height, set in `rebuild`, makes it scroll instead of shrinking.
      scroll_->setWidgetResizable(true);
      scroll_->setWidget(content);
      scroll_->viewport()->setAutoFillBackground(false);
      scroll_->setAutoFillBackground(false);
      // The area, its viewport and the column must all stay clear, or they would cover the fill or
      // the glass that the card paints beneath them.
      scroll_->setStyleSheet(QStringLiteral("background: transparent"));
      content->setAutoFillBackground(false);
      layout->addWidget(scroll_);
    } else {
      layout->addWidget(content);
    }
  }
  QWidget* content() const { return content_; }
  QSize naturalSize() const {
    return fixedNatural_ ? *fixedNatural_ : content_->sizeHint() + QSize(2 * kCardPadding, 2 * kCardPadding);
  }
  // A lazy list's card is sized from its label widths and row count, not from its rows.
  void setFixedNatural(QSize size) { fixedNatural_ = size; }
  // Takes the whole look in one call. `origin` is given for the top submenu and makes the card
  // paint just the rectangle it has unfolded to. A covered card's rows ignore the mouse, so a
  // press lands on the card itself, where `mousePressEvent` runs `onCoveredTap`.
  void setLook(std::optional<QRectF> origin, double progress, double shadowStrength, double dimAlpha, bool covered,
               std::function<void()> onCoveredTap) {
    origin_ = origin;
    progress_ = progress;
    shadowStrength_ = shadowStrength;
    dimAlpha_ = dimAlpha;
    covered_ = covered;
    onCoveredTap_ = std::move(onCoveredTap);
    content_->setAttribute(Qt::WA_TransparentForMouseEvents, covered);
    // Has to be worked out after `origin_` and `progress_` are stored, as `currentRect` reads
    // both.
    const QRectF r = currentRect();
    // Presses outside the unfolding card's current rectangle fall through to what lies beneath.
    if (origin_) setMask(QRegion(r.toAlignedRect()));
    else clearMask();
    update();
  }
  // Moves each edge from the opening row's place to the full card. For a card of 224 by 200 and an
  // origin at 8 with height 44, the start is x 8 to 216 and y 8 to 52; half way it is x 4 to 220
  // and y 4 to 126. Just the top and height of the origin count, and a progress above 1 carries
  // the edges past the card.
  QRectF currentRect() const {
    if (!origin_) return rect();
    const QRectF from(8, origin_->top(), width() - 16, origin_->height());
    const QRectF to = rect();
    const double t = progress_;
    return QRectF(QPointF(from.left() + (to.left() - from.left()) * t, from.top() + (to.top() - from.top()) * t),
                  QPointF(from.right() + (to.right() - from.right()) * t, from.bottom() + (to.bottom() - from.bottom()) * t));
  }
  // Grows from 16, the corner of a row, to the 24 of a card, in step with `currentRect`.
  double radius() const { return origin_ ? std::max(0.0, 16 + 8 * progress_) : 24; }
  bool covered() const { return covered_; }
  QWidget* dim() const { return dim_; }
  QScrollArea* scrollArea() const { return scroll_; }
  void setDim(QWidget* dim) { dim_ = dim; }
  double dimAlpha() const { return dimAlpha_; }
  // A covered card shrinks about `about` (the point its submenu came from) and is not painted
  // at all while the route's plate shows: the plate stands for the menu then.
  void setCover(double scale, QPointF about, bool concealed) {
    scale_ = scale;
    concealed_ = concealed;
    // At full size and in plain sight the effect is taken off, so the card paints directly and not
    // through a pixmap. `setGraphicsEffect(nullptr)` deletes the effect, which is why `effect_`
    // must be cleared along with it.
    if (scale == 1 && !concealed) {
      if (effect_) setGraphicsEffect(nullptr);
      effect_ = nullptr;
      return;
    }
    if (!effect_) {
      effect_ = new PopupMenuCardEffect(this);
      setGraphicsEffect(effect_);
    }
    effect_->set(scale, about, concealed ? 0.0 : 1.0);
  }
  bool concealed() const { return concealed_; }
  double scale() const { return scale_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const QRectF r = currentRect();
    if (r.isEmpty()) {
      pane_.clear();
      return;
    }
    const ColorScheme scheme = colorSchemeOf(theme_);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (LiquidGlassScope::of(this)) {
      paintGlass(p, r, scheme);
      return;
    }
    // A card over another one keeps a hairline edge in place of a shadow the card box would cut.
    // The unfolding card is masked to its rectangle, so its edge goes just inside it.
    QRectF body = r;
    double bodyRadius = radius();
    if (origin_ || shadowStrength_ < 1) {
      QColor edge = scheme.shadow.toQColor();
      // At half strength the edge has an alpha of 0.06, or 0.09 on a dark scheme, so it comes in
      // along with the unfolding.
      edge.setAlphaF(0.12 * std::clamp(shadowStrength_, 0.0, 1.0) * (scheme.isDark() ? 1.5 : 1.0));
      if (origin_) {
        p.fillPath(AppShape::all(radius()).toPath(r), edge);
        body = r.adjusted(1, 1, -1, -1);
        bodyRadius = std::max(0.0, radius() - 1);
      } else {
        p.fillPath(AppShape::all(radius() + 1).toPath(r.adjusted(-1, -1, 1, 1)), edge);
      }
    }
    const Color fill = colorOf(scheme.isDark() ? SurfaceLevel::block : SurfaceLevel::card, scheme);
    p.fillPath(AppShape::all(bodyRadius).toPath(body), fill.toQColor());
  }
  // Under glass the card is a pane of the menu look, unless the route's plate is showing (the
  // plate is the card's surface then); an unfolding card ramps its glass in early.
  void paintGlass(QPainter& p, const QRectF& r, const ColorScheme& scheme) {
    const AnchoredPopupRoute* route = PopupScope::of(this);
    if (route && route->platter()) {
      pane_.clear();
      return;
    }
    // The glass is at full strength from a progress of 0.35 on; at 0.07 it has a fifth of it.
    const double ramp = origin_ ? std::clamp(progress_ / 0.35, 0.0, 1.0) : 1.0;
    const LiquidGlassRim rim =
        (scheme.isDark() ? LiquidGlassRim{0.27, 0.1, 0.02, 0.22} : LiquidGlassRim{0.25, 0.15, 0.09, 0.16}).scale(ramp);
    // The shadow outside the card is the popup layer's: the card cannot paint beyond its box.
    LiquidGlassPaneOptions options;
    options.legibleText = true;  // menu rows in on-surface
    options.hold = QRectF(rect());
    options.rim = rim;
    pane_.paint(p, r, LiquidGlassCorners::circular(radius()), LiquidGlassStyle::menu(scheme).scale(ramp), options);
    rim.paintLine(p, r, radius());
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (covered_ && onCoveredTap_) onCoveredTap_();
    // Accepted even when the card is not covered, so that a press on its padding does not travel
    // on to the widgets behind it.
    event->accept();
  }

 private:
  WidgetThemeContext theme_;
  QWidget* content_;
  QScrollArea* scroll_ = nullptr;
  QWidget* dim_ = nullptr;
  // Stays set on a top submenu after it has unfolded; a progress of 1 then makes `currentRect` the
  // whole card. Root and covered cards have none.
  std::optional<QRectF> origin_;
  std::optional<QSize> fixedNatural_;
  double progress_ = 1, shadowStrength_ = 1, dimAlpha_ = 0;
  bool covered_ = false;
  std::function<void()> onCoveredTap_;
  LiquidGlassPane pane_{this};
  // Owned by the widget through `setGraphicsEffect`; null whenever no effect is installed.
  PopupMenuCardEffect* effect_ = nullptr;
  double scale_ = 1;
  bool concealed_ = false;
};

namespace {
// The veil over a covered card's rows.
class PopupMenuDim : public QWidget {
 public:
  // A child of the card that lets the mouse through, so a press on the veil still reaches the
  // covered card and folds the menu. It follows the card's present rectangle and radius, which
  // `layoutCards` sets before it asks for the repaint.
  PopupMenuDim(PopupMenuCard* card) : QWidget(card), card_(card), theme_(this) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (card_->dimAlpha() <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(AppShape::all(card_->radius()).toPath(card_->currentRect()),
               colorSchemeOf(theme_).surface.withAlpha(card_->dimAlpha()).toQColor());
  }

 private:
  PopupMenuCard* card_;
  WidgetThemeContext theme_;
};
}  // namespace

// With a bounce of 0 the fold settles without swinging back.
const SpringDescription& PopupMenu::foldSpring() {
  static const SpringDescription spring = SpringDescription::fromDurationBounce(0.34, 0);
  return spring;
}

PopupMenu::PopupMenu(std::vector<PopupMenuItemPtr> items, std::optional<int> maxVisibleItems, QWidget* parent)
    : QWidget(parent),
      items_(std::move(items)),
      maxVisibleItems_(maxVisibleItems),
      ticker_(FrameClock::of(parent), [this](Duration elapsed) { tick(elapsed); }),
      theme_(this, [this]() { rebuild(); }) {
  setFocusPolicy(Qt::NoFocus);
  stack_ = new QWidget;
  ElasticPressConfig press;
  press.edgePull = true;
  press.growDistance = 16;
  elastic_ = new ElasticPress(stack_, press, this);
  // The cards must exist before the route is given its callbacks, since several of them read
  // `cards_`.
  rebuild();
  // A fold back into the anchor starts from the top submenu's card.
  if (AnchoredPopupRoute* route = PopupScope::of(this)) {
    // The route keeps these callbacks and may call them after the menu has gone, so each tests
    // this guarded pointer first.
    QPointer<PopupMenu> self(this);
    // Under glass the cards draw their own pane once the route's plate is gone, and none again
    // while it folds back.
    platterWatch_ = route->listenPlatter([self]() {
      if (!self) return;
      self->layoutCards();
      for (PopupMenuCard* card : self->cards_) card->update();
    });
    // The press that opened the popup goes on choosing rows here.
    route->carriedPress() = CarriedPress{
        [self](QPointF at) {
          if (self) self->slideCarried(at);
        },
        [self](QPointF at) {
          if (self) self->releaseCarried(at);
        },
        [self]() {
          if (self) self->cancelCarried();
        }};
    // The swollen stack reaches past the popup's box by the press's overflow.
    route->setOverhangOf([self](QSize box) {
      return self ? ElasticPress::overflowOf(box, self->elastic_->config()) : 0;
    });
    // While the stack swells past the box, the route takes presses over the swollen area too.
    reachWatch_ = ElasticPress::followPresses(stack_, [self]() {
      if (self) self->reportReach();
    });
    route->setTopCardIn([self](const QWidget* box) -> std::optional<QRectF> {
      // With just the root open there is no submenu card to start from, so none is reported.
      if (!self || self->cards_.size() < 2) return std::nullopt;
      PopupMenuCard* card = self->cards_.back();
      if (!box || card->size().isEmpty() || !box->isAncestorOf(card)) return std::nullopt;
      // Where the card shows: a swollen menu paints it away from its layout place.
      QWidget* stage = self->elastic_->content();
      // The swell works in the coordinates of the stage, so the rectangle goes to the stage first,
      // is then transformed, and is moved into the box last.
      QRectF r = card->currentRect().translated(card->mapTo(stage, QPointF(0, 0)));
      if (self->elastic_->isTransformed()) r = self->elastic_->currentTransform().mapRect(r);
      return r.translated(stage->mapTo(box, QPointF(0, 0)));
    });
  }
}

void PopupMenu::reportReach() {
  AnchoredPopupRoute* route = PopupScope::of(this);
  if (!route) return;
  // Stays empty while the press does not deform the menu, which takes back a reach reported
  // earlier.
  QRect reach;
  if (elastic_->isTransformed()) {
    const QRect box = elastic_->layoutGeometry();
    // The transform applies to a box at the origin, so the box's own position is added afterwards.
    // Aligning rounds outwards, so no painted pixel is left out.
    reach = elastic_->currentTransform().mapRect(QRectF(QPointF(0, 0), QSizeF(box.size()))).translated(box.topLeft()).toAlignedRect();
  }
  route->setContentReach(reach);
}

PopupMenu::~PopupMenu() {
  // Ticks and route callbacks end here, before the members they use are destroyed.
  ticker_.stop();
  subscriptions_.end();
}

bool PopupMenu::isChecked(const PopupMenuItem& item) const {
  // A toggle flips the item's starting state: checked and toggled gives off, unchecked and toggled
  // gives on. The item itself is not changed.
  return item.checked.value_or(false) != (toggled_.count(&item) > 0);
}

// A lazy list is placed by row count times `rowExtent`, so it is allowed only where each row has
// that one height: a root with a visible limit whose items have no subtitles, sections or
// submenus.
bool PopupMenu::buildsLazily(int level) const {
  if (!maxVisibleItems_ || level != 0) return false;
  return std::all_of(items_.begin(), items_.end(), [](const PopupMenuItemPtr& item) {
    return item->children.empty() && !item->subtitle && !item->section;
  });
}

double PopupMenu::lazyWidthOf(const std::vector<PopupMenuItemPtr>& items, const TextStyle& style, const EmojiFont* emoji,
                              bool boldText) {
  // Shared by every menu; emptied wholesale so it never grows past 1024 labels.
  static QHash<QString, double> labelWidths;
  // The cached width depends on font, emoji font and boldness, so all three are part of the key.
  // The separator characters keep label and style from running into each other.
  const QString styleKey = style.toFont().key() + QLatin1Char('\x1f') + (emoji ? emoji->fontFamily : QString()) +
                           (boldText ? QStringLiteral("\x1f" "b") : QString());
  double widest = 0;
  const bool glyphColumn = anyGlyphIn(items);
  for (const PopupMenuItemPtr& item : items) {
    // Emptying has to come before the lookup, because clearing the hash would invalidate the
    // iterator that `found` holds.
    if (labelWidths.size() > 1023) labelWidths.clear();
    const QString key = item->label + QLatin1Char('\x1e') + styleKey;
    auto found = labelWidths.constFind(key);
    if (found == labelWidths.constEnd()) found = labelWidths.insert(key, widthOf(item->label, style, emoji, boldText));
    const bool checked = item->checked.value_or(false);
    // Gives the same sums as the row face: a label of 100 takes 124, or 20 + 100 + 24 = 144 when
    // checked, plus 32 in a glyph column.
    const double row = (checked ? 20 : 24) + (glyphColumn ? 32 : 0) + *found + (checked ? 24 : 0);
    widest = std::max(widest, row);
    if (widest >= 264) break;  // with the card padding, the root card's limit
  }
  return widest;
}

// Places the first checked row half the visible count below the top. With 20 rows of 44, 7 visible
// and row 10 checked, the viewport is 7.5 × 44 = 330 and the offset (10 − 3) × 44 = 308, below the
// limit of 880 − 330 = 550. A `firstChecked` of −1 comes out negative and is clamped to 0.
double PopupMenu::lazyInitialOffset(int count, int visible, double extent, int firstChecked) {
  const double viewport = std::min<double>(count, visible + 0.5) * extent;
  const double offset = (firstChecked - visible / 2) * extent;
  return std::clamp(offset, 0.0, std::max(0.0, count * extent - viewport));
}

void PopupMenu::applyRootOffset() {
  // A lazy root's position carries its offset by itself.
  if (lazyRoot()) {
    rootOffset_.reset();
    return;
  }
  PopupMenuCard* root = cardOf(0);
  QScrollArea* scroll = root ? root->scrollArea() : nullptr;
  if (!rootOffset_ || !scroll) return;
  QScrollBar* bar = scroll->verticalScrollBar();
  const int target = static_cast<int>(std::round(*rootOffset_));
  // The wish is kept, and `resizeEvent` tries again once the card has grown; setting it now would
  // cut it to the short range.
  if (bar->maximum() < target) return;  // the range is not laid out yet
  // The bar reports its new value at once, and without this flag `rootScrolled` would take that
  // for the user's scroll and cancel the press.
  const QScopedValueRollback<bool> own(scrollingItself_, true);
  bar->setValue(target);
  // Forgotten once applied, so that a later resize does not undo the user's own scrolling.
  rootOffset_.reset();
}

double PopupMenu::rowExtent() const { return 24 + menuStylesOf(theme_).label.lineHeight(); }

// Rows come sorted by index, so a header at −1 is first; `focusRow` and `moveFocus` rely on that
// order. For a lazy root these are just the rows made so far, and a level that is not shown gives
// an empty list.
std::vector<PopupMenuRow*> PopupMenu::rowsOf(int level) const {
  std::vector<PopupMenuRow*> rows;
  if (level < 0 || level >= static_cast<int>(cards_.size())) return rows;
  if (level == 0) {
    if (PopupMenuLazyList* lazy = lazyRoot()) return lazy->rows();
  }
  // findChildren cannot tell kit classes apart (no meta-object): filter by dynamic type.
  for (QWidget* w : cards_[static_cast<std::size_t>(level)]->content()->findChildren<QWidget*>()) {
    if (auto* row = dynamic_cast<PopupMenuRow*>(w)) rows.push_back(row);
  }
  std::sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->index() < b->index(); });
  return rows;
}

PopupMenuCard* PopupMenu::cardOf(int level) const {
  return level >= 0 && level < static_cast<int>(cards_.size()) ? cards_[static_cast<std::size_t>(level)] : nullptr;
}

PopupMenuLazyList* PopupMenu::lazyRoot() const {
  PopupMenuCard* root = cardOf(0);
  return root ? dynamic_cast<PopupMenuLazyList*>(root->content()) : nullptr;
}

PopupMenuCard* PopupMenu::buildLazyRoot(const MenuLevel& level) {
  const double e = rowExtent();
  const int n = static_cast<int>(level.items.size());
  const int v = maxVisibleItems();
  // The position is made once and outlives the lists, so a rebuild keeps the place the user
  // scrolled to; the first checked item counts for the first opening only.
  if (!lazyPosition_) {
    int firstChecked = -1;
    for (int i = 0; i < n && firstChecked < 0; ++i) {
      if (level.items[static_cast<std::size_t>(i)]->checked.value_or(false)) firstChecked = i;
    }
    lazyPosition_ = PopupMenuLazyList::makePosition(FrameClock::of(this), lazyInitialOffset(n, v, e, firstChecked));
    lazyScrollWatch_ = lazyPosition_->listen([this]() { rootScrolled(); });
  }
  // The root level's items are the menu's own.
  auto* list = new PopupMenuLazyList(
      lazyPosition_, n, e,
      [this, glyphColumn = anyGlyphIn(items_)](int index, QWidget* parent) {
        const PopupMenuItemPtr& item = items_[static_cast<std::size_t>(index)];
        auto* row = new PopupMenuRow(this, 0, index, item, actionOf(0, index), item->destructive, parent);
        row->face()->setGlyphColumn(glyphColumn);
        row->face()->setLook(row->enabled(), row->showsCheck(), 0, false);
        return row;
      },
      // The focused and the highlighted row stay when they scroll away, so focus and a carried
      // press are not lost.
      [this](const PopupMenuRow* row) { return row == focusWidget() || row == pressedRow_.data(); }, nullptr);
  auto* card = new PopupMenuCard(list, false, stack_);
  const double width = lazyWidthOf(level.items, menuStylesOf(theme_).label, Scope<EmojiFont>::find(this));
  // The height has already gone through `rootHeight` here, and `layoutCards` applies it again.
  // That does no harm, as a shortened height passes through unchanged.
  card->setFixedNatural(QSize(static_cast<int>(std::ceil(width + 2 * kCardPadding)),
                              static_cast<int>(std::ceil(rootHeight(n * e + 2 * kCardPadding)))));
  card->setDim(new PopupMenuDim(card));
  card->show();
  return card;
}

void PopupMenu::holdRow(PopupMenuRow* row) {
  // A new hold replaces the running one, so sliding over several rows starts the wait afresh on
  // each.
  hold_.reset();
  consumed_ = false;
  if (!row->enabled()) return;
  // A hold works only on rows that move between levels: a header that is not already folding, or
  // an item with children. Ordinary items wait for the release, so resting on one chooses nothing.
  const bool opensOnHold = row->index() < 0 ? !folding_ : !row->item()->children.empty();
  if (!opensOnHold) return;
  QPointer<PopupMenuRow> target(row);
  hold_ = std::make_unique<FrameDelay>(FrameClock::of(this), kHold, [this, target]() {
    hold_.reset();
    if (!target) return;
    // The action is copied out first, as running it may rebuild the cards and put this row aside.
    // `consumed_` is set after the call, because the wrapper from `actionOf` does nothing while it
    // is set.
    const auto action = target->config().onPressed;
    if (action) action();
    consumed_ = true;
    // The highlight moves to the header row of the level now on top.
    if (pressedRow_) {
      PopupMenuRow* header = nullptr;
      for (PopupMenuRow* row : rowsOf(static_cast<int>(cards_.size()) - 1)) {
        if (row->index() < 0) header = row;
      }
      setPressedRow(header);
    }
  });
}

void PopupMenu::releaseRow() {
  hold_.reset();
  consumed_ = false;
}

// An item with nothing to do gives an empty function and not a wrapper around one, since the row
// reads an empty function as having no action.
std::function<void()> PopupMenu::actionOf(int level, int index) {
  auto inner = actionOfRow(level, index);
  if (!inner) return {};
  // After a hold ran the row, the release of that press chooses nothing.
  return [this, inner]() {
    if (consumed_) return;
    inner();
  };
}

// The cases are tried in order: header, submenu, toggle that stays open, plain choice. An item
// with children thus opens its submenu even if it also has `onSelected`, and one with none of
// these gets no action.
std::function<void()> PopupMenu::actionOfRow(int level, int index) {
  // Root rows read the menu's own items: a lazy root makes rows as it scrolls, and resolving
  // the chain would copy its whole item list for each one.
  std::vector<MenuLevel> levels;
  if (level > 0) {
    levels = resolveMenuLevels(items_, steps_);
    if (level >= static_cast<int>(levels.size())) return {};
  }
  if (index < 0) return [this]() { toggleTop(); };
  const auto& items = level > 0 ? levels[static_cast<std::size_t>(level)].items : items_;
  const PopupMenuItemPtr& item = items[static_cast<std::size_t>(index)];
  if (!item->children.empty()) {
    return [this, level, index]() {
      if (PopupMenuCard* card = cardOf(level)) {
        // The row is looked up when the action runs and not captured, since a rebuild may have
        // replaced it. If it cannot be found, `push` falls back to its default step.
        for (PopupMenuRow* row : rowsOf(level)) {
          if (row->index() == index) return push(index, row);
        }
        (void)card;
      }
      push(index, nullptr);
    };
  }
  if (item->keepsOpen && item->onSelected) {
    const PopupMenuItem* raw = item.get();
    return [this, raw, item]() {
      // `erase` returns 0 when the item was not in the set, so presses add and remove it in turn.
      // The rows are refreshed before `onSelected` runs, so the callback finds the new mark
      // already set.
      if (!toggled_.erase(raw)) toggled_.insert(raw);
      for (int li = 0; li < static_cast<int>(cards_.size()); ++li) {
        for (PopupMenuRow* row : rowsOf(li)) {
          if (row->item() == item) row->face()->setLook(row->enabled(), row->showsCheck(), 0, false);
        }
      }
      item->onSelected();
    };
  }
  if (item->onSelected) return [this, item]() { select(item); };
  return {};
}

void PopupMenu::select(const PopupMenuItemPtr& item) {
  AnchoredPopupRoute* route = PopupScope::of(this);
  // A menu that stands outside a route has nothing to close, so the callback runs directly. Inside
  // one, the route is popped first and then handed the callback.
  if (!route) {
    item->onSelected();
    return;
  }
  if (Navigator* nav = route->navigator()) nav->pop();
  route->runPicked(item->onSelected);
}

// Makes every card again from `items_` and `steps_`. What must survive is saved first: the root's
// scroll offset and the focus. After that come new cards, their geometry, the scroll offset, which
// needs that geometry, and the focus last. It also runs when the theme changes.
void PopupMenu::rebuild() {
  // A rebuilt root card keeps where its list was scrolled to (a submenu opens over its row).
  if (!rootOffset_ && builtOnce_) rootOffset_ = rootScrollOffset();
  // A lazy root's focused row is made again in the new list (it may be far from the others).
  if (lazyRoot() && !focusAfterBuild_) {
    if (auto* row = dynamic_cast<PopupMenuRow*>(focusWidget()); row && row->level() == 0) {
      focusAfterBuild_ = std::make_pair(0, row->index());
    }
  }
  // This can run inside an event of one of these rows, as when a press opens a submenu, so the
  // cards are deleted later. Hiding them at once keeps them from being seen or hit meanwhile.
  for (auto* card : cards_) card->deleteLater();
  for (auto* card : cards_) card->hide();
  cards_.clear();
  const auto levels = resolveMenuLevels(items_, steps_);
  const int top = static_cast<int>(levels.size()) - 1;
  for (int li = 0; li <= top; ++li) {
    const MenuLevel& level = levels[static_cast<std::size_t>(li)];
    if (li == 0 && buildsLazily(0)) {
      cards_.push_back(buildLazyRoot(level));
      continue;
    }
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const bool covered = li < top;
    // The −2 matches no row: items count from 0 and the header is −1.
    const int openedIndex = covered ? steps_[static_cast<std::size_t>(li)].index : -2;
    const bool glyphColumn = anyGlyphIn(level.items) || (level.parent && level.parent->glyph);
    auto addRow = [&](int index, const PopupMenuItemPtr& item) {
      auto* row = new PopupMenuRow(this, li, index, item, actionOf(li, index), item->destructive, column);
      row->face()->setGlyphColumn(glyphColumn);
      // A covered header keeps its chevron fully turned; only the top one turns with the
      // unfolding.
      const double turns = index < 0 ? (li == top ? 0.25 * std::clamp(unfold_, 0.0, 1.0) : 0.25) : 0.0;
      row->face()->setLook(row->enabled(), row->showsCheck(), turns, index == openedIndex);
      // Keeps keyboard focus off cards that lie beneath another one.
      if (covered) row->setFocusPolicy(Qt::NoFocus);
      layout->addWidget(row);
    };
    if (level.parent) {
      addRow(-1, level.parent);
      layout->addWidget(new PopupMenuFiller(std::nullopt, column));
    }
    for (int i = 0; i < static_cast<int>(level.items.size()); ++i) {
      const PopupMenuItemPtr& item = level.items[static_cast<std::size_t>(i)];
      if (item->section) {
        // The first section gets no divider above it, as nothing precedes it or the header has
        // already added one.
        if (i > 0) layout->addWidget(new PopupMenuFiller(std::nullopt, column));
        if (item->section->title) layout->addWidget(new PopupMenuFiller(item->section->title, column));
      }
      addRow(i, item);
    }
    // Rows keep their height; a long root list scrolls instead of squeezing them.
    column->setMinimumHeight(column->sizeHint().height());
    auto* card = new PopupMenuCard(column, li == 0, stack_);
    if (QScrollArea* scroll = card->scrollArea()) {
      connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this]() { rootScrolled(); });
    }
    card->setDim(new PopupMenuDim(card));
    card->show();
    cards_.push_back(card);
  }
  // Raised from the root upwards, so that each submenu lies over the card it came from.
  for (auto* card : cards_) card->raise();
  builtOnce_ = true;
  layoutCards();
  applyRootOffset();
  updateGeometry();
  relayoutPopupOf(this);
  if (focusAfterBuild_) {
    const auto [level, index] = *focusAfterBuild_;
    // The pair was copied out first, so the wish can be cleared before the focus moves and does
    // not return at the next rebuild.
    focusAfterBuild_.reset();
    focusRow(level, index);
  }
}

// Places the cards for the current `unfold_` without making any. The raw value `u` drives the
// unfolding rectangle, so a spring may overshoot there; the clamped `b` drives widths, dimming and
// the chevron, which must stay in range.
void PopupMenu::layoutCards() {
  const auto levels = resolveMenuLevels(items_, steps_);
  const int top = static_cast<int>(cards_.size()) - 1;
  const double u = unfold_;
  const double b = std::clamp(u, 0.0, 1.0);
  const QSize size = sizeHint();
  const AnchoredPopupRoute* route = PopupScope::of(this);
  const bool platter = route && route->platter();
  // The route gives the menu its box plus room for the swell on every side.
  const int overhang = route ? route->overhang() : 0;
  const QRect box = rect().adjusted(overhang, overhang, -overhang, -overhang);
  if (elastic_->layoutGeometry() != box) elastic_->setLayoutGeometry(box);
  // Only the carried press or a press after the plate is gone swells the menu.
  if (elastic_->config().enabled == platter) {
    ElasticPressConfig press = elastic_->config();
    press.enabled = !platter;
    elastic_->setConfig(std::move(press));
  }
  for (int li = 0; li <= top && li < static_cast<int>(levels.size()); ++li) {
    PopupMenuCard* card = cards_[static_cast<std::size_t>(li)];
    const MenuLevel& level = levels[static_cast<std::size_t>(li)];
    const bool unfolding = li == top && level.step.has_value();
    // The width is reached in the first 30 % of the unfolding. At `b` = 0.15 the factor is 0.5, so
    // a card going from 200 to a minimum of 224 is at least 212 wide.
    const double w = unfolding ? std::clamp(b / 0.3, 0.0, 1.0) : 1.0;
    const int depth = top - li;
    // Counts how many cards cover this one, with the newest counted by its progress. With two
    // above and the top half open it is 1.5, so dimming and scale move on without a jump when
    // another level opens.
    const double c = depth > 0 ? (depth - 1) + b : 0.0;
    const QSize natural = card->naturalSize();
    const double minW = level.fromWidth + (level.minWidth - level.fromWidth) * w;
    const double maxW = level.fromWidth + (level.maxWidth - level.fromWidth) * w;
    const double width = std::clamp<double>(natural.width(), minW, std::max(minW, maxW));
    double height = natural.height();
    if (li == 0) height = rootHeight(height);
    // Cards share their right edge; a narrower one is moved in from the left.
    card->setGeometry(QRectF(size.width() - width, level.top, width, height).toRect());
    const std::optional<QRectF> origin =
        unfolding ? std::optional<QRectF>(QRectF(0, level.step->top - level.top, 0, level.step->height)) : std::nullopt;
    // The strength falls by a third for each covering card: 2/3 under one, 1/3 under two, and
    // never below 1/6.
    const double strength = depth > 0 ? std::max(1.0 / 6.0, 1 - c / 3) : (unfolding ? b : 1.0);
    card->setLook(origin, unfolding ? u : 1.0, strength, std::min(0.2 * c, 0.4), depth > 0, [this]() { pop(); });
    // A covered card shrinks toward the row its submenu came from.
    const double openedTop = depth > 0 ? steps_[static_cast<std::size_t>(li)].top - level.top : 0;
    // Each covering card takes 5 % off the scale: 0.95 under one, 0.9 under two. The fixed point
    // is on the right edge at the top of the opened row.
    card->setCover(depth > 0 ? std::max(0.0, 1 - 0.05 * c) : 1.0, QPointF(card->width(), openedTop), depth > 0 && platter);
    if (QWidget* dim = card->dim()) {
      dim->setGeometry(card->rect());
      dim->raise();
      dim->update();
    }
    if (unfolding || li == top) {
      for (PopupMenuRow* row : rowsOf(li)) {
        if (row->index() < 0) row->face()->setLook(true, false, 0.25 * b, false);
      }
    }
  }
}

// With rows of 44 and a limit of 7, the shortened height is 7.5 × 44 + 16 = 346 and the whole one
// 8 × 44 + 16 = 368. Eight rows therefore show in full at 368, while nine, at 412, are cut to 346.
// The extra 0.5 allows for heights rounded up.
double PopupMenu::rootHeight(double natural) const {
  // A long list shows half a row more than its visible count, so that it reads as scrolling;
  // a list only one row longer shows whole instead of cut in its last row.
  const double e = rowExtent();
  const double peek = (maxVisibleItems() + 0.5) * e + 2 * kCardPadding;
  const double whole = (maxVisibleItems() + 1) * e + 2 * kCardPadding;
  return natural <= whole + 0.5 ? natural : std::min(natural, peek);
}

// Repeats the width and height formulas of `layoutCards`, which aligns the cards to the width
// found here, so both must change together. The result spans the widest card and the lowest bottom
// edge, and it changes while a submenu unfolds.
QSize PopupMenu::sizeHint() const {
  const auto levels = resolveMenuLevels(items_, steps_);
  double w = 0, h = 0;
  const int top = static_cast<int>(cards_.size()) - 1;
  for (int li = 0; li <= top && li < static_cast<int>(levels.size()); ++li) {
    const MenuLevel& level = levels[static_cast<std::size_t>(li)];
    const QSize natural = cards_[static_cast<std::size_t>(li)]->naturalSize();
    const bool unfolding = li == top && level.step.has_value();
    const double f = unfolding ? std::clamp(std::clamp(unfold_, 0.0, 1.0) / 0.3, 0.0, 1.0) : 1.0;
    const double minW = level.fromWidth + (level.minWidth - level.fromWidth) * f;
    const double maxW = level.fromWidth + (level.maxWidth - level.fromWidth) * f;
    w = std::max(w, std::clamp<double>(natural.width(), minW, std::max(minW, maxW)));
    double height = natural.height();
    if (li == 0) height = rootHeight(height);
    h = std::max(h, level.top + height);
  }
  return QSize(static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h)));
}

void PopupMenu::resizeEvent(QResizeEvent*) {
  layoutCards();
  applyRootOffset();
}

void PopupMenu::showEvent(QShowEvent*) {
  // Once the pop scope is registered, a later show neither adds a second one nor moves the focus.
  if (!subscriptions_.empty()) return;
  // The back action folds one submenu per request before it closes the menu.
  if (Route* route = Route::of(this)) {
    QPointer<PopupMenu> self(this);
    // The first function lets the route close only when no submenu is open; the second folds one
    // level whenever the route was held back.
    subscriptions_.add(route->addPopScope(Route::PopScope{
        [self]() { return !self || self->steps_.empty(); },
        [self](bool didPop, const QVariant&) {
          if (self && !didPop) self->pop();
        }}));
  }
  if (!focusWidget()) {
    // Keyboard use starts at the current choice of a root menu (where a long list opens).
    int start = 0;
    if (cards_.size() == 1) {
      const auto checked = std::find_if(items_.begin(), items_.end(), [this](const PopupMenuItemPtr& item) {
        return item->onSelected && isChecked(*item);
      });
      if (checked != items_.end()) start = static_cast<int>(checked - items_.begin());
    }
    focusRow(static_cast<int>(cards_.size()) - 1, start);
  }
  // After the first frame the first checked root row is scrolled to just above the middle.
  FrameClock& clock = FrameClock::of(this);
  QPointer<PopupMenu> self(this);
  clock.addPostFrameCallback([self]() {
    if (!self) return;
    if (self->buildsLazily(0)) self->applyRootOffset();
    else self->revealChecked();
  });
  clock.scheduleFrame();
}

bool PopupMenu::cardConcealed(int level) const {
  PopupMenuCard* card = cardOf(level);
  return card && card->concealed();
}

double PopupMenu::cardScale(int level) const {
  PopupMenuCard* card = cardOf(level);
  return card ? card->scale() : 1.0;
}

PopupMenuRow* PopupMenu::rowAt(QPointF global) const {
  // Rows of covered cards and of a folding submenu ignore pointers, so they are never found.
  if (stack_->width() <= 0 || stack_->height() <= 0) return nullptr;
  // The row under the visible pointer: the swell and pull of the press are taken off first.
  QPointF local = stack_->mapFromGlobal(global);
  // The painted bounds are mapped back onto the layout. If a stack 200 wide is painted from −4 to
  // 204, a pointer at 204 becomes (204 + 4) × 200 / 208 = 200.
  const QRectF painted = ElasticPress::paintBoundsOf(stack_);
  if (painted.width() > 0 && painted.height() > 0) {
    local = QPointF((local.x() - painted.left()) * stack_->width() / painted.width(),
                    (local.y() - painted.top()) * stack_->height() / painted.height());
  }
  QWidget* hit = stack_->childAt(local.toPoint());
  // The hit may be the inner part of a row, so the search climbs until it meets the row or reaches
  // the stack.
  for (QWidget* w = hit; w && w != stack_; w = w->parentWidget()) {
    if (auto* row = dynamic_cast<PopupMenuRow*>(w)) return row;
  }
  return nullptr;
}

// The one place that moves the highlight: the old row loses it before the new one gets it, so two
// rows are never lit together.
void PopupMenu::setPressedRow(PopupMenuRow* row) {
  if (pressedRow_ == row) return;
  if (pressedRow_) pressedRow_->face()->setPressed(false);
  pressedRow_ = row;
  if (row) row->face()->setPressed(true);
}

void PopupMenu::slidePress(QPointF global) {
  PopupMenuRow* row = rowAt(global);
  if (row && !row->enabled()) row = nullptr;  // a disabled row is never highlighted
  if (row == pressedRow_.data()) return;  // the hold keeps running
  setPressedRow(row);
  if (row) holdRow(row);
  else releaseRow();
}

void PopupMenu::endPress(QPointF global) {
  std::function<void()> action;
  // The action is read before `cancelPress`, while `consumed_` still tells whether a hold has run
  // the row, and it is called after the highlight has gone. A release off the rows, or on a row
  // without an action, does nothing.
  if (!consumed_) {
    if (PopupMenuRow* row = rowAt(global)) action = row->config().onPressed;
  }
  cancelPress();
  if (action) action();
}

void PopupMenu::rootScrolled() {
  // A scroll of the root list takes over from a press on its rows: the highlight goes and the
  // press no longer chooses (the keyboard's and the menu's own scrolls are no such scroll).
  if (scrollingItself_) return;
  for (PopupMenuRow* row : rowsOf(0)) row->cancelPress();
  cancelPress();
}

void PopupMenu::cancelPress() {
  releaseRow();
  setPressedRow(nullptr);
}

void PopupMenu::slideCarried(QPointF global) {
  AnchoredPopupRoute* route = PopupScope::of(this);
  const bool platter = route && route->platter();
  ElasticPress* elastic = elastic_;
  // While the plate still shows, rows highlight but the menu does not swell.
  if (!carrying_ && !platter) {
    carrying_ = true;
    if (elastic) elastic->press(global);
  } else if (carrying_ && elastic) {
    elastic->drag(global);
  }
  slidePress(global);
}

void PopupMenu::releaseCarried(QPointF global) {
  stopCarrying();
  endPress(global);
}

void PopupMenu::cancelCarried() {
  stopCarrying();
  cancelPress();
}

void PopupMenu::stopCarrying() {
  // The exchange makes a second call do nothing, and a press that never started the swell is not
  // released.
  if (!std::exchange(carrying_, false)) return;
  elastic_->release();
}

int PopupMenu::rootScrollOffset() const {
  if (PopupMenuLazyList* lazy = lazyRoot()) return static_cast<int>(std::lround(lazy->offset()));
  PopupMenuCard* root = cardOf(0);
  return root && root->scrollArea() ? root->scrollArea()->verticalScrollBar()->value() : 0;
}

QRectF PopupMenu::cardRect(int level) const {
  PopupMenuCard* card = cardOf(level);
  return card ? card->currentRect().translated(QPointF(card->mapTo(this, QPoint(0, 0)))) : QRectF();
}

int PopupMenu::rootCardHeight() const { return cardOf(0) ? cardOf(0)->height() : 0; }

void PopupMenu::revealChecked() {
  PopupMenuCard* root = cardOf(0);
  QScrollArea* scroll = root ? root->scrollArea() : nullptr;
  if (!scroll) return;
  for (PopupMenuRow* row : rowsOf(0)) {
    if (row->index() < 0 || !row->item()->checked.value_or(false)) continue;
    const int v = maxVisibleItems();
    // Agrees with `lazyInitialOffset`. With 7 visible rows of 44 the viewport is 330 and the
    // alignment 3 / 6.5, so the row stands 0.4615 × 286 = 132 down, which is three rows.
    const double alignment = (v / 2) / (v - 0.5);
    const double viewport = scroll->viewport()->height();
    const double top = row->mapTo(scroll->widget(), QPoint(0, 0)).y();
    const double target = top - alignment * (viewport - row->height());
    QScrollBar* bar = scroll->verticalScrollBar();
    const QScopedValueRollback<bool> own(scrollingItself_, true);
    bar->setValue(std::clamp(static_cast<int>(std::round(target)), bar->minimum(), bar->maximum()));
    return;
  }
}

void PopupMenu::push(int index, QWidget* row) {
  // Used when the opening row is not on screen: the submenu then unfolds from the top at the
  // default width.
  MenuStep step{index, 0, 0, 160};
  if (row && row->isVisible()) {
    const QPoint at = row->mapTo(stack_, QPoint(0, 0));
    // The 16 is the card padding on both sides, so the submenu starts as wide as the card that its
    // row stands in.
    step = MenuStep{index, double(at.y()), double(row->height()), double(row->width()) + 16};
  }
  if (AnchoredPopupRoute* route = PopupScope::of(this)) route->reportUnfold();
  folding_ = false;
  // The step and the zero progress must be in place before `rebuild`, which lays the new card out
  // at once; otherwise it would flash fully open. The focus wish names the new level, whose number
  // equals the count of steps.
  steps_.push_back(step);
  unfold_ = 0;
  velocity_ = 0;
  focusAfterBuild_ = std::make_pair(static_cast<int>(steps_.size()), 0);
  rebuild();
  springTo(AnchoredPopupRoute::unfoldSpring(), 1, [this]() {
    if (!folding_) unfold_ = 1;
  });
}

// The step stays in `steps_` until the fold has landed, so the cards go on matching the chain
// while they move. Calls during a running fold are ignored.
void PopupMenu::pop() {
  if (steps_.empty() || folding_) return;
  folding_ = true;
  for (PopupMenuRow* row : rowsOf(static_cast<int>(cards_.size()) - 1)) {
    // The items of a folding card no longer take the pointer, but its header does, so that
    // pressing it can open the level again through `toggleTop`.
    if (row->index() >= 0) row->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  }
  springTo(foldSpring(), 0, [this]() {
    if (!folding_) return;
    folding_ = false;
    const MenuStep last = steps_.back();
    steps_.pop_back();
    // The card that is now on top may itself be a submenu, and it has to appear fully unfolded.
    unfold_ = 1;
    // Read before `rebuild` replaces the rows. The highlight then passes from the header to the
    // row that had opened the submenu, which stands in the same place under the pointer.
    const bool headerPressed = pressedRow_ && pressedRow_->index() < 0;
    focusAfterBuild_ = std::make_pair(static_cast<int>(steps_.size()), last.index);
    rebuild();
    if (headerPressed) {
      for (PopupMenuRow* row : rowsOf(static_cast<int>(steps_.size()))) {
        if (row->index() == last.index) setPressedRow(row);
      }
    }
  });
}

void PopupMenu::toggleTop() {
  if (folding_) {
    // Turns a running fold around: the items take the pointer again, and no rebuild is needed
    // because the step has not been dropped yet.
    folding_ = false;
    for (PopupMenuRow* row : rowsOf(static_cast<int>(cards_.size()) - 1)) {
      row->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }
    springTo(AnchoredPopupRoute::unfoldSpring(), 1, [this]() {
      if (!folding_) unfold_ = 1;
    });
  } else {
    pop();
  }
}

void PopupMenu::springTo(const SpringDescription& spring, double target, std::function<void()> done) {
  // A new run replaces the running one, whose completion never fires.
  sim_ = std::make_unique<SpringSimulation>(spring, unfold_, target, velocity_);
  simDone_ = std::move(done);
  ticker_.start();
}

void PopupMenu::tick(Duration elapsed) {
  if (!sim_) return ticker_.stop();
  const double t = std::chrono::duration<double>(elapsed).count();
  unfold_ = sim_->x(t);
  velocity_ = sim_->dx(t);
  if (sim_->isDone(t)) {
    unfold_ = sim_->end();
    velocity_ = 0;
    sim_.reset();
    ticker_.stop();
    // Moved out before it runs, because the callback may rebuild the menu or start another spring,
    // which would overwrite `simDone_`. The final layout is done first, so the callback finds the
    // menu at rest.
    auto done = std::move(simDone_);
    simDone_ = nullptr;
    layoutCards();
    updateGeometry();
    relayoutPopupOf(this);
    if (done) done();
    return;
  }
  layoutCards();
  updateGeometry();
  relayoutPopupOf(this);
}

void PopupMenu::focusRow(int level, int index) {
  if (PopupMenuLazyList* lazy = level == 0 ? lazyRoot() : nullptr) {
    // The row may not be made yet: it is made where it stands, the list does not move.
    const int n = static_cast<int>(items_.size());
    // Finds the first item with an action at or after a place, or −1. If there is none from the
    // wanted index on, the search starts again at 0, and a list without actions leaves the focus
    // alone.
    const auto enabledFrom = [&](int from) {
      for (int i = std::max(0, from); i < n; ++i) {
        if (items_[static_cast<std::size_t>(i)]->onSelected) return i;
      }
      return -1;
    };
    int at = enabledFrom(index);
    if (at < 0) at = enabledFrom(0);
    if (at >= 0) lazy->materialize(at)->setFocus(Qt::TabFocusReason);
    return;
  }
  auto rows = rowsOf(level);
  PopupMenuRow* best = nullptr;
  for (PopupMenuRow* row : rows) {
    if (row->focusPolicy() == Qt::NoFocus) continue;
    if (row->index() == index) {
      best = row;
      break;
    }
    // The rows are sorted, so the first match is the nearest focusable one after the wanted index:
    // if row 0 cannot take focus, asking for 0 gives row 1.
    if (!best && row->index() >= index) best = row;
  }
  if (!best) {
    for (PopupMenuRow* row : rows) {
      if (row->focusPolicy() != Qt::NoFocus && row->index() >= 0) {
        best = row;
        break;
      }
    }
  }
  if (best) best->setFocus(Qt::TabFocusReason);
}

void PopupMenu::moveFocus(int delta) {
  if (PopupMenuLazyList* lazy = cards_.size() == 1 ? lazyRoot() : nullptr) {
    // The next enabled item is scrolled into view, which makes its row.
    const int n = static_cast<int>(items_.size());
    auto* current = dynamic_cast<PopupMenuRow*>(focusWidget());
    if (current && current->level() != 0) current = nullptr;
    // Without a focused row the walk starts just outside the list, so Down reaches the first
    // enabled item and Up the last.
    const int from = current ? current->index() : (delta > 0 ? -1 : n);
    for (int i = from + delta; i >= 0 && i < n; i += delta) {
      if (!items_[static_cast<std::size_t>(i)]->onSelected) continue;
      const QScopedValueRollback<bool> own(scrollingItself_, true);
      lazy->reveal(i)->setFocus(Qt::TabFocusReason);
      // Comes after the focus has moved, because the list's keep test asks which row is focused.
      lazy->trim();
      return;
    }
    const QScopedValueRollback<bool> own(scrollingItself_, true);
    // At either end the focus does not wrap round; the current row is just brought back into
    // sight.
    if (current) lazy->reveal(current->index());
    return;
  }
  auto rows = rowsOf(static_cast<int>(cards_.size()) - 1);
  std::vector<PopupMenuRow*> focusable;
  for (PopupMenuRow* row : rows) {
    if (row->focusPolicy() != Qt::NoFocus) focusable.push_back(row);
  }
  if (focusable.empty()) return;
  auto it = std::find(focusable.begin(), focusable.end(), focusWidget());
  // With three rows and none focused, Down gives −1 + 1 = 0 and Up gives 3 − 1 = 2. The clamp
  // keeps the focus on the first or last row at the ends.
  int at = it == focusable.end() ? (delta > 0 ? -1 : static_cast<int>(focusable.size())) : int(it - focusable.begin());
  at = std::clamp(at + delta, 0, static_cast<int>(focusable.size()) - 1);
  PopupMenuRow* row = focusable[static_cast<std::size_t>(at)];
  row->setFocus(Qt::TabFocusReason);
  // A long root card scrolls to keep the focused row in sight.
  if (PopupMenuCard* card = cardOf(row->level()); card && card->scrollArea()) {
    const QScopedValueRollback<bool> own(scrollingItself_, true);
    card->scrollArea()->ensureWidgetVisible(row, 0, 0);
  }
}

void PopupMenu::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Down:
      moveFocus(1);
      return event->accept();
    case Qt::Key_Up:
      moveFocus(-1);
      return event->accept();
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Clears what a held press may have left behind, since the wrapper from `actionOf` would
      // otherwise ignore the key's choice.
      consumed_ = false;
      break;
    case Qt::Key_Escape:
      // Inside a route the back action decides; a bare menu folds its submenu itself.
      if (!Route::of(this) && !steps_.empty()) {
        pop();
        return event->accept();
      }
      break;
    default:
      break;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace orvia
