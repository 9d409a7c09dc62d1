/*
 * Keeps a tab index, a fractional animation value and a row of swipeable pages in step.
 * TabController changes the index and animates its value; TabBarView hears the ticks and moves its
 * pages, while swipes travel the other way through onNotification() into the controller's index
 * and offset. Two counters stop these paths from feeding each other: pageMoves_ marks scrolling
 * the view starts itself, and handlingNotification_ marks controller changes made from a scroll.
 * order_ maps slots on screen to tabs and departs from plain order only for moves across several
 * pages.
 */
#include "orvia_ui/lists/tab_view.h"

#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "orvia_ui/runtime/curves.h"
#include "orvia_ui/runtime/scroll_physics.h"

namespace orvia {

TabController::TabController(FrameClock& clock, int tabCount, int initialIndex)
    : tabCount_(tabCount), index_(initialIndex), priorIndex_(initialIndex) {
  AnimationController::Options o;
  o.duration = kMoveDuration;
  // The value is a tab position, not a 0 to 1 progress, so the bounds are wide enough for any
  // index.
  o.lowerBound = -1e9;
  o.upperBound = 1e9;
  o.value = double(initialIndex);
  animation_ = std::make_unique<AnimationController>(clock, o);
  tick_ = animation_->listen([this]() {
    if (moving_ && !animation_->isAnimating()) finishMove();
  });
}

TabController::~TabController() { dispose(); }

void TabController::dispose() {
  // The subscription goes before the animation it listens to. Afterwards the null animation makes
  // the other methods skip their animated work, and a second call does nothing more.
  tick_ = Subscription();
  animation_.reset();
}

double TabController::offset() const { return animation_ ? animation_->value() - index_ : 0.0; }

void TabController::setOffset(double offset) {
  // An unchanged offset returns early, so it does not set the animation value again.
  if (!animation_ || offset == this->offset()) return;
  animation_->setValue(index_ + offset);
}

void TabController::finishMove() {
  moving_ = false;
  if (!animation_) return;
  // Lowered before listeners run, so they see the move as finished.
  --changeDepth_;
  listeners_.notify();
}

// Moves to another tab, at once or over a duration. Listeners hear once for a jump; an animated
// move notifies at its start and again from finishMove(). Going from 0 to 3 leaves priorIndex_ 0
// and index_ 3 from the outset, while the animation value still travels.
void TabController::changeIndex(int value, std::optional<Duration> duration) {
  if (value == index_ || tabCount_ < 2 || !animation_) return;
  priorIndex_ = index_;
  index_ = value;
  if (!duration || duration->count() < 1) {
    // Raised around the assignment, so those listening to the animation take this as an index
    // change and not as a swipe.
    ++changeDepth_;
    animation_->setValue(index_);
    --changeDepth_;
    listeners_.notify();
    return;
  }
  // A move under way counts as cancelled by this one.
  if (moving_) finishMove();
  ++changeDepth_;
  moving_ = true;
  listeners_.notify();
  animation_->animateTo(index_, *duration, curves::ease());
  // The tick listener may have finished the move already; the moving_ check keeps changeDepth_
  // from being lowered twice.
  if (moving_ && !animation_->isAnimating()) finishMove();  // animations disabled: done at once
}

void TabController::setTabCount(int count, int index) {
  // The move is unwound by hand instead of through finishMove(), so the controller's listeners
  // hear once, with the new count and index in place. Clearing moving_ first also keeps the tick
  // listener from finishing it again.
  if (moving_) {
    moving_ = false;
    --changeDepth_;
  }
  tabCount_ = count;
  priorIndex_ = index_ = index;
  if (animation_) animation_->setValue(double(index));
  listeners_.notify();
}

TabBarView::TabBarView(TabController& controller, std::vector<QWidget*> pages, QWidget* parent)
    : QWidget(parent), controller_(controller), shownIndex_(controller.index()) {
  init(std::move(pages));
}

TabBarView::TabBarView(TabController& controller, int count, PageBuilder build, QWidget* parent)
    : QWidget(parent), controller_(controller), build_(std::move(build)), shownIndex_(controller.index()) {
  // Null entries stand for pages not built yet; buildNearPages() fills them as they come near.
  init(std::vector<QWidget*>(std::size_t(std::max(0, count)), nullptr));
}

// updateChildren() comes before the last jump because jumpToPage() takes the scroll range from the
// size of order_.
void TabBarView::init(std::vector<QWidget*> pages) {
  FrameClock& clock = FrameClock::of(this);
  position_ = std::make_unique<ScrollPosition>(clock, std::make_shared<ClampingScrollPhysics>());
  pageMotion_ = std::make_unique<AnimationController>(clock, TabController::kMoveDuration);
  motionTick_ = pageMotion_->listen([this]() {
    // pageMotion_ runs linearly and the curve is applied here: from 400 to 800 px, an eased value
    // of 0.25 puts the position at 500.
    const double t = curves::ease().transform(pageMotion_->value());
    position_->jumpTo(motionFrom_ + (motionTo_ - motionFrom_) * t);
    // Done at the end of the motion (setting its start value notifies too).
    if (pageMotion_->value() >= 1.0 && !pageMotion_->isAnimating() && pageMotionDone_) {
      // Emptied before the call, so the callback can start another motion and store its own
      // completion.
      std::exchange(pageMotionDone_, nullptr)();
    }
  });
  lifetime_.add(position_->listen([this]() { placePages(); }));
  lifetime_.add(position_->listenNotifications([this](const ScrollNotification& n) { onNotification(n); }));
  if (controller_.animation()) lifetime_.add(controller_.animation()->listen([this]() { onControllerTick(); }));
  gestures_ = std::make_unique<GestureDetector>(this);
  DragCallbacks drag;
  drag.onStart = [this](QPointF) { beginSwipe(); };
  drag.onUpdate = [this](QPointF d, QPointF) { swipeBy(d.x()); };
  drag.onEnd = [this](QPointF v) { endSwipe(v.x()); };
  // A cancelled drag settles like a release without speed, on the nearest page.
  drag.onCancel = [this]() { endSwipe(0); };
  gestures_->add(std::make_unique<DragGestureRecognizer>(DragAxis::horizontal, drag));
  adopt(pages);
  pages_ = std::move(pages);
  updateChildren();
  jumpToPage(shownIndex_);
}

// The page becomes the panel's child, so deleting the panel deletes the page too.
TabPanel::TabPanel(QWidget* page, QWidget* parent) : QWidget(parent), page_(page) {
  page_->setParent(this);
  page_->show();
}

AccessibleNode TabPanel::accessibleNode() const {
  AccessibleNode node;
  node.role = QAccessible::Pane;
  node.description = QStringLiteral("tabpanel");
  node.selected = selected_;
  return node;
}

void TabPanel::resizeEvent(QResizeEvent*) { page_->setGeometry(rect()); }

void TabBarView::adopt(const std::vector<QWidget*>& pages) {
  for (QWidget* p : pages) {
    // Skips placeholders and pages that already have a panel, so a page handed in again keeps its
    // panel.
    if (p && !panels_.count(p)) panels_[p] = new TabPanel(p, this);
  }
}

TabPanel* TabBarView::panelOf(QWidget* page) const {
  auto it = panels_.find(page);
  return it == panels_.end() ? nullptr : it->second;
}

TabBarView::~TabBarView() = default;

double TabBarView::page() const { return position_->pixels() / pageWidth(); }

// During a move the new list only waits in pendingPages_, and a later call replaces it.
// updateChildren() puts it in place.
void TabBarView::setPages(std::vector<QWidget*> pages) {
  adopt(pages);
  pendingPages_ = std::move(pages);
  hasPendingPages_ = true;
  // The displayed pages stay until the move has finished.
  if (pageMoves_ == 0) updateChildren();
}

void TabBarView::setPageCount(int count) {
  pendingPages_.assign(std::size_t(std::max(0, count)), nullptr);
  hasPendingPages_ = true;
  if (pageMoves_ == 0) updateChildren();
}

std::vector<QWidget*> TabBarView::order() const {
  std::vector<QWidget*> out;
  out.reserve(order_.size());
  // Position in the result is the slot on screen, the value the page of the tab shown there.
  for (int tab : order_) out.push_back(pages_[std::size_t(tab)]);
  return out;
}

// Installs pending pages and puts the slots back in tab order, undoing the swap of
// moveToCurrentIndex().
void TabBarView::updateChildren() {
  const bool replaced = hasPendingPages_;
  if (hasPendingPages_) {
    pages_ = std::move(pendingPages_);
    pendingPages_.clear();
    hasPendingPages_ = false;
    // Built-on-demand pages are asked for again below; the ones handed back keep their panels.
    if (!build_) releaseLeftPages();
  }
  order_.resize(pages_.size());
  for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = int(i);
  if (replaced) {
    shownIndex_ = controller_.index();
    jumpToPage(shownIndex_);
  }
  placePages();
  // With a builder, old panels go only after placePages() has asked for pages again, since the
  // builder may return a widget that already has one.
  if (replaced && build_) releaseLeftPages();
}

// Builds the pages needed soon and deletes the rest. With index 4 shown and the position at 4.3,
// tabs 3 to 5 are kept. At most 3 + 1 + 2 = 6 marks are made, which fits the array; a tab marked
// twice is built once.
void TabBarView::buildNearPages() {
  if (!build_ || pages_.empty()) return;
  const int count = int(pages_.size());
  int near[8];
  int n = 0;
  const auto mark = [&](int tab) {
    if (tab >= 0 && tab < count && n < 8) near[n++] = tab;
  };
  for (int d = -1; d <= 1; ++d) mark(controller_.index() + d);
  mark(shownIndex_);
  const double at = page();
  for (int slot = int(std::floor(at)); slot <= int(std::ceil(at)); ++slot) {
    if (slot >= 0 && slot < count) mark(order_[std::size_t(slot)]);
  }
  const auto isNear = [&](int tab) { return std::find(near, near + n, tab) != near + n; };
  for (int tab = 0; tab < count; ++tab) {
    QWidget*& page = pages_[std::size_t(tab)];
    if (!page || isNear(tab)) continue;
    auto it = panels_.find(page);
    // The entry is cleared before the panel goes, since the page is deleted with it.
    page = nullptr;
    if (it != panels_.end()) {
      delete it->second;
      panels_.erase(it);
    }
  }
  for (int i = 0; i < n; ++i) {
    QWidget*& page = pages_[std::size_t(near[i])];
    if (page) continue;
    page = build_(near[i]);
    adopt({page});
  }
}

void TabBarView::releaseLeftPages() {
  const std::unordered_set<QWidget*> kept(pages_.begin(), pages_.end());
  for (auto it = panels_.begin(); it != panels_.end();) {
    if (kept.count(it->first)) {
      ++it;
      continue;
    }
    delete it->second;
    it = panels_.erase(it);
  }
}

void TabBarView::placePages() {
  buildNearPages();
  const double w = pageWidth();
  std::unordered_set<QWidget*> placed;
  for (std::size_t i = 0; i < order_.size(); ++i) {
    QWidget* const page = pages_[std::size_t(order_[i])];
    if (!page) continue;
    placed.insert(page);
    TabPanel* panel = panelOf(page);
    // Slot i sits at i page widths less the scroll: with pages 400 wide and a position of 500,
    // slot 1 is at -100 and slot 2 at 300.
    panel->setGeometry(int(std::round(double(i) * w - position_->pixels())), 0, width(), height());
    panel->page()->setGeometry(0, 0, width(), height());
    panel->show();
  }
  // Null for an index without a built page. No panel has a null key, so then none is marked
  // selected.
  QWidget* const selected = !pages_.empty() && controller_.index() >= 0 && std::size_t(controller_.index()) < pages_.size()
                                ? pages_[std::size_t(controller_.index())]
                                : nullptr;
  for (auto& [page, panel] : panels_) {
    panel->setSelected(page == selected);
    if (!placed.count(page)) panel->hide();
  }
}

// The position is in pixels, so a new width needs a new jump to stay on the same page. At page 0
// the position remains 0, yet the panels still need their new size, hence the direct placePages().
void TabBarView::resizeEvent(QResizeEvent*) {
  jumpToPage(shownIndex_);
  placePages();
}

void TabBarView::jumpToPage(int page) {
  // While this is raised, onNotification() ignores the scroll, so the jump does not write back to
  // the controller.
  ++pageMoves_;
  const double w = pageWidth();
  // Four pages of 400 give a range of 1200. Subtracting in double keeps an empty order_ from
  // wrapping round before max() makes it 0.
  position_->applyDimensions(w, 0, std::max(0.0, (double(order_.size()) - 1) * w));
  position_->jumpTo(page * w);
  --pageMoves_;
}

void TabBarView::animateToPage(int page, std::function<void()> done) {
  // Stays raised until the stored callback runs, so scroll reports are ignored and new page lists
  // wait in the meantime.
  ++pageMoves_;
  motionFrom_ = position_->pixels();
  motionTo_ = page * pageWidth();
  pageMotionDone_ = [this, done = std::move(done)]() {
    --pageMoves_;
    if (done) done();
  };
  pageMotion_->forward(0.0);
  // Covers a motion that is complete as soon as it starts; if the listener has already run the
  // callback, it is empty here.
  if (pageMotionDone_ && pageMotion_->value() >= 1.0 && !pageMotion_->isAnimating()) {
    std::exchange(pageMotionDone_, nullptr)();
  }
}

void TabBarView::onControllerTick() {
  // Ticks caused by the view's own swipe handling, or by a mere offset change, must not start a
  // page move.
  if (handlingNotification_ > 0 || !controller_.indexIsChanging()) return;
  if (controller_.index() != shownIndex_) {
    shownIndex_ = controller_.index();
    moveToCurrentIndex();
  }
}

void TabBarView::moveToCurrentIndex() {
  if (std::abs(page() - shownIndex_) < 1e-9) return;
  const int previous = controller_.priorIndex();
  if (std::abs(shownIndex_ - previous) == 1) {
    animateToPage(shownIndex_, [this]() { updateChildren(); });
    return;
  }
  // Put the page on screen next to the destination, then travel one page.
  const int neighbour = previous < shownIndex_ ? shownIndex_ - 1 : shownIndex_ + 1;
  // Going from tab 0 to 3 of five swaps slots 2 and 0, giving the order 2, 1, 0, 3, 4. The view
  // jumps to slot 2, which still shows tab 0, and then travels a single page to slot 3.
  std::swap(order_[std::size_t(neighbour)], order_[std::size_t(previous)]);
  jumpToPage(neighbour);
  placePages();
  animateToPage(shownIndex_, [this]() {
    updateChildren();
    placePages();
  });
}

void TabBarView::beginSwipe() {
  // The page motion writes the same position as the drag, so it stops first.
  pageMotion_->stop();
  position_->beginDrag();
}

void TabBarView::swipeBy(double dx) { position_->updateDrag(dx); }

void TabBarView::endSwipe(double velocity) {
  // Ended without velocity, because the page motion below does the settling.
  position_->endDrag(0);
  // Snap to a page: a fling picks the page in its direction, a slow release the nearest.
  double target = std::round(page());
  // From page 1.2 a velocity of -500 goes on to 2, while 0 or 500 return to 1. The small margin
  // keeps rounding noise around a whole page from adding a page.
  if (velocity < -300) target = std::ceil(page() - 1e-9);
  if (velocity > 300) target = std::floor(page() + 1e-9);
  target = std::clamp(target, 0.0, std::max(0.0, double(order_.size()) - 1));
  motionFrom_ = position_->pixels();
  motionTo_ = target * pageWidth();
  // pageMoves_ is not raised here, so the controller's offset follows the settling pages. The end
  // notification then fixes the final index.
  pageMotionDone_ = [this]() {
    ScrollNotification end;
    end.kind = ScrollNotification::Kind::end;
    onNotification(end);
  };
  pageMotion_->forward(0.0);
}

void TabBarView::onNotification(const ScrollNotification& n) {
  if (pageMoves_ > 0 || handlingNotification_ > 0 || n.depth != 0 || !controller_.animation()) return;
  ++handlingNotification_;
  const double p = page();
  if (n.kind == ScrollNotification::Kind::update && !controller_.indexIsChanging()) {
    // More than one page from the index, the index moves first so the offset stays within range:
    // index 1 at page 2.1 becomes index 2 with offset 0.1.
    if (std::abs(p - controller_.index()) > 1) {
      controller_.setIndex(int(std::round(p)));
      shownIndex_ = controller_.index();
    }
    syncControllerOffset();
  } else if (n.kind == ScrollNotification::Kind::end && !pageMotion_->isAnimating()) {
    controller_.setIndex(int(std::round(p)));
    shownIndex_ = controller_.index();
    // Sets what remains between the page position and the new index, unless an index change is
    // already moving the animation.
    if (!controller_.indexIsChanging()) syncControllerOffset();
  }
  --handlingNotification_;
}

void TabBarView::syncControllerOffset() { controller_.setOffset(std::clamp(page() - controller_.index(), -1.0, 1.0)); }

}  // namespace orvia
