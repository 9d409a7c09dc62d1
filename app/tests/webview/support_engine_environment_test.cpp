// The engine starts without the process environment being written: its child program was
// chosen when the program started, before any thread ran (system/web_process_platform.h).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include <dlfcn.h>

#include <mutex>
#include <string>
#include <vector>

#include "webview/support_web_engine.h"
#include "webview/webview_test_support.h"

namespace {

// The names written to the environment through the C library, from any thread of the process
// (Qt's qputenv and qunsetenv end here too).
std::mutex writesLock;
std::vector<std::string>& environmentWrites() {
  static std::vector<std::string> names;
  return names;
}
void recordWrite(const char* name) {
  const std::lock_guard<std::mutex> hold(writesLock);
  environmentWrites().emplace_back(name ? name : "");
}
template <typename F>
F real(const char* symbol) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, symbol));
}

}  // namespace

extern "C" int setenv(const char* name, const char* value, int overwrite) noexcept {
  recordWrite(name);
  static const auto next = real<int (*)(const char*, const char*, int)>("setenv");
  return next(name, value, overwrite);
}
extern "C" int unsetenv(const char* name) noexcept {
  recordWrite(name);
  static const auto next = real<int (*)(const char*)>("unsetenv");
  return next(name);
}
extern "C" int putenv(char* entry) noexcept {
  recordWrite(entry);
  static const auto next = real<int (*)(char*)>("putenv");
  return next(entry);
}

namespace veldra {
namespace support_engine_environment_test {

const bool kPrepared = (test::engineEnvironment(), true);

std::vector<std::string> writesSince(std::size_t from) {
  const std::lock_guard<std::mutex> hold(writesLock);
  return {environmentWrites().begin() + static_cast<std::ptrdiff_t>(from), environmentWrites().end()};
}

TEST(SupportEngineEnvironmentTest, MakingTheProfileLeavesTheEnvironmentAlone) {
  ASSERT_TRUE(kPrepared);
  if (qEnvironmentVariableIsSet("QTWEBENGINEPROCESS_PATH")) GTEST_SKIP() << "the engine's child is chosen outside";
  // As beside the program: the program's own child program next to this one.
  const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/VELDRAWebProcess");
  const bool linked = !QFile::exists(beside) && QFile::link(QStringLiteral(VELDRA_OUT_DIR "/VELDRAWebProcess"), beside);
  struct Unlink {
    bool linked;
    QString path;
    ~Unlink() {
      if (linked) QFile::remove(path);
    }
  } unlink{linked, beside};
  ASSERT_TRUE(QFile::exists(beside));

  const std::size_t before = writesSince(0).size();
  WebEngineSupportEngine engine(false);
  ASSERT_NE(engine.profile(), nullptr);
  std::vector<std::string> writes = writesSince(before);
  // The engine's own start sets this one for Mesa (libQt6WebEngineCore), whoever starts it.
  std::erase(writes, std::string("force_s3tc_enable"));
  EXPECT_EQ(writes, std::vector<std::string>{});
  EXPECT_FALSE(qEnvironmentVariableIsSet("QTWEBENGINEPROCESS_PATH"));
  engine.shutdown();
}

}  // namespace support_engine_environment_test
}  // namespace veldra
