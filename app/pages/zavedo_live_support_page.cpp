/*
 * Shows the live support chat of a controller in a desktop form or a sheet, and its images in a
 * second sheet. `showZAvedoLiveSupport` enters the controller in a process-wide route map, waits
 * until the form or sheet is closed and takes the entry out again. The page sets its hooks on the
 * client, listens to it and opens it; from then on each change runs `rebuild`, which shows the
 * chat view, the loading cover or the failure column, and `placeBody`, which lays them out.
 * Callbacks that may outlast the page test a `LifeWatch` before they touch it.
 */
#include "pages/zavedo_live_support_page.h"

#include <QApplication>
#include <QImageReader>
#include <QBuffer>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

#include "base/completion.h"
#include "components/app_glyphs.h"
#include "components/page_scaffold.h"
#include "components/support_background.h"
#include "components/zavedo_desktop_form.h"
#include "l10n/app_localizations.h"
#include "manager/dialogs.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/focus/focus_traversal.h"
#include "orvia_ui/frame/scaffold.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/sheets/paged_sheet.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "orvia_ui/sheets/snap_sheet.h"
#include "orvia_ui/theme/spacing.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/widgets/activity_indicator.h"
#include "orvia_ui/widgets/glyph_icon.h"
#include "orvia_ui/widgets/interactive_image.h"
#include "panel/zavedo_live_support.h"
#include "state/providers/runtime_providers.h"

namespace veldra {

namespace {

AppLocalizations texts() { return AppLocalizations(); }

// The controllers whose support is open, each with the label of the page its form lies over, or no
// label for a sheet. The published number carries nothing: the map is replaced before the call, so
// listeners read the new one.
struct RoutesState {
  SupportRoutes map;
  Broadcast<int> changes;
  // Every change assigns a new map, so every listener hears of it.
  void assign(SupportRoutes next) {
    map = std::move(next);
    changes.publish(0);
  }
};
// A local static is built at first use, so callers do not depend on the order in which globals are
// set up.
RoutesState& routesState() {
  static RoutesState state;
  return state;
}

void removeRoute(const ZAvedoController* controller) {
  // Works on a copy, so the live map changes through `assign` alone; a controller that is not in
  // it causes no notice.
  auto next = routesState().map;
  if (next.erase(controller) == 0) return;
  routesState().assign(std::move(next));
}

QString failureText(ZAvedoSupportFailure failure) {
  const AppLocalizations t = texts();
  switch (failure) {
    case ZAvedoSupportFailure::runtime:
      return t.zavedoSupportRuntime();
    case ZAvedoSupportFailure::session:
      return t.zavedoSupportSessionChanged();
    case ZAvedoSupportFailure::storage:
      return t.zavedoSupportSaveFailed();
    // Shares the return below with a value outside the enumeration.
    case ZAvedoSupportFailure::unavailable:
      break;
  }
  return t.zavedoSupportUnavailable();
}

// The shape of the sheet that holds `w` (a form sheet's card or a bottom sheet's surface), in
// `w`'s coordinates; empty outside a sheet. The sheets cut what they hold to it as they paint,
// but the chat's view is composed on its own and has to be cut by a mask.
QPainterPath sheetShape(const QWidget* w) {
  // The search begins at the parent and the nearest sheet wins. A viewport that has no card or
  // surface yet is passed over.
  for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
    const QWidget* box = nullptr;
    std::function<QPainterPath(QRectF)> shape;
    if (const auto* form = dynamic_cast<const orvia::FormSheetViewport*>(p); form && form->card()) {
      box = form->card();
      shape = [](QRectF r) {
        QPainterPath path;
        path.addRoundedRect(r, orvia::kFormSheetRadius, orvia::kFormSheetRadius);
        return path;
      };
    } else if (const auto* snap = dynamic_cast<const orvia::SnapSheetViewport*>(p); snap && snap->surface()) {
      box = snap->surface();
      shape = [radius = snap->surface()->radius()](QRectF r) { return orvia::sheetShapeOf(r, radius); };
    }
    // Going through global coordinates works whether or not the box is an ancestor of `w`. With
    // the box at (100, 50) and `w` at (120, 110) on the screen, the shape starts at (-20, -60).
    if (box) return shape(QRectF(QPointF(w->mapFromGlobal(box->mapToGlobal(QPoint()))), QSizeF(box->size())));
  }
  return {};
}

// A centred column over an opaque page-coloured fill.
class CoverBox : public QWidget {
 public:
  explicit CoverBox(QWidget* parent) : QWidget(parent), theme_(this, [this] { update(); }) {
    // `paintEvent` fills the whole rectangle itself, which is what hides the chat below.
    setAutoFillBackground(false);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), orvia::Theme::of(theme_)->colorScheme().surface.toQColor());
  }

 private:
  orvia::WidgetThemeContext theme_;
};

// A box that tells its owner when its size changed (the scaffold lays it out).
class FillBox : public QWidget {
 public:
  std::function<void()> onResize;

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    if (onResize) onResize();
  }
};

// The layout belongs to `host` and makes `content` its child, so `host` deletes both.
QWidget* filledBy(QWidget* host, QWidget* content) {
  auto* layout = new QVBoxLayout(host);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(content);
  return content;
}

QLabel* centredText(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  return label;
}

}  // namespace

// Refers to the live map, whose content `assign` replaces: keep no iterator or element reference
// across a change.
const SupportRoutes& supportRoutes() { return routesState().map; }

Subscription listenSupportRoutes(std::function<void()> listener) {
  return routesState().changes.subscribe([listener = std::move(listener)](const int&) { listener(); });
}

// Finishes when the form or sheet is closed. The controller is taken by reference, and after the
// wait only its address is used, as the key of the map.
QCoro::Task<void> showZAvedoLiveSupport(QWidget* context, state::Container& container, ZAvedoController& controller) {
  if (auto it = supportRoutes().find(&controller); it != supportRoutes().end()) {
    // Already open: bring back the page its form lies over.
    if (it->second) container.notifier(state::currentPageLabelProvider).setState(*it->second);
    co_return;
  }
  const std::shared_ptr<ZAvedoLiveSupport> client = container.read(zavedoLiveSupportProvider(&controller));
  // No client, or one that is already on display, opens nothing and leaves the map untouched.
  if (!client || client->displayed()) co_return;
  // The builder shares ownership, so the client lives at least until the page has been built.
  auto build = [client](QWidget* parent) -> QWidget* { return new ZAvedoLiveSupportPage(client, parent); };
  const bool mobile = orvia::isMobileView(context);
  std::shared_ptr<ZAvedoDesktopForm> form;
  if (!mobile) form = ZAvedoDesktopForm::create(container, context, build);
  auto next = supportRoutes();
  next[&controller] = form ? form->pageLabel() : std::nullopt;
  // Entered before the wait, so a second call while the support is open finds the entry and stops
  // at the top.
  routesState().assign(std::move(next));
  try {
    if (form) {
      co_await form->show();
    } else {
      orvia::SheetProps props;
      props.detents = {0.9};
      props.initiallyExpanded = false;
      props.resizeContentForKeyboard = true;
      co_await orvia::showFormSheet(build, context, orvia::FormSheetLayout::centered, props);
    }
  } catch (...) {
    // An entry left behind by a failed opening would make each later call take the support for
    // open and return.
    removeRoute(&controller);
    throw;
  }
  removeRoute(&controller);
}

// ---------------------------------------------------------------------------------------

ZAvedoLiveSupportPage::ZAvedoLiveSupportPage(std::shared_ptr<ZAvedoLiveSupport> client, QWidget* parent)
    : QWidget(parent), client_(std::move(client)) {
  auto* body = new FillBox;
  // A resize can come while the constructor is still adding children; `placeBody` returns until it
  // has both the holder and the cover.
  body->onResize = [this] { placeBody(); };
  body_ = body;
  viewHolder_ = new QWidget(body_);
  overlay_ = new CoverBox(body_);
  auto* column = new QVBoxLayout(overlay_);
  column->setSpacing(orvia::space::lg);
  column->addStretch(1);
  auto* spinner = new orvia::ActivityIndicator(false, overlay_);
  column->addWidget(spinner, 0, Qt::AlignHCenter);
  column->addWidget(centredText(texts().zavedoSupportLoading(), overlay_));
  column->addStretch(1);
  scaffold_ = new Scaffold(ScaffoldConfig{.body = body_, .title = texts().zavedoSupport()});
  filledBy(this, scaffold_);

  // The hooks are stored in the client, which others may share and which can therefore outlast the
  // page. Each hook tests the watch before it uses `this`.
  const LifeWatch alive = lifetime_.watch();
  ZAvedoSupportPageHooks hooks;
  hooks.close = [this, alive] {
    if (alive) closePage();
  };
  hooks.banner = [alive](ZAvedoSupportFailure kind) {
    if (!alive) return;
    manager::dialogs().showBanner(kind == ZAvedoSupportFailure::storage ? texts().zavedoSupportSaveFailed()
                                                                        : texts().zavedoSupportUnavailable(),
                                  manager::BannerLevel::info);
  };
  hooks.image = [this, alive](QUrl uri) {
    if (alive) openImage(std::move(uri));
  };
  hooks.confirmExternal = [this, alive](QUrl uri) -> QCoro::Task<bool> {
    // An external link asked for after the page has gone is refused without a question.
    if (!alive) co_return false;
    co_return co_await confirmExternal(std::move(uri));
  };
  // Hooks and listener are set before `open`, so whatever it reports at once already reaches the
  // page.
  client_->setPageHooks(std::move(hooks));
  // Remembers the first widget in the page that gets the keyboard, for `rebuild` to tell whether
  // the user has moved it since. The watch is cut at the first move away: a null `openingFocus_`
  // also means that nothing has been seen yet, and a live watch would take the user's own choice
  // for the opening one.
  focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    // The sheet's own steps before the keyboard lands in the page (its box) are not the user's.
    if (!openingFocus_) {
      if (now && isAncestorOf(now)) openingFocus_ = now;
      return;
    }
    if (now == openingFocus_) return;
    openingFocus_ = nullptr;  // the user moved it
    disconnect(focusWatch_);
  });
  listening_ = client_->listen([this] { rebuild(); });
  client_->open();
  // Shows the state as it is now, even if opening gave no notice.
  rebuild();
}

// The order matters. The focus watch goes first, as taking down children can move the focus while
// members are being destroyed. The lifetime ends before the questions are closed, so their waiting
// coroutines resume with a dead watch and answer no. Then the listener is dropped, so closing the
// client cannot call `rebuild`, and the view is detached while its holder still exists, since
// child widgets are deleted only after this body.
ZAvedoLiveSupportPage::~ZAvedoLiveSupportPage() {
  disconnect(focusWatch_);
  lifetime_.end();
  for (const auto& mark : questions_) manager::closeDialogOf(*mark);
  listening_ = {};
  if (shownView_) detachSupportView(shownView_, viewHolder_);
  client_->close();
}

orvia::LabelButton* ZAvedoLiveSupportPage::retryButton() const { return retry_; }

orvia::LabelButton* ZAvedoLiveSupportPage::installButton() const { return install_; }

// `isHidden` tells whether the cover itself was hidden, so the answer holds even while the page is
// not on screen.
bool ZAvedoLiveSupportPage::overlayShown() const { return overlay_ && !overlay_->isHidden(); }

// Empty until the first `rebuild`, which counts as disabled.
bool ZAvedoLiveSupportPage::refreshEnabled() const { return refreshShown_.value_or(false); }

// Runs on each notice of the client and may be called at any time: the refresh action, the view
// and the failure column are each compared with what is shown and touched only on a difference.
void ZAvedoLiveSupportPage::rebuild() {
  const auto failure = client_->failure();
  const bool busy = client_->loading() || client_->heldByBackground();

  // The refresh action, rebuilt only when its state changes.
  const bool canRefresh = !busy;
  // An empty optional differs from both true and false, so the first run always builds the action.
  if (refreshShown_ != canRefresh) {
    refreshShown_ = canRefresh;
    ScaffoldConfig config = scaffold_->config();
    orvia::IconButtonData refresh{.glyph = AppGlyphs::refresh(), .tooltip = texts().zavedoRefresh()};
    if (canRefresh) {
      // The button's callback holds the client weakly, so the scaffold's configuration does not
      // keep it alive; a press after it has gone does nothing.
      std::weak_ptr<ZAvedoLiveSupport> weak = client_;
      refresh.onPressed = [weak] {
        if (auto c = weak.lock()) (void)Completion<>::from(c->refresh());
      };
    }
    config.actions = {refresh};
    scaffold_->setConfig(std::move(config));
  }

  // The chat view: none while the background host holds it.
  const std::shared_ptr<ZAvedoSupportView> view = failure || client_->heldByBackground() ? nullptr : client_->view();
  // The second test tries again when the view is the same but has no widget, as when attaching
  // gave none.
  if (view != shownView_ || (view && !viewWidget_)) {
    // The old view leaves the holder before another is attached to it.
    if (shownView_) detachSupportView(shownView_, viewHolder_);
    shownView_ = view;
    viewWidget_ = view ? attachSupportView(view, viewHolder_, SupportViewInput::keyboard) : nullptr;
    if (viewWidget_) {
      viewWidget_->setGeometry(viewHolder_->rect());
      viewWidget_->show();
      // The sheet opens with the keyboard in the chat, not on its close button, where the
      // first space typed would close it; a chat that comes after the sheet opened takes the
      // keyboard from where the sheet put it, unless the user has moved it.
      orvia::markAutofocus(viewWidget_);
      // Takes the keyboard only while it still rests where the opening put it. Without this test a
      // chat that arrives late would pull the focus from whatever the user had gone to.
      if (openingFocus_ && QApplication::focusWidget() == openingFocus_)
        viewWidget_->setFocus(Qt::OtherFocusReason);
    }
  }
  // While loading, the view stays visible and the cover lies on top; a failure hides both and the
  // failure column takes their place.
  viewHolder_->setVisible(!failure);
  overlay_->setVisible(!failure && busy);

  // The failure column, built again only when the failure changes.
  if (!failureBuilt_ || shownFailure_ != failure) {
    failureBuilt_ = true;
    shownFailure_ = failure;
    // Deleted later, because this may run inside the press of a button that stands in this very
    // box.
    if (failureBox_) failureBox_->deleteLater();
    failureBox_ = nullptr;
    // Cleared at once, so the accessors do not hand out buttons that only wait for deletion.
    retry_.clear();
    install_.clear();
    if (failure) {
      failureBox_ = new CoverBox(body_);
      auto* column = new QVBoxLayout(failureBox_);
      column->setContentsMargins(orvia::space::xl, orvia::space::xl, orvia::space::xl, orvia::space::xl);
      column->setSpacing(orvia::space::lg);
      column->addStretch(1);
      auto* glyph = new orvia::GlyphIcon(AppGlyphs::headset(), failureBox_);
      glyph->setIconSize(48);
      column->addWidget(glyph, 0, Qt::AlignHCenter);
      column->addWidget(centredText(failureText(*failure), failureBox_));
      std::weak_ptr<ZAvedoLiveSupport> weak = client_;
      // Only a runtime failure offers the installation; retry is there for each failure.
      if (*failure == ZAvedoSupportFailure::runtime) {
        install_ = orvia::makeFilledButton({.label = texts().zavedoSupportInstallRuntime(), .onPressed = [weak] {
                                              if (auto c = weak.lock())
                                                (void)Completion<>::from(c->openExternal(QUrl(QString::fromLatin1(kSupportRuntimeDownloadUrl))));
                                            }},
                                           failureBox_);
        column->addWidget(install_, 0, Qt::AlignHCenter);
      }
      retry_ = orvia::makeFilledButton({.label = texts().retry(), .onPressed = [weak] {
                                          if (auto c = weak.lock()) (void)Completion<>::from(c->refresh());
                                        }},
                                       failureBox_);
      column->addWidget(retry_, 0, Qt::AlignHCenter);
      column->addStretch(1);
      // A child added to a parent that is already visible stays hidden until it is shown.
      failureBox_->show();
    }
  }
  // A new failure box has no geometry yet and must be raised above the rest.
  placeBody();
}

void ZAvedoLiveSupportPage::placeBody() {
  if (!overlay_ || !viewHolder_) return;
  // The bar floats over the body: the chat starts below it.
  const QRect area = body_->rect().adjusted(0, static_cast<int>(orvia::contentTopPaddingOf(body_)), 0, 0);
  viewHolder_->setGeometry(area);
  // The view lies in the holder's own coordinates, so it starts at (0, 0) and not at the top of
  // `area`.
  if (viewWidget_) viewWidget_->setGeometry(viewHolder_->rect());
  // The chat keeps to the sheet's rounded corners.
  const QPainterPath shape = sheetShape(viewHolder_);
  // Outside a sheet there is nothing to cut, and a mask from an earlier placement has to go.
  if (shape.isEmpty()) {
    viewHolder_->clearMask();
  } else {
    // The shape covers the whole sheet and reaches beyond the holder: with the holder 60 below the
    // sheet's top, it starts at y = -60. The intersection keeps the part inside the holder.
    viewHolder_->setMask(QRegion(shape.toFillPolygon().toPolygon()) & QRegion(viewHolder_->rect()));
  }
  overlay_->setGeometry(area);
  // Raised in this order, the failure box ends above the cover and the cover above the chat.
  overlay_->raise();
  if (failureBox_) {
    failureBox_->setGeometry(area);
    failureBox_->raise();
  }
}

void ZAvedoLiveSupportPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeBody();
  // The scaffold lays the body out after this page: place again once it has.
  QPointer<ZAvedoLiveSupportPage> self = this;
  QTimer::singleShot(0, this, [self] {
    if (self) self->placeBody();
  });
}

void ZAvedoLiveSupportPage::closePage() {
  // Without a navigator, or with nothing to pop, the request is dropped.
  if (orvia::Navigator* nav = orvia::Navigator::of(this); nav && nav->canPop()) nav->pop();
}

QCoro::Task<bool> ZAvedoLiveSupportPage::confirmExternal(QUrl uri) {
  // Taken before the wait, since the page may be destroyed during it. After the `co_await` only
  // locals are used, never a member.
  const LifeWatch alive = lifetime_.watch();
  manager::MessageOptions options;
  options.title = texts().externalLink();
  options.confirmText = texts().go();
  options.context = this;
  // The question goes with the page: a chat that asks again at once (a download started after
  // every Cancel) had its next question shown over home after the page was closed. A mark in
  // the dialog's title row, never shown, finds the dialog again.
  auto mark = std::make_shared<QPointer<QWidget>>();
  // Shared by the page and the builder below: the builder fills the mark when the dialog is made,
  // and the destructor uses it to find the dialog.
  questions_.push_back(mark);
  options.trailing = [mark, alive](QWidget*) -> QWidget* {
    auto* widget = new QWidget;
    widget->hide();
    *mark = widget;
    // The page went while the question waited for its turn.
    if (!alive) QTimer::singleShot(0, widget, [widget] { manager::closeDialogOf(widget); });
    // The widget joins the title row only after this return, so the close above waits for the
    // event loop, when there is a dialog to find from it.
    return widget;
  };
  // Fully encoded, the address appears with its special characters as percent codes.
  const std::optional<bool> answer =
      co_await manager::dialogs().showMessage(uri.toString(QUrl::FullyEncoded), std::move(options));
  // A dismissed question is a no, and so is a yes that comes after the page has gone.
  co_return answer.value_or(false) && alive;
}

void ZAvedoLiveSupportPage::openImage(QUrl uri) {
  // One preview at a time: further requests are dropped until the open sheet is closed.
  if (previewOpen_) return;
  previewOpen_ = true;
  const LifeWatch alive = lifetime_.watch();
  orvia::SheetProps props;
  props.detents = {0.9};
  props.initiallyExpanded = false;
  props.resizeContentForKeyboard = false;
  auto future = orvia::showFormSheet([uri](QWidget* parent) -> QWidget* { return new SupportImagePreview(uri, parent); },
                                     this, orvia::FormSheetLayout::centered, props);
  // The page may go before the preview does, so the flag is reset only while it is alive.
  future.then([this, alive](const QVariant&) {
    if (alive) previewOpen_ = false;
  });
}

// ---------------------------------------------------------------------------------------

SupportImagePreview::SupportImagePreview(QUrl uri, QWidget* parent) : QWidget(parent) {
  auto* body = new FillBox;
  body->onResize = [this] { place(); };
  body_ = body;
  auto* viewer = new orvia::InteractiveImage(QImage(), body_);
  viewer->setLabel(texts().preview());
  viewer->setScaleRange(1, 5);
  viewer->hide();
  viewer_ = viewer;
  spinner_ = new orvia::ActivityIndicator(false, body_);
  error_ = centredText(texts().error(), body_);
  error_->hide();
  scaffold_ = new Scaffold(ScaffoldConfig{.body = body_, .title = texts().preview()});
  filledBy(this, scaffold_);

  // Fetched in memory only: nothing of the chat reaches the disk.
  auto* network = new QNetworkAccessManager(this);
  network->setCache(nullptr);
  // With no cookie jar, cookies are neither sent nor kept.
  network->setCookieJar(nullptr);
  QNetworkRequest request(uri);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  // Redirects are followed, but not from https to http; with the scheme test below, the whole
  // chain stays on https.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  if (uri.scheme() != QLatin1String("https")) {
    // No request is made, and the `place` call at the end shows the error at once.
    phase_ = Phase::failed;
  } else {
    QNetworkReply* reply = network->get(request);
    // An announced size over the limit stops the download early. The total is -1 when the server
    // names none, so the bytes received are tested too. Aborting still emits `finished`, which
    // leads to the failed phase.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
      if (received > kMaxImageBytes || total > kMaxImageBytes) reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply); });
  }
  place();
}

SupportImagePreview::~SupportImagePreview() = default;

double SupportImagePreview::zoom() const { return static_cast<orvia::InteractiveImage*>(viewer_)->scale(); }

void SupportImagePreview::finish(QNetworkReply* reply) {
  // The reply is still emitting its signal here, so it cannot be deleted directly.
  reply->deleteLater();
  QImage image;
  if (reply->error() == QNetworkReply::NoError) {
    // Reads one byte more than allowed: a full read means the image is over the limit, while one
    // of exactly `kMaxImageBytes` passes.
    QByteArray bytes = reply->read(kMaxImageBytes + 1);
    if (bytes.size() <= kMaxImageBytes) {
      QBuffer buffer(&bytes);
      QImageReader reader(&buffer);
      // The limit is in megabytes of decoded pixels, as a small file can unpack to a huge image.
      // At 4 bytes a pixel, 8192 by 8192 reaches it, and a larger one gives a null image.
      reader.setAllocationLimit(256);
      image = reader.read();
    }
  }
  // A network error, too many bytes and a failed decoding all leave the image null and end in the
  // same phase.
  phase_ = image.isNull() ? Phase::failed : Phase::shown;
  // Copied before the move below empties `image`; the pixels are shared, not duplicated.
  image_ = image;
  static_cast<orvia::InteractiveImage*>(viewer_)->setImage(std::move(image));
  place();
}

void SupportImagePreview::place() {
  // The body can be resized before the constructor has made all three children.
  if (!viewer_ || !spinner_ || !error_) return;
  const QRect area = body_->rect().adjusted(0, static_cast<int>(orvia::contentTopPaddingOf(body_)), 0, 0);
  viewer_->setGeometry(area);
  viewer_->setVisible(phase_ == Phase::shown);
  const QSize hint = spinner_->sizeHint();
  // The spinner keeps its own size. In a 400 by 300 area at the origin the centre is (199, 149),
  // so a spinner of 20 by 20 starts at (189, 139).
  spinner_->setGeometry(QRect(area.center() - QPoint(hint.width() / 2, hint.height() / 2), hint));
  spinner_->setVisible(phase_ == Phase::loading);
  error_->setGeometry(area);
  error_->setVisible(phase_ == Phase::failed);
}

void SupportImagePreview::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

}  // namespace veldra
