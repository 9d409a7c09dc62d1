#include "views/zavedo/zavedo_notice_body.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QResizeEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <map>

#include "base/async.h"
#include "base/completion.h"
#include "components/icon_cache.h"
#include "manager/dialogs.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/surfaces/surface.h"
#include "orvia_ui/theme/spacing.h"

namespace veldra {
namespace {

using orvia::AppTextStyle;
using orvia::RichText;
using orvia::RichTextRun;
using orvia::TextStyle;

const QString kMonoFamily = QStringLiteral("JetBrainsMono");
// Pictures are decoded no larger than this many device pixels a side.
constexpr int kNoticeImageExtent = 1400;
// Longer contents are parsed on a worker.
constexpr qsizetype kParseHereChars = 32 * 1024;
// A slice of building ends once it has built this much text, or after this long.
constexpr qsizetype kSliceChars = 4 * 1024;
constexpr qint64 kSliceMs = 8;
// Shown after the start of a content that was cut.
const QString kCutMark = QStringLiteral("[\u2026]");

bool isBlockName(const QString& n) {
  return isNoticeBlockName(n);
}
bool isSilent(const QString& n) {
  return isNoticeSilentName(n);
}
bool blankText(const NoticeNode& n) { return n.kind == NoticeNode::Kind::text && n.text.trimmed().isEmpty(); }

QVBoxLayout* column(QWidget* host, int spacing) {
  auto* layout = new QVBoxLayout(host);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return layout;
}

// All tr elements inside a table, in document order (tables nested in cells stay cells).
void rowsOf(const NoticeNode& node, std::vector<const NoticeNode*>& out) {
  for (const NoticeNode& child : node.children) {
    if (child.kind != NoticeNode::Kind::element) continue;
    if (child.name == QLatin1String("tr")) {
      out.push_back(&child);
    } else if (child.name != QLatin1String("table")) {
      rowsOf(child, out);
    }
  }
}

int contentHeight(QWidget* c, int w) {
  if (c->hasHeightForWidth()) return c->heightForWidth(w);
  if (c->layout() && c->layout()->hasHeightForWidth()) return c->layout()->totalHeightForWidth(w);
  return c->sizeHint().height();
}

// The card takes the content's height at the width (the kit card reports only a size hint).
class FittedCard : public QWidget {
 public:
  FittedCard(QWidget* content, double padding, double gapBelow, QWidget* parent)
      : QWidget(parent), content_(content), padding_(int(padding)), gap_(int(gapBelow)) {
    orvia::CardConfig config;
    config.padding = QMarginsF(padding, padding, padding, padding);
    config.childFills = true;
    card_ = new orvia::Card(config, content, this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override { return contentHeight(content_, std::max(0, w - 2 * padding_)) + 2 * padding_ + gap_; }
  QSize sizeHint() const override { return QSize(400, heightForWidth(400)); }
  QSize minimumSizeHint() const override { return QSize(0, heightForWidth(std::max(1, width()))); }

 protected:
  void resizeEvent(QResizeEvent*) override { card_->setGeometry(0, 0, width(), std::max(0, height() - gap_)); }
  bool event(QEvent* event) override {
    // The content changed its height (a picture arrived, a text was set): the card has no layout
    // to pass that on, so it tells its own parent; else the content is squeezed into the old height.
    if (event->type() == QEvent::LayoutRequest) updateGeometry();
    return QWidget::event(event);
  }

 private:
  QWidget* content_;
  orvia::Card* card_;
  int padding_, gap_;
};

// One entry of the top-level column. A long notice has hundreds of pieces, most of them out of
// sight: at a width it was not measured at, a piece reports an estimate from its last measured
// height, so a new width costs only what is in view. The body measures the others later.
class PieceBox : public QWidget {
 public:
  // `unmeasured` is told when the box got a width it was not measured at.
  PieceBox(QWidget* content, std::function<void()> unmeasured, QWidget* parent)
      : QWidget(parent), content_(content), unmeasured_(std::move(unmeasured)) {
    content->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  bool measured(int w) const { return heights_.count(std::max(0, w)) > 0; }
  // The height at `w`, measured.
  int exactAt(int w) const { return measureAt(std::max(0, w)); }
  // Measures at the box's width; the change from the height it has now.
  int measure() {
    const int before = height();
    const int h = measureAt(width());
    fitted_ = true;
    if (h != before) updateGeometry();
    return h - before;
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override {
    w = std::max(0, w);
    if (auto it = heights_.find(w); it != heights_.end()) return it->second;
    // Until it has stood at a measured height once, a new piece is measured at every width asked.
    if (!last_ || !fitted_) return measureAt(w);
    // Wrapped text keeps about its area; one short line keeps its height.
    const auto [w0, h0] = *last_;
    QWidgetItem item(content_);
    if (!item.hasHeightForWidth() || w0 <= 0 || w <= 0) return measureAt(w);
    return std::max(std::min(h0, kLine), int(std::lround(double(h0) * w0 / w)));
  }
  QSize sizeHint() const override { return QSize(content_->sizeHint().width(), heightForWidth(std::max(1, width()))); }
  QSize minimumSizeHint() const override { return QSize(0, 0); }

 protected:
  void resizeEvent(QResizeEvent*) override {
    content_->setGeometry(rect());
    if (measured(width())) fitted_ = true;
    // Measured in the next turn, those in view first, once the column has placed every piece.
    if (!measured(width()) && unmeasured_) unmeasured_();
  }
  bool event(QEvent* event) override {
    // The content's height changed (a picture arrived): measured again when asked.
    if (event->type() == QEvent::LayoutRequest) {
      heights_.clear();
      last_.reset();
      fitted_ = false;
      updateGeometry();
    }
    return QWidget::event(event);
  }

 private:
  static constexpr int kLine = 24;
  int measureAt(int w) const {
    QWidgetItem item(content_);
    const int h = item.hasHeightForWidth() ? item.heightForWidth(w) : item.sizeHint().height();
    heights_[w] = h;
    last_ = std::pair(w, h);
    return h;
  }
  QWidget* content_;
  std::function<void()> unmeasured_;
  mutable std::map<int, int> heights_;
  mutable std::optional<std::pair<int, int>> last_;  // the last measured
  bool fitted_ = false;
};

// Where the widget is seen: its scroll area's viewport, or else its window.
QWidget* viewOf(QWidget* w) {
  for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
    if (auto* area = dynamic_cast<QScrollArea*>(p)) return area->viewport();
  }
  return w->window();
}

// The top-level column. It stacks its pieces at their own heights: never squeezed into the
// height its parents gave it before they learned of a change (that cut every piece's last
// line while a notice was built). Before placing them at a width it measures those that will
// stand in view, and again when the view scrolls, so only pieces out of view wait at an
// estimate.
class PieceColumn : public QVBoxLayout {
 public:
  explicit PieceColumn(QWidget* host) : QVBoxLayout(host) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(orvia::space::md);
  }
  void setGeometry(const QRect& r) override {
    watchScrolls();
    if (measureInView(r)) {
      invalidate();
      if (parentWidget()) parentWidget()->updateGeometry();
    }
    const int h = hasHeightForWidth() ? heightForWidth(r.width()) : sizeHint().height();
    QVBoxLayout::setGeometry(QRect(r.topLeft(), QSize(r.width(), std::max(0, h))));
  }

 private:
  // Measures the pieces not yet measured at the width that, stacked from the top of `r`, meet the view.
  bool measureInView(const QRect& r) {
    QWidget* host = parentWidget();
    if (!host || !host->isVisible() || r.width() <= 0) return false;
    QWidget* view = viewOf(host);
    const int top = host->mapFrom(view, QPoint(0, 0)).y();
    const int bottom = top + view->height();
    bool changed = false;
    int y = r.top();
    for (int i = 0; i < count() && y < bottom; ++i) {
      auto* box = dynamic_cast<PieceBox*>(itemAt(i)->widget());
      if (!box || box->isHidden()) continue;
      int h = box->heightForWidth(r.width());
      if (y + h > top && !box->measured(r.width())) {
        h = box->exactAt(r.width());
        box->updateGeometry();  // drops the layout item's cached estimate
        changed = true;
      }
      y += h + spacing();
    }
    return changed;
  }
  void watchScrolls() {
    if (watching_ || !parentWidget()) return;
    auto* area = qobject_cast<QScrollArea*>(viewOf(parentWidget())->parentWidget());
    if (!area) return;
    watching_ = true;
    QObject::connect(area->verticalScrollBar(), &QScrollBar::valueChanged, parentWidget(), [this] {
      if (!measureInView(geometry())) return;
      invalidate();
      parentWidget()->updateGeometry();
      activate();
    });
  }
  bool watching_ = false;
};

}  // namespace

QWidget* zavedoFittedCard(QWidget* content, double padding, double gapBelow, QWidget* parent) {
  return new FittedCard(content, padding, gapBelow, parent);
}

ZAvedoNoticeBody::ZAvedoNoticeBody(QString content, QWidget* parent, Hooks hooks)
    : QWidget(parent), content_(std::move(content)), hooks_(std::move(hooks)), theme_(this, [this] {
        if (parsed_) rebuild();
      }) {
  setObjectName(QStringLiteral("zavedo-notice-body"));
  auto* layout = column(this, 0);
  (void)layout;
  parse();
}

ZAvedoNoticeBody::~ZAvedoNoticeBody() = default;

void ZAvedoNoticeBody::setContent(const QString& content) {
  if (content == content_) return;
  content_ = content;
  parse();
}

void ZAvedoNoticeBody::parse() {
  const int generation = ++generation_;
  ++parses_;
  parsed_ = false;
  if (content_.size() <= kParseHereChars) return show(readNoticeContent(content_));
  // Show nothing of the previous content while the new one is parsed.
  nodes_.clear();
  rebuild();
  (void)Completion<>::from(parseAway(content_, generation));
}

QCoro::Task<> ZAvedoNoticeBody::parseAway(QString content, int generation) {
  const LifeWatch alive = lifetime_.watch();
  NoticeContent parsed = co_await runInWorker([content = std::move(content)] { return readNoticeContent(content); });
  if (alive && generation == generation_) show(std::move(parsed));
}

void ZAvedoNoticeBody::show(NoticeContent content) {
  nodes_ = std::move(content.nodes);
  cut_ = content.cut;
  parsed_ = true;
  rebuild();
}

TextStyle ZAvedoNoticeBody::styleOf(AppTextStyle style, bool emphasized) const {
  const auto theme = orvia::Theme::of(theme_);
  if (!theme) {
    TextStyle s;
    const auto& m = orvia::metricsOf(style);
    s.fontSize = m.size;
    s.height = m.lineHeight / m.size;
    s.fontWeight = emphasized ? m.emphasizedWeight : m.weight;
    return s;
  }
  TextStyle s = orvia::themeTextStyle(*theme, style, emphasized);
  s.color = theme->colorScheme().onSurface.toQColor();
  return s;
}

void ZAvedoNoticeBody::rebuild() {
  images_.clear();
  pending_.clear();
  ++builds_;
  if (root_) {
    root_->hide();
    root_->deleteLater();
  }
  root_ = new QWidget(this);
  new PieceColumn(root_);
  layout()->addWidget(root_);
  // The top level as the column's entries: inline runs between blocks, silent elements dropped.
  Piece run;
  const auto closeRun = [&] {
    if (!std::all_of(run.run.begin(), run.run.end(), [](const NoticeNode* n) { return blankText(*n); }))
      pending_.push_back(std::move(run));
    run = Piece();
  };
  for (const NoticeNode& node : nodes_) {
    if (node.kind == NoticeNode::Kind::element && (isBlockName(node.name) || node.isPlainPiece())) {
      closeRun();
      pending_.push_back(Piece{.block = &node});
    } else if (!(node.kind == NoticeNode::Kind::element && isSilent(node.name))) {
      run.run.push_back(&node);
    }
  }
  closeRun();
  if (cut_) pending_.push_back(Piece{.mark = true});
  buildSome();
}

void ZAvedoNoticeBody::buildSome() {
  // The blocks are within the budgets the parse applied; a slice builds a few of them, so a
  // layout pass has only their text to lay out.
  QElapsedTimer clock;
  clock.start();
  qsizetype chars = 0;
  auto* column = static_cast<QVBoxLayout*>(root_->layout());
  while (!pending_.empty()) {
    if (chars >= kSliceChars || clock.elapsed() >= kSliceMs) {
      // The rest in the next turns of the event loop, unless the column was built again.
      const int builds = builds_;
      QTimer::singleShot(0, this, [this, builds] {
        if (builds == builds_) buildSome();
      });
      break;
    }
    const Piece piece = std::move(pending_.front());
    pending_.pop_front();
    if (piece.block) chars += piece.block->plainText().size();
    for (const NoticeNode* n : piece.run) chars += n->plainText().size();
    if (QWidget* w = build(piece, root_)) column->addWidget(new PieceBox(w, [this] { scheduleMeasure(); }, root_));
  }
  updateGeometry();
}

QWidget* ZAvedoNoticeBody::build(const Piece& piece, QWidget* parent) {
  if (piece.mark) {
    TextStyle style = styleOf(AppTextStyle::callout);
    if (const auto theme = orvia::Theme::of(theme_)) style.color = theme->colorScheme().onSurfaceVariant.toQColor();
    auto* mark = new RichText({RichTextRun{.text = kCutMark, .style = style}}, {}, parent);
    mark->setObjectName(QStringLiteral("zavedo-notice-cut"));
    return mark;
  }
  if (piece.block && piece.block->isPlainPiece()) {
    return new RichText({RichTextRun{.text = piece.block->plainText(), .style = styleOf(AppTextStyle::callout)}}, {},
                        parent);
  }
  if (piece.block) return block(*piece.block, parent);
  return richText(piece.run, styleOf(AppTextStyle::callout), parent);
}

QWidget* ZAvedoNoticeBody::blocks(const NoticeNodes& nodes, QWidget* parent) {
  auto* host = new QWidget(parent);
  auto* layout = column(host, 12);
  std::vector<const NoticeNode*> run;
  const auto closeRun = [&] {
    const bool blank = std::all_of(run.begin(), run.end(), [](const NoticeNode* n) { return blankText(*n); });
    if (!run.empty() && !blank) layout->addWidget(richText(run, styleOf(AppTextStyle::callout), host));
    run.clear();
  };
  for (const NoticeNode& node : nodes) {
    if (node.kind == NoticeNode::Kind::element && isBlockName(node.name)) {
      closeRun();
      if (QWidget* b = block(node, host)) layout->addWidget(b);
    } else if (!(node.kind == NoticeNode::Kind::element && isSilent(node.name))) {
      run.push_back(&node);
    }
  }
  closeRun();
  return host;
}

QWidget* ZAvedoNoticeBody::block(const NoticeNode& e, QWidget* parent) {
  const QString& n = e.name;
  std::vector<const NoticeNode*> children;
  for (const NoticeNode& c : e.children) children.push_back(&c);
  if (n == QLatin1String("ul") || n == QLatin1String("ol")) {
    auto* list = new QWidget(parent);
    auto* layout = column(list, 8);
    qint64 number = 1;
    if (n == QLatin1String("ol")) {
      bool ok = false;
      const qint64 start = e.attribute(QStringLiteral("start")).value_or(QString()).trimmed().toLongLong(&ok);
      if (ok) number = start;
    }
    for (const NoticeNode& item : e.children) {
      if (item.kind != NoticeNode::Kind::element) continue;
      auto* row = new QWidget(list);
      auto* h = new QHBoxLayout(row);
      h->setContentsMargins(0, 0, 0, 0);
      h->setSpacing(orvia::space::sm);
      const QString marker = n == QLatin1String("ul") ? QStringLiteral("•") : QString::number(number++) + u'.';
      auto* mark = new RichText({RichTextRun{.text = marker, .style = styleOf(AppTextStyle::callout)}}, {}, row);
      mark->setFixedWidth(24);
      h->addWidget(mark, 0, Qt::AlignTop);
      h->addWidget(blocks(item.children, row), 1);
      layout->addWidget(row);
    }
    return list;
  }
  if (n == QLatin1String("blockquote") || n == QLatin1String("pre")) {
    QWidget* content = nullptr;
    if (n == QLatin1String("pre")) {
      TextStyle mono = styleOf(AppTextStyle::callout);
      mono.fontFamily = kMonoFamily;
      QString text = e.plainText();
      while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
      content = new RichText({RichTextRun{.text = text, .style = mono}}, {}, nullptr);
    } else {
      content = blocks(e.children, nullptr);
    }
    return zavedoFittedCard(content, 12, 0, parent);
  }
  if (n == QLatin1String("hr")) return new orvia::Divider(16, 0, parent);
  if (n == QLatin1String("table")) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidgetResizable(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto* grid = new QWidget;
    auto* g = new QGridLayout(grid);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(0);
    g->setSizeConstraint(QLayout::SetFixedSize);
    std::vector<const NoticeNode*> rows;
    rowsOf(e, rows);
    for (int r = 0; r < int(rows.size()); ++r) {
      int c = 0;
      for (const NoticeNode& cell : rows[r]->children) {
        if (cell.kind != NoticeNode::Kind::element) continue;
        std::vector<const NoticeNode*> nodes;
        for (const NoticeNode& x : cell.children) nodes.push_back(&x);
        auto* text = richText(nodes, styleOf(AppTextStyle::callout, cell.name == QLatin1String("th")), grid);
        text->setContentsMargins(orvia::space::sm, orvia::space::sm, orvia::space::sm, orvia::space::sm);
        auto* box = new QWidget(grid);
        auto* bl = column(box, 0);
        bl->setContentsMargins(orvia::space::sm, orvia::space::sm, orvia::space::sm, orvia::space::sm);
        text->setParent(box);
        bl->addWidget(text);
        text->setFixedWidth(std::max(1, text->sizeHint().width()));
        g->addWidget(box, r, c++);
      }
    }
    scroll->setWidget(grid);
    scroll->setFixedHeight(grid->sizeHint().height() + scroll->horizontalScrollBar()->sizeHint().height());
    return scroll;
  }
  if (n.size() == 2 && n[0] == u'h') {
    const AppTextStyle style = n == QLatin1String("h1")   ? AppTextStyle::title2
                               : n == QLatin1String("h2") ? AppTextStyle::title3
                                                          : AppTextStyle::headline;
    return richText(children, styleOf(style, true), parent);
  }
  return richText(children, styleOf(AppTextStyle::callout), parent);  // p, div
}

void ZAvedoNoticeBody::measureSome() {
  if (!root_) return;
  QElapsedTimer clock;
  clock.start();
  std::vector<PieceBox*> boxes;
  for (QObject* child : root_->children()) {
    if (auto* box = dynamic_cast<PieceBox*>(child); box && !box->isHidden()) boxes.push_back(box);
  }
  // In view first, then below it, then above it from the nearest up.
  auto* area = [this]() -> QScrollArea* {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
      if (auto* a = dynamic_cast<QScrollArea*>(w)) return a;
    }
    return nullptr;
  }();
  const int viewTop = area ? root_->mapFrom(area->viewport(), QPoint(0, 0)).y() : 0;
  std::vector<PieceBox*> order;
  std::vector<PieceBox*> above;
  for (PieceBox* box : boxes) {
    if (box->measured(box->width())) continue;
    if (!box->visibleRegion().isEmpty()) {
      box->measure();
    } else if (box->geometry().bottom() < viewTop) {
      above.push_back(box);
    } else {
      order.push_back(box);
    }
  }
  order.insert(order.end(), above.rbegin(), above.rend());
  if (order.empty()) return;
  int shift = 0;  // growth of the pieces wholly above the view
  std::size_t done = 0;
  for (; done < order.size() && clock.elapsed() < kSliceMs; ++done) {
    PieceBox* box = order[done];
    const bool isAbove = box->geometry().bottom() < viewTop;
    const int grown = box->measure();
    if (isAbove) shift += grown;
  }
  if (done < order.size()) scheduleMeasure();
  if (shift != 0 && area) {
    // The same content stays in view: the column takes its new height first, then the view
    // moves by what grew above it.
    QScrollBar* bar = area->verticalScrollBar();
    const int top = bar->value();
    for (int i = 0; i < 16; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    area->setWidgetResizable(area->widgetResizable());
    bar->setValue(top + shift);
  }
}

void ZAvedoNoticeBody::scheduleMeasure() {
  if (measureScheduled_) return;
  measureScheduled_ = true;
  QTimer::singleShot(0, this, [this] {
    measureScheduled_ = false;
    measureSome();
  });
}

orvia::RichText* ZAvedoNoticeBody::richText(const std::vector<const NoticeNode*>& nodes, TextStyle style, QWidget* parent) {
  std::vector<RichTextRun> runs;
  for (const NoticeNode* n : nodes) spans(*n, style, false, false, std::nullopt, runs);
  // Leading and trailing line breaks of the converter's output are layout, not content.
  while (!runs.empty() && runs.front().kind == RichTextRun::Kind::text && runs.front().text.trimmed().isEmpty() && !runs.front().link) {
    runs.erase(runs.begin());
  }
  if (!runs.empty() && runs.front().kind == RichTextRun::Kind::text) {
    QString& t = runs.front().text;
    while (!t.isEmpty() && (t.front() == u'\n' || t.front() == u' ')) t.remove(0, 1);
  }
  if (!runs.empty() && runs.back().kind == RichTextRun::Kind::text) {
    QString& t = runs.back().text;
    while (!t.isEmpty() && t.back().isSpace()) t.chop(1);
  }
  const LifeWatch alive = lifetime_.watch();
  auto* text = new RichText(runs, [this, alive](const QString& link) {
    if (alive) openLink(link);
  }, parent);
  for (const RichTextRun& run : text->runs()) {
    if (run.kind != RichTextRun::Kind::image) continue;
    ++imageLoads_;
    const QString key = run.imageKey;
    QPointer<RichText> target(text);
    auto deliver = [target, key](const QByteArray& bytes) {
      if (!target) return;
      const QImage image = decodeIconImage(bytes, isSvgIcon(key), kNoticeImageExtent);
      if (!image.isNull()) target->setImage(key, image);
    };
    if (hooks_.loadImage) {
      images_.push_back(hooks_.loadImage(key, deliver));
    } else {
      images_.push_back(iconCache().loadRemoteIcon(key, deliver, [] {}));
    }
  }
  return text;
}

void ZAvedoNoticeBody::spans(const NoticeNode& node, const TextStyle& style, bool italic, bool strike,
                             const std::optional<QString>& link, std::vector<RichTextRun>& out) const {
  const auto add = [&](QString text, const TextStyle& s) {
    out.push_back(RichTextRun{.text = std::move(text), .style = s, .italic = italic, .underline = link.has_value(),
                              .strikeOut = strike, .link = link});
  };
  if (node.kind == NoticeNode::Kind::text) return add(node.text, style);
  if (node.kind != NoticeNode::Kind::element || isSilent(node.name)) return;
  const QString& n = node.name;
  if (n == QLatin1String("br")) {
    out.push_back(RichTextRun{.kind = RichTextRun::Kind::lineBreak, .style = style});
    return;
  }
  if (n == QLatin1String("img")) {
    const QString alt = node.attribute(QStringLiteral("alt")).value_or(QString());
    if (const auto url = noticeWebUri(node.attribute(QStringLiteral("src")))) {
      out.push_back(RichTextRun{.kind = RichTextRun::Kind::image, .text = alt, .style = style, .link = link,
                                .imageKey = url->toString(QUrl::FullyEncoded), .maxImageHeight = 280});
    } else {
      add(alt, style);
    }
    return;
  }
  TextStyle next = style;
  bool nextItalic = italic, nextStrike = strike;
  std::optional<QString> nextLink = link;
  if (n == QLatin1String("strong") || n == QLatin1String("b")) {
    // The kit style of the same size, emphasised: bold text keeps the size around it.
    AppTextStyle kit = AppTextStyle::callout;
    for (AppTextStyle candidate : orvia::allAppTextStyles()) {
      if (style.fontSize && std::abs(orvia::metricsOf(candidate).size - *style.fontSize) < 1e-6) {
        kit = candidate;
        break;
      }
    }
    TextStyle emphasised;
    emphasised.fontWeight = orvia::metricsOf(kit).emphasizedWeight;
    next = orvia::mergedTextStyle(style, emphasised);
  } else if (n == QLatin1String("em") || n == QLatin1String("i")) {
    nextItalic = true;
  } else if (n == QLatin1String("del") || n == QLatin1String("s")) {
    nextStrike = true;
  } else if (n == QLatin1String("code")) {
    next.fontFamily = kMonoFamily;
  } else if (n == QLatin1String("a")) {
    if (const auto url = noticeWebUri(node.attribute(QStringLiteral("href")))) {
      const auto theme = orvia::Theme::of(theme_);
      if (theme) next.color = theme->colorScheme().primary.toQColor();
      nextLink = url->toString(QUrl::FullyEncoded);
    }
  }
  for (const NoticeNode& child : node.children) spans(child, next, nextItalic, nextStrike, nextLink, out);
}

void ZAvedoNoticeBody::openLink(const QString& url) {
  if (!noticeWebUri(url)) return;
  if (hooks_.openUrl) return hooks_.openUrl(url);
  (void)Completion<>::from(manager::dialogs().openUrl(url));
}

std::vector<orvia::RichText*> ZAvedoNoticeBody::texts() const {
  std::vector<orvia::RichText*> out;
  if (!root_) return out;
  // Depth first in creation order: the document's order.
  // Not a Q_OBJECT: findChildren<RichText*> would match every widget.
  for (QWidget* w : root_->findChildren<QWidget*>()) {
    if (auto* t = dynamic_cast<orvia::RichText*>(w)) out.push_back(t);
  }
  return out;
}

std::vector<QString> ZAvedoNoticeBody::links() const {
  std::vector<QString> out;
  for (auto* t : texts()) {
    for (const RichTextRun& r : t->runs()) {
      if (r.link && (out.empty() || out.back() != *r.link)) out.push_back(*r.link);
    }
  }
  return out;
}

}  // namespace veldra
