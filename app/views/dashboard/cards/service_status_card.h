#pragma once
// The service status card: the first enabled services with a badge, a status dot and text,
// and a summary chip; it keeps the services it shows probed. Its sheet lists every enabled
// service with its region and exit, and leads to the service manager.
#include <QColor>
#include <QImage>
#include <QWidget>

#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "lifetime/lifetime.h"
#include "enum/service_target.h"
#include "net/network_probes.h"
#include "orvia_ui/theme/theme.h"
#include "state/providers/routed_probe.h"

namespace veldra {

namespace state {
class Container;
}
class DashboardChip;
class ProbeStartHold;

enum class ServiceTone { muted, success, warning, error };

struct ServiceView {
  ServiceTarget target = ServiceTarget::google;
  state::ProbePhase phase = state::ProbePhase::empty;
  std::optional<ServiceCheck> check;
  bool operator==(const ServiceView&) const = default;
  // The text and its colour role.
  std::pair<QString, ServiceTone> status() const;
  // The dot's colour role, or none.
  std::optional<ServiceTone> dot() const;
};

// The view of one target from its probe entry; a held failure shows as probing without its
// old value.
ServiceView serviceViewOf(ServiceTarget target, const state::ProbeEntry<ServiceCheck>& entry, bool held);
// The summary chip's text and whether it warns; none while some are unchecked.
std::optional<std::pair<QString, bool>> serviceSummaryOf(const std::vector<ServiceView>& views);
QColor serviceToneColor(ServiceTone tone, const orvia::ThemeData& theme);
// The service's icon asset drawn in `ink` on a transparent image of `pixels`; a null image
// when the asset is missing or unreadable.
QImage serviceIconImage(ServiceTarget target, QSize pixels, const QColor& ink);

class ServiceStatusCard : public QWidget {
 public:
  ServiceStatusCard(state::Container& container, int columns = 2, QWidget* parent = nullptr);
  ~ServiceStatusCard() override;
  const std::vector<ServiceView>& views() const { return views_; }
  const std::set<ServiceTarget>& watched() const { return watched_; }

 private:
  void rebuild();
  void syncShown(std::set<ServiceTarget> shown, int room);
  state::Container& container_;
  int columns_;
  std::unique_ptr<ProbeStartHold> hold_;
  std::vector<ServiceView> views_;
  std::set<ServiceTarget> remembered_, watched_;
  int room_ = -1;
  bool pending_ = false;
  QWidget* body_ = nullptr;
  DashboardChip* chip_ = nullptr;
  Lifetime lifetime_;
};

void showServiceStatusSheet(QWidget* context, state::Container& container);

class ServiceStatusSheet : public QWidget {
 public:
  explicit ServiceStatusSheet(state::Container& container, QWidget* parent = nullptr);
  ~ServiceStatusSheet() override;
  QStringList rowsShown() const { return rows_; }
  // Each row's outbound line as text: the flag, then the address, "…" while it is looked up,
  // or the node; "—" when there is nothing to say.
  QStringList linesShown() const { return lines_; }
  void checkAll();

 private:
  void rebuild();
  state::Container& container_;
  class Scaffold* scaffold_ = nullptr;
  QStringList rows_, lines_;
  std::set<QString> nodes_;
  Lifetime lifetime_;
};

class ServiceManageView : public QWidget {
 public:
  explicit ServiceManageView(state::Container& container, QWidget* parent = nullptr);
  ~ServiceManageView() override;
  static void toggle(state::Container& container, ServiceTarget target, bool enabled);
  static void reorder(state::Container& container, int from, int to);
  // The column of rows that reorders by dragging.
  QWidget* orderColumn() const { return order_; }

 private:
  void rebuild();
  state::Container& container_;
  class Scaffold* scaffold_ = nullptr;
  QWidget* order_ = nullptr;
  Lifetime lifetime_;
};

}  // namespace veldra
