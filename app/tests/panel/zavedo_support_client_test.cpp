/*
 * Drives the live support client without a browser. A fake engine records each page setup, hands
 * the client a fake view and keeps the client's event callbacks, so a test plays the page by
 * calling those callbacks and then looks at the scripts, launched links, saved files and stored
 * tokens that result. The controller, the token store and the support service come from a shared
 * rig that must outlive the client rig built on it. Work inside the client is asynchronous, so
 * tests either run a task to its end or spin the event loop until a condition holds. Tests that
 * depend on time limits or polling install a fake clock before they build the client.
 */
#include <gtest/gtest.h>

#include "base/clock.h"
#include "panel/zavedo_support_client.h"
#include "panel/zavedo_support_rig.h"
#include "state/global_state.h"

namespace veldra {
namespace support_client_test {

using test::SupportRig;
using test::TestSupportService;

// Plays the loaded page: it keeps each script it is given and answers through `answer`, so a test
// can check what the client told the page without any script being run.
class FakeView : public ZAvedoSupportView {
 public:
  QCoro::Task<Json> evaluate(QString script) override {
    scripts.push_back(script);
    // With no `answer` set, the result is a null Json, the same as a script that returns nothing.
    co_return answer ? answer(script) : Json();
  }
  QUrl url() const override { return address; }
  QCoro::Task<void> dispose() override {
    ++disposals;
    co_return;
  }
  // Searches the whole history, which is never cleared, so a match says that the script ran at
  // some time, not that it was the latest one.
  bool ran(const QString& piece) const {
    return std::any_of(scripts.begin(), scripts.end(), [&](const QString& s) { return s.contains(piece); });
  }
  QUrl address;
  std::vector<QString> scripts;
  std::function<Json(const QString&)> answer;
  // Counts calls instead of keeping a flag, so that a view kept alive (0) and a view released
  // exactly once (1) can both be checked.
  int disposals = 0;
};

// Creates fake views and keeps what the client passed in. The size of `setups` is therefore the
// number of page loads, while `events` and `last` belong to the newest view only.
class FakeEngine : public ZAvedoSupportEngine {
 public:
  bool available() override { return runtime; }
  std::shared_ptr<ZAvedoSupportView> createView(ZAvedoSupportPageSetup setup, ZAvedoSupportViewEvents e) override {
    setups.push_back(setup);
    events = e;
    last = std::make_shared<FakeView>();
    last->address = setup.hostUri;
    // Only the script that starts the bridge is answered with true; each other script gets null. A
    // test that wants a different answer can replace `answer` through `last`.
    last->answer = [](const QString& s) { return s.contains(QStringLiteral(".init(")) ? Json(true) : Json(); };
    return last;
  }
  // Setting this to false before the client opens plays a machine without the browser runtime.
  bool runtime = true;
  std::vector<ZAvedoSupportPageSetup> setups;
  ZAvedoSupportViewEvents events;
  std::shared_ptr<FakeView> last;
};

// The smallest assets that still hold both markers the document builder replaces, plus a boot
// function with an empty body.
QCoro::Task<ZAvedoSupportAssets> testAssets() {
  co_return ZAvedoSupportAssets{QStringLiteral("window.VeldraSupport={};"),
                                QStringLiteral("<html><head><!-- __SUPPORT_DOCUMENT_META__ --></head><script>__SUPPORT_SCRIPT__</script></html>"),
                                QStringLiteral("function(o){}")};
}

// Joins a client to the fake engine and records what it asks of the platform. The callbacks
// capture `this`, so the object has to stay where it was built; its unique pointers and its own
// destructor rule out copying and moving.
struct ClientRig {
  explicit ClientRig(SupportRig& rig, bool signIn = true) : controller(rig.make(signIn)) {
    ZAvedoSupportPlatform platform;
    platform.engine = engine;
    platform.assets = testAssets;
    platform.inboxClient = rig.inboxClient();
    // Returning true reports a successful launch, so no test here reaches the path of a failed
    // one.
    platform.launchUrl = [this](QUrl u) {
      launched.push_back(u);
      return true;
    };
    platform.saveFile = [this](QByteArray bytes, QString name) -> QCoro::Task<void> {
      // The callback gets the bytes first and the name second, but the pair is stored the other
      // way round: `first` is the name.
      saved.emplace_back(name, bytes);
      co_return;
    };
    client = std::make_unique<ZAvedoLiveSupport>(*controller, platform);
  }
  ~ClientRig() {
    // The shutdown is awaited and the client destroyed here in the body, because the recording
    // vectors are declared after `client` and would otherwise be destroyed before it, while its
    // callbacks still point at them.
    test::runSync(client->shutdown());
    client.reset();
  }
  // Installs page hooks that confirm every link and record images.
  void installHooks(bool confirm = true) {
    ZAvedoSupportPageHooks hooks;
    hooks.close = [this] { ++closes; };
    hooks.banner = [this](ZAvedoSupportFailure f) { banners.push_back(f); };
    hooks.image = [this](QUrl u) { images.push_back(u); };
    hooks.confirmExternal = [this, confirm](QUrl u) -> QCoro::Task<bool> {
      // The address is recorded before the answer is given, so a link that is then declined still
      // counts as asked about.
      confirmations.push_back(u);
      co_return confirm;
    };
    client->setPageHooks(hooks);
  }
  // Reads the key the way the page would get it, from the argument of the start script. The result
  // is empty until that script has run, which is what tests spin on; a view must already exist,
  // since `engine->last` is used unchecked.
  QString bridgeKey() const {
    for (const QString& s : engine->last->scripts) {
      const qsizetype at = s.indexOf(QStringLiteral(".init("));
      if (at < 0) continue;
      // The argument starts 6 characters after the match, the length of ".init(", and `mid` takes
      // a length, so both `at` and 6 are subtracted from the end. For `x.init({"bridgeKey":"k"}) :
      // false` the cut gives `{"bridgeKey":"k"}`.
      const QString json = s.mid(at + 6, s.lastIndexOf(QStringLiteral(") : false")) - at - 6);
      return QString::fromStdString(parseJson(json)["bridgeKey"].get<std::string>());
    }
    return {};
  }
  // Delivers a raw argument list as the page's message, by default from the host page of the
  // newest setup. It needs at least one setup; tests pass another frame to check that the sender's
  // address counts.
  void send(const Json& args, std::optional<QUrl> frame = std::nullopt) {
    engine->events.message(frame.value_or(engine->setups.back().hostUri), QString::fromStdString(args.dump()));
  }
  // Sends a well-formed message: a list with exactly one object that carries the key. `m` is a
  // copy, so the caller's object stays without a key.
  void say(Json m, const QString& key) {
    m["bridgeKey"] = key.toStdString();
    send(Json::array({m}));
  }
  // Declared before `client`, which is built on a reference to it, so it is also destroyed after
  // it.
  std::unique_ptr<ZAvedoController> controller;
  std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
  std::unique_ptr<ZAvedoLiveSupport> client;
  std::vector<QUrl> launched;
  std::vector<std::pair<QString, QByteArray>> saved;
  std::vector<QUrl> confirmations;
  std::vector<QUrl> images;
  std::vector<ZAvedoSupportFailure> banners;
  int closes = 0;
};

TEST(ZAvedoLiveSupportTest, PageBuildingRules) {
  // Holds a CRLF, a lone CR and a closing script tag. Each line ending becomes one LF, and the tag
  // is escaped because it would end the inline script element in the middle of the string; in
  // JavaScript `<\/` and `</` are the same text.
  const QString crlf = QStringLiteral("a();\r\nb();\rc('</script>');");
  const QString normalized = ZAvedoLiveSupport::normalizeScript(crlf);
  EXPECT_EQ(normalized, QStringLiteral("a();\nb();\nc('<\\/script>');"));
  // The policy admits the script by its hash, and an HTML parser turns CRLF and CR into LF before
  // the browser hashes the text. A hash of the raw text would not match and the page's own script
  // would be blocked, so both spellings must give one policy.
  EXPECT_EQ(ZAvedoLiveSupport::contentSecurityPolicy(normalized, QStringLiteral("https://chat.example")),
            ZAvedoLiveSupport::contentSecurityPolicy(ZAvedoLiveSupport::normalizeScript(QStringLiteral("a();\nb();\nc('</script>');")),
                                                     QStringLiteral("https://chat.example")));
  const QString csp = ZAvedoLiveSupport::contentSecurityPolicy(QStringLiteral("x"), QStringLiteral("https://chat.example"));
  // The hash is taken over the script alone, here the single letter "x", so it can be compared
  // with a fixed value.
  EXPECT_TRUE(csp.startsWith(QStringLiteral("default-src 'none'; script-src 'sha256-LXEWQrcmsEQBYnyp+6wy9chTD7GQPMTbAiWHF5IaSIE='")))
      << csp.toStdString();
  EXPECT_TRUE(csp.endsWith(QStringLiteral("frame-src https://chat.example; img-src data:; base-uri 'none'; form-action 'none'; frame-ancestors 'none'")));
  // Only the first script marker is filled in; the second one stays as plain text.
  EXPECT_EQ(ZAvedoLiveSupport::buildDocument(QStringLiteral("<!-- __SUPPORT_DOCUMENT_META__ -->[__SUPPORT_SCRIPT__][__SUPPORT_SCRIPT__]"),
                                             QStringLiteral("S"), QStringLiteral("M")),
            QStringLiteral("M[S][__SUPPORT_SCRIPT__]"));
  // The text is compared whole, so the order of the options is fixed too. The function is put in
  // parentheses so that it can be called at once as an expression.
  EXPECT_EQ(ZAvedoLiveSupport::bootScript(QStringLiteral("function(o){}"), QStringLiteral("https://s.example"), QStringLiteral("https://h.example")),
            QStringLiteral("(function(o){})({\"supportOrigin\":\"https://s.example\",\"hostOrigin\":\"https://h.example\","
                           "\"preserveComposerFocus\":false,\"hideChatCloseButton\":false});"));
}

TEST(ZAvedoLiveSupportTest, AddressAndFileNameRules) {
  // `link` is the expected result for a link and `image` the stricter one for a picture.
  struct Case {
    Json value;
    bool link;
    bool image;
  };
  // Only the first two rows pass at all, and plain http passes only as a link. The others fail on
  // user information, a raw space, a DEL character, a foreign scheme, a missing host, a value that
  // is no string, and length: the last address has 18 + 8200 = 8218 characters.
  const std::vector<Case> table{
      {"https://a.example/x", true, true},
      {"http://a.example/x", true, false},
      {"https://user@a.example/", false, false},
      {"https://a.example/a b", false, false},
      {"https://a.example/\x7f", false, false},
      {"javascript:alert(1)", false, false},
      {"file:///etc/passwd", false, false},
      {"https:///nohost", false, false},
      {Json(7), false, false},
      {Json("https://a.example/" + std::string(8200, 'a')), false, false},
  };
  for (const auto& c : table) {
    EXPECT_EQ(ZAvedoLiveSupport::messageUrl(c.value).has_value(), c.link) << c.value.dump();
    EXPECT_EQ(ZAvedoLiveSupport::messageUrl(c.value, true).has_value(), c.image) << c.value.dump();
  }
  // A backslash separates folders just as a slash does, so only "chat:log?.txt" is left, and then
  // the colon and the question mark each become an underscore.
  EXPECT_EQ(ZAvedoLiveSupport::downloadName(QStringLiteral("C:\\Users\\me\\chat:log?.txt")), QStringLiteral("chat_log_.txt"));
  // Nothing is left after the last slash, so the fixed default name is used.
  EXPECT_EQ(ZAvedoLiveSupport::downloadName(QStringLiteral("dir/")), QStringLiteral("conversation.txt"));
  // Each refused character is replaced by itself, not as a run: the control character and "<" give
  // two underscores, and the four characters after "b" give four.
  EXPECT_EQ(ZAvedoLiveSupport::downloadName(QStringLiteral("a\x01<b>|\"*")), QStringLiteral("a__b____"));
  // The interval is random, so many draws are checked against both ends, which are allowed values
  // themselves.
  for (int i = 0; i < 500; ++i) {
    const Millis m = ZAvedoLiveSupport::randomInboxInterval();
    ASSERT_GE(m.count(), 60000);
    ASSERT_LE(m.count(), 120000);
  }
}

TEST(ZAvedoLiveSupportTest, PreviewReadingDropsWhatBreaksItsRules) {
  // A name that is missing or is no string rejects the whole message, while a bad optional field
  // below is dropped and the rest is kept.
  EXPECT_FALSE(ZAvedoSupportPreview::fromMessage(Json{{"text", "hi"}}));
  EXPECT_FALSE(ZAvedoSupportPreview::fromMessage(Json{{"name", 3}, {"text", "hi"}}));
  // The text collapses to "one two three", and its first five characters are "one t". The
  // 129-character conversation id and the empty key are dropped.
  auto p = ZAvedoSupportPreview::fromMessage(Json{{"name", "  Ada  "},
                                                  {"text", " one   two\nthree "},
                                                  {"avatar", "http://pic.example/a.png"},
                                                  {"conversation", std::string(129, 'c')},
                                                  {"key", ""}});
  ASSERT_TRUE(p);
  EXPECT_EQ(p->name, "Ada");
  EXPECT_EQ(p->text, "one t");
  EXPECT_TRUE(p->truncated);
  EXPECT_FALSE(p->avatar);  // not https
  EXPECT_FALSE(p->conversation);
  EXPECT_FALSE(p->key);
  p = ZAvedoSupportPreview::fromMessage(Json{{"name", ""}, {"text", "ok"}, {"avatar", "https://user@pic.example/a.png"}});
  EXPECT_FALSE(p->avatar);  // user information
  // "ok" is short enough to be shown whole, so the truncated flag here comes from the message
  // itself and must survive. The 256-character key is still accepted.
  p = ZAvedoSupportPreview::fromMessage(Json{{"name", ""}, {"text", "ok"}, {"avatar", "https://pic.example/a.png"},
                                             {"truncated", true}, {"attachment", true}, {"key", std::string(256, 'k')}});
  EXPECT_EQ(p->avatar, QStringLiteral("https://pic.example/a.png"));
  EXPECT_TRUE(p->truncated);
  EXPECT_TRUE(p->attachment);
  EXPECT_TRUE(p->key);
}

// The view's agent is the application's, and it is given the configuration's own authorities
// and no others: none when the configuration names none.
TEST(ZAvedoLiveSupportTest, ThePageGetsTheApplicationsAgentAndOnlyTheConfigurationsAuthorities) {
  auto& package = state::GlobalState::instance().packageInfo;
  // The package information is global to the test process and may already have been set by another
  // test, so the expected agent is built from whatever version is there.
  if (!package.isSet()) package.set({QStringLiteral("VELDRA"), QStringLiteral("2.7.1")});
  const QString agent = QStringLiteral("VLWIN/") + package.get().version;
  for (const bool named : {true, false}) {
    SCOPED_TRACE(named);
    SupportRig rig;
    // The entry has to go before the client rig is built, because the controller is made from the
    // rig there.
    if (!named) rig.config.extensions.erase("trustedCaPem");
    ClientRig c(rig);
    c.client->open();
    ASSERT_TRUE(test::spinUntil([&] { return !c.engine->setups.empty(); }));
    const ZAvedoSupportPageSetup& setup = c.engine->setups[0];
    EXPECT_EQ(setup.userAgent, agent);
    // The lists are compared in order: the panel's authority first, then the rig's own.
    const QList<QSslCertificate> expected =
        named ? QList<QSslCertificate>{rig.panel.ca().caCertificate(), rig.ca.caCertificate()} : QList<QSslCertificate>{};
    EXPECT_EQ(setup.trustedAuthorities, expected);
  }
}

// One grapheme cluster can be megabytes (a base and millions of combining marks), which the
// preview card laid out on every paint: clusters over 32 units keep their base, the text keeps
// at most 160 units and the name 512.
TEST(ZAvedoLiveSupportTest, PreviewIsBoundedByCodeUnitsAsWellAsClusters) {
  // Each mark takes two bytes in UTF-8 but one unit in UTF-16, and the limits count UTF-16 units.
  const auto cluster = [&](const std::string& base, int marks) {
    std::string s = base;
    for (int i = 0; i < marks; ++i) s += "\xCC\x81";  // U+0301
    return s;
  };
  // Five clusters of this size come to 160 units, so a text of five full clusters just fits the
  // limit.
  std::string fullCluster = cluster("b", 31);  // 32 units: kept whole
  std::string manyWide;
  for (int i = 0; i < 80; ++i) manyWide += fullCluster;
  // Row one shortens only the name, which leaves the truncated flag false. Row two has four
  // clusters, fewer than five, but the first two (41 and 42 units) lose their marks, so it counts
  // as truncated. In row three the name offers 80 clusters of 32 units and keeps 512 / 32 = 16,
  // while its text of 64 units is kept whole. In the last row a cluster of 65536 units shrinks to
  // its base.
  const struct {
    std::string name, text;
    QString expectedName, expectedText;
    bool truncated;
  } cases[] = {
      {cluster("a", 2000000), "hi", "a", "hi", false},
      {"Ada", cluster("x", 40) + cluster("\xF0\x9F\x98\x80", 40) + "yz", "Ada", "x\U0001F600yz", true},
      {manyWide, fullCluster + fullCluster, QString::fromStdString(fullCluster).repeated(16),
       QString::fromStdString(fullCluster).repeated(2), false},
      {"Ada", cluster("c", 65535), "Ada", "c", true},
  };
  for (const auto& c : cases) {
    const auto p = ZAvedoSupportPreview::fromMessage(Json{{"name", c.name}, {"text", c.text}});
    ASSERT_TRUE(p);
    EXPECT_EQ(p->name, c.expectedName) << p->name.size();
    EXPECT_EQ(p->text, c.expectedText) << p->text.size();
    EXPECT_EQ(p->truncated, c.truncated) << c.text.size();
    EXPECT_LE(p->name.size(), ZAvedoSupportPreview::kMaxNameUnits);
    EXPECT_LE(p->text.size(), ZAvedoSupportPreview::kMaxTextUnits);
  }
}

// A long text gives the preview it gave when the whole text was collapsed and counted: only its
// start is read now, with long runs of white space and of marks shortened.
TEST(ZAvedoLiveSupportTest, ALongTextsPreviewIsTheWholeTextsPreview) {
  const auto repeat = [](const QString& part, int times) { return part.repeated(times); };
  const QString marks = QString(QChar(0x0301));
  const QString hangulL = QString(QChar(0x1100));
  const QString zwjChain = QString::fromUtf8("\xF0\x9F\x91\xA9\xE2\x80\x8D");  // woman, zero-width joiner
  // The inputs put the interesting text far from the start or make the clusters hard to split:
  // long runs of white space or marks before the visible letters, a control character that the
  // following marks cannot join, and emoji or Hangul chains that form one huge cluster without any
  // combining mark. The last ones are short, exact or empty.
  const QString cases[] = {
      repeat(QStringLiteral("hello world  again\t"), 60000),
      repeat(QStringLiteral(" "), 300000) + QStringLiteral("ab"),
      repeat(QStringLiteral(" \n\u00a0"), 100000) + QStringLiteral("abcdefg"),
      QStringLiteral("a") + repeat(marks, 300000) + QStringLiteral(" bcdefg"),
      QStringLiteral("a") + repeat(marks, 300000),
      QStringLiteral("\x01") + repeat(marks, 1000) + QStringLiteral("x") + repeat(marks, 5) + QStringLiteral("yz"),
      QStringLiteral("ab ") + repeat(QStringLiteral(" ") + marks, 200) + QStringLiteral("cd"),
      repeat(zwjChain, 3000) + QStringLiteral("abcdef"),
      repeat(hangulL, 2000) + QString(QChar(0x1161)) + QStringLiteral("bcdef"),
      repeat(QStringLiteral("x") + repeat(marks, 31), 40),
      repeat(QStringLiteral("x") + repeat(marks, 100), 7),
      repeat(QStringLiteral("x") + repeat(marks, 5000), 7),
      QString(250, QLatin1Char('a')) + repeat(marks, 20) + QString(250, QLatin1Char('b')),
      QStringLiteral("abcde") + repeat(QStringLiteral(" "), 1000),
      QStringLiteral("  abc  "),
      QStringLiteral("abcdef"),
      QString(),
  };
  for (const QString& text : cases) {
    SCOPED_TRACE(text.left(40).toStdString());
    // The expected value is worked out the slow way, from the whole text: collapse it first, then
    // keep five clusters within the unit limit.
    const QString cleaned = support_text::collapse(text);
    const support_text::BoundedText whole = support_text::graphemesWithin(cleaned, 5, ZAvedoSupportPreview::kMaxTextUnits);
    const auto p = ZAvedoSupportPreview::fromMessage(Json{{"name", text.toStdString()}, {"text", text.toStdString()}});
    ASSERT_TRUE(p);
    EXPECT_EQ(p->text, whole.text);
    // Truncated means either that a cluster or the text was cut for its size or that more than
    // five clusters were there.
    EXPECT_EQ(p->truncated, whole.shortened || support_text::graphemeCount(cleaned) > 5);
    // The name is cut first and trimmed afterwards, without collapsing. Leading spaces therefore
    // use up the 80 clusters: 300000 spaces followed by "ab" give an empty name, and the preview
    // is still accepted.
    EXPECT_EQ(p->name, support_text::graphemesWithin(text, 80, ZAvedoSupportPreview::kMaxNameUnits).text.trimmed());
  }
}

TEST(ZAvedoLiveSupportTest, OpenLoadsThePageAndTheBridgeActsOnlyOnKeyedMessagesFromTheHostPage) {
  SupportRig rig;
  ClientRig c(rig);
  c.installHooks();
  c.client->open();
  ASSERT_TRUE(test::spinUntil([&] { return !c.engine->setups.empty(); }));
  const ZAvedoSupportPageSetup setup = c.engine->setups[0];
  EXPECT_EQ(setup.hostUri.path(), "/veldra-support/");
  EXPECT_TRUE(setup.document.contains(QStringLiteral("http-equiv=\"Content-Security-Policy\"")));
  EXPECT_TRUE(setup.bootScript.contains(rig.service.origin()));
  // A created view is not a loaded page: the client stays in the loading state until the page
  // itself sends a valid "loaded" message.
  EXPECT_TRUE(c.client->loading());
  ASSERT_TRUE(c.client->view());

  // The end of the load makes the client run the start script, which hands the page its key;
  // before that no message can carry the right one.
  c.engine->events.loadFinished(true, setup.hostUri);
  ASSERT_TRUE(test::spinUntil([&] { return !c.bridgeKey().isEmpty(); }));
  const QString key = c.bridgeKey();
  EXPECT_EQ(key.size(), 22);

  // Dropped: no key, a wrong key, two arguments, not from the host page, unparsable.
  c.send(Json::array({Json{{"type", "loaded"}}}));
  c.say(Json{{"type", "loaded"}}, QStringLiteral("AAAAAAAAAAAAAAAAAAAAAA"));
  c.send(Json::array({Json{{"type", "loaded"}, {"bridgeKey", key.toStdString()}}, 1}));
  // The sender must be the exact host address, so even an added query makes the same page a
  // stranger.
  QUrl withQuery = setup.hostUri;
  withQuery.setQuery(QStringLiteral("x=1"));
  c.send(Json::array({Json{{"type", "loaded"}, {"bridgeKey", key.toStdString()}}}), withQuery);
  c.send(Json::array({Json{{"type", "loaded"}, {"bridgeKey", key.toStdString()}}}), QUrl(rig.service.origin() + "/widget"));
  c.engine->events.message(setup.hostUri, QStringLiteral("[{"));
  EXPECT_TRUE(c.client->loading());

  // The same message as before, now with the right key, one argument and the right sender, is the
  // one that ends loading.
  c.say(Json{{"type", "loaded"}}, key);
  EXPECT_FALSE(c.client->loading());

  // Tokens: oversized or unprintable ones are dropped; good ones are stored.
  const auto stored = [&] { return test::runSync(c.controller->store().readSupportTokens(rig.scope(*c.controller))); };
  c.say(Json{{"type", "tokens"}, {"visitorToken", std::string(4097, 'v')}, {"sessionToken", "s"}}, key);
  c.say(Json{{"type", "tokens"}, {"visitorToken", "v\x01"}, {"sessionToken", "s"}}, key);
  // The condition is never true, so this just keeps the event loop running for the full limit and
  // gives a wrong write the time to show up.
  test::spinUntil([] { return false; }, 100);
  EXPECT_EQ(stored(), std::nullopt);
  // A refused token message is ignored; it does not turn the open page into a failed one.
  EXPECT_FALSE(c.client->failure());
  c.say(Json{{"type", "tokens"}, {"visitorToken", "visitor-9"}, {"sessionToken", "session-9"}}, key);
  ASSERT_TRUE(test::spinUntil([&] { return stored().has_value(); }));
  EXPECT_EQ(stored()->sessionToken(), "session-9");

  // Pictures must be https; links go out only after confirmation.
  c.say(Json{{"type", "image"}, {"url", "http://pic.example/a.png"}}, key);
  c.say(Json{{"type", "image"}, {"url", "https://pic.example/a.png"}}, key);
  // The http picture sent first left no entry, so the only one is the https picture.
  ASSERT_EQ(c.images.size(), 1u);
  c.say(Json{{"type", "openExternal"}, {"url", "https://docs.example/help"}}, key);
  ASSERT_TRUE(test::spinUntil([&] { return c.launched.size() == 1; }));
  EXPECT_EQ(c.confirmations.back(), QUrl(QStringLiteral("https://docs.example/help")));

  // Navigation: sub-frames load; the main frame stays; a clicked link is offered outside.
  EXPECT_TRUE(c.engine->events.navigation(QUrl(rig.service.origin() + "/widget"), false, false));
  EXPECT_TRUE(c.engine->events.navigation(setup.hostUri, true, false));
  // The arguments after the address say whether it is the main frame and whether the user clicked.
  // Without a click the navigation is refused and nobody is asked, so the count of confirmations
  // stays at 1.
  EXPECT_FALSE(c.engine->events.navigation(QUrl(QStringLiteral("https://away.example/")), true, false));
  EXPECT_EQ(c.confirmations.size(), 1u);
  // A click is refused inside the page as well, but the address then goes through confirmation and
  // is launched outside.
  EXPECT_FALSE(c.engine->events.navigation(QUrl(QStringLiteral("https://away.example/")), true, true));
  ASSERT_TRUE(test::spinUntil([&] { return c.launched.size() == 2; }));
  c.engine->events.download(QUrl(rig.service.origin() + "/file.txt"));
  ASSERT_TRUE(test::spinUntil([&] { return c.launched.size() == 3; }));

  // A download handed over by the page is offered under a clean name.
  c.say(Json{{"type", "download"}, {"base64", QByteArray("chat log").toBase64().toStdString()}, {"name", "a/b:c.txt"}}, key);
  ASSERT_TRUE(test::spinUntil([&] { return c.saved.size() == 1; }));
  EXPECT_EQ(c.saved[0].first, "b_c.txt");
  EXPECT_EQ(c.saved[0].second, "chat log");

  // Closing keeps the loaded page; opening again shows it without a second load.
  c.say(Json{{"type", "close"}}, key);
  EXPECT_EQ(c.closes, 1);
  c.client->close();
  EXPECT_TRUE(c.engine->last->ran(QStringLiteral("setVisible(false)")));
  EXPECT_EQ(c.engine->last->disposals, 0);
  c.client->open();
  EXPECT_TRUE(c.engine->last->ran(QStringLiteral("setVisible(true)")));
  // A second load would start asynchronously, so the event loop gets time before the setups are
  // counted.
  test::spinUntil([] { return false; }, 100);
  EXPECT_EQ(c.engine->setups.size(), 1u);
  EXPECT_FALSE(c.client->loading());

  // Signing out under the open page: the session failure, no unread flag.
  test::runSync(c.controller->logout());
  EXPECT_EQ(c.client->failure(), ZAvedoSupportFailure::session);
  EXPECT_FALSE(c.client->unread());
  ASSERT_TRUE(test::spinUntil([&] { return c.engine->last->disposals == 1; }));
}

TEST(ZAvedoLiveSupportTest, AMissingRuntimeAndASilentPageFail) {
  SupportRig rig;
  FakeClock clock;
  // Installed before the client exists, so that the startup limit is measured on the fake clock.
  ScopedClock scoped(clock);
  ClientRig c(rig);
  c.engine->runtime = false;
  c.client->open();
  ASSERT_TRUE(test::spinUntil([&] { return c.client->failure().has_value(); }));
  EXPECT_EQ(c.client->failure(), ZAvedoSupportFailure::runtime);
  // The runtime is checked before a view is asked for, so a missing one leaves no setup behind.
  EXPECT_TRUE(c.engine->setups.empty());

  c.engine->runtime = true;
  // A refresh after a failure starts over: it clears the failure and creates the view before it
  // returns.
  test::runSync(c.client->refresh());
  ASSERT_EQ(c.engine->setups.size(), 1u);
  EXPECT_FALSE(c.client->failure());
  // No load event is ever sent, so reaching the limit exactly is enough to fail, and the view is
  // given up with it.
  clock.advance(Millis(ZAvedoLiveSupport::kStartupLimitMs));
  EXPECT_EQ(c.client->failure(), ZAvedoSupportFailure::unavailable);
  EXPECT_FALSE(c.client->view());
}

// Moves fake time on a second at a time and lets every inbox check that starts finish before
// the next step, so that no request's own time limit (on the same clock) runs out under it.
void advanceCalmly(FakeClock& clock, ZAvedoLiveSupport& client, int seconds) {
  for (int i = 0; i < seconds; ++i) {
    clock.advance(Millis(1000));
    // A failed assertion here returns from this helper only; the calling test carries on.
    ASSERT_TRUE(test::spinUntil([&] { return !client.inboxChecking(); }, 30000));
  }
}

TEST(ZAvedoLiveSupportTest, InboxPollingPreviewsARepliesAndADismissalSticks) {
  SupportRig rig;
  FakeClock clock;
  ScopedClock scoped(clock);
  ClientRig c(rig);
  rig.service.acceptVisitor("visitor-1");
  rig.service.acceptSession("session-1");
  rig.service.setConversations(TestSupportService::agentReply("Hello there, how can I help?"));
  // The tokens must be stored before the background work starts, because a stored session is what
  // lets it poll and preload the page.
  test::runSync(c.controller->store().writeSupportTokens(rig.scope(*c.controller),
                                                         ZAvedoSupportTokens(QStringLiteral("visitor-1"), QStringLiteral("session-1"))));

  // The first inbox check is part of this task, so the preview is there as soon as it returns.
  test::runSync(c.client->startBackground());
  ASSERT_TRUE(c.client->preview());
  EXPECT_TRUE(c.client->unread());
  const ZAvedoSupportPreview preview = *c.client->preview();
  EXPECT_EQ(preview.name, "Ada Support");
  EXPECT_EQ(preview.text, "Hello");
  EXPECT_TRUE(preview.truncated);
  // With both tokens stored, the inbox is asked with the session token, not the visitor token.
  EXPECT_EQ(rig.service.lastAuthorization(), "Bearer session-1");
  // A stored conversation: the page was preloaded off screen.
  ASSERT_EQ(c.engine->setups.size(), 1u);
  EXPECT_TRUE(c.client->heldByBackground());
  EXPECT_TRUE(c.client->inboxWaiting());
  // The preloaded page reports "loaded" but no live connection: polling goes on.
  c.engine->events.loadFinished(true, c.engine->setups[0].hostUri);
  ASSERT_TRUE(test::spinUntil([&] { return !c.bridgeKey().isEmpty(); }));
  c.say(Json{{"type", "loaded"}}, c.bridgeKey());
  EXPECT_FALSE(c.client->loading());
  EXPECT_FALSE(c.client->heldByBackground());

  // The result is true only when the service took the dismissal, which is recorded there once.
  EXPECT_TRUE(test::runSync(c.client->dismissPreview(preview)));
  EXPECT_FALSE(c.client->preview());
  EXPECT_FALSE(c.client->unread());
  ASSERT_EQ(rig.service.dismissed().size(), 1u);

  // The next poll finds the same reply: it stays dismissed.
  const int polls = rig.service.hits("/api/v1/widget/chat/conversations");
  // 120 seconds is the longest poll interval, so at least one poll falls due whatever random value
  // was drawn.
  advanceCalmly(clock, *c.client, 120);
  ASSERT_TRUE(test::spinUntil(
      [&] { return rig.service.hits("/api/v1/widget/chat/conversations") > polls && c.client->inboxWaiting(); }, 30000));
  EXPECT_FALSE(c.client->preview());
  EXPECT_FALSE(c.client->unread());

  // A new reply shows; opening support clears it and stops polling.
  rig.service.setConversations(TestSupportService::agentReply("Second", "2026-01-03T00:00:00Z", "Ada",
                                                              "aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeee2"));
  const int before = rig.service.hits("/api/v1/widget/chat/conversations");
  advanceCalmly(clock, *c.client, 120);
  ASSERT_TRUE(test::spinUntil([&] { return c.client->preview().has_value(); }, 30000))
      << "polls " << rig.service.hits("/api/v1/widget/chat/conversations") - before << " waiting " << c.client->inboxWaiting()
      << " checking " << c.client->inboxChecking();
  EXPECT_EQ(c.client->preview()->text, "Secon");
  // Opening takes effect at once: the preview and the waiting poll are gone before the event loop
  // runs again.
  c.client->open();
  EXPECT_FALSE(c.client->preview());
  EXPECT_FALSE(c.client->inboxWaiting());
}

TEST(ZAvedoLiveSupportTest, ADismissalThatCannotBeSentBringsThePreviewBack) {
  SupportRig rig;
  ClientRig c(rig);
  rig.service.acceptSession("session-1");
  rig.service.setConversations(TestSupportService::agentReply("Hi"));
  test::runSync(c.controller->store().writeSupportTokens(rig.scope(*c.controller),
                                                         ZAvedoSupportTokens(QStringLiteral("visitor-1"), QStringLiteral("session-1"))));
  test::runSync(c.client->startBackground());
  ASSERT_TRUE(c.client->preview());
  const ZAvedoSupportPreview preview = *c.client->preview();
  // Set only after the first check, so that the preview arrives normally and just the dismissal
  // fails.
  rig.service.setFault(test::SupportFault::serverError);
  EXPECT_FALSE(test::runSync(c.client->dismissPreview(preview)));
  ASSERT_TRUE(c.client->preview());
  // The very same preview comes back with its unread flag, so the user can try again and no reply
  // is lost.
  EXPECT_EQ(*c.client->preview(), preview);
  EXPECT_TRUE(c.client->unread());
  EXPECT_TRUE(rig.service.dismissed().empty());
}

}  // namespace support_client_test
}  // namespace veldra
