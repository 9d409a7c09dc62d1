#pragma once
// Banners: short notices that drop in at the top of the window, stay for a time set by their
// level, may carry a tap action and can be swiped away. One `BannerHost` sits around the whole
// interface and owns the queue, the timers and the layout: up to three stacked banners on the
// desktop layout, one at a time sliding from the top edge on the mobile one.
#include <QString>
#include <QStringList>
#include <QWidget>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "orvia_ui/press/frame_delay.h"
#include "orvia_ui/theme/color_scheme.h"

namespace orvia {

enum class BannerLevel { info, success, warning, error };
QString toString(BannerLevel level);  // "BannerLevel.info", ...
Duration displayTimeOf(BannerLevel level);
std::optional<Color> bannerFillOf(BannerLevel level, const ColorScheme& scheme);  // none: the surface
Color bannerContentOf(BannerLevel level, const ColorScheme& scheme);

inline constexpr int kBannerMaxLines = 3;
// The lines a banner card `cardWidth` wide shows of `text` in `font` (inside its padding).
QStringList bannerLinesOf(const QString& text, const QFont& font, double cardWidth);

struct BannerMessage {
  int id = 0;
  QString text;
  BannerLevel level = BannerLevel::info;
  std::function<void()> onTap;
  Duration duration() const { return onTap ? std::max(displayTimeOf(level), milliseconds(6000)) : displayTimeOf(level); }
  bool repeats(const BannerMessage& other) const { return text == other.text && level == other.level; }
};

struct BannerEntry {
  BannerMessage message;
  bool visible = true;
};

class BannerCard;

class BannerHost : public QWidget {
 public:
  static constexpr int kQueueLimit = 8;
  static constexpr Duration kSettle = milliseconds(3150);

  BannerHost(bool stacked, double topOffset, QWidget* parent = nullptr);
  ~BannerHost() override;
  // The host above `widget`, or null.
  static BannerHost* maybeOf(const QWidget* widget);

  void setChild(QWidget* child);
  QWidget* child() const { return child_; }
  void setStacked(bool stacked);
  void setTopOffset(double offset);
  // The system's top padding (safe area) above the banners.
  void setTopPadding(double padding);

  using QWidget::show;
  void show(const QString& text, BannerLevel level = BannerLevel::info, std::function<void()> onTap = {});

  const std::vector<BannerEntry>& entries() const { return entries_; }
  const std::deque<BannerMessage>& queue() const { return queue_; }
  bool isSettled(int id) const { return settled_.count(id) > 0; }
  double topMargin() const { return std::max(topPadding_ + topOffset_, 8.0); }
  double bannerWidth() const { return std::clamp(width() - 16.0, 0.0, 556.0); }
  BannerCard* cardOf(int id) const;
  QWidget* bannerWidgetOf(int id) const;

  // Banner callbacks (tap, swipe, hold).
  void dismiss(int id);
  void setDragging(int id, bool dragging);
  void remove(int id);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool merge(const BannerMessage& message);
  void trimBuffer();
  void processQueue();
  void startTimers(const BannerMessage& message);
  void cancelTimers(int id);
  void resumeTimers();
  void hide(int id);
  void publish(std::vector<BannerEntry> entries);
  void layoutBanners();

  bool stacked_;
  double topOffset_;
  double topPadding_ = 0;
  QWidget* child_ = nullptr;
  std::vector<BannerEntry> entries_;  // newest first
  std::deque<BannerMessage> queue_;   // oldest first
  std::map<int, std::unique_ptr<FrameDelay>> dismissTimers_;
  std::map<int, std::unique_ptr<FrameDelay>> settleTimers_;
  // Timers of hidden banners, kept until the event loop comes round (one of them may be the
  // caller); the host's end takes them too.
  std::vector<std::unique_ptr<FrameDelay>> retiredTimers_;
  std::set<int> settled_;
  int nextId_ = 0;
  std::optional<int> draggingId_;
  std::map<int, BannerCard*> cards_;
  friend class BannerCard;
};

}  // namespace orvia
