#pragma once
// Small labelled controls: `Chip` (a pill card, optionally selected or deletable), `TonalChip`
// (a compact tinted tag whose text sits centred by its cap height), `MetaChip` (a tiny
// read-only caption tag) and `SegmentedControl` (equal segments on a pill track with a
// selection pill that slides to the chosen one).

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "orvia_ui/press/press_surface.h"
#include "orvia_ui/runtime/animation_controller.h"
#include "orvia_ui/runtime/typography.h"

namespace orvia {

class Card;
class GlyphIcon;

// The width of a chip label set in the emphasized caption style.
double chipLabelWidth(const QWidget* context, const QString& label);

struct ChipConfig {
  QString label;
  std::function<void()> onDeleted;  // shows the delete cross; pressing the chip deletes
  std::function<void()> onPressed;  // used when there is no onDeleted
  bool selected = false;
};

class Chip : public QWidget {
 public:
  static constexpr double kHeight = 36;
  explicit Chip(ChipConfig config, QWidget* parent = nullptr);
  Card* card() const { return card_; }
  bool shownSelected() const { return config_.selected && !config_.onDeleted; }
  bool hasDelete() const { return static_cast<bool>(config_.onDeleted); }
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Row;
  ChipConfig config_;
  Card* card_;
};

struct TonalChipConfig {
  QString label;
  Color color;
  Color textColor;
  std::function<void()> onPressed;
};

// Lays a text out so that the band between its baseline and cap line is centred vertically.
struct CapCentered {
  // The child's top inside a box of `height` for a baseline at `baseline` from the child's top.
  static double childTop(double height, double capHeight, double baseline) {
    return (height + capHeight) / 2 - baseline;
  }
  static double capHeightOf(double fontSize, double textScale = 1.0) { return fontSize * textScale * 0.7; }
};

// Read as its label; a pressable chip's surface is the button that carries it.
class TonalChip : public QWidget, public AccessibleSource {
 public:
  AccessibleNode accessibleNode() const override;
  explicit TonalChip(TonalChipConfig config, QWidget* parent = nullptr);
  static double widthOf(const QWidget* context, const QString& label) { return chipLabelWidth(context, label) + 12; }
  PressSurface* surface() const { return surface_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Label;
  TonalChipConfig config_;
  PressSurface* surface_ = nullptr;
  Label* label_ = nullptr;
};

class MetaChip : public QWidget, public AccessibleSource {
 public:
  AccessibleNode accessibleNode() const override {
    return {.role = QAccessible::StaticText, .name = label_};
  }
  explicit MetaChip(QString label, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TextStyle style() const;
  QString label_;
};

// The segmented control over segment indices; `SegmentedControl<T>` maps values onto it.
class SegmentedControlBase : public QWidget {
 public:
  static constexpr Duration kSlide = milliseconds(250);
  SegmentedControlBase(std::vector<QString> labels, int selected, std::function<void(int)> onChanged,
                       QWidget* parent = nullptr);
  ~SegmentedControlBase() override;

  void setSelectedIndex(int selected);
  int selectedIndex() const { return selected_; }
  PressSurface* cell(int index) const { return cells_.at(static_cast<std::size_t>(index)); }
  int count() const { return static_cast<int>(cells_.size()); }
  // The selection pill's rectangle now (empty when nothing is selected).
  QRectF pillRect() const;
  // The label's style now: it moves to a new selection over 200 ms.
  TextStyle labelStyle(int index) const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  class CellLabel;
  double alignmentOf(int index) const;
  PressSurfaceConfig cellConfig(int index) const;
  void layoutCells();

  std::vector<QString> labels_;
  int selected_;
  std::function<void(int)> onChanged_;
  std::vector<PressSurface*> cells_;
  std::unique_ptr<AnimationController> slide_;
  Subscription slideWatch_;
  double fromAlignment_ = 0;
  double toAlignment_ = 0;
};

template <typename T>
class SegmentedControl : public SegmentedControlBase {
 public:
  struct Segment {
    T value;
    QString label;
  };
  SegmentedControl(std::vector<Segment> segments, std::optional<T> selected, std::function<void(T)> onChanged,
                   QWidget* parent = nullptr)
      : SegmentedControlBase(labelsOf(segments), indexOf(segments, selected),
                             [segments, onChanged](int i) {
                               if (onChanged) onChanged(segments[static_cast<std::size_t>(i)].value);
                             },
                             parent),
        segments_(segments) {}
  void setSelected(std::optional<T> selected) { setSelectedIndex(indexOf(segments_, selected)); }

 private:
  static std::vector<QString> labelsOf(const std::vector<Segment>& segments) {
    std::vector<QString> labels;
    for (const Segment& s : segments) labels.push_back(s.label);
    return labels;
  }
  static int indexOf(const std::vector<Segment>& segments, const std::optional<T>& selected) {
    if (!selected) return -1;
    for (std::size_t i = 0; i < segments.size(); ++i) {
      if (segments[i].value == *selected) return static_cast<int>(i);
    }
    return -1;
  }
  std::vector<Segment> segments_;
};

}  // namespace orvia
