#pragma once
// Centred dialogs: `showFloatingDialog` pushes an alert route that veils the screen with the
// alert scrim and brings its content in with a spring (a fade with a zoom from 120 % to 100 %);
// its future completes with the value the dialog is closed with (null when dismissed through
// the barrier). `AlertDialog` is the usual content: title, scrolling content and actions, where
// two short actions stand side by side and anything else stacks, the first at the bottom.
#include <QMarginsF>
#include <QRectF>
#include <QVariant>
#include <QScrollArea>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "orvia_ui/navigation/alert_motion.h"
#include "orvia_ui/navigation/route.h"
#include "orvia_ui/press/press_surface.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

class AlertRoute : public Route {
 public:
  static constexpr Duration kDuration = AlertMotion::kDuration;
  AlertRoute(Builder builder, bool dismissible, QString barrierLabel);
  bool opaque() const override { return false; }
  bool supportsDragBack() const override { return false; }
  bool defersPush() const override { return false; }
  bool closesOnEscape() const override { return dismissible_; }
  bool dismissible() const { return dismissible_; }
  const QString& barrierLabel() const { return label_; }
  // The content's scale now: 1.2 − 0.2·v, frozen where it was when a pop began.
  double contentScale() const { return motion_.contentScale(); }
  // The spring-shaped progress shared by the content's scale and opacity and the veil.
  double springValue() const { return motion_.springValue(); }

 protected:
  RouteBox* createBox(QWidget* host) override;
  void refresh() override;

 private:
  bool dismissible_;
  QString label_;
  AlertMotion motion_;
  friend class AlertLayer;
};

// A widget of a dialog's content that only places the dialog (it fills the route): presses on
// it count as presses on the barrier.
void markDialogBackdrop(QWidget* widget);

// Pushes a centred dialog on the navigator of `context`.
RouteFuture<QVariant> showFloatingDialog(QWidget* context, std::function<QWidget*(QWidget* parent)> child,
                                         bool dismissible = true);

// The action rows: side by side when there are exactly two and each fits in (a − 8) / 2.
struct AlertActionsLayout {
  bool sideBySide = false;
  std::vector<QRectF> rects;  // in the children's order
  double height = 0;
};
// `sizes` are the children's widest intrinsic widths with their heights.
AlertActionsLayout layoutAlertActions(const std::vector<QSizeF>& sizes, double available, bool rightToLeft = false);

// One action button of an alert (a press surface with a label); a seam until the kit's text
// button takes its place.
enum class AlertActionRole { plain, primary, destructive };
struct AlertActionItem {
  QString label;
  std::function<void()> onPressed;  // none disables it
};
// An action's colours: its role colour (label, overlays), the plain fill, the background and
// the factor its background's alpha takes while pressed.
struct AlertActionColours {
  Color role;
  Color fill;
  Color background;
  double pressedAlphaFactor = 1;
};
// The fill for a set of states: disabled the plain fill; pressed the background at alpha × k;
// the role colour over it at 0.1 while focused from the keyboard, at 0.08 while hovered.
Color alertActionFill(const AlertActionColours& colours, const InteractionStates& states, bool keyboardFocused);

class AlertActionButton : public PressSurface {
 public:
  AlertActionButton(AlertActionItem item, AlertActionRole role, std::optional<Color> fill, QWidget* parent = nullptr);
  ~AlertActionButton() override;
  AlertActionRole role() const { return role_; }
  const QString& label() const { return item_.label; }
  void setLabel(QString label);
  QSize sizeHint() const override;
  AlertActionColours colours() const;
  const InteractionStatesController& states() const { return states_; }

 private:
  void applyTheme();
  void applyLook();
  AlertActionItem item_;
  AlertActionRole role_;
  std::optional<Color> fill_;
  InteractionStatesController states_;
  Subscription statesWatch_;
  bool applying_ = false;
  bool reapply_ = false;
  // Its colours follow the theme it is shown under (it may join its window after it was made).
  WidgetThemeContext theme_;
};

class AlertActions : public QWidget {
 public:
  AlertActions(std::vector<AlertActionItem> actions, std::optional<Color> fillColor, bool destructive,
               QWidget* parent = nullptr);
  const std::vector<AlertActionButton*>& buttons() const { return buttons_; }
  bool sideBySide() const { return layout_.sideBySide; }
  // Relabels an action in place (an open dialog whose subject changed).
  void setLabel(std::size_t index, const QString& label);
  // Presses the last action, the dialog's default (confirm); false when it is disabled or when
  // the dialog is destructive (a destructive action is never the default).
  bool pressDefault() const;
  bool destructive() const { return destructive_; }
  int heightForWidth(int width) const override;
  bool hasHeightForWidth() const override { return true; }
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::vector<QSizeF> sizes() const;
  std::vector<AlertActionButton*> buttons_;
  AlertActionsLayout layout_;
  bool destructive_ = false;
};

struct AlertDialogConfig {
  QString title;
  QWidget* trailing = nullptr;
  QWidget* content = nullptr;  // or `text`
  QString text;
  std::vector<AlertActionItem> actions;
  std::optional<QMarginsF> contentPadding;
  bool inputLayout = false;
  bool destructive = false;
};

class ElasticPress;

class AlertDialog : public QWidget {
 public:
  static constexpr double kRadius = 34;
  explicit AlertDialog(AlertDialogConfig config, QWidget* parent = nullptr);
  ~AlertDialog() override;
  AlertActions* actions() const { return actions_; }
  QString title() const;
  // Retitles an open dialog in place.
  void setTitle(const QString& title);
  // The lines the title takes at the card's present width.
  int titleLineCount() const;
  // The card's rectangle for an area of `area` (the frame centres it, 40 and 24 clear).
  QRectF cardRectIn(QSizeF area) const;
  // The card's width when nothing squeezes it.
  double naturalWidth() const;
  double contentWidth() const;
  // Pressing the card swells it slightly and a drag pulls it elastically.
  ElasticPress* elasticPress() const { return press_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void applyTheme();
  double cardHeightFor(double width, double maxHeight) const;
  double titleHeight(double cardWidth) const;
  QMarginsF contentPadding() const;
  class Frame;
  void paintCard(QPainter& painter) const;
  AlertDialogConfig config_;
  WidgetThemeContext theme_;
  // The card and everything on it stand on the frame, which the press swells.
  Frame* frame_ = nullptr;
  ElasticPress* press_ = nullptr;
  QWidget* body_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  AlertActions* actions_ = nullptr;
  QRectF card_;
};

}  // namespace orvia
