// The seams the program installs under the profile actions: a profile used as a proxy provider
// names its users and re-applies them, rule providers are fetched and stored by the provider
// actions, and adding a profile returns the root navigator to its first route (or to the sheet
// that shows the profiles page).

#include <gtest/gtest.h>

#include <QLabel>

#include "actions/profiles_action.h"
#include "actions/resource_action_support.h"
#include "database/proxy_groups_dao.h"
#include "manager/profile_action_seams.h"
#include "orvia_ui/frame/app_frame.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/navigation/page_push.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "state/collections/resources.h"

namespace veldra {
namespace {

struct ProgramSeamsRig {
  test::RuleSetCore core;
  FakeClock clock;
  ScopedClock scoped{clock};  // the debounced apply runs only when the test moves the clock
  Debouncer debounce{};
  std::unique_ptr<test::ActionsRig> rig;
  Subscription keepProviders;
  ProgramSeamsRig() {
    rig = std::make_unique<test::ActionsRig>(std::vector<state::Override>{manager::programProfileActionSeams()}, &core);
    core.paths = rig->paths.get();
    rig->env.clock = &clock;
    rig->env.debouncer = &debounce;
    keepProviders = rig->c().listen(state::clashProvidersProvider, [](const auto&, const auto&) {});
    test::spinUntil([this] { return rig->c().notifier(state::clashProvidersProvider).state().hasValue(); });
  }
  ~ProgramSeamsRig() {
    test::spinUntil([this] { return rig->c().notifier(state::clashProvidersProvider).pendingWrites() == 0; });
    test::resourceSpin(20);
  }
  state::Container& c() { return rig->c(); }
  actions::ProfileActionSeams& seams() { return *c().read(actions::profileActionSeamsProvider); }
  int setups() const { return core.count(CoreMethod::configSetup); }
};

}  // namespace

TEST(ProgramProfileSeams, AProfileUsedAsAProxyProviderNamesItsUsersAndReappliesThem) {
  ProgramSeamsRig r;
  Profile sub = Profile::normal(QStringLiteral("office"));
  sub.type = ProfileType::file;
  r.c().notifier(state::profilesProvider).put(sub);
  const Profile custom = r.rig->addCustomProfile(QStringLiteral("mine"));
  ProxyGroup group;
  group.profileId = custom.id;
  group.id = snowflake().id();
  group.name = QStringLiteral("Auto");
  group.use = QStringList{sub.realLabel()};
  (void)test::runSync(r.rig->db->proxyGroupsDao().order(custom.id, QStringLiteral("a"), group));

  auto& profiles = r.c().notifier(actions::profilesActionProvider);
  const QList<Profile> users = test::runSync(profiles.providerUsers(sub));
  ASSERT_EQ(users.size(), 1);
  EXPECT_EQ(users.front().id, custom.id);
  EXPECT_TRUE(test::runSync(profiles.providerUsers(custom)).isEmpty());

  ASSERT_TRUE(test::runSync(r.rig->setup().applyProfile())) << r.rig->banners.join("; ").toStdString();
  ASSERT_EQ(r.setups(), 1);
  // A label the current profile does not use asks for nothing.
  test::runSync(r.seams().applyIfProxyProviderReferenced({QStringLiteral("elsewhere")}));
  test::resourceSpin(50);
  EXPECT_FALSE(r.rig->setup().pendingForce());
  // Its provider changed: the current custom profile is set up again, forced, after the debounce.
  test::runSync(r.seams().applyIfProxyProviderReferenced({sub.realLabel()}));
  ASSERT_TRUE(test::spinUntil([&] { return r.rig->setup().pendingForce(); }));
  r.clock.advance(r.rig->setup().debounceWindow());
  EXPECT_TRUE(test::spinUntil([&] { return r.setups() == 2; }));
}

TEST(ProgramProfileSeams, RuleProvidersAreFetchedWithTheirProgressAndStored) {
  test::ResourceHttps https;
  https.set("/ads.txt", "#domain text\nads.example\n");
  ProgramSeamsRig r;
  test::UpdatingKeysSeen keys(r.c());

  // A remote provider, as the custom import stores it before its load.
  const ClashProvider remote = test::providerAt(https.url(QStringLiteral("/ads.txt")));
  r.c().notifier(state::clashProvidersProvider).put(remote);
  test::runSync(r.seams().updateRuleProvider(remote));
  EXPECT_EQ(https.hits("/ads.txt"), 1);
  EXPECT_TRUE(keys.sawKey(remote.updatingKey()));
  EXPECT_EQ(test::readResourceFile(test::runSync(remote.path(*r.rig->paths))), QByteArray("#domain text\nads.example\n"));

  // A provider given as content.
  const ClashProvider inline_ = test::providerAt(QString(), QStringLiteral("mine"));
  r.c().notifier(state::clashProvidersProvider).put(inline_);
  test::runSync(r.seams().putRuleProviderContent(inline_, QByteArray("#ipcidr text\n10.0.0.0/8\n")));
  EXPECT_EQ(test::readResourceFile(test::runSync(inline_.path(*r.rig->paths))), QByteArray("#ipcidr text\n10.0.0.0/8\n"));
  ASSERT_TRUE(test::spinUntil([&] {
    for (const ClashProvider& p : r.c().notifier(state::clashProvidersProvider).value())
      if (p.id == inline_.id) return p.behavior == RuleProviderBehavior::ipcidr;
    return false;
  }));
}

TEST(ProgramProfileSeams, AddingAProfileReturnsToTheFirstRouteOrToTheProfilesSheet) {
  orvia::OrviaAppConfig config;
  config.title = QStringLiteral("VELDRA");
  config.theme = orvia::ThemeData::create(orvia::ThemeDataParams{
      .colorScheme = orvia::seededColorScheme(orvia::Brightness::light, orvia::Color::fromArgb(0xFF007AFF))});
  config.followPlatformBrightness = false;
  config.home = [](QWidget* parent) -> QWidget* { return new QLabel(QStringLiteral("home"), parent); };
  auto app = std::make_unique<orvia::OrviaApp>(config);
  app->resize(400, 600);
  app->show();
  orvia::Navigator* root = orvia::OrviaApp::rootNavigator();
  ASSERT_NE(root, nullptr);
  auto page = [](bool profiles) {
    return std::make_unique<orvia::FadePageRoute>([profiles](QWidget* parent) -> QWidget* {
      auto* w = new QLabel(QStringLiteral("page"), parent);
      if (profiles) w->setProperty(manager::kProfilesPageProperty, true);
      return w;
    });
  };
  test::ActionsRig rig({manager::programProfileActionSeams()});
  actions::ProfileActionSeams& seams = *rig.c().read(actions::profileActionSeamsProvider);

  struct Case {
    std::vector<bool> routes;  // above the first; true: the route shows the profiles page
    int depthAfter;
  };
  for (const Case& k : {Case{{}, 1}, Case{{false}, 1}, Case{{false, false, false}, 1}, Case{{true}, 2},
                        Case{{true, false, false}, 2}, Case{{false, true, false}, 3}}) {
    for (bool profiles : k.routes) root->push(page(profiles));
    ASSERT_TRUE(test::spinUntil([&] { return !root->isMoving(); }));
    seams.popToFirstRoute();
    EXPECT_TRUE(test::spinUntil([&] { return root->depth() == k.depthAfter && root->leavingCount() == 0; }))
        << k.routes.size() << " routes above, " << root->depth() << " left";
    while (root->depth() > 1) root->removeRoutes({root->current()});
  }
}

}  // namespace veldra
