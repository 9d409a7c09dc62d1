// The scroll column: grouped rows stacked with gaps, starting below a floating bar and
// scrolling under it; the groups after the fourth are lazy entries, built as they come near.
#include <QLabel>

#include "orvia_ui/frame/scaffold.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/lists/decoration_list_item.h"
#include "orvia_ui/lists/lazy_entry.h"
#include "orvia_ui/lists/list_sections.h"
#include "orvia_ui/lists/scroll_column.h"
#include "tools/kit_gallery/gallery_paint.h"
#include "tools/kit_gallery/gallery_registry.h"

namespace orvia::gallery {
namespace {

// Puts a scroll column into a scaffold as its body and fills it with forty groups of three rows.
// The first four groups are created in the constructor, while the other thirty-six are handed over
// as builder functions that make their rows when called. Resizing the page only resizes the
// scaffold.
class ScrollColumnPage : public LookedWidget {
 public:
  explicit ScrollColumnPage(QWidget* parent) : LookedWidget(parent) {
    // Provided before the scaffold is made, so the facts are in place for the widgets created
    // under this page.
    ViewScope::provide(this, ViewFacts{QSizeF(420, 640), true, QSizeF(0, 0)});
    scaffold_ = new OrviaScaffold(this);
    scaffold_->appBar()->setTitle(QStringLiteral("Settings"));
    auto* column = new ScrollColumn;
    scaffold_->setBody(column);
    for (int g = 0; g < 4; ++g) {
      std::vector<QWidget*> rows;
      for (int i = 0; i < 3; ++i) {
        rows.push_back(new DecorationListItem(new QLabel(QStringLiteral("Group %1, row %2").arg(g + 1).arg(i + 1))));
      }
      QWidget* group = generateGroup(rows);
      group->setContentsMargins(16, 0, 16, 0);
      column->add(group, 16);
    }
    for (int g = 4; g < 40; ++g) {
      // The builder runs after this loop may have ended, so g is captured by value. For g = 4 the
      // first label reads "Lazy group 5, row 1".
      column->add(new LazyEntry([g] {
                    std::vector<QWidget*> rows;
                    for (int i = 0; i < 3; ++i) {
                      rows.push_back(new DecorationListItem(new QLabel(QStringLiteral("Lazy group %1, row %2").arg(g + 1).arg(i + 1))));
                    }
                    QWidget* group = generateGroup(rows);
                    group->setContentsMargins(16, 0, 16, 0);
                    return group;
                  }, 180),
                  16);
    }
  }

 protected:
  // No layout manages the scaffold, so it has to follow the page's size here.
  void resizeEvent(QResizeEvent*) override { scaffold_->setGeometry(rect()); }

 private:
  OrviaScaffold* scaffold_;
};

}  // namespace

ORVIA_GALLERY_PAGE(scrollcolumn, "Scroll column", "Lists", QSize(420, 640),
                   [](QWidget* parent) { return new ScrollColumnPage(parent); });

}  // namespace orvia::gallery
