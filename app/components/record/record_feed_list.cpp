#include "components/record/record_feed_list.h"

#include "orvia_ui/navigation/route_motion_hold.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include <cmath>
#include <vector>

#include "orvia_ui/lists/scrollbar.h"
#include "orvia_ui/theme/theme.h"

namespace veldra {

namespace {
// The newest end: the settling spring and a drag's last move stop a hair short of the edge
// (some 1e-5 px), which reads as the end all the same.
constexpr double kAtEndTolerance = 0.5;
}  // namespace

void RecordFeedIndex::setKeys(QStringList keys) {
  QStringList old = std::move(keys_);
  keys_ = std::move(keys);
  full_.reset();
  previous_ = std::move(current_);
  current_.clear();
  shift_ = 0;
  if (!keys_.isEmpty()) {
    // Records dropped from the head move every remaining row's index down by p; the stripes
    // stay on the same records.
    const QString& first = keys_.first();
    qsizetype p = -1;
    if (const auto it = previous_.constFind(first); it != previous_.constEnd() && *it < old.size() && old[*it] == first) {
      p = *it;
    } else {
      p = old.indexOf(first);
    }
    if (p >= 0) {
      shift_ = p;
      parity_ += p;
      return;
    }
  }
  parity_ = 0;
}

void RecordFeedIndex::noteBuilt(qsizetype index) {
  if (index >= 0 && index < keys_.size()) current_.insert(keys_[index], index);
}

std::optional<qsizetype> RecordFeedIndex::indexOf(const QString& key) {
  if (const auto it = current_.constFind(key); it != current_.constEnd() && *it < keys_.size() && keys_[*it] == key) {
    return *it;
  }
  if (const auto it = previous_.constFind(key); it != previous_.constEnd()) {
    const qsizetype candidate = *it - shift_;
    if (candidate < 0) return std::nullopt;  // dropped with the head
    if (candidate < keys_.size() && keys_[candidate] == key) return candidate;
  }
  if (!full_) {
    full_.emplace();
    full_->reserve(keys_.size());
    for (qsizetype i = 0; i < keys_.size(); ++i) full_->insert(keys_[i], i);
  }
  if (const auto it = full_->constFind(key); it != full_->constEnd()) return *it;
  return std::nullopt;
}

std::size_t recordRowAtFraction(double fraction, std::size_t rows) {
  if (rows == 0) return 0;
  const double f = std::clamp(fraction, 0.0, 1.0);
  return std::min(rows - 1, std::size_t(std::floor(f * double(rows - 1) + 0.5)));
}

RecordFeedList::RecordFeedList(Config config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
  view_ = std::make_unique<orvia::OrviaListView>(static_cast<orvia::ListChildDelegate&>(*this), this);
  // Only the visible rows while the page arrives; the list's normal extent once it has settled.
  view_->setCacheExtent(0);
  arrival_ = new orvia::ArrivalCacheExtentMixin(this, [this] { view_->setCacheExtent(kRecordListCacheExtent); });
  view_->setRowRasters(false);
  view_->installEventFilter(this);
  view_->onTap = [this](std::size_t row) {
    if (!config_.onTap) return;
    const auto rect = view_->itemRect(row);
    const QPointF inRow = rect ? lastPress_ - rect->topLeft() : QPointF();
    config_.onTap(recordIndexOfRow(row), inRow);
  };
  view_->onActivate = [this](std::size_t row) {
    if (config_.onTap) config_.onTap(recordIndexOfRow(row), QPointF(-1, -1));
  };
  scrollSub_ = view_->position().listenNotifications([this](const orvia::ScrollNotification& n) { onScroll(n); });
  if (config_.scrollLabel) bar_ = std::make_unique<RecordScrollbar>(view_.get(), config_.scrollLabel);
}

RecordFeedList::~RecordFeedList() {
  scrollSub_.reset();
  bar_.reset();  // it holds the view's position
  view_.reset();
}

RecordScrollbar::RecordScrollbar(orvia::OrviaListView* view, std::function<std::optional<QString>(double)> label)
    : view_(view), bar_(new orvia::FloatingScrollbar(view->position(), view)) {
  bar_->scrollbar().setScrubbable(&view->position());
  bar_->labelBuilder = std::move(label);
  theme_ = std::make_unique<orvia::WidgetThemeContext>(view, [this] { colour(); });
  colour();
  view->installEventFilter(this);
  bar_->setGeometry(view->rect());
  bar_->show();  // the view may be shown already
}

RecordScrollbar::~RecordScrollbar() {
  view_->removeEventFilter(this);
  theme_.reset();
  delete bar_;
}

bool RecordScrollbar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
    bar_->setGeometry(view_->rect());
    bar_->raise();
  }
  return QObject::eventFilter(watched, event);
}

void RecordScrollbar::colour() {
  const orvia::ThemeDataPtr theme = orvia::Theme::of(*theme_);
  const orvia::ColorScheme& c = theme->colorScheme();
  bar_->setColours(c.surfaceContainerHighest.toQColor(), c.onSurface.toQColor(), c.onSurfaceVariant.toQColor(),
                   c.shadow.toQColor());
  bar_->setPlatform(theme->platform());
  bar_->scrollbar().setDark(theme->brightness() == orvia::Brightness::dark);
}

void RecordFeedList::resizeEvent(QResizeEvent*) { view_->setGeometry(rect()); }

bool RecordFeedList::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_.get()) {
    if (event->type() == QEvent::MouseButtonPress) {
      lastPress_ = static_cast<QMouseEvent*>(event)->position();
    } else if (event->type() == QEvent::ContextMenu && config_.onContextMenu) {
      auto* e = static_cast<QContextMenuEvent*>(event);
      if (const auto row = view_->indexAt(e->pos())) {
        config_.onContextMenu(recordIndexOfRow(*row), e->globalPos());
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

void RecordFeedList::setPadding(double top, double bottom) { view_->setPadding(top, bottom); }

orvia::ItemKey RecordFeedList::keyOf(std::size_t row) const {
  return ids_.value(index_.keys()[recordIndexOfRow(row)]).key;
}

std::optional<std::size_t> RecordFeedList::indexOfKey(orvia::ItemKey key) const {
  const auto name = names_.constFind(key);
  if (name == names_.constEnd()) return std::nullopt;
  const auto i = const_cast<RecordFeedIndex&>(index_).indexOf(*name);
  if (!i) return std::nullopt;
  return std::size_t(index_.size() - 1 - *i);
}

std::unique_ptr<orvia::ListItem> RecordFeedList::build(std::size_t row, std::unique_ptr<orvia::ListItem> recycled) {
  const qsizetype i = recordIndexOfRow(row);
  index_.noteBuilt(i);
  return config_.build(i, index_.striped(i), std::move(recycled));
}

void RecordFeedList::setKeys(QStringList keys) {
  // Ids of the kit list: kept for keys still present, fresh for new ones.
  const quint64 generation = ++generation_;
  for (const QString& k : std::as_const(keys)) {
    Id& id = ids_[k];
    if (id.key == 0) {
      id.key = nextId_++;
      names_.insert(id.key, k);
    }
    id.seen = generation;
  }
  // Keys that just left stay resolvable for this change (the list drops their rows).
  std::vector<orvia::ItemKey> left;
  for (auto it = ids_.begin(); it != ids_.end();) {
    if (it->seen != generation) {
      left.push_back(it->key);
      it = ids_.erase(it);
    } else {
      ++it;
    }
  }
  index_.setKeys(std::move(keys));
  if (following_) {
    // Following: the newest rows show at the top; no row holds the view.
    view_->dataChanged([](orvia::ItemKey) { return false; });
    pinToEnd();
  } else {
    view_->dataChanged();
    resumeIfItFits();
  }
  // Drop names of keys gone now that the list has re-indexed.
  for (const orvia::ItemKey id : left) names_.remove(id);
}

// Read away from the end, the list shrank (a search, a filter) until it fits its view: there
// is nothing left to scroll back with, and the view stands at the end, so following resumes.
// After this turn: the owner's answer gives this list its next keys.
void RecordFeedList::resumeIfItFits() {
  view_->layoutIfNeeded();
  if (view_->position().metrics().maxScrollExtent > kAtEndTolerance) return;
  QPointer<RecordFeedList> self(this);
  QTimer::singleShot(0, this, [self] {
    if (!self || self->following_ || self->view_->position().activity() == orvia::ScrollPosition::Activity::drag) return;
    if (self->view_->position().metrics().maxScrollExtent > kAtEndTolerance) return;
    self->following_ = true;
    if (self->config_.onReachEnd) self->config_.onReachEnd();
  });
}

void RecordFeedList::refreshRows() {
  if (following_) {
    view_->dataChanged([](orvia::ItemKey) { return false; });
    pinToEnd();
  } else {
    view_->dataChanged();
  }
}

// The rows kept from the last list keep their places in the layout, which would push the new
// rows above the view (and, being a scroll that ends away from the end, stop the following):
// laid out now and brought back to the top, quietly, as this is no scroll of the user's.
void RecordFeedList::pinToEnd() {
  pinning_ = true;
  view_->layoutIfNeeded();
  if (view_->position().pixels() != 0) view_->position().jumpTo(0);
  pinning_ = false;
}

bool RecordFeedList::cacheWidened() const { return arrival_->widened(); }

bool RecordFeedList::atEnd() const { return view_->position().pixels() <= kAtEndTolerance; }

void RecordFeedList::setFollowing(bool following) {
  if (following == following_) return;
  following_ = following;
  if (following_ && !atEnd()) view_->position().jumpTo(0);
}

void RecordFeedList::onScroll(const orvia::ScrollNotification& n) {
  using Kind = orvia::ScrollNotification::Kind;
  if (pinning_) return;
  if (n.kind == Kind::update && n.byUser && following_ && n.metrics.pixels > kAtEndTolerance) {
    following_ = false;
    if (config_.onLeaveEnd) config_.onLeaveEnd();
  } else if (n.kind == Kind::end) {
    const bool end = n.metrics.pixels <= kAtEndTolerance;
    if (following_ && !end) {
      following_ = false;
      if (config_.onLeaveEnd) config_.onLeaveEnd();
    } else if (!following_ && end) {
      following_ = true;
      if (config_.onReachEnd) config_.onReachEnd();
    }
  }
}

}  // namespace veldra
