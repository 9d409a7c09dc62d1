// Where the helper may be installed from: a tree only the administrator can change.

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "runner/protected_location.h"

using namespace veldra::runner;

namespace {

std::string makeHelperIn(const QString& folder) {
  QDir().mkpath(folder);
  const QString helper = QDir(folder).filePath(QStringLiteral("VELDRAHelper"));
  QFile f(helper);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("#!/bin/sh\n");
  f.close();
  ::chmod(helper.toUtf8().constData(), 0755);
  ::chmod(folder.toUtf8().constData(), 0755);
  return helper.toStdString();
}

}  // namespace

TEST(ProtectedLocation, OnlyAnAdministratorOwnedTreeIsProtected) {
  QTemporaryDir dir;  // below /tmp: a sticky folder of root's
  ::chmod(dir.path().toUtf8().constData(), 0755);
  const std::string helper = makeHelperIn(dir.filePath(QStringLiteral("app")));
  // Owned by root only when the tests run as root; otherwise the owner is this user.
  EXPECT_EQ(isProtectedHelperLocation(helper), ::geteuid() == 0);

  EXPECT_FALSE(isProtectedHelperLocation("relative/VELDRAHelper"));
  EXPECT_FALSE(isProtectedHelperLocation(dir.filePath(QStringLiteral("app/../app/VELDRAHelper")).toStdString()));
  EXPECT_FALSE(isProtectedHelperLocation(dir.filePath(QStringLiteral("app")).toStdString()));  // a folder
  EXPECT_FALSE(isProtectedHelperLocation(dir.filePath(QStringLiteral("app/missing")).toStdString()));

  // Reached through a link.
  QFile::link(dir.filePath(QStringLiteral("app")), dir.filePath(QStringLiteral("linked")));
  EXPECT_FALSE(isProtectedHelperLocation(dir.filePath(QStringLiteral("linked/VELDRAHelper")).toStdString()));

  // A file in the helper's folder that others may write.
  const std::string loose = makeHelperIn(dir.filePath(QStringLiteral("loose")));
  QFile extra(dir.filePath(QStringLiteral("loose/plugin.so")));
  ASSERT_TRUE(extra.open(QIODevice::WriteOnly));
  extra.close();
  ::chmod(extra.fileName().toUtf8().constData(), 0666);
  EXPECT_FALSE(isProtectedHelperLocation(loose));

  // A folder writable by others above the helper's folder (not sticky).
  const QString open = dir.filePath(QStringLiteral("open"));
  const std::string below = makeHelperIn(open + QStringLiteral("/app"));
  ::chmod(open.toUtf8().constData(), 0777);
  EXPECT_FALSE(isProtectedHelperLocation(below));
}

TEST(ProtectedLocation, ATreeOfMoreThan4096EntriesIsRefused) {
  QTemporaryDir dir;
  ::chmod(dir.path().toUtf8().constData(), 0755);
  const QString folder = dir.filePath(QStringLiteral("big"));
  const std::string helper = makeHelperIn(folder);
  for (int i = 0; i < 4096; ++i) {
    QFile f(QDir(folder).filePath(QStringLiteral("f%1").arg(i)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  EXPECT_FALSE(isProtectedHelperLocation(helper));  // the helper and 4096 others
}
