// Screens over a state container read that container's folders and sealing, not the
// process's: the MITM module a captured request adds a rule to, and the dashboard's counts of
// the applied configuration. A test window's container has folders of its own.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>

#include "actions/actions_test_support.h"
#include "components/components_test_support.h"
#include "kelvo_api/kelvo_lib.h"
#include "orvia_ui/codeedit/code_edit_controller.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/navigation/card_transition.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "pages/editor_page.h"
#include "pages/editor_view.h"
#include "views/dashboard/cards/config_counts.h"
#include "views/mitm/mitm_exchange_menu.h"
#include "views/mitm/mitm_exchange_menu_steps.h"

namespace veldra {
namespace {

EditorPage* folderEditorIn(QWidget* root) {
  for (QWidget* w : root->findChildren<QWidget*>())
    if (auto* page = dynamic_cast<EditorPage*>(w)) return page;
  return nullptr;
}

}  // namespace

TEST(ContainerFolders, ARuleFromACapturedRequestGoesIntoTheContainersModuleFile) {
  if (!kelvo::isKelvoLibInitialized()) test::runSync(kelvo::KelvoLib::initFrom(VELDRA_OUT_DIR "/libkelvo.so"));
  test::ActionsRig rig;
  orvia::ScopedAnimationsDisabled still;
  MitmModule module;
  module.id = 4242;
  module.name = QStringLiteral("Blocks");
  const QString text = QStringLiteral("#!name=Blocks\n[URL Rewrite]\n^https://old\\.example/ reject\n[MITM]\nhostname = %APPEND% old.example\n");
  const QString folder = test::runSync(rig.paths->mitmModulesDirPath());
  QDir().mkpath(folder);
  QFile file(folder + QLatin1Char('/') + module.fileName());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text.toUtf8());
  file.close();

  const auto scheme = orvia::seededColorScheme(orvia::Brightness::light, orvia::Color::fromArgb(0xFF007AFF));
  orvia::Theme theme(orvia::ThemeData::create(orvia::ThemeDataParams{.colorScheme = scheme}));
  test::installComponentTexts(&theme);
  orvia::ViewScope::provide(&theme, orvia::ViewFacts{QSizeF(1280, 800), false, QSizeF()});
  theme.resize(1280, 800);
  auto* navigator = new orvia::Navigator(&theme);
  theme.setChild(navigator);
  theme.show();
  QWidget* context = nullptr;
  navigator->push(std::make_unique<orvia::CardPageRoute>([&](QWidget* parent) {
    context = new QWidget(parent);
    return context;
  }));
  ASSERT_TRUE(test::spinUntil([&] { return context && context->isVisible(); }));

  MitmExchange exchange;
  exchange.id = 1;
  exchange.method = QStringLiteral("GET");
  exchange.url = QStringLiteral("https://ads.example/banner.js");
  MitmExchangeLoader load = [exchange]() -> QCoro::Task<std::optional<MitmExchange>> { co_return exchange; };
  test::runSync(mitm_menu::addReject(context, &rig.c(), load, module));
  // The editor opens on the module's own text with the new line in its section.
  ASSERT_TRUE(test::spinUntil([&] {
    EditorPage* page = folderEditorIn(&theme);
    return page && page->view()->controller() && page->view()->controller()->text().contains(QStringLiteral("ads"));
  })) << "the module was read from the container's folder";
  const QString shown = folderEditorIn(&theme)->view()->controller()->text();
  EXPECT_TRUE(shown.contains(QStringLiteral("^https://old\\.example/ reject"))) << shown.toStdString();
  EXPECT_LT(shown.indexOf(QStringLiteral("ads")), shown.indexOf(QStringLiteral("[MITM]"))) << shown.toStdString();
}

TEST(ContainerFolders, TheDashboardCountsTheContainersSealedConfiguration) {
  test::ActionsRig rig;
  rig.addCustomProfile();
  ASSERT_TRUE(test::runSync(rig.setup().applyProfile())) << rig.banners.join("; ").toStdString();
  ASSERT_TRUE(LocalConfigEncryption::isEncrypted(rig.configBytes())) << "sealed with the rig's own key";
  // Nothing cached: the counts come from the file.
  auto& global = state::GlobalState::instance();
  global.appliedCounts.reset();
  global.appliedConfigMd5 = QStringLiteral("container-folders-%1").arg(QDateTime::currentMSecsSinceEpoch());
  int changes = 0;
  ConfigCountsWatch watch(rig.c(), [&] { ++changes; });
  ASSERT_TRUE(test::spinUntil([&] { return watch.counts().has_value() || watch.failed(); }));
  EXPECT_FALSE(watch.failed());
  ASSERT_TRUE(watch.counts().has_value());
  // A custom profile without groups or rules still gets the set-up's own final rule.
  EXPECT_EQ(*watch.counts(), countConfig(test::runSync(rig.encryption->open(rig.configBytes()))));
  global.appliedConfigMd5.reset();
}

}  // namespace veldra
