// Colours: the colour roles of five seeded schemes, light and dark, and the theme cross-fade.
// The page follows the gallery's Theme: switching light/dark cross-fades it on the frame clock.
#include "orvia_ui/gallery_pages/colours/colour_swatches_page.h"
#include "tools/kit_gallery/gallery_registry.h"

namespace orvia::gallery {

ORVIA_GALLERY_PAGE(colours, "Colours", "Theme",
                   ColourSwatchesPage::sizeForRows(int(ColourSwatchesPage::defaultRows().size())),
                   [](QWidget* parent) -> QWidget* { return new ColourSwatchesPage(parent); });

}  // namespace orvia::gallery
