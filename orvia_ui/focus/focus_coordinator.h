#pragma once
// Where the keyboard goes in one window. Controls that must be found again carry a stable id
// ("nav/dashboard", "account/theme"): a destination, a row, a control that opens a page. One
// coordinator per window decides Tab's order and gives the keyboard back, keyed by those ids:
// - Tab and Shift+Tab run in reading order through the innermost route that holds the
//   keyboard, else through the whole window, wrapping round. Page scopes, marked groups (the
//   caption bar, the sidebar, the dock) and widgets with stops of their own are read as blocks
//   where their first stop stands; inactive pages, covered routes, hidden and hiding pieces
//   are no stops.
// - A focused control that goes (hidden, disabled or deleted while a screen builds itself
//   again) hands the keyboard to the shown control with its id, once there is one; without one
//   to the stop nearest to where it stood in its block, or, when its whole block went, to the
//   entry of the container around it.
// - A route that closes gives the keyboard back to what opened it, or to the control that now
//   carries the opener's id; one disabled at that moment gets it once it is enabled again.
// The kit's frame is the window's focus root: Tab reaches the coordinator through it.

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

namespace orvia {

// The stable id of a control (none: an empty text).
void setFocusId(QWidget* control, const QString& id);
QString focusIdOf(const QWidget* control);

// A block read as one unit in Tab's order (its stops among themselves, where the first stands).
void setFocusGroup(QWidget* group, bool on = true);
bool isFocusGroup(const QWidget* widget);

// A widget whose stops are not all widgets of their own (a painted list) or not all built (a
// virtualised list): Tab asks it first.
class TabStops {
 public:
  virtual ~TabStops() = default;
  // Moves the keyboard from `focused` (it or inside it) to its next (or previous) stop; false at
  // its last (first) stop, where the window's order goes on.
  virtual bool moveTabStop(QWidget* focused, bool forward) = 0;
};

// A container with a control of its choice for the keyboard that comes to it without one (the
// home page: the current destination).
class FocusEntrySource {
 public:
  virtual ~FocusEntrySource() = default;
  virtual QWidget* focusEntryWidget() const = 0;
};

// A widget whose Tab the coordinator decides, wrapping inside it: the kit's frame, a pane that
// floats over the window.
class FocusRoot : public QWidget {
 public:
  explicit FocusRoot(QWidget* parent = nullptr);

 protected:
  bool focusNextPrevChild(bool next) override;
};

// Whether Tab stops at `control` now: it takes Tab focus, is shown, enabled, not covered by a
// route that holds the keyboard and not inside an inactive page.
bool isTabStop(const QWidget* control);

class FocusCoordinator : public QObject {
 public:
  // The window's coordinator, made with the window's first use.
  static FocusCoordinator& of(const QWidget* widget);
  ~FocusCoordinator() override;

  // Tab (or Shift+Tab) from the focused control, asked by a focus root; whether focus moved.
  bool traverse(bool forward);
  // The stops Tab visits inside `scope`, in order.
  static std::vector<QWidget*> tabOrder(const QWidget* scope);
  // The scope Tab wraps inside around `control`: the innermost route that holds the keyboard,
  // a focus root floating over the window, else the outermost focus root (or the window).
  static QWidget* wrapScopeOf(const QWidget* control);

  // What a route keeps of the control that opened it: the control, and the id it is found by
  // once built anew (its own, or its row's with its place among the row's stops).
  struct Opener {
    QPointer<QWidget> widget;
    QString id;
    int place = 0;
  };
  static Opener openerOf(QWidget* control);
  // The control that stands for `opener` now: itself while shown, else the one shown control
  // with its id (none when there is none, or more than one).
  QWidget* standIn(const Opener& opener) const;
  // Gives the keyboard to `opener`'s stand-in when it can take it now; false otherwise.
  bool giveBack(const Opener& opener);
  // After giveBack failed and the caller put the keyboard somewhere meanwhile: a stand-in that
  // is busy (disabled) or still covered by a leaving barrier gets it once it can take it, unless
  // the keyboard moved on from there first.
  void returnWhenEnabled(const Opener& opener);
  // Whether the keyboard only rests on `widget` (a container) until the control it lost is
  // found again: nothing there to bring into view. Makes no coordinator.
  static bool isParked(const QWidget* widget);

 private:
  explicit FocusCoordinator(QWidget* window);
  void focusChanged(QWidget* old, QWidget* now);
  void note(QWidget* now);
  // The focused control went (hidden, disabled or deleted): the keyboard goes to its stand-in,
  // now or one turn later, else near where it stood.
  void displaced();
  void resolveLost();
  // Rests the keyboard on the nearest container of `lost` still shown.
  struct Seen;
  void park(const Seen& lost);
  QWidget* shownWithId(const QString& id, int place, const QWidget* besides, bool blockedToo = false) const;

  QPointer<QWidget> window_;
  // The focused control as last seen.
  struct Seen {
    QPointer<QWidget> widget;
    QPointer<QWidget> holder;  // the control carrying the id (it, or its row)
    QString id;
    int place = 0;
    QRectF rect;
    QPointer<QWidget> block;  // the innermost block around it
    std::vector<QPointer<QWidget>> ancestors;  // nearest first
  };
  Seen seen_;
  std::optional<Seen> lost_;
  QPointer<QWidget> parked_;
  bool resolveQueued_ = false;
  // A stand-in that could not take the keyboard yet, and where the keyboard waits for it.
  std::optional<Opener> waiting_;
  QPointer<QWidget> waitingOn_;
  QPointer<QWidget> waitingParked_;
  class EnabledWatch;
  EnabledWatch* enabledWatch_ = nullptr;
  void dropEnabledWatch();
  QMetaObject::Connection focusWatch_;
};

// Focuses `target` with `reason` and scrolls it into view within its scroll area.
void focusAndReveal(QWidget* target, Qt::FocusReason reason);

}  // namespace orvia
