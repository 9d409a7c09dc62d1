#include "kelvo_api/native/rope.h"

#include <algorithm>
#include <mutex>

namespace kelvo::native {

bool isValidUtf8(std::string_view s) {
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(s[i]);
    int extra;
    uint32_t cp;
    if (c < 0x80) { ++i; continue; }
    if ((c & 0xE0) == 0xC0) { extra = 1; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { extra = 2; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { extra = 3; cp = c & 0x07; }
    else return false;
    if (n - i <= static_cast<size_t>(extra)) return false;
    for (int k = 1; k <= extra; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000)) return false;
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

std::u32string utf8ToU32(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    uint32_t cp;
    int extra;
    if (c < 0x80) { cp = c; extra = 0; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; extra = 1; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; extra = 2; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; extra = 3; }
    else { out.push_back(0xFFFD); ++i; continue; }
    if (s.size() - i <= static_cast<size_t>(extra)) {
      out.push_back(0xFFFD);
      break;
    }
    for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

std::string u32ToUtf8(std::u32string_view t) {
  std::string out;
  out.reserve(t.size());
  for (char32_t cp : t) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

Rope::Rope(std::string_view utf8) { setText(utf8ToU32(utf8)); }

void Rope::setText(std::u32string_view text) {
  lines_.clear();
  size_t from = 0;
  for (;;) {
    const size_t nl = text.find(U'\n', from);
    if (nl == std::u32string_view::npos) {
      lines_.emplace_back(text.substr(from));
      break;
    }
    lines_.emplace_back(text.substr(from, nl - from));
    from = nl + 1;
  }
  length_ = text.size();
  startsValid_ = false;
}

void Rope::rebuildStarts() const {
  if (startsValid_) return;
  starts_.resize(lines_.size());
  uint64_t at = 0;
  for (size_t i = 0; i < lines_.size(); ++i) {
    starts_[i] = at;
    at += lines_[i].size() + 1;
  }
  startsValid_ = true;
}

std::pair<uint64_t, uint64_t> Rope::locate(uint64_t index) const {
  rebuildStarts();
  index = std::min(index, length_);
  auto it = std::upper_bound(starts_.begin(), starts_.end(), index);
  const uint64_t line = static_cast<uint64_t>(it - starts_.begin()) - 1;
  return {line, index - starts_[line]};
}

uint64_t Rope::lenChars() const {
  std::shared_lock lock(mutex_);
  return length_;
}
uint64_t Rope::lenLines() const {
  std::shared_lock lock(mutex_);
  return lines_.size();
}
std::string Rope::line(uint64_t index) const {
  std::shared_lock lock(mutex_);
  if (index >= lines_.size()) return {};
  return u32ToUtf8(lines_[index]);
}
uint64_t Rope::lineToChar(uint64_t line) const {
  std::unique_lock lock(mutex_);
  rebuildStarts();
  if (line >= lines_.size()) return length_;
  return starts_[line];
}
uint64_t Rope::charToLine(uint64_t index) const {
  std::unique_lock lock(mutex_);
  return locate(index).first;
}
std::u32string Rope::joined() const {
  std::u32string out;
  out.reserve(length_);
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (i > 0) out.push_back(U'\n');
    out += lines_[i];
  }
  return out;
}
std::string Rope::slice(uint64_t start, uint64_t end) const {
  std::unique_lock lock(mutex_);
  end = std::min(end, length_);
  start = std::min(start, end);
  auto [line, col] = locate(start);
  std::u32string out;
  uint64_t left = end - start;
  while (left > 0 && line < lines_.size()) {
    const auto& l = lines_[line];
    const uint64_t take = std::min<uint64_t>(left, l.size() - col);
    out.append(l, col, take);
    left -= take;
    if (left > 0) {
      out.push_back(U'\n');
      --left;
    }
    ++line;
    col = 0;
  }
  return u32ToUtf8(out);
}
void Rope::insert(uint64_t at, std::string_view utf8) {
  const std::u32string add = utf8ToU32(utf8);
  std::unique_lock lock(mutex_);
  auto [line, col] = locate(at);
  if (add.find(U'\n') == std::u32string::npos) {
    lines_[line].insert(col, add);
    length_ += add.size();
    startsValid_ = false;
    return;
  }
  const std::u32string tail = lines_[line].substr(col);
  lines_[line].erase(col);
  std::vector<std::u32string> parts;
  size_t from = 0;
  for (;;) {
    const size_t nl = add.find(U'\n', from);
    if (nl == std::u32string::npos) {
      parts.emplace_back(add.substr(from));
      break;
    }
    parts.emplace_back(add.substr(from, nl - from));
    from = nl + 1;
  }
  lines_[line] += parts.front();
  parts.back() += tail;
  lines_.insert(lines_.begin() + static_cast<long>(line) + 1, parts.begin() + 1, parts.end());
  length_ += add.size();
  startsValid_ = false;
}
void Rope::remove(uint64_t start, uint64_t end) {
  std::unique_lock lock(mutex_);
  end = std::min(end, length_);
  start = std::min(start, end);
  if (start == end) return;
  auto [l1, c1] = locate(start);
  auto [l2, c2] = locate(end);
  if (l1 == l2) {
    lines_[l1].erase(c1, c2 - c1);
  } else {
    lines_[l1] = lines_[l1].substr(0, c1) + lines_[l2].substr(c2);
    lines_.erase(lines_.begin() + static_cast<long>(l1) + 1, lines_.begin() + static_cast<long>(l2) + 1);
  }
  length_ -= end - start;
  startsValid_ = false;
}
std::string Rope::text() const {
  std::shared_lock lock(mutex_);
  return u32ToUtf8(joined());
}
bool Rope::sameText(const Rope& other, uint64_t spliceStart, uint64_t spliceLength, std::string_view spliceText) const {
  std::u32string mine;
  {
    std::shared_lock lock(mutex_);
    mine = joined();
  }
  const uint64_t s = std::min<uint64_t>(spliceStart, mine.size());
  const uint64_t len = std::min<uint64_t>(spliceLength, mine.size() - s);
  mine.replace(s, len, utf8ToU32(spliceText));
  std::u32string theirs;
  {
    std::shared_lock lock(other.mutex_);
    theirs = other.joined();
  }
  return mine == theirs;
}
std::shared_ptr<Rope> Rope::snapshot() const {
  auto copy = std::make_shared<Rope>();
  std::shared_lock lock(mutex_);
  copy->lines_ = lines_;
  copy->length_ = length_;
  return copy;
}
std::vector<std::string> Rope::linesRange(uint64_t start, uint64_t end) const {
  std::shared_lock lock(mutex_);
  end = std::min<uint64_t>(end, lines_.size());
  std::vector<std::string> out;
  for (uint64_t i = start; i < end; ++i) out.push_back(u32ToUtf8(lines_[i]));
  return out;
}
std::vector<std::u32string> Rope::lines() const {
  std::shared_lock lock(mutex_);
  return lines_;
}

// ---- analysis -----------------------------------------------------------------------

namespace {
// Indentation in columns, or -1 for a blank line.
int indentOf(const std::u32string& line, uint64_t tab) {
  int cols = 0;
  for (char32_t c : line) {
    if (c == U' ') {
      ++cols;
    } else if (c == U'\t') {
      cols += static_cast<int>(tab) - (cols % static_cast<int>(tab));
    } else {
      return cols;
    }
  }
  return -1;
}

struct Block {
  int start;
  int last;  // last line of the body (inclusive)
  int indent;
};

// Blocks by indentation: a line followed by more deeply indented lines opens a block that
// ends at the last such line (blank lines inside are kept, trailing ones are not).
std::vector<Block> indentBlocks(const std::vector<std::u32string>& lines, uint64_t tab) {
  if (tab == 0) tab = 2;
  const int n = static_cast<int>(lines.size());
  std::vector<int> indent(n);
  for (int i = 0; i < n; ++i) indent[i] = indentOf(lines[i], tab);
  std::vector<Block> out;
  for (int i = 0; i < n; ++i) {
    if (indent[i] < 0) continue;
    int last = -1;
    for (int j = i + 1; j < n; ++j) {
      if (indent[j] < 0) continue;
      if (indent[j] <= indent[i]) break;
      last = j;
    }
    if (last > i) out.push_back({i, last, indent[i]});
  }
  return out;
}

bool isOpen(char32_t c) { return c == U'(' || c == U'[' || c == U'{'; }
bool isClose(char32_t c) { return c == U')' || c == U']' || c == U'}'; }
char32_t partner(char32_t c) {
  switch (c) {
    case U'(': return U')';
    case U'[': return U']';
    case U'{': return U'}';
    case U')': return U'(';
    case U']': return U'[';
    default: return U'{';
  }
}
}  // namespace

std::vector<FoldRange> foldsComputeAll(const Rope& rope, uint64_t tabSize) {
  std::vector<FoldRange> out;
  for (const auto& b : indentBlocks(rope.lines(), tabSize)) out.push_back({b.start, b.last});
  return out;
}

std::optional<uint64_t> foldsFindMatchingBracket(const Rope& rope, uint64_t index) {
  const std::u32string text = utf8ToU32(rope.text());
  if (index >= text.size()) return std::nullopt;
  const char32_t c = text[index];
  if (!isOpen(c) && !isClose(c)) return std::nullopt;
  const char32_t want = partner(c);
  int depth = 0;
  if (isOpen(c)) {
    for (uint64_t i = index; i < text.size(); ++i) {
      if (text[i] == c) ++depth;
      else if (text[i] == want && --depth == 0) return i;
    }
  } else {
    for (uint64_t i = index + 1; i-- > 0;) {
      if (text[i] == c) ++depth;
      else if (text[i] == want && --depth == 0) return i;
    }
  }
  return std::nullopt;
}

std::vector<GuideBlock> guidesComputeViewport(const Rope& rope, uint64_t firstLine, uint64_t lastLine,
                                              uint64_t tabSize) {
  const uint64_t tab = tabSize == 0 ? 2 : tabSize;
  std::vector<GuideBlock> out;
  for (const auto& b : indentBlocks(rope.lines(), tab)) {
    const uint64_t endExclusive = static_cast<uint64_t>(b.last) + 1;
    if (endExclusive <= firstLine || static_cast<uint64_t>(b.start) > lastLine) continue;
    out.push_back({b.start, static_cast<int32_t>(endExclusive), static_cast<int32_t>(b.indent / tab), b.indent});
  }
  return out;
}

std::vector<std::string> wordsExtract(const Rope& rope) {
  std::vector<std::string> out;
  std::u32string word;
  auto flush = [&] {
    if (!word.empty()) out.push_back(u32ToUtf8(word));
    word.clear();
  };
  for (const auto& line : rope.lines()) {
    for (char32_t c : line) {
      const bool part = (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') ||
                        c == U'_' || c == U'-' || c >= 0x80;
      if (part) {
        word.push_back(c);
      } else {
        flush();
      }
    }
    flush();
  }
  return out;
}

}  // namespace kelvo::native
