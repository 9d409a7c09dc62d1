#pragma once
// Shared by the dock, sidebar and container tests: a host widget on a fake frame clock.
#include <QWidget>
#include <memory>

#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"

namespace orvia::docktest {

struct DockHost {
  FakeFrameClock clock;
  FrameClockOverride override_{clock};
  ScopedAnimationsDisabled animations{false};
  std::unique_ptr<QWidget> host = std::make_unique<QWidget>();

  explicit DockHost(QSize size = QSize(400, 300)) {
    setFrameClockOf(host.get(), &clock);
    host->resize(size);
    host->setAttribute(Qt::WA_DontShowOnScreen);
  }
  void show() { host->show(); }
  void settle() { clock.pumpUntilIdle(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) clock.pump();
  }
};

}  // namespace orvia::docktest
