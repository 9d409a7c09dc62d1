#pragma once
// The theme manager and the application's themes: one cached theme per brightness, built
// from the colour scheme, the chosen font and the languages in use; the kit's text measure
// (published below the host and kept for code outside the widget tree); the view size
// reported to the state after each layout; the view facts (size, mobile layout, no caption
// controls) published to the kit's components; and an oversized top inset corrected.
//
// The root creates it once, inside the locale manager, over the widget that hosts the pages
// and with that widget as parent, and rebuilds its frame's themes when they change:
//   auto* themes = new ThemeManager(GlobalState::instance().container(), pageHost);
//   lifetime += themes->listenThemes([frame](auto light, auto dark) { /* new themes */ });

#include <QList>
#include <QObject>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "lifetime/lifetime.h"
#include "models/app_state.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/lists/measure.h"
#include "orvia_ui/runtime/typography.h"
#include "orvia_ui/theme/theme_data.h"
#include "state/container/provider.h"

namespace veldra::manager {

// The locales the themes' font fallback follows: the language the settings name, then the
// platform's preferred ones.
QList<orvia::LocaleTag> themeLocales(const std::optional<QString>& chosen, const QList<orvia::LocaleTag>& platform);

// The theme of a brightness, the same object as long as the colour scheme, the font and the
// languages stay equal. `platformLocales` defaults to the platform's preferred locales.
orvia::ThemeDataPtr watchAppTheme(state::Container& container, Brightness brightness,
                                  std::optional<QList<orvia::LocaleTag>> platformLocales = std::nullopt);

// The text scale the frame applies: the settings' scale when enabled, else the platform's,
// clamped to 0.8 to 1.4.
double appTextScale(state::Container& container, double platformScale = 1.0);

// A top inset above 0.3 of the view's height is a misreported one: 20 logical pixels instead.
double correctedTopInset(double top, double viewHeight);

// The kit's text measure of the running application (none before the first theme manager).
std::shared_ptr<orvia::Measure> appMeasure();

class ThemeManager : public QObject {
 public:
  struct Hooks {
    std::function<void(std::function<void()>)> afterFrame;
    std::function<QList<orvia::LocaleTag>()> platformLocales;
  };
  ThemeManager(state::Container& container, QWidget* host, Hooks hooks = {});
  ~ThemeManager() override;

  // The manager whose host is `widget` or one of its ancestors (the nearest), or null.
  static ThemeManager* of(const QWidget* widget);

  orvia::ThemeDataPtr lightTheme() { return theme(Brightness::light); }
  orvia::ThemeDataPtr darkTheme() { return theme(Brightness::dark); }
  std::shared_ptr<orvia::Measure> measure() const { return measure_; }
  // Called with the light and the dark theme whenever either is a new object.
  Subscription listenThemes(std::function<void(orvia::ThemeDataPtr, orvia::ThemeDataPtr)> onThemes);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  orvia::ThemeDataPtr theme(Brightness brightness);
  void rebuild();
  void publishViewFacts();
  void correctInset(const orvia::TopInset* above);
  void reportViewSize(QSizeF size);

  state::Container& container_;
  QWidget* host_;
  Hooks hooks_;
  orvia::ThemeDataPtr light_;
  orvia::ThemeDataPtr dark_;
  std::shared_ptr<orvia::Measure> measure_;
  double measureScale_ = 0;
  std::optional<QSizeF> pendingSize_;
  std::vector<std::pair<quint64, std::function<void(orvia::ThemeDataPtr, orvia::ThemeDataPtr)>>> listeners_;
  quint64 nextListener_ = 0;
  Subscription insetWatch_;
  Lifetime lifetime_;  // last: ends first
};

}  // namespace veldra::manager
