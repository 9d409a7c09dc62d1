/*
 * Turns a JSON value tree into block-style YAML text. Each call uses one writer, which walks the
 * tree depth first and appends to a single buffer, while the indentation travels down as an
 * argument. Before a key or text is written, helpers test whether it can stand plain or as a
 * literal block; double quotes are the fallback. Those tests, the quoting and the separate
 * replacement of broken bytes share one UTF-8 decoder, so they agree on what counts as invalid.
 */
#include "base/yaml_writer.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <unordered_map>

#include "base/plain_yaml.h"

namespace veldra {
namespace {

// One decoded code point of UTF-8 text. `bad` marks bytes that are no valid UTF-8 or an
// encoded surrogate: text can only carry those unpaired, and they are written as U+FFFD.
struct CodePoint {
  char32_t value;
  int length;
  bool bad;
};

// Decodes the code point starting at byte i, which must lie inside s. A malformed sequence counts
// as one bad byte and decoding resumes at the next, so E2 82 at the end of a text yields two bad
// results. An encoded surrogate such as ED A0 80 is consumed whole and yields one.
CodePoint decodeAt(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return {b0, 1, false};
  int length;
  char32_t cp;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    cp = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    cp = b0 & 0x07;
  } else {
    return {0xFFFD, 1, true};
  }
  if (i + length > s.size()) return {0xFFFD, 1, true};
  for (int k = 1; k < length; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return {0xFFFD, 1, true};
    cp = (cp << 6) | (b & 0x3F);
  }
  const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
  if (overlong || cp > 0x10FFFF) return {0xFFFD, 1, true};
  if (cp >= 0xD800 && cp <= 0xDFFF) return {0xFFFD, length, true};
  return {cp, length, false};
}

// TAB and line feed pass here because literal blocks carry them as they are; appendQuoted catches
// them with a test of its own.
bool needsEscape(char32_t cp) {
  return (cp < 0x20 && cp != 9 && cp != 10) || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 ||
         cp == 0x2029 || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFEFF || cp == 0xFFFE ||
         cp == 0xFFFF;
}

// The white-space class of the key patterns (Unicode white space).
bool isWhite(char32_t cp) {
  switch (cp) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0xA0:
    case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
    case 0xFEFF:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

// Any code point needing escape, or invalid UTF-8.
bool anyNeedsEscape(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b >= 0x20 && b < 0x7F) {
      ++i;
      continue;
    }
    const CodePoint c = decodeAt(s, i);
    if (c.bad || needsEscape(c.value)) return true;
    i += c.length;
  }
  return false;
}

bool isNonStringPlainKey(std::string_view k) {
  static constexpr std::string_view words[] = {
      "~",   "null",  "Null",  "NULL", "y",   "Y",   "yes", "Yes",   "YES",   "n",     "N",
      "no",  "No",    "NO",    "true", "True", "TRUE", "false", "False", "FALSE", "on", "On",
      "ON",  "off",   "Off",   "OFF",  "="};
  for (auto w : words) {
    if (k == w) return true;
  }
  // Anything that starts like a number: an optional sign, an optional point, a digit.
  std::size_t i = 0;
  if (i < k.size() && (k[i] == '-' || k[i] == '+')) ++i;
  std::size_t j = i;
  if (j < k.size() && k[j] == '.') ++j;
  if (j < k.size() && k[j] >= '0' && k[j] <= '9') return true;
  // [-+]?\.(inf|Inf|INF)
  const std::string_view rest = k.substr(i);
  if (rest == ".inf" || rest == ".Inf" || rest == ".INF") return true;
  return k == ".nan" || k == ".NaN" || k == ".NAN";
}

// Tells whether punctuation or white space would break the key as a plain scalar. It reads k[0],
// so isPlainKey must rule out an empty key first.
bool isUnsafePlainKey(std::string_view k) {
  // Starts with white space or an indicator character.
  const auto first = static_cast<unsigned char>(k[0]);
  if (std::string_view("-?:,[]{}#&*!|>'\"%@`").find(static_cast<char>(first)) != std::string_view::npos) {
    return true;
  }
  bool prevWhite = false;
  char32_t last = 0;
  for (std::size_t i = 0; i < k.size();) {
    const CodePoint c = decodeAt(k, i);
    const char32_t cp = c.value;
    if (i == 0 && isWhite(cp)) return true;
    if (cp == '\t' || cp == '\n') return true;
    // A colon ends a key when a space or the end of the key follows: a:b stays plain, "a: b" is
    // refused here and "a:" by the final test on the last character.
    if (cp == ':' && i + 1 < k.size() && k[i + 1] == ' ') return true;
    if (cp == '#' && prevWhite) return true;
    prevWhite = isWhite(cp);
    last = cp;
    i += c.length;
  }
  return isWhite(last) || last == ':';
}

bool isPlainKey(std::string_view k) {
  if (k.empty()) return false;
  // A plain "<<" is a merge key to YAML readers.
  if (k == "<<") return false;
  if (isUnsafePlainKey(k)) return false;
  if (isNonStringPlainKey(k)) return false;
  return !anyNeedsEscape(k);
}

// A plain scalar at the start of a line that reads as a document marker.
bool startsWithDocumentMarker(std::string_view k) {
  if (k.size() < 3) return false;
  const std::string_view head = k.substr(0, 3);
  if (head != "---" && head != "...") return false;
  return k.size() == 3 || k[3] == ' ' || k[3] == '\t';
}

// A literal block must give back the exact text. Leading white space would disturb the indentation
// that readers detect, and of several final line feeds the block would keep one. The search starts
// at index 1, so "\nabc", whose sole line feed comes first, is quoted, while "a\n" fits.
bool fitsLiteral(std::string_view s) {
  if (s.empty() || s[0] == ' ' || s[0] == '\t') return false;
  if (s.find('\n', 1) == std::string_view::npos) return false;
  if (s.size() >= 2 && s[s.size() - 1] == '\n' && s[s.size() - 2] == '\n') return false;
  return !anyNeedsEscape(s);
}

void appendEscape(std::string& out, char32_t cp) {
  switch (cp) {
    case 0: out += "\\0"; return;
    case 7: out += "\\a"; return;
    case 8: out += "\\b"; return;
    case 9: out += "\\t"; return;
    case 10: out += "\\n"; return;
    case 11: out += "\\v"; return;
    case 12: out += "\\f"; return;
    case 13: out += "\\r"; return;
    case 27: out += "\\e"; return;
    case 0x85: out += "\\N"; return;
    case 0x2028: out += "\\L"; return;
    case 0x2029: out += "\\P"; return;
    default: break;
  }
  static constexpr char hex[] = "0123456789abcdef";
  if (cp <= 0xFF) {
    out += "\\x";
    out += hex[(cp >> 4) & 0xF];
    out += hex[cp & 0xF];
  } else {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += hex[(cp >> shift) & 0xF];
  }
}

// Copies unchanged stretches in one append and breaks them where an escape is due. For a"b the
// quote at index 1 flushes a, writes \" and sets run to 2; the closing append then adds b.
void appendQuoted(std::string& out, std::string_view s) {
  out += '"';
  std::size_t run = 0;  // start of the pending run of bytes copied unchanged
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\') {
      ++i;
      continue;
    }
    if (b == '"' || b == '\\') {
      out.append(s.substr(run, i - run));
      out += '\\';
      out += static_cast<char>(b);
      run = ++i;
      continue;
    }
    const CodePoint c = decodeAt(s, i);
    // Inside quotes TAB and line feed are escaped too.
    if (!c.bad && c.value >= 0x20 && !needsEscape(c.value)) {
      i += c.length;
      continue;
    }
    out.append(s.substr(run, i - run));
    if (c.bad) {
      out += "\xEF\xBF\xBD";
    } else {
      appendEscape(out, c.value);
    }
    i += c.length;
    run = i;
  }
  out.append(s.substr(run));
  out += '"';
}

}  // namespace

std::string replaceInvalidUtf8(std::string_view text) {
  std::string out;
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const CodePoint c = decodeAt(text, i);
    if (c.bad) {
      if (out.empty()) out.reserve(text.size() + 8);
      out.append(text.substr(run, i - run));
      out += "\xEF\xBF\xBD";
      run = i + c.length;
    }
    i += c.length;
  }
  // Each replacement moves run past at least one byte, so zero means that nothing was replaced.
  if (run == 0) return std::string(text);
  out.append(text.substr(run));
  return out;
}

namespace {

constexpr std::size_t kMaxImplicitKey = 1024;

// Writes one tree and is then spent, as take() moves the buffer out. Filled collections go through
// entries and items, everything else through scalar, and each of these leaves the buffer just
// after a line feed, where the next element can start.
class YamlWriter {
 public:
  std::string take() { return std::move(out_); }

  void document(const Json& v) {
    if (v.is_object() && !v.empty()) {
      entries(v, 0, false);
    } else if (isList(v) && !empty(v)) {
      items(v, 0, false);
    } else {
      scalar(v, 2);
    }
  }

 private:
  static bool isList(const Json& v) { return v.is_array() || v.is_binary(); }
  static bool empty(const Json& v) { return v.is_binary() ? v.get_binary().empty() : v.empty(); }

  void indent(int n) { out_.append(static_cast<std::size_t>(n), ' '); }

  // A collection written at indentation `i` nests i / 2 + 1 deep.
  static void checkDepth(int i) {
    if (i / 2 + 1 > kMaxNestingDepth) {
      throw YamlException(QStringLiteral("The value nests deeper than %1 levels").arg(kMaxNestingDepth));
    }
  }

  // Writes a non-empty map at indentation i. With inl the first key continues the line that
  // already holds the list dash, so it gets no indentation; later keys line up under it.
  void entries(const Json& map, int i, bool inl) {
    checkDepth(i);
    for (auto it = map.begin(); it != map.end(); ++it) {
      if (!inl) indent(i);
      inl = false;
      const std::size_t start = out_.size();
      key(it.key(), i);
      // Implicit keys are limited to 1024 characters; longer ones take the explicit form.
      if (out_.size() - start > kMaxImplicitKey) {
        // The length counts written bytes, quotes and escapes included. That is at least the
        // number of characters, so the explicit form may come early but not too late.
        out_.insert(start, "? ");
        out_ += '\n';
        indent(i);
      }
      out_ += ':';
      const Json& v = it.value();
      if (v.is_object() && !v.empty()) {
        out_ += '\n';
        entries(v, i + 2, false);
      } else if (isList(v) && !empty(v)) {
        out_ += '\n';
        items(v, i + 2, false);
      } else {
        out_ += ' ';
        scalar(v, i + 2);
      }
    }
  }

  void items(const Json& list, int i, bool inl) {
    checkDepth(i);
    if (list.is_binary()) {
      // Binary data comes out as a list of its byte values: bytes 01 FF become the items 1 and
      // 255.
      for (auto byte : list.get_binary()) {
        if (!inl) indent(i);
        inl = false;
        out_ += "- ";
        scalar(Json(static_cast<int>(byte)), i + 2);
      }
      return;
    }
    for (const Json& v : list) {
      if (!inl) indent(i);
      inl = false;
      out_ += "- ";
      if (v.is_object() && !v.empty()) {
        entries(v, i + 2, true);
      } else if (isList(v) && !empty(v)) {
        items(v, i + 2, true);
      } else {
        scalar(v, i + 2);
      }
    }
  }

  void key(const JsonKey& key, int i) {
    const std::string_view k = key;
    // The verdict is cached per key text, which pays off when many maps share their keys. The
    // document marker test stays outside the cache because it also depends on the indentation. A
    // key starting with --- is already refused for its dash, so that test matters for "..." alone.
    auto found = plainKeys_.find(k);
    if (found == plainKeys_.end()) found = plainKeys_.emplace(k, isPlainKey(k)).first;
    // Only a key at the line start can be taken for a document marker.
    if (found->second && !(i == 0 && startsWithDocumentMarker(k))) {
      out_ += k;
    } else {
      appendQuoted(out_, k);
    }
  }

  // Writes the value and the line feed that ends it; i is the indentation for literal lines.
  // Collections arrive here empty, because the callers send filled ones to entries or items.
  void scalar(const Json& v, int i) {
    switch (v.type()) {
      case Json::value_t::string: {
        const auto& s = v.get_ref<const std::string&>();
        if (fitsLiteral(s)) {
          literal(s, i);
        } else {
          appendQuoted(out_, s);
        }
        break;
      }
      case Json::value_t::object:
        checkDepth(i);
        out_ += "{}";
        break;
      case Json::value_t::array:
      case Json::value_t::binary:
        checkDepth(i);
        out_ += "[]";
        break;
      case Json::value_t::boolean:
        out_ += v.get<bool>() ? "true" : "false";
        break;
      case Json::value_t::number_integer:
        appendNumber(v.get<std::int64_t>());
        break;
      case Json::value_t::number_unsigned:
        appendNumber(v.get<std::uint64_t>());
        break;
      case Json::value_t::number_float:
        out_ += formatYamlReal(v.get<double>());
        break;
      default:
        out_ += "null";
        break;
    }
    out_ += '\n';
  }

  template <typename N>
  void appendNumber(N n) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, n);
    out_.append(buf, r.ptr);
  }

  // Expects a text that passed fitsLiteral. A line feed goes before each line and scalar adds the
  // last one, so "a\nb" gives |- followed by two indented lines.
  void literal(std::string_view s, int i) {
    out_ += '|';
    // A block whose first line is empty needs its indentation stated: readers take it from
    // the first non-empty line, which may be indented deeper than the block. (Otherwise the
    // first line starts the block with no extra indentation, so detection is exact.)
    if (s[0] == '\n') out_ += '2';
    // A bare | reads back with one final line feed and |- with none, so the indicator records
    // which of the two the text had.
    if (s.back() == '\n') {
      s.remove_suffix(1);
    } else {
      out_ += '-';
    }
    std::size_t start = 0;
    while (true) {
      const std::size_t end = s.find('\n', start);
      const std::string_view line = s.substr(start, end == std::string_view::npos ? s.npos : end - start);
      out_ += '\n';
      if (!line.empty()) {
        indent(i);
        out_ += line;
      }
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
  }

  std::string out_;
  // Views of the written value's keys, which outlive the writer.
  std::unordered_map<std::string_view, bool> plainKeys_;
};

}  // namespace

std::string formatYamlReal(double value) {
  if (std::isnan(value)) return ".nan";
  if (std::isinf(value)) return value > 0 ? ".inf" : "-.inf";
  char buf[40];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  std::string s(buf, r.ptr);
  // Readers of YAML 1.1 take a real only with a point in its mantissa.
  const auto e = s.find('e');
  const std::string_view mantissa = std::string_view(s).substr(0, e);
  // Without an exponent the point goes at the end, so 1 becomes 1.0; otherwise it goes before the
  // e, so 1e+21 becomes 1.0e+21.
  if (mantissa.find('.') == std::string_view::npos) s.insert(e == std::string::npos ? s.size() : e, ".0");
  return s;
}

std::string writeYaml(const Json& value) {
  YamlWriter writer;
  writer.document(value);
  return writer.take();
}

QString writeYamlText(const Json& value) { return QString::fromStdString(writeYaml(value)); }

}  // namespace veldra
