#pragma once
// The user text of a failed custom-profile import read.

#include <QString>

#include "compile/custom_import.h"

namespace veldra::actions {

// The message the import editor shows for a reader failure.
QString customImportMessage(const CustomImportException& error);

}  // namespace veldra::actions
