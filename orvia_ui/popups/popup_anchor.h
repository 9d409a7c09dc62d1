#pragma once
// Openers of anchored popups. `PopupAnchor` turns a control into the opener of a popup that
// opens on the press (pointer down, or the control's own activation through `open`), anchored
// to the control; after the popup's first frame the control is pictured and hidden, so that the
// popup grows out of the picture and folds back into it. `ContextMenuRegion` opens a menu of items where the user asked for it: a
// secondary click (at the release), a long press of a finger or pen (where it went down, keeping
// clear of the region), or the context-menu key or Shift+F10 while focus is inside (under the
// region's bottom-left corner, keeping clear of the region).
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "orvia_ui/popups/popup_menu.h"
#include "orvia_ui/press/frame_delay.h"
#include "orvia_ui/popups/popup_route.h"

namespace orvia {

// The label of the barrier that closes a popup (the kit's "Close").
QString popupCloseLabel(const QWidget* widget);

// A press on the control opens the popup at once (inside a scrollable 100 ms later, so that a
// scroll can still take the pointer; a release before that opens at once, a move beyond the slop
// first opens nothing). The press then carries on into the popup: a drag onto an item and a
// release there choose it.
class PopupAnchor : public QWidget {
 public:
  static constexpr Duration kScrollableDelay = milliseconds(100);
  using ControlBuilder = std::function<QWidget*(std::function<void()> open, QWidget* parent)>;
  using ContentBuilder = std::function<QWidget*(QWidget* parent)>;
  PopupAnchor(ControlBuilder builder, ContentBuilder popupBuilder, PopupPlacement placement, bool bareSource = false,
              QWidget* parent = nullptr);
  ~PopupAnchor() override;

  QWidget* control() const { return control_; }
  AnchoredPopupRoute* route() const { return route_; }
  // Whether a press may open the popup now (none open, the control enabled).
  bool canOpen() const;
  void open();
  // The control's rectangle in its navigator's coordinates, none while it is not laid out.
  std::optional<QRectF> sourceRect() const;
  // While its popup shows the control's picture, the control itself is not painted.
  bool controlHidden() const { return hidden_; }
  // Whether a press on the control is being followed.
  bool followsPress() const { return press_.has_value(); }
  QSize sizeHint() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void watch(QWidget* widget);
  Color sourceColor() const;
  void setControlHidden(bool hidden);
  void capture(AnchoredPopupRoute* route, const std::shared_ptr<PopupSourceImage>& picture);
  bool insideScrollable() const;
  void acceptPress();
  void resetPress();
  void cancelPress();
  struct Press {
    QPointF downAt;  // global
    double slop = 1;
    bool pressed = false;  // accepted: the popup was opened by it
    bool moved = false;
    QPointer<QWidget> target;
  };
  std::optional<Press> press_;
  std::unique_ptr<FrameDelay> pressDelay_;
  ContentBuilder popupBuilder_;
  PopupPlacement placement_;
  bool bareSource_;
  QWidget* control_ = nullptr;
  AnchoredPopupRoute* route_ = nullptr;
  bool hidden_ = false;
  Lifetime routeWatch_;
};

class ContextMenuRegion : public QWidget {
 public:
  ContextMenuRegion(std::vector<PopupMenuItemPtr> items, QWidget* child, QWidget* parent = nullptr);
  ~ContextMenuRegion() override;
  void setItems(std::vector<PopupMenuItemPtr> items);
  bool enabled() const { return !items_.empty(); }
  AnchoredPopupRoute* route() const { return route_; }
  // Opens the menu at a global position, keeping clear of the region when asked.
  void openAt(QPointF globalPosition, bool avoidRegion);
  QSize sizeHint() const override;
  // As tall as the child for a width, so that a wrapped list gets the height its rows need.
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void childEvent(QChildEvent* event) override;

 private:
  void watch(QWidget* widget);
  void closeMenu();
  // A press of a finger or a pen: held 500 ms in place, it opens the menu where it went down.
  bool longPressEvent(QObject* watched, QEvent* event);
  void startLongPress(QWidget* target, QPointF global);
  void fireLongPress();
  std::vector<PopupMenuItemPtr> items_;
  std::unique_ptr<FrameDelay> longPress_;
  QPointer<QWidget> longPressTarget_;
  QPointF longPressAt_;
  bool longPressFired_ = false;
  QWidget* child_;
  AnchoredPopupRoute* route_ = nullptr;
  // The navigator the menu went onto: the route is only compared with its routes, never read,
  // as the navigator may have let it go before it tells this region.
  QPointer<Navigator> menuNavigator_;
  Lifetime watching_;
  Subscription sorting_;  // a sort beginning around the region closes its menu
};

}  // namespace orvia
