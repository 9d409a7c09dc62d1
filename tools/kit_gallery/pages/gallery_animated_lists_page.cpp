// Animated lists: a keyed list caught mid-change (a row growing in, one shrinking away, a moved
// row sliding), a sortable list with a row lifted mid-drag, and selectable rows in selection
// mode beside a row that leads to another page.
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "orvia_ui/lists/decoration_list_item.h"
#include "orvia_ui/lists/keyed_animated_list.h"
#include "orvia_ui/lists/list_row.h"
#include "orvia_ui/lists/list_view.h"
#include "orvia_ui/lists/selectable_row.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "tools/kit_gallery/gallery_paint.h"
#include "tools/kit_gallery/gallery_registry.h"

namespace orvia::gallery {
namespace {

QString hostOf(ItemKey key) { return QStringLiteral("api-%1.example.net").arg(key); }

// Sortable rows: a plain delegate over a list of names.
class SortableRows : public ListChildDelegate {
 public:
  explicit SortableRows(const ListLook* look) : look_(look) {
    for (int i = 0; i < 12; ++i) names_.push_back(QStringLiteral("Profile %1").arg(QChar('A' + i)));
  }
  std::size_t itemCount() const override { return names_.size(); }
  // The key is the code of the name's last letter, so "Profile C" keeps key 67 wherever it moves.
  // Two names ending in the same letter would share a key.
  ItemKey keyOf(std::size_t i) const override { return ItemKey(names_[i].back().unicode()); }
  std::optional<std::size_t> indexOfKey(ItemKey key) const override {
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (keyOf(i) == key) return i;
    }
    return std::nullopt;
  }
  // Takes over the recycled row, or makes a new one when it is null. The cast is unchecked, so a
  // recycled item must be a TextListItem, as the rows built here are.
  std::unique_ptr<ListItem> build(std::size_t i, std::unique_ptr<ListItem> recycled) override {
    std::unique_ptr<TextListItem> row(static_cast<TextListItem*>(recycled.release()));
    if (!row) row = std::make_unique<TextListItem>(look_);
    row->set(names_[i], QStringLiteral("Drag to reorder"), QStringLiteral("≡"), itemPositionIn(int(i), int(names_.size())));
    return row;
  }
  double estimateExtent(std::optional<std::size_t>, double) override { return 72; }
  // `to` counts positions after the removal: moving 2 to 4 in A B C D E first leaves A B D E, then
  // gives A B D E C. The name is copied because erase would invalidate a reference to it.
  void move(std::size_t from, std::size_t to) {
    const QString name = names_[from];
    names_.erase(names_.begin() + std::ptrdiff_t(from));
    names_.insert(names_.begin() + std::ptrdiff_t(to), name);
  }

 private:
  const ListLook* look_;
  std::vector<QString> names_;
};

// Stages three columns side by side: the keyed list, the sortable list and a plain column of
// selectable rows. The first resize with a fake clock plays a drag and a keyed change, so that a
// still image shows both in progress.
class AnimatedListsPage : public LookedWidget {
 public:
  explicit AnimatedListsPage(QWidget* parent) : LookedWidget(parent) {
    // Filled before the lists exist, since their rows receive the address of look_.
    look_ = galleryListLook(look());
    animated_ = std::make_unique<KeyedAnimatedList>(
        [this](ItemKey key, std::unique_ptr<ListItem> recycled) {
          std::unique_ptr<TextListItem> row(static_cast<TextListItem*>(recycled.release()));
          if (!row) row = std::make_unique<TextListItem>(&look_);
          // The builder reads animated_, so it must not run before the assignment is complete. A
          // key that is not found takes index 0.
          const auto index = animated_->indexOfKey(key).value_or(0);
          // Keys from 100 up are the arrivals of the staged change. The rate is derived from the
          // key and stays between 3 and 92: key 100 gives 700 % 90 + 3 = 73 KB/s.
          row->set(hostOf(key), key >= 100 ? QStringLiteral("New connection") : QStringLiteral("DIRECT · rule match"),
                   QStringLiteral("%1 KB/s").arg(key * 7 % 90 + 3), itemPositionIn(int(index), int(animated_->itemCount())));
          return row;
        },
        72, milliseconds(300), this);
    for (ItemKey k = 1; k <= 12; ++k) keys_.push_back(k);
    animated_->setKeys(keys_);

    sortable_ = std::make_unique<SortableRows>(&look_);
    sortView_ = new OrviaListView(*sortable_, this);
    sortView_->setSorting(true);
    // The names move first, so the view reads the new order when dataChanged makes it look again.
    sortView_->onReorderItem = [this](std::size_t from, std::size_t to) {
      sortable_->move(from, to);
      sortView_->dataChanged();
    };

    selectable_ = new QWidget(this);
    auto* column = new QVBoxLayout(selectable_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const char* rules[] = {"DOMAIN-SUFFIX,example.com", "IP-CIDR,10.0.0.0/8", "GEOIP,CN", "MATCH"};
    for (int i = 0; i < 4; ++i) {
      SelectedDecorationListItemConfig c;
      c.selecting = true;
      c.selected = i == 1 || i == 2;
      c.error = i == 3;
      c.position = itemPositionIn(i, 4);
      auto* row = new SelectedDecorationListItem(new QLabel(QString::fromLatin1(rules[i])), c);
      auto toggle = c;
      // Set in a second step because the handler captures the row, which must exist first. It
      // starts from the row's current config, so the error flag, position and handler carry over
      // and just the selection flips.
      toggle.onSelect = [row]() {
        auto next = row->selectionConfig();
        next.selected = !next.selected;
        row->setSelectionConfig(next);
      };
      row->setSelectionConfig(toggle);
      column->addWidget(row);
    }
    column->addSpacing(24);
    DecorationListItemConfig more;
    more.position = ItemPosition::startAndEnd;
    more.onTap = [] {};
    auto* leads = new DecorationListItem(new QLabel(QStringLiteral("Rule providers")), more);
    leads->row()->setTrailing(new DisclosureIndicator);
    column->addWidget(leads);
    column->addStretch(1);
    // Called once both lists exist, as it dereferences them.
    lookChanged();
  }

 protected:
  void lookChanged() override {
    // Assigned in place, so the pointers held by the rows stay valid; dataChanged then has the
    // lists take up the new colours.
    look_ = galleryListLook(look());
    animated_->view().dataChanged();
    sortView_->dataChanged();
  }
  void resizeEvent(QResizeEvent*) override {
    // Four 16 px gaps make up the 64. At a width of 1080 each column is 338 wide, starting at x
    // 16, 370 and 724.
    const int columnWidth = (width() - 64) / 3;
    animated_->view().setGeometry(16, 120, columnWidth, height() - 136);
    sortView_->setGeometry(32 + columnWidth, 120, columnWidth, height() - 136);
    selectable_->setGeometry(48 + 2 * columnWidth, 120, columnWidth, height() - 136);
    if (staged_) return;
    // Set before the staging starts, so a later or nested resize changes the geometry and nothing
    // else.
    staged_ = true;
    // Layout has to be done before itemRect below can tell where the third row stands.
    animated_->view().layoutIfNeeded();
    sortView_->layoutIfNeeded();
    // In the window the clock is not a fake one, so the page stays live and unstaged.
    auto* fake = dynamic_cast<FakeFrameClock*>(&FrameClock::of(this));
    if (!fake) return;
    // Lift the third row of the sortable list, hold it over the fifth and let the lift finish
    // (before the keyed change, which the shot catches midway).
    const auto row = sortView_->itemRect(2);
    if (row) {
      const QPointF at(60, row->center().y());
      sendMouse(sortView_, QEvent::MouseButtonPress, at);
      // Fifteen moves carry the pointer 150 px down. No release follows, so the drag stays open,
      // and the 20 pumps below give the lift 320 ms.
      for (int dy = 10; dy <= 150; dy += 10) sendMouse(sortView_, QEvent::MouseMove, at + QPointF(8, dy));
      for (int i = 0; i < 20; ++i) fake->pump(std::chrono::milliseconds(16));
    }
    // Paint once so the rows know where they stood, then a live change: 3 leaves, 100 and 101
    // arrive, 9 moves to the top.
    QImage scratch(columnWidth, height(), QImage::Format_ARGB32_Premultiplied);
    {
      // The inner block ends this painter before the next one opens on the same image, as a paint
      // device takes one painter at a time.
      QPainter p(&scratch);
      animated_->view().paintRows(p);
    }
    std::vector<ItemKey> next = keys_;
    // Both erase calls rely on the key being present, since erasing end() is undefined. The steps
    // turn 1 to 12 into 9 1 2 4 5 100 6 7 101 8 10 11 12.
    next.erase(std::find(next.begin(), next.end(), ItemKey{3}));
    next.insert(next.begin() + 4, ItemKey{100});
    next.insert(next.begin() + 7, ItemKey{101});
    next.erase(std::find(next.begin(), next.end(), ItemKey{9}));
    next.insert(next.begin(), ItemKey{9});
    animated_->setKeys(next);
    {
      QPainter p(&scratch);
      animated_->view().paintRows(p);
    }
    // Nine pumps make 144 ms, a little under half of the 300 ms given to the keyed list.
    for (int i = 0; i < 9; ++i) fake->pump(std::chrono::milliseconds(16));
    animated_->view().layoutIfNeeded();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const GalleryLook look = this->look();
    p.fillRect(rect(), look.background());
    paintPageHeader(p, look, QStringLiteral("Animated lists"),
                    QStringLiteral("Live keyed changes mid-animation · sort mode mid-drag · selectable rows"));
    TextStyle label = variant(look, AppTextStyle::subheadline, true);
    const int columnWidth = (width() - 64) / 3;
    drawTextLine(p, QPointF(20, 96), QStringLiteral("Keyed: 3 leaves, 2 arrive, 9 to the top"), label);
    drawTextLine(p, QPointF(36 + columnWidth, 96), QStringLiteral("Sort mode: row C lifted"), label);
    drawTextLine(p, QPointF(52 + 2 * columnWidth, 96), QStringLiteral("Selection mode"), label);
  }

 private:
  static void sendMouse(QWidget* w, QEvent::Type type, QPointF pos) {
    // Qt reports no causing button for a move but keeps the held one in the buttons mask; a
    // release is the reverse.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
  }

  ListLook look_;
  std::vector<ItemKey> keys_;
  std::unique_ptr<KeyedAnimatedList> animated_;
  std::unique_ptr<SortableRows> sortable_;
  OrviaListView* sortView_;
  QWidget* selectable_;
  bool staged_ = false;
};

}  // namespace

ORVIA_GALLERY_PAGE(animatedlists, "Animated lists", "Lists", QSize(1080, 900),
                   [](QWidget* parent) -> QWidget* { return new AnimatedListsPage(parent); });

}  // namespace orvia::gallery
