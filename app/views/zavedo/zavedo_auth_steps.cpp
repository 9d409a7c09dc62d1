#include "views/zavedo/zavedo_auth_page.h"

// The enrollment layout (register and reset) and the page's steps; the sign-in layout and the
// state shown on the widgets are in zavedo_auth_page.cpp.
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "base/completion.h"
#include "components/app_logo.h"
#include "components/form_kit.h"
#include "l10n/app_localizations.h"
#include "manager/dialogs.h"
#include "orvia_ui/controls/checkbox.h"
#include "orvia_ui/controls/link_text.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/lists/list_sections.h"
#include "orvia_ui/popups/popup_anchor.h"
#include "orvia_ui/popups/popup_menu.h"
#include "orvia_ui/sheets/sheet_navigator.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "orvia_ui/textinput/text_field.h"
#include "orvia_ui/textinput/text_fields.h"
#include "orvia_ui/theme/spacing.h"
#include "orvia_ui/theme/theme_data.h"
#include "orvia_ui/widgets/activity_indicator.h"
#include "panel/zavedo_controller.h"
#include "state/providers/settings.h"
#include "views/font_family_view.h"
#include "views/zavedo/zavedo_navigation.h"
#include "views/zavedo/zavedo_text.h"
#include "base/start_task.h"

namespace veldra {

// ---- the enrollment layout

void ZAvedoAuthPage::buildEnrollment() {
  if (body_) {
    // Later: the press that led here may still be running inside the old layout.
    body_->hide();
    body_->deleteLater();
  }
  body_ = nullptr;
  form_ = nullptr;
  feedback_ = nullptr;
  noticeText_ = nullptr;
  initializing_ = nullptr;
  submitButton_ = nullptr;
  submitIndicator_ = nullptr;
  rows_.clear();
  emailField_ = passwordField_ = confirmField_ = codeField_ = inviteField_ = nullptr;
  sendButton_ = retryButton_ = nullptr;
  termsLink_ = nullptr;
  terms_ = nullptr;
  suffixHolder_ = nullptr;
  const AppLocalizations l10n;
  const QString title = mode_ == ZAvedoAuthMode::registerAccount ? l10n.zavedoRegister() : l10n.zavedoResetPassword();
  QPointer<ZAvedoAuthPage> self = this;
  if (!settings_ || settings_->captcha) {
    formBuilt_ = false;
    // Settings missing or a captcha: the title, the feedback and one way on; no field at all.
    auto* plain = new QWidget();
    auto* column = new QVBoxLayout(plain);
    column->setContentsMargins(orvia::space::lg, 0, orvia::space::lg, orvia::space::lg);
    column->setSpacing(orvia::space::md);
    feedback_ = new ErrorBanner(std::nullopt, plain);
    feedback_->setObjectName(QStringLiteral("auth-feedback"));
    column->addWidget(feedback_);
    noticeText_ = new ZAvedoText(QString(), orvia::AppTextStyle::subheadline, false, ZAvedoText::Ink::secondary, plain);
    noticeText_->setAlignment(Qt::AlignHCenter);
    column->addWidget(noticeText_);
    initializing_ = new orvia::ActivityIndicator(false, plain);
    initializing_->setFixedSize(24, 24);
    column->addWidget(initializing_, 0, Qt::AlignHCenter);
    retryButton_ = orvia::makeTextButton({.label = l10n.retry(), .onPressed = [self] {
                                            if (self) startTask(self->loadSettings());
                                          }},
                                         plain);
    retryButton_->setObjectName(QStringLiteral("auth-settings-retry"));
    column->addWidget(retryButton_, 0, Qt::AlignHCenter);
    if (settings_ && settings_->captcha) {
      auto* hint = new ZAvedoText(l10n.zavedoCaptchaWebsite(), orvia::AppTextStyle::body, false, ZAvedoText::Ink::normal, plain);
      hint->setObjectName(QStringLiteral("auth-captcha"));
      hint->setAlignment(Qt::AlignHCenter);
      column->addWidget(hint);
      const QString website = controller_->config().website;
      if (!website.isEmpty()) {
        auto* site = orvia::makeTextButton({.label = l10n.zavedoWebsite(), .onPressed = [self, website] {
                                              if (self) self->openUrl(website, AppLocalizations().zavedoGoToWebsite());
                                            }},
                                           plain);
        site->setObjectName(QStringLiteral("auth-website"));
        column->addWidget(site, 0, Qt::AlignHCenter);
      }
    }
    form_ = new FormPage(FormPageConfig{.title = title, .showSave = false, .children = {plain}}, this);
    body_ = form_;
    root_->addWidget(body_);
    return;
  }
  buildEnrollmentForm();
}

void ZAvedoAuthPage::buildEnrollmentForm() {
  formBuilt_ = true;
  const AppLocalizations l10n;
  const bool registering = mode_ == ZAvedoAuthMode::registerAccount;
  const QString title = registering ? l10n.zavedoRegister() : l10n.zavedoResetPassword();
  QPointer<ZAvedoAuthPage> self = this;
  std::vector<QWidget*> rows;
  auto addRow = [&](ZAvedoAuthField which, const QString& label, QWidget* trailing) {
    auto* row = new FormRow(FormRowConfig{.title = label, .trailing = trailing});
    rows_.emplace_back(which, row);
    rows.push_back(row);
  };
  // E-mail, with the domain selector beside it when the panel restricts domains.
  auto* emailBox = new QWidget();
  auto* emailRow = new QHBoxLayout(emailBox);
  emailRow->setContentsMargins(0, 0, 0, 0);
  emailRow->setSpacing(orvia::space::xs);
  emailField_ = makeField(ZAvedoAuthField::email, QStringLiteral("auth-email"), false, emailBox);
  emailRow->addWidget(emailField_, 1);
  if (registering && !settings_->emailSuffixes.isEmpty()) {
    suffixHolder_ = new QWidget(emailBox);
    auto* holder = new QHBoxLayout(suffixHolder_);
    holder->setContentsMargins(0, 0, 0, 0);
    holder->addWidget(makeSuffixSelector());
    emailRow->addWidget(suffixHolder_);
  }
  addRow(ZAvedoAuthField::email, l10n.zavedoEmail(), emailBox);
  if (!registering || settings_->emailVerify) {
    auto* codeBox = new QWidget();
    auto* codeRow = new QHBoxLayout(codeBox);
    codeRow->setContentsMargins(0, 0, 0, 0);
    codeRow->setSpacing(orvia::space::xs);
    codeField_ = makeField(ZAvedoAuthField::code, QStringLiteral("auth-code"), false, codeBox);
    codeField_->setObjectName(QStringLiteral("auth-code"));
    codeRow->addWidget(codeField_, 1);
    sendButton_ = orvia::makeTextButton({.label = l10n.send()}, codeBox);
    sendButton_->setObjectName(QStringLiteral("auth-send-code"));
    sendButton_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    codeRow->addWidget(sendButton_);
    addRow(ZAvedoAuthField::code, l10n.zavedoEmailCode(), codeBox);
  }
  auto secretRow = [&](ZAvedoAuthField which, const QString& name, const QString& label) {
    auto* holder = new QWidget();
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    orvia::TextField* f = makeField(which, name, true, holder);
    layout->addWidget(f->parentWidget());
    addRow(which, label, holder);
    return f;
  };
  passwordField_ = secretRow(ZAvedoAuthField::password, QStringLiteral("auth-password"),
                             registering ? l10n.password() : l10n.zavedoNewPassword());
  confirmField_ = secretRow(ZAvedoAuthField::confirm, QStringLiteral("auth-confirm"), l10n.zavedoConfirmPassword());
  if (registering) {
    inviteField_ = makeField(ZAvedoAuthField::invite, QStringLiteral("auth-invite"), false, nullptr);
    addRow(ZAvedoAuthField::invite, l10n.zavedoInviteCode(), inviteField_);
  }
  auto* content = new QWidget();
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(orvia::space::sm);
  column->addWidget(orvia::generateSection(rows));
  noticeText_ = new ZAvedoText(QString(), orvia::AppTextStyle::footnote, false, ZAvedoText::Ink::secondary, content);
  noticeText_->setObjectName(QStringLiteral("auth-notice"));
  noticeText_->setContentsMargins(orvia::space::lg, 0, orvia::space::lg, 0);
  column->addWidget(noticeText_);
  if (registering && settings_->termsUrl) {
    auto* termsRow = new QWidget(content);
    auto* layout = new QHBoxLayout(termsRow);
    layout->setContentsMargins(orvia::space::sm, 0, orvia::space::sm, 0);
    layout->setSpacing(0);
    terms_ = new orvia::Checkbox({.value = termsAccepted_}, termsRow);
    terms_->setObjectName(QStringLiteral("auth-terms"));
    terms_->setAccessibleName(l10n.zavedoAcceptTerms());
    terms_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);  // the label gives way, not the box
    layout->addWidget(terms_);
    const QString url = *settings_->termsUrl;
    // The sentence wraps on a narrow window rather than being cut.
    termsLink_ = new orvia::LinkText({.text = l10n.zavedoAcceptTerms(), .onPressed = [self, url] {
                                        if (self) self->openUrl(url, std::nullopt);
                                      }},
                                     termsRow);
    termsLink_->setObjectName(QStringLiteral("auth-terms-link"));
    layout->addSpacing(orvia::space::sm);
    layout->addWidget(termsLink_, 1, Qt::AlignVCenter);
    column->addWidget(termsRow);
  }
  submitButton_ = orvia::makeFilledButton({.label = title});
  submitButton_->setObjectName(QStringLiteral("auth-submit"));
  submitButton_->setFixedHeight(52);
  auto* bottom = new QWidget();
  auto* bottomLayout = new QVBoxLayout(bottom);
  bottomLayout->setContentsMargins(orvia::space::lg, orvia::space::sm, orvia::space::lg, orvia::space::lg);
  bottomLayout->addWidget(submitButton_);
  submitIndicator_ = new orvia::ActivityIndicator(false, submitButton_);
  submitIndicator_->setFixedSize(22, 22);
  submitIndicator_->hide();
  feedback_ = nullptr;
  form_ = new FormPage(FormPageConfig{.title = title, .showSave = false, .children = {content}, .bottomButton = bottom}, this);
  body_ = form_;
  root_->addWidget(body_);
  // The form replaces the waiting one while the keyboard is on this page or has fallen back to
  // the sheet around it: it goes on to the first field.
  const QWidget* focused = QApplication::focusWidget();
  if (isVisible() && (!focused || focused->isAncestorOf(this) || isAncestorOf(focused))) {
    emailField_->editor()->setFocus(Qt::OtherFocusReason);
  }
}

QWidget* ZAvedoAuthPage::makeSuffixSelector() {
  QPointer<ZAvedoAuthPage> self = this;
  std::vector<orvia::PopupMenuItemPtr> items;
  for (const QString& suffix : settings_->emailSuffixes) {
    items.push_back(orvia::PopupMenuItem::make({.label = QStringLiteral("@") + suffix,
                                                .onSelected = [self, suffix] { if (self) self->selectSuffix(suffix); },
                                                .checked = emailSuffix_ == suffix ? std::optional<bool>(true) : std::nullopt}));
  }
  const QString label = QStringLiteral("@") + emailSuffix_.value_or(QString());
  const bool enabled = !blocked();
  return new orvia::PopupAnchor(
      [label, enabled](std::function<void()> open, QWidget* host) -> QWidget* {
        auto* b = orvia::makeTextButton(
            {.label = label, .icon = orvia::Glyphs::chevronDown(), .onPressed = enabled ? std::move(open) : std::function<void()>()},
            host);
        b->setObjectName(QStringLiteral("auth-email-suffix"));
        // The whole domain shows; the address field beside it gives way. Only an unusually
        // long domain is cut.
        b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        b->setMaximumWidth(200);
        return b;
      },
      [items](QWidget* host) -> QWidget* { return new orvia::PopupMenu(items, std::nullopt, host); },
      orvia::PopupPlacement::belowPoint);
}

void ZAvedoAuthPage::selectSuffix(const QString& suffix) {
  if (blocked()) return;
  emailSuffix_ = suffix;
  const QString local = email_.section(QLatin1Char('@'), 0, 0).trimmed();
  settingText_ = true;
  if (emailField_) emailField_->setText(local);
  email_ = local;
  settingText_ = false;
  if (suffixHolder_) {
    auto* layout = suffixHolder_->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
      if (QWidget* old = item->widget()) {
        old->hide();
        old->deleteLater();  // its menu may still be reporting the choice
      }
      delete item;
    }
    layout->addWidget(makeSuffixSelector());
  }
}

void ZAvedoAuthPage::readEmailSuffix() {
  if (mode_ != ZAvedoAuthMode::registerAccount || !emailSuffix_ || !settings_) return;
  const QString trimmed = email_.trimmed();
  if (trimmed.count(QLatin1Char('@')) != 1) return;
  const QString domain = trimmed.section(QLatin1Char('@'), 1).toLower();
  if (!settings_->emailSuffixes.contains(domain)) return;
  // Deferred: the field is in the middle of reporting this very edit.
  QPointer<ZAvedoAuthPage> self = this;
  QMetaObject::invokeMethod(this, [self, domain] {
    if (self) self->selectSuffix(domain);
  }, Qt::QueuedConnection);
}

// ---- the steps

QCoro::Task<void> ZAvedoAuthPage::loadRememberedLogin() {
  const LifeWatch alive = lifetime_.watch();
  rememberedEdited_ = false;
  loadingRemembered_ = true;
  refresh();
  auto controller = controller_;
  std::optional<ZAvedoRememberedLogin> found;
  std::exception_ptr failure;
  try {
    found = co_await controller->readRememberedLogin();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive) co_return;
  if (found) {
    hasRememberedLogin_ = true;
    if (!rememberedEdited_) {
      settingText_ = true;
      if (emailField_) emailField_->setText(found->email);
      if (passwordField_) passwordField_->setText(found->password);
      email_ = found->email;
      password_ = found->password;
      settingText_ = false;
      rememberPassword_ = true;
    }
  }
  if (failure && (!error_ || error_->isEmpty())) error_ = failureText(failure);
  loadingRemembered_ = false;
  refresh();
}

QCoro::Task<void> ZAvedoAuthPage::setRememberPassword(bool value) {
  if (submitting_ || loadingRemembered_ || forgetting_) co_return;
  rememberPassword_ = value;
  if (value) {
    refresh();
    co_return;  // stored at the next successful sign-in
  }
  const LifeWatch alive = lifetime_.watch();
  forgetting_ = true;
  refresh();
  auto controller = controller_;
  try {
    co_await controller->forgetRememberedLogin();
    if (alive) hasRememberedLogin_ = false;
  } catch (...) {
    if (alive) {
      rememberPassword_ = hasRememberedLogin_;
      error_ = failureText(std::current_exception());
    }
  }
  if (!alive) co_return;
  forgetting_ = false;
  refresh();
}

QCoro::Task<void> ZAvedoAuthPage::loadSettings() {
  if (loadingSettings_) co_return;
  const LifeWatch alive = lifetime_.watch();
  loadingSettings_ = true;
  error_.reset();
  refresh();
  auto controller = controller_;
  std::optional<ZAvedoAuthSettings> loaded;
  std::exception_ptr failure;
  try {
    loaded = co_await controller->authSettings();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive) co_return;
  loadingSettings_ = false;
  if (loaded) {
    settings_ = loaded;
    if (mode_ == ZAvedoAuthMode::registerAccount && !settings_->emailSuffixes.isEmpty()) {
      emailSuffix_ = settings_->emailSuffixes.front();
      // The suffix split of the text the page opened with.
      const QString trimmed = email_.trimmed();
      if (trimmed.count(QLatin1Char('@')) == 1 && settings_->emailSuffixes.contains(trimmed.section(QLatin1Char('@'), 1).toLower())) {
        emailSuffix_ = trimmed.section(QLatin1Char('@'), 1).toLower();
        email_ = trimmed.section(QLatin1Char('@'), 0, 0);
      }
    }
    buildEnrollment();
  } else {
    error_ = failureText(failure);
    buildEnrollment();
  }
  refresh();
}

void ZAvedoAuthPage::startCountdown() {
  countdownTimer_.cancel();
  countdown_ = kCodeCountdownSeconds;
  Clock& clock = hooks_.clock ? *hooks_.clock : appClock();
  const LifeWatch alive = lifetime_.watch();
  auto tick = std::make_shared<std::function<void()>>();
  *tick = [this, alive, &clock, weak = std::weak_ptr<std::function<void()>>(tick)] {
    if (!alive) return;
    countdown_ = std::max(0, countdown_ - 1);
    refresh();
    if (countdown_ > 0) {
      if (auto next = weak.lock()) countdownTimer_ = clock.schedule(Millis(1000), [next] { (*next)(); });
    }
  };
  countdownTimer_ = clock.schedule(Millis(1000), [tick] { (*tick)(); });
}

QCoro::Task<void> ZAvedoAuthPage::sendCode() {
  if (blocked() || countdown_ > 0 || !settings_ || settings_->captcha) co_return;
  const std::optional<QString> suffix = mode_ == ZAvedoAuthMode::registerAccount ? emailSuffix_ : std::nullopt;
  const QString address = zavedoEmailAddress(email_, suffix);
  if (!zavedoValidEmail(address, suffix, settings_->emailSuffixes)) {
    showIssue({ZAvedoAuthField::email, AppLocalizations().zavedoInvalidEmail()});
    co_return;
  }
  const LifeWatch alive = lifetime_.watch();
  submitting_ = true;
  error_.reset();
  notice_.reset();
  invalid_.reset();
  refresh();
  auto controller = controller_;
  try {
    co_await controller->sendEmailCode(address);
    if (alive) {
      notice_ = AppLocalizations().zavedoCodeSent();
      startCountdown();
      // The line under the fields comes into view whole (it may stand at the list's lower edge).
      refresh();
      if (form_ && noticeText_) form_->reveal(noticeText_);
    }
  } catch (...) {
    if (alive) error_ = failureText(std::current_exception());
  }
  if (!alive) co_return;
  submitting_ = false;
  refresh();
  revealError();
}

QCoro::Task<void> ZAvedoAuthPage::submit() {
  if (blocked()) co_return;
  if (mode_ != ZAvedoAuthMode::login && (!settings_ || settings_->captcha)) co_return;
  const AppLocalizations l10n;
  const std::optional<QString> suffix = mode_ == ZAvedoAuthMode::registerAccount ? emailSuffix_ : std::nullopt;
  // Copies for this call only; they end with it.
  const ZAvedoAuthInput input{email_, suffix, password_, confirm_, code_, invite_, termsAccepted_};
  if (const auto issue = checkZAvedoAuthInput(mode_, input, settings_, l10n)) {
    showIssue(*issue);
    co_return;
  }
  const LifeWatch alive = lifetime_.watch();
  invalid_.reset();
  submitting_ = true;
  error_.reset();
  notice_.reset();
  refresh();
  auto controller = controller_;
  try {
    switch (mode_) {
      case ZAvedoAuthMode::login:
        co_await controller->login(input.email, input.password, rememberPassword_);
        break;
      case ZAvedoAuthMode::registerAccount:
        co_await controller->registerAccount(zavedoEmailAddress(input.email, suffix), input.code, input.invite, input.password);
        break;
      case ZAvedoAuthMode::reset:
        co_await controller->resetPassword(input.email, input.code, input.password);
        if (!alive) co_return;
        submitting_ = false;
        refresh();
        finish(input.email.trimmed());
        co_return;
    }
    if (!alive) co_return;
    if (!controller->session()) {
      error_ = controller->failureMessage() ? *controller->failureMessage()
                                            : zavedoFailureLabel(l10n, controller->failure().value_or(ZAvedoFailure::credentials));
    } else {
      setText(ZAvedoAuthField::password, QString());
      setText(ZAvedoAuthField::confirm, QString());
      if (mode_ == ZAvedoAuthMode::registerAccount) {
        submitting_ = false;
        refresh();
        finish(std::nullopt);
        co_return;
      }
    }
  } catch (...) {
    if (alive) error_ = failureText(std::current_exception());
  }
  if (!alive) co_return;
  submitting_ = false;
  refresh();
  revealError();
}

QCoro::Task<void> ZAvedoAuthPage::open(ZAvedoAuthMode mode) {
  if (blocked()) co_return;
  const LifeWatch alive = lifetime_.watch();
  auto controller = controller_;
  const QString email = email_.trimmed();
  ZAvedoAuthHooks hooks = hooks_;
  auto result = std::make_shared<std::optional<QString>>();
  const QVariant closed = co_await orvia::showFormSheet(
      [controller, mode, email, hooks, result](QWidget* parent) -> QWidget* {
        auto* page = new ZAvedoAuthPage(controller, mode, email, hooks, parent);
        QPointer<ZAvedoAuthPage> guard = page;
        page->onDone = [guard, result](std::optional<QString> done) {
          *result = done;
          if (!guard) return;
          if (orvia::Navigator* nav = orvia::sheetNavigatorOf(guard)) nav->pop(done ? QVariant(*done) : QVariant());
        };
        return page;
      },
      this);
  if (!alive) co_return;
  const std::optional<QString> done = closed.isValid() ? std::optional<QString>(closed.toString()) : *result;
  if (!done) co_return;
  setText(ZAvedoAuthField::email, *done);
  setText(ZAvedoAuthField::password, QString());
  error_.reset();
  invalid_.reset();
  notice_ = AppLocalizations().zavedoPasswordResetDone();
  refresh();
}

}  // namespace veldra
