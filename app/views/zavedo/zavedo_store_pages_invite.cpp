// The invitation page (ZAvedoInvitePage; zavedo_store_pages.h).
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "base/clock.h"
#include "base/completion.h"
#include "components/list_item.h"
#include "components/settings_rows.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/runtime/live_region.h"
#include "manager/qr_code_view.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/lists/list_sections.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/theme/spacing.h"
#include "panel/zavedo_controller.h"
#include "panel/zavedo_store_service.h"
#include "views/zavedo/zavedo_data_page.h"
#include "views/zavedo/zavedo_store_pages.h"
#include "views/zavedo/zavedo_store_views.h"
#include "views/zavedo/zavedo_text.h"

namespace veldra {

namespace {

// Travels from the loader to the item builder inside a std::any. Both must name this exact type,
// as any_cast throws on any other. An empty currency means that the settings gave none.
struct InviteData {
  ZAvedoInvitation invitation;
  QString currency;
};

// The object name goes to the value's label, not to the row.
QWidget* figureRow(const QString& title, const QString& value, const QString& name) {
  auto* trailing = new ZAvedoText(value, orvia::AppTextStyle::body);
  trailing->setWordWrap(false);
  trailing->setObjectName(name);
  return ListItem::plain({.title = title, .trailing = trailing});
}

}  // namespace

ZAvedoInvitePage::ZAvedoInvitePage(state::Container& container, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("zavedo-invite"));
  ZAvedoDataPageConfig config;
  config.title = [] { return AppLocalizations().zavedoInvite(); };
  config.loader = [](std::shared_ptr<ZAvedoController> c, int) -> QCoro::Task<std::any> {
    const ZAvedoStoreService service(c);
    InviteData data{co_await service.invitation(), QString()};
    // The settings only supply the currency, so their failure does not cost the user the
    // invitation already loaded. An unauthorized answer is the exception and fails the whole load.
    try {
      const std::optional<ZAvedoCommConfig> settings = co_await service.commConfig();
      if (settings && settings->currencyIsText) data.currency = settings->currency.trimmed();
    } catch (const ZAvedoException& e) {
      if (e.failure() == ZAvedoFailure::unauthorized) throw;
    }
    co_return std::any(std::move(data));
  };
  config.items = [this](ZAvedoDataPage& page, const std::any& any) {
    const AppLocalizations l10n;
    const InviteData& data = std::any_cast<const InviteData&>(any);
    std::vector<QWidget*> items;
    items.push_back(new orvia::ListSectionGap);
    auto* inner = new QWidget;
    auto* v = new QVBoxLayout(inner);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    // While the page loads, the handlers below stay empty, so its buttons start nothing.
    const bool busy = page.loading();
    if (!data.invitation.code) {
      std::function<void()> generate;
      if (!busy) generate = [this] { (void)Completion<>::from(page_->run([this] { return this->generate(); }, false)); };
      auto* button = orvia::makeFilledButton({.label = l10n.zavedoGenerateInvite(), .onPressed = generate});
      button->setObjectName(QStringLiteral("zavedo-generate-invite"));
      button->setMinimumHeight(40);
      v->addWidget(button);
    } else {
      const QString code = *data.invitation.code;
      // There may be no link, for instance without a controller. The page then shows the bare
      // code: the QR code and its save button are left out, and the copy button takes the code
      // instead.
      const std::optional<QString> link =
          page.controller() ? zavedoInviteLink(page.controller()->config().website, code) : std::nullopt;
      auto* label = new ZAvedoText(l10n.zavedoInviteCode(), orvia::AppTextStyle::subheadline, false, ZAvedoText::Ink::secondary);
      label->setAlignment(Qt::AlignCenter);
      v->addWidget(label);
      v->addSpacing(orvia::space::sm);
      auto* codeText = new ZAvedoText(code, orvia::AppTextStyle::title2, true);
      codeText->setAlignment(Qt::AlignCenter);
      codeText->setObjectName(QStringLiteral("zavedo-invite-code"));
      codeText->setTextInteractionFlags(Qt::TextSelectableByMouse);
      v->addWidget(codeText);
      // True only when a link exists, which is what allows the save handler below to dereference
      // it.
      const bool fits = link && manager::QrCodeView::fits(*link);
      if (link) {
        v->addSpacing(14);
        if (fits) {
          auto* qr = new manager::QrCodeView(*link, 144);
          qr->setObjectName(QStringLiteral("zavedo-invite-qr"));
          v->addWidget(qr, 0, Qt::AlignHCenter);
        } else {
          auto* tooLong = new ZAvedoText(l10n.qrcodeTooLongTip(), orvia::AppTextStyle::footnote, false, ZAvedoText::Ink::secondary);
          tooLong->setAlignment(Qt::AlignCenter);
          v->addWidget(tooLong);
        }
      }
      v->addSpacing(link ? 16 : 20);
      auto* buttons = new QWidget;
      auto* bv = new QVBoxLayout(buttons);
      bv->setContentsMargins(0, 0, 0, 0);
      bv->setSpacing(orvia::space::sm);
      std::function<void()> copy;
      // Fixed at render time and captured by value, so a tap copies the text that belongs to the
      // page on screen.
      const QString copied = link.value_or(code);
      if (!busy) copy = [this, copied] { (void)Completion<>::from(page_->run([this, copied] { return copyInvite(copied); }, false)); };
      auto* copyButton = orvia::makeFilledButton({.label = copied_ ? l10n.copySuccess() : l10n.zavedoCopyInvite(),
                                                  .icon = copied_ ? store::checkGlyph() : store::copyGlyph(),
                                                  .onPressed = copy});
      copyButton->setObjectName(QStringLiteral("zavedo-copy-invite"));
      copyButton->setMinimumHeight(40);
      // Its label is a live region: "Copied successfully" and back are read out.
      if (std::exchange(labelCopied_, copied_) != copied_) {
        // The button is new at each render, so the change is recognised by labelCopied_, which
        // outlasts it: going from false to true announces once, and a further render with true
        // announces nothing.
        QPointer<QWidget> announced = copyButton;
        // Queued because the button is not yet in any layout at this point; the announcement runs
        // once control is back in the event loop.
        QMetaObject::invokeMethod(
            copyButton, [announced] {
              if (announced) orvia::announceLiveRegion(announced);
            },
            Qt::QueuedConnection);
      }
      bv->addWidget(copyButton);
      if (fits) {
        std::function<void()> save;
        if (!busy) save = [this, code, l = *link] { (void)Completion<>::from(page_->run([this, code, l] { return saveInviteQr(code, l); }, false)); };
        auto* saveButton = new orvia::TonalButton({.glyph = store::downloadGlyph(), .label = l10n.zavedoSaveInviteQr(), .onPressed = save});
        saveButton->setObjectName(QStringLiteral("zavedo-save-invite-qr"));
        saveButton->button()->setObjectName(QStringLiteral("zavedo-save-invite-qr-button"));
        saveButton->setMinimumHeight(40);
        bv->addWidget(saveButton);
      }
      // At least 260 wide, wider when a label needs it (a language's longer words), so that
      // none is cut: centred, the column takes its buttons' widest width.
      buttons->setMinimumWidth(260);
      v->addWidget(buttons, 0, Qt::AlignHCenter);
    }
    auto* card = new orvia::Card(orvia::CardConfig{.padding = QMarginsF(20, 20, 20, 20), .radius = 24, .childFills = true}, inner);
    items.push_back(store::column({card}, 0, QMargins(0, 0, 0, 16)));
    const QString rate = data.invitation.rate ? *data.invitation.rate + QStringLiteral("%") : l10n.noData();
    items.push_back(settingsGroup({figureRow(l10n.zavedoCommissionRate(), rate, QStringLiteral("zavedo-commission-rate")),
                                   figureRow(l10n.zavedoCommissionPending(), zavedoCommission(l10n, data.invitation.pending, data.currency),
                                             QStringLiteral("zavedo-commission-pending")),
                                   figureRow(l10n.zavedoCommissionTotal(), zavedoCommission(l10n, data.invitation.total, data.currency),
                                             QStringLiteral("zavedo-commission-total"))}));
    return items;
  };
  // The handlers above read page_ when they are tapped, by which time it is set. The item builder
  // uses the page passed to it, so it does not depend on this assignment.
  page_ = new ZAvedoDataPage(container, std::move(config), this);
}

// A notice timer still pending holds an older number, so it no longer matches.
ZAvedoInvitePage::~ZAvedoInvitePage() { ++copyGeneration_; }

// No layout holds the data page, so its size is set by hand here.
void ZAvedoInvitePage::resizeEvent(QResizeEvent*) { page_->setGeometry(rect()); }

// The number goes up even when no notice is showing, which makes every earlier timer void. The
// page is rendered again only if the notice was visible.
void ZAvedoInvitePage::clearCopyNotice() {
  ++copyGeneration_;
  if (copied_) {
    copied_ = false;
    page_->render();
  }
}

QCoro::Task<void> ZAvedoInvitePage::generate() {
  clearCopyNotice();
  QPointer<ZAvedoInvitePage> self = this;
  // The temporary service belongs to the same full expression as the await, so it lives until the
  // request ends.
  co_await ZAvedoStoreService(page_->controller()).createInvitation();
  // The page may have been closed during the request; after the wait no member may be touched
  // before this check.
  if (!self) co_return;
  // The new code is not taken from the request's answer: the loader runs again and fetches it.
  co_await page_->reload();
}

QCoro::Task<void> ZAvedoInvitePage::copyInvite(QString text) {
  clearCopyNotice();
  store::copy(text);
  // Only the flag changes here; the button's label and icon follow at the next render.
  copied_ = true;
  const int generation = copyGeneration_;
  QPointer<ZAvedoInvitePage> self = this;
  // The number keeps an old timer from ending a newer notice. Copy at 0 ms (number 1) and again at
  // 1500 ms (number 2): the timer at 2000 ms finds 2 instead of 1 and does nothing, and the one at
  // 3500 ms clears the notice.
  appClock().schedule(Millis(2000), [self, generation] {
    if (self && self->copyGeneration_ == generation) self->clearCopyNotice();
  });
  // Nothing is awaited, but this makes the method a coroutine, so it returns a task as page_->run
  // is given for the other actions.
  co_return;
}

QCoro::Task<void> ZAvedoInvitePage::saveInviteQr(QString code, QString link) {
  QPointer<ZAvedoInvitePage> self = this;
  const QString name = zavedoInviteFileName(code);
  std::optional<QUrl> saved;
  try {
    const std::optional<QByteArray> png = co_await manager::QrCodeView::pngBytes(link);
    // With the page closed during encoding, no file is offered.
    if (!self) co_return;
    // Caught just below, where it gets the message shown for a failed save.
    if (!png) throw ZAvedoException(ZAvedoFailure::storage);
    saved = co_await store::saveFile(name, *png);
  } catch (...) {
    // Whatever fails in encoding or saving leaves as this one storage error; the original cause is
    // not passed on.
    throw ZAvedoException(ZAvedoFailure::storage, AppLocalizations().cannotSave());
  }
  // A cancelled save leaves `saved` empty and ends quietly, with neither a banner nor an error.
  if (saved && self) store::successBanner(AppLocalizations().exportSuccess());
}

}  // namespace veldra
