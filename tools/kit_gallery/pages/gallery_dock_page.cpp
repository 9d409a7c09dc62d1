// Pages of the navigation surfaces: the floating dock over a scrolling page (at rest and with
// the lens lifted mid-drag), the sidebar at three widths, and a row opening into a page with
// the container transform, caught mid-motion under the screenshot's fake clock.
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include "orvia_ui/containers/open_container.h"
#include "orvia_ui/dock/navigation_dock.h"
#include "orvia_ui/glass/liquid_glass.h"
#include "orvia_ui/dock/navigation_sidebar.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/theme/ui_localizations.h"
#include "tools/kit_gallery/gallery_paint.h"
#include "tools/kit_gallery/gallery_registry.h"

namespace orvia::gallery {
namespace {

// Shows navigation widgets in states that take a gesture or a transition to reach. The dock and
// container pages place their children on resize and act on the first show, when sizes are known:
// they scroll, drag or open a row, and step the clock between. A negative frame count runs the
// clock until it is idle and zero does nothing; on a live clock the stepping is skipped and the
// motion runs by itself. The sidebar page uses no clock and paints the surfaces behind its three
// sidebars itself.
void stepDockGalleryClock(const QWidget* widget, int frames) {
  if (auto* fake = dynamic_cast<FakeFrameClock*>(&FrameClock::of(widget))) {
    if (frames < 0) fake->pumpUntilIdle();
    else for (int i = 0; i < frames; ++i) fake->pump();
  }
}

// Fixed English texts without state, which SidebarPage installs on itself for its sidebars.
class DockGalleryTexts : public UiLocalizations {
 public:
  QString back() const override { return QStringLiteral("Back"); }
  QString cancel() const override { return QStringLiteral("Cancel"); }
  QString clearSearch() const override { return QStringLiteral("Clear search"); }
  QString close() const override { return QStringLiteral("Close"); }
  QString copy() const override { return QStringLiteral("Copy"); }
  QString cut() const override { return QStringLiteral("Cut"); }
  QString dialog() const override { return QStringLiteral("Dialog"); }
  QString hidePassword() const override { return QStringLiteral("Hide password"); }
  QString more() const override { return QStringLiteral("More"); }
  QString noSearchResults() const override { return QStringLiteral("No results"); }
  QString paste() const override { return QStringLiteral("Paste"); }
  QString reset() const override { return QStringLiteral("Reset"); }
  QString search() const override { return QStringLiteral("Search"); }
  QString select() const override { return QStringLiteral("Select"); }
  QString selectAll() const override { return QStringLiteral("Select all"); }
  QString showLess() const override { return QStringLiteral("Show less"); }
  QString showMore() const override { return QStringLiteral("Show more"); }
  QString showPassword() const override { return QStringLiteral("Show password"); }
  QString sort() const override { return QStringLiteral("Sort"); }
  QString submit() const override { return QStringLiteral("Submit"); }
};

// A long page of cards to scroll under the dock.
class DockFeed : public LookedWidget {
 public:
  // The scroll area fits the feed to its viewport but not below this minimum, so a page 760 px
  // high can scroll by 1400 - 760 = 640 px.
  explicit DockFeed(QWidget* parent) : LookedWidget(parent) { setMinimumHeight(1400); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const GalleryLook look = this->look();
    p.fillRect(rect(), look.background());
    double y = paintPageHeader(p, look, QStringLiteral("Proxies"), QStringLiteral("The dock floats over the page"));
    const QColor accents[] = {look.primary(), look.secondary(), QColor(0xE0, 0x8A, 0x2E), QColor(0x3A, 0xA6, 0x6B)};
    // Runs until the cards pass the bottom instead of counting them, so a taller feed still fills
    // up and the last card may be cut. The step of 84 is a card of 72 and a gap of 12.
    for (int i = 0; y < height(); ++i, y += 84) {
      const QRectF card(16, y, width() - 32, 72);
      paintCard(p, card, look, 14);
      p.setPen(Qt::NoPen);
      p.setBrush(accents[i % 4]);
      p.drawEllipse(QRectF(card.left() + 16, card.top() + 20, 32, 32));
      drawTextLine(p, QPointF(card.left() + 64, card.top() + 18), QStringLiteral("Relay %1 · Frankfurt").arg(i + 1),
                   look.style(AppTextStyle::body, true));
      drawTextLine(p, QPointF(card.left() + 64, card.top() + 40), QStringLiteral("%1 ms").arg(24 + 7 * i),
                   variant(look, AppTextStyle::footnote));
    }
  }
};

// The page and the dock under a glass scope: with glass on, the dock's bar and lifted lens are
// glass panes of the page's host.
class DockPage : public LookedWidget {
 public:
  DockPage(bool glass, bool lifted, QWidget* parent) : LookedWidget(parent), lifted_(lifted) {
    // The page and the dock lie in one glass host: the dock's panes capture the page behind.
    LiquidGlassScope::provide(this, glass, LiquidGlassQuality::ultra);
    host_ = new LiquidGlassHost(this);
    host_->setGlassEnabled(glass);
    // Created before the dock: Qt stacks later siblings on top, so the dock floats above the feed.
    scroll_ = new QScrollArea(host_);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent because the scroll area takes ownership of it.
    scroll_->setWidget(new DockFeed(nullptr));
    // The destinations carry raw glyph pointers, so the glyphs have to be kept alive elsewhere.
    // Index 1, Proxies, matches the heading of the feed.
    dock_ = new NavigationDock({{Glyphs::globe().get(), QStringLiteral("Home")},
                                {Glyphs::graph().get(), QStringLiteral("Proxies")},
                                {Glyphs::clock().get(), QStringLiteral("Activity")},
                                {Glyphs::inbox().get(), QStringLiteral("Settings")}},
                               1, host_);
    dock_->setOnDestinationSelected([this](int i) { dock_->setSelectedIndex(i); });
    dock_->setBottomPadding(0);
  }

 protected:
  // No layout is used. The scroll area fills the page and the dock lies over its lower edge at its
  // hinted height, so the cards run on behind it.
  void resizeEvent(QResizeEvent*) override {
    host_->setGeometry(rect());
    scroll_->setGeometry(rect());
    const int h = dock_->sizeHint().height();
    dock_->setGeometry(0, height() - h, width(), h);
  }
  // Acts on the first show and not in the constructor, because the scroll bar limits a value to
  // its range and the range depends on the size. At 760 px high, 260 lies well inside 0 to 640.
  // Later shows leave the scroll position and the drag as they are.
  void showEvent(QShowEvent*) override {
    if (shown_) return;
    shown_ = true;
    scroll_->verticalScrollBar()->setValue(260);
    if (!lifted_) return;
    // A press on slot 1 that slides toward slot 2: the lens lifted, half-way between.
    const DockLayout l = dock_->layout();
    // Slots are one pitch wide, so 1.5 pitches past the inset is the centre of slot 1, counted
    // from 0; slot 2 has its centre at 2.5.
    const QPointF start(dock_->barRect().left() + 4 + l.inset + 1.5 * l.pitch, dock_->barRect().center().y());
    dock_->handlePointerEvent({PointerEvent::Type::down, 1, PointerKind::touch, start, Duration(0)});
    // Five moves of a tenth of a pitch end at 1.5 + 0.5 = 2.0 pitches, the line between the two
    // slots. Times from 16 to 80 ms and one frame after each move make it a steady drag instead of
    // a jump.
    for (int i = 1; i <= 5; ++i) {
      dock_->handlePointerEvent(
          {PointerEvent::Type::move, 1, PointerKind::touch, start + QPointF(i * 0.1 * l.pitch, 0), milliseconds(16 * i)});
      stepDockGalleryClock(this, 1);
    }
    // Gives the lens time to settle with the finger still down: no up event is sent, so the drag
    // does not end.
    stepDockGalleryClock(this, 20);
  }

 private:
  bool lifted_;
  LiquidGlassHost* host_;
  QScrollArea* scroll_;
  NavigationDock* dock_;
  bool shown_ = false;
};

// Three sidebars side by side: the rail, a wider rail and the expanded pane.
class SidebarPage : public LookedWidget {
 public:
  explicit SidebarPage(QWidget* parent) : LookedWidget(parent) {
    // Installed before the first sidebar is created, so the texts are there when it is built.
    setUiLocalizationsOf(this, &texts_);
    const std::vector<SidebarDestination> destinations = {{Glyphs::globe().get(), QStringLiteral("Dashboard")},
                                                          {Glyphs::graph().get(), QStringLiteral("Proxies")},
                                                          {Glyphs::pin().get(), QStringLiteral("Profiles")},
                                                          {Glyphs::clock().get(), QStringLiteral("Requests")},
                                                          {Glyphs::inbox().get(), QStringLiteral("Settings")}};
    // One entry per sidebar, each selecting a different destination.
    const struct {
      double rail;
      bool expanded;
      int selected;
    } setups[] = {{0, false, 1}, {64, false, 2}, {0, true, 3}};
    for (const auto& s : setups) {
      auto* sidebar = new NavigationSidebar(destinations, s.selected, s.expanded, this);
      sidebar->setRailWidth(s.rail);
      // Does nothing, so the page never answers a request to expand or collapse.
      sidebar->setOnExpandedChanged([]() {});
      sidebars_.push_back(sidebar);
    }
  }

 protected:
  // Each sidebar takes its hinted width and leaves 120 px for sample content: one of 64 px at x 0
  // puts the next at 184.
  void resizeEvent(QResizeEvent*) override {
    double x = 0;
    for (NavigationSidebar* s : sidebars_) {
      s->setGeometry(static_cast<int>(x), 0, s->sizeHint().width(), height());
      x += s->sizeHint().width() + 120;
    }
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const GalleryLook look = this->look();
    p.fillRect(rect(), look.background());
    for (NavigationSidebar* s : sidebars_) {
      const QRectF pane(s->geometry());
      p.fillRect(pane, chromeSurfaceOf(look));
      // The right edge of a QRectF is x + width, so a pane from 0 to 64 gives a strip from 65 to
      // 184, where the next sidebar starts. The cards are 96 px wide and have 12 px on either
      // side.
      p.fillRect(QRectF(pane.right() + 1, 0, 119, height()), look.background());
      paintCard(p, QRectF(pane.right() + 12, 16, 96, 120), look, 12);
      paintCard(p, QRectF(pane.right() + 12, 148, 96, 64), look, 12);
    }
  }

 private:
  static QColor chromeSurfaceOf(const GalleryLook& look) {
    return (look.dark ? look.scheme().surfaceContainerLow : look.scheme().surfaceContainerHighest).toQColor();
  }
  DockGalleryTexts texts_;
  std::vector<NavigationSidebar*> sidebars_;
};

// A list page whose rows open into pages with the zoom transition.
class ContainerListPage : public LookedWidget {
 public:
  explicit ContainerListPage(QWidget* parent) : LookedWidget(parent) {
    for (int i = 0; i < 6; ++i) {
      // The first builder makes the closed row, the second the page it opens into. Both capture i
      // by value, as they may run after the loop has ended. The page builder leaves the function
      // it is given unused.
      auto* row = new OpenContainer(
          [i](QWidget* p, std::function<void()> open) {
            auto* label = new ContainerRow(i, std::move(open), p);
            return label;
          },
          [i](QWidget* p, std::function<void(QVariant)>) { return new ContainerDetail(i, p); },
          OpenContainerTransition::zoom, this);
      row->setClosedRadius(14);
      row->setPageColors(CardColors{look().background(), look().background(), !look().dark});
      rows_.push_back(row);
    }
  }
  // The index is not checked; 0 to 5 are valid.
  OpenContainer* row(int i) const { return rows_[static_cast<std::size_t>(i)]; }

 protected:
  void resizeEvent(QResizeEvent*) override {
    // Rows start at 96, 180 and so on, 12 px apart, and the sixth ends at 588.
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) rows_[static_cast<std::size_t>(i)]->setGeometry(16, 96 + i * 84, width() - 32, 72);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), look().background());
    paintPageHeader(p, look(), QStringLiteral("Profiles"), QStringLiteral("Rows open into pages"));
  }

 private:
  // Declared below its use in the constructor, which C++ allows because member function bodies are
  // compiled once the class is complete.
  class ContainerRow : public LookedWidget {
   public:
    ContainerRow(int index, std::function<void()> open, QWidget* parent)
        : LookedWidget(parent), index_(index), open_(std::move(open)) {}

   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      const GalleryLook look = this->look();
      paintCard(p, QRectF(rect()), look, 14);
      drawTextLine(p, QPointF(20, 16), QStringLiteral("Profile %1").arg(index_ + 1), look.style(AppTextStyle::body, true));
      drawTextLine(p, QPointF(20, 40), QStringLiteral("Updated %1 h ago").arg(index_ + 2), variant(look, AppTextStyle::footnote));
    }
    // Calls open_ without a test for empty, so the builder has to pass a real function.
    void mouseReleaseEvent(QMouseEvent*) override { open_(); }

   private:
    int index_;
    std::function<void()> open_;
  };
  class ContainerDetail : public LookedWidget {
   public:
    ContainerDetail(int index, QWidget* parent) : LookedWidget(parent), index_(index) {}

   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      const GalleryLook look = this->look();
      p.fillRect(rect(), look.background());
      double y = paintPageHeader(p, look, QStringLiteral("Profile %1").arg(index_ + 1), QStringLiteral("Opened from its row"));
      for (int i = 0; i < 8; ++i, y += 64) paintCard(p, QRectF(16, y, width() - 32, 52), look, 12);
    }

   private:
    int index_;
  };
  std::vector<OpenContainer*> rows_;
};

// frames says how far the opening is run under the fake clock: 3 catches it in motion, -1 lets it
// finish.
class ContainerPage : public LookedWidget {
 public:
  ContainerPage(int frames, QWidget* parent) : LookedWidget(parent), frames_(frames) {
    navigator_ = new Navigator(this);
    // The route makes its page through this builder, which is where list_ gets its value; it stays
    // null until the builder has run.
    navigator_->push(std::make_unique<CardPageRoute>(
        [this](QWidget* p) {
          list_ = new ContainerListPage(p);
          return list_;
        },
        CardColors{look().background(), look().background(), !look().dark}));
  }

 protected:
  void resizeEvent(QResizeEvent*) override { navigator_->setGeometry(rect()); }
  void showEvent(QShowEvent*) override {
    if (shown_) return;
    shown_ = true;
    // Finishes the push of the list page first, so that the frames counted after the row is opened
    // belong to that opening.
    stepDockGalleryClock(this, -1);
    if (list_) list_->row(2)->open();
    stepDockGalleryClock(this, frames_);
  }

 private:
  int frames_;
  Navigator* navigator_;
  ContainerListPage* list_ = nullptr;
  bool shown_ = false;
};

}  // namespace

ORVIA_GALLERY_PAGE(dock, "Navigation dock", "Navigation", QSize(420, 760),
                   [](QWidget* parent) { return new DockPage(false, false, parent); });
ORVIA_GALLERY_PAGE(dock_glass, "Navigation dock, glass", "Navigation", QSize(420, 760),
                   [](QWidget* parent) { return new DockPage(true, false, parent); });
// Both flags are set: glass panes, and the unfinished drag that showEvent makes.
ORVIA_GALLERY_PAGE(dock_glass_drag, "Navigation dock, glass, dragging", "Navigation", QSize(420, 760),
                   [](QWidget* parent) { return new DockPage(true, true, parent); });
ORVIA_GALLERY_PAGE(sidebar, "Navigation sidebar", "Navigation", QSize(860, 480),
                   [](QWidget* parent) { return new SidebarPage(parent); });
ORVIA_GALLERY_PAGE(container_opening, "Container opening", "Navigation", QSize(420, 760),
                   [](QWidget* parent) { return new ContainerPage(3, parent); });
ORVIA_GALLERY_PAGE(container_open, "Container open", "Navigation", QSize(420, 760),
                   [](QWidget* parent) { return new ContainerPage(-1, parent); });

}  // namespace orvia::gallery
