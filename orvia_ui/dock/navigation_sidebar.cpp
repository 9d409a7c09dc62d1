/*
 * Draws a navigation column that widens from a narrow glyph rail to a 220-wide pane with labels.
 * `NavigationSidebar` holds the state and copies it into a `SidebarPane::Config`; the pane's
 * `setConfig` matches its rows by key, and `place` lays everything out from `sidebarPaneGeometry`.
 * Two animations drive the width: `expansion_` widens the sidebar itself, while
 * `overlayExpansion_` widens a second pane inside a `SidebarOverlay` over the window, which
 * `toggle` opens when no expansion handler is set. Every tick of either sends a fresh config down
 * the same path. The overlay's pane keeps its own config, so changes of destinations, selection or
 * text scale are pushed to both panes.
 */
#include "orvia_ui/dock/navigation_sidebar.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <algorithm>
#include <cmath>

#include "orvia_ui/controls/tooltip.h"
#include "orvia_ui/focus/focus_coordinator.h"
#include "orvia_ui/focus/focus_traversal.h"
#include "orvia_ui/focus/roving_focus.h"
#include "orvia_ui/icons/glyph_painter.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/press/press_region.h"
#include "orvia_ui/surfaces/card_surface.h"
#include "orvia_ui/runtime/curves.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "orvia_ui/runtime/typography.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/theme/ui_localizations.h"

namespace orvia {

namespace {
double lerpValue(double a, double b, double t) { return a + (b - a) * t; }
const Curve& standardEasing() {
  static const Curve curve = Curve::cubic(0.2, 0.0, 0.0, 1.0);
  return curve;
}
const Curve& fastCurve() {
  static const Curve curve = Curve::cubic(0.215, 0.61, 0.355, 1.0);
  return curve;
}
const Curve& slowCurve() {
  static const Curve curve = Curve::cubic(0.645, 0.045, 0.355, 1.0);
  return curve;
}
// Both the painted label and the width measured in `rowTooltip` use this style; if they differed,
// the tooltip would no longer match what is elided.
TextStyle sidebarLabelStyle(double textScale) {
  TextStyle style = appTextStyle(AppTextStyle::subheadline, TextStyle{}, TextStyle{});
  style.fontSize = *style.fontSize * textScale;
  return style;
}
ColorScheme schemeOf(const QWidget* w) { return Theme::of(WidgetThemeContext(const_cast<QWidget*>(w)))->colorScheme(); }
}  // namespace

// Only `paneWidth` depends on `t`; the other values stay fixed during the motion, so glyphs and
// labels do not shift. For a rail of 48: inset min(4, 12) = 4, row width 212, lead gap (48 - 8 -
// 24) / 2 = 8, label limit 220 - 8 - 8 - 48 = 156. For a rail of 80 the inset is capped at 12,
// which gives 196, 16 and 132.
SidebarPaneGeometry sidebarPaneGeometry(double railWidth, double t) {
  SidebarPaneGeometry g;
  g.collapsedWidth = std::max(railWidth, 48.0);
  const double w = g.collapsedWidth;
  g.inset = std::min((w - 40) / 2, 12.0);
  g.paneWidth = lerpValue(w, 220, t);
  g.rowWidth = 220 - 2 * g.inset;
  g.leadGap = (w - 2 * g.inset - 24) / 2;
  // Must equal the label width that `SidebarRowContent` paints: the two 24s are the glyph and the
  // 12 + 12 of gaps around the label. With a rail of 48 both come to 156.
  g.labelLimit = 220 - 2 * g.inset - g.leadGap - 24 - 24;
  return g;
}

// Adds only the growth of the text to 40, so the padding stays the same: at scale 1 the row is 40
// high, at 1.5 it gains half the font size.
double sidebarRowHeight(double textScale) {
  const double size = metricsOf(AppTextStyle::subheadline).size;
  return 40 + (size * textScale - size);
}

// The label stays invisible until 0.4 of the expansion, when there is some room for it, then fades
// in linearly: 0.7 gives 0.5.
double sidebarLabelOpacity(double t) { return std::clamp((t - 0.4) / 0.6, 0.0, 1.0); }

// The two edges of the 16-high bar travel on different timings, so it stretches towards its target
// and then contracts. The leading edge arrives at `v` = 0.6, the trailing one sets off only after
// 0.35. With an extent of 44, going from row 0 to row 1 moves the top from 14 to 58; at 0.35 the
// top is still 14 while the lower edge is well on its way.
SidebarIndicatorSpan sidebarIndicatorAt(int from, int to, double v, double extent) {
  auto topOf = [extent](int i) { return i * extent + (extent - 16) / 2; };
  const double fast = fastCurve().transform(std::min(v / 0.6, 1.0));
  const double slow = slowCurve().transform(std::max((v - 0.35) / 0.65, 0.0));
  const double a = topOf(from), b = topOf(to);
  double top, bottom;
  // The leading edge is the bottom when moving down and the top when moving up, so the fast curve
  // swaps sides.
  if (a <= b) {
    top = lerpValue(a, b, slow);
    bottom = lerpValue(a, b, fast);
  } else {
    top = lerpValue(a, b, fast);
    bottom = lerpValue(a, b, slow);
  }
  return SidebarIndicatorSpan{top, bottom - top + 16};
}

namespace {

// Row content: laid out at the full row width and clipped to the room the pane has, so that
// collapsing hides the label by clipping instead of re-laying it out.
class SidebarRowContent : public QWidget {
 public:
  SidebarRowContent(SidebarDestination destination, QWidget* parent) : QWidget(parent), destination_(destination) {
    // Presses must fall through to the `SidebarButton` around this content, which does the press
    // handling.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void setDestination(const SidebarDestination& destination) {
    destination_ = destination;
    update();
  }
  void set(bool selected, double rowWidth, double leadGap, double labelOpacity, double textScale) {
    selected_ = selected;
    rowWidth_ = rowWidth;
    leadGap_ = leadGap;
    labelOpacity_ = labelOpacity;
    textScale_ = textScale;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = schemeOf(this);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Mirrors a span of width `w` that starts `x` from the leading edge, so the same offsets serve
    // both layout directions.
    auto startX = [&](double x, double w) { return rtl ? width() - x - w : x; };
    const double glyphTop = (height() - 24) / 2.0;
    if (destination_.glyph) {
      p.save();
      p.translate(startX(leadGap_, 24), glyphTop);
      paintGlyph(p, QSizeF(24, 24), *destination_.glyph, selected_ ? 1.0 : 0.0, scheme.onSurfaceVariant.toQColor());
      p.restore();
    }
    if (labelOpacity_ <= 0) return;
    const double labelLeft = leadGap_ + 24 + 12;
    // Measured from the full `rowWidth_`, not `width()`, so the elision does not change while the
    // pane is moving.
    const double labelWidth = std::max(0.0, rowWidth_ - labelLeft - 12);
    const QFont font = sidebarLabelStyle(textScale_).toFont();
    p.setFont(font);
    p.setOpacity(labelOpacity_);
    p.setPen(scheme.onSurface.toQColor());
    const QFontMetricsF metrics(font);
    const QRectF box(startX(labelLeft, labelWidth), 0, labelWidth, height());
    p.drawText(box, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft),
               metrics.elidedText(destination_.label, Qt::ElideRight, labelWidth));
  }

 private:
  SidebarDestination destination_;
  bool selected_ = false;
  double rowWidth_ = 212, leadGap_ = 8, labelOpacity_ = 0, textScale_ = 1;
};

// Centres its glyph in a box at the leading edge and passes the expansion on to the glyph, which
// is thus redrawn for each step of the motion.
class SidebarToggleContent : public QWidget {
 public:
  explicit SidebarToggleContent(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
  void set(double t, double boxWidth) {
    t_ = t;
    boxWidth_ = boxWidth;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const double x = rtl ? width() - boxWidth_ : 0;
    p.translate(x + (boxWidth_ - 24) / 2, (height() - 24) / 2.0);
    paintGlyph(p, QSizeF(24, 24), *Glyphs::sidebar(t_), 0.0, schemeOf(this).onSurfaceVariant.toQColor());
  }

 private:
  double t_ = 0, boxWidth_ = 40;
};

// A toggle or destination row: a button for assistive technology (selected when it is the
// selected row), the kit's focus ring while the keyboard moved focus onto it (drawn inside its
// edge, so it stays apart from the selected row's fill), and the kit's tooltip.
class SidebarButton : public PressRegion {
 public:
  SidebarButton(PressRegionConfig config, QWidget* child, bool isToggle, QWidget* parent)
      : PressRegion(std::move(config), child, parent), isToggle_(isToggle) {}
  ~SidebarButton() override { delete tooltip_; }

  void setSelected(bool selected) {
    // `place` calls this on every layout, also during animation; without the check assistive
    // technology would get a state change event each time.
    if (selected_ == selected) return;
    selected_ = selected;
    if (QAccessible::isActive()) {
      QAccessible::State changed;
      changed.selected = true;
      QAccessibleStateChangeEvent event(this, changed);
      QAccessible::updateAccessibility(&event);
    }
  }
  bool selected() const { return selected_; }
  // The kit's tooltip with `text` (none when empty). A destination's label is read from the
  // row already, so only the toggle's tooltip is in the accessibility tree.
  void setTooltipText(const QString& text) {
    // Keeps the existing tooltip when the text is the same. `place` runs on each animation tick,
    // and replacing the tooltip there would destroy one that is in use.
    if (text == tooltipText_) return;
    tooltipText_ = text;
    delete tooltip_;
    tooltip_ = text.isEmpty() ? nullptr : new Tooltip(this, text, true, !isToggle_);
  }
  const QString& tooltipText() const { return tooltipText_; }
  Tooltip* tooltip() const { return tooltip_; }

  AccessibleNode accessibleNode() const override {
    AccessibleNode node = PressRegion::accessibleNode();
    // The toggle gets no accessible name in `build`, so its tooltip text serves as the name; rows
    // are named in `reconcileRows`.
    node.name = isToggle_ ? tooltipText_ : accessibleName();
    node.focusable = true;
    node.selected = selected_;
    return node;
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    PressRegion::paintEvent(event);
    if (!ringShown()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintShapeSide(p, AppShape::all(10), QRectF(rect()), focusRingSide(schemeOf(this), false));
  }

 private:
  bool isToggle_;
  bool selected_ = false;
  QString tooltipText_;
  Tooltip* tooltip_ = nullptr;
};

}  // namespace

// The accent bar beside the selected row. The widget covers the whole rows host and draws the bar
// at a computed place, so sliding between rows needs only a repaint, not a geometry change.
class SidebarPane::Indicator : public QWidget {
 public:
  explicit Indicator(int index, QWidget* parent)
      : QWidget(parent), index_(index), from_(index),
        controller_(std::make_unique<AnimationController>(FrameClock::of(parent), milliseconds(320))) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Starts at the end of the motion, so the bar stands on its first row without sliding in.
    controller_->setValue(1.0);
    watch_ = controller_->listen([this]() { update(); });
  }
  void set(int index, double inset, double extent) {
    inset_ = inset;
    extent_ = extent;
    // Restarts the slide only for a new index; a plain relayout passes the same one and must not
    // disturb a motion under way.
    if (index != index_) {
      from_ = index_;
      index_ = index;
      controller_->forward(0.0);
    }
    update();
  }
  // Hides `QWidget::rect`: this is the bar alone, in the coordinates of the rows host because the
  // widget fills it.
  QRectF rect() const {
    const SidebarIndicatorSpan span = sidebarIndicatorAt(from_, index_, controller_->value(), extent_);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    return QRectF(rtl ? width() - inset_ - 3 : inset_, span.top, 3, span.height);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    p.setPen(Qt::NoPen);
    p.setBrush(schemeOf(this).primary.toQColor());
    p.drawRoundedRect(r, 1.5, 1.5);
  }

 private:
  int index_, from_;
  double inset_ = 4, extent_ = 44;
  std::unique_ptr<AnimationController> controller_;
  Subscription watch_;
};

SidebarPane::SidebarPane(Config config, QWidget* parent) : QWidget(parent), config_(std::move(config)) { build(); }

void SidebarPane::setConfig(Config config) {
  // The sizes are compared first because this form of `std::equal` reads as many elements from the
  // second range as the first one has. Selection, expansion and callbacks are left out: they need
  // no new rows, so an animation tick only runs `place`.
  const bool same = config.destinations.size() == config_.destinations.size() &&
                    std::equal(config.destinations.begin(), config.destinations.end(), config_.destinations.begin(),
                               [](const SidebarDestination& a, const SidebarDestination& b) {
                                 return a.key() == b.key() && a.label == b.label && a.glyph == b.glyph;
                               });
  config_ = std::move(config);
  if (!same) reconcileRows();
  place();
}

namespace {
// Reads the scheme when it is called, so the colours follow the current theme. The first match
// wins: pressed over focused over hovered. It holds a bare pointer to the pane, which the buttons
// using it sit inside.
OverlayResolver sidebarOverlay(const QWidget* pane) {
  return [pane](const InteractionStates& s) -> std::optional<Color> {
    const ColorScheme scheme = schemeOf(pane);
    if (s.count(InteractionState::pressed)) return scheme.onSurface.withAlpha(0.06);
    if (s.count(InteractionState::focused)) return scheme.onSurface.withAlpha(0.1);
    if (s.count(InteractionState::hovered)) return scheme.onSurface.withAlpha(0.04);
    return std::nullopt;
  };
}
}  // namespace

void SidebarPane::build() {
  PressRegionConfig toggleConfig;
  // Looks up `config_.onToggle` at press time, so a callback replaced through `setConfig` takes
  // effect without touching the button.
  toggleConfig.onPressed = [this]() {
    if (config_.onToggle) config_.onToggle();
  };
  toggleConfig.shape = AppShape::all(10);
  toggleConfig.overlay = sidebarOverlay(this);
  toggle_ = new SidebarButton(toggleConfig, new SidebarToggleContent(nullptr), true, this);
  rowsHost_ = new QWidget(this);
  indicator_ = new Indicator(config_.selectedIndex, rowsHost_);
  // The rows are one Tab stop; the arrows, Home and End move between them.
  focusGroup_ = new RovingFocusGroup(this);
  // Needs the rows host, the indicator and the focus group in place already: it parents new rows
  // to the first, raises the second and hands the rows to the third.
  reconcileRows();
  place();
}

// Reuses the row whose focus id equals the destination's key, so a destination that moves or
// changes its label keeps its widget and with it the keyboard focus. What is left in `old` at the
// end has no destination any more.
void SidebarPane::reconcileRows() {
  std::vector<QWidget*> kept;
  std::vector<QWidget*> old = rows_;
  for (const SidebarDestination& destination : config_.destinations) {
    const QString key = destination.key();
    auto it = std::find_if(old.begin(), old.end(), [&key](QWidget* row) { return focusIdOf(row) == key; });
    SidebarButton* row = nullptr;
    if (it != old.end()) {
      row = static_cast<SidebarButton*>(*it);
      // A matched row leaves the pool, so two destinations with the same key never share one
      // widget; the second takes another match or a new row.
      old.erase(it);
      static_cast<SidebarRowContent*>(row->child())->setDestination(destination);
    } else {
      PressRegionConfig rowConfig;
      rowConfig.shape = AppShape::all(10);
      rowConfig.overlay = sidebarOverlay(this);
      row = new SidebarButton(rowConfig, new SidebarRowContent(destination, nullptr), false, rowsHost_);
      // A row reports the place it has now, whatever it had when it was made.
      PressRegionConfig c = row->config();
      // Set after construction because the callback needs the `row` pointer itself.
      c.onPressed = [this, row]() {
        const auto at = std::find(rows_.begin(), rows_.end(), row);
        if (at != rows_.end() && config_.onSelected) config_.onSelected(static_cast<int>(at - rows_.begin()));
      };
      row->setConfig(c);
      setFocusId(row, key);
      row->show();
    }
    row->setAccessibleName(destination.label);
    kept.push_back(row);
  }
  // The keyboard on a row that goes stays in the column.
  for (QWidget* gone : old) {
    // Deletion is deferred because a row's own press can lead here: its callback reports the
    // selection, and the receiver may answer with `setDestinations` while that row's handler is
    // still running.
    gone->hide();
    gone->deleteLater();
  }
  rows_ = std::move(kept);
  focusGroup_->setItems(rows_);
  indicator_->raise();
}

Tooltip* SidebarPane::tooltipOf(const QWidget* button) {
  const auto* b = dynamic_cast<const SidebarButton*>(button);
  return b ? b->tooltip() : nullptr;
}

bool SidebarPane::rowRingShown(int index) const {
  return static_cast<SidebarButton*>(row(index))->ringShown();
}

QWidget* SidebarPane::rowOf(const QString& key) const {
  for (QWidget* row : rows_) {
    if (focusIdOf(row) == key) return row;
  }
  return nullptr;
}

// A fully expanded pane needs a tooltip only for a label that is cut off; with a rail of 48, one
// wider than 156. While collapsed or still moving, each row offers its label.
QString SidebarPane::rowTooltip(int index) const {
  const QString& label = config_.destinations.at(static_cast<std::size_t>(index)).label;
  if (config_.expanded && config_.expansion == 1.0) {
    const QFontMetricsF metrics(sidebarLabelStyle(config_.textScale).toFont());
    if (metrics.horizontalAdvance(label) <= geometryNow().labelLimit) return QString();
  }
  return label;
}

QRectF SidebarPane::indicatorRect() const {
  // Tests `isHidden`, not `isVisible`, so the rectangle is also available while the pane's window
  // is not shown.
  if (!indicator_ || indicator_->isHidden()) return QRectF();
  return indicator_->rect();
}

void SidebarPane::resizeEvent(QResizeEvent*) { place(); }

// Applies `config_` and the current size to all children. It runs after each `setConfig` and each
// resize, so it must be cheap to repeat and must not restart anything that has not changed.
void SidebarPane::place() {
  const SidebarPaneGeometry g = geometryNow();
  const double h = rowHeight();
  const double t = config_.expansion;
  const double buttonWidth = std::max(0.0, g.paneWidth - 2 * g.inset);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const ColorScheme scheme = schemeOf(this);
  // Toggle: a box of w − 2d at the start edge.
  const double toggleWidth = g.collapsedWidth - 2 * g.inset;
  // The toggle keeps its collapsed width at any expansion. Its centred glyph starts (w - 2d - 24)
  // / 2 into the box, which is exactly the rows' `leadGap`, so all glyphs share one column.
  toggle_->setGeometry(QRectF(rtl ? width() - g.inset - toggleWidth : g.inset, 4 + 2, toggleWidth, h).toRect());
  static_cast<SidebarToggleContent*>(static_cast<PressRegion*>(toggle_)->child())->set(t, toggleWidth);
  if (const UiLocalizations* texts = WidgetThemeContext(this).uiLocalizations()) {
    static_cast<SidebarButton*>(toggle_)->setTooltipText(config_.expanded ? texts->showLess() : texts->showMore());
  }
  // With a row height of 40 the rows host starts at 56. Inside it row i starts at i * 44 + 2, so
  // its centre is i * 44 + 22, the same centre `sidebarIndicatorAt` gives for an extent of 44.
  const double rowsTop = 4 + h + 4 + 8;
  rowsHost_->setGeometry(QRectF(0, rowsTop, width(), std::max(0.0, height() - rowsTop - 4)).toRect());
  for (int i = 0; i < rowCount(); ++i) {
    auto* row = static_cast<SidebarButton*>(rows_[static_cast<std::size_t>(i)]);
    const bool selected = i == config_.selectedIndex;
    row->setSelected(selected);
    row->setGeometry(QRectF(rtl ? width() - g.inset - buttonWidth : g.inset, i * (h + 4) + 2, buttonWidth, h).toRect());
    // Starts from the row's present config so that its press callback, shape and overlay survive
    // the change of fill.
    PressRegionConfig c = row->config();
    c.color = selected ? std::optional<Color>(scheme.onSurface.withAlpha(0.08)) : std::nullopt;
    row->setConfig(c);
    static_cast<SidebarRowContent*>(row->child())->set(selected, g.rowWidth, g.leadGap, sidebarLabelOpacity(t), config_.textScale);
    row->setTooltipText(rowTooltip(i));
  }
  focusGroup_->setCurrent(config_.selectedIndex);
  indicator_->setGeometry(rowsHost_->rect());
  // A selection outside the rows, such as -1, shows no bar.
  indicator_->setVisible(config_.selectedIndex >= 0 && config_.selectedIndex < rowCount());
  indicator_->set(config_.selectedIndex, g.inset, h + 4);
  indicator_->raise();
}

// The overlay over the whole window: an outside tap or Escape closes it. Tab stays inside it.
class SidebarOverlay : public FocusRoot {
 public:
  SidebarOverlay(NavigationSidebar* owner, QWidget* window) : FocusRoot(window), owner_(owner) {
    setGeometry(window->rect());
    setFocusPolicy(Qt::StrongFocus);
  }
  // `toggle` sets both `anchor` and `pane` before the first `place`; painting and presses use
  // `pane` without a check.
  SidebarPane* pane = nullptr;
  // The sidebar's rectangle in window coordinates, taken when the overlay opens.
  QRectF anchor;
  void place(double paneWidth) {
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The pane grows away from the edge the sidebar stands on: in a right-to-left layout with the
    // anchor's right at 1000, a width of 220 puts the left at 780.
    const double left = rtl ? anchor.right() - paneWidth : anchor.left();
    pane->setGeometry(QRectF(left, anchor.top(), paneWidth, anchor.height()).toRect());
    update();
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    // The position is checked because a press on an empty part of the pane can propagate up to the
    // overlay.
    if (!pane->geometry().contains(event->position().toPoint()) && owner_) owner_->closeOverlay();
  }
  bool event(QEvent* event) override {
    // Escape closes the pane before any window shortcut (the back action) sees it.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
      // Accepting the override makes Qt deliver Escape as an ordinary key press, and
      // `keyPressEvent` then does the closing.
      event->accept();
      return true;
    }
    return FocusRoot::event(event);
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && owner_) owner_->closeOverlay();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = schemeOf(this);
    const QRectF r = pane->geometry();
    // Eight nested rectangles of 3% each add up towards the pane: about 22% right beside it (1 -
    // 0.97^8), 3% at the outermost pixel. The spread is 8 to the sides but only 4 above and below.
    for (int i = 8; i >= 1; --i) {  // elevation 8 in the shadow colour
      QColor c = scheme.shadow.toQColor();
      c.setAlphaF(0.03f);
      p.fillRect(r.adjusted(-i, -i / 2.0, i, i), c);
    }
    p.fillRect(r, chromeSurface(scheme).toQColor());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    p.setPen(QPen(scheme.outlineVariant.toQColor(), 0));
    const double x = rtl ? r.left() : r.right();
    p.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
  }

 private:
  QPointer<NavigationSidebar> owner_;
};

namespace {
SidebarOverlay* overlayOf(const QPointer<QWidget>& w) { return static_cast<SidebarOverlay*>(w.data()); }
}  // namespace

NavigationSidebar::NavigationSidebar(std::vector<SidebarDestination> destinations, int selectedIndex, bool expanded,
                                     QWidget* parent)
    : QWidget(parent), destinations_(std::move(destinations)), selectedIndex_(selectedIndex), expanded_(expanded) {
  FrameClock& clock = FrameClock::of(parent ? parent : this);
  expansion_ = std::make_unique<AnimationController>(clock, kExpandDuration);
  // Set before anyone listens, since the listener runs `rebuildPane`, which needs `pane_`.
  expansion_->setValue(expanded ? 1.0 : 0.0);  // the first build starts at its target
  overlayExpansion_ = std::make_unique<AnimationController>(clock, kExpandDuration);
  subscriptions_.add(expansion_->listen([this]() { rebuildPane(); }));
  // Eases the progress, passes it to the overlay's pane and resizes that pane to match; the
  // sidebar itself keeps its width.
  subscriptions_.add(overlayExpansion_->listen([this]() {
    if (!overlay_) return;
    SidebarPane::Config c = overlayOf(overlay_)->pane->config();
    c.expansion = overlayProgress();
    overlayOf(overlay_)->pane->setConfig(c);
    overlayOf(overlay_)->place(sidebarPaneGeometry(railWidth_, c.expansion).paneWidth);
  }));
  subscriptions_.add(overlayExpansion_->listenStatus([this](AnimationStatus s) {
    if (s == AnimationStatus::dismissed) hideIfDismissed();
  }));
  SidebarPane::Config config;
  pane_ = new SidebarPane(config, this);
  rebuildPane();
}

NavigationSidebar::~NavigationSidebar() {
  // Ends the callbacks before the members they use go away. The overlay is a child of the window,
  // not of the sidebar, so it has to be deleted here; the guarded pointer is null if the window
  // has already destroyed it.
  subscriptions_.end();
  if (overlay_) delete overlay_.data();
}

// The curve is applied on reading because this controller is run with plain `forward` and
// `reverse`; `expansion_` gets the same curve through `animateTo` instead.
double NavigationSidebar::overlayProgress() const { return standardEasing().transform(overlayExpansion_->value()); }
SidebarPane* NavigationSidebar::overlayPane() const { return overlay_ ? overlayOf(overlay_)->pane : nullptr; }

double NavigationSidebar::paneWidth() const { return sidebarPaneGeometry(railWidth_, expansion()).paneWidth; }

QSize NavigationSidebar::sizeHint() const { return QSize(static_cast<int>(std::ceil(paneWidth())), 400); }

void NavigationSidebar::resizeEvent(QResizeEvent*) { pane_->setGeometry(0, 0, width(), height()); }

void NavigationSidebar::rebuildPane() {
  SidebarPane::Config c;
  c.destinations = destinations_;
  c.selectedIndex = selectedIndex_;
  c.expanded = expanded_;
  c.expansion = expansion();
  c.railWidth = railWidth_;
  c.textScale = textScale_;
  c.onSelected = [this](int i) {
    if (onSelected_) onSelected_(i);
  };
  c.onToggle = [this]() { toggle(); };
  pane_->setConfig(std::move(c));
  const int w = static_cast<int>(std::ceil(paneWidth()));
  // The fixed width changes with every tick, so a surrounding layout makes room as the sidebar
  // grows. `setConfig` above placed the rows against the old width; the resize that follows places
  // them again, which right-to-left offsets depend on.
  setFixedWidth(w);
  pane_->setGeometry(0, 0, w, height());
}

void NavigationSidebar::setDestinations(std::vector<SidebarDestination> destinations) {
  destinations_ = std::move(destinations);
  rebuildPane();
  if (overlay_) {
    SidebarPane::Config c = overlayOf(overlay_)->pane->config();
    c.destinations = destinations_;
    overlayOf(overlay_)->pane->setConfig(c);
  }
}

void NavigationSidebar::setSelectedIndex(int index) {
  selectedIndex_ = index;
  rebuildPane();
  if (overlay_) {
    SidebarPane::Config c = overlayOf(overlay_)->pane->config();
    c.selectedIndex = index;
    overlayOf(overlay_)->pane->setConfig(c);
  }
}

// `expanded_` flips at once while the width follows, so the toggle's tooltip changes at the start
// of the motion. The final `rebuildPane` carries the flag to the pane without waiting for a tick.
void NavigationSidebar::setExpanded(bool expanded, bool animate) {
  if (expanded == expanded_) return;
  expanded_ = expanded;
  if (animate) {
    expansion_->animateTo(expanded ? 1.0 : 0.0, kExpandDuration, standardEasing());
  } else {
    expansion_->setValue(expanded ? 1.0 : 0.0);
  }
  rebuildPane();
}

void NavigationSidebar::setOnExpandedChanged(std::function<void()> onExpandedChanged) {
  onExpandedChanged_ = std::move(onExpandedChanged);
  if (onExpandedChanged_ && overlay_) {
    // The owner took over the expansion: the overlay goes without a closing motion.
    overlayExpansion_->setValue(0.0);
    QPointer<NavigationSidebar> self = this;
    FrameClock& clock = FrameClock::of(this);
    // Removal waits until the frame is done. The guarded pointer covers a sidebar destroyed before
    // then, and `scheduleFrame` makes sure a frame comes even if nothing else is moving.
    clock.addPostFrameCallback([self]() {
      if (self) self->hideIfDismissed();
    });
    clock.scheduleFrame();
  }
}

void NavigationSidebar::setRailWidth(double width) {
  railWidth_ = width;
  rebuildPane();
}

void NavigationSidebar::setTextScale(double scale) {
  if (scale == textScale_) return;
  textScale_ = scale;
  rebuildPane();
  if (overlay_) {
    SidebarPane::Config c = overlayOf(overlay_)->pane->config();
    c.textScale = scale;
    overlayOf(overlay_)->pane->setConfig(c);
  }
}

// With a handler set this only reports the request, and the owner is expected to answer through
// `setExpanded`. Otherwise it opens or closes the overlay.
void NavigationSidebar::toggle() {
  if (onExpandedChanged_) {
    onExpandedChanged_();
    return;
  }
  const AnimationStatus s = overlayExpansion_->status();
  if (s == AnimationStatus::forward || s == AnimationStatus::completed) {
    closeOverlay();
    return;
  }
  // An overlay that is still closing is reused: the code skips to `forward`, which turns the
  // motion round.
  if (!overlay_) {
    QWidget* top = window();
    overlay_ = new SidebarOverlay(this, top);
    // As a child of the window the overlay would inherit the window's direction, not the
    // sidebar's.
    overlay_->setLayoutDirection(layoutDirection());
    overlayOf(overlay_)->anchor = QRectF(mapTo(top, QPointF(0, 0)), QSizeF(size()));
    SidebarPane::Config c;
    c.destinations = destinations_;
    c.selectedIndex = selectedIndex_;
    c.expanded = true;
    c.expansion = overlayProgress();
    c.railWidth = railWidth_;
    c.textScale = textScale_;
    // Reports first, then starts closing. The overlay is removed with `deleteLater`, so the row
    // whose press runs this callback outlives it.
    c.onSelected = [this](int i) {
      if (onSelected_) onSelected_(i);
      closeOverlay();
    };
    c.onToggle = [this]() { closeOverlay(); };
    overlayOf(overlay_)->pane = new SidebarPane(c, overlay_);
    overlayOf(overlay_)->place(sidebarPaneGeometry(railWidth_, c.expansion).paneWidth);
    overlay_->show();
    overlay_->raise();
    // The pane takes the focus at once, on its selected row.
    if (!overlayOf(overlay_)->pane->focusGroup()->focusStop(Qt::OtherFocusReason)) overlay_->setFocus(Qt::OtherFocusReason);
  }
  overlayExpansion_->forward();
}

void NavigationSidebar::closeOverlay() {
  if (!overlay_) return;
  overlayExpansion_->reverse();
  // Covers a close while the value is still 0, for instance Escape before the first tick, when
  // there may be no status change to trigger the removal. If the listener has already removed the
  // overlay, the call does nothing.
  if (overlayExpansion_->isDismissed()) hideIfDismissed();
}

void NavigationSidebar::hideIfDismissed() {
  if (overlay_ && overlayExpansion_->isDismissed()) {
    // Focus that was in the pane goes back to the toggle it came from.
    QWidget* focused = QApplication::focusWidget();
    // Focus has to move before the overlay is hidden, because Qt takes it away from a hidden
    // widget and picks the next one itself.
    if (focused && (focused == overlay_ || overlay_->isAncestorOf(focused)) && pane_->toggleButton()->isVisible()) {
      pane_->toggleButton()->setFocus(Qt::OtherFocusReason);
    }
    overlay_->hide();
    overlay_->deleteLater();
    // The guarded pointer clears itself only once the deferred deletion happens; clearing it now
    // lets `toggle` build a new overlay straight away.
    overlay_ = nullptr;
  }
}

}  // namespace orvia
