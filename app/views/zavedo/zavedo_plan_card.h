#pragma once
// The "My plan" card of the panel home and the plan detail sheet it opens: the plan's name,
// usage, days left, next traffic reset and last update, with refresh, renew and reset.
#include <QDateTime>
#include <QWidget>

#include <memory>
#include <optional>

#include "lifetime/lifetime.h"
#include "orvia_ui/runtime/accessible_node.h"
#include "orvia_ui/theme/theme.h"
#include "panel/zavedo_subscription.h"
#include "state/container/provider.h"

namespace orvia {
class LinearProgressIndicator;
}

namespace veldra {

class TickBuilder;
class ZAvedoController;
struct Profile;

// The subscription the sheet shows: the controller's, else one made from the managed profile's
// subscription information (its label as the name), else none.
std::optional<ZAvedoSubscription> zavedoPlanDetailSubscription(const std::optional<ZAvedoSubscription>& subscription,
                                                               const std::optional<Profile>& profile);
// "2026-01-31 14:05": the first 16 characters of the local ISO form with a blank for the "T".
QString zavedoPlanTime(const QDateTime& time);

// The summary inside the plan card: the name with the update line, the validity and reset
// lines; side by side when they fit the width, else stacked.
class ZAvedoPlanSummary : public QWidget, public orvia::AccessibleSource {
 public:
  // Read by assistive tools as its lines, in order.
  orvia::AccessibleNode accessibleNode() const override;
  struct Values {
    QString name;
    bool stale = false;
    std::optional<QDateTime> updated;
    std::optional<QDateTime> expiry;
    std::optional<QDateTime> nextReset;
  };
  explicit ZAvedoPlanSummary(Values values, QWidget* parent = nullptr);
  ~ZAvedoPlanSummary() override;
  QString validityText() const;
  QString resetText() const;
  QString statusText() const;
  bool warning() const;
  bool stacked() const { return stacked_; }
  // Stacked at this width?
  bool stacksAt(int width) const;
  // The dates block's width: the longer of its two lines, their numbers in the semi-bold weight.
  double datesWidth(const orvia::TextStyle& label) const;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QDateTime now() const;
  Values values_;
  bool stacked_ = false;
  Subscription clockWatch_;
  std::unique_ptr<TickBuilder> ticker_;
  orvia::WidgetThemeContext theme_;
};

class ZAvedoProfileCard : public QWidget {
 public:
  enum class Form { storedProfile, plain, usage };
  ZAvedoProfileCard(state::Container& container, std::shared_ptr<ZAvedoController> controller, QWidget* parent = nullptr);
  ~ZAvedoProfileCard() override;
  Form form() const { return form_; }
  ZAvedoPlanSummary* summary() const { return summary_; }
  // The usage shown by the meter (none without one).
  std::optional<double> usage() const { return usage_; }
  QWidget* refreshButton() const { return action_; }
  void open();
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  state::Container& container_;
  std::shared_ptr<ZAvedoController> controller_;
  QWidget* card_ = nullptr;
  QWidget* action_ = nullptr;
  ZAvedoPlanSummary* summary_ = nullptr;
  Form form_ = Form::plain;
  std::optional<double> usage_;
  Subscription controllerWatch_;
  Lifetime lifetime_;  // last: ends first
};

class ZAvedoPlanDetailSheet : public QWidget {
 public:
  ZAvedoPlanDetailSheet(state::Container& container, std::shared_ptr<ZAvedoController> controller, QWidget* parent = nullptr);
  ~ZAvedoPlanDetailSheet() override;
  // The value shown in a grid cell: "name", "remaining", "expiry" or "reset".
  QString cell(const QString& id) const;
  QString trafficText() const;
  double usageShown() const;
  bool resetOffered() const;
  QSize sizeHint() const override { return QSize(560, 520); }
  void rebuild();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  state::Container& container_;
  std::shared_ptr<ZAvedoController> controller_;
  QWidget* content_ = nullptr;
  Subscription controllerWatch_;
  Lifetime lifetime_;  // last: ends first
};

// Opens the plan detail sheet: a bottom sheet on the narrow layout, a desktop form sliding in
// from the bottom on the wide one.
void showZAvedoPlanDetail(QWidget* context, state::Container& container, std::shared_ptr<ZAvedoController> controller);

}  // namespace veldra
