#pragma once
// The panel screens' test rig: a controller over the local test panel with a sealed secret
// store in a temporary folder and a recording managed profile, and a themed host window.
#include <QAccessible>
#include <QApplication>
#include <QTemporaryDir>

#include <memory>
#include <set>
#include <vector>

#include "base/local_config_encryption.h"
#include "components/components_test_support.h"
#include "orvia_ui/frame/app_frame.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/navigation/card_transition.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/theme/theme_data.h"
#include "panel/zavedo_controller.h"
#include "panel/zavedo_test_panel.h"
#include "support/test_support.h"

namespace veldra::test {

class PanelUiKey : public ConfigKeyLoader {
 public:
  QCoro::Task<std::optional<QByteArray>> getOrCreate() override { co_return QByteArray(32, '\x05'); }
};

class PanelUiProfiles : public ZAvedoManagedProfiles {
 public:
  qint64 reserveId() override { return ++lastId; }
  bool exists(qint64 id) const override { return present.contains(id); }
  QCoro::Task<bool> canUseCached(qint64 id) override { co_return present.contains(id); }
  QCoro::Task<void> sync(qint64 id, QUrl, QString) override {
    if (failSync) throw ZAvedoProfileSyncException(QStringLiteral("Subscription has no proxies"), present.contains(id));
    present.insert(id);
    co_return;
  }
  QCoro::Task<void> remove(qint64 id) override {
    present.erase(id);
    co_return;
  }
  qint64 lastId = 500;
  std::set<qint64> present;
  bool failSync = false;
};

struct PanelUiRig {
  explicit PanelUiRig(TestPanel& panel, bool configured = true) {
    LocalConfigEncryption::installKeyLoader(std::make_shared<PanelUiKey>());
    config = ZAvedoConfig::fromJson(panel.configDocument());
    config.baseUrl = configured ? panel.base(0) : QString();
    secrets = std::make_shared<ZAvedoSealedFileSecretStore>(dir.filePath(QString::fromLatin1(ZAvedoSealedFileSecretStore::kFileName)));
  }
  std::shared_ptr<ZAvedoController> make(bool finish = true) {
    auto c = std::make_shared<ZAvedoController>(config, profiles, std::make_shared<SecureZAvedoStore>(secrets, nullptr));
    runSync(c->initialize());
    if (finish) c->finishInitialization();
    return c;
  }
  QTemporaryDir dir;
  ZAvedoConfig config;
  std::shared_ptr<ZAvedoSealedFileSecretStore> secrets;
  std::shared_ptr<PanelUiProfiles> profiles = std::make_shared<PanelUiProfiles>();
};

struct PanelThemedHost {
  orvia::Theme* theme;
  explicit PanelThemedHost(orvia::Brightness brightness = orvia::Brightness::light, QSize size = QSize(440, 760)) {
    const auto scheme = orvia::seededColorScheme(brightness, orvia::Color::fromArgb(0xFF007AFF));
    theme = new orvia::Theme(orvia::ThemeData::create(orvia::ThemeDataParams{.colorScheme = scheme}));
    installComponentTexts(theme);
    theme->resize(size);
  }
  ~PanelThemedHost() { delete theme; }
};

// A themed window whose navigator shows `page` first, with the width class of `size` published
// (narrow below the mobile width), so sheets and pages open as they do in the program.
struct PanelNavigatorHost {
  PanelThemedHost themed;
  orvia::Navigator* navigator = nullptr;
  PanelNavigatorHost(QSize size, std::function<QWidget*(QWidget*)> page, orvia::Brightness brightness = orvia::Brightness::light)
      : themed(brightness, size) {
    setWidth(size);
    navigator = new orvia::Navigator(themed.theme);
    themed.theme->setChild(navigator);
    themed.theme->show();
    navigator->push(std::make_unique<orvia::CardPageRoute>(std::move(page)));
  }
  void setWidth(QSize size) {
    orvia::ViewScope::provide(themed.theme, orvia::ViewFacts{QSizeF(size), orvia::isMobileWidth(size.width()), QSizeF()});
    themed.theme->resize(size);
  }
};

// The application frame around `home`, shown at `size`: dialogs opened from inside it are
// the application's own.
inline std::unique_ptr<orvia::OrviaApp> panelAppFrame(std::function<QWidget*(QWidget*)> home, QSize size = QSize(1280, 800),
                                                      orvia::Brightness brightness = orvia::Brightness::light) {
  orvia::OrviaAppConfig config;
  config.title = QStringLiteral("VELDRA");
  config.theme = orvia::ThemeData::create(
      orvia::ThemeDataParams{.colorScheme = orvia::seededColorScheme(brightness, orvia::Color::fromArgb(0xFF007AFF))});
  config.followPlatformBrightness = false;
  config.themeMode = brightness == orvia::Brightness::dark ? orvia::ThemeMode::dark : orvia::ThemeMode::light;
  config.home = std::move(home);
  auto app = std::make_unique<orvia::OrviaApp>(config);
  installComponentTexts(app.get());
  app->resize(size);
  app->show();
  return app;
}

// What a screen reader walks under `root`: every node not reported invisible (an invisible
// node is skipped with all it holds), depth first.
inline void shownAccessibleNodes(QAccessibleInterface* node, std::vector<QAccessibleInterface*>& out, int depth = 0) {
  if (!node || depth > 80) return;
  for (int i = 0; i < node->childCount(); ++i) {
    QAccessibleInterface* child = node->child(i);
    if (!child || child->state().invisible) continue;
    out.push_back(child);
    shownAccessibleNodes(child, out, depth + 1);
  }
}
inline std::vector<QAccessibleInterface*> shownAccessibleNodes(QWidget* root) {
  std::vector<QAccessibleInterface*> out;
  shownAccessibleNodes(QAccessible::queryAccessibleInterface(root), out);
  return out;
}

}  // namespace veldra::test
