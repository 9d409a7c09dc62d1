#pragma once
// The engine of every clickable button: it resolves a `ButtonStyle` from the button's own
// style, the theme's style for its kind and the kind's defaults for the current interaction
// states, and shows the result as a press surface. On top sit the label buttons (text, filled,
// outlined), the icon button and the tonal button.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "orvia_ui/controls/button_style.h"
#include "orvia_ui/dock/elastic_press.h"
#include "orvia_ui/icons/glyph.h"
#include "orvia_ui/press/press_surface.h"

namespace orvia {

class Tooltip;
class WidgetThemeContext;

// Keeps a button's content in one place while the background around it is rebuilt: the content
// sits inside the padding (`padded()`), the style's background builder wraps that, and the
// result fills the holder. Without a builder the padded content fills it.
class ButtonContentHolder : public QWidget, public AccessibleSource {
 public:
  explicit ButtonContentHolder(QWidget* parent = nullptr);
  ~ButtonContentHolder() override;
  // The button speaks for its content; the holder and what it wraps are decoration.
  AccessibleNode accessibleNode() const override { return {.excluded = true}; }
  // Owned; the previous content is deleted.
  void setContent(QWidget* content);
  QWidget* content() const;
  void setPadding(const QMarginsF& padding);
  QMarginsF padding() const;
  // Runs `builder` for `states` (none: the padded content is its own background).
  void rebuildBackground(const ButtonBackgroundBuilder& builder, const InteractionStates& states);
  QWidget* background() const { return background_; }
  QWidget* padded() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutChain();
  class Padded;
  Padded* padded_ = nullptr;
  QWidget* background_ = nullptr;
};

struct StyledButtonConfig {
  std::optional<ButtonStyle> style;
  std::optional<ButtonStyle> themeStyle;
  ButtonStyle defaultStyle;
  std::function<void()> onPressed;  // absent: disabled
  bool selected = false;
  std::optional<QString> tooltip;
};

class StyledButton : public PressSurface {
 public:
  StyledButton(StyledButtonConfig config, QWidget* child, QWidget* parent = nullptr);
  ~StyledButton() override;

  void setButtonConfig(StyledButtonConfig config);
  const StyledButtonConfig& buttonConfig() const { return button_; }
  const InteractionStates& states() const { return states_.value(); }
  // The content (label, icon) inside its padding and background; it stays across rebuilds.
  void setContent(QWidget* content) { holder_->setContent(content); }
  QWidget* content() const { return holder_->content(); }
  ButtonContentHolder* holder() const { return holder_; }
  Subscription listenStates(std::function<void()> listener) { return states_.listen(std::move(listener)); }
  Tooltip* tooltip() const { return tooltip_; }
  // A press surface whose tooltip, when it has one, is its description.
  AccessibleNode accessibleNode() const override;

  // A state property resolved through the three layers for `states`.
  std::optional<Color> resolveForeground(const InteractionStates& states) const;
  std::optional<Color> resolveBackground(const InteractionStates& states) const;
  // The press surface description for the current states. Its padding is the content's: the
  // holder applies it inside the background, the surface itself gets none.
  PressSurfaceConfig resolvedConfig() const;
  // The background builder of the first layer that has one.
  ButtonBackgroundBuilder resolvedBackgroundBuilder() const;

 private:
  void syncStates();
  void rebuild();
  template <typename T>
  std::optional<T> plain(std::optional<T> ButtonStyle::*field) const;
  template <typename T>
  std::optional<T> stateful(StateProperty<T> ButtonStyle::*field, const InteractionStates& states) const;

  StyledButtonConfig button_;
  InteractionStatesController states_;
  ButtonContentHolder* holder_ = nullptr;
  Subscription statesWatch_;
  Subscription markWatch_;
  Tooltip* tooltip_ = nullptr;
  bool rebuilding_ = false;
};

// The content of a label button: an optional glyph, then the label, in the surface's
// foreground and text style.
class ButtonLabel : public QWidget, public AccessibleSource {
 public:
  // `glyphFill`: the glyph's own fill (none: the icon theme's, else outlined).
  ButtonLabel(QString text, GlyphPtr glyph, double gap, QWidget* parent = nullptr,
              std::optional<double> glyphFill = std::nullopt);
  const QString& text() const { return text_; }
  double gap() const { return gap_; }
  void setGap(double gap);
  // The button names itself; its content is decoration.
  AccessibleNode accessibleNode() const override { return {.excluded = true}; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TextStyle style() const;
  double iconSize() const;
  QString text_;
  GlyphPtr glyph_;
  std::optional<double> glyphFill_;
  double gap_;
  Subscription watch_;
};

enum class LabelButtonKind { text, filled, outlined };

// The three label paddings of a kind (p1 → p2 → p3), chosen by the text scale.
QMarginsF scaledPadding(const QMarginsF& p1, const QMarginsF& p2, const QMarginsF& p3, double x);
// The built-in style of a label button kind.
ButtonStyle labelButtonDefaults(LabelButtonKind kind, const ThemeData& theme, bool withIcon, double textScale = 1.0);
// The gap between a label button's icon and label: lerp(8, 4, s − 1), s the text scale applied
// to the button's own font size (14 without one) over 14, clamped to 1..2.
double labelButtonIconGap(double textScale, std::optional<double> fontSize);

struct LabelButtonConfig {
  QString label;
  GlyphPtr icon;
  std::function<void()> onPressed;
  std::optional<ButtonStyle> style;
  // The glyph's own fill; none takes the icon theme's (solid below a tonal theme), else outlined.
  std::optional<double> iconFill;
};

class LabelButton : public StyledButton {
 public:
  LabelButton(LabelButtonKind kind, LabelButtonConfig config, QWidget* parent = nullptr);
  ~LabelButton() override;
  LabelButtonKind kind() const { return kind_; }
  void setLabelConfig(LabelButtonConfig config);
  AccessibleNode accessibleNode() const override;

 private:
  StyledButtonConfig configFor(const LabelButtonConfig& config);
  double textScale() const;
  double iconGap() const;
  LabelButtonKind kind_;
  LabelButtonConfig label_;
  // The built-in colours follow the theme the button is shown under (it may join its window
  // after it was made, or the theme may change live), and the button theme above it (a group
  // or pill publishes it again once it is placed or its theme changes).
  std::unique_ptr<WidgetThemeContext> theme_;
  Subscription buttonTheme_;
};

inline LabelButton* makeTextButton(LabelButtonConfig c, QWidget* parent = nullptr) {
  return new LabelButton(LabelButtonKind::text, std::move(c), parent);
}
inline LabelButton* makeFilledButton(LabelButtonConfig c, QWidget* parent = nullptr) {
  return new LabelButton(LabelButtonKind::filled, std::move(c), parent);
}
inline LabelButton* makeOutlinedButton(LabelButtonConfig c, QWidget* parent = nullptr) {
  return new LabelButton(LabelButtonKind::outlined, std::move(c), parent);
}

struct IconButtonConfig {
  std::function<void()> onPressed;
  GlyphPtr icon;
  GlyphPtr selectedIcon;
  std::optional<bool> isSelected;
  std::optional<QString> tooltip;
  std::optional<double> iconSize;
  std::optional<QMarginsF> padding;
  std::optional<ButtonStyle> style;
  bool filled = false;
  // The glyph's own fill; none takes the icon theme's (solid below a tonal theme), else outlined.
  std::optional<double> iconFill;
};

ButtonStyle iconButtonDefaults(const ThemeData& theme, bool filled);

class IconButton : public StyledButton {
 public:
  explicit IconButton(IconButtonConfig config, QWidget* parent = nullptr);
  ~IconButton() override;
  void setIconConfig(IconButtonConfig config);
  const IconButtonConfig& iconConfig() const { return icon_; }

  AccessibleNode accessibleNode() const override;

 private:
  StyledButtonConfig configFor(const IconButtonConfig& config);
  IconButtonConfig icon_;
  std::unique_ptr<WidgetThemeContext> theme_;  // as a label button's
  Subscription buttonTheme_;
};

// A pill of the raised surface holding one filled button laid out as a grouped tonal button,
// inside an elastic press (enabled with the action). The widget itself only holds the place in
// its parent's layout: the press is its sibling so that the swollen pill is not clipped.
struct TonalButtonConfig {
  TonalButtonSize size = TonalButtonSize::section;
  GlyphPtr glyph;
  QString label;
  std::function<void()> onPressed;
};

class TonalButton : public QWidget {
 public:
  explicit TonalButton(TonalButtonConfig config, QWidget* parent = nullptr);
  ~TonalButton() override;
  LabelButton* button() const { return button_; }
  ElasticPress* press() const { return press_; }
  QSize sizeHint() const override;

 protected:
  bool event(QEvent* event) override;

 private:
  class Pill;
  LabelButtonConfig labelConfig() const;
  void syncPress();
  TonalButtonConfig config_;
  LabelButton* button_ = nullptr;
  Pill* pill_ = nullptr;
  QPointer<ElasticPress> press_;
};
}  // namespace orvia
