#pragma once
// The live-support client of one panel controller: decides when the support page loads and
// ends, keeps at most one page load alive, follows the application's foreground and the
// signed-in account, preloads in the background when a conversation exists, polls the chat
// inbox while no page is connected, keeps the reply preview, and drives the page bridge.
// The web engine itself sits behind `ZAvedoSupportEngine` (the UI layer gives the real one).

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <array>
#include <map>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <qcoro/qcorotask.h>

#include "base/completion.h"
#include "base/json.h"
#include "lifetime/lifetime.h"
#include "net/request.h"
#include "panel/zavedo_support_inbox.h"
#include "panel/zavedo_support_session.h"

namespace veldra {

class ZAvedoController;
class ZAvedoHttpClient;

enum class ZAvedoSupportFailure { unavailable, runtime, session, storage };

// The newest agent reply to show.
struct ZAvedoSupportPreview {
  static constexpr qsizetype kMaxNameUnits = 512;
  static constexpr qsizetype kMaxTextUnits = 160;
  QString name;
  QString text;
  bool truncated = false;
  bool attachment = false;
  std::optional<QString> avatar;
  std::optional<QString> conversation;
  std::optional<QString> key;
  bool operator==(const ZAvedoSupportPreview&) const = default;

  static std::optional<ZAvedoSupportPreview> fromMessage(const Json& value);
  bool sameContent(const ZAvedoSupportPreview& other) const;
  bool sameMessage(const ZAvedoSupportPreview& other) const;
};

// What one page load gives the engine.
struct ZAvedoSupportPageSetup {
  int generation = 0;
  QUrl hostUri;
  QString supportOrigin;
  QString document;
  QString contentSecurityPolicy;
  QString bootScript;
  QString userAgent;
  // The configuration's own authorities (`trustedCaPem`): a certificate the view refuses is
  // accepted only when its chain ends at one of them; no other authority is added.
  QList<QSslCertificate> trustedAuthorities;
};

// What the engine reports of a view.
struct ZAvedoSupportViewEvents {
  // The main frame finished loading `url` (ok false: it failed).
  std::function<void(bool ok, QUrl url)> loadFinished;
  // One bridge message from the main frame, with the frame's address at that moment.
  std::function<void(QUrl frameUrl, QString message)> message;
  // Answers whether a navigation may go ahead.
  std::function<bool(QUrl url, bool mainFrame, bool userGesture)> navigation;
  std::function<void(QUrl url, bool userGesture)> newWindow;
  std::function<void(QUrl url)> download;
};

// One page load's view; kept alive by the client while no screen shows it.
class ZAvedoSupportView {
 public:
  virtual ~ZAvedoSupportView() = default;
  // Runs a script in the page's main world; a failure throws.
  virtual QCoro::Task<Json> evaluate(QString script) = 0;
  virtual QUrl url() const = 0;
  // Destroys the view; the same future on every call.
  virtual QCoro::Task<void> dispose() = 0;
};

class ZAvedoSupportEngine {
 public:
  virtual ~ZAvedoSupportEngine() = default;
  // Whether the engine can run at all (the runtime is there).
  virtual bool available() = 0;
  virtual std::shared_ptr<ZAvedoSupportView> createView(ZAvedoSupportPageSetup setup, ZAvedoSupportViewEvents events) = 0;
  virtual void shutdown() {}
};

// The texts of the three page assets: page script, document template, boot function.
using ZAvedoSupportAssets = std::array<QString, 3>;

// Functions the open support page installs while it exists.
struct ZAvedoSupportPageHooks {
  std::function<void()> close;
  std::function<void(ZAvedoSupportFailure)> banner;
  std::function<void(QUrl)> image;
  std::function<QCoro::Task<bool>(QUrl)> confirmExternal;
};

// Outside services the client uses (tests give fakes).
struct ZAvedoSupportPlatform {
  std::shared_ptr<ZAvedoSupportEngine> engine;
  std::function<QCoro::Task<ZAvedoSupportAssets>()> assets;
  // Opens an address in the system's default application; false when that failed.
  std::function<bool(QUrl)> launchUrl;
  // Offers bytes under a name through the save dialog (writes only when a place was chosen).
  std::function<QCoro::Task<void>(QByteArray, QString)> saveFile;
  std::shared_ptr<ZAvedoHttpClient> inboxClient;
};

// The support view's user agent: "VLWIN/" and the application's package version.
QString zavedoSupportUserAgent();

class ZAvedoLiveSupport {
 public:
  ZAvedoLiveSupport(ZAvedoController& controller, ZAvedoSupportPlatform platform, bool appVisible = true);
  ~ZAvedoLiveSupport();
  ZAvedoLiveSupport(const ZAvedoLiveSupport&) = delete;
  ZAvedoLiveSupport& operator=(const ZAvedoLiveSupport&) = delete;

  // Called synchronously after every change the page shows.
  Subscription listen(std::function<void()> listener);

  void open();
  void close();
  QCoro::Task<void> refresh();
  QCoro::Task<void> startBackground();
  void setWindowVisible(bool visible);
  void setAppVisible(bool visible);
  QCoro::Task<void> shutdown();
  void dispose();
  QCoro::Task<void> openExternal(QUrl uri);
  QCoro::Task<bool> dismissPreview(ZAvedoSupportPreview preview);
  void openPreviewConversation();
  void setPageHooks(ZAvedoSupportPageHooks hooks) { hooks_ = std::move(hooks); }

  // What the page and the background host show.
  bool loading() const { return loading_; }
  std::optional<ZAvedoSupportFailure> failure() const { return failure_; }
  bool displayed() const { return displayed_; }
  bool heldByBackground() const { return heldByBackground_; }
  bool connected() const { return connected_; }
  int generation() const { return generation_; }
  bool unread() const { return unread_; }
  const std::optional<ZAvedoSupportPreview>& preview() const { return preview_; }
  // The view of the current page load (none before it is ready).
  std::shared_ptr<ZAvedoSupportView> view() const { return payload_ ? transport_ : nullptr; }
  const std::optional<ZAvedoSupportPayload>& payload() const { return payload_; }
  bool visible() const { return displayed_ && foreground() && !heldByBackground_; }
  bool foreground() const { return appVisible_ && windowVisible_; }
  // The background host hands the view over (its screen element went).
  void releaseFromBackground(int generation);
  bool inboxWaiting() const { return inboxTimer_.has_value(); }
  bool inboxChecking() const { return inboxRequest_ != nullptr; }

  // Page-building rules (exposed for tests).
  static QString normalizeScript(const QString& script);
  static QString buildDocument(const QString& templ, const QString& script, const QString& meta);
  static QString contentSecurityPolicy(const QString& normalizedScript, const QString& supportOrigin);
  static QString bootScript(const QString& bootFunction, const QString& supportOrigin, const QString& hostOrigin);
  static bool isWebUrl(const QUrl& uri, bool image = false);
  static std::optional<QUrl> messageUrl(const Json& value, bool image = false);
  static QString downloadName(const QString& name);
  static Millis randomInboxInterval();
  bool ownsHost(const QUrl& address) const;
  Json initConfiguration() const;

  static constexpr int kStartupLimitMs = 30000;

 private:
  struct InboxRequest {
    std::unique_ptr<ZAvedoSupportSession> session;
    CancelToken token;
  };
  bool stale(int g) const { return disposed_ || shutdown_.has_value() || g != generation_; }
  bool closing() const { return disposed_ || shutdown_.has_value(); }
  void change(const std::function<void()>& step);
  void notify();
  QCoro::Task<void> runRefresh(bool background);
  QCoro::Task<void> refreshNow(bool background);
  QCoro::Task<void> release(bool clearPreview = true);
  void fail(ZAvedoSupportFailure kind, bool retry = true);
  void watchStartup(int g);
  void cancelStartup();
  QCoro::Task<ZAvedoSupportAssets> prepareAssets();
  QCoro::Task<void> startBackgroundNow(int g);
  void foregroundChanged(bool wasForeground);
  void accountChanged();
  void cancelDismissals();
  bool ownsView(int g) const;
  ZAvedoSupportViewEvents callbacks(int g);
  void bound(int g);
  QCoro::Task<void> syncBoundView(int g);
  QCoro::Task<void> initialize(int g);
  void markLoaded();
  void syncVisibility();
  void evaluateQuietly(QString script);
  void handleMessage(int g, const QUrl& frameUrl, const QString& text);
  QCoro::Task<void> saveTokens(int g, Json message);
  QCoro::Task<void> saveDownload(Json message);
  // Inbox polling and preview.
  bool canPollInbox() const;
  void scheduleInbox();
  QCoro::Task<void> pollInbox();
  QCoro::Task<void> checkInbox(std::shared_ptr<InboxRequest> request);
  template <typename T>
  QCoro::Task<std::optional<T>> requestInbox(ZAvedoSupportSession& session, CancelToken token, std::function<bool()> test,
                                             std::function<QCoro::Task<T>(ZAvedoSupportInbox&, QUrl, QString, QString)> send);
  void stopInbox();
  void updatePreview(std::optional<ZAvedoSupportPreview> preview, std::optional<bool> unread);
  void setPreview(std::optional<ZAvedoSupportPreview> preview);
  void setUnread(bool value);
  QCoro::Task<std::optional<QString>> requestIdentity(ZAvedoSupportSession* session);
  QCoro::Task<void> deliverIdentity(int g);
  void track(QCoro::Task<void> task);
  QCoro::Task<void> finishShutdown();

  ZAvedoController& controller_;
  ZAvedoSupportPlatform platform_;
  int generation_ = 0;
  bool loading_ = true;
  std::optional<ZAvedoSupportFailure> failure_;
  bool displayed_ = false;
  bool backgroundRequested_ = false;
  bool backgroundAttempted_ = false;
  bool backgroundRetried_ = false;
  bool heldByBackground_ = false;
  std::optional<int> backgroundGeneration_;
  bool appVisible_ = true;
  bool windowVisible_ = true;
  bool connected_ = false;
  int messageCount_ = 0;
  std::shared_ptr<ZAvedoSupportSession> supportSession_;
  std::optional<ZAvedoSupportPayload> payload_;
  std::shared_ptr<ZAvedoSupportView> transport_;
  bool boundView_ = false;
  QString bridgeKey_;
  std::optional<Completion<ZAvedoSupportAssets>> assets_;
  std::optional<TimerHandle> startupWatchdog_;
  Completion<> releaseChain_ = Completion<>::ready();
  std::vector<Completion<>> tracked_;
  std::optional<Completion<>> backgroundOperation_;
  std::optional<Completion<>> shutdown_;
  bool disposed_ = false;
  std::shared_ptr<const ZAvedoSession> lastSession_;
  ZAvedoSupportSettings supportSettings_;
  bool unread_ = false;
  std::optional<ZAvedoSupportPreview> preview_;
  ZAvedoSupportPageHooks hooks_;
  std::optional<int> pendingConfirmation_;
  int confirmationCounter_ = 0;
  bool saving_ = false;
  // Inbox state.
  std::unique_ptr<ZAvedoSupportInbox> inbox_;
  std::optional<TimerHandle> inboxTimer_;
  std::shared_ptr<InboxRequest> inboxRequest_;
  std::optional<bool> signedHint_;
  std::optional<QString> exchangedSessionToken_;
  std::vector<ZAvedoSupportPreview> dismissed_;
  std::map<int, CancelToken> dismissalRequests_;
  std::optional<Completion<std::optional<QString>>> identityRequest_;
  std::optional<int> identityDelivery_;
  int deliveryCounter_ = 0;
  Broadcast<int> changes_;
  Lifetime lifetime_;
};

}  // namespace veldra
