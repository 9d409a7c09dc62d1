#pragma once
// A test that starts the program's host needs a process of its own: the host publishes
// process-wide facts once (package information, the resolved data folders, the instance
// lock). CTest runs each test alone; a run of the whole executable starts such a test again
// in a child process of this executable, filtered to it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QString>

#include <chrono>
#include <cstdio>

namespace veldra::test {

// True when the current test is the only one this process runs: the caller goes on. Otherwise
// the test has run in a child (its output is printed here, its failure is this test's) and
// the caller returns at once.
inline bool ownsProcess(std::chrono::milliseconds limit = std::chrono::minutes(4)) {
  const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
  if (unit.test_to_run_count() == 1) return true;
  const ::testing::TestInfo& info = *unit.current_test_info();
  const QString name = QString::fromUtf8(info.test_suite_name()) + u'.' + QString::fromUtf8(info.name());
  QProcess child;
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + name});
  const bool finished = child.waitForFinished(static_cast<int>(limit.count()));
  if (!finished) {
    child.kill();
    child.waitForFinished(5000);
  }
  const QByteArray output = child.readAll();
  std::fwrite(output.constData(), 1, static_cast<size_t>(output.size()), stdout);
  std::fflush(stdout);
  EXPECT_TRUE(finished) << name.toStdString() << " did not finish in its own process within the time limit";
  EXPECT_TRUE(finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0)
      << name.toStdString() << " failed in its own process (output above)";
  return false;
}

}  // namespace veldra::test
