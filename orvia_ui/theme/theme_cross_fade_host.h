#pragma once
// Runs a ThemeCrossFade for a widget that paints itself: the fade ticks on the widget's frame
// clock (FrameClock::of) only while it runs, every change of progress or snapshot repaints
// the widget, and the widget's dependency-change hook (its own, or the Theme above it through
// followInheritedTheme) starts a fade. The environment comes from the runtime: animations from
// AnimationSwitch, visibility from the application state, the widget's device pixel ratio.
//
// The widget supplies the Box: its capture must answer the last frame painted with the old
// theme (the widget paints into an image and keeps it, or renders itself before it adopts the
// new theme). The widget paints through paint(), which adds the old picture over its content.

#include <QWidget>

#include <functional>
#include <memory>

#include "orvia_ui/runtime/duration.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/theme/theme_cross_fade.h"

namespace orvia {

class ThemeCrossFadeHost {
 public:
  ThemeCrossFadeHost(QWidget* widget, ThemeCrossFade::Box box,
                     std::chrono::milliseconds duration = kThemeCrossFadeDuration);
  ~ThemeCrossFadeHost();
  ThemeCrossFadeHost(const ThemeCrossFadeHost&) = delete;
  ThemeCrossFadeHost& operator=(const ThemeCrossFadeHost&) = delete;

  // Follows the Theme above the widget: answers its data now (no fade: nothing was shown yet)
  // and, on every later change to another object, captures the old frame and then calls
  // `adopt` with the new data.
  ThemeDataPtr followInheritedTheme(std::function<void(const ThemeDataPtr&)> adopt);

  // The dependency-change hook: `theme` is the widget's theme from now on. Call it before
  // the widget paints with it. Returns true when a fade started.
  bool didChangeDependencies(const ThemeDataPtr& theme);

  // One frame (the ticker calls it; tests may too). True while the fade needs frames.
  bool onFrame(Duration timestamp);

  void paint(QPainter& painter, const QRectF& box, const std::function<void(QPainter&)>& paintChild) const {
    fade_.paint(painter, box, paintChild);
  }
  const ThemeCrossFade& fade() const { return fade_; }
  // Whether the fade asks its frame clock for frames now.
  bool isTicking() const { return ticker_ && ticker_->isTicking(); }

 private:
  ThemeCrossFade::Environment environment() const;
  void startTicking();

  QWidget* widget_;
  ThemeCrossFade::Box box_;
  ThemeCrossFade fade_;
  std::unique_ptr<Ticker> ticker_;
  std::unique_ptr<WidgetThemeContext> context_;
  std::function<void(const ThemeDataPtr&)> adopt_;
};

}  // namespace orvia
