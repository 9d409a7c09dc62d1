#include "orvia_ui/frame/navigation_bar.h"

#include <QPainter>
#include <algorithm>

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
    const double top = r.top() + (r.height() - 32 - 4 - labelHeight) / 2;
    const QRectF area(r.center().x() - 32, top, 64, 32);
    const double v = std::clamp(bar_->pills_[static_cast<std::size_t>(index_)]->value(), 0.0, 1.0);
    if (v > 0) {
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
    const QString label = metrics.elidedText(destination.label, Qt::ElideRight, r.width() - 8);
    p.drawText(QRectF(r.left(), area.bottom() + 4, r.width(), labelHeight), Qt::AlignHCenter | Qt::AlignTop, label);
  }

 private:
  NavigationBar* bar_;
  int index_;
};

NavigationBar::NavigationBar(std::vector<NavigationDestination> destinations, int selectedIndex, QWidget* parent)
    : QWidget(parent), destinations_(std::move(destinations)), selected_(selectedIndex) {
  FrameClock& clock = FrameClock::of(parent ? parent : this);
  for (std::size_t i = 0; i < destinations_.size(); ++i) {
    AnimationController::Options options;
    options.duration = kPillDuration;
    options.value = static_cast<int>(i) == selected_ ? 1.0 : 0.0;  // the first build shows the pill at once
    pills_.push_back(std::make_unique<AnimationController>(clock, options));
    PressSurfaceConfig config;
    config.color = Color::fromArgb(0x00000000);
    config.shape = AppShape::all(0);
    config.look = PressLook::none;
    config.childFills = true;  // the content paints across the whole destination
    const int index = static_cast<int>(i);
    config.onPressed = [this, index]() {
      if (onSelected_) onSelected_(index);
    };
    auto* item = new PressSurface(config, new Content(this, index), this);
    item->setAccessibleName(destinations_[i].label);
    items_.push_back(item);
    subscriptions_.add(pills_.back()->listen([item]() { item->update(); }));
  }
  placeItems();
}

NavigationBar::~NavigationBar() { subscriptions_.clear(); }

void NavigationBar::setSelectedIndex(int index) {
  if (index == selected_) return;
  selected_ = index;
  for (std::size_t i = 0; i < pills_.size(); ++i) {
    pills_[i]->animateTo(static_cast<int>(i) == selected_ ? 1.0 : 0.0, kPillDuration, pillCurve());
    auto* item = static_cast<PressSurface*>(items_[i]);
    PressSurfaceConfig config = item->config();
    config.selected = static_cast<int>(i) == selected_;
    item->setConfig(config);
  }
  for (QWidget* item : items_) item->update();
  update();
}

void NavigationBar::setBottomPadding(int padding) {
  bottomPadding_ = padding;
  updateGeometry();
}

double NavigationBar::pillValue(int index) const { return pills_.at(static_cast<std::size_t>(index))->value(); }

QRectF NavigationBar::destinationRect(int index) const {
  const double w = destinations_.empty() ? width() : static_cast<double>(width()) / destinations_.size();
  return QRectF(index * w, 0, w, kBarHeight);
}

QWidget* NavigationBar::destinationWidget(int index) const { return items_.at(static_cast<std::size_t>(index)); }

void NavigationBar::resizeEvent(QResizeEvent*) { placeItems(); }

void NavigationBar::placeItems() {
  for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
    items_[static_cast<std::size_t>(i)]->setGeometry(destinationRect(i).toAlignedRect());
  }
}

void NavigationBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const ColorScheme& scheme = Theme::of(WidgetThemeContext(this))->colorScheme();
  p.fillRect(rect(), colorOf(barLevelOf(scheme), scheme).toQColor());
}

}  // namespace orvia
