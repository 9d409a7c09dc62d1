#pragma once
// Who the process runs as, where it matters to a sandboxed child: a sandbox of the web engine's
// kind refuses to start for the superuser, or when the real, effective and saved ids differ.
// Qt-free.

namespace veldra::platform {

bool runsAsSuperuserOrWithMixedIds();

}  // namespace veldra::platform
