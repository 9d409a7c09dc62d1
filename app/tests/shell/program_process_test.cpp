// The built program as the user starts it, under the offscreen platform, each run in its own
// data, cache and runtime folders. Every wait has a limit.
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <memory>
#include <optional>

#include <unistd.h>

#include "base/json.h"
#include "net/net_test_support.h"
#include "support/test_support.h"
#include "system/protected_tree_platform.h"
#include "tests/shell/panel_program.h"
#include "tests/shell/program_user.h"

namespace {

const QString kProgram = QStringLiteral(VELDRA_OUT_DIR "/VELDRA");

using veldra::test::ProgramUser;

// A started program with its merged output collected as it comes.
class Program {
 public:
  Program(const ProgramUser& user, QStringList arguments = {}, const QString& dialogs = {},
          const QString& program = kProgram) {
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.setProcessEnvironment(user.environment(dialogs));
    QObject::connect(&process_, &QProcess::readyRead, [this] { output_ += process_.readAll(); });
    process_.start(program, arguments);
  }
  ~Program() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(3000);
    }
  }
  bool waitFor(const QString& fragment, int ms = 30000) {
    return veldra::test::spinUntil([&] { return output().contains(fragment) || finished(); }, ms) &&
           output().contains(fragment);
  }
  bool waitForExit(int ms) {
    return veldra::test::spinUntil([&] { return finished(); }, ms);
  }
  bool finished() const { return process_.state() == QProcess::NotRunning; }
  QString output() {
    output_ += process_.readAll();
    return QString::fromUtf8(output_);
  }
  int exitCode() const { return process_.exitCode(); }
  QProcess::ExitStatus exitStatus() const { return process_.exitStatus(); }
  qint64 pid() const { return process_.processId(); }
  void signal(int sig) { ::kill(static_cast<pid_t>(pid()), sig); }

 private:
  QProcess process_;
  QByteArray output_;
};

// The development core processes whose parent is `pid`.
QList<qint64> coreChildrenOf(qint64 pid) {
  QList<qint64> out;
  for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
    bool number = false;
    const qint64 child = entry.toLongLong(&number);
    if (!number) continue;
    QFile stat("/proc/" + entry + "/stat");
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QString text = QString::fromUtf8(stat.readAll());
    const int close = text.lastIndexOf(')');
    const QString name = text.mid(text.indexOf('(') + 1, close - text.indexOf('(') - 1);
    const QStringList rest = text.mid(close + 2).split(' ');
    if (name.startsWith("VELDRACore") && rest.value(1).toLongLong() == pid) out << child;
  }
  return out;
}

// The user's certificate setting turned off in the stored settings of a program that ran
// once: the program then accepts the test server's certificate, and only this user's does.
bool turnOffCertificateChecks(const ProgramUser& user) {
  QFile file(user.dataFolder() + "/preferences.json");
  if (!file.open(QIODevice::ReadOnly)) return false;
  veldra::Json prefs = veldra::parseJson(file.readAll());
  file.close();
  if (!prefs.contains("corvane.config") || !prefs["corvane.config"].is_string()) return false;
  veldra::Json config = veldra::parseJson(QString::fromStdString(prefs["corvane.config"].get<std::string>()));
  config["appSettingProps"]["checkCertificate"] = false;
  prefs["corvane.config"] = veldra::dumpJsonText(config).toStdString();
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(veldra::dumpJsonText(prefs).toUtf8()) > 0;
}

// The id of the stored profile with `url`, read from a copy of the program's database: a
// reader of the file itself could hold a lock that the program's next write then fails on.
std::optional<qint64> storedProfileWithUrl(const ProgramUser& user, const QString& url) {
  QTemporaryDir copyDir;
  const QString copy = copyDir.filePath("database.sqlite");
  if (!QFile::copy(user.dataFolder() + "/database.sqlite", copy)) return std::nullopt;
  try {
    SQLite::Database db(copy.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement query(db, "SELECT id FROM profiles WHERE url = ?");
    query.bind(1, url.toStdString());
    if (query.executeStep()) return query.getColumn(0).getInt64();
  } catch (const std::exception&) {
    // A copy taken in the middle of a write: the next look reads a whole one.
  }
  return std::nullopt;
}

// The user's stored settings as the program left them.
veldra::Json storedConfig(const ProgramUser& user) {
  QFile file(user.dataFolder() + "/preferences.json");
  if (!file.open(QIODevice::ReadOnly)) return {};
  const veldra::Json prefs = veldra::parseJson(file.readAll());
  if (!prefs.contains("corvane.config") || !prefs["corvane.config"].is_string()) return {};
  return veldra::parseJson(QString::fromStdString(prefs["corvane.config"].get<std::string>()));
}

// The build's own program folder without its core, as a user whose core was removed has it.
class ProgramWithoutCore {
 public:
  ProgramWithoutCore() : folder_(QStringLiteral(VELDRA_OUT_DIR), builtClientDocument()) {
    QFile::remove(QFileInfo(folder_.program()).dir().filePath(QStringLiteral("VELDRACore")));
  }
  bool valid() const { return folder_.valid() && !QFileInfo::exists(QFileInfo(folder_.program()).dir().filePath("VELDRACore")); }
  QString program() const { return folder_.program(); }

 private:
  static veldra::Json builtClientDocument() {
    QFile file(QStringLiteral(VELDRA_OUT_DIR "/data/assets/data/client.json"));
    return file.open(QIODevice::ReadOnly) ? veldra::parseJson(file.readAll()) : veldra::Json::object();
  }
  veldra::test::PanelProgramFolder folder_;
};

bool processAlive(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return false;
  return !QString::fromUtf8(stat.readAll()).contains(") Z ");
}

}  // namespace

TEST(ProgramProcess, StartsTheCoreAndEndsWithItWithinTheExitWatchdog) {
  ProgramUser user;
  Program program(user);
  ASSERT_TRUE(program.waitFor("core status connected")) << program.output().toStdString();
  EXPECT_TRUE(program.waitFor("first frame", 10000)) << "the window was shown";
  // A fresh start finds everything it ships with: the core's root certificates too.
  EXPECT_FALSE(program.output().contains("trustCoreRoots error")) << program.output().toStdString();
  const QList<qint64> cores = coreChildrenOf(program.pid());
  ASSERT_EQ(cores.size(), 1) << "the development core runs as the program's child";
  EXPECT_TRUE(QFileInfo::exists(user.dataFolder() + "/Corvane.lock"));

  program.signal(SIGTERM);
  ASSERT_TRUE(program.waitForExit(3000 + 2000)) << program.output().toStdString();
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  EXPECT_TRUE(veldra::test::spinUntil([&] { return !processAlive(cores.first()); }, 3000)) << "the core ended too";
}

TEST(ProgramProcess, SecondStartHandsItsLinkToTheRunningInstanceAndExitsZero) {
  ProgramUser user;
  Program first(user, {}, "cancel");
  ASSERT_TRUE(first.waitFor("core status connected")) << first.output().toStdString();
  const QString link = "veldra://install-config?url=https%3A%2F%2Fsub.example%2Fp%3Ftoken%3Dsecret-token";
  Program second(user, {link});
  ASSERT_TRUE(second.waitForExit(15000)) << second.output().toStdString();
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_FALSE(second.output().contains("first frame")) << "the second start opened no window";
  ASSERT_TRUE(first.waitFor("confirm: Add profile", 10000)) << first.output().toStdString();
  EXPECT_TRUE(first.waitFor("onAppLink: veldra://install-config", 10000));
  EXPECT_FALSE(first.output().contains("secret-token")) << "links are logged without their query";
}

TEST(ProgramProcess, InstallLinkOfASecondStartIsConfirmedFetchedOverHttpsAndStored) {
  std::atomic<int> fetched{0};  // before the server, whose handler counts here until it stops
  veldra::test::TestCa ca("VELDRA Link Test CA");
  veldra::test::LocalServer server(ca);
  server.on().Get("/sub.yaml", [&](const httplib::Request&, httplib::Response& res) {
    ++fetched;
    res.set_content("proxies:\n  - {name: LinkedNode, type: ss, server: s.example, port: 443, cipher: aes-128-gcm, "
                    "password: p}\nproxy-groups:\n  - {name: Out, type: select, proxies: [LinkedNode]}\n"
                    "rules:\n  - MATCH,Out\n",
                    "text/yaml");
  });
  server.start();

  ProgramUser user;
  {
    Program once(user);
    ASSERT_TRUE(once.waitFor("core status connected")) << once.output().toStdString();
    once.signal(SIGTERM);
    ASSERT_TRUE(once.waitForExit(5000));
  }
  ASSERT_TRUE(turnOffCertificateChecks(user));

  Program first(user, {}, "confirm");
  ASSERT_TRUE(first.waitFor("core status connected")) << first.output().toStdString();
  const QString address = server.url("/sub.yaml?token=secret-token");
  const QString link = "veldra://install-config?url=" + QString::fromLatin1(QUrl::toPercentEncoding(address));
  Program second(user, {link});
  ASSERT_TRUE(second.waitForExit(15000)) << second.output().toStdString();
  EXPECT_EQ(second.exitCode(), 0);
  ASSERT_TRUE(first.waitFor("confirm: Add profile", 10000)) << first.output().toStdString();

  std::optional<qint64> id;
  ASSERT_TRUE(veldra::test::spinUntil([&] {
    QThread::msleep(20);  // a look is a file copy: not in a busy loop
    return (id = storedProfileWithUrl(user, address)).has_value();
  }, 20000))
      << first.output().toStdString();
  EXPECT_EQ(fetched.load(), 1);
  const QString file = user.dataFolder() + "/profiles/" + QString::number(*id) + ".yaml";
  EXPECT_GT(QFileInfo(file).size(), 0) << file.toStdString();
  // The warning is written when the fetch meets the certificate; its line may reach this
  // end of the pipe after the profile is stored.
  EXPECT_TRUE(first.waitFor("untrusted certificate for 127.0.0.1", 10000))
      << "the server's certificate is not trusted by itself\n" << first.output().toStdString();
  EXPECT_FALSE(first.output().contains("secret-token")) << "the address is logged without its query";
  first.signal(SIGTERM);
  EXPECT_TRUE(first.waitForExit(5000));
}

TEST(ProgramProcess, ClearStaleProxyRunsWithoutAWindow) {
  ProgramUser user;
  Program program(user, {"--clear-stale-proxy"});
  ASSERT_TRUE(program.waitForExit(15000));
  EXPECT_EQ(program.exitCode(), 0);
  EXPECT_FALSE(program.output().contains("first frame"));
  EXPECT_FALSE(QFileInfo::exists(user.dataFolder())) << "the data folder is not touched";
}

TEST(ProgramProcess, CorruptPreferencesAreOfferedForDeletionAndTheNextStartIsClean) {
  ProgramUser user;
  QDir().mkpath(user.dataFolder());
  {
    QFile prefs(user.dataFolder() + "/preferences.json");
    ASSERT_TRUE(prefs.open(QIODevice::WriteOnly));
    prefs.write("{\"corvane.config\": \"{\\\"broken\\\": tr");
  }
  Program program(user, {}, "confirm");
  ASSERT_TRUE(program.waitForExit(20000)) << program.output().toStdString();
  EXPECT_EQ(program.exitCode(), 0);
  EXPECT_TRUE(program.output().contains("confirm: Tip")) << program.output().toStdString();
  EXPECT_FALSE(QFileInfo::exists(user.dataFolder() + "/preferences.json"));

  Program next(user);
  ASSERT_TRUE(next.waitFor("core status connected")) << next.output().toStdString();
  EXPECT_FALSE(next.output().contains("confirm: Tip"));
  EXPECT_FALSE(next.output().contains("start-up failed"));
  next.signal(SIGTERM);
  EXPECT_TRUE(next.waitForExit(5000));
}

TEST(ProgramProcess, KilledDuringStartUpThenStartedAgainStartsCleanly) {
  ProgramUser user;
  {
    Program program(user);
    // Killed while the core is being started (the window is up, the core not yet connected).
    ASSERT_TRUE(program.waitFor("first frame", 20000)) << program.output().toStdString();
    program.signal(SIGKILL);
    ASSERT_TRUE(program.waitForExit(3000));
  }
  Program again(user);
  ASSERT_TRUE(again.waitFor("core status connected")) << again.output().toStdString();
  EXPECT_FALSE(again.output().contains("another instance owns the data directory"));
  EXPECT_FALSE(again.output().contains("start-up failed"));
  EXPECT_EQ(coreChildrenOf(again.pid()).size(), 1);
  again.signal(SIGTERM);
  EXPECT_TRUE(again.waitForExit(5000));
}

TEST(ProgramProcess, AnInstanceSocketThatCannotBeOpenedFailsTheStartWithItsReason) {
  ProgramUser user;
  // A runtime folder so deep that the socket's path does not fit a local socket address.
  user.runtimeFolder = user.folder("run/" + QString(120, QLatin1Char('r')));
  ASSERT_TRUE(QDir().mkpath(user.runtimeFolder));
  QFile::setPermissions(user.runtimeFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  Program program(user);
  ASSERT_TRUE(program.waitForExit(15000)) << "an instance later starts cannot reach must not run";
  EXPECT_EQ(program.exitCode(), 1);
  EXPECT_TRUE(program.output().contains("cannot open the instance socket")) << program.output().toStdString();
  EXPECT_FALSE(program.output().contains("first frame"));
}

TEST(ProgramProcess, TemporaryFilesOfKilledWritesAreSweptAtStartButNotThoseOfRunningWriters) {
  ProgramUser user;
  QProcess ended;
  ended.start(QStringLiteral("/bin/true"), {});
  ASSERT_TRUE(ended.waitForStarted());
  const QString dead = QString::number(ended.processId());
  ASSERT_TRUE(ended.waitForFinished());
  const QString running = QString::number(QCoreApplication::applicationPid());  // this test is alive
  const QString data = user.dataFolder();
  struct Left {
    QString path;
    bool kept;
  };
  const std::vector<Left> files = {
      {data + "/config.yaml." + dead + ".tmp", false},
      {data + "/zavedo-secure-store.bin." + dead + ".tmp", false},
      {data + "/preferences.json." + dead + ".tmp", false},
      {data + "/profiles/7.yaml." + dead + ".tmp", false},
      {data + "/profiles/7.yaml." + running + ".tmp", true},
      {data + "/profiles/notes.tmp", true},
  };
  for (const Left& f : files) {
    QDir().mkpath(QFileInfo(f.path).absolutePath());
    QFile file(f.path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("proxies: []\n");
  }
  Program program(user);
  ASSERT_TRUE(program.waitFor("first frame")) << program.output().toStdString();
  // The sweep runs in a worker during start-up: the dead writers' files go within a limit,
  // then the kept ones are looked at.
  EXPECT_TRUE(veldra::test::spinUntil([&] {
    return std::none_of(files.begin(), files.end(), [](const Left& f) { return !f.kept && QFileInfo::exists(f.path); });
  }, 10000)) << program.output().toStdString();
  for (const Left& f : files) EXPECT_EQ(QFileInfo::exists(f.path), f.kept) << f.path.toStdString();
  program.signal(SIGTERM);
  EXPECT_TRUE(program.waitForExit(5000));
}

// A core the system cannot start: the program runs on with the core disconnected and says why
// once, in the failure's own words.
TEST(ProgramProcess, WithoutItsCoreTheProgramRunsOnAndSaysSoOnce) {
  ProgramWithoutCore folder;
  ASSERT_TRUE(folder.valid());
  ProgramUser user;
  Program program(user, {}, {}, folder.program());
  ASSERT_TRUE(program.waitFor("core status disconnected", 20000)) << program.output().toStdString();
  veldra::test::spinUntil([&] { return program.finished(); }, 10000);
  ASSERT_FALSE(program.finished()) << "ended with status " << program.exitCode() << "\n" << program.output().toStdString();
  const QString banner = QStringLiteral("banner: DesktopCoreFailure(start_failed");
  EXPECT_EQ(program.output().count(banner), 1) << program.output().toStdString();
  EXPECT_TRUE(program.output().contains("Core could not be started: ")) << program.output().toStdString();
  program.signal(SIGTERM);
  EXPECT_TRUE(program.waitForExit(5000));
  EXPECT_EQ(program.exitCode(), 0);
}

// The program's own wiring: TUN stored on, and no helper answers (none runs here). The setup
// turns TUN off, stores that, and one banner says so: that TUN could not be authorised, or,
// where this user cannot see the program's folder as one only root can change, that it needs
// one.
TEST(ProgramProcess, TunOnWithoutAHelperIsTurnedOffWithItsBanner) {
  ProgramUser user;
  veldra::test::writeStoredConfig(user, veldra::ThemeMode::light, {},
                                  [](veldra::Json& json) { json["patchClashConfig"]["tun"]["enable"] = true; });
  const bool protectedFolder =
      veldra::platform::protectedHelperLocation(VELDRA_OUT_DIR "/VELDRAHelperService").value_or(false);
  Program program(user);
  const QString banner = protectedFolder
                             ? QStringLiteral("banner: TUN could not be authorized, so it was turned off.")
                             : QStringLiteral("banner: To use TUN mode, run the Windows installer");
  ASSERT_TRUE(program.waitFor(banner, 30000)) << program.output().toStdString();
  if (protectedFolder) {
    EXPECT_TRUE(program.output().contains("helper service is unavailable and cannot be installed from here"))
        << program.output().toStdString();
  }
  ASSERT_TRUE(veldra::test::spinUntil([&] {
    const veldra::Json config = storedConfig(user);
    return config.contains("patchClashConfig") && config["patchClashConfig"]["tun"]["enable"] == false;
  }, 10000)) << "TUN is stored off";
  program.signal(SIGTERM);
  EXPECT_TRUE(program.waitForExit(5000));
  EXPECT_EQ(program.output().count(banner), 1) << program.output().toStdString();
}

// The data folder holds the account's credentials (the subscription address with its token
// in the database): the owner's alone from a first start on, and tightened at start where an
// earlier version left it readable; what is not the user's own, or a link, is left as it is.
TEST(ProgramProcess, DataFolderAndDatabaseAreTheOwnersAlone) {
  const auto others = [](const QString& path) {
    return QFileInfo(path).permissions() &
           (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
            QFileDevice::WriteOther | QFileDevice::ExeOther);
  };
  {
    ProgramUser user;
    Program program(user);
    ASSERT_TRUE(program.waitFor("first frame")) << program.output().toStdString();
    ASSERT_TRUE(veldra::test::spinUntil([&] { return QFileInfo::exists(user.dataFolder() + "/database.sqlite"); }));
    for (const QString& path : {user.dataFolder(), QFileInfo(user.dataFolder()).absolutePath(),
                                user.dataFolder() + "/database.sqlite"}) {
      EXPECT_EQ(others(path), QFileDevice::Permissions()) << path.toStdString();
    }
    program.signal(SIGTERM);
    EXPECT_TRUE(program.waitForExit(5000));
  }
  ProgramUser user;
  const QString data = user.dataFolder();
  const auto wide = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
  const auto wideFolder = wide | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
  ASSERT_TRUE(QDir().mkpath(data + "/profiles"));
  for (const char* name : {"/database.sqlite", "/database.sqlite-shm", "/elsewhere.txt"}) {
    QFile f(data + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.setPermissions(wide);
  }
  ASSERT_TRUE(QFile::link(data + "/elsewhere.txt", data + "/database.sqlite-wal"));
  for (const QString& folder : {data, data + "/profiles", QFileInfo(data).absolutePath()}) QFile::setPermissions(folder, wideFolder);
  // Run as root, the profiles folder is given to another user, which the program leaves alone.
  const bool root = ::geteuid() == 0;
  if (root) ASSERT_EQ(::chown((data + "/profiles").toLocal8Bit().constData(), 65534, 65534), 0);
  Program program(user);
  ASSERT_TRUE(program.waitFor("first frame")) << program.output().toStdString();
  for (const QString& path : {data, QFileInfo(data).absolutePath(), data + "/database.sqlite", data + "/database.sqlite-shm"}) {
    EXPECT_EQ(others(path), QFileDevice::Permissions()) << path.toStdString();
  }
  EXPECT_EQ(others(data + "/profiles") == QFileDevice::Permissions(), !root);
  if (root) {
    EXPECT_TRUE(program.output().contains("left as it is, owned by another user: " + data + "/profiles"))
        << program.output().toStdString();
  }
  EXPECT_EQ(others(data + "/elsewhere.txt"), QFileDevice::ReadGroup | QFileDevice::ReadOther) << "not through a link";
  EXPECT_TRUE(program.output().contains("left as it is, a symbolic link: " + data + "/database.sqlite-wal"))
      << program.output().toStdString();
  program.signal(SIGTERM);
  EXPECT_TRUE(program.waitForExit(5000));
}
