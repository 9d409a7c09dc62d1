#pragma once
// The operating system's major version as start-up hands it to the bootstrap. Qt-free.

namespace veldra::platform {

// Windows' major version; 0 where there is no Windows version to report. Throws
// std::out_of_range when the version cannot be read.
int windowsMajorVersion();

}  // namespace veldra::platform
