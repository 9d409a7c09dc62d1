#include "panel/zavedo_support_client.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QRegularExpression>

#include "base/clock.h"
#include "panel/zavedo_config.h"
#include "panel/zavedo_controller.h"
#include "panel/zavedo_failure.h"
#include "panel/zavedo_http.h"
#include "state/global_state.h"

namespace veldra {

namespace {

QString originOf(const QUrl& url) {
  QUrl o;
  o.setScheme(url.scheme());
  o.setHost(url.host());
  if (url.port() >= 0) o.setPort(url.port());
  return o.toString(QUrl::FullyEncoded);
}

std::optional<QString> textMember(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

// Releases run one after another; their failures are swallowed.
QCoro::Task<void> chainRelease(Completion<> previous, std::shared_ptr<ZAvedoSupportView> view) {
  try {
    co_await previous.wait();
  } catch (...) {
  }
  if (view) {
    try {
      co_await view->dispose();
    } catch (...) {
    }
  }
}

QCoro::Task<void> swallow(Completion<> c) {
  try {
    co_await c.wait();
  } catch (...) {
  }
}

}  // namespace

// ---- preview ----

std::optional<ZAvedoSupportPreview> ZAvedoSupportPreview::fromMessage(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto name = textMember(value, "name");
  const auto text = textMember(value, "text");
  if (!name || !text) return std::nullopt;
  ZAvedoSupportPreview p;
  // Bounded by code units as well as clusters: one cluster can be megabytes of combining marks,
  // and the card lays out what it keeps on every paint. Only the texts' starts are read: a
  // message may carry megabytes of which the preview keeps a few clusters.
  const support_text::LeadingText shown = support_text::leadingGraphemes(*text, 5, kMaxTextUnits, true);
  p.text = shown.text;
  p.truncated = (value.contains("truncated") && value["truncated"] == Json(true)) || shown.shortened || shown.more;
  p.name = support_text::leadingGraphemes(*name, 80, kMaxNameUnits, false).text.trimmed();
  if (const auto avatar = textMember(value, "avatar"); avatar && avatar->size() <= 4096) {
    const QUrl u(*avatar, QUrl::StrictMode);
    if (u.isValid() && u.scheme() == QLatin1String("https") && !u.host().isEmpty() && u.userInfo().isEmpty()) p.avatar = *avatar;
  }
  if (const auto c = textMember(value, "conversation"); c && c->size() <= 128) p.conversation = *c;
  if (const auto k = textMember(value, "key"); k && !k->isEmpty() && k->size() <= 256) p.key = *k;
  p.attachment = value.contains("attachment") && value["attachment"] == Json(true);
  return p;
}

bool ZAvedoSupportPreview::sameContent(const ZAvedoSupportPreview& o) const {
  return name == o.name && avatar == o.avatar && text == o.text && attachment == o.attachment && truncated == o.truncated;
}

bool ZAvedoSupportPreview::sameMessage(const ZAvedoSupportPreview& o) const {
  if (conversation != o.conversation) return false;
  if (key && o.key) return *key == *o.key;
  return sameContent(o);
}

// ---- page building ----

QString ZAvedoLiveSupport::normalizeScript(const QString& script) {
  QString s = script;
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  s.replace(QStringLiteral("</script"), QStringLiteral("<\\/script"));
  return s;
}

QString ZAvedoLiveSupport::buildDocument(const QString& templ, const QString& script, const QString& meta) {
  QString doc = templ;
  const QString metaMark = QStringLiteral("<!-- __SUPPORT_DOCUMENT_META__ -->");
  if (const qsizetype i = doc.indexOf(metaMark); i >= 0) doc.replace(i, metaMark.size(), meta);
  const QString scriptMark = QStringLiteral("__SUPPORT_SCRIPT__");
  if (const qsizetype i = doc.indexOf(scriptMark); i >= 0) doc.replace(i, scriptMark.size(), script);
  return doc;
}

QString ZAvedoLiveSupport::contentSecurityPolicy(const QString& normalizedScript, const QString& supportOrigin) {
  const QByteArray digest = QCryptographicHash::hash(normalizedScript.toUtf8(), QCryptographicHash::Sha256).toBase64();
  return QStringLiteral("default-src 'none'; script-src 'sha256-") + QString::fromLatin1(digest) +
         QStringLiteral("'; style-src 'unsafe-inline'; frame-src ") + supportOrigin +
         QStringLiteral("; img-src data:; base-uri 'none'; form-action 'none'") + QStringLiteral("; frame-ancestors 'none'");
}

QString ZAvedoLiveSupport::bootScript(const QString& bootFunction, const QString& supportOrigin, const QString& hostOrigin) {
  Json options = Json::object();
  options["supportOrigin"] = supportOrigin.toStdString();
  options["hostOrigin"] = hostOrigin.toStdString();
  options["preserveComposerFocus"] = false;
  options["hideChatCloseButton"] = false;
  return QStringLiteral("(") + bootFunction + QStringLiteral(")(") + QString::fromStdString(options.dump()) + QStringLiteral(");");
}

bool ZAvedoLiveSupport::isWebUrl(const QUrl& uri, bool image) {
  if (!uri.isValid() || uri.toString(QUrl::FullyEncoded).size() > 8192) return false;
  const QString scheme = uri.scheme();
  if (scheme != QLatin1String("https") && (image || scheme != QLatin1String("http"))) return false;
  return !uri.host().isEmpty() && uri.userInfo().isEmpty();
}

std::optional<QUrl> ZAvedoLiveSupport::messageUrl(const Json& value, bool image) {
  if (!value.is_string()) return std::nullopt;
  const QString text = QString::fromStdString(value.get<std::string>());
  if (text.size() > 8192) return std::nullopt;
  for (QChar c : text) {
    if (c.unicode() <= 0x20 || c.unicode() == 0x7f) return std::nullopt;
  }
  const QUrl u(text, QUrl::StrictMode);
  if (!isWebUrl(u, image)) return std::nullopt;
  return u;
}

QString ZAvedoLiveSupport::downloadName(const QString& name) {
  QString n = name;
  n.replace(QLatin1Char('\\'), QLatin1Char('/'));
  n = n.mid(n.lastIndexOf(QLatin1Char('/')) + 1);
  for (QChar& c : n) {
    if (QStringLiteral("<>:\"/\\|?*").contains(c) || c.unicode() < 0x20) c = QLatin1Char('_');
  }
  return n.isEmpty() ? QStringLiteral("conversation.txt") : n;
}

Millis ZAvedoLiveSupport::randomInboxInterval() {
  return Millis((60 + qint64(QRandomGenerator::global()->bounded(61))) * 1000);
}

bool ZAvedoLiveSupport::ownsHost(const QUrl& address) const {
  if (!payload_ || !address.isValid()) return false;
  const QUrl& host = payload_->hostUri;
  return address.scheme() == QLatin1String("https") && !address.host().isEmpty() && address.userInfo().isEmpty() &&
         originOf(address) == originOf(host) && address.path() == host.path() && !address.hasQuery() && !address.hasFragment();
}

Json ZAvedoLiveSupport::initConfiguration() const {
  const ZAvedoSupportPayload& p = *payload_;
  const QString origin = originOf(p.baseUrl);
  Json c = Json::object();
  c["bridgeKey"] = bridgeKey_.toStdString();
  c["expectedBaseURL"] = origin.toStdString();
  c["expectedInboxID"] = p.inboxId.toStdString();
  c["config"] = Json{{"baseURL", origin.toStdString()}, {"inboxID", p.inboxId.toStdString()}, {"timezone", p.timezone.toStdString()}};
  if (p.isSigned) c["signed"] = true;
  if (!p.isSigned && !p.profile.empty()) c["profile"] = p.profile.toJson();
  c["timezone"] = p.timezone.toStdString();
  c["sessionToken"] = p.isSigned || !p.tokens ? std::string() : p.tokens->sessionToken().toStdString();
  c["visitorToken"] = p.tokens ? p.tokens->visitorToken().toStdString() : std::string();
  c["mobile"] = false;
  c["visible"] = visible();
  return c;
}

QString zavedoSupportUserAgent() {
  const auto& info = state::GlobalState::instance().packageInfo;
  return QStringLiteral("VLWIN/") + (info.isSet() ? info.get().version : QString());
}

// ---- life ----

ZAvedoLiveSupport::ZAvedoLiveSupport(ZAvedoController& controller, ZAvedoSupportPlatform platform, bool appVisible)
    : controller_(controller),
      platform_(std::move(platform)),
      appVisible_(appVisible),
      lastSession_(controller.session()),
      supportSettings_(ZAvedoSupportSession::settingsOf(controller.config())) {
  lifetime_ += controller_.listen([this] { accountChanged(); });
}

ZAvedoLiveSupport::~ZAvedoLiveSupport() {
  dispose();
  stopInbox();
  cancelDismissals();
  if (inbox_) inbox_->close();
  if (supportSession_) supportSession_->dispose();
  if (transport_) Completion<>::from(transport_->dispose());
}

Subscription ZAvedoLiveSupport::listen(std::function<void()> listener) {
  return changes_.subscribe([listener = std::move(listener)](const int&) { listener(); });
}

void ZAvedoLiveSupport::notify() {
  if (!disposed_) changes_.publish(0);
}

void ZAvedoLiveSupport::change(const std::function<void()>& step) {
  if (closing()) return;
  step();
  notify();
}

void ZAvedoLiveSupport::track(QCoro::Task<void> task) {
  Completion<> c = Completion<>::from(std::move(task));
  if (c.isDone()) return;
  tracked_.push_back(c);
  LifeWatch alive = lifetime_.watch();
  c.onDone([this, alive, c] {
    if (!alive) return;
    std::erase_if(tracked_, [&](const Completion<>& t) { return t.sameAs(c); });
  });
}

void ZAvedoLiveSupport::setPreview(std::optional<ZAvedoSupportPreview> preview) {
  if (preview_ == preview) return;
  preview_ = std::move(preview);
  notify();
}

void ZAvedoLiveSupport::setUnread(bool value) {
  if (unread_ == value) return;
  unread_ = value;
  notify();
}

// ---- page loads ----

QCoro::Task<void> ZAvedoLiveSupport::refresh() { return runRefresh(false); }

QCoro::Task<void> ZAvedoLiveSupport::runRefresh(bool background) {
  if (closing() || !foreground()) co_return;
  Completion<> c = Completion<>::from(refreshNow(background));
  tracked_.push_back(c);
  LifeWatch alive = lifetime_.watch();
  co_await swallow(c);
  if (alive) std::erase_if(tracked_, [&](const Completion<>& t) { return t.sameAs(c); });
}

void ZAvedoLiveSupport::cancelStartup() {
  if (startupWatchdog_) startupWatchdog_->cancel();
  startupWatchdog_.reset();
}

void ZAvedoLiveSupport::watchStartup(int g) {
  cancelStartup();
  LifeWatch alive = lifetime_.watch();
  startupWatchdog_ = appClock().schedule(Millis(kStartupLimitMs), [this, alive, g] {
    if (alive && g == generation_) fail(ZAvedoSupportFailure::unavailable);
  });
}

QCoro::Task<ZAvedoSupportAssets> ZAvedoLiveSupport::prepareAssets() {
  if (!assets_) {
    if (!platform_.assets) throw AppException(QStringLiteral("No support assets"));
    assets_ = Completion<ZAvedoSupportAssets>::from(platform_.assets());
  }
  Completion<ZAvedoSupportAssets> c = *assets_;
  LifeWatch alive = lifetime_.watch();
  try {
    co_return co_await c.wait();
  } catch (...) {
    if (alive && assets_ && assets_->sameAs(c)) assets_.reset();
    throw;
  }
}

QCoro::Task<void> ZAvedoLiveSupport::refreshNow(bool background) {
  if (closing()) co_return;
  LifeWatch alive = lifetime_.watch();
  const bool guest = !background && displayed_ && !controller_.session();
  const int g = ++generation_;
  backgroundGeneration_ = background ? std::optional<int>(g) : std::nullopt;
  QByteArray key(16, '\0');
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(key.data()), 4);
  bridgeKey_ = QString::fromLatin1(key.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
  cancelStartup();
  change([&] {
    failure_.reset();
    loading_ = true;
  });
  co_await release(!background);
  auto finish = [&] {
    if (alive && backgroundGeneration_ == g) backgroundGeneration_.reset();
  };
  if (!alive || stale(g)) {
    finish();
    co_return;
  }
  if (supportSession_) supportSession_->dispose();
  supportSession_.reset();
  change([&] {
    payload_.reset();
    failure_.reset();
    loading_ = true;
  });
  auto session = std::make_shared<ZAvedoSupportSession>(controller_, guest);
  supportSession_ = session;
  watchStartup(g);
  try {
    Completion<ZAvedoSupportAssets> assets = Completion<ZAvedoSupportAssets>::from(prepareAssets());
    std::optional<ZAvedoSupportPayload> payload;
    if (!background || displayed_) {
      payload = co_await session->load();
    } else {
      payload = co_await session->restore();
    }
    if (!alive) co_return;
    if (stale(g) || !session->isCurrent()) {
      finish();
      co_return;
    }
    if (!payload && displayed_) {
      payload = co_await session->load();
      if (!alive) co_return;
      if (stale(g) || !session->isCurrent()) {
        finish();
        co_return;
      }
    }
    if (!payload) {
      co_await release(!background);
      if (!alive) co_return;
      change([&] { loading_ = false; });
      finish();
      co_return;
    }
    signedHint_ = payload->isSigned;
    if (!payload->isSigned) exchangedSessionToken_.reset();
    if (payload->isSigned) identityRequest_ = Completion<std::optional<QString>>::from(requestIdentity(session.get()));
    watchStartup(g);
    const ZAvedoSupportAssets texts = co_await assets.wait();
    if (!alive) co_return;
    if (stale(g) || !session->isCurrent()) {
      finish();
      co_return;
    }
    if (!platform_.engine || !platform_.engine->available()) {
      fail(ZAvedoSupportFailure::runtime);
      finish();
      co_return;
    }
    const QString script = normalizeScript(texts[0]);
    const QString supportOrigin = originOf(payload->baseUrl);
    ZAvedoSupportPageSetup setup;
    setup.generation = g;
    setup.hostUri = payload->hostUri;
    setup.supportOrigin = supportOrigin;
    setup.contentSecurityPolicy = contentSecurityPolicy(script, supportOrigin);
    // The document is handed to the engine without a response, so its policy travels in it.
    const QString meta = QStringLiteral("<meta http-equiv=\"Content-Security-Policy\" content=\"") +
                         setup.contentSecurityPolicy.toHtmlEscaped() + QStringLiteral("\">");
    setup.document = buildDocument(texts[1], script, meta);
    setup.bootScript = bootScript(texts[2], supportOrigin, originOf(payload->hostUri));
    setup.userAgent = zavedoSupportUserAgent();
    setup.trustedAuthorities = zavedoTrustedCas(controller_.config());
    // The payload is in place before the view exists: its first callbacks check the host.
    payload_ = payload;
    transport_ = platform_.engine->createView(setup, callbacks(g));
    change([&] {
      heldByBackground_ = background && !displayed_;
      payload_ = std::move(payload);
    });
    bound(g);
  } catch (const ZAvedoException& e) {
    if (alive && !stale(g)) fail(ZAvedoSupportFailure::unavailable, e.failure() == ZAvedoFailure::network);
  } catch (...) {
    if (alive && !stale(g)) fail(ZAvedoSupportFailure::unavailable);
  }
  finish();
}

QCoro::Task<void> ZAvedoLiveSupport::release(bool clearPreview) {
  cancelStartup();
  connected_ = false;
  if (!disposed_ && clearPreview) setPreview(std::nullopt);
  if (supportSession_) supportSession_->dispose();
  supportSession_.reset();
  payload_.reset();
  identityRequest_.reset();
  identityDelivery_.reset();
  heldByBackground_ = false;
  std::shared_ptr<ZAvedoSupportView> view = std::move(transport_);
  transport_.reset();
  boundView_ = false;
  notify();
  releaseChain_ = Completion<>::from(chainRelease(releaseChain_, std::move(view)));
  co_await swallow(releaseChain_);
}

void ZAvedoLiveSupport::fail(ZAvedoSupportFailure kind, bool retry) {
  if (closing()) return;
  const bool keepPreview = !displayed_ && kind != ZAvedoSupportFailure::session;
  track(release(!keepPreview));
  change([&] {
    failure_ = kind;
    loading_ = false;
  });
  if (retry && kind == ZAvedoSupportFailure::unavailable && canPollInbox() && backgroundAttempted_ && !backgroundRetried_) {
    backgroundRetried_ = true;
    backgroundAttempted_ = false;
  }
  if (keepPreview) scheduleInbox();
}

void ZAvedoLiveSupport::open() {
  if (closing()) return;
  stopInbox();
  backgroundOperation_.reset();
  setPreview(std::nullopt);
  displayed_ = true;
  if (!foreground()) {
    change([&] { loading_ = true; });
    return;
  }
  if (backgroundGeneration_ == generation_ && !failure_) {
    syncVisibility();
    notify();
    return;
  }
  if (!supportSession_ || !supportSession_->isCurrent() || failure_) {
    notify();
    track(refresh());
  } else {
    syncVisibility();
    notify();
  }
}

void ZAvedoLiveSupport::close() {
  if (closing()) return;
  const bool wasDisplayed = displayed_;
  displayed_ = false;
  hooks_ = {};
  pendingConfirmation_.reset();
  if (wasDisplayed && (!lastSession_ || (supportSession_ && supportSession_->guest()))) {
    ++generation_;
    loading_ = false;
    setUnread(false);
    track(release());
    return;
  }
  syncVisibility();
  if (!supportSession_ && !transport_ && backgroundGeneration_ != generation_) ++generation_;
  notify();
  if (wasDisplayed && backgroundRequested_) track(startBackground());
}

QCoro::Task<void> ZAvedoLiveSupport::startBackground() {
  backgroundRequested_ = true;
  if (!canPollInbox()) co_return;
  if (!backgroundOperation_) {
    Completion<> op = Completion<>::from(startBackgroundNow(generation_));
    if (op.isDone()) co_return;
    backgroundOperation_ = op;
    LifeWatch alive = lifetime_.watch();
    op.onDone([this, alive, op] {
      if (alive && backgroundOperation_ && backgroundOperation_->sameAs(op)) backgroundOperation_.reset();
    });
  }
  co_await swallow(*backgroundOperation_);
}

QCoro::Task<void> ZAvedoLiveSupport::startBackgroundNow(int g) {
  LifeWatch alive = lifetime_.watch();
  auto possible = [&] { return canPollInbox() && g == generation_ && !backgroundAttempted_ && !supportSession_; };
  if (possible() && platform_.assets) Completion<ZAvedoSupportAssets>::from(prepareAssets());
  co_await pollInbox();
  if (!alive) co_return;
  if (possible()) {
    backgroundAttempted_ = true;
    co_await runRefresh(true);
  }
}

void ZAvedoLiveSupport::releaseFromBackground(int g) {
  if (!stale(g)) change([&] { heldByBackground_ = false; });
}

void ZAvedoLiveSupport::setWindowVisible(bool visible) {
  if (closing()) return;
  const bool was = foreground();
  windowVisible_ = visible;
  foregroundChanged(was);
}

void ZAvedoLiveSupport::setAppVisible(bool visible) {
  if (closing()) return;
  const bool was = foreground();
  appVisible_ = visible;
  foregroundChanged(was);
}

void ZAvedoLiveSupport::foregroundChanged(bool wasForeground) {
  if (foreground() == wasForeground) return;
  if (foreground()) {
    if (displayed_) {
      track(refresh());
    } else if (backgroundRequested_) {
      track(startBackground());
    }
    return;
  }
  ++generation_;
  stopInbox();
  backgroundOperation_.reset();
  backgroundAttempted_ = backgroundRetried_ = false;
  pendingConfirmation_.reset();
  loading_ = displayed_;
  if (boundView_) evaluateQuietly(QStringLiteral("window.VeldraSupport?.destroy()"));
  track(release(false));
}

void ZAvedoLiveSupport::accountChanged() {
  if (closing()) return;
  const auto session = controller_.session();
  const ZAvedoSupportSettings settings = ZAvedoSupportSession::settingsOf(controller_.config());
  auto sameAccount = [](const std::shared_ptr<const ZAvedoSession>& a, const std::shared_ptr<const ZAvedoSession>& b) {
    if (!a || !b) return !a && !b;
    return a->panel == b->panel && a->email == b->email && a->authorization == b->authorization;
  };
  bool changed = settings != supportSettings_ || !sameAccount(session, lastSession_);
  if (session) {
    try {
      changed = changed || session->panel != controller_.config().identity();
    } catch (...) {
      changed = true;
    }
  }
  lastSession_ = session;
  supportSettings_ = settings;
  if (!changed && (!supportSession_ || supportSession_->isCurrent())) return;
  stopInbox();
  cancelDismissals();
  backgroundOperation_.reset();
  ++generation_;
  setUnread(false);
  signedHint_.reset();
  exchangedSessionToken_.reset();
  fail(ZAvedoSupportFailure::session);
  backgroundAttempted_ = backgroundRetried_ = false;
  if (backgroundRequested_ && !displayed_) track(startBackground());
}

void ZAvedoLiveSupport::cancelDismissals() {
  for (auto& [id, t] : dismissalRequests_) t.cancel();
  dismissalRequests_.clear();
  dismissed_.clear();
}

// ---- shutdown ----

QCoro::Task<void> ZAvedoLiveSupport::shutdown() {
  if (!shutdown_) {
    ++generation_;
    displayed_ = false;
    loading_ = false;
    hooks_ = {};
    pendingConfirmation_.reset();
    if (!disposed_) setUnread(false);
    shutdown_ = Completion<>::from(finishShutdown());
  }
  Completion<> c = *shutdown_;
  co_await swallow(c);
}

QCoro::Task<void> ZAvedoLiveSupport::finishShutdown() {
  LifeWatch alive = lifetime_.watch();
  stopInbox();
  cancelDismissals();
  if (inbox_) inbox_->close();
  std::vector<Completion<>> waits = tracked_;
  co_await release();
  for (const Completion<>& c : waits) {
    co_await swallow(c);
  }
  (void)alive;
}

void ZAvedoLiveSupport::dispose() {
  if (disposed_) return;
  disposed_ = true;
  Completion<>::from(shutdown());
}

}  // namespace veldra
