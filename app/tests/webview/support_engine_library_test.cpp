#include <gtest/gtest.h>

#include <QDir>

#include "base/exceptions.h"
#include "support/test_support.h"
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

// Stands for the engine library: keeps the events of the views it is asked for.
class RecordingEngine : public ZAvedoSupportEngine {
 public:
  bool available() override { return true; }
  std::shared_ptr<ZAvedoSupportView> createView(ZAvedoSupportPageSetup, ZAvedoSupportViewEvents events) override {
    events_.push_back(std::move(events));
    return nullptr;
  }
  std::vector<ZAvedoSupportViewEvents> events_;
};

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
