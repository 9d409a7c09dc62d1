#pragma once
// The search pieces of the page scaffold: where the bar search grows from (`SearchOrigin`), the
// layer that grows the field over the bar, the docked search at the page's bottom and the
// keyword strip.
#include <QPointer>
#include <QRectF>
#include <QTransform>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "components/page_scaffold.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "lifetime/lifetime.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {
class SearchField;
class AnimationController;
class GooSurface;
class GooPane;
class BlurredTransformBox;
class PaintTransformBox;
}  // namespace orvia

namespace veldra {

struct SearchOrigin {
  QRectF from;
  QRectF to;
  std::optional<QRectF> leading;
  bool single = true;
  std::optional<QRectF> field;

  // `action` is the search action's rectangle; `group` the button group holding it, if any.
  static SearchOrigin of(const QRectF& action, const std::optional<QRectF>& group, const std::optional<QRectF>& leading,
                         double extent);
  SearchOrigin withField(std::optional<QRectF> rect) const {
    SearchOrigin copy = *this;
    copy.field = rect;
    return copy;
  }
  QRectF at(double t) const;
  double toField() const { return field ? field->center().x() - from.center().x() : 0; }
  bool operator==(const SearchOrigin&) const = default;
};

// The rectangle scaled about its centre by 1 + x·min(16 / longest side, 0.25).
QRectF liftedRect(const QRectF& rect, double x);

// The field's laid-out rectangle in a bar of `size`: centred in the bottom 72, ending at the
// end margin (20, or 16 and one extent plus 12 before it with a cancel button), at most 280
// wide without a cancel button.
QRectF barSearchFieldRect(QSizeF size, double extent, double actionsWidth, bool cancelButton, bool rightToLeft);

// The bar search layer: the field (and in compact bars its cancel button) grown from the
// search action by the motion, the page's search actions beside it; it shows nothing while
// closed and at rest. The field is a pill of a goo surface; the row and the cancel button are
// drawn onto their moving rectangles, each masked to where it is drawn so that presses reach
// whatever lies beside it.
class BarSearchLayer : public QWidget {
 public:
  // `trailing`: the buttons beside the field (already built), `trailingWidth` their row's width.
  BarSearchLayer(Scaffold* scaffold, std::vector<QWidget*> trailing, double trailingWidth, QWidget* parent);
  ~BarSearchLayer() override;
  orvia::SearchField* field() const { return field_; }
  QWidget* cancelButton() const { return cancel_; }
  const std::vector<QWidget*>& trailing() const { return trailing_; }
  void setOrigin(std::optional<SearchOrigin> origin);
  const std::optional<SearchOrigin>& origin() const { return origin_; }
  void setText(const QString& text);
  QRectF fieldTarget() const;
  // Where the field, the row and the cancel button are drawn in the current frame.
  QRectF fieldRect() const { return fieldRect_; }
  QRectF trailingRect() const { return trailingRect_; }
  QRectF cancelRect() const { return cancelRect_; }
  // The blur of the field's content and of the pieces beside it in the current frame.
  double fieldBlur() const;
  double sidesBlur() const;
  // Lays the field out for the motion's current frame.
  void sync();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  Scaffold* scaffold_;
  orvia::SearchField* field_ = nullptr;
  QWidget* cancel_ = nullptr;
  std::vector<QWidget*> trailing_;
  double trailingWidth_ = 0;
  orvia::GooSurface* surface_ = nullptr;
  orvia::GooPane* pane_ = nullptr;
  orvia::BlurredTransformBox* fieldBox_ = nullptr;
  QWidget* magnifier_ = nullptr;
  orvia::BlurredTransformBox* rowBox_ = nullptr;
  QWidget* row_ = nullptr;
  orvia::BlurredTransformBox* cancelBox_ = nullptr;
  QWidget* cancelHolder_ = nullptr;
  QRectF fieldRect_, trailingRect_, cancelRect_;
  std::optional<SearchOrigin> origin_;
  orvia::WidgetThemeContext theme_;
  Lifetime lifetime_;
};

// The docked search: a 48-high field with a cancel button that slides in while the field is
// focused or holds text.
class DockedSearch : public QWidget {
 public:
  // The cancel button's opacity for a value v of the focus animation.
  static double cancelOpacity(double v);
  // How the 48 × 48 cancel button is drawn for v: shifted back by (1 − v) × 24 along the
  // reading direction and scaled by v about its start edge.
  static QTransform cancelTransform(double v, bool rightToLeft);
  DockedSearch(Scaffold* scaffold, QWidget* parent = nullptr);
  ~DockedSearch() override;
  orvia::SearchField* field() const { return field_; }
  QWidget* cancelButton() const { return cancel_; }
  double value() const { return value_; }
  void setText(const QString& text);
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void retarget();
  void place();
  void applyCancelTheme();
  Scaffold* scaffold_;
  orvia::SearchField* field_ = nullptr;
  orvia::PaintTransformBox* cancelBox_ = nullptr;
  QWidget* cancel_ = nullptr;
  double value_ = 0;
  double target_ = 0;
  std::unique_ptr<orvia::AnimationController> controller_;
  orvia::WidgetThemeContext theme_;
  Lifetime lifetime_;
};

// One line of keyword chips scrolling sideways, 16 in from both ends; 20 before a chip that
// starts a section, 8 otherwise.
class KeywordStrip : public QWidget {
 public:
  KeywordStrip(std::vector<ScaffoldKeyword> keywords, QWidget* parent = nullptr);
  const std::vector<QWidget*>& chips() const { return chips_; }
  // The x of each chip's start.
  std::vector<double> chipStarts() const;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void place();
  std::vector<ScaffoldKeyword> keywords_;
  std::vector<QWidget*> chips_;
  double scroll_ = 0;
};

}  // namespace veldra
