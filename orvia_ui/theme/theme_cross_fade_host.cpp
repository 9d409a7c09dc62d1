/*
 * Connects a cross-fade to a widget's theme and frame clock. A new theme enters through
 * didChangeDependencies, called directly or by the inherited-theme callback. When the fade reports
 * a start, a ticker feeds onFrame until the fade wants no more frames. The fade repaints through a
 * callback on the raw widget pointer, so the widget must be alive whenever a frame runs.
 */
#include "orvia_ui/theme/theme_cross_fade_host.h"

#include <QGuiApplication>

#include "orvia_ui/runtime/animation_switch.h"

namespace orvia {

ThemeCrossFadeHost::ThemeCrossFadeHost(QWidget* widget, ThemeCrossFade::Box box, std::chrono::milliseconds duration)
    : widget_(widget), box_(std::move(box)), fade_(duration) {
  fade_.onRepaint = [this] { widget_->update(); };
}

ThemeCrossFadeHost::~ThemeCrossFadeHost() {
  // The ticker goes first, so no tick can reach the fade once it is disposed.
  ticker_.reset();
  fade_.dispose();
}

ThemeDataPtr ThemeCrossFadeHost::followInheritedTheme(std::function<void(const ThemeDataPtr&)> adopt) {
  adopt_ = std::move(adopt);
  context_ = std::make_unique<WidgetThemeContext>(widget_, [this] {
    const ThemeDataPtr theme = Theme::of(*context_);
    // The fade must hear of the theme before adopt_ runs: it captures its old picture while the
    // widget still holds the old theme.
    didChangeDependencies(theme);
    if (adopt_) adopt_(theme);
  });
  const ThemeDataPtr theme = Theme::of(*context_);  // registers the dependency
  didChangeDependencies(theme);
  return theme;
}

ThemeCrossFade::Environment ThemeCrossFadeHost::environment() const {
  ThemeCrossFade::Environment env;
  // Until a theme is followed there is no context to ask, so the global switch decides.
  env.animationsDisabled = context_ ? context_->disableAnimations() : AnimationSwitch::animationsDisabled();
  const Qt::ApplicationState state = QGuiApplication::applicationState();
  env.applicationVisible = state != Qt::ApplicationHidden && state != Qt::ApplicationSuspended;
  env.devicePixelRatio = widget_->devicePixelRatioF();
  return env;
}

bool ThemeCrossFadeHost::didChangeDependencies(const ThemeDataPtr& theme) {
  const bool started = fade_.didChangeDependencies(theme, environment(), &box_);
  if (started) startTicking();
  return started;
}

void ThemeCrossFadeHost::startTicking() {
  // The clock is looked up per fade: the widget may have moved under another clock.
  FrameClock& clock = FrameClock::of(widget_);
  // A ticker is bound to one clock: it is reused from fade to fade and replaced only when the
  // widget's clock differs.
  if (!ticker_ || &ticker_->clock() != &clock)
    ticker_ = std::make_unique<Ticker>(clock, [this](Duration elapsed) { onFrame(elapsed); });
  ticker_->start();  // the first tick reports 0: the fade's first frame
}

bool ThemeCrossFadeHost::onFrame(Duration timestamp) {
  const bool more = fade_.onFrame(timestamp);
  if (!more && ticker_) ticker_->stop();
  return more;
}

}  // namespace orvia
