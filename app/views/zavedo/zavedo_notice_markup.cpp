#include "views/zavedo/zavedo_notice_markup.h"

#include <QRegularExpression>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>
#include <gumbo.h>

#include <cstdlib>
#include <memory>

namespace veldra {
namespace {

QString gumboText(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

QString tagNameOf(const GumboElement& element) {
  if (element.tag != GUMBO_TAG_UNKNOWN) return QString::fromLatin1(gumbo_normalized_tagname(element.tag));
  GumboStringPiece piece = element.original_tag;
  gumbo_tag_from_original_text(&piece);
  return QString::fromUtf8(piece.data, int(piece.length)).toLower();
}

// The text of a subtree without recursion (deep trees stay off the stack).
QString flatText(const GumboNode* root) {
  QString out;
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
    if (next == 0 && (tag == GUMBO_TAG_SCRIPT || tag == GUMBO_TAG_STYLE || tag == GUMBO_TAG_IFRAME || tag == GUMBO_TAG_OBJECT)) {
      stack.pop_back();
      continue;
    }
    const auto* child = static_cast<const GumboNode*>(node->v.element.children.data[next++]);
    stack.emplace_back(child, 0);
  }
  return out;
}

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
    out.attributes.emplace_back(QString::fromUtf8(a->name).toLower(), gumboText(a->value));
  }
  out.children.reserve(element.children.length);
  for (unsigned i = 0; i < element.children.length; ++i) {
    out.children.push_back(convert(static_cast<const GumboNode*>(element.children.data[i]), depth + 1));
  }
  return out;
}

QString repeated(const QString& s, int n) {
  QString out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

QString inner(const NoticeNode& node) {
  QString out;
  for (const NoticeNode& child : node.children) out += noticeNodeMarkdown(child);
  return out;
}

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

}  // namespace

std::optional<QString> NoticeNode::attribute(const QString& key) const {
  for (const auto& [k, v] : attributes) {
    if (k == key) return v;
  }
  return std::nullopt;
}

QString NoticeNode::plainText() const {
  if (kind == Kind::text) return text;
  QString out;
  for (const NoticeNode& child : children) out += child.plainText();
  return out;
}

bool looksLikeNoticeHtml(const QString& content) {
  static const QRegularExpression pattern(QStringLiteral("^\\s*<(?:p|div|ul|ol|h[1-6]|blockquote)(?:\\s|>)"),
                                          QRegularExpression::CaseInsensitiveOption);
  return pattern.match(content).hasMatch();
}

NoticeNodes parseNoticeHtml(const QString& html) {
  const QByteArray bytes = html.toUtf8();
  GumboOptions options = kGumboDefaultOptions;
  options.fragment_context = GUMBO_TAG_DIV;
  options.fragment_namespace = GUMBO_NAMESPACE_HTML;
  options.max_errors = 0;  // errors are not read: don't collect them
  std::unique_ptr<GumboOutput, std::function<void(GumboOutput*)>> output(
      gumbo_parse_with_options(&options, bytes.constData(), size_t(bytes.size())),
      [&options](GumboOutput* o) { gumbo_destroy_output(&options, o); });
  NoticeNodes nodes;
  if (!output || !output->root || output->root->type != GUMBO_NODE_ELEMENT) return nodes;
  // A fragment's nodes are the children of the synthetic root element.
  const GumboVector& children = output->root->v.element.children;
  for (unsigned i = 0; i < children.length; ++i) nodes.push_back(convert(static_cast<const GumboNode*>(children.data[i]), 1));
  return nodes;
}

QString noticeNodeMarkdown(const NoticeNode& node) {
  if (node.kind == NoticeNode::Kind::text) return node.text;
  if (node.kind != NoticeNode::Kind::element) return QString();
  const QString& n = node.name;
  if (n == QLatin1String("script") || n == QLatin1String("style") || n == QLatin1String("iframe")) return QString();
  if (n == QLatin1String("p") || n == QLatin1String("div") || n == QLatin1String("section")) {
    return QStringLiteral("\n\n") + inner(node) + QStringLiteral("\n\n");
  }
  if (n == QLatin1String("br")) return QStringLiteral("  \n");
  if (n == QLatin1String("strong") || n == QLatin1String("b")) return QStringLiteral("**") + inner(node) + QStringLiteral("**");
  if (n == QLatin1String("em") || n == QLatin1String("i")) return QStringLiteral("*") + inner(node) + QStringLiteral("*");
  if (n == QLatin1String("del") || n == QLatin1String("s")) return QStringLiteral("~~") + inner(node) + QStringLiteral("~~");
  if (n.size() == 2 && n[0] == u'h' && n[1] >= u'1' && n[1] <= u'6') {
    return QStringLiteral("\n\n") + repeated(QStringLiteral("#"), n[1].unicode() - '0') + u' ' + inner(node) +
           QStringLiteral("\n\n");
  }
  if (n == QLatin1String("a")) {
    return u'[' + inner(node) + QStringLiteral("](") + node.attribute(QStringLiteral("href")).value_or(QString()) + u')';
  }
  if (n == QLatin1String("img")) {
    return QStringLiteral("![") + node.attribute(QStringLiteral("alt")).value_or(QString()) + QStringLiteral("](") +
           node.attribute(QStringLiteral("src")).value_or(QString()) + u')';
  }
  if (n == QLatin1String("ul") || n == QLatin1String("ol")) {
    QStringList lines;
    int position = 0;
    for (const NoticeNode& child : node.children) {
      if (child.kind != NoticeNode::Kind::element) continue;
      ++position;
      const QString marker = n == QLatin1String("ul") ? QStringLiteral("-") : QString::number(position) + u'.';
      lines << marker + u' ' + noticeNodeMarkdown(child).trimmed();
    }
    return u'\n' + lines.join(u'\n') + u'\n';
  }
  if (n == QLatin1String("blockquote")) {
    QStringList lines = inner(node).trimmed().split(u'\n');
    for (QString& line : lines) line.prepend(QStringLiteral("> "));
    return u'\n' + lines.join(u'\n') + u'\n';
  }
  if (n == QLatin1String("pre")) return QStringLiteral("\n```\n") + node.plainText() + QStringLiteral("\n```\n");
  if (n == QLatin1String("code")) return u'`' + inner(node) + u'`';
  if (n == QLatin1String("hr")) return QStringLiteral("\n\n---\n\n");
  if (n == QLatin1String("table")) return noticeNodeHtml(node);
  return inner(node);
}

QString noticeNodeHtml(const NoticeNode& node) {
  if (node.kind == NoticeNode::Kind::text) return escapeHtml(node.text, false);
  if (node.kind != NoticeNode::Kind::element) return QString();
  QString out = u'<' + node.name;
  for (const auto& [k, v] : node.attributes) out += u' ' + k + QStringLiteral("=\"") + escapeHtml(v, true) + u'"';
  out += u'>';
  if (isVoidElement(node.name)) return out;
  for (const NoticeNode& child : node.children) out += noticeNodeHtml(child);
  return out + QStringLiteral("</") + node.name + u'>';
}

QString noticeMarkdownHtml(const QString& markdown) {
  static const bool registered = [] {
    cmark_gfm_core_extensions_ensure_registered();
    return true;
  }();
  (void)registered;
  const int options = CMARK_OPT_UNSAFE;
  std::unique_ptr<cmark_parser, void (*)(cmark_parser*)> parser(cmark_parser_new(options), cmark_parser_free);
  for (const char* name : {"table", "strikethrough", "autolink", "tasklist"}) {
    if (cmark_syntax_extension* ext = cmark_find_syntax_extension(name)) cmark_parser_attach_syntax_extension(parser.get(), ext);
  }
  const QByteArray bytes = markdown.toUtf8();
  cmark_parser_feed(parser.get(), bytes.constData(), size_t(bytes.size()));
  std::unique_ptr<cmark_node, void (*)(cmark_node*)> document(cmark_parser_finish(parser.get()), cmark_node_free);
  if (!document) return QString();
  char* html = cmark_render_html(document.get(), options, cmark_parser_get_syntax_extensions(parser.get()));
  const QString out = QString::fromUtf8(html);
  std::free(html);
  return out;
}

NoticeNodes parseNoticeContent(const QString& content) {
  QString markdown;
  if (looksLikeNoticeHtml(content)) {
    for (const NoticeNode& node : parseNoticeHtml(content)) markdown += noticeNodeMarkdown(node);
  } else {
    markdown = content;
  }
  return parseNoticeHtml(noticeMarkdownHtml(markdown));
}

std::optional<QUrl> noticeWebUri(const std::optional<QString>& text) {
  const QUrl url(text.value_or(QString()).trimmed(), QUrl::StrictMode);
  if (!url.isValid() || url.isRelative()) return std::nullopt;
  if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) return std::nullopt;
  if (url.host().isEmpty() || !url.userInfo().isEmpty()) return std::nullopt;
  return url;
}

}  // namespace veldra
