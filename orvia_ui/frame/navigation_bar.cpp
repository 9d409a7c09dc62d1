/*
 * Draws a row of equal destinations and reports presses, leaving the selection to the caller.
 * Item, content and pill controller of a destination share one index across three parallel lists,
 * which `setDestinations` rebuilds together, reusing what it finds by key. `setSelectedIndex`
 * starts the pill controllers; their ticks repaint the item, and the content in it reads the
 * destination, selection and pill value from the bar while painting. The bar itself paints only
 * its background.
 */
#include "orvia_ui/frame/navigation_bar.h"

#include <QPainter>
#include <algorithm>

#include "orvia_ui/focus/focus_coordinator.h"
#include "orvia_ui/icons/glyph_painter.h"
#include "orvia_ui/press/press_surface.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/runtime/curves.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

namespace {
const Curve& pillCurve() {
  static const Curve curve = Curve::cubic(0.2, 0.0, 0.0, 1.0);
  return curve;
}
// The bar stands on card in light schemes and block in dark ones; the pill one level up.
SurfaceLevel barLevelOf(const ColorScheme& scheme) {
  return scheme.brightness == Brightness::dark ? SurfaceLevel::block : SurfaceLevel::card;
}
}  // namespace

// One destination's content: the pill behind the glyph, the glyph and the label.
class NavigationBar::Content : public QWidget {
 public:
  Content(NavigationBar* bar, int index) : QWidget(nullptr), bar_(bar), index_(index) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void setIndex(int index) {
    index_ = index;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme& scheme = Theme::of(WidgetThemeContext(this))->colorScheme();
    const auto& destination = bar_->destinations_[static_cast<std::size_t>(index_)];
    const bool selected = index_ == bar_->selected_;
    QFont font = this->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    font.setWeight(QFont::DemiBold);
    const QFontMetricsF metrics(font);
    const QRectF r(0, 0, width(), kBarHeight);
    const double labelHeight = metrics.height();
    // Centres pill, gap and label as one block: with a label 16 high, (80 - 32 - 4 - 16) / 2 puts
    // the pill at 14 and the label at 50.
    const double top = r.top() + (r.height() - 32 - 4 - labelHeight) / 2;
    const QRectF area(r.center().x() - 32, top, 64, 32);
    const double v = std::clamp(bar_->pills_[static_cast<std::size_t>(index_)]->value(), 0.0, 1.0);
    if (v > 0) {
      // Width and opacity follow the value together: at 0.5 the pill is 32 wide, half as opaque
      // and still centred on the glyph.
      const QRectF pill(area.center().x() - 32 * v, area.top(), 64 * v, 32);
      QColor c = colorOf(raisedSurfaceLevel(barLevelOf(scheme)), scheme).toQColor();
      c.setAlphaF(static_cast<float>(c.alphaF() * v));
      p.setPen(Qt::NoPen);
      p.setBrush(c);
      p.drawRoundedRect(pill, 16, 16);
    }
    if (destination.glyph) {
      const QColor color = (selected ? scheme.primary : scheme.onSurfaceVariant).toQColor();
      p.save();
      p.translate(area.center().x() - 12, area.center().y() - 12);
      paintGlyph(p, QSizeF(24, 24), *destination.glyph, selected ? 1.0 : 0.0, color);
      p.restore();
    }
    p.setFont(font);
    p.setPen((selected ? scheme.onSurface : scheme.onSurfaceVariant).toQColor());
    // Leaves at least 4 px free at each side of a long label.
    const QString label = metrics.elidedText(destination.label, Qt::ElideRight, r.width() - 8);
    p.drawText(QRectF(r.left(), area.bottom() + 4, r.width(), labelHeight), Qt::AlignHCenter | Qt::AlignTop, label);
  }

 private:
  NavigationBar* bar_;
  int index_;
};

NavigationBar::NavigationBar(std::vector<NavigationDestination> destinations, int selectedIndex, QWidget* parent)
    : QWidget(parent), selected_(selectedIndex) {
  // `selected_` is already set here, and new pills start from it.
  setDestinations(std::move(destinations));
}

QWidget* NavigationBar::makeItem(int index, Content*& made) {
  PressSurfaceConfig config;
  config.color = Color::fromArgb(0x00000000);
  config.shape = AppShape::all(0);
  config.look = PressLook::none;
  config.childFills = true;  // the content paints across the whole destination
  made = new Content(this, index);
  auto* item = new PressSurface(config, made, this);
  // An item reports the place it has now, whatever it had when it was made.
  config.onPressed = [this, item]() {
    const auto at = std::find(items_.begin(), items_.end(), item);
    if (at != items_.end() && onSelected_) onSelected_(static_cast<int>(at - items_.begin()));
  };
  // The callback needs the finished item's pointer, so the config is applied a second time with
  // it.
  item->setConfig(config);
  item->show();
  return item;
}

void NavigationBar::setDestinations(std::vector<NavigationDestination> destinations) {
  destinations_ = std::move(destinations);
  FrameClock& clock = FrameClock::of(parentWidget() ? parentWidget() : this);
  std::vector<QWidget*> old = items_;
  std::vector<std::unique_ptr<AnimationController>> oldPills = std::move(pills_);
  std::vector<Content*> oldContents = std::move(contents_);
  std::vector<QWidget*> kept;
  std::vector<Content*> contents;
  std::vector<std::unique_ptr<AnimationController>> pills;
  for (std::size_t i = 0; i < destinations_.size(); ++i) {
    const QString key = destinations_[i].key();
    // A taken item is nulled in `old`, so a second destination with the same key gets the next
    // match or a new item, and whatever is left non-null afterwards is removed.
    const auto it = std::find_if(old.begin(), old.end(), [&key](QWidget* w) { return w && focusIdOf(w) == key; });
    QWidget* item = nullptr;
    Content* content = nullptr;
    if (it != old.end()) {
      item = *it;
      const auto at = std::size_t(it - old.begin());
      // The controller moves with its item, so a reused pill keeps the value it had.
      pills.push_back(std::move(oldPills[at]));
      content = oldContents[at];
      *it = nullptr;
      content->setIndex(int(i));
    } else {
      AnimationController::Options options;
      options.duration = kPillDuration;
      options.value = static_cast<int>(i) == selected_ ? 1.0 : 0.0;  // a new item shows its pill at once
      pills.push_back(std::make_unique<AnimationController>(clock, options));
      item = makeItem(int(i), content);
      setFocusId(item, key);
    }
    item->setAccessibleName(destinations_[i].label);
    kept.push_back(item);
    contents.push_back(content);
  }
  for (QWidget* gone : old) {
    if (!gone) continue;
    gone->hide();
    // Deletion waits for the event loop, so this call may come from a press of that very item.
    gone->deleteLater();
  }
  items_ = std::move(kept);
  contents_ = std::move(contents);
  pills_ = std::move(pills);
  // The listeners hold bare item pointers and `oldPills` still owns the dropped controllers, so
  // listening ends before either is gone.
  subscriptions_.end();
  for (std::size_t i = 0; i < items_.size(); ++i) {
    QWidget* item = items_[i];
    subscriptions_.add(pills_[i]->listen([item]() { item->update(); }));
  }
  placeItems();
  update();
}

NavigationBar::~NavigationBar() { subscriptions_.end(); }

// An index outside the list selects nothing: with -1 every pill runs to 0.
void NavigationBar::setSelectedIndex(int index) {
  if (index == selected_) return;
  selected_ = index;
  for (std::size_t i = 0; i < pills_.size(); ++i) {
    pills_[i]->animateTo(static_cast<int>(i) == selected_ ? 1.0 : 0.0, kPillDuration, pillCurve());
    // The cast holds because `makeItem` makes every entry a `PressSurface`.
    auto* item = static_cast<PressSurface*>(items_[i]);
    PressSurfaceConfig config = item->config();
    config.selected = static_cast<int>(i) == selected_;
    item->setConfig(config);
  }
  for (QWidget* item : items_) item->update();
  update();
}

// Changes only the size hint; the destinations stay in the top 80 px and the background fills the
// rest. Padding 34 asks for a height of 114.
void NavigationBar::setBottomPadding(int padding) {
  bottomPadding_ = padding;
  updateGeometry();
}

// An index outside the list throws `std::out_of_range`.
double NavigationBar::pillValue(int index) const { return pills_.at(static_cast<std::size_t>(index))->value(); }

// At width 360 three destinations are 120 wide, the second from 120 to 240. Without destinations
// the whole width is used, which avoids a division by zero.
QRectF NavigationBar::destinationRect(int index) const {
  const double w = destinations_.empty() ? width() : static_cast<double>(width()) / destinations_.size();
  return QRectF(index * w, 0, w, kBarHeight);
}

QWidget* NavigationBar::destinationWidget(int index) const { return items_.at(static_cast<std::size_t>(index)); }

void NavigationBar::resizeEvent(QResizeEvent*) { placeItems(); }

void NavigationBar::placeItems() {
  for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
    // Rounds outward, so fractional widths leave no gap: at 400 px with three items, the first
    // ends at 134 and the second starts at 133.
    items_[static_cast<std::size_t>(i)]->setGeometry(destinationRect(i).toAlignedRect());
  }
}

void NavigationBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const ColorScheme& scheme = Theme::of(WidgetThemeContext(this))->colorScheme();
  p.fillRect(rect(), colorOf(barLevelOf(scheme), scheme).toQColor());
}

}  // namespace orvia
