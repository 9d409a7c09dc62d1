#pragma once
// A painted miniature of the application (a page sketch, the bottom bar in its docked,
// floating or glass look, four destinations), optionally mid-way through a page transition,
// so appearance choices can be seen before they apply. `ThemeLivePreview` follows the theme
// settings live and plays the chosen tab animation when a destination is tapped.
#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "enum/tab_animation.h"
#include "lifetime/lifetime.h"
#include "orvia_ui/theme/color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "state/container/provider.h"

namespace orvia {
class AnimationController;
}

namespace veldra {

struct MiniScreenScene {
  orvia::ColorScheme scheme;
  bool floating = true;
  bool glass = false;
  int page = 0;
  std::optional<int> previousPage;
  double progress = 1;
  TabAnimation tabAnimation = TabAnimation::fade;
  bool operator==(const MiniScreenScene&) const = default;
};

struct MiniGeometry {
  double unit = 0, margin = 0, barHeight = 0, pageBottom = 0;
  QRectF bar;
  static MiniGeometry of(QSizeF size, bool floating);
};

// Paints the miniature into `size` from the painter's origin.
void paintMiniScreen(QPainter& painter, QSizeF size, const MiniScreenScene& scene);
// The horizontal offsets of the previous and the current page during a slide (in pixels).
std::pair<double, double> miniSlideOffsets(int page, int previous, double progress, double width);

class MiniScreen : public QWidget {
 public:
  explicit MiniScreen(MiniScreenScene scene, QWidget* parent = nullptr);
  void setScene(MiniScreenScene scene);
  const MiniScreenScene& scene() const { return scene_; }
  // Four tap zones over the bar, each calling with its index.
  void setOnSelect(std::function<void(int)> onSelect);
  int repaints() const { return repaints_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  MiniScreenScene scene_;
  std::function<void(int)> onSelect_;
  int repaints_ = 0;
  QImage cache_;
  MiniScreenScene cachedScene_;
};

// The bottom 66 units of a 96 × 128 miniature (or a light/dark split) in a 43.64 × 30 box.
class MiniScreenThumb : public QWidget {
 public:
  MiniScreenThumb(MiniScreenScene scene, std::optional<MiniScreenScene> darkHalf = std::nullopt, QWidget* parent = nullptr);
  QSize sizeHint() const override { return QSize(44, 30); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void paintThumb(QPainter& painter) const;
  MiniScreenScene scene_;
  std::optional<MiniScreenScene> dark_;
  QImage cache_;  // the scenes never change: painted once per pixel ratio
};

class ThemeLivePreview : public QWidget {
 public:
  explicit ThemeLivePreview(state::Container& container, QWidget* parent = nullptr);
  ~ThemeLivePreview() override;
  MiniScreen* miniature() const { return mini_; }
  int page() const { return page_; }
  std::optional<int> previousPage() const { return previous_; }
  // While the bar's look (floating, glass) changes: the old miniature's opacity over the new
  // one, 1 → 0 over 300 ms; none at rest.
  std::optional<double> oldBarOpacity() const;
  void select(int page);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  orvia::ColorScheme targetScheme() const;
  state::Container& container_;
  MiniScreen* mini_;
  int page_ = 0;
  std::optional<int> previous_;
  orvia::ColorScheme from_, to_;
  std::unique_ptr<orvia::AnimationController> slide_;
  std::unique_ptr<orvia::AnimationController> colors_;
  std::unique_ptr<orvia::AnimationController> barFade_;
  class OldMiniature;
  OldMiniature* old_ = nullptr;  // the miniature before the bar changed, fading out over it
  std::optional<std::pair<bool, bool>> bar_;  // (floating, glass) shown
  orvia::WidgetThemeContext theme_;
  Lifetime kitLifetime_;
  Lifetime lifetime_;
};

}  // namespace veldra
