/*
 * Resolves layered button styles against the interaction state and hands the result to a
 * PressSurface. StyledButton::rebuild is the hub: state, hover mark and config changes all lead
 * there, and it passes the padding to a ButtonContentHolder, configures the surface and lets a
 * background builder wrap the content. The label and icon buttons supply content, defaults and
 * theme styles, and come back through setButtonConfig when a theme changes. TonalButton puts a
 * filled label button inside a pill held by an ElasticPress, which lives beside it under the same
 * parent and has to be told when it moves.
 */
#include "orvia_ui/controls/styled_button.h"

#include <QAbstractScrollArea>
#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <vector>

#include "orvia_ui/controls/hover_mark.h"
#include "orvia_ui/controls/tooltip.h"
#include "orvia_ui/dock/elastic_press.h"
#include "orvia_ui/icons/glyph_painter.h"
#include "orvia_ui/runtime/scope.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

namespace {

// A button's glyph as a glyph icon draws it: its own fill, else the icon theme's, else
// outlined; the icon theme's opacity applied to the colour.
void drawGlyphAt(QPainter& p, const Glyph& glyph, const QRectF& r, QColor colour, std::optional<double> ownFill,
                 const IconThemeData* icons) {
  const double fill = ownFill ? *ownFill : (icons && icons->fill ? *icons->fill : 0.0);
  if (icons && icons->opacity) colour.setAlphaF(float(colour.alphaF() * *icons->opacity));
  p.save();
  // paintGlyph is given a size and no position, so the painter's origin is moved to the glyph's
  // corner first.
  p.translate(r.topLeft());
  paintGlyph(p, r.size(), glyph, fill, colour);
  p.restore();
}

double lerpD(double a, double b, double t) { return a + (b - a) * t; }

QMarginsF lerpMargins(const QMarginsF& a, const QMarginsF& b, double t) {
  return QMarginsF(lerpD(a.left(), b.left(), t), lerpD(a.top(), b.top(), t), lerpD(a.right(), b.right(), t),
                   lerpD(a.bottom(), b.bottom(), t));
}

// The context is gone on return, so `held` keeps the theme alive for the caller. The reference is
// good until the next call on the same thread, which replaces `held` and may release the previous
// theme; don't store it.
const ThemeData& themeOfWidget(const QWidget* w) {
  WidgetThemeContext context(const_cast<QWidget*>(w));
  static thread_local ThemeDataPtr held;
  held = Theme::of(context);
  return *held;
}

}  // namespace

// ---- ButtonContentHolder ----

// The content inside the button's padding; the content fills what the padding leaves.
class ButtonContentHolder::Padded : public QWidget, public AccessibleSource {
 public:
  explicit Padded(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }
  AccessibleNode accessibleNode() const override { return {.excluded = true}; }
  void setContent(QWidget* content) {
    // Passing the current content again must stop here, or it would be deleted and then used.
    // Otherwise the old content is destroyed at once and the new one belongs to this widget; null
    // leaves it empty.
    if (content_ == content) return;
    delete content_;
    content_ = content;
    if (content_) {
      content_->setParent(this);
      content_->show();
    }
    layoutContent();
    updateGeometry();
  }
  QWidget* content() const { return content_; }
  void setPadding(const QMarginsF& padding) {
    // A rebuild passes the padding on with each state change, so an equal one ends here without a
    // new layout.
    if (padding_ == padding) return;
    padding_ = padding;
    layoutContent();
    updateGeometry();
  }
  QMarginsF padding() const { return padding_; }
  QSize sizeHint() const override {
    QSizeF s(0, 0);
    if (content_) {
      // An invalid hint counts as zero, and the content's minimum raises it. Content of 50 by 20
      // with 24 of padding on both sides gives 98 by 20.
      QSize hint = content_->sizeHint().isValid() ? content_->sizeHint() : QSize(0, 0);
      if (content_->minimumSizeHint().isValid()) hint = hint.expandedTo(content_->minimumSizeHint());
      s = QSizeF(hint);
    }
    return QSize(static_cast<int>(std::ceil(s.width() + padding_.left() + padding_.right())),
                 static_cast<int>(std::ceil(s.height() + padding_.top() + padding_.bottom())));
  }

 protected:
  void resizeEvent(QResizeEvent*) override { layoutContent(); }

 private:
  void layoutContent() {
    if (!content_) return;
    const QRectF inner = QRectF(rect()).marginsRemoved(padding_);
    // Padding larger than the widget would leave a negative size; the content gets an empty one
    // instead.
    content_->setGeometry(QRectF(inner.topLeft(), inner.size().expandedTo(QSizeF(0, 0))).toAlignedRect());
  }
  QPointer<QWidget> content_;
  QMarginsF padding_;
};

ButtonContentHolder::ButtonContentHolder(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
  padded_ = new Padded(this);
  // Without a builder the padded content is its own background, so background_ is set from the
  // start.
  background_ = padded_;
}

ButtonContentHolder::~ButtonContentHolder() = default;

void ButtonContentHolder::setContent(QWidget* content) {
  padded_->setContent(content);
  updateGeometry();
}

QWidget* ButtonContentHolder::content() const { return padded_->content(); }

QWidget* ButtonContentHolder::padded() const { return padded_; }

void ButtonContentHolder::setPadding(const QMarginsF& padding) {
  padded_->setPadding(padding);
  updateGeometry();
}

QMarginsF ButtonContentHolder::padding() const { return padded_->padding(); }

QSize ButtonContentHolder::sizeHint() const { return padded_->sizeHint(); }

void ButtonContentHolder::rebuildBackground(const ButtonBackgroundBuilder& builder, const InteractionStates& states) {
  QWidget* old = background_;
  // The builder receives the padded content, the states and the previous background, which it may
  // return again to avoid a new widget. What it returns must be the padded content or one of its
  // ancestors.
  QWidget* next = builder ? builder(padded_, states, old) : padded_;
  if (!next || !(next == padded_ || next->isAncestorOf(padded_))) {
    // A builder that lost the content: show the content plainly rather than nothing.
    if (next && next != old && next != padded_) next->deleteLater();
    next = padded_;
  }
  // Comes before the old background is discarded: when falling back to the plain content, this
  // takes it out of the old background, which would otherwise destroy it along with itself.
  if (next->parentWidget() != this) next->setParent(this);
  background_ = next;
  // An old background that still contains the content, because the builder wrapped it in another
  // widget, is part of the new chain and has to stay.
  if (old && old != next && old != padded_ && !old->isAncestorOf(padded_)) {
    // Events may still be on their way through the old background: it goes after them.
    old->hide();
    old->deleteLater();
  }
  layoutChain();
  // Changing a widget's parent hides it, so both are shown again.
  next->show();
  padded_->show();
}

void ButtonContentHolder::layoutChain() {
  if (!background_) return;
  background_->setGeometry(rect());
  // Whatever lies between the background and the padded content fills its parent.
  std::vector<QWidget*> chain;
  for (QWidget* w = padded_; w && w != background_ && w != this; w = w->parentWidget()) chain.push_back(w);
  // The chain was collected from the content outwards, so it is walked backwards: a parent must
  // have its new size before its child copies it.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->setGeometry(QRect(QPoint(), (*it)->parentWidget()->size()));
}

void ButtonContentHolder::resizeEvent(QResizeEvent*) { layoutChain(); }

// ---- StyledButton ----

namespace {
// The last layer answers for every flag. A default style that left the ring's stand-off unset
// (the empty config every button starts with) was read as a bare optional whose value byte was
// never written, so the flag the ring frame follows came out undefined.
void completeDefaultStyle(StyledButtonConfig& config) {
  if (!config.defaultStyle.ringStandsOff) config.defaultStyle.ringStandsOff = false;
}
}  // namespace

// The surface starts with an empty config and no child, because the real one is resolved from
// members that exist only after the base is built. rebuild() at the end applies it.
StyledButton::StyledButton(StyledButtonConfig config, QWidget* child, QWidget* parent)
    : PressSurface(PressSurfaceConfig{}, nullptr, parent), button_(std::move(config)) {
  completeDefaultStyle(button_);
  holder_ = new ButtonContentHolder(this);
  holder_->setContent(child);
  setChild(holder_);
  statesWatch_ = states_.listen([this] { rebuild(); });
  // The tonal styles' hover feedback depends on the mark a group publishes.
  markWatch_ = HoverMarkScope::watch(this, [this] { rebuild(); });
  syncStates();
  if (button_.tooltip) tooltip_ = new Tooltip(this, *button_.tooltip, true, false);
  resetLook();
  rebuild();
}

// Both watches call rebuild(), so they are released before the members it uses are destroyed.
StyledButton::~StyledButton() {
  statesWatch_.reset();
  markWatch_.reset();
}

AccessibleNode StyledButton::accessibleNode() const {
  AccessibleNode node = PressSurface::accessibleNode();
  if (tooltip_) node.description = tooltip_->semanticsTooltip();
  return node;
}

void StyledButton::setButtonConfig(StyledButtonConfig config) {
  // Compared before button_ is overwritten. The tooltip is replaced only when its content differs,
  // so other config changes leave it in place.
  const bool tooltipChanged = config.tooltip != button_.tooltip;
  button_ = std::move(config);
  completeDefaultStyle(button_);
  if (tooltipChanged) {
    delete tooltip_;
    tooltip_ = button_.tooltip ? new Tooltip(this, *button_.tooltip, true, false) : nullptr;
  }
  // The flags have to be current before rebuild(), which resolves the styles against them.
  syncStates();
  rebuild();
}

void StyledButton::syncStates() {
  states_.update(InteractionState::disabled, !button_.onPressed);
  states_.update(InteractionState::selected, button_.selected);
}

// The first layer that sets the field wins, in the order own style, theme style, defaults. Values
// are not combined: an own padding replaces the theme's entirely. The result is empty when no
// layer sets the field.
template <typename T>
std::optional<T> StyledButton::plain(std::optional<T> ButtonStyle::*field) const {
  if (button_.style && (*button_.style).*field) return (*button_.style).*field;
  if (button_.themeStyle && (*button_.themeStyle).*field) return (*button_.themeStyle).*field;
  return button_.defaultStyle.*field;
}

// A layer can also decline for the given states by returning nothing, and then the next one is
// asked. A style may thus recolour the enabled button and leave the disabled look to the layers
// below; IconButton::configFor relies on this.
template <typename T>
std::optional<T> StyledButton::stateful(StateProperty<T> ButtonStyle::*field, const InteractionStates& states) const {
  for (const std::optional<ButtonStyle>* layer : {&button_.style, &button_.themeStyle}) {
    if (*layer && (**layer).*field) {
      if (auto v = ((**layer).*field)(states)) return v;
    }
  }
  if (button_.defaultStyle.*field) return (button_.defaultStyle.*field)(states);
  return std::nullopt;
}

std::optional<Color> StyledButton::resolveForeground(const InteractionStates& s) const {
  return stateful(&ButtonStyle::foregroundColor, s);
}

std::optional<Color> StyledButton::resolveBackground(const InteractionStates& s) const {
  return stateful(&ButtonStyle::backgroundColor, s);
}

PressSurfaceConfig StyledButton::resolvedConfig() const {
  const InteractionStates& s = states_.value();
  const ThemeData& theme = themeOfWidget(this);
  PressSurfaceConfig c;
  const VisualDensity density = plain(&ButtonStyle::visualDensity).value_or(theme.visualDensity());
  const QPointF adjust = density.baseSizeAdjustment();
  // Horizontal padding only grows with density; vertical follows it both ways.
  QMarginsF padding = plain(&ButtonStyle::padding).value_or(QMarginsF());
  const double dx = std::max(adjust.x(), 0.0), dy = adjust.y();
  // With an adjustment of -4 on both axes, padding of 24 by 8 becomes 24 by 4. The floor keeps a
  // vertical padding of 0 from turning negative.
  padding = QMarginsF(std::max(padding.left() + dx, 0.0), std::max(padding.top() + dy, 0.0),
                      std::max(padding.right() + dx, 0.0), std::max(padding.bottom() + dy, 0.0));
  // Styles give left and right as for left-to-right text, so 16 and 24 become 24 and 16 here.
  if (layoutDirection() == Qt::RightToLeft) padding = QMarginsF(padding.right(), padding.top(), padding.left(), padding.bottom());
  c.padding = padding;
  const TapTargetSize tap = plain(&ButtonStyle::tapTargetSize).value_or(theme.tapTargetSize());
  // An adjustment of -4 brings the target to 44; shrinkWrap asks for no extra area at all.
  c.tapTarget = tap == TapTargetSize::shrinkWrap ? QSizeF(0, 0) : QSizeF(48 + adjust.x(), 48 + adjust.y());

  Color fill = resolveBackground(s).value_or(Color());
  // The overlay is folded into the fill, so the surface receives one colour. A fully transparent
  // overlay leaves the fill as it is.
  if (auto overlay = stateful(&ButtonStyle::overlayColor, s); overlay && overlay->a > 0) fill = Color::alphaBlend(*overlay, fill);
  c.color = fill;

  const QSizeF minimum = plain(&ButtonStyle::minimumSize).value_or(QSizeF(0, 0));
  const QSizeF maximum =
      plain(&ButtonStyle::maximumSize).value_or(QSizeF(BoxConstraints::kInfinity, BoxConstraints::kInfinity));
  const VisualDensity::Constraints dc =
      density.effectiveConstraints({minimum.width(), maximum.width(), minimum.height(), maximum.height()});
  BoxConstraints box{dc.minWidth, dc.maxWidth, dc.minHeight, dc.maxHeight};
  // Each axis is fixed separately, and an infinite width or height leaves that axis free. The
  // limits win over the fixed size: 200 under a maximum of 120 gives 120.
  if (auto fixed = plain(&ButtonStyle::fixedSize)) {
    if (std::isfinite(fixed->width())) {
      const double w = std::clamp(fixed->width(), box.minWidth, box.maxWidth);
      box.minWidth = box.maxWidth = w;
    }
    if (std::isfinite(fixed->height())) {
      const double h = std::clamp(fixed->height(), box.minHeight, box.maxHeight);
      box.minHeight = box.maxHeight = h;
    }
  }
  c.minimum = box;

  // Asks what the style would do if hovered, whether or not the pointer is there now, so the
  // answer does not flip as it enters. A visible hover overlay means the style has its own
  // feedback, and showsHover is turned off.
  InteractionStates hoveredSet = s;
  hoveredSet.insert(InteractionState::hovered);
  const auto hoverOverlay = stateful(&ButtonStyle::overlayColor, hoveredSet);
  const bool stylesHover = hoverOverlay && hoverOverlay->a > 0;

  c.shape = plain(&ButtonStyle::shape).value_or(AppShape::pill());
  c.look = plain(&ButtonStyle::pressLook).value_or(PressLook::tint);
  c.side = stateful(&ButtonStyle::side, s).value_or(BorderSide::none());
  c.ringStandsOff = plain(&ButtonStyle::ringStandsOff).value_or(false);
  c.foregroundColor = resolveForeground(s);
  c.iconSize = plain(&ButtonStyle::iconSize);
  c.textStyle = plain(&ButtonStyle::textStyle);
  c.onPressed = button_.onPressed;
  c.suspended = false;
  c.selected = button_.selected;
  // The surface gets the button's own controller, not a copy. statesWatch_ listens to the same
  // one, so changes made through it lead back to rebuild().
  c.statesController = const_cast<InteractionStatesController*>(&states_);
  c.tracksHover = true;
  c.showsHover = !stylesHover;
  c.childFills = true;
  // Depends on a builder being present in one of the layers, chosen by the same order of
  // precedence as the other fields.
  c.clipsChild = static_cast<bool>(resolvedBackgroundBuilder());
  return c;
}

ButtonBackgroundBuilder StyledButton::resolvedBackgroundBuilder() const {
  if (button_.style && button_.style->backgroundBuilder) return button_.style->backgroundBuilder;
  if (button_.themeStyle && button_.themeStyle->backgroundBuilder) return button_.themeStyle->backgroundBuilder;
  return button_.defaultStyle.backgroundBuilder;
}

void StyledButton::rebuild() {
  // A state change reported from inside setConfig comes back here: one pass is enough.
  if (rebuilding_) return;
  rebuilding_ = true;
  PressSurfaceConfig c = resolvedConfig();
  // The padding goes inside the background, so a pane covers the whole button.
  holder_->setPadding(c.padding);
  // Cleared once the holder has it, so the same padding is not handed to the surface as well.
  c.padding = QMarginsF();
  setConfig(std::move(c));
  holder_->rebuildBackground(resolvedBackgroundBuilder(), states_.value());
  rebuilding_ = false;
  if (child()) child()->update();
}


// ---- ButtonLabel ----

ButtonLabel::ButtonLabel(QString text, GlyphPtr glyph, double gap, QWidget* parent, std::optional<double> glyphFill)
    : QWidget(parent), text_(std::move(text)), glyph_(std::move(glyph)), glyphFill_(glyphFill), gap_(gap) {
  // Clicks pass through the label to the button around it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  watch_ = Scope<IconThemeData>::watch(this, [this](const IconThemeData*, AspectMask) { update(); });
}

TextStyle ButtonLabel::style() const {
  // A text style published by an ancestor wins over the theme's own; the text scale is applied to
  // either.
  TextStyle s = DefaultTextStyle::of(this).value_or(themeTextStyle(themeOfWidget(this), AppTextStyle::subheadline, true));
  return scaledTextStyle(std::move(s), textScaleOf(this));
}

void ButtonLabel::setGap(double gap) {
  if (gap == gap_) return;
  gap_ = gap;
  updateGeometry();
  update();
}

double ButtonLabel::iconSize() const {
  const IconThemeData* icons = Scope<IconThemeData>::find(this);
  return icons && icons->size ? *icons->size : 18.0;
}

QSize ButtonLabel::sizeHint() const {
  const TextStyle s = style();
  double w = QFontMetricsF(s.toFont()).horizontalAdvance(text_);
  double h = s.lineHeight();
  if (glyph_) {
    // The gap counts only between a glyph and text. An 18 icon, a gap of 8 and text 50 wide make
    // 76; the icon alone stays at 18.
    w += iconSize() + (text_.isEmpty() ? 0 : gap_);
    h = std::max(h, iconSize());
  }
  return QSize(static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h)));
}

void ButtonLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const TextStyle s = style();
  const double textWidth = QFontMetricsF(s.toFont()).horizontalAdvance(text_);
  // Must add up the same parts as sizeHint, or the content would be off centre. Content of 76 in a
  // width of 100 starts at 12; in a narrower label x goes negative and both ends are cut equally.
  const double contentWidth = textWidth + (glyph_ ? iconSize() + (text_.isEmpty() ? 0 : gap_) : 0);
  double x = (width() - contentWidth) / 2;
  if (glyph_) {
    const IconThemeData* icons = Scope<IconThemeData>::find(this);
    // The icon theme's colour comes first, then the text's, then black.
    const QColor colour = icons ? icons->color.toQColor() : s.color.value_or(QColor(Qt::black));
    const double size = iconSize();
    drawGlyphAt(p, *glyph_, QRectF(x, (height() - size) / 2, size, size), colour, glyphFill_, icons);
    x += size + gap_;
  }
  if (!text_.isEmpty()) drawTextLine(p, QPointF(x, (height() - s.lineHeight()) / 2), text_, s);
}

// ---- Label buttons ----

QMarginsF scaledPadding(const QMarginsF& p1, const QMarginsF& p2, const QMarginsF& p3, double x) {
  // p1 applies up to 1, p2 at 2 and p3 from 3, with straight lines between: sides of 24, 12 and 6
  // give 18 at 1.5. NaN is caught first because it fails the other comparisons and would reach the
  // last interpolation.
  if (std::isnan(x) || x >= 3) return p3;
  if (x <= 1) return p1;
  if (x < 2) return lerpMargins(p1, p2, x - 1);
  return lerpMargins(p2, p3, x - 2);
}

// Fills the lowest style layer for the label buttons. No kind sets overlayColor here, so unless a
// higher layer does, resolvedConfig leaves the hover feedback to the surface.
ButtonStyle labelButtonDefaults(LabelButtonKind kind, const ThemeData& theme, bool withIcon, double textScale) {
  const ColorScheme& s = theme.colorScheme();
  const TextStyle label = themeTextStyle(theme, AppTextStyle::subheadline, true);
  // Font size counts as well as text scale: a label of 15 at scale 1 gives about 1.07, which
  // already trims a side padding of 24 to about 23.1.
  const double x = textScale * label.fontSize.value_or(15) / 14.0;
  auto sym = [](double h, double v) { return QMarginsF(h, v, h, v); };
  ButtonStyle d;
  d.textStyle = label;
  d.shape = AppShape::pill();
  d.minimumSize = QSizeF(64, 40);
  d.maximumSize = QSizeF(BoxConstraints::kInfinity, BoxConstraints::kInfinity);
  d.iconSize = 18;
  d.visualDensity = theme.visualDensity();
  d.tapTargetSize = theme.tapTargetSize();
  d.pressLook = PressLook::tint;
  const QMarginsF filledPadding =
      withIcon ? scaledPadding(QMarginsF(16, 0, 24, 0), QMarginsF(8, 0, 12, 0), QMarginsF(4, 0, 6, 0), x)
               : scaledPadding(sym(24, 0), sym(12, 0), sym(6, 0), x);
  switch (kind) {
    case LabelButtonKind::text:
      d.foregroundColor = colorByEnabled(s.primary, s.onSurface.withAlpha(0.38));
      d.backgroundColor = allStates(Color());
      d.ringStandsOff = false;
      // The second and third steps are equal, so with an icon the padding stops shrinking at 2.
      d.padding = withIcon ? scaledPadding(QMarginsF(12, 8, 16, 8), sym(4, 0), sym(4, 0), x)
                           : scaledPadding(sym(12, 8), sym(8, 0), sym(4, 0), x);
      break;
    case LabelButtonKind::filled:
      d.foregroundColor = colorByEnabled(s.onPrimary, s.onSurface.withAlpha(0.38));
      d.backgroundColor = colorByEnabled(s.primary, s.onSurface.withAlpha(0.12));
      d.ringStandsOff = true;
      d.padding = filledPadding;
      break;
    case LabelButtonKind::outlined: {
      d.foregroundColor = colorByEnabled(s.primary, s.onSurface.withAlpha(0.38));
      d.backgroundColor = allStates(Color());
      const Color outline = s.outline, disabled = s.onSurface.withAlpha(0.12);
      // Captures the colours by value, because `s` refers to a theme that may be gone when the
      // style is resolved later.
      d.side = [outline, disabled](const InteractionStates& states) -> std::optional<BorderSide> {
        BorderSide side;
        side.color = states.count(InteractionState::disabled) ? disabled : outline;
        side.width = 1.0;
        side.style = BorderSide::Style::solid;
        return side;
      };
      d.ringStandsOff = false;
      d.padding = filledPadding;
      break;
    }
  }
  return d;
}

double labelButtonIconGap(double textScale, std::optional<double> fontSize) {
  // The gap shrinks as the text grows: 8 up to a factor of 1, 6 at 1.5, and 4 from 2 on.
  const double s = std::clamp(textScale * fontSize.value_or(14) / 14.0, 1.0, 2.0);
  return lerpD(8, 4, s - 1);
}

// The base is built with nothing in it, since the label and the defaults need kind_ and label_,
// which are initialised after it.
LabelButton::LabelButton(LabelButtonKind kind, LabelButtonConfig config, QWidget* parent)
    : StyledButton(StyledButtonConfig{}, nullptr, parent), kind_(kind), label_(std::move(config)) {
  setContent(new ButtonLabel(label_.label, label_.icon, iconGap(), this, label_.iconFill));
  resetLook();
  setButtonConfig(configFor(label_));
  // Created after the first configuration, to reapply it when the theme changes. The queued repeat
  // has the button as its context object, so Qt drops it if the button is destroyed first.
  theme_ = std::make_unique<WidgetThemeContext>(this, [this] {
    setButtonConfig(configFor(label_));
    // Again once the change has reached the scopes beside the theme (the icon theme).
    QMetaObject::invokeMethod(this, [this] { setButtonConfig(configFor(label_)); }, Qt::QueuedConnection);
  });
  (void)Theme::of(*theme_);  // starts watching
  (void)theme_->textScale();
  buttonTheme_ = ButtonTheme::watch(this, [this] { setButtonConfig(configFor(label_)); });
}

LabelButton::~LabelButton() = default;

void LabelButton::setLabelConfig(LabelButtonConfig config) {
  label_ = std::move(config);
  // Set before the config, because configFor finds the label through content() to update its gap.
  setContent(new ButtonLabel(label_.label, label_.icon, iconGap(), this, label_.iconFill));
  setButtonConfig(configFor(label_));
}

// The constructor asks for the gap before theme_ exists, so the scale is then read from the widget
// directly.
double LabelButton::textScale() const { return theme_ ? theme_->textScale() : textScaleOf(this); }

double LabelButton::iconGap() const {
  // Only a size in the button's own style counts; otherwise labelButtonIconGap assumes 14.
  const std::optional<double> own = label_.style && label_.style->textStyle ? label_.style->textStyle->fontSize : std::nullopt;
  return labelButtonIconGap(textScale(), own);
}

StyledButtonConfig LabelButton::configFor(const LabelButtonConfig& config) {
  StyledButtonConfig c;
  c.style = config.style;
  const ButtonThemeData themed = ButtonTheme::of(this);
  switch (kind_) {
    case LabelButtonKind::text: c.themeStyle = themed.text; break;
    case LabelButtonKind::filled: c.themeStyle = themed.filled; break;
    case LabelButtonKind::outlined: c.themeStyle = themed.outlined; break;
  }
  c.defaultStyle = labelButtonDefaults(kind_, themeOfWidget(this), static_cast<bool>(config.icon), textScale());
  c.onPressed = config.onPressed;
  // Besides building the config, this brings the label's gap up to date, so a changed text scale
  // reaches the existing label. Content of another type is left alone.
  if (auto* label = dynamic_cast<ButtonLabel*>(content())) label->setGap(iconGap());
  return c;
}

// ---- Icon button ----

ButtonStyle iconButtonDefaults(const ThemeData& theme, bool filled) {
  const ColorScheme& s = theme.colorScheme();
  ButtonStyle d;
  d.shape = AppShape::pill();
  // With the 24 icon the padding makes exactly the 40 by 40 minimum.
  d.padding = QMarginsF(8, 8, 8, 8);
  d.minimumSize = QSizeF(40, 40);
  d.maximumSize = QSizeF(BoxConstraints::kInfinity, BoxConstraints::kInfinity);
  d.iconSize = 24;
  // Set to zero instead of left unset: an empty field would make resolvedConfig fall back to the
  // theme's density.
  d.visualDensity = VisualDensity{0, 0};
  d.tapTargetSize = theme.tapTargetSize();
  d.pressLook = PressLook::tint;
  d.ringStandsOff = false;
  if (filled) {
    d.backgroundColor = colorByEnabled(s.primary, s.onSurface.withAlpha(0.12));
    d.foregroundColor = colorByEnabled(s.onPrimary, s.onSurface.withAlpha(0.38));
  } else {
    d.backgroundColor = allStates(Color());
    const Color disabled = s.onSurface.withAlpha(0.38), selected = s.primary, other = s.onSurfaceVariant;
    d.foregroundColor = [=](const InteractionStates& states) -> std::optional<Color> {
      // Tested before selected, so a disabled button looks disabled even when it is also selected.
      if (states.count(InteractionState::disabled)) return disabled;
      if (states.count(InteractionState::selected)) return selected;
      return other;
    };
  }
  return d;
}

namespace {

// Paints one glyph in the surface's icon colour and size.
class IconContent : public QWidget {
 public:
  IconContent(GlyphPtr glyph, std::optional<double> fill, QWidget* parent)
      : QWidget(parent), glyph_(std::move(glyph)), fill_(fill) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // The icon theme sets the size as well as the colour, so a change asks for a new layout and
    // not just a repaint.
    watch_ = Scope<IconThemeData>::watch(this, [this](const IconThemeData*, AspectMask) {
      updateGeometry();
      update();
    });
  }
  double size() const {
    const IconThemeData* icons = Scope<IconThemeData>::find(this);
    return icons && icons->size ? *icons->size : 24.0;
  }
  QSize sizeHint() const override {
    const int s = static_cast<int>(std::ceil(size()));
    return QSize(s, s);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!glyph_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const IconThemeData* icons = Scope<IconThemeData>::find(this);
    const double s = size();
    // Centres a square of the icon's size, so a stretched widget does not distort the glyph.
    drawGlyphAt(p, *glyph_, QRectF((width() - s) / 2, (height() - s) / 2, s, s),
                icons ? icons->color.toQColor() : QColor(Qt::black), fill_, icons);
  }

 private:
  GlyphPtr glyph_;
  std::optional<double> fill_;
  Subscription watch_;
};

}  // namespace

// The base is initialised first and copies the tooltip before `config` is moved into icon_.
IconButton::IconButton(IconButtonConfig config, QWidget* parent)
    : StyledButton(StyledButtonConfig{.tooltip = config.tooltip}, nullptr, parent), icon_(std::move(config)) {
  setIconConfig(icon_);
  theme_ = std::make_unique<WidgetThemeContext>(this, [this] {
    setButtonConfig(configFor(icon_));
    // Again once the change has reached the scopes beside the theme (the icon theme).
    QMetaObject::invokeMethod(this, [this] { setButtonConfig(configFor(icon_)); }, Qt::QueuedConnection);
  });
  (void)Theme::of(*theme_);  // starts watching
  buttonTheme_ = ButtonTheme::watch(this, [this] { setButtonConfig(configFor(icon_)); });
}

IconButton::~IconButton() = default;

void IconButton::setIconConfig(IconButtonConfig config) {
  icon_ = std::move(config);
  const bool selected = icon_.isSelected.value_or(false);
  // The selected icon is used only when the button is selected and one was given; otherwise the
  // normal icon stays.
  setContent(new IconContent(selected && icon_.selectedIcon ? icon_.selectedIcon : icon_.icon, icon_.iconFill, this));
  resetLook();
  setButtonConfig(configFor(icon_));
}

StyledButtonConfig IconButton::configFor(const IconButtonConfig& config) {
  StyledButtonConfig c;
  // A size or padding given directly in the config goes into the button's own layer, the one
  // plain() asks first.
  if (config.iconSize || config.padding) {
    ButtonStyle own;
    own.iconSize = config.iconSize;
    own.padding = config.padding;
    c.style = config.style ? config.style->merge(&own) : own;
  } else {
    c.style = config.style;
  }
  const ThemeData& theme = themeOfWidget(this);
  // The ambient icon theme recolours and resizes unless it holds the defaults.
  ButtonStyle fromIcons;
  if (const IconThemeData* icons = Scope<IconThemeData>::find(this)) {
    const Color standard =
        theme.brightness() == Brightness::dark ? Color::fromArgb(0xFFFFFFFF) : Color::fromArgb(0xDD000000);
    if (icons->color != standard) {
      const Color colour = icons->color;
      fromIcons.foregroundColor = [colour](const InteractionStates& states) -> std::optional<Color> {
        // Declining here lets stateful() go on to the next layer, so a disabled button keeps its
        // faded colour instead of the ambient one.
        if (states.count(InteractionState::disabled)) return std::nullopt;
        return colour;
      };
    }
    // 24 is already the default in iconButtonDefaults, so it needs no override.
    if (icons->size && *icons->size != 24) fromIcons.iconSize = icons->size;
  }
  const ButtonThemeData themed = ButtonTheme::of(this);
  c.themeStyle = themed.icon ? themed.icon->merge(&fromIcons) : fromIcons;
  c.defaultStyle = iconButtonDefaults(theme, config.filled);
  c.onPressed = config.onPressed;
  c.selected = config.isSelected.value_or(false);
  c.tooltip = config.tooltip;
  return c;
}

AccessibleNode IconButton::accessibleNode() const {
  AccessibleNode node = StyledButton::accessibleNode();
  // An icon has no words of its own: the tooltip is its name, not also its description.
  if (tooltip()) node.name = tooltip()->semanticsTooltip();
  node.description.clear();
  return node;
}

AccessibleNode LabelButton::accessibleNode() const {
  AccessibleNode node = StyledButton::accessibleNode();
  node.name = label_.label;
  return node;
}

// ---- Tonal button ----

class TonalButton::Pill : public QWidget, public AccessibleSource {
 public:
  // The theme reads the scheme and surface level above, so it is published again once placed
  // and whenever the theme above changes (the button restyles from it).
  explicit Pill(TonalButtonSize size) : size_(size), theme_(this, [this] {
    provideTheme();
    update();
  }) {
    (void)Theme::of(theme_);  // starts watching
  }
  void provideTheme() { TonalButtonTheme::provide(this, true, false, size_); }
  AccessibleNode accessibleNode() const override { return {.excluded = true}; }
  QSize sizeHint() const override {
    // The hint is that of the button inside; before one is added the size is invalid, which Qt
    // reads as no preference.
    const QWidget* button = findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    return button ? button->sizeHint() : QSize();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    WidgetThemeContext context(this);
    p.fillPath(AppShape::pill().toPath(QRectF(rect())),
               colorOf(raisedSurfaceLevelOf(this), Theme::of(context)->colorScheme()).toQColor());
  }
  void resizeEvent(QResizeEvent*) override {
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) child->setGeometry(rect());
  }

 private:
  TonalButtonSize size_;
  WidgetThemeContext theme_;
};

TonalButton::TonalButton(TonalButtonConfig config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
  pill_ = new Pill(config_.size);
  // Without a parent the press waits hidden until this widget gets one.
  press_ = new ElasticPress(pill_, ElasticPressConfig{.enabled = static_cast<bool>(config_.onPressed), .growDistance = 16},
                            parentWidget());
  press_->hide();
  // Published before the button is created, so its first configuration already finds this theme.
  pill_->provideTheme();
  button_ = new LabelButton(LabelButtonKind::filled, labelConfig(), pill_);
  // Adding a child does not resize the pill, so the button's first geometry is set by hand; later
  // ones come from the pill's resizeEvent.
  button_->setGeometry(pill_->rect());
  // Focus given to this widget goes to the button that handles the keys.
  setFocusProxy(button_);
}

LabelButtonConfig TonalButton::labelConfig() const {
  return LabelButtonConfig{.label = config_.label, .icon = config_.glyph, .onPressed = config_.onPressed, .iconFill = 1.0};
}

// The press is a child of this widget's parent, so Qt would not delete it together with this
// widget.
TonalButton::~TonalButton() { delete press_.data(); }

QSize TonalButton::sizeHint() const { return button_->sizeHint(); }

bool TonalButton::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::ParentChange:
      if (press_) {
        // The press must stay a sibling of this widget, so it moves to the new parent too;
        // setParent hides it, and syncPress below places it again.
        press_->setParent(parentWidget());
        press_->hide();
        // The button's styles come from the theme and scheme above: read them again.
        pill_->provideTheme();
        button_->setLabelConfig(labelConfig());
      }
      syncPress();
      break;
    // A sibling does not move, resize or hide along with this widget, so each of these events is
    // passed on to the press.
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
      syncPress();
      break;
    default:
      break;
  }
  return QWidget::event(event);
}

void TonalButton::syncPress() {
  if (press_) press_->followHolder(this);
}

}  // namespace orvia
