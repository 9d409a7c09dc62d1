#pragma once
// The frame of every panel page that shows data loaded from the panel (shop, orders, one order,
// invitations): it obtains the panel controller, runs the page's loader, shows a loading
// indicator, an error banner with a Retry row, the page's items, an optional footer fixed below
// the list, optional bar actions and, for paged lists, previous and next page rows. It also
// runs the page's user actions under the same busy and error handling, and renders again on
// every change the controller reports.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <any>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "lifetime/lifetime.h"
#include "orvia_ui/frame/app_bar.h"
#include "state/container/provider.h"

namespace orvia {
class ScrollColumn;
class WidgetListView;
}

namespace veldra {

class Scaffold;
class ZAvedoController;
class ZAvedoDataPage;

struct ZAvedoDataPageConfig {
  // Asked on every render: a language change shows the new one.
  std::function<QString()> title;
  // The page's data for the controller and a page number (from 1).
  std::function<QCoro::Task<std::any>(std::shared_ptr<ZAvedoController> controller, int page)> loader;
  std::function<std::vector<QWidget*>(ZAvedoDataPage& page, const std::any& data)> items;
  // In place of `items`, for lists of any length: the items are built one by one as they come
  // into view (a virtualised list), `estimate` high until measured.
  struct LazyItems {
    std::size_t count = 0;
    std::function<QWidget*(std::size_t index)> build;
    double estimate = 64;
  };
  std::function<LazyItems(ZAvedoDataPage& page, const std::any& data)> lazyItems;
  std::function<QWidget*(ZAvedoDataPage& page, const std::any& data)> footer;  // none: no footer
  std::function<std::vector<orvia::IconButtonData>(ZAvedoDataPage& page)> actions;
  bool paged = false;
  // Whether a further page exists; none (or a missing test): one is assumed.
  std::function<std::optional<bool>(const std::any& data)> hasNext;
};

class ZAvedoDataPage : public QWidget {
 public:
  ZAvedoDataPage(state::Container& container, ZAvedoDataPageConfig config, QWidget* parent = nullptr);
  ~ZAvedoDataPage() override;

  // Loads again (the current page when none is given); never fails.
  QCoro::Task<void> reload(std::optional<int> targetPage = std::nullopt);
  // Runs one user action unless the page is busy; a failure becomes the error text.
  QCoro::Task<void> run(std::function<QCoro::Task<void>()> action, bool showRetryOnError = true);
  // Renders again from the current state.
  void render();
  // After the next render, scrolls the child named `objectName` into view (a QR code to scan).
  void revealAfterRender(const QString& objectName) { reveal_ = objectName; }

  state::Container& container() const { return container_; }
  const std::shared_ptr<ZAvedoController>& controller() const { return controller_; }
  const std::optional<std::any>& data() const { return data_; }
  const std::optional<QString>& errorText() const { return error_; }
  bool loading() const { return loading_; }
  bool running() const { return running_; }
  bool retry() const { return retry_; }
  int pageNumber() const { return page_; }
  Scaffold* scaffold() const { return scaffold_; }
  // How many times the page was rendered.
  int renders() const { return renders_; }
  // Whether the page is shown to the user as its own route (none of the checks of a pushed
  // route on top).
  bool alive() const { return !closed_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* buildBody();
  QWidget* buildLazyList(QWidget* footer, bool builderFailed, const ZAvedoDataPageConfig::LazyItems& lazy);
  // The list's scroll offset, to keep the same page's place across renders.
  std::optional<double> shownOffset() const;
  QString titleText() const;
  void follow(std::shared_ptr<ZAvedoController> controller);
  QCoro::Task<std::shared_ptr<ZAvedoController>> obtainController();

  state::Container& container_;
  ZAvedoDataPageConfig config_;
  std::optional<std::any> data_;
  std::optional<QString> error_;
  bool loading_ = true;
  bool running_ = false;
  bool retry_ = true;
  bool closed_ = false;
  int page_ = 1;
  int renders_ = 0;
  std::shared_ptr<ZAvedoController> controller_;
  std::shared_ptr<ZAvedoController> followed_;
  Subscription following_;
  Scaffold* scaffold_ = nullptr;
  QPointer<orvia::ScrollColumn> scroll_;
  QPointer<orvia::WidgetListView> lazyList_;
  // The error banner and its Retry row of the plain list as shown now: the keyboard on the row
  // shows the banner.
  QPointer<QWidget> banner_, retryRow_;
  void revealBanner();
  int shownPage_ = 0;
  std::optional<QString> reveal_;
  Lifetime lifetime_;  // last: ends first
};

// The text a store page shows for a failure.
QString zavedoStoreError(std::exception_ptr error);

}  // namespace veldra
