#pragma once
// Shows or hides one piece of chrome (the navigation sidebar, the bottom navigation) with one
// motion: it slides in from an offset, fades in and opens its space along one axis; hiding runs
// the motion back and then takes the piece out. While hidden or hiding it takes no pointer
// events and no focus.

#include <QPointer>
#include <QWidget>

#include <memory>

#include "orvia_ui/runtime/animation_controller.h"
#include "lifetime/lifetime.h"

class QGraphicsOpacityEffect;

namespace orvia {

enum class VisibilityMotion { sidebar, bottomNavigation };

class AnimatedVisibility : public QWidget {
 public:
  static constexpr Duration kDuration = milliseconds(300);

  AnimatedVisibility(QWidget* child, bool visible, VisibilityMotion motion, QWidget* parent = nullptr);
  ~AnimatedVisibility() override;

  void setShown(bool visible);
  bool shown() const { return visible_; }
  // Swaps the piece; while hiding, the one on screen stays until it is gone.
  void setChild(QWidget* child);
  // The piece in the tree now (none once hidden).
  QWidget* presentedChild() const { return included_ ? child_.data() : nullptr; }
  // The curved motion value: 1 shown, 0 hidden.
  double value() const;
  AnimationController& controller() { return *controller_; }

  QSize sizeHint() const override;
  // The owner's show() and hide(); the box also stays out of the tree while it holds nothing.
  void setVisible(bool visible) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void apply();
  void presentBox();
  QPointer<QWidget> child_;
  QPointer<QWidget> pendingChild_;
  bool visible_;
  bool included_;
  bool ownerShown_ = true;   // what the owner asked through show() and hide()
  bool selfHidden_ = false;  // hidden here for holding nothing
  VisibilityMotion motion_;
  std::unique_ptr<AnimationController> controller_;
  QGraphicsOpacityEffect* opacity_ = nullptr;
  Subscription tick_;
  Subscription status_;
};

}  // namespace orvia
