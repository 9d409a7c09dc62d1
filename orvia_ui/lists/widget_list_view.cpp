#include "orvia_ui/lists/widget_list_view.h"

#include <QEvent>

#include "orvia_ui/frame/scaffold.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/runtime/scope.h"

#include <cmath>
#include <unordered_set>

namespace orvia {

// One built row: its widget lives as long as the row stays in the list's window.
class WidgetListView::Row : public ListItem {
 public:
  explicit Row(QWidget* widget) : widget_(widget) {
    if (widget_) {
      widget_->hide();
      widget_->setProperty("orviaWidgetListRow", true);
    }
  }
  ~Row() override {
    if (!widget_) return;
    // Rows leave during layouts that run inside a paint: the widget goes once that is over.
    widget_->hide();
    widget_->deleteLater();
  }
  double layout(double crossAxisExtent) override {
    if (!widget_) return 0;
    const int width = std::max(0, int(std::floor(crossAxisExtent)));
    if (width != width_) {
      width_ = width;
      height_ = widget_->hasHeightForWidth() ? widget_->heightForWidth(width) : widget_->sizeHint().height();
      height_ = std::max({height_, widget_->minimumHeight(), 0});
    }
    return height_;
  }
  void paint(QPainter&, const QRectF&) const override {}
  QWidget* widget() const { return widget_; }

 private:
  QPointer<QWidget> widget_;
  int width_ = -1;
  int height_ = 0;
};

WidgetListView::WidgetListView(QWidget* parent) : OrviaListView(*sliver, parent) {
  // The rows paint themselves as widgets: no raster per row.
  setRowRasters(false);
  // Tab goes through the rows' own controls; the view has no row focus of its own.
  setFocusPolicy(Qt::NoFocus);
  moved_ = position().listen([this] {
    if (!placing_) place();
  });
}

WidgetListView::~WidgetListView() { moved_.cancel(); }

void WidgetListView::setRows(std::size_t count, Build build, double estimate) {
  count_ = count;
  build_ = std::move(build);
  sliver->setOptions(SliverOrviaList::Options{
      .itemCount = count,
      .itemBuilder = [this](std::size_t index, std::unique_ptr<ListItem>) -> std::unique_ptr<ListItem> {
        QWidget* w = build_ ? build_(index) : nullptr;
        if (w) w->setParent(this);
        return std::make_unique<Row>(w);
      },
      .estimatedExtent = estimate,
  });
  dataChanged();
  place();
}

std::vector<QWidget*> WidgetListView::builtRows() {
  std::vector<QWidget*> out;
  for (const ListChild& c : list().children()) {
    if (auto* row = dynamic_cast<Row*>(c.item.get()); row && row->widget()) out.push_back(row->widget());
  }
  return out;
}

void WidgetListView::placeNow() { place(); }

void WidgetListView::followInsets(ScrollColumn::Padding padding) {
  insets_ = padding;
  watching_.add(Scope<BottomInset>::watch(this, [this](const BottomInset*, AspectMask) { applyInsets(); }));
  watching_.add(Scope<ViewPadding>::watch(this, [this](const ViewPadding*, AspectMask) { applyInsets(); }));
  watching_.add(Scope<std::optional<double>>::watch(this, [this](const std::optional<double>*, AspectMask) { applyInsets(); }));
  applyInsets();
}

void WidgetListView::applyInsets() {
  if (!insets_) return;
  const double top = insets_->top.value_or(appBarInsetOf(this));
  const double bottom = insets_->bottom + (insets_->clearsBottomInset ? bottomInsetWithPaddingOf(this) : 0.0);
  setPadding(QMarginsF(insets_->sides, top, insets_->sides, bottom));
  place();
}

void WidgetListView::place() {
  if (placing_) return;
  placing_ = true;
  layoutIfNeeded();
  std::unordered_set<QWidget*> inWindow;
  for (const ListChild& c : list().children()) {
    auto* row = dynamic_cast<Row*>(c.item.get());
    if (!row || !row->widget()) continue;
    inWindow.insert(row->widget());
    const std::optional<QRectF> r = itemRect(c.index);
    if (!r || c.extent <= 0) {
      row->widget()->hide();
      continue;
    }
    const QRect target(int(std::round(r->x())), int(std::round(r->y())), int(std::round(r->width())), int(std::round(r->height())));
    if (target.bottom() < 0 || target.top() > height()) {
      // In the cache window but out of sight: kept built, not shown.
      row->widget()->hide();
      continue;
    }
    if (row->widget()->geometry() != target) row->widget()->setGeometry(target);
    if (!row->widget()->isVisible() && isVisible()) row->widget()->show();
  }
  // Rows the list keeps for reuse are never reused here (each row is built anew): their
  // widgets go.
  for (QObject* o : children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || !w->property("orviaWidgetListRow").toBool() || inWindow.count(w)) continue;
    w->setProperty("orviaWidgetListRow", false);
    w->hide();
    w->deleteLater();
  }
  placing_ = false;
}

bool WidgetListView::event(QEvent* event) {
  const bool handled = OrviaListView::event(event);
  switch (event->type()) {
    case QEvent::ParentChange:
      applyInsets();
      break;
    case QEvent::Show:
      applyInsets();
      place();
      break;
    case QEvent::Resize:
    case QEvent::LayoutRequest:
    case QEvent::Polish:
      place();
      break;
    default:
      break;
  }
  return handled;
}

void WidgetListView::paintEvent(QPaintEvent* event) {
  // A layout the paint would run (a relayout after measuring) moves the rows first.
  place();
  OrviaListView::paintEvent(event);
}

}  // namespace orvia
