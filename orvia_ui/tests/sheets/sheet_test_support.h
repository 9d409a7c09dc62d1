#pragma once
// Shared by the sheet tests: a route stand-in for the bare model, a host with a navigator on a
// fake frame clock, a small scroll pane over a scroll position, and mouse events with times.
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <functional>
#include <memory>

#include "orvia_ui/navigation/card_transition.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/runtime/scroll_position.h"
#include "orvia_ui/sheets/sheet_scroll.h"
#include "orvia_ui/sheets/snap_sheet_model.h"

namespace orvia::sheettest {

// The route side of a bare model: records what the model asks of it.
struct FakeSheetRoute : SheetRouteLink {
  double value = 1;
  bool isClosing = false;
  int restores = 0, closes = 0;
  double lastRestoreVelocity = 0, lastCloseVelocity = 0;
  double presentation() const override { return value; }
  bool closing() const override { return isClosing; }
  void dragPresentation(double v) override { value = v; }
  void restorePresentation(double velocity) override {
    ++restores;
    lastRestoreVelocity = velocity;
    value = 1;
  }
  void closeSheet(double velocity) override {
    ++closes;
    lastCloseVelocity = velocity;
  }
};

// How far a grabbed surface's coverage (its alpha: around it the grab is transparent) is from
// an outline's, summed over a square of `side` px at the top left corner.
inline int outlineError(const QImage& shot, const QPainterPath& outline, int side) {
  QImage cover(shot.size(), QImage::Format_ARGB32);
  cover.fill(Qt::black);
  {
    QPainter p(&cover);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(outline, Qt::white);
  }
  int sum = 0;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) sum += std::abs(shot.pixelColor(x, y).alpha() - cover.pixelColor(x, y).red());
  }
  return sum;
}

struct SheetHarness {
  FakeFrameClock clock;
  FrameClockOverride override_{clock};
  ScopedAnimationsDisabled animations{false};
  std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
  Navigator* navigator = nullptr;

  explicit SheetHarness(QSize size = QSize(400, 800)) {
    setFrameClockOf(host.get(), &clock);
    host->resize(size);
    host->setAttribute(Qt::WA_DontShowOnScreen);
    navigator = new Navigator(host.get());
    navigator->setGeometry(host->rect());
    host->show();
    navigator->push(std::make_unique<CardPageRoute>([](QWidget* parent) { return new QWidget(parent); }));
  }
  void settle() { clock.pumpUntilIdle(); }
};

// A scrolling content of `extent` px: a widget over a scroll position, coupled to a controller.
class SheetTestScrollPane : public QWidget {
 public:
  SheetTestScrollPane(double extent, SheetScrollController* controller, QWidget* parent)
      : QWidget(parent), extent_(extent), position_(FrameClock::of(parent), std::make_shared<ClampingScrollPhysics>()) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (controller) controller->attach(this, position_);
  }
  ScrollPosition& position() { return position_; }
  // Told after every layout (the dimensions applied).
  std::function<void()> onLaidOut;

 protected:
  void resizeEvent(QResizeEvent*) override {
    // Not final when an initial offset was brought into range: apply again at the new pixels.
    while (!position_.applyDimensions(height(), 0, std::max(0.0, extent_ - height()))) {
    }
    if (onLaidOut) onLaidOut();
  }

 private:
  double extent_;
  ScrollPosition position_;
};

inline void sendSheetMouse(QWidget* target, QEvent::Type type, QPointF local, quint64 timestampMs,
                           Qt::MouseButtons buttons = Qt::LeftButton) {
  const QPointF global = target->mapToGlobal(local);
  QMouseEvent event(type, local, local, global, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                    Qt::NoModifier);
  event.setTimestamp(timestampMs);
  QApplication::sendEvent(target, &event);
}

}  // namespace orvia::sheettest
