#include "views/zavedo/zavedo_account_page.h"

#include <QResizeEvent>
#include <QVBoxLayout>

#include "base/completion.h"
#include "components/app_glyphs.h"
#include "components/page_scaffold.h"
#include "components/settings_rows.h"
#include "l10n/app_localizations.h"
#include "manager/dialogs.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/lists/decoration_list_item.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/widgets/null_status.h"
#include "pages/zavedo_live_support_page.h"
#include "panel/zavedo_app_update.h"
#include "panel/zavedo_config.h"
#include "panel/zavedo_controller.h"
#include "state/container/provider.h"
#include "state/providers/runtime_providers.h"
#include "views/config/general_view.h"
#include "views/font_family_view.h"
#include "views/theme_view.h"
#include "views/zavedo/zavedo_account_glyphs.h"
#include "views/zavedo/zavedo_auth_page.h"
#include "views/zavedo/zavedo_page_pieces.h"
#include "views/zavedo/zavedo_refresh_notice.h"
#include "views/zavedo/zavedo_startup.h"
#include "views/zavedo/zavedo_store_pages.h"
#include "views/zavedo/zavedo_text.h"
#include "base/start_task.h"
#include "orvia_ui/focus/focus_coordinator.h"

namespace veldra {

namespace {

using ControllerValue = state::AsyncValue<std::shared_ptr<ZAvedoController>>;

}  // namespace

QWidget* makeZAvedoOrdersPage(state::Container& container, QWidget* parent) { return new ZAvedoOrdersPage(container, parent); }

QWidget* makeZAvedoInvitePage(state::Container& container, QWidget* parent) { return new ZAvedoInvitePage(container, parent); }

std::optional<QString> zavedoSecureLink(const QString& address) {
  try {
    return ZAvedoConfig::secureUri(address).toString();
  } catch (...) {
    return std::nullopt;
  }
}

// ---- sign-out

ZAvedoLogoutItem::ZAvedoLogoutItem(std::shared_ptr<ZAvedoController> controller, bool compact, std::function<void()> onLogout,
                                   QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), compact_(compact), onLogout_(std::move(onLogout)) {
  setObjectName(QStringLiteral("zavedo-logout"));
  if (controller_) changes_ = controller_->listen([this] { rebuild(); });
  rebuild();
}

bool ZAvedoLogoutItem::enabledNow() const { return controller_ && !busy_ && !controller_->busy(); }

void ZAvedoLogoutItem::rebuild() {
  const AppLocalizations l10n;
  const bool enabled = enabledNow();
  std::function<void()> press;
  if (enabled) {
    press = [this, alive = lifetime_.watch()] {
      if (alive) startTask(run());
    };
  }
  if (!compact_) {
    // The list form: a row of its group, its text centred in the destructive colour.
    const ZAvedoText::Ink ink = enabled ? ZAvedoText::Ink::destructive : ZAvedoText::Ink::disabled;
    if (!row_) {
      // The row styles its title widget in the row's colours: the text stands inside a holder
      // so that it keeps its own.
      auto* title = new QWidget;
      auto* holder = new QVBoxLayout(title);
      holder->setContentsMargins(0, 0, 0, 0);
      rowText_ = new ZAvedoText(l10n.zavedoLogout(), orvia::AppTextStyle::body, false, ink, title);
      rowText_->setAlignment(Qt::AlignCenter);
      rowText_->setWordWrap(false);
      holder->addWidget(rowText_);
      row_ = new orvia::DecorationListItem(title, {.onTap = std::move(press)}, this);
      row_->setObjectName(QStringLiteral("zavedo-logout-row"));
      row_->setAccessibleName(l10n.zavedoLogout());
      row_->setGeometry(rect());
      row_->show();
    } else {
      rowText_->setInk(ink);
      orvia::DecorationListItemConfig config = row_->config();
      config.onTap = std::move(press);
      row_->setConfig(config);
    }
    updateGeometry();
    return;
  }
  const orvia::WidgetThemeContext theme(this);
  const auto data = orvia::Theme::of(theme);
  orvia::LabelButtonConfig config{.label = l10n.zavedoLogout(), .icon = zavedo_glyphs::signOut(), .onPressed = std::move(press)};
  if (data) {
    const orvia::ColorScheme& scheme = data->colorScheme();
    orvia::ButtonStyle style;
    style.foregroundColor = orvia::colorByEnabled(scheme.destructive(), scheme.onSurface.withAlpha(0.38));
    style.shape = orvia::AppShape::pill();
    style.minimumSize = QSizeF(0, 36);
    config.style = style;
  }
  if (!button_) {
    button_ = orvia::makeTextButton(std::move(config), this);
    button_->setObjectName(QStringLiteral("zavedo-logout-button"));
  } else {
    button_->setLabelConfig(std::move(config));
  }
  button_->setEnabled(enabled);
  updateGeometry();
}

QCoro::Task<void> ZAvedoLogoutItem::run(std::optional<bool> confirm) {
  if (!enabledNow() || !controller_->session()) co_return;
  const LifeWatch alive = lifetime_.watch();
  auto controller = controller_;
  const auto session = controller->session();
  const AppLocalizations l10n;
  // Disabled from the question to the end of the sign-out.
  busy_ = true;
  rebuild();
  std::optional<bool> answer = confirm;
  try {
    if (!answer) {
      answer = co_await manager::dialogs().showMessage(
          l10n.zavedoLogoutConfirm(),
          manager::MessageOptions{.title = l10n.zavedoLogout(), .confirmText = l10n.confirm(), .cancelText = l10n.cancel(),
                                  .context = manager::dialogs().dialogContextFrom(this), .destructive = true});
    }
    // The session seen at the tap must still be the one signed in.
    if (alive && answer == true && !controller->busy() && controller->session() == session) {
      if (onLogout_) onLogout_();
      co_await controller->logout();
    }
  } catch (...) {
    if (alive) {
      busy_ = false;
      rebuild();
    }
    throw;
  }
  if (!alive) co_return;
  busy_ = false;
  rebuild();
}

QSize ZAvedoLogoutItem::sizeHint() const {
  if (row_) return row_->sizeHint();
  return button_ ? button_->sizeHint() : QSize();
}

bool ZAvedoLogoutItem::hasHeightForWidth() const { return row_ != nullptr; }

int ZAvedoLogoutItem::heightForWidth(int width) const { return row_ ? row_->heightForWidth(width) : QWidget::heightForWidth(width); }

void ZAvedoLogoutItem::resizeEvent(QResizeEvent*) {
  if (row_) row_->setGeometry(rect());
  if (!button_) return;
  const QSize hint = button_->sizeHint();
  button_->setGeometry(QRect(QPoint(0, (height() - hint.height()) / 2), hint));
}

// ---- the account page

ZAvedoAccountPage::ZAvedoAccountPage(state::Container& container, QWidget* parent, Hooks hooks)
    : QWidget(parent), container_(container), hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("zavedo-account-page"));
  provider_ = container_.listen(zavedoControllerProvider,
                                [this](const std::optional<ControllerValue>&, const ControllerValue&) { rebuild(); });
  // A new language relabels the hub (its language row lives here); a sign-in page keeps what
  // was typed into it. The keyboard stays on the same control (the language row it was chosen
  // from), not on nothing.
  locale_ = container_.listen(state::loadedLocaleProvider, [this](const auto&, const auto&) {
    if (shown_ != Shown::hub && shown_ != Shown::failed) return;
    const std::optional<std::size_t> focused = page_ ? focusPlaceIn(page_) : std::nullopt;
    shown_ = Shown::none;
    rebuild();
    if (page_) restoreFocusPlace(page_, focused);
  });
  rebuild();
}

ZAvedoAccountPage::~ZAvedoAccountPage() {
  controllerChanges_.reset();
  locale_.reset();
  provider_.reset();
}

void ZAvedoAccountPage::show(Shown shown, QWidget* page) {
  shown_ = shown;
  if (page_) page_->deleteLater();
  page_ = page;
  if (page_) {
    page_->setParent(this);
    page_->setGeometry(rect());
    page_->show();
  }
}

void ZAvedoAccountPage::rebuild() {
  const AppLocalizations l10n;
  const ControllerValue value = container_.read(zavedoControllerProvider);
  if (value.kind() == ControllerValue::Kind::error) {
    controller_.reset();
    controllerChanges_.reset();
    if (shown_ == Shown::failed) return;
    auto* text = new orvia::NullStatus(orvia::Illustration{orvia::Glyphs::warning(), false});
    text->setTitle(l10n.zavedoStorageError());
    text->skipEntrance();
    scaffold_ = nullptr;
    show(Shown::failed, new Scaffold(ScaffoldConfig{.body = text, .title = l10n.zavedoGeneralSettings()}));
    return;
  }
  const std::optional<std::shared_ptr<ZAvedoController>>& controller = value.valueOrNull();
  if (!controller || !*controller) {
    controller_.reset();
    controllerChanges_.reset();
    if (shown_ == Shown::starting) return;
    scaffold_ = nullptr;
    show(Shown::starting, new ZAvedoStartupPage(std::nullopt, {}));
    return;
  }
  if (*controller != controller_) {
    controller_ = *controller;
    controllerChanges_ = controller_->listen([this] { rebuild(); });
    shown_ = Shown::none;
  }
  if (!controller_->session()) {
    if (shown_ == Shown::signIn) return;
    scaffold_ = nullptr;
    show(Shown::signIn, new ZAvedoAuthPage(controller_, ZAvedoAuthMode::login, QString()));
    return;
  }
  // The hub follows the controller through its own rows (notice, links); rebuilt only when
  // the links it offers change.
  if (shown_ == Shown::hub) return;
  show(Shown::hub, buildHub());
}

QWidget* ZAvedoAccountPage::buildHub() {
  const AppLocalizations l10n;
  auto* column = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.bottom = 20, .sides = 16});
  column->add(new ZAvedoRefreshNotice(controller_), 0);
  std::weak_ptr<ZAvedoController> weak = controller_;
  auto controllerOf = [weak] { return weak.lock(); };
  state::Container* c = &container_;
  auto rowOf = [](const char* id, const QString& title, const orvia::GlyphPtr& glyph, std::function<void()> tap) {
    auto* row = ListItem::plain({.title = title, .leadingGlyph = glyph, .trailing = zavedoChevron()}, std::move(tap));
    row->setObjectName(QString::fromLatin1(id));
    orvia::setFocusId(row, QString::fromLatin1(id));
    return static_cast<QWidget*>(row);
  };
  QWidget* account = settingsGroup({
      rowOf("zavedo-account", l10n.zavedoMyAccount(), zavedo_glyphs::person(),
                        [this, c, controllerOf] {
                          auto controller = controllerOf();
                          if (!controller) return;
                          openSheet([c, controller](QWidget* parent) -> QWidget* {
                            return new ZAvedoAccountDetailsPage(*c, controller, {}, parent);
                          });
                        }),
      rowOf("zavedo-orders", l10n.zavedoOrders(), zavedo_glyphs::receipt(),
                        [this, c] { openSheet([c](QWidget* parent) { return makeZAvedoOrdersPage(*c, parent); }); }),
      rowOf("zavedo-invite", l10n.zavedoInvite(), zavedo_glyphs::gift(),
                        [this, c] { openSheet([c](QWidget* parent) { return makeZAvedoInvitePage(*c, parent); }); }),
      rowOf("zavedo-support", l10n.zavedoSupport(), AppGlyphs::headset(),
                        [this, c, controllerOf] {
                          auto controller = controllerOf();
                          if (!controller) return;
                          if (hooks_.openSupport) return hooks_.openSupport(controller);
                          startTask([](QPointer<QWidget> self, state::Container* c,
                                       std::shared_ptr<ZAvedoController> controller) -> QCoro::Task<void> {
                            if (self) co_await showZAvedoLiveSupport(self, *c, *controller);
                          }(this, c, controller));
                        }),
  });
  column->add(account, 16);
  std::vector<QWidget*> settings{SettingsLanguageItem(container_), SettingsThemeItem(container_), SettingsGeneralItem(container_)};
  const ZAvedoConfig& config = controller_->config();
  if (!config.telegramGroup.isEmpty()) {
    const QString address = config.telegramGroup;
    settings.push_back((rowOf("zavedo-telegram", l10n.zavedoTelegramGroup(), zavedo_glyphs::send(),
                                         [this, address] { openLink(address, AppLocalizations().zavedoTelegramGroup()); })));
  }
  if (!config.website.isEmpty()) {
    const QString address = config.website;
    settings.push_back((rowOf("zavedo-website", l10n.zavedoWebsite(), orvia::Glyphs::globe(),
                                         [this, address] { openLink(address, AppLocalizations().zavedoGoToWebsite()); })));
  }
  column->add(settingsGroup(std::move(settings)), 0);

  auto controller = controller_;
  ScaffoldConfig frame{.body = column, .title = l10n.zavedoGeneralSettings()};
  frame.extraActions.push_back([controller](QWidget* parent) -> QWidget* { return new ZAvedoLogoutItem(controller, true, {}, parent); });
  scaffold_ = new Scaffold(std::move(frame));
  return scaffold_;
}

QWidget* ZAvedoAccountPage::row(const QString& id) const {
  return shown_ == Shown::hub && page_ ? page_->findChild<QWidget*>(id) : nullptr;
}

void ZAvedoAccountPage::openSheet(std::function<QWidget*(QWidget* parent)> page) {
  if (hooks_.openSheet) return hooks_.openSheet(std::move(page));
  (void)showZAvedoAccountSheet(this, std::move(page));
}

void ZAvedoAccountPage::openLink(const QString& address, const QString& title) {
  const std::optional<QString> link = zavedoSecureLink(address);
  if (!link) return;
  if (hooks_.openUrl) return hooks_.openUrl(*link, title);
  startTask(manager::dialogs().openUrl(*link, title));
}

void ZAvedoAccountPage::resizeEvent(QResizeEvent*) {
  if (page_) page_->setGeometry(rect());
}

}  // namespace veldra
