// A profile's outbounds as the development core reads its stored file; a custom profile's
// are empty without asking the core.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "base/app_path.h"
#include "net/net_test_support.h"
#include "route_test_support.h"
#include "state/providers/core_params.h"

using namespace veldra;
using namespace veldra::state;
using test::spinUntil;

namespace {

// Checks the provider that turns a stored profile into outbounds, with a development core behind a
// real controller. The helper listens and spins the event loop until the value has left loading,
// so the checks see a settled result. The test seals a small YAML to disk, overrides the core
// handler and the profile list, then reads a file profile and a custom one in turn.
AsyncValue<ClashConfig> awaitClashConfig(Container& c, qint64 id) {
  std::optional<AsyncValue<ClashConfig>> value;
  Subscription looking = c.listen(clashConfigProvider(id), [&](const auto&, const auto& v) { value = v; }, true);
  spinUntil([&] { return value && !value->isLoading(); });
  return *value;
}

TEST(ClashConfigProvider, ReadsTheStoredProfilesOutboundsThroughTheCore) {
  const QByteArray yaml =
      "proxies:\n  - {name: p1, type: ss, server: 127.0.0.1, port: 1, cipher: aes-128-gcm, password: x}\n"
      "proxy-groups:\n  - {name: Pick, type: select, proxies: [p1, DIRECT]}\n";
  routetest::DevCoreRig rig({}, yaml);
  AppPath paths(test::scratchFolders(rig.home.filePath("app")));
  const QString path = test::runSync(paths.getProfilePath("5"));
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The file is written sealed under the rig's key, at the path for "5", which has to match the id
  // given to the stored profile below.
  file.write(sealData(yaml, rig.key));
  file.close();
  CoreController controller(rig.handler, CoreController::Parts{&paths});

  Profile stored;
  stored.id = 5;
  stored.type = ProfileType::file;
  Profile custom = Profile::custom("mine");
  custom.id = 6;
  Container c{{coreHandlerProvider.overrideWithValue(&controller), profilesProvider.overrideWithValue(ProfileList{stored, custom})}};

  const AsyncValue<ClashConfig> outbounds = awaitClashConfig(c, 5);
  ASSERT_TRUE(outbounds.hasValue());
  ASSERT_EQ(outbounds.valueOrNull()->proxyGroups.size(), 1);
  EXPECT_EQ(outbounds.valueOrNull()->proxyGroups[0].name, "Pick");
  ASSERT_EQ(outbounds.valueOrNull()->proxies.size(), 1);
  EXPECT_EQ(rig.handler.count(CoreMethod::profileOutbounds), 1);

  const AsyncValue<ClashConfig> empty = awaitClashConfig(c, 6);
  ASSERT_TRUE(empty.hasValue());
  EXPECT_EQ(*empty.valueOrNull(), ClashConfig{});
  // The count runs on from the first read, so it would be 2 here if the custom profile had led to
  // a core call.
  EXPECT_EQ(rig.handler.count(CoreMethod::profileOutbounds), 1) << "a custom profile does not ask the core";
}

}  // namespace
