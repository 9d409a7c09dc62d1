#include "core/spilled_results.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <simdjson.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "base/async.h"
#include "base/large_buffer_platform.h"
#include "base/common_print.h"
#include "core/sealed_data.h"
#include "models/tracker_info.h"

namespace veldra {

namespace {
void removeQuietly(const QString& path) { QFile::remove(path); }

QString strictUtf8(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) throw AppException("Malformed UTF-8 data");
  return text;
}

}  // namespace

void withResultModel(CoreMethod method, CoreMethodResponse& response) {
  if (method != CoreMethod::connectionList || response.error || response.file) return;
  response.trackerInfos = std::make_shared<const QList<TrackerInfo>>(trackerInfosOf(response.result));
  response.result = nullptr;
}

SpilledResults::SpilledResults(QString homeDir, KeyProvider key)
    : spillDir_(QDir::cleanPath(QDir(homeDir).absoluteFilePath("responses"))), key_(std::move(key)) {}

bool SpilledResults::isSpillPath(const QString& path) const {
  if (path.isEmpty()) return false;
  const QString parent = QDir::cleanPath(QFileInfo(QDir::cleanPath(path)).absolutePath());
  return parent == spillDir_;
}

namespace {
CoreMethodResponse spillFailure(const std::optional<QString>& id, const QString& message) {
  CoreMethodResponse r;
  r.id = id;
  r.error = CoreMethodError{"spill_error", message, std::nullopt};
  return r;
}

// The whole file in one read into `buffer` (grown when too small), followed by the zero
// padding the fast parser reads past the end. Yields the file's size.
std::size_t readPadded(const QString& path, std::unique_ptr<char[]>& buffer, std::size_t& capacity) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
    throw AppException("Unable to read " + path + ": " + file.errorString());
  }
  auto ensure = [&](std::size_t needed, std::size_t keep) {
    if (needed <= capacity && buffer) return;
    std::unique_ptr<char[]> bigger(new char[needed + simdjson::SIMDJSON_PADDING]);
    platform::populateForWrite(bigger.get(), needed + simdjson::SIMDJSON_PADDING);
    if (keep > 0) std::memcpy(bigger.get(), buffer.get(), keep);
    buffer = std::move(bigger);
    capacity = needed;
  };
  std::size_t size = 0;
  ensure(std::size_t(std::max<qint64>(file.size(), 0)), 0);
  for (;;) {
    // A file that grew after its size was taken (or reports none) is read on in larger steps.
    if (size == capacity) {
      char probe[4096];
      const qint64 n = file.read(probe, sizeof probe);
      if (n < 0) throw AppException("Unable to read " + path + ": " + file.errorString());
      if (n == 0) break;
      ensure(std::max(capacity * 2, size + std::size_t(n)), size);
      std::memcpy(buffer.get() + size, probe, std::size_t(n));
      size += std::size_t(n);
      continue;
    }
    const qint64 n = file.read(buffer.get() + size, qint64(capacity - size));
    if (n < 0) throw AppException("Unable to read " + path + ": " + file.errorString());
    if (n == 0) break;
    size += std::size_t(n);
  }
  std::memset(buffer.get() + size, 0, simdjson::SIMDJSON_PADDING);
  return size;
}

// A parsed value as the application's JSON tree, in document order; numbers typed as the
// application's own parser types them (non-negative integers unsigned).
Json treeOf(simdjson::dom::element e) {
  using Type = simdjson::dom::element_type;
  switch (e.type()) {
    case Type::ARRAY: {
      Json out = Json::array();
      auto& items = out.get_ref<Json::array_t&>();
      simdjson::dom::array array = e.get_array().value_unsafe();
      items.reserve(array.size());
      for (simdjson::dom::element item : array) items.push_back(treeOf(item));
      return out;
    }
    case Type::OBJECT: {
      Json out = Json::object();
      // Assignment by key: a repeated key keeps its first place and its last value.
      simdjson::dom::object object = e.get_object().value_unsafe();
      for (simdjson::dom::key_value_pair field : object) {
        out[std::string(field.key)] = treeOf(field.value);
      }
      return out;
    }
    case Type::INT64: {
      const int64_t v = e.get_int64().value_unsafe();
      return v >= 0 ? Json(uint64_t(v)) : Json(v);
    }
    case Type::UINT64: return Json(e.get_uint64().value_unsafe());
    case Type::DOUBLE: return Json(e.get_double().value_unsafe());
    case Type::STRING: return Json(std::string(e.get_string().value_unsafe()));
    case Type::BOOL: return Json(e.get_bool().value_unsafe());
    case Type::NULL_VALUE: break;
  }
  return Json();
}

// A connection in its plain form read straight from the parsed document: nothing comes
// back for anything unusual (a missing or mistyped field, a real number, another date
// form), which the caller then reads through TrackerInfo::fromJson for the exact result
// or error.
namespace fast {
using simdjson::dom::element;
using Type = simdjson::dom::element_type;

// A null optional field reads as its default.
bool text(element e, QString& out) {
  if (e.type() == Type::NULL_VALUE) {
    out = QString();
    return true;
  }
  if (e.type() != Type::STRING) return false;
  const std::string_view v = e.get_string().value_unsafe();
  out = QString::fromUtf8(v.data(), qsizetype(v.size()));
  return true;
}
bool requiredText(element e, QString& out) { return e.type() == Type::STRING && text(e, out); }

// Fields whose values repeat across a list's connections (network, local address, service
// port, process, chains, rule) share one string per value: most of a list's strings are
// these, and each made afresh was an allocation and a conversion.
class SharedTexts {
 public:
  bool text(element e, QString& out) {
    if (e.type() != Type::STRING) return fast::text(e, out);
    const std::string_view v = e.get_string().value_unsafe();
    if (auto it = seen_.find(v); it != seen_.end()) {
      out = it->second;
      return true;
    }
    out = QString::fromUtf8(v.data(), qsizetype(v.size()));
    // Views into the parsed document, which outlives this table.
    if (seen_.size() < kMaxValues) seen_.emplace(v, out);
    return true;
  }
  bool requiredText(element e, QString& out) { return e.type() == Type::STRING && text(e, out); }

 private:
  static constexpr std::size_t kMaxValues = 4096;
  std::unordered_map<std::string_view, QString> seen_;
};
bool integer(element e, qint64& out) {
  if (e.type() == Type::NULL_VALUE) {
    out = 0;
    return true;
  }
  if (e.type() != Type::INT64) return false;
  out = e.get_int64().value_unsafe();
  return true;
}
bool maybeInteger(element e, std::optional<qint64>& out) {
  if (e.type() == Type::NULL_VALUE) {
    out.reset();
    return true;
  }
  qint64 v = 0;
  if (!integer(e, v)) return false;
  out = v;
  return true;
}
bool boolean(element e, bool& out) {
  if (e.type() == Type::NULL_VALUE) {
    out = false;
    return true;
  }
  if (e.type() != Type::BOOL) return false;
  out = e.get_bool().value_unsafe();
  return true;
}
bool texts(element e, QStringList& out, bool required, SharedTexts& shared) {
  if (e.type() == Type::NULL_VALUE) {
    out.clear();
    return !required;
  }
  if (e.type() != Type::ARRAY) return false;
  simdjson::dom::array array = e.get_array().value_unsafe();
  QStringList list;
  list.reserve(qsizetype(array.size()));
  for (element item : array) {
    QString s;
    if (!shared.requiredText(item, s)) return false;
    list.push_back(std::move(s));
  }
  out = std::move(list);
  return true;
}
int digits(std::string_view v, std::size_t at, std::size_t n) {
  int out = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (v[i] < '0' || v[i] > '9') return -1;
    out = out * 10 + (v[i] - '0');
  }
  return out;
}
// "2026-01-01T00:00:00.000Z" only.
bool utcTime(element e, QDateTime& out) {
  if (e.type() != Type::STRING) return false;
  const std::string_view v = e.get_string().value_unsafe();
  if (v.size() != 24 || v[4] != '-' || v[7] != '-' || v[10] != 'T' || v[13] != ':' || v[16] != ':' || v[19] != '.' ||
      v[23] != 'Z') {
    return false;
  }
  const int year = digits(v, 0, 4), month = digits(v, 5, 2), day = digits(v, 8, 2);
  const int hour = digits(v, 11, 2), minute = digits(v, 14, 2), second = digits(v, 17, 2), ms = digits(v, 20, 3);
  const QDate date(year, month, day);
  const QTime time(hour, minute, second, ms);
  if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 || ms < 0 || !date.isValid() ||
      !time.isValid()) {
    return false;
  }
  out = QDateTime(date, time, Qt::UTC);
  return true;
}

bool dnsMode(element e, std::optional<DnsMode>& out) {
  if (e.type() == Type::NULL_VALUE) {
    out.reset();
    return true;
  }
  if (e.type() != Type::STRING) return false;
  try {
    out = JsonValue<DnsMode>::read(Json(std::string(e.get_string().value_unsafe())));
    return true;
  } catch (const JsonError&) {
    return false;
  }
}

std::optional<Metadata> metadata(element e, SharedTexts& shared) {
  if (e.type() != Type::OBJECT) return std::nullopt;
  Metadata m;
  bool ok = true;
  simdjson::dom::object object = e.get_object().value_unsafe();
  for (simdjson::dom::key_value_pair f : object) {
    const std::string_view k = f.key;
    if (k == "uid") ok = integer(f.value, m.uid);
    else if (k == "network") ok = shared.text(f.value, m.network);
    else if (k == "sourceIP") ok = shared.text(f.value, m.sourceIP);
    else if (k == "sourcePort") ok = text(f.value, m.sourcePort);
    else if (k == "destinationIP") ok = text(f.value, m.destinationIP);
    else if (k == "destinationPort") ok = shared.text(f.value, m.destinationPort);
    else if (k == "host") ok = text(f.value, m.host);
    else if (k == "dnsMode") ok = dnsMode(f.value, m.dnsMode);
    else if (k == "process") ok = shared.text(f.value, m.process);
    else if (k == "processPath") ok = shared.text(f.value, m.processPath);
    else if (k == "remoteDestination") ok = text(f.value, m.remoteDestination);
    else if (k == "sourceGeoIP") ok = texts(f.value, m.sourceGeoIP, false, shared);
    else if (k == "destinationGeoIP") ok = texts(f.value, m.destinationGeoIP, false, shared);
    else if (k == "destinationIPASN") ok = shared.text(f.value, m.destinationIPASN);
    else if (k == "sourceIPASN") ok = shared.text(f.value, m.sourceIPASN);
    else if (k == "specialRules") ok = shared.text(f.value, m.specialRules);
    else if (k == "specialProxy") ok = shared.text(f.value, m.specialProxy);
    else if (k == "mitm") ok = boolean(f.value, m.mitm);
    else if (k == "mitmRefused") ok = boolean(f.value, m.mitmRefused);
    if (!ok) return std::nullopt;
  }
  return m;
}

std::optional<TrackerInfo> trackerInfo(element e, SharedTexts& shared) {
  TrackerInfo t;
  bool hasId = false, hasStart = false, hasMetadata = false, hasChains = false, hasRule = false, hasPayload = false;
  bool ok = true;
  simdjson::dom::object object = e.get_object().value_unsafe();
  for (simdjson::dom::key_value_pair f : object) {
    const std::string_view k = f.key;
    if (k == "id") ok = hasId = requiredText(f.value, t.id);
    else if (k == "upload") ok = integer(f.value, t.upload);
    else if (k == "download") ok = integer(f.value, t.download);
    else if (k == "start") ok = hasStart = utcTime(f.value, t.start);
    else if (k == "metadata") {
      auto m = metadata(f.value, shared);
      ok = hasMetadata = m.has_value();
      if (m) t.metadata = std::move(*m);
    } else if (k == "chains") ok = hasChains = texts(f.value, t.chains, true, shared);
    else if (k == "rule") ok = hasRule = shared.requiredText(f.value, t.rule);
    else if (k == "rulePayload") ok = hasPayload = shared.requiredText(f.value, t.rulePayload);
    else if (k == "downloadSpeed") ok = maybeInteger(f.value, t.downloadSpeed);
    else if (k == "uploadSpeed") ok = maybeInteger(f.value, t.uploadSpeed);
    if (!ok) return std::nullopt;
  }
  if (!(hasId && hasStart && hasMetadata && hasChains && hasRule && hasPayload)) return std::nullopt;
  return t;
}
}  // namespace fast

// The records of a connection-list result, read as trackerInfosOf reads them (an object
// with a "connections" list; other items skipped; the first malformed connection fails),
// in a few threads at once: a 10 MB list holds tens of thousands of records.
QList<TrackerInfo> trackerInfosFrom(simdjson::dom::element result) {
  if (!result.is_object()) return {};
  std::optional<simdjson::dom::element> found;
  simdjson::dom::object object = result.get_object().value_unsafe();
  for (simdjson::dom::key_value_pair field : object) {
    if (field.key == "connections") found = field.value;  // a repeated key: the last one counts
  }
  if (!found || !found->is_array()) return {};
  std::vector<simdjson::dom::element> items;
  simdjson::dom::array array = found->get_array().value_unsafe();
  items.reserve(array.size());
  for (simdjson::dom::element item : array) items.push_back(item);

  // Each connection goes straight to its place in the one result list: a list per thread
  // merged afterwards touched twice the fresh memory, and fresh pages are most of a first read.
  std::vector<std::size_t> places(items.size() + 1, 0);
  for (std::size_t i = 0; i < items.size(); ++i) places[i + 1] = places[i] + (items[i].is_object() ? 1 : 0);
  // A list this large is a mapping of its own, fresh on every read: its pages are made present
  // in one step rather than faulted in one at a time.
  QList<TrackerInfo> out;
  out.reserve(qsizetype(places.back()));
  // A few hundred records (an answer in one message, every second) are not worth the call.
  constexpr std::size_t kPopulateFrom = 4096;
  if (places.back() >= kPopulateFrom) platform::populateForWrite(out.data(), places.back() * sizeof(TrackerInfo));
  out.resize(qsizetype(places.back()));
  TrackerInfo* records = out.data();

  struct Chunk {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::exception_ptr failure;
  };
  auto decode = [&items, &places, records](Chunk& chunk) {
    std::size_t i = chunk.begin;
    fast::SharedTexts shared;
    try {
      for (; i < chunk.end; ++i) {
        if (!items[i].is_object()) continue;
        if (auto record = fast::trackerInfo(items[i], shared)) {
          records[places[i]] = std::move(*record);
        } else {
          records[places[i]] = TrackerInfo::fromJson(treeOf(items[i]));
        }
      }
    } catch (const JsonError& e) {
      chunk.failure = std::make_exception_ptr(e.within(QStringLiteral("[%1]").arg(i)).within("connections"));
    } catch (...) {
      chunk.failure = std::current_exception();
    }
  };
  constexpr std::size_t kPerThread = 4096;
  // The processor count is read from the system's files on every call: asked only when the
  // list is long enough to be split (the live page's list, read every second, is not).
  const std::size_t threads =
      items.size() < 2 * kPerThread
          ? 1
          : std::clamp<std::size_t>(items.size() / kPerThread, 1, std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u));
  std::vector<Chunk> chunks(threads);
  for (std::size_t t = 0; t < threads; ++t) {
    chunks[t].begin = items.size() * t / threads;
    chunks[t].end = items.size() * (t + 1) / threads;
  }
  std::vector<std::thread> helpers;
  for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(decode, std::ref(chunks[t]));
  decode(chunks[0]);
  for (auto& h : helpers) h.join();
  // The earliest failing chunk holds the first malformed connection.
  for (auto& chunk : chunks) {
    if (chunk.failure) std::rethrow_exception(chunk.failure);
  }
  return out;
}

// The response object without its "result" (kept apart: it may be a very large tree).
CoreMethodResponse responseOf(Json head, Json result, CoreMethod method) {
  CoreMethodResponse decoded = CoreMethodResponse::fromJson(head);
  decoded.result = std::move(result);
  withResultModel(method, decoded);
  return decoded;
}

// The read buffer and the parser's working memory are kept between reads: the connection
// list is asked for again and again, and fresh memory costs more than the parse itself.
struct SpillDecoder {
  std::mutex mutex;
  std::unique_ptr<char[]> buffer;
  std::size_t capacity = 0;
  simdjson::dom::parser parser;
  // Deeper documents take the application's parser, which applies the nesting limit.
  SpillDecoder() {
    const auto allocated = parser.allocate(1 << 16, kMaxNestingDepth);
    (void)allocated;  // a failure shows again, as an error, on the first parse
  }
};

// Grows the parser's working memory for a document of `size` bytes. It is sized for the worst
// case (an index per byte, a tape entry per index), of which a connection list fills about a
// fifth: the part it fills (about `size` bytes of each) is made present in one step, the
// rest faults in as used. Failures are left to the parse, which reports them.
void reserveParser(simdjson::dom::parser& parser, std::size_t size) {
  if (size > parser.capacity() && parser.allocate(size, parser.max_depth()) == simdjson::SUCCESS) {
    platform::populateForWrite(parser.implementation->structural_indexes.get(), size);
  }
  if (size > parser.doc.capacity() && parser.doc.allocate(size) == simdjson::SUCCESS) {
    platform::populateForWrite(parser.doc.tape.get(), size);
    platform::populateForWrite(parser.doc.string_buf.get(), size);
  }
}

SpillDecoder& spillDecoder() {
  static SpillDecoder decoder;
  return decoder;
}

CoreMethodResponse decodeSpilled(const QString& path, CoreMethod method) {
  SpillDecoder& d = spillDecoder();
  std::lock_guard lock(d.mutex);
  const std::size_t size = readPadded(path, d.buffer, d.capacity);
  struct Bytes {
    const char* data;
    std::size_t size;
  } bytes{d.buffer.get(), size};
  simdjson::dom::parser& parser = d.parser;
  reserveParser(parser, size);
  simdjson::dom::element root;
  if (parser.parse(bytes.data, bytes.size, false).get(root) != simdjson::SUCCESS) {
    // What the fast parser refuses (malformed text, numbers beyond 64 bits, nesting at the
    // limit) goes through the application's own parser: same acceptance, same error text.
    Json value = parseJson(bytes.data, bytes.data + bytes.size);
    if (!value.is_object()) throw AppException("Spilled response is not an object");
    Json result;
    if (value.contains("result")) {
      result = std::move(value["result"]);
      value["result"] = nullptr;
    }
    return responseOf(std::move(value), std::move(result), method);
  }
  if (!root.is_object()) throw AppException("Spilled response is not an object");
  Json head = Json::object();
  std::optional<simdjson::dom::element> result;
  simdjson::dom::object object = root.get_object().value_unsafe();
  for (simdjson::dom::key_value_pair field : object) {
    if (field.key == "result") {
      result = field.value;
      head["result"] = nullptr;
    } else {
      head[std::string(field.key)] = treeOf(field.value);
    }
  }
  CoreMethodResponse decoded = CoreMethodResponse::fromJson(head);
  if (result && method == CoreMethod::connectionList && !decoded.error && !decoded.file) {
    // Straight from the parsed document into records, without a tree of the whole list.
    decoded.trackerInfos = std::make_shared<const QList<TrackerInfo>>(trackerInfosFrom(*result));
    return decoded;
  }
  decoded.result = result ? treeOf(*result) : Json();
  withResultModel(method, decoded);
  return decoded;
}

// Never throws: a failure comes back as a spill_error response. The file is always deleted.
CoreMethodResponse readSpilledResponse(const QString& path, CoreMethod method, const std::optional<QString>& id) {
  try {
    // One read, then a parse straight from the UTF-8 bytes (malformed UTF-8 is refused).
    CoreMethodResponse decoded = decodeSpilled(path, method);
    removeQuietly(path);
    return decoded;
  } catch (const std::exception& e) {
    removeQuietly(path);
    return spillFailure(id, compactError(e));
  }
}
}  // namespace

std::optional<RecordsFrame> readRecordsFrame(const QByteArray& frame,
                                             const std::function<bool(const QString& id)>& takesRecords) {
  constexpr std::size_t kKeptUpTo = 1 << 16;  // about 200 connections
  struct FrameDecoder {
    std::unique_ptr<char[]> buffer;
    std::size_t capacity = 0;
    simdjson::dom::parser parser;
    FrameDecoder() { (void)parser.allocate(kKeptUpTo, kMaxNestingDepth); }
  };
  // The UI thread's, kept between frames: the list comes every second, and a fresh parser and
  // buffer each time cost more than the parse. A larger answer gets a parser of its own, so
  // that its working memory (many times its size) is not kept for the rest of the run.
  thread_local FrameDecoder kept;
  std::optional<FrameDecoder> own;
  const auto size = std::size_t(frame.size());
  FrameDecoder& d = size <= kKeptUpTo ? kept : own.emplace();
  if (size > d.capacity || !d.buffer) {
    d.buffer.reset(new char[size + simdjson::SIMDJSON_PADDING]);
    d.capacity = size;
  }
  std::memcpy(d.buffer.get(), frame.constData(), size);
  std::memset(d.buffer.get() + size, 0, simdjson::SIMDJSON_PADDING);
  if (size > d.parser.capacity() && d.parser.allocate(size, d.parser.max_depth()) != simdjson::SUCCESS) {
    return std::nullopt;
  }
  simdjson::dom::element root;
  if (d.parser.parse(d.buffer.get(), size, false).get(root) != simdjson::SUCCESS || !root.is_object()) {
    return std::nullopt;
  }
  std::optional<std::string_view> id;
  std::optional<simdjson::dom::element> result;
  simdjson::dom::object object = root.get_object().value_unsafe();
  for (simdjson::dom::key_value_pair field : object) {
    // A repeated key: the last one counts, as in the application's parser.
    if (field.key == "id") {
      if (!field.value.is_string()) return std::nullopt;
      id = field.value.get_string().value_unsafe();
    } else if (field.key == "result") {
      result = field.value;
    } else if (field.key == "method" || field.key == "error" || field.key == "file") {
      return std::nullopt;
    }
  }
  if (!id || !result) return std::nullopt;
  RecordsFrame out{QString::fromUtf8(id->data(), qsizetype(id->size())), nullptr};
  if (!takesRecords(out.id)) return std::nullopt;
  try {
    out.records = std::make_shared<const QList<TrackerInfo>>(trackerInfosFrom(*result));
  } catch (...) {
    return std::nullopt;  // the application's reader gives the failure its exact text
  }
  return out;
}

namespace {
QCoro::Task<CoreMethodResponse> readInWorker(QString path, CoreMethod method, std::optional<QString> id) {
  std::shared_ptr<CoreMethodResponse> shared = co_await runInWorker(
      [path, method, id] { return std::make_shared<CoreMethodResponse>(readSpilledResponse(path, method, id)); });
  co_return std::move(*shared);
}
QCoro::Task<CoreMethodResponse> ready(std::shared_ptr<CoreMethodResponse> response) {
  co_return std::move(*response);
}
}  // namespace

QCoro::Task<CoreMethodResponse> SpilledResults::resolveSpilledResponse(CoreMethodResponse response,
                                                                       CoreMethod method) const {
  if (!response.file) return ready(std::make_shared<CoreMethodResponse>(std::move(response)));
  const QString path = *response.file;
  if (!isSpillPath(path)) {
    return ready(std::make_shared<CoreMethodResponse>(
        spillFailure(response.id, "Core answered with a file outside its spill directory: " + path)));
  }
  return readInWorker(path, method, response.id);
}

QCoro::Task<QString> SpilledResults::readSpilledText(QString path) const {
  if (!isSpillPath(path)) {
    throw CoreMethodException("spill_error", "Core wrote a file outside its spill directory: " + path);
  }
  const QByteArray key = key_ ? key_().value_or(QByteArray()) : QByteArray();
  struct Outcome {
    QString text;
    std::exception_ptr failure;
  };
  auto job = [path, key]() -> std::shared_ptr<const Outcome> {
    auto out = std::make_shared<Outcome>();
    try {
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) {
        throw CoreMethodException("spill_error", "Unable to read " + path + ": " + file.errorString());
      }
      out->text = strictUtf8(openSealedData(file.readAll(), key));
    } catch (...) {
      out->failure = std::current_exception();
    }
    return out;
  };
  std::shared_ptr<const Outcome> outcome = co_await runInWorker(std::move(job));
  removeQuietly(path);
  if (outcome->failure) std::rethrow_exception(outcome->failure);
  co_return QString(outcome->text);
}

void SpilledResults::discardSpilledFile(const Json& value) const {
  if (!value.is_string()) return;
  const QString path = QString::fromStdString(value.get<std::string>());
  if (isSpillPath(path)) removeQuietly(path);
}

void SpilledResults::discardSpilledResponse(const CoreMethodResponse& response) const {
  if (response.file) discardSpilledFile(Json(response.file->toStdString()));
  discardSpilledFile(response.result);
}

}  // namespace veldra
