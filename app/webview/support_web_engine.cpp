#include "webview/support_web_engine.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFile>
#include <QQuickWidget>
#include <QResizeEvent>
#include <QQuickWindow>
#include <QVariant>
#include <QWebChannel>
#include <QWebEngineCertificateError>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <algorithm>

#include "base/completion.h"
#include "net/authority_trust.h"
#include "webview/engine_output.h"

namespace veldra {

namespace {

// What a hidden render widget is laid out at while its page waits for the next view.
constexpr QSize kParkedPicture{1, 1};

// The holder of a parked page is shown (on no screen) so that the engine stops drawing; to a
// screen reader it is a window that is not shown, with nothing in it: else the reader finds a
// shown window beside the program's own, holding the chat's document with the focus.
constexpr char kParkedHolder[] = "veldraParkedHolder";

class ParkedHolderAccessible : public QAccessibleWidget {
 public:
  explicit ParkedHolderAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Window) {}
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.invisible = true;
    s.offscreen = true;
    s.focused = false;
    s.active = false;
    return s;
  }
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
};

QAccessibleInterface* parkedHolderAccessible(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  return widget && widget->property(kParkedHolder).toBool() ? new ParkedHolderAccessible(widget) : nullptr;
}

Json toJson(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Bool:
      return v.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
      return v.toLongLong();
    case QMetaType::Double:
      return v.toDouble();
    case QMetaType::QString:
      return v.toString().toStdString();
    default:
      return Json();
  }
}

class SupportPage : public QWebEnginePage {
 public:
  SupportPage(QWebEngineProfile* profile, ZAvedoSupportViewEvents events)
      : QWebEnginePage(profile), events_(std::move(events)) {}
  // The host document itself, handed over with setHtml.
  bool servingHost = false;

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    if (isMainFrame && servingHost && url.scheme() == QLatin1String("data")) return true;
    return events_.navigation && events_.navigation(url, isMainFrame, type == NavigationTypeLinkClicked);
  }
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}

 private:
  ZAvedoSupportViewEvents events_;
};

// Under a graphics effect (the sheets cut their content to a rounded shape) the engine's render
// widget is not composited on screen: it is drawn from a picture of its frame, taken whenever
// the effect repaints. A frame the engine presents later repaints nothing by itself, so the
// first picture (often the page before the chat has drawn) would stay; each new frame repaints
// the view while an effect lies above it.
class EffectFrameRepaint : public QObject {
 public:
  explicit EffectFrameRepaint(QWebEngineView* view) : QObject(view), view_(view) {
    view->installEventFilter(this);
    followRenderWidgets();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == view_ && event->type() == QEvent::ChildAdded) {
      // A new render widget comes with each renderer; it is whole only once it has been added.
      QMetaObject::invokeMethod(this, [this] { followRenderWidgets(); }, Qt::QueuedConnection);
    } else if (watched == window_ && event->type() == QEvent::UpdateRequest) {
      // The window's repaint takes the pictures, and taking one renders a frame: frames rendered
      // during it must not ask for another repaint.
      repainting_ = true;
      QMetaObject::invokeMethod(this, [this] { repainting_ = false; }, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  void followRenderWidgets() {
    for (QQuickWidget* widget : view_->findChildren<QQuickWidget*>()) {
      // The render widget moves on to the next view that shows the page: each view follows it.
      if (!widget->quickWindow() || std::find(followed_.begin(), followed_.end(), widget) != followed_.end()) continue;
      followed_.push_back(widget);
      // The render widget renders on this thread.
      connect(widget->quickWindow(), &QQuickWindow::afterRendering, this, &EffectFrameRepaint::rendered, Qt::DirectConnection);
    }
  }
  void rendered() {
    if (repainting_) return;
    for (QWidget* w = view_; w; w = w->parentWidget()) {
      if (w->graphicsEffect()) {
        watchWindow();
        view_->update();
        return;
      }
      if (w->isWindow()) return;
    }
  }
  void watchWindow() {
    QWidget* window = view_->window();
    if (window == window_) return;
    if (window_) window_->removeEventFilter(this);
    window_ = window;
    window->installEventFilter(this);
  }

  QWebEngineView* view_;
  std::vector<QPointer<QQuickWidget>> followed_;
  QPointer<QWidget> window_;
  bool repainting_ = false;
};

// The view's render widget is its focus proxy, and a focus policy set on the view goes on to it.
// The render widget moves on to the next view that shows the page and keeps the policy it had:
// so each view sets its own, also on a render widget that comes later (with a new renderer).
// Left alone, the background host's "no keyboard" stayed with the chat it handed over.
class ViewInput : public QObject {
 public:
  ViewInput(QWebEngineView* view, SupportViewInput input)
      : QObject(view), view_(view), policy_(input == SupportViewInput::keyboard ? Qt::StrongFocus : Qt::NoFocus) {
    view->installEventFilter(this);
    apply();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == view_ && event->type() == QEvent::ChildAdded) {
      QMetaObject::invokeMethod(this, [this] { apply(); }, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  void apply() { view_->setFocusPolicy(policy_); }
  QWebEngineView* view_;
  Qt::FocusPolicy policy_;
};

}  // namespace

WebEngineSupportEngine::WebEngineSupportEngine(bool darkScheme) : darkScheme_(darkScheme) {}

WebEngineSupportEngine::~WebEngineSupportEngine() { shutdown(); }

QWebEngineProfile* WebEngineSupportEngine::profile() {
  if (!profile_) {
    // The engine starts with the first profile, its child processes from the program chosen at
    // the program's start (system/web_process_platform.h).
    // The chat follows the program's theme through the pages' preferred colour scheme, which this
    // engine reads only from its switches as it starts (its pages' own "init" carries no theme).
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    const bool flagsSet = qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS");
    if (darkScheme_) qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + (flags.isEmpty() ? "" : " ") + "--force-dark-mode");
    // No storage name: an off-the-record profile that keeps everything in memory.
    profile_ = new QWebEngineProfile();
    if (darkScheme_) {
      if (!flagsSet) qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
      else qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    }
    profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    // Left to itself the memory cache grows to 2 % of the machine's memory, up to 50 MB, for a
    // page whose chat brings images and files all along; this keeps the widget's scripts (an
    // entry may take an eighth) for the next load.
    profile_->setHttpCacheMaximumSize(16 << 20);
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile_->setSpellCheckEnabled(false);
    QWebEngineSettings* s = profile_->settings();
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    s->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    s->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    s->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::AllowGeolocationOnInsecureOrigins, false);
    s->setAttribute(QWebEngineSettings::AllowWindowActivationFromJavaScript, false);
    s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    // The view downloads nothing: the address is offered outside after confirmation.
    QObject::connect(profile_, &QWebEngineProfile::downloadRequested, profile_, [](QWebEngineDownloadRequest* d) { d->cancel(); });
  }
  return profile_;
}

void WebEngineSupportEngine::shutdown() {
  // Pages go before their profile, at once: at exit no event loop is left to delete them later.
  for (const auto& weak : views_) {
    if (auto view = weak.lock()) view->destroyNow();
  }
  views_.clear();
  for (const auto& page : pages_) delete page.data();
  pages_.clear();
  delete profile_.data();
  profile_.clear();
}

std::shared_ptr<ZAvedoSupportView> WebEngineSupportEngine::createView(ZAvedoSupportPageSetup setup, ZAvedoSupportViewEvents events) {
  const platform::EngineSpeaking speaking;
  QWebEngineProfile* p = profile();
  p->setHttpUserAgent(setup.userAgent);
  auto view = std::make_shared<WebEngineSupportView>(p, std::move(setup), std::move(events));
  std::erase_if(views_, [](const auto& weak) { return weak.expired(); });
  views_.push_back(view);
  std::erase_if(pages_, [](const auto& page) { return page.isNull(); });
  pages_.push_back(view->page());
  return view;
}

WebEngineSupportView::WebEngineSupportView(QWebEngineProfile* profile, ZAvedoSupportPageSetup setup, ZAvedoSupportViewEvents events) {
  auto* page = new SupportPage(profile, events);
  page_ = page;
  QObject::connect(page, &QWebEnginePage::featurePermissionRequested, page, [page](const QUrl& origin, QWebEnginePage::Feature f) {
    page->setFeaturePermission(origin, f, QWebEnginePage::PermissionDeniedByUser);
  });
  QObject::connect(page, &QWebEnginePage::fileSystemAccessRequested, page, [](QWebEngineFileSystemAccessRequest r) { r.reject(); });
  QObject::connect(page, &QWebEnginePage::registerProtocolHandlerRequested, page,
                   [](QWebEngineRegisterProtocolHandlerRequest r) { r.reject(); });
  // The engine trusts its own roots; beside them only the configuration's authorities, checked
  // here against the presented chain (nothing is added to any certificate store).
  QObject::connect(page, &QWebEnginePage::certificateError, page,
                   [authorities = setup.trustedAuthorities](QWebEngineCertificateError e) {
                     if (e.isOverridable() && chainEndsAtAuthority(e.certificateChain(), authorities, e.url().host())) {
                       e.acceptCertificate();
                     } else {
                       e.rejectCertificate();
                     }
                   });
  QObject::connect(page, &QWebEnginePage::newWindowRequested, page, [events](QWebEngineNewWindowRequest& r) {
    // No window is ever opened: the address goes to the client.
    if (events.newWindow) events.newWindow(r.requestedUrl(), r.isUserInitiated());
  });
  QObject::connect(page, &QWebEnginePage::loadFinished, page, [page, events](bool ok) {
    page->servingHost = false;
    if (events.loadFinished) events.loadFinished(ok, page->url());
  });
  QObject::connect(profile, &QWebEngineProfile::downloadRequested, page, [page, events](QWebEngineDownloadRequest* d) {
    if (d->page() == page && events.download) events.download(d->url());
  });

  bridge_ = new SupportBridgeObject;
  bridge_->setParent(page);
  bridge_->onMessage = [page, events](QString message) {
    // The channel lives only in the main frame's private world; the page address is checked too.
    if (events.message) events.message(page->url(), message);
  };
  channel_ = new QWebChannel(page);
  channel_->registerObject(QStringLiteral("veldraSupport"), bridge_);
  page->setWebChannel(channel_, kSupportScriptWorld);

  QString channelScript;
  QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  if (file.open(QIODevice::ReadOnly)) channelScript = QString::fromUtf8(file.readAll());
  QWebEngineScript boot;
  boot.setName(QStringLiteral("veldra-support-boot"));
  boot.setInjectionPoint(QWebEngineScript::DocumentCreation);
  boot.setRunsOnSubFrames(false);
  boot.setWorldId(kSupportScriptWorld);
  boot.setSourceCode(channelScript + QStringLiteral("\n") + setup.bootScript);
  page->scripts().insert(boot);

  park();
  page->servingHost = true;
  page->setHtml(setup.document, setup.hostUri);
}

WebEngineSupportView::~WebEngineSupportView() {
  if (view_) view_->deleteLater();
  if (parked_) {
    parked_->setPage(nullptr);
    parked_->deleteLater();
  }
  if (page_) page_->deleteLater();
}

void WebEngineSupportView::destroyNow() {
  disposed_ = true;
  for (QWebEngineView* view : {view_.data(), parked_.data()}) {
    if (!view) continue;
    view->setPage(nullptr);
    delete view;
  }
  delete page_.data();
}

QUrl WebEngineSupportView::url() const { return page_ ? page_->url() : QUrl(); }

QCoro::Task<Json> WebEngineSupportView::evaluate(QString script) {
  if (!page_ || disposed_) throw AppException(QStringLiteral("Support view is gone"));
  Completion<Json> answer;
  page_->runJavaScript(script, QWebEngineScript::MainWorld, [answer](const QVariant& v) mutable { answer.complete(toJson(v)); });
  QPointer<QWebEnginePage> page = page_;
  QObject::connect(page_, &QObject::destroyed, [answer]() mutable {
    answer.fail(std::make_exception_ptr(AppException(QStringLiteral("Support view is gone"))));
  });
  co_return co_await answer.wait();
}

QCoro::Task<void> WebEngineSupportView::dispose() {
  if (!disposed_) {
    disposed_ = true;
    for (QWebEngineView* view : {view_.data(), parked_.data()}) {
      if (!view) continue;
      view->setPage(nullptr);
      view->deleteLater();
    }
    if (page_) page_->deleteLater();
  }
  co_return;
}

QWebEngineView* WebEngineSupportView::attach(QWidget* parent, SupportViewInput input) {
  const platform::EngineSpeaking speaking;
  detach();
  if (!page_ || disposed_) return nullptr;
  auto* view = new QWebEngineView(parent);
  view->setPage(page_);
  view->setContextMenuPolicy(Qt::NoContextMenu);
  new ViewInput(view, input);
  new EffectFrameRepaint(view);
  view_ = view;
  return view;
}

void WebEngineSupportView::detach() {
  if (!view_) return;
  // The page stays: the view only lent it a screen.
  if (page_ && !disposed_) {
    park();
  } else {
    view_->setPage(nullptr);
  }
  view_->hide();
  view_->deleteLater();
  view_.clear();
}

// A page is never left with no view at all: a new window it asked for then (a click's activation
// outlives the view that took the click) left the engine's render item of the page dangling, and
// the next view crashed on it. While no screen shows the page, a view shown on no screen holds it:
// a render widget that is merely hidden never takes the frame the engine last presented for it,
// and the engine's compositor then keeps making frames, sixty a second, for no one. The page
// itself is hidden, so it draws nothing more; the next view shows it and it draws again at once.
void WebEngineSupportView::park() {
  if (!parked_) {
    parked_ = new QWebEngineView;
    parked_->setProperty(kParkedHolder, true);
    // After the engine's own factory (made with its first view), so asked before it.
    QAccessible::installFactory(parkedHolderAccessible);
    parked_->setAttribute(Qt::WA_DontShowOnScreen);
    parked_->resize(kParkedPicture);
  }
  parked_->setPage(page_);
  parked_->show();
  // The render widget keeps a picture of the size it was last shown at (the chat's 400 × 720 is
  // 1.1 MiB) for as long as it is hidden: a hidden widget is resized only once shown, so its
  // resize is delivered here. The next view lays it out at its own size again.
  for (QQuickWidget* widget : parked_->findChildren<QQuickWidget*>()) {
    const QSize shown = widget->size();
    if (shown == kParkedPicture) continue;
    widget->resize(kParkedPicture);
    QResizeEvent resized(kParkedPicture, shown);
    QCoreApplication::sendEvent(widget, &resized);
  }
  if (page_) page_->setVisible(false);
}

}  // namespace veldra
