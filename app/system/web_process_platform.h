#pragma once
// The web engine's child program: on Linux the program's own, beside it (made from
// app/webview/web_process_main.cpp). Qt-free so the Windows side compile-checks with MinGW.

namespace veldra::platform {

inline constexpr char kWebProcessProgram[] = "VELDRAWebProcess";

// Points the web engine at the program's own child program where it ships beside the program
// and the user has chosen none. The engine takes its child only from QTWEBENGINEPROCESS_PATH, so
// the variable is written here, once, first thing in main: before any thread starts (later
// writes race other threads' reads of the environment), never again. The programs the program
// starts do not get it (childenv/childenv.h). Windows: the engine's own child.
void pointWebEngineAtOwnChild();

}  // namespace veldra::platform
