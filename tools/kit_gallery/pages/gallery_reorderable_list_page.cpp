// Reorderable lists: the virtualised reorderable list in sort mode with its footnote and a row
// lifted mid-drag through the kit's proxy, and widget rows whose trailing content gives way to
// the sort handle (caught while the handles spring in, one handle grabbed from the keyboard).
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <memory>

#include "orvia_ui/lists/decoration_list_item.h"
#include "orvia_ui/lists/list_row.h"
#include "orvia_ui/lists/reorderable_list_view.h"
#include "orvia_ui/lists/selectable_row.h"
#include "orvia_ui/lists/sortable_items.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "tools/kit_gallery/gallery_paint.h"
#include "tools/kit_gallery/gallery_registry.h"

namespace orvia::gallery {
namespace {

// A painted row in sort mode: the card row with the handle at its trailing end.
class HandleRow : public ListItem {
 public:
  // Both looks are borrowed, and handle_ keeps only the address, so the page that owns them has to
  // outlive its rows. Since applyLook() rewrites the same objects, existing rows pick up new
  // colours the next time they paint.
  HandleRow(const ListLook* look, const SortHandleLook* handle) : row_(look), handle_(handle) {}
  void set(const QString& title, const QString& subtitle, ItemPosition position) {
    row_.set(title, subtitle, QString(), position);
    markNeedsPaint();
  }
  double layout(double crossAxisExtent) override { return row_.layout(crossAxisExtent); }
  void paint(QPainter& p, const QRectF& rect) const override {
    row_.paint(p, rect);
    // The box is centred on the row's height and ends 8 px short of its right edge: with right()
    // at 400 the handle stops at 392.
    const QRectF box(rect.right() - 8 - SortHandle::kSide, rect.center().y() - SortHandle::kSide / 2.0,
                     SortHandle::kSide, SortHandle::kSide);
    paintSortHandle(p, box, *handle_, 0, false);
  }

 private:
  TextListItem row_;
  const SortHandleLook* handle_;
};

// Builds both columns in the constructor, then stages them in two steps: the first resize lays out
// the list and drags row C, and the first show turns sort mode on for the widget rows and steps
// the fake clock. The list keeps no names of its own here; its callbacks read and reorder names_.
class ReorderableListPage : public LookedWidget {
 public:
  explicit ReorderableListPage(QWidget* parent) : LookedWidget(parent) {
    // Gives "Rule set A" to "Rule set N". The last letter differs in each name, which the item
    // keys below depend on.
    for (int i = 0; i < 14; ++i) names_.push_back(QStringLiteral("Rule set %1").arg(QChar('A' + i)));
    applyLook();

    listHost_ = new QWidget(this);
    SortModeScope::provide(listHost_, true);
    OrviaReorderableListView::Options o;
    o.itemCount = names_.size();
    o.itemBuilder = [this](std::size_t i, std::unique_ptr<ListItem> recycled) {
      // Takes ownership of the recycled row. The static cast holds only because this builder makes
      // nothing but HandleRow; a null pointer means there is nothing to reuse, and a new row is
      // made.
      std::unique_ptr<HandleRow> row(static_cast<HandleRow*>(recycled.release()));
      if (!row) row = std::make_unique<HandleRow>(&look_, &handleLook_);
      row->set(names_[i], QStringLiteral("%1 rules").arg(120 + 37 * int(i)), itemPositionIn(int(i), int(names_.size())));
      return row;
    };
    // The key comes from the name and not from the index, so it travels with the row when the
    // order changes: "Rule set C" keeps the code of 'C', 67, wherever it stands.
    o.keyOf = [this](std::size_t i) { return ItemKey(names_[i].back().unicode()); };
    // The inverse of keyOf, by linear search; a key that matches no name gives nullopt.
    o.indexOfKey = [this](ItemKey key) -> std::optional<std::size_t> {
      for (std::size_t i = 0; i < names_.size(); ++i) {
        if (ItemKey(names_[i].back().unicode()) == key) return i;
      }
      return std::nullopt;
    };
    // `to` is applied after the removal, so it is an index into the shortened list. With A B C D E
    // F, from 2 and to 5, erasing C leaves A B D E F, and inserting at 5 gives A B D E F C. The
    // name is copied first because erase destroys the element.
    o.onReorderItem = [this](std::size_t from, std::size_t to) {
      const QString name = names_[from];
      names_.erase(names_.begin() + std::ptrdiff_t(from));
      names_.insert(names_.begin() + std::ptrdiff_t(to), name);
      list_->view().dataChanged();
    };
    o.footer = QStringLiteral("Rule sets are matched from the top down.");
    o.padding = QMarginsF(0, 0, 0, 16);
    list_ = new OrviaReorderableListView(o, listHost_);

    rowsHost_ = new QWidget(this);
    auto* column = new QVBoxLayout(rowsHost_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const char* titles[] = {"Home Wi-Fi", "Office", "Travel", "Mobile data"};
    for (int i = 0; i < 4; ++i) {
      DecorationListItemConfig c;
      c.position = itemPositionIn(i, 4);
      auto* row = new DecorationListItem(new QLabel(QString::fromLatin1(titles[i])), c);
      auto* trailing = new QLabel(i == 0 ? QStringLiteral("Active") : QStringLiteral("%1 profiles").arg(i + 1));
      row->row()->setTrailing(trailing);
      auto* item = new SortableItem(std::size_t(i), row);
      column->addWidget(item);
      // Only these four rows are remembered; showEvent() takes the first of them for the keyboard
      // grab.
      items_.push_back(item);
    }
    column->addSpacing(24);
    for (int i = 0; i < 2; ++i) {
      SelectedDecorationListItemConfig c;
      c.selected = i == 0;
      c.position = itemPositionIn(i, 2);
      auto* row = new SelectedDecorationListItem(new QLabel(i == 0 ? QStringLiteral("DOMAIN-SUFFIX,example.com")
                                                                     : QStringLiteral("GEOIP,LAN")),
                                                 c);
      column->addWidget(new SortableItem(std::size_t(i), row));
    }
    column->addStretch(1);
    // Starts with sort mode off, so the rows first stand with their trailing content and
    // showEvent() has a change to animate.
    SortModeScope::provide(rowsHost_, false);
  }

 protected:
  void lookChanged() override {
    applyLook();
    // The list is still null until the constructor has made it, so a look change before that only
    // refreshes the colours.
    if (list_) list_->view().dataChanged();
  }
  void resizeEvent(QResizeEvent*) override {
    // Two equal columns with 16 px at the sides and between them: at a width of 1000 each is 476
    // wide, at x 16 and x 508, and the second ends at 984.
    const int columnWidth = (width() - 48) / 2;
    listHost_->setGeometry(16, 120, columnWidth, height() - 136);
    list_->setGeometry(0, 0, columnWidth, height() - 136);
    rowsHost_->setGeometry(32 + columnWidth, 120, columnWidth, height() - 136);
    // Later resizes only move the columns; replaying the drag would press again on a list that
    // already holds a lifted row.
    if (staged_) return;
    staged_ = true;
    // The page is staged before it is shown: size the inner view now (its resize would wait).
    list_->view().setGeometry(list_->rect());
    list_->view().layoutIfNeeded();
    // Lift the third row and hold it between the fifth and the sixth.
    if (const auto row = list_->view().itemRect(2)) {
      const QPointF at(80, row->center().y());
      sendMouse(&list_->view(), QEvent::MouseButtonPress, at);
      // Seventeen moves of 10 px carry the pointer 170 px down. No release follows, which keeps
      // the row in the air for the picture.
      for (int dy = 10; dy <= 170; dy += 10) sendMouse(&list_->view(), QEvent::MouseMove, at + QPointF(6, dy));
    }
  }
  void showEvent(QShowEvent*) override {
    // A widget can be shown more than once; the staging belongs to the first time only.
    if (shown_) return;
    shown_ = true;
    auto* fake = dynamic_cast<FakeFrameClock*>(&FrameClock::of(this));
    // Sort mode on for the widget rows once they are on screen (rows not on screen take their
    // place at once), caught while the handles come in; the first one is grabbed from the
    // keyboard.
    SortModeScope::provide(rowsHost_, true);
    // On a real clock the handles come in by themselves, and no key is sent.
    if (!fake) return;
    // Sixteen frames of 16 ms, 256 ms in all, run before the grab, and the four after it add 64
    // ms. More frames would bring the handles closer to rest and lose the moment the page is meant
    // to show.
    for (int i = 0; i < 16; ++i) fake->pump(std::chrono::milliseconds(16));
    if (auto* first = dynamic_cast<DecorationListItem*>(items_.front()->child())) {
      // The slot and its handle are both checked, so a row without a handle is left ungrabbed.
      if (SortableTrailing* slot = first->row()->sortableTrailing(); slot && slot->handle()) {
        QKeyEvent grab(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
        // sendEvent delivers at once, so the event can live on the stack and the grab has been
        // handled before the next frames are pumped.
        QCoreApplication::sendEvent(slot->handle(), &grab);
      }
    }
    for (int i = 0; i < 4; ++i) fake->pump(std::chrono::milliseconds(16));
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const GalleryLook look = this->look();
    p.fillRect(rect(), look.background());
    paintPageHeader(p, look, QStringLiteral("Reorderable lists"),
                    QStringLiteral("Sort mode: drag rows, edge auto-scroll, footnote · sort handles replacing trailing content"));
    const TextStyle label = variant(look, AppTextStyle::subheadline, true);
    const int columnWidth = (width() - 48) / 2;
    drawTextLine(p, QPointF(20, 96), QStringLiteral("Virtualised: row C lifted over F"), label);
    drawTextLine(p, QPointF(36 + columnWidth, 96), QStringLiteral("Widget rows: handles springing in"), label);
  }

 private:
  void applyLook() {
    const GalleryLook look = this->look();
    look_ = galleryListLook(look, 2, false);
    // Changed in place, because the rows point at this object.
    handleLook_.circle = look.onSurface();
    handleLook_.icon = look.onSurfaceVariant();
    handleLook_.grabbedIcon = look.primary();
  }
  static void sendMouse(QWidget* w, QEvent::Type type, QPointF pos) {
    // In Qt a move has no button of its own but reports the held ones, while a release names its
    // button and no longer lists it as held. A move without the left button in `buttons` would not
    // read as a drag.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
  }

  std::vector<QString> names_;
  ListLook look_;
  SortHandleLook handleLook_;
  QWidget* listHost_ = nullptr;
  OrviaReorderableListView* list_ = nullptr;
  QWidget* rowsHost_ = nullptr;
  std::vector<SortableItem*> items_;
  bool staged_ = false;
  bool shown_ = false;
};

}  // namespace

ORVIA_GALLERY_PAGE(reorderablelist, "Reorderable lists", "Lists", QSize(1000, 900),
                   [](QWidget* parent) -> QWidget* { return new ReorderableListPage(parent); });

}  // namespace orvia::gallery
