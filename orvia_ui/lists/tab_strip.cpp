/*
 * Lays out, scrolls and highlights a horizontal row of tabs that follows a TabController.
 * measure() turns labels and theme into extents, layoutStrip() decides on overflow and gives
 * position_ its scroll range, and placeTabs() then builds, moves or drops the tab widgets. A
 * scroll reported by position_ runs placeTabs() and updateFade() again. Taps and menu choices end
 * in select(), which leaves the highlight alone: it moves when the controller reports back through
 * handleAnimation(). Extents have to be measured before layout, and the scroll range applied
 * before tabs are placed.
 */
#include "orvia_ui/lists/tab_strip.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "orvia_ui/controls/button_style.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/controls/hover_mark.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/lists/tab_view.h"
#include "orvia_ui/popups/popup_anchor.h"
#include "orvia_ui/popups/popup_menu.h"
#include "orvia_ui/runtime/animation_controller.h"
#include "orvia_ui/runtime/curves.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "orvia_ui/runtime/scroll_physics.h"
#include "orvia_ui/runtime/scroll_position.h"
#include "orvia_ui/surfaces/card.h"

namespace orvia {

namespace {
constexpr auto kRevealDuration = milliseconds(300);
constexpr auto kColourDuration = milliseconds(200);

// Measuring, the label's size hint and painting all start from this style, so a tab's width
// matches the text drawn in it.
TextStyle tabTextStyle(const ThemeData& theme) { return themeTextStyle(theme, AppTextStyle::subheadline, true); }
}  // namespace

TabStripExtents TabStripExtents::of(const QStringList& labels, const QFont& font, double minWidth,
                                    double horizontalPadding, double gap) {
  const QFontMetricsF fm(font);
  return of(
      labels, [&fm](const QString& label) { return fm.horizontalAdvance(label); }, minWidth, horizontalPadding, gap);
}

// With label widths 30.2 and 80, minWidth 48, padding 32 and gap 8, the widths are 31 + 32 = 63
// and 112, the starts 0 and 71, and total() is 183.
TabStripExtents TabStripExtents::of(const QStringList& labels, const std::function<double(const QString&)>& labelWidth,
                                    double minWidth, double horizontalPadding, double gap) {
  TabStripExtents e;
  double start = 0;
  for (const QString& label : labels) {
    const double w = std::max(minWidth, std::ceil(labelWidth(label)) + horizontalPadding);
    e.starts.push_back(start);
    e.widths.push_back(w);
    // The gap after the last tab goes into no start, so total() ends at the tab itself.
    start += w + gap;
  }
  return e;
}

// One tab: a pill card whose label moves between the unselected and selected text colours.
class TabStrip::Tab : public QWidget {
 public:
  // config() reads strip_, index_ and selected_, so these are set before the card is made. The
  // colour gets its first value before the listener is attached, so building a tab starts no
  // colour animation.
  Tab(TabStrip* strip, int index, bool selected, QWidget* parent)
      : QWidget(parent), strip_(strip), index_(index), selected_(selected), theme_(this, [this] { restyle(); }) {
    colour_ = std::make_unique<AnimationController>(FrameClock::of(this), kColourDuration);
    colour_->setValue(selected ? 1 : 0);
    label_ = new Label(this);
    card_ = new Card(config(), label_, this);
    card_->setAccessibleName(strip_->config_.labels.value(index));
    colourWatch_ = colour_->listen([this] { label_->update(); });
  }
  Card* card() const { return card_; }
  // The labels changed under this tab: it shows its index's new label, selected or not at once.
  void relabel(bool selected) {
    card_->setAccessibleName(strip_->config_.labels.value(index_));
    // The tab may now stand for a different label, so its colour jumps instead of animating from
    // the old label's state.
    if (selected != selected_) {
      selected_ = selected;
      card_->setCardConfig(config());
      colour_->setValue(selected ? 1 : 0);
    }
    label_->updateGeometry();
    label_->update();
  }
  void setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    card_->setCardConfig(config());
    // theme_ is consulted at each change, not once at construction, so the duration follows the
    // current motion setting.
    colour_->setDuration(motionDuration(theme_, kColourDuration));
    selected ? colour_->forward() : colour_->reverse();
  }

 protected:
  void resizeEvent(QResizeEvent*) override { card_->setGeometry(rect()); }

 private:
  class Label : public QWidget {
   public:
    explicit Label(Tab* tab) : QWidget(nullptr), tab_(tab) {
      // Mouse events pass through the label, so the card beneath gets the press over the text as
      // well as beside it.
      setAttribute(Qt::WA_TransparentForMouseEvents);
      setFocusPolicy(Qt::NoFocus);
    }
    QSize sizeHint() const override {
      const TextStyle s = laidOutTextStyle(tab_->theme_, tabTextStyle(*Theme::of(tab_->theme_)));
      // Rounded up, so a fractional text width never asks for less room than the text needs.
      return QSize(static_cast<int>(std::ceil(QFontMetricsF(s.toFont()).horizontalAdvance(text()))),
                   static_cast<int>(std::ceil(s.lineHeight())));
    }

   protected:
    void paintEvent(QPaintEvent*) override {
      const ThemeDataPtr theme = Theme::of(tab_->theme_);
      const ColorScheme& s = theme->colorScheme();
      TextStyle style = laidOutTextStyle(tab_->theme_, tabTextStyle(*theme));
      // The value runs from 0 (unselected) to 1 (selected), so a change reversed halfway turns
      // back from the colour then shown.
      style.color = Color::lerp(s.onSurfaceVariant, s.onPrimary, tab_->colour_->value()).toQColor();
      // The extra pixel absorbs rounding of the tab's geometry; without it a label that just fits
      // could end in an ellipsis.
      const QString shown = QFontMetricsF(style.toFont()).elidedText(text(), Qt::ElideRight, width() + 1);
      QPainter p(this);
      drawTextLine(p, QPointF(0, (height() - style.lineHeight()) / 2), shown, style);
    }

   private:
    // value() gives an empty string for an index past the end. That happens in setLabels(), where
    // tabs beyond a shorter list are relabelled before placeTabs() drops them.
    QString text() const { return tab_->strip_->config_.labels.value(tab_->index_); }
    Tab* tab_;
  };

  // Builds the whole card configuration from the current state; it is applied again when the
  // selection or the theme changes.
  CardConfig config() const {
    CardConfig c;
    c.selected = selected_;
    c.highlightsSelection = true;
    c.shape = AppShape::all(1000);
    c.padding = QMarginsF(kPadding, 0, kPadding, 0);
    c.childFills = true;
    // The handler holds a guarded pointer and a copied index, not this tab, which placeTabs() may
    // delete once it scrolls out of view.
    QPointer<TabStrip> strip(strip_);
    const int index = index_;
    c.onPressed = [strip, index] {
      if (strip) strip->select(index);
    };
    return c;
  }
  void restyle() {
    card_->setCardConfig(config());
    label_->update();
  }

  TabStrip* strip_;
  int index_;
  bool selected_;
  WidgetThemeContext theme_;
  std::unique_ptr<AnimationController> colour_;
  Subscription colourWatch_;
  Label* label_ = nullptr;
  Card* card_ = nullptr;
};

// The scrolled part of the strip; its children are the tabs on screen.
class TabStrip::Viewport : public QWidget {
 public:
  explicit Viewport(QWidget* parent) : QWidget(parent) {}
};

// A theme change measures first and lays out second, since new fonts or padding alter the extents.
// The constructor only measures; the first layout comes with the first resize event.
TabStrip::TabStrip(TabStripConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), theme_(this, [this] {
        measure();
        layoutStrip();
      }) {
  setObjectName(QStringLiteral("tabStrip"));
  viewport_ = new Viewport(this);
  position_ = std::make_unique<ScrollPosition>(FrameClock::of(this), std::make_shared<ClampingScrollPhysics>());
  wheel_ = std::make_unique<WheelScrollInput>(*position_, Qt::Horizontal);
  positionWatch_ = position_->listen([this] {
    placeTabs();
    updateFade();
  });

  // The popup's builders and menu items are stored callbacks, so they check this guarded pointer
  // before touching the strip.
  QPointer<TabStrip> self(this);
  auto* anchor = new PopupAnchor(
      [self](std::function<void()> open, QWidget* host) -> QWidget* {
        // A tonal button of the section size: its group gives the pill and the elastic press.
        auto* group = new TonalButtonGroup(TonalButtonSize::section, host);
        group->addButton(new IconButton(IconButtonConfig{.onPressed = std::move(open),
                                                         .icon = Glyphs::chevronDown(),
                                                         .tooltip = self ? self->config_.moreLabel : QString()},
                                        group));
        return group;
      },
      [self](QWidget* host) -> QWidget* {
        std::vector<PopupMenuItemPtr> items;
        if (self) {
          // The controller's index is preferred to selected_, which can already point at the
          // neighbouring tab while a swipe is under way.
          const int current = self->controller_ ? self->controller_->index() : self->selected_;
          for (int i = 0; i < self->config_.labels.size(); ++i) {
            items.push_back(PopupMenuItem::make({.label = self->config_.labels[i],
                                                 .onSelected =
                                                     [self, i] {
                                                       if (self) self->select(i);
                                                     },
                                                 .checked = i == current}));
          }
        }
        auto* menu = new PopupMenu(std::move(items), self ? self->config_.menuRows : 7, host);
        menu->setObjectName(QStringLiteral("tabStripMenu"));
        return menu;
      },
      PopupPlacement::overAnchorEnd, false, this);
  anchor->setObjectName(QStringLiteral("tabStripMore"));
  more_ = anchor;
  more_->hide();
  measure();
}

TabStrip::~TabStrip() {
  // Ended first, so a reveal still queued for after the frame finds its watch dead and does not
  // touch the strip. The listeners go next, while the objects they use still exist.
  lifetime_.end();
  controllerWatch_.end();
  positionWatch_.reset();
}

void TabStrip::setController(TabController* controller) {
  // The old subscriptions end before the pointer changes, so the previous controller can no longer
  // move the highlight.
  controllerWatch_.end();
  controller_ = controller;
  follow();
}

void TabStrip::setLabels(QStringList labels) {
  if (labels == config_.labels) return;
  config_.labels = std::move(labels);
  measure();
  // A selection past the new end falls back to the first tab, or to -1 without labels: with tab 4
  // selected, a change to three labels selects 0. It is assigned directly because the loop below
  // hands each built tab its state.
  if (selected_ >= config_.labels.size()) selected_ = config_.labels.isEmpty() ? -1 : 0;
  // The tabs built stay and show the label now at their index; placing drops those beyond.
  for (auto& [index, tab] : tabs_) tab->relabel(index == selected_);
  layoutStrip();
  revealAfterFrame();
}

// Recomputes the extents only when labels, font, minimum width or padding differ from the last
// run, so theme changes that leave these alone cost little.
void TabStrip::measure() {
  const ThemeDataPtr theme = Theme::of(theme_);
  const QFont font = laidOutTextStyle(theme_, tabTextStyle(*theme)).toFont();
  const QMarginsF padding = Card::paddingOf(*theme, QMarginsF(kPadding, 0, kPadding, 0));
  const double minWidth = Card::minimumOf(*theme).minWidth;
  // U+001F joins the labels and U+001E separates the fields, so section(…, 1) below yields
  // everything but the labels: the style part alone.
  const QString key = config_.labels.join(QChar(0x1F)) + QChar(0x1E) + font.key() + QChar(0x1E) +
                      QString::number(minWidth) + QChar(0x1E) + QString::number(padding.left() + padding.right());
  if (key == extentsKey_) return;
  extentsKey_ = key;
  // Label widths are kept per text for one style, so a new set of labels measures only new texts.
  const QString styleKey = key.section(QChar(0x1E), 1);
  if (styleKey != labelWidthsKey_) {
    labelWidthsKey_ = styleKey;
    labelWidths_.clear();
  }
  const QFontMetricsF fm(font);
  // Filled from the old cache and then put in its place, so texts no longer shown drop out. Labels
  // with equal text share one entry.
  QHash<QString, double> widths;
  widths.reserve(config_.labels.size());
  for (const QString& label : config_.labels) {
    auto it = labelWidths_.constFind(label);
    widths.insert(label, it != labelWidths_.cend() ? *it : fm.horizontalAdvance(label));
  }
  labelWidths_ = std::move(widths);
  extents_ = TabStripExtents::of(
      config_.labels, [this](const QString& label) { return labelWidths_.value(label); }, minWidth,
      padding.left() + padding.right(), kGap);
}

double TabStrip::viewportWidth() const { return viewport_->width(); }

// Example with a 40 px button, tabs totalling 400 and a strip 420 wide: 2 * 16 + 400 = 432 exceeds
// 420, so the tabs overflow. The viewport becomes 420 - (8 + 40 + 16) = 356 wide, the content 16 +
// 400 = 416, and the strip can scroll by 60.
void TabStrip::layoutStrip() {
  const double button = extentOf(TonalButtonSize::section);
  const bool overflow = !extents_.widths.empty() && 2 * kEdge + extents_.total() > width();
  const bool flipped = overflow != overflowing_;
  overflowing_ = overflow;
  if (overflow) {
    viewport_->setGeometry(0, 0, std::max(0, static_cast<int>(width() - (kGap + button + kEdge))), height());
    more_->setGeometry(QRect(static_cast<int>(width() - kEdge - button), static_cast<int>((height() - button) / 2),
                                   static_cast<int>(button), static_cast<int>(button)));
    more_->show();
  } else {
    viewport_->setGeometry(rect());
    more_->hide();
  }
  // While overflowing, the end padding lies after the more button, outside the viewport, so the
  // scrolled content leaves it out.
  const double content = kEdge + extents_.total() + (overflow ? 0 : kEdge);
  position_->applyDimensions(viewportWidth(), 0, std::max(0.0, content - viewportWidth()), devicePixelRatioF());
  placeTabs();
  updateFade();
  // Showing or hiding the button changes the viewport's width and with it the centred position of
  // the selected tab.
  if (flipped) revealAfterFrame();
}

// Shifts with the scroll position; an index without a tab gives an empty rectangle.
QRectF TabStrip::tabRect(int index) const {
  if (index < 0 || index >= static_cast<int>(extents_.widths.size())) return {};
  const auto i = static_cast<std::size_t>(index);
  return QRectF(kEdge + extents_.starts[i] - position_->pixels(), 0, extents_.widths[i], height());
}

Card* TabStrip::tabCard(int index) const {
  auto it = tabs_.find(index);
  return it == tabs_.end() ? nullptr : it->second->card();
}

QWidget* TabStrip::moreButton() const { return more_; }

// Keeps a widget only for tabs lo to hi. With starts 0, 71 and 191, scrolled by 100 in a viewport
// 80 wide, the searches use 84 and 164; both land on tab 1, so only that one is built. Without
// labels hi is -1 and every tab goes.
void TabStrip::placeTabs() {
  const double px = position_->pixels();
  const double w = viewportWidth();
  // The tabs that reach into the viewport: starts are ascending, so the range is found by search.
  const auto& starts = extents_.starts;
  // The last start at or before the left edge. Ahead of the first tab the search gives -1, which
  // the next line raises to 0.
  const auto first = std::upper_bound(starts.begin(), starts.end(), px - kEdge) - starts.begin() - 1;
  int lo = std::max<int>(0, static_cast<int>(first));
  int hi = static_cast<int>(std::upper_bound(starts.begin(), starts.end(), px + w - kEdge) - starts.begin()) - 1;
  for (auto it = tabs_.begin(); it != tabs_.end();) {
    if (it->first < lo || it->first > hi) {
      // A tab may be leaving during its own press: it goes once the event has returned.
      it->second->hide();
      it->second->deleteLater();
      it = tabs_.erase(it);
    } else {
      ++it;
    }
  }
  for (int i = lo; i <= hi && i < static_cast<int>(extents_.widths.size()); ++i) {
    // operator[] inserts a null entry for a tab not built yet, which is then filled through the
    // reference.
    Tab*& tab = tabs_[i];
    if (!tab) {
      tab = new Tab(this, i, i == selected_, viewport_);
      tab->show();
    }
    const QRectF r = tabRect(i);
    tab->setGeometry(static_cast<int>(std::round(r.left())), 0, static_cast<int>(std::round(r.width())), height());
  }
}

// The highlight is set straight from the index and the scroll jumps after the next frame, so
// attaching a controller does not animate the scroll.
void TabStrip::follow() {
  if (!controller_) {
    setSelected(-1);
    return;
  }
  setSelected(controller_->index());
  if (controller_->animation()) controllerWatch_.add(controller_->animation()->listen([this] { handleAnimation(); }));
  controllerWatch_.add(controller_->listen([this] { handleAnimation(); }));
  revealAfterFrame();
}

// During an index change the destination is highlighted at once. Otherwise the animation value is
// a swipe position and is rounded: 1.4 keeps tab 1, 1.6 moves to tab 2.
void TabStrip::handleAnimation() {
  if (!controller_ || !controller_->animation()) return;
  int target = controller_->indexIsChanging() ? controller_->index()
                                              : static_cast<int>(std::lround(controller_->animation()->value()));
  target = std::clamp(target, 0, std::max(0, static_cast<int>(config_.labels.size()) - 1));
  if (target == selected_) return;
  setSelected(target);
  reveal(true);
}

// Only tabs in view have a widget to update; one built later compares its index with selected_ in
// placeTabs(). -1 matches no tab and clears the highlight.
void TabStrip::setSelected(int index) {
  if (index == selected_) return;
  if (auto it = tabs_.find(selected_); it != tabs_.end()) it->second->setSelected(false);
  selected_ = index;
  if (auto it = tabs_.find(selected_); it != tabs_.end()) it->second->setSelected(true);
}

// Centres the selected tab as far as the scroll range allows: start 71, width 112 and a viewport
// of 200 give 71 + 16 + 56 - 100 = 43. Does nothing without a selection or before the first
// layout.
void TabStrip::reveal(bool animate) {
  if (selected_ < 0 || selected_ >= static_cast<int>(extents_.widths.size()) || !position_->hasContentDimensions()) return;
  const auto i = static_cast<std::size_t>(selected_);
  const auto& m = position_->metrics();
  const double target =
      std::clamp(extents_.starts[i] + kEdge + extents_.widths[i] / 2 - viewportWidth() / 2, m.minScrollExtent, m.maxScrollExtent);
  const auto duration = motionDuration(theme_, kRevealDuration);
  if (animate && duration.count() > 0) {
    position_->animateTo(target, duration, curves::easeOutCubic());
  } else {
    position_->jumpTo(target);
  }
}

// Waiting for the frame lets pending layout settle, so the target is computed from final sizes.
// The frame is requested explicitly so that the callback need not wait for other activity.
void TabStrip::revealAfterFrame() {
  const LifeWatch alive = lifetime_.watch();
  FrameClock& clock = FrameClock::of(this);
  clock.addPostFrameCallback([this, alive] {
    if (alive) reveal(false);
  });
  clock.scheduleFrame();
}

void TabStrip::select(int index) {
  // A menu item keeps the index it was built with, which can lie past the end once the labels have
  // changed.
  if (index < 0 || index >= config_.labels.size()) return;
  if (onSelect) {
    onSelect(index);
  } else if (controller_) {
    controller_->animateTo(index);
  }
}

// With 12 px left to scroll the result is 12 / 24 = 0.5.
double TabStrip::fade() const {
  if (!position_->hasContentDimensions()) return 0;
  const auto& m = position_->metrics();
  return std::clamp(std::max(0.0, m.maxScrollExtent - m.pixels) / kFadeExtent, 0.0, 1.0);
}

void TabStrip::updateFade() {
  const double f = fade();
  if (f == appliedFade_) return;
  // Remembers the strength last applied. Callers set it to -1, which fade() cannot return, to
  // force a new mask when the width or direction changes but the strength does not.
  appliedFade_ = f;
  if (f <= 0) {
    // Passing null also deletes the effect, so the next fade creates a new one below.
    viewport_->setGraphicsEffect(nullptr);
    return;
  }
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(viewport_->graphicsEffect());
  if (!effect) {
    effect = new QGraphicsOpacityEffect(viewport_);
    viewport_->setGraphicsEffect(effect);
  }
  // At least 1, because the stops divide by it.
  const double w = std::max(1.0, viewportWidth());
  QLinearGradient mask(0, 0, w, 0);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  mask.setColorAt(rtl ? 1 : 0, Qt::black);
  // For a viewport 200 wide the mask stays opaque up to 1 - 24 / 200 = 0.88. At strength 0.5 the
  // alpha then falls to 128 at the end. Right to left mirrors this, with the opaque part starting
  // at 0.12.
  mask.setColorAt(rtl ? std::min(1.0, kFadeExtent / w) : std::max(0.0, 1 - kFadeExtent / w), Qt::black);
  mask.setColorAt(rtl ? 0 : 1, QColor(0, 0, 0, static_cast<int>(std::round(255 * (1 - f)))));
  // The effect's default opacity is 0.7, which would dim the whole strip and not just its end.
  effect->setOpacity(1);
  effect->setOpacityMask(QBrush(mask));
}

// The width at which all tabs fit with both edges, so at this size layoutStrip() shows no more
// button.
QSize TabStrip::sizeHint() const {
  return QSize(static_cast<int>(std::ceil(2 * kEdge + extents_.total())), static_cast<int>(extentOf(TonalButtonSize::section)));
}

void TabStrip::resizeEvent(QResizeEvent*) {
  appliedFade_ = -1;
  layoutStrip();
}

void TabStrip::wheelEvent(QWheelEvent* e) {
  if (e->angleDelta().x() == 0 && e->angleDelta().y() != 0 && e->pixelDelta().isNull()) {
    // A plain mouse wheel scrolls a horizontal strip too.
    position_->pointerScroll(-e->angleDelta().y() / 120.0 * 60.0);
    e->accept();
    return;
  }
  // An event the scroll input does not use is ignored, which lets Qt offer it to the parent
  // widget.
  wheel_->handle(*e) ? e->accept() : e->ignore();
}

void TabStrip::changeEvent(QEvent* e) {
  if (e->type() == QEvent::LayoutDirectionChange) {
    appliedFade_ = -1;
    updateFade();
  }
  QWidget::changeEvent(e);
}

}  // namespace orvia
