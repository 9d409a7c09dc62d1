#include <QFocusEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "base/completion.h"
#include "components/app_glyphs.h"
#include "components/form_kit.h"
#include "components/page_scaffold.h"
#include "components/settings_rows.h"
#include "l10n/app_localizations.h"
#include "manager/dialogs.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/lists/decoration_list_item.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/navigation/route.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "orvia_ui/sheets/snap_sheet.h"
#include "orvia_ui/theme/spacing.h"
#include "panel/zavedo_controller.h"
#include "panel/zavedo_failure.h"
#include "views/zavedo/zavedo_account_glyphs.h"
#include "views/zavedo/zavedo_account_page.h"
#include "views/zavedo/zavedo_auth_page.h"
#include "views/zavedo/zavedo_guidance.h"
#include "views/zavedo/zavedo_refresh_notice.h"
#include "views/zavedo/zavedo_store_views.h"
#include "views/zavedo/zavedo_text.h"
#include "base/start_task.h"

namespace veldra {

namespace {

// The password change's save button is taller than the form's other buttons.
constexpr int kSaveButtonHeight = 48;

constexpr qint64 kGiB = 1073741824;
constexpr qint64 kMiB = 1048576;

// A snapping sheet that is the top route holds `widget`: it is closed before signing out.
void closeSnapSheetAround(QWidget* widget) {
  orvia::Route* route = orvia::Route::of(widget);
  if (!route || !dynamic_cast<orvia::SnapSheetRoute*>(route) || !route->isCurrent() || !route->navigator()) return;
  (void)route->navigator()->pop();
}

}  // namespace

QString zavedoBytes(qint64 bytes) {
  if (bytes < kGiB) return QString::number(double(bytes) / double(kMiB), 'f', 1) + QStringLiteral(" MB");
  return QString::number(double(bytes) / double(kGiB), 'f', 2) + QStringLiteral(" GB");
}

std::optional<QString> zavedoPasswordFormError(const QString& current, const QString& fresh, const QString& confirmation) {
  const AppLocalizations l10n;
  if (current.isEmpty()) return l10n.zavedoOldPasswordRequired();
  if (fresh.toUcs4().size() < 8) return l10n.zavedoPasswordLength();
  if (fresh != confirmation) return l10n.zavedoPasswordMismatch();
  return std::nullopt;
}

// ---- the change-password form

ZAvedoChangePasswordForm::ZAvedoChangePasswordForm(std::shared_ptr<ZAvedoController> controller, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)) {
  setObjectName(QStringLiteral("zavedo-change-password"));
  session_ = controller_ ? controller_->session() : nullptr;
  const AppLocalizations l10n;
  const LifeWatch alive = lifetime_.watch();
  auto submitNow = [this, alive](const QString&) {
    if (alive) startTask(submit());
  };
  auto secret = [&](const char* key, std::function<void(const QString&)> onSubmitted, orvia::TextField** out) {
    auto* field = new FormRowSecretTextField(FormFieldConfig{.autocorrect = false, .enableSuggestions = false,
                                                             .onChanged = [this, alive](const QString&) {
                                                               // Editing clears the message beside the fields.
                                                               if (alive && error_ && !saving_) setError(std::nullopt);
                                                             },
                                                             .onSubmitted = std::move(onSubmitted)});
    field->setObjectName(QString::fromLatin1(key));
    field->field()->setObjectName(QString::fromLatin1(key) + QStringLiteral("-field"));
    *out = field->field();
    return field;
  };
  auto focusNext = [alive](orvia::TextField** next) {
    return [alive, next](const QString&) {
      if (alive && *next) (*next)->setFocus(Qt::TabFocusReason);
    };
  };
  QWidget* oldRow = new FormRow({.title = l10n.zavedoOldPassword(), .trailing = secret("zavedo-old-password", focusNext(&new_), &old_)});
  QWidget* newRow = new FormRow({.title = l10n.zavedoNewPassword(), .trailing = secret("zavedo-new-password", focusNext(&confirm_), &new_)});
  QWidget* confirmRow = new FormRow({.title = l10n.zavedoConfirmPassword(), .trailing = secret("zavedo-confirm-password", submitNow, &confirm_)});
  auto* section2 = new QWidget;
  auto* s2 = new QVBoxLayout(section2);
  s2->setContentsMargins(0, 0, 0, 0);
  s2->setSpacing(6);
  s2->addWidget(settingsGroup({newRow, confirmRow}));
  auto* footer = new ZAvedoText(l10n.zavedoPasswordLength(), orvia::AppTextStyle::footnote, false, ZAvedoText::Ink::secondary);
  footer->setWordWrap(true);
  footer->setContentsMargins(orvia::space::lg, 0, orvia::space::lg, 0);
  s2->addWidget(footer);
  auto* save = orvia::makeFilledButton({.label = l10n.zavedoSavePasswordChange(), .onPressed = [this, alive] {
                                          if (alive) startTask(submit());
                                        }});
  save->setObjectName(QStringLiteral("zavedo-save-password"));
  save->setMinimumHeight(kSaveButtonHeight);
  page_ = new FormPage(FormPageConfig{.title = l10n.zavedoChangePassword(),
                                      .showSave = false,
                                      .children = {settingsGroup({oldRow}), section2},
                                      .bottomButton = save},
                       this);
  // No back gesture or sheet dismissal while the request runs.
  QPointer<ZAvedoChangePasswordForm> self = this;
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (!self) return;
        if (orvia::Route* route = orvia::Route::of(self)) {
          self->popBlock_ = route->addPopScope({.canPop = [self] { return !self || !self->saving_; }});
        }
      },
      Qt::QueuedConnection);
}

ZAvedoChangePasswordForm::~ZAvedoChangePasswordForm() = default;

void ZAvedoChangePasswordForm::setError(std::optional<QString> error) {
  error_ = std::move(error);
  page_->setErrorMessage(error_);
}

void ZAvedoChangePasswordForm::close(std::optional<bool> result) {
  if (closed_) return;
  closed_ = true;
  if (onClose) onClose(result);
  orvia::Route* route = orvia::Route::of(this);
  if (route && route->isCurrent() && route->navigator()) (void)route->navigator()->pop(result ? QVariant(*result) : QVariant());
}

QCoro::Task<void> ZAvedoChangePasswordForm::submit() {
  if (saving_ || closed_) co_return;
  if (!controller_ || controller_->session() != session_) {
    close(std::nullopt);
    co_return;
  }
  const QString current = old_->text();
  const QString fresh = new_->text();
  if (const auto problem = zavedoPasswordFormError(current, fresh, confirm_->text())) {
    setError(problem);
    co_return;
  }
  if (QWidget* focused = focusWidget()) focused->clearFocus();
  saving_ = true;
  setError(std::nullopt);
  page_->setSaving(true);
  const LifeWatch alive = lifetime_.watch();
  auto controller = controller_;
  std::optional<ZAvedoFailure> failed;
  try {
    co_await controller->changePassword(fresh, current);
  } catch (const ZAvedoException& e) {
    failed = e.failure();
  }
  if (!alive) co_return;
  saving_ = false;
  page_->setSaving(false);
  if (!failed) {
    close(true);
    co_return;
  }
  if (controller_->session() != session_) {
    close(std::nullopt);
    co_return;
  }
  const AppLocalizations l10n;
  switch (*failed) {
    case ZAvedoFailure::uncertain: setError(l10n.zavedoPasswordChangeUncertain()); break;
    case ZAvedoFailure::credentials:
    case ZAvedoFailure::response: setError(l10n.zavedoPasswordChangeFailed()); break;
    default: setError(zavedoFailureLabel(l10n, *failed)); break;
  }
}

QSize ZAvedoChangePasswordForm::sizeHint() const { return page_->sizeHint(); }

void ZAvedoChangePasswordForm::resizeEvent(QResizeEvent*) { page_->setGeometry(rect()); }

// ---- the details page

ZAvedoAccountDetailsPage::ZAvedoAccountDetailsPage(state::Container& container, std::shared_ptr<ZAvedoController> controller,
                                                   Hooks hooks, QWidget* parent)
    : QWidget(parent), container_(container), controller_(std::move(controller)), hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("zavedo-account-details"));
  if (controller_) changes_ = controller_->listen([this] { rebuild(); });
  rebuild();
}

ZAvedoAccountDetailsPage::~ZAvedoAccountDetailsPage() { changes_.reset(); }

std::vector<std::pair<QString, QString>> ZAvedoAccountDetailsPage::figures() const { return figures_; }

QWidget* ZAvedoAccountDetailsPage::row(const QString& id) const { return body_ ? body_->findChild<QWidget*>(id) : nullptr; }

void ZAvedoAccountDetailsPage::rebuild() {
  const AppLocalizations l10n;
  if (body_) body_->deleteLater();
  body_ = nullptr;
  scaffold_ = nullptr;
  figures_.clear();
  resetRow_ = false;
  signedIn_ = controller_ && controller_->session();
  if (!signedIn_) {
    body_ = controller_ ? static_cast<QWidget*>(new ZAvedoAuthPage(controller_, ZAvedoAuthMode::login, QString(), {}, this))
                        : new QWidget(this);
    body_->setGeometry(rect());
    body_->show();
    return;
  }
  const QDateTime now = appClock().now();
  const auto& s = controller_->subscription();
  const QString noData = l10n.noData();
  const auto stamp = [](const QDateTime& t) { return zavedoExpiryTime(t); };
  figures_.emplace_back(l10n.account(), controller_->session()->email);
  figures_.emplace_back(l10n.zavedoPlan(), s && s->planName && !s->planName->isEmpty() ? *s->planName : noData);
  figures_.emplace_back(l10n.zavedoTraffic(),
                        s ? zavedoBytes(s->upload + s->download) + QStringLiteral(" / ") + zavedoBytes(s->transferEnable) : noData);
  figures_.emplace_back(l10n.zavedoExpires(), !s ? noData : s->expiresAt ? stamp(*s->expiresAt) : l10n.zavedoNoExpiry());
  QString remaining = noData;
  if (s && s->statusAt(now) != ZAvedoSubscriptionStatus::noPlan) {
    remaining = s->expiresAt ? l10n.zavedoDays(*s->remainingDaysAt(now)) : l10n.zavedoNoExpiry();
  }
  figures_.emplace_back(l10n.zavedoTimeRemaining(), remaining);
  figures_.emplace_back(l10n.zavedoNextTrafficReset(), !s ? noData : s->nextResetAt ? stamp(*s->nextResetAt) : l10n.zavedoResetNotScheduled());

  auto* column = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.bottom = 20, .sides = 16});
  column->add(new ZAvedoRefreshNotice(controller_), 0);
  const std::vector<orvia::GlyphPtr> glyphs{zavedo_glyphs::mail(),     zavedo_glyphs::plan(),      zavedo_glyphs::traffic(),
                                            zavedo_glyphs::calendar(), zavedo_glyphs::hourglass(), AppGlyphs::reset()};
  const std::vector<const char*> ids{"zavedo-email", "zavedo-plan", "zavedo-traffic", "zavedo-expires", "zavedo-remaining", "zavedo-next-reset"};
  std::vector<QWidget*> figureRows;
  for (std::size_t i = 0; i < figures_.size(); ++i) {
    auto* row = ListItem::plain({.title = figures_[i].first, .subtitle = figures_[i].second, .leadingGlyph = glyphs[i]});
    row->setObjectName(QString::fromLatin1(ids[i]));
    figureRows.push_back(row);
  }
  column->add(settingsGroup(std::move(figureRows)), 16);

  QPointer<ZAvedoAccountDetailsPage> self = this;
  // Renewal and reset open as full pages of the row, in the sheet's own way of opening pages.
  state::Container* c = &container_;
  std::shared_ptr<ZAvedoController> panel = controller_;
  auto purchasePage = [c, panel](bool reset) {
    return [c, panel, reset](QWidget* parent) -> QWidget* {
      return new ZAvedoPlanPurchaseSheet(*c, panel, reset, !reset, !reset, parent);
    };
  };
  std::vector<QWidget*> planRows;
  auto* renew = ListItem::open({.title = l10n.zavedoRenewPlan(), .leadingGlyph = zavedo_glyphs::plan()}, purchasePage(false), {}, true);
  renew->setObjectName(QStringLiteral("zavedo-renew"));
  planRows.push_back(renew);
  // More than 90 % of a positive allowance used.
  resetRow_ = s && s->transferEnable > 0 && (s->upload + s->download) * 10 > s->transferEnable * 9;
  if (resetRow_) {
    auto* reset = ListItem::open({.title = l10n.zavedoResetTraffic(), .leadingGlyph = AppGlyphs::reset()}, purchasePage(true), {}, true);
    reset->setObjectName(QStringLiteral("zavedo-reset-traffic"));
    planRows.push_back(reset);
  }
  column->add(settingsGroup(std::move(planRows)), 16);

  auto* change = ListItem::plain(
      {.title = l10n.zavedoChangePassword(), .leadingGlyph = zavedo_glyphs::lock(), .trailing = zavedoChevron()},
      [self] {
        if (self) startTask(self->changePassword());
      });
  change->setObjectName(QStringLiteral("zavedo-change-password-row"));
  auto* logout = new ZAvedoLogoutItem(controller_, false, [self] {
    if (self) closeSnapSheetAround(self);
  });
  column->add(settingsGroup({change, logout}), 0);

  auto controller = controller_;
  const bool busy = controller_->busy();
  std::weak_ptr<ZAvedoController> weak = controller_;
  orvia::IconButtonData refresh{.glyph = AppGlyphs::refresh(),
                                .onPressed = busy ? std::function<void()>() : std::function<void()>([weak] {
                                  if (auto c = weak.lock()) (void)Completion<>::from(c->refresh());
                                }),
                                .tooltip = l10n.zavedoUpdateNodeInfo(),
                                .isLoading = busy};
  scaffold_ = new Scaffold(ScaffoldConfig{.body = column, .title = l10n.zavedoMyAccount(), .actions = {refresh}}, this);
  body_ = scaffold_;
  body_->setGeometry(rect());
  body_->show();
}

QCoro::Task<void> ZAvedoAccountDetailsPage::changePassword() {
  if (!controller_ || !controller_->session()) co_return;
  const auto session = controller_->session();
  const LifeWatch alive = lifetime_.watch();
  std::optional<bool> result;
  auto controller = controller_;
  if (hooks_.changePassword) {
    result = co_await hooks_.changePassword(controller);
  } else {
    auto answer = std::make_shared<std::optional<bool>>();
    co_await orvia::showFormSheet(
        [controller, answer](QWidget* parent) -> QWidget* {
          auto* form = new ZAvedoChangePasswordForm(controller, parent);
          form->onClose = [answer](std::optional<bool> r) { *answer = r; };
          return form;
        },
        this, orvia::FormSheetLayout::centered, orvia::SheetProps{.resizeContentForKeyboard = true});
    result = *answer;
  }
  if (!alive) co_return;
  const AppLocalizations l10n;
  auto banner = [this](const QString& text, orvia::BannerLevel level) {
    if (hooks_.banner) return hooks_.banner(text, level);
    manager::dialogs().showBanner(text, level);
  };
  if (!controller_->session()) {
    closeSnapSheetAround(this);
    banner(l10n.zavedoSessionExpired(), orvia::BannerLevel::error);
  } else if (result == true && controller_->session() == session) {
    banner(l10n.zavedoPasswordChanged(), orvia::BannerLevel::success);
  }
}

void ZAvedoAccountDetailsPage::resizeEvent(QResizeEvent*) {
  if (body_) body_->setGeometry(rect());
}

}  // namespace veldra
