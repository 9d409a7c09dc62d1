#include <gtest/gtest.h>

#include <QDir>
#include <QPointer>
#include <QWidget>

#include "base/common_print.h"
#include "base/exceptions.h"
#include "base/process_identity.h"
#include "components/support_background.h"
#include "support/test_support.h"
#include "webview/engine_output.h"
#include "webview/support_engine_library.h"

namespace veldra {
namespace {

// A program whose web engine library is missing says so once and reports the engine as
// unavailable (the page then offers the runtime's download); a page load still asking for a
// view gets an error, not a crash.
TEST(LibrarySupportEngine, AMissingLibraryLeavesTheEngineUnavailable) {
  LibrarySupportEngine engine(QDir::temp().filePath(QStringLiteral("no-such-veldra-web-engine")));
  EXPECT_FALSE(engine.available());
  EXPECT_FALSE(engine.available());
  EXPECT_FALSE(engine.loaded());
  EXPECT_THROW(engine.createView({}, {}), AppException);
  engine.shutdown();
}

// As root the engine ends the whole process as it starts, unless its sandbox is switched off,
// which it reads only from its environment.
TEST(LibrarySupportEngine, RootWithoutTheEnginesSandboxSwitchIsRefused) {
  struct Case {
    bool root;
    bool variable;
    const char* flags;
    bool refused;
  };
  const Case cases[] = {
      {true, false, "", true},
      {true, true, "", false},
      {true, false, "--disable-gpu --no-sandbox", false},
      {true, false, "-no-sandbox", false},
      {true, false, "--no-sandbox-please --disable-gpu", true},
      {true, false, "--disable-gpu", true},
      {false, false, "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(!supportEngineRefusal(c.root, c.variable, QString::fromLatin1(c.flags)).isEmpty(), c.refused)
        << c.root << c.variable << c.flags;
  }
}

// Refused, no engine is made (its library is not even looked for), every view fails, which the
// chat shows as unavailable, and the log says why once.
TEST(LibrarySupportEngine, ARefusedEngineIsNeverLoadedAndSaysWhyOnce) {
  if (!platform::runsAsSuperuserOrWithMixedIds()) GTEST_SKIP() << "only the superuser meets the refusal";
  const QByteArray variable = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
  const bool wasSet = qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX");
  const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
  QStringList said;
  const auto previous = commonPrint().setDebugSink([&said](LogLevel, const QString& line) { said << line; });
  {
    LibrarySupportEngine engine(QDir::temp().filePath(QStringLiteral("no-such-veldra-web-engine")));
    EXPECT_TRUE(engine.available()) << "the runtime is there; it is the start that fails";
    EXPECT_FALSE(engine.loaded());
    EXPECT_THROW(engine.createView({}, {}), AppException);
    EXPECT_THROW(engine.createView({}, {}), AppException);
    engine.shutdown();
  }
  commonPrint().setDebugSink(previous);
  if (wasSet) qputenv("QTWEBENGINE_DISABLE_SANDBOX", variable);
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
  ASSERT_EQ(said.size(), 1) << said.join(u'\n').toStdString();
  EXPECT_TRUE(said[0].contains(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX=1"))) << said[0].toStdString();
}

// A view that can be shown in a widget.
class ScreenView : public ZAvedoSupportView, public SupportViewScreen {
 public:
  QCoro::Task<Json> evaluate(QString) override { co_return Json(); }
  QUrl url() const override { return {}; }
  QCoro::Task<void> dispose() override { co_return; }
  QWidget* attach(QWidget* parent, SupportViewInput) override {
    widget_ = new QWidget(parent);
    return widget_;
  }
  void detach() override { delete widget_.data(); }
  QWidget* attachedWidget() const override { return widget_; }

 private:
  QPointer<QWidget> widget_;
};

// Stands for the engine library: keeps the events of the views it is asked for, and makes views
// that can be shown when asked to.
class RecordingEngine : public ZAvedoSupportEngine {
 public:
  bool available() override { return true; }
  std::shared_ptr<ZAvedoSupportView> createView(ZAvedoSupportPageSetup, ZAvedoSupportViewEvents events) override {
    events_.push_back(std::move(events));
    return screens ? std::make_shared<ScreenView>() : nullptr;
  }
  std::vector<ZAvedoSupportViewEvents> events_;
  bool screens = false;
};

// The preloaded chat opens without a page load, and showing it runs much code once: once the
// support page lets it go (the chat was closed), the resting memory is given back as after a
// load; the background host letting it go is no close.
TEST(LibrarySupportEngine, AClosedChatIsGivenBackAsAPageLoadIs) {
  auto recording = std::make_shared<RecordingEngine>();
  recording->screens = true;
  int rests = 0;
  constexpr int kAfterLoadMs = 100;
  LibrarySupportEngine engine(recording, [&rests] { ++rests; }, kAfterLoadMs);
  const std::shared_ptr<ZAvedoSupportView> view = engine.createView({}, {});
  ASSERT_NE(view, nullptr);
  rests = 0;
  QWidget holder;
  ASSERT_NE(attachSupportView(view, &holder, SupportViewInput::none), nullptr) << "the background host";
  detachSupportView(view, &holder);
  test::spinUntil([] { return false; }, kAfterLoadMs * 3);
  EXPECT_EQ(rests, 0);
  ASSERT_NE(attachSupportView(view, &holder, SupportViewInput::keyboard), nullptr) << "the support page";
  test::spinUntil([] { return false; }, kAfterLoadMs * 3);
  EXPECT_EQ(rests, 0) << "nothing while the chat is shown";
  detachSupportView(view, &holder);
  EXPECT_TRUE(test::spinUntil([&rests] { return rests == 1; }, kAfterLoadMs * 5)) << "closed, given back";
  test::spinUntil([] { return false; }, kAfterLoadMs * 3);
  EXPECT_EQ(rests, 1);
}

// The engine's start and each page load run code once that a resting page does not need: the
// first view gives the resting memory back at once (before its page loads), and loads give it
// back once, a while after the last; the page's own load events still arrive, also from a
// view that outlives its engine.
TEST(LibrarySupportEngine, TheEnginesStartAndPageLoadsAreGivenBackAfterwardsOnce) {
  auto recording = std::make_shared<RecordingEngine>();
  int rests = 0;
  std::vector<bool> loads;
  constexpr int kAfterLoadMs = 150;
  auto engine = std::make_unique<LibrarySupportEngine>(recording, [&rests] { ++rests; }, kAfterLoadMs);
  ZAvedoSupportViewEvents events;
  events.loadFinished = [&loads](bool ok, QUrl) { loads.push_back(ok); };
  engine->createView({}, events);
  EXPECT_EQ(rests, 1) << "the engine's start, given back before the first page loads";
  engine->createView({}, events);
  EXPECT_EQ(rests, 1) << "only the first view starts the engine";
  ASSERT_EQ(recording->events_.size(), 2u);
  recording->events_[0].loadFinished(true, QUrl(QStringLiteral("https://support.example/")));
  test::spinUntil([] { return false; }, kAfterLoadMs / 2);
  recording->events_[1].loadFinished(false, QUrl());
  EXPECT_EQ(rests, 1) << "nothing is given back while pages are loading";
  EXPECT_TRUE(test::spinUntil([&rests] { return rests == 2; }, kAfterLoadMs * 3));
  test::spinUntil([] { return false; }, kAfterLoadMs + 200);
  EXPECT_EQ(rests, 2) << "two loads close together, given back once";
  EXPECT_EQ(loads, (std::vector<bool>{true, false}));

  engine.reset();
  recording->events_[0].loadFinished(true, QUrl());
  test::spinUntil([] { return false; }, kAfterLoadMs + 200);
  EXPECT_EQ(rests, 2);
  EXPECT_EQ(loads, (std::vector<bool>{true, false, true}));
}

}  // namespace
}  // namespace veldra

namespace veldra {
namespace {

// The engine's own log lines are told from everything else written to the error output.
TEST(EngineOutput, TellsTheEnginesLogLinesFromOthers) {
  const struct {
    const char* line;
    bool engine;
  } cases[] = {
      {"[13873:13943:1230/023656.828079:ERROR:cert_verify_proc_builtin.cc(681)] CertVerifyProcBuiltin for 127.0.0.1 failed:", true},
      {"[19213:19213:1230/022050.124311:ERROR:zygote_host_impl_linux.cc(90)] Running as root", true},
      {"[1:2:0101/000000.1:WARNING:a.cc(1)] x", true},
      {"[APP] panel gate: home", false},
      {"----- Certificate i=0 (CN=127.0.0.1) -----", false},
      {"[13873:13943:1230/023656.828079:error:x.cc(1)] lower-case level", false},
      {"[13873:13943:1230-023656.828079:ERROR:x.cc(1)] no slash", false},
      {"[13873:13943:1230/023656.828079:ERROR:x.cc(1) no bracket", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::isEngineLogLine(c.line), c.engine) << c.line;
}

}  // namespace
}  // namespace veldra
