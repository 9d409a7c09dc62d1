/*
 * Asks Windows whether client-area animations are enabled; a failed query counts as enabled.
 */
#include "orvia_ui/runtime/motion_platform.h"

#include <windows.h>

namespace orvia::platform {

bool readAnimationsDisabled() {
  BOOL enabled = TRUE;
  if (!SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &enabled, 0)) return false;
  return enabled == FALSE;
}

}  // namespace orvia::platform
