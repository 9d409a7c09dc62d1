/*
 * Puts live figures on the dashboard: counts of connections, requests and DNS queries, and the
 * memory used by the app and the core, with the sheets that open from them. Request and DNS counts
 * are pushed by state providers through a throttle, while the connection count and memory are
 * polled. A poll is a coroutine that can outlast its widget, so after an await it checks that the
 * widget still exists and that the poll is current before it changes what is shown. The memory
 * card and its detail sheet read through the same function, and the card stops its own polling
 * while the sheet is open.
 */
#include "views/dashboard/cards/live_cards.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

#include "actions/core_commands.h"
#include "base/completion.h"
#include "components/active_polling.h"
#include "components/list_item.h"
#include "components/page_scaffold.h"
#include "components/settings_rows.h"
#include "l10n/app_localizations.h"
#include "manager/dialogs.h"
#include "models/number_format.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/press/press_surface.h"
#include "orvia_ui/runtime/animation_controller.h"
#include "orvia_ui/runtime/curves.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "orvia_ui/sheets/paged_sheet.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "orvia_ui/shapes/app_shape.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/theme/spacing.h"
#include "state/providers/core_reads.h"
#include "state/providers/runtime_providers.h"
#include "system/process_memory_platform.h"
#include "views/dashboard/dashboard_blocks.h"
#include "views/dashboard/dashboard_card.h"
#include "views/dashboard/dashboard_glyphs.h"
#include "views/connection/requests_view.h"
#include "views/dns_queries/dns_queries_view.h"

namespace veldra {

namespace {

// Shared by the connection count, the memory card and the memory sheet, so the three refresh at
// the same pace.
constexpr Millis kPollInterval{2000};

// The layout is installed on `w` with no margins; a caller that wants margins sets them afterwards
// on the returned layout, as the memory sheet's overview does.
QVBoxLayout* column(QWidget* w, int spacing = 0) {
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(spacing);
  return l;
}

// Rethrowing is how the text is got out of an exception_ptr. `e` must hold an exception, since
// rethrowing a null one is undefined; the callers here pass one they have just caught. Anything
// not derived from std::exception ends as "unknown error".
QString failureText(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return QString::fromUtf8(x.what());
  } catch (...) {
  }
  return QStringLiteral("unknown error");
}

QString sizeText(qint64 bytes) {
  const TrafficShow t = traffic(double(bytes));
  return t.value + u' ' + t.unit;
}

}  // namespace

// ---- feeds

QString dashboardFeedLabel(DashboardFeed feed) {
  const AppLocalizations t;
  switch (feed) {
    case DashboardFeed::connections: return t.liveConnections();
    case DashboardFeed::requests: return t.recentRequests();
    case DashboardFeed::dns: return t.dnsQueries();
  }
  return {};
}

namespace {

// A feed page fills the sheet: the paged sheet is as tall as its page says, and a feed scrolls
// within whatever height it gets, so it asks for the whole window (the sheet keeps it within
// its own height).
class FeedSheetPage : public QWidget {
 public:
  explicit FeedSheetPage(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  void setPage(QWidget* page) { layout()->addWidget(page); }
  bool hasHeightForWidth() const override { return true; }
  // A widget without a parent is its own window, and would then answer with its own height; that
  // case gets the fixed 800 instead. The width plays no part in the result.
  int heightForWidth(int) const override { return window() && window() != this ? window()->height() : 800; }
  QSize sizeHint() const override { return QSize(400, heightForWidth(400)); }
};

}  // namespace

double dashboardFeedInitialOffset(DashboardFeed feed) {
  // The recorded feeds open at their newest end: the far end of the list, clamped by the sheet.
  return feed == DashboardFeed::connections ? 0 : std::numeric_limits<double>::max();
}

// The page is built inside nested callbacks, so they capture the container's pointer and the feed
// by value and nothing of this call's stack. The container must outlive the sheet. The sheet's
// scroll controller is handed down to the feed view, which is how the list and the sheet share one
// scroll.
void openDashboardFeed(QWidget* context, state::Container& container, DashboardFeed feed) {
  state::Container* c = &container;
  (void)orvia::showSnapSheet(
      context,
      [c, feed](QWidget* parent, orvia::SheetScrollController* scroll) -> QWidget* {
        return new orvia::NestedPagedSheet(
            [c, feed, scroll](QWidget* parent) -> QWidget* {
              auto* page = new FeedSheetPage(parent);
              switch (feed) {
                case DashboardFeed::connections: page->setPage(new RequestsView(*c, RequestFeed::live, page, scroll)); break;
                case DashboardFeed::requests: page->setPage(new RequestsView(*c, RequestFeed::recent, page, scroll)); break;
                case DashboardFeed::dns: page->setPage(new DnsQueriesView(*c, page, scroll)); break;
              }
              return page;
            },
            {}, {}, parent);
      },
      dashboardFeedInitialOffset(feed));
}

// ---- throttled counts

ThrottledCount::ThrottledCount(qint64 initial, std::function<void(qint64)> show, Clock* clock)
    : show_(std::move(show)), clock_(clock ? clock : &appClock()), count_(initial), latest_(initial) {}

ThrottledCount::~ThrottledCount() { timer_.cancel(); }

// The first push starts the timer and later ones only replace `latest_`, so a burst costs one
// update: after 5, 6 and 9 within one interval, only 9 is shown. While inactive the value is
// stored without a timer, ready for setActive.
void ThrottledCount::push(qint64 value) {
  latest_ = value;
  if (!active_ || timer_active_) return;
  timer_active_ = true;
  // The callback holds a watch on the object's lifetime and tests it before touching any member,
  // in addition to the cancel in the destructor.
  timer_ = clock_->schedule(kInterval, [this, alive = lifetime_.watch()] {
    if (!alive) return;
    // Cleared before `show_` runs, so a push made from inside `show_` can start the next interval.
    timer_active_ = false;
    count_ = latest_;
    if (show_) show_(count_);
  });
}

// Turning off drops the pending update and must also clear `timer_active_`, or push would go on
// waiting for a timer that no longer exists. Turning on shows the latest value at once instead of
// after an interval. Repeating the current state does nothing.
void ThrottledCount::setActive(bool active) {
  if (active == active_) return;
  active_ = active;
  if (!active) {
    timer_.cancel();
    timer_active_ = false;
    return;
  }
  count_ = latest_;
  if (show_) show_(count_);
}

// ---- connection stats

namespace {

// One counter: the count over the feed's label, pressable.
QWidget* statCell(DashboardFeed feed, DashboardLine** count, std::function<void()> onTap) {
  // Builds the figure and its label in one column and returns the press surface around them. The
  // figure's line is handed back through `count`, so the card can change its text later.
  auto* inner = new QWidget;
  auto* col = column(inner, 2);
  *count = new DashboardLine(QStringLiteral("0"), [](const orvia::ThemeData& th) {
    orvia::TextStyle s = DashboardText::figure(th, orvia::AppTextStyle::title2);
    s.letterSpacing = 0;
    return s;
  });
  (*count)->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  col->addWidget(*count);
  auto* label = new DashboardLine(dashboardFeedLabel(feed), DashboardText::label);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  col->addWidget(label);
  orvia::PressSurfaceConfig pc;
  pc.color = orvia::Color::fromQColor(QColor(0, 0, 0, 0));
  // The card pads its content by 8, so a radius smaller by 8 keeps the cell's corners concentric
  // with the card's: a card radius of 20 would give 12.
  pc.shape = orvia::AppShape::all(dashboardCardRadius(DashboardDensity::mobile) - 8);
  pc.padding = QMarginsF(4, 10, 4, 10);
  pc.onPressed = std::move(onTap);
  pc.childFills = true;
  auto* press = new orvia::PressSurface(pc, inner);
  press->setAccessibleName(dashboardFeedLabel(feed));
  return press;
}

}  // namespace

ConnectionStatsCard::ConnectionStatsCard(state::Container& container, bool showDns, QWidget* parent, LivePollHooks hooks)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("connectionStatsCard"));
  auto* body = new QWidget;
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  std::vector<DashboardFeed> feeds{DashboardFeed::connections, DashboardFeed::requests};
  if (showDns) feeds.push_back(DashboardFeed::dns);
  for (DashboardFeed f : feeds) {
    // The feed's enum value is the index into `counts_`. The rest of the class relies on
    // connections being 0, requests 1 and DNS 2, so reordering the enum would put figures in the
    // wrong cells.
    row->addWidget(statCell(f, &counts_[int(f)], [this, f] { openDashboardFeed(this, container_, f); }), 1);
  }
  auto* card = new DashboardCard({.padding = QMarginsF(8, 8, 8, 8), .semanticLabel = AppLocalizations().connectionStats()}, body);
  column(this)->addWidget(card);

  auto show = [](DashboardLine* line) { return [line](qint64 n) { line->setText(dashboardCount(n)); }; };
  // ThrottledCount does not call its show function when constructed, so the starting count is
  // written to the line by hand just after.
  requests_ = std::make_unique<ThrottledCount>(container_.read(state::requestCountProvider), show(counts_[1]));
  counts_[1]->setText(dashboardCount(requests_->shown()));
  lifetime_ += container_.listen(state::requestCountProvider, [this](const auto&, const qint64& n) { requests_->push(n); });
  if (showDns) {
    dns_ = std::make_unique<ThrottledCount>(container_.read(state::dnsQueryCountProvider), show(counts_[2]));
    counts_[2]->setText(dashboardCount(dns_->shown()));
    lifetime_ += container_.listen(state::dnsQueryCountProvider, [this](const auto&, const qint64& n) { dns_->push(n); });
  }
  polling_ = std::make_unique<ActivePolling>(
      this, ActivePolling::Config{.hostName = QStringLiteral("dashboard connections"),
                                  .interval = kPollInterval,
                                  .poll = [this](ActivePolling::IsCurrent isCurrent) { return poll(std::move(isCurrent)); },
                                  .lifecycle = hooks.lifecycle,
                                  .clock = hooks.clock});
}

// Polling and the provider listeners are stopped here, while the throttled counts still exist; a
// listener that ran during member destruction could push into one already gone.
ConnectionStatsCard::~ConnectionStatsCard() {
  polling_.reset();
  lifetime_.end();
}

// The DNS cell is built only when asked for, so a feed without a line answers with an empty
// string.
QString ConnectionStatsCard::countShown(DashboardFeed feed) const { return counts_[int(feed)] ? counts_[int(feed)]->text() : QString(); }

// Without a connected core the count is set to 0 and the core is not asked. After a failed read
// the last count stays on the card and the error is logged.
QCoro::Task<void> ConnectionStatsCard::poll(std::function<bool()> isCurrent) {
  if (container_.read(state::coreStatusProvider) != CoreStatus::connected) {
    counts_[0]->setText(dashboardCount(0));
    co_return;
  }
  QPointer<ConnectionStatsCard> self = this;
  std::exception_ptr failure;
  qint64 count = 0;
  try {
    count = co_await state::readConnectionCount(container_);
  } catch (...) {
    // The exception is kept rather than logged here, so that the check below comes first: a poll
    // that is out of date, or whose card is gone, ends without a log entry.
    failure = std::current_exception();
  }
  if (!self || !isCurrent()) co_return;
  if (failure) {
    state::logCoreFailure(QStringLiteral("dashboard connections error: ") + failureText(failure), failure);
    co_return;
  }
  counts_[0]->setText(dashboardCount(count));
}

// Counts reach the lines only while the card is visible. Activating also brings them up to date
// with what was pushed while it was hidden.
void ConnectionStatsCard::showEvent(QShowEvent*) {
  requests_->setActive(true);
  if (dns_) dns_->setActive(true);
}

void ConnectionStatsCard::hideEvent(QHideEvent*) {
  requests_->setActive(false);
  if (dns_) dns_->setActive(false);
}

// ---- memory

MemorySnapshot MemorySnapshot::resolve(const std::optional<CoreMemoryStats>& stats, qint64 appBytes) {
  // Without core stats the core part is 0, so the total is the app's memory alone; the empty
  // `stats` still tells "not running" apart from a core that reports zero.
  return MemorySnapshot{appBytes, stats ? stats->rss : 0, stats};
}

// What the core's resident size holds beyond the four named parts. With a core of 100 and parts of
// 50, 20, 5 and 10 it is 15; if the parts add up to more than the core, it is 0 rather than
// negative.
qint64 MemorySnapshot::coreOther() const {
  if (!stats) return 0;
  const qint64 rest = core - stats->heapInuse - stats->heapIdle - stats->stackInuse - stats->runtimeOther;
  return std::max<qint64>(0, rest);
}

// Whole percentages, one for each input in the same order. Negative sizes count as 0, and a total
// of 0 gives all zeros. Shares are rounded one by one, so they need not add up to 100: three equal
// sizes give 33, 33 and 33. A part under half a percent becomes 0.
std::vector<int> memoryBarShares(const std::vector<qint64>& bytes) {
  qint64 total = 0;
  for (qint64 b : bytes) total += std::max<qint64>(0, b);
  std::vector<int> out;
  for (qint64 b : bytes) out.push_back(total <= 0 ? 0 : int(std::lround(double(std::max<qint64>(0, b)) * 100 / double(total))));
  return out;
}

// A failure is logged here and comes back as nullopt, so callers keep their last snapshot and need
// no error handling. The container is held by reference across the await and must outlive the
// read.
QCoro::Task<std::optional<MemorySnapshot>> readMemory(state::Container& container) {
  try {
    const qint64 app = platform::processResidentBytes();
    const std::optional<CoreMemoryStats> stats = co_await state::readMemoryStats(container);
    co_return MemorySnapshot::resolve(stats, app);
  } catch (...) {
    const auto e = std::current_exception();
    state::logCoreFailure(QStringLiteral("updateMemory error: ") + failureText(e), e);
  }
  co_return std::nullopt;
}

MemoryBar::MemoryBar(QWidget* parent) : QWidget(parent), theme_(this, [this] { update(); }) {
  setFixedHeight(8);
  motion_ = std::make_unique<orvia::AnimationController>(orvia::FrameClock::of(this), orvia::milliseconds(300));
  repaint_ = motion_->listen([this] { update(); });
}

MemoryBar::~MemoryBar() = default;

// Sizes become rounded shares first, so a change too small to move a percentage starts no
// animation. Sizes of 300 and 100 give flexes of 7500 and 2500 with a gap of 2 before the second.
void MemoryBar::setParts(std::vector<std::pair<qint64, QColor>> parts) {
  std::vector<qint64> bytes;
  for (const auto& [b, c] : parts) bytes.push_back(b);
  const auto shares = memoryBarShares(bytes);
  std::vector<double> flex, gaps;
  bool anyBefore = false;
  for (std::size_t i = 0; i < shares.size(); ++i) {
    flex.push_back(shares[i] * 100.0);
    // A gap goes only between two visible segments. Shares of 0 and 100 get none, so the bar does
    // not start with an empty strip.
    gaps.push_back(i > 0 && shares[i] > 0 && anyBefore ? 2.0 : 0.0);
    anyBefore = anyBefore || shares[i] > 0;
  }
  // Blending works index by index, so a first call or a different number of parts jumps straight
  // to the end state. This must be worked out before `parts_` is replaced.
  const bool first = parts_.empty() || parts.size() != parts_.size();
  parts_ = std::move(parts);
  if (first) {
    fromFlex_ = toFlex_ = flex;
    fromGaps_ = toGaps_ = gaps;
    motion_->setValue(1);
  } else if (flex != toFlex_ || gaps != toGaps_) {
    // A running animation is picked up from where it stands: a flex going from 5000 to 7500 and
    // 40% of the way is at 6000, and the new run starts there. The shown values must be read
    // before the targets and the progress are changed, or the bar would jump.
    fromFlex_ = flexShown();
    fromGaps_ = gapsShown();
    toFlex_ = flex;
    toGaps_ = gaps;
    motion_->setValue(0);
    motion_->animateTo(1, orvia::motionDuration(theme_, orvia::milliseconds(300)), orvia::curves::easeInOut());
  }
  update();
}

// Relies on the start and target lists having the same length, which setParts keeps by setting
// both together whenever the number of parts changes.
std::vector<double> MemoryBar::flexShown() const {
  const double t = motion_->value();
  std::vector<double> out;
  for (std::size_t i = 0; i < toFlex_.size(); ++i) out.push_back(fromFlex_[i] + (toFlex_[i] - fromFlex_[i]) * t);
  return out;
}

std::vector<double> MemoryBar::gapsShown() const {
  const double t = motion_->value();
  std::vector<double> out;
  for (std::size_t i = 0; i < toGaps_.size(); ++i) out.push_back(fromGaps_[i] + (toGaps_[i] - fromGaps_[i]) * t);
  return out;
}

void MemoryBar::paintEvent(QPaintEvent*) {
  const auto theme = orvia::Theme::of(theme_);
  if (!theme) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath pill;
  pill.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
  // The segments are plain rectangles; clipping to the pill is what rounds the bar's outer ends.
  p.setClipPath(pill);
  const auto flex = flexShown();
  const auto gaps = gapsShown();
  double sum = 0, gapSum = 0;
  for (double f : flex) sum += f;
  for (double g : gaps) gapSum += g;
  if (sum <= 0) {
    p.fillRect(rect(), DashboardColors::of(theme->colorScheme()).inset.toQColor());
    return;
  }
  // Segments share what the gaps leave by their flex.
  const double room = std::max(0.0, width() - gapSum);
  // At a width of 202 with one gap of 2, flexes of 7500 and 2500 get 150 and 50, and the second
  // segment starts at 152.
  double x = 0;
  for (std::size_t i = 0; i < parts_.size() && i < flex.size(); ++i) {
    x += gaps[i];
    const double w = room * flex[i] / sum;
    p.fillRect(QRectF(x, 0, w, height()), parts_[i].second);
    x += w;
  }
}

MemoryInfo::MemoryInfo(state::Container& container, QWidget* parent, LivePollHooks hooks) : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("memoryInfo"));
  const AppLocalizations t;
  auto* body = new QWidget;
  auto* l = column(body, 0);
  l->addWidget(dashboardCardHeader({.glyph = DashboardGlyphs::memoryChip(), .title = t.memoryInfo(), .showChevron = true}, body));
  l->addSpacing(orvia::space::md);
  figure_ = new DashboardLine(QStringLiteral("0 B"), [](const orvia::ThemeData& th) { return DashboardText::figure(th, orvia::AppTextStyle::title1); });
  l->addWidget(figure_);
  l->addSpacing(14);
  bar_ = new MemoryBar;
  l->addWidget(bar_);
  l->addSpacing(10);
  auto* legend = new QHBoxLayout;
  legend->setSpacing(orvia::space::lg);
  auto entry = [&](const QString& label, DashboardLine** size) {
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(new DashboardLine(label, DashboardText::label));
    *size = new DashboardLine(QStringLiteral("0 B"), DashboardText::label);
    row->addWidget(*size);
    legend->addLayout(row);
  };
  entry(t.app(), &appSize_);
  entry(t.core(), &coreSize_);
  legend->addStretch(1);
  l->addLayout(legend);
  auto* card = new DashboardCard({.onTap = [this] { showDetail(); }, .semanticLabel = t.memoryInfo()}, body);
  column(this)->addWidget(card);
  polling_ = std::make_unique<ActivePolling>(
      this, ActivePolling::Config{.hostName = QStringLiteral("memory"),
                                  .interval = kPollInterval,
                                  .poll =
                                      [this](ActivePolling::IsCurrent isCurrent) -> QCoro::Task<void> {
                                        // The coroutine can resume after the card is deleted, so
                                        // `self` is tested before anything else. A failed read
                                        // leaves the figures as they are.
                                        QPointer<MemoryInfo> self = this;
                                        const auto s = co_await readMemory(container_);
                                        if (self && s && isCurrent()) apply(*s);
                                      },
                                  .hostCondition = [this] { return !sheetOpen_; },
                                  .lifecycle = hooks.lifecycle,
                                  .clock = hooks.clock});
  // Fills the card before the first poll. It also gives the bar its first parts, so the first real
  // reading animates instead of jumping.
  apply(snapshot_);
}

MemoryInfo::~MemoryInfo() { polling_.reset(); }

void MemoryInfo::apply(const MemorySnapshot& s) {
  snapshot_ = s;
  figure_->setText(sizeText(s.total()));
  appSize_->setText(sizeText(s.app));
  coreSize_->setText(sizeText(s.core));
  const auto theme = orvia::Theme::of(theme_);
  QColor primary = Qt::blue, soft = Qt::cyan;
  if (theme) {
    primary = theme->colorScheme().primary.toQColor();
    soft = DashboardColors::of(theme->colorScheme()).accentSoft.toQColor();
  }
  // Both calls pass two parts in the order app, core, which lets the bar blend from one reading to
  // the next.
  bar_->setParts({{s.app, primary}, {s.core, soft}});
}

// `sheetOpen_` blocks a second sheet and is what the polling's host condition reads, so it must be
// set before syncPolling. The sheet gets its own copy of the snapshot and shows figures at once.
void MemoryInfo::showDetail() {
  if (sheetOpen_) return;
  sheetOpen_ = true;
  polling_->syncPolling();
  QPointer<MemoryInfo> self = this;
  state::Container* c = &container_;
  const MemorySnapshot snapshot = snapshot_;
  auto future = orvia::showSheet([c, snapshot](QWidget* parent) -> QWidget* { return new MemoryDetailSheet(*c, snapshot, parent); }, this);
  // The card may be gone by the time the sheet closes. The flag is cleared before the restart,
  // since the host condition would otherwise still hold polling back.
  future.then([self](const QVariant&) {
    if (!self) return;
    self->sheetOpen_ = false;
    self->polling_->restartPolling();
  });
}

MemoryDetailSheet::MemoryDetailSheet(state::Container& container, MemorySnapshot snapshot, QWidget* parent)
    : QWidget(parent), container_(container), snapshot_(std::move(snapshot)) {
  setObjectName(QStringLiteral("memoryDetailSheet"));
  scaffold_ = new Scaffold({}, this);
  auto* l = column(this);
  l->addWidget(scaffold_);
  rebuild();
  polling_ = std::make_unique<ActivePolling>(
      this, ActivePolling::Config{.hostName = QStringLiteral("memory sheet"),
                                  .interval = kPollInterval,
                                  .poll = [this](ActivePolling::IsCurrent isCurrent) -> QCoro::Task<void> {
                                    QPointer<MemoryDetailSheet> self = this;
                                    const auto s = co_await readMemory(container_);
                                    // A rebuild replaces the whole body, so it is skipped when the
                                    // reading equals the one shown. `self` must be tested first,
                                    // because `snapshot_` is a member of the sheet.
                                    if (self && s && isCurrent() && !(*s == snapshot_)) {
                                      snapshot_ = *s;
                                      rebuild();
                                    }
                                  }});
}

MemoryDetailSheet::~MemoryDetailSheet() { polling_.reset(); }

// Measures from the total last shown, not from a fresh reading: 100 before and 80 after gives 20,
// and growth gives 0. It also returns 0 when the sheet has closed or the second read failed. An
// exception from the collection itself goes on to the caller.
QCoro::Task<qint64> MemoryDetailSheet::release() {
  QPointer<MemoryDetailSheet> self = this;
  const qint64 before = snapshot_.total();
  state::Container& c = container_;
  co_await actions::forceGc(c);
  if (!self) co_return 0;
  const auto next = co_await readMemory(c);
  if (!self || !next) co_return 0;
  snapshot_ = *next;
  rebuild();
  co_return std::max<qint64>(0, before - next->total());
}

// `busy_` stops a second release while one runs, and the rebuild passes it on to the action
// button.
void MemoryDetailSheet::handleRelease() {
  if (busy_) return;
  busy_ = true;
  rebuild();
  // The sheet is a parameter, kept in the coroutine's frame: a capture would be read from the
  // lambda object, gone once this function returns (the first resume read freed memory).
  auto job = [](QPointer<MemoryDetailSheet> self) -> QCoro::Task<void> {
    const AppLocalizations t;
    QString message;
    bool error = false;
    try {
      // A quick release still keeps the busy state for at least half a second. If the release
      // throws, this wait is skipped and the error shows at once.
      auto sleep = appClock().sleep(Millis(500));
      const qint64 freed = co_await self->release();
      co_await std::move(sleep);
      message = freed > 0 ? t.memoryReleasedSize(traffic(double(freed)).show()) : t.memoryReleased();
    } catch (...) {
      const auto e = std::current_exception();
      state::logCoreFailure(QStringLiteral("releaseMemory error: ") + failureText(e), e);
      message = t.releaseMemoryFailed();
      error = true;
    }
    // Once the sheet has closed there is nothing to update and no banner is shown. Otherwise
    // `busy_` must be cleared before the rebuild, since the button is built from it.
    if (!self) co_return;
    self->busy_ = false;
    self->lastMessage_ = message;
    self->rebuild();
    manager::dialogs().showBanner(message, error ? orvia::BannerLevel::error : orvia::BannerLevel::success);
  };
  (void)Completion<>::from(job(QPointer<MemoryDetailSheet>(this)));
}

// Builds the whole body again from `snapshot_` and `busy_`, so both must be up to date before the
// call. The bar is new each time and shows its shares without animation.
void MemoryDetailSheet::rebuild() {
  const AppLocalizations t;
  auto* list = new orvia::ScrollColumn;
  auto* overview = new QWidget;
  auto* ov = column(overview, 4);
  ov->setContentsMargins(orvia::space::lg, orvia::space::sm, orvia::space::lg, 0);
  ov->addWidget(new DashboardLine(t.total(), [](const orvia::ThemeData& th) {
    orvia::TextStyle s = orvia::themeTextStyle(th, orvia::AppTextStyle::headline);
    s.color = th.colorScheme().onSurfaceVariant.toQColor();
    return s;
  }));
  ov->addWidget(new DashboardLine(sizeText(snapshot_.total()), [](const orvia::ThemeData& th) {
    return DashboardText::figure(th, orvia::AppTextStyle::title1);
  }));
  auto* bar = new MemoryBar;
  const auto theme = orvia::Theme::of(theme_);
  if (theme) {
    bar->setParts({{snapshot_.app, theme->colorScheme().primary.toQColor()},
                   {snapshot_.core, DashboardColors::of(theme->colorScheme()).accentSoft.toQColor()}});
  }
  ov->addSpacing(orvia::space::md);
  ov->addWidget(bar);
  ov->addSpacing(orvia::space::xs);
  ov->addWidget(new DashboardLine(t.memoryEstimateDesc(), DashboardText::label));
  list->add(overview, 16);
  // A section with a total of 0 shows 0% instead of dividing by zero.
  auto share = [](qint64 part, qint64 total) {
    return (total <= 0 ? QStringLiteral("0") : fixed(double(part) * 100 / double(total))) + u'%';
  };
  auto section = [&](const QString& title, qint64 total, std::vector<std::pair<QString, qint64>> rows) {
    auto* head = new QWidget;
    auto* hl = new QHBoxLayout(head);
    hl->setContentsMargins(orvia::space::xl, 0, orvia::space::xl, orvia::space::xs);
    hl->addWidget(new DashboardLine(title, DashboardText::mobileCardTitle), 1);
    hl->addWidget(new DashboardLine(traffic(double(total)).show(), DashboardText::label));
    list->add(head, 0);
    std::vector<QWidget*> items;
    for (const auto& [label, bytes] : rows) {
      // Percentages are of the section's own total, so 50 in a core of 200 is a quarter whatever
      // the app uses. A negative size marks a row that is only a message and leaves its trailing
      // text empty.
      items.push_back(ListItem::plain({.title = label, .trailing = new DashboardLine(bytes < 0 ? QString() : share(bytes, total), DashboardText::label)}));
    }
    QWidget* group = settingsGroup(items);
    group->setContentsMargins(orvia::space::lg, 0, orvia::space::lg, 0);
    list->add(group, 16);
  };
  section(t.app(), snapshot_.app, {{t.memoryAppResident(), snapshot_.app}});
  if (snapshot_.stats) {
    std::vector<std::pair<QString, qint64>> rows{{t.memoryCoreHeapInuse(), snapshot_.stats->heapInuse},
                                                 {t.memoryCoreHeapIdle(), snapshot_.stats->heapIdle},
                                                 {t.memoryCoreStack(), snapshot_.stats->stackInuse},
                                                 {t.memoryCoreRuntime(), snapshot_.stats->runtimeOther}};
    // The remainder gets a row only when there is one, so the list has either four or five rows.
    if (snapshot_.coreOther() > 0) rows.emplace_back(t.other(), snapshot_.coreOther());
    section(t.core(), snapshot_.core, rows);
  } else {
    section(t.core(), snapshot_.core, {{t.memoryCoreNotRunning(), -1}});
  }
  ScaffoldConfig config{.body = list, .title = t.memoryInfo()};
  config.actions.push_back(orvia::IconButtonData{DashboardGlyphs::broomRelease(), [this] { handleRelease(); }, t.releaseMemory(), busy_});
  scaffold_->setConfig(config);
}

}  // namespace veldra
