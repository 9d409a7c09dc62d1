#pragma once
// Shared by the navigation tests: a host on a fake frame clock with a navigator whose first
// page is already shown, pages that count their builds, and mouse events with explicit times.
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "orvia_ui/navigation/card_transition.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"

namespace orvia::navtest {

struct NavHarness {
  FakeFrameClock clock;
  FrameClockOverride override_{clock};
  ScopedAnimationsDisabled animations{false};
  std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
  Navigator* navigator = nullptr;
  int builds = 0;

  explicit NavHarness(QSize size = QSize(400, 600)) {
    setFrameClockOf(host.get(), &clock);
    host->resize(size);
    host->setAttribute(Qt::WA_DontShowOnScreen);
    navigator = new Navigator(host.get());
    navigator->setGeometry(host->rect());
    host->show();
    navigator->push(card(QStringLiteral("home")));
  }

  // A page with a label and a button, counted when built.
  QWidget* page(QWidget* parent, const QString& name) {
    ++builds;
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    auto* layout = new QVBoxLayout(w);
    layout->addWidget(new QLabel(name, w));
    auto* button = new QPushButton(QStringLiteral("press"), w);
    button->setObjectName(name + QStringLiteral("-button"));
    layout->addWidget(button);
    layout->addStretch();
    return w;
  }
  std::unique_ptr<CardPageRoute> card(const QString& name) {
    return std::make_unique<CardPageRoute>([this, name](QWidget* parent) { return page(parent, name); });
  }
  void settle() { clock.pumpUntilIdle(); }
};

inline void sendNavMouse(QWidget* target, QEvent::Type type, QPointF local, quint64 timestampMs,
                         Qt::MouseButtons buttons = Qt::LeftButton) {
  const QPointF global = target->mapToGlobal(local);
  QMouseEvent event(type, local, local, global, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                    Qt::NoModifier);
  event.setTimestamp(timestampMs);
  QApplication::sendEvent(target, &event);
}

// A horizontal drag on `target` of `distance` px in `steps` moves, `stepMs` apart.
inline void dragNavHorizontally(QWidget* target, QPointF start, double distance, int steps, quint64 stepMs,
                                FakeFrameClock* pumpClock = nullptr) {
  quint64 t = 1000;
  sendNavMouse(target, QEvent::MouseButtonPress, start, t);
  for (int i = 1; i <= steps; ++i) {
    t += stepMs;
    sendNavMouse(target, QEvent::MouseMove, start + QPointF(distance * i / steps, 0), t);
    if (pumpClock) pumpClock->pump(milliseconds(static_cast<long long>(stepMs)));
  }
  sendNavMouse(target, QEvent::MouseButtonRelease, start + QPointF(distance, 0), t, Qt::NoButton);
}

}  // namespace orvia::navtest
