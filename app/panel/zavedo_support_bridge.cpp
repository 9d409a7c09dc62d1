// The live support's view callbacks, its message bridge and the identity hand-over, apart
// from the page's life: their coroutines are a large share of the support client's compile.
#include "panel/zavedo_support_client.h"

#include "panel/zavedo_failure.h"

namespace veldra {

namespace {

std::string jsonText(const QString& s) { return Json(s.toStdString()).dump(); }

std::optional<QString> textMember(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

}  // namespace

// ---- the view and its bridge ----

bool ZAvedoLiveSupport::ownsView(int g) const {
  return !closing() && g == generation_ && !failure_ && transport_ != nullptr;
}

ZAvedoSupportViewEvents ZAvedoLiveSupport::callbacks(int g) {
  LifeWatch alive = lifetime_.watch();
  ZAvedoSupportViewEvents e;
  e.loadFinished = [this, alive, g](bool ok, QUrl url) {
    if (!alive || !ownsView(g) || !ownsHost(url)) return;
    if (!ok) {
      fail(ZAvedoSupportFailure::unavailable);
      return;
    }
    track(initialize(g));
  };
  e.message = [this, alive, g](QUrl frameUrl, QString text) {
    if (alive) handleMessage(g, frameUrl, text);
  };
  e.navigation = [this, alive, g](QUrl url, bool mainFrame, bool userGesture) {
    if (!alive || !ownsView(g)) return false;
    if (!mainFrame) return true;
    if (ownsHost(url)) return true;
    if (userGesture) track(openExternal(url));
    return false;
  };
  e.newWindow = [this, alive, g](QUrl url, bool userGesture) {
    if (alive && ownsView(g) && userGesture) track(openExternal(url));
  };
  e.download = [this, alive, g](QUrl url) {
    if (alive && ownsView(g)) track(openExternal(url));
  };
  return e;
}

void ZAvedoLiveSupport::bound(int g) {
  if (closing() || g != generation_ || failure_ || !transport_) return;
  boundView_ = true;
  track(syncBoundView(g));
}

void ZAvedoLiveSupport::evaluateQuietly(QString script) {
  if (!transport_) return;
  auto run = [](std::shared_ptr<ZAvedoSupportView> view, QString text) -> QCoro::Task<void> {
    try {
      co_await view->evaluate(text);
    } catch (...) {
    }
  };
  Completion<>::from(run(transport_, std::move(script)));
}

void ZAvedoLiveSupport::syncVisibility() {
  if (boundView_) {
    evaluateQuietly(QStringLiteral("window.VeldraSupport?.setVisible(%1)").arg(visible() ? QStringLiteral("true") : QStringLiteral("false")));
  }
}

QCoro::Task<void> ZAvedoLiveSupport::syncBoundView(int g) {
  LifeWatch alive = lifetime_.watch();
  syncVisibility();
  std::shared_ptr<ZAvedoSupportView> view = transport_;
  Json answer;
  try {
    answer = co_await view->evaluate(QStringLiteral("window.VeldraSupport?.sync()"));
  } catch (...) {
    co_return;
  }
  if (!alive || !ownsView(g) || transport_ != view) co_return;
  if (answer == Json(true)) {
    markLoaded();
  } else if (answer == Json(false) && loading_) {
    co_await initialize(g);
  }
}

QCoro::Task<void> ZAvedoLiveSupport::initialize(int g) {
  if (!payload_ || !supportSession_ || !transport_) co_return;
  LifeWatch alive = lifetime_.watch();
  std::shared_ptr<ZAvedoSupportView> view = transport_;
  std::shared_ptr<ZAvedoSupportSession> session = supportSession_;
  try {
    if (!ownsHost(view->url())) co_return;
    if (!ownsView(g) || !session->isCurrent()) co_return;
    const std::string config = initConfiguration().dump();
    const QString script = QStringLiteral("typeof window.VeldraSupport?.init === \"function\" ? window.VeldraSupport.init(") +
                           QString::fromStdString(config) + QStringLiteral(") : false");
    const Json answer = co_await view->evaluate(script);
    if (!alive || !ownsView(g) || transport_ != view) co_return;
    if (answer != Json(true)) {
      fail(ZAvedoSupportFailure::unavailable);
    } else if (payload_ && payload_->isSigned) {
      cancelStartup();
    }
  } catch (...) {
    if (alive && ownsView(g) && transport_ == view) fail(ZAvedoSupportFailure::unavailable);
  }
}

void ZAvedoLiveSupport::markLoaded() {
  identityRequest_.reset();
  if (loading_) {
    cancelStartup();
    // The page keeps running without a screen element, so the background host lets go now.
    change([&] {
      loading_ = false;
      heldByBackground_ = false;
    });
  }
}

void ZAvedoLiveSupport::handleMessage(int g, const QUrl& frameUrl, const QString& text) {
  if (closing() || failure_ || !supportSession_ || !supportSession_->isCurrent() || !ownsView(g)) return;
  // Only the host page itself speaks to the bridge.
  if (!ownsHost(frameUrl)) return;
  if (text.size() > 16 * 1024 * 1024) return;
  Json args;
  try {
    args = parseJson(text);
  } catch (...) {
    return;
  }
  if (!args.is_array() || args.size() != 1 || !args[0].is_object()) return;
  const Json& m = args[0];
  const auto key = textMember(m, "bridgeKey");
  if (!key || *key != bridgeKey_ || bridgeKey_.isEmpty()) return;
  const QString type = textMember(m, "type").value_or(QString());
  if (type == QLatin1String("identityRequired")) {
    track(deliverIdentity(g));
  } else if (type == QLatin1String("loaded")) {
    markLoaded();
  } else if (type == QLatin1String("connection")) {
    const auto it = m.find("connected");
    if (it == m.end() || !it->is_boolean() || it->get<bool>() == connected_) return;
    connected_ = it->get<bool>();
    if (connected_) {
      stopInbox();
    } else {
      scheduleInbox();
    }
  } else if (type == QLatin1String("tokens")) {
    track(saveTokens(g, m));
  } else if (type == QLatin1String("unread")) {
    const auto it = m.find("count");
    if (it == m.end() || !it->is_number_integer() || it->get<qint64>() < 0) return;
    const qint64 count = it->get<qint64>();
    ++messageCount_;
    if (count == 0 || dismissed_.empty() || preview_) setUnread(count > 0);
    if (count == 0) setPreview(std::nullopt);
  } else if (type == QLatin1String("preview")) {
    ++messageCount_;
    std::optional<ZAvedoSupportPreview> p = m.contains("preview") ? ZAvedoSupportPreview::fromMessage(m["preview"]) : std::nullopt;
    if (displayed_) p.reset();
    std::optional<bool> unread;
    if (const auto it = m.find("notificationCount"); it != m.end() && it->is_number_integer() && it->get<qint64>() >= 0) {
      unread = it->get<qint64>() > 0;
    }
    updatePreview(std::move(p), unread);
  } else if (type == QLatin1String("close")) {
    if (visible() && hooks_.close) hooks_.close();
  } else if (type == QLatin1String("error")) {
    if (m.contains("recoverable") && m["recoverable"] == Json(true)) {
      if (hooks_.banner) hooks_.banner(ZAvedoSupportFailure::storage);
    } else {
      fail(ZAvedoSupportFailure::unavailable);
    }
  } else if (type == QLatin1String("download")) {
    track(saveDownload(m));
  } else if (type == QLatin1String("openExternal")) {
    if (const auto u = messageUrl(m.contains("url") ? m["url"] : Json())) track(openExternal(*u));
  } else if (type == QLatin1String("image")) {
    const auto u = messageUrl(m.contains("url") ? m["url"] : Json(), true);
    if (u && visible() && hooks_.image) hooks_.image(*u);
  }
}

QCoro::Task<void> ZAvedoLiveSupport::saveTokens(int g, Json m) {
  std::shared_ptr<ZAvedoSupportSession> session = supportSession_;
  if (!session || session->guest() || !payload_) co_return;
  const auto visitor = textMember(m, "visitorToken");
  const auto sessionToken = textMember(m, "sessionToken");
  if (!visitor || !sessionToken) co_return;
  const ZAvedoSupportPayload& p = *payload_;
  if (p.isSigned) {
    if (!sessionToken->isEmpty()) co_return;
    if (!visitor->isEmpty() && (!p.tokens || *visitor != p.tokens->visitorToken())) co_return;
  }
  std::optional<ZAvedoSupportTokens> tokens;
  try {
    tokens.emplace(*visitor, *sessionToken, p.isSigned);
  } catch (...) {
    co_return;  // oversized or unprintable tokens are dropped
  }
  LifeWatch alive = lifetime_.watch();
  try {
    co_await session->saveTokens(*tokens);
  } catch (...) {
    if (alive && !stale(g) && supportSession_ == session) fail(ZAvedoSupportFailure::storage);
  }
}

QCoro::Task<void> ZAvedoLiveSupport::saveDownload(Json m) {
  const auto base64 = textMember(m, "base64");
  const auto name = textMember(m, "name");
  if (!visible() || saving_ || !base64 || !name || base64->size() > 14680064) co_return;
  saving_ = true;
  LifeWatch alive = lifetime_.watch();
  bool failed = false;
  try {
    const auto decoded = QByteArray::fromBase64Encoding(base64->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) throw AppException(QStringLiteral("Bad Base64"));
    if (decoded.decoded.size() <= 10485760) {
      if (!platform_.saveFile) throw AppException(QStringLiteral("No save dialog"));
      co_await platform_.saveFile(*decoded, downloadName(*name));
    }
  } catch (...) {
    failed = true;
  }
  if (!alive) co_return;
  if (failed && !closing() && hooks_.banner) hooks_.banner(ZAvedoSupportFailure::storage);
  saving_ = false;
}

QCoro::Task<void> ZAvedoLiveSupport::openExternal(QUrl uri) {
  if (closing() || !visible() || pendingConfirmation_ || !hooks_.confirmExternal || !isWebUrl(uri)) co_return;
  const int g = generation_;
  std::shared_ptr<ZAvedoSupportSession> session = supportSession_;
  const int token = ++confirmationCounter_;
  pendingConfirmation_ = token;
  auto confirm = hooks_.confirmExternal;
  LifeWatch alive = lifetime_.watch();
  bool yes = false;
  try {
    yes = co_await confirm(uri);
  } catch (...) {
  }
  if (!alive) co_return;
  const bool current = !closing() && visible() && g == generation_ && session == supportSession_ && pendingConfirmation_ == token &&
                       static_cast<bool>(hooks_.confirmExternal);
  if (yes && current) {
    bool launched = false;
    try {
      launched = platform_.launchUrl && platform_.launchUrl(uri);
    } catch (...) {
    }
    if (!launched && hooks_.banner) hooks_.banner(ZAvedoSupportFailure::unavailable);
  }
  if (pendingConfirmation_ == token) pendingConfirmation_.reset();
}

// ---- identity ----

QCoro::Task<std::optional<QString>> ZAvedoLiveSupport::requestIdentity(ZAvedoSupportSession* session) {
  try {
    co_return co_await session->issueIdentity();
  } catch (...) {
    co_return std::nullopt;
  }
}

QCoro::Task<void> ZAvedoLiveSupport::deliverIdentity(int g) {
  if (!payload_ || !payload_->isSigned || identityDelivery_) co_return;
  const int marker = ++deliveryCounter_;
  identityDelivery_ = marker;
  std::shared_ptr<ZAvedoSupportSession> session = supportSession_;
  std::shared_ptr<ZAvedoSupportView> view = transport_;
  LifeWatch alive = lifetime_.watch();
  try {
    if (!identityRequest_) identityRequest_ = Completion<std::optional<QString>>::from(requestIdentity(session.get()));
    Completion<std::optional<QString>> request = *identityRequest_;
    const std::optional<QString> token = co_await request.wait();
    if (!alive) co_return;
    if (ownsView(g) && transport_ == view && session->isCurrent() && ownsHost(view->url())) {
      if (token) {
        co_await view->evaluate(QStringLiteral("window.VeldraSupport?.provideIdentity(") + QString::fromStdString(jsonText(*token)) +
                                QStringLiteral(")"));
      } else {
        fail(ZAvedoSupportFailure::unavailable);
      }
    }
  } catch (...) {
    if (alive && ownsView(g) && transport_ == view && session->isCurrent()) fail(ZAvedoSupportFailure::unavailable);
  }
  if (alive && identityDelivery_ == marker) identityDelivery_.reset();
}

}  // namespace veldra
