// The tray client: entry encoding, unchanged-tray skipping, the serial operation chain and
// the native side's callbacks.

#include <gtest/gtest.h>

#include "base/platform_channel.h"
#include "manager/tray_channel.h"
#include "support/test_support.h"

using namespace veldra;
using namespace veldra::manager;

namespace {

// Writes every call down and answers "show" with `showReply`.
class TrayCallLog : public TrayPlatform {
 public:
  // Kept in call order, so tests can check both the sequence of methods and the arguments of a
  // given call.
  std::vector<std::pair<QString, Json>> calls;
  Json showReply = true;
  QCoro::Task<Json> invoke(QString method, Json arguments) override {
    calls.emplace_back(method, arguments);
    if (method == QLatin1String("show")) co_return Json(showReply);  // a copy: the member stays
    co_return Json(nullptr);
  }
  QStringList methods() const {
    QStringList out;
    for (const auto& [m, a] : calls) out << m;
    return out;
  }
};

// The members' order matters: sub is declared last and so destroyed first, while the events its
// callback writes to still exist.
struct TrayChannelFixture : ::testing::Test {
  // Shared with the tray, so a test can read the calls and change showReply after the tray has
  // taken the platform.
  std::shared_ptr<TrayCallLog> log = std::make_shared<TrayCallLog>();
  Tray tray;
  std::vector<TrayEvent> events;
  Subscription sub;
  TrayChannelFixture() {
    tray.setPlatform(log);
    tray.setExecutable(QStringLiteral("/opt/veldra"), QStringLiteral("VELDRA"));
    sub = tray.listen([this](TrayEvent e) { events.push_back(e); });
  }
};

// hits must point to at least two counters that outlive any use of the menu, as the actions keep
// the bare pointer: hits[0] counts Show, hits[1] counts Rule. Encoded, the entries get 1024
// (separator), 1025 (Show) and 1026 (Rule). A different detail is enough to make the description
// differ.
TrayLook trayChannelLook(int* hits, QString detail = QStringLiteral("Ctrl+S")) {
  TrayLook decl;
  decl.icon.asset = QStringLiteral("assets/images/tray/windows/status_2.ico");
  decl.toolTip = QStringLiteral("VELDRA");
  decl.menu.push_back(TrayMenuSeparator{});
  decl.menu.push_back(TrayMenuAction{QStringLiteral("Show"), QString(), true, [hits] { hits[0]++; }});
  decl.menu.push_back(TrayMenuCheckbox{QStringLiteral("Rule"), true, detail, true, [hits] { hits[1]++; }});
  return decl;
}

}  // namespace

TEST_F(TrayChannelFixture, EncodesEntriesWithIdsFrom1024AndLeavesEmptyDetailsOut) {
  int hits[2] = {0, 0};
  const EncodedTray encoded = TrayCodec::encode(trayChannelLook(hits));
  ASSERT_EQ(encoded.menu.size(), 3u);
  EXPECT_EQ(encoded.menu[0].dump(), R"({"id":1024,"type":"separator"})");
  EXPECT_EQ(encoded.menu[1].dump(), R"({"id":1025,"type":"action","label":"Show","enabled":true})");
  EXPECT_EQ(encoded.menu[2].dump(),
            R"({"id":1026,"type":"checkbox","label":"Rule","detail":"Ctrl+S","enabled":true,"checked":true})");
  // The separator takes an id and a place among the items too, although it has no action to run.
  EXPECT_EQ(encoded.items.size(), 3u);
}

TEST_F(TrayChannelFixture, ShowSendsTheFullDescriptionAndChoosingAnEntryRunsIt) {
  int hits[2] = {0, 0};
  test::runSync(tray.show(trayChannelLook(hits)));
  ASSERT_EQ(log->methods(), QStringList{QStringLiteral("show")});
  const Json& args = log->calls[0].second;
  EXPECT_EQ(args["id"], "VELDRA");
  // The doubled "assets" is expected: the asset name itself begins with "assets/" and is appended
  // to data/assets/ under the executable's folder.
  EXPECT_EQ(args["icon"]["path"], "/opt/veldra/data/assets/assets/images/tray/windows/status_2.ico");
  EXPECT_EQ(args["icon"]["size"], 16);
  EXPECT_EQ(args["icon"]["position"], "leading");
  EXPECT_EQ(args["toolTip"], "VELDRA");
  EXPECT_EQ(args["title"], "");
  EXPECT_TRUE(tray.isShown());

  tray.handleMethodCall(QStringLiteral("onMenuItemSelected"), Json{{"id", 1026}});
  EXPECT_EQ(hits[1], 1);
  EXPECT_EQ(events, std::vector<TrayEvent>{TrayEvent::menuItemSelected});
  // A separator, an unknown id and a malformed argument run nothing.
  tray.handleMethodCall(QStringLiteral("onMenuItemSelected"), Json{{"id", 1024}});
  tray.handleMethodCall(QStringLiteral("onMenuItemSelected"), Json{{"id", 9999}});
  // The number 1025 would run Show; the same id as a string must not be converted, and it raises
  // no event either.
  tray.handleMethodCall(QStringLiteral("onMenuItemSelected"), Json{{"id", "1025"}});
  tray.handleMethodCall(QStringLiteral("onMenuItemSelected"), Json::array());
  EXPECT_EQ(hits[0], 0);
  EXPECT_EQ(events.size(), 2u);  // the separator still counts as a selection
}

TEST_F(TrayChannelFixture, SameDescriptionTwiceCallsTheNativeSideOnceButSwapsTheActions) {
  int first[2] = {0, 0};
  int second[2] = {0, 0};
  test::runSync(tray.show(trayChannelLook(first)));
  test::runSync(tray.show(trayChannelLook(second)));
  // The actions are not part of what is sent, so two looks that differ only in their callbacks
  // count as equal. The new callbacks must still replace the old ones, or a click would act on
  // stale state.
  EXPECT_EQ(log->calls.size(), 1u);
  tray.handleMethodCall(QStringLiteral("onMenuItemSelected"), Json{{"id", 1025}});
  EXPECT_EQ(first[0], 0);
  EXPECT_EQ(second[0], 1);
}

TEST_F(TrayChannelFixture, ChangedDescriptionIsSentAgainAndOlderIdsDoNothing) {
  int hits[2] = {0, 0};
  test::runSync(tray.show(trayChannelLook(hits)));
  TrayLook shorter;
  shorter.toolTip = QStringLiteral("VELDRA");
  shorter.menu.push_back(TrayMenuAction{QStringLiteral("Exit"), std::nullopt, true, [&hits] { hits[0] += 10; }});
  test::runSync(tray.show(shorter));
  EXPECT_EQ(log->calls.size(), 2u);
  // Ids start at 1024 again for each menu. The shorter menu has one entry, so 1026, once the
  // checkbox, is now unknown, while 1024, once the separator, is now Exit.
  tray.handleMethodCall(QStringLiteral("onMenuItemSelected"), Json{{"id", 1026}});
  EXPECT_EQ(hits[1], 0);
  tray.handleMethodCall(QStringLiteral("onMenuItemSelected"), Json{{"id", 1024}});
  EXPECT_EQ(hits[0], 10);
}

TEST_F(TrayChannelFixture, RefusedShowKeepsThePreviousIconAndForcesTheNextCall) {
  int hits[2] = {0, 0};
  test::runSync(tray.show(trayChannelLook(hits)));
  log->showReply = false;
  TrayLook other = trayChannelLook(hits, QStringLiteral("Alt+R"));
  test::runSync(tray.show(other));
  // A reply of false is not an exception: show still ends normally and the icon from the first
  // call counts as shown.
  EXPECT_TRUE(tray.isShown());
  log->showReply = true;
  // After a refusal the last description can't be relied on for skipping, so even a look equal to
  // the first one goes out as a third call.
  test::runSync(tray.show(trayChannelLook(hits)));  // equal to the shown one, yet sent again
  EXPECT_EQ(log->methods(), (QStringList{"show", "show", "show"}));
}

TEST_F(TrayChannelFixture, OpenMenuAndHideReachTheNativeSideOnlyWhileShown) {
  // Nothing has been shown yet, so both calls end without reaching the platform.
  test::runSync(tray.openMenu());
  test::runSync(tray.hide());
  EXPECT_TRUE(log->calls.empty());
  int hits[2] = {0, 0};
  test::runSync(tray.show(trayChannelLook(hits)));
  test::runSync(tray.openMenu());
  test::runSync(tray.hide());
  test::runSync(tray.openMenu());
  EXPECT_EQ(log->methods(), (QStringList{"show", "openMenu", "hide"}));
  EXPECT_FALSE(tray.isShown());
  tray.handleMethodCall(QStringLiteral("onMenuItemSelected"), Json{{"id", 1025}});
  EXPECT_EQ(hits[0], 0);  // the hidden tray forgot its entries
}

TEST_F(TrayChannelFixture, IconAndMenuCallbacksBecomeEventsAndOtherMethodsAreIgnored) {
  tray.handleMethodCall(QStringLiteral("onIconActivated"), nullptr);
  tray.handleMethodCall(QStringLiteral("onMenuRequested"), nullptr);
  tray.handleMethodCall(QStringLiteral("onSomethingElse"), nullptr);
  EXPECT_EQ(events, (std::vector<TrayEvent>{TrayEvent::iconActivated, TrayEvent::menuRequested}));
}

TEST_F(TrayChannelFixture, FailedOperationReachesItsCallerOnlyAndTheChainGoesOn) {
  // The counter goes up before the throw, so only the first call fails. As invoke is a coroutine,
  // the exception is stored in its task and comes out where the task is awaited.
  struct FailingTray : TrayPlatform {
    int calls = 0;
    QCoro::Task<Json> invoke(QString method, Json) override {
      if (++calls == 1) throw PlatformChannelException(QStringLiteral("failed"), method);
      co_return true;
    }
  };
  auto failing = std::make_shared<FailingTray>();
  tray.setPlatform(failing);
  int hits[2] = {0, 0};
  EXPECT_THROW(test::runSync(tray.show(trayChannelLook(hits))), PlatformChannelException);
  EXPECT_FALSE(tray.isShown());
  // The same look as in the failed call is sent, not skipped: a failed show is not remembered as
  // the current description. The second platform call proves that.
  test::runSync(tray.show(trayChannelLook(hits)));
  EXPECT_TRUE(tray.isShown());
  EXPECT_EQ(failing->calls, 2);
}
