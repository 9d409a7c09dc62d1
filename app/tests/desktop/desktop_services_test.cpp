// URL schemes and install links, the sign-in entry, and the LAN address.

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "system/auto_launch.h"
#include "system/local_address.h"
#include "system/mime_apps.h"
#include "system/url_schemes.h"
#include "support/test_support.h"

using namespace veldra;

namespace {

// xdg-mime and Qt's standard paths read the XDG folders; point them at a scratch home.
class ScratchXdgHome {
 public:
  // The old values are saved before any variable is changed. The two search paths are redirected
  // as well, so handlers installed on the machine cannot affect a test.
  ScratchXdgHome() {
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"}) {
      saved_.push_back({name, qgetenv(name)});
    }
    qputenv("XDG_DATA_HOME", dir_.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", dir_.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_DIRS", dir_.filePath(QStringLiteral("system-data")).toUtf8());
    qputenv("XDG_CONFIG_DIRS", dir_.filePath(QStringLiteral("system-config")).toUtf8());
  }
  // Puts the environment back for the tests that follow. The body runs before the members are
  // destroyed, so the variables stop pointing at the folder before it is removed.
  ~ScratchXdgHome() {
    for (const auto& [name, value] : saved_) {
      // qgetenv gives a null array for an unset variable and an empty one for a variable set to
      // nothing, so each is restored as it was.
      if (value.isNull()) {
        qunsetenv(name);
      } else {
        qputenv(name, value);
      }
    }
  }
  QString path(const QString& relative) const { return dir_.filePath(relative); }
  // A file of the scratch home, with its folders.
  void write(const QString& relative, const QByteArray& bytes) const {
    // QFile does not create missing folders, so they are made first.
    QDir().mkpath(QFileInfo(path(relative)).path());
    QFile file(path(relative));
    // A failed ASSERT leaves only this method; the calling test is marked as failed but runs on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

 private:
  QTemporaryDir dir_;
  // The names are string literals, so the stored pointers stay valid.
  std::vector<std::pair<const char*, QByteArray>> saved_;
};

// The change updateStatus starts is not awaited by it: wait for its outcome.
bool autoLaunchSettlesAt(AutoLaunch& launch, bool wanted) {
  // Asks again for up to five seconds and returns as soon as the state is the wanted one. Between
  // two looks it runs pending events, so work that depends on this thread's event loop can go on.
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 5000) {
    if (test::runSync(launch.isEnable()) == wanted) return true;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(5);
  }
  return false;
}

// Asks the desktop's own tool and not the code under test. The child process inherits the
// environment, so it reads the scratch home. If the tool cannot be run, the answer is an empty
// string.
QString xdgDefault(const QString& scheme) {
  QProcess p;
  p.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                       QStringLiteral("x-scheme-handler/") + scheme});
  p.waitForFinished(10000);
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

}  // namespace

TEST(UrlSchemes, OwnSchemeAlwaysRegisteredSharedOnesOnlyWhenUnhandled) {
  ScratchXdgHome home;
  // Another program already handles "clash".
  home.write(QStringLiteral("data/applications/other-client.desktop"),
             "[Desktop Entry]\nType=Application\nName=Other\nExec=/opt/other %u\nMimeType=x-scheme-handler/clash;\n");
  QProcess::execute(QStringLiteral("xdg-mime"), {QStringLiteral("default"), QStringLiteral("other-client.desktop"),
                                                 QStringLiteral("x-scheme-handler/clash")});

  Protocol protocol;
  // The space in the path is deliberate: the Exec line must quote the program while leaving %u
  // outside the quotes.
  protocol.executable = [] { return QStringLiteral("/opt/VELDRA app/VELDRA"); };
  protocol.registerWindows();
  EXPECT_EQ(xdgDefault(QStringLiteral("veldra")), QStringLiteral("veldra-veldra-handler.desktop"));
  // Nobody handles this shared scheme in the scratch home, so it is taken; clash, checked next,
  // has a handler and is left alone.
  EXPECT_EQ(xdgDefault(QStringLiteral("clashmeta")), QStringLiteral("veldra-clashmeta-handler.desktop"));
  EXPECT_EQ(xdgDefault(QStringLiteral("clash")), QStringLiteral("other-client.desktop"));
  QFile entry(home.path(QStringLiteral("data/applications/veldra-veldra-handler.desktop")));
  ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
  EXPECT_TRUE(entry.readAll().contains("Exec=\"/opt/VELDRA app/VELDRA\" %u"));

  // A moved program: the own scheme follows, a shared one it registered keeps its first path.
  protocol.executable = [] { return QStringLiteral("/usr/lib/veldra/VELDRA"); };
  protocol.registerWindows();
  QFile own(home.path(QStringLiteral("data/applications/veldra-veldra-handler.desktop")));
  ASSERT_TRUE(own.open(QIODevice::ReadOnly));
  EXPECT_TRUE(own.readAll().contains("/usr/lib/veldra/VELDRA"));
  // The shared schemes were registered by the first call. On the second they count as handled,
  // even though the handler is this program's own entry.
  QFile shared(home.path(QStringLiteral("data/applications/veldra-corvane-handler.desktop")));
  ASSERT_TRUE(shared.open(QIODevice::ReadOnly));
  EXPECT_TRUE(shared.readAll().contains("/opt/VELDRA app/VELDRA"));
}

TEST(MimeApps, DefaultSetInTheUsersListKeepingEveryOtherLine) {
  const QString type = QStringLiteral("x-scheme-handler/veldra");
  const QString id = QStringLiteral("veldra-veldra-handler.desktop");
  struct Case {
    const char* name;
    QString before;
    QString after;
  };
  // Each case gives the exact text before and after. A new key goes behind the last key of its
  // group, ahead of the blank line, and an existing one is replaced where it stands. The last case
  // has no final newline and spaces around the equals sign, and must come back untouched.
  const Case cases[] = {
      {"no file", "", "[Default Applications]\nx-scheme-handler/veldra=veldra-veldra-handler.desktop;\n"},
      {"other group only", "[Added Associations]\ntext/plain=editor.desktop;\n",
       "[Added Associations]\ntext/plain=editor.desktop;\n\n[Default Applications]\n"
       "x-scheme-handler/veldra=veldra-veldra-handler.desktop;\n"},
      {"added after the group's keys, before the next group",
       "[Default Applications]\ntext/html=browser.desktop\n\n[Added Associations]\nx-scheme-handler/veldra=old.desktop;\n",
       "[Default Applications]\ntext/html=browser.desktop\nx-scheme-handler/veldra=veldra-veldra-handler.desktop;\n\n"
       "[Added Associations]\nx-scheme-handler/veldra=old.desktop;\n"},
      {"another handler replaced, repeats dropped",
       "# mine\n[Default Applications]\nx-scheme-handler/veldra=other.desktop;\ntext/html=b.desktop\n"
       "x-scheme-handler/veldra=third.desktop\n",
       "# mine\n[Default Applications]\nx-scheme-handler/veldra=veldra-veldra-handler.desktop;\ntext/html=b.desktop\n"},
      {"a similar key is another type",
       "[Default Applications]\nx-scheme-handler/veldra2=a.desktop;\n",
       "[Default Applications]\nx-scheme-handler/veldra2=a.desktop;\nx-scheme-handler/veldra=veldra-veldra-handler.desktop;\n"},
      {"already so, in its own spelling: unchanged",
       "[Default Applications]\nx-scheme-handler/veldra = veldra-veldra-handler.desktop\n[x]",
       "[Default Applications]\nx-scheme-handler/veldra = veldra-veldra-handler.desktop\n[x]"},
  };
  for (const Case& c : cases) {
    const QString after = withDefaultApplication(c.before, type, id);
    EXPECT_EQ(after, c.after) << c.name;
    // Reading the result back must give exactly one handler, which also shows that writer and
    // reader agree on spelling, with or without the closing semicolon.
    EXPECT_EQ(defaultApplicationsIn(after, type), QStringList{id}) << c.name;
  }
  // Several handlers are separated by semicolons, and the space after one is not part of the next
  // name.
  EXPECT_EQ(defaultApplicationsIn(QStringLiteral("[Default Applications]\nx-scheme-handler/veldra=a.desktop; b.desktop;\n"), type),
            (QStringList{QStringLiteral("a.desktop"), QStringLiteral("b.desktop")}));
  // Added associations say what a program can open, not what is the default, so they do not count.
  EXPECT_TRUE(defaultApplicationsIn(QStringLiteral("[Added Associations]\nx-scheme-handler/veldra=a.desktop;\n"), type)
                  .isEmpty());
}

// A start that finds everything registered writes nothing: the files keep their inode and time.
TEST(UrlSchemes, ASecondRegistrationWritesNothingAndKeepsTheUsersList) {
  ScratchXdgHome home;
  // The list starts with the user's choice for another type, which both registrations have to
  // leave in place.
  home.write(QStringLiteral("config/mimeapps.list"), "[Default Applications]\ntext/html=browser.desktop;\n");
  QFile list(home.path(QStringLiteral("config/mimeapps.list")));
  Protocol protocol;
  protocol.executable = [] { return QStringLiteral("/opt/VELDRA/VELDRA"); };
  protocol.registerWindows();
  // Replacing a file by renaming another over it gives a new inode, and rewriting it in place
  // gives a new time, so the pair shows either. EXPECT is used because ASSERT cannot stand in a
  // function that returns a value.
  const auto identity = [](const QString& path) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return std::pair{st.st_ino, st.st_mtim.tv_nsec + st.st_mtim.tv_sec * 1'000'000'000LL};
  };
  const QString listPath = home.path(QStringLiteral("config/mimeapps.list"));
  const QString entryPath = home.path(QStringLiteral("data/applications/veldra-veldra-handler.desktop"));
  const auto listBefore = identity(listPath);
  const auto entryBefore = identity(entryPath);
  // File times can be coarser than a nanosecond; the pause makes sure that a rewrite would get a
  // different time.
  QThread::msleep(20);
  protocol.registerWindows();
  EXPECT_EQ(identity(listPath), listBefore);
  EXPECT_EQ(identity(entryPath), entryBefore);
  EXPECT_EQ(xdgDefault(QStringLiteral("veldra")), QStringLiteral("veldra-veldra-handler.desktop"));
  ASSERT_TRUE(list.open(QIODevice::ReadOnly));
  EXPECT_TRUE(list.readAll().startsWith("[Default Applications]\ntext/html=browser.desktop;\n"));
}

TEST(UrlSchemes, InstallLinksAndQrCodes) {
  // The address is percent-decoded and the encoded spaces at both ends are trimmed, while its own
  // query, token=1, is kept.
  EXPECT_EQ(installConfigUrl(QUrl(QStringLiteral("clashmeta://install-config?url=%20https%3A%2F%2Fsub.example%2Fa%3Ftoken%3D1%20"))),
            std::optional<QString>(QStringLiteral("https://sub.example/a?token=1")));
  // Only the host install-config is accepted, even when a url parameter is present. A blank or
  // missing address gives no answer either.
  EXPECT_EQ(installConfigUrl(QUrl(QStringLiteral("veldra://other?url=https://a.example"))), std::nullopt);
  EXPECT_EQ(installConfigUrl(QUrl(QStringLiteral("veldra://install-config?url=%20%20"))), std::nullopt);
  EXPECT_EQ(installConfigUrl(QUrl(QStringLiteral("veldra://install-config"))), std::nullopt);

  using Texts = QList<std::optional<QString>>;
  struct Row {
    const char* what;
    Texts texts;
    std::optional<QString> answer;
  };
  // The first usable text wins. A share link counts when it stands alone, but not as the address
  // inside an install link, which has to be one to download from; such a text is passed over and
  // the search goes on.
  const Row rows[] = {
      {"empty, a word, an https address", {QString(), QStringLiteral("hello"), QStringLiteral(" https://s.example/x ")},
       QStringLiteral("https://s.example/x")},
      {"none skipped", {std::nullopt, QStringLiteral("ss://YWVzOnB3@1.2.3.4:8388#n")}, QStringLiteral("ss://YWVzOnB3@1.2.3.4:8388#n")},
      {"install link answers the inner address",
       {QStringLiteral("clash://install-config?url=https%3A%2F%2Fs.example%2Fy")}, QStringLiteral("https://s.example/y")},
      {"install link to a share link is skipped, later texts still tried",
       {QStringLiteral("veldra://install-config?url=ss%3A%2F%2Fabc"), QStringLiteral("http://later.example")},
       QStringLiteral("http://later.example")},
      {"nothing usable", {QStringLiteral("word"), QStringLiteral("mailto:a@b.c")}, std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(profileUrlFromQrCodes(row.texts), row.answer) << row.what;
}

TEST(UrlSchemes, TheLinkManagerHandsInstallAddressesOnAndLogsLinksRedacted) {
  test::LogCapture logs;
  QStringList received;
  LinkManager links;
  links.initAppLinksListen([&](const QString& url) { received << url; });
  links.initAppLinksListen([&](const QString& url) { received << url; });  // replaces, never doubles
  // The address carries a token, so the checks below can tell what is handed on from what is
  // logged.
  appLinkStream().publish(QUrl(QStringLiteral("veldra://install-config?url=https%3A%2F%2Fs.example%2Fsub%3Ftoken%3Dsecret")));
  appLinkStream().publish(QUrl(QStringLiteral("veldra://open?page=1")));
  links.destroy();
  // Published after destroy, so it must be neither received nor logged.
  appLinkStream().publish(QUrl(QStringLiteral("veldra://install-config?url=https%3A%2F%2Fs.example%2Flate")));
  // One entry only: the second listener took the place of the first, and the open link has no
  // address to install.
  EXPECT_EQ(received, QStringList{QStringLiteral("https://s.example/sub?token=secret")});
  // The two links published before destroy are both logged, including the one that installs
  // nothing.
  EXPECT_EQ(logs.lines().filter(QStringLiteral("onAppLink")).size(), 2);
  // The receiver gets the full address above, but the token must not show up in any log line.
  EXPECT_TRUE(logs.lines().filter(QStringLiteral("secret")).isEmpty());
}

TEST(AutoLaunch, EntryWrittenReadAndRemoved) {
  QTemporaryDir dir;
  AutoLaunch launch;
  launch.autostartFolder = [&] { return dir.filePath(QStringLiteral("autostart")); };
  QString exe = QStringLiteral("/opt/VELDRA/VELDRA");
  // Captured by reference, so changing exe later looks to the service like a program that has
  // moved.
  launch.executable = [&] { return exe; };
  EXPECT_FALSE(test::runSync(launch.isEnable()));
  EXPECT_TRUE(test::runSync(launch.enable()));
  EXPECT_TRUE(test::runSync(launch.isEnable()));

  exe = QStringLiteral("/usr/lib/veldra/VELDRA");  // the entry runs another path
  EXPECT_FALSE(test::runSync(launch.isEnable()));
  // Asking for the enabled state must replace the outdated entry, not stop because a file is
  // already there.
  test::runSync(launch.updateStatus(true));
  EXPECT_TRUE(autoLaunchSettlesAt(launch, true));

  // Switched off by the desktop: not enabled; updateStatus(true) turns it on again.
  const QString path = dir.filePath(QStringLiteral("autostart/VELDRA.desktop"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::Append));
  file.write("Hidden=true\n");
  // Closing writes out the buffered line before isEnable reads the file.
  file.close();
  EXPECT_FALSE(test::runSync(launch.isEnable()));
  test::runSync(launch.updateStatus(true));
  EXPECT_TRUE(autoLaunchSettlesAt(launch, true));

  test::runSync(launch.updateStatus(false));
  EXPECT_TRUE(autoLaunchSettlesAt(launch, false));
  // Switching off deletes the entry and does not just mark it hidden.
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_TRUE(test::runSync(launch.disable()));  // nothing to remove
}

TEST(LocalAddress, WifiFirstThenIPv4First) {
  // The lookup is a replaceable function shared by the whole program, so it is kept here and put
  // back after the loop.
  const auto saved = listNetworkInterfaces;
  using L = QList<NetworkInterfaceInfo>;
  struct Row {
    const char* what;
    L interfaces;
    const char* answer;
  };
  const Row rows[] = {
      {"Wi-Fi with IPv4 wins over IPv6-only Ethernet",
       {{"Ethernet", {{"fe80::1", false}}}, {"Wi-Fi", {{"fe80::2", false}, {"192.168.1.5", true}}}}, "192.168.1.5"},
      {"two IPv4 interfaces, neither Wi-Fi: the first listed", {{"enp3s0", {{"10.0.0.2", true}}}, {"enp4s0", {{"10.0.0.3", true}}}},
       "10.0.0.2"},
      {"eth0 counts as Wi-Fi", {{"enp3s0", {{"10.0.0.2", true}}}, {"eth0", {{"10.0.0.9", true}}}}, "10.0.0.9"},
      {"an interface without addresses is passed over", {{"wlan0", {}}, {"enp3s0", {{"fd00::5", false}}}}, "fd00::5"},
      {"no addresses", {{"wlan0", {}}}, ""},
  };
  for (const Row& row : rows) {
    // The lambda refers to the current row, so it is set anew on each pass and not used beyond it.
    listNetworkInterfaces = [&](bool) { return row.interfaces; };
    EXPECT_EQ(test::runSync(getLocalIpAddress()), QString::fromLatin1(row.answer)) << row.what;
  }
  listNetworkInterfaces = saved;
}
