/*
 * Shows short messages as cards that drop in at the top of a host widget. A message goes from
 * show() into the queue, from there through processQueue into the entries, and publish makes the
 * cards match the entries. Hiding only marks an entry: its card plays the exit and then calls
 * remove, which drops the entry and lets the queue advance. Cards animate their own drop, drag and
 * fade values, while layoutBanners in the host turns these into geometry, so each tick and drag
 * step calls back into it. A drag stops the timers and the queue until it ends.
 */
#include "orvia_ui/overlays/banner.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <algorithm>
#include <cmath>

#include "orvia_ui/surfaces/shadow.h"
#include "orvia_ui/runtime/curves.h"
#include "orvia_ui/runtime/gestures.h"
#include "orvia_ui/runtime/painted_ratio.h"
#include "orvia_ui/runtime/physics.h"
#include "orvia_ui/runtime/typography.h"
#include "orvia_ui/shapes/app_shape.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

QString toString(BannerLevel level) {
  switch (level) {
    case BannerLevel::info: return QStringLiteral("BannerLevel.info");
    case BannerLevel::success: return QStringLiteral("BannerLevel.success");
    case BannerLevel::warning: return QStringLiteral("BannerLevel.warning");
    case BannerLevel::error: return QStringLiteral("BannerLevel.error");
  }
  return {};
}

Duration displayTimeOf(BannerLevel level) {
  switch (level) {
    case BannerLevel::warning: return milliseconds(5000);
    case BannerLevel::error: return milliseconds(6000);
    default: return milliseconds(3000);
  }
}

// Empty for info, where the card falls back to a plain surface colour.
std::optional<Color> bannerFillOf(BannerLevel level, const ColorScheme& scheme) {
  switch (level) {
    case BannerLevel::success: return scheme.successContainer();
    case BannerLevel::warning: return scheme.warningContainer();
    case BannerLevel::error: return scheme.errorContainer;
    default: return std::nullopt;
  }
}

Color bannerContentOf(BannerLevel level, const ColorScheme& scheme) {
  switch (level) {
    case BannerLevel::success: return scheme.onSuccessContainer();
    case BannerLevel::warning: return scheme.onWarningContainer();
    case BannerLevel::error: return scheme.onErrorContainer;
    default: return scheme.onSurface;
  }
}

// A banner's shadow, a sibling just under its card: a widget cannot paint outside itself, and
// the shadow must not take presses next to the card.
class BannerShadow : public QWidget {
 public:
  // Room around the card for the blur: a 300 by 52 card gets a 340 by 92 shadow widget. place()
  // adds it and paintEvent takes it off again.
  static constexpr int kPad = 20;
  explicit BannerShadow(QWidget* parent) : QWidget(parent), theme_(this) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  // `card` in the parent's coordinates; `opacity` the card's fade.
  void place(const QRect& card, double opacity) {
    opacity_ = opacity;
    setGeometry(card.adjusted(-kPad, -kPad, kPad, kPad));
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (opacity_ <= 0) return;
    const ColorScheme scheme = colorSchemeOf(theme_);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(kPad, kPad, -kPad, -kPad);
    const QPainterPath shape = AppShape::all(24).toPath(card);
    // Elevation 3 in the shadow role at alpha 0.6: a soft key shadow below and a faint rim.
    QPainterPath outside;
    // With the odd-even rule the area inside the card counts twice and drops out, so the shadow is
    // painted only around the card and does not show through while the card fades.
    outside.setFillRule(Qt::OddEvenFill);
    outside.addRect(rect());
    outside.addPath(shape);
    p.setClipPath(outside);
    p.setOpacity(opacity_);
    const double dpr = paintedPixelRatio(p);
    paintBlurredShape(p, AppShape::all(24).toPath(card.translated(0, 2)), scheme.shadow.withAlpha(0.6 * 0.3).toQColor(), 8, dpr);
    paintBlurredShape(p, shape, scheme.shadow.withAlpha(0.6 * 0.1).toQColor(), 2, dpr);
  }

 private:
  WidgetThemeContext theme_;
  double opacity_ = 1;
};

QStringList bannerLinesOf(const QString& text, const QFont& font, double cardWidth) {
  // 36 is the 18 pixel text inset on both sides in BannerCard::paintEvent, so a 400 wide card
  // wraps at 364. The two must change together.
  return wrappedTextLines(text, font, cardWidth - 36, kBannerMaxLines);
}

// One banner: drops in on a spring, folds or slides out in 170 ms, and follows a vertical drag.
class BannerCard : public QWidget {
 public:
  static constexpr Duration kExit = milliseconds(170);

  // The shadow is made a child of the same parent, not of the card, and the drop starts right away
  // from 0, which places the card above its final position.
  BannerCard(BannerHost* host, BannerMessage message, QWidget* parent)
      : QWidget(parent), host_(host), message_(std::move(message)), theme_(this),
        ticker_(FrameClock::of(parent), [this](Duration e) { tick(e); }) {
    shadow_ = new BannerShadow(parent);
    shadow_->show();
    drop_ = 0;
    dropSim_ = std::make_unique<SpringSimulation>(SpringDescription{1, 256, 27.2}, 0, 1, 0);
    ticker_.start();
  }
  // The shared parent may have deleted the shadow already; the QPointer is null then and the
  // delete does nothing.
  ~BannerCard() override { delete shadow_.data(); }
  const BannerMessage& message() const { return message_; }
  void setMessage(BannerMessage message) {
    message_ = std::move(message);
    update();
  }
  bool visibleEntry() const { return visible_; }
  double drop() const { return drop_; }
  double drag() const { return drag_; }
  double fade() const { return fade_; }
  // publish calls this for each card on every change, so an unchanged value must not restart the
  // exit.
  void setVisibleEntry(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    if (visible) return;
    // Exit: from where it is to 0 with the ease-in curve; a spring back stops where it is.
    dropSim_.reset();
    dragSim_.reset();
    // A card hidden halfway through its drop leaves from there: from 0.8, an eased progress of 0.5
    // gives 0.4, with no jump to 1 first.
    exitFrom_ = drop_;
    exitFade_ = fade_;
    exiting_ = true;
    ticker_.start();
  }
  // Laid out once per text, font and width: the card paints every frame while it moves.
  const QStringList& linesFor(double width) const {
    const QFont font = style().toFont();
    if (!lines_ || lines_->text != message_.text || lines_->width != width || lines_->font != font) {
      lines_ = LaidLines{message_.text, font, width, bannerLinesOf(message_.text, font, width)};
    }
    return lines_->lines;
  }
  // 24 is the text inset of 12 above and below. With a line height of 20, one line needs 44 and
  // gets the minimum of 52, and two lines get 64.
  double heightFor(double width) const {
    const double lines = std::max<double>(1, static_cast<double>(linesFor(width).size()));
    return std::max(52.0, lines * style().lineHeight() + 24);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ColorScheme scheme = colorSchemeOf(theme_);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(fade_);
    const QRectF r = QRectF(rect()).adjusted(0, 0, 0, 0);
    const QRectF card(r.left(), r.top(), r.width(), cardHeight_);
    const Color fill =
        bannerFillOf(message_.level, scheme).value_or(colorOf(scheme.isDark() ? SurfaceLevel::block : SurfaceLevel::card, scheme));
    p.fillPath(AppShape::all(24).toPath(card), fill.toQColor());
    TextStyle s = style();
    s.color = bannerContentOf(message_.level, scheme).toQColor();
    const QRectF box = card.adjusted(18, 12, -18, -12);
    const QStringList& lines = linesFor(card.width());
    // Centres the block of lines: in a 52 high card the box is 28 high, so one line of 20 starts 4
    // below the box top.
    double y = box.top() + (box.height() - static_cast<double>(lines.size()) * s.lineHeight()) / 2;
    for (const QString& line : lines) {
      drawTextLine(p, QPointF(box.left(), y), line, s);
      y += s.lineHeight();
    }
  }
  void mousePressEvent(QMouseEvent* event) override {
    // A leaving card takes no new press.
    if (!visible_) return event->ignore();
    pressY_ = event->globalPosition().y();
    // The drag continues from the current offset, so a card caught away from its place does not
    // jump to the pointer.
    raw_ = drag_;
    moved_ = false;
    tracker_.reset();
    tracker_.addPosition(milliseconds(qint64(event->timestamp())), event->globalPosition());
    event->accept();
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!pressY_) return;
    tracker_.addPosition(milliseconds(qint64(event->timestamp())), event->globalPosition());
    const double delta = event->globalPosition().y() - *pressY_;
    // Below 4 pixels the press still counts as a tap, and the host's timers keep running.
    if (!moved_ && std::abs(delta) < 4) return;
    if (!moved_) {
      moved_ = true;
      host_->setDragging(message_.id, true);
    }
    const double r = raw_ + delta;
    // Upward follows the finger; downward resists and never passes 40.
    drag_ = r <= 0 ? r : 40 * (1 - 1 / (r * 0.55 / 40 + 1));
    host_->layoutBanners();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (!pressY_) return;
    pressY_.reset();
    if (!moved_) {
      if (message_.onTap && visible_) {
        // Copied first, because dismiss publishes the entries again and that overwrites
        // `message_`. The banner is already leaving when the callback runs, so the callback can
        // show another one.
        auto tap = message_.onTap;
        host_->dismiss(message_.id);
        tap();
      }
      return;
    }
    tracker_.addPosition(milliseconds(qint64(event->timestamp())), event->globalPosition());
    // Down positive, as the drag.
    const double v = clampFlingVelocity(tracker_.velocity()).y();
    const double h = cardHeight_ > 0 ? cardHeight_ : 52;
    // Thrown upward fast enough, or dragged up past half of its way out: gone.
    if (v > -700 && drag_ > -(host_->topMargin() + h) / 2) {
      // Ends the host's pause, which starts the timers of the visible banners again from their
      // full time.
      host_->setDragging(message_.id, false);
      dragSim_ = std::make_unique<SpringSimulation>(SpringDescription{1, 256, 27.2}, drag_, 0, v);
      // A drop still running keeps its own time.
      if (ticker_.isActive()) {
        // Both springs share one ticker, so the drag spring subtracts its start: released at 100
        // ms, it is 50 ms old when the ticker reads 150 ms.
        dragStart_ = elapsed_;
      } else {
        dragStart_ = Duration{0};
        ticker_.start();
      }
    } else {
      host_->dismiss(message_.id);
    }
  }

 private:
  friend class BannerHost;
  TextStyle style() const { return laidOutTextStyle(theme_, themeTextStyle(*Theme::of(theme_), AppTextStyle::subheadline, true)); }
  // Advances either the exit or the drop, and the spring back beside the drop. The ticker stops
  // once none of them needs another frame.
  void tick(Duration elapsed) {
    elapsed_ = elapsed;
    const double t = std::chrono::duration<double>(elapsed).count();
    bool active = false;
    if (exiting_) {
      const double k = std::min(1.0, t / std::chrono::duration<double>(kExit).count());
      const double e = curves::easeIn()(k);
      drop_ = exitFrom_ * (1 - e);
      // In a stack the card fades while it folds; a single banner keeps its opacity and slides
      // out.
      if (host_->stacked_) fade_ = exitFade_ * (1 - e);
      if (k >= 1) {
        exiting_ = false;
        ticker_.stop();
        host_->layoutBanners();
        // remove publishes without this entry, which hides this card and schedules its deletion,
        // so the tick must end here.
        host_->remove(message_.id);
        return;
      }
      active = true;
    } else if (dropSim_) {
      drop_ = dropSim_->x(t);
      if (dropSim_->isDone(t)) {
        // Set to exactly 1, since the spring only comes close to its target.
        drop_ = 1;
        dropSim_.reset();
      } else {
        active = true;
      }
    }
    if (dragSim_) {
      const double d = std::chrono::duration<double>(elapsed - dragStart_).count();
      drag_ = dragSim_->x(d);
      if (dragSim_->isDone(d)) {
        drag_ = 0;
        dragSim_.reset();
      } else {
        active = true;
      }
    }
    if (!active) ticker_.stop();
    // The host lays out all cards, because in a stack the drop of one card moves those below it.
    host_->layoutBanners();
  }

  BannerHost* host_;
  BannerMessage message_;
  struct LaidLines {
    QString text;
    QFont font;
    double width = 0;
    QStringList lines;
  };
  // A cache filled from the const linesFor, hence mutable.
  mutable std::optional<LaidLines> lines_;
  QPointer<BannerShadow> shadow_;
  WidgetThemeContext theme_;
  Ticker ticker_;
  std::unique_ptr<SpringSimulation> dropSim_, dragSim_;
  Duration elapsed_{0}, dragStart_{0};  // the ticker's time, and when the spring back began in it
  double drop_ = 0, drag_ = 0, fade_ = 1, exitFrom_ = 1, exitFade_ = 1;
  // Written by layoutBanners, and read for painting and for the dismiss distance.
  double cardHeight_ = 52;
  bool visible_ = true, exiting_ = false, moved_ = false;
  // Set only between press and release; moves and releases without it are ignored.
  std::optional<double> pressY_;
  double raw_ = 0;
  VelocityTracker tracker_{PointerKind::touch};
};

BannerHost::BannerHost(bool stacked, double topOffset, QWidget* parent)
    : QWidget(parent), stacked_(stacked), topOffset_(topOffset) {}

BannerHost::~BannerHost() {
  // The timer callbacks capture `this`, so the timers go while the other members still exist.
  dismissTimers_.clear();
  settleTimers_.clear();
  queue_.clear();
}

// Starts at `widget` itself and gives null when no host is above it.
BannerHost* BannerHost::maybeOf(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* host = dynamic_cast<const BannerHost*>(w)) return const_cast<BannerHost*>(host);
  }
  return nullptr;
}

void BannerHost::setChild(QWidget* child) {
  child_ = child;
  if (child) {
    child->setParent(this);
    child->setGeometry(rect());
    // Kept at the bottom, so the banners lie over the page.
    child->lower();
    child->show();
  }
}

void BannerHost::setStacked(bool stacked) {
  stacked_ = stacked;
  // Going from one banner to three can make room for waiting messages at once.
  processQueue();
  layoutBanners();
}

void BannerHost::setTopOffset(double offset) {
  topOffset_ = offset;
  layoutBanners();
}

void BannerHost::setTopPadding(double padding) {
  topPadding_ = padding;
  layoutBanners();
}

BannerCard* BannerHost::cardOf(int id) const {
  auto it = cards_.find(id);
  return it == cards_.end() ? nullptr : it->second;
}

QWidget* BannerHost::bannerWidgetOf(int id) const { return cardOf(id); }

void BannerHost::show(const QString& text, BannerLevel level, std::function<void()> onTap) {
  if (text.isEmpty()) return;
  BannerMessage message{nextId_++, text, level, std::move(onTap)};
  if (merge(message)) return;
  queue_.push_back(std::move(message));
  trimBuffer();
  processQueue();
}

// Returns true when the message needs no banner of its own. A repeat of a visible banner takes
// over that entry, with its new callback and restarted timers; a repeat of a waiting message is
// dropped.
bool BannerHost::merge(const BannerMessage& message) {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (!entries_[i].visible || !entries_[i].message.repeats(message)) continue;
    std::vector<BannerEntry> next = entries_;
    BannerMessage kept = message;
    // The old id keeps the card: if entry 4 is repeated by message 7, it is stored as 4 and does
    // not drop in again.
    kept.id = entries_[i].message.id;
    next[i] = BannerEntry{kept, true};
    publish(std::move(next));
    startTimers(kept);
    return true;
  }
  return std::any_of(queue_.begin(), queue_.end(), [&](const BannerMessage& m) { return m.repeats(message); });
}

void BannerHost::trimBuffer() {
  while (static_cast<int>(queue_.size()) > kQueueLimit) {
    // The queue runs from oldest to newest, so this drops the oldest message that is not an error:
    // from error, info, warning the info goes. Only when all are errors does the oldest error go.
    auto it = std::find_if(queue_.begin(), queue_.end(), [](const BannerMessage& m) { return m.level != BannerLevel::error; });
    queue_.erase(it == queue_.end() ? queue_.begin() : it);
  }
}

// Moves waiting messages into view while there is room. It stops silently when it must wait, so
// each change that may make room has to call it again: a settle, a hide, a removal, the end of a
// drag.
void BannerHost::processQueue() {
  const int max = stacked_ ? 3 : 1;
  if (draggingId_) return;
  while (!queue_.empty()) {
    const int shown = static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [](const BannerEntry& e) { return e.visible; }));
    if (shown >= max) {
      const BannerEntry* oldest = nullptr;
      // New entries are put in front, so the search for the oldest visible one runs from the back.
      for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        if (it->visible) {
          oldest = &*it;
          break;
        }
      }
      // A banner gives way early only after its settle time, and one with a tap callback never
      // does; it stays until its own timer or a dismissal.
      if (!oldest || !settled_.count(oldest->message.id) || oldest->message.onTap) return;
      hide(oldest->message.id);
      continue;
    }
    // A single banner waits until the leaving card is removed, while a stack lets the next one in
    // during the fold.
    if (!stacked_ && !entries_.empty()) return;
    // Errors go first, otherwise in order of arrival: info A, error B, error C are shown as B, C,
    // A.
    auto it = std::find_if(queue_.begin(), queue_.end(), [](const BannerMessage& m) { return m.level == BannerLevel::error; });
    if (it == queue_.end()) it = queue_.begin();
    BannerMessage message = *it;
    queue_.erase(it);
    std::vector<BannerEntry> next;
    next.push_back(BannerEntry{message, true});
    next.insert(next.end(), entries_.begin(), entries_.end());
    publish(std::move(next));
    startTimers(message);
  }
}

void BannerHost::cancelTimers(int id) {
  dismissTimers_.erase(id);
  settleTimers_.erase(id);
  settled_.erase(id);
}

// Starts both times from zero, also for a banner that already runs. During a drag it only cancels,
// and resumeTimers starts them afterwards.
void BannerHost::startTimers(const BannerMessage& message) {
  cancelTimers(message.id);
  if (draggingId_) return;
  const int id = message.id;
  FrameClock& clock = FrameClock::of(this);
  settleTimers_[id] = std::make_unique<FrameDelay>(clock, kSettle, [this, id]() {
    settleTimers_.erase(id);
    settled_.insert(id);
    processQueue();
  });
  dismissTimers_[id] = std::make_unique<FrameDelay>(clock, message.duration(), [this, id]() { hide(id); });
}

void BannerHost::resumeTimers() {
  for (const BannerEntry& e : entries_) {
    if (e.visible) startTimers(e.message);
  }
}

// Marks the entry as leaving but keeps it, so the card can play its exit. Calls for an unknown or
// already hidden id do nothing, so a timer and a dismissal may both arrive.
void BannerHost::hide(int id) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [id](const BannerEntry& e) { return e.message.id == id; });
  if (it == entries_.end() || !it->visible) return;
  // The timer that may be calling us is released only after it returns.
  auto dismissTimer = std::move(dismissTimers_[id]);
  auto settleTimer = std::move(settleTimers_[id]);
  cancelTimers(id);
  std::vector<BannerEntry> next = entries_;
  // The index is taken from `it` before publish replaces `entries_` and invalidates the iterator.
  next[static_cast<std::size_t>(it - entries_.begin())].visible = false;
  publish(std::move(next));
  processQueue();
  for (std::unique_ptr<FrameDelay>* timer : {&dismissTimer, &settleTimer}) {
    if (!*timer) continue;
    (*timer)->cancel();
    retiredTimers_.push_back(std::move(*timer));
  }
  // Queued, so the timers are destroyed from the event loop, after the current call has unwound.
  QMetaObject::invokeMethod(this, [this]() { retiredTimers_.clear(); }, Qt::QueuedConnection);
}

// Called by a card at the end of its exit. The entry is gone before the queue is processed, which
// is what a single banner's successor waits for.
void BannerHost::remove(int id) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [id](const BannerEntry& e) { return e.message.id == id; });
  if (it == entries_.end()) return;
  std::vector<BannerEntry> next = entries_;
  next.erase(next.begin() + (it - entries_.begin()));
  publish(std::move(next));
  processQueue();
}

void BannerHost::dismiss(int id) {
  // The drag is lifted first; otherwise the other banners would stay without timers, and the queue
  // would stay blocked when hide processes it. The timers this starts for `id` itself are
  // cancelled again by hide.
  if (draggingId_ == id) {
    draggingId_.reset();
    resumeTimers();
  }
  queue_.erase(std::remove_if(queue_.begin(), queue_.end(), [id](const BannerMessage& m) { return m.id == id; }), queue_.end());
  hide(id);
}

void BannerHost::setDragging(int id, bool dragging) {
  if (dragging) {
    if (draggingId_ == id) return;
    draggingId_ = id;
    // Pauses all banners, not just the dragged one, so the stack does not change under the
    // pointer.
    for (auto& [key, timer] : dismissTimers_) timer->cancel();
    for (auto& [key, timer] : settleTimers_) timer->cancel();
    // After the drag each banner must settle anew before a waiting one can push it out.
    settled_.clear();
  } else if (draggingId_ == id) {
    draggingId_.reset();
    resumeTimers();
    processQueue();
  }
}

// The one place where `entries_` changes. Callers pass a changed copy, so cards and entries cannot
// drift apart.
void BannerHost::publish(std::vector<BannerEntry> entries) {
  entries_ = std::move(entries);
  // Cards follow the entries: new ones drop in, hidden ones leave, gone ones are deleted.
  std::set<int> alive;
  for (const BannerEntry& e : entries_) {
    alive.insert(e.message.id);
    BannerCard* card = cardOf(e.message.id);
    if (!card) {
      card = new BannerCard(this, e.message, this);
      cards_[e.message.id] = card;
      card->QWidget::show();
    }
    card->setMessage(e.message);
    card->setVisibleEntry(e.visible);
    // Raised in entry order, so a later, lower card lies over the one above it.
    card->raise();
  }
  for (auto it = cards_.begin(); it != cards_.end();) {
    if (!alive.count(it->first)) {
      it->second->hide();
      // Deferred, because the call may come from this card's own tick.
      it->second->deleteLater();
      it = cards_.erase(it);
    } else {
      ++it;
    }
  }
  layoutBanners();
}

void BannerHost::resizeEvent(QResizeEvent*) {
  if (child_) child_->setGeometry(rect());
  layoutBanners();
}

// Walks the entries from the top down, with `y` as the next free place. It reads the cards'
// animated values and writes only their height and geometry, so it can run at any time.
void BannerHost::layoutBanners() {
  const double w = bannerWidth();
  const double left = (width() - w) / 2;
  double y = topMargin();
  for (const BannerEntry& e : entries_) {
    BannerCard* card = cardOf(e.message.id);
    if (!card) continue;
    const double h = card->heightFor(w);
    card->cardHeight_ = h;
    const double drop = card->drop_;
    if (stacked_) {
      // The space a card takes grows with its drop, including a gap of 8. With a height of 52, `y`
      // 20 and a drop of 0.5 it takes 30: the next card starts at 50, and this one sits at -10
      // while entering or at 20 while leaving.
      const double shown = (h + 8) * std::max(drop, 0.0);
      // Dropping in it is aligned at its bottom; folding out at its top.
      const double top = e.visible ? y + shown - (h + 8) : y;
      // Not clipped: a dropping banner comes down from above its place, a leaving one folds
      // up under the banner below it (painted later, so on top).
      card->setGeometry(QRectF(left, top + card->drag_, w, h).toRect());
      card->clearMask();
      y += shown;
    } else {
      // Goes from fully above the host at drop 0 to `y` at drop 1: with a height of 52 and `y` 20,
      // half a drop gives 10 - 26 = -16.
      const double top = y * drop + card->drag_ - (1 - drop) * h;
      card->setGeometry(QRectF(left, top, w, h).toRect());
      card->clearMask();
    }
    if (card->shadow_) {
      card->shadow_->place(card->geometry(), card->fade_);
      // Shadow first, then its card, so each shadow lies directly under its own card and above the
      // earlier ones.
      card->shadow_->raise();
    }
    card->raise();
    card->update();
  }
}

}  // namespace orvia
