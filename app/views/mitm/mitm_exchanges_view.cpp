#include "views/mitm/mitm_exchanges_view.h"

#include <QContextMenuEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "components/list_item.h"
#include "components/page_bits.h"
#include "components/page_scaffold.h"
#include "components/record/detail_rows.h"
#include "components/record/detail_tabs.h"
#include "l10n/app_localizations.h"
#include "l10n/date_format.h"
#include "mitm/body_decoding.h"
#include "models/number_format.h"
#include "orvia_ui/controls/chips.h"
#include "orvia_ui/lists/decoration_list_item.h"
#include "orvia_ui/lists/list_row.h"
#include "orvia_ui/lists/list_sections.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/popups/popup_anchor.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "orvia_ui/runtime/typography.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/widgets/activity_indicator.h"
#include "orvia_ui/widgets/emoji_text.h"
#include "orvia_ui/widgets/null_status.h"
#include "state/collections/resources.h"
#include "state/providers/mitm_readers.h"
#include "system/error_texts.h"
#include "views/mitm/mitm_body_section.h"
#include "views/mitm/mitm_exchange_menu.h"
#include "views/mitm/mitm_exchange_texts.h"

namespace veldra {

namespace {

QString errorText(std::exception_ptr error) {
  const AppLocalizations l10n;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return userFacingErrorMessage(e, l10n);
  } catch (...) {
    return l10n.unknown();
  }
}

orvia::TextStyle textStyle(QWidget* context, orvia::AppTextStyle kind, bool secondary, bool error = false) {
  orvia::WidgetThemeContext ctx(context);
  const auto theme = orvia::Theme::of(ctx);
  orvia::TextStyle s = orvia::themeTextStyle(*theme, kind);
  const orvia::ColorScheme& cs = theme->colorScheme();
  s.color = (error ? cs.error : secondary ? cs.onSurfaceVariant : cs.onSurface).toQColor();
  return s;
}

// A column 16 in from the sides, the list, overview and side views alike.
orvia::ScrollColumn* detailColumn() {
  return new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.top = 16.0, .bottom = 24, .sides = 16});
}

// Shows one of the three slots; the others are hidden.
void showSlot(MitmViewSlot slot, QWidget* content, orvia::NullStatus* empty, orvia::ActivityIndicator* spinner) {
  if (content) content->setVisible(slot == MitmViewSlot::content);
  empty->setVisible(slot == MitmViewSlot::empty);
  spinner->setVisible(slot == MitmViewSlot::loading);
}

void placeSlots(QWidget* host, QWidget* content, orvia::NullStatus* empty, orvia::ActivityIndicator* spinner) {
  const QRect r = host->rect();
  if (content) content->setGeometry(r);
  empty->setGeometry(r);
  spinner->setGeometry(r.center().x() - 20, r.center().y() - 20, 40, 40);
}

// Opens a context menu for a row on the secondary button or the menu key.
class RowMenu : public QObject {
 public:
  RowMenu(QWidget* row, orvia::ContextMenuRegion* region, std::function<std::vector<orvia::PopupMenuItemPtr>()> items)
      : QObject(row), region_(region), items_(std::move(items)) {
    row->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::ContextMenu || !region_) return false;
    auto* e = static_cast<QContextMenuEvent*>(event);
    region_->setItems(items_());
    region_->openAt(QPointF(e->globalPos()), false);
    return true;
  }

 private:
  QPointer<orvia::ContextMenuRegion> region_;
  std::function<std::vector<orvia::PopupMenuItemPtr>()> items_;
};

// Runs `fn` after the frame that follows the next one: the next frame shows what was just
// built, and `fn` lands in a turn of its own even when that frame comes at once.
void afterShownFrame(QWidget* context, std::function<void()> fn) {
  orvia::FrameClock& clock = orvia::FrameClock::of(context);
  clock.addPostFrameCallback([&clock, fn = std::move(fn)]() mutable {
    clock.addPostFrameCallback(std::move(fn));
    clock.scheduleFrame();
  });
  clock.scheduleFrame();
}

// A plain box that tells its owner when it is resized.
class ResizeHost : public QWidget {
 public:
  std::function<void()> onResize;

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (onResize) onResize();
  }
};

// The text styles of the exchange page, each warmed in a turn of its own once per process
// while a list of exchanges rests (the list opens the page): the page's first frame would
// otherwise match their fonts and rasterise their glyphs. What the list shows itself costs next
// to nothing here.
std::optional<orvia::TextStyle> exchangePageStyle(QWidget* context, std::size_t index) {
  struct Entry {
    orvia::AppTextStyle kind;
    bool emphasized;
  };
  static constexpr Entry kStyles[] = {
      {orvia::AppTextStyle::headline, false},     // the sheet's title, section titles
      {orvia::AppTextStyle::pageTitle, false},    // the title on a wide page
      {orvia::AppTextStyle::subheadline, true},   // the chosen tab
      {orvia::AppTextStyle::subheadline, false},  // detail values, the body's size
      {orvia::AppTextStyle::body, false},         // row labels
      {orvia::AppTextStyle::footnote, false},     // the body's notes
      {orvia::AppTextStyle::caption1, true},      // the phase chips of matched rules
  };
  constexpr std::size_t count = std::size(kStyles);
  if (index > count) return std::nullopt;
  if (index == count) return mitmBodyPreviewStyle(context);
  orvia::WidgetThemeContext ctx(context);
  return orvia::themeTextStyle(*orvia::Theme::of(ctx), kStyles[index].kind, kStyles[index].emphasized);
}

void warmExchangePageStyles(QPointer<QWidget> view) {
  static std::size_t next = 0;
  if (!view || !view->isVisible()) return;
  const std::optional<orvia::TextStyle> style = exchangePageStyle(view, next);
  if (!style) return;
  ++next;
  orvia::warmTextStyle(*style, view->devicePixelRatioF());
  // A frame's room between two styles.
  QTimer::singleShot(20, view, [view] { warmExchangePageStyles(view); });
}

}  // namespace

// ---- the list of a connection

MitmExchangesView::MitmExchangesView(state::Container& container, TrackerInfo connection, QWidget* parent)
    : QWidget(parent), container_(container), connection_(std::move(connection)) {
  setObjectName(QStringLiteral("mitmExchangesView"));
  empty_ = new orvia::NullStatus(illustrationOf(NullStatusIllustration::requests), this);
  spinner_ = new orvia::ActivityIndicator(false, this);
  exchanges_ = container_.listen(state::mitmExchangesProvider(connection_.id), [this](const auto&, const auto&) { refresh(); });
  modules_ = container_.listen(state::mitmModulesProvider, [this](const auto&, const auto&) { rebuildList(); });
  refresh();
}

MitmExchangesView::~MitmExchangesView() {
  exchanges_.reset();
  modules_.reset();
}

void MitmExchangesView::refresh() {
  const AppLocalizations l10n;
  const auto value = container_.read(state::mitmExchangesProvider(connection_.id));
  const std::optional<MitmExchangeList>& list = value.valueOrNull();
  const bool loading = value.isLoading() && !list;
  missing_ = list && list->since && connection_.start.isValid() && connection_.start < *list->since;
  std::vector<MitmExchangeSummary> next = list ? list->exchanges : std::vector<MitmExchangeSummary>{};
  if (value.hasError() && !list) {
    emptyText_ = errorText(value.errorPtr());
  } else if (!list || list->capturing) {
    emptyText_ = missing_ ? l10n.httpRequestsMissing() : l10n.nullTip(l10n.httpRequests());
  } else {
    emptyText_ = l10n.httpCaptureOff();
  }
  empty_->setTitle(emptyText_);
  const bool changed = next != shown_ || list_ == nullptr;
  shown_ = std::move(next);
  slot_ = loading ? MitmViewSlot::loading : shown_.empty() ? MitmViewSlot::empty : MitmViewSlot::content;
  if (changed) rebuildList();
  showSlot(slot_, list_, empty_, spinner_);
  if (slot_ == MitmViewSlot::content && !warming_) {
    // Once the rows have shown and the user reads them.
    warming_ = true;
    QTimer::singleShot(250, this, [self = QPointer<QWidget>(this)] { warmExchangePageStyles(self); });
  }
}

void MitmExchangesView::rebuildList() {
  const AppLocalizations l10n;
  int scroll = 0;
  if (auto* old = dynamic_cast<orvia::ScrollColumn*>(list_)) scroll = old->verticalScrollBar()->value();
  delete list_;
  rows_.clear();
  auto* column = detailColumn();
  auto* group = new QWidget;
  auto* layout = new QVBoxLayout(group);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* region = new orvia::ContextMenuRegion({}, group);
  const std::vector<MitmModule> modules = watchLocalMitmModules(container_);
  QPointer<MitmExchangesView> self(this);
  const int n = int(shown_.size());
  for (int i = 0; i < n; ++i) {
    const MitmExchangeSummary s = shown_[std::size_t(i)];
    // The method and path on at most two lines, cut with an ellipsis.
    auto* title = new orvia::EmojiText(s.method + QLatin1Char(' ') + mitmPathOf(s.url),
                                       textStyle(this, orvia::AppTextStyle::body, false), 2);
    auto* row = new orvia::DecorationListItem(
        title, orvia::DecorationListItemConfig{.onTap = [self, id = s.id] { if (self) self->openExchange(id); }});
    QString subtitle = !s.error.isEmpty() ? s.error : s.status != 0 ? QString::number(s.status) : QString();
    if (!subtitle.isEmpty()) {
      auto* text = new orvia::EmojiText(subtitle, textStyle(this, orvia::AppTextStyle::subheadline, true, !s.error.isEmpty()), 2);
      row->row()->setSubtitle(text);
    }
    row->row()->setTrailing(new orvia::EmojiText(s.pending ? l10n.inProgress() : mitmMillis(s.duration),
                                                 textStyle(this, orvia::AppTextStyle::subheadline, true), 1));
    orvia::DecorationListItemConfig c = row->config();
    c.position = orvia::itemPositionIn(i, n);
    row->setConfig(c);
    state::Container* cp = &container_;
    new RowMenu(row, region, [cp, s, modules, row]() {
      MitmExchangeLoader load = [cp, id = s.id]() { return state::fetchMitmExchange(*cp, id); };
      return mitmExchangeMenuItems(row, *cp, load, modules, s.pending, s.responseSize, s.status, s.url);
    });
    layout->addWidget(row);
    rows_.emplace_back(s.id, row);
  }
  column->add(region, 0);
  if (missing_) column->add(new orvia::ListFooter(l10n.httpRequestsMissing()), 0);
  column->setParent(this);
  list_ = column;
  list_->setGeometry(rect());
  column->verticalScrollBar()->setValue(scroll);
  list_->lower();
  showSlot(slot_, list_, empty_, spinner_);
}

QWidget* MitmExchangesView::rowOf(qint64 id) const {
  for (const auto& [rowId, row] : rows_) {
    if (rowId == id) return row;
  }
  return nullptr;
}

void MitmExchangesView::openExchange(qint64 id) { showMitmExchange(this, container_, id); }

void MitmExchangesView::resizeEvent(QResizeEvent*) { placeSlots(this, list_, empty_, spinner_); }

// ---- the overview

QWidget* mitmExchangeOverview(const MitmExchange& x) {
  const AppLocalizations l10n;
  std::vector<QWidget*> basic;
  const auto add = [&](const QString& label, const QString& value, bool shown = true) {
    if (shown && !value.isEmpty()) basic.push_back(detailRow(detailText(label, value)));
  };
  add(l10n.url(), x.url);
  add(l10n.originalUrl(), x.originalUrl);
  add(l10n.method(), x.method);
  add(l10n.protocol(), x.proto);
  add(l10n.status(), mitmStatusText(l10n, x.pending, x.status));
  add(l10n.error(), x.error);
  add(l10n.creationTime(), showFull(x.start));
  add(l10n.timeToFirstByte(), mitmMillis(x.ttfb), x.status != 0);
  add(l10n.duration(), mitmMillis(x.duration), !x.pending);
  add(l10n.requestBody(), traffic(double(x.requestSize)).show(), x.requestSize > 0);
  add(l10n.responseBody(), traffic(double(x.responseSize)).show());
  std::vector<QWidget*> rules;
  for (const MitmAction& a : x.actions) {
    auto* value = new QWidget;
    auto* row = new QHBoxLayout(value);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addStretch(1);
    if (!a.phase.isEmpty()) row->addWidget(new orvia::MetaChip(mitmPhaseLabel(l10n, a.phase)));
    if (!a.detail.isEmpty()) row->addWidget(new orvia::EmojiText(a.detail, std::nullopt, 3));
    DetailRowData data{mitmActionLabel(l10n, a), QString()};
    data.valueWidget = value;
    rules.push_back(detailRow(data));
  }
  auto* column = detailColumn();
  column->add(detailSection(l10n.basicInfo(), std::move(basic)), 8);
  if (QWidget* matched = detailSection(l10n.matchedRules(), std::move(rules))) column->add(matched, 8);
  return column;
}

// ---- one side

MitmSideView::MitmSideView(state::Container& container, MitmExchange exchange, bool response, QWidget* parent)
    : QWidget(parent), container_(container), exchange_(std::move(exchange)), response_(response) {
  empty_ = new orvia::NullStatus(illustrationOf(NullStatusIllustration::requests), this);
  spinner_ = new orvia::ActivityIndicator(false, this);
  // Built a turn after the tab is chosen, so that choosing it answers at once.
  spinner_->setVisible(true);
  empty_->setVisible(false);
  QPointer<MitmSideView> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self) self->build();
  });
}

bool MitmSideView::readsBody() const {
  const qint64 size = response_ ? exchange_.responseSize : exchange_.requestSize;
  return size > 0 && !exchange_.pending;
}

void MitmSideView::build() {
  const AppLocalizations l10n;
  const HeaderMap& headers = response_ ? exchange_.responseHeader : exchange_.requestHeader;
  const qint64 size = response_ ? exchange_.responseSize : exchange_.requestSize;
  auto* column = detailColumn();
  // Header names in code-unit order, each value a row.
  std::vector<std::pair<QString, QStringList>> sorted(headers.begin(), headers.end());
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<QWidget*> rows;
  for (const auto& [name, values] : sorted) {
    for (const QString& v : values) rows.push_back(detailRow(detailText(name, v)));
  }
  hasHeaders_ = !rows.empty();
  if (hasHeaders_) {
    column->add(detailSection(response_ ? l10n.responseHeaders() : l10n.requestHeaders(), std::move(rows)), 8);
  }
  inProgress_ = size >= 1 && exchange_.pending;
  if (inProgress_) {
    const QString title = response_ ? l10n.responseBody() : l10n.requestBody();
    column->add(detailSection(title, {detailRow(DetailRowData{l10n.inProgress(), QString()})}), 8);
  }
  bodyPart_ = new QWidget;
  auto* part = new QVBoxLayout(bodyPart_);
  part->setContentsMargins(0, 0, 0, 0);
  part->setSpacing(0);
  bodyPart_->hide();
  column->add(bodyPart_, 0);
  column->setParent(this);
  content_ = column;
  content_->lower();
  refresh();
  // The body is asked for after the frame that shows the headers: copying its answer and
  // starting its first worker then take a turn of their own.
  if (readsBody()) {
    afterShownFrame(this, [self = QPointer<MitmSideView>(this)] {
      if (self) self->watchBody();
    });
  }
}

void MitmSideView::watchBody() {
  const HeaderMap& headers = response_ ? exchange_.responseHeader : exchange_.requestHeader;
  const state::MitmBodyKey key{exchange_.id, mitmHeaderValue(headers, QStringLiteral("Content-Type")), response_};
  watching_ = true;
  body_ = container_.listen(state::mitmBodyProvider(key), [this](const auto&, const auto&) { refresh(); });
  // While the body is read and decoded, a turn of its own loads the font of its preview.
  QPointer<MitmSideView> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self) loadMitmBodyPreviewFont(self.data());
  });
  refresh();
}

void MitmSideView::refresh() {
  if (!content_) return;
  const AppLocalizations l10n;
  const HeaderMap& headers = response_ ? exchange_.responseHeader : exchange_.requestHeader;
  const QString bodyTitle = response_ ? l10n.responseBody() : l10n.requestBody();
  std::optional<MitmBodyContent> content;
  std::optional<QString> bodyError;
  // Until its read starts, a body to read counts as loading.
  bool loading = readsBody() && !watching_;
  if (readsBody() && watching_) {
    const state::MitmBodyKey key{exchange_.id, mitmHeaderValue(headers, QStringLiteral("Content-Type")), response_};
    const auto value = container_.read(state::mitmBodyProvider(key));
    if (value.valueOrNull()) content = *value.valueOrNull();
    if (value.hasError() && !value.hasValue()) bodyError = errorText(value.errorPtr());
    loading = value.isLoading() && !value.hasValue();
  }
  const bool bodyShown = content && (!content->bytes.isEmpty() || content->truncated);

  // The body's part is made again; the headers above it stay.
  const int generation = ++generation_;
  for (QWidget* old : bodyPart_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete old;
  auto* part = static_cast<QVBoxLayout*>(bodyPart_->layout());
  while (part->count() > 0) delete part->takeAt(0);
  const auto put = [&](QWidget* w) {
    part->addWidget(w);
    part->addSpacing(8);
  };
  if (bodyShown) {
    // Added after the next frame has shown the rest, and only while this part is current.
    QPointer<MitmSideView> self(this);
    afterShownFrame(this, [self, generation, bodyTitle, body = *content] {
      if (!self || generation != self->generation_) return;
      // Built under this view so that it reads this view's theme.
      auto* layout = static_cast<QVBoxLayout*>(self->bodyPart_->layout());
      layout->addWidget(new MitmBodySection(self->container_, bodyTitle, body, self.data()));
      layout->addSpacing(8);
      self->bodyPart_->show();
    });
  }
  if (bodyError) put(detailSection(bodyTitle, {detailRow(DetailRowData{*bodyError, QString()})}));
  if (loading && hasHeaders_) put(new orvia::ActivityIndicator(false));
  bodyPart_->setVisible(part->count() > 0);
  const bool isEmpty = !hasHeaders_ && !inProgress_ && !bodyShown && !bodyError;
  empty_->setTitle(exchange_.pending ? l10n.inProgress() : l10n.nullTip(response_ ? l10n.response() : l10n.request()));
  slot_ = loading && !hasHeaders_ ? MitmViewSlot::loading
          : isEmpty && !loading   ? MitmViewSlot::empty
                                  : MitmViewSlot::content;
  placeSlots(this, content_, empty_, spinner_);
  showSlot(slot_, content_, empty_, spinner_);
}

void MitmSideView::resizeEvent(QResizeEvent*) { placeSlots(this, content_, empty_, spinner_); }

// ---- the exchange page

MitmExchangeView::MitmExchangeView(state::Container& container, qint64 id, QWidget* parent)
    : QWidget(parent), container_(container), id_(id) {
  setObjectName(QStringLiteral("mitmExchangeView"));
  auto* host = new ResizeHost;
  host->onResize = [this] { placeSlots(body_, tabs_, empty_, spinner_); };
  body_ = host;
  empty_ = new orvia::NullStatus(illustrationOf(NullStatusIllustration::requests), body_);
  empty_->setTitle(AppLocalizations().httpRequestCleared());
  spinner_ = new orvia::ActivityIndicator(false, body_);
  // An exchange already loaded shows with its overview and its menu in the page's first frame
  // (the bar is built once, with the menu); the sides are built a turn after their tab is chosen.
  exchangeSub_ = container_.listen(state::mitmExchangeProvider(id_), [this](const auto&, const auto&) { refresh(); });
  refresh();
  if (scaffold_ == nullptr) rebuildMenu();
  // The modules a rule can go to are read once the page has shown: reading them may start a
  // database query, whose worker would share the first frame's turn.
  afterShownFrame(this, [self = QPointer<MitmExchangeView>(this)] {
    if (!self) return;
    MitmExchangeView* view = self.data();
    view->modules_ =
        view->container_.listen(state::mitmModulesProvider, [view](const auto&, const auto&) { view->rebuildMenu(); });
    view->modulesRead_ = true;
    view->rebuildMenu();
  });
}

MitmExchangeView::~MitmExchangeView() {
  exchangeSub_.reset();
  modules_.reset();
}

void MitmExchangeView::refresh() {
  const auto value = container_.read(state::mitmExchangeProvider(id_));
  const bool loading = value.isLoading() && !value.hasValue();
  std::optional<MitmExchange> next;
  if (value.valueOrNull()) next = *value.valueOrNull();
  slot_ = loading ? MitmViewSlot::loading : next ? MitmViewSlot::content : MitmViewSlot::empty;
  if (next != exchange_ || (next && tabs_ == nullptr)) {
    exchange_ = next;
    // The bar first: the tabs are then built inside the page they stay in.
    rebuildMenu();
    state::Container* c = &container_;
    if (exchange_) {
      const AppLocalizations l10n;
      const MitmExchange x = *exchange_;
      std::vector<DetailTab> tabs{
          {l10n.overview(),
           [x](QWidget* parent) {
             // The tabs give it their size: sized now, it is not measured for one of its own when shown.
             QWidget* page = mitmExchangeOverview(x);
             page->resize(parent->size());
             return page;
           }},
          {l10n.request(), [c, x](QWidget* parent) -> QWidget* { return new MitmSideView(*c, x, false, parent); }},
          {l10n.response(), [c, x](QWidget* parent) -> QWidget* { return new MitmSideView(*c, x, true, parent); }},
      };
      if (tabs_ == nullptr) {
        tabs_ = new DetailTabs(std::move(tabs), body_);
      } else {
        tabs_->setTabs(std::move(tabs));
      }
    }
  }
  if (tabs_) tabs_->setVisible(slot_ == MitmViewSlot::content);
  empty_->setVisible(slot_ == MitmViewSlot::empty);
  spinner_->setVisible(slot_ == MitmViewSlot::loading);
  placeSlots(body_, tabs_, empty_, spinner_);
}

void MitmExchangeView::rebuildMenu() {
  std::vector<MitmModule> modules =
      exchange_ && modulesRead_ ? watchLocalMitmModules(container_) : std::vector<MitmModule>{};
  // The modules' list arriving as it was (often empty) changes nothing in the menu.
  if (scaffold_ != nullptr && menuOf_ && menuOf_->first == exchange_ && menuOf_->second == modules) return;
  menuOf_.emplace(exchange_, modules);
  const AppLocalizations l10n;
  ScaffoldConfig config =
      scaffold_ != nullptr ? scaffold_->config() : ScaffoldConfig{.body = body_, .title = l10n.details(l10n.request())};
  config.menuItems.clear();
  if (exchange_) {
    const MitmExchange x = *exchange_;
    MitmExchangeLoader load = [x]() -> QCoro::Task<std::optional<MitmExchange>> {
      std::optional<MitmExchange> copy = x;
      co_return copy;
    };
    config.menuItems =
        mitmExchangeMenuItems(this, container_, load, std::move(modules), x.pending, x.responseSize, x.status, x.url);
  }
  if (scaffold_ == nullptr) {
    scaffold_ = new Scaffold(std::move(config), this);
  } else {
    scaffold_->setConfig(std::move(config));
  }
}

void MitmExchangeView::resizeEvent(QResizeEvent*) {
  scaffold_->setGeometry(rect());
  placeSlots(body_, tabs_, empty_, spinner_);
}

void showMitmExchange(QWidget* context, state::Container& container, qint64 id) {
  state::Container* c = &container;
  orvia::showSheet([c, id](QWidget* parent) -> QWidget* { return new MitmExchangeView(*c, id, parent); }, context);
}

}  // namespace veldra
