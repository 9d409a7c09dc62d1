// Tab strips over paged views: a long strip that overflows (faded end, more button, the shown
// tab scrolled into view), and a short one that fits.
#include <QCoreApplication>
#include <QPainter>
#include <QResizeEvent>

#include <memory>

#include "orvia_ui/lists/tab_strip.h"
#include "orvia_ui/lists/tab_view.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "tools/kit_gallery/gallery_paint.h"
#include "tools/kit_gallery/gallery_registry.h"

namespace orvia::gallery {
namespace {

// Pairs each tab strip with a paged view through one shared TabController, so both work from the
// same index. The constructor builds the two pairs and then steps the frame clock by 400 ms, 10 ms
// at a time, which lets motion on that clock advance before the first paint. The stepping acts
// only when the widget's clock is a FakeFrameClock; with another clock it does nothing. The page
// itself paints the background and titles, while strips and views are child widgets.
void stepTabStripClock(QWidget* w, int ms) {
  if (auto* fake = dynamic_cast<FakeFrameClock*>(&FrameClock::of(w))) {
    for (int t = 0; t < ms; t += 10) fake->pump(milliseconds(10));
  }
}

// A page that names its tab.
class TabPage : public LookedWidget {
 public:
  TabPage(QString title, QWidget* parent = nullptr) : LookedWidget(parent), title_(std::move(title)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const GalleryLook look = this->look();
    paintCard(p, QRectF(rect()).adjusted(16, 0, -16, 0), look, 20);
    TextStyle s = look.style(AppTextStyle::title3, true);
    drawTextLine(p, QPointF(36, 20), title_, s);
  }

 private:
  QString title_;
};

class TabStripPage : public LookedWidget {
 public:
  explicit TabStripPage(QWidget* parent) : LookedWidget(parent) {
    const QStringList many{"Proxy", "Auto select", "Fallback", "Streaming", "Gaming", "Telegram", "Apple", "Microsoft",
                           "Final", "Ads"};
    // Index 4 counts from zero, so the long strip opens on "Gaming"; index 1 below opens the short
    // one on "Global".
    long_ = build(many, 4, 96);
    short_ = build({"Rule", "Global", "Direct"}, 1, 296);
    stepTabStripClock(this, 400);
  }
  // Members die before the QWidget base deletes its children, so without this body the strips and
  // views would outlive the controllers they use. The strip lets go of its controller first, then
  // both widgets are deleted while the controller still exists.
  ~TabStripPage() override {
    for (Strip* s : {&long_, &short_}) {
      s->strip->setController(nullptr);
      delete s->pages;
      delete s->strip;
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const GalleryLook look = this->look();
    p.fillRect(rect(), look.background());
    paintPageHeader(p, look, QStringLiteral("Tab strip"), QStringLiteral("Overflowing: faded end, more button; fitting"));
    paintSectionTitle(p, look, QStringLiteral("Ten tabs"), 24, 72);
    paintSectionTitle(p, look, QStringLiteral("Three tabs"), 24, 272);
  }

 private:
  struct Strip {
    // Held by pointer so that the controller keeps its address when build() returns and the result
    // is moved into a member; the strip was given that address.
    std::unique_ptr<TabController> controller;
    TabStrip* strip = nullptr;
    TabBarView* pages = nullptr;
  };
  Strip build(const QStringList& labels, int index, int y) {
    Strip s;
    s.controller = std::make_unique<TabController>(FrameClock::of(this), static_cast<int>(labels.size()), index);
    s.strip = new TabStrip({.labels = labels, .moreLabel = QStringLiteral("All tabs")}, this);
    s.strip->setGeometry(0, y, 420, 36);
    s.strip->setController(s.controller.get());
    s.strip->show();
    std::vector<QWidget*> pages;
    for (const QString& label : labels) pages.push_back(new TabPage(label));
    s.pages = new TabBarView(*s.controller, pages, this);
    s.pages->setGeometry(0, y + 52, 420, 120);
    s.pages->show();
    // The page is built before it is shown: both hear their size now, so the strip reveals
    // the shown tab within its final width.
    for (QWidget* w : {static_cast<QWidget*>(s.strip), static_cast<QWidget*>(s.pages)}) {
      // The invalid old size marks a first resize. sendEvent delivers before it returns, so the
      // event can live on the stack.
      QResizeEvent resized(w->size(), QSize());
      QCoreApplication::sendEvent(w, &resized);
    }
    return s;
  }
  Strip long_;
  Strip short_;
};

}  // namespace

ORVIA_GALLERY_PAGE(tabstrip, "Tab strip", "Lists", QSize(420, 460), [](QWidget* parent) { return new TabStripPage(parent); });

}  // namespace orvia::gallery
