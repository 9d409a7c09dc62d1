#pragma once
// The panel account's pages: the account page of the "General settings" item (the signed-in
// user's hub: account details, orders, invitations, live support, language, theme, system
// settings and the panel's community and website links), the account details page with its
// figures, refresh, renewal, traffic reset, password change and sign-out, the change-password
// form and the sign-out control. Every page follows the panel controller and keeps no copy
// of the session or the subscription.
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "lifetime/lifetime.h"
#include "orvia_ui/overlays/banner.h"

namespace orvia {
class DecorationListItem;
class LabelButton;
class TextField;
}  // namespace orvia

namespace veldra {

namespace state {
class Container;
}
class FormPage;
class Scaffold;
class ZAvedoController;
class ZAvedoText;
class ZAvedoSession;

// The store's orders and invitation pages, opened in the account sheet.
QWidget* makeZAvedoOrdersPage(state::Container& container, QWidget* parent);
QWidget* makeZAvedoInvitePage(state::Container& container, QWidget* parent);

// "12.3 MB" below 1 GiB (MiB with one decimal), else "1.25 GB" (GiB with two).
QString zavedoBytes(qint64 bytes);
// The account page's link rows: the address written out again when it is an absolute https
// address with a host, no user information and no fragment; none otherwise.
std::optional<QString> zavedoSecureLink(const QString& address);

// What the change-password form says about what was typed, in the order it checks; none when
// it may be sent. Lengths count Unicode code points; the current password is not trimmed.
std::optional<QString> zavedoPasswordFormError(const QString& current, const QString& fresh, const QString& confirmation);

// The sign-out control: a centred destructive row (details page) or a pill with a glyph
// (the account page's bar). It asks first, then signs out through the controller.
class ZAvedoLogoutItem : public QWidget {
 public:
  ZAvedoLogoutItem(std::shared_ptr<ZAvedoController> controller, bool compact, std::function<void()> onLogout = {},
                   QWidget* parent = nullptr);
  bool enabledNow() const;
  // The pill (compact) or the row (list form).
  orvia::LabelButton* button() const { return button_; }
  orvia::DecorationListItem* row() const { return row_; }
  // Asks (unless `confirm` answers for the user) and signs out.
  QCoro::Task<void> run(std::optional<bool> confirm = std::nullopt);
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  std::shared_ptr<ZAvedoController> controller_;
  bool compact_;
  std::function<void()> onLogout_;
  bool busy_ = false;
  orvia::LabelButton* button_ = nullptr;
  orvia::DecorationListItem* row_ = nullptr;
  ZAvedoText* rowText_ = nullptr;
  Subscription changes_;
  Lifetime lifetime_;
};

// The form that changes the panel password; closes with true once the panel took it.
class ZAvedoChangePasswordForm : public QWidget {
 public:
  ZAvedoChangePasswordForm(std::shared_ptr<ZAvedoController> controller, QWidget* parent = nullptr);
  ~ZAvedoChangePasswordForm() override;
  QCoro::Task<void> submit();
  orvia::TextField* oldField() const { return old_; }
  orvia::TextField* newField() const { return new_; }
  orvia::TextField* confirmField() const { return confirm_; }
  std::optional<QString> error() const { return error_; }
  bool saving() const { return saving_; }
  FormPage* page() const { return page_; }
  // Sends on close: the form's result (true: changed; none: closed without one).
  std::function<void(std::optional<bool>)> onClose;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void close(std::optional<bool> result);
  void setError(std::optional<QString> error);
  std::shared_ptr<ZAvedoController> controller_;
  std::shared_ptr<const ZAvedoSession> session_;
  FormPage* page_ = nullptr;
  orvia::TextField* old_ = nullptr;
  orvia::TextField* new_ = nullptr;
  orvia::TextField* confirm_ = nullptr;
  bool saving_ = false;
  bool closed_ = false;
  std::optional<QString> error_;
  Subscription popBlock_;
  Lifetime lifetime_;  // last: ends first
};

class ZAvedoAccountDetailsPage : public QWidget {
 public:
  struct Hooks {
    // Shows the change-password form; answers true once changed. Empty: the form sheet.
    std::function<QCoro::Task<std::optional<bool>>(std::shared_ptr<ZAvedoController>)> changePassword;
    // Shows a banner at a level; empty: the dialogs service's.
    std::function<void(const QString& text, orvia::BannerLevel level)> banner;
  };
  ZAvedoAccountDetailsPage(state::Container& container, std::shared_ptr<ZAvedoController> controller, Hooks hooks = {},
                           QWidget* parent = nullptr);
  ~ZAvedoAccountDetailsPage() override;
  // The figures as shown: title → value, in order.
  std::vector<std::pair<QString, QString>> figures() const;
  bool showsResetRow() const { return resetRow_; }
  bool signedIn() const { return signedIn_; }
  Scaffold* scaffold() const { return scaffold_; }
  QWidget* row(const QString& id) const;
  QCoro::Task<void> changePassword();
  void rebuild();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  state::Container& container_;
  std::shared_ptr<ZAvedoController> controller_;
  Hooks hooks_;
  QWidget* body_ = nullptr;
  Scaffold* scaffold_ = nullptr;
  std::vector<std::pair<QString, QString>> figures_;
  bool resetRow_ = false;
  bool signedIn_ = false;
  Subscription changes_;
  Lifetime lifetime_;  // last: ends first
};

class ZAvedoAccountPage : public QWidget {
 public:
  enum class Shown { none, starting, failed, signIn, hub };
  struct Hooks {
    // Opens a sub-page; empty: the account sheet.
    std::function<void(std::function<QWidget*(QWidget* parent)> page)> openSheet;
    // Asks about and opens a link; empty: the dialogs service's question.
    std::function<void(QString url, QString title)> openUrl;
    // Live support; empty: the support page.
    std::function<void(std::shared_ptr<ZAvedoController>)> openSupport;
  };
  explicit ZAvedoAccountPage(state::Container& container, QWidget* parent = nullptr, Hooks hooks = {});
  ~ZAvedoAccountPage() override;
  Shown shown() const { return shown_; }
  QWidget* page() const { return page_; }
  Scaffold* scaffold() const { return scaffold_; }
  // The hub's row of that id ("zavedo-account", "zavedo-orders", …), while it shows.
  QWidget* row(const QString& id) const;
  void rebuild();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void show(Shown shown, QWidget* page);
  QWidget* buildHub();
  void openSheet(std::function<QWidget*(QWidget* parent)> page);
  void openLink(const QString& address, const QString& title);
  state::Container& container_;
  Hooks hooks_;
  Shown shown_ = Shown::none;
  QPointer<QWidget> page_;
  Scaffold* scaffold_ = nullptr;
  std::shared_ptr<ZAvedoController> controller_;
  Subscription provider_;
  Subscription locale_;
  Subscription controllerChanges_;
  Lifetime lifetime_;  // last: ends first
};

}  // namespace veldra
