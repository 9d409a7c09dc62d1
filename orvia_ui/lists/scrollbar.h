#pragma once
// The kit scrollbar: a thin pill thumb over a scroll position that thickens and darkens while
// hovered or dragged, fades out after an idle time, pages on track taps, and on touch
// platforms scrubs finer as the finger moves sideways away from the bar. `FloatingScrollbar`
// adds a hint pill beside the thumb while it is dragged, with a caller's label for the scroll
// fraction and the scrub rate. Both are overlays placed over the scroll view; they tick on the
// frame clock only while something moves. `ScrollBehaviorBar` is the bar that the
// application-wide scroll behaviour gives a kit scroll view that has no own bar. UI thread only.

#include <QAbstractScrollArea>
#include <QColor>
#include <QMarginsF>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "orvia_ui/lists/scroll_mixins.h"
#include "orvia_ui/runtime/accessible_node.h"
#include "orvia_ui/runtime/animation_controller.h"
#include "lifetime/lifetime.h"
#include "orvia_ui/runtime/scroll_behavior.h"
#include "orvia_ui/runtime/scroll_position.h"
#include "orvia_ui/runtime/target_platform.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

struct ScrollbarThumb {
  double top = 0;
  double length = 0;
  double track = 0;
  double center() const { return top + length / 2; }
};

inline constexpr double kScrollbarMinThumb = 48;

// The thumb along a track of `height` with `insets` (top and bottom) at the position's metrics.
ScrollbarThumb scrollbarThumb(const ScrollMetrics& metrics, double height, QMarginsF insets, bool upwards = false);
// Sideways distance from the press point → scrub rate: 1 on desktop; 1, 0.5, 0.25, 0.125 on
// touch platforms at 48 px steps.
double scrollbarScrubRate(double sideways, TargetPlatform platform);
// The distance from the top of the page to a floating bar's lower edge, as far as it lies
// below the top padding.
inline double floatingBarClearance(double floatingBarInset, double mediaTopPadding) {
  return std::max(0.0, floatingBarInset - mediaTopPadding);
}

// How far down floating bars cover the page, published to a subtree by the scaffold.
struct FloatingBarScope {
  static void provide(QWidget* host, double inset);
  // The nearest inset, or none outside any scope.
  static std::optional<double> of(const QWidget* widget);
};

// A snap sheet that drives a scroll position tells the bars over that position whether it stands
// at its top stop; below it their thumb stays hidden.
struct ScrollbarSheetLink {
  const void* sheet = nullptr;  // identity of the sheet
  std::function<bool()> isOpen;
  std::function<Subscription(std::function<void()>)> listenOpen;

  // Sets (or with none clears) the link of `position`; bars over it look again.
  static void set(const ScrollPosition* position, std::optional<ScrollbarSheetLink> link);
  static const ScrollbarSheetLink* of(const ScrollPosition* position);
};

class Scrollbar : public QWidget, public AccessibleSource {
 public:
  Scrollbar(ScrollPosition& position, QWidget* parent = nullptr);
  ~Scrollbar() override;
  // A decoration of the view it stands over: the view itself tells where it is scrolled.
  AccessibleNode accessibleNode() const override { return {.excluded = true}; }

  void setAlwaysShowThumb(bool on);
  // While held, a move of the position is no scroll: the view's layout kept the same content in
  // view (rows came in above it). The thumb follows it only where it shows already.
  class ContentCorrection {
   public:
    explicit ContentCorrection(Scrollbar* bar) : bar_(bar) {
      if (bar_) ++bar_->corrections_;
    }
    ~ContentCorrection() {
      if (bar_) --bar_->corrections_;
    }
    ContentCorrection(const ContentCorrection&) = delete;
    ContentCorrection& operator=(const ContentCorrection&) = delete;

   private:
    QPointer<Scrollbar> bar_;
  };
  // The position's scrub flag is set while the thumb is dragged (the position must be this one).
  void setScrubbable(ScrubbableScrollPosition* position) { scrubbable_ = position; }
  void setTrackPadding(QMarginsF padding) { trackPadding_ = padding; update(); }
  // The top safe-area padding the floating bar clearance is measured below.
  void setMediaTopPadding(double padding) { mediaTopPadding_ = padding; update(); }
  void setPlatform(TargetPlatform platform) { platform_ = platform; }
  void setDark(bool dark) { dark_ = dark; update(); }
  void setOnSurface(QColor colour) { onSurface_ = colour; update(); }
  // Told 1 when a thumb drag starts, each new rate, and nothing when it ends.
  std::function<void(std::optional<double>)> onScrub;
  // This bar is its scroll view's own: the application-wide behaviour adds no second bar over
  // the same position (views with other positions still get theirs).
  void setOwnBar(bool on);
  bool ownBar() const { return ownBar_; }
  static bool hasOwnBar(const ScrollPosition* position);

  ScrollbarThumb thumb() const;
  double thickness() const;
  QColor thumbColour() const;
  double presence() const { return visible_->value(); }
  // 0 while hidden inside a snap sheet below its top stop, else 1 (fading over 250 ms).
  double sheetPresence() const { return sheetPresence_->value(); }
  bool dragging() const { return dragOrigin_.has_value(); }
  double scrubRate() const { return rate_; }

  // Pointer input (mouse events forward here; tests call them directly).
  bool pressAt(QPointF p);
  void dragTo(QPointF p);
  void release();
  void hoverAt(std::optional<QPointF> p);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QMarginsF insets() const;
  void syncEmphasis();
  void showThumb();
  void watchSheet();
  bool sheetHides() const;
  void syncSheet();

  ScrollPosition& position_;
  ScrubbableScrollPosition* scrubbable_ = nullptr;
  TargetPlatform platform_ = hostTargetPlatform();
  QMarginsF trackPadding_;
  double mediaTopPadding_ = 0;
  bool alwaysShow_ = false;
  int corrections_ = 0;
  bool dark_ = false;
  QColor onSurface_ = QColor(0x1b, 0x1b, 0x1f);
  std::unique_ptr<AnimationController> emphasis_;
  std::unique_ptr<AnimationController> visible_;
  std::unique_ptr<Ticker> idle_;
  std::unique_ptr<AnimationController> sheetPresence_;
  const void* sheet_ = nullptr;
  Subscription sheetOpen_;
  Subscription sheetLinks_;
  bool sheetHidden_ = false;
  Lifetime lifetime_;
  bool hovering_ = false;
  std::optional<QPointF> dragOrigin_;
  QPointF last_, adjusted_;
  double dragStartPixels_ = 0;
  double dragStartThumb_ = 0;
  double rate_ = 1;
  bool ownBar_ = false;
};

// The bar that the application-wide scroll behaviour (the nearest `Scope<ScrollBehavior>`
// above the view; the root's `base` outside any) puts over a vertical kit scroll view: along
// its trailing edge, with the behaviour's padding as track padding, coloured and told its
// platform by the theme. None where the behaviour wants none (touch platforms under `base`,
// `hiddenBar`), and none while the view's position has an own bar.
class ScrollBehaviorBar {
 public:
  // `scrubbable` is `position` when it carries the scrub flag (the bar sets it while dragged).
  ScrollBehaviorBar(QWidget* view, ScrollPosition& position, ScrubbableScrollPosition* scrubbable = nullptr);
  ~ScrollBehaviorBar();
  ScrollBehaviorBar(const ScrollBehaviorBar&) = delete;
  ScrollBehaviorBar& operator=(const ScrollBehaviorBar&) = delete;
  // The bar now over the view, or none.
  Scrollbar* bar() const { return bar_; }
  static constexpr int kStripWidth = 16;

 private:
  class Geometry;
  void sync();
  void ownBarsChanged();
  QWidget* view_;
  ScrollPosition& position_;
  ScrubbableScrollPosition* scrubbable_;
  Scrollbar* bar_ = nullptr;  // a child of the view
  std::unique_ptr<Geometry> geometry_;
  std::unique_ptr<WidgetThemeContext> theme_;
  Subscription behavior_;
  Subscription ownBars_;
};

// The kit's bar over a Qt scroll area in place of Qt's own (turned off): a scroll position
// follows the area's vertical value and range, and the kit's thumb moves the area.
class ScrollAreaBar {
 public:
  explicit ScrollAreaBar(QAbstractScrollArea* area);
  ~ScrollAreaBar();
  ScrollPosition& position() { return *position_; }
  // The kit's bar while the scroll behaviour shows one.
  Scrollbar* bar() const;

 private:
  void pull();
  QAbstractScrollArea* area_;
  std::unique_ptr<ScrubbableScrollPosition> position_;
  std::unique_ptr<ScrollBehaviorBar> bar_;
  Subscription following_;
  std::vector<QMetaObject::Connection> connections_;
  bool pulling_ = false;
};

class FloatingScrollbar : public QWidget {
 public:
  FloatingScrollbar(ScrollPosition& position, QWidget* parent = nullptr);
  ~FloatingScrollbar() override;

  Scrollbar& scrollbar() { return *bar_; }
  // The label of the pill for a scroll fraction (0..1); nothing shows no pill.
  std::function<std::optional<QString>(double)> labelBuilder;
  void setColours(QColor pill, QColor onSurface, QColor onSurfaceVariant, QColor shadow);
  void setPlatform(TargetPlatform platform);
  void setBottomInset(double inset) { bottomInset_ = inset; }

  bool pillMounted() const { return pillMounted_; }
  double pillOpacity() const { return pillOpacity_->value(); }
  std::optional<double> rate() const { return rate_; }
  // The pill's centre (y) and label while mounted.
  std::optional<std::pair<double, QString>> pill() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void handleScrub(std::optional<double> rate);
  QSizeF pillSize(const QString& label) const;

  ScrollPosition& position_;
  Scrollbar* bar_;
  TargetPlatform platform_ = hostTargetPlatform();
  std::unique_ptr<AnimationController> pillOpacity_;
  std::unique_ptr<Ticker> hideDelay_;
  Lifetime lifetime_;
  bool pillVisible_ = false;
  bool pillMounted_ = false;
  std::optional<double> rate_;
  double bottomInset_ = 0;
  QColor pillColour_ = Qt::white, onSurface_ = Qt::black, onSurfaceVariant_ = Qt::darkGray,
         shadow_ = QColor(0, 0, 0, 31);
};

}  // namespace orvia
