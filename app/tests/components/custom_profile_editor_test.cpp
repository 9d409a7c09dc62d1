// The custom profile editor over a real container and database: the overview's figures and
// texts, leaving a new profile (deleted when untouched, kept and marked when changed), the
// import, the rules page with its save check and quick edit, the rule editor, the dialer
// candidates (never one that closes a loop) and the override pages writing key by key.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QTemporaryDir>

#include "actions/actions_test_support.h"
#include "actions/profiles_action.h"
#include "actions/setup_action.h"
#include "base/exceptions.h"
#include "components/components_test_support.h"
#include "components/form_kit.h"
#include "components/list_editor_page.h"
#include "components/nested_form_sheet.h"
#include "components/page_scaffold.h"
#include "components/selection_sheet.h"
#include "orvia_ui/textinput/text_fields.h"
#include "l10n/app_localizations.h"
#include "models/rule_list_codec.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/widgets/null_status.h"
#include "components/active_polling.h"
#include "components/list_item.h"
#include "orvia_ui/lists/list_row.h"
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include "state/collections/profiles.h"
#include "state/collections/proxy_groups.h"
#include "state/collections/resources.h"
#include "state/collections/rules.h"
#include "state/providers/core_params.h"
#include "state/providers/custom_profile_providers.h"
#include "support/test_support.h"
#include "views/profiles/custom_profile_view.h"
#include "views/profiles/custom_proxy_groups.h"
#include "views/profiles/custom_rules_view.h"
#include "views/profiles/custom_section_pages.h"
#include "views/profiles/custom_sections.h"

namespace veldra {
namespace {

// Expected texts are taken from this one English instance, so most checks follow the wording of
// the catalogue instead of repeating it.
const AppLocalizations editorEn;

// A line reads type, content, target, and MATCH has no content, so "MATCH,DIRECT" is type and
// target. The id is given by the caller, so a test can find the rule again by it.
Rule editorRule(const QString& line, qint64 id) {
  Rule r = Rule::parse(line, id);
  return r;
}

// Members are names, not ids, and may name a proxy, another group or a built-in such as DIRECT.
// Other fields keep their defaults.
ProxyGroup editorGroup(qint64 id, const QString& name, QStringList members) {
  ProxyGroup g;
  g.id = id;
  g.name = name;
  g.proxies = std::move(members);
  return g;
}

// The name lives inside the JSON definition, where groups and dialer links refer to it; the id is
// separate and is the key for storing a dialer.
CustomProxy editorProxy(qint64 id, const QString& name) {
  CustomProxy p;
  p.id = id;
  p.definition = Json{{"name", name.toStdString()}, {"type", "ss"}, {"server", "s.test"}, {"port", 443}};
  return p;
}

// The editor over the actions' rig, in a themed window of the given size.
struct CustomEditorRig {
  // Declared first, so it is built before the constructor body takes its container and is
  // destroyed after the other members.
  test::ActionsRig actions;
  orvia::ScopedAnimationsDisabled still;
  std::shared_ptr<state::Container> c;
  // Owned by the rig and deleted by hand in the destructor; pages given it as parent go with it.
  orvia::Theme* theme = nullptr;
  // Holds the subscriptions made by load() and by single tests until the rig ends.
  Lifetime keep;

  // The window facts come from the size passed in, so a test picks the desktop or phone layout
  // through the width alone, whatever screen it runs on.
  explicit CustomEditorRig(QSize size = QSize(1280, 800), bool dark = false) {
    c = actions.container;
    const auto scheme = orvia::seededColorScheme(dark ? orvia::Brightness::dark : orvia::Brightness::light,
                                                 orvia::Color::fromArgb(0xFF007AFF));
    theme = new orvia::Theme(orvia::ThemeData::create(orvia::ThemeDataParams{.colorScheme = scheme}));
    test::installComponentTexts(theme);
    orvia::ViewScope::provide(theme, orvia::ViewFacts{QSizeF(size), orvia::isMobileWidth(size.width()), QSizeF()});
    theme->resize(size);
    // A plain widget paints no background of its own; filling it with the Window colour set below
    // puts the page colour behind the content in the pictures.
    theme->setAutoFillBackground(true);
    QPalette pal = theme->palette();
    pal.setColor(QPalette::Window, orvia::ThemeData::pageColorOf(scheme).toQColor());
    theme->setPalette(pal);
  }
  // The order matters: widgets go first, while the container they read from still works, then the
  // subscriptions, then the writes still under way are awaited. Only after that is the setup
  // applied a last time.
  ~CustomEditorRig() {
    delete theme;
    keep.end();
    settleWrites();
    try {
      // An exception leaving a destructor would end the whole test process, so whatever this call
      // throws is swallowed.
      test::runSync(c->notifier(actions::setupActionProvider).applyProfile(true));
    } catch (...) {
    }
  }
  // Returns only after the writes have drained, so the caller can load or open the new profile at
  // once. The default label is the one the untouched check compares with.
  qint64 addCustom(const QString& label = QStringLiteral("Unnamed")) {
    const qint64 id = c->notifier(actions::profilesActionProvider).addCustomProfile(label);
    settleWrites();
    return id;
  }
  void settleWrites() {
    // The result is not checked: when the limit of 5000 runs out the rig carries on, and a test
    // fails only by its own expectations.
    test::spinUntil([&] { return c->notifier(state::profilesProvider).pendingWrites() == 0; }, 5000);
    settle();
  }
  void settle() {
    // Handling one event often posts others, such as a layout request after a state change, so a
    // single pass could stop halfway. Work that takes real time still needs spinUntil.
    for (int i = 0; i < 8; ++i) QApplication::processEvents();
  }
  // Waits until the profile's rules, groups and data have loaded.
  void load(qint64 id) {
    // Kept alive while the rig lives, so notifiers taken by reference stay the same.
    auto none = [](const auto&, const auto&) {};
    // The listeners do nothing; being subscribed is what keeps each provider, and so its notifier,
    // alive.
    keep += c->listen(state::profileRulesProvider(id), none, false);
    keep += c->listen(state::proxyGroupsProvider(id), none, false);
    keep += c->listen(state::proxyDialersProvider(id), none, false);
    keep += c->listen(state::customProfileDataProvider(id), none, false);
    test::spinUntil([&] {
      // The three conditions differ: the rules only have to stop loading, while the data and the
      // groups must have a value.
      return c->read(state::customProfileDataProvider(id)).has_value() && !c->read(state::profileRulesProvider(id)).isLoading() &&
             c->read(state::proxyGroupsProvider(id)).valueOrNull().has_value();
    });
  }
  template <typename W>
  W* show(W* widget) {
    // The theme shows one child, so a second call puts its widget in the first one's place. A test
    // that needs two pages at once shows the second by itself, as the rule editor test does.
    theme->setChild(widget);
    theme->show();
    settle();
    return widget;
  }
  // Saves a picture of the whole window and returns how many different colours a sample of its
  // pixels has. A blank page would give about one, so callers ask for more than a small floor,
  // which proves that something was painted without comparing images.
  int shoot(const QString& name) {
    // Switchers fade their content in over 300 ms on their first frames.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 400) QApplication::processEvents(QEventLoop::AllEvents, 20);
    settle();
    // The pictures land in a "screens" folder beside the test binary, and a second run overwrites
    // those of the same name.
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screens");
    QDir().mkpath(dir);
    const QImage shot = theme->grab().toImage();
    EXPECT_TRUE(shot.save(dir + QStringLiteral("/") + name + QStringLiteral(".png")));
    QSet<QRgb> colours;
    // Every third pixel in both directions is enough: a picture of 1280 by 800 pixels takes 427 ×
    // 267 = 114,009 samples instead of about a million.
    for (int y = 0; y < shot.height(); y += 3)
      for (int x = 0; x < shot.width(); x += 3) colours.insert(shot.pixel(x, y));
    return colours.size();
  }
  // Empty once the profile has been deleted, which is how the tests see a deletion.
  std::optional<Profile> profile(qint64 id) { return c->read(state::profileProvider(id)); }
};

}  // namespace

// These checks need no container or widget: the functions get plain values and return texts or
// answers.
TEST(CustomEditorRules, CountsMoreTextsAndTheUntouchedAndEmptyChecks) {
  // The counted row: issues over the count, the count alone, nothing without a count.
  EXPECT_EQ(customCountText(15, 2), QStringLiteral("2 / 15"));
  EXPECT_EQ(customCountText(15, 0), QStringLiteral("15"));
  EXPECT_EQ(customCountText(std::nullopt, 0), QString());

  CustomSectionStatus none;
  EXPECT_EQ(customSectionsInEffect(0, none), 0);
  EXPECT_EQ(customMoreText(0, editorEn), editorEn.defaultText());
  CustomSectionStatus ntpAndTun{.ntp = true, .tunSettings = 2};
  // NTP counts one and TUN counts one although two of its settings are overridden: sections are
  // counted, not settings.
  EXPECT_EQ(customSectionsInEffect(0, ntpAndTun), 2);
  EXPECT_EQ(customMoreText(2, editorEn), QStringLiteral("2 in effect"));
  // A DNS override without the enable key counts as on.
  EXPECT_TRUE(customSectionStatus(Profile::custom(QStringLiteral("x"))).dns);

  // The baseline of the table below; each variant changes one thing, so a failing case points at
  // the condition that broke.
  const Profile fresh = Profile::custom(QStringLiteral("Unnamed"));
  const state::ProxyGroupList noGroups;
  const QList<Rule> noRules;
  Profile renamed = fresh;
  renamed.label = QStringLiteral("Mine");
  Profile overridden = fresh;
  overridden.overrides.ntpOverrideKeys.insert(NtpOverrideKey::enable);
  // A profile counts as untouched when nothing was ever loaded, or when everything is known and
  // still as created. Once loaded, a missing profile or a rule list not yet read gives false, so a
  // profile whose content is unknown does not pass for an untouched one.
  struct Case {
    const char* name;
    bool loaded;
    std::optional<Profile> profile;
    std::optional<state::ProxyGroupList> groups;
    std::optional<QList<Rule>> rules;
    bool untouched;
  } cases[] = {
      {"never loaded", false, std::nullopt, std::nullopt, std::nullopt, true},
      {"as created", true, fresh, noGroups, noRules, true},
      {"gone", true, std::nullopt, noGroups, noRules, false},
      {"renamed", true, renamed, noGroups, noRules, false},
      {"override", true, overridden, noGroups, noRules, false},
      {"a group", true, fresh, state::ProxyGroupList{editorGroup(1, "G", {})}, noRules, false},
      {"a rule", true, fresh, noGroups, QList<Rule>{editorRule("MATCH,DIRECT", 1)}, false},
      {"rules not yet read", true, fresh, noGroups, std::nullopt, false},
  };
  for (const Case& k : cases) {
    // The label passed is the one given at creation, which is why the renamed profile, different
    // in nothing else, is no longer untouched.
    EXPECT_EQ(customProfileUntouched(k.loaded, k.profile, QStringLiteral("Unnamed"), k.groups, k.rules), k.untouched) << k.name;
  }
  // The import's question ignores the label but asks for dialer links.
  EXPECT_TRUE(customProfileEmpty(renamed, noGroups, noRules, state::DialerMap{}));
  // One dialer link is enough to make the profile not empty, even with no group, no rule and no
  // override.
  EXPECT_FALSE(customProfileEmpty(fresh, noGroups, noRules, state::DialerMap{{5, QStringLiteral("hk")}}));
  EXPECT_FALSE(customProfileEmpty(overridden, noGroups, noRules, state::DialerMap{}));

  for (const auto& [url, ok] : std::vector<std::pair<QString, bool>>{{"https://h.test/c.yaml", true},
                                                                       {"http://h.test", true},
                                                                       {"ftp://h.test/c.yaml", false},
                                                                       {"file:///etc/passwd", false},
                                                                       {"h.test/c.yaml", false},
                                                                       {"https://", false}}) {
    EXPECT_EQ(isImportUrl(url), ok) << url.toStdString();
  }
}

TEST(CustomRulesRules, SaveCheckQuickEditLinesAndCopies) {
  // An empty error means the rule may be saved. The refusals cover a missing target and content
  // that does not fit its type: a port that is not a number, a network other than those known, and
  // DSCP 64, one past 63, the highest value of that six-bit field.
  struct Case {
    const char* line;
    std::optional<QString> error;
  } cases[] = {
      {"DOMAIN,a.test,DIRECT", std::nullopt},
      {"DOMAIN,a.test", editorEn.splitStrategyNotEmpty()},
      {"MATCH,Proxy", std::nullopt},
      {"DST-PORT,http,DIRECT", editorEn.invalidRangeContent()},
      {"NETWORK,icmp,DIRECT", editorEn.invalidNetworkContent()},
      {"DSCP,64,DIRECT", editorEn.invalidDscpContent()},
      {"SUB-RULE,(NETWORK,tcp),sub", editorEn.invalidSubRule(QStringLiteral("sub"))},
      {"DOMAIN-SUFFIX,x.test,Missing", std::nullopt},  // a missing target does not block
  };
  // The fields are set directly, so the comma is surely inside the content and does not depend on
  // how a line is split. A comma separates the parts of a rule line, so such content could not be
  // told from a target when read back.
  Rule comma = Rule::init();
  comma.ruleAction = RuleAction::DOMAIN_SUFFIX;
  comma.content = QStringLiteral("example.com,REJECT");
  EXPECT_EQ(customRuleSaveError(comma, editorEn), QString("Content cannot contain a comma"));
  for (const Case& k : cases) EXPECT_EQ(customRuleSaveError(Rule::parse(QString::fromLatin1(k.line)), editorEn), k.error) << k.line;
  Rule empty = Rule::init();
  EXPECT_EQ(customRuleSaveError(empty, editorEn), editorEn.contentNotEmpty());
  // This type names a rule set instead of free content, so the same empty rule now gets the
  // message about the rule set.
  empty.ruleAction = RuleAction::RULE_SET;
  EXPECT_EQ(customRuleSaveError(empty, editorEn), editorEn.emptyTip(editorEn.ruleSet()));

  // Quick edit: a bad line is named by its number, blank and comment lines counted.
  const QList<Rule> current{editorRule("DOMAIN,a.test,DIRECT", 11), editorRule("MATCH,DIRECT", 12)};
  // Returns the message of the refusal, or an empty string when the text is accepted; a line
  // wrongly accepted therefore fails the comparison too.
  auto failure = [&](const QString& text) -> QString {
    try {
      customRulesFromText(text, current, editorEn);
    } catch (const MessageException& e) {
      return e.message();
    }
    return QString();
  };
  EXPECT_EQ(failure("- DOMAIN,a.test\n"), editorEn.lineIssueTip(1, editorEn.splitStrategyNotEmpty()));
  EXPECT_EQ(failure("# mine\n\n- NOPE,a,b\n"), editorEn.lineIssueTip(3, editorEn.ruleTextInvalid()));
  EXPECT_EQ(failure("- DOMAIN,a.test,DIRECT\n- DOMAIN-SUFFIX,example.com,REJECT,DIRECT\n"),
            editorEn.lineIssueTip(2, QStringLiteral("Content cannot contain a comma")));
  // Reordered unchanged lines keep their ids; a SUB-RULE line is dropped; lower case is read.
  const QList<Rule> kept = customRulesFromText("- MATCH,DIRECT\n- SUB-RULE,(NETWORK,tcp),s\n- domain,a.test,DIRECT\n", current, editorEn);
  // Three lines go in and two rules come out, since the SUB-RULE line is left out without an
  // error.
  ASSERT_EQ(kept.size(), 2);
  // "MATCH,DIRECT" was second in the current list and is first in the text, yet it gets its id 12
  // back: the match is by content and not by position.
  EXPECT_EQ(kept[0].id, 12);
  EXPECT_EQ(kept[1].ruleAction, RuleAction::DOMAIN);

  // The result is keyed by the id of the source rule. Id 99 belongs to no rule and is passed over,
  // so one copy comes back, with the same text and an id of its own.
  const QHash<qint64, Rule> copies = customRuleCopies(current, {12, 99});
  ASSERT_EQ(copies.size(), 1);
  EXPECT_NE(copies.value(12).id, 12);
  EXPECT_EQ(copies.value(12).rawValue(), current[1].rawValue());

  // The target picker: a group named like a built-in hides the built-in.
  CustomProfileData data;
  data.proxyGroups = {editorGroup(1, "DIRECT", {"jp"}), editorGroup(2, "Auto", {"us"})};
  // Only "jp" can end up in the proxy section: "us" is in a group but has no local proxy, and
  // "unused" has a local proxy but is in no group.
  data.proxies = {"jp", "us", "unused"};
  const auto sections = customRuleTargetSections(data, {editorProxy(5, "jp"), editorProxy(6, "unused")}, editorEn);
  // The order is fixed: built-in targets, then groups in the profile's order, then proxies.
  ASSERT_EQ(sections.size(), 3u);
  EXPECT_EQ(std::count(sections[0].items.begin(), sections[0].items.end(), QStringLiteral("DIRECT")), 0);
  EXPECT_EQ(sections[1].items, (std::vector<QString>{"DIRECT", "Auto"}));
  EXPECT_EQ(sections[2].items, (std::vector<QString>{"jp"}));
  // Pins the number of types the picker offers; adding or removing one there means changing this
  // figure as well.
  EXPECT_EQ(customRuleActions().size(), 36u);
}

// A dialer is what a proxy connects through, so following dialers and group members from a
// candidate must not lead back to the proxy being edited. The data here has one link, A through B,
// and the groups G and H.
TEST(CustomDialers, CandidatesNeverCloseALoop) {
  CustomProfileData data;
  data.proxyGroups = {editorGroup(1, "G", {"A"}), editorGroup(2, "H", {"C"})};
  data.proxies = {"A", "B", "C"};
  // Here the link goes from name to name, A dialing through B, while the stored dialer map is
  // keyed by the proxy's id.
  data.dialers = {{"A", "B"}};
  // B, C must be members to be listed; make them members of H.
  data.proxyGroups[1].proxies = {"B", "C"};
  const QList<CustomProxy> proxies{editorProxy(1, "A"), editorProxy(2, "B"), editorProxy(3, "C")};
  // Joins the sections into one list, as only presence matters here and not the section a
  // candidate is in.
  auto offered = [&](const QString& proxy) {
    QStringList all;
    for (const auto& s : dialerCandidateSections(proxy, data, proxies, editorEn))
      for (const QString& v : s.items) all << v;
    return all;
  };
  const QStringList forA = offered("A");
  EXPECT_FALSE(forA.contains("A")) << "never itself";
  EXPECT_FALSE(forA.contains("G")) << "a group holding A leads back to it";
  EXPECT_TRUE(forA.contains("H"));
  EXPECT_TRUE(forA.contains(QString())) << "None first";
  // For B, both the existing link and the membership rule things out: A already goes through B,
  // and H could pick B itself. C has neither tie and stays.
  const QStringList forB = offered("B");
  EXPECT_FALSE(forB.contains("A")) << "A dials through B";
  EXPECT_FALSE(forB.contains("H")) << "H holds B";
  EXPECT_TRUE(forB.contains("C"));
  // While the data loads only "None" is offered.
  const auto loading = dialerCandidateSections("A", std::nullopt, proxies, editorEn);
  ASSERT_EQ(loading.size(), 1u);
  EXPECT_EQ(loading[0].items, std::vector<QString>{QString()});
  // All three local proxies are listed since each is in a group: A in G, B and C in H. Without
  // data, membership is unknown and nothing is listed.
  EXPECT_EQ(dialerListedProxies(data, proxies).size(), 3);
  EXPECT_TRUE(dialerListedProxies(std::nullopt, proxies).isEmpty());
}

// The page shows the loading state until the profile's data and the local proxies are known,
// then its rows; an open picker offers the candidates again when the data changes under it.
TEST(CustomDialers, PageLoadsAndThePickerFollowsTheData) {
  // The order is the point: the page is built before the proxies are stored and the profile is
  // loaded, since otherwise the loading state could already be over.
  CustomEditorRig rig;
  const qint64 id = rig.addCustom();
  QWidget* page = makeCustomDialersView(*rig.c, id, rig.theme);
  EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("loadingState")), nullptr) << "loading, not \"No local proxies\"";
  auto* empty = page->findChild<orvia::NullStatus*>();
  // Either no empty notice at all or one with another title passes; only the claim that there are
  // no proxies would be wrong this early.
  EXPECT_TRUE(empty == nullptr || empty->title() != std::optional<QString>(editorEn.appProxiesEmpty()));
  rig.c->notifier(state::customProxiesProvider).putAll({editorProxy(1, "A"), editorProxy(2, "B")});
  rig.load(id);
  // Each proxy is put in a group because the page lists only proxies that a group names.
  rig.c->notifier(state::proxyGroupsProvider(id)).setAll({editorGroup(901, "G", {"A"}), editorGroup(902, "H", {"B"})});
  rig.show(page);
  ASSERT_TRUE(test::spinUntil([&] { return page->findChildren<QWidget*>(QStringLiteral("dialerRow")).size() == 2; }));
  EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("loadingState")), nullptr);
  // The proxy's id is read back from the container instead of assuming it is the one passed in;
  // the dialer set below needs the stored one.
  const auto proxies = rig.c->read(state::customProxiesProvider).valueOrNull().value_or(QList<CustomProxy>{});
  ASSERT_EQ(proxies.size(), 2);
  const qint64 b = proxies[1].id;

  QWidget* picker = rig.show(makeDialerCandidates(*rig.c, id, "A", SelectionSheetConfig{.title = editorEn.dialerProxy()}, rig.theme));
  // Looks for the sheet anew on each call and gives an empty list while there is none, so it can
  // be polled before the candidates appear.
  const auto offered = [&] {
    QStringList out;
    if (auto* sheet = picker->findChild<SelectionSheet*>()) {
      for (QWidget* row : sheet->rows()) out << row->accessibleName();
    }
    return out;
  };
  ASSERT_TRUE(test::spinUntil([&] { return offered().contains("B"); })) << offered().join(",").toStdString();
  EXPECT_TRUE(offered().contains("H"));
  EXPECT_FALSE(offered().contains("G")) << "G holds A";
  // B now dials through A: B, and H that holds B, would lead back to A.
  rig.c->notifier(state::proxyDialersProvider(id)).set(b, QStringLiteral("A"));
  EXPECT_TRUE(test::spinUntil([&] { return !offered().contains("B") && !offered().contains("H"); })) << offered().join(",").toStdString();
  // A new group that holds neither is offered at once.
  rig.c->notifier(state::proxyGroupsProvider(id)).setAll(
      {editorGroup(901, "G", {"A"}), editorGroup(902, "H", {"B"}), editorGroup(903, "Fresh", {"DIRECT"})});
  EXPECT_TRUE(test::spinUntil([&] { return offered().contains("Fresh"); })) << offered().join(",").toStdString();
}

// The page over 5,000 listed proxies holds only the rows near its view; a dialer chosen for a
// proxy shows on that proxy's row in place (the same row, keyed by the proxy's id), and a
// dialer that does not exist marks the row with its issue. Pictures at 1280 and 400, light
// and dark.
TEST(CustomDialers, ThePageHoldsTheRowsNearItsViewAndAPickChangesItsRowInPlace) {
  // One rig serves the entire test, pictures included, so the large profile is loaded a single
  // time.
  CustomEditorRig rig;
  const qint64 id = rig.addCustom();
  constexpr int kProxies = 5000;
  state::CustomProxyList many;
  QStringList names;
  for (int i = 0; i < kProxies; ++i) {
    // The zero padding gives all names the same length, from node-0000 with id 1 to node-4999 with
    // id 5000, so no name is the beginning of another.
    many << editorProxy(i + 1, QStringLiteral("node-%1").arg(i, 4, 10, QLatin1Char('0')));
    names << many.back().name();
  }
  rig.c->notifier(state::customProxiesProvider).putAll(many);
  rig.load(id);
  // Kept alive like the providers in load(); the error mark checked further down depends on the
  // issues found for the profile.
  rig.keep += rig.c->listen(state::customProfileIssuesProvider(id), [](const auto&, const auto&) {}, false);
  // One group naming all the proxies is enough to get each of them listed.
  rig.c->notifier(state::proxyGroupsProvider(id)).setAll({editorGroup(901, "All", names)});
  ASSERT_TRUE(test::spinUntil([&] {
    // Waits until the derived data has caught up with the group. The limit is far above the usual
    // one because of the size of the profile.
    const auto data = rig.c->read(state::customProfileDataProvider(id));
    return data && data->namedProxies().size() == kProxies;
  }, 60000));
  QWidget* page = rig.show(makeCustomDialersView(*rig.c, id, rig.theme));
  // Widgets given to deleteLater stay findable until their deletion runs, so that is forced first;
  // otherwise a replaced row could be found in place of the current one. Hidden rows are left out
  // as well.
  const auto rows = [&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QList<ListItem*> out;
    for (auto* row : page->findChildren<ListItem*>(QStringLiteral("dialerRow")))
      if (row->isVisible()) out << row;
    return out;
  };
  ASSERT_TRUE(test::spinUntil([&] { return !rows().isEmpty(); }));
  // Counts hidden rows too, so rows that are built but not shown would also break the bound of 60
  // against 5,000 proxies.
  EXPECT_LT(page->findChildren<ListItem*>(QStringLiteral("dialerRow")).size(), 60) << "only the rows near the view";
  const auto proxies = rig.c->read(state::customProxiesProvider).valueOrNull().value_or(QList<CustomProxy>{});
  ASSERT_EQ(proxies.size(), kProxies);
  // Null when the proxy has no row at the moment, which is possible for any proxy away from the
  // view.
  const auto rowOf = [&](const QString& name) -> ListItem* {
    for (ListItem* row : rows())
      if (row->accessibleName() == name) return row;
    return nullptr;
  };
  ListItem* first = rowOf(QStringLiteral("node-0000"));
  ASSERT_NE(first, nullptr);
  // The row's parent is remembered, not the row: the item inside may be built again, while the
  // holder belongs to the proxy. If the holder is deleted the pointer turns null and the
  // comparison below fails instead of reading freed memory.
  QPointer<QWidget> holder = first->parentWidget();
  // Meant for the row of node-0000: its own name is different, so a label reading node-0001 there
  // can only be the dialer.
  const auto showsDialer = [](ListItem* row) {
    for (QLabel* label : row->findChildren<QLabel*>())
      if (label->text() == u"node-0001") return true;
    return false;
  };
  rig.c->notifier(state::proxyDialersProvider(id)).set(proxies[0].id, QStringLiteral("node-0001"));
  ASSERT_TRUE(test::spinUntil([&] {
    ListItem* row = rowOf(QStringLiteral("node-0000"));
    return row && showsDialer(row);
  })) << "the dialer under the name";
  ListItem* picked = rowOf(QStringLiteral("node-0000"));
  ASSERT_NE(picked, nullptr);
  EXPECT_EQ(picked->parentWidget(), holder.data()) << "the proxy's row changed in place";
  // No proxy or group has this name. The link is stored all the same and shows as an issue on the
  // row.
  rig.c->notifier(state::proxyDialersProvider(id)).set(proxies[1].id, QStringLiteral("Nowhere"));
  EXPECT_TRUE(test::spinUntil([&] {
    ListItem* row = rowOf(QStringLiteral("node-0001"));
    return row && row->config().error;
  }, 20000)) << "a missing dialer marks its row";
  // The rig's constructor set colours, palette and window facts for one size, so each of the four
  // combinations has to set all of them again. The palette is not derived from the theme data and
  // would keep the old page colour.
  for (const bool dark : {false, true}) {
    for (const int width : {1280, 400}) {
      const auto scheme = orvia::seededColorScheme(dark ? orvia::Brightness::dark : orvia::Brightness::light,
                                                   orvia::Color::fromArgb(0xFF007AFF));
      rig.theme->setData(orvia::ThemeData::create(orvia::ThemeDataParams{.colorScheme = scheme}));
      QPalette pal = rig.theme->palette();
      pal.setColor(QPalette::Window, orvia::ThemeData::pageColorOf(scheme).toQColor());
      rig.theme->setPalette(pal);
      orvia::ViewScope::provide(rig.theme, orvia::ViewFacts{QSizeF(width, 800), orvia::isMobileWidth(width), QSizeF()});
      rig.theme->resize(width, 800);
      EXPECT_GT(rig.shoot(QStringLiteral("custom_dialers_5000_%1_%2").arg(width).arg(dark ? "dark" : "light")), 8);
    }
  }
}

// A data change under an open picker replaces its candidates in place: the sheet, the search
// typed so far and its matches stay.
TEST(CustomDialers, ThePickerKeepsItsSearchWhenTheDataChanges) {
  // Twelve proxies, p00 to p11, are created so that a short search matches some and leaves out
  // others.
  CustomEditorRig rig;
  const qint64 id = rig.addCustom();
  QList<CustomProxy> many;
  for (int i = 0; i < 12; ++i) many << editorProxy(i + 1, QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0')));
  rig.c->notifier(state::customProxiesProvider).putAll(many);
  rig.load(id);
  QStringList rest;
  // Starts at 1: p00 must stay out of the group "All", since a group holding the edited proxy
  // leads back to it and would not be offered.
  for (int i = 1; i < 12; ++i) rest << many[i].name();
  rig.c->notifier(state::proxyGroupsProvider(id)).setAll({editorGroup(901, "G", {"p00"}), editorGroup(902, "All", rest)});
  QWidget* picker = rig.show(makeDialerCandidates(*rig.c, id, "p00", SelectionSheetConfig{.title = editorEn.dialerProxy()}, rig.theme));
  SelectionSheet* sheet = nullptr;
  // The assignment inside the condition is intended: it leaves the found sheet in the variable for
  // the steps below.
  ASSERT_TRUE(test::spinUntil([&] { return (sheet = picker->findChild<SelectionSheet*>()) && !sheet->rows().empty(); }));
  ASSERT_TRUE(sheet->offersSearch());
  Scaffold* scaffold = sheet->scaffold();
  scaffold->handleToSearch();
  ASSERT_NE(scaffold->searchField(), nullptr);
  // Typed one key at a time, so the list is filtered for "p" first and then for "p1", as with a
  // real keyboard.
  for (const QChar ch : QStringLiteral("p1")) QTest::keyClicks(scaffold->searchField()->field()->editor(), QString(ch));
  const auto offered = [&] {
    QStringList out;
    if (auto* shown = picker->findChild<SelectionSheet*>()) {
      for (QWidget* row : shown->rows()) out << row->accessibleName();
    }
    return out;
  };
  // Only p10 and p11 contain "p1"; p01 does not, as the 0 stands between.
  ASSERT_TRUE(test::spinUntil([&] { return offered() == QStringList{"p10", "p11"}; })) << offered().join(",").toStdString();
  // Turns null if the sheet is deleted, which is how the check below tells a kept sheet from a
  // rebuilt one.
  QPointer<SelectionSheet> kept = sheet;
  // The new group's name contains the search text on purpose: it has to appear while the filter
  // stays on.
  rig.c->notifier(state::proxyGroupsProvider(id)).setAll(
      {editorGroup(901, "G", {"p00"}), editorGroup(902, "All", rest), editorGroup(903, "p1 Fresh", {"DIRECT"})});
  EXPECT_TRUE(test::spinUntil([&] { return offered().contains("p1 Fresh"); })) << offered().join(",").toStdString();
  ASSERT_TRUE(kept) << "the same sheet";
  EXPECT_EQ(kept->scaffold()->searchText(), "p1") << "the typed search stays";
  // Text left in the field would not prove much alone; p05 staying away shows that the new
  // candidates are filtered by it too.
  EXPECT_FALSE(offered().contains("p05")) << offered().join(",").toStdString();
}

// A provider's time stands under its name (the row's subtitle); a rule set's file time is read
// once per row and provider value: rebuilding the page for an unrelated change reads nothing,
// a changed provider is read again.
TEST(CustomProviders, TimesAreSubtitlesAndARuleSetsFileIsReadOncePerProvider) {
  CustomEditorRig rig;
  rig.keep += rig.c->listen(state::clashProvidersProvider, [](const auto&, const auto&) {}, false);
  const qint64 id = rig.addCustom();
  // An ordinary profile acts as the proxy provider here: the group below refers to it by its label
  // "Sub".
  Profile source = Profile::normal(QStringLiteral("Sub"), QStringLiteral("https://sub.test/a"));
  source.id = 7001;
  source.lastUpdateDate = QDateTime::currentDateTime().addDays(-2);
  rig.c->notifier(state::profilesProvider).put(source);
  ClashProvider ads;
  ads.id = 0;
  ads.label = QStringLiteral("ads");
  // The process id keeps the URL of this run apart from that of another run going on at the same
  // time.
  ads.url = QStringLiteral("https://rules.test/ads-%1.yaml").arg(QCoreApplication::applicationPid());
  rig.c->notifier(state::clashProvidersProvider).put(ads);
  rig.settleWrites();
  ASSERT_TRUE(test::spinUntil([&] {
    const auto all = rig.c->read(state::clashProvidersProvider).valueOrNull();
    return all && all->size() == 1;
  }));
  // From here on the stored value is used, not the one built above, so the path and the later
  // change belong to the provider the container holds.
  ads = rig.c->read(state::clashProvidersProvider).valueOrNull()->front();
  const QString file = test::runSync(ads.path());
  // A failed ASSERT returns from the test at once; removing the file in a destructor cleans up on
  // that way out as well.
  struct RemovedAfter {
    QString path;
    ~RemovedAfter() { QFile::remove(path); }
  } removedAfter{file};
  QDir().mkpath(QFileInfo(file).absolutePath());
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("payload: []\n");
    // Closed before the time is set, because buffered data written out later would move the
    // modification time to now. ReadWrite opens it again without emptying it.
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(-5), QFileDevice::FileModificationTime));
  }
  rig.load(id);
  ProxyGroup g = editorGroup(901, "G", {"DIRECT"});
  // The group's use list and the RULE-SET rule below are what bring the two providers onto the
  // page, one row of each kind.
  g.use = QStringList{"Sub"};
  rig.c->notifier(state::proxyGroupsProvider(id)).setAll({g});
  rig.c->notifier(state::profileRulesProvider(id)).put(editorRule("RULE-SET,ads,DIRECT", 911));
  rig.settleWrites();
  QWidget* page = rig.show(makeCustomProvidersView(*rig.c, id, rig.theme));
  const auto timeIn = [&](const QString& rowName) -> LastUpdateTimeText* {
    // The kit's widgets carry no meta-object of their own: found by their C++ type.
    for (QWidget* row : page->findChildren<QWidget*>(rowName)) {
      if (!row->isVisible()) continue;  // a body replaced, its deletion still due
      for (QWidget* w : row->findChildren<QWidget*>()) {
        if (auto* t = dynamic_cast<LastUpdateTimeText*>(w)) return t;
      }
    }
    return nullptr;
  };
  ASSERT_TRUE(test::spinUntil([&] { return timeIn("proxyProviderRow") && timeIn("ruleProviderRow"); }));
  for (const char* rowName : {"proxyProviderRow", "ruleProviderRow"}) {
    auto* row = dynamic_cast<ListItem*>(page->findChild<QWidget*>(rowName));
    ASSERT_NE(row, nullptr);
    ASSERT_NE(timeIn(rowName), nullptr) << rowName;
    // The position tells the two layouts apart: a subtitle starts near the left edge, while a time
    // at the row's end would lie beyond the first third.
    EXPECT_LT(timeIn(rowName)->x(), row->row()->width() / 3) << "under the name, not at the row's end: " << rowName;
  }
  const auto ruleTime = [&]() -> QString {
    auto* t = timeIn("ruleProviderRow");
    return t ? t->text() : QString();
  };
  // The text for a file five days old. Giving the file today's time below makes any new read
  // visible as a changed text.
  const QString before = ruleTime();
  EXPECT_FALSE(before.isEmpty());

  // The file changes; an unrelated change rebuilds the page without reading it again.
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime));
  }
  // Only the date changes, the label stays "Sub" so that the group still finds it. This rebuilds
  // the page without touching the rule set provider.
  rig.c->notifier(state::profilesProvider).updateProfile(source.id, [](Profile p) {
    p.label = QStringLiteral("Sub");
    p.lastUpdateDate = QDateTime::currentDateTime().addDays(-1);
    return p;
  });
  rig.settleWrites();
  // The expected result is that nothing changes, so there is no condition to wait for; the pause
  // gives a wrong second read the time to show itself.
  QTest::qWait(100);
  rig.settle();
  EXPECT_EQ(ruleTime(), before) << "read once for this provider";
  // Another value of the provider: read again.
  ads.order = 3;
  rig.c->notifier(state::clashProvidersProvider).put(ads);
  // The text may be missing while the file is being read, so an empty text does not count as the
  // new time.
  EXPECT_TRUE(test::spinUntil([&] { return !ruleTime().isEmpty() && ruleTime() != before; }, 3000)) << ruleTime().toStdString();
}

// The third argument of the view says whether the profile was just created. Only then may closing
// the view delete it, and only when it is still untouched.
TEST(CustomProfileEditor, LeavingANewUntouchedProfileDeletesItAndAChangedOneIsKept) {
  CustomEditorRig rig;
  const qint64 untouched = rig.addCustom();
  rig.load(untouched);
  auto* view = rig.show(new CustomProfileView(*rig.c, untouched, true, rig.theme));
  ASSERT_TRUE(test::spinUntil([&] { return view->loaded(); }));
  EXPECT_TRUE(view->isUntouched());
  // Nothing else is called: destroying the view is enough to discard the profile. The deletion
  // finishes later, hence the wait on the next line.
  delete view;
  ASSERT_TRUE(test::spinUntil([&] { return !rig.profile(untouched).has_value(); })) << "an untouched new profile is deleted";

  const qint64 changed = rig.addCustom();
  rig.load(changed);
  const QDateTime before = rig.profile(changed)->lastUpdateDate.value_or(QDateTime());
  auto* second = rig.show(new CustomProfileView(*rig.c, changed, true, rig.theme));
  ASSERT_TRUE(test::spinUntil([&] { return second->loaded(); }));
  rig.c->notifier(state::profileRulesProvider(changed)).put(editorRule("DOMAIN,a.test,DIRECT", 501));
  rig.settle();
  EXPECT_FALSE(second->isUntouched());
  // Asked for outright and then again by destroying the view; with one rule in the profile neither
  // may delete it.
  second->discardIfUntouched();
  delete second;
  rig.settle();
  // An ASSERT, because the line below reads through the optional, which must not be empty.
  ASSERT_TRUE(rig.profile(changed).has_value()) << "a profile with a rule is kept";
  ASSERT_TRUE(test::spinUntil([&] { return rig.profile(changed)->lastUpdateDate.value_or(QDateTime()) > before; }))
      << "closing after a change marks the profile updated";

  // Opened as an existing profile, even an empty one is never deleted.
  const qint64 existing = rig.addCustom(QStringLiteral("Kept"));
  rig.load(existing);
  auto* third = rig.show(new CustomProfileView(*rig.c, existing, false, rig.theme));
  ASSERT_TRUE(test::spinUntil([&] { return third->loaded(); }));
  delete third;
  rig.settle();
  EXPECT_TRUE(rig.profile(existing).has_value());
}

// The view stays open while rules and overrides change behind it, so the checks show that the
// overview follows the container without being rebuilt by the test.
TEST(CustomProfileEditor, OverviewFollowsRulesIssuesAndOverrides) {
  CustomEditorRig rig;
  const qint64 id = rig.addCustom(QStringLiteral("Overview"));
  rig.load(id);
  auto* view = rig.show(new CustomProfileView(*rig.c, id, false, rig.theme));
  // The overview is null until the profile has loaded, so it is fetched only after this wait.
  ASSERT_TRUE(test::spinUntil([&] { return view->overview() != nullptr; }));
  EXPECT_TRUE(test::spinUntil([&] { return view->groupsShown(); })) << "groups come one frame after the overview";
  CustomProfileOverview* overview = view->overview();
  // Position 0 is the rules row and position 3 the row counting overridden sections. value() gives
  // an empty text for a missing row, so a shorter list fails the comparison and does not crash.
  EXPECT_EQ(overview->trailingTexts().value(0), QStringLiteral("0"));
  EXPECT_EQ(overview->trailingTexts().value(3), editorEn.defaultText());
  EXPECT_FALSE(overview->banner()->message().has_value());

  // One rule naming a group the profile lacks: an issue, shown not refused.
  auto& rules = rig.c->notifier(state::profileRulesProvider(id));
  rules.put(editorRule("DOMAIN,a.test,Nowhere", 601));
  rules.put(editorRule("DOMAIN,b.test,DIRECT", 602));
  // Two rules, one of them naming a group that does not exist: issues first, then the count.
  ASSERT_TRUE(test::spinUntil([&] { return overview->trailingTexts().value(0) == QStringLiteral("1 / 2"); }));
  EXPECT_EQ(overview->banner()->message(), editorEn.customIssuesSummary(1));

  rig.c->notifier(state::profilesProvider).updateProfile(id, [](const Profile& p) {
    Profile next = p;
    next.overrides.ntpOverrideKeys.insert(NtpOverrideKey::enable);
    next.overrides.ntp.enable = true;
    // Two TUN keys are set here and one for NTP, but the row below reads 2 and not 3, since both
    // TUN keys belong to one section.
    next.overrides.tunOverrideKeys.insert(TunOverrideKey::mtu);
    next.overrides.tunOverrideKeys.insert(TunOverrideKey::gso);
    return next;
  });
  ASSERT_TRUE(test::spinUntil([&] { return overview->trailingTexts().value(3) == QStringLiteral("2 in effect"); }));
}

// The bytes come from a function returning a task, so the import runs as it would for a file or a
// download, with neither needed here.
TEST(CustomProfileEditor, ImportFillsTheProfileAndBadInputChangesNothing) {
  CustomEditorRig rig;
  const qint64 id = rig.addCustom(QStringLiteral("Import"));
  rig.load(id);
  auto* view = rig.show(new CustomProfileView(*rig.c, id, false, rig.theme));
  ASSERT_TRUE(test::spinUntil([&] { return view->loaded(); }));

  // A YAML list is not a configuration: nothing changes.
  test::runSync(view->importBytes([]() -> QCoro::Task<QByteArray> { co_return QByteArray("- a\n- b\n"); }));
  // The busy state must end after a refused document too, or the page could not be used for
  // another try.
  EXPECT_FALSE(view->importing());
  rig.settle();
  EXPECT_TRUE(rig.c->read(state::profileRulesProvider(id)).valueOrNull().value_or(QList<Rule>{}).isEmpty());

  // Holds one proxy, one group and three rules, the second of which names a group that is not
  // there.
  const QByteArray document =
      "proxies:\n"
      "  - {name: jp, type: ss, server: jp.test, port: 443, cipher: aes-128-gcm, password: x}\n"
      "proxy-groups:\n"
      "  - {name: Proxy, type: select, proxies: [jp, DIRECT]}\n"
      "rules:\n"
      "  - DOMAIN-SUFFIX,a.test,Proxy\n"
      "  - DOMAIN,b.test,Missing\n"
      "  - MATCH,DIRECT\n";
  // A coroutine lambda reads its captures from the lambda object and not from its own frame, so
  // that object has to live until the task is done; runSync waits for it within the same
  // expression.
  test::runSync(view->importBytes([document]() -> QCoro::Task<QByteArray> { co_return document; }));
  EXPECT_FALSE(view->importing());
  ASSERT_TRUE(test::spinUntil([&] {
    const auto r = rig.c->read(state::profileRulesProvider(id)).valueOrNull();
    // All three rules arrive, including the one with the missing target: such a rule is imported
    // and marked, not dropped.
    return r && r->size() == 3;
  }));
  ASSERT_TRUE(test::spinUntil([&] { return view->overview()->trailingTexts().value(0) == QStringLiteral("1 / 3"); }))
      << "the rule naming a missing group is counted as an issue";
  ASSERT_TRUE(test::spinUntil([&] { return view->groups() && view->groups()->rowCount() == 1; }));
}

// The rules page and the rule editor share one profile, so each step is checked where it shows: on
// the page, in the notifier's state or in the editor's own rows.
TEST(CustomRulesPage, EditorSavesRefusesAndDeletes) {
  CustomEditorRig rig;
  const qint64 id = rig.addCustom(QStringLiteral("Rules"));
  rig.load(id);
  auto& rules = rig.c->notifier(state::profileRulesProvider(id));
  rules.put(editorRule("DOMAIN,a.test,DIRECT", 701));
  rules.put(editorRule("DOMAIN,b.test,DIRECT", 702));
  rig.settle();

  auto* page = rig.show(new CustomRulesView(*rig.c, id, rig.theme));
  ASSERT_TRUE(test::spinUntil([&] { return page->page()->visible().size() == 2; }));
  page->handleDuplicate({702});
  ASSERT_TRUE(test::spinUntil([&] { return page->page()->visible().size() == 3; }));
  {
    const QList<Rule> shown = page->page()->visible();
    const auto source = std::find_if(shown.begin(), shown.end(), [](const Rule& r) { return r.id == 702; }) - shown.begin();
    // If the rule were not found, its index would be the size of the list, and this check stops
    // the test before the list is read past its end.
    ASSERT_LT(source + 1, shown.size());
    EXPECT_EQ(shown[source + 1].rawValue().toStdString(), shown[source].rawValue().toStdString()) << "the copy sits after its source";
    EXPECT_NE(shown[source + 1].id, 702);
  }
  const qint64 first = page->page()->visible()[0].id;
  // The second number is the final position: with rules x, y, z, moving 0 to 2 gives y, z, x.
  page->handleReorder(0, 2);
  rig.settle();
  EXPECT_EQ(rules.state().valueOrNull()->at(2).id, first);

  // The editor over a scope seeded with a new rule: refused until it has content.
  auto scope = std::make_shared<state::Container>(*rig.c, std::vector<state::Override>{state::ruleProvider.overrideWithValue(Rule::init())});
  // Beside the rules page (which watches the list), not in its place.
  auto* editor = new CustomRuleEditor(*scope, id, rig.theme);
  // Not given to show(), so it needs its own size and must be shown by hand.
  editor->resize(440, 600);
  editor->show();
  rig.settle();
  // saveRule gives the reason for a refusal, or nothing when the rule was saved.
  EXPECT_EQ(editor->saveRule(), editorEn.contentNotEmpty());
  EXPECT_NE(editor->contentRow(), nullptr);
  EXPECT_EQ(editor->deleteRow(), nullptr) << "a new rule has no delete action";
  Rule next = editor->rule();
  next.content = QStringLiteral("80-x");
  next.ruleAction = RuleAction::DST_PORT;
  editor->setRule(next);
  rig.settle();
  EXPECT_TRUE(editor->contentRow()->invalid());
  EXPECT_EQ(editor->saveRule(), editorEn.invalidRangeContent());
  // The content "80-x" is still in the rule, but MATCH takes none, so it no longer blocks saving.
  next.ruleAction = RuleAction::MATCH;
  next.ruleTarget = QStringLiteral("Nowhere");
  editor->setRule(next);
  rig.settle();
  EXPECT_EQ(editor->contentRow(), nullptr) << "MATCH has no content row";
  EXPECT_TRUE(editor->targetRow()->invalid()) << "a missing group is marked";
  EXPECT_EQ(editor->saveRule(), std::nullopt) << "and still saves";
  // Three rules plus the saved one: the two refused attempts have left nothing in the list.
  ASSERT_TRUE(test::spinUntil([&] { return page->page()->visible().size() == 4; }));
  EXPECT_EQ(page->page()->visible().front().ruleAction, RuleAction::MATCH) << "a new rule goes first";
  next.ruleAction = RuleAction::RULE_SET;
  editor->setRule(next);
  rig.settle();
  EXPECT_NE(editor->ruleSetRow(), nullptr);
  EXPECT_NE(editor->paramsSection(), nullptr) << "RULE-SET takes the src and no-resolve options";
  // Deleted here because the scope it reads from ends before the rig and its theme do.
  delete editor;
}

// Two brightness values and three widths make six rounds, each with a rig and profile of its own
// and four pictures.
TEST(CustomEditorScreens, RenderInLightAndDarkAtDesktopMiddleAndPhoneWidths) {
  for (bool dark : {false, true}) {
    for (QSize size : {QSize(1280, 800), QSize(720, 800), QSize(400, 800)}) {
      CustomEditorRig rig(size, dark);
      const qint64 id = rig.addCustom(QStringLiteral("My custom profile"));
      rig.load(id);
      auto& groups = rig.c->notifier(state::proxyGroupsProvider(id));
      // The member "Gone" here and the target "Nowhere" below do not exist, so the pictures also
      // show how issues are marked.
      groups.setAll({editorGroup(901, "Proxy", {"DIRECT"}), editorGroup(902, "Auto", {"Gone"})});
      auto& rules = rig.c->notifier(state::profileRulesProvider(id));
      rules.put(editorRule("MATCH,Proxy", 911));
      rules.put(editorRule("DOMAIN-SUFFIX,b.test,Nowhere", 912));
      rules.put(editorRule("DOMAIN-SUFFIX,a.test,DIRECT", 913));
      test::spinUntil([&] { return groups.pendingWrites() == 0 && rules.pendingWrites() == 0; });
      // Becomes part of the file name, such as "_dark_400", so no round overwrites the pictures of
      // another.
      const QString suffix = QStringLiteral("_%1_%2").arg(dark ? "dark" : "light").arg(size.width());
      auto* view = rig.show(new CustomProfileView(*rig.c, id, false, rig.theme));
      test::spinUntil([&] { return view->groupsShown() && view->groups()->rowCount() == 2; });
      // The body spans the page (a frame rebuilt while the page was built once left it at 100×30).
      EXPECT_GT(view->overview()->width(), size.width() / 2);
      EXPECT_GT(rig.shoot(QStringLiteral("custom_editor") + suffix), 12);
      // Opened as an existing profile, so closing the view leaves it in place for the pages that
      // follow.
      delete view;
      auto* rulesPage = rig.show(new CustomRulesView(*rig.c, id, rig.theme));
      test::spinUntil([&] { return rulesPage->page()->visible().size() == 3; });
      EXPECT_GT(rulesPage->page()->list()->width(), size.width() / 2);
      EXPECT_GT(rig.shoot(QStringLiteral("custom_rules") + suffix), 12);
      delete rulesPage;
      auto scope =
          std::make_shared<state::Container>(*rig.c, std::vector<state::Override>{state::ruleProvider.overrideWithValue(Rule::parse("DOMAIN-SUFFIX,b.test,Nowhere", 912))});
      // The scope holds a rule with id 912 and the same text as the one stored above, so the
      // editor opens on an existing rule whose target is missing.
      auto* editor = rig.show(new CustomRuleEditor(*scope, id, rig.theme));
      EXPECT_GT(rig.shoot(QStringLiteral("custom_rule_editor") + suffix), 8);
      delete editor;
      QWidget* dns = rig.show(makeCustomDnsView(*rig.c, id, rig.theme));
      EXPECT_GT(rig.shoot(QStringLiteral("custom_dns") + suffix), 4);
      delete dns;
    }
  }
}

}  // namespace veldra
