/*
 * Finds the network type of an IP address by asking several public services in stages. A shared
 * Lookup object starts a stage, and the next one follows after a delay, or at once when no query
 * is pending. Each query builds its URL, fetches JSON and has it parsed into one common answer;
 * refusals and errors become a status per source. A stated type settles the lookup immediately,
 * while an inferred one is held back until every stage is exhausted. If neither turns up, the
 * caller gets an exception listing the failures in source order.
 */
#include "net/ip_quality_lookup.h"

#include <QRegularExpression>

#include <algorithm>
#include <memory>

#include "base/completion.h"

#ifndef VELDRA_IP_QUALITY_HOSTS
// The six services in source order (a build setting).
#define VELDRA_IP_QUALITY_HOSTS \
  "https://ident.me", "http://ip-api.com", "https://api.ipquery.io", "https://iplocate.io", "https://proxycheck.io", \
      "https://api.ipapi.is"
#endif

namespace veldra {

namespace {

// A source that failed with a status of its own.
class SourceFailure : public AppException {
 public:
  explicit SourceFailure(IpQualitySourceStatus status)
      : AppException(QStringLiteral("ip quality source failed: ") + wireNameQ(status)), status_(status) {}
  IpQualitySourceStatus status() const { return status_; }

 private:
  IpQualitySourceStatus status_;
};

// Static, because objectAt() hands out references to it that must outlive the call.
const Json& emptyObject() {
  static const Json empty = Json::object();
  return empty;
}

// A missing or wrongly typed member reads as an empty object, so nested lookups can be chained
// without checks: every field below it simply comes out as false or none.
const Json& objectAt(const Json& j, const char* key) {
  if (!j.is_object()) return emptyObject();
  const auto it = j.find(key);
  return it != j.end() && it->is_object() ? *it : emptyObject();
}

// Only a JSON true counts. An absent field, the string "true" and the number 1 all read as false.
bool flag(const Json& j, const char* key) {
  if (!j.is_object()) return false;
  const auto it = j.find(key);
  return it != j.end() && it->is_boolean() && it->get<bool>();
}

// An empty string counts as absent, which lets firstText() and the type fallbacks move on to the
// next field.
std::optional<QString> text(const Json& j, const char* key) {
  if (!j.is_object()) return std::nullopt;
  const auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return std::nullopt;
  QString s = QString::fromStdString(it->get<std::string>());
  if (s.isEmpty()) return std::nullopt;
  return s;
}

// Accepts an integer or the first run of digits in a string, since sources write the AS number
// either way: 64500 and "AS64500 Example Net" both give 64500. A fractional number or a string
// without digits gives none.
std::optional<qint64> asNumber(const Json& j, const char* key) {
  if (!j.is_object()) return std::nullopt;
  const auto it = j.find(key);
  if (it == j.end()) return std::nullopt;
  if (it->is_number_integer()) return it->get<qint64>();
  if (it->is_string()) {
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    const auto m = digits.match(QString::fromStdString(it->get<std::string>()));
    if (m.hasMatch()) return m.captured(0).toLongLong();
  }
  return std::nullopt;
}

// Maps the type words shared by several sources. An unlisted word gives none rather than a guess,
// so the caller can try another field or report that no type was stated.
std::optional<IpType> declaredType(const std::optional<QString>& t) {
  if (!t) return std::nullopt;
  if (*t == QLatin1String("isp")) return IpType::residential;
  if (*t == QLatin1String("business") || *t == QLatin1String("education") || *t == QLatin1String("government") ||
      *t == QLatin1String("banking")) {
    return IpType::business;
  }
  if (*t == QLatin1String("hosting")) return IpType::hosting;
  return std::nullopt;
}

std::optional<QString> firstText(std::optional<QString> a, std::optional<QString> b) { return a ? a : b; }

}  // namespace

// The base class is initialised before the member, so the message is built from the list before
// failures_ moves it away.
IpQualityLookupException::IpQualityLookupException(std::vector<IpQualityFailure> failures)
    : AppException([&] {
        QStringList parts;
        for (const auto& [s, st] : failures) parts.push_back(wireNameQ(s) + QStringLiteral(": ") + wireNameQ(st));
        return QStringLiteral("IpQualityLookupException: ") + parts.join(QStringLiteral(", "));
      }()),
      failures_(std::move(failures)) {}

// The loop reads indexes 0 to 5, so a build that sets its own hosts has to list six, in the order
// of the IpQualitySource values.
IpQualityEndpoints IpQualityEndpoints::defaults() {
  const char* hosts[] = {VELDRA_IP_QUALITY_HOSTS};
  IpQualityEndpoints e;
  for (int i = 0; i < 6; ++i) e.base[std::size_t(i)] = QString::fromLatin1(hosts[i]);
  return e;
}

// The address is percent-encoded because IPv6 contains colons: "2001:db8::1" becomes
// "2001%3Adb8%3A%3A1". The identMe URL carries no address at all, as that service reports on
// whoever is asking; parseIpQuality() therefore compares the address it returns.
QString ipQualityUrl(const IpQualityEndpoints& endpoints, IpQualitySource source, const QString& ip) {
  const QString base = endpoints.base[enumIndex(source)];
  const QString address = QString::fromLatin1(QUrl::toPercentEncoding(ip));
  switch (source) {
    case IpQualitySource::identMe:
      return base + QStringLiteral("/json");
    case IpQualitySource::ipApiCom:
      return base + QStringLiteral("/json/") + address + QStringLiteral("?fields=status,isp,org,as,mobile,proxy,hosting");
    case IpQualitySource::ipQuery:
      return base + u'/' + address + QStringLiteral("?format=json");
    case IpQualitySource::ipLocate:
      return base + QStringLiteral("/api/lookup/") + address;
    case IpQualitySource::proxyCheck:
      return base + QStringLiteral("/v3/") + address;
    case IpQualitySource::ipApiIs:
      return base + QStringLiteral("/?q=") + address;
  }
  return base;
}

std::optional<IpQualityAnswer> parseIpQuality(IpQualitySource source, const QString& ip, const Json& json) {
  IpQualityAnswer a;
  IpQuality& q = a.quality;
  q.ip = ip;
  q.source = source;
  // Stays empty unless the source gives a usable type; the function then returns none, which
  // query() reports as noType.
  std::optional<IpType> type;
  switch (source) {
    case IpQualitySource::identMe: {
      // The answer describes the address the request left from. If that is not the one looked up,
      // its type says nothing about `ip`. The comparison is textual, so both must be spelled
      // alike.
      if (text(json, "ip").value_or(QString()) != ip) throw SourceFailure(IpQualitySourceStatus::ipMismatch);
      type = declaredType(text(json, "type"));
      q.organization = text(json, "aso");
      q.asn = asNumber(json, "asn");
      break;
    }
    case IpQualitySource::ipApiCom: {
      // A missing status is refused too, since an empty optional never equals "success".
      if (text(json, "status") != QStringLiteral("success")) throw SourceFailure(IpQualitySourceStatus::failed);
      // Hosting outranks mobile. With neither sign the type is only assumed residential, and the
      // inferred mark stops this answer from ending the lookup early.
      if (flag(json, "hosting")) type = IpType::hosting;
      else if (flag(json, "mobile")) type = IpType::mobile;
      else {
        type = IpType::residential;
        a.inferred = true;
      }
      q.organization = firstText(text(json, "org"), text(json, "isp"));
      q.asn = asNumber(json, "as");
      q.isProxy = flag(json, "proxy");
      break;
    }
    case IpQualitySource::ipQuery: {
      const Json& risk = objectAt(json, "risk");
      const Json& isp = objectAt(json, "isp");
      if (flag(risk, "is_datacenter")) type = IpType::hosting;
      else if (flag(risk, "is_mobile")) type = IpType::mobile;
      else {
        type = IpType::residential;
        a.inferred = true;
      }
      q.organization = firstText(text(isp, "org"), text(isp, "isp"));
      q.asn = asNumber(isp, "asn");
      q.isProxy = flag(risk, "is_proxy");
      q.isVpn = flag(risk, "is_vpn");
      q.isTor = flag(risk, "is_tor");
      break;
    }
    case IpQualitySource::ipLocate: {
      const Json& company = objectAt(json, "company");
      const Json& asn = objectAt(json, "asn");
      const Json& privacy = objectAt(json, "privacy");
      type = declaredType(text(company, "type"));
      // The company's type comes first and the network's is the fallback. The hosting flag then
      // overrides both: company "isp" with is_hosting true ends as hosting.
      if (!type) type = declaredType(text(asn, "type"));
      if (flag(privacy, "is_hosting")) type = IpType::hosting;
      q.organization = firstText(text(company, "name"), text(asn, "name"));
      q.asn = asNumber(asn, "asn");
      q.isProxy = flag(privacy, "is_proxy");
      q.isVpn = flag(privacy, "is_vpn");
      q.isTor = flag(privacy, "is_tor");
      q.isAbuser = flag(privacy, "is_abuser");
      break;
    }
    case IpQualitySource::proxyCheck: {
      const auto status = text(json, "status");
      // A denial is reported as a rate limit, apart from other failures. A "warning" still carries
      // data and is read like "ok".
      if (status == QStringLiteral("denied")) throw SourceFailure(IpQualitySourceStatus::rateLimited);
      if (status != QStringLiteral("ok") && status != QStringLiteral("warning")) {
        throw SourceFailure(IpQualitySourceStatus::failed);
      }
      // The details sit under a member named after the address itself. If the service spells it
      // differently, entry is the empty object and no type results.
      const QByteArray key = ip.toUtf8();
      const Json& entry = objectAt(json, key.constData());
      const Json& network = objectAt(entry, "network");
      const Json& detections = objectAt(entry, "detections");
      const auto t = text(network, "type");
      if (t == QStringLiteral("Residential")) type = IpType::residential;
      else if (t == QStringLiteral("Business")) type = IpType::business;
      // Runs after the declared type so that a hosting detection can replace it: "Business" with
      // detections.hosting true ends as hosting. "Wireless" becomes mobile only when hosting was
      // not detected.
      if (flag(detections, "hosting") || t == QStringLiteral("Hosting")) type = IpType::hosting;
      else if (t == QStringLiteral("Wireless")) type = IpType::mobile;
      q.organization = text(network, "organisation");
      q.asn = asNumber(network, "asn");
      q.isProxy = flag(detections, "proxy");
      q.isVpn = flag(detections, "vpn");
      q.isTor = flag(detections, "tor");
      break;
    }
    case IpQualitySource::ipApiIs: {
      const Json& company = objectAt(json, "company");
      const Json& asn = objectAt(json, "asn");
      type = declaredType(text(company, "type"));
      if (!type) type = declaredType(text(asn, "type"));
      // Hosting, flagged or declared, wins over mobile, and mobile wins over a declared "isp" or
      // business type.
      if (flag(json, "is_datacenter") || type == IpType::hosting) type = IpType::hosting;
      else if (flag(json, "is_mobile")) type = IpType::mobile;
      q.organization = firstText(text(company, "name"), text(asn, "org"));
      q.asn = asNumber(asn, "asn");
      q.isProxy = flag(json, "is_proxy");
      q.isVpn = flag(json, "is_vpn");
      q.isTor = flag(json, "is_tor");
      q.isAbuser = flag(json, "is_abuser");
      break;
    }
  }
  if (!type) return std::nullopt;
  q.type = *type;
  return a;
}

namespace {

// Rethrows to sort the error by its class. A SourceFailure keeps its own status, the three HTTP
// timeouts become timeout, and everything else, cancellation included, becomes failed.
IpQualitySourceStatus statusOf(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const SourceFailure& f) {
    return f.status();
  } catch (const HttpException& e) {
    switch (e.kind()) {
      case HttpErrorKind::connectionTimeout:
      case HttpErrorKind::sendTimeout:
      case HttpErrorKind::receiveTimeout:
        return IpQualitySourceStatus::timeout;
      default:
        return IpQualitySourceStatus::failed;
    }
  } catch (...) {
    return IpQualitySourceStatus::failed;
  }
}

// The address, token and endpoints are taken by value so that they live in the coroutine across
// the wait. The client is a reference and has to outlive the query.
QCoro::Task<IpQualityAnswer> query(HttpClient& client, IpQualitySource source, QString ip, CancelToken token,
                                   IpQualityEndpoints endpoints) {
  HttpCall call;
  call.url = QUrl(ipQualityUrl(endpoints, source, ip));
  // Lets a 429 come back as a response, so that it can be told apart from other refusals below.
  call.acceptAnyStatus = true;
  call.cancelToken = token;
  call.totalLimit = kIpQualityQueryLimit;
  const HttpResponse response = co_await client.get(std::move(call));
  if (response.statusCode == 429) throw SourceFailure(IpQualitySourceStatus::rateLimited);
  if (response.statusCode != 200) throw SourceFailure(IpQualitySourceStatus::failed);
  // Parsing without exceptions yields a discarded value for malformed text, which is_object() then
  // rejects along with arrays and plain values.
  const Json json = Json::parse(response.body.toStdString(), nullptr, false);
  if (!json.is_object()) throw SourceFailure(IpQualitySourceStatus::failed);
  auto answer = parseIpQuality(source, ip, json);
  if (!answer) throw SourceFailure(IpQualitySourceStatus::noType);
  co_return *answer;
}

// Queries within a stage run side by side. With the 1000 ms delay the stages start at about 0, 1,
// 2 and 3 seconds at the latest, and sooner when the running queries have all finished without a
// stated type.
const std::array<std::vector<IpQualitySource>, 4>& stages() {
  static const std::array<std::vector<IpQualitySource>, 4> s{{
      {IpQualitySource::identMe, IpQualitySource::ipApiCom, IpQualitySource::ipQuery},
      {IpQualitySource::ipLocate},
      {IpQualitySource::ipApiIs},
      {IpQualitySource::proxyCheck},
  }};
  return s;
}

// State of one lookup, shared by its queries. It must be owned by a shared_ptr, because launch()
// calls shared_from_this(). `pending` counts unfinished queries over all started stages, and
// `settled` goes from false to true once.
struct Lookup : std::enable_shared_from_this<Lookup> {
  HttpClient& client;
  QString ip;
  CancelToken token;
  IpQualityEndpoints endpoints;
  std::size_t nextStage = 0;
  int pending = 0;
  std::optional<IpQuality> inferred;
  std::vector<IpQualityFailure> failures;
  std::optional<TimerHandle> timer;
  bool settled = false;
  Completion<IpQuality> outcome;

  Lookup(HttpClient& c, QString address, CancelToken t, IpQualityEndpoints e)
      : client(c), ip(std::move(address)), token(std::move(t)), endpoints(std::move(e)) {}

  void cancelTimer() {
    if (timer) timer->cancel();
    timer.reset();
  }

  void launch() {
    // launch() is reached from the timer or from advance(). Dropping the old timer keeps an early
    // start from being followed by a second one for the same delay.
    cancelTimer();
    if (settled) return;
    if (nextStage >= stages().size()) {
      settle();
      return;
    }
    const auto& stage = stages()[nextStage++];
    const bool last = nextStage == stages().size();
    // The whole stage is counted before any query starts. Counted one by one, a query failing
    // without suspending would bring pending to zero and launch the next stage too early.
    pending += int(stage.size());
    if (!last) {
      // The timer holds a weak reference, so a waiting timer does not keep a finished lookup
      // alive; each running query holds a strong one.
      std::weak_ptr<Lookup> weak = weak_from_this();
      timer = appClock().schedule(kIpQualityStageDelay, [weak] {
        if (auto self = weak.lock()) self->launch();
      });
    }
    for (IpQualitySource source : stage) run(shared_from_this(), source);
  }

  static QCoro::Task<void> run(std::shared_ptr<Lookup> self, IpQualitySource source) {
    std::exception_ptr failure;
    std::optional<IpQualityAnswer> answer;
    try {
      answer = co_await query(self->client, source, self->ip, self->token, self->endpoints);
    } catch (...) {
      failure = std::current_exception();
    }
    // The count drops before the settled check, so it stays right for abandoned queries as well.
    --self->pending;
    if (self->settled) co_return;
    if (failure) {
      self->failures.emplace_back(source, statusOf(failure));
      self->advance();
    } else if (answer->inferred) {
      // The first inferred answer to arrive is kept and later ones are dropped. It does not
      // complete the lookup, since a later stage may still state the type.
      if (!self->inferred) self->inferred = answer->quality;
      self->advance();
    } else {
      self->cancelTimer();
      self->complete(answer->quality, nullptr, true);
    }
  }

  // Moves on only when nothing is running. After the last stage this call to launch() is what
  // leads to settle().
  void advance() {
    if (pending == 0) launch();
  }

  void settle() {
    if (pending != 0 || settled) return;
    if (inferred) {
      complete(*inferred, nullptr);
      return;
    }
    // Failures were recorded in order of arrival; sorting makes the exception's list and message
    // follow the source order.
    auto sorted = failures;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return enumIndex(a.first) < enumIndex(b.first); });
    complete(std::nullopt, std::make_exception_ptr(IpQualityLookupException(std::move(sorted))));
  }

  void complete(std::optional<IpQuality> value, std::exception_ptr failure, bool abandonRest = false) {
    if (settled) return;
    // Set before the cancel, so a query that resumes during it sees a settled lookup and leaves
    // the result alone.
    settled = true;
    // Abandons the queries still in flight; their failures arrive settled and are ignored.
    if (abandonRest) token.cancel();
    if (value) {
      outcome.complete(std::move(*value));
    } else {
      outcome.fail(failure);
    }
  }
};

}  // namespace

QCoro::Task<IpQuality> lookupIpQuality(HttpClient& client, QString ip, CancelToken cancelToken,
                                       IpQualityEndpoints endpoints) {
  auto lookup = std::make_shared<Lookup>(client, std::move(ip), std::move(cancelToken), std::move(endpoints));
  lookup->launch();
  co_return co_await lookup->outcome.wait();
}

}  // namespace veldra
