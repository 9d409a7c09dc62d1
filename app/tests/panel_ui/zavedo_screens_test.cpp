// Pictures of the panel's screens at 1280×800 and 400×800 in the light and the dark theme
// (build folder, tests/panel_ui/): sign-in, register with a restricted domain list, reset, a
// captcha panel, the start-up page and the refresh notice.
#include <gtest/gtest.h>

#include <QDir>
#include <QApplication>
#include <QImage>
#include <QScrollBar>

#include "l10n/app_localizations.h"
#include "panel_ui/panel_ui_rig.h"
#include "views/zavedo/zavedo_auth_page.h"
#include "views/zavedo/zavedo_refresh_notice.h"
#include "views/zavedo/zavedo_startup.h"

namespace veldra {
namespace {

using test::TestPanel;

// Creates the folder beside the test binary on each call. mkpath also makes missing parents and
// succeeds when the folder is already there, so no caller has to prepare it.
QString shotFolder() {
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/panel_ui");
  QDir().mkpath(dir);
  return dir;
}

// Colours on a coarse grid: a blank picture has one or two.
int colours(const QImage& image) {
  // Samples every seventh pixel in both directions: a 1280×800 picture gives 183 columns by 115
  // rows, 21,045 reads in place of a million. The set keeps one entry per colour, so its size is
  // the count.
  QSet<QRgb> seen;
  for (int y = 0; y < image.height(); y += 7) {
    for (int x = 0; x < image.width(); x += 7) seen.insert(image.pixel(x, y));
  }
  return seen.size();
}

// Runs four passes per call, light and dark at each of two sizes. A pass gets its own rig,
// controller and host, while the panel is shared, so guest settings made between two calls reach
// the later screens. A failed ASSERT leaves only this function; the test goes on with its next
// screen.
void shoot(const std::function<QWidget*(QWidget* parent, std::shared_ptr<ZAvedoController>, test::PanelUiRig&)>& make, TestPanel& panel,
           const QString& name, const std::function<bool(QWidget*)>& ready) {
  for (const auto brightness : {orvia::Brightness::light, orvia::Brightness::dark}) {
    for (const QSize size : {QSize(1280, 800), QSize(400, 800)}) {
      test::PanelUiRig rig(panel);
      auto controller = rig.make();
      test::PanelThemedHost host(brightness, size);
      QWidget* page = make(host.theme, controller, rig);
      host.theme->setChild(page);
      host.theme->show();
      // The condition is polled, so a caller's ready function may also act on the page, as the
      // register and refresh notice ones do. It has to stand being called several times.
      ASSERT_TRUE(test::spinUntil([&] { return ready(page); }, 10000)) << name.toStdString();
      // A condition that is never true makes this a timed wait with the event loop running.
      test::spinUntil([] { return false; }, 350);  // banners grow in over 300 ms
      const QImage image = host.theme->grab().toImage();
      const QString file = shotFolder() + QStringLiteral("/%1_%2_%3x%4.png")
                                              .arg(name, brightness == orvia::Brightness::dark ? "dark" : "light")
                                              .arg(size.width())
                                              .arg(size.height());
      ASSERT_TRUE(image.save(file)) << file.toStdString();
      // A page that failed to draw has one or two sampled colours, so more than eight shows that
      // texts and controls were really painted.
      EXPECT_GT(colours(image), 8) << file.toStdString();
    }
  }
}

// The order of the calls matters: sign-in is taken before any guest settings are given, register
// and reset under the restricted ones, and the captcha picture after they are set again.
TEST(ZAvedoScreens, SignInRegisterResetCaptchaStartUpAndNotice) {
  TestPanel panel(1);
  shoot([](QWidget* parent, auto c, auto&) { return new ZAvedoAuthPage(c, ZAvedoAuthMode::login, QString(), {}, parent); }, panel,
        QStringLiteral("signin"), [](QWidget* p) { return !static_cast<ZAvedoAuthPage*>(p)->loadingRemembered(); });
  panel.setGuestConfig(Json{{"is_email_verify", 1}, {"is_invite_force", 1},
                            {"email_whitelist_suffix", Json::array({"example.com", "mail.test"})}, {"tos_url", "https://t.example/tos"}});
  shoot(
      [](QWidget* parent, auto c, auto&) {
        auto* page = new ZAvedoAuthPage(c, ZAvedoAuthMode::registerAccount, QStringLiteral("new"), {}, parent);
        return page;
      },
      panel, QStringLiteral("register"), [](QWidget* p) {
        auto* page = static_cast<ZAvedoAuthPage*>(p);
        // Nothing may be submitted before the settings have arrived. After that a poll without an
        // error fills both password fields and submits, and the picture is taken on the first poll
        // that finds an error, so it shows the form with its error text.
        if (page->loadingSettings() || !page->settings()) return false;
        if (!page->error()) {
          page->setText(ZAvedoAuthField::password, QStringLiteral("1234567"));
          page->setText(ZAvedoAuthField::confirm, QStringLiteral("1234567"));
          (void)Completion<>::from(page->submit());
        }
        return page->error().has_value();
      });
  shoot([](QWidget* parent, auto c, auto&) { return new ZAvedoAuthPage(c, ZAvedoAuthMode::reset, QStringLiteral("user@example.com"), {}, parent); },
        panel, QStringLiteral("reset"), [](QWidget* p) { return static_cast<ZAvedoAuthPage*>(p)->settings().has_value(); });
  panel.setGuestConfig(Json{{"is_captcha", 1}});
  shoot([](QWidget* parent, auto c, auto&) { return new ZAvedoAuthPage(c, ZAvedoAuthMode::registerAccount, QString(), {}, parent); },
        panel, QStringLiteral("captcha"), [](QWidget* p) { return static_cast<ZAvedoAuthPage*>(p)->settings().has_value(); });
  // This page loads nothing, so it is ready at once. Without a message and with an empty callback
  // it is the plain start-up look; the next call passes an error text and a retry callback.
  shoot([](QWidget* parent, auto, auto&) { return new ZAvedoStartupPage(std::nullopt, {}, parent); }, panel, QStringLiteral("startup"),
        [](QWidget*) { return true; });
  shoot([](QWidget* parent, auto, auto&) { return new ZAvedoStartupPage(AppLocalizations().zavedoStorageError(), [] {}, parent); }, panel,
        QStringLiteral("startup_failed"), [](QWidget*) { return true; });
  // The refresh notice after a failed first import, with Retry.
  shoot(
      [](QWidget* parent, std::shared_ptr<ZAvedoController> c, test::PanelUiRig& rig) {
        auto* box = new QWidget(parent);
        auto* notice = new ZAvedoRefreshNotice(c, QMargins(16, 16, 16, 0), box);
        // Only a placeholder size: the box has no final width while it is being built. The ready
        // function gives the notice its real geometry.
        notice->setGeometry(0, 0, 10, 10);
        // Has to be set before the login below, since that login starts the import that is meant
        // to fail.
        rig.profiles->failSync = true;  // the first import fails: the banner with Retry
        (void)Completion<>::from(c->login(QStringLiteral("user@example.com"), QStringLiteral("secret"), false));
        return box;
      },
      panel, QStringLiteral("refresh_notice"), [](QWidget* box) {
        auto* notice = box->findChild<ZAvedoRefreshNotice*>();
        // The notice has no look until the import has failed, so the picture waits for that and
        // only then takes the height from the size hint.
        if (notice->look() == ZAvedoRefreshNotice::Look::none) return false;
        notice->setGeometry(0, 0, box->width(), notice->sizeHint().height() + 80);
        return true;
      });
}

// The start-up page is the first thing the window shows, at whatever size the window has on its
// first frame: however small, it shows no arrow scroll bars.
TEST(ZAvedoScreens, TheStartUpPageShowsNoArrowBarsAtAnySize) {
  // From far smaller than the content, 100×60, up to a full window. The small sizes are the ones
  // where a scroll area would want bars.
  for (const QSize size : {QSize(100, 60), QSize(400, 120), QSize(1280, 800)}) {
    test::PanelThemedHost host(orvia::Brightness::light, size);
    auto* page = new ZAvedoStartupPage(std::nullopt, {}, host.theme);
    host.theme->setChild(page);
    host.theme->show();
    QApplication::processEvents();
    // Bars may exist as hidden children, as Qt's scroll areas create them up front; only a visible
    // one is an error.
    for (QScrollBar* bar : page->findChildren<QScrollBar*>()) EXPECT_FALSE(bar->isVisible()) << size.width() << "x" << size.height();
  }
}

}  // namespace
}  // namespace veldra
