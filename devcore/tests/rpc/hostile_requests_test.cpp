#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>

#include "core_rig.h"

// Requests and files found by fuzzing the development core: each is refused with its
// error kind (or read) instead of crashing the core, reading out of bounds or exhausting it.
namespace veldra::devtest {
namespace {

const QByteArray kHostileConfig = "mixed-port: 0\nproxies:\n  - {name: a, type: ss}\n"
                                  "proxy-groups:\n  - {name: G, type: select, proxies: [a, DIRECT]}\n";

TEST(DevCoreHostileRequests, WrongArgumentsAnswerTheirKind) {
  CoreRig rig;
  rig.setup(kHostileConfig);
  struct Case {
    const char* name;
    CoreMethod method;
    Json args;
    QString code;
  };
  const Case cases[] = {
      {"config.setup with a list", CoreMethod::configSetup, Json::array({1}), "invalid_arguments"},
      {"config.setup with text", CoreMethod::configSetup, "x", "invalid_arguments"},
      {"route.watch with a non-boolean", CoreMethod::routeWatch, {{"watch", "yes"}}, "invalid_arguments"},
      {"a proxy without a name", CoreMethod::configUpdate, {{"proxies", Json::array({{{"type", "ss"}}})}},
       "invalid_arguments"},
      {"a group whose name is no text", CoreMethod::configUpdate,
       {{"proxy-groups", Json::array({{{"name", 5}, {"proxies", Json::array()}}})}}, "invalid_arguments"},
      {"proxies that are no list", CoreMethod::configUpdate, {{"proxies", "a"}}, "invalid_arguments"},
      {"an integer argument of 1e308", CoreMethod::mitmExchange, {{"id", 1e308}}, "invalid_arguments"},
      {"an integer argument above 64 bits", CoreMethod::mitmExchange, {{"id", 18446744073709551615u}},
       "invalid_arguments"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rig.failure(c.method, c.args), c.code);
  }
  // Refused updates stored nothing: the list and the route check read the configuration set up.
  const Json list = rig.call(CoreMethod::proxyList);
  EXPECT_TRUE(list["proxies"].contains("a"));
  EXPECT_EQ(rig.failure(CoreMethod::proxySelect, {{"group-name", "G"}, {"proxy-name", "a"}}), "");
  EXPECT_EQ(rig.failure(CoreMethod::routeWatch, {{"watch", true}}), "");
}

TEST(DevCoreHostileRequests, HostileFilesAreRefusedOrRead) {
  CoreRig rig;
  // Ten aliases per level over a 64 KiB text: 640 MiB once expanded.
  QByteArray bomb = "a: &a \"" + QByteArray(64 * 1024, 'x') + "\"\n";
  for (char level = 'b'; level <= 'e'; ++level) {
    bomb += QByteArray(1, level) + ": &" + level + " [";
    for (int i = 0; i < 10; ++i) bomb += QByteArray(i ? ", *" : "*") + char(level - 1);
    bomb += "]\n";
  }
  rig.write("bomb.yaml", bomb, true);
  EXPECT_NE(rig.call(CoreMethod::configValidate, {{"path", rig.home.filePath("bomb.yaml").toStdString()}}), "");
  EXPECT_EQ(rig.failure(CoreMethod::proxyConvert, {{"path", rig.home.filePath("bomb.yaml").toStdString()}}), "");
  rig.write("deep.yaml", "a: " + QByteArray(300, '[') + QByteArray(300, ']') + "\n", true);
  EXPECT_NE(rig.call(CoreMethod::configValidate, {{"path", rig.home.filePath("deep.yaml").toStdString()}}), "");

  // Over 64 MiB is refused before it is read, however plain the text (a comment here).
  for (const qint64 size : {64LL * 1024 * 1024, 64LL * 1024 * 1024 + 1}) {
    QByteArray big = "proxies: []\n#";
    big.resize(size, 'x');
    rig.write("big.yaml", big);
    big = {};
    const Json complaint = rig.call(CoreMethod::configValidate, {{"path", rig.home.filePath("big.yaml").toStdString()}});
    if (size > 64LL * 1024 * 1024) {
      EXPECT_EQ(complaint, "the configuration is larger than 64 MiB");
    } else {
      EXPECT_TRUE(complaint.is_null()) << complaint.dump();
    }
  }
  QFile::remove(rig.home.filePath("big.yaml"));

  // A nameless portless proxy gets a name; 16,000 of one name each get their own (the renaming
  // is linear: the quadratic form took 37 s here; no timing is asserted, machines vary).
  QByteArray many = "proxies:\n  - {type: ss, server: s}\n";
  for (int i = 0; i < 16'000; ++i) many += "  - {name: same, type: ss, server: s, port: 1}\n";
  rig.write("many.yaml", many);
  const Json converted = rig.call(CoreMethod::proxyConvert, {{"path", rig.home.filePath("many.yaml").toStdString()}});
  ASSERT_EQ(converted.size(), 16'001u);
  EXPECT_EQ(converted[0]["name"], "s:0");
  EXPECT_EQ(converted[1]["name"], "same");
  EXPECT_EQ(converted[16'000]["name"], "same 16000");
}

// The core's peak and resting memory in KiB (VmHWM, VmRSS).
std::pair<qint64, qint64> coreMemory(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/status").arg(pid));
  qint64 peak = 0, resident = 0;
  if (!f.open(QIODevice::ReadOnly)) return {0, 0};
  for (const QByteArray& line : f.readAll().split('\n')) {
    if (line.startsWith("VmHWM:")) peak = line.mid(6).trimmed().split(' ').first().toLongLong();
    if (line.startsWith("VmRSS:")) resident = line.mid(6).trimmed().split(' ').first().toLongLong();
  }
  return {peak, resident};
}

// A large profile costs the core a bounded multiple of its size while it is read, and the
// memory goes back afterwards.
TEST(DevCoreHostileRequests, ALargeProfileCostsABoundedMultipleOfItsSize) {
  CoreRig rig;
  QByteArray profile = "proxies:\n";
  for (int i = 0; profile.size() < 8 * 1024 * 1024; ++i) {
    profile += "  - {name: node-" + QByteArray::number(i) + ", type: ss, server: s" + QByteArray::number(i) +
               ".example.net, port: 443, cipher: aes-128-gcm, password: secret-" + QByteArray::number(i) + ", udp: true}\n";
  }
  const qint64 fileKiB = profile.size() / 1024;
  rig.write("large.yaml", profile);
  profile = {};
  const auto [before, restingBefore] = coreMemory(rig.core.processId());
  ASSERT_GT(before, 0);
  const Json complaint = rig.call(CoreMethod::configValidate, {{"path", rig.home.filePath("large.yaml").toStdString()}});
  EXPECT_TRUE(complaint.is_null()) << complaint.dump();
  const auto [peak, resting] = coreMemory(rig.core.processId());
  EXPECT_LT(peak - before, 10 * fileKiB) << "peak " << peak << " KiB for a " << fileKiB << " KiB file";
  EXPECT_LT(resting - restingBefore, fileKiB) << "kept " << resting - restingBefore << " KiB";
}

}  // namespace
}  // namespace veldra::devtest
