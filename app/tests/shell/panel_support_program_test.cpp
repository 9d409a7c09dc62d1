// The built program's live support against the local test panel and the support stand-in: the
// sidebar's "Contact support" loads the chat once and shows it, also as it changes after loading;
// a kept chat opens again without a load, at 1280 px in the desktop form and at 400 px in the
// bottom sheet; a picture in the chat opens the preview with the picture; once a conversation is
// stored, the chat is preloaded while the user is on home and opens, drawn, without a second load.
// Pictures at 1280×800 and 400×800, light and dark (build folder, tests/panel/support_program_*.png).
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>

#include "base/json.h"
#include "panel/zavedo_test_panel.h"
#include "panel/zavedo_test_support_service.h"
#include "support/test_support.h"
#include "tests/shell/panel_desk.h"
#include "tests/shell/panel_program.h"
#include "tests/shell/panel_sign_in.h"
#include "tests/shell/unprivileged_run.h"

namespace {

using veldra::Json;
using veldra::test::PanelDesk;
using veldra::test::PanelDeskProgram;
using veldra::test::TestPanel;
using veldra::test::TestSupportService;

// Hands over its conversation's tokens and loads at once, as the service's chat does once
// configured; its header takes its colour a moment later, when nothing else in the window
// changes, as a reply arriving in an open chat does.
const char* kChatFrame = R"(<!doctype html><html><body style="font-family:sans-serif;margin:0">
<div id="head" style="padding:16px;height:120px;background:#f4f4f4;color:white">Support chat</div>
<div style="padding:16px">Agent Ada: Hello! How can we help you today?</div>
<a href="https://docs.example/help" target="_blank" style="display:block;height:60px;background:#1b8a3a"></a>
<div id="picture" style="height:60px;background:#e8871e"></div>
<a href="/file.txt" download="file.txt" style="display:block;height:60px;background:#8a1b7a"></a>
<script>
document.getElementById('picture').addEventListener('click', function () {
  window.parent.postMessage({ type: 'image', url: location.origin + '/picture.png' }, '*');
});
window.addEventListener('message', function (e) {
  if (e.source !== window.parent || !e.data) return;
  if (e.data.type !== 'configure') return;
  // The conversation's tokens, which the application stores to restore the chat later.
  window.parent.postMessage({ type: 'tokens', visitorToken: 'visitor-1', sessionToken: 'session-1' }, '*');
  window.parent.postMessage({ type: 'loaded' }, '*');
  setTimeout(function () { document.getElementById('head').style.background = '#2f6fed'; }, 1500);
});
window.parent.postMessage({ type: 'ready' }, '*');
</script></body></html>)";

QString supportShotFolder() {
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/panel");
  QDir().mkpath(dir);
  return dir;
}

// The pixels of about colour `rgb` (every other one) right of `left` in `shot`: how many, and
// their centre.
struct ColourArea {
  int count = 0;
  QPoint centre;
};
ColourArea areaOf(const QImage& shot, QRgb rgb, int tolerance, int left = 0) {
  qint64 sx = 0, sy = 0;
  ColourArea area;
  for (int y = 0; y < shot.height(); y += 2) {
    for (int x = left; x < shot.width(); x += 2) {
      const QColor c = shot.pixelColor(x, y);
      if (std::abs(c.red() - qRed(rgb)) <= tolerance && std::abs(c.green() - qGreen(rgb)) <= tolerance &&
          std::abs(c.blue() - qBlue(rgb)) <= tolerance) {
        sx += x, sy += y, ++area.count;
      }
    }
  }
  if (area.count > 0) area.centre = QPoint(static_cast<int>(sx / area.count), static_cast<int>(sy / area.count));
  return area;
}

std::optional<QPoint> centreOf(const QImage& shot, QRgb rgb, int left) {
  const ColourArea area = areaOf(shot, rgb, 0, left);
  return area.count >= 100 ? std::optional<QPoint>(area.centre) : std::nullopt;
}

// The chat frame's coloured header, on screen: the web content is drawn by the engine, not
// readable through the accessibility bus, so its colour stands for it.
bool showsChatHeader(const QImage& shot) { return areaOf(shot, 0x2f6fed, 5).count > 800; }

// The window's settled picture once `ready` holds for it (or the last one after the time limit);
// the window is looked up each time.
QImage shotWhen(const PanelDesk& desk, QString& window, const QString& file, const std::function<bool(const QImage&)>& ready) {
  QImage shot;
  veldra::test::spinUntil([&] {
    window = desk.visibleWindow();
    shot = desk.settled(window, file);
    return ready(shot);
  }, 60000);
  return shot;
}

// The window's picture once it shows the chat's header, or once it does not.
QImage chatShot(const PanelDesk& desk, QString& window, const QString& file, bool shown = true) {
  return shotWhen(desk, window, file, [shown](const QImage& shot) { return showsChatHeader(shot) == shown; });
}

// The chat's picture, one strong colour the preview is found by.
constexpr QRgb kPictureColour = 0xFF12B5A4;
bool showsPicture(const QImage& shot) { return areaOf(shot, kPictureColour, 4).count > 4000; }

// One field of `pid`'s status, without its name.
QString statusField(qint64 pid, const char* name) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return {};
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith(name)) return QString::fromLatin1(line.mid(qstrlen(name))).trimmed();
  }
  return {};
}

// How often the web engine's compositor thread in `pid` woke during one second (its voluntary
// switches); none when the process has no such thread.
std::optional<long long> compositorWakesPerSecond(qint64 pid) {
  const auto wakes = [pid]() -> std::optional<long long> {
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      QFile comm(tasks + QLatin1Char('/') + tid + QStringLiteral("/comm"));
      if (!comm.open(QIODevice::ReadOnly) || !comm.readAll().startsWith("VizCompositor")) continue;
      QFile status(tasks + QLatin1Char('/') + tid + QStringLiteral("/status"));
      if (!status.open(QIODevice::ReadOnly)) return std::nullopt;
      for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("voluntary_ctxt_switches:")) return line.mid(24).trimmed().toLongLong();
      }
    }
    return std::nullopt;
  };
  const auto before = wakes();
  veldra::test::spinUntil([] { return false; }, 1000);
  const auto after = wakes();
  if (!before || !after) return std::nullopt;
  return *after - *before;
}

// The processes whose program is `path` and whose arguments hold `argument`.
QStringList processesRunning(const QString& path, const QString& argument) {
  QStringList found;
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
    if (!cmdline.open(QIODevice::ReadOnly)) continue;
    // A process may have set its title in place of its arguments: one text with spaces.
    const QString words = QString::fromLocal8Bit(cmdline.readAll()).replace(QChar(0), QChar(' ')) + QLatin1Char(' ');
    if (words.startsWith(path + QLatin1Char(' ')) && words.contains(QLatin1Char(' ') + argument + QLatin1Char(' '))) found << entry;
  }
  return found;
}

// The files `pid` has mapped.
QString mappedFiles(qint64 pid) {
  QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
  return maps.open(QIODevice::ReadOnly) ? QString::fromUtf8(maps.readAll()) : QString();
}

// The engine version in the file name of the engine library that `pid` maps ("6.4.2" for
// ".../libQt6WebEngineCore.so.6.4.2"), empty when it maps none.
QString mappedEngineVersion(qint64 pid) {
  static const QRegularExpression library(QStringLiteral("libQt6WebEngineCore\\.so\\.([0-9.]+)\\s*$"),
                                          QRegularExpression::MultilineOption);
  return library.match(mappedFiles(pid)).captured(1);
}

// The engine version that the program's own child program runs with, as it says when started
// alone ("VELDRAWebProcess(6.4.2/102.0.5005.177)").
QString webProcessEngineVersion() {
  QProcess child;
  child.start(QStringLiteral(VELDRA_OUT_DIR "/VELDRAWebProcess"), {});
  if (!child.waitForFinished(30000)) return {};
  static const QRegularExpression said(QStringLiteral("\\(([0-9.]+)/"));
  return said.match(QString::fromUtf8(child.readAllStandardOutput() + child.readAllStandardError())).captured(1);
}

// Whether a child of `pid` runs the program `name`.
bool runsChild(qint64 pid, const QString& name) {
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QString text = QString::fromUtf8(stat.readAll());
    const qsizetype close = text.lastIndexOf(QLatin1Char(')'));
    if (text.mid(text.indexOf(QLatin1Char('(')) + 1).startsWith(name.left(15)) &&
        text.mid(close + 2).split(QLatin1Char(' ')).value(1).toLongLong() == pid)
      return true;
  }
  return false;
}

// A test panel and the support stand-in, named in the built-in configuration of a program folder
// whose root bundle trusts their authority (the chat's picture preview and inbox), on a desk.
struct SupportProgramRig {
  TestPanel panel{1};
  TestSupportService service{panel.ca()};
  std::optional<veldra::test::PanelProgramFolder> folder;
  PanelDesk desk;
  // Empty when all is ready, else what is missing.
  QString start() {
    Json client = panel.configDocument();
    client["extensions"]["liveSupport"] = Json{{"baseURL", service.origin().toStdString()},
                                               {"inboxID", TestSupportService::kInbox},
                                               {"timezone", "Europe/Berlin"}};
    folder.emplace(QStringLiteral(VELDRA_OUT_DIR), client);
    if (!folder->valid() || !folder->trustAuthority(panel.ca().caPem())) return QStringLiteral("no program folder");
    // The folder's own folder is the owner's alone; the program may run as nobody.
    if (veldra::test::startsAsNobody()) {
      QFile::setPermissions(QFileInfo(folder->program()).absolutePath(),
                            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                QFileDevice::ExeOther | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
    }
    return desk.start();
  }
  QString program() const { return folder->program(); }
};

// Signs the test panel's account in by keys in a window of 1280 × 800 px: the window, once its
// picture at that size has settled (none when the sign-in did not happen).
QString signedInWindow(const PanelDesk& desk, PanelDeskProgram& program) {
  if (!program.waitFor("panel gate: sign-in")) return {};
  QString window = desk.visibleWindow();
  if (window.isEmpty()) return {};
  desk.xdotool({"windowsize", window, "1280", "800"});
  if (!veldra::test::typeTestPanelSignIn(desk, program, window)) return {};
  veldra::test::spinUntil([&] { return desk.settled(window, supportShotFolder() + QStringLiteral("/support_program_signed_in.png")).width() == 1280; },
                          20000);
  return window;
}

}  // namespace

// On the sign-in page, with no support page ever asked for, the program has neither the web
// engine nor a graphics driver mapped (here Mesa's software rasteriser, which the glass
// program does not run on): the glass probe ran in a child that has ended.
TEST(PanelSupportX11, AtRestNeitherTheWebEngineNorAGraphicsDriverIsMapped) {
  TestPanel panel(1);
  veldra::test::PanelProgramFolder folder(QStringLiteral(VELDRA_OUT_DIR), panel.configDocument());
  ASSERT_TRUE(folder.valid());
  PanelDesk desk;
  const QString missing = desk.start();
  ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
  veldra::test::PanelUser user;
  PanelDeskProgram program(desk, user, folder.program());
  ASSERT_TRUE(program.waitFor("panel gate: sign-in")) << program.output().toStdString();
  ASSERT_TRUE(program.waitFor("first frame")) << program.output().toStdString();
  // The glass panes have painted and asked for the program; its probe ends by itself.
  veldra::test::spinUntil([&] { return false; }, 1000);
  EXPECT_TRUE(veldra::test::spinUntil([&] { return !runsChild(program.pid(), QStringLiteral("orvia-gl-probe")); }, 15000));
  const QString maps = mappedFiles(program.pid());
  ASSERT_FALSE(maps.isEmpty());
  for (const char* library : {"libQt6WebEngineCore", "libQt6Quick.so", "libGLX_mesa", "_dri.so", "libLLVM", "libgallium"})
    EXPECT_FALSE(maps.contains(QLatin1String(library))) << library << " is mapped";
}

TEST(PanelSupportX11, ContactSupportShowsTheChatAndAPreloadedOneWithoutASecondLoad) {
  TestPanel panel(1);
  TestSupportService service(panel.ca());
  service.setFramePage(kChatFrame);
  service.setPicture(veldra::test::solidPng(QSize(320, 200), kPictureColour));
  Json client = panel.configDocument();
  client["extensions"]["liveSupport"] = Json{{"baseURL", service.origin().toStdString()},
                                             {"inboxID", TestSupportService::kInbox},
                                             {"timezone", "Europe/Berlin"}};
  veldra::test::PanelProgramFolder folder(QStringLiteral(VELDRA_OUT_DIR), client);
  ASSERT_TRUE(folder.valid());
  // The web view trusts the stand-in as the configuration's own authority; the program's own
  // network layer (the picture preview, the inbox) through its root bundle.
  ASSERT_TRUE(folder.trustAuthority(panel.ca().caPem()));

  for (const veldra::ThemeMode mode : {veldra::ThemeMode::light, veldra::ThemeMode::dark}) {
    const QString tag = mode == veldra::ThemeMode::dark ? QStringLiteral("dark") : QStringLiteral("light");
    SCOPED_TRACE(tag.toStdString());
    // A desk of its own: programs ended on a desk's bus confuse the next one's lookups.
    PanelDesk desk;
    const QString missing = desk.start();
    ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
    veldra::test::PanelUser user;
    user.writeTheme(mode);
    const QProcessEnvironment extra = veldra::test::supportWebEnvironment(user);
    const int loadsBefore = service.hits("/widget");
    PanelDeskProgram program(desk, user, folder.program(), extra);
    ASSERT_TRUE(program.waitFor("panel gate: sign-in")) << program.output().toStdString();
    QString window = desk.visibleWindow();
    ASSERT_FALSE(window.isEmpty());
    desk.xdotool({"windowsize", window, "1280", "800"});
    ASSERT_TRUE(veldra::test::typeTestPanelSignIn(desk, program, window)) << program.output().toStdString();

    ASSERT_TRUE(desk.act(QStringLiteral("^Contact support$")));
    ASSERT_TRUE(veldra::test::spinUntil([&] { return service.hits("/widget") == loadsBefore + 1; }, 60000))
        << program.output().toStdString();
    // The sheet's card cuts its content to its rounded shape: the chat must still be drawn anew when
    // it changes after it has loaded.
    const QImage shot = chatShot(desk, window, supportShotFolder() + QStringLiteral("/support_program_%1_1280x800.png").arg(tag));
    EXPECT_EQ(shot.size(), QSize(1280, 800));
    ASSERT_TRUE(showsChatHeader(shot)) << "the chat is on screen\n" << program.output().toStdString();

    if (mode == veldra::ThemeMode::light) {
      // Inside the chat: a link asks first and goes to the browser only on "Go"; a picture opens
      // the preview; a file is never downloaded by the view, its address is offered the same way.
      const auto press = [&](QRgb colour) {
        const std::optional<QPoint> at = centreOf(shot, colour, 0);
        if (!at) return false;
        desk.xdotool({"mousemove", "--window", window, QString::number(at->x()), QString::number(at->y()), "click", "1"});
        return true;
      };
      // The dialog's or sheet's scrim darkens the chat.
      const auto covered = [&](const QString& name) {
        return chatShot(desk, window, supportShotFolder() + QStringLiteral("/support_program_light_%1.png").arg(name), false);
      };
      // The dialog's confirming button, by its fill (the accessibility bus does not list it).
      const auto go = [&](const QImage& dialog) {
        const std::optional<QPoint> at = centreOf(dialog, 0x007aff, 300);
        if (!at) return false;
        desk.xdotool({"mousemove", "--window", window, QString::number(at->x()), QString::number(at->y()), "click", "1"});
        return true;
      };
      const QString downloads = user.folder("home") + QStringLiteral("/Downloads");
      ASSERT_TRUE(press(0x1b8a3a));
      EXPECT_FALSE(showsChatHeader(covered(QStringLiteral("link")))) << "the link asks first";
      EXPECT_TRUE(desk.centre(QStringLiteral("^https://docs\\.example/help$"), 40).has_value()) << "with its full address";
      desk.xdotool({"key", "Escape"});
      chatShot(desk, window, supportShotFolder() + QStringLiteral("/support_program_light_link_cancelled.png"));
      EXPECT_TRUE(desk.opened().isEmpty()) << "cancelled, nothing opens";
      ASSERT_TRUE(press(0x1b8a3a));
      ASSERT_TRUE(go(covered(QStringLiteral("link_again"))));
      EXPECT_TRUE(veldra::test::spinUntil([&] { return desk.opened() == QStringList{QStringLiteral("https://docs.example/help")}; }, 20000))
          << desk.opened().join(u' ').toStdString();
      chatShot(desk, window, supportShotFolder() + QStringLiteral("/support_program_light_link_gone.png"));

      ASSERT_TRUE(press(0xe8871e));
      EXPECT_FALSE(showsChatHeader(covered(QStringLiteral("picture")))) << "the picture opens the preview";
      EXPECT_TRUE(desk.centre(QStringLiteral("^Preview$"), 40).has_value());
      EXPECT_TRUE(showsPicture(shotWhen(desk, window, supportShotFolder() + QStringLiteral("/support_program_light_picture_shown.png"),
                                        showsPicture)))
          << "the preview shows the picture, fetched over the stand-in's trusted certificate";
      desk.xdotool({"key", "Escape"});
      chatShot(desk, window, supportShotFolder() + QStringLiteral("/support_program_light_picture_closed.png"));

      ASSERT_TRUE(press(0x8a1b7a));
      const QImage download = covered(QStringLiteral("download"));
      EXPECT_FALSE(showsChatHeader(download)) << "the file's address is offered outside";
      ASSERT_TRUE(go(download));
      EXPECT_TRUE(veldra::test::spinUntil([&] { return desk.opened().size() == 2; }, 20000));
      EXPECT_EQ(desk.opened().value(1), service.origin() + QStringLiteral("/file.txt"));
      chatShot(desk, window, supportShotFolder() + QStringLiteral("/support_program_light_download_gone.png"));
      EXPECT_TRUE(QDir(downloads).isEmpty()) << "the view saved nothing";
      EXPECT_FALSE(QFile::exists(user.folder("home") + QStringLiteral("/file.txt")));
    }

    // Closed, the signed-in chat stays loaded behind the scenes: opening it again loads nothing.
    desk.xdotool({"windowfocus", "--sync", window});
    desk.xdotool({"key", "Escape"});
    EXPECT_FALSE(showsChatHeader(
        chatShot(desk, window, supportShotFolder() + QStringLiteral("/support_program_%1_closed.png").arg(tag), false)))
        << "Escape closes the support page";
    // Later presses by the pointer (the sidebar's entry at 1280 px, as in the pictures): with a
    // web view in the window, the accessibility bus answers too slowly.
    desk.xdotool({"mousemove", "--window", window, "108", "285", "click", "1"});
    EXPECT_TRUE(showsChatHeader(chatShot(desk, window, supportShotFolder() + QStringLiteral("/support_program_%1_again.png").arg(tag))))
        << "the kept chat is drawn in its new place";
    EXPECT_EQ(service.hits("/widget"), loadsBefore + 1) << "the kept page is shown without a new load";

    // At 400 px the page is a bottom sheet over home, opened by home's support action: the
    // kept chat moves into it, drawn, without a load. (Its web view's render widget goes on from
    // the form's view to the sheet's; painting it there once took the program down.)
    desk.xdotool({"key", "Escape"});
    chatShot(desk, window, supportShotFolder() + QStringLiteral("/support_program_%1_closed_again.png").arg(tag), false);
    desk.xdotool({"windowsize", window, "400", "800"});
    shotWhen(desk, window, supportShotFolder() + QStringLiteral("/support_program_%1_home_400x800.png").arg(tag),
             [](const QImage& shot) { return shot.width() == 400; });
    const std::optional<QPoint> action = desk.centre(QStringLiteral("^Contact support$"), 40);
    ASSERT_TRUE(action.has_value()) << "home's support action at 400 px";
    desk.xdotool({"mousemove", QString::number(action->x()), QString::number(action->y()), "click", "1"});
    const QImage narrow = chatShot(desk, window, supportShotFolder() + QStringLiteral("/support_program_%1_400x800.png").arg(tag));
    EXPECT_EQ(narrow.size(), QSize(400, 800));
    EXPECT_TRUE(showsChatHeader(narrow)) << "the chat in the bottom sheet\n" << program.output().toStdString();
    EXPECT_EQ(service.hits("/widget"), loadsBefore + 1) << "the kept page is shown without a new load";
    program.stop();
    if (mode == veldra::ThemeMode::dark) continue;

    // Started again with the conversation stored: the chat is preloaded off screen on home, and
    // "Contact support" shows that page without loading it again.
    PanelDeskProgram again(desk, user, folder.program(), extra);
    ASSERT_TRUE(again.waitFor("panel gate: home")) << again.output().toStdString();
    ASSERT_TRUE(veldra::test::spinUntil([&] { return service.hits("/widget") == loadsBefore + 2; }, 60000))
        << "widget loads: " << service.hits("/widget") - loadsBefore << "\n" << again.output().toStdString();
    window = desk.visibleWindow();
    // The program comes back at the 400 px it was left at: the sidebar is there once the
    // picture at 1280 px has settled.
    desk.xdotool({"windowsize", window, "1280", "800"});
    shotWhen(desk, window, supportShotFolder() + QStringLiteral("/support_program_%1_restarted.png").arg(tag),
             [](const QImage& shot) { return shot.width() == 1280; });
    desk.xdotool({"mousemove", "--window", window, "108", "285", "click", "1"});
    EXPECT_TRUE(showsChatHeader(chatShot(desk, window, supportShotFolder() + QStringLiteral("/support_program_%1_preloaded.png").arg(tag))))
        << "the preloaded chat is drawn once it moved into view";
    EXPECT_EQ(service.hits("/widget"), loadsBefore + 2) << "the preloaded page is shown without a new load";
    again.stop();
  }
}

// The web view never replaces the program's window: the X window seen on the sign-in page is
// the one that shows the chat, and with a conversation stored, the one seen before the chat's
// background preload shows it afterwards, and takes a resize sent after the preload. (A new X
// window made when the engine first drew lost such a resize and blinked under a window manager.)
TEST(PanelSupportX11, TheWindowStaysOneXWindowThroughThePreloadAndContactSupport) {
  SupportProgramRig rig;
  TestSupportService& service = rig.service;
  service.setFramePage(kChatFrame);
  const QString missing = rig.start();
  ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
  const PanelDesk& desk = rig.desk;
  const veldra::test::PanelProgramFolder& folder = *rig.folder;
  veldra::test::PanelUser user;
  const QProcessEnvironment extra = veldra::test::supportWebEnvironment(user);

  {
    PanelDeskProgram program(desk, user, folder.program(), extra);
    ASSERT_TRUE(program.waitFor("panel gate: sign-in")) << program.output().toStdString();
    const QString signIn = desk.visibleWindow();
    ASSERT_FALSE(signIn.isEmpty());
    desk.xdotool({"windowsize", signIn, "1280", "800"});
    ASSERT_TRUE(veldra::test::typeTestPanelSignIn(desk, program, signIn)) << program.output().toStdString();
    ASSERT_TRUE(desk.act(QStringLiteral("^Contact support$")));
    ASSERT_TRUE(veldra::test::spinUntil([&] { return service.hits("/widget") == 1; }, 60000)) << program.output().toStdString();
    QString window = signIn;
    const QImage shot = chatShot(desk, window, supportShotFolder() + QStringLiteral("/support_program_one_window_opened.png"));
    ASSERT_TRUE(showsChatHeader(shot)) << program.output().toStdString();
    EXPECT_EQ(window.toStdString(), signIn.toStdString()) << "the chat shows in the sign-in page's window";
    // Nor does the web view bring in a graphics driver where the glass panes have none.
    const QString maps = mappedFiles(program.pid());
    ASSERT_FALSE(maps.isEmpty());
    for (const char* library : {"libGLX_mesa", "_dri.so", "libLLVM", "libgallium"})
      EXPECT_FALSE(maps.contains(QLatin1String(library))) << library << " is mapped";
    // The engine's processes start from the program's own child program (it gives back what
    // its loader read), not the engine's.
    EXPECT_TRUE(runsChild(program.pid(), QStringLiteral("VELDRAWebProcess")));
    EXPECT_FALSE(runsChild(program.pid(), QStringLiteral("QtWebEngineProcess")));
    // The child program declares the engine's private entry points for one engine version:
    // run with another, it may link and then fail in ways no other check sees.
    const QString childEngine = webProcessEngineVersion(), libraryEngine = mappedEngineVersion(program.pid());
    ASSERT_FALSE(libraryEngine.isEmpty()) << "the program maps no engine library";
    ASSERT_EQ(childEngine.toStdString(), libraryEngine.toStdString())
        << "VELDRAWebProcess runs with web engine " << childEngine.toStdString() << " but the program's engine library is "
        << libraryEngine.toStdString()
        << ": check its private entry points (app/webview/web_process_main.cpp) against this engine";
    program.stop();
  }

  // Started again with the conversation stored: signed in, home preloads the chat.
  PanelDeskProgram again(desk, user, folder.program(), extra);
  ASSERT_TRUE(again.waitFor("panel gate: home")) << again.output().toStdString();
  const QString home = desk.visibleWindow();
  ASSERT_FALSE(home.isEmpty());
  ASSERT_EQ(service.hits("/widget"), 1) << "the window was seen before the preload";
  ASSERT_TRUE(veldra::test::spinUntil([&] { return service.hits("/widget") == 2; }, 60000)) << again.output().toStdString();
  // The preloaded page has drawn off screen by now.
  veldra::test::spinUntil([&] { return false; }, 3000);
  QString window = desk.visibleWindow();
  EXPECT_EQ(window.toStdString(), home.toStdString()) << "the preload kept the window";
  desk.xdotool({"windowsize", home, "1000", "800"});
  const QImage resized = shotWhen(desk, window, supportShotFolder() + QStringLiteral("/support_program_one_window_resized.png"),
                                  [](const QImage& shot) { return shot.width() == 1000; });
  EXPECT_EQ(resized.size(), QSize(1000, 800)) << "the resize after the preload reached the window";
  desk.xdotool({"windowsize", home, "1280", "800"});
  shotWhen(desk, window, supportShotFolder() + QStringLiteral("/support_program_one_window_home.png"),
           [](const QImage& shot) { return shot.width() == 1280; });
  // Parked, the chat draws nothing: its compositor makes no frames for no one.
  const auto wakes = compositorWakesPerSecond(again.pid());
  ASSERT_TRUE(wakes.has_value()) << "the program runs no compositor thread after the preload";
  EXPECT_LT(*wakes, 10) << "the parked chat's compositor woke " << *wakes << " times in a second";
  desk.xdotool({"mousemove", "--window", home, "108", "285", "click", "1"});
  EXPECT_TRUE(showsChatHeader(chatShot(desk, window, supportShotFolder() + QStringLiteral("/support_program_one_window_preloaded.png"))))
      << again.output().toStdString();
  EXPECT_EQ(window.toStdString(), home.toStdString()) << "the preloaded chat shows in the same window";
  EXPECT_EQ(service.hits("/widget"), 2);
}


namespace {

// The real chat of the development support service, as the program shows it: its page's
// background, the desk's answers and the user's own messages, light and dark.
struct ChatColours {
  QRgb page;
  QRgb desk;
  QRgb own;
  QRgb send;  // the Send button while there is nothing to send
};
constexpr ChatColours kLightChat{0xffffff, 0xeef0f4, 0x2f6fe4, 0x97b7f1};
constexpr ChatColours kDarkChat{0x1c1c1e, 0x2c2c2e, 0x3b82f6, 0x2c4f8a};

// Signed in, "Contact support" opens the chat with the keyboard in its message field: a message
// typed by key events at once goes out with Return and the desk's answer shows in the chat;
// Shift+Tab from the field reaches the sheet's Refresh (the chat shows no close button of its
// own). At 1280 and at 400 px. The first start loads the chat when it opens (light); the next
// one, with the conversation stored, finds it preloaded on home (dark).
void typeIntoTheChat(const QString& who) {
  SupportProgramRig rig;
  const QString missing = rig.start();
  ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
  const PanelDesk& desk = rig.desk;
  TestSupportService& service = rig.service;
  veldra::test::PanelUser user;

  struct Start {
    veldra::ThemeMode mode;
    const char* tag;
    ChatColours colours;
    bool preloaded;
  };
  for (const Start& start : {Start{veldra::ThemeMode::light, "light", kLightChat, false},
                             Start{veldra::ThemeMode::dark, "dark", kDarkChat, true}}) {
    SCOPED_TRACE(start.tag);
    user.writeTheme(start.mode);
    veldra::test::handToNobody(user.root.path());
    PanelDeskProgram program(desk, user, rig.program(), veldra::test::supportWebEnvironment(user));
    QString window;
    if (start.preloaded) {
      ASSERT_TRUE(program.waitFor("panel gate: home")) << program.output().toStdString();
      ASSERT_TRUE(veldra::test::spinUntil([&] { return service.hits("/widget") == 2; }, 60000))
          << "the chat is preloaded on home\n" << program.output().toStdString();
      window = desk.visibleWindow();
      desk.xdotool({"windowsize", window, "1280", "800"});
      // The preloaded page has gone behind the scenes once it loaded.
      veldra::test::spinUntil([] { return false; }, 2000);
    } else {
      window = signedInWindow(desk, program);
      ASSERT_FALSE(window.isEmpty()) << program.output().toStdString();
    }
    const QString shot = supportShotFolder() + QStringLiteral("/support_chat_%1_%2_%3.png").arg(who, QLatin1String(start.tag));
    shotWhen(desk, window, shot.arg(QStringLiteral("home")), [](const QImage& s) { return s.width() == 1280; });
    // The sidebar's "Contact support" at 1280 px.
    desk.xdotool({"mousemove", "--window", window, "108", "285", "click", "1"});
    ASSERT_TRUE(veldra::test::spinUntil([&] { return service.liveReaders() >= 1; }, 60000))
        << "the chat is connected\n" << program.output().toStdString();
    EXPECT_EQ(service.hits("/widget"), start.preloaded ? 2 : 1) << "the preloaded chat is shown without a new load";
    const auto drawn = [&](const QImage& s) {
      return areaOf(s, start.colours.page, 2, 600).count > 20000 && areaOf(s, start.colours.send, 6, 600).count > 300;
    };
    const QImage opened = shotWhen(desk, window, shot.arg(QStringLiteral("opened")), drawn);
    ASSERT_TRUE(drawn(opened)) << "the chat is drawn in its colour scheme";
    const int deskBefore = areaOf(opened, start.colours.desk, 2, 600).count;

    const QString text = QStringLiteral("Typed on the %1 keys").arg(QLatin1String(start.tag));
    desk.xdotool({"windowfocus", "--sync", window});
    // The chat opens with the keyboard in its message field: typed at once, the text goes there
    // (on the sheet's close button the first space would close the chat).
    desk.xdotool({"type", "--delay", "40", text});
    desk.xdotool({"key", "Return"});
    const std::string sent = text.toStdString();
    const std::string answer = "your message '" + sent + "' was received.";
    EXPECT_TRUE(veldra::test::spinUntil([&] {
      const auto texts = service.messageTexts(false);
      return std::find(texts.begin(), texts.end(), sent) != texts.end();
    }, 20000)) << "the message typed as the chat opened reached the desk";
    EXPECT_TRUE(veldra::test::spinUntil([&] {
      for (const std::string& t : service.messageTexts(true)) {
        if (t.find(answer) != std::string::npos) return true;
      }
      return false;
    }, 20000));
    // One close button, the sheet's: back from the field, Shift+Tab lands on the sheet's Refresh,
    // with no close button of the chat's own in between; Tab goes back to the field.
    const QRect field(540, 736, 340, 46);
    const QRect refresh(910, 80, 52, 52);
    const QImage inField = desk.settled(window, shot.arg(QStringLiteral("field")));
    desk.xdotool({"key", "shift+Tab"});
    const QImage back = desk.settledChange(window, shot.arg(QStringLiteral("back")), inField, refresh);
    EXPECT_NE(back.copy(refresh), inField.copy(refresh)) << "Shift+Tab from the field reaches the sheet's Refresh";
    EXPECT_NE(back.copy(field), inField.copy(field)) << "the field has let the keyboard go";
    desk.xdotool({"key", "Tab"});
    const QImage again = desk.settledChange(window, shot.arg(QStringLiteral("again")), back, field);
    EXPECT_NE(again.copy(refresh), back.copy(refresh)) << "Tab from Refresh goes back to the field";
    if (veldra::test::startsAsNobody()) {
      EXPECT_EQ(statusField(program.pid(), "Uid:").section(u'\t', 0, 0).toInt(), veldra::test::kNobody);
      const QStringList renderers = processesRunning(rig.program() + QStringLiteral("WebProcess"), QStringLiteral("--type=renderer"));
      ASSERT_FALSE(renderers.isEmpty()) << "the chat's renderer runs";
      for (const QString& pid : renderers) EXPECT_EQ(statusField(pid.toLongLong(), "Seccomp:"), "2") << "the renderer is sandboxed";
    }
    const QImage answered = shotWhen(desk, window, shot.arg(QStringLiteral("answered")), [&](const QImage& s) {
      return areaOf(s, start.colours.desk, 2, 600).count > deskBefore + 1500 && areaOf(s, start.colours.own, 2, 600).count > 500;
    });
    EXPECT_GT(areaOf(answered, start.colours.own, 2, 600).count, 500) << "the sent message is in the chat";
    EXPECT_GT(areaOf(answered, start.colours.desk, 2, 600).count, deskBefore + 1500) << "the desk's answer is in the chat";
    // At 400 px the chat opens as a bottom sheet (the header's headset), in the same colour scheme.
    desk.xdotool({"key", "Escape"});
    desk.xdotool({"windowsize", window, "400", "800"});
    shotWhen(desk, window, shot.arg(QStringLiteral("400_home")),
             [&](const QImage& s) { return s.width() == 400 && areaOf(s, start.colours.own, 2).count == 0; });
    desk.xdotool({"mousemove", "--window", window, "256", "68", "click", "1"});
    const QImage narrow = shotWhen(desk, window, shot.arg(QStringLiteral("400")), [&](const QImage& s) {
      return s.width() == 400 && areaOf(s, start.colours.own, 2).count > 500 && areaOf(s, start.colours.desk, 2).count > 1500;
    });
    EXPECT_GT(areaOf(narrow, start.colours.own, 2).count, 500) << "the chat at 400 px";
    EXPECT_GT(areaOf(narrow, start.colours.desk, 2).count, 1500) << "the chat at 400 px";
    // The engine's expected lines went to the program's log, not to the terminal: its start-up
    // report, the graphics back end it found wanting, the certificate its network layer refused
    // before the page's own check took the configuration's authority.
    for (const char* line : {"GL Type:", "Init Parameters:", "No suitable graphics backend found", "CertVerifyProcBuiltin",
                             "Certificate i=0", "No matching issuer found",
                             "handshake failed", "Sandboxing disabled"})
      EXPECT_FALSE(program.output().contains(QLatin1String(line))) << line << "\n" << program.output().toStdString();
    EXPECT_TRUE(program.output().contains(QStringLiteral("panel gate: home"))) << "the program's own lines still show";
    desk.xdotool({"key", "Escape"});
    program.stop();
  }
}

}  // namespace

// As root, with the engine's sandbox switch that `make run` sets.
TEST(PanelSupportX11, TheChatTakesAMessageTypedByKeysAndShowsTheDesksAnswer) { typeIntoTheChat(QStringLiteral("root")); }

// As nobody in a network namespace of its own: the engine keeps its own sandbox.
TEST(PanelSupportX11, AsAnUnprivilegedUserTheChatTakesAMessageTypedByKeysAndShowsTheDesksAnswer) {
  if (geteuid() == 0 && !veldra::test::insideUnprivilegedRun()) {
    QString output;
    EXPECT_TRUE(veldra::test::rerunUnprivileged(&output)) << output.toStdString();
    return;
  }
  typeIntoTheChat(QStringLiteral("nobody"));
}

// As root without the engine's sandbox switch, the engine would end the program as it starts:
// the program makes none. Signed in, "Contact support" says support is unavailable and offers
// Retry, which leaves it so; the program lives, and its output says why once.
TEST(PanelSupportX11, AsRootWithoutTheEnginesSwitchTheChatIsUnavailableAndTheProgramLives) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser meets the engine's refusal";
  SupportProgramRig rig;
  const QString missing = rig.start();
  ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
  const PanelDesk& desk = rig.desk;
  veldra::test::PanelUser user;
  QProcessEnvironment home;
  home.insert(QStringLiteral("HOME"), user.folder("home"));
  PanelDeskProgram program(desk, user, rig.program(), home,
                           {QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS")});
  QString window = signedInWindow(desk, program);
  ASSERT_FALSE(window.isEmpty()) << program.output().toStdString();
  ASSERT_TRUE(desk.act(QStringLiteral("^Contact support$")));
  const QString unavailable = QStringLiteral("^Support is temporarily unavailable\\. Please try again\\.$");
  EXPECT_TRUE(desk.centre(unavailable, 40).has_value()) << program.output().toStdString();
  shotWhen(desk, window, supportShotFolder() + QStringLiteral("/support_program_root_without_switch.png"),
           [](const QImage& s) { return s.width() == 1280; });
  ASSERT_TRUE(desk.act(QStringLiteral("^Retry$")));
  veldra::test::spinUntil([] { return false; }, 2000);
  EXPECT_TRUE(desk.centre(unavailable, 20).has_value()) << "Retry meets the same refusal";
  const QString said = QStringLiteral("the web engine cannot start as root with its sandbox on");
  EXPECT_EQ(program.output().count(said), 1) << program.output().toStdString();
  EXPECT_FALSE(program.output().contains(QStringLiteral("Running as root without --no-sandbox")));
  EXPECT_FALSE(mappedFiles(program.pid()).contains(QStringLiteral("libQt6WebEngineCore"))) << "no engine was made";
  EXPECT_FALSE(mappedFiles(program.pid()).isEmpty()) << "the program lives";
  EXPECT_EQ(rig.service.hits("/widget"), 0);
}

// `make run` as root switches the engine's sandbox off for the program and says so in one line,
// unless one of the engine's own switches is set already; as another user it sets nothing.
TEST(SupportProgramRun, MakeRunSetsTheEnginesSwitchForRootAndSaysSo) {
  QTemporaryDir build;
  QDir().mkpath(build.filePath(QStringLiteral("out")));
  QFile fake(build.filePath(QStringLiteral("out/VELDRA")));
  ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
  fake.write("#!/bin/sh\necho \"switch=${QTWEBENGINE_DISABLE_SANDBOX-unset}\"\n");
  fake.close();
  fake.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                      QFileDevice::ExeOther);
  QFile::setPermissions(build.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                          QFileDevice::ReadOther | QFileDevice::ExeOther);
  struct Case {
    const char* name;
    std::optional<QString> variable;
    QString flags;
    bool nobody;
    QString printed;
  };
  const QString line = QStringLiteral(
      "make run: running as root, so the support chat's web engine runs without its sandbox (QTWEBENGINE_DISABLE_SANDBOX=1).\n");
  const bool root = geteuid() == 0;
  std::vector<Case> cases = {{"no switch", std::nullopt, {}, false, root ? line + "switch=1\n" : QStringLiteral("switch=unset\n")},
                             {"the variable", QString(), {}, false, QStringLiteral("switch=\n")},
                             {"the flag", std::nullopt, QStringLiteral("--disable-gpu --no-sandbox"), false, QStringLiteral("switch=unset\n")}};
  if (root) cases.push_back({"as nobody", std::nullopt, {}, true, QStringLiteral("switch=unset\n")});
  for (const Case& c : cases) {
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
    env.remove(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"));
    if (c.variable) env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), *c.variable);
    if (!c.flags.isEmpty()) env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), c.flags);
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    QStringList command{QStringLiteral(VELDRA_SOURCE_DIR "/scripts/run-program"), build.path()};
    if (c.nobody) command = QStringList{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"} + command;
    run.start(command.takeFirst(), command);
    ASSERT_TRUE(run.waitForFinished(20000)) << c.name;
    EXPECT_EQ(QString::fromUtf8(run.readAll()).toStdString(), c.printed.toStdString()) << c.name;
  }
}

// A chat page that starts a download from a timer raises the "External link" question without a
// click, as every download of the view does, and one that starts another after every Cancel asks
// again and again. The user still closes Contact support while it keeps asking, and once it is
// closed no question comes and nothing is opened.
TEST(PanelSupportX11, AChatThatKeepsAskingToDownloadStillLetsTheUserCloseIt) {
  SupportProgramRig rig;
  TestSupportService& service = rig.service;
  service.setFramePage(R"(<!doctype html><html><body><a id="file" href="/file.txt" download="file.txt">file</a>
<script>
var asked = 0;
window.addEventListener('message', function (e) {
  if (e.source !== window.parent || !e.data || e.data.type !== 'configure') return;
  window.parent.postMessage({ type: 'loaded' }, '*');
  setInterval(function () {
    document.getElementById('file').click();
    fetch('/report?asked=' + (++asked));
  }, 250);
});
window.parent.postMessage({ type: 'ready' }, '*');
</script></body></html>)");
  const QString missing = rig.start();
  ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
  const PanelDesk& desk = rig.desk;
  veldra::test::PanelUser user;
  PanelDeskProgram program(desk, user, rig.program(), veldra::test::supportWebEnvironment(user));
  QString window = signedInWindow(desk, program);
  ASSERT_FALSE(window.isEmpty()) << program.output().toStdString();
  desk.xdotool({"mousemove", "--window", window, "108", "285", "click", "1"});

  // The question shows the file's full address.
  const QString question = QLatin1Char('^') + QRegularExpression::escape(service.origin() + QStringLiteral("/file.txt")) + QLatin1Char('$');
  ASSERT_TRUE(desk.centre(question, 40).has_value()) << "the download asks without a click\n" << program.output().toStdString();
  shotWhen(desk, window, supportShotFolder() + QStringLiteral("/support_program_download_question.png"),
           [](const QImage& s) { return s.width() == 1280; });
  // Cancelled, the page asks again.
  desk.xdotool({"key", "Escape"});
  const int asked = std::stoi("0" + service.report("asked"));
  EXPECT_TRUE(veldra::test::spinUntil([&] { return std::stoi("0" + service.report("asked")) > asked + 2; }, 10000));
  EXPECT_TRUE(desk.centre(question, 10).has_value()) << "the page asks again after Cancel";

  // Escape cancels the question and Escape again closes Contact support, however soon the page
  // asks again.
  desk.xdotool({"key", "Escape"});
  desk.xdotool({"key", "Escape"});
  EXPECT_TRUE(veldra::test::spinUntil([&] { return desk.reader(QStringLiteral("^Refresh$"), QStringLiteral("absent"), 1).size() == 1 &&
                                                   !desk.centre(question, 1).has_value(); }, 20000))
      << "Contact support closes";
  const int closedAt = std::stoi("0" + service.report("asked"));
  veldra::test::spinUntil([] { return false; }, 3000);
  EXPECT_FALSE(desk.centre(question, 2).has_value()) << "no question once it is closed";
  EXPECT_TRUE(desk.opened().isEmpty()) << desk.opened().join(u' ').toStdString();
  shotWhen(desk, window, supportShotFolder() + QStringLiteral("/support_program_download_closed.png"),
           [](const QImage& s) { return s.width() == 1280; });
  printf("download asked %d times before the close, %s after\n", closedAt, service.report("asked").c_str());
}
