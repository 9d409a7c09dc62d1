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

// ---- the tree --------------------------------------------------------------------------

namespace rope_detail {

// Chunks are cut at this size when a text is built; a chunk grows in place up to twice it.
constexpr size_t kLeafTarget = 1024;
constexpr size_t kLeafMax = 2 * kLeafTarget;
constexpr uint64_t kNone = UINT64_MAX;

// How the first line piece of a chunk ends: with another character (its indentation is
// known), with a line break after blanks only (a blank line), or at the chunk's end.
enum class Head : uint8_t { text, blank, open };

// What the tree keeps per subtree for line lookups and indentation searches. Indentation
// here is the number of spaces and tabs, a lower bound of the columns for every tab size.
struct Summary {
  uint64_t chars = 0;
  uint64_t newlines = 0;
  // The first line piece: its leading blanks and how it ends.
  uint64_t headBlanks = 0;
  Head head = Head::open;
  // Least indentation of the lines that start after a line break inside the subtree and
  // whose first other character lies inside it too; blank lines left out.
  uint64_t innerMin = kNone;
  // After the last line break only blanks (maybe none): that line's indentation depends on
  // what follows the subtree.
  bool tailOpen = false;
  uint64_t tailBlanks = 0;
  bool endsWithNewline = false;
};

struct Node {
  Summary sum;
  int height = 0;
  Rope::NodePtr left;
  Rope::NodePtr right;
  std::u32string text;  // leaves only
  bool isLeaf() const { return !left; }
};

}  // namespace rope_detail

namespace {

using rope_detail::Head;
using rope_detail::kLeafMax;
using rope_detail::kLeafTarget;
using rope_detail::kNone;
using rope_detail::Node;
using rope_detail::Summary;
using NodePtr = Rope::NodePtr;

bool isBlank(char32_t c) { return c == U' ' || c == U'\t'; }

Summary summarize(std::u32string_view t) {
  Summary s;
  s.chars = t.size();
  size_t i = 0;
  while (i < t.size() && isBlank(t[i])) ++i;
  s.headBlanks = i;
  s.head = i == t.size() ? Head::open : (t[i] == U'\n' ? Head::blank : Head::text);
  for (size_t j = 0; j < t.size(); ++j) {
    if (t[j] != U'\n') continue;
    ++s.newlines;
    size_t k = j + 1;
    while (k < t.size() && isBlank(t[k])) ++k;
    if (k == t.size()) {
      s.tailOpen = true;
      s.tailBlanks = k - j - 1;
      break;
    }
    if (t[k] != U'\n') s.innerMin = std::min<uint64_t>(s.innerMin, k - j - 1);
  }
  s.endsWithNewline = !t.empty() && t.back() == U'\n';
  return s;
}

Summary combine(const Summary& a, const Summary& b) {
  Summary s;
  s.chars = a.chars + b.chars;
  s.newlines = a.newlines + b.newlines;
  if (a.head == Head::open) {  // `a` is blanks only
    s.headBlanks = a.headBlanks + b.headBlanks;
    s.head = b.head;
  } else {
    s.headBlanks = a.headBlanks;
    s.head = a.head;
  }
  s.innerMin = std::min(a.innerMin, b.innerMin);
  // The line that `a` leaves open goes on in `b`.
  if (a.tailOpen && b.head == Head::text) s.innerMin = std::min(s.innerMin, a.tailBlanks + b.headBlanks);
  if (b.newlines > 0) {
    s.tailOpen = b.tailOpen;
    s.tailBlanks = b.tailBlanks;
  } else if (a.tailOpen && b.head == Head::open) {
    s.tailOpen = true;
    s.tailBlanks = a.tailBlanks + b.chars;
  }
  s.endsWithNewline = b.endsWithNewline;
  return s;
}

// What follows a subtree, as far as the indentation of a line left open at its end goes:
// the blanks before the next other character and how that line ends. The end of the text
// ends it as a blank line.
struct Follow {
  uint64_t blanks = 0;
  Head state = Head::blank;
};

// What follows the left child of `n`, given what follows `n`.
Follow followOfLeft(const Node& n, const Follow& follow) {
  const Summary& r = n.right->sum;
  if (r.head == Head::open) return {r.chars + follow.blanks, follow.state};
  return {r.headBlanks, r.head};
}

// Lower bound of the indentation of the non-blank lines that start in `n`; the line at its
// first character counts when the character before it is a line break.
uint64_t indentBound(const Node& n, bool startsLine, const Follow& follow) {
  const Summary& s = n.sum;
  uint64_t bound = s.innerMin;
  auto open = [&](uint64_t blanks) {
    if (follow.state != Head::blank) bound = std::min(bound, blanks + follow.blanks);
  };
  if (startsLine) {
    if (s.head == Head::text) bound = std::min(bound, s.headBlanks);
    if (s.head == Head::open) open(s.headBlanks);
  }
  if (s.tailOpen) open(s.tailBlanks);
  return bound;
}

int heightOf(const NodePtr& n) { return n ? n->height : -1; }

NodePtr leaf(std::u32string text) {
  auto n = std::make_shared<Node>();
  n->sum = summarize(text);
  n->text = std::move(text);
  return n;
}

NodePtr make(NodePtr l, NodePtr r) {
  auto n = std::make_shared<Node>();
  n->sum = combine(l->sum, r->sum);
  n->height = 1 + std::max(l->height, r->height);
  n->left = std::move(l);
  n->right = std::move(r);
  return n;
}

// Joins two subtrees whose heights differ by at most two into a balanced node.
NodePtr balance(const NodePtr& l, const NodePtr& r) {
  if (l->height > r->height + 1) {
    if (heightOf(l->left) >= heightOf(l->right)) return make(l->left, make(l->right, r));
    return make(make(l->left, l->right->left), make(l->right->right, r));
  }
  if (r->height > l->height + 1) {
    if (heightOf(r->right) >= heightOf(r->left)) return make(make(l, r->left), r->right);
    return make(make(l, r->left->left), make(r->left->right, r->right));
  }
  return make(l, r);
}

// Concatenation; costs the difference of the two heights.
NodePtr join(const NodePtr& a, const NodePtr& b) {
  if (!a) return b;
  if (!b) return a;
  if (a->height > b->height + 1) return balance(a->left, join(a->right, b));
  if (b->height > a->height + 1) return balance(join(a, b->left), b->right);
  return make(a, b);
}

std::pair<NodePtr, NodePtr> split(const NodePtr& n, uint64_t at) {
  if (!n) return {nullptr, nullptr};
  if (at == 0) return {nullptr, n};
  if (at >= n->sum.chars) return {n, nullptr};
  if (n->isLeaf()) return {leaf(n->text.substr(0, at)), leaf(n->text.substr(at))};
  const uint64_t leftChars = n->left->sum.chars;
  if (at < leftChars) {
    auto [a, b] = split(n->left, at);
    return {a, join(b, n->right)};
  }
  if (at == leftChars) return {n->left, n->right};
  auto [a, b] = split(n->right, at - leftChars);
  return {join(n->left, a), b};
}

const Node& firstLeaf(const Node* n) {
  while (!n->isLeaf()) n = n->left.get();
  return *n;
}
const Node& lastLeaf(const Node* n) {
  while (!n->isLeaf()) n = n->right.get();
  return *n;
}

// Concatenation that merges the two chunks at the seam when they are small together, so
// that repeated edits do not leave a trail of tiny chunks.
NodePtr concat(const NodePtr& a, const NodePtr& b) {
  if (!a) return b;
  if (!b) return a;
  const Node& tail = lastLeaf(a.get());
  const Node& head = firstLeaf(b.get());
  if (tail.text.size() + head.text.size() > kLeafTarget) return join(a, b);
  NodePtr merged = leaf(tail.text + head.text);
  NodePtr before = split(a, a->sum.chars - tail.text.size()).first;
  NodePtr after = split(b, head.text.size()).second;
  return join(join(before, merged), after);
}

NodePtr buildPieces(std::u32string_view t, size_t pieces, size_t from, size_t to) {
  if (to - from == 1) {
    const size_t a = t.size() * from / pieces;
    const size_t b = t.size() * to / pieces;
    return leaf(std::u32string(t.substr(a, b - a)));
  }
  const size_t mid = (from + to) / 2;
  return make(buildPieces(t, pieces, from, mid), buildPieces(t, pieces, mid, to));
}

NodePtr build(std::u32string_view t) {
  if (t.empty()) return nullptr;
  const size_t pieces = (t.size() + kLeafTarget - 1) / kLeafTarget;
  return buildPieces(t, pieces, 0, pieces);
}

// An insert that fits into the chunk it lands in copies only the path to that chunk.
NodePtr insertInPlace(const NodePtr& n, uint64_t at, std::u32string_view add) {
  if (n->isLeaf()) {
    if (n->text.size() + add.size() > kLeafMax) return nullptr;
    std::u32string t = n->text;
    t.insert(static_cast<size_t>(at), add);
    return leaf(std::move(t));
  }
  const uint64_t leftChars = n->left->sum.chars;
  if (at <= leftChars) {
    NodePtr l = insertInPlace(n->left, at, add);
    return l ? make(std::move(l), n->right) : nullptr;
  }
  NodePtr r = insertInPlace(n->right, at - leftChars, add);
  return r ? make(n->left, std::move(r)) : nullptr;
}

NodePtr removeInPlace(const NodePtr& n, uint64_t start, uint64_t end) {
  if (n->isLeaf()) {
    if (end - start >= n->text.size()) return nullptr;
    std::u32string t = n->text;
    t.erase(static_cast<size_t>(start), static_cast<size_t>(end - start));
    return leaf(std::move(t));
  }
  const uint64_t leftChars = n->left->sum.chars;
  if (end <= leftChars) {
    NodePtr l = removeInPlace(n->left, start, end);
    return l ? make(std::move(l), n->right) : nullptr;
  }
  if (start >= leftChars) {
    NodePtr r = removeInPlace(n->right, start - leftChars, end - leftChars);
    return r ? make(n->left, std::move(r)) : nullptr;
  }
  return nullptr;
}

// Calls fn with the chunks from char `from` on, in order, until it answers false.
template <typename Fn>
bool forChunks(const Node* n, uint64_t from, Fn&& fn) {
  if (!n) return true;
  if (n->isLeaf()) {
    if (from >= n->text.size()) return true;
    return fn(std::u32string_view(n->text).substr(static_cast<size_t>(from)));
  }
  const uint64_t leftChars = n->left->sum.chars;
  if (from < leftChars && !forChunks(n->left.get(), from, fn)) return false;
  return forChunks(n->right.get(), from > leftChars ? from - leftChars : 0, fn);
}

// Calls fn with the chunks of the chars before `upto`, last first, with the char index of
// each chunk's start, until it answers false.
template <typename Fn>
bool forChunksBack(const Node* n, uint64_t offset, uint64_t upto, Fn&& fn) {
  if (!n || upto <= offset) return true;
  if (n->isLeaf()) {
    const uint64_t take = std::min<uint64_t>(upto - offset, n->text.size());
    return fn(std::u32string_view(n->text).substr(0, static_cast<size_t>(take)), offset);
  }
  const uint64_t mid = offset + n->left->sum.chars;
  if (upto > mid && !forChunksBack(n->right.get(), mid, upto, fn)) return false;
  return forChunksBack(n->left.get(), offset, std::min(upto, mid), fn);
}

uint64_t charsOf(const NodePtr& n) { return n ? n->sum.chars : 0; }
uint64_t linesOf(const NodePtr& n) { return n ? n->sum.newlines + 1 : 1; }

// Char index where line `line` starts (line < number of lines).
uint64_t lineStart(const Node* n, uint64_t line) {
  if (line == 0 || !n) return 0;
  uint64_t offset = 0;
  while (!n->isLeaf()) {
    if (n->left->sum.newlines >= line) {
      n = n->left.get();
    } else {
      line -= n->left->sum.newlines;
      offset += n->left->sum.chars;
      n = n->right.get();
    }
  }
  for (size_t i = 0; i < n->text.size(); ++i) {
    if (n->text[i] == U'\n' && --line == 0) return offset + i + 1;
  }
  return offset + n->text.size();
}

uint64_t newlinesBefore(const Node* n, uint64_t index) {
  uint64_t count = 0;
  if (!n) return 0;
  while (!n->isLeaf()) {
    if (index < n->left->sum.chars) {
      n = n->left.get();
    } else {
      count += n->left->sum.newlines;
      index -= n->left->sum.chars;
      n = n->right.get();
    }
  }
  const auto end = n->text.begin() + static_cast<std::ptrdiff_t>(std::min<uint64_t>(index, n->text.size()));
  return count + static_cast<uint64_t>(std::count(n->text.begin(), end, U'\n'));
}

void appendUtf8(std::string& out, std::u32string_view chunk) { out += u32ToUtf8(chunk); }

std::vector<std::string> linesFrom(const Node* root, uint64_t first, uint64_t count) {
  std::vector<std::string> out;
  if (count == 0) return out;
  out.reserve(static_cast<size_t>(std::min<uint64_t>(count, 1u << 20)));
  out.emplace_back();
  forChunks(root, lineStart(root, first), [&](std::u32string_view chunk) {
    size_t from = 0;
    for (;;) {
      const size_t nl = chunk.find(U'\n', from);
      if (nl == std::u32string_view::npos) {
        appendUtf8(out.back(), chunk.substr(from));
        return true;
      }
      appendUtf8(out.back(), chunk.substr(from, nl - from));
      if (out.size() == count) return false;
      out.emplace_back();
      from = nl + 1;
    }
  });
  return out;
}

// Both ranges hold `len` chars. Subtrees that both texts share are equal without a look
// at their characters, so a rope compared with its own snapshot costs the edited paths.
void narrow(const Node*& n, uint64_t& start, uint64_t len) {
  while (!n->isLeaf()) {
    const uint64_t leftChars = n->left->sum.chars;
    if (start + len <= leftChars) {
      n = n->left.get();
    } else if (start >= leftChars) {
      start -= leftChars;
      n = n->right.get();
    } else {
      return;
    }
  }
}
bool sameRange(const Node* a, uint64_t as, const Node* b, uint64_t bs, uint64_t len) {
  if (len == 0) return true;
  narrow(a, as, len);
  narrow(b, bs, len);
  if (a == b && as == bs) return true;
  if (!a->isLeaf()) {
    const uint64_t k = a->left->sum.chars - as;
    return sameRange(a->left.get(), as, b, bs, k) && sameRange(a->right.get(), 0, b, bs + k, len - k);
  }
  if (!b->isLeaf()) {
    const uint64_t k = b->left->sum.chars - bs;
    return sameRange(a, as, b->left.get(), bs, k) && sameRange(a, as + k, b->right.get(), 0, len - k);
  }
  return std::u32string_view(a->text).substr(as, len) == std::u32string_view(b->text).substr(bs, len);
}

}  // namespace

Rope::Rope(std::string_view utf8) : root_(build(utf8ToU32(utf8))) {}

Rope::NodePtr Rope::root() const {
  std::lock_guard lock(mutex_);
  return root_;
}

uint64_t Rope::lenChars() const { return charsOf(root()); }
uint64_t Rope::lenLines() const { return linesOf(root()); }

std::string Rope::line(uint64_t index) const {
  const NodePtr r = root();
  if (index >= linesOf(r)) return {};
  return linesFrom(r.get(), index, 1).front();
}

uint64_t Rope::lineToChar(uint64_t line) const {
  const NodePtr r = root();
  if (line >= linesOf(r)) return charsOf(r);
  return lineStart(r.get(), line);
}

uint64_t Rope::charToLine(uint64_t index) const {
  const NodePtr r = root();
  return newlinesBefore(r.get(), std::min(index, charsOf(r)));
}

std::string Rope::slice(uint64_t start, uint64_t end) const {
  const NodePtr r = root();
  end = std::min(end, charsOf(r));
  start = std::min(start, end);
  std::string out;
  uint64_t left = end - start;
  forChunks(r.get(), start, [&](std::u32string_view chunk) {
    const uint64_t take = std::min<uint64_t>(left, chunk.size());
    appendUtf8(out, chunk.substr(0, static_cast<size_t>(take)));
    left -= take;
    return left > 0;
  });
  return out;
}

void Rope::insert(uint64_t at, std::string_view utf8) {
  const std::u32string add = utf8ToU32(utf8);
  if (add.empty()) return;
  std::lock_guard lock(mutex_);
  at = std::min(at, charsOf(root_));
  if (!root_) {
    root_ = build(add);
    return;
  }
  if (NodePtr edited = insertInPlace(root_, at, add)) {
    root_ = std::move(edited);
    return;
  }
  auto [before, after] = split(root_, at);
  root_ = concat(concat(before, build(add)), after);
}

void Rope::remove(uint64_t start, uint64_t end) {
  std::lock_guard lock(mutex_);
  end = std::min(end, charsOf(root_));
  start = std::min(start, end);
  if (start == end) return;
  if (NodePtr edited = removeInPlace(root_, start, end)) {
    root_ = std::move(edited);
    return;
  }
  auto [before, rest] = split(root_, start);
  root_ = concat(before, split(rest, end - start).second);
}

std::string Rope::text() const {
  const NodePtr r = root();
  std::string out;
  out.reserve(static_cast<size_t>(charsOf(r)));
  forChunks(r.get(), 0, [&](std::u32string_view chunk) {
    appendUtf8(out, chunk);
    return true;
  });
  return out;
}

bool Rope::sameText(const Rope& other, uint64_t spliceStart, uint64_t spliceLength, std::string_view spliceText) const {
  const NodePtr mine = root();
  const NodePtr theirs = other.root();
  const std::u32string splice = utf8ToU32(spliceText);
  const uint64_t length = charsOf(mine);
  const uint64_t start = std::min(spliceStart, length);
  const uint64_t removed = std::min(spliceLength, length - start);
  if (length - removed + splice.size() != charsOf(theirs)) return false;
  if (!sameRange(mine.get(), 0, theirs.get(), 0, start)) return false;
  bool same = true;
  size_t at = 0;
  forChunks(theirs.get(), start, [&](std::u32string_view chunk) {
    const size_t take = std::min(chunk.size(), splice.size() - at);
    if (chunk.substr(0, take) != std::u32string_view(splice).substr(at, take)) {
      same = false;
      return false;
    }
    at += take;
    return at < splice.size();
  });
  if (!same) return false;
  return sameRange(mine.get(), start + removed, theirs.get(), start + splice.size(), length - start - removed);
}

std::shared_ptr<Rope> Rope::snapshot() const {
  auto copy = std::make_shared<Rope>();
  copy->root_ = root();
  return copy;
}

std::vector<std::string> Rope::linesRange(uint64_t start, uint64_t end) const {
  const NodePtr r = root();
  end = std::min(end, linesOf(r));
  if (start >= end) return {};
  return linesFrom(r.get(), start, end - start);
}

std::vector<std::u32string> Rope::lines() const {
  const NodePtr r = root();
  std::vector<std::u32string> out(1);
  forChunks(r.get(), 0, [&](std::u32string_view chunk) {
    size_t from = 0;
    for (size_t nl; (nl = chunk.find(U'\n', from)) != std::u32string_view::npos; from = nl + 1) {
      out.back().append(chunk.substr(from, nl - from));
      out.emplace_back();
    }
    out.back().append(chunk.substr(from));
    return true;
  });
  return out;
}

// ---- analysis -----------------------------------------------------------------------

namespace {

constexpr uint64_t kAnyIndent = UINT64_MAX;

uint64_t tabOrDefault(uint64_t tab) { return tab == 0 ? 2 : tab; }

// Columns of one more blank after `cols`.
uint64_t advance(uint64_t cols, char32_t c, uint64_t tab) { return c == U' ' ? cols + 1 : cols + tab - cols % tab; }

// Indentation in columns of the line that starts at `pos` (or, with `cols` already counted,
// continues at `pos` with blanks), or nothing for a blank line.
std::optional<uint64_t> indentAt(const Node* root, uint64_t pos, uint64_t tab, uint64_t cols = 0) {
  std::optional<uint64_t> result;
  forChunks(root, pos, [&](std::u32string_view chunk) {
    for (char32_t c : chunk) {
      if (isBlank(c)) {
        cols = advance(cols, c, tab);
        continue;
      }
      if (c != U'\n') result = cols;
      return false;
    }
    return true;
  });
  return result;
}

struct LineHit {
  uint64_t line = 0;
  uint64_t pos = 0;
  uint64_t indent = 0;
};

// Finds the last (or first) non-blank line that starts at a char index in [lo, hi) and is
// indented by fewer than `below` columns. Subtrees whose bound rules that out are skipped.
class IndentSearch {
 public:
  IndentSearch(const Node* root, uint64_t tab) : root_(root), tab_(tab) {}

  std::optional<LineHit> last(uint64_t lo, uint64_t hi, uint64_t below) const {
    return find(root_, 0, 0, true, Follow{}, lo, hi, below, true);
  }
  std::optional<LineHit> first(uint64_t lo, uint64_t hi, uint64_t below) const {
    return find(root_, 0, 0, true, Follow{}, lo, hi, below, false);
  }

 private:
  std::optional<LineHit> find(const Node* n, uint64_t offset, uint64_t linesBefore, bool startsLine,
                              const Follow& follow, uint64_t lo, uint64_t hi, uint64_t below, bool backwards) const {
    if (!n || offset + n->sum.chars <= lo || offset >= hi) return std::nullopt;
    if (indentBound(*n, startsLine, follow) >= below) return std::nullopt;
    if (n->isLeaf()) return inLeaf(*n, offset, linesBefore, startsLine, lo, hi, below, backwards);
    const Node* l = n->left.get();
    const Node* r = n->right.get();
    const uint64_t mid = offset + l->sum.chars;
    const uint64_t midLines = linesBefore + l->sum.newlines;
    const Follow leftFollow = followOfLeft(*n, follow);
    const bool rightStartsLine = l->sum.endsWithNewline;
    if (backwards) {
      if (auto hit = find(r, mid, midLines, rightStartsLine, follow, lo, hi, below, true)) return hit;
      return find(l, offset, linesBefore, startsLine, leftFollow, lo, hi, below, true);
    }
    if (auto hit = find(l, offset, linesBefore, startsLine, leftFollow, lo, hi, below, false)) return hit;
    return find(r, mid, midLines, rightStartsLine, follow, lo, hi, below, false);
  }

  std::optional<LineHit> inLeaf(const Node& n, uint64_t offset, uint64_t linesBefore, bool startsLine, uint64_t lo,
                                uint64_t hi, uint64_t below, bool backwards) const {
    const std::u32string& t = n.text;
    // The line starting at `i` in this chunk, if it qualifies; its number is counted only then.
    auto check = [&](size_t i) -> std::optional<LineHit> {
      uint64_t cols = 0;
      size_t k = i;
      for (; k < t.size() && isBlank(t[k]); ++k) {
        cols = advance(cols, t[k], tab_);
        if (cols >= below) return std::nullopt;
      }
      std::optional<uint64_t> indent;
      if (k < t.size()) {
        if (t[k] != U'\n') indent = cols;
      } else {
        indent = indentAt(root_, offset + t.size(), tab_, cols);  // the blanks go on in the next chunk
      }
      if (!indent || *indent >= below) return std::nullopt;
      const auto before = static_cast<uint64_t>(std::count(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(i), U'\n'));
      return LineHit{linesBefore + before, offset + i, *indent};
    };
    // Only the part of the chunk where lines of the range start.
    const size_t from = lo > offset ? static_cast<size_t>(lo - offset) : 0;
    const size_t to = static_cast<size_t>(std::min<uint64_t>(hi - offset, t.size()));  // exclusive
    if (backwards) {
      for (size_t i = to; i-- > std::max<size_t>(from, 1);) {
        if (t[i - 1] != U'\n') continue;
        if (auto hit = check(i)) return hit;
      }
      return startsLine && from == 0 && to > 0 ? check(0) : std::nullopt;
    }
    if (startsLine && from == 0 && to > 0) {
      if (auto hit = check(0)) return hit;
    }
    for (size_t i = std::max<size_t>(from, 1); i < to; ++i) {
      if (t[i - 1] != U'\n') continue;
      if (auto hit = check(i)) return hit;
    }
    return std::nullopt;
  }

  const Node* root_;
  uint64_t tab_;
};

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

// Blocks by indentation: a line followed by more deeply indented lines opens a block that
// ends at the last such line (blank lines inside are kept, trailing ones are not).
std::vector<FoldRange> foldsComputeAll(const Rope& rope, uint64_t tabSize) {
  const uint64_t tab = tabOrDefault(tabSize);
  const NodePtr root = rope.root();
  std::vector<FoldRange> out;
  std::vector<std::pair<int32_t, uint64_t>> open;  // (line, indent), indents increasing
  int32_t line = 0;
  int32_t lastNonBlank = -1;
  uint64_t cols = 0;
  bool leading = true;
  auto closeDownTo = [&](uint64_t indent) {
    while (!open.empty() && open.back().second >= indent) {
      if (lastNonBlank > open.back().first) out.push_back({open.back().first, lastNonBlank});
      open.pop_back();
    }
  };
  forChunks(root.get(), 0, [&](std::u32string_view chunk) {
    for (char32_t c : chunk) {
      if (c == U'\n') {
        ++line;
        cols = 0;
        leading = true;
      } else if (leading) {
        if (isBlank(c)) {
          cols = advance(cols, c, tab);
        } else {
          leading = false;
          closeDownTo(cols);
          open.emplace_back(line, cols);
          lastNonBlank = line;
        }
      }
    }
    return true;
  });
  closeDownTo(0);
  std::sort(out.begin(), out.end(), [](const FoldRange& a, const FoldRange& b) { return a.startLine < b.startLine; });
  return out;
}

std::optional<uint64_t> foldsFindMatchingBracket(const Rope& rope, uint64_t index) {
  const NodePtr root = rope.root();
  if (index >= charsOf(root)) return std::nullopt;
  char32_t c = 0;
  forChunks(root.get(), index, [&](std::u32string_view chunk) {
    c = chunk.front();
    return false;
  });
  if (!isOpen(c) && !isClose(c)) return std::nullopt;
  const char32_t want = partner(c);
  int64_t depth = 0;
  std::optional<uint64_t> found;
  if (isOpen(c)) {
    uint64_t pos = index;
    forChunks(root.get(), index, [&](std::u32string_view chunk) {
      for (char32_t ch : chunk) {
        if (ch == c) {
          ++depth;
        } else if (ch == want && --depth == 0) {
          found = pos;
          return false;
        }
        ++pos;
      }
      return true;
    });
  } else {
    forChunksBack(root.get(), 0, index + 1, [&](std::u32string_view chunk, uint64_t start) {
      for (size_t i = chunk.size(); i-- > 0;) {
        if (chunk[i] == c) {
          ++depth;
        } else if (chunk[i] == want && --depth == 0) {
          found = start + i;
          return false;
        }
      }
      return true;
    });
  }
  return found;
}

// The blocks that show between two lines: the blocks around the first non-blank line from
// `firstLine` on (found upwards by indentation) and those whose header lies in the range.
// Each block's end is one more search, so the cost follows the range, not the text.
std::vector<GuideBlock> guidesComputeViewport(const Rope& rope, uint64_t firstLine, uint64_t lastLine,
                                              uint64_t tabSize) {
  const uint64_t tab = tabOrDefault(tabSize);
  const NodePtr root = rope.root();
  const uint64_t lines = linesOf(root);
  const uint64_t end = charsOf(root) + 1;
  const IndentSearch search(root.get(), tab);
  std::vector<GuideBlock> out;
  if (firstLine >= lines) return out;

  // The last line of the block under the header line `header`, if it has a body.
  auto bodyEnd = [&](uint64_t header, uint64_t indent) -> std::optional<uint64_t> {
    if (header + 1 >= lines) return std::nullopt;
    const uint64_t bodyStart = lineStart(root.get(), header + 1);
    const auto next = search.first(bodyStart, end, indent + 1);
    const auto last = search.last(bodyStart, next ? next->pos : end, kAnyIndent);
    if (!last) return std::nullopt;
    return last->line;
  };
  auto add = [&](uint64_t header, uint64_t indent, uint64_t last) {
    out.push_back({static_cast<int32_t>(header), static_cast<int32_t>(last + 1), static_cast<int32_t>(indent / tab),
                   static_cast<int32_t>(indent)});
  };

  if (const auto anchor = search.first(lineStart(root.get(), firstLine), end, kAnyIndent)) {
    std::vector<std::pair<LineHit, uint64_t>> around;
    uint64_t below = anchor->indent;
    uint64_t pos = anchor->pos;
    while (below > 0) {
      const auto header = search.last(0, pos, below);
      if (!header) break;
      if (const auto last = bodyEnd(header->line, header->indent)) around.emplace_back(*header, *last);
      below = header->indent;
      pos = header->pos;
    }
    for (auto it = around.rbegin(); it != around.rend(); ++it) {
      if (it->first.line <= lastLine) add(it->first.line, it->first.indent, it->second);
    }
  }
  const uint64_t stop = std::min(lastLine, lines - 1);
  for (uint64_t line = firstLine; line <= stop; ++line) {
    const auto indent = indentAt(root.get(), lineStart(root.get(), line), tab);
    if (!indent) continue;
    if (const auto last = bodyEnd(line, *indent)) add(line, *indent, *last);
  }
  return out;
}

std::vector<std::string> wordsExtract(const Rope& rope) {
  const NodePtr root = rope.root();
  std::vector<std::string> out;
  std::u32string word;
  auto flush = [&] {
    if (!word.empty()) out.push_back(u32ToUtf8(word));
    word.clear();
  };
  forChunks(root.get(), 0, [&](std::u32string_view chunk) {
    for (char32_t c : chunk) {
      const bool part = (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') ||
                        c == U'_' || c == U'-' || c >= 0x80;
      if (part) {
        word.push_back(c);
      } else {
        flush();
      }
    }
    return true;
  });
  flush();
  return out;
}

}  // namespace kelvo::native
