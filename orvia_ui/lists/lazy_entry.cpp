#include "orvia_ui/lists/lazy_entry.h"

#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

namespace orvia {
namespace {

// One per scroll area: builds the lazy entries of its widget that come within reach.
class RevealWatcher : public QObject {
 public:
  explicit RevealWatcher(QScrollArea* area)
      : QObject(area), area_(area), areaObject_(area), viewport_(area->viewport()), column_(area->widget()) {
    setObjectName(QStringLiteral("orvia-lazy-reveal"));
    area->installEventFilter(this);
    area->viewport()->installEventFilter(this);
    if (area->widget()) area->widget()->installEventFilter(this);
    connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { reveal(); });
  }
  static RevealWatcher* of(QScrollArea* area) {
    for (QObject* child : area->children()) {
      if (child->objectName() == QLatin1String("orvia-lazy-reveal")) return static_cast<RevealWatcher*>(child);
    }
    return new RevealWatcher(area);
  }
  void add(LazyEntry* entry) {
    entries_.emplace_back(entry);
    // An entry added to a shown column is revealed once the column has taken it in.
    if (area_->isVisible() && area_->widget()) area_->widget()->updateGeometry();
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    // Compared with the objects watched, never asked of the area: its children still send
    // events while the area tears them down, when it is a scroll area no more.
    const QEvent::Type t = event->type();
    if ((watched == areaObject_ && t == QEvent::Show) || (watched == viewport_ && t == QEvent::Resize) ||
        (watched == column_ && t == QEvent::LayoutRequest)) {
      reveal();
    }
    return false;
  }

  void reveal() {
    std::erase_if(entries_, [](const QPointer<LazyEntry>& e) { return !e || e->built(); });
    QWidget* column = area_->widget();
    if (entries_.empty() || revealing_ || !area_->isVisible() || !column || !column->layout()) return;
    revealing_ = true;
    QLayout* layout = column->layout();
    const QMargins margins = layout->contentsMargins();
    const int width = std::max(0, area_->viewport()->width() - margins.left() - margins.right());
    const int top = area_->verticalScrollBar()->value();
    const int view = area_->viewport()->height();
    const int low = top - view, high = top + 2 * view;
    const auto heightOf = [width](QLayoutItem* item) {
      return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    };
    int shift = 0;  // growth of the entries built wholly above the top
    // A built entry is rarely as high as its estimate: what it frees may bring more in reach.
    for (bool again = true; again;) {
      again = false;
      // Places as they were before this call, so the window stays where the user has it.
      int y = margins.top() - shift;
      for (int i = 0; i < layout->count() && y < high; ++i) {
        QLayoutItem* item = layout->itemAt(i);
        QWidget* w = item->widget();
        if (w && w->isHidden()) continue;
        int h = heightOf(item);
        auto* lazy = dynamic_cast<LazyEntry*>(w);
        if (lazy && !lazy->built() && y + h > low) {
          lazy->build();
          const int grown = heightOf(item);
          if (y + h <= top) shift += grown - h;
          h = grown;
          again = true;
        }
        y += h;
      }
    }
    std::erase_if(entries_, [](const QPointer<LazyEntry>& e) { return !e || e->built(); });
    if (shift != 0) {
      // The new range first (this has the area size its widget again), then the same content on top.
      area_->setWidgetResizable(area_->widgetResizable());
      area_->verticalScrollBar()->setValue(top + shift);
    }
    revealing_ = false;
  }

 private:
  QScrollArea* area_;
  const QObject* areaObject_;
  QPointer<QObject> viewport_, column_;
  std::vector<QPointer<LazyEntry>> entries_;
  bool revealing_ = false;
};

}  // namespace

LazyEntry::LazyEntry(std::function<QWidget*()> build, int estimate, QWidget* parent)
    : QWidget(parent), build_(std::move(build)), estimate_(std::max(0, estimate)) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  attach();
}

void LazyEntry::attach() {
  if (watched_ || built()) return;
  // The column's widget sits in the area's viewport.
  QWidget* column = parentWidget();
  QWidget* viewport = column ? column->parentWidget() : nullptr;
  auto* area = viewport ? dynamic_cast<QScrollArea*>(viewport->parentWidget()) : nullptr;
  if (!area || area->widget() != column || area->viewport() != viewport) return;
  watched_ = true;
  RevealWatcher::of(area)->add(this);
}

void LazyEntry::build() {
  if (content_ || !build_) return;
  content_ = std::exchange(build_, nullptr)();
  if (!content_) content_ = new QWidget;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(content_);
  setSizePolicy(content_->sizePolicy());
  // A shown column would show the new child only a turn later.
  if (isVisible()) content_->show();
  updateGeometry();
}

QSize LazyEntry::sizeHint() const { return content_ ? QWidget::sizeHint() : QSize(0, estimate_); }
QSize LazyEntry::minimumSizeHint() const { return content_ ? QWidget::minimumSizeHint() : QSize(0, estimate_); }
bool LazyEntry::hasHeightForWidth() const { return content_ && QWidget::hasHeightForWidth(); }
int LazyEntry::heightForWidth(int width) const { return content_ ? QWidget::heightForWidth(width) : estimate_; }

bool LazyEntry::event(QEvent* event) {
  if (event->type() == QEvent::ParentChange) attach();
  if (event->type() == QEvent::Show && !watched_) build();
  return QWidget::event(event);
}

}  // namespace orvia
