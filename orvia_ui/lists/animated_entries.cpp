/*
 * Keeps a column of keyed widgets in which entries grow in and shrink away. AnimatedEntries wraps
 * each widget in an EntryTransition and lets EntryTransitions decide the order and the
 * controllers. A tick changes a box's height hint, which reaches Column as a layout request;
 * Column restacks the boxes and passes the change up to the outer layout. Leaving entries stay in
 * shown_ but not in current_ until left removes them. AnimatedSection adds a header and footer,
 * and UnfoldEntryTransition holds the arithmetic of a separate unfolding motion.
 */
#include "orvia_ui/lists/animated_entries.h"

#include <QGraphicsOpacityEffect>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "orvia_ui/lists/decoration_list_item.h"
#include "orvia_ui/lists/list_sections.h"
#include "orvia_ui/runtime/animation_switch.h"

namespace orvia {

double entryTransitionSize(double t) { return curves::easeInOutCubic().transform(std::clamp(t, 0.0, 1.0)); }

// The fade uses only the upper half of the value, so an entry first makes room and then appears;
// when the value runs back, the content is gone before the box has closed.
double entryTransitionFade(double t) { return Curve::interval(0.5, 1.0).transform(std::clamp(t, 0.0, 1.0)); }

// The box becomes the child's parent and so deletes it along with itself. Changing the parent
// hides a widget, hence the explicit show.
EntryTransition::EntryTransition(QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
  child_->setParent(this);
  child_->show();
}

// A null animation means the entry is at rest and fully opaque. The subscription is renewed just
// when the controller changes, as rebuild calls this for each box whenever the list changes.
void EntryTransition::setAnimation(AnimationController* animation, bool leaving) {
  if (animation != animation_) {
    animation_ = animation;
    tick_ = animation_ ? animation_->listen([this]() { apply(); }) : Subscription();
  }
  leaving_ = leaving;
  apply();
}

// Asks the child for a height at this width when it has one, so wrapped text is measured at the
// width it will really get.
int EntryTransition::naturalHeight(int width) const {
  if (child_->hasHeightForWidth()) return child_->heightForWidth(width);
  return child_->sizeHint().height();
}

QSize EntryTransition::sizeHint() const {
  const QSize natural = child_->sizeHint();
  return QSize(natural.width(), int(std::ceil(natural.height() * entryTransitionSize(value()))));
}

int EntryTransition::heightForWidth(int width) const {
  // Rounded up, so a box that is slightly open has at least one pixel: 48 at a size of 0.01 gives
  // 1.
  return int(std::ceil(naturalHeight(width) * entryTransitionSize(value())));
}

void EntryTransition::apply() {
  const double t = value();
  // A leaving entry is no longer a target.
  setAttribute(Qt::WA_TransparentForMouseEvents, leaving_);
  const double opacity = animation_ ? entryTransitionFade(t) : 1.0;
  if (opacity >= 1.0) {
    // At full opacity the effect is removed, not set to 1, because an effect makes Qt render the
    // child through an offscreen image. Qt deletes the effect it replaces.
    child_->setGraphicsEffect(nullptr);
  } else {
    auto* effect = dynamic_cast<QGraphicsOpacityEffect*>(child_->graphicsEffect());
    if (!effect) {
      effect = new QGraphicsOpacityEffect(child_);
      child_->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
  }
  // The column has no Qt layout, so this arrives there as a LayoutRequest event, which is what
  // moves the boxes below during the animation.
  updateGeometry();
}

// The child keeps its natural height and stands at the top; the box cuts the rest.
void EntryTransition::resizeEvent(QResizeEvent*) { child_->setGeometry(0, 0, width(), naturalHeight(width())); }

// A plain column: each box at its own height, stretched across.
class AnimatedEntries::Column : public QWidget {
 public:
  explicit Column(AnimatedEntries* owner) : QWidget(owner), owner_(owner) {}
  int heightFor(int width) const {
    int h = 0;
    for (const Shown& s : owner_->shown_) h += s.box->heightForWidth(width);
    return h;
  }
  void place() {
    int y = 0;
    for (const Shown& s : owner_->shown_) {
      const int h = s.box->heightForWidth(width());
      s.box->setGeometry(0, y, width(), h);
      // Raising in list order makes the stacking follow the list, whatever order the boxes were
      // created in.
      s.box->raise();
      y += h;
    }
  }

 protected:
  bool event(QEvent* e) override {
    // Boxes are placed first, then the owner reports its new height to the layout around it.
    if (e->type() == QEvent::LayoutRequest) {
      place();
      owner_->updateGeometry();
    }
    return QWidget::event(e);
  }
  void resizeEvent(QResizeEvent*) override { place(); }

 private:
  AnimatedEntries* owner_;
};

AnimatedEntries::AnimatedEntries(bool positioned, QWidget* parent) : QWidget(parent), positioned_(positioned) {
  transitions_ = std::make_unique<EntryTransitions<QString>>(FrameClock::of(this), [this](const QString& key) { left(key); });
  column_ = new Column(this);
  // The default handles list items of one type and leaves other widgets alone. An unchanged
  // position returns early to spare the item a new configuration.
  applyPosition = [](QWidget* entry, ItemPosition position) {
    if (auto* item = dynamic_cast<DecorationListItem*>(entry)) {
      DecorationListItemConfig c = item->config();
      if (c.position == position) return;
      c.position = position;
      item->setConfig(c);
    }
  };
}

AnimatedEntries::~AnimatedEntries() {
  // The boxes listen to the controllers: they go first.
  for (Shown& s : shown_) delete s.box;
  shown_.clear();
  transitions_.reset();
}

// Takes the complete wanted list, not a change to it. Keys must be unique, since boxes are looked
// up by key, and the widgets pass into the ownership of their boxes.
void AnimatedEntries::setEntries(std::vector<Entry> entries) {
  // Read before new boxes are added below, so that sync compares with what was on show until now.
  const std::vector<QString> previous = shownKeys();
  std::vector<QString> next;
  next.reserve(entries.size());
  for (Entry& e : entries) {
    next.push_back(e.key);
    auto it = std::find_if(shown_.begin(), shown_.end(), [&](const Shown& s) { return s.key == e.key; });
    if (it == shown_.end()) {
      // Appended at the end for now; the final order is set further down.
      shown_.push_back({e.key, new EntryTransition(e.widget, column_)});
      shown_.back().box->show();
    } else if (it->box->child() != e.widget) {
      // Another widget for a key takes the old one's place.
      auto* box = new EntryTransition(e.widget, column_);
      box->show();
      // The old widget goes with its box. The new box is built first, so its widget has already
      // moved out if it was inside the old one.
      delete it->box;
      it->box = box;
    }
  }
  // Entries of the first build show fully, without motion.
  const std::vector<QString> order =
      built_ ? transitions_->sync(previous, next, [](const QString& k) { return k; }, AnimationSwitch::apply(kDuration))
             : next;
  built_ = true;
  std::vector<Shown> reordered;
  reordered.reserve(order.size());
  // Puts the boxes into the order just worked out; a key without a box is passed over.
  for (const QString& k : order) {
    auto it = std::find_if(shown_.begin(), shown_.end(), [&](const Shown& s) { return s.key == k; });
    if (it != shown_.end()) reordered.push_back(*it);
  }
  shown_ = std::move(reordered);
  current_ = std::move(next);
  rebuild();
}

void AnimatedEntries::rebuild() {
  std::vector<QString> keys = shownKeys();
  // Positions are worked out for the whole list before the loop asks for them one by one.
  if (positioned_) transitions_->place(keys);
  for (const Shown& s : shown_) {
    s.box->setAnimation(transitions_->animationOf(s.key), transitions_->isLeaving(s.key));
    if (positioned_ && applyPosition) applyPosition(s.box->child(), transitions_->positionOf(s.key));
  }
  // Places the boxes at once, so that a new or reordered entry does not wait for a layout event.
  column_->place();
  updateGeometry();
}

// Called by the transitions with the key of an entry that is done leaving. If the key has
// meanwhile been asked for again it is in current_, and the box stays.
void AnimatedEntries::left(const QString& key) {
  if (std::find(current_.begin(), current_.end(), key) != current_.end()) return;
  auto it = std::find_if(shown_.begin(), shown_.end(), [&](const Shown& s) { return s.key == key; });
  if (it == shown_.end()) return;
  delete it->box;
  shown_.erase(it);
  // The neighbours' positions may have changed, for instance when the last entry went.
  rebuild();
}

QSize AnimatedEntries::sizeHint() const {
  int w = 0;
  for (const Shown& s : shown_) w = std::max(w, s.box->sizeHint().width());
  // Until there is a width, the height is measured at the widest entry's hint.
  return QSize(w, column_->heightFor(width() > 0 ? width() : w));
}

int AnimatedEntries::heightForWidth(int width) const { return column_->heightFor(width); }

void AnimatedEntries::resizeEvent(QResizeEvent*) { column_->setGeometry(rect()); }

std::vector<QString> AnimatedEntries::shownKeys() const {
  std::vector<QString> keys;
  keys.reserve(shown_.size());
  for (const Shown& s : shown_) keys.push_back(s.key);
  return keys;
}

EntryTransition* AnimatedEntries::transitionOf(const QString& key) const {
  for (const Shown& s : shown_) {
    if (s.key == key) return s.box;
  }
  return nullptr;
}

AnimatedSection::AnimatedSection(std::optional<QString> title, std::optional<QString> footer, QWidget* parent)
    : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Without a title, a plain gap takes the header's place, so header_ is never null, unlike
  // footer_.
  header_ = title ? static_cast<QWidget*>(new ListHeader(*title)) : new ListSectionGap;
  column->addWidget(header_);
  entries_ = new AnimatedEntries(true);
  column->addWidget(entries_);
  if (footer) {
    footer_ = new ListFooter(*footer);
    column->addWidget(footer_);
    footer_->hide();
  }
  header_->hide();  // nothing to head until there are entries
}

void AnimatedSection::setEntries(std::vector<AnimatedEntries::Entry> entries) {
  // Header and footer follow the wanted entries: when the list empties they hide at once, while
  // the entries below may still be shrinking.
  const bool any = !entries.empty();
  header_->setVisible(any);
  if (footer_) footer_->setVisible(any);
  entries_->setEntries(std::move(entries));
}

// The section is returned without a parent, so the caller takes it over. Its entries are a first
// build and show without motion.
QWidget* generateAnimatedSection(std::vector<AnimatedEntries::Entry> entries, std::optional<QString> title,
                                 std::optional<QString> footer) {
  auto* section = new AnimatedSection(std::move(title), std::move(footer));
  section->setEntries(std::move(entries));
  return section;
}

// For entries one unit high, the shift at 0 cancels each entry's centre, so they start stacked on
// one line and spread out to no shift at 1. Index 2 at 0.5 gives -1.25.
double UnfoldEntryTransition::shiftAt(double animation, int index) { return -(index + 0.5) * (1.0 - animation); }

double UnfoldEntryTransition::opacityAt(double animation, int index, double count) {
  const double half = count / 2;
  // The distance from the middle of the list, from 0 to 1, which delays the fade. Of five entries,
  // index 2 fades over 0 to 0.5, while indices 0 and 4 have d = 0.8 and fade over 0.4 to 0.9. A
  // count of zero gives no delay.
  const double d = half > 0 ? std::min(1.0, std::abs(half - index - 0.5) / half) : 0.0;
  return Curve::interval(d * 0.5, 0.5 + d * 0.5).transform(animation);
}

UnfoldEntryTransition::CurvedMotion::CurvedMotion(AnimationController& controller) : controller_(controller) {
  // Reads the current status first, as the listener would not report a motion that is already
  // running.
  follow(controller.status());
  status_ = controller.listenStatus([this](AnimationStatus s) { follow(s); });
}

void UnfoldEntryTransition::CurvedMotion::follow(AnimationStatus status) {
  if (status == AnimationStatus::forward || status == AnimationStatus::reverse) {
    // The first direction is held until the controller stops. Turning round midway thus keeps the
    // same curve; switching between the two would make the value jump, as they lie far apart
    // halfway.
    if (!direction_) direction_ = status;
  } else {
    direction_.reset();
  }
}

double UnfoldEntryTransition::CurvedMotion::value() const {
  const AnimationStatus direction = direction_.value_or(controller_.status());
  const auto& curve = direction == AnimationStatus::reverse ? curves::easeInCubic() : curves::easeOutCubic();
  return curve.transform(controller_.value());
}

}  // namespace orvia
