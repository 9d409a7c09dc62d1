/*
 * Classifies icon strings, fetches and caches their bytes, and decodes them into pictures. A data
 * URL goes through decodeIcon; a web address goes through loadRemoteIcon, which answers from
 * memory or disk and asks for a download when the file is absent, unreadable or stale. Downloads
 * pass through startFetch, pump and finish, which stores the file, refreshes the memory cache and
 * calls the waiting listeners. imageFor turns bytes into a picture and keeps it under a byte
 * budget of its own. These steps share unlocked state, so calls belong on one thread.
 */
#include "components/icon_cache.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSvgRenderer>

#include "base/common_print.h"
#include "base/text_utils.h"
#include "net/request.h"
#include "state/providers/runtime_providers.h"

namespace veldra {

// ---- the LRU

std::optional<QByteArray> IconBytesCache::get(const QString& key) {
  const auto it = index_.find(key);
  if (it == index_.end()) return std::nullopt;
  // Splicing moves the list node without copying it, so the iterator kept in index_ stays valid.
  entries_.splice(entries_.end(), entries_, it.value());
  return it.value()->bytes;
}

void IconBytesCache::remove(const QString& key) {
  const auto it = index_.find(key);
  if (it == index_.end()) return;
  if (it.value()->bytes) total_ -= it.value()->bytes->size();
  entries_.erase(it.value());
  index_.erase(it);
}

void IconBytesCache::put(const QString& key, std::optional<QByteArray> bytes) {
  // The old value leaves first so its size is not counted twice. A value larger than the whole
  // budget therefore still removes what the key held.
  remove(key);
  const qint64 length = bytes ? bytes->size() : 0;
  if (length > budget_) return;
  entries_.push_back(Entry{key, std::move(bytes)});
  index_.insert(key, std::prev(entries_.end()));
  total_ += length;
  // With a budget of 10 and entries of 4 and 4, adding 5 gives 13, so the oldest goes and 9
  // remain. The new entry is last and fits by itself, so it is never evicted here.
  while (total_ > budget_) {
    const Entry& first = entries_.front();
    if (first.bytes) total_ -= first.bytes->size();
    // The reference points into the list node, so the index entry must go before the node is
    // popped.
    index_.remove(first.key);
    entries_.pop_front();
  }
}

// ---- classification and decoding

IconSourceKind iconSourceKindOf(const QString& icon) {
  if (icon.isEmpty()) return IconSourceKind::none;
  if (icon.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) {
    return icon.contains(QLatin1String("base64,")) ? IconSourceKind::dataUrl : IconSourceKind::refused;
  }
  const QUrl url(icon, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return IconSourceKind::refused;
  if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0) return IconSourceKind::https;
  if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0) return IconSourceKind::http;
  return IconSourceKind::refused;
}

bool isSvgIcon(const QString& icon) {
  if (icon.startsWith(QLatin1String("data:"))) return icon.startsWith(QLatin1String("data:image/svg+xml"));
  const QUrl url(icon);
  // Testing the path alone keeps a query from hiding the suffix: "a.svg?v=2" still counts as SVG.
  const QString path = url.isValid() ? url.path() : icon;
  return path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive);
}

bool isSelfContainedSvg(const QByteArray& bytes) {
  if (bytes.size() > kMaxIconSvgBytes) return false;
  const QString text = QString::fromUtf8(bytes);
  if (text.contains(QLatin1String("<!ENTITY"), Qt::CaseInsensitive)) return false;
  if (text.contains(QLatin1String("@import"), Qt::CaseInsensitive)) return false;
  // Any link or url() must point at a fragment of this document.
  static const QRegularExpression href(QStringLiteral(R"re(href\s*=\s*["']\s*([^"']*))re"),
                                       QRegularExpression::CaseInsensitiveOption);
  for (auto it = href.globalMatch(text); it.hasNext();) {
    // The capture starts after the quote and any spaces. An empty or relative target lacks the "#"
    // and refuses the whole document.
    if (!it.next().captured(1).startsWith(QLatin1Char('#'))) return false;
  }
  static const QRegularExpression url(QStringLiteral(R"re(url\s*\(\s*["']?\s*([^)"'\s]*))re"),
                                      QRegularExpression::CaseInsensitiveOption);
  for (auto it = url.globalMatch(text); it.hasNext();) {
    if (!it.next().captured(1).startsWith(QLatin1Char('#'))) return false;
  }
  return true;
}

QImage decodeIconImage(const QByteArray& bytes, bool svg, int extent) {
  if (bytes.isEmpty() || extent <= 0) return {};
  if (svg) {
    if (!isSelfContainedSvg(bytes)) return {};
    QSvgRenderer renderer(bytes);
    if (!renderer.isValid()) return {};
    QSizeF size = renderer.defaultSize();
    if (size.isEmpty()) size = QSizeF(extent, extent);
    // Vector drawings are scaled up as well as down: 24 × 12 at extent 192 becomes 192 × 96.
    size.scale(extent, extent, Qt::KeepAspectRatio);
    QImage image(size.toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(), image.size()));
    return image;
  }
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // 4096 × 4096 × 4 bytes: no decode allocates more than that.
  reader.setAllocationLimit(static_cast<int>(qint64(kMaxIconPixels) * kMaxIconPixels * 4 / (1024 * 1024)));
  const QSize size = reader.size();
  // The size is asked for before any pixels are decoded, so an oversized picture costs little. A
  // picture whose size cannot be told is refused too.
  if (!size.isValid() || size.width() > kMaxIconPixels || size.height() > kMaxIconPixels) return {};
  // Bitmaps only shrink: 400 × 100 at 192 becomes 192 × 48, while 64 × 64 stays. A very flat
  // picture would round to a height of 0, hence the minimum of 1.
  if (size.width() > extent || size.height() > extent) {
    reader.setScaledSize(size.scaled(extent, extent, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
  }
  QImage image = reader.read();
  if (image.isNull()) return {};
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// ---- the cache

struct IconCache::Load {
  std::function<void(const QByteArray&)> onBytes;
  std::function<void()> onDone;
};

namespace {

// Failures are logged and become none instead of escaping, because finish() has to run for the
// download slot taken in pump() to be freed.
QCoro::Task<std::optional<QByteArray>> fetchWithDownloadClient(QUrl url, qint64 maxBytes,
                                                                TrustPolicy trust = TrustPolicy::general()) {
  try {
    // An https address is never followed to plain http.
    const bool httpsOnly = url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0;
    HttpCall call{.url = url, .totalLimit = Millis(20000), .maxBodyBytes = maxBytes, .httpsOnly = httpsOnly};
    const HttpResponse response = co_await request().downloadClientTrusting(trust).get(std::move(call));
    co_return response.body;
  } catch (const std::exception& e) {
    commonPrint().log(QStringLiteral("Failed to read icon ") + url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo) +
                      QStringLiteral(": ") + QString::fromUtf8(e.what()));
    co_return std::nullopt;
  }
}

std::unique_ptr<IconCache>& cacheSlot() {
  static std::unique_ptr<IconCache> slot;
  return slot;
}

}  // namespace

IconCache::Fetcher fetchTrusting(TrustPolicy trust) {
  return [trust](QUrl url, qint64 maxBytes) { return fetchWithDownloadClient(std::move(url), maxBytes, trust); };
}

IconCache::IconCache(Options options) : options_(std::move(options)) {
  if (!options_.fetch) options_.fetch = [](QUrl url, qint64 maxBytes) { return fetchWithDownloadClient(std::move(url), maxBytes); };
  if (options_.directory.isEmpty()) {
    options_.directory = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/veldra/icons");
  }
  if (!options_.now) options_.now = [] { return QDateTime::currentDateTimeUtc(); };
}

IconCache::~IconCache() = default;

std::optional<QByteArray> IconCache::decodeIcon(const QString& icon) {
  if (iconSourceKindOf(icon) != IconSourceKind::dataUrl || icon.size() > kMaxIconDataUrlBytes) return std::nullopt;
  // A stored none records a URL that failed to decode, so it is not tried again while the entry
  // lasts. get() alone could not tell that from an absent key.
  if (decoded_.contains(icon)) return decoded_.get(icon);
  std::optional<QByteArray> bytes = getBase64(icon);
  if (bytes && bytes->isEmpty()) bytes.reset();
  decoded_.put(icon, bytes);
  return bytes;
}

QString IconCache::fileOf(const QString& address) const {
  const QByteArray digest = QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256).toHex();
  return options_.directory + QLatin1Char('/') + QString::fromLatin1(digest);
}

// Stores the bytes and returns the cached copy. The reference points at a per-thread buffer that
// the next call overwrites, so a caller that needs it longer must copy it, as finish() does.
const QByteArray& IconCache::dedup(const QString& address, const QByteArray& bytes) {
  // An unchanged file keeps its buffer, so the picture decoded from it stays valid.
  if (auto held = remote_.get(address); held && *held == bytes) {
    remote_.put(address, *held);
  } else {
    remote_.put(address, bytes);
  }
  static thread_local QByteArray current;
  auto now = remote_.get(address);
  current = now ? *now : bytes;
  return current;
}

Subscription IconCache::loadRemoteIcon(const QString& address, std::function<void(const QByteArray&)> onBytes,
                                       std::function<void()> onDone, Fetcher fetch, bool allowHttp) {
  auto load = std::make_shared<Load>(Load{std::move(onBytes), std::move(onDone)});
  const IconSourceKind kind = iconSourceKindOf(address);
  // A refused address still gets its onDone, so a caller waiting for the end is not left hanging.
  if (kind != IconSourceKind::https && !(allowHttp && kind == IconSourceKind::http)) {
    if (load->onDone) load->onDone();
    return {};
  }
  bool fresh = false;
  const QFileInfo info(fileOf(address));
  if (info.isFile() && info.size() <= kMaxIconDownloadBytes) {
    const bool fileFresh = info.lastModified().addDays(kIconFileValidityDays) > options_.now();
    QFile file(info.absoluteFilePath());
    if (auto held = remote_.get(address)) {
      // Bytes already in memory came from this file or a later fetch: only its age is needed.
      // This loader still gets them (a second picture of the same address was left empty).
      fresh = fileFresh;
      if (!held->isEmpty() && load->onBytes) load->onBytes(*held);
    } else if (file.open(QIODevice::ReadOnly)) {
      fresh = fileFresh;
      const QByteArray bytes = file.readAll();
      if (!bytes.isEmpty() && load->onBytes) load->onBytes(dedup(address, bytes));
    }
  }
  // A stale file has already been delivered at this point. The download may bring newer bytes
  // through the same onBytes; if it fails, the old ones stand.
  if (fresh) {
    if (load->onDone) load->onDone();
    return {};
  }
  // Registration comes before the fetch, because a fetcher that finishes without suspending runs
  // finish() inside this call. A load that joins others already waiting shares their download, and
  // its own fetcher goes unused.
  auto& listeners = waiting_[address];
  listeners.push_back(load);
  if (listeners.size() == 1) startFetch(address, fetch ? std::move(fetch) : options_.fetch);
  // Held weakly so that a subscription does not keep the callbacks alive after finish() releases
  // them. Dropping it removes only the listener; the download goes on and its result is still
  // stored.
  std::weak_ptr<Load> weak = load;
  LifeWatch watch = lifetime_.watch();
  return Subscription([this, watch, address, weak] {
    if (!watch) return;
    auto it = waiting_.find(address);
    if (it == waiting_.end()) return;
    auto held = weak.lock();
    std::erase_if(it.value(), [&](const std::shared_ptr<Load>& l) { return l == held; });
  });
}

void IconCache::startFetch(const QString& address, Fetcher fetch) {
  queue_.emplace_back(address, std::move(fetch));
  pump();
}

void IconCache::pump() {
  while (running_ < kIconDownloadSlots && !queue_.empty()) {
    // The entry leaves the queue and is counted before its task starts, since a task that
    // completes at once re-enters pump() through finish().
    auto [address, fetch] = std::move(queue_.front());
    queue_.erase(queue_.begin());
    ++running_;
    ++fetches_;
    LifeWatch watch = lifetime_.watch();
    auto task = [](IconCache* self, LifeWatch watch, QString address, Fetcher fetch) -> QCoro::Task<void> {
      std::optional<QByteArray> bytes = co_await fetch(QUrl(address), kMaxIconDownloadBytes);
      // The cache may have been destroyed during the download, leaving "self" dangling, so the
      // watch is tested before it is used.
      if (!watch) co_return;
      self->finish(address, std::move(bytes));
    };
    // The coroutine takes its arguments by value and runs on by itself.
    (void)task(this, watch, address, std::move(fetch));
  }
}

// None, empty and oversized bytes all count as failure: listeners get onDone without onBytes, and
// the disk file keeps its age, so a stale one is fetched again on a later load.
void IconCache::finish(const QString& address, std::optional<QByteArray> bytes) {
  --running_;
  if (bytes && !bytes->isEmpty() && bytes->size() <= kMaxIconDownloadBytes) {
    if (QDir().mkpath(options_.directory)) {
      QSaveFile out(fileOf(address));
      // QSaveFile replaces the old file only on commit, so a short write leaves the previous one
      // whole. Listeners get their bytes even when the disk fails.
      if (out.open(QIODevice::WriteOnly) && out.write(*bytes) == bytes->size()) out.commit();
      trimFiles();
    }
  } else {
    bytes.reset();
  }
  // Taking the list out first lets a callback load the same address again without changing the
  // list being walked.
  const auto listeners = waiting_.take(address);
  const QByteArray* delivered = bytes ? &dedup(address, *bytes) : nullptr;
  // A callback can reach dedup() again and overwrite its buffer, so the listeners are given this
  // copy.
  const QByteArray copy = delivered ? *delivered : QByteArray();
  for (const auto& load : listeners) {
    if (bytes && load->onBytes) load->onBytes(copy);
    if (load->onDone) load->onDone();
  }
  pump();
}

void IconCache::trimFiles() {
  QDir dir(options_.directory);
  const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Time);  // newest first
  // With 203 files, indexes 200 to 202 go: the three least recently written.
  for (qsizetype i = kIconFileLimit; i < files.size(); ++i) QFile::remove(files[i].absoluteFilePath());
}

QCoro::Task<void> IconCache::precacheTargetIcons(QStringList icons) {
  icons.removeDuplicates();
  QStringList addresses;
  for (const QString& icon : icons) {
    const IconSourceKind kind = iconSourceKindOf(icon);
    if ((kind == IconSourceKind::https || kind == IconSourceKind::http) && !remote_.contains(icon)) addresses.append(icon);
  }
  // The done callback owns the subscription, so the listener lasts until its load is released. A
  // plain local would be dropped at the end of each pass and cancel the delivery.
  for (const QString& address : addresses) {
    // Each read reports through its callbacks; decoding fills the picture cache.
    auto sub = std::make_shared<Subscription>();
    *sub = loadRemoteIcon(
        address,
        [this, address](const QByteArray& bytes) {
          if (!isSvgIcon(address)) imageFor(address, bytes, false, kIconDecodeExtent);
        },
        [sub] {}, {}, true);
  }
  co_return;
}

QImage IconCache::imageFor(const QString& key, const QByteArray& bytes, bool svg, int extent) {
  // The hash of the bytes is part of the key, so a changed file gets a new picture, and the old
  // one stays until it is evicted.
  const QString full = key + QLatin1Char('@') + QString::number(extent) + QLatin1Char('#') +
                       QString::number(qHash(bytes), 16);
  if (auto it = images_.find(full); it != images_.end()) return it.value();
  QImage image = decodeIconImage(bytes, svg, extent);
  images_.insert(full, image);
  imageOrder_.push_back(full);
  // Null results of failed decodes are kept too, charged 64 bytes each. A 192 × 192 picture costs
  // 147456 + 64 = 147520 bytes, so 113 fit in 16 MiB and the next one pushes out the first
  // inserted. Hits do not change that order.
  imageBytes_ += image.sizeInBytes() + 64;
  while (imageBytes_ > kIconBytesBudget && !imageOrder_.empty()) {
    const QString old = imageOrder_.front();
    imageOrder_.pop_front();
    // The size has to be looked up before the picture is removed, and taken off exactly as it was
    // added.
    imageBytes_ -= images_.value(old).sizeInBytes() + 64;
    images_.remove(old);
  }
  return image;
}

IconCache& iconCache() {
  auto& slot = cacheSlot();
  if (!slot) slot = std::make_unique<IconCache>();
  return *slot;
}

// The previous cache is destroyed here, so references obtained from iconCache() must not be kept
// across this call.
void setIconCacheForTesting(std::unique_ptr<IconCache> cache) { cacheSlot() = std::move(cache); }

Subscription installTargetIconPrecache(state::Container& container) {
  return container.listen(
      state::groupsProvider,
      [](const std::optional<Groups>& previous, const Groups& next) {
        const auto iconsOf = [](const Groups& groups) {
          QStringList out;
          for (const Group& g : groups) {
            if (!g.icon.isEmpty()) out.append(g.icon);
          }
          return out;
        };
        const QStringList icons = iconsOf(next);
        // The lists compare in order, so moving a group counts as a change, while an edit that
        // leaves the icons alone starts nothing.
        if (icons.isEmpty() || (previous && iconsOf(*previous) == icons)) return;
        // Its reads report through their callbacks; the task itself ends at once.
        (void)iconCache().precacheTargetIcons(icons);
      },
      true);
}

}  // namespace veldra
