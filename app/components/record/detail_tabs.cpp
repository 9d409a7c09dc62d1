/*
 * Shows one page at a time under an optional segmented control. Changes of tabs or selection end
 * in rebuild(), which deletes the old page before building the next, so a page's own state does
 * not survive a switch. Geometry comes from place(), run after each rebuild and whenever the inner
 * widget is resized.
 */
#include "components/record/detail_tabs.h"

#include <algorithm>

#include "orvia_ui/controls/chips.h"
#include "orvia_ui/frame/scaffold.h"

namespace veldra {

namespace {

constexpr int kClearance = 16;

// The tab's content: control on top, the page below, nothing of the page above its top 16 px.
class DetailTabsBody : public QWidget {
 public:
  using QWidget::QWidget;
  std::function<void()> onResize;

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (onResize) onResize();
  }
};

}  // namespace

DetailTabs::DetailTabs(std::vector<DetailTab> tabs, QWidget* parent) : QWidget(parent) {
  auto* body = new DetailTabsBody;
  inner_ = body;
  body->onResize = [this] { place(); };
  clearance_ = new orvia::AppBarClearance(inner_, this);
  // Clips the page's top 16 px under the control: content scrolled up vanishes short of it.
  below_ = new QWidget(inner_);
  below_->setObjectName(QStringLiteral("detailTabsBelowClearance"));
  setTabs(std::move(tabs));
}

void DetailTabs::setTabs(std::vector<DetailTab> tabs) {
  tabs_ = std::move(tabs);
  std::vector<QString> labels;
  for (const auto& t : tabs_) labels.push_back(t.label);
  // Going from three tabs to two turns index 2 into 1. The inner max keeps the upper bound at 0
  // for an empty list, as clamp needs bounds in order.
  selected_ = std::clamp(selected_, 0, std::max(0, int(tabs_.size()) - 1));
  // The control is kept while the labels and the need for it are unchanged; the page is rebuilt
  // regardless, since the builders may differ.
  if (labels != labels_ || (control_ == nullptr) != (tabs_.size() <= 1)) {
    labels_ = labels;
    delete control_;
    control_ = nullptr;
    if (tabs_.size() > 1) {
      control_ = new orvia::SegmentedControlBase(labels_, selected_, [this](int i) { select(i); }, inner_);
      control_->show();
    }
  }
  rebuild();
}

void DetailTabs::select(int index) {
  index = std::clamp(index, 0, std::max(0, int(tabs_.size()) - 1));
  if (index == selected_ && page_ != nullptr) return;
  selected_ = index;
  // The index is stored first, so a callback from the control during this call returns at the
  // check above while a page exists.
  if (control_ && control_->selectedIndex() != index) control_->setSelectedIndex(index);
  rebuild();
}

void DetailTabs::rebuild() {
  delete page_;
  page_ = nullptr;
  if (tabs_.empty()) return;
  page_ = tabs_[std::size_t(selected_)].build(inner_);
  if (page_ != nullptr) {
    page_->setParent(control_ != nullptr ? below_ : inner_);
    page_->show();
  }
  place();
}

void DetailTabs::place() {
  const int w = inner_->width();
  int top = 0;
  if (control_ != nullptr) {
    const int h = std::max(36, control_->sizeHint().height());
    control_->setGeometry(16, 0, std::max(0, w - 32), h);
    top = h;
  }
  const int pageH = std::max(0, inner_->height() - top);
  below_->setVisible(control_ != nullptr);
  // With a height of 400 and a control of 36, the clip starts at 52 and is 348 high; the page, 364
  // high at -16 inside it, still spans 36 to 400.
  if (control_ != nullptr) below_->setGeometry(0, top + kClearance, w, std::max(0, pageH - kClearance));
  if (page_ == nullptr) return;
  // The page keeps its whole height; only what lies in its top 16 px is cut away.
  if (page_->parentWidget() == below_) page_->setGeometry(0, -kClearance, w, pageH);
  else page_->setGeometry(0, top, w, pageH);
}

void DetailTabs::resizeEvent(QResizeEvent*) { clearance_->setGeometry(rect()); }

}  // namespace veldra
