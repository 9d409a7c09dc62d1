#pragma once
// What is drawn around the editable text of a field: outline and fill, hint, prefix and suffix
// texts, icons, the error line and the counter. `InputDecorator` lays it out around an editor
// widget; the field computes the state flags and passes them in.

#include <QWidget>

#include <memory>
#include <optional>

#include "orvia_ui/runtime/animation_controller.h"

#include "orvia_ui/surfaces/card_surface.h"
#include "orvia_ui/theme/color.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/theme/color_scheme.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

// A side of style none is never drawn and never recoloured.
inline bool isNoneSide(const BorderSide& side) { return side.style == BorderSide::Style::none; }
inline BorderSide solidSide(Color colour, double width) { return {colour, width, BorderSide::Style::solid, -1.0}; }

// An outlined rounded border (`AppInputBorder`) or no border at all (`NoInputBorder`).
struct InputBorder {
  bool outlined = true;
  BorderSide side;
  double radius = 16.0;
  bool operator==(const InputBorder&) const = default;

  static InputBorder defaultOutline() { return {}; }
  static InputBorder noBorder() { return {false, BorderSide::none(), 0.0}; }
  InputBorder withSide(BorderSide s) const { InputBorder b = *this; b.side = s; return b; }
  InputBorder withRadius(double r) const { InputBorder b = *this; b.radius = r; return b; }
  // Equal insets of the side's width.
  double dimension() const { return outlined && !isNoneSide(side) ? side.width : 0.0; }
  // The outline and the interior share one shape.
  QPainterPath shape(const QRectF& rect) const;
};

// Widgets given in a decoration (hint, counter, icons) are owned by the decorator once given.
struct InputDecoration {
  QWidget* hint = nullptr;  // shown instead of hintText
  std::optional<QString> hintText;
  std::optional<int> hintMaxLines;
  std::optional<QString> errorText;  // set, even empty, puts the field in the error state
  std::optional<int> errorMaxLines;  // the error wraps over up to this many lines (one when none)
  QWidget* counter = nullptr;        // shown instead of counterText
  std::optional<QString> counterText;
  std::optional<TextStyle> counterStyle;  // merged over the subtext style
  std::optional<QString> prefixText;
  std::optional<QString> suffixText;
  QWidget* prefixIcon = nullptr;
  QWidget* suffixIcon = nullptr;
  // The icons' boxes: at least 48 × 48 adjusted by the theme's density when none.
  std::optional<BoxConstraints> prefixIconConstraints, suffixIconConstraints;
  std::optional<BoxConstraints> constraints;  // of the whole decorator
  std::optional<QMarginsF> contentPadding;  // left, top, right, bottom
  std::optional<bool> isDense;
  std::optional<bool> isCollapsed;
  std::optional<bool> filled;
  std::optional<Color> fillColor;
  std::optional<Color> hoverColor;
  std::optional<InputBorder> border, enabledBorder, disabledBorder, focusedBorder, errorBorder,
      focusedErrorBorder;
  std::optional<double> fixedHeight;  // the whole decorator held to this height
  bool enabled = true;
};

struct InputDecorationThemeData {
  std::optional<QMarginsF> contentPadding;
  bool isDense = false;
  bool isCollapsed = false;
  bool filled = false;
  std::optional<Color> fillColor;
  std::optional<Color> hoverColor;
  std::optional<InputBorder> border = InputBorder::defaultOutline();
  std::optional<InputBorder> enabledBorder, disabledBorder, focusedBorder, errorBorder, focusedErrorBorder;
  bool operator==(const InputDecorationThemeData&) const = default;
};

// Theme values fill what the decoration leaves unset.
InputDecoration applyDefaults(InputDecoration d, const InputDecorationThemeData& theme);
// The filled look: no outline at rest, a 2-wide primary (or error) outline while focused.
InputDecorationThemeData filledInputTheme(const ColorScheme& scheme, Color fillColor,
                                          std::optional<double> borderRadius = std::nullopt,
                                          std::optional<QMarginsF> contentPadding = std::nullopt);
// Publishes a decoration theme to a widget's descendants; the nearest one, else the default data.
void setInputDecorationThemeOf(QWidget* host, const InputDecorationThemeData& data);
InputDecorationThemeData inputDecorationThemeOf(const QWidget* widget);

struct InputStateFlags {
  bool focused = false;
  bool hovered = false;
};
// The border for the decoration's state, recoloured unless its side is the "none" side.
InputBorder resolveInputBorder(const InputDecoration& d, const ColorScheme& scheme, InputStateFlags flags);
// Left, top, right, bottom default content insets.
QMarginsF defaultContentPadding(bool collapsed, bool dense, bool filled, bool outlined);

class InputDecorator : public QWidget {
 public:
  explicit InputDecorator(QWidget* editor, QWidget* parent = nullptr);

  void setDecoration(InputDecoration decoration);
  const InputDecoration& decoration() const { return decoration_; }
  void setStateFlags(bool focused, bool hovering, bool empty);
  QWidget* editor() const { return editor_; }
  // The editor's height for one line of text: the hint's first line sits where that line does.
  void setOneLineHeight(int height);
  // The editor fills the container's height instead of being centred at its own.
  void setExpands(bool expands);

  ~InputDecorator() override;

  // The border the state asks for, and the one drawn now (on its way there over 167 ms).
  InputBorder currentBorder() const;
  InputBorder shownBorder() const;
  // The error line's fade-in, 0..1.
  double errorOpacity() const;
  bool hintVisible() const { return (decoration_.hintText.has_value() || decoration_.hint) && empty_; }
  // The hint as laid out at the editor's width: at most `hintMaxLines` lines, the last one
  // ended with an ellipsis when the text goes on.
  QStringList hintLines() const;
  bool affixesVisible() const { return !empty_; }
  // The opacity the hint and the affixes are drawn at now (20 ms and 167 ms fades).
  double hintOpacity() const;
  double affixOpacity() const;
  static constexpr Duration kHintFade = milliseconds(20);
  static constexpr Duration kAffixFade = milliseconds(167);
  bool hasSubtext() const;
  QRectF containerRect() const;
  QRect editorRect() const;
  // The boxes the icons sit in, centred (null without the icon).
  QWidget* prefixIconBox() const;
  QWidget* suffixIconBox() const;
  // The error as laid out at the subtext's width: at most `errorMaxLines` lines.
  QStringList errorLines() const;
  // The colours the prefix and suffix icons are given.
  QColor suffixIconColor() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  InputDecoration effective() const;
  void relayout();
  void retarget();
  InputBorder borderTowards(const InputBorder& target) const;
  double containerHeight() const;
  double subtextHeight() const;
  void placeIcons();
  Color iconColour(bool suffix) const;
  QSize iconBoxSize(QWidget* icon, const std::optional<BoxConstraints>& given) const;
  double errorWidth(const InputDecoration& d) const;
  QStringList errorLinesAt(const InputDecoration& d, double width) const;
  TextStyle counterTextStyle(const InputDecoration& d) const;
  QStringList hintLinesAt(const InputDecoration& d, double width) const;
  // Height of the hint's lines, counted in the input's height as the editor's is.
  double hintHeight(const InputDecoration& d, double width) const;
  // Left and right edges of the editor in the container.
  std::pair<double, double> inputEdges(const InputDecoration& d) const;
  double oneLineHeight() const;
  struct Insets { double start, top, end, bottom, subtextStart, subtextEnd; };
  Insets insets(const InputDecoration& d) const;

  WidgetThemeContext theme_;
  QWidget* editor_;
  InputDecoration decoration_;
  bool focused_ = false, hovering_ = false, empty_ = true;
  std::optional<InputBorder> fromBorder_, toBorder_;
  std::unique_ptr<AnimationController> borderAnim_;
  std::unique_ptr<AnimationController> errorFade_;
  // The hint's and the affixes' opacity: fades of fixed length (the motion setting leaves them
  // as they are), from their value now to 1 or 0.
  class FixedFade;
  std::unique_ptr<FixedFade> hintFade_, affixFade_;
  Subscription borderSub_, errorSub_;
  bool errorWasShown_ = false;
  int oneLineHeight_ = 0;
  bool expands_ = false;
  int hintLineCount_ = 0;  // at the last layout, to notice a width that wraps it anew
  int errorLineCount_ = 0;
  QWidget* prefixBox_ = nullptr;
  QWidget* suffixBox_ = nullptr;
  struct HintCache {
    QString text;
    double width = -1.0;
    std::optional<int> most;
    QString font;
    QStringList lines;
  };
  mutable HintCache hintCache_;
};

}  // namespace orvia
