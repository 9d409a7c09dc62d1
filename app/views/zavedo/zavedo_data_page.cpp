/*
 * Runs a page around an asynchronous loader: reload and run change the loading, error and data
 * fields, and render turns those fields into a new body for the scaffold. The first render and
 * load are queued from the constructor; later renders come from loads, actions, a locale change or
 * the followed controller. Because each render replaces the whole body, the scroll offset and
 * keyboard focus are carried over by hand. The coroutines test a lifetime watch after waiting,
 * before they touch the page again.
 */
#include "views/zavedo/zavedo_data_page.h"

#include <QApplication>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

#include "actions/provider_wait.h"
#include "base/common_print.h"
#include "base/completion.h"
#include "components/form_kit.h"
#include "components/list_item.h"
#include "components/page_scaffold.h"
#include "components/settings_rows.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/focus/focus_traversal.h"
#include "orvia_ui/frame/scaffold.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/lists/widget_list_view.h"
#include "orvia_ui/runtime/scope.h"
#include "orvia_ui/theme/spacing.h"
#include "orvia_ui/widgets/activity_indicator.h"
#include "panel/zavedo_app_update.h"
#include "panel/zavedo_commerce.h"
#include "panel/zavedo_controller.h"
#include "state/providers/runtime_providers.h"

namespace veldra {

namespace {

// The spinner shown while a page's first answer is on its way.
QWidget* loadingRow() {
  auto* holder = new QWidget;
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(0, 48, 0, 48);
  row->addStretch();
  auto* indicator = new orvia::ActivityIndicator;
  indicator->setFixedSize(28, 28);
  row->addWidget(indicator);
  row->addStretch();
  return holder;
}

// The footer below the list: it ends above the floating dock, whose inset it takes as padding
// (the list above it then needs none), so its actions are never covered.
class FooterHolder : public QWidget {
 public:
  explicit FooterHolder(QWidget* footer) {
    setObjectName(QStringLiteral("zavedo-data-footer"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->addWidget(footer);
    // Either inset can change while the footer is on screen, so both are watched. The layout is
    // installed first because pad writes to it.
    watching_.add(
        orvia::Scope<orvia::BottomInset>::watch(this, [this](const orvia::BottomInset*, orvia::AspectMask) { pad(); }));
    watching_.add(
        orvia::Scope<orvia::ViewPadding>::watch(this, [this](const orvia::ViewPadding*, orvia::AspectMask) { pad(); }));
    pad();
  }

 protected:
  bool event(QEvent* event) override {
    // The holder is created without a parent, so the padding is measured again once it has one. Qt
    // sends ParentChange only to the widget that moved, not to its descendants, so Show covers the
    // case where the body around it is placed later.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) pad();
    return QWidget::event(event);
  }

 private:
  // Rounded up so that a fractional inset is fully cleared: 33.2 becomes 34.
  void pad() { layout()->setContentsMargins(0, 0, 0, int(std::ceil(orvia::bottomInsetWithPaddingOf(this)))); }
  Lifetime watching_;
};

}  // namespace

QString zavedoStoreError(std::exception_ptr error) { return zavedoError(AppLocalizations(), std::move(error)); }

ZAvedoDataPage::ZAvedoDataPage(state::Container& container, ZAvedoDataPageConfig config, QWidget* parent)
    : QWidget(parent), container_(container), config_(std::move(config)) {
  setObjectName(QStringLiteral("zavedo-data-page"));
  scaffold_ = new Scaffold(ScaffoldConfig{.body = new QWidget, .title = titleText(), .isLoading = true}, this);
  // A kept page speaks the new language as soon as its tables are in use.
  lifetime_ += container_.listen(state::loadedLocaleProvider, [this](const auto&, const auto&) { render(); });
  // The Retry row says nothing of what failed, and the list brings only the focused row out from
  // under the bar: the keyboard on it shows the banner above it too.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    // The stored row is the settings group around the Retry item, so focus normally lands on a
    // descendant of it.
    if (now && retryRow_ && (now == retryRow_ || retryRow_->isAncestorOf(now))) revealBanner();
  });
  // The first load starts once the owner has finished building (its builders read it).
  QMetaObject::invokeMethod(
      this,
      [this, alive = lifetime_.watch()] {
        if (!alive) return;
        render();
        (void)Completion<>::from(reload());
      },
      Qt::QueuedConnection);
}

ZAvedoDataPage::~ZAvedoDataPage() {
  // From here render returns at once, so a notification that arrives during teardown builds
  // nothing.
  closed_ = true;
  following_.reset();
}

void ZAvedoDataPage::follow(std::shared_ptr<ZAvedoController> controller) {
  // Every reload calls this with the controller it obtained; the same one keeps its existing
  // subscription.
  if (controller == followed_) return;
  // The old subscription ends while followed_ still holds the old controller. A null argument only
  // stops the following.
  following_.reset();
  followed_ = std::move(controller);
  if (followed_) {
    following_ = followed_->listen([this, alive = lifetime_.watch()] {
      // A change renders again, after the notifying step has finished.
      QMetaObject::invokeMethod(
          this,
          [this, alive] {
            if (alive) render();
          },
          Qt::QueuedConnection);
    });
  }
}

QCoro::Task<std::shared_ptr<ZAvedoController>> ZAvedoDataPage::obtainController() {
  std::shared_ptr<ZAvedoController> c = co_await actions::settledValueOf(container_, zavedoControllerProvider);
  // A missing controller becomes an exception, so reload shows it through the same error path as a
  // failed load, and callers can use the result without a null check.
  if (!c) throw ZAvedoException(ZAvedoFailure::unauthorized);
  co_return c;
}

QCoro::Task<void> ZAvedoDataPage::reload(std::optional<int> targetPage) {
  // The watch lives in the coroutine's own frame, so it can still be read after the page has been
  // destroyed during a wait.
  const LifeWatch alive = lifetime_.watch();
  const int target = targetPage.value_or(page_);
  loading_ = true;
  error_.reset();
  render();
  try {
    std::shared_ptr<ZAvedoController> c = co_await obtainController();
    if (!alive) co_return;
    controller_ = c;
    // Following starts before the loader is awaited, so controller changes during the load already
    // cause a render.
    follow(c);
    std::any result = co_await config_.loader(c, target);
    if (!alive) co_return;
    // Data and page number change together, and only on success. If a move from page 2 to page 3
    // fails, page 2's content and number both stay, with the error banner above them.
    data_ = std::move(result);
    page_ = target;
  } catch (...) {
    if (!alive) co_return;
    logWarning(titleText() + QStringLiteral(" load failed: ") + compactError(std::current_exception()));
    error_ = zavedoStoreError(std::current_exception());
    retry_ = true;
  }
  if (!alive) co_return;
  // A reload awaited inside run must not end the loading state early: running_ is still true then,
  // and run clears both flags when its action finishes. A reload on its own sets false here.
  loading_ = running_;
  render();
}

// Runs one action at a time: a call made while anything is loading is dropped, not queued. The
// action is taken by value so that the coroutine frame keeps its captures alive across the wait. A
// reload inside the action handles its own failure, and the error it stored survives to the last
// render because only an exception from the action overwrites it.
QCoro::Task<void> ZAvedoDataPage::run(std::function<QCoro::Task<void>()> action, bool showRetryOnError) {
  if (loading_) co_return;
  const LifeWatch alive = lifetime_.watch();
  running_ = true;
  loading_ = true;
  error_.reset();
  render();
  try {
    co_await action();
  } catch (...) {
    if (alive) {
      error_ = zavedoStoreError(std::current_exception());
      retry_ = showRetryOnError;
    }
  }
  if (!alive) co_return;
  running_ = false;
  loading_ = false;
  render();
}

// Builds a new tree from the current fields without touching the old one, which is still on
// screen. A failed load keeps data_, so the banner can stand above older content. An exception
// from a builder is tracked separately from error_: it replaces the items with a response error
// for this render only, and the next render tries the builders again.
QWidget* ZAvedoDataPage::buildBody() {
  const AppLocalizations l10n;
  auto* body = new QWidget;
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  std::vector<QWidget*> items;
  std::optional<ZAvedoDataPageConfig::LazyItems> lazy;
  QWidget* footer = nullptr;
  bool builderFailed = false;
  if (data_) {
    try {
      // Lazy items win when both kinds of builder are set.
      if (config_.lazyItems) {
        lazy = config_.lazyItems(*this, *data_);
      } else if (config_.items) {
        items = config_.items(*this, *data_);
      }
      if (config_.footer) footer = config_.footer(*this, *data_);
    } catch (...) {
      // The items already exist when the footer builder throws, and no layout has taken them yet,
      // so they are freed here.
      for (QWidget* w : items) delete w;
      delete footer;
      items.clear();
      lazy.reset();
      footer = nullptr;
      builderFailed = true;
    }
  }
  // Tests the configuration, not the result, so such a page uses the virtualised list even before
  // its data arrives or after its builder failed; an empty LazyItems stands in then.
  if (config_.lazyItems) {
    layout->addWidget(buildLazyList(footer, builderFailed, lazy.value_or(ZAvedoDataPageConfig::LazyItems{})), 1);
    if (footer) layout->addWidget(new FooterHolder(footer));
    return body;
  }
  auto* column = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{
      .bottom = footer ? 12.0 : 20.0, .sides = 16, .clearsBottomInset = footer == nullptr});
  column->setObjectName(QStringLiteral("zavedo-data-list"));
  // Both pointers name widgets of the body about to be replaced. Clearing them first leaves the
  // focus handler nothing stale when the new body has no error.
  banner_ = nullptr;
  retryRow_ = nullptr;
  if (error_) column->add(banner_ = new ErrorBanner(*error_), 0);
  if (error_ && retry_) {
    std::function<void()> onRetry;
    // An error can be shown while loading_ is still true, when a reload fails inside run. The row
    // then stays visible but has no action until run renders again.
    if (!loading_) onRetry = [this] { (void)Completion<>::from(reload()); };
    QWidget* group = settingsGroup({ListItem::plain({.title = l10n.retry()}, onRetry)});
    group->setObjectName(QStringLiteral("zavedo-retry"));
    column->add(retryRow_ = group, 16);
  }
  if (builderFailed) {
    column->add(new ErrorBanner(l10n.zavedoResponseError()), 0);
  } else {
    for (QWidget* w : items) column->add(w, 0);
  }
  // Only a page without data gets the spinner; a later load keeps the old content and shows its
  // progress through the scaffold.
  if (!data_ && loading_) {
    column->add(loadingRow(), 0);
  }
  if (config_.paged && data_ && !builderFailed) {
    // Without a hasNext function, or when it gives no answer, a next page is assumed. On page 1
    // with false no pager appears; on page 3 with false only the previous row does.
    const bool next = config_.hasNext ? config_.hasNext(*data_).value_or(true) : true;
    if (page_ > 1 || next) {
      std::vector<QWidget*> rows;
      if (page_ > 1) {
        std::function<void()> tap;
        if (!loading_) tap = [this] { (void)Completion<>::from(reload(page_ - 1)); };
        rows.push_back(ListItem::plain({.title = l10n.zavedoPreviousPage()}, tap));
        rows.back()->setObjectName(QStringLiteral("zavedo-previous-page"));
      }
      if (next) {
        std::function<void()> tap;
        if (!loading_) tap = [this] { (void)Completion<>::from(reload(page_ + 1)); };
        rows.push_back(ListItem::plain({.title = l10n.zavedoNextPage()}, tap));
        rows.back()->setObjectName(QStringLiteral("zavedo-next-page"));
      }
      QWidget* group = settingsGroup(rows);
      group->setObjectName(QStringLiteral("zavedo-pager"));
      group->setContentsMargins(0, orvia::space::lg, 0, 0);
      column->add(group, 0);
    }
  }
  layout->addWidget(column, 1);
  if (footer) layout->addWidget(new FooterHolder(footer));
  // Each page starts at its top; the same page keeps its place while it renders again.
  if (const std::optional<double> offset = shownOffset()) {
    // Queued because the new column has not been laid out yet, and a scroll bar cuts a value down
    // to its current range, so an offset set now could be lost. With the column as context, Qt
    // drops the call if another render destroys it first.
    QMetaObject::invokeMethod(
        column, [column, offset = int(*offset)] { column->verticalScrollBar()->setValue(offset); }, Qt::QueuedConnection);
  }
  if (reveal_) {
    // Queued after the offset is restored, so the named widget has the last word on the position.
    // The name is copied because reveal_ is cleared right away and serves one render.
    QMetaObject::invokeMethod(
        column,
        [column, name = *reveal_] {
          if (QWidget* target = column->findChild<QWidget*>(name)) column->ensureWidgetVisible(target, 0, 24);
        },
        Qt::QueuedConnection);
    reveal_.reset();
  }
  // These fields change last: shownOffset above still had to read the previous list and page
  // number.
  scroll_ = column;
  lazyList_ = nullptr;
  shownPage_ = page_;
  return body;
}

std::optional<double> ZAvedoDataPage::shownOffset() const {
  // With page 1 shown and page_ now 2 there is no offset to keep, so the new list starts at its
  // top.
  if (shownPage_ != page_) return std::nullopt;
  if (lazyList_) return lazyList_->position().pixels();
  if (scroll_) return scroll_->verticalScrollBar()->value();
  return std::nullopt;
}

// The list of a page with lazy items: the banner and Retry row, then the items, each built
// when it comes into view, then the loading indicator; all rows of one virtualised list.
QWidget* ZAvedoDataPage::buildLazyList(QWidget* footer, bool builderFailed, const ZAvedoDataPageConfig::LazyItems& lazy) {
  std::vector<std::function<QWidget*()>> head, tail;
  // Puts the space below a widget inside its row.
  const auto withGap = [](QWidget* w, int gap) {
    auto* holder = new QWidget;
    auto* v = new QVBoxLayout(holder);
    v->setContentsMargins(0, 0, 0, gap);
    v->addWidget(w);
    return holder;
  };
  banner_ = nullptr;
  retryRow_ = nullptr;
  // The text is copied because the row may be built long after this call, when error_ has changed.
  // The banner pointer stays null in this kind of list, as its rows come and go with scrolling.
  if (error_) head.push_back([text = *error_] { return static_cast<QWidget*>(new ErrorBanner(text)); });
  if (error_ && retry_) {
    head.push_back([this, withGap] {
      const AppLocalizations l10n;
      std::function<void()> onRetry;
      if (!loading_) onRetry = [this] { (void)Completion<>::from(reload()); };
      QWidget* group = settingsGroup({ListItem::plain({.title = l10n.retry()}, onRetry)});
      group->setObjectName(QStringLiteral("zavedo-retry"));
      return withGap(group, 16);
    });
  }
  if (builderFailed) head.push_back([] { return static_cast<QWidget*>(new ErrorBanner(AppLocalizations().zavedoResponseError())); });
  if (!data_ && loading_) {
    tail.push_back([] { return loadingRow(); });
  }
  const std::size_t items = builderFailed ? 0 : lazy.count;
  auto* list = new orvia::WidgetListView;
  list->setObjectName(QStringLiteral("zavedo-data-list"));
  list->followInsets({.bottom = footer ? 12.0 : 20.0, .sides = 16, .clearsBottomInset = footer == nullptr});
  list->setRows(
      head.size() + items + tail.size(),
      [head = std::move(head), tail = std::move(tail), items, build = lazy.build](std::size_t i) -> QWidget* {
        // Maps one row index onto three ranges. With 2 head rows and 10 items, row 5 is item 3 and
        // row 12 is the first tail row.
        if (i < head.size()) return head[i]();
        i -= head.size();
        if (i < items) {
          try {
            // An item that throws shows an error in its own row and leaves the others standing,
            // since the exception does not reach the list.
            if (build) return build(i);
          } catch (...) {
            return new ErrorBanner(AppLocalizations().zavedoResponseError());
          }
          return nullptr;
        }
        i -= items;
        return i < tail.size() ? tail[i]() : nullptr;
      },
      lazy.estimate);
  // Each page starts at its top; the same page keeps its place while it renders again.
  if (const std::optional<double> offset = shownOffset()) list->position().jumpTo(*offset);
  // Replaced only after the old offset was read. A null scroll_ also makes revealBanner return at
  // once for lazy pages.
  scroll_ = nullptr;
  lazyList_ = list;
  shownPage_ = page_;
  return list;
}

void ZAvedoDataPage::render() {
  if (closed_) return;
  ++renders_;
  // The control that had the keyboard goes with the old content: the keyboard comes back to
  // its new self (the same object name), else to the page's first control, not to whatever Qt's
  // chain gave it on the way (the caption bar's first button).
  QWidget* focused = QApplication::focusWidget();
  const bool hadFocus = focused && isAncestorOf(focused);
  // The name is taken now, as the widget itself may be gone once the new content is in place.
  const QString focusedName = hadFocus ? focused->objectName() : QString();
  // The body must be built before setConfig swaps it in, because building reads the scroll offset
  // from the list still on screen.
  ScaffoldConfig config{.body = buildBody(), .title = titleText(), .isLoading = loading_};
  if (config_.actions) config.actions = config_.actions(*this);
  scaffold_->setConfig(std::move(config));
  if (!hadFocus) return;
  QPointer<ZAvedoDataPage> self(this);
  // Records where focus went after the swap, so the queued step can tell whether it moved again in
  // the meantime.
  QPointer<QWidget> landed = QApplication::focusWidget();
  QMetaObject::invokeMethod(
      this,
      [self, landed, focusedName] {
        // Leaves focus alone if it has moved since the swap, or if it already landed on something
        // inside the page.
        if (!self || QApplication::focusWidget() != landed || (landed && self->isAncestorOf(landed))) return;
        QWidget* again = nullptr;
        if (!focusedName.isEmpty()) {
          for (QWidget* w : self->findChildren<QWidget*>(focusedName)) {
            // Names can repeat, and there is no break: the last visible, enabled match that
            // accepts Tab is used.
            if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) again = w;
          }
        }
        // A control, not the scroll view around the list (it starts above the bar's buttons).
        if (!again) {
          for (QWidget* w : orvia::focusableControlsIn(self)) {
            if (!orvia::isEmptyScrollContainer(w)) {
              again = w;
              break;
            }
          }
        }
        // As a last resort the first focusable widget in reading order is taken, scroll containers
        // included; with none, focus stays where it is.
        if (!again) {
          const std::vector<QWidget*> order = orvia::focusableInReadingOrder(self);
          if (!order.empty()) again = order.front();
        }
        if (again) again->setFocus(Qt::OtherFocusReason);
      },
      Qt::QueuedConnection);
}

void ZAvedoDataPage::revealBanner() {
  // Does nothing for a lazy list, without a banner, or when the banner is not inside the present
  // column.
  if (!scroll_ || !banner_ || !scroll_->widget()->isAncestorOf(banner_)) return;
  // Its top just below the bar, if the list stands further down.
  QScrollBar* bar = scroll_->verticalScrollBar();
  // The offset at which the banner's top meets the lower edge of the bar. A banner at 80 under an
  // inset of 56.4 gives 80 - 57 = 23.
  const int top = banner_->mapTo(scroll_->widget(), QPoint(0, 0)).y() - int(std::ceil(orvia::appBarInsetOf(scroll_)));
  // Scrolls only upwards: from 300 the list goes to 23, while from 10 it stays. A banner near the
  // top can give a negative result, which is raised to the bar's minimum.
  if (bar->value() > top) bar->setValue(std::max(bar->minimum(), top));
}

QString ZAvedoDataPage::titleText() const { return config_.title ? config_.title() : QString(); }

void ZAvedoDataPage::resizeEvent(QResizeEvent*) { scaffold_->setGeometry(rect()); }

}  // namespace veldra
