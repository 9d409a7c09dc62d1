#pragma once
// The route of every anchored popup: it covers its navigator, places the popup box against the
// anchor (popup_placement.h), grows a plate (glass when glass is on) out of the anchor while it
// opens, folds back into a picture of the anchor as a droplet while it closes (or, without a
// picture, shrinks and fades toward the anchor), and dismisses on a press outside (modal: the
// press stops there; non-modal: the press goes on to the page below). Its content finds the
// route through `PopupScope` to hand picked actions back and to report a submenu unfold.
#include <QImage>
#include <QMarginsF>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "orvia_ui/navigation/route.h"
#include "orvia_ui/popups/popup_placement.h"
#include "orvia_ui/theme/color.h"

class QGraphicsOpacityEffect;

namespace orvia {

class AnchoredPopupRoute;

// What the popup's content reads from its route (null outside a popup).
struct PopupScope {
  AnchoredPopupRoute* route = nullptr;
  bool operator==(const PopupScope&) const = default;
  static AnchoredPopupRoute* of(const QWidget* widget);
};

// The captured picture of a popup's anchor: empty until its opener captures it after the
// popup's first frame; listeners hear when it arrives or is released.
class PopupSourceImage {
 public:
  const QImage& image() const { return image_; }
  bool available() const { return !image_.isNull(); }
  void set(QImage image) {
    image_ = std::move(image);
    listeners_.notify();
  }
  Subscription listen(std::function<void()> listener) { return listeners_.listen(std::move(listener)); }

 private:
  QImage image_;
  ChangeNotifier listeners_;
};

// The press that opened the popup, carried on into its content: the opener calls these with
// global positions, the content fills them in (each may be empty).
struct CarriedPress {
  std::function<void(QPointF)> slide;
  std::function<void(QPointF)> release;
  std::function<void()> cancel;
};

struct PopupRouteOptions {
  std::optional<QRectF> avoid;
  bool bareSource = false;
  bool elevated = false;
  bool modal = true;
  Color sourceColor = Color::fromArgb(0);
  // With a picture of the anchor the popup folds back into it (and picked actions wait for that).
  std::shared_ptr<PopupSourceImage> sourceImage;
};

// Places the popup holding `content` again at once (its size hint changed).
void relayoutPopupOf(QWidget* content);

class AnchoredPopupRoute : public Route {
 public:
  using AnchorGetter = std::function<std::optional<QRectF>()>;
  static constexpr Duration kOpenDuration = milliseconds(450);
  static constexpr Duration kCloseDuration = milliseconds(200);
  static constexpr Duration kFoldBackDuration = milliseconds(500);
  static const SpringDescription& unfoldSpring();  // 420 ms, bounce 0.15

  AnchoredPopupRoute(AnchorGetter anchor, QString label, Builder builder, PopupPlacement placement,
                     PopupRouteOptions options = {});
  ~AnchoredPopupRoute() override;

  bool opaque() const override { return false; }
  bool supportsDragBack() const override { return false; }
  bool defersPush() const override { return false; }

  const QString& barrierLabel() const { return label_; }
  PopupPlacement placement() const { return placement_; }
  const PopupRouteOptions& options() const { return options_; }
  PopupPin& pin() { return pin_; }
  std::optional<QRectF> readAnchor() const { return anchor_ ? anchor_() : std::nullopt; }

  // The morph draws the popup's plate (opening, until the content unfolds a submenu).
  bool platter() const { return platter_; }
  bool unfolded() const { return unfolded_; }
  void reportUnfold();
  Subscription listenPlatter(std::function<void()> listener) { return platterListeners_.listen(std::move(listener)); }

  // The content registers where its top card is (in a given widget's coordinates), so that a
  // fold back starts from an unfolded submenu rather than the whole box.
  using TopCardQuery = std::function<std::optional<QRectF>(const QWidget* box)>;
  void setTopCardIn(TopCardQuery query) { topCardIn_ = std::move(query); }
  const TopCardQuery& topCardIn() const { return topCardIn_; }
  CarriedPress& carriedPress() { return carried_; }
  // How far the content may paint past a box of the given size on every side (a swelling
  // menu); the content fills the box grown by that much and keeps its own box inside.
  using OverhangQuery = std::function<int(QSize box)>;
  void setOverhangOf(OverhangQuery query) { overhangOf_ = std::move(query); }
  const OverhangQuery& overhangOf() const { return overhangOf_; }
  // The overhang the content has now (0 before layout).
  int overhang() const;
  // Where the content paints past its box right now (its own coordinates; empty when it does
  // not): a non-modal popup takes presses there too while it lasts.
  void setContentReach(QRect reach);
  QRect contentReach() const { return reach_; }
  bool foldsIntoAnchor() const { return options_.sourceImage != nullptr; }

  // Called while the route is destroyed, after its close has finished and it left the navigator.
  Subscription listenCompleted(std::function<void()> listener) { return completedListeners_.listen(std::move(listener)); }

  // Runs a picked item's action now, or after the fold back when the popup folds into its anchor.
  void runPicked(std::function<void()> action);
  // Pops the route when it is on top; nothing otherwise.
  void dismiss();
  // The laid-out popup rectangle in the navigator's coordinates (empty before layout).
  QRectF popupRect() const;
  QRectF anchorRect() const;
  // Safe-area and keyboard insets of the covered area.
  void setInsets(QMarginsF insets);

 protected:
  RouteBox* createBox(QWidget* host) override;
  RouteFuture<bool> startPush() override;
  void startPop() override;
  void refresh() override;

 private:
  void updatePlatter();
  AnchorGetter anchor_;
  QString label_;
  PopupPlacement placement_;
  PopupRouteOptions options_;
  PopupPin pin_;
  bool platter_ = true;
  bool unfolded_ = false;
  ChangeNotifier platterListeners_;
  TopCardQuery topCardIn_;
  OverhangQuery overhangOf_;
  QRect reach_;
  CarriedPress carried_;
  ChangeNotifier completedListeners_;
  std::vector<std::function<void()>> afterDismiss_;
  Lifetime watching_;
};

}  // namespace orvia
