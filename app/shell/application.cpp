#include "shell/application.h"

#include <QEvent>
#include <QPointer>
#include <QVBoxLayout>

#include "base/common_print.h"
#include "base/completion.h"
#include "base/text_utils.h"
#include "components/emoji_pattern.h"
#include "l10n/app_localizations.h"
#include "actions/system_action.h"
#include "manager/desktop_window.h"
#include "manager/theme_manager.h"
#include "manager/theme_providers.h"
#include "manager/window_header.h"
#include "orvia_ui/frame/app_frame.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/theme/theme_data.h"
#include "shell/deep_links.h"
#include "shell/home/home_page.h"
#include "shell/ui_texts.h"
#include "state/providers/navigation.h"
#include "state/providers/settings.h"
#include "system/url_schemes.h"

namespace veldra::shell {

// ---- the automatic update

AutoUpdateTimer::AutoUpdateTimer(Pass profiles, Pass resources, Clock& clock, Millis period)
    : profiles_(std::move(profiles)), resources_(std::move(resources)), clock_(clock), period_(period) {}

AutoUpdateTimer::~AutoUpdateTimer() { timer_.cancel(); }

void AutoUpdateTimer::arm() {
  timer_.cancel();
  armed_ = true;
  const LifeWatch alive = lifetime_.watch();
  timer_ = clock_.schedule(period_, [this, alive] {
    if (!alive) return;
    armed_ = false;
    (void)Completion<>::from(runPass(alive));
  });
}

void AutoUpdateTimer::cancel() {
  timer_.cancel();
  armed_ = false;
}

QCoro::Task<void> AutoUpdateTimer::runPass(LifeWatch alive) {
  running_ = true;
  // Each step's failure is logged; neither one ends the automatic updates of the session.
  for (const Pass* step : {&profiles_, &resources_}) {
    if (!*step) continue;
    try {
      co_await (*step)();
    } catch (...) {
      logWarning("automatic update failed: " + compactError(std::current_exception()));
    }
    if (!alive) co_return;
  }
  running_ = false;
  ++passes_;
  arm();
}

// ---- the manager stack

ManagerStack::ManagerStack(state::Container& container, const ManagerFactories& f) {
  const std::pair<const ManagerFactory*, const char*> order[] = {
      {&f.env, "env"},         {&f.locale, "locale"},   {&f.theme, "theme"},
      {&f.window, "window"},   {&f.tray, "tray"},       {&f.hotKeys, "hotKeys"},
      {&f.proxy, "proxy"},     {&f.appState, "appState"}, {&f.core, "core"},
      {&f.connectivity, "connectivity"},
  };
  for (const auto& [factory, name] : order) {
    if (!*factory) continue;
    layers_.push_back((*factory)(container));
    names_ << QString::fromLatin1(name);
  }
}

ManagerStack::~ManagerStack() {
  // Inner layers were made after the outer ones and go before them.
  while (!layers_.empty()) layers_.pop_back();
}

// ---- the root

namespace {

orvia::ThemeMode kitThemeMode(ThemeMode mode) {
  switch (mode) {
    case ThemeMode::light: return orvia::ThemeMode::light;
    case ThemeMode::dark: return orvia::ThemeMode::dark;
    case ThemeMode::system: break;
  }
  return orvia::ThemeMode::system;
}

std::optional<orvia::LiquidGlassQuality> kitGlassQuality(LiquidGlassMode mode) {
  switch (mode) {
    case LiquidGlassMode::none: return std::nullopt;
    case LiquidGlassMode::standard: return orvia::LiquidGlassQuality::standard;
    case LiquidGlassMode::ultra: return orvia::LiquidGlassQuality::ultra;
  }
  return std::nullopt;
}

}  // namespace

Application::Application(state::Container& container, ApplicationHooks hooks, const ManagerFactories& managers,
                         Clock& clock, QWidget* parent)
    : QWidget(parent),
      container_(container),
      hooks_(std::move(hooks)),
      autoUpdate_(hooks_.autoUpdateProfiles, hooks_.autoUpdateResources, clock) {
  setObjectName(QStringLiteral("applicationRoot"));
  // Layers are made outermost first, before the page they wrap.
  managers_ = std::make_unique<ManagerStack>(container_, managers);

  const ThemeProps theme = container_.read(state::themeSettingProvider);
  orvia::OrviaAppConfig config;
  config.title = QStringLiteral("VELDRA");
  // The theme manager's cached pair: built once at start, shared with the manager.
  config.theme = manager::watchAppTheme(container_, Brightness::light);
  config.darkTheme = manager::watchAppTheme(container_, Brightness::dark);
  config.themeMode = kitThemeMode(theme.themeMode);
  if (theme.textScale.enable) config.textScale = theme.textScale.scale;
  config.minTextScale = 0.8;
  config.maxTextScale = 1.4;
  config.glassQuality = kitGlassQuality(theme.liquidGlass);
  config.emojiFont = appEmojiFont();
  // Banners stand below the caption bar and the page's bar, never over their controls.
  config.stackBanners = !container_.read(state::isMobileViewProvider);
  config.bannerTopOffset = container_.read(state::overlayTopOffsetProvider);
  // The window's own caption bar over every page of the root navigator (frameless window),
  // inside the frame's banner and glass hosts, so banners and glass reach the header and pages.
  if (manager::desktopWindow().hasPlatform()) {
    state::Container* c = &container_;
    config.builder = [this, c](QWidget* navigatorLayer) -> QWidget* {
      header_ = new manager::WindowHeaderContainer(
          *c, navigatorLayer, {.handleClose = [c] { return c->notifier(actions::systemActionProvider).handleClose(); }});
      return header_;
    };
  }
  frame_ = new orvia::OrviaApp(std::move(config), this);
  HomeHooks home = hooks_.home;
  auto wrap = hooks_.wrapHome;
  frame_->navigator()->push(std::make_unique<HomeRoute>([this, home, wrap](QWidget* host) -> QWidget* {
    std::function<QWidget*(QWidget*)> makeHome = [this, home](QWidget* parent) -> QWidget* {
      auto* page = new HomePage(container_, home, parent);
      homePage_ = page;
      return page;
    };
    return wrap ? wrap(host, makeHome) : makeHome(host);
  }));
  // The kit's texts sit above the window's whole tree: overlays, tooltips and loupes are
  // children of the top-level window, outside the frame.
  installUiTexts();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(frame_);

  lifetime_ += container_.listen(state::isMobileViewProvider, [this](const auto&, bool mobile) {
    frame_->bannerHost()->setStacked(!mobile);
  });
  lifetime_ += container_.listen(state::themeSettingProvider, [this](const auto&, const ThemeProps& next) {
    frame_->setThemeMode(kitThemeMode(next.themeMode));
    frame_->setGlassQuality(kitGlassQuality(next.liquidGlass));
  });
  // Scheme, seed colour, style, font and language changes arrive as new themes; the frame
  // shows them at once with its cross-fade.
  if (manager::ThemeManager* themes = manager::ThemeManager::of(this)) {
    lifetime_ += themes->listenThemes([this](orvia::ThemeDataPtr light, orvia::ThemeDataPtr dark) {
      frame_->setThemes(std::move(light), std::move(dark));
    });
  } else {
    // Without a theme layer the root asks for the cached pair itself.
    auto refresh = [this](const auto&, const auto&) {
      frame_->setThemes(manager::watchAppTheme(container_, Brightness::light),
                        manager::watchAppTheme(container_, Brightness::dark));
    };
    lifetime_ += container_.listen(manager::genColorSchemeProvider(state::ColorSchemeRequest{Brightness::light}), refresh);
    lifetime_ += container_.listen(manager::genColorSchemeProvider(state::ColorSchemeRequest{Brightness::dark}), refresh);
    lifetime_ += container_.listen(
        state::select(state::themeSettingProvider, [](const ThemeProps& t) { return t.fontFamily; }), refresh);
    lifetime_ += container_.listen(
        state::select(state::appSettingProvider, [](const AppSettingProps& a) { return a.locale; }), refresh);
  }
  lifetime_ += container_.listen(
      state::select(state::themeSettingProvider, [](const ThemeProps& t) { return t.textScale; }),
      [this](const auto&, const TextScale& scale) {
        frame_->setTextScale(scale.enable ? std::optional<double>(scale.scale) : std::nullopt);
      });
}

void Application::installUiTexts() {
  orvia::setUiLocalizationsOf(this, &appUiLocalizations());
  QWidget* top = window();
  if (top != this && top != textsHost_) {
    orvia::setUiLocalizationsOf(top, &appUiLocalizations());
    textsHost_ = top;
  }
}

bool Application::event(QEvent* event) {
  if (event->type() == QEvent::ParentChange) installUiTexts();
  return QWidget::event(event);
}

manager::WindowHeaderContainer* Application::windowHeader() const {
  return static_cast<manager::WindowHeaderContainer*>(header_.data());
}

Application::~Application() {
  if (listening_) LinkManager::instance().destroy();
  DeepLinkInbox::instance().stopDelivering();
  autoUpdate_.cancel();
  lifetime_.end();
  delete frame_;
  frame_ = nullptr;
  managers_.reset();
}

QCoro::Task<void> Application::afterFirstFrame() {
  const LifeWatch alive = lifetime_.watch();
  if (!frame_ || !frame_->navigator()) {
    if (hooks_.exitProcess) hooks_.exitProcess(0);
    co_return;
  }
  if (hooks_.attach) co_await hooks_.attach();
  if (!alive) co_return;
  autoUpdate_.arm();
  initLink();
}

void Application::initLink() {
  const LifeWatch alive = lifetime_.watch();
  LinkManager::instance().initAppLinksListen([this, alive](const QString& url) {
    if (!alive) return;
    // The stream carries links of the application's schemes only; the address must be a
    // valid web address (the same check as every install link's).
    const std::optional<QString> address = acceptedInstallAddress(url);
    if (!address) {
      logInfo(QStringLiteral("install link ignored: not a valid http(s) subscription address"));
      return;
    }
    (void)Completion<>::from(handleInstallUrl(*address));
  });
  listening_ = true;
  DeepLinkInbox::instance().startDelivering();
}

QCoro::Task<void> Application::handleInstallUrl(QString url) {
  const LifeWatch alive = lifetime_.watch();
  if (hooks_.showWindow) hooks_.showWindow();
  const AppLocalizations l10n;
  // Invisible characters cannot make the address read as another one.
  const QString shown = displayedInstallAddress(url);
  const QString text = l10n.createProfileFromUrlTip(shown);
  // Without anyone to ask, nothing is added.
  bool confirmed = false;
  if (hooks_.confirmAddProfile) confirmed = co_await hooks_.confirmAddProfile(l10n.addProfile(), text, shown);
  if (!alive || !confirmed) co_return;
  if (hooks_.addProfileFromLink) hooks_.addProfileFromLink(url);
}

}  // namespace veldra::shell
