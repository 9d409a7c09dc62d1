/*
 * Checks how panel notices are fetched, ordered, identified and marked as read. FeedRig signs in a
 * ZAvedoController against a TestPanel and makes ZAvedoNoticeFeed objects over one shared
 * preferences file, so read marks saved by one feed are found by the next. Panel answers are set
 * with setNotices(), and noticePages() lists the pages asked for, which is how the tests tell a
 * cached answer from a request. The cache test replaces the clock, so an hour passes without
 * waiting.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QTimeZone>

#include "base/local_config_encryption.h"
#include "panel/zavedo_failure.h"
#include "panel/zavedo_notice_feed.h"
#include "panel/zavedo_test_panel.h"
#include "settings/preferences_layer.h"
#include "settings/preferences_store.h"
#include "support/test_support.h"

namespace veldra {
namespace {

using test::TestPanel;

class FeedKey : public ConfigKeyLoader {
 public:
  QCoro::Task<std::optional<QByteArray>> getOrCreate() override { co_return QByteArray(32, '\x0c'); }
};

class FeedProfiles : public ZAvedoManagedProfiles {
 public:
  qint64 reserveId() override { return 12; }
  bool exists(qint64) const override { return true; }
  QCoro::Task<bool> canUseCached(qint64) override { co_return true; }
  QCoro::Task<void> sync(qint64, QUrl, QString) override { co_return; }
  QCoro::Task<void> remove(qint64) override { co_return; }
};

struct FeedRig {
  explicit FeedRig(TestPanel& p) : panel(p) {
    // Installed first because the secret store below gets only a path; the key for it comes from
    // this loader.
    LocalConfigEncryption::installKeyLoader(std::make_shared<FeedKey>());
    ZAvedoConfig config = ZAvedoConfig::fromJson(panel.configDocument());
    config.baseUrl = panel.base(0);
    prefs = test::runSync(PreferencesLayer::open(
        std::make_shared<AtomicFilePreferencesStore>(Completion<QString>::ready(dir.filePath(QStringLiteral("prefs.json"))))));
    auto secrets = std::make_shared<ZAvedoSealedFileSecretStore>(dir.filePath(QStringLiteral("secrets")));
    controller = std::make_unique<ZAvedoController>(config, std::make_shared<FeedProfiles>(),
                                                    std::make_shared<SecureZAvedoStore>(secrets, prefs.get()));
    test::runSync(controller->initialize());
    controller->finishInitialization();
  }
  void signIn() { test::runSync(controller->login(QStringLiteral("user@example.com"), QStringLiteral("secret"), false)); }
  // Every call gives a new feed with nothing loaded, over the same controller and preferences. The
  // feed is given raw pointers to both, so it must not outlive the rig.
  std::unique_ptr<ZAvedoNoticeFeed> feed() { return std::make_unique<ZAvedoNoticeFeed>(controller.get(), prefs.get()); }

  TestPanel& panel;
  QTemporaryDir dir;
  std::unique_ptr<PreferencesLayer> prefs;
  std::unique_ptr<ZAvedoController> controller;
};

Json notice(int id, Json createdAt, const char* title = "T") {
  return Json{{"id", id}, {"title", title}, {"created_at", std::move(createdAt)}, {"content", "body"}};
}

std::vector<int> idsOf(const std::vector<Json>& notices) {
  std::vector<int> ids;
  for (const Json& n : notices) ids.push_back(n.contains("id") && n["id"].is_number() ? n["id"].get<int>() : -1);
  return ids;
}

TEST(ZAvedoNoticeFeedTest, PagedFetchStopsOnTotalOnARepeatedPageAndWithoutTotal) {
  TestPanel panel(1);
  FeedRig rig(panel);
  rig.signIn();
  struct Case {
    const char* name;
    int pageSize;
    std::optional<Json> total;
    std::vector<std::string> pages;
  };
  const Json five = Json::array({notice(1, 1700000001), notice(2, 1700000005), notice(3, nullptr), notice(4, 1700000003),
                                 notice(2, 1700000005)});  // the repeated id 2 is dropped
  // Five entries at two a page make three pages, which reaches the total of 5. With page size 0
  // the panel sends the same list each time, so page 2 repeats page 1 and fetching stops although
  // 50 is not reached. A total that is absent or 0 ends it after one page.
  const std::vector<Case> cases{
      {"paged with total", 2, Json(5), {"1", "2", "3"}},
      {"total as text", 2, Json("5"), {"1", "2", "3"}},
      {"panel ignores current", 0, Json(50), {"1", "2"}},
      {"no total", 2, std::nullopt, {"1"}},
      {"total zero", 2, Json(0), {"1"}},
  };
  for (const Case& c : cases) {
    TestPanel fresh(1);
    FeedRig r(fresh);
    r.signIn();
    fresh.setNotices(five, c.pageSize, c.total);
    const std::vector<Json> got = test::runSync(loadZAvedoNotices(*r.controller));
    EXPECT_EQ(fresh.noticePages(), c.pages) << c.name;
    // The dates of ids 2, 4 and 1 end in 05, 03 and 01, and id 3 has none, hence the order 2, 4,
    // 1, 3.
    if (c.pages.size() == 3) EXPECT_EQ(idsOf(got), (std::vector<int>{2, 4, 1, 3})) << c.name;  // newest first, undated last
  }
  // An element that is no map is a malformed answer.
  panel.setNotices(Json::array({notice(1, 1), 7}));
  try {
    test::runSync(loadZAvedoNotices(*rig.controller));
    ADD_FAILURE() << "no failure";
  } catch (const ZAvedoException& e) {
    EXPECT_EQ(e.failure(), ZAvedoFailure::response);
  }
}

TEST(ZAvedoNoticeFeedTest, DatesOrderAndIdentities) {
  const QDateTime seconds = QDateTime::fromMSecsSinceEpoch(1700000000000LL, Qt::UTC).toLocalTime();
  struct Case {
    Json value;
    std::optional<QDateTime> expected;
  };
  // The first three are one moment: as seconds, as text, and as milliseconds, 1000 times as much.
  // Text without a zone is read as local time and with Z as UTC; a bare date is local midnight.
  // The largest 64-bit number is no usable date and gives nullopt.
  const std::vector<Case> cases{
      {Json(1700000000), seconds},
      {Json("1700000000"), seconds},
      {Json(1700000000000LL), seconds},
      {Json("2024-03-05 10:20:30"), QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30))},
      {Json("2024-03-05T10:20:30Z"), QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30), Qt::UTC).toLocalTime()},
      {Json("2024-03-05"), QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
      {Json("next tuesday"), std::nullopt},
      {Json(nullptr), std::nullopt},
      {Json(std::numeric_limits<qint64>::max()), std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = zavedoNoticeDate(Json{{"created_at", c.value}});
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.value.dump();
    if (got) EXPECT_EQ(got->toMSecsSinceEpoch(), c.expected->toMSecsSinceEpoch()) << c.value.dump();
  }
  EXPECT_FALSE(zavedoNoticeDate(Json{{"title", "x"}}).has_value());

  // Equal dates fall back to the larger id (ids as integers, text included).
  std::vector<Json> list{notice(3, 10), Json{{"id", "12"}, {"created_at", 10}}, notice(9, 20), Json{{"title", "undated"}}};
  // Ids 12 and 3 share the date 10. As numbers 12 is larger and comes first; compared as text,
  // "12" would sort below "3".
  sortZAvedoNotices(list);
  EXPECT_EQ(list[0]["id"], 9);
  EXPECT_EQ(list[1]["id"], "12");
  EXPECT_EQ(list[2]["id"], 3);
  EXPECT_FALSE(list[3].contains("id"));

  // Number and text give the same mark, so a panel that changes the type of its ids does not make
  // old notices unread.
  EXPECT_EQ(ZAvedoNoticeFeed::noticeId(Json{{"id", 5}}), QStringLiteral("id:5"));
  EXPECT_EQ(ZAvedoNoticeFeed::noticeId(Json{{"id", "5"}}), QStringLiteral("id:5"));
  // Stored read marks depend on these exact digests.
  EXPECT_EQ(ZAvedoNoticeFeed::noticeId(Json{{"title", "T"}, {"created_at", 1700000000}}),
            QStringLiteral("content:2f5165e88d7342ec5c1eee63221be192acc8f7d6170019e41ab629c9f59d3c1d"));
  // Mixes non-ASCII letters, quotes, a line break, a number and null, so a change in how the JSON
  // text is escaped or encoded changes the digest.
  EXPECT_EQ(ZAvedoNoticeFeed::digest(Json::array({"Ünïcode \"q\"\n", 1, nullptr})),
            QStringLiteral("45740f12e5b2ed8484d99a9ecaa06daf9dec41a7c4b1c82ad398bed1b956add0"));
  // A notice without id becomes a new notice when its content changes.
  EXPECT_NE(ZAvedoNoticeFeed::noticeId(Json{{"title", "T"}, {"content", "a"}}),
            ZAvedoNoticeFeed::noticeId(Json{{"title", "T"}, {"content", "b"}}));
}

TEST(ZAvedoNoticeFeedTest, UnreadFollowsMarksThatPersistPerAccount) {
  TestPanel panel(1);
  FeedRig rig(panel);
  rig.signIn();
  panel.setNotices(Json::array({notice(1, 1700000001), notice(2, 1700000002)}));
  auto feed = rig.feed();
  std::vector<bool> told;
  // told must be declared before sub, whose listener refers to it. The listener hears changes
  // only: no call for the initial false, then true after load() and false after markRead().
  Subscription sub = feed->listenUnread([&](bool v) { told.push_back(v); });
  EXPECT_FALSE(feed->unread());
  const ZAvedoNoticeResultPtr result = test::runSync(feed->load());
  ASSERT_EQ(result->notices.size(), 2u);
  EXPECT_TRUE(feed->unread());
  feed->markRead(*result);
  EXPECT_FALSE(feed->unread());
  EXPECT_EQ(told, (std::vector<bool>{true, false}));

  // The key: the prefix and the digest of [panel, e-mail] of the session.
  const QByteArray list = QByteArray("[\"") + rig.controller->session()->panel.toUtf8() + "\",\"user@example.com\"]";
  const QString key = QStringLiteral("zavedo.notices.read.v1.") +
                      QString::fromLatin1(QCryptographicHash::hash(list, QCryptographicHash::Sha256).toHex());
  ASSERT_TRUE(test::spinUntil([&] { return rig.prefs->getStringList(key).has_value(); }));
  EXPECT_EQ(*rig.prefs->getStringList(key), (QStringList{"id:1", "id:2"}));

  // Another feed for the same account starts with the stored marks; a new notice is unread.
  panel.setNotices(Json::array({notice(1, 1700000001), notice(2, 1700000002), notice(3, 1700000003)}));
  auto second = rig.feed();
  const ZAvedoNoticeResultPtr again = test::runSync(second->load());
  EXPECT_TRUE(second->unread());
  second->markRead(*result);  // a result of another binding changes nothing
  EXPECT_TRUE(second->unread());
  second->markRead(*again);
  EXPECT_FALSE(second->unread());
  // The write runs on; it must land before the preferences go with the test.
  ASSERT_TRUE(test::spinUntil([&] { return rig.prefs->getStringList(key).value_or(QStringList()).contains("id:3"); }));
  // The condition is never true, so this simply runs the event loop for 100 ms to let the write
  // finish.
  test::spinUntil([] { return false; }, 100);

  // Signing out unbinds: no key, nothing unread, marks of the old result ignored.
  test::runSync(rig.controller->logout());
  EXPECT_FALSE(second->readKey().has_value());
  EXPECT_FALSE(second->unread());
  second->markRead(*again);
  EXPECT_TRUE(second->readIds().isEmpty());
}

TEST(ZAvedoNoticeFeedTest, LoadReusesAnHourCheckAlwaysFetchesAndAClosedFeedFails) {
  TestPanel panel(1);
  // Placed before the rig so that the feed and the controller see this clock from the start, and
  // it outlives them.
  FakeClock clock(QDateTime::currentDateTimeUtc());
  ScopedClock scoped(clock);
  FeedRig rig(panel);
  rig.signIn();
  panel.setNotices(Json::array({notice(1, 1700000001)}));
  auto feed = rig.feed();
  const auto first = test::runSync(feed->load());
  clock.advance(Millis(3599 * 1000));
  // Equal pointers mean the same result object, so nothing was fetched. 3599 s is still fresh; one
  // more second makes 3600 and the next load asks the panel again.
  EXPECT_EQ(test::runSync(feed->load()), first);
  // A load served from the cache leaves it in place: the next is served from it too, and the
  // unread mark still stands on it.
  EXPECT_EQ(test::runSync(feed->load()), first);
  EXPECT_TRUE(feed->unread());
  EXPECT_EQ(panel.noticePages().size(), 1u);
  clock.advance(Millis(1000));
  EXPECT_NE(test::runSync(feed->load()), first);
  EXPECT_EQ(panel.noticePages().size(), 2u);
  test::runSync(feed->check());
  EXPECT_EQ(panel.noticePages().size(), 3u);
  // A clock set back makes the cache stale.
  clock.setNow(clock.now().addSecs(-10));
  (void)test::runSync(feed->load());
  // The cached result was stored 10 s ahead of what the clock now shows; that negative age counts
  // as stale and not as very fresh.
  EXPECT_EQ(panel.noticePages().size(), 4u);

  // Overlapping loads share one request.
  clock.advance(Millis(3600 * 1000));
  // Both are started before the event loop runs, so the second finds the first still under way.
  // Together they add one page, from 4 to 5.
  Completion<ZAvedoNoticeResultPtr> a = Completion<ZAvedoNoticeResultPtr>::from(feed->load());
  Completion<ZAvedoNoticeResultPtr> b = Completion<ZAvedoNoticeResultPtr>::from(feed->load());
  ASSERT_TRUE(test::spinUntil([&] { return a.isDone() && b.isDone(); }));
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(panel.noticePages().size(), 5u);

  feed->dispose();
  // check() drops the error of a closed feed, while load() passes it on to the caller.
  test::runSync(feed->check());  // swallowed
  try {
    test::runSync(feed->load());
    ADD_FAILURE() << "no failure";
  } catch (const StateError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Notice feed was closed"));
  }
}

}  // namespace
}  // namespace veldra
