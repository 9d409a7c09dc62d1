#pragma once
// The root of every interface the application shows. It picks the light or dark theme by mode
// and platform brightness and cross-fades a change over 200 ms (an image of the last frame
// fades out over the new one), clamps the text scale of everything below it, publishes the
// view facts, and hosts the root navigator with the home page as its first route. Every page
// the root navigator opens through `pushPage` is a card page.
#include <QImage>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "orvia_ui/navigation/route.h"
#include "orvia_ui/runtime/lifetime.h"
#include "orvia_ui/runtime/scope.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/theme/theme_cross_fade.h"
#include "orvia_ui/theme/theme_data.h"

namespace orvia {

class Navigator;
class Ticker;

// The text scale everything below the frame uses.
struct TextScale {
  double factor = 1.0;
  bool operator==(const TextScale&) const = default;
};
// The forced factor, else the platform's, clamped to [min, max].
double effectiveTextScale(std::optional<double> forced, double platform, double minScale, double maxScale);

struct OrviaAppConfig {
  QString title;
  ThemeDataPtr theme;
  ThemeDataPtr darkTheme;  // optional
  ThemeMode themeMode = ThemeMode::system;
  std::optional<double> textScale;
  double minTextScale = 0.0;
  double maxTextScale = 1e300;
  Route::Builder home;
};

class OrviaApp : public QWidget {
 public:
  explicit OrviaApp(OrviaAppConfig config, QWidget* parent = nullptr);
  ~OrviaApp() override;

  // The root navigator of the process (the newest frame's), or nullptr.
  static Navigator* rootNavigator();

  Navigator* navigator() const { return navigator_; }
  Theme* themeHost() const { return theme_; }
  const OrviaAppConfig& config() const { return config_; }
  // The theme the frame shows for its mode and the platform brightness.
  static ThemeDataPtr themeOf(const OrviaAppConfig& config, bool platformDark);

  void setThemeMode(ThemeMode mode);
  void setPlatformDark(bool dark);
  void setPlatformTextScale(double factor);
  double textScale() const;
  bool isCrossFading() const { return fade_.isFading(); }
  double crossFadeProgress() const { return fade_.progress(); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  class FadeOverlay;
  void applyTheme();

  OrviaAppConfig config_;
  bool platformDark_ = false;
  double platformTextScale_ = 1.0;
  Theme* theme_;
  Navigator* navigator_;
  FadeOverlay* overlay_;
  ThemeCrossFade fade_;
  std::unique_ptr<Ticker> ticker_;
};

}  // namespace orvia
