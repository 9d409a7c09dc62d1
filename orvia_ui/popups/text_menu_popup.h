#pragma once
// The desktop selection menu of text fields as a kit popup menu under the pointer, keeping
// clear of the selection. Touch platforms keep their edit bar.

namespace orvia {

// Installs the presenter (the application frame does it when it is made).
void installPopupTextMenus();

}  // namespace orvia
