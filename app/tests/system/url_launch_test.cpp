// Opening an address in the user's browser through the desktop's opener: its exit status says
// whether it worked, and an opener that stays (the browser in front of it) counts as a launch.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "system/url_launch_platform.h"

namespace veldra {
namespace {

// A stand-in opener: writes the address it was given, then does what `body` says.
QString opener(const QTemporaryDir& dir, const char* name, const QByteArray& body) {
  const QString path = dir.filePath(QString::fromLatin1(name));
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("#!/bin/sh\nprintf '%s' \"$1\" > \"$0.asked\"\n" + body + "\n");
  f.close();
  f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return path;
}

TEST(UrlLaunch, TheOpenersExitStatusDecides) {
  QTemporaryDir dir;
  const std::string url = "https://127.0.0.1:47380/pay/1?t=ab";
  struct Case {
    const char* name;
    QByteArray body;
    bool launched;
  } cases[] = {
      {"opens", "exit 0", true},
      // xdg-open's own codes: no tool for the address, the tool failed.
      {"no-browser", "echo 'xdg-open: no method available' >&2; exit 3", false},
      {"failed", "exit 4", false},
      {"killed", "kill -9 $$", false},
  };
  for (const Case& c : cases) {
    const QString path = opener(dir, c.name, c.body);
    const platform::UrlLaunch launch = platform::launchUrl(url, 3000, path.toStdString());
    EXPECT_EQ(launch.launched, c.launched) << c.name;
    EXPECT_EQ(launch.detail.empty(), c.launched) << c.name;
    QFile asked(path + QStringLiteral(".asked"));
    ASSERT_TRUE(asked.open(QIODevice::ReadOnly)) << c.name;
    EXPECT_EQ(asked.readAll().toStdString(), url) << c.name << ": the address as one argument";
  }
  // One that stays running (the browser it started holds it) is a launch once the wait is over.
  const QString staying = opener(dir, "stays", "sleep 5");
  QElapsedTimer t;
  t.start();
  EXPECT_TRUE(platform::launchUrl(url, 300, staying.toStdString()).launched);
  EXPECT_LT(t.elapsed(), 3000);
  // None at all.
  const platform::UrlLaunch missing = platform::launchUrl(url, 300, dir.filePath(QStringLiteral("absent")).toStdString());
  EXPECT_FALSE(missing.launched);
  EXPECT_FALSE(missing.detail.empty());
}

}  // namespace
}  // namespace veldra
