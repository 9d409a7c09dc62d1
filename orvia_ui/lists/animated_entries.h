#pragma once
// Animated entries of short, non-virtualised lists: `EntryTransition` folds and fades one entry
// (its space opens first, then it fades in; leaving, it fades in the first half and then closes
// its space), `AnimatedEntries` is a column of keyed widgets that animates the difference
// between two entry lists through `EntryTransitions`, and the unfold of a collapsed group's
// rows fans them out from under the header, the middle rows appearing first. UI thread only.

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "orvia_ui/lists/entry_transitions.h"
#include "orvia_ui/runtime/animation_controller.h"
#include "orvia_ui/runtime/curves.h"
#include "lifetime/lifetime.h"

namespace orvia {

// Height share (ease-in-out cubic) and opacity (0 up to half way, then linear) at t.
double entryTransitionSize(double t);
double entryTransitionFade(double t);

// One entry cut to its share of its natural height, aligned to the top, and faded; pointer
// events pass through it while it leaves. Without an animation it shows fully.
class EntryTransition : public QWidget {
 public:
  EntryTransition(QWidget* child, QWidget* parent = nullptr);
  void setAnimation(AnimationController* animation, bool leaving);
  QWidget* child() const { return child_; }
  double value() const { return animation_ ? animation_->value() : 1.0; }
  bool leaving() const { return leaving_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void apply();
  int naturalHeight(int width) const;
  QWidget* child_;
  AnimationController* animation_ = nullptr;
  bool leaving_ = false;
  Subscription tick_;
};

class AnimatedEntries : public QWidget {
 public:
  struct Entry {
    QString key;
    QWidget* widget = nullptr;  // taken over; the same widget again for a key keeps it
  };
  static constexpr Duration kDuration = orvia::milliseconds(300);

  explicit AnimatedEntries(bool positioned, QWidget* parent = nullptr);
  ~AnimatedEntries() override;
  // A new list of entries: new keys unfold, gone keys fold away where they stood.
  void setEntries(std::vector<Entry> entries);
  // The entries shown, leaving ones included, in order.
  std::vector<QString> shownKeys() const;
  EntryTransitions<QString>& transitions() { return *transitions_; }
  EntryTransition* transitionOf(const QString& key) const;
  // Told each entry's place in the group when `positioned` (default: a decorated list item
  // takes it as its position).
  std::function<void(QWidget* entry, ItemPosition position)> applyPosition;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Shown {
    QString key;
    EntryTransition* box = nullptr;
  };
  void rebuild();
  void left(const QString& key);
  bool positioned_;
  bool built_ = false;
  std::vector<QString> current_;  // keys of the latest `entries`
  std::vector<Shown> shown_;
  std::unique_ptr<EntryTransitions<QString>> transitions_;
  class Column;
  Column* column_;
};

// A list section over animated entries: the header (the gap without a title), the entries
// placed in their group, and the footnote when given; header and footnote only while there are
// entries.
class AnimatedSection : public QWidget {
 public:
  AnimatedSection(std::optional<QString> title, std::optional<QString> footer, QWidget* parent = nullptr);
  void setEntries(std::vector<AnimatedEntries::Entry> entries);
  AnimatedEntries* entries() const { return entries_; }
  QWidget* header() const { return header_; }
  QWidget* footer() const { return footer_; }

 private:
  QWidget* header_;
  AnimatedEntries* entries_;
  QWidget* footer_ = nullptr;
};
QWidget* generateAnimatedSection(std::vector<AnimatedEntries::Entry> entries, std::optional<QString> title,
                                 std::optional<QString> footer = std::nullopt);

// The unfold of the rows of a collapsed group: row `index` of `count` is shifted by a share of
// its own height going from −(index + 0.5) to 0, and fades over the interval from d/2 to
// 1/2 + d/2 of the animation, d being its distance from the group's middle (0 .. 1).
struct UnfoldEntryTransition {
  static double shiftAt(double animation, int index);  // in row heights
  static double opacityAt(double animation, int index, double count);

  // The curved motion that drives the transition: ease-out cubic when the controller set off
  // forward, ease-in cubic when it set off in reverse. The curve stays until the motion
  // completes or is dismissed, so a motion turned back midway goes on from where it stands.
  class CurvedMotion {
   public:
    explicit CurvedMotion(AnimationController& controller);
    double value() const;

   private:
    void follow(AnimationStatus status);
    AnimationController& controller_;
    std::optional<AnimationStatus> direction_;
    Subscription status_;
  };
  static std::unique_ptr<CurvedMotion> curveOf(AnimationController& controller) {
    return std::make_unique<CurvedMotion>(controller);
  }
};

}  // namespace orvia
