#pragma once
// Keyboard focus for the kit: the process-wide "focus was moved by keys" flag that decides
// whether focus rings show, the adapter that keeps its listeners installed, a focus ring around
// a region, page focus scopes whose arrow-key traversal continues into the nearest control of
// the enclosing scopes, reading-order Tab traversal, and Control-key shortcuts.

#include <QKeyEvent>
#include <QKeySequence>
#include <QObject>
#include <QRectF>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "orvia_ui/focus/focus_ring_rule.h"
#include "orvia_ui/runtime/lifetime.h"
#include "orvia_ui/shapes/app_shape.h"

namespace orvia {

// True from a navigation key until any pointer goes down. One shared instance.
class FocusMovedByKey : public QObject {
 public:
  static FocusMovedByKey& instance();
  bool moved() const { return moved_; }
  Subscription listen(std::function<void()> listener) { return listeners_.listen(std::move(listener)); }
  int attachments() const { return attached_; }

  // Counted: the first attach installs the key and pointer listeners, the last detach removes
  // them and clears the flag without telling anyone.
  void attach();
  void detach();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  FocusMovedByKey() = default;
  void setMoved(bool moved);
  int attached_ = 0;
  bool moved_ = false;
  ChangeNotifier listeners_;
};

// Return, Enter, Space or Select: the keys that press a focused control.
bool isActivationKey(int key);
// Return or Enter with no modifier but the keypad's: the key that presses a dialog's default.
bool isConfirmKey(const QKeyEvent* event);

// Whether a key counts as navigation (arrows only outside editable text).
bool isNavigationKey(int key, bool arrowsMoveCaret);

// Placed once at the root: keeps FocusMovedByKey attached for its lifetime.
class RemoteFocusAdapter : public QWidget {
 public:
  explicit RemoteFocusAdapter(bool enabled, QWidget* parent = nullptr);
  ~RemoteFocusAdapter() override;
  bool enabled() const { return enabled_; }
  // The nearest adapter's flag; false without one.
  static bool isEnabledOf(const QWidget* widget);

 private:
  bool enabled_;
};

// A single-key shortcut with Control held.
QKeySequence controlSingleActivator(Qt::Key key);

enum class TraversalDirection { up, right, down, left };

// The candidate nearest to `from` in `direction` (index into `candidates`), by the kit's rule:
// ahead candidates in band win by the gap along the direction, then by the distance across;
// without one in band, up and down find nothing, left and right take the closest across.
std::optional<std::size_t> nearestInDirection(const QRectF& from, const std::vector<QRectF>& candidates,
                                              TraversalDirection direction);

// The focusable controls below `root` in reading order (top to bottom, then by the reading
// direction), leaving out any that holds another of them (a frame around the controls).
std::vector<QWidget*> focusableControlsIn(const QWidget* root);
// A control that asks for the keyboard when it appears (an autofocus field): a route's focus
// entry prefers it to the first control.
inline constexpr char kAutofocusProperty[] = "orviaAutofocus";
void markAutofocus(QWidget* control, bool on = true);
bool isAutofocus(const QWidget* control);
// A scroll view with nothing that takes focus in it yet (its content is still loading).
bool isEmptyScrollContainer(const QWidget* w);
// Every control below `root` that Tab can reach, in reading order (frames included).
std::vector<QWidget*> focusableInReadingOrder(const QWidget* root);

// Qt puts every widget made inside a window that is already up at the end of the window's focus
// chain, so a piece built again (a sidebar, a dock) would be reached last by Tab. This gives the
// piece its place back: its controls follow those of its parent that stand before it.
void takeFocusChainPlace(QWidget* piece);

// A page's own focus scope: arrow keys move focus inside it and, at its edges, into the nearest
// control of the enclosing scopes; Tab runs in reading order and hands over to the enclosing
// scope past the first or last control.
class PageFocusScope : public QWidget {
 public:
  explicit PageFocusScope(QWidget* parent = nullptr);
  ~PageFocusScope() override;
  // A scope that skips traversal hides its controls from searches that start outside it.
  void setSkipsTraversal(bool skips) { skipsTraversal_ = skips; }
  bool skipsTraversal() const { return skipsTraversal_; }
  // Focusable controls of this scope in reading order (nested scopes' controls included).
  std::vector<QWidget*> readingOrder() const;
  // For the outermost scope of a window's page area, with no route around it that keeps the
  // focus: Tab arriving from outside lands on its first control (Shift+Tab on its last) however
  // Qt's chain runs through it, and past its edges Tab goes on to the next control outside it
  // in the window's chain, never back into it. Before each Tab, controls made inside it later
  // join it at its own place in the chain, so the window's chain passes through it once.
  void setHandsOverToWindow(bool on);
  bool handsOverToWindow() const { return handsOver_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  bool skipsTraversal_ = false;
  bool handsOver_ = false;
};

// Directional traversal across page scopes.
struct PageTraversalPolicy {
  // Moves focus from `current`; whether it moved.
  static bool inDirection(QWidget* current, TraversalDirection direction);
};

// Draws the kit's focus outline around `child`, in front of the child, while focus is inside it
// and the ring rule shows rings (focus last moved by keyboard).
class FocusRing : public QWidget {
 public:
  FocusRing(AppShape shape, bool standsOff, QWidget* child, QWidget* parent = nullptr);
  ~FocusRing() override;
  bool focusInside() const;
  bool ringShown() const;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Overlay;
  AppShape shape_;
  bool standsOff_;
  QWidget* child_;
  Overlay* overlay_;
  std::unique_ptr<FocusRingRule> rule_;
};

}  // namespace orvia
