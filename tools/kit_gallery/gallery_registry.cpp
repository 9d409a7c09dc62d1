/*
 * Keeps one process-wide list of pages, filled by registration objects during static
 * initialisation; listing sorts a copy and lookup points into the list itself.
 */
#include "tools/kit_gallery/gallery_registry.h"

#include <algorithm>

namespace orvia::gallery {

GalleryRegistry& GalleryRegistry::instance() {
  // Built on first call, so registrations may run in any order across source files.
  static auto* registry = new GalleryRegistry();
  return *registry;
}

void GalleryRegistry::add(GalleryPage page) { pages_.push_back(std::move(page)); }

std::vector<GalleryPage> GalleryRegistry::pages() const {
  auto sorted = pages_;
  std::stable_sort(sorted.begin(), sorted.end(), [](const GalleryPage& a, const GalleryPage& b) {
    return a.group != b.group ? a.group < b.group : a.title < b.title;
  });
  return sorted;
}

// The pointer stays valid until the next add, which may reallocate pages_.
const GalleryPage* GalleryRegistry::find(const QString& name) const {
  for (const auto& page : pages_) {
    if (page.name == name) return &page;
  }
  return nullptr;
}

}  // namespace orvia::gallery
