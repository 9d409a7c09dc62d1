/*
 * Runs the compile step's background tasks to completion with test::runSync and checks what they
 * return or throw. The group test feeds one ComputeGroupsState to toGroupsTask and then, changed
 * in place, to buildGroups; the other covers the configuration outline, text file reading and YAML
 * writing.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "compile/background_tasks.h"
#include "support/test_support.h"

namespace veldra {
namespace {

TEST(BackgroundTasksTest, GroupsInCoreOrder) {
  ComputeGroupsState s;
  s.proxiesData.proxies = Json::parse(R"({
    "B": {"name": "B", "type": "URLTest", "all": ["b", "a", "ghost"], "now": "a"},
    "A": {"name": "A", "type": "Selector", "all": ["a"]},
    "D": {"name": "D", "type": "Direct"},
    "a": {"name": "a", "type": "Shadowsocks"},
    "b": {"name": "b", "type": "Trojan"}})");
  s.proxiesData.all = {"a", "B", "D", "A"};
  Groups groups = test::runSync(toGroupsTask(s));
  // "a" and "D" carry no member list, so of the four names in `all` just B and A become groups, in
  // that order rather than by name.
  ASSERT_EQ(groups.size(), 2);
  EXPECT_EQ(groups[0].name, "B");
  EXPECT_EQ(groups[1].name, "A");
  // "ghost" has no entry in proxies and drops out of B's members.
  ASSERT_EQ(groups[0].all.size(), 2u);
  EXPECT_EQ(groups[0].all[0].name, "b");
  s.sortType = ProxiesSortType::name;
  EXPECT_EQ(buildGroups(s)[0].all[0].name, "a");
  s.proxiesData.proxies = Json::object();
  EXPECT_TRUE(buildGroups(s).isEmpty());
}

TEST(BackgroundTasksTest, OutlineFilesAndYaml) {
  const ClashConfig c = test::runSync(clashConfigTask(Json::parse(R"({"rule-providers":{"x":{}}})")));
  EXPECT_EQ(c.ruleProviders, QStringList{"x"});
  EXPECT_THROW(test::runSync(clashConfigTask(Json::parse(R"({"rules":"no"})"))), JsonError);

  QTemporaryDir dir;
  // A missing file gives nullopt and an empty one gives "", so callers can tell them apart.
  EXPECT_EQ(test::runSync(readTextFileTask(dir.path() + "/missing.js")), std::nullopt);
  QFile empty(dir.path() + "/empty.js");
  ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
  empty.close();
  EXPECT_EQ(test::runSync(readTextFileTask(empty.fileName())), QString(""));
  QFile bad(dir.path() + "/bad.js");
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  // The bytes 0xff and 0xfe never occur in UTF-8, so the read must throw.
  bad.write("ok \xff\xfe");
  bad.close();
  EXPECT_ANY_THROW(test::runSync(readTextFileTask(bad.fileName())));

  EXPECT_EQ(test::runSync(encodeYamlTask(Json{{"proxies", Json::array({Json{{"name", "a"}}})}})),
            "proxies:\n  - name: \"a\"\n");
}

}  // namespace
}  // namespace veldra
