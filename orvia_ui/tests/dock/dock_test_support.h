/*
 * Gives tests a host widget whose animations advance when the test pumps a fake frame clock, so
 * motion is repeatable and needs no real waiting. Constructing the host binds the clock and fixed
 * English texts to the root widget; a test then adds its widgets as children, shows the host, and
 * moves time with a set number of frames or until nothing more is requested.
 */
#pragma once
// Shared by the dock, sidebar and container tests: a host widget on a fake frame clock.
#include <QWidget>
#include <memory>

#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/theme/ui_localizations.h"

namespace orvia::docktest {

class DockTestTexts : public UiLocalizations {
 public:
  QString back() const override { return QStringLiteral("Back"); }
  QString cancel() const override { return QStringLiteral("Cancel"); }
  QString clearSearch() const override { return QStringLiteral("Clear search"); }
  QString close() const override { return QStringLiteral("Close"); }
  QString copy() const override { return QStringLiteral("Copy"); }
  QString cut() const override { return QStringLiteral("Cut"); }
  QString dialog() const override { return QStringLiteral("Dialog"); }
  QString hidePassword() const override { return QStringLiteral("Hide password"); }
  QString more() const override { return QStringLiteral("More"); }
  QString noSearchResults() const override { return QStringLiteral("No results"); }
  QString paste() const override { return QStringLiteral("Paste"); }
  QString reset() const override { return QStringLiteral("Reset"); }
  QString search() const override { return QStringLiteral("Search"); }
  QString select() const override { return QStringLiteral("Select"); }
  QString selectAll() const override { return QStringLiteral("Select all"); }
  QString showLess() const override { return QStringLiteral("Show less"); }
  QString showMore() const override { return QStringLiteral("Show more"); }
  QString showPassword() const override { return QStringLiteral("Show password"); }
  QString sort() const override { return QStringLiteral("Sort"); }
  QString submit() const override { return QStringLiteral("Submit"); }
};

// Member order matters: `override_` needs the clock built first, and `host` comes last so that it
// is destroyed first, while the clock and texts it points to are still alive.
struct DockHost {
  DockTestTexts texts;
  FakeFrameClock clock;
  FrameClockOverride override_{clock};
  // False keeps animations running, since tests watch values change frame by frame.
  ScopedAnimationsDisabled animations{false};
  std::unique_ptr<QWidget> host = std::make_unique<QWidget>();

  explicit DockHost(QSize size = QSize(400, 300)) {
    setFrameClockOf(host.get(), &clock);
    setUiLocalizationsOf(host.get(), &texts);
    host->resize(size);
    // Qt treats the widget as shown, with layout and painting, but no window appears on the
    // screen.
    host->setAttribute(Qt::WA_DontShowOnScreen);
  }
  void show() { host->show(); }
  void settle() { clock.pumpUntilIdle(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) clock.pump();
  }
};

}  // namespace orvia::docktest
