/*
 * Exercises the JSON file behind the preferences and the typed layer on top of it, mostly by
 * comparing the exact bytes on disk. A test usually puts raw text in a temporary file, builds a
 * store over it, runs its coroutines to the end with test::runSync and reads the file again. Some
 * tests swap in their own writer to record or fail the writes. The last one starts a separate
 * process and kills it during its writes, then checks what is left.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include "base/file_utils.h"
#include "base/json.h"
#include "settings/preferences_layer.h"
#include "settings/preferences_store.h"
#include "support/test_support.h"

namespace veldra {
namespace {

// A file that cannot be opened reads as empty bytes, so a test that must tell missing from empty
// has to ask QFile::exists.
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE needs a void function and leaves only this helper, so the calling test goes on after
// a failure here. The destructor of the QFile closes it, which puts the bytes on disk before the
// caller continues.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// GoogleTest builds a new fixture for each test, so no file carries over from one test to the
// next.
class PreferencesStore : public ::testing::Test {
 protected:
  // Each call gives a store that has loaded nothing yet, as after a restart. Without a writer
  // argument the store writes the real file.
  std::shared_ptr<AtomicFilePreferencesStore> makeStore(AtomicFilePreferencesStore::Writer writer = {}) {
    return std::make_shared<AtomicFilePreferencesStore>(Completion<QString>::ready(file), kPreferencesKeyPrefix,
                                                        std::move(writer));
  }
  // Must stay above file, whose initializer asks it for the path.
  QTemporaryDir dir;
  QString file = dir.filePath("preferences.json");
};

TEST_F(PreferencesStore, MissingEmptyOrNonObjectFileReadsEmptyAndTheNextChangeWritesAFreshObject) {
  const std::optional<QByteArray> contents[] = {std::nullopt, QByteArray(""), QByteArray("[1,2]"), QByteArray("42"),
                                                QByteArray("\"text\"")};
  for (const auto& content : contents) {
    // Clears what the previous round wrote; otherwise the nullopt case would find a file.
    QFile::remove(file);
    if (content) writeFile(file, *content);
    auto store = makeStore();
    EXPECT_EQ(test::runSync(store->getAll()), Json::object());
    EXPECT_TRUE(test::runSync(store->setValue("String", "corvane.a", "x")));
    EXPECT_EQ(readAll(file), QByteArray(R"({"corvane.a":"x"})"));  // compact, no newline
  }
}

TEST_F(PreferencesStore, MalformedFileFailsEveryReadWithALogLineUntilItIsReplaced) {
  writeFile(file, R"({"corvane.a": )");
  auto store = makeStore();
  test::LogCapture log;
  EXPECT_THROW(test::runSync(store->getAll()), JsonError);
  // A change loads the file first, so it fails as the read does. That accounts for the second
  // warning below.
  EXPECT_THROW(test::runSync(store->setValue("String", "corvane.b", "y")), JsonError);
  EXPECT_EQ(readAll(file), QByteArray(R"({"corvane.a": )"));  // nothing was written over it
  EXPECT_EQ(log.lines(LogLevel::warning).size(), 2);
  EXPECT_TRUE(log.contains("[APP] Load preferences failed: "));

  // The same store reads the repaired file, so a failed load is not remembered.
  writeFile(file, R"({"corvane.a":1})");
  EXPECT_EQ(test::runSync(store->getAll()), Json::parse(R"({"corvane.a":1})"));
}

TEST_F(PreferencesStore, NullValueAtTheTopLevelFailsTheLoad) {
  writeFile(file, R"({"corvane.a":1,"other":null})");
  auto store = makeStore();
  EXPECT_THROW(test::runSync(store->getAll()), AppException);

  writeFile(file, R"({"corvane.a":1})");
  // A default Json is null. Storing one would leave a file that the next load refuses, so the
  // change fails and the file stays as it was.
  EXPECT_THROW(test::runSync(store->setValue("String", "corvane.b", Json())), AppException);
  EXPECT_EQ(readAll(file), QByteArray(R"({"corvane.a":1})"));
}

TEST_F(PreferencesStore, EntriesWithoutThePrefixSurviveChangesAndClearAndAreNeverReturned) {
  writeFile(file, R"({"foreign.k":[1],"corvane.a":"x","corvane.list":["p","q"]})");
  auto store = makeStore();
  // The keys come back with their prefix still on; removing it is the layer's part.
  EXPECT_EQ(test::runSync(store->getAll()), Json::parse(R"({"corvane.a":"x","corvane.list":["p","q"]})"));
  // A filter that matches none of the keys changes nothing here: the prefix given to the
  // constructor decides what is returned.
  EXPECT_EQ(test::runSync(store->getAll(PreferencesFilter{"corvane.z", QStringList{"nothing"}})),
            Json::parse(R"({"corvane.a":"x","corvane.list":["p","q"]})"));
  EXPECT_TRUE(test::runSync(store->setValue("Double", "corvane.d", 1.5)));
  EXPECT_TRUE(test::runSync(store->clear()));
  EXPECT_EQ(readAll(file), QByteArray(R"({"foreign.k":[1]})"));
  EXPECT_EQ(test::runSync(store->getAll()), Json::object());
}

TEST_F(PreferencesStore, RemovingAMissingKeyStillRewritesTheFile) {
  writeFile(file, R"({"corvane.a":"x"})");
  auto store = makeStore();
  // Loads the entries into memory before the file goes. Without this, the removal would start from
  // a missing file and write an empty object.
  test::runSync(store->getAll());
  QFile::remove(file);
  EXPECT_TRUE(test::runSync(store->remove("corvane.missing")));
  EXPECT_EQ(readAll(file), QByteArray(R"({"corvane.a":"x"})"));
}

TEST_F(PreferencesStore, ChangesMadeWithoutWaitingAreWrittenInOrderEachWithItsOwnSnapshot) {
  QStringList written;
  // The writer is a coroutine, so it takes its texts by value: they must outlive the call that
  // started it.
  auto store = makeStore([&written](QString path, QString text) -> QCoro::Task<void> {
    written << text;
    co_await writeAsStringAtomically(path, text);
  });
  // All three changes are started before one is waited for. If the text were built only at the
  // time of writing, the first one could already hold corvane.b or lack corvane.a.
  auto first = store->setValue("String", "corvane.a", "1");
  auto second = store->setValue("Int", "corvane.b", 2);
  auto third = store->remove("corvane.a");
  EXPECT_TRUE(test::runSync(std::move(first)));
  EXPECT_TRUE(test::runSync(std::move(second)));
  EXPECT_TRUE(test::runSync(std::move(third)));
  EXPECT_EQ(written, QStringList({R"({"corvane.a":"1"})", R"({"corvane.a":"1","corvane.b":2})", R"({"corvane.b":2})"}));
  EXPECT_EQ(readAll(file), QByteArray(R"({"corvane.b":2})"));
}

TEST_F(PreferencesStore, FailedWriteAnswersFalseWithALogLineAndTheNextWriteStoresTheChange) {
  bool fail = true;
  auto store = makeStore([&fail](QString path, QString text) -> QCoro::Task<void> {
    if (fail) throw FileSystemException("disk full", path);
    co_await writeAsStringAtomically(path, text);
  });
  test::LogCapture log;
  // The failed write leaves the change in memory, so the next successful one stores corvane.a
  // along with corvane.b.
  EXPECT_FALSE(test::runSync(store->setValue("String", "corvane.a", "kept")));
  EXPECT_EQ(log.lines(LogLevel::warning), QStringList({"[APP] Save preferences failed: disk full"}));
  EXPECT_FALSE(QFile::exists(file));
  fail = false;
  EXPECT_TRUE(test::runSync(store->setValue("Bool", "corvane.b", true)));
  EXPECT_EQ(readAll(file), QByteArray(R"({"corvane.a":"kept","corvane.b":true})"));
}

TEST_F(PreferencesStore, LayerAddsThePrefixKeepsACopyAndChecksTypes) {
  writeFile(file, R"({"corvane.version":1.0,"corvane.name":"n","corvane.flag":true,"corvane.list":["a"],"x.y":1})");
  auto layer = test::runSync(PreferencesLayer::open(makeStore()));
  EXPECT_EQ(layer->getKeys(), QStringList({"version", "name", "flag", "list"}));
  EXPECT_EQ(layer->getString("name"), QString("n"));
  // The layer takes names without the prefix. The foreign x.y is absent from its keys but stays in
  // the file throughout.
  EXPECT_EQ(layer->getBool("flag"), true);
  EXPECT_EQ(layer->getStringList("list"), QStringList({"a"}));
  EXPECT_EQ(layer->getInt("missing"), std::nullopt);
  // A missing key gives nullopt, while a value of another type throws, so a caller can tell the
  // two apart.
  EXPECT_THROW(layer->getInt("version"), PreferenceTypeError);  // 1.0 is not an integer
  EXPECT_THROW(layer->getBool("name"), PreferenceTypeError);

  // Setting an existing key replaces its value in place, so version stays first in the text
  // compared below.
  EXPECT_TRUE(test::runSync(layer->setInt("version", 1)));
  EXPECT_EQ(layer->getInt("version"), 1);
  EXPECT_TRUE(test::runSync(layer->remove("name")));
  EXPECT_FALSE(layer->containsKey("name"));
  EXPECT_EQ(readAll(file), QByteArray(R"({"corvane.version":1,"corvane.flag":true,"corvane.list":["a"],"x.y":1})"));
  EXPECT_TRUE(test::runSync(layer->clear()));
  EXPECT_TRUE(layer->getKeys().isEmpty());
  EXPECT_EQ(readAll(file), QByteArray(R"({"x.y":1})"));
}

TEST_F(PreferencesStore, ProcessWideLayerRetriesAFailedLoadAndThenKeepsItsInstance) {
  writeFile(file, "{not json");
  PreferencesLayer::setStore(makeStore());
  // A failed first load must not be kept as the shared instance: once the file is repaired, the
  // next call loads it, and later calls return that same pointer.
  EXPECT_THROW(test::runSync(PreferencesLayer::getInstance()), JsonError);
  writeFile(file, R"({"corvane.version":1})");
  PreferencesLayer* layer = test::runSync(PreferencesLayer::getInstance());
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->getInt("version"), 1);
  EXPECT_EQ(test::runSync(PreferencesLayer::getInstance()), layer);
}

// A writer killed at random moments leaves the old or the new content, never a torn file.
TEST_F(PreferencesStore, KilledWriterLeavesOldOrNewContentNeverTorn) {
  const QString child = QStringLiteral(VELDRA_OUT_DIR "/veldra_test_child");
  ASSERT_TRUE(QFile::exists(child));
  // Gives nullopt for text that does not parse, for a missing file and for a missing payload
  // alike, so a torn file cannot pass for content.
  const auto payloadOf = [this]() -> std::optional<QString> {
    const QByteArray text = readAll(file);
    try {
      return QString::fromStdString(Json::parse(text.toStdString()).at("corvane.payload").get<std::string>());
    } catch (...) {
      return std::nullopt;
    }
  };
  const QString tempPrefix = file + ".";
  int killsMidWrite = 0;
  QString leftBehind;
  for (int round = 0; round < 30; ++round) {
    // Payloads have the form "number:letters". Number 0 marks the state before the child's first
    // write.
    writeFile(file, R"({"corvane.payload":"0:"})");
    QProcess process;
    process.start(child, {"write-prefs", file});
    ASSERT_TRUE(process.waitForStarted());
    // A real process: wait (bounded) until it has replaced the file once, then kill it at a
    // random moment of its following writes.
    QElapsedTimer waited;
    waited.start();
    while (payloadOf() == QString("0:") && waited.elapsed() < 20000) QThread::msleep(5);
    // The new writer's start removed what the killed one left behind.
    if (!leftBehind.isEmpty()) EXPECT_FALSE(QFile::exists(leftBehind)) << "round " << round;
    // Each round reports only its own leftover, so a path already checked is not checked again.
    leftBehind.clear();
    QThread::msleep(QRandomGenerator::global()->bounded(150));
    // Must be built before the kill, as QProcess gives no process id once the process has ended.
    const QString temporary = tempPrefix + QString::number(process.processId()) + ".tmp";
    process.kill();
    // Only after the child is gone can the file no longer change under the checks.
    ASSERT_TRUE(process.waitForFinished());
    // A temporary file still present means the kill came during a write, before the file was
    // replaced.
    if (QFile::exists(temporary)) {
      ++killsMidWrite;
      leftBehind = temporary;
    }

    const auto payload = payloadOf();
    ASSERT_TRUE(payload.has_value()) << "torn file of " << QFileInfo(file).size() << " bytes, round " << round;
    const int colon = payload->indexOf(':');
    const int n = payload->left(colon).toInt();
    ASSERT_GT(n, 0) << "the writer never replaced the file";
    // The letters are 262144 copies of one character picked by the number: 27 % 26 is 1, so write
    // 27 holds only b. A mix of two writes or a short one would differ.
    EXPECT_EQ(payload->mid(colon + 1), QString(1 << 18, QChar('a' + n % 26))) << "round " << round;
  }
  // Otherwise the test proved nothing about writes cut short.
  EXPECT_GT(killsMidWrite, 0);
  // So does this process's start.
  EXPECT_TRUE(test::runSync(makeStore()->getAll()).contains("corvane.payload"));
  // The last round may leave a temporary file with no later child to remove it; the load above has
  // to do that.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"preferences.json"}));
}

}  // namespace
}  // namespace veldra
