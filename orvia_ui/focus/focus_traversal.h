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

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "orvia_ui/focus/focus_ring_rule.h"
#include "lifetime/lifetime.h"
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
// A control that asks for the keyboard when it appears (an autofocus field), or that lies in a
// widget below `within` that asks for it (a web view, whose render widget takes the keys): a
// route's focus entry prefers it to the first control.
inline constexpr char kAutofocusProperty[] = "orviaAutofocus";
void markAutofocus(QWidget* control, bool on = true);
bool isAutofocus(const QWidget* control, const QWidget* within = nullptr);
// A scroll view with nothing that takes focus in it yet (its content is still loading).
bool isEmptyScrollContainer(const QWidget* w);
// Every control below `root` that Tab can reach, in reading order (frames included).
std::vector<QWidget*> focusableInReadingOrder(const QWidget* root);
// Where a control is read from: its laid-out rectangle (in global coordinates), unscrolled.
QRectF readingRectOf(const QWidget* control);
// `controls` (all below `root`) in reading order; a frame (a control around others) and any
// widget `isBlock` names hold their controls together, read where their first control stands.
std::vector<QWidget*> sortInReadingOrder(const QWidget* root, std::vector<QWidget*> controls,
                                         const std::function<bool(const QWidget*)>& isBlock);

// A page's own focus scope: arrow keys move focus inside it and, at its edges, into the nearest
// control of the enclosing scopes. Tab reads it as one block of the window's order, so traversal
// runs off its first or last control into the enclosing scope (the window's focus coordinator).
class PageFocusScope : public QWidget {
 public:
  explicit PageFocusScope(QWidget* parent = nullptr);
  ~PageFocusScope() override;
  // A scope that skips traversal hides its controls from searches that start outside it.
  void setSkipsTraversal(bool skips) { skipsTraversal_ = skips; }
  bool skipsTraversal() const { return skipsTraversal_; }
  // Focusable controls of this scope in reading order (nested scopes' controls included).
  std::vector<QWidget*> readingOrder() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool skipsTraversal_ = false;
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
