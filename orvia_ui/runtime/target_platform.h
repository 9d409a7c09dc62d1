#pragma once
// The platform a kit subtree behaves like (the theme's target platform). The kit's default is
// windows; Linux, macOS and Windows are desktop platforms, the rest touch platforms.

namespace orvia {

enum class TargetPlatform { android, fuchsia, iOS, linux, macOS, windows };

const char* toString(TargetPlatform platform);  // "TargetPlatform.windows"
// The platform this program was built for.
TargetPlatform hostTargetPlatform();
inline bool isDesktopPlatform(TargetPlatform p) {
  return p == TargetPlatform::linux || p == TargetPlatform::macOS || p == TargetPlatform::windows;
}
inline bool isTouchPlatform(TargetPlatform p) { return !isDesktopPlatform(p); }

}  // namespace orvia
