#pragma once
// The gallery's page registry. A page is one file in tools/kit_gallery/pages/ that registers
// itself at start-up:
//
//   ORVIA_GALLERY_PAGE(typography, "Typography", "Runtime", QSize(900, 1000),
//                      [](QWidget* parent) { return new TypographyPage(parent); });
//
// `build` receives the parent the page will live in (so scopes above it are found at once)
// and returns the page widget. `shotSize` is the logical size `--shot` renders at.

#include <QSize>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace orvia::gallery {

struct GalleryPage {
  QString name;   // the --shot name: lower case, no spaces
  QString title;  // shown in the window's list
  QString group;  // section of the list (Runtime, Controls, Surfaces...)
  QSize shotSize;
  std::function<QWidget*(QWidget* parent)> build;
};

class GalleryRegistry {
 public:
  static GalleryRegistry& instance();
  void add(GalleryPage page);
  // Sorted by group, then title.
  std::vector<GalleryPage> pages() const;
  const GalleryPage* find(const QString& name) const;

 private:
  std::vector<GalleryPage> pages_;
};

struct GalleryRegistration {
  explicit GalleryRegistration(GalleryPage page) { GalleryRegistry::instance().add(std::move(page)); }
};

}  // namespace orvia::gallery

#define ORVIA_GALLERY_PAGE(id, title, group, size, factory)                   \
  static const ::orvia::gallery::GalleryRegistration galleryPage_##id{        \
      ::orvia::gallery::GalleryPage{QStringLiteral(#id), QStringLiteral(title), \
                                    QStringLiteral(group), size, factory}}
