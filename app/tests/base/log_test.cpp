/*
 * Checks the path of a log line from the logging calls to the captured output and the attached
 * list, and how exceptions are shortened to one line of text. The attached listener belongs to the
 * shared commonPrint object, so a test that attaches one must detach it before its locals go away.
 */
#include <gtest/gtest.h>

#include "base/async.h"
#include "base/exceptions.h"
#include "base/fixed_list.h"
#include "base/common_print.h"
#include "support/test_support.h"

namespace veldra {
namespace {

class HttpFailureForTest : public AppException {
 public:
  HttpFailureForTest(QString kind, std::optional<int> status)
      : AppException("request failed"), kind_(std::move(kind)), status_(status) {}
  // Lets compactError show kind and status in place of the "request failed" message; without a
  // status the HTTP part is left out.
  QString compactText() const override { return compactHttpFailure("RequestFailure", kind_, status_); }

 private:
  QString kind_;
  std::optional<int> status_;
};

struct Entry {
  LogLevel level;
  QString payload;
};

TEST(Logger, ListReceivesLinesOnlyOnceAttachedAndKeepsTheLatest5000) {
  test::LogCapture capture;
  FixedList<Entry> logs(5000);
  logInfo("before start-up completed");
  commonPrint().attach([&](LogLevel level, const QString& line) { logs.add({level, line}); });
  EXPECT_TRUE(commonPrint().attached());
  commonPrint().log("x");
  ASSERT_EQ(logs.size(), 1);
  EXPECT_EQ(logs[0].level, LogLevel::info);
  EXPECT_EQ(logs[0].payload, "[APP] x");
  // These 5000 lines follow "x", making 5001 for a list that holds 5000. The oldest one, "x",
  // drops out and "1" becomes the first.
  for (int i = 1; i <= 5000; ++i) commonPrint().log(QString::number(i), LogLevel::debug);
  // The listener refers to the local logs, so it must not stay attached after this test.
  commonPrint().attach(nullptr);
  EXPECT_EQ(logs.size(), 5000);
  EXPECT_EQ(logs[0].payload, "[APP] 1");
  EXPECT_EQ(logs[4999].payload, "[APP] 5000");
  EXPECT_TRUE(capture.contains("[APP] before start-up completed"));
  // One line before attaching, then "x", then 5000 more: the capture sees them with or without a
  // listener.
  EXPECT_EQ(capture.lines().size(), 5002);
}

TEST(Logger, CompactErrorForms) {
  EXPECT_EQ(compactError(std::make_exception_ptr(HttpFailureForTest("badResponse", 502))),
            "RequestFailure(badResponse, HTTP 502)");
  EXPECT_EQ(compactError(std::make_exception_ptr(HttpFailureForTest("connectionTimeout", std::nullopt))),
            "RequestFailure(connectionTimeout)");
  EXPECT_EQ(compactError(std::make_exception_ptr(std::string("plain text"))), "plain text");
  EXPECT_EQ(compactError(std::make_exception_ptr(std::runtime_error("what"))), "what");
  // A thrown value that is neither an exception nor a string gets the fallback text, as does a
  // null pointer.
  EXPECT_EQ(compactError(std::make_exception_ptr(42)), "Unknown error");
  EXPECT_EQ(compactError(nullptr), "Unknown error");
}

TEST(Logger, NeverThrowsIntoItsCaller) {
  commonPrint().attach([](LogLevel, const QString&) { throw std::runtime_error("list gone"); });
  // The listener throws for this line; the caller must not notice, because logging is also done
  // where an exception could not be handled.
  EXPECT_NO_THROW(logWarning("still fine"));
  commonPrint().attach(nullptr);
}

}  // namespace
}  // namespace veldra
