/*
 * Reports the state as unknown without asking the system anything.
 */
#include "common/smart_app_control.h"

namespace veldra {

SmartAppControlState readSmartAppControlState() { return SmartAppControlState::unknown; }

}  // namespace veldra
