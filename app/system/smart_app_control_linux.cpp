/*
 * Gives a constant answer, so callers need no platform check.
 */
#include "system/smart_app_control.h"

namespace veldra {

SmartAppControlState readSmartAppControlState() { return SmartAppControlState::unknown; }

}  // namespace veldra
