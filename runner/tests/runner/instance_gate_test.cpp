// One instance per user: later launches are handed over, wait for an exiting instance, and
// a crashed instance's leftovers do not block a new start.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "runner/instance_gate.h"

using namespace veldra::runner;

namespace {

// Runs a second start on its own thread while this thread serves the first instance.
LaunchDecision secondStart(const QString& folder, const QStringList& args, const std::function<void()>& whileWaiting = {}) {
  std::atomic<bool> done{false};
  LaunchDecision decision;
  std::thread start([&] {
    InstanceGate gate(folder);
    decision = gate.claim(args, std::chrono::seconds(5));
    done = true;
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done && std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (whileWaiting) whileWaiting();
  }
  start.join();
  return decision;
}

}  // namespace

TEST(InstanceGate, ASecondStartHandsItsLinkToTheRunningInstance) {
  QTemporaryDir dir;
  InstanceGate first(dir.path());
  ASSERT_EQ(first.claim({}).road, LaunchRoad::ownInstance);
  ASSERT_TRUE(first.listen());
  first.releaseStartupLock();
  QStringList received;
  first.onLaunch = [&](const QStringList& args) {
    received = args;
    return LaunchAnswer::activated;
  };

  const QStringList link{QStringLiteral("veldra://install-config?url=https%3A%2F%2Fsub.example%2Fa")};
  const LaunchDecision second = secondStart(dir.path(), link);
  EXPECT_EQ(second.road, LaunchRoad::handedOff);
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_EQ(received, link);

  first.onLaunch = [](const QStringList&) { return LaunchAnswer::refused; };  // window not brought up
  const LaunchDecision refused = secondStart(dir.path(), {});
  EXPECT_EQ(refused.road, LaunchRoad::failed);
  EXPECT_EQ(refused.exitCode, 1);
}

TEST(InstanceGate, AStartWaitsForAnExitingInstanceThenBecomesTheInstance) {
  QTemporaryDir dir;
  auto first = std::make_unique<InstanceGate>(dir.path());
  ASSERT_EQ(first->claim({}).road, LaunchRoad::ownInstance);
  ASSERT_TRUE(first->listen());
  first->releaseStartupLock();
  first->setExiting(true);
  int rounds = 0;
  const LaunchDecision second = secondStart(dir.path(), {}, [&] {
    if (++rounds == 10) first.reset();  // the exiting instance ends
  });
  EXPECT_GE(rounds, 10);
  EXPECT_EQ(second.road, LaunchRoad::ownInstance);
}

TEST(InstanceGate, ACrashedInstancesSocketFileDoesNotBlockANewStart) {
  QTemporaryDir dir;
  InstanceGate probe(dir.path());
  // A socket file nobody listens on, as a killed instance leaves it.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray path = QFile::encodeName(probe.socketPath());
  std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  ASSERT_TRUE(QFile::exists(probe.socketPath()));

  InstanceGate next(dir.path());
  EXPECT_EQ(next.claim({}, std::chrono::milliseconds(500)).road, LaunchRoad::ownInstance);
  EXPECT_TRUE(next.listen());
}

TEST(InstanceGate, AStartDoesNotWaitForeverForAnInstanceThatNeverAnswers) {
  QTemporaryDir dir;
  // An instance that took the instance lock but could not listen (or hangs before it does).
  auto silent = std::make_unique<InstanceGate>(dir.path());
  ASSERT_EQ(silent->claim({}).road, LaunchRoad::ownInstance);
  silent->releaseStartupLock();

  std::atomic<bool> done{false};
  LaunchDecision decision;
  std::thread start([&] {
    InstanceGate gate(dir.path());
    decision = gate.claim({}, std::chrono::milliseconds(200), std::chrono::milliseconds(800));
    done = true;
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const bool ended = done;
  silent.reset();  // lets a start that still waits go on, so the thread can be joined
  start.join();
  ASSERT_TRUE(ended) << "the start waited past its limit";
  EXPECT_EQ(decision.road, LaunchRoad::failed);
  EXPECT_EQ(decision.exitCode, 1);
  EXPECT_TRUE(decision.message.contains(QStringLiteral("has not answered"))) << decision.message.toStdString();
}

TEST(InstanceGate, ASocketPathTooLongToListenOnIsReportedWithItsReason) {
  QTemporaryDir dir;
  const QString folder = dir.filePath(QString(120, QLatin1Char('r')));
  InstanceGate gate(folder);
  ASSERT_EQ(gate.claim({}).road, LaunchRoad::ownInstance);
  EXPECT_FALSE(gate.listen());
  EXPECT_TRUE(gate.listenError().contains(gate.socketPath())) << gate.listenError().toStdString();
}

TEST(HandoffMessage, ArgumentsReadBackAndAnyOtherLineGivesTexts) {
  const QStringList arguments{"veldra://install-config?url=https%3A%2F%2Fsub.example%2Fp", "--minimized", "", "ü \"q\""};
  const QByteArray message = handoffMessage(arguments);
  EXPECT_TRUE(message.endsWith('\n'));
  EXPECT_EQ(message.count('\n'), 1);
  EXPECT_EQ(handedOffArguments(message), arguments);
  struct Case {
    QByteArray line;
    QStringList read;
  };
  const Case cases[] = {
      {"", {}},
      {"not json\n", {}},
      {"[\"a\"]\n", {}},
      {"{\"arguments\": \"a\"}\n", {}},
      {"{\"arguments\": [1, null, {\"a\": 1}, \"b\"]}\n", {"", "", "", "b"}},
      {"{\"arguments\": [\"a\"]", {}},  // cut off
  };
  for (const Case& c : cases) EXPECT_EQ(handedOffArguments(c.line), c.read) << c.line.toStdString();
}

TEST(HandoffMessage, OnlyTheThreeAnswersAreRead) {
  for (const LaunchAnswer answer : {LaunchAnswer::activated, LaunchAnswer::refused, LaunchAnswer::exiting}) {
    EXPECT_EQ(launchAnswerOf(launchAnswerText(answer)), answer);
  }
  for (const QByteArray& reply : {QByteArray(), QByteArray("activated"), QByteArray("activated\nx"), QByteArray("ACTIVATED\n")}) {
    EXPECT_EQ(launchAnswerOf(reply), std::nullopt) << reply.toStdString();
  }
}
