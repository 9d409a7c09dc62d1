#pragma once
// The smaller dashboard cards: network speed, outbound mode, VPN and traffic takeover with
// their switch rows, and the intranet IP card.
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "lifetime/lifetime.h"
#include "enum/mode.h"
#include "models/traffic.h"
#include "orvia_ui/icons/glyph.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {
class LineChart;
class Switch;
class SkeletonText;
class IconButton;
}  // namespace orvia

namespace veldra {

namespace state {
class Container;
}
class DashboardConnectedButton;
class DashboardFitText;
class DashboardLine;
class ShapeBadge;

enum class TrafficDirection { upload, download };
// The speed text of a sample: value, a space, the unit and "/s".
QString speedText(double bytesPerSecond);

class NetworkSpeedCard : public QWidget {
 public:
  NetworkSpeedCard(state::Container& container, bool showTotal, QWidget* parent = nullptr);
  QString speedShown(TrafficDirection direction) const;
  QString totalShown(TrafficDirection direction) const;
  orvia::LineChart* chart(TrafficDirection direction) const { return charts_[int(direction)]; }

 private:
  void refresh();
  state::Container& container_;
  bool showTotal_;
  DashboardLine* speeds_[2] = {};
  DashboardLine* totals_[2] = {};
  orvia::LineChart* charts_[2] = {};
  Lifetime lifetime_;
};

class OutboundModeCard : public QWidget {
 public:
  // `guide`: the third button opens the outbound mode guide instead of choosing `direct`.
  OutboundModeCard(state::Container& container, bool guide = false, QWidget* parent = nullptr);
  const std::vector<DashboardConnectedButton*>& buttons() const { return buttons_; }

 private:
  void refresh();
  state::Container& container_;
  bool guide_;
  std::vector<DashboardConnectedButton*> buttons_;
  Lifetime lifetime_;
  orvia::WidgetThemeContext theme_;
};
// Asks the setup to change the mode when it differs from the patch's.
void changeOutboundMode(state::Container& container, Mode mode);

// The dashboard's switch: the kit's switch in a 52 × 32 box.
class DashboardSwitch : public QWidget {
 public:
  DashboardSwitch(bool value, std::function<void(bool)> onChanged, QString label, QWidget* parent = nullptr);
  void setValue(bool value);
  orvia::Switch* control() const { return switch_; }

 private:
  orvia::Switch* switch_;
  std::function<void(bool)> onChanged_;
  QString label_;
};

struct DashboardSwitchRowConfig {
  orvia::GlyphPtr glyph;
  QString title;
  std::optional<QString> subtitle;
  bool value = false;
  std::function<void(bool)> onChanged;
  double iconSize = 38;
  QMarginsF padding{10, 10, 12, 10};
  double radius = 20;
  std::optional<QColor> fill;
  bool showIcon = true;
};

// A tappable block: a state badge, a title over an optional subtitle, and a switch.
class DashboardSwitchRow : public QWidget {
 public:
  explicit DashboardSwitchRow(DashboardSwitchRowConfig config, QWidget* parent = nullptr);
  void setConfig(DashboardSwitchRowConfig config);
  const DashboardSwitchRowConfig& config() const { return config_; }
  // Whether every title, laid out at `textScale`, fits beside the badge, the gaps and the
  // switch in `maxWidth`.
  static bool iconFits(const orvia::ThemeData& theme, const QMarginsF& padding, const QStringList& titles, double iconSize,
                       double maxWidth, double textScale = 1.0);

 private:
  DashboardSwitchRowConfig config_;
  ShapeBadge* badge_;
  DashboardLine* title_;
  DashboardLine* subtitle_;
  DashboardSwitch* switch_;
  orvia::WidgetThemeContext theme_{this};
};

class VpnCard : public QWidget {
 public:
  explicit VpnCard(state::Container& container, QWidget* parent = nullptr);

 private:
  void refresh();
  state::Container& container_;
  ShapeBadge* badge_;
  DashboardLine* state_;
  DashboardSwitch* switch_;
  Lifetime lifetime_;
  orvia::WidgetThemeContext theme_{this};
};

enum class TakeoverSwitch { systemProxy, tun };

class NetworkTakeoverCard : public QWidget {
 public:
  explicit NetworkTakeoverCard(state::Container& container, QWidget* parent = nullptr);
  DashboardSwitchRow* row(TakeoverSwitch which) const { return rows_[int(which)]; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  state::Container& container_;
  DashboardSwitchRow* rows_[2] = {};
  bool fits_ = true;
  Lifetime lifetime_;
  orvia::WidgetThemeContext theme_;
};

// The copy text: none without an address; the address with ":" and the mixed port while LAN
// access is on.
std::optional<QString> intranetCopyText(const std::optional<QString>& address, bool allowLan, int mixedPort);

class IntranetIpCard : public QWidget {
 public:
  IntranetIpCard(state::Container& container, QWidget* parent = nullptr);
  QString addressShown() const;
  bool copyEnabled() const;
  void copy();
  DashboardSwitchRow* lanRow() const { return lan_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  state::Container& container_;
  DashboardFitText* address_;
  DashboardLine* empty_;
  orvia::SkeletonText* skeleton_;
  orvia::IconButton* copy_;
  DashboardSwitchRow* lan_;
  Lifetime lifetime_;
  orvia::WidgetThemeContext theme_;
};

}  // namespace veldra
