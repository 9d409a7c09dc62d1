/*
 * Lays out and paints the frame around a text editor widget: fill, outline, hint, icons, affix
 * texts, and the row below that holds the error and the counter. The decoration is stored as
 * given; effective() fills its gaps from the theme on each use, and resolveInputBorder() picks the
 * border for the current state. insets() and inputEdges() turn the result into distances that the
 * size, layout and paint code share, so a measure changed there moves all three. setDecoration()
 * and setStateFlags() store their input, then call relayout(), retarget() and update() in that
 * order. Border and error animate through controllers, the painted hint and the affixes through
 * FixedFade, and a step of either only repaints.
 */
#include "orvia_ui/textinput/input_decoration.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <climits>
#include <cmath>

#include "orvia_ui/runtime/curves.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "orvia_ui/runtime/scope.h"
#include "orvia_ui/runtime/typography.h"
#include "orvia_ui/surfaces/card.h"

namespace orvia {

QPainterPath InputBorder::shape(const QRectF& rect) const {
  QPainterPath path;
  if (!outlined) {
    path.addRect(rect);
    return path;
  }
  // The radius is capped at half the shorter side, so a radius of 16 in a 100 by 20 rectangle
  // becomes 10 and gives a pill end.
  const double r = std::min({radius, rect.width() / 2.0, rect.height() / 2.0});
  path.addRoundedRect(rect, r, r);
  return path;
}

// Values set on the decoration win and the theme fills only what is unset. It works on a copy, so
// the caller's decoration keeps its gaps and can be resolved again under another theme.
InputDecoration applyDefaults(InputDecoration d, const InputDecorationThemeData& t) {
  if (!d.contentPadding) d.contentPadding = t.contentPadding;
  if (!d.filled) d.filled = t.filled;
  if (!d.fillColor) d.fillColor = t.fillColor;
  if (!d.hoverColor) d.hoverColor = t.hoverColor;
  if (!d.border) d.border = t.border;
  if (!d.enabledBorder) d.enabledBorder = t.enabledBorder;
  if (!d.disabledBorder) d.disabledBorder = t.disabledBorder;
  if (!d.focusedBorder) d.focusedBorder = t.focusedBorder;
  if (!d.errorBorder) d.errorBorder = t.errorBorder;
  if (!d.focusedErrorBorder) d.focusedErrorBorder = t.focusedErrorBorder;
  // Density and collapse have no theme value here; they fall back to false, so both hold a value
  // afterwards.
  if (!d.isDense) d.isDense = false;
  if (!d.isCollapsed) d.isCollapsed = false;
  return d;
}

// Builds a theme whose fields show a line only while focused. Every state gets an explicit border,
// so resolveInputBorder() returns these as they are and its own state colours don't apply. An
// unset contentPadding stays unset, which lets insets() choose the default padding.
InputDecorationThemeData filledInputTheme(const ColorScheme& scheme, Color fillColor, std::optional<double> borderRadius,
                                          std::optional<QMarginsF> contentPadding) {
  const InputBorder base = InputBorder::defaultOutline().withRadius(borderRadius.value_or(16.0)).withSide(BorderSide::none());
  InputDecorationThemeData t;
  t.contentPadding = contentPadding;
  t.filled = true;
  t.fillColor = fillColor;
  // Fully transparent, so the hover fill in paintEvent() leaves the fill colour as it was; left
  // unset, the default hover tint would show.
  t.hoverColor = Color{0.0, 0.0, 0.0, 0.0};
  t.border = t.enabledBorder = t.disabledBorder = t.errorBorder = base;
  t.focusedBorder = base.withSide(solidSide(scheme.primary, 2.0));
  t.focusedErrorBorder = base.withSide(solidSide(scheme.error, 2.0));
  return t;
}

void setInputDecorationThemeOf(QWidget* host, const InputDecorationThemeData& data) {
  Scope<InputDecorationThemeData>::provide(host, data);
}

InputDecorationThemeData inputDecorationThemeOf(const QWidget* widget) {
  return Scope<InputDecorationThemeData>::of(widget, InputDecorationThemeData{});
}

// Disabled is tested before focus, and an error chooses between the two borders of each case. A
// disabled field with an error thus takes errorBorder, not disabledBorder. Hover plays no part in
// this choice, only in the fallback colours below.
InputBorder resolveInputBorder(const InputDecoration& d, const ColorScheme& scheme, InputStateFlags flags) {
  const bool error = d.errorText.has_value();
  const bool focused = flags.focused && d.enabled;
  const std::optional<InputBorder>& picked = !d.enabled ? (error ? d.errorBorder : d.disabledBorder)
                                             : focused  ? (error ? d.focusedErrorBorder : d.focusedBorder)
                                                        : (error ? d.errorBorder : d.enabledBorder);
  // A border given for the exact state is returned whole, with its own colour and width. The
  // colours below serve only states without one.
  if (picked) return *picked;
  const InputBorder start = d.border.value_or(InputBorder::defaultOutline());
  // A general border without a side stays without one in every state, so focus or an error can't
  // bring a line back.
  if (isNoneSide(start.side)) return start;
  const bool filled = d.filled.value_or(false);
  Color colour;
  // Reached with an error too, when no errorBorder is set: a disabled field then takes the faded
  // colour instead of the error colour.
  if (!d.enabled) {
    colour = scheme.onSurface.withAlpha(filled ? 0.38 : 0.12);
  } else if (!error) {
    colour = focused ? scheme.primary : flags.hovered ? scheme.onSurface : filled ? scheme.onSurfaceVariant : scheme.outline;
  } else {
    // Focus outranks hover: a focused field in error keeps the error colour while the pointer is
    // over it.
    colour = flags.hovered && !focused ? scheme.onErrorContainer : scheme.error;
  }
  if (!start.outlined) return InputBorder::noBorder();
  return start.withSide(solidSide(colour, focused ? 2.0 : 1.0));
}

// The order is left, top, right, bottom. The outlined pairs are uneven, but insets() shares their
// sum out equally: 20 and 12 become 16 each, and the dense 16 and 8 become 12 each.
QMarginsF defaultContentPadding(bool collapsed, bool dense, bool filled, bool outlined) {
  if (collapsed) return {0, 0, 0, 0};
  if (outlined) return dense ? QMarginsF(12, 16, 12, 8) : QMarginsF(12, 20, 12, 12);
  if (filled) return dense ? QMarginsF(12, 4, 12, 4) : QMarginsF(12, 8, 12, 8);
  return dense ? QMarginsF(0, 4, 0, 4) : QMarginsF(0, 8, 0, 8);
}

namespace {

// A decorator's text as it is laid out: the style at the context's text scale.
TextStyle decoratorStyle(const ThemeContext& context, const ThemeData& theme, AppTextStyle s, QColor colour) {
  TextStyle style = laidOutTextStyle(context, themeTextStyle(theme, s));
  style.color = colour;
  return style;
}

// The size a given widget asks for: its hint within its minimum and maximum (a widget without
// a hint of its own answers its minimum).
QSize preferredSizeOf(const QWidget* w) {
  QSize hint = w->sizeHint();
  // A plain QWidget without a layout reports a hint of -1 by -1, which must not reach the size
  // arithmetic.
  if (hint.width() < 0) hint.setWidth(0);
  if (hint.height() < 0) hint.setHeight(0);
  return hint.expandedTo(w->minimumSize()).boundedTo(w->maximumSize());
}

// The box an icon of the decoration sits in: its child centred, in the icon theme the
// decorator gives it.
class IconBox final : public QWidget {
 public:
  explicit IconBox(QWidget* parent) : QWidget(parent) {}
  void setIcon(QWidget* icon) {
    if (icon_ == icon) return;
    // The old icon is hidden only while it is still a child of this box; one that has since moved
    // to another parent is left alone.
    if (icon_ && icon_->parentWidget() == this) icon_->hide();
    icon_ = icon;
    if (icon_) {
      if (icon_->parentWidget() != this) icon_->setParent(this);
      // setParent() hides a widget, so the icon has to be shown again after it moves in.
      icon_->show();
    }
    place();
  }
  QWidget* icon() const { return icon_; }
  // Only records the size that sizeHint() reports; relayout() reads it from there and sets the
  // actual geometry.
  void setBoxSize(QSize size) {
    if (size == size_) return;
    size_ = size;
    updateGeometry();
  }
  QSize sizeHint() const override { return size_; }
  // Centres the icon and cuts it to the box if it is larger. An icon of 24 in a box of 48 lands at
  // 12, 12. setIcon() calls this as well, because swapping the icon doesn't resize the box.
  void place() {
    if (!icon_) return;
    const QSize s = preferredSizeOf(icon_).boundedTo(size());
    icon_->setGeometry(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s));
  }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }

 private:
  QWidget* icon_ = nullptr;
  QSize size_;
};

// The gap between the container and the row below it. subtextHeight() reserves it, and the counter
// and error are placed with it, so they need the same value.
constexpr double kSubtextTop = 4.0;
constexpr Duration kDecorationMotion = std::chrono::milliseconds(167);

const Curve& standardEasing() {
  static const Curve curve = Curve::cubic(0.4, 0.0, 0.2, 1.0);
  return curve;
}

}  // namespace

// Moves one number to a target over a fixed time and reports each change through onChange. The
// duration is used as given, while the border and error animations pass theirs through
// motionDuration().
class InputDecorator::FixedFade {
 public:
  FixedFade(FrameClock& clock, Duration duration, Curve curve, double value, std::function<void()> onChange)
      : duration_(duration), curve_(std::move(curve)), from_(value), to_(value), value_(value),
        onChange_(std::move(onChange)), ticker_(clock, [this](Duration elapsed) { tick(elapsed); }) {}
  double value() const { return value_; }
  void setTarget(double target, bool animate) {
    // Asking again for the current target lets a running fade go on undisturbed. Without animation
    // it returns only if the value has arrived: at 0.4 on the way to 1, setTarget(1, false) goes
    // on and jumps to 1.
    if (target == to_ && (animate || value_ == target)) return;
    to_ = target;
    // Starting from the present value keeps a reversal free of jumps: a fade to 1 turned back at
    // 0.6 runs from 0.6 to 0.
    from_ = value_;
    // A zero duration is taken at once too, which keeps tick() from dividing by zero.
    if (!animate || duration_.count() <= 0) {
      ticker_.stop();
      value_ = target;
      onChange_();
      return;
    }
    ticker_.start();
  }

 private:
  void tick(Duration elapsed) {
    const double t = std::min(1.0, double(elapsed.count()) / double(duration_.count()));
    value_ = from_ + (to_ - from_) * curve_.transform(t);
    if (t >= 1.0) {
      // The end value is set exactly, so the tests for an opacity above 0 in paintEvent() don't
      // depend on how the curve rounds at its end.
      value_ = to_;
      ticker_.stop();
    }
    onChange_();
  }
  Duration duration_;
  Curve curve_;
  double from_, to_, value_;
  std::function<void()> onChange_;
  // Declared last on purpose of order: it is built after the fields that tick() uses and destroyed
  // before them.
  Ticker ticker_;
};

// The editor becomes a child of the decorator. It may be null: relayout() then does nothing and
// the editor's height counts as 0.
InputDecorator::InputDecorator(QWidget* editor, QWidget* parent)
    : QWidget(parent), theme_(this, [this] { relayout(); update(); }), editor_(editor) {
  if (editor_) editor_->setParent(this);
  // The starting values are those of an empty field: hint fully shown, affixes hidden.
  hintFade_ = std::make_unique<FixedFade>(FrameClock::of(this), kHintFade, Curve(), 1.0, [this] { update(); });
  affixFade_ = std::make_unique<FixedFade>(FrameClock::of(this), kAffixFade, standardEasing(), 0.0, [this] { update(); });
}

// Defined here because FixedFade is a complete type only in this file, and deleting the fades
// needs the complete type.
InputDecorator::~InputDecorator() = default;

double InputDecorator::hintOpacity() const { return hintFade_->value(); }
double InputDecorator::affixOpacity() const { return affixFade_->value(); }

// Starts the border and error animations after a change of decoration or state. toBorder_ holds
// the border last aimed at, so a call that resolves to the same border leaves a running animation
// alone.
void InputDecorator::retarget() {
  const InputBorder target = currentBorder();
  // Only a change seen on screen moves; a hidden or first border is taken at once.
  if (toBorder_ && !(target == *toBorder_) && isVisible()) {
    // Takes the border as it looks right now, even halfway through a move: a width going from 1 to
    // 2 is caught at 1.5 and goes on from there. It must come before the value is reset to 0 and
    // before toBorder_ is replaced, since it depends on both.
    fromBorder_ = borderTowards(*toBorder_);
    if (!borderAnim_) {
      borderAnim_ = std::make_unique<AnimationController>(FrameClock::of(this), kDecorationMotion);
      borderSub_ = borderAnim_->listen([this] { update(); });
    }
    borderAnim_->setValue(0.0);
    borderAnim_->animateTo(1.0, motionDuration(theme_, kDecorationMotion), standardEasing());
  }
  toBorder_ = target;
  const bool errorShown = decoration_.errorText.has_value();
  // Only the step from no error to an error fades. A new text for an error already shown appears
  // at once, and a removed error is simply no longer painted.
  if (errorShown && !errorWasShown_ && isVisible()) {
    if (!errorFade_) {
      errorFade_ = std::make_unique<AnimationController>(FrameClock::of(this), kDecorationMotion);
      errorSub_ = errorFade_->listen([this] { update(); });
    }
    errorFade_->setValue(0.0);
    errorFade_->animateTo(1.0, motionDuration(theme_, kDecorationMotion), standardEasing());
  }
  // Recorded for hidden fields too, so an error set before the field is shown doesn't fade in at a
  // later call.
  errorWasShown_ = errorShown;
}

// The look between fromBorder_ and the target at the animation's current value. With no animation
// running it is the target itself.
InputBorder InputDecorator::borderTowards(const InputBorder& target) const {
  if (!fromBorder_ || !borderAnim_ || !borderAnim_->isAnimating()) return target;
  // There is no halfway form between an outlined and a plain shape, so such a change is made at
  // once.
  if (fromBorder_->outlined != target.outlined) return target;
  const double t = borderAnim_->value();
  InputBorder b = target;
  b.side = BorderSide::lerp(fromBorder_->side, target.side, t);
  // From a radius of 8 to 16 at t = 0.25 this gives 10.
  b.radius = fromBorder_->radius + (target.radius - fromBorder_->radius) * t;
  return b;
}

// The target is resolved anew on each call and not read from toBorder_, so a theme change shows at
// the next repaint without passing through retarget().
InputBorder InputDecorator::shownBorder() const { return borderTowards(currentBorder()); }

// Until a first fade has been created the error is fully opaque, as when it was set while the
// field was hidden.
double InputDecorator::errorOpacity() const { return errorFade_ ? errorFade_->value() : 1.0; }

InputDecoration InputDecorator::effective() const { return applyDefaults(decoration_, inputDecorationThemeOf(this)); }

// Takes over the icon, hint and counter widgets by reparenting them, then stores the decoration.
// The old decoration_ has to stay in place until its hint and counter have been compared with the
// new ones.
void InputDecorator::setDecoration(InputDecoration decoration) {
  auto box = [this](QWidget*& slot, QWidget* icon) {
    // A box is made for the first icon and then kept; without an icon it is only hidden.
    if (icon && !slot) slot = new IconBox(this);
    if (!slot) return;
    static_cast<IconBox*>(slot)->setIcon(icon);
    slot->setVisible(icon != nullptr);
  };
  box(prefixBox_, decoration.prefixIcon);
  box(suffixBox_, decoration.suffixIcon);
  // A suffix button (a password's eye) is often made before the editor: Tab reaches the text
  // first, then the button.
  if (editor_ && decoration.suffixIcon && decoration.suffixIcon->focusPolicy() & Qt::TabFocus) {
    // Qt links the tab order only between widgets of one window, so this has to follow the
    // reparenting done by box() above.
    QWidget::setTabOrder(editor_, decoration.suffixIcon);
  }
  for (QWidget* w : {decoration.hint, decoration.counter}) {
    if (!w) continue;
    if (w->parentWidget() != this) w->setParent(this);
    // Clicks pass through to whatever lies beneath, so pressing on the hint still reaches the
    // editor.
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  // A hint or counter widget that is no longer given goes out of sight.
  if (decoration_.hint && decoration_.hint != decoration.hint) decoration_.hint->hide();
  if (decoration_.counter && decoration_.counter != decoration.counter) decoration_.counter->hide();
  decoration_ = std::move(decoration);
  // stackUnder() works between siblings, which the reparenting above ensures. The editor's text
  // and caret are then painted over the hint.
  if (decoration_.hint && editor_) decoration_.hint->stackUnder(editor_);
  if (const auto& c = decoration_.constraints) {
    // Infinity means no limit and maps to Qt's largest widget size; converting it to int directly
    // would be undefined. Finite limits round up, 40.2 to 41.
    auto px = [](double v) { return std::isfinite(v) ? int(std::ceil(v)) : QWIDGETSIZE_MAX; };
    setMinimumSize(px(c->minWidth), px(c->minHeight));
    setMaximumSize(px(c->maxWidth), px(c->maxHeight));
  } else {
    // Clears the limits that an earlier decoration with constraints may have left on the widget.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
  updateGeometry();
  relayout();
  retarget();
  update();
}

// The box outlives its icon, so the decoration decides: without an icon the answer is null and
// relayout() gives no box a place.
QWidget* InputDecorator::prefixIconBox() const { return decoration_.prefixIcon ? prefixBox_ : nullptr; }
QWidget* InputDecorator::suffixIconBox() const { return decoration_.suffixIcon ? suffixBox_ : nullptr; }

// Only the suffix icon turns to the error colour, and only while enabled; a disabled field shows
// both icons faded even with an error.
Color InputDecorator::iconColour(bool suffix) const {
  const ColorScheme& scheme = Theme::of(theme_)->colorScheme();
  if (suffix && decoration_.errorText && decoration_.enabled) return scheme.error;
  return decoration_.enabled ? scheme.onSurfaceVariant : scheme.onSurface.withAlpha(0.38);
}

QColor InputDecorator::suffixIconColor() const { return iconColour(true).toQColor(); }

// Given constraints replace the default minimum entirely, density adjustment included. By default
// a density adjustment of -8 makes the minimum 40, so an icon of 24 gets a box of 40.
QSize InputDecorator::iconBoxSize(QWidget* icon, const std::optional<BoxConstraints>& given) const {
  BoxConstraints c;
  if (given) {
    c = *given;
  } else {
    const QPointF adjust = Theme::of(theme_)->visualDensity().baseSizeAdjustment();
    c.minWidth = std::max(0.0, 48.0 + adjust.x());
    c.minHeight = std::max(0.0, 48.0 + adjust.y());
  }
  const QSize hint = icon ? preferredSizeOf(icon) : QSize();
  const QSizeF s = c.constrain(QSizeF(hint));
  return QSize(int(std::ceil(s.width())), int(std::ceil(s.height())));
}

void InputDecorator::placeIcons() {
  const QSize prefix = iconBoxSize(decoration_.prefixIcon, decoration_.prefixIconConstraints);
  const QSize suffix = iconBoxSize(decoration_.suffixIcon, decoration_.suffixIconConstraints);
  if (prefixBox_) {
    static_cast<IconBox*>(prefixBox_)->setBoxSize(prefix);
    const IconThemeData icons{iconColour(false), 24.0};
    // relayout() comes through here on every resize, so the icon theme is provided again only when
    // its value has changed.
    if (!Scope<IconThemeData>::at(prefixBox_) || !(Scope<IconThemeData>::at(prefixBox_)->value() == icons)) {
      Scope<IconThemeData>::provide(prefixBox_, icons);
    }
  }
  if (suffixBox_) {
    static_cast<IconBox*>(suffixBox_)->setBoxSize(suffix);
    const IconThemeData icons{iconColour(true), 24.0};
    if (!Scope<IconThemeData>::at(suffixBox_) || !(Scope<IconThemeData>::at(suffixBox_)->value() == icons)) {
      Scope<IconThemeData>::provide(suffixBox_, icons);
    }
  }
}

void InputDecorator::setStateFlags(bool focused, bool hovering, bool empty) {
  if (focused == focused_ && hovering == hovering_ && empty == empty_) return;
  focused_ = focused;
  hovering_ = hovering;
  empty_ = empty;
  // The hint shows only while empty, the affixes only once there is text; both fade, seen or not
  // (a field not on screen takes the new look at once).
  hintFade_->setTarget(empty ? 1.0 : 0.0, isVisible());
  affixFade_->setTarget(empty ? 0.0 : 1.0, isVisible());
  // An empty or filled field shows or hides a hint widget, and a border that differs by state can
  // change whether the field is outlined, which insets() depends on.
  relayout();
  retarget();
  update();
}

InputBorder InputDecorator::currentBorder() const {
  return resolveInputBorder(effective(), Theme::of(theme_)->colorScheme(), {focused_, hovering_});
}

// An error that is present but empty still counts: it keeps a row of one line and the error border
// while no text is drawn. An empty counter text doesn't count.
bool InputDecorator::hasSubtext() const {
  const InputDecoration& d = decoration_;
  return d.errorText.has_value() || d.counter || (d.counterText && !d.counterText->isEmpty());
}

TextStyle InputDecorator::counterTextStyle(const InputDecoration& d) const {
  const ThemeData& theme = *Theme::of(theme_);
  const ColorScheme& scheme = theme.colorScheme();
  TextStyle style = decoratorStyle(theme_, theme, AppTextStyle::footnote,
                                   (d.enabled ? scheme.onSurfaceVariant : scheme.onSurface.withAlpha(0.38)).toQColor());
  return d.counterStyle ? mergedTextStyle(style, *d.counterStyle) : style;
}

// The room the error has: the subtext row less the counter and the 16 before it.
double InputDecorator::errorWidth(const InputDecoration& d) const {
  const Insets in = insets(d);
  double w = width() - in.subtextStart - in.subtextEnd;
  double counterW = 0.0;
  if (d.counter) counterW = preferredSizeOf(d.counter).width();
  else if (d.counterText && !d.counterText->isEmpty()) counterW = textLineWidth(*d.counterText, counterTextStyle(d));
  // At a width of 300 with 16 on either side and a counter 30 wide, the error gets 300 - 32 - 46 =
  // 222. A counter without width costs no gap either.
  if (counterW > 0) w -= counterW + 16.0;
  return std::max(0.0, w);
}

// The error is cut to errorMaxLines, which is 1 when unset and at least 1 otherwise. No text or no
// width gives no lines.
QStringList InputDecorator::errorLinesAt(const InputDecoration& d, double width) const {
  if (!d.errorText || d.errorText->isEmpty() || width <= 0) return {};
  const QFont font = laidOutTextStyle(theme_, themeTextStyle(*Theme::of(theme_), AppTextStyle::footnote)).toFont();
  return wrappedTextLines(*d.errorText, font, width, std::max(1, d.errorMaxLines.value_or(1)));
}

QStringList InputDecorator::errorLines() const {
  const InputDecoration d = effective();
  return errorLinesAt(d, errorWidth(d));
}

// Distances from the edges by reading direction, not left and right. It expects a decoration with
// defaults applied, which is what its callers pass from effective().
InputDecorator::Insets InputDecorator::insets(const InputDecoration& d) const {
  const ThemeData& theme = *Theme::of(theme_);
  const bool collapsed = d.isCollapsed.value_or(false);
  const bool filled = d.filled.value_or(false);
  const InputBorder border = resolveInputBorder(d, theme.colorScheme(), {focused_, hovering_});
  const bool outlined = border.outlined;
  const double x = (collapsed || (!outlined && !filled)) ? 0.0 : 4.0;
  const QMarginsF pad = d.contentPadding.value_or(defaultContentPadding(collapsed, d.isDense.value_or(false), filled, outlined));
  const double dy = collapsed ? 0.0 : theme.visualDensity().baseSizeAdjustment().y();
  double top, bottom;
  if (outlined) {
    // An outlined field centres its text by sharing the padding equally: 20 and 12 with a density
    // of -4 give 14 above and below.
    top = bottom = std::max(0.0, (pad.top() + pad.bottom() + dy) / 2.0);
  } else {
    top = std::max(0.0, pad.top() + dy / 2.0);
    bottom = std::max(0.0, pad.bottom() + dy / 2.0);
  }
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const double startPad = rtl ? pad.right() : pad.left();
  const double endPad = rtl ? pad.left() : pad.right();
  // An icon replaces the padding on its side with a gap of 4. The last two values ignore icons, so
  // the row below keeps its indent whether or not there is one.
  return {d.prefixIcon ? 4.0 : startPad + x, top, d.suffixIcon ? 4.0 : endPad + x, bottom, startPad + x, endPad + x};
}

// Depends on the current width through the wrapped error lines. Two lines of 16 make 4 + 32 = 36;
// a taller counter widget raises the row further.
double InputDecorator::subtextHeight() const {
  if (!hasSubtext()) return 0.0;
  const TextStyle s = laidOutTextStyle(theme_, themeTextStyle(*Theme::of(theme_), AppTextStyle::footnote));
  const InputDecoration d = effective();
  double h = s.lineHeight();
  if (const int lines = int(errorLinesAt(d, errorWidth(d)).size()); lines > 1) h = lines * s.lineHeight();
  if (d.counter) h = std::max(h, double(preferredSizeOf(d.counter).height()));
  return kSubtextTop + h;
}

void InputDecorator::setOneLineHeight(int height) {
  if (height == oneLineHeight_) return;
  oneLineHeight_ = height;
  updateGeometry();
  relayout();
}

void InputDecorator::setExpands(bool expands) {
  expands_ = expands;
  setSizePolicy(QSizePolicy::Preferred, expands ? QSizePolicy::Expanding : QSizePolicy::Preferred);
  updateGeometry();
  relayout();
}

double InputDecorator::oneLineHeight() const {
  // Zero or less means that no height was set, and the editor's own size hint stands in.
  if (oneLineHeight_ > 0) return oneLineHeight_;
  return editor_ ? editor_->sizeHint().height() : 0.0;
}

QStringList InputDecorator::hintLinesAt(const InputDecoration& d, double width) const {
  if (!d.hintText || d.hintText->isEmpty() || width <= 0) return {};
  const ThemeData& theme = *Theme::of(theme_);
  const QFont font = laidOutTextStyle(theme_, themeTextStyle(theme, AppTextStyle::body)).toFont();
  // Sizes, layout and painting all ask for it: lay it out again only when something changed.
  HintCache& cache = hintCache_;
  // The single entry is keyed by everything the wrapping depends on, so no setter has to clear it.
  // A new theme font or text scale shows up in the font key.
  if (cache.text == *d.hintText && cache.width == width && cache.most == d.hintMaxLines && cache.font == font.key()) {
    return cache.lines;
  }
  // Unset means as many lines as the text needs; a limit below 1 is raised to 1.
  const int most = d.hintMaxLines ? std::max(1, *d.hintMaxLines) : INT_MAX;
  QStringList lines = wrappedTextLines(*d.hintText, font, width, most);
  cache = {*d.hintText, width, d.hintMaxLines, font.key(), lines};
  return lines;
}

QStringList InputDecorator::hintLines() const {
  const InputDecoration d = effective();
  const auto [left, right] = inputEdges(d);
  return hintLinesAt(d, right - left);
}

double InputDecorator::hintHeight(const InputDecoration& d, double width) const {
  if (d.hint) return preferredSizeOf(d.hint).height();
  const int lines = int(hintLinesAt(d, width).size());
  if (lines == 0) return 0.0;
  const QFontMetricsF fm(laidOutTextStyle(theme_, themeTextStyle(*Theme::of(theme_), AppTextStyle::body)).toFont());
  // With a line of 20 and a spacing of 18, three lines take 20 + 36 = 56. paintEvent() steps down
  // by the same spacing, so the two must stay alike.
  return oneLineHeight() + (lines - 1) * fm.lineSpacing();
}

double InputDecorator::containerHeight() const {
  const InputDecoration d = effective();
  // The fixed height covers the whole widget: 72 with a subtext row of 20 leaves 52 for the
  // container.
  if (d.fixedHeight) return *d.fixedHeight - subtextHeight();
  const Insets in = insets(d);
  const auto [left, right] = inputEdges(d);
  double text = editor_ ? editor_->sizeHint().height() : 0.0;
  // The hint's lines take room as the text's do, so a long hint never spills over the outline.
  if (!expands_) text = std::max(text, hintHeight(d, right - left));
  double minimum = (d.isCollapsed.value_or(false) || d.isDense.value_or(false)) ? 0.0 : 48.0;
  if (d.prefixIcon) minimum = std::max<double>(minimum, iconBoxSize(d.prefixIcon, d.prefixIconConstraints).height());
  if (d.suffixIcon) minimum = std::max<double>(minimum, iconBoxSize(d.suffixIcon, d.suffixIconConstraints).height());
  // With outlined default padding and a text of 20 this is 16 + 20 + 16 = 52, above the minimum of
  // 48. The dense form gives 12 + 20 + 12 = 44, and has no minimum unless an icon sets one.
  return std::max(minimum, in.top + text + in.bottom);
}

QSize InputDecorator::sizeHint() const {
  const double iconW = (decoration_.prefixIcon ? iconBoxSize(decoration_.prefixIcon, decoration_.prefixIconConstraints).width() : 0) +
                       (decoration_.suffixIcon ? iconBoxSize(decoration_.suffixIcon, decoration_.suffixIconConstraints).width() : 0);
  QSizeF s(200 + iconW, containerHeight() + subtextHeight());
  if (decoration_.constraints) s = decoration_.constraints->constrain(s);
  return QSize(int(std::ceil(s.width())), int(std::ceil(s.height())));
}

// Measured from the real height and not the hint, so extra height from the parent goes to the
// container while the subtext row keeps its size.
QRectF InputDecorator::containerRect() const { return QRectF(0, 0, width(), height() - subtextHeight()); }

// Returns the x positions of both text edges. Until the last line, right is a distance from the
// right side. At a width of 300, outlined, with a suffix icon box of 48, left is 16 and right is
// 300 - (4 + 48) = 248.
std::pair<double, double> InputDecorator::inputEdges(const InputDecoration& d) const {
  const Insets in = insets(d);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  double left = rtl ? in.end : in.start;
  double right = rtl ? in.start : in.end;
  const int prefixW = d.prefixIcon ? iconBoxSize(d.prefixIcon, d.prefixIconConstraints).width() : 0;
  const int suffixW = d.suffixIcon ? iconBoxSize(d.suffixIcon, d.suffixIconConstraints).width() : 0;
  left += rtl ? suffixW : prefixW;
  right += rtl ? prefixW : suffixW;
  const ThemeData& theme = *Theme::of(theme_);
  const QColor hint = theme.colorScheme().onSurfaceVariant.toQColor();
  const QFontMetricsF fm(decoratorStyle(theme_, theme, AppTextStyle::body, hint).toFont());
  // Affixes always take their room, so the text never moves when they fade in.
  if (d.prefixText) left += fm.horizontalAdvance(*d.prefixText) + 2;
  if (d.suffixText) right += fm.horizontalAdvance(*d.suffixText) + 2;
  // In a field too narrow for its icons and affixes the text width becomes 0 instead of negative.
  return {left, std::max(left, width() - right)};
}

QRect InputDecorator::editorRect() const {
  const InputDecoration d = effective();
  const QRectF c = containerRect();
  const auto [left, right] = inputEdges(d);
  if (expands_) {
    const Insets in = insets(d);
    return QRectF(left, in.top, right - left, std::max(0.0, c.height() - in.top - in.bottom)).toAlignedRect();
  }
  const double h = editor_ ? std::min<double>(editor_->sizeHint().height(), c.height()) : 0.0;
  // The editor and the hint's lines make one box, centred in the container; the editor at its top.
  const double box = std::min(c.height(), std::max(h, hintHeight(d, right - left)));
  // In a container of 100 with a hint of 56 and an editor of 20, the box starts at 22 and the
  // editor covers 22 to 42, level with the hint's first line.
  const double top = std::max(0.0, (c.height() - box) / 2.0);
  return QRectF(left, top, right - left, h).toAlignedRect();
}

void InputDecorator::relayout() {
  if (!editor_) return;
  const InputDecoration d = effective();
  const QRectF c = containerRect();
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // Sets the box sizes that the sizeHint() calls below read, so it has to run first.
  placeIcons();
  QWidget* leftIcon = rtl ? suffixIconBox() : prefixIconBox();
  QWidget* rightIcon = rtl ? prefixIconBox() : suffixIconBox();
  if (leftIcon) {
    const QSize s = leftIcon->sizeHint();
    leftIcon->setGeometry(QRectF(0, (c.height() - s.height()) / 2.0, s.width(), s.height()).toAlignedRect());
  }
  if (rightIcon) {
    const QSize s = rightIcon->sizeHint();
    rightIcon->setGeometry(QRectF(c.width() - s.width(), (c.height() - s.height()) / 2.0, s.width(), s.height()).toAlignedRect());
  }
  const QRect er = editorRect();
  editor_->setGeometry(er);
  if (d.hint) {
    d.hint->setGeometry(QRect(er.topLeft(), QSize(er.width(), std::max(er.height(), preferredSizeOf(d.hint).height()))));
    // A hint widget switches on and off with the empty state; only the painted hint text goes
    // through hintFade_.
    d.hint->setVisible(empty_);
  }
  if (d.counter) {
    const Insets in = insets(d);
    const QSize s = preferredSizeOf(d.counter);
    const double x = rtl ? in.subtextEnd : width() - in.subtextEnd - s.width();
    d.counter->setGeometry(QRectF(x, c.bottom() + kSubtextTop, s.width(), s.height()).toAlignedRect());
    d.counter->show();
  }
}

void InputDecorator::resizeEvent(QResizeEvent*) {
  relayout();
  // A new width may wrap the hint into another number of lines, and so another height.
  const int lines = int(hintLines().size());
  const int errors = int(errorLines().size());
  // Asking for a new geometry only when a line count has changed keeps an ordinary resize from
  // triggering another layout pass.
  if (lines != hintLineCount_ || errors != errorLineCount_) {
    hintLineCount_ = lines;
    errorLineCount_ = errors;
    updateGeometry();
  }
}

void InputDecorator::paintEvent(QPaintEvent*) {
  const ThemeData& theme = *Theme::of(theme_);
  const ColorScheme& scheme = theme.colorScheme();
  const InputDecoration d = effective();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const InputBorder border = shownBorder();
  const QRectF c = containerRect();
  if (d.filled.value_or(false)) {
    const QPainterPath interior = border.shape(c);
    p.fillPath(interior, d.fillColor.value_or(scheme.surfaceContainerHighest).toQColor());
    // The hover colour is laid over the fill with the same path, so an unfilled field shows no
    // hover tint.
    if (hovering_ && d.enabled) p.fillPath(interior, d.hoverColor.value_or(scheme.onSurface.withAlpha(0.08)).toQColor());
  }
  if (border.outlined && !isNoneSide(border.side) && border.side.width > 0) {
    // Stroke aligned inside the shape.
    const double w = border.side.width;
    QPen pen(border.side.color.toQColor(), w);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // A pen is centred on its path. For a width of 2 the rectangle moves in by 1 and a radius of
    // 16 becomes 15, so the line's outer edge meets the edge of the fill.
    InputBorder inner = border.withRadius(std::max(0.0, border.radius - w / 2.0));
    p.drawPath(inner.shape(c.adjusted(w / 2, w / 2, -w / 2, -w / 2)));
  }
  const QColor subtle = (d.enabled ? scheme.onSurfaceVariant : scheme.onSurface.withAlpha(0.38)).toQColor();
  const TextStyle hintStyle = decoratorStyle(theme_, theme, AppTextStyle::body, subtle);
  const QRect er = editorRect();
  p.setFont(hintStyle.toFont());
  p.setPen(subtle);
  const double hintOpacityNow = hintFade_->value();
  if (hintOpacityNow > 0 && d.hintText && !d.hint) {
    p.save();
    p.setOpacity(hintOpacityNow);
    // Each line where a line of text would be: the first as the editor's first line, then a
    // line's spacing further down.
    const QFontMetricsF fm(p.font());
    const double line = oneLineHeight();
    double y = er.top();
    const auto [left, right] = inputEdges(d);  // the width it was measured at
    for (const QString& text : hintLinesAt(d, right - left)) {
      p.drawText(QRectF(er.left(), y, er.width(), line), Qt::AlignVCenter | Qt::AlignLeading, text);
      y += fm.lineSpacing();
    }
    p.restore();
  }
  if (const double affix = affixFade_->value(); affix > 0) {
    p.save();
    p.setOpacity(affix);
    // The prefix ends 2 before the editor, the same 2 that inputEdges() adds to its width.
    if (d.prefixText) p.drawText(QRectF(0, er.top(), er.left() - 2, er.height()), Qt::AlignVCenter | Qt::AlignRight, *d.prefixText);
    // QRect::right() is the last column inside the rectangle, so adding 3 leaves a gap of 2 after
    // the editor.
    if (d.suffixText) p.drawText(QRectF(er.right() + 3, er.top(), width(), er.height()), Qt::AlignVCenter | Qt::AlignLeft, *d.suffixText);
    p.restore();
  }
  if (!hasSubtext()) return;
  const Insets in = insets(d);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // x and endX are the left and right ends of the row below; in right-to-left layouts the end
  // inset lies on the left.
  const double x = rtl ? in.subtextEnd : in.subtextStart;
  const double endX = width() - (rtl ? in.subtextStart : in.subtextEnd);
  const TextStyle sub = decoratorStyle(theme_, theme, AppTextStyle::footnote, subtle);
  if (!d.counter && d.counterText && !d.counterText->isEmpty()) {
    const TextStyle counter = counterTextStyle(d);
    const double counterW = textLineWidth(*d.counterText, counter);
    p.save();
    p.setFont(counter.toFont());
    p.setPen(counter.color.value_or(subtle));
    const double cx = rtl ? x : endX - counterW;
    p.drawText(QRectF(cx, c.bottom() + kSubtextTop, counterW + 1, counter.lineHeight()), Qt::AlignRight | Qt::AlignTop,
               *d.counterText);
    p.restore();
  }
  const QStringList errors = errorLinesAt(d, errorWidth(d));
  if (!errors.isEmpty()) {
    // Fades in while sliding down a quarter of its height into place.
    const double v = errorOpacity();
    const double w = errorWidth(d);
    const double h = sub.lineHeight() * errors.size();
    // The error starts at the reading side and the counter sits at the other, so right-to-left
    // layouts count the error's place back from the right end.
    const double ex = rtl ? endX - w : x;
    p.save();
    p.setOpacity(v);
    p.setFont(sub.toFont());
    p.setPen(scheme.error.toQColor());
    // Two lines of 16 make h = 32, so the text starts 8 above its place, is 4 above at half
    // opacity and rests at v = 1.
    double y = c.bottom() + kSubtextTop - (1.0 - v) * 0.25 * h;
    for (const QString& line : errors) {
      p.drawText(QRectF(ex, y, w, sub.lineHeight()), Qt::AlignLeading | Qt::AlignTop, line);
      y += sub.lineHeight();
    }
    p.restore();
  }
}

}  // namespace orvia
