#pragma once
// The root of every interface the application shows. It picks the light or dark theme by mode
// and platform brightness and cross-fades a change over 200 ms (an image of the last frame
// fades out over the new one), clamps the text scale of everything below it, publishes the
// view facts, and hosts the root navigator with the home page as its first route. Every page
// the root navigator opens through `pushPage` is a card page.
// Below the theme it installs what every screen expects above it, outermost first: the text
// scale with its text measure, the glass scope and backdrop host, the emoji font, the banner
// host, the caller's `builder`, the remote-focus adapter and an overlay holding the navigator.
#include <QColor>
#include <QImage>
#include <QLocale>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "orvia_ui/focus/focus_coordinator.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/glass/glass_style.h"
#include "orvia_ui/navigation/route.h"
#include "orvia_ui/runtime/typography.h"
#include "lifetime/lifetime.h"
#include "orvia_ui/runtime/scope.h"
#include "orvia_ui/runtime/text_scale.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/theme/theme_cross_fade.h"
#include "orvia_ui/theme/theme_data.h"

namespace orvia {

class BannerHost;
class LiquidGlassHost;
class Measure;
class Navigator;
class PlatformBrightness;
class PlatformTextScale;
class RemoteFocusAdapter;
class Ticker;

// The forced factor, else the platform's, clamped to [min, max].
double effectiveTextScale(std::optional<double> forced, double platform, double minScale, double maxScale);

// Holds the navigator as its first entry and keeps it at full size; entries inserted later lie
// over it, so widgets that `builder` puts above the navigator can show overlay entries too.
class FrameOverlay : public QWidget {
 public:
  explicit FrameOverlay(QWidget* child, QWidget* parent = nullptr);
  // The nearest overlay above `widget`, or null.
  static FrameOverlay* of(const QWidget* widget);
  // Shows `entry` over everything inserted before it, at the overlay's size.
  void insert(QWidget* entry);
  const std::vector<QWidget*>& entries() const { return entries_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void childEvent(QChildEvent* event) override;

 private:
  std::vector<QWidget*> entries_;
};

struct OrviaAppConfig {
  QString title;
  ThemeDataPtr theme;
  ThemeDataPtr darkTheme;  // optional
  ThemeMode themeMode = ThemeMode::system;
  std::optional<QLocale> locale;  // none follows the platform
  std::optional<double> textScale;
  double minTextScale = 0.0;
  double maxTextScale = 1e300;
  // None switches glass off.
  std::optional<LiquidGlassQuality> glassQuality;
  std::optional<EmojiFont> emojiFont;
  // Banners stack in one centred column.
  bool stackBanners = false;
  // Extra distance of banners below the view's top padding.
  double bannerTopOffset = 0;
  // Follow the desktop's light/dark preference (`platformBrightness`, else the process-wide
  // `PlatformBrightness::instance()`); off, the platform brightness is what `setPlatformDark` says.
  bool followPlatformBrightness = true;
  PlatformBrightness* platformBrightness = nullptr;
  // Follow the desktop's text scaling factor (`platformTextScale`, else the process-wide
  // `PlatformTextScale::instance()`); off, the platform's factor is what `setPlatformTextScale` says.
  bool followPlatformTextScale = true;
  PlatformTextScale* platformTextScale = nullptr;
  // Wraps the remote-focus adapter that holds the navigator; the result takes `child` in.
  std::function<QWidget*(QWidget* child)> builder;
  Route::Builder home;
};

// The window's focus root: its Tab order is the window's focus coordinator's.
class OrviaApp : public FocusRoot {
 public:
  explicit OrviaApp(OrviaAppConfig config, QWidget* parent = nullptr);
  ~OrviaApp() override;

  // The root navigator of the process (the newest frame's), or nullptr.
  static Navigator* rootNavigator();

  Navigator* navigator() const { return navigator_; }
  Theme* themeHost() const { return theme_; }
  LiquidGlassHost* glassHost() const { return glassHost_; }
  BannerHost* bannerHost() const { return banner_; }
  RemoteFocusAdapter* focusAdapter() const { return focus_; }
  FrameOverlay* overlay() const { return frameOverlay_; }
  // What `builder` made (null without one).
  QWidget* built() const { return built_; }
  // The colour handed to the platform: always the light theme's primary.
  QColor appColor() const;
  // The status-area style for the theme shown.
  StatusBarStyle overlayStyle() const;
  std::shared_ptr<Measure> measure() const { return measure_; }
  const OrviaAppConfig& config() const { return config_; }
  // The theme the frame shows for its mode and the platform brightness.
  static ThemeDataPtr themeOf(const OrviaAppConfig& config, bool platformDark);

  // Replacing the themes, the mode or the platform brightness shows the new theme at once,
  // cross-faded from the last frame of the old one.
  void setThemeMode(ThemeMode mode);
  void setTheme(ThemeDataPtr theme);
  void setThemes(ThemeDataPtr theme, ThemeDataPtr darkTheme);
  void setPlatformDark(bool dark);
  bool platformDark() const { return platformDark_; }
  void setPlatformTextScale(double factor);
  // The forced text scale (none: the platform's), clamped as at start.
  void setTextScale(std::optional<double> factor);
  double textScale() const;
  // Glass at `quality` for everything below the frame; none switches it off (panes drawn as
  // their frost). Taken at once.
  void setGlassQuality(std::optional<LiquidGlassQuality> quality);
  bool isCrossFading() const { return fade_.isFading(); }
  double crossFadeProgress() const { return fade_.progress(); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  class FadeOverlay;
  void applyTheme();
  void publishTextScale();
  void publishThemed();

  OrviaAppConfig config_;
  bool platformDark_ = false;
  double platformTextScale_ = 1.0;
  Theme* theme_;
  LiquidGlassHost* glassHost_;
  BannerHost* banner_;
  QWidget* built_ = nullptr;
  RemoteFocusAdapter* focus_;
  FrameOverlay* frameOverlay_;
  Navigator* navigator_;
  std::shared_ptr<Measure> measure_;
  double measureScale_ = 0;
  ThemeDataPtr measureTheme_;
  FadeOverlay* overlay_;
  ThemeCrossFade fade_;
  std::unique_ptr<Ticker> ticker_;
  Subscription padding_;
  Subscription brightness_;
  Subscription platformScale_;
};

}  // namespace orvia
