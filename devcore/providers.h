#pragma once
// The proxy providers ("proxy-providers") and rule providers ("rule-providers") of the
// configuration set up last: where their content lives, what it holds and when it was
// last read. Downloads are the caller's: this store only reads, checks and writes content.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

#include "core_error.h"

namespace veldra::devcore {

struct Provider {
  QString name;
  bool proxy = true;  // a proxy provider, else a rule provider
  QString vehicle;    // "HTTP", "File" or "Inline"
  QString url;
  QString path;  // absolute; empty for an inline provider
  QString behavior;
  QString format;
  Json proxies = Json::array();  // proxy providers: the proxies it holds
  qint64 count = 0;
  QDateTime updatedAt;  // the epoch while it never loaded
  std::optional<Json> subscriptionInfo;
  QString loadError;  // why the last load at set-up left it empty
  // The "provider.list" / "provider.get" form.
  Json toJson() const;
};

class ProviderStore {
 public:
  // Takes the providers of `config`. Relative paths lie in `homeDir`; a path outside it, a
  // missing type or an HTTP provider without URL raises "config_rejected". Content that
  // cannot be read leaves that provider empty (with `loadError`), as the real core does.
  void load(const Json& config, const QString& homeDir, const QByteArray& key);
  void clear() { providers_.clear(); }
  const QList<Provider>& all() const { return providers_; }
  Provider* find(const QString& name);
  // Checks `bytes` as the provider's content and takes it; with `write` it first replaces
  // the provider's file (atomically). Bad content raises "provider_invalid" and changes
  // nothing.
  void apply(Provider& provider, const QByteArray& bytes, bool write);
  // Reads the provider's file again.
  void reread(Provider& provider);

 private:
  QByteArray key_;
  QList<Provider> providers_;
};

// "upload=1; download=2; total=3; expire=4" in the core's form ({"Upload", ...}).
std::optional<Json> subscriptionInfoOf(const QByteArray& header);

}  // namespace veldra::devcore
