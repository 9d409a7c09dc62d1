/*
 * Shows a support message as a card floating below a child widget, over the rest of the window.
 * The notification widget wraps the child, and setPreview() decides whether a card should exist;
 * creating or removing it is put off to a queued call, while a new text for an existing card goes
 * straight in. The card is a child of the window, not of the notification, so its position,
 * visibility and end are managed here by hand. place() is the single point that sets geometry and
 * opacity, and the entrance animation, resizes and watched events all lead to it. The card paints
 * itself, with room for a shadow inside its own bounds.
 */
#include "components/zavedo_support_notification.h"

#include <QAccessible>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "components/app_glyphs.h"
#include "components/icon_cache.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/icons/glyph_painter.h"
#include "orvia_ui/press/press_region.h"
#include "orvia_ui/shapes/app_shape.h"
#include "orvia_ui/runtime/animation_controller.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/curves.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "panel/zavedo_support_inbox.h"

namespace veldra {

namespace {

constexpr double kRadius = 20;
constexpr double kPadX = 16;
constexpr double kPadY = 12;
constexpr double kGap = 12;
constexpr double kCloseExtent = 44;
// Room around the card for its shadow (offset 6, blur 20).
constexpr int kShadowSide = 14;
constexpr int kShadowTop = 8;
constexpr int kShadowBottom = 20;
constexpr double kSlide = 6;

}  // namespace

// Lines the card's right edge up with the anchor's and keeps it within the margins. In an overlay
// 300 wide without padding, 300 - 24 leaves 276, if kSupportCardMaxWidth allows that much. An
// anchor ending at 290 would put the left at 14, which is clamped to 12. An anchor bottom of 48
// gives a top of 56.
SupportCardPlace placeSupportPreviewCard(QRectF anchor, QSizeF overlay, QMarginsF padding) {
  const double leftMargin = padding.left() + 12;
  const double rightMargin = padding.right() + 12;
  const double width = std::clamp(overlay.width() - leftMargin - rightMargin, 0.0, kSupportCardMaxWidth);
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires. In an overlay 20 wide the width is 0 and the upper bound would otherwise be 8
  // against a lower one of 12.
  const double left = std::clamp(anchor.right() - width, leftMargin, std::max(leftMargin, overlay.width() - rightMargin - width));
  const double top = std::max(padding.top() + 8, anchor.bottom() + 8);
  return {left, top, width};
}

QString supportPreviewTitle(const ZAvedoSupportPreview& preview) {
  return preview.name.isEmpty() ? AppLocalizations().zavedoOnlineSupport() : preview.name;
}

QString supportPreviewBody(const ZAvedoSupportPreview& preview) {
  // An attachment takes precedence over any text. The word is limited to five graphemes, so
  // "Attachments" would read "Attac...".
  if (preview.attachment) {
    const QString word = AppLocalizations().mitmAttachments();
    if (support_text::graphemeCount(word) <= 5) return word;
    return support_text::graphemes(word, 5) + QStringLiteral("...");
  }
  // The text has been shortened before it gets here; the dots only mark that.
  return preview.truncated ? preview.text + QStringLiteral("...") : preview.text;
}

// ---------------------------------------------------------------------------------------

SupportPreviewCard::SupportPreviewCard(ZAvedoSupportPreview preview, std::function<void()> onOpen,
                                       std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent),
      preview_(std::move(preview)),
      onOpen_(std::move(onOpen)),
      onDismiss_(std::move(onDismiss)),
      theme_(this, [this] {
        // The texts laid out at a new scale: the card may need another height.
        updateGeometry();
        update();
      }) {
  // The widget is larger than the visible card, and the window has to show through the shadow
  // margin around it.
  setAttribute(Qt::WA_TranslucentBackground);
  press_ = new orvia::PressRegion(
      orvia::PressRegionConfig{.onPressed = [this] {
                                 if (onOpen_) onOpen_();
                               },
                               .shape = orvia::AppShape::all(kRadius)},
      nullptr, this);
  close_ = new orvia::IconButton(orvia::IconButtonConfig{.onPressed =
                                                             [this] {
                                                               if (onDismiss_) onDismiss_();
                                                             },
                                                         .icon = AppGlyphs::close(),
                                                         .tooltip = AppLocalizations().close(),
                                                         .iconSize = 16},
                                 this);
  loadAvatar();
}

SupportPreviewCard::~SupportPreviewCard() = default;

void SupportPreviewCard::setPreview(ZAvedoSupportPreview preview) {
  // Compared before preview_ is overwritten. An unchanged avatar keeps its decoded picture, so a
  // new message from the same sender does not flash back to the headset disc.
  const bool sameAvatar = preview.avatar == preview_.avatar;
  preview_ = std::move(preview);
  if (!sameAvatar) loadAvatar();
  update();
  // Sent after the assignment, because accessibleNode() builds name and description from preview_.
  QAccessibleEvent changed(this, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&changed);
}

void SupportPreviewCard::loadAvatar() {
  avatarLoad_ = {};
  // Cleared before anything is requested, so a new preview does not show the former picture while
  // its own loads.
  avatar_ = QImage();
  // Other kinds of icon string, plain http and data URLs included, stay with the headset disc.
  if (!preview_.avatar || iconSourceKindOf(*preview_.avatar) != IconSourceKind::https) return;
  // The extent is fixed when the load starts and captured by the callback below.
  const int extent = static_cast<int>(std::ceil(devicePixelRatioF() * kAvatar));
  const QString address = *preview_.avatar;
  avatarLoad_ = iconCache().loadRemoteIcon(
      address,
      [this, address, extent](const QByteArray& bytes) {
        QImage image = iconCache().imageFor(address, bytes, isSvgIcon(address), extent);
        // Bytes that do not decode leave avatar_ as it was.
        if (image.isNull()) return;
        avatar_ = std::move(image);
        update();
      },
      [] {});
}

// A widget of 400 by 100 holds a card of 372 by 72 at (14, 8). place() adds the same margins when
// it sizes the widget, so both must use the same constants.
QRectF SupportPreviewCard::cardRect() const {
  return QRectF(rect()).adjusted(kShadowSide, kShadowTop, -kShadowSide, -kShadowBottom);
}

std::pair<orvia::TextStyle, orvia::TextStyle> SupportPreviewCard::textStyles() const {
  const orvia::ThemeDataPtr theme = orvia::Theme::of(theme_);
  if (!theme) return {};
  return {orvia::laidOutTextStyle(theme_, orvia::themeTextStyle(*theme, orvia::AppTextStyle::subheadline)),
          orvia::laidOutTextStyle(theme_, orvia::themeTextStyle(*theme, orvia::AppTextStyle::body))};
}

// The width is ignored because title and body are one elided line each. Content 40 high gives 12 *
// 2 + 40 = 64 for the card and 92 with the shadow room of 8 and 20.
int SupportPreviewCard::heightForWidth(int) const {
  // The avatar's height, or the two lines' where they stand taller (a large text scale).
  const auto [title, body] = textStyles();
  const double content = std::max<double>(kAvatar, title.lineHeight() + 2 + body.lineHeight());
  return static_cast<int>(std::ceil(kPadY * 2 + content)) + kShadowTop + kShadowBottom;
}

QSize SupportPreviewCard::sizeHint() const {
  return QSize(static_cast<int>(kSupportCardMaxWidth) + 2 * kShadowSide, heightForWidth(0));
}

orvia::AccessibleNode SupportPreviewCard::accessibleNode() const {
  // A live region: announced when shown or changed.
  return {.role = QAccessible::Notification, .name = supportPreviewTitle(preview_),
          .description = supportPreviewBody(preview_), .focusable = false};
}

void SupportPreviewCard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const QRectF card = cardRect();
  press_->setGeometry(card.toRect());
  // For a card whose right edge is at 386, the button spans 340 to 384.
  close_->setGeometry(QRectF(card.right() - 2 - kCloseExtent, card.top(), kCloseExtent, kCloseExtent).toRect());
  // The press region covers the whole card, so the button must lie above it or a click on it would
  // open the chat instead of closing the card.
  close_->raise();
}

void SupportPreviewCard::paintEvent(QPaintEvent*) {
  const orvia::ThemeDataPtr theme = orvia::Theme::of(theme_);
  const orvia::ColorScheme& scheme = theme->colorScheme();
  const orvia::SurfaceLevel level = scheme.isDark() ? orvia::SurfaceLevel::block : orvia::SurfaceLevel::card;
  const QRectF card = cardRect();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Set on the painter, so shadow, surface, avatar and text below all follow the entrance fade.
  p.setOpacity(opacity_);
  // A soft shadow: layered rings fading out around the card moved down by 6.
  p.setPen(Qt::NoPen);
  for (int i = 10; i >= 1; --i) {
    const double spread = i * 1.0;
    // The weights 1 to 10 add up to 55. In integer arithmetic the alpha runs from 0 for the
    // outermost ring to 6 for the innermost, and the rings overlap, so the shadow darkens towards
    // the card.
    p.setBrush(QColor(0, 0, 0, 0x24 * (11 - i) / 55));
    p.drawRoundedRect(card.translated(0, 6).adjusted(-spread, -spread, spread, spread), kRadius + spread, kRadius + spread);
  }
  p.setBrush(orvia::colorOf(level, scheme).toQColor());
  p.drawRoundedRect(card, kRadius, kRadius);

  // Avatar: the picture in a circle, else the headset disc.
  const QRectF avatar(card.left() + kPadX, card.center().y() - kAvatar / 2.0, kAvatar, kAvatar);
  QPainterPath circle;
  circle.addEllipse(avatar);
  if (!avatar_.isNull()) {
    p.save();
    p.setClipPath(circle);
    // Expanding fills the circle without distortion: an 80 by 40 picture over a 40 by 40 avatar
    // stays 80 by 40, is centred, and loses 20 on each side to the clip.
    const QSizeF image = QSizeF(avatar_.size()).scaled(avatar.size(), Qt::KeepAspectRatioByExpanding);
    p.drawImage(QRectF(avatar.center() - QPointF(image.width() / 2, image.height() / 2), image), avatar_);
    p.restore();
  } else {
    p.setBrush(orvia::colorOf(orvia::raisedSurfaceLevel(level), scheme).toQColor());
    p.drawPath(circle);
    p.save();
    p.translate(avatar.center() - QPointF(12, 12));
    orvia::paintGlyph(p, QSizeF(24, 24), *AppGlyphs::headset(), 0, scheme.onSurfaceVariant.toQColor());
    p.restore();
  }

  // Title above body, 2 apart, beside the avatar; 30 kept free for the close button.
  const auto [titleStyle, bodyStyle] = textStyles();
  const double textLeft = avatar.right() + kGap;
  const double textWidth = std::max(0.0, card.right() - kPadX - textLeft);
  const double titleLine = titleStyle.lineHeight();
  const double bodyLine = bodyStyle.lineHeight();
  // Centres both lines as one block on the avatar. Lines of 18 and 22 with the gap of 2 make 42,
  // so the title starts 21 above the centre.
  const double textTop = avatar.center().y() - (titleLine + 2 + bodyLine) / 2;
  const QFont titleFont = titleStyle.toFont();
  const QFont bodyFont = bodyStyle.toFont();
  p.setFont(titleFont);
  p.setPen(scheme.onSurfaceVariant.toQColor());
  // The button begins 2 + 44 = 46 left of the card's right edge and the text area ends 16 left of
  // it, so they share 30.
  const double titleWidth = std::max(0.0, textWidth - 30);
  p.drawText(QRectF(textLeft, textTop, titleWidth, titleLine), Qt::AlignLeft | Qt::AlignVCenter,
             QFontMetricsF(titleFont).elidedText(supportPreviewTitle(preview_), Qt::ElideRight, titleWidth));
  p.setFont(bodyFont);
  p.setPen(scheme.onSurface.toQColor());
  p.drawText(QRectF(textLeft, textTop + titleLine + 2, textWidth, bodyLine), Qt::AlignLeft | Qt::AlignVCenter,
             QFontMetricsF(bodyFont).elidedText(supportPreviewBody(preview_), Qt::ElideRight, textWidth));
}

// ---------------------------------------------------------------------------------------

ZAvedoSupportNotification::ZAvedoSupportNotification(QWidget* child, std::function<void()> onOpen,
                                                     std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent), child_(child), onOpen_(std::move(onOpen)), onDismiss_(std::move(onDismiss)) {
  if (child) {
    child->setParent(this);
    // Lets eventFilter() see the child's moves and resizes, which shift the card's anchor.
    child->installEventFilter(this);
  }
}

ZAvedoSupportNotification::~ZAvedoSupportNotification() {
  // The listener calls place() on this object, so it goes first. The card belongs to the window
  // and would outlive this widget if it were not deleted here.
  entranceListen_ = {};
  if (overlay_) delete overlay_.data();
}

QSize ZAvedoSupportNotification::sizeHint() const { return child_ ? child_->sizeHint() : QSize(); }

void ZAvedoSupportNotification::setPreview(std::optional<ZAvedoSupportPreview> preview) {
  // Taken before the move below replaces preview_.
  const bool presenceChanged = preview.has_value() != preview_.has_value();
  preview_ = std::move(preview);
  if (card_ && preview_) card_->setPreview(*preview_);
  // A sync that is already queued reads preview_ when it runs, so one is enough: a preview set and
  // cleared again before then ends with no card.
  if (!presenceChanged || syncQueued_) return;
  // Shown or hidden after the current frame.
  syncQueued_ = true;
  QPointer<ZAvedoSupportNotification> self = this;
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    self->syncQueued_ = false;
    self->syncOverlay();
  });
}

void ZAvedoSupportNotification::syncOverlay() {
  // A preview that arrives while this widget is hidden shows nothing yet; showEvent() queues
  // another sync for it.
  if (preview_ && isVisible()) {
    showOverlay();
  } else {
    hideOverlay();
  }
}

void ZAvedoSupportNotification::showOverlay() {
  // An existing card makes a repeated call do nothing.
  if (card_ || !preview_ || !window()) return;
  QWidget* host = window();
  // Parented to the window so that the card can reach beyond this widget's bounds and lie over its
  // siblings.
  auto* card = new SupportPreviewCard(*preview_, onOpen_, onDismiss_, host);
  overlay_ = card;
  card_ = card;
  if (watchedWindow_ != host) {
    // If this widget has moved to another window since the last card, the filter has to leave the
    // old window. It otherwise stays installed between cards, where place() returns early.
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
    watchedWindow_ = host;
    host->installEventFilter(this);
  }
  place();
  card->show();
  card->raise();
  // Fades in while sliding down from 6 above its place.
  entrance_ = std::make_unique<orvia::AnimationController>(orvia::FrameClock::of(this),
                                                           orvia::AnimationSwitch::apply(orvia::milliseconds(180)));
  entranceListen_ = entrance_->listen([this] { place(); });
  // With animations disabled the card goes straight to its final place and opacity.
  if (orvia::AnimationSwitch::animationsDisabled()) {
    entrance_->setValue(1);
  } else {
    entrance_->animateTo(1, std::nullopt, orvia::curves::easeOut());
  }
  // Applies the controller's current value before returning to the event loop; the first call
  // above could have laid the card out at rest and fully opaque.
  place();
}

void ZAvedoSupportNotification::hideOverlay() {
  // Unsubscribed before the controller is destroyed, so no further tick reaches place().
  entranceListen_ = {};
  entrance_.reset();
  // Deferred because hiding can begin in a handler of the card's own button that is still on the
  // stack. The pointers are cleared right away, so showOverlay() can build a new card before the
  // old one is gone.
  if (overlay_) overlay_->deleteLater();
  overlay_.clear();
  card_.clear();
}

void ZAvedoSupportNotification::place() {
  if (!card_ || !child_) return;
  QWidget* host = card_->parentWidget();
  // mapTo() needs the host to be an ancestor of the child, which the window is.
  const QRectF anchor(child_->mapTo(host, QPoint(0, 0)), QSizeF(child_->size()));
  const SupportCardPlace at = placeSupportPreviewCard(anchor, QSizeF(host->size()));
  // Without a controller the card counts as fully arrived.
  const double t = entrance_ ? entrance_->value() : 1.0;
  const int height = card_->heightForWidth(0);
  // Moves from the card's place to the larger widget around it. A card due at left 100 and top 56
  // puts the widget at x = 86; y goes from 42 at t = 0 through 45 at t = 0.5 to 48 at t = 1.
  card_->setGeometry(QRectF(at.left - kShadowSide, at.top - kShadowTop - kSlide * (1 - t), at.width + 2 * kShadowSide, height).toRect());
  card_->setOpacity(t);
  // A window too narrow for any card hides it without deleting it, and a later resize brings it
  // back.
  card_->setVisible(at.width > 0);
}

void ZAvedoSupportNotification::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (child_) child_->setGeometry(rect());
  place();
}

bool ZAvedoSupportNotification::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == child_ || watched == watchedWindow_) &&
      (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
    // Only observes: the event still goes on to its target.
    place();
  }
  return QWidget::eventFilter(watched, event);
}

void ZAvedoSupportNotification::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Brings back the card for a preview that was kept while this widget was hidden.
  if (preview_ && !syncQueued_) {
    syncQueued_ = true;
    QPointer<ZAvedoSupportNotification> self = this;
    QTimer::singleShot(0, this, [self] {
      if (!self) return;
      self->syncQueued_ = false;
      self->syncOverlay();
    });
  }
}

void ZAvedoSupportNotification::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // The card is the window's child and would stay on screen when only this widget is hidden.
  // preview_ is left alone so that showing again can restore it.
  hideOverlay();
}

}  // namespace veldra
