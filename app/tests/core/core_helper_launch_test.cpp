// Starting the real core through the real helper service (a test build over the
// development core), the direct fallback on a digest mismatch, and a helper that is absent.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "base/ids.h"
#include "core/core_manifest.h"
#include "core/core_process_platform.h"
#include "core/core_service.h"
#include "core/sealed_data.h"
#include "kelvo_api/kelvo_lib.h"
#include "support/test_support.h"

namespace veldra {
namespace {

using test::runSync;
using test::spinUntil;

// Each test builds a rig around a core service and starts it, then checks who owns the core
// process: the helper, or this program directly. The helper publishes its port in a file, and the
// client finds it through that file alone, so a missing file stands for a missing helper. A
// working core is proved by giving it a sealed configuration and reading a proxy group back.
const QString kCoreHelperBundle = QDir::cleanPath(QStringLiteral(VELDRA_OUT_DIR "/../tests/core_helper_bundle"));

// A helper service of a given folder in its own process, publishing its port in a file.
class CoreHelperServiceProcess {
 public:
  // portFile_ is built from dir_, so dir_ must stay declared before it.
  explicit CoreHelperServiceProcess(const QString& folder) : portFile_(dir_.filePath("port")) {
    // Asks the kernel to end the helper when this program dies, so a crashed test leaves no helper
    // running.
    process_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // The owner is the current user: user id 1000 gives S-1-22-1-1000.
    process_.start(QDir(folder).filePath("VELDRAHelperService"),
                   {"--owner-sid", QStringLiteral("S-1-22-1-%1").arg(getuid()), "--port-file", portFile_});
    // Waits up to 500 * 10 ms = 5 seconds for the file. If it does not appear the constructor
    // still returns, and reading the port fails later.
    for (int i = 0; i < 500 && !QFile::exists(portFile_); ++i) QThread::msleep(10);
  }
  ~CoreHelperServiceProcess() {
    process_.terminate();
    if (!process_.waitForFinished(5000)) process_.kill();
    process_.waitForFinished(2000);
  }
  const QString& portFile() const { return portFile_; }

 private:
  QTemporaryDir dir_;
  QString portFile_;
  QProcess process_;
};

std::unique_ptr<HelperClient> helperClientFor(const QString& portFile, const QString& folder) {
  HelperClient::Options o;
  // Opens the file on each call, so the client may be made before any port is published.
  o.readPort = [portFile] {
    QFile f(portFile);
    if (!f.open(QIODevice::ReadOnly)) throw AppException("VELDRA Helper has no published port");
    return f.readAll().trimmed().toInt();
  };
  o.readManifestDigest = [folder] { return CoreManifest(folder).readCoreSha256(); };
  o.expectedHelperPath = [folder] { return QDir(folder).filePath("VELDRAHelperService"); };
  // Compares the cleaned texts only, so "a/../b" equals "b", but symbolic links are not followed.
  o.samePath = [](const QString& a, const QString& b) { return QDir::cleanPath(a) == QDir::cleanPath(b); };
  return std::make_unique<HelperClient>(o);
}

struct HelperServiceRig {
  QTemporaryDir home;
  // One key in three places that must agree: the service's parts, the init call and the sealed
  // configuration.
  QByteArray key = QByteArray(32, '\x5a');
  CoreEventManager events;
  // The service is given plain pointers to the client and to events, so both are declared before
  // it and outlive it.
  std::unique_ptr<HelperClient> client;
  std::unique_ptr<CoreService> service;

  HelperServiceRig(const QString& portFile, const QString& folder) {
    // The library is set up once for the whole process; later rigs find it ready.
    if (!kelvo::isKelvoLibInitialized()) runSync(kelvo::KelvoLib::initFrom(VELDRA_OUT_DIR "/libkelvo.so"));
    client = helperClientFor(portFile, folder);
    CoreServiceParts parts;
    parts.corePath = QStringLiteral(VELDRA_OUT_DIR "/VELDRACore");
    // A random name for each rig, so that cores of different tests do not meet on one pipe.
    parts.pipeAddress = QString::fromLatin1(kPipeNamePrefix) + randomPipeId();
    parts.homeDir = home.path();
    parts.helper = client.get();
    parts.events = &events;
    const QByteArray k = key;
    parts.key = [k] { return std::optional<QByteArray>(k); };
    service = makeCoreService(std::move(parts));
  }
  ~HelperServiceRig() {
    // Closes the core even when an assertion has ended the test early. An exception leaving a
    // destructor would end the program, so it is swallowed.
    try {
      runSync(service->close());
    } catch (...) {
    }
  }
  void initAndSetUp() {
    runSync(service->init(InitParams{home.path(), 1}, QString::fromLatin1(key.toBase64())));
    QFile config(home.filePath("config.yaml"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(sealData("mixed-port: 0\nproxies: []\nproxy-groups:\n  - {name: G, type: select, proxies: [DIRECT]}\n",
                          key));
    // Closing writes out what is buffered; the core must find the whole file when the next line
    // makes it load it.
    config.close();
    runSync(service->setupConfig(SetupParams{}));
    // The group has DIRECT as its one member, so this answer shows that the core unsealed and
    // loaded the file.
    EXPECT_EQ(runSync(service->getProxies()).proxies["G"]["now"], "DIRECT");
  }
};

TEST(CoreHelperLaunchTest, StartsTheCoreThroughTheHelper) {
  CoreHelperServiceProcess helper(kCoreHelperBundle);
  HelperServiceRig rig(helper.portFile(), kCoreHelperBundle);
  EXPECT_EQ(runSync(rig.service->start()).outcome, CoreLifecycleOutcome::applied);
  const auto& session = rig.service->lifecycle().session();
  ASSERT_TRUE(session.has_value());
  EXPECT_EQ(session->owner(), CoreProcessOwner::helper);
  // Copied now, because it is needed after close(), when the session may be gone.
  const qint64 pid = session->pid();
  rig.initAndSetUp();
  EXPECT_EQ(runSync(rig.service->close()).outcome, CoreLifecycleOutcome::applied);
  EXPECT_TRUE(spinUntil([&] { return !platform::isProcessAlive(pid); }));
}

TEST(CoreHelperLaunchTest, ADigestMismatchAtTheHelperFallsBackToADirectLaunch) {
  // The helper believes in the development core, but its folder holds another program.
  QTemporaryDir folder;
  // The copied manifest still carries the development core's digest, while the program placed
  // beside it under the core's name is another one.
  for (const QString& name : {QStringLiteral("VELDRAHelperService"), QStringLiteral("manifest.json")}) {
    ASSERT_TRUE(QFile::copy(QDir(kCoreHelperBundle).filePath(name), folder.filePath(name)));
  }
  ASSERT_TRUE(QFile::copy(QStringLiteral(VELDRA_OUT_DIR "/../tests/helper_fake_core"), folder.filePath("VELDRACore")));
  CoreHelperServiceProcess helper(folder.path());
  HelperServiceRig rig(helper.portFile(), folder.path());
  // The helper counts as ready all the same, so the refusal comes only when it is asked to start
  // the core.
  ASSERT_EQ(runSync(rig.client->readiness()), HelperReadiness::ready);
  test::LogCapture log;
  EXPECT_EQ(runSync(rig.service->start()).outcome, CoreLifecycleOutcome::applied);
  EXPECT_TRUE(log.contains("Helper could not start the Core (HelperException(coreVerificationFailed"));
  EXPECT_TRUE(log.contains("falling back to direct Core"));
  // The direct launch takes the core from the service's own path, not from this folder, so it gets
  // the real one.
  EXPECT_EQ(rig.service->lifecycle().session()->owner(), CoreProcessOwner::direct);
  rig.initAndSetUp();
}

TEST(CoreHelperLaunchTest, WithoutAnInstalledHelperTheCoreStartsDirectly) {
  QTemporaryDir nowhere;
  // No helper ever writes this file, so reading the port throws.
  HelperServiceRig rig(nowhere.filePath("port"), kCoreHelperBundle);
  EXPECT_EQ(runSync(rig.service->start()).outcome, CoreLifecycleOutcome::applied);
  EXPECT_EQ(rig.service->lifecycle().session()->owner(), CoreProcessOwner::direct);
  rig.initAndSetUp();
  const qint64 pid = rig.service->lifecycle().session()->pid();
  runSync(rig.service->close());
  EXPECT_TRUE(spinUntil([&] { return !platform::isProcessAlive(pid); }));
}

}  // namespace
}  // namespace veldra
