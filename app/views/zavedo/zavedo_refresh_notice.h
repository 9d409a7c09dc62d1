#pragma once
// The notice at the top of pages that show panel data: the last panel operation failed. A
// banner with the failure's label, or a one-line pill while the saved managed profile stays
// in use; Retry (signed in only) runs the subscription refresh. Empty without a failure.
#include <QMargins>
#include <QWidget>

#include <memory>
#include <optional>

#include "lifetime/lifetime.h"

namespace orvia {
class LabelButton;
}

namespace veldra {

class ErrorBanner;
class ZAvedoController;
class ZAvedoText;

class ZAvedoRefreshNotice : public QWidget {
 public:
  enum class Look { none, banner, compact };
  // Follows the controller's changes itself.
  ZAvedoRefreshNotice(std::shared_ptr<ZAvedoController> controller, std::optional<QMargins> outerSpacing = std::nullopt,
                      QWidget* parent = nullptr);
  Look look() const { return look_; }
  // The text shown (none when empty).
  std::optional<QString> text() const;
  orvia::LabelButton* retryButton() const { return retry_; }
  void rebuild();

 private:
  std::shared_ptr<ZAvedoController> controller_;
  std::optional<QMargins> outer_;
  Look look_ = Look::none;
  QWidget* content_ = nullptr;
  ErrorBanner* banner_ = nullptr;
  ZAvedoText* pillText_ = nullptr;
  orvia::LabelButton* retry_ = nullptr;
  Subscription listening_;
  Lifetime lifetime_;  // last: ends first
};

}  // namespace veldra
