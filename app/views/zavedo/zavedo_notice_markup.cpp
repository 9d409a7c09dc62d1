/*
 * Turns a notice's text, Markdown or HTML, into a tree of NoticeNode elements and texts, and
 * writes such trees back as Markdown, HTML or plain text. readNoticeContent measures the raw text
 * first and gives oversized, deeply nested or very wide content as plain pieces without parsing
 * it. Other content goes through parseNoticeContent: HTML is parsed and rewritten as Markdown, and
 * Markdown is read from the cmark tree directly or, where that tree can't be read so, by way of
 * written HTML and gumbo. withinBudgets then replaces blocks that cost too much with their text.
 * Both parsers take their memory from a per-thread arena, which has to be opened before a parse
 * and outlive the trees made in it.
 */
#include "views/zavedo/zavedo_notice_markup.h"

#include <QRegularExpression>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>
#include <gumbo.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>

// The converter's own link escaping, so links read from its tree are written as it writes them.
#include <cmark-gfm/houdini.h>
#undef likely
#undef unlikely

namespace veldra {
namespace {

QString gumboText(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

// A tag gumbo has no number for is named from the source text: "<My-Tag x=1>" is cut to "My-Tag"
// and lowered to "my-tag". The piece points into the parsed bytes, so they must still exist when
// this runs.
QString tagNameOf(const GumboElement& element) {
  if (element.tag != GUMBO_TAG_UNKNOWN) return QString::fromLatin1(gumbo_normalized_tagname(element.tag));
  GumboStringPiece piece = element.original_tag;
  gumbo_tag_from_original_text(&piece);
  return QString::fromUtf8(piece.data, int(piece.length)).toLower();
}

// The text of a subtree without recursion (deep trees stay off the stack).
QString flatText(const GumboNode* root) {
  QString out;
  // Each entry is a node and the index of its next child to visit, so a node stays on the stack
  // until its last child is done.
  std::vector<std::pair<const GumboNode*, unsigned>> stack{{root, 0}};
  while (!stack.empty()) {
    auto& [node, next] = stack.back();
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_CDATA) {
      out += gumboText(node->v.text.text);
      stack.pop_back();
      continue;
    }
    if (node->type != GUMBO_NODE_ELEMENT || next >= node->v.element.children.length) {
      stack.pop_back();
      continue;
    }
    const GumboTag tag = node->v.element.tag;
    // Checked at the first visit, before a child is pushed, so nothing inside these elements
    // reaches the text.
    if (next == 0 && (tag == GUMBO_TAG_SCRIPT || tag == GUMBO_TAG_STYLE || tag == GUMBO_TAG_IFRAME || tag == GUMBO_TAG_OBJECT)) {
      stack.pop_back();
      continue;
    }
    // The child is read and the index advanced before emplace_back, which may move the stack's
    // storage and leave `node` and `next` dangling. They are not touched again in this round.
    const auto* child = static_cast<const GumboNode*>(node->v.element.children.data[next++]);
    stack.emplace_back(child, 0);
  }
  return out;
}

// Copies gumbo's tree into NoticeNodes that own their strings, so the result outlives the parser's
// memory. It recurses once per level, and the depth limit below bounds that recursion and, with
// it, the recursive walks over the result.
NoticeNode convert(const GumboNode* node, int depth) {
  NoticeNode out;
  switch (node->type) {
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_WHITESPACE:
    case GUMBO_NODE_CDATA:
      out.kind = NoticeNode::Kind::text;
      out.text = gumboText(node->v.text.text);
      return out;
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE:
      break;
    default:
      return out;  // comments and the rest
  }
  // An element below the limit becomes one text node holding all the text under it: the words
  // stay, the structure is lost.
  if (depth > kNoticeMaxDepth) {
    out.kind = NoticeNode::Kind::text;
    out.text = flatText(node);
    return out;
  }
  const GumboElement& element = node->v.element;
  out.kind = NoticeNode::Kind::element;
  out.name = tagNameOf(element);
  for (unsigned i = 0; i < element.attributes.length; ++i) {
    const auto* a = static_cast<const GumboAttribute*>(element.attributes.data[i]);
    // Names are stored in lower case because NoticeNode::attribute compares exactly.
    out.attributes.emplace_back(QString::fromUtf8(a->name).toLower(), gumboText(a->value));
  }
  out.children.reserve(element.children.length);
  for (unsigned i = 0; i < element.children.length; ++i) {
    out.children.push_back(convert(static_cast<const GumboNode*>(element.children.data[i]), depth + 1));
  }
  return out;
}

// Text and attribute values need different escapes: a<b" becomes a&lt;b" as text and a<b&quot; as
// an attribute value. The ampersand and the no-break space are escaped in both.
QString escapeHtml(const QString& text, bool attribute) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    switch (c.unicode()) {
      case '&': out += QStringLiteral("&amp;"); break;
      case '<': out += attribute ? QString(c) : QStringLiteral("&lt;"); break;
      case '>': out += attribute ? QString(c) : QStringLiteral("&gt;"); break;
      case '"': out += attribute ? QStringLiteral("&quot;") : QString(c); break;
      case 0xA0: out += QStringLiteral("&nbsp;"); break;
      default: out += c;
    }
  }
  return out;
}

bool isVoidElement(const QString& name) {
  static const QStringList voids{"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"};
  return voids.contains(name);
}

// ---- the converter's tree read directly ----------------------------------------------------
// The same nodes the converter's HTML would parse into, without writing and parsing that HTML:
// block tags with the line breaks the writer puts after them (as text, joined with the text
// around them as a parser joins them), paragraphs of tight lists without their tag, links with
// the writer's address escaping. Trees with raw HTML, tables, task lists, footnotes or deep
// nesting take the written path.

constexpr int kDirectMaxDepth = kNoticeMaxDepth - 8;

// A literal as a parser reads it back: its line endings as single line feeds.
QString chunkText(const char* text) {
  // A null literal gives a null string, which DirectReader::text drops like an empty one.
  if (!text) return QString();
  QString out = QString::fromUtf8(text);
  // The pair has to be replaced before the single carriage return, or "\r\n" would turn into two
  // line feeds.
  if (out.contains(u'\r')) out.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  return out;
}

// The cmark iterator sends no exit event for these types. The list must agree with the library's
// own, since shapeOf raises its depth for the other types and lowers it at each exit event.
bool isCmarkLeaf(cmark_node_type t) {
  return t == CMARK_NODE_TEXT || t == CMARK_NODE_SOFTBREAK || t == CMARK_NODE_LINEBREAK || t == CMARK_NODE_CODE ||
         t == CMARK_NODE_HTML_INLINE || t == CMARK_NODE_THEMATIC_BREAK || t == CMARK_NODE_CODE_BLOCK || t == CMARK_NODE_HTML_BLOCK;
}

// Whether the tree can be read directly, and how deep its containers nest.
struct TreeShape {
  bool direct = true;
  int depth = 0;
};

// Walks the tree with cmark's iterator, not by recursion, so any depth can be measured. The walk
// goes on after `direct` is cleared because the caller also needs the full depth. A paragraph in a
// list item counts 4: document, list, item, paragraph.
TreeShape shapeOf(cmark_node* root) {
  TreeShape shape;
  std::unique_ptr<cmark_iter, void (*)(cmark_iter*)> iter(cmark_iter_new(root), cmark_iter_free);
  int depth = 0;
  for (cmark_event_type ev; (ev = cmark_iter_next(iter.get())) != CMARK_EVENT_DONE;) {
    cmark_node* node = cmark_iter_get_node(iter.get());
    const cmark_node_type type = cmark_node_get_type(node);
    if (ev == CMARK_EVENT_EXIT) {
      --depth;
      continue;
    }
    if (!isCmarkLeaf(type)) shape.depth = std::max(shape.depth, ++depth);
    if (depth > kDirectMaxDepth) shape.direct = false;
    switch (type) {
      case CMARK_NODE_DOCUMENT:
      case CMARK_NODE_BLOCK_QUOTE:
      case CMARK_NODE_LIST:
      case CMARK_NODE_CODE_BLOCK:
      case CMARK_NODE_PARAGRAPH:
      case CMARK_NODE_HEADING:
      case CMARK_NODE_THEMATIC_BREAK:
      case CMARK_NODE_TEXT:
      case CMARK_NODE_SOFTBREAK:
      case CMARK_NODE_LINEBREAK:
      case CMARK_NODE_CODE:
      case CMARK_NODE_EMPH:
      case CMARK_NODE_STRONG:
      case CMARK_NODE_LINK:
      case CMARK_NODE_IMAGE:
        break;
      case CMARK_NODE_ITEM:
        if (cmark_node_get_syntax_extension(node)) shape.direct = false;  // a task list item
        break;
      default:
        // The strikethrough type is registered at run time and has no constant to switch on, so it
        // is known by its name. DirectReader::node relies on this test: whatever reaches its
        // default branch is written as "del".
        if (qstrcmp(cmark_node_get_type_string(node), "strikethrough") != 0) shape.direct = false;
    }
  }
  return shape;
}

// As the converter writes a link address: unsafe bytes as %XX; the entities it writes for
// "&" and "'" are read back as those characters.
QString writtenHref(const char* url) {
  // An address of "a b?x=1&y=2" is escaped to "a%20b?x=1&amp;y=2" and returned as "a%20b?x=1&y=2",
  // the value an HTML parser would read from the attribute. A null or empty address gives a null
  // string.
  if (!url || !*url) return QString();
  cmark_mem* mem = cmark_get_default_mem_allocator();
  cmark_strbuf buf;
  cmark_strbuf_init(mem, &buf, bufsize_t(std::strlen(url) + 16));
  houdini_escape_href(&buf, reinterpret_cast<const uint8_t*>(url), bufsize_t(std::strlen(url)));
  QString out = QString::fromUtf8(reinterpret_cast<const char*>(buf.ptr), buf.size);
  cmark_strbuf_free(&buf);
  out.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
  out.replace(QStringLiteral("&#x27;"), QStringLiteral("'"));
  return out;
}

QString headingName(int level) {
  static const QString names[] = {"h1", "h2", "h3", "h4", "h5", "h6"};
  // The clamp keeps the index within the six names whatever level is passed.
  return names[std::clamp(level, 1, 6) - 1];
}

// Builds the nodes by following the order in which the HTML writer would emit tags and line
// breaks. One flag, lineStart_, serves all levels because the writer's output is a single stream:
// whether a break is due depends on the last thing written, at whatever depth. The recursion is
// bounded by shapeOf, so read may be called only for a tree found direct.
class DirectReader {
 public:
  // Good for one document: lineStart_ is not reset here, so a second read would begin with the
  // state the first one left.
  NoticeNodes read(cmark_node* document) {
    NoticeNodes top;
    // Room for each block, the line break after it and one break before the first: three blocks
    // need at most 7 places.
    top.reserve(2 * childCount(document) + 1);
    children(document, top);
    return top;
  }

 private:
  void text(NoticeNodes& into, const QString& t) {
    if (t.isEmpty()) return;
    // A parser gives neighbouring characters as one text node, so a text that follows a text is
    // joined to it.
    if (!into.empty() && into.back().kind == NoticeNode::Kind::text) {
      into.back().text += t;
    } else {
      NoticeNode n;
      n.kind = NoticeNode::Kind::text;
      n.text = t;
      into.push_back(std::move(n));
    }
    lineStart_ = t.back() == u'\n';
  }
  // A line break unless the output already ends with one (or is empty).
  void cr(NoticeNodes& into) {
    // In a tight item with a nested list, the item's text "a" ends without a break, so the list's
    // cr makes it "a\n" before the "ul" is added. After a closed block the flag is set and nothing
    // is added.
    if (!lineStart_) text(into, QStringLiteral("\n"));
  }
  static int childCount(cmark_node* node) {
    int n = 0;
    for (cmark_node* c = cmark_node_first_child(node); c; c = cmark_node_next(c)) ++n;
    return n;
  }
  // `node`'s element, with room for its children: inline ones as they are (texts only join),
  // blocks each with the line break after it and one before the first.
  NoticeNode& element(NoticeNodes& into, const QString& name, cmark_node* node = nullptr, bool blocks = false) {
    NoticeNode n;
    n.kind = NoticeNode::Kind::element;
    n.name = name;
    if (node) n.children.reserve(blocks ? 2 * childCount(node) + 1 : childCount(node));
    into.push_back(std::move(n));
    // A start tag was just written, so the output is no longer at the start of a line.
    lineStart_ = false;
    // The reference holds until something is next added to `into`. Callers therefore fill the
    // element's own children first and add the closing line break to `into` last.
    return into.back();
  }
  void children(cmark_node* node, NoticeNodes& into) {
    for (cmark_node* c = cmark_node_first_child(node); c; c = cmark_node_next(c)) this->node(c, into);
  }
  // The text of an image's description as the writer puts it in "alt".
  static void altText(cmark_node* node, QString& out) {
    for (cmark_node* c = cmark_node_first_child(node); c; c = cmark_node_next(c)) {
      switch (cmark_node_get_type(c)) {
        case CMARK_NODE_TEXT:
        case CMARK_NODE_CODE: out += chunkText(cmark_node_get_literal(c)); break;
        case CMARK_NODE_SOFTBREAK:
        case CMARK_NODE_LINEBREAK: out += u' '; break;
        // Other markup inside a description adds its text without its marks: "a **b**" gives "a
        // b".
        default: altText(c, out);
      }
    }
  }
  // The block closes with its end tag and the line break the writer puts after it.
  void closeBlock(NoticeNodes& into) {
    // Clearing the flag stands for the end tag. The break added next sets it again, so a block
    // that follows adds no second one.
    lineStart_ = false;
    text(into, QStringLiteral("\n"));
  }
  // Appends one cmark node to `into`. Blocks start with cr and end with closeBlock, so they sit on
  // lines of their own; inline nodes do neither and clear lineStart_ when their end tag is due.
  void node(cmark_node* n, NoticeNodes& into) {
    switch (cmark_node_get_type(n)) {
      case CMARK_NODE_BLOCK_QUOTE: {
        cr(into);
        NoticeNode& e = element(into, QStringLiteral("blockquote"), n, true);
        text(e.children, QStringLiteral("\n"));
        children(n, e.children);
        // The blocks inside have normally ended with a break already, and an empty quote has the
        // one added above, so this adds a break only when the content left the line open.
        cr(e.children);
        closeBlock(into);
        return;
      }
      case CMARK_NODE_LIST: {
        cr(into);
        const bool bullet = cmark_node_get_list_type(n) == CMARK_BULLET_LIST;
        NoticeNode& e = element(into, bullet ? QStringLiteral("ul") : QStringLiteral("ol"), n, true);
        const int start = cmark_node_get_list_start(n);
        // An ordered list beginning at 3 gets start="3"; one beginning at 1 gets no attribute, as
        // HTML counts from 1 by itself.
        if (!bullet && start != 1) e.attributes.emplace_back(QStringLiteral("start"), QString::number(start));
        text(e.children, QStringLiteral("\n"));
        children(n, e.children);
        closeBlock(into);
        return;
      }
      case CMARK_NODE_ITEM: {
        cr(into);
        NoticeNode& e = element(into, QStringLiteral("li"), n);
        children(n, e.children);
        closeBlock(into);
        return;
      }
      case CMARK_NODE_HEADING: {
        cr(into);
        NoticeNode& e = element(into, headingName(cmark_node_get_heading_level(n)), n);
        children(n, e.children);
        closeBlock(into);
        return;
      }
      case CMARK_NODE_CODE_BLOCK: {
        cr(into);
        NoticeNode& pre = element(into, QStringLiteral("pre"));
        NoticeNode& code = element(pre.children, QStringLiteral("code"));
        // The info string's first word names the language.
        const QByteArray info(cmark_node_get_fence_info(n) ? cmark_node_get_fence_info(n) : "");
        // An indented block, or a fence with nothing after it, has no info string and gets no
        // class. For "cpp extra" the class is "language-cpp".
        if (!info.isEmpty()) {
          int first = 0;
          while (first < info.size() && !std::isspace(static_cast<unsigned char>(info[first]))) ++first;
          code.attributes.emplace_back(QStringLiteral("class"), QStringLiteral("language-") + QString::fromUtf8(info.left(first)));
        }
        text(code.children, chunkText(cmark_node_get_literal(n)));
        closeBlock(into);
        return;
      }
      case CMARK_NODE_THEMATIC_BREAK:
        cr(into);
        element(into, QStringLiteral("hr"));
        closeBlock(into);
        return;
      case CMARK_NODE_PARAGRAPH: {
        // The paragraph's parent is the item and the grandparent the list, which holds the tight
        // flag. For a paragraph directly in the document the grandparent is null and the paragraph
        // keeps its tag.
        cmark_node* grand = cmark_node_parent(cmark_node_parent(n));
        const bool tight = grand && cmark_node_get_type(grand) == CMARK_NODE_LIST && cmark_node_get_list_tight(grand);
        // The text goes straight into the "li", with no line break before or after it.
        if (tight) return children(n, into);
        cr(into);
        NoticeNode& e = element(into, QStringLiteral("p"), n);
        children(n, e.children);
        closeBlock(into);
        return;
      }
      case CMARK_NODE_TEXT: return text(into, chunkText(cmark_node_get_literal(n)));
      case CMARK_NODE_SOFTBREAK: return text(into, QStringLiteral("\n"));
      case CMARK_NODE_LINEBREAK:
        element(into, QStringLiteral("br"));
        // The writer puts a line feed after the tag, so the text behind a hard break begins with
        // one.
        return text(into, QStringLiteral("\n"));
      case CMARK_NODE_CODE: {
        NoticeNode& e = element(into, QStringLiteral("code"));
        text(e.children, chunkText(cmark_node_get_literal(n)));
        // The end tag follows the text, so the line is open even if the text itself ended with a
        // line feed.
        lineStart_ = false;
        return;
      }
      case CMARK_NODE_EMPH:
      case CMARK_NODE_STRONG: {
        NoticeNode& e = element(into, cmark_node_get_type(n) == CMARK_NODE_EMPH ? QStringLiteral("em") : QStringLiteral("strong"), n);
        children(n, e.children);
        lineStart_ = false;
        return;
      }
      case CMARK_NODE_LINK: {
        NoticeNode& e = element(into, QStringLiteral("a"), n);
        e.attributes.emplace_back(QStringLiteral("href"), writtenHref(cmark_node_get_url(n)));
        if (const QString title = chunkText(cmark_node_get_title(n)); !title.isEmpty()) e.attributes.emplace_back(QStringLiteral("title"), title);
        children(n, e.children);
        lineStart_ = false;
        return;
      }
      case CMARK_NODE_IMAGE: {
        NoticeNode& e = element(into, QStringLiteral("img"));
        QString alt;
        altText(n, alt);
        e.attributes.emplace_back(QStringLiteral("src"), writtenHref(cmark_node_get_url(n)));
        // The attribute is added even when the description is empty, while an empty title is left
        // out.
        e.attributes.emplace_back(QStringLiteral("alt"), alt);
        if (const QString title = chunkText(cmark_node_get_title(n)); !title.isEmpty()) e.attributes.emplace_back(QStringLiteral("title"), title);
        lineStart_ = false;
        return;
      }
      default: {  // strikethrough
        NoticeNode& e = element(into, QStringLiteral("del"), n);
        children(n, e.children);
        lineStart_ = false;
        return;
      }
    }
  }
  bool lineStart_ = true;  // nothing written yet counts as a fresh line
};

// The converter's memory for one conversion: its tens of thousands of small blocks (nodes,
// text buffers) are cut from a few large slabs that the thread keeps for the next notice, so a
// conversion makes no per-node malloc and free and leaves no freed heap to be trimmed.
class ConverterArena {
 public:
  ConverterArena() {
    // Arenas can nest on one thread: the new one becomes current and the destructor puts the
    // former back, so they must end in the reverse of the order they began. noticeMarkdownNodes
    // nests them when it calls parseNoticeHtml.
    previous_ = current_;
    current_ = this;
    // Takes the thread's kept slab and leaves the store empty. A nested arena therefore finds
    // nothing there and allocates its own, never sharing a slab with the outer one.
    slabs_.swap(kept());
    // The old contents count as free from here on, so nothing allocated in an earlier arena may
    // still be in use.
    for (Slab& s : slabs_) s.used = 0;
  }
  ~ConverterArena() {
    current_ = previous_;
    // The largest slab is kept (bounded); the rest go back.
    std::sort(slabs_.begin(), slabs_.end(), [](const Slab& a, const Slab& b) { return a.size > b.size; });
    std::vector<Slab>& keep = kept();
    for (Slab& s : slabs_) {
      // The store holds one slab at most. With slabs of 16, 8, 4, 2 and 1 MB, the 16 MB one is
      // over the bound and freed, the 8 MB one is kept and the other three are freed. If a nested
      // arena has already left its slab here, the outer one frees all of its own.
      if (keep.empty() && s.size <= kKeptBytes) keep.push_back(s);
      else std::free(s.data);
    }
  }
  ConverterArena(const ConverterArena&) = delete;
  ConverterArena& operator=(const ConverterArena&) = delete;

  static cmark_mem* mem() {
    // The three functions hold no state and find the arena through the thread's current_, so one
    // table serves all threads. Memory taken through it must be resized and released on the same
    // thread, with the same arena current.
    static cmark_mem m{&zeroed, &resized, &released};
    return &m;
  }

 private:
  struct Slab {
    char* data = nullptr;
    std::size_t size = 0, used = 0;
  };
  // Each block starts with its size, so a resize knows what to copy.
  static constexpr std::size_t kHeader = 16;
  // Size of the first slab, unless the first block alone needs more.
  static constexpr std::size_t kSlabBytes = std::size_t(1) << 20;
  static constexpr std::size_t kKeptBytes = std::size_t(8) << 20;

  static std::vector<Slab>& kept() {
    thread_local std::vector<Slab> slabs;
    return slabs;
  }
  // Rounds up to a multiple of 16: 1 gives 16, 16 stays 16, 17 gives 32. With the 16-byte header,
  // each block keeps the alignment of its slab's start.
  static std::size_t rounded(std::size_t n) { return (n + 15) & ~std::size_t(15); }
  static std::size_t& sizeOf(void* block) { return *reinterpret_cast<std::size_t*>(static_cast<char*>(block) - kHeader); }

  // Returns memory that is not cleared, or null when malloc fails. A request for 20 bytes uses 48:
  // the header and 32 for the block.
  void* take(std::size_t bytes) {
    const std::size_t need = kHeader + rounded(bytes);
    if (slabs_.empty() || slabs_.back().size - slabs_.back().used < need) {
      // A slab that still has room for this block, else a new one twice as large as the last.
      auto roomy = std::find_if(slabs_.begin(), slabs_.end(), [need](const Slab& s) { return s.size - s.used >= need; });
      if (roomy != slabs_.end()) {
        // Allocation goes on in the last slab, so the one with room is moved to the end. The
        // addresses inside the slabs don't change, as only the entries trade places.
        std::iter_swap(roomy, slabs_.end() - 1);
      } else {
        const std::size_t size = std::max(need, slabs_.empty() ? kSlabBytes : slabs_.back().size * 2);
        char* data = static_cast<char*>(std::malloc(size));
        if (!data) return nullptr;
        slabs_.push_back({data, size, 0});
      }
    }
    Slab& slab = slabs_.back();
    char* block = slab.data + slab.used + kHeader;
    slab.used += need;
    // The size asked for is stored, not the rounded one; resized copies this many bytes, and
    // isLast rounds it again to find the block's end.
    sizeOf(block) = bytes;
    return block;
  }
  // Tells arena blocks from heap blocks by address. Slabs double in size, so there are few to look
  // through.
  bool owns(const void* p) const {
    for (const Slab& s : slabs_) {
      if (p >= s.data && p < s.data + s.size) return true;
    }
    return false;
  }
  // The last block of the current slab can change size where it stands.
  bool isLast(void* block) const {
    const Slab& s = slabs_.back();
    return static_cast<char*>(block) + rounded(sizeOf(block)) == s.data + s.used;
  }

  // The calloc of the table. Without an arena it uses the heap, so the table also works outside a
  // conversion.
  static void* zeroed(std::size_t count, std::size_t size) {
    if (!current_) return std::calloc(count, size);
    const std::size_t bytes = count * size;
    // Dividing back shows whether the product wrapped around; such a request fails like an
    // allocation without memory.
    if (size && bytes / size != count) return nullptr;
    void* block = current_->take(bytes);
    if (block) std::memset(block, 0, bytes);
    return block;
  }
  static void* resized(void* block, std::size_t bytes) {
    ConverterArena* a = current_;
    // A pointer from no slab of the current arena is taken for a heap block. A block of an outer
    // arena would land here too, so it must not be resized while a nested arena is current.
    if (!a || (block && !a->owns(block))) return std::realloc(block, bytes);
    if (!block) return a->take(bytes);
    const std::size_t old = sizeOf(block);
    // A text buffer that grows at the end of the slab is extended where it stands, with no copy,
    // as long as the slab has room. The same step gives room back when it shrinks.
    if (a->isLast(block)) {
      Slab& s = a->slabs_.back();
      const std::size_t start = std::size_t(static_cast<char*>(block) - s.data);
      if (start + rounded(bytes) <= s.size) {
        s.used = start + rounded(bytes);
        sizeOf(block) = bytes;
        return block;
      }
    }
    // A block with others behind it keeps its place when it shrinks; the room it gives up is not
    // used again before the arena ends.
    if (bytes <= old) {
      sizeOf(block) = bytes;
      return block;
    }
    void* moved = a->take(bytes);
    // Only the old size is copied and the added bytes are not cleared. The old block stays taken
    // until the arena ends.
    if (moved) std::memcpy(moved, block, old);
    return moved;
  }
  static void released(void* block) {
    ConverterArena* a = current_;
    if (!block) return;
    if (!a || !a->owns(block)) return std::free(block);
    // Only the last block's room comes back at once; the rest with the arena.
    if (a->isLast(block)) a->slabs_.back().used = std::size_t(static_cast<char*>(block) - a->slabs_.back().data) - kHeader;
  }

  // One per thread, so a parse on a worker and one on the main thread don't touch each other's
  // slabs.
  static thread_local ConverterArena* current_;
  ConverterArena* previous_ = nullptr;
  std::vector<Slab> slabs_;
};

thread_local ConverterArena* ConverterArena::current_ = nullptr;

using CmarkParser = std::unique_ptr<cmark_parser, void (*)(cmark_parser*)>;
using CmarkDocument = std::unique_ptr<cmark_node, void (*)(cmark_node*)>;
// Used for parsing and writing alike. With this option cmark writes raw HTML through instead of
// putting a comment in its place, so the written path can parse it into nodes.
constexpr int kCmarkOptions = CMARK_OPT_UNSAFE;

// Call with a ConverterArena alive for as long as the parser and document.
std::pair<CmarkParser, CmarkDocument> parseMarkdown(const QString& markdown) {
  // A static's initializer runs once even when several threads arrive together, so the extensions
  // are registered before any thread looks one up below.
  static const bool registered = [] {
    cmark_gfm_core_extensions_ensure_registered();
    return true;
  }();
  (void)registered;
  CmarkParser parser(cmark_parser_new_with_mem(kCmarkOptions, ConverterArena::mem()), cmark_parser_free);
  for (const char* name : {"table", "strikethrough", "autolink", "tasklist"}) {
    // An extension that can't be found is skipped, and its syntax then stays ordinary text.
    if (cmark_syntax_extension* ext = cmark_find_syntax_extension(name)) cmark_parser_attach_syntax_extension(parser.get(), ext);
  }
  const QByteArray bytes = markdown.toUtf8();
  cmark_parser_feed(parser.get(), bytes.constData(), size_t(bytes.size()));
  CmarkDocument document(cmark_parser_finish(parser.get()), cmark_node_free);
  // The parser is returned along with the document because writtenHtml needs its extension list.
  // In the pair the document is destroyed first, then the parser.
  return {std::move(parser), std::move(document)};
}

QString writtenHtml(cmark_parser* parser, cmark_node* document) {
  if (!document) return QString();
  // The HTML is written to the ordinary heap, not the arena, and has to be freed by the same
  // allocator that made it.
  cmark_mem* heap = cmark_get_default_mem_allocator();
  char* html = cmark_render_html_with_mem(document, kCmarkOptions, cmark_parser_get_syntax_extensions(parser), heap);
  const QString out = QString::fromUtf8(html);
  heap->free(html);
  return out;
}

NoticeNode plainNode(QString text) {
  NoticeNode n;
  n.kind = NoticeNode::Kind::text;
  n.text = std::move(text);
  return n;
}

// The length of the longest start of `text` that takes at most `bytes` in UTF-8 (a surrogate
// pair is never split).
qsizetype utf8Prefix(QStringView text, qsizetype bytes) {
  qsizetype used = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    // A full pair takes 4 bytes in UTF-8 for two units here, so the second unit is skipped below.
    // A surrogate on its own is counted as 3.
    const bool pair = QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode());
    const qsizetype size = c < 0x80 ? 1 : c < 0x800 ? 2 : pair ? 4 : 3;
    // For "aé€" and a limit of 5, the first two take 1 and 2 bytes and the third would make 6, so
    // the result is 2. The scan stops here and never reads a long text to its end.
    if (used + size > bytes) return i;
    used += size;
    if (pair) ++i;
  }
  return text.size();
}

bool isBlank(QChar c) {
  return c == u' ' || c == u'\t';
}

// The containers one line opens: quote markers, list markers and the indentation before them.
int markdownNesting(QStringView text) {
  // An estimate made from the raw text, so that deep nesting is noticed before a parser builds it.
  // "> - a" gives 2: one for the quote marker and one for the list marker.
  int deepest = 0;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    int depth = 0;
    while (i < n) {
      int indent = 0;
      while (i < n && isBlank(text[i])) indent += text[i++] == u'\t' ? 4 : 1;
      if (i >= n) break;
      const QChar c = text[i];
      if (c == u'>') {
        ++depth;
        ++i;
        continue;
      }
      qsizetype marker = i;
      if (c == u'-' || c == u'*' || c == u'+') {
        ++marker;
      } else {
        while (marker < n && marker - i < 9 && text[marker].isDigit()) ++marker;
        if (marker == i || marker >= n || (text[marker] != u'.' && text[marker] != u')')) break;
        ++marker;
      }
      if (marker >= n || !isBlank(text[marker])) break;
      // Indentation before a list marker stands for outer items opened on earlier lines, about two
      // columns each: four spaces and "- x" count 1 + 4 / 2 = 3.
      depth += 1 + indent / 2;
      // The scan goes on behind the marker, as one line can open several containers.
      i = marker;
    }
    deepest = std::max(deepest, depth);
    while (i < n && text[i] != u'\n') ++i;
  }
  return deepest;
}

// Elements that never nest: void ones and those whose end tag may be left out (a parser closes
// them at the next sibling).
bool flatTag(QStringView name) {
  // Names are compared without regard to case, since they come straight from the source text.
  static constexpr const char* names[] = {"area",  "base",  "br",     "col",      "embed",   "hr",  "img",
                                          "input", "link",  "meta",   "source",   "track",   "wbr", "p",
                                          "li",    "dt",    "dd",     "tr",       "td",      "th",  "thead",
                                          "tbody", "tfoot", "option", "colgroup", "caption", "rp",  "rt"};
  for (const char* known : names) {
    if (name.compare(QLatin1String(known), Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

// Estimates how deep the tags nest without parsing. End tags are not matched by name: each lowers
// the depth by one. "<div><b>x</b></div>" gives 2, and three "<i>" that are never closed give 3.
int tagNesting(QStringView text) {
  int depth = 0, deepest = 0;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    if (text[i] != u'<') continue;
    qsizetype j = i + 1;
    const bool closing = j < n && text[j] == u'/';
    if (closing) ++j;
    const qsizetype start = j;
    while (j < n && (text[j].isLetterOrNumber() || text[j] == u'-') && text[j].unicode() < 0x80) ++j;
    // A "<" with no ASCII letter after it, as in "a < b" or "<3", is not a tag.
    if (j == start || !text[start].isLetter()) continue;
    const QStringView name = text.mid(start, j - start);
    // The tag ends at its ">"; a "<" first means it never closed (each character is passed once).
    while (j < n && text[j] != u'>' && text[j] != u'<') ++j;
    if (j >= n || text[j] != u'>') {
      // Steps back by one so that the loop's increment lands on the "<" that ended the scan, which
      // may start a tag of its own.
      i = j - 1;
      continue;
    }
    const bool selfClosing = text[j - 1] == u'/';
    i = j;
    if (flatTag(name) || selfClosing) continue;
    if (closing) {
      // Held at zero so that stray end tags can't offset later start tags: "</b></b><i><i>" gives
      // 2, not 0.
      depth = std::max(0, depth - 1);
    } else {
      deepest = std::max(deepest, ++depth);
    }
  }
  return deepest;
}

}  // namespace

// The first of several equal names wins. A missing attribute gives nullopt, which callers can tell
// from one that is present and empty.
std::optional<QString> NoticeNode::attribute(const QString& key) const {
  for (const auto& [k, v] : attributes) {
    if (k == key) return v;
  }
  return std::nullopt;
}

namespace {

bool isSilentElement(const QString& n) {
  return isNoticeSilentName(n);
}
bool isTopBlock(const QString& n) {
  return isNoticeBlockName(n);
}

// Writes the text much as a reader would see it, with cells parted by tabs and blocks by line
// feeds. It appends to one string so that a block nested in another can see whether the line is
// already closed.
void appendReadable(const NoticeNode& node, QString& out) {
  if (node.kind == NoticeNode::Kind::text) {
    out += node.text;
    return;
  }
  if (node.kind != NoticeNode::Kind::element || isSilentElement(node.name)) return;
  const QString& n = node.name;
  if (n == QLatin1String("br")) {
    out += u'\n';
    return;
  }
  if (n == QLatin1String("img")) {
    out += node.attribute(QStringLiteral("alt")).value_or(QString());
    return;
  }
  // The white space a converter writes between a table's rows is not shown.
  const bool rows = n == QLatin1String("table") || n == QLatin1String("thead") || n == QLatin1String("tbody") ||
                    n == QLatin1String("tfoot") || n == QLatin1String("tr");
  for (const NoticeNode& child : node.children) {
    if (!(rows && child.kind == NoticeNode::Kind::text)) appendReadable(child, out);
  }
  if (n == QLatin1String("td") || n == QLatin1String("th")) {
    out += u'\t';
  } else if (n == QLatin1String("tr") || n == QLatin1String("li") || isTopBlock(n)) {
    while (out.endsWith(u'\t')) out.chop(1);
    // An "li" holding a "p" gets one line feed, not two, because the inner block has already
    // closed the line.
    if (!out.endsWith(u'\n')) out += u'\n';
  }
}

// Counts the element itself and those below it; a text counts 0.
int elementCount(const NoticeNode& node) {
  if (node.kind != NoticeNode::Kind::element) return 0;
  int n = 1;
  for (const NoticeNode& c : node.children) n += elementCount(c);
  return n;
}

// Where to end a piece of plain text at most `limit` long: after a line break in its last
// half, else after a space there, else at the limit (never inside a surrogate pair).
qsizetype pieceEnd(QStringView text, qsizetype limit) {
  // With a limit of 10, "abcdefg hijkl" has no line feed but a space at 7, in the second half, so
  // the piece ends at 8 and the space goes with it. The limit must be at least 2, or a surrogate
  // pair at the start would give 0 and appendPieces would not advance.
  if (text.size() <= limit) return text.size();
  for (QChar mark : {QChar(u'\n'), QChar(u' ')}) {
    const qsizetype at = text.left(limit).lastIndexOf(mark);
    if (at >= limit / 2) return at + 1;
  }
  return text[limit - 1].isHighSurrogate() ? limit - 1 : limit;
}

void appendPieces(QStringView text, NoticeNodes& out) {
  while (!text.isEmpty()) {
    const qsizetype end = pieceEnd(text, kNoticePlainPiece);
    QStringView piece = text.left(end);
    while (!piece.isEmpty() && piece.back().isSpace()) piece.chop(1);
    if (!piece.trimmed().isEmpty()) {
      NoticeNode element;
      element.kind = NoticeNode::Kind::element;
      // No parsed tag can have this name, since a tag's name begins with a letter.
      element.name = QStringLiteral("#plain");
      element.children.push_back(plainNode(piece.toString()));
      out.push_back(std::move(element));
    }
    // The text moves on by the untrimmed length, so white space cut from the piece's end doesn't
    // return at the start of the next. Pieces that hold only white space are dropped.
    text = text.mid(end);
  }
}

// The blocks within the budgets stay; the others, and once the element budget is spent all
// that follow, become pieces of their plain text. An inline run at the top level counts as one
// block with the run's nodes.
NoticeNodes withinBudgets(NoticeNodes nodes) {
  NoticeNodes out;
  out.reserve(nodes.size());
  int budget = kNoticeElementBudget;
  // Whether this is null steers the function: while it is null, blocks are still placed as
  // elements; once it holds text, the text of each later block is added to it, so the order of the
  // notice is kept.
  QString rest;  // the text after the budget was spent
  // Points into `nodes`, which must not grow or shrink while the run is open.
  std::vector<NoticeNode*> run;
  const auto place = [&](const std::vector<NoticeNode*>& block) {
    if (block.empty()) return;
    if (!rest.isNull()) {
      for (const NoticeNode* n : block) appendReadable(*n, rest);
      return;
    }
    int elements = 0;
    qsizetype chars = 0;
    for (const NoticeNode* n : block) {
      // The extra one makes plain texts cost something as well: a text counts 1, and a "p" holding
      // one text counts 2.
      elements += elementCount(*n) + 1;
      // Stops as soon as the block is known to be too large, so a long run isn't counted to its
      // end. The readable text is then not built until it is needed below.
      if (elements > kNoticeBlockElements) break;
    }
    QString text;
    if (elements <= kNoticeBlockElements) {
      for (const NoticeNode* n : block) appendReadable(*n, text);
      chars = text.size();
    }
    if (elements <= budget && elements <= kNoticeBlockElements && chars <= kNoticeBlockChars) {
      budget -= elements;
      for (NoticeNode* n : block) out.push_back(std::move(*n));
      return;
    }
    if (text.isEmpty()) {
      for (const NoticeNode* n : block) appendReadable(*n, text);
    }
    // With 40 left, a block counted as 41 moves its text to `rest`. One that fits the remaining
    // budget but breaks a limit for single blocks becomes pieces at its own place and takes
    // nothing from the budget.
    if (elements > budget) {
      rest = std::move(text);
    } else {
      appendPieces(text, out);
    }
  };
  const auto separate = [&rest] {
    while (rest.endsWith(u'\n')) rest.chop(1);
    rest += QStringLiteral("\n\n");
  };
  // White space between blocks and silent elements stay as they are (they show nothing).
  const auto closeRun = [&] {
    // True for an empty run too, so closeRun can be called before every block without a check.
    const bool blank = std::all_of(run.begin(), run.end(), [](const NoticeNode* n) {
      return n->kind == NoticeNode::Kind::text && n->text.trimmed().isEmpty();
    });
    if (!blank) {
      place(run);
    } else if (rest.isNull()) {
      for (NoticeNode* n : run) out.push_back(std::move(*n));
    }
    run.clear();
  };
  for (NoticeNode& node : nodes) {
    const bool element = node.kind == NoticeNode::Kind::element;
    if (element && node.isPlainPiece()) {
      // The open run is closed before anything else is placed, which keeps the output in source
      // order. Plain pieces then pass without being charged to the budget.
      closeRun();
      if (rest.isNull()) {
        out.push_back(std::move(node));
      } else {
        separate();
        rest += node.plainText();
      }
    } else if (element && isTopBlock(node.name)) {
      closeRun();
      if (!rest.isNull()) separate();
      place({&node});
    } else if (element && isSilentElement(node.name)) {
      closeRun();
      if (rest.isNull()) out.push_back(std::move(node));
    } else {
      run.push_back(&node);
    }
  }
  closeRun();
  // Comes after the last closeRun, which may still add text to `rest`.
  if (!rest.isNull()) appendPieces(rest, out);
  return out;
}

}  // namespace

QString NoticeNode::readableText() const {
  QString out;
  appendReadable(*this, out);
  return out;
}

// Joins the texts below the node with nothing between them, not even at "br" or between blocks.
// readableText is the form with line breaks.
QString NoticeNode::plainText() const {
  if (kind == Kind::text) return text;
  QString out;
  for (const NoticeNode& child : children) out += child.plainText();
  return out;
}

// Compares exactly, so names must be in lower case, as tagNameOf and DirectReader give them.
bool isNoticeBlockName(const QString& n) {
  static const QStringList names{"p",  "div", "h1", "h2",         "h3",  "h4", "h5",
                                 "h6", "ul",  "ol", "blockquote", "pre", "hr", "table"};
  return names.contains(n);
}

bool isNoticeSilentName(const QString& n) {
  return n == QLatin1String("script") || n == QLatin1String("style") || n == QLatin1String("iframe") ||
         n == QLatin1String("object");
}

// Looks at the first tag only. "<p>Hi" and "<div class=x>" count as HTML; "<b>Hi" and "<pre>"
// don't, the latter because the "p" must be followed by white space or ">". Such content is read
// as Markdown, where raw HTML is still allowed.
bool looksLikeNoticeHtml(const QString& content) {
  static const QRegularExpression pattern(QStringLiteral("^\\s*<(?:p|div|ul|ol|h[1-6]|blockquote)(?:\\s|>)"),
                                          QRegularExpression::CaseInsensitiveOption);
  return pattern.match(content).hasMatch();
}

NoticeNodes parseNoticeHtml(const QString& html) {
  // Declared before the output because gumbo's tree points into these bytes, and tagNameOf reads
  // them for unknown tags.
  const QByteArray bytes = html.toUtf8();
  ConverterArena arena;
  GumboOptions options = kGumboDefaultOptions;
  // Gumbo expects malloc's behaviour, so a null block is "resized" to get uncleared memory from
  // the arena.
  options.allocator = [](void*, std::size_t size) { return ConverterArena::mem()->realloc(nullptr, size); };
  options.deallocator = [](void*, void* block) { ConverterArena::mem()->free(block); };
  // Parses the text as the content of a "div", so no html, head or body elements are put around
  // it.
  options.fragment_context = GUMBO_TAG_DIV;
  options.fragment_namespace = GUMBO_NAMESPACE_HTML;
  options.max_errors = 0;  // errors are not read: don't collect them
  // The deleter refers to `options` and frees into the arena. Both are declared earlier and so are
  // still there when it runs.
  std::unique_ptr<GumboOutput, std::function<void(GumboOutput*)>> output(
      gumbo_parse_with_options(&options, bytes.constData(), size_t(bytes.size())),
      [&options](GumboOutput* o) { gumbo_destroy_output(&options, o); });
  NoticeNodes nodes;
  if (!output || !output->root || output->root->type != GUMBO_NODE_ELEMENT) return nodes;
  // A fragment's nodes are the children of the synthetic root element.
  const GumboVector& children = output->root->v.element.children;
  nodes.reserve(children.length);
  for (unsigned i = 0; i < children.length; ++i) nodes.push_back(convert(static_cast<const GumboNode*>(children.data[i]), 1));
  return nodes;
}

namespace {

// Appends the node's Markdown: one growing text instead of a text per node.
void appendMarkdown(const NoticeNode& node, QString& out) {
  if (node.kind == NoticeNode::Kind::text) {
    // Text is copied as it is, without escaping Markdown's special characters, so markup typed
    // inside HTML content takes effect in the second parse.
    out += node.text;
    return;
  }
  if (node.kind != NoticeNode::Kind::element) return;
  const auto inner = [&] {
    for (const NoticeNode& child : node.children) appendMarkdown(child, out);
  };
  const auto wrapped = [&](QStringView mark) {
    out += mark;
    inner();
    out += mark;
  };
  const QString& n = node.name;
  if (n == QLatin1String("script") || n == QLatin1String("style") || n == QLatin1String("iframe")) return;
  if (n == QLatin1String("p") || n == QLatin1String("div") || n == QLatin1String("section")) {
    // Blank lines on both sides keep the paragraph apart from what stands next to it. Neighbours
    // together produce several, which Markdown reads as one.
    out += QLatin1String("\n\n");
    inner();
    out += QLatin1String("\n\n");
  } else if (n == QLatin1String("br")) {
    // Two spaces before the line feed are Markdown's hard break; the line feed alone would be a
    // soft one.
    out += QLatin1String("  \n");
  } else if (n == QLatin1String("strong") || n == QLatin1String("b")) {
    wrapped(u"**");
  } else if (n == QLatin1String("em") || n == QLatin1String("i")) {
    wrapped(u"*");
  } else if (n == QLatin1String("del") || n == QLatin1String("s")) {
    wrapped(u"~~");
  } else if (n.size() == 2 && n[0] == u'h' && n[1] >= u'1' && n[1] <= u'6') {
    out += QLatin1String("\n\n");
    // The digit of the name gives the number of marks: "h3" becomes "### ".
    out += QString(n[1].unicode() - '0', u'#');
    out += u' ';
    inner();
    out += QLatin1String("\n\n");
  } else if (n == QLatin1String("a")) {
    out += u'[';
    inner();
    out += QLatin1String("](");
    out += node.attribute(QStringLiteral("href")).value_or(QString());
    out += u')';
  } else if (n == QLatin1String("img")) {
    out += QLatin1String("![");
    out += node.attribute(QStringLiteral("alt")).value_or(QString());
    out += QLatin1String("](");
    out += node.attribute(QStringLiteral("src")).value_or(QString());
    out += u')';
  } else if (n == QLatin1String("ul") || n == QLatin1String("ol")) {
    out += u'\n';
    int position = 0;
    QString item;
    for (const NoticeNode& child : node.children) {
      // White space between the items is skipped, so it doesn't count as a position.
      if (child.kind != NoticeNode::Kind::element) continue;
      if (position++ > 0) out += u'\n';
      if (n == QLatin1String("ul")) {
        out += u'-';
      } else {
        out += QString::number(position);
        out += u'.';
      }
      out += u' ';
      item.clear();
      appendMarkdown(child, item);
      // An item's "p" brings blank lines around its text. Trimming them keeps the text on the
      // marker's line.
      out += QStringView(item).trimmed();
    }
    out += u'\n';
  } else if (n == QLatin1String("blockquote")) {
    QString quoted;
    for (const NoticeNode& child : node.children) appendMarkdown(child, quoted);
    out += u'\n';
    bool first = true;
    // Empty lines get the marker too, or they would end the quote: "a" and "b" in separate
    // paragraphs become "> a", three lines of "> " and "> b".
    for (QStringView line : QStringView(quoted).trimmed().split(u'\n')) {
      if (!first) out += u'\n';
      first = false;
      out += QLatin1String("> ");
      out += line;
    }
    out += u'\n';
  } else if (n == QLatin1String("pre")) {
    out += QLatin1String("\n```\n");
    // Plain text, because marks for markup inside the block would be shown literally within the
    // fence.
    out += node.plainText();
    out += QLatin1String("\n```\n");
  } else if (n == QLatin1String("code")) {
    wrapped(u"`");
  } else if (n == QLatin1String("hr")) {
    out += QLatin1String("\n\n---\n\n");
  } else if (n == QLatin1String("table")) {
    // Left as HTML, which Markdown lets through. The raw HTML makes shapeOf refuse the direct
    // reading, so the table comes back by way of the written path.
    out += noticeNodeHtml(node);
  } else {
    inner();
  }
}

}  // namespace

QString noticeNodeMarkdown(const NoticeNode& node) {
  QString out;
  appendMarkdown(node, out);
  return out;
}

QString noticeNodeHtml(const NoticeNode& node) {
  if (node.kind == NoticeNode::Kind::text) return escapeHtml(node.text, false);
  if (node.kind != NoticeNode::Kind::element) return QString();
  QString out = u'<' + node.name;
  for (const auto& [k, v] : node.attributes) out += u' ' + k + QStringLiteral("=\"") + escapeHtml(v, true) + u'"';
  out += u'>';
  // Void elements have no end tag in HTML, so they end after their attributes.
  if (isVoidElement(node.name)) return out;
  for (const NoticeNode& child : node.children) out += noticeNodeHtml(child);
  return out + QStringLiteral("</") + node.name + u'>';
}

QString noticeMarkdownHtml(const QString& markdown) {
  // Declared first so that it is destroyed last, after the document and the parser whose memory it
  // holds.
  ConverterArena arena;
  auto [parser, document] = parseMarkdown(markdown);
  return writtenHtml(parser.get(), document.get());
}

NoticeNodes noticeMarkdownNodes(const QString& markdown, NoticeMarkdownPath path) {
  ConverterArena arena;
  auto [parser, document] = parseMarkdown(markdown);
  if (!document) return {};
  // Measured before anything else reads the tree, because both ways of reading it that follow
  // depend on its depth being bounded.
  const TreeShape shape = shapeOf(document.get());
  // Inline markup nests without a marker at the line's start (emphasis in emphasis): a tree
  // that deep is not read, and never written for the HTML parser.
  if (shape.depth > kNoticeMaxNesting) {
    NoticeNodes pieces;
    // The pieces are cut from the Markdown source, so its marks stay visible in them.
    appendPieces(markdown, pieces);
    return pieces;
  }
  // Both ways are meant to give the same nodes; `written` forces the longer one even for a tree
  // that could be read directly.
  if (path != NoticeMarkdownPath::written && shape.direct) return DirectReader().read(document.get());
  // The HTML is finished before parseNoticeHtml opens its nested arena, and the document is freed
  // after that arena has ended, so each block is released while its own arena is current.
  return parseNoticeHtml(writtenHtml(parser.get(), document.get()));
}

NoticeNodes parseNoticeContent(const QString& content) {
  if (!looksLikeNoticeHtml(content)) return noticeMarkdownNodes(content);
  QString markdown;
  markdown.reserve(content.size());
  // HTML content is parsed twice, first into nodes and then as the Markdown made from them, so
  // both kinds of content end in the same converter.
  for (const NoticeNode& node : parseNoticeHtml(content)) appendMarkdown(node, markdown);
  return noticeMarkdownNodes(markdown);
}

// The larger of the two estimates, not their sum. It works on the raw text and can differ from the
// depth a parser would find, which is why noticeMarkdownNodes measures the finished tree again.
int noticeNestingDepth(QStringView content) {
  return std::max(markdownNesting(content), tagNesting(content));
}

// Counts the bars on each line: "| a | b |" gives 3. Bars in code or behind a backslash count as
// well, so the result can be higher than the number of cells.
int noticeWidestRow(QStringView content) {
  int widest = 0, here = 0;
  for (QChar c : content) {
    if (c == u'|') {
      widest = std::max(widest, ++here);
    } else if (c == u'\n') {
      here = 0;
    }
  }
  return widest;
}

NoticeContent readNoticeContent(const QString& content) {
  NoticeContent out;
  // Content over the byte limit is not parsed at all: its start is shown as plain pieces and `cut`
  // tells the caller that the rest is missing.
  if (const qsizetype end = utf8Prefix(content, kNoticeMaxBytes); end < content.size()) {
    appendPieces(QStringView(content).left(end), out.nodes);
    // Set in this branch alone. Content refused by the limits below is shown in plain form but
    // complete.
    out.cut = true;
  } else if (content.size() > kNoticeMaxRichChars || noticeNestingDepth(content) > kNoticeMaxNesting ||
             noticeWidestRow(content) > kNoticeMaxRowCells) {
    appendPieces(content, out.nodes);
  } else {
    out.nodes = withinBudgets(parseNoticeContent(content));
  }
  return out;
}

// Gives the address back only if it is absolute, uses https and names a host without a user name
// or password before it. A missing text is treated as an empty one, which is no valid address.
std::optional<QUrl> noticeWebUri(const std::optional<QString>& text) {
  // Surrounding white space is removed first because strict mode refuses characters that the
  // tolerant mode would correct.
  const QUrl url(text.value_or(QString()).trimmed(), QUrl::StrictMode);
  if (!url.isValid() || url.isRelative()) return std::nullopt;
  if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) return std::nullopt;
  if (url.host().isEmpty() || !url.userInfo().isEmpty()) return std::nullopt;
  return url;
}

}  // namespace veldra
