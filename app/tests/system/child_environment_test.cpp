// The programs the program starts get its environment less the variables it set for itself:
// a browser built on the same web engine, opened for a link, must not run the program's own
// child program.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include "childenv/childenv.h"
#include "core/core_launchers.h"
#include "support/test_support.h"
#include "system/elevation_platform.h"
#include "system/url_launch_platform.h"

namespace veldra {
namespace child_environment_test {

// As the program's main does, before any thread starts.
const bool kChosen = (childenv::setOwn("QTWEBENGINEPROCESS_PATH", "/opt/veldra/VELDRAWebProcess"), true);

TEST(ChildEnvironmentTest, ProgramsStartedGetNoneOfTheProgramsOwnVariables) {
  ASSERT_TRUE(kChosen);
  EXPECT_EQ(qgetenv("QTWEBENGINEPROCESS_PATH"), QByteArray("/opt/veldra/VELDRAWebProcess"));  // its own
  QTemporaryDir dir;
  // A stand-in for every program started: writes the environment it was given beside itself.
  const QString writer = dir.filePath(QStringLiteral("writer"));
  const QString seen = writer + QStringLiteral(".env");
  {
    QFile f(writer);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\nenv > \"$0.tmp\" && mv \"$0.tmp\" \"$0.env\"\n");
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  std::shared_ptr<CoreProcessLease> core;
  const struct {
    const char* start;
    std::function<bool()> run;
  } starts[] = {
      {"address opener", [&] { return platform::launchUrl("https://127.0.0.1/", 3000, writer.toStdString()).launched; }},
      {"elevation", [&] {
         return platform::launchElevatedAndWait("/bin/true", {}, dir.path().toStdString(), false, writer.toStdString()).accepted;
       }},
      {"core", [&] {
         core = test::runSync(DirectCoreLauncher(writer).start(QStringLiteral("pipe"), QStringLiteral("session")));
         return core != nullptr;
       }},
  };
  for (const auto& s : starts) {
    QFile::remove(seen);
    ASSERT_TRUE(s.run()) << s.start;
    ASSERT_TRUE(test::spinUntil([&] { return QFile::exists(seen); })) << s.start;
    QFile f(seen);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << s.start;
    const QByteArray env = f.readAll();
    EXPECT_TRUE(env.contains("\nPATH=") || env.startsWith("PATH=")) << s.start << ": the rest of the environment";
    EXPECT_FALSE(env.contains("QTWEBENGINEPROCESS_PATH=")) << s.start;
  }
}

}  // namespace child_environment_test
}  // namespace veldra
