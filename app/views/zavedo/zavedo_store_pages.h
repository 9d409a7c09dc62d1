#pragma once
// The panel store's pages as other screens open them: the shop, the orders list, the
// invitation page and the plan purchase sheet (renew or reset the current plan), plus what the
// store asks of the platform (confirmations, the URL opener, the clipboard, saving a file),
// which tests replace.
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "panel/zavedo_payment.h"
#include "state/container/provider.h"

namespace veldra {

class ZAvedoController;
class ZAvedoDataPage;

struct ZAvedoStoreHooks {
  struct Question {
    QString message;
    std::optional<QString> title;
    QWidget* context = nullptr;
  };
  // True confirm, false cancel, none dismissed (default: the dialogs service's message).
  std::function<QCoro::Task<std::optional<bool>>(Question question)> confirm;
  // Launches an address outside the application (default: the system's opener).
  std::function<bool(const QUrl& url)> openUrl;
  std::function<void(const QString& text)> copy;
  // Offers bytes as a file; the chosen location or none when cancelled.
  std::function<QCoro::Task<std::optional<QUrl>>(QString fileName, QByteArray bytes)> saveFile;
  std::function<void(const QString& text)> successBanner;
  std::function<void(std::shared_ptr<ZAvedoController> controller, QWidget* context)> openSupport;
};
// The store's hooks; an empty member uses the application's own.
ZAvedoStoreHooks& zavedoStoreHooks();

// The "Buy plans" page: the panel's plans with their first prices and "Buy now".
class ZAvedoShopPage : public QWidget {
 public:
  explicit ZAvedoShopPage(state::Container& container, QWidget* parent = nullptr);
  ZAvedoDataPage* dataPage() const { return page_; }
  std::optional<qint64> selectedPlanId() const { return selected_; }

  // The size a form that holds the page gives it (sheets and desktop forms fit their content).
  QSize sizeHint() const override { return QSize(560, 760); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  ZAvedoDataPage* page_;
  std::optional<qint64> selected_;
};

// The account's orders, ten to a page; a row opens the order page.
class ZAvedoOrdersPage : public QWidget {
 public:
  explicit ZAvedoOrdersPage(state::Container& container, QWidget* parent = nullptr);
  ZAvedoDataPage* dataPage() const { return page_; }

  // The size a form that holds the page gives it (sheets and desktop forms fit their content).
  QSize sizeHint() const override { return QSize(560, 760); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  ZAvedoDataPage* page_;
  std::optional<std::vector<std::optional<ZAvedoOrder>>> orders_;
  QString currency_;
};

// The invitation code, its registration link with QR code, copy and PNG save, and the
// commission figures.
class ZAvedoInvitePage : public QWidget {
 public:
  explicit ZAvedoInvitePage(state::Container& container, QWidget* parent = nullptr);
  ~ZAvedoInvitePage() override;
  ZAvedoDataPage* dataPage() const { return page_; }
  bool copyNoticeShown() const { return copied_; }
  QCoro::Task<void> generate();
  QCoro::Task<void> copyInvite(QString text);
  QCoro::Task<void> saveInviteQr(QString code, QString link);

  // The size a form that holds the page gives it (sheets and desktop forms fit their content).
  QSize sizeHint() const override { return QSize(560, 760); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void clearCopyNotice();
  ZAvedoDataPage* page_;
  bool copied_ = false;
  bool labelCopied_ = false;  // the copy button's label as last built
  int copyGeneration_ = 0;
};

// Renews (or buys a traffic reset for) the current plan without the shop: a form sheet on
// narrow windows, a desktop form on wide ones; completes when it closes.
QCoro::Task<void> showZAvedoPlanPurchase(QWidget* context, state::Container& container,
                                         std::shared_ptr<ZAvedoController> controller, bool trafficReset,
                                         bool shopWhenUnavailable = false, bool skipExpiredRenewal = false);

}  // namespace veldra
