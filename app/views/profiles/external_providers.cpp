/*
 * Lists external providers as rows that can be previewed, edited, replaced from a picked file or
 * updated. The list keeps its rows by provider name; each row probes its file in a worker and asks
 * for a remote source, and the two answers shape its menu and what a tap does. Edit and upload
 * both end in sideLoadProvider(), which hands over the text before it writes the file. Work that
 * may outlast a row or the list runs on copies of the provider and a pointer to the container, so
 * the container must outlive it.
 */
#include "views/profiles/external_providers.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QStringDecoder>
#include <QVBoxLayout>

#include "actions/core_commands.h"
#include "actions/provider_action.h"
#include "actions/proxies_action.h"
#include "base/async.h"
#include "base/exceptions.h"
#include "base/file_utils.h"
#include "components/app_glyphs.h"
#include "components/active_polling.h"
#include "components/chip_title.h"
#include "components/list_item.h"
#include "components/subscription_info_view.h"
#include "l10n/app_localizations.h"
#include "manager/dialogs.h"
#include "manager/picker.h"
#include "models/number_format.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/lists/decoration_list_item.h"
#include "orvia_ui/lists/list_sections.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/navigation/page_push.h"
#include "orvia_ui/overlays/dialog.h"
#include "orvia_ui/popups/popup_anchor.h"
#include "orvia_ui/widgets/activity_indicator.h"
#include "pages/editor_page.h"
#include "orvia_ui/lists/inline_widget_list.h"
#include "state/guarded_run.h"
#include "state/providers/progress.h"

namespace veldra {

// Judges a file by its first 512 bytes. No path, or a file that cannot be opened, counts as
// binary, while a path with no file behind it counts as text, so it can still be edited. An empty
// file is text too.
ProviderFileKind probeProviderFile(const std::optional<QString>& path) {
  if (!path || path->isEmpty()) return ProviderFileKind::binary;
  if (!QFileInfo::exists(*path)) return ProviderFileKind::text;
  QFile file(*path);
  if (!file.open(QIODevice::ReadOnly)) return ProviderFileKind::binary;
  const QByteArray head = file.read(512);
  // Tested before the zero byte, because a file with this signature may also contain zero bytes
  // and would then be taken for binary.
  if (head.startsWith(QByteArray("\x28\xB5\x2F\xFD", 4))) return ProviderFileKind::ruleSet;
  // A zero byte after the first 512 goes unseen, so the text answer is a guess from the head and
  // not a proof.
  if (head.contains('\0')) return ProviderFileKind::binary;
  return ProviderFileKind::text;
}

// Throws for bytes that are not valid UTF-8. The probe does not test the encoding, so a file it
// calls text can still be refused here.
QString decodeProviderFile(const QByteArray& bytes) {
  // Stateless makes a sequence cut off at the end an error; otherwise the decoder would hold it
  // back for a next call that never comes.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // decode() returns a lazy result, and storing it as a QString is what runs the conversion. With
  // auto here, hasError() would be asked before anything was decoded.
  const QString text = decoder.decode(bytes);
  if (decoder.hasError()) throw MessageException(AppLocalizations().nonTextProviderFile());
  return text;
}

// The order of the pushes is the order of the menu. A text file over HTTP with a total above 0
// gives edit, upload, sync and subscriptionInfo; a binary file with no remote source and no usage
// total gives upload alone.
std::vector<ProviderMenuAction> providerMenuActions(const ExternalProvider& provider, ProviderFileKind kind, bool hasRemote) {
  std::vector<ProviderMenuAction> out;
  if (kind == ProviderFileKind::text) out.push_back(ProviderMenuAction::edit);
  if (kind == ProviderFileKind::ruleSet) out.push_back(ProviderMenuAction::preview);
  out.push_back(ProviderMenuAction::upload);
  if (provider.vehicleType == QLatin1String("HTTP") || hasRemote) out.push_back(ProviderMenuAction::sync);
  if (provider.subscriptionInfo && provider.subscriptionInfo->total > 0) out.push_back(ProviderMenuAction::subscriptionInfo);
  return out;
}

QString providerCountText(const ExternalProvider& provider, const AppLocalizations& l10n) {
  if (provider.type == QLatin1String("Proxy")) return l10n.proxiesCount(provider.count, compact(provider.count));
  return l10n.rulesCount(provider.count, compact(provider.count));
}

// Does nothing without a path. The provider and the bytes are taken by value, so they stay in the
// coroutine frame across both waits.
QCoro::Task<void> sideLoadProvider(state::Container& container, ExternalProvider provider, QByteArray bytes) {
  if (!provider.path || provider.path->isEmpty()) co_return;
  const QString text = decodeProviderFile(bytes);  // nothing changes for a file that is not text
  co_await container.notifier(actions::proxiesActionProvider).sideLoadExternalProvider(provider, text);
  // Written last: if the side load throws, the file on disk keeps its old content.
  co_await safeWriteAsBytes(*provider.path, bytes);
}

namespace {
// The path is a value parameter, so it outlives the caller's string while the read is awaited. A
// decoding error passes on to whoever awaits the document.
QCoro::Task<std::shared_ptr<orvia::TextStore>> openProviderText(QString path) {
  const QByteArray bytes = co_await readAsBytesOrEmpty(path);
  co_return makeTextDocument(decodeProviderFile(bytes));
}
}  // namespace

ProviderItem::ProviderItem(state::Container& container, ExternalProvider provider, QWidget* parent)
    : QWidget(parent), container_(container), provider_(std::move(provider)) {
  setObjectName(QStringLiteral("providerItem-") + provider_.name);
  // Draws the row at once from what is known; probe() draws it again if the file kind or the
  // remote source turns out different.
  rebuild();
  (void)probe();
}

void ProviderItem::setPosition(orvia::ItemPosition position) {
  // The list sets the position of its built rows on each update, so an unchanged one must not cost
  // a rebuild.
  if (position_ == position) return;
  position_ = position;
  rebuild();
}

ProviderItem::~ProviderItem() {
  // Ending the lifetime makes a probe that is still waiting return before it touches the row.
  lifetime_.end();
  watches_.end();
}

void ProviderItem::setProvider(const ExternalProvider& provider) {
  // Compared before provider_ is overwritten. A new path or update time means the file may be of
  // another kind; other changes need just a redraw.
  const bool reprobe = provider.path != provider_.path || provider.updateAt != provider_.updateAt;
  provider_ = provider;
  rebuild();
  if (reprobe) (void)probe();
}

QCoro::Task<void> ProviderItem::probe() {
  const LifeWatch alive = lifetime_.watch();
  // The worker gets its own copy of the path, since the row may change or go while the file is
  // read.
  const std::optional<QString> path = provider_.path;
  const ProviderFileKind kind = co_await runInWorker([path] { return probeProviderFile(path); });
  if (!alive) co_return;  // the row went while the file was read
  bool remote = false;
  try {
    remote = (co_await container_.notifier(actions::clashProvidersActionProvider).remoteProviderOf(provider_)).has_value();
  } catch (...) {
    // A failed query counts as no remote source; the file kind is still used.
    remote = false;
  }
  // The watch is tested first, as kind_ and hasRemote_ belong to the row. An unchanged answer
  // skips the rebuild.
  if (!alive || (kind == kind_ && remote == hasRemote_)) co_return;
  kind_ = kind;
  hasRemote_ = remote;
  rebuild();
}

std::vector<orvia::PopupMenuItemPtr> ProviderItem::menuItems() const {
  // No actions while an update runs. rebuild() asks again when that state changes, so the menu
  // returns afterwards.
  if (updating_) return {};
  const AppLocalizations t;
  // The actions call methods that are not const, hence the cast; the QPointer covers a row deleted
  // while its menu is open.
  QPointer<ProviderItem> self = const_cast<ProviderItem*>(this);
  std::vector<orvia::PopupMenuItemPtr> out;
  for (ProviderMenuAction a : providerMenuActions(provider_, kind_, hasRemote_)) {
    switch (a) {
      case ProviderMenuAction::edit:
        out.push_back(orvia::PopupMenuItem::make({.label = t.edit(), .glyph = AppGlyphs::pencil(), .onSelected = [self] {
                                                    if (self) self->edit();
                                                  }}));
        break;
      case ProviderMenuAction::preview:
        out.push_back(orvia::PopupMenuItem::make({.label = t.preview(), .glyph = orvia::Glyphs::search(), .onSelected = [self] {
                                                    if (self) self->preview();
                                                  }}));
        break;
      case ProviderMenuAction::upload:
        out.push_back(orvia::PopupMenuItem::make({.label = t.upload(), .glyph = AppGlyphs::arrowUp(), .onSelected = [self] {
                                                    if (self) (void)self->upload();
                                                  }}));
        break;
      case ProviderMenuAction::sync:
        out.push_back(orvia::PopupMenuItem::make({.label = t.sync(), .glyph = AppGlyphs::refresh(), .onSelected = [self] {
                                                    if (self) (void)self->sync();
                                                  }}));
        break;
      case ProviderMenuAction::subscriptionInfo:
        out.push_back(orvia::PopupMenuItem::make({.label = t.subscriptionInfo(), .glyph = orvia::Glyphs::info(), .onSelected = [self] {
                                                    if (self) (void)self->showSubscriptionInfo();
                                                  }}));
        break;
    }
  }
  return out;
}

void ProviderItem::rebuild() {
  // The old listener goes first: the provider may have a new updating key, and listeners would
  // otherwise pile up with each rebuild.
  watches_.end();
  updating_ = container_.read(state::isUpdatingProvider(provider_.updatingKey()));
  // A call with the state already drawn does nothing, so the rebuild does not set itself off
  // again.
  watches_ += container_.listen(state::isUpdatingProvider(provider_.updatingKey()), [this](const std::optional<bool>&, const bool& on) {
    if (on != updating_) rebuild();
  });
  const AppLocalizations t;
  // With a total above 0 the subtitle holds the usage meter and the count moves to the chip;
  // otherwise the count is the subtitle and there is no chip.
  const bool usage = provider_.subscriptionInfo && provider_.subscriptionInfo->total > 0;
  std::optional<QDateTime> expire = provider_.subscriptionInfo ? provider_.subscriptionInfo->expireDate() : std::nullopt;
  auto* title = new ChipTitle(ChipTitleConfig{.title = provider_.name,
                                              .chip = usage ? std::optional<QString>(compact(provider_.count)) : std::nullopt,
                                              .expire = expire});
  QWidget* trailing = nullptr;
  if (updating_) {
    auto* spinner = new orvia::ActivityIndicator;
    spinner->setIndicatorSize(24);
    trailing = spinner;
  } else {
    // An invalid time and one at or before the epoch both count as unknown, so no date from 1970
    // is shown.
    const bool known = provider_.updateAt.isValid() && provider_.updateAt.toMSecsSinceEpoch() > 0;
    trailing = new LastUpdateTimeText(LastUpdateTimeText::Config{
        .time = known ? std::optional<QDateTime>(provider_.updateAt) : std::nullopt, .compact = true});
  }
  trailing->setObjectName(QStringLiteral("providerTrailing"));
  QPointer<ProviderItem> self = this;
  // The name with its chip is the row's title; the count or the usage meter sits below it.
  auto* row = new orvia::DecorationListItem(title, orvia::DecorationListItemConfig{.position = position_, .onTap = [self] {
                                              if (self) self->tap();
                                            }});
  if (usage) {
    row->row()->setSubtitle(new TrafficMeter(*provider_.subscriptionInfo));
  } else {
    auto* count = new QLabel(providerCountText(provider_, t));
    // Plain text keeps Qt from reading markup into the label.
    count->setTextFormat(Qt::PlainText);
    count->setObjectName(QStringLiteral("providerCount"));
    row->row()->setSubtitle(count);
  }
  row->row()->setTrailing(trailing);
  row->setObjectName(QStringLiteral("providerRow"));
  auto* region = new orvia::ContextMenuRegion(menuItems(), row, this);
  if (region_) {
    region_->hide();
    // The old region lives until the event loop runs, so a callback from it that led to this
    // rebuild can return into a live object.
    region_->deleteLater();
  }
  region_ = region;
  region_->setGeometry(rect());
  // A child added to a parent that is already visible stays hidden until it is shown.
  region_->show();
  // sizeHint() passes on the region's hint, so the layout has to ask again after the swap.
  updateGeometry();
}

QSize ProviderItem::sizeHint() const { return region_ ? region_->sizeHint() : QSize(300, 64); }

void ProviderItem::resizeEvent(QResizeEvent*) {
  if (region_) region_->setGeometry(rect());
}

// A binary file has nothing to open, and a file being updated may change while it is read.
void ProviderItem::tap() {
  if (updating_ || kind_ == ProviderFileKind::binary) return;
  preview();
}

void ProviderItem::preview() {
  if (!provider_.path || provider_.path->isEmpty()) return;
  orvia::Navigator* navigator = orvia::Navigator::of(this);
  if (!navigator) return;
  // The route gets copies and not the row, because its page can be built or load its document
  // after a rebuild or a removal of the row. The file kind is fixed at the moment of the tap.
  state::Container* c = &container_;
  const QString path = *provider_.path;
  const bool ruleSet = kind_ == ProviderFileKind::ruleSet;
  const QString title = provider_.name;
  navigator->push(std::make_unique<orvia::FadePageRoute>([c, path, ruleSet, title](QWidget* parent) -> QWidget* {
    EditorPageConfig config{.title = title, .language = Language::yaml, .schema = EditorSchema::provider};
    config.loadDocument = [c, path, ruleSet]() -> QCoro::Task<std::shared_ptr<orvia::TextStore>> {
      // A rule set is not readable as text, so its document comes from dumpRuleSet(); other files
      // are decoded directly.
      if (ruleSet) {
        co_return makeTextDocument(co_await actions::dumpRuleSet(*c, path));
      }
      co_return co_await openProviderText(path);
    };
    return new EditorPage(*c, std::move(config), parent);
  }));
}

void ProviderItem::edit() {
  if (!provider_.path || provider_.path->isEmpty()) return;
  orvia::Navigator* navigator = orvia::Navigator::of(this);
  if (!navigator) return;
  state::Container* c = &container_;
  const ExternalProvider provider = provider_;
  navigator->push(std::make_unique<orvia::FadePageRoute>([c, provider](QWidget* parent) -> QWidget* {
    EditorPageConfig config{.title = provider.name, .language = Language::yaml, .schema = EditorSchema::provider};
    config.loadDocument = [path = *provider.path]() { return openProviderText(path); };
    // Shared by onSave and onPop. It closes the page itself, but just after a save that succeeded,
    // so a failed one leaves the editor open with its text.
    auto save = [c, provider](QWidget* page, QByteArray bytes) -> QCoro::Task<void> {
      QPointer<QWidget> guard(page);
      const auto ok = co_await state::GlobalState::instance().safeRun<bool>(
          [c, provider, bytes]() -> QCoro::Task<bool> {
            co_await sideLoadProvider(*c, provider, bytes);
            co_return true;
          },
          AppLocalizations().tip(), {}, {}, false);
      // safeRun() returns an optional here, so an empty result and false both stop the save.
      if (ok != true) co_return;
      c->notifier(actions::proxiesActionProvider).updateGroupsDebounce();
      // The page may have been closed during the save; the guard is then null and there is nothing
      // to pop.
      if (guard)
        if (orvia::Navigator* n = orvia::Navigator::of(guard)) n->pop();
    };
    config.onSave = [save](QWidget* page, QString, EditorContent content) { return save(page, content.readBytes()); };
    // A dismissed question returns false and keeps the editor open; the cancel answer returns true
    // and lets it close without saving. Confirming starts the save and also returns false, since
    // the save closes the page when it is done.
    config.onPop = [save, name = provider.name](QWidget* page, QString, EditorContent content) -> QCoro::Task<bool> {
      const AppLocalizations t;
      manager::MessageOptions options;
      options.title = name;
      options.confirmText = t.confirm();
      options.cancelText = t.cancel();
      const auto answer = co_await manager::dialogs().showMessage(t.saveChanges(), options);
      if (!answer) co_return false;
      if (!*answer) co_return true;
      (void)save(page, content.readBytes());
      co_return false;
    };
    return new EditorPage(*c, std::move(config), parent);
  }));
}

// After the first wait no member is used, so the row may disappear while the file picker is open.
// Picking nothing returns false before any change.
QCoro::Task<void> ProviderItem::upload() {
  state::Container* c = &container_;
  const ExternalProvider provider = provider_;
  co_await state::GlobalState::instance().safeRun<bool>([c, provider]() -> QCoro::Task<bool> {
    const auto picked = co_await manager::Picker::instance().pickerFile();
    if (!picked) co_return false;
    const QByteArray bytes = co_await runInWorker(picked->readBytes());
    co_await sideLoadProvider(*c, provider, bytes);
    co_return true;
  });
  c->notifier(actions::proxiesActionProvider).updateGroupsDebounce();
}

QCoro::Task<void> ProviderItem::sync() {
  // The same condition as for the menu entry, repeated because the method can also be called
  // without the menu.
  if (!(provider_.vehicleType == QLatin1String("HTTP") || hasRemote_)) co_return;
  state::Container* c = &container_;
  const ExternalProvider provider = provider_;
  co_await state::GlobalState::instance().safeRun<bool>(
      [c, provider]() -> QCoro::Task<bool> {
        co_await c->notifier(actions::proxiesActionProvider).updateProvider(provider);
        co_return true;
      },
      AppLocalizations().tip(), {}, {}, false);
  c->notifier(actions::proxiesActionProvider).updateGroupsDebounce();
}

QCoro::Task<void> ProviderItem::showSubscriptionInfo() {
  if (!provider_.subscriptionInfo) co_return;
  const AppLocalizations t;
  const SubscriptionInfo info = *provider_.subscriptionInfo;
  co_await manager::dialogs().showCommonDialog([t, info](QWidget* parent) -> QWidget* {
    // The button's action is made before the dialog exists, so it captures a shared holder that is
    // filled once the dialog is created. The QPointer in it turns null if the dialog is deleted.
    auto dialog = std::make_shared<QPointer<QWidget>>();
    orvia::AlertDialogConfig config;
    config.title = t.subscriptionInfo();
    config.content = new SubscriptionInfoDetailView(info);
    config.actions.push_back({t.confirm(), [dialog] { manager::closeDialogOf(*dialog, QVariant(true)); }});
    auto* alert = new orvia::AlertDialog(std::move(config), parent);
    *dialog = alert;
    return alert;
  });
}

ExternalProvidersList::ExternalProvidersList(state::Container& container, QList<ExternalProvider> providers, QWidget* parent)
    : QWidget(parent), container_(container), providers_(std::move(providers)) {
  setObjectName(QStringLiteral("externalProviders"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // One card of rows built only near what the page shows, keyed by the provider's name.
  rows_ = new orvia::InlineWidgetList({}, orvia::InlineWidgetList::kEstimatedExtent, this);
  rows_->setObjectName(QStringLiteral("externalProviderRows"));
  rebuildHeader();
  layout->addWidget(rows_);
  setRows();
}

ExternalProvidersList::~ExternalProvidersList() { lifetime_.end(); }

void ExternalProvidersList::setProviders(QList<ExternalProvider> providers) {
  providers_ = std::move(providers);
  setRows();
}

// Rows that are not built are skipped, so the result can be shorter than the provider list.
std::vector<ProviderItem*> ExternalProvidersList::items() const {
  std::vector<ProviderItem*> out;
  for (std::size_t i = 0; i < rows_->rowCount(); ++i)
    if (auto* item = dynamic_cast<ProviderItem*>(rows_->rowAt(i))) out.push_back(item);
  return out;
}

void ExternalProvidersList::setRows() {
  // The builders run later, when a row comes near the view. They capture this copy, so their
  // indexes keep matching the list they were made for.
  const QList<ExternalProvider> providers = providers_;
  const int n = int(providers.size());
  state::Container* c = &container_;
  rows_->setRows(
      std::size_t(n),
      [c, providers, n](std::size_t i) -> QWidget* {
        auto* item = new ProviderItem(*c, providers[qsizetype(i)]);
        // The items wrap their rows, so the card cannot place them itself.
        item->setPosition(orvia::itemPositionIn(int(i), n));
        return item;
      },
      [providers](std::size_t i) { return providers[qsizetype(i)].name; }, false);
  // Rows kept under their name take the provider as it is now, at its new place.
  for (int i = 0; i < n; ++i) {
    // Kept rows do not pass through the builder again. If three providers become two, the row at
    // index 1 is kept but was placed as (1, 3) and must now be placed as (1, 2).
    if (auto* item = dynamic_cast<ProviderItem*>(rows_->rowAt(std::size_t(i)))) {
      if (!(item->provider() == providers[i])) item->setProvider(providers[i]);
      item->setPosition(orvia::itemPositionIn(i, n));
    }
  }
}

// The loading state is part of the button data, so a change of it means a new header. It needs the
// layout the constructor has set and puts the header above the rows.
void ExternalProvidersList::rebuildHeader() {
  const AppLocalizations t;
  QPointer<ExternalProvidersList> self = this;
  auto* header = new orvia::ListHeader(
      t.providers(), std::vector<orvia::IconButtonData>{orvia::IconButtonData{.glyph = AppGlyphs::refresh(),
                                                                              .onPressed = [self] {
                                                                                if (self) (void)self->updateAll();
                                                                              },
                                                                              .tooltip = t.update(),
                                                                              .isLoading = updatingAll_}});
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  if (header_) {
    layout->replaceWidget(header_, header);
    header_->deleteLater();
  } else {
    layout->insertWidget(0, header);
  }
  header_ = header;
}

QCoro::Task<void> ExternalProvidersList::updateAll() {
  // A second press during a run returns here, so updates are not started twice.
  if (updatingAll_) co_return;
  const LifeWatch alive = lifetime_.watch();
  updatingAll_ = true;
  rebuildHeader();
  state::Container* c = &container_;
  auto failures = std::make_shared<QList<UpdatingMessage>>();
  std::vector<QCoro::Task<void>> runs;
  for (const ExternalProvider& p : providers_) {
    // A QCoro task starts running when it is called, so this loop starts all the updates and they
    // can overlap. The lambda captures nothing: its arguments live in each coroutine frame, while
    // the lambda object ends with the statement.
    runs.push_back([](state::Container* c, ExternalProvider p, std::shared_ptr<QList<UpdatingMessage>> failures) -> QCoro::Task<void> {
      try {
        co_await c->notifier(actions::proxiesActionProvider).updateProvider(p);
      } catch (...) {
        failures->append(UpdatingMessage{p.name, state::GlobalState::instance().userMessage(std::current_exception())});
      }
    }(c, p, failures));
  }
  for (auto& run : runs) co_await run;
  // The list may be gone by now, so its members are touched just while it lives. The refresh of
  // the groups and the report of failures need no members and happen either way.
  if (alive) {
    updatingAll_ = false;
    rebuildHeader();
  }
  c->notifier(actions::proxiesActionProvider).updateGroupsDebounce();
  state::GlobalState::instance().showFailures(*failures);
}

}  // namespace veldra
