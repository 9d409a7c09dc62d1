#pragma once
// A subscription's figures: `SubscriptionInfoView` is the compact form (used against total with
// a bar, and the expiry date when it fits beside), `SubscriptionInfoDetailView` the same figures
// as list sections whose texts can be selected and copied, and `TrafficMeter` the provider row's
// usage line with its bar.
#include <QString>
#include <QWidget>

#include "models/subscription_info.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {
class LinearProgressIndicator;
}

namespace veldra {

class AppLocalizations;

// The texts and the bar value both views show.
struct SubscriptionFigures {
  QString used;    // upload + download as a traffic amount
  QString total;
  QString expiry;  // "yyyy-MM-dd" in local time, or "Never expires"
  double progress = 0;  // used / total, clamped to 0..1 (0 without a total)
  bool operator==(const SubscriptionFigures&) const = default;
};
SubscriptionFigures subscriptionFiguresOf(const SubscriptionInfo& info, const AppLocalizations& l10n);

class SubscriptionInfoView : public QWidget {
 public:
  explicit SubscriptionInfoView(SubscriptionInfo info, QWidget* parent = nullptr);
  // Whether both texts and the 12 between them fit a row of `width`.
  static bool fitsExpiry(double width, double usageWidth, double expiryWidth);
  const SubscriptionFigures& figures() const { return figures_; }
  QString usageText() const { return figures_.used + QStringLiteral(" / ") + figures_.total; }
  bool expiryShown() const;
  orvia::LinearProgressIndicator* bar() const { return bar_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  orvia::TextStyle usageStyle() const;
  orvia::TextStyle expiryStyle() const;
  void place();

  SubscriptionInfo info_;
  SubscriptionFigures figures_;
  orvia::LinearProgressIndicator* bar_ = nullptr;
  orvia::WidgetThemeContext theme_;
};

// Two sections in a selection area: "Traffic usage" (used and total) and "Expiration time".
class SubscriptionInfoDetailView : public QWidget {
 public:
  explicit SubscriptionInfoDetailView(const SubscriptionInfo& info, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* area_ = nullptr;
};

// The usage line of an external provider row: "used / total", then a 4 high bar 6 below.
class TrafficMeter : public QWidget {
 public:
  explicit TrafficMeter(const SubscriptionInfo& info, QWidget* parent = nullptr);
  QString text() const { return text_; }
  orvia::LinearProgressIndicator* bar() const { return bar_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  orvia::TextStyle textStyle() const;
  QString text_;
  orvia::LinearProgressIndicator* bar_ = nullptr;
  orvia::WidgetThemeContext theme_;
};

}  // namespace veldra
