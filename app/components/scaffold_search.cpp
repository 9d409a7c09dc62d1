/*
 * Draws the search field that grows out of a bar's search action, the docked search row with its
 * cancel button, and a sideways-scrolling line of keyword chips. In the bar, growth runs from the
 * SearchOrigin rectangle to the one barSearchFieldRect() gives; sync() blends the two with the
 * numbers of the motion's current SearchFrame and hangs the row and cancel button beside the
 * result. Typed text goes to the scaffold through onSearchEdited(), and setText() brings text back
 * in. The docked search uses no SearchMotion: focus and text pick a target in retarget(), its own
 * controller runs value_ there, and place() lays out from value_.
 */
#include "components/scaffold_search.h"

#include <QApplication>
#include <QPainter>
#include <QWheelEvent>

#include "components/app_glyphs.h"
#include "components/search_motion.h"
#include "orvia_ui/controls/button_style.h"
#include "orvia_ui/controls/chips.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/glass/goo_surface.h"
#include "orvia_ui/glass/liquid_glass.h"
#include "orvia_ui/icons/glyph_painter.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/navigation/blurred_transform_box.h"
#include "orvia_ui/navigation/paint_transform.h"
#include "orvia_ui/runtime/animation_controller.h"
#include "orvia_ui/runtime/curves.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/textinput/text_field.h"
#include "orvia_ui/textinput/text_fields.h"
#include "orvia_ui/theme/ui_localizations.h"

namespace veldra {

// ---- geometry

SearchOrigin SearchOrigin::of(const QRectF& action, const std::optional<QRectF>& group, const std::optional<QRectF>& leading,
                              double extent) {
  SearchOrigin o;
  // The leading slot becomes a square of one extent about the leading item's centre, whatever size
  // that item has.
  if (leading) o.leading = QRectF(leading->center().x() - extent / 2, leading->center().y() - extent / 2, extent, extent);
  if (!group) {
    o.from = o.to = action;
    o.single = true;
    return o;
  }
  o.single = false;
  // The group's centre tells which end the action sits at. With an extent of 44, a group spanning
  // 100 to 196 and an action at 100 to 144, the centre 148 lies right of 122, so `from` runs from
  // 100 to 144 and `to` is a zero-width line at 100. An action at 152 to 196 takes the other
  // branch and shrinks to a line at 196.
  if (group->center().x() >= action.center().x()) {
    o.from = QRectF(QPointF(action.left(), action.top()), QPointF(group->left() + extent, action.bottom()));
    o.to = QRectF(action.left(), action.top(), 0, action.height());
  } else {
    o.from = QRectF(QPointF(group->right() - extent, action.top()), QPointF(action.right(), action.bottom()));
    o.to = QRectF(action.right(), action.top(), 0, action.height());
  }
  return o;
}

// Blends the edges rather than position and size. For a single action `from` equals `to`, so t has
// no effect; in a group the rectangle narrows to the outer edge line as t goes to 1.
QRectF SearchOrigin::at(double t) const {
  const auto lerp = [t](double a, double b) { return a + (b - a) * t; };
  return QRectF(QPointF(lerp(from.left(), to.left()), lerp(from.top(), to.top())),
                QPointF(lerp(from.right(), to.right()), lerp(from.bottom(), to.bottom())));
}

QRectF liftedRect(const QRectF& rect, double x) {
  const double longest = std::max(rect.width(), rect.height());
  // An empty rectangle has no side to divide by and is returned unchanged.
  if (longest <= 0) return rect;
  // At x = 1 the longest side gains 16, but no more than a quarter. A 200 × 48 rectangle gets k =
  // 0.08 and becomes 216 × 51.84; a 40 × 40 one is capped at 0.25 and becomes 50 × 50.
  const double k = std::min(16.0 / longest, 0.25);
  const double s = 1 + x * k;
  const QPointF c = rect.center();
  return QRectF(c.x() - rect.width() * s / 2, c.y() - rect.height() * s / 2, rect.width() * s, rect.height() * s);
}

// Computed left to right first and mirrored at the end. With an extent of 48 and no actions, a 400
// wide bar with a cancel button gives a field from 16 to 324 (400 − 16 − 48 − 12); right to left
// that becomes 76 to 384. An 800 wide bar without the button gives 500 to 780.
QRectF barSearchFieldRect(QSizeF size, double extent, double actionsWidth, bool cancelButton, bool rightToLeft) {
  const double m = cancelButton ? 16 : 20;
  const double top = size.height() - (72 + extent) / 2;
  const double end = size.width() - m;
  const double block = actionsWidth > 0 ? actionsWidth + 12 : 0;
  const double fieldEnd = cancelButton ? end - extent - 12 : end;
  double start = m + block;
  if (!cancelButton) start = std::max(start, end - 280);
  // When the actions take up the whole bar the start passes the end, and the width stops at 0
  // instead of going negative.
  const double width = std::max(0.0, fieldEnd - start);
  QRectF r(start, top, width, extent);
  if (rightToLeft) r.moveLeft(size.width() - r.right());
  return r;
}

// ---- bar search layer

namespace {

// The magnifier drawn over the field while it grows, faded by the glyph channel.
class SearchMark : public QWidget {
 public:
  explicit SearchMark(QWidget* parent) : QWidget(parent), theme_(this, [this] { update(); }) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void setOpacity(double opacity, double blur) {
    // sync() passes these values on every full run, so an unchanged pair must not cause another
    // repaint.
    if (opacity == opacity_ && blur == blur_) return;
    opacity_ = opacity;
    blur_ = blur;
    setVisible(opacity_ > 0);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // setOpacity() returns early for the initial pair of zeros without hiding the widget, so
    // painting has to check the opacity itself.
    if (opacity_ <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double side = 24;
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    const QColor colour = orvia::colorSchemeOf(theme_).onSurfaceVariant.toQColor();
    orvia::paintBlurredLayer(p, std::min(1.0, opacity_), blur_, box, [&](QPainter& layer) {
      layer.setRenderHint(QPainter::Antialiasing);
      layer.translate(box.topLeft());
      orvia::paintGlyph(layer, box.size(), *orvia::Glyphs::search(), 0, colour);
    });
  }

 private:
  double opacity_ = 0;
  double blur_ = 0;
  orvia::WidgetThemeContext theme_;
};

// t is not clamped, so a growth value above 1 carries the rectangle past b.
QRectF lerpRect(const QRectF& a, const QRectF& b, double t) {
  const auto lerp = [t](double x, double y) { return x + (y - x) * t; };
  return QRectF(QPointF(lerp(a.left(), b.left()), lerp(a.top(), b.top())),
                QPointF(lerp(a.right(), b.right()), lerp(a.bottom(), b.bottom())));
}

QRectF scaledAboutCentre(const QRectF& r, double s) {
  const QPointF c = r.center();
  return QRectF(c.x() - r.width() * s / 2, c.y() - r.height() * s / 2, r.width() * s, r.height() * s);
}

// Draws a box's layout rectangle `laid` onto `moving` (both in the box's coordinates) and
// masks the box to it, so that presses beside it reach the widgets underneath.
void drawOnto(orvia::BlurredTransformBox* box, const QRectF& laid, const QRectF& moving, double opacity, double blur) {
  // Maps the left edge of `laid` to that of `moving` and scales from there. With laid at 100 and
  // 50 wide, moving at 80 and 25 wide, the scale is 0.5 and the shift 30: 100 lands on 80 and 150
  // on 105. An empty `laid` keeps the identity transform, which avoids a division by zero.
  QTransform t;
  if (laid.width() > 0 && laid.height() > 0) {
    const double sx = moving.width() / laid.width();
    const double sy = moving.height() / laid.height();
    t.translate(moving.left() - laid.left() * sx, moving.top() - laid.top() * sy);
    t.scale(sx, sy);
  }
  box->setPaintTransform(t);
  box->setContentOpacity(std::clamp(opacity, 0.0, 1.0));
  box->setContentBlur(blur);
  // The 2 pixels of slack keep soft edges and the blur's nearest pixels from being cut off hard at
  // the rounded rectangle.
  const QRect mask = moving.toAlignedRect().adjusted(-2, -2, 2, 2);
  box->setVisible(moving.width() > 0.5 && moving.height() > 0.5 && opacity > 0.001);
  if (!mask.isEmpty()) box->setMask(mask);
}

}  // namespace

BarSearchLayer::BarSearchLayer(Scaffold* scaffold, std::vector<QWidget*> trailing, double trailingWidth, QWidget* parent)
    : QWidget(parent),
      scaffold_(scaffold),
      trailing_(std::move(trailing)),
      trailingWidth_(trailingWidth),
      theme_(this, [this] { sync(); }) {
  setObjectName(QStringLiteral("barSearch"));
  // The row and the cancel button lie under the field: each is masked to where it is drawn.
  rowBox_ = new orvia::BlurredTransformBox(this);
  row_ = new QWidget;
  // Reparenting hands the ready-made buttons to row_, which from then on deletes them under Qt's
  // parent rule.
  for (QWidget* item : trailing_) item->setParent(row_);
  rowBox_->setContent(row_);
  // A null cancel_ is how the rest of the class knows the bar is not compact; it changes the
  // margins, the field's width and the layout in sync().
  if (scaffold->compactBar()) {
    cancelBox_ = new orvia::BlurredTransformBox(this);
    // The holder is sized to the whole layer in sync(), so the button can sit at its laid-out
    // place and drawOnto() can work in the layer's coordinates.
    cancelHolder_ = new QWidget;
    cancel_ = new orvia::AppBarActionButton(
        orvia::IconButtonData{.glyph = AppGlyphs::close(),
                              .onPressed = [this] { scaffold_->handleExitAppBarLayer(); },
                              .tooltip = orvia::UiLocalizations::of(theme_).cancel()},
        nullptr, cancelHolder_);
    cancelBox_->setContent(cancelHolder_);
  }
  // Made after the row and the cancel box, so the field's surface starts out above them; sync()
  // raises it again.
  surface_ = new orvia::GooSurface(this);
  pane_ = new orvia::GooPane(surface_);
  fieldBox_ = new orvia::BlurredTransformBox(pane_);
  field_ = new orvia::SearchField(
      orvia::SearchFieldConfig{.onChanged = [this](const QString& text) { scaffold_->onSearchEdited(text); }});
  fieldBox_->setContent(field_);
  magnifier_ = new SearchMark(pane_);
  hide();
}

BarSearchLayer::~BarSearchLayer() = default;

void BarSearchLayer::setOrigin(std::optional<SearchOrigin> origin) {
  origin_ = std::move(origin);
  sync();
}

void BarSearchLayer::setText(const QString& text) {
  // Text that came from the field's own onChanged may return here; writing it only when it differs
  // leaves the field alone while the user types.
  if (field_->field()->text() != text) field_->field()->setText(text);
}

void BarSearchLayer::resizeEvent(QResizeEvent*) { sync(); }

QRectF BarSearchLayer::fieldTarget() const {
  const double extent = orvia::extentOf(orvia::TonalButtonSize::bar);
  return barSearchFieldRect(size(), extent, trailingWidth_, cancel_ != nullptr, layoutDirection() == Qt::RightToLeft);
}

// Rebuilds the whole layer from the scaffold's state, the motion's frame and the origin, keeping
// nothing from the previous call. It must run after a change to any of these; setOrigin(),
// resizing and theme changes call it themselves.
void BarSearchLayer::sync() {
  const bool open = scaffold_->appBarState() && scaffold_->appBarState()->query.has_value();
  SearchMotion* motion = scaffold_->motion_.get();
  const bool running = motion && motion->isAnimating();
  // During a closing motion `open` is already false, but the layer has to stay visible until the
  // motion stops running.
  if (!open && !running) {
    hide();
    return;
  }
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // Without a motion this point is reached just when the search is open, so the fully open frame
  // is the right one.
  const SearchFrame f = motion ? motion->frame() : SearchFrame::open();
  const double extent = orvia::extentOf(orvia::TonalButtonSize::bar);
  const QRectF target = fieldTarget();
  // With no known origin the field grows from a square of one extent at the end edge of its own
  // target.
  QRectF start = origin_ ? origin_->at(f.travel)
                         : QRectF(rtl ? target.left() : target.right() - extent, target.top(), extent, extent);
  // In a compact bar with a leading slot, `home` pulls the starting rectangle towards that slot:
  // at 1 the field starts from, or returns to, the leading item rather than the search action.
  if (cancel_ && origin_ && origin_->leading) start = lerpRect(start, *origin_->leading, f.home);
  const double g = f.growth;
  fieldRect_ = liftedRect(lerpRect(start, target, g), f.swell + f.fieldLift);

  // The field: a pill of the goo surface in the raised surface colour (glass when glass is on).
  const auto scheme = orvia::colorSchemeOf(theme_);
  QColor fill = orvia::colorOf(orvia::raisedSurfaceLevel(orvia::SurfaceScope::of(this)), scheme).toQColor();
  // barLayer fades the surface as a whole; the content, the magnifier and the side pieces are
  // multiplied by it below, so they fade together.
  fill.setAlphaF(fill.alphaF() * std::clamp(f.barLayer, 0.0, 1.0));
  surface_->setColor(orvia::Color::fromQColor(fill));
  surface_->setGlass(orvia::LiquidGlassScope::of(this) ? std::optional(orvia::LiquidGlassStyle::regular(scheme)) : std::nullopt);
  surface_->setGeometry(rect());
  // Confines the surface to the field plus 4 pixels, so that it does not take presses meant for
  // the row and the button lying beneath it.
  surface_->setMask(fieldRect_.toAlignedRect().adjusted(-4, -4, 4, 4));
  const QRect pill = fieldRect_.toAlignedRect();
  pane_->setGeometry(pill);
  // The field and the magnifier are children of the pane, so their geometry starts at the pane's
  // corner and not at the layer's.
  fieldBox_->setGeometry(QRect(QPoint(), pill.size()));
  fieldBox_->setContentOpacity(std::clamp(f.fieldContent * f.barLayer, 0.0, 1.0));
  fieldBox_->setContentBlur(blurInSigma(f.fieldContent));
  // The header stores the magnifier as a plain QWidget because SearchMark is local to this file.
  // The cast holds as long as the constructor creates a SearchMark there.
  static_cast<SearchMark*>(magnifier_)->setOpacity(f.fieldGlyph * f.barLayer, blurInSigma(f.fieldGlyph));
  magnifier_->setGeometry(QRect(QPoint(), pill.size()));
  magnifier_->raise();
  surface_->update();

  // The row and the cancel button keep their laid-out rectangles and are drawn onto moving
  // ones that sit 12 beside the field once it has grown.
  const double gg = std::max(0.0, g);
  // Places the piece's near edge relative to the field's edge. With an extent of 48 it lies 24
  // inside the field at gg = 0, 6 inside at 0.5 and 12 outside at 1, so the pieces emerge from
  // under the field.
  const double offset = extent / 2 + (-12 - extent / 2) * gg;
  const auto moving = [&](const QRectF& laid, bool before) {
    const QSizeF size = laid.size() * gg;
    const double top = laid.center().y() - size.height() / 2;
    // "Before" the field in reading order: the row ends at the field's start edge.
    const bool leftSide = before != rtl;
    const double x = leftSide ? fieldRect_.left() + offset - size.width() : fieldRect_.right() - offset;
    return QRectF(QPointF(x, top), size);
  };
  const double opacity = f.sides * f.barLayer;
  rowBox_->setGeometry(rect());
  row_->resize(size());
  trailingRect_ = QRectF();
  if (!trailing_.empty()) {
    // The same margins as in barSearchFieldRect(); the two have to change together or the gap
    // beside the field is lost.
    const double margin = cancel_ ? 16 : 20;
    const double startX = rtl ? width() - margin - trailingWidth_ : margin;
    const QRectF laid(startX, target.top(), trailingWidth_, extent);
    double x = rtl ? laid.right() : laid.left();
    // Buttons are one extent wide with 8 between them, laid from the reading start. With an extent
    // of 48 two buttons start at 0 and 56 and need 104, so trailingWidth_ must match the number of
    // buttons.
    for (QWidget* item : trailing_) {
      const QRectF cell(rtl ? x - extent : x, laid.top(), extent, extent);
      item->setGeometry(cell.toAlignedRect());
      x += rtl ? -(extent + 8) : extent + 8;
    }
    // The row first follows the field, then takes part in its swell, and is last scaled about its
    // own centre by sideScale.
    trailingRect_ = scaledAboutCentre(liftedRect(moving(laid, true), f.swell), f.sideScale);
    drawOnto(rowBox_, laid, trailingRect_, opacity, blurInSigma(f.sides));
  } else {
    rowBox_->hide();
  }
  cancelRect_ = QRectF();
  if (cancel_) {
    const QRectF laid(rtl ? 16 : width() - 16 - extent, target.top(), extent, extent);
    cancelBox_->setGeometry(rect());
    cancelHolder_->resize(size());
    cancel_->setGeometry(laid.toAlignedRect());
    QRectF r = moving(laid, false);
    // With a leading slot the field's edge is no guide for the button, as the field itself travels
    // to that slot. At home = 1 the button moves instead between the origin's `to` rectangle and
    // its laid-out place.
    if (origin_ && origin_->leading) r = lerpRect(r, lerpRect(origin_->to, laid, gg), f.home);
    cancelRect_ = scaledAboutCentre(liftedRect(r, f.swell), f.sideScale);
    drawOnto(cancelBox_, laid, cancelRect_, opacity, blurInSigma(f.sides));
  }
  surface_->raise();
  // While closing, the layer is still drawn but lets presses through to the bar beneath.
  setAttribute(Qt::WA_TransparentForMouseEvents, !open);
  show();
  raise();
}

// ---- docked search

double BarSearchLayer::fieldBlur() const { return fieldBox_->contentBlur(); }
// The row and the cancel button get the same blur from f.sides, so either one answers for both;
// with neither present it is 0.
double BarSearchLayer::sidesBlur() const { return !trailing_.empty() ? rowBox_->contentBlur() : cancelBox_ ? cancelBox_->contentBlur() : 0.0; }

// Stays at 0 for the first half of the animation: v = 0.7 gives 0.5, and from 0.9 on the button is
// opaque.
double DockedSearch::cancelOpacity(double v) { return std::clamp((v - 0.5) / 0.4, 0.0, 1.0); }

QTransform DockedSearch::cancelTransform(double v, bool rightToLeft) {
  const double e = orvia::extentOf(orvia::TonalButtonSize::docked);
  const double startEdge = rightToLeft ? e : 0;
  QTransform t;
  // Qt applies the last call first: the start edge moves to the origin, is scaled there, then
  // moves back with the shift. For a 48 wide button at v = 0.5, left to right, x = 0 lands on 12
  // and x = 48 on 36.
  t.translate((1 - v) * 24 * (rightToLeft ? -1 : 1) + startEdge, e / 2);
  t.scale(v, v);
  t.translate(-startEdge, -e / 2);
  return t;
}

DockedSearch::DockedSearch(Scaffold* scaffold, QWidget* parent)
    : QWidget(parent), scaffold_(scaffold), theme_(this, [this] {
        applyCancelTheme();
        update();
      }) {
  setObjectName(QStringLiteral("dockedSearch"));
  field_ = new orvia::SearchField(
      orvia::SearchFieldConfig{.onChanged =
                                   [this](const QString& text) {
                                     scaffold_->onSearchEdited(text);
                                     retarget();
                                   }},
      this);
  // The × at the row's end, a docked tonal button that grows in from its start edge.
  cancelBox_ = new orvia::PaintTransformBox(this);
  applyCancelTheme();
  cancel_ = new orvia::IconButton(orvia::IconButtonConfig{.onPressed =
                                                              [this] {
                                                                // The text is emptied before the focus goes, so the
                                                                // focus-out handler already finds an empty field and
                                                                // can aim for 0. The scaffold is told directly,
                                                                // which does not depend on setText() triggering
                                                                // onChanged.
                                                                field_->field()->setText(QString());
                                                                scaffold_->onSearchEdited(QString());
                                                                field_->field()->clearFocus();
                                                                retarget();
                                                              },
                                                          .icon = AppGlyphs::close(),
                                                          .tooltip = orvia::UiLocalizations::of(theme_).cancel()});
  cancel_->setObjectName(QStringLiteral("dockedSearchCancel"));
  // A press on it does not take the focus from the field first.
  cancel_->setFocusPolicy(Qt::NoFocus);
  cancelBox_->setContent(cancel_);
  field_->installEventFilter(this);
  // Focus may land on a widget inside the field, so its descendants are watched too. Those added
  // after this point would not be.
  for (QWidget* w : field_->findChildren<QWidget*>()) w->installEventFilter(this);
  controller_ = std::make_unique<orvia::AnimationController>(orvia::FrameClock::of(this), std::chrono::milliseconds(450));
  // Each step of the animation copies its value and lays out again. lifetime_ is declared after
  // controller_, so it is destroyed first.
  lifetime_.add(controller_->listen([this] {
    value_ = controller_->value();
    place();
  }));
  place();
}

DockedSearch::~DockedSearch() = default;

void DockedSearch::applyCancelTheme() {
  // theme_ is set up before the constructor body creates the box, so the pointer can still be null
  // here.
  if (cancelBox_) orvia::TonalButtonTheme::provide(cancelBox_, false, false, orvia::TonalButtonSize::docked);
}

void DockedSearch::setText(const QString& text) {
  if (field_->field()->text() != text) field_->field()->setText(text);
  retarget();
}

// The 48 high field sits at the top, which leaves 16 free below it.
QSize DockedSearch::sizeHint() const { return QSize(320, 48 + 16); }

bool DockedSearch::eventFilter(QObject*, QEvent* e) {
  if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) retarget();
  // The filter just observes; returning false lets the event reach its widget.
  return false;
}

void DockedSearch::retarget() {
  // isAncestorOf() does not count the widget itself, hence the separate hasFocus() test.
  const bool focused = field_->isAncestorOf(QApplication::focusWidget()) || field_->hasFocus();
  const double target = (focused || !field_->field()->text().isEmpty()) ? 1 : 0;
  // Nothing to do when the target is unchanged and already reached. While the value is still on
  // its way, the steps below run again.
  if (target == target_ && controller_->value() == target) return;
  target_ = target;
  static const orvia::Curve curve = orvia::Curve::spring({1, 390, 29.622626487197245}, 0.45);
  const auto duration = orvia::motionDuration(theme_, std::chrono::duration_cast<orvia::Duration>(std::chrono::milliseconds(450)));
  // A zero duration puts the value in place at once instead of animating.
  if (duration.count() == 0) {
    controller_->setValue(target);
  } else {
    controller_->animateTo(target, duration, curve);
  }
  // The button stops taking presses as soon as it starts to leave, not when it has faded out.
  cancelBox_->setAttribute(Qt::WA_TransparentForMouseEvents, target == 0);
  cancel_->setAttribute(Qt::WA_TransparentForMouseEvents, target == 0);
}

void DockedSearch::resizeEvent(QResizeEvent*) { place(); }

void DockedSearch::place() {
  // A value below 0 is held at 0, otherwise the field would grow beyond its row; values above 1
  // are let through.
  const double v = std::max(0.0, value_);
  const QRectF row(16, 0, std::max(0, width() - 32), 48);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // The field gives up 60 at its end; the button stands 48 × 48 at the row's end, shifted back
  // along the reading direction and scaled about its start edge while it comes in.
  const double fieldWidth = row.width() - v * 60;
  field_->setGeometry(QRectF(rtl ? row.right() - fieldWidth : row.left(), row.top(), fieldWidth, 48).toAlignedRect());
  const double e = orvia::extentOf(orvia::TonalButtonSize::docked);
  cancelBox_->setGeometry(QRectF(rtl ? row.left() : row.right() - e, row.top() + (48 - e) / 2, e, e).toAlignedRect());
  cancelBox_->setPaintTransform(cancelTransform(v, rtl));
  cancelBox_->setContentOpacity(cancelOpacity(v));
  cancelBox_->setVisible(cancelOpacity(v) > 0);
  update();
}

void DockedSearch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto scheme = orvia::colorSchemeOf(theme_);
  const bool dark = scheme.brightness == orvia::Brightness::dark;
  const QColor fill = orvia::colorOf(dark ? orvia::SurfaceLevel::block : orvia::SurfaceLevel::card, scheme).toQColor();
  // The pill keeps the row's full width while the field gives way, so the cancel button slides in
  // on the same background.
  const QRectF pill(16, 0, width() - 32, 48);
  QColor shadow = scheme.shadow.toQColor();
  shadow.setAlphaF(0.08 * (dark ? 3 : 1));
  p.setPen(Qt::NoPen);
  p.setBrush(shadow);
  p.drawRoundedRect(pill.translated(0, 3), 24, 24);
  p.setBrush(fill);
  p.drawRoundedRect(pill, 24, 24);
}

// ---- keyword strip

KeywordStrip::KeywordStrip(std::vector<ScaffoldKeyword> keywords, QWidget* parent)
    : QWidget(parent), keywords_(std::move(keywords)) {
  // Chips are made in keyword order, and chipStarts() relies on chips_[i] belonging to
  // keywords_[i].
  for (const ScaffoldKeyword& k : keywords_) {
    chips_.push_back(new orvia::Chip(orvia::ChipConfig{.label = k.label, .onDeleted = k.onRemove, .onPressed = k.onToggle,
                                                       .selected = k.selected},
                                     this));
  }
}

std::vector<double> KeywordStrip::chipStarts() const {
  std::vector<double> starts;
  // Positions already include the scroll. Unscrolled chips 100 and 80 wide start at 16 and 124, or
  // at 16 and 136 if the second opens a section. A chip wider than the strip less 32 counts at
  // that limit, as in place().
  double x = 16 - scroll_;
  for (std::size_t i = 0; i < chips_.size(); ++i) {
    if (i > 0) x += keywords_[i].startsSection ? 20 : 8;
    starts.push_back(x);
    x += std::min<double>(chips_[i]->sizeHint().width(), std::max(0, width() - 32));
  }
  return starts;
}

QSize KeywordStrip::sizeHint() const {
  const QMargins m = contentsMargins();
  return QSize(320, int(orvia::extentOf(orvia::TonalButtonSize::section)) + m.top() + m.bottom());
}

void KeywordStrip::resizeEvent(QResizeEvent*) { place(); }

void KeywordStrip::wheelEvent(QWheelEvent* event) {
  const auto starts = chipStarts();
  // Must come before starts.back(), which is undefined on an empty vector.
  if (chips_.empty()) return;
  // Adding scroll_ back gives the content's length independent of the current scroll. A last chip
  // at 500 and 80 wide ends at 596 with the margin, so a 400 wide strip scrolls by at most 196.
  const double contentEnd = starts.back() + scroll_ + chips_.back()->sizeHint().width() + 16;
  const double maxScroll = std::max(0.0, contentEnd - width());
  const QPoint delta = event->angleDelta();
  // A sideways delta wins over a vertical one, so an ordinary wheel scrolls the strip too; a delta
  // of −120 moves it on by 60.
  scroll_ = std::clamp(scroll_ - (delta.x() != 0 ? delta.x() : delta.y()) / 2.0, 0.0, maxScroll);
  place();
}

void KeywordStrip::place() {
  const auto starts = chipStarts();
  const QMargins m = contentsMargins();
  const int h = int(orvia::extentOf(orvia::TonalButtonSize::section));
  for (std::size_t i = 0; i < chips_.size(); ++i) {
    const int w = std::min(chips_[i]->sizeHint().width(), std::max(0, width() - 32));
    chips_[i]->setGeometry(int(starts[i]), m.top() + (h - chips_[i]->sizeHint().height()) / 2, w, chips_[i]->sizeHint().height());
  }
}

}  // namespace veldra
