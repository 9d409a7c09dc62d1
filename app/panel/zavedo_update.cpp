#include "panel/zavedo_update.h"

#include <QRegularExpression>
#include <QUrlQuery>

#include "base/clock.h"
#include "base/completion.h"
#include "net/request.h"
#include "panel/zavedo_api.h"
#include "panel/zavedo_controller.h"

namespace veldra {
namespace {

constexpr Millis kUpdateCheckLimit{15000};
constexpr Millis kReleaseNotesLimit{2000};
constexpr qsizetype kMaxReleaseNotes = 8000;

std::optional<std::array<QString, 3>> versionParts(const QString& text) {
  static const QRegularExpression re(QStringLiteral("^v?(\\d+)\\.(\\d+)\\.(\\d+)(?:\\+\\d+)?$"));
  const auto m = re.match(text.trimmed());
  if (!m.hasMatch()) return std::nullopt;
  std::array<QString, 3> out;
  for (int i = 0; i < 3; ++i) {
    QString n = m.captured(i + 1);
    while (n.size() > 1 && n.startsWith(QLatin1Char('0'))) n.remove(0, 1);
    out[std::size_t(i)] = n;
  }
  return out;
}

bool validToken(const QString& t) {
  static const QRegularExpression re(QStringLiteral("^[a-fA-F0-9]{32}$"));
  return re.match(t).hasMatch();
}

Json panelData(const Json& answer) {
  if (!answer.is_object() || (answer.contains("status") && answer["status"] == false) || !answer.contains("data") ||
      !answer["data"].is_object()) {
    throw ZAvedoFormatError(QStringLiteral("Invalid panel update response"));
  }
  return answer["data"];
}

QString textOrEmpty(const Json& data, const char* key) {
  return data.contains(key) && data[key].is_string() ? fromStd(data[key].get<std::string>()) : QString();
}

QCoro::Task<Json> releaseNotesRequest(std::shared_ptr<ZAvedoHttpApi> api, QString platform, QString version) {
  ZAvedoRequestOptions o;
  o.apiPrefix = QStringLiteral("/api/v1");
  o.query = Json{{"platform", toStd(platform)}, {"version", toStd(version)}};
  o.replaySafe = true;
  co_return co_await api->transport().request(QStringLiteral("veldra-release-notes"), std::move(o));
}

QCoro::Task<std::optional<QString>> readReleaseNotes(std::shared_ptr<ZAvedoHttpApi> api, QString platform, QString version) {
  try {
    auto answer = Completion<Json>::from(releaseNotesRequest(api, platform, version));
    if (!co_await answer.waitFor(appClock(), kReleaseNotesLimit)) co_return std::nullopt;
    const Json data = panelData(answer.get());
    if (textOrEmpty(data, "platform") != platform || textOrEmpty(data, "version") != version) co_return std::nullopt;
    if (!data.contains("notes") || !data["notes"].is_string()) co_return std::nullopt;
    const QString notes = fromStd(data["notes"].get<std::string>());
    if (notes.size() > kMaxReleaseNotes || notes.trimmed().isEmpty()) co_return std::nullopt;
    co_return notes.trimmed();
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

}  // namespace

QString zavedoPlatform() {
#if defined(Q_OS_WIN)
  return QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
  return QStringLiteral("macos");
#elif defined(Q_OS_ANDROID)
  return QStringLiteral("android");
#else
  return QStringLiteral("linux");
#endif
}

bool zavedoNewerVersion(const QString& candidate, const QString& installed) {
  const auto a = versionParts(candidate);
  const auto b = versionParts(installed);
  if (!a || !b) return false;
  for (std::size_t i = 0; i < 3; ++i) {
    const QString& x = (*a)[i];
    const QString& y = (*b)[i];
    if (x == y) continue;
    // Digits without leading zeros: the longer is larger, else text order is number order.
    return x.size() != y.size() ? x.size() > y.size() : x > y;
  }
  return false;
}

std::optional<QString> zavedoSubscriptionToken(const QString& address) {
  try {
    const QUrl url = ZAvedoConfig::secureUri(address);
    const QStringList segments = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString candidate;
    if (segments.size() >= 2 && segments[segments.size() - 2] == QLatin1String("s")) {
      candidate = segments.last();
    } else {
      const QStringList values = QUrlQuery(url).allQueryItemValues(QStringLiteral("token"), QUrl::FullyDecoded);
      if (values.size() == 1) candidate = values.first();
    }
    if (validToken(candidate)) return candidate;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

QCoro::Task<std::optional<ZAvedoAppUpdate>> checkZAvedoAppUpdate(ZAvedoController& controller, QString installedVersion,
                                                                 QString platform) {
  const ZAvedoController::SessionPtr session = controller.session();
  const ZAvedoConfig config = controller.config();
  const bool published = platform == QLatin1String("windows") || platform == QLatin1String("macos") ||
                         platform == QLatin1String("android");
  if (!session || !published || !config.isConfigured() || session->panel != config.identity()) co_return std::nullopt;
  auto sameSession = [&controller, session] { return !controller.disposed() && controller.session() == session; };

  std::shared_ptr<ZAvedoHttpClient> client;
  std::shared_ptr<ZAvedoHttpApi> api;
  CancelToken expired;
  TimerHandle limit;
  try {
    if (!versionParts(installedVersion)) throw ZAvedoFormatError(QStringLiteral("Invalid installed version"));
    client = createZAvedoClient(config);
    api = std::make_shared<ZAvedoHttpApi>(config, client);
    limit = appClock().schedule(kUpdateCheckLimit, [expired, client]() mutable {
      expired.cancel();
      client->close();
    });

    std::optional<QString> token;
    if (controller.subscription() && controller.subscription()->subscribeUrl) {
      token = zavedoSubscriptionToken(*controller.subscription()->subscribeUrl);
    }
    if (!token) {
      const Json data = panelData(co_await api->request(QStringLiteral("user/getSubscribe"), std::nullopt,
                                                        session->authorization, std::nullopt, true));
      const QString t = textOrEmpty(data, "token");
      token = validToken(t) ? std::optional<QString>(t) : zavedoSubscriptionToken(textOrEmpty(data, "subscribe_url"));
    }
    std::optional<ZAvedoAppUpdate> offer;
    if (token && sameSession()) {
      const Json data = panelData(co_await api->request(QStringLiteral("client/app/getVersion"), std::nullopt, std::nullopt,
                                                        Json{{"token", toStd(*token)}}, true));
      const Json version = data.contains("windows_version") ? data["windows_version"] : Json();
      const Json address = data.contains("windows_download_url") ? data["windows_download_url"] : Json();
      auto blankValue = [](const Json& j) { return j.is_null() || (j.is_string() && fromStd(j.get<std::string>()).trimmed().isEmpty()); };
      const bool blank = blankValue(version) || blankValue(address);
      if (sameSession() && !blank) {
        if (!version.is_string() || !versionParts(fromStd(version.get<std::string>())) || !address.is_string()) {
          throw ZAvedoFormatError(QStringLiteral("Invalid app release"));
        }
        QString v = fromStd(version.get<std::string>()).trimmed();
        if (v.startsWith(QLatin1Char('v'))) v.remove(0, 1);
        v = v.section(QLatin1Char('+'), 0, 0);
        offer = ZAvedoAppUpdate{v, ZAvedoConfig::secureUri(fromStd(address.get<std::string>()).trimmed()), std::nullopt};
      }
    }
    limit.cancel();
    if (offer && zavedoNewerVersion(offer->version, installedVersion) && sameSession()) {
      offer->releaseNotes = co_await readReleaseNotes(api, QStringLiteral("windows"), offer->version);
      if (sameSession()) {
        client->close();
        co_return offer;
      }
    }
    client->close();
    co_return std::nullopt;
  } catch (const ZAvedoException& e) {
    limit.cancel();
    if (client) client->close();
    if (expired.isCancelled()) throw ZAvedoException(ZAvedoFailure::network);
    throw ZAvedoException(e.failure());
  } catch (const HttpException& e) {
    limit.cancel();
    if (client) client->close();
    throw ZAvedoException(expired.isCancelled() || !e.response() ? ZAvedoFailure::network : ZAvedoFailure::response);
  } catch (const std::exception&) {
    limit.cancel();
    if (client) client->close();
    throw ZAvedoException(expired.isCancelled() ? ZAvedoFailure::network : ZAvedoFailure::response);
  }
}

}  // namespace veldra
