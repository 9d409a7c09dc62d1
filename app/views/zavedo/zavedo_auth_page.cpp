/*
 * Lays out the sign-in screen and keeps the widgets of the three modes (sign-in, registration,
 * reset) in step with the page's state. Typed text flows through edited() into the page's own
 * copies, which survive a rebuild of the layout. Changes in the controller or in the page's flags
 * lead to refresh(), which derives labels, visibility, enabled states and error marks from that
 * state. A layout therefore has to exist before refresh() can show anything, and a rebuild has to
 * be followed by one.
 */
#include "views/zavedo/zavedo_auth_page.h"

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
#include "orvia_ui/lists/scrollbar.h"
#include "manager/dialogs.h"
#include "manager/text_input_limits.h"
#include "orvia_ui/controls/checkbox.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/lists/list_sections.h"
#include "orvia_ui/popups/popup_anchor.h"
#include "orvia_ui/popups/popup_menu.h"
#include "orvia_ui/runtime/accessible_node.h"
#include "orvia_ui/sheets/sheet_navigator.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "orvia_ui/textinput/text_field.h"
#include "orvia_ui/textinput/text_fields.h"
#include "orvia_ui/theme/spacing.h"
#include "orvia_ui/theme/theme_data.h"
#include "orvia_ui/widgets/activity_indicator.h"
#include "panel/zavedo_controller.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "views/font_family_view.h"
#include "views/zavedo/zavedo_navigation.h"
#include "views/zavedo/zavedo_text.h"
#include "base/start_task.h"

namespace veldra {

namespace {

// A button enabled with `action`, disabled without it.
void setButton(orvia::LabelButton* button, const QString& label, std::function<void()> action) {
  // Null is skipped, so refresh() can pass the register and forgot buttons untested. The config
  // names just a label and an action; a button with its own colours needs its style set again
  // afterwards.
  if (!button) return;
  button->setLabelConfig({.label = label, .onPressed = std::move(action)});
}

orvia::InputDecoration fieldDecoration(const QString& hint) {
  orvia::InputDecoration d;
  d.hintText = hint;
  return d;
}

// Shown, not read: assistive tools skip it with all it holds.
class UnreadBox : public QWidget, public orvia::AccessibleSource {
 public:
  using QWidget::QWidget;
  orvia::AccessibleNode accessibleNode() const override { return {.excluded = true}; }
};

// The remember-password row: one pressable area with the checkbox and its label. Assistive
// tools read one checkbox, named by the label; the label itself is not read again.
class RememberRow : public QWidget {
 public:
  RememberRow(orvia::Checkbox* box, ZAvedoText* label, std::function<void()> toggle, QWidget* parent)
      : QWidget(parent), toggle_(std::move(toggle)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The box and the label arrive without a parent; this call and the layout below make them
    // children of the row, which then deletes them.
    box->setParent(this);
    box->setFocusPolicy(Qt::NoFocus);
    box->setAccessibleName(label->text());
    auto* unread = new UnreadBox(this);
    auto* labelRow = new QHBoxLayout(unread);
    labelRow->setContentsMargins(0, 0, 0, 0);
    labelRow->addWidget(label);
    row->addWidget(box);
    row->addWidget(unread);
    setCursor(Qt::PointingHandCursor);
  }
  // Gates presses on the row itself. The checkbox has its own handler, so refresh() has to switch
  // both under the same condition.
  bool enabledRow = true;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // A press dragged off the row and released outside it does nothing, nor does another mouse
    // button.
    if (event->button() == Qt::LeftButton && enabledRow && rect().contains(event->position().toPoint()) && toggle_) toggle_();
  }

 private:
  std::function<void()> toggle_;
};

}  // namespace

// The initial e-mail is stored before any layout is built, because buildLogin() fills its field
// from email_. The body then goes in a fixed order: layout, listeners, a first refresh, and last
// the loading task, so that whatever the task changes finds widgets to show it on.
ZAvedoAuthPage::ZAvedoAuthPage(std::shared_ptr<ZAvedoController> controller, ZAvedoAuthMode mode, QString initialEmail,
                               ZAvedoAuthHooks hooks, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), mode_(mode), hooks_(std::move(hooks)), email_(std::move(initialEmail)) {
  setObjectName(mode_ == ZAvedoAuthMode::login ? QStringLiteral("zavedo-auth-login")
                : mode_ == ZAvedoAuthMode::registerAccount ? QStringLiteral("zavedo-auth-register")
                                                           : QStringLiteral("zavedo-auth-reset"));
  root_ = new QVBoxLayout(this);
  root_->setContentsMargins(0, 0, 0, 0);
  root_->setSpacing(0);
  if (mode_ == ZAvedoAuthMode::login) {
    buildLogin();
  } else {
    buildEnrollment();
  }
  // The callback holds a bare this, so the subscription must not outlive the page; that is why the
  // page keeps it as a member.
  listening_ = controller_->listen([this] { refresh(); });
  if (mode_ == ZAvedoAuthMode::login && hooks_.container) {
    // The language menu's choice shows at once, once its tables are in use.
    lifetime_ += hooks_.container->listen(state::loadedLocaleProvider, [this](const auto&, const auto&) { relabelLogin(); });
  }
  refresh();
  if (mode_ == ZAvedoAuthMode::login) {
    startTask(loadRememberedLogin());
  } else {
    startTask(loadSettings());
  }
}

// Child widgets are deleted later, in the QWidget destructor. Resetting the scroll bar here ends
// it while the scroll area it was made for still exists.
ZAvedoAuthPage::~ZAvedoAuthPage() {
  countdownTimer_.cancel();
  scrollBar_.reset();
}

void ZAvedoAuthPage::paintEvent(QPaintEvent*) {
  // The sign-in layout is a full screen on the application's background.
  if (mode_ != ZAvedoAuthMode::login) return;
  const auto theme = orvia::Theme::of(theme_);
  if (!theme) return;
  QPainter p(this);
  p.fillRect(rect(), orvia::ThemeData::pageColorOf(theme->colorScheme()).toQColor());
}

void ZAvedoAuthPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Typing starts in the first field still empty.
  if (mode_ != ZAvedoAuthMode::login || !emailField_ || !passwordField_) return;
  // Only the e-mail is tested: once it holds text, the password editor gets the focus even if it
  // is filled too. The focus goes to the inner editor, which takes the keys, and this runs on each
  // show.
  QWidget* target = email_.isEmpty() ? emailField_->activeEditor() : passwordField_->activeEditor();
  if (target) target->setFocus(Qt::OtherFocusReason);
}

// While this holds, refresh() leaves the submit, register, forgot, send-code and terms controls
// without an action. Loading the remembered sign-in is not part of it, so a user can sign in by
// hand meanwhile; the remember checkbox has its own, different condition.
bool ZAvedoAuthPage::blocked() const {
  return submitting_ || forgetting_ || controller_->busy() || controller_->initializing() || !controller_->config().isConfigured();
}

// The page's own error comes first, and an empty one counts as none. The controller's failure is
// used in the login layout alone and is held back while the controller is busy, so the last
// attempt's message does not stand beside a running one.
std::optional<QString> ZAvedoAuthPage::feedbackText() const {
  if (error_ && !error_->isEmpty()) return error_;
  if (mode_ == ZAvedoAuthMode::login && !controller_->busy() && controller_->failure()) {
    return zavedoFailureLabel(AppLocalizations(), *controller_->failure());
  }
  return std::nullopt;
}

// The terms are a checkbox, not a text field, so they give null. Callers have to test the result,
// as setText() and refresh() do.
orvia::TextField* ZAvedoAuthPage::field(ZAvedoAuthField which) const {
  switch (which) {
    case ZAvedoAuthField::email: return emailField_;
    case ZAvedoAuthField::password: return passwordField_;
    case ZAvedoAuthField::confirm: return confirmField_;
    case ZAvedoAuthField::code: return codeField_;
    case ZAvedoAuthField::invite: return inviteField_;
    case ZAvedoAuthField::terms: break;
  }
  return nullptr;
}

// Reads the page's copy, not the widget, so it answers for a field that has no widget as well. The
// terms give an empty string.
QString ZAvedoAuthPage::text(ZAvedoAuthField which) const {
  switch (which) {
    case ZAvedoAuthField::email: return email_;
    case ZAvedoAuthField::password: return password_;
    case ZAvedoAuthField::confirm: return confirm_;
    case ZAvedoAuthField::code: return code_;
    case ZAvedoAuthField::invite: return invite_;
    case ZAvedoAuthField::terms: break;
  }
  return {};
}

void ZAvedoAuthPage::setText(ZAvedoAuthField which, const QString& text) {
  // Normally the field's change has already brought the copy up to date and the method returns.
  // The direct edited() call below serves a field with no widget, or a copy that still differs
  // from the wanted text.
  if (orvia::TextField* f = field(which)) {
    f->setText(text);  // reaches edited() through the field's change
    if (this->text(which) == text) return;
  }
  edited(which, text);
}

void ZAvedoAuthPage::setTermsAccepted(bool accepted) {
  termsAccepted_ = accepted;
  // The checkbox takes its value from termsAccepted_ in refresh(); without this call the member
  // would change and the box would not.
  refresh();
}

// The copy is stored first because the steps below read it. settingText_ marks text the page puts
// in itself, as relabelLogin() does with the password: it updates the copy but is not taken for
// the user's edit, so it neither claims the fields from the remembered sign-in nor clears an error
// mark.
void ZAvedoAuthPage::edited(ZAvedoAuthField which, const QString& text) {
  switch (which) {
    case ZAvedoAuthField::email: email_ = text; break;
    case ZAvedoAuthField::password: password_ = text; break;
    case ZAvedoAuthField::confirm: confirm_ = text; break;
    case ZAvedoAuthField::code: code_ = text; break;
    case ZAvedoAuthField::invite: invite_ = text; break;
    case ZAvedoAuthField::terms: break;
  }
  // A user who types before the remembered sign-in arrives keeps what they typed.
  if (loadingRemembered_ && !settingText_ && (!email_.isEmpty() || !password_.isEmpty())) rememberedEdited_ = true;
  // The next edit of the field marked wrong takes its mark away (the banner stays).
  if (!settingText_ && invalid_ && invalid_->field == which) {
    invalid_.reset();
    refresh();
  }
  // Runs after the copy is stored, so email_ already holds the new text.
  if (which == ZAvedoAuthField::email && !settingText_) readEmailSuffix();
}

orvia::TextField* ZAvedoAuthPage::makeField(ZAvedoAuthField which, const QString& objectName, bool secret, QWidget* parent) {
  // The pointer turns null when the page is destroyed, which makes a late change or Enter from the
  // field a no-op.
  QPointer<ZAvedoAuthPage> self = this;
  auto changed = [self, which](const QString& t) {
    if (self) self->edited(which, t);
  };
  // Enter submits from a form's closing field. In registration that is the invitation code, so
  // Enter in the confirmation does nothing there; in a reset the confirmation itself submits.
  const bool submits = which == ZAvedoAuthField::invite || (which == ZAvedoAuthField::password && mode_ == ZAvedoAuthMode::login) ||
                       (which == ZAvedoAuthField::confirm && mode_ == ZAvedoAuthMode::reset);
  std::function<void(const QString&)> submitted;
  if (submits) {
    submitted = [self](const QString&) {
      if (self) startTask(self->submit());
    };
  }
  orvia::TextField* field = nullptr;
  if (secret) {
    auto* box = new FormRowSecretTextField(FormFieldConfig{.text = text(which), .obscureText = true, .autocorrect = false,
                                                           .enableSuggestions = false, .onChanged = changed,
                                                           .onSubmitted = submitted},
                                           parent);
    // The caller gets the inner field, while the widget to place in a row is the box around it.
    // The box is named after the field: "x" gives "x-box".
    field = box->field();
    box->setObjectName(objectName + QStringLiteral("-box"));
  } else {
    // Input hints merely advise an on-screen keyboard. For the code, the formatter and the length
    // limit of 6 do the restricting, matching the six digits that checkZAvedoAuthInput() asks for.
    Qt::InputMethodHints hints = Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText;
    if (which == ZAvedoAuthField::email) hints |= Qt::ImhEmailCharactersOnly;
    if (which == ZAvedoAuthField::code) hints |= Qt::ImhDigitsOnly;
    // The invitation hint is picked from settings_ as it stands at this moment: with no settings
    // loaded it reads as optional, and nothing here updates it later.
    field = formRowTextField(
        FormFieldConfig{.text = text(which),
                        .hint = which == ZAvedoAuthField::invite
                                    ? std::optional<QString>(settings_ && settings_->inviteForce
                                                                 ? AppLocalizations().zavedoRequiredField()
                                                                 : AppLocalizations().zavedoOptional())
                                    : std::nullopt,
                        .maxLength = which == ZAvedoAuthField::code ? std::optional<int>(6) : std::nullopt,
                        .inputFormatters = which == ZAvedoAuthField::code ? TextInputLimits::digitsOnly(6)
                                                                          : std::vector<orvia::TextInputFormatter>{},
                        .inputHints = hints,
                        .autocorrect = false,
                        .onChanged = changed,
                        .onSubmitted = submitted},
        parent);
  }
  field->setObjectName(objectName);
  // Narrow windows give a row's end half of its width: the field yields first.
  field->setMinimumWidth(48);
  return field;
}

// ---- the login layout

void ZAvedoAuthPage::buildLogin() {
  // Can run more than once: relabelLogin() calls it for a new language. Everything therefore hangs
  // below a fresh body_, and the widget members are pointed at the new widgets. The e-mail is
  // filled in here from its copy; the password is not, so a rebuild has to put it back.
  const AppLocalizations l10n;
  QPointer<ZAvedoAuthPage> self = this;
  body_ = new QWidget(this);
  root_->addWidget(body_);
  auto* outer = new QVBoxLayout(body_);
  outer->setContentsMargins(0, orvia::space::sm, orvia::space::sm, 0);
  outer->setSpacing(0);
  auto* support = new orvia::IconButton(
      {.onPressed =
           [self] {
             if (self && self->hooks_.openSupport) self->hooks_.openSupport(self->controller_, self);
           },
       .icon = ZAvedoGlyphs::headset(),
       .tooltip = l10n.zavedoSupport()},
      body_);
  support->setObjectName(QStringLiteral("auth-support"));
  outer->addWidget(support, 0, Qt::AlignRight);

  auto* scroll = new QScrollArea(body_);
  // No Tab stop of its own (it would show no ring): the keys that scroll reach it from the form.
  scroll->setFocusPolicy(Qt::NoFocus);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  // The kit's thin bar, as on every other page, not Qt's arrow bar.
  scrollBar_ = std::make_unique<orvia::ScrollAreaBar>(scroll);
  auto* page = new QWidget(scroll);
  auto* centre = new QHBoxLayout(page);
  centre->setContentsMargins(orvia::space::xl, 0, orvia::space::xl, 32);
  auto* column = new QWidget(page);
  // The column is capped at 400 and takes nearly all the width below that through its factor of
  // 100. With 600 pixels between the margins it gets 400 and each side about 100; with 306 the
  // sides keep about 3 each.
  column->setMaximumWidth(400);
  centre->addStretch(1);
  centre->addWidget(column, 100);
  centre->addStretch(1);
  auto* content = new QVBoxLayout(column);
  content->setContentsMargins(0, 0, 0, 0);
  content->setSpacing(orvia::space::md);
  // Together with the stretch at the end this centres the form vertically in a tall window. In a
  // low one both shrink to nothing and the area scrolls.
  content->addStretch(1);

  auto* header = new QWidget(column);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(0, 0, 0, orvia::space::sm);
  headerRow->setSpacing(orvia::space::md);
  headerRow->addWidget(new AppLogo(48, header));
  auto* name = new ZAvedoText(controller_->config().name, orvia::AppTextStyle::title1, true, ZAvedoText::Ink::normal, header);
  name->setObjectName(QStringLiteral("auth-panel-name"));
  headerRow->addWidget(name, 1);
  content->addWidget(header);

  feedback_ = new ErrorBanner(std::nullopt, column);
  feedback_->setObjectName(QStringLiteral("auth-feedback"));
  content->addWidget(feedback_);
  noticeText_ = new ZAvedoText(QString(), orvia::AppTextStyle::subheadline, false, ZAvedoText::Ink::secondary, column);
  noticeText_->setAlignment(Qt::AlignHCenter);
  noticeText_->setObjectName(QStringLiteral("auth-notice"));
  content->addWidget(noticeText_);

  auto caption = [&](const QString& text) {
    auto* c = new ZAvedoText(text, orvia::AppTextStyle::footnote, true, ZAvedoText::Ink::secondary, column);
    content->addWidget(c);
  };
  caption(l10n.zavedoEmail());
  emailField_ = new orvia::TextField(
      orvia::TextFieldConfig{.decoration = fieldDecoration(l10n.zavedoEmail()),
                             .autocorrect = false,
                             .enableSuggestions = false,
                             .inputHints = Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase,
                             .onChanged = [self](const QString& t) { if (self) self->edited(ZAvedoAuthField::email, t); },
                             .onSubmitted = [self](const QString&) {
                               // Enter moves on to the password instead of submitting. That field
                               // is created further down, so the handler looks the member up when
                               // the key is pressed.
                               if (self && self->passwordField_) self->passwordField_->activeEditor()->setFocus(Qt::OtherFocusReason);
                             }},
      column);
  emailField_->setObjectName(QStringLiteral("auth-email"));
  emailField_->setText(email_);
  content->addWidget(emailField_);
  caption(l10n.password());
  auto* secret = new orvia::SecretTextFormField(
      orvia::SecretFieldConfig{.decoration = fieldDecoration(l10n.password()),
                               .onFieldSubmitted = [self](const QString&) { if (self) startTask(self->submit()); }},
      column);
  passwordField_ = secret->field();
  passwordField_->setObjectName(QStringLiteral("auth-password"));
  // The form field reports its value through its own change; the page keeps a copy.
  QObject::connect(passwordField_->editor(), &QLineEdit::textChanged, this,
                   [self](const QString& t) { if (self) self->edited(ZAvedoAuthField::password, t); });
  content->addWidget(secret);

  auto* options = new QWidget(column);
  auto* optionsRow = new QHBoxLayout(options);
  optionsRow->setContentsMargins(0, 0, 0, 0);
  remember_ = new orvia::Checkbox({.value = false, .onChanged = [self](bool v) { if (self) startTask(self->setRememberPassword(v)); }});
  remember_->setObjectName(QStringLiteral("auth-remember-password"));
  auto* rememberLabel = new ZAvedoText(l10n.zavedoRememberPassword(), orvia::AppTextStyle::subheadline);
  rememberLabel->setWordWrap(false);
  // The row negates the page's choice as it is at the press, while the checkbox handler passes on
  // the value the box reports; both end in setRememberPassword().
  rememberRow_ = new RememberRow(remember_, rememberLabel, [self] {
    if (self) startTask(self->setRememberPassword(!self->rememberPassword_));
  }, options);
  optionsRow->addWidget(rememberRow_);
  optionsRow->addStretch(1);
  if (QWidget* language = makeLanguageButton()) optionsRow->addWidget(language);
  content->addWidget(options);

  // The spinner and the unavailable banner are both added without deciding which one shows.
  // refresh() sets their visibility, so it has to follow buildLogin(), as it does in the
  // constructor and in relabelLogin().
  initializing_ = new orvia::ActivityIndicator(false, column);
  initializing_->setFixedSize(24, 24);
  content->addWidget(initializing_, 0, Qt::AlignHCenter);
  unavailable_ = new ErrorBanner(l10n.zavedoServiceUnavailable(), column);
  unavailable_->setObjectName(QStringLiteral("auth-unavailable"));
  content->addWidget(unavailable_);

  // The submit, register and forgot buttons are made without an action and stay disabled until
  // refresh() gives them one.
  submitButton_ = orvia::makeFilledButton({.label = l10n.zavedoLogin()}, column);
  submitButton_->setObjectName(QStringLiteral("auth-login"));
  submitButton_->setFixedHeight(52);
  // The spinner is a child of the button but sits in no layout, so refresh() has to place it by
  // hand.
  submitIndicator_ = new orvia::ActivityIndicator(false, submitButton_);
  submitIndicator_->setFixedSize(22, 22);
  submitIndicator_->hide();
  content->addWidget(submitButton_);
  registerButton_ = orvia::makeFilledButton({.label = l10n.zavedoRegister()}, column);
  registerButton_->setObjectName(QStringLiteral("auth-register"));
  registerButton_->setFixedHeight(52);
  if (auto theme = orvia::Theme::of(orvia::WidgetThemeContext(column))) {
    const auto& scheme = theme->colorScheme();
    orvia::ButtonStyle style = orvia::ButtonStyle::from({.foregroundColor = scheme.onSurface,
                                                         .backgroundColor = scheme.surfaceContainerHighest});
    registerButton_->setLabelConfig({.label = l10n.zavedoRegister(), .style = style});
  }
  content->addWidget(registerButton_);

  auto* links = new QWidget(column);
  auto* linksRow = new QHBoxLayout(links);
  linksRow->setContentsMargins(0, 0, 0, 0);
  linksRow->addStretch(1);
  forgotButton_ = orvia::makeTextButton({.label = l10n.zavedoForgotPassword()}, links);
  forgotButton_->setObjectName(QStringLiteral("auth-forgot"));
  linksRow->addWidget(forgotButton_);
  // Read once per build: without a website neither the divider nor the link is created, and an
  // address that changes later shows after the next rebuild. The handler keeps its own copy of the
  // string.
  const QString website = controller_->config().website;
  if (!website.isEmpty()) {
    auto* divider = new QFrame(links);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(16);
    linksRow->addWidget(divider);
    auto* site = orvia::makeTextButton({.label = l10n.zavedoWebsite(), .onPressed = [self, website] {
                                          if (self) self->openUrl(website, AppLocalizations().zavedoGoToWebsite());
                                        }},
                                       links);
    site->setObjectName(QStringLiteral("auth-website"));
    linksRow->addWidget(site);
  }
  linksRow->addStretch(1);
  content->addWidget(links);
  content->addStretch(1);
  // setWidget() turns on the page's background fill, so switching it off has to come after this
  // call.
  scroll->setWidget(page);
  page->setAutoFillBackground(false);  // the scroll area fills its page; ours paints through
  outer->addWidget(scroll, 1);
}

void ZAvedoAuthPage::relabelLogin() {
  // The layout is built again in the new language; what was typed and the focus stay.
  QWidget* focused = QApplication::focusWidget();
  // The focus is looked up before the old body is hidden, since hiding takes it away. It is
  // remembered as "which field", because the widgets themselves are about to be replaced.
  const bool hadFocus = body_ && focused && body_->isAncestorOf(focused);
  const bool onEmail = hadFocus && emailField_ && emailField_->isAncestorOf(focused);
  const bool onPassword = hadFocus && passwordField_ && passwordField_->isAncestorOf(focused);
  if (body_) {
    // Hidden, the old body takes no room in root_ beside the new one. deleteLater() keeps its
    // widgets alive until control is back in the event loop, so one whose handler is still running
    // is not destroyed under it, and the old scroll bar is replaced while its scroll area still
    // exists.
    body_->hide();
    body_->deleteLater();
  }
  buildLogin();
  // The password put back is not the user's edit. Without the flag it would count as typing during
  // the load of the remembered sign-in, and it would clear the password's error mark.
  settingText_ = true;
  passwordField_->setText(password_);
  settingText_ = false;
  refresh();
  // Focus outside the old body is left where it is. Focus on anything but the two fields goes to
  // the new language button, found by its object name in the new body_.
  if (!hadFocus) return;
  QWidget* target = onEmail ? emailField_->activeEditor() : onPassword ? passwordField_->activeEditor() : nullptr;
  if (!target) target = body_->findChild<QWidget*>(QStringLiteral("auth-language"));
  if (target) target->setFocus(Qt::OtherFocusReason);
}

// Null without a container, and buildLogin() then leaves the button out. The menu is a snapshot:
// its check mark and the button's label show the language stored at this moment. A choice goes
// into the app settings, and once the new tables are loaded relabelLogin() builds the button
// again.
QWidget* ZAvedoAuthPage::makeLanguageButton() {
  state::Container* container = hooks_.container;
  if (!container) return nullptr;
  const AppLocalizations l10n;
  const std::optional<QString> stored = shownLanguage(container->read(state::appSettingProvider).locale);
  std::vector<orvia::PopupMenuItemPtr> items;
  // The leading empty tag is the entry for no stored choice; picking it clears the stored locale.
  // With the tags "en" and "zh_CN" the menu would have three entries.
  std::vector<std::optional<QString>> tags{std::nullopt};
  for (const QString& tag : languageTags()) tags.push_back(tag);
  for (const auto& tag : tags) {
    items.push_back(orvia::PopupMenuItem::make({.label = languageLabel(tag),
                                                .onSelected =
                                                    [container, tag] {
                                                      // The update works on a copy of the settings and
                                                      // changes the locale alone, so the other settings
                                                      // keep their values.
                                                      container->notifier(state::appSettingProvider).update([&](AppSettingProps p) {
                                                        p.locale = tag;
                                                        return p;
                                                      });
                                                    },
                                                .checked = tag == stored ? std::optional<bool>(true) : std::nullopt}));
  }
  // Without a stored choice the interface speaks the system's language when it has its
  // table, else English.
  QString system = QLocale().name() == QLatin1String("zh_CN") ? QStringLiteral("zh_CN") : QLocale().name().section(QLatin1Char('_'), 0, 0);
  // The system name "zh_CN" is kept whole and others are cut at the underscore: "de_DE" becomes
  // "de", "zh_TW" becomes "zh". A result without a table falls back to "en".
  if (!languageTags().contains(system)) system = QStringLiteral("en");
  const QString shown = languageLabel(stored ? stored : std::optional<QString>(system));
  auto* anchor = new orvia::PopupAnchor(
      [shown, l10n](std::function<void()> open, QWidget* host) -> QWidget* {
        auto* b = orvia::makeTextButton({.label = shown, .icon = orvia::Glyphs::globe(), .onPressed = std::move(open)}, host);
        b->setObjectName(QStringLiteral("auth-language"));
        b->setToolTip(l10n.language());
        return b;
      },
      [items](QWidget* host) -> QWidget* { return new orvia::PopupMenu(items, std::nullopt, host); },
      orvia::PopupPlacement::belowPoint);
  return anchor;
}

// ---- state onto the widgets

void ZAvedoAuthPage::refresh() {
  // Derives everything from the current state, so it may be called repeatedly and after any
  // change. The null tests let one method serve layouts that hold different widgets.
  const AppLocalizations l10n;
  const bool isBlocked = blocked();
  QPointer<ZAvedoAuthPage> self = this;
  // Wraps a step so that it runs only while the page still exists. Where an empty function is
  // passed instead, the control is disabled.
  auto act = [self](auto step) -> std::function<void()> {
    return [self, step] {
      if (self) step(self.data());
    };
  };
  if (feedback_) feedback_->setMessage(feedbackText());
  if (form_ && formBuilt_) form_->setErrorMessage(error_);
  if (noticeText_) {
    noticeText_->setText(notice_.value_or(QString()));
    noticeText_->setVisible(notice_.has_value());
  }
  if (mode_ == ZAvedoAuthMode::login) {
    if (initializing_) initializing_->setVisible(controller_->initializing());
    if (unavailable_) unavailable_->setVisible(!controller_->config().isConfigured());
    setButton(registerButton_, l10n.zavedoRegister(),
              isBlocked ? std::function<void()>() : act([](ZAvedoAuthPage* p) { startTask(p->open(ZAvedoAuthMode::registerAccount)); }));
    // setButton() has just set a config without a style, so the colours are applied again, from
    // the theme as it is now. The action is read back from the button, which keeps a disabled
    // button disabled.
    if (registerButton_) {
      if (auto theme = orvia::Theme::of(orvia::WidgetThemeContext(registerButton_))) {
        const auto& scheme = theme->colorScheme();
        registerButton_->setLabelConfig({.label = l10n.zavedoRegister(),
                                         .onPressed = registerButton_->buttonConfig().onPressed,
                                         .style = orvia::ButtonStyle::from({.foregroundColor = scheme.onSurface,
                                                                            .backgroundColor = scheme.surfaceContainerHighest})});
      }
    }
    setButton(forgotButton_, l10n.zavedoForgotPassword(),
              isBlocked ? std::function<void()>() : act([](ZAvedoAuthPage* p) { startTask(p->open(ZAvedoAuthMode::reset)); }));
    // Locked while a sign-in is being sent, loaded or forgotten, but not by a busy controller or
    // an unconfigured panel, which blocked() would add.
    if (remember_) remember_->setConfig({.value = rememberPassword_,
                                         .onChanged = submitting_ || loadingRemembered_ || forgetting_
                                                          ? std::function<void(bool)>()
                                                          : [self](bool v) { if (self) startTask(self->setRememberPassword(v)); }});
    // The cast relies on buildLogin() having stored a RememberRow here; no other type may be put
    // in this member.
    if (rememberRow_) static_cast<RememberRow*>(rememberRow_)->enabledRow = !(submitting_ || loadingRemembered_ || forgetting_);
  } else {
    if (initializing_) initializing_->setVisible(loadingSettings_);
    // Offered once loading has ended without settings, so it never stands beside the loading
    // spinner.
    if (retryButton_) retryButton_->setVisible(!loadingSettings_ && !settings_);
    if (sendButton_) {
      // At 42 the label counts with zavedoResendCode(42) and the button is disabled; at 0 it reads
      // as plain send and works again unless the page is blocked.
      setButton(sendButton_, countdown_ > 0 ? l10n.zavedoResendCode(countdown_) : l10n.send(),
                isBlocked || countdown_ > 0 ? std::function<void()>() : act([](ZAvedoAuthPage* p) { startTask(p->sendCode()); }));
    }
    if (terms_) {
      terms_->setConfig({.value = termsAccepted_,
                         .onChanged = isBlocked ? std::function<void(bool)>() : [self](bool v) { if (self) self->setTermsAccepted(v); }});
    }
    // invalid_ holds a single issue, so at most one kind of field is marked; passing false to the
    // other rows clears an earlier mark.
    for (auto& [which, row] : rows_) row->setInvalid(invalid_ && invalid_->field == which);
  }
  if (submitButton_) {
    const QString label = mode_ == ZAvedoAuthMode::login ? l10n.zavedoLogin()
                          : mode_ == ZAvedoAuthMode::registerAccount ? l10n.zavedoRegister()
                                                                     : l10n.zavedoResetPassword();
    // While submitting, the label is empty to make room for the spinner, and blocked() is true, so
    // the button cannot start a second submission.
    setButton(submitButton_, submitting_ ? QString() : label,
              isBlocked ? std::function<void()>() : act([](ZAvedoAuthPage* p) { startTask(p->submit()); }));
    if (submitIndicator_) {
      submitIndicator_->setVisible(submitting_);
      // Centred from the button's size at this refresh: 400 by 52 with a 22-pixel spinner gives x
      // 189 and y 15.
      submitIndicator_->move((submitButton_->width() - submitIndicator_->width()) / 2,
                             (submitButton_->height() - submitIndicator_->height()) / 2);
    }
  }
  // The login layout marks a wrong field on the field itself; the message is the banner's.
  if (mode_ == ZAvedoAuthMode::login) {
    for (ZAvedoAuthField which : {ZAvedoAuthField::email, ZAvedoAuthField::password}) {
      orvia::TextField* f = field(which);
      if (!f) continue;
      // The field's own decoration (the secret field's eye stays), in its error state.
      orvia::InputDecoration d = f->config().decoration.value_or(orvia::InputDecoration{});
      std::optional<QString> wanted;
      // An empty error text is still an error: it puts the field in its error state without
      // repeating the message. No value at all removes that state, and a field already in the
      // wanted state is left untouched.
      if (invalid_ && invalid_->field == which) wanted = QString();
      if (d.errorText == wanted) continue;
      d.errorText = wanted;
      f->setDecoration(d);
    }
  }
}

// The issue drives the field's mark and error_ the banner. They are separate because the next edit
// of the field drops the mark while the message stays. refresh() comes before the reveal so that
// the banner already holds the new text.
void ZAvedoAuthPage::showIssue(const ZAvedoAuthIssue& issue) {
  invalid_ = issue;
  error_ = issue.message;
  refresh();
  revealError();
}

void ZAvedoAuthPage::revealError() {
  // Does nothing without an error, or until the form has been built.
  if (error_ && form_ && formBuilt_) form_->revealBanner();
}

// Needs a non-null exception, since rethrowing a null pointer is undefined. A panel failure shows
// the server's own message if there is one, else the label of its failure kind; any other
// exception falls through the empty handler to the network message.
QString ZAvedoAuthPage::failureText(std::exception_ptr failure) const {
  const AppLocalizations l10n;
  try {
    std::rethrow_exception(failure);
  } catch (const ZAvedoException& e) {
    if (e.serverMessage() && !e.serverMessage()->isEmpty()) return *e.serverMessage();
    return zavedoFailureLabel(l10n, e.failure());
  } catch (...) {
  }
  return l10n.zavedoNetworkError();
}

void ZAvedoAuthPage::openUrl(const QString& url, std::optional<QString> title) {
  // A given hook replaces the dialogs service entirely, so the link is handled once.
  if (hooks_.openUrl) {
    hooks_.openUrl(url, std::move(title));
    return;
  }
  startTask(manager::dialogs().openUrl(url, std::move(title)));
}

void ZAvedoAuthPage::finish(std::optional<QString> email) {
  // The callback is optional, and nothing of the page is used after it returns.
  if (onDone) onDone(std::move(email));
}

}  // namespace veldra
