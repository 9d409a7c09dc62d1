/*
 * Keeps the configuration's providers in memory and checks their content before taking it. Loading
 * builds a new list from both sections: a bad declaration throws, whereas bad content is noted on
 * its provider and the rest still load. File content goes from reread through apply to the parser,
 * and inline content goes to the parser directly. Later updates enter through apply, which can
 * also replace the provider's file. The key given at loading is kept, because each later reread
 * opens the file with it.
 */
#include "providers.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include "config_files.h"
#include "rule_sets.h"

namespace veldra::devcore {

namespace {

// What a parse yields before anything is stored; proxies stays empty for a rule provider.
struct Content {
  Json proxies = Json::array();
  qint64 count = 0;
};

// Leaves the provider untouched and returns the result, so a throw here costs the caller nothing
// it already holds. For rule providers only the number of entries is kept, not the entries.
Content parseContent(const Provider& p, const QByteArray& bytes) {
  Content c;
  if (p.proxy) {
    Json doc;
    try {
      doc = parseYaml(bytes, "provider_invalid");
    } catch (const CoreError& e) {
      throw CoreError{"provider_invalid", "provider " + p.name + ": " + e.message};
    }
    if (!doc.is_object() || !doc.contains("proxies") || !doc["proxies"].is_array()) {
      throw CoreError{"provider_invalid", "provider " + p.name + ": the content has no \"proxies\" list"};
    }
    for (const auto& proxy : doc["proxies"]) {
      // One nameless proxy rejects the whole content, while an empty list is accepted with a count
      // of 0.
      if (!proxy.is_object() || !proxy.contains("name") || !proxy["name"].is_string() || q(proxy["name"]).isEmpty()) {
        throw CoreError{"provider_invalid", "provider " + p.name + ": a proxy has no name"};
      }
      c.proxies.push_back(proxy);
    }
    c.count = qint64(c.proxies.size());
    return c;
  }
  RuleSet set;
  try {
    set = readRuleSet(bytes);
  } catch (const CoreError& e) {
    throw CoreError{"provider_invalid", "provider " + p.name + ": " + e.message};
  }
  // An empty declared format accepts whichever format readRuleSet found.
  if (!p.format.isEmpty() && set.format != p.format) {
    throw CoreError{"provider_invalid",
                    "provider " + p.name + ": the content is " + set.format + ", the provider says " + p.format};
  }
  c.count = set.entries.size();
  return c;
}

// Cleaning resolves ".." before the comparison. With home "/srv/core", the path "../core2/a"
// becomes "/srv/core2/a" and is refused; the slash added to the prefix is what keeps such a
// sibling folder from matching.
QString insideHome(const QString& homeDir, const QString& name, const QString& path) {
  const QString home = QDir::cleanPath(QDir(homeDir).absolutePath());
  const QString full = QDir::cleanPath(QDir::isAbsolutePath(path) ? path : home + "/" + path);
  if (!full.startsWith(home + "/")) {
    throw CoreError{"config_rejected", "provider " + name + ": the path " + path + " lies outside the home folder"};
  }
  return full;
}

}  // namespace

Json Provider::toJson() const {
  Json j = Json::object();
  j["name"] = s(name);
  j["type"] = proxy ? "Proxy" : "Rule";
  j["path"] = path.isEmpty() ? Json() : Json(s(path));
  j["count"] = count;
  j["subscription-info"] = subscriptionInfo ? *subscriptionInfo : Json();
  j["vehicle-type"] = s(vehicle);
  // A provider that never loaded shows 1970-01-01T00:00:00.000Z.
  j["update-at"] = s(updatedAt.toUTC().toString(Qt::ISODateWithMs));
  if (!proxy) {
    j["behavior"] = s(behavior);
    j["format"] = s(format);
  }
  return j;
}

// Keys match in any case, and parts without "=" or without a whole number are skipped. "upload=1;
// download=x; Total=30" gives Upload 1, Download 0, Total 30 and Expire 0. A blank header gives no
// value at all, which toJson shows as null.
std::optional<Json> subscriptionInfoOf(const QByteArray& header) {
  if (header.trimmed().isEmpty()) return std::nullopt;
  Json info = {{"Upload", 0}, {"Download", 0}, {"Total", 0}, {"Expire", 0}};
  for (const QByteArray& part : header.split(';')) {
    const int eq = part.indexOf('=');
    if (eq < 0) continue;
    const QByteArray key = part.left(eq).trimmed().toLower();
    bool ok = false;
    const qint64 value = part.mid(eq + 1).trimmed().toLongLong(&ok);
    if (!ok) continue;
    if (key == "upload") info["Upload"] = value;
    else if (key == "download") info["Download"] = value;
    else if (key == "total") info["Total"] = value;
    else if (key == "expire") info["Expire"] = value;
  }
  return info;
}

void ProviderStore::load(const Json& config, const QString& homeDir, const QByteArray& key) {
  // Set first because reread, called further down, needs it to open the provider files.
  key_ = key;
  // Collected apart from providers_, so a declaration that throws halfway leaves the previous list
  // in place.
  QList<Provider> loaded;
  for (const bool proxy : {true, false}) {
    const char* section = proxy ? "proxy-providers" : "rule-providers";
    const Json declared = config.value(section, Json::object());
    // A section key with nothing after it reads as null in YAML and counts as absent.
    if (declared.is_null()) continue;
    if (!declared.is_object()) throw CoreError{"config_rejected", QStringLiteral("%1 is not a map").arg(section)};
    for (auto it = declared.begin(); it != declared.end(); ++it) {
      Provider p;
      p.name = QString::fromStdString(it.key());
      p.proxy = proxy;
      const Json& d = it.value();
      if (!d.is_object()) throw CoreError{"config_rejected", "provider " + p.name + " is not a map"};
      const QString type = q(d.value("type", Json()));
      p.url = q(d.value("url", Json()));
      QString path = q(d.value("path", Json()));
      if (type == "http") {
        p.vehicle = "HTTP";
        const QUrl url(p.url);
        if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https") || url.host().isEmpty()) {
          throw CoreError{"config_rejected", "provider " + p.name + ": an http provider needs an http(s) url"};
        }
        if (path.isEmpty()) {
          // The hash makes the file name depend on the url alone, so the same url finds its
          // earlier download again at the next set-up.
          path = QStringLiteral("providers/%1/%2")
                     .arg(proxy ? "proxies" : "rules",
                          QString::fromLatin1(QCryptographicHash::hash(p.url.toUtf8(), QCryptographicHash::Md5).toHex()));
        }
      } else if (type == "file") {
        p.vehicle = "File";
        if (path.isEmpty()) throw CoreError{"config_rejected", "provider " + p.name + ": a file provider needs a path"};
      } else if (type == "inline") {
        p.vehicle = "Inline";
        // A path declared on an inline provider is dropped, which later keeps apply from writing a
        // file and makes reread do nothing.
        path.clear();
      } else {
        throw CoreError{"config_rejected", "provider " + p.name + ": unknown type \"" + type + "\""};
      }
      if (!path.isEmpty()) p.path = insideHome(homeDir, p.name, path);
      if (!proxy) {
        p.behavior = q(d.value("behavior", Json()));
        p.format = q(d.value("format", Json("yaml")));
        if (p.behavior != "domain" && p.behavior != "ipcidr" && p.behavior != "classical") {
          throw CoreError{"config_rejected", "provider " + p.name + ": unknown behavior \"" + p.behavior + "\""};
        }
        if (p.format != "yaml" && p.format != "text" && p.format != "mrs") {
          throw CoreError{"config_rejected", "provider " + p.name + ": unknown format \"" + p.format + "\""};
        }
      }
      p.updatedAt = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
      loaded << p;
      // Refers into the list, so it is valid only until the next provider is appended.
      Provider& added = loaded.last();
      try {
        if (added.vehicle == "Inline") {
          const Json payload = d.value("payload", Json::array());
          Json wrapped = Json::object();
          if (proxy) {
            wrapped["proxies"] = payload;
          } else {
            wrapped["payload"] = payload;
          }
          // The payload is passed on as JSON text, which also reads as YAML, so the declared
          // format is replaced to agree with the parser's format check.
          if (!proxy) added.format = "yaml";
          std::string text;
          try {
            text = wrapped.dump();
          } catch (const Json::type_error&) {
            // Turned into a CoreError so that the handler below takes it: the message ends up in
            // loadError and the remaining providers still load.
            throw CoreError{"config_rejected", "provider " + p.name + ": the inline payload is not UTF-8 text"};
          }
          const Content c = parseContent(added, QByteArray::fromStdString(text));
          added.proxies = c.proxies;
          added.count = c.count;
          added.updatedAt = QDateTime::currentDateTimeUtc();
        } else if (QFileInfo::exists(added.path)) {
          reread(added);
          // Must follow reread, since apply has just set the current time; the file's own date
          // tells how old the content is. A file that does not exist yet is no error and leaves
          // the epoch.
          added.updatedAt = QFileInfo(added.path).lastModified().toUTC();
        }
      } catch (const CoreError& e) {
        added.loadError = e.message;
      }
    }
  }
  providers_ = loaded;
}

// The pointer goes stale when load or clear replaces the list. A name used in both sections finds
// the proxy provider, because load adds that section first.
Provider* ProviderStore::find(const QString& name) {
  for (auto& p : providers_) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

void ProviderStore::apply(Provider& p, const QByteArray& bytes, bool write) {
  // Parsing comes first, then the file, then the fields in memory, so a throw at either of the
  // first two steps leaves the provider as it was.
  const Content c = parseContent(p, bytes);
  if (write && !p.path.isEmpty()) {
    QDir().mkpath(QFileInfo(p.path).absolutePath());
    QSaveFile file(p.path);
    // QSaveFile writes to a temporary file and replaces the target at commit, so a short write or
    // a full disk keeps the old file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
      throw CoreError{"provider_write_failed", "provider " + p.name + ": cannot write " + p.path};
    }
  }
  p.proxies = c.proxies;
  p.count = c.count;
  p.loadError.clear();
  p.updatedAt = QDateTime::currentDateTimeUtc();
}

// Throws when the file cannot be read or opened with the key, and the provider then keeps its
// earlier content.
void ProviderStore::reread(Provider& p) {
  if (p.path.isEmpty()) return;
  QFile file(p.path);
  if (!file.open(QIODevice::ReadOnly)) throw CoreError{"provider_invalid", "provider " + p.name + ": cannot read " + p.path};
  QByteArray bytes;
  try {
    bytes = openSealed(file.readAll(), key_);
  } catch (const CoreError& e) {
    throw CoreError{"provider_invalid", "provider " + p.name + ": " + e.message};
  }
  // Nothing is written back, as these bytes were just read from that file.
  apply(p, bytes, false);
}

}  // namespace veldra::devcore
