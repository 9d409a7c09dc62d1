#pragma once
// The panel's sign-in screen in three modes: sign in (with remember-password and language),
// register (e-mail code, invitation code, allowed e-mail domains, terms) and reset a forgotten
// password. Every field is checked before a request; the outcome shows as the page's error or
// notice, and the failing field is marked. The login mode opens the other two as form sheets.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/clock.h"
#include "lifetime/lifetime.h"
#include "panel/zavedo_api.h"
#include "orvia_ui/theme/theme.h"
#include "views/zavedo/zavedo_auth_check.h"

class QBoxLayout;
class QVBoxLayout;

namespace orvia {
class ActivityIndicator;
class Checkbox;
class IconButton;
class LabelButton;
class LinkText;
class ScrollAreaBar;
class TextField;
}  // namespace orvia

namespace veldra {

namespace state {
class Container;
}

class ErrorBanner;
class FormPage;
class FormRow;
class ZAvedoController;
class ZAvedoText;

struct ZAvedoAuthHooks {
  // Live support for the controller; empty: the support button does nothing.
  std::function<void(std::shared_ptr<ZAvedoController>, QWidget* context)> openSupport;
  // Asks about and opens an address (empty: the dialogs service's question).
  std::function<void(QString url, std::optional<QString> title)> openUrl;
  // The settings the language menu writes; none: no language button.
  state::Container* container = nullptr;
  Clock* clock = nullptr;  // the code countdown's; none: the application clock
};

class ZAvedoAuthPage : public QWidget {
 public:
  static constexpr int kCodeCountdownSeconds = 60;

  ZAvedoAuthPage(std::shared_ptr<ZAvedoController> controller, ZAvedoAuthMode mode, QString initialEmail,
                 ZAvedoAuthHooks hooks = {}, QWidget* parent = nullptr);
  ~ZAvedoAuthPage() override;

  // The steps of the page (the buttons and "done" actions call them).
  QCoro::Task<void> submit();
  QCoro::Task<void> sendCode();
  QCoro::Task<void> loadSettings();
  QCoro::Task<void> setRememberPassword(bool value);
  // Shows the other mode in a form sheet; completes when it closes.
  QCoro::Task<void> open(ZAvedoAuthMode mode);
  void selectSuffix(const QString& suffix);

  // Called with the result when a register or reset page is done (the opener closes the sheet).
  std::function<void(std::optional<QString> email)> onDone;

  ZAvedoAuthMode mode() const { return mode_; }
  bool blocked() const;
  bool submitting() const { return submitting_; }
  bool loadingSettings() const { return loadingSettings_; }
  bool loadingRemembered() const { return loadingRemembered_; }
  bool rememberPassword() const { return rememberPassword_; }
  bool hasRememberedLogin() const { return hasRememberedLogin_; }
  int countdown() const { return countdown_; }
  const std::optional<QString>& error() const { return error_; }
  const std::optional<QString>& notice() const { return notice_; }
  const std::optional<ZAvedoAuthSettings>& settings() const { return settings_; }
  const std::optional<QString>& emailSuffix() const { return emailSuffix_; }
  // The field marked by the last failed check (none after a request was sent).
  std::optional<ZAvedoAuthField> invalidField() const { return invalid_ ? std::optional(invalid_->field) : std::nullopt; }
  // What the page's feedback area shows now (its error, else in login mode the controller's).
  std::optional<QString> feedbackText() const;
  QString text(ZAvedoAuthField field) const;
  void setText(ZAvedoAuthField field, const QString& text);
  void setTermsAccepted(bool accepted);
  orvia::TextField* field(ZAvedoAuthField field) const;

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void buildLogin();
  void relabelLogin();
  void buildEnrollment();
  void buildEnrollmentForm();
  void refresh();
  void showIssue(const ZAvedoAuthIssue& issue);
  // A new error in the form's banner: the list goes back to its head, where the banner stands.
  void revealError();
  void edited(ZAvedoAuthField field, const QString& text);
  void readEmailSuffix();
  void startCountdown();
  void finish(std::optional<QString> email);
  QCoro::Task<void> loadRememberedLogin();
  QString failureText(std::exception_ptr failure) const;
  QWidget* makeSuffixSelector();
  QWidget* makeLanguageButton();
  orvia::TextField* makeField(ZAvedoAuthField which, const QString& objectName, bool secret, QWidget* parent);
  void openUrl(const QString& url, std::optional<QString> title);

  std::shared_ptr<ZAvedoController> controller_;
  ZAvedoAuthMode mode_;
  ZAvedoAuthHooks hooks_;
  // The fields' texts: the page's own copy, kept when the layout is built again.
  QString email_, password_, confirm_, code_, invite_;
  std::optional<ZAvedoAuthSettings> settings_;
  std::optional<QString> emailSuffix_;
  int countdown_ = 0;
  TimerHandle countdownTimer_;
  bool loadingSettings_ = false, submitting_ = false, loadingRemembered_ = false, forgetting_ = false;
  bool termsAccepted_ = false, rememberPassword_ = false, hasRememberedLogin_ = false;
  bool rememberedEdited_ = false, settingText_ = false;
  std::optional<QString> error_, notice_;
  std::optional<ZAvedoAuthIssue> invalid_;

  // Widgets of the current layout.
  QVBoxLayout* root_ = nullptr;
  QWidget* body_ = nullptr;
  std::unique_ptr<orvia::ScrollAreaBar> scrollBar_;  // the kit's bar over the login column
  orvia::TextField* emailField_ = nullptr;
  orvia::TextField* passwordField_ = nullptr;
  orvia::TextField* confirmField_ = nullptr;
  orvia::TextField* codeField_ = nullptr;
  orvia::TextField* inviteField_ = nullptr;
  ErrorBanner* feedback_ = nullptr;
  ZAvedoText* noticeText_ = nullptr;
  ErrorBanner* unavailable_ = nullptr;
  orvia::ActivityIndicator* initializing_ = nullptr;
  orvia::ActivityIndicator* submitIndicator_ = nullptr;
  orvia::LabelButton* submitButton_ = nullptr;
  orvia::LabelButton* registerButton_ = nullptr;
  orvia::LabelButton* forgotButton_ = nullptr;
  orvia::LabelButton* sendButton_ = nullptr;
  orvia::LabelButton* retryButton_ = nullptr;
  orvia::Checkbox* remember_ = nullptr;
  orvia::Checkbox* terms_ = nullptr;
  orvia::LinkText* termsLink_ = nullptr;
  QWidget* rememberRow_ = nullptr;
  QWidget* suffixHolder_ = nullptr;
  FormPage* form_ = nullptr;
  std::vector<std::pair<ZAvedoAuthField, FormRow*>> rows_;
  bool formBuilt_ = false;
  Subscription listening_;
  orvia::WidgetThemeContext theme_{this, [this] { update(); }};
  Lifetime lifetime_;  // last: ends first
};

}  // namespace veldra
