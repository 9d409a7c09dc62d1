#pragma once
// The parts a sheet scaffold stands on: the tool bar over a sheet's page (drag handle or spacer,
// the bar, a spacer) and the lift that keeps the scaffold's bottom bar in sight while the sheet
// is dragged out below its lowest stop.
#include <QWidget>

#include "lifetime/lifetime.h"

namespace orvia {

class SheetModel;

// Holds one child and shifts it up by the enclosing sheet's overhang (none outside a sheet).
class SheetOverhangLift : public QWidget {
 public:
  explicit SheetOverhangLift(QWidget* parent = nullptr);
  void setChild(QWidget* child);
  QWidget* child() const { return child_; }
  double lift() const;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void follow(const SheetModel* model);
  void place();

  QWidget* child_ = nullptr;
  const SheetModel* model_ = nullptr;
  Subscription overhang_;
  Subscription scope_;
};

// A column of the leading slot (the drag handle in a bottom sheet that is not itself a sheet
// page, else a 10 px spacer), the bar, and a 10 px spacer. Presses on it never reach what lies
// below it; they go on to the sheet around it, so the handle and the bar drag the sheet.
class SheetToolBar : public QWidget {
 public:
  SheetToolBar(QWidget* bar, bool inBottomSheet, QWidget* parent = nullptr);
  bool showsHandle() const { return handle_ != nullptr; }
  QWidget* bar() const { return bar_; }

 private:
  QWidget* bar_;
  QWidget* handle_ = nullptr;
};

}  // namespace orvia
