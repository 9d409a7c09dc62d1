// The panel home in the built program on a private X server and session bus, against the local
// test panel, driven as a screen reader drives it (AT-SPI) and by the pointer: the announcements
// (unread mark, an HTML and a Markdown notice with their pictures, marks kept over a restart),
// the "My plan" sheet and its purchase buttons, the short window that drops the speed card,
// and the home of a lapsed or missing plan. Pictures at 1280×800 and 400×800, light and dark
// (build folder, tests/panel/panelhome_*.png).
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>

#include <atomic>
#include <functional>
#include <optional>

#include "base/json.h"
#include "models/config.h"
#include "panel/zavedo_test_panel.h"
#include "support/test_support.h"
#include "tests/shell/panel_desk.h"
#include "tests/shell/panel_program.h"
#include "tests/shell/panel_sign_in.h"

namespace {

using veldra::Json;
using veldra::test::PanelDesk;
using veldra::test::PanelDeskProgram;
using veldra::test::PanelUser;
using veldra::test::spinUntil;
using veldra::test::TestPanel;

QString homeShotFolder() {
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/panel");
  QDir().mkpath(dir);
  return dir;
}

// Signs the test panel's account in by typing, as a user does; true once the home shows.
bool homeSignIn(const PanelDesk& desk, PanelDeskProgram& program, const QString& window) {
  return program.waitFor(QStringLiteral("panel gate: sign-in")) && veldra::test::typeTestPanelSignIn(desk, program, window) &&
         program.waitFor(QStringLiteral("panel home: "), 20000);
}

// Pictures of the window at both sizes; the window is left at 1280×800.
void homeShoot(const PanelDesk& desk, const QString& window, const QString& name) {
  veldra::test::shootAtBothWidths(desk, window, [&](QSize size) { return homeShotFolder() + QStringLiteral("/%1_%2x%3.png").arg(name).arg(size.width()).arg(size.height()); });
}

// A press as a screen reader makes it, else with the pointer where the reader says the control
// is (at once for a control the reader cannot press, such as the plan card); true once `done`
// holds.
bool homePress(const PanelDesk& desk, const QString& pattern, const std::function<bool()>& done) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    const PanelDesk::ReaderPress press = desk.pressOrLocate(pattern, 10);
    if (press.pressed && spinUntil(done, 4000)) return true;
    if (const std::optional<QPoint> at = press.centre ? press.centre : desk.centre(pattern, 10)) {
      desk.xdotool({"mousemove", QString::number(at->x()), QString::number(at->y())});
      desk.xdotool({"click", "1"});
    }
    if (spinUntil(done, 4000)) return true;
  }
  return false;
}

bool homeShows(const PanelDesk& desk, const QString& pattern, int seconds = 10) {
  return desk.act(pattern, QStringLiteral("exists"), seconds);
}
bool homeGone(const PanelDesk& desk, const QString& pattern, int seconds = 10) {
  return desk.act(pattern, QStringLiteral("absent"), seconds);
}

// A picture the notices show: a block of one strong colour that the test finds again.
constexpr QRgb kPictureColour = 0xFFE0108A;
std::string picturePng() { return veldra::test::solidPng(QSize(160, 90), kPictureColour); }

int pictureArea(const QImage& shot) {
  int n = 0;
  for (int y = 0; y < shot.height(); y += 2) {
    for (int x = 0; x < shot.width(); x += 2) {
      const QColor c = shot.pixelColor(x, y);
      if (std::abs(c.red() - 0xE0) < 12 && std::abs(c.green() - 0x10) < 12 && std::abs(c.blue() - 0x8A) < 12) ++n;
    }
  }
  return n;
}

// The HTML notice's picture at `htmlPicture`, the Markdown notice's at `picture`.
Json noticesWithPictures(const QString& picture, const QString& htmlPicture) {
  const std::string pic = picture.toStdString();
  const std::string htmlPic = htmlPicture.toStdString();
  return Json::array({
      Json{{"id", 11},
           {"title", "Maintenance on Sunday"},
           {"created_at", 1767225600},
           {"content", "<h2>Night <b>works</b></h2><p>Node <b>HK-2</b> is under <i>maintenance</i> from 02:00.</p>"
                       "<ul><li>Switch to <a href=\"https://status.example/nodes\">another node</a></li><li>Or wait an hour</li></ul>"
                       "<p><img src=\"" + htmlPic + "\" alt=\"Node map\"></p><script>document.title='x'</script>"}},
      Json{{"id", 12},
           {"title", "New plans"},
           {"created_at", 1767312000},
           {"content", "## Faster plans\n\nWe added **two plans**:\n\n1. *Lite* for phones\n2. **Pro** for everyone\n\n"
                       "See the [shop](https://shop.example/plans).\n\n![Plan chart](" + pic + ")\n"}},
  });
}

}  // namespace

// The bell shows the unread mark; the announcements page renders the HTML notice and the
// Markdown notice (headings, lists, emphasis, links, pictures fetched over https) and marks them
// read once seen, so the mark is gone, and stays gone after a restart.
TEST(PanelHomeX11, AnnouncementsShowTheMarkRenderBothFormsAndStayReadAfterARestart) {
  TestPanel panel(1);
  panel.setDocument("noticepicture", picturePng());
  // A picture under an authority that the configuration does not name is never read.
  veldra::test::TestCa otherCa("VELDRA Other Picture CA");
  veldra::test::LocalServer other(otherCa);
  std::atomic<int> otherHits{0};
  other.on().Get("/picture.png", [&](const httplib::Request&, httplib::Response& res) {
    ++otherHits;
    res.set_content(picturePng(), "image/png");
  });
  other.start();
  panel.setNotices(noticesWithPictures(panel.base(0) + QStringLiteral("/docs/noticepicture"),
                                       other.url(QStringLiteral("/picture.png"))));
  veldra::test::PanelProgramFolder folder(QStringLiteral(VELDRA_OUT_DIR), panel.configDocument());
  ASSERT_TRUE(folder.valid());
  PanelUser user;
  for (const veldra::ThemeMode mode : {veldra::ThemeMode::light, veldra::ThemeMode::dark}) {
    const bool first = mode == veldra::ThemeMode::light;
    const QString tag = first ? QStringLiteral("light") : QStringLiteral("dark");
    SCOPED_TRACE(tag.toStdString());
    PanelDesk desk;
    const QString missing = desk.start();
    ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
    user.writeTheme(mode);
    PanelDeskProgram program(desk, user, folder.program());
    const QString window = desk.visibleWindow();
    ASSERT_FALSE(window.isEmpty());
    desk.xdotool({"windowsize", window, "1280", "800"});
    if (first) {
      ASSERT_TRUE(homeSignIn(desk, program, window)) << program.output().toStdString();
      // Fetched after sign-in: two unread notices.
      ASSERT_TRUE(homeShows(desk, QStringLiteral("^Unread announcements$"), 30)) << program.output().toStdString();
      desk.settled(window, homeShotFolder() + QStringLiteral("/panelhome_unread_light_1280x800.png"));
    } else {
      ASSERT_TRUE(program.waitFor(QStringLiteral("panel home: "))) << program.output().toStdString();
      // The marks were stored: no unread mark after the restart.
      ASSERT_TRUE(homeShows(desk, QStringLiteral("^Announcements$"), 30)) << program.output().toStdString();
      EXPECT_TRUE(homeGone(desk, QStringLiteral("^Unread announcements$"), 5));
    }
    // The page at both widths (it is opened again after the window changed its width).
    for (const QSize size : {QSize(1280, 800), QSize(400, 800)}) {
      SCOPED_TRACE(size.width());
      desk.xdotool({"windowsize", window, QString::number(size.width()), QString::number(size.height())});
      const QString bell = first && size.width() == 1280 ? QStringLiteral("^Unread announcements$") : QStringLiteral("^Announcements$");
      ASSERT_TRUE(homeShows(desk, bell, 15)) << program.output().toStdString();
      ASSERT_TRUE(homePress(desk, bell, [&] { return homeShows(desk, QStringLiteral("^Maintenance on Sunday$"), 2); }))
          << program.output().toStdString();
      // Both notices, newest first, with their headings, list items, emphasis and link texts.
      for (const char* text : {"^New plans$", "Faster plans", "two plans", "Lite", "for everyone", "shop", "Night works", "HK-2",
                               "another node", "Or wait an hour"}) {
        EXPECT_TRUE(homeShows(desk, QString::fromLatin1(text), 10)) << text;
      }
      // The script contributes nothing.
      EXPECT_TRUE(homeGone(desk, QStringLiteral("document\\.title"), 2));
      // The Markdown notice's picture is drawn (fetched over https, or from the cache).
      QImage shot;
      EXPECT_TRUE(spinUntil([&] {
        shot = desk.grab(window, homeShotFolder() + QStringLiteral("/panelhome_notices_probe.png"));
        return pictureArea(shot) > (size.width() == 1280 ? 500 : 300);
      }, 15000)) << "no notice picture drawn";
      const QString file = homeShotFolder() + QStringLiteral("/panelhome_notices_%1_%2x800.png").arg(tag).arg(size.width());
      EXPECT_EQ(desk.settled(window, file).size(), size) << file.toStdString();
      // Back on the home page the mark is gone: the notices were seen.
      desk.xdotool({"key", "Escape"});
      EXPECT_TRUE(homeShows(desk, QStringLiteral("^Announcements$"), 15)) << program.output().toStdString();
      EXPECT_TRUE(homeGone(desk, QStringLiteral("^Unread announcements$"), 5));
    }
    EXPECT_GE(panel.hits(0, "/docs/noticepicture"), 1) << "the pictures are fetched";
    EXPECT_EQ(otherHits.load(), 0) << "certificates are still checked";
    desk.xdotool({"windowsize", window, "1280", "800"});
    program.stop();
  }
}

namespace {

// Stored cards for the next start, the rest of the settings kept.
bool storeCards(const PanelUser& user, const std::vector<std::string>& cards) {
  QFile prefs(user.dataFolder() + "/preferences.json");
  if (!prefs.open(QIODevice::ReadOnly)) return false;
  Json file = Json::parse(prefs.readAll().toStdString(), nullptr, false);
  prefs.close();
  Json config = Json::parse(file["corvane.config"].get<std::string>(), nullptr, false);
  if (!config.is_object()) return false;
  config["appSettingProps"]["zavedoDashboardWidgets"] = cards;
  config["appSettingProps"]["adaptiveZavedoDashboard"] = false;
  file["corvane.config"] = veldra::dumpJson(config).toStdString();
  if (!prefs.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  prefs.write(veldra::dumpJson(file));
  return true;
}

}  // namespace

// A window too short for every card drops the network-speed card, for the eye and for a screen
// reader alike, and shows it again once the window is tall enough.
TEST(PanelHomeX11, AShortWindowDropsTheSpeedCardAndATallOneShowsItAgain) {
  PanelDesk desk;
  const QString missing = desk.start();
  ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
  TestPanel panel(1);
  veldra::test::PanelProgramFolder folder(QStringLiteral(VELDRA_OUT_DIR), panel.configDocument());
  ASSERT_TRUE(folder.valid());
  PanelUser user;
  user.writeTheme(veldra::ThemeMode::light);
  {
    PanelDeskProgram program(desk, user, folder.program());
    const QString window = desk.visibleWindow();
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(homeSignIn(desk, program, window)) << program.output().toStdString();
    program.stop();
  }
  ASSERT_TRUE(storeCards(user, {"currentOutbound", "networkSpeed", "outboundMode", "profiles"}));
  PanelDeskProgram program(desk, user, folder.program());
  ASSERT_TRUE(program.waitFor(QStringLiteral("panel home: currentOutbound,networkSpeed,outboundMode,profiles"), 40000))
      << program.output().toStdString();
  const QString window = desk.visibleWindow();
  ASSERT_FALSE(window.isEmpty());
  const auto sized = [&](int height) {
    desk.xdotool({"windowsize", window, "1280", QString::number(height)});
    return desk.settled(window, homeShotFolder() + QStringLiteral("/panelhome_column_1280x%1.png").arg(height));
  };
  sized(1000);
  EXPECT_TRUE(homeShows(desk, QStringLiteral("^Network speed$"), 15)) << "tall: every card";
  sized(560);
  EXPECT_TRUE(homeGone(desk, QStringLiteral("^Network speed$"), 15)) << "short: the speed card is dropped";
  EXPECT_TRUE(homeShows(desk, QStringLiteral("^My plan$"), 5)) << "the cards below it move up";
  sized(1000);
  EXPECT_TRUE(homeShows(desk, QStringLiteral("^Network speed$"), 15)) << "tall again: it comes back";
}

// An expired plan: only the plan card under the header and no "Edit dashboard". No plan at all:
// the guidance alone, no cards.
TEST(PanelHomeX11, ALapsedPlanShowsOnlyThePlanCardAndNoPlanOnlyTheGuidance) {
  TestPanel panel(1);
  veldra::test::PanelProgramFolder folder(QStringLiteral(VELDRA_OUT_DIR), panel.configDocument());
  ASSERT_TRUE(folder.valid());
  const Json expired{{"plan_id", 1}, {"plan", {{"name", "Basic"}}}, {"u", 0}, {"d", 0}, {"transfer_enable", 1000},
                     {"expired_at", QDateTime::currentDateTimeUtc().addDays(-2).toSecsSinceEpoch()}};
  const Json none{{"plan_id", nullptr}, {"plan", nullptr}, {"u", 0}, {"d", 0}, {"transfer_enable", 0}, {"expired_at", nullptr}};
  PanelUser user;
  for (const veldra::ThemeMode mode : {veldra::ThemeMode::light, veldra::ThemeMode::dark}) {
    const bool lapsed = mode == veldra::ThemeMode::light;
    SCOPED_TRACE(lapsed ? "expired, light" : "no plan, dark");
    panel.setSubscription(lapsed ? expired : none);
    PanelDesk desk;
    const QString missing = desk.start();
    ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
    user.writeTheme(mode);
    PanelDeskProgram program(desk, user, folder.program());
    const QString window = desk.visibleWindow();
    ASSERT_FALSE(window.isEmpty());
    desk.xdotool({"windowsize", window, "1280", "800"});
    if (lapsed) {
      ASSERT_TRUE(homeSignIn(desk, program, window)) << program.output().toStdString();
    } else {
      ASSERT_TRUE(program.waitFor(QStringLiteral("panel gate: home"))) << program.output().toStdString();
    }
    // The home as built once the subscription is read.
    const QString cards = lapsed ? QStringLiteral("panel home: profiles\n") : QStringLiteral("panel home: \n");
    ASSERT_TRUE(program.waitFor(cards, 30000)) << program.output().toStdString();
    if (lapsed) {
      EXPECT_TRUE(homeShows(desk, QStringLiteral("^Your plan has expired$"), 15));
      EXPECT_TRUE(homeShows(desk, QStringLiteral("^My plan$"), 5));
    } else {
      EXPECT_TRUE(homeShows(desk, QStringLiteral("^No plan yet$"), 15)) << program.output().toStdString();
      EXPECT_TRUE(homeGone(desk, QStringLiteral("^My plan$"), 5));
      EXPECT_TRUE(homeShows(desk, QStringLiteral("^Edit dashboard$"), 5)) << "editing stays open without a plan";
    }
    EXPECT_TRUE(homeGone(desk, QStringLiteral("^Outbound mode$"), 5));
    if (lapsed) EXPECT_TRUE(homeGone(desk, QStringLiteral("^Edit dashboard$"), 5));
    homeShoot(desk, window, lapsed ? QStringLiteral("panelhome_expired_light") : QStringLiteral("panelhome_noplan_dark"));
    program.stop();
  }
}

// "My plan" opens its sheet with the panel's figures (plan, days left, expiry, the traffic
// used of the allowance: 92 %, past the reset's 90 % and short of the reminder's 95 %); "Renew
// plan" and "Reset traffic" open the plan
// purchase sheet, which asks the panel for the plan.
TEST(PanelHomeX11, MyPlanSheetShowsThePanelsFiguresAndItsButtonsOpenThePurchaseSheet) {
  const qint64 gib = 1024LL * 1024 * 1024;
  const QDateTime expiry = QDateTime::currentDateTimeUtc().addDays(10).addSecs(-600);
  TestPanel panel(1);
  panel.setSubscription(Json{{"plan_id", 1}, {"plan", {{"name", "Pro yearly"}}}, {"u", 5 * gib}, {"d", 4 * gib + gib / 5},
                             {"transfer_enable", 10 * gib}, {"expired_at", expiry.toSecsSinceEpoch()}, {"token", TestPanel::kToken},
                             {"subscribe_url", (panel.base(0) + QStringLiteral("/sub?token=") + QString::fromLatin1(TestPanel::kToken)).toStdString()}});
  panel.setPlans(Json::array({Json{{"id", 1}, {"name", "Pro yearly"}, {"year_price", 9900}, {"reset_price", 500}, {"renew", 1}}}));
  veldra::test::PanelProgramFolder folder(QStringLiteral(VELDRA_OUT_DIR), panel.configDocument());
  ASSERT_TRUE(folder.valid());
  PanelUser user;
  for (const veldra::ThemeMode mode : {veldra::ThemeMode::light, veldra::ThemeMode::dark}) {
    const bool first = mode == veldra::ThemeMode::light;
    const QString tag = first ? QStringLiteral("light") : QStringLiteral("dark");
    SCOPED_TRACE(tag.toStdString());
    PanelDesk desk;
    const QString missing = desk.start();
    ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
    user.writeTheme(mode);
    PanelDeskProgram program(desk, user, folder.program());
    const QString window = desk.visibleWindow();
    ASSERT_FALSE(window.isEmpty());
    if (first) {
      ASSERT_TRUE(homeSignIn(desk, program, window)) << program.output().toStdString();
    } else {
      ASSERT_TRUE(program.waitFor(QStringLiteral("panel home: "))) << program.output().toStdString();
    }
    for (const QSize size : {QSize(1280, 800), QSize(400, 800)}) {
      SCOPED_TRACE(size.width());
      desk.xdotool({"windowsize", window, QString::number(size.width()), QString::number(size.height())});
      ASSERT_TRUE(homePress(desk, QStringLiteral("^My plan$"), [&] { return homeShows(desk, QStringLiteral("^Expiry date$"), 2); }))
          << program.output().toStdString();
      for (const QString& text : {QStringLiteral("^Pro yearly$"), QStringLiteral("^10 days$"), QStringLiteral("^") + expiry.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) + QStringLiteral("$"),
                                  QStringLiteral("^No reset time available$"), QStringLiteral("^9\\.2 GB / 10 GB$"), QStringLiteral("^user@example\\.com$")}) {
        EXPECT_TRUE(homeShows(desk, text, 10)) << text.toStdString();
      }
      const QString file = homeShotFolder() + QStringLiteral("/panelhome_plan_%1_%2x800.png").arg(tag).arg(size.width());
      EXPECT_EQ(desk.settled(window, file).size(), size);
      if (size.width() == 1280) {
        // Each purchase button opens the purchase sheet for the plan.
        for (const QString& button : {QStringLiteral("^Renew plan$"), QStringLiteral("^Reset traffic$")}) {
          SCOPED_TRACE(button.toStdString());
          const int asked = panel.hits(0, "/api/v1/user/plan/fetch");
          ASSERT_TRUE(homePress(desk, button, [&] { return panel.hits(0, "/api/v1/user/plan/fetch") > asked; }))
              << program.output().toStdString();
          EXPECT_TRUE(homeShows(desk, QStringLiteral("^Confirm order"), 15));
          if (first) {
            desk.settled(window, homeShotFolder() + QStringLiteral("/panelhome_plan_%1_light_1280x800.png")
                                                        .arg(button.contains(QStringLiteral("Renew")) ? "renew" : "reset"));
          }
          desk.xdotool({"key", "Escape"});
          EXPECT_TRUE(homeShows(desk, QStringLiteral("^Expiry date$"), 10)) << "back on the plan sheet";
        }
      }
      desk.xdotool({"key", "Escape"});
      EXPECT_TRUE(homeGone(desk, QStringLiteral("^Expiry date$"), 10));
    }
    program.stop();
  }
}
