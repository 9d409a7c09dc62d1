#pragma once
// The gallery window: the list of pages on the left, switches for light/dark, density and the
// device pixel ratio on top, the chosen page on the right. With a DPR other than the screen's
// the page is shown as an offscreen render at that ratio, one image pixel per screen pixel.

#include <QMainWindow>

#include "tools/kit_gallery/gallery_look.h"

class QListWidget;
class QComboBox;
class QStackedWidget;
class QScrollArea;
class QLabel;

namespace orvia {
class Theme;
}

namespace orvia::gallery {

class GalleryWindow : public QMainWindow {
 public:
  explicit GalleryWindow(const QString& initialPage = {});

 private:
  void showPage(const QString& name);
  void applyLook();
  void refreshPreview();

  QListWidget* list_;
  QComboBox* theme_;
  QComboBox* density_;
  QComboBox* dpr_;
  Theme* host_;  // publishes the switches' theme to the page
  QScrollArea* scroll_;
  QLabel* preview_;
  QString current_;
  QWidget* page_ = nullptr;
};

}  // namespace orvia::gallery
