/*
 * The toolbar's combo boxes and the page list drive one host widget, which shows either the live
 * page or a label with its offscreen render. The constructor builds and connects the widgets, then
 * opens the first page by selecting its list row. applyLook publishes theme and density on the
 * host, where live pages and refreshPreview find them, while showPage swaps pages and chooses
 * between the two views.
 */
#include "tools/kit_gallery/gallery_window.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

#include "orvia_ui/theme/theme.h"
#include "tools/kit_gallery/gallery_registry.h"
#include "tools/kit_gallery/gallery_shot.h"

namespace orvia::gallery {

GalleryWindow::GalleryWindow(const QString& initialPage) {
  setWindowTitle(QStringLiteral("VELDRA kit gallery"));
  auto* bar = addToolBar(QStringLiteral("Look"));
  bar->setMovable(false);
  theme_ = new QComboBox(bar);
  theme_->addItems({QStringLiteral("Light"), QStringLiteral("Dark")});
  density_ = new QComboBox(bar);
  density_->addItem(QStringLiteral("Density 0 (touch)"), 0);
  density_->addItem(QStringLiteral("Density −1"), -1);
  density_->addItem(QStringLiteral("Density −2 (desktop)"), -2);
  dpr_ = new QComboBox(bar);
  dpr_->addItem(QStringLiteral("Screen DPR"), 0.0);
  for (double d : {1.0, 1.5, 2.0, 3.0}) dpr_->addItem(QStringLiteral("DPR %1 (render)").arg(d), d);
  bar->addWidget(new QLabel(QStringLiteral(" Theme "), bar));
  bar->addWidget(theme_);
  bar->addWidget(new QLabel(QStringLiteral("  "), bar));
  bar->addWidget(density_);
  bar->addWidget(new QLabel(QStringLiteral("  "), bar));
  bar->addWidget(dpr_);

  auto* central = new QWidget(this);
  auto* row = new QHBoxLayout(central);
  row->setContentsMargins(0, 0, 0, 0);
  list_ = new QListWidget(central);
  list_->setFixedWidth(200);
  QString group;
  for (const GalleryPage& page : GalleryRegistry::instance().pages()) {
    if (page.group != group) {
      group = page.group;
      auto* header = new QListWidgetItem(group.toUpper(), list_);
      // Without flags the header cannot be selected, and it carries no UserRole data, which the
      // selection handler below tests for.
      header->setFlags(Qt::NoItemFlags);
    }
    auto* item = new QListWidgetItem(QStringLiteral("  ") + page.title, list_);
    item->setData(Qt::UserRole, page.name);
  }
  scroll_ = new QScrollArea(central);
  scroll_->setWidgetResizable(false);
  host_ = new Theme(GalleryLook{}.theme());
  scroll_->setWidget(host_);
  preview_ = new QLabel();
  preview_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  row->addWidget(list_);
  row->addWidget(scroll_, 1);
  setCentralWidget(central);
  resize(1180, 860);

  connect(list_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
    if (item && item->data(Qt::UserRole).isValid()) showPage(item->data(Qt::UserRole).toString());
  });
  // Connected after the boxes are filled, because adding the first item already changes the index
  // from -1 to 0, and the slots need host_ and scroll_.
  connect(theme_, &QComboBox::currentIndexChanged, this, [this]() { applyLook(); });
  connect(density_, &QComboBox::currentIndexChanged, this, [this]() { applyLook(); });
  connect(dpr_, &QComboBox::currentIndexChanged, this, [this]() { showPage(current_); });

  density_->setCurrentIndex(2);
  applyLook();
  const auto pages = GalleryRegistry::instance().pages();
  // A name that matches no row leaves the list without a selection, so no page opens.
  QString first = initialPage.isEmpty() && !pages.empty() ? pages.front().name : initialPage;
  for (int i = 0; i < list_->count(); ++i) {
    if (list_->item(i)->data(Qt::UserRole).toString() == first) list_->setCurrentRow(i);
  }
}

void GalleryWindow::applyLook() {
  GalleryLook look;
  look.dark = theme_->currentIndex() == 1;
  look.density = density_->currentData().toInt();
  Scope<GalleryLook>::provide(host_, look);
  host_->setData(look.theme());  // pages that follow the theme cross-fade to it
  QPalette p = host_->palette();
  p.setColor(QPalette::Window, look.background());
  host_->setPalette(p);
  // The host and the viewport both fill with the look's background, so the area around a smaller
  // page matches it.
  host_->setAutoFillBackground(true);
  scroll_->viewport()->setPalette(p);
  scroll_->viewport()->setAutoFillBackground(true);
  refreshPreview();
}

void GalleryWindow::showPage(const QString& name) {
  const GalleryPage* page = GalleryRegistry::instance().find(name);
  // An unknown name leaves the current page standing.
  if (!page) return;
  current_ = name;
  delete page_;
  // Cleared because the preview branch returns without a new page, and the next call deletes page_
  // again.
  page_ = nullptr;
  // 0 stands for the screen's own ratio and selects the live page.
  const double dpr = dpr_->currentData().toDouble();
  if (dpr > 0) {
    preview_->setParent(host_);
    // Needed after setParent, which hides a widget that changes parent, and after a live page has
    // hidden the label.
    preview_->show();
    refreshPreview();
    return;
  }
  preview_->hide();
  page_ = page->build(host_);
  page_->setGeometry(QRect(QPoint(0, 0), page->shotSize));
  host_->resize(page->shotSize);
  // A child added to a parent that is already visible stays hidden until shown.
  page_->show();
}

void GalleryWindow::refreshPreview() {
  const double dpr = dpr_->currentData().toDouble();
  const GalleryPage* page = GalleryRegistry::instance().find(current_);
  if (dpr <= 0 || !page) return;
  ShotOptions options;
  options.devicePixelRatio = dpr;
  // Reads back the look that applyLook provided on host_, so that call must come first.
  options.look = Scope<GalleryLook>::at(host_)->value();
  QImage image = renderShot(*page, options);
  // One image pixel per device pixel of the screen.
  image.setDevicePixelRatio(devicePixelRatioF());
  preview_->setPixmap(QPixmap::fromImage(image));
  // At DPR 3 a 520 x 500 page renders to 1560 x 1500 pixels; on a screen of ratio 2 the label
  // becomes 780 x 750. The scroll area does not resize the host, so the host is sized by hand to
  // match.
  preview_->resize(image.size() / devicePixelRatioF());
  host_->resize(preview_->size());
}

}  // namespace orvia::gallery
