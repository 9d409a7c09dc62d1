/*
 * Supplies the helper's file name for Windows, with its extension.
 */
#include <QString>

#include "core/helper_client.h"

namespace veldra {

QString helperExecutableName() { return QStringLiteral("VELDRAHelperService.exe"); }

}  // namespace veldra
