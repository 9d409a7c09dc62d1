#include "base/plain_yaml.h"

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/parser.h>

#include <charconv>
#include <cmath>
#include <istream>
#include <limits>
#include <streambuf>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/yaml_writer.h"

namespace veldra {
namespace {

constexpr std::string_view kPlainTag = "?";
constexpr std::string_view kMergeTag = "tag:yaml.org,2002:merge";

// Reads the caller's bytes in place.
class ViewBuf : public std::streambuf {
 public:
  explicit ViewBuf(std::string_view s) {
    char* p = const_cast<char*>(s.data());
    setg(p, p, p + s.size());
  }
};

bool allOf(std::string_view s, std::size_t from, bool (*pred)(char)) {
  if (from >= s.size()) return false;
  for (std::size_t i = from; i < s.size(); ++i) {
    if (!pred(s[i])) return false;
  }
  return true;
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isOctal(char c) { return c >= '0' && c <= '7'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::optional<Json> parseInteger(std::string_view s) {
  std::size_t i = 0;
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    i = 1;
  }
  int base = 10;
  if (s.size() > i + 2 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'o')) {
    if (i != 0) return std::nullopt;  // the core schema gives no sign to 0x and 0o
    base = s[i + 1] == 'x' ? 16 : 8;
    i += 2;
    if (!allOf(s, i, base == 16 ? isHex : isOctal)) return std::nullopt;
  } else if (!allOf(s, i, isDigit)) {
    return std::nullopt;
  }
  std::uint64_t magnitude = 0;
  const auto r = std::from_chars(s.data() + i, s.data() + s.size(), magnitude, base);
  if (r.ec == std::errc::result_out_of_range) {
    if (base != 10) return std::nullopt;
    double d = 0;
    // Too long for 64 bits: a real (from_chars takes no plus sign).
    std::from_chars(s.data() + (s[0] == '+' ? 1 : 0), s.data() + s.size(), d);
    return Json(d);
  }
  if (!negative) {
    if (magnitude <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return Json(static_cast<std::int64_t>(magnitude));
    }
    return Json(magnitude);
  }
  if (magnitude <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) {
    return Json(static_cast<std::int64_t>(0 - magnitude));
  }
  double d = 0;
  std::from_chars(s.data(), s.data() + s.size(), d);
  return Json(d);
}

// The power of ten of the first significant digit of a real's text (0 for "1.5", -3 for
// "0.001", 2 for "1e2"), clamped far beyond the range of a double.
long long decimalExponent(std::string_view s) {
  constexpr long long kFar = 1'000'000'000;
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  long long position = 0;  // the first significant digit's power before the exponent
  bool found = false;
  long long intDigits = 0;
  for (; i < s.size() && isDigit(s[i]); ++i, ++intDigits) {
    if (!found && s[i] != '0') {
      found = true;
      position = -intDigits;  // fixed below once the integer part's length is known
    }
  }
  if (found) position += intDigits - 1;
  if (i < s.size() && s[i] == '.') {
    ++i;
    for (long long f = 1; i < s.size() && isDigit(s[i]); ++i, ++f) {
      if (!found && s[i] != '0') {
        found = true;
        position = -f;
      }
    }
  }
  long long exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    const bool negative = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    for (; i < s.size() && isDigit(s[i]); ++i) exponent = std::min(kFar, exponent * 10 + (s[i] - '0'));
    if (negative) exponent = -exponent;
  }
  return found ? position + exponent : -kFar;
}

// [-+]? ( \. [0-9]+ | [0-9]+ ( \. [0-9]* )? ) ( [eE] [-+]? [0-9]+ )?
std::optional<Json> parseReal(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  const std::string_view rest = s.substr(i);
  if (rest == ".inf" || rest == ".Inf" || rest == ".INF") {
    return Json(s[0] == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity());
  }
  if (s == ".nan" || s == ".NaN" || s == ".NAN") return Json(std::numeric_limits<double>::quiet_NaN());
  std::size_t intDigits = 0, fracDigits = 0;
  while (i < s.size() && isDigit(s[i])) ++i, ++intDigits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isDigit(s[i])) ++i, ++fracDigits;
  }
  if (intDigits == 0 && fracDigits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    if (!allOf(s, i, isDigit)) return std::nullopt;
    i = s.size();
  }
  if (i != s.size()) return std::nullopt;
  const std::string_view digits = s[0] == '+' ? s.substr(1) : s;
  double d = 0;
  const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), d);
  if (r.ec == std::errc::result_out_of_range) {
    // Beyond the range of a double: infinity or zero with the sign of the text.
    const double magnitude = decimalExponent(digits) < 0 ? 0.0 : std::numeric_limits<double>::infinity();
    return Json(s[0] == '-' ? -magnitude : magnitude);
  }
  return Json(d);
}

Json typePlainScalar(const std::string& s) {
  if (s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL") return nullptr;
  if (s == "true" || s == "True" || s == "TRUE") return true;
  if (s == "false" || s == "False" || s == "FALSE") return false;
  const char c = s[0];
  if (isDigit(c) || c == '-' || c == '+' || c == '.') {
    if (auto n = parseInteger(s)) return *n;
    if (auto r = parseReal(s)) return *r;
  }
  return s;
}

// yaml-cpp turns the escapes \N and \_ into the single bytes 0x85 and 0xA0 rather than
// UTF-8; put the code points back. Valid UTF-8 around them is left alone.
std::string repairEscapedBytes(const std::string& s) {
  std::string out;
  std::size_t i = 0, run = 0;
  auto continuation = [&](std::size_t k) {
    return k < s.size() && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80;
  };
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
    bool valid = length > 0;
    for (std::size_t k = 1; valid && k < length; ++k) valid = continuation(i + k);
    if (valid) {
      i += length;
      continue;
    }
    if (out.empty()) out.reserve(s.size() + 4);
    out.append(s, run, i - run);
    if (b == 0x85 || b == 0xA0) {
      out += '\xC2';
      out += static_cast<char>(b);
    } else {
      out += static_cast<char>(b);
    }
    run = ++i;
  }
  if (run == 0) return s;
  out.append(s, run, std::string::npos);
  return out;
}

bool isAscii(const std::string& s) {
  for (const char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

Json typeTaggedScalar(const std::string& tag, const std::string& s) {
  if (tag == kPlainTag) return typePlainScalar(s);
  static const std::string prefix = "tag:yaml.org,2002:";
  if (tag.rfind(prefix, 0) == 0) {
    const std::string kind = tag.substr(prefix.size());
    if (kind == "int" || kind == "float" || kind == "bool" || kind == "null") {
      Json typed = typePlainScalar(s);
      const bool fits = (kind == "int" && typed.is_number_integer()) ||
                        (kind == "float" && typed.is_number()) || (kind == "bool" && typed.is_boolean()) ||
                        (kind == "null" && typed.is_null());
      if (fits) return kind == "float" ? Json(typed.get<double>()) : typed;
    }
  }
  return s;
}

// The text form of a mapping key (a number key 1 becomes "1").
std::string keyText(const Json& key) {
  switch (key.type()) {
    case Json::value_t::string:
      return key.get<std::string>();
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return key.get<bool>() ? "true" : "false";
    case Json::value_t::number_integer:
      return std::to_string(key.get<std::int64_t>());
    case Json::value_t::number_unsigned:
      return std::to_string(key.get<std::uint64_t>());
    case Json::value_t::number_float:
      return formatYamlReal(key.get<double>());
    default:
      // A complex key: its JSON text, bytes that are no UTF-8 replaced.
      return key.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
}

// Nodes and scalar bytes (keys included) of a value the reader built, so no deeper than
// the depth limit.
struct Size {
  std::size_t nodes = 1;
  std::size_t bytes = 0;
  Size& operator+=(const Size& o) {
    nodes += o.nodes;
    bytes += o.bytes;
    return *this;
  }
};

Size scalarSize(const Json& v) { return Size{1, v.is_string() ? v.get_ref<const std::string&>().size() : 1}; }

Size sizeOf(const Json& v) {
  if (!v.is_structured()) return scalarSize(v);
  Size size;
  if (v.is_object()) {
    for (auto it = v.begin(); it != v.end(); ++it) {
      size.bytes += it.key().size();
      size += sizeOf(it.value());
    }
  } else {
    for (const auto& child : v) size += sizeOf(child);
  }
  return size;
}

class Builder : public YAML::EventHandler {
 public:
  Builder(const PlainYamlLimits& limits, std::size_t textBytes) : limits_(limits), textBytes_(textBytes) {}

  Json takeRoot() { return std::move(root_); }
  bool hasRoot() const { return done_; }

  void OnDocumentStart(const YAML::Mark&) override {}
  void OnDocumentEnd() override {}

  void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    addValue(mark, Json(nullptr), anchor, false);
  }

  void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    const auto found = anchors_.find(anchor);
    if (found == anchors_.end()) throw YamlException(at(mark, "unknown alias"));
    charge(mark, found->second.size);
    addValue(mark, found->second.value, 0, isMergeText(found->second.value), found->second.size);
  }

  void OnScalar(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                const std::string& value) override {
    ++ownNodes_;
    // A key whose text is "<<" merges, quoted or not (and so does the merge tag).
    const bool mergeKey = value == "<<" || tag == kMergeTag;
    const Size size{1, value.size()};
    // Bytes that are no UTF-8 are decided here, once, as the writer would write them, so
    // keys that differ only there collide now rather than in a file written later.
    std::string text = tag != kPlainTag && value.find_first_of("\x85\xA0") != std::string::npos
                           ? repairEscapedBytes(value)
                           : value;
    if (!isAscii(text)) text = replaceInvalidUtf8(text);
    addValue(mark, typeTaggedScalar(tag, text), anchor, mergeKey, size);
  }

  void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                       YAML::EmitterStyle::value) override {
    open(mark, Json::array(), anchor);
  }
  void OnSequenceEnd() override { close(); }

  void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                  YAML::EmitterStyle::value style) override {
    open(mark, Json::object(), anchor);
    // The reader's mapping of one pair without a key ("[: v]"), the form it also misreads
    // an explicit empty key with (below).
    stack_.back().keyless = style == YAML::EmitterStyle::Default;
  }
  void OnMapEnd() override { close(); }

 private:
  struct Frame {
    Json value;
    YAML::anchor_t anchor = 0;
    YAML::Mark mark;
    Size size;
    // Mappings: the pending key, and the merge sources in document order.
    std::optional<std::string> key;
    Json keyValue;  // the pending key as read (1 and "1" share the text "1")
    bool keyIsMerge = false;
    YAML::Mark keyMark;
    std::vector<Json> mergeSources;
    // A mapping's entries until it closes: the object's own vector, of pairs with a const
    // key, copied every value (a whole subscription's proxies) each time it grew.
    std::vector<std::pair<std::string, Json>> entries;
    std::unordered_map<std::string, std::size_t> keys;  // past a few entries
    // The keys as read, per entry; keys read after the first with the same text form.
    std::vector<Json> keyValues;
    std::vector<std::pair<std::size_t, Json>> sameTextKeys;
    bool keyless = false;
    // An explicit empty key the reader misread: the value it reports after it stands for
    // nothing when it is a null placed before this mark.
    std::optional<YAML::Mark> misreadKeyAt;
  };
  struct Anchored {
    Json value;
    Size size;
  };

  static QString at(const YAML::Mark& mark, const char* what) {
    return QStringLiteral("yaml-cpp: error at line %1, column %2: %3")
        .arg(mark.line + 1)
        .arg(mark.column + 1)
        .arg(QString::fromUtf8(what));
  }

  void charge(const YAML::Mark& mark, const Size& size) {
    copiedNodes_ += size.nodes;
    copiedBytes_ += size.bytes;
    if (copiedNodes_ > limits_.aliasNodesBase + limits_.aliasNodesPerNode * ownNodes_) {
      throw YamlException(at(mark, "aliases expand to more nodes than allowed"));
    }
    if (copiedBytes_ > limits_.aliasBytesBase + limits_.aliasBytesPerByte * textBytes_) {
      throw YamlException(at(mark, "aliases expand to more text than allowed"));
    }
  }

  void open(const YAML::Mark& mark, Json value, YAML::anchor_t anchor) {
    ++ownNodes_;
    if (stack_.size() >= limits_.maxDepth) throw YamlException(at(mark, "collections nest too deeply"));
    Frame f;
    f.value = std::move(value);
    f.anchor = anchor;
    f.mark = mark;
    stack_.push_back(std::move(f));
  }

  static bool isMergeText(const Json& v) { return v.is_string() && v.get_ref<const std::string&>() == "<<"; }
  static bool before(const YAML::Mark& a, const YAML::Mark& b) {
    return a.line < b.line || (a.line == b.line && a.column < b.column);
  }

  void close() {
    Frame f = std::move(stack_.back());
    stack_.pop_back();
    // yaml-cpp reads "? \n: v" (an explicit empty key, then its value) as a key that is the
    // mapping {null: v}, followed by a null value. No key of a mapping is a keyless pair
    // otherwise: take it as the key null with the value v.
    if (f.keyless && f.entries.size() == 1 && f.mergeSources.empty() && f.keyValues.size() == 1 &&
        f.keyValues[0].is_null() && f.anchor == 0 && !stack_.empty() && stack_.back().value.is_object() &&
        !stack_.back().key) {
      Frame& parent = stack_.back();
      parent.size += f.size;
      parent.key = f.entries[0].first;
      parent.keyValue = nullptr;
      parent.keyIsMerge = false;
      parent.keyMark = f.mark;
      addEntry(parent, std::move(f.entries[0].second));
      parent.misreadKeyAt = f.mark;
      return;
    }
    if (f.value.is_object()) {
      std::size_t merged = 0;
      for (const Json& source : f.mergeSources) merged += source.size();
      auto& object = f.value.get_ref<Json::object_t&>();
      object.reserve(f.entries.size() + merged);
      for (auto& [key, value] : f.entries) object.emplace_back(std::move(key), std::move(value));
      if (!f.mergeSources.empty()) {
        // Own keys win; earlier sources win over later ones; merged keys follow own keys.
        std::unordered_set<std::string> taken;
        for (const auto& entry : object) taken.insert(entry.first);
        for (const Json& source : f.mergeSources) {
          for (auto it = source.begin(); it != source.end(); ++it) {
            if (!taken.insert(it.key()).second) continue;
            object.emplace_back(it.key(), it.value());
            f.size += sizeOf(it.value());
            f.size.bytes += it.key().size();
          }
        }
      }
    }
    addValue(f.mark, std::move(f.value), f.anchor, false, f.size);
  }

  static constexpr std::size_t kHashedFrom = 16;
  // Where the mapping being read holds the key already, if it does.
  static std::optional<std::size_t> entryOf(Frame& f, const std::string& key) {
    if (f.keys.empty()) {
      if (f.entries.size() < kHashedFrom) {
        for (std::size_t i = 0; i < f.entries.size(); ++i) {
          if (f.entries[i].first == key) return i;
        }
        return std::nullopt;
      }
      for (std::size_t i = 0; i < f.entries.size(); ++i) f.keys.emplace(f.entries[i].first, i);
    }
    const auto found = f.keys.find(key);
    if (found == f.keys.end()) return std::nullopt;
    return found->second;
  }

  void addValue(const YAML::Mark& mark, Json value, YAML::anchor_t anchor, bool mergeKey, Size size = {}) {
    if (anchor != 0) {
      // Keeping an anchored value is a copy too; nested anchors would otherwise copy the
      // same nodes once per level.
      if (size.nodes > 1) charge(mark, size);
      anchors_[anchor] = Anchored{value, size};
    }
    if (stack_.empty()) {
      root_ = std::move(value);
      done_ = true;
      return;
    }
    Frame& parent = stack_.back();
    parent.size += size;
    if (parent.value.is_array()) {
      parent.value.push_back(std::move(value));
      return;
    }
    if (parent.misreadKeyAt) {
      const YAML::Mark misread = *parent.misreadKeyAt;
      parent.misreadKeyAt.reset();
      if (value.is_null() && anchor == 0 && before(mark, misread)) return;
      // A second value after the empty key: another entry with the empty key.
      parent.key = "null";
      parent.keyValue = nullptr;
      parent.keyIsMerge = false;
      parent.keyMark = mark;
    }
    if (!parent.key) {
      parent.key = keyText(value);
      parent.keyIsMerge = mergeKey;
      parent.keyMark = mark;
      parent.keyValue = std::move(value);
      return;
    }
    if (parent.keyIsMerge) {
      if (value.is_array()) {
        for (auto& element : value) {
          if (element.is_object()) parent.mergeSources.push_back(std::move(element));
        }
      } else if (value.is_object()) {
        parent.mergeSources.push_back(std::move(value));
      }
      parent.key.reset();
      parent.keyIsMerge = false;
      return;
    }
    addEntry(parent, std::move(value));
  }

  // Stores the pending key's entry. Keys equal as read repeat a key; keys that differ as read
  // but share a text form (1 and "1") are one entry, the later value winning.
  void addEntry(Frame& parent, Json value) {
    std::string key = std::move(*parent.key);
    Json keyValue = std::move(parent.keyValue);
    parent.key.reset();
    parent.keyIsMerge = false;
    if (const std::optional<std::size_t> found = entryOf(parent, key)) {
      bool repeated = parent.keyValues[*found] == keyValue;
      for (const auto& [index, other] : parent.sameTextKeys) repeated = repeated || (index == *found && other == keyValue);
      if (repeated) throw YamlException(at(parent.keyMark, "duplicate mapping key"));
      parent.sameTextKeys.emplace_back(*found, std::move(keyValue));
      parent.entries[*found].second = std::move(value);
      return;
    }
    if (!parent.keys.empty()) parent.keys.emplace(key, parent.entries.size());
    parent.entries.emplace_back(std::move(key), std::move(value));
    parent.keyValues.push_back(std::move(keyValue));
  }

  const PlainYamlLimits& limits_;
  std::vector<Frame> stack_;
  std::unordered_map<YAML::anchor_t, Anchored> anchors_;
  Json root_;
  bool done_ = false;
  std::size_t textBytes_;
  std::size_t ownNodes_ = 0;
  std::size_t copiedNodes_ = 0;
  std::size_t copiedBytes_ = 0;
};

}  // namespace

Json loadPlainYaml(std::string_view text, const PlainYamlLimits& limits) {
  ViewBuf buf(text);
  std::istream in(&buf);
  try {
    YAML::Parser parser(in);
    Builder builder(limits, text.size());
    if (!parser.HandleNextDocument(builder)) return nullptr;
    Json root = builder.takeRoot();
    Builder rest(limits, text.size());
    if (parser.HandleNextDocument(rest)) throw YamlException("Only expected one document.");
    return root;
  } catch (const YAML::Exception& e) {
    throw YamlException(QString::fromStdString(e.what()));
  } catch (const Json::exception& e) {
    throw YamlException(QString::fromStdString(e.what()));
  }
}

Json loadPlainYaml(const QString& text, const PlainYamlLimits& limits) {
  return loadPlainYaml(text.toUtf8(), limits);
}

Yaml& Yaml::instance() {
  static Yaml shared;
  return shared;
}

std::string Yaml::encode(const Json& value) const { return writeYaml(value); }
QString Yaml::encodeText(const Json& value) const { return writeYamlText(value); }

}  // namespace veldra
