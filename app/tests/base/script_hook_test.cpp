/*
 * Drives handleEvaluate through a fake evaluator, so that no script really runs. A test sets the
 * fake's answer or failure, awaits the call with test::runSync, then compares the returned object,
 * the caller's own mapping and the texts the evaluator received. The fixture and the code under
 * test share the evaluator set by setScriptEvaluator, so it must be in place before the call.
 */
#include <gtest/gtest.h>

#include "base/exceptions.h"
#include "base/script_hook.h"
#include "support/test_support.h"

namespace veldra {
namespace {

// Answers with a fixed text (or fails) and records what it was given.
class FakeEvaluator : public ScriptEvaluator {
 public:
  QString answer;
  QString failure;
  QString seenScript;
  QString seenConfig;
  QCoro::Task<QString> evaluateScript(QString script, QString config) override {
    seenScript = script;
    seenConfig = config;
    // A non-empty failure wins over the answer; the arguments are recorded before it, so they can
    // be read after a throw too.
    if (!failure.isEmpty()) throw std::runtime_error(failure.toStdString());
    QString copy = answer;  // co_return moves from members
    co_return copy;
  }
};

class ScriptHook : public ::testing::Test {
 protected:
  void SetUp() override {
    fake = std::make_shared<FakeEvaluator>();
    setScriptEvaluator(fake);
  }
  // The evaluator is set outside the fixture, so without this a later test would still reach this
  // fake.
  void TearDown() override { setScriptEvaluator(nullptr); }
  std::shared_ptr<FakeEvaluator> fake;
};

TEST_F(ScriptHook, PassesTheConfigurationAndReturnsTheScriptsObject) {
  Json config = Json::parse(R"({"mode":"rule"})");
  fake->answer = R"({"mode":"global","proxy-providers":{}})";
  const Json out = test::runSync(handleEvaluate("main", config));
  EXPECT_EQ(out, Json::parse(R"({"mode":"global","proxy-providers":{}})"));
  EXPECT_EQ(fake->seenScript, "main");
  // The caller's mapping itself gained the empty providers, and the script saw them.
  EXPECT_EQ(config, Json::parse(R"({"mode":"rule","proxy-providers":{}})"));
  // Compared as text, not as JSON: key order and the lack of spaces count here.
  EXPECT_EQ(fake->seenConfig, R"({"mode":"rule","proxy-providers":{}})");

  // Providers that are there already must come through untouched, not be replaced by the empty
  // object.
  Json withProviders = Json::parse(R"({"proxy-providers":{"p":{"type":"http"}}})");
  fake->answer = "{}";
  test::runSync(handleEvaluate("s", withProviders));
  EXPECT_EQ(withProviders, Json::parse(R"({"proxy-providers":{"p":{"type":"http"}}})"));
}

TEST_F(ScriptHook, AnswersThatAreNoConfigurationFail) {
  for (const char* answer : {"[1,2]", "3", "null", "\"text\"", "", "undefined"}) {
    fake->answer = answer;
    Json config = Json::object();
    try {
      test::runSync(handleEvaluate("s", config));
      ADD_FAILURE() << answer;
    } catch (const MessageException& e) {
      EXPECT_EQ(e.message(), "script did not return a configuration object") << answer;
    }
  }
  // Text that is no JSON at all fails with the JSON reader's own error.
  fake->answer = "{not json";
  Json config = Json::object();
  // Here a MessageException is the wrong outcome; another std::exception passes as long as its
  // text is not empty.
  try {
    test::runSync(handleEvaluate("s", config));
    ADD_FAILURE() << "accepted";
  } catch (const MessageException& e) {
    ADD_FAILURE() << e.message().toStdString();
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()), "") << "the reader's error";
  }
}

TEST_F(ScriptHook, EvaluationFailuresBecomeMessages) {
  fake->failure = "ReferenceError: main is not defined";
  Json config = Json::object();
  try {
    test::runSync(handleEvaluate("s", config));
    FAIL();
  } catch (const MessageException& e) {
    EXPECT_EQ(e.message(), "ReferenceError: main is not defined");
  }
  // With no evaluator set the call must still end in a MessageException.
  setScriptEvaluator(nullptr);
  EXPECT_THROW(test::runSync(handleEvaluate("s", config)), MessageException);
}

}  // namespace
}  // namespace veldra
