#pragma once
// Whole-program checks as an unprivileged user. Run as root, a test runs itself once more inside
// `unshare -n` (a network namespace of its own, loopback only, where that run starts its servers
// and desk), and there starts the program, its session bus and the screen reader's tools as
// nobody through `setpriv --reuid=65534 --regid=65534 --clear-groups`: the web engine then keeps
// its own sandbox. Run as another user, the test is that user's already.

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <unistd.h>

namespace veldra::test {

inline constexpr int kNobody = 65534;
inline constexpr char kUnprivilegedRun[] = "VELDRA_TEST_UNPRIVILEGED_RUN";

// Whether this is the run inside the namespace.
inline bool insideUnprivilegedRun() { return qEnvironmentVariableIsSet(kUnprivilegedRun); }
// Whether the program must be handed to nobody here (root, inside the namespace).
inline bool startsAsNobody() { return insideUnprivilegedRun() && geteuid() == 0; }

// What a child started as nobody is started through (empty when it needs nothing).
inline QStringList nobodyWrapper() {
  if (!startsAsNobody()) return {};
  return {QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(kNobody), QStringLiteral("--regid=%1").arg(kNobody),
          QStringLiteral("--clear-groups"), QStringLiteral("--")};
}

// Hands `path` and everything below it to nobody (not following links).
inline void handToNobody(const QString& path) {
  if (!startsAsNobody()) return;
  const auto give = [](const QString& p) { (void)::lchown(QFile::encodeName(p).constData(), kNobody, kNobody); };
  give(path);
  QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) give(it.next());
}

// Runs the current test again inside a network namespace of its own; true when it passed there.
// `output` gets what it printed.
inline bool rerunUnprivileged(QString* output) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const QString name = QString::fromLatin1(info->test_suite_name()) + QLatin1Char('.') + QString::fromLatin1(info->name());
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromLatin1(kUnprivilegedRun), QStringLiteral("1"));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QStringLiteral("unshare"), {QStringLiteral("-n"), QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                                          QStringLiteral("ip link set lo up && exec \"$@\""), QStringLiteral("sh"),
                                          QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=") + name});
  const bool done = child.waitForFinished(900000);
  if (!done) child.kill();
  child.waitForFinished(5000);
  *output = QString::fromUtf8(child.readAll());
  return done && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

}  // namespace veldra::test
