#pragma once
// The helper's executable file name on this platform. Qt-free, so the Windows side
// compile-checks with MinGW.

namespace veldra::platform {

const char* helperExecutableFileName();

}  // namespace veldra::platform
