#pragma once
// The first and the waiting screens of the panel build: the brand block, the start-up page
// (a message with an activity indicator, or with Retry after a failure) and the minimal
// application that shows the page from the very first frame, before the bootstrap has run.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "l10n/locale.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {
class ActivityIndicator;
class LabelButton;
class OrviaApp;
}  // namespace orvia

namespace veldra {

class ZAvedoText;

// The logo (88) above the product name.
class ZAvedoBrand : public QWidget {
 public:
  explicit ZAvedoBrand(QWidget* parent = nullptr);
  static constexpr const char* kName = "VELDRA";
};

class ZAvedoStartupPage : public QWidget {
 public:
  // Without a message "Starting…"; without a retry action an activity indicator.
  explicit ZAvedoStartupPage(std::optional<QString> message = std::nullopt, std::function<void()> retry = {},
                             QWidget* parent = nullptr);
  QString messageText() const;
  orvia::ActivityIndicator* indicator() const { return indicator_; }
  orvia::LabelButton* retryButton() const { return retry_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ZAvedoText* message_ = nullptr;
  orvia::ActivityIndicator* indicator_ = nullptr;
  orvia::LabelButton* retry_ = nullptr;
  orvia::WidgetThemeContext theme_;
};

// The start-up application: the kit's frame titled "VELDRA", themes seeded from 0xFF007AFF
// for each brightness, the theme following the system, the plain start-up page as its home,
// in the first of the system's languages the program speaks (`preferred`, else the system's
// list), before any setting is read.
orvia::OrviaApp* makeZAvedoStartupApp(QWidget* parent = nullptr);
orvia::OrviaApp* makeZAvedoStartupApp(QWidget* parent, const QList<Locale>& preferred);

}  // namespace veldra
