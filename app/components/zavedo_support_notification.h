#pragma once
// The newest reply of the support staff, previewed in a small card just below the support
// button: `ZAvedoSupportNotification` wraps the button and floats the card over the window,
// `SupportPreviewCard` draws it (avatar, sender, the reply's first characters, close button).

#include <QImage>
#include <QMarginsF>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "lifetime/lifetime.h"
#include "orvia_ui/runtime/accessible_node.h"
#include "orvia_ui/theme/theme.h"
#include "panel/zavedo_support_client.h"

namespace orvia {
class AnimationController;
class IconButton;
class PressRegion;
}  // namespace orvia

namespace veldra {

// Where the card goes: its left edge, top edge and width, from the anchor's rectangle in the
// overlay, the overlay's size and the view's safe-area paddings.
struct SupportCardPlace {
  double left = 0;
  double top = 0;
  double width = 0;
  bool operator==(const SupportCardPlace&) const = default;
};
SupportCardPlace placeSupportPreviewCard(QRectF anchor, QSizeF overlay, QMarginsF padding = {});
inline constexpr double kSupportCardMaxWidth = 216;

// The card's two lines.
QString supportPreviewTitle(const ZAvedoSupportPreview& preview);
QString supportPreviewBody(const ZAvedoSupportPreview& preview);

class SupportPreviewCard : public QWidget, public orvia::AccessibleSource {
 public:
  static constexpr int kAvatar = 42;

  SupportPreviewCard(ZAvedoSupportPreview preview, std::function<void()> onOpen, std::function<void()> onDismiss,
                     QWidget* parent = nullptr);
  ~SupportPreviewCard() override;
  void setPreview(ZAvedoSupportPreview preview);
  const ZAvedoSupportPreview& preview() const { return preview_; }
  // The avatar picture once loaded (null while the headset disc shows).
  const QImage& avatar() const { return avatar_; }
  orvia::PressRegion* pressSurface() const { return press_; }
  orvia::IconButton* closeButton() const { return close_; }
  // The entrance fade (0..1).
  void setOpacity(double opacity) {
    opacity_ = opacity;
    update();
  }

  int heightForWidth(int width) const override;
  bool hasHeightForWidth() const override { return true; }
  QSize sizeHint() const override;
  orvia::AccessibleNode accessibleNode() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void loadAvatar();
  QRectF cardRect() const;
  // The title's and the body's styles, laid out at the text scale.
  std::pair<orvia::TextStyle, orvia::TextStyle> textStyles() const;

  ZAvedoSupportPreview preview_;
  std::function<void()> onOpen_;
  std::function<void()> onDismiss_;
  orvia::PressRegion* press_ = nullptr;
  orvia::IconButton* close_ = nullptr;
  QImage avatar_;
  double opacity_ = 1;
  Subscription avatarLoad_;
  orvia::WidgetThemeContext theme_;
};

class ZAvedoSupportNotification : public QWidget {
 public:
  ZAvedoSupportNotification(QWidget* child, std::function<void()> onOpen, std::function<void()> onDismiss,
                            QWidget* parent = nullptr);
  ~ZAvedoSupportNotification() override;
  // A new preview; none hides the card (after the current frame).
  void setPreview(std::optional<ZAvedoSupportPreview> preview);
  const std::optional<ZAvedoSupportPreview>& preview() const { return preview_; }
  QWidget* child() const { return child_; }
  // The floating card while it is shown.
  SupportPreviewCard* card() const { return card_; }
  // The card's box over the window (none while hidden).
  QWidget* overlay() const { return overlay_; }

  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void syncOverlay();
  void showOverlay();
  void hideOverlay();
  void place();

  QPointer<QWidget> child_;
  std::function<void()> onOpen_;
  std::function<void()> onDismiss_;
  std::optional<ZAvedoSupportPreview> preview_;
  QPointer<QWidget> overlay_;
  QPointer<SupportPreviewCard> card_;
  QPointer<QWidget> watchedWindow_;
  std::unique_ptr<orvia::AnimationController> entrance_;
  Subscription entranceListen_;
  bool syncQueued_ = false;
};

}  // namespace veldra
