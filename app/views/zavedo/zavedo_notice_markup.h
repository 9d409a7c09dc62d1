#pragma once
// The notice body's source side: panels send HTML or Markdown. HTML is first rewritten as
// Markdown by our own rules, every content then goes through the GitHub-flavoured Markdown
// converter to HTML, and that fragment is parsed into a small node tree the body renders
// natively. Nothing here fetches or runs anything; the tree is only ever drawn as text.
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>
#include <vector>

namespace veldra {

struct NoticeNode {
  enum class Kind { text, element, other };
  Kind kind = Kind::other;
  QString name;  // lower-case local name of an element
  QString text;  // a text node's text
  std::vector<std::pair<QString, QString>> attributes;
  std::vector<NoticeNode> children;

  bool isElement(const char* n) const { return kind == Kind::element && name == QLatin1String(n); }
  // A piece of plain text put in place of markup past the bounds: an element of a name no
  // parser gives, around one text node.
  bool isPlainPiece() const { return isElement("#plain"); }
  bool operator==(const NoticeNode&) const = default;
  std::optional<QString> attribute(const QString& key) const;
  // Every descendant text, markup dropped.
  QString plainText() const;
  // The text as it reads: blocks and list items on lines of their own, table cells apart by a
  // tab, a picture by its alternative text; scripts and the like give nothing.
  QString readableText() const;
};
using NoticeNodes = std::vector<NoticeNode>;

// Elements nested deeper than this keep only their text.
inline constexpr int kNoticeMaxDepth = 48;
// Checked before any converter runs, as both are slow on big or deeply nested input: a notice
// over this many UTF-8 bytes keeps only its start, as plain text.
inline constexpr qsizetype kNoticeMaxBytes = qsizetype(1) << 20;
// Markup nested deeper than this (quote and list markers at a line's start, open tags) is
// shown as the plain text it was sent as, and so is a content longer than this many characters
// (no notice that long is read for its markup, and its conversion alone took longer than the
// page may wait).
inline constexpr int kNoticeMaxNesting = 64;
inline constexpr qsizetype kNoticeMaxRichChars = 128 * 1024;
// What one body shows as widgets: elements in all, and per top-level block its text and its
// elements; a block past them shows its plain text, and past the first, so does the rest.
inline constexpr int kNoticeElementBudget = 600;
// A line with more cell separators ("|") than this is shown as the plain text it was sent as,
// and so is the rest of its content: the converter's work on a table row grows with the square
// of its cells, and a row wider than the element budget could only show as plain text anyway.
inline constexpr int kNoticeMaxRowCells = kNoticeElementBudget;
inline constexpr qsizetype kNoticeBlockChars = 16 * 1024;
inline constexpr int kNoticeBlockElements = 2000;
// Plain text comes in pieces of at most this many characters, each laid out on its own.
inline constexpr qsizetype kNoticePlainPiece = 2 * 1024;

// The elements the body shows as blocks of their own (p, div, h1–h6, ul, ol, blockquote, pre,
// hr, table), and those that show nothing at all (script, style, iframe, object).
bool isNoticeBlockName(const QString& name);
bool isNoticeSilentName(const QString& name);
// Starts, after white space, with one of the block tags p, div, ul, ol, h1–h6 or blockquote.
bool looksLikeNoticeHtml(const QString& content);
// The top-level nodes of an HTML fragment.
NoticeNodes parseNoticeHtml(const QString& html);
// One node as Markdown text (text is copied without escaping).
QString noticeNodeMarkdown(const NoticeNode& node);
// The node as HTML again (tables pass through the Markdown step this way).
QString noticeNodeHtml(const NoticeNode& node);
// GitHub-flavoured Markdown (tables, strikethrough, autolinks, task lists) to HTML; embedded
// HTML passes through (it is only parsed, never shown as a web page).
QString noticeMarkdownHtml(const QString& markdown);
// Markdown's nodes as the converter's HTML parses into; `direct` reads them off the converter's
// tree when it holds nothing but plain Markdown (the same nodes, without writing and parsing
// HTML), `written` always takes the HTML.
enum class NoticeMarkdownPath { direct, written };
NoticeNodes noticeMarkdownNodes(const QString& markdown, NoticeMarkdownPath path = NoticeMarkdownPath::direct);
// The content's node list: HTML rewritten as Markdown first, then Markdown to HTML, parsed.
NoticeNodes parseNoticeContent(const QString& content);
// How deep the markup may nest, read off the text without parsing it: quote and list markers
// at the start of a line, and open tags (those whose end tag is optional not counted).
int noticeNestingDepth(QStringView content);
// The most cell separators on one line.
int noticeWidestRow(QStringView content);
// What a notice shows: within the bounds its parsed nodes; past them plain pieces at the top
// level: the content's start (`cut`), the content as it was sent, or the blocks past the
// budgets.
struct NoticeContent {
  NoticeNodes nodes;
  bool cut = false;
};
NoticeContent readNoticeContent(const QString& content);
// An absolute https address with a host and no user information; none for anything else
// (plain http, other schemes and relative addresses included).
std::optional<QUrl> noticeWebUri(const std::optional<QString>& text);

}  // namespace veldra
