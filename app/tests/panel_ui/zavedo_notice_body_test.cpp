#include <gtest/gtest.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QPainter>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QTest>

#include <thread>

#include "components/icon_cache.h"
#include "panel_ui/panel_ui_rig.h"
#include "orvia_ui/lists/lazy_entry.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/surfaces/card.h"
#include "views/zavedo/zavedo_notice_body.h"
#include "views/zavedo/zavedo_notice_markup.h"
#include "views/zavedo/zavedo_notices_page.h"

namespace veldra {
namespace {

using orvia::RichText;
using orvia::RichTextRun;

QString markdownOf(const QString& html) {
  QString out;
  for (const NoticeNode& n : parseNoticeHtml(html)) out += noticeNodeMarkdown(n);
  return out;
}

// The rules that rewrite HTML as Markdown, one row per element kind.
TEST(ZAvedoNoticeMarkupTest, HtmlBecomesMarkdownByTheTable) {
  const std::vector<std::pair<QString, QString>> golden{
      {"<p>a<b>b</b></p>", "\n\na**b**\n\n"},
      {"<div>d</div><section>s</section>", "\n\nd\n\n\n\ns\n\n"},
      {"x<br>y", "x  \ny"},
      {"<strong>s</strong><em>x</em><i>y</i>", "**s***x**y*"},
      {"<del>d</del><s>s</s>", "~~d~~~~s~~"},
      {"<h3>T</h3>", "\n\n### T\n\n"},
      {"<a href=\"https://x.org/a?b=1\">L</a><a>M</a>", "[L](https://x.org/a?b=1)[M]()"},
      {"<img alt=\"A\" src=\"https://i.org/p.png\"><img>", "![A](https://i.org/p.png)![]()"},
      {"<ul><li> one </li>between<li>two</li></ul>", "\n- one\n- two\n"},
      {"<ol start=\"5\"><li>a</li><li>b</li></ol>", "\n1. a\n2. b\n"},
      {"<blockquote>l1\nl2</blockquote>", "\n> l1\n> l2\n"},
      {"<pre><b>x</b>\ny</pre>", "\n```\nx\ny\n```\n"},
      {"<code>c</code>", "`c`"},
      {"<hr>", "\n\n---\n\n"},
      {"<table><tr><td>a &amp; b</td></tr></table>", "<table><tbody><tr><td>a &amp; b</td></tr></tbody></table>"},
      {"<script>x()</script><style>p{}</style><iframe src=\"https://e.org\">z</iframe><!-- c -->", ""},
      {"<span>u<custom-tag>v</custom-tag>*w*</span>", "uv*w*"},
  };
  for (const auto& [html, markdown] : golden) EXPECT_EQ(markdownOf(html), markdown) << html.toStdString();
}

// Plain Markdown is read off the converter's tree; the nodes must be the very ones its HTML
// parses into (line breaks between blocks, tight list items, escaped link addresses, alt text).
TEST(ZAvedoNoticeMarkupTest, MarkdownReadDirectlyGivesTheNodesOfTheConvertersHtml) {
  const QStringList cases{
      "",
      "plain",
      "first line\nsecond line\n\nnext paragraph\r\nwith a CR LF",
      "# Title\n\n## Sub **strong** and *em* ~~gone~~ `code`\n\n###### six",
      "- tight\n- list\n  - nested\n  - again\n- back",
      "1. loose\n\n2. list\n\n   second paragraph",
      "3. starts\n4. at three",
      "> quoted\n> lines\n>\n> > nested quote\n\nafter",
      "```js extra\nlet a = 1;  \n\n```\n\n    indented\n    code\n",
      "a  \nhard break\\\nand backslash break",
      "---\n\n***",
      "[link](https://panel.example/a b?x=1&y=2 'Title') [rel](/c) <https://auto.example/x> www.example.com",
      "![alt *with* `code`\nand break](https://img.example/p.png \"t\") [![inner](https://i.example/i.png)](https://l.example/é?q='q'&amp;)",
      "Entities &amp; &copy; &#35; < > \" and a \\* star",
      "- [ ] task\n- [x] done",
      "| a | b |\n|---|---|\n| 1 | 2 |",
      "text <b>inline html</b>",
      "<div>block html</div>",
      "* one\n\n  two\n* three\n-\n",
  };
  // The announcements' own big sample, and HTML rewritten as Markdown.
  QStringList all = cases;
  all << QStringLiteral("\n\nDear user, **node HK-2** is under *maintenance*.\n\n\n- Switch to [another node](https://panel.example/status)\n- Or wait\n");
  for (const QString& html : {QStringLiteral("<p>a<b>b</b><br>c</p><ul><li>x</li><li><p>y</p></li></ul><blockquote><p>q</p></blockquote><pre>p\nq</pre><hr>")}) {
    all << markdownOf(html);
  }
  for (const QString& markdown : all) {
    const NoticeNodes direct = noticeMarkdownNodes(markdown, NoticeMarkdownPath::direct);
    const NoticeNodes written = noticeMarkdownNodes(markdown, NoticeMarkdownPath::written);
    QString a, b;
    for (const NoticeNode& n : direct) a += noticeNodeHtml(n) + u'|';
    for (const NoticeNode& n : written) b += noticeNodeHtml(n) + u'|';
    EXPECT_EQ(direct, written) << markdown.toStdString() << "\n direct: " << a.toStdString() << "\n written: " << b.toStdString();
  }
}

// The converters work in memory the thread keeps between notices: a notice far larger than
// before, the same one again and one on another thread all give what the first gave, and the
// HTML path (its parser in the same memory) the same as reading it block by block.
TEST(ZAvedoNoticeMarkupTest, RepeatedAndLargeNoticesConvertAlikeOnAnyThread) {
  QString markdown, html;
  for (int i = 0; markdown.size() < 3 * 1024 * 1024; ++i) {
    markdown += QStringLiteral("## Part %1\n\nSome **bold** and *em* [link](https://p.example/%1) `code`\n\n- a\n- b\n\n").arg(i);
    if (html.size() < 400 * 1024) html += QStringLiteral("<p>Row %1 <b>b</b> <a href=\"https://p.example/%1\">l</a></p><ul><li>x</li></ul>").arg(i);
  }
  const QString small = QStringLiteral("# T\n\ntext **b**");
  const NoticeNodes first = parseNoticeContent(small);
  const NoticeNodes big = parseNoticeContent(markdown);
  ASSERT_FALSE(big.empty());
  EXPECT_EQ(big, noticeMarkdownNodes(markdown, NoticeMarkdownPath::written));
  EXPECT_EQ(parseNoticeContent(markdown), big);
  EXPECT_EQ(parseNoticeContent(small), first);
  const NoticeNodes fromHtml = parseNoticeContent(html);
  ASSERT_FALSE(fromHtml.empty());
  QString rewritten;
  for (const NoticeNode& n : parseNoticeHtml(html)) rewritten += noticeNodeMarkdown(n);
  EXPECT_EQ(fromHtml, noticeMarkdownNodes(rewritten, NoticeMarkdownPath::written));
  NoticeNodes elsewhere, elsewhereHtml;
  std::thread other([&] {
    elsewhere = parseNoticeContent(markdown);
    elsewhereHtml = parseNoticeContent(html);
  });
  other.join();
  EXPECT_EQ(elsewhere, big);
  EXPECT_EQ(elsewhereHtml, fromHtml);
}

TEST(ZAvedoNoticeMarkupTest, HtmlIsRecognisedByItsFirstBlockTagOnly) {
  EXPECT_TRUE(looksLikeNoticeHtml("  <P class=x>hi</p>"));
  EXPECT_TRUE(looksLikeNoticeHtml("\n<blockquote>q</blockquote>"));
  EXPECT_TRUE(looksLikeNoticeHtml("<h6>t</h6>"));
  EXPECT_FALSE(looksLikeNoticeHtml("<table><tr><td>t</td></tr></table>"));
  EXPECT_FALSE(looksLikeNoticeHtml("<span>s</span>"));
  EXPECT_FALSE(looksLikeNoticeHtml("<pre>p</pre>"));
  EXPECT_FALSE(looksLikeNoticeHtml("text <p>later</p>"));
}

// Nesting is read off the text before any converter runs: quote and list markers at a line's
// start with their indentation, and open tags, those that never nest left out.
TEST(ZAvedoNoticeMarkupTest, NestingIsMeasuredWithoutParsing) {
  const std::vector<std::pair<QString, int>> cases{
      {"plain text", 0},
      {"> quote\n> > inner\n", 2},
      {"- a\n  - b\n    - c\n", 3},
      {"1. one\n   2) two", 2},
      {"-not a list\n>>>x", 3},
      {"<div><div>a</div></div><div>b</div>", 2},
      {"<p>a<p>b<p>c<li>d<br><img src=x><hr/>", 0},
      {"<b><i>x</i></b> <custom-tag/>", 2},
      {"a < b and <3 and <<<<", 0},
  };
  for (const auto& [text, depth] : cases) EXPECT_EQ(noticeNestingDepth(text), depth) << text.toStdString();
}

// The bounds hold before the converters: past the size limit only the start is kept, whole
// characters only, as plain text; a long content, or markup nested past the limit, is shown as
// it was sent; in pieces, each short enough to lay out at once.
TEST(ZAvedoNoticeMarkupTest, ContentPastTheBoundsIsPlainText) {
  // The pieces' text, and whether there are only pieces.
  const auto plain = [](const NoticeContent& c) -> std::optional<QString> {
    QString out;
    for (const NoticeNode& n : c.nodes) {
      if (!n.isPlainPiece() || n.plainText().size() > kNoticePlainPiece) return std::nullopt;
      out += n.plainText();
    }
    return out;
  };
  const auto unspaced = [](QString s) { return s.remove(u' ').remove(u'\n'); };
  // A four-byte character straddling the limit is left out whole.
  const QString big = QString(kNoticeMaxBytes - 2, u'a') + QString::fromUcs4(U"\U0001F600") + QStringLiteral("tail");
  const NoticeContent cut = readNoticeContent(big);
  EXPECT_TRUE(cut.cut);
  EXPECT_EQ(plain(cut), QString(kNoticeMaxBytes - 2, u'a'));
  const QString exact = QString(kNoticeMaxBytes - 4, u'b') + QString::fromUcs4(U"\U0001F600");
  EXPECT_FALSE(readNoticeContent(exact).cut);
  EXPECT_EQ(plain(readNoticeContent(exact)), exact);

  for (const QString& sent :
       {QString(100000, u'>') + QStringLiteral(" x"), QStringLiteral("<div>").repeated(100000),
        QStringLiteral("<p><b>").repeated(30000),
        QStringLiteral("# big\n\n") + QStringLiteral("**b** ").repeated(30000),
        QStringLiteral("text ") + QStringLiteral("*a ").repeated(200) + QStringLiteral("b*").repeated(200),
        // A table header of 20,000 columns: the converter took seconds on it.
        QStringLiteral("| a ").repeated(20000) + QStringLiteral("|\n") + QStringLiteral("|-").repeated(20000) + u'\n'}) {
    const NoticeContent shown = readNoticeContent(sent);
    EXPECT_FALSE(shown.cut);
    const auto text = plain(shown);
    ASSERT_TRUE(text.has_value()) << sent.left(40).toStdString();
    EXPECT_EQ(unspaced(*text), unspaced(sent)) << sent.left(40).toStdString();
  }
  // Within the bounds, the nodes are the parsed ones.
  const QString fine = QStringLiteral("> q\n\n<div><b>x</b></div>\n\n- a\n  - b");
  EXPECT_EQ(readNoticeContent(fine).nodes, parseNoticeContent(fine));
}

// Blocks past the budgets read as plain text: one too long or too rich by itself, and once
// the body's elements are spent, every block after it; those before stay as they are.
TEST(ZAvedoNoticeMarkupTest, BlocksPastTheBudgetsAreTheirPlainText) {
  const auto kinds = [](const NoticeContent& c) {
    QString out;
    for (const NoticeNode& n : c.nodes) {
      if (n.kind == NoticeNode::Kind::element) out += n.isPlainPiece() ? u'P' : u'e';
    }
    return out;
  };
  const QString longParagraph = QStringLiteral("word ").repeated(int(kNoticeBlockChars / 5) + 10);
  const NoticeContent one =
      readNoticeContent(QStringLiteral("first\n\n") + longParagraph + QStringLiteral("\n\n# after"));
  EXPECT_EQ(kinds(one), QStringLiteral("e") +
                            QString((longParagraph.size() + kNoticePlainPiece - 1) / kNoticePlainPiece, u'P') + u'e');

  QString rows = QStringLiteral("intro\n\n| n | v |\n|---|---|\n");
  for (int i = 0; i < 2000; ++i) rows += QStringLiteral("| r%1 | x |\n").arg(i);
  rows += QStringLiteral("\n\nlast **words**");
  const NoticeContent table = readNoticeContent(rows);
  ASSERT_GE(table.nodes.size(), 2u);
  EXPECT_TRUE(kinds(table).startsWith(QStringLiteral("eP"))) << kinds(table).toStdString();
  EXPECT_FALSE(kinds(table).contains(QStringLiteral("Pe")));
  QString text;
  for (const NoticeNode& n : table.nodes) text += n.isPlainPiece() ? n.plainText() + u'\n' : QString();
  EXPECT_TRUE(text.startsWith(QStringLiteral("n\tv\nr0\tx\nr1\tx\n"))) << text.left(40).toStdString();
  EXPECT_TRUE(text.trimmed().endsWith(QStringLiteral("r1999\tx\n\nlast words"))) << text.right(40).toStdString();
}

TEST(ZAvedoNoticeMarkupTest, OnlyHttpsAddressesWithAHostAndNoUserAreUsable) {
  const std::vector<std::pair<QString, bool>> cases{
      {"https://panel.example/notice?a=1", true}, {"HTTPS://panel.example", true},
      {"http://panel.example", false},             {"javascript:alert(1)", false},
      {"data:image/png;base64,AAAA", false},       {"/relative/path", false},
      {"panel.example/x", false},                  {"https://user:pw@panel.example", false},
      {"https://", false},                         {"", false},
      {"file:///etc/passwd", false},
  };
  for (const auto& [text, usable] : cases) EXPECT_EQ(noticeWebUri(text).has_value(), usable) << text.toStdString();
  EXPECT_FALSE(noticeWebUri(std::nullopt).has_value());
}

struct BodyRig {
  test::PanelThemedHost host;
  std::vector<QString> opened;
  std::vector<QString> loads;
  ZAvedoNoticeBody* body(const QString& content) {
    ZAvedoNoticeBody::Hooks hooks;
    hooks.openUrl = [this](const QString& url) { opened.push_back(url); };
    hooks.loadImage = [this](const QString& url, std::function<void(const QByteArray&)>) {
      loads.push_back(url);
      return Subscription();
    };
    auto* b = new ZAvedoNoticeBody(content, host.theme, hooks);
    b->resize(520, 10);
    b->resize(520, b->heightForWidth(520) > 0 ? b->heightForWidth(520) : b->sizeHint().height());
    return b;
  }
};

const QString kCutMarkText = QStringLiteral("[\u2026]");

QStringList textsOf(const ZAvedoNoticeBody* body) {
  QStringList out;
  for (const RichText* t : body->texts()) out << t->plainText();
  return out;
}

// The run whose text is exactly `text`, else the first that contains it.
const RichTextRun* runWith(const ZAvedoNoticeBody* body, const QString& text) {
  for (const RichText* t : body->texts()) {
    for (const RichTextRun& r : t->runs()) {
      if (r.text.trimmed() == text) return &r;
    }
  }
  for (const RichText* t : body->texts()) {
    for (const RichTextRun& r : t->runs()) {
      if (r.text.contains(text)) return &r;
    }
  }
  return nullptr;
}

TEST(ZAvedoNoticeBodyTest, MarkdownAndHtmlRenderTheElementTable) {
  BodyRig rig;
  // Plain text: an empty line starts a paragraph; a single line break stays inside one.
  EXPECT_EQ(textsOf(rig.body("first line\nsecond line\n\nnext paragraph")),
            (QStringList{"first line\nsecond line", "next paragraph"}));

  // HTML starting with p: b becomes strong emphasis and keeps the callout size.
  const ZAvedoNoticeBody* html = rig.body("<p>Plain <b>bold</b></p>");
  const RichTextRun* bold = runWith(html, "bold");
  ASSERT_NE(bold, nullptr);
  EXPECT_EQ(bold->style.fontSize, orvia::metricsOf(orvia::AppTextStyle::callout).size);
  EXPECT_EQ(bold->style.fontWeight, orvia::metricsOf(orvia::AppTextStyle::callout).emphasizedWeight);

  // Headings, emphasis, lists and quotes through Markdown.
  const ZAvedoNoticeBody* md = rig.body(
      "# Title\n\n## Sub **strong**\n\n*it* ~~gone~~ `code`\n\n3. three\n4. four\n\n- dot\n\n> quoted\n\n```\nfenced  \n```\n\n---\n");
  const RichTextRun* title = runWith(md, "Title");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->style.fontSize, orvia::metricsOf(orvia::AppTextStyle::title2).size);
  const RichTextRun* strongInHeading = runWith(md, "strong");
  ASSERT_NE(strongInHeading, nullptr);
  EXPECT_EQ(strongInHeading->style.fontSize, orvia::metricsOf(orvia::AppTextStyle::title3).size);
  EXPECT_TRUE(runWith(md, "it")->italic);
  EXPECT_TRUE(runWith(md, "gone")->strikeOut);
  EXPECT_EQ(runWith(md, "code")->style.fontFamily, QStringLiteral("JetBrainsMono"));
  const QStringList texts = textsOf(md);
  for (const QString& expected : {"3.", "4.", "•", "quoted", "fenced"}) EXPECT_TRUE(texts.contains(expected)) << expected.toStdString();
  int cards = 0;
  for (QWidget* w : md->findChildren<QWidget*>()) cards += dynamic_cast<orvia::Card*>(w) != nullptr;
  EXPECT_EQ(cards, 2);  // the quote and the code block
  EXPECT_EQ(runWith(md, "fenced")->style.fontFamily, QStringLiteral("JetBrainsMono"));

  // An HTML list is numbered again from 1 by the conversion.
  EXPECT_EQ(textsOf(rig.body("<ol start=\"7\"><li>a</li><li>b</li></ol>")), (QStringList{"1.", "a", "2.", "b"}));

  // A table passes through Markdown and becomes a scrollable grid.
  const ZAvedoNoticeBody* table = rig.body("<table><tr><th>Plan</th><th>Price</th></tr><tr><td>Pro</td><td>9</td></tr></table>");
  EXPECT_EQ(table->findChildren<QScrollArea*>().size(), 1);
  EXPECT_EQ(textsOf(table), (QStringList{"Plan", "Price", "Pro", "9"}));
  EXPECT_EQ(runWith(table, "Plan")->style.fontWeight, orvia::metricsOf(orvia::AppTextStyle::callout).emphasizedWeight);
}

TEST(ZAvedoNoticeBodyTest, OnlyHttpsLinksAndPicturesAreLiveAndLinksAsk) {
  BodyRig rig;
  const ZAvedoNoticeBody* body = rig.body(
      "[safe](https://panel.example/a) [plain](http://panel.example/b) [script](javascript:alert(1)) [rel](/c)\n\n"
      "![shown](https://img.example/p.png) ![insecure](http://img.example/q.png) ![local](file:///tmp/x.png)");
  EXPECT_EQ(body->links(), std::vector<QString>{"https://panel.example/a"});
  EXPECT_EQ(rig.loads, std::vector<QString>{"https://img.example/p.png"});
  for (const char* text : {"plain", "script", "rel", "insecure", "local"}) {
    const RichTextRun* run = runWith(body, text);
    ASSERT_NE(run, nullptr) << text;
    EXPECT_FALSE(run->link.has_value()) << text;
    EXPECT_EQ(run->kind, RichTextRun::Kind::text) << text;
  }
  // A press on the link goes through the confirmation hook.
  rig.host.theme->show();
  RichText* text = body->texts().front();
  std::optional<QPoint> at;
  for (int y = 0; y < text->height() && !at; y += 2) {
    for (int x = 0; x < text->width() && !at; x += 2) {
      if (text->linkAt(QPointF(x, y))) at = QPoint(x, y);
    }
  }
  ASSERT_TRUE(at.has_value());
  QTest::mouseClick(text, Qt::LeftButton, {}, *at);
  EXPECT_EQ(rig.opened, std::vector<QString>{"https://panel.example/a"});
}

TEST(ZAvedoNoticeBodyTest, BadInputRendersItsTextOnly) {
  BodyRig rig;
  // Scripts, styles, frames and objects show nothing, in HTML and inside Markdown.
  EXPECT_EQ(textsOf(rig.body("<p>before<script>alert(1)</script>after</p><style>p{color:red}</style>"
                             "<iframe src=\"https://e.org\">frame</iframe>")),
            (QStringList{"beforeafter"}));
  EXPECT_EQ(textsOf(rig.body("Hello\n\n<script>steal()</script>\n\n<object>obj</object>world")), (QStringList{"Hello", "world"}));
  // Malformed markup and unknown elements fall back to their text.
  EXPECT_EQ(textsOf(rig.body("<p><b>unclosed <i>tags</p><div><blink>old</blink> <x-y>custom</x-y>")),
            (QStringList{"unclosed tags", "old custom"}));
  // Deep nesting is bounded and keeps the text.
  QString deep;
  for (int i = 0; i < 5000; ++i) deep += QStringLiteral("<div>");
  deep += QStringLiteral("deep text");
  const ZAvedoNoticeBody* nested = rig.body(deep);
  ASSERT_TRUE(test::spinUntil([&] { return nested->built(); }));  // built in slices
  EXPECT_TRUE(textsOf(nested).join(QString()).contains(QStringLiteral("deep text")));
  EXPECT_EQ(rig.loads.size(), 0u);
}

TEST(ZAvedoNoticeBodyTest, ContentIsParsedAgainOnlyWhenItChanges) {
  BodyRig rig;
  ZAvedoNoticeBody* body = rig.body("first");
  const RichText* before = body->texts().front();
  body->setContent(QStringLiteral("first"));
  EXPECT_EQ(body->texts().front(), before);
  body->setContent(QStringLiteral("second"));
  ASSERT_TRUE(test::spinUntil([&] { return body->texts().size() == 1 && body->texts().front() != before; }));
  EXPECT_EQ(textsOf(body), QStringList{"second"});
}

QString shownText(const ZAvedoNoticeBody* body) {
  QStringList out;
  for (const RichText* t : body->texts()) out << t->plainText();
  return out.join(u'\n');
}

// Hostile notices, as a broken or hostile panel can send them (each took from half a minute to
// over four and the page's thread with it, or overflowed the stack when painted): every one is
// parsed once, shown within its bounds with its text, and paints whole.
TEST(ZAvedoNoticeBodyTest, HostileNoticesAreShownWithinTheirBounds) {
  QString table = QStringLiteral("| n | v |\n|---|---|\n");
  for (int i = 0; i < 50000; ++i) table += QStringLiteral("| r%1 | x |\n").arg(i);
  struct Case {
    const char* name;
    QString content;
    QString last;  // text the body ends with
    bool cut = false;
  };
  const std::vector<Case> cases{
      {"emphasis runs, 40 kB", QStringLiteral("*a").repeated(10000) + QStringLiteral("a*").repeated(10000), "a"},
      {"emphasis runs, 400 kB", QStringLiteral("*a").repeated(100000) + QStringLiteral("a*").repeated(100000), "a*"},
      {"nested quotes", QString(100000, u'>') + QStringLiteral(" end"), "end"},
      {"nested divs", QStringLiteral("<div>").repeated(100000) + QStringLiteral("end"), "end"},
      {"table of 50,000 rows", table, "| r49999 | x |"},
      {"table of 2,000 rows", table.left(table.indexOf(QStringLiteral("| r2000 "))), "r1999\tx"},
      {"30,000 paragraphs", QStringLiteral("<p>x</p>").repeated(29999) + QStringLiteral("<p>end</p>"), "<p>end</p>"},
      {"3,000 paragraphs", QStringLiteral("<p>x</p>").repeated(2999) + QStringLiteral("<p>end</p>"), "end"},
      {"30,000 bold paragraphs", QStringLiteral("<p><b>").repeated(30000) + QStringLiteral("end"), "end"},
      {"10 MB of words", QStringLiteral("word ").repeated(2000000), "word", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BodyRig rig;
    QElapsedTimer clock;
    clock.start();
    ZAvedoNoticeBody* body = rig.body(c.content);
    EXPECT_LT(clock.elapsed(), 2000);
    ASSERT_TRUE(test::spinUntil([&] { return body->built(); }, 20000));
    EXPECT_EQ(body->parses(), 1);
    EXPECT_LT(body->findChildren<QWidget*>().size(), 4000);
    const QString shown = shownText(body);
    EXPECT_TRUE(shown.trimmed().endsWith(c.cut ? kCutMarkText : c.last)) << shown.right(60).toStdString();
    EXPECT_EQ(body->findChild<QWidget*>(QStringLiteral("zavedo-notice-cut")) != nullptr, c.cut);
    if (c.cut) EXPECT_GE(shown.size(), kNoticeMaxBytes - 16);
    // Painted whole: one frame per sibling block used to overflow the stack.
    body->resize(520, body->heightForWidth(520));
    QImage image(520, 1200, QImage::Format_ARGB32);
    QPainter painter(&image);
    body->render(&painter);
  }
}

// A notice of `content` in a column of lazily built entries, as the notices page shows it.
orvia::ScrollColumn* noticeColumn(const QString& content) {
  auto* list = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.bottom = 20, .sides = 16});
  list->add(zavedoNoticeEntry(std::make_shared<const Json>(
                Json{{"id", 1}, {"title", "Notice"}, {"content", content.toStdString()}})),
            0);
  return list;
}

// The notice body under `host` once it is built; null if it was not within 20 s.
ZAvedoNoticeBody* builtBody(QWidget* host) {
  ZAvedoNoticeBody* body = nullptr;
  const bool built = test::spinUntil([&] {
    body = host->findChild<ZAvedoNoticeBody*>(QStringLiteral("zavedo-notice-body"));
    return body && body->built();
  }, 20000);
  return built ? body : nullptr;
}

// A new width places the pieces by estimates and measures them in later turns, those in view
// first: every piece ends at its height, and the piece at the top of the view stays where it
// is while those above it are measured.
TEST(ZAvedoNoticeBodyTest, ANewWidthKeepsWhatIsInViewWhileTheRestIsMeasured) {
  test::PanelThemedHost host(orvia::Brightness::light, QSize(800, 600));
  auto* list = noticeColumn(QStringLiteral("word ").repeated(40000));
  host.theme->setChild(list);
  host.theme->show();
  ZAvedoNoticeBody* body = builtBody(host.theme);
  ASSERT_TRUE(body);
  const auto texts = body->texts();
  ASSERT_GT(texts.size(), 50u);
  const auto exact = [](RichText* t) { return t->height() == t->heightForWidth(t->width()); };
  ASSERT_TRUE(test::spinUntil([&] { return std::all_of(texts.begin(), texts.end(), exact); }, 5000));
  list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
  test::spinUntil([] { return false; }, 50);
  const auto inView = [&] {
    std::vector<RichText*> out;
    for (RichText* t : texts) {
      if (!t->visibleRegion().isEmpty()) out.push_back(t);
    }
    return out;
  };
  for (const int width : {420, 1200}) {
    SCOPED_TRACE(width);
    host.theme->resize(width, 600);
    QApplication::processEvents();
    const auto shown = inView();
    ASSERT_FALSE(shown.empty());
    RichText* top = shown.front();
    const int y = top->mapTo(list->viewport(), QPoint(0, 0)).y();
    EXPECT_TRUE(test::spinUntil([&] { return std::all_of(texts.begin(), texts.end(), exact); }, 5000));
    EXPECT_EQ(top->mapTo(list->viewport(), QPoint(0, 0)).y(), y);
  }
}

// Counts the rich texts painted at a height other than the one they lay out to at their width.
class CutPaints : public QObject {
 public:
  CutPaints() { qApp->installEventFilter(this); }
  ~CutPaints() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      if (auto* t = dynamic_cast<RichText*>(o); t && t->height() != t->heightForWidth(t->width())) ++cut;
    }
    return false;
  }
  int cut = 0;
};

// Every text in view stands at the height it lays out to at its width: while the notice is
// built, right after it is, after a scroll, right after each new width and a scroll in its
// turn, before any later turn. A text squeezed into a height its column had before it grew,
// or placed at an estimate, loses its last lines at the bottom.
TEST(ZAvedoNoticeBodyTest, TextsInViewStandAtTheirLaidOutHeight) {
  const QString table =
      QStringLiteral("| a ").repeated(20000) + QStringLiteral("|\n") + QStringLiteral("|-").repeated(20000) + u'\n';
  for (const QString& content : {table, QStringLiteral("word ").repeated(200000)}) {
    SCOPED_TRACE(content.left(8).toStdString());
    test::PanelThemedHost host(orvia::Brightness::light, QSize(1280, 800));
    auto* list = noticeColumn(content);
    host.theme->setChild(list);
    CutPaints paints;
    host.theme->show();
    ZAvedoNoticeBody* body = builtBody(host.theme);
    ASSERT_TRUE(body);
    const auto expectShownExact = [&](const std::string& when) {
      CutPaints grabbed;
      (void)host.theme->grab();
      EXPECT_EQ(grabbed.cut, 0) << when;
      int shown = 0;
      for (RichText* t : body->texts()) {
        if (t->visibleRegion().isEmpty()) continue;
        ++shown;
        EXPECT_EQ(t->height(), t->heightForWidth(t->width())) << when << ", text at " << t->mapTo(body, QPoint()).y();
      }
      EXPECT_GT(shown, 0) << when;
    };
    expectShownExact("built");
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 3);
    QApplication::processEvents();
    expectShownExact("scrolled");
    for (const int width : {420, 1200, 700}) {
      host.theme->resize(width, 800);
      QApplication::processEvents();
      expectShownExact("at " + std::to_string(width));
      test::spinUntil([] { return false; }, 100);
    }
    // A scroll far down once the new width's first turn and its layouts are done, before the
    // rest could be measured (a megabyte of words takes several turns).
    for (const int width : {420, 1200}) {
      host.theme->resize(width, 800);
      QApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() * (width == 420 ? 4 : 1) / 5);
      QApplication::processEvents();
      expectShownExact("scrolled at " + std::to_string(width));
      test::spinUntil([] { return false; }, 100);
    }
    EXPECT_EQ(paints.cut, 0);
  }
}

// A picture that arrives after the notice was laid out makes its card taller, in the column
// of lazily built entries the notices page uses: before, the card kept its height and its texts
// were squeezed into it (lines and underlines cut at the bottom, the picture flattened).
TEST(ZAvedoNoticeBodyTest, APictureArrivingLaterGrowsTheCardInsteadOfSqueezingIt) {
  test::PanelThemedHost host(orvia::Brightness::light, QSize(800, 900));
  std::function<void(const QByteArray&)> deliver;
  ZAvedoNoticeBody* body = nullptr;
  ZAvedoNoticeBody::Hooks hooks;
  hooks.loadImage = [&](const QString&, std::function<void(const QByteArray&)> onBytes) {
    deliver = std::move(onBytes);
    return Subscription();
  };
  auto* list = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.bottom = 20, .sides = 16});
  list->add(new orvia::LazyEntry([&] {
              // As the notices page builds its cards.
              auto* content = new QWidget;
              auto* column = new QVBoxLayout(content);
              column->setContentsMargins(0, 0, 0, 0);
              column->addWidget(new QLabel(QStringLiteral("Title")));
              body = new ZAvedoNoticeBody(QStringLiteral("Intro\n\n- one item\n- two items\n\n![chart](https://img.example/c.png)\n\nAfter"),
                                          nullptr, hooks);
              column->addWidget(body);
              return zavedoFittedCard(content, 20, 16);
            }, 120),
            0);
  host.theme->setChild(list);
  host.theme->show();
  ASSERT_TRUE(test::spinUntil([&] { return body && deliver; }));
  test::spinUntil([] { return false; }, 100);
  const auto squeezed = [&] {
    QStringList out;
    for (RichText* t : body->texts()) {
      if (t->height() < t->heightForWidth(t->width())) out << t->plainText() + QStringLiteral(" ") + QString::number(t->height());
    }
    return out;
  };
  EXPECT_TRUE(squeezed().isEmpty()) << squeezed().join(u',').toStdString();
  const int before = body->height();
  QImage picture(320, 180, QImage::Format_ARGB32);
  picture.fill(Qt::magenta);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  deliver(png);
  EXPECT_TRUE(test::spinUntil([&] { return body->height() >= before + 150; }, 3000)) << body->height() << " from " << before;
  EXPECT_TRUE(test::spinUntil([&] { return squeezed().isEmpty(); }, 3000)) << squeezed().join(u',').toStdString();
  // New widths (the window resized) fit the picture in the body's one document: measuring at
  // each width the layouts ask built a whole document again.
  const auto builds = [&] {
    int n = 0;
    for (RichText* t : body->texts()) n += t->documentBuilds();
    return n;
  };
  const int built = builds();
  for (const int width : {520, 1100, 640}) {
    host.theme->resize(width, 900);
    test::spinUntil([] { return false; }, 50);
    EXPECT_TRUE(squeezed().isEmpty()) << width << ": " << squeezed().join(u',').toStdString();
  }
  EXPECT_EQ(builds(), built);
}

// Through the application's icon cache: a second notice with the same picture, built while the
// picture is already in memory (a page opened again, a body built again for a new theme), shows
// it too; it was left with the alt text because a loader found in memory was given nothing.
TEST(ZAvedoNoticeBodyTest, APictureAlreadyInMemoryIsShownByEveryNoticeThatHasIt) {
  QTemporaryDir folder;
  int fetches = 0;
  IconCache::Options options;
  options.directory = folder.path();
  options.fetch = [&fetches](QUrl, qint64) -> QCoro::Task<std::optional<QByteArray>> {
    ++fetches;
    QImage picture(64, 32, QImage::Format_ARGB32);
    picture.fill(Qt::magenta);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    co_return png;
  };
  setIconCacheForTesting(std::make_unique<IconCache>(options));
  test::PanelThemedHost host;
  const QString content = QStringLiteral("![chart](https://img.example/c.png)");
  const auto shown = [](ZAvedoNoticeBody* body) {
    return !body->texts().empty() && !body->texts().front()->plainText().contains(QStringLiteral("chart"));
  };
  auto* first = new ZAvedoNoticeBody(content, host.theme);
  EXPECT_TRUE(test::spinUntil([&] { return shown(first); })) << first->texts().front()->plainText().toStdString();
  for (int round = 0; round < 2; ++round) {
    auto* again = new ZAvedoNoticeBody(content, host.theme);
    EXPECT_TRUE(test::spinUntil([&] { return shown(again); }, 2000)) << round;
  }
  EXPECT_EQ(fetches, 1);
  setIconCacheForTesting(nullptr);
}

}  // namespace
}  // namespace veldra
