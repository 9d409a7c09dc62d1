#pragma once
// The dashboard page: the cards of the general dashboard setting in a centred column at most
// 560 wide, and its editor, in which cards are removed, added and reordered (saved on every
// change, keeping the kinds this host does not offer in their places). While editing the cards
// sway out of step, grow in when added and shrink away when removed, and a dragged card
// scrolls the page near its edges.
#include <QPixmap>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "lifetime/lifetime.h"
#include "enum/dashboard_widget.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {
class AnimationController;
class Ticker;
}

namespace veldra {

namespace state {
class Container;
}
class Scaffold;

struct DashboardEditorConfig {
  std::vector<DashboardWidget> cards;
  std::vector<DashboardWidget> offered;
  double cardGap = 12;
  // The full stored list the save merges into; none: the general setting.
  std::optional<std::vector<DashboardWidget>> allWidgets;
  std::function<QWidget*(DashboardWidget)> cardOf;
  std::function<std::optional<QString>(DashboardWidget)> labelOf;
  // Receives every saved list; none: the editor writes the general setting itself.
  std::function<void(const std::vector<DashboardWidget>&)> onChanged;
};

class DashboardEditor : public QWidget {
 public:
  DashboardEditor(state::Container& container, DashboardEditorConfig config, QWidget* parent = nullptr);
  ~DashboardEditor() override;

  // The cards in order, without those being removed: what is saved.
  std::vector<DashboardWidget> shown() const;
  // Every card drawn, in order, those still leaving included (the indices of `reorder`).
  const std::vector<DashboardWidget>& cards() const { return cards_; }
  bool leaving(DashboardWidget kind) const { return removing_.count(kind) != 0; }
  // How far a card's entry has run: 0 no room, 1 in place (cards not moving: 1).
  double presenceOf(DashboardWidget kind) const;
  // The share of a card's height it takes, and its opacity, at a presence value.
  static double roomAt(double presence, bool leaving);
  static double appearAt(double presence);
  // The sway of the card at index k at the sway value v (0..1): (down offset, degrees).
  static std::pair<double, double> swayAt(int k, double v);
  bool swaying() const;
  // Whether a card is drawn through the lifted look (the dragged card).
  bool drawnLifted(DashboardWidget kind) const;
  std::vector<DashboardWidget> addable() const;
  bool removable(DashboardWidget kind) const { return kind != DashboardWidget::currentOutbound; }
  void remove(DashboardWidget kind);
  void add(DashboardWidget kind);
  void reorder(int from, int to);
  // The card widget of a kind while it is shown.
  QWidget* cardWidget(DashboardWidget kind) const;
  // A new cards input from the host: taken when it differs from what is shown.
  void setCards(const std::vector<DashboardWidget>& cards);
  bool dragging() const { return drag_.has_value(); }
  // Drag steps (pointer positions in the editor's coordinates).
  void beginDrag(DashboardWidget kind, QPointF at);
  void moveDrag(QPointF at);
  void endDrag();
  // How far the dragged card is lifted (0 to 1); 0 when none is dragged.
  double liftShown() const;
  // The card held by the keyboard: a focused card is taken with Space or Enter, moved with the
  // up and down arrows, and put down with the same keys, Escape or by leaving it.
  std::optional<DashboardWidget> keyboardHeld() const { return keyHeld_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  struct Presence {
    std::unique_ptr<orvia::AnimationController> controller;
    Subscription tick, status;
    bool leaving = false;
  };
  struct Reveal {
    DashboardWidget kind;
    int start = 0;
    double target = 0;
  };
  void runPresence(DashboardWidget kind, bool entering);
  void settle(DashboardWidget kind);
  void applyMotion();
  void followSway();
  void startReveal(DashboardWidget kind);
  void followReveal();
  void edgeScrollTick(double seconds);
  struct Slot {
    DashboardWidget kind;
    QWidget* frame;  // the card with its remove button
  };
  void rebuild();
  void save();
  void place();
  int dropIndex() const;
  void lift(QWidget* frame);
  void drop(QWidget* frame);
  int cardHeight(QWidget* frame, int width) const;
  bool keyPress(QWidget* frame, DashboardWidget kind, QKeyEvent* event);
  void releaseKeyboardHold();
  void keepInView(QWidget* frame);
  state::Container& container_;
  DashboardEditorConfig config_;
  std::vector<DashboardWidget> cards_;
  std::vector<Slot> slots_;
  std::vector<QWidget*> addRows_;
  QWidget* addLabel_ = nullptr;
  struct Drag {
    int from;
    double grab;  // pointer offset inside the card
    double y;     // the card's top
  };
  std::optional<Drag> drag_;
  std::optional<DashboardWidget> keyHeld_;
  // Heights by frame at the last width; cards do not change height while dragged.
  mutable std::map<QWidget*, int> heights_;
  mutable int heightsWidth_ = -1;
  std::unique_ptr<orvia::AnimationController> lift_;
  Subscription liftRepaint_;
  std::set<DashboardWidget> removing_, adding_;
  std::map<DashboardWidget, Presence> presence_;
  std::unique_ptr<orvia::AnimationController> sway_;
  Subscription swayTick_, motionSwitch_;
  std::optional<Reveal> reveal_;
  std::optional<DashboardWidget> keyboardTo_;  // the added card that takes the keyboard once shown
  // Scrolling the page while a dragged card is held near its edges.
  std::unique_ptr<orvia::Ticker> edgeScroll_;
  QPointF dragGlobal_;
  double edgeLast_ = 0, edgeRest_ = 0;
  Lifetime lifetime_;
  orvia::WidgetThemeContext theme_;
};

class DashboardView : public QWidget {
 public:
  explicit DashboardView(state::Container& container, QWidget* parent = nullptr);
  ~DashboardView() override;

  bool editing() const { return editing_; }
  void setEditing(bool editing);
  DashboardEditor* editor() const { return editor_; }
  // The cards shown (kinds in order) outside the editor.
  const std::vector<DashboardWidget>& shownCards() const { return shown_; }
  QWidget* cardWidget(DashboardWidget kind) const;
  Scaffold* scaffold() const { return scaffold_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  state::Container& container_;
  Scaffold* scaffold_ = nullptr;
  bool editing_ = false;
  DashboardEditor* editor_ = nullptr;
  std::vector<DashboardWidget> shown_;
  std::vector<std::pair<DashboardWidget, QPointer<QWidget>>> cards_;
  Lifetime lifetime_;
};

}  // namespace veldra
