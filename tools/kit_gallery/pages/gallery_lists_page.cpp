// Lists: 100,000 rows in 20 sections on the virtualised list, drawn as grouped cards, with the
// floating scrollbar held mid-drag so that its hint pill shows.
#include <QPainter>
#include <QResizeEvent>

#include <memory>

#include "orvia_ui/lists/collapsible_section.h"
#include "orvia_ui/lists/list_row.h"
#include "orvia_ui/lists/list_view.h"
#include "orvia_ui/lists/scrollbar.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "tools/kit_gallery/gallery_paint.h"
#include "tools/kit_gallery/gallery_registry.h"

namespace orvia::gallery {
namespace {

// The two counts multiply to 100,000, which the hint label spans; the page header spells out the
// totals as text, so it has to be kept in step by hand.
constexpr int kSections = 20;
constexpr int kRowsPerSection = 5000;

class ListsPage : public LookedWidget {
 public:
  explicit ListsPage(QWidget* parent) : LookedWidget(parent) {
    // Filled before the groups exist, because they and the rows are handed the address of look_;
    // lookChanged writes later looks into this same object.
    look_ = galleryListLook(look(), 2.0);
    groups_ = std::make_unique<SliverCollapsibleGroups>(
        FrameClock::of(this), &look_,
        [this](int g, int j, ItemPosition position, std::unique_ptr<ListItem> recycled) {
          // Ownership passes through the raw pointer so that one unique_ptr holds the row. The
          // downcast relies on recycled items being rows this builder made earlier; a null one
          // leads to a new row.
          std::unique_ptr<TextListItem> row(static_cast<TextListItem*>(recycled.release()));
          if (!row) row = std::make_unique<TextListItem>(&look_);
          // Flat number across the sections, headers left out: section 12, row 0 gives 12 × 5000 +
          // 0 = 60000, titled connection-60001. Its figure is 2,220,000 % 900 + 12 = 612 ms,
          // within the range 12 to 911.
          const int n = g * kRowsPerSection + j;
          row->set(QStringLiteral("connection-%1.example.net").arg(n + 1),
                   QStringLiteral("Rule DOMAIN-SUFFIX · proxy group %1").arg(g + 1),
                   QStringLiteral("%1 ms").arg((n * 37) % 900 + 12), position);
          row->setHighlight(n == pressed_, n + 1 == pressed_);
          return row;
        },
        72, false);
    std::vector<CollapsibleGroup> groups;
    for (int g = 0; g < kSections; ++g) {
      // The key counts from 0 and the title from 1, so g12 is headed Process 13. resizeEvent looks
      // that key up.
      CollapsibleGroup group{QStringLiteral("g%1").arg(g), QStringLiteral("Process %1").arg(g + 1), kRowsPerSection};
      // An application mark before the title and the group's total before the chevron.
      const QColor mark = look_.leading;
      group.leading = HeaderPart{QSizeF(24, 24), [mark](QPainter& p, const QRectF& r, const TextStyle&) {
                                   p.save();
                                   p.setRenderHint(QPainter::Antialiasing);
                                   p.setPen(Qt::NoPen);
                                   p.setBrush(mark);
                                   p.drawRoundedRect(r, 6, 6);
                                   p.restore();
                                 }};
      const QString total = QStringLiteral("%1 MB").arg(12.5 * (g + 1), 0, 'f', 1);
      group.trailing = HeaderPart{QSizeF(60, 16), [total](QPainter& p, const QRectF& r, const TextStyle& style) {
                                    p.setFont(style.toFont());
                                    p.setPen(style.color.value_or(Qt::gray));
                                    p.drawText(r, Qt::AlignRight | Qt::AlignVCenter, total);
                                  }};
      groups.push_back(std::move(group));
    }
    groups_->setGroups(std::move(groups));
    view_ = new OrviaListView(*groups_, this);
    // Both callbacks go through view_, so they are attached once it exists. Changed rows are
    // reported as new data; a motion tick asks just for a layout.
    groups_->onRowsChanged = [this]() { view_->dataChanged(); };
    groups_->onMotionTick = [this]() { view_->markNeedsLayout(); };
    view_->onTap = [this](std::size_t index) { groups_->handleTap(index); };
    floating_ = new FloatingScrollbar(view_->position(), this);
    floating_->scrollbar().setScrubbable(&view_->position());
    // Maps a scroll fraction from 0 to 1 onto rows 0 to 99,999. At 0.5 the product 49999.5 is cut
    // to 49999, giving "Row 50000 · 12:29", as 49999 / 1700 is 29; the minutes are padded to two
    // digits.
    floating_->labelBuilder = [](double f) -> std::optional<QString> {
      const int row = int(f * (kSections * kRowsPerSection - 1));
      return QStringLiteral("Row %1 · 12:%2").arg(row + 1).arg(row / 1700 % 60, 2, 10, QChar('0'));
    };
    // Comes last because it reaches into both floating_ and view_.
    lookChanged();
  }
  // The scrollbar holds the list's scroll position: it goes first (children go in creation order).
  ~ListsPage() override { delete floating_; }

 protected:
  void lookChanged() override {
    const GalleryLook l = look();
    look_ = galleryListLook(l, 2.0);
    floating_->setColours(l.dark ? l.scheme().surfaceContainerHighest.toQColor() : l.surface(), l.onSurface(),
                          l.onSurfaceVariant(), l.scheme().shadow.toQColor());
    floating_->scrollbar().setDark(l.dark);
    view_->dataChanged();
  }
  void resizeEvent(QResizeEvent*) override {
    view_->setGeometry(16, 96, width() - 32, height() - 96);
    // Twelve pixels wider than the list, so on a 640 px page the list ends at 624 and the
    // scrollbar at 636, clear of the rows' right edge.
    floating_->setGeometry(16, 96, width() - 32 + 12, height() - 96);
    floating_->scrollbar().setGeometry(floating_->rect());
    // A place deep in the list, with the thumb held so that the hint pill shows.
    view_->layoutIfNeeded();
    // The layout before the jump gives it current geometry, and the one after it lets the thumb be
    // read at its new place. The lookup is dereferenced unchecked, so kSections must stay above
    // 12.
    view_->controller().jumpToItem(*groups_->headerIndex(QStringLiteral("g12")), view_->position());
    view_->layoutIfNeeded();
    floating_->scrollbar().setAlwaysShowThumb(true);
    const ScrollbarThumb t = floating_->scrollbar().thumb();
    // Pressed near the right edge at the thumb's own centre, and not released here, so the thumb
    // stays held.
    floating_->scrollbar().pressAt(QPointF(floating_->width() - 4, t.center()));
    // The screenshot's clock is a fake one: step it so the pill has faded in.
    if (auto* fake = dynamic_cast<FakeFrameClock*>(&FrameClock::of(this))) {
      for (int i = 0; i < 12; ++i) fake->pump();
      view_->layoutIfNeeded();
    }
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const GalleryLook look = this->look();
    p.fillRect(rect(), look.background());
    paintPageHeader(p, look, QStringLiteral("Lists"),
                    QStringLiteral("100,000 rows in 20 sections · virtualised · floating scrollbar with hint"));
  }

 private:
  ListLook look_;
  int pressed_ = -1;
  std::unique_ptr<SliverCollapsibleGroups> groups_;
  OrviaListView* view_;
  FloatingScrollbar* floating_;
};

}  // namespace

ORVIA_GALLERY_PAGE(lists, "Lists", "Lists", QSize(640, 900),
                   [](QWidget* parent) -> QWidget* { return new ListsPage(parent); });

}  // namespace orvia::gallery
