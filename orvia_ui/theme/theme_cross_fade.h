#pragma once
// The theme cross-fade. Just before a subtree is rebuilt with a new theme, the
// last frame painted with the old theme is captured; while a short animation runs, that
// picture is painted over the new content with a falling opacity, so that every pixel is
// p x new frame + (1 - p) x old frame.
//
// This layer is written against no widget tree or frame clock of its own (ThemeCrossFadeHost,
// theme_cross_fade_host.h, binds it to a widget and its frame clock):
// - ThemeCrossFade is the state object: the host calls didChangeDependencies when the theme
//   above may have changed (with the environment and a capture of the box's last frame), and
//   onFrame with each frame's timestamp while isFading(); it calls onRepaint when the box
//   must repaint. The fade runs from the first frame after a start (that frame's progress is
//   0) for `duration` (200 ms in the application frame), linearly.
// - paintThemeCrossFadeOverlay is the render box's paint step after its child.

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QSizeF>

#include <chrono>
#include <functional>
#include <optional>

#include "orvia_ui/theme/theme_data.h"

namespace orvia {

inline constexpr std::chrono::milliseconds kThemeCrossFadeDuration{200};

// Punches the live content in `box` down to the fraction `progress` of its alpha (black at
// alpha 1 - p, destination-out) and adds the whole snapshot scaled by 1 - p (plus blend, low
// filter quality). Nothing is drawn when 1 - p <= 0. The device must keep an alpha channel
// (premultiplied ARGB) for the punch to hold. `scratch`, when given, is reused between
// frames for the scaled snapshot.
void paintThemeCrossFadeOverlay(QPainter& painter, const QRectF& box, const QImage& snapshot, double progress,
                                QImage* scratch = nullptr);

class ThemeCrossFade {
 public:
  struct Environment {
    bool animationsDisabled = false;  // the platform asks to disable animations here
    bool applicationVisible = true;   // false while the application is hidden, paused or detached
    double devicePixelRatio = 1.0;
  };
  // The render box as the cross-fade needs it: its current size (none when not laid out)
  // and a synchronous picture of its last painted frame at a pixel ratio (a null image when
  // the box is detached or has no layer yet).
  struct Box {
    std::function<std::optional<QSizeF>()> size;
    std::function<QImage(double devicePixelRatio)> capture;
  };

  explicit ThemeCrossFade(std::chrono::milliseconds duration = kThemeCrossFadeDuration);

  // The dependency change: `theme` is what Theme::of answers now. A capture runs when a
  // previous theme existed and this is another object. Returns true when a fade started.
  bool didChangeDependencies(const ThemeDataPtr& theme, const Environment& env, const Box* box);

  // One frame of the frame clock. Returns true while the fade still needs frames.
  bool onFrame(std::chrono::microseconds timestamp);
  // For a host that runs its own animation controller (0..1 over duration()): sets the
  // progress directly; reaching 1 completes the fade and releases the snapshot. Returns true
  // while the fade is still running.
  bool setProgress(double progress);

  double progress() const { return value_; }
  bool isFading() const { return running_; }
  const QImage& snapshot() const { return snapshot_; }
  std::optional<QSizeF> snapshotSize() const { return snapshotSize_; }
  std::chrono::milliseconds duration() const { return duration_; }
  const ThemeDataPtr& lastTheme() const { return lastTheme_; }

  // Paints the child, then the old picture on top while a snapshot is held and the box still
  // has the size it had at the capture.
  void paint(QPainter& painter, const QRectF& box, const std::function<void(QPainter&)>& paintChild) const;

  // Called whenever the box must repaint (progress or snapshot changed).
  std::function<void()> onRepaint;

  // Disposal: stops the fade and releases the snapshot.
  void dispose();

 private:
  bool capture(const Environment& env, const Box* box);
  void drop();
  void repaint() const {
    if (onRepaint) onRepaint();
  }

  std::chrono::milliseconds duration_;
  ThemeDataPtr lastTheme_;
  QImage snapshot_;
  mutable QImage scratch_;  // the snapshot scaled by 1 - p, reused between frames
  std::optional<QSizeF> snapshotSize_;
  double value_ = 0.0;
  bool running_ = false;
  std::optional<std::chrono::microseconds> startTimestamp_;
};

}  // namespace orvia
