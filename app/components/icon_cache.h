#pragma once
// Icons of groups and proxies: an https address of a bitmap or SVG, a base64 data URL, or
// nothing. Downloaded files stay in a disk cache under the XDG cache folder (30 days, at most
// 200 files, at most 8 downloads at once) and their bytes in a process-wide 16 MiB LRU; data
// URLs are decoded once. Every input is bounded: only https and data: are read, a data URL or
// an SVG over 1 MiB and a picture over 4096 × 4096 pixels are refused, and SVGs that reference
// anything outside themselves are not drawn. UI thread only.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "lifetime/lifetime.h"
#include "net/trust_policy.h"

namespace veldra::state {
class Container;
}

namespace veldra {

inline constexpr qint64 kIconBytesBudget = 16LL * 1024 * 1024;
inline constexpr qint64 kMaxIconDataUrlBytes = 1024LL * 1024;
inline constexpr qint64 kMaxIconSvgBytes = 1024LL * 1024;
inline constexpr qint64 kMaxIconDownloadBytes = kIconBytesBudget;
inline constexpr int kMaxIconPixels = 4096;
inline constexpr int kIconDecodeExtent = 192;
inline constexpr int kIconDownloadSlots = 8;
inline constexpr int kIconFileLimit = 200;
inline constexpr qint64 kIconFileValidityDays = 30;

// A size-bounded least-recently-used map of bytes (an entry may hold no bytes).
class IconBytesCache {
 public:
  explicit IconBytesCache(qint64 budget = kIconBytesBudget) : budget_(budget) {}
  // The bytes of a key (none when absent or stored without bytes); marks it most recently used.
  std::optional<QByteArray> get(const QString& key);
  void put(const QString& key, std::optional<QByteArray> bytes);
  void remove(const QString& key);
  bool contains(const QString& key) const { return index_.contains(key); }
  qint64 total() const { return total_; }
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    QString key;
    std::optional<QByteArray> bytes;
  };
  qint64 budget_;
  qint64 total_ = 0;
  std::list<Entry> entries_;  // front: least recently used
  QHash<QString, std::list<Entry>::iterator> index_;
};

// What an icon string names.
enum class IconSourceKind { none, dataUrl, https, http, refused };
IconSourceKind iconSourceKindOf(const QString& icon);
// Whether the string names an SVG picture ("data:image/svg+xml…", or an address whose path
// ends in ".svg" in any case).
bool isSvgIcon(const QString& icon);
// Whether an SVG document may be drawn: within 1 MiB and referencing nothing outside itself
// (links only to "#" fragments, no entities, no external stylesheets).
bool isSelfContainedSvg(const QByteArray& bytes);
// The picture scaled to fit `extent` × `extent` device pixels (never enlarged), or a null image
// when it cannot or may not be decoded.
QImage decodeIconImage(const QByteArray& bytes, bool svg, int extent = kIconDecodeExtent);

class IconCache {
 public:
  // Fetches one address; none when it failed. Fetchers are given the size cap.
  using Fetcher = std::function<QCoro::Task<std::optional<QByteArray>>(QUrl url, qint64 maxBytes)>;
  struct Options {
    Fetcher fetch;         // default: the download client; an https address never goes to http
    QString directory;     // default: the XDG cache folder's "veldra/icons"
    std::function<QDateTime()> now;
  };
  explicit IconCache(Options options = {});
  ~IconCache();

  IconBytesCache& remoteIcons() { return remote_; }
  IconBytesCache& decodedIcons() { return decoded_; }
  // The decoded payload of a data URL within the size bound, else none.
  std::optional<QByteArray> decodeIcon(const QString& icon);
  // Reads an https address (or a plain http one where `allowHttp`, as target icons may be): the
  // disk file first when there is one, then a download when there was none or it is stale.
  // Each array is delivered deduplicated against the memory cache; `onDone` runs at the end.
  // Dropping the subscription stops delivery. `fetch`, when given, makes the download this load
  // starts instead of the cache's own fetcher.
  Subscription loadRemoteIcon(const QString& address, std::function<void(const QByteArray&)> onBytes,
                              std::function<void()> onDone, Fetcher fetch = {}, bool allowHttp = false);
  // Reads and decodes every listed target icon address (https or http) not yet in memory.
  QCoro::Task<void> precacheTargetIcons(QStringList icons);
  // A decoded picture of the icon at that extent, from the process-wide picture cache.
  QImage imageFor(const QString& key, const QByteArray& bytes, bool svg, int extent);

  int fetches() const { return fetches_; }
  QString directory() const { return options_.directory; }

 private:
  struct Load;
  QString fileOf(const QString& address) const;
  void startFetch(const QString& address, Fetcher fetch);
  void pump();
  void finish(const QString& address, std::optional<QByteArray> bytes);
  void trimFiles();
  const QByteArray& dedup(const QString& address, const QByteArray& bytes);

  Options options_;
  IconBytesCache remote_;
  IconBytesCache decoded_;
  QHash<QString, std::vector<std::shared_ptr<Load>>> waiting_;  // address → listeners of its fetch
  std::vector<std::pair<QString, Fetcher>> queue_;  // addresses to fetch, with their fetcher
  int running_ = 0;
  int fetches_ = 0;
  QHash<QString, QImage> images_;
  std::list<QString> imageOrder_;
  qint64 imageBytes_ = 0;
  Lifetime lifetime_;
};

// The download client's fetch trusting what `trust` says.
IconCache::Fetcher fetchTrusting(TrustPolicy trust);

// The process-wide icon cache (created on first use).
IconCache& iconCache();
// Warms the process-wide cache with the icons of the current proxy groups whenever they
// change, so the proxy screens open with their pictures read and decoded.
Subscription installTargetIconPrecache(state::Container& container);
// Replaces the process-wide cache (tests); none restores a default one on next use.
void setIconCacheForTesting(std::unique_ptr<IconCache> cache);

}  // namespace veldra
