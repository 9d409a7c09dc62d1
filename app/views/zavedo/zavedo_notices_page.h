#pragma once
// The announcements page of panel mode: the notice feed's notices as cards, newest first, and
// "No data" without any. Shown notices are marked read once the page has really been seen: it
// is the active page and its route is on top when the frame after a build ends.
#include <QWidget>

#include <memory>

#include "base/json.h"
#include "lifetime/lifetime.h"
#include "net/trust_policy.h"
#include "state/container/provider.h"

namespace veldra {

class ZAvedoDataPage;
class ZAvedoNoticeFeed;

class ZAvedoNoticesPage : public QWidget {
 public:
  explicit ZAvedoNoticesPage(state::Container& container, QWidget* parent = nullptr);
  ~ZAvedoNoticesPage() override;
  ZAvedoDataPage* dataPage() const { return page_; }
  // How many times the shown notices were handed to the feed as read.
  int marks() const { return marks_; }
  QSize sizeHint() const override { return QSize(560, 760); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool seen() const;
  void scheduleMark();
  ZAvedoDataPage* page_ = nullptr;
  std::shared_ptr<ZAvedoNoticeFeed> feed_;
  int marks_ = 0;
  bool markScheduled_ = false;
  Subscription feedWatch_;
  Lifetime lifetime_;  // last: ends first
};

// One notice: its title, its date (year-month-day hours:minutes) when it has one, its body.
// Its pictures are read with `trust` (the controller's, for what the panel serves itself).
QWidget* zavedoNoticeCard(const Json& notice, const TrustPolicy& trust = TrustPolicy::general(), QWidget* parent = nullptr);
// The page's entry for one notice: the card, built once it comes near the visible part (a
// long list of announcements builds and lays out only what can be seen).
QWidget* zavedoNoticeEntry(std::shared_ptr<const Json> notice, TrustPolicy trust = TrustPolicy::general());

// Pushes the announcements page on the navigator of `context`.
void showZAvedoNotices(QWidget* context, state::Container& container);

}  // namespace veldra
