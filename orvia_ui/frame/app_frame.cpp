#include "orvia_ui/popups/text_menu_popup.h"
#include "orvia_ui/frame/app_frame.h"

#include <QPainter>
#include <QPointer>
#include <algorithm>

#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/navigation/card_transition.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/frame_clock.h"

namespace orvia {

namespace {
QPointer<Navigator>& rootNavigatorSlot() {
  static QPointer<Navigator> slot;
  return slot;
}
}  // namespace

double effectiveTextScale(std::optional<double> forced, double platform, double minScale, double maxScale) {
  return std::clamp(forced.value_or(platform), minScale, maxScale);
}

class OrviaApp::FadeOverlay : public QWidget {
 public:
  FadeOverlay(OrviaApp* app) : QWidget(app), app_(app) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ThemeCrossFade& fade = app_->fade_;
    if (!fade.isFading() || fade.snapshot().isNull()) return;
    QPainter p(this);
    p.setOpacity(1.0 - fade.progress());
    p.drawImage(QRectF(rect()), fade.snapshot());
  }

 private:
  OrviaApp* app_;
};

OrviaApp::OrviaApp(OrviaAppConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
  installPopupTextMenus();
  setWindowTitle(config_.title);
  theme_ = new Theme(themeOf(config_, platformDark_), this);
  navigator_ = new Navigator;
  theme_->setChild(navigator_);
  overlay_ = new FadeOverlay(this);
  Scope<TextScale>::provide(this, TextScale{textScale()});
  ViewScope::provide(this, ViewFacts{QSizeF(size()), isMobileWidth(width()), QSizeF(0, 0)});
  fade_.didChangeDependencies(theme_->data(), {}, nullptr);
  fade_.onRepaint = [this]() { overlay_->update(); };
  ticker_ = std::make_unique<Ticker>(FrameClock::of(this), [this](Duration elapsed) {
    if (!fade_.onFrame(elapsed)) ticker_->stop();
    overlay_->update();
  });
  rootNavigatorSlot() = navigator_;
  if (config_.home) navigator_->push(std::make_unique<CardPageRoute>(config_.home));
}

OrviaApp::~OrviaApp() {
  ticker_.reset();
  fade_.dispose();
}

Navigator* OrviaApp::rootNavigator() { return rootNavigatorSlot(); }

ThemeDataPtr OrviaApp::themeOf(const OrviaAppConfig& config, bool platformDark) {
  const bool dark = config.themeMode == ThemeMode::dark || (config.themeMode == ThemeMode::system && platformDark);
  return dark && config.darkTheme ? config.darkTheme : config.theme;
}

double OrviaApp::textScale() const {
  return effectiveTextScale(config_.textScale, platformTextScale_, config_.minTextScale, config_.maxTextScale);
}

void OrviaApp::setThemeMode(ThemeMode mode) {
  config_.themeMode = mode;
  applyTheme();
}

void OrviaApp::setPlatformDark(bool dark) {
  platformDark_ = dark;
  applyTheme();
}

void OrviaApp::setPlatformTextScale(double factor) {
  platformTextScale_ = factor;
  Scope<TextScale>::provide(this, TextScale{textScale()});
}

void OrviaApp::applyTheme() {
  ThemeDataPtr next = themeOf(config_, platformDark_);
  if (next == theme_->data()) return;
  ThemeCrossFade::Environment env;
  env.animationsDisabled = AnimationSwitch::animationsDisabled();
  env.applicationVisible = true;
  env.devicePixelRatio = devicePixelRatioF();
  // The last frame with the old theme, taken before the new one is adopted.
  const QImage last = theme_->grab().toImage();
  ThemeCrossFade::Box box{[this]() { return std::optional<QSizeF>(QSizeF(size())); },
                          [last](double) { return last; }};
  const bool fading = fade_.didChangeDependencies(next, env, &box);
  theme_->setData(std::move(next));
  if (fading) {
    overlay_->raise();
    ticker_->start();
  }
  overlay_->update();
}

void OrviaApp::resizeEvent(QResizeEvent*) {
  theme_->setGeometry(rect());
  overlay_->setGeometry(rect());
  ViewScope::provide(this, ViewFacts{QSizeF(size()), isMobileWidth(width()), QSizeF(0, 0)});
}

}  // namespace orvia
