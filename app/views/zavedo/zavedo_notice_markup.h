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
  bool operator==(const NoticeNode&) const = default;
  std::optional<QString> attribute(const QString& key) const;
  // Every descendant text, markup dropped.
  QString plainText() const;
};
using NoticeNodes = std::vector<NoticeNode>;

// Elements nested deeper than this keep only their text.
inline constexpr int kNoticeMaxDepth = 48;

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
// An absolute https address with a host and no user information; none for anything else
// (plain http, other schemes and relative addresses included).
std::optional<QUrl> noticeWebUri(const std::optional<QString>& text);

}  // namespace veldra
