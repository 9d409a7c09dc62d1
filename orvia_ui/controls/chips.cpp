/*
 * Draws small labelled controls: a pill on a card, a coloured tag, a quiet tag and a row of
 * segments with a sliding pill. Where a control can be pressed, a card or press surface takes the
 * input, focus and accessible name, and a mouse-transparent child paints the text. Text styles are
 * looked up from the theme and text scale at each measure and paint, and the paddings added in a
 * size hint are taken off again when painting. The segmented control does not select by itself: a
 * press calls the owner's callback, and setSelectedIndex() then moves the pill and the label
 * colours.
 */
#include "orvia_ui/controls/chips.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/widgets/glyph_icon.h"

namespace orvia {

namespace {

ThemeDataPtr themeOf(const QWidget* w) {
  WidgetThemeContext context(const_cast<QWidget*>(w));
  return Theme::of(context);
}

const GlyphPtr& crossGlyph() {
  static const GlyphPtr g = std::make_shared<const Glyph>(Glyph{
      {glyph::polyline(GlyphRole::line, {{6, 6}, {18, 18}}), glyph::polyline(GlyphRole::line, {{18, 6}, {6, 18}})}});
  return g;
}

// Rounds up, because a text 41.2 wide in a widget cut to 41 would be elided at its own size hint.
int ceilInt(double v) { return static_cast<int>(std::ceil(v)); }

}  // namespace

// The bare text width in the style that TonalChip's label uses. That label adds 12 of side
// padding, so a text 40 wide needs a chip of 52.
double chipLabelWidth(const QWidget* context, const QString& label) {
  const TextStyle s = scaledTextStyle(themeTextStyle(*themeOf(context), AppTextStyle::caption1, true), textScaleOf(context));
  return QFontMetricsF(s.toFont()).horizontalAdvance(label);
}

// ---- Chip ----

class Chip::Row : public QWidget, public AccessibleSource {
 public:
  // The card carries the label as its accessible name, so this painted copy stays out of the tree
  // and is not announced twice.
  AccessibleNode accessibleNode() const override { return {.excluded = true}; }
  Row(Chip* chip, QWidget* parent) : QWidget(parent), chip_(chip) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    if (chip_->hasDelete()) {
      cross_ = new GlyphIcon(crossGlyph(), this);
      cross_->setIconSize(16.0);
      // The cross keeps its own colour whatever the card's content colour is.
      cross_->setColor(themeOf(chip_)->colorScheme().onSurfaceVariant.toQColor());
    }
  }
  TextStyle style() const {
    const ThemeDataPtr theme = themeOf(this);
    TextStyle s = themeTextStyle(*theme, AppTextStyle::subheadline, true);
    const ColorScheme& c = theme->colorScheme();
    s.color = (chip_->shownSelected() ? c.onPrimary : c.onSurface).toQColor();
    s = scaledTextStyle(std::move(s), textScaleOf(this));
    return s;
  }
  QSize sizeHint() const override {
    const TextStyle s = style();
    double w = QFontMetricsF(s.toFont()).horizontalAdvance(chip_->config_.label);
    // A gap of 6 and the cross of 16. paintEvent() holds back the same 22, so the two change
    // together.
    if (cross_) w += 6 + 16;
    return QSize(ceilInt(w), ceilInt(s.lineHeight()));
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    // The cross keeps to the right edge whatever width the row gets; a row narrower than its hint
    // shortens the text instead.
    if (cross_) cross_->setGeometry(width() - 16, (height() - 16) / 2, 16, 16);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const TextStyle s = style();
    const double room = width() - (cross_ ? 22 : 0);
    const QString text = QFontMetricsF(s.toFont()).elidedText(chip_->config_.label, Qt::ElideRight, room);
    drawTextLine(p, QPointF(0, (height() - s.lineHeight()) / 2), text, s);
  }

 private:
  Chip* chip_;
  GlyphIcon* cross_ = nullptr;
};

Chip::Chip(ChipConfig config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
  CardConfig c;
  // The delete callback wins when both are set, and it runs for a press anywhere on the card: the
  // cross is only a picture and takes no clicks of its own.
  c.onPressed = config_.onDeleted ? config_.onDeleted : config_.onPressed;
  c.padding = QMarginsF(16, 0, hasDelete() ? 12 : 16, 0);
  c.shape = AppShape::pill();
  c.selected = shownSelected();
  c.highlightsSelection = true;
  c.suspended = !config_.onDeleted && !config_.onPressed;
  c.hasError = false;
  c.entersOnArrowRight = false;
  card_ = new Card(c, nullptr, this);
  // The row's constructor already asks the chip about its config, so config_ has to be filled
  // before this point, as the initialiser list does.
  card_->setChild(new Row(this, card_));
  card_->setAccessibleName(config_.label);
  setFocusProxy(card_);
}

// Only the width follows the content; the height is fixed at kHeight.
QSize Chip::sizeHint() const { return QSize(card_->sizeHint().width(), static_cast<int>(kHeight)); }

void Chip::resizeEvent(QResizeEvent*) { card_->setGeometry(rect()); }

// ---- TonalChip ----

class TonalChip::Label : public QWidget, public AccessibleSource {
 public:
  AccessibleNode accessibleNode() const override { return {.excluded = true}; }
  Label(TonalChip* chip, QWidget* parent) : QWidget(parent), chip_(chip) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
  }
  TextStyle style() const {
    TextStyle s = themeTextStyle(*themeOf(this), AppTextStyle::caption1, true);
    s.color = chip_->config_.textColor.toQColor();
    return scaledTextStyle(std::move(s), textScaleOf(this));
  }
  QSize sizeHint() const override {
    const TextStyle s = style();
    // Padding of 6 on the left and right and 1 above and below; paintEvent() uses the same
    // numbers.
    return QSize(ceilInt(QFontMetricsF(s.toFont()).horizontalAdvance(chip_->config_.label) + 12),
                 ceilInt(s.lineHeight() + 2));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const TextStyle s = style();
    const QFont font = s.toFont();
    const QFontMetricsF m(font);
    const double cap = CapCentered::capHeightOf(s.fontSize.value_or(12));
    const double inner = height() - 2;
    // Centres the capitals rather than the whole line box. With height 20 and capitals 8 high,
    // inner is 18 and the baseline 1 + (18 + 8) / 2 = 14, so the capitals span 6 to 14 with 6 free
    // on both sides.
    const double baseline = 1 + (inner + cap) / 2;
    p.setFont(font);
    p.setPen(s.color.value_or(QColor(Qt::black)));
    p.drawText(QPointF(6, baseline), m.elidedText(chip_->config_.label, Qt::ElideRight, width() - 12));
  }

 private:
  TonalChip* chip_;
};

TonalChip::TonalChip(TonalChipConfig config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
  // The callback decides the form once, at construction. With one, a press surface holds the label
  // and draws the fill; without one, the label sits directly on the chip. The other methods tell
  // the forms apart by testing surface_.
  if (config_.onPressed) {
    PressSurfaceConfig c;
    c.color = config_.color;
    c.shape = AppShape::all(8);
    c.look = PressLook::ink;
    c.ringStandsOff = false;
    c.inkColor = config_.textColor;
    c.onPressed = config_.onPressed;
    c.tracksHover = false;
    c.showsHover = true;
    c.childFills = true;
    c.clipsChild = false;
    surface_ = new PressSurface(c, nullptr, this);
    label_ = new Label(this, surface_);
    surface_->setChild(label_);
    surface_->setAccessibleName(config_.label);
    setFocusProxy(surface_);
  } else {
    label_ = new Label(this, this);
  }
}

QSize TonalChip::sizeHint() const { return label_->sizeHint(); }

void TonalChip::paintEvent(QPaintEvent*) {
  // The press surface has the same colour and corner shape, so the chip paints its own background
  // only in the plain form.
  if (surface_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(AppShape::all(8).toPath(QRectF(rect())), config_.color.toQColor());
}

void TonalChip::resizeEvent(QResizeEvent*) {
  if (surface_) {
    surface_->setGeometry(rect());
  } else {
    label_->setGeometry(rect());
  }
}

// ---- MetaChip ----

AccessibleNode TonalChip::accessibleNode() const {
  // The surface already has the label as its name, so the chip reports a mere group around it. In
  // the plain form nothing else speaks the label, since the painted text is excluded, and the chip
  // reports it itself.
  if (surface_) return {.role = QAccessible::Grouping};
  return {.role = QAccessible::StaticText, .name = config_.label};
}

MetaChip::MetaChip(QString label, QWidget* parent) : QWidget(parent), label_(std::move(label)) {}

TextStyle MetaChip::style() const {
  const ThemeDataPtr theme = themeOf(this);
  TextStyle s = themeTextStyle(*theme, AppTextStyle::caption2, true);
  s.color = theme->colorScheme().onSurfaceVariant.toQColor();
  return scaledTextStyle(std::move(s), textScaleOf(this));
}

QSize MetaChip::sizeHint() const {
  const TextStyle s = style();
  // Padding of 4 at each side and 2 above and below. paintEvent() starts the text at 4 and elides
  // it to the width less 8.
  return QSize(ceilInt(QFontMetricsF(s.toFont()).horizontalAdvance(label_) + 8), ceilInt(s.lineHeight() + 4));
}

void MetaChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ThemeDataPtr theme = themeOf(this);
  p.fillPath(AppShape::all(8).toPath(QRectF(rect())),
             colorOf(raisedSurfaceLevelOf(this), theme->colorScheme()).toQColor());
  const TextStyle s = style();
  const QString text = QFontMetricsF(s.toFont()).elidedText(label_, Qt::ElideRight, width() - 8);
  drawTextLine(p, QPointF(4, (height() - s.lineHeight()) / 2), text, s);
}

// ---- SegmentedControl ----

namespace {
const Curve& slideCurve() {
  // Eases out: quick at first, slow at the end. Painting and setSelectedIndex() must use the same
  // curve, or a pill caught in mid-slide would jump when it gets a new target.
  static const Curve c = Curve::cubic(0.215, 0.61, 0.355, 1.0);
  return c;
}
}  // namespace

// The text of one segment. It keeps its own selection value from 0 to 1, apart from the pill's
// slide, so the old label fades back while the new one fades in.
class SegmentedControlBase::CellLabel : public QWidget, public AccessibleSource {
 public:
  AccessibleNode accessibleNode() const override { return {.excluded = true}; }
  CellLabel(SegmentedControlBase* control, int index, QWidget* parent)
      : QWidget(parent), control_(control), index_(index) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // Starts at the value that fits the current selection, so nothing fades when the control is
    // built. selected() reads control_ and index_, which are set by now.
    selection_ = std::make_unique<AnimationController>(
        FrameClock::of(parent), AnimationController::Options{.duration = kStyleChange, .value = selected() ? 1.0 : 0.0});
    watch_ = selection_->listen([this] { update(); });
  }
  ~CellLabel() override { watch_.reset(); }
  // The look moves to the new selection over 200 ms: colour and weight between the plain and
  // the selected label.
  void follow() { selection_->animateTo(selected() ? 1.0 : 0.0, AnimationSwitch::apply(kStyleChange)); }
  double selection() const { return selection_->value(); }
  TextStyle style() const {
    const ThemeDataPtr theme = themeOf(this);
    const double s = selection_->value();
    TextStyle t = themeTextStyle(*theme, AppTextStyle::subheadline, false);
    const TextStyle selectedStyle = themeTextStyle(*theme, AppTextStyle::subheadline, true);
    const int plainWeight = t.fontWeight.value_or(400), selectedWeight = selectedStyle.fontWeight.value_or(600);
    // Weights move in whole hundreds. From 400 to 600, a value of 0.2 gives 440 and rounds to 400,
    // while 0.3 gives 460 and rounds to 500.
    t.fontWeight = int(std::round((plainWeight + (selectedWeight - plainWeight) * s) / 100.0)) * 100;
    t.color = Color::lerp(theme->colorScheme().onSurfaceVariant, theme->colorScheme().onPrimary, s).toQColor();
    return scaledTextStyle(std::move(t), textScaleOf(this));
  }
  // The selected look's width, so the cell does not change size while the weight moves.
  QSize sizeHint() const override {
    const ThemeDataPtr theme = themeOf(this);
    const TextStyle s = scaledTextStyle(themeTextStyle(*theme, AppTextStyle::subheadline, true), textScaleOf(this));
    return QSize(ceilInt(QFontMetricsF(s.toFont()).horizontalAdvance(control_->labels_[static_cast<std::size_t>(index_)])),
                 ceilInt(s.lineHeight()));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const TextStyle s = style();
    const QFontMetricsF m(s.toFont());
    const QString text = m.elidedText(control_->labels_[static_cast<std::size_t>(index_)], Qt::ElideRight, width());
    // The text is centred by its width after eliding, in the weight of this very frame.
    drawTextLine(p, QPointF((width() - m.horizontalAdvance(text)) / 2, (height() - s.lineHeight()) / 2), text, s);
  }

 private:
  static constexpr Duration kStyleChange = milliseconds(200);
  bool selected() const { return control_->selected_ == index_; }
  SegmentedControlBase* control_;
  int index_;
  std::unique_ptr<AnimationController> selection_;
  Subscription watch_;
};

SegmentedControlBase::SegmentedControlBase(std::vector<QString> labels, int selected, std::function<void(int)> onChanged,
                                           QWidget* parent)
    : QWidget(parent), labels_(std::move(labels)), selected_(selected), onChanged_(std::move(onChanged)) {
  slide_ = std::make_unique<AnimationController>(FrameClock::of(this),
                                                 AnimationController::Options{.duration = kSlide, .value = 1.0});
  slideWatch_ = slide_->listen([this] { update(); });
  fromAlignment_ = toAlignment_ = alignmentOf(selected_);
  for (int i = 0; i < static_cast<int>(labels_.size()); ++i) {
    auto* cell = new PressSurface(cellConfig(i), nullptr, this);
    cell->setChild(new CellLabel(this, i, cell));
    cell->setAccessibleName(labels_[static_cast<std::size_t>(i)]);
    cells_.push_back(cell);
  }
}

SegmentedControlBase::~SegmentedControlBase() {
  slideWatch_.reset();
  slide_.reset();
}

double SegmentedControlBase::alignmentOf(int index) const {
  const int n = static_cast<int>(labels_.size());
  // Maps the segments evenly onto −1 to 1: of three, they stand at −1, 0 and 1. No selection gets
  // 0, which stays unseen because pillRect() is then empty, and a lone segment gets 0 because n −
  // 1 would divide by zero.
  if (index < 0) return 0;
  if (n == 1) return 0;
  return 2.0 * index / (n - 1) - 1.0;
}

PressSurfaceConfig SegmentedControlBase::cellConfig(int index) const {
  const bool selected = index == selected_;
  PressSurfaceConfig c;
  c.color = Color();
  c.shape = AppShape::pill();
  c.look = selected ? PressLook::none : PressLook::ink;
  c.ringStandsOff = selected;
  c.selected = selected;
  c.tracksHover = false;
  c.showsHover = true;
  c.childFills = true;
  c.clipsChild = false;
  // The selected segment stays enabled (and focusable) with an action that does nothing.
  if (selected) {
    c.onPressed = [] {};
  } else {
    // Only reports the index. The pill and labels stay put until the owner answers with
    // setSelectedIndex().
    c.onPressed = [this, index] {
      if (onChanged_) onChanged_(index);
    };
  }
  return c;
}

void SegmentedControlBase::setSelectedIndex(int selected) {
  if (selected == selected_) return;
  const double t = slideCurve().transform(slide_->value());
  // Takes the pill's place before the ends are overwritten. With three segments, a slide from −1
  // to 1 at eased 0.75 stands at 0.5; choosing the middle one then slides from 0.5 to 0.
  const double now = fromAlignment_ + (toAlignment_ - fromAlignment_) * t;
  selected_ = selected;
  fromAlignment_ = now;
  toAlignment_ = alignmentOf(selected_);
  // With nothing selected there is no pill to slide, but the cells and labels below still have to
  // leave their selected look.
  if (selected_ >= 0) slide_->forward(0.0);
  for (int i = 0; i < count(); ++i) {
    // cellConfig() compares against selected_, so the configs are rebuilt after it changes. Old
    // and new segment swap their press look and action here.
    cells_[static_cast<std::size_t>(i)]->setConfig(cellConfig(i));
    if (auto* label = dynamic_cast<CellLabel*>(cells_[static_cast<std::size_t>(i)]->child())) label->follow();
  }
  update();
}

TextStyle SegmentedControlBase::labelStyle(int index) const {
  auto* label = dynamic_cast<CellLabel*>(cell(index)->child());
  return label ? label->style() : TextStyle{};
}

QRectF SegmentedControlBase::pillRect() const {
  const int n = count();
  if (selected_ < 0 || n == 0) return QRectF();
  const QRectF inner = QRectF(rect()).adjusted(4, 4, -4, -4);
  const double w = inner.width() / n;
  const double t = slideCurve().transform(slide_->value());
  double a = fromAlignment_ + (toAlignment_ - fromAlignment_) * t;
  if (layoutDirection() == Qt::RightToLeft) a = -a;
  // Turns −1 to 1 into a left edge. At width 308 with three segments, inner is 300 and a pill 100:
  // alignment 0 gives 4 + 200 × 1 / 2 = 104, the left edge of the middle cell, and 0.5 gives 154,
  // or 54 after the right-to-left flip.
  const double left = inner.left() + (inner.width() - w) * (a + 1) / 2;
  return QRectF(left, inner.top(), w, inner.height());
}

QSize SegmentedControlBase::sizeHint() const {
  int widest = 0;
  // Segments share one width, so the widest label sets it. Labels of up to 60 make cells of 84,
  // and three of them hint 8 + 84 × 3 = 260; the 8 is the inset of 4 at both ends.
  for (PressSurface* cell : cells_) widest = std::max(widest, cell->child()->sizeHint().width() + 24);
  return QSize(8 + widest * count(), 44);
}

void SegmentedControlBase::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ThemeDataPtr theme = themeOf(this);
  p.fillPath(AppShape::pill().toPath(QRectF(rect())), colorOf(raisedSurfaceLevelOf(this), theme->colorScheme()).toQColor());
  const QRectF pill = pillRect();
  // The cells are child widgets and draw after this, so their labels lie on top of the pill.
  if (!pill.isEmpty()) p.fillPath(AppShape::pill().toPath(pill), theme->colorScheme().primary.toQColor());
}

void SegmentedControlBase::resizeEvent(QResizeEvent*) { layoutCells(); }

void SegmentedControlBase::changeEvent(QEvent* event) {
  // A direction change brings no resize, so the cells are mirrored here. The pill needs no such
  // step, as pillRect() reads the direction at each call.
  if (event->type() == QEvent::LayoutDirectionChange) layoutCells();
  QWidget::changeEvent(event);
}

void SegmentedControlBase::layoutCells() {
  const int n = count();
  // Without segments the division below would be by zero.
  if (n == 0) return;
  const QRectF inner = QRectF(rect()).adjusted(4, 4, -4, -4);
  const double w = inner.width() / n;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  for (int i = 0; i < n; ++i) {
    // Right to left, index 0 takes the last slot: of three, 0, 1, 2 go to slots 2, 1, 0. This
    // matches the flipped sign in pillRect(), so the pill rests under its cell.
    const int slot = rtl ? n - 1 - i : i;
    cells_[static_cast<std::size_t>(i)]->setGeometry(
        QRectF(inner.left() + slot * w, inner.top(), w, inner.height()).toRect());
  }
}

}  // namespace orvia
