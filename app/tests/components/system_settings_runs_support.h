// Helpers the system settings runs share: a fixed configuration key and the open input dialog.
#pragma once

#include <QCoreApplication>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "base/local_config_encryption.h"
#include "components/components_test_support.h"
#include "orvia_ui/frame/app_frame.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/textinput/text_fields.h"
#include "support/test_support.h"

namespace system_settings_runs {

class FixedKey : public veldra::ConfigKeyLoader {
 public:
  QCoro::Task<std::optional<QByteArray>> getOrCreate() override { co_return QByteArray(32, 's'); }
};

// The open input dialog under `root`, once it is there.
inline orvia::InputDialog* openDialog(QWidget* root) {
  orvia::InputDialog* found = nullptr;
  veldra::test::spinUntil(
      [&] {
        // The kit's widgets have no meta-object of their own: matched by their C++ type.
        for (QWidget* w : root->findChildren<QWidget*>()) {
          auto* d = dynamic_cast<orvia::InputDialog*>(w);
          if (d && !d->finished()) found = d;
        }
        return found != nullptr;
      },
      3000);
  return found;
}

// The program's frame in light at 400×800 around the page `home` builds: its root navigator is
// where the dialogs open.
inline std::unique_ptr<orvia::OrviaApp> lightProgramFrame(std::function<QWidget*(QWidget*)> home) {
  orvia::OrviaAppConfig config;
  config.title = QStringLiteral("VELDRA");
  config.theme = orvia::ThemeData::create(orvia::ThemeDataParams{
      .colorScheme = orvia::seededColorScheme(orvia::Brightness::light, orvia::Color::fromArgb(0xFF007AFF))});
  config.followPlatformBrightness = false;
  config.themeMode = orvia::ThemeMode::light;
  config.home = std::move(home);
  auto app = std::make_unique<orvia::OrviaApp>(config);
  veldra::test::installComponentTexts(app.get());
  app->resize(400, 800);
  app->setAttribute(Qt::WA_DontShowOnScreen);
  app->show();
  return app;
}

}  // namespace system_settings_runs
