#pragma once
// The update pill and its popover: while the application downloads its own update (and once
// the installer is ready) a pill shows the progress; tapping it opens the popover with a dial
// of ticks, "Cancel" → "Stop" (after a confirmation) and, when ready, the install step. The
// popover only reads the download state and calls the update action's cancel and install.
#include <QPointer>
#include <QWidget>

#include <optional>

#include "lifetime/lifetime.h"
#include "net/update_package.h"
#include "orvia_ui/theme/theme.h"
#include "state/container/provider.h"
#include "views/dashboard/dashboard_card.h"

class QPainter;

namespace orvia {
class EmojiText;
class FadeScaleBox;
}

namespace veldra {

// None while the total is unknown (below 1), else received ÷ total within 0…1.
std::optional<double> updateFraction(const UpdateDownloading& d);
// With a fraction floor(fraction × 100) and "%", else the received amount (1.2MB).
QString updateProgressLabel(const UpdateDownloading& d);
// Ticks of the 60-tick dial lit for a fraction.
int litTicks(double fraction);
// The ready chip's version: a leading "v" dropped.
QString readyVersionText(const QString& version);
// Whether this build can start the downloaded installer (Windows only).
bool canInstallUpdates();

// The popover's own success pair: a muted container (the success hue at a chroma of at most 16,
// tone 90 light / 30 dark) and the ink drawn on the success colour (tone 100 light / 20 dark).
orvia::Color updateSuccessContainer(const orvia::ColorScheme& scheme);
orvia::Color updateOnSuccess(const orvia::ColorScheme& scheme);

// Paints the pill's ring and the popover's dial (pure painters, checked into images).
void paintProgressRing(QPainter& painter, const QRectF& square, double fraction, const QColor& colour);
void paintTicks(QPainter& painter, const QRectF& square, double fraction, const QColor& active, const QColor& track);
// The radius of the dial's clear middle on a square of `side`: inside the inner ends of the long
// ticks, their round caps included.
double dialClearRadius(double side);

class UpdateProgressPill : public QWidget {
 public:
  UpdateProgressPill(std::variant<UpdateDownloading, UpdateReady> state, std::function<void()> onTap, QWidget* parent = nullptr);
  void setState(std::variant<UpdateDownloading, UpdateReady> state);
  QString label() const;
  QFont labelFont() const;
  bool ready() const { return std::holds_alternative<UpdateReady>(state_); }
  int paints() const { return paints_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::variant<UpdateDownloading, UpdateReady> state_;
  std::function<void()> onTap_;
  int paints_ = 0;
  orvia::WidgetThemeContext theme_;
};

// The app-bar button: nothing without a download state, else the pill.
class UpdateProgressButton : public QWidget {
 public:
  explicit UpdateProgressButton(state::Container& container, QWidget* parent = nullptr);
  UpdateProgressPill* pill() const { return pill_; }
  orvia::FadeScaleBox* box() const { return box_; }
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void sync();
  state::Container& container_;
  orvia::FadeScaleBox* box_ = nullptr;
  UpdateProgressPill* pill_ = nullptr;
  Subscription listening_;
};

class UpdatePopover : public QWidget {
 public:
  explicit UpdatePopover(state::Container& container, QWidget* parent = nullptr);
  bool confirming() const { return confirming_; }
  QString title() const;
  QString subtitle() const;
  // The buttons' labels, in order.
  QStringList buttons() const;
  // Runs the button with that label; false when there is none.
  bool press(const QString& label);
  QSize sizeHint() const override { return QSize(320, 300); }
  // Where it shows in its parent: its own box, or that box shrunk into its top right corner
  // when the window is too short for it.
  QRectF shownRect() const { return shown_.isNull() ? QRectF(geometry()) : shown_; }
  void setShownRect(const QRectF& shown) { shown_ = shown; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  void closePopover();
  std::optional<orvia::TextStyle> titleStyle() const;
  std::optional<orvia::TextStyle> subtitleStyle() const;
  state::Container& container_;
  bool confirming_ = false;
  QWidget* content_ = nullptr;
  QPointer<QWidget> hero_;         // the download dial, while downloading
  QPointer<orvia::EmojiText> subtitle_;
  QPointer<orvia::EmojiText> title_;
  std::vector<std::pair<QString, std::function<void()>>> actions_;
  Subscription listening_;
  QRectF shown_;
  orvia::WidgetThemeContext theme_;
};

// The popover's two shadows in the scheme's shadow colour (16 % reaching 16 down with a blur of
// 40, 6 % reaching 2 down with a blur of 6).
std::vector<DashboardShadow> updatePopoverShadows(const orvia::ColorScheme& scheme);

// The popover's rectangle in `area` (the route less the safe areas), at most 320 × 300: centred
// without an anchor; on a desktop view 40 from the right and 56 below the anchor, kept 16 above
// the bottom; on a phone-sized view centred, 24 clear of the right edge.
QRectF updatePopoverRect(const QRectF& area, const std::optional<QRectF>& anchor, bool mobile);
// The popover is always laid out this high; in a shorter rectangle it is scaled down (never
// up) to fit, standing in the rectangle's top right corner.
inline constexpr double kUpdatePopoverHeight = 300;
double updatePopoverScale(const QSizeF& room);
QRectF updatePopoverPainted(const QRectF& room, double scale);

// Opens the popover on the root navigator of `anchor` (the application's root navigator
// without one); a second request while one is open does nothing.
void showUpdatePopover(state::Container& container, QWidget* anchor = nullptr);
// The open popover, if any.
UpdatePopover* openUpdatePopover();

// Fills the update action's dialogs: the offer, alerts, messages, the popover, links.
void installUpdateDialogs(state::Container& container);

}  // namespace veldra
