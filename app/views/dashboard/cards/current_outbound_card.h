#pragma once
// The current outbound card, titled Status: the large run control that starts and stops the proxy, the running chip,
// the route's exit (outbound IP with its flag and quality chips, or a node's name) and the run
// time. Its pieces are public so that other hosts can compose their own status card.
#include <QPainterPath>
#include <QPointer>
#include <QImage>
#include <QWidget>

#include <memory>
#include <optional>

#include "orvia_ui/runtime/accessible_node.h"
#include "lifetime/lifetime.h"
#include "orvia_ui/theme/theme.h"
#include "state/providers/routed_probe.h"
#include "views/dashboard/dashboard_card.h"

class QVBoxLayout;

namespace orvia {
class AnimationController;
class FocusRingRule;
class StandOffRing;
class SkeletonText;
class SkeletonPill;
class GlyphIcon;
}  // namespace orvia

namespace orvia {
class LiquidGlass;
}

namespace veldra {

class DashboardFitText;
class DashboardLine;
class ProbeStartHold;
class ShapeBadge;

// The card's sizes at `mobile`.
struct OutboundMetrics {
  static constexpr double paddingH = 22, paddingV = 20, gap = 16, headerGap = 10, cellGap = 28, badgeSize = 48;
  static constexpr double toggleSize = 104, toggleSlot = 120, decorationSize = 290, decorationEnd = -64,
                          decorationTop = -87;
  struct NodeLayout {
    double size = 0;
    double intrusion = 0;
  };
  // The decoration's side and the exit column's end padding for an exit column `x` wide.
  static NodeLayout nodeLayoutFor(double x);
};

struct OutboundChip {
  QString text;
  DashboardChipTone tone = DashboardChipTone::idle;
  bool operator==(const OutboundChip&) const = default;
};
OutboundChip outboundStatusChip(bool running, bool suspended, bool connectedWording);

// Hours, minutes and seconds joined by colons, each at least two digits (hours up to 999).
QString runTimeText(qint64 ms);
// The exit address as shown: "*****" while hidden; in node mode an IPv6 address is cut to its
// first half followed by "...".
QString exitIpText(const QString& ip, bool nodeMode, bool hideIp);

// The large round run control: a circle morphing into a nine-sided cookie while running. With
// the liquid glass look the fill gives way to a tinted glass pane clipped to the same shape.
// The run control: assistive tools see a button with its label, enabled as the control is.
class StartToggle : public QWidget, public orvia::AccessibleSource {
 public:
  StartToggle(double size, std::function<void()> onToggle, QWidget* parent = nullptr);
  ~StartToggle() override;
  orvia::AccessibleNode accessibleNode() const override;
  void accessibleAction(const QString& action) override;
  void set(bool enabled, bool running, bool suspended);
  bool enabled() const { return enabled_; }
  bool running() const { return running_; }
  QString label() const;
  QSize sizeHint() const override;
  // The glass pane while the glass look is on, else none.
  orvia::LiquidGlass* glass() const { return glass_; }
  // The shape at the current progress, in the control's coordinates.
  QPainterPath shape() const;
  // The fill colour (the hover or focus overlay blended over it).
  QColor fill() const;
  // The soft glow under the control: a widget of its own beside it, so that the glow can spread
  // past the control's square (none until the control has a parent).
  QWidget* glow() const { return glow_; }
  // The kit's ring rule (focus last moved by keyboard); the ring stands off the shape on a frame
  // above the control.
  bool focusRingShown() const;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  friend class StartToggleInk;
  friend class StartToggleGlow;
  void followGlass();
  void placeGlow();
  void paintGlow(QPainter& painter, QPointF origin);
  void restyleGlass();
  void paintInk(QPainter& painter);
  double size_;
  std::function<void()> onToggle_;
  bool enabled_ = false, running_ = false, suspended_ = false, hovered_ = false, pressed_ = false;
  std::unique_ptr<orvia::AnimationController> controller_;
  Subscription repaint_;
  Subscription glassScope_;
  orvia::LiquidGlass* glass_ = nullptr;
  double glassShapeAt_ = -1;  // the progress the pane's outline was made for
  QPointer<QWidget> glow_;
  orvia::WidgetThemeContext theme_;
  std::unique_ptr<orvia::StandOffRing> standOff_;
  std::unique_ptr<orvia::FocusRingRule> ring_;  // last: it goes first
};

// The round badge with the exit's country flag (a globe without one); it spins while the exit
// is being looked up and comes to rest upright.
class CountryBadge : public QWidget {
 public:
  CountryBadge(double size, std::function<void()> onRetry, QWidget* parent = nullptr);
  ~CountryBadge() override;
  void set(const QString& countryCode, bool running, bool spinning);
  // The flag text, or none for the globe.
  std::optional<QString> flag() const;
  bool spinning() const { return spinning_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void spin();
  double size_;
  std::function<void()> onRetry_;
  QString code_;
  bool running_ = false, spinning_ = false, hovered_ = false;
  std::unique_ptr<orvia::AnimationController> turns_;
  Subscription repaint_;
  orvia::WidgetThemeContext theme_;
};

struct CurrentOutboundConfig {
  std::optional<QString> nodeLabel;
  std::function<void()> onNodeTap;
  bool connectedWording = false;
};

class CurrentOutboundCard : public QWidget {
 public:
  CurrentOutboundCard(state::Container& container, CurrentOutboundConfig config = {}, QWidget* parent = nullptr);
  ~CurrentOutboundCard() override;

  StartToggle* toggle() const { return toggle_; }
  DashboardChip* statusChip() const { return chip_; }
  // What the exit line says ("Check failed", the address, or empty while a skeleton shows).
  QString exitText() const;
  QString runTimeShown() const;
  // Node mode: the outbound IP (or "Check failed") under the node's name; empty otherwise.
  QString nodeIpShown() const;
  state::ProbePhase shownPhase() const { return phase_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refresh();
  void retry();
  state::Container& container_;
  CurrentOutboundConfig config_;
  std::unique_ptr<ProbeStartHold> hold_;
  StartToggle* toggle_ = nullptr;
  DashboardChip* chip_ = nullptr;
  CountryBadge* badge_ = nullptr;
  DashboardFitText* exit_ = nullptr;
  DashboardLine* failedLine_ = nullptr;
  orvia::SkeletonText* exitSkeleton_ = nullptr;
  QWidget* chipsRow_ = nullptr;
  DashboardChip* typeChip_ = nullptr;
  DashboardChip* qualityChip_ = nullptr;
  QWidget* chipSkeletons_ = nullptr;
  DashboardLine* retryLine_ = nullptr;
  DashboardLine* nodeIp_ = nullptr;
  orvia::SkeletonText* nodeIpSkeleton_ = nullptr;
  QWidget* chevron_ = nullptr;
  QVBoxLayout* lines_ = nullptr;
  DashboardLine* runTime_ = nullptr;
  DashboardLine* organization_ = nullptr;
  orvia::SkeletonText* organizationSkeleton_ = nullptr;
  std::unique_ptr<orvia::AnimationController> decoration_;
  // The card and its decoration as last drawn, and what they were drawn for: a repaint of a
  // small part (a loading pill's pulse) draws from it instead of laying the shapes again.
  QImage layer_;
  QString layerKey_;
  Subscription repaint_;
  state::ProbePhase phase_ = state::ProbePhase::empty;
  QString qualityIp_;
  Lifetime qualityWatch_;
  Lifetime lifetime_;
  orvia::WidgetThemeContext theme_;
};

}  // namespace veldra
