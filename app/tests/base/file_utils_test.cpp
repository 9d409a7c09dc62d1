/*
 * Runs the file helpers against real files: atomic replacement, the sweep of leftover temporary
 * files, folder flush, delete, plain write, copy and the check for an armor header. The atomic
 * write takes hooks for its rename, its pause and its folder flush, so a test can stage a failure
 * and count retries without waiting. Tests with hooks call the blocking:: form directly, while the
 * task-returning helpers go through test::runSync. The sweep depends on the process id that the
 * atomic write puts into its temporary name.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <stdexcept>

#include "base/file_utils.h"
#include "support/test_support.h"

namespace veldra {
namespace {

// A file that cannot be opened reads as empty, so an empty result does not prove that the file
// exists; tests that care ask QFile::exists.
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE leaves only this helper: the failure is recorded, but the calling test goes on. The
// bytes are flushed when f is destroyed at the end.
void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// GoogleTest builds a new fixture for each test, so each gets an empty folder of its own, removed
// with it, and the tests can reuse names such as prefs.json.
class FileUtils : public ::testing::Test {
 protected:
  QString path(const QString& name) const { return dir.filePath(name); }
  QTemporaryDir dir;
};

TEST_F(FileUtils, AtomicWriteReplacesContentCreatesFoldersAndLeavesNoTemporaryFile) {
  const QString target = path("a/b/prefs.json");
  test::runSync(writeAsStringAtomically(target, QString::fromUtf8("first \xC3\xA9")));
  EXPECT_EQ(readAll(target), QByteArray("first \xC3\xA9"));
  test::runSync(writeAsBytesAtomically(target, "2"));
  EXPECT_EQ(readAll(target), QByteArray("2"));
  // The listing covers every plain file in the folder, so a leftover temporary file would show up
  // as a second entry.
  EXPECT_EQ(QDir(path("a/b")).entryList(QDir::Files), QStringList({"prefs.json"}));
  EXPECT_TRUE(blocking::atomicTempPath(target).endsWith(".json." + QString::number(platform::currentProcessId()) + ".tmp"));
}

TEST_F(FileUtils, RenameHeldUpByTheFileSystemIsTriedTenTimesThenFailsAndDropsTheTemporaryFile) {
  const QString target = path("prefs.json");
  writeFile(target, "old");
  int attempts = 0;
  std::vector<Millis> pauses;
  AtomicWriteHooks hooks;
  // The staged rename moves nothing and reports an error result, which is what makes the writer
  // try again.
  hooks.rename = [&](const std::string&, const std::string&) {
    ++attempts;
    return platform::FileOpResult{13, "held open"};
  };
  hooks.pause = [&](Millis d) { pauses.push_back(d); };
  EXPECT_THROW(blocking::writeAsBytesAtomically(target, "new", hooks), FileSystemException);
  EXPECT_EQ(attempts, 10);
  // Ten attempts have nine gaps between them: there is no pause after the last failure. The
  // parentheses matter, as they ask for nine copies of 50 ms.
  EXPECT_EQ(pauses, std::vector<Millis>(9, Millis(50)));
  EXPECT_EQ(readAll(target), QByteArray("old"));
  EXPECT_FALSE(QFile::exists(blocking::atomicTempPath(target)));
}

TEST_F(FileUtils, RenameSucceedingOnALaterAttemptWritesTheContent) {
  const QString target = path("prefs.json");
  int attempts = 0;
  AtomicWriteHooks hooks;
  hooks.rename = [&](const std::string& from, const std::string& to) {
    // Attempts 1 and 2 fail; the third does the real replacement, so the content check sees an
    // actual file.
    return ++attempts < 3 ? platform::FileOpResult{13, "held open"} : platform::replaceFile(from, to);
  };
  hooks.pause = [](Millis) {};
  blocking::writeAsBytesAtomically(target, "new", hooks);
  EXPECT_EQ(attempts, 3);
  EXPECT_EQ(readAll(target), QByteArray("new"));
}

// Once renamed, the new content is in place: a folder flush that fails is logged, and the
// write counts as done.
TEST_F(FileUtils, FailedFolderFlushAfterTheRenameIsLoggedAndTheWriteDone) {
  const QString target = path("prefs.json");
  writeFile(target, "old");
  AtomicWriteHooks hooks;
  // Only the flush is replaced; the rename before it is the real one, so the new content is
  // already in place when this error is reported.
  hooks.syncFolder = [](const std::string&) { return platform::FileOpResult{5, "cannot flush folder: I/O error"}; };
  test::LogCapture log;
  EXPECT_NO_THROW(blocking::writeAsBytesAtomically(target, "new", hooks));
  EXPECT_EQ(readAll(target), QByteArray("new"));
  EXPECT_EQ(log.lines(LogLevel::warning).filter("was not flushed").size(), 1) << log.lines().join("\n").toStdString();
}

TEST_F(FileUtils, FailureOtherThanFileSystemIsRaisedAtOnce) {
  const QString target = path("prefs.json");
  int attempts = 0;
  AtomicWriteHooks hooks;
  // The return type is spelled out because the body only throws and none could be deduced from it.
  hooks.rename = [&](const std::string&, const std::string&) -> platform::FileOpResult {
    ++attempts;
    throw std::logic_error("not a file-system failure");
  };
  EXPECT_THROW(blocking::writeAsBytesAtomically(target, "new", hooks), std::logic_error);
  // Only a failed result is retried. A foreign exception passes through on the first attempt, yet
  // the temporary file is still removed.
  EXPECT_EQ(attempts, 1);
  EXPECT_FALSE(QFile::exists(blocking::atomicTempPath(target)));
}

TEST_F(FileUtils, RealRenameOntoAFolderFailsAfterTheRetries) {
  const QString target = path("occupied");
  // The file inside makes the target a folder that is not empty, which a rename cannot replace.
  // The rename here is the real one, and nine pauses stand for ten attempts.
  writeFile(target + "/inside", "x");
  int pauses = 0;
  AtomicWriteHooks hooks;
  hooks.pause = [&](Millis) { ++pauses; };
  EXPECT_THROW(blocking::writeAsBytesAtomically(target, "new", hooks), FileSystemException);
  EXPECT_EQ(pauses, 9);
  EXPECT_FALSE(QFile::exists(blocking::atomicTempPath(target)));
}

// Only "<file>.<pid>.tmp" of a process that no longer runs is removed.
TEST_F(FileUtils, StaleTemporaryFilesOfDeadWritersAreRemovedOthersKept) {
  QProcess ended;
  ended.start(QStringLiteral(VELDRA_OUT_DIR "/veldra_test_child"), {});
  ASSERT_TRUE(ended.waitForStarted());
  // Read while the child still counts as running: QProcess gives 0 as the id once it has finished.
  const QString dead = QString::number(ended.processId());
  ASSERT_TRUE(ended.waitForFinished());
  // Stops the test if the system has already given the id to another process, as the sweep would
  // then rightly keep the file.
  ASSERT_FALSE(platform::processRuns(dead.toLongLong()));
  const QString own = QString::number(platform::currentProcessId());
  struct Case {
    QString name;
    bool kept;
  };
  // Only the first name is removed. The others fail on one point each: a live writer, an id that
  // is no number, is empty or is too large, a further suffix, another file's name, or no temporary
  // suffix at all.
  const std::vector<Case> cases = {
      {"prefs.json." + dead + ".tmp", false},
      {"prefs.json." + own + ".tmp", true},
      {"prefs.json.abc.tmp", true},
      {"prefs.json..tmp", true},
      {"prefs.json.99999999999999999999999.tmp", true},
      {"prefs.json." + dead + ".tmp.bak", true},
      {"other.json." + dead + ".tmp", true},
      {"prefs.json", true},
  };
  for (const auto& c : cases) writeFile(path(c.name), "x");
  EXPECT_EQ(blocking::removeStaleAtomicTemps(path("prefs.json")), 1);
  for (const auto& c : cases) EXPECT_EQ(QFile::exists(path(c.name)), c.kept) << c.name.toStdString();
  // A folder that does not exist counts as nothing to remove, not as an error.
  EXPECT_EQ(blocking::removeStaleAtomicTemps(path("missing/prefs.json")), 0);

  // A whole folder: every writer's file, whatever it replaced.
  const std::vector<Case> folder = {
      {"config.yaml." + dead + ".tmp", false},
      {"7.yaml.pending." + dead + ".tmp", false},
      {"7.yaml." + own + ".tmp", true},
      {"notes.tmp", true},
      {"." + dead + ".tmp", true},
  };
  for (const auto& c : folder) writeFile(path(c.name), "x");
  // With them goes "other.json.<dead>.tmp", which the sweep of prefs.json left.
  EXPECT_EQ(blocking::removeStaleAtomicTempsIn(QFileInfo(path("prefs.json")).absolutePath()), 3);
  EXPECT_FALSE(QFile::exists(path("other.json." + dead + ".tmp")));
  // A name needs something before the id as well as the id itself: "notes.tmp" has no id and
  // ".<dead>.tmp" has nothing in front of it, so both stay.
  for (const auto& c : folder) EXPECT_EQ(QFile::exists(path(c.name)), c.kept) << c.name.toStdString();
}

TEST_F(FileUtils, FolderFlushReportsAMissingFolder) {
  writeFile(path("prefs.json"), "x");
  // The argument names a file, but what gets flushed is the folder holding it.
  EXPECT_TRUE(platform::syncFolderOf(path("prefs.json").toStdString()).ok());
#ifndef _WIN32  // there the write-through rename needs no folder flush
  const auto missing = platform::syncFolderOf(path("gone/prefs.json").toStdString());
  EXPECT_FALSE(missing.ok());
  EXPECT_NE(missing.message.find("gone"), std::string::npos);
#endif
}

TEST_F(FileUtils, SafeDeleteHandlesMissingFilesFoldersAndLinks) {
  // A path that is already gone counts as deleted, for both functions.
  EXPECT_NO_THROW(test::runSync(safeDelete(path("missing"))));
  EXPECT_NO_THROW(test::runSync(safeDeletePath(path("missing"))));

  writeFile(path("f.txt"), "x");
  test::runSync(safeDelete(path("f.txt")));
  EXPECT_FALSE(QFile::exists(path("f.txt")));

  writeFile(path("tree/sub/f.txt"), "x");
  EXPECT_THROW(test::runSync(safeDelete(path("tree"))), FileSystemException);  // not empty, not recursive
  test::runSync(safeDelete(path("tree"), true));
  EXPECT_FALSE(QFileInfo::exists(path("tree")));

  writeFile(path("kept/f.txt"), "x");
  ASSERT_TRUE(QFile::link(path("kept"), path("link")));
  test::runSync(safeDeletePath(path("link")));
  EXPECT_FALSE(QFileInfo(path("link")).isSymLink());
  EXPECT_TRUE(QFile::exists(path("kept/f.txt")));  // the link is removed, never followed

  writeFile(path("tree2/f.txt"), "x");
  // Unlike safeDelete, safeDeletePath takes a folder with its content without being asked for
  // recursion.
  test::runSync(safeDeletePath(path("tree2")));
  EXPECT_FALSE(QFileInfo::exists(path("tree2")));
}

TEST_F(FileUtils, SafeWriteCreatesFoldersAndTruncates) {
  const QString file = path("x/y/z.txt");
  EXPECT_EQ(test::runSync(safeWriteAsString(file, "long content")), file);
  // The second text is shorter than the first, so a write that did not truncate would leave the
  // tail of "long content" behind.
  test::runSync(safeWriteAsBytes(file, "short"));
  EXPECT_EQ(readAll(file), QByteArray("short"));
}

TEST_F(FileUtils, SafeCopyCopiesOverTheTargetAndCreatesAMissingSourceEmpty) {
  writeFile(path("src.txt"), "abc");
  // Longer than the source on purpose: any old bytes left after "abc" would fail the comparison.
  writeFile(path("out/dst.txt"), "much longer old content");
  test::runSync(safeCopy(path("src.txt"), path("out/dst.txt")));
  EXPECT_EQ(readAll(path("out/dst.txt")), QByteArray("abc"));

  // With no source, an empty one is created along with its folder and the copy ends there, so no
  // target appears.
  test::runSync(safeCopy(path("new/src.txt"), path("new/dst.txt")));
  EXPECT_TRUE(QFile::exists(path("new/src.txt")));
  EXPECT_EQ(QFileInfo(path("new/src.txt")).size(), 0);
  EXPECT_FALSE(QFile::exists(path("new/dst.txt")));

  test::runSync(safeCopy(path("src.txt"), path("deep/er/dst.txt")));
  EXPECT_EQ(readAll(path("deep/er/dst.txt")), QByteArray("abc"));
}

TEST_F(FileUtils, IsAgeEncryptedLooksAtTheArmorHeaderOnly) {
  // The header is 34 characters long, so left(33) below is one dash short and must not match. The
  // header alone is enough: no body or end line is needed. The last case is age's binary form,
  // which has no armor and gives false.
  const QByteArray header = "-----BEGIN AGE ENCRYPTED FILE-----";
  const struct {
    QByteArray content;
    bool expected;
  } cases[] = {
      {header + "\nYWdl\n-----END AGE ENCRYPTED FILE-----\n", true},
      {header, true},
      {header.left(33), false},
      {"", false},
      {"age-encryption.org/v1\n-> X25519 abc\n", false},
  };
  for (const auto& c : cases) {
    writeFile(path("age"), c.content);
    EXPECT_EQ(test::runSync(isAgeEncrypted(path("age"))), c.expected) << c.content.constData();
  }
}

}  // namespace
}  // namespace veldra
