// Pages on the kit navigator: a three-level card push (settled and caught mid-motion), the
// fade-through switcher and the resizable navigator box. Under the screenshot's fake clock the
// pages step the clock themselves when first shown, so the shots can catch a motion midway.
#include <QPainter>

#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/navigation/card_transition.h"
#include "orvia_ui/navigation/fade_through.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/navigation/navigator_resizable.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "tools/kit_gallery/gallery_paint.h"
#include "tools/kit_gallery/gallery_registry.h"

namespace orvia::gallery {
namespace {

// Null on any other clock, so the result also tells the pages whether to stage their scene or
// leave it to the user.
FakeFrameClock* galleryFakeClock(const QWidget* widget) { return dynamic_cast<FakeFrameClock*>(&FrameClock::of(widget)); }

// A negative count runs the clock until nothing moves; otherwise exactly that many frames pass. On
// a live clock the call does nothing.
void stepGalleryClock(const QWidget* widget, int frames) {
  if (FakeFrameClock* fake = galleryFakeClock(widget)) {
    if (frames < 0) fake->pumpUntilIdle();
    else for (int i = 0; i < frames; ++i) fake->pump();
  }
}

// One level of the stack: a title, rows of a list and a button that opens the next level.
class LevelPage : public LookedWidget {
 public:
  // Levels 1 and 2 get a button and level 3 has none, which ends the chain. The button is a child
  // of the page, so its captured this lasts as long as the button does.
  LevelPage(int level, int rows, QWidget* parent) : LookedWidget(parent), level_(level), rows_(rows) {
    if (level < 3) {
      auto* next = makeFilledButton(
          LabelButtonConfig{.label = QStringLiteral("Open level %1").arg(level + 1), .onPressed = [this] { openNext(); }},
          this);
      next->setGeometry(24, 88, 160, 40);
    }
  }
  void openNext() {
    // The navigator is looked up when the level is opened, and without one the call does nothing.
    // CardStackPage calls this method directly to stage its stack.
    if (Navigator* nav = Navigator::of(this)) {
      // Copied into the builder so that making the next page doesn't depend on this page still
      // being there.
      const int next = level_ + 1;
      // The card's colours come from the gallery's theme (light or dark).
      nav->push(std::make_unique<CardPageRoute>([next](QWidget* parent) { return new LevelPage(next, 12, parent); }));
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const GalleryLook look = this->look();
    p.fillRect(rect(), look.background());
    paintPageHeader(p, look, QStringLiteral("Level %1").arg(level_),
                    level_ == 1 ? QStringLiteral("The home page") : QStringLiteral("Pushed as a card"));
    double y = 140;
    const TextStyle text = look.style(AppTextStyle::subheadline);
    // Rows start below the button, which ends at 128, and advance by 44 px of card plus an 8 px
    // gap. Drawing stops at the bottom edge: at a height of 760 all 12 rows fit the test, the last
    // one starting at 712.
    for (int i = 0; i < rows_ && y < height(); ++i, y += 52) {
      paintCard(p, QRectF(16, y, width() - 32, 44), look, 12);
      p.setBrush(i % 3 == 0 ? look.primary() : look.secondary());
      p.setPen(Qt::NoPen);
      p.drawEllipse(QPointF(40, y + 22), 10, 10);
      drawTextLine(p, QPointF(62, y + 12), QStringLiteral("Row %1 of level %2").arg(i + 1).arg(level_), text);
    }
  }

 private:
  int level_, rows_;
};

// The constructor pushes level 1 alone. Levels 2 and 3 are opened by showEvent on the fake clock,
// or by the user's clicks on a live one.
class CardStackPage : public LookedWidget {
 public:
  CardStackPage(bool catchMidway, QWidget* parent) : LookedWidget(parent), midway_(catchMidway) {
    navigator_ = new Navigator(this);
    navigator_->push(std::make_unique<CardPageRoute>([](QWidget* p) { return new LevelPage(1, 12, p); }));
  }

 protected:
  void resizeEvent(QResizeEvent*) override { navigator_->setGeometry(rect()); }
  void showEvent(QShowEvent*) override {
    // Show events can come more than once; shown_ keeps a second one from pushing further levels.
    // The flag is set before any stepping begins.
    if (shown_ || !galleryFakeClock(this)) return;
    shown_ = true;
    // Three levels: the second settles, the third is caught as the frames say.
    static_cast<LevelPage*>(navigator_->current()->page())->openNext();
    // Level 2 must have come to rest before level 3 is pushed, so that the final shot holds one
    // motion at most.
    stepGalleryClock(this, -1);
    // The cast holds because the routes pushed on this navigator build LevelPage objects; a route
    // with another page type would break it.
    static_cast<LevelPage*>(navigator_->current()->page())->openNext();
    // Nine frames are about 150 ms at 60 per second, which leaves the third card partway in.
    stepGalleryClock(this, midway_ ? 9 : -1);
  }

 private:
  Navigator* navigator_;
  bool midway_;
  bool shown_ = false;
};

// The parent is optional because FadeThroughPage hands the card over without one through setChild,
// while the sheet's route builder passes its own parent.
class SwatchCard : public LookedWidget {
 public:
  SwatchCard(QString title, bool accent, QWidget* parent = nullptr)
      : LookedWidget(parent), title_(std::move(title)), accent_(accent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const GalleryLook look = this->look();
    const QRectF r = QRectF(rect()).adjusted(8, 8, -8, -8);
    p.setPen(Qt::NoPen);
    p.setBrush(accent_ ? look.primary() : look.surface());
    p.drawRoundedRect(r, 20, 20);
    TextStyle s = look.style(AppTextStyle::title3, true);
    // The filled card needs the scheme's matching text colour to stay readable; the plain one
    // keeps the style's own.
    if (accent_) s.color = look.scheme().onPrimary.toQColor();
    drawTextLine(p, QPointF(r.left() + 24, r.top() + 24), title_, s);
  }

 private:
  QString title_;
  bool accent_;
};

class FadeThroughPage : public LookedWidget {
 public:
  explicit FadeThroughPage(QWidget* parent) : LookedWidget(parent) {
    box_ = new FadeThroughBox(this);
    box_->setChild(new SwatchCard(QStringLiteral("Overview"), false));
    auto* next = makeFilledButton(LabelButtonConfig{.label = QStringLiteral("Switch"), .onPressed = [this] {
                                                      // Counted up before use, so the first click shows an
                                                      // accented "Page 2" and the second a plain "Page 3".
                                                      // The alternation makes successive cards easy to
                                                      // tell apart.
                                                      ++count_;
                                                      box_->setChild(new SwatchCard(
                                                          QStringLiteral("Page %1").arg(count_ + 1), count_ % 2 == 1));
                                                    }},
                                  this);
    next->setGeometry(24, 88, 120, 40);
  }

 protected:
  // The 164 is the top offset of 140 plus a 24 px margin at the foot: on a 520 px square page the
  // box is 472 by 356.
  void resizeEvent(QResizeEvent*) override { box_->setGeometry(24, 140, width() - 48, height() - 164); }
  void showEvent(QShowEvent*) override {
    if (shown_ || !galleryFakeClock(this)) return;
    shown_ = true;
    box_->setChild(new SwatchCard(QStringLiteral("Details"), true));
    stepGalleryClock(this, 12);  // 200 ms of 300: the old card is gone, the new one grows in
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const GalleryLook look = this->look();
    p.fillRect(rect(), look.background());
    paintPageHeader(p, look, QStringLiteral("Fade-through"),
                    QStringLiteral("The old child fades out, then the new one fades in from 92 %"));
  }

 private:
  FadeThroughBox* box_;
  int count_ = 0;
  bool shown_ = false;
};

// Pages are pushed on the navigator inside the box, while placeSheet positions the box from the
// size it reports. The constructor pushes the 160 px page, and the button pushes one of 380 px.
class ResizablePage : public LookedWidget {
 public:
  explicit ResizablePage(QWidget* parent) : LookedWidget(parent) {
    sheet_ = new NavigatorResizable(this);
    sheet_->navigator()->push(sheetPage(1, 160));
    auto* push = makeFilledButton(LabelButtonConfig{.label = QStringLiteral("Push taller page"),
                                                    .onPressed = [this] { sheet_->navigator()->push(sheetPage(2, 380)); }},
                                  this);
    push->setGeometry(24, 88, 170, 40);
    auto* pop = makeTextButton(
        LabelButtonConfig{.label = QStringLiteral("Pop"), .onPressed = [this] { sheet_->navigator()->pop(); }}, this);
    pop->setGeometry(204, 88, 80, 40);
  }

 protected:
  std::unique_ptr<Route> sheetPage(int index, int height) {
    // Index and height are captured by value because the builder runs once the route supplies a
    // parent, when the arguments of sheetPage may be gone.
    return std::make_unique<CardPageRoute>([index, height](QWidget* parent) {
      auto* page = new SwatchCard(QStringLiteral("Sheet page %1 (%2 px)").arg(index).arg(height), index == 2, parent);
      // Equal minimum and maximum fix the height, giving the box a definite size to follow.
      page->setMinimumHeight(height);
      page->setMaximumHeight(height);
      // The first page is narrower: the box's width follows the page on top too.
      if (index == 1) page->setMaximumWidth(300);
      return page;
    });
  }
  void resizeEvent(QResizeEvent*) override { placeSheet(); }
  void placeSheet() {
    // The bounds go in before the size is read. On a 520 by 640 page they are 472 by 480, so with
    // the 24 px foot margin the tallest sheet starts at 136, just under the buttons, which end at
    // 128.
    sheet_->setBounds(QSize(width() - 48, height() - 160));
    const QSizeF s = sheet_->currentSize();
    // Fractions are cut off, and the floor of 1 keeps an empty or not yet measured size from
    // giving a zero-sized widget.
    const int w = std::max(1, static_cast<int>(s.width()));
    const int h = std::max(1, static_cast<int>(s.height()));
    // Anchored to the foot, so a taller page grows upwards: at a page height of 640, a 160 px
    // sheet starts at 456 and a 380 px one at 236.
    sheet_->setGeometry(24, height() - 24 - h, w, h);
  }
  void showEvent(QShowEvent*) override {
    if (shown_ || !galleryFakeClock(this)) return;
    shown_ = true;
    sheet_->navigator()->push(sheetPage(2, 380));
    // Eight frames, about 133 ms, stop the box between its two sizes. It is then placed again
    // because the page itself gets no resize event from the clock.
    stepGalleryClock(this, 8);
    placeSheet();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const GalleryLook look = this->look();
    p.fillRect(rect(), look.background());
    paintPageHeader(p, look, QStringLiteral("Resizable navigator"),
                    QStringLiteral("The box follows the size of the page on top"));
    p.setPen(QPen(look.outline(), 1, Qt::DashLine));
    // A one-pixel pen draws a rectangle one pixel wider and taller than its size, so the trim puts
    // the dashes on the box's outermost pixels.
    p.drawRect(sheet_->geometry().adjusted(0, 0, -1, -1));
  }

 private:
  NavigatorResizable* sheet_;
  bool shown_ = false;
};

}  // namespace

ORVIA_GALLERY_PAGE(navcards, "Card pages", "Navigation", QSize(420, 760),
                   [](QWidget* parent) { return new CardStackPage(false, parent); });
ORVIA_GALLERY_PAGE(navcards_moving, "Card pages, moving", "Navigation", QSize(420, 760),
                   [](QWidget* parent) { return new CardStackPage(true, parent); });
ORVIA_GALLERY_PAGE(fadethrough, "Fade-through", "Navigation", QSize(520, 520),
                   [](QWidget* parent) { return new FadeThroughPage(parent); });
ORVIA_GALLERY_PAGE(resizablenav, "Resizable navigator", "Navigation", QSize(520, 640),
                   [](QWidget* parent) { return new ResizablePage(parent); });

}  // namespace orvia::gallery

// A page frame: the scaffold with its floating app bar over a scrolling body, and the
// navigation bar at the foot, its pill moving from the first destination to the second.
#include "orvia_ui/frame/app_bar.h"
#include "orvia_ui/frame/navigation_bar.h"
#include "orvia_ui/frame/scaffold.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/lists/list_view.h"

namespace orvia::gallery {
namespace {

// The body's rows: painted kit list rows in the look's colours.
class ConnectionRow : public ListItem {
 public:
  explicit ConnectionRow(const GalleryLook* look) : look_(look) {}
  // A recycled row keeps its look pointer and needs just new text: index 12 gives
  // example-12.org:443 and Proxy 2. The height is fixed, so a repaint is enough and no layout is
  // asked for.
  void bind(std::size_t index) {
    text_ = QStringLiteral("example-%1.org:443  →  Proxy %2").arg(index).arg(index % 5);
    markNeedsPaint();
  }
  // Must agree with ConnectionRows::estimateExtent. With both at 48 the 40 rows come to 1920 px
  // before any is built, and the scroll range doesn't shift as rows appear.
  double layout(double) override { return 48; }
  void paint(QPainter& p, const QRectF& r) const override {
    drawTextLine(p, QPointF(r.left() + 20, r.top() + 14), text_, look_->style(AppTextStyle::subheadline));
    p.fillRect(QRectF(r.left() + 20, r.bottom() - 1, r.width() - 40, 1), look_->outline());
  }

 private:
  const GalleryLook* look_;
  QString text_;
};

// A row's key is its index, which works because the count is fixed and rows are neither inserted
// nor moved. If they could be, keys would need to follow the row rather than its position.
class ConnectionRows : public ListChildDelegate {
 public:
  explicit ConnectionRows(const GalleryLook* look) : look_(look) {}
  std::size_t itemCount() const override { return 40; }
  ItemKey keyOf(std::size_t i) const override { return i; }
  std::optional<std::size_t> indexOfKey(ItemKey k) const override { return std::size_t(k); }
  std::unique_ptr<ListItem> build(std::size_t i, std::unique_ptr<ListItem> recycled) override {
    // Takes over the recycled row, if there is one. The cast relies on this delegate building no
    // other item type.
    std::unique_ptr<ConnectionRow> row(static_cast<ConnectionRow*>(recycled.release()));
    if (!row) row = std::make_unique<ConnectionRow>(look_);
    row->bind(i);
    return row;
  }
  double estimateExtent(std::optional<std::size_t>, double) override { return 48; }

 private:
  const GalleryLook* look_;
};

// Owns the look and the row delegate that the list reads from, and keeps plain pointers to the
// scaffold and the navigation bar.
class FramePage : public LookedWidget {
 public:
  explicit FramePage(QWidget* parent) : LookedWidget(parent) {
    // Provided before the scaffold is created, so the facts are in place when the frame's parts
    // are built. The size repeats the one the page is registered with below.
    ViewScope::provide(this, ViewFacts{QSizeF(420, 760), true, QSizeF(0, 0)});
    scaffold_ = new OrviaScaffold(this);
    scaffold_->appBar()->setTitle(QStringLiteral("Connections"));
    scaffold_->appBar()->setLeading(new AppBarActionButton(IconButtonData{Glyphs::globe(), [] {}, QStringLiteral("Back")}));
    scaffold_->appBar()->addAction(new AppBarActionButton(IconButtonData{Glyphs::search(), [] {}, QStringLiteral("Search")}));
    look_ = look();
    // Rows are built with this address, so look_ is filled first and must not move while the list
    // lives.
    rows_ = std::make_unique<ConnectionRows>(&look_);
    auto* list = new OrviaListView(*rows_);
    list->setPadding(scaffold_->contentTopInset(), 0);  // the first row starts under the bar
    scaffold_->setBody(list);
    bar_ = new NavigationBar({{Glyphs::globe().get(), QStringLiteral("Home")},
                              {Glyphs::graph().get(), QStringLiteral("Proxies")},
                              {Glyphs::clock().get(), QStringLiteral("Activity")},
                              {Glyphs::inbox().get(), QStringLiteral("Settings and more")}},
                             0);
    // Writes the tapped index back to the bar through the same setter that showEvent uses to start
    // the pill's motion.
    bar_->setOnDestinationSelected([this](int i) { bar_->setSelectedIndex(i); });
    scaffold_->setFoot(bar_);
    bar_->setMinimumHeight(NavigationBar::kBarHeight);
  }

 protected:
  void resizeEvent(QResizeEvent*) override { scaffold_->setGeometry(rect()); }
  void showEvent(QShowEvent*) override {
    if (shown_ || !galleryFakeClock(this)) return;
    shown_ = true;
    bar_->setSelectedIndex(1);
    stepGalleryClock(this, 12);  // 200 ms of the 500 ms pill motion
  }

 private:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), look().background()); }
  // Overwritten in place: rows read their text style and divider colour through the pointer when
  // they paint, so they don't have to be bound again.
  void lookChanged() override { look_ = look(); }

 private:
  GalleryLook look_;
  std::unique_ptr<ConnectionRows> rows_;
  OrviaScaffold* scaffold_;
  NavigationBar* bar_;
  bool shown_ = false;
};

}  // namespace

ORVIA_GALLERY_PAGE(pageframe, "Page frame", "Navigation", QSize(420, 760),
                   [](QWidget* parent) { return new FramePage(parent); });

}  // namespace orvia::gallery
