#include "base/json.h"

#include <simdjson.h>

#include <cstring>
#include <limits>
#include <ostream>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace veldra {

std::ostream& operator<<(std::ostream& out, const JsonKey& key) { return out << key.view(); }

// A member is its key and its value: a large tree is mostly members.
static_assert(sizeof(Json::object_t::value_type) == 32);

JsonError::JsonError(QString path, QString reason)
    : std::runtime_error((path.isEmpty() ? reason : path + ": " + reason).toStdString()),
      path_(std::move(path)),
      reason_(std::move(reason)) {}

JsonError JsonError::within(const QString& outer) const {
  if (path_.isEmpty()) return JsonError(outer, reason_);
  const QString joined = path_.startsWith('[') ? outer + path_ : outer + "." + path_;
  return JsonError(joined, reason_);
}

QString jsonTypeName(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return QStringLiteral("null");
    case Json::value_t::object: return QStringLiteral("object");
    case Json::value_t::array: return QStringLiteral("list");
    case Json::value_t::string: return QStringLiteral("string");
    case Json::value_t::boolean: return QStringLiteral("boolean");
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return QStringLiteral("integer");
    case Json::value_t::number_float: return QStringLiteral("number");
    default: return QStringLiteral("value");
  }
}

int jsonNestingDepth(const char* begin, const char* end, int limit) {
  int depth = 0, deepest = 0;
  bool inString = false;
  for (const char* p = begin; p != end; ++p) {
    const char c = *p;
    if (inString) {
      if (c == '\\') {
        if (p + 1 != end) ++p;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > deepest) {
        deepest = depth;
        if (deepest > limit) break;
      }
    } else if (c == ']' || c == '}') {
      if (depth > 0) --depth;
    }
  }
  return deepest;
}

namespace {

// Builds the tree as the library's own parser does (a repeated key keeps its first place and
// its last value), but finds the keys of a large object through a hash: the ordered map
// searches its entries on every insert, which made reading an object of many keys quadratic.
class TreeBuilder {
 public:
  explicit TreeBuilder(Json& root) : root_(root) {}

  bool null() { return put(nullptr); }
  bool boolean(bool v) { return put(v); }
  bool number_integer(Json::number_integer_t v) { return put(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return put(v); }
  bool number_float(Json::number_float_t v, const std::string&) { return put(v); }
  bool string(std::string& v) { return put(std::move(v)); }
  bool binary(Json::binary_t& v) { return put(Json::binary(std::move(v))); }
  bool start_object(std::size_t) { return open(Json::object()); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(std::string& key) {
    Frame& f = open_.back();
    auto& entries = f.entries;
    if (f.keys.empty() && entries.size() < kHashedFrom) {
      for (auto& entry : entries) {
        if (entry.first == key) {
          f.slot = &entry.second;
          return true;
        }
      }
    } else {
      if (f.keys.empty()) {
        for (std::size_t i = 0; i < entries.size(); ++i) f.keys.emplace(entries[i].first, i);
      }
      if (const auto it = f.keys.find(key); it != f.keys.end()) {
        f.slot = &entries[it->second].second;
        return true;
      }
      f.keys.emplace(key, entries.size());
    }
    entries.emplace_back(std::move(key), Json());
    f.slot = &entries.back().second;
    return true;
  }

  [[noreturn]] bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    throw JsonError({}, QString::fromUtf8(e.what()));
  }

 private:
  static constexpr std::size_t kHashedFrom = 32;
  struct Frame {
    Json* value = nullptr;
    Json* slot = nullptr;  // the value of the key just read (objects)
    // An object's entries until it closes: the object's own vector holds pairs with a const
    // key, which it copies (values and all) each time it grows.
    std::vector<std::pair<std::string, Json>> entries;
    std::unordered_map<std::string, std::size_t> keys;
  };

  // The place of the next value. A container's place stays valid while it is open: nothing is
  // added to its parent until it closes.
  Json* place() {
    if (open_.empty()) return &root_;
    Frame& f = open_.back();
    if (f.value->is_array()) {
      f.value->get_ref<Json::array_t&>().emplace_back();
      return &f.value->get_ref<Json::array_t&>().back();
    }
    return f.slot;
  }
  template <typename V>
  bool put(V&& v) {
    *place() = Json(std::forward<V>(v));
    return true;
  }
  bool open(Json empty) {
    Json* at = place();
    *at = std::move(empty);
    open_.push_back(Frame{at, nullptr, {}, {}});
    return true;
  }
  bool close() {
    Frame& f = open_.back();
    if (f.value->is_object()) {
      auto& object = f.value->get_ref<Json::object_t&>();
      object.reserve(f.entries.size());
      for (auto& [key, value] : f.entries) object.emplace_back(std::move(key), std::move(value));
    }
    open_.pop_back();
    return true;
  }

  Json& root_;
  std::vector<Frame> open_;
};

// The fast path: simdjson checks the whole text, then the tree is built from its document.
// Anything it refuses goes to the library's parser, whose result or error is the one given, so
// the two only need to agree on what simdjson accepts.
class FastBuilder {
 public:
  Json build(simdjson::dom::element e) {
    using Type = simdjson::dom::element_type;
    switch (e.type()) {
      case Type::ARRAY: {
        Json out = Json::array();
        auto& items = out.get_ref<Json::array_t&>();
        const simdjson::dom::array array = e.get_array().value_unsafe();
        items.reserve(array.size());
        for (const simdjson::dom::element item : array) items.push_back(build(item));
        return out;
      }
      case Type::OBJECT: return buildObject(e.get_object().value_unsafe());
      case Type::INT64: {
        // The library types a non-negative integer unsigned (a "-0" never gets here).
        const std::int64_t v = e.get_int64().value_unsafe();
        return v >= 0 ? Json(static_cast<Json::number_unsigned_t>(v)) : Json(v);
      }
      case Type::UINT64: return Json(e.get_uint64().value_unsafe());
      case Type::DOUBLE: return Json(e.get_double().value_unsafe());
      case Type::STRING: {
        const std::string_view s = e.get_string().value_unsafe();
        return Json(std::string(s));
      }
      case Type::BOOL: return Json(e.get_bool().value_unsafe());
      case Type::NULL_VALUE: break;
    }
    return Json();
  }

 private:
  static constexpr std::size_t kHashedFrom = 32;

  // A repeated key keeps its first place and its last value, as the library's parser has it.
  Json buildObject(const simdjson::dom::object object) {
    Json out = Json::object();
    auto& members = out.get_ref<Json::object_t&>();
    const std::size_t size = object.size();
    members.reserve(size);
    if (size < kHashedFrom) {
      for (const simdjson::dom::key_value_pair field : object) {
        Json* slot = nullptr;
        for (auto& member : members) {
          if (member.first == field.key) {
            slot = &member.second;
            break;
          }
        }
        if (slot != nullptr) {
          *slot = build(field.value);
        } else {
          members.emplace_back(JsonKey(field.key), build(field.value));
        }
      }
      return out;
    }
    std::unordered_map<std::string_view, std::size_t> places;
    places.reserve(size);
    for (const simdjson::dom::key_value_pair field : object) {
      const auto [it, fresh] = places.emplace(field.key, members.size());
      if (fresh) {
        members.emplace_back(JsonKey(field.key), build(field.value));
      } else {
        (members.begin() + static_cast<std::ptrdiff_t>(it->second))->second = build(field.value);
      }
    }
    return out;
  }
};

// Whether the text may hold the integer "-0", which the library types signed and simdjson
// cannot tell from "0". A string holding such a text only sends the read the slower way.
bool mayHoldNegativeZero(const char* begin, const char* end) {
  for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '-', end - p))) != nullptr; ++p) {
    if (end - p < 2 || p[1] != '0') continue;
    const char after = end - p > 2 ? p[2] : ' ';
    if (after == '.' || after == 'e' || after == 'E') continue;
    const char before = p == begin ? ' ' : p[-1];
    if (before == ':' || before == '[' || before == ',' || before == ' ' || before == '\t' || before == '\n' ||
        before == '\r') {
      return true;
    }
  }
  return false;
}

std::optional<Json> parseFast(const char* begin, const char* end) {
  const auto size = static_cast<std::size_t>(end - begin);
  if (size == 0 || mayHoldNegativeZero(begin, end)) return std::nullopt;
  simdjson::dom::parser parser;
  if (parser.allocate(size, kMaxNestingDepth) != simdjson::SUCCESS) return std::nullopt;
  simdjson::dom::element root;
  if (parser.parse(begin, size).get(root) != simdjson::SUCCESS) return std::nullopt;
  return FastBuilder().build(root);
}

Json parseSlow(const char* begin, const char* end) {
  if (jsonNestingDepth(begin, end) > kMaxNestingDepth) {
    throw JsonError({}, QStringLiteral("lists and objects nest deeper than %1 levels").arg(kMaxNestingDepth));
  }
  // A syntax error, or a number no double holds, is thrown by the builder as a JsonError.
  Json result;
  TreeBuilder builder(result);
  Json::sax_parse(begin, end, &builder);
  return result;
}

}  // namespace

Json parseJson(const char* begin, const char* end) {
  if (auto fast = parseFast(begin, end)) return std::move(*fast);
  return parseSlow(begin, end);
}

Json parseJson(const QByteArray& text) { return parseJson(text.constBegin(), text.constEnd()); }

Json parseJson(const QString& text) { return parseJson(text.toUtf8()); }

QByteArray dumpJson(const Json& value) {
  const std::string s = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

QString dumpJsonText(const Json& value) { return QString::fromUtf8(dumpJson(value)); }

namespace {
[[noreturn]] void wrongType(const char* expected, const Json& j) {
  throw JsonError({}, QStringLiteral("expected %1, found %2").arg(QLatin1String(expected), jsonTypeName(j)));
}
}  // namespace

QString JsonValue<QString>::read(const Json& j) {
  if (!j.is_string()) wrongType("a string", j);
  return QString::fromStdString(j.get_ref<const std::string&>());
}

bool JsonValue<bool>::read(const Json& j) {
  if (!j.is_boolean()) wrongType("a boolean", j);
  return j.get<bool>();
}

qint64 JsonValue<qint64>::read(const Json& j) {
  if (j.is_number_unsigned()) {
    const auto u = j.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) wrongType("a 64-bit integer", j);
    return static_cast<qint64>(u);
  }
  if (!j.is_number_integer()) wrongType("an integer", j);
  return j.get<qint64>();
}

int JsonValue<int>::read(const Json& j) {
  const qint64 v = JsonValue<qint64>::read(j);
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
    throw JsonError({}, QStringLiteral("integer %1 out of range").arg(v));
  }
  return static_cast<int>(v);
}

double JsonValue<double>::read(const Json& j) {
  if (!j.is_number()) wrongType("a number", j);
  return j.get<double>();
}

QStringList JsonValue<QStringList>::read(const Json& j) {
  if (!j.is_array()) wrongType("a list", j);
  QStringList out;
  out.reserve(static_cast<qsizetype>(j.size()));
  for (std::size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_string()) {
      throw JsonError(QStringLiteral("[%1]").arg(i), "expected a string, found " + jsonTypeName(j[i]));
    }
    out.push_back(QString::fromStdString(j[i].get_ref<const std::string&>()));
  }
  return out;
}

Json JsonValue<QStringList>::write(const QStringList& v) {
  Json out = Json::array();
  for (const auto& s : v) out.push_back(s.toStdString());
  return out;
}

JsonIn::JsonIn(const Json& value) : object_(value) {
  if (!value.is_object()) wrongType("an object", value);
}

const Json* JsonIn::find(const char* key) const {
  auto it = object_.find(key);
  return it == object_.end() ? nullptr : &*it;
}

}  // namespace veldra
