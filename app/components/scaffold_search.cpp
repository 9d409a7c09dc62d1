#include "components/scaffold_search.h"

#include <QApplication>
#include <QPainter>
#include <QWheelEvent>

#include "components/app_glyphs.h"
#include "components/search_motion.h"
#include "orvia_ui/controls/button_style.h"
#include "orvia_ui/controls/chips.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/runtime/animation_controller.h"
#include "orvia_ui/runtime/curves.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/textinput/text_field.h"
#include "orvia_ui/textinput/text_fields.h"
#include "orvia_ui/theme/ui_localizations.h"

namespace veldra {

// ---- geometry

SearchOrigin SearchOrigin::of(const QRectF& action, const std::optional<QRectF>& group, const std::optional<QRectF>& leading,
                              double extent) {
  SearchOrigin o;
  if (leading) o.leading = QRectF(leading->center().x() - extent / 2, leading->center().y() - extent / 2, extent, extent);
  if (!group) {
    o.from = o.to = action;
    o.single = true;
    return o;
  }
  o.single = false;
  if (group->center().x() >= action.center().x()) {
    o.from = QRectF(QPointF(action.left(), action.top()), QPointF(group->left() + extent, action.bottom()));
    o.to = QRectF(action.left(), action.top(), 0, action.height());
  } else {
    o.from = QRectF(QPointF(group->right() - extent, action.top()), QPointF(action.right(), action.bottom()));
    o.to = QRectF(action.right(), action.top(), 0, action.height());
  }
  return o;
}

QRectF SearchOrigin::at(double t) const {
  const auto lerp = [t](double a, double b) { return a + (b - a) * t; };
  return QRectF(QPointF(lerp(from.left(), to.left()), lerp(from.top(), to.top())),
                QPointF(lerp(from.right(), to.right()), lerp(from.bottom(), to.bottom())));
}

QRectF liftedRect(const QRectF& rect, double x) {
  const double longest = std::max(rect.width(), rect.height());
  if (longest <= 0) return rect;
  const double k = std::min(16.0 / longest, 0.25);
  const double s = 1 + x * k;
  const QPointF c = rect.center();
  return QRectF(c.x() - rect.width() * s / 2, c.y() - rect.height() * s / 2, rect.width() * s, rect.height() * s);
}

QRectF barSearchFieldRect(QSizeF size, double extent, double actionsWidth, bool cancelButton, bool rightToLeft) {
  const double m = cancelButton ? 16 : 20;
  const double top = size.height() - (72 + extent) / 2;
  const double end = size.width() - m;
  const double block = actionsWidth > 0 ? actionsWidth + 12 : 0;
  const double fieldEnd = cancelButton ? end - extent - 12 : end;
  double start = m + block;
  if (!cancelButton) start = std::max(start, end - 280);
  const double width = std::max(0.0, fieldEnd - start);
  QRectF r(start, top, width, extent);
  if (rightToLeft) r.moveLeft(size.width() - r.right());
  return r;
}

// ---- bar search layer

BarSearchLayer::BarSearchLayer(Scaffold* scaffold, QWidget* parent)
    : QWidget(parent), scaffold_(scaffold), theme_(this, [this] { update(); }) {
  setObjectName(QStringLiteral("barSearch"));
  field_ = new orvia::SearchField(
      orvia::SearchFieldConfig{.onChanged = [this](const QString& text) { scaffold_->onSearchEdited(text); }}, this);
  if (scaffold->compactBar()) {
    cancel_ = new orvia::AppBarActionButton(
        orvia::IconButtonData{.glyph = AppGlyphs::close(),
                              .onPressed = [this] { scaffold_->handleExitAppBarLayer(); },
                              .tooltip = orvia::UiLocalizations::of(theme_).cancel()},
        nullptr, this);
  }
  hide();
}

BarSearchLayer::~BarSearchLayer() = default;

void BarSearchLayer::setOrigin(std::optional<SearchOrigin> origin) {
  origin_ = std::move(origin);
  sync();
}

void BarSearchLayer::setText(const QString& text) {
  if (field_->field()->text() != text) field_->field()->setText(text);
}

void BarSearchLayer::resizeEvent(QResizeEvent*) { sync(); }

QRectF BarSearchLayer::fieldTarget() const {
  const double extent = orvia::extentOf(orvia::TonalButtonSize::bar);
  return barSearchFieldRect(size(), extent, 0, cancel_ != nullptr, layoutDirection() == Qt::RightToLeft);
}

void BarSearchLayer::sync() {
  const bool open = scaffold_->appBarState() && scaffold_->appBarState()->query.has_value();
  SearchMotion* motion = scaffold_->motion_.get();
  const bool running = motion && motion->isAnimating();
  if (!open && !running) {
    hide();
    return;
  }
  const SearchFrame f = motion ? motion->frame() : SearchFrame::open();
  const double extent = orvia::extentOf(orvia::TonalButtonSize::bar);
  const QRectF target = fieldTarget();
  QRectF start = origin_ ? origin_->at(f.travel) : QRectF(target.right() - extent, target.top(), extent, extent);
  if (cancel_ && origin_ && origin_->leading) {
    const QRectF home = *origin_->leading;
    const auto lerp = [&](double a, double b) { return a + (b - a) * f.home; };
    start = QRectF(QPointF(lerp(start.left(), home.left()), lerp(start.top(), home.top())),
                   QPointF(lerp(start.right(), home.right()), lerp(start.bottom(), home.bottom())));
  }
  const double g = f.growth;
  const auto mix = [g](double a, double b) { return a + (b - a) * g; };
  QRectF rect(QPointF(mix(start.left(), target.left()), mix(start.top(), target.top())),
              QPointF(mix(start.right(), target.right()), mix(start.bottom(), target.bottom())));
  rect = liftedRect(rect, f.swell + f.fieldLift);
  field_->setGeometry(rect.toAlignedRect());
  field_->setWindowOpacity(1);
  if (cancel_) {
    const double gg = std::max(0.0, g);
    const double offset = extent / 2 + (-12 - extent / 2) * gg;
    const double side = extent * gg * f.sideScale;
    const QRectF laid(width() - 16 - extent, target.top(), extent, extent);
    QRectF moving(rect.right() - offset, laid.center().y() - side / 2, side, side);
    cancel_->setGeometry(moving.toAlignedRect());
    cancel_->setVisible(side > 1 && f.sides > 0.01);
  }
  setAttribute(Qt::WA_TransparentForMouseEvents, !open);
  show();
  raise();
}

// ---- docked search

double DockedSearch::cancelOpacity(double v) { return std::clamp((v - 0.5) / 0.4, 0.0, 1.0); }

DockedSearch::DockedSearch(Scaffold* scaffold, QWidget* parent)
    : QWidget(parent), scaffold_(scaffold), theme_(this, [this] { update(); }) {
  setObjectName(QStringLiteral("dockedSearch"));
  field_ = new orvia::SearchField(
      orvia::SearchFieldConfig{.onChanged =
                                   [this](const QString& text) {
                                     scaffold_->onSearchEdited(text);
                                     retarget();
                                   }},
      this);
  cancel_ = orvia::makeTextButton(orvia::LabelButtonConfig{.label = orvia::UiLocalizations::of(theme_).cancel(),
                                                           .onPressed =
                                                               [this] {
                                                                 field_->field()->setText(QString());
                                                                 scaffold_->onSearchEdited(QString());
                                                                 field_->field()->clearFocus();
                                                                 retarget();
                                                               }},
                                  this);
  cancel_->setFocusPolicy(Qt::NoFocus);
  field_->installEventFilter(this);
  for (QWidget* w : field_->findChildren<QWidget*>()) w->installEventFilter(this);
  controller_ = std::make_unique<orvia::AnimationController>(orvia::FrameClock::of(this), std::chrono::milliseconds(450));
  lifetime_.add(controller_->listen([this] {
    value_ = controller_->value();
    place();
  }));
  place();
}

DockedSearch::~DockedSearch() = default;

void DockedSearch::setText(const QString& text) {
  if (field_->field()->text() != text) field_->field()->setText(text);
  retarget();
}

QSize DockedSearch::sizeHint() const { return QSize(320, 48 + 16); }

bool DockedSearch::eventFilter(QObject*, QEvent* e) {
  if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) retarget();
  return false;
}

void DockedSearch::retarget() {
  const bool focused = field_->isAncestorOf(QApplication::focusWidget()) || field_->hasFocus();
  const double target = (focused || !field_->field()->text().isEmpty()) ? 1 : 0;
  if (target == target_ && controller_->value() == target) return;
  target_ = target;
  static const orvia::Curve curve = orvia::Curve::spring({1, 390, 29.622626487197245}, 0.45);
  const auto duration = orvia::motionDuration(theme_, std::chrono::duration_cast<orvia::Duration>(std::chrono::milliseconds(450)));
  if (duration.count() == 0) {
    controller_->setValue(target);
  } else {
    controller_->animateTo(target, duration, curve);
  }
  cancel_->setAttribute(Qt::WA_TransparentForMouseEvents, target == 0);
}

void DockedSearch::resizeEvent(QResizeEvent*) { place(); }

void DockedSearch::place() {
  const double v = std::max(0.0, value_);
  const QRectF row(16, 0, std::max(0, width() - 32), 48);
  field_->setGeometry(QRectF(row.left(), row.top(), row.width() - v * 60, 48).toAlignedRect());
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const double shift = (1 - v) * 24 * (rtl ? -1 : 1);
  const double w = 60 * v;
  cancel_->setGeometry(QRectF(row.right() - 60 + shift, row.top(), std::max(0.0, w), 48).toAlignedRect());
  cancel_->setVisible(cancelOpacity(v) > 0);
  update();
}

void DockedSearch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto scheme = orvia::colorSchemeOf(theme_);
  const bool dark = scheme.brightness == orvia::Brightness::dark;
  const QColor fill = orvia::colorOf(dark ? orvia::SurfaceLevel::block : orvia::SurfaceLevel::card, scheme).toQColor();
  const QRectF pill(16, 0, width() - 32, 48);
  QColor shadow = scheme.shadow.toQColor();
  shadow.setAlphaF(0.08 * (dark ? 3 : 1));
  p.setPen(Qt::NoPen);
  p.setBrush(shadow);
  p.drawRoundedRect(pill.translated(0, 3), 24, 24);
  p.setBrush(fill);
  p.drawRoundedRect(pill, 24, 24);
}

// ---- keyword strip

KeywordStrip::KeywordStrip(std::vector<ScaffoldKeyword> keywords, QWidget* parent)
    : QWidget(parent), keywords_(std::move(keywords)) {
  for (const ScaffoldKeyword& k : keywords_) {
    chips_.push_back(new orvia::Chip(orvia::ChipConfig{.label = k.label, .onDeleted = k.onRemove, .onPressed = k.onToggle,
                                                       .selected = k.selected},
                                     this));
  }
}

std::vector<double> KeywordStrip::chipStarts() const {
  std::vector<double> starts;
  double x = 16 - scroll_;
  for (std::size_t i = 0; i < chips_.size(); ++i) {
    if (i > 0) x += keywords_[i].startsSection ? 20 : 8;
    starts.push_back(x);
    x += std::min<double>(chips_[i]->sizeHint().width(), std::max(0, width() - 32));
  }
  return starts;
}

QSize KeywordStrip::sizeHint() const {
  const QMargins m = contentsMargins();
  return QSize(320, int(orvia::extentOf(orvia::TonalButtonSize::section)) + m.top() + m.bottom());
}

void KeywordStrip::resizeEvent(QResizeEvent*) { place(); }

void KeywordStrip::wheelEvent(QWheelEvent* event) {
  const auto starts = chipStarts();
  if (chips_.empty()) return;
  const double contentEnd = starts.back() + scroll_ + chips_.back()->sizeHint().width() + 16;
  const double maxScroll = std::max(0.0, contentEnd - width());
  const QPoint delta = event->angleDelta();
  scroll_ = std::clamp(scroll_ - (delta.x() != 0 ? delta.x() : delta.y()) / 2.0, 0.0, maxScroll);
  place();
}

void KeywordStrip::place() {
  const auto starts = chipStarts();
  const QMargins m = contentsMargins();
  const int h = int(orvia::extentOf(orvia::TonalButtonSize::section));
  for (std::size_t i = 0; i < chips_.size(); ++i) {
    const int w = std::min(chips_[i]->sizeHint().width(), std::max(0, width() - 32));
    chips_[i]->setGeometry(int(starts[i]), m.top() + (h - chips_[i]->sizeHint().height()) / 2, w, chips_[i]->sizeHint().height());
  }
}

}  // namespace veldra
