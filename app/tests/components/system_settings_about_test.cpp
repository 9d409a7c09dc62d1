// The about screen's update check against the local test panel: a newer release offered, the
// installed one up to date, an unreachable panel a failure.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "actions/actions_test_support.h"
#include "components/components_test_support.h"
#include "components/system_settings_runs_support.h"
#include "actions/update_action.h"
#include "panel/zavedo_app_update.h"
#include "panel/zavedo_config.h"
#include "panel/zavedo_controller.h"
#include "panel/zavedo_store.h"
#include "panel/zavedo_test_panel.h"
#include "state/providers/progress.h"
#include "components/app_logo.h"
#include "manager/window_header.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "views/about_view.h"

using namespace veldra;

namespace system_settings_runs {

using namespace veldra::state;
using namespace veldra::actions;

// A managed profile that always syncs; the update check never looks at it.
class QuietProfiles : public ZAvedoManagedProfiles {
 public:
  qint64 reserveId() override { return 9; }
  bool exists(qint64) const override { return true; }
  QCoro::Task<bool> canUseCached(qint64) override { co_return true; }
  QCoro::Task<void> sync(qint64, QUrl, QString) override { co_return; }
  QCoro::Task<void> remove(qint64) override { co_return; }
};

// The about screen's check over the local test panel's update endpoint, signed in; the
// offer, the alert and the failure are recorded where the dialogs would show them.
struct AboutPanelRig {
  // The panel publishes releases for Windows, macOS and Android only: the feed is read as the
  // Windows build reads it, a Linux build is never offered one.
  AboutPanelRig(test::TestPanel& panel, const QString& platform) {
    LocalConfigEncryption::installKeyLoader(std::make_shared<FixedKey>());
    ZAvedoConfig config = ZAvedoConfig::fromJson(panel.configDocument());
    config.baseUrl = panel.base(0);
    auto secrets = std::make_shared<ZAvedoSealedFileSecretStore>(dir.filePath(QStringLiteral("secrets")));
    controller = std::make_unique<ZAvedoController>(config, std::make_shared<QuietProfiles>(),
                                                    std::make_shared<SecureZAvedoStore>(secrets, nullptr));
    test::runSync(controller->initialize());
    controller->finishInitialization();
    test::runSync(controller->login(QStringLiteral("user@example.com"), QStringLiteral("secret"), false));
    hooks = UpdateHooks::processDefaults();
    hooks.installedVersion = [] { return QStringLiteral("1.2.3"); };
    ZAvedoController* panelClient = controller.get();
    hooks.fetchRelease = zavedoReleaseFeed([panelClient]() -> QCoro::Task<ZAvedoController*> { co_return panelClient; },
                                           platform);
    hooks.showOffer = [this](UpdateOfferDialog offer) -> QCoro::Task<UpdateOfferAnswer> {
      offers << offer.version;
      co_return UpdateOfferAnswer::cancelled;
    };
    hooks.showAlert = [this](QString, QString text) { alerts << text; };
    rig = std::make_unique<test::ActionsRig>(std::vector<Override>{updateHooksProvider.overrideWithValue(&hooks)});
    GlobalState::instance().setDialogs({[this](const QString& text, bool) { failures << text; },
                                        [this](const QString&, const QString& text) { failures << text; }, {}});
  }
  ~AboutPanelRig() { rig.reset(); }
  // Presses "Check for updates" and waits until the check is over.
  void check(AboutView& view) {
    state::Container& c = rig->c();
    view.handleCheckUpdate();
    test::spinUntil([&] { return c.read(state::loadingProvider(LoadingTag::checkUpdate)); }, 2000);
    test::spinUntil([&] { return !c.read(state::loadingProvider(LoadingTag::checkUpdate)); }, 8000);
    QCoreApplication::processEvents();
  }
  QTemporaryDir dir;
  std::unique_ptr<ZAvedoController> controller;
  UpdateHooks hooks;
  std::unique_ptr<test::ActionsRig> rig;
  QStringList offers, alerts, failures;
};

}  // namespace system_settings_runs

using namespace system_settings_runs;

// "Check for updates" on the about screen against the local test panel: a newer release is
// offered, the installed one is reported up to date, an unreachable panel is a failure; the
// button is off while the check runs.
TEST(SystemSettingsAbout, TheUpdateCheckReportsNewerUpToDateAndFailure) {
  AppLocalizations::load(Locale{QStringLiteral("en"), std::nullopt, std::nullopt});
  test::TestPanel panel(1);
  const AppLocalizations t;
  panel.setAppVersion(Json{{"windows_version", "1.3.0+7"}, {"windows_download_url", "https://dl.example/veldra.tar.gz"}});
  {
    // This platform's own build is offered nothing and is told it is up to date.
    AboutPanelRig linux(panel, QStringLiteral("linux"));
    AboutView own(linux.rig->c());
    linux.check(own);
    EXPECT_TRUE(linux.offers.isEmpty());
    EXPECT_EQ(linux.alerts, QStringList{t.checkUpdateError()});
    EXPECT_TRUE(linux.failures.isEmpty());
  }
  AboutPanelRig about(panel, QStringLiteral("windows"));
  AboutView view(about.rig->c());
  test::installComponentTexts(&view);

  panel.setAppVersion(Json{{"windows_version", "1.3.0+7"}, {"windows_download_url", "https://dl.example/veldra.tar.gz"}});
  about.check(view);
  EXPECT_EQ(about.offers, QStringList{QStringLiteral("v1.3.0")}) << about.failures.join("; ").toStdString();
  EXPECT_TRUE(about.alerts.isEmpty());

  panel.setAppVersion(Json{{"windows_version", "1.2.3+1"}, {"windows_download_url", "https://dl.example/veldra.tar.gz"}});
  about.check(view);
  EXPECT_EQ(about.offers.size(), 1);
  EXPECT_EQ(about.alerts, QStringList{t.checkUpdateError()}) << "up to date";

  panel.setFault(0, test::PanelFault::down);
  about.check(view);
  EXPECT_EQ(about.offers.size(), 1);
  EXPECT_EQ(about.alerts.size(), 1);
  EXPECT_EQ(about.failures, QStringList{t.zavedoNetworkError()});
  EXPECT_TRUE(view.canCheck()) << "the button is back once the check is over";
}

namespace veldra {
namespace {

// How far two images of one size differ: the mean of the largest channel difference per pixel.
double meanDifference(const QImage& a, const QImage& b) {
  double sum = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
      sum += std::max({std::abs(p.red() - q.red()), std::abs(p.green() - q.green()), std::abs(p.blue() - q.blue())});
    }
  }
  return sum / (a.width() * a.height());
}

// The caption bar and the About tile draw the program's one mark: the logo of the sign-in
// page, not a glyph of their own.
TEST(SystemSettingsAbout, TheAboutTileAndTheCaptionBarShowTheSignInLogo) {
  const QImage& logo = AppLogo::image();
  ASSERT_FALSE(logo.isNull());
  const auto scheme = orvia::seededColorScheme(orvia::Brightness::light, orvia::Color::fromArgb(0xFFE91E63));
  QImage painted(68, 68, QImage::Format_ARGB32_Premultiplied);
  painted.fill(Qt::white);
  {
    QPainter p(&painted);
    manager::paintProgramIcon(p, QRectF(0, 0, 68, 68), scheme);
  }
  QImage expected(68, 68, QImage::Format_ARGB32_Premultiplied);
  expected.fill(Qt::white);
  {
    QPainter p(&expected);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(0, 0, 68, 68), logo);
  }
  EXPECT_LT(meanDifference(painted, expected), 3.0);
  EXPECT_EQ(manager::programLogo().constBits(), logo.constBits()) << "one decoded picture";
}

// The window's icon keeps no picture of its own (a second 256 KiB beside the logo) and gives
// the window system what an icon read from the asset gives.
TEST(SystemSettingsAbout, TheWindowIconIsTheAssetsPictureMadeWhenAsked) {
  const QIcon icon = manager::programIcon();
  const QIcon asset(QStringLiteral(":/assets/images/icon.png"));
  ASSERT_FALSE(icon.isNull());
  ASSERT_EQ(icon.availableSizes(), asset.availableSizes());
  for (const QSize& size : {QSize(256, 256), QSize(64, 64), QSize(16, 16)}) {
    EXPECT_EQ(icon.pixmap(size).toImage(), asset.pixmap(size).toImage()) << size.width();
  }
  QImage painted(48, 48, QImage::Format_ARGB32_Premultiplied), expected = painted;
  painted.fill(Qt::white);
  expected.fill(Qt::white);
  for (auto [target, from] : {std::pair{&painted, &icon}, std::pair{&expected, &asset}}) {
    QPainter p(target);
    from->paint(&p, QRect(0, 0, 48, 48));
  }
  EXPECT_EQ(painted, expected);
}

}  // namespace
}  // namespace veldra
