#include "views/zavedo/zavedo_notices_page.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <any>

#include "actions/provider_wait.h"
#include "components/icon_cache.h"
#include "components/page_activity.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/navigation/page_push.h"
#include "orvia_ui/navigation/route.h"
#include "orvia_ui/lists/lazy_entry.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/theme/spacing.h"
#include "panel/zavedo_controller.h"
#include "panel/zavedo_notice_feed.h"
#include "views/zavedo/zavedo_data_page.h"
#include "views/zavedo/zavedo_notice_body.h"
#include "views/zavedo/zavedo_store_views.h"
#include "views/zavedo/zavedo_text.h"

namespace veldra {
namespace {

QString noticeText(const Json& notice, const char* key) {
  auto it = notice.find(key);
  if (it == notice.end() || it->is_null()) return QString();
  return it->is_string() ? fromStd(it->get<std::string>()) : fromStd(it->dump());
}

}  // namespace

QWidget* zavedoNoticeCard(const Json& notice, const TrustPolicy& trust, QWidget* parent) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* title = new ZAvedoText(noticeText(notice, "title"), orvia::AppTextStyle::title3, true);
  title->setObjectName(QStringLiteral("zavedo-notice-title"));
  column->addWidget(title);
  if (const auto date = zavedoNoticeDate(notice)) {
    column->addSpacing(6);
    const QString text = date->toString(Qt::ISODate).left(16).replace(u'T', u' ');
    auto* line = new ZAvedoText(text, orvia::AppTextStyle::caption1, false, ZAvedoText::Ink::secondary);
    line->setObjectName(QStringLiteral("zavedo-notice-date"));
    column->addWidget(line);
  }
  column->addSpacing(orvia::space::lg);
  ZAvedoNoticeBody::Hooks hooks;
  if (!trust.authorities().isEmpty()) {
    // Pictures the panel serves itself are under its own authority, as its API is.
    hooks.loadImage = [fetch = fetchTrusting(trust)](const QString& url, std::function<void(const QByteArray&)> onBytes) {
      return iconCache().loadRemoteIcon(url, std::move(onBytes), [] {}, fetch);
    };
  }
  column->addWidget(new ZAvedoNoticeBody(noticeText(notice, "content"), nullptr, std::move(hooks)));
  // Room the card has before it learns the body's new height stays below the body: given to the
  // title, it moved the body and what the view shows of it while the body was measured.
  column->addStretch(1);
  QWidget* card = zavedoFittedCard(content, 20, 16, parent);
  card->setObjectName(QStringLiteral("zavedo-notice-card"));
  return card;
}

QWidget* zavedoNoticeEntry(std::shared_ptr<const Json> notice, TrustPolicy trust) {
  // About a short notice's card; the entries that are built replace it with their own height.
  constexpr int kEstimate = 220;
  return new orvia::LazyEntry([notice, trust] { return zavedoNoticeCard(*notice, trust); }, kEstimate);
}

ZAvedoNoticesPage::ZAvedoNoticesPage(state::Container& container, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("zavedo-notices"));
  const LifeWatch alive = lifetime_.watch();
  // Keeps the feed alive while the page is open.
  feedWatch_ = container.listen(
      zavedoNoticeFeedProvider,
      [this, alive](const auto&, const state::AsyncValue<std::shared_ptr<ZAvedoNoticeFeed>>& value) {
        if (!alive) return;
        feed_ = value.kind() == state::AsyncValue<std::shared_ptr<ZAvedoNoticeFeed>>::Kind::data ? *value.valueOrNull() : nullptr;
      },
      true);
  ZAvedoDataPageConfig config;
  config.title = [] { return AppLocalizations().zavedoNotices(); };
  state::Container* c = &container;
  config.loader = [c](std::shared_ptr<ZAvedoController>, int) -> QCoro::Task<std::any> {
    const std::shared_ptr<ZAvedoNoticeFeed> feed = co_await actions::settledValueOf(*c, zavedoNoticeFeedProvider);
    if (!feed) throw StateError(QStringLiteral("Notice feed was closed"));
    ZAvedoNoticeResultPtr result = co_await feed->load();
    co_return std::any(result);
  };
  config.items = [this, alive](ZAvedoDataPage& page, const std::any& any) {
    std::vector<QWidget*> items;
    const auto& result = std::any_cast<const ZAvedoNoticeResultPtr&>(any);
    if (!result || result->notices.empty()) {
      items.push_back(store::centredText(AppLocalizations().noData()));
      return items;
    }
    const TrustPolicy trust = page.controller() ? page.controller()->pictureTrust() : TrustPolicy::general();
    for (std::size_t i = 0; i < result->notices.size(); ++i) {
      // Shares the loaded result: the notice lives as long as its entry may still be built.
      items.push_back(zavedoNoticeEntry(std::shared_ptr<const Json>(result, &result->notices[i]), trust));
    }
    if (alive) scheduleMark();
    return items;
  };
  page_ = new ZAvedoDataPage(container, std::move(config), this);
}

ZAvedoNoticesPage::~ZAvedoNoticesPage() = default;

void ZAvedoNoticesPage::resizeEvent(QResizeEvent*) { page_->setGeometry(rect()); }

bool ZAvedoNoticesPage::seen() const {
  if (!PageActivityScope::isActiveOf(this)) return false;
  const orvia::Route* route = orvia::Route::of(this);
  return !route || route->isCurrent();
}

void ZAvedoNoticesPage::scheduleMark() {
  if (markScheduled_ || !feed_ || !seen()) return;
  markScheduled_ = true;
  QPointer<ZAvedoNoticesPage> self(this);
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    self->markScheduled_ = false;
    if (!self->feed_ || !self->seen() || !self->page_->data()) return;
    const auto* result = std::any_cast<ZAvedoNoticeResultPtr>(&*self->page_->data());
    if (!result || !*result || (*result)->notices.empty()) return;
    self->feed_->markRead(**result);
    ++self->marks_;
  });
}

void showZAvedoNotices(QWidget* context, state::Container& container) {
  if (!orvia::Navigator::of(context)) return;
  // Opened for the page the context stands on, not for the bar button itself: the bar is made
  // again when the layout changes, the page stays. A desktop page's own navigator goes with the
  // layout; the kit's push then opens the page again where the phone layout opens pages.
  if (orvia::Route* route = orvia::Route::of(context); route && route->page() && route->page()->isAncestorOf(context)) {
    context = route->page();
  }
  state::Container* c = &container;
  (void)orvia::BaseNavigator::push(context, [c](QWidget* parent) -> QWidget* { return new ZAvedoNoticesPage(*c, parent); });
}

}  // namespace veldra
