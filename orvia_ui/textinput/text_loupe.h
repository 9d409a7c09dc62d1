#pragma once
// The touch magnifier: while the caret is dragged on a touch platform, a pill-shaped lens floats
// 75 above the caret and shows the text under the finger enlarged by 1.25. It grows in on a
// spring, follows the finger on a stiffer one, keeps clear of the screen edges and shrinks away
// over 276 ms when the drag ends. Desktop platforms never get one.

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

#include "orvia_ui/runtime/accessible_node.h"
#include "orvia_ui/runtime/animation_controller.h"
#include "orvia_ui/runtime/physics.h"
#include "orvia_ui/textinput/text_selection_menu.h"

namespace orvia {

// Where the caret is and where the finger is, in global coordinates.
struct TextLoupeInfo {
  QRectF caret;
  QPointF gesture;
  bool operator==(const TextLoupeInfo&) const = default;
};

class TextLoupe : public QWidget, public AccessibleSource {
 public:
  static constexpr Duration kShrink = milliseconds(276);
  static constexpr double kMagnification = 1.25;
  static constexpr SpringDescription kGrowSpring{1, 70, 10};
  static constexpr SpringDescription kFollowSpring{1, 506, 37.8};

  // Floats over `source`'s window and magnifies what that window shows.
  explicit TextLoupe(QWidget* source);
  ~TextLoupe() override;

  // A drag started or moved: grows in when not shown, then follows the finger.
  void setInfo(const TextLoupeInfo& info);
  // The drag ended: shrinks away, then hides.
  void dismiss();

  bool shown() const { return shown_; }
  const TextLoupeInfo& info() const { return info_; }
  double growth() const { return grow_->value(); }
  double lensX() const { return x_->value(); }
  // The lens in global coordinates for the current values.
  TextLoupeGeometry geometryNow() const;

  // A magnified view is what sighted users get; the field itself speaks.
  AccessibleNode accessibleNode() const override { return {.excluded = true}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  // A window that shows up late gets its patch taken then.
  void showEvent(QShowEvent* event) override;

 private:
  void growIn();
  void follow();
  void refresh();
  double screenLeft() const;
  double screenWidth() const;

  QPointer<QWidget> source_;
  std::unique_ptr<AnimationController> grow_;
  std::unique_ptr<AnimationController> x_;
  Subscription growWatch_;
  Subscription xWatch_;
  Subscription statusWatch_;
  std::optional<double> targetX_;
  TextLoupeInfo info_;
  bool shown_ = false;
  bool capturing_ = false;
  QPixmap view_;  // the magnified patch, taken on each change
};

}  // namespace orvia
